// The distribution manager's costs: answers delivered per second, one cycle's
// cost as the number of jobs and receivers grows, as the number of jobs due
// in it grows, and with jobs due as windows make them; filing a query; and
// opening and closing many reads. Every figure is CPU time of the bench's
// thread, which runs the manager's cycles itself, but for the closing
// comparison, which gives wall time beside it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <iterator>
#include <memory>
#include <mutex>
#include <vector>

#include "distribution/DistManager.h"
#include "distribution/DistMngrResponseReceiver.h"
#include "testing/FakeCommLink.h"
#include "platform/core/Clock.h"

namespace {

double ThreadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

class CountingReceiver : public CDistMngrResponseReceiver {
public:
    void OnResponse(const CAmpResponseToGui&) override { ++m_count; }
    long m_count = 0;
};

// N receivers; with merged, all read one register (one job), else one register each.
struct Setup {
    Setup(int receivers, bool merged, WORD periodMs)
    {
        kvtest::FreezeClock(1000000);
        link.m_autoAnswer = true;
        for (int i = 0; i < receivers; ++i) {
            auto receiver = std::make_unique<CountingReceiver>();
            receiver->SetDistManager(&manager);
            const WORD code = static_cast<WORD>(merged ? 1000 : 1000 + i);
            receiver->SendQuery(1, code, periodMs);
            this->receivers.push_back(std::move(receiver));
        }
    }
    ~Setup()
    {
        receivers.clear();
        kvtest::ThawClock();
    }
    long Delivered() const
    {
        long total = 0;
        for (const auto& r : receivers)
            total += r->m_count;
        return total;
    }

    FakeCommLink link;
    CDistManager manager{&link};
    std::vector<std::unique_ptr<CountingReceiver>> receivers;
};

void RunCycles(benchmark::State& state, bool merged, WORD periodMs)
{
    Setup setup(static_cast<int>(state.range(0)), merged, periodMs);
    for (auto _ : state) {
        kvtest::AdvanceClock(1);
        setup.manager.ExecCycle();
        // The fake keeps every submitted job; drop them so memory stays flat.
        std::lock_guard<std::mutex> lock(setup.link.m_mutex);
        setup.link.m_submitted.clear();
    }
    state.counters["delivered/s"] = benchmark::Counter(static_cast<double>(setup.Delivered()), benchmark::Counter::kIsRate);
    state.counters["jobs"] = setup.manager.GetJobCount();
    state.SetComplexityN(state.range(0));
}

// One cycle per simulated millisecond, every job repeating at 10 ms: the
// answers delivered per second of processor time.
void BM_DeliveredQueries(benchmark::State& state) { RunCycles(state, false, 10); }
BENCHMARK(BM_DeliveredQueries)->Arg(10)->Arg(100)->Arg(1000)->Complexity();

// One cycle with N distinct jobs repeating at 100 ms (about N/100 due each cycle).
void BM_CycleDistinctJobs(benchmark::State& state) { RunCycles(state, false, 100); }
BENCHMARK(BM_CycleDistinctJobs)->Arg(10)->Arg(100)->Arg(1000)->Complexity();

// One cycle with N receivers merged into one job.
void BM_CycleMergedReceivers(benchmark::State& state) { RunCycles(state, true, 100); }
BENCHMARK(BM_CycleMergedReceivers)->Arg(10)->Arg(100)->Arg(1000)->Complexity();

// Filing and cancelling one read while N jobs are queued (the merge search).
void BM_SubmitAndCancel(benchmark::State& state)
{
    Setup setup(static_cast<int>(state.range(0)), false, 100);
    CountingReceiver receiver;
    receiver.SetDistManager(&setup.manager);
    for (auto _ : state) {
        const int id = receiver.SendQuery(2, 7, 100);
        receiver.CancelQuery(id);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SubmitAndCancel)->Arg(10)->Arg(100)->Arg(1000)->Complexity();

// One cycle's cost against the jobs due in it. The idle jobs are a window's
// slow reads in the state they spend their life in: answered, with the answer
// held for a slower receiver whose period is not up (a job read every 30 s
// for one receiver and every minute for another). The due ones repeat at
// 1 ms, and each cycle advances the clock 2 ms, so every one of them is due in
// every cycle. Fixed iterations (20 s of clock) keep the idle jobs from
// falling due again or their held answers from going out.
void RunDueCycles(benchmark::State& state, int due, int total)
{
    kvtest::FreezeClock(1000000);
    FakeCommLink link;
    link.m_autoAnswer = true;
    CDistManager manager{&link};
    std::vector<std::unique_ptr<CountingReceiver>> receivers;
    auto add = [&](WORD code, WORD periodMs) {
        auto receiver = std::make_unique<CountingReceiver>();
        receiver->SetDistManager(&manager);
        receiver->SendQuery(1, code, periodMs);
        receivers.push_back(std::move(receiver));
    };
    for (int i = 0; i < total - due; ++i) {
        add(static_cast<WORD>(2000 + i), 30000);
        add(static_cast<WORD>(2000 + i), 60000);
    }
    manager.ExecCycle();
    kvtest::AdvanceClock(30000 + 30000 / 20 + 2);  // past the jitter: each idle job answers again
    manager.ExecCycle();
    for (int i = 0; i < due; ++i)
        add(static_cast<WORD>(100 + i), 1);
    kvtest::AdvanceClock(2);
    manager.ExecCycle();
    {
        std::lock_guard<std::mutex> lock(link.m_mutex);
        link.m_submitted.clear();
    }
    size_t submitted = 0;
    for (auto _ : state) {
        kvtest::AdvanceClock(2);
        manager.ExecCycle();
        std::lock_guard<std::mutex> lock(link.m_mutex);
        submitted += link.m_submitted.size();
        link.m_submitted.clear();
    }
    state.counters["due/cycle"] = static_cast<double>(submitted) / static_cast<double>(state.iterations());
    state.counters["jobs"] = manager.GetJobCount();
    receivers.clear();
    kvtest::ThawClock();
}

// Fixed total of 1 000 jobs, 0 to 100 of them due in each cycle.
void BM_CycleAgainstDue(benchmark::State& state) { RunDueCycles(state, static_cast<int>(state.range(0)), 1000); }
BENCHMARK(BM_CycleAgainstDue)->Arg(0)->Arg(1)->Arg(10)->Arg(100)->Iterations(10000)->Unit(benchmark::kMicrosecond);

// One job due in each cycle, 10 to 10 000 jobs in all.
void BM_CycleAgainstTotal(benchmark::State& state) { RunDueCycles(state, 1, static_cast<int>(state.range(0))); }
BENCHMARK(BM_CycleAgainstTotal)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000)->Iterations(10000)->Unit(benchmark::kMicrosecond);

// N reads as drive windows make them: a mix of the periods windows use (50 ms
// to 2 s), opened one after another over the first second so their turns fall
// at phases of their own, then left to settle (repeating reads drift into
// shared turns) for three seconds of clock. A cycle per simulated
// millisecond, every read answered at once: most cycles find nothing due, a
// few a batch. The rig keeps its own clock, so two rigs can take turns.
class RealisticSpread {
public:
    explicit RealisticSpread(int total)
    {
        static constexpr WORD kPeriods[] = {50, 100, 200, 200, 500, 1000, 1000, 2000};
        m_link.m_autoAnswer = true;
        kvtest::FreezeClock(m_now);
        const int opened = std::max(1, total / 1000);  // reads opened per millisecond
        for (int i = 0; i < total; ++i) {
            auto receiver = std::make_unique<CountingReceiver>();
            receiver->SetDistManager(&m_manager);
            receiver->SendQuery(static_cast<BYTE>(1 + i % 2), static_cast<WORD>(1000 + i),
                                kPeriods[i % std::size(kPeriods)]);
            m_receivers.push_back(std::move(receiver));
            if (i % opened == opened - 1)
                Cycle();
        }
        for (int t = 0; t < 3000; ++t)
            Cycle();
    }
    // Takes the clock over where this rig left it.
    void Resume() const { kvtest::FreezeClock(m_now); }
    // One millisecond's cycle; the jobs it sent.
    size_t Cycle()
    {
        kvtest::AdvanceClock(1);
        ++m_now;
        m_manager.ExecCycle();
        // The fake keeps what it is given; dropping it keeps its cost out of the figures.
        std::lock_guard<std::mutex> lock(m_link.m_mutex);
        const size_t submitted = m_link.m_submitted.size();
        m_link.m_submitted.clear();
        m_link.m_overtime.clear();
        return submitted;
    }
    int JobCount() const { return m_manager.GetJobCount(); }

private:
    ULONGLONG m_now = 1000000;
    FakeCommLink m_link;
    CDistManager m_manager{&m_link};
    // Last, so the receivers leave the manager before it goes.
    std::vector<std::unique_ptr<CountingReceiver>> m_receivers;
};

// CPU of the cycles with work and the jobs they sent.
struct DueJobCost {
    double busyCpu = 0;
    size_t due = 0;
    size_t largest = 0;
    long busyCycles = 0;
    void Cycle(RealisticSpread& rig)
    {
        const double before = ThreadCpuSeconds();
        const size_t sent = rig.Cycle();
        if (sent > 0) {
            busyCpu += ThreadCpuSeconds() - before;
            ++busyCycles;
        }
        due += sent;
        largest = std::max(largest, sent);
    }
    double PerDueJob() const { return due ? busyCpu / static_cast<double>(due) : 0.0; }
};

// One cycle's cost with N reads spread as windows make them. Reports the cost
// of the average cycle with the jobs due in it, the largest batch and the
// share of cycles with work, and the CPU per due job: over every cycle
// (cpu_s_per_due_job) and over the cycles with work alone
// (busy_cpu_s_per_due_job; the thread rests through the others).
void BM_CycleRealisticSpread(benchmark::State& state)
{
    RealisticSpread rig(static_cast<int>(state.range(0)));
    DueJobCost cost;
    for (auto _ : state)
        cost.Cycle(rig);
    const double cycles = static_cast<double>(state.iterations());
    state.counters["cpu_s_per_due_job"] =
        benchmark::Counter(static_cast<double>(cost.due), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["busy_cpu_s_per_due_job"] = cost.PerDueJob();
    state.counters["due/cycle"] = static_cast<double>(cost.due) / cycles;
    state.counters["due_jobs/s"] = benchmark::Counter(static_cast<double>(cost.due), benchmark::Counter::kIsRate);
    state.counters["largest_batch"] = static_cast<double>(cost.largest);
    state.counters["%_cycles_busy"] = 100.0 * static_cast<double>(cost.busyCycles) / cycles;
    state.counters["jobs"] = rig.JobCount();
    kvtest::ThawClock();
}
BENCHMARK(BM_CycleRealisticSpread)->Arg(100)->Arg(1000)->Arg(10000)->Iterations(20000)->Unit(benchmark::kMicrosecond);

// The CPU per due job of 10 000 reads against that of 100, spread as windows
// make them, the two taking turns a second of clock at a time so that both
// meet the same machine: on a shared machine the speed of a core drifts over
// seconds, more than the ratio asks to tell apart. Each turn first runs a
// fifth of a second unmeasured, so neither pays for the other's use of the
// caches.
void BM_DueJobCost10000Against100(benchmark::State& state)
{
    RealisticSpread few(100);
    RealisticSpread many(10000);
    DueJobCost fewCost;
    DueJobCost manyCost;
    for (auto _ : state) {
        for (auto [rig, cost] : {std::pair{&few, &fewCost}, std::pair{&many, &manyCost}}) {
            rig->Resume();
            for (int t = 0; t < 200; ++t)  // its own data back in the caches first
                rig->Cycle();
            for (int t = 0; t < 1000; ++t)
                cost->Cycle(*rig);
        }
    }
    state.counters["busy_cpu_s_per_due_job_100"] = fewCost.PerDueJob();
    state.counters["busy_cpu_s_per_due_job_10000"] = manyCost.PerDueJob();
    state.counters["cpu_ratio"] = fewCost.PerDueJob() > 0 ? manyCost.PerDueJob() / fewCost.PerDueJob() : 0.0;
    kvtest::ThawClock();
}
BENCHMARK(BM_DueJobCost10000Against100)->Iterations(20)->Unit(benchmark::kMillisecond);

// Opening N reads, each its own receiver as a window's bound controls are:
// registers on two drives at the periods windows use, every fourth one a
// register an earlier read already asks for (merged into its job). Then
// closing them, each receiver going as its control does. One benchmark times
// the opening, the other the closing (the rest of the round untimed); both
// report CPU per read.
struct OpenReads {
    explicit OpenReads(int count) : reads(count)
    {
        link.m_autoAnswer = true;
        receivers.reserve(static_cast<size_t>(count));
    }
    void Open()
    {
        static constexpr WORD kPeriods[] = {50, 100, 200, 200, 500, 1000, 1000, 2000};
        for (int i = 0; i < reads; ++i) {
            auto receiver = std::make_unique<CountingReceiver>();
            receiver->SetDistManager(&manager);
            const int reg = i % 4 == 3 ? i / 2 : i;
            receiver->SendQuery(static_cast<BYTE>(1 + reg % 2), static_cast<WORD>(1000 + reg),
                                kPeriods[i % std::size(kPeriods)]);
            receivers.push_back(std::move(receiver));
        }
    }
    // The cycle after the receivers went frees what they left.
    void Close()
    {
        receivers.clear();
        manager.ExecCycle();
    }

    int reads;
    FakeCommLink link;
    CDistManager manager{&link};
    std::vector<std::unique_ptr<CountingReceiver>> receivers;
};

void BM_OpenReads(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto reads = std::make_unique<OpenReads>(count);
        state.ResumeTiming();
        reads->Open();
        state.PauseTiming();
        state.counters["jobs"] = reads->manager.GetJobCount();
        reads.reset();
        state.ResumeTiming();
    }
    state.counters["cpu_s_per_read"] = benchmark::Counter(static_cast<double>(count) * static_cast<double>(state.iterations()),
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_OpenReads)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_CloseReads(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto reads = std::make_unique<OpenReads>(count);
        reads->Open();
        state.ResumeTiming();
        reads->Close();
        state.PauseTiming();
        reads.reset();
        state.ResumeTiming();
    }
    state.counters["cpu_s_per_read"] = benchmark::Counter(static_cast<double>(count) * static_cast<double>(state.iterations()),
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CloseReads)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Closing 10 000 reads against closing 1 000, the two taking turns so that
// both meet the same machine. Reports the cost per read of each, as CPU time
// of the bench's thread and as wall time, and the ratios of the totals: a
// linear close costs ten times as much for ten times the reads.
void BM_CloseReads10000Against1000(benchmark::State& state)
{
    struct Cost {
        double cpu = 0;
        double wall = 0;
        long reads = 0;
    };
    Cost few;
    Cost many;
    for (auto _ : state) {
        for (auto [count, cost] : {std::pair{1000, &few}, std::pair{10000, &many}}) {
            auto reads = std::make_unique<OpenReads>(count);
            reads->Open();
            const double cpuBefore = ThreadCpuSeconds();
            const auto wallBefore = std::chrono::steady_clock::now();
            reads->Close();
            cost->wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
            cost->cpu += ThreadCpuSeconds() - cpuBefore;
            cost->reads += count;
        }
    }
    const auto perRead = [](double total, long reads) { return reads ? total / static_cast<double>(reads) : 0.0; };
    state.counters["cpu_s_per_read_1000"] = perRead(few.cpu, few.reads);
    state.counters["cpu_s_per_read_10000"] = perRead(many.cpu, many.reads);
    state.counters["wall_s_per_read_1000"] = perRead(few.wall, few.reads);
    state.counters["wall_s_per_read_10000"] = perRead(many.wall, many.reads);
    state.counters["cpu_ratio"] = few.cpu > 0 ? many.cpu / few.cpu : 0.0;
    state.counters["wall_ratio"] = few.wall > 0 ? many.wall / few.wall : 0.0;
}
BENCHMARK(BM_CloseReads10000Against1000)->Iterations(30)->Unit(benchmark::kMillisecond);

}  // namespace
