// The backup engine's dialogs in the gallery, opened from the program's menus
// on the demo drives: Backup Drive, the Drive Settings report and the
// editor's transfer from a drive.
#include <gtest/gtest.h>

#include "DemoProgram.h"
#include "GalleryWindows.h"
#include "app/tools/QvxEditorFrame.h"
#include "app/tools/QvxEditorFrameList.h"
#include "platform/ui/UserInput.h"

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
}  // namespace

void ShowBackupDialog(GalleryShots& shots)
{
    DemoProgram program;
    ASSERT_TRUE(program.Started());
    ShotOfMenuDialog(shots, program.Frame(), "&Backup|&Backup Drive...", "demo drives");
}

void ShowReportDialog(GalleryShots& shots)
{
    DemoProgram program;
    ASSERT_TRUE(program.Started());
    ShotOfMenuDialog(shots, program.Frame(), "&Backup|Reports|Drive Settings", "demo drives");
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
