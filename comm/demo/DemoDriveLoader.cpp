/*
 * Restores the demo backup file into each simulated drive through an abstract backup engine, one
 * drive after another. LoadDemoDrives builds the file's path with DemoBackupPath and turns the
 * engine's start pauses off. For each drive with a non-zero address it starts a restore, then
 * waits through the caller's wait or DemoPollingWait, first for the restore to begin and then for
 * it to end. The pauses are put back after the last drive.
 */
#include "comm/demo/DemoDriveLoader.h"

#include "platform/core/Clock.h"
#include "platform/core/DebugLog.h"

const char* const kDemoBackupFileName = "QX5010-DEMO RevA.bk";

DemoWaitUntil DemoPollingWait(std::function<void()> service)
{
    return [service = std::move(service)](const std::function<bool()>& condition, DWORD limitMs) {
        // GetTickCount64 does not wrap in practice, so the deadline comparison holds over long
        // runs. A condition that is already true returns at once, without sleeping or servicing.
        const ULONGLONG deadline = GetTickCount64() + limitMs;
        while (!condition()) {
            if (GetTickCount64() >= deadline)
                return false;
            Sleep(5);
            if (service)
                service();
        }
        return true;
    };
}

CString DemoBackupPath(const CString& startupFolder)
{
    CString folder = startupFolder;
    // A slash is added only when missing. An empty folder yields the relative path "Demo Library/"
    // followed by the file name.
    if (!folder.IsEmpty() && folder.Right(1) != "/")
        folder += "/";
    return folder + "Demo Library/" + kDemoBackupFileName;
}

int LoadDemoDrives(const std::vector<DemoDriveRecord>& drives, CDemoBackupRestorer* engine,
                   const CString& startupFolder, const DemoWaitUntil& waitUntil, const DemoLoadLimits& limits)
{
    if (!engine) {
        AfxDebugLog("Demo drives keep their default settings: no backup engine to restore them.");
        return 1;
    }
    const DemoWaitUntil wait = waitUntil ? waitUntil : DemoPollingWait();
    const CString path = DemoBackupPath(startupFolder);
    engine->SetMessageHelpId(0);
    // Saved here and put back after the loop. Every skipped drive continues rather than returns,
    // so the restore of the pauses is always reached.
    const int pauses = engine->GetPauses();
    engine->SetPauses(0);
    // Index of the last drive with a non-zero address, so only its restore carries the success
    // message. It stays -1 when every address is 0.
    int lastDrive = -1;
    for (size_t i = 0; i < drives.size(); ++i) {
        if (drives[i].address != 0)
            lastDrive = static_cast<int>(i);
    }
    for (size_t i = 0; i < drives.size(); ++i) {
        const DemoDriveRecord& drive = drives[i];
        if (drive.address == 0)
            continue;
        const CString name = "DEMO-" + drive.name;
        const char* message = static_cast<int>(i) == lastDrive ? "DEMO Communications active." : "";
        const long endedBefore = engine->GetOperationsEnded();
        if (!engine->RestoreFromFile(drive.address, name, path, 1, message)) {
            AfxDebugLog("Demo drive %s: the restore could not be started.", name.GetString());
            continue;
        }
        // A quick restore may begin and be ended by the caller's own service between two looks.
        const auto begun = [&] { return engine->GetOperationStatus() != 0 || engine->GetOperationsEnded() != endedBefore; };
        if (!wait(begun, limits.startMs)) {
            AfxDebugLog("Demo drive %s: the restore did not start in time; skipped.", name.GetString());
            continue;
        }
        const auto ended = [&] {
            engine->EndFinishedOperation();
            return engine->GetOperationStatus() == 0;
        };
        if (!wait(ended, limits.finishMs))
            AfxDebugLog("Demo drive %s: the restore did not finish in time.", name.GetString());
    }
    engine->SetPauses(pauses);
    return 1;
}
