// CServoScopeSettings: the oscilloscope settings a step test opens with when
// its drive has none yet: the general scope's look, showing the command and the
// response of the loop being tuned.
#pragma once

#include "platform/core/String.h"

class CServoScopeSettings {
public:
    // Writes `path` when it does not exist, from `generalSettings` (when it exists)
    // with the signals of the loop the drive-mode flags select, on `drive`.
    // False when the file is missing and could not be written.
    static bool WriteIfMissing(const CString& path, const CString& generalSettings, int drive, int driveModeFlags);
};
