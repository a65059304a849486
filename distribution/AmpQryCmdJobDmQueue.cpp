#include "distribution/AmpQryCmdJobDmQueue.h"

#include <algorithm>

#include "platform/core/Clock.h"

namespace {
bool InSubmissionOrder(const CAmpQryCmdJobDm* a, const CAmpQryCmdJobDm* b) { return a->m_order < b->m_order; }
}  // namespace

void CAmpQryCmdJobDmQueue::Append(CAmpQryCmdJobDm* job)
{
    job->m_order = ++m_nextOrder;
    if (m_freeSlots.empty()) {
        job->m_slot = m_slotCount++;
    } else {
        job->m_slot = m_freeSlots.back();
        m_freeSlots.pop_back();
    }
    job->m_listPosition = m_jobs.AddTail(job);
    m_jobIndex[job->m_jobId] = job;
    IndexRead(job);
}

CAmpQryCmdJobDm* CAmpQryCmdJobDmQueue::FindJob(DWORD jobId) const
{
    const auto found = m_jobIndex.find(jobId);
    return found == m_jobIndex.end() ? nullptr : found->second;
}

CAmpQryCmdJobDm* CAmpQryCmdJobDmQueue::FindJobOfQuery(DWORD queryId) const
{
    const auto found = m_queryIndex.find(queryId);
    return found == m_queryIndex.end() ? nullptr : found->second.job;
}

// ---- reads others merge into ----

void CAmpQryCmdJobDmQueue::IndexRead(CAmpQryCmdJobDm* job)
{
    if (job->IsWrite())
        return;
    job->m_readKey = ReadKeyOf(*job);
    job->m_indexedAsRead = true;
    m_readIndex.emplace(job->m_readKey, job);
}

void CAmpQryCmdJobDmQueue::UnindexRead(CAmpQryCmdJobDm* job)
{
    if (!job->m_indexedAsRead)
        return;
    job->m_indexedAsRead = false;
    const auto [first, last] = m_readIndex.equal_range(job->m_readKey);
    for (auto it = first; it != last; ++it) {
        if (it->second == job) {
            m_readIndex.erase(it);
            return;
        }
    }
}

void CAmpQryCmdJobDmQueue::ReindexRead(CAmpQryCmdJobDm* job)
{
    UnindexRead(job);
    IndexRead(job);
}

CAmpQryCmdJobDm* CAmpQryCmdJobDmQueue::FindIdenticalRead(const CCompoundAmpMsg& query) const
{
    if (query.m_width != 0)
        return nullptr;
    CAmpQryCmdJobDm* first = nullptr;
    const auto [from, to] = m_readIndex.equal_range(ReadKeyOf(query));
    for (auto it = from; it != to; ++it) {
        CAmpQryCmdJobDm* job = it->second;
        if (job->IsIdenticalRead(query) && (!first || job->m_order < first->m_order))
            first = job;
    }
    return first;
}

// ---- queries and their receivers ----

void CAmpQryCmdJobDmQueue::IndexQuery(DWORD queryId, CAmpQryCmdJobDm* job, const CDistMngrResponseReceiver* receiver)
{
    auto [entry, added] = m_queryIndex.try_emplace(queryId, QueryEntry{job, receiver});
    if (!added) {
        m_receiverQueries.Remove(entry->second.receiver, queryId);
        entry->second = QueryEntry{job, receiver};
    }
    m_receiverQueries.Add(receiver, queryId);
}

void CAmpQryCmdJobDmQueue::ForgetReceiverOfQuery(DWORD queryId)
{
    const auto found = m_queryIndex.find(queryId);
    if (found == m_queryIndex.end())
        return;
    m_receiverQueries.Remove(found->second.receiver, queryId);
    found->second.receiver = nullptr;
}

void CAmpQryCmdJobDmQueue::UnindexQuery(DWORD queryId)
{
    ForgetReceiverOfQuery(queryId);
    m_queryIndex.erase(queryId);
}

std::vector<DWORD> CAmpQryCmdJobDmQueue::QueriesOfReceiver(const CDistMngrResponseReceiver* receiver) const
{
    return m_receiverQueries.QueriesOf(receiver);
}

// ---- the jobs ----

void CAmpQryCmdJobDmQueue::Remove(DWORD jobId)
{
    CAmpQryCmdJobDm* job = FindJob(jobId);
    if (!job)
        return;
    for (POSITION r = job->m_receivers.GetHeadPosition(); r;) {
        const DWORD queryId = job->m_receivers.GetNext(r).m_queryId;
        if (FindJobOfQuery(queryId) == job)
            UnindexQuery(queryId);
    }
    m_jobIndex.erase(jobId);
    m_jobs.RemoveAt(job->m_listPosition);
    UnindexRead(job);
    ForgetTurnTick(job);
    job->m_retired = true;
    m_retired.push_back(job);
}

void CAmpQryCmdJobDmQueue::FreeRetired()
{
    if (m_retired.empty())
        return;
    // A sift costs about the log of the heap's size; a pass costs the heap.
    const size_t filed = std::max({m_due.GetCount(), m_early.GetCount(), m_pacers.GetCount()});
    size_t sifts = 1;
    for (size_t n = filed; n > 1; n /= 2)
        ++sifts;
    const bool bulk = m_retired.size() * sifts > filed;
    if (!bulk) {
        for (CAmpQryCmdJobDm* job : m_retired) {
            m_pacers.Erase(job);
            m_due.Erase(job);
            m_early.Erase(job);
            m_held.Erase(job);
        }
    } else {
        m_pacers.EraseRetired();
        m_due.EraseRetired();
        m_early.EraseRetired();
        m_held.EraseRetired();
    }
    const auto marked = [](const CAmpQryCmdJobDm* job) { return job->m_markedForDelivery; };
    const auto retired = [](const CAmpQryCmdJobDm* job) { return job->m_retired; };
    if (std::any_of(m_retired.begin(), m_retired.end(), marked))
        m_toDeliver.erase(std::remove_if(m_toDeliver.begin(), m_toDeliver.end(), retired), m_toDeliver.end());
    for (CAmpQryCmdJobDm* job : m_retired) {
        m_freeSlots.push_back(job->m_slot);
        delete job;
    }
    m_retired.clear();
}

void CAmpQryCmdJobDmQueue::RemoveAll()
{
    m_due.Clear();
    m_early.Clear();
    m_held.Clear();
    m_pacers.Clear();
    while (!m_jobs.IsEmpty())
        delete m_jobs.RemoveHead();
    for (CAmpQryCmdJobDm* job : m_retired)
        delete job;
    m_retired.clear();
    m_jobIndex.clear();
    m_queryIndex.clear();
    m_receiverQueries.Clear();
    m_readIndex.clear();
    m_turns.clear();
    m_toDeliver.clear();
    m_freeSlots.clear();
    m_slotCount = 0;
}

// ---- due times ----

void CAmpQryCmdJobDmQueue::Schedule(CAmpQryCmdJobDm* job)
{
    ForgetTurnTick(job);
    if (job->m_state != kJobReady || (job->m_flags & kQryBlockTransfer)) {
        m_due.Erase(job);
        m_early.Erase(job);
        m_pacers.Erase(job);
        return;
    }
    const ULONGLONG now = GetTickCount64();
    const bool repeating = !(job->m_flags & kQryOneShot);
    const ULONGLONG tick = repeating ? ChooseTurn(job, now) : 0;
    m_due.Set(job, tick);
    if (repeating) {
        FileTurn(job, tick);
        m_early.Set(job, now + job->MsUntilMayGoEarly());
    } else {
        m_early.Erase(job);
    }
}

// The fastest job sets the pace, the oldest of those alike: its turns come a
// fortieth past its period after its last one, so the time its answers take
// never makes it drift, and answers read on its pace come at least a period
// apart. Every job takes the pacer's coming turn that falls in its delay,
// even while that turn is not filed yet because the pacer's answer is out;
// else another job's turn there; else a job that follows moves to the end of
// its delay nearer to the pace, so it comes into step within a few turns.
ULONGLONG CAmpQryCmdJobDmQueue::ChooseTurn(CAmpQryCmdJobDm* job, ULONGLONG now)
{
    if (!job->HasTurnWindow())
        return now + job->MsUntilDue();
    // A late wake does not shorten the next period: it counts from the turn.
    const ULONGLONG late = std::min<ULONGLONG>(job->m_lastTurnLate, job->m_period / 20);
    const ULONGLONG earliest = std::max(now, now + job->MsUntilMayGoEarly() - late);
    const ULONGLONG latest = now + job->MsUntilLatestTurn();
    const CAmpQryCmdJobDm* pacer = Pacer();
    const ULONGLONG onPace = pacer ? NextTurnOfPacer(pacer, earliest) : 0;
    const auto shared = m_turns.lower_bound(earliest);
    ULONGLONG tick = now + job->MsUntilTurnWithoutJitter();
    if (onPace != 0 && onPace <= latest)
        tick = onPace;
    else if (shared != m_turns.end() && shared->first <= latest)
        tick = shared->first;
    else if (onPace != 0 && pacer != job)
        tick = NearerEndToPace(onPace - PaceOf(pacer), onPace, earliest, latest);
    job->SetTurnIn(static_cast<int>(tick - now));
    return tick;
}

// The end of a delay that falls between two of the pacer's turns that is
// nearer to one of them: going there brings a follower into step soonest.
ULONGLONG CAmpQryCmdJobDmQueue::NearerEndToPace(ULONGLONG turnBefore, ULONGLONG turnAfter, ULONGLONG earliest,
                                                ULONGLONG latest)
{
    return turnBefore < earliest && earliest - turnBefore < turnAfter - latest ? earliest : latest;
}

ULONGLONG CAmpQryCmdJobDmQueue::PaceOf(const CAmpQryCmdJobDm* pacer) { return pacer->m_period + pacer->m_period / 40; }

// The pacer's first turn from the tick on; 0 when it has not gone yet.
ULONGLONG CAmpQryCmdJobDmQueue::NextTurnOfPacer(const CAmpQryCmdJobDm* pacer, ULONGLONG from)
{
    const ULONGLONG anchor = pacer->m_lastTurnTick;
    const ULONGLONG pace = PaceOf(pacer);
    if (anchor == 0 || pace == 0)
        return 0;
    const ULONGLONG paces = from > anchor ? (from - anchor + pace - 1) / pace : 1;
    return anchor + std::max<ULONGLONG>(paces, 1) * pace;
}

CAmpQryCmdJobDm* CAmpQryCmdJobDmQueue::Pacer()
{
    // A removed job left at the top would set the pace for the living.
    while (!m_pacers.IsEmpty() && m_pacers.Top()->m_retired)
        m_pacers.Pop();
    return m_pacers.IsEmpty() ? nullptr : m_pacers.Top();
}

void CAmpQryCmdJobDmQueue::FileTurn(CAmpQryCmdJobDm* job, ULONGLONG tick)
{
    ++m_turns[tick];
    m_pacers.Set(job, job->m_period);
    job->m_turnTick = tick;
}

// It goes now: its turn is no longer there to share, but it keeps its place
// among the pacers while its answer is out.
void CAmpQryCmdJobDmQueue::TakeTurn(CAmpQryCmdJobDm* job, ULONGLONG now)
{
    const bool onItsTurn = job->m_turnTick != 0 && job->m_turnTick <= now;
    job->m_lastTurnTick = onItsTurn ? job->m_turnTick : now;
    job->m_lastTurnLate = onItsTurn ? static_cast<int>(now - job->m_turnTick) : 0;
    ForgetTurnTick(job);
}

void CAmpQryCmdJobDmQueue::ForgetTurnTick(CAmpQryCmdJobDm* job)
{
    if (job->m_turnTick == 0)
        return;
    const auto found = m_turns.find(job->m_turnTick);
    if (found != m_turns.end() && --found->second <= 0)
        m_turns.erase(found);
    job->m_turnTick = 0;
}

void CAmpQryCmdJobDmQueue::TakeDueJobs(std::vector<CAmpQryCmdJobDm*>& due)
{
    due.clear();
    FreeRetired();
    const ULONGLONG now = GetTickCount64();
    std::vector<CAmpQryCmdJobDm*> notYet;
    while (!m_due.IsEmpty() && m_due.TopTick() <= now) {
        CAmpQryCmdJobDm* job = m_due.Pop();
        // The job's own rule decides; the tick only says when to ask.
        if (job->IsDue()) {
            TakeTurn(job, now);
            m_early.Erase(job);  // it goes now: it cannot go early as well
            due.push_back(job);
        } else {
            notYet.push_back(job);
        }
    }
    for (CAmpQryCmdJobDm* job : notYet)
        Schedule(job);
    if (!due.empty())
        TakeEarlyJobs(now, due);
    std::sort(due.begin(), due.end(), InSubmissionOrder);
}

// The jobs taken as due are out of the early heap already, so none is taken twice.
void CAmpQryCmdJobDmQueue::TakeEarlyJobs(ULONGLONG now, std::vector<CAmpQryCmdJobDm*>& due)
{
    while (!m_early.IsEmpty() && m_early.TopTick() <= now) {
        CAmpQryCmdJobDm* job = m_early.Pop();
        if (!job->MayGoEarly())
            continue;
        // Its own due time must not wake the thread for nothing.
        m_due.Erase(job);
        TakeTurn(job, now);
        due.push_back(job);
    }
}

bool CAmpQryCmdJobDmQueue::GetNextDueTick(ULONGLONG& tick)
{
    FreeRetired();
    if (m_due.IsEmpty())
        return false;
    tick = m_due.TopTick();
    return true;
}

// ---- delivery ----

void CAmpQryCmdJobDmQueue::MarkForDelivery(CAmpQryCmdJobDm* job)
{
    if (job->m_markedForDelivery)
        return;
    job->m_markedForDelivery = true;
    m_toDeliver.push_back(job);
}

void CAmpQryCmdJobDmQueue::HoldForDelivery(CAmpQryCmdJobDm* job, ULONGLONG tick) { m_held.Set(job, tick); }

void CAmpQryCmdJobDmQueue::TakeMarkedForDelivery(std::vector<CAmpQryCmdJobDm*>& marked)
{
    FreeRetired();
    const ULONGLONG now = GetTickCount64();
    while (!m_held.IsEmpty() && m_held.TopTick() <= now)
        MarkForDelivery(m_held.Pop());
    marked.swap(m_toDeliver);
    m_toDeliver.clear();
    for (CAmpQryCmdJobDm* job : marked)
        job->m_markedForDelivery = false;
    std::sort(marked.begin(), marked.end(), InSubmissionOrder);
}

bool CAmpQryCmdJobDmQueue::GetNextHeldTick(ULONGLONG& tick)
{
    FreeRetired();
    if (m_held.IsEmpty())
        return false;
    tick = m_held.TopTick();
    return true;
}
