// The backup engine's dialogs in the gallery, opened from the program's menus
// on the demo drives: Backup Drive, the Drive Settings report and the
// editor's transfer from a drive.
#include <gtest/gtest.h>

#include "DemoProgram.h"
#include "GalleryWindows.h"
#include "app/tools/QvxEditorFrame.h"
#include "app/tools/QvxEditorFrameList.h"
#include "platform/ui/UserInput.h"
#include "resources/ids/MotorSafetyIds.h"

namespace {
// Takes the dialog the menu command opens, then cancels it.
void ShotOfMenuDialog(GalleryShots& shots, CWnd* owner, const char* item, const char* state)
{
    bool shown = false;
    kvtest::OnNextModal([&](CWnd* dialog) {
        shown = true;
        shots.TakeOpen(dialog, state);
        kvtest::Click(dialog->GetDlgItem(IDCANCEL));
    });
    EXPECT_TRUE(kvtest::ChooseMenuItem(owner, item)) << item;
    EXPECT_TRUE(shown) << item;
}
// The dialog a Backup menu item opens on the demo drives.
void ShotOfDemoMenuDialog(GalleryShots& shots, const char* menuItem)
{
    DemoProgram program;
    ASSERT_TRUE(program.Started());
    ShotOfMenuDialog(shots, program.Frame(), menuItem, "demo drives");
}
}  // namespace

void ShowBackupDialog(GalleryShots& shots)
{
    ShotOfDemoMenuDialog(shots, "&Backup|&Backup Drive...");
}

void ShowRestoreDialog(GalleryShots& shots)
{
    ShotOfDemoMenuDialog(shots, "&Backup|&Restore Backup...");
}

// Backup Drive while Motor Safety on the Kreln holds a typed current limit not yet sent.
void ShowBackupAbandonQuestion(GalleryShots& shots)
{
    DemoProgram program;
    ASSERT_TRUE(program.Started());
    CGuiUpdateItem* safety = program.OpenDriveWindow("&Setup|Motor &Safety...", "CQvxGuiMotorSafetyDlg", 1);
    ASSERT_NE(safety, nullptr);
    CWnd* limit = safety->GetWnd()->GetDlgItem(IDC_MSAFE_CURRENT_LIMIT);
    limit->SetFocus();
    kvtest::PressKey(limit, 'A', true);
    kvtest::TypeText(limit, "4.5");
    ASSERT_EQ(1, safety->GetPendingChangesState(0));
    shots.TakeStandard("unsent motor safety entry",
                       [&] { kvtest::ChooseMenuItem(program.Frame(), "&Backup|&Backup Drive..."); });
}

void ShowReportDialog(GalleryShots& shots)
{
    ShotOfDemoMenuDialog(shots, "&Backup|Reports|Drive Settings");
}

void ShowEditorTransferDialog(GalleryShots& shots)
{
    DemoProgram program;
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(kvtest::ChooseMenuItem(program.Frame(), "&File|Editor|&New File"));
    CQvxEditorFrame* editor = program.Frame()->GetEditors().GetTail();
    ASSERT_NE(editor, nullptr);
    kvtest::TypeText(&editor->GetView(), "; settings for the drive\n");
    const std::pair<UINT, const char*> transfers[] = {{ID_EDITOR_DOWNLOAD, "download from a drive"},
                                                      {ID_EDITOR_UPLOAD, "upload to a drive"},
                                                      {ID_EDITOR_REPORT, "report of a drive"}};
    for (const auto& [command, state] : transfers) {
        const UINT id = command;
        shots.TakeModal(state, [&] { editor->SendMessage(WM_COMMAND, id); });
        AfxTakeScriptedMessageLog();
    }
    AfxQueueScriptedAnswer(IDNO);
    editor->SendMessage(WM_COMMAND, ID_EDITOR_CLOSE);
}
