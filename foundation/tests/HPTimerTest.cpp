/*
 * Checks CHPTimer against a test clock that each fixture freezes at one million milliseconds and
 * the tests then move by hand. Cases cover restarting with an offset, pausing and resuming,
 * changing the scale, a 32-bit millisecond wrap, a clock set back, and copying. TearDown thaws the
 * clock so that later tests run on real time again.
 */
#include <gtest/gtest.h>

#include "foundation/HPTimer.h"
#include "platform/core/Clock.h"

class HPTimerTest : public ::testing::Test {
protected:
    void SetUp() override { kvtest::FreezeClock(1000000); }
    void TearDown() override { kvtest::ThawClock(); }
};

TEST_F(HPTimerTest, CountsSecondsWithOffset)
{
    CHPTimer t;
    // The offset of 2.0 starts the count at two seconds, so 1500 ms later it reads 2 + 1.5 = 3.5.
    t.Restart(2.0);
    kvtest::AdvanceClock(1500);
    EXPECT_DOUBLE_EQ(t.GetElapsedSeconds(), 3.5);
}

TEST_F(HPTimerTest, PauseFreezesAndResumeSkipsThePausedSpan)
{
    CHPTimer t;
    t.Restart();
    kvtest::AdvanceClock(1000);
    t.Pause();
    kvtest::AdvanceClock(5000);
    EXPECT_DOUBLE_EQ(t.GetElapsedSeconds(), 1.0);
    // The second read shows that reading while paused does not move the count.
    EXPECT_DOUBLE_EQ(t.GetElapsedSeconds(), 1.0);
    t.Resume();
    kvtest::AdvanceClock(250);
    EXPECT_DOUBLE_EQ(t.GetElapsedSeconds(), 1.25);
}

TEST_F(HPTimerTest, ScaleAppliesToLaterIntervals)
{
    CHPTimer t;
    t.Restart();
    kvtest::AdvanceClock(1000);
    t.SetScale(0.5);
    // One second counted at scale 0.5 reads 0.5, and one more second reads 1.0.
    EXPECT_DOUBLE_EQ(t.GetElapsedSeconds(), 0.5);
    kvtest::AdvanceClock(1000);
    EXPECT_DOUBLE_EQ(t.GetElapsedSeconds(), 1.0);
}

TEST_F(HPTimerTest, DoesNotJumpBackWhenTheMillisecondClockWraps)
{
    // This starts ten milliseconds under 0xFFFFFFFF, so 30 ms later a 32-bit millisecond count has
    // wrapped, yet the elapsed time must come out as 0.030 seconds.
    kvtest::FreezeClock(0xFFFFFFFFull - 10);
    CHPTimer t;
    t.Restart();
    kvtest::AdvanceClock(30);
    EXPECT_NEAR(t.GetElapsedSeconds(), 0.030, 1e-9);
}

TEST_F(HPTimerTest, AClockSetBackCountsAsNoTimePassed)
{
    CHPTimer t;
    t.Restart();
    kvtest::AdvanceClock(500);
    EXPECT_DOUBLE_EQ(t.GetElapsedSeconds(), 0.5);
    // The clock is moved to 1000 ms before the start. The count stays at 0.5, and the next 250 ms
    // bring it to 0.75, so counting goes on from the new reading.
    kvtest::FreezeClock(1000000 - 1000);
    EXPECT_DOUBLE_EQ(t.GetElapsedSeconds(), 0.5);
    kvtest::AdvanceClock(250);
    EXPECT_DOUBLE_EQ(t.GetElapsedSeconds(), 0.75);
}

TEST_F(HPTimerTest, CopyCarriesTheCount)
{
    CHPTimer t;
    t.Restart(1.0);
    kvtest::AdvanceClock(500);
    t.Pause();
    // The copy is taken while paused at 1.5 s and still reads 1.5 after the clock moves, so the
    // paused state is copied along with the count.
    CHPTimer copy(t);
    kvtest::AdvanceClock(500);
    EXPECT_DOUBLE_EQ(copy.GetElapsedSeconds(), 1.5);
}
