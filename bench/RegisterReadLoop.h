// The timed loop the link benches share: keeps a number of register reads
// queued on an open communication manager, takes one answer an iteration and
// queues the next read in its place, then closes the link. The answers are
// taken as the distribution manager takes them: by a thread the manager wakes
// when it leaves some, so the bench adds no polling of its own to the cores
// the link's threads run on.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>

#include "bench/ProcessUsage.h"
#include "comm/link/CommManager.h"
#include "foundation/DThread.h"

struct RegisterReadCounts {
    double perSecond = 0;
    int failed = 0;
    double wakeupsPerRead = 0;  // of every thread of the process, the bench's own included
    // Wake-ups of the program's own threads: the bench's thread and the
    // simulated far end left out.
    double programWakeupsPerRead = 0;
    // Of those, the communication manager's and those of the thread that
    // takes its answers (the distribution manager or its stand-in); the rest
    // are the port's.
    double managerWakeupsPerRead = 0;
    double takerWakeupsPerRead = 0;
};

// Started just before a run of reads and read just after it: the run's wall
// time and the wake-ups it cost, per read.
class ReadCostMeter {
public:
    ReadCostMeter(DWORD managerThread, DWORD takerThread)
        : m_managerThread(managerThread),
          m_takerThread(takerThread),
          m_managerWakeups(ThreadWakeups(managerThread)),
          m_takerWakeups(ThreadWakeups(takerThread)),
          m_programWakeups(ProgramThreadWakeups()),
          m_switches(ProcessSwitches()),
          m_start(std::chrono::steady_clock::now())
    {
    }
    void Finish(RegisterReadCounts& counts, benchmark::IterationCount reads) const
    {
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
        const auto perRead = [reads](long count) { return static_cast<double>(count) / static_cast<double>(reads); };
        counts.perSecond = static_cast<double>(reads) / seconds;
        counts.wakeupsPerRead = perRead(ProcessSwitches() - m_switches);
        counts.programWakeupsPerRead = perRead(ProgramWakeupsSince(m_programWakeups));
        counts.managerWakeupsPerRead = perRead(ThreadWakeups(m_managerThread) - m_managerWakeups);
        counts.takerWakeupsPerRead = perRead(ThreadWakeups(m_takerThread) - m_takerWakeups);
    }

private:
    DWORD m_managerThread;
    DWORD m_takerThread;
    long m_managerWakeups;
    long m_takerWakeups;
    std::map<long, long> m_programWakeups;
    long m_switches;
    std::chrono::steady_clock::time_point m_start;
};

class LinkAnswerTaker : public CDThread {
public:
    explicit LinkAnswerTaker(CCommManager& manager) : m_manager(manager) {}
    ~LinkAnswerTaker() override { StopThread(1); }

    // The next answer; false when none came within the time-out.
    bool Next(CAmpResponseToDistMngr& out, std::chrono::milliseconds timeout)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_arrived.wait_for(lock, timeout, [&] { return !m_answers.empty(); }))
            return false;
        out = m_answers.front();
        m_answers.pop_front();
        return true;
    }

protected:
    int Step() override
    {
        CAmpResponseToDistMngr answer;
        bool any = false;
        while (m_manager.GetResponseList().PopResponse(answer)) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_answers.push_back(answer);
            any = true;
        }
        if (any)
            m_arrived.notify_one();
        return 0;
    }
    int GetRestMs() override { return kRestUntilWoken; }

private:
    CCommManager& m_manager;
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::deque<CAmpResponseToDistMngr> m_answers;
};

// codeOf gives the register a read of a job id asks for; the drive is
// 1 + id % drives.
template <typename CodeOf>
RegisterReadCounts TimeRegisterReads(benchmark::State& state, CCommManager& manager, int drives, int queued,
                                     CodeOf codeOf)
{
    LinkAnswerTaker taker(manager);
    taker.StartThread(THREAD_PRIORITY_NORMAL, 1);
    manager.SetResponseTaker(&taker);
    DWORD nextId = 1;
    auto submit = [&] {
        CAmpQryCmdFromDistMngr job;
        job.m_address = static_cast<BYTE>(1 + nextId % drives);
        job.m_code = static_cast<WORD>(codeOf(nextId));
        job.SetRead();
        job.m_jobId = nextId++;
        manager.SubmitJob(job);
    };
    for (int i = 0; i < queued; ++i)
        submit();

    RegisterReadCounts counts;
    const ReadCostMeter meter(manager.GetSystemThreadId(), taker.GetSystemThreadId());
    for (auto _ : state) {
        CAmpResponseToDistMngr response;
        if (!taker.Next(response, std::chrono::seconds(5))) {
            state.SkipWithError("the link stopped answering");
            break;
        }
        counts.failed += response.m_error != 0 ? 1 : 0;
        submit();
    }
    meter.Finish(counts, state.iterations());
    manager.SetResponseTaker(nullptr);
    taker.StopThread(1);
    manager.CloseCommunications();
    return counts;
}
