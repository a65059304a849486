/*
 * Tests CCommandModeBoxes, which turns a drive's command mode, input type, control system,
 * firmware version, cim and mdl14 into the checked and enabled state of integer-numbered boxes. It
 * also turns a click on a box back into mode and input-type results. State builds each case with
 * defaults of cs 5, version 3.04, and cim and mdl14 of 0, so a case lists only what differs. The
 * tests pin which box ids go together under each state rather than how the boxes are labelled.
 */
#include <gtest/gtest.h>

#include "setup/motor/CommandModeBoxes.h"

namespace {
CommandModeState State(int mode, int type, double cs = 5, double version = 3.04, int cim = 0, double mdl14 = 0)
{
    CommandModeState s;
    s.mode = mode;
    s.inputType = type;
    s.cs = cs;
    s.version = version;
    s.cim = cim;
    s.mdl14 = mdl14;
    return s;
}
}  // namespace

TEST(CommandModeBoxesTest, PwmShownCheckedFromFirmware304)
{
    // Box 6 is shown checked only from version 3.04. The case with 304 / 100.0 checks that a
    // version computed from a drive integer still counts, although 3.04 is not exact in binary.
    EXPECT_FALSE(CCommandModeBoxes(State(0x08, 3, 5, 3.03)).Checked(6));
    EXPECT_TRUE(CCommandModeBoxes(State(0x08, 3, 5, 3.04)).Checked(6));
    EXPECT_TRUE(CCommandModeBoxes(State(0x08, 3, 5, 304 / 100.0)).Checked(6));
    // 16 | 5 is 21, a CS16 value, which leaves box 6 clear even at 3.04.
    EXPECT_FALSE(CCommandModeBoxes(State(0x08, 3, 16 | 5, 3.04)).Checked(6));   // CS16
}

TEST(CommandModeBoxesTest, ShownStates)
{
    // CS 9 in velocity mode shows the two-phase input without the two-phase bit.
    EXPECT_TRUE(CCommandModeBoxes(State(0x02, 0, 9)).Checked(4));
    EXPECT_FALSE(CCommandModeBoxes(State(0x02, 0, 5)).Checked(4));
    // Two-phase hardware: CS16, method 4, model bit 8.
    EXPECT_TRUE(CCommandModeBoxes(State(0x00, 0, 16, 3.04, 4, 8)).Checked(4));
    // Mode 0x0C with type 0x19 checks boxes 1, 3, 8, 10, 12 and 13 and leaves 2, 5, 7, 9 and 14
    // clear.
    const CCommandModeBoxes pulse(State(0x0C, 0x19, 5));
    EXPECT_TRUE(pulse.Checked(1) && pulse.Checked(3) && pulse.Checked(8) && pulse.Checked(10));
    EXPECT_FALSE(pulse.Checked(2) || pulse.Checked(5) || pulse.Checked(7) || pulse.Checked(9));
    EXPECT_TRUE(pulse.Checked(12) && pulse.Checked(13));
    EXPECT_FALSE(pulse.Checked(14));
}

// Analog, PWM, none (Digital Only) and Pulse Follower name the one input the
// loop takes: never two of them ticked at once, whatever the drive reports.
TEST(CommandModeBoxesTest, AtMostOneCommandInputIsShownChecked)
{
    // The loops cover all 32 mode values and types 0 to 3 under both versions and four control
    // systems. The at-most-one rule is thereby checked on combinations a drive may never report.
    for (double cs : {5.0, 16.0, 21.0, 9.0})
        for (double version : {3.03, 3.04})
            for (int mode = 0; mode < 32; ++mode)
                for (int type = 0; type < 4; ++type) {
                    const CCommandModeBoxes boxes(State(mode, type, cs, version));
                    int checked = 0;
                    for (int id : {5, 6, 7, 8})
                        checked += boxes.Checked(id) ? 1 : 0;
                    EXPECT_LE(checked, 1) << "cs " << cs << " version " << version << " mode " << mode << " type " << type;
                }
    // Position mode without pulses on a CS16 drive: digital only, not analog.
    const CCommandModeBoxes digital(State(0x04, 0, 21));
    EXPECT_TRUE(digital.Checked(7));
    EXPECT_FALSE(digital.Checked(5));
    // A CS16 drive has no PWM input: with the PWM type its command stays analog.
    EXPECT_TRUE(CCommandModeBoxes(State(0x08, 3, 21)).Checked(5));
    EXPECT_TRUE(CCommandModeBoxes(State(0x02, 0, 21)).Checked(5));
}

TEST(CommandModeBoxesTest, EnabledStates)
{
    EXPECT_FALSE(CCommandModeBoxes(State(0x02, 0, 1)).Enabled(2));   // CS 1: never
    EXPECT_TRUE(CCommandModeBoxes(State(0x02, 0, 5)).Enabled(2));
    EXPECT_FALSE(CCommandModeBoxes(State(0x02, 0, 5)).Enabled(1));
    // With the PWM type in mode 0x08, boxes 5, 6, 12 and 13 are enabled and 7, 9 and 10 are not.
    // Mode 0x0C with type 0 enables 7, 8, 9 and 11 and disables 5, 6 and 12.
    const CCommandModeBoxes pwm(State(0x08, 3, 5));
    EXPECT_TRUE(pwm.Enabled(12) && pwm.Enabled(13) && pwm.Enabled(5) && pwm.Enabled(6));
    EXPECT_FALSE(pwm.Enabled(9) || pwm.Enabled(10) || pwm.Enabled(7));
    const CCommandModeBoxes follower(State(0x0C, 0, 5));
    EXPECT_TRUE(follower.Enabled(7) && follower.Enabled(8) && follower.Enabled(9) && follower.Enabled(11));
    EXPECT_FALSE(follower.Enabled(5) || follower.Enabled(6) || follower.Enabled(12));
}

TEST(CommandModeBoxesTest, Clicks)
{
    // Click takes the box id, its new checked state, and the current mode and input type. Ticking
    // box 6 from mode 0x14 and type 0x11 yields mode 0x0C and type 0x13.
    const CommandModeClick pwm = CCommandModeBoxes::Click(6, true, 0x14, 0x11);
    EXPECT_EQ(pwm.mode, 0x0C);
    EXPECT_EQ(pwm.inputType, 0x13);
    const CommandModeClick analogOff = CCommandModeBoxes::Click(5, false, 0x00, 0);
    // Unticking box 5 with mode and type 0 asks for a recheck and yields no mode or type.
    EXPECT_TRUE(analogOff.recheck);
    EXPECT_FALSE(analogOff.mode || analogOff.inputType);
    const CommandModeClick cw = CCommandModeBoxes::Click(10, true, 0x0C, 0x12);
    EXPECT_TRUE(cw.uncheckOtherTypes);
    EXPECT_EQ(cw.inputType, 0x11);
    EXPECT_FALSE(cw.mode);
    EXPECT_EQ(CCommandModeBoxes::Click(4, false, 0x02, 0).mode, 0x13);
    EXPECT_EQ(CCommandModeBoxes::Click(8, true, 0x04, 0x1B).inputType, 0x18);
    EXPECT_EQ(CCommandModeBoxes::Click(2, true, 0x10, 0).mode, 0x02);
    // Box 12 with everything zero yields an empty result: no mode, no type and no recheck.
    const CommandModeClick none = CCommandModeBoxes::Click(12, true, 0, 0);
    EXPECT_FALSE(none.mode || none.inputType || none.recheck);
}
