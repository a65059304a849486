/*
 * Forwards each CDistCommLink call to the CCommManager it was built with, reaching the response
 * list and the statistics through that manager's accessors.
 */
#include "distribution/CommManagerLink.h"

#include "comm/link/CommManager.h"

void CCommManagerLink::SubmitJob(const CAmpQryCmdFromDistMngr& job) { m_manager.SubmitJob(job); }

void CCommManagerLink::SubmitJobs(const std::vector<CAmpQryCmdFromDistMngr>& jobs) { m_manager.SubmitJobs(jobs); }

int CCommManagerLink::CancelJob(DWORD jobId) { return m_manager.CancelJob(jobId); }

bool CCommManagerLink::PopResponse(CAmpResponseToDistMngr& out) { return m_manager.GetResponseList().PopResponse(out); }

void CCommManagerLink::AddQueryOvertimeSample(int address, DWORD lateMs)
{
    // Stored under kStatQueryOvertime with the drive address as the sample's key.
    m_manager.GetStatistics().AddSample(kStatQueryOvertime, lateMs, address);
}

int CCommManagerLink::EnterSynchronousMode() { return m_manager.EnterSynchronousMode(); }

void CCommManagerLink::LeaveSynchronousMode() { m_manager.LeaveSynchronousMode(); }

int CCommManagerLink::SendReceiveSynchronous(const CAmpMsg& message, CAmpResponseMsg& response, int timeoutMs)
{
    return m_manager.SendReceiveSynchronous(message, response, timeoutMs);
}

bool CCommManagerLink::SetAnswerTaker(CDThread* taker)
{
    m_manager.SetResponseTaker(taker);
    // Always true: the manager is given the thread to wake, so the distribution manager rests
    // instead of polling.
    return true;
}
