// Conversions between raw IIDC2 register values and interface values: pure, in 64 bits or
// in double, so no camera value can make them wrap or trap.
#include <algorithm>
#include <cmath>

#include "IidcBlock.h"

namespace Orvu {

namespace {

constexpr uint32_t kPresent = 1u << 31;
constexpr uint32_t kAccessible = 1u << 30;
constexpr uint32_t kWritable = 1u << 25;
constexpr uint32_t kReadable = 1u << 24;

// N and D are read from the camera as signed quantities.
int64_t Numerator(const IIDC_FEATURE_BLOCK& b)
{
    return static_cast<int32_t>(b.n);
}
int64_t Denominator(const IIDC_FEATURE_BLOCK& b)
{
    return static_cast<int32_t>(b.d);
}

bool HasStep(const IIDC_FEATURE_BLOCK& b)
{
    return b.n == b.d && b.n != 0;
}

bool OffStep(const IIDC_FEATURE_BLOCK& b, int64_t raw)
{
    return HasStep(b) && (raw - b.min) % Numerator(b) != 0;
}

// Division rounded down and up, for a positive divisor.
int64_t FloorDiv(int64_t a, int64_t m)
{
    return a / m - (a % m != 0 && a < 0 ? 1 : 0);
}
int64_t CeilDiv(int64_t a, int64_t m)
{
    return a / m + (a % m != 0 && a > 0 ? 1 : 0);
}

double Unit(bool microseconds)
{
    return microseconds ? 1000000.0 : 1.0;
}

}  // namespace

CAM_API_STATUS CheckInquiry(uint32_t inquiry, IidcAccess access)
{
    if ((inquiry & kPresent) == 0)
        return CAM_API_STS_NOT_IMPLEMENTED;
    if ((inquiry & kAccessible) == 0)
        return CAM_API_STS_ACCESS_DENIED;
    if (access == IidcAccess::Read && (inquiry & kReadable) == 0)
        return CAM_API_STS_NOT_READABLE;
    if (access == IidcAccess::Write && (inquiry & kWritable) == 0)
        return CAM_API_STS_NOT_WRITABLE;
    return CAM_API_STS_SUCCESS;
}

bool IidcScaled(const IIDC_FEATURE_BLOCK& b)
{
    return b.n != 0 && b.d != 0 && b.n != b.d;
}

CAM_API_STATUS IidcIntFromRaw(const IIDC_FEATURE_BLOCK& b, int32_t raw, int32_t& value)
{
    if (!IidcScaled(b)) {
        value = raw;
        return CAM_API_STS_SUCCESS;
    }
    const int64_t v = Numerator(b) * raw / Denominator(b);
    if (v < INT32_MIN || v > INT32_MAX)
        return CAM_API_STS_UNSUCCESSFUL;
    value = static_cast<int32_t>(v);
    return CAM_API_STS_SUCCESS;
}

namespace {

// The raw values [lo, hi] that a scaled block reads as `value`: an interval, since the read is
// monotonic in the raw value. False when there is none.
bool RawsReadingAs(const IIDC_FEATURE_BLOCK& b, int64_t value, int64_t& lo, int64_t& hi)
{
    // A read gives only 32-bit values; inside that range every product below stays under 2^63.
    if (!IidcScaled(b) || value < INT32_MIN || value > INT32_MAX)
        return false;
    // With d = |D| > 0 and n = N with D's sign, the read is trunc(n x raw / d). Truncation toward
    // zero gives `value` exactly for the products p = n x raw in [pLo, pHi].
    const int64_t d = Denominator(b) < 0 ? -Denominator(b) : Denominator(b);
    const int64_t n = Denominator(b) < 0 ? -Numerator(b) : Numerator(b);
    const int64_t pLo = value > 0 ? value * d : value * d - (d - 1);
    const int64_t pHi = value < 0 ? value * d : value * d + (d - 1);
    // raw = p / n over that interval; a negative n turns it round.
    if (n > 0) {
        lo = CeilDiv(pLo, n);
        hi = FloorDiv(pHi, n);
    } else {
        lo = CeilDiv(-pHi, -n);
        hi = FloorDiv(-pLo, -n);
    }
    return lo <= hi;
}

}  // namespace

CAM_API_STATUS IidcRawFromInt(const IIDC_FEATURE_BLOCK& b, int64_t value, bool stepCheck, int32_t& raw)
{
    int64_t r = value;
    if (IidcScaled(b)) {
        int64_t lo = 0;
        int64_t hi = 0;
        if (!RawsReadingAs(b, value, lo, hi))
            return CAM_API_STS_INVALID_PARAMETER;
        // Of the raw values in range that read back as the value, the one nearest the inverse
        // value x D / N truncated: that inverse itself whenever it reads back, which keeps the
        // raw value of the 32-bit rule (the product divided by N as unsigned) for N, D below
        // 2^31 and D x value below 2^32.
        lo = std::max<int64_t>(lo, b.min);
        hi = std::min<int64_t>(hi, b.max);
        if (lo > hi)
            return CAM_API_STS_INVALID_PARAMETER;
        r = std::clamp(Denominator(b) * value / Numerator(b), lo, hi);
    }
    if (r < b.min || r > b.max)
        return CAM_API_STS_INVALID_PARAMETER;
    if (stepCheck && OffStep(b, r))
        return CAM_API_STS_INVALID_PARAMETER;
    raw = static_cast<int32_t>(r);
    return CAM_API_STS_SUCCESS;
}

double IidcFloatFromRaw(const IIDC_FEATURE_BLOCK& b, int32_t raw, bool microseconds)
{
    const double v = IidcScaled(b) ? static_cast<double>(Numerator(b)) * raw / static_cast<double>(Denominator(b))
                                   : static_cast<double>(raw);
    return v * Unit(microseconds);
}

CAM_API_STATUS IidcRawFromFloat(const IIDC_FEATURE_BLOCK& b, double value, bool microseconds, int32_t& raw)
{
    if (!std::isfinite(value))
        return CAM_API_STS_INVALID_PARAMETER;
    // The range runs from the minimum's value to the maximum's: a block whose N or D turns
    // the order round (N / D negative) accepts no value.
    const double lo = IidcFloatFromRaw(b, b.min, microseconds);
    const double hi = IidcFloatFromRaw(b, b.max, microseconds);
    double r;
    if (IidcScaled(b)) {
        const double q = value * static_cast<double>(Denominator(b)) /
                         (static_cast<double>(Numerator(b)) * Unit(microseconds));
        r = value >= 0 ? std::trunc(q + 0.5) : std::trunc(q - 0.5);
        if (r > b.max || r < b.min)
            r = std::trunc(q);
    } else {
        r = std::trunc(value);
        if (microseconds)
            r = std::trunc(r / 1000000.0);
    }
    if (value < lo || value > hi || r > b.max || r < b.min)
        return CAM_API_STS_INVALID_PARAMETER;
    const int32_t candidate = static_cast<int32_t>(r);
    if (OffStep(b, candidate))
        return CAM_API_STS_INVALID_PARAMETER;
    raw = candidate;
    return CAM_API_STS_SUCCESS;
}

}  // namespace Orvu
