#include "foundation/EntryConversion.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "foundation/NumberHelpers.h"

CEntryConversion::CEntryConversion(const char* name, const char* format)
    : m_name(name ? name : ""), m_format(format && *format ? format : "%g")
{
}

CEntryConversion& CEntryConversion::ScaledBy(double factor)
{
    m_factor = factor;
    m_scale = nullptr;
    return *this;
}

CEntryConversion& CEntryConversion::ScaledBy(Scale scale)
{
    m_scale = std::move(scale);
    return *this;
}

CEntryConversion& CEntryConversion::ShownRange(double low, double high)
{
    m_hasShownRange = true;
    m_shownLow = std::min(low, high);
    m_shownHigh = std::max(low, high);
    return *this;
}

CEntryConversion& CEntryConversion::DriveRange(double low, double high)
{
    m_hasDriveRange = true;
    m_driveLow = std::min(low, high);
    m_driveHigh = std::max(low, high);
    return *this;
}

CEntryConversion& CEntryConversion::Fractional()
{
    m_whole = false;
    return *this;
}

bool CEntryConversion::ToDrive(double& value) const
{
    if (m_scale)
        return m_scale(value, true) && std::isfinite(value);
    value *= m_factor;
    return std::isfinite(value);
}

bool CEntryConversion::ToShown(double& value) const
{
    if (m_scale)
        return m_scale(value, false) && std::isfinite(value);
    if (m_factor == 0.0)
        return false;
    value /= m_factor;
    return std::isfinite(value);
}

CString CEntryConversion::Format(double value) const
{
    char text[512];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::snprintf(text, sizeof text, m_format.GetString(), value);
#pragma GCC diagnostic pop
    // "-0" is what a small negative rounds to; the field shows no sign on nothing.
    CString shown(text);
    shown.Trim();
    if (shown.GetLength() > 1 && shown[0] == '-' && std::atof(shown) == 0.0)
        shown = shown.Mid(1);
    return shown;
}

CString CEntryConversion::RangeMessage(double low, double high, double kept) const
{
    CString text;
    text.Format("\"%s\" must be in the range %s to %s.  Entered value has been automatically adjusted to %s.",
                m_name.GetString(), Format(low).GetString(), Format(high).GetString(), Format(kept).GetString());
    return text;
}

CString CEntryConversion::RoundedMessage(double entered, double kept) const
{
    CString typed;
    typed.Format("%.15g", entered);
    CString text;
    text.Format("\"%s\" takes %s as %s, the nearest value the drive holds.", m_name.GetString(), typed.GetString(),
                Format(kept).GetString());
    return text;
}

// The nearest whole unit, unless it shows past the range the field tells while the unit on
// the other side lies within it: a coarse unit never carries a value out of its range.
double CEntryConversion::WholeUnitWithin(double drive, double shownLow, double shownHigh) const
{
    const double nearest = RoundToNearestUnit(drive);
    if (!m_hasShownRange)
        return nearest;
    const auto within = [&](double unit) {
        double shown = unit;
        return ToShown(shown) && shown >= shownLow && shown <= shownHigh;
    };
    if (within(nearest))
        return nearest;
    const double other = nearest > drive ? nearest - 1 : nearest + 1;
    return within(other) ? other : nearest;
}

CEntryConversion::Taken CEntryConversion::Take(double entered) const
{
    Taken taken;
    if (!std::isfinite(entered))
        return taken;
    double value = entered;
    bool adjusted = false;
    double shownLow = m_shownLow, shownHigh = m_shownHigh;
    if (m_hasShownRange) {
        // The limits as the field shows them: a value the field shows as the limit is within.
        shownLow = std::atof(Format(m_shownLow));
        shownHigh = std::atof(Format(m_shownHigh));
        adjusted = !ClampWithTolerance(shownLow, shownHigh, 0.0, value);
    }
    double drive = value;
    if (!ToDrive(drive))
        return taken;
    if (m_hasDriveRange && !ClampWithTolerance(m_driveLow, m_driveHigh, m_whole ? 0.5 : 0.0, drive)) {
        adjusted = true;
        double low = m_driveLow, high = m_driveHigh;
        if (!ToShown(low) || !ToShown(high))
            return taken;
        // Told as the narrower of the two ranges, in the field's units.
        shownLow = m_hasShownRange ? std::max(shownLow, std::min(low, high)) : std::min(low, high);
        shownHigh = m_hasShownRange ? std::min(shownHigh, std::max(low, high)) : std::max(low, high);
    }
    if (m_whole)
        drive = WholeUnitWithin(drive, shownLow, shownHigh);
    double shown = drive;
    if (!ToShown(shown))
        return taken;
    taken.converted = true;
    taken.drive = drive;
    taken.shown = shown;
    if (adjusted) {
        taken.changed = true;
        taken.message = RangeMessage(shownLow, shownHigh, shown);
        return taken;
    }
    // Told when the drive gets other than what was typed and the field shows it so; more
    // decimals typed than the field shows are no change when the drive holds them.
    const auto differs = [entered](double v) { return std::fabs(v - entered) > 1e-12 * std::max(1.0, std::fabs(entered)); };
    if (differs(shown) && differs(std::atof(Format(shown)))) {
        taken.changed = true;
        taken.message = RoundedMessage(entered, shown);
    }
    return taken;
}
