/*
 * Turns a loop mode's engineering values into drive register values. The subclass's ToDriveUnits
 * gives the scale, and RegisterMin/RegisterMax give the bounds that entries and computed values
 * must respect. BaseConversion builds the typed-base conversion, TargetConversion narrows it for a
 * target around a given base, and ToDriveValue clamps a computed value.
 */
#include "setup/tuning/TFGAbstractBaseMode.h"

#include <algorithm>
#include <cmath>
#include "foundation/NumberHelpers.h"

std::optional<CEntryConversion> CTFGAbstractBaseMode::BaseConversion(const char* name, const TuningContext& context)
{
    // One engineering unit's worth of drive units; zero means the drive's gain is not known yet.
    const double perUnit = ToDriveUnits(1.0, context);
    if (perUnit == 0.0 || !std::isfinite(perUnit))
        return std::nullopt;
    CString format;
    // The %% yields a literal percent, so 2 decimals builds "%0.2f".
    format.Format("%%0.%df", m_decimals);
    return CEntryConversion(name, format).ScaledBy(perUnit).DriveRange(RegisterMin(), RegisterMax());
}

std::optional<CEntryConversion> CTFGAbstractBaseMode::TargetConversion(const char* name, double base,
                                                                       const TuningContext& context)
{
    std::optional<CEntryConversion> conversion = BaseConversion(name, context);
    if (!conversion)
        return std::nullopt;
    const double perUnit = ToDriveUnits(1.0, context);
    // These are the register bounds in engineering units; min and max order them even if perUnit
    // is negative.
    const double low = std::min(RegisterMin() / perUnit, RegisterMax() / perUnit);
    const double high = std::max(RegisterMin() / perUnit, RegisterMax() / perUnit);
    // Base plus or minus the target must stay in bounds. For velocity at 2 counts/rpm the bounds
    // are ±16383.5, so base 10000 leaves 6383.5 either way.
    conversion->ShownRange(std::max(low - base, base - high), std::min(high - base, base - low));
    return conversion;
}

int CTFGAbstractBaseMode::ToDriveValue(double value, const TuningContext& context)
{
    const double drive = RoundToNearestUnit(ToDriveUnits(value, context));
    // NaN fails every comparison below, so it is mapped to 0 first.
    if (std::isnan(drive))
        return 0;
    if (drive < RegisterMin())
        return static_cast<int>(RegisterMin());
    if (drive > RegisterMax())
        return static_cast<int>(RegisterMax());
    return static_cast<int>(drive);
}

CString CTFGAbstractBaseMode::FormatValue(double value) const
{
    CString text;
    text.Format("%.*f", m_decimals, value);
    return text;
}
