// CCommManager: the worker thread that owns the drive link. Every millisecond
// it reads the port into the receive ring, parses and dispatches the replies,
// frames the jobs not yet sent, sends raw blocks, flushes the transmit ring,
// times out jobs and leaves the finished responses for the distribution
// manager. It also opens and closes the link and offers a synchronous mode.
#pragma once

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "comm/link/AmpQryCmdJobCmQueue.h"
#include "comm/protocol/AmpResponseToDistMngrList.h"
#include "comm/link/CommLinkSettings.h"
#include "comm/link/DataErrorBurst.h"
#include "comm/link/SynchronousMode.h"
#include "comm/trace/CommManagerTraceClientList.h"
#include "comm/trace/CommStatistics.h"
#include "comm/link/DriveAssignment.h"
#include "comm/link/MapIntToStringLockable.h"
#include "comm/link/QvxBlockDataList.h"
#include "foundation/DThread.h"
#include "foundation/HPTimer.h"
#include "foundation/RingBuff.h"
#include "platform/core/Event.h"

class CCommPortFactory;
class CQVXCommPort;

// Outcome of the drive scan.
enum DriveScanResult : int {
    kScanFound = 0,
    kScanNone = 1,
    kScanFailed = 2,
    kScanRefused = 3,
};

// Mode bits: which kinds of queued jobs the drives are set up for.
enum CommModeBits : BYTE {
    kModeBlockTransfers = 0x01,
    kModeTimeStamps = 0x02,
};

// How long opening waits for a drive line to fall quiet: a line counts as
// quiet after quietMs without a byte; the start-up and set-up waits give up
// after their limits.
struct CommSettleLimits {
    int quietMs = 200;
    int startupMs = 3000;
    int setupMs = 5000;
    // Entering synchronous mode waits for every queued read to be answered or to
    // time out by its own time-out (looked for once a second); this is the
    // allowance beyond that for a cycle that runs late.
    int syncQueueMs = 1000;
    // A read unanswered this long after it was written, on a line that has answered
    // nothing meanwhile or a request written after it, was lost: a working line answers
    // far sooner (a synchronous request gives up after as long). It is written again,
    // once each such span, until its own time-out.
    int overdueReadMs = 1000;
    // A line that has answered nothing this long while requests wait is silent: a read
    // it lost again is answered "Drive off-line", and the status lamp shows the silence
    // until the next answer.
    int lineSilentMs = 1500;
};


class CCommManager : public CDThread {
public:
    static constexpr int kRingBits = 11;
    static constexpr int kSyncRingBits = 10;

    CCommManager();
    ~CCommManager() override;

    // The distribution manager's side.
    void SubmitJob(const CAmpQryCmdFromDistMngr& job);
    // Queues the jobs in order and wakes the cycle once for them all.
    void SubmitJobs(const std::vector<CAmpQryCmdFromDistMngr>& jobs);
    int CancelJob(DWORD jobId);
    CAmpResponseToDistMngrList& GetResponseList() { return m_responses; }
    // The thread that takes the responses, woken whenever one is left for it.
    void SetResponseTaker(CDThread* taker) { m_responseTaker = taker; }
    void AddRawBlock(const BYTE* bytes, int count);

    BOOL AddClient(CCommManagerTraceClient* client) { return m_traceClients.AddClient(client); }
    void RemoveClient(CCommManagerTraceClient* client) { m_traceClients.RemoveClient(client); }

    CString GetPortName();
    void SetPortFactory(CCommPortFactory* factory) { m_portFactory = factory; }

    // Synchronous mode: the cycle stops and one caller talks to the port. The
    // thread that entered it leaves it. Entering waits until the job queue is empty:
    // a read lost on a line that went dead is asked again by the cycle's rule for lost
    // reads, and ends with that answer, or, on a line still dead, with its own time-out. A queue
    // left holding only streams is refused at once (kSyncLinkBusy): they never end by
    // themselves; reads still queued past their time-outs give kSyncLinkUnanswered.
    // Refused, the cycle runs on.
    int EnterSynchronousMode();
    void LeaveSynchronousMode();
    // 1 with the first reply of the message's drive and code that arrives within
    // timeoutMs of the request; 0 and error 512 in the response when none did.
    int SendReceiveSynchronous(const CAmpMsg& message, CAmpResponseMsg& response, int timeoutMs);

    // Opening and closing the link. Open answers non-zero when communications opened.
    int OpenCommunications(const CCommLinkSettings& settings);
    int OpenDemoCommunications();
    void CloseCommunications();
    void SetSettleLimits(const CommSettleLimits& limits) { m_settle = limits; }
    BOOL IsOpen() const;
    BOOL IsDemo() const;
    // The drive scan; with a message box when asked.
    int DetectDrives(BOOL showResult);
    static CString DriveTypeText(int code);

    void SetReadBackOption(BOOL on);
    BOOL GetReadBackOption();
    BYTE GetMode() const { return m_mode; }

    // The frame layer. A null ring is the manager's own (transmit or receive).
    int WriteFrame(const CAmpMsg& message, BOOL lockTransmit = TRUE, CRingBuff* ring = nullptr);
    int WriteJob(CAmpQryCmdJobCm& job);
    int ReadFrame(CRingBuff* ring, CAmpMsg& message);
    int ParseFrame(CAmpResponseMsg& response, CRingBuff* ring = nullptr);
    int DispatchResponse(const CAmpResponseMsg& message);

    CCommStatistics& GetStatistics() { return m_statistics; }
    CMapIntToStringLockable& GetDriveNames() { return m_driveNames; }
    CAmpQryCmdJobCmQueue& GetJobQueue() { return m_jobs; }
    CRingBuff& GetTransmitRing() { return m_txRing; }
    CRingBuff& GetReceiveRing() { return m_rxRing; }
    int GetRawBlockCount() { return m_rawBlocks.GetCount(); }

    // 1 while a link is open.
    static int GetLinkState();

protected:
    void OnStart() override;
    int Step() override;
    int GetRestMs() override;
    bool HasUnsentJob();
    static constexpr double kTimeoutCheckSeconds = 1.0;  // sent jobs are looked at for time-outs this often

    // Takes ownership of an opened port; derived classes that bring their
    // own link use it in place of the open operations.
    void AttachPort(CQVXCommPort* port, BOOL open);
    int RunStartupSequence();
    int SetUpDrives();
    int ReadPort(int waitMs);
    void FlushTransmit();

private:
    // The rest the jobs, blocks and port allow, bad bytes aside.
    int RestForWork();
    // 0 once the queue is empty, else the refusal.
    int WaitForEmptyQueue();
    // Milliseconds until every queued read has been answered or timed out, allowance included.
    long long MsUntilReadsEnd();
    // Marks every read the line lost to be written again; ms until the next one may
    // fall overdue, -1 when none can.
    long long AskLostReadsAgain();
    void NoteLostReadLook(long long ms);
    // Shows the line silent on the status lamp, or answering again.
    void ShowLineSilent(bool silent);
    // True when every queued job is a running stream (a block transfer).
    bool OnlyStreamsQueued();
    void NoteQueueEmptied();
    void WriteSynchronousRequest(const CAmpMsg& message);
    void DropUnexpectedReply(const CAmpResponseMsg& reply);
    // Lets answers already on their way arrive before the line is used alone.
    void SettleLine(int ms);
    void ReportCycleValues();
    void UpdateModeBits();
    void WriteUnsentJobs();
    void SendRawBlocks();
    void CheckTimeouts();
    void TimeOutJob(CAmpQryCmdJobCm& job);
    void AnswerWithError(const CAmpQryCmdJobCm& job, WORD error);

    // False when the job was answered with an error instead.
    bool QueueJob(const CAmpQryCmdFromDistMngr& job);
    void WakeForQueuedJob();
    void AppendErrorResponse(const CAmpQryCmdFromDistMngr& job, WORD error);
    void PostResponse(const CAmpResponseToDistMngr& response);
    void WakeTaker();
    int FrameBytesNeeded(const CAmpMsg& message, BOOL readBack);
    int PutFrame(const CAmpMsg& message, CRingBuff& ring, BOOL readBack);
    void WriteEncoded(const CAmpMsg& message, CRingBuff& ring);
    void ReportTransmitOverflow();
    void ReportFrameError(int result, const CAmpMsg& frame, bool namesDrive);
    int ReadTimeStamp(CAmpResponseMsg& response, CRingBuff& ring, const CAmpMsg& reply, CAmpMsg& stamp, bool& stamped);
    void QueueBlockFollowUp(const CAmpResponseToDistMngr& response, const CAmpResponseMsg& reply);

    void SendStartupFrame(int address, WORD code, LONG value, BYTE width);
    // Reads until the line has been quiet for 200 ms; false when data still
    // came after the given time.
    bool WaitForQuietLine(int maxMs);
    void ParseAndDispatchAll();
    void CollectAnsweringDrives(const CList<CDriveAssignment>& assignments, CMapIntToStringLockable::NameMap& answered);
    int ScanDrives(CString& report);
    void ClosePort();
    void EmptyQueues();
    void SetLinkState(int state);
    int FinishOpen(int opened);

    CCommStatistics m_statistics;
    CMapIntToStringLockable m_driveNames;
    CCommManagerTraceClientList m_traceClients;
    CAmpQryCmdJobCmQueue m_jobs;
    CQvxBlockDataList m_rawBlocks;
    CAmpResponseToDistMngrList m_responses;
    CRingBuff m_txRing{kRingBits};
    CRingBuff m_rxRing{kRingBits};
    CHPTimer m_timeoutClock;
    CHPTimer m_flushClock;
    CHPTimer m_bytesInClock;
    CHPTimer m_bytesOutClock;
    CMutex m_txLock;
    CMutex m_optionLock;
    CMutex m_cycleLock;
    CEvent m_queueEmptied;  // auto-reset: set by whoever leaves the job queue empty

    CQVXCommPort* m_port = nullptr;
    CCommPortFactory* m_portFactory = nullptr;
    std::atomic<BYTE> m_mode{0};
    std::atomic<BOOL> m_open{FALSE};
    BOOL m_readBack = FALSE;
    std::atomic<BOOL> m_demo{FALSE};
    std::atomic<BOOL> m_synchronous{FALSE};
    bool m_unexpectedReported = false;  // the synchronous caller's thread only
    std::atomic<CDThread*> m_responseTaker{nullptr};
    // Set for the span of a cycle: responses it leaves wake the taker once, at its end.
    std::atomic<std::thread::id> m_cycleThread{};
    bool m_takerWakeOwed = false;  // the cycle's thread only
    // The last read filled the buffer or the ring: more may wait in the port.
    bool m_portMayHoldMore = false;
    // Raised by the port while an answer is on its way: its arrival runs the cycle.
    std::atomic<bool> m_portAnswerUnderway{false};
    DWORD m_bytesIn = 0;
    DWORD m_bytesOut = 0;
    int m_requestedLinkType = -1;
    CommSettleLimits m_settle;
    // The cycle's thread, or whoever holds the link alone (start-up, synchronous mode).
    CDataErrorBurst m_burst;
    unsigned long long m_askCount = 0;  // requests written; under the queue's lock
    // When a read may next fall overdue (the cycle's thread); none while unset.
    bool m_lostLookSet = false;
    bool m_lineShownSilent = false;  // the cycle's thread
    std::chrono::steady_clock::time_point m_lostLookAt{};
};
