// Restores the demo backup into each simulated drive once the demo link is
// open, one drive after another, through the backup engine.
#pragma once

#include <functional>
#include <vector>

#include "platform/core/String.h"

// What the loader needs of the backup engine.
class CDemoBackupRestorer {
public:
    virtual ~CDemoBackupRestorer() = default;
    virtual void SetMessageHelpId(int helpId) = 0;
    // Non-zero when the engine's worker was started.
    virtual int RestoreFromFile(int address, const char* driveName, const char* path, int quiet,
                                const char* successMessage) = 0;
    // Non-zero from the start of an operation until the engine has finished it.
    virtual int GetOperationStatus() = 0;
    // The pauses before a run that let a real line and drive settle (non-zero: on).
    virtual int GetPauses() const = 0;
    virtual void SetPauses(int on) = 0;
    // Ends an operation whose worker is done now, as the engine's periodic
    // service would at its next tick; does nothing otherwise (GUI thread).
    virtual void EndFinishedOperation() = 0;
    // Operations ended so far: one that began and ended between two looks at
    // its status is still seen to have run.
    virtual long GetOperationsEnded() = 0;
};

struct DemoDriveRecord {
    int address;
    CString name;
};

struct DemoLoadLimits {
    DWORD startMs = 10000;    // for the engine to begin a restore
    DWORD finishMs = 300000;  // for a begun restore to end
};

// Waits until the condition holds or limitMs passes; true when it holds.
using DemoWaitUntil = std::function<bool(const std::function<bool()>& condition, DWORD limitMs)>;

// The wait of a caller with no message loop: looks every 5 ms, running `service`
// (the engine's periodic step, when nothing else runs it) before each look.
DemoWaitUntil DemoPollingWait(std::function<void()> service = nullptr);

// The fixed name of the demo backup in the "Demo Library" folder.
extern const char* const kDemoBackupFileName;

CString DemoBackupPath(const CString& startupFolder);

// Restores every drive but the module at address 0. Without an engine the drives
// keep the simulator's defaults. Every wait for a restore to start or end is
// the caller's waitUntil (a polling one when none is given): on the GUI thread
// it sleeps in the message loop, so the windows stay live (the engine ends an
// operation from a GUI timer; the loader ends a finished one itself at each
// look rather than wait for that tick). The
// simulated drives have nothing to settle, so the engine's start pauses are
// left out for these restores and put back after. A restore that does not
// start or does not end in time is reported and skipped. Returns 1.
int LoadDemoDrives(const std::vector<DemoDriveRecord>& drives, CDemoBackupRestorer* engine,
                   const CString& startupFolder, const DemoWaitUntil& waitUntil = nullptr,
                   const DemoLoadLimits& limits = DemoLoadLimits());
