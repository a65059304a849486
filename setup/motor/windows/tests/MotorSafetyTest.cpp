/*
 * Drives the motor safety window against two demo drives, Kreln and Tavro, through the shared
 * drive-window fixture. Each test opens the window on Tavro and waits for its staged reads. It
 * then clicks, types or runs script commands and checks three things: the boxes shown, the
 * settings file and the drive registers. Both drives get the same protection registers but
 * different IL values, so a write that lands on the wrong drive shows up. Subclasses either
 * prepare older firmware through m_version or load the demo library's motor, adding helpers that
 * type into a field and confirm a send. A bare Boxes() call before an action clears older boxes,
 * so the next call holds only that action's boxes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "DialogReadings.h"
#include "distribution/parameters/GlobalParameterKinds.h"
#include "framework/tests/DriveWindowDemoTest.h"
#include "platform/core/IniFile.h"
#include "platform/ui/UserInput.h"
#include "setup/motor/windows/CommutationWindowClasses.h"
#include "setup/motor/windows/QvxGuiMotorSafetyDlg.h"
#include "framework/QvxSelectAmpCombo.h"
#include "testing/WindowShot.h"

namespace {
// Register codes used by mnemonic with SetRegister and Register; IFE, IFR and SSA are prepared
// alike on both drives, and IL is what tells the drives apart.
enum Code : WORD { IFE = 9413, IFR = 9426, IFT = 9428, IL = 300, MI = 425, MPK = 429, MT = 436, SSA = 20065 };

// A register's value as the demo library's backup restores it into the demo drives.
LONG DemoLibraryValue(const std::string& mnemonic)
{
    // The backup sits under KV_RESOURCES; if it cannot be opened the loop reads nothing and the
    // lookup ends in the failure below.
    std::ifstream in(std::string(KV_RESOURCES) + "/Demo Library/QX5010-DEMO RevA.bk");
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string word;
        LONG value = 0;
        // A line counts only when it is exactly the mnemonic and one integer: "MT 250" gives 250,
        // while "MT 250 x", "MT abc" or "MTX 250" are passed over, and the first match wins.
        if (words >> word >> value && word == mnemonic && !(words >> word))
            return value;
    }
    // ADD_FAILURE marks the test failed but lets it run on, so callers get 0 instead of stopping.
    ADD_FAILURE() << mnemonic << " is not in the demo library";
    return 0;
}
}  // namespace

// The Tavro drive (address 2) with all four protections off but the breaker.
class MotorSafetyWindowTest : public DriveWindowDemoTest, protected MotorDialogReadings {
protected:
    // Prepares both drives before the window opens: servo frequency, IFE 1, IFR 100 and SSA 0, the
    // last being the disabled state that the enabled-drive test later changes to 0x100.
    void PrepareDrives() override
    {
        for (int drive : {kKreln, kTavro}) {
            SetServoFrequency(drive);
            SetRegister(drive, IFE, 1);
            SetRegister(drive, IFR, 100);
            SetRegister(drive, SSA, 0);
            // A zero m_version leaves each drive's demo VER untouched; the old-firmware fixture
            // sets 409 here.
            if (m_version)
                SetRegister(drive, demo_codes::VER, m_version);
        }
        // Different IL values let tests prove a send reached Tavro alone: Kreln must still read
        // 1000 and Tavro anything but 2000.
        SetRegister(kKreln, IL, 1000);
        SetRegister(kTavro, IL, 2000);
    }
    void RegisterWindows(CGuiUpdateDlgIdMap& registry) override { RegisterCommutationWindows(registry); }

    CQvxGuiMotorSafetyDlg* Open()
    {
        // The registry creates the window by name on drive 1; dynamic_cast yields nullptr if
        // creation fails or another class comes back, and every test asserts against that.
        auto* dlg = dynamic_cast<CQvxGuiMotorSafetyDlg*>(m_frame.m_registry.CreateGui("MOTOR_SAFETY", nullptr, 1));
        if (dlg) {
            // Tests must not act until the window is on Tavro and its staged reads are done, or
            // fields still hold placeholders.
            EXPECT_TRUE(Wait([&] { return dlg->GetDrive() == kTavro && dlg->AreStagesDone(); }));
            // After PrepareDrives the breaker is the only protection on; its box being checked
            // means the drive's protection settings have reached the controls.
            EXPECT_TRUE(Wait([&] { return Checked(dlg, IDC_MSAFE_LOW_SPEED_BREAKER); }));
        }
        return dlg;
    }
    static bool Shows(CWnd* dlg, int id)
    {
        const CString text = Text(dlg, id);
        // A field still waiting for the drive shows empty, "Waiting..." or "Unavailable"; any
        // other text is a drive value on screen.
        return !text.IsEmpty() && text != "Waiting..." && text != "Unavailable";
    }
    CString Setting(const char* key)
    {
        char text[64];
        GetPrivateProfileString(CQvxGuiMotorSafetyDlg::kSection, key, "<none>", text, sizeof(text),
                                m_app.m_iniPath.c_str());
        return text;
    }

    // Written into VER by PrepareDrives when nonzero; a subclass sets it before the base SetUp
    // runs.
    LONG m_version = 0;
};

TEST_F(MotorSafetyWindowTest, SettingsDefaultAndAreWrittenBackOnClose)
{
    CQvxGuiMotorSafetyDlg* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    // With a fresh settings file the desired time and current show their defaults, 10 and 15.
    EXPECT_EQ(Text(dlg, IDC_MSAFE_DESIRED_TIME), "10");
    EXPECT_EQ(Text(dlg, IDC_MSAFE_DESIRED_CURRENT), "15");
    dlg->SetDlgItemText(IDC_MSAFE_DESIRED_TIME, "2.5");
    dlg->SetDlgItemText(IDC_MSAFE_DESIRED_CURRENT, "7");
    Screenshot(dlg, "motor_safety");
    // SetClosing(1) comes before DestroyWindow so the window goes down its closing path, the one
    // expected to write the settings.
    dlg->SetClosing(1);
    dlg->DestroyWindow();
    // The frame's list empties once the window is gone; only then is the settings file read.
    ASSERT_TRUE(Wait([&] { return m_frame.m_list.IsEmpty(); }));
    EXPECT_EQ(Setting("DesiredTime"), "2.5");
    EXPECT_EQ(Setting("DesiredCurrent"), "7");
    // The four prediction results are stored as well, whatever their values.
    for (const char* key : {"AllowedTime1", "AllowedCurrent1", "AllowedTime2", "AllowedCurrent2"})
        EXPECT_NE(Setting(key), "<none>") << key;

    // A second window shows the values saved by the first, not the defaults.
    CQvxGuiMotorSafetyDlg* again = Open();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Text(again, IDC_MSAFE_DESIRED_TIME), "2.5");
    EXPECT_EQ(Text(again, IDC_MSAFE_DESIRED_CURRENT), "7");
}

TEST_F(MotorSafetyWindowTest, UncheckingTheLastProtectionBringsTheBreakerBack)
{
    CQvxGuiMotorSafetyDlg* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    // The trip current is enabled only while the breaker is on, which confirms the starting state
    // before the click.
    ASSERT_TRUE(Wait([&] { return Enabled(dlg, IDC_MSAFE_LOW_TRIP_CURRENT); }));
    Boxes();
    // Unchecking the breaker would leave no protection: the window refuses with a box, keeps it
    // checked and keeps its trip current enabled.
    kvtest::Click(dlg->GetDlgItem(IDC_MSAFE_LOW_SPEED_BREAKER));
    EXPECT_TRUE(Wait([&] { return Shown(Boxes(), "At least one protection method must be enabled."); }));
    EXPECT_TRUE(Checked(dlg, IDC_MSAFE_LOW_SPEED_BREAKER));
    EXPECT_TRUE(Enabled(dlg, IDC_MSAFE_LOW_TRIP_CURRENT));

    // Another protection on, the breaker may go.
    kvtest::Click(dlg->GetDlgItem(IDC_MSAFE_FOLD_BACK));
    // With fold back switched on first, the breaker may go: no refusal, its trip current disabled
    // and the fold rate enabled.
    kvtest::Click(dlg->GetDlgItem(IDC_MSAFE_LOW_SPEED_BREAKER));
    // Two settles in a row so both clicks have been handled before the box log is read.
    Settle();
    Settle();
    EXPECT_FALSE(Shown(Boxes(), "At least one protection"));
    EXPECT_FALSE(Checked(dlg, IDC_MSAFE_LOW_SPEED_BREAKER));
    EXPECT_TRUE(Wait([&] { return !Enabled(dlg, IDC_MSAFE_LOW_TRIP_CURRENT); }));
    EXPECT_TRUE(Enabled(dlg, IDC_MSAFE_FOLD_RATE));

    CString reply;
    // The script command returns 1, and IFE, prepared as 1, then reads 2 once the changed
    // protections are sent.
    ASSERT_EQ(dlg->ExecuteCommand("SENDTOAMP(-1)", reply), 1);
    EXPECT_TRUE(Wait([&] { return Register(kTavro, IFE) == 2; })) << Register(kTavro, IFE);
}

TEST_F(MotorSafetyWindowTest, AnEnabledDriveRefusesTheSendAndTheScriptsSend)
{
    CQvxGuiMotorSafetyDlg* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    // Waits until the fold rate shows a drive value, so only the enable state still changes below.
    ASSERT_TRUE(Wait([&] { return !Text(dlg, IDC_MSAFE_FOLD_RATE).IsEmpty() && Text(dlg, IDC_MSAFE_FOLD_RATE) != "Waiting..."; }));
    // SSA 0x100 is what the window reads as an enabled drive, GetEnableBit turning nonzero.
    SetRegister(kTavro, SSA, 0x100);
    ASSERT_TRUE(Wait([&] { return dlg->GetEnableBit() != 0; }));
    // IL moves to 1234 so any write of the limit during the refusals would show.
    SetRegister(kTavro, IL, 1234);
    Boxes();
    kvtest::Click(dlg->GetDlgItem(IDC_MSAFE_SEND));
    CString reply;
    ASSERT_EQ(dlg->ExecuteCommand("SENDTOAMP(-1)", reply), 1);
    Settle();
    const std::vector<CString> boxes = Boxes();
    // The Send button and the script each refuse once, so exactly two refusal boxes appear.
    EXPECT_EQ(std::count_if(boxes.begin(), boxes.end(),
                            [](const CString& b) {
                                return b.Find("Motor is Enabled.\nMotor Safety values not sent to drive.") >= 0;
                            }),
              2);
    EXPECT_EQ(Register(kTavro, IL), 1234);

    // SSA back to 0 disables the drive, and the same Send now reaches the question.
    SetRegister(kTavro, SSA, 0);
    ASSERT_TRUE(Wait([&] { return dlg->GetEnableBit() == 0; }));
    kvtest::Click(dlg->GetDlgItem(IDC_MSAFE_SEND));
    EXPECT_TRUE(Wait([&] { return Shown(Boxes(), "Press OK to send the following values to the drive:"); }));
    // The shown fold-back rate goes back as the register it came from, never as
    // the shown number itself.
    Settle();
    Settle();
    // IFR was prepared as 100; the send writes that 100 back instead of a count recomputed from
    // the rounded rate on screen.
    EXPECT_EQ(Register(kTavro, IFR), 100);
}

TEST_F(MotorSafetyWindowTest, PredictionShowsNumbers)
{
    // Drive ratings of 10 A continuous, 20 A peak (current gain read from the drive).
    CQvxGuiMotorSafetyDlg* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    // The old-firmware test shows this flag off at version 409, so the prediction is only run
    // where the flag is on.
    ASSERT_TRUE(dlg->Features().i2tPrediction);
    // RunPrediction is retried until it succeeds, since it needs the drive's ratings read first.
    ASSERT_TRUE(Wait([&] { return dlg->RunPrediction(); }));
    for (int id : {IDC_MSAFE_ALLOWED_TIME1, IDC_MSAFE_ALLOWED_CURRENT1, IDC_MSAFE_ALLOWED_TIME2,
                   IDC_MSAFE_ALLOWED_CURRENT2}) {
        const CString text = Text(dlg, id);
        EXPECT_EQ(text.Find("nan"), -1) << text.GetString();
        EXPECT_EQ(text.Find("inf"), -1) << text.GetString();
        // Each result must be free of "nan", "inf" and "-0.00", text that a division by zero or a
        // rounded small negative would give.
        EXPECT_EQ(text.Find("-0.00"), -1) << text.GetString();
    }
    // With the desired time at its default 10, the first allowed time reads 10.00.
    EXPECT_EQ(Text(dlg, IDC_MSAFE_ALLOWED_TIME1), "10.00");
}

// Opened and only read: the results are the prediction's, not its inputs' defaults.
TEST_F(MotorSafetyWindowTest, ThePredictionRunsOnceTheMotorDataHasCome)
{
    CQvxGuiMotorSafetyDlg* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    // No click and no RunPrediction call here: the window must run the prediction on its own once
    // the motor data arrives.
    EXPECT_TRUE(Wait([&] { return Text(dlg, IDC_MSAFE_ALLOWED_TIME1) == "10.00"; }))
        << Text(dlg, IDC_MSAFE_ALLOWED_TIME1).GetString();
    // The results differ from the input defaults 15 and 10, so they are not the inputs copied
    // through.
    EXPECT_NE(Text(dlg, IDC_MSAFE_ALLOWED_CURRENT1), "15");
    EXPECT_NE(Text(dlg, IDC_MSAFE_ALLOWED_TIME2), "10");
    CString shown = Text(dlg, IDC_MSAFE_ALLOWED_CURRENT1);
    // Running the prediction again on the drive's values gives the same text, showing the first
    // run already used them.
    ASSERT_TRUE(dlg->RunPrediction());
    EXPECT_EQ(Text(dlg, IDC_MSAFE_ALLOWED_CURRENT1), shown) << "the prediction on the drive's values";
}

class MotorSafetyOldFirmwareTest : public MotorSafetyWindowTest {
protected:
    void SetUp() override
    {
        // Set before the base SetUp so the value is in place for the drives it prepares.
        m_version = 409;
        MotorSafetyWindowTest::SetUp();
    }
};

TEST_F(MotorSafetyOldFirmwareTest, FoldBackWithoutI2tPrediction)
{
    CQvxGuiMotorSafetyDlg* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    // The flags are read only once FeaturesKnown says they come from the drive's version.
    ASSERT_TRUE(dlg->FeaturesKnown());
    EXPECT_TRUE(dlg->Features().foldBack);
    EXPECT_FALSE(dlg->Features().i2tPrediction);
    EXPECT_FALSE(dlg->Features().overspeedAndFollowing);
    EXPECT_TRUE(Enabled(dlg, IDC_MSAFE_FOLD_BACK));
    // Controls for the features version 409 lacks stay disabled.
    for (int id : {IDC_MSAFE_I2T, IDC_MSAFE_THERMAL_TC, IDC_MSAFE_CONT_CURRENT_DRIVE, IDC_MSAFE_PEAK_CURRENT,
                   IDC_MSAFE_FOLLOWING_LIMIT, IDC_MSAFE_OVERSPEED})
        EXPECT_FALSE(Enabled(dlg, id)) << id;
    // The fold-back rate is still read from the drive, as that protection remains.
    EXPECT_TRUE(Wait([&] { return !Text(dlg, IDC_MSAFE_FOLD_RATE_DRIVE).IsEmpty(); }));
    Screenshot(dlg, "motor_safety_409");
}

TEST_F(MotorSafetyWindowTest, ATypedCurrentLimitIsListedAndSentWithoutEnter)
{
    CQvxGuiMotorSafetyDlg* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    // The engineer types once the drive's current conversion is known, as a window open a moment shows it.
    double scale = 0;
    // Waits for a positive current-limit scale, the conversion the typed amps need before they can
    // become a count.
    ASSERT_TRUE(Wait([&] { return m_table.GetParameterValue(kTavro, GPD_CURRENT_LIMIT, scale) && scale > 0; }));
    ASSERT_TRUE(Wait([&] { return Shows(dlg, IDC_MSAFE_CURRENT_LIMIT); }));
    CWnd* limit = dlg->GetDlgItem(IDC_MSAFE_CURRENT_LIMIT);
    // Emptied first so the typed "10" is the whole text.
    limit->SetWindowText("");
    // Typed, and straight to Send without Enter.
    kvtest::TypeText(limit, "10");
    Boxes();
    // Send is clicked straight after typing, with no Enter or Tab to commit the edit.
    kvtest::Click(dlg->GetDlgItem(IDC_MSAFE_SEND));
    // The entry is taken in (to the drive's resolution) before it is listed and sent.
    const CString entered = Text(dlg, IDC_MSAFE_CURRENT_LIMIT);
    // The field now holds the entry rounded to the drive's resolution, within 0.01 of 10.
    EXPECT_NEAR(std::atof(entered), 10.0, 0.01) << entered.GetString();
    // The question lists that rounded text exactly, ended by CR LF.
    EXPECT_TRUE(Shown(Boxes(), "Current Limit = " + entered + "\r\n"));
    EXPECT_TRUE(Wait([&] { return Text(dlg, IDC_MSAFE_CURRENT_LIMIT_DRIVE) == entered; }))
        << Text(dlg, IDC_MSAFE_CURRENT_LIMIT_DRIVE).GetString();
    // Tavro's IL has left its prepared 2000 while Kreln's stays 1000.
    EXPECT_NE(Register(kTavro, IL), 2000);
    EXPECT_EQ(Register(kKreln, IL), 1000);
}

TEST_F(MotorSafetyWindowTest, AnotherDriveShowsAndIsOfferedItsOwnValues)
{
    CQvxGuiMotorSafetyDlg* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    // Both columns must show drive values before Tavro's is kept for the comparison.
    ASSERT_TRUE(Wait([&] { return Shows(dlg, IDC_MSAFE_CURRENT_LIMIT) && Shows(dlg, IDC_MSAFE_CURRENT_LIMIT_DRIVE); }));
    const CString tavro = Text(dlg, IDC_MSAFE_CURRENT_LIMIT_DRIVE);

    CQvxSelectAmpCombo& selector = dlg->GetToolbar().GetSelector();
    int kreln = -1;
    // The toolbar combo's item data holds each entry's drive address; the loop finds Kreln's row,
    // keeping the last match.
    for (int i = 0; i < selector.GetCount(); ++i)
        if (static_cast<int>(selector.GetItemData(i)) == kKreln)
            kreln = i;
    ASSERT_GE(kreln, 0);
    ASSERT_TRUE(kvtest::PickItem(&selector, kreln));
    // The window switches drive and runs its staged reads again.
    ASSERT_TRUE(Wait([&] { return dlg->GetDrive() == kKreln && dlg->AreStagesDone(); }));
    EXPECT_TRUE(Wait([&] {
        // Kreln's own limit shows in the drive column and is copied into the working field, with
        // nothing of Tavro's left over.
        return Shows(dlg, IDC_MSAFE_CURRENT_LIMIT_DRIVE) && Text(dlg, IDC_MSAFE_CURRENT_LIMIT_DRIVE) != tavro &&
               Text(dlg, IDC_MSAFE_CURRENT_LIMIT) == Text(dlg, IDC_MSAFE_CURRENT_LIMIT_DRIVE);
    })) << Text(dlg, IDC_MSAFE_CURRENT_LIMIT).GetString() << " / " << Text(dlg, IDC_MSAFE_CURRENT_LIMIT_DRIVE).GetString();
    const CString krelnLimit = Text(dlg, IDC_MSAFE_CURRENT_LIMIT_DRIVE);

    Boxes();
    kvtest::Click(dlg->GetDlgItem(IDC_MSAFE_SEND));
    const std::vector<CString> boxes = Boxes();
    // The question offers Kreln's value and never Tavro's.
    EXPECT_TRUE(Shown(boxes, "Current Limit = " + krelnLimit));
    EXPECT_FALSE(Shown(boxes, "Current Limit = " + tavro));
    Settle();
    // Both prepared IL values are unchanged after the send.
    EXPECT_EQ(Register(kKreln, IL), 1000);
    EXPECT_EQ(Register(kTavro, IL), 2000);
}

// Current Limit typed and taken, then a slip in Overspeed: the Send meets the slip and
// stops there. Nothing is offered, nothing reaches the drive, the slip waits to be mended.
TEST_F(MotorSafetyWindowTest, ASendThatMeetsARefusedEntryStopsThere)
{
    CQvxGuiMotorSafetyDlg* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    double scale = 0;
    ASSERT_TRUE(Wait([&] { return m_table.GetParameterValue(kTavro, GPD_CURRENT_LIMIT, scale) && scale > 0; }));
    ASSERT_TRUE(Wait([&] { return Shows(dlg, IDC_MSAFE_CURRENT_LIMIT) && Shows(dlg, IDC_MSAFE_OVERSPEED); }));
    CWnd* limit = dlg->GetDlgItem(IDC_MSAFE_CURRENT_LIMIT);
    CWnd* overspeed = dlg->GetDlgItem(IDC_MSAFE_OVERSPEED);
    limit->SetWindowText("");
    kvtest::TypeText(limit, "8");
    // Tab commits the limit of 8 before the overspeed is edited.
    kvtest::PressKey(limit, VK_TAB);
    overspeed->SetWindowText("");
    // "27a0" starts with digits but is not a number as a whole.
    kvtest::TypeText(overspeed, "27a0");
    kvtest::PressKey(overspeed, VK_TAB);
    Settle();
    const char refusal[] = "\"Overspeed Threshold\" takes a number; \"27a0\" is not one, and nothing was sent.";
    // The slip is reported as soon as Tab leaves the field.
    EXPECT_TRUE(Shown(Boxes(), refusal));

    kvtest::Click(dlg->GetDlgItem(IDC_MSAFE_SEND));
    Settle();
    const std::vector<CString> boxes = Boxes();
    // Send reports the same slip once more and stops there, so no question follows.
    EXPECT_EQ(std::count_if(boxes.begin(), boxes.end(), [&](const CString& b) { return b.Find(refusal) >= 0; }), 1);
    EXPECT_FALSE(Shown(boxes, "Press OK to send")) << boxes.back().GetString();
    Settle();
    // IL keeps its prepared 2000, so even the accepted limit of 8 was not written.
    EXPECT_EQ(Register(kTavro, IL), 2000);
    // Focus is back on the overspeed field with its text kept for correction.
    EXPECT_EQ(CWnd::GetFocus(), overspeed);
    EXPECT_EQ(Text(dlg, IDC_MSAFE_OVERSPEED), "27a0");
}

// A prediction input read by its leading digits would show results for 12 s the user never asked for.
TEST_F(MotorSafetyWindowTest, ASlipInAPredictionInputPredictsNothing)
{
    CQvxGuiMotorSafetyDlg* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    // Starts from the prediction on the default desired time of 10.
    ASSERT_TRUE(Wait([&] { return Text(dlg, IDC_MSAFE_ALLOWED_TIME1) == "10.00"; }));
    // Checking I2t makes the desired time field editable.
    kvtest::Click(dlg->GetDlgItem(IDC_MSAFE_I2T));
    CWnd* time = dlg->GetDlgItem(IDC_MSAFE_DESIRED_TIME);
    ASSERT_TRUE(Wait([&] { return time->IsWindowEnabled() != FALSE; }));
    time->SetWindowText("");
    kvtest::TypeText(time, "12abc");
    Boxes();
    kvtest::PressKey(time, VK_TAB);
    Settle();
    // The whole of "12abc" is refused instead of being read as 12.
    EXPECT_TRUE(Shown(Boxes(), "\"Desired Time\" takes a number; \"12abc\" is not one, and nothing was predicted."));
    // The result stays at the earlier 10.00.
    EXPECT_EQ(Text(dlg, IDC_MSAFE_ALLOWED_TIME1), "10.00");
    EXPECT_EQ(CWnd::GetFocus(), time);

    // Mended, the prediction follows the number.
    time->SetWindowText("");
    kvtest::TypeText(time, "12");
    kvtest::PressKey(time, VK_TAB);
    // Typing 12 gives 12.00, so the prediction follows the desired time.
    EXPECT_TRUE(Wait([&] { return Text(dlg, IDC_MSAFE_ALLOWED_TIME1) == "12.00"; }))
        << Text(dlg, IDC_MSAFE_ALLOWED_TIME1).GetString();
    EXPECT_FALSE(Shown(Boxes(), "takes a number"));
}

// The demo library's motor (and the demo drive's current scale, which the fold-back rate follows).
class MotorSafetyDemoMotorTest : public MotorSafetyWindowTest {
protected:
    void PrepareDrives() override
    {
        // After the base preparation, MT takes the demo library's value, and SetIndexed writes
        // 2000 at index 6 through MDL and MDI.
        MotorSafetyWindowTest::PrepareDrives();
        SetRegister(kTavro, MT, DemoLibraryValue("MT"));
        SetIndexed(kTavro, demo_codes::MDL, demo_codes::MDI, 6, 2000);
    }
    // Typed into a working field and taken by Tab, as a user leaves it.
    void Enter(CQvxGuiMotorSafetyDlg* dlg, int id, const char* text)
    {
        CWnd* field = dlg->GetDlgItem(id);
        // Focus comes first so that Tab leaves the field, committing the entry as a user's Tab
        // would.
        field->SetFocus();
        field->SetWindowText("");
        kvtest::TypeText(field, text);
        kvtest::PressKey(field, VK_TAB);
        Settle();
    }
    // Send, OK: what the question listed.
    std::vector<CString> SendAndConfirm(CQvxGuiMotorSafetyDlg* dlg)
    {
        // Clears the log, clicks Send, settles and returns the boxes that followed: the question
        // and anything else the send showed.
        Boxes();
        kvtest::Click(dlg->GetDlgItem(IDC_MSAFE_SEND));
        Settle();
        return Boxes();
    }
};

// The motor's thermal time constant is seconds = factor / MT: the field takes the seconds
// typed, writes their count and tells the range it holds in seconds.
TEST_F(MotorSafetyDemoMotorTest, TheThermalTimeConstantTakesTheSecondsTyped)
{
    CQvxGuiMotorSafetyDlg* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    // With the demo library's MT the drive column reads 30 seconds.
    ASSERT_TRUE(Wait([&] { return Text(dlg, IDC_MSAFE_THERMAL_TC_DRIVE) == "30"; }))
        << "the demo motor: " << Text(dlg, IDC_MSAFE_THERMAL_TC_DRIVE).GetString();
    // Checking I2t enables the thermal time constant field.
    kvtest::Click(dlg->GetDlgItem(IDC_MSAFE_I2T));
    ASSERT_TRUE(Wait([&] { return Enabled(dlg, IDC_MSAFE_THERMAL_TC); }));

    // 30 s and 60 s, and each end of the range told (1 s would be past MT 100000).
    LONG written[4] = {};
    const char* typed[4] = {"30", "60", "2", "26214"};
    for (int i = 0; i < 4; ++i) {
        // MT is reset to 1000 before each entry so the wait below sees the send's write.
        SetRegister(kTavro, MT, 1000);
        Boxes();
        Enter(dlg, IDC_MSAFE_THERMAL_TC, typed[i]);
        // Each of these entries is whole and in range, so it is taken without a box.
        EXPECT_EQ(Boxes(), std::vector<CString>{}) << typed[i];
        EXPECT_EQ(Text(dlg, IDC_MSAFE_THERMAL_TC), CString(typed[i]));
        EXPECT_TRUE(Shown(SendAndConfirm(dlg), CString("Thermal Time Constant = ") + typed[i] + "\r\n")) << typed[i];
        ASSERT_TRUE(Wait([&] { return Register(kTavro, MT) != 1000; })) << typed[i];
        written[i] = Register(kTavro, MT);
        EXPECT_TRUE(Wait([&] { return Text(dlg, IDC_MSAFE_THERMAL_TC_DRIVE) == typed[i]; }))
            << Text(dlg, IDC_MSAFE_THERMAL_TC_DRIVE).GetString();
    }
    // 30 s writes back the demo library's own MT, and 60 s about half of it.
    EXPECT_EQ(written[0], DemoLibraryValue("MT"));
    EXPECT_NEAR(written[1], written[0] / 2.0, 1.0);
    // 2 s writes 52429 and 26214 s writes 4, each a factor of about 104858, so 1 s would need
    // about 104858, beyond the 100000 the comment above names.
    EXPECT_EQ(written[2], 52429);
    EXPECT_EQ(written[3], 4);

    // Past either end, nothing or less too: held to the end, told in seconds.
    const struct {
        const char* typed;
        const char* kept;
    } outside[] = {{"1", "2"}, {"0.5", "2"}, {"-5", "2"}, {"30000", "26214"}, {"0", "2"}};
    for (const auto& c : outside) {
        Enter(dlg, IDC_MSAFE_THERMAL_TC, c.typed);
        EXPECT_TRUE(Shown(Boxes(), "\"Thermal Time Constant\" must be in the range 2 to 26214.")) << c.typed;
        EXPECT_EQ(Text(dlg, IDC_MSAFE_THERMAL_TC), CString(c.kept)) << c.typed;
    }
    // The field left at 2 sends 52429, the same as typing 2.
    EXPECT_TRUE(Shown(SendAndConfirm(dlg), "Thermal Time Constant = 2\r\n"));
    EXPECT_TRUE(Wait([&] { return Register(kTavro, MT) == 52429; })) << Register(kTavro, MT);
}

// The rate is k / IFR: a typed rate goes to the IFR of the nearest rate the drive holds, the
// field and the question show that rate, and the range told is the range taken.
TEST_F(MotorSafetyDemoMotorTest, TheFoldBackRateWritesTheNearestRateItLists)
{
    // Each case gives what is typed, the IFR the send must write, the rate shown and the box at
    // entry. Rates are 12.21 / IFR: IFR 3 gives 4.07 and IFR 5 gives 2.442, so 2.5 is nearer IFR 5
    // than IFR 4's 3.05 and shows 2.44; 13 holds to 12.21 at IFR 1 and -1 to 0.00 at IFR 7629.
    const struct {
        const char* typed;
        LONG ifr;
        const char* shown;
        const char* told;  // nullptr: taken without a word
    } cases[] = {
        {"4.07", 3, "4.07", nullptr},
        {"12.21", 1, "12.21", nullptr},
        {"0.00", 7629, "0.00", nullptr},
        {"2.5", 5, "2.44", "\"Fold Back Rate\" takes 2.5 as 2.44, the nearest value the drive holds."},
        {"13", 1, "12.21", "\"Fold Back Rate\" must be in the range 0.00 to 12.21."},
        {"-1", 7629, "0.00", "\"Fold Back Rate\" must be in the range 0.00 to 12.21."},
    };
    CQvxGuiMotorSafetyDlg* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    // Checking fold back enables the rate field.
    kvtest::Click(dlg->GetDlgItem(IDC_MSAFE_FOLD_BACK));
    ASSERT_TRUE(Wait([&] { return Enabled(dlg, IDC_MSAFE_FOLD_RATE) && Shows(dlg, IDC_MSAFE_FOLD_RATE_DRIVE); }));
    for (const auto& c : cases) {
        // IFR is back at 100 before each case, so the wait below sees each case's own write.
        SetRegister(kTavro, IFR, 100);
        Boxes();
        Enter(dlg, IDC_MSAFE_FOLD_RATE, c.typed);
        const std::vector<CString> told = Boxes();
        if (c.told)
            EXPECT_TRUE(Shown(told, c.told)) << c.typed;
        else
            EXPECT_EQ(told, std::vector<CString>{}) << c.typed;
        EXPECT_EQ(Text(dlg, IDC_MSAFE_FOLD_RATE), CString(c.shown)) << c.typed;
        const std::vector<CString> sent = SendAndConfirm(dlg);
        EXPECT_TRUE(Shown(sent, CString("Fold Back Rate = ") + c.shown + "\r\n")) << c.typed;
        // No "ERROR" in the question: every rate listed maps to a register value.
        EXPECT_FALSE(Shown(sent, "ERROR")) << c.typed;
        EXPECT_TRUE(Wait([&] { return Register(kTavro, IFR) == c.ifr; })) << c.typed << ": " << Register(kTavro, IFR);
        EXPECT_TRUE(Wait([&] { return Text(dlg, IDC_MSAFE_FOLD_RATE_DRIVE) == c.shown; }))
            << c.typed << ": " << Text(dlg, IDC_MSAFE_FOLD_RATE_DRIVE).GetString();
    }
    // Sent again untouched, the field writes what it shows.
    SendAndConfirm(dlg);
    Settle();
    // Sent again without an edit, the field writes the 7629 it holds, not another IFR whose rate
    // also rounds to 0.00.
    EXPECT_EQ(Register(kTavro, IFR), 7629);
    EXPECT_EQ(Text(dlg, IDC_MSAFE_FOLD_RATE), "0.00");
}

// Currents the register holds finer than the three decimals shown: what is written is the
// count of the value the field shows and the question lists, not of the decimals typed past it.
TEST_F(MotorSafetyDemoMotorTest, ACurrentFinerThanShownWritesTheValueShown)
{
    CQvxGuiMotorSafetyDlg* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    kvtest::Click(dlg->GetDlgItem(IDC_MSAFE_FOLD_BACK));
    kvtest::Click(dlg->GetDlgItem(IDC_MSAFE_I2T));
    ASSERT_TRUE(Wait([&] { return Enabled(dlg, IDC_MSAFE_FOLD_CURRENT) && Enabled(dlg, IDC_MSAFE_CONT_CURRENT); }));
    // 20 A / 32767 a count; the rms continuous current 1 / sqrt(2) of that.
    const double amps = 20.0 / 32767;
    const struct {
        int id;
        WORD code;
        const char* name;
        double unit;
    } fields[] = {{IDC_MSAFE_FOLD_CURRENT, IFT, "Fold Back Trip Current", amps},
                  {IDC_MSAFE_CONT_CURRENT, MI, "Max rms Cont Current", amps / std::sqrt(2.0)}};
    for (const auto& f : fields) {
        Enter(dlg, f.id, "5.0012");
        // The field keeps three decimals, so 5.0012 shows as 5.001.
        ASSERT_EQ(Text(dlg, f.id), "5.001") << f.name;
    }
    const std::vector<CString> sent = SendAndConfirm(dlg);
    for (const auto& f : fields) {
        EXPECT_TRUE(Shown(sent, CString(f.name) + " = 5.001\r\n")) << f.name;
        // The register must hold lround(5.001 / unit), the count of the shown value.
        EXPECT_TRUE(Wait([&] { return Register(kTavro, f.code) == std::lround(5.001 / f.unit); }))
            << f.name << ": " << Register(kTavro, f.code);
    }
}
