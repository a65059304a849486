// A whole session as a user runs it: start, "&Demo", a drive window from its
// menu, "&Close", exit; and the serial link over a pty with a simulated drive.
#include <algorithm>
#include <chrono>

#include "AppTestFixture.h"
#include "app/tools/QvxOpenWindowItemArray.h"
#include "platform/core/Rand.h"
#include "framework/GuiUpdatePpg.h"
#include "platform/ui/FileDialog.h"
#include "framework/GuiUpdatePropSheet.h"
#include "framework/QvxGuiEditCtrl.h"
#include "resources/ids/TavroCommutationConfigIds.h"
#include "framework/tests/SampleDriveDlg.h"
#include "resources/ids/MotorSafetyIds.h"
#include "scope/windows/QvxScopeDlg.h"
#include "testing/SimulatedSerialDrive.h"
#include "testing/WindowShot.h"

namespace {
constexpr WORD kVersionCode = 22706;

class DemoSessionTest : public AppFixture {
protected:
    void TearDown() override
    {
        // Some tests point row 32848 at CSampleDriveDlg. Removing the row and adding it again in
        // every test, whether or not the test changed it, leaves the factory with the
        // CQvxGuiCPanelDlg row for the tests that follow.
        CWindowFactory::RemoveRow(32848);
        CWindowFactory::AddRow({32848, "CQvxGuiCPanelDlg", true, kUpdateGeneric, nullptr});
        AppFixture::TearDown();
        // This is checked after the base teardown has run, so a sample window that outlives the
        // program's shutdown fails the test that opened it.
        EXPECT_EQ(0, CSampleDriveDlg::s_alive);
    }
    // Copies the program's connected-drive list, in its own order, into a vector the tests can
    // size and index. After the link closes it comes back empty.
    std::vector<CAmplifierData> Connected()
    {
        CList<CAmplifierData> list;
        m_app->GetConnectedDrives(list);
        std::vector<CAmplifierData> drives;
        for (POSITION pos = list.GetHeadPosition(); pos;)
            drives.push_back(list.GetNext(pos));
        return drives;
    }
    CString Title()
    {
        CString title;
        Frame()->GetWindowText(title);
        return title;
    }
};
}  // namespace

TEST_F(DemoSessionTest, StartDemoOpenADriveWindowCloseAndExit)
{
    ASSERT_TRUE(Start());
    // The sample window is registered in the frame's dialog map and row 32848 is pointed at it, so
    // the Control Panel command below builds a CSampleDriveDlg whose s_alive count and
    // m_processRounds the test can read.
    CSampleDriveDlg::Register(*Frame()->GetDlgIdMap());
    CWindowFactory::AddRow({32848, "CSampleDriveDlg", true, kUpdateGeneric, nullptr});
    // As these tests use it, MenuItemState gives -1 for an item the menu lacks, 0 for a greyed one
    // and 1 for an enabled one.
    EXPECT_EQ(-1, kvtest::MenuItemState(Frame(), "&Setup|&Control Panel")) << "no Setup menu without drives";

    // Choosing Demo opens communications without hardware. From here the drive list, current menu
    // id, title and File items all change, and the checks below pin each of them.
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&File|&Demo"));
    ASSERT_TRUE(Frame()->IsCommOpen());
    const std::vector<CAmplifierData> drives = Connected();
    ASSERT_EQ(2u, drives.size());
    EXPECT_EQ("Kreln", drives[0].m_name);
    EXPECT_EQ(2, drives[0].m_family);
    EXPECT_EQ("Tavro", drives[1].m_name);
    EXPECT_EQ(4, drives[1].m_family);
    // The current menu id is 375 while the demo link is open and 367 once it closes; a serial link
    // shows 366.
    EXPECT_EQ(375u, m_app->GetCurrentMenuId());
    // The title gains the port name after a dash. The next check keeps that name from being empty,
    // so the title really changes.
    EXPECT_EQ("Korvane - " + Frame()->GetCommManager().GetPortName(), Title());
    EXPECT_FALSE(Frame()->GetCommManager().GetPortName().IsEmpty());
    EXPECT_EQ(0, kvtest::MenuItemState(Frame(), "&File|&Open ..."));
    EXPECT_EQ(0, kvtest::MenuItemState(Frame(), "&File|&Demo"));
    EXPECT_EQ(1, kvtest::MenuItemState(Frame(), "&File|&Close"));
    EXPECT_EQ(1, kvtest::MenuItemState(Frame(), "&Setup|Motor &Parameters...")) << "the factory makes it";

    // Each connected drive's address must be known to the link's table of drive names.
    for (const CAmplifierData& drive : drives)
        EXPECT_TRUE(Frame()->GetCommManager().GetDriveNames().HasDrive(static_cast<int>(drive.m_address)));

    // A drive window from its menu, through the factory.
    ASSERT_EQ(1, kvtest::MenuItemState(Frame(), "&Setup|&Control Panel"));
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&Setup|&Control Panel"));
    ASSERT_EQ(1, CSampleDriveDlg::s_alive);
    // The head of the update list is taken to be the sample window that the Control Panel command
    // just created.
    auto* window = static_cast<CSampleDriveDlg*>(Frame()->GetUpdateList()->GetHead());
    // Wait returns true once the predicate holds. A positive m_processRounds shows that the update
    // round reached the window.
    ASSERT_TRUE(Wait([&] { return window->m_processRounds > 0; })) << "the GUI update reaches the window";
    Screenshot(Frame(), "main-frame-demo");
    EXPECT_EQ(1, kvtest::MenuItemState(Frame(), "&Window|Close All Setup Windows"));
    CString windowTitle;
    window->GetWindowText(windowTitle);
    // Window menu entries read "&N " followed by the window's title, so choosing the first entry
    // by that text proves the window is listed.
    EXPECT_TRUE(kvtest::ChooseMenuItem(Frame(), "&Window|&1 " + windowTitle)) << "the Window menu lists it";

    // The link statistics window (its menu lives under Debug).
    Frame()->SendMessage(WM_COMMAND, ID_STATISTICS);
    // After the command has opened the statistics window, a CCmdUI run through the frame's update
    // handler must report its entry disabled.
    CCmdUI statistics(ID_STATISTICS);
    Frame()->UpdateCommandUI(statistics);
    EXPECT_FALSE(statistics.m_enabled) << "greyed while it is shown";

    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&File|&Close"));
    // Closing the link empties the drive list and destroys every window opened on it before the
    // menu and title go back.
    EXPECT_FALSE(Frame()->IsCommOpen());
    EXPECT_TRUE(Connected().empty());
    EXPECT_TRUE(Wait([] { return CSampleDriveDlg::s_alive == 0; })) << "closing the link closes its windows";
    EXPECT_EQ(367u, m_app->GetCurrentMenuId());
    EXPECT_EQ("Korvane", Title());
    EXPECT_EQ(1, kvtest::MenuItemState(Frame(), "&File|&Demo"));

    // Exit destroys the main window; Frame() returns null once it is gone.
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&File|E&xit"));
    ASSERT_TRUE(Wait([&] { return Frame() == nullptr; }));
}

TEST_F(DemoSessionTest, TheOscilloscopeOpensFromItsMenuAndPlotsTheDemoDrives)
{
    ASSERT_TRUE(Start());
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&File|&Demo"));
    ASSERT_EQ(1, kvtest::MenuItemState(Frame(), "&Tools|&Oscilloscope"));
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&Tools|&Oscilloscope"));
    // The frame keeps one oscilloscope window. This pointer is compared with the one returned
    // after a second command.
    CQvxScopeDlg* scope = Frame()->GetOscilloscope();
    ASSERT_NE(scope, nullptr);
    EXPECT_TRUE(scope->IsWindowVisible());
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    // GetTraceMinMax for channel 0 fails until the trace has data, and x1 greater than x0 needs
    // samples at two different times.
    EXPECT_TRUE(Wait([&] { return scope->GetTraceMinMax(0, x0, x1, y0, y1) && x1 > x0; }))
        << "the default channels sample the demo drives";
    Frame()->SendMessage(WM_COMMAND, ID_OSCILLOSCOPE);
    EXPECT_EQ(scope, Frame()->GetOscilloscope()) << "one window for the program's life";

    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&File|E&xit"));
    ASSERT_TRUE(Wait([&] { return Frame() == nullptr; }));
}

TEST_F(DemoSessionTest, TheOpenCloseTestOpensAndClosesWindowsOneOfAKind)
{
    ASSERT_TRUE(Start());
    // This is the same registration as the first test, so the random test's draws can open and
    // close a CSampleDriveDlg.
    CSampleDriveDlg::Register(*Frame()->GetDlgIdMap());
    CWindowFactory::AddRow({32848, "CSampleDriveDlg", true, kUpdateGeneric, nullptr});
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&File|&Demo"));
    // ID_OPEN_CLOSE_TEST is sent twice. Here it starts the random open-and-close test, and after
    // the checks it stops it, before the link closes.
    Frame()->SendMessage(WM_COMMAND, ID_OPEN_CLOSE_TEST);
    bool opened = false, closedAgain = false;
    int most = 0;
    // The predicate runs on every poll. most keeps the highest live count, opened latches the
    // first time one sample window is alive, and closedAgain latches when the count is back at
    // zero after that. The wait allows 120000 ms.
    ASSERT_TRUE(Wait([&] {
        most = std::max(most, CSampleDriveDlg::s_alive);
        opened = opened || CSampleDriveDlg::s_alive == 1;
        closedAgain = closedAgain || (opened && CSampleDriveDlg::s_alive == 0);
        return closedAgain;
    }, 120000)) << "the random draws reach the sample window within a few dozen ticks; a loaded machine makes each tick slow";
    EXPECT_EQ(1, most) << "never a second window of a kind that is open";
    // IsInteractive gives 0 while the random test runs: the boxes its windows raise are answered
    // without a user.
    EXPECT_EQ(0, Frame()->GetUpdateList()->IsInteractive()) << "the test answers the windows' boxes";
    Frame()->SendMessage(WM_COMMAND, ID_OPEN_CLOSE_TEST);
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&File|&Close"));
    EXPECT_TRUE(Wait([] { return CSampleDriveDlg::s_alive == 0; }));
}

// The random test shows the oscilloscope on one of its draws and hides it on another.
TEST_F(DemoSessionTest, TheOpenCloseTestShowsAndHidesTheOscilloscope)
{
    ASSERT_TRUE(Start());
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&File|&Demo"));
    auto visible = [this] {
        const CQvxScopeDlg* scope = Frame()->GetOscilloscope();
        return scope && scope->GetSafeHwnd() && scope->IsWindowVisible();
    };
    // Seeding with 1 makes the draws repeat, so the same sequence of shows and hides comes on
    // every run.
    SRand(1);
    bool shown = false, hiddenAgain = false;
    for (int tick = 0; tick < 400 && !hiddenAgain; ++tick) {
        // Each WM_TIMER with kTimerRandomTest is one draw. Pumping afterwards lets a show or hide
        // take effect before visible() looks.
        Frame()->SendMessage(WM_TIMER, kTimerRandomTest);
        AfxPumpMessages();
        shown = shown || visible();
        // hiddenAgain is not latched. It is true only on a tick where the window is hidden after
        // having been seen, and that tick ends the loop; 400 ticks is the cap.
        hiddenAgain = shown && !visible();
    }
    EXPECT_TRUE(shown);
    EXPECT_TRUE(hiddenAgain);
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&File|&Close"));
}

// While communications are open, every open window gets its refresh after each update tick.
TEST_F(DemoSessionTest, EveryOpenWindowIsRefreshedAfterTheUpdateTick)
{
    // An update item whose Refresh only counts its calls and whose GetWnd returns the window set
    // on it, null for item.
    struct CountingItem : CGuiUpdateItem {
        void Refresh() override { ++refreshes; }
        CWnd* GetWnd() override { return window; }
        int refreshes = 0;
        CWnd* window = nullptr;
    } item, destroyed;
    // gone is never created, so it has no window handle. Its item's refresh count must stay 0
    // while item reaches 3.
    CWnd gone;  // a window already destroyed has no controls left to refresh
    destroyed.window = &gone;
    ASSERT_TRUE(Start());
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&File|&Demo"));
    ASSERT_EQ(1, Frame()->GetUpdateList()->AddItem(&item));
    ASSERT_EQ(1, Frame()->GetUpdateList()->AddItem(&destroyed));
    EXPECT_TRUE(Wait([&] { return item.refreshes >= 3; }));
    EXPECT_EQ(0, destroyed.refreshes);
    // Both items live on this test's stack and the list was given their addresses, so they are
    // taken out before the test returns.
    Frame()->GetUpdateList()->RemoveItem(&item);
    Frame()->GetUpdateList()->RemoveItem(&destroyed);
}

TEST_F(DemoSessionTest, TheLinkKnowsTheDrivesByTheirAssignedNames)
{
    ASSERT_TRUE(Start());
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&File|&Demo"));
    CDriveAssignments& names = Frame()->GetDriveAssignments();
    // RemoveAll first, so only the two names set here are in the table.
    names.RemoveAll();
    names.Set("Left", 1);
    names.Set("Right", 2);
    // With both demo addresses named this returns 1; at the end, with address 2 unnamed, it
    // returns 0.
    EXPECT_EQ(1, Frame()->UpdateLinkDriveNames());
    CString name;
    ASSERT_TRUE(Frame()->GetCommManager().GetDriveNames().FindDriveName(2, name));
    EXPECT_EQ("Right", name);
    // The last argument is the drive address: 2 has the name Right, 7 has none. The alerts are
    // read from the end of the log, the address-2 alert second from last.
    m_app->RaiseAlert("COMMAND_TIMEOUT", "no answer", 2, 1, 2);
    m_app->RaiseAlert("COMMAND_TIMEOUT", "no answer", 2, 1, 7);
    const std::vector<CFaultLogItem> alerts = Alerts();
    ASSERT_GE(alerts.size(), 2u);
    // For a named address, _Right is appended to the key and [Drive:Right] is put before the text.
    EXPECT_EQ("COMMAND_TIMEOUT_Right", alerts[alerts.size() - 2].m_key);
    EXPECT_EQ("[Drive:Right] no answer", alerts[alerts.size() - 2].m_text);
    EXPECT_EQ("COMMAND_TIMEOUT", alerts.back().m_key) << "an address without a name keeps key and text";
    EXPECT_EQ("no answer", alerts.back().m_text);

    names.RemoveAll();
    names.Set("Left", 1);
    EXPECT_EQ(0, Frame()->UpdateLinkDriveNames()) << "drive 2 has no name now";
}

TEST_F(DemoSessionTest, TheDriveStatusBitsFollowTheHardwareFlagWord)
{
    ASSERT_TRUE(Start());
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&File|&Demo"));
    CAmpResponseToGui response;
    response.m_address = 1;
    // A response with code 13452 and a sub-command whose value is 14 carries the flag word in
    // m_value.
    response.m_code = 13452;
    response.m_subCommands.AddTail(CAmpCommand(13449, 14, 1));
    response.m_value = 0x3000;
    EXPECT_EQ(1, Frame()->OnDriveStatusBits(response));
    DWORD data = 0;
    m_app->GetDriveFamily(1, &data);
    // Only the low two bits of the family data are checked: flag word 0x3000 gives 3 and 0x1000
    // gives 1.
    EXPECT_EQ(3u, data & 3u);
    response.m_value = 0x1000;
    Frame()->OnDriveStatusBits(response);
    m_app->GetDriveFamily(1, &data);
    EXPECT_EQ(1u, data & 3u);
    response.m_subCommands.GetHead().m_value = 13;  // the model data, not the flag word
    response.m_value = 0x2000;
    // A sub-command value other than 14 is refused with 0 and changes nothing.
    EXPECT_EQ(0, Frame()->OnDriveStatusBits(response));
    response.m_address = 9;  // not connected
    response.m_subCommands.GetHead().m_value = 14;
    // An address with no connected drive is refused too. The family bits stay 1 from the last
    // accepted word.
    EXPECT_EQ(0, Frame()->OnDriveStatusBits(response));
    m_app->GetDriveFamily(1, &data);
    EXPECT_EQ(1u, data & 3u);
}

TEST_F(DemoSessionTest, ASerialLinkAsksEachDriveForItsVersionEvery500Ms)
{
    // The simulated drive answers over a pty; ok() must hold before portPath() is handed to the
    // program.
    SimulatedSerialDrive sim;
    ASSERT_TRUE(sim.ok());
    sim.AddDrive(1, 450);
    sim.Start();
    StartOnSerialLine(sim.portPath());
    EXPECT_EQ(366u, m_app->GetCurrentMenuId());
    EXPECT_EQ("Korvane - " + Frame()->GetCommManager().GetPortName(), Title());
    // Together with the check above, this requires a non-empty port name in the title.
    EXPECT_NE("Korvane - ", Title());

    // Adds to count the requests taken from the simulated drive whose code matches kVersionCode.
    // Requests shorter than three bytes are skipped.
    auto countVersions = [&sim](int& count) {
        for (const auto& request : sim.TakeRequests())
            if (request.size() >= 3 && ((request[1] << 8) | request[2]) == kVersionCode)
                ++count;
    };
    int ignored = 0;
    // The first matching request only sets the start. Timing from it leaves out the delay before
    // the link's first poll.
    ASSERT_TRUE(Wait([&] { countVersions(ignored); return ignored > 0; }));
    const auto started = std::chrono::steady_clock::now();
    int versions = 0;
    // From that start, four more version requests 500 ms apart arrive about 2 s later. The bounds
    // of 1.4 s and 2.6 s allow for poll alignment and the test's own waits.
    ASSERT_TRUE(Wait([&] { countVersions(versions); return versions >= 4; }));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_GT(seconds, 1.4) << "four requests at 500 ms take at least 1.5 s";
    EXPECT_LT(seconds, 2.6);
    // The link is closed before the simulated drive stops.
    Frame()->CloseCommunication(0);
    sim.Stop();
}

TEST_F(DemoSessionTest, ASetupWindowClosedWithoutChangesAsksNothing)
{
    ASSERT_TRUE(Start());
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&File|&Demo"));
    // Clears the boxes raised so far, so the check below sees only those that closing brings.
    Messages();
    const char* const kWindows[] = {"&Setup|Tavro Drive|Commutation...", "&Setup|Kreln Drive|C&ommutation...",
                                    "&Setup|Motor &Safety..."};
    CGuiUpdateList& open = *Frame()->GetUpdateList();
    for (const char* item : kWindows)
        // Closed at once, before or after the drive's first replies come, or after a look at it.
        for (const int lookMs : {100, 300, 1500}) {
            // Each window is opened and closed three times, after 100, 300 and 1500 ms, nine runs
            // in all; the trace names the run that fails.
            SCOPED_TRACE(testing::Message() << item << " closed after " << lookMs << " ms");
            ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), item));
            ASSERT_FALSE(open.IsEmpty());
            // The newest window is the tail of the update list.
            CWnd* window = open.GetTail()->GetWnd();
            // A predicate that is never true makes this a plain pump for lookMs.
            AfxPumpMessagesUntil([] { return false; }, lookMs);
            window->SendMessage(WM_CLOSE);
            EXPECT_TRUE(Wait([&] { return open.IsEmpty(); }));
            for (const CString& box : Messages())
                EXPECT_EQ(-1, box.Find("Abandon changes?")) << box;
        }
}

// Keys come from the keyboard through the top-level window, as the window system
// brings them: the typed entry takes its edited colour, a reply does not put the
// drive's value back, and closing asks before the entry is lost.
TEST_F(DemoSessionTest, AnEntryTypedOnTheKeyboardIsKeptAndClosingAsks)
{
    ASSERT_TRUE(Start());
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&File|&Demo"));
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&Setup|Motor &Safety..."));
    CGuiUpdateList& open = *Frame()->GetUpdateList();
    // Typing waits until the window's stages are done, so the field starts in its normal colour
    // before any key.
    ASSERT_TRUE(Wait([&] { return !open.IsEmpty() && open.GetTail()->AreStagesDone(); }));
    CWnd* window = open.GetTail()->GetWnd();
    auto* limit = dynamic_cast<CQvxGuiEditCtrl*>(window->GetDlgItem(IDC_MSAFE_CURRENT_LIMIT));
    ASSERT_NE(limit, nullptr);
    ASSERT_EQ(limit->GetColourState(), CQvxGuiEditCtrl::kColourNormal);
    // Clears earlier boxes, so the check at the end sees only those that closing raises.
    Messages();

    limit->SetFocus();
    // Selecting the whole text makes the typed 8.5 replace the value already shown.
    limit->SetSel(0, -1);
    kvtest::TypeText(limit, "8.5");
    EXPECT_EQ(limit->GetColourState(), CQvxGuiEditCtrl::kColourModified);
    // Half a second of pumping lets the window's polls bring replies while the entry is edited.
    AfxPumpMessagesUntil([] { return false; }, 500);
    CString text;
    limit->GetWindowText(text);
    EXPECT_EQ(text, "8.5") << "the polls' replies leave the entry alone";

    window->SendMessage(WM_CLOSE);
    EXPECT_TRUE(Wait([&] { return open.IsEmpty(); }));
    const std::vector<CString> boxes = Messages();
    EXPECT_TRUE(std::any_of(boxes.begin(), boxes.end(),
                            [](const CString& box) { return box.Find("Abandon changes?") >= 0; }));
}

// Windows opened one after another step down and right; when the next step would
// leave the screen the cascade starts again in the main window's work area, not over
// its menu bar in the screen's corner.
TEST_F(DemoSessionTest, ACascadeThatStartsAgainStaysInTheMainWindowsWorkArea)
{
    ASSERT_TRUE(Start());
    // The screen is taken as 1000 by 800 and the main window is set to 900 by 700 at 60,60, so a
    // few cascade steps reach the screen's edge. OverrideScreen(0, 0) at the end gives the real
    // screen back.
    kvtest::OverrideScreen(1000, 800);
    Frame()->SetWindowPos(nullptr, 60, 60, 900, 700, SWP_NOZORDER);
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&File|&Demo"));
    CRect work;
    // The MDI client's screen rectangle marks where the work area starts, below the main window's
    // menu bar.
    Frame()->GetMDIClient()->GetWindowRect(&work);
    const char* const kWindows[] = {"&Tools|Watch Registers", "&Setup|Tavro Drive|Setup Digital Inputs...",
                                    "&Setup|Motor &Safety...", "&Setup|Servo T&uning..."};
    CGuiUpdateList& open = *Frame()->GetUpdateList();
    for (const char* item : kWindows) {
        SCOPED_TRACE(item);
        ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), item));
        // Waits until the newest window is visible, so its place is final before it is measured.
        ASSERT_TRUE(Wait([&] { return !open.IsEmpty() && open.GetTail()->GetWnd()->IsWindowVisible(); }));
        CRect rect;
        open.GetTail()->GetWnd()->GetWindowRect(&rect);
        EXPECT_GE(rect.top, work.top) << "over the main window's menu bar";
        EXPECT_GE(rect.left, 0);
        EXPECT_LE(rect.right, 1000);
        EXPECT_LE(rect.bottom, 800);
    }
    kvtest::OverrideScreen(0, 0);
}

// The issue a user met: drive windows went behind the main window at its first click, a
// small window opened wholly under a larger one, a window opened past the screen's edge,
// and Ctrl+T with a terminal on each drive opened one on no drive over another.
TEST_F(DemoSessionTest, NewDriveWindowsStayAboveTheMainWindowAndOpenInSight)
{
    ASSERT_TRUE(Start());
    // A 1600 by 1000 screen with the main window covering all of it, so the work area and the
    // screen are the same rectangle.
    kvtest::OverrideScreen(1600, 1000);
    Frame()->SetWindowPos(nullptr, 0, 0, 1600, 1000, SWP_NOZORDER);
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&File|&Demo"));
    const CRect work(0, 0, 1600, 1000);
    CGuiUpdateList& open = *Frame()->GetUpdateList();
    // Three windows, each followed by a terminal; the checks below run on each as it opens.
    const char* const kOpened[] = {"&Setup|Servo T&uning...", "&Tools|Terminal &Window...",
                                   "&Setup|Motor &Parameters...", "&Tools|Terminal &Window...",
                                   "&Setup|Kreln Drive|&Digital I/O...", "&Tools|Terminal &Window..."};
    for (const char* item : kOpened) {
        SCOPED_TRACE(item);
        const int before = open.GetCount();
        ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), item));
        // The count must grow by exactly one, and the new window must be shown, before it is
        // checked.
        ASSERT_TRUE(Wait([&] { return open.GetCount() == before + 1 && open.GetTail()->GetWnd()->IsWindowVisible(); }));
        CWnd* window = open.GetTail()->GetWnd();
        // The main frame must own each new window, and GetDrive must name a drive rather than -1,
        // for the terminals as well.
        EXPECT_EQ(Frame(), window->GetWindow(GW_OWNER)) << "the desktop keeps it above the main window";
        EXPECT_NE(-1, open.GetTail()->GetDrive());
        CRect mine;
        window->GetWindowRect(&mine);
        EXPECT_TRUE(mine.left >= work.left && mine.top >= work.top && mine.right <= work.right &&
                    mine.bottom <= work.bottom)
            << mine.left << "," << mine.top << " " << mine.Width() << "x" << mine.Height();
        // Any other visible window whose rectangle contains the new one's on all four sides covers
        // it wholly and fails the check.
        for (POSITION pos = open.GetHeadPosition(); pos;) {
            CWnd* other = open.GetNext(pos)->GetWnd();
            if (other == window || !other->IsWindowVisible())
                continue;
            CRect theirs;
            other->GetWindowRect(&theirs);
            CString name;
            other->GetWindowText(name);
            EXPECT_FALSE(theirs.left <= mine.left && theirs.top <= mine.top && theirs.right >= mine.right &&
                         theirs.bottom >= mine.bottom)
                << "wholly covered by " << name.GetString();
        }
    }

    // A window whose saved place lies past the screen's edge opens whole on the screen.
    CWnd* last = open.GetTail()->GetWnd();
    // Moved to 1400,900 before closing, so the same terminal opened again must be pulled back;
    // only its right and bottom edges are checked.
    last->SetWindowPos(nullptr, 1400, 900, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    kvtest::CloseWindow(last);
    ASSERT_TRUE(Wait([&] { return open.GetCount() == 5; }));
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&Tools|Terminal &Window..."));
    ASSERT_TRUE(Wait([&] { return open.GetCount() == 6 && open.GetTail()->GetWnd()->IsWindowVisible(); }));
    CRect reopened;
    open.GetTail()->GetWnd()->GetWindowRect(&reopened);
    EXPECT_TRUE(reopened.right <= work.right && reopened.bottom <= work.bottom)
        << reopened.left << "," << reopened.top << " " << reopened.Width() << "x" << reopened.Height();
    kvtest::OverrideScreen(0, 0);
}

// The issue a user met with the main window low on the screen: Auto-Phasing, opened from Tavro
// Commutation, ran past the screen's bottom edge, and Drive Mode opened exactly over Tavro
// Commutation. Every new window opens whole in the work area and never exactly over another,
// also when a layout from a larger screen brings them back.
TEST_F(DemoSessionTest, WindowsOpenedWithTheMainWindowLowStayInSightAndApart)
{
    ASSERT_TRUE(Start());
    // work is read by reference in inSight and reassigned later for the second screen size.
    CRect work(0, 0, 1600, 960);
    kvtest::OverrideScreen(work.Width(), work.Height());
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&File|&Demo"));
    CGuiUpdateList& open = *Frame()->GetUpdateList();
    // The top-level windows of the open drive windows (a sheet's pages are items of their own).
    auto shown = [&] {
        std::vector<CWnd*> windows;
        for (POSITION pos = open.GetHeadPosition(); pos;) {
            CWnd* window = open.GetNext(pos)->GetWnd();
            if (window && window->GetSafeHwnd() && window->IsWindowVisible() && !(window->GetStyle() & WS_CHILD))
                windows.push_back(window);
        }
        return windows;
    };
    auto inSight = [&](CWnd* window) {
        CRect rect;
        window->GetWindowRect(&rect);
        CString name;
        window->GetWindowText(name);
        EXPECT_TRUE(rect.left >= work.left && rect.top >= work.top && rect.right <= work.right &&
                    rect.bottom <= work.bottom)
            << name.GetString() << " at " << rect.left << "," << rect.top << " " << rect.Width() << "x" << rect.Height();
    };
    // Waits for one more window than `before` and checks where it opened.
    auto checkNew = [&](const std::vector<CWnd*>& before) -> CWnd* {
        CWnd* added = nullptr;
        // Wait's result is not asserted here. A null return tells the caller that no window came,
        // and each ASSERT_NE on it stops the test there.
        Wait([&] {
            for (CWnd* window : shown())
                if (std::find(before.begin(), before.end(), window) == before.end())
                    added = window;
            return added != nullptr;
        });
        if (!added)
            return nullptr;
        inSight(added);
        CRect mine;
        added->GetWindowRect(&mine);
        for (CWnd* other : before) {
            CRect theirs;
            other->GetWindowRect(&theirs);
            // Only top-left corners are compared, so two windows of different sizes at the same
            // corner still fail.
            EXPECT_NE(theirs.TopLeft(), mine.TopLeft()) << "exactly over another window at " << mine.left << ","
                                                        << mine.top;
        }
        return added;
    };
    // Too tall to step down from each other, the two sheets each start the cascade again: the
    // one opened again must not land exactly over the other.
    Frame()->SetWindowPos(nullptr, 240, 150, 1000, 700, SWP_NOZORDER);
    // Commutation opens, then Drive Mode. Commutation is closed and opened again with only Drive
    // Mode up, and the reopened sheet must not take Drive Mode's corner.
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&Setup|Tavro Drive|Commutation..."));
    CWnd* first = checkNew({});
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&Setup|Tavro Drive|Drive Mode..."));
    CWnd* mode = checkNew({first});
    ASSERT_NE(mode, nullptr);
    first->SendMessage(WM_CLOSE);
    ASSERT_TRUE(Wait([&] { return shown().size() == 1; }));
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&Setup|Tavro Drive|Commutation..."));
    auto* sheet = dynamic_cast<CGuiUpdatePropSheet*>(checkNew({mode}));
    ASSERT_NE(sheet, nullptr);
    CWnd* button = sheet->GetPage(0)->GetDlgItem(IDC_CCFG_AUTOPHASE_BUTTON);
    ASSERT_NE(button, nullptr);
    // The Auto-Phasing button must be enabled before it is clicked.
    ASSERT_TRUE(Wait([&] { return button->IsWindowEnabled(); }));
    // The main window moves to 1000,703 at 600 by 257, which puts its bottom edge at 960, the work
    // area's bottom, before Auto-Phasing opens.
    Frame()->SetWindowPos(nullptr, 1000, 703, 600, 257, SWP_NOZORDER);
    kvtest::Click(button);
    // The window that Auto-Phasing opens must be in sight and on neither the sheet's corner nor
    // Drive Mode's.
    ASSERT_NE(checkNew({sheet, mode}), nullptr);

    // The layout, saved with the commutation window in the bottom-right corner, comes back on a
    // narrower screen: its corner scales with the screen, its size does not.
    CRect corner;
    sheet->GetWindowRect(&corner);
    // For a sheet W by H this puts its corner at 1596 - W, 956 - H, four pixels in from the work
    // area's bottom-right.
    sheet->SetWindowPos(nullptr, work.right - corner.Width() - 4, work.bottom - corner.Height() - 4, 0, 0,
                        SWP_NOSIZE | SWP_NOZORDER);
    // The layout goes to a file in the test's home folder. A queued answer fills the next file
    // dialog, once for saving and once for restoring.
    const std::string layout = m_home.File("low.kvl");
    kvtest::QueueFileDialogAnswer(layout.c_str());
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&Layout|Save to File..."));
    Frame()->SendMessage(WM_COMMAND, ID_CLOSE_ALL_SETUP);
    ASSERT_TRUE(Wait([&] { return shown().empty(); }));
    // The screen becomes 1280 by 1024 before the restore, so the saved places meet a narrower but
    // taller screen.
    work = CRect(0, 0, 1280, 1024);
    kvtest::OverrideScreen(work.Width(), work.Height());
    kvtest::QueueFileDialogAnswer(layout.c_str());
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&Layout|Restore From File..."));
    // Three top-level windows come back: the sheet, Drive Mode and the one Auto-Phasing opened.
    ASSERT_TRUE(Wait([&] { return shown().size() == 3; }));
    for (CWnd* window : shown())
        inSight(window);
    // ID_CLOSE_ALL_SETUP closes them again, and the screen override is lifted so later tests see
    // the real screen.
    Frame()->SendMessage(WM_COMMAND, ID_CLOSE_ALL_SETUP);
    ASSERT_TRUE(Wait([&] { return shown().empty(); }));
    kvtest::OverrideScreen(0, 0);
}

// A tabbed window's pages live inside it: the Window menu and the Windows List name the
// window once, by its title, and no page of it.
TEST_F(DemoSessionTest, TheWindowMenuNamesATabbedWindowOnceAndNoneOfItsPages)
{
    ASSERT_TRUE(Start());
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&File|&Demo"));
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&Setup|Tavro Drive|Commutation..."));
    CGuiUpdateList& open = *Frame()->GetUpdateList();
    CGuiUpdatePropSheet* sheet = nullptr;
    // The dynamic_cast picks the first listed item that is the sheet itself.
    ASSERT_TRUE(Wait([&] {
        for (POSITION pos = open.GetHeadPosition(); pos && !sheet;)
            sheet = dynamic_cast<CGuiUpdatePropSheet*>(open.GetNext(pos));
        return sheet != nullptr;
    }));
    CString title;
    // Waits until the title holds "Drive" somewhere after its first character.
    ASSERT_TRUE(Wait([&] {
        sheet->GetWnd()->GetWindowText(title);
        return title.Find("Drive") > 0;
    })) << title;
    EXPECT_EQ(1, kvtest::MenuItemState(Frame(), "&Window|&1 " + title));
    // None of the first three Window entries may carry the <NO-DLGNAME> text.
    for (const char* entry : {"&Window|&2 <NO-DLGNAME>", "&Window|&3 <NO-DLGNAME>", "&Window|&1 <NO-DLGNAME>"})
        EXPECT_EQ(-1, kvtest::MenuItemState(Frame(), entry)) << entry;
    CQvxOpenWindowItemArray listed;
    // CollectDriveWindows gathers from the same list and must list exactly one window, named by
    // the sheet's title.
    listed.CollectDriveWindows(open);
    ASSERT_EQ(1, listed.GetCount());
    EXPECT_EQ(listed[0].GetName(open), title);
}
