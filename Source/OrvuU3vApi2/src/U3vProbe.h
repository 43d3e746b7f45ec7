// Guarded reading of caller memory: an unreadable pointer becomes a status code instead of
// a crash. Each thread reads under its own jump target, so probes of several threads run at
// the same time. The library's SIGSEGV action is installed while at least one probe runs
// (counted under a lock) and the action found before it is put back when the last one ends;
// a fault of a thread that is not probing meanwhile goes to that previous action.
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
