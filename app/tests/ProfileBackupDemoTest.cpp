// The Profile Generator's Backup Profiles and Restore Profiles on the demo
// drives, through the program's backup engine and the shipped template: a
// backup holds every stored profile, a restore brings a changed step back, and
// each run is told once, when it has ended.
#include <algorithm>
#include <fstream>
#include <sstream>

#include "AppTestFixture.h"
#include "app/AppPaths.h"
#include "comm/demo/DemoRegisterCodes.h"
#include "comm/demo/DemoRegisterModel.h"
#include "controls/DListComboCtrl.h"
#include "framework/GuiUpdateItem.h"
#include "framework/GuiUpdateList.h"
#include "platform/core/Profile.h"
#include "platform/core/SingleLock.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/UserInput.h"
#include "setup/tuning/windows/QvxGuiMoveBuilderDlg.h"

// Named: the test sources are built together, and other files have these names in theirs.
namespace profile_backup_demo {

constexpr int kKreln = 1, kTavro = 2;
constexpr const char* kRestored = "All profiles successfully restored";
constexpr const char* kBackedUp = "All profiles successfully backed-up";

// The file's text, its lines' CR LF read as LF.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string lines = text.str();
    std::erase(lines, '\r');
    return lines;
}

class ProfileBackupDemoTest : public DemoAppFixture {
protected:
    CQvxGuiMoveBuilderDlg* OpenGenerator(int drive)
    {
        AfxWriteProfileInt("GENERAL", "DFLTDRV", drive);
        if (!Wait([&] { return kvtest::MenuItemState(Frame(), "&Tools|Profile Generator") == 1; }))
            return nullptr;
        auto* generator = dynamic_cast<CQvxGuiMoveBuilderDlg*>(
            OpenDriveWindow(drive, "&Tools|Profile Generator", "CQvxGuiMoveBuilderDlg"));
        if (!generator || !Wait([&] { return Loaded(generator); }, 30000))
            return nullptr;
        return generator;
    }
    // The selected profile read from the drive, no exchange running.
    static bool Loaded(CQvxGuiMoveBuilderDlg* generator)
    {
        const int selected = generator->GetSelectedProfile();
        return selected >= 0 && !generator->IsBusy() && generator->DriveProfile(selected).GetSize() > 0;
    }
    // Clicks the button with the file the user picks, and waits until the engine has ended the run
    // and told it; the boxes shown meanwhile go to `boxes`.
    bool RunToItsEnd(CQvxGuiMoveBuilderDlg* generator, int button, const std::string& file,
                     std::vector<CString>& boxes)
    {
        kvtest::QueueFileDialogAnswer(file.c_str());
        kvtest::Click(generator->GetDlgItem(button));
        boxes = Messages();
        return Wait([&] {
            for (const CString& box : Messages())
                boxes.push_back(box);
            return !Frame()->IsBackupBusy();
        }, 120000);
    }
    // The drive's generator once Backup Profiles has written its profiles to `file`; null when not.
    CQvxGuiMoveBuilderDlg* OpenBackedUp(int drive, const std::string& file)
    {
        CQvxGuiMoveBuilderDlg* generator = OpenGenerator(drive);
        std::vector<CString> boxes;
        return generator && RunToItsEnd(generator, IDC_MOVE_BACKUP, file, boxes) ? generator : nullptr;
    }
    // Saved profile n as the drive holds it: control value of its first step.
    LONG SavedFirstControlValue(int drive, int n, int column = 0)
    {
        CDemoRegisterModel& model = m_ports.m_simulator->Model();
        CSingleLock hold(&model.Lock(), TRUE);
        // Recalling it is what the generator does to read it too.
        model.SetRegister(drive, demo_codes::RC, 32 + n, 0);
        LONG value = 0;
        model.GetTableCell(drive, 0, column, value);
        return value;
    }
    // A cell of the drive's profile table in use (0 control value, 1 trigger value), read without recalling.
    LONG TableInUse(int drive, int row, int column)
    {
        LONG value = 0;
        m_ports.m_simulator->Model().GetTableCell(drive, row, column, value);
        return value;
    }
    // The first step triggered by time and typed as the user does: a click selects the row, a second opens the
    // cell, the text, Enter. Then Send To Drive (its question answered Yes), until the drive's profile is read back.
    bool SendFirstStepTime(CQvxGuiMoveBuilderDlg* generator, const char* seconds, int held)
    {
        const int selected = generator->GetSelectedProfile();
        generator->Working() = generator->DriveProfile(selected);
        generator->Working().m_window = generator;
        generator->Working().ElementAt(0).m_triggerType = kTriggerTime;
        generator->RefreshLists();
        auto* list = static_cast<CDListComboCtrl*>(generator->GetDlgItem(IDC_MOVE_WORK_LIST));
        CRect cell;
        list->GetSubItemRect(0, 4, LVIR_LABEL, cell);
        list->SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
        kvtest::ClickAt(list, cell.CenterPoint());
        kvtest::ClickAt(list, cell.CenterPoint());
        CWnd* editor = list->GetDlgItem(IDC_INPLACE_EDIT);
        if (!editor)
            return false;
        editor->SetWindowText("");
        kvtest::TypeText(editor, seconds);
        kvtest::PressKey(editor, VK_RETURN);
        if (generator->Working().GetAt(0).m_triggerValue != held)
            return false;
        kvtest::Click(generator->GetDlgItem(IDC_MOVE_SEND));
        return Wait([&] {
            return Loaded(generator) && generator->NeedsNvmSave() &&
                   generator->DriveProfile(selected).GetAt(0).m_triggerValue == held;
        });
    }
    // The window's polls started again by a run's end, and its profile read anew.
    bool Reloaded(CQvxGuiMoveBuilderDlg* generator)
    {
        return Wait([&] { return generator->AreStagesDone() && Loaded(generator); }, 30000);
    }
    static int Count(const std::vector<CString>& boxes, const char* text)
    {
        return static_cast<int>(std::count_if(boxes.begin(), boxes.end(),
                                              [&](const CString& box) { return box.Find(text) >= 0; }));
    }
};

// Backup Profiles writes every stored profile's steps; a step changed and saved
// afterwards comes back with Restore Profiles. Each success is told once, when
// the run has ended.
TEST_F(ProfileBackupDemoTest, BackupThenRestoreBringsAChangedStepBack)
{
    CQvxGuiMoveBuilderDlg* generator = OpenGenerator(kTavro);
    ASSERT_NE(generator, nullptr);
    const int selected = generator->GetSelectedProfile();
    const LONG original = generator->DriveProfile(selected).GetAt(0).m_controlValue;

    const std::string file = m_home.File("profiles.bk");
    std::vector<CString> boxes;
    ASSERT_TRUE(RunToItsEnd(generator, IDC_MOVE_BACKUP, file, boxes));
    EXPECT_EQ(boxes, std::vector<CString>{kBackedUp});
    const std::string backup = ReadAll(file);
    EXPECT_EQ(0u, backup.rfind("; KORVANE BACKUP FILE - ", 0)) << backup.substr(0, 200);
    for (int n = 0; n < 16; ++n) {
        const std::string stored = "\nSC " + std::to_string(32 + n) + "\n";
        EXPECT_NE(backup.find(stored), std::string::npos) << "profile " << n << " is stored again";
    }
    std::ostringstream firstCell;
    firstCell << "; PROFILE " << selected << "\nPPI 0\nPTI 0 PTA " << original << "\n";
    EXPECT_NE(backup.find(firstCell.str()), std::string::npos) << backup.substr(0, 400);
    ASSERT_TRUE(Wait([&] { return Loaded(generator); })) << "the generator loads its profile again";

    // The user changes the first step, sends it and saves it to the drive's memory.
    const LONG changed = original + 1234;
    generator->Working() = generator->DriveProfile(selected);
    generator->Working().m_window = generator;
    generator->Working().ElementAt(0).m_controlValue = changed;
    generator->RefreshLists();
    kvtest::Click(generator->GetDlgItem(IDC_MOVE_SEND));
    ASSERT_TRUE(Wait([&] {
        return Loaded(generator) && generator->DriveProfile(selected).GetAt(0).m_controlValue == changed;
    }));
    SetDriveRegister(kTavro, demo_codes::SC, 0);
    kvtest::Click(generator->GetDlgItem(IDC_MOVE_SAVE_NVM));
    ASSERT_TRUE(Wait([&] { return DriveRegister(kTavro, demo_codes::SC) == 32 + selected; }));
    ASSERT_EQ(SavedFirstControlValue(kTavro, selected), changed);
    Messages();

    ASSERT_TRUE(RunToItsEnd(generator, IDC_MOVE_RESTORE, file, boxes));
    EXPECT_EQ(boxes, std::vector<CString>{kRestored});
    EXPECT_EQ(SavedFirstControlValue(kTavro, selected), original);
    EXPECT_EQ(-1, Frame()->GetBackupTool().GetErrorLog().Find("ERROR"))
        << Frame()->GetBackupTool().GetErrorLog().GetString();
    EXPECT_TRUE(Wait([&] {
        return Loaded(generator) && generator->DriveProfile(selected).GetAt(0).m_controlValue == original;
    })) << "the generator shows the restored step";
}

// A restore is told once: a file refused says so and nothing else; a good file's
// success comes only once its registers are on the drive.
TEST_F(ProfileBackupDemoTest, ARestoreIsToldOnceWhenItHasEnded)
{
    const std::string file = m_home.File("kreln.bk");
    CQvxGuiMoveBuilderDlg* generator = OpenBackedUp(kKreln, file);
    ASSERT_NE(generator, nullptr);
    const int selected = generator->GetSelectedProfile();
    std::vector<CString> boxes;
    const std::string backup = ReadAll(file);
    EXPECT_NE(backup.find("; PROFILE 7\n"), std::string::npos);
    EXPECT_EQ(backup.find("; PROFILE 8\n"), std::string::npos) << "a Kreln holds profiles 0 to 7";
    ASSERT_TRUE(Wait([&] { return Loaded(generator); }));

    const std::string cut = m_home.File("cut.bk");
    std::ofstream(cut, std::ios::binary) << backup.substr(0, backup.size() / 2);
    ASSERT_TRUE(RunToItsEnd(generator, IDC_MOVE_RESTORE, cut, boxes));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Find("Restore failed."), 0) << boxes[0].GetString();
    EXPECT_NE(boxes[0].Find("nothing was sent to the drive"), -1) << boxes[0].GetString();
    EXPECT_EQ(Count(boxes, kRestored), 0);

    // The drive's profile changed behind the backup's back: the success comes with it restored.
    const LONG original = SavedFirstControlValue(kKreln, selected);
    {
        CDemoRegisterModel& model = m_ports.m_simulator->Model();
        CSingleLock hold(&model.Lock(), TRUE);
        model.SetRegister(kKreln, demo_codes::PPI, 0, 0);
        model.SetRegister(kKreln, demo_codes::PTI, 0, 0);
        model.SetRegister(kKreln, demo_codes::PTA, original + 55, 0);
        model.SetRegister(kKreln, demo_codes::SC, 32 + selected, 0);
    }
    kvtest::QueueFileDialogAnswer(file.c_str());
    kvtest::Click(generator->GetDlgItem(IDC_MOVE_RESTORE));
    EXPECT_EQ(Count(Messages(), kRestored), 0) << "not while the restore runs";
    LONG whenTold = 0;
    boxes.clear();
    ASSERT_TRUE(Wait([&] {
        for (const CString& box : Messages())
            boxes.push_back(box);
        if (Count(boxes, kRestored) == 0)
            return false;
        whenTold = SavedFirstControlValue(kKreln, selected);
        return true;
    }, 120000));
    EXPECT_EQ(whenTold, original);
    ASSERT_TRUE(Wait([&] { return !Frame()->IsBackupBusy(); }));
    for (const CString& box : Messages())
        boxes.push_back(box);
    EXPECT_EQ(boxes, std::vector<CString>{kRestored});
}

// A profile sent and not saved lives only in the drive's table in use, which every recall of a
// stored profile replaces. Restore Profiles asks about it before anything runs, as Backup Profiles
// does; a restore refused at its file leaves the drive holding the step sent, still to be saved,
// and the Drive Profile list shows it; a good one, agreed to, replaces it.
TEST_F(ProfileBackupDemoTest, ARestoreAsksAboutAnUnsavedProfileAndARefusedOneLeavesIt)
{
    const std::string file = m_home.File("kreln.bk");
    CQvxGuiMoveBuilderDlg* generator = OpenBackedUp(kKreln, file);
    ASSERT_NE(generator, nullptr);
    ASSERT_TRUE(Reloaded(generator));
    // A profile the user chose, not the one the drive's selector names.
    const int chosen = 2;
    ASSERT_NE(DriveRegister(kKreln, kProfileSelectorParameter), chosen);
    ASSERT_TRUE(kvtest::PickItem(generator->GetDlgItem(IDC_MOVE_PROFILE), chosen));
    ASSERT_TRUE(Wait([&] { return generator->GetSelectedProfile() == chosen && Loaded(generator); }));
    const LONG stored = generator->DriveProfile(chosen).GetAt(0).m_triggerValue;
    ASSERT_NE(stored, 250);
    std::vector<CString> boxes;
    const std::string backup = ReadAll(file);
    const std::string cut = m_home.File("cut.bk");
    std::ofstream(cut, std::ios::binary) << backup.substr(0, backup.size() / 2);

    ASSERT_TRUE(SendFirstStepTime(generator, "2.5", 250));
    ASSERT_EQ(TableInUse(kKreln, 0, 1), 250);
    CString question;
    question.Format("Profile #%d needs to be saved to NVM.  Abandon changes?", chosen);
    Messages();

    // No: no file is asked for, nothing runs.
    AfxQueueScriptedAnswer(IDNO);
    kvtest::Click(generator->GetDlgItem(IDC_MOVE_RESTORE));
    EXPECT_EQ(Messages(), std::vector<CString>{question});
    EXPECT_NE(kvtest::LastFileDialogTitle(), "Restore Profiles") << "no file was asked for";
    EXPECT_FALSE(Frame()->IsBackupBusy());

    // Yes, and the file is refused: the drive still holds the step sent, and the window says it needs saving.
    AfxQueueScriptedAnswer(IDYES);
    ASSERT_TRUE(RunToItsEnd(generator, IDC_MOVE_RESTORE, cut, boxes));
    ASSERT_TRUE(Reloaded(generator));
    for (const CString& box : Messages())
        boxes.push_back(box);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes.front(), question);
    EXPECT_EQ(boxes.back().Find("Restore failed."), 0) << boxes.back().GetString();
    EXPECT_EQ(TableInUse(kKreln, 0, 1), 250) << "the drive keeps the step sent";
    EXPECT_EQ(generator->GetSelectedProfile(), chosen);
    EXPECT_EQ(generator->DriveProfile(chosen).GetAt(0).m_triggerValue, 250) << "the Drive Profile list shows it";
    auto* driveList = static_cast<CReportCtrl*>(generator->GetDlgItem(IDC_MOVE_DRIVE_LIST));
    EXPECT_EQ(driveList->GetItemText(0, 4), "2.500 s");
    EXPECT_TRUE(generator->NeedsNvmSave());

    // Yes, and a good file: the stored profiles come back and replace the step sent.
    AfxQueueScriptedAnswer(IDYES);
    ASSERT_TRUE(RunToItsEnd(generator, IDC_MOVE_RESTORE, file, boxes));
    EXPECT_EQ(boxes, (std::vector<CString>{question, kRestored}));
    ASSERT_TRUE(Reloaded(generator));
    EXPECT_FALSE(generator->NeedsNvmSave());
    EXPECT_EQ(SavedFirstControlValue(kKreln, chosen, 1), stored);
}

// Quick Restore puts the file's working profile in the working list; the Drive Profile list
// goes on showing what the drive holds, here a step saved after the file was written.
TEST_F(ProfileBackupDemoTest, QuickRestoreLeavesTheDriveListShowingTheDrive)
{
    CQvxGuiMoveBuilderDlg* generator = OpenGenerator(kKreln);
    ASSERT_NE(generator, nullptr);
    const int selected = generator->GetSelectedProfile();
    generator->Working().ElementAt(0).m_controlValue = 321;
    generator->RefreshLists();
    Messages();
    kvtest::Click(generator->GetDlgItem(IDC_MOVE_QUICK_BACKUP));
    const CString file = generator->QuickBackupPath();
    ASSERT_FALSE(file.IsEmpty()) << (Messages().empty() ? "" : Messages()[0].GetString());

    ASSERT_TRUE(SendFirstStepTime(generator, "2.5", 250));
    kvtest::Click(generator->GetDlgItem(IDC_MOVE_SAVE_NVM));
    ASSERT_TRUE(Wait([&] { return DriveRegister(kKreln, demo_codes::SC) == 32 + selected && !generator->NeedsNvmSave(); }));
    Messages();

    kvtest::QueueFileDialogAnswer(file);
    kvtest::Click(generator->GetDlgItem(IDC_MOVE_QUICK_RESTORE));
    EXPECT_TRUE(Messages().empty());
    auto* driveList = static_cast<CReportCtrl*>(generator->GetDlgItem(IDC_MOVE_DRIVE_LIST));
    EXPECT_EQ(generator->DriveProfile(selected).GetAt(0).m_triggerValue, 250);
    EXPECT_EQ(driveList->GetItemText(0, 4), "2.500 s") << "the drive holds 2.500 s";
    EXPECT_EQ(TableInUse(kKreln, 0, 1), 250);
    EXPECT_EQ(generator->Working().GetAt(0).m_controlValue, 321) << "the file's working profile";
    auto* workList = static_cast<CReportCtrl*>(generator->GetDlgItem(IDC_MOVE_WORK_LIST));
    ASSERT_EQ(workList->GetItemCount(), generator->Working().GetSize());
    EXPECT_TRUE(generator->IsWorkChanged());
}

}  // namespace profile_backup_demo
