// What the windows reach through a service the program installs: each is in
// place once the program has started as it starts for a user, and the windows
// that use one work on the demo drives.
#include "AppTestFixture.h"
#include "app/AppPaths.h"
#include "comm/windows/QvxCommTestDlg.h"
#include "distribution/DistManager.h"
#include "framework/GuiAppServices.h"
#include "framework/GuiFrameServices.h"
#include "framework/GuiUpdateItem.h"
#include "framework/GuiUpdateList.h"
#include "platform/core/Profile.h"
#include "platform/ui/FileDialog.h"
#include "resources/ids/MoveBuilderIds.h"
#include "setup/tuning/windows/ProfileBackupEngine.h"
#include "setup/tuning/windows/ServoScopeHost.h"

namespace {

// The drive written as the default drive before the Profile Generator is opened, and the drive its
// window is then looked up under in the update list.
constexpr int kTavro = 2;

class InstalledServicesTest : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        // Every test reaches the frame, so a failed start stops the test here; draining the
        // start-up messages makes a later Messages() call return only what the test itself caused.
        ASSERT_TRUE(Start());
        Messages();
    }
    CGuiUpdateItem* WaitForWindow(const char* className, int drive)
    {
        CGuiUpdateItem* item = nullptr;
        // The assignment inside the predicate keeps the last lookup, so the result is null when
        // Wait gives up and the caller's ASSERT_NE reports the missing window.
        Wait([&] { return (item = Frame()->GetUpdateList()->FindItem(className, drive)) != nullptr; });
        return item;
    }
};


TEST_F(InstalledServicesTest, EveryServiceAWindowReachesIsInstalledAtStartUp)
{
    // Each accessor must return the very object the app or frame owns, not just some instance; the
    // scope host and the backup engine are only checked to be present.
    EXPECT_EQ(CGuiAppServices::Get(), m_app.get());
    EXPECT_EQ(CGuiFrameServices::Get(), Frame());
    EXPECT_EQ(CDistManager::GetInstalled(), &Frame()->GetDistManager());
    EXPECT_NE(CServoScopeHost::Get(), nullptr);
    EXPECT_NE(CProfileBackupEngine::Get(), nullptr);
    EXPECT_EQ(CQvxCommTestDlg::GetCommManager(), &Frame()->GetCommManager());
    // The streamed name shows which of the three recordsets could not be found.
    for (const char* recordset : {"MotorByPartNum", "MotorByModelNum", "AbsEncByModel"})
        EXPECT_NE(AppFindRecordset(recordset), nullptr) << recordset;
}

// The Profile Generator's restore of all profiles runs on the program's backup engine.
TEST_F(InstalledServicesTest, TheProfileGeneratorRestoresThroughTheProgramsBackupEngine)
{
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&File|&Demo"));
    Messages();
    // The default drive is written only after Demo has opened, and the menu state is polled before
    // the item is chosen.
    AfxWriteProfileInt("GENERAL", "DFLTDRV", kTavro);
    ASSERT_TRUE(Wait([&] { return kvtest::MenuItemState(Frame(), "&Tools|Profile Generator") == 1; }));
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&Tools|Profile Generator"));
    CGuiUpdateItem* generator = WaitForWindow("CQvxGuiMoveBuilderDlg", kTavro);
    ASSERT_NE(generator, nullptr);
    const CString library = AfxGetAppPaths().programFolder + "Demo Library/QX5010-DEMO RevA.bk";
    // The answer is queued before the click because the restore asks for its library through a
    // file dialog that would otherwise wait for a user.
    kvtest::QueueFileDialogAnswer(library);
    kvtest::Click(generator->GetWnd()->GetDlgItem(IDC_MOVE_RESTORE));
    // A restore of every profile can take long, so the backup engine gets up to 60 s to go idle.
    ASSERT_TRUE(Wait([&] { return !Frame()->IsBackupBusy(); }, 60000));
    EXPECT_EQ(Messages(), std::vector<CString>{"All profiles successfully restored"});
    // Find returns -1 only when "ERROR" appears nowhere in the backup tool's log; on failure the
    // whole log is printed.
    EXPECT_EQ(-1, Frame()->GetBackupTool().GetErrorLog().Find("ERROR"))
        << Frame()->GetBackupTool().GetErrorLog().GetString();
}

}  // namespace
