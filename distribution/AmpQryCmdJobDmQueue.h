// CAmpQryCmdJobDmQueue: the distribution manager's jobs in submission order,
// indexed by job id, by the query ids merged into them, by the receivers of
// those queries and, for reads, by what they read. Callers hold m_lock.
// Beside the list it keeps the jobs ordered by due time and the jobs with
// answers to deliver, so a cycle costs what is due, not what is queued, and
// opening or closing a read costs the same however many others run.
#pragma once

#include <map>
#include <unordered_map>
#include <vector>

#include "distribution/AmpQryCmdJobDm.h"
#include "distribution/JobTickHeap.h"
#include "distribution/ReceiverQueryIndex.h"
#include "platform/core/Mutex.h"

class CDistMngrResponseReceiver;

class CAmpQryCmdJobDmQueue {
public:
    CAmpQryCmdJobDmQueue() = default;
    ~CAmpQryCmdJobDmQueue() { RemoveAll(); }
    CAmpQryCmdJobDmQueue(const CAmpQryCmdJobDmQueue&) = delete;
    CAmpQryCmdJobDmQueue& operator=(const CAmpQryCmdJobDmQueue&) = delete;

    void Append(CAmpQryCmdJobDm* job);  // takes ownership
    CAmpQryCmdJobDm* FindJob(DWORD jobId) const;
    CAmpQryCmdJobDm* FindJobOfQuery(DWORD queryId) const;
    // The first job in submission order that IsIdenticalRead takes for the query.
    CAmpQryCmdJobDm* FindIdenticalRead(const CCompoundAmpMsg& query) const;
    // Call after a job's command changed: it is found by what it reads now.
    void ReindexRead(CAmpQryCmdJobDm* job);
    // The query's entry in the job, of the receiver given, is indexed under both.
    void IndexQuery(DWORD queryId, CAmpQryCmdJobDm* job, const CDistMngrResponseReceiver* receiver);
    void UnindexQuery(DWORD queryId);
    // The query stays in its job but no longer counts as the receiver's.
    void ForgetReceiverOfQuery(DWORD queryId);
    // The ids of the receiver's queries in the jobs, in no particular order.
    std::vector<DWORD> QueriesOfReceiver(const CDistMngrResponseReceiver* receiver) const;
    // Forgets the job and its query ids. Its heap places and memory are freed
    // with those of the other jobs removed meanwhile, when the next cycle
    // looks at what is due or held: many reads closing at once are freed in bulk.
    void Remove(DWORD jobId);
    void RemoveAll();
    int GetCount() const { return m_jobs.GetCount(); }

    POSITION GetHeadPosition() const { return m_jobs.GetHeadPosition(); }
    CAmpQryCmdJobDm* GetNext(POSITION& pos) const { return m_jobs.GetNext(pos); }

    // Files a ready job under the time it falls due; call after anything that
    // may change when it is due (its state, flags, timer or due offset). A
    // repeating job takes the turn of another job that falls within its delay
    // (period to period plus its largest jitter), or one of the coming turns
    // of the fastest job, which keeps its pace; else it takes the end of its
    // delay. Reads whose periods are multiples share one wake-up a turn.
    void Schedule(CAmpQryCmdJobDm* job);
    // The jobs due now, in submission order. When any is due, the repeating
    // jobs whose period has passed go with them: one wake-up serves them all,
    // and jobs that went together once keep going together.
    void TakeDueJobs(std::vector<CAmpQryCmdJobDm*>& due);
    // Clock value at which the next job may fall due; false when none is filed.
    bool GetNextDueTick(ULONGLONG& tick);

    // Jobs with something to deliver, in submission order.
    void MarkForDelivery(CAmpQryCmdJobDm* job);
    // A job whose answer waits for a receiver's period: marked for delivery
    // once the clock reaches the tick, and not looked at before.
    void HoldForDelivery(CAmpQryCmdJobDm* job, ULONGLONG tick);
    // An earlier hold has nothing left to do.
    void ReleaseHold(CAmpQryCmdJobDm* job) { m_held.Erase(job); }
    // The marked jobs and the held ones whose tick has come, in submission
    // order. They stay valid while the lock is held and no job is removed.
    void TakeMarkedForDelivery(std::vector<CAmpQryCmdJobDm*>& marked);
    bool HasMarkedForDelivery() const { return !m_toDeliver.empty(); }
    // Clock value at which the next held answer may be delivered; false when none waits.
    bool GetNextHeldTick(ULONGLONG& tick);

    mutable CMutex m_lock;

private:
    struct QueryEntry {
        CAmpQryCmdJobDm* job;
        const CDistMngrResponseReceiver* receiver;
    };
    void TakeEarlyJobs(ULONGLONG now, std::vector<CAmpQryCmdJobDm*>& due);
    ULONGLONG ChooseTurn(CAmpQryCmdJobDm* job, ULONGLONG now);
    static ULONGLONG PaceOf(const CAmpQryCmdJobDm* pacer);
    static ULONGLONG NearerEndToPace(ULONGLONG turnBefore, ULONGLONG turnAfter, ULONGLONG earliest, ULONGLONG latest);
    static ULONGLONG NextTurnOfPacer(const CAmpQryCmdJobDm* pacer, ULONGLONG from);
    CAmpQryCmdJobDm* Pacer();
    void FileTurn(CAmpQryCmdJobDm* job, ULONGLONG tick);
    void TakeTurn(CAmpQryCmdJobDm* job, ULONGLONG now);
    // Its turn's clock value no longer counts as taken; its heap place stays.
    void ForgetTurnTick(CAmpQryCmdJobDm* job);
    void IndexRead(CAmpQryCmdJobDm* job);
    void UnindexRead(CAmpQryCmdJobDm* job);
    // Frees the removed jobs: one by one while they are few against the jobs
    // filed, else in one pass over each heap.
    void FreeRetired();

    CList<CAmpQryCmdJobDm*, CAmpQryCmdJobDm*> m_jobs;
    ULONGLONG m_nextOrder = 0;
    std::vector<int> m_freeSlots;
    int m_slotCount = 0;
    CJobTickHeap m_due;
    CJobTickHeap m_early;  // on the tick a job may go early
    CJobTickHeap m_held;
    std::map<ULONGLONG, int> m_turns;  // filed turns of repeating jobs: clock value, number of jobs
    CJobTickHeap m_pacers;  // the repeating jobs by period, the one setting the pace first
    std::vector<CAmpQryCmdJobDm*> m_toDeliver;
    std::unordered_map<DWORD, CAmpQryCmdJobDm*> m_jobIndex;
    std::unordered_map<DWORD, QueryEntry> m_queryIndex;
    CReceiverQueryIndex m_receiverQueries;
    std::unordered_multimap<size_t, CAmpQryCmdJobDm*> m_readIndex;
    std::vector<CAmpQryCmdJobDm*> m_retired;
};
