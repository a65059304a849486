// Register reads per second against a simulated drive line paced at 115200
// baud, through the link and through the whole engine, one drive and a
// multi-drop line of two, beside what the wire allows and what the wire with
// each transaction's required waits allows (the cap). Times wall clock.
// all_switches_per_read counts every context switch of the process (the
// simulated line and the bench's own waiting thread included, preemptions
// too); program_wakeups_per_read only the program's threads' wake-ups (their
// voluntary switches: the serial listener, the serial link port, the
// communication manager and the distribution manager or its stand-in). Four
// is the least a read can cost: the port wakes once to send the request after
// the quiet and once to take the whole reply, the manager once to pass the
// reply on and the distribution manager once to deliver it; above four is a
// reply that came later than the port looked for it, or a wake of no use.
// port_wakeups_per_read, manager_wakeups_per_read and
// distribution_wakeups_per_read split them by thread (the port's take in the
// serial listener's, which waits for line errors only).
#include <benchmark/benchmark.h>

#include "SerialReads.h"
#include "platform/core/Clock.h"

namespace {

constexpr int kReads = 1500;

template <bool (*TimeReads)(benchmark::State&, int, RegisterReadCounts&)>
void SerialReads(benchmark::State& state)
{
    const int drives = static_cast<int>(state.range(0));
    RegisterReadCounts reads;
    if (!TimeReads(state, drives, reads)) {
        state.SkipWithError("the serial link did not open");
        return;
    }
    const double wire = serialreads::WireReadsPerSecond(drives);
    const double ceiling = serialreads::CeilingReadsPerSecond(drives);
    state.counters["reads_per_s"] = reads.perSecond;
    state.counters["wire_per_s"] = wire;
    state.counters["pct_of_wire"] = 100.0 * reads.perSecond / wire;
    state.counters["ceiling_per_s"] = ceiling;
    state.counters["pct_of_ceiling"] = 100.0 * reads.perSecond / ceiling;
    state.counters["failed"] = reads.failed;
    state.counters["all_switches_per_read"] = reads.wakeupsPerRead;
    state.counters["program_wakeups_per_read"] = reads.programWakeupsPerRead;
    state.counters["manager_wakeups_per_read"] = reads.managerWakeupsPerRead;
    state.counters["distribution_wakeups_per_read"] = reads.takerWakeupsPerRead;
    state.counters["port_wakeups_per_read"] =
        reads.programWakeupsPerRead - reads.managerWakeupsPerRead - reads.takerWakeupsPerRead;
}

// The link alone: the reads submitted straight to the communication manager.
void SerialRegisterReads(benchmark::State& state) { SerialReads<serialreads::TimeSerialReads>(state); }
BENCHMARK(SerialRegisterReads)
    ->ArgName("drives")
    ->Arg(1)
    ->Arg(2)
    ->Iterations(kReads)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The whole engine: a window's repeating reads through the distribution manager.
void SerialEngineReads(benchmark::State& state) { SerialReads<serialreads::TimeSerialEngineReads>(state); }
BENCHMARK(SerialEngineReads)
    ->ArgName("drives")
    ->Arg(1)
    ->Arg(2)
    ->Iterations(kReads)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    timeBeginPeriod(1);  // as the program does at start-up
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    timeEndPeriod(1);
    return 0;
}
