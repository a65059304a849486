// The terminal on the demo link, used as a user does: type a line, press
// Send, read the reply view.
#include "app/AppPaths.h"
#include "app/HtmlTutorialDlg.h"
#include "app/tests/AppTestFixture.h"
#include "app/tools/QvxTerminalDlg.h"
#include "framework/GuiUpdateList.h"
#include "framework/QvxGuiToolbarCB.h"
#include "comm/trace/CommManagerTraceClientList.h"
#include "platform/core/IniFile.h"
#include "resources/ids/TerminalIds.h"
#include "testing/WindowShot.h"
#include "platform/ui/DialogTemplate.h"

namespace {
// Frame command the fixture sends to open a terminal; OpenTerminal then looks for the new window
// in the frame's update list.
constexpr UINT kTerminalCommand = 32799;
// Frame command that opens the filters window for the index test; that window is then found in the
// update list by its GUI name.
constexpr UINT kFiltersCommand = 32838;

// Before each test the fixture starts the application and opens the demo link, so every terminal
// opened here talks to the demo drives.
class TerminalTest : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        ASSERT_TRUE(Start());
        // Choosing File|Demo opens the demo link; the next assert checks that the link is open,
        // since every test sends lines to a drive.
        ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&File|&Demo"));
        ASSERT_TRUE(Frame()->IsCommOpen());
    }
    // Sends the open command and returns the first terminal in update-list order, or null if there
    // is none. If another terminal were already open earlier in the list, that one would be
    // returned instead.
    CQvxTerminalDlg* OpenTerminal()
    {
        Frame()->SendMessage(WM_COMMAND, kTerminalCommand);
        for (POSITION pos = Frame()->GetUpdateList()->GetHeadPosition(); pos;)
            if (auto* terminal = dynamic_cast<CQvxTerminalDlg*>(Frame()->GetUpdateList()->GetNext(pos)))
                return terminal;
        return nullptr;
    }
    // Types the line into the command box and presses Send.
    static void Send(CQvxTerminalDlg* terminal, const char* line)
    {
        CWnd* box = terminal->GetDlgItem(IDC_TERMINAL_COMMAND);
        // Clearing the box first makes the typed text the whole line, whatever the box held
        // before.
        box->SetWindowText("");
        kvtest::TypeText(box, line);
        kvtest::Click(terminal->GetDlgItem(IDC_TERMINAL_SEND));
    }
    // True once the text appears anywhere in the reply view, so text left from an earlier reply
    // also satisfies it; callers clear the view with cls: or search from a mark where that
    // matters.
    bool WaitForText(CQvxTerminalDlg* terminal, const char* text)
    {
        return Wait([&] { return terminal->GetResponseText().Find(text) >= 0; });
    }
    // Sends the index write, then in a line of its own the indexed read; the value the read shows.
    std::string ReadEntry(CQvxTerminalDlg* terminal, int index)
    {
        Send(terminal, ("WFI " + std::to_string(index)).c_str());
        // Matching up to the carriage return selects the drive's reply line, not the echo, which
        // ends in ']'. It also keeps index 1 from matching a reply for index 10.
        EXPECT_TRUE(WaitForText(terminal, ("WFI " + std::to_string(index) + "\r").c_str()));
        // cls: empties the view, so the searches below see only the read's echo and its reply.
        Send(terminal, "cls:");
        Send(terminal, "WFC");
        // The echo reads '[name:WFC]', with no space, so a 'WFC ' found after the first ']' can
        // only be the reply. While the reply is absent, Find returns -1, which is never greater
        // than the position of ']'.
        EXPECT_TRUE(Wait([&] { return terminal->GetResponseText().Find("WFC ") > terminal->GetResponseText().Find("]"); }));
        const std::string text = terminal->GetResponseText().GetString();
        // The value starts four characters past the last 'WFC ', just after the space. For
        // example, 'A:WFC 12\r\n' gives '12'. If no line end follows, find_first_of returns npos
        // and substr takes the rest.
        const size_t value = text.rfind("WFC ") + 4;
        return text.substr(value, text.find_first_of("\r\n", value) - value);
    }
    static CString Ini(const char* key)
    {
        char value[32] = {};
        GetPrivateProfileString("TERMINAL", key, "<none>", value, sizeof value, AfxGetAppPaths().userIni);
        return value;
    }
};
}  // namespace

TEST_F(TerminalTest, OpensByCommandSendsALineAndShowsTheReply)
{
    CQvxTerminalDlg* terminal = OpenTerminal();
    ASSERT_NE(nullptr, terminal);
    EXPECT_EQ("Terminal Window", terminal->GetItemName());
    const CString drive = terminal->GetDriveName();
    ASSERT_FALSE(drive.IsEmpty());

    Send(terminal, "VER");
    // A sent line is echoed as the drive name and the line in brackets.
    EXPECT_TRUE(WaitForText(terminal, "[" + drive + ":VER]")) << terminal->GetResponseText().GetString();
    // The leading newline separates the drive's reply, which starts a line with the name, the
    // command and a space, from the bracketed echo.
    ASSERT_TRUE(WaitForText(terminal, "\n" + drive + ":VER ")) << terminal->GetResponseText().GetString();
    EXPECT_LT(terminal->GetResponseText().Find(":SSA"), 0) << "the window's own status polls are not shown";
    CString box;
    terminal->GetDlgItem(IDC_TERMINAL_COMMAND)->GetWindowText(box);
    EXPECT_EQ("", box) << "sending clears the command box";

    Send(terminal, "QQQQ 1");
    // The parser's error is accepted with either line ending.
    EXPECT_TRUE(WaitForText(terminal, "Command syntax invalid.\r\n") || WaitForText(terminal, "Command syntax invalid.\n"));
    Screenshot(terminal, "terminal-demo");
}

// A drive entering a fault raises one alert naming the drive, however long the
// fault lasts; the next fault after it cleared raises another.
TEST_F(TerminalTest, ADriveFaultRaisesOneAlertPerFault)
{
    CQvxTerminalDlg* terminal = OpenTerminal();
    ASSERT_NE(nullptr, terminal);
    const CString drive = terminal->GetDriveName();
    // Alerts are keyed per drive: for a drive named A the key is 'DRIVE_FAULT_A', so counting this
    // key ignores alerts from other drives.
    const CString key = "DRIVE_FAULT_" + drive;
    // A nonzero SSF value puts the demo drive into fault, as the waits below rely on.
    Send(terminal, "SSF 1");
    ASSERT_TRUE(Wait([&] { return CountAlerts(key) == 1; })) << "an alert of the drive's fault";
    for (const CFaultLogItem& alert : Alerts()) {
        if (alert.m_key == key) {
            // Find must return 0, not merely a position: the drive tag has to begin the alert
            // text.
            EXPECT_EQ(0, alert.m_text.Find("[Drive:" + drive + "] ")) << alert.m_text.GetString();
        }
    }
    // The drive's state is read every 200 ms: a second alert would have come by now.
    AfxPumpMessagesUntil([] { return false; }, 1000);
    // After a second of message pumping the same fault has still raised only one alert.
    EXPECT_EQ(1, CountAlerts(key));
    Send(terminal, "SSF 0");
    // The next fault counts only after the frame has seen the drive leave the fault state; sending
    // SSF 2 earlier would just continue the same fault.
    ASSERT_TRUE(Wait([&] { return Frame()->GetUpdateList()->GetDriveState(terminal->GetDrive()) != kDriveFault; }));
    Send(terminal, "SSF 2");
    // A new nonzero value after the clear is a new fault, so a second alert is expected.
    EXPECT_TRUE(Wait([&] { return CountAlerts(key) == 2; })) << CountAlerts(key);
}

TEST_F(TerminalTest, DrivePrefixSwitchesTheWindowAndAnUnknownDriveSendsNothing)
{
    CQvxTerminalDlg* terminal = OpenTerminal();
    ASSERT_NE(nullptr, terminal);
    CList<CDriveAssignment> assignments;
    m_app->GetDriveAssignments(assignments);
    // At least two drives are needed so that switching to the second one can be observed.
    ASSERT_GE(assignments.GetCount(), 2);
    // FindIndex(1) gives the second assignment in list order.
    const CDriveAssignment second = assignments.GetAt(assignments.FindIndex(1));

    CString line;
    // A numeric prefix addresses a drive by its link address; for address 2 the line is '2:VER',
    // and the window switches to that drive before sending.
    line.Format("%d:VER", second.m_address);
    Send(terminal, line);
    EXPECT_EQ(second.m_address, terminal->GetDrive());
    EXPECT_EQ(second.m_name, terminal->GetDriveName());
    EXPECT_TRUE(WaitForText(terminal, "[" + second.m_name + ":VER]")) << terminal->GetResponseText().GetString();

    // The pending count is taken here so the refused lines below can be shown to submit nothing.
    const int pending = terminal->GetPendingCount();
    Send(terminal, "9:VER");
    EXPECT_EQ(second.m_address, terminal->GetDrive()) << "drive unchanged";
    EXPECT_TRUE(WaitForText(terminal, "Drive \"9\" is not on the link; nothing was sent."));
    EXPECT_EQ(pending, terminal->GetPendingCount()) << "nothing submitted";

    // A slip in the number is no drive, not the drive of its leading digits.
    line.Format("%dO:VER", assignments.GetHead().m_address);
    // If the first address is 1, the line is '1O:VER' with a letter O, and it must not be read as
    // drive 1.
    Send(terminal, line);
    EXPECT_EQ(second.m_address, terminal->GetDrive()) << "drive unchanged";
    EXPECT_TRUE(WaitForText(terminal, "Invalid terminal command")) << terminal->GetResponseText().GetString();
    EXPECT_EQ(pending, terminal->GetPendingCount()) << "nothing submitted";
}

TEST_F(TerminalTest, LocalWordsInAnyCase)
{
    CQvxTerminalDlg* terminal = OpenTerminal();
    ASSERT_NE(nullptr, terminal);
    // Each case pairs a typed line with the whole view after a cls:, so the expected text includes
    // the echo as well as the local reply.
    struct Case {
        const char* line;
        const char* shown;
    };
    // The cases run in order and depend on each other: the second filter+:SSA finds SSA already
    // added, and the flags checked after the loop come from hex-: and Tsr+:.
    const Case cases[] = {
        {"?:TSR", "[?:TSR]\r\nTSR=$5272\r\n"},
        {"?:tsr", "[?:tsr]\r\ntsr=$5272\r\n"},
        {"?:", "[?:]\r\n=$0000\r\n"},
        {"HEX+:", "[HEX+:]\r\nDisplay as hex ON\r\n"},
        {"hex-:", "[hex-:]\r\nDisplay as hex OFF\r\n"},
        {"Tsr+:", "[Tsr+:]\r\nDisplay timestamp ON\r\n"},
        {"filter+:", "[filter+:]\r\n"},
        {"filter+:SSA", "[filter+:SSA]\r\nFilter \"SSA\" added.\r\n"},
        {"FILTER+:SSA", "[FILTER+:SSA]\r\nFilter \"SSA\" already added.\r\n"},
        {"filter-:MOD", "[filter-:MOD]\r\nFilter \"MOD\" not found.\r\n"},
        {"trace:hello", "[trace:hello]\r\nhello\r\n"},
        {"trace-:", "[trace-:]\r\nTrace OFF\r\n"},
        {"nosuch:word", "[nosuch:word]\r\nInvalid terminal command \"nosuch:word\".\r\n"},
    };
    for (const Case& c : cases) {
        // cls: is run directly rather than typed, so before each case the view holds only its
        // echo.
        terminal->ExecuteLine("cls:");
        Send(terminal, c.line);
        CString shown = terminal->GetResponseText();
        // Line endings are normalised on both sides, so a view that uses bare newlines still
        // compares equal.
        shown.Replace("\r\n", "\n");
        CString expected = CString("[cls:]\r\n") + c.shown;
        expected.Replace("\r\n", "\n");
        EXPECT_EQ(expected, shown) << c.line;
    }
    // Net state after the cases: hex display ended OFF, timestamp ON, and SSA is the only filter
    // left.
    EXPECT_EQ(0, terminal->GetShowHex());
    EXPECT_EQ(1, terminal->GetShowTSR());
    EXPECT_EQ(1, terminal->GetFilterCount());

    // hex+ without its colon is a drive command line, which the parser refuses.
    terminal->ExecuteLine("cls:");
    Send(terminal, "hex+");
    EXPECT_GE(terminal->GetResponseText().Find("Command syntax invalid."), 0);
    // The refused line leaves the flag as the cases left it, OFF.
    EXPECT_EQ(0, terminal->GetShowHex());
}

TEST_F(TerminalTest, FlagsAreWrittenOnlyWhenTheyChange)
{
    CQvxTerminalDlg* terminal = OpenTerminal();
    ASSERT_NE(nullptr, terminal);
    Send(terminal, "hex-:");
    EXPECT_EQ("<none>", Ini("ShowHex")) << "an unchanged flag is not written";
    Send(terminal, "hex+:");
    EXPECT_EQ("1", Ini("ShowHex"));
    Send(terminal, "tsr+:");
    EXPECT_EQ("1", Ini("ShowTSR"));
    Send(terminal, "hex-:");
    EXPECT_EQ("0", Ini("ShowHex"));

    // A new terminal starts with the stored flags.
    Send(terminal, "hex+:");
    kvtest::CloseWindow(terminal);
    // Waiting for an empty update list makes sure the first terminal is gone, so OpenTerminal
    // returns the new one.
    ASSERT_TRUE(Wait([&] { return Frame()->GetUpdateList()->IsEmpty(); }));
    CQvxTerminalDlg* again = OpenTerminal();
    ASSERT_NE(nullptr, again);
    // ShowHex was last set ON before closing, and ShowTSR ON earlier; the new terminal takes both
    // from the ini.
    EXPECT_EQ(1, again->GetShowHex());
    EXPECT_EQ(1, again->GetShowTSR());
}

TEST_F(TerminalTest, HistoryKeepsEachLineOnceLatestOnTop)
{
    CQvxTerminalDlg* terminal = OpenTerminal();
    ASSERT_NE(nullptr, terminal);
    // VER is sent twice; the second send moves it to the top instead of adding a duplicate,
    // leaving three entries in the order ?:X, VER, MOD.
    for (const char* line : {"VER", "MOD", "VER", "?:X"})
        Send(terminal, line);
    CComboBox& box = terminal->GetCommandBox();
    ASSERT_EQ(3, box.GetCount());
    CString first, second, third;
    box.GetLBText(0, first);
    box.GetLBText(1, second);
    box.GetLBText(2, third);
    EXPECT_EQ("?:X", first);
    EXPECT_EQ("VER", second);
    EXPECT_EQ("MOD", third);
}

TEST_F(TerminalTest, RouterLinesAndWindowTextCommands)
{
    CQvxTerminalDlg* terminal = OpenTerminal();
    ASSERT_NE(nullptr, terminal);
    // The text after the x: prefix runs as a command line: the view shows the received text and
    // then the command's reply.
    Send(terminal, "x:TERMINAL.hello there");
    CString shown = terminal->GetResponseText();
    shown.Replace("\r\n", "\n");
    EXPECT_GE(shown.Find("Received command: hello there\n"), 0) << shown.GetString();
    EXPECT_GE(shown.Find("Terminal displayed string.\n"), 0) << shown.GetString();

    CString reply;
    // The same TERMINAL. command run as a script line returns 1 and gives the reply text alone.
    EXPECT_EQ(1, m_app->ExecuteCommandLine("TERMINAL.from a script", reply));
    EXPECT_EQ("Terminal displayed string.", reply);

    // A wizard line is taken by the wizard's queue, so the terminal reports no error.
    terminal->ExecuteLine("cls:");
    Send(terminal, "GUI: WIZ:NEXTPAGE");
    shown = terminal->GetResponseText();
    EXPECT_LT(shown.Find("Invalid terminal command"), 0) << shown.GetString();
    // The wizard queue holds only the text after 'WIZ:', so a single queued NEXTPAGE shows the
    // line reached it.
    const CStringList& queued = Frame()->GetTutorial().GetBrowser().m_tutorialCommands;
    ASSERT_EQ(1, queued.GetCount());
    EXPECT_EQ("NEXTPAGE", queued.GetHead());
}

TEST_F(TerminalTest, TraceShowsOnlyItsDriveAndAppliesFilters)
{
    CQvxTerminalDlg* terminal = OpenTerminal();
    ASSERT_NE(nullptr, terminal);
    CCommManager& manager = Frame()->GetCommManager();
    Send(terminal, "trace+:");
    Send(terminal, "TRACE+:");
    // Turning trace on a second time leaves it on.
    EXPECT_EQ(1, terminal->IsTraceOn());
    Send(terminal, "filter+:SSA");

    // Frames as the link thread would trace them: this drive, another, a filtered code.
    const BYTE mine = static_cast<BYTE>(terminal->GetDrive());
    // The second AddItem argument is 1 for the frame later shown as TX and 0 for the frames shown
    // as RX.
    terminal->AddItem(CAmpMsg(mine, static_cast<WORD>(MnemonicToCode("VER")), 0x1C2, 2), 1);
    terminal->AddItem(CAmpMsg(static_cast<BYTE>(mine + 1), static_cast<WORD>(MnemonicToCode("MOD")), 5, 1), 0);
    terminal->AddItem(CAmpMsg(mine, static_cast<WORD>(MnemonicToCode("SSA")), 5, 1), 0);
    terminal->AddItem(CAmpMsg(mine, static_cast<WORD>(MnemonicToCode("CS")), 0x12, 1), 0);
    // The absence checks below mean something only once the frames have been shown, so the test
    // waits for the line of the last frame added.
    ASSERT_TRUE(WaitForText(terminal, "TRACE RX: CS $12"));
    CString shown = terminal->GetResponseText();
    // 0x1C2 is shown after '$' as four lower-case hex digits.
    EXPECT_GE(shown.Find("TRACE TX: VER $01c2"), 0) << shown.GetString();
    // Nothing here types MOD, so any MOD in the view could only come from the other drive's frame.
    EXPECT_LT(shown.Find("MOD"), 0) << "another drive's frame is dropped";
    EXPECT_LT(shown.Find("TRACE RX: SSA"), 0) << "a filtered code is dropped";

    Send(terminal, "trace-:");
    EXPECT_EQ(0, terminal->IsTraceOn());
    // A second trace-: still reports Trace OFF.
    Send(terminal, "trace-:");
    EXPECT_GE(terminal->GetResponseText().Find("Trace OFF"), 0);
    (void)manager;
}

TEST_F(TerminalTest, RepliesFollowTheDisplayFlags)
{
    CQvxTerminalDlg* terminal = OpenTerminal();
    ASSERT_NE(nullptr, terminal);
    const CString drive = terminal->GetDriveName();
    Send(terminal, "VER");
    // By default the reply is decimal: 416.
    ASSERT_TRUE(WaitForText(terminal, "\n" + drive + ":VER 416"));
    Send(terminal, "hex+:");
    Send(terminal, "VER");
    // With hex display on, the same value is shown as eight hex digits: 0x1A0 is 416, so
    // '$000001a0'.
    ASSERT_TRUE(WaitForText(terminal, "\n" + drive + ":VER $000001a0")) << terminal->GetResponseText().GetString();
}

TEST_F(TerminalTest, OpensByNameThroughTheRouter)
{
    CString reply;
    m_app->ExecuteCommandLine("OPENGUI(\"TERMINAL\")", reply);
    EXPECT_EQ("SUCCESS", reply);
    // The router opens exactly one window, so the head of the update list is the terminal.
    ASSERT_EQ(1, static_cast<int>(Frame()->GetUpdateList()->GetCount()));
    auto* terminal = dynamic_cast<CQvxTerminalDlg*>(Frame()->GetUpdateList()->GetHead());
    ASSERT_NE(nullptr, terminal);
    Send(terminal, "VER");
    EXPECT_TRUE(WaitForText(terminal, ":VER 416"));
}

TEST_F(TerminalTest, KeysTypedIntoTheReplyViewGoToTheCommandBox)
{
    CQvxTerminalDlg* terminal = OpenTerminal();
    ASSERT_NE(nullptr, terminal);
    Send(terminal, "?:A");
    CWnd* view = terminal->GetDlgItem(IDC_TERMINAL_RESPONSE);
    // The view's text is saved before typing, to prove afterwards that the view was not changed.
    const CString before = terminal->GetResponseText();
    kvtest::TypeText(view, "VE");
    view->SendMessage(WM_CHAR, 0x08);  // a backspace is not printable: dropped
    kvtest::TypeText(view, "R");
    CString box;
    // Characters typed into the view are forwarded to the command box, so V, E and R join into
    // VER; the dropped backspace does not delete the E.
    ASSERT_TRUE(Wait([&] {
        terminal->GetDlgItem(IDC_TERMINAL_COMMAND)->GetWindowText(box);
        return box == "VER";
    })) << box.GetString();
    EXPECT_EQ(before, terminal->GetResponseText()) << "the read-only view takes no character";
}

// Alt+S typed in the command box opens the main window's Setup menu, as it does
// there, and the line keeps what was typed before.
TEST_F(TerminalTest, AltSOpensTheMainWindowsSetupMenuAndTypesNothing)
{
    CQvxTerminalDlg* terminal = OpenTerminal();
    ASSERT_NE(nullptr, terminal);
    CWnd* box = terminal->GetDlgItem(IDC_TERMINAL_COMMAND);
    kvtest::TypeText(box, "VE");
    kvtest::PressMenuKey(terminal, 'S', true);
    EXPECT_EQ(kvtest::OpenMenuTitle(Frame()), "&Setup");
    // Esc closes the opened menu before the box is read back.
    kvtest::PressMenuKey(Frame(), VK_ESCAPE);
    CString line;
    box->GetWindowText(line);
    // 'VE' unchanged shows that the S key was not typed into the box.
    EXPECT_EQ("VE", line);
}

TEST_F(TerminalTest, GuiStressTestTypesItsLines)
{
    CQvxTerminalDlg* terminal = OpenTerminal();
    ASSERT_NE(nullptr, terminal);
    // A fixed seed makes the random choices the same on every run.
    std::srand(7);
    for (int i = 0; i < 200; ++i)
        terminal->RandomExercise(4);
    const CString shown = terminal->GetResponseText();
    EXPECT_GE(shown.Find("["), 0) << "some of the eleven lines were run";
    terminal->ExecuteLine("cls:");
    for (int i = 0; i < 50; ++i)
        terminal->RandomExercise(0);
    // After cls:, the trimmed view must hold only the cls: echo.
    EXPECT_EQ(CString("[cls:]"), terminal->GetResponseText().Trim()) << "without flag 4 nothing is typed";
}

// The demo drive refuses what a drive refuses, and the terminal says so: a
// register the drive lacks, and a value the register cannot hold, which the
// drive then does not keep.
TEST_F(TerminalTest, ARefusedWriteShowsTheDrivesErrorAndIsNotKept)
{
    CQvxTerminalDlg* terminal = OpenTerminal();
    ASSERT_NE(nullptr, terminal);
    const CString drive = terminal->GetDriveName();
    Send(terminal, "IL");
    ASSERT_TRUE(WaitForText(terminal, "\n" + drive + ":IL ")) << terminal->GetResponseText().GetString();
    const CString before = terminal->GetResponseText();
    const int at = before.Find(drive + ":IL ");
    // held is the whole reply line, for example 'A:IL 120' without its line end; it is looked for
    // again after the refused write.
    const CString held = before.Mid(at, before.Find('\n', at) - at).Trim();

    Send(terminal, "ZZZ 5");
    EXPECT_TRUE(WaitForText(terminal, "Invalid command")) << terminal->GetResponseText().GetString();
    Send(terminal, "IL 99999");
    EXPECT_TRUE(WaitForText(terminal, "Invalid argument")) << terminal->GetResponseText().GetString();
    // mark is the view length before the final read, so searching from it ignores the earlier
    // identical line.
    const int mark = terminal->GetResponseText().GetLength();
    Send(terminal, "IL");
    EXPECT_TRUE(Wait([&] { return terminal->GetResponseText().Find(held, mark) >= 0; }))
        << held.GetString() << " | " << terminal->GetResponseText().GetString();
}

// The filter window reads its coefficients all the time, each through the shared index;
// the terminal's read of a coefficient right after the user's index line still reads
// the entry the user chose, not one the window selected in between.
TEST_F(TerminalTest, AnIndexedReadAfterTheUsersIndexLineReadsThatEntryWhileFiltersPoll)
{
    CQvxTerminalDlg* terminal = OpenTerminal();
    ASSERT_NE(nullptr, terminal);
    const std::string first = ReadEntry(terminal, 0);
    const std::string second = ReadEntry(terminal, 1);
    // The two entries must differ, otherwise a read of the wrong entry could not be noticed.
    ASSERT_NE(first, second) << "the demo drive's entries differ" << terminal->GetResponseText().GetString();

    Frame()->SendMessage(WM_COMMAND, kFiltersCommand);
    CGuiUpdateItem* filters = nullptr;
    for (POSITION pos = Frame()->GetUpdateList()->GetHeadPosition(); pos;) {
        CGuiUpdateItem* item = Frame()->GetUpdateList()->GetNext(pos);
        // The window is found by its GUI name; if there were several, the last one in the list
        // would be used.
        if (item->GetGuiName() == "CQvxGuiSetupFilters")
            filters = item;
    }
    ASSERT_NE(nullptr, filters);
    // Both windows must address the same drive, so that the filter reads share the index this test
    // is about.
    ASSERT_EQ(filters->GetDrive(), terminal->GetDrive());
    // Reads start only once the filters window reports its stages done.
    ASSERT_TRUE(Wait([&] { return filters->AreStagesDone(); }));
    // Three rounds of alternating reads give the filters window repeated chances to move the index
    // between a write and its read.
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(ReadEntry(terminal, 0), first);
        EXPECT_EQ(ReadEntry(terminal, 1), second);
    }
}
