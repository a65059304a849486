/*
 * Builds the popup's window from a dialog template assembled in memory, lists the choices that
 * match the edit box's text, sizes itself to them and hands the chosen row back to the edit.
 * CreatePopup must come first, because FillList and SizeToContent do nothing until the list window
 * exists. OnDestroy clears the edit's pointer to this popup, and PostNcDestroy then deletes the
 * object.
 */
#include "DPopupSelectListDlg.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "DPopupSelectListEditCtrl.h"
#include "foundation/WindowBoundHelpers.h"
#include "platform/ui/ClientDC.h"
#include "platform/ui/MsgBox.h"

namespace {
// Holds what BuildTemplate writes: 22 header bytes, the 58-character title as 59 wide characters
// (118 bytes), the point size (2 bytes) and the face as 6 wide characters (12 bytes), 154 bytes in
// all. A longer title or face needs a larger size.
constexpr size_t kTemplateSize = 156;
constexpr DWORD kPopupStyle = WS_POPUP | DS_SETFONT;
constexpr DWORD kPopupExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | 0x100;  // and a raised edge
constexpr DWORD kListStyle = WS_VISIBLE | WS_BORDER | LVS_NOCOLUMNHEADER | LVS_SHOWSELALWAYS | LVS_SINGLESEL | LVS_REPORT;
constexpr DWORD kListExStyle = 0x220;
const char kTitle[] = "Dialog Template Sample -  PRESS <ESC> TO CLOSE THIS DIALOG";
const char kShownTitle[] = "Choices - press Esc to close";
const char kFace[] = "ARIAL";
constexpr WORD kPointSize = 11;

void PutWord(std::vector<BYTE>& t, size_t at, WORD value) { std::memcpy(&t[at], &value, 2); }
void PutDword(std::vector<BYTE>& t, size_t at, DWORD value) { std::memcpy(&t[at], &value, 4); }
// Widens each character to a 16-bit word, adds a zero word and returns the offset just past it, so
// the face written at 142 returns 154.
size_t PutText(std::vector<BYTE>& t, size_t at, const char* text)
{
    for (const char* p = text; *p; ++p, at += 2)
        PutWord(t, at, static_cast<WORD>(static_cast<unsigned char>(*p)));
    PutWord(t, at, 0);
    return at + 2;
}
}  // namespace

BEGIN_MESSAGE_MAP(CDPopupSelectListDlg, CDialog)
    ON_WM_DESTROY()
    ON_WM_KEYDOWN()
END_MESSAGE_MAP()

CDPopupSelectListDlg::CDPopupSelectListDlg(CDPopupSelectListEditCtrl* edit) : m_edit(edit) { m_list.SetDialog(this); }

CDPopupSelectListDlg::~CDPopupSelectListDlg() = default;

bool CDPopupSelectListDlg::BuildTemplate(int x, int y)
{
    try {
        // Zero-filled, so bytes not written below stay zero.
        m_template.assign(kTemplateSize, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    const LONG units = GetDialogBaseUnits();
    // The low word is the horizontal base unit and the high word the vertical one; max(1, ...)
    // keeps the divisions below from dividing by zero.
    const int unitX = std::max(1, static_cast<int>(LOWORD(static_cast<DWORD>(units))));
    const int unitY = std::max(1, static_cast<int>(HIWORD(static_cast<DWORD>(units))));
    PutDword(m_template, 0, kPopupStyle);
    PutDword(m_template, 4, kPopupExStyle);
    PutWord(m_template, 8, 0);
    // Converts pixels to dialog units, which are a quarter and an eighth of the base units: with
    // base units 8 by 16, (100, 40) becomes (50, 20).
    PutWord(m_template, 10, static_cast<WORD>(x * 4 / unitX));
    PutWord(m_template, 12, static_cast<WORD>(y * 8 / unitY));
    PutWord(m_template, 14, 0);
    PutWord(m_template, 16, 0);
    PutWord(m_template, 18, 0);
    PutWord(m_template, 20, 0);
    size_t at = PutText(m_template, 22, kTitle);
    PutWord(m_template, at, kPointSize);
    PutText(m_template, at + 2, kFace);
    return true;
}

BOOL CDPopupSelectListDlg::CreatePopup(CWnd* owner, int x, int y)
{
    // A later call only reports whether the window still exists. m_created is set before the
    // build, so a failed build is not retried.
    if (m_created)
        return GetSafeHwnd() != nullptr;
    m_created = true;
    if (!BuildTemplate(x, y)) {
        AfxWndMessageBox(owner, "Memory allocation for dialog template failed.", "Allocation Failure",
                         MB_OK | MB_ICONWARNING);
        return FALSE;
    }
    if (!CreateIndirect(reinterpret_cast<LPCDLGTEMPLATE>(m_template.data()), owner, m_template.size()))
        return FALSE;
    // The template's title is a sample's leftover; the desktop's window lists show this one.
    SetWindowText(kShownTitle);
    // The template's dialog units round the place and read it back in the template font's units:
    // put the popup on the exact pixel asked for.
    CPoint at(x, y);
    if (owner)
        owner->ClientToScreen(&at);
    SetWindowPos(nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    CRect client;
    GetClientRect(&client);
    if (m_list.Create(kListStyle, client, this, IDC_POPUP_SELECT_LIST)) {
        m_list.SetExtendedStyle(kListExStyle);
        m_list.InsertColumn(0, "TestCol", LVCFMT_LEFT, 100);
        FitListColumnWidth(m_list, 0, 100);
        int row = 0;
        for (POSITION pos = m_choices.GetHeadPosition(); pos;)
            m_list.InsertItem(row++, m_choices.GetNext(pos));
        SizeToContent();
    }
    return TRUE;
}

void CDPopupSelectListDlg::FillList(const char* typedText, BOOL foldCase, const char* preselected)
{
    if (!m_list.GetSafeHwnd())
        return;
    CString typed = typedText ? typedText : "";
    if (foldCase)
        typed.MakeUpper();
    // With foldCase, "ab" becomes "AB" and lists "Abc" but not "Cab", because the text must start
    // the choice. "*ab" lists both, because the rest after the star may stand anywhere. An owner's
    // custom filter gets this prepared text instead.
    const bool wildcard = !typed.IsEmpty() && typed[0] == '*';
    const CString inside = wildcard ? typed.Mid(1) : typed;
    CDPopupSelectListEditCtrlCallback* callback = m_edit ? m_edit->GetCallback() : nullptr;
    const bool custom = callback && callback->UsesCustomFilter();
    m_list.DeleteAllItems();
    int rows = 0;
    for (POSITION pos = m_choices.GetHeadPosition(); pos;) {
        const CString& choice = m_choices.GetNext(pos);
        bool listed = false;
        if (custom) {
            listed = callback->MatchesFilter(choice, typed) != FALSE;
        } else if (typed.IsEmpty()) {
            listed = true;
        } else {
            CString compared = choice;
            if (foldCase)
                compared.MakeUpper();
            listed = wildcard ? compared.Find(inside) >= 0 : compared.Find(typed) == 0;
        }
        if (listed)
            m_list.InsertItem(rows++, choice);
    }
    FitListColumnWidth(m_list, 0, 10);
    int chosen = -1;
    // A preselected text selects the listed row equal to it, or no row if it isn't listed; without
    // one the first row is selected.
    if (preselected && *preselected) {
        for (int row = 0; row < rows && chosen < 0; ++row)
            if (m_list.GetItemText(row, 0) == preselected)
                chosen = row;
    } else if (!m_choices.IsEmpty() && rows > 0) {
        chosen = 0;
    }
    if (chosen >= 0)
        m_list.SetItemState(chosen, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    if (rows == 0) {
        // The keyboard goes to the edit box before the popup goes out of sight.
        if (m_edit)
            m_edit->SetFocus();
        ShowWindow(SW_HIDE);
        return;
    }
    SizeToContent();
    ShowWindow(SW_SHOW);
    m_list.SetFocus();
}

void CDPopupSelectListDlg::SizeToContent()
{
    if (!m_list.GetSafeHwnd())
        return;
    int widest = 0;
    int tallest = 0;
    {
        CClientDC dc(&m_list);
        if (CFont* font = m_list.GetFont())
            dc.SelectObject(font);
        for (POSITION pos = m_choices.GetHeadPosition(); pos;) {
            const CSize size = dc.GetTextExtent(m_choices.GetNext(pos));
            widest = std::max(widest, static_cast<int>(size.cx));
            tallest = std::max(tallest, static_cast<int>(size.cy));
        }
    }
    // All choices are measured, so the width holds while typing narrows the list. Height is rows
    // times the tallest text plus 10, capped: 5 rows of 16 pixels give 90, and 20 rows give 330,
    // which is cut to kPopupMaxHeight.
    const int height = std::min(kPopupMaxHeight, tallest * m_list.GetItemCount() + 10);
    const int width = widest + 30;
    SetWindowPos(nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    m_list.MoveWindow(0, 0, width, height);
}

void CDPopupSelectListDlg::OnOK()
{
    POSITION pos = m_list.GetFirstSelectedItemPosition();
    const int row = pos ? m_list.GetNextSelectedItem(pos) : -1;
    CDPopupSelectListEditCtrl* edit = m_edit;
    if (row >= 0 && edit)
        edit->OnPopupChoice(m_list.GetItemText(row, 0));
    if (edit) {
        // Forgotten first: the focus leaving the list while this window goes
        // must not make the edit destroy it a second time.
        if (edit->GetPopup() == this)
            edit->ForgetPopup();
        edit->SetFocus();
    }
    // This ends in PostNcDestroy deleting the object, so nothing of it may be used afterwards.
    DestroyWindow();
}

void CDPopupSelectListDlg::PostChoice()
{
    // Only the first call posts; the flag stays set, since IDOK destroys the popup. Posting lets
    // the list's click handler return before OnOK deletes the list along with this object.
    if (std::exchange(m_choicePosted, true))
        return;
    PostMessage(WM_COMMAND, IDOK, 0);
}

void CDPopupSelectListDlg::OnCancel()
{
    if (m_edit)
        m_edit->OnPopupCancelled();
    DestroyWindow();
}

void CDPopupSelectListDlg::OnDestroy()
{
    // Clears the edit's pointer only if it still points here, then drops its own, so nothing later
    // reaches the edit.
    if (m_edit && m_edit->GetPopup() == this)
        m_edit->ForgetPopup();
    m_edit = nullptr;
    CWnd::OnDestroy();
}

void CDPopupSelectListDlg::OnKeyDown(UINT key, UINT /*repeat*/, UINT /*flags*/)
{
    const int count = m_list.GetSafeHwnd() ? m_list.GetItemCount() : 0;
    if ((key != VK_UP && key != VK_DOWN) || count == 0) {
        Default();
        return;
    }
    POSITION pos = m_list.GetFirstSelectedItemPosition();
    const int current = pos ? m_list.GetNextSelectedItem(pos) : -1;
    // With no selection, current is -1: Down selects row 0 and Up clamps to row 0, while Down on
    // the last row stays there.
    const int next = std::clamp(current + (key == VK_DOWN ? 1 : -1), 0, count - 1);
    m_list.SetItemState(next, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_list.EnsureVisible(next, FALSE);
}

void CDPopupSelectListDlg::PostNcDestroy() { delete this; }
