// CJobTickHeap: jobs ordered by a clock tick, then by submission order. A job
// is in a heap at most once and the heap knows its place, so refiling or
// taking it out works in place and nothing stale is left behind to be sorted
// out later. The places are kept by the job's slot number in an array of the
// heap's own, so moving entries never touches the jobs themselves.
#pragma once

#include <vector>

#include "distribution/AmpQryCmdJobDm.h"

class CJobTickHeap {
public:
    CJobTickHeap() = default;
    CJobTickHeap(const CJobTickHeap&) = delete;
    CJobTickHeap& operator=(const CJobTickHeap&) = delete;

    // Files the job under the tick, or moves it there when it is filed already.
    void Set(CAmpQryCmdJobDm* job, ULONGLONG tick);
    void Erase(const CAmpQryCmdJobDm* job);
    // Takes out every retired job in one pass and rebuilds the heap: linear
    // in its size, where erasing them one by one would cost a sift each.
    void EraseRetired();
    bool IsEmpty() const { return m_entries.empty(); }
    size_t GetCount() const { return m_entries.size(); }
    // The earliest job and its tick; only when not empty.
    CAmpQryCmdJobDm* Top() const { return m_entries.front().job; }
    ULONGLONG TopTick() const { return m_entries.front().tick; }
    CAmpQryCmdJobDm* Pop();
    void Clear();

private:
    struct Entry {
        ULONGLONG tick;
        ULONGLONG order;
        CAmpQryCmdJobDm* job;
        int slot;
        bool Before(const Entry& other) const
        {
            return tick != other.tick ? tick < other.tick : order < other.order;
        }
    };
    int PlaceOf(int slot) const { return slot < static_cast<int>(m_places.size()) ? m_places[slot] : -1; }
    void Place(size_t at, const Entry& entry);
    void Refile(size_t at, const Entry& entry);
    void SiftUp(size_t at);
    void SiftDown(size_t at);

    std::vector<Entry> m_entries;
    std::vector<int> m_places;  // by job slot: the index of its entry, -1 when not filed
};
