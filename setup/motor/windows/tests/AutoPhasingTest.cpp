#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

#include "ProcedureDemoFixture.h"
#include "distribution/parameters/GlobalParameterKinds.h"
#include "setup/motor/AutoPhaseCalc.h"
#include "setup/motor/windows/QvxAutoPhasingDlg.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/MsgBoxTesting.h"
#include "platform/ui/Edit.h"
#include "testing/TypingOver.h"
#include "testing/WindowPixels.h"
#include "testing/WindowShot.h"

namespace {

using namespace demo_codes;

class AutoPhasingTest : public ProcedureDemoTest {
protected:
    CQvxAutoPhasingDlg* Open(StandInProcedureOwner* owner = nullptr)
    {
        auto* dlg = OpenByName<CQvxAutoPhasingDlg>("TAVRO_AUTOPHASING");
        if (dlg && owner)
            dlg->SetOwnerPage(owner);
        return dlg;
    }
    static CString Lamp(CQvxAutoPhasingDlg* dlg) { return dlg->GetLamp().m_onText; }
    // Amps of one drive current unit; 0 while the drive's gain is not known.
    double CurrentGain()
    {
        double gain = 0;
        return m_table.GetParameterValue(kTavro, GPD_A2E_CURRENT_GAIN, gain) ? gain : 0.0;
    }
    // The lamp's colour as the window shows it, read inside its sunken edge.
    static COLORREF LampPixel(CQvxAutoPhasingDlg* dlg)
    {
        CBitmap image;
        Render(*dlg, image);
        CRect lamp;
        dlg->GetDlgItem(IDC_AP_STATUS)->GetWindowRect(&lamp);
        dlg->ScreenToClient(&lamp);
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        dc.SelectObject(&image);
        return dc.GetPixel(lamp.left + 3, lamp.top + 3);
    }
    // Starts a run on the enabled drive in current mode and waits until the drive reports it.
    bool StartRun(CQvxAutoPhasingDlg* dlg)
    {
        if (!SetEnabled(dlg, true))
            return false;
        kvtest::Click(dlg->GetDlgItem(IDC_AP_EXECUTE));
        return Wait([&] { return dlg->GetProcedure().GetState() == 2; });
    }
};

TEST_F(AutoPhasingTest, ExecuteRefusesADisabledDriveAndOneNotInCurrentMode)
{
    CQvxAutoPhasingDlg* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    Boxes();
    kvtest::Click(dlg->GetDlgItem(IDC_AP_EXECUTE));
    EXPECT_TRUE(Shown(Boxes(), "Please ENABLE drive before executing auto-phase function."));
    ASSERT_TRUE(SetEnabled(dlg, true));
    SetRegister(kTavro, MOD, 2);
    ASSERT_TRUE(Wait([&] { return dlg->GetModeWord() == 2; }));
    kvtest::Click(dlg->GetDlgItem(IDC_AP_EXECUTE));
    EXPECT_TRUE(Shown(Boxes(), "Please put drive in CURRENT mode."));
    Settle();
    EXPECT_EQ(Register(kTavro, CPF), 0) << "nothing was written";
    EXPECT_EQ(dlg->GetProcedure().GetState(), 0);
}

TEST_F(AutoPhasingTest, ARunOnTheDemoDriveSucceedsAndTheOwnerHearsOfItOnce)
{
    StandInProcedureOwner& owner = m_owner;
    CQvxAutoPhasingDlg* dlg = Open(&owner);
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(StartRun(dlg));
    EXPECT_TRUE(Shown(Boxes(), "Execute auto-phase?"));
    EXPECT_EQ(Lamp(dlg), " Auto-phasing...");
    EXPECT_EQ(Text(dlg, IDC_AP_EXECUTE), "Abort Auto-phase");
    EXPECT_EQ(owner.told, std::vector<bool>{true}) << "the page suspends its controls";
    // Blinking: the lamp turns black and lit again on its own.
    EXPECT_TRUE(Wait([&] { return Near(LampPixel(dlg), 0); }));
    EXPECT_TRUE(Wait([&] { return Near(LampPixel(dlg), 0x00C400); }));
    Screenshot(dlg, "autophasing_running");

    JumpClock(3500);  // the drive's phase finding takes three seconds
    ASSERT_TRUE(Wait([&] { return Lamp(dlg) == " Auto-phase successful"; })) << Lamp(dlg).GetString();
    EXPECT_EQ(dlg->GetProcedure().GetState(), 0);
    EXPECT_EQ(Text(dlg, IDC_AP_EXECUTE), "Execute Auto-phase");
    EXPECT_EQ(owner.told, (std::vector<bool>{true, false})) << "resumed once";
    EXPECT_TRUE(Wait([&] { return Near(LampPixel(dlg), 0x006000); }));
    Boxes();
    kvtest::Click(dlg->GetDlgItem(IDC_AP_STATUS));
    EXPECT_TRUE(Boxes().empty()) << "nothing to explain after a success";
    EXPECT_EQ(Register(kTavro, CPF), 0);
}

TEST_F(AutoPhasingTest, DisablingTheDriveMidRunIsExplainedOnAClick)
{
    StandInProcedureOwner& owner = m_owner;
    CQvxAutoPhasingDlg* dlg = Open(&owner);
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(StartRun(dlg));
    dlg->SendDriveEnable(0);
    ASSERT_TRUE(Wait([&] { return Lamp(dlg) == " Error (click for more...)"; })) << Lamp(dlg).GetString();
    EXPECT_TRUE(Wait([&] { return Near(LampPixel(dlg), 0x000080); }));
    Screenshot(dlg, "autophasing_error");
    Boxes();
    kvtest::Click(dlg->GetDlgItem(IDC_AP_STATUS));
    const auto boxes = Boxes();
    EXPECT_TRUE(Shown(boxes, "Drive disabled during auto-phasing.  Please check inhibit or fault condition."));
    EXPECT_FALSE(Shown(boxes, "Motor not moving."));
    EXPECT_EQ(owner.told, (std::vector<bool>{true, false}));

    // The box the user sees is captioned for what it explains, not with the program's name.
    AfxSetScriptedMode(FALSE);
    kvtest::ShownBox shown;
    kvtest::AnswerNextShownBox(IDOK, &shown);
    kvtest::Click(dlg->GetDlgItem(IDC_AP_STATUS));
    AfxSetScriptedMode(TRUE);
    EXPECT_EQ(shown.caption, "Auto-Phase Error");
    EXPECT_EQ(shown.owner, dlg);
}

TEST_F(AutoPhasingTest, AStartTheDriveNeverTakesUpTimesOut)
{
    StandInProcedureOwner& owner = m_owner;
    CQvxAutoPhasingDlg* dlg = Open(&owner);
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(SetEnabled(dlg, true));
    {
        // The drive drops its enable before it sees the start, so it never reports the run.
        CSingleLock lock(&Model().Lock(), TRUE);
        kvtest::Click(dlg->GetDlgItem(IDC_AP_EXECUTE));
        Model().ChangeBits(kTavro, SSA, 0, 0x100);
    }
    ASSERT_EQ(dlg->GetProcedure().GetState(), 1);
    Settle();
    EXPECT_EQ(dlg->GetProcedure().GetState(), 1) << "not before the second is up";
    JumpClock(1100);
    ASSERT_TRUE(Wait([&] { return dlg->GetProcedure().GetState() == 0; }));
    EXPECT_EQ(Lamp(dlg), " Error (click for more...)");
    EXPECT_EQ(owner.told, (std::vector<bool>{true, false}));
    Boxes();
    kvtest::Click(dlg->GetDlgItem(IDC_AP_STATUS));
    EXPECT_TRUE(Shown(Boxes(), "Auto-phase timed out before executing."));
}

TEST_F(AutoPhasingTest, ClosingMidRunAbortsAndHandsTheButtonBack)
{
    StandInProcedureOwner& owner = m_owner;
    CQvxAutoPhasingDlg* dlg = Open(&owner);
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(StartRun(dlg));
    dlg->SendMessage(WM_CLOSE);
    EXPECT_EQ(owner.told, (std::vector<bool>{true, false}));
    ASSERT_EQ(owner.closed.size(), 1u);
    EXPECT_TRUE(Wait([&] { return Register(kTavro, CPF) == 0 && !(Register(kTavro, SSA) & 0x4000); }))
        << "the abort reached the drive";
}

TEST_F(AutoPhasingTest, EntriesAreCorrectedAndSentOnlyToADisabledDrive)
{
    CQvxAutoPhasingDlg* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    const double gain = CurrentGain();
    ASSERT_GT(gain, 0);
    ASSERT_TRUE(Wait([&] { return !Text(dlg, IDC_AP_FINAL_CURRENT).IsEmpty(); }));
    Boxes();
    CString reply;
    ASSERT_EQ(dlg->ExecuteCommand("CONTROL(\"Final Current\").SETVALUE(100000)", reply), 1) << reply.GetString();
    // The drive's continuous current, as the field shows it.
    CString limit;
    limit.Format("%.3f", kContinuous * gain);
    const auto boxes = Boxes();
    ASSERT_FALSE(boxes.empty());
    // Told as every field tells its range: in the field's format, with the value kept.
    EXPECT_NE(boxes.front().Find("\"Final Current\" must be in the range 0.000 to " + limit + "."), -1)
        << boxes.front().GetString();
    EXPECT_NE(boxes.front().Find("Entered value has been automatically adjusted to " + limit), -1);
    EXPECT_EQ(Text(dlg, IDC_AP_FINAL_CURRENT), limit);

    ASSERT_TRUE(SetEnabled(dlg, true));
    ASSERT_EQ(dlg->ExecuteCommand("SENDTOAMP(-1)", reply), 1);
    EXPECT_NE(reply.Find("ERROR"), -1);
    EXPECT_TRUE(Shown(Boxes(), "Please DISABLE drive before sending data to drive."));
    Settle();
    EXPECT_EQ(Indexed(kTavro, APC, API, 0), 500) << "nothing reached the enabled drive";

    ASSERT_TRUE(SetEnabled(dlg, false));
    ASSERT_EQ(dlg->ExecuteCommand("SENDTOAMP(-1)", reply), 1);
    EXPECT_TRUE(Wait([&] { return Indexed(kTavro, APC, API, 0) == kContinuous; })) << Indexed(kTavro, APC, API, 0);
}

// Every setting is taken through its field's conversion: the nearest value the drive holds,
// without a word within 1 %, told where it moves more or is held to the range (told in the
// field's format, each end taken as typed), and the setting written is the one the field shows.
TEST_F(AutoPhasingTest, EachSettingWritesTheNearestValueTheDriveHoldsAsTheFieldShowsIt)
{
    CQvxAutoPhasingDlg* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    const double gain = CurrentGain();
    ASSERT_GT(gain, 0);
    ASSERT_TRUE(Wait([&] { return !Text(dlg, IDC_AP_FINAL_SPEED_DRIVE).IsEmpty(); }));
    CString amps500;
    amps500.Format("%.3f", 500 * gain);
    const struct {
        bool step;
        int id;
        CString typed;
        const char* shown;  // nullptr: the count written as the field shows it
        const char* told;   // nullptr: taken without a word
        int sub;
        long written;
    } cases[] = {
        {true, IDC_AP_FINAL_CURRENT, "1", nullptr, nullptr, 0, std::lround(1 / gain)},
        {true, IDC_AP_FINAL_CURRENT, "-1", "0.000", "\"Final Current\" must be in the range 0.000 to ", 0, 0},
        {true, IDC_AP_FINAL_CURRENT, amps500, nullptr, nullptr, 0, 500},
        // 500 units: 5 s at increment 1, 0.001 s the shortest shown that the drive holds.
        {true, IDC_AP_CURRENT_RAMP, "0.1", "0.100", nullptr, 1, 50},
        {true, IDC_AP_CURRENT_RAMP, "0.3", "0.294", "\"Current Ramp Time\" takes 0.3 as 0.294", 1, 17},
        {true, IDC_AP_CURRENT_RAMP, "100", "5.000", "\"Current Ramp Time\" must be in the range 0.001 to 5.000.", 1, 1},
        {true, IDC_AP_CURRENT_RAMP, "0", "0.001", "must be in the range 0.001 to 5.000.", 1, 5000},
        // 4 poles: a drive speed unit is 4.58 rpm.
        {false, IDC_AP_FINAL_SPEED, "500", "498.96", nullptr, 2, 109},
        {false, IDC_AP_FINAL_SPEED, "52", "50.35", "\"Final Speed\" takes 52 as 50.35", 2, 11},
        {false, IDC_AP_FINAL_SPEED, "2000", "997.92", "\"Final Speed\" must be in the range 50.35 to 997.92.", 2, 218},
        // 218 units at factor 2: 109 s at increment 1, 0.055 s at 2000 (0.054 would be 2018).
        {false, IDC_AP_SPEED_RAMP, "1", "1.000", nullptr, 3, 109},
        {false, IDC_AP_SPEED_RAMP, "0.3", "0.300", nullptr, 3, 363},
        {false, IDC_AP_SPEED_RAMP, "1000", "109.000", "\"Speed Ramp Time\" must be in the range 0.055 to 109.000.", 3, 1},
        {false, IDC_AP_SPEED_RAMP, "0.055", "0.055", nullptr, 3, 1982},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.GetString());
        if (c.step != dlg->IsStepMode()) {
            kvtest::Click(dlg->GetDlgItem(c.step ? IDC_AP_STEP : IDC_AP_CONTINUOUS));
            ASSERT_TRUE(Wait([&] { return Enabled(dlg, c.id); }));
        }
        SetIndexed(kTavro, APC, API, c.sub, 7);
        Boxes();
        kvtest::TypeOverAndPress(static_cast<CEdit*>(dlg->GetDlgItem(c.id)), c.typed, VK_TAB);
        Settle();
        // A ramp shown beside a new final current keeps its time, told where the current cannot hold it.
        std::vector<CString> told = Boxes();
        std::erase_if(told, [](const CString& box) { return box.Find("with this \"Final Current\"") >= 0; });
        if (c.told) {
            EXPECT_TRUE(Shown(told, c.told));
        } else {
            EXPECT_EQ(told, std::vector<CString>{});
        }
        CString shown = Text(dlg, c.id);
        if (c.shown) {
            EXPECT_EQ(shown, c.shown);
        } else {
            CString expected;
            expected.Format("%.3f", c.written * gain);
            EXPECT_EQ(shown, expected);
        }
        kvtest::Click(dlg->GetDlgItem(IDC_AP_SEND));
        EXPECT_TRUE(Shown(Boxes(), "Press OK to send the following values to the drive:\r\n\r\n"));
        EXPECT_TRUE(Wait([&] { return Indexed(kTavro, APC, API, c.sub) == c.written; })) << Indexed(kTavro, APC, API, c.sub);
        const int drive = c.id + 1;  // the drive column beside it
        EXPECT_TRUE(Wait([&] { return Text(dlg, drive) == shown; })) << Text(dlg, drive).GetString();
    }
}

// A ramp time typed and not sent is kept when the final current changes: it is taken again
// through the new current, held to the range that current gives and told; the focus stays in
// the field the user entered.
TEST_F(AutoPhasingTest, ANewFinalCurrentTakesTheRampTimeShownAgain)
{
    CQvxAutoPhasingDlg* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    const double gain = CurrentGain();
    ASSERT_GT(gain, 0);
    // The ramp converts by the final current: both are shown before the user types.
    ASSERT_TRUE(Wait([&] {
        return std::atof(Text(dlg, IDC_AP_CURRENT_RAMP)) > 0 && std::atof(Text(dlg, IDC_AP_FINAL_CURRENT)) > 0;
    }));
    auto* ramp = static_cast<CEdit*>(dlg->GetDlgItem(IDC_AP_CURRENT_RAMP));
    auto* current = static_cast<CEdit*>(dlg->GetDlgItem(IDC_AP_FINAL_CURRENT));
    kvtest::TypeOverAndPress(ramp, "5", VK_TAB);
    Settle();
    EXPECT_EQ(Text(dlg, IDC_AP_CURRENT_RAMP), "5.000");
    Boxes();
    // 255 units: the longest ramp is 2.55 s.
    kvtest::TypeOverAndPress(current, "1", VK_TAB);
    Settle();
    EXPECT_TRUE(Shown(Boxes(), "\"Current Ramp Time\" 5.000 cannot be held with this \"Final Current\": it is taken as "
                               "2.550 until \"Final Current\" lets it hold 5.000 again."));
    EXPECT_EQ(Text(dlg, IDC_AP_CURRENT_RAMP), "2.550");
    EXPECT_TRUE(Wait([&] { return kvtest::HasFocusWithTextChosen(current); }));
    kvtest::Click(dlg->GetDlgItem(IDC_AP_SEND));
    EXPECT_TRUE(Wait([&] { return Indexed(kTavro, APC, API, 0) == std::lround(1 / gain); }));
    EXPECT_TRUE(Wait([&] { return Indexed(kTavro, APC, API, 1) == 1; })) << Indexed(kTavro, APC, API, 1);
}

// A ramp time the user never typed keeps what it shows when the final current changes, and the
// question lists every setting the send writes, the increment written being the one listed.
TEST_F(AutoPhasingTest, AnUntouchedRampKeepsItsTimeWhenTheFinalCurrentChanges)
{
    CQvxAutoPhasingDlg* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    const double gain = CurrentGain();
    ASSERT_GT(gain, 0);
    // The drive's ramp, shown in both columns.
    ASSERT_TRUE(Wait([&] {
        return std::atof(Text(dlg, IDC_AP_CURRENT_RAMP)) > 0 && std::atof(Text(dlg, IDC_AP_FINAL_CURRENT)) > 0 &&
               Text(dlg, IDC_AP_CURRENT_RAMP) == Text(dlg, IDC_AP_CURRENT_RAMP_DRIVE);
    }));
    const CString ramp = Text(dlg, IDC_AP_CURRENT_RAMP);
    // Tab through the final current as the drive has it: the ramp is not touched.
    auto* current = static_cast<CEdit*>(dlg->GetDlgItem(IDC_AP_FINAL_CURRENT));
    current->SetFocus();
    ASSERT_TRUE(Wait([&] { return CWnd::GetFocus() == current; }));
    kvtest::PressKey(current, VK_TAB);
    Settle();
    auto* rampEdit = dynamic_cast<CQvxGuiEditCtrl*>(dlg->GetDlgItem(IDC_AP_CURRENT_RAMP));
    ASSERT_NE(rampEdit, nullptr);
    EXPECT_FALSE(rampEdit->IsModified()) << "nothing unsent where nothing was typed";
    Boxes();
    kvtest::TypeOverAndPress(current, "2.5", VK_TAB);
    Settle();
    dlg->ProcessResponses();  // the window's next update pass
    const std::vector<CString> told = Boxes();
    if (Text(dlg, IDC_AP_CURRENT_RAMP) != ramp) {
        EXPECT_TRUE(Shown(told, ("\"Current Ramp Time\" " + ramp + " cannot be held with this \"Final Current\"").GetString()))
            << ramp.GetString() << " became " << Text(dlg, IDC_AP_CURRENT_RAMP).GetString();
    }
    const CString listedRamp = Text(dlg, IDC_AP_CURRENT_RAMP);
    const CString currentShown = Text(dlg, IDC_AP_FINAL_CURRENT);
    kvtest::Click(dlg->GetDlgItem(IDC_AP_SEND));
    const std::vector<CString> question = Boxes();
    EXPECT_TRUE(Shown(question, ("Final Current = " + currentShown + "\r\n").GetString()));
    EXPECT_TRUE(Shown(question, ("Current Ramp Time = " + listedRamp + "\r\n").GetString()));
    EXPECT_TRUE(Wait([&] { return Indexed(kTavro, APC, API, 0) == std::lround(2.5 / gain); }));
    // The increment written is the one for the ramp listed at the new current.
    double increment = std::atof(listedRamp);
    ASSERT_TRUE(CAutoPhaseCalc::ScaleCurrentRamp(increment, true, 2.5 / gain));
    EXPECT_TRUE(Wait([&] { return Indexed(kTavro, APC, API, 1) == std::lround(increment); }))
        << "listed " << listedRamp.GetString() << ", written " << Indexed(kTavro, APC, API, 1) << " for "
        << std::lround(increment);
}

// Step mode disables the speed fields: they must not be drawn like the live Final Current
// beside them (its white background, its black text), or a user cannot tell which one takes typing.
TEST_F(AutoPhasingTest, TheFieldsStepModeDisablesAreDrawnGreyed)
{
    CQvxAutoPhasingDlg* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(Checked(dlg, IDC_AP_STEP));
    ASSERT_TRUE(Wait([&] { return !Text(dlg, IDC_AP_FINAL_CURRENT).IsEmpty() && !Text(dlg, IDC_AP_FINAL_SPEED).IsEmpty(); }));
    // The field focused at opening shows its text chosen: the focus goes to Step, already picked.
    kvtest::Click(dlg->GetDlgItem(IDC_AP_STEP));
    ASSERT_TRUE(Checked(dlg, IDC_AP_STEP));
    struct Look {
        COLORREF background = 0;
        int darkest = 255;  // the text's darkest pixel, as grey level
    };
    const auto lookOf = [&](int id) {
        CBitmap image;
        Render(*dlg, image);
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        dc.SelectObject(&image);
        CRect rect;
        dlg->GetDlgItem(id)->GetWindowRect(&rect);
        dlg->ScreenToClient(&rect);
        rect.DeflateRect(3, 3);
        std::map<COLORREF, int> counts;
        Look look;
        for (int y = rect.top; y < rect.bottom; ++y)
            for (int x = rect.left; x < rect.right; ++x) {
                const COLORREF pixel = dc.GetPixel(x, y);
                ++counts[pixel];
                look.darkest = std::min(look.darkest, (GetRValue(pixel) + GetGValue(pixel) + GetBValue(pixel)) / 3);
            }
        look.background = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                              return a.second < b.second;
                          })->first;
        return look;
    };
    const Look live = lookOf(IDC_AP_FINAL_CURRENT);
    const Look greyed = lookOf(IDC_AP_FINAL_SPEED);
    EXPECT_TRUE(Near(live.background, RGB(255, 255, 255)));
    EXPECT_LT(live.darkest, 64) << "black text";
    EXPECT_FALSE(Near(greyed.background, live.background, 4)) << std::hex << greyed.background;
    EXPECT_GT(greyed.darkest, 96) << "grey text";

    // Continuous mode gives the speed fields back their live look.
    kvtest::Click(dlg->GetDlgItem(IDC_AP_CONTINUOUS));
    const Look again = lookOf(IDC_AP_FINAL_SPEED);
    EXPECT_TRUE(Near(again.background, live.background));
    EXPECT_LT(again.darkest, 64);
}

TEST_F(AutoPhasingTest, TheModeComesBackFromTheLayoutRecord)
{
    CQvxAutoPhasingDlg* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(Checked(dlg, IDC_AP_STEP));
    EXPECT_FALSE(dlg->GetDlgItem(IDC_AP_FINAL_SPEED)->IsWindowEnabled());
    kvtest::Click(dlg->GetDlgItem(IDC_AP_CONTINUOUS));
    EXPECT_TRUE(dlg->GetDlgItem(IDC_AP_FINAL_SPEED)->IsWindowEnabled());
    EXPECT_FALSE(dlg->GetDlgItem(IDC_AP_CURRENT_RAMP)->IsWindowEnabled());
    StoreLayout(dlg);
    kvtest::Click(dlg->GetDlgItem(IDC_AP_STEP));
    LoadLayout(dlg);
    EXPECT_TRUE(Checked(dlg, IDC_AP_CONTINUOUS));
    EXPECT_FALSE(Checked(dlg, IDC_AP_STEP));
    EXPECT_TRUE(dlg->GetDlgItem(IDC_AP_FINAL_SPEED)->IsWindowEnabled());
    // A record without the property opens in Step mode.
    dlg->GetProperties().Remove("nAutoPhaseMode");
    StoreLayout(dlg, true);
    LoadLayout(dlg);
    EXPECT_TRUE(Checked(dlg, IDC_AP_STEP));
}

}  // namespace

// The status lamp shows the run; Tab passes it by on the way to the buttons.
TEST_F(AutoPhasingTest, TabPassesTheStatusLampBy)
{
    CQvxAutoPhasingDlg* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    CWnd* field = dlg->GetDlgItem(IDC_AP_FINAL_CURRENT);
    ASSERT_TRUE(Wait([&] { return field->IsWindowEnabled(); }));
    // The last field the mode leaves open, the one before the lamp in the Tab order.
    for (int id : {IDC_AP_CURRENT_RAMP, IDC_AP_FINAL_SPEED, IDC_AP_SPEED_RAMP})
        if (dlg->GetDlgItem(id)->IsWindowEnabled())
            field = dlg->GetDlgItem(id);
    field->SetFocus();
    kvtest::PressKey(field, VK_TAB);
    EXPECT_TRUE(Wait([&] { return CWnd::GetFocus() == dlg->GetDlgItem(IDC_AP_ENABLE); }))
        << "focus on " << (CWnd::GetFocus() ? CWnd::GetFocus()->GetDlgCtrlID() : -1);
    // The mode's radio buttons, made without a tab stop as well, are still reached by the keyboard.
    CWnd* first = dlg->GetDlgItem(IDC_AP_FINAL_CURRENT);
    first->SetFocus();
    kvtest::PressKey(first, VK_TAB, false, true);
    EXPECT_TRUE(Wait([&] {
        const int id = CWnd::GetFocus() ? CWnd::GetFocus()->GetDlgCtrlID() : -1;
        return id == IDC_AP_STEP || id == IDC_AP_CONTINUOUS;
    })) << "focus on " << (CWnd::GetFocus() ? CWnd::GetFocus()->GetDlgCtrlID() : -1);
}
