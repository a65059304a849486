/*
 * Tests profile steps: packing a step's types into one word, their texts, the step array's archive
 * form, the unit texts and entry conversions, and the send and receive exchange with a demo drive.
 * Step, Store and Load build steps and round-trip them through archive files in a TempDir.
 * ProfileExchangeTest receives the demo link's responses. BeginSend or BeginReceive submits the
 * first query, and Run feeds each queued response to OnStepResponse until it reports finished or
 * failed.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "comm/demo/CommunicationsModuleSimulator.h"
#include "comm/link/CommManager.h"
#include "distribution/CommManagerLink.h"
#include "distribution/DistManager.h"
#include "distribution/DistMngrResponseReceiver.h"
#include "distribution/AmpResponseToGui.h"
#include "platform/core/Archive.h"
#include "platform/core/Exception.h"
#include "platform/core/File.h"
#include "platform/core/MessageBox.h"
#include "setup/tuning/ProfileStepUnits.h"
#include "setup/tuning/QvxMoveBuilderStepArray.h"
#include "testing/DemoEngine.h"
#include "testing/TempDir.h"
#include "testing/TestAppServices.h"
#include "testing/WaitFor.h"

namespace {

// Builds a step field by field; omitted values are zero.
CQvxMoveBuilderStep Step(int control, int trigger, int action, int controlValue = 0, int triggerValue = 0)
{
    CQvxMoveBuilderStep step;
    step.m_controlType = control;
    step.m_triggerType = trigger;
    step.m_action = action;
    step.m_controlValue = controlValue;
    step.m_triggerValue = triggerValue;
    return step;
}

// The inner scope closes the archive and file before their bytes are read back.
std::string Store(CQvxMoveBuilderStepArray& steps, const TempDir& dir)
{
    const std::string path = dir.File("steps.bin");
    {
        CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
        CArchive archive(&file, CArchive::store);
        steps.Serialize(archive);
        archive.Close();
        file.Close();
    }
    return dir.Read("steps.bin");
}

// Loads from a separate file so the stored form stays intact; archive exceptions from a short or
// bad form reach the caller.
void Load(CQvxMoveBuilderStepArray& steps, const TempDir& dir, const std::string& bytes)
{
    dir.Write("load.bin", bytes);
    CFile file(dir.File("load.bin").c_str(), CFile::modeRead);
    CArchive archive(&file, CArchive::load);
    steps.Serialize(archive);
}

}  // namespace

// A fresh step's control type is velocity and it packs to 0x002. Trigger type 9 and action 7 have
// no text and read <ERROR>. The torque control's text depends on the flag passed.
TEST(ProfileStepTest, PackedWordsAndTexts)
{
    CQvxMoveBuilderStep step = Step(kControlVelocity, kTriggerPositionInc, kActionNextStep);
    EXPECT_EQ(step.PackedWord(), 0x452u);
    CQvxMoveBuilderStep back;
    back.Unpack(0x452);
    EXPECT_EQ(back.m_controlType, kControlVelocity);
    EXPECT_EQ(back.m_triggerType, kTriggerPositionInc);
    EXPECT_EQ(back.m_action, kActionNextStep);
    EXPECT_EQ(std::string(step.TriggerTypeText()), "Position (inc)");
    EXPECT_EQ(std::string(step.ActionText()), "Next Step");
    CQvxMoveBuilderStep torque = Step(kControlTorque, 9, 7);
    EXPECT_EQ(std::string(torque.ControlTypeText(false)), "Torque");
    EXPECT_EQ(std::string(torque.ControlTypeText(true)), "Torque Sens");
    EXPECT_EQ(std::string(torque.TriggerTypeText()), "<ERROR>");
    EXPECT_EQ(std::string(torque.ActionText()), "<ERROR>");
    CQvxMoveBuilderStep fresh;
    EXPECT_EQ(fresh.m_controlType, kControlVelocity);
    EXPECT_EQ(fresh.PackedWord(), 0x002u);
}

// The form is a two-byte count, then seven four-byte words per step, so three steps make 86 bytes.
// Step 1's control value -7 is its fourth word, at 2 + 28 + 12, and its low byte is 0xF9.
TEST(ProfileStepTest, ArchiveFormIsTheCountAndSevenWordsAStep)
{
    CQvxMoveBuilderStepArray steps;
    steps.AddStep(Step(0, 0, 4, 100, 50));
    steps.AddStep(Step(2, 3, 4, -7, 9));
    steps.AddStep(Step(3, 5, 2, 123456, -1));
    TempDir dir;
    const std::string bytes = Store(steps, dir);
    ASSERT_EQ(bytes.size(), 2u + 84u);
    EXPECT_EQ(bytes[0], 3);
    EXPECT_EQ(bytes[1], 0);
    EXPECT_EQ(static_cast<BYTE>(bytes[2 + 28 + 12]), 0xF9) << "step 1's control value, little-endian";

    CQvxMoveBuilderStepArray read;
    Load(read, dir, bytes);
    ASSERT_EQ(read.GetSize(), 3);
    EXPECT_EQ(read[1].m_controlValue, -7);
    EXPECT_EQ(read[2].m_triggerType, 5);
    // Each loaded step points back to the array that read it.
    for (const CQvxMoveBuilderStep& step : read)
        EXPECT_EQ(step.m_owner, &read);

    // A cut form or an absurd count throws and leaves the steps as they were.
    for (size_t cut : {1u, 2u + 27u, 2u + 83u}) {
        EXPECT_THROW(Load(read, dir, bytes.substr(0, cut)), CArchiveException) << cut;
        EXPECT_EQ(read.GetSize(), 3) << cut;
    }
    EXPECT_THROW(Load(read, dir, std::string("\xFF\xFF\xFF\xFF\xFF\x7F", 6)), CArchiveException);
    EXPECT_EQ(read.GetSize(), 3);
}

// With mdl13 at 32767 each sensor count is one volt. Firmware 5.1 keeps torque in Lb-in at 0.01 ×
// 2.5 per count, so 200 counts is 5.000.
TEST(ProfileStepTest, ValueTextsByUnitKind)
{
    ProfileUnitContext c;
    c.haveCurrentGain = true;
    c.currentGain = 0.01;
    c.haveVelocityGain = true;
    c.velocityGain = 0.5;
    c.haveMdl13 = true;
    c.mdl13 = 32767;
    c.firmwareVersion = 5.1;
    c.SetTorqueWord(250);  // 2.5 Lb-in/A
    struct Case {
        int kind;
        int value;
        const char* withUnits;
        const char* without;
    };
    // Time 150 is 1.5 s, current 200 at 0.01 is 2 A, and velocity -10 at 0.5 is -5 rpm. Kind 9
    // lies outside the known kinds.
    const Case cases[] = {
        {kUnitTime, 150, "1.500 s", "1.500"},           {kUnitCurrent, 200, "2.000 a", "2.000"},
        {kUnitTorque, 200, "5.000 Lb-in", "5.000"},     {kUnitVelocity, -10, "-5.000 rpm", "-5.000"},
        {kUnitTorqueSensorVolts, 3, "3.000 v", "3.000"}, {kUnitPosition, 4000, "4000 cts", "4000"},
        {kUnitDigitalInput, 1, "N/A", "N/A"},           {9, 1, "<ERROR>", "<ERROR>"},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(std::string(FormatUnitValue(k.kind, k.value, c, true)), k.withUnits) << k.kind;
        EXPECT_EQ(std::string(FormatUnitValue(k.kind, k.value, c, false)), k.without) << k.kind;
    }
    // Unit 1 with constant 1.00 reads Nm and unit 2 gets no unit. From firmware 5.2 torque reads
    // as volts, and motor type 1 turns velocity into mm/s.
    c.SetTorqueWord((1u << 16) | 100);
    EXPECT_EQ(std::string(FormatUnitValue(kUnitTorque, 200, c, true)), "2.000 Nm");
    c.torqueUnit = 2;
    EXPECT_EQ(std::string(FormatUnitValue(kUnitTorque, 200, c, true)), "2.000") << "no unit for an unknown unit";
    c.firmwareVersion = 5.2;
    EXPECT_EQ(std::string(FormatUnitValue(kUnitTorque, 200, c, true)), "2.000 v");
    c.motorType = 1;
    EXPECT_EQ(std::string(FormatUnitValue(kUnitVelocity, 2, c, true)), "1.000 mm/s");
    // Clearing the flag makes current unavailable even though the gain value is still set.
    c.haveCurrentGain = false;
    EXPECT_EQ(std::string(FormatUnitValue(kUnitCurrent, 2, c, true)), "<Unavailable>");

    // The control value's kind follows the firmware for torque.
    const CQvxMoveBuilderStep torque = Step(kControlTorque, kTriggerTime, 0);
    EXPECT_EQ(ControlUnitKind(torque, c), kUnitTorqueSensorVolts);
    c.firmwareVersion = 4.0;
    EXPECT_EQ(ControlUnitKind(torque, c), kUnitTorque);
    EXPECT_EQ(ControlUnitKind(Step(kControlPosition, kTriggerPositionAbs, 0), c), kUnitPosition) << "counts, not rpm";
}

// Time's range of 0..32767 counts shows as 0.000..327.670 s at 0.01 per count; typed seconds are
// divided by 0.01 and rounded to the nearest count.
TEST(ProfileStepTest, EntriesConvertBackWithinTheirRanges)
{
    ProfileUnitContext c;
    c.haveCurrentGain = true;
    c.currentGain = 0.01;
    const std::optional<CEntryConversion> time = UnitConversion(kUnitTime, c, "Trigger Value");
    ASSERT_TRUE(time);
    const struct {
        double typed;
        double drive;
        bool held;  // to the range: always told
    } cases[] = {
        {1.239, 124, false},  // the nearest count
        {2.01, 201, false},   // the hundredth typed, not its binary neighbour's
        {-0.5, 0, true},
        {400, 32767, true},   // beyond 32767 counts
    };
    // -0.5 and 400 fall outside the range, are held to 0 and 32767, and the message names the
    // range.
    for (const auto& k : cases) {
        const CEntryConversion::Taken taken = time->Take(k.typed);
        ASSERT_TRUE(taken.converted) << k.typed;
        EXPECT_EQ(taken.drive, k.drive) << k.typed;
        EXPECT_TRUE(!k.held || (taken.changed && taken.message.Find("must be in the range 0.000 to 327.670") > 0))
            << k.typed;
    }
    const std::optional<CEntryConversion> current = UnitConversion(kUnitCurrent, c, "Control Value");
    ASSERT_TRUE(current);
    // -327.67 A at 0.01 per count is exactly the register's low end.
    EXPECT_EQ(current->Take(-327.67).drive, -32767);
    // A zero gain whose flag is set is refused, as are a missing gain and digital inputs, which
    // have no factor.
    c.currentGain = 0;
    EXPECT_FALSE(UnitConversion(kUnitCurrent, c, "Control Value")) << "a zero factor";
    EXPECT_FALSE(UnitConversion(kUnitVelocity, c, "Control Value")) << "a missing factor";
    EXPECT_FALSE(UnitConversion(kUnitDigitalInput, c, "Trigger Value"));
    long long low = 0, high = 0;
    // Position's range is the full 32-bit count range.
    UnitRange(kUnitPosition, low, high);
    EXPECT_EQ(low, -2147483648LL);
    EXPECT_EQ(high, 2147483647LL);
}

namespace {

// A window stand-in on the demo link: it runs the exchange from the responses it gets.
class ProfileExchangeTest : public ::testing::Test, public CDistMngrResponseReceiver, protected DemoEngine {
protected:
    // Each test gets its own demo link, and pending queries are cancelled before it closes.
    void SetUp() override { Open(); }
    void TearDown() override
    {
        CancelAllQueries();
        Close();
    }
    // Feeds responses to the exchange until it ends; its last result.
    int Run(CQvxMoveBuilderStepArray& steps)
    {
        // Run returns kContinue if the wait ends before a finished or failed result arrives.
        int result = CQvxMoveBuilderStepArray::kContinue;
        WaitFor([&] {
            CAmpResponseToGui response;
            // Drains every queued response on each poll and stops at the first terminal result.
            while (GetNextResponse(response)) {
                const int r = steps.OnStepResponse(response, kDrive);
                if (r == CQvxMoveBuilderStepArray::kFinished || r == CQvxMoveBuilderStepArray::kFailed) {
                    result = r;
                    return true;
                }
            }
            return false;
        }, std::chrono::seconds(10));
        return result;
    }

    // The drive address the exchange tests talk to.
    static constexpr int kDrive = 1;
};

}  // namespace

// Reading back returns only the first step, whose action stops the profile; the step after it is
// not returned.
TEST_F(ProfileExchangeTest, AOneStepProfileIsWrittenAndReadAsOneStep)
{
    CQvxMoveBuilderStepArray sent(this);
    sent.AddStep(Step(kControlVelocity, kTriggerTime, kActionStopZeroVelocity, 1500, 200));
    sent.AddStep(Step(kControlCurrent, kTriggerTime, kActionStopDisable, 9, 9));  // never reached
    // 1 means the first query was submitted; the outcome comes through Run.
    ASSERT_EQ(sent.BeginSend(kDrive), 1);
    EXPECT_EQ(Run(sent), CQvxMoveBuilderStepArray::kFinished);
    EXPECT_EQ(sent.m_state, CQvxMoveBuilderStepArray::kIdle);

    CQvxMoveBuilderStepArray read(this);
    ASSERT_EQ(read.BeginReceive(kDrive), 1);
    EXPECT_EQ(Run(read), CQvxMoveBuilderStepArray::kFinished);
    ASSERT_EQ(read.GetSize(), 1);
    EXPECT_EQ(read[0].m_controlValue, 1500);
    EXPECT_EQ(read[0].m_triggerValue, 200);
    EXPECT_EQ(read[0].m_action, kActionStopZeroVelocity);
    // The step read back is marked as received once.
    EXPECT_EQ(read[0].m_received, 1);
}

// All sixteen steps chain with NextStep. Reading returns exactly sixteen and finishes after index
// 15 instead of following the last chain.
TEST_F(ProfileExchangeTest, SixteenChainedStepsStopAfterTheLastIndex)
{
    CQvxMoveBuilderStepArray sent(this);
    for (int i = 0; i < 16; ++i)
        sent.AddStep(Step(kControlVelocity, kTriggerTime, kActionNextStep, i * 10, i));
    ASSERT_EQ(sent.BeginSend(kDrive), 1);
    Run(sent);  // the last step chains into nothing past the array
    CQvxMoveBuilderStepArray read(this);
    ASSERT_EQ(read.BeginReceive(kDrive), 1);
    EXPECT_EQ(Run(read), CQvxMoveBuilderStepArray::kFinished);
    ASSERT_EQ(read.GetSize(), 16);
    EXPECT_EQ(read[15].m_controlValue, 150);
    EXPECT_EQ(read[15].m_action, kActionNextStep);
}

// BeginReceive submits even to an address with no drive. The error reply fails the exchange and
// returns it to idle, and m_previousState keeps the receiving state it failed from.
TEST_F(ProfileExchangeTest, AnErrorReplyEndsTheExchange)
{
    CQvxMoveBuilderStepArray read(this);
    ASSERT_EQ(read.BeginReceive(5), 1) << "submitted; the drive at 5 does not exist";
    EXPECT_EQ(Run(read), CQvxMoveBuilderStepArray::kFailed);
    EXPECT_EQ(read.m_state, CQvxMoveBuilderStepArray::kIdle);
    EXPECT_EQ(read.m_previousState, CQvxMoveBuilderStepArray::kReceiving);
}
