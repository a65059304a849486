// CQVXCommPort: the link port through which the communication manager moves
// bytes. The manager owns one while communications are open.
#pragma once

#include <atomic>
#include <vector>

#include "platform/core/Event.h"
#include "platform/core/Mutex.h"
#include "platform/core/String.h"

class CDThread;

class CQVXCommPort {
public:
    // Read buffers the manager offers.
    static constexpr int kReadChunk = 4100;

    CQVXCommPort() = default;
    virtual ~CQVXCommPort() = default;
    CQVXCommPort(const CQVXCommPort&) = delete;
    CQVXCommPort& operator=(const CQVXCommPort&) = delete;

    virtual int Open() = 0;
    virtual int Close() = 0;
    virtual CString GetName();
    // Non-zero on success.
    virtual int Write(int count, const BYTE* bytes) = 0;
    // Bytes received so far, at most maximum; 0 when none.
    virtual int Read(int maximum, BYTE* buffer) = 0;
    // 2, 4 or 8 name a drive's kind; 0 none, -2 time-out, 1 and 16 refuse, -1 failure.
    virtual int IdentifyDrive(int address) = 0;
    virtual int Purge(int what) = 0;
    virtual int EnterSync() { return 1; }
    virtual void LeaveSync() {}
    virtual int GetPortKind() { return 0; }
    // The port talks to the drives itself and answers a request its drive did not hear
    // (after its own tries); a request waiting in it may still reach the drive later.
    virtual bool AnswersUnheardRequests() { return false; }
    // The size of the next read for a port that hands over whole datagrams
    // (a read with a smaller buffer drops it); 0 for a byte stream.
    virtual int NextReadSize() { return 0; }
    // Whether answers are still on their way: 1 yes, 0 none until something is
    // written (a simulator with every frame answered), -1 the port cannot tell
    // (a real line), so its quiet is waited for as silence.
    virtual int PendingAnswers() { return -1; }
    // For the reader's rest: ms until the port has answers nobody asked for
    // (a simulated stream's batch), which the reader's next Read then hands
    // over; -1 when none fall due (or the port wakes the reader for them).
    virtual int MsUntilUnaskedAnswers() { return -1; }

    // The thread that reads this port, woken when bytes arrive for Read. A
    // port that wakes it answers true to WakesReader; with any other port
    // the reader keeps looking every cycle.
    void SetReader(CDThread* reader) { m_reader = reader; }
    virtual bool WakesReader() { return false; }
    // A flag of the reader's that the port raises while an answer it will hand
    // over (and so wake the reader with) is on its way; null for none. Work
    // for the reader meanwhile can wait for that wake.
    void SetAnswerFlag(std::atomic<bool>* underway) { m_answerUnderway = underway; }
    // For a caller that reads the port itself (opening the link, synchronous
    // mode): returns when bytes arrived (or, on a port that can tell, its
    // answers are all in) since the last such return, or when the time is up.
    // A port that does not wake its reader cannot say; it is looked at again
    // after a millisecond.
    void WaitForArrival(int ms);

    void SetName(const CString& name);
    BYTE GetOpenState();
    void SetOpenState(BYTE state);

    // Drives the port found silent. Only a port that talks to the drives itself
    // marks them (the network module and the demo simulator answer for theirs).
    int GetLostDriveCount();
    bool IsDriveLost(int address);

    // The one rule for a request to a drive marked lost, on every line kind: it
    // goes once the drive answers a probe. A request that was already waiting
    // when the drive last failed one (or the request that found it silent)
    // takes that outcome; a later one probes it first. True: send it; false:
    // answer it "Drive off-line". `arrival` orders the requests as they came
    // (ArrivalMark's count when the request arrived).
    bool MayAskDrive(int address, unsigned long long arrival);

protected:
    // Probes a lost drive now; true when it answered and is no longer lost.
    bool ProbeLostDrive(int address);
    // The next lost drive for the periodic probe, in turn; -1 when none.
    int NextDriveToProbe();
    // Lost drives, as the port finds them.
    void NoteDriveLost(int address, unsigned long long mark);
    void ForgetLostDrives();
    // What the port needs of the line for the rule: a count that orders the
    // requests as they arrive, and a probe (true with the drive's version when it answered).
    virtual unsigned long long ArrivalMark() { return 0; }
    virtual bool AnswersProbe(int /*address*/, LONG& /*version*/) { return false; }
    // The drive answered a probe and is off the lost list.
    virtual void OnDriveFound(int /*address*/, LONG /*version*/) {}

    // Bytes arrived for Read: ends a wait for arrival and wakes the reader thread.
    void WakeReader();
    // Ends a wait for arrival without bytes: a port that tells its pending answers has none left.
    void EndArrivalWait() { m_arrival.SetEvent(); }
    // Raised before the wait for an answer, lowered before the answer goes to the reader.
    void NoteAnswerUnderway(bool underway);

    CString m_name;
    BYTE m_openState = 0;
    CMutex m_lock;  // guards the open state and the name
    std::atomic<CDThread*> m_reader{nullptr};
    std::atomic<std::atomic<bool>*> m_answerUnderway{nullptr};
    CEvent m_arrival;  // auto-reset: an arrival before the wait is kept for it

private:
    struct LostDrive {
        int address;
        unsigned long long answeredUpTo;  // requests that arrived before this mark take the last probe's "no"
    };
    bool FindLost(int address, unsigned long long* answeredUpTo);
    std::vector<LostDrive> m_lostDrives;  // in the order they were lost
    size_t m_probeCursor = 0;
    CMutex m_lostLock;
};
