/*
 * Drives the amplifier mode settings sheet against a demo Tavro drive whose registers the fixture
 * seeds before each test. Each test opens the sheet through the GUI registry, waits for the
 * velocity, position and current pages to finish loading, and then acts the way a user would:
 * clicking, typing, or sending script commands. It then checks both what each page shows and what
 * lands in the drive's registers. Fixtures differ only in the mode word they seed and, for the
 * parameterised suites, in the firmware gates or hardware value they set up.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "MotorDemoFixture.h"
#include "distribution/parameters/GlobalParameterKinds.h"
#include "framework/tests/FakeGuiAppServices.h"
#include "platform/ui/UserInput.h"
#include "setup/motor/windows/QvxGuiAmpModeSettingsSheet.h"
#include "testing/TypingOver.h"
#include "testing/WindowShot.h"

namespace {
// Register the mode word is read from and written to; PrepareDrives seeds it with m_mode, and the
// enable boxes rewrite it.
constexpr WORD kModeCode = 13796;
// Register for the velocity command source; the radios write 0, 1 or 2 into it, and it starts at 0
// with Analog checked.
constexpr WORD kSourceCode = 3188;
// Status register; writing kEnabledStatus into it makes the pages treat the drive as enabled, and
// writing 0 clears that.
constexpr WORD kStatusCode = 20065;
constexpr LONG kEnabledStatus = 0x100;
}  // namespace

// Fixture shared by every sheet test. Derived fixtures change only the seeded mode word or add
// registers in their own PrepareDrives, always calling this one first.
class AmpModeSheetTest : public MotorDemoTest {
protected:
    // Seeds the mode word from m_mode and zeroes the command source. Register 419 starts at 0; the
    // linear-motor test sets it to 1 to get millimetre units.
    void PrepareDrives() override
    {
        MotorDemoTest::PrepareDrives();
        SetRegister(kTavro, kModeCode, m_mode);
        SetRegister(kTavro, kSourceCode, 0);
        SetRegister(kTavro, 419, 0);
    }
    // Opens the sheet as the frame's registry would, then waits until it is bound to kTavro and
    // all three pages report their stages done, so tests begin from loaded values. Returns null if
    // the created window is not the sheet, which callers assert on.
    CQvxGuiAmpModeSettingsSheet* Open()
    {
        auto* sheet = dynamic_cast<CQvxGuiAmpModeSettingsSheet*>(
            m_frame.m_registry.CreateGui("AMP_MODE_SETTINGS_SHEET", nullptr, 1));
        if (sheet) {
            EXPECT_TRUE(Wait([&] {
                return sheet->GetDrive() == kTavro && sheet->m_velocityPage.AreStagesDone() &&
                       sheet->m_positionPage.AreStagesDone() && sheet->m_currentPage.AreStagesDone();
            }));
        }
        return sheet;
    }
    // Tab text carries the enable state as a prefix, "[X] " when enabled and "[  ] " when not,
    // which the tests compare whole.
    static CString Tab(CGuiUpdatePpg& page) { return CGuiUpdatePpg::GetTabText(&page); }

    // Default mode word, under which only Velocity is ticked with the Analog source. Subclasses
    // assign another value in their constructors, and PrepareDrives writes whatever it holds.
    LONG m_mode = 0x02;
};

class AmpModeSheetEnableTest : public AmpModeSheetTest {
protected:
    // Mode 0x12 starts the sheet with the Velocity and Current tabs ticked and Position unticked.
    AmpModeSheetEnableTest() { m_mode = 0x12; }
};

TEST_F(AmpModeSheetEnableTest, EnableBoxesWriteTheModeWordAndTheTabsFollow)
{
    CQvxGuiAmpModeSettingsSheet* sheet = Open();
    ASSERT_NE(sheet, nullptr);
    CQvxGuiAmpVelModePpg& velocity = sheet->m_velocityPage;
    CQvxGuiAmpPosModePpg& position = sheet->m_positionPage;
    // Tab texts follow the mode word only after its reply arrives, so the first check waits and
    // the others can compare directly.
    ASSERT_TRUE(Wait([&] { return Tab(velocity) == "[X] Velocity"; })) << Tab(velocity).GetString();
    EXPECT_EQ(Tab(sheet->m_currentPage), "[X] Current");
    EXPECT_EQ(Tab(position), "[  ] Position");

    // Ticking Position turns 0x12 into 0x06: the expected word gains 0x04 and loses 0x10. The tab
    // updates only after the write.
    kvtest::Click(position.GetDlgItem(IDC_POS_ENABLE));
    EXPECT_TRUE(Wait([&] { return Register(kTavro, kModeCode) == 0x06; })) << Register(kTavro, kModeCode);
    EXPECT_TRUE(Wait([&] { return Tab(position) == "[X] Position"; })) << Tab(position).GetString();

    // Unticking Velocity clears 0x02 from 0x06, leaving 0x04, while the Current tab stays ticked.
    // No message box is raised by either change.
    kvtest::Click(velocity.GetDlgItem(IDC_VEL_ENABLE));
    EXPECT_TRUE(Wait([&] { return Register(kTavro, kModeCode) == 0x04; })) << Register(kTavro, kModeCode);
    EXPECT_TRUE(Wait([&] { return Tab(velocity) == "[  ] Velocity"; })) << Tab(velocity).GetString();
    EXPECT_EQ(Tab(sheet->m_currentPage), "[X] Current");
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(AmpModeSheetTest, SourceRadiosWriteTheCommandSourceAndShowItOnlyInVelocityMode)
{
    CQvxGuiAmpModeSettingsSheet* sheet = Open();
    ASSERT_NE(sheet, nullptr);
    CQvxGuiAmpVelModePpg& page = sheet->m_velocityPage;
    ASSERT_TRUE(Wait([&] { return Checked(&page, IDC_VEL_ANALOG); }));
    // Without a factory ini no firmware gate applies, so the 100% PWM source is offered as well as
    // the others.
    ASSERT_TRUE(Wait([&] { return Enabled(&page, IDC_VEL_PWM100); })) << "no factory settings: every source offered";
    // Each radio writes its code at once: 100% writes 2 and 50% writes 1.
    kvtest::Click(page.GetDlgItem(IDC_VEL_PWM100));
    EXPECT_TRUE(Wait([&] { return Register(kTavro, kSourceCode) == 2; })) << Register(kTavro, kSourceCode);
    kvtest::Click(page.GetDlgItem(IDC_VEL_PWM50));
    EXPECT_TRUE(Wait([&] { return Register(kTavro, kSourceCode) == 1; })) << Register(kTavro, kSourceCode);

    // A mode word of 0 from the drive clears every source radio, disables them, and unticks the
    // Velocity tab.
    SetRegister(kTavro, kModeCode, 0);
    EXPECT_TRUE(Wait([&] {
        return !Checked(&page, IDC_VEL_ANALOG) && !Checked(&page, IDC_VEL_PWM50) && !Checked(&page, IDC_VEL_PWM100);
    }));
    EXPECT_FALSE(Enabled(&page, IDC_VEL_ANALOG));
    EXPECT_EQ(Tab(page), "[  ] Velocity");
}

TEST_F(AmpModeSheetTest, BothColumnsShowTheDriveAndASentWorkingValueReachesIt)
{
    // Raw drive values: 1000 for the gain and 40 for register 27255, which must show non-empty as
    // the zero speed window.
    SetRegister(kTavro, 9267, 1000);
    SetRegister(kTavro, 27255, 40);
    CQvxGuiAmpModeSettingsSheet* sheet = Open();
    ASSERT_NE(sheet, nullptr);
    CQvxGuiAmpVelModePpg& page = sheet->m_velocityPage;
    double gain = 0;
    // The page's displayed gain is the raw 1000 times this scale, formatted to two places; the
    // wait holds until the table has a positive scale.
    ASSERT_TRUE(Wait([&] { return m_table.GetParameterValue(kTavro, GPD_PRIMARY_ANAIN_SCALE, gain) && gain > 0; }));
    CString shown;
    shown.Format("%0.2f", 1000 * gain);
    // Strips thousands separators so the texts compare with a plain "%0.2f" format.
    const auto plain = [&](int id) {
        CString text = Text(&page, id);
        text.Replace(",", "");
        return text;
    };
    EXPECT_TRUE(Wait([&] { return plain(IDC_VEL_GAIN_DRIVE) == shown && plain(IDC_VEL_GAIN_WORK) == shown; }))
        << plain(IDC_VEL_GAIN_DRIVE).GetString() << " / " << plain(IDC_VEL_GAIN_WORK).GetString() << " want "
        << shown.GetString();
    EXPECT_TRUE(Wait([&] { return !Text(&page, IDC_VEL_ZERO_SPEED_DRIVE).IsEmpty(); }));

    // The spin moves the working entry by its step, in the units shown.
    CWnd* spin = page.GetDlgItem(IDC_VEL_GAIN_SPIN);
    // The values may show before the mode word has enabled the velocity controls; a user clicks once they are.
    ASSERT_TRUE(Wait([&] { return spin->IsWindowEnabled() && page.GetDlgItem(IDC_VEL_GAIN_WORK)->IsWindowEnabled(); }));
    // Clicking a quarter of the way down the spin's client area hits its upper half, which steps
    // the working value up by 0.1 in displayed units.
    CRect box;
    spin->GetClientRect(&box);
    const double before = std::atof(plain(IDC_VEL_GAIN_WORK));
    kvtest::ClickAt(spin, CPoint(box.Width() / 2, box.Height() / 4));
    // The entry then settles on the nearest drive unit.
    EXPECT_TRUE(Wait([&] { return std::fabs(std::atof(plain(IDC_VEL_GAIN_WORK)) - (before + 0.1)) <= gain; }))
        << plain(IDC_VEL_GAIN_WORK).GetString() << " after " << before;

    CString command, reply;
    // Sending 1500 × scale through the script control, then SENDTOAMP, must reach the drive as the
    // raw value 1500.
    command.Format("CONTROL(\"Analog Input Signal Gain\").SETVALUE(%.6f)", 1500 * gain);
    ASSERT_EQ(page.ExecuteCommand(command, reply), 1) << reply.GetString();
    ASSERT_EQ(sheet->ExecuteCommand("SENDTOAMP(-1)", reply), 1) << reply.GetString();
    EXPECT_TRUE(Wait([&] { return Register(kTavro, 9267) == 1500; })) << Register(kTavro, 9267);

    // Types 0.5 into the working gain and tabs out. The following Boxes() call comes before the
    // Send click, so the loop below gathers only the boxes raised by this send.
    kvtest::TypeOverAndPress(page.GetDlgItem(IDC_VEL_GAIN_WORK), "0.5", VK_TAB);
    Boxes();
    kvtest::Click(&sheet->GetSendButton());
    std::vector<CString> asked;
    EXPECT_TRUE(Wait([&] {
        for (const CString& box : Boxes())
            asked.push_back(box);
        // The confirmation must list the gain with its working text exactly as shown, followed by
        // CRLF.
        return Shown(asked, ("Analog Input Signal Gain = " + Text(&page, IDC_VEL_GAIN_WORK) + "\r\n").GetString());
    })) << "the question lists the value the send writes: " << asked.size() << " " << (asked.empty() ? "no box" : asked.back().GetString());
}

TEST_F(AmpModeSheetTest, BrakingValuesGoOutWithTheirOwnButton)
{
    CQvxGuiAmpModeSettingsSheet* sheet = Open();
    ASSERT_NE(sheet, nullptr);
    CQvxGuiAmpVelModePpg& page = sheet->m_velocityPage;
    // The braking enable starts at 0. Ticking its working box and pressing the braking send button
    // writes 1, and the confirmation names only the braking values.
    ASSERT_EQ(Indexed(kTavro, 67, 73, 0), 0);
    ASSERT_TRUE(Wait([&] { return Enabled(&page, IDC_VEL_BRAKING_WORK); }));
    kvtest::Click(page.GetDlgItem(IDC_VEL_BRAKING_WORK));
    kvtest::Click(page.GetDlgItem(IDC_VEL_SEND_BRAKING));
    EXPECT_TRUE(Wait([&] { return Indexed(kTavro, 67, 73, 0) == 1; })) << Indexed(kTavro, 67, 73, 0);
    const std::vector<CString> asked = Boxes();
    EXPECT_TRUE(Shown(asked, "Enable Braking = TRUE\r\n")) << (asked.empty() ? "no box" : asked[0].GetString());
    EXPECT_FALSE(Shown(asked, "Analog Input Signal Gain")) << "the button sends the braking values only";
}

class AmpModeSheetBothModesTest : public AmpModeSheetTest {
protected:
    // Mode 0x06 ticks both Velocity and Position, under which the velocity page keeps only its
    // braking and deceleration rows.
    AmpModeSheetBothModesTest() { m_mode = 0x06; }
};

TEST_F(AmpModeSheetBothModesTest, OnlyTheBrakingRowsStayAndTheDriveEnableLocksThem)
{
    SetRegister(kTavro, 9267, 1000);
    CQvxGuiAmpModeSettingsSheet* sheet = Open();
    ASSERT_NE(sheet, nullptr);
    CQvxGuiAmpVelModePpg& page = sheet->m_velocityPage;
    ASSERT_TRUE(Wait([&] { return Checked(&page, IDC_VEL_ENABLE); }));
    // With the page loaded, the gain's drive column must stay empty, and the gain, source, time
    // and delay rows must stay disabled.
    Settle();
    EXPECT_TRUE(Text(&page, IDC_VEL_GAIN_DRIVE).IsEmpty()) << Text(&page, IDC_VEL_GAIN_DRIVE).GetString();
    for (int id : {IDC_VEL_GAIN_WORK, IDC_VEL_ZERO_SPEED_WORK, IDC_VEL_ANALOG, IDC_VEL_PWM50, IDC_VEL_MAX_TIME_WORK,
                   IDC_VEL_DELAY_WORK, IDC_VEL_FET_DRIVE, IDC_VEL_BRAKING_DRIVE})
        EXPECT_FALSE(Enabled(&page, id)) << id;
    // Rows usable only while the drive is disabled; they lock once the status register reports
    // enabled, while the deceleration entry stays enabled throughout.
    const int whileDisabled[] = {IDC_VEL_FET_WORK, IDC_VEL_FET_LABEL, IDC_VEL_BRAKING_WORK, IDC_VEL_BRAKING_LABEL,
                                 IDC_VEL_SEND_BRAKING};
    for (int id : whileDisabled)
        EXPECT_TRUE(Enabled(&page, id)) << id;
    for (int id : {IDC_VEL_DECEL_LABEL, IDC_VEL_DECEL_WORK, IDC_VEL_DECEL_DRIVE})
        EXPECT_TRUE(Enabled(&page, id)) << id;
    Screenshot(sheet, "amp_mode_both_modes");

    SetRegister(kTavro, kStatusCode, kEnabledStatus);
    EXPECT_TRUE(Wait([&] { return !Enabled(&page, IDC_VEL_SEND_BRAKING); }));
    for (int id : whileDisabled)
        EXPECT_FALSE(Enabled(&page, id)) << id;
    EXPECT_TRUE(Enabled(&page, IDC_VEL_DECEL_WORK));
}

namespace {
// One firmware-gate case: the factory ini text, and whether the 50% and 100% PWM sources should be
// enabled.
struct PwmCase {
    const char* ini;
    bool pwm50;
    bool pwm100;
};
// Names a case by its expected gates in gtest output rather than by the raw ini bytes.
void PrintTo(const PwmCase& c, std::ostream* os) { *os << "50% " << c.pwm50 << ", 100% " << c.pwm100; }
}  // namespace

class AmpModeSheetPwmTest : public AmpModeSheetTest, public ::testing::WithParamInterface<PwmCase> {};

TEST_P(AmpModeSheetPwmTest, PwmSourcesFollowTheFirmwareGates)
{
    // Writes the gate ini into the test's home and builds the services from it before the sheet
    // opens; the services stay in scope for the whole test.
    const std::string path = m_home.File("kvfact.ini");
    std::ofstream(path) << GetParam().ini;
    FakeGuiAppServices services(path);
    CQvxGuiAmpModeSettingsSheet* sheet = Open();
    ASSERT_NE(sheet, nullptr);
    CQvxGuiAmpVelModePpg& page = sheet->m_velocityPage;
    // Analog and 50% are enabled in every case, so waiting for both means the gates have been
    // applied before the exact comparison.
    ASSERT_TRUE(Wait([&] { return Enabled(&page, IDC_VEL_ANALOG) && Enabled(&page, IDC_VEL_PWM50); }));
    EXPECT_EQ(Enabled(&page, IDC_VEL_PWM50), GetParam().pwm50);
    EXPECT_EQ(Enabled(&page, IDC_VEL_PWM100), GetParam().pwm100);
}

// The demo Tavro runs firmware 5.10.
INSTANTIATE_TEST_SUITE_P(Gates, AmpModeSheetPwmTest,
                         ::testing::Values(PwmCase{"[UNLOCK_TAVRO_FUNCTION_VER]\r\nPwm50=5.00\r\nPwm100=5.20\r\n",
                                                   true, false},
                                           PwmCase{"[UNLOCK_TAVRO_FUNCTION_VER]\r\nPwm50=5.10\r\nPwm100=5.10\r\n",
                                                   true, true},
                                           PwmCase{"[MODEL DISPLAY]\r\n", true, true}));

// Mode 0x0C with Gear Out 5 and Gear In 2 on the drive, so the drive ratio column reads 2.5000.
class AmpModeSheetGearingTest : public AmpModeSheetTest {
protected:
    AmpModeSheetGearingTest() { m_mode = 0x0C; }
    void PrepareDrives() override
    {
        AmpModeSheetTest::PrepareDrives();
        SetRegister(kTavro, CQvxGuiAmpPosModePpg::kGearOutCode, 5);
        SetRegister(kTavro, CQvxGuiAmpPosModePpg::kGearInCode, 2);
    }
    // Sets a working value through the page's script command and returns the reply, which the
    // callers here ignore.
    CString SetWorking(CGuiUpdatePpg& page, const char* name, const char* value)
    {
        CString command, reply;
        command.Format("CONTROL(\"%s\").SETVALUE(%s)", name, value);
        page.ExecuteCommand(command, reply);
        return reply;
    }
};

TEST_F(AmpModeSheetGearingTest, CalculatedRowsAndReverse)
{
    CQvxGuiAmpModeSettingsSheet* sheet = Open();
    ASSERT_NE(sheet, nullptr);
    CQvxGuiAmpPosModePpg& page = sheet->m_positionPage;
    ASSERT_TRUE(Wait([&] { return Text(&page, IDC_POS_RATIO_DRIVE) == "2.5000"; }))
        << Text(&page, IDC_POS_RATIO_DRIVE).GetString();
    // The calculated rows follow the working values: ratio = Gear Out / Gear In to four places,
    // and factor = 4294967295 / Gear In, so -100/3 gives -33.3333 with factor 1431655765, and 7/1
    // gives 7.0000 with factor 4294967295.
    const struct {
        const char* gearOut;
        const char* gearIn;
        const char* ratio;
        const char* factor;
    } cases[] = {{"-100", "3", "-33.3333", "1431655765"}, {"7", "1", "7.0000", "4294967295"}};
    for (const auto& c : cases) {
        SetWorking(page, "Gear Out", c.gearOut);
        SetWorking(page, "Gear In", c.gearIn);
        EXPECT_TRUE(Wait([&] { return Text(&page, IDC_POS_RATIO_WORK) == c.ratio; }))
            << c.gearIn << ": " << Text(&page, IDC_POS_RATIO_WORK).GetString();
        EXPECT_TRUE(Wait([&] { return Text(&page, IDC_POS_FACTOR_WORK) == c.factor; }))
            << c.gearIn << ": " << Text(&page, IDC_POS_FACTOR_WORK).GetString();
    }
    // Reverse negates Gear Out; negating -32768 gives 32767, the expected result. The box clears
    // after acting, and the drive still holds 5 because Reverse only edits the working value.
    SetWorking(page, "Gear Out", "-32768");
    kvtest::Click(page.GetDlgItem(IDC_POS_REVERSE));
    CString reversed = Text(&page, IDC_POS_GEAR_OUT_WORK);
    reversed.Replace(",", "");
    EXPECT_EQ(reversed, "32767");
    EXPECT_FALSE(Checked(&page, IDC_POS_REVERSE));
    EXPECT_EQ(Register(kTavro, CQvxGuiAmpPosModePpg::kGearOutCode), 5) << "Reverse does not send";
}

TEST_F(AmpModeSheetGearingTest, GearingGoesOnlyToADisabledDrive)
{
    CQvxGuiAmpModeSettingsSheet* sheet = Open();
    ASSERT_NE(sheet, nullptr);
    CQvxGuiAmpPosModePpg& page = sheet->m_positionPage;
    ASSERT_TRUE(Wait([&] { return !Text(&page, IDC_POS_GEAR_OUT_WORK).IsEmpty(); }));
    // Once the status register reports enabled, none of the three send paths (SENDTOAMP, the
    // gearing button or the sheet's Send) writes the gear registers; the user is told to disable
    // the drive first.
    SetRegister(kTavro, kStatusCode, kEnabledStatus);
    ASSERT_TRUE(Wait([&] { return page.GetEnableBit() == 1 && sheet->GetEnableBit() == 1; }));
    SetWorking(page, "Gear Out", "9");
    SetWorking(page, "Gear In", "4");
    CString reply;
    sheet->ExecuteCommand("SENDTOAMP(-1)", reply);
    kvtest::Click(page.GetDlgItem(IDC_POS_SEND_GEARING));
    kvtest::Click(&sheet->GetSendButton());
    Settle();
    EXPECT_EQ(Register(kTavro, CQvxGuiAmpPosModePpg::kGearOutCode), 5);
    EXPECT_EQ(Register(kTavro, CQvxGuiAmpPosModePpg::kGearInCode), 2);
    EXPECT_TRUE(Shown(Boxes(), "Please disable drive before sending values to drive"));

    SetRegister(kTavro, kStatusCode, 0);
    ASSERT_TRUE(Wait([&] { return page.GetEnableBit() == 0; }));
    SetWorking(page, "Gear Out", "9");
    SetWorking(page, "Gear In", "4");
    // The factor typed after Gear In is the one sent, not 4294967295 / 4. It is compared as a
    // DWORD so the all-ones value reads unsigned.
    SetWorking(page, "Gear In Factor", "4294967295");
    kvtest::Click(page.GetDlgItem(IDC_POS_SEND_GEARING));
    EXPECT_TRUE(Wait([&] {
        return Register(kTavro, CQvxGuiAmpPosModePpg::kGearOutCode) == 9 &&
               Register(kTavro, CQvxGuiAmpPosModePpg::kGearInCode) == 4;
    }));
    EXPECT_TRUE(Wait([&] { return static_cast<DWORD>(Register(kTavro, CQvxGuiAmpPosModePpg::kGearFactorCode)) == 0xFFFFFFFFu; }))
        << Register(kTavro, CQvxGuiAmpPosModePpg::kGearFactorCode);
    EXPECT_TRUE(Shown(Boxes(), "Send gearing values to drive?"));
}

TEST_F(AmpModeSheetGearingTest, ShowCalculatedFieldsSurvivesALayoutRoundTrip)
{
    CQvxGuiAmpModeSettingsSheet* sheet = Open();
    ASSERT_NE(sheet, nullptr);
    sheet->SelectPage(&sheet->m_positionPage);
    CQvxGuiAmpPosModePpg* page = &sheet->m_positionPage;
    // The ratio rows stay hidden until Show Calculated is clicked, which reveals them at once.
    ASSERT_TRUE(Wait([&] { return page->IsWindowVisible() != FALSE; }));
    EXPECT_FALSE(page->GetDlgItem(IDC_POS_RATIO_LABEL)->IsWindowVisible());
    kvtest::Click(page->GetDlgItem(IDC_POS_SHOW_CALCULATED));
    ASSERT_TRUE(page->GetDlgItem(IDC_POS_RATIO_WORK)->IsWindowVisible());
    Screenshot(sheet, "amp_mode_position");

    const std::string path = m_home.File("layout.kvl");
    // Saves the layout, closes every window, and waits until the sheet is gone, so the load below
    // builds a fresh sheet rather than finding the old one.
    ASSERT_EQ(m_frame.m_list.SaveLayout(path.c_str(), 0, 0), 1);
    m_frame.DestroyAllWindows();
    ASSERT_TRUE(Wait([&] { return !IsOpen("CQvxGuiAmpModeSettingsSheet"); }));
    m_frame.m_list.SetInteractive(0);
    ASSERT_EQ(m_frame.m_list.LoadLayout(path.c_str()), 1);
    auto* loaded = dynamic_cast<CQvxGuiAmpModeSettingsSheet*>(m_frame.m_list.FindItem("CQvxGuiAmpModeSettingsSheet", kTavro));
    ASSERT_NE(loaded, nullptr);
    page = &loaded->m_positionPage;
    // The loaded sheet restores the Show Calculated tick; the ratio label becomes visible once its
    // page is selected.
    EXPECT_TRUE(Checked(page, IDC_POS_SHOW_CALCULATED));
    loaded->SelectPage(page);
    EXPECT_TRUE(Wait([&] { return page->GetDlgItem(IDC_POS_RATIO_LABEL)->IsWindowVisible() != FALSE; }));
}

namespace {
// One current-page case: mode word, hardware value at index 14, whether the primary rows and Two
// Phase are enabled, and the gain unit text.
struct CurrentCase {
    LONG mode;
    LONG hardware14;
    bool primary;
    bool twoPhase;
    const char* unit;
};
void PrintTo(const CurrentCase& c, std::ostream* os) { *os << "mode " << c.mode << ", hardware " << c.hardware14; }
}  // namespace

class AmpModeSheetCurrentTest : public AmpModeSheetTest, public ::testing::WithParamInterface<CurrentCase> {
protected:
    // GetParam works in the constructor, so each case picks its own mode word.
    AmpModeSheetCurrentTest() { m_mode = GetParam().mode; }
    void PrepareDrives() override
    {
        AmpModeSheetTest::PrepareDrives();
        // Index 14 of this indexed register holds the hardware value that decides whether Two
        // Phase can be offered.
        SetIndexed(kTavro, 13452, 13449, 14, GetParam().hardware14);
    }
};

TEST_P(AmpModeSheetCurrentTest, PrimaryRowsAndTwoPhaseFollowTheModeAndHardware)
{
    CQvxGuiAmpModeSettingsSheet* sheet = Open();
    ASSERT_NE(sheet, nullptr);
    CQvxGuiAmpCurModePpg& page = sheet->m_currentPage;
    ASSERT_TRUE(Wait([&] { return Text(&page, IDC_CUR_GAIN_UNIT) == GetParam().unit; }))
        << Text(&page, IDC_CUR_GAIN_UNIT).GetString();
    // The Current enable box is always shown ticked and disabled. Two Phase is ticked, and the aux
    // gain enabled, only when the mode word has bit 16.
    EXPECT_TRUE(Wait([&] { return Enabled(&page, IDC_CUR_TWO_PHASE) == GetParam().twoPhase; }));
    EXPECT_EQ(Enabled(&page, IDC_CUR_GAIN_WORK), GetParam().primary);
    EXPECT_EQ(Enabled(&page, IDC_CUR_DEADBAND_LABEL), GetParam().primary);
    EXPECT_TRUE(Checked(&page, IDC_CUR_ENABLE));
    EXPECT_FALSE(Enabled(&page, IDC_CUR_ENABLE));
    EXPECT_EQ(Checked(&page, IDC_CUR_TWO_PHASE), (GetParam().mode & 16) != 0);
    EXPECT_EQ(Enabled(&page, IDC_CUR_AUX_GAIN_WORK), (GetParam().mode & 16) != 0);
}

// Modes 0x02 and 0x04 lock the primary rows, with units rpm/volt and none. Mode 0x00 or 0x10 with
// hardware 8 opens both primary rows and Two Phase; hardware 0 opens the primary rows only.
INSTANTIATE_TEST_SUITE_P(Modes, AmpModeSheetCurrentTest,
                         ::testing::Values(CurrentCase{0x02, 8, false, false, "rpm/volt"},
                                           CurrentCase{0x04, 8, false, false, ""},
                                           CurrentCase{0x00, 8, true, true, "amp/volt"},
                                           CurrentCase{0x10, 8, true, true, "amp/volt"},
                                           CurrentCase{0x00, 0, true, false, "amp/volt"}));

TEST_F(AmpModeSheetTest, ALinearMotorReadsInMillimetres)
{
    // Register 419 set to 1 switches the velocity labels and units to millimetres, and the zero
    // speed window then shows as a whole number with no decimal point.
    SetRegister(kTavro, 419, 1);
    SetRegister(kTavro, 27255, 40);
    CQvxGuiAmpModeSettingsSheet* sheet = Open();
    ASSERT_NE(sheet, nullptr);
    CQvxGuiAmpVelModePpg& page = sheet->m_velocityPage;
    ASSERT_TRUE(Wait([&] { return Text(&page, IDC_VEL_ZERO_SPEED_LABEL) == "Zero Speed Window (mm/sec):"; }));
    EXPECT_EQ(Text(&page, IDC_VEL_DECEL_LABEL), "Brake Deceleration (mm/sec^2):");
    EXPECT_EQ(Text(&page, IDC_VEL_GAIN_UNIT), "mm/sec/volt");
    ASSERT_TRUE(Wait([&] { return !Text(&page, IDC_VEL_ZERO_SPEED_DRIVE).IsEmpty(); }));
    EXPECT_EQ(Text(&page, IDC_VEL_ZERO_SPEED_DRIVE).Find('.'), -1) << Text(&page, IDC_VEL_ZERO_SPEED_DRIVE).GetString();
}

class AmpModeSheetDigitalTest : public AmpModeSheetTest {
protected:
    // Mode 0x04 leaves Position ticked with the Digital choice, and the velocity rows cleared.
    AmpModeSheetDigitalTest() { m_mode = 0x04; }
};

TEST_F(AmpModeSheetDigitalTest, DigitalOnlyLeavesTheModeChoicesAndThePulseFollowerOpensTheRest)
{
    CQvxGuiAmpModeSettingsSheet* sheet = Open();
    ASSERT_NE(sheet, nullptr);
    CQvxGuiAmpPosModePpg& page = sheet->m_positionPage;
    ASSERT_TRUE(Wait([&] { return Checked(&page, IDC_POS_ENABLE) && Checked(&page, IDC_POS_DIGITAL); }));
    // Only the enable box and the Digital and Pulse choices stay usable; the pulse type, gearing,
    // Show Calculated and gearing send are locked, and the gear drive column is empty.
    for (int id : {IDC_POS_ENABLE, IDC_POS_DIGITAL, IDC_POS_PULSE})
        EXPECT_TRUE(Enabled(&page, id)) << id;
    for (int id : {IDC_POS_TYPE_PULSE_DIR, IDC_POS_GEAR_OUT_WORK, IDC_POS_SHOW_CALCULATED, IDC_POS_SEND_GEARING})
        EXPECT_FALSE(Enabled(&page, id)) << id;
    EXPECT_TRUE(Text(&page, IDC_POS_GEAR_OUT_DRIVE).IsEmpty());

    // Choosing the pulse follower writes 0x0C and opens the gear rows. Quadrature then sets the
    // input type's low two bits to 2.
    kvtest::Click(page.GetDlgItem(IDC_POS_PULSE));
    EXPECT_TRUE(Wait([&] { return Register(kTavro, kModeCode) == 0x0C; })) << Register(kTavro, kModeCode);
    EXPECT_TRUE(Enabled(&page, IDC_POS_GEAR_OUT_WORK));
    EXPECT_TRUE(Wait([&] { return !Text(&page, IDC_POS_GEAR_OUT_DRIVE).IsEmpty(); }));
    kvtest::Click(page.GetDlgItem(IDC_POS_TYPE_QUADRATURE));
    EXPECT_TRUE(Wait([&] { return (Register(kTavro, CQvxGuiAmpPosModePpg::kInputTypeCode) & 3) == 2; }));
}

TEST_F(AmpModeSheetTest, EnableBeforeTheModeWordIsKnownAsksToRetryAndChangesNothing)
{
    // Opened without Open() so that no tick has run before the enable clicks.
    auto* sheet = dynamic_cast<CQvxGuiAmpModeSettingsSheet*>(
        m_frame.m_registry.CreateGui("AMP_MODE_SETTINGS_SHEET", nullptr, 1));
    ASSERT_NE(sheet, nullptr);
    // No tick has run yet: the page has no reply of its mode query.
    CQvxGuiAmpPosModePpg& page = sheet->m_positionPage;
    Boxes();
    kvtest::Click(page.GetDlgItem(IDC_POS_ENABLE));
    // Neither enable box changes state without a mode reply; each raises a retry message, and the
    // mode register keeps the seeded 0x02.
    EXPECT_FALSE(Checked(&page, IDC_POS_ENABLE));
    EXPECT_TRUE(Shown(Boxes(), "Could not complete operation.  Please try again"));
    CQvxGuiAmpVelModePpg& velocity = sheet->m_velocityPage;
    const bool before = Checked(&velocity, IDC_VEL_ENABLE);
    kvtest::Click(velocity.GetDlgItem(IDC_VEL_ENABLE));
    EXPECT_EQ(Checked(&velocity, IDC_VEL_ENABLE), before);
    EXPECT_TRUE(Shown(Boxes(), "Could not complete operation.  Please try again"));
    Settle();
    EXPECT_EQ(Register(kTavro, kModeCode), 0x02);
}

TEST_F(AmpModeSheetDigitalTest, TheWholeSendLeavesClearedRowsAlone)
{
    // Raw values for the velocity gain, register 27255 and register 1075 that the cleared rows
    // must not overwrite.
    SetRegister(kTavro, 9267, 1000);
    SetRegister(kTavro, 27255, 40);
    SetRegister(kTavro, 1075, 300);
    CQvxGuiAmpModeSettingsSheet* sheet = Open();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(Wait([&] { return Checked(&sheet->m_positionPage, IDC_POS_ENABLE); }));
    ASSERT_TRUE(Wait([&] { return Text(&sheet->m_velocityPage, IDC_VEL_GAIN_WORK).IsEmpty(); }));
    ASSERT_TRUE(Wait([&] { return Text(&sheet->m_positionPage, IDC_POS_GEAR_IN_WORK).IsEmpty(); }));
    // What the drive holds now; the cleared rows saw other values, or none.
    SetRegister(kTavro, 9267, 1234);
    SetRegister(kTavro, CQvxGuiAmpPosModePpg::kGearInCode, 6);
    CString reply;
    ASSERT_EQ(sheet->ExecuteCommand("SENDTOAMP(-1)", reply), 1) << reply.GetString();
    // A write queued behind the send: once it has landed, so has the send.
    CDistMngrResponseReceiver writer;
    ASSERT_GT(writer.SendCommand(kTavro, 1071, 77), 0);
    ASSERT_TRUE(Wait([&] { return Register(kTavro, 1071) == 77; }));
    EXPECT_EQ(Register(kTavro, 9267), 1234);
    EXPECT_EQ(Register(kTavro, CQvxGuiAmpPosModePpg::kGearInCode), 6);
    EXPECT_EQ(Register(kTavro, 27255), 40);
    EXPECT_EQ(Register(kTavro, 1075), 300);
}

// The sheet's Send is whole or nothing across its pages: a slip typed on one page stops
// it before any page writes, and that page comes forward with the slip refused.
TEST_F(AmpModeSheetTest, ASlipOnOnePageStopsTheWholeSheetsSend)
{
    SetRegister(kTavro, 9252, 0);
    CQvxGuiAmpModeSettingsSheet* sheet = Open();
    ASSERT_NE(sheet, nullptr);
    CString reply;
    // A valid dead band of 5 is staged on the current page; register 9252 stays 0 only if the
    // whole send is refused.
    ASSERT_EQ(sheet->m_currentPage.ExecuteCommand("CONTROL(\"Analog Input Dead Band\").SETVALUE(5)", reply), 1)
        << reply.GetString();
    CQvxGuiAmpVelModePpg& velocity = sheet->m_velocityPage;
    sheet->SelectPage(&velocity);
    CWnd* gain = velocity.GetDlgItem(IDC_VEL_GAIN_WORK);
    ASSERT_TRUE(Wait([&] { return gain->IsWindowEnabled(); }));
    gain->SetFocus();
    // Selects the gain's text and types over it with "2s0", which is not a number.
    kvtest::PressKey(gain, 'A', true);
    kvtest::TypeText(gain, "2s0");
    // Another page waits until the slip is mended, which is told in its field.
    Boxes();
    sheet->SelectPage(&sheet->m_currentPage);
    // Leaving the page is refused with a message naming the field and its text; the velocity page
    // stays active with focus back on the gain.
    EXPECT_TRUE(Shown(Boxes(), "\"Analog Input Signal Gain\" takes a number; \"2s0\" is not one"));
    EXPECT_EQ(sheet->GetActiveIndex(), sheet->GetPageIndex(&velocity));
    EXPECT_TRUE(Wait([&] { return CWnd::GetFocus() == gain; }));
    int looks = 0;
    // The predicate becomes true only on its second check, so the wait runs at least one more
    // round of pending work before the send.
    Wait([&] { return ++looks > 1; });  // the box's aftermath is handled before the user's next act
    // SENDTOAMP itself returns 1 but shows the same refusal and brings the velocity page back, so
    // no page writes.
    ASSERT_EQ(sheet->ExecuteCommand("SENDTOAMP(-1)", reply), 1) << reply.GetString();
    EXPECT_TRUE(Shown(Boxes(), "\"Analog Input Signal Gain\" takes a number; \"2s0\" is not one"));
    EXPECT_EQ(sheet->GetActiveIndex(), sheet->GetPageIndex(&velocity));
    EXPECT_TRUE(Wait([&] { return CWnd::GetFocus() == gain; }));
    // A write queued behind the send: once it has landed, so would have the send.
    CDistMngrResponseReceiver writer;
    ASSERT_GT(writer.SendCommand(kTavro, 1071, 77), 0);
    ASSERT_TRUE(Wait([&] { return Register(kTavro, 1071) == 77; }));
    EXPECT_EQ(Register(kTavro, 9252), 0) << "nothing was written";
}
