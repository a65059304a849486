#include "foundation/EntryConversion.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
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

CEntryConversion& CEntryConversion::NonZero()
{
    m_nonZero = true;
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

namespace {

constexpr double kTakenWithin = 0.01;  // of the value held: a rounding no engineer notices
constexpr int kMostDecimals = 15;

// The decimal places a printf format shows ("%0.2f", "%4.1lf"); none for a format of another kind.
std::optional<int> ShownDecimals(const CString& format)
{
    const int percent = format.Find('%');
    if (percent < 0)
        return std::nullopt;
    const char* p = format.GetString() + percent + 1;
    while (*p && std::strchr("-+ #0", *p))
        ++p;
    while (std::isdigit(static_cast<unsigned char>(*p)))
        ++p;
    int decimals = 6;
    if (*p == '.') {
        decimals = 0;
        for (++p; std::isdigit(static_cast<unsigned char>(*p)); ++p)
            decimals = std::min(kMostDecimals, decimals * 10 + (*p - '0'));
    }
    if (*p == 'l' || *p == 'L')
        ++p;
    if (*p == 'f' || *p == 'F')
        return decimals;
    return std::nullopt;
}

}  // namespace

CString CEntryConversion::Format(const char* format, double value)
{
    char text[512];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::snprintf(text, sizeof text, format, value);
#pragma GCC diagnostic pop
    // "-0" is what a small negative rounds to; the field shows no sign on nothing.
    CString shown(text);
    shown.Trim();
    if (shown.GetLength() > 1 && shown[0] == '-' && std::atof(shown) == 0.0)
        shown = shown.Mid(1);
    return shown;
}

CString CEntryConversion::Format(double value) const
{
    return Format(m_format, value);
}

double CEntryConversion::AsShown(double limit) const
{
    return RoundByFormat(m_format, limit);
}

// What the field shows is what is written: an entry with more decimals than the field shows is
// taken as the field shows it before it is converted, or a register finer than the field
// would get a value that typing the field's own text never gives.
double CEntryConversion::OnShownDecimals(double value) const
{
    const std::optional<int> decimals = ShownDecimals(m_format);
    return decimals ? RoundToDecimals(value, *decimals) : value;
}

// The range the field tells, in its units and as it shows its limits: the narrower of its own
// and the register's. A register's limit is told as the nearest value the field shows that the
// register still holds, so each end told is taken as typed (seconds = factor / MT up to 100000
// counts begin at 1.05 s: a field of whole seconds tells 2, since 1 s lies past the register).
bool CEntryConversion::ToldRange(Range& range) const
{
    if (m_hasShownRange) {
        range = {true, AsShown(m_shownLow), AsShown(m_shownHigh)};
        HeldEnds(range);
    }
    if (!m_hasDriveRange)
        return true;
    double low = m_driveLow, high = m_driveHigh;
    if (!ToShown(low) || !ToShown(high))
        return false;
    const double registerLow = InwardAsShown(std::min(low, high), +1);
    const double registerHigh = InwardAsShown(std::max(low, high), -1);
    range.low = range.told ? std::max(range.low, registerLow) : registerLow;
    range.high = range.told ? std::min(range.high, registerHigh) : registerHigh;
    range.told = true;
    return true;
}

// A field's own limit that no whole unit shows is told as the unit within it that the entry
// would be kept as: a range never tells an end it cannot keep (15 s kept as 14.989 s).
void CEntryConversion::HeldEnds(Range& range) const
{
    if (!m_whole)
        return;
    const Range told = range;
    for (double* end : {&range.low, &range.high}) {
        double unit = *end;
        if (!ToDrive(unit))
            continue;
        unit = WholeUnitWithin(unit, told);
        if (ToShown(unit) && AsShown(unit) >= told.low && AsShown(unit) <= told.high)
            *end = AsShown(unit);
    }
}

// A register's limit as the field shows it, moved one shown step inward (toward +1 or -1) where
// the value shown lies past what the register holds.
double CEntryConversion::InwardAsShown(double limit, int inward) const
{
    const double shown = AsShown(limit);
    if (RegisterHolds(shown))
        return shown;
    const std::optional<int> decimals = ShownDecimals(m_format);
    if (!decimals)
        return limit;
    const double inner = RoundToDecimals(shown + inward * std::pow(10.0, -*decimals), *decimals);
    return RegisterHolds(inner) ? inner : limit;
}

// The register holds the unit nearest to this shown value.
bool CEntryConversion::RegisterHolds(double shown) const
{
    double drive = shown;
    if (!ToDrive(drive))
        return false;
    if (m_whole)
        drive = RoundToNearestUnit(drive);
    return drive >= m_driveLow && drive <= m_driveHigh;
}

// A field whose zero means something else keeps, off zero, no less than its least unit: the
// range tells that.
CString CEntryConversion::RangeMessage(double low, double high, double kept) const
{
    const bool zeroApart = m_nonZero && low == 0.0 && kept != 0.0;
    const CString zeroOr = zeroApart ? Format(0.0) + " or " : CString();
    CString text;
    text.Format("\"%s\" must be %sin the range %s to %s.  Entered value has been automatically adjusted to %s.",
                m_name.GetString(), zeroOr.GetString(), Format(zeroApart ? kept : low).GetString(),
                Format(high).GetString(), Format(kept).GetString());
    return text;
}

// A typed value as it was typed: plain decimals (0.00005, never 5e-05), but for a size no
// field shows that way.
CString CEntryConversion::TypedText(double entered)
{
    CString text;
    if (entered != 0.0 && (std::fabs(entered) < 1e-9 || std::fabs(entered) >= 1e15)) {
        text.Format("%.15g", entered);
        return text;
    }
    text.Format("%.15f", entered);
    text.TrimRight('0');
    text.TrimRight('.');
    return text == "-0" ? CString("0") : text;
}

CString CEntryConversion::RoundedMessage(double entered, double kept, const char* why) const
{
    const CString typed = TypedText(entered);
    CString text;
    text.Format("\"%s\" takes %s as %s, %s.", m_name.GetString(), typed.GetString(), Format(kept).GetString(), why);
    return text;
}

// The nearest whole unit, unless it shows past the range the field tells while the unit on
// the other side lies within it: a coarse unit never carries a value out of its range.
double CEntryConversion::WholeUnitWithin(double drive, const Range& range) const
{
    const double nearest = RoundToNearestUnit(drive);
    if (!range.told)
        return nearest;
    // As the field shows it, as the range is told.
    const auto within = [&](double unit) {
        double shown = unit;
        return ToShown(shown) && AsShown(shown) >= range.low && AsShown(shown) <= range.high;
    };
    if (within(nearest))
        return nearest;
    const double other = nearest > drive ? nearest - 1 : nearest + 1;
    return within(other) ? other : nearest;
}

// The unit next to zero on the entry's side, or on the other where the range has none there.
double CEntryConversion::LeastUnit(double entered, const Range& range) const
{
    double one = 1.0;
    if (!ToShown(one))
        return 1.0;
    const double towardEntry = (one > 0) == (entered > 0) ? 1.0 : -1.0;
    double shown = towardEntry;
    const bool within = ToShown(shown) && (!range.told || (shown >= range.low && shown <= range.high));
    return within ? towardEntry : -towardEntry;
}

CEntryConversion::Taken CEntryConversion::Take(double entered) const
{
    Taken taken;
    Range range;
    if (!std::isfinite(entered) || !ToldRange(range))
        return taken;
    double value = entered;
    bool adjusted = range.told && (value < range.low || value > range.high);
    if (adjusted)
        value = std::clamp(value, range.low, range.high);
    value = OnShownDecimals(value);
    double drive = value;
    if (!ToDrive(drive))
        return taken;
    // A limit as the field shows it may lie a hair past the register's: the register's holds.
    if (m_hasDriveRange && !ClampWithTolerance(m_driveLow, m_driveHigh, m_whole ? 0.5 : 0.0, drive))
        adjusted = true;
    if (m_whole)
        drive = WholeUnitWithin(drive, range);
    // Half a unit past the register rounds away from it: the register's end holds.
    if (m_hasDriveRange)
        drive = std::clamp(drive, m_driveLow, m_driveHigh);
    const bool heldOffZero = m_nonZero && entered != 0.0 && drive == 0.0;
    if (heldOffZero)
        drive = LeastUnit(entered, range);
    double shown = drive;
    if (!ToShown(shown))
        return taken;
    taken.converted = true;
    taken.drive = drive;
    taken.shown = shown;
    if (adjusted)
        taken.message = RangeMessage(range.low, range.high, shown);
    else if (heldOffZero)
        taken.message = RoundedMessage(entered, shown, "the nearest value other than zero the drive holds");
    else if (std::fabs(shown - entered) > kTakenWithin * std::fabs(shown) && ShowsOtherwise(taken, entered))
        taken.message = RoundedMessage(entered, shown, "the nearest value the drive holds");
    taken.changed = !taken.message.IsEmpty();
    return taken;
}
