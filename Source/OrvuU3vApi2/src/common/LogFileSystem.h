// File-system helpers of the log module: the folder of a log file and the free-space guard.
#pragma once

#include <cstdint>
#include <cstdio>

namespace orvu {

// Makes the folder of `path` (one level; parents are not made). 1 when it exists or was made,
// 0 when it could not be made or `path` is a bare root-level name such as "/x".
int CheckAndMakeDirectory(const char* path);

// Free space of the file system holding `path` (or, when `path` does not exist yet, its
// folder) in KiB; false when neither can be asked.
bool FreeSpaceKiB(const char* path, uint64_t* kib);

// Opens `path` with `mode`, retrying up to 10 times for a file that is briefly unavailable
// (1 ms apart, yielding the processor after the 8th failure); nullptr after the 10th.
FILE* OpenWithRetries(const char* path, const char* mode);

}  // namespace orvu
