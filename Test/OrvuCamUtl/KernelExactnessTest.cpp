// The vectorised kernels against their scalar references: random frames of many lengths and
// start offsets (so every loop tail and unaligned start is hit), and exhaustive YUV inputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <vector>

#include "LookupTables.h"
#include "PixelKernels.h"

namespace {

using Orvu::MirrorUnit;
using Orvu::PixelKernels;

// Parameter: the vectorised kernel set under test.
enum class KernelSet { Sse2, Avx2, Avx512 };

// Each test runs once per kernel set and compares fast_ with c_sReferenceKernels on the same
// input.
class KernelExactness : public testing::TestWithParam<KernelSet> {
protected:
    static void SetUpTestSuite() { Orvu::BuildLookupTables(); }

    void SetUp() override
    {
        switch (GetParam()) {
        case KernelSet::Sse2: fast_ = &Orvu::Sse2Kernels(); break;
        case KernelSet::Avx2: fast_ = Orvu::Avx2Kernels(); break;
        case KernelSet::Avx512: fast_ = Orvu::Avx512Kernels(); break;
        }
        // Calling GTEST_SKIP in SetUp skips the test body, so a machine without AVX2 or AVX-512
        // reports skips rather than failures.
        if (fast_ == nullptr) GTEST_SKIP() << "the processor lacks this instruction set";
    }

    std::vector<uint8_t> Random(size_t n)
    {
        std::vector<uint8_t> v(n);
        // rng_ has a fixed seed, so the random frames are the same on every run and a failure can
        // be reproduced.
        for (auto& b : v) b = static_cast<uint8_t>(rng_());
        return v;
    }

    // Where source and destination start: the destination's offset from a 64-byte boundary
    // decides the scalar lead-in, the vector stores' alignment and whether large outputs
    // stream; the source's offset shifts every load.
    struct Offsets {
        size_t src, dst;
    };
    // For example, {5, 60} puts the destination 60 bytes past a 64-byte boundary and the source 5
    // bytes into its buffer.
    static constexpr Offsets kEveryStart[] = {{0, 0}, {1, 4}, {3, 1}, {0, 16}, {5, 60}, {2, 33}};
    // The large frames use only one aligned start and one misaligned start.
    static constexpr Offsets kStreamingOrNot[] = {{0, 0}, {3, 1}};

    // Runs `run` with the reference and the fast kernel set on the same random input at each
    // start, with guard bytes around the output, and expects identical bytes.
    template <typename Run, size_t kStarts = std::size(kEveryStart)>
    void Compare(size_t srcBytes, size_t dstBytes, Run run, const Offsets (&starts)[kStarts] = kEveryStart)
    {
        for (const Offsets& o : starts) {
            std::vector<uint8_t> src = Random(srcBytes + o.src);
            // The 256 spare bytes cover 64 guard bytes before the output, up to 63 bytes of
            // alignment slack, an offset of at most 60, and 64 guard bytes after it: 251 in total.
            // Both buffers start as 0xA5, so any write outside the output by only one kernel shows
            // up as a mismatch.
            std::vector<uint8_t> expected(dstBytes + 256, 0xA5), actual(dstBytes + 256, 0xA5);
            uint8_t* e = Start(expected, o.dst);
            uint8_t* a = Start(actual, o.dst);
            run(Orvu::c_sReferenceKernels, e, src.data() + o.src);
            run(*fast_, a, src.data() + o.src);
            // The output with 64 guard bytes on either side.
            ASSERT_TRUE(std::equal(e - 64, e + dstBytes + 64, a - 64))
                << "source bytes " << srcBytes << ", source offset " << o.src << ", destination offset " << o.dst;
        }
    }

    // `offset` bytes past the first 64-byte boundary that leaves 64 guard bytes before it.
    static uint8_t* Start(std::vector<uint8_t>& v, size_t offset)
    {
        const uintptr_t guarded = reinterpret_cast<uintptr_t>(v.data()) + 64;
        // For example, if the data address is 16 mod 64, then guarded is also 16 mod 64 and (64 -
        // 16) % 64 = 48, so the start is data + 112 + offset. That lies on a boundary plus offset,
        // with at least 64 guard bytes before it.
        return v.data() + 64 + (64 - guarded % 64) % 64 + offset;
    }

    static std::vector<size_t> Lengths()
    {
        std::vector<size_t> n;
        for (size_t i = 0; i <= 200; ++i) n.push_back(i);  // every tail of the 16- to 64-pixel steps
        for (size_t i : {255, 256, 257, 1000, 4097, 65537}) n.push_back(i);
        return n;
    }

    const PixelKernels* fast_ = nullptr;
    std::mt19937 rng_{1234};
};

TEST_P(KernelExactness, MonoRgbAndNarrowingMatchReference)
{
    for (size_t n : Lengths()) {
        // The source and destination sizes follow bytes per pixel: mono is 1 byte in and 4 or 3
        // out, RGB is 3 in and 4 or 3 out.
        Compare(n, 4 * n, [n](const PixelKernels& k, uint8_t* d, const uint8_t* s) { k.mono8ToBGRA(d, s, n); });
        Compare(n, 3 * n, [n](const PixelKernels& k, uint8_t* d, const uint8_t* s) { k.mono8ToBGR(d, s, n); });
        Compare(3 * n, 4 * n, [n](const PixelKernels& k, uint8_t* d, const uint8_t* s) { k.rgb8ToBGRA(d, s, n); });
        Compare(3 * n, 3 * n, [n](const PixelKernels& k, uint8_t* d, const uint8_t* s) { k.rgb8ToBGR(d, s, n); });
        Compare(3 * n, 4 * n, [n](const PixelKernels& k, uint8_t* d, const uint8_t* s) { k.bgr8ToBGRA(d, s, n); });
        // The shifts include 0, the full width 16, and 200, far past it; whatever the reference
        // produces for these, the fast set must match it.
        for (unsigned shift : {0u, 2u, 4u, 8u, 15u, 16u, 200u}) {
            Compare(2 * n, n,
                    [n, shift](const PixelKernels& k, uint8_t* d, const uint8_t* s) { k.narrow16To8(d, s, n, shift); });
        }
    }
}

TEST_P(KernelExactness, YuvMatchesReferenceOnRandomFrames)
{
    for (size_t n : Lengths()) {
        // Here n counts groups: for 4:2:2, 4 source bytes make 2 pixels (8 BGRA or 6 BGR bytes);
        // for 4:1:1, 6 bytes make 4 pixels (16 or 12 bytes); for 4:4:4, 3 bytes make one pixel.
        Compare(4 * n, 8 * n, [n](const PixelKernels& k, uint8_t* d, const uint8_t* s) { k.yuv422ToBGRA(d, s, n); });
        Compare(4 * n, 6 * n, [n](const PixelKernels& k, uint8_t* d, const uint8_t* s) { k.yuv422ToBGR(d, s, n); });
        Compare(6 * n, 16 * n, [n](const PixelKernels& k, uint8_t* d, const uint8_t* s) { k.yuv411ToBGRA(d, s, n); });
        Compare(6 * n, 12 * n, [n](const PixelKernels& k, uint8_t* d, const uint8_t* s) { k.yuv411ToBGR(d, s, n); });
        Compare(3 * n, 4 * n, [n](const PixelKernels& k, uint8_t* d, const uint8_t* s) { k.yuv444ToBGRA(d, s, n); });
        Compare(3 * n, 3 * n, [n](const PixelKernels& k, uint8_t* d, const uint8_t* s) { k.yuv444ToBGR(d, s, n); });
    }
}

// Outputs of many megabytes take the streaming-store path of the fast kernels.
TEST_P(KernelExactness, LargeFramesMatchReference)
{
    // n is 14 MiB, and each call below derives its pixel or group count so that its output is
    // about n bytes; for example, mono8ToBGRA gets n / 4 pixels of 4 bytes each.
    const size_t n = size_t(14) << 20;  // output bytes of every kernel below exceed this
    Compare(n / 4, n, [n](const PixelKernels& k, uint8_t* d, const uint8_t* s) { k.mono8ToBGRA(d, s, n / 4); }, kStreamingOrNot);
    Compare(n / 3, n, [n](const PixelKernels& k, uint8_t* d, const uint8_t* s) { k.mono8ToBGR(d, s, n / 3); }, kStreamingOrNot);
    Compare(n, n / 3 * 4, [n](const PixelKernels& k, uint8_t* d, const uint8_t* s) { k.rgb8ToBGRA(d, s, n / 3); }, kStreamingOrNot);
    Compare(n, n / 3 * 4, [n](const PixelKernels& k, uint8_t* d, const uint8_t* s) { k.bgr8ToBGRA(d, s, n / 3); }, kStreamingOrNot);
    Compare(n, n, [n](const PixelKernels& k, uint8_t* d, const uint8_t* s) { k.rgb8ToBGR(d, s, n / 3); }, kStreamingOrNot);
    // Narrowing n pixels reads 2n bytes and writes n bytes.
    Compare(2 * n, n, [n](const PixelKernels& k, uint8_t* d, const uint8_t* s) { k.narrow16To8(d, s, n, 3); }, kStreamingOrNot);
    Compare(n / 2, n, [n](const PixelKernels& k, uint8_t* d, const uint8_t* s) { k.yuv422ToBGRA(d, s, n / 8); }, kStreamingOrNot);
    Compare(n / 6 * 4, n, [n](const PixelKernels& k, uint8_t* d, const uint8_t* s) { k.yuv422ToBGR(d, s, n / 6); }, kStreamingOrNot);
    Compare(n / 16 * 6, n, [n](const PixelKernels& k, uint8_t* d, const uint8_t* s) { k.yuv411ToBGRA(d, s, n / 16); }, kStreamingOrNot);
    Compare(n / 2, n, [n](const PixelKernels& k, uint8_t* d, const uint8_t* s) { k.yuv411ToBGR(d, s, n / 12); }, kStreamingOrNot);
    Compare(n, n, [n](const PixelKernels& k, uint8_t* d, const uint8_t* s) { k.yuv444ToBGR(d, s, n / 3); }, kStreamingOrNot);
    Compare(
        n, n, [n](const PixelKernels& k, uint8_t* d, const uint8_t* s) { k.reverseUnits(d, s, n, MirrorUnit::Byte1); },
        kStreamingOrNot);
}

// Every (U, Y, V) triple once: the arithmetic of the fast path must equal the tables exactly.
TEST_P(KernelExactness, YuvMatchesReferenceForEveryUYVTriple)
{
    // 256 cubed is 16,777,216 pixels, which makes a 48 MiB source and a 64 MiB BGRA output.
    const size_t pixels = 256 * 256 * 256;
    std::vector<uint8_t> src(3 * pixels);
    size_t i = 0;
    for (uint32_t u = 0; u < 256; ++u)
        for (uint32_t v = 0; v < 256; ++v)
            for (uint32_t y = 0; y < 256; ++y, ++i) {
                src[3 * i] = static_cast<uint8_t>(u);
                src[3 * i + 1] = static_cast<uint8_t>(y);
                src[3 * i + 2] = static_cast<uint8_t>(v);
            }
    std::vector<uint8_t> expected(4 * pixels), actual(4 * pixels);
    Orvu::c_sReferenceKernels.yuv444ToBGRA(expected.data(), src.data(), pixels);
    fast_->yuv444ToBGRA(actual.data(), src.data(), pixels);
    ASSERT_TRUE(expected == actual);
    // BGR needs 3 bytes per pixel, so the buffers shrink and the next calls overwrite their
    // contents.
    expected.resize(3 * pixels);
    actual.resize(3 * pixels);
    Orvu::c_sReferenceKernels.yuv444ToBGR(expected.data(), src.data(), pixels);
    fast_->yuv444ToBGR(actual.data(), src.data(), pixels);
    ASSERT_TRUE(expected == actual);
}

// The grouped formats share U and V between pixels: every (U, V) pair with varied Y.
TEST_P(KernelExactness, GroupedYuvMatchesReferenceForEveryUVPair)
{
    const size_t groups = 256 * 256;
    std::vector<uint8_t> uyvy(4 * groups), uyyvyy(6 * groups);
    for (size_t g = 0; g < groups; ++g) {
        // The high byte of g is U and the low byte is V, so the 65,536 groups cover each (U, V)
        // pair once; the four Y values vary between groups.
        uint8_t u = static_cast<uint8_t>(g >> 8), v = static_cast<uint8_t>(g);
        uint8_t y[4] = {static_cast<uint8_t>(rng_()), static_cast<uint8_t>(rng_()), static_cast<uint8_t>(g * 7),
                        static_cast<uint8_t>(255 - g)};
        // UYVY stores U Y0 V Y1 for two pixels, and UYYVYY stores U Y0 Y1 V Y2 Y3 for four.
        const uint8_t a[4] = {u, y[0], v, y[1]};
        const uint8_t b[6] = {u, y[0], y[1], v, y[2], y[3]};
        std::copy(a, a + 4, uyvy.begin() + 4 * g);
        std::copy(b, b + 6, uyyvyy.begin() + 6 * g);
    }
    struct Case {
        // This is a pointer to a PixelKernels member that holds a function pointer: obj.*kernel
        // yields that function pointer, which is then called.
        void (*PixelKernels::*kernel)(uint8_t*, const uint8_t*, size_t);
        const std::vector<uint8_t>* src;
        size_t outPerGroup;
    };
    const Case cases[] = {{&PixelKernels::yuv422ToBGRA, &uyvy, 8},
                          {&PixelKernels::yuv422ToBGR, &uyvy, 6},
                          {&PixelKernels::yuv411ToBGRA, &uyyvyy, 16},
                          {&PixelKernels::yuv411ToBGR, &uyyvyy, 12}};
    for (const Case& c : cases) {
        std::vector<uint8_t> expected(c.outPerGroup * groups), actual(c.outPerGroup * groups);
        (Orvu::c_sReferenceKernels.*c.kernel)(expected.data(), c.src->data(), groups);
        (fast_->*c.kernel)(actual.data(), c.src->data(), groups);
        EXPECT_TRUE(expected == actual) << "output bytes per group " << c.outPerGroup;
    }
}

TEST_P(KernelExactness, ReverseUnitsMatchesReference)
{
    struct Unit {
        MirrorUnit unit;
        size_t bytes;
    };
    // The Uyvy and Uyyvyy units are 4 and 6 bytes, matching the groups of the packed YUV formats,
    // so mirroring moves a whole group at a time.
    const Unit units[] = {{MirrorUnit::Byte1, 1}, {MirrorUnit::Byte2, 2}, {MirrorUnit::Byte3, 3},
                          {MirrorUnit::Byte6, 6}, {MirrorUnit::Uyvy, 4},  {MirrorUnit::Uyyvyy, 6}};
    for (const Unit& u : units) {
        for (size_t n : Lengths()) {
            // n counts units, so both buffers hold u.bytes times n bytes.
            Compare(u.bytes * n, u.bytes * n,
                    [n, u](const PixelKernels& k, uint8_t* d, const uint8_t* s) { k.reverseUnits(d, s, n, u.unit); });
        }
    }
}

// The name generator gives each instance a readable suffix instead of an index.
INSTANTIATE_TEST_SUITE_P(Sets, KernelExactness, testing::Values(KernelSet::Sse2, KernelSet::Avx2, KernelSet::Avx512),
                         [](const testing::TestParamInfo<KernelSet>& info) {
                             return info.param == KernelSet::Sse2 ? "SSE2" : info.param == KernelSet::Avx2 ? "AVX2" : "AVX512";
                         });

// The scalar reference tables against hand-worked values.
TEST(LookupTableValues, MatchTheWorkedValues)
{
    // This is a plain TEST without the fixture, so it builds the tables itself.
    Orvu::BuildLookupTables();
    using namespace Orvu;
    // The combined chroma table is indexed U * 256 + V; neutral chroma, U = V = 128, gives 256.
    EXPECT_EQ(auiYUVC_UV[128 * 256 + 128], 256u);
    EXPECT_EQ(auiYUVC_UV[0], 121u);
    EXPECT_EQ(auiYUVC_UV[255 * 256 + 255], 390u);
    EXPECT_EQ(auiYUVC_UV[0 * 256 + 255], 303u);  // U = 0, V = 255
    EXPECT_EQ(auiYUVC_UV[255 * 256 + 0], 208u);  // U = 255, V = 0
    // With the high index byte 255, the entry rises by one for each step of the low byte, starting
    // at 178.
    for (uint32_t y = 0; y < 4; ++y) EXPECT_EQ(aucYV2R[255 * 256 + y], 178u + y);
    EXPECT_EQ(aucYV2R[0 * 256 + 255], 76u);
    EXPECT_EQ(aucYU2B[0], 0u);
    // The gray byte is repeated in the three low bytes and 0xFF goes in the top byte, which in
    // little-endian memory is B, G, R, A.
    EXPECT_EQ(auiMono2BGRA[0x12], 0xFF121212u);
    // This holds the same 178 as aucYV2R at the same index, placed in bits 16 to 23 with alpha
    // set.
    EXPECT_EQ(auiYV2R[255 * 256 + 0], 0xFF000000u + (178u << 16));
    // The first index can exceed 255: 303 is the combined chroma entry for U = 0, V = 255.
    EXPECT_EQ(aucYUV2G[303 * 256 + 0], 0u);
    // With the neutral chroma term 256, green equals Y, here 100, placed in bits 8 to 15.
    EXPECT_EQ(auiYUV2G[256 * 256 + 100], 100u << 8);
}

}  // namespace
