#include "DThread.h"

#include "platform/core/Clock.h"
#include "platform/core/SingleLock.h"

CDThread::~CDThread()
{
    if (!m_thread)
        return;
    // Owners stop the loop first; the parked thread is told to end, then joined.
    {
        CSingleLock lock(&m_threadLock, TRUE);
        m_quit = true;
    }
    m_run.SetEvent();
    delete m_thread;
}

int CDThread::GetState() const
{
    CSingleLock lock(&m_threadLock, TRUE);
    return m_state;
}

DWORD CDThread::GetSystemThreadId() const
{
    CSingleLock lock(&m_threadLock, TRUE);
    return m_thread ? m_thread->m_nThreadID.load() : 0;
}

int CDThread::GetPeriod() const
{
    CSingleLock lock(&m_threadLock, TRUE);
    return m_period;
}

void CDThread::Wake()
{
    ++m_wakes;
    m_wake.SetEvent();
}

void CDThread::SetState(int state)
{
    {
        CSingleLock lock(&m_threadLock, TRUE);
        m_state = state;
    }
    // Taken and let go: a stop between its look at the state and its wait cannot miss this.
    { std::lock_guard<std::mutex> guard(m_stateWaitMutex); }
    m_stateChanged.notify_all();
}

int CDThread::StartThread(int priority, int periodMs)
{
    {
        CSingleLock lock(&m_threadLock, TRUE);
        if (m_state != kIdle)
            return 0;
        m_period = periodMs;
        m_state = kStarting;
    }
    if (!m_thread) {
        m_thread = AfxBeginThread(&CDThread::ThreadProc, this, priority, 0, CREATE_SUSPENDED);
        if (!m_thread) {
            // Without a thread nothing would ever leave the starting state.
            SetState(kIdle);
            return 0;
        }
        m_thread->m_bAutoDelete = FALSE;
        m_thread->ResumeThread();
    }
    m_thread->SetThreadPriority(priority);
    m_run.SetEvent();
    return 1;
}

void CDThread::StopThread(int wait)
{
    int state;
    {
        CSingleLock lock(&m_threadLock, TRUE);
        state = m_state;
        if (state == kRunning)
            m_state = kStopRequested;
    }
    Wake();  // a resting thread sees the request now, not at its next deadline
    if (!wait)
        return;
    while (state != kIdle) {
        {
            std::unique_lock<std::mutex> guard(m_stateWaitMutex);
            m_stateChanged.wait(guard, [&] { return GetState() != state; });
        }
        CSingleLock lock(&m_threadLock, TRUE);
        if (m_state == kRunning)  // was still starting when the stop came
            m_state = kStopRequested;
        state = m_state;
        if (state == kStopRequested)
            Wake();
    }
}

void CDThread::Rest(int restMs)
{
    if (restMs == kRunNow)
        return;
    const int period = GetPeriod();
    if (restMs != kRestUntilWoken && restMs <= period) {
        // Working: the fixed cycle, whatever wakes come meanwhile. A period of
        // none runs the steps back to back: a yield between two would hand the
        // processor, once a step, to a thread polling for the run's end.
        if (period > 0)
            Sleep(static_cast<DWORD>(period));
        return;
    }
    m_resting = true;
    m_wake.Lock(restMs == kRestUntilWoken ? INFINITE : static_cast<DWORD>(restMs));
    m_resting = false;
}

UINT CDThread::ThreadProc(LPVOID param)
{
    static_cast<CDThread*>(param)->Serve();
    return 0;
}

void CDThread::Serve()
{
    for (;;) {
        m_run.Lock();
        {
            CSingleLock lock(&m_threadLock, TRUE);
            if (m_quit)
                return;
        }
        Run();
    }
}

void CDThread::Run()
{
    OnStart();
    SetState(kRunning);
    int result = 0;
    int state = GetState();
    while (state == kRunning && result == 0) {
        Rest(GetRestMs());
        ++m_steps;
        result = Step();
        state = GetState();
    }
    state = GetState();
    OnEnd(state == kStopRequested ? 2 : result);
    SetState(kIdle);
}
