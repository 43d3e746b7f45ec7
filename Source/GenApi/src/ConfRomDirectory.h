#pragma once
// The root directory of an IEEE 1212 configuration ROM (big-endian quadlets: bus info block,
// then the root directory of key/value entries).
#include <cstddef>
#include <cstdint>
#include <vector>

namespace GenApi {

// Finds `key` in the root directory of the ROM; false when absent. `entryQuadlet` is the
// entry's quadlet index, `value` its 24-bit value. Throws when the ROM is shorter than its
// directory says.
bool FindConfRomKey(const std::vector<uint8_t>& rom, uint32_t key, size_t& entryQuadlet, uint32_t& value);
uint32_t ConfRomQuadlet(const std::vector<uint8_t>& rom, size_t index);

} // namespace GenApi
