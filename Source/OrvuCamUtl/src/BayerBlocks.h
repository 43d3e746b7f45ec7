// The column walk shared by the vector kernels. Internal linkage: it is instantiated for each
// instruction set's blocks.
#pragma once

#include <cstdint>

namespace Orvu {
namespace {

// Runs block(x) for x = first, first + step, ... while x + step + margin <= width, then once
// more at the last even start that fits, overlapping the block before it (a block's output
// depends on the source only, so the overlap writes the same bytes again). At most margin + 1
// columns are left for the caller. Returns the first column not converted.
template <class Block>
inline uint32_t runBlocks(uint32_t first, uint32_t width, uint32_t step, uint32_t margin, Block block)
{
    uint32_t x = first;
    for (; x + step + margin <= width; x += step)
        block(x);
    if (x == first)
        return x;
    const uint32_t last = (width - step - margin) & ~1u;
    if (last + step > x) {
        block(last);
        x = last + step;
    }
    return x;
}

} // namespace
} // namespace Orvu
