// The auto-phasing settings between the engineer's units (amps, seconds,
// rpm or mm/s) and the drive's: the current and speed ramps travel as
// increments per servo step, the speed in drive velocity units.
#pragma once

#include <optional>

class CAutoPhaseCalc {
public:
    static constexpr int kFactorVersion = 505;  // firmware from which the speed ramp uses factor 2
    // The increments an entry may give: the ramp times the fields take lie between them.
    static constexpr long kSlowestCurrentIncrement = 32767;
    static constexpr long kSlowestSpeedIncrement = 2000;
    static constexpr double kLowestSpeed = 50.0;

    static long Round(double x);
    // The speed ramp factor of a firmware version; none without a version.
    static std::optional<int> RampFactor(std::optional<long> version);

    static double SpeedFromDrive(double driveSpeed, double poles);
    static long DriveSpeed(double speed, double poles);
    static double CurrentRampTime(double finalCurrentDu, double increment);
    static double SpeedRampTime(double driveSpeed, double increment, std::optional<long> version);

    // Shown value to drive units (toDrive) or back, unrounded; false where there is no
    // conversion. A ramp of no time or less is shorter than any increment gives: it lies past
    // the largest, where the entry's range holds it.
    static bool ScaleSpeed(double& value, bool toDrive, double poles);
    static bool ScaleCurrentRamp(double& value, bool toDrive, double finalCurrentDu);
    static bool ScaleSpeedRamp(double& value, bool toDrive, double driveSpeed, std::optional<long> version);
    // The fastest final speed an entry may give: 1000, or less where the register's largest
    // drive speed is reached first; none without a pole value.
    static double HighestFinalSpeed(double poles);

private:
    static double Divisor(double poles) { return poles <= 0 ? 1.0 : poles; }
};
