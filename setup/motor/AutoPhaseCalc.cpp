/*
 * Converts the auto-phasing settings between shown units and drive units. The final speed goes to
 * and from drive velocity units through the pole value. The current and speed ramps become times
 * set against increments per step. RampFactor picks the speed ramp's divisor from the firmware
 * version; SpeedRampTime and ScaleSpeedRamp both need that version and give nothing without it.
 * HighestFinalSpeed uses DriveSpeed and SpeedFromDrive together to cap the final speed entry.
 */
#include "setup/motor/AutoPhaseCalc.h"

#include <algorithm>
#include <cmath>

#include "foundation/NumberHelpers.h"

namespace {
constexpr double kHalfTurn = 0.5 * 65536.0;
constexpr double kSpeedScale = 600000.0;
constexpr double kHighestSpeed = 1000.0;
constexpr double kLargestDriveSpeed = 32767.0;
}  // namespace

long CAutoPhaseCalc::Round(double x) { return static_cast<long>(std::lround(x)); }

std::optional<int> CAutoPhaseCalc::RampFactor(std::optional<long> version)
{
    if (!version)
        return std::nullopt;
    // Versions below kFactorVersion divide by 10 and later ones by 2: 504 gives 10, 505 gives 2.
    return *version < kFactorVersion ? 10 : 2;
}

double CAutoPhaseCalc::SpeedFromDrive(double driveSpeed, double poles)
{
    // Divisor turns a pole value of 0 or less into 1, so there is no division by zero. Example:
    // 32768 drive units with 4 poles gives 32768 / (4 * 32768) * 600000 = 150000.
    return driveSpeed / (Divisor(poles) * kHalfTurn) * kSpeedScale;
}

// Example: speed 1000 with 4 poles gives 4 * 32768 * 1000 / 600000 = 218.45, which rounds to 218.
long CAutoPhaseCalc::DriveSpeed(double speed, double poles)
{
    // No pole value (0 or less) gives no drive speed at all.
    return Round(std::max(poles, 0.0) * kHalfTurn * std::max(speed, 0.0) / kSpeedScale);
}

double CAutoPhaseCalc::CurrentRampTime(double finalCurrentDu, double increment)
{
    // An increment below 1 counts as 1, so the divisor never falls below 100. Example: final
    // current 5000 with increment 50 gives 5000 / 5000 = 1.
    return finalCurrentDu / (std::max(increment, 1.0) * 100.0);
}

double CAutoPhaseCalc::SpeedRampTime(double driveSpeed, double increment, std::optional<long> version)
{
    const std::optional<int> factor = RampFactor(version);
    // No increment, or no version to give a factor, yields 0 instead of a division.
    if (increment == 0 || !factor)
        return 0;
    return driveSpeed / (increment * *factor);
}

bool CAutoPhaseCalc::ScaleSpeed(double& value, bool toDrive, double poles)
{
    if (!(poles > 0))
        return false;
    // Drive units per shown speed unit. DriveSpeed uses the same factor, but here nothing is
    // clamped or rounded.
    const double perSpeed = poles * kHalfTurn / kSpeedScale;
    value = toDrive ? value * perSpeed : value / perSpeed;
    // A NaN input, or a product that overflows to infinity, reports no conversion.
    return std::isfinite(value);
}

bool CAutoPhaseCalc::ScaleCurrentRamp(double& value, bool toDrive, double finalCurrentDu)
{
    return ReciprocalOf(finalCurrentDu / 100.0, value, toDrive);
}

bool CAutoPhaseCalc::ScaleSpeedRamp(double& value, bool toDrive, double driveSpeed, std::optional<long> version)
{
    const std::optional<int> factor = RampFactor(version);
    // Without a version the short-circuit leaves value untouched and returns false.
    return factor && ReciprocalOf(driveSpeed / *factor, value, toDrive);
}

double CAutoPhaseCalc::HighestFinalSpeed(double poles)
{
    // Gives 0 when the pole value is 0 or less, or too small to round to even one drive unit at
    // 1000.
    if (DriveSpeed(kHighestSpeed, poles) == 0)
        return 0;
    // Example: 4 poles turn 32767 drive units back into about 149995, so the cap stays 1000. Above
    // roughly 600 poles the register's limit converts to less than 1000 and becomes the cap.
    return std::min(kHighestSpeed, SpeedFromDrive(kLargestDriveSpeed, poles));
}
