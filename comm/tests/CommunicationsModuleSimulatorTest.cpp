#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "comm/protocol/AmpCommand.h"
#include "testing/TestAppServices.h"
#include "comm/demo/CommunicationsModuleSimulator.h"
#include "comm/demo/DemoRegisterCodes.h"
#include "platform/core/Clock.h"
#include "platform/core/MessageBox.h"
#include "testing/WaitFor.h"

using namespace demo_codes;

namespace {

struct Answer {
    int address;
    int code;
    int width;
    LONG value;  // zero-extended
    bool operator==(const Answer&) const = default;
};

std::vector<BYTE> Frame(int address, int code, LONG value, int width)
{
    const BYTE header = static_cast<BYTE>((width << 5) | address);
    std::vector<BYTE> bytes = {header, static_cast<BYTE>(code >> 8), static_cast<BYTE>(code)};
    for (int i = 0; i < width; ++i)
        bytes.push_back(static_cast<BYTE>(static_cast<DWORD>(value) >> (8 * i)));
    bytes.push_back(static_cast<BYTE>(header ^ 0xFF));
    return bytes;
}

// Drives the simulator one cycle at a time on the test's thread, moving its
// clocks forward by hand so that no test waits for real time.
class SimulatorTest : public ::testing::Test {
protected:
    // The clock moves only when a test moves it: a loaded machine's own time
    // between two steps would otherwise bring a batch due early.
    void SetUp() override
    {
        kvtest::FreezeClock(1000000);
        app.AddConnectedDrive(CAmplifierData(2, 4, "Tavro"));
    }
    void TearDown() override { kvtest::ThawClock(); }

    void Advance(ULONGLONG ms) { kvtest::AdvanceClock(ms); }
    void Cycle()
    {
        Advance(1);
        sim.RunCycle();
    }
    void Send(int address, int code, LONG value = 0, int width = 0)
    {
        const auto bytes = Frame(address, code, value, width);
        ASSERT_EQ(sim.Write(static_cast<int>(bytes.size()), bytes.data()), 1);
    }
    std::vector<BYTE> RawOutput()
    {
        std::vector<BYTE> all;
        BYTE buffer[4100];
        for (int n; (n = sim.Read(sizeof buffer, buffer)) > 0;)
            all.insert(all.end(), buffer, buffer + n);
        return all;
    }
    // The answer frames, with the filler bytes between them skipped.
    std::vector<Answer> Answers()
    {
        const std::vector<BYTE> raw = RawOutput();
        std::vector<Answer> out;
        size_t i = 0;
        while (i < raw.size()) {
            if (raw[i] == 0) {
                ++i;
                continue;
            }
            const int width = raw[i] >> 5;
            Answer a{raw[i] & 31, (raw[i + 1] << 8) | raw[i + 2], width, 0};
            for (int k = 0; k < width; ++k)
                a.value |= static_cast<LONG>(raw[i + 3 + k]) << (8 * k);
            EXPECT_EQ(raw[i + 3 + width], static_cast<BYTE>(raw[i] ^ 0xFF));
            out.push_back(a);
            i += 4 + width;
        }
        return out;
    }
    std::vector<Answer> Ask(int address, int code, LONG value = 0, int width = 0)
    {
        Send(address, code, value, width);
        Cycle();
        return Answers();
    }
    static Answer Error(int address, int failedCode, int error)
    {
        return {address, CB, 3, static_cast<LONG>(((failedCode >> 8) & 0xFF) | ((failedCode & 0xFF) << 8) | (error << 16))};
    }
    LONG Get(int address, int code)
    {
        LONG v = -999;
        sim.Model().GetRegister(address, code, v);
        return v;
    }

    TestAppServices app;
    CCommunicationsModuleSimulator sim;
};

}  // namespace

TEST_F(SimulatorTest, ReadOfVersionGivesTheExactReplyBytes)
{
    Send(1, VER);
    Cycle();
    EXPECT_EQ(RawOutput(), (std::vector<BYTE>{0x81, 0x58, 0xB2, 0xA0, 0x01, 0x00, 0x00, 0x7E, 0, 0, 0, 0}));
}

TEST_F(SimulatorTest, ErrorsForUnknownRegistersAddressesAndCheckBytes)
{
    EXPECT_EQ(Ask(2, MnemonicToCode("ZZZ")), (std::vector<Answer>{Error(2, MnemonicToCode("ZZZ"), 1)}));
    EXPECT_EQ(Ask(2, SDT), (std::vector<Answer>{{2, SDT, 4, 4}}));
    EXPECT_EQ(Ask(1, SDT), (std::vector<Answer>{{1, SDT, 4, -1}}));
    Send(0, TRE, 1, 1);
    Cycle();
    Answers();
    EXPECT_EQ(Ask(5, VER), (std::vector<Answer>{Error(5, VER, 32)}));  // no time stamp either
    auto bad = Frame(1, VER, 0, 0);
    bad.back() ^= 0x10;
    sim.Write(static_cast<int>(bad.size()), bad.data());
    Cycle();
    EXPECT_EQ(Answers(), (std::vector<Answer>{Error(1, VER, 2)}));
}

TEST_F(SimulatorTest, IdentifiesTheTwoDrivesByVersion)
{
    EXPECT_EQ(sim.IdentifyDrive(0), 8);
    EXPECT_EQ(sim.IdentifyDrive(1), 2);
    EXPECT_EQ(sim.IdentifyDrive(2), 4);
    EXPECT_EQ(sim.IdentifyDrive(3), -2);
    EXPECT_EQ(sim.GetName(), "DEMO Drive");
}

TEST_F(SimulatorTest, TimeStampsFollowRepliesWhileSwitchedOn)
{
    Ask(0, TSS, 2000, 2);
    Ask(0, TRE, 1, 1);
    const auto answers = Ask(1, CS);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0], (Answer{1, CS, 4, 21}));
    EXPECT_EQ(answers[1].address, 0);
    EXPECT_EQ(answers[1].code, TSR);
    EXPECT_GE(answers[1].value, 2000);
    EXPECT_LT(answers[1].value, 2100);
    Ask(0, TRE, 0, 1);
    EXPECT_EQ(Ask(1, CS).size(), 1u);
}

// The module clock counts whole milliseconds: each reply's time stamp moves
// by just the time passed, never a millisecond short, never back.
TEST_F(SimulatorTest, TimeStampsMoveByExactlyTheTimePassed)
{
    kvtest::FreezeClock(7000000);
    Ask(0, TRE, 1, 1);
    LONG last = -1;
    for (int step = 0; step < 400; ++step) {
        const ULONGLONG passed = 1 + (step * 7) % 37;
        kvtest::AdvanceClock(passed);
        Send(1, CS);
        sim.RunCycle();
        const auto answers = Answers();
        ASSERT_EQ(answers.size(), 2u);
        ASSERT_EQ(answers[1].code, TSR);
        if (last >= 0) {
            ASSERT_EQ(answers[1].value - last, static_cast<LONG>(passed)) << "step " << step;
        }
        last = answers[1].value;
    }
    kvtest::ThawClock();
}

TEST_F(SimulatorTest, WritesAreEchoedAndStoredExceptAVrmOfZero)
{
    EXPECT_TRUE(Ask(1, VRM, 0, 1).empty());
    EXPECT_EQ(Get(1, VRM), 0);
    EXPECT_EQ(Ask(1, CS, -5, 1), (std::vector<Answer>{{1, CS, 1, 0xFB}}));
    EXPECT_EQ(Get(1, CS), -5);
    EXPECT_EQ(Ask(1, VRM, 2, 1).size(), 1u);
    EXPECT_EQ(Get(1, VRM), 1);
    EXPECT_EQ(Ask(1, VRM, 4, 1).size(), 1u);  // VRM already set: echoed, stored as 0
    EXPECT_EQ(Get(1, VRM), 0);
    EXPECT_EQ(Ask(1, VER, 520, 2).size(), 1u);
    EXPECT_EQ(app.m_menuUpdates.load(), 1);
    EXPECT_EQ(sim.IdentifyDrive(1), 4);
}

// A drive refuses a register it does not have (error 1) and a value its register
// cannot hold (error 4), and stores nothing; what fits is taken, wide registers too.
TEST_F(SimulatorTest, DrivesRefuseUnknownRegistersAndValuesTheirRegisterCannotHold)
{
    constexpr int kCurrentLimit = 300, kPositionGain = 7696, kRollover = 3186;
    const int unknown = MnemonicToCode("ZZZ");
    struct Case {
        int drive, code;
        LONG value;
        int width, error;
    };
    const Case cases[] = {
        {1, unknown, 5, 1, 1},
        {2, unknown, 5, 1, 1},
        {1, kCurrentLimit, 99999, 4, 4},
        {2, kPositionGain, 99999999, 4, 4},
        {1, kCurrentLimit, -40000, 4, 4},
        // The commutation rollover holds 1 .. 32767 only.
        {1, kRollover, 40000, 4, 4},
        {2, kRollover, 0, 2, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const LONG before = Get(c.drive, c.code);
        EXPECT_EQ(Ask(c.drive, c.code, c.value, c.width), (std::vector<Answer>{Error(c.drive, c.code, c.error)}));
        EXPECT_EQ(Get(c.drive, c.code), before) << "nothing stored";
    }
    EXPECT_EQ(Ask(1, kCurrentLimit, 32767, 2).size(), 1u);
    EXPECT_EQ(Get(1, kCurrentLimit), 32767);
    EXPECT_EQ(Ask(1, kRollover, 32767, 2).size(), 1u);
    EXPECT_EQ(Get(1, kRollover), 32767);
    EXPECT_EQ(Ask(1, 6764 /* FSL */, 65000, 4).size(), 1u) << "a 16-bit register read unsigned";
    EXPECT_EQ(Ask(1, PGF, 4294967, 4).size(), 1u) << "a 32-bit register";
    EXPECT_EQ(Get(1, PGF), 4294967);
}

TEST_F(SimulatorTest, SdtWriteChangesTheVersionAndPostsItsNoticeWithoutWaiting)
{
    AfxTakeScriptedMessageLog();
    EXPECT_EQ(Ask(1, SDT, 4, 1).size(), 1u);
    EXPECT_EQ(Get(1, VER), 520);
    const auto log = AfxTakeScriptedMessageLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], "MSGBOX:SDT is currently not implemented");
}

// Enabled with no command, each drive holds still for five seconds: no position
// drift, no velocity, no current; disabling leaves the values where they stand.
TEST_F(SimulatorTest, AnEnabledDriveWithNoCommandHoldsStill)
{
    for (int drive : {1, 2}) {
        SCOPED_TRACE(drive);
        Ask(drive, EN, 1, 1);
        EXPECT_EQ(Get(drive, SSA) & 0x100, 0x100);
        const LONG position = Get(drive, PSF);
        for (int cycle = 0; cycle < 250; ++cycle) {
            Advance(19);
            Cycle();
            ASSERT_EQ(Get(drive, PSF), position) << cycle;
            ASSERT_EQ(Get(drive, PSC), position) << "the command is where the drive stands";
            for (int code : {SVS, SVC, SIA, SIC, SPE})
                ASSERT_EQ(Get(drive, code), 0) << code;
        }
        Ask(drive, SSA, 0, 1);
        EXPECT_EQ(Get(drive, EN), 0);
    }
}

// Past its overspeed threshold (FSL) the drive faults and disables itself as a
// drive does; below it the same step runs; enabling again clears the fault.
TEST_F(SimulatorTest, AVelocityPastTheOverspeedThresholdFaultsTheDrive)
{
    struct Case {
        LONG threshold;
        LONG step;
        bool faults;
    };
    for (const Case& c : {Case{1000, 600, false}, Case{1000, 900, true}, Case{0, 20000, false}}) {
        SCOPED_TRACE(c.step);
        Ask(1, MOD, 2, 4);
        Ask(1, FSL, c.threshold, 2);
        Ask(1, EN, 1, 1);
        Ask(1, 3, c.step, 2);
        for (int cycle = 0; cycle < 100; ++cycle)
            Cycle();
        EXPECT_EQ((Get(1, SSA) & 0x100) == 0, c.faults);
        EXPECT_EQ((Get(1, SSA) & 0x2) != 0, c.faults) << "the fault bit";
        EXPECT_EQ((Get(1, SSF) & 0x400) != 0, c.faults) << "Over Speed";
        EXPECT_EQ(Get(1, EN) == 0, c.faults);
        Ask(1, 3, 0, 2);
        Ask(1, EN, 0, 1);
        Ask(1, EN, 1, 1);
        EXPECT_EQ(Get(1, SSA) & 0x102, 0x100) << "enabled again, the fault reset";
        EXPECT_EQ(Get(1, SSF) & 0x400, 0);
        Ask(1, EN, 0, 1);
    }
}

TEST_F(SimulatorTest, PollSlotStreamsAtItsPeriodAndStopsOnAMissingRegister)
{
    const LONG sia = (100 << 16) | ((SIA & 0xFF) << 8) | (SIA >> 8);
    EXPECT_EQ(Ask(1, OSA, sia, 4).size(), 1u);  // the echo
    Cycle();
    EXPECT_TRUE(Answers().empty());
    Advance(100);
    Cycle();
    EXPECT_EQ(Answers(), (std::vector<Answer>{{1, SIA, 4, Get(1, SIA)}}));
    Cycle();
    EXPECT_TRUE(Answers().empty());

    const int missing = MnemonicToCode("ZZZ");
    Ask(2, OSB, (50 << 16) | ((missing & 0xFF) << 8) | (missing >> 8), 4);
    Advance(50);
    Cycle();
    const auto answers = Answers();
    ASSERT_FALSE(answers.empty());
    EXPECT_EQ(answers.back(), Error(2, missing, 1));
    Advance(50);
    Cycle();
    for (const auto& a : Answers())
        EXPECT_NE(a.address, 2);
}

// A stream's samples go out together a batch at a time, each with its own
// reading; an answer to a frame takes the samples waiting with it at once.
TEST_F(SimulatorTest, PollSlotSamplesGoOutInBatchesAndWithTheNextAnswer)
{
    const LONG sia = (20 << 16) | ((SIA & 0xFF) << 8) | (SIA >> 8);
    EXPECT_EQ(Ask(1, OSA, sia, 4).size(), 1u);  // the echo
    const auto sampleCount = [](const std::vector<Answer>& answers) {
        return std::count_if(answers.begin(), answers.end(), [](const Answer& a) { return a.code == SIA; });
    };
    Advance(20);
    Cycle();
    EXPECT_TRUE(Answers().empty()) << "one sample does not wake the reader";
    Advance(20);
    Cycle();
    EXPECT_TRUE(Answers().empty());
    Advance(20);
    Cycle();
    EXPECT_EQ(sampleCount(Answers()), 3) << "a batch holds every sample since the last";

    Advance(20);
    Cycle();
    EXPECT_TRUE(Answers().empty());
    Send(1, VER);
    Advance(20);
    Cycle();
    const auto answers = Answers();
    EXPECT_EQ(sampleCount(answers), 2);
    EXPECT_EQ(std::count_if(answers.begin(), answers.end(), [](const Answer& a) { return a.code == VER; }), 1);
}

// What lets the link stop waiting for silence: answers are pending from the
// write until the cycle has delivered them, and for as long as a slot streams.
TEST_F(SimulatorTest, AnswersArePendingUntilDeliveredAndWhileAPollSlotRuns)
{
    EXPECT_EQ(sim.PendingAnswers(), 0);
    Send(1, VER);
    EXPECT_EQ(sim.PendingAnswers(), 1) << "written, not yet handled";
    Cycle();
    EXPECT_EQ(sim.PendingAnswers(), 0) << "the answer waits in the output, where a read finds it";
    EXPECT_EQ(Answers().size(), 1u);

    const int missing = MnemonicToCode("ZZZ");
    Ask(1, OSA, (50 << 16) | ((missing & 0xFF) << 8) | (missing >> 8), 4);
    EXPECT_EQ(sim.PendingAnswers(), 1) << "the slot answers on its own";
    Advance(50);
    Cycle();
    EXPECT_EQ(sim.PendingAnswers(), 0) << "its missing register stopped the slot";
}

TEST_F(SimulatorTest, PhaseFindingRunsThreeSecondsOnAnEnabledDrive)
{
    Ask(1, EN, 1, 1);
    Ask(1, CPF, 1, 1);
    EXPECT_EQ(Get(1, SSA) & 0x4000, 0x4000);
    Advance(2900);
    Cycle();
    EXPECT_EQ(Get(1, SSA) & 0x4000, 0x4000);
    Advance(200);
    Cycle();
    EXPECT_EQ(Get(1, SSA) & 0x4000, 0);
    EXPECT_EQ(Get(1, CPF), 0);
    EXPECT_EQ(Get(1, SAP), 0);
    EXPECT_GE(Get(1, MAA), -32768);
    EXPECT_LE(Get(1, MAA), 32767);

    Ask(2, CPF, 1, 1);  // drive 2 is disabled
    EXPECT_EQ(Get(2, SAP), 2048);
    EXPECT_EQ(Get(2, SSA) & 0x4000, 0);
}

TEST_F(SimulatorTest, BalancingAndAnalogFeedbackProcedures)
{
    Ask(2, EN, 1, 1);
    Ask(2, IB, 1, 1);
    EXPECT_EQ(Get(2, SSA) & 0x800, 0x800);
    Advance(3000);
    Cycle();
    EXPECT_EQ(Get(2, SSA) & 0x800, 0);
    // What a balance finds on a sound drive: offsets of a few counts, not any 16-bit number.
    for (int code : {IRO, ISO, ITO}) {
        EXPECT_GE(Get(2, code), -50) << code;
        EXPECT_LE(Get(2, code), 50) << code;
    }

    // The offset run (1) measures entries 0 and 2, the scale run (2) entries 1 and 3.
    for (int run : {1, 2}) {
        SCOPED_TRACE(run);
        Ask(2, BAF, run, 1);
        Advance(2000);
        Cycle();
        EXPECT_EQ(Get(2, BAF), 0);
        EXPECT_EQ(Get(2, AMI), run + 1);
        for (int entry : {run - 1, run + 1}) {
            Ask(2, AMI, entry, 1);
            const LONG measured = Get(2, AMF);
            if (run == 1)
                EXPECT_LE(std::abs(measured), 200) << "an offset near zero";
            else
                EXPECT_NEAR(measured, 16384, 500) << "a scale near its middle";
        }
    }
}

TEST_F(SimulatorTest, LinkedIndexStepsThroughWaveformEntries)
{
    Ask(1, WFI, 0, 1);
    for (int i = 0; i < 100; ++i) {
        const auto answers = Ask(1, WFC);
        ASSERT_EQ(answers.size(), 1u);
        ASSERT_EQ(answers[0].code, WFC) << i;
    }
    EXPECT_EQ(Ask(1, WFC), (std::vector<Answer>{Error(1, WFC, 1)}));
}

TEST_F(SimulatorTest, IndexOutsideAByteNeverAliasesAnotherRegister)
{
    Ask(1, WFI, 0x200, 2);  // 2 << 8 would land on address bits
    EXPECT_EQ(Ask(1, WFC), (std::vector<Answer>{Error(1, WFC, 1)}));
    EXPECT_EQ(Ask(1, WFC, 5, 1), (std::vector<Answer>{Error(1, WFC, 1)}));
}

TEST_F(SimulatorTest, ParameterTablesSaveAndRestore)
{
    Ask(1, PPI, 3, 1);
    Ask(1, PTI, 2, 1);
    Ask(1, PTA, 777, 2);
    Ask(1, MnemonicToCode("SC"), 40, 1);
    Ask(1, PTA, 1, 1);
    EXPECT_EQ(Get(1, PTA), 1);
    Ask(1, RC, 40, 1);
    EXPECT_EQ(Get(1, PTA), 777);
    Ask(1, PPI, 16, 1);
    EXPECT_EQ(Ask(1, PTA), (std::vector<Answer>{Error(1, PTA, 1)}));
}

// An open link answers a frame as it is written, on the writer's thread: no
// wake-up of the link's own thread, none of the writer's waiting for it.
TEST(SimulatorThreadTest, AnOpenLinkAnswersAFrameAsItIsWrittenWithoutWakingItsThread)
{
    CCommunicationsModuleSimulator sim;
    ASSERT_EQ(sim.Open(), 1);
    const long wakes = sim.GetWakeCount();
    const long steps = sim.GetStepCount();
    const auto frame = Frame(2, demo_codes::VER, 0, 0);
    sim.Write(static_cast<int>(frame.size()), frame.data());
    BYTE got[64];
    ASSERT_EQ(sim.Read(sizeof got, got), 12);
    EXPECT_EQ(got[0], 0x82);
    EXPECT_EQ(sim.PendingAnswers(), 0);
    EXPECT_EQ(sim.GetWakeCount(), wakes);
    EXPECT_EQ(sim.GetStepCount(), steps);
    EXPECT_EQ(sim.Close(), 1);
    EXPECT_EQ(sim.GetState(), CDThread::kIdle);
}

// A drive moving with nobody asking costs the link's thread nothing; the next
// frame finds it where a cycle every 20 ms would have brought it.
TEST(SimulatorThreadTest, AMovingDriveIsCaughtUpWhenAskedNotCycledMeanwhile)
{
    const std::vector<std::vector<BYTE>> commands = {Frame(1, MOD, 2, 4), Frame(1, EN, 1, 1), Frame(1, 3, 500, 2)};
    const auto velocity = Frame(1, SVS, 0, 0);
    constexpr int kMissedCycles = 9;
    kvtest::FreezeClock(1000000);

    CCommunicationsModuleSimulator reference;
    for (const auto& bytes : commands) {
        reference.Write(static_cast<int>(bytes.size()), bytes.data());
        reference.RunCycle();
    }
    for (int i = 0; i < kMissedCycles; ++i)
        reference.RunCycle();
    BYTE expected[256];
    reference.Read(sizeof expected, expected);  // the commands' echoes
    reference.Write(static_cast<int>(velocity.size()), velocity.data());
    reference.RunCycle();
    const int n = reference.Read(sizeof expected, expected);
    ASSERT_GT(n, 0);

    CCommunicationsModuleSimulator sim;
    ASSERT_EQ(sim.Open(), 1);
    const auto ask = [&sim](const std::vector<BYTE>& bytes) {
        std::vector<BYTE> got;
        sim.Write(static_cast<int>(bytes.size()), bytes.data());
        EXPECT_TRUE(WaitFor([&] {
            BYTE buf[64];
            const int count = sim.Read(sizeof buf, buf);
            got.insert(got.end(), buf, buf + count);
            return !got.empty() && sim.PendingAnswers() == 0;
        }));
        return got;
    };
    for (const auto& bytes : commands)
        ask(bytes);
    const long steps = sim.GetStepCount();
    EXPECT_FALSE(WaitFor([&] { return sim.GetStepCount() != steps; }, std::chrono::milliseconds(150)))
        << "the thread cycled with nobody asking";
    kvtest::AdvanceClock(kMissedCycles * 20 + 20);
    EXPECT_EQ(ask(velocity), std::vector<BYTE>(expected, expected + n));
    EXPECT_EQ(sim.Close(), 1);
    kvtest::ThawClock();
}

// A reader resting until the stream's next batch takes it when it reads; the
// simulator's own thread is never woken for it. A synchronous caller, which
// reads only while it waits for something, gets the batches from that thread.
TEST(SimulatorThreadTest, AStreamsBatchesGoWhenTheReaderRestingForThemReads)
{
    TestAppServices app;
    kvtest::FreezeClock(1000000);
    CCommunicationsModuleSimulator sim;
    ASSERT_EQ(sim.Open(), 1);
    EXPECT_EQ(sim.MsUntilUnaskedAnswers(), -1) << "nothing streams";
    const auto samples = [&sim] {
        std::vector<BYTE> got(4100);
        got.resize(static_cast<size_t>(std::max(sim.Read(static_cast<int>(got.size()), got.data()), 0)));
        return std::count(got.begin(), got.end(), static_cast<BYTE>(0x80 | 1));  // headers of 4-byte answers from drive 1
    };
    const auto start = Frame(1, OSA, (20 << 16) | ((SIA & 0xFF) << 8) | (SIA >> 8), 4);
    sim.Write(static_cast<int>(start.size()), start.data());
    EXPECT_EQ(samples(), 1) << "the echo";
    const long wakes = sim.GetWakeCount();
    const long steps = sim.GetStepCount();
    ULONGLONG now = 1000000;
    for (int batch = 0; batch < 3; ++batch) {
        const int rest = sim.MsUntilUnaskedAnswers();
        ASSERT_GT(rest, 0);
        ASSERT_LE(rest, 60);
        EXPECT_EQ(samples(), 0) << "not before its time";
        now += static_cast<ULONGLONG>(rest);
        kvtest::FreezeClock(now);
        EXPECT_GE(samples(), 2) << "batch " << batch;
    }
    EXPECT_FALSE(WaitFor([&] { return sim.GetStepCount() != steps; }, std::chrono::milliseconds(150)))
        << "the simulator's thread woke for a batch";
    EXPECT_EQ(sim.GetWakeCount(), wakes);

    EXPECT_EQ(sim.EnterSync(), 1);
    EXPECT_EQ(sim.MsUntilUnaskedAnswers(), -1) << "the resting cycle thread does not take them back";
    kvtest::FreezeClock(now + 60);
    long taken = 0;
    EXPECT_TRUE(WaitFor([&] {
        sim.WaitForArrival(20);
        taken += samples();
        return taken >= 2;
    })) << "the batches stopped";
    EXPECT_GT(sim.GetStepCount(), steps);
    sim.LeaveSync();
    EXPECT_GT(sim.MsUntilUnaskedAnswers(), 0) << "the reader rests for them again";
    EXPECT_EQ(sim.Close(), 1);
    kvtest::ThawClock();
}

// The demo stands for a small servo system: a motor standing still measures no
// velocity and draws no current, however its last motion ended. A profile run
// ends with a Stop-Disable step, with a Stop-Hold step, or by the user's
// disable in its middle; the position stays where the run left it.
TEST_F(SimulatorTest, ADriveDisabledOrHoldingAfterAProfileReadsNoMotion)
{
    enum { kStopDisable = 0, kStopHold = 3 };
    const struct {
        const char* name;
        int action;
        int disableAfterCycles;  // 0: the run ends by itself
        bool endsEnabled;
    } cases[] = {
        {"stop-disable step", kStopDisable, 0, false},
        {"stop-hold step", kStopHold, 0, true},
        {"disabled in the run", kStopHold, 10, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One step: velocity -600 for 0.3 s, then the action.
        const LONG row[3] = {-600, 30, c.action << 8 | 0 << 4 | 2};
        Ask(1, PPI, 0, 1);
        for (int column = 0; column < 3; ++column) {
            Ask(1, PTI, column, 1);
            Ask(1, PTA, row[column], 4);
        }
        Ask(1, EN, 1, 1);
        const LONG start = Get(1, PSF);
        Ask(1, PPE, 1, 1);
        for (int cycle = 0; cycle < 200 && (Get(1, PPE) & 1); ++cycle) {
            Advance(19);
            Cycle();
            if (cycle + 1 == c.disableAfterCycles) {
                ASSERT_LT(Get(1, SVS), -100) << "moving when disabled";
                Ask(1, EN, 0, 1);
            }
        }
        ASSERT_EQ(Get(1, PPE) & 1, 0) << "the run ended";
        EXPECT_EQ((Get(1, SSA) & 0x100) != 0, c.endsEnabled);
        const LONG position = Get(1, PSF);
        EXPECT_LT(position, start) << "the motor ran backwards";
        // Read at once, as a window's next poll reads it.
        for (int code : {SVS, SVC, SIA, SIC})
            EXPECT_EQ(Ask(1, code), (std::vector<Answer>{{1, code, 4, 0}})) << code;
        for (int cycle = 0; cycle < 50; ++cycle) {
            Advance(19);
            Cycle();
            for (int code : {SVS, SVC, SIA, SIC})
                ASSERT_EQ(Get(1, code), 0) << code << " at cycle " << cycle;
            ASSERT_EQ(Get(1, PSF), position);
        }
        Ask(1, EN, 0, 1);
    }
}

// The loop model: a step command makes the mode's measured value overshoot and
// settle, cycle by cycle; disabling freezes it.
TEST_F(SimulatorTest, StepCommandDrivesTheMeasuredValueOfTheModesLoop)
{
    struct Case {
        LONG mode;
        int commandCode;
        int measuredCode;
    };
    for (const Case& c : {Case{0, 3, SIA}, Case{2, 3, SVS}, Case{4, PSC, PSF}}) {
        SCOPED_TRACE(c.mode);
        Ask(1, MOD, c.mode, 4);
        Ask(1, c.measuredCode, 0, 4);  // the step starts where the drive stands
        Ask(1, EN, 1, 1);
        Ask(1, c.commandCode, 1000, 2);
        double peak = 0;
        LONG leastCurrent = 0, mostCurrent = 0;
        for (int cycle = 0; cycle < 100; ++cycle) {
            Cycle();
            peak = std::max(peak, static_cast<double>(Get(1, c.measuredCode)));
            leastCurrent = std::min(leastCurrent, Get(1, SIC));
            mostCurrent = std::max(mostCurrent, Get(1, SIC));
        }
        EXPECT_GT(peak, 1200);  // visible overshoot
        EXPECT_NEAR(Get(1, c.measuredCode), 1000, 20);  // settled after two seconds
        if (c.mode != 0) {
            // The motor draws current to speed up and to brake the overshoot, none at rest.
            EXPECT_GT(mostCurrent, 10);
            EXPECT_LT(leastCurrent, -10);
            EXPECT_NEAR(Get(1, SIC), 0, 2);
            EXPECT_EQ(Get(1, PSC), c.mode == 2 ? Get(1, PSF) : 1000) << "the position command";
        }
        Ask(1, c.commandCode, 0, 2);
        Cycle();
        Ask(1, EN, 0, 1);
        const LONG frozen = Get(1, c.measuredCode);
        for (int cycle = 0; cycle < 5; ++cycle)
            Cycle();
        EXPECT_EQ(Get(1, c.measuredCode), frozen);
    }
}

TEST_F(SimulatorTest, AFollowedLoopMovesPositionAndVelocityTogether)
{
    // Drive 1 moves 100000 / 12000 counts a second per velocity unit; a cycle is 20 ms.
    constexpr double kCountsPerUnitCycle = 100000.0 / 12000.0 * 0.02;
    Ask(1, MOD, 2, 4);
    Ask(1, SVS, 0, 4);
    Ask(1, EN, 1, 1);
    Ask(1, 3, 1000, 2);
    for (int cycle = 0; cycle < 100; ++cycle)
        Cycle();
    const LONG start = Get(1, PSF);
    Cycle();
    EXPECT_NEAR(Get(1, PSF) - start, Get(1, SVS) * kCountsPerUnitCycle, 2) << "the velocity loop moves the position";
    Ask(1, 3, 0, 2);
    Cycle();
    Ask(1, EN, 0, 1);

    Ask(1, MOD, 4, 4);
    Ask(1, EN, 1, 1);
    Ask(1, PSC, Get(1, PSF) + 5000, 4);
    for (int cycle = 0; cycle < 10; ++cycle) {
        const LONG from = Get(1, PSF);
        Cycle();
        EXPECT_NEAR(Get(1, SVS), (Get(1, PSF) - from) / kCountsPerUnitCycle, 7) << "the position loop's velocity";
    }
    EXPECT_GT(Get(1, SVS), 100);
}

TEST_F(SimulatorTest, HandRunCyclesGiveTheSameCurveAndUncommandedDrivesHoldStill)
{
    auto curve = [this](CCommunicationsModuleSimulator& s) {
        std::vector<LONG> values;
        for (auto& bytes : {Frame(1, MOD, 2, 4), Frame(1, EN, 1, 1), Frame(1, 3, 500, 2)}) {
            s.Write(static_cast<int>(bytes.size()), bytes.data());
            s.RunCycle();
        }
        for (int i = 0; i < 30; ++i) {
            Advance(i % 2 ? 3 : 40);  // the wall clock never shapes the curve
            s.RunCycle();
            LONG v = 0;
            s.Model().GetRegister(1, SVS, v);
            values.push_back(v);
        }
        return values;
    };
    CCommunicationsModuleSimulator other;
    EXPECT_EQ(curve(sim), curve(other));
    // Writing C to a disabled drive or PSC outside position mode commands nothing.
    Ask(2, MOD, 0, 4);
    Ask(2, 3, 700, 2);
    Ask(2, EN, 1, 1);
    Ask(2, PSC, 700, 4);
    const LONG position = Get(2, PSF);
    for (int i = 0; i < 20; ++i) {
        Advance(300);
        Cycle();
        EXPECT_EQ(Get(2, SIA), 0);
        EXPECT_EQ(Get(2, PSF), position);
    }
}

TEST_F(SimulatorTest, ZeroSpeedWindowOnEachDriveAndAFailedWriteAnswersItsError)
{
    constexpr int kZeroSpeedWindow = 27255;
    for (int drive : {1, 2})
        EXPECT_EQ(Ask(drive, kZeroSpeedWindow), (std::vector<Answer>{{drive, kZeroSpeedWindow, 4, 0}})) << drive;
    sim.FailWrites(2, kZeroSpeedWindow, 36);
    EXPECT_EQ(Ask(2, kZeroSpeedWindow, 40, 1), (std::vector<Answer>{Error(2, kZeroSpeedWindow, 36)}));
    EXPECT_EQ(Get(2, kZeroSpeedWindow), 0);
    EXPECT_EQ(Ask(1, kZeroSpeedWindow, 40, 1).size(), 1u) << "only the chosen address fails";
    EXPECT_EQ(Get(1, kZeroSpeedWindow), 40);
    sim.FailWrites(2, kZeroSpeedWindow, 0);
    EXPECT_EQ(Ask(2, kZeroSpeedWindow, 40, 1).size(), 1u);
    EXPECT_EQ(Get(2, kZeroSpeedWindow), 40);
}
