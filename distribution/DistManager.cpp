/*
 * Schedules drive queries from many receivers onto one communication link: reads of the same
 * register share one job with several receivers, each job goes out when due, and each answer is
 * passed to every receiver at that receiver's own period. A worker thread runs ExecCycle, which
 * holds m_cycleLock while it submits the due jobs in one batch, takes the link's answers and
 * delivers them; GetRestMs sets how long the thread rests in between. A block-transfer query
 * becomes a write that sets up one of four poll slots on its address; once that write is answered,
 * the same job is rebuilt into the streaming read. m_slotOfJob and m_jobOfSlot, guarded by
 * m_slotLock, tie slots to jobs until ReleaseJob or a stop frees them. Synchronous access holds
 * m_cycleLock from BeginSynchronousAccess to EndSynchronousAccess, so no cycle runs in that time.
 */
#include "distribution/DistManager.h"

#include <algorithm>
#include <utility>
#include <atomic>
#include <cmath>
#include <unordered_set>
#include <vector>

#include "distribution/DistMngrResponseReceiver.h"
#include "distribution/MonitorDistCenterQueryDataMapQ.h"
#include "platform/core/Clock.h"
#include "platform/core/SingleLock.h"

namespace {

// The manager GetInstalled returns; the destructor clears it only while it still points at the
// instance being destroyed.
std::atomic<CDistManager*> g_installed{nullptr};
// Shared by every manager, so job and query ids stay distinct across instances; NextId skips 0,
// which callers use to mean no id.
std::atomic<DWORD> g_lastId{0};

// Base code of the poll-slot set-up writes; slot n uses this code plus n.
constexpr WORD kCodeOSA = 15969;

// Swaps the two bytes, e.g. 0x1234 becomes 0x3412.
WORD SwapBytes(WORD value) { return static_cast<WORD>((value << 8) | (value >> 8)); }

// Errors 512 and 36 count as an early time-out unless the job has kQryTimeoutNotEarly; the early
// answer is delivered, but the read stays queued and is sent again.
bool IsEarly(WORD error, BYTE flags)
{
    return (error == 512 || error == 36) && !(flags & kQryTimeoutNotEarly);
}

// Zero, the listed codes and an early time-out never end a job; with kQryTimeoutNotEarly set, 36
// becomes fatal and 512 still does not.
bool IsFatal(WORD error, bool early)
{
    return !early && error != 0 && error != 2 && error != 35 && error != 37 && error != 38 && error != 512;
}

// How long a receiver whose period is up in `wait` ms holds the answer it has
// not been given. When the job's next answer comes sooner after that moment
// than this one was read before it, the receiver waits for that one instead:
// it is the fresher of the two, and waiting for it costs no wake-up of its
// own. Only if that answer is late does the held one go.
long HoldFor(const CAmpQryCmdJobDm* job, long wait)
{
    // Only repeating reads have a next answer worth waiting for; one-shot, block-transfer and
    // period-0 jobs hold for exactly wait.
    const bool repeats = !(job->m_flags & (kQryOneShot | kQryBlockTransfer)) && job->m_period > 0;
    // Example: period 100 and wait 60 give 100-60=40, below 60, so the hold grows to max(60,
    // 100+10+1) = 111 ms; with wait 40, 60 >= 40 and 40 is returned.
    if (!repeats || job->m_period - wait >= wait)
        return wait;
    return std::max<long>(wait, job->m_period + job->m_period / 10 + 1);
}

}  // namespace

// Jobs ended in a delivery pass: a list keeps their order, a set answers "is it ended".
struct CDistManager::EndedJobs {
    CList<DWORD> order;
    std::unordered_set<DWORD> ids;
    void Add(DWORD id)
    {
        // An id already present is ignored, so each job is ended only once.
        if (ids.insert(id).second)
            order.AddTail(id);
    }
    // Repeats kept, as the poll-slot handling has always listed them.
    void Append(DWORD id)
    {
        order.AddTail(id);
        ids.insert(id);
    }
    bool Contains(DWORD id) const { return ids.count(id) != 0; }
};


// The link is not deleted here; with a null link ExecCycle does nothing, SendSynchronous fails and
// BeginSynchronousAccess gets kSyncLinkBusy.
CDistManager::CDistManager(CDistCommLink* link) : m_link(link) {}

CDistManager::~CDistManager()
{
    // The thread is stopped first, so no cycle can run while the answer taker is being detached.
    StopThread(1);
    if (m_link && m_linkWakes)
        m_link->SetAnswerTaker(nullptr);
    CDistManager* self = this;
    // Clears the installed pointer only if it still names this instance; an instance installed
    // later stays in place.
    g_installed.compare_exchange_strong(self, nullptr);
}

void CDistManager::Install(CDistManager* manager) { g_installed = manager; }

CDistManager* CDistManager::GetInstalled() { return g_installed.load(); }

DWORD CDistManager::NextId()
{
    DWORD id = ++g_lastId;
    while (id == 0)
        id = ++g_lastId;
    return id;
}

bool CDistManager::Start()
{
    {
        CSingleLock lock(&m_queue.m_lock, TRUE);
        m_queue.RemoveAll();
    }
    m_notifications.RemoveAll();
    {
        CSingleLock cycle(&m_cycleLock, TRUE);
        m_deferredAnswers.RemoveAll();
    }
    {
        // Slots of a previous session would otherwise stay taken for good.
        CSingleLock lock(&m_slotLock, TRUE);
        m_slotOfJob.RemoveAll();
        m_jobOfSlot.RemoveAll();
    }
    if (GetState() != kIdle)
        return false;
    // Notes whether the link will wake this thread when answers arrive; without that, GetRestMs
    // polls once each period.
    m_linkWakes = m_link && m_link->SetAnswerTaker(this);
    return StartThread(THREAD_PRIORITY_NORMAL, 1) != 0;
}

int CDistManager::Step()
{
    ExecCycle();
    return 0;
}

// Rests until the next job falls due or a held answer may go, unless answers
// wait to be delivered or the link cannot say when answers come (then any
// queued job keeps it looking). A job due again by the time its answer was
// delivered goes at once: resting first would add a wake-up to every read.
int CDistManager::GetRestMs()
{
    // Set by Deliver when a job is already due again at delivery; exchange clears it, so it forces
    // exactly one immediate run.
    if (m_dueOnDelivery.exchange(false))
        return kRunNow;
    CSingleLock lock(&m_queue.m_lock, TRUE);
    // Undelivered or deferred answers keep the thread cycling at its period.
    if (m_queue.HasMarkedForDelivery() || !m_deferredAnswers.IsEmpty())
        return GetPeriod();
    if (!m_linkWakes && m_queue.GetCount() > 0)
        return GetPeriod();
    ULONGLONG dueTick = 0;
    ULONGLONG heldTick = 0;
    const bool anyDue = m_queue.GetNextDueTick(dueTick);
    const bool anyHeld = m_queue.GetNextHeldTick(heldTick);
    // Nothing due and nothing held: the thread sleeps until a submit, a cancel or an answer wakes
    // it.
    if (!anyDue && !anyHeld)
        return kRestUntilWoken;
    // The earlier of the two ticks wins; e.g. due at 1500, held until 1300, now 1200 gives 100 ms.
    if (!anyDue || (anyHeld && heldTick < dueTick))
        dueTick = heldTick;
    const ULONGLONG now = GetTickCount64();
    if (dueTick <= now)
        return GetPeriod();
    // Capped at the largest int so that a distant tick cannot wrap to a negative rest.
    return static_cast<int>(std::min<ULONGLONG>(dueTick - now, 0x7FFFFFFF));
}

// ---- submitting and cancelling ----

int CDistManager::SubmitQuery(const CAmpQryCmdFromGui& query)
{
    // The queue lock makes slot lookup, job creation and indexing one step.
    CSingleLock lock(&m_queue.m_lock, TRUE);
    if (query.m_flags & kQryBlockTransfer)
        return SubmitBlockQuery(query);
    // The query serves as both the command and its receiver info; an identical queued read is
    // joined rather than sent twice.
    const DWORD queryId = AddQuery(query, query);
    if (query.m_flags & kQryNotify)
        m_notifications.Subscribe(query, query.m_receiver, queryId);
    Wake();
    // The id returned here is what the receiver passes to CancelQuery or ForgetQuery, and it
    // arrives in each answer's m_queryId.
    return static_cast<int>(queryId);
}

int CDistManager::FindFreeSlot(int address)
{
    CSingleLock lock(&m_slotLock, TRUE);
    // Each address has slots 0 to 3; the first with no job is used, and -1 means all four are
    // taken.
    for (int slot = 0; slot < 4; ++slot) {
        DWORD jobId;
        if (!m_jobOfSlot.Lookup(SlotKey(address, slot), jobId))
            return slot;
    }
    return -1;
}

void CDistManager::RegisterSlot(int key, DWORD jobId)
{
    CSingleLock lock(&m_slotLock, TRUE);
    int existing;
    // A job keeps the first slot registered for it; any later registration is ignored.
    if (m_slotOfJob.Lookup(jobId, existing))
        return;
    m_slotOfJob.SetAt(jobId, key);
    m_jobOfSlot.SetAt(key, jobId);
}

int CDistManager::SubmitBlockQuery(const CAmpQryCmdFromGui& query)
{
    const int slot = FindFreeSlot(query.m_address);
    if (slot < 0)
        return -1;
    // Looked up before the set-up write is added, so the stream can later take over this read's
    // receivers.
    CAmpQryCmdJobDm* identical = m_queue.FindIdenticalRead(query);

    CCompoundAmpMsg setup;
    setup.m_address = query.m_address;
    setup.m_code = static_cast<WORD>(kCodeOSA + slot);
    // Period in the high word, byte-swapped register code in the low word: m_time 10 and code
    // 0x1234 give 0x000A3412.
    const DWORD value = (static_cast<DWORD>(query.m_time) << 16) | SwapBytes(query.m_code);
    setup.SetValueAuto(static_cast<LONG>(value));
    // Period 0 and kQryCommand: the set-up write goes out once and carries the block receiver.
    const CAmpQryCmdFromGuiInfo info(0, kQryCommand, query.m_receiver);

    const DWORD queryId = AddQuery(setup, info);
    const DWORD jobId = m_queue.FindJobOfQuery(queryId)->m_jobId;
    // The slot is bound to the set-up job's id, and the job keeps that id when it is rebuilt into
    // the streaming read.
    RegisterSlot(SlotKey(query.m_address, slot), jobId);
    if (identical)
        identical->m_linkedPollJob = jobId;
    Wake();
    return static_cast<int>(queryId);
}

DWORD CDistManager::AddQuery(const CCompoundAmpMsg& command, const CAmpQryCmdFromGuiInfo& info, DWORD jobId, DWORD queryId)
{
    CAmpQryCmdJobDm* job = nullptr;
    if (command.m_width == 0)  // a write is never merged
        job = jobId ? m_queue.FindJob(jobId) : m_queue.FindIdenticalRead(command);
    if (!job) {
        job = new CAmpQryCmdJobDm(command, jobId ? jobId : NextId());
        job->DrawDueOffset();
        m_queue.Append(job);
    }
    CAmpQryCmdGuiRcvrInfo receiver(info, queryId ? queryId : NextId());
    receiver.m_deliveryTimer.Restart();
    // A new query that joins a read already at the link skips that answer, which was asked for
    // before it joined, and waits for the next one.
    receiver.m_joinedInFlight = jobId == 0 && !job->IsWrite() && job->m_state == kJobSubmitted;
    job->AddReceiver(receiver);
    m_queue.IndexQuery(receiver.m_queryId, job, receiver.m_receiver);
    // Run after every change of receivers, because the receivers shape the job's schedule.
    Recompute(job);
    return receiver.m_queryId;
}

DWORD CDistManager::RemoveQueryFromJob(DWORD queryId, bool* found)
{
    CAmpQryCmdJobDm* job = m_queue.FindJobOfQuery(queryId);
    if (!job)
        return 0;
    job->RemoveReceiver(queryId);
    m_queue.UnindexQuery(queryId);
    if (found)
        *found = true;
    // When the last receiver leaves, the job is taken off the queue and its id is returned, so the
    // caller can cancel it at the link after releasing the queue lock.
    if (job->m_receivers.IsEmpty()) {
        const DWORD jobId = job->m_jobId;
        m_queue.Remove(jobId);
        return jobId;
    }
    Recompute(job);
    return 0;
}

bool CDistManager::CancelQuery(DWORD queryId)
{
    bool found = false;
    DWORD emptiedJob;
    {
        CSingleLock lock(&m_queue.m_lock, TRUE);
        emptiedJob = RemoveQueryFromJob(queryId, &found);
    }
    // Subscriptions are kept apart from the queue, so an id found only there still counts as
    // found.
    if (m_notifications.Unsubscribe(queryId))
        found = true;
    if (emptiedJob)
        ReleaseJob(emptiedJob, true);
    Wake();  // a job that lost a receiver may fall due sooner
    return found;
}

namespace {
// An OSA-OSD write that sets up or stops a poll slot, not a value for the drive.
bool IsPollSlotSetUp(const CAmpCommand& job)
{
    int code = 0;
    int period = 0;
    int slot = 0;
    return DecodeBlockTransferQuery(job, code, period, slot) != 0;
}
}  // namespace

bool CDistManager::KeepWriteWithoutReceiver(DWORD queryId)
{
    CAmpQryCmdJobDm* job = m_queue.FindJobOfQuery(queryId);
    // The caller must hold the queue lock. Reads and slot set-ups return false, so the caller
    // cancels those instead.
    if (!job || !job->IsWrite() || IsPollSlotSetUp(*job))
        return false;
    if (CAmpQryCmdGuiRcvrInfo* info = job->FindReceiver(queryId))
        info->m_receiver = nullptr;
    m_queue.ForgetReceiverOfQuery(queryId);
    return true;
}

bool CDistManager::ForgetQuery(DWORD queryId)
{
    {
        CSingleLock lock(&m_queue.m_lock, TRUE);
        // A plain write is kept and only its subscription is dropped; anything else is cancelled
        // outright.
        if (!KeepWriteWithoutReceiver(queryId))
            return CancelQuery(queryId);
    }
    m_notifications.Unsubscribe(queryId);
    return true;
}

// Only the receiver's own queries are visited, in the order of their jobs, so
// emptied jobs are cancelled in the order the jobs were submitted.
void CDistManager::RemoveReceiver(const CDistMngrResponseReceiver* receiver)
{
    CList<DWORD> emptiedJobs;
    {
        CSingleLock lock(&m_queue.m_lock, TRUE);
        std::vector<std::pair<ULONGLONG, DWORD>> queries;  // (job's order, query id)
        for (const DWORD queryId : m_queue.QueriesOfReceiver(receiver))
            queries.emplace_back(m_queue.FindJobOfQuery(queryId)->m_order, queryId);
        std::sort(queries.begin(), queries.end());
        std::vector<DWORD> removed;
        // A write the user already asked for still reaches the drive when
        // its window goes; only its answer has nobody left to hear it.
        for (const auto& [order, queryId] : queries)
            if (!KeepWriteWithoutReceiver(queryId))
                removed.push_back(queryId);
        // Removal runs after the keep pass, in the same sorted order.
        for (const DWORD queryId : removed)
            if (const DWORD jobId = RemoveQueryFromJob(queryId, nullptr))
                emptiedJobs.AddTail(jobId);
    }
    m_notifications.UnsubscribeReceiver(receiver);
    // Cancellation at the link runs only after the queue lock is released.
    for (POSITION pos = emptiedJobs.GetHeadPosition(); pos;)
        ReleaseJob(emptiedJobs.GetNext(pos), true);
    Wake();
}

void CDistManager::ReleaseJob(DWORD jobId, bool cancel)
{
    {
        CSingleLock lock(&m_slotLock, TRUE);
        int key;
        // Frees the slot in both maps; the reverse entry goes only if it still names this job.
        if (m_slotOfJob.Lookup(jobId, key)) {
            m_slotOfJob.RemoveKey(jobId);
            DWORD slotJob;
            if (m_jobOfSlot.Lookup(key, slotJob) && slotJob == jobId)
                m_jobOfSlot.RemoveKey(key);
        }
    }
    // Without cancel only the slot is freed; this is used where the link has already finished with
    // the job.
    if (cancel && m_link)
        m_link->CancelJob(jobId);
}

// ---- synchronous access ----

int CDistManager::BeginSynchronousAccess()
{
    // The cycle stops first, so the link's queue can drain of the windows' reads.
    m_cycleLock.Lock();
    // No link counts as busy, so the caller gets kSyncLinkBusy and nothing stays locked.
    const int entered = m_link ? m_link->EnterSynchronousMode() : kSyncLinkBusy;
    if (IsSyncRefused(entered)) {
        // Refused: the windows go on being served; there is nothing to end.
        m_cycleLock.Unlock();
        return entered;
    }
    // The cycle lock stays held until EndSynchronousAccess; the depth lets an unmatched End return
    // without unlocking.
    ++m_synchronousDepth;
    return entered;
}

void CDistManager::EndSynchronousAccess()
{
    if (m_synchronousDepth == 0)
        return;
    --m_synchronousDepth;
    // Cycles may resume before the link has left synchronous mode.
    m_cycleLock.Unlock();
    if (m_link)
        m_link->LeaveSynchronousMode();
}

bool CDistManager::SendSynchronous(CAmpResponseMsg& response, const CCompoundAmpMsg& message)
{
    if (!m_link)
        return false;
    CAmpCommandList answeredSubs;
    // Only the first sub-command is sent, as a message of its own; if it goes unanswered, nothing
    // more is sent and response is left untouched.
    if (!message.m_subCommands.IsEmpty()) {
        const CAmpCommand& sub = message.m_subCommands.GetHead();
        CAmpMsg first(message.m_address, sub.m_code, sub.m_value, sub.m_width);
        CAmpResponseMsg subAnswer;
        if (!m_link->SendReceiveSynchronous(first, subAnswer, kSynchronousTimeoutMs))
            return false;
        answeredSubs.AddTail(CAmpCommand(subAnswer.m_code, subAnswer.m_value, subAnswer.m_width));
    }
    CAmpMsg own(message.m_address, message.m_code, message.m_value, message.m_width);
    CAmpResponseMsg answer;
    const int answered = m_link->SendReceiveSynchronous(own, answer, kSynchronousTimeoutMs);
    CAmpCommandList subs;
    // Keeps the sub-commands the caller already put in response and appends the answered one;
    // everything else is overwritten with the main answer, even when that answer timed out.
    subs.Copy(response.m_subCommands);
    subs.AddTail(&answeredSubs);
    response = answer;
    response.m_subCommands.Copy(subs);
    return answered != 0;
}

// ---- the cycle ----

void CDistManager::ExecCycle()
{
    // Held through all three steps, so synchronous access cannot run in the middle of a cycle.
    CSingleLock cycle(&m_cycleLock, TRUE);
    if (!m_link)
        return;
    SubmitDueJobs();
    TakeAnswers();
    Deliver();
    // Signals WaitForWrites callers only while one is waiting, after writes may have been
    // delivered and removed.
    if (m_writeWaiters.load() > 0)
        m_cycleEnded.SetEvent();
}

void CDistManager::Recompute(CAmpQryCmdJobDm* job)
{
    job->Recompute();
    m_queue.Schedule(job);
}

void CDistManager::SubmitDueJobs()
{
    CSingleLock lock(&m_queue.m_lock, TRUE);
    std::vector<CAmpQryCmdJobDm*> due;
    m_queue.TakeDueJobs(due);
    std::vector<CAmpQryCmdFromDistMngr> batch;
    batch.reserve(due.size());
    for (CAmpQryCmdJobDm* job : due) {
        // Only repeating jobs report lateness: time since the last submit minus the drawn due
        // offset, clamped at 0; e.g. 130 ms elapsed with offset 100 gives a sample of 30.
        if (!(job->m_flags & (kQryBlockTransfer | kQryOneShot))) {
            const long elapsedMs = static_cast<long>(std::floor(job->m_submitTimer.GetElapsedSeconds() * 1000.0));
            const long late = elapsedMs - job->m_dueOffset;
            m_link->AddQueryOvertimeSample(job->m_address, static_cast<DWORD>(late > 0 ? late : 0));
        }
        CAmpQryCmdFromDistMngr message;
        static_cast<CCompoundAmpMsg&>(message) = *job;
        message.m_jobId = job->m_jobId;
        message.m_jobFlags = job->m_flags;
        if (job->m_slotRelease) {
            // It streamed through a poll slot before: stop that first.
            ReleaseJob(job->m_jobId, true);
            job->m_slotRelease = 0;
        }
        batch.push_back(message);
        job->m_state = kJobSubmitted;
        // Restarted at each submit, so lateness and answer time are measured from the latest send.
        job->m_submitTimer.Restart();
        job->DrawDueOffset();
    }
    if (!batch.empty())
        m_link->SubmitJobs(batch);
}

void CDistManager::TakeAnswers()
{
    CList<CAmpResponseToDistMngr> backlog;
    // Deferred answers go first, in arrival order, before any new one is popped.
    backlog.Swap(m_deferredAnswers);
    while (!backlog.IsEmpty()) {
        CAmpResponseToDistMngr answer = backlog.RemoveHead();
        if (!TakeAnswer(answer)) {
            // The refused answer goes back first and the untried rest after it, so their order is
            // kept.
            m_deferredAnswers.AddTail(answer);
            m_deferredAnswers.AddTail(&backlog);
            return;
        }
    }
    CAmpResponseToDistMngr answer;
    while (m_link->PopResponse(answer)) {
        if (!TakeAnswer(answer)) {
            m_deferredAnswers.AddTail(answer);  // the rest wait too, to keep their order
            return;
        }
    }
}

bool CDistManager::TakeAnswer(CAmpResponseToDistMngr& answer)
{
    CSingleLock lock(&m_queue.m_lock, TRUE);
    // An answer for a job no longer queued, e.g. a cancelled one, is dropped and counts as taken.
    CAmpQryCmdJobDm* job = m_queue.FindJob(answer.m_jobId);
    if (!job)
        return true;
    // A write that is answered but not yet delivered refuses a second answer, which waits in
    // m_deferredAnswers until Deliver has passed on the first.
    if (job->IsWrite() && job->m_state == kJobAnswered)
        return false;
    job->m_roundTrip = answer.m_replyTime;
    job->m_answerTime = job->m_submitTimer.GetElapsedSeconds();
    job->m_responseInterval = job->m_responseTimer.GetElapsedSeconds();
    // Round trip, time since submit and time since the previous answer are kept for the monitor;
    // the last also goes out as m_queueTime.
    answer.m_queueTime = job->m_responseInterval;
    job->m_lastResponse = answer;
    // Every answer of a poll slot's data job is stream data, whether the
    // link hands it on as a block reply or as the reply to a read it made.
    if (answer.m_blockFlag || (job->m_flags & kQryPollData))
        job->m_blockResponses.Append(answer);
    job->m_responseTimer.Restart();
    ++job->m_answerCount;
    job->m_hasResponse = 1;
    job->m_state = kJobAnswered;
    for (POSITION r = job->m_receivers.GetHeadPosition(); r;) {
        CAmpQryCmdGuiRcvrInfo& info = job->m_receivers.GetNext(r);
        if (std::exchange(info.m_joinedInFlight, false))
            continue;
        info.m_pending = 1;
    }
    // Deliver looks only at jobs marked here.
    m_queue.MarkForDelivery(job);
    // Subscribers hear only answers without an error.
    if (answer.m_error == 0)
        m_notifications.Serve(answer);
    return true;
}

// Only jobs that took an answer, or hold one for a receiver whose period is
// now up, have anything to deliver; they are visited in submission order.
void CDistManager::Deliver()
{
    CSingleLock lock(&m_queue.m_lock, TRUE);
    CList<DWORD> oneShots;
    EndedJobs endedJobs;
    EndedJobs droppedJobs;  // removed without cancelling at the link
    std::vector<CAmpQryCmdJobDm*> marked;
    m_queue.TakeMarkedForDelivery(marked);
    std::vector<CDistMngrResponseReceiver*> streamReceivers;  // signalled once, after the batch
    for (CAmpQryCmdJobDm* job : marked) {
        // Jobs with no answer, or already ended or dropped earlier in this pass (e.g. by a
        // hand-over), are skipped.
        if (!job->m_hasResponse || endedJobs.Contains(job->m_jobId) || droppedJobs.Contains(job->m_jobId))
            continue;
        const long holdMs = DeliverJob(job, oneShots, streamReceivers);
        // A negative hold means no receiver is waiting; otherwise the job is looked at again when
        // its earliest held period runs out.
        if (holdMs >= 0)
            m_queue.HoldForDelivery(job, GetTickCount64() + static_cast<ULONGLONG>(holdMs));
        else
            m_queue.ReleaseHold(job);
        const WORD error = job->m_lastResponse.m_error;
        // A write ends after delivery unless it sets up a poll slot, which HandlePollSlotAnswer
        // ends, drops or rebuilds.
        if (job->IsWrite()) {
            if (!HandlePollSlotAnswer(job, endedJobs, droppedJobs))
                endedJobs.Add(job->m_jobId);
            continue;
        }
        if (IsFatal(error, IsEarly(error, job->m_flags))) {
            endedJobs.Add(job->m_jobId);
            continue;
        }
        if (job->m_state == kJobAnswered) {
            job->m_state = kJobReady;
            m_queue.Schedule(job);
            // Not sooner than a period after it last went: a link that answers
            // at once must not turn a job of no period into a busy loop.
            if (job->IsDue() && job->m_submitTimer.GetElapsedSeconds() * 1000.0 >= GetPeriod())
                m_dueOnDelivery = true;
        }
    }
    // Receivers leave only under the queue's lock, held here: each one is still there.
    for (CDistMngrResponseReceiver* receiver : streamReceivers)
        receiver->ReleaseResponseSignal();
    // Ended jobs are cancelled at the link; dropped ones, whose set-up failed, only leave the
    // queue.
    for (POSITION pos = endedJobs.order.GetHeadPosition(); pos;)
        EndJob(endedJobs.order.GetNext(pos), true);
    for (POSITION pos = droppedJobs.order.GetHeadPosition(); pos;)
        EndJob(droppedJobs.order.GetNext(pos), false);
    // One-shot queries leave their jobs last, after every answer is out.
    RemoveOneShots(oneShots);
}

long CDistManager::DeliverJob(CAmpQryCmdJobDm* job, CList<DWORD>& oneShots,
                              std::vector<CDistMngrResponseReceiver*>& streamReceivers)
{
    long holdMs = -1;
    CList<CAmpResponseToDistMngr> blockAnswers;
    CAmpResponseToDistMngr blockAnswer;
    // Stream data gathered since the last delivery is taken out once, so every block receiver gets
    // the same list.
    while (job->m_blockResponses.PopResponse(blockAnswer))
        blockAnswers.AddTail(blockAnswer);

    const CAmpResponseToDistMngr& last = job->m_lastResponse;
    const bool write = job->IsWrite();
    const bool early = IsEarly(last.m_error, job->m_flags);
    const bool fatal = IsFatal(last.m_error, early);
    for (POSITION r = job->m_receivers.GetHeadPosition(); r;) {
        CAmpQryCmdGuiRcvrInfo& info = job->m_receivers.GetNext(r);
        // A block receiver gets every stream answer in order, at once; its period is not applied.
        if (info.m_flags & kQryBlockTransfer) {
            info.m_pending = 0;
            if (info.m_receiver && !blockAnswers.IsEmpty()) {
                // Its signal is held through the batch and released once in Deliver.
                info.m_receiver->HoldResponseSignal();
                streamReceivers.push_back(info.m_receiver);
            }
            for (POSITION b = blockAnswers.GetHeadPosition(); b;) {
                CAmpResponseToGui response(blockAnswers.GetNext(b));
                response.m_queryId = info.m_queryId;
                response.m_write = write ? 1 : 0;
                if (info.m_receiver)
                    info.m_receiver->OnResponse(response);
            }
            continue;
        }
        // TakeAnswer sets pending; a receiver without it has already had this answer.
        if (!info.m_pending)
            continue;
        CAmpResponseToGui response(last);
        response.m_queryId = info.m_queryId;
        response.m_write = write ? 1 : 0;
        // The stopwatch sums its intervals in seconds; a hair keeps 0.05 s from reading 49 ms.
        const DWORD ms = static_cast<DWORD>(std::floor(info.m_deliveryTimer.GetElapsedSeconds() * 1000.0 + 1e-6));
        if (early) {
            info.NoteDelivery(ms);
        } else if (!write && !fatal) {
            if (info.m_flags & kQryOneShot) {
                oneShots.AddTail(info.m_queryId);
            } else if (!info.m_served || ms >= info.m_time) {
                // A first answer goes at once, so later ones follow the
                // answers' own pace instead of trailing them by a period.
                info.m_served = true;
                info.NoteDelivery(ms);
                response.m_queueTime = ms / 1000.0;
            } else {
                // Stays pending; gets the latest answer once its period is up.
                const long wait = HoldFor(job, static_cast<long>(info.m_time) - static_cast<long>(ms));
                // The job is looked at again at the soonest hold among its receivers.
                holdMs = holdMs < 0 ? wait : std::min(holdMs, wait);
                continue;
            }
        }
        // Writes, fatal errors and early time-outs reach every pending receiver regardless of its
        // period.
        info.m_pending = 0;
        // A write ends at its answer, a read at any answer but an early time-out (sent again).
        response.m_final = (info.m_flags & kQryOneShot) && !(info.m_flags & kQryNotify) && (write || !early);
        // A receiver cleared by KeepWriteWithoutReceiver gets nothing, yet its write still
        // completes.
        if (info.m_receiver)
            info.m_receiver->OnResponse(response);
    }
    return holdMs;
}

bool CDistManager::HandlePollSlotAnswer(CAmpQryCmdJobDm* job, EndedJobs& endedJobs, EndedJobs& droppedJobs)
{
    int polledCode = 0;
    int period = 0;
    int slot = 0;
    // Not a slot set-up: the caller ends the write as usual.
    if (!DecodeBlockTransferQuery(*job, polledCode, period, slot))
        return false;
    // Period 0 stops the slot: its streaming receivers are removed and the stop write itself ends.
    if (period == 0) {
        StopPolledRegister(job->m_address, static_cast<WORD>(polledCode), slot, endedJobs);
        endedJobs.Append(job->m_jobId);
    } else if (job->m_lastResponse.m_error != 0) {
        // A refused set-up frees its slot; the link is not asked to cancel.
        ReleaseJob(job->m_jobId, false);
        droppedJobs.Append(job->m_jobId);
    } else {
        // On success the set-up job becomes the streaming read and keeps both its id and its slot.
        RebuildAsPollJob(job, static_cast<WORD>(polledCode));
        HandOverLinkedJobs(job, endedJobs);
    }
    return true;
}

void CDistManager::RebuildAsPollJob(CAmpQryCmdJobDm* job, WORD polledCode)
{
    // Copied first, because the receiver list is cleared below.
    const CList<CAmpQryCmdGuiRcvrInfo> previous(job->m_receivers);
    job->m_code = polledCode;
    job->SetRead();
    job->m_subCommands.RemoveAll();
    // Reindexed as a read of the polled code, so later identical reads join it.
    m_queue.ReindexRead(job);
    job->m_receivers.RemoveAll();
    // With its flags cleared, the job counts as repeating, so SubmitDueJobs samples its lateness.
    job->m_flags = 0;
    job->m_hasResponse = 0;
    job->m_state = kJobReady;
    job->m_blockResponses.RemoveAll();
    for (POSITION pos = previous.GetHeadPosition(); pos;) {
        const CAmpQryCmdGuiRcvrInfo& old = previous.GetNext(pos);
        // Each receiver keeps its query id and period but becomes a block receiver marked
        // kQryPollData, so DeliverJob hands it each stream answer.
        CAmpQryCmdGuiRcvrInfo receiver(CAmpQryCmdFromGuiInfo(old.m_time, kQryBlockTransfer | kQryPollData, old.m_receiver),
                                       old.m_queryId);
        receiver.m_deliveryTimer.Restart();
        job->AddReceiver(receiver);
    }
    Recompute(job);
}

void CDistManager::HandOverLinkedJobs(CAmpQryCmdJobDm* job, EndedJobs& endedJobs)
{
    for (POSITION pos = m_queue.GetHeadPosition(); pos;) {
        CAmpQryCmdJobDm* linked = m_queue.GetNext(pos);
        if (linked == job || linked->m_linkedPollJob != job->m_jobId)
            continue;
        // Unlinked first, so a later hand-over does not visit it again.
        linked->m_linkedPollJob = 0;
        const CList<CAmpQryCmdGuiRcvrInfo> receivers(linked->m_receivers);
        for (POSITION r = receivers.GetHeadPosition(); r;) {
            const CAmpQryCmdGuiRcvrInfo& old = receivers.GetNext(r);
            linked->RemoveReceiver(old.m_queryId);
            // The moved receiver keeps its own flags, so it gets the streamed value at its own
            // period; its query index now points at the stream job.
            CAmpQryCmdGuiRcvrInfo moved(static_cast<const CAmpQryCmdFromGuiInfo&>(old), old.m_queryId);
            moved.m_deliveryTimer.Restart();
            job->AddReceiver(moved);
            m_queue.IndexQuery(old.m_queryId, job, old.m_receiver);
        }
        // A linked read left with no receivers is ended and cancelled at the link.
        if (linked->m_receivers.IsEmpty())
            endedJobs.Append(linked->m_jobId);
        else
            Recompute(linked);
    }
    Recompute(job);
}

void CDistManager::StopPolledRegister(int address, WORD polledCode, int slot, EndedJobs& endedJobs)
{
    DWORD slotJob = 0;
    {
        CSingleLock lock(&m_slotLock, TRUE);
        // The slot's own job, if any, is also stopped below.
        m_jobOfSlot.Lookup(SlotKey(address, slot), slotJob);
    }
    for (POSITION pos = m_queue.GetHeadPosition(); pos;) {
        CAmpQryCmdJobDm* job = m_queue.GetNext(pos);
        // A stop written as 0 names no register: the slot's own job is meant.
        const bool streamsIt = job->m_address == address && job->m_code == polledCode;
        // Only reads are touched: those of this register on this address, or the slot's own job.
        if (job->IsWrite() || !(streamsIt || (slotJob && job->m_jobId == slotJob)))
            continue;
        CList<DWORD> blockQueries;
        for (POSITION r = job->m_receivers.GetHeadPosition(); r;) {
            const CAmpQryCmdGuiRcvrInfo& info = job->m_receivers.GetNext(r);
            if (info.m_flags & kQryBlockTransfer)
                blockQueries.AddTail(info.m_queryId);
        }
        // Plain readers of the same register keep their job unchanged.
        if (blockQueries.IsEmpty())
            continue;
        for (POSITION q = blockQueries.GetHeadPosition(); q;) {
            const DWORD queryId = blockQueries.GetNext(q);
            job->RemoveReceiver(queryId);
            m_queue.UnindexQuery(queryId);
        }
        if (job->m_receivers.IsEmpty())
            endedJobs.Append(job->m_jobId);
        else
            Recompute(job);
    }
    // The slot is free to be set up again.
    CSingleLock lock(&m_slotLock, TRUE);
    // Frees the slot in both maps so that FindFreeSlot can offer it again.
    if (m_jobOfSlot.Lookup(SlotKey(address, slot), slotJob)) {
        m_jobOfSlot.RemoveKey(SlotKey(address, slot));
        m_slotOfJob.RemoveKey(slotJob);
    }
}

void CDistManager::EndJob(DWORD jobId, bool cancel)
{
    ReleaseJob(jobId, cancel);
    m_queue.Remove(jobId);
}

void CDistManager::RemoveOneShots(const CList<DWORD>& oneShots)
{
    // A job emptied here is released without a cancel, since its answer has already come.
    for (POSITION pos = oneShots.GetHeadPosition(); pos;)
        if (const DWORD jobId = RemoveQueryFromJob(oneShots.GetNext(pos), nullptr))
            ReleaseJob(jobId, false);
}

// ---- inspection ----

int CDistManager::GetJobCount() const
{
    CSingleLock lock(&m_queue.m_lock, TRUE);
    return m_queue.GetCount();
}

bool CDistManager::HasWriteJobs() const
{
    CSingleLock lock(&m_queue.m_lock, TRUE);
    for (POSITION pos = m_queue.GetHeadPosition(); pos;)
        if (m_queue.GetNext(pos)->IsWrite())
            return true;
    return false;
}

bool CDistManager::WaitForWrites(DWORD timeoutMs)
{
    // While this call waits, ExecCycle sets m_cycleEnded at the end of each cycle.
    ++m_writeWaiters;
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    bool left = HasWriteJobs();
    // Checks again after each cycle until no write is queued or the deadline passes, e.g. 500 ms
    // after entry for a timeout of 500; true only when no write is left.
    for (ULONGLONG now = GetTickCount64(); left && now < deadline; now = GetTickCount64()) {
        m_cycleEnded.Lock(static_cast<DWORD>(deadline - now));
        left = HasWriteJobs();
    }
    --m_writeWaiters;
    return !left;
}

DWORD CDistManager::FindJobOfQuery(DWORD queryId) const
{
    CSingleLock lock(&m_queue.m_lock, TRUE);
    const CAmpQryCmdJobDm* job = m_queue.FindJobOfQuery(queryId);
    // 0 when the query is unknown.
    return job ? job->m_jobId : 0;
}

bool CDistManager::GetJobInfo(DWORD jobId, CCompoundAmpMsg* command, WORD* period, BYTE* flags, int* receivers) const
{
    CSingleLock lock(&m_queue.m_lock, TRUE);
    const CAmpQryCmdJobDm* job = m_queue.FindJob(jobId);
    if (!job)
        return false;
    // Each null output pointer is skipped.
    if (command)
        *command = *job;
    if (period)
        *period = job->m_period;
    if (flags)
        *flags = job->m_flags;
    if (receivers)
        *receivers = job->m_receivers.GetCount();
    return true;
}

// ---- monitor ----

void CDistManager::SetMonitorQueue(CMonitorDistCenterQueryDataMapQ* queue)
{
    CSingleLock lock(&m_monitorLock, TRUE);
    m_monitorQueue = queue;
}

namespace {

// Truncates, e.g. 0.0129 s gives 12 ms.
DWORD ToMs(double seconds) { return static_cast<DWORD>(seconds * 1000.0); }

DWORD CommandKey(const CAmpQryCmdJobDm& job)
{
    if (job.m_subCommands.IsEmpty())
        return job.m_code;
    // Sub-command code in the high word, own code in the low word: sub 3 and code 7 give 196615.
    return static_cast<DWORD>(job.m_subCommands.GetHead().m_code) * 65536u + job.m_code;
}

LONG SubValue(const CAmpQryCmdJobDm& job)
{
    // 0 when there is no sub-command.
    return job.m_subCommands.IsEmpty() ? 0 : job.m_subCommands.GetHead().m_value;
}

}  // namespace

void CDistManager::PublishMonitorSnapshot()
{
    // Held throughout, so the target queue cannot be replaced while a snapshot is built and
    // published.
    CSingleLock monitor(&m_monitorLock, TRUE);
    if (!m_monitorQueue)
        return;
    // A new map on each call, appended to the monitor queue at the end.
    auto* snapshot = new CMonitorDistCenterQueryDataMap;
    {
        CSingleLock lock(&m_queue.m_lock, TRUE);
        for (POSITION pos = m_queue.GetHeadPosition(); pos;) {
            const CAmpQryCmdJobDm* job = m_queue.GetNext(pos);
            CMonitorDistCenterQueryData* record = nullptr;
            // Linear search for a record with the same address, command key and sub value, so jobs
            // that ask the same thing share one record.
            for (POSITION s = snapshot->GetStartPosition(); s && !record;) {
                DWORD id;
                CMonitorDistCenterQueryData* candidate;
                snapshot->GetNextAssoc(s, id, candidate);
                if (candidate->m_address == job->m_address && candidate->m_commandKey == CommandKey(*job) &&
                    candidate->m_subValue == SubValue(*job))
                    record = candidate;
            }
            // The first matching job in queue order supplies the record's figures; later jobs only
            // add their receivers.
            if (!record) {
                record = new CMonitorDistCenterQueryData;
                record->m_jobId = job->m_jobId;
                record->m_address = job->m_address;
                record->m_commandKey = CommandKey(*job);
                record->m_subValue = SubValue(*job);
                record->m_period = job->m_period;
                record->m_interval = ToMs(job->m_responseInterval);
                // An interval exists only from the second answer on.
                record->m_hasInterval = job->m_answerCount >= 2;
                record->m_roundTrip = ToMs(job->m_roundTrip);
                record->m_answerTime = ToMs(job->m_answerTime);
                record->m_lastValue = job->m_lastResponse.m_value;
                snapshot->SetAt(job->m_jobId, record);
            }
            for (POSITION r = job->m_receivers.GetHeadPosition(); r;) {
                const CAmpQryCmdGuiRcvrInfo& info = job->m_receivers.GetNext(r);
                CMonitorDistCenterRcvrData data;
                data.m_receiverName = info.m_receiver ? info.m_receiver->GetReceiverName() : CString("<NO-NAME>");
                data.m_address = job->m_address;
                data.m_queryId = info.m_queryId;
                data.m_time = info.m_time;
                data.m_lastInterval = info.m_lastInterval;
                data.m_hasInterval = info.HasInterval();
                // Keyed by query id, so each receiver appears once per record.
                record->m_receivers.SetAt(info.m_queryId, data);
            }
        }
    }
    m_monitorQueue->Append(snapshot);
}
