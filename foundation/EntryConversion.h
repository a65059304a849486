// The one road from a number a user entered to the value a drive register gets: scaled into
// the register's units, kept within the range the field tells, rounded to the nearest unit
// the register holds, and shown back as what the drive will get. Every field that writes a
// register takes its entry here, so what the field and the send question show is what is
// written, and any change from what was typed is told once, at entry, naming the field.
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
        bool changed = false;    // kept within the range or rounded: not what was typed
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

    Taken Take(double entered) const;
    // A value as the field shows it.
    CString Format(double value) const;
    const CString& Name() const { return m_name; }


private:
    bool ToDrive(double& value) const;
    bool ToShown(double& value) const;
    double WholeUnitWithin(double drive, double shownLow, double shownHigh) const;
    CString RangeMessage(double low, double high, double kept) const;
    CString RoundedMessage(double entered, double kept) const;

    CString m_name;
    CString m_format;
    Scale m_scale;
    double m_factor = 1.0;
    bool m_hasShownRange = false;
    double m_shownLow = 0.0, m_shownHigh = 0.0;
    bool m_hasDriveRange = false;
    double m_driveLow = 0.0, m_driveHigh = 0.0;
    bool m_whole = true;
};
