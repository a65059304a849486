/*
 * Velocity mode labels and scaling: the labels read mm/sec for motor type 1 and rpm otherwise. The
 * gain is chosen from the context.
 */
#include "setup/tuning/TuningInVelocity.h"

CString CTuningInVelocity::GetBaseLabel(int motorType)
{
    return motorType == 1 ? "Base Velocity (mm/sec):" : "Base Velocity (rpm):";
}

CString CTuningInVelocity::GetTargetLabel(int motorType)
{
    return motorType == 1 ? "Target Velocity (mm/sec):" : "Target Velocity (rpm):";
}

double CTuningInVelocity::Factor(const TuningContext& context)
{
    // The tach gain applies only when cs exceeds 15 and etf is exactly 1.0. Otherwise velGain
    // applies, so 10.3 at velGain 0.5 gives 20.6.
    return context.cs > 15 && context.etf == 1.0 ? context.velTachGain : context.velGain;
}

double CTuningInVelocity::ToDriveUnits(double value, const TuningContext& context)
{
    const double k = Factor(context);
    // A zero gain gives 0 rather than a division by zero.
    return k != 0 ? value / k : 0.0;
}
