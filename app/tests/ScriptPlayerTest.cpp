// The script player in the running program on the demo link: playing
// sections through the command router, stepping, keys from other windows,
// capture, files and settings.
#include <string>
#include <vector>

#include "AppTestFixture.h"
#include "app/ScriptPlayerDlg.h"
#include "app/ScriptPlayerSettingsDlg.h"
#include "app/tools/QvxEditorFrame.h"
#include "app/tools/QvxEditorFrameList.h"
#include "framework/tests/SampleDriveDlg.h"
#include "foundation/SystemHelpers.h"
#include "platform/core/Clock.h"
#include "platform/core/Profile.h"
#include "platform/ui/ColorDialog.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/HelpContext.h"
#include "platform/ui/Menu.h"
#include "testing/WindowPixels.h"
#include "testing/WindowShot.h"

namespace {

// Tests of the script player dialog inside the running program; a test that needs a drive first
// opens the demo link from the File menu. The fixture starts the program, opens the player from
// the Tools menu, and routes every script line through the program's command line, recording each
// line with its reply in m_routed. Helpers write a .kvs script into the home folder and open it,
// switch to Program mode, or move a row. Play is driven by freezing the clock and sending the play
// timer by hand. Message boxes, file dialogs, pop-up menus and modal dialogs are answered from
// queues, and closing the frame checks the save questions.
struct SectionText {
    const char* title;
    const char* script;
};

// m_routed fills only through the router OpenPlayer installs. Lines a test sends itself with
// m_app->ExecuteCommandLine are not recorded.
class ScriptPlayerTest : public AppFixture {
protected:
    // Where a click on a row's first cell lands.
    static CPoint RowCentre(CReportCtrl& list, int row)
    {
        CRect rect;
        list.GetSubItemRect(row, 0, LVIR_BOUNDS, rect);
        return rect.CenterPoint();
    }
    // Start must succeed before any player exists. The sample drive dialog is registered in the
    // frame's dialog id map, since the scripts open and close SAMPLEDRIVE.
    void SetUp() override
    {
        AppFixture::SetUp();
        ASSERT_TRUE(Start());
        CSampleDriveDlg::Register(*Frame()->GetDlgIdMap());
    }
    // The clock is thawed so no later test inherits a frozen or advanced clock. The player that
    // GetPlayer finds is destroyed, because a test may leave it open.
    void TearDown() override
    {
        kvtest::ThawClock();
        if (CScriptPlayerDlg* player = CScriptPlayerDlg::GetPlayer())
            player->DestroyWindow();
        AppFixture::TearDown();
    }
    // The demo's settings restore ends with its own notice; the tests look at what comes after.
    void OpenDemo()
    {
        ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&File|&Demo"));
        Messages();
    }
    // The player as the menu opens it, every routed line and its reply recorded.
    CScriptPlayerDlg* OpenPlayer()
    {
        CScriptPlayerDlg* player = nullptr;
        // When the menu item cannot be chosen, the player is opened directly instead.
        if (!kvtest::ChooseMenuItem(Frame(), "&Tools|Script Player"))
            CScriptPlayerDlg::OpenScriptPlayer(Frame());
        // GetPlayer may still give null; the callers assert on the returned pointer.
        player = CScriptPlayerDlg::GetPlayer();
        if (player)
            player->SetCommandRouter([this](const CString& line, CString& reply) {
                const int result = m_app->ExecuteCommandLine(line, reply);
                m_routed.push_back(line.str() + " -> " + reply.str());
                return result;
            });
        return player;
    }
    // Each section gets the description "About <title>" and the detail "Details of <title>"; the
    // tests read the description back from the list's second column. The save must return 1, and
    // the returned path is the file's place in the home folder.
    std::string WriteScript(const char* name, const std::vector<SectionText>& sections)
    {
        CScriptSectionList list;
        for (const SectionText& text : sections) {
            CScriptSection section;
            section.m_title = text.title;
            section.m_description = CString("About ") + text.title;
            section.m_detail = CString("Details of ") + text.title;
            section.m_script = text.script;
            list.AddCopy(section);
        }
        CString error;
        EXPECT_EQ(1, list.SaveFile(m_home.File(name).c_str(), error)) << error.str();
        return m_home.File(name);
    }
    // m_routed is cleared after the script is opened, so a test counts only the lines routed by
    // its own later steps.
    CScriptPlayerDlg* PlayerWith(const std::vector<SectionText>& sections)
    {
        CScriptPlayerDlg* player = OpenPlayer();
        if (player) {
            EXPECT_EQ(1, player->OpenScript(WriteScript("test.kvs", sections).c_str()));
        }
        m_routed.clear();
        return player;
    }
    // The player over the sections in Program mode, where the author changes the script.
    CScriptPlayerDlg* ProgramModePlayer(const std::vector<SectionText>& sections)
    {
        CScriptPlayerDlg* player = PlayerWith(sections);
        // A click on the Program control switches to Program mode; the capture test clicks it
        // again to switch back.
        if (player)
            kvtest::Click(player->GetDlgItem(CScriptPlayerDlg::kProgram));
        return player;
    }
    // The script with its third row moved to the top in Program mode: unsaved.
    CScriptPlayerDlg* PlayerWithAMovedRow(const std::vector<SectionText>& sections)
    {
        CScriptPlayerDlg* player = ProgramModePlayer(sections);
        if (player) {
            // Row 2 is selected and moved to the top, so with kThree the order becomes List, Open,
            // Close and the player counts as modified.
            player->GetList().SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
            player->MoveSelectedRows(0);
        }
        return player;
    }
    // Sends the play timer's message straight to the dialog, so a play happens on the tick the
    // test chooses rather than when a real timer fires.
    static void Tick(CScriptPlayerDlg* player) { player->SendMessage(WM_TIMER, CScriptPlayerDlg::kPlayTimer, 0); }
    // Plays the armed section now, as the play timer does once the delay is over.
    void PlayNow(CScriptPlayerDlg* player)
    {
        // Moving the clock on by 250 ms passes the delay after a selection, so the tick that
        // follows plays the armed section.
        kvtest::AdvanceClock(250);
        Tick(player);
    }
    CWnd* SampleWindow()
    {
        // The sample drive window is found by its name in the frame's update list. Null means it
        // is not open, which the close checks wait for.
        CGuiUpdateList* list = Frame()->GetUpdateList();
        for (POSITION pos = list->GetHeadPosition(); pos;) {
            CGuiUpdateItem* item = list->GetNext(pos);
            if (item->GetItemName() == "Sample Drive")
                return item->GetWnd();
        }
        return nullptr;
    }
    std::vector<std::string> m_routed;
};

// Open opens the sample drive and lists the open windows, Close closes it, and List only lists.
// Each play therefore shows in the routed replies.
const std::vector<SectionText> kThree = {
    {"Open", "OPENGUI(\"SAMPLEDRIVE\")\r\nLISTOPENGUIS\r\n"},
    {"Close", "SAMPLEDRIVE.CLOSE\r\n"},
    {"List", "LISTOPENGUIS\r\n"},
};

}  // namespace

TEST_F(ScriptPlayerTest, PlayingASectionOnTheDemoLinkDrivesTheWindowsByTextCommands)
{
    OpenDemo();
    CScriptPlayerDlg* player = PlayerWith(kThree);
    ASSERT_TRUE(player);
    // With the clock frozen, only AdvanceClock moves time, so the play delay is crossed exactly
    // when PlayNow says.
    kvtest::FreezeClock(GetTickCount64());
    EXPECT_EQ(3, player->GetList().GetItemCount());
    EXPECT_EQ("Open", player->GetList().GetItemText(0, 0));
    // Column 1 shows the description WriteScript gave the section.
    EXPECT_EQ("About Open", player->GetList().GetItemText(0, 1));

    player->SelectRow(0);
    Tick(player);
    EXPECT_TRUE(m_routed.empty()) << "a selection plays only after the delay";
    PlayNow(player);
    const std::string folder = m_home.File("");
    // Each play first routes the working folder, the home folder with the argument 1, and then the
    // default amp. The section's two lines follow.
    ASSERT_EQ(4u, m_routed.size());
    EXPECT_EQ("SETWORKINGFOLDER(\"" + folder + "\", 1) -> SUCCESS", m_routed[0]);
    EXPECT_EQ(0u, m_routed[1].find("SETDEFAULTAMP(\"")) << m_routed[1];
    EXPECT_NE(std::string::npos, m_routed[1].find("\") -> SUCCESS"));
    EXPECT_EQ("OPENGUI(\"SAMPLEDRIVE\") -> SUCCESS", m_routed[2]);
    EXPECT_EQ("LISTOPENGUIS -> SAMPLEDRIVE", m_routed[3]);
    EXPECT_TRUE(SampleWindow());
    EXPECT_EQ("Restart", [&] { CString t; player->GetDlgItemText(CScriptPlayerDlg::kRestart, t); return t; }());

    // Selecting the current row again plays it again.
    m_routed.clear();
    player->SelectRow(0);
    PlayNow(player);
    EXPECT_EQ(4u, m_routed.size());

    m_routed.clear();
    player->SelectRow(1);
    PlayNow(player);
    // Close has one line, so three lines are routed: the two the player sends first, then
    // SAMPLEDRIVE.CLOSE.
    ASSERT_EQ(3u, m_routed.size());
    EXPECT_EQ("SAMPLEDRIVE.CLOSE -> SUCCESS", m_routed[2]);
    // The window closes after the reply, so the test waits for it to leave the update list. No
    // message box came from any of these plays.
    EXPECT_TRUE(Wait([&] { return SampleWindow() == nullptr; }));
    EXPECT_TRUE(Messages().empty());
}

TEST_F(ScriptPlayerTest, EveryFailingReplyOfASectionInOneMessage)
{
    OpenDemo();
    // Five script lines with the third empty. The empty one is not routed, so the count is the two
    // lines sent first plus four.
    CScriptPlayerDlg* player = PlayerWith({{"Bad", "BOGUS1\r\nLISTOPENGUIS\r\n\r\nWIZ:NEXTPAGE\r\nNOPE.CLOSE\r\n"}});
    ASSERT_TRUE(player);
    Messages();
    // RunSection plays at once, with no selection and no delay.
    player->RunSection(player->GetRowSection(0));
    ASSERT_EQ(6u, m_routed.size()) << "every line runs although the first failed";
    EXPECT_EQ("WIZ:NEXTPAGE -> ", m_routed[4]) << "the router writes no reply for the tutorial, nor is the last one kept";
    // Each error names its line as the script shows it, the blank line counted.
    EXPECT_EQ(std::vector<CString>{"The following script error occurred:\r\n"
                                   "Line 1 \"BOGUS1\": ERROR: Unrecognized command\r\n"
                                   "Line 5 \"NOPE.CLOSE\": ERROR: GUI unavailable\r\n"},
              Messages());
}

TEST_F(ScriptPlayerTest, WithoutADriveNothingRunsAndNothingIsShown)
{
    CScriptPlayerDlg* player = PlayerWith(kThree);
    ASSERT_TRUE(player);
    Messages();
    // No drive is open without the demo link. The section's lines are not routed, no window opens,
    // and no error box appears.
    player->RunSection(player->GetRowSection(0));
    ASSERT_EQ(1u, m_routed.size()) << "only the working folder";
    EXPECT_EQ(0, m_routed[0].find("SETWORKINGFOLDER"));
    EXPECT_FALSE(SampleWindow());
    EXPECT_TRUE(Messages().empty());
}

TEST_F(ScriptPlayerTest, QuickSelectionsPlayOnlyTheLast)
{
    OpenDemo();
    CScriptPlayerDlg* player = PlayerWith(kThree);
    ASSERT_TRUE(player);
    kvtest::FreezeClock(GetTickCount64());
    // Three selections 60 ms apart, with a tick after each. Every tick comes before the delay
    // after the latest selection has passed, so nothing plays yet.
    for (int row : {0, 1, 2}) {
        player->SelectRow(row);
        kvtest::AdvanceClock(60);
        Tick(player);
    }
    EXPECT_TRUE(m_routed.empty());
    // Only the last selection, List, plays; its LISTOPENGUIS finds no window open.
    PlayNow(player);
    ASSERT_EQ(3u, m_routed.size());
    EXPECT_EQ("LISTOPENGUIS -> No open GUIs", m_routed[2]);
    PlayNow(player);
    EXPECT_EQ(3u, m_routed.size()) << "played once";
}

TEST_F(ScriptPlayerTest, SteppingWithChecksAndRestart)
{
    OpenDemo();
    CScriptPlayerDlg* player = PlayerWith(kThree);
    ASSERT_TRUE(player);
    // The check boxes are shown and ticked by the player itself.
    player->Settings().m_showCheckboxes = 1;
    player->Settings().m_autoCheckBoxes = 1;
    player->ApplySettings();
    CReportCtrl& list = player->GetList();

    // Before any step there is no play row.
    player->OnBack();
    EXPECT_EQ(-1, player->GetPlayRow());
    player->OnRestart();
    EXPECT_EQ(std::vector<CString>{}, Messages()) << "not started and no steps: nothing to ask";
    EXPECT_EQ(0, player->GetPlayRow());
    player->OnBack();
    EXPECT_EQ(0, player->GetPlayRow()) << "Back on the first row does nothing";

    player->OnNext();
    EXPECT_EQ(1, player->GetPlayRow());
    EXPECT_TRUE(list.GetCheck(0)) << "Next checks the row it leaves";
    player->OnSkip();
    EXPECT_EQ(2, player->GetPlayRow());
    EXPECT_FALSE(list.GetCheck(1)) << "Skip does not";
    player->OnNext();
    EXPECT_EQ(2, player->GetPlayRow());
    EXPECT_FALSE(list.GetCheck(2)) << "Next on the last row does nothing";

    // The two answers go to the restart question and then the clear-checks question: Yes to
    // restart, No to clearing.
    AfxQueueScriptedAnswer(IDYES);
    AfxQueueScriptedAnswer(IDNO);
    player->OnRestart();
    EXPECT_EQ((std::vector<CString>{"Restart Script", "Clear checks?"}), Messages());
    EXPECT_TRUE(list.GetCheck(0)) << "the checks stay when the answer is No";
    EXPECT_EQ(0, player->GetPlayRow());
    player->OnRestart();
    EXPECT_EQ((std::vector<CString>{"Restart Script", "Clear checks?"}), Messages());
    EXPECT_FALSE(list.GetCheck(0));
    player->OnRestart();
    EXPECT_EQ(std::vector<CString>{"Restart Script"}, Messages()) << "no step since the last restart";
}

TEST_F(ScriptPlayerTest, TheThreeKeysStepThePlayerFromADriveWindow)
{
    OpenDemo();
    CScriptPlayerDlg* player = PlayerWith(kThree);
    ASSERT_TRUE(player);
    // Next is on key code 33 and Back on 37; the skip key keeps its default.
    player->Settings().m_nextKey = 33;  // Page Up
    player->Settings().m_backKey = 37;
    CString reply;
    // Sent directly, so this line is not in m_routed.
    m_app->ExecuteCommandLine("OPENGUI(\"SAMPLEDRIVE\")", reply);
    CWnd* drive = SampleWindow();
    ASSERT_TRUE(drive);
    player->SelectRow(0);

    // A key pressed in the drive window is queued by the player instead of being handled by the
    // window, and the next tick takes it from the queue.
    kvtest::PressKey(drive, 33);
    EXPECT_EQ(1, player->GetQueuedKeyCount()) << "taken by the player";
    Tick(player);
    EXPECT_EQ(1, player->GetPlayRow());
    // Keys pressed in the frame reach the player too.
    kvtest::PressKey(Frame(), 37);
    Tick(player);
    EXPECT_EQ(0, player->GetPlayRow());
    kvtest::PressKey(drive, 34);
    EXPECT_EQ(0, player->GetQueuedKeyCount()) << "not one of the three";

    // Setting the Program box's check state, with no click, is enough for the next key to pass to
    // the window.
    player->CheckDlgButton(CScriptPlayerDlg::kProgram, BST_CHECKED);
    kvtest::PressKey(drive, 33);
    EXPECT_EQ(0, player->GetQueuedKeyCount()) << "in Program mode the key reaches the window";
}

TEST_F(ScriptPlayerTest, CaptureWritesTheLayoutBesideTheScriptAndReplacesItsLine)
{
    OpenDemo();
    // The section already has a lowercase loadlayout line, which capture must replace.
    CScriptPlayerDlg* player = PlayerWith({{"First Step", "OPENGUI(\"SAMPLEDRIVE\")\r\nloadlayout(\"old\")\r\n"}});
    ASSERT_TRUE(player);
    CString reply;
    m_app->ExecuteCommandLine("OPENGUI(\"SAMPLEDRIVE\")", reply);
    kvtest::Click(player->GetDlgItem(CScriptPlayerDlg::kProgram));
    ASSERT_TRUE(player->IsProgramMode());
    player->SelectRow(0);
    ASSERT_EQ(0, player->GetCurrentRow());
    EXPECT_FALSE(player->IsModified());
    // The layout name is the script file's name without extension, an underscore, then the title
    // with its space made an underscore: test + _ + First_Step. The line is rewritten in capitals,
    // and the layout goes to test_First_Step.kvl in the home folder, beside the script.
    player->CaptureLayout();
    CScriptSection* section = player->GetRowSection(0);
    EXPECT_EQ("test_First_Step", section->m_layoutName);
    EXPECT_EQ("OPENGUI(\"SAMPLEDRIVE\")\r\nLOADLAYOUT(\"test_First_Step\")\r\n", section->m_script);
    EXPECT_FALSE(m_home.Read("test_First_Step.kvl").empty());
    EXPECT_TRUE(player->IsModified()) << "closing must ask before the captured line is lost";
    // A second capture rewrites the same line instead of adding one.
    player->CaptureLayout();
    EXPECT_EQ("OPENGUI(\"SAMPLEDRIVE\")\r\nLOADLAYOUT(\"test_First_Step\")\r\n", section->m_script);

    // The captured layout plays back: the window comes back from the file.
    m_app->ExecuteCommandLine("SAMPLEDRIVE.CLOSE", reply);
    ASSERT_TRUE(Wait([&] { return SampleWindow() == nullptr; }));
    // The second click leaves Program mode, and the selection then plays.
    kvtest::Click(player->GetDlgItem(CScriptPlayerDlg::kProgram));
    m_routed.clear();
    player->SelectRow(0);
    PlayNow(player);
    EXPECT_TRUE(Wait([&] { return SampleWindow() != nullptr; }));
}

TEST_F(ScriptPlayerTest, FilesKeepTheRowOrderAndABadFileKeepsTheRows)
{
    CScriptPlayerDlg* player = PlayerWith(kThree);
    ASSERT_TRUE(player);
    // The window title names the open script's file.
    EXPECT_EQ("Script Player - test.kvs", [&] { CString t; player->GetWindowText(t); return t; }());
    kvtest::Click(player->GetDlgItem(CScriptPlayerDlg::kProgram));
    player->GetList().SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
    player->MoveSelectedRows(0);
    EXPECT_EQ("List", player->GetList().GetItemText(0, 0));
    EXPECT_TRUE(player->IsModified());
    // Saving to a new name clears the modified state, and the reload shows the saved order.
    ASSERT_EQ(1, player->SaveScript(m_home.File("moved.kvs").c_str()));
    EXPECT_FALSE(player->IsModified());
    CScriptSectionList loaded;
    CString error;
    ASSERT_EQ(1, loaded.LoadFile(m_home.File("moved.kvs").c_str(), error));
    std::vector<std::string> titles;
    for (POSITION pos = loaded.GetHeadPosition(); pos;)
        titles.push_back(loaded.GetNext(pos)->m_title.str());
    EXPECT_EQ((std::vector<std::string>{"List", "Open", "Close"}), titles);

    Messages();
    // The open fails with the load message, and the rows and the script path stay those of
    // moved.kvs, the last file saved.
    m_home.Write("bad.kvs", std::string("\x00\x00", 2));
    EXPECT_EQ(0, player->OpenScript(m_home.File("bad.kvs").c_str()));
    EXPECT_EQ(std::vector<CString>{CString("Could not load script file \"") + m_home.File("bad.kvs").c_str() +
                                   "\": it holds no section count, so it is no script file."},
              Messages());
    EXPECT_EQ(3, player->GetList().GetItemCount());
    EXPECT_EQ(m_home.File("moved.kvs"), player->GetScriptPath().str());

    // "New..." of the "Save Script" drop-down.
    AfxQueueScriptedAnswer(IDNO);
    // Moving a row again makes the script modified, so New asks to save it first; the No queued
    // above answers that question.
    player->MoveSelectedRows(2);
    kvtest::QueuePopupMenuChoice(CScriptPlayerDlg::kNewCommand);
    // The pop-up's choice arrives later, so the test waits for the list to empty.
    player->ShowSaveMenu();
    EXPECT_TRUE(Wait([&] { return player->GetList().GetItemCount() == 0; }));
    EXPECT_EQ(std::vector<CString>{"Save Script \"moved.kvs\"?"}, Messages());
    EXPECT_EQ(0, player->GetList().GetItemCount());
    EXPECT_EQ("Script Player - <New Script>", [&] { CString t; player->GetWindowText(t); return t; }());
}

// Scripts are offered where the user's other files are, not wherever the program was started,
// and help asked for in the file dialog is the player's.
TEST_F(ScriptPlayerTest, SaveAndOpenOfferTheFolderOfTheUsersFilesWithThePlayersHelp)
{
    CScriptPlayerDlg* player = OpenPlayer();
    ASSERT_TRUE(player);
    // The folder of the user's files, whose name the check below takes from its last nine
    // characters.
    const CString folder = GetUserFilesFolder();
    ASSERT_EQ("/Korvane/", folder.Right(9));
    // An empty file dialog answer is a cancel, so the save and the open each return 0 after the
    // dialog was shown.
    kvtest::QueueFileDialogAnswer("");
    EXPECT_EQ(0, player->SaveScript(""));
    EXPECT_EQ(folder, kvtest::LastFileDialogFolder());
    EXPECT_EQ(CScriptPlayerDlg::IDD, kvtest::LastFileDialogHelpContext()) << "F1 in the dialog: the player's help";
    kvtest::QueueFileDialogAnswer("");
    EXPECT_EQ(0, player->OpenScript(""));
    EXPECT_EQ(folder, kvtest::LastFileDialogFolder());
    EXPECT_EQ(CScriptPlayerDlg::IDD, kvtest::LastFileDialogHelpContext());
    EXPECT_EQ(-1, AfxGetHelpContextOverride()) << "put back after";
}

TEST_F(ScriptPlayerTest, SettingsFirstStartDialogAndProfile)
{
    CScriptPlayerDlg* player = OpenPlayer();
    ASSERT_TRUE(player);
    const CScriptPlayerSettings& s = player->Settings();
    // A first start with no stored settings shows these defaults.
    EXPECT_EQ(9.0, s.m_listFontSize);
    EXPECT_EQ(9.0, s.m_detailsFontSize);
    EXPECT_EQ(0u, s.m_listText);
    EXPECT_EQ(0xFFFFFFu, s.m_listBg);
    EXPECT_EQ(0xFFFFFFu, s.m_listTextHighlight);
    EXPECT_EQ(0x800000u, s.m_listBgHighlight);
    // No step key is set by default.
    EXPECT_EQ(0, s.m_nextKey + s.m_backKey + s.m_skipKey);
    EXPECT_EQ(100, s.m_detailsHeight);
    EXPECT_TRUE(Messages().empty()) << "no question about a last script";

    player->Settings().m_nextKey = 65;
    player->Settings().m_alwaysOnTop = 1;
    player->ApplySettings();
    // ApplySettings turns Always on top into the topmost style.
    EXPECT_TRUE(player->GetExStyle() & WS_EX_TOPMOST);
    CString shownNext = "?";
    // The settings dialog is driven from the inside. The Next combo's selection is recorded, the
    // details font is set to 10.5, and Always on top is clicked off. Then the sixth Back key entry
    // is picked, one colour chosen, one colour dialog cancelled with -1, and OK pressed.
    kvtest::OnNextModal([&](CWnd* dialog) {
        auto* combo = static_cast<CComboBox*>(dialog->GetDlgItem(CScriptPlayerSettingsDlg::kNextKey));
        shownNext.Format("%d", combo->GetCurSel());
        dialog->SetDlgItemText(CScriptPlayerSettingsDlg::kDetailsFontEdit, "10.5");
        kvtest::Click(dialog->GetDlgItem(CScriptPlayerSettingsDlg::kAlwaysOnTop));
        kvtest::PickItem(dialog->GetDlgItem(CScriptPlayerSettingsDlg::kBackKey), 5);
        kvtest::QueueColorDialogAnswer(0x123456);
        kvtest::Click(dialog->GetDlgItem(CScriptPlayerSettingsDlg::kListBgColor));
        kvtest::QueueColorDialogAnswer(-1);
        kvtest::Click(dialog->GetDlgItem(CScriptPlayerSettingsDlg::kDetailsBgColor));
        kvtest::Click(dialog->GetDlgItem(IDOK));
    });
    ASSERT_EQ(1, player->EditSettings());
    EXPECT_EQ("-1", shownNext) << "a code not offered selects nothing";
    EXPECT_EQ(65, player->Settings().m_nextKey);
    // The sixth entry of the Back key list gives code 33.
    EXPECT_EQ(33, player->Settings().m_backKey);
    EXPECT_EQ(0x123456u, player->Settings().m_listBg);
    EXPECT_EQ(0xFFFFFFu, player->Settings().m_detailsBg) << "a cancelled colour keeps the old one";
    // The details font size is stored in the profile in whole tenths: 10.5 is kept as 105.
    EXPECT_EQ(105u, AfxGetProfileInt("SCRIPTPLAYER", "fDetailsFontSize", 0));
    EXPECT_EQ(65u, AfxGetProfileInt("SCRIPTPLAYER", "nNextFkey", 0));
    // Clicking Always on top in the dialog turned it off, and OK removed the topmost style.
    EXPECT_FALSE(player->GetExStyle() & WS_EX_TOPMOST);

    // A fresh settings object reads the size back from the profile as 10.5.
    CScriptPlayerSettings read;
    read.Load();
    EXPECT_EQ(10.5, read.m_detailsFontSize);
}

TEST_F(ScriptPlayerTest, ScreenshotsOfBothModes)
{
    OpenDemo();
    CScriptPlayerDlg* player = PlayerWith(kThree);
    ASSERT_TRUE(player);
    player->CheckDlgButton(CScriptPlayerDlg::kShowDetails, BST_CHECKED);
    // After the details box is checked, UpdateControls shows the details for the screenshot.
    player->UpdateControls(true);
    player->SelectRow(1);
    Screenshot(player, "ScriptPlayer_Play");
    // The lower check box keeps off the window's bottom edge by as much as the buttons do.
    auto gapBelow = [&](int id) {
        CRect client, control;
        player->GetClientRect(&client);
        player->GetDlgItem(id)->GetWindowRect(&control);
        player->ScreenToClient(&control);
        return client.bottom - control.bottom;
    };
    const int playGap = gapBelow(CScriptPlayerDlg::kProgram);
    kvtest::Click(player->GetDlgItem(CScriptPlayerDlg::kProgram));
    player->SelectRow(0);
    Screenshot(player, "ScriptPlayer_Program");
    EXPECT_TRUE(player->GetDlgItem(CScriptPlayerDlg::kSave)->IsWindowVisible());
    // The Program box's gap in play mode may not be smaller than the Save button's gap in Program
    // mode.
    EXPECT_GE(playGap, gapBelow(CScriptPlayerDlg::kSave)) << "play mode";
}

TEST_F(ScriptPlayerTest, TestModePlaysEveryRowInTurn)
{
    OpenDemo();
    CScriptPlayerDlg* player = PlayerWith(kThree);
    ASSERT_TRUE(player);
    // Test mode is chosen from the Save drop-down; the choice arrives later, so the test waits for
    // it.
    kvtest::QueuePopupMenuChoice(CScriptPlayerDlg::kTestModeCommand);
    player->ShowSaveMenu();
    ASSERT_TRUE(Wait([&] { return player->IsTestMode(); }));
    std::vector<int> rows;
    // Each test-timer tick plays the next row, and after the last row play starts again at row 0.
    for (int tick = 0; tick < 4; ++tick) {
        player->SendMessage(WM_TIMER, CScriptPlayerDlg::kTestTimer, 0);
        rows.push_back(player->GetPlayRow());
    }
    EXPECT_EQ((std::vector<int>{0, 1, 2, 0}), rows);
    player->SetTestMode(false);
    EXPECT_FALSE(player->IsTestMode());
}

// Closing the program with a new script that holds an added section: the player asks as the
// program editors do, and only Yes with a file written, or No, lets the program end.
TEST_F(ScriptPlayerTest, ClosingTheProgramAsksToSaveAnUnsavedScript)
{
    CScriptPlayerDlg* player = OpenPlayer();
    ASSERT_TRUE(player);
    kvtest::Click(player->GetDlgItem(CScriptPlayerDlg::kProgram));
    // The add dialog is answered by setting control 2683's text and pressing OK; the saved file
    // later shows that text as the section's title.
    kvtest::OnNextModal([](CWnd* dialog) {
        dialog->SetDlgItemText(2683, "Home");
        kvtest::Click(dialog->GetDlgItem(IDOK));
    });
    kvtest::Click(player->GetDlgItem(CScriptPlayerDlg::kAdd));
    ASSERT_EQ(1, player->GetList().GetItemCount());
    ASSERT_TRUE(player->IsModified());
    Messages();

    // Cancel, and Yes with the file dialog cancelled, keep the program and the section; the
    // answer was the user's own, so no second box tells of it.
    AfxQueueScriptedAnswer(IDCANCEL);
    // Cancel at "Save Script?" keeps the frame. The question names no file because the script was
    // never saved.
    CloseFrame();
    ASSERT_NE(nullptr, Frame());
    EXPECT_EQ((std::vector<CString>{"Save Script?"}), Messages());
    AfxQueueScriptedAnswer(IDYES);
    // Yes followed by a cancelled file dialog also keeps the frame, the player and the section,
    // and the frame is not left shutting down.
    kvtest::QueueFileDialogAnswer("");
    CloseFrame();
    ASSERT_NE(nullptr, Frame());
    EXPECT_EQ((std::vector<CString>{"Save Script?"}), Messages());
    ASSERT_EQ(player, CScriptPlayerDlg::GetPlayer());
    EXPECT_EQ(1, player->GetList().GetItemCount());
    EXPECT_FALSE(Frame()->IsShuttingDown());

    // Yes with a file name saves the script, then the program ends.
    AfxQueueScriptedAnswer(IDYES);
    // Yes with a file name writes kept.kvs, and then the frame and the player are gone.
    kvtest::QueueFileDialogAnswer(m_home.File("kept.kvs").c_str());
    CloseFrame();
    EXPECT_EQ(nullptr, Frame());
    EXPECT_EQ(nullptr, CScriptPlayerDlg::GetPlayer());
    CScriptSectionList saved;
    CString error;
    ASSERT_EQ(1, saved.LoadFile(m_home.File("kept.kvs").c_str(), error)) << error.str();
    ASSERT_EQ(1, saved.GetCount());
    EXPECT_EQ("Home", saved.GetHead()->m_title);
}

// Closing the program asks every question before it closes anything: an editor whose file the
// user let go stays open, text and all, when the script's question is then cancelled, and is asked
// about again on the next try.
TEST_F(ScriptPlayerTest, CancelAtTheScriptsQuestionKeepsTheEditorsOpen)
{
    CScriptPlayerDlg* player = PlayerWithAMovedRow(kThree);
    ASSERT_TRUE(player);
    ASSERT_TRUE(player->IsModified());
    // A new editor with typed text gives the close a second unsaved file to ask about.
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&File|Editor|&New File"));
    ASSERT_EQ(1, Frame()->GetEditors().GetCount());
    CQvxEditorFrame* editor = Frame()->GetEditors().GetHead();
    kvtest::TypeText(&editor->GetView(), "G0 X10");
    const CString editorQuestion = "Save file \"" + editor->GetShortName() + "\"?";
    Messages();

    // No to the editor's file, then Cancel to the script. The editor was asked first, yet it stays
    // open with its text.
    AfxQueueScriptedAnswer(IDNO);
    AfxQueueScriptedAnswer(IDCANCEL);
    CloseFrame();
    ASSERT_NE(nullptr, Frame());
    EXPECT_EQ((std::vector<CString>{editorQuestion, "Save Script \"test.kvs\"?"}), Messages());
    ASSERT_EQ(1, Frame()->GetEditors().GetCount()) << "the editor is still there";
    EXPECT_EQ(editor, Frame()->GetEditors().GetHead());
    EXPECT_EQ(CString("G0 X10"), editor->GetView().GetTextBytes());
    EXPECT_EQ(player, CScriptPlayerDlg::GetPlayer());

    // On the next close both questions come again, and No to both lets the program end.
    AfxQueueScriptedAnswer(IDNO);
    AfxQueueScriptedAnswer(IDNO);
    CloseFrame();
    EXPECT_EQ(nullptr, Frame());
    EXPECT_EQ((std::vector<CString>{editorQuestion, "Save Script \"test.kvs\"?"}), Messages());
}

// No drops the script and lets the program end.
TEST_F(ScriptPlayerTest, NoToTheScriptsQuestionEndsTheProgramWithoutSaving)
{
    CScriptPlayerDlg* player = PlayerWithAMovedRow(kThree);
    ASSERT_TRUE(player);
    ASSERT_TRUE(player->IsModified());
    // The file's bytes before the close, to show that No writes nothing.
    const std::string before = m_home.Read("test.kvs");
    Messages();
    AfxQueueScriptedAnswer(IDNO);
    CloseFrame();
    EXPECT_EQ(nullptr, Frame());
    EXPECT_EQ(std::vector<CString>{"Save Script \"test.kvs\"?"}, Messages());
    EXPECT_EQ(before, m_home.Read("test.kvs"));
}

namespace {
// The colour a row shows right of its texts, clear of the grid lines.
COLORREF RowFill(CReportCtrl& list, CBitmap& image, int row)
{
    CRect cell;
    list.GetSubItemRect(row, 1, LVIR_BOUNDS, cell);
    // The pixel 8 to the left of the second column's right edge, at the row's vertical centre.
    return image.GetPixel(cell.right - 8, cell.CenterPoint().y);
}

// Queues the answer to the add dialog, the title and then OK, before the Add click opens it.
void AddSectionTitled(CScriptPlayerDlg* player, const char* title)
{
    kvtest::OnNextModal([title](CWnd* dialog) {
        dialog->SetDlgItemText(2683, title);
        kvtest::Click(dialog->GetDlgItem(IDOK));
    });
    kvtest::Click(player->GetDlgItem(CScriptPlayerDlg::kAdd));
}
}  // namespace

// In Program mode a row looks selected exactly while it is: the cells keep their plain colours.
TEST_F(ScriptPlayerTest, ProgramModeRowsLookSelectedOnlyWhileSelected)
{
    CScriptPlayerDlg* player = OpenPlayer();
    ASSERT_TRUE(player);
    kvtest::Click(player->GetDlgItem(CScriptPlayerDlg::kProgram));
    for (const char* title : {"Alpha", "Beta", "Gamma"})
        AddSectionTitled(player, title);
    CReportCtrl& list = player->GetList();
    ASSERT_EQ(3, list.GetItemCount());
    // After three adds only the last added row is selected.
    ASSERT_EQ(1, list.GetSelectedCount());
    ASSERT_TRUE(list.GetItemState(2, LVIS_SELECTED));
    // The plain colour is the list background from the settings. Near compares within a tolerance,
    // which is 40 for the selected row.
    const COLORREF plain = player->Settings().m_listBg;
    CBitmap shown;
    Render(list, shown);
    EXPECT_TRUE(Near(plain, RowFill(list, shown, 0)));
    EXPECT_TRUE(Near(plain, RowFill(list, shown, 1)));
    EXPECT_FALSE(Near(plain, RowFill(list, shown, 2), 40)) << "the selected row shows the selection";

    // Yes answers the remove question; once Gamma is gone, neither remaining row shows the
    // selection colour.
    AfxQueueScriptedAnswer(IDYES);
    kvtest::Click(player->GetDlgItem(CScriptPlayerDlg::kRemove));
    ASSERT_EQ(2, list.GetItemCount());
    EXPECT_EQ("Beta", list.GetItemText(1, 0));
    CBitmap after;
    Render(list, after);
    EXPECT_TRUE(Near(plain, RowFill(list, after, 0)));
    EXPECT_TRUE(Near(plain, RowFill(list, after, 1)));
}

// In Program mode the author picks several sections as in any list, Shift for a run of rows and
// Ctrl for one more or one less, and removes them together.
TEST_F(ScriptPlayerTest, ProgramModeTakesSeveralRowsByShiftAndCtrlClicks)
{
    CScriptPlayerDlg* player = ProgramModePlayer(kThree);
    ASSERT_TRUE(player);
    CReportCtrl& list = player->GetList();
    auto centre = [&](int row) { return RowCentre(list, row); };
    kvtest::ClickAt(&list, centre(0));
    // A plain click on row 0, then a Shift-click on row 2, selects all three rows.
    kvtest::ClickAt(&list, centre(2), false, true);
    EXPECT_EQ(3, list.GetSelectedCount());
    EXPECT_FALSE(player->GetDlgItem(CScriptPlayerDlg::kEdit)->IsWindowEnabled()) << "Edit takes one row";
    EXPECT_TRUE(player->GetDlgItem(CScriptPlayerDlg::kRemove)->IsWindowEnabled());

    // A Ctrl-click on row 1 takes it out of the selection, leaving rows 0 and 2.
    kvtest::ClickAt(&list, centre(1), true, false);
    EXPECT_EQ(2, list.GetSelectedCount());
    EXPECT_FALSE(list.GetItemState(1, LVIS_SELECTED));
    AfxQueueScriptedAnswer(IDYES);
    // Both selected rows go after one Yes, leaving Close.
    kvtest::Click(player->GetDlgItem(CScriptPlayerDlg::kRemove));
    ASSERT_EQ(1, list.GetItemCount());
    EXPECT_EQ("Close", list.GetItemText(0, 0));
}

// Rows dragged in Program mode land from the row they are dropped on, the drop row marked meanwhile.
TEST_F(ScriptPlayerTest, DraggingRowsMovesThemWithADropMark)
{
    CScriptPlayerDlg* player = ProgramModePlayer(kThree);
    ASSERT_TRUE(player);
    CReportCtrl& list = player->GetList();
    auto centre = [&](int row) { return RowCentre(list, row); };
    auto titles = [&] {
        std::vector<std::string> shown;
        for (int row = 0; row < list.GetItemCount(); ++row)
            shown.push_back(list.GetItemText(row, 0).str());
        return shown;
    };
    kvtest::ClickAt(&list, centre(0));
    ASSERT_EQ(0, player->GetCurrentRow());

    // Pressing on row 0 and moving with the button held marks the row under the pointer as the
    // drop row.
    kvtest::MouseDown(&list, centre(0));
    kvtest::MouseMove(&list, centre(1), true);
    kvtest::MouseMove(&list, centre(2), true);
    EXPECT_TRUE(list.GetItemState(2, LVIS_DROPHILITED));
    EXPECT_FALSE(list.GetItemState(1, LVIS_DROPHILITED)) << "the mark leaves the row before";
    kvtest::MouseUp(&list, centre(2));
    EXPECT_EQ((std::vector<std::string>{"Close", "List", "Open"}), titles()) << "dropped on the last row: at the end";
    EXPECT_EQ(2, player->GetCurrentRow()) << "the moved row stays selected";
    EXPECT_FALSE(list.GetItemState(2, LVIS_DROPHILITED));
    EXPECT_TRUE(player->IsModified());

    // Back to the top, two rows at once.
    list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    // With List and Open selected, a drag from row 2 to row 0 moves both to the top, in their
    // order.
    kvtest::MouseDown(&list, centre(2));
    kvtest::MouseMove(&list, centre(0), true);
    kvtest::MouseUp(&list, centre(0));
    EXPECT_EQ((std::vector<std::string>{"List", "Open", "Close"}), titles());
    EXPECT_EQ(2, list.GetSelectedCount());
}

// Back, Next and the arrow keys step from where the row the author works on has been dragged to,
// not from where it was.
TEST_F(ScriptPlayerTest, BackAndNextFollowARowDraggedInProgramMode)
{
    CScriptPlayerDlg* player = ProgramModePlayer(kThree);
    ASSERT_TRUE(player);
    CReportCtrl& list = player->GetList();
    auto centre = [&](int row) { return RowCentre(list, row); };
    auto enabled = [&](int id) { return player->GetDlgItem(id)->IsWindowEnabled() != FALSE; };
    kvtest::ClickAt(&list, centre(0));
    // On row 0, Next is enabled and Back is not.
    ASSERT_TRUE(enabled(CScriptPlayerDlg::kNext));
    ASSERT_FALSE(enabled(CScriptPlayerDlg::kBack));

    kvtest::MouseDown(&list, centre(0));
    kvtest::MouseMove(&list, centre(1), true);
    kvtest::MouseMove(&list, centre(2), true);
    kvtest::MouseUp(&list, centre(2));
    ASSERT_EQ("Open", list.GetItemText(2, 0));
    EXPECT_FALSE(enabled(CScriptPlayerDlg::kNext)) << "the row is the last now";
    EXPECT_TRUE(enabled(CScriptPlayerDlg::kBack));
    kvtest::PressKey(&list, VK_UP);
    EXPECT_EQ(1, player->GetCurrentRow()) << "the list's focus went with the row";
    kvtest::Click(player->GetDlgItem(CScriptPlayerDlg::kNext));
    EXPECT_EQ(2, player->GetCurrentRow());
    kvtest::Click(player->GetDlgItem(CScriptPlayerDlg::kBack));
    EXPECT_EQ(1, player->GetCurrentRow());
}

// Over the gap between the rows and the details the pointer offers to size them; elsewhere it does not.
TEST_F(ScriptPlayerTest, TheDetailsSplitterShowsTheSizingCursorOverItsGap)
{
    CScriptPlayerDlg* player = PlayerWith(kThree);
    ASSERT_TRUE(player);
    player->CheckDlgButton(CScriptPlayerDlg::kShowDetails, BST_CHECKED);
    player->UpdateControls(true);
    CRect list, details;
    player->GetList().GetWindowRect(&list);
    player->GetDetails().GetWindowRect(&details);
    player->ScreenToClient(&list);
    player->ScreenToClient(&details);
    ASSERT_LT(list.bottom, details.top);
    // Halfway between the list's bottom and the details' top, at the list's horizontal centre.
    const CPoint gap(list.CenterPoint().x, (list.bottom + details.top) / 2);
    kvtest::MouseMove(player, gap, false);
    EXPECT_EQ(IDC_SIZENS, player->GetShownCursor());
    // A point left of the list, in the dialog's margin, shows the arrow.
    kvtest::MouseMove(player, CPoint(list.left / 2, list.top + 5), false);
    EXPECT_EQ(IDC_ARROW, player->GetShownCursor());
    EXPECT_EQ(IDC_ARROW, player->GetList().GetShownCursor()) << "the rows never take the gap's cursor";

    // Dragging the gap sizes the details: they reach up to the pointer.
    kvtest::MouseDown(player, gap);
    kvtest::MouseMove(player, gap - CPoint(0, 20), true);
    kvtest::MouseUp(player, gap - CPoint(0, 20));
    // After a drag 20 pixels up, the details reach from the pointer to their old bottom: height =
    // details.bottom - (gap.y - 20).
    EXPECT_EQ(details.bottom - (gap.y - 20), player->GetDetailsHeight());

    player->CheckDlgButton(CScriptPlayerDlg::kShowDetails, BST_UNCHECKED);
    player->UpdateControls(true);
    kvtest::MouseMove(player, gap, false);
    EXPECT_EQ(IDC_ARROW, player->GetShownCursor()) << "no splitter without the details";
}
