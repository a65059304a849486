// The program's own shell windows in the gallery: the script player with its
// two settings dialogs, the tutorial, About, the password prompt and help.
#include <gtest/gtest.h>

#include "DemoProgram.h"
#include "GalleryWindows.h"
#include "app/HelpWnd.h"
#include "app/HtmlTutorialDlg.h"
#include "app/PasswordDlg.h"
#include "app/ProductInfo.h"
#include "app/ScriptPlayerDlg.h"
#include "app/ScriptPlayerSettingsDlg.h"
#include "app/SplashWnd.h"
#include "platform/ui/UserInput.h"
#include "testing/TempDir.h"

namespace {
// The script player over a three-section script, the details shown, the second row current.
CScriptPlayerDlg* OpenDemoScript(const TempDir& dir)
{
    // Three sections whose detail is built from the description, e.g. "Step: Open the demo link.".
    CScriptSectionList list;
    const char* titles[][2] = {{"Connect", "Open the demo link"}, {"Mode", "Choose the drive mode"}, {"Tune", "Tune the loops"}};
    for (const auto& text : titles) {
        CScriptSection section;
        section.m_title = text[0];
        section.m_description = text[1];
        section.m_detail = CString("Step: ") + text[1] + ".";
        list.AddCopy(section);
    }
    CString error;
    // EXPECT rather than ASSERT: a failed save is reported, yet the player is still asked to open
    // the file.
    EXPECT_EQ(1, list.SaveFile(dir.File("demo.kvs").c_str(), error));
    // A null return ends here; each caller ASSERTs on it.
    CScriptPlayerDlg* player = CScriptPlayerDlg::OpenScriptPlayer(nullptr);
    if (!player)
        return nullptr;
    // Every command the script sends is answered "SUCCESS" with 1, so no drive link is needed.
    player->SetCommandRouter([](const CString&, CString& reply) {
        reply = "SUCCESS";
        return 1;
    });
    EXPECT_EQ(1, player->OpenScript(dir.File("demo.kvs").c_str()));
    // The details box is checked first, then UpdateControls(true) lays the window out for it;
    // SelectRow(1) is the second row, "Mode".
    player->CheckDlgButton(CScriptPlayerDlg::kShowDetails, BST_CHECKED);
    player->UpdateControls(true);
    player->SelectRow(1);
    return player;
}
}  // namespace

void ShowScriptPlayer(GalleryShots& shots)
{
    // The TempDir is declared first, so it outlives the player and the script file stays on disk
    // while the window is open.
    TempDir dir;
    CScriptPlayerDlg* player = OpenDemoScript(dir);
    ASSERT_TRUE(player);
    shots.Take(player, "play mode");
    // Clicking the Program button switches the same window to program mode for the second shot.
    kvtest::Click(player->GetDlgItem(CScriptPlayerDlg::kProgram));
    shots.Take(player, "program mode");
    // Two rows on their way below the last, the drop row marked.
    player->GetList().SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    player->GetList().SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    player->GetList().SetItemState(2, LVIS_DROPHILITED, LVIS_DROPHILITED);
    shots.Take(player, "dragging rows");
    // Destroyed explicitly, before the TempDir goes out of scope at the function's end.
    player->DestroyWindow();
}

void ShowTutorial(GalleryShots& shots)
{
    TempDir dir;
    // The index holds only a comment line, yet LoadTutorIndex must still return 1.
    dir.Write("TutorIndex.dat", "; none\n");
    // One topic with two pages, both pointing at p.htm.
    dir.Write("t.dat", "TOPIC=\"Korvane Setup Wizard\"\nTITLE=\"Welcome\" URL=\"p.htm\"\nTITLE=\"Next\" URL=\"p.htm\"\n");
    dir.Write("p.htm", "<html><body><h2>Welcome to Korvane</h2><p>This wizard walks you through setting up a drive."
                       "</p><p><a href=\"TUTORCMD:NEXTPAGE\">Start</a></p></body></html>");
    CHtmlTutorialDlg tutorial;
    tutorial.SetTutorialFolder((dir.File("")).c_str());
    ASSERT_EQ(1, tutorial.LoadTutorIndex());
    ASSERT_EQ(1, tutorial.RunTutorial("t.dat"));
    // The tutorial is a stack object, so the shot is taken while it is still alive in this scope.
    shots.Take(&tutorial, "first page");
}

void ShowScriptSectionSettings(GalleryShots& shots)
{
    TempDir dir;
    CScriptPlayerDlg* player = OpenDemoScript(dir);
    ASSERT_TRUE(player);
    // TakeModal runs the lambda that opens the editor for section index 1, the second section
    // "Mode".
    shots.TakeModal("second section", [player] { player->EditSection(1); });
    player->DestroyWindow();
}

void ShowScriptPlayerSettings(GalleryShots& shots)
{
    TempDir dir;
    CScriptPlayerDlg* player = OpenDemoScript(dir);
    ASSERT_TRUE(player);
    shots.TakeModal("defaults", [player] { player->EditSettings(); });
    player->DestroyWindow();
}

void ShowAbout(GalleryShots& shots)
{
    DemoProgram program(false);
    ASSERT_TRUE(program.Started());
    bool shown = false;
    // Registered before the menu item is chosen, because the modal box keeps ChooseMenuItem from
    // returning until the handler clicks OK.
    kvtest::OnNextModal([&](CWnd* dialog) {
        shown = true;
        shots.TakeOpen(dialog, "opened");
        kvtest::Click(dialog->GetDlgItem(IDOK));
    });
    ASSERT_TRUE(kvtest::ChooseMenuItem(program.Frame(), "&Help|&About Korvane..."));
    // Fails if no modal box appeared, since shown is set only inside the handler.
    EXPECT_TRUE(shown);
}

void ShowSplash(GalleryShots& shots)
{
    DemoProgram program(false);
    ASSERT_TRUE(program.Started());
    ASSERT_EQ(1, CSplashWnd::ShowSplash(kProductName, kProductVersion, kProductBuildDate, kProductNotice,
                                        program.Frame()));
    // Held until its picture is taken: a loaded machine may spend its few seconds before the shot.
    CSplashWnd* splash = CSplashWnd::GetCurrent();
    // With the close timer killed the splash stays up whatever the shot costs; SetTimer with 1 ms
    // then lets it close at once.
    splash->KillTimer(CSplashWnd::kCloseTimer);
    EXPECT_TRUE(shots.Take(splash, "start-up"));
    splash->SetTimer(CSplashWnd::kCloseTimer, 1);
    // Waits up to 10 seconds for the splash to be gone, so it cannot appear in the next entry.
    EXPECT_TRUE(AfxPumpMessagesUntil([] { return CSplashWnd::GetCurrent() == nullptr; }, 10000));
}

// The file dialogs as Layout > Save to File and Restore From File bring them up (saving needs a window open).
void ShowFileDialogs(GalleryShots& shots)
{
    DemoProgram program;
    ASSERT_TRUE(program.Started());
    ASSERT_NE(program.OpenDriveWindow("&Setup|Motor &Safety...", "CQvxGuiMotorSafetyDlg", 1), nullptr);
    shots.TakeStandard("save", [&] { kvtest::ChooseMenuItem(program.Frame(), "&Layout|Save to File..."); });
    CGuiUpdateList& windows = *program.Frame()->GetUpdateList();
    // A saved layout gives the restore dialog a file to list; the streamed text is printed only if
    // the save fails.
    ASSERT_EQ(1, windows.SaveLayout(windows.GetLayoutPath(), 0, 0)) << "a layout to pick";
    shots.TakeStandard("open", [&] { kvtest::ChooseMenuItem(program.Frame(), "&Layout|Restore From File..."); });
}

void ShowPassword(GalleryShots& shots)
{
    DemoProgram program(false);
    ASSERT_TRUE(program.Started());
    bool shown = false;
    kvtest::OnNextModal([&](CWnd* dialog) {
        shown = true;
        shots.TakeOpen(dialog, "asked");
        // The password is typed between the two shots; Cancel closes the box.
        kvtest::TypeText(dialog->GetDlgItem(CPasswordDlg::kPasswordEditId), "secret");
        shots.TakeOpen(dialog, "typed");
        kvtest::Click(dialog->GetDlgItem(IDCANCEL));
    });
    // The cloud database's command while the cloud cannot be reached.
    program.Command(ID_MANAGE_CLOUD);
    EXPECT_TRUE(shown);
}

void ShowHelpWindow(GalleryShots& shots)
{
    DemoProgram program(false);
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(kvtest::ChooseMenuItem(program.Frame(), "&Help|Korvane Help"));
    // The help window belongs to the frame; it is hidden at the end rather than destroyed.
    CHelpWnd& help = program.Frame()->GetHelpWindow();
    ASSERT_TRUE(help.IsWindowVisible());
    shots.Take(&help, "general page");
    ASSERT_TRUE(kvtest::ChooseMenuItem(program.Frame(), "&Help|Contents"));
    shots.Take(&help, "contents");
    ASSERT_TRUE(kvtest::ChooseMenuItem(program.Frame(), "&Help|Search"));
    // The search text is typed into the help's search box and Enter is pressed there before the
    // third shot.
    kvtest::TypeText(&help.GetSearchBox(), "trace filter");
    kvtest::PressKey(&help.GetSearchBox(), VK_RETURN);
    shots.Take(&help, "search results");
    help.ShowWindow(SW_HIDE);
}
