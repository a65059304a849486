// The tabbed drive window on the demo link, headless: opened by name, its
// pages polling the sheet's drive, drive change, enable, sending settings,
// the tab commands, the remembered tab, keys and tabs, and child dialogs.
#include <algorithm>

#include "DemoFrameFixture.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/MsgBoxTesting.h"
#include "platform/ui/UserInput.h"
#include "testing/WindowShot.h"

namespace {

// Adds static helpers that read a sheet's pages, window texts and the responses each page has
// gathered; being static, they keep no state between tests.
class SheetTest : public DemoFrameTest {
protected:
    // True when any response the page gathered came from the given drive address and carries the
    // page's own poll code, so replies to other requests on that drive do not count.
    static bool SawFrom(const CSamplePage& page, int address)
    {
        return std::any_of(page.m_seen.begin(), page.m_seen.end(), [&](const CAmpResponseToGui& r) {
            return r.m_address == address && r.m_code == page.m_pollCode;
        });
    }
    // Fixed order page 1, 2, 3, which the tests treat as tab indexes 0, 1 and 2; the loops below
    // cover only these three.
    static std::vector<CSamplePage*> Pages(CSampleSheet* sheet)
    {
        return {&sheet->m_page1, &sheet->m_page2, &sheet->m_page3};
    }
    static CString Text(CWnd* wnd)
    {
        CString text;
        wnd->GetWindowText(text);
        return text;
    }
    // First of the three pages whose window is visible, or nullptr when none is; the tests expect
    // only the selected page to be visible.
    static CWnd* VisiblePage(CSampleSheet* sheet)
    {
        for (CSamplePage* page : Pages(sheet))
            if (page->IsWindowVisible())
                return page;
        return nullptr;
    }
};

}  // namespace

// Opens the sheet on drive 1 (Kreln) and checks it has three live pages, each held in the frame's
// list with the sheet itself. It then checks each page's polls before and after switching to drive
// 2.
TEST_F(SheetTest, OpenedByNameItsPagesPollTheSheetsDriveAndFollowADriveChange)
{
    CSampleSheet* sheet = OpenSheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(sheet->GetSafeHwnd());
    EXPECT_EQ(sheet->GetPageCount(), 3);
    EXPECT_EQ(Text(sheet), "Sample Sheet - Drive Kreln");
    for (CSamplePage* page : Pages(sheet)) {
        EXPECT_TRUE(page->GetSafeHwnd()) << "every page's window exists from the start";
        EXPECT_TRUE(m_frame.m_list.Contains(page));
        EXPECT_EQ(page->GetDrive(), 1);
    }
    EXPECT_TRUE(m_frame.m_list.Contains(sheet));
    // The receiver name joins the sheet's caption prefix and the page's tab text with a colon.
    EXPECT_EQ(sheet->m_page2.GetReceiverName(), "Sample Sheet:Page 2");

    // Each page's own poll runs at its period at the distribution manager, on the sheet's drive.
    ASSERT_TRUE(Wait([&] {
        // The page list is rebuilt on each poll of the wait, which succeeds only once every page
        // has seen its own poll answered from drive 1.
        const auto pages = Pages(sheet);
        return std::all_of(pages.begin(), pages.end(), [](CSamplePage* p) { return SawFrom(*p, 1); });
    }));
    for (CSamplePage* page : Pages(sheet)) {
        // The iterator is dereferenced unchecked because the wait above has just proved such a
        // response exists for every page.
        const CAmpResponseToGui& seen = *std::find_if(page->m_seen.begin(), page->m_seen.end(),
                                                      [&](const CAmpResponseToGui& r) { return r.m_code == page->m_pollCode; });
        // Only the period is read back from the job; the other out-parameters are skipped with
        // nullptr.
        WORD period = 0;
        ASSERT_TRUE(m_dist.GetJobInfo(seen.m_jobId, nullptr, &period, nullptr, nullptr));
        EXPECT_EQ(period, 200);
    }
    Screenshot(sheet, "sheet_page1");

    // Picking the Tavro drive restarts every page on it.
    ASSERT_TRUE(kvtest::PickItem(&sheet->GetToolbar().GetSelector(), 1));
    // Selector item 1 corresponds to drive 2, and the caption follows with that drive's name.
    EXPECT_EQ(sheet->GetDrive(), 2);
    EXPECT_EQ(Text(sheet), "Sample Sheet - Drive Tavro");
    for (CSamplePage* page : Pages(sheet)) {
        EXPECT_EQ(page->GetDrive(), 2);
        // Clearing each page's responses means the wait below sees only traffic after the switch,
        // and the drive-1 check after it cannot be met by polls from before.
        page->m_seen.clear();
    }
    ASSERT_TRUE(Wait([&] {
        const auto pages = Pages(sheet);
        return std::all_of(pages.begin(), pages.end(), [](CSamplePage* p) { return SawFrom(*p, 2); });
    }));
    for (CSamplePage* page : Pages(sheet))
        EXPECT_FALSE(SawFrom(*page, 1)) << "the old drive's polls were cancelled";
}

// The label is read only after AreStagesDone reports true, so it reflects the sheet after its
// start-up stages.
TEST_F(SheetTest, TheEnableButtonWritesEnAndTurnsToDisable)
{
    CSampleSheet* sheet = OpenSheet();
    CWnd* button = sheet->GetDlgItem(kSheetEnableButtonId);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(Wait([&] { return sheet->AreStagesDone(); }));
    EXPECT_EQ(Text(button), "ENABLE DRIVE");
    kvtest::Click(button);
    // The label change is awaited rather than read at once, since the click's effect arrives
    // later; the model's EN register on drive 1 is then 1.
    ASSERT_TRUE(Wait([&] { return Text(button) == "DISABLE DRIVE"; }));
    EXPECT_EQ(ModelValue(1, "EN"), 1);
    Screenshot(sheet, "sheet_enabled");
}

// Clicks Send Settings once answered with Cancel and once with interactive mode off, then calls
// ConfirmSendSettings directly with the sheet's own group made to fail.
TEST_F(SheetTest, SendSettingsAsksThenSendsTheSheetsAndEveryPagesGroups)
{
    CSampleSheet* sheet = OpenSheet();
    CWnd* send = sheet->GetDlgItem(kSheetSendButtonId);
    ASSERT_NE(send, nullptr);
    EXPECT_EQ(Text(send), "  Send Settings To Drive  ");

    // No: nothing is sent.
    AfxQueueScriptedAnswer(IDCANCEL);
    kvtest::Click(send);
    EXPECT_TRUE(sheet->m_sentGroups.empty());
    const std::vector<CString> asked = AfxTakeScriptedMessageLog();
    ASSERT_EQ(asked.size(), 1u);
    // Find returning 0 means the logged box text begins with the prompt; the values listed after
    // it are not compared.
    EXPECT_EQ(asked[0].Find("MSGBOX:Press OK to send the following values to the drive:\r\n\r\n"), 0);

    // Scripted: the question is logged, the answer is Yes, every group goes to the drive,
    // which has the sample's registers.
    for (const char* name : {"UA", "UB", "UC", "UD"})
        SetModelValue(1, name, 0);
    // Turning interactive mode off lets the second click go through without a queued answer.
    m_frame.m_list.SetInteractive(0);
    kvtest::Click(send);
    // rfind starting at position 0 is a prefix test on the last logged line.
    EXPECT_EQ(MessageLines().back().rfind("MSGBOX:Press OK to send the following values to the drive:", 0), 0u);
    // The sheet and each page record -1 for this send.
    EXPECT_EQ(sheet->m_sentGroups, std::vector<int>{-1});
    for (CSamplePage* page : {&sheet->m_page1, &sheet->m_page2, &sheet->m_page3})
        EXPECT_EQ(page->m_sentGroups, std::vector<int>{-1});
    // The registers were zeroed before the click, so reaching 42, 101, 102 and 103 can only come
    // from this send.
    ASSERT_TRUE(Wait([&] {
        return ModelValue(1, "UD") == 42 && ModelValue(1, "UA") == 101 && ModelValue(1, "UB") == 102 &&
               ModelValue(1, "UC") == 103;
    }));

    // A sheet group that cannot be sent stops the pages.
    sheet->m_failOwnGroup = true;
    // A 0 result means the send stopped; page 2 still holding only its one earlier entry shows no
    // page was sent after the sheet's group failed.
    EXPECT_EQ(sheet->ConfirmSendSettings(), 0);
    EXPECT_EQ(sheet->m_page2.m_sentGroups.size(), 1u);
}

TEST_F(SheetTest, TabCommands)
{
    CSampleSheet* sheet = OpenSheet();
    struct Case {
        const char* command;
        // The reply buffer's content going in, which shows whether a command replaces, appends to
        // or leaves the reply.
        const char* replyBefore;
        const char* reply;
        int active;  // the tab selected afterwards, -1: not checked
    };
    // Every command returns 1 here, even on error; only the reply reports failure. The keyword's
    // case does not matter, and TabX is accepted like TAB. Rows with active -1 leave the selection
    // unchecked, so the index rows follow one another: 7 and -1 are rejected with tab 0 kept, 2
    // selects the third tab, and a malformed call leaves it there.
    const Case cases[] = {
        {"TAB(\"Page 2\").SENDTOAMP(0)", "", "SUCCESS", -1},
        {"tab(\"Page 3\").PING", "", "PONG", -1},
        {"TabX(\"Page 1\").PING", "", "PONG", -1},
        {"TAB(\"Page 2\")", "", "ERROR:Missing Tabs command.", -1},
        {"TAB(\"Page 9\").PING", "", "ERROR: Invalid tab name \"Page 9\".", -1},
        {"TAB(\"Page 2\").BOGUS", "", "ERROR: Invalid tab command \"BOGUS\".", -1},
        {"TAB(\"Page 2).PING", "", "ERROR:", -1},
        {"SETTABINDEX(7)", "", "ERROR: Invalid SetTab parameter", 0},
        {"SETTABINDEX(-1)", "", "ERROR: Invalid SetTab parameter", 0},
        {"SETTABINDEX(2)", "", "SUCCESS", 2},
        {"SETTABINDEX(", "", "ERROR:", 2},
        {"SETTAB(\"Page 1\")", "before", "before", 0},
        {"settab(\"Page 2\")", "", "", 1},
        {"SETTAB(\"Nope\")", "", "ERROR: Invalid tab name \"Nope\".", 1},
        {"LISTTABS", "", "Page 1\r\nPage 2\r\nPage 3", -1},
        {"LISTTABS", "Tabs:", "Tabs:Page 1\r\nPage 2\r\nPage 3", -1},
    };
    for (const Case& c : cases) {
        // SETTAB leaves the reply as it was on success, as the "before" row shows, while LISTTABS
        // appends the names joined by CRLF, as the "Tabs:" row shows.
        CString reply = c.replyBefore;
        EXPECT_EQ(sheet->ExecuteCommand(c.command, reply), 1) << c.command;
        // The bare "ERROR:" marker accepts any parser error text, so only the six-character prefix
        // is compared.
        if (CString(c.reply) == "ERROR:") {
            EXPECT_EQ(reply.Left(6), "ERROR:") << c.command;
        } else {
            EXPECT_EQ(reply, c.reply) << c.command;
        }
        if (c.active >= 0) {
            EXPECT_EQ(sheet->GetActiveIndex(), c.active) << c.command;
        }
    }
    // Only the first row sent anything through page 2, with group 0.
    EXPECT_EQ(sheet->m_page2.m_sentGroups, std::vector<int>{0});

    // Through the command router's window-command form; other commands reach the dialog.
    EXPECT_EQ(Run("SAMPLESHEET.TAB(\"Page 1\").SENDTOAMP(4)"), "SUCCESS");
    // The router strips the SAMPLESHEET. prefix and hands the rest to the sheet, so the TAB form
    // reaches page 1 with group 4.
    EXPECT_EQ(sheet->m_page1.m_sentGroups, std::vector<int>{4});
    // SENDTOAMP without TAB goes to the sheet itself, and page 3 receives the same group.
    EXPECT_EQ(Run("SAMPLESHEET.SENDTOAMP(5)"), "SUCCESS");
    EXPECT_EQ(sheet->m_sentGroups, std::vector<int>{5});
    EXPECT_EQ(sheet->m_page3.m_sentGroups, std::vector<int>{5});

    // A page's tab text can change; commands then address the new text, read back to 99 characters.
    const int active = sheet->GetActiveIndex();
    // Page 2 is still the same object after its tab is renamed, so TAB("Feedback") reaches it;
    // PING selects nothing, as the unchanged active index shows.
    CGuiUpdatePpg::SetTabText(&sheet->m_page2, "Feedback");
    EXPECT_EQ(CGuiUpdatePpg::GetTabText(&sheet->m_page2), "Feedback");
    EXPECT_EQ(Run("SAMPLESHEET.TAB(\"Feedback\").PING"), "PONG");
    EXPECT_EQ(sheet->GetActiveIndex(), active);
    // A 120-character text reads back cut to its first 99 characters.
    CGuiUpdatePpg::SetTabText(&sheet->m_page2, CString('x', 120));
    EXPECT_EQ(CGuiUpdatePpg::GetTabText(&sheet->m_page2), CString('x', 99));
}

// Checks that the active index is stored under TABSAVE/CSampleSheet on close and read back on the
// next open.
TEST_F(SheetTest, ASheetReopensOnTheTabItWasClosedOn)
{
    CSampleSheet* sheet = OpenSheet();
    // Waiting until no tab is pending keeps the SelectPage below from coming before the sheet's
    // own pending selection.
    ASSERT_TRUE(Wait([&] { return sheet->GetPendingTab() == -1; }));
    ASSERT_EQ(sheet->SelectPage(&sheet->m_page3), 1);
    kvtest::CloseWindow(sheet);
    // Closing finishes later; s_alive reaching 0 means no sheet is left.
    ASSERT_TRUE(Wait([] { return CSampleSheet::s_alive == 0; }));
    // 2 is page 3's index, the one selected before closing.
    EXPECT_EQ(AfxGetProfileInt("TABSAVE", "CSampleSheet", 0), 2u);
    EXPECT_EQ(m_frame.m_list.GetCount(), 0) << "the pages left the list with the sheet";

    sheet = OpenSheet();
    // The saved index is applied after the window is made, hence a wait rather than an immediate
    // check.
    ASSERT_TRUE(Wait([&] { return sheet->GetActiveIndex() == 2; }));
    EXPECT_EQ(VisiblePage(sheet), &sheet->m_page3);
    Screenshot(sheet, "sheet_page3");
    kvtest::CloseWindow(sheet);
    ASSERT_TRUE(Wait([] { return CSampleSheet::s_alive == 0; }));

    // A remembered tab the sheet does not have opens the first.
    AfxWriteProfileInt("TABSAVE", "CSampleSheet", 7);
    sheet = OpenSheet();
    ASSERT_TRUE(Wait([&] { return sheet->GetPendingTab() == -1; }));
    EXPECT_EQ(sheet->GetActiveIndex(), 0);
    EXPECT_EQ(VisiblePage(sheet), &sheet->m_page1);
}

// The tab control is the sheet's standard one in multi-line style. The stock OK, Cancel, Apply and
// Help buttons exist but stay hidden.
TEST_F(SheetTest, TabsKeysAndPageArea)
{
    CSampleSheet* sheet = OpenSheet();
    ASSERT_TRUE(Wait([&] { return sheet->GetPendingTab() == -1; }));
    CTabCtrl* tabs = sheet->GetTabControl();
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->GetDlgCtrlID(), AFX_IDC_TAB_CONTROL);
    EXPECT_TRUE(tabs->GetStyle() & TCS_MULTILINE);
    for (int id : {IDOK, IDCANCEL, ID_APPLY_NOW, IDHELP}) {
        ASSERT_NE(sheet->GetDlgItem(id), nullptr) << id;
        EXPECT_FALSE(sheet->GetDlgItem(id)->IsWindowVisible()) << id;
    }

    // A click on a tab shows its page in the page area, below the tabs and the panel.
    CRect second;
    ASSERT_TRUE(tabs->GetItemRect(1, &second));
    // Clicking the centre of tab 1's rectangle goes through the tab control's own hit test, not
    // through a select call.
    kvtest::ClickAt(tabs, second.CenterPoint());
    EXPECT_EQ(sheet->GetActiveIndex(), 1);
    EXPECT_EQ(VisiblePage(sheet), &sheet->m_page2);
    Settle();
    CRect page, tabArea, panel;
    sheet->m_page2.GetWindowRect(&page);
    tabs->GetWindowRect(&tabArea);
    sheet->m_panel.GetWindowRect(&panel);
    // The page starts below a tab's height from the control's top and ends within it, so the page
    // lies inside the tab control's area.
    EXPECT_GT(page.top, tabArea.top + second.Height() - 1);
    EXPECT_LE(page.bottom, tabArea.bottom);
    EXPECT_LE(panel.bottom, tabArea.top) << "the top panel sits above the tabs";
    EXPECT_EQ(CRect(sheet->GetPageRect()).Width(), page.Width());

    // Ctrl+Tab, Ctrl+Page Down and Ctrl+Page Up from a control of the page; Tab alone does not change the page.
    CWnd* edit = sheet->m_page2.GetDlgItem(9221);
    // The true argument holds Ctrl, and Ctrl+Tab moves from index 1 to 2.
    kvtest::PressKey(edit, VK_TAB, true);
    EXPECT_EQ(sheet->GetActiveIndex(), 2);
    // Ctrl+Page Down from the last tab wraps to 0, and Ctrl+Page Up from 0 wraps back to 2.
    kvtest::PressKey(sheet->m_page3.GetDlgItem(9231), VK_NEXT, true);
    EXPECT_EQ(sheet->GetActiveIndex(), 0) << "wraps round";
    kvtest::PressKey(sheet->m_page1.GetDlgItem(9211), VK_PRIOR, true);
    EXPECT_EQ(sheet->GetActiveIndex(), 2);
    kvtest::PressKey(sheet->m_page3.GetDlgItem(9231), VK_TAB);
    EXPECT_EQ(sheet->GetActiveIndex(), 2);
    EXPECT_EQ(VisiblePage(sheet), &sheet->m_page3);
}

// Adding a page the sheet already holds is ignored both before the window exists and after, when
// the tab control also keeps three items.
TEST_F(SheetTest, TheSamePageAddedTwiceGivesOneTab)
{
    CSampleSheet unopened;
    unopened.AddPage(&unopened.m_page2);
    EXPECT_EQ(unopened.GetPageCount(), 3);

    CSampleSheet* sheet = OpenSheet();
    sheet->AddPage(&sheet->m_page1);
    EXPECT_EQ(sheet->GetPageCount(), 3);
    EXPECT_EQ(sheet->GetTabControl()->GetItemCount(), 3);
}

// Each child gets the next id from its owner, counting 0, 1, 2, and reports its close once: 1 for
// OK, 2 for Cancel, 8 for closing the window.
TEST_F(SheetTest, ChildDialogsTellTheirOwnerHowTheyClosedOnce)
{
    CSampleDriveDlg* owner = OpenSample();
    ASSERT_NE(owner, nullptr);
    // Children are allocated on the heap and handed to the owner; s_alive reaching 0 shows they
    // are destroyed after closing without the test deleting them.
    auto* ok = new CSampleChildDlg(owner);
    EXPECT_EQ(owner->AddChildDialog(ok), 0);
    EXPECT_TRUE(ok->IsWindowVisible());
    Screenshot(ok, "child_dialog");
    kvtest::Click(ok->GetDlgItem(IDOK));
    EXPECT_EQ(owner->m_childCodes, std::vector<int>{1});

    auto* cancel = new CSampleChildDlg(owner);
    EXPECT_EQ(owner->AddChildDialog(cancel), 1);
    kvtest::Click(cancel->GetDlgItem(IDCANCEL));
    auto* closed = new CSampleChildDlg(owner);
    EXPECT_EQ(owner->AddChildDialog(closed), 2);
    kvtest::CloseWindow(closed);
    EXPECT_EQ(owner->m_childCodes, (std::vector<int>{1, 2, 8}));
    EXPECT_EQ(owner->GetChildDialogCount(), 0);
    EXPECT_EQ(CSampleChildDlg::s_alive, 0);

    // Entries that fail their check keep the dialog open and tell nothing.
    auto* invalid = new CSampleChildDlg(owner);
    EXPECT_EQ(owner->AddChildDialog(invalid), 3);
    // A failing exchange on OK keeps the dialog open and adds no code.
    invalid->m_failExchange = true;
    kvtest::Click(invalid->GetDlgItem(IDOK));
    EXPECT_TRUE(invalid->GetSafeHwnd());
    EXPECT_EQ(owner->m_childCodes.size(), 3u);

    // A child that cannot be made gets no id and the counter stays.
    AfxRegisterDialogTemplates("DIALOG 9301 0 0 10 10 \"x\"\nEND\n");
    class CMissing : public CQvxUpdateChildDlg {
    public:
        explicit CMissing(CGuiUpdateDlg* owner) : CQvxUpdateChildDlg(9399, owner, 1) {}
    } missing(owner);
    EXPECT_EQ(owner->AddChildDialog(&missing), -1);
    // The failed child took no id, so this one gets 4, following ids 0 to 3.
    EXPECT_EQ(owner->AddChildDialog(new CSampleChildDlg(owner)), 4);

    // The owner closing closes the children left, without telling it again.
    const std::vector<int> told = owner->m_childCodes;
    // With unsent settings the owner asks before closing; the No keeps the owner open, though its
    // children are already gone by then.
    owner->m_unsentSettings = 1;
    AfxQueueScriptedAnswer(IDNO);  // the owner stays, its children are gone already
    kvtest::CloseWindow(owner);
    EXPECT_EQ(CSampleChildDlg::s_alive, 0);
    EXPECT_EQ(owner->GetChildDialogCount(), 0);
    EXPECT_EQ(owner->m_childCodes, told);
    // Clearing the flag lets the second close go through without asking.
    owner->m_unsentSettings = 0;
    kvtest::CloseWindow(owner);
    EXPECT_EQ(CSampleDriveDlg::s_alive, 0);
}

TEST_F(SheetTest, PageSizeBottomPanelAndASendButtonAlone)
{
    class CSizedSheet : public CSampleSheet {
    public:
        // Configures the sheet before its window exists: fixed page size, no top panel, a bottom
        // panel and the Send button alone.
        CSizedSheet()
        {
            // The 480 by 260 size is checked on page 1 at creation and on page 3 after it is
            // selected.
            SetPageSize(480, 260);
            SetTopPanel(nullptr, 0);
            SetBottomPanel(&m_panel, kSamplePanelTemplate);
            SetButtons(kSheetSendButton);
        }
    };
    auto* sheet = new CSizedSheet;
    ASSERT_TRUE(sheet->CreateGuiWindow(1));
    CRect page;
    sheet->m_page1.GetWindowRect(&page);
    EXPECT_EQ(page.Width(), 480);
    EXPECT_EQ(page.Height(), 260);
    ASSERT_TRUE(sheet->SelectPage(&sheet->m_page3));
    sheet->m_page3.GetWindowRect(&page);
    EXPECT_EQ(page.Width(), 480) << "a page shown later takes the same area";
    EXPECT_EQ(page.Height(), 260);

    CWnd* send = sheet->GetDlgItem(kSheetSendButtonId);
    ASSERT_NE(send, nullptr);
    // Since only kSheetSendButton was given, the enable button is never created.
    EXPECT_EQ(sheet->GetDlgItem(kSheetEnableButtonId), nullptr);
    CRect sendRect, panel, tabs, client;
    send->GetWindowRect(&sendRect);
    sheet->m_panel.GetWindowRect(&panel);
    sheet->GetTabControl()->GetWindowRect(&tabs);
    EXPECT_EQ(sendRect.right, tabs.right) << "the Send button ends at the tabs' right edge";
    EXPECT_GE(panel.top, sendRect.bottom) << "the bottom panel sits under the buttons";
    sheet->GetClientRect(&client);
    // The client rectangle is converted to screen coordinates so it compares with the window
    // rectangles above.
    sheet->ClientToScreen(&client);
    EXPECT_LE(panel.bottom, client.bottom);
    Screenshot(sheet, "sheet_sized");
}

// Exit asks every open window; a page with unsent changes asks in the name of the window the
// user sees, its sheet, not under a page's missing name.
TEST_F(SheetTest, APagesAbandonQuestionIsTitledWithItsSheet)
{
    CSampleSheet* sheet = OpenSheet();
    ASSERT_NE(sheet, nullptr);
    sheet->m_page2.m_unsent = true;
    // With scripted mode off, CanClose shows a real box, which is answered with No and recorded
    // into shown. Both are reset straight after, so later boxes are not answered this way.
    AfxSetScriptedMode(FALSE);
    kvtest::ShownBox shown;
    kvtest::AnswerNextShownBox(IDNO, &shown);
    const int answer = sheet->m_page2.CanClose();
    kvtest::AnswerNextShownBox(0, nullptr);
    AfxSetScriptedMode(TRUE);
    // 0 from CanClose means the page refuses to close after the No.
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(shown.caption, "Sample Sheet - Drive Kreln");
    sheet->m_page2.m_unsent = false;
}

TEST_F(SheetTest, ClosingAllWindowsClosesAPageWithItsSheetAndNeverOnItsOwn)
{
    CSampleSheet* sheet = OpenSheet();
    ASSERT_NE(sheet, nullptr);
    sheet->m_page2.m_unsent = true;
    // Empties the scripted log before the real box is shown.
    AfxTakeScriptedMessageLog();
    // A real box, as the user meets it: its own message loop runs the other windows' closes meanwhile.
    AfxSetScriptedMode(FALSE);
    kvtest::ShownBox shown;
    kvtest::AnswerNextShownBox(IDYES, &shown);
    // The Yes answer lets page 2's unsent changes go, so the sheet and all its pages can close.
    m_frame.m_list.CloseAllItems();
    // The result is kept before the answerer and scripted mode are reset, so both are restored
    // even when the wait fails.
    const bool closed = Wait([] { return CSampleSheet::s_alive == 0; });
    kvtest::AnswerNextShownBox(0, nullptr);
    AfxSetScriptedMode(TRUE);
    EXPECT_TRUE(closed);
    EXPECT_EQ(shown.where.Width(), 0) << "a page asked on its own";
    EXPECT_TRUE(m_frame.m_list.IsEmpty());
}
