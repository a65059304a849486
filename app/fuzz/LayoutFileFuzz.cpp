// libFuzzer target for the window layout file: any bytes loaded as a layout
// (its header, version, count and window records) into the open-window list of
// a frame that registers the program's windows as the main frame does, with
// its oscilloscope window, on a link with a Kreln drive (1) and a Tavro drive
// (2). Each record thus reaches its window's own layout reader. Checked: no
// crash, no hang, no object owned twice (the sanitizer sees the second
// delete), a refused file leaves no window open, and every window in the list
// after a load is shown.
// With KV_LAYOUT_SEEDS=<folder> set, writes one layout per registered window
// there (the seeds of fuzz/corpus/LayoutFileFuzz) and exits.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/WindowFactory.h"
#include "backup/tests/BackupTestSupport.h"
#include "framework/GuiFrameServices.h"
#include "framework/GuiUpdateDlg.h"
#include "framework/GuiUpdateDlgIdMap.h"
#include "framework/GuiUpdateList.h"
#include "platform/core/MessageBox.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/UserInput.h"
#include "platform/ui/WinApp.h"
#include "scope/windows/QvxScopeDlg.h"
#include "testing/FuzzInputFile.h"
#include "testing/TestAppServices.h"

namespace {

class CFuzzFrame : public CGuiFrameServices {
public:
    CGuiUpdateList* GetUpdateList() override { return &m_list; }
    CGuiUpdateDlgIdMap* GetDlgIdMap() override { return &m_registry; }
    CGuiUpdateItem* GetScopeWindow() override
    {
        if (!m_scope) {
            m_scope = new CQvxScopeDlg();
            // As the main frame does: its settings and recordings go to the user's data folder,
            // never the folder the target was started from.
            m_scope->SetDataFolder(getenv("KORVANE_HOME"));
        }
        return m_scope;
    }

    // Every window closed as the user would close it, the scope hidden.
    void CloseAll()
    {
        while (!m_list.IsEmpty()) {
            CGuiUpdateItem* item = m_list.GetHead();
            CWnd* wnd = item == m_scope ? nullptr : item->GetWnd();
            if (wnd && wnd->GetSafeHwnd())
                wnd->DestroyWindow();
            if (!m_list.IsEmpty() && m_list.GetHead() == item)
                m_list.RemoveItem(item);
        }
        if (m_scope && m_scope->GetSafeHwnd())
            m_scope->ShowScope(FALSE, nullptr);
        AfxPumpMessages();
    }

    CGuiUpdateList m_list;
    CGuiUpdateDlgIdMap m_registry;
    CWindowFactory m_factory{m_list, m_registry};
    CQvxScopeDlg* m_scope = nullptr;
};

// The program's world, made once: a process-wide frame, link and drives.
struct World {
    World()
    {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("KORVANE_HOME", home.c_str(), 1);
        static const std::string removed = home;  // the world lives to the end; its folder goes then
        std::atexit([] { std::filesystem::remove_all(removed); });
        AfxWinInit();
        AfxSetScriptedMode(TRUE);
        kvtest::SetModalTimeout(2000);
        app.AddConnectedDrive(CAmplifierData(1, 2, "Kreln"));
        app.AddConnectedDrive(CAmplifierData(2, 4, "Tavro"));
        link.SetIdentity();
        link.m_answerJobs = true;
        CDistManager::Install(&dist);
        dist.Start();
        CGuiFrameServices::Install(&frame);
        frame.m_factory.RegisterWindowClasses();
        frame.m_list.Initialise(nullptr);
        frame.m_list.SetInteractive(0);
    }
    std::string home = "/dev/shm/kvfuzz-layout." + std::to_string(getpid());
    TestAppServices app;
    FakeDriveLink link;
    CDistManager dist{&link};
    CFuzzFrame frame;
};

// One layout per registered window, and one with the scope.
void WriteSeeds(World& world, const std::string& folder)
{
    std::filesystem::create_directories(folder);
    const CStringArray& names = world.frame.m_registry.GetWindowNames();
    for (int i = 0; i < names.GetSize(); ++i) {
        CGuiUpdateDlg* window = world.frame.m_registry.CreateGui(names[i], nullptr, 1);
        if (!window)
            continue;
        world.frame.m_list.SaveLayout((folder + "/" + names[i].GetString()).c_str(), 0, 0);
        world.frame.CloseAll();
    }
    CGuiUpdateItem* scope = world.frame.GetScopeWindow();
    world.frame.m_scope->ShowScope(TRUE, "");
    world.frame.m_list.AddItem(scope);
    world.frame.m_list.SaveLayout((folder + "/scope").c_str(), 0, 0);
    world.frame.CloseAll();
}

}  // namespace

// libFuzzer's entropic schedule looks each feature of a run up in its list of
// rare features, one by one. A run that opens a window reaches thousands of
// edges, and with the default threshold (a feature is rare until hit 255
// times) the list holds most of the ~15 000 the target reaches: the look-ups
// cost as much as the run. Here a feature hit more than twice is common.
// Leaks are looked for once, at the end, not after each run: Qt frees some of
// a closed window's objects during the next window's life, so most runs end
// with more allocations than frees, and libFuzzer then runs the input a second
// time and scans the whole heap. The flags go first, so the same flags on the
// command line still win.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static char threshold[] = "-entropic_feature_frequency_threshold=2";
    static char leaksAtExit[] = "-detect_leaks=0";
    static std::vector<char*> args;
    args.assign(*argv, *argv + *argc);
    args.insert(args.begin() + (args.empty() ? 0 : 1), {threshold, leaksAtExit});
    args.push_back(nullptr);
    *argc = static_cast<int>(args.size()) - 1;
    *argv = args.data();
    return 0;
}

// A window's open and close make tens of thousands of allocations, mostly Qt's:
// their stacks are kept shorter (a report still shows the frames that matter)
// and new blocks are not filled.
extern "C" const char* __asan_default_options() { return "malloc_context_size=4:max_malloc_fill_size=0"; }

// Fontconfig keeps caches of its own from the first text drawn to the end of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static World* world = [] {
        auto* made = new World;
        if (const char* seeds = std::getenv("KV_LAYOUT_SEEDS")) {
            WriteSeeds(*made, seeds);
            _exit(0);  // not a finding: libFuzzer counts an exit() inside a run as one
        }
        return made;
    }();
    static FuzzInputFile input;
    CGuiUpdateList& list = world->frame.m_list;
    const int loaded = list.LoadLayout(input.Put(data, size));
    if (loaded != 1 && list.GetCount() != 0)
        std::abort();
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        CWnd* wnd = list.GetNext(pos)->GetWnd();
        if (!wnd || !wnd->GetSafeHwnd())
            std::abort();  // a window in the list that is not shown
    }
    world->frame.CloseAll();
    // What the program logs of the run goes, so the next run starts with no more memory held.
    AfxTakeScriptedMessageLog();
    world->app.m_debugLines.clear();
    world->app.TakeAlerts();
    return 0;
}
