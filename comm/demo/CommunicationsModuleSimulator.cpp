#include "comm/demo/CommunicationsModuleSimulator.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "comm/protocol/AmpCommand.h"
#include "comm/link/AmplifierData.h"
#include "comm/link/CommAppServices.h"
#include "comm/demo/DemoRegisterCodes.h"
#include "platform/core/MessageBox.h"
#include "platform/core/Rand.h"
#include "platform/core/SingleLock.h"

using namespace demo_codes;

namespace {
constexpr LONG kEnabledBit = 0x100;
constexpr LONG kFaultBit = 0x2;          // SSA
constexpr LONG kOverSpeedFault = 0x400;  // SSF
// MOD: bit 2 velocity loop, bit 4 position loop.
constexpr LONG kVelocityModeBit = 2;
constexpr LONG kPositionModeBit = 4;
constexpr LONG kBalancingBit = 0x800;
constexpr LONG kPhaseFindingBit = 0x4000;
constexpr int kErrInvalidCommand = 1;
constexpr int kErrCheckByte = 2;
constexpr int kErrInvalidArgument = 4;
constexpr int kErrInvalidAddress = 32;
constexpr int kMaxReadBytes = 1024;
// What the drive's own measurements find on a sound drive: phase current offsets
// of a few counts, and analog feedback offsets and scales near their middle.
constexpr LONG kBalanceOffsetLimit = 50;
constexpr LONG kFeedbackOffsetLimit = 200;
constexpr LONG kFeedbackScaleMiddle = 16384;
constexpr LONG kFeedbackScaleSpread = 500;

LONG SignExtend(LONG value, int width)
{
    if (width == 1)
        return static_cast<int8_t>(value & 0xFF);
    if (width == 2)
        return static_cast<int16_t>(value & 0xFFFF);
    return value;
}

LONG Truncate(double v) { return static_cast<LONG>(std::trunc(v)); }

LONG ConnectedDriveFamily(int address)
{
    CCommAppServices* app = CCommAppServices::Get();
    return app ? app->GetDriveFamily(address) : -1;
}
}  // namespace

CCommunicationsModuleSimulator::CCommunicationsModuleSimulator()
{
    SetName("DEMO Drive");
    m_moduleClock.Restart();
}

CCommunicationsModuleSimulator::~CCommunicationsModuleSimulator() { StopThread(1); }

int CCommunicationsModuleSimulator::Open()
{
    m_create = 1;
    if (GetState() == kIdle)
        StartThread(THREAD_PRIORITY_HIGHEST, 1);  // its rests are its own (GetRestMs)
    SetOpenState(1);
    return 1;
}

int CCommunicationsModuleSimulator::Close()
{
    StopThread(1);
    SetOpenState(0);
    CSingleLock cycle(&m_cycleLock, TRUE);
    m_readerPaces = false;
    m_synchronous = false;
    return 1;
}

// A synchronous caller reads the link itself and only when it waits for
// something: the stream's batches are the simulator's own thread's again.
int CCommunicationsModuleSimulator::EnterSync()
{
    {
        CSingleLock cycle(&m_cycleLock, TRUE);
        m_synchronous = true;
        m_readerPaces = false;
    }
    Wake();
    return 1;
}

void CCommunicationsModuleSimulator::LeaveSync()
{
    CSingleLock cycle(&m_cycleLock, TRUE);
    m_synchronous = false;
}

int CCommunicationsModuleSimulator::Write(int count, const BYTE* bytes)
{
    int written;
    {
        CSingleLock lock(&m_inputLock, TRUE);
        written = m_input.Write(bytes, count) == count ? 1 : 0;
    }
    if (GetOpenState())
        AnswerWritten();
    else
        Wake();
    return written;
}

// The frames are answered on the writer's thread, as soon as written: handing
// them to the simulator's own thread would cost it and the writer a wake-up
// each. That thread is woken only when what it rests for may have changed.
void CCommunicationsModuleSimulator::AnswerWritten()
{
    CSingleLock cycle(&m_cycleLock, TRUE);
    const LONG restUntil = NextUnaskedCycleMs();
    Step();
    const LONG next = NextUnaskedCycleMs();
    if (HasInput()) {
        Wake();
    } else if (m_readerPaces) {
        // The reader rests for the batch time it was last told: only an
        // earlier one needs it awake (the writer is mostly the reader itself).
        if (next >= 0 && (m_toldReaderMs < 0 || next < m_toldReaderMs))
            WakeReader();
    } else if (next != restUntil) {
        Wake();
    }
}

int CCommunicationsModuleSimulator::MsUntilUnaskedAnswers()
{
    CSingleLock cycle(&m_cycleLock, TRUE);
    // The cycle thread, resting while a synchronous caller holds the link, does not take the batches back.
    if (!GetOpenState() || m_synchronous)
        return -1;
    m_readerPaces = true;
    m_toldReaderMs = NextUnaskedCycleMs();
    return MsUntilNextBatch();
}

// -1 when no batch falls due, else the ms until it does, noting when the rest
// for it began (module time) and ends (real time).
int CCommunicationsModuleSimulator::MsUntilNextBatch()
{
    const LONG next = NextUnaskedCycleMs();
    m_restFromMs = -1;
    if (next < 0)
        return -1;
    const LONG nowMs = ModuleClockMs();
    if (next <= nowMs)
        return 0;
    m_restFromMs = nowMs;
    m_restEnds = std::chrono::steady_clock::now() + std::chrono::milliseconds(next - nowMs);
    return static_cast<int>(next - nowMs);
}

// A stopped clock (a test's) still sees the batch go once the reader's rest is up.
void CCommunicationsModuleSimulator::HandOverDueBatch()
{
    CSingleLock cycle(&m_cycleLock, TRUE);
    const LONG next = NextUnaskedCycleMs();
    if (next < 0)
        return;
    const LONG nowMs = ModuleClockMs();
    if (next <= nowMs || (nowMs == m_restFromMs && std::chrono::steady_clock::now() >= m_restEnds))
        Step();
}

int CCommunicationsModuleSimulator::Read(int maximum, BYTE* buffer)
{
    if (m_readerPaces)
        HandOverDueBatch();
    CSingleLock lock(&m_outputLock, TRUE);
    int n = std::min(maximum, m_output.GetCount());
    n = std::min(n, kMaxReadBytes);
    if (n <= 0)
        return 0;
    return std::max(m_output.Read(n, buffer), 0);
}

int CCommunicationsModuleSimulator::PendingAnswers()
{
    // The input first: a cycle handling it holds that lock until its answers are staged.
    {
        CSingleLock input(&m_inputLock, TRUE);
        if (m_input.GetCount() > 0)
            return 1;
    }
    {
        CSingleLock staging(&m_stagingLock, TRUE);
        if (m_staging.GetCount() > 0)
            return 1;
    }
    return m_pollsRunning ? 1 : 0;
}

void CCommunicationsModuleSimulator::NotePollSlots()
{
    bool running = false;
    for (DWORD word : m_pollSlots)
        running = running || (word >> 16) != 0;
    m_pollsRunning = running;
}

int CCommunicationsModuleSimulator::Purge(int /*what*/)
{
    CSingleLock lock(&m_outputLock, TRUE);
    m_output.Clear();
    return 1;
}

int CCommunicationsModuleSimulator::IdentifyDrive(int address)
{
    // The module is there: it answers as one, so the scan lists it beside its drives.
    if (address == 0)
        return kFamilyCommModule;
    LONG version;
    if (address < 0 || address >= CDemoRegisterModel::kUnits || !m_model.GetRegister(address, VER, version))
        return -2;
    return version >= 500 ? kFamilyTavro : kFamilyKreln;
}

// Woken by a frame or by a stream's batch falling due: the cycles missed since
// the last run now, each at its own time, so what the model answers is what a
// cycle every 20 ms would have made of it.
int CCommunicationsModuleSimulator::Step()
{
    CSingleLock cycle(&m_cycleLock, TRUE);
    const bool input = HasInput();
    const LONG nowMs = ModuleClockMs();
    CatchUp(nowMs, input);
    if (input) {
        ReadModuleClock();
        CycleAt(true);
    } else if (nowMs == m_restFromMs) {
        // A stopped clock (a test's) still sees each batch go when its rest is up.
        DeliverStagedAnswers();
    }
    return 0;
}

void CCommunicationsModuleSimulator::CatchUp(LONG nowMs, bool withInput)
{
    if (!m_needsCycles)
        return;
    // A frame's own cycle at nowMs stands in for a grid cycle falling there.
    const LONG lastDue = withInput ? nowMs - 1 : nowMs;
    for (LONG at = m_lastCycleMs + kCycleMs; at <= lastDue && m_needsCycles; at += kCycleMs) {
        m_cycleMs = at;
        CycleAt(false);
    }
}

// Frames written while a cycle ran are answered at once. Between frames the
// thread wakes only for a stream's batch; a drive moving meanwhile is caught
// up when it is next asked.
int CCommunicationsModuleSimulator::GetRestMs()
{
    CSingleLock cycle(&m_cycleLock, TRUE);
    if (HasInput())
        return kRunNow;
    if (m_readerPaces)
        return kRestUntilWoken;
    const int rest = MsUntilNextBatch();
    return rest < 0 ? kRestUntilWoken : rest;  // 0 runs now
}

// The stopwatch counts whole milliseconds but sums them as seconds in a
// double: rounded, a reading is the count itself; cut, one in twenty came out
// a millisecond short, and the clock stepped back.
LONG CCommunicationsModuleSimulator::ModuleClockMs()
{
    return static_cast<LONG>(std::llround(m_moduleClock.GetElapsedSeconds() * 1000.0));
}

LONG CCommunicationsModuleSimulator::NextUnaskedCycleMs()
{
    if (!m_needsCycles)
        return -1;
    const LONG handOver = HandOverCycleMs();
    if (HasStaged())
        return handOver;
    const LONG sample = NextSampleCycleMs();
    return sample < 0 ? -1 : std::max(sample, handOver);
}

// The first grid cycle at which some running slot's period is up.
LONG CCommunicationsModuleSimulator::NextSampleCycleMs()
{
    LONG first = -1;
    for (size_t slot = 0; slot < m_pollSlots.size(); ++slot) {
        const LONG periodMs = static_cast<LONG>(m_pollSlots[slot] >> 16);
        if (periodMs == 0)
            continue;
        const LONG dueMs = m_pollSampledMs[slot] + periodMs;
        const LONG cycles = std::max<LONG>(1, (dueMs - m_lastCycleMs + kCycleMs - 1) / kCycleMs);
        const LONG at = m_lastCycleMs + cycles * kCycleMs;
        first = first < 0 ? at : std::min(first, at);
    }
    return first;
}

// The first grid cycle at which StreamHandOverDue will say yes.
LONG CCommunicationsModuleSimulator::HandOverCycleMs()
{
    LONG cycles = 1;
    while ((m_cyclesHeld + cycles) * kCycleMs < kStreamHandOverMs &&
           m_lastCycleMs + cycles * kCycleMs - m_handOverMs < kStreamHandOverMs)
        ++cycles;
    return m_lastCycleMs + cycles * kCycleMs;
}

bool CCommunicationsModuleSimulator::HasInput()
{
    CSingleLock input(&m_inputLock, TRUE);
    return m_input.GetCount() > 0;
}

bool CCommunicationsModuleSimulator::HasStaged()
{
    CSingleLock staging(&m_stagingLock, TRUE);
    return m_staging.GetCount() > 0;
}

bool CCommunicationsModuleSimulator::NeedsCycles()
{
    for (DWORD word : m_pollSlots)
        if (word >> 16)
            return true;
    for (int address = 0; address < CDemoRegisterModel::kUnits; ++address)
        if (DriveIsBusy(address))
            return true;
    return false;
}

// An enabled drive that holds still looks the same each cycle: only a loop
// being followed or a profile asked for moves it.
bool CCommunicationsModuleSimulator::DriveIsBusy(int a)
{
    CSingleLock lock(&m_model.Lock(), TRUE);
    LONG ssa = 0, cpf = 0, baf = 0, ppe = 0;
    m_model.GetRegister(a, SSA, ssa);
    m_model.GetRegister(a, CPF, cpf);
    m_model.GetRegister(a, BAF, baf);
    m_model.GetRegister(a, PPE, ppe);
    const size_t i = static_cast<size_t>(a);
    const bool moving = (ssa & kEnabledBit) && (m_loops[i].IsActive() || (ppe & 1) || m_profileRuns[i].IsRunning());
    return moving || (ssa & (kPhaseFindingBit | kBalancingBit)) || cpf > 0 || baf > 0 || m_bafState[i] > 0 ||
           m_model.GetIbRequest(a);
}

void CCommunicationsModuleSimulator::RunCycle()
{
    ReadModuleClock();
    CycleAt(true);
}

void CCommunicationsModuleSimulator::CycleAt(bool takeInput)
{
    const bool tookInput = takeInput && HandleInput();
    UpdateMotionValues();
    for (int address = 1; address < CDemoRegisterModel::kUnits; ++address)
        RunProfile(address);
    ServePollSlots();
    for (int address = 0; address < CDemoRegisterModel::kUnits; ++address) {
        RunCpfProcedure(address);
        RunIbProcedure(address);
        RunBafProcedure(address);
    }
    m_lastCycleMs = m_cycleMs;
    m_needsCycles = NeedsCycles() || HasStaged();
    // A reader waiting for the answers to what it wrote learns that none are
    // left to come, also when nothing was answered (a write that is not echoed).
    if (!tookInput && !StreamHandOverDue())
        return;
    if (!DeliverStagedAnswers() && tookInput)
        EndArrivalWait();
}

// Samples carry their module time, so handing them over in batches changes
// nothing shown; the reader and whoever it feeds wake once a batch.
bool CCommunicationsModuleSimulator::StreamHandOverDue()
{
    return ++m_cyclesHeld * kCycleMs >= kStreamHandOverMs || m_cycleMs - m_handOverMs >= kStreamHandOverMs;
}

// ---- frames written by the manager ------------------------------------------

bool CCommunicationsModuleSimulator::HandleInput()
{
    CSingleLock lock(&m_inputLock, TRUE);
    std::vector<BYTE> bytes(static_cast<size_t>(m_input.GetCount()));
    if (bytes.empty())
        return false;
    const int got = m_input.Read(static_cast<int>(bytes.size()), bytes.data());
    bytes.resize(static_cast<size_t>(std::max(got, 0)));
    size_t at = 0;
    while (at < bytes.size())
        at += HandleFrame(bytes.data() + at, bytes.size() - at);
    return true;
}

// Handles the frame at the start of bytes; returns the bytes it used. A frame cut
// short (only an overflowing input ring does that) is dropped.
size_t CCommunicationsModuleSimulator::HandleFrame(const BYTE* bytes, size_t available)
{
    const BYTE header = bytes[0];
    Frame frame{header & 31, header >> 5, 0, 0};
    if (frame.width > 4) {
        // No length can be trusted: answer a check error and resynchronise on the next byte.
        StageError(frame.address, 0, kErrCheckByte);
        return 1;
    }
    const size_t length = 4 + static_cast<size_t>(frame.width);
    if (available < length)
        return available;
    frame.code = (bytes[1] << 8) | bytes[2];
    DWORD raw = 0;
    for (int i = 0; i < frame.width; ++i)
        raw |= static_cast<DWORD>(bytes[3 + i]) << (8 * i);
    frame.value = SignExtend(static_cast<LONG>(raw), frame.width);
    if (bytes[3 + frame.width] != static_cast<BYTE>(header ^ 0xFF)) {
        StageError(frame.address, frame.code, kErrCheckByte);
        return length;
    }
    if (frame.address >= CDemoRegisterModel::kUnits) {
        StageError(frame.address, frame.code, kErrInvalidAddress);
        return length;
    }
    if (frame.width == 0)
        HandleRead(frame);
    else
        HandleWrite(frame);
    return length;
}

void CCommunicationsModuleSimulator::HandleRead(const Frame& frame)
{
    LONG value;
    if (m_model.GetRegister(frame.address, frame.code, value))
        StageReply(frame.address, frame.code, value, 4);
    else if (frame.code == SDT)
        StageReply(frame.address, frame.code, ConnectedDriveFamily(frame.address), 4);
    else
        StageError(frame.address, frame.code, kErrInvalidCommand);
    StepLinkedRegister(frame);
    StageTimeStampIfOn();
}

// Applies what a write does besides storing; returns false when nothing is to be stored.
bool CCommunicationsModuleSimulator::ApplyWriteSideEffects(const Frame& frame, LONG& stored, bool& echo)
{
    const int a = frame.address;
    echo = true;
    stored = frame.value;
    switch (frame.code) {
    case EN:
        if (frame.value != 0) {
            // Enabling again resets an overspeed fault, as the drive's fault reset does.
            m_model.ChangeBits(a, SSA, kEnabledBit, kFaultBit);
            m_model.ChangeBits(a, SSF, 0, kOverSpeedFault);
        } else
            m_model.ChangeBits(a, SSA, 0, kEnabledBit);
        if (m_model.HasRegister(a, PPE))
            m_model.SetRegister(a, PPE, 0, 0);
        break;
    case SSA:
        if (!(frame.value & kEnabledBit) && m_model.HasRegister(a, EN))
            m_model.SetRegister(a, EN, 0, 0);
        break;
    case OSA:
    case OSB:
    case OSC:
    case OSD: {
        const size_t slot = static_cast<size_t>(a * 4 + (frame.code - OSA));
        m_pollSlots[slot] = static_cast<DWORD>(frame.value);
        m_pollSampledMs[slot] = m_cycleMs;
        NotePollSlots();
        break;
    }
    case SDT:
        if (frame.value == 2)
            m_model.SetRegister(a, VER, 450, 0);
        else if (frame.value == 4)
            m_model.SetRegister(a, VER, 520, 0);
        // Shown on the GUI thread; this thread must go on answering.
        AfxPostEngineMessageBox("SDT is currently not implemented", "Korvane", MB_OK);
        break;
    case TSS:
        m_moduleClock.Restart(static_cast<double>(static_cast<DWORD>(frame.value)) / 1000.0);
        ReadModuleClock();
        break;
    case VRM: {
        LONG previous = 0;
        m_model.GetRegister(a, VRM, previous);
        stored = (frame.value & 3) ? 1 : 0;
        echo = stored == 1 || ((frame.value & 5) && previous != 0);
        break;
    }
    default:
        break;
    }
    return true;
}

void CCommunicationsModuleSimulator::FailWrites(int address, int code, int error)
{
    CSingleLock lock(&m_failedWritesLock, TRUE);
    if (error)
        m_failedWrites[{address, code}] = error;
    else
        m_failedWrites.erase({address, code});
}

void CCommunicationsModuleSimulator::HandleWrite(const Frame& frame)
{
    int failure = 0;
    {
        CSingleLock lock(&m_failedWritesLock, TRUE);
        auto found = m_failedWrites.find({frame.address, frame.code});
        if (found != m_failedWrites.end())
            failure = found->second;
    }
    if (!failure)
        failure = RefusedWrite(frame);
    if (failure) {
        StageError(frame.address, frame.code, failure);
        StageTimeStampIfOn();
        return;
    }
    LONG stored;
    bool echo;
    ApplyWriteSideEffects(frame, stored, echo);
    if (!m_model.SetRegister(frame.address, frame.code, stored, m_create ? 1 : 0)) {
        StageError(frame.address, frame.code, kErrInvalidCommand);
        StepLinkedRegister(frame);
        StageTimeStampIfOn();
        return;
    }
    if (frame.code == VER) {
        if (CCommAppServices* app = CCommAppServices::Get())
            app->PostUpdateMainMenu();
    }
    CommandLoopModel(frame);
    if (echo)
        StageReply(frame.address, frame.code, frame.value, frame.width);
    StepLinkedRegister(frame);
    if (echo)
        StageTimeStampIfOn();
}

// A drive refuses, as a real one does, a register it does not have and a value
// its register cannot hold; SDT is the one register a write brings into being.
int CCommunicationsModuleSimulator::RefusedWrite(const Frame& frame)
{
    if (frame.address < 1 || frame.code == SDT)
        return 0;
    if (!m_model.HasRegister(frame.address, frame.code))
        return kErrInvalidCommand;
    if (!CDemoRegisterModel::CanHold(frame.code, frame.value))
        return kErrInvalidArgument;
    return 0;
}

void CCommunicationsModuleSimulator::CommandLoopModel(const Frame& frame)
{
    const int a = frame.address;
    if (a < 1 || a >= CDemoRegisterModel::kUnits || (frame.code != 3 && frame.code != PSC))
        return;
    LONG ssa = 0, mode = 0;
    if (!m_model.GetRegister(a, SSA, ssa) || !(ssa & kEnabledBit))
        return;
    m_model.GetRegister(a, MOD, mode);
    const bool position = (mode & kPositionModeBit) != 0;
    if (position != (frame.code == PSC))
        return;
    const int measured = position ? PSF : (mode & kVelocityModeBit) ? SVS : SIA;
    auto& loop = m_loops[static_cast<size_t>(a)];
    // A new loop starts from what the drive measures now, as a real step does.
    if (!loop.IsActive() || m_loopMeasuredCodes[static_cast<size_t>(a)] != measured) {
        LONG now = 0;
        m_model.GetRegister(a, measured, now);
        loop.Hold(static_cast<double>(now));
    }
    m_loopMeasuredCodes[static_cast<size_t>(a)] = measured;
    loop.Command(static_cast<double>(frame.value));
}

void CCommunicationsModuleSimulator::StepLinkedRegister(const Frame& frame)
{
    if (frame.code == WFC)
        m_model.IncrementRegister(frame.address, WFI);
}

// ---- answers ------------------------------------------------------------------

void CCommunicationsModuleSimulator::StageBytes(const BYTE* bytes, int count)
{
    CSingleLock lock(&m_stagingLock, TRUE);
    m_staging.Write(bytes, count);
}

void CCommunicationsModuleSimulator::StageReply(int address, int code, LONG value, int width)
{
    BYTE frame[12];
    int n = 0;
    const BYTE header = static_cast<BYTE>((width << 5) | address);
    frame[n++] = header;
    frame[n++] = static_cast<BYTE>(code >> 8);
    frame[n++] = static_cast<BYTE>(code);
    for (int i = 0; i < width; ++i)
        frame[n++] = static_cast<BYTE>(static_cast<DWORD>(value) >> (8 * i));
    frame[n++] = static_cast<BYTE>(header ^ 0xFF);
    for (int i = 0; i < 4; ++i)
        frame[n++] = 0;
    StageBytes(frame, n);
}

void CCommunicationsModuleSimulator::StageError(int address, int failedCode, int error)
{
    const BYTE header = static_cast<BYTE>(0x60 | address);
    const BYTE frame[7] = {header,
                           0x00,
                           static_cast<BYTE>(CB),
                           static_cast<BYTE>(failedCode >> 8),
                           static_cast<BYTE>(failedCode),
                           static_cast<BYTE>(error),
                           static_cast<BYTE>(header ^ 0xFF)};
    StageBytes(frame, 7);
}

bool CCommunicationsModuleSimulator::TimeStampsOn()
{
    LONG tre = 0;
    return m_model.GetRegister(0, TRE, tre) && tre != 0;
}

void CCommunicationsModuleSimulator::StageTimeStampIfOn()
{
    if (!TimeStampsOn())
        return;
    StageReply(0, TSR, m_cycleMs, AutoValueWidth(m_cycleMs));
}

// At every cycle's end: on the millisecond stopwatch, a "more than 0 s since
// the last delivery" would hold the answers of a cycle woken within the same
// millisecond back a whole period.
bool CCommunicationsModuleSimulator::DeliverStagedAnswers()
{
    CSingleLock staging(&m_stagingLock, TRUE);
    CSingleLock output(&m_outputLock, TRUE);
    const int room = m_output.GetSize() - 1 - m_output.GetCount();
    const int n = std::min(room, m_staging.GetCount());
    if (n > 0) {
        std::vector<BYTE> bytes(static_cast<size_t>(n));
        const int got = m_staging.Read(n, bytes.data());
        if (got > 0)
            m_output.Write(bytes.data(), got);
    }
    if (n <= 0)
        return false;
    m_cyclesHeld = 0;
    m_handOverMs = m_cycleMs;
    output.Unlock();
    staging.Unlock();
    WakeReader();
    return true;
}

// ---- the drives' own life -------------------------------------------------------

// One reading a cycle, in whole milliseconds: the motion values are those at
// the time stamp their replies carry.
void CCommunicationsModuleSimulator::ReadModuleClock()
{
    m_cycleMs = ModuleClockMs();
}

// An enabled drive holds still until a step command moves its loop: the
// position stays where it is, velocity and current are 0. A loop being
// followed moves the other values with it (the current as the motor
// accelerates), and a velocity past the overspeed threshold faults the
// drive. A disabled drive stands where its motion left it, measuring no
// velocity and drawing no current; values it never moved stay as set.
void CCommunicationsModuleSimulator::UpdateMotionValues()
{
    for (int a = 1; a < CDemoRegisterModel::kUnits; ++a) {
        CSingleLock lock(&m_model.Lock(), TRUE);
        auto& loop = m_loops[static_cast<size_t>(a)];
        LONG ssa = 0;
        if (!m_model.GetRegister(a, SSA, ssa) || !(ssa & kEnabledBit)) {
            loop.Reset();  // enabled again, the drive holds where it is then
            if (m_inMotion[static_cast<size_t>(a)])
                StandStill(a);
            continue;
        }
        if (m_profileRuns[static_cast<size_t>(a)].IsRunning())
            continue;
        LONG position = 0;
        m_model.GetRegister(a, PSF, position);
        double velocity = 0.0;
        if (!loop.IsActive()) {
            HoldStill(a, position);
            continue;
        }
        const double before = loop.Value();
        const double value = std::clamp(loop.Step(), -2147483647.0, 2147483647.0);
        const double target = loop.Target();
        LONG velocityBefore = 0;
        m_model.GetRegister(a, SVS, velocityBefore);
        switch (m_loopMeasuredCodes[static_cast<size_t>(a)]) {
        case PSF: {
            const CDemoProfileRun::Motion now = CDemoProfileRun::AfterPositionCycle(
                {0.0, static_cast<double>(velocityBefore), before}, value, CountsPerVelocityUnit(a));
            velocity = now.velocity;
            LONG command = 0;
            m_model.GetRegister(a, PSC, command);
            SetMotion(a, now, static_cast<double>(command) - value);
            break;
        }
        case SVS: {
            const CDemoProfileRun::Motion now = CDemoProfileRun::AfterVelocityCycle(
                {0.0, before, static_cast<double>(position)}, value, CountsPerVelocityUnit(a));
            velocity = now.velocity;
            SetMotion(a, now, 0.0);
            m_model.SetRegister(a, SVC, Truncate(std::clamp(target, -32767.0, 32767.0)), 1);
            // Out of position mode the position command follows the motor, as when it holds still.
            m_model.SetRegister(a, PSC, Truncate(std::clamp(now.position, -2147483647.0, 2147483647.0)), 1);
            break;
        }
        default:  // the current loop: a current at rest in the demo's load moves nothing
            m_model.SetRegister(a, SIA, Truncate(value), 1);
            m_model.SetRegister(a, SIC, Truncate(target), 1);
            break;
        }
        FaultIfOverspeed(a, velocity);
    }
}

double CCommunicationsModuleSimulator::CountsPerVelocityUnit(int a)
{
    return a == 1 ? 100000.0 / 12000.0 : 100000.0 / 24000.0;
}

// An enabled drive with nothing to follow: standing still, commanded where it stands.
void CCommunicationsModuleSimulator::HoldStill(int a, LONG position)
{
    StandStill(a);
    m_model.SetRegister(a, PSC, position, 1);
}

void CCommunicationsModuleSimulator::StandStill(int a)
{
    LONG position = 0;
    m_model.GetRegister(a, PSF, position);
    SetMotion(a, {0.0, 0.0, static_cast<double>(position)}, 0.0);
    m_inMotion[static_cast<size_t>(a)] = false;
}

// The measured values of a drive that moves as `now` says, and its following error.
void CCommunicationsModuleSimulator::SetMotion(int a, const CDemoProfileRun::Motion& now, double followingError)
{
    m_inMotion[static_cast<size_t>(a)] = true;
    const LONG current = Truncate(now.current);
    const LONG velocity = Truncate(std::clamp(now.velocity, -32767.0, 32767.0));
    m_model.SetRegister(a, SIA, current, 1);
    m_model.SetRegister(a, SIC, current, 1);
    m_model.SetRegister(a, SVS, velocity, 1);
    m_model.SetRegister(a, SVC, velocity, 1);
    m_model.SetRegister(a, PSF, Truncate(std::clamp(now.position, -2147483647.0, 2147483647.0)), 1);
    m_model.SetRegister(a, SPE, Truncate(followingError), 1);
}

// As the drive does past its overspeed threshold (FSL, in velocity units):
// it reports the fault and disables itself. A threshold of 0 checks nothing.
bool CCommunicationsModuleSimulator::FaultIfOverspeed(int a, double velocity)
{
    LONG threshold = 0;
    if (!m_model.GetRegister(a, FSL, threshold) || threshold <= 0 || std::fabs(velocity) <= threshold)
        return false;
    m_model.ChangeBits(a, SSF, kOverSpeedFault, 0);
    m_model.ChangeBits(a, SSA, kFaultBit, kEnabledBit);
    m_model.SetRegister(a, EN, 0, 0);
    m_model.ChangeBits(a, PPE, 0, 1);
    m_loops[static_cast<size_t>(a)].Reset();
    m_profileRuns[static_cast<size_t>(a)].Stop();
    StandStill(a);
    return true;
}

// The current parameter table as profile steps, the first 16 rows.
std::vector<CDemoProfileRun::Step> CCommunicationsModuleSimulator::ProfileTable(int a)
{
    std::vector<CDemoProfileRun::Step> steps(CDemoRegisterModel::kTableRows);
    for (int row = 0; row < CDemoRegisterModel::kTableRows; ++row) {
        LONG packed = 0;
        CDemoProfileRun::Step& step = steps[static_cast<size_t>(row)];
        m_model.GetTableCell(a, row, 0, step.controlValue);
        m_model.GetTableCell(a, row, 1, step.triggerValue);
        m_model.GetTableCell(a, row, 2, packed);
        step.packed = static_cast<DWORD>(packed);
    }
    return steps;
}

// Bit 0 of PPE runs the profile of the current table while the drive is
// enabled; the drive clears it when the profile ends, and disables itself
// after a Stop-Disable step.
void CCommunicationsModuleSimulator::RunProfile(int a)
{
    CSingleLock lock(&m_model.Lock(), TRUE);
    CDemoProfileRun& run = m_profileRuns[static_cast<size_t>(a)];
    LONG ppe = 0, ssa = 0;
    const bool wanted = m_model.GetRegister(a, PPE, ppe) && (ppe & 1);
    const bool enabled = m_model.GetRegister(a, SSA, ssa) && (ssa & kEnabledBit);
    if (!wanted || !enabled) {
        run.Stop();
        if (wanted)
            m_model.ChangeBits(a, PPE, 0, 1);
        return;
    }
    if (!run.IsRunning()) {
        m_loops[static_cast<size_t>(a)].Reset();  // the profile commands the drive now
        LONG current = 0, velocity = 0, position = 0;
        m_model.GetRegister(a, SIA, current);
        m_model.GetRegister(a, SVS, velocity);
        m_model.GetRegister(a, PSF, position);
        run.Start(ProfileTable(a), {static_cast<double>(current), static_cast<double>(velocity),
                                    static_cast<double>(position)});
    }
    const CDemoProfileRun::Result result = run.Cycle();
    const CDemoProfileRun::Motion& now = run.Now();
    SetMotion(a, now, 0.0);
    m_model.SetRegister(a, PSC, Truncate(std::clamp(now.position, -2147483647.0, 2147483647.0)), 1);
    if (FaultIfOverspeed(a, now.velocity))
        return;
    if (result == CDemoProfileRun::kRunning)
        return;
    m_model.ChangeBits(a, PPE, 0, 1);
    if (result == CDemoProfileRun::kEndedDisabled) {
        m_model.ChangeBits(a, SSA, 0, kEnabledBit);
        m_model.SetRegister(a, EN, 0, 0);
    }
    // Held or disabled, the motor stops where the run left it; nothing cycles the
    // drive afterwards to say so, so it is said now.
    StandStill(a);
}

void CCommunicationsModuleSimulator::ServePollSlots()
{
    for (size_t slot = 0; slot < m_pollSlots.size(); ++slot) {
        const DWORD word = m_pollSlots[slot];
        const DWORD periodMs = word >> 16;
        if (periodMs == 0 || m_cycleMs - m_pollSampledMs[slot] < static_cast<LONG>(periodMs))
            continue;
        const int address = static_cast<int>(slot / 4);
        const int code = static_cast<int>(((word & 0xFF) << 8) | ((word >> 8) & 0xFF));
        LONG value;
        if (m_model.GetRegister(address, code, value)) {
            m_pollSampledMs[slot] = m_cycleMs;
            StageReply(address, code, value, 4);
        } else {
            StageError(address, code, kErrInvalidCommand);
            m_pollSlots[slot] = 0;
            NotePollSlots();
        }
        StageTimeStampIfOn();
    }
}

LONG CCommunicationsModuleSimulator::RandomSigned16()
{
    return Truncate(Rand() * 65535.0 / 32767.0 - 32768.0);
}

LONG CCommunicationsModuleSimulator::RandomWithin(LONG limit)
{
    return Truncate(Rand() * (2.0 * limit) / 32767.0 - limit);
}

void CCommunicationsModuleSimulator::RunCpfProcedure(int a)
{
    CSingleLock lock(&m_model.Lock(), TRUE);
    LONG ssa = 0, cpf = 0;
    if (!m_model.GetRegister(a, SSA, ssa) || !m_model.GetRegister(a, CPF, cpf))
        return;
    const bool enabled = ssa & kEnabledBit;
    CHPTimer& clock = m_cpfClocks[static_cast<size_t>(a)];
    if (ssa & kPhaseFindingBit) {
        if (!enabled) {
            m_model.SetRegister(a, CPF, 0, 0);
            m_model.SetRegister(a, SAP, 2048, 0);
            m_model.ChangeBits(a, SSA, 0, kPhaseFindingBit);
        } else if (clock.GetElapsedSeconds() >= 3.0) {
            m_model.SetRegister(a, CPF, 0, 0);
            m_model.SetRegister(a, MAA, RandomSigned16(), 0);
            const bool bit = Rand() * 100 / 32767 > 50;
            m_model.ChangeBits(a, MCC, bit ? 1 : 0, bit ? 0 : 1);
            m_model.SetRegister(a, SAP, 0, 0);
            m_model.ChangeBits(a, SSA, 0, kPhaseFindingBit);
        } else if (cpf == 0) {
            m_model.ChangeBits(a, SSA, 0, kPhaseFindingBit);
        }
    } else if (cpf > 0) {
        if (!enabled) {
            m_model.SetRegister(a, SAP, 2048, 0);
        } else {
            clock.Restart();
            m_model.ChangeBits(a, SSA, kPhaseFindingBit, 0);
            m_model.SetRegister(a, SAP, 0, 0);
        }
    }
}

void CCommunicationsModuleSimulator::RunIbProcedure(int a)
{
    CSingleLock lock(&m_model.Lock(), TRUE);
    LONG ssa = 0;
    if (!m_model.GetRegister(a, SSA, ssa))
        return;
    const bool enabled = ssa & kEnabledBit;
    CHPTimer& clock = m_ibClocks[static_cast<size_t>(a)];
    if (ssa & kBalancingBit) {
        if (!enabled) {
            m_model.SetIbRequest(a, 0);
            m_model.ChangeBits(a, SSA, 0, kBalancingBit);
        } else if (clock.GetElapsedSeconds() >= 3.0) {
            m_model.SetIbRequest(a, 0);
            for (int code : {IRO, ISO, ITO})
                m_model.SetRegister(a, code, RandomWithin(kBalanceOffsetLimit), 0);
            m_model.ChangeBits(a, SSA, 0, kBalancingBit);
        } else if (m_model.GetIbRequest(a) == 0) {
            m_model.ChangeBits(a, SSA, 0, kBalancingBit);
        }
    } else if (m_model.GetIbRequest(a)) {
        m_model.ChangeBits(a, SSA, kBalancingBit, 0);
        clock.Restart();
    }
}

void CCommunicationsModuleSimulator::RunBafProcedure(int a)
{
    CSingleLock lock(&m_model.Lock(), TRUE);
    LONG baf = 0;
    if (!m_model.GetRegister(a, BAF, baf))
        return;
    int& state = m_bafState[static_cast<size_t>(a)];
    CHPTimer& clock = m_bafClocks[static_cast<size_t>(a)];
    if (state <= 0) {
        if (baf > 0) {
            state = baf;
            clock.Restart();
        }
        return;
    }
    if (baf == 0) {
        state = 0;
        return;
    }
    if (clock.GetElapsedSeconds() < 2.0)
        return;
    // State 1 measures the sine and cosine offsets (entries 0 and 2), state 2 their scales (1 and 3).
    const int first = state == 1 ? 0 : (state == 2 ? 1 : -1);
    if (first >= 0) {
        for (int entry : {first, first + 2}) {
            m_model.SetRegister(a, AMI, entry, 0);
            const LONG measured = first == 0 ? RandomWithin(kFeedbackOffsetLimit)
                                             : kFeedbackScaleMiddle + RandomWithin(kFeedbackScaleSpread);
            m_model.SetRegister(a, AMF, measured, 0);
        }
    }
    m_model.SetRegister(a, BAF, 0, 0);
    state = 0;
}
