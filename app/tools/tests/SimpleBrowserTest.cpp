// The browser on fixture pages with a parent that records every notification
// and refuses what it is told to.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <vector>

#include "app/KVBrowser.h"
#include "app/tools/SimpleBrowser.h"
#include "platform/ui/BrowserCtrl.h"
#include "platform/ui/WinApp.h"
#include "testing/TempDir.h"
#include "testing/WindowShot.h"

namespace {
// Records every WM_NOTIFY from the browser's container id and checks that BeforeNavigate2 carries
// no post data. It returns 1, which cancels, only for a BeforeNavigate2 whose URL starts with
// `refuse`; an empty `refuse` cancels nothing. Other messages go to CWnd.
class RecordingParent : public CWnd {
public:
    struct Seen {
        UINT code;
        CString url;
        CString text;
        int progress;
        int progressMax;
    };
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_NOTIFY && wParam == SimpleBrowser::kContainerId) {
            const auto* record = reinterpret_cast<const SimpleBrowser::Notification*>(lParam);
            seen.push_back({record->hdr.code, record->URL, record->text, record->progress, record->progress_max});
            if (record->hdr.code == SimpleBrowser::BeforeNavigate2) {
                EXPECT_EQ(nullptr, record->post_data);
                EXPECT_EQ(0, record->post_data_size);
            }
            return record->hdr.code == SimpleBrowser::BeforeNavigate2 && !refuse.IsEmpty() &&
                           record->URL.Left(refuse.GetLength()) == refuse
                       ? 1
                       : 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<UINT> Codes() const
    {
        std::vector<UINT> codes;
        for (const Seen& s : seen)
            codes.push_back(s.code);
        return codes;
    }
    std::vector<Seen> seen;
    CString refuse;
};

class SimpleBrowserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Page A links to B, to a command link with blanks and quotes, and to a file whose name
        // holds a blank. B and "Page Two" carry their own titles.
        m_dir.Write("a.html",
                    "<html><head><title>Page A</title></head><body>"
                    "<a href=\"b.html\">to B</a> "
                    "<a href='KVCLI:Open Terminal \"TERMINAL\"'>open</a> "
                    "<a href=\"Page Two.html\">two</a></body></html>");
        m_dir.Write("b.html", "<html><head><title>Page B</title></head><body>B text</body></html>");
        m_dir.Write("Page Two.html", "<html><head><title>Two</title></head><body>second</body></html>");
        // A popup window 400 by 300 serves as the browser's parent.
        ASSERT_TRUE(m_parent.CreateEx(0, nullptr, "Host", WS_POPUP, CRect(0, 0, 400, 300), nullptr, 0));
    }
    // The browsers are declared in the test bodies, so they are destroyed before their parent
    // here.
    void TearDown() override { m_parent.DestroyWindow(); }
    std::string Page(const char* name) const { return m_dir.File(name); }

    TempDir m_dir;
    RecordingParent m_parent;
};
}  // namespace

TEST_F(SimpleBrowserTest, BeforeNavigateFirstDocumentCompleteLastAndTheTitle)
{
    SimpleBrowser browser;
    ASSERT_EQ(1, browser.Create(&m_parent, CRect(0, 0, 400, 300)));
    // Clears what Create caused, so only the navigation's notifications are checked.
    m_parent.seen.clear();
    browser.Navigate(Page("a.html").c_str());
    const std::vector<UINT> codes = m_parent.Codes();
    ASSERT_GE(codes.size(), 3u);
    EXPECT_EQ(SimpleBrowser::BeforeNavigate2, codes.front());
    EXPECT_EQ(SimpleBrowser::DocumentComplete, codes.back());
    EXPECT_EQ(Page("a.html").c_str(), m_parent.seen.front().url);
    bool titled = false;
    // The title may arrive at any point between the first and last notification, so all of them
    // are scanned.
    for (const RecordingParent::Seen& s : m_parent.seen)
        titled = titled || (s.code == SimpleBrowser::TitleChange && s.text == "Page A");
    EXPECT_TRUE(titled);
    EXPECT_EQ("Page A", browser.GetLocationName());
}

// Progress runs from nothing to all of the page; the status text follows the mouse on and off a link.
TEST_F(SimpleBrowserTest, ProgressAndStatusTextReachTheParent)
{
    SimpleBrowser browser;
    ASSERT_EQ(1, browser.Create(&m_parent, CRect(0, 0, 400, 300)));
    m_parent.seen.clear();
    browser.Navigate(Page("a.html").c_str());
    std::vector<std::pair<int, int>> progress;
    for (const RecordingParent::Seen& s : m_parent.seen)
        if (s.code == SimpleBrowser::ProgressChange)
            progress.emplace_back(s.progress, s.progressMax);
    // Exactly two progress notifications: the first at 0, the last with progress equal to its
    // maximum, which must be above 0.
    ASSERT_EQ(2u, progress.size());
    EXPECT_EQ(0, progress.front().first);
    EXPECT_GT(progress.back().second, 0);
    EXPECT_EQ(progress.back().second, progress.back().first) << "the page is all there";

    m_parent.seen.clear();
    // Hovering the link gives its href as written, not the resolved path; leaving all links gives
    // an empty status text.
    ASSERT_TRUE(kvtest::HoverBrowserLink(browser.GetControl(), "Page Two.html"));
    ASSERT_TRUE(kvtest::HoverBrowserLink(browser.GetControl(), ""));
    ASSERT_EQ(2u, m_parent.seen.size());
    EXPECT_EQ(SimpleBrowser::StatusTextChange, m_parent.seen[0].code);
    EXPECT_EQ("Page Two.html", m_parent.seen[0].text) << "the link as written";
    EXPECT_EQ(SimpleBrowser::StatusTextChange, m_parent.seen[1].code);
    EXPECT_EQ("", m_parent.seen[1].text);
}

// The tutorial's browser keeps its command links and tells the tutorial window the rest.
TEST_F(SimpleBrowserTest, TheTutorialBrowserQueuesCommandLinksAndNotifiesTheRest)
{
    CKVBrowser browser;
    ASSERT_EQ(1, browser.Create(&m_parent, CRect(0, 0, 400, 300)));
    m_parent.seen.clear();
    // With the tutorial query, BeforeNavigate2 never reaches the parent, while the download,
    // progress, title and completion notifications all do.
    ASSERT_TRUE(browser.NavigateWithQuery(CString(Page("a.html").c_str()) + "?intutor=1"));
    const std::vector<UINT> codes = m_parent.Codes();
    EXPECT_EQ(0, std::count(codes.begin(), codes.end(), SimpleBrowser::BeforeNavigate2)) << "the parent is not asked";
    for (UINT code : {SimpleBrowser::DownloadBegin, SimpleBrowser::ProgressChange, SimpleBrowser::DownloadComplete,
                      SimpleBrowser::NavigateComplete2, SimpleBrowser::TitleChange, SimpleBrowser::DocumentComplete})
        EXPECT_GT(std::count(codes.begin(), codes.end(), code), 0) << code;

    m_parent.seen.clear();
    ASSERT_TRUE(kvtest::HoverBrowserLink(browser.GetControl(), "b.html"));
    ASSERT_EQ(1u, m_parent.seen.size());
    EXPECT_EQ(SimpleBrowser::StatusTextChange, m_parent.seen[0].code);

    m_parent.seen.clear();
    // The command link is cancelled silently. Its text after "KVCLI:" is queued in
    // m_clientCommands, and page A stays loaded.
    ASSERT_TRUE(kvtest::ClickBrowserLink(browser.GetControl(), "KVCLI:Open Terminal \"TERMINAL\""));
    EXPECT_TRUE(m_parent.seen.empty()) << "a command link is cancelled without a notification";
    ASSERT_EQ(1, browser.m_clientCommands.GetCount());
    EXPECT_EQ("Open Terminal \"TERMINAL\"", browser.m_clientCommands.GetHead());
    EXPECT_EQ("Page A", browser.GetLocationName());
}

TEST_F(SimpleBrowserTest, ANonZeroReplyCancelsAndALinkArrivesAsWritten)
{
    SimpleBrowser browser;
    ASSERT_EQ(1, browser.Create(&m_parent, CRect(0, 0, 400, 300)));
    browser.Navigate(Page("a.html").c_str());
    // Set after the first navigation, so loading page A itself is not refused.
    m_parent.refuse = "KVCLI:";
    m_parent.seen.clear();
    ASSERT_TRUE(kvtest::ClickBrowserLink(browser.GetControl(), "KVCLI:Open Terminal \"TERMINAL\""));
    ASSERT_EQ(1u, m_parent.seen.size()) << "a cancelled navigation ends at its question";
    EXPECT_EQ("KVCLI:Open Terminal \"TERMINAL\"", m_parent.seen[0].url) << "case, blanks and quotes as written";
    EXPECT_EQ("Page A", browser.GetLocationName());

    m_parent.seen.clear();
    ASSERT_TRUE(kvtest::ClickBrowserLink(browser.GetControl(), "Page Two.html"));
    // The URL reaches the parent with the blank in the file name as it is, and the page then
    // loads.
    EXPECT_EQ(Page("Page Two.html").c_str(), m_parent.seen.front().url) << "not re-encoded";
    EXPECT_EQ("Two", browser.GetLocationName());
}

TEST_F(SimpleBrowserTest, BackslashesAndAQueryStillLoadTheFile)
{
    SimpleBrowser browser;
    ASSERT_EQ(1, browser.Create(&m_parent, CRect(0, 0, 400, 300)));
    CString path = Page("b.html").c_str();
    // A path with backslashes and a query after it must still load the file.
    path.Replace("/", "\\");
    browser.Navigate(path + "?step=2");
    EXPECT_EQ("Page B", browser.GetLocationName());
    EXPECT_GE(browser.GetControl().GetDocumentText().Find("B text"), 0);

    // A remote address gives a notice page instead of the remote document.
    browser.Navigate("http://example.com/remote.html");
    EXPECT_GE(browser.GetControl().GetDocumentText().Find("remote pages are not shown"), 0);
    Screenshot(&m_parent, "simple-browser-remote");
}

TEST_F(SimpleBrowserTest, CreateFromStaticTakesItsPlace)
{
    CWnd placeholder;
    ASSERT_TRUE(placeholder.Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(10, 20, 210, 120), &m_parent, 2313));
    SimpleBrowser browser;
    // 4242 names no child of the parent, so nothing is created and 0 is returned.
    EXPECT_EQ(0, browser.CreateFromStatic(&m_parent, 4242)) << "no such static";
    ASSERT_EQ(1, browser.CreateFromStatic(&m_parent, 2313));
    CRect rect;
    browser.GetWindowRect(&rect);
    // The rectangle is turned into the parent's client coordinates, so it can be compared with the
    // placeholder's. The browser also takes over the placeholder's id.
    m_parent.ScreenToClient(&rect);
    EXPECT_EQ(CRect(10, 20, 210, 120), rect);
    EXPECT_EQ(&browser, m_parent.GetDlgItem(2313));
}
