// CTuningInCurrent: stepping the current loop, in amps.
#pragma once

#include "setup/tuning/TFGAbstractBaseMode.h"

// The current loop mode uses two decimals and the default ±32767 register; its labels ignore the
// motor type.
class CTuningInCurrent : public CTFGAbstractBaseMode {
public:
    explicit CTuningInCurrent(TuningStepSettings* settings) : CTFGAbstractBaseMode(settings, 2) {}
    CString GetBaseLabel(int) override { return "Base Current (amps):"; }
    CString GetTargetLabel(int) override { return "Target Current (amps):"; }
    double ToDriveUnits(double value, const TuningContext& context) override;
};
