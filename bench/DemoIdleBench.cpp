// Idle cost of the engine on the demo link: CPU seconds the process spends per
// wall second, and the threads' wake-ups, while the link is open and nothing
// is asked. The whole engine counts: the communication manager with the demo
// simulator, the distribution manager and a drive's parameter tables.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <ctime>
#include <thread>

#include "comm/link/CommManager.h"
#include "comm/link/LinkPortFactory.h"
#include "distribution/CommManagerLink.h"
#include "distribution/DistManager.h"
#include "distribution/DistMngrResponseReceiver.h"
#include "distribution/parameters/GlobalAmpParameterTable.h"
#include "testing/TestAppServices.h"
#include "bench/ProcessUsage.h"
#include "testing/TempDir.h"

namespace {

struct Measure {
    double cpuPerWall = 0.0;
    double wakeupsPerSecond = 0.0;
};

Measure MeasureIdle(int seconds)
{
    const double cpuBefore = ProcessCpuSeconds();
    const long switchesBefore = ProcessSwitches();
    const auto wallBefore = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
    Measure m;
    m.cpuPerWall = (ProcessCpuSeconds() - cpuBefore) / wall;
    m.wakeupsPerSecond = static_cast<double>(ProcessSwitches() - switchesBefore - 1) / wall;
    return m;
}

void Report(benchmark::State& state, const Measure& m)
{
    state.counters["cpu_%_of_core"] = 100.0 * m.cpuPerWall;
    state.counters["wakeups/s"] = m.wakeupsPerSecond;
}

// The demo link opened on the program's services, in a folder of its own.
struct DemoLink {
    DemoLink()
    {
        app.m_iniPath = home.File("kvsettings.ini");
        app.m_assignments = {{0, "Module"}, {1, "Kreln"}, {2, "Tavro"}};
        manager.SetPortFactory(&factory);
    }
    bool Open() { return manager.OpenDemoCommunications() == 1; }
    // The link open with the distribution manager running on it, or the case skipped.
    bool OpenEngine(benchmark::State& state)
    {
        if (!Open()) {
            state.SkipWithError("demo link did not open");
            return false;
        }
        distribution.Start();
        return true;
    }
    void CloseEngine()
    {
        distribution.Stop();
        manager.CloseCommunications();
    }
    TempDir home;
    TestAppServices app;
    CCommManager manager;
    CLinkPortFactory factory{manager};
    CCommManagerLink link{manager};
    CDistManager distribution{&link};  // started by the cases that read through it
};

// The communication manager and the simulator alone.
void BM_DemoLinkIdle(benchmark::State& state)
{
    DemoLink demo;
    CCommManager& manager = demo.manager;
    if (!demo.Open()) {
        state.SkipWithError("demo link did not open");
        return;
    }
    Measure m;
    for (auto _ : state)
        m = MeasureIdle(3);
    Report(state, m);
    manager.CloseCommunications();
}
BENCHMARK(BM_DemoLinkIdle)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole engine over 10 s: link, distribution manager, one drive's
// conversion-parameter table with its synchronised-query table.
void BM_EngineIdle(benchmark::State& state)
{
    DemoLink demo;
    if (!demo.OpenEngine(state))
        return;
    CGlobalAmpParameterTable parameters;
    parameters.Start(&demo.distribution, 1);
    // Let the start-up replies drain before measuring rest.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Measure m;
    for (auto _ : state)
        m = MeasureIdle(10);
    Report(state, m);
    parameters.StopQueryThread();
    parameters.StopThread(1);
    demo.CloseEngine();
}
BENCHMARK(BM_EngineIdle)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The engine with the periodic reads one open drive window keeps running
// on each of two drives (20065 and 20070 every 200 ms, 13796 every second):
// the link's and the distribution manager's wake-ups against the reads they
// carry. The reads fall due together, five batches a second, and each thread
// wakes twice a batch: once to send it and once for its answers.
void BM_EnginePeriodicReads(benchmark::State& state)
{
    DemoLink demo;
    if (!demo.OpenEngine(state))
        return;
    CCommManager& manager = demo.manager;
    CDistManager& distribution = demo.distribution;
    CDistMngrResponseReceiver window;
    window.SetDistManager(&distribution);
    for (BYTE address = 1; address <= 2; ++address) {
        window.SendQuery(address, 20065, 200);
        window.SendQuery(address, 20070, 200);
        window.SendQuery(address, 13796, 1000);
    }
    // The first turns settle into step before measuring.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const int answersBefore = window.GetResponseCount();
    const long linkBefore = manager.GetStepCount();
    const long distBefore = distribution.GetStepCount();
    constexpr int kSeconds = 5;
    Measure m;
    for (auto _ : state)
        m = MeasureIdle(kSeconds);
    const double seconds = kSeconds;
    const double reads = (window.GetResponseCount() - answersBefore) / seconds;
    Report(state, m);
    state.counters["reads/s"] = reads;
    state.counters["link_wakeups/s"] = (manager.GetStepCount() - linkBefore) / seconds;
    state.counters["dist_wakeups/s"] = (distribution.GetStepCount() - distBefore) / seconds;
    window.CancelAllQueries();
    demo.CloseEngine();
}
BENCHMARK(BM_EnginePeriodicReads)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
