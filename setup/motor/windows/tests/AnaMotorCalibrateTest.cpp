/*
 * Tests for the analog motor calibration dialog, run against a demo drive. Each test seeds drive
 * registers, opens the dialog through the fixture, acts on it by clicks or scripted commands, and
 * then waits for the shown text or the drive's registers to change. Open binds the dialog to the
 * fixture's owner page and waits until the drive column has been read, so the checks never see
 * empty fields. Plain and Number turn field text and register values into the same ungrouped
 * digits so the two can be compared.
 */
#include <gtest/gtest.h>

#include "ProcedureDemoFixture.h"
#include "setup/motor/windows/QvxAnaMotorCalibrateDlg.h"
#include "testing/WindowShot.h"

namespace {

using namespace demo_codes;

class AnaMotorCalibrateTest : public ProcedureDemoTest {
protected:
    // Returns null when the dialog cannot be opened, and callers assert on that. The wait ends
    // once the first drive reply has filled the sine offset's drive column.
    CQvxAnaMotorCalibrateDlg* Open()
    {
        auto* dlg = OpenByName<CQvxAnaMotorCalibrateDlg>("TAVRO_ANAMOTORCALIB");
        if (dlg) {
            dlg->SetOwnerPage(&m_owner);
            EXPECT_TRUE(Wait([&] { return !Text(dlg, IDC_CAL_SINE_OFFSET_DRIVE).IsEmpty(); }));
        }
        return dlg;
    }
    // Removes the thousands separators, so a field showing "16,384" compares equal to "16384".
    static CString Plain(CWnd* dlg, int id)
    {
        CString text = Text(dlg, id);
        text.Replace(",", "");
        return text;
    }
    // Formats with %ld, which adds no grouping, to match what Plain returns.
    static CString Number(LONG value)
    {
        CString text;
        text.Format("%ld", static_cast<long>(value));
        return text;
    }
};

// The two columns write a number alike: 16384 in both, not 16,384 beside it.
TEST_F(AnaMotorCalibrateTest, BothColumnsWriteANumberAlike)
{
    // Index 1 is seeded before the dialog opens, so the first read already carries 16384.
    SetIndexed(kTavro, CQvxAnaMotorCalibrateDlg::kValueCode, CQvxAnaMotorCalibrateDlg::kIndexCode, 1, 16384);
    CQvxAnaMotorCalibrateDlg* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(Wait([&] {
        return Text(dlg, IDC_CAL_SINE_SCALE) == "16384" && Text(dlg, IDC_CAL_SINE_SCALE_DRIVE) == "16384";
    })) << Text(dlg, IDC_CAL_SINE_SCALE).GetString() << " / " << Text(dlg, IDC_CAL_SINE_SCALE_DRIVE).GetString();
}

TEST_F(AnaMotorCalibrateTest, AnOffsetRunShowsTheDrivesNewValues)
{
    CQvxAnaMotorCalibrateDlg* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    CString reply;
    ASSERT_EQ(dlg->ExecuteCommand("CONTROL(\"Sine Scale\").SETVALUE(1234)", reply), 1) << reply.GetString();
    // Replies come every 200 ms while no run changes the state: the entry stays.
    int rounds = 0;
    // Pumps messages for up to 40 rounds or 1000 ms, which covers several 200 ms replies, before
    // checking that the typed entry survived them.
    AfxPumpMessagesUntil([&] { return ++rounds > 40; }, 1000);
    EXPECT_EQ(Plain(dlg, IDC_CAL_SINE_SCALE), "1234");

    // Empties the box queue so the next Boxes() call returns only the boxes raised by the click.
    Boxes();
    kvtest::Click(dlg->GetDlgItem(IDC_CAL_EXECUTE));
    EXPECT_TRUE(Shown(Boxes(), "Execute calibration?"));
    ASSERT_TRUE(Wait([&] { return Text(dlg, IDC_CAL_EXECUTE) == "Stop Calibration"; }));
    EXPECT_EQ(dlg->GetCalibrationState(), 1);
    EXPECT_TRUE(Wait([&] { return Plain(dlg, IDC_CAL_SINE_SCALE) == "0"; })) << "the unsent entry gave way";
    Screenshot(dlg, "calibration_running");

    // Moves the clock past the drive's two-second measurement, so the run ends without a real
    // wait.
    JumpClock(2500);  // the drive measures for two seconds
    ASSERT_TRUE(Wait([&] { return Text(dlg, IDC_CAL_EXECUTE) == "Execute Calibration"; }));
    // The run writes indices 0 and 2, and both columns are then expected to show these values.
    const LONG sineOffset = Indexed(kTavro, AMF, AMI, 0);
    const LONG cosineOffset = Indexed(kTavro, AMF, AMI, 2);
    EXPECT_TRUE(Wait([&] {
        return Plain(dlg, IDC_CAL_SINE_OFFSET_DRIVE) == Number(sineOffset) &&
               Plain(dlg, IDC_CAL_COSINE_OFFSET_DRIVE) == Number(cosineOffset) &&
               Plain(dlg, IDC_CAL_SINE_OFFSET) == Number(sineOffset);
    })) << Plain(dlg, IDC_CAL_SINE_OFFSET_DRIVE) << " " << sineOffset;
    EXPECT_EQ(Indexed(kTavro, AMF, AMI, 1), 0) << "an offset run leaves the scales";
    Screenshot(dlg, "calibration_done");
}

TEST_F(AnaMotorCalibrateTest, TheButtonStopsARunWithoutAsking)
{
    CQvxAnaMotorCalibrateDlg* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    kvtest::Click(dlg->GetDlgItem(IDC_CAL_EXECUTE));
    ASSERT_TRUE(Wait([&] { return Text(dlg, IDC_CAL_EXECUTE) == "Stop Calibration"; }));
    // Any box raised by this click would show up here; stopping must raise none.
    Boxes();
    kvtest::Click(dlg->GetDlgItem(IDC_CAL_EXECUTE));
    EXPECT_TRUE(Boxes().empty());
    EXPECT_TRUE(Wait([&] { return Register(kTavro, BAF) == 0 && Text(dlg, IDC_CAL_EXECUTE) == "Execute Calibration"; }));
}

TEST_F(AnaMotorCalibrateTest, ALayoutInGainModeStartsAGainRun)
{
    CQvxAnaMotorCalibrateDlg* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    // Mode 2 is stored in the layout record, and reloading it must check the gain radio. The run
    // then writes 2 to BAF.
    dlg->GetProperties().SetInt("nCalibrateMode", 2);
    StoreLayout(dlg, true);
    LoadLayout(dlg);
    EXPECT_TRUE(Checked(dlg, IDC_CAL_GAIN));
    EXPECT_FALSE(Checked(dlg, IDC_CAL_OFFSET));
    EXPECT_EQ(dlg->GetCalibrationMode(), 2);
    kvtest::Click(dlg->GetDlgItem(IDC_CAL_EXECUTE));
    EXPECT_TRUE(Wait([&] { return Register(kTavro, BAF) == 2; }));
}

TEST_F(AnaMotorCalibrateTest, SendingIsRefusedWhileTheDriveIsEnabled)
{
    CQvxAnaMotorCalibrateDlg* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    CString reply;
    ASSERT_EQ(dlg->ExecuteCommand("CONTROL(\"Cosine Offset\").SETVALUE(-321)", reply), 1);
    ASSERT_TRUE(SetEnabled(dlg, true));
    Boxes();
    kvtest::Click(dlg->GetDlgItem(IDC_CAL_SEND));
    EXPECT_TRUE(Shown(Boxes(), "Please DISABLE drive before sending data."));
    ASSERT_EQ(dlg->ExecuteCommand("SENDTOAMP(-1)", reply), 1);
    EXPECT_NE(reply.Find("ERROR"), -1);
    // Lets any queued write reach the drive, so an unchanged index 2 means nothing was sent.
    Settle();
    EXPECT_EQ(Indexed(kTavro, AMF, AMI, 2), 0);

    ASSERT_TRUE(SetEnabled(dlg, false));
    kvtest::Click(dlg->GetDlgItem(IDC_CAL_SEND));
    EXPECT_TRUE(Shown(Boxes(), "Press OK to send the following values to the drive:"));
    EXPECT_TRUE(Wait([&] { return Indexed(kTavro, AMF, AMI, 2) == -321; }));

    dlg->SendMessage(WM_CLOSE);
    // Closing the dialog must report to the owner page exactly once.
    EXPECT_EQ(m_owner.closed.size(), 1u) << "the page gets its button back";
}

}  // namespace
