// The Kreln drive's Setup Digital I/O window on the demo link.
#include <gtest/gtest.h>

#include "IoWindowsFixture.h"
#include "platform/ui/UserInput.h"
#include "setup/io/windows/QvxGuiSetupDigitalIoDlg.h"
#include "testing/WindowShot.h"

namespace {

using namespace demo_codes;

class SetupDigitalIoTest : public IoWindowsTest {
protected:
    // Sets m_useTable before chaining to the parent SetUp, then makes kKreln the default drive in
    // the GENERAL profile section after it.
    void SetUp() override
    {
        m_useTable = true;
        IoWindowsTest::SetUp();
        AfxWriteProfileInt("GENERAL", "DFLTDRV", kKreln);
    }
    void RegisterIoWindows() override
    {
        m_frame.m_registry.RegisterGui("DIGITALIO", RUNTIME_CLASS(CQvxGuiSetupDigitalIoDlg), kFamilyKreln, 0);
    }
    // Seeds the demo drive: CS takes m_model, the active-high word takes m_activeHigh, every input
    // enable bit is set (0xFFFF) and the fault pin function starts at 0.
    void PrepareModel() override
    {
        SetRegister(kKreln, CS, m_model);
        SetIndexed(kKreln, MDL, MDI, 14, 0x44);
        SetRegister(kKreln, kActiveHighParameter, m_activeHigh);
        SetRegister(kKreln, kInputEnableParameter, 0xFFFF);
        SetRegister(kKreln, kFaultPinFunctionParameter, 0);
    }
    // Returns null when the registry yields no CQvxGuiSetupDigitalIoDlg, so every caller asserts
    // on the pointer; otherwise it waits until the dialog has bound to kKreln and finished its
    // stages.
    CQvxGuiSetupDigitalIoDlg* Open()
    {
        auto* dlg = dynamic_cast<CQvxGuiSetupDigitalIoDlg*>(m_frame.m_registry.CreateGui("DIGITALIO", nullptr, 1));
        if (dlg) {
            EXPECT_TRUE(Wait([&] { return dlg->GetDrive() == kKreln && dlg->AreStagesDone(); }));
        }
        return dlg;
    }
    LONG m_model = 21;
    LONG m_activeHigh = 0x0080;
};

TEST_F(SetupDigitalIoTest, ARadioClickWritesTheFaultPinAloneAndKeepsTheDrivesOtherBits)
{
    auto* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    // Function 0 with bit 32 of 0x0080 clear is the second row of the case table below, so the
    // drive column starts on fault-low.
    ASSERT_TRUE(Wait([&] { return dlg->IsDlgButtonChecked(IDC_SDIO_FAULT_LOW_DRIVE) == BST_CHECKED; }));
    // Every active-low box shows its bit of 0x0080 as clear: checked.
    EXPECT_EQ(dlg->IsDlgButtonChecked(IDC_SDIO_LIMIT_POS_LOW_WORK), BST_CHECKED);
    EXPECT_EQ(dlg->IsDlgButtonChecked(IDC_SDIO_PULLUP_WORK), BST_UNCHECKED);
    Screenshot(dlg, "io_setup_digital_io");
    // Input settings changed and not sent: a radio click leaves them to the Send button.
    kvtest::Click(dlg->GetDlgItem(IDC_SDIO_LIMIT_POS_LOW_WORK));
    kvtest::Click(dlg->GetDlgItem(IDC_SDIO_INHIBIT_DISABLE_WORK));
    struct Case {
        UINT radio;
        LONG function;
        LONG activeHigh;
        UINT driveRadio;
    };
    // Each row gives a working radio, the fault pin function the drive should then hold (1 for
    // ready, 0 for fault), the active-high word (bit 32 set for high: 0x0080 | 32 = 0xA0) and the
    // drive-column radio that should follow.
    const Case cases[] = {
        {IDC_SDIO_READY_HIGH_WORK, 1, 0x0080 | 32, IDC_SDIO_READY_HIGH_DRIVE},
        {IDC_SDIO_FAULT_LOW_WORK, 0, 0x0080, IDC_SDIO_FAULT_LOW_DRIVE},
        {IDC_SDIO_READY_LOW_WORK, 1, 0x0080, IDC_SDIO_READY_LOW_DRIVE},
        {IDC_SDIO_FAULT_HIGH_WORK, 0, 0x0080 | 32, IDC_SDIO_FAULT_HIGH_DRIVE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radio);
        kvtest::Click(dlg->GetDlgItem(c.radio));
        // The drive column is checked only once the dialog has read the registers back.
        ASSERT_TRUE(Wait([&] {
            return Register(kKreln, kFaultPinFunctionParameter) == c.function &&
                   Register(kKreln, kActiveHighParameter) == c.activeHigh &&
                   dlg->IsDlgButtonChecked(c.driveRadio) == BST_CHECKED;
        }));
        EXPECT_EQ(Register(kKreln, kInputEnableParameter), 0xFFFF);
    }
    // Only the polarity changes: the function the drive holds is not written again.
    SetRegister(kKreln, kFaultPinFunctionParameter, 7);
    kvtest::Click(dlg->GetDlgItem(IDC_SDIO_FAULT_LOW_WORK));
    ASSERT_TRUE(Wait([&] { return Register(kKreln, kActiveHighParameter) == 0x0080; }));
    // A Wait on the value 7 would pass at once, so any late write of the function is given time to
    // land first.
    Settle();
    EXPECT_EQ(Register(kKreln, kFaultPinFunctionParameter), 7);
}

TEST_F(SetupDigitalIoTest, SendToDriveWritesTheWorkingColumnsThatChanged)
{
    auto* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    // Bit 4 of 0x0080 is clear, so the drive column starts with inhibit active low.
    ASSERT_TRUE(Wait([&] { return dlg->IsDlgButtonChecked(IDC_SDIO_INHIBIT_LOW_DRIVE) == BST_CHECKED; }));
    // Inhibit active high from now on; the enable word is left alone.
    kvtest::Click(dlg->GetDlgItem(IDC_SDIO_INHIBIT_LOW_WORK));
    // The working column changes at once; nothing reaches the drive until Send.
    EXPECT_EQ(dlg->IsDlgButtonChecked(IDC_SDIO_INHIBIT_LOW_WORK), BST_UNCHECKED);
    // The enable word is changed behind the dialog's back; the wait shows the dialog has read it,
    // so the later Send must not overwrite it with the old 0xFFFF.
    SetRegister(kKreln, kInputEnableParameter, 0xFFFE);
    ASSERT_TRUE(Wait([&] { return dlg->IsDlgButtonChecked(IDC_SDIO_LIMIT_POS_DISABLE_DRIVE) == BST_CHECKED; }));
    // Called once before the send, so that the Boxes() call after it is checked only against boxes
    // raised by the send.
    Boxes();
    kvtest::Click(dlg->GetDlgItem(IDC_SDIO_SEND));
    EXPECT_TRUE(Shown(Boxes(), CQvxGuiSetupDigitalIoDlg::kSendQuestion));
    // The send sets bit 4 over 0x0080, giving 0x84, and the drive column follows on its next read.
    EXPECT_TRUE(Wait([&] {
        return Register(kKreln, kActiveHighParameter) == (0x0080 | 4) &&
               dlg->IsDlgButtonChecked(IDC_SDIO_INHIBIT_LOW_DRIVE) == BST_UNCHECKED;
    })) << Register(kKreln, kActiveHighParameter);
    Settle();
    EXPECT_EQ(Register(kKreln, kInputEnableParameter), 0xFFFE);
    EXPECT_EQ(Register(kKreln, kFaultPinFunctionParameter), 0);
    EXPECT_EQ(dlg->IsDlgButtonChecked(IDC_SDIO_INHIBIT_LOW_WORK), BST_UNCHECKED);
}

// Group -1 is every setting, as in the other drive windows: a script's send
// writes the box the user changed.
TEST_F(SetupDigitalIoTest, SendToAmpMinusOneWritesTheChangedBoxes)
{
    auto* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(Wait([&] { return dlg->IsDlgButtonChecked(IDC_SDIO_INHIBIT_LOW_DRIVE) == BST_CHECKED; }));
    kvtest::Click(dlg->GetDlgItem(IDC_SDIO_INHIBIT_LOW_WORK));
    // One click turns the pending state for 0 from 0 to 1, and a completed send turns it to 2.
    EXPECT_EQ(dlg->GetPendingChangesState(0), 1);
    EXPECT_EQ(Run("DIGITALIO.SENDTOAMP(-1)"), "SUCCESS");
    EXPECT_TRUE(Wait([&] { return Register(kKreln, kActiveHighParameter) == (0x0080 | 4); }))
        << Register(kKreln, kActiveHighParameter);
    EXPECT_TRUE(Wait([&] { return dlg->GetPendingChangesState(0) == 2; }));
}

class SetupDigitalIoOldModelTest : public SetupDigitalIoTest {
protected:
    void SetUp() override
    {
        // Changes the value PrepareModel writes to CS from 21 to 15; it is assigned ahead of the
        // chained SetUp.
        m_model = 15;
        SetupDigitalIoTest::SetUp();
    }
};

TEST_F(SetupDigitalIoOldModelTest, OptionalRowsStayDisabledForModel15)
{
    auto* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    // For model 15 these optional rows and the go/stop label stay disabled, while the limit and
    // fault rows below stay usable.
    for (UINT id : {IDC_SDIO_MODE_SELECT_LOW_WORK, IDC_SDIO_GO_STOP_DISABLE_WORK, IDC_SDIO_E_STOP_LOW_WORK,
                    IDC_SDIO_GO_STOP_LABEL})
        EXPECT_FALSE(dlg->GetDlgItem(id)->IsWindowEnabled()) << id;
    EXPECT_TRUE(dlg->GetDlgItem(IDC_SDIO_LIMIT_POS_LOW_WORK)->IsWindowEnabled());
    EXPECT_TRUE(dlg->GetDlgItem(IDC_SDIO_FAULT_LOW_WORK)->IsWindowEnabled());
}

}  // namespace
