/*
 * Drives the trajectory generator dialog against the demo drive of MotorDemoTest. Each test seeds
 * drive registers or parameters, opens the dialog through the frame's registry and waits for it to
 * load. It then acts on the controls by typing, clicking, Tab or scripted commands, and checks
 * what the controls show and what reaches the drive's registers. Engineering values are register
 * values times a gain read from the parameter table, so the expectations are computed from that
 * gain rather than fixed. Boxes() is called before an action and its result dropped, so the next
 * call is expected to hold only that action's boxes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "MotorDemoFixture.h"
#include "comm/demo/DemoRegisterCodes.h"
#include "distribution/parameters/GlobalParameterKinds.h"
#include "platform/ui/UserInput.h"
#include "setup/motor/TrajectoryLimits.h"
#include "setup/motor/windows/QvxGuiTrajectoryGen.h"
#include "testing/WindowShot.h"

class TrajectoryGenTest : public MotorDemoTest {
protected:
    // Waits until the dialog targets kTavro and has finished its stages, so each test starts from
    // a loaded dialog. Returns null when the registry makes no CQvxGuiTrajectoryGen, which every
    // caller asserts against.
    CQvxGuiTrajectoryGen* Open()
    {
        auto* dlg = dynamic_cast<CQvxGuiTrajectoryGen*>(m_frame.m_registry.CreateGui("TRAJECTORY_GEN", nullptr, 1));
        if (dlg) {
            EXPECT_TRUE(Wait([&] { return dlg->GetDrive() == kTavro && dlg->AreStagesDone(); }));
        }
        return dlg;
    }
};

TEST_F(TrajectoryGenTest, ADisabledLimitShowsItsMagnitudeAndAClickWritesItPositive)
{
    // Negative values mark both limits disabled: -500 is expected back as 500, and -40000, whose
    // magnitude is beyond 32767, as 32767.
    SetRegister(kTavro, CQvxGuiTrajectoryGen::kAccelCode, -500);
    SetRegister(kTavro, CQvxGuiTrajectoryGen::kDecelCode, -40000);
    CQvxGuiTrajectoryGen* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(Wait([&] { return Checked(dlg, IDC_TRAJ_ACCEL_DISABLED) && Checked(dlg, IDC_TRAJ_DECEL_DISABLED); }));
    ASSERT_TRUE(Wait([&] { return !Text(dlg, IDC_TRAJ_ACCEL_DRIVE).IsEmpty(); }));
    EXPECT_EQ(Text(dlg, IDC_TRAJ_ACCEL_DRIVE).Find('-'), -1) << Text(dlg, IDC_TRAJ_ACCEL_DRIVE).GetString();
    double gain = 0;
    ASSERT_TRUE(Wait([&] { return m_table.GetParameterValue(kTavro, GPD_AMPTOENGACCELDECELL_GAIN, gain); }));
    CString shown;
    // The Drive column should show the magnitude times the gain to two decimals, so a gain of 0.25
    // gives 125.00.
    shown.Format("%0.2f", 500 * gain);
    // Commas are stripped so that a grouped figure such as 1,250.00 still compares equal.
    const auto plain = [&] {
        CString text = Text(dlg, IDC_TRAJ_ACCEL_DRIVE);
        text.Replace(",", "");
        return text;
    };
    EXPECT_TRUE(Wait([&] { return plain() == shown; }))
        << Text(dlg, IDC_TRAJ_ACCEL_DRIVE).GetString() << " " << shown.GetString();
    Screenshot(dlg, "trajectory_disabled_limits");
    // The clicks below act only on an enabled checkbox.
    if (!dlg->GetDlgItem(IDC_TRAJ_ACCEL_DISABLED)->IsWindowEnabled())
        GTEST_SKIP() << "the demo drive's command source keeps acceleration limits off";
    kvtest::Click(dlg->GetDlgItem(IDC_TRAJ_ACCEL_DISABLED));
    kvtest::Click(dlg->GetDlgItem(IDC_TRAJ_DECEL_DISABLED));
    // On failure the scripted message log is appended, to show any box the clicks raised.
    EXPECT_TRUE(Wait([&] {
        return Register(kTavro, CQvxGuiTrajectoryGen::kAccelCode) == 500 &&
               Register(kTavro, CQvxGuiTrajectoryGen::kDecelCode) == 32767;
    })) << Register(kTavro, CQvxGuiTrajectoryGen::kAccelCode) << " "
        << Register(kTavro, CQvxGuiTrajectoryGen::kDecelCode) << " " << [] { CString all; for (auto& b : AfxTakeScriptedMessageLog()) all += b + "|"; return std::string(all.GetString()); }();
    EXPECT_TRUE(Wait([&] { return !Checked(dlg, IDC_TRAJ_ACCEL_DISABLED); }));
    // Once the limits are enabled, the velocity limit must leave its "Unavailable" text.
    EXPECT_TRUE(Wait([&] { return Text(dlg, IDC_TRAJ_VEL_LIMIT_DRIVE) != "Unavailable"; }));
    Screenshot(dlg, "trajectory_enabled_limits");
}

TEST_F(TrajectoryGenTest, LabelsFollowTheDrive)
{
    CQvxGuiTrajectoryGen* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    // The label leaving its default text shows that the dialog has applied the drive's labels.
    ASSERT_TRUE(Wait([&] { return Text(dlg, IDC_TRAJ_ZERO_SPEED_LABEL) != "Zero Speed Window:"; }));
    double cs = 0, mc = 0;
    ASSERT_TRUE(m_table.GetParameterValue(kTavro, GPD_CS, cs));
    ASSERT_TRUE(m_table.GetParameterValue(kTavro, GPD_MC, mc));
    // The expected labels come from the same CS, mode word and MC that the dialog reads.
    const TrajectoryLabels labels =
        CTrajectoryLimits::Labels(static_cast<int>(cs), dlg->GetModeWord(), static_cast<int>(mc));
    EXPECT_EQ(Text(dlg, IDC_TRAJ_ZERO_SPEED_LABEL), labels.zeroSpeed);
    EXPECT_EQ(Text(dlg, IDC_TRAJ_VEL_LIMIT_LABEL), labels.velocityLimit);
    // Some modes give no acceleration label, and then it is not checked.
    if (labels.acceleration) {
        EXPECT_EQ(Text(dlg, IDC_TRAJ_ACCEL_LABEL), *labels.acceleration);
    }
}

TEST_F(TrajectoryGenTest, AWorkingValueReachesTheDrive)
{
    CQvxGuiTrajectoryGen* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    double gain = 0;
    ASSERT_TRUE(Wait([&] { return m_table.GetParameterValue(kTavro, GPD_A2E_VEL_GAIN, gain) && gain > 0; }));
    CString command, reply;
    // The field takes engineering units, 1000 steps times the velocity gain. The dialog must
    // divide by the gain again, so register 716 reads 1000 after SENDTOAMP(-1) sends it.
    command.Format("CONTROL(\"Velocity Limit\").SETVALUE(%.6f)", 1000 * gain);
    ASSERT_EQ(dlg->ExecuteCommand(command, reply), 1) << reply.GetString();
    ASSERT_EQ(dlg->ExecuteCommand("SENDTOAMP(-1)", reply), 1) << reply.GetString();
    EXPECT_TRUE(Wait([&] { return Register(kTavro, 716) == 1000; })) << Register(kTavro, 716);
}

TEST_F(TrajectoryGenTest, TheWorkingValuesAreSentWithTheSendButton)
{
    CQvxGuiTrajectoryGen* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(Wait([&] {
        const CString shown = Text(dlg, IDC_TRAJ_ZERO_SPEED_DRIVE);
        return !shown.IsEmpty() && shown != "Waiting..." && Enabled(dlg, IDC_TRAJ_ZERO_SPEED_WORK);
    }));
    // A zeroed register gives a known Drive value, 0.00, to tell the sent value apart.
    SetRegister(kTavro, 27255, 0);
    ASSERT_TRUE(Wait([&] { return Text(dlg, IDC_TRAJ_ZERO_SPEED_DRIVE) == "0.00"; }));
    CWnd* window = dlg->GetDlgItem(IDC_TRAJ_ZERO_SPEED_WORK);
    window->SetWindowText("");
    // Large enough to be a step of the drive whatever its velocity scale.
    kvtest::TypeText(window, "100000");
    // Clears earlier boxes so that the call after Send sees only the confirmation.
    Boxes();
    kvtest::Click(dlg->GetDlgItem(IDC_TRAJ_SEND));
    const CString entered = Text(dlg, IDC_TRAJ_ZERO_SPEED_WORK);
    // After Send the field shows the value the drive holds, not the typed 100000. It must not have
    // rounded to zero, and the question must quote this exact text.
    ASSERT_NE(entered, "0.00");
    EXPECT_TRUE(Shown(Boxes(), "Zero Speed Window = " + entered + "\r\n"));
    EXPECT_TRUE(Wait([&] { return Register(kTavro, 27255) != 0 && Text(dlg, IDC_TRAJ_ZERO_SPEED_DRIVE) == entered; }))
        << Register(kTavro, 27255) << " " << Text(dlg, IDC_TRAJ_ZERO_SPEED_DRIVE).GetString();
}

// A limit the drive holds to within 1 % of what was typed is written by the Send that follows
// the typing, with no box, as the field shows it after. A positive acceleration the drive's
// step would make zero keeps the least step, told; a negative one gets the range, and no field
// or question ever shows "-0.00".
TEST_F(TrajectoryGenTest, ALimitHeldToAHairIsWrittenByTheFirstSendAndAnAccelerationNeverBecomesZero)
{
    SetIndexed(kTavro, demo_codes::MDL, demo_codes::MDI, 14, 0x1000);  // limits always available
    CQvxGuiTrajectoryGen* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    double accelGain = 0, velocityGain = 0;
    // Both gains must be positive because the expectations below divide by them.
    ASSERT_TRUE(Wait([&] {
        return m_table.GetParameterValue(kTavro, GPD_AMPTOENGACCELDECELL_GAIN, accelGain) && accelGain > 0 &&
               m_table.GetParameterValue(kTavro, GPD_A2E_VEL_GAIN, velocityGain) && velocityGain > 0 &&
               Enabled(dlg, IDC_TRAJ_ACCEL_WORK) && Text(dlg, IDC_TRAJ_ACCEL_DRIVE) != "Waiting...";
    }));
    // Focuses, clears and types as a user would, so that the field's own key and focus handling
    // runs.
    const auto type = [&](int id, const char* text) {
        CWnd* field = dlg->GetDlgItem(id);
        field->SetFocus();
        field->SetWindowText("");
        kvtest::TypeText(field, text);
    };
    // Whole numbers a third of a step beside one the drive holds, far enough from zero that
    // the third is less than 1 %.
    const struct {
        int id;
        WORD reg;
        double gain;
    } plain[] = {{IDC_TRAJ_VEL_LIMIT_WORK, 716, velocityGain}, {IDC_TRAJ_ACCEL_WORK, CQvxGuiTrajectoryGen::kAccelCode, accelGain}};
    for (const auto& c : plain) {
        CString typed;
        // With a gain of 0.3: 200.3 * 0.3 = 60.09, ceil gives 61, and held = lround(61 / 0.3) =
        // 203. Then 203 * 0.3 = 60.9, which is off from 61 by about 0.16 %, inside 1 % but not
        // exact.
        typed.Format("%.0f", std::ceil(200.3 * c.gain));
        SCOPED_TRACE(typed.GetString());
        const LONG held = std::lround(std::atof(typed) / c.gain);
        // Makes sure that the typed value is not already a step, or the case would test nothing.
        ASSERT_NE(held * c.gain, std::atof(typed));
        type(c.id, typed);
        Boxes();
        kvtest::Click(dlg->GetDlgItem(IDC_TRAJ_SEND));
        const std::vector<CString> boxes = Boxes();
        // Only the send question may appear, with no notice about rounding.
        ASSERT_EQ(boxes.size(), 1u) << "the question alone: " << boxes[0].GetString();
        EXPECT_GE(boxes[0].Find("Press OK to send"), 0) << boxes[0].GetString();
        EXPECT_TRUE(Wait([&] { return Register(kTavro, c.reg) == held; })) << Register(kTavro, c.reg) << " for " << held;
        // The field is expected to be rewritten to held times the gain.
        EXPECT_NEAR(std::atof(Text(dlg, c.id)), held * c.gain, 0.05) << "as the field shows it";
    }
    // A rate less than half the drive's step.
    CString tiny;
    // With a gain of 2.0, tiny is "0.60", a third of a step, which rounds to zero steps.
    tiny.Format("%.2f", accelGain * 0.3);
    ASSERT_GT(std::atof(tiny), 0.0);
    ASSERT_LT(std::atof(tiny) / accelGain, 0.5);
    const struct {
        const char* typed;
        const char* told;
    } held[] = {
        {tiny, "the nearest value other than zero the drive holds."},
        {"-1", "\"Acceleration\" must be 0.00 or in the range "},
    };
    // Each case starts from 500, so reading 1 afterward proves a write. Tab raises the field's
    // notice, which must carry no -0.00 and leave no minus in the field. Send must still write the
    // least step, 1.
    for (const auto& c : held) {
        SCOPED_TRACE(c.typed);
        SetRegister(kTavro, CQvxGuiTrajectoryGen::kAccelCode, 500);
        type(IDC_TRAJ_ACCEL_WORK, c.typed);
        Boxes();
        kvtest::PressKey(CWnd::GetFocus(), VK_TAB);
        const std::vector<CString> told = Boxes();
        ASSERT_EQ(told.size(), 1u);
        EXPECT_GE(told[0].Find(c.told), 0) << told[0].GetString();
        EXPECT_EQ(told[0].Find("-0.00"), -1) << told[0].GetString();
        EXPECT_EQ(Text(dlg, IDC_TRAJ_ACCEL_WORK).Find('-'), -1) << Text(dlg, IDC_TRAJ_ACCEL_WORK).GetString();
        kvtest::Click(dlg->GetDlgItem(IDC_TRAJ_SEND));
        const std::vector<CString> asked = Boxes();
        ASSERT_FALSE(asked.empty());
        EXPECT_EQ(asked.back().Find("-0.00"), -1) << asked.back().GetString();
        EXPECT_TRUE(Wait([&] { return Register(kTavro, CQvxGuiTrajectoryGen::kAccelCode) == 1; }))
            << "the least step, never zero: " << Register(kTavro, CQvxGuiTrajectoryGen::kAccelCode);
    }
}

// Tab goes from working field to working field: the Drive column beside them is no stop.
TEST_F(TrajectoryGenTest, TabPassesOverTheDriveColumn)
{
    CQvxGuiTrajectoryGen* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    // Gives -1 when no window has focus.
    auto focusId = [] { return CWnd::GetFocus() ? CWnd::GetFocus()->GetDlgCtrlID() : -1; };
    dlg->GetDlgItem(IDC_TRAJ_ZERO_SPEED_WORK)->SetFocus();
    kvtest::PressKey(CWnd::GetFocus(), VK_TAB);
    EXPECT_EQ(focusId(), IDC_TRAJ_VEL_LIMIT_WORK);
    // With these flags the press is expected to move focus backward to the zero speed field.
    kvtest::PressKey(CWnd::GetFocus(), VK_TAB, false, true);
    EXPECT_EQ(focusId(), IDC_TRAJ_ZERO_SPEED_WORK);
}
