// The backup engine on the demo link: registers backed up per second against
// the link's own synchronous round trips per second, the time of a whole demo
// drive's backup with the program's template, opening the demo with its two
// restores, a long restore, and one send-and-wait through the distribution,
// answered and not. Where a wait could hide behind a sleep, the
// wall time is set beside the CPU time of the whole process (every thread:
// the engine's, the link's and the simulator's).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <string>
#include <vector>

#include "backup/tests/DemoLinkFixture.h"
#include "bench/ProcessUsage.h"
#include "comm/demo/DemoDriveLoader.h"
#include "distribution/AmpCommandText.h"

namespace {

// Wall and process CPU over a span, reported per unit (a round trip, a line, an open).
class WallAndCpu {
public:
    WallAndCpu() : m_wallStart(std::chrono::steady_clock::now()), m_cpuStart(ProcessCpuSeconds()) {}
    void Report(benchmark::State& state, double units, const char* unit) const
    {
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_wallStart).count();
        const double cpu = ProcessCpuSeconds() - m_cpuStart;
        state.counters[std::string("wall_ms/") + unit] = 1000.0 * wall / units;
        state.counters[std::string("cpu_ms/") + unit] = 1000.0 * cpu / units;
        state.counters["wall/cpu"] = cpu > 0 ? wall / cpu : 0.0;
    }

private:
    std::chrono::steady_clock::time_point m_wallStart;
    double m_cpuStart;
};

void BM_SynchronousRoundTrips(benchmark::State& state)
{
    DemoLink link;
    if (!link.m_open) {
        state.SkipWithError("demo link did not open");
        return;
    }
    CAmpQryCmdFromGui query;
    ParseAmpCommandText(query, "TLP");
    query.m_address = 1;
    BeginSynchronousDriveAccess();
    const WallAndCpu span;
    for (auto _ : state) {
        CAmpResponseMsg response;
        if (!SendSynchronousMessage(query, response))
            state.SkipWithError("no answer");
    }
    span.Report(state, static_cast<double>(state.iterations()), "round_trip");
    EndSynchronousDriveAccess();
    state.counters["round_trips_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                             benchmark::Counter::kIsRate);
}

// What File > Demo does below its windows: the link opened, then the demo
// library restored into both drives one after the other, to the box that
// says "DEMO Communications active.".
void BM_DemoOpenWithItsRestores(benchmark::State& state)
{
    const std::vector<DemoDriveRecord> drives = {{0, "Module"}, {1, "Kreln"}, {2, "Tavro"}};
    double wall = 0.0, cpu = 0.0;
    for (auto _ : state) {
        const auto wallStart = std::chrono::steady_clock::now();
        const double cpuStart = ProcessCpuSeconds();
        DemoLink link;
        FakeHost host;
        CAmpBackupTool engine(&host);
        if (!link.m_open) {
            state.SkipWithError("demo link did not open");
            return;
        }
        LoadDemoDrives(drives, &engine, SourceResources().c_str(), DemoPollingWait([&] { engine.UpdateStatus(); }));
        if (host.m_boxes != std::vector<CString>{"DEMO Communications active."}) {
            state.SkipWithError("the restores did not end as the demo's do");
            return;
        }
        const double spanWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        wall += spanWall;
        cpu += ProcessCpuSeconds() - cpuStart;
        state.SetIterationTime(spanWall);  // closing the link is not part of it
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["wall_ms/open"] = 1000.0 * wall / n;
    state.counters["cpu_ms/open"] = 1000.0 * cpu / n;
    state.counters["wall/cpu"] = cpu > 0 ? wall / cpu : 0.0;
}

// A restore of 1 000 register writes into the Kreln demo drive.
void BM_RestoreOf1000Lines(benchmark::State& state)
{
    DemoLink link;
    if (!link.m_open) {
        state.SkipWithError("demo link did not open");
        return;
    }
    static const char* const registers[] = {"TLP", "TLI", "WKT", "AC", "AR", "BF", "CA", "CE", "DL", "FR"};
    std::string text;
    for (int i = 0; i < 1000; ++i)
        text += std::string(registers[i % 10]) + " " + std::to_string(i % 97) + "\n";
    link.m_home.Write("long.bk", OldBackupFile(text));
    FakeHost host;
    CAmpBackupTool engine(&host);
    engine.SetPauses(0);
    const WallAndCpu span;
    for (auto _ : state) {
        engine.RestoreFromFile(1, "Kreln", link.m_home.File("long.bk").c_str(), 1, "");
        RunToEnd(engine, std::chrono::seconds(120));
        if (engine.GetErrorLog().Find("ERROR in") >= 0)
            state.SkipWithError(engine.GetErrorLog().GetString());
    }
    span.Report(state, 1000.0 * static_cast<double>(state.iterations()), "line");
}

// A template of the given number of register lines, run as a backup.
void BM_RegistersBackedUp(benchmark::State& state)
{
    DemoLink link;
    if (!link.m_open) {
        state.SkipWithError("demo link did not open");
        return;
    }
    const int registers = static_cast<int>(state.range(0));
    std::string text;
    for (int i = 0; i < registers; ++i)
        text += "!LOG:TLP {TLP}\n";
    link.m_home.Write("bench.dat", text);
    FakeHost host;
    CAmpBackupTool engine(&host);
    engine.SetPauses(0);
    for (auto _ : state) {
        engine.SetTemplateFile(link.m_home.File("bench.dat").c_str());
        engine.BackupToFile(1, link.m_home.File("bench.bk").c_str(), 1, "");
        RunToEnd(engine, std::chrono::seconds(120));
    }
    state.counters["registers_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()) * registers,
                                                           benchmark::Counter::kIsRate);
}

// A whole demo drive with the program's template (the identity, then 158 registers).
void BM_WholeDemoDrive(benchmark::State& state)
{
    DemoLink link;
    if (!link.m_open) {
        state.SkipWithError("demo link did not open");
        return;
    }
    FakeHost host;
    host.m_programFolder = (SourceResources() + "/").c_str();
    CAmpBackupTool engine(&host);
    engine.SetPauses(state.range(0) != 0);
    for (auto _ : state) {
        engine.StartOperation(0, 2, link.m_home.File("drive.bk").c_str(), engine.GetTemplateFolder(1), 1);
        RunToEnd(engine, std::chrono::seconds(120));
    }
}

// The calling thread's voluntary switches: each ended sleep or wait is one wake-up.
long OwnWakeups()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}

// A field read beside the windows, not over a lent link: the engine's thread waits for the
// distribution to hand it the answer.
void BM_SendAndWait(benchmark::State& state)
{
    DemoLink link;
    if (!link.m_open) {
        state.SkipWithError("demo link did not open");
        return;
    }
    FakeHost host;
    CAmpBackupTool engine(&host);
    engine.SetPauses(0);
    // A run of nothing points the engine at drive 1.
    engine.RunTemplateText(1, link.m_home.File("none.dat").c_str(), "");
    RunToEnd(engine);
    CString out;
    const long wakeupsBefore = OwnWakeups();
    const WallAndCpu span;
    for (auto _ : state) {
        if (!engine.ExpandText("{TLP}", out, 0, 1))
            state.SkipWithError("no answer");
    }
    const double sends = static_cast<double>(state.iterations());
    span.Report(state, sends, "send");
    state.counters["waiter_wakeups/send"] = static_cast<double>(OwnWakeups() - wakeupsBefore) / sends;
}

// The same to a drive that never answers: the wait lasts its whole deadline.
void BM_UnansweredSendAndWait(benchmark::State& state)
{
    FakeDriveLink drive;
    drive.SetIdentity();
    CDistManager dist(&drive);
    CDistManager::Install(&dist);
    dist.Start();
    FakeHost host;
    CAmpBackupTool engine(&host);
    engine.SetPauses(0);
    TempDir home;
    engine.RunTemplateText(1, home.File("none.dat").c_str(), "");
    RunToEnd(engine);
    CString out;
    const long wakeupsBefore = OwnWakeups();
    const WallAndCpu span;
    for (auto _ : state) {
        if (engine.ExpandText("{TLP}", out, 0, 1))
            state.SkipWithError("answered");
    }
    const double sends = static_cast<double>(state.iterations());
    span.Report(state, sends, "send");
    state.counters["waiter_wakeups/send"] = static_cast<double>(OwnWakeups() - wakeupsBefore) / sends;
    dist.Stop();
    CDistManager::Install(nullptr);
}

}  // namespace

BENCHMARK(BM_SynchronousRoundTrips)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(BM_DemoOpenWithItsRestores)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(BM_RestoreOf1000Lines)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_RegistersBackedUp)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_WholeDemoDrive)->ArgName("pauses")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_SendAndWait)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_UnansweredSendAndWait)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK_MAIN();
