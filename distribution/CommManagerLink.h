// CCommManagerLink: binds the distribution manager to the communication manager.
#pragma once

#include "distribution/DistCommLink.h"

class CCommManager;

// Every override forwards to the CCommManager passed to the constructor; SetAnswerTaker reports
// true, so the distribution manager waits to be woken.
class CCommManagerLink : public CDistCommLink {
public:
    explicit CCommManagerLink(CCommManager& manager) : m_manager(manager) {}

    void SubmitJob(const CAmpQryCmdFromDistMngr& job) override;
    void SubmitJobs(const std::vector<CAmpQryCmdFromDistMngr>& jobs) override;
    int CancelJob(DWORD jobId) override;
    bool PopResponse(CAmpResponseToDistMngr& out) override;
    bool SetAnswerTaker(CDThread* taker) override;
    void AddQueryOvertimeSample(int address, DWORD lateMs) override;
    int EnterSynchronousMode() override;
    void LeaveSynchronousMode() override;
    int SendReceiveSynchronous(const CAmpMsg& message, CAmpResponseMsg& response, int timeoutMs) override;

private:
    // Held by reference and never deleted here: the communication manager must outlive this link.
    CCommManager& m_manager;
};
