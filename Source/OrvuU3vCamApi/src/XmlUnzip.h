// Unpacks the first file of a ZIP archive held in memory (a compressed description file).
#pragma once

#include <cstddef>
#include <cstdint>

// Largest description text the library accepts, packed or fetched (real files stay far
// below: the biggest known ones are about 1.3 MB).
constexpr uint64_t kMaxDescriptionBytes = 64ull * 1024 * 1024;

// On success *ppText is a malloc'ed buffer of *puiSize bytes plus 32 zero bytes behind
// them, and the answer is true. Archives whose first file is larger than
// kMaxDescriptionBytes, fails its checksum, holds more or fewer bytes than its directory
// says, or cannot be read, answer false and allocate nothing.
bool UnzipFirstFile(const void* pData, size_t size, char** ppText, uint32_t* puiSize);
