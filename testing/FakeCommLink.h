// A stand-in for the communication manager: records what the distribution
// manager submits and cancels, and answers from a small register model when
// told to, so scheduling can be tested without a link or real time.
#pragma once

#include <deque>
#include <map>
#include <mutex>
#include <tuple>
#include <vector>

#include "distribution/DistCommLink.h"

// Stands in for the link by recording, under one mutex, every job submitted, every job id
// cancelled, every overtime sample and every synchronous message. It answers reads from
// m_registers, keyed by address, code and argument. Responses leave m_responses in FIFO order
// through PopResponse and enter it in three ways: auto-answer in SubmitJob, Queue, or
// AnswerAllSubmitted. The synchronous calls keep their own state through m_synchronous,
// m_enterAnswer, m_leaves and m_synchronousAnswers.
class FakeCommLink : public CDistCommLink {
public:
    void SubmitJob(const CAmpQryCmdFromDistMngr& job) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_submitted.push_back(job);
        // With m_autoAnswer set, each job's answer is queued at once, so the next PopResponse sees
        // it; m_answeredUpTo is not advanced here.
        if (m_autoAnswer)
            m_responses.push_back(AnswerFor(job));
    }
    int CancelJob(DWORD jobId) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_cancelled.push_back(jobId);
        // Always reports 1 and leaves any response already queued for that job in m_responses.
        return 1;
    }
    bool PopResponse(CAmpResponseToDistMngr& out) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // An empty queue returns false and leaves out unchanged.
        if (m_responses.empty())
            return false;
        out = m_responses.front();
        m_responses.pop_front();
        return true;
    }
    void AddQueryOvertimeSample(int address, DWORD lateMs) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_overtime.emplace_back(address, lateMs);
    }
    int EnterSynchronousMode() override
    {
        // Only the answer 1 counts as entering; any other value leaves m_synchronous false and is
        // handed back to the caller.
        m_synchronous = m_enterAnswer == 1;
        return m_enterAnswer;
    }
    void LeaveSynchronousMode() override
    {
        m_synchronous = false;
        ++m_leaves;
    }
    int SendReceiveSynchronous(const CAmpMsg& message, CAmpResponseMsg& response, int /*timeoutMs*/) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_synchronousSent.push_back(message);
        // The response starts as a copy of the request, so address, code and width echo it; only
        // width 0 gets a register value, looked up with argument -1.
        static_cast<CAmpMsg&>(response) = message;
        if (message.m_width == 0)
        {
            response.SetValueAuto(RegisterValue(message.m_address, message.m_code, -1));
            AsReceived(response);
        }
        // The return value follows m_synchronousAnswers alone, whatever the register holds.
        return m_synchronousAnswers ? 1 : 0;
    }

    // Answers as a drive would: a read gets the register's value, a write is echoed.
    CAmpResponseToDistMngr AnswerFor(const CAmpQryCmdFromDistMngr& job, WORD error = 0)
    {
        CAmpResponseToDistMngr answer;
        static_cast<CCompoundAmpMsg&>(answer) = job;
        answer.m_jobId = job.m_jobId;
        answer.m_error = error;
        // An answer carrying an error gets no value, only the echoed fields, job id and error.
        if (job.m_width == 0 && error == 0) {
            // The first subcommand's value selects the register, or -1 without subcommands, which
            // matches SetRegister's default argument.
            const LONG argument = job.m_subCommands.IsEmpty() ? -1 : job.m_subCommands.GetHead().m_value;
            answer.SetValueAuto(RegisterValue(job.m_address, job.m_code, argument));
            AsReceived(answer);
        }
        return answer;
    }
    // A link hands on the bytes it received, zero-extended.
    static void AsReceived(CAmpCommand& command)
    {
        // For example, value -2 becomes 254 at width 1 and 65534 at width 2; other widths keep the
        // full value.
        if (command.m_width == 1)
            command.m_value &= 0xFF;
        else if (command.m_width == 2)
            command.m_value &= 0xFFFF;
    }
    void SetRegister(int address, const char* mnemonic, LONG value, LONG argument = -1)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A second call with the same address, mnemonic and argument overwrites the first value.
        m_registers[{address, MnemonicToCode(mnemonic), argument}] = value;
    }
    // Takes no lock because SubmitJob, SendReceiveSynchronous and AnswerAllSubmitted call it while
    // holding m_mutex, which is not recursive; an unset key reads as 0.
    LONG RegisterValue(int address, int code, LONG argument)
    {
        auto it = m_registers.find({address, code, argument});
        return it == m_registers.end() ? 0 : it->second;
    }
    void Queue(const CAmpResponseToDistMngr& answer)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_responses.push_back(answer);
    }
    // Answers every job submitted since the last call.
    void AnswerAllSubmitted(WORD error = 0)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // For example, with 5 jobs submitted and m_answeredUpTo at 3, jobs 3 and 4 are answered
        // with the same error and the mark moves to 5.
        for (size_t i = m_answeredUpTo; i < m_submitted.size(); ++i)
            m_responses.push_back(AnswerFor(m_submitted[i], error));
        m_answeredUpTo = m_submitted.size();
    }
    std::vector<CAmpQryCmdFromDistMngr> Submitted()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Returns a copy, so a test can inspect it while other threads keep submitting.
        return m_submitted;
    }
    std::vector<DWORD> Cancelled()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_cancelled;
    }
    size_t SubmittedCount()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_submitted.size();
    }

    std::mutex m_mutex;
    bool m_autoAnswer = false;
    bool m_synchronous = false;
    int m_enterAnswer = 1;  // 1 enters; kSyncLinkBusy or kSyncLinkUnanswered refuse
    int m_leaves = 0;
    bool m_synchronousAnswers = true;
    std::vector<CAmpQryCmdFromDistMngr> m_submitted;
    // Index of the first submitted job that AnswerAllSubmitted has not yet answered.
    size_t m_answeredUpTo = 0;
    std::vector<DWORD> m_cancelled;
    std::deque<CAmpResponseToDistMngr> m_responses;
    std::vector<std::pair<int, DWORD>> m_overtime;
    std::vector<CAmpMsg> m_synchronousSent;
    std::map<std::tuple<int, int, LONG>, LONG> m_registers;
};
