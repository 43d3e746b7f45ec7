// Adaptive demosaicing of the interior pixels of an interior row, for one vector instruction
// set. Included by one kernel file per set after its Vec type; internal linkage throughout.
//
// As in the bilinear kernel, a load of bytes splits into even and odd columns in 16-bit
// lanes; all arithmetic here is signed 16-bit (the widest intermediate, a tie sum of four
// doubled samples plus two second differences, stays within +-3060). Direction choices are
// lane masks, so there are no branches per pixel.
#pragma once

#include "BayerRowKernels.h"
#include "BayerBlocks.h"

namespace Orvu {
namespace {

// One row around a block: loads two columns left, at and two columns right of the block, so
// each pixel's own sample and its left and right neighbours are lanes of the same parity.
template <class Vec>
struct AdaptiveTaps {
    using V = typename Vec::V;
    V left2, at0, right2;

    explicit AdaptiveTaps(const uint8_t* p) : left2(Vec::load(p - 2)), at0(Vec::load(p)), right2(Vec::load(p + 2)) {}

    static V lanes(V v, bool odd)
    {
        return odd ? Vec::template shr16<8>(v) : Vec::bitAnd(v, Vec::splat16(0x00FF));
    }
    // sample at, left of and right of the pixels of parity `odd`
    V at(bool odd) const { return lanes(at0, odd); }
    V left(bool odd) const { return odd ? lanes(at0, false) : lanes(left2, true); }
    V right(bool odd) const { return odd ? lanes(right2, false) : lanes(at0, true); }
    V left2nd(bool odd) const { return lanes(left2, odd); }
    V right2nd(bool odd) const { return lanes(right2, odd); }
};

template <class Vec>
inline typename Vec::V clampToByte(typename Vec::V v)
{
    return Vec::max16(Vec::min16(v, Vec::splat16(255)), Vec::zero());
}

template <class Vec>
inline typename Vec::V twice(typename Vec::V v)
{
    return Vec::add16(v, v);
}

// One direction through the lanes' pixels: the two neighbours a and b of the colour wanted,
// and lap, the second difference along it (of the pixel's own colour for green, of green for
// red and blue).
template <class Vec>
struct AdaptiveDirection {
    using V = typename Vec::V;
    V a, b, lap;

    V change() const { return Vec::add16(Vec::abs16(Vec::sub16(a, b)), Vec::abs16(lap)); }
    V sum() const { return Vec::add16(a, b); }
};

// The directional choice shared by both passes: the estimate along the direction of smaller
// change, or both together on a tie; clamped to a byte.
template <class Vec>
inline typename Vec::V alongLeastChange(const AdaptiveDirection<Vec>& first, const AdaptiveDirection<Vec>& second)
{
    using V = typename Vec::V;
    const V change1 = first.change(), change2 = second.change();
    const V sum1 = first.sum(), sum2 = second.sum();
    const V value1 = Vec::template sar16<2>(Vec::add16(twice<Vec>(sum1), first.lap));
    const V value2 = Vec::template sar16<2>(Vec::add16(twice<Vec>(sum2), second.lap));
    const V valueBoth =
        Vec::template sar16<3>(Vec::add16(twice<Vec>(Vec::add16(sum1, sum2)), Vec::add16(first.lap, second.lap)));
    return clampToByte<Vec>(Vec::select(Vec::lt16(change1, change2), value1,
                                        Vec::select(Vec::lt16(change2, change1), value2, valueBoth)));
}

// pixels of the even and odd columns back into one byte plane in pixel order
template <class Vec>
inline typename Vec::V mergeLanes(typename Vec::V even, typename Vec::V odd)
{
    return Vec::bitOr(even, Vec::template shl16<8>(odd));
}

template <class Vec, bool greenFirst>
uint32_t adaptiveGreenRow(const BayerAdaptiveGreenRow& row)
{
    using V = typename Vec::V;
    constexpr bool colourOdd = greenFirst; // red or blue pixels are in the odd columns
    return runBlocks(row.first, row.width, Vec::kBytes, 2, [&](uint32_t x) {
        const AdaptiveTaps<Vec> cur(row.raw[2] + x);
        const V twiceC = twice<Vec>(cur.at(colourOdd));
        const V up2 = AdaptiveTaps<Vec>::lanes(Vec::load(row.raw[0] + x), colourOdd);
        const V down2 = AdaptiveTaps<Vec>::lanes(Vec::load(row.raw[4] + x), colourOdd);
        const AdaptiveDirection<Vec> vertical{AdaptiveTaps<Vec>::lanes(Vec::load(row.raw[1] + x), colourOdd),
                                              AdaptiveTaps<Vec>::lanes(Vec::load(row.raw[3] + x), colourOdd),
                                              Vec::sub16(Vec::sub16(twiceC, up2), down2)};
        const AdaptiveDirection<Vec> horizontal{
            cur.left(colourOdd), cur.right(colourOdd),
            Vec::sub16(Vec::sub16(twiceC, cur.left2nd(colourOdd)), cur.right2nd(colourOdd))};
        const V g = alongLeastChange<Vec>(vertical, horizontal);
        const V own = cur.at(!colourOdd);
        Vec::store(row.green + x, colourOdd ? mergeLanes<Vec>(own, g) : mergeLanes<Vec>(g, own));
    });
}

template <class Vec, bool greenFirst, bool redRow, BayerOutput output>
uint32_t adaptiveColourRow(const BayerAdaptiveColourRow& row)
{
    using V = typename Vec::V;
    constexpr bool greenOdd = !greenFirst;
    constexpr bool colourOdd = greenFirst;
    return runBlocks(row.first, row.width, Vec::kBytes, 2, [&](uint32_t x) {
        const AdaptiveTaps<Vec> up(row.raw[0] + x), cur(row.raw[1] + x), down(row.raw[2] + x);
        const AdaptiveTaps<Vec> gUp(row.green[0] + x), gCur(row.green[1] + x), gDown(row.green[2] + x);

        // green pixels: colour differences along the row and along the column
        const V own = cur.at(greenOdd);
        const V twiceOwn = twice<Vec>(own);
        const V along = Vec::template sar16<2>(Vec::sub16(
            Vec::sub16(Vec::add16(twice<Vec>(Vec::add16(cur.left(greenOdd), cur.right(greenOdd))), twiceOwn),
                       gCur.left(greenOdd)),
            gCur.right(greenOdd)));
        const V across = Vec::template sar16<2>(Vec::sub16(
            Vec::sub16(Vec::add16(twice<Vec>(Vec::add16(up.at(greenOdd), down.at(greenOdd))), twiceOwn),
                       gUp.at(greenOdd)),
            gDown.at(greenOdd)));

        // red and blue pixels: the other colour along the diagonal of least change
        const V twiceG = twice<Vec>(gCur.at(colourOdd));
        const AdaptiveDirection<Vec> rising{up.right(colourOdd), down.left(colourOdd),
                                            Vec::sub16(Vec::sub16(twiceG, gUp.right(colourOdd)), gDown.left(colourOdd))};
        const AdaptiveDirection<Vec> falling{up.left(colourOdd), down.right(colourOdd),
                                             Vec::sub16(Vec::sub16(twiceG, gUp.left(colourOdd)), gDown.right(colourOdd))};
        const V diagonal = alongLeastChange<Vec>(rising, falling);

        const V rowGreenLanes = clampToByte<Vec>(along), otherGreenLanes = clampToByte<Vec>(across);
        const V ownColour = cur.at(colourOdd);
        const V rowColour = greenOdd ? mergeLanes<Vec>(ownColour, rowGreenLanes) : mergeLanes<Vec>(rowGreenLanes, ownColour);
        const V otherColour = greenOdd ? mergeLanes<Vec>(diagonal, otherGreenLanes) : mergeLanes<Vec>(otherGreenLanes, diagonal);
        const V green = Vec::load(row.green[1] + x);
        uint8_t* d = row.dst + static_cast<size_t>(x) * static_cast<size_t>(output);
        const V r = redRow ? rowColour : otherColour;
        const V b = redRow ? otherColour : rowColour;
        if (output == BayerOutput::BGRA)
            Vec::storeBGRA(d, b, green, r);
        else
            Vec::storeBGR(d, b, green, r);
    });
}

template <class Vec>
uint32_t adaptiveGreenRowFor(const BayerAdaptiveGreenRow& row)
{
    return row.greenFirst ? adaptiveGreenRow<Vec, true>(row) : adaptiveGreenRow<Vec, false>(row);
}

template <class Vec>
uint32_t adaptiveColourRowFor(const BayerAdaptiveColourRow& row)
{
    return withRowKind(row.kind, row.output, [&](auto greenFirst, auto redRow, auto output) {
        return adaptiveColourRow<Vec, decltype(greenFirst)::value, decltype(redRow)::value, decltype(output)::value>(
            row);
    });
}

} // namespace
} // namespace Orvu
