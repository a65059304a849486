// CQVXSerialCommPort: the communications module played over a serial line.
// It takes the link frames the communication manager writes, answers the
// module's own commands itself, turns every other command into one serial
// transaction with the addressed drive, and writes the outcome back as link
// frames. It also keeps the module's poll slots and probes lost drives.
#pragma once

#include <chrono>
#include <deque>
#include <unordered_map>

#include "comm/link/QVXCommPort.h"
#include "comm/serial/SerialDevicePort.h"
#include "foundation/DThread.h"
#include "foundation/HPTimer.h"
#include "foundation/RingBuff.h"

class CCommStatistics;

class CQVXSerialCommPort : public CQVXCommPort, public CDThread {
public:
    static constexpr int kRingBits = 12;
    static constexpr int kPollSlots = 132;  // drive address x 4 + slot
    static constexpr int kTransactionTimeoutMs = 200;
    static constexpr int kProbeTimeoutMs = 100;
    static constexpr int kMaxRequest = 8;
    static constexpr int kMaxReply = 7;

    CQVXSerialCommPort(const CString& portName, DWORD baudRate, BYTE dataBits, BYTE parity, BYTE stopBits);
    ~CQVXSerialCommPort() override;

    int Open() override { return Open(TRUE); }
    // Without the thread, the port only identifies drives (the interface chooser's test).
    int Open(BOOL startThread);
    int Close() override;
    int Write(int count, const BYTE* bytes) override;
    int Read(int maximum, BYTE* buffer) override;
    int IdentifyDrive(int address) override;
    int Purge(int what) override;
    int EnterSync() override;
    void LeaveSync() override;
    int GetPortKind() override { return 1; }
    bool AnswersUnheardRequests() override { return true; }
    bool WakesReader() override { return true; }

    void SetSilent(BOOL silent);
    // The manager's statistics, where retries and time-outs are counted.
    void SetStatistics(CCommStatistics* statistics) { m_statistics = statistics; }

    // One request to a drive: its bytes, padded to 8 on a multi-drop line.
    static int BuildRequest(int address, WORD code, LONG value, int width, bool multiDrop, BYTE* out);
    // The family a drive's version number tells.
    static int FamilyFromVersion(LONG version);

protected:
    int Step() override;
    int GetRestMs() override;
    unsigned long long ArrivalMark() override;
    bool AnswersProbe(int address, LONG& version) override;
    void OnDriveFound(int address, LONG version) override;

private:
    struct Outcome {
        bool ok = false;
        LONG value = 0;  // the value, or the error code on failure
        int width = 1;
        bool refused = false;  // address not connected: its error frame is written already
        std::chrono::steady_clock::time_point asked{};  // when its last try was written
    };

    // Transactions with the drives.
    Outcome Transaction(int address, WORD code, LONG value, int width, int timeoutMs, bool oneTry);
    int ReadReply(int timeoutMs, int& replyAddress, LONG& value, int& width);
    // Sleeps for the time the missing bytes of a begun reply (its first byte
    // given) take on the line, at most the time left.
    void WaitForRestOfReply(BYTE header, int held, double leftMs);
    std::chrono::steady_clock::time_point FirstLookAtReply(std::chrono::steady_clock::time_point sent, int address,
                                                           WORD code, int requestBytes);
    void LearnFromReply(int address, WORD code, int width);
    static DWORD ReplyKey(int address, WORD code) { return (static_cast<DWORD>(address) << 16) | code; }
    void DropLateReply();
    // Bytes that came while no request waited are a reply to an earlier one that came late:
    // dropped before the next request, and the drive's replies awaited that much longer.
    void DropStaleReply(int address);
    int ReplyTimeoutMs(int address, int timeoutMs) const;
    // A version read is the drive's own answer only when no reply to an earlier request
    // could still have been on its way.
    bool MayTrustVersion(std::chrono::steady_clock::time_point asked) const;
    bool IsClosing();
    bool IsSilent();

    // The module's side. A frame taken says where it stood among the bytes written to the port.
    bool TakeFrame(BYTE* frame, unsigned long long& arrival);
    bool HoldsWholeFrame();
    bool ReadFrameWaits();
    int PeekFrameHeader();  // under the transmit lock; -1 when empty
    // Milliseconds until the next poll slot or probe is due; -1 when none.
    int MsUntilTimedWork();
    void HandleFrame(const BYTE* frame, unsigned long long arrival);
    void HandleRead(int address, WORD code);
    void HandleWrite(int address, WORD code, LONG value, int width);
    void RunPeriodicPoll();
    void PollSlot(int address, int slot);
    void ProbeInTurn();

    // Frames for the communication manager.
    void WriteReplyFrame(int address, WORD code, LONG value, int width);
    void WriteErrorFrame(int address, WORD code, int error);
    void WriteTimeStampFrame();
    bool PutFrame(const BYTE* frame, int length, const char* key, const char* text);

    // Lost drives.
    void MarkLost(int address, unsigned long long askedAt);
    void UpdateCommStatus();

    void Alert(const char* key, const char* text, int level, int flags, int address = -1);
    void CountStatistic(int id, int address = -1);
    static void Trace(const char* text);

    CSerialDevicePort m_device;
    CRingBuff m_rxRing{kRingBits};
    CRingBuff m_txRing{kRingBits};
    // Bytes written to the transmit ring since the open, and taken from it (under the transmit lock).
    unsigned long long m_txWritten = 0;
    unsigned long long m_txTaken = 0;
    CMutex m_rxLock;
    CMutex m_txLock;
    CMutex m_transactionLock;
    std::chrono::steady_clock::time_point m_lineQuietUntil{};  // no request before this
    // The width of each register's last good reply, by drive and code (under
    // the transaction lock); forgotten whole when too many are kept.
    static constexpr size_t kRememberedReplyWidths = 4096;
    std::unordered_map<DWORD, BYTE> m_replyWidths;
    // By drive: how much later than the line allows its replies are whole.
    // A reply found whole takes a little off; one that was not adds much
    // more, so about one look in a hundred finds a reply still coming.
    static constexpr std::chrono::nanoseconds kLatenessFall{200};
    static constexpr std::chrono::nanoseconds kLatenessRise{20000};
    static constexpr std::chrono::nanoseconds kMaxLateness{200000};
    std::chrono::nanoseconds m_replyLateness[32] = {};
    int m_replyLooks = 0;  // the reads the last reply took
    // Replies that came after their request's time-out: when the last try went unanswered,
    // and how late each drive's replies have been seen to come (under the transaction lock).
    static constexpr int kMaxLateReplyMs = 2000;
    std::chrono::steady_clock::time_point m_lastUnansweredTry{};
    std::deque<std::chrono::steady_clock::time_point> m_owedReplies;  // unanswered tries, oldest first
    int m_lateReplyMs[32] = {};
    CHPTimer m_timeStampClock;
    DWORD m_timeStamps = 0;
    DWORD m_echo = 0;
    DWORD m_silent = 0;
    DWORD m_closing = 0;
    CMutex m_flagsLock;
    DWORD m_pollSlots[kPollSlots] = {};
    CHPTimer m_pollTimers[kPollSlots];
    DWORD m_polling = 1;
    CMutex m_pollLock;
    CHPTimer m_probeClock;
    CCommStatistics* m_statistics = nullptr;
};
