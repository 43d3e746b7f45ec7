// Bilinear demosaicing of the inner pixels of an inner row, for one vector instruction set.
// Included by one kernel file per set after its Vec type; internal linkage throughout.
//
// A vector load splits into the mosaic's even and odd columns (bytes into 16-bit lanes,
// words into 32-bit lanes), so each lane holds one pixel of a column pair and every mean is
// a lane-wise sum and shift. The same loads one sample to the left and right give the
// neighbouring columns.
#pragma once

#include "BayerRowKernels.h"
#include "BayerBlocks.h"

namespace Orvu {
namespace {

// Byte samples in 16-bit lanes: sums of four stay below 1021, means are plain shifts.
template <class Vec>
struct BilinearLanes8 {
    using V = typename Vec::V;
    using Sample = uint8_t;
    static constexpr uint32_t kSamplesPerLoad = Vec::kBytes;

    V lowByte = Vec::splat16(0x00FF);

    explicit BilinearLanes8(unsigned) {}
    V load(const uint8_t* p) const { return Vec::load(p); }
    V even(V v) const { return Vec::bitAnd(v, lowByte); }
    V odd(V v) const { return Vec::template shr16<8>(v); }
    V add(V a, V b) const { return Vec::add16(a, b); }
    V own(V v) const { return v; }
    V mean2(V sum) const { return Vec::template shr16<1>(sum); }
    V mean4(V sum) const { return Vec::template shr16<2>(sum); }
    // even and odd lanes back into one byte plane in pixel order
    V merge(V e, V o) const { return Vec::bitOr(e, Vec::template shl16<8>(o)); }
};

// Word samples in 32-bit lanes: sums of four 16-bit words fit; each value is reduced to its
// byte as (mean >> shift) mod 256 with the shift folded into the mean's.
template <class Vec>
struct BilinearLanes16 {
    using V = typename Vec::V;
    using Count = typename Vec::Count;
    using Sample = uint16_t;
    static constexpr uint32_t kSamplesPerLoad = Vec::kBytes / 2;

    V lowWord = Vec::splat32(0xFFFF);
    V lowByte = Vec::splat32(0xFF);
    Count shift0, shift1, shift2;

    explicit BilinearLanes16(unsigned shift)
        : shift0(Vec::count(shift)), shift1(Vec::count(shift + 1)), shift2(Vec::count(shift + 2))
    {
    }
    V load(const uint16_t* p) const { return Vec::load(p); }
    V even(V v) const { return Vec::bitAnd(v, lowWord); }
    V odd(V v) const { return Vec::template shr32<16>(v); }
    V add(V a, V b) const { return Vec::add32(a, b); }
    V own(V v) const { return Vec::bitAnd(Vec::shr32(v, shift0), lowByte); }
    V mean2(V sum) const { return Vec::bitAnd(Vec::shr32(sum, shift1), lowByte); }
    V mean4(V sum) const { return Vec::bitAnd(Vec::shr32(sum, shift2), lowByte); }
    // a pixel pair's two bytes in the low half of each 32-bit lane
    V merge(V e, V o) const { return Vec::bitOr(e, Vec::template shl32<8>(o)); }
};

// B, G and R of one load's worth of pixels starting at an even column, merged per lanes.
template <class Vec, class Lanes, bool greenFirst, bool redRow>
inline void bilinearBlock(const Lanes& l, const typename Lanes::Sample* u, const typename Lanes::Sample* c,
                          const typename Lanes::Sample* d, typename Vec::V& b, typename Vec::V& g,
                          typename Vec::V& r)
{
    using V = typename Vec::V;
    const V cv = l.load(c), uv = l.load(u), dv = l.load(d);
    const V cE = l.even(cv), cO = l.odd(cv);
    const V cNextE = l.odd(l.load(c + 1));  // sample two columns right of each even pixel
    const V cPrevO = l.even(l.load(c - 1)); // sample two columns left of each odd pixel
    const V vertE = l.add(l.even(uv), l.even(dv));
    const V vertO = l.add(l.odd(uv), l.odd(dv));
    V rowE, rowO, otherE, otherO, gE, gO;
    if (greenFirst) {
        const V vertNextE = l.add(l.odd(l.load(u + 1)), l.odd(l.load(d + 1)));
        gE = l.own(cE);
        rowE = l.mean2(l.add(cPrevO, cO));
        otherE = l.mean2(vertE);
        rowO = l.own(cO);
        gO = l.mean4(l.add(vertO, l.add(cE, cNextE)));
        otherO = l.mean4(l.add(vertE, vertNextE));
    } else {
        const V vertPrevO = l.add(l.even(l.load(u - 1)), l.even(l.load(d - 1)));
        rowE = l.own(cE);
        gE = l.mean4(l.add(vertE, l.add(cPrevO, cO)));
        otherE = l.mean4(l.add(vertPrevO, vertO));
        gO = l.own(cO);
        rowO = l.mean2(l.add(cE, cNextE));
        otherO = l.mean2(vertO);
    }
    g = l.merge(gE, gO);
    const V rowColour = l.merge(rowE, rowO), otherColour = l.merge(otherE, otherO);
    r = redRow ? rowColour : otherColour;
    b = redRow ? otherColour : rowColour;
}

template <class Vec, BayerOutput output>
inline void storePlanes(uint8_t* p, typename Vec::V b, typename Vec::V g, typename Vec::V r)
{
    if (output == BayerOutput::BGRA)
        Vec::storeBGRA(p, b, g, r);
    else
        Vec::storeBGR(p, b, g, r);
}

template <class Vec, bool greenFirst, bool redRow, BayerOutput output>
uint32_t bilinearRow(const BayerBilinearRow<uint8_t>& row)
{
    using V = typename Vec::V;
    const BilinearLanes8<Vec> lanes(0);
    constexpr uint32_t step = Vec::kBytes;
    return runBlocks(row.first, row.width, step, 1, [&](uint32_t x) {
        V b, g, r;
        bilinearBlock<Vec, BilinearLanes8<Vec>, greenFirst, redRow>(lanes, row.up + x, row.cur + x, row.down + x,
                                                                     b, g, r);
        storePlanes<Vec, output>(row.dst + static_cast<size_t>(x) * static_cast<size_t>(output), b, g, r);
    });
}

template <class Vec, bool greenFirst, bool redRow, BayerOutput output>
uint32_t bilinearRow(const BayerBilinearRow<uint16_t>& row)
{
    using V = typename Vec::V;
    using Lanes = BilinearLanes16<Vec>;
    const Lanes lanes(row.shift);
    constexpr uint32_t half = Lanes::kSamplesPerLoad;
    constexpr uint32_t step = 2 * half; // one byte plane's worth of pixels
    return runBlocks(row.first, row.width, step, 1, [&](uint32_t x) {
        V b0, g0, r0, b1, g1, r1;
        bilinearBlock<Vec, Lanes, greenFirst, redRow>(lanes, row.up + x, row.cur + x, row.down + x, b0, g0, r0);
        bilinearBlock<Vec, Lanes, greenFirst, redRow>(lanes, row.up + x + half, row.cur + x + half,
                                                      row.down + x + half, b1, g1, r1);
        storePlanes<Vec, output>(row.dst + static_cast<size_t>(x) * static_cast<size_t>(output),
                                 Vec::pack32(b0, b1), Vec::pack32(g0, g1), Vec::pack32(r0, r1));
    });
}

template <class Vec, typename Sample>
uint32_t bilinearRowFor(const BayerBilinearRow<Sample>& row)
{
    return withRowKind(row.kind, row.output, [&](auto greenFirst, auto redRow, auto output) {
        return bilinearRow<Vec, decltype(greenFirst)::value, decltype(redRow)::value, decltype(output)::value>(row);
    });
}

} // namespace
} // namespace Orvu
