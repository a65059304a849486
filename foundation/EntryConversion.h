// The one road from a number a user entered to the value a drive register gets: kept within
// the range the field tells, rounded to the decimals the field shows, scaled into the
// register's units, rounded to the nearest unit the register holds, and shown back as what the
// drive will get. Every field that writes a register takes its entry here, so what the field
// and the send question show is what is written. An entry the drive holds to within 1 % is
// taken as held without a word; one held to the range or changed by more is told once, at
// entry, naming the field.
#pragma once

#include <functional>

#include "platform/core/String.h"

class CEntryConversion {
public:
    // Shown units to drive units (toDrive) or back; false while the conversion is not known.
    using Scale = std::function<bool(double& value, bool toDrive)>;

    struct Taken {
        bool converted = false;  // false: the conversion is not known yet, nothing was taken
        double drive = 0.0;      // what the register gets
        double shown = 0.0;      // what the field shows for it
        // Held to the range, or rounded by more than 1 %: told, and not taken by the act that
        // showed it. Within 1 % the entry is taken and `shown` may still differ a little from it;
        // so is one the field shows as typed (0 as "0.00" where the least rate held is 0.0016).
        bool changed = false;
        CString message;         // why it changed, naming the field; empty when it did not
    };

    CEntryConversion(const char* name, const char* format);

    // Drive value = shown value x factor (the default factor is 1).
    CEntryConversion& ScaledBy(double factor);
    CEntryConversion& ScaledBy(Scale scale);
    // The range the field tells, in the units it shows.
    CEntryConversion& ShownRange(double low, double high);
    // The range of the register itself, in drive units.
    CEntryConversion& DriveRange(double low, double high);
    // The register holds a fraction: nothing is rounded (a value kept in the program, not written).
    CEntryConversion& Fractional();
    // Zero means something else to the register (an acceleration of zero never moves): a
    // nonzero entry is held to the least unit rather than rounded to zero.
    CEntryConversion& NonZero();

    Taken Take(double entered) const;
    // A value as the field shows it.
    CString Format(double value) const;
    // A value printed with a field's format, with no sign on nothing ("0.00", never "-0.00").
    static CString Format(const char* format, double value);
    // The field must show the value held in place of the entry: the entry is not that value as
    // the field shows it (1.5 stays as typed in a field of thousandths; 1000.4 becomes 1000).
    bool ShowsOtherwise(const Taken& taken, double entered) const { return AsShown(taken.shown) != entered; }
    const CString& Name() const { return m_name; }


private:
    struct Range {
        bool told = false;
        double low = 0.0, high = 0.0;
    };
    bool ToDrive(double& value) const;
    bool ToShown(double& value) const;
    bool ToldRange(Range& range) const;
    double AsShown(double limit) const;
    double InwardAsShown(double limit, int inward) const;
    bool RegisterHolds(double shown) const;
    double OnShownDecimals(double value) const;
    double WholeUnitWithin(double drive, const Range& range) const;
    double LeastUnit(double entered, const Range& range) const;
    void HeldEnds(Range& range) const;
    CString RangeMessage(double low, double high, double kept) const;
    static CString TypedText(double entered);
    CString RoundedMessage(double entered, double kept, const char* why) const;

    CString m_name;
    CString m_format;
    Scale m_scale;
    double m_factor = 1.0;
    bool m_hasShownRange = false;
    double m_shownLow = 0.0, m_shownHigh = 0.0;
    bool m_hasDriveRange = false;
    double m_driveLow = 0.0, m_driveHigh = 0.0;
    bool m_whole = true;
    bool m_nonZero = false;
};
