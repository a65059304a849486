// CServoScopeSettings: the oscilloscope settings a step test opens with when
// its drive has none yet: the general scope's look, showing the command and the
// response of the loop being tuned on a y scale the step fills.
#pragma once

#include "platform/core/String.h"

class CServoScopeSettings {
public:
    // Writes `path` when it does not exist, from `generalSettings` (when it exists)
    // with the signals of the loop the drive-mode flags select, on `drive`, and a
    // y scale around the lowest and highest value the step commands.
    // False when the file is missing and could not be written.
    static bool WriteIfMissing(const CString& path, const CString& generalSettings, int drive, int driveModeFlags,
                               double stepLow, double stepHigh);
};
