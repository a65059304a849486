/*
 * Hosts the help viewer: a top-level window created on first use, with a search box and button in
 * a fixed row above a browser control. Topic numbers become page names through topics.map in the
 * help folder, which is read once on first need. ShowTopic falls back to the default topic's page
 * and then to index.html. A search builds a CHelpSearch from the same map on first use and
 * refreshes it on later ones, then shows its results page in the browser. Closing and Esc only
 * hide the window, so its state lasts until destruction.
 */
#include "HelpWnd.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>

#include "HelpSearch.h"
#include "HelpTopics.h"
#include "platform/core/RegularFile.h"

namespace {
// The map of a few thousand topics is some tens of KiB; a larger file is none.
constexpr size_t kLargestTopicMap = size_t{4} << 20;
constexpr int kSearchRowHeight = 30;
constexpr int kSearchButtonWidth = 80;
}  // namespace

BEGIN_MESSAGE_MAP(CHelpWnd, CWnd)
    ON_WM_SIZE()
    ON_WM_CLOSE()
    ON_BN_CLICKED(CHelpWnd::kSearchButtonId, &CHelpWnd::OnSearch)
END_MESSAGE_MAP()

CHelpWnd::~CHelpWnd()
{
    if (GetSafeHwnd())
        DestroyWindow();
}

BOOL CHelpWnd::Ensure()
{
    if (GetSafeHwnd())
        return TRUE;
    // While the window exists, later calls return at once, so the controls are created a single
    // time; any failed creation returns FALSE.
    if (!CreateEx(0, nullptr, "Korvane Help", WS_OVERLAPPEDWINDOW, CRect(80, 80, 780, 620), nullptr, 0))
        return FALSE;
    const CRect none(0, 0, 10, 10);
    // The window receives the browser's events, including title changes through OnTitleChange.
    m_browser.SetEvents(this);
    if (!m_searchBox.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, none, this,
                            kSearchEditId) ||
        !m_searchButton.Create("Search", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, none, this,
                               kSearchButtonId) ||
        !m_browser.Create(none, this, kBrowserId))
        return FALSE;
    CRect client;
    GetClientRect(&client);
    LayOut(client.Width(), client.Height());
    return TRUE;
}

void CHelpWnd::LayOut(int cx, int cy)
{
    // The edit box stretches to leave room for the button and margins but never ends left of x 4.
    // For example, a 700-pixel-wide client gives editRight 612 and puts the button at 616.
    const int editRight = std::max(4, cx - kSearchButtonWidth - 8);
    m_searchBox.MoveWindow(4, 4, editRight - 4, kSearchRowHeight - 8);
    m_searchButton.MoveWindow(editRight + 4, 3, kSearchButtonWidth, kSearchRowHeight - 6);
    m_browser.MoveWindow(0, kSearchRowHeight, cx, std::max(0, cy - kSearchRowHeight));
}

void CHelpWnd::LoadMap()
{
    if (m_mapLoaded)
        return;
    // This is set before reading, so a missing or unreadable map is not retried. Lines that are
    // empty, start with '#', or lack a number and a page are skipped, and a repeated topic keeps
    // its last page.
    m_mapLoaded = true;
    std::string map;
    CRegularFile::Refusal why;
    CRegularFile::ReadWhole(GetHelpFilePath() + "topics.map", kLargestTopicMap, map, why);
    std::istringstream in(map);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        int topic = 0;
        std::string page;
        if (line.empty() || line[0] == '#' || !(words >> topic >> page))
            continue;
        m_pages[topic] = page.c_str();
    }
}

CString CHelpWnd::PageOfTopic(int topic)
{
    LoadMap();
    const auto it = m_pages.find(topic);
    return it == m_pages.end() ? CString() : it->second;
}

BOOL CHelpWnd::ShowTopic(int topic)
{
    CString page = PageOfTopic(topic);
    if (page.IsEmpty())
        page = PageOfTopic(kDefaultHelpTopic);
    if (page.IsEmpty())
        page = "index.html";
    // The topic asked for is recorded even when a fallback page is the one shown.
    m_topic = topic;
    return ShowPage(page);
}

BOOL CHelpWnd::ShowPage(const CString& page)
{
    if (!Ensure())
        return FALSE;
    ShowWindow(SW_SHOW);
    BringWindowToTop();
    return m_browser.Navigate(GetHelpFilePath() + page);
}

void CHelpWnd::OnTitleChange(const CString& title)
{
    SetWindowText(title.IsEmpty() ? CString("Korvane Help") : "Korvane Help - " + title);
}

void CHelpWnd::OnSize(UINT, int cx, int cy)
{
    // Sizes can arrive before the controls exist, for instance during creation. The browser is
    // created last, so its handle means all three controls exist.
    if (m_browser.GetSafeHwnd())
        LayOut(cx, cy);
}

BOOL CHelpWnd::ShowSearch()
{
    if (!ShowPage("search.html"))
        return FALSE;
    m_searchBox.SetFocus();
    return TRUE;
}

void CHelpWnd::OnSearch()
{
    CString words;
    m_searchBox.GetWindowText(words);
    words.Trim();
    // An empty query shows the blank search page instead of a results page.
    if (words.IsEmpty()) {
        ShowPage("search.html");
        return;
    }
    // The map must be loaded first, since the search is built from m_pages.
    LoadMap();
    // Read once; a later search reads again only the pages changed meanwhile.
    if (m_search)
        m_search->Refresh();
    else
        m_search = std::make_unique<CHelpSearch>(GetHelpFilePath(), m_pages);
    m_browser.ShowHtml(m_search->ResultsPage(words));
}

BOOL CHelpWnd::PreTranslateMessage(MSG* msg)
{
    if (msg->message != WM_KEYDOWN)
        return CWnd::PreTranslateMessage(msg);
    // Only key presses are intercepted. Esc hides the window, and Enter in the search box runs the
    // search instead of reaching the edit control.
    if (msg->wParam == VK_ESCAPE) {
        ShowWindow(SW_HIDE);
        return TRUE;
    }
    if (msg->wParam == VK_RETURN && msg->hwnd == &m_searchBox) {
        OnSearch();
        return TRUE;
    }
    return CWnd::PreTranslateMessage(msg);
}
