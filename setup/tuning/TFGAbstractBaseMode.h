// CTFGAbstractBaseMode: one loop the function generator steps: its base and
// target in engineering units, their labels, and their drive units.
#pragma once

#include <optional>

#include "foundation/EntryConversion.h"
#include "setup/tuning/TuningSettings.h"

class CTFGAbstractBaseMode {
public:
    explicit CTFGAbstractBaseMode(TuningStepSettings* settings, int decimals) : m_settings(settings), m_decimals(decimals) {}
    virtual ~CTFGAbstractBaseMode() = default;

    virtual CString GetBaseLabel(int motorType) = 0;
    virtual CString GetTargetLabel(int motorType) = 0;
    virtual double ToDriveUnits(double value, const TuningContext& context) = 0;

    // How a typed base becomes what the loop commands: the nearest drive unit within the
    // register, told as every field's entry is; none while the drive's conversion is not known.
    std::optional<CEntryConversion> BaseConversion(const char* name, const TuningContext& context);
    // A target likewise, and so that base plus or minus it, the values a test commands, are
    // within the register too.
    std::optional<CEntryConversion> TargetConversion(const char* name, double base, const TuningContext& context);
    // A drive value held within the register, never wrapped.
    int ToDriveValue(double value, const TuningContext& context);
    CString FormatValue(double value) const;

    TuningStepSettings* m_settings;
    int m_decimals;
    CString m_baseLabel;
    CString m_targetLabel;
    double m_base = 0;
    double m_target = 0;

protected:
    virtual double RegisterMin() const { return -32767; }
    virtual double RegisterMax() const { return 32767; }
};
