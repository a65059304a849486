/*
 * Tests the commutation arithmetic of CCommutationFormulas: phase lead from CPL, and the current
 * ramp and timer tick conversions between register values and seconds. It also tests the rounding
 * and clamping of pole and line entries on the config page and in the Kreln entries. Rotary and
 * Linear build phase-lead inputs. Shown rounds a value as a %0.Nf format prints it, so round trips
 * are checked on the text a user sees, not on exact doubles.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "setup/motor/CommutationFormulas.h"

namespace {
PhaseLeadInputs Rotary(double lines = 1000, int gvs = 10, double servoFreq = 16000)
{
    PhaseLeadInputs in;
    in.motorKind = 0;
    in.gvs = gvs;
    in.lines = lines;
    in.servoFreq = servoFreq;
    return in;
}

PhaseLeadInputs Linear(int controlSystem)
{
    PhaseLeadInputs in = Rotary(500, 20);
    in.motorKind = 1;
    in.controlSystem = controlSystem;
    return in;
}

// The value goes through printed text and back: "%0.2f" of 1.029 reads back as 1.03.
double Shown(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return std::atof(text);
}
}  // namespace

TEST(CommutationFormulasTest, PhaseLeadThatCannotBeComputedIsZero)
{
    // Each case breaks one input: lines of 0 or less, gvs of 0 or 31, or a servo frequency of 0.
    // Each must give exactly 0.0, not NaN or infinity.
    const PhaseLeadInputs cases[] = {Rotary(0), Rotary(-5), Rotary(1000, 0), Rotary(1000, 31),
                                     Rotary(1000, 10, 0)};
    for (const PhaseLeadInputs& in : cases) {
        EXPECT_EQ(CCommutationFormulas::CplToPhaseLead(1000, in), 0.0);
    }
    // A linear motor with control system 1 and no lines also gives 0.
    PhaseLeadInputs linear = Linear(1);
    linear.lines = 0;
    EXPECT_EQ(CCommutationFormulas::CplToPhaseLead(100, linear), 0.0);
}

TEST(CommutationFormulasTest, RampConversions)
{
    // q 1 A: 40 us per step, 5 ms on top.
    EXPECT_DOUBLE_EQ(*CCommutationFormulas::RampSeconds(1000, 1, 2), 0.045);
    // The step time scales with the current difference: at 1 A, 1000 x 40 us + 5 ms = 0.045 s, and
    // a CIR of 0 leaves the 5 ms.
    EXPECT_DOUBLE_EQ(*CCommutationFormulas::RampSeconds(0, 1, 2), 0.005);
    // A final current not above the initial one fails every conversion.
    EXPECT_FALSE(CCommutationFormulas::RampSeconds(1000, 2, 2));
    EXPECT_FALSE(CCommutationFormulas::RampSeconds(1000, 3, 2));
    // No CIR outside the register's range.
    EXPECT_FALSE(CCommutationFormulas::RampSeconds(-1, 1, 2));
    EXPECT_FALSE(CCommutationFormulas::RampSeconds(32768, 1, 2));
}

TEST(CommutationFormulasTest, ShownValuesSentBackUnchangedKeepTheRegister)
{
    // With 10.24 ms ticks, two decimals shift the shown time by at most 5 ms, less than half a
    // tick, so lround still recovers ctt. The list covers values around 124 to 126 and both ends
    // of the register.
    for (int ctt : {0, 1, 100, 124, 125, 126, 977, -1, -125, -32768, 32715, 32767}) {
        double shown = Shown("%0.2f", CCommutationFormulas::TimerTickSeconds(ctt));
        ASSERT_TRUE(CCommutationFormulas::ScaleTicks(shown, true));
        EXPECT_EQ(std::lround(shown), ctt) << ctt;
    }
    // 25 A of difference: 1 ms per step, shown with three decimals.
    for (int cir : {0, 1, 124, 125, 32767}) {
        // At 25 A a step is 25 x 40 us = 1 ms, so three decimals resolve single CIR steps and the
        // round trip must return the register.
        double shown = Shown("%0.3f", *CCommutationFormulas::RampSeconds(cir, 0, 25));
        ASSERT_TRUE(CCommutationFormulas::ScaleRamp(shown, true, 0, 25));
        EXPECT_EQ(std::lround(shown), cir) << cir;
    }
    // 10.24 ms a tick, 5 ms on top.
    EXPECT_DOUBLE_EQ(CCommutationFormulas::TimerTickSeconds(100), 1.029);
    EXPECT_DOUBLE_EQ(CCommutationFormulas::TimerTickSeconds(-100), -1.019);
}

TEST(CommutationFormulasTest, ConfigPagePoleEntry)
{
    struct Case {
        double entered;
        int poles;
        bool message;
    } const cases[] = {
        {7, 6, false}, {8, 8, false}, {7.6, 8, false}, {1, 2, true}, {101, 100, false},
        {103, 100, true}, {-4, 2, true}, {1e12, 100, true}, {NAN, 2, true},
    };
    // 7 becomes 6 and 7.6 becomes 8, and 101 becomes 100, all without a message. 103 becomes 100
    // with one, and 1, -4 and NaN give 2 while 1e12 gives 100, each also with the message.
    for (const Case& c : cases) {
        bool outOfRange = false;
        EXPECT_EQ(CCommutationFormulas::ConfigPagePoles(c.entered, outOfRange), c.poles) << c.entered;
        EXPECT_EQ(outOfRange, c.message) << c.entered;
    }
}

TEST(CommutationFormulasTest, KrelnPolesAndLinesEntries)
{
    // For rotary entries (true), 9 becomes 8. 1 shows 0 but is not taken, and 99 is taken as 98
    // while 100 is refused. Linear pitches (false) pass as typed.
    EXPECT_EQ(CCommutationFormulas::KrelnPolesShown(9, true), 8);
    EXPECT_EQ(CCommutationFormulas::KrelnPolesTaken(9, true), 8);
    EXPECT_EQ(CCommutationFormulas::KrelnPolesShown(1, true), 0);
    EXPECT_FALSE(CCommutationFormulas::KrelnPolesTaken(1, true));  // stays in the edit only
    EXPECT_EQ(CCommutationFormulas::KrelnPolesTaken(99, true), 98);
    EXPECT_FALSE(CCommutationFormulas::KrelnPolesTaken(100, true));
    EXPECT_EQ(CCommutationFormulas::KrelnPolesShown(4999, false), 4999);  // a linear pitch as typed
    EXPECT_EQ(CCommutationFormulas::KrelnPolesTaken(4999, false), 4999);

    // With 1000 as the third argument, rotary lines of 2048 are taken while 1000, 1 and 1000000
    // are refused. A linear entry of 0.5 becomes 50, and NaN is refused.
    EXPECT_EQ(CCommutationFormulas::KrelnLinesTaken(2048, true, 1000), 2048);
    EXPECT_FALSE(CCommutationFormulas::KrelnLinesTaken(1000, true, 1000));
    EXPECT_FALSE(CCommutationFormulas::KrelnLinesTaken(1, true, 1000));
    EXPECT_FALSE(CCommutationFormulas::KrelnLinesTaken(1000000, true, 1000));
    EXPECT_DOUBLE_EQ(*CCommutationFormulas::KrelnLinesTaken(0.5, false, 0), 50);
    EXPECT_FALSE(CCommutationFormulas::KrelnLinesTaken(NAN, false, 0));

    // 65534 units make 360 degrees, so 180 degrees is 32767, the largest positive 16-bit value.
    EXPECT_DOUBLE_EQ(CCommutationFormulas::AngleDegrees(65534), 360);
    EXPECT_DOUBLE_EQ(CCommutationFormulas::AngleUnits(180), 32767);
}
