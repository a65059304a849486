/*
 * Converts commutation values between drive registers and what the windows show: phase lead
 * against CPL, the current ramp against CIR steps, and timer ticks against seconds. It also covers
 * the pole and line entries. CplPerPhaseLead is shared by PhaseLeadLimit and ScalePhaseLead, while
 * CplToPhaseLead repeats its guards and inverts it. The ramp and tick times carry
 * kTimeOffsetSeconds, added going to seconds and removed going to steps.
 */
#include "setup/motor/CommutationFormulas.h"

#include <algorithm>
#include <cmath>

#include "foundation/NumberHelpers.h"

namespace {
constexpr double kTwoTo31 = 2147483648.0;
// One tick lasts 10.24 ms.
constexpr double kTickSeconds = 10240.0 / 1000000.0;

bool GvsUsable(int gvs)
{
    return gvs >= 1 && gvs <= 30;
}

double LinearK(int controlSystem)
{
    // Control systems 1 and 6 use 3.6e8; all others use 3.6e10.
    return (controlSystem == 1 || controlSystem == 6) ? 3.6e8 : 3.6e10;
}

double KindPhaseLeadLimit(int motorKind)
{
    return motorKind == 1 ? 90.0 : 15.0;
}

// CPL counts per degree/krpm (rotary) or degree/(m/s) (linear); nothing when not computable.
std::optional<double> CplPerPhaseLead(const PhaseLeadInputs& in)
{
    // No conversion for a gvs outside 1 to 30, for lines that are not positive or are infinite, or
    // for a servo frequency that is not positive; NaN fails the positive checks.
    if (!GvsUsable(in.gvs) || !(in.lines > 0) || !(in.servoFreq > 0) || !std::isfinite(in.lines))
        return std::nullopt;
    const double twoToG = std::ldexp(1.0, in.gvs);
    if (in.motorKind == 1)
        return in.servoFreq * kTwoTo31 / twoToG * in.lines / LinearK(in.controlSystem);
    // Example: servo frequency 10000, gvs 10 and 1000 lines give 10000 * 2^31 / (1000 * 1024 *
    // 24000) ≈ 873.8 counts.
    return in.servoFreq * kTwoTo31 / (in.lines * twoToG * 24000.0);
}

// Seconds per CIR step for the current difference.
std::optional<double> RampStep(double initialAmps, double finalAmps)
{
    const double q = finalAmps - initialAmps;
    // A final current that is not above the initial one, or a NaN or infinite difference, gives no
    // step.
    if (!(q > 0) || !std::isfinite(q))
        return std::nullopt;
    // 40 µs per amp of difference. Example: 1 A to 6 A gives 200 µs per step.
    return 40.0 * q / 1000000.0;
}
}  // namespace

double CCommutationFormulas::PhaseLeadLimit(const PhaseLeadInputs& in)
{
    const double kindLimit = KindPhaseLeadLimit(in.motorKind);
    const std::optional<double> perLead = CplPerPhaseLead(in);
    if (!perLead)
        return kindLimit;
    // Truncating keeps the limit from rounding up past 32767 counts. Example: 873.8 counts per
    // unit gives 37.499, so the rotary limit of 15 stands.
    return std::min(kindLimit, TruncateToDecimals(32767.0 / *perLead, 3));
}

bool CCommutationFormulas::ScalePhaseLead(double& value, bool toDrive, const PhaseLeadInputs& in)
{
    const std::optional<double> perLead = CplPerPhaseLead(in);
    if (!perLead)
        return false;
    value = toDrive ? value * *perLead : value / *perLead;
    return std::isfinite(value);
}

double CCommutationFormulas::CplToPhaseLead(int cpl, const PhaseLeadInputs& in)
{
    // Same guards as CplPerPhaseLead, but 0 is returned instead of nothing.
    if (!GvsUsable(in.gvs) || !(in.servoFreq > 0) || !(in.lines > 0) || !std::isfinite(in.lines))
        return 0.0;
    const double twoToG = std::ldexp(1.0, in.gvs);
    if (in.motorKind == 1)
        return RoundHalfAway(twoToG * cpl / (in.servoFreq * kTwoTo31) * (LinearK(in.controlSystem) / in.lines));
    return cpl * in.lines * twoToG * 24000.0 / (in.servoFreq * kTwoTo31);
}

std::optional<double> CCommutationFormulas::RampSeconds(int cir, double initialAmps, double finalAmps)
{
    const std::optional<double> step = RampStep(initialAmps, finalAmps);
    if (!step || cir < 0 || cir > kMaxCir)
        return std::nullopt;
    return cir * *step + kTimeOffsetSeconds;
}

bool CCommutationFormulas::ScaleRamp(double& value, bool toDrive, double initial, double final)
{
    const std::optional<double> step = RampStep(initial, final);
    if (!step)
        return false;
    // Going to steps, the offset is removed before dividing. Example: 0.025 s with 200 µs steps
    // gives 100.
    value = toDrive ? (value - kTimeOffsetSeconds) / *step : value * *step + kTimeOffsetSeconds;
    return std::isfinite(value);
}

bool CCommutationFormulas::ScaleTicks(double& value, bool toDrive)
{
    // Example: 0.1074 s gives (0.1074 − 0.005) / 0.01024 = 10 ticks.
    value = toDrive ? (value - kTimeOffsetSeconds) / kTickSeconds : value * kTickSeconds + kTimeOffsetSeconds;
    return std::isfinite(value);
}

double CCommutationFormulas::TimerTickSeconds(int ctt)
{
    // Negative counts are allowed: −1 gives −0.00524 s.
    return ctt * kTickSeconds + kTimeOffsetSeconds;
}

int CCommutationFormulas::ConfigPagePoles(double entered, bool& outOfRange)
{
    // NaN and infinity become 0. The clamp keeps the int conversion in range.
    const double rounded = std::isfinite(entered) ? std::clamp(RoundHalfAway(entered), -1e6, 1e6) : 0.0;
    int poles = static_cast<int>(rounded);
    // An odd count loses one. In C++, −3 % 2 is −1, so −3 also becomes −4. Example: 7.6 rounds to
    // 8; 7.4 rounds to 7 and becomes 6.
    if (poles % 2 != 0)
        poles -= 1;
    // Computed before the clamp, so the caller learns whether the entry had to be moved.
    outOfRange = poles < 2 || poles > 100;
    return std::clamp(poles, 2, 100);
}

int CCommutationFormulas::KrelnPolesShown(int entered, bool rotary)
{
    // A linear entry passes through unchanged.
    return rotary && entered % 2 != 0 ? entered - 1 : entered;
}

std::optional<int> CCommutationFormulas::KrelnPolesTaken(int entered, bool rotary)
{
    if (!rotary)
        return entered;
    const int poles = KrelnPolesShown(entered, rotary);
    // Example: 99 shows as 98 and is taken; 101 becomes 100 and is refused; 1 becomes 0 and is
    // refused.
    if (poles < kMinKrelnPoles || poles > kMaxKrelnRotaryPoles)
        return std::nullopt;
    return poles;
}

std::optional<double> CCommutationFormulas::KrelnLinesTaken(double entered, bool rotary, double current)
{
    if (!std::isfinite(entered))
        return std::nullopt;
    // Typed in um, kept in whole 0.01 um: 0.29 um is 29, not the 28.999... the product gives.
    if (!rotary)
        return RoundHalfAway(entered * 100);
    // An unchanged entry gives nothing, the same as one out of range; the negated test also
    // refuses NaN.
    if (entered == current || !(entered >= kMinKrelnRotaryLines && entered <= kMaxKrelnRotaryLines))
        return std::nullopt;
    return entered;
}
