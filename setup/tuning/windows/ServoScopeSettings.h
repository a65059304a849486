// CServoScopeSettings: the oscilloscope settings a step test opens with: the
// general scope's look, showing the command and the response of the loop being
// tuned, on a y scale and a sweep that hold the whole test and its settling.
#pragma once

#include "platform/core/String.h"

struct TuningStepSettings;

class CServoScopeSettings {
public:
    // Makes `path` show the step from `stepLow` to `stepHigh` that `test` repeats:
    // a missing file is made from `generalSettings` (when it exists) with the
    // signals of the loop the drive-mode flags select, on `drive`; an existing
    // one keeps all but its y scale and sweep. False when it could not be written.
    static bool WriteForStep(const CString& path, const CString& generalSettings, int drive, int driveModeFlags,
                             double stepLow, double stepHigh, const TuningStepSettings& test);
    // Seconds of the sweep: a sample test all its steps and a period more for the
    // settling after the last; a continuous one a period, the same on every sweep.
    static double SweepSeconds(const TuningStepSettings& test);
};
