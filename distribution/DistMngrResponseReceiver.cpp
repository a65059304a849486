/*
 * Queries are built into a CAmpQryCmdFromGui, stamped with this receiver and handed to the manager
 * (the one set, else the installed one), and each accepted id is kept in m_pending. The manager's
 * thread queues answers through OnResponse and signals unless the signal is held, and the owner's
 * thread takes them with GetNextResponse, which retires finished queries from m_pending. Cancel
 * and forget paths empty m_pending, tell the manager and then purge answers already queued under
 * those ids. The free functions pass synchronous access through to the installed manager.
 */
#include "distribution/DistMngrResponseReceiver.h"

#include <unordered_set>
#include <utility>
#include <vector>

#include "comm/link/SynchronousMode.h"
#include "distribution/DistManager.h"
#include "platform/core/SingleLock.h"

CDistMngrResponseReceiver::~CDistMngrResponseReceiver()
{
    // Writes already asked for still go out; the manager forgets this receiver.
    CancelReadQueries();
    // Also whatever entered the manager without passing through the pending map.
    if (CDistManager* manager = GetDistManager())
        manager->RemoveReceiver(this);
}

CDistManager* CDistMngrResponseReceiver::GetDistManager() const
{
    // May still be null when nothing is installed, so every caller checks.
    return m_distManager ? m_distManager : CDistManager::GetInstalled();
}

void CDistMngrResponseReceiver::OnResponse(const CAmpResponseToGui& response)
{
    {
        CSingleLock lock(&m_responseLock, TRUE);
        m_responses.AddTail(response);
        // While held, the answer is queued and the signal only marked as owed, for the last
        // ReleaseResponseSignal to give once.
        if (m_signalHolds > 0) {
            m_signalOwed = true;
            return;
        }
    }
    // Given after the scope has released m_responseLock, so a woken taker can lock it in
    // GetNextResponse at once.
    GiveResponseSignal();
}

void CDistMngrResponseReceiver::HoldResponseSignal()
{
    CSingleLock lock(&m_responseLock, TRUE);
    ++m_signalHolds;
}

void CDistMngrResponseReceiver::ReleaseResponseSignal()
{
    {
        CSingleLock lock(&m_responseLock, TRUE);
        // A release with no hold does nothing, so the count cannot go below zero; an inner release
        // of nested holds only counts down; the last one signals only if an answer came, and
        // exchange clears the owed flag in the same step. Example: two holds and three answers:
        // the first release takes 2 to 1 and returns, the second takes 1 to 0 and gives one
        // signal.
        if (m_signalHolds == 0 || --m_signalHolds > 0 || !std::exchange(m_signalOwed, false))
            return;
    }
    GiveResponseSignal();
}

void CDistMngrResponseReceiver::GiveResponseSignal()
{
    // The signal runs with m_signalLock held, so once SetResponseSignal has the lock, no earlier
    // signal is still running.
    CSingleLock lock(&m_signalLock, TRUE);
    if (m_responseSignal)
        m_responseSignal();
}

// Once it returns, no signal given before runs on: a taker may go.
void CDistMngrResponseReceiver::SetResponseSignal(std::function<void()> signal)
{
    CSingleLock lock(&m_signalLock, TRUE);
    m_responseSignal = std::move(signal);
}

int CDistMngrResponseReceiver::SubmitQuery(CAmpQryCmdFromGui& query)
{
    CDistManager* manager = GetDistManager();
    if (!manager)
        return -1;
    query.m_receiver = this;
    const int queryId = manager->SubmitQuery(query);
    // A zero id counts as a refusal too: only positive ids are recorded, and anything else is
    // returned as -1.
    if (queryId > 0) {
        CSingleLock lock(&m_pendingLock, TRUE);
        // The stored copy keeps the flags and receiver that CancelPending and GetNextResponse read
        // later.
        m_pending.SetAt(queryId, query);
    }
    return queryId > 0 ? queryId : -1;
}

int CDistMngrResponseReceiver::SendQuery(BYTE address, WORD code, WORD time, BYTE flags)
{
    CAmpQryCmdFromGui query;
    query.m_address = address;
    query.m_code = code;
    query.m_time = time;
    // kQryDefault is always ORed into the caller's flags.
    query.m_flags = static_cast<BYTE>(kQryDefault | flags);
    return SubmitQuery(query);
}

int CDistMngrResponseReceiver::SendCommand(BYTE address, WORD code, LONG value)
{
    CAmpQryCmdFromGui query;
    query.m_address = address;
    query.m_code = code;
    query.SetValueAuto(value);
    query.m_time = kCommandTimeHint;
    query.m_flags = kQryCommand;
    return SubmitQuery(query);
}

int CDistMngrResponseReceiver::SendQueryWithArgument(BYTE address, WORD code, WORD argumentCode, WORD argumentValue,
                                                     WORD time, BYTE flags)
{
    CAmpQryCmdFromGui query;
    query.m_address = address;
    query.m_code = code;
    query.AddCommand(argumentCode, static_cast<LONG>(argumentValue));
    query.m_time = time;
    query.m_flags = static_cast<BYTE>(kQryDefault | flags);
    return SubmitQuery(query);
}

int CDistMngrResponseReceiver::SendCommandWithArgument(BYTE address, WORD code, LONG value, WORD argumentCode,
                                                       WORD argumentValue)
{
    CAmpQryCmdFromGui query;
    query.m_address = address;
    query.m_code = code;
    query.SetValueAuto(value);
    query.AddCommand(argumentCode, static_cast<LONG>(argumentValue));
    query.m_time = kCommandTimeHint;
    query.m_flags = kQryCommand;
    return SubmitQuery(query);
}

int CDistMngrResponseReceiver::SendBlockQuery(BYTE address, WORD code, WORD periodMs)
{
    CAmpQryCmdFromGui query;
    query.m_address = address;
    query.m_code = code;
    // For a block transfer the time field carries the period in ms.
    query.m_time = periodMs;
    query.m_flags = kQryBlockTransfer;
    return SubmitQuery(query);
}

void CDistMngrResponseReceiver::CancelQuery(int queryId)
{
    {
        CSingleLock lock(&m_pendingLock, TRUE);
        m_pending.RemoveKey(queryId);
    }
    if (CDistManager* manager = GetDistManager())
        manager->CancelQuery(static_cast<DWORD>(queryId));
}

void CDistMngrResponseReceiver::ForgetQuery(int queryId)
{
    {
        CSingleLock lock(&m_pendingLock, TRUE);
        m_pending.RemoveKey(queryId);
    }
    if (CDistManager* manager = GetDistManager())
        manager->ForgetQuery(static_cast<DWORD>(queryId));
    // Unlike CancelQuery, answers already queued for this id are dropped as well.
    DropQueuedResponses({queryId});
}

void CDistMngrResponseReceiver::ForgetAllQueries()
{
    std::vector<int> forgotten;
    {
        CSingleLock lock(&m_pendingLock, TRUE);
        // Ids are collected under m_pendingLock and the answers are dropped after it is released,
        // so the pending and response locks are never held together here.
        for (POSITION pos = m_pending.GetStartPosition(); pos;) {
            int queryId;
            CAmpQryCmdFromGui query;
            m_pending.GetNextAssoc(pos, queryId, query);
            forgotten.push_back(queryId);
        }
        m_pending.RemoveAll();
    }
    // Also whatever entered the manager without passing through the pending map.
    if (CDistManager* manager = GetDistManager())
        manager->RemoveReceiver(this);
    DropQueuedResponses(forgotten);
}

void CDistMngrResponseReceiver::CancelAllQueries()
{
    CancelPending(false);
}

void CDistMngrResponseReceiver::CancelReadQueries()
{
    CancelPending(true);
}

void CDistMngrResponseReceiver::CancelPending(bool readsOnly)
{
    std::vector<int> cancelled;
    {
        CSingleLock lock(&m_pendingLock, TRUE);
        CDistManager* manager = GetDistManager();
        for (POSITION pos = m_pending.GetStartPosition(); pos;) {
            int queryId;
            CAmpQryCmdFromGui query;
            m_pending.GetNextAssoc(pos, queryId, query);
            // Skipped writes are still removed by RemoveAll below. Their later replies are queued,
            // but they are no longer pending.
            if (readsOnly && !query.IsRead())
                continue;
            if (manager)
                manager->CancelQuery(static_cast<DWORD>(queryId));
            cancelled.push_back(queryId);
        }
        m_pending.RemoveAll();
    }
    DropQueuedResponses(cancelled);
}

// Answers that came before the cancel but were not taken yet belong to what was
// cancelled (the drive before a change of drive, say): nobody may read them now.
void CDistMngrResponseReceiver::DropQueuedResponses(const std::vector<int>& queryIds)
{
    if (queryIds.empty())
        return;
    // A set keeps each lookup constant however many ids there are.
    const std::unordered_set<int> cancelled(queryIds.begin(), queryIds.end());
    CSingleLock lock(&m_responseLock, TRUE);
    for (POSITION pos = m_responses.GetHeadPosition(); pos;) {
        // The position is saved before GetNext advances pos, so RemoveAt deletes this node and the
        // walk goes on from the next one.
        const POSITION at = pos;
        const int queryId = static_cast<int>(m_responses.GetNext(pos).m_queryId);
        if (cancelled.count(queryId) != 0)
            m_responses.RemoveAt(at);
    }
}

bool CDistMngrResponseReceiver::GetNextResponse(CAmpResponseToGui& out)
{
    {
        CSingleLock lock(&m_responseLock, TRUE);
        if (m_responses.IsEmpty())
            return false;
        out = m_responses.RemoveHead();
    }
    // Kept, every single read a long-lived receiver ever made would stay pending,
    // and be cancelled again at each restart. A stream's set-up answers under the
    // stream's own id: the stream stays pending.
    if (out.m_final) {
        CSingleLock lock(&m_pendingLock, TRUE);
        const int queryId = static_cast<int>(out.m_queryId);
        const CAmpQryCmdFromGui* query = m_pending.PLookup(queryId);
        // Only a final answer of a query that is not a block transfer retires it. An id that is no
        // longer pending, such as a write kept after CancelReadQueries, is simply passed over.
        if (query && !(query->m_flags & kQryBlockTransfer))
            m_pending.RemoveKey(queryId);
    }
    return true;
}

int CDistMngrResponseReceiver::GetPendingCount() const
{
    CSingleLock lock(&m_pendingLock, TRUE);
    return m_pending.GetCount();
}

int CDistMngrResponseReceiver::GetResponseCount() const
{
    CSingleLock lock(&m_responseLock, TRUE);
    return m_responses.GetCount();
}

bool BeginSynchronousDriveAccess(int* refusal)
{
    CDistManager* manager = CDistManager::GetInstalled();
    // Without a manager, entered is 0, which is no refusal: *refusal reads 0 and the result is
    // false.
    const int entered = manager ? manager->BeginSynchronousAccess() : 0;
    if (refusal)
        *refusal = IsSyncRefused(entered) ? entered : 0;
    // True only when a manager lent the link; then an EndSynchronousDriveAccess must follow.
    return manager && !IsSyncRefused(entered);
}

void EndSynchronousDriveAccess()
{
    if (CDistManager* manager = CDistManager::GetInstalled())
        manager->EndSynchronousAccess();
}

bool SendSynchronousMessage(const CCompoundAmpMsg& message, CAmpResponseMsg& response)
{
    CDistManager* manager = CDistManager::GetInstalled();
    // False without an installed manager, with response left as it was.
    return manager && manager->SendSynchronous(response, message);
}
