// The vectorised demosaicing kernels against the scalar rules, on random frames of many sizes
// (even and odd, narrower than one vector block and a few blocks wide), all four orders, both
// destination layouts, every instruction set this processor has, and for the 16-bit sources
// shifts from 0 to beyond the word.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "BayerAdaptive.h"
#include "BayerBilinear.h"
#include "BayerSimd.h"

namespace {

using Orvu::BayerFrame;
using Orvu::BayerOrder;
using Orvu::BayerOutput;
using Orvu::BayerSimd;

struct Size {
    uint32_t w, h;
};

const Size kSizes[] = {{2, 2},  {3, 2},  {2, 3},  {4, 4},  {5, 5},   {6, 4},   {17, 3},  {33, 6},  {34, 5},
                       {35, 7}, {36, 9}, {37, 8}, {64, 4}, {65, 5},  {66, 6},  {67, 7},  {68, 8},  {69, 6},
                       {70, 5}, {97, 6}, {99, 11}, {100, 7}, {101, 6}, {130, 10}, {131, 5}, {133, 4},
                       {134, 6}, {197, 7}, {200, 5}};
const BayerOrder kOrders[] = {BayerOrder::GR, BayerOrder::RG, BayerOrder::GB, BayerOrder::BG};
const BayerOutput kOutputs[] = {BayerOutput::BGRA, BayerOutput::BGR};
constexpr size_t kGuard = 64;

std::vector<BayerSimd> fastSets()
{
    // each set includes the ones before it
    std::vector<BayerSimd> sets;
    for (BayerSimd simd : {BayerSimd::Sse2, BayerSimd::Sse41, BayerSimd::Avx2, BayerSimd::Avx512})
        if (simd <= Orvu::bayerBestSimd())
            sets.push_back(simd);
    return sets;
}

std::string describe(Size s, BayerOrder order, BayerOutput output, BayerSimd simd, size_t firstDiff)
{
    const size_t bpp = static_cast<size_t>(output);
    char text[160];
    std::snprintf(text, sizeof text, "%ux%u order %d bpp %zu simd %d: first difference at x %zu y %zu byte %zu",
                  s.w, s.h, static_cast<int>(order), bpp, static_cast<int>(simd), (firstDiff / bpp) % s.w,
                  firstDiff / bpp / s.w, firstDiff % bpp);
    return text;
}

// Runs `convert(dst, simd)` with the scalar rules and with each fast set into guarded buffers.
template <typename Convert>
void expectSameAsScalar(Size s, BayerOrder order, BayerOutput output, Convert convert)
{
    const size_t bytes = static_cast<size_t>(s.w) * s.h * static_cast<size_t>(output);
    std::vector<uint8_t> expected(bytes + kGuard, 0xA5);
    ASSERT_TRUE(convert(expected.data(), BayerSimd::Scalar));
    for (BayerSimd simd : fastSets()) {
        std::vector<uint8_t> actual(bytes + kGuard, 0xA5);
        ASSERT_TRUE(convert(actual.data(), simd));
        if (actual != expected) {
            size_t i = 0;
            while (actual[i] == expected[i])
                ++i;
            ADD_FAILURE() << describe(s, order, output, simd, i) << ": " << int(actual[i]) << " instead of "
                          << int(expected[i]);
            return;
        }
    }
}

class BayerKernels : public testing::Test {
protected:
    template <typename Sample>
    std::vector<Sample> random(Size s, uint32_t mask)
    {
        std::vector<Sample> v(static_cast<size_t>(s.w) * s.h);
        for (auto& x : v)
            x = static_cast<Sample>(rng_() & mask);
        return v;
    }

    std::mt19937 rng_{12345};
};

TEST_F(BayerKernels, Bilinear8MatchesScalar)
{
    for (Size s : kSizes)
        for (BayerOrder order : kOrders)
            for (BayerOutput output : kOutputs) {
                const std::vector<uint8_t> src = random<uint8_t>(s, 0xFF);
                expectSameAsScalar(s, order, output, [&](uint8_t* dst, BayerSimd simd) {
                    return Orvu::bayerBilinear(dst, BayerFrame<uint8_t>{src.data(), s.w, s.h}, order, output, simd);
                });
            }
}

// Full 16-bit words, not only 10 or 12 significant bits: the bits above wrap away at every shift.
TEST_F(BayerKernels, Bilinear16MatchesScalarAtEveryShift)
{
    for (unsigned shift : {0u, 2u, 4u, 7u, 8u, 15u, 16u, 17u, 30u, 31u, 32u, 255u})
        for (Size s : kSizes)
            for (BayerOrder order : kOrders)
                for (BayerOutput output : kOutputs) {
                    const std::vector<uint16_t> src = random<uint16_t>(s, 0xFFFF);
                    expectSameAsScalar(s, order, output, [&](uint8_t* dst, BayerSimd simd) {
                        return Orvu::bayerBilinear(dst, BayerFrame<uint16_t>{src.data(), s.w, s.h}, order, output,
                                                   shift, simd);
                    });
                }
}

// Random samples, and frames of only 0 and 255 that drive the clamps and the direction ties.
TEST_F(BayerKernels, AdaptiveMatchesScalar)
{
    for (int pattern = 0; pattern < 3; ++pattern)
        for (Size s : kSizes)
            for (BayerOrder order : kOrders)
                for (BayerOutput output : kOutputs) {
                    std::vector<uint8_t> src = random<uint8_t>(s, 0xFF);
                    for (size_t i = 0; i < src.size(); ++i) {
                        if (pattern == 1)
                            src[i] = ((i % s.w + i / s.w) & 1) ? 255 : 0;
                        else if (pattern == 2)
                            src[i] = (src[i] & 1) ? 255 : 0;
                    }
                    expectSameAsScalar(s, order, output, [&](uint8_t* dst, BayerSimd simd) {
                        return Orvu::bayerAdaptive(dst, BayerFrame<uint8_t>{src.data(), s.w, s.h}, order, output, simd);
                    });
                }
}

// Rows wider than the green ring kept on the stack take it from the heap.
TEST_F(BayerKernels, AdaptiveMatchesScalarOnVeryWideFrames)
{
    for (Size s : {Size{8194, 5}, Size{8201, 6}})
        for (BayerOrder order : kOrders) {
            const std::vector<uint8_t> src = random<uint8_t>(s, 0xFF);
            expectSameAsScalar(s, order, BayerOutput::BGR, [&](uint8_t* dst, BayerSimd simd) {
                return Orvu::bayerAdaptive(dst, BayerFrame<uint8_t>{src.data(), s.w, s.h}, order, BayerOutput::BGR,
                                           simd);
            });
        }
}

} // namespace
