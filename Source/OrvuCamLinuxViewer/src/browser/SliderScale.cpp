/*
 * Maps a node's integer or float range onto the int positions of a QSlider and back. setUp picks
 * one of three layouts. A fixed range is a single position. A linear range uses value times a
 * power-of-ten scale. A logarithmic range uses positions 0..10000 along log(value·scale+offset).
 * position clamps a value into range before mapping it. toInt and toFloat map a position back and
 * snap it with ValidInt or ValidFloat. usable turns false when the positions would not fit an int
 * or are not finite, and position then returns sliderMin.
 */
#include "SliderScale.h"

#include <climits>
#include <cmath>

namespace {

constexpr int kLogSteps = 10000;

// Truncation toward zero that saturates instead of overflowing (NaN gives 0).
int64_t Trunc64(long double x)
{
    if (std::isnan(x))
        return 0;
    if (x >= 9223372036854775807.0L)
        return INT64_MAX;
    if (x <= -9223372036854775808.0L)
        return INT64_MIN;
    return static_cast<int64_t>(x);
}

// ClampInt saturates at the int limits. FitsInt reports whether a value fits an int without that.
bool FitsInt(int64_t v) { return v >= INT_MIN && v <= INT_MAX; }

int ClampInt(int64_t v) { return v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : static_cast<int>(v); }

// A fraction of the logarithmic span as a position; rounding at the ends stays inside 0..10000.
int LogPosition(double fraction)
{
    // Example: a fraction of 0.5 gives 5000. A fraction just above 1 from rounding is held at
    // 10000.
    const int64_t p = Trunc64(fraction * kLogSteps);
    return p < 0 ? 0 : p > kLogSteps ? kLogSteps : static_cast<int>(p);
}

}  // namespace

void SliderScale::setUp()
{
    scale = 1.0;
    logOffset = 0;
    logRange = 0;
    usable = true;
    const long double lo = isFloat ? static_cast<long double>(minFloat) : static_cast<long double>(minInt);
    const long double hi = isFloat ? static_cast<long double>(maxFloat) : static_cast<long double>(maxInt);
    // For floats, !(max > min) also counts NaN bounds as fixed.
    fixed = isFloat ? !(maxFloat > minFloat) : minInt >= maxInt;
    if (fixed) {
        const int64_t at = logarithmic ? 0 : Trunc64(lo);
        usable = FitsInt(at);
        sliderMin = sliderMax = ClampInt(at);
        return;
    }
    // Products in double, as the positions are turned back into values in double.
    const double span = static_cast<double>(hi - lo);
    if (!std::isfinite(span)) {
        usable = false;
        sliderMin = sliderMax = 0;
        return;
    }
    if (!logarithmic) {
        if (!isFloat) {
            // Wide integer spans are shrunk by tens, up to nine times, until they fit 2^24
            // positions. A span of 1e9 ends at scale 0.01, giving 1e7 positions.
            if (span > 16777216.0L)
                for (int i = 0; i < 9 && Trunc64(span * scale) > 16777216; ++i)
                    scale /= 10;
        } else if (Trunc64(span) > 255) {
            for (int i = 0; i < 9 && Trunc64(span * scale) > 16777216; ++i)
                scale /= 10;
        } else {
            // Narrow float spans are widened by tens, up to seven times, until they exceed 255
            // positions. A span of 1.5 reaches scale 1000, giving positions over a span of 1500.
            for (int i = 0; i < 7; ++i) {
                scale *= 10;
                if (Trunc64(span * scale) > 255)
                    break;
            }
        }
        const int64_t a = Trunc64(static_cast<double>(lo) * scale);
        const int64_t b = Trunc64(static_cast<double>(hi) * scale);
        // Ends outside the int range make the slider unusable, though the clamped range is still
        // set.
        usable = FitsInt(a) && FitsInt(b);
        sliderMin = ClampInt(a);
        sliderMax = ClampInt(b);
        return;
    }
    // Example: a float span of 1 keeps growing while span·scale is at most 16777215, and ends at
    // scale 1e7.
    if (isFloat && Trunc64(span) <= 255)
        for (int i = 0; i < 7 && Trunc64(span * scale) <= 16777215; ++i)
            scale *= 10;
    // The offset moves the low end to 1, so log gives 0 there and the high end gives logRange.
    // Example: integer 1..1000 at scale 1 gives offset 0 and logRange ln 1000. Then 1 maps to 0,
    // 1000 to 10000 and about 31.6 to 5000.
    logOffset = static_cast<double>(1.0L - lo * scale);
    // The top of the map must be a double, else positions cannot be turned back into values.
    const double top = static_cast<double>(hi) * scale + logOffset;
    logRange = std::log(top);
    // logRange must be positive, because positions are divided by it.
    usable = std::isfinite(logOffset) && std::isfinite(top) && std::isfinite(logRange) && logRange > 0;
    sliderMin = 0;
    sliderMax = kLogSteps;
}

int SliderScale::position(double v) const
{
    if (!usable)
        return sliderMin;
    if (fixed)
        return logarithmic ? 0 : ClampInt(Trunc64(static_cast<long double>(minFloat) * scale));
    double x = v;
    const double lo = isFloat ? minFloat : static_cast<double>(minInt);
    const double hi = isFloat ? maxFloat : static_cast<double>(maxInt);
    // The negated test also sends a NaN value to the low end.
    if (!(x >= lo))
        x = lo;
    if (x > hi)
        x = hi;
    if (logarithmic)
        return LogPosition(std::log(x * scale + logOffset) / logRange);
    return ClampInt(Trunc64(x * scale));
}

int SliderScale::position(int64_t v) const
{
    if (!usable)
        return sliderMin;
    if (fixed)
        return logarithmic ? 0 : ClampInt(Trunc64(static_cast<long double>(minInt) * scale));
    const int64_t x = v < minInt ? minInt : v > maxInt ? maxInt : v;
    if (logarithmic)
        return LogPosition(std::log(static_cast<double>(x) * scale + logOffset) / logRange);
    return ClampInt(Trunc64(static_cast<double>(x) * scale));
}

int64_t SliderScale::toInt(int p) const
{
    double raw = 0;
    if (scale != 0)
        raw = logarithmic ? (std::exp(p * logRange / kLogSteps) - logOffset) / scale : p / scale;
    return ValidInt(Trunc64(raw), minInt, maxInt, incInt);
}

double SliderScale::toFloat(int p) const
{
    double raw = 0;
    if (scale != 0)
        raw = logarithmic ? (std::exp(p * logRange / kLogSteps) - logOffset) / scale : p / scale;
    return ValidFloat(raw, minFloat, maxFloat, hasIncFloat, incFloat);
}

int64_t SliderScale::ValidInt(int64_t v, int64_t min, int64_t max, int64_t inc)
{
    if (v < min)
        v = min;
    if (inc > 0) {
        // Rounds to the nearest step, with halves going up, in 128 bits so the doubling cannot
        // overflow. With min 0 and inc 4, 6 gives 8 and 5 gives 4. A step past max yields max
        // itself.
        const __int128 k = ((static_cast<__int128>(v) - min) * 2 + inc) / inc / 2;
        const __int128 snapped = min + static_cast<__int128>(inc) * k;
        v = snapped > max ? max : static_cast<int64_t>(snapped);
    }
    return v > max ? max : v;
}

double SliderScale::ValidFloat(double v, double min, double max, bool hasInc, double inc)
{
    // NaN or values below min become min.
    if (!(v >= min))
        v = min;
    if (hasInc && std::isfinite(inc) && inc > 0) {
        // Where the grid is finer than a double can tell apart, the value is already on it.
        const double steps = (v - min) / inc;
        if (std::isfinite(steps) && steps < 9007199254740992.0)
            v = min + inc * std::trunc(steps + 0.5);
    }
    return v > max ? max : v;
}
