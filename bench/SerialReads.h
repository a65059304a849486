// Register reads against a simulated drive line paced at 115200 baud, through
// the link (communication manager, serial link port, serial device) and through
// the whole engine (the distribution manager in front), and what the line
// allows: the wire alone, and the wire plus the waits each read transaction
// must keep. Shared by the serial and UDP link benches, so the UDP figure
// compares with a serial rate of the same run. The simulated line keeps exact
// times (its thread spins rather than sleeps), so a read takes what the wire
// and the program take, not the stand-in's own wake-ups.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>

#include "RegisterReadLoop.h"
#include "comm/link/CommManager.h"
#include "comm/link/LinkPortFactory.h"
#include "distribution/CommManagerLink.h"
#include "distribution/DistManager.h"
#include "distribution/DistMngrResponseReceiver.h"
#include "testing/FakeCommServices.h"
#include "testing/SimulatedSerialDrive.h"
#include "testing/TempDir.h"

namespace serialreads {

constexpr int kBaud = 115200;
constexpr int kRegister = 0x4142;
constexpr int kReplyWidth = 2;
// Each queued read asks for a register of its own: one reply answers every
// queued read of the same register, which would count merged reads as many.
constexpr int kQueued = 8;

// One read on the wire: the request (4 bytes, 8 on a multi-drop line) and the
// reply (width + 3 bytes) at 10 bits a byte.
inline double WireMsPerRead(int drives)
{
    const int requestBytes = drives > 1 ? 8 : 4;
    const int replyBytes = kReplyWidth + 3;
    return (requestBytes + replyBytes) * 10.0 * 1000.0 / kBaud;
}

inline double WireReadsPerSecond(int drives) { return 1000.0 / WireMsPerRead(drives); }

// The wire plus the waits the serial link port keeps for each read:
// - after writing the request it sleeps 1 ms before it reads the reply, and
//   the reply is complete no sooner than the wire allows; it is taken as soon
//   as its last byte is in (the port waits on the device, not in further
//   1 ms sleeps), so a read's request and reply take max(1 ms, wire);
// - a good reply is followed by 2 ms of quiet before the next request;
// - the port's cycle takes frames for at most 25 ms, then rests its 1 ms period.
// One drive: 3 ms a read, 9 reads a cycle of 28 ms: 321 reads/s. Two: 3.13 ms
// a read, 8 a cycle of 26 ms: 307 reads/s. (The port rests while the quiet
// after the cycle's last reply runs, so the line itself allows up to 1000 /
// (max(1 ms, wire) + 2 ms): 333 and 320 reads/s.)
inline double CeilingReadsPerSecond(int drives)
{
    const double readMs = std::max(1.0, WireMsPerRead(drives)) + 2.0;
    const double readsPerCycle = std::ceil(25.0 / readMs);
    return 1000.0 * readsPerCycle / (readsPerCycle * readMs + 1.0);
}

// The simulated line: drives 1..drives, each with kQueued registers of their own.
struct SerialLine {
    explicit SerialLine(int drives)
    {
        app.m_iniPath = dir.File("kvsettings.ini").c_str();
        for (int address = 1; address <= drives; ++address) {
            sim.AddDrive(address, 650);
            for (int i = 0; i < kQueued; ++i)
                sim.SetRegister(address, kRegister + i, 100 * address + i, kReplyWidth);
            app.Assign(address, "Drive");
        }
        sim.SetBaudRate(kBaud);
        sim.SetExactTiming(true);
        sim.Start();
        manager.SetPortFactory(&factory);
    }
    bool Open()
    {
        CCommLinkSettings settings;
        settings.m_comPort = sim.portPath().c_str();
        return manager.OpenCommunications(settings) != 0;
    }

    TempDir dir;
    SimulatedSerialDrive sim;
    FakeCommServices app;
    CCommManager manager;
    CLinkPortFactory factory{manager};
};

// Times the reads as the benchmark's iterations; false when the link did not open.
inline bool TimeSerialReads(benchmark::State& state, int drives, RegisterReadCounts& reads)
{
    SerialLine line(drives);
    if (!line.Open())
        return false;
    // Enough reads queued that the line never waits for the manager.
    reads = TimeRegisterReads(state, line.manager, drives, kQueued,
                              [](DWORD id) { return kRegister + id % kQueued; });
    return true;
}

// Reads as a drive window keeps them running: repeating queries through the
// distribution manager, each due again 1 ms after it went out, so each goes
// again as soon as its answer is delivered; an iteration is one answer
// delivered to the window. kQueued reads in all, shared among the drives.
inline bool TimeSerialEngineReads(benchmark::State& state, int drives, RegisterReadCounts& reads)
{
    SerialLine line(drives);
    if (!line.Open())
        return false;
    CCommManagerLink link(line.manager);
    CDistManager distribution(&link);
    distribution.Start();
    // The signal runs under the window's response lock: the count is all it touches.
    std::mutex mutex;
    std::condition_variable delivered;
    long arrived = 0;
    long taken = 0;
    CDistMngrResponseReceiver window;
    window.SetDistManager(&distribution);
    window.SetResponseSignal([&] {
        {
            std::lock_guard<std::mutex> lock(mutex);
            ++arrived;
        }
        delivered.notify_one();
    });
    for (int i = 0; i < kQueued; ++i)
        window.SendQuery(static_cast<BYTE>(1 + i % drives), static_cast<WORD>(kRegister + i / drives), 1);

    const ReadCostMeter meter(line.manager.GetSystemThreadId(), distribution.GetSystemThreadId());
    for (auto _ : state) {
        {
            std::unique_lock<std::mutex> lock(mutex);
            if (!delivered.wait_for(lock, std::chrono::seconds(5), [&] { return arrived > taken; })) {
                state.SkipWithError("the link stopped answering");
                break;
            }
            ++taken;
        }
        CAmpResponseToGui answer;
        if (window.GetNextResponse(answer))
            reads.failed += answer.m_error != 0 ? 1 : 0;
    }
    meter.Finish(reads, state.iterations());
    window.SetResponseSignal(nullptr);
    window.CancelAllQueries();
    distribution.Stop();
    line.manager.CloseCommunications();
    return true;
}

}  // namespace serialreads
