// The main frame as a user meets it: the lamp and the background read from
// images, the timer guard while a box is up, help, the password prompt, a
// refused close, and the command router.
#include <cctype>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <map>
#include <set>
#include <thread>

#include "AppTestFixture.h"
#include "app/AdminPassword.h"
#include "app/HelpTopics.h"
#include "app/HelpWnd.h"
#include "app/Sha256.h"
#include "app/SplashWnd.h"
#include "framework/tests/SampleDriveDlg.h"
#include "platform/core/MessageBox.h"
#include "platform/core/IniFile.h"
#include "platform/core/Profile.h"
#include "platform/core/Clock.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/MdiFrameWnd.h"
#include "platform/ui/MenuResource.h"
#include "platform/ui/PaintObserver.h"
#include "platform/ui/ResourceText.h"
#include "testing/WindowShot.h"

namespace {
// Starts the program and makes the Control Panel command open the counting sample window, so tests
// can see whether drive windows were destroyed.
class MainFrameTest : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        ASSERT_TRUE(Start());
        CSampleDriveDlg::Register(*Frame()->GetDlgIdMap());
        // Row 32848 opens CSampleDriveDlg during a test; TearDown puts back the row with
        // "CQvxGuiCPanelDlg" so later fixtures see the real window.
        CWindowFactory::AddRow({32848, "CSampleDriveDlg", true, kUpdateGeneric, nullptr});
        Messages();
    }
    void TearDown() override
    {
        CWindowFactory::RemoveRow(32848);
        CWindowFactory::AddRow({32848, "CQvxGuiCPanelDlg", true, kUpdateGeneric, nullptr});
        AppFixture::TearDown();
        // Checked after the fixture's teardown, so every sample window must be gone once the
        // program has shut down.
        EXPECT_EQ(0, CSampleDriveDlg::s_alive);
    }
    COLORREF LampPixel()
    {
        CKVStatusBar& bar = Frame()->GetStatusBar();
        CRect pane;
        bar.GetItemRect(CKVStatusBar::kLampPane, &pane);
        // Samples 8 px in from the pane's right edge, at half its height; a pane with right 200,
        // top 2 and height 20 is read at (192, 12).
        return PixelOf(&bar, pane.right - 8, pane.top + pane.Height() / 2);
    }
    // Sends the lamp's timer message directly, so a test need not wait the real interval and
    // controls exactly how many ticks run.
    void Tick() { Frame()->GetStatusBar().SendMessage(WM_TIMER, CKVStatusBar::kTimerId); }
};
}  // namespace

TEST_F(MainFrameTest, TheLampShowsTheCommunicationStatusAndTheClientAreaIsLightGrey)
{
    const struct {
        int status;
        COLORREF colour;
    } cases[] = {{0, 0x404040}, {1, 0x00FF00}, {2, 0x00FFFF}, {5, 0xFF0000}};
    for (const auto& c : cases) {
        // Each fixed status must show its own colour after a single tick.
        m_app->SetCommStatus(c.status);
        Tick();
        EXPECT_EQ(c.colour, LampPixel()) << c.status;
    }
    m_app->SetCommStatus(3);
    std::vector<COLORREF> blinks;
    for (int i = 0; i < 4; ++i) {
        Tick();
        blinks.push_back(LampPixel());
    }
    // Over four ticks on status 3 the lamp alternates, showing each of the two colours twice, and
    // the first two readings differ.
    EXPECT_EQ(2, std::count(blinks.begin(), blinks.end(), COLORREF(0x0000FF)));
    EXPECT_EQ(2, std::count(blinks.begin(), blinks.end(), COLORREF(0x404040)));
    EXPECT_NE(blinks[0], blinks[1]);
    Screenshot(&Frame()->GetStatusBar(), "status-bar-lamp");

    CWnd* client = Frame()->GetMDIClient();
    // The corner pixel shows the client background, while a point left of centre falls on the
    // picture and must differ from it.
    EXPECT_EQ(COLORREF(0xC4C4C4), PixelOf(client, 2, 2));
    CRect area;
    client->GetClientRect(&area);
    EXPECT_NE(COLORREF(0xC4C4C4), PixelOf(client, area.Width() / 2 - 100, area.Height() / 2)) << "the picture";

    // "Clear Alert" replaces the shown alert; with no alert shown it is not handled.
    ASSERT_TRUE(Wait([&] { return Frame()->GetStatusBar().GetPaneText(1).Left(1) == "["; }));
    kvtest::Click(&Frame()->GetClearAlertButton());
    EXPECT_TRUE(Wait([&] { return Frame()->GetStatusBar().GetPaneText(1) == "No new alerts"; }));
    EXPECT_FALSE(Frame()->OnCmdMsg(ID_CLEAR_ALERT, 0));

    // The alert buttons sit in pane 2.
    CRect pane, button;
    Frame()->GetStatusBar().GetItemRect(2, &pane);
    Frame()->GetClearAlertButton().GetWindowRect(&button);
    Frame()->GetStatusBar().ScreenToClient(&button);
    // The clear-alert button starts 3 px inside pane 2 and is 80 px wide.
    EXPECT_EQ(pane.left + 3, button.left);
    EXPECT_EQ(80, button.Width());
}

namespace {
std::map<CWnd*, int> g_paints;
// Counts paints per window through the paint observer, so a test can tell which windows a tick
// repainted.
void CountPaint(CWnd* wnd) { ++g_paints[wnd]; }
}  // namespace

// The lamp's 500 ms tick runs for the program's whole life: at rest it must
// paint nothing, and a change of colour paints the lamp's pane alone, never the
// rest of the bar nor the frame behind it.
TEST_F(MainFrameTest, AStatusBarTickRepaintsOnlyTheLampAndOnlyWhenItsColourChanges)
{
    CKVStatusBar& bar = Frame()->GetStatusBar();
    CWnd* clearAlert = bar.GetDlgItem(ID_CLEAR_ALERT);
    ASSERT_NE(clearAlert, nullptr);
    // The frame paints everything a tick marked dirty in one pass, which is
    // queued before the pass of a window invalidated after the tick: once
    // that window has painted, the frame's pass is over.
    CWnd sentinel;
    // A small popup whose own paint, queued after the frame's pass, marks that pass as over.
    ASSERT_TRUE(sentinel.CreateEx(0, nullptr, "Sentinel", WS_POPUP | WS_VISIBLE, CRect(0, 0, 40, 20), nullptr, 0));
    auto paintPass = [&] {
        g_paints[&sentinel] = 0;
        sentinel.Invalidate();
        // Resets the sentinel's count, invalidates it and pumps until it has painted; returns
        // false when the pump gives up.
        return AfxPumpMessagesUntil([&] { return g_paints[&sentinel] > 0; });
    };
    // The toolbar's own refresh greys or enables its buttons as the link state
    // changes, which is not the tick's doing: on a slow machine its timer would
    // fall inside a case.
    Frame()->KillTimer(CMDIFrameWnd::kToolBarUpdateTimer);
    // The observer in place before is kept so that it can be restored once the cases have run.
    const PaintObserver previous = AfxSetPaintObserver(&CountPaint);
    m_app->SetCommStatus(1);
    Tick();
    for (int pass = 0; pass < 10; ++pass) {  // showing the frame may take more than one pass
        g_paints.clear();
        ASSERT_TRUE(paintPass());
        // Only the sentinel painted, so the frame has settled; after ten passes the cases run
        // anyway.
        if (g_paints.size() == 1)
            break;
    }

    const struct {
        int status;
        int ticks;
        bool lampPainted;
    } cases[] = {{1, 2, false}, {2, 1, true}, {2, 3, false}, {3, 1, true}, {3, 1, true}, {5, 1, true}, {5, 2, false}};
    for (const auto& c : cases) {
        m_app->SetCommStatus(c.status);
        g_paints.clear();
        for (int i = 0; i < c.ticks; ++i)
            Tick();
        ASSERT_TRUE(paintPass());
        // Neither the frame nor the clear-alert button may repaint on any tick, whether or not the
        // lamp changed.
        EXPECT_EQ(g_paints[Frame()], 0) << c.status;
        EXPECT_EQ(g_paints[clearAlert], 0) << c.status;
        EXPECT_EQ(g_paints[&bar] > 0, c.lampPainted) << c.status;
    }
    // With the previous observer back, the lamp must still take its colour on a tick.
    AfxSetPaintObserver(previous);
    m_app->SetCommStatus(2);
    Tick();
    EXPECT_EQ(COLORREF(0x00FFFF), LampPixel());
}

TEST_F(MainFrameTest, WhileABoxFromATickIsUpNoTimerOfTheFrameWorks)
{
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&File|&Demo"));
    // More than two GUI-update ticks show that the frame's timers run before the box appears.
    ASSERT_TRUE(Wait([&] { return Frame()->GetTickCount(kTimerGuiUpdate) > 2; }));
    // The box runs its own message loop while it is up, as a real one does.
    int alertsDuring = -1, updatesDuring = -1;
    bool guardSet = false;
    // Stands in for the message box: it records the timer counts, runs its own loop for 400 ms
    // (capped at 1000) as a real box would, then counts the ticks taken meanwhile.
    AfxSetMessageBoxHandler([&](const char* text, const char*, UINT, UINT) {
        EXPECT_STREQ("Drive type change detected.  Closing communications.", text);
        const int alerts = Frame()->GetTickCount(kTimerAlerts);
        const int updates = Frame()->GetTickCount(kTimerGuiUpdate);
        guardSet = Frame()->IsTimerGuardSet();
        const auto until = GetTickCount64() + 400;
        AfxPumpMessagesUntil([&] { return GetTickCount64() >= until; }, 1000);
        alertsDuring = Frame()->GetTickCount(kTimerAlerts) - alerts;
        updatesDuring = Frame()->GetTickCount(kTimerGuiUpdate) - updates;
        return IDOK;
    });
    m_app->SetDriveTypeChanged();
    const bool answered = Wait([&] { return alertsDuring >= 0; });
    // The usual box hook is put back before any assertion, so a failed wait cannot leave the
    // test's handler installed.
    AfxInstallMessageBoxHook();
    ASSERT_TRUE(answered);
    EXPECT_TRUE(guardSet);
    EXPECT_EQ(0, alertsDuring);
    EXPECT_EQ(0, updatesDuring);
    // The drive type change closed the link.
    ASSERT_TRUE(Wait([&] { return !Frame()->IsCommOpen(); }));
    // The same menu the bar shows when no drives are connected, as in the last case of the menu
    // test.
    EXPECT_EQ(367u, m_app->GetCurrentMenuId());
    // Once it is gone the frame takes alerts again.
    const int alerts = Frame()->GetTickCount(kTimerAlerts);
    m_app->RaiseAlert("AFTER_THE_BOX", "After the box.", 1, kAlertStatusBar, 0);
    // The alert is taken once the alerts timer has ticked again and nothing is left pending in the
    // fault manager.
    EXPECT_TRUE(Wait([&] { return Frame()->GetTickCount(kTimerAlerts) > alerts && Frame()->GetFaultManager().GetPendingCount() == 0; }));
}

TEST_F(MainFrameTest, HelpOpensTheTopicOfTheAskingWindow)
{
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&Help|Korvane Help"));
    CHelpWnd& help = Frame()->GetHelpWindow();
    // Choosing help from the menu shows topic 1658, whose page the browser must load.
    EXPECT_EQ(1658, help.GetShownTopic());
    EXPECT_TRUE(help.IsWindowVisible());
    EXPECT_NE(-1, help.GetBrowser().GetLocationURL().Find("t1658.html"));
    EXPECT_EQ("Korvane", help.GetBrowser().GetTitle());
    CString caption;
    help.GetWindowText(caption);
    EXPECT_EQ("Korvane Help - Korvane", caption);

    Frame()->ShowHelp(311);
    // Id 311 is mapped to another topic, while a topic negated in 16 bits is shown as that topic:
    // -1762 as a WORD is 63774, and 1762 is shown.
    EXPECT_EQ(1709, help.GetShownTopic());
    Frame()->ShowHelp(static_cast<UINT>(static_cast<WORD>(-1762)));
    EXPECT_EQ(1762, help.GetShownTopic());

    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&Help|Contents"));
    EXPECT_NE(-1, help.GetBrowser().GetLocationURL().Find("index.html"));
    // A link clicked inside the help page must navigate the same browser.
    ASSERT_TRUE(kvtest::ClickBrowserLink(help.GetBrowser(), "t1761.html"));
    EXPECT_NE(-1, help.GetBrowser().GetLocationURL().Find("t1761.html"));
    Screenshot(&help, "help-window");

    // Esc closes the help window.
    kvtest::PressKey(&help.GetBrowser(), VK_ESCAPE);
    EXPECT_FALSE(help.IsWindowVisible());
}

TEST_F(MainFrameTest, F1InAWindowOpensThatWindowsPage)
{
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&File|&Demo"));
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&Tools|Terminal &Window..."));
    CWnd* terminal = nullptr;
    ASSERT_TRUE(Wait([&] {
        // Finds the terminal by the update item's name and takes its window.
        for (POSITION pos = Frame()->GetUpdateList()->GetHeadPosition(); pos && !terminal;)
            if (CGuiUpdateItem* item = Frame()->GetUpdateList()->GetNext(pos); item->GetItemName() == "Terminal Window")
                terminal = item->GetWnd();
        return terminal != nullptr;
    }));
    EXPECT_TRUE(AfxWindowShowsIcon(terminal)) << "a drive window shows the program's icon";
    // F1 pressed in a control of the terminal, not in the terminal itself, must still show the
    // terminal's topic.
    kvtest::PressKey(terminal->GetDlgItem(2214), VK_F1);
    CHelpWnd& help = Frame()->GetHelpWindow();
    EXPECT_EQ(1660, help.GetShownTopic());
    EXPECT_TRUE(help.IsWindowVisible());
    EXPECT_NE(-1, help.GetBrowser().GetDocumentText().Find("hex+:"));
}

// F1 in each drive window the menus open shows that window's own page, also with the window itself
// focused, as after a click on its tabs or its frame. (This fixture's Control Panel is a sample window.)
TEST_F(MainFrameTest, F1InEveryDriveWindowOpensItsOwnPage)
{
    // Each row pairs a menu command with the help topic its window must show on F1.
    OpenDemo();
    const struct {
        UINT command;
        int topic;
    } windows[] = {
        {32875, 1728}, {32789, 1667}, {32791, 1715}, {32838, 1673}, {32817, 1672}, {32877, 1757},
        {32790, 1674}, {32795, 1668}, {32786, 1670}, {32796, 1669}, {32816, 1671}, {32812, 1675}, {32908, 1718},
        {32906, 1766}, {32924, 1740}, {32931, 1741}, {32932, 1745}, {32933, 1744}, {32935, 1743}, {32946, 1737},
        {32977, 1770}, {32984, 1742}, {32799, 1660}, {33019, 1748}, {33024, 1755},
    };
    CGuiUpdateList& open = *Frame()->GetUpdateList();
    CHelpWnd& help = Frame()->GetHelpWindow();
    for (const auto& w : windows) {
        SCOPED_TRACE(testing::Message() << "command " << w.command);
        Frame()->SendMessage(WM_COMMAND, w.command);
        CWnd* window = nullptr;
        ASSERT_TRUE(Wait([&] {
            for (POSITION pos = open.GetHeadPosition(); pos && !window;) {
                CWnd* wnd = open.GetNext(pos)->GetWnd();
                // Only a visible top-level window counts, so child windows held in the list are
                // skipped.
                if (wnd && wnd->GetSafeHwnd() && wnd->IsWindowVisible() && !(wnd->GetStyle() & WS_CHILD))
                    window = wnd;
            }
            return window != nullptr;
        }));
        // The user presses F1 once the new window has the focus.
        CWnd* focus = nullptr;
        ASSERT_TRUE(Wait([&] {
            focus = CWnd::GetFocus();
            // F1 is pressed where the focus actually lies, which may be the window itself or one
            // of its children.
            return focus && (focus == window || window->IsChild(focus));
        }));
        kvtest::PressKey(focus, VK_F1);
        EXPECT_EQ(w.topic, help.GetShownTopic());
        help.ShowWindow(SW_HIDE);
        Frame()->SendMessage(WM_COMMAND, ID_CLOSE_ALL_SETUP);
        // Closing every window before the next command means the lookup above can only find the
        // new window.
        ASSERT_TRUE(Wait([&] { return open.IsEmpty(); }));
    }
}

TEST_F(MainFrameTest, HelpSearchListsThePagesHoldingTheWordsTyped)
{
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&Help|Search"));
    CHelpWnd& help = Frame()->GetHelpWindow();
    ASSERT_TRUE(help.IsWindowVisible());
    CWnd* focus = CWnd::GetFocus();
    // Help search must leave the focus in the search box, so typing goes there with no click.
    EXPECT_TRUE(focus && focus->GetSafeHwnd() == help.GetSearchBox().GetSafeHwnd()) << "the search box takes the typing";
    kvtest::TypeText(&help.GetSearchBox(), "trace filter");
    kvtest::PressKey(&help.GetSearchBox(), VK_RETURN);
    const CString results = help.GetBrowser().GetDocumentText();
    EXPECT_NE(-1, results.Find("Terminal")) << results.GetString();
    // A page known not to hold the words must be absent from the results.
    EXPECT_EQ(-1, results.Find("Save to NVM")) << results.GetString();
    // The link clicked is the full file URL under the help folder, as the results list writes it.
    ASSERT_TRUE(kvtest::ClickBrowserLink(help.GetBrowser(), CString("file://") + GetHelpFilePath() + "t1660.html"));
    EXPECT_NE(-1, help.GetBrowser().GetLocationURL().Find("t1660.html"));
}

TEST_F(MainFrameTest, TheCloudCommandAsksForThePasswordWhileTheCloudIsUnreachable)
{
    // The stored digest is of the salt followed by the password; the lower-case case shows that
    // the check is case-sensitive.
    kvtest::SetAdminPasswordDigest("pepper", CSha256::HexDigest("pepperTest-Word#7"));
    const struct {
        const char* typed;  // null: cancelled
        int toggles;
        const char* message;
    } cases[] = {
        {nullptr, 0, nullptr},
        {"", 0, "Invalid password."},
        {"test-word#7", 0, "Invalid password."},
        {"Test-Word#7", 1, nullptr},
    };
    for (const auto& c : cases) {
        CString prompt;
        // Runs when the password box opens: it reads the prompt, then cancels or types the case's
        // text and presses OK.
        kvtest::OnNextModal([&](CWnd* dialog) {
            dialog->GetDlgItemText(2804, prompt);
            if (!c.typed) {
                kvtest::Click(dialog->GetDlgItem(IDCANCEL));
                return;
            }
            kvtest::TypeText(dialog->GetDlgItem(2805), c.typed);
            kvtest::Click(dialog->GetDlgItem(IDOK));
        });
        // SendMessage returns only after the box has closed, so the prompt and the counts are
        // final when checked.
        Frame()->SendMessage(WM_COMMAND, ID_MANAGE_CLOUD);
        EXPECT_EQ("Enter password to open Manage Cloud Database window.", prompt);
        // Only the right password lets the command through; the count stays at 0 for a cancel or a
        // wrong password.
        EXPECT_EQ(c.toggles, Database()->m_toggles) << (c.typed ? c.typed : "cancel");
        const std::vector<CString> messages = Messages();
        if (c.message) {
            ASSERT_EQ(1u, messages.size());
            EXPECT_EQ(c.message, messages[0]);
        } else {
            EXPECT_TRUE(messages.empty());
        }
    }
}

TEST_F(MainFrameTest, ARefusedCloseChangesNothing)
{
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&File|&Demo"));
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&Setup|&Control Panel"));
    ASSERT_EQ(1, CSampleDriveDlg::s_alive);
    Messages();
    auto* window = static_cast<CSampleDriveDlg*>(Frame()->GetUpdateList()->GetHead());
    window->m_unsentSettings = 1;
    Frame()->GetUpdateList()->SetInteractive(1);
    // The queued No answers the question about the window's unsent settings.
    AfxQueueScriptedAnswer(IDNO);
    CloseFrame();
    ASSERT_NE(nullptr, Frame());
    const std::vector<CString> messages = Messages();
    // Two messages: the question about unsent settings, then "Exit cancelled.".
    ASSERT_EQ(2u, messages.size());
    EXPECT_EQ("Exit cancelled.", messages[1]);
    EXPECT_TRUE(Frame()->IsCommOpen());
    EXPECT_FALSE(Frame()->IsShuttingDown());
    EXPECT_EQ(1, CSampleDriveDlg::s_alive);
    // A refused close must not save the frame's position; -1 is the default returned when the key
    // is absent.
    EXPECT_EQ(-1, static_cast<int>(AfxGetProfileInt("WINDOWPOS.CMainFrame.Korvane2", "NormalPosition_left", -1)));
    const int updates = Frame()->GetTickCount(kTimerGuiUpdate);
    // The GUI-update timer keeps ticking after the refusal.
    EXPECT_TRUE(Wait([&] { return Frame()->GetTickCount(kTimerGuiUpdate) > updates + 2; }));

    // The encoder database refuses as well.
    window->m_unsentSettings = 0;
    Database()->m_mayClose = false;
    CloseFrame();
    ASSERT_NE(nullptr, Frame());
    // The question is not asked again since the window has nothing unsent; only the database's
    // refusal cancels the exit.
    EXPECT_EQ(std::vector<CString>{"Exit cancelled."}, Messages());

    Database()->m_mayClose = true;
    CloseFrame();
    EXPECT_EQ(nullptr, Frame());
    // The sample windows were destroyed by the close itself, not by the fixture's teardown.
    EXPECT_EQ(0, CSampleDriveDlg::s_alive) << "the drive windows closed before the frame went";
}

TEST_F(MainFrameTest, ClosingTheLinkOrTheProgramWithADriveEnabledAsksFirst)
{
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&File|&Demo"));
    CList<CAmplifierData> drives;
    m_app->GetConnectedDrives(drives);
    ASSERT_FALSE(drives.IsEmpty());
    CString command, reply;
    // Builds SETDEFAULTAMP("<address>") for the first connected drive, so ENABLEAMP acts on that
    // drive.
    command.Format("SETDEFAULTAMP(\"%d\")", drives.GetHead().m_address);
    m_app->ExecuteCommandLine(command, reply);
    m_app->ExecuteCommandLine("ENABLEAMP", reply);
    ASSERT_EQ("SUCCESS", reply);
    // Waits until the frame's own item reports the drive as enabled before closing anything.
    ASSERT_TRUE(Wait([&] { return Frame()->GetUpdateList()->GetOwnItem().GetEnableBit() == 1; }));
    Messages();

    // File > Close: No keeps the link.
    AfxQueueScriptedAnswer(IDNO);
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&File|&Close"));
    std::vector<CString> messages = Messages();
    ASSERT_EQ(1u, messages.size());
    // The single question names the enabled drive and asks whether to close anyway.
    EXPECT_NE(-1, messages[0].Find("Enabled drive: ")) << messages[0].GetString();
    EXPECT_NE(-1, messages[0].Find("Close communications anyway?")) << messages[0].GetString();
    EXPECT_TRUE(Frame()->IsCommOpen());

    // File > Exit: No cancels the exit.
    AfxQueueScriptedAnswer(IDNO);
    CloseFrame();
    ASSERT_NE(nullptr, Frame());
    messages = Messages();
    // Exit asks the same question, then reports that it was cancelled.
    ASSERT_EQ(2u, messages.size());
    EXPECT_EQ("Exit cancelled.", messages[1]);
    EXPECT_TRUE(Frame()->IsCommOpen());

    // Yes closes.
    AfxQueueScriptedAnswer(IDYES);
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&File|&Close"));
    // After Yes the link closes.
    EXPECT_FALSE(Frame()->IsCommOpen());
}

namespace {
// The day this test program (built with the program's code) was made, "Dec 5 2026", shifted by
// `days`: the build dates itself as it starts, so its link may end past midnight.
CString BuildDay(int days)
{
    // The executable's last write time is brought from file_clock to system time and shifted by
    // whole days of 86400 s.
    const std::time_t made =
        std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(std::filesystem::last_write_time("/proc/self/exe"))) +
        days * 86400;
    std::tm day{};
    // Taken in UTC, with the month abbreviated and the day with no leading zero.
    gmtime_r(&made, &day);
    char text[32];
    std::strftime(text, sizeof(text), "%b ", &day);
    return CString(text) + std::to_string(day.tm_mday).c_str() + " " + std::to_string(day.tm_year + 1900).c_str();
}
}  // namespace

TEST_F(MainFrameTest, TheAboutBoxAndResetWarnings)
{
    std::vector<CString> texts;
    kvtest::OnNextModal([&](CWnd* dialog) {
        for (int id = 1270; id <= 1273; ++id) {
            CString text;
            dialog->GetDlgItemText(id, text);
            texts.push_back(text);
        }
        kvtest::Click(dialog->GetDlgItem(IDOK));
    });
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&Help|&About Korvane..."));
    ASSERT_EQ(4u, texts.size());
    EXPECT_EQ("Korvane Drive Setup Software", texts[0]);
    EXPECT_EQ("2.2.64", texts[1]);
    // The day before is also accepted, since the build stamps its date before linking, and the
    // link may end after midnight.
    EXPECT_TRUE(texts[2] == BuildDay(0) || texts[2] == BuildDay(-1))
        << texts[2].GetString() << ": the day this program was built, " << BuildDay(0).GetString();
    EXPECT_FALSE(texts[3].IsEmpty());

    const CString ini = m_app->GetUserSettingsIniPath();
    // Writes one key in the warnings section and one in another section, to show that the reset
    // reaches only the first.
    WritePrivateProfileString("WARN MSGS", "SOME_KEY", "6", ini);
    WritePrivateProfileString("OTHER", "Kept", "1", ini);
    Frame()->SendMessage(WM_COMMAND, ID_RESET_WARNINGS);
    // Reset warnings clears the key, read back as the default 0, and leaves the other section
    // alone.
    EXPECT_EQ(0u, GetPrivateProfileInt("WARN MSGS", "SOME_KEY", 0, ini));
    EXPECT_EQ(1u, GetPrivateProfileInt("OTHER", "Kept", 0, ini));
}

TEST_F(MainFrameTest, TheMenuFollowsTheDriveFamiliesAndIsRebuiltOnTheGuiThreadWhenAsked)
{
    const struct {
        std::vector<int> families;
        UINT menu;
    } cases[] = {{{2}, 366}, {{4, 4}, 368}, {{8}, 367}, {{2, 8, 4}, 375}, {{}, 367}};
    for (const auto& c : cases) {
        m_app->ClearConnectedDrives();
        for (size_t i = 0; i < c.families.size(); ++i)
            m_app->AddConnectedDrive(CAmplifierData(static_cast<DWORD>(i + 1), c.families[i], "D"));
        // The rebuild is asked for from another thread and joined, so the menu can change only
        // when the GUI thread handles the posted request.
        std::thread worker([this] { m_app->PostUpdateMainMenu(); });  // as the simulator's thread asks
        worker.join();
        ASSERT_TRUE(Wait([&] { return m_app->GetCurrentMenuId() == c.menu; })) << c.menu;
        const std::vector<CString> tops = kvtest::MenuBarTexts(Frame());
        // No menu the bar shows may hold a Debug item at the top.
        EXPECT_EQ(0, std::count(tops.begin(), tops.end(), CString("Debug"))) << c.menu;
    }
}

TEST_F(MainFrameTest, WizardLinesAreRoutedApartFromWindowCommands)
{
    CString reply;
    // A "wiz:" line is passed to the tutorial with the prefix stripped, and no reply is written.
    EXPECT_EQ(1, m_app->ExecuteCommandLine("wiz:NEXT", reply)) << "taken by the wizard";
    EXPECT_TRUE(reply.IsEmpty()) << "the wizard line never reaches the window commands";
    ASSERT_EQ(1, Frame()->GetTutorial().GetBrowser().m_tutorialCommands.GetCount());
    EXPECT_EQ("NEXT", Frame()->GetTutorial().GetBrowser().m_tutorialCommands.GetHead());
    m_app->ExecuteCommandLine("WIZARD.CLOSE", reply);
    // A line without that prefix reaches the window command interpreter, which writes a reply.
    EXPECT_FALSE(reply.IsEmpty()) << "the window command interpreter answered";
}

TEST_F(MainFrameTest, TheSplashShowsOnceAndGoesAway)
{
    // ShowSplash returns 1 when it shows the splash and 0 while one is already up, as the second
    // call checks.
    ASSERT_EQ(1, CSplashWnd::ShowSplash("Korvane", "2.2.64", "Oct 19 2022", "Notice", Frame()));
    CSplashWnd* splash = CSplashWnd::GetCurrent();
    ASSERT_NE(nullptr, splash);
    EXPECT_EQ("Korvane Ver: 2.2.64\nCompile date: Oct 19 2022\n\nNotice", splash->FormatText());
    EXPECT_EQ(0, CSplashWnd::ShowSplash("Other", "1", "2", "3", Frame()));
    Screenshot(splash, "splash");
    // The splash's timer id 1 makes it close.
    splash->SendMessage(WM_TIMER, 1);
    ASSERT_TRUE(Wait([] { return CSplashWnd::GetCurrent() == nullptr; }));
}

TEST_F(MainFrameTest, EachMenuOfTheBarOpensAtOnceByItsOwnLetter)
{
    m_app->AddConnectedDrive(CAmplifierData(1, 2, "Kreln"));
    m_app->PostUpdateMainMenu();
    // A drive of family 2 brings menu 366, whose bar holds the menus checked below.
    ASSERT_TRUE(Wait([&] { return m_app->GetCurrentMenuId() == 366u; }));
    for (const auto& [key, title] : {std::pair<UINT, const char*>{'S', "&Setup"}, {'A', "St&atus"}, {'T', "&Tools"}}) {
        kvtest::PressMenuKey(Frame(), key, true);
        EXPECT_EQ(kvtest::OpenMenuTitle(Frame()), title) << "a mnemonic of its own opens its menu at once";
        kvtest::PressMenuKey(Frame(), VK_ESCAPE);
        // The first Esc closes the open menu and the second leaves menu mode, so the next key
        // starts fresh.
        kvtest::PressMenuKey(Frame(), VK_ESCAPE);
    }
}

namespace {
// The letter an item's text marks ("&&" is a plain ampersand), 0 when none.
char MnemonicOf(const CString& text)
{
    // A final "&" is ignored since no letter follows it; for "&&Save &As" the pair at 0 is skipped
    // and 'a' is returned from index 7.
    for (int i = 0; i + 1 < text.GetLength(); ++i) {
        if (text[i] != '&')
            continue;
        if (text[i + 1] != '&')
            return static_cast<char>(std::tolower(static_cast<unsigned char>(text[i + 1])));
        // Skips the second "&" of a literal pair, so it cannot be read as marking the next letter.
        ++i;
    }
    return 0;
}

// Items of one menu (the bar, or any popup in it) that share a letter, as "menu: a | b".
void CollectSharedMnemonics(const CMenu& menu, const CString& name, std::vector<std::string>& shared)
{
    // Letters are counted per menu only: each popup is searched on its own, named by its item's
    // text.
    std::map<char, std::vector<CString>> byLetter;
    for (int i = 0; i < menu.GetMenuItemCount(); ++i) {
        CString text;
        menu.GetMenuString(static_cast<UINT>(i), text, MF_BYPOSITION);
        if (const char letter = MnemonicOf(text))
            byLetter[letter].push_back(text);
        if (const CMenu* popup = menu.GetSubMenu(i))
            CollectSharedMnemonics(*popup, text, shared);
    }
    for (const auto& [letter, texts] : byLetter) {
        if (texts.size() < 2)
            continue;
        // The line is the menu's name, a colon, then each text after a space, the same form as the
        // fixed entries.
        std::string line = std::string(name.GetString()) + ":";
        for (const CString& text : texts)
            line += std::string(" ") + text.GetString();
        shared.push_back(line);
    }
}
}  // namespace

// A letter reaches its item at once, but where two items' texts are fixed with the same letter.
TEST(MenuResourceTest, NoTwoItemsOfAMenuShareALetterButThoseWhoseTextsAreFixed)
{
    // The only clashes allowed, written in the form CollectSharedMnemonics builds.
    const std::set<std::string> fixed = {"&Setup: &Model Info Select &Mode...",
                                         "&Tools: Setup &Wizard... Terminal &Window..."};
    // Every menu the bar can show is loaded from resources and checked in full.
    for (UINT id : {367u, 366u, 368u, 375u, 405u}) {
        CMenuResource menu;
        ASSERT_TRUE(menu.Load(id)) << menu.GetError().GetString();
        std::vector<std::string> shared;
        CollectSharedMnemonics(*menu.GetMenu(), "bar", shared);
        for (const std::string& line : shared)
            EXPECT_TRUE(fixed.count(line)) << "menu " << id << ", " << line;
    }
}

TEST_F(MainFrameTest, TheLockKeyPanesShowOnlyWhileTheirLockIsOn)
{
    CKVStatusBar& bar = Frame()->GetStatusBar();
    EXPECT_EQ(bar.GetPaneText(3), "");
    EXPECT_EQ(bar.GetPaneText(5), "");
    const struct {
        UINT key;
        int pane;
        const char* name;
    } locks[] = {{VK_CAPITAL, 3, "CAP"}, {VK_SCROLL, 5, "SCRL"}};
    for (const auto& lock : locks) {
        kvtest::PressKey(Frame(), lock.key);
        // Each lock pane shows its name only while that lock is on, and is empty again after a
        // second press.
        EXPECT_TRUE(Wait([&] { return bar.GetPaneText(lock.pane) == lock.name; })) << lock.name;
        kvtest::PressKey(Frame(), lock.key);
        EXPECT_TRUE(Wait([&] { return bar.GetPaneText(lock.pane) == ""; })) << lock.name;
    }
    // The lamp pane keeps its own text while the lock panes change.
    EXPECT_EQ(bar.GetPaneText(CKVStatusBar::kLampPane), "Comm Status:") << "the lamp pane keeps its own text";
}

TEST_F(MainFrameTest, TheListedShortcutKeysRunTheirCommands)
{
    const size_t editors = Frame()->GetEditors().Snapshot(100).size();
    kvtest::PressKey(Frame(), 'N', true);  // Ctrl+N: a new file in the editor
    // Ctrl+N must open exactly one more editor; CloseAll then removes it so the next test starts
    // without it.
    EXPECT_TRUE(Wait([&] { return Frame()->GetEditors().Snapshot(100).size() == editors + 1; }));
    Frame()->GetEditors().CloseAll();
}
