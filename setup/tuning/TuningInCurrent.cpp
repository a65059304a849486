/*
 * Converts amps to current counts by dividing by the current gain, giving 0 when the gain is zero.
 */
#include "setup/tuning/TuningInCurrent.h"

double CTuningInCurrent::ToDriveUnits(double value, const TuningContext& context)
{
    return context.currentGain != 0 ? value / context.currentGain : 0.0;
}
