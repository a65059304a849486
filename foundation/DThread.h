// CDThread: the base of every engine worker. A loop of sleeping one period and
// running one Step (a period of 0: no pause at all), with OnStart/OnEnd around
// it and a stop the owner can wait for.
// A worker with nothing to do rests longer than its period (GetRestMs) and is
// woken by whoever hands it work, so an idle engine costs no processor time.
// The system thread is made on the first start and kept, parked, between runs:
// an engine that runs once per operation pays for a thread once, not each time.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "platform/core/Event.h"
#include "platform/core/Mutex.h"
#include "platform/core/WinThread.h"

class CDThread {
public:
    enum State { kStarting = 1, kRunning = 2, kStopRequested = 3, kIdle = 4 };

    CDThread() = default;
    virtual ~CDThread();
    CDThread(const CDThread&) = delete;
    CDThread& operator=(const CDThread&) = delete;

    // Non-zero when the thread was created; refused (0) unless the thread is idle.
    int StartThread(int priority, int periodMs);
    // Asks a running thread to stop; with wait, returns as soon as it is idle.
    void StopThread(int wait);
    int GetState() const;
    int GetPeriod() const;
    // Ends a rest at once: the next Step runs now. A wake that comes while the
    // thread works is kept, so work handed over during a Step is never missed.
    void Wake();
    // True while the thread rests past its period, waiting to be woken.
    bool IsResting() const { return m_resting.load(); }
    // Cycles run since the thread started: each one is a wake-up of the thread.
    long GetStepCount() const { return m_steps.load(); }
    // Wakes asked of the thread so far; each may cost it a cycle.
    long GetWakeCount() const { return m_wakes.load(); }
    // The system's id of the thread, from StartThread's return; 0 before.
    DWORD GetSystemThreadId() const;

    // GetRestMs's answer for "until woken".
    static constexpr int kRestUntilWoken = -1;
    // GetRestMs's answer for "no rest": work handed over during the Step waits for the next one now.
    static constexpr int kRunNow = 0;

protected:
    virtual void OnStart() {}
    virtual void OnEnd(int /*reason*/) {}
    // One cycle: 0 keeps the loop running, anything else ends it.
    virtual int Step() { return 1; }
    // Milliseconds to rest before the next Step, asked after each one: the
    // period while there is work, more (or kRestUntilWoken) when there is
    // none, kRunNow for none at all. Anything else shorter than the period
    // counts as the period.
    virtual int GetRestMs() { return GetPeriod(); }

    mutable CMutex m_threadLock;

private:
    static UINT ThreadProc(LPVOID param);
    // The system thread's life: each start runs the loop once; it ends when the object goes.
    void Serve();
    void Run();
    void SetState(int state);
    void Rest(int restMs);

    int m_state = kIdle;
    // Told of each SetState, so a stop waits for the thread's next state rather than polling.
    std::mutex m_stateWaitMutex;
    std::condition_variable m_stateChanged;
    int m_period = 0;
    CWinThread* m_thread = nullptr;  // made on the first start, joined by the destructor
    CEvent m_run;                     // auto-reset: one start, one run of the loop
    bool m_quit = false;              // under m_threadLock: the parked thread ends
    CEvent m_wake;                    // auto-reset: one wake ends one rest
    std::atomic<bool> m_resting{false};
    std::atomic<long> m_steps{0};
    std::atomic<long> m_wakes{0};
};
