// The simulator's private part of a libusb transfer. libusb_alloc_transfer places it
// right before the public libusb_transfer, so that both are found from either pointer
// without a lookup and nothing is allocated per submission.
#pragma once

#include <libusb-1.0/libusb.h>

#include <chrono>
#include <cstddef>

namespace camsim {

class InEndpoint;

struct Transfer {
    // Endpoint queue links (owned by the endpoint's lock).
    Transfer* prev = nullptr;
    Transfer* next = nullptr;
    // Completion queue link (owned by the context's lock).
    Transfer* doneNext = nullptr;
    InEndpoint* endpoint = nullptr;   // IN endpoint it waits on, while queued there (endpoint lock)
    InEndpoint* owner = nullptr;      // IN endpoint of its last submission; fixed until resubmitted
    libusb_context* ctx = nullptr;    // context whose event handling completes it
    size_t filled = 0;                // bytes received so far
    bool submitted = false;           // from submit until its callback starts (endSubmission)
    uint64_t charged = 0;             // bytes its submission counts against the usbfs limit
    bool busy = false;                // the device is copying into it right now
    int abortStatus = -1;             // status to finish with once the copy is done
    bool timed = false;               // registered with the context's time-outs
    bool completesInline = false;     // a synchronous transfer: its waiter needs no event round
    std::chrono::steady_clock::time_point deadline;
    int isoPackets = 0;

    libusb_transfer* pub() {
        return reinterpret_cast<libusb_transfer*>(reinterpret_cast<char*>(this) + publicOffset());
    }
    static Transfer* of(libusb_transfer* t) {
        return reinterpret_cast<Transfer*>(reinterpret_cast<char*>(t) - publicOffset());
    }
    static constexpr size_t publicOffset() {
        return (sizeof(Transfer) + alignof(libusb_transfer) - 1) / alignof(libusb_transfer) *
               alignof(libusb_transfer);
    }

    static libusb_transfer* allocate(int isoPackets);
    static void release(libusb_transfer* t);
};

}  // namespace camsim
