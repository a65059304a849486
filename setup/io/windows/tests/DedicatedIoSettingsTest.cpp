// The dedicated I/O settings window on the demo Tavro drive.
#include <gtest/gtest.h>

#include "IoWindowsFixture.h"
#include "platform/ui/UserInput.h"
#include "setup/io/windows/QvxDedicatedIoSettingsDlg.h"
#include "testing/WindowShot.h"

namespace {

// Supplies the window registration and the drive's starting words through the base fixture's
// hooks. OpenReady then waits until the window shows those words.
class DedicatedIoSettingsTest : public IoWindowsTest {
protected:
    void RegisterIoWindows() override
    {
        m_frame.m_registry.RegisterGui("DEDICATED_IO", RUNTIME_CLASS(CQvxDedicatedIoSettingsDlg), kFamilyTavro, 0);
    }
    void PrepareModel() override
    {
        // Across these tests, bit 12 (0x1000) of the enable word is Drive Over Temp Enable and bit
        // 6 (0x40) is Motor Over Temp Enable. Bit 0 of the polarity word is Pull Up/Down Active
        // High.
        SetRegister(kTavro, kDedicatedEnableParameter, 0x1841);
        SetRegister(kTavro, kDedicatedPolarityParameter, 0x1003);
    }
    CQvxDedicatedIoSettingsDlg* OpenReady()
    {
        // The two drive-side boxes are checked only after the words have been read, so waiting for
        // them means the window reflects the model.
        auto* dlg = dynamic_cast<CQvxDedicatedIoSettingsDlg*>(m_frame.m_registry.CreateGui("DEDICATED_IO", nullptr, 1));
        if (!dlg)
            return nullptr;
        EXPECT_TRUE(Wait([&] {
            return dlg->IsDlgButtonChecked(IDC_DIO_DRIVE_TEMP_ENABLE_DRIVE) == BST_CHECKED &&
                   dlg->IsDlgButtonChecked(IDC_DIO_BRAKE_HIGH_DRIVE) == BST_CHECKED;
        }));
        return dlg;
    }
};

TEST_F(DedicatedIoSettingsTest, UncheckingDriveOverTempEnableClearsOnlyItsBit)
{
    auto* dlg = OpenReady();
    ASSERT_NE(dlg, nullptr);
    struct Box {
        UINT id;
        UINT state;
    };
    // The working boxes the window shows after loading 0x1841 and 0x1003. Only Motor Over Temp
    // Active High starts unchecked.
    const Box boxes[] = {
        {IDC_DIO_MOTOR_TEMP_ENABLE_WORK, BST_CHECKED},  {IDC_DIO_ENCODER_ENABLE_WORK, BST_CHECKED},
        {IDC_DIO_DRIVE_TEMP_ENABLE_WORK, BST_CHECKED},  {IDC_DIO_MOTOR_TEMP_HIGH_WORK, BST_UNCHECKED},
        {IDC_DIO_DRIVE_TEMP_HIGH_WORK, BST_CHECKED},    {IDC_DIO_PULL_HIGH_WORK, BST_CHECKED},
        {IDC_DIO_BRAKE_HIGH_WORK, BST_CHECKED},         {IDC_DIO_ENCODER_HIGH_WORK, BST_CHECKED},
    };
    for (const Box& box : boxes)
        EXPECT_EQ(dlg->IsDlgButtonChecked(box.id), box.state) << box.id;
    EXPECT_FALSE(dlg->GetDlgItem(IDC_DIO_ENCODER_HIGH_WORK)->IsWindowEnabled());
    // In these tests, 2 is the state with no unsent change and 1 is the state after one.
    EXPECT_EQ(dlg->GetPendingChangesState(0), 2);
    Screenshot(dlg, "io_dedicated_io_settings");

    // A click on a working box is written to the drive at once, not held as pending, so the state
    // stays 2 afterwards.
    kvtest::Click(dlg->GetDlgItem(IDC_DIO_DRIVE_TEMP_ENABLE_WORK));
    ASSERT_EQ(dlg->IsDlgButtonChecked(IDC_DIO_DRIVE_TEMP_ENABLE_WORK), BST_UNCHECKED);
    ASSERT_TRUE(Wait([&] { return dlg->IsDlgButtonChecked(IDC_DIO_DRIVE_TEMP_ENABLE_DRIVE) == BST_UNCHECKED; }));
    // 0x1841 with bit 12 cleared is 0x0841; the polarity word is untouched.
    EXPECT_EQ(Register(kTavro, kDedicatedEnableParameter), 0x0841);
    EXPECT_EQ(Register(kTavro, kDedicatedPolarityParameter), 0x1003);
    EXPECT_EQ(dlg->GetPendingChangesState(0), 2);
}

// A bit changed by another writer shows in the working box it belongs to, and a
// click on another box writes only that box's bit.
TEST_F(DedicatedIoSettingsTest, ABitClearedElsewhereStaysClearedAfterAClick)
{
    auto* dlg = OpenReady();
    ASSERT_NE(dlg, nullptr);
    // Another writer clears bit 6, changing 0x1841 to 0x1801.
    SetRegister(kTavro, kDedicatedEnableParameter, 0x1801);
    ASSERT_TRUE(Wait([&] { return dlg->IsDlgButtonChecked(IDC_DIO_MOTOR_TEMP_ENABLE_DRIVE) == BST_UNCHECKED; }));
    EXPECT_TRUE(Wait([&] { return dlg->IsDlgButtonChecked(IDC_DIO_MOTOR_TEMP_ENABLE_WORK) == BST_UNCHECKED; }))
        << "an untouched box follows the drive";
    EXPECT_EQ(dlg->GetPendingChangesState(0), 2);

    kvtest::Click(dlg->GetDlgItem(IDC_DIO_DRIVE_TEMP_ENABLE_WORK));
    // Clearing bit 12 from 0x1801 gives 0x0801, so bit 6 stays cleared rather than being restored
    // from the window's older reading.
    ASSERT_TRUE(Wait([&] { return Register(kTavro, kDedicatedEnableParameter) != 0x1801; }));
    EXPECT_EQ(Register(kTavro, kDedicatedEnableParameter), 0x0801);
    ASSERT_TRUE(Wait([&] { return dlg->IsDlgButtonChecked(IDC_DIO_DRIVE_TEMP_ENABLE_DRIVE) == BST_UNCHECKED; }));
    // After settling, no later write may put the cleared bit back.
    Settle();
    EXPECT_EQ(Register(kTavro, kDedicatedEnableParameter), 0x0801);
    EXPECT_EQ(dlg->IsDlgButtonChecked(IDC_DIO_MOTOR_TEMP_ENABLE_WORK), BST_UNCHECKED);
    EXPECT_EQ(dlg->GetPendingChangesState(0), 2);
    Screenshot(dlg, "io_dedicated_io_cleared_elsewhere");
}

// Every working box is a named control: a script sets boxes, the window shows
// them unsent, and SENDTOAMP(-1) writes both words with only those bits changed.
TEST_F(DedicatedIoSettingsTest, ScriptedBoxesAreSentByGroupMinusOne)
{
    auto* dlg = OpenReady();
    ASSERT_NE(dlg, nullptr);
    // Setting a box from a script does not write it; the window only marks it as unsent, which
    // gives state 1.
    EXPECT_EQ(Run("DEDICATED_IO.CONTROL(\"Motor Over Temp Enable\").SETVALUE(0)"), "SUCCESS");
    EXPECT_EQ(Run("DEDICATED_IO.CONTROL(\"Pull Up/Down Active High\").SETVALUE(0)"), "SUCCESS");
    EXPECT_EQ(Run("DEDICATED_IO.CONTROL(\"Motor Over Temp Active High\").GETVALUE"), "FALSE");
    EXPECT_EQ(dlg->GetPendingChangesState(0), 1);
    Settle();
    EXPECT_EQ(dlg->IsDlgButtonChecked(IDC_DIO_MOTOR_TEMP_ENABLE_WORK), BST_UNCHECKED) << "an unsent box keeps its state";
    EXPECT_EQ(Register(kTavro, kDedicatedEnableParameter), 0x1841);

    // SENDTOAMP(-1) sends the pending boxes. Clearing bit 6 turns 0x1841 into 0x1801, and clearing
    // bit 0 turns 0x1003 into 0x1002.
    EXPECT_EQ(Run("DEDICATED_IO.SENDTOAMP(-1)"), "SUCCESS");
    EXPECT_TRUE(Wait([&] {
        return Register(kTavro, kDedicatedEnableParameter) == 0x1801 &&
               Register(kTavro, kDedicatedPolarityParameter) == 0x1002;
    })) << std::hex << Register(kTavro, kDedicatedEnableParameter) << " " << Register(kTavro, kDedicatedPolarityParameter);
    EXPECT_EQ(dlg->GetPendingChangesState(0), 2);
}

}  // namespace
