// Guarded reading of caller memory: an unreadable pointer becomes a status code instead of
// a crash. Each range is read under a temporary SIGSEGV action that jumps back into the
// probe; the application's action is put back afterwards. Probes from several threads run
// one after the other, and a fault of any other thread meanwhile goes to the application.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <initializer_list>

#include "U3vApi.h"

struct U3vProbeRange {
    const volatile void* address;  // NULL ranges are skipped
    size_t length;
};

// 0 when every byte could be read, 11 when one could not, 0xFFFFFFFE when the signal
// action could not be installed or restored.
U3V_API_STATUS U3vProbeRead(std::initializer_list<U3vProbeRange> ranges);
