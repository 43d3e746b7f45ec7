// Byte shuffle masks that turn three planes of 16 pixels (B, G and R bytes in pixel order)
// into 48 bytes B, G, R. Shared by the kernels whose vectors shuffle bytes within 128-bit lanes.
#pragma once

#include <cstdint>

namespace Orvu {
namespace {

// mask[block][channel] picks, for output byte k of 16-byte block `block`, the plane byte of
// that pixel when the byte belongs to `channel`, and zero (0x80) otherwise. Each mask is
// written twice, once per lane of a 256-bit vector.
struct BgrGather {
    alignas(32) uint8_t mask[3][3][32];
    constexpr BgrGather() : mask{}
    {
        for (int block = 0; block < 3; ++block)
            for (int channel = 0; channel < 3; ++channel)
                for (int k = 0; k < 32; ++k) {
                    const int byte = 16 * block + k % 16;
                    mask[block][channel][k] = byte % 3 == channel ? static_cast<uint8_t>(byte / 3) : 0x80;
                }
    }
};
constexpr BgrGather kBgrGather{};

} // namespace
} // namespace Orvu
