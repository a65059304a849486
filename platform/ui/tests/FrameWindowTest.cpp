// The frame window pieces: menu bars from menu resources with update
// handlers and prompts, shortcuts, MDI children, owner-drawn status panes,
// toolbar resources and the browser control.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/ui/Accelerators.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/BrowserCtrl.h"
#include "platform/ui/DC.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/MdiFrameWnd.h"
#include "platform/ui/MenuResource.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/ToolBarResource.h"
#include "platform/ui/UserInput.h"
#include "platform/ui/WinApp.h"
#include "testing/UiPrinters.h"

namespace {
constexpr UINT ID_RUN = 40001;
constexpr UINT ID_STOP = 40002;
constexpr UINT ID_NOHANDLER = 40003;
constexpr UINT ID_CHECKED = 40004;
constexpr UINT ID_RESTART = 40005;

// Menu 900, loaded with that number in SetUp; "&Stop" and "Re&start" share the letter S inside
// "&Drive", and the bar's "&Setup" also answers to S. The item numbers are the ID_ values above;
// 40006 has no handler in the frame's map.
const char* const kMenu = R"(
MENU 900
POPUP "&Drive"
    MENUITEM 40001 "&Run"
    MENUITEM 40002 "&Stop"
    MENUITEM 40005 "Re&start"
    MENUITEM SEPARATOR
    POPUP "More"
        MENUITEM 40003 "Nothing here"
        MENUITEM 40004 "Checked"
    END
END
POPUP "&Setup"
    MENUITEM 40006 "&Tuning"
END
END
)";

// A window of the frame's with a text field and a button whose mnemonic the
// frame's "&Drive" menu shares.
constexpr UINT IDD_OWNED = 9300;
// These numbers match the EDITTEXT and PUSHBUTTON in kOwnedTemplate, and IDD_OWNED matches its
// DIALOG number.
constexpr int IDC_OWNED_FIELD = 1001;
constexpr int IDC_OWNED_DUMP = 1002;
// Registered by AfxRegisterDialogTemplates in each test that creates a COwnedDlg; "&Dump" takes D,
// the letter the frame's "&Drive" also has.
const char* const kOwnedTemplate = R"(
DIALOG 9300 0 0 160 40 "Owned"
FONT 8 "MS Sans Serif"
EDITTEXT 1001 10 10 60 12 ""
PUSHBUTTON 1002 80 10 60 14 "&Dump"
END
)";

// Counts clicks of its Dump button through its message map, so a test can tell whether Alt+D
// reached the button rather than the frame's menu; FieldText reads the edit field back to check
// that no letter was typed into it.
class COwnedDlg : public CDialog {
public:
    explicit COwnedDlg(CWnd* parent = nullptr) : CDialog(IDD_OWNED, parent) {}
    int dumps = 0;
    void OnDump() { ++dumps; }
    CString FieldText()
    {
        CString text;
        GetDlgItemText(IDC_OWNED_FIELD, text);
        return text;
    }
    DECLARE_MESSAGE_MAP()
};

// Routes BN_CLICKED from control 1002 to OnDump, which only counts.
BEGIN_MESSAGE_MAP(COwnedDlg, CDialog)
    ON_BN_CLICKED(IDC_OWNED_DUMP, &COwnedDlg::OnDump)
END_MESSAGE_MAP()

class CTestFrame : public CMDIFrameWnd {
public:
    // The counters show which commands ran. stopEnabled feeds OnUpdateStop, so Stop stays greyed,
    // and its menu item and shortcut do nothing, until a test sets it.
    int runs = 0;
    int stops = 0;
    bool stopEnabled = false;
    void OnRun() { ++runs; }
    void OnStop() { ++stops; }
    // The empty handlers still give their items a route in the map, so those items are enabled,
    // unlike 40003's "Nothing here", which is greyed.
    void OnChecked() {}
    void OnRestart() {}
    void OnUpdateStop(CCmdUI* ui) { ui->Enable(stopEnabled); }
    // The first test reads this back as checked == 1.
    void OnUpdateChecked(CCmdUI* ui) { ui->SetCheck(1); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestFrame, CMDIFrameWnd)
    ON_COMMAND(ID_RUN, &CTestFrame::OnRun)
    ON_COMMAND(ID_STOP, &CTestFrame::OnStop)
    ON_UPDATE_COMMAND_UI(ID_STOP, &CTestFrame::OnUpdateStop)
    ON_COMMAND(ID_CHECKED, &CTestFrame::OnChecked)
    ON_COMMAND(ID_RESTART, &CTestFrame::OnRestart)
    ON_UPDATE_COMMAND_UI(ID_CHECKED, &CTestFrame::OnUpdateChecked)
END_MESSAGE_MAP()

class FrameWindowTest : public ::testing::Test {
protected:
    // The menu must be loaded before SetMenu gives the frame its bar. The string for 40001 holds
    // the status prompt before "\n" and the command tip after it; hovering Run shows the prompt in
    // pane 0 of the bar created here with AFX_IDW_STATUS_BAR.
    void SetUp() override
    {
        ASSERT_TRUE(m_menu.LoadFromText(kMenu, 900)) << m_menu.GetError().GetString();
        ASSERT_TRUE(AfxRegisterStrings("STRINGTABLE\n40001 \"Start the drive\\nRun\"\nEND\n"));
        ASSERT_TRUE(m_frame.CreateEx(0, nullptr, "Frame", WS_OVERLAPPEDWINDOW, CRect(0, 0, 600, 400), nullptr, 0));
        ASSERT_TRUE(m_status.Create(&m_frame, WS_CHILD | WS_VISIBLE, AFX_IDW_STATUS_BAR));
        const UINT panes[] = {0, 0};
        m_status.SetIndicators(panes, 2);
        m_frame.SetMenu(m_menu.GetMenu());
        m_frame.ShowWindow(SW_SHOW);
    }
    // The frame may have no window if SetUp stopped before CreateEx, hence the check.
    void TearDown() override
    {
        if (m_frame.GetSafeHwnd())
            m_frame.DestroyWindow();
    }
    // Declared first, m_menu is destroyed after the frame that shows its menu.
    CMenuResource m_menu;
    CTestFrame m_frame;
    CStatusBar m_status;
};
}  // namespace

// MenuItemState reads 1 for enabled, 0 for greyed and -1 for a path that is not found; paths join
// titles with "|" and keep their ampersands.
TEST_F(FrameWindowTest, MenuItemsFollowTheirHandlersAndShowTheirPrompts)
{
    EXPECT_EQ((std::vector<CString>{"&Drive", "&Setup"}), kvtest::MenuBarTexts(&m_frame));
    EXPECT_EQ(1, kvtest::MenuItemState(&m_frame, "&Drive|&Run"));
    EXPECT_EQ(0, kvtest::MenuItemState(&m_frame, "&Drive|&Stop")) << "its update handler disables it";
    EXPECT_EQ(0, kvtest::MenuItemState(&m_frame, "&Drive|More|Nothing here")) << "no handler: greyed";
    int checked = 0;
    EXPECT_EQ(1, kvtest::MenuItemState(&m_frame, "&Drive|More|Checked", &checked));
    EXPECT_EQ(1, checked);
    EXPECT_EQ(-1, kvtest::MenuItemState(&m_frame, "&Drive|Missing"));

    // Choosing a greyed item is refused and its handler does not run; once stopEnabled is set, the
    // same choice runs OnStop.
    EXPECT_FALSE(kvtest::ChooseMenuItem(&m_frame, "&Drive|&Stop"));
    EXPECT_EQ(0, m_frame.stops);
    m_frame.stopEnabled = true;
    EXPECT_TRUE(kvtest::ChooseMenuItem(&m_frame, "&Drive|&Stop"));
    EXPECT_EQ(1, m_frame.stops);

    EXPECT_TRUE(kvtest::HoverMenuItem(&m_frame, "&Drive|&Run"));
    EXPECT_EQ("Start the drive", m_status.GetPaneText(0));
    EXPECT_EQ("Run", AfxGetCommandTip(ID_RUN));

    // A menu changed and redrawn shows the change; the bar sits above the client area.
    m_menu.GetMenu()->GetSubMenu(0)->DeleteMenu(ID_RUN, MF_BYCOMMAND);
    m_frame.DrawMenuBar();
    EXPECT_EQ(-1, kvtest::MenuItemState(&m_frame, "&Drive|&Run"));
    // The MDI client's rect, taken in frame coordinates, starts below the menu bar, so its top is
    // above zero.
    CRect client;
    m_frame.GetMDIClient()->GetWindowRect(&client);
    m_frame.ScreenToClient(&client);
    EXPECT_GT(client.top, 0);
    EXPECT_EQ(ID_NOHANDLER, 40003u);
}

// Stop is enabled first, so Enter on the highlighted item runs it. Alt+D opens "&Drive"; each S
// moves on to the next item with that letter and wraps, Stop, Restart, Stop, without choosing.
TEST_F(FrameWindowTest, AMnemonicSharedInsideAMenuMovesBetweenItsItems)
{
    m_frame.stopEnabled = true;
    kvtest::PressMenuKey(&m_frame, 'D', true);
    ASSERT_EQ(kvtest::OpenMenuTitle(&m_frame), "&Drive");
    for (const char* expected : {"&Stop", "Re&start", "&Stop"}) {
        kvtest::PressMenuKey(&m_frame, 'S');
        EXPECT_EQ(kvtest::HighlightedMenuItem(&m_frame), expected);
    }
    EXPECT_EQ(0, m_frame.stops) << "a shared mnemonic chooses nothing by itself";
    kvtest::PressMenuKey(&m_frame, VK_RETURN);
    EXPECT_EQ(1, m_frame.stops);
}

// The keys are installed on m_frame alone. AfxRunEnabledCommand runs Run and refuses Stop while
// Stop is greyed, so runs is 1 and stops is 0 before any key is pressed.
TEST_F(FrameWindowTest, ShortcutsRunEnabledCommandsOnly)
{
    CAcceleratorTable keys;
    ASSERT_TRUE(keys.LoadFromText("ACCELERATORS 7\n\"Ctrl+R\" 40001\n\"Ctrl+S\" 40002\nEND\n", 7));
    ASSERT_TRUE(keys.Install(&m_frame));
    EXPECT_TRUE(AfxRunEnabledCommand(&m_frame, ID_RUN));
    EXPECT_FALSE(AfxRunEnabledCommand(&m_frame, ID_STOP));
    EXPECT_EQ(1, m_frame.runs);
    EXPECT_EQ(0, m_frame.stops);
    // The keys as the user presses them in the frame; another window keeps its own keys.
    kvtest::PressKey(&m_frame, 'R', true);
    EXPECT_EQ(2, m_frame.runs);
    kvtest::PressKey(&m_frame, 'S', true);
    EXPECT_EQ(0, m_frame.stops) << "a greyed command's key does nothing";
    // A separate top-level window; Ctrl+R pressed there leaves runs at 2.
    CWnd other;
    ASSERT_TRUE(other.CreateEx(0, nullptr, "Other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 100, 80), nullptr, 0));
    kvtest::PressKey(&other, 'R', true);
    EXPECT_EQ(2, m_frame.runs);
    other.DestroyWindow();
    EXPECT_EQ("Ctrl+R", keys.KeyOf(ID_RUN));
}

// Alt+letter in a window the frame owns is the frame's menu's, as if pressed in
// the frame, unless a control of the window itself has the letter; it is never text.
TEST_F(FrameWindowTest, AltLetterInAnOwnedWindowOpensTheOwnersMenuAndTypesNothing)
{
    ASSERT_TRUE(AfxRegisterDialogTemplates(kOwnedTemplate));
    // With m_pMainWnd set to the frame, a dialog created without a parent is still owned by the
    // frame, the second case in owners.
    CWinApp app;
    app.m_pMainWnd = &m_frame;
    const struct {
        const char* owner;
        CWnd* parent;
    } owners[] = {{"its parent", &m_frame}, {"the main window, for want of a parent", nullptr}};
    for (const auto& c : owners) {
        SCOPED_TRACE(c.owner);
        COwnedDlg owned;
        ASSERT_TRUE(owned.Create(IDD_OWNED, c.parent));
        owned.ShowWindow(SW_SHOW);
        // "53" is typed first, so the field's text shows afterwards whether any Alt+letter added a
        // character.
        kvtest::TypeText(owned.GetDlgItem(IDC_OWNED_FIELD), "53");
        kvtest::PressMenuKey(&owned, 'S', true);
        EXPECT_EQ(kvtest::OpenMenuTitle(&m_frame), "&Setup");
        // Escape closes the opened menu; the ASSERT makes sure no menu is left open for the next
        // key.
        kvtest::PressMenuKey(&m_frame, VK_ESCAPE);
        ASSERT_EQ(kvtest::OpenMenuTitle(&m_frame), "");

        kvtest::PressMenuKey(&owned, 'Q', true);
        EXPECT_EQ(kvtest::OpenMenuTitle(&m_frame), "") << "no menu has the letter";
        // D belongs to both "&Drive" and the dialog's "&Dump"; the dialog's own button wins, and
        // its click arrives as a message, hence the pump until dumps is 1.
        kvtest::PressMenuKey(&owned, 'D', true);
        EXPECT_TRUE(AfxPumpMessagesUntil([&] { return owned.dumps == 1; }))
            << "the window's own button keeps its mnemonic";
        EXPECT_EQ(kvtest::OpenMenuTitle(&m_frame), "");
        EXPECT_EQ(owned.FieldText(), "53");
        owned.DestroyWindow();
    }
}

// A modal dialog's owner takes no keys while it is up: its menu does not open.
TEST_F(FrameWindowTest, AltLetterInAModalDialogOpensNoMenuAndTypesNothing)
{
    ASSERT_TRUE(AfxRegisterDialogTemplates(kOwnedTemplate));
    COwnedDlg modal(&m_frame);
    CString field;
    // "not run" stays only if the callback never ran, so an empty result proves the check happened
    // while the dialog was up.
    CString opened = "not run";
    // OnNextModal runs this while DoModal's loop is up; EndDialog(IDCANCEL) ends that loop and
    // sets the value DoModal returns.
    kvtest::OnNextModal([&](CWnd* dialog) {
        kvtest::TypeText(dialog->GetDlgItem(IDC_OWNED_FIELD), "53");
        kvtest::PressMenuKey(dialog, 'S', true);
        opened = kvtest::OpenMenuTitle(&m_frame);
        kvtest::PressMenuKey(dialog, 'D', true);
        AfxPumpMessagesUntil([&] { return modal.dumps == 1; });
        dialog->GetDlgItemText(IDC_OWNED_FIELD, field);
        static_cast<CDialog*>(dialog)->EndDialog(IDCANCEL);
    });
    EXPECT_EQ(modal.DoModal(), IDCANCEL);
    EXPECT_EQ(opened, "");
    EXPECT_EQ(field, "53");
    EXPECT_EQ(1, modal.dumps) << "its own button keeps its mnemonic";
}

// Each new child becomes active, so children[2] is active after the loop; activating children[0]
// makes it the last in the cascade.
TEST_F(FrameWindowTest, ChildrenCascadeAndTile)
{
    CMDIChildWnd children[3];
    for (auto& child : children)
        ASSERT_TRUE(child.Create("Child", WS_VISIBLE, CRect(0, 0, 100, 80), &m_frame));
    EXPECT_EQ(&children[2], m_frame.MDIGetActive());
    m_frame.MDIActivate(&children[0]);
    m_frame.SendMessage(WM_MDICASCADE);
    CRect client;
    m_frame.GetMDIClient()->GetClientRect(&client);
    CRect first, second, active;
    children[1].GetWindowRect(&first);
    children[2].GetWindowRect(&second);
    children[0].GetWindowRect(&active);
    m_frame.GetMDIClient()->ScreenToClient(&first);
    m_frame.GetMDIClient()->ScreenToClient(&second);
    m_frame.GetMDIClient()->ScreenToClient(&active);
    // The cascade steps 24 pixels per window and ends with the active child at (48, 48), two
    // thirds of the client width wide.
    EXPECT_EQ(CPoint(0, 0), first.TopLeft());
    EXPECT_EQ(CPoint(24, 24), second.TopLeft());
    EXPECT_EQ(CPoint(48, 48), active.TopLeft()) << "the active child ends the cascade, on top";
    EXPECT_EQ(client.Width() * 2 / 3, active.Width());

    m_frame.SendMessage(WM_MDITILE);
    int area = 0;
    std::vector<CRect> tiles;
    for (auto& child : children) {
        CRect r;
        child.GetWindowRect(&r);
        m_frame.GetMDIClient()->ScreenToClient(&r);
        tiles.push_back(r);
        area += r.Width() * r.Height();
    }
    // Tiling is checked by area: the three rects sum to the client's area and no pair intersects,
    // since IntersectRect returns false for an empty overlap.
    EXPECT_EQ(client.Width() * client.Height(), area) << "the tiles cover the client area";
    for (size_t i = 0; i < tiles.size(); ++i)
        for (size_t j = i + 1; j < tiles.size(); ++j) {
            CRect overlap;
            EXPECT_FALSE(overlap.IntersectRect(tiles[i], tiles[j])) << i << " " << j;
        }
    children[1].DestroyWindow();
    EXPECT_EQ(2u, m_frame.GetMDIChildren().size());
}

namespace {
// Keeps a copy of each DRAWITEMSTRUCT it is asked to draw and fills the item's rect with green, as
// COLORREF is 0x00BBGGRR, so a test can find the pane both in the records and in the pixels.
class CDrawnBar : public CStatusBar {
public:
    std::vector<DRAWITEMSTRUCT> drawn;
    void DrawItem(LPDRAWITEMSTRUCT item) override
    {
        drawn.push_back(*item);
        CDC::FromHandle(item->hDC)->FillSolidRect(&item->rcItem, 0x00FF00);
    }
};
}  // namespace

TEST(StatusBarPanesTest, AnOwnerDrawnPaneIsPaintedByItsBar)
{
    CWnd host;
    ASSERT_TRUE(host.CreateEx(0, nullptr, "Host", WS_POPUP, CRect(0, 0, 400, 60), nullptr, 0));
    CDrawnBar bar;
    ASSERT_TRUE(bar.Create(&host));
    const UINT panes[] = {0, 0, 0};
    bar.SetIndicators(panes, 3);
    // Pane 1 is 100 pixels wide and pane 2 80; the probe 20 pixels right of pane 1 lands in pane
    // 2, which is not owner-drawn.
    bar.SetPaneInfo(1, 0, SBPS_NORMAL, 100);
    bar.SetPaneInfo(2, 0, SBPS_NORMAL, 80);
    bar.SetPaneStyle(1, SBT_OWNERDRAW | SBPS_NOBORDERS);
    bar.SetPaneText(1, "kept");
    EXPECT_EQ(SBT_OWNERDRAW | SBPS_NOBORDERS, bar.GetPaneStyle(1));
    host.ShowWindow(SW_SHOW);
    CRect pane;
    bar.GetItemRect(1, &pane);
    EXPECT_EQ(100, pane.Width());
    // PrintWindow paints the bar's client area into a bitmap selected into a memory DC; the old
    // bitmap is put back before pixels are read.
    CDC memory;
    memory.CreateCompatibleDC(nullptr);
    CBitmap image;
    CRect barRect;
    bar.GetClientRect(&barRect);
    image.CreateCompatibleBitmap(&memory, barRect.Width(), barRect.Height());
    CBitmap* old = memory.SelectObject(&image);
    bar.PrintWindow(&memory, PW_CLIENTONLY);
    memory.SelectObject(old);
    ASSERT_FALSE(bar.drawn.empty());
    EXPECT_EQ(1u, bar.drawn.back().itemID);
    // The pane's text reaches DrawItem as itemData.
    EXPECT_STREQ("kept", reinterpret_cast<const char*>(bar.drawn.back().itemData));
    EXPECT_EQ(COLORREF(0x00FF00), image.GetPixel(pane.left + 50, pane.top + pane.Height() / 2));
    EXPECT_NE(COLORREF(0x00FF00), image.GetPixel(pane.right + 20, pane.top + pane.Height() / 2));
    host.DestroyWindow();
}

// Toolbar resource 250 has eight buttons; CommandToIndex gives a command's button position, and a
// number not found fails with the message in error.
TEST(ToolBarResourceTest, TheMainToolbarHasItsButtonsPicturesAndTips)
{
    CWnd host;
    ASSERT_TRUE(host.CreateEx(0, nullptr, "Host", WS_POPUP, CRect(0, 0, 400, 60), nullptr, 0));
    CToolBar bar;
    ASSERT_TRUE(bar.Create(&host));
    CString error;
    ASSERT_TRUE(AfxLoadToolBar(bar, 250, &error)) << error.GetString();
    EXPECT_EQ(8, bar.GetCount());
    EXPECT_EQ(0, bar.CommandToIndex(32799));
    EXPECT_EQ(3, bar.CommandToIndex(32986));
    EXPECT_EQ(7, bar.CommandToIndex(32773));
    EXPECT_FALSE(AfxLoadToolBar(bar, 9999, &error));
    EXPECT_EQ("toolbar 9999 not found", error);
    host.DestroyWindow();
}

namespace {
// Records each browser event. A URL containing refuse, when refuse is not empty, is cancelled
// through *cancel before the browser leaves the page.
class Recorder : public CBrowserEvents {
public:
    std::vector<CString> before, complete, titles;
    CString refuse;
    void OnBeforeNavigate(const CString& url, BOOL* cancel) override
    {
        before.push_back(url);
        if (!refuse.IsEmpty() && url.Find(refuse) >= 0)
            *cancel = TRUE;
    }
    void OnDocumentComplete(const CString& url) override { complete.push_back(url); }
    void OnTitleChange(const CString& title) override { titles.push_back(title); }
};
}  // namespace

TEST(BrowserCtrlTest, LinksAskTheOwnerWhoMayCancelThem)
{
    // mkdtemp replaces the XXXXXX in place and creates the folder. Each std::ofstream is a
    // temporary closed at the end of its statement, so the pages are written before Navigate reads
    // them.
    char folder[] = "/tmp/kvbrowserXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    const std::string base = folder;
    std::ofstream(base + "/a.html") << "<html><head><title>Page A</title></head><body>"
                                       "<a href=\"b.html\">to B</a> <a href=\"app:command\">run</a></body></html>";
    std::ofstream(base + "/b.html") << "<html><head><title>Page B</title></head><body>B text</body></html>";
    CWnd host;
    ASSERT_TRUE(host.CreateEx(0, nullptr, "Host", WS_POPUP, CRect(0, 0, 400, 300), nullptr, 0));
    CBrowserCtrl browser;
    Recorder events;
    ASSERT_TRUE(browser.Create(CRect(0, 0, 400, 300), &host, 5));
    browser.SetEvents(&events);
    ASSERT_TRUE(browser.Navigate((base + "/a.html").c_str()));
    EXPECT_EQ("Page A", browser.GetTitle());
    EXPECT_EQ(std::vector<CString>{"Page A"}, events.titles);

    // refuse is set only after a.html has loaded; the click on "app:command" reaches
    // OnBeforeNavigate, is cancelled, and Page A stays.
    events.refuse = "app:";
    ASSERT_TRUE(kvtest::ClickBrowserLink(browser, "app:command"));
    EXPECT_EQ("Page A", browser.GetTitle()) << "a cancelled link keeps the page";
    EXPECT_NE(-1, events.before.back().Find("app:command"));

    ASSERT_TRUE(kvtest::ClickBrowserLink(browser, "b.html"));
    EXPECT_EQ("Page B", browser.GetTitle());
    EXPECT_NE(-1, browser.GetDocumentText().Find("B text"));
    EXPECT_NE(-1, events.complete.back().Find("b.html"));
    EXPECT_TRUE(browser.GoBack());
    EXPECT_EQ("Page A", browser.GetTitle());
    // A file not on disk fails to load, and a link not on the page cannot be clicked.
    EXPECT_FALSE(browser.Navigate((base + "/missing.html").c_str()));
    EXPECT_FALSE(kvtest::ClickBrowserLink(browser, "nowhere.html"));
    host.DestroyWindow();
    // The pages are removed before the folder, which must be empty for std::remove to delete it.
    std::remove((base + "/a.html").c_str());
    std::remove((base + "/b.html").c_str());
    std::remove(base.c_str());
}
