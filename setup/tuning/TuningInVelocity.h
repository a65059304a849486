// CTuningInVelocity: stepping the velocity loop, in rpm or mm/s.
#pragma once

#include "setup/tuning/TFGAbstractBaseMode.h"

// The velocity loop mode uses two decimals and the default ±32767 register; its labels depend on
// the motor type.
class CTuningInVelocity : public CTFGAbstractBaseMode {
public:
    explicit CTuningInVelocity(TuningStepSettings* settings) : CTFGAbstractBaseMode(settings, 2) {}
    CString GetBaseLabel(int motorType) override;
    CString GetTargetLabel(int motorType) override;
    double ToDriveUnits(double value, const TuningContext& context) override;

private:
    // Static because the chosen gain depends only on the context, not on any mode's values.
    static double Factor(const TuningContext& context);
};
