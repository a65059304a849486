/*
 * Tests the window layer by driving real windows and reading back what their handlers recorded. A
 * probe window keeps the timers, posted and sent messages, clicks, destruction count and last
 * width it receives in public fields. Tests create it, act through the kvtest input helpers or
 * from worker threads, then pump with AfxPumpMessagesUntil until those fields show the result.
 * Smaller classes cover a button that swallows its press, reflected notifications, key
 * pretranslation, minimum size and control colours. The hook procedures write into globals, which
 * each test clears before it installs its hook.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include <clocale>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "testing/UiPrinters.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/Button.h"
#include "platform/ui/DC.h"
#include "platform/ui/Font.h"
#include "platform/ui/Hook.h"
#include "platform/ui/Static.h"
#include "platform/ui/UserInput.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Wnd.h"
#include "testing/TempDir.h"

namespace {

// A message in the WM_USER range; OnWorkerDone records it and answers twice its lParam, so a send
// of 21 returns 42.
constexpr UINT WM_WORKER_DONE = WM_USER + 1;
// The id every test button is created with; the probe's map sends its BN_CLICKED to OnGo.
constexpr UINT IDC_GO = 100;

class CProbeWnd : public CWnd {
public:
    // Ids of WM_TIMER messages in arrival order; timers that run together interleave here.
    std::vector<UINT_PTR> timers;
    // The thread each WM_WORKER_DONE was handled on, so tests can show that posts and sends from
    // workers run on the test thread.
    std::vector<std::thread::id> workerThreads;
    // The lParam of each WM_WORKER_DONE in handling order, used to check ordering and counts.
    std::vector<LPARAM> workerValues;
    int goClicks = 0;
    int destroyed = 0;
    int lastCx = 0;
    // Left null for probes on the stack; a probe made with new sets it, and then PostNcDestroy
    // marks it and deletes the object.
    bool* deletedFlag = nullptr;

    // A borderless popup with no parent at the screen origin, so its client rectangle has the
    // window's size.
    BOOL CreateProbe(int width = 200, int height = 100)
    {
        return CreateEx(0, nullptr, "Probe", WS_POPUP | WS_VISIBLE, CRect(0, 0, width, height), nullptr, 0);
    }

protected:
    void OnTimer(UINT_PTR id) { timers.push_back(id); }
    LRESULT OnWorkerDone(WPARAM, LPARAM lParam)
    {
        workerThreads.push_back(std::this_thread::get_id());
        workerValues.push_back(lParam);
        // Doubling lets a sender tell the handler's answer apart from the value it sent.
        return lParam * 2;
    }
    void OnGo() { ++goClicks; }
    void OnDestroy() { ++destroyed; }
    void OnSize(UINT, int cx, int) { lastCx = cx; }
    // Runs after the window is gone; deleting here is only right for heap objects, which is why
    // the flag gates it.
    void PostNcDestroy() override
    {
        if (deletedFlag) {
            *deletedFlag = true;
            delete this;
        }
    }

    DECLARE_MESSAGE_MAP()
};

// Routes timers, the user message, the child's click notification, destruction and resizing to the
// probe's handlers.
BEGIN_MESSAGE_MAP(CProbeWnd, CWnd)
    ON_WM_TIMER()
    ON_MESSAGE(WM_WORKER_DONE, &CProbeWnd::OnWorkerDone)
    ON_BN_CLICKED(IDC_GO, &CProbeWnd::OnGo)
    ON_WM_DESTROY()
    ON_WM_SIZE()
END_MESSAGE_MAP()

// A button that keeps its left button to itself, as a jog button does.
class CHoldButton : public CButton {
public:
    int downs = 0;

protected:
    // Never calls the base handler, so the button itself never sees the press and sends no
    // BN_CLICKED.
    void OnLButtonDown(UINT, CPoint) { ++downs; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CHoldButton, CButton)
    ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

class CReflectingButton : public CButton {
public:
    int clicks = 0;

protected:
    // Reached through reflection: the click notification goes back to the button's own map.
    void OnClicked() { ++clicks; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CReflectingButton, CButton)
    ON_CONTROL_REFLECT(BN_CLICKED, &CReflectingButton::OnClicked)
END_MESSAGE_MAP()

}  // namespace

TEST(WndTest, ChildButtonClickReachesParentMapAndHandlesAreIds)
{
    CProbeWnd wnd;
    ASSERT_TRUE(wnd.CreateProbe());
    CButton button;
    ASSERT_TRUE(button.Create("Go", WS_CHILD | WS_VISIBLE, CRect(10, 10, 80, 40), &wnd, IDC_GO));
    // The handle lookup yields the very C++ object that created the control.
    EXPECT_EQ(wnd.GetDlgItem(IDC_GO), &button);
    EXPECT_EQ(button.GetDlgCtrlID(), static_cast<int>(IDC_GO));
    EXPECT_EQ(button.GetParent(), &wnd);
    kvtest::Click(&button);
    EXPECT_EQ(wnd.goClicks, 1);
    button.EnableWindow(FALSE);
    kvtest::Click(&button);
    // The count stays at 1: the click on the disabled button is not delivered.
    EXPECT_EQ(wnd.goClicks, 1) << "a disabled button takes no clicks";
    wnd.DestroyWindow();
    // Destroying the parent takes the child's window too, and the child object's handle is reset.
    EXPECT_EQ(button.m_hWnd, nullptr) << "children go with their parent";
}

TEST(WndTest, TimersFireWithTheirIdsUntilKilled)
{
    CProbeWnd wnd;
    ASSERT_TRUE(wnd.CreateProbe());
    // Two timers 5 ms apart share the queue; six ticks in all leaves room for both ids to show.
    wnd.SetTimer(7, 5);
    wnd.SetTimer(9, 5);
    ASSERT_TRUE(AfxPumpMessagesUntil([&] { return wnd.timers.size() >= 6; }));
    EXPECT_NE(std::find(wnd.timers.begin(), wnd.timers.end(), 7u), wnd.timers.end());
    EXPECT_NE(std::find(wnd.timers.begin(), wnd.timers.end(), 9u), wnd.timers.end());
    EXPECT_TRUE(wnd.KillTimer(7));
    // A timer already killed gives false the second time.
    EXPECT_FALSE(wnd.KillTimer(7));
    wnd.KillTimer(9);
    wnd.timers.clear();
    // A predicate that never holds makes this a plain 30 ms pump; no tick may arrive after the
    // kills.
    AfxPumpMessagesUntil([] { return false; }, 30);
    EXPECT_TRUE(wnd.timers.empty());
}

TEST(WndTest, MessagesPostedByWorkersArriveOnTheGuiThreadInOrder)
{
    CProbeWnd wnd;
    ASSERT_TRUE(wnd.CreateProbe());
    // The worker posts all 50 and ends before the test thread pumps, so every message waits in the
    // queue.
    std::thread worker([&wnd] {
        for (int i = 1; i <= 50; ++i)
            EXPECT_TRUE(::PostMessage(&wnd, WM_WORKER_DONE, 0, i));
    });
    worker.join();
    ASSERT_TRUE(AfxPumpMessagesUntil([&] { return wnd.workerValues.size() == 50; }));
    // Values come back 1 to 50 in posting order.
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(wnd.workerValues[static_cast<size_t>(i)], i + 1);
    // Every handler ran on the test thread, not on the worker that posted.
    for (auto id : wnd.workerThreads)
        EXPECT_EQ(id, std::this_thread::get_id());
}

namespace {

// CPU time this thread has used, user plus system, in milliseconds from RUSAGE_THREAD. Example: 1
// s user and 250000 us system give 1000 + 250 = 1250.
double ThreadCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

}  // namespace

TEST(WndTest, APumpingWaitSeesAnotherThreadsChangeGivesUpAtItsDeadlineAndSleepsMeanwhile)
{
    using Clock = std::chrono::steady_clock;
    // Set by a thread that posts no message, once the wait has looked the first time.
    std::atomic<int> looks{0};
    // Set with no message posted, so only a repeated check of the predicate can see it.
    std::atomic<bool> done{false};
    // The worker spins until the wait's first call of the predicate, so the change always lands
    // after that first look.
    std::thread worker([&] {
        while (looks.load() == 0)
            std::this_thread::yield();
        done = true;
    });
    Clock::time_point started = Clock::now();
    EXPECT_TRUE(AfxPumpMessagesUntil(
        [&] {
            ++looks;
            return done.load();
        },
        5000));
    // Far below the 5000 ms deadline: the change is seen soon after it is made.
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(2));
    worker.join();

    started = Clock::now();
    const double cpuBefore = ThreadCpuMs();
    // A predicate that never holds returns false once the 300 ms deadline passes.
    EXPECT_FALSE(AfxPumpMessagesUntil([] { return false; }, 300));
    const double wallMs = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
    EXPECT_GE(wallMs, 300.0);
    // CPU used must stay under half the elapsed time, so the wait blocks for messages between
    // checks.
    EXPECT_LT(ThreadCpuMs() - cpuBefore, wallMs / 2) << "waits for messages, does not spin";
}

TEST(WndTest, SendMessageFromAWorkerWaitsForTheGuiThreadsAnswer)
{
    CProbeWnd wnd;
    ASSERT_TRUE(wnd.CreateProbe());
    // On the window's own thread a send calls the handler directly: 21 gives 42.
    EXPECT_EQ(wnd.SendMessage(WM_WORKER_DONE, 0, 21), 42);
    std::atomic<LRESULT> answer{0};
    // From a worker the send blocks until the test thread pumps and handles it; 5 comes back as
    // 10.
    std::thread worker([&] { answer = ::SendMessage(&wnd, WM_WORKER_DONE, 0, 5); });
    ASSERT_TRUE(AfxPumpMessagesUntil([&] { return answer.load() != 0; }));
    worker.join();
    EXPECT_EQ(answer.load(), 10);
    // The handler for the worker's send still ran on the test thread.
    EXPECT_EQ(wnd.workerThreads.back(), std::this_thread::get_id());
}

TEST(WndTest, PostToAWindowThatIsGoneIsRefused)
{
    bool deleted = false;
    // Made with new and given deletedFlag, so destruction deletes it; after DestroyWindow only the
    // handle is used.
    auto* wnd = new CProbeWnd;
    wnd->deletedFlag = &deleted;
    ASSERT_TRUE(wnd->CreateProbe());
    HWND handle = wnd->GetSafeHwnd();
    // Queued while the window lives; the pump at the end must not deliver it to the deleted
    // object.
    EXPECT_TRUE(::PostMessage(handle, WM_WORKER_DONE, 0, 1));
    EXPECT_TRUE(wnd->DestroyWindow());
    EXPECT_TRUE(deleted) << "a window made with new deletes itself after destruction";
    EXPECT_FALSE(::IsWindow(handle));
    // Once the handle is gone a post is refused.
    EXPECT_FALSE(::PostMessage(handle, WM_WORKER_DONE, 0, 2));
    AfxPumpMessages();  // the message posted before destruction is dropped, not delivered to freed memory
}

TEST(WndTest, DestroyRunsOnDestroyOnceAndSizeIsReported)
{
    CProbeWnd wnd;
    ASSERT_TRUE(wnd.CreateProbe());
    // Moving to 300 by 120 sends a size message whose width the probe keeps.
    wnd.MoveWindow(0, 0, 300, 120);
    EXPECT_EQ(wnd.lastCx, 300);
    CRect client;
    wnd.GetClientRect(&client);
    // The popup has no frame, so the client rectangle is the full 300 by 120.
    EXPECT_EQ(client, CRect(0, 0, 300, 120));
    EXPECT_TRUE(wnd.DestroyWindow());
    // A second destroy of a window already gone returns false and does not run OnDestroy again.
    EXPECT_FALSE(wnd.DestroyWindow());
    EXPECT_EQ(wnd.destroyed, 1);
}

TEST(WndTest, AChildKeepsTheFontItWasGivenWhenItsParentsChanges)
{
    CProbeWnd wnd;
    ASSERT_TRUE(wnd.CreateProbe());
    CFont small;
    // CreatePointFont takes tenths of a point: 80 is 8 points, 140 is 14.
    small.CreatePointFont(80, "Arial");
    CFont big;
    big.CreatePointFont(140, "Arial");
    wnd.SetFont(&small);
    CStatic before;
    ASSERT_TRUE(before.Create("before", WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 20), &wnd, 11));
    // A font set on the child itself; the parent's later change must not reach it.
    before.SetFont(&small);
    const CString smallShown = kvtest::ShownFont(&before);
    wnd.SetFont(&big);
    EXPECT_EQ(kvtest::ShownFont(&before), smallShown) << "a control keeps its font, as on the desktop";
    EXPECT_NE(kvtest::ShownFont(&wnd), smallShown);
    CStatic after;
    ASSERT_TRUE(after.Create("after", WS_CHILD | WS_VISIBLE, CRect(0, 30, 100, 50), &wnd, 12));
    // Created after the parent switched to the big font, so it starts with that one.
    EXPECT_EQ(kvtest::ShownFont(&after), kvtest::ShownFont(&wnd)) << "a new control takes its parent's font";
}

TEST(WndTest, OwnHandlerWithoutDefaultStopsTheControlsOwnHandling)
{
    CProbeWnd wnd;
    ASSERT_TRUE(wnd.CreateProbe());
    CHoldButton hold;
    ASSERT_TRUE(hold.Create("Hold", WS_CHILD | WS_VISIBLE, CRect(10, 10, 80, 40), &wnd, IDC_GO));
    kvtest::Click(&hold);
    EXPECT_EQ(hold.downs, 1);
    // OnGo stays at 0 because CHoldButton never passed the press on.
    EXPECT_EQ(wnd.goClicks, 0) << "the press never reached the button, so no click";
}

TEST(WndTest, ControlNotificationsAreReflectedToTheControlFirst)
{
    CProbeWnd wnd;
    ASSERT_TRUE(wnd.CreateProbe());
    CReflectingButton button;
    ASSERT_TRUE(button.Create("R", WS_CHILD | WS_VISIBLE, CRect(10, 10, 80, 40), &wnd, IDC_GO));
    kvtest::Click(&button);
    EXPECT_EQ(button.clicks, 1);
    // The reflected handler takes the click; the parent's OnGo is not run for it.
    EXPECT_EQ(wnd.goClicks, 0);
}

namespace {
// Every message the replacing procedure saw, in order.
std::vector<UINT> g_hooked;
// The procedure that SetWindowLongPtr replaced; HookProc passes each message to it.
WNDPROC g_previous = nullptr;
LRESULT HookProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    g_hooked.push_back(message);
    return CallWindowProc(g_previous, hwnd, message, wParam, lParam);
}
}  // namespace

TEST(WndTest, ProcedureChainSeesEveryMessageAndCanBeUndone)
{
    CProbeWnd wnd;
    ASSERT_TRUE(wnd.CreateProbe());
    g_hooked.clear();
    // SetWindowLongPtr returns the procedure it replaced; keeping it lets HookProc forward and the
    // test restore it.
    g_previous = reinterpret_cast<WNDPROC>(SetWindowLongPtr(&wnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&HookProc)));
    // The answer still comes from the probe's handler through the chain: 4 gives 8.
    EXPECT_EQ(wnd.SendMessage(WM_WORKER_DONE, 0, 4), 8) << "the previous procedure still answers";
    wnd.PostMessage(WM_WORKER_DONE, 0, 1);
    wnd.SetTimer(3, 1);
    // Waits for the timer and for the posted message; the sent one above already made one entry in
    // workerValues.
    ASSERT_TRUE(AfxPumpMessagesUntil([&] { return !wnd.timers.empty() && wnd.workerValues.size() == 2; }));
    wnd.KillTimer(3);
    EXPECT_NE(std::find(g_hooked.begin(), g_hooked.end(), WM_TIMER), g_hooked.end());
    // Both the sent and the posted message passed through the replaced procedure.
    EXPECT_EQ(std::count(g_hooked.begin(), g_hooked.end(), WM_WORKER_DONE), 2);
    // Putting back the old procedure takes HookProc out, so later messages leave g_hooked empty.
    SetWindowLongPtr(&wnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(g_previous));
    g_hooked.clear();
    wnd.SendMessage(WM_WORKER_DONE, 0, 1);
    EXPECT_TRUE(g_hooked.empty());
}

TEST(WndTest, ScreenAndClientCoordinatesRoundTrip)
{
    CProbeWnd wnd;
    ASSERT_TRUE(wnd.CreateProbe(300, 200));
    // Parent client origin at screen 40,30: the popup has no frame.
    wnd.MoveWindow(40, 30, 300, 200);
    CWnd child;
    ASSERT_TRUE(child.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(15, 25, 65, 55), &wnd, 5));
    CRect r;
    child.GetWindowRect(&r);
    wnd.ScreenToClient(&r);
    EXPECT_EQ(r, CRect(15, 25, 65, 55));
    CPoint p(1, 2);
    child.ClientToScreen(&p);
    wnd.ScreenToClient(&p);
    // Child point 1,2 is screen 40+15+1, 30+25+2, which is 56,57, and parent client 16,27.
    EXPECT_EQ(p, CPoint(16, 27));
}

namespace {
// Takes keys before its edit sees them, and keeps a minimum size.
class CKeyWnd : public CWnd {
public:
    std::vector<UINT> keys;
    std::vector<UINT> chars;
    int preTranslated = 0;
    // Public so the map's entry can reach it: text drawn red on the blue m_back brush, which
    // paints each child's background.
    HBRUSH OnCtlColor(CDC* dc, CWnd*, UINT)
    {
        dc->SetTextColor(RGB(255, 0, 0));
        return m_back;
    }

    CBrush m_back{RGB(0, 0, 255)};

protected:
    // Consumes F1 key-downs before dispatch and counts them; other messages pass on.
    BOOL PreTranslateMessage(MSG* msg) override
    {
        if (msg->message == WM_KEYDOWN && msg->wParam == VK_F1) {
            ++preTranslated;
            return TRUE;
        }
        return FALSE;
    }
    void OnKeyDown(UINT key, UINT, UINT) { keys.push_back(key); }
    void OnChar(UINT ch, UINT, UINT) { chars.push_back(ch); }
    // Asks for at least 150 by 120 whatever size a move requests.
    void OnGetMinMaxInfo(MINMAXINFO* info) { info->ptMinTrackSize = POINT{150, 120}; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CKeyWnd, CWnd)
    ON_WM_KEYDOWN()
    ON_WM_CHAR()
    ON_WM_GETMINMAXINFO()
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()
}  // namespace

TEST(WndTest, KeysCharsPreTranslationMinimumSizeAndControlColours)
{
    CKeyWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, "Keys", WS_POPUP, CRect(0, 0, 200, 150), nullptr, 0));
    wnd.ShowWindow(SW_SHOW);
    // With the flags given, these presses must give keys A and C and characters 'A' and 3.
    kvtest::PressKey(&wnd, 'A', false, true);
    kvtest::PressKey(&wnd, 'C', true);
    // F1 is taken in PreTranslateMessage, so it reaches neither OnKeyDown nor OnChar.
    kvtest::PressKey(&wnd, VK_F1);
    EXPECT_EQ(wnd.keys, (std::vector<UINT>{'A', 'C'}));
    EXPECT_EQ(wnd.chars, (std::vector<UINT>{'A', 3})) << "Ctrl+C types character 3";
    EXPECT_EQ(wnd.preTranslated, 1);
    wnd.chars.clear();
    kvtest::TypeText(&wnd, "xx");
    EXPECT_EQ(wnd.chars, (std::vector<UINT>{'x', 'x'})) << "every key typed is a character, one after another";

    // Asks for 50 by 50; the GETMINMAXINFO answer enlarges it to 150 by 120, and the frameless
    // popup's client matches.
    wnd.MoveWindow(0, 0, 50, 50);
    CRect r;
    wnd.GetClientRect(&r);
    EXPECT_EQ(r.Width(), 150) << "the minimum track size holds";
    EXPECT_EQ(r.Height(), 120);

    CButton label;
    ASSERT_TRUE(label.Create("Hi", WS_CHILD | WS_VISIBLE | BS_PUSHLIKE | BS_AUTOCHECKBOX, CRect(0, 0, 60, 20), &wnd, 9));
    CStatic text;
    ASSERT_TRUE(text.Create("colour", WS_CHILD | WS_VISIBLE, CRect(0, 30, 100, 50), &wnd, 10));
    CBitmap image;
    ASSERT_TRUE(image.CreateCompatibleBitmap(nullptr, 150, 120));
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    dc.SelectObject(&image);
    // Renders only the client area, children included, into the bitmap.
    wnd.PrintWindow(&dc, PW_CLIENTONLY);
    dc.SelectObject(static_cast<CBitmap*>(nullptr));
    // Pixel 98,32 lies inside the static, which spans 0,30 to 100,50, near its right end past the
    // text, so it shows the parent's blue brush.
    EXPECT_EQ(image.GetPixel(98, 32), RGB(0, 0, 255)) << "the parent's brush paints the static";

    CFont marlett;
    marlett.CreatePointFont(100, "Marlett");
    text.SetFont(&marlett);
    text.SetWindowText("6");
    CString kept;
    text.GetWindowText(kept);
    // The window's text stays "6" whatever the font draws.
    EXPECT_EQ(kept, "6") << "the letters stay the window's text; the screen shows the arrow";
}

namespace {
// Each button message the low-level hook saw, with its screen point; moves are left out.
std::vector<std::pair<WPARAM, POINT>> g_mouse;
LRESULT MouseProc(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION && wParam != WM_MOUSEMOVE)
        g_mouse.emplace_back(wParam, reinterpret_cast<MSLLHOOKSTRUCT*>(lParam)->pt);
    // Passes every event on so other hooks and the windows still get it.
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
}  // namespace

TEST(WndTest, GlobalMouseHookSeesClicksOnAnyWindowUntilRemoved)
{
    CProbeWnd a, b;
    ASSERT_TRUE(a.CreateProbe());
    ASSERT_TRUE(b.CreateProbe());
    // b starts at screen 300,0, so its client point 20,30 is screen 320,30.
    b.MoveWindow(300, 0, 200, 100);
    g_mouse.clear();
    // WH_MOUSE_LL with thread 0 watches the mouse on every window.
    HHOOK hook = SetWindowsHookEx(WH_MOUSE_LL, &MouseProc, nullptr, 0);
    ASSERT_NE(hook, nullptr);
    CButton button;
    ASSERT_TRUE(button.Create("Go", WS_CHILD | WS_VISIBLE, CRect(10, 10, 80, 40), &a, IDC_GO));
    kvtest::ClickAt(&button, CPoint(5, 5));
    kvtest::ClickAt(&b, CPoint(20, 30));
    // Two clicks, each one down and one up; moves are filtered in MouseProc.
    ASSERT_EQ(g_mouse.size(), 4u) << "each press and release once, however far it travels";
    EXPECT_EQ(g_mouse[0].first, WM_LBUTTONDOWN);
    EXPECT_EQ(g_mouse[1].first, WM_LBUTTONUP);
    EXPECT_EQ(CPoint(g_mouse[2].second), CPoint(320, 30)) << "screen coordinates";
    EXPECT_TRUE(UnhookWindowsHookEx(hook));
    // Unhooking a handle already removed fails.
    EXPECT_FALSE(UnhookWindowsHookEx(hook));
    kvtest::ClickAt(&b, CPoint(20, 30));
    // After removal a further click adds nothing.
    EXPECT_EQ(g_mouse.size(), 4u);
}

namespace {
class CTestApp : public CWinApp {
public:
    int exits = 0;
    // Counts its calls and returns the count, so after one exit it is 1.
    int ExitInstance() override { return ++exits; }
};
}  // namespace

TEST(WndTest, ApplicationLoopRunsUntilAskedToQuit)
{
    CTestApp app;
    // A constructed CWinApp becomes the one AfxGetApp returns.
    EXPECT_EQ(AfxGetApp(), &app);
    CProbeWnd wnd;
    ASSERT_TRUE(wnd.CreateProbe());
    app.m_pMainWnd = &wnd;
    EXPECT_EQ(AfxGetMainWnd(), &wnd);
    wnd.PostMessage(WM_WORKER_DONE, 0, 1);
    // Posted after the worker message, so that message is handled first; Run returns the quit code
    // 3, not ExitInstance's 1.
    AfxPostQuitMessage(3);
    EXPECT_EQ(app.Run(), 3);
    EXPECT_EQ(wnd.workerValues.size(), 1u) << "messages posted before the quit are handled";
    EXPECT_EQ(app.exits, 1);
}

// A user whose locale writes numbers with a decimal comma: the toolkit takes that locale, but
// the numbers the program writes and reads (fields, register text, files) keep their point.
TEST(WinAppTest, NumbersKeepTheirPointInALocaleWithADecimalComma)
{
    TempDir dir;
    // Builds the de_DE UTF-8 locale into the temporary directory; LOCPATH below makes setlocale
    // look there.
    const std::string build = "localedef -i de_DE -f UTF-8 " + dir.File("de_DE.UTF-8") + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(build.c_str()), 0) << "localedef could not build de_DE.UTF-8";
    setenv("LOCPATH", dir.path().c_str(), 1);
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
    CString shown;
    shown.Format("%0.2f", 1.5);
    // Before AfxWinInit the C library formats with the locale's comma.
    EXPECT_EQ(shown, "1,50") << "the locale writes a decimal comma";
    // After it, formatting writes a point and atof reads "2.25" as 2.25 in the same de_DE
    // environment.
    AfxWinInit(0, nullptr);
    shown.Format("%0.2f", 1.5);
    const double read = std::atof("2.25");
    // Both results are taken first, then the C locale and environment are restored before they are
    // checked.
    std::setlocale(LC_ALL, "C");
    unsetenv("LOCPATH");
    EXPECT_EQ(shown, "1.50");
    EXPECT_EQ(read, 2.25);
}
