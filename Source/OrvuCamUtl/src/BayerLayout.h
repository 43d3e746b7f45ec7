// Colour filter layout of a Bayer mosaic and the frame geometry the demosaicing kernels share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace Orvu {

// The four mosaics, named by the colours of the top row's first two pixels.
enum class BayerOrder : uint8_t { GR, RG, GB, BG };

enum class BayerColour : uint8_t { Red, Green, Blue };

// Destination pixel layouts: 4 bytes B, G, R, 255 or 3 bytes B, G, R.
enum class BayerOutput : uint8_t { BGRA = 4, BGR = 3 };

// One mosaic row is two colours alternating; the kernels only need to know whether
// the row starts with green and whether its other colour is red or blue.
struct BayerRowKind {
    bool greenFirst;
    bool redRow;
};

inline BayerRowKind bayerRowKind(BayerOrder order, uint32_t y)
{
    const bool odd = (y & 1u) != 0;
    const bool greenFirstOnEven = order == BayerOrder::GR || order == BayerOrder::GB;
    const bool redOnEven = order == BayerOrder::GR || order == BayerOrder::RG;
    return BayerRowKind{greenFirstOnEven != odd, redOnEven != odd};
}

inline BayerColour bayerColourAt(BayerOrder order, uint32_t x, uint32_t y)
{
    const BayerRowKind kind = bayerRowKind(order, y);
    if (((x & 1u) == 0) == kind.greenFirst)
        return BayerColour::Green;
    return kind.redRow ? BayerColour::Red : BayerColour::Blue;
}

// A mosaic frame as the kernels read it: samples are bytes or 16-bit words, packed rows.
template <typename Sample>
struct BayerFrame {
    const Sample* samples;
    uint32_t width;
    uint32_t height;

    const Sample* row(uint32_t y) const { return samples + static_cast<size_t>(y) * width; }
    uint32_t at(uint32_t x, uint32_t y) const { return row(y)[x]; }
};

// Frames narrower or lower than two pixels have no neighbour of some colour for some pixel;
// the converters refuse them instead of reading outside the frame.
inline bool bayerFrameSizeUsable(uint32_t width, uint32_t height)
{
    return width >= 2 && height >= 2;
}

} // namespace Orvu
