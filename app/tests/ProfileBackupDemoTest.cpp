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
#include "framework/GuiUpdateItem.h"
#include "framework/GuiUpdateList.h"
#include "platform/core/Profile.h"
#include "platform/core/SingleLock.h"
#include "platform/ui/FileDialog.h"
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
    // Saved profile n as the drive holds it: control value of its first step.
    LONG SavedFirstControlValue(int drive, int n)
    {
        CDemoRegisterModel& model = m_ports.m_simulator->Model();
        CSingleLock hold(&model.Lock(), TRUE);
        // Recalling it is what the generator does to read it too.
        model.SetRegister(drive, demo_codes::RC, 32 + n, 0);
        LONG value = 0;
        model.GetTableCell(drive, 0, 0, value);
        return value;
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
    CQvxGuiMoveBuilderDlg* generator = OpenGenerator(kKreln);
    ASSERT_NE(generator, nullptr);
    const int selected = generator->GetSelectedProfile();
    const std::string file = m_home.File("kreln.bk");
    std::vector<CString> boxes;
    ASSERT_TRUE(RunToItsEnd(generator, IDC_MOVE_BACKUP, file, boxes));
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

}  // namespace profile_backup_demo
