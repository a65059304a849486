/*
 * Exercises the encoder gearing window against a simulated Kreln drive. PrepareDrives seeds the
 * drive's registers, and Open creates the window through the frame's registry and waits until it
 * has bound to that drive and finished loading. Each test then clicks controls or runs script
 * commands, and checks both the window's controls and the registers written back. m_version and
 * m_hardware23 are written to the drive during preparation, so a subclass can change them first,
 * as the parameterised fixture does from its constructor. Another subclass overrides PrepareDrives
 * to start from a different encoder output word.
 */
#include <gtest/gtest.h>

#include "MotorDemoFixture.h"
#include "platform/ui/UserInput.h"
#include "setup/motor/windows/QvxGuiGcodeEncodersDlg.h"
#include "testing/WindowShot.h"

namespace {
constexpr WORD kModeCode = 13796;
// kMdlCode and kMdlIndexCode go together to SetIndexed, which writes element 23 as m_hardware23.
constexpr int kMdlCode = 13452;
constexpr int kMdlIndexCode = 13449;
}  // namespace

// On the Kreln drive in position mode with the pulse follower.
class GcodeEncodersTest : public MotorDemoTest {
protected:
    void PrepareDrives() override
    {
        MotorDemoTest::PrepareDrives();
        SetRegister(kKreln, kModeCode, 0x0C);
        SetRegister(kKreln, CQvxGuiGcodeEncodersDlg::kVersionCode, m_version);
        // With version 423, element 23 decides the divisor kind. At 0 it gives kind 1; at 2 it
        // gives kind 2, as the parameterised cases show.
        SetIndexed(kKreln, kMdlCode, kMdlIndexCode, 23, m_hardware23);
        // With this starting word, the third divisor radio shows checked and the drive value reads
        // "4".
        SetRegister(kKreln, CQvxGuiGcodeEncodersDlg::kEncoderOutputCode, 0x83);
        // Gear Out 100 over Gear In 3 gives the drive ratio 33.3333 that the first test checks.
        SetRegister(kKreln, CQvxGuiGcodeEncodersDlg::kGearOutCode, 100);
        SetRegister(kKreln, CQvxGuiGcodeEncodersDlg::kGearInCode, 3);
    }
    CQvxGuiGcodeEncodersDlg* Open()
    {
        // dynamic_cast yields null when the registry builds nothing or another window type. Open
        // then returns null without failing, and each test asserts on it.
        auto* dlg = dynamic_cast<CQvxGuiGcodeEncodersDlg*>(m_frame.m_registry.CreateGui("ENCODERS", nullptr, 1));
        if (dlg) {
            // The window binds its drive and loads after creation, so controls are read only once
            // both have happened.
            EXPECT_TRUE(Wait([&] { return dlg->GetDrive() == kKreln && dlg->AreStagesDone(); }));
        }
        return dlg;
    }
    LONG EncoderWord() { return Register(kKreln, CQvxGuiGcodeEncodersDlg::kEncoderOutputCode); }

    LONG m_version = 423;
    LONG m_hardware23 = 0;
};

TEST_F(GcodeEncodersTest, ShowsTheDivisorAndSendsTheChosenOne)
{
    CQvxGuiGcodeEncodersDlg* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->DivisorKind(), 1);
    ASSERT_TRUE(Wait([&] { return Text(dlg, IDC_GEAR_DRIVE_VALUE) == "4"; })) << Text(dlg, IDC_GEAR_DRIVE_VALUE).GetString();
    // Divisor radios have consecutive IDs from IDC_GEAR_DIVISOR_1: +2 is the third and +4 the
    // fifth, captioned "16" for kind 1.
    EXPECT_TRUE(Checked(dlg, IDC_GEAR_DIVISOR_1 + 2));
    EXPECT_EQ(Text(dlg, IDC_GEAR_DIVISOR_1 + 4), "16");
    EXPECT_TRUE(Wait([&] { return Checked(dlg, IDC_GEAR_ENC_REVERSE_DRIVE); }));
    EXPECT_TRUE(Wait([&] { return Text(dlg, IDC_GEAR_RATIO_DRIVE) == "33.3333"; }))
        << Text(dlg, IDC_GEAR_RATIO_DRIVE).GetString();
    Screenshot(dlg, "gcode_encoders");

    ASSERT_TRUE(Wait([&] { return Enabled(dlg, IDC_GEAR_SEND) && Enabled(dlg, IDC_GEAR_ENC_REVERSE_WORK); }));
    kvtest::Click(dlg->GetDlgItem(IDC_GEAR_DIVISOR_1 + 4));
    // A click toggles the box, so it is clicked only when unchecked. The send therefore always
    // goes out with the reverse set.
    if (!Checked(dlg, IDC_GEAR_ENC_REVERSE_WORK))
        kvtest::Click(dlg->GetDlgItem(IDC_GEAR_ENC_REVERSE_WORK));
    // The result is dropped so that the later read holds only the boxes raised by the send.
    Boxes();
    kvtest::Click(dlg->GetDlgItem(IDC_GEAR_SEND));
    // Choosing the fifth divisor with the reverse set turns the word from 0x83 into 0x85.
    EXPECT_TRUE(Wait([&] { return EncoderWord() == 0x85; })) << EncoderWord();
    const std::vector<CString> boxes = Boxes();
    EXPECT_TRUE(Shown(boxes, "Press OK to send the following values to the drive:\r\n\r\nGear Out = 100"))
        << (boxes.empty() ? "" : boxes.front().GetString());
}

TEST_F(GcodeEncodersTest, ReverseNegatesTheEntryWithoutSending)
{
    CQvxGuiGcodeEncodersDlg* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(Wait([&] { return Text(dlg, IDC_GEAR_OUT_WORK) == "100"; })) << Text(dlg, IDC_GEAR_OUT_WORK).GetString();
    ASSERT_TRUE(Wait([&] { return Enabled(dlg, IDC_GEAR_REVERSE); })) << "with the mode word from the status poll";
    kvtest::Click(dlg->GetDlgItem(IDC_GEAR_REVERSE));
    EXPECT_EQ(Text(dlg, IDC_GEAR_OUT_WORK), "-100");
    EXPECT_TRUE(Checked(dlg, IDC_GEAR_REVERSE));
    CString reply;
    // Negating -32768 gives 32768, which the field cannot show, so the second reverse shows 32767.
    ASSERT_EQ(dlg->ExecuteCommand("CONTROL(\"Gear Out\").SETVALUE(-32768)", reply), 1) << reply.GetString();
    kvtest::Click(dlg->GetDlgItem(IDC_GEAR_REVERSE));
    EXPECT_EQ(Text(dlg, IDC_GEAR_OUT_WORK), "32767");
    EXPECT_FALSE(Checked(dlg, IDC_GEAR_REVERSE));
    Settle();
    // Reverse only edits the window: after settling, the drive still holds the 100 seeded in
    // PrepareDrives.
    EXPECT_EQ(Register(kKreln, CQvxGuiGcodeEncodersDlg::kGearOutCode), 100);
}

TEST_F(GcodeEncodersTest, TextCommandsSendAndNothingGoesToAnEnabledDrive)
{
    CQvxGuiGcodeEncodersDlg* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(Wait([&] { return Text(dlg, IDC_GEAR_IN_WORK) == "3"; }));
    CString reply;
    ASSERT_EQ(dlg->ExecuteCommand("CONTROL(\"Gear In\").SETVALUE(7)", reply), 1) << reply.GetString();
    ASSERT_EQ(dlg->ExecuteCommand("SENDTOAMP(-1)", reply), 1) << reply.GetString();
    EXPECT_TRUE(Wait([&] { return Register(kKreln, CQvxGuiGcodeEncodersDlg::kGearInCode) == 7; }));

    ASSERT_TRUE(Enabled(dlg, IDC_GEAR_ENABLE_DRIVE));
    kvtest::Click(dlg->GetDlgItem(IDC_GEAR_ENABLE_DRIVE));
    // Once the enable bit is set, both the script path and the button path must be refused.
    ASSERT_TRUE(Wait([&] { return dlg->GetEnableBit() == 1; }));
    EXPECT_EQ(Text(dlg, IDC_GEAR_ENABLE_DRIVE), "DISABLE DRIVE");
    Boxes();
    ASSERT_EQ(dlg->ExecuteCommand("CONTROL(\"Gear In\").SETVALUE(9)", reply), 1) << reply.GetString();
    // The return value is left unchecked here. The refusal comes back in the reply text, which
    // begins "ERROR:".
    dlg->ExecuteCommand("SENDTOAMP(-1)", reply);
    EXPECT_EQ(reply.Left(6), "ERROR:") << "a script hears that the window refused";
    kvtest::Click(dlg->GetDlgItem(IDC_GEAR_DIVISOR_1));
    kvtest::Click(dlg->GetDlgItem(IDC_GEAR_SEND));
    Settle();
    // Neither path wrote anything: Gear In stays 7 and the encoder word stays 0x83, although a
    // divisor was chosen.
    EXPECT_EQ(Register(kKreln, CQvxGuiGcodeEncodersDlg::kGearInCode), 7);
    EXPECT_EQ(EncoderWord(), 0x83);
    const std::vector<CString> boxes = Boxes();
    EXPECT_TRUE(Shown(boxes, "Motor is Enabled.\nGearing settings not sent to drive."));
    EXPECT_FALSE(Shown(boxes, "Press OK"));
}

class GcodeEncodersNoRadioTest : public GcodeEncodersTest {
protected:
    void PrepareDrives() override
    {
        GcodeEncodersTest::PrepareDrives();
        SetRegister(kKreln, CQvxGuiGcodeEncodersDlg::kEncoderOutputCode, 0x8C);
    }
};

TEST_F(GcodeEncodersNoRadioTest, WithoutAChosenDivisorOnlyTheReverseChanges)
{
    CQvxGuiGcodeEncodersDlg* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(Wait([&] { return Checked(dlg, IDC_GEAR_ENC_REVERSE_DRIVE) && Enabled(dlg, IDC_GEAR_SEND); }));
    for (int k = 0; k < 8; ++k)
        EXPECT_FALSE(Checked(dlg, IDC_GEAR_DIVISOR_1 + k)) << k;
    if (Checked(dlg, IDC_GEAR_ENC_REVERSE_WORK))
        kvtest::Click(dlg->GetDlgItem(IDC_GEAR_ENC_REVERSE_WORK));
    ASSERT_FALSE(Checked(dlg, IDC_GEAR_ENC_REVERSE_WORK));
    kvtest::Click(dlg->GetDlgItem(IDC_GEAR_SEND));
    // With no divisor chosen, the send changes only the reverse: 0x8C becomes 0x0C.
    EXPECT_TRUE(Wait([&] { return EncoderWord() == 0x0C; })) << EncoderWord();
}

namespace {
struct DivisorCase {
    LONG version;
    LONG hardware23;
    int kind;
    const char* fifthCaption;
    const char* driveValue;
};
// gtest prints a parameter through PrintTo in test names and failures. The two inputs alone
// identify a case.
void PrintTo(const DivisorCase& c, std::ostream* os) { *os << "VER " << c.version << ", element 23 " << c.hardware23; }
}  // namespace

class GcodeEncodersKindTest : public GcodeEncodersTest, public ::testing::WithParamInterface<DivisorCase> {
protected:
    // The constructor runs before gtest's set-up, so these fields already hold the case's values
    // when PrepareDrives writes them.
    GcodeEncodersKindTest()
    {
        m_version = GetParam().version;
        m_hardware23 = GetParam().hardware23;
    }
};

TEST_P(GcodeEncodersKindTest, DivisorKindDecidesCaptionsAndTheDriveValue)
{
    CQvxGuiGcodeEncodersDlg* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->DivisorKind(), GetParam().kind);
    EXPECT_TRUE(Wait([&] { return Text(dlg, IDC_GEAR_DIVISOR_1 + 4) == GetParam().fifthCaption; }));
    EXPECT_TRUE(Wait([&] { return Text(dlg, IDC_GEAR_DRIVE_VALUE) == GetParam().driveValue; }))
        << Text(dlg, IDC_GEAR_DRIVE_VALUE).GetString();
    EXPECT_EQ(Enabled(dlg, IDC_GEAR_DIVISOR_1), GetParam().kind != 0);
    EXPECT_EQ(Enabled(dlg, IDC_GEAR_DIVISOR_GROUP), GetParam().kind != 0);
    if (GetParam().kind == 0) {
        // Nothing chosen can go out: the send writes no divisor.
        ASSERT_TRUE(Wait([&] { return Enabled(dlg, IDC_GEAR_SEND); }));
        Boxes();
        kvtest::Click(dlg->GetDlgItem(IDC_GEAR_SEND));
        EXPECT_TRUE(Wait([&] { return Shown(Boxes(), "Press OK to send the following values to the drive:"); }));
        Settle();
        EXPECT_EQ(EncoderWord(), 0x83);
    }
}

// 418 gives kind 0 with an empty drive value and disabled radios. 419 gives kind 1. 423 with
// element 23 at 2 gives kind 2, with fifth caption "5" and drive value "3".
INSTANTIATE_TEST_SUITE_P(Kinds, GcodeEncodersKindTest,
                         ::testing::Values(DivisorCase{418, 0, 0, "16", ""}, DivisorCase{419, 0, 1, "16", "4"},
                                           DivisorCase{423, 2, 2, "5", "3"}));

TEST_F(GcodeEncodersTest, TheGearOutTypedIsTheOneListedAndSent)
{
    CQvxGuiGcodeEncodersDlg* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(Wait([&] { return Text(dlg, IDC_GEAR_OUT_WORK) == "100" && Enabled(dlg, IDC_GEAR_OUT_WORK); }));
    CWnd* gearOut = dlg->GetDlgItem(IDC_GEAR_OUT_WORK);
    gearOut->SetWindowText("");
    // Typed, and straight to Send without Enter.
    kvtest::TypeText(gearOut, "1000");
    Boxes();
    // No Enter or focus change committed the typed text, so Send must read the edit's text itself.
    kvtest::Click(dlg->GetDlgItem(IDC_GEAR_SEND));
    EXPECT_TRUE(Shown(Boxes(), "Gear Out = 1000"));
    EXPECT_TRUE(Wait([&] { return Register(kKreln, CQvxGuiGcodeEncodersDlg::kGearOutCode) == 1000; }))
        << Register(kKreln, CQvxGuiGcodeEncodersDlg::kGearOutCode);
    EXPECT_TRUE(Wait([&] { return Text(dlg, IDC_GEAR_OUT_WORK) == "1000" && Text(dlg, IDC_GEAR_OUT_DRIVE) == "1000"; }));
}
