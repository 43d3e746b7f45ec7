// Rounded-down means of 1 to 4 samples, reduced to the 8 bits a display pixel keeps.
#pragma once

#include <cstdint>

namespace Orvu {

// floor(sum / count), then shifted right by `shift` (the N-bit converters keep the low byte
// of the shifted value, without saturation). Dividing the rounded-down mean again rounds
// the same way as dividing the sum by count * 2^shift at once. The mean of three uses the
// reciprocal of 3, exact for every 32-bit sum.
inline uint8_t bayerMean(uint32_t sum, uint32_t count, unsigned shift)
{
    uint32_t mean;
    switch (count) {
    case 1: mean = sum; break;
    case 2: mean = sum >> 1; break;
    case 3: mean = static_cast<uint32_t>((static_cast<uint64_t>(sum) * 0xAAAAAAABull) >> 33); break;
    default: mean = sum >> 2; break;
    }
    return shift >= 32 ? 0 : static_cast<uint8_t>(mean >> shift);
}

} // namespace Orvu
