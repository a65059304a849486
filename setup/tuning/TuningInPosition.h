// CTuningInPosition: stepping the position loop, in counts.
#pragma once

#include "setup/tuning/TFGAbstractBaseMode.h"

// Position values are already counts, so drive units equal the typed value, with no decimals.
class CTuningInPosition : public CTFGAbstractBaseMode {
public:
    explicit CTuningInPosition(TuningStepSettings* settings) : CTFGAbstractBaseMode(settings, 0) {}
    CString GetBaseLabel(int) override { return "Base Position"; }
    CString GetTargetLabel(int) override { return "Target Position"; }
    double ToDriveUnits(double value, const TuningContext&) override { return value; }

protected:
    // The position register holds 32 bits.
    double RegisterMin() const override { return -2147483648.0; }
    // Held as doubles so the entry range and ToDriveValue's clamp cover the full int range
    // exactly.
    double RegisterMax() const override { return 2147483647.0; }
};
