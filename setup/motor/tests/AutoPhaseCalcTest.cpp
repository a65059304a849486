/*
 * Tests the auto-phase arithmetic and the auto-phase run state machine. The CAutoPhaseCalc cases
 * pin the conversions between ramp increments and seconds, whose factor depends on a firmware
 * version that may be absent. They also pin the conversions between rpm and drive units through
 * the pole value. The CAutoPhaseProcedure cases drive a run as its owner does: Start, then Tick
 * with rising seconds, a status word and an optional result until a tick of kind kFinish, then
 * Finish with that tick's outcome. TakeOwnerEnded reports the end once per start, and IdleStatus
 * and ErrorText read what the last run left behind.
 */
#include <gtest/gtest.h>

#include <utility>

#include "setup/motor/AutoPhaseCalc.h"
#include "setup/motor/AutoPhaseProcedure.h"

namespace {

TEST(AutoPhaseCalcTest, SpeedRampFollowsTheFirmwareVersion)
{
    // Drive speed 1000 at increment 50: factor 10 before 505, 2 from it on.
    EXPECT_DOUBLE_EQ(CAutoPhaseCalc::SpeedRampTime(1000, 50, 504), 2.0);
    // The expected times fit seconds = speed / (increment x factor): 1000 / (50 x 10) = 2 before
    // 505 and 1000 / (50 x 2) = 10 from 505 on.
    EXPECT_DOUBLE_EQ(CAutoPhaseCalc::SpeedRampTime(1000, 50, 505), 10.0);
    // ScaleSpeedRamp with toDrive true turns each version's seconds back into the increment. Both
    // must return to 50, so both directions have to use the same version-chosen factor.
    for (const auto& [version, seconds] : {std::pair{504L, 2.0}, std::pair{505L, 10.0}}) {
        double increment = seconds;
        ASSERT_TRUE(CAutoPhaseCalc::ScaleSpeedRamp(increment, true, 1000, version));
        EXPECT_DOUBLE_EQ(increment, 50.0) << version;
    }
    // Without a version, or with an increment of 0, the time is 0 rather than a division by
    // nothing.
    EXPECT_DOUBLE_EQ(CAutoPhaseCalc::SpeedRampTime(1000, 50, std::nullopt), 0.0);
    EXPECT_DOUBLE_EQ(CAutoPhaseCalc::SpeedRampTime(1000, 0, 505), 0.0);
    double any = 1.0;
    EXPECT_FALSE(CAutoPhaseCalc::ScaleSpeedRamp(any, true, 1000, std::nullopt)) << "no factor without a version";
}

// A ramp of no time or less lies past every increment: the entry's range holds it; an
// increment of nothing shows no time.
TEST(AutoPhaseCalcTest, RampTimesOfZeroOrLessLiePastTheLargestIncrement)
{
    // ScaleCurrentRamp and ScaleSpeedRamp still succeed for zero and negative seconds. Their
    // results must land above the slowest increment, so a range check on the entry turns them away
    // rather than the conversion.
    for (double seconds : {0.0, -1.5}) {
        double current = seconds, speed = seconds;
        ASSERT_TRUE(CAutoPhaseCalc::ScaleCurrentRamp(current, true, 1000));
        ASSERT_TRUE(CAutoPhaseCalc::ScaleSpeedRamp(speed, true, 1000, 505));
        EXPECT_GT(current, CAutoPhaseCalc::kSlowestCurrentIncrement) << seconds;
        EXPECT_GT(speed, CAutoPhaseCalc::kSlowestSpeedIncrement) << seconds;
    }
    // Seconds from an increment of 0 fail here, unlike CurrentRampTime below, which counts 0 as 1.
    double increment = 0;
    EXPECT_FALSE(CAutoPhaseCalc::ScaleCurrentRamp(increment, false, 1000));
    // 1000 units at increment 20 take 0.5 s, and back.
    double seconds = 20;
    ASSERT_TRUE(CAutoPhaseCalc::ScaleCurrentRamp(seconds, false, 1000));
    EXPECT_DOUBLE_EQ(seconds, 0.5);
    ASSERT_TRUE(CAutoPhaseCalc::ScaleCurrentRamp(seconds, true, 1000));
    // Both expected values fit seconds = units / increment / 100: 1000 / 20 / 100 = 0.5, and with
    // 0 taken as 1, 1000 / 1 / 100 = 10.
    EXPECT_DOUBLE_EQ(seconds, 20.0);
    // An increment of 0 is taken as 1.
    EXPECT_DOUBLE_EQ(CAutoPhaseCalc::CurrentRampTime(1000, 0), 10.0);
}

TEST(AutoPhaseCalcTest, SpeedsAndTheirLimitsFollowThePoleValue)
{
    // P = 4: 1000 rpm is round(2 x 1000 x 65536 / 600000) = 218 drive units.
    EXPECT_EQ(CAutoPhaseCalc::DriveSpeed(1000, 4), 218);
    // ScaleSpeed keeps the unrounded 218.45 while DriveSpeed rounds to 218. Read back, 218 gives
    // about 998 rpm, so at P = 4 a round trip through drive units can move the speed by about 2
    // rpm.
    double drive = 1000;
    ASSERT_TRUE(CAutoPhaseCalc::ScaleSpeed(drive, true, 4));
    EXPECT_NEAR(drive, 218.45, 0.01);
    EXPECT_NEAR(CAutoPhaseCalc::SpeedFromDrive(218, 4), 998.0, 0.1);
    // At P = 4 the highest final speed is 1000 rpm. At P = 32000 it drops, and the check below
    // keeps its drive value within 32767, the largest positive 16-bit value.
    EXPECT_DOUBLE_EQ(CAutoPhaseCalc::HighestFinalSpeed(4), 1000.0);
    // A large pole pitch lowers the limit to the speed the register still holds.
    EXPECT_LT(CAutoPhaseCalc::HighestFinalSpeed(32000), 1000.0);
    EXPECT_LE(CAutoPhaseCalc::DriveSpeed(CAutoPhaseCalc::HighestFinalSpeed(32000), 32000), 32767);
    // P = 0 shows speeds as if it were 1 and takes none.
    EXPECT_DOUBLE_EQ(CAutoPhaseCalc::SpeedFromDrive(218, 0), CAutoPhaseCalc::SpeedFromDrive(218, 1));
    EXPECT_EQ(CAutoPhaseCalc::DriveSpeed(1000, 0), 0);
    EXPECT_DOUBLE_EQ(CAutoPhaseCalc::HighestFinalSpeed(0), 0.0);
    EXPECT_FALSE(CAutoPhaseCalc::ScaleSpeed(drive, true, 0));
}

// Feeds one tick with the time in seconds, the status word and, when read, the result. The time
// rises across calls in every test, and the default empty result means no result was read on that
// tick.
AutoPhaseTick Step(CAutoPhaseProcedure& run, double seconds, long status, std::optional<long> result = {})
{
    return run.Tick(seconds, status, result);
}

TEST(AutoPhaseProcedureTest, ASuccessfulRunPassesThroughItsStates)
{
    CAutoPhaseProcedure run;
    run.Start();
    // Start leaves the run in state 1. A status with 0x4000 moves it to state 2, after which even
    // 5 s passes without a time-out.
    EXPECT_EQ(run.GetState(), 1);
    EXPECT_EQ(Step(run, 0.1, 0).kind, AutoPhaseTick::kNothing);
    EXPECT_FALSE(run.TakeOwnerEnded());
    Step(run, 0.2, 0x4000);
    EXPECT_EQ(run.GetState(), 2);
    EXPECT_EQ(Step(run, 5.0, 0x4000).kind, AutoPhaseTick::kNothing) << "no time-out once running";
    // When 0x4000 clears, the tick asks the owner to query the result, and from this tick
    // TakeOwnerEnded reports true.
    EXPECT_EQ(Step(run, 5.1, 0).kind, AutoPhaseTick::kQueryResult);
    EXPECT_TRUE(run.TakeOwnerEnded());
    EXPECT_EQ(Step(run, 5.2, 0).kind, AutoPhaseTick::kNothing) << "no result yet";
    const AutoPhaseTick tick = Step(run, 5.3, 0, 0x100);
    ASSERT_EQ(tick.kind, AutoPhaseTick::kFinish);
    EXPECT_EQ(tick.outcome, AutoPhaseOutcome::kSuccessful);
    // Finish turns the outcome and the same result word into the lamp status and beep. The second
    // TakeOwnerEnded is false because the flag is taken once per start.
    const AutoPhaseFinish finish = run.Finish(tick.outcome, 0x100);
    EXPECT_EQ(finish.status, AutoPhaseStatus::kSuccessful);
    EXPECT_EQ(finish.beep, 0x30u);
    EXPECT_FALSE(run.TakeOwnerEnded()) << "told once per start";
    EXPECT_FALSE(run.HasErrorToExplain());
}

TEST(AutoPhaseProcedureTest, EveryWayOutEndsTheRunForTheOwnerOnce)
{
    const struct {
        AutoPhaseOutcome outcome;
        AutoPhaseStatus status;
        UINT beep;
        bool abortWrite;
    } cases[] = {
        {AutoPhaseOutcome::kAborted, AutoPhaseStatus::kAborted, 0, true},
        {AutoPhaseOutcome::kTimedOut, AutoPhaseStatus::kError, 0x10, false},
        {AutoPhaseOutcome::kFailed, AutoPhaseStatus::kError, 0x10, false},
    };
    // Each case uses a fresh run, so no flag from one case can satisfy the next. Finish straight
    // after Start, with no ticks, must already end the run.
    for (const auto& c : cases) {
        CAutoPhaseProcedure run;
        run.Start();
        const AutoPhaseFinish finish = run.Finish(c.outcome, std::nullopt);
        EXPECT_EQ(finish.status, c.status);
        EXPECT_EQ(finish.beep, c.beep);
        // Only the aborted outcome sets writeAbort. Every outcome returns the run to state 0, and
        // the ended flag reads true once, then false.
        EXPECT_EQ(finish.writeAbort, c.abortWrite);
        EXPECT_EQ(run.GetState(), 0);
        EXPECT_TRUE(run.TakeOwnerEnded());
        EXPECT_FALSE(run.TakeOwnerEnded());
    }
}

TEST(AutoPhaseProcedureTest, AStartWithoutTheInProgressBitTimesOut)
{
    CAutoPhaseProcedure run;
    run.Start();
    // The time-out falls exactly at 1.0 s: 0.99 still waits, and 1.0 finishes with kTimedOut.
    EXPECT_EQ(Step(run, 0.99, 0).kind, AutoPhaseTick::kNothing);
    const AutoPhaseTick tick = Step(run, 1.0, 0);
    ASSERT_EQ(tick.kind, AutoPhaseTick::kFinish);
    ASSERT_EQ(tick.outcome, AutoPhaseOutcome::kTimedOut);
    run.Finish(tick.outcome, std::nullopt);
    EXPECT_TRUE(run.HasErrorToExplain());
    EXPECT_EQ(run.ErrorText(), "Auto-phase timed out before executing.");
}

TEST(AutoPhaseProcedureTest, AFailedResultExplainsEachBitInOrder)
{
    CAutoPhaseProcedure run;
    run.Start();
    // The bit sets at 0.1 s and clears at 0.2 s, so the result 0x860 read at 0.3 s is the one
    // judged.
    Step(run, 0.1, 0x4000);
    Step(run, 0.2, 0);
    const AutoPhaseTick tick = Step(run, 0.3, 0, 0x860);
    ASSERT_EQ(tick.outcome, AutoPhaseOutcome::kFailed);
    run.Finish(tick.outcome, 0x860);
    // The text joins one message per set bit in order, with blank lines between them.
    EXPECT_EQ(run.ErrorText(),
              "Motor not moving.  Possible causes:\r\n\t- Current too low\r\n\t- motor leads not connected\r\n\t- motor "
              "is locked\r\n\r\nPlease check motor pole pair or encoder count entries.\r\n\r\nDrive disabled during "
              "auto-phasing.  Please check inhibit or fault condition.");
    // The idle lamp keeps the error once, then asks for the drive again.
    EXPECT_EQ(run.IdleStatus(false), std::nullopt);
    // The first idle poll after the failure returns nothing, so the error lamp stays. Later polls
    // show kEnableDrive or kReady depending on the flag passed.
    EXPECT_EQ(run.IdleStatus(false), AutoPhaseStatus::kEnableDrive);
    EXPECT_EQ(run.IdleStatus(true), AutoPhaseStatus::kReady);
    EXPECT_TRUE(run.HasErrorToExplain()) << "the click still explains the last run";
    run.Start();
    EXPECT_EQ(run.IdleStatus(true), std::nullopt) << "nothing while a run is in progress";
}

TEST(AutoPhaseProcedureTest, LampsOfTheStatuses)
{
    const struct {
        AutoPhaseStatus status;
        const char* text;
        COLORREF colour;
        bool blink;
    } cases[] = {
        {AutoPhaseStatus::kReady, " Ready to start", 0x006000, false},
        {AutoPhaseStatus::kEnableDrive, " Please enable drive", 0x006060, false},
        {AutoPhaseStatus::kRunning, " Auto-phasing...", 0x00C400, true},
        {AutoPhaseStatus::kSuccessful, " Auto-phase successful", 0x006000, false},
        {AutoPhaseStatus::kError, " Error (click for more...)", 0x000080, false},
        {AutoPhaseStatus::kAborted, " Auto-phase aborted", 0x00B4B4, false},
    };
    // Lamp is static: the text, colour and blink depend only on the status. Only kRunning blinks,
    // and every text starts with a space.
    for (const auto& c : cases) {
        const AutoPhaseLamp lamp = CAutoPhaseProcedure::Lamp(c.status);
        EXPECT_STREQ(lamp.text, c.text);
        EXPECT_EQ(lamp.colour, c.colour) << c.text;
        EXPECT_EQ(lamp.blink, c.blink) << c.text;
    }
}

}  // namespace
