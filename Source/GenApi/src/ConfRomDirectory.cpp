/*
 * Reads big-endian 32-bit quadlets from a configuration ROM image, with a bounds check, and scans
 * the root directory for an entry by key.
 */
#include "ConfRomDirectory.h"

#include "GenApi/GCException.h"

namespace GenApi {

uint32_t ConfRomQuadlet(const std::vector<uint8_t>& rom, size_t index)
{
    size_t o = index * 4;
    if (o + 4 > rom.size()) throw OUT_OF_RANGE_EXCEPTION("Configuration ROM is shorter than its directory says");
    return (uint32_t(rom[o]) << 24) | (uint32_t(rom[o + 1]) << 16) | (uint32_t(rom[o + 2]) << 8) | rom[o + 3];
}

bool FindConfRomKey(const std::vector<uint8_t>& rom, uint32_t key, size_t& entryQuadlet, uint32_t& value)
{
    // The top byte of quadlet 0 is the bus info length. For example, 0x04 puts the root directory
    // header at quadlet 5, and its entries start at quadlet 6.
    size_t infoLength = ConfRomQuadlet(rom, 0) >> 24;
    size_t root = 1 + infoLength;
    size_t length = ConfRomQuadlet(rom, root) >> 16;
    for (size_t i = 1; i <= length; ++i) {
        uint32_t entry = ConfRomQuadlet(rom, root + i);
        // The key is the entry's top byte; the first match wins.
        if ((entry >> 24) == key) {
            entryQuadlet = root + i;
            value = entry & 0xFFFFFF;
            return true;
        }
    }
    return false;
}

} // namespace GenApi
