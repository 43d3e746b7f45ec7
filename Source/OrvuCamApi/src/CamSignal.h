// Signal objects of Sys_CreateSignal as the rest of the library sees them.
//
// The lower libraries keep a signal that an open hands them (the removal signal of a camera,
// the signal of a stream or event channel, the signal of an activated event) and set it until
// that holder is closed. Each such hand-over takes a hold, which the holder's handle record
// keeps (HandleLists). A caller that closes the signal before its holders closes it for
// itself only: waits, sets and opens refuse it from then on, but the record stays allocated
// until the last hold is released.
#pragma once

#include "OrvuCamApi.h"

namespace Orvu {

// A hold on a signal being handed down. Released when it goes out of scope, unless a handle
// record took it over (Pass) after the lower open succeeded.
class SignalHold {
public:
    SignalHold() = default;
    SignalHold(const SignalHold&) = delete;
    SignalHold& operator=(const SignalHold&) = delete;
    ~SignalHold();

    // Holds hSignal: true for 0 (nothing to hold) and for an open signal; false for a closed
    // or made-up handle, whose memory is not read.
    bool Take(CAM_SIGNAL_HANDLE hSignal);
    // Hands the hold over to its holder's record; the record releases it with ReleaseSignal.
    CAM_SIGNAL_HANDLE Pass();

private:
    CAM_SIGNAL_HANDLE handle_ = 0;
};

// Ends a hold that a handle record kept; frees the record when the caller has closed the
// signal and this was its last hold. 0 does nothing.
void ReleaseSignal(CAM_SIGNAL_HANDLE hSignal);

}  // namespace Orvu
