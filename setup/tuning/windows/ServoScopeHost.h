// CServoScopeHost: how the servo tuning window opens the oscilloscope with a
// settings file of its own; the main frame installs the host it has (a test
// installs a stand-in).
#pragma once

#include "platform/core/String.h"

class CServoScopeHost {
public:
    virtual ~CServoScopeHost() = default;
    virtual CString GetDataFolder() = 0;
    virtual void OpenScope(const CString& settingsFile) = 0;
    // A step test starts: an open, running scope begins a new sweep, so the test
    // reads from its left edge on a sweep with room for it and its settling.
    virtual void RestartSweep() = 0;
    // A sample test ended: the sweep it began is held, with the settling after its
    // last step, until the engineer resumes monitoring, so it is read at leisure.
    virtual void HoldSweep() = 0;

    static void Install(CServoScopeHost* host);
    static CServoScopeHost* Get();
};
