#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include <unistd.h>

#include "foundation/DThread.h"
#include "platform/core/Event.h"
#include "platform/core/WinThread.h"
#include "testing/WaitFor.h"

namespace {

class CountingThread : public CDThread {
public:
    ~CountingThread() override { StopThread(1); }
    std::atomic<int> starts{0}, steps{0}, ends{0}, endReason{-1};
    std::atomic<int> stepResult{0};
    std::atomic<int> runsOnThisThread{0};  // at the last start: runs its system thread has served
    std::atomic<long> systemId{0};          // at the last start: the id the system gives the thread

protected:
    void OnStart() override
    {
        thread_local int served = 0;  // a new system thread starts again from none
        runsOnThisThread = ++served;
        systemId = static_cast<long>(gettid());
        ++starts;
    }
    int Step() override
    {
        ++steps;
        return stepResult.load();
    }
    void OnEnd(int reason) override
    {
        endReason = reason;
        ++ends;
    }
};

// Holds OnStart until released, to catch the thread in its starting state.
class SlowStartThread : public CountingThread {
public:
    CEvent release{FALSE, TRUE};
    std::atomic<bool> inStart{false};

protected:
    void OnStart() override
    {
        inStart = true;
        release.Lock();
        CountingThread::OnStart();
    }
};

class DefaultThread : public CDThread {
public:
    ~DefaultThread() override { StopThread(1); }
    std::atomic<int> endReason{-1};

protected:
    void OnEnd(int reason) override { endReason = reason; }
};

}  // namespace

TEST(DThreadTest, RunsCyclesUntilStoppedAndCanRestart)
{
    CountingThread t;
    EXPECT_EQ(t.GetState(), CDThread::kIdle);
    ASSERT_NE(t.StartThread(THREAD_PRIORITY_NORMAL, 1), 0);
    EXPECT_TRUE(WaitFor([&] { return t.steps.load() >= 3; }));
    t.StopThread(1);
    EXPECT_EQ(t.GetState(), CDThread::kIdle);
    EXPECT_EQ(t.endReason.load(), 2);
    EXPECT_EQ(t.ends.load(), 1);

    ASSERT_NE(t.StartThread(THREAD_PRIORITY_NORMAL, 1), 0);
    EXPECT_TRUE(WaitFor([&] { return t.starts.load() == 2; }));
    t.StopThread(1);
    EXPECT_EQ(t.ends.load(), 2);
}

// The system's id of the thread (what a profiler or /proc names it by) stays the same.
TEST(DThreadTest, EachRunTakesTheThreadKeptFromTheFirst)
{
    CountingThread t;
    EXPECT_EQ(t.GetSystemThreadId(), 0u);
    t.stepResult = 1;  // each run ends by itself after one cycle
    for (int run = 1; run <= 3; ++run) {
        ASSERT_NE(t.StartThread(THREAD_PRIORITY_NORMAL, 0), 0);
        EXPECT_NE(t.GetSystemThreadId(), 0u) << "known as soon as the thread is started";
        ASSERT_TRUE(WaitFor([&] { return t.ends.load() == run && t.GetState() == CDThread::kIdle; }));
        EXPECT_EQ(t.runsOnThisThread.load(), run);
        EXPECT_EQ(static_cast<long>(t.GetSystemThreadId()), t.systemId.load());
    }
}

TEST(DThreadTest, StartIsRefusedUnlessIdle)
{
    SlowStartThread t;
    ASSERT_NE(t.StartThread(THREAD_PRIORITY_NORMAL, 1), 0);
    EXPECT_TRUE(WaitFor([&] { return t.inStart.load(); }));
    EXPECT_EQ(t.GetState(), CDThread::kStarting);
    EXPECT_EQ(t.StartThread(THREAD_PRIORITY_NORMAL, 1), 0);
    t.release.SetEvent();
    EXPECT_TRUE(WaitFor([&] { return t.GetState() == CDThread::kRunning; }));
    EXPECT_EQ(t.StartThread(THREAD_PRIORITY_NORMAL, 1), 0);
    t.StopThread(1);
    EXPECT_EQ(t.starts.load(), 1);
}

TEST(DThreadTest, StopOfAStartingThreadWaitsThenStopsIt)
{
    SlowStartThread t;
    ASSERT_NE(t.StartThread(THREAD_PRIORITY_NORMAL, 1), 0);
    EXPECT_TRUE(WaitFor([&] { return t.inStart.load(); }));
    std::atomic<bool> stopped{false};
    std::pair<SlowStartThread*, std::atomic<bool>*> args(&t, &stopped);
    CWinThread* stopper = AfxBeginThread([](LPVOID p) -> UINT {
        auto* self = static_cast<std::pair<SlowStartThread*, std::atomic<bool>*>*>(p);
        self->first->StopThread(1);
        *self->second = true;
        return 0;
    }, &args);
    ASSERT_NE(stopper, nullptr);
    t.release.SetEvent();
    EXPECT_TRUE(WaitFor([&] { return stopped.load(); }));
    EXPECT_EQ(t.GetState(), CDThread::kIdle);
    EXPECT_EQ(t.endReason.load(), 2);
}

TEST(DThreadTest, StopOnAnIdleThreadReturnsAtOnce)
{
    CountingThread t;
    t.StopThread(1);
    EXPECT_EQ(t.GetState(), CDThread::kIdle);
    EXPECT_EQ(t.ends.load(), 0);
}

TEST(DThreadTest, AThreadWithoutStepRunsOneCycle)
{
    DefaultThread t;
    ASSERT_NE(t.StartThread(THREAD_PRIORITY_NORMAL, 1), 0);
    EXPECT_TRUE(WaitFor([&] { return t.GetState() == CDThread::kIdle; }));
    EXPECT_EQ(t.endReason.load(), 1);
}

TEST(DThreadTest, NonZeroStepEndsTheLoopWithThatReason)
{
    CountingThread t;
    t.stepResult = 7;
    ASSERT_NE(t.StartThread(THREAD_PRIORITY_NORMAL, 1), 0);
    EXPECT_TRUE(WaitFor([&] { return t.GetState() == CDThread::kIdle; }));
    EXPECT_EQ(t.steps.load(), 1);
    EXPECT_EQ(t.endReason.load(), 7);
}

TEST(DThreadTest, FailedCreationLeavesTheThreadIdle)
{
    CountingThread t;
    kvtest::FailThreadCreations(1);
    EXPECT_EQ(t.StartThread(THREAD_PRIORITY_NORMAL, 1), 0);
    EXPECT_EQ(t.GetState(), CDThread::kIdle);
    t.StopThread(1);  // would wait forever if left starting
    ASSERT_NE(t.StartThread(THREAD_PRIORITY_NORMAL, 1), 0);
    EXPECT_TRUE(WaitFor([&] { return t.steps.load() >= 1; }));
}

namespace {

// Has work only when told; rests until woken, or for restMs when that is set.
class RestingThread : public CDThread {
public:
    ~RestingThread() override { StopThread(1); }
    std::atomic<int> steps{0};
    std::atomic<int> restMs{kRestUntilWoken};
    std::atomic<int> selfWakes{0};  // steps that hand themselves more work

protected:
    int Step() override
    {
        ++steps;
        if (selfWakes > 0) {
            --selfWakes;
            Wake();  // as a producer does while the cycle runs
        }
        return 0;
    }
    int GetRestMs() override { return restMs.load(); }
};

}  // namespace

TEST(DThreadTest, AThreadWithoutWorkRestsUntilWokenOrItsDeadline)
{
    RestingThread t;
    ASSERT_NE(t.StartThread(THREAD_PRIORITY_NORMAL, 1), 0);
    ASSERT_TRUE(WaitFor([&] { return t.IsResting(); }));
    EXPECT_EQ(t.steps.load(), 0);

    // Each wake gives one cycle, then it rests again.
    for (int wake = 1; wake <= 3; ++wake) {
        t.Wake();
        ASSERT_TRUE(WaitFor([&] { return t.steps.load() == wake && t.IsResting(); }));
    }
    EXPECT_EQ(t.steps.load(), 3);

    // A wake given during a cycle is not lost: the next rest ends at once.
    t.selfWakes = 2;
    t.Wake();
    ASSERT_TRUE(WaitFor([&] { return t.steps.load() == 6 && t.IsResting(); }));

    // A rest with a deadline ends by itself.
    t.restMs = 20;
    t.Wake();
    EXPECT_TRUE(WaitFor([&] { return t.steps.load() >= 9; }));
    t.restMs = CDThread::kRestUntilWoken;

    // No rest at all while it says so, not even its period.
    ASSERT_TRUE(WaitFor([&] { return t.IsResting(); }));
    t.restMs = CDThread::kRunNow;
    t.Wake();
    const long running = t.steps.load();
    EXPECT_TRUE(WaitFor([&] { return t.steps.load() >= running + 500; }, std::chrono::milliseconds(400)))
        << "500 periods of 1 ms cannot pass in 400 ms";
    t.restMs = CDThread::kRestUntilWoken;

    // A stop reaches a resting thread at once.
    ASSERT_TRUE(WaitFor([&] { return t.IsResting(); }));
    const auto before = std::chrono::steady_clock::now();
    t.StopThread(1);
    EXPECT_EQ(t.GetState(), CDThread::kIdle);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2));
}

// The stopper is back as soon as the thread is idle, however long the thread's period.
TEST(DThreadTest, AStopOfAThreadWithALongPeriodReturnsOnceItIsIdle)
{
    RestingThread t;
    ASSERT_NE(t.StartThread(THREAD_PRIORITY_NORMAL, 1000), 0);
    ASSERT_TRUE(WaitFor([&] { return t.IsResting(); }));
    const auto before = std::chrono::steady_clock::now();
    t.StopThread(1);
    EXPECT_EQ(t.GetState(), CDThread::kIdle);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(500)) << "the period is 1 s";
}
