// The conversions between raw IIDC2 register values and interface values, on their own: the
// worked values, and the camera values that must neither wrap nor trap.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "IidcBlock.h"

using namespace Orvu;

namespace {

IIDC_FEATURE_BLOCK Block(uint32_t n, uint32_t d, int32_t min, int32_t max)
{
    IIDC_FEATURE_BLOCK b{};
    b.inquiry = 0xC3000000;
    b.n = n;
    b.d = d;
    b.min = min;
    b.max = max;
    return b;
}

constexpr CAM_API_STATUS kOk = CAM_API_STS_SUCCESS;
constexpr CAM_API_STATUS kBad = CAM_API_STS_INVALID_PARAMETER;
constexpr CAM_API_STATUS kUnfit = CAM_API_STS_UNSUCCESSFUL;

}  // namespace

TEST(IidcConversion, InquiryBitsInOrder)
{
    struct Case {
        uint32_t inquiry;
        CAM_API_STATUS read, write;
    } cases[] = {
        {0xC3000000, kOk, kOk},
        {0x43000000, CAM_API_STS_NOT_IMPLEMENTED, CAM_API_STS_NOT_IMPLEMENTED},  // bit 31 first
        {0x83000000, CAM_API_STS_ACCESS_DENIED, CAM_API_STS_ACCESS_DENIED},
        {0xC2000000, CAM_API_STS_NOT_READABLE, kOk},
        {0xC1000000, kOk, CAM_API_STS_NOT_WRITABLE},
        {0x00000000, CAM_API_STS_NOT_IMPLEMENTED, CAM_API_STS_NOT_IMPLEMENTED},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CheckInquiry(c.inquiry, IidcAccess::Read), c.read) << std::hex << c.inquiry;
        EXPECT_EQ(CheckInquiry(c.inquiry, IidcAccess::Write), c.write) << std::hex << c.inquiry;
    }
}

TEST(IidcConversion, IntegerReadsScaleWithoutWrapping)
{
    struct Case {
        uint32_t n, d;
        int32_t raw;
        CAM_API_STATUS status;
        int32_t value;
    } cases[] = {
        {2, 1, 5, kOk, 10},                 // scaled: raw x N / D
        {4, 4, 7, kOk, 7},                  // N = D: a step, no scaling
        {1, 0, 7, kOk, 7},                  // D = 0: no scaling
        {3, 2, -5, kOk, -7},                // truncated toward zero
        {1, 0xFFFFFFFF, INT32_MIN, kUnfit, 0},   // INT_MIN / -1: no trap, refused
        {0x7FFFFFFF, 1, 5, kUnfit, 0},           // N x raw beyond 32 bits: refused, not wrapped
        {0x10000, 0x20000, 0x10000, kOk, 0x8000},  // N x raw above 2^32, quotient fits
    };
    for (const Case& c : cases) {
        int32_t value = 12345;
        EXPECT_EQ(IidcIntFromRaw(Block(c.n, c.d, 0, 0), c.raw, value), c.status) << c.n << "/" << c.d << " " << c.raw;
        EXPECT_EQ(value, c.status == kOk ? c.value : 12345);
    }
}

TEST(IidcConversion, IntegerWritesCheckRangeAndStepOnTheRawValue)
{
    struct Case {
        uint32_t n, d;
        int32_t min, max;
        int64_t value;
        bool step;
        CAM_API_STATUS status;
        int32_t raw;
    } cases[] = {
        {2, 1, 0, 100, 10, false, kOk, 5},
        {4, 4, 0, 100, 6, true, kBad, 0},        // off the step
        {4, 4, 0, 100, 8, true, kOk, 8},
        {4, 4, 0, 100, 6, false, kOk, 6},        // setters without the step check
        {1, 1, 0, 15, 16, false, kBad, 0},       // above the maximum
        {1, 1, 1, 15, 0, false, kBad, 0},        // below the minimum
        {1, 65536, 0, INT32_MAX, 65536, false, kBad, 0},   // D x value is 2^32: no wrap to 0
        {3, 3, INT32_MIN, INT32_MAX, INT32_MAX, true, kOk, INT32_MAX},  // raw - min beyond 32 bits
        {1, 1, 0, INT32_MAX, 0xFFFFFFFFll, false, kBad, 0},  // an unsigned value above 2^31
    };
    for (const Case& c : cases) {
        int32_t raw = -77;
        EXPECT_EQ(IidcRawFromInt(Block(c.n, c.d, c.min, c.max), c.value, c.step, raw), c.status) << c.value;
        EXPECT_EQ(raw, c.status == kOk ? c.raw : -77) << c.value;
    }
}

// A scaled write is the exact inverse of the read: the raw value it writes reads back as the
// value written, and a value that no raw value reads back as is refused, not truncated.
TEST(IidcConversion, ScaledIntegerWritesAreTheExactInverseOfTheRead)
{
    struct Case {
        uint32_t n, d;
        int32_t min, max;
        int64_t value;
        CAM_API_STATUS status;
        int32_t raw;
    } cases[] = {
        {2, 1, 0, 100, 11, kBad, 0},                     // off the scale: raw 5 reads back as 10
        {1, 2, 0, 100, 3, kOk, 6},
        {3, 2, 0, 100, 6, kOk, 4},
        {3, 2, 0, 100, 5, kBad, 0},                      // raw 3 reads 4, raw 4 reads 6
        {0xFFFFFFFE, 1, -15, 15, 10, kOk, -5},           // N = -2: raw -5 reads back as 10
        {0xFFFFFFFE, 1, -15, 15, 11, kBad, 0},
        {0xFFFFFFFE, 1, 0, 15, 10, kBad, 0},             // raw -5 below the minimum
        {2, 0xFFFFFFFF, -15, 15, 4, kOk, -2},            // D = -1
        {0x80000000, 0x80000001, -15, 15, 1, kOk, 1},   // raw 1 reads 2^31 / (2^31 - 1), so 1
        {0x10000, 0x20000, 0, 0x20000, 0x8000, kOk, 0x10000},  // D x value is 2^32, not wrapped to 0
        {2, 1, 0, INT32_MAX, 0xFFFFFFFEll, kBad, 0},     // a value beyond what a read can give
    };
    for (const Case& c : cases) {
        int32_t raw = -77;
        EXPECT_EQ(IidcRawFromInt(Block(c.n, c.d, c.min, c.max), c.value, false, raw), c.status)
            << std::hex << c.n << "/" << c.d << " " << std::dec << c.value;
        EXPECT_EQ(raw, c.status == kOk ? c.raw : -77) << c.value;
    }
}

// Every value a read gives writes back to a raw value in range that reads as that value, where
// the plain inverse value x D / N misses it (N = 3, D = 2: raw 3 reads 4, 4 x 2 / 3 is 2, which
// reads 3), and the values next to it that no raw value in range reads as stay refused.
TEST(IidcConversion, EveryValueAReadGivesWritesBack)
{
    struct Case {
        uint32_t n, d;
        int32_t min, max;
    } cases[] = {
        {3, 2, 0, 100},
        {2, 3, 0, 100},
        {3, 2, -100, 100},
        {2, 3, -100, 100},
        {1, 2, 1, 100},                      // value 0 is read from raw -1..1; only 1 is in range
        {7, 100, -100, 100},                 // many raw values per value
        {100, 7, -100, 100},                 // gaps of 14 or 15 between values
        {0xFFFFFFFD, 2, -100, 100},          // N = -3: the read runs downward
        {3, 0xFFFFFFFE, -100, 100},          // D = -2
        {0xFFFFFFFE, 0xFFFFFFFD, -100, 100},  // both negative: -2 / -3
        {0x7FFFFFFE, 0x7FFFFFFF, INT32_MAX - 100, INT32_MAX},
        {1, 0x80000000, INT32_MIN, INT32_MIN + 100},   // D = -2^31
        {0x80000000, 0x7FFFFFFF, -100, 100},           // N = -2^31: most reads do not fit
    };
    for (const Case& c : cases) {
        const IIDC_FEATURE_BLOCK b = Block(c.n, c.d, c.min, c.max);
        std::set<int64_t> readable;
        for (int64_t r = c.min; r <= c.max; ++r) {
            int32_t value = 0;
            if (IidcIntFromRaw(b, static_cast<int32_t>(r), value) == kOk)
                readable.insert(value);
        }
        ASSERT_FALSE(readable.empty()) << std::hex << c.n << "/" << c.d;
        for (int64_t value : readable) {
            int32_t raw = 0;
            int32_t back = 0;
            ASSERT_EQ(IidcRawFromInt(b, value, false, raw), kOk) << std::hex << c.n << "/" << c.d << std::dec << " " << value;
            EXPECT_GE(raw, c.min);
            EXPECT_LE(raw, c.max);
            ASSERT_EQ(IidcIntFromRaw(b, raw, back), kOk);
            EXPECT_EQ(back, value) << std::hex << c.n << "/" << c.d << std::dec << " raw " << raw;
            for (int64_t next : {value - 1, value + 1}) {
                if (readable.count(next) == 0)
                    EXPECT_EQ(IidcRawFromInt(b, next, false, raw), kBad)
                        << std::hex << c.n << "/" << c.d << std::dec << " " << next;
            }
        }
    }
}

TEST(IidcConversion, FloatReadsInMicroseconds)
{
    EXPECT_DOUBLE_EQ(IidcFloatFromRaw(Block(1, 1000000, 0, 0), 1500, true), 1500.0);
    EXPECT_DOUBLE_EQ(IidcFloatFromRaw(Block(1, 1, 1, 2), 1, true), 1000000.0);
    EXPECT_DOUBLE_EQ(IidcFloatFromRaw(Block(1, 1, 1, 2), 2, true), 2000000.0);
    EXPECT_DOUBLE_EQ(IidcFloatFromRaw(Block(1, 100, 0, 0), 250, false), 2.5);
    // N x raw beyond 32 bits is not wrapped.
    EXPECT_DOUBLE_EQ(IidcFloatFromRaw(Block(100000, 1, 0, 0), 100000, false), 1e10);
}

TEST(IidcConversion, FloatWritesRoundRefuseAndNeverConvertOutOfRange)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        IIDC_FEATURE_BLOCK block;
        bool microseconds;
        double value;
        CAM_API_STATUS status;
        int32_t raw;
    } cases[] = {
        {Block(1, 1000000, -10, 10000000), true, 1500.4, kOk, 1500},
        {Block(1, 1000000, -10, 10000000), true, 1500.5, kOk, 1501},   // half away from zero
        {Block(1, 1000000, -10, 10000000), true, -0.5, kOk, -1},
        {Block(1, 1, 1, 2), true, 1500000.0, kOk, 1},                 // unscaled microseconds
        {Block(1, 1, 1, 2), true, 3000000.0, kBad, 0},
        {Block(1, 1000000, 0, 10000000), true, std::nan(""), kBad, 0},
        {Block(1, 1000000, 0, 10000000), true, inf, kBad, 0},
        {Block(1, 1000000, 0, 10000000), true, -inf, kBad, 0},
        {Block(1, 1, INT32_MIN, INT32_MAX), false, 1e20, kBad, 0},   // beyond int32: refused first
        {Block(1, 1, INT32_MIN, INT32_MAX), false, -1e20, kBad, 0},
        {Block(0x4000000, 1, 0, 10), true, 6.7108864e13, kOk, 1},    // N x 10^6 is 0 mod 2^32
        {Block(5, 5, 0, 100), false, 7.0, kBad, 0},                  // off the step
        {Block(5, 5, 0, 100), false, 10.0, kOk, 10},
        {Block(1, 10, 0, 100), false, 10.01, kBad, 0},               // above the range
        // The range runs from N x min / D to N x max / D; N / D negative turns it round, and
        // such a block takes no value (nothing is written).
        {Block(0xFFFFFFFF, 1, 0, 100), false, -50.0, kBad, 0},
        {Block(0xFFFFFFFF, 1, 0, 100), false, 50.0, kBad, 0},
        {Block(1, 0xFFFFFFFF, 0, 100), false, -50.0, kBad, 0},
        {Block(0xFFFFFFFF, 1, -100, 0), false, 50.0, kBad, 0},
        {Block(0xFFFFFFFF, 1, -100, 100), false, 0.0, kBad, 0},
        {Block(0xFFFFFFFF, 0xFFFFFFFE, 0, 100), false, 25.0, kOk, 50},  // N and D negative: in order
        {Block(0xFFFFFFFF, 0xFFFFFFFE, 0, 100), false, 50.5, kBad, 0},
        {Block(0xFFFFFFFF, 1, -7, -7), false, 7.0, kOk, -7},          // one value: lo = hi
    };
    for (const Case& c : cases) {
        int32_t raw = -77;
        EXPECT_EQ(IidcRawFromFloat(c.block, c.value, c.microseconds, raw), c.status) << c.value;
        EXPECT_EQ(raw, c.status == kOk ? c.raw : -77) << c.value;
    }
}
