// The column walk and the row-kind dispatch shared by the vector kernels. Internal linkage: they
// are instantiated for each instruction set's blocks.
#pragma once

#include <cstdint>
#include <type_traits>

#include "BayerLayout.h"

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

// Calls kernel(greenFirst, redRow, output) with the row's kind and the destination layout as
// compile-time constants (std::integral_constant), so each of the eight combinations gets its
// own loop without tests per block.
template <class Kernel>
inline uint32_t withRowKind(BayerRowKind kind, BayerOutput output, Kernel kernel)
{
    using Yes = std::true_type;
    using No = std::false_type;
    using Bgra = std::integral_constant<BayerOutput, BayerOutput::BGRA>;
    using Bgr = std::integral_constant<BayerOutput, BayerOutput::BGR>;
    const auto withOutput = [&](auto greenFirst, auto redRow) {
        return output == BayerOutput::BGRA ? kernel(greenFirst, redRow, Bgra{}) : kernel(greenFirst, redRow, Bgr{});
    };
    if (kind.greenFirst)
        return kind.redRow ? withOutput(Yes{}, Yes{}) : withOutput(Yes{}, No{});
    return kind.redRow ? withOutput(No{}, Yes{}) : withOutput(No{}, No{});
}

} // namespace
} // namespace Orvu
