/*
 * Maps a profile step's control and trigger types to a unit kind. For that kind, it either turns a
 * drive value into engineering-unit text or builds the entry conversion that takes typed
 * engineering values back to drive units. UnitFactor supplies the drive-to-engineering factor for
 * both FormatUnitValue and UnitConversion, and UnitConversion pairs it with UnitRange's drive-unit
 * limits. Each drive parameter in ProfileUnitContext carries a flag saying whether it is known, so
 * a missing parameter makes a kind unavailable instead of scaling by zero.
 */
#include "setup/tuning/ProfileStepUnits.h"

#include <cmath>

// The low 16 bits hold the constant in hundredths, so 250 gives 2.5. The bits above hold the unit,
// so (1 << 16) | 100 gives 1.00 with unit 1.
void ProfileUnitContext::SetTorqueWord(DWORD word)
{
    torqueConstant = (word & 0xFFFF) / 100.0;
    torqueUnit = static_cast<int>(word >> 16);
}

int ControlUnitKind(const CQvxMoveBuilderStep& step, const ProfileUnitContext& context)
{
    switch (step.m_controlType) {
    case kControlCurrent: return kUnitCurrent;
    // A torque step's control value reads as sensor volts from firmware 5.2 on (TorqueSensor) and
    // as torque before that; a torque trigger below stays in torque whatever the firmware.
    case kControlTorque: return context.TorqueSensor() ? kUnitTorqueSensorVolts : kUnitTorque;
    case kControlVelocity: return kUnitVelocity;
    // The drive moves to the position the step commands, in counts.
    case kControlPosition: return kUnitPosition;
    // -1 marks an unknown type; FormatUnitValue turns it into "<ERROR>" and UnitFactor returns
    // false for it.
    default: return -1;
    }
}

int TriggerUnitKind(const CQvxMoveBuilderStep& step)
{
    switch (step.m_triggerType) {
    case kTriggerTime: return kUnitTime;
    case kTriggerTorque: return kUnitTorque;
    case kTriggerTorqueSensV: return kUnitTorqueSensorVolts;
    case kTriggerVelocity: return kUnitVelocity;
    case kTriggerPositionAbs:
    case kTriggerPositionInc: return kUnitPosition;
    case kTriggerDigitalInput: return kUnitDigitalInput;
    default: return -1;
    }
}

// Time counts hundredths of a second (150 counts is 1.5 s) and position is already in counts; the
// others scale by a drive parameter. For those, the result is exactly that parameter's known flag,
// while the factor is written either way. For torque, gain 0.01 times constant 2.5 gives 0.025 per
// count, so 200 counts is 5.000.
bool UnitFactor(int kind, const ProfileUnitContext& c, double& factor)
{
    switch (kind) {
    case kUnitTime: factor = 0.01; return true;
    case kUnitCurrent: factor = c.currentGain; return c.haveCurrentGain;
    case kUnitTorque: factor = c.currentGain * c.torqueConstant; return c.haveCurrentGain;
    case kUnitVelocity: factor = c.velocityGain; return c.haveVelocityGain;
    case kUnitTorqueSensorVolts: factor = c.mdl13 / 32767; return c.haveMdl13;
    case kUnitPosition: factor = 1; return true;
    default: return false;
    }
}

namespace {
// The value alone, as a cell shows it while it is typed into.
const char* PlainFormat(int kind) { return kind == kUnitPosition ? "%0.0f" : "%0.3f"; }
}  // namespace

CString FormatUnitValue(int kind, int driveValue, const ProfileUnitContext& c, bool withUnits)
{
    // Checked before the range test, because kUnitDigitalInput (6) lies past kUnitPosition and
    // would otherwise read as an error.
    if (kind == kUnitDigitalInput)
        return "N/A";
    // Covers the -1 returned by the kind mappers and any other kind outside 0..5.
    if (kind < kUnitTime || kind > kUnitPosition)
        return "<ERROR>";
    double factor = 0;
    if (!UnitFactor(kind, c, factor))
        return "<Unavailable>";
    // For example, velocity -10 counts with velocityGain 0.5 gives -5.000.
    const double value = driveValue * factor;
    const char* format = PlainFormat(kind);
    if (withUnits) {
        switch (kind) {
        case kUnitTime: format = "%0.3f s"; break;
        case kUnitCurrent: format = "%0.3f a"; break;
        case kUnitTorque:
            // A unit other than the two known ones has no text: the value alone.
            format = c.TorqueSensor() ? "%0.3f v" : c.torqueUnit == 0 ? "%0.3f Lb-in" : c.torqueUnit == 1 ? "%0.3f Nm" : "%0.3f";
            break;
        // Motor type 1 shows millimetres per second; any other motor type shows rpm.
        case kUnitVelocity: format = c.motorType == 1 ? "%0.3f mm/s" : "%0.3f rpm"; break;
        case kUnitTorqueSensorVolts: format = "%0.3f v"; break;
        case kUnitPosition: format = "%0.0f cts"; break;
        default: break;
        }
    }
    CString text;
    text.Format(format, value);
    return text;
}

// These are drive-unit limits per kind: torque may not go below zero while current may. The LL
// suffix keeps position's low end negative and exact.
void UnitRange(int kind, long long& low, long long& high)
{
    switch (kind) {
    case kUnitTime: low = 0; high = 32767; break;
    case kUnitCurrent: low = -32767; high = 32767; break;
    case kUnitTorque: low = 0; high = 2147483647; break;
    case kUnitVelocity: low = -2147483647; high = 2147483647; break;
    case kUnitTorqueSensorVolts: low = -32768; high = 32767; break;
    case kUnitPosition: low = -2147483648LL; high = 2147483647; break;
    // An unknown kind gets the empty range 0..0.
    default: low = high = 0; break;
    }
}

std::optional<CEntryConversion> UnitConversion(int kind, const ProfileUnitContext& c, const char* name)
{
    double factor = 0;
    // A zero or non-finite factor is refused because the toDrive division below would give
    // infinity or NaN.
    if (!UnitFactor(kind, c, factor) || factor == 0 || !std::isfinite(factor))
        return std::nullopt;
    long long low = 0, high = 0;
    UnitRange(kind, low, high);
    CEntryConversion conversion(name, PlainFormat(kind));
    conversion
        .ScaledBy([factor](double& value, bool toDrive) {
            // Typed values are divided on the way to the drive and multiplied back for display.
            // For example, with time's 0.01, typed 1.239 becomes 123.9 and 124 counts after the
            // conversion's rounding.
            value = toDrive ? value / factor : value * factor;
            return true;
        })
        .DriveRange(static_cast<double>(low), static_cast<double>(high));
    return conversion;
}
