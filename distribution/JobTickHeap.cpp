/*
 * An indexed binary min-heap: m_entries is kept in array-heap order by Entry::Before, tick first
 * and submission order on ties. Every entry write goes through Place, which records the entry's
 * index in m_places under the job's slot, so Set and Erase find a job without searching. Erase
 * fills the hole with the last entry and refiles it, and Pop is Erase of the top.
 */
#include "distribution/JobTickHeap.h"

void CJobTickHeap::Place(size_t at, const Entry& entry)
{
    m_entries[at] = entry;
    m_places[static_cast<size_t>(entry.slot)] = static_cast<int>(at);
}

// Puts the entry at a place whose old entry it replaces, then moves it to where it belongs.
void CJobTickHeap::Refile(size_t at, const Entry& entry)
{
    // The new entry is compared with the one it replaces: an earlier one can only need to rise, a
    // later or equal one only to sink.
    const bool earlier = entry.Before(m_entries[at]);
    Place(at, entry);
    if (earlier)
        SiftUp(at);
    else
        SiftDown(at);
}

void CJobTickHeap::Set(CAmpQryCmdJobDm* job, ULONGLONG tick)
{
    const Entry entry{tick, job->m_order, job, job->m_slot};
    const int place = PlaceOf(job->m_slot);
    if (place >= 0) {
        Refile(static_cast<size_t>(place), entry);
        return;
    }
    // Grows with -1 so that unused slots read as not filed. Example: slot 7 with size 3 gives size
    // 8.
    if (static_cast<size_t>(job->m_slot) >= m_places.size())
        m_places.resize(static_cast<size_t>(job->m_slot) + 1, -1);
    m_entries.push_back(entry);
    Place(m_entries.size() - 1, entry);
    SiftUp(m_entries.size() - 1);
}

void CJobTickHeap::Erase(const CAmpQryCmdJobDm* job)
{
    const int place = PlaceOf(job->m_slot);
    if (place < 0)
        return;
    // Cleared before the refile, so the moved entry's Place writes only its own slot.
    m_places[static_cast<size_t>(job->m_slot)] = -1;
    const auto at = static_cast<size_t>(place);
    const Entry last = m_entries.back();
    m_entries.pop_back();
    // When the erased entry was the last one, popping it is all that is needed.
    if (at < m_entries.size())
        Refile(at, last);
}

void CJobTickHeap::EraseRetired()
{
    size_t kept = 0;
    for (const Entry& entry : m_entries) {
        if (entry.job->m_retired)
            m_places[static_cast<size_t>(entry.slot)] = -1;
        else
            Place(kept++, entry);
    }
    m_entries.resize(kept);
    // Bottom-up rebuild from the last parent down to the root. Example: kept 5 sifts index 1, then
    // 0.
    for (size_t at = kept / 2; at-- > 0;)
        SiftDown(at);
}

CAmpQryCmdJobDm* CJobTickHeap::Pop()
{
    // Needs a non-empty heap.
    CAmpQryCmdJobDm* job = m_entries.front().job;
    Erase(job);
    return job;
}

void CJobTickHeap::Clear()
{
    for (const Entry& entry : m_entries)
        m_places[static_cast<size_t>(entry.slot)] = -1;
    m_entries.clear();
}

void CJobTickHeap::SiftUp(size_t at)
{
    const Entry moving = m_entries[at];
    while (at > 0) {
        const size_t parent = (at - 1) / 2;
        if (!moving.Before(m_entries[parent]))
            break;
        Place(at, m_entries[parent]);
        at = parent;
    }
    Place(at, moving);
}

void CJobTickHeap::SiftDown(size_t at)
{
    const Entry moving = m_entries[at];
    const size_t count = m_entries.size();
    for (;;) {
        size_t child = 2 * at + 1;
        if (child >= count)
            break;
        // The smaller child is chosen; on a full tie, the left one.
        if (child + 1 < count && m_entries[child + 1].Before(m_entries[child]))
            ++child;
        if (!m_entries[child].Before(moving))
            break;
        Place(at, m_entries[child]);
        at = child;
    }
    Place(at, moving);
}
