/*
 * Builds and runs a modeless property sheet whose frame is a drive window and whose pages are
 * registered CGuiUpdatePpg objects. Pages are listed with AddPage, turned into owned page records
 * by BuildPageTemplates when CreateSheet makes the window, and laid out in OnInitDialog: standard
 * buttons hidden, optional panels and Send/Enable buttons added, page rectangle recorded. Sends,
 * slip checks and drive changes fan out from the sheet to every page. The selected tab is saved
 * per class on close and in layouts, held in m_pendingTab, and applied once by ProcessResponses.
 * Text commands starting with TAB, SETTABINDEX, SETTAB or LISTTABS are answered here; all others
 * go to the base dialog.
 */
#include "GuiUpdatePropSheet.h"

#include <new>
#include <stdexcept>

#include "GuiFrameServices.h"
#include "GuiUpdateList.h"
#include "GuiUpdatePpg.h"
#include "QvxGuiControl.h"
#include "foundation/ParamParse.h"
#include "foundation/WindowPlacement.h"
#include "platform/core/Archive.h"
#include "platform/core/Exception.h"
#include "platform/ui/HelpContext.h"
#include "platform/core/Profile.h"
#include "platform/ui/ClientDC.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/WinApp.h"

IMPLEMENT_DYNAMIC(CGuiUpdatePropSheet, CGuiUpdateDlg)

namespace {
const char kErrorPrefix[] = "ERROR:";
const char kSendButtonText[] = "  Send Settings To Drive  ";
const char kEnableButtonText[] = "   ENABLE DRIVE   ";
const char kTabSaveSection[] = "TABSAVE";
constexpr UINT SC_CLOSE_COMMAND = 0xF060;
constexpr DWORD kDefaultSheetStyle =
    DS_MODALFRAME | DS_3DLOOK | DS_CONTEXTHELP | DS_SETFONT | WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU;
constexpr int kSmCyHScroll = 3;
constexpr int kSmCxHScroll = 21;
constexpr int kScrollHeightAllowance = 35;

// Gives the child's window rectangle in the parent's client coordinates, the frame every
// MoveWindow here uses.
CRect ClientRectOf(const CWnd* parent, const CWnd* child)
{
    CRect rect;
    child->GetWindowRect(&rect);
    parent->ScreenToClient(&rect);
    return rect;
}

// A null child is ignored, so callers can pass GetDlgItem results for buttons the sheet may lack;
// the move does not repaint.
void Offset(CWnd* parent, CWnd* child, int dx, int dy)
{
    if (!child)
        return;
    const CRect rect = ClientRectOf(parent, child);
    child->MoveWindow(rect.left + dx, rect.top + dy, rect.Width(), rect.Height(), FALSE);
}
}  // namespace

BEGIN_MESSAGE_MAP(CGuiUpdatePropSheet, CGuiUpdateDlg)
    ON_WM_CLOSE()
    ON_MESSAGE(WM_SYSCOMMAND, &CGuiUpdatePropSheet::OnSheetSysCommand)
    ON_MESSAGE(kPageResizeMessage, &CGuiUpdatePropSheet::OnPageResize)
END_MESSAGE_MAP()

CGuiUpdatePropSheet::CGuiUpdatePropSheet(const char* caption) : CGuiUpdateDlg(0, nullptr)
{
    // A null caption throws before any member is set.
    if (!caption)
        throw std::invalid_argument("property sheet without a caption");
    m_caption = caption;
    m_header.caption = caption;
    m_header.dwFlags = PSH_PROPSHEETPAGE;
    m_header.nStartPage = 0;
    m_showToolbar = 1;
    m_toolbar.SetShowState(FALSE);
    m_toolbar.SetKeepSelectorPosition(TRUE);
    // The toolbar starts hidden but keeps its drive selector position.
    m_statusFlags = kStatusMode | kStatusWord | kStatusFault;
}

CGuiUpdatePropSheet::~CGuiUpdatePropSheet()
{
    // Only the page records built by this class are deleted; the pages in m_pages are not.
    for (CPropertyPage* record : m_header.pages)
        delete record;
    m_header.pages.clear();
}

// ---------------------------------------------------------------------------
BOOL CGuiUpdatePropSheet::Create(UINT /*templateId*/, CWnd* parent)
{
    // The template id is ignored, and a null parent falls back to the application's main window.
    return CreateSheet(parent ? parent : AfxGetMainWnd(), kDefaultSheetStyle, 0);
}

BOOL CGuiUpdatePropSheet::CreateSheet(CWnd* parent, DWORD style, DWORD exStyle)
{
    // Aero wizard headers are refused before any record is built.
    if (m_header.dwFlags & PSH_AEROWIZARD)
        throw std::invalid_argument("property sheet: wizard headers are not supported");
    // Records are rebuilt here, so pages added before creation get their records with the current
    // font.
    BuildPageTemplates();
    m_header.dwFlags |= PSH_MODELESS | PSH_USECALLBACK;
    m_modeless = 1;
    m_header.hwndParent = parent;
    m_header.fontName = m_fontName;
    m_header.fontSize = m_fontSize;
    m_header.style = style;
    m_header.exStyle = exStyle;
    // Tabs wrap onto several rows only when stacked tabs are set; OnInitDialog strips the
    // multiline style otherwise.
    m_header.tabStyle = m_stackedTabs ? TCS_MULTILINE : 0;
    if (!m_sheet.Create(this, m_header))
        return FALSE;
    // Every page's window exists from the start.
    for (int i = 0; i < GetPageCount(); ++i)
        SendMessage(PSM_SETCURSEL, static_cast<WPARAM>(i));
    // After every page has been created, the first tab is shown again; a remembered tab is applied
    // later by ProcessResponses.
    SendMessage(PSM_SETCURSEL, 0);
    return TRUE;
}

namespace {
CPropertyPage* MakePageRecord(CGuiUpdatePpg* page, const CString& fontName, int fontSize)
{
    // A page whose template id has no template throws, naming the id, instead of adding a page
    // without a dialog.
    const DialogTemplate* found = AfxFindDialogTemplate(page->GetTemplateId());
    if (!found) {
        CString message;
        message.Format("Dialog template %u of a property page not found", page->GetTemplateId());
        throw CException(message);
    }
    // The template is copied, so the sheet's font goes into this page's copy and the shared
    // template stays unchanged.
    DialogTemplate withFont = *found;
    withFont.faceName = fontName;
    withFont.pointSize = fontSize;
    // Header title, subtitle and caption flags are set only for non-empty texts, so empty strings
    // leave the defaults.
    DWORD flags = PSP_DLGINDIRECT | PSP_USECALLBACK;
    if (!page->GetHeaderTitle().IsEmpty())
        flags |= PSP_USEHEADERTITLE;
    if (!page->GetHeaderSubTitle().IsEmpty())
        flags |= PSP_USEHEADERSUBTITLE;
    if (!page->GetCaption().IsEmpty())
        flags |= PSP_USETITLE;
    return new CPropertyPage(page, withFont, page->GetCaption(), flags);
}
}  // namespace

void CGuiUpdatePropSheet::BuildPageTemplates()
{
    // Old records are deleted first, so repeated calls never leave stale or duplicate records.
    for (CPropertyPage* record : m_header.pages)
        delete record;
    m_header.pages.clear();
    for (int i = 0; i < m_pages.GetSize(); ++i)
        m_header.pages.push_back(MakePageRecord(m_pages[i], m_fontName, m_fontSize));
}

BOOL CGuiUpdatePropSheet::OnInitDialog()
{
    const BOOL result = m_sheet.InitDialog();
    CTabCtrl* tabs = GetTabControl();
    if (tabs && !m_stackedTabs)
        tabs->ModifyStyle(TCS_MULTILINE, 0);

    // Room for the sheet's own buttons, or none for the standard ones.
    if (CWnd* ok = GetDlgItem(IDOK)) {
        const CRect okRect = ClientRectOf(this, ok);
        CRect client;
        GetClientRect(&client);
        const int height = (m_buttons & (kSheetEnableButton | kSheetSendButton)) ? client.Height() + okRect.Height() / 2
                                                                                 : okRect.top;
        GrowSheet(0, height - client.Height());
    }
    // The standard buttons are hidden and disabled, but their rectangles still place the Send and
    // Enable buttons.
    for (int id : {IDOK, IDCANCEL, ID_APPLY_NOW, IDHELP})
        if (CWnd* button = GetDlgItem(id)) {
            button->ShowWindow(SW_HIDE);
            button->EnableWindow(FALSE);
        }
    if (!(GetStyle() & WS_CHILD))
        CenterWindow();
    // Order matters: the page is sized before panels are added and before the base dialog's own
    // setup, so panels and sheet buttons are placed against the final page size.
    ResizeToPageSize(m_pageWidth, m_pageHeight);
    CreatePanels();
    CGuiUpdateDlg::OnInitDialog();
    CreateSheetButtons();
    // The page rectangle saved here is where OnPageResize puts the current page back after a tab
    // change or Apply.
    if (CWnd* page = reinterpret_cast<CWnd*>(SendMessage(PSM_GETCURRENTPAGEHWND)))
        m_pageRect = ClientRectOf(this, page);
    else
        m_pageRect = m_sheet.GetPageRect();

    const bool scrolling = (GetStyle() & (WS_HSCROLL | WS_VSCROLL)) != 0;
    if (scrolling) {
        CRect window;
        GetWindowRect(&window);
        // With scroll bars, the scrolled height is the window height less 35, and the sheet then
        // grows by twice each system metric.
        SetupScrolling(-1, window.Height() - kScrollHeightAllowance);
        GrowSheet(2 * GetSystemMetrics(kSmCyHScroll), 2 * GetSystemMetrics(kSmCxHScroll));
    }
    bool restored = false;
    if (m_restorePlacement) {
        CWindowPlacement placement;
        // Restoring the placement only suppresses the cascade when it was applied.
        placement.RestoreFromProfile(m_keepSize, this, "", TRUE);
        restored = placement.WasApplied();
    }
    m_cascadePending = CascadeOnShow(restored);
    if (scrolling)
        UpdateScrollBars();
    // The tab remembered by OnClose, keyed by class name, is held here and applied on the first
    // ProcessResponses.
    m_pendingTab = static_cast<int>(AfxGetProfileInt(kTabSaveSection, TabSaveKey(), 0));
    return result;
}

void CGuiUpdatePropSheet::GrowSheet(int dx, int dy)
{
    // A zero change causes no window move.
    if (dx == 0 && dy == 0)
        return;
    CRect window;
    GetWindowRect(&window);
    SetWindowPos(nullptr, 0, 0, window.Width() + dx, window.Height() + dy, SWP_NOMOVE | SWP_NOZORDER);
}

void CGuiUpdatePropSheet::ResizeToPageSize(int width, int height)
{
    CWnd* page = nullptr;
    // Before the window exists, the active page from the list stands in; if it has no window,
    // nothing is resized.
    if (GetSafeHwnd())
        page = reinterpret_cast<CWnd*>(SendMessage(PSM_GETCURRENTPAGEHWND));
    else if (CGuiUpdatePpg* active = GetPage(GetActiveIndex()))
        page = active;
    if (!page || !page->GetSafeHwnd())
        return;
    CRect pageRect = ClientRectOf(this, page);
    // -1 keeps a dimension. Example: width 400 against a 350-wide page gives dx 50: sheet, tab
    // control and page all widen by 50 and the standard buttons move right 50.
    const int dx = width == -1 ? 0 : width - pageRect.Width();
    const int dy = height == -1 ? 0 : height - pageRect.Height();
    if (dx != 0 || dy != 0) {
        GrowSheet(dx, dy);
        if (CTabCtrl* tabs = GetTabControl()) {
            const CRect tabRect = ClientRectOf(this, tabs);
            tabs->MoveWindow(tabRect.left, tabRect.top, tabRect.Width() + dx, tabRect.Height() + dy, FALSE);
        }
        page->MoveWindow(pageRect.left, pageRect.top, pageRect.Width() + dx, pageRect.Height() + dy, FALSE);
        pageRect = ClientRectOf(this, page);
        for (int id : {IDOK, IDCANCEL, ID_APPLY_NOW})
            Offset(this, GetDlgItem(id), dx, dy);
    }
    // The rectangle is saved even when no resize was needed, and the sheet is centred again.
    m_pageRect = pageRect;
    CenterWindow();
}

BOOL CGuiUpdatePropSheet::CreatePanel(CDialog* panel, UINT templateId, bool top)
{
    BOOL created = FALSE;
    if (const DialogTemplate* found = AfxFindDialogTemplate(templateId)) {
        DialogTemplate withFont = *found;
        withFont.faceName = m_fontName;
        withFont.pointSize = m_fontSize;
        // Popup, caption, system menu and modal frame styles are removed and WS_CHILD added, so
        // the panel is embedded in the sheet rather than floating over it.
        withFont.style = (withFont.style & ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME)) | WS_CHILD;
        created = panel->CreateIndirect(withFont, this);
    } else {
        // Without a found template, the panel is created from its id as it stands.
        created = panel->Create(templateId, this);
    }
    if (!created)
        return FALSE;
    CRect panelRect;
    panel->GetWindowRect(&panelRect);
    CRect client;
    GetClientRect(&client);
    const int panelHeight = panelRect.Height();
    if (top) {
        // A top panel pushes every other child, tabs and buttons included, down by its height.
        for (CWnd* child = GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT))
            if (child != panel)
                Offset(this, child, 0, panelHeight);
        panel->MoveWindow(0, 0, panelRect.Width(), panelHeight, FALSE);
    } else {
        // A bottom panel goes just below the current client area, which GrowSheet then extends to
        // show it.
        panel->MoveWindow(0, client.Height(), panelRect.Width(), panelHeight, FALSE);
    }
    panel->ShowWindow(SW_SHOW);
    // The sheet widens only when the panel is wider. Example: panel 500, client 450 gives dx 50,
    // and the tab control widens by the same 50.
    const int dx = panelRect.Width() > client.Width() ? panelRect.Width() - client.Width() : 0;
    GrowSheet(dx, panelHeight);
    if (dx > 0)
        if (CTabCtrl* tabs = GetTabControl()) {
            const CRect tabRect = ClientRectOf(this, tabs);
            tabs->MoveWindow(tabRect.left, tabRect.top, tabRect.Width() + dx, tabRect.Height(), FALSE);
        }
    return TRUE;
}

int CGuiUpdatePropSheet::CreatePanels()
{
    // The top panel is made first; if it fails, the bottom panel is not attempted and 0 is
    // returned.
    if (m_pTopPanel && !CreatePanel(m_pTopPanel, m_topPanelId, true))
        return 0;
    if (m_pBottomPanel && !CreatePanel(m_pBottomPanel, m_bottomPanelId, false))
        return 0;
    return 1;
}

void CGuiUpdatePropSheet::CreateSheetButtons()
{
    CWnd* ok = GetDlgItem(IDOK);
    CTabCtrl* tabs = GetTabControl();
    // Without OK or a tab control, no Send or Enable button is made.
    if (!ok || !tabs)
        return;
    const CRect okRect = ClientRectOf(this, ok);
    const CRect tabRect = ClientRectOf(this, tabs);
    // Buttons are 1.5 times OK's height, at OK's top and right-aligned to the tab control.
    const int height = okRect.Height() * 3 / 2;
    CClientDC dc(this);
    CFont* font = GetFont();
    if (font)
        dc.SelectObject(font);
    int right = tabRect.right;
    if (m_buttons & kSheetSendButton) {
        // Width is the text width plus 10. Example: tab right 480, text 150 gives 320..480; an
        // Enable button then ends at 318, a gap of 2.
        const int width = dc.GetTextExtent(kSendButtonText).cx + 10;
        m_sendButton.Create(kSendButtonText, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                            CRect(right - width, okRect.top, right, okRect.top + height), this, kSheetSendButtonId);
        m_sendButton.SetFont(font);
        right -= width + 2;
    }
    if (m_buttons & kSheetEnableButton) {
        const int width = dc.GetTextExtent(kEnableButtonText).cx + 10;
        m_enableButton.Create(kEnableButtonText, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                              CRect(right - width, okRect.top, right, okRect.top + height), this, kSheetEnableButtonId);
        m_enableButton.SetFont(font);
        // Only the Enable button is handed to the base dialog.
        SetEnableButton(&m_enableButton);
    }
}

void CGuiUpdatePropSheet::SetPageSize(int width, int height)
{
    // -1 in either value leaves that page dimension as the template makes it.
    m_pageWidth = width;
    m_pageHeight = height;
}

void CGuiUpdatePropSheet::SetTopPanel(CDialog* panel, UINT templateId)
{
    m_pTopPanel = panel;
    m_topPanelId = templateId;
}

void CGuiUpdatePropSheet::SetBottomPanel(CDialog* panel, UINT templateId)
{
    m_pBottomPanel = panel;
    m_bottomPanelId = templateId;
}

// ---------------------------------------------------------------------------
void CGuiUpdatePropSheet::AddPage(CGuiUpdatePpg* page)
{
    if (!page)
        throw std::invalid_argument("property sheet: null page");
    // A page already listed is ignored, so adding twice does not duplicate a tab.
    if (GetPageIndex(page) >= 0)
        return;
    m_pages.Add(page);
    page->SetSheet(this);
    // Before the window exists the page is only listed; CreateSheet builds its record.
    if (!GetSafeHwnd())
        return;
    CPropertyPage* record = MakePageRecord(page, m_fontName, m_fontSize);
    // On failure, the record and any page window are removed and bad_alloc is thrown.
    if (!SendMessage(PSM_ADDPAGE, 0, reinterpret_cast<LPARAM>(record))) {
        delete record;
        if (page->GetSafeHwnd())
            page->DestroyWindow();
        throw std::bad_alloc();
    }
}

int CGuiUpdatePropSheet::GetPageCount() const
{
    // Once the tab control exists, counts and selection come from it, and before that from the
    // list and start page.
    if (CTabCtrl* tabs = GetTabControl())
        return tabs->GetItemCount();
    return m_pages.GetSize();
}

int CGuiUpdatePropSheet::GetActiveIndex() const
{
    if (CTabCtrl* tabs = GetTabControl())
        return tabs->GetCurSel();
    return static_cast<int>(m_header.nStartPage);
}

int CGuiUpdatePropSheet::GetPageIndex(const CGuiUpdatePpg* page) const
{
    // Pages are matched by pointer, so the index is the order of AddPage.
    for (int i = 0; i < m_pages.GetSize(); ++i)
        if (m_pages[i] == page)
            return i;
    return -1;
}

CGuiUpdatePpg* CGuiUpdatePropSheet::GetPage(int index) const
{
    if (index < 0 || index >= m_pages.GetSize())
        return nullptr;
    return m_pages[index];
}

int CGuiUpdatePropSheet::SelectPage(CGuiUpdatePpg* page)
{
    if (!page)
        throw std::invalid_argument("property sheet: null page");
    const int index = GetPageIndex(page);
    // With a window, the result is that of PSM_SETCURSEL; without, the index becomes the start
    // page and 1 is returned.
    if (GetSafeHwnd())
        return static_cast<int>(SendMessage(PSM_SETCURSEL, static_cast<WPARAM>(index)));
    m_header.nStartPage = static_cast<UINT>(index);
    return 1;
}

CGuiUpdatePpg* CGuiUpdatePropSheet::FindPageByTabText(const char* text) const
{
    // The first page whose tab text compares equal is returned.
    for (int i = 0; i < m_pages.GetSize(); ++i)
        if (CGuiUpdatePpg::GetTabText(m_pages[i]) == text)
            return m_pages[i];
    return nullptr;
}

// Example: a remembered 5 with three pages gives 0.
int CGuiUpdatePropSheet::ValidTab(int index) const { return index >= 0 && index < GetPageCount() ? index : 0; }

void CGuiUpdatePropSheet::ScrollToTop()
{
    // Only a vertical scroller is reset.
    if (!m_scroller.IsVertical())
        return;
    m_scroller.SetPosition(true, 0);
    ApplyScrollPosition();
}

// ---------------------------------------------------------------------------
// The question lists what the sheet and every page write; a slip on any page stops it first.
int CGuiUpdatePropSheet::ConfirmSendSettings()
{
    // -1 means slips in any group stop the question.
    if (RefuseFirstSlip(-1))
        return 0;
    CString listed;
    if (!ListControls(listed))
        return 0;
    // Pages without a window are skipped; a page whose listing fails stops the question.
    for (int i = 0; i < GetPageCount(); ++i) {
        CGuiUpdatePpg* page = GetPage(i);
        CString pageListed;
        if (page && page->GetSafeHwnd() && !page->ListControls(pageListed))
            return 0;
        listed += pageListed;
    }
    const int answer = AskToSend(listed, static_cast<int>(m_nIDHelp));
    // Only IDOK sends; any other answer is returned unsent.
    if (answer == IDOK)
        return SendGroup(-1);
    return answer;
}

// The page holding the first slip comes forward with the slip refused in its field.
bool CGuiUpdatePropSheet::RefuseFirstSlip(int group)
{
    // Pages are searched in tab order and only the first slip found is brought forward.
    for (int i = 0; i < GetPageCount(); ++i) {
        CGuiUpdatePpg* page = GetPage(i);
        if (CQvxGuiControl* slip = page ? page->GetControlList().FindSlip(group) : nullptr) {
            SelectPage(page);
            slip->CommitPendingEntry();
            return true;
        }
    }
    return false;
}

// A sheet's send is whole or nothing too: a slip on any page stops it before the first page writes.
int CGuiUpdatePropSheet::SendGroup(int group)
{
    if (RefuseFirstSlip(group))
        return 0;
    // The sheet's own send must succeed before any page sends; the pages' results are not checked.
    if (!CGuiUpdateDlg::SendGroup(group))
        return 0;
    for (int i = 0; i < GetPageCount(); ++i)
        if (CGuiUpdatePpg* page = GetPage(i))
            page->SendGroup(group);
    return 1;
}

int CGuiUpdatePropSheet::OnToolbarDriveSelected(const CString& driveText)
{
    int drive = -1;
    // Unparseable text is accepted without changing anything.
    if (!ParseDriveReference(driveText, drive))
        return 1;
    // Only a different drive needs CanClose; reselecting the current drive skips it.
    if (drive != m_drive && !CanClose())
        return 0;
    // The dialog's own handling would ask the same question a second time.
    SetDrive(drive, 1);
    // Every page's query stages restart for the new drive.
    for (int i = 0; i < m_pages.GetSize(); ++i)
        m_pages[i]->ResetQueryStages(1, 1, 1);
    return 1;
}

void CGuiUpdatePropSheet::OnChildDialogClosed(int code)
{
    // Only code 1 resets the sheet's own stages; every code goes to each page.
    if (code == 1)
        ResetQueryStages(1, 1, 1);
    for (int i = 0; i < m_pages.GetSize(); ++i)
        m_pages[i]->OnChildDialogClosed(code);
}

void CGuiUpdatePropSheet::ProcessResponses()
{
    CGuiUpdateDlg::ProcessResponses();
    // -1 means nothing pending, so the remembered tab is applied once.
    if (m_pendingTab == -1)
        return;
    const int tab = ValidTab(m_pendingTab);
    m_pendingTab = -1;
    if (GetSafeHwnd())
        SendMessage(PSM_SETCURSEL, static_cast<WPARAM>(tab));
    else
        m_header.nStartPage = static_cast<UINT>(tab);
}

// ---------------------------------------------------------------------------
int CGuiUpdatePropSheet::ExecuteCommand(const CString& command, CString& reply)
{
    // Prefixes are case-insensitive, and SETTABINDEX must be tested before SETTAB, which is its
    // prefix: "SetTabIndex 2" would otherwise go to SetTab.
    if (command.Left(3).CompareNoCase("TAB") == 0)
        return ExecuteTabCommand(command, reply);
    if (command.Left(11).CompareNoCase("SETTABINDEX") == 0)
        return SetTabIndex(command, reply);
    if (command.Left(6).CompareNoCase("SETTAB") == 0)
        return SetTab(command, reply);
    if (command.Left(8).CompareNoCase("LISTTABS") == 0)
        return ListTabs(reply);
    return CGuiUpdateDlg::ExecuteCommand(command, reply);
}

int CGuiUpdatePropSheet::GetPageTab(const char* text, CGuiUpdatePpg*& page, CString& reply) const
{
    CString tabText;
    // One string parameter is parsed, and the tab text must match exactly.
    const int parsed = CParamParse::ParseParams(text, {tabText});
    if (parsed != CParamParse::ok) {
        reply = kErrorPrefix + CParamParse::GetErrorString(parsed);
        return 0;
    }
    page = FindPageByTabText(tabText);
    if (!page) {
        reply.Format("%s Invalid tab name \"%s\".", kErrorPrefix, tabText.GetString());
        return 0;
    }
    return 1;
}

int CGuiUpdatePropSheet::ExecuteTabCommand(const CString& command, CString& reply)
{
    // The text before the first point names the tab and the rest goes to that page; the result is
    // always 1, so errors are reported only in the reply.
    const int point = command.Find('.');
    if (point < 0) {
        reply = CString(kErrorPrefix) + "Missing Tabs command.";
        return 1;
    }
    CGuiUpdatePpg* page = nullptr;
    if (!GetPageTab(command.Left(point), page, reply))
        return 1;
    const CString pageCommand = command.Mid(point + 1);
    if (!page->ExecuteCommand(pageCommand, reply))
        reply.Format("%s Invalid tab command \"%s\".", kErrorPrefix, pageCommand.GetString());
    return 1;
}

int CGuiUpdatePropSheet::SetTabIndex(const CString& command, CString& reply)
{
    int index = 0;
    const int parsed = CParamParse::ParseParams(command, {index});
    if (parsed != CParamParse::ok) {
        reply = kErrorPrefix + CParamParse::GetErrorString(parsed);
        return 1;
    }
    // Refused alike before and after the window exists, so a script learns of a
    // wrong index whenever it runs.
    const bool selected = index >= 0 && index < GetPageCount() &&
                          (GetSafeHwnd() ? SendMessage(PSM_SETCURSEL, static_cast<WPARAM>(index)) != 0
                                         : (m_header.nStartPage = static_cast<UINT>(index), true));
    // A rejected index or refused selection gives the error reply.
    reply = selected ? CString("SUCCESS") : CString(kErrorPrefix) + " Invalid SetTab parameter";
    return 1;
}

int CGuiUpdatePropSheet::SetTab(const CString& command, CString& reply)
{
    CGuiUpdatePpg* page = nullptr;
    // On failure GetPageTab has set the reply; on success the reply is left as it was.
    if (GetPageTab(command, page, reply))
        SelectPage(page);
    return 1;
}

int CGuiUpdatePropSheet::ListTabs(CString& reply) const
{
    // Tab texts are appended to the reply, separated by CRLF, with none after the last.
    for (int i = 0; i < m_pages.GetSize(); ++i) {
        if (i > 0)
            reply += "\r\n";
        reply += CGuiUpdatePpg::GetTabText(m_pages[i]);
    }
    return 1;
}

// ---------------------------------------------------------------------------
void CGuiUpdatePropSheet::SerializeLayout(CArchive& ar, int version)
{
    // Order matters: when storing, pages write into the shared properties before the base writes
    // them; when loading, the base reads them before the pages take theirs.
    if (ar.IsStoring()) {
        for (int i = 0; i < m_pages.GetSize(); ++i)
            m_pages[i]->ExchangeSheetProperties(m_properties, 0);
        m_properties.SetInt("CURSELTAB", GetActiveIndex());
        CGuiUpdateDlg::SerializeLayout(ar, version);
    } else {
        CGuiUpdateDlg::SerializeLayout(ar, version);
        int tab = 0;
        // A stored tab becomes pending, applied later by ProcessResponses.
        if (m_properties.GetInt("CURSELTAB", tab))
            m_pendingTab = tab;
        for (int i = 0; i < m_pages.GetSize(); ++i)
            m_pages[i]->ExchangeSheetProperties(m_properties, 1);
    }
    // Page layouts follow the sheet's in both directions, in list order, so the stored order must
    // match the pages at load.
    for (int i = 0; i < m_pages.GetSize(); ++i)
        m_pages[i]->SerializePageLayout(ar, version);
}

// ---------------------------------------------------------------------------
BOOL CGuiUpdatePropSheet::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(static_cast<DWORD>(wParam));
    const UINT code = HIWORD(static_cast<DWORD>(wParam));
    // The base handles the command first; what follows only adds to it.
    const BOOL handled = CGuiUpdateDlg::OnCommand(wParam, lParam);
    // Apply can resize the page, so a posted resize puts it back to the saved rectangle.
    if (id == ID_APPLY_NOW)
        PostMessage(kPageResizeMessage);
    // Only button clicks from controls go on; menu and accelerator commands have no lParam.
    if (code != BN_CLICKED || !lParam)
        return handled;
    if (id == kSheetSendButtonId) {
        ConfirmSendSettings();
        return TRUE;
    }
    // Any other clicked button's id becomes the modal result.
    m_nModalResult = static_cast<int>(id);
    return handled;
}

BOOL CGuiUpdatePropSheet::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    // Posted rather than done now, so the resize runs after the new page is shown.
    if (header && header->code == TCN_SELCHANGE && header->idFrom == AFX_IDC_TAB_CONTROL)
        PostMessage(kPageResizeMessage);
    return CGuiUpdateDlg::OnNotify(wParam, lParam, result);
}

LRESULT CGuiUpdatePropSheet::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    // The sheet sees each message first; the dialog's default runs only for messages it does not
    // handle.
    if (m_sheet.DefSheetProc(message, wParam, lParam, &result))
        return result;
    return CGuiUpdateDlg::DefWindowProc(message, wParam, lParam);
}

BOOL CGuiUpdatePropSheet::PreTranslateMessage(MSG* msg)
{
    if (m_sheet.IsClosed() && GetSafeHwnd()) {
        // OK or Cancel of the sheet's standard buttons ended it.
        DetachFromUpdateList(kDetachDestroy | kDetachUnregister);
        return TRUE;
    }
    // Outside its pages (on the tabs, a panel, the sheet itself) help is the shown page's: the sheet has none.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_F1)
        if (CGuiUpdatePpg* page = GetPage(GetActiveIndex()); page && AfxRequestHelp(page->m_nIDHelp))
            return TRUE;
    // Key presses go through the sheet's dialog navigation before the base dialog's handling.
    if (msg->message == WM_KEYDOWN && SendMessage(PSM_ISDIALOGMESSAGE, 0, reinterpret_cast<LPARAM>(msg)))
        return TRUE;
    return CGuiUpdateDlg::PreTranslateMessage(msg);
}

void CGuiUpdatePropSheet::OnClose()
{
    m_nModalResult = IDCANCEL;
    // The tab saved here under the class name is read back by OnInitDialog.
    AfxWriteProfileInt(kTabSaveSection, TabSaveKey(), GetActiveIndex());
    CGuiUpdateDlg::OnClose();
}

LRESULT CGuiUpdatePropSheet::OnSheetSysCommand(WPARAM wParam, LPARAM lParam)
{
    m_nModalResult = IDCANCEL;
    // The low four bits are masked off; close goes through WM_CLOSE so OnClose saves the tab.
    if ((wParam & 0xFFF0) == SC_CLOSE_COMMAND) {
        SendMessage(WM_CLOSE);
        return 0;
    }
    return OnSysCommand(wParam, lParam);
}

LRESULT CGuiUpdatePropSheet::OnPageResize(WPARAM, LPARAM)
{
    // The current page is put back to the rectangle from OnInitDialog or ResizeToPageSize.
    if (CWnd* page = reinterpret_cast<CWnd*>(SendMessage(PSM_GETCURRENTPAGEHWND)))
        page->MoveWindow(&m_pageRect);
    return 0;
}
