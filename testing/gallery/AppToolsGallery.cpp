// The program's tool windows in the gallery: terminal, debug watch, log
// viewer, drive names, the Windows List, the browser and the program editor, on the demo link where they need one.
#include <gtest/gtest.h>

#include <memory>

#include "DemoProgram.h"
#include "GalleryWindows.h"
#include "app/tools/AssignDriveNamesDlg.h"
#include "app/tools/DebugWatchWindowDlg.h"
#include "app/tools/QvxEditorFrame.h"
#include "platform/core/MessageBox.h"
#include "app/tools/QvxTerminalDlg.h"
#include "app/tools/ShowLogDlg.h"
#include "app/tools/SimpleBrowser.h"
#include "platform/ui/MdiFrameWnd.h"
#include "platform/ui/UserInput.h"
#include "platform/ui/WinApp.h"
#include "resources/ids/TerminalIds.h"
#include "testing/TempDir.h"

namespace {
// The dynamic_cast yields nullptr when the last window in the update list is not a terminal;
// callers ASSERT on that.
CQvxTerminalDlg* OpenTerminal(const DemoProgram& program)
{
    program.Command(32799);
    return dynamic_cast<CQvxTerminalDlg*>(program.Frame()->GetUpdateList()->GetTail());
}

// The box is cleared first, so each call sends only its own line.
void Type(CQvxTerminalDlg* terminal, const char* line)
{
    CWnd* box = terminal->GetDlgItem(IDC_TERMINAL_COMMAND);
    box->SetWindowText("");
    kvtest::TypeText(box, line);
    kvtest::Click(terminal->GetDlgItem(IDC_TERMINAL_SEND));
}
}  // namespace

void ShowTerminal(GalleryShots& shots)
{
    DemoProgram program;
    ASSERT_TRUE(program.Started());
    CQvxTerminalDlg* terminal = OpenTerminal(program);
    ASSERT_NE(terminal, nullptr);
    shots.Take(terminal, "empty");
    Type(terminal, "?:TSR");
    Type(terminal, "VER");
    Type(terminal, "MOD");
    // Waits up to 10 seconds for the ":MOD " reply, the last of the three commands.
    EXPECT_TRUE(AfxPumpMessagesUntil([&] { return terminal->GetResponseText().Find(":MOD ") >= 0; }, 10000));
    shots.Take(terminal, "replies");
    // A filter and then tracing are turned on; the wait needs a "TRACE RX" line in the response
    // text.
    Type(terminal, "filter+:SSA");
    Type(terminal, "trace+:");
    EXPECT_TRUE(AfxPumpMessagesUntil([&] { return terminal->GetResponseText().Find("TRACE RX") >= 0; }, 10000));
    // Tracing is turned off before the shot is taken.
    Type(terminal, "trace-:");
    shots.Take(terminal, "trace");
}

void ShowDebugWatch(GalleryShots& shots)
{
    // A stack dialog with no program behind it; every value and line below is set by hand.
    CDebugWatchWindowDlg watch;
    watch.Show(nullptr, 1);
    shots.Take(&watch, "empty");
    watch.SetWatchValue("ComMngr InBuffSize", 12);
    watch.SetWatchValue("ComMngr QSize", 3);
    watch.LapTimer("GUI Update");
    watch.SetWatchValue("UndetectedDrives", 0);
    // Lines as the serial link's trace and the windows' message boxes write them.
    watch.AddMessage("01.209: RTime=5 ms");
    watch.AddMessage("01.731: <CRC Error, retrying>");
    watch.AddMessage("01.736: RTime=4 ms");
    watch.AddMessage("MSGBOX:Drive must be enabled to balance!");
    // Refresh comes after all values and lines are in, just before the second shot.
    watch.Refresh();
    shots.Take(&watch, "values and log");
}

void ShowLogViewer(GalleryShots& shots)
{
    // Registered before ShowLog, which shows the log as a modal box; the handler takes the shot
    // and clicks OK.
    kvtest::OnNextModal([&shots](CWnd* dialog) {
        shots.TakeOpen(dialog, "backup errors");
        kvtest::Click(dialog->GetDlgItem(IDOK));
    });
    // The log as a backup run writes it, for a drive whose firmware lacks two registers the template names.
    CShowLogDlg log;
    // The log text uses \r\n line ends throughout.
    log.ShowLog("Backup Errors",
                "Error log for backup template file \"CDBU_21.dat\":\r\n\r\n"
                "ERROR in line 242 of template file \"CDBU_21.dat\": Invalid command \"BI 0\".\r\n"
                "ERROR in line 244 of template file \"CDBU_21.dat\": Invalid command \"BI 1\".\r\n");
}

void ShowDriveNames(GalleryShots& shots)
{
    DemoProgram program;
    ASSERT_TRUE(program.Started());
    kvtest::OnNextModal([&shots](CWnd* dialog) {
        shots.TakeOpen(dialog, "demo drives");
        // The control with id 2723 is clicked between the two shots, the second captioned "row
        // added".
        kvtest::Click(dialog->GetDlgItem(2723));
        shots.TakeOpen(dialog, "row added");
        kvtest::Click(dialog->GetDlgItem(IDCANCEL));
    });
    // SendMessage returns only after the dialog closes, so the handler above must already be set.
    program.Frame()->SendMessage(WM_COMMAND, 33033);
}

void ShowWindowsList(GalleryShots& shots)
{
    DemoProgram program;
    ASSERT_TRUE(program.Started());
    // Three terminals are opened; their returned pointers are not needed.
    for (int i = 0; i < 3; ++i)
        OpenTerminal(program);
    kvtest::OnNextModal([&shots](CWnd* dialog) {
        shots.TakeOpen(dialog, "three windows");
        kvtest::Click(dialog->GetDlgItem(IDOK));
    });
    program.Frame()->SendMessage(WM_COMMAND, 16000);
}

void ShowBrowser(GalleryShots& shots)
{
    TempDir pages;
    pages.Write("page.html",
                "<html><head><title>Tuning a Kreln drive</title></head><body><h2>Tuning a Kreln drive</h2>"
                "<p>Open the <a href=\"KVCLI:OPENGUI(&quot;SERVO_TUNING&quot;)\">Servo Tuning</a> window, then "
                "<a href=\"next.html\">go on</a>.</p></body></html>");
    CWnd host;
    // A popup host window of the browser's own 420 x 260 size, so the shot of the host frames the
    // page.
    ASSERT_TRUE(host.CreateEx(0, nullptr, "Browser", WS_POPUP, CRect(0, 0, 420, 260), nullptr, 0));
    host.ShowWindow(SW_SHOW);
    SimpleBrowser browser;
    ASSERT_EQ(browser.Create(&host, CRect(0, 0, 420, 260)), 1);
    browser.Navigate(pages.File("page.html").c_str());
    shots.Take(&host, "tutorial page");
    // The second page is a remote address, captioned "remote page refused"; the host is destroyed
    // after the shot.
    browser.Navigate("https://example.com/");
    shots.Take(&host, "remote page refused");
    host.DestroyWindow();
}

void ShowEditor(GalleryShots& shots)
{
    DemoProgram program;
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(kvtest::ChooseMenuItem(program.Frame(), "&File|Editor|&New File"));
    CQvxEditorFrame* editor = program.Frame()->GetEditors().GetTail();
    ASSERT_NE(editor, nullptr);
    // Five lines of program text typed into the new editor's view before the frame is shot.
    kvtest::TypeText(&editor->GetView(), "PROG 1\nVEL 2000\nMOVE 4096\nWAIT MOVE\nEND\n");
    shots.Take(program.Frame(), "typed in the frame");
    editor->SendMessage(WM_COMMAND, ID_EDITOR_FIND);
    ASSERT_NE(editor->GetFindDialog(), nullptr);
    editor->GetFindDialog()->SetDlgItemText(CFindReplaceDialog::kFindText, "MOVE");
    // The find text is set, then OK clicked; the dialog and the frame are shot separately.
    kvtest::Click(editor->GetFindDialog()->GetDlgItem(IDOK));
    shots.Take(editor->GetFindDialog(), "find");
    shots.Take(program.Frame(), "found");
    // An answer of IDNO is queued before the close command, for any box the close asks.
    AfxQueueScriptedAnswer(IDNO);
    editor->SendMessage(WM_COMMAND, ID_EDITOR_CLOSE);
}
