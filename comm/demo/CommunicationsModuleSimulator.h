// CCommunicationsModuleSimulator: the demo link. A port that answers the
// communication manager's frames from an in-memory module with two drives,
// on the writer's thread as they are written. What falls due unasked (a
// stream's batches) goes when the reader reads, the reader resting until
// then; only while no reader rests for it (none yet, or a synchronous caller)
// does the simulator's own thread wake for it. Drive families and menu updates come from the
// application's link services. Its model advances in fixed 20 ms cycles, run
// when something asks: a written frame or a stream's batch falling due catches
// up the cycles missed since the last, each at its own module time.
#pragma once

#include <map>
#include <utility>

#include <array>
#include <atomic>
#include <chrono>

#include "comm/demo/DemoLoopModel.h"
#include "comm/demo/DemoProfileRun.h"
#include "comm/demo/DemoRegisterModel.h"
#include "comm/link/QVXCommPort.h"
#include "foundation/DThread.h"
#include "foundation/HPTimer.h"
#include "foundation/RingBuff.h"

class CCommunicationsModuleSimulator : public CQVXCommPort, public CDThread {
public:
    CCommunicationsModuleSimulator();
    ~CCommunicationsModuleSimulator() override;

    int Open() override;
    int Close() override;
    int Write(int count, const BYTE* bytes) override;
    int Read(int maximum, BYTE* buffer) override;
    int IdentifyDrive(int address) override;
    // Drops the answers delivered but not yet read, as a line purge drops received bytes.
    int Purge(int what) override;
    int EnterSync() override;
    void LeaveSync() override;
    bool WakesReader() override { return true; }
    int PendingAnswers() override;
    int MsUntilUnaskedAnswers() override;

    // One cycle of the simulator at the clock's time: handle written frames, move the drives, answer.
    void RunCycle();
    CDemoRegisterModel& Model() { return m_model; }
    // Test hook: writes of code at address answer error (0 ends it) and store nothing.
    void FailWrites(int address, int code, int error);

protected:
    int Step() override;
    int GetRestMs() override;

private:
    struct Frame {
        int address;
        int width;
        int code;
        LONG value;
    };

    void AnswerWritten();
    // On the reader's thread: the stream's batch, once its time has come.
    void HandOverDueBatch();
    int MsUntilNextBatch();
    // One cycle at m_cycleMs; written frames are handled only when takeInput.
    void CycleAt(bool takeInput);
    // The cycles of the fixed grid due by nowMs, before a frame's cycle at nowMs when withInput.
    void CatchUp(LONG nowMs, bool withInput);
    // Module time of the next cycle the thread must run unasked, or -1 for none.
    LONG NextUnaskedCycleMs();
    LONG NextSampleCycleMs();
    LONG HandOverCycleMs();
    LONG ModuleClockMs();
    // False when no frame was waiting.
    bool HandleInput();
    size_t HandleFrame(const BYTE* bytes, size_t available);
    void HandleRead(const Frame& frame);
    void HandleWrite(const Frame& frame);
    // The drive's error for a write it refuses, 0 when it takes it.
    int RefusedWrite(const Frame& frame);
    bool ApplyWriteSideEffects(const Frame& frame, LONG& stored, bool& echo);
    void StepLinkedRegister(const Frame& frame);
    // A step command (C, or PSC in position mode) to an enabled drive drives its loop model.
    void CommandLoopModel(const Frame& frame);

    void ReadModuleClock();
    void UpdateMotionValues();
    static double CountsPerVelocityUnit(int address);
    void HoldStill(int address, LONG position);
    // Where it stands, no velocity and no current: a drive that stopped, disabled or holding.
    void StandStill(int address);
    void SetMotion(int address, const CDemoProfileRun::Motion& now, double followingError);
    // True when the velocity faulted the drive.
    bool FaultIfOverspeed(int address, double velocity);
    void ServePollSlots();
    void RunCpfProcedure(int address);
    void RunIbProcedure(int address);
    void RunBafProcedure(int address);
    void RunProfile(int address);
    std::vector<CDemoProfileRun::Step> ProfileTable(int address);
    // True when answers went out for Read.
    bool DeliverStagedAnswers();
    // Whether samples staged by the poll slots alone may go out now.
    bool StreamHandOverDue();
    bool HasInput();
    // Something changes from cycle to cycle without a frame asking: a poll
    // slot set, a drive moving or one of its procedures running.
    bool NeedsCycles();
    bool DriveIsBusy(int address);
    bool HasStaged();
    // Called by the thread running the cycle wherever a poll slot word changes.
    void NotePollSlots();

    void StageReply(int address, int code, LONG value, int width);
    void StageError(int address, int failedCode, int error);
    void StageTimeStampIfOn();
    void StageBytes(const BYTE* bytes, int count);
    bool TimeStampsOn();
    static LONG RandomSigned16();
    // A pseudo-random value from -limit to limit.
    static LONG RandomWithin(LONG limit);

    CDemoRegisterModel m_model;
    CMutex m_failedWritesLock;
    std::map<std::pair<int, int>, int> m_failedWrites;
    // Held by whichever thread runs cycles: the simulator's own or a writer's.
    CMutex m_cycleLock;
    CMutex m_inputLock, m_stagingLock, m_outputLock;
    CRingBuff m_input{11};
    CRingBuff m_staging{13};
    CRingBuff m_output{13};
    CHPTimer m_moduleClock;
    LONG m_cycleMs = 0;  // the module clock as this cycle read it
    std::array<CHPTimer, 3> m_cpfClocks, m_ibClocks, m_bafClocks;
    std::array<int, 3> m_bafState{};
    std::array<DWORD, 12> m_pollSlots{};
    std::array<LONG, 12> m_pollSampledMs{};  // module time of each slot's last sample
    LONG m_lastCycleMs = 0;                  // module time of the last cycle run
    bool m_needsCycles = false;              // as of the last cycle
    LONG m_restFromMs = -1;                  // module time a timed rest began at
    std::chrono::steady_clock::time_point m_restEnds;  // when the reader's rest from it is up
    // The reader rests until the stream's next batch and takes it when it
    // reads; the simulator's own thread then never wakes for it.
    std::atomic<bool> m_readerPaces{false};
    LONG m_toldReaderMs = -1;                // the batch time the reader rests for
    bool m_synchronous = false;              // between EnterSync and LeaveSync
    static constexpr int kCycleMs = 20;
    // The oscilloscope, the one window a stream feeds, redraws every 50 ms:
    // samples handed over sooner show no sooner. Timed by the clock or by the
    // cycles run, whichever says so first, so a stopped test clock still sees
    // each batch go.
    static constexpr int kStreamHandOverMs = 50;
    int m_cyclesHeld = 0;   // since answers last went out for Read
    LONG m_handOverMs = 0;  // module time of the same
    std::atomic<bool> m_pollsRunning{false};  // a slot answers on its own; read by other threads
    int m_create = 0;
    std::array<CDemoLoopModel, 3> m_loops{};
    // The simulator wrote the drive's motion values since it last stood still.
    std::array<bool, 3> m_inMotion{};
    std::array<int, 3> m_loopMeasuredCodes{};
    // Each drive's profile run, moving the demo motor at each drive's velocity scale.
    std::array<CDemoProfileRun, 3> m_profileRuns{CDemoProfileRun(0), CDemoProfileRun(CountsPerVelocityUnit(1)),
                                                 CDemoProfileRun(CountsPerVelocityUnit(2))};
};
