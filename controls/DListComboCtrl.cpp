/*
 * Extends the report list with in-place cell editors: an owner callback names each cell's editor
 * kind, and a drop-down list, a drop-down tree or an edit box is created over the cell, the
 * drop-downs from the column's registered choices. A click on the already focused row, or F2/Enter
 * on the selected row, opens one. SendEndEdit delivers a result as LVN_ENDLABELEDIT, which writes
 * the cell and reports text or selection by m_editorKind, set just before each editor opens.
 * m_editorClosed gates the drop arrows painted in post-paint, and posted messages chain editing
 * once the old editor is gone.
 */
#include "DListComboCtrl.h"

#include "InPlaceEdit.h"
#include "InPlaceList.h"
#include "InPlaceTree.h"
#include "platform/ui/DC.h"
#include "platform/ui/Font.h"
#include "platform/ui/KeyState.h"

namespace {
constexpr DWORD kDropDownStyle = WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_BORDER | CBS_DROPDOWNLIST | CBS_DISABLENOSCROLL;
constexpr DWORD kEditorEditStyle = WS_CHILD | WS_VISIBLE | WS_BORDER;
constexpr int kNarrowestColumn = 10;
constexpr int kDropRows = 6;  // the box and five rows of drop-down
}  // namespace

BEGIN_MESSAGE_MAP(CDListComboCtrl, CReportCtrl)
    ON_WM_VSCROLL()
    ON_WM_HSCROLL()
    ON_WM_CREATE()
    ON_NOTIFY_REFLECT(LVN_BEGINLABELEDIT, &CDListComboCtrl::OnBeginLabelEdit)
    ON_NOTIFY_REFLECT(LVN_ENDLABELEDIT, &CDListComboCtrl::OnEndLabelEdit)
    ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, &CDListComboCtrl::OnCustomDraw)
    ON_MESSAGE(WM_LISTCOMBO_EDITNEXT, &CDListComboCtrl::OnEditNextCell)
    ON_MESSAGE(WM_LISTCOMBO_EDITAGAIN, &CDListComboCtrl::OnEditCellAgain)
END_MESSAGE_MAP()

int CDListComboCtrl::OnCreate(LPCREATESTRUCT cs) { return CReportCtrl::OnCreate(cs); }

CStringList* CDListComboCtrl::GetComboList(int column) const
{
    CStringList* list = nullptr;
    return m_choices.Lookup(column, list) ? list : nullptr;
}

// Arrow cells are a set of columns times a set of rows, an empty row set meaning every row:
// SetComboCell(2, 5) then SetComboCell(3, -1) leaves columns {2, 3} and no rows, so both columns
// draw arrows on every row; column -1 clears both sets.
void CDListComboCtrl::SetComboCell(int column, int row)
{
    if (column == -1) {
        m_arrowColumns.RemoveAll();
        m_arrowRows.RemoveAll();
    } else {
        if (!m_arrowColumns.Find(column))
            m_arrowColumns.AddTail(column);
        if (row == -1)
            m_arrowRows.RemoveAll();
        else if (!m_arrowRows.Find(row))
            m_arrowRows.AddTail(row);
    }
    Invalidate();
}

// Stored per column and applied only to tree editors, in ShowInPlaceTree, and only where a size
// was set.
void CDListComboCtrl::SetTreeDropSize(int column, int width, int height)
{
    m_treeDropWidth[column] = width;
    m_treeDropHeight[column] = height;
}

// A locked row opens no editor by click, key or posted message, and its list-view label edit is
// vetoed.
void CDListComboCtrl::LockRow(int row)
{
    if (!m_lockedRows.Find(row))
        m_lockedRows.AddTail(row);
}

BOOL CDListComboCtrl::IsRowLocked(int row) const { return m_lockedRows.Find(row) != nullptr; }

void CDListComboCtrl::SetEditorClosed(BOOL closed)
{
    m_editorClosed = closed;
    Invalidate();
}

// ---------------------------------------------------------------------------

BOOL CDListComboCtrl::CanEditSubItem(int row, int column)
{
    if (!m_callback)
        return FALSE;
    LVITEM item{};
    item.iItem = row;
    item.iSubItem = column;
    return m_callback->CanEditItem(this, &item) != 0;
}

void CDListComboCtrl::OnEndEdit(int row, int column, CString text, BOOL changed)
{
    if (m_callback)
        m_callback->OnItemTextChanged(this, row, column, text, !changed);
}

void CDListComboCtrl::OnButton(UINT message, UINT flags, CPoint point)
{
    // Only a left button press can open an editor; other buttons go straight to the base.
    if (message != WM_LBUTTONDOWN) {
        CReportCtrl::OnButton(message, flags, point);
        return;
    }
    // Whether the row had the focus counts from before the click gave it the focus.
    LVHITTESTINFO hit{};
    hit.pt = point;
    SubItemHitTest(&hit);
    const int row = hit.iItem;
    const bool hadFocus = IsRowInList(row) && (GetItemState(row, LVIS_FOCUSED) & LVIS_FOCUSED);
    CReportCtrl::OnButton(message, flags, point);
    if (!GetSafeHwnd() || !IsRowInList(row) || IsRowLocked(row))
        return;
    const int column = hit.iSubItem;
    // The kind is kept for ShowEditor and for OnEndLabelEdit, which reports by it; with no
    // callback it is -1 and nothing opens.
    m_editorKind = m_callback ? m_callback->GetColumnEditType(this, row, column) : -1;
    // The first click only focuses and selects the row; a later click on the now focused row opens
    // the editor.
    if (!hadFocus) {
        SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        return;
    }
    ShowEditor(row, column);
}

// List and tree kinds need registered choices for the column, and any other kind, including -1,
// opens nothing. Every case that uses m_callback implies one exists, since without a callback the
// kind is -1.
bool CDListComboCtrl::ShowEditor(int row, int column)
{
    // The owner may make the column's choices only when asked for the kind, so they are read after it.
    CStringList* choices = GetComboList(column);
    switch (m_editorKind) {
    case LCC_EDIT_LIST:
    case LCC_EDIT_LIST_ALT:
        return choices && ShowInPlaceList(row, column, *choices, m_callback->GetItemSelection(this, row, column));
    case LCC_EDIT_TREE:
        return choices && ShowInPlaceTree(row, column, *choices, m_callback->GetItemSelection(this, row, column));
    case LCC_EDIT_TEXT:
        return ShowInPlaceEdit(row, column, m_callback->GetItemText(this, row, column)) != nullptr;
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------
// Keys.

BOOL CDListComboCtrl::PreTranslateMessage(MSG* msg)
{
    // F2 or Enter aimed at the grid itself, with no edit under way, opens the first editable cell
    // of the selected row from column 0 rightward; the key is swallowed only if something opened.
    if (msg->message == WM_KEYDOWN && msg->hwnd == this && !IsEditing() && OpensEditor(static_cast<UINT>(msg->wParam)) &&
        OpenEditorFrom(SelectedRow(), 0, 1))
        return TRUE;
    return CReportCtrl::PreTranslateMessage(msg);
}

bool CDListComboCtrl::OpensEditor(UINT key)
{
    // A negative key state means the key is down, so any held Shift, Ctrl or Alt leaves the key
    // alone.
    const bool modified = GetKeyState(VK_SHIFT) < 0 || GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0;
    return !modified && (key == VK_F2 || key == VK_RETURN);
}

int CDListComboCtrl::SelectedRow() const
{
    const int focused = GetNextItem(-1, LVNI_FOCUSED);
    if (focused >= 0 && (GetItemState(focused, LVIS_SELECTED) & LVIS_SELECTED))
        return focused;
    POSITION pos = GetFirstSelectedItemPosition();
    return pos ? GetNextSelectedItem(pos) : -1;
}

// The keyboard has no cell to point at: the row's first cell that opens an editor
// to a click opens it, the owner's editor or else the grid's own edit box.
bool CDListComboCtrl::OpenEditorFrom(int row, int column, int step)
{
    if (!IsRowInList(row) || IsRowLocked(row))
        return false;
    // Walks from the given column by step until a cell opens: a list cell whose column has no
    // choices is passed over, while a negative kind falls back to the grid's own EditSubItem.
    for (; column >= 0 && column < GetColumnCount(); column += step) {
        m_editorKind = m_callback ? m_callback->GetColumnEditType(this, row, column) : -1;
        if (ShowEditor(row, column) || (m_editorKind < 0 && EditSubItem(column, row)))
            return true;
    }
    return false;
}

// Posted, so that the editor that was left has closed and its value is in the row,
// which may change what the next cell offers.
void CDListComboCtrl::EditNextCellLater(int row, int column, int step)
{
    // Column and direction share the lParam: leaving column 3 backwards posts 3*2+1 = 7, and
    // forwards posts 3*2 = 6.
    PostMessage(WM_LISTCOMBO_EDITNEXT, static_cast<WPARAM>(row), column * 2 + (step < 0 ? 1 : 0));
}

LRESULT CDListComboCtrl::OnEditNextCell(WPARAM row, LPARAM columnAndDirection)
{
    // Decoding 7 gives step -1 and starting column 2, the neighbour of the cell left; 6 gives step
    // 1 and column 4.
    const int step = (columnAndDirection & 1) ? -1 : 1;
    const int column = static_cast<int>(columnAndDirection / 2) + step;
    // Nothing opens while any editor is still up, whether the grid's own edit or an in-place child
    // window found by its ID.
    const bool editorOpen = IsEditing() || !m_editorClosed || GetDlgItem(IDC_INPLACE_LIST) || GetDlgItem(IDC_INPLACE_EDIT);
    if (!editorOpen)
        OpenEditorFrom(static_cast<int>(row), column, step);
    return 0;
}

// Posted while the editor that was left still ends: this lands before the Tab's move, which
// then finds an editor open and does nothing.
void CDListComboCtrl::EditCellAgain(int row, int column)
{
    PostMessage(WM_LISTCOMBO_EDITAGAIN, static_cast<WPARAM>(row), column);
}

LRESULT CDListComboCtrl::OnEditCellAgain(WPARAM rowParam, LPARAM columnParam)
{
    const int row = static_cast<int>(rowParam), column = static_cast<int>(columnParam);
    if (!IsRowInList(row) || IsRowLocked(row))
        return 0;
    m_editorKind = m_callback ? m_callback->GetColumnEditType(this, row, column) : -1;
    ShowEditor(row, column);
    return 0;
}

bool CDListComboCtrl::PlaceEditor(int row, int column, CRect& rect)
{
    // Fails when the row cannot be scrolled into view, the column is out of range, or the column
    // is narrower than kNarrowestColumn.
    if (!EnsureVisible(row, TRUE) || !IsColumnInList(column) || GetColumnWidth(column) < kNarrowestColumn)
        return false;
    int x = 0;
    // x is the column's offset from the row's left edge, the sum of the earlier columns' widths.
    for (int c = 0; c < column; ++c)
        x += GetColumnWidth(c);
    CRect bounds, client;
    GetItemRect(row, &bounds, LVIR_BOUNDS);
    GetClientRect(&client);
    const int rowHeight = bounds.Height();
    // A column starting left of or beyond the client area is scrolled horizontally by that offset,
    // then the row bounds are read again.
    if (bounds.left + x < 0 || bounds.left + x > client.right) {
        Scroll(CSize(bounds.left + x, 0));
        GetItemRect(row, &bounds, LVIR_BOUNDS);
    }
    // Starts 4 pixels into the column and is 3 narrower than it, never past the client's right
    // edge; the height is six rows, so 17-pixel rows give 102 pixels.
    rect.left = bounds.left + x + 4;
    rect.right = std::min(static_cast<int>(client.right), static_cast<int>(rect.left) + GetColumnWidth(column) - 3);
    rect.top = bounds.top;
    rect.bottom = rect.top + kDropRows * rowHeight;
    return true;
}

bool CDListComboCtrl::CreateDropDownEditor(CComboBox* editor, int row, int column)
{
    CRect rect;
    if (!PlaceEditor(row, column, rect) || !editor->Create(kDropDownStyle, rect, this, IDC_INPLACE_LIST))
        return false;
    CRect bounds;
    GetItemRect(row, &bounds, LVIR_BOUNDS);
    // The selection field with its frame is one row high, so the editor never covers the next row.
    editor->SetItemHeight(-1, static_cast<UINT>(std::max(1, bounds.Height() - 3)));
    editor->SetHorizontalExtent(static_cast<UINT>(GetColumnWidth(column)));
    editor->MoveWindow(rect.left, rect.top, rect.Width(), rect.Height());
    editor->BringWindowToTop();
    return true;
}

CInPlaceList* CDListComboCtrl::ShowInPlaceList(int row, int column, const CStringList& strings, int initial)
{
    auto* editor = new CInPlaceList(this, row, column, strings, initial);
    if (!CreateDropDownEditor(editor, row, column)) {
        delete editor;
        return nullptr;
    }
    return editor;
}

CInPlaceTree* CDListComboCtrl::ShowInPlaceTree(int row, int column, const CStringList& strings, int initial)
{
    auto* editor = new CInPlaceTree(this, row, column, strings, initial);
    if (!CreateDropDownEditor(editor, row, column)) {
        delete editor;
        return nullptr;
    }
    int size = 0;
    if (m_treeDropWidth.Lookup(column, size))
        editor->m_dropWidth = size;
    if (m_treeDropHeight.Lookup(column, size))
        editor->m_dropHeight = size;
    // Arrows hide while the tree is open, and its drop-down shows at once without waiting for a
    // click.
    SetEditorClosed(FALSE);
    editor->ShowDropDown();
    return editor;
}

CInPlaceEdit* CDListComboCtrl::ShowInPlaceEdit(int row, int column, const char* text)
{
    CRect rect;
    if (!PlaceEditor(row, column, rect))
        return nullptr;
    CRect bounds;
    GetItemRect(row, &bounds, LVIR_BOUNDS);
    rect.bottom = rect.top + bounds.Height();
    auto* editor = new CInPlaceEdit(this, row, column, text);
    if (!editor->Create(kEditorEditStyle, rect, this, IDC_INPLACE_EDIT)) {
        delete editor;
        return nullptr;
    }
    editor->BringWindowToTop();
    return editor;
}

// ---------------------------------------------------------------------------

void CDListComboCtrl::SendEndEdit(UINT editorId, int row, int column, const char* text, int index)
{
    // Builds the notification a list view sends at the end of a label edit: null text means the
    // edit was cancelled, and index rides in lParam as the chosen entry for list and tree editors.
    NMLVDISPINFO info{};
    info.hdr.hwndFrom = this;
    info.hdr.idFrom = editorId;
    info.hdr.code = LVN_ENDLABELEDIT;
    info.item.mask = LVIF_TEXT;
    info.item.iItem = row;
    info.item.iSubItem = column;
    CString copy = text ? text : "";
    info.item.pszText = text ? copy.GetBuffer(copy.GetLength()) : nullptr;
    info.item.cchTextMax = text ? copy.GetLength() : 0;
    info.item.lParam = index;
    // Sent to the parent, which reflects it back to OnEndLabelEdit; without a parent the
    // reflection path is called directly.
    CWnd* parent = GetParent();
    if (parent)
        parent->SendMessage(WM_NOTIFY, static_cast<WPARAM>(GetDlgCtrlID()), reinterpret_cast<LPARAM>(&info));
    else
        OnChildNotify(WM_NOTIFY, static_cast<WPARAM>(GetDlgCtrlID()), reinterpret_cast<LPARAM>(&info), nullptr);
    // The buffer is released only after the synchronous send, once no handler can still read it.
    if (text)
        copy.ReleaseBuffer();
}

void CDListComboCtrl::OnBeginLabelEdit(NMHDR* header, LRESULT* result)
{
    const auto* info = reinterpret_cast<NMLVDISPINFO*>(header);
    *result = IsRowLocked(info->item.iItem) ? TRUE : FALSE;
}

void CDListComboCtrl::OnEndLabelEdit(NMHDR* header, LRESULT* result)
{
    auto* info = reinterpret_cast<NMLVDISPINFO*>(header);
    // A nonzero PreCommitEdit rejects the edit: nothing is written or reported, though the editor
    // still counts as closed.
    const int rejected = m_callback ? m_callback->PreCommitEdit(this, &info->item) : 0;
    const int row = info->item.iItem;
    const int column = info->item.iSubItem;
    if (info->item.pszText && rejected == 0 && IsRowInList(row) && IsColumnInList(column)) {
        const CString text = info->item.pszText;
        // Compared before the write so the callback learns whether the value differs: picking the
        // entry already shown reports unchanged as TRUE.
        const BOOL unchanged = CListCtrl::GetItemText(row, column) == text ? TRUE : FALSE;
        EndEdit(TRUE);
        WriteCellText(row, column, text);
        if (m_callback) {
            if (m_editorKind == LCC_EDIT_TEXT)
                m_callback->OnItemTextChanged(this, row, column, text, unchanged);
            else if (m_editorKind >= LCC_EDIT_LIST && m_editorKind <= LCC_EDIT_TREE)
                m_callback->OnItemSelectionChanged(this, row, column, static_cast<int>(info->item.lParam), unchanged);
        }
    }
    // Reached on commit, cancel and rejection alike, so the arrows come back after every edit.
    SetEditorClosed(TRUE);
    *result = 0;
}

void CDListComboCtrl::OnVScroll(UINT /*code*/, UINT /*position*/, CWnd* /*bar*/)
{
    // An open editor loses the focus (and a drop-down list commits) before the cells move.
    if (CWnd::GetFocus() != this)
        SetFocus();
    Default();
}

void CDListComboCtrl::OnHScroll(UINT /*code*/, UINT /*position*/, CWnd* /*bar*/)
{
    if (CWnd::GetFocus() != this)
        SetFocus();
    Default();
}

void CDListComboCtrl::OnCustomDraw(NMHDR* header, LRESULT* result)
{
    auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(header);
    // The sub-item post-paint stage draws the arrow; every other stage goes to the base, then asks
    // for post-paint notifications so that stage arrives.
    if (draw->nmcd.dwDrawStage == (CDDS_ITEMPOSTPAINT | CDDS_SUBITEM)) {
        DrawArrow(draw);
        *result = CDRF_DODEFAULT;
        return;
    }
    CReportCtrl::OnCustomDraw(header, result);
    *result |= CDRF_NOTIFYPOSTPAINT;
}

void CDListComboCtrl::DrawArrow(NMLVCUSTOMDRAW* draw)
{
    const int row = static_cast<int>(draw->nmcd.dwItemSpec);
    const int column = draw->iSubItem;
    // Drawn only with no editor open, in a listed column, and on a listed row, or on every row
    // when no row is listed.
    if (!m_editorClosed || !m_arrowColumns.Find(column) || (!m_arrowRows.IsEmpty() && !m_arrowRows.Find(row)))
        return;
    CDC* dc = draw->nmcd.hdc;
    if (!dc)
        return;
    const CRect cell(draw->nmcd.rc);
    // The arrow box is a square just inside the cell's right edge: a cell from y 0 to 20 gives
    // height 18 and a square from right-19 to right-1, y 1 to 19.
    const int height = (cell.bottom - 1) - (cell.top + 1);
    CRect square(cell.right - 1 - height, cell.top + 1, cell.right - 1, cell.bottom - 1);
    CFont marlett;
    marlett.CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                       DEFAULT_QUALITY, DEFAULT_PITCH, "Marlett");
    const int saved = dc->SaveDC();
    dc->IntersectClipRect(cell.left, cell.top, cell.right, cell.bottom - 1);
    dc->SelectObject(&marlett);
    // On a selected row the glyph sits on the selection's colour, not on the cell's own.
    const bool selected = (draw->nmcd.uItemState & CDIS_SELECTED) != 0;
    const COLORREF ink = selected ? draw->clrText : GetItemTextColor(column, row);
    const COLORREF back = selected ? draw->clrTextBk : GetItemBkColor(column, row);
    dc->SetTextColor(ink);
    dc->SetBkColor(back);
    dc->SetBkMode(OPAQUE);
    dc->FillSolidRect(&square, back);
    dc->DrawText("6", &square, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    dc->RestoreDC(saved);
}
