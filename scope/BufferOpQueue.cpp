/*
 * A thread-safe first-in, first-out queue of (op, argument) jobs. Add appends a job under the
 * mutex and wakes one waiter. Take waits, for a set time or until a job exists, then pops the
 * oldest.
 */
#include "BufferOpQueue.h"

#include <chrono>

void CBufferOpQueue::Add(int op, double arg)
{
    {
        std::lock_guard lock(m_lock);
        m_items.push_back({op, arg});
    }
    // Notified after the lock is released, so the woken taker does not block on the mutex again.
    m_added.notify_one();
}

bool CBufferOpQueue::Take(Item& item, int waitMs)
{
    std::unique_lock lock(m_lock);
    const auto any = [this] { return !m_items.empty(); };
    if (waitMs == kUntilAdded)
        m_added.wait(lock, any);
    else if (!m_added.wait_for(lock, std::chrono::milliseconds(waitMs), any))
        return false;
    item = m_items.front();
    m_items.pop_front();
    return true;
}

void CBufferOpQueue::Clear()
{
    std::lock_guard lock(m_lock);
    m_items.clear();
}

bool CBufferOpQueue::IsEmpty() const
{
    std::lock_guard lock(m_lock);
    return m_items.empty();
}
