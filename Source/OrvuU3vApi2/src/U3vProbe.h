// Guarded reading of caller memory: an unreadable pointer becomes a status code instead of
// a crash. Each thread reads under its own jump target, so probes of several threads run at
// the same time. The library's SIGSEGV action is installed while at least one probe runs
// (counted under a lock) and the action found before it is put back when the last one ends;
// a fault of a thread that is not probing meanwhile goes to that previous action. A probe
// costs two system calls (the action in and out), so a stream's per-frame calls stay cheap.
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

// Runs `reader` under one guard, for caller memory that is found through other caller
// memory (a record and the buffers it points at): the same answers as U3vProbeRead. The
// reader reads with U3vProbeTouch and holds nothing that needs destroying (a fault jumps
// out of it).
using U3vProbeReader = void (*)(const void* context);
U3V_API_STATUS U3vProbeRun(U3vProbeReader reader, const void* context);

// Reads every byte of the range (nothing for NULL).
void U3vProbeTouch(const volatile void* address, size_t length);
