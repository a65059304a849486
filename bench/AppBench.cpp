// The program's own costs: start-up to the shown main window (the splash
// wait and the network test aside), File > Demo to "DEMO Communications
// active." (the menu command of the real main frame, the box answered by the
// scripted answerer the moment it opens; wall time, with the process's CPU
// time beside it), and one GUI update tick of the main
// frame with 30 of the program's own drive windows, of several kinds, open on
// the demo link, with the repaints the tick causes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "app/HelpSearch.h"
#include "app/KorvaneApp.h"
#include "app/MainFrame.h"
#include "app/NetworkReachability.h"
#include "bench/ProcessUsage.h"
#include "platform/core/MessageBox.h"
#include "platform/ui/MdiFrameWnd.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/WinApp.h"
#include "testing/TempDir.h"

namespace {

std::unique_ptr<CKorvaneApp> StartApp()
{
    auto app = std::make_unique<CKorvaneApp>();
    app->GetStartupOptions().splashWaitMs = 0;
    app->GetStartupOptions().showSplash = false;
    if (!app->InitInstance())
        return nullptr;
    return app;
}

void BM_StartupToMainWindow(benchmark::State& state)
{
    kvtest::SetNetworkAlive(0);
    for (auto _ : state) {
        TempDir home;
        std::unique_ptr<CKorvaneApp> app = StartApp();
        if (!app) {
            state.SkipWithError("start-up failed");
            break;
        }
        state.SetIterationTime(app->GetSecondsToMainWindow());
        app.reset();
        AfxPumpMessages();
    }
}
BENCHMARK(BM_StartupToMainWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// What the user waits for after choosing File > Demo: the link opened, both
// simulated drives restored from the demo library, and the box that says so.
void BM_DemoToCommunicationsActive(benchmark::State& state)
{
    kvtest::SetNetworkAlive(0);
    double wallTotal = 0.0, cpuTotal = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        TempDir home;
        std::unique_ptr<CKorvaneApp> app = StartApp();
        CMainFrame* frame = app ? app->GetMainFrame() : nullptr;
        if (!frame) {
            state.SkipWithError("start-up failed");
            break;
        }
        AfxPumpMessages();
        AfxTakeScriptedMessageLog();
        bool active = false;
        const auto chosen = std::chrono::steady_clock::now();
        const double cpuAtChoice = ProcessCpuSeconds();
        state.ResumeTiming();
        if (kvtest::ChooseMenuItem(frame, "&File|&Demo"))
            AfxPumpMessagesUntil([&] {
                for (const CString& line : AfxTakeScriptedMessageLog())
                    active = active || line == "MSGBOX:DEMO Communications active.";
                return active;
            }, 30000);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - chosen).count();
        state.SetIterationTime(wall);
        state.PauseTiming();
        wallTotal += wall;
        cpuTotal += ProcessCpuSeconds() - cpuAtChoice;
        if (!active) {
            state.SkipWithError("the demo never said its communications were active");
            break;
        }
        frame->CloseCommunication(0);
        AfxPumpMessages();
        app.reset();
        state.ResumeTiming();
    }
    // The time above is wall time; the process's CPU time (every thread) beside it.
    const double n = static_cast<double>(state.iterations());
    state.counters["wall_ms"] = 1000.0 * wallTotal / n;
    state.counters["cpu_ms"] = 1000.0 * cpuTotal / n;
    state.counters["wall/cpu"] = cpuTotal > 0 ? wallTotal / cpuTotal : 0.0;
}
BENCHMARK(BM_DemoToCommunicationsActive)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_GuiTickWith30DriveWindows(benchmark::State& state)
{
    kvtest::SetNetworkAlive(0);
    TempDir home;
    std::unique_ptr<CKorvaneApp> app = StartApp();
    CMainFrame* frame = app ? app->GetMainFrame() : nullptr;
    if (!frame || !frame->OpenDemoCommunication()) {
        state.SkipWithError("the demo link did not open");
        return;
    }
    // Windows a user keeps open while tuning and watching a drive; kinds that
    // allow one window only stop adding, the others fill up to 30.
    static const char* const kinds[] = {"CONTROL_PANEL", "STATUS_CONTROL_SIGNALS", "STATUS", "MOTOR_SAFETY",
                                        "ANALOGIO", "DIGITALIO", "TRAJECTORY_GEN", "FILTERS", "SERVO_TUNING",
                                        "ENCODERS", "LAST_FAULTS", "COMMUTATION", "WATCH_REGISTERS", "TERMINAL"};
    for (int round = 0; round < 10 && frame->GetUpdateList()->GetCount() < 30; ++round)
        for (const char* kind : kinds)
            if (frame->GetUpdateList()->GetCount() < 30)
                frame->GetDlgIdMap()->CreateGui(kind, nullptr, 1);
    if (frame->GetUpdateList()->GetCount() < 30) {
        state.SkipWithError(("fewer than 30 drive windows opened: " + std::to_string(frame->GetUpdateList()->GetCount())).c_str());
        return;
    }
    frame->KillTimer(kTimerGuiUpdate);  // the benchmark runs the ticks
    AfxPumpMessagesUntil([] { return false; }, 500);
    for (auto _ : state) {
        frame->SendMessage(WM_TIMER, kTimerGuiUpdate);
        // The windows repaint what the tick changed once it returns; the user pays that too.
        AfxFlushPaints();
        // The next tick comes 100 ms later, as the frame's timer gives it, so each
        // window's 0.2 s refresh falls due and its answers have arrived.
        state.PauseTiming();
        AfxPumpMessagesUntil([] { return false; }, 100);
        state.ResumeTiming();
    }
    state.counters["windows"] = frame->GetUpdateList()->GetCount();
    frame->CloseCommunication(0);
    AfxPumpMessages();
    app.reset();
}
BENCHMARK(BM_GuiTickWith30DriveWindows)->Unit(benchmark::kMillisecond)->Iterations(50);

// A help page full of entities (300 KB, 60 000 "&amp;"), read for a search, and a
// later search, which reads nothing unchanged again.
void BM_HelpSearchOfAnEntityHeavyPage(benchmark::State& state)
{
    TempDir dir;
    std::string body;
    for (int i = 0; i < 60000; ++i)
        body += "&amp;";
    dir.Write("p.html", "<html><head><title>P</title></head><body>" + body + "</body></html>");
    const std::map<int, CString> pages{{1, "p.html"}};
    for (auto _ : state) {
        CHelpSearch search((dir.path() + "/").c_str(), pages);
        search.Refresh();
        benchmark::DoNotOptimize(search.Find("&"));
    }
}
BENCHMARK(BM_HelpSearchOfAnEntityHeavyPage)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    AfxWinInit();
    AfxSetScriptedMode(TRUE);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    AfxWinTerm();
    return 0;
}
