/*
 * Converts control panel commands between the engineering units shown and drive units. The command
 * mode comes from the mode register's bits, and the scale factor comes from the conversion
 * parameters stored in the object. Results are rounded to whole units and saturated to 16 or 32
 * bits depending on the mode. The free functions clamp a register's value and saturate a double.
 */
#include "setup/io/PanelScaling.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/NumberHelpers.h"

namespace {

constexpr double kLongMax = 2147483647.0;
constexpr double kLongMin = -2147483648.0;

}  // namespace

LONG PanelSaturate(double value)
{
    // A NaN gives 0; any other value is rounded and clamped first, so the cast stays within LONG.
    if (std::isnan(value))
        return 0;
    return static_cast<LONG>(std::clamp(RoundToNearestUnit(value), kLongMin, kLongMax));
}

LONG PanelRegisterValue(WORD reg, LONG driveValue)
{
    // Registers 3 and 35 are clamped to ±32767, so -32768 is never sent.
    if (reg == 3 || reg == 35)
        return std::clamp<LONG>(driveValue, -32767, 32767);
    return driveValue;
}

int CPanelScaling::ModeOf(int modeValue)
{
    // Bit 4 is tested first, so 6 gives position, and the initial m_modeValue of -1 also reads as
    // position.
    if (modeValue & 4)
        return kPanelModePosition;
    if (modeValue & 2)
        return kPanelModeVelocity;
    return kPanelModeCurrent;
}

int CPanelScaling::EntryOf(int mode)
{
    return mode == kPanelModePosition ? 3 : mode == kPanelModeVelocity ? 1 : 2;
}

double CPanelScaling::VelocityFactor() const
{
    // The tach gain is used only when m_cs is above 15 and m_etf is exactly 1.
    return (m_cs > 15 && m_etf == 1) ? m_tachGain : m_velGain;
}

double CPanelScaling::EngineeringFromDrive(double reading) const
{
    // When m_cs is 1, the induction factor is used whatever the mode.
    if (m_cs == 1)
        return reading * m_velInduction;
    switch (Mode()) {
    case kPanelModePosition:
        return reading;
    case kPanelModeVelocity:
        return reading * VelocityFactor();
    default:
        return reading * m_currentGain;
    }
}

bool CPanelScaling::DriveUnits(double value, double& drive) const
{
    double factor = m_currentGain;
    if (m_cs == 1)
        factor = m_velInduction;
    else if (Mode() == kPanelModePosition)
        factor = 1.0;
    else if (Mode() == kPanelModeVelocity)
        factor = VelocityFactor();
    // A zero factor or a NaN returns false, so DriveFromEngineering gives 0.
    if (factor == 0 || std::isnan(value))
        return false;
    drive = value / factor;
    return true;
}

bool CPanelScaling::HoldsShort() const
{
    return m_cs == 1 || (Mode() != kPanelModePosition && Mode() != kPanelModeVelocity);
}

// Every mode rounds to the nearest unit, so a typed command and a stepped one land alike.
LONG CPanelScaling::DriveFromEngineering(double value) const
{
    double drive = 0;
    if (!DriveUnits(value, drive))
        return 0;
    const double rounded = RoundToNearestUnit(drive);
    // For example, a current gain of 0.5 and a value of 10.2 give 20.4, which rounds to 20.
    return HoldsShort() ? static_cast<LONG>(std::clamp(rounded, -32768.0, 32767.0))
                        : static_cast<LONG>(std::clamp(rounded, kLongMin, kLongMax));
}

void CPanelScaling::CommandRange(WORD reg, double& low, double& high) const
{
    low = HoldsShort() ? -32768.0 : kLongMin;
    high = HoldsShort() ? 32767.0 : kLongMax;
    // These are the same registers that PanelRegisterValue clamps.
    if (reg == 3 || reg == 35) {
        low = std::max(low, -32767.0);
        high = std::min(high, 32767.0);
    }
}

double CPanelScaling::FineIncrement() const
{
    switch (Mode()) {
    case kPanelModePosition:
        return 1.0;
    case kPanelModeVelocity:
        return VelocityFactor() + 0.001;
    default:
        return m_currentGain + 0.0001;
    }
}
