/*
 * Free numeric helpers used across the program: rounding, clamping, range mapping, random values,
 * comparison, greatest common divisor, a reciprocal conversion and colour channel scaling. The
 * decimal-aware routines, TruncateToDecimals, RoundToNearestUnit and RoundToDecimals, share
 * NearWhole. NearWhole treats a product lying within a relative hair of a whole number as that
 * number, so values typed as decimals round the way they read.
 */
#include "NumberHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/core/Rand.h"

double TruncateToStep(double value, double step)
{
    if (step == 0)
        return value;
    // 7.9 with step 2 gives trunc(3.95) x 2 = 6. Truncation is toward zero, so -7.9 gives -6.
    return std::trunc(value / step) * step;
}

int ClampToShort(int value)
{
    return std::clamp(value, -32768, 32767);
}

double RoundHalfAway(double value)
{
    // 2.5 gives 3 and -2.5 gives -3.
    return value >= 0 ? std::floor(value + 0.5) : std::ceil(value - 0.5);
}

double ScalePer10000To32767(double value)
{
    // 5000 gives 16383.5, rounded to 16384.
    return RoundHalfAway(value * 32767 / 10000);
}

double MapRangeRounded(double low, double span, double base, double outputSpan, double x)
{
    if (span == 0)
        return base;
    // The min and max let the span be negative. With low 0, span 10, base 100 and outputSpan 200,
    // x 2.5 gives 50 + 100 = 150.
    x = std::clamp(x, std::min(low, low + span), std::max(low, low + span));
    return RoundHalfAway((x - low) * outputSpan / span) + base;
}

double RandomUpTo(double maximum)
{
    return Rand() * maximum / KV_RAND_MAX;
}

double RandomInRange(double low, double high)
{
    return low + Rand() * (high - low) / KV_RAND_MAX;
}

int ClampWithTolerance(double minimum, double maximum, double tolerance, double& value)
{
    // With limits 0 and 10 and tolerance 0.5, 10.3 stays as it is and gives 1, while 10.6 becomes
    // 10 and gives 0.
    if (value < minimum - tolerance) {
        value = minimum;
        return 0;
    }
    if (value > maximum + tolerance) {
        value = maximum;
        return 0;
    }
    return 1;
}

double RoundByFormat(const char* format, double value)
{
    char text[512];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    // "%0.3f" and 1.23456 print "1.235", which is read back as 1.235.
    std::snprintf(text, sizeof text, format, value);
#pragma GCC diagnostic pop
    return std::atof(text);
}

int NearlyEqualPercent(double a, double b, double percent)
{
    // Being strict, two zeros give 0, since 0 < 0 is false.
    return std::fabs(a - b) < percent * std::max(std::fabs(a), std::fabs(b)) / 100 ? 1 : 0;
}

unsigned BinaryGcd(unsigned a, unsigned b)
{
    // gcd(0, b) is b, so gcd(0, 0) is 0.
    if (a == 0)
        return b;
    if (b == 0)
        return a;
    int shift = 0;
    // Common factors of two are counted and restored at the end. For 12 and 18: shift 1 leaves 6
    // and 9, then 3 and 9, then 3 and 6, then 3 and 3, giving 3 << 1 = 6.
    while (((a | b) & 1) == 0) {
        a >>= 1;
        b >>= 1;
        ++shift;
    }
    while ((a & 1) == 0)
        a >>= 1;
    while (a != b) {
        while ((b & 1) == 0)
            b >>= 1;
        while ((a & 1) == 0)
            a >>= 1;
        if (a > b)
            a -= b;
        else if (b > a)
            b -= a;
    }
    return a << shift;
}

namespace {

// 10^n by repeated squaring; n may be negative.
double PowerOfTen(int n)
{
    double result = 1;
    double base = 10;
    // Negating through long long keeps INT_MIN from overflowing. For n = 3: result 10 with base
    // 100, then result 1000.
    unsigned e = static_cast<unsigned>(n < 0 ? -static_cast<long long>(n) : n);
    while (e) {
        if (e & 1)
            result *= base;
        base *= base;
        e >>= 1;
    }
    return n < 0 ? 1 / result : result;
}

}  // namespace

// A product lands within a few units of its last bit of the decimal it stands for; this much
// of its size is taken as landing on it.
constexpr double kDecimalHair = 1e-12;

namespace {
// The tolerance grows with the value, so large values tolerate a proportionally larger error in
// their last bits.
bool NearWhole(double value, double& whole)
{
    whole = std::nearbyint(value);
    return std::fabs(value - whole) <= kDecimalHair * std::max(1.0, std::fabs(value));
}
}  // namespace

double TruncateToDecimals(double x, int n)
{
    const double d = PowerOfTen(n);
    const double scaled = x * d;
    double whole = 0;
    // 0.3 x 10^4 is 2999.9999999999995: the decimal typed is 3000 of them, not 2999.
    if (!NearWhole(scaled, whole))
        whole = std::trunc(scaled);
    // A negative n multiplies by an exact power: 1234 with n = -2 gives trunc(12.34) = 12, times
    // 100, which is 1200.
    return n >= 0 ? whole / d : whole * PowerOfTen(-n);
}

double RoundToNearestUnit(double value)
{
    double halves = 0;
    // 0.145 x 100 is 14.499999999999998: a half as typed, rounded away as a half is.
    if (NearWhole(value * 2, halves))
        value = halves / 2;
    // 0.145 x 100 doubles to 28.999999999999996, which snaps to 29, so the value becomes 14.5 and
    // rounds to 15.
    return RoundHalfAway(value);
}

double RoundToDecimals(double x, int n)
{
    const double d = PowerOfTen(n);
    // 50.005 x 100 is just under 500.5, which is taken as 500.5, rounded to 501 and divided back
    // to 50.01.
    return RoundToNearestUnit(x * d) / d;
}

bool ReciprocalOf(double k, double& value, bool toDrive)
{
    // k must be positive and finite. k = 60 and value 2 give 30 in either direction.
    if (!(k > 0.0) || !std::isfinite(k))
        return false;
    if (value > 0.0) {
        value = k / value;
        // A value so small that k / value overflows to infinity gives false.
        return std::isfinite(value);
    }
    if (!toDrive)
        return false;
    value = std::numeric_limits<double>::max();
    return true;
}

double RoundAwayToHundredths(double x)
{
    // 1.231 becomes 1.24 and -1.231 becomes -1.24: both move away from zero.
    return x > 0 ? std::ceil(100 * x) / 100 : std::floor(100 * x) / 100;
}

namespace {

BYTE ScaleChannel(unsigned channel, float percent)
{
    const float scaled = static_cast<float>(channel) * percent / 100.0f;
    // A negative or NaN product gives 0 rather than a cast out of range.
    if (!(scaled > 0))
        return 0;
    // 200 at 150 % gives 300, which is capped at 255.
    return static_cast<BYTE>(std::min(scaled, 255.0f));
}

}  // namespace

COLORREF ScaleColorPercent(COLORREF colour, float percent)
{
    const BYTE r = ScaleChannel((colour >> 16) & 0xFF, percent);
    const BYTE g = ScaleChannel((colour >> 8) & 0xFF, percent);
    const BYTE b = ScaleChannel(colour & 0xFF, percent);
    return (static_cast<COLORREF>(r) << 16) | (static_cast<COLORREF>(g) << 8) | b;
}

COLORREF LightenColorChannels(COLORREF colour)
{
    COLORREF result = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        // Only the three low bytes are rebuilt, so the top byte is dropped. 0x000080FF becomes
        // 0x0080FFFF.
        const unsigned channel = std::min<unsigned>(((colour >> shift) & 0xFF) + 128, 255);
        result |= channel << shift;
    }
    return result;
}
