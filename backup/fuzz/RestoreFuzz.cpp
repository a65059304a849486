// libFuzzer target for backup files being restored: any bytes restored, line by
// line, to a drive whose registers sit in a map. Checked: no crash, no hang,
// and a restore that starts always comes to its end.
// The engine is made once and restores each input in turn, as the program's
// one backup engine restores file after file: its worker thread is kept
// between runs, and the drive starts each run with the same registers.
#include <chrono>
#include <cstdint>
#include <cstdlib>

#include "backup/tests/BackupTestSupport.h"
#include "testing/FuzzInputFile.h"

namespace {

// The program's windows, keeping nothing from one run to the next.
class QuietHost : public FakeHost {
public:
    void SetProgress(double) override {}
    void SetStatusText(const char*) override {}
    int MessageBox(const char*, unsigned type, int) override
    {
        return (type & MB_TYPEMASK) == MB_YESNO ? IDNO : IDOK;
    }
};

struct World {
    World()
    {
        CDistManager::Install(&dist);
        engine.SetPauses(0);
    }
    void ResetDrive()
    {
        link.Forget();
        link.SetIdentity();
        link.Set("TLP", 100);
        link.Set("ACC", -250);
    }
    FakeDriveLink link;
    CDistManager dist{&link};
    QuietHost host;
    CAmpBackupTool engine{&host};
    FuzzInputFile input;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static World* world = new World;  // lives to the end: its worker is never joined mid-run
    world->ResetDrive();
    CAmpBackupTool& engine = world->engine;
    if (engine.RestoreFromFile(1, "Axis 1", world->input.Put(data, size), 1, "") != 1)
        std::abort();  // the engine is idle between runs: a restore always starts
    // Stepped as the main frame's timer steps it, until the run has ended.
    if (!FuzzWaitFor(
            [&] {
                engine.UpdateStatus();
                // The worker first: its last act before parking may still set the status.
                const bool parked = engine.GetState() == CDThread::kIdle;
                return parked && engine.GetOperationStatus() == CAmpBackupTool::kIdleStatus;
            },
            std::chrono::seconds(4)))
        std::abort();
    return 0;
}
