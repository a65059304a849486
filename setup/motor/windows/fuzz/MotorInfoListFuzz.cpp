// libFuzzer target for the motor information list ("MotorInfoList.dat"): any
// bytes read as the model information list window reads its definition file,
// then built into the list's rows by the list's own backup engine for a drive
// whose registers sit in a map, in the factory and balance configurations.
// Checked: no crash, no hang, and the build always comes to its end.
// The list is made once and rebuilt for each input, as the window rebuilds its
// list when the definition or the drive changes: the engine and its worker
// thread are kept between runs.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <unistd.h>

#include "backup/tests/BackupTestSupport.h"
#include "backup/windows/AmpBackupListEngine.h"
#include "framework/QvxGuiUpdateList.h"
#include "setup/motor/windows/QvxGuiModelInfoListDlg.h"
#include "testing/FuzzInputFile.h"

namespace {

// A drive with the registers the shipped list reads, the host of the list
// engines, and the engines' own folders in memory.
struct World {
    World()
    {
        setenv("TMPDIR", "/dev/shm", 1);
        // The list reads through the distribution queue. Its cycles run here,
        // while the input waits for the list (no manager thread to hand each read
        // over to and back), and each read is answered in the cycle that sends it.
        link.m_answerJobs = true;
        ResetDrive();
        CDistManager::Install(&dist);
        CAmpBackupListEngine::InstallFactory(&host);
        list = std::make_unique<CQvxGuiUpdateList>();
        list->m_driveOverride = 1;
        list->SetTemplateVariable("FACTORY", "");
        list->SetTemplateVariable("BALANCEONLY", "");
    }
    // Each run starts from the same registers, with nothing kept of the last.
    void ResetDrive()
    {
        link.Forget();
        link.SetIdentity();
        for (const char* name : {"SN", "IRO", "ISO", "ITO"})
            link.Set(name, 7);
    }
    FakeDriveLink link;
    CDistManager dist{&link};
    FakeHost host;
    std::unique_ptr<CQvxGuiUpdateList> list;  // made once the engine factory is in place
    FuzzInputFile input;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static World* world = new World;  // lives to the end: its worker is never joined mid-run
    world->ResetDrive();
    CQvxGuiUpdateList& list = *world->list;
    list.SetDefinition(CQvxGuiModelInfoListDlg::ReadDefinition(world->input.Put(data, size)));
    list.LoadDefinition();
    CQvxGuiUpdateListEngine* engine = list.GetEngine();
    const auto servedAndIdle = [&] {
        world->dist.ExecCycle();
        return engine->IsIdle() != 0;
    };
    if (!engine || !FuzzWaitFor(servedAndIdle, std::chrono::seconds(4)))
        std::abort();
    world->host.m_boxes.clear();
    // The rows go in the run that made them, as for a list without a drive: a
    // run that kept more than the last one freed sends libFuzzer into a leak check.
    list.m_driveOverride = -1;
    list.LoadDefinition();
    list.m_driveOverride = 1;
    return 0;
}
