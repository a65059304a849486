/*
 * A stopwatch that adds up scaled elapsed time from a millisecond clock, guarded by a mutex in
 * every method. Each reading adds the time since the previous reading, times the scale, to the
 * running total. The offset given to Restart is added to what is returned. While the timer is
 * paused, readings add nothing, and Resume restarts the interval so the paused span is never
 * counted.
 */
#include "HPTimer.h"

#include "platform/core/Clock.h"
#include "platform/core/SingleLock.h"

ULONGLONG CHPTimer::Now() { return GetTickCount64(); }

CHPTimer::CHPTimer(const CHPTimer& other) { CopyFrom(other); }

CHPTimer& CHPTimer::operator=(const CHPTimer& other)
{
    if (this != &other)
        CopyFrom(other);
    return *this;
}

void CHPTimer::Restart(double offsetSeconds)
{
    CSingleLock lock(&m_lock, TRUE);
    m_startTick = m_lastTick = Now();
    m_accumulated = 0.0;
    m_paused = 0;
    m_offset = offsetSeconds;
}

double CHPTimer::GetElapsedSeconds()
{
    CSingleLock lock(&m_lock, TRUE);
    if (!m_paused) {
        const ULONGLONG now = Now();
        // A clock set back counts as no time passed: a stopwatch never runs backwards.
        const LONGLONG interval = now > m_lastTick ? static_cast<LONGLONG>(now - m_lastTick) : 0;
        m_lastTick = now;
        // Milliseconds become seconds, then the scale is applied: 250 ticks at scale 2 add 0.5 s.
        m_accumulated += static_cast<double>(interval) / static_cast<double>(m_ticksPerSecond) * m_scale;
    }
    return m_accumulated + m_offset;
}

void CHPTimer::Pause()
{
    // The time run so far is banked before the pause starts, so it is not lost.
    GetElapsedSeconds();
    CSingleLock lock(&m_lock, TRUE);
    m_paused = 1;
}

void CHPTimer::Resume()
{
    CSingleLock lock(&m_lock, TRUE);
    if (m_paused) {
        // The interval starts again from now, so time spent paused is skipped.
        m_lastTick = Now();
        m_paused = 0;
    }
}

void CHPTimer::SetScale(double scale)
{
    CSingleLock lock(&m_lock, TRUE);
    m_scale = scale;
}

void CHPTimer::CopyFrom(const CHPTimer& other)
{
    if (this == &other)
        return;
    double offset, accumulated, scale;
    ULONGLONG startTick, lastTick;
    LONGLONG ticksPerSecond;
    int paused;
    {
        CSingleLock theirs(&other.m_lock, TRUE);
        offset = other.m_offset;
        accumulated = other.m_accumulated;
        scale = other.m_scale;
        startTick = other.m_startTick;
        lastTick = other.m_lastTick;
        ticksPerSecond = other.m_ticksPerSecond;
        paused = other.m_paused;
    }
    CSingleLock lock(&m_lock, TRUE);
    m_offset = offset;
    m_accumulated = accumulated;
    m_scale = scale;
    m_startTick = startTick;
    m_lastTick = lastTick;
    m_ticksPerSecond = ticksPerSecond;
    m_paused = paused;
}
