/*
 * A list control in report view with per-cell colours, in-place editing through one hidden edit
 * box, column-click sorting and check-box rules. Each row's item data points to a REPORTITEMDATA
 * record owned by m_records. The record holds the caller's data word and one text and one
 * background colour per column; custom draw reads these, and column inserts and deletes keep them
 * in step. Methods that change rows or columns first end any open edit, and those that change
 * texts or order clear the sort mark. The parent hears of edits, sorts and check changes through
 * WM_REPORT_* messages.
 */
#include "ReportCtrl.h"

#include <algorithm>
#include <vector>

#include "ReportSortOrder.h"

namespace {
constexpr DWORD kEditStyle = WS_CHILD | WS_BORDER | ES_AUTOHSCROLL | ES_NOHIDESEL;
constexpr DWORD kReportExStyle = LVS_EX_FULLROWSELECT | LVS_EX_SUBITEMIMAGES;
constexpr COLORREF kEvenStripe = 0xF0FAF0;
constexpr COLORREF kOddStripe = 0xFFFFFF;
constexpr COLORREF kHighlightText = 0x00FF00;
constexpr COLORREF kHighlightBack = 0x0000FF;
}  // namespace

// A row's whole content for MoveItem: its state bits, its raw item data, and one image and one
// text per column.
struct CReportCtrl::RowSnapshot {
    DWORD state = 0;
    DWORD_PTR data = 0;
    std::vector<int> images;
    std::vector<CString> texts;
};

BEGIN_MESSAGE_MAP(CReportCtrl, CListCtrl)
    ON_NOTIFY_REFLECT(LVN_COLUMNCLICK, &CReportCtrl::OnColumnClick)
    ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, &CReportCtrl::OnCustomDraw)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONDBLCLK()
    KV_MOUSE_ENTRY(WM_MBUTTONDOWN, OnMButtonDown)
    KV_MOUSE_ENTRY(WM_MBUTTONDBLCLK, OnMButtonDblClk)
    ON_WM_RBUTTONDOWN()
    KV_MOUSE_ENTRY(WM_RBUTTONDBLCLK, OnRButtonDblClk)
    // The presses are handled in full here; their releases must not act a second time.
    KV_MOUSE_ENTRY(WM_LBUTTONUP, OnButtonUp)
    KV_MOUSE_ENTRY(WM_MBUTTONUP, OnButtonUp)
    KV_MOUSE_ENTRY(WM_RBUTTONUP, OnButtonUp)
END_MESSAGE_MAP()

CReportCtrl::CReportCtrl() : m_edit(new CEdit) {}

CReportCtrl::~CReportCtrl()
{
    // The window may outlive this object only as a dialog's control: free the rows' records now.
    if (GetSafeHwnd()) {
        // With no edit marked, the EndEdit inside DeleteAllItems does nothing.
        m_editRow = m_editColumn = -1;
        DeleteAllItems();
    }
    // FreeRecord in DeleteAllItems removes each record it frees from m_records, so this loop frees
    // only the ones left over and none of them twice.
    for (const REPORTITEMDATA* record : m_records)
        delete record;
    delete m_edit;
}

// ---------------------------------------------------------------------------
// Creation and styles.

BOOL CReportCtrl::CreateReport(CWnd* parent, UINT id, LPCRECT rect, DWORD style)
{
    CRect where;
    if (rect)
        where = *rect;
    else if (parent)
        parent->GetClientRect(&where);
    // Every creation route passes the style through ForcedStyle: here, in PreCreateWindow, and in
    // PreSubclassWindow for a dialog's control.
    return Create(ForcedStyle(style), where, parent, id);
}

BOOL CReportCtrl::PreCreateWindow(CREATESTRUCT& cs)
{
    cs.style = static_cast<LONG>(ForcedStyle(static_cast<DWORD>(cs.style)));
    return CListCtrl::PreCreateWindow(cs);
}

int CReportCtrl::OnCreate(LPCREATESTRUCT cs)
{
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    SetExtendedStyle(GetExtendedStyle() | kReportExStyle);
    return 0;
}

void CReportCtrl::PreSubclassWindow()
{
    CListCtrl::PreSubclassWindow();
    // The all-bits mask replaces the whole style with the forced one.
    ModifyStyle(0xFFFFFFFF, ForcedStyle(GetStyle()));
    SetExtendedStyle(kReportExStyle);
}

void CReportCtrl::OnDestroy()
{
    m_editRow = m_editColumn = -1;
    // The rows go while the window still exists, so their records are freed. The image lists are
    // detached from the list before they are deleted.
    DeleteAllItems();
    if (m_edit->GetSafeHwnd())
        m_edit->DestroyWindow();
    SetImageList(nullptr, LVSIL_SMALL);
    SetImageList(nullptr, LVSIL_STATE);
    m_imageSmall.DeleteImageList();
    m_imageState.DeleteImageList();
    CWnd::OnDestroy();
}

// Default hook: every cell may be edited.
BOOL CReportCtrl::CanEditSubItem(int /*row*/, int /*column*/) { return TRUE; }

void CReportCtrl::OnEndEdit(int /*row*/, int /*column*/, CString /*text*/, BOOL /*changed*/) {}

// ---------------------------------------------------------------------------
// Rows and columns.

REPORTITEMDATA* CReportCtrl::RecordOf(int row) const
{
    if (!IsRowInList(row))
        return nullptr;
    // Item data may hold a plain value rather than a record, for example on a row set up outside
    // InsertItem; only a pointer found in m_records counts as a record.
    auto* record = reinterpret_cast<REPORTITEMDATA*>(CListCtrl::GetItemData(row));
    return m_records.count(record) ? record : nullptr;
}

void CReportCtrl::ClearSortMark()
{
    m_sortColumn = -1;
    m_sortAscending = TRUE;
}

LRESULT CReportCtrl::SendToParent(UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* parent = GetParent();
    // The result is 0 when there is no parent.
    return parent ? parent->SendMessage(message, wParam, lParam) : 0;
}

int CReportCtrl::InsertItem(int row, LPCSTR text)
{
    EndEdit(TRUE);
    // A new row breaks any known sort order, so the header's sort mark is dropped.
    ClearSortMark();
    const int index = CListCtrl::InsertItem(row, text);
    if (index < 0)
        return -1;
    // Each new row gets its record at once, with caller data 0.
    CListCtrl::SetItemData(index, reinterpret_cast<DWORD_PTR>(NewRecord(0)));
    return index;
}

BOOL CReportCtrl::AttachItemColors(int row)
{
    if (!IsRowInList(row))
        return FALSE;
    // A row without a record gets one, and its current item data is kept as the record's data
    // word.
    if (!RecordOf(row))
        CListCtrl::SetItemData(row, reinterpret_cast<DWORD_PTR>(NewRecord(static_cast<DWORD>(CListCtrl::GetItemData(row)))));
    return TRUE;
}

REPORTITEMDATA* CReportCtrl::NewRecord(DWORD userData)
{
    auto* record = new REPORTITEMDATA;
    record->dwData = userData;
    // There is one colour pair per current column, starting at the system window colours.
    const int columns = GetColumnCount();
    record->aTextColors.SetSize(columns);
    record->aBkColors.SetSize(columns);
    for (int c = 0; c < columns; ++c) {
        record->aTextColors[c] = GetSysColor(COLOR_WINDOWTEXT);
        record->aBkColors[c] = GetSysColor(COLOR_WINDOW);
    }
    m_records.insert(record);
    return record;
}

void CReportCtrl::FreeRecord(REPORTITEMDATA* record)
{
    // Only records of this control are deleted; a null or foreign pointer, or a second free of the
    // same record, does nothing.
    if (record && m_records.erase(record))
        delete record;
}

void CReportCtrl::UpdateItemColorColumns(int column, BOOL insert)
{
    for (int row = 0; row < GetItemCount(); ++row) {
        REPORTITEMDATA* record = RecordOf(row);
        if (!record)
            continue;
        // Keeps each record's colour arrays the same length as the column list; a removal beyond a
        // short array is skipped.
        if (insert) {
            record->aTextColors.InsertAt(column, GetSysColor(COLOR_WINDOWTEXT));
            record->aBkColors.InsertAt(column, GetSysColor(COLOR_WINDOW));
        } else if (column < record->aTextColors.GetSize()) {
            record->aTextColors.RemoveAt(column);
            record->aBkColors.RemoveAt(column);
        }
    }
}

int CReportCtrl::InsertColumn(int column, LPCSTR heading, int format, int width, int subItem)
{
    EndEdit(TRUE);
    const int index = CListCtrl::InsertColumn(column, heading, format, width, subItem);
    // Colours are inserted at the index the list actually used, which may differ from the one
    // asked for.
    if (index >= 0)
        UpdateItemColorColumns(index, TRUE);
    return index;
}

BOOL CReportCtrl::DeleteColumn(int column)
{
    EndEdit(TRUE);
    if (!CListCtrl::DeleteColumn(column))
        return FALSE;
    UpdateItemColorColumns(column, FALSE);
    return TRUE;
}

BOOL CReportCtrl::DeleteItem(int row)
{
    if (!IsRowInList(row))
        return FALSE;
    // An edit of another row is committed; an edit of the row being deleted is dropped.
    EndEdit(m_editRow != row);
    // The record is fetched before the deletion, while the row index still names this row.
    REPORTITEMDATA* record = RecordOf(row);
    if (!CListCtrl::DeleteItem(row))
        return FALSE;
    FreeRecord(record);
    // The highlight index follows the shift: with row 5 highlighted and row 2 deleted, it becomes
    // 4.
    if (m_highlighted == row)
        m_highlighted = -1;
    else if (m_highlighted > row)
        --m_highlighted;
    return TRUE;
}

int CReportCtrl::DeleteAllItems()
{
    EndEdit(FALSE);
    const int count = GetItemCount();
    SetRedraw(FALSE);
    // The records go after the rows: the parent, told of the deletion, still
    // finds valid records, and no row is rewritten one by one before it goes.
    std::vector<REPORTITEMDATA*> records(static_cast<size_t>(count));
    for (int row = 0; row < count; ++row)
        records[static_cast<size_t>(row)] = RecordOf(row);
    CListCtrl::DeleteAllItems();
    // Sorted rows' records lie scattered in memory; freed in address order they cost far less.
    std::sort(records.begin(), records.end(), std::less<>());
    // Rows without a record give nulls, which sort first and which FreeRecord skips.
    for (REPORTITEMDATA* record : records)
        FreeRecord(record);
    SetRedraw(TRUE);
    m_highlighted = -1;
    return count;
}

BOOL CReportCtrl::DeleteAllColumns()
{
    // The loop stops at the first column that cannot be deleted; the result is TRUE either way.
    while (GetColumnCount() > 0) {
        EndEdit(TRUE);
        if (!CListCtrl::DeleteColumn(0))
            break;
        UpdateItemColorColumns(0, FALSE);
    }
    return TRUE;
}

BOOL CReportCtrl::SetItemText(int row, int column, LPCSTR text)
{
    EndEdit(TRUE);
    return WriteCellText(row, column, text);
}

BOOL CReportCtrl::WriteCellText(int row, int column, LPCSTR text)
{
    // EndEdit itself calls this, so it leaves the open edit alone; it still drops the sort mark.
    ClearSortMark();
    return CListCtrl::SetItemText(row, column, text);
}

BOOL CReportCtrl::SetItemData(int row, DWORD_PTR data)
{
    REPORTITEMDATA* record = RecordOf(row);
    if (!record)
        return FALSE;
    // The caller's value lives in the record, because the item data holds the record pointer; a
    // row with no record is refused.
    record->dwData = static_cast<DWORD>(data);
    return TRUE;
}

BOOL CReportCtrl::SetItemInt(int row, int column, int value)
{
    CString text;
    text.Format("%d", value);
    return SetItemText(row, column, text);
}

BOOL CReportCtrl::SetItemDateTime(int row, int column, const COleDateTime& value)
{
    // An invalid or null date writes an empty cell.
    return SetItemText(row, column, value.GetStatus() == COleDateTime::valid ? value.Format() : CString());
}

CReportCtrl::RowSnapshot CReportCtrl::TakeSnapshot(int row) const
{
    RowSnapshot snapshot;
    snapshot.state = GetItemStates(row);
    snapshot.data = CListCtrl::GetItemData(row);
    // There is at least one pass, so a list with no columns still keeps the item's text and image.
    for (int c = 0; c < std::max(1, GetColumnCount()); ++c) {
        LVITEM item{};
        item.mask = LVIF_IMAGE;
        item.iItem = row;
        item.iSubItem = c;
        GetItem(&item);
        snapshot.images.push_back(item.iImage);
        snapshot.texts.push_back(CListCtrl::GetItemText(row, c));
    }
    return snapshot;
}

void CReportCtrl::RestoreSnapshot(int row, const RowSnapshot& snapshot)
{
    for (size_t c = 0; c < snapshot.texts.size(); ++c) {
        CListCtrl::SetItemText(row, static_cast<int>(c), snapshot.texts[c]);
        LVITEM item{};
        item.mask = LVIF_IMAGE;
        item.iItem = row;
        item.iSubItem = static_cast<int>(c);
        item.iImage = snapshot.images[c];
        SetItem(&item);
    }
    CListCtrl::SetItemData(row, snapshot.data);
    SetItemStates(row, snapshot.state);
    // A checked row under the single-check style unchecks the checked rows after it.
    if (snapshot.state & RC_ITEM_CHECKED)
        UncheckFollowingItems(row);
}

int CReportCtrl::MoveItem(int from, int to)
{
    if (!IsRowInList(from))
        return -1;
    EndEdit(TRUE);
    // The target is clamped into the list: with 10 rows, MoveItem(3, 99) goes to row 9.
    to = std::clamp(to, 0, GetItemCount() - 1);
    if (to == from)
        return to;
    ClearSortMark();
    const RowSnapshot snapshot = TakeSnapshot(from);
    // The record pointer travels in the snapshot; the old row lets go of it first, so only the new
    // row holds it.
    CListCtrl::SetItemData(from, 0);
    // These are the base-class delete and insert, so the record is neither freed nor newly made.
    CListCtrl::DeleteItem(from);
    CListCtrl::InsertItem(to, "");
    RestoreSnapshot(to, snapshot);
    if (m_highlighted == from)
        m_highlighted = to;
    return to;
}

// ---------------------------------------------------------------------------
// Sorting.

BOOL CReportCtrl::IsSortable() const
{
    // Header items are buttons unless the list says they are not.
    return (GetStyle() & (LVS_NOCOLUMNHEADER | LVS_NOSORTHEADER)) == 0;
}

BOOL CReportCtrl::SortItems(int column, BOOL ascending)
{
    if (!IsColumnInList(column) || !IsSortable())
        return FALSE;
    // An open edit belongs to a row that is about to move.
    EndEdit(TRUE);
    // The parent first gets the old column and direction, then, once the rows have moved, the new
    // ones.
    SendToParent(WM_REPORT_CHANGED, static_cast<WPARAM>(m_sortColumn), m_sortAscending);
    m_sortColumn = column;
    m_sortAscending = ascending ? TRUE : FALSE;
    // On an empty list high is -1, and SortRange turns it away.
    SortRange(0, GetItemCount() - 1);
    SendToParent(WM_REPORT_SORTED, static_cast<WPARAM>(m_sortColumn), m_sortAscending);
    return TRUE;
}

namespace {
// Hoare quicksort of row indices, as the grid has always ordered its rows.
template <class Compare>
void QuickSortIndices(std::vector<int>& v, int low, int high, bool ascending, const Compare& compare)
{
    // Only the left part recurses; the loop carries on with the right part, from i to high.
    while (low < high) {
        int i = low;
        int j = high;
        // v holds row indices and compare ranks them; descending runs the same scans with the
        // comparisons turned round.
        const int pivot = v[static_cast<size_t>((low + high) / 2)];
        do {
            if (ascending) {
                while (compare(v[static_cast<size_t>(i)], pivot) < 0) ++i;
                while (compare(v[static_cast<size_t>(j)], pivot) > 0) --j;
            } else {
                while (compare(v[static_cast<size_t>(i)], pivot) > 0) ++i;
                while (compare(v[static_cast<size_t>(j)], pivot) < 0) --j;
            }
            if (j < i)
                break;
            if (i != j)
                std::swap(v[static_cast<size_t>(i)], v[static_cast<size_t>(j)]);
            ++i;
            --j;
        } while (i <= j);
        if (low < j)
            QuickSortIndices(v, low, j, ascending, compare);
        low = i;
    }
}

// The rows' new places, by their places before the sort.
int CALLBACK_ByNewPlace(LPARAM a, LPARAM b, LPARAM data)
{
    // SortItemsEx hands over the rows' current indices. Each is looked up in newPlace, so the list
    // puts every row at the place QuickSortIndices chose.
    const auto& place = *reinterpret_cast<const std::vector<int>*>(data);
    const int pa = place[static_cast<size_t>(a)];
    const int pb = place[static_cast<size_t>(b)];
    return pa < pb ? -1 : (pa > pb ? 1 : 0);
}
}  // namespace

void CReportCtrl::SortRange(int low, int high)
{
    const int count = GetItemCount();
    low = std::max(low, 0);
    high = std::min(high, count - 1);
    if (low >= high)
        return;
    // cells is sized for the whole list but filled only for low..high. range copies that stretch,
    // so order works in positions relative to low.
    std::vector<CString> cells(static_cast<size_t>(count));
    for (int row = low; row <= high; ++row)
        cells[static_cast<size_t>(row)] = CListCtrl::GetItemText(row, m_sortColumn);
    const std::vector<CString> range(cells.begin() + low, cells.begin() + high + 1);
    const CReportSortOrder order(range);
    std::vector<int> v;
    for (int row = low; row <= high; ++row)
        v.push_back(row);
    // Example: rows 0-3 hold c, a, b, d and order ranks them alphabetically. Ascending gives v =
    // 1, 2, 0, 3, so newPlace becomes 2, 0, 1, 3 by old row.
    QuickSortIndices(v, 0, static_cast<int>(v.size()) - 1, m_sortAscending != FALSE, [&](int a, int b) {
        return order.Compare(static_cast<size_t>(a - low), static_cast<size_t>(b - low));
    });
    // Rows travel whole (texts, images, data, check box); selection and focus go with them.
    std::vector<DWORD> states(static_cast<size_t>(count));
    for (int row = 0; row < count; ++row)
        states[static_cast<size_t>(row)] = GetItemStates(row);
    std::vector<int> newPlace(static_cast<size_t>(count));
    // Rows outside low..high keep their places.
    for (int row = 0; row < count; ++row)
        newPlace[static_cast<size_t>(row)] = row;
    for (size_t k = 0; k < v.size(); ++k)
        newPlace[static_cast<size_t>(v[k])] = low + static_cast<int>(k);
    const int highlightedRow = m_highlighted;
    CListCtrl::SortItemsEx(&CALLBACK_ByNewPlace, reinterpret_cast<DWORD_PTR>(&newPlace));
    // Where a row's states changed, only its selection and focus bits are put back; the check
    // travels with the row.
    for (size_t k = 0; k < v.size(); ++k) {
        const int to = low + static_cast<int>(k);
        const DWORD before = states[static_cast<size_t>(v[k])];
        if (GetItemStates(to) != before)
            SetItemStates(to, before & (RC_ITEM_SELECTED | RC_ITEM_UNSELECTED | RC_ITEM_FOCUSED | RC_ITEM_UNFOCUSED));
    }
    // The highlight index was read before the sort and is mapped through newPlace.
    if (IsRowInList(highlightedRow))
        m_highlighted = newPlace[static_cast<size_t>(highlightedRow)];
}

void CReportCtrl::OnColumnClick(NMHDR* header, LRESULT* result)
{
    const auto* note = reinterpret_cast<NMLISTVIEW*>(header);
    EndEdit(TRUE);
    const int column = note->iSubItem;
    // Clicking the column sorted ascending sorts it descending; any other click sorts ascending.
    // Column 2 up, click 2: down; click 2 again: up; click 3: up.
    SortItems(column, !(column == m_sortColumn && m_sortAscending));
    *result = 0;
}

// ---------------------------------------------------------------------------
// In-place editing.

BOOL CReportCtrl::IsEditing() const
{
    // Editing means the grid is editable and both edit marks name a real cell; -1 marks no edit.
    return m_bEditable && IsRowInList(m_editRow) && IsColumnInList(m_editColumn);
}

void CReportCtrl::SetColumnReadOnly(int column)
{
    // Each column is stored once.
    if (!m_readOnlyColumns.Find(column))
        m_readOnlyColumns.AddTail(column);
}

BOOL CReportCtrl::IsColumnReadOnly(int column) const { return m_readOnlyColumns.Find(column) != nullptr; }

BOOL CReportCtrl::EditSubItem(int column, int row)
{
    if (!m_bEditable || !IsRowInList(row) || !IsColumnInList(column) || IsColumnReadOnly(column))
        return FALSE;
    // The same cell, already open, stays as it is.
    if (IsEditing() && m_editRow == row && m_editColumn == column)
        return TRUE;
    if (!CanEditSubItem(row, column))
        return FALSE;
    // EndEdit still sees the old marks, so it closes the previous cell before the new one is set.
    EndEdit(TRUE);
    m_editRow = row;
    m_editColumn = column;
    SetAllItemStates(RC_ITEM_SELECTED, RC_ITEM_UNSELECTED);
    SetItemStates(row, RC_ITEM_SELECTED | RC_ITEM_FOCUSED);

    // The alignment code, from the column format, is 0 left, 1 centre, 2 right; a list without a
    // header keeps left.
    int alignment = 0;
    if (!(GetStyle() & LVS_NOCOLUMNHEADER)) {
        LVCOLUMN info{};
        info.mask = LVCF_FMT;
        GetColumn(column, &info);
        const int format = info.fmt & LVCFMT_JUSTIFYMASK;
        alignment = format == LVCFMT_CENTER ? 1 : format == LVCFMT_RIGHT ? 2 : 0;
    }
    // The alignment is given as a creation style of the edit box, so a different one needs a new
    // window.
    if (alignment != m_editAlignment && m_edit->GetSafeHwnd())
        m_edit->DestroyWindow();
    if (!m_edit->GetSafeHwnd()) {
        const DWORD align = alignment == 1 ? ES_CENTER : alignment == 2 ? ES_RIGHT : ES_LEFT;
        if (!m_edit->Create(align | kEditStyle, CRect(0, 0, 0, 0), this, 0)) {
            // A failed Create leaves no edit marked, so IsEditing stays false.
            m_editRow = m_editColumn = -1;
            return FALSE;
        }
        m_editAlignment = alignment;
    }
    m_edit->SetFont(GetFont());
    CRect cell;
    GetSubItemRect(row, column, LVIR_LABEL, cell);
    // For a cell after the first that has an image, the box starts to the right of the image.
    if (column != 0 && GetImageList(LVSIL_SMALL)) {
        LVITEM item{};
        item.mask = LVIF_IMAGE;
        item.iItem = row;
        item.iSubItem = column;
        if (GetItem(&item) && item.iImage >= 0)
            cell.left += 16;
    }
    m_edit->MoveWindow(&cell);
    m_edit->SetWindowText(CListCtrl::GetItemText(row, column));
    m_edit->ShowWindow(SW_SHOW);
    m_edit->BringWindowToTop();
    m_edit->SetSel(0, -1);
    m_edit->SetFocus();
    return TRUE;
}

BOOL CReportCtrl::EndEdit(BOOL commit)
{
    // m_ending stops a second EndEdit while this one runs, for example one set off by the focus
    // change or by OnEndEdit below.
    if (!IsEditing() || m_ending)
        return FALSE;
    m_ending = true;
    const int row = m_editRow;
    const int column = m_editColumn;
    CString text;
    m_edit->GetWindowText(text);
    // changed is true only when committing a text that differs from the cell. Esc, or the same
    // text, leaves the cell as it is and sends no WM_REPORT_CHANGED.
    const BOOL changed = commit && text != CListCtrl::GetItemText(row, column) ? TRUE : FALSE;
    if (changed) {
        WriteCellText(row, column, text);
        SendToParent(WM_REPORT_CHANGED, static_cast<WPARAM>(row), column);
    }
    // The keyboard stays with the grid rather than wandering to the next control.
    const bool hadFocus = CWnd::GetFocus() == m_edit;
    m_edit->ShowWindow(SW_HIDE);
    if (hadFocus)
        SetFocus();
    OnEndEdit(row, column, text, changed);
    // The marks are cleared after OnEndEdit, so the hook still sees IsEditing as true.
    m_editRow = m_editColumn = -1;
    m_ending = false;
    return changed;
}

BOOL CReportCtrl::PreTranslateMessage(MSG* msg)
{
    // Only the grid's own keys: an editor window of a derived grid types its spaces and tabs.
    if (msg->message != WM_KEYDOWN || (msg->hwnd != this && msg->hwnd != m_edit))
        return CListCtrl::PreTranslateMessage(msg);
    const auto key = static_cast<UINT>(msg->wParam);
    // With no edit open, Space is eaten and other keys go to the list.
    if (!IsEditing())
        return key == VK_SPACE ? TRUE : CListCtrl::PreTranslateMessage(msg);
    const int row = m_editRow;
    const int column = m_editColumn;
    switch (key) {
    case VK_TAB: {
        EndEdit(TRUE);
        // Tab goes to the next column and wraps: with 4 columns, column 3 goes to column 0 of the
        // same row. A read-only target just leaves the edit closed.
        const int next = column + 1 < GetColumnCount() ? column + 1 : 0;
        EditSubItem(next, row);
        return TRUE;
    }
    case VK_RETURN:
        EndEdit(TRUE);
        return TRUE;
    case VK_ESCAPE:
        EndEdit(FALSE);
        return TRUE;
    case VK_UP:
        // On the first or last row, Up or Down falls through to the list without ending the edit.
        if (row <= 0)
            break;
        EndEdit(TRUE);
        EditSubItem(column, row - 1);
        EnsureVisible(row - 1, FALSE);
        return TRUE;
    case VK_DOWN:
        if (row >= GetItemCount() - 1)
            break;
        EndEdit(TRUE);
        EditSubItem(column, row + 1);
        EnsureVisible(row + 1, FALSE);
        return TRUE;
    default:
        break;
    }
    return CListCtrl::PreTranslateMessage(msg);
}

// ---------------------------------------------------------------------------
// Mouse and check boxes.

void CReportCtrl::DefaultButtonHandling(UINT message, UINT flags, const LVHITTESTINFO& hit)
{
    // The press takes the focus first; middle buttons stop after that.
    if (CWnd::GetFocus() != this)
        SetFocus();
    const bool left = message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK;
    const bool right = message == WM_RBUTTONDOWN || message == WM_RBUTTONDBLCLK;
    if (!left && !right)
        return;
    const int row = hit.iItem;
    const bool withKeys = left && SelectsWithKeys(flags);
    if (!IsRowInList(row)) {
        // A plain left click beside the rows clears the selection.
        if (left && !withKeys)
            SetAllItemStates(RC_ITEM_SELECTED, RC_ITEM_UNSELECTED);
        return;
    }
    if (withKeys)
        SelectWithKeys(row, flags);
    else
        SelectAlone(row, message);
    // A left press on the state icon of a check-box list flips the check.
    if (left && (hit.flags & LVHT_ONITEMSTATEICON) && (GetExtendedStyle() & LVS_EX_CHECKBOXES))
        SetCheck(row, !GetCheck(row));
    // The click is reported to the parent as NM_DBLCLK, NM_CLICK or NM_RCLICK, with the cell that
    // was hit.
    NMITEMACTIVATE note{};
    note.hdr.hwndFrom = this;
    note.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
    note.hdr.code = message == WM_LBUTTONDBLCLK ? NM_DBLCLK : left ? NM_CLICK : NM_RCLICK;
    note.iItem = row;
    note.iSubItem = hit.iSubItem;
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_NOTIFY, static_cast<WPARAM>(GetDlgCtrlID()), reinterpret_cast<LPARAM>(&note));
}

bool CReportCtrl::SelectsWithKeys(UINT flags) const
{
    // Ctrl or Shift chooses rows only in a list that allows several selected.
    return (flags & (MK_CONTROL | MK_SHIFT)) && !(GetStyle() & LVS_SINGLESEL);
}

void CReportCtrl::SelectAlone(int row, UINT message)
{
    // A press on one row of several selected ones keeps them all, so they can be dragged
    // together; the list selects the row alone when the button comes up without a drag.
    const bool keepForDrag = message == WM_LBUTTONDOWN && (GetItemState(row, LVIS_SELECTED) & LVIS_SELECTED) &&
                             GetSelectedCount() > 1;
    // Otherwise every other selected row is cleared.
    if (!keepForDrag)
        for (int other = 0; other < GetItemCount(); ++other)
            if (other != row && (GetItemState(other, LVIS_SELECTED) & LVIS_SELECTED))
                SetItemState(other, 0, LVIS_SELECTED);
    SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    SetSelectionMark(row);
}

// Ctrl adds or removes the row; Shift selects the rows from the mark, the row last clicked
// without Shift, to this one, keeping the others only with Ctrl held too.
void CReportCtrl::SelectWithKeys(int row, UINT flags)
{
    if (!(flags & MK_SHIFT)) {
        const bool selected = (GetItemState(row, LVIS_SELECTED) & LVIS_SELECTED) != 0;
        SetItemState(row, (selected ? 0 : LVIS_SELECTED) | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        SetSelectionMark(row);
        return;
    }
    // With no valid mark, the clicked row is the mark. Example: mark 2, Shift-click on row 5
    // selects rows 2 to 5; rows outside are cleared unless Ctrl is held.
    const int mark = IsRowInList(GetSelectionMark()) ? GetSelectionMark() : row;
    const int first = std::min(mark, row);
    const int last = std::max(mark, row);
    for (int other = 0; other < GetItemCount(); ++other) {
        const bool selected = (GetItemState(other, LVIS_SELECTED) & LVIS_SELECTED) != 0;
        const bool inRange = other >= first && other <= last;
        if (other != row && inRange != selected && (inRange || !(flags & MK_CONTROL)))
            SetItemState(other, inRange ? LVIS_SELECTED : 0, LVIS_SELECTED);
    }
    // The clicked row comes last, so the parent hears of it as the latest selection.
    SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    // The mark stays where it was, so further Shift clicks span from the same row.
    SetSelectionMark(mark);
}

void CReportCtrl::OnButton(UINT message, UINT flags, CPoint point)
{
    LVHITTESTINFO hit{};
    hit.pt = point;
    SubItemHitTest(&hit);
    const int row = hit.iItem;
    // The check state, the edit state, and whether the row was already selected and focused are
    // read before the press changes them.
    const BOOL checkedBefore = IsRowInList(row) ? GetCheck(row) : FALSE;
    const BOOL wasEditing = IsEditing();
    const bool left = message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK;
    const bool selectedAndFocused =
        left && IsRowInList(row) &&
        GetItemState(row, LVIS_SELECTED | LVIS_FOCUSED) == (LVIS_SELECTED | LVIS_FOCUSED);
    EndEdit(TRUE);
    DefaultButtonHandling(message, flags, hit);
    const BOOL checkedAfter = IsRowInList(row) ? GetCheck(row) : FALSE;
    OnCheckChange(checkedBefore, row, checkedAfter, message);
    // A click with Ctrl or Shift chooses rows; it never opens the editor.
    const bool plainClick = !(flags & (MK_CONTROL | MK_SHIFT));
    // The editor opens on a plain left press of a row that was already selected and focused, when
    // no check changed and no edit was open: the first click selects, the next one edits.
    if (left && plainClick && m_bEditable && checkedBefore == checkedAfter && !wasEditing && selectedAndFocused)
        EditSubItem(hit.iSubItem, row);
}

void CReportCtrl::OnCheckChange(BOOL before, int row, BOOL after, UINT mouseMessage)
{
    if (!IsRowInList(row) || m_checkStyle == RC_CHKSTYLE_IGNORE || before == after)
        return;
    // The locked style puts the check back as it was.
    if (m_checkStyle == RC_CHKSTYLE_LOCKED) {
        SetCheck(row, before);
        return;
    }
    // Single style: the new check stays and all others go.
    if (m_checkStyle == RC_CHKSTYLE_SINGLE && after) {
        SetAllItemStates(RC_ITEM_CHECKED, RC_ITEM_UNCHECKED);
        SetCheck(row, TRUE);
        UncheckFollowingItems(row);
    }
    // The row whose check changed becomes the only selection, and the parent gets the row and the
    // mouse message.
    SetAllItemStates(RC_ITEM_SELECTED, RC_ITEM_UNSELECTED);
    SetItemStates(row, RC_ITEM_SELECTED | RC_ITEM_FOCUSED);
    SendToParent(WM_REPORT_CHECKCHANGED, static_cast<WPARAM>(row), static_cast<LPARAM>(mouseMessage));
}

// ---------------------------------------------------------------------------
// Row states.

DWORD CReportCtrl::GetItemStates(int row) const
{
    if (!IsRowInList(row))
        return 0;
    const UINT state = GetItemState(row, LVIS_SELECTED | LVIS_FOCUSED);
    // Exactly one bit of each pair (selected, checked, focused) is set.
    DWORD word = (state & LVIS_SELECTED) ? RC_ITEM_SELECTED : RC_ITEM_UNSELECTED;
    word |= GetCheck(row) ? RC_ITEM_CHECKED : RC_ITEM_UNCHECKED;
    word |= (state & LVIS_FOCUSED) ? RC_ITEM_FOCUSED : RC_ITEM_UNFOCUSED;
    return word;
}

BOOL CReportCtrl::SetItemStates(int row, DWORD command)
{
    if (!IsRowInList(row))
        return FALSE;
    BOOL ok = TRUE;
    // Clearing runs before setting, so a command with both bits of a pair ends with the state set.
    // Every part runs even after one fails.
    if (command & RC_ITEM_UNSELECTED) ok = SetItemState(row, 0, LVIS_SELECTED) && ok;
    if (command & RC_ITEM_SELECTED) ok = SetItemState(row, LVIS_SELECTED, LVIS_SELECTED) && ok;
    if (command & RC_ITEM_UNCHECKED) ok = SetCheck(row, FALSE) && ok;
    if (command & RC_ITEM_CHECKED) ok = SetCheck(row, TRUE) && ok;
    if (command & RC_ITEM_UNFOCUSED) ok = SetItemState(row, 0, LVIS_FOCUSED) && ok;
    if (command & RC_ITEM_FOCUSED) ok = SetItemState(row, LVIS_FOCUSED, LVIS_FOCUSED) && ok;
    return ok;
}

int CReportCtrl::SetAllItemStates(DWORD filter, DWORD command)
{
    if (filter == 0)
        return 0;
    int changed = 0;
    for (int row = 0; row < GetItemCount(); ++row) {
        // A filter with its lowest bit set takes every row; any other filter needs all of its bits
        // in the row's states.
        if (!(filter & 1) && (GetItemStates(row) & filter) != filter)
            continue;
        SetItemStates(row, command);
        if (command & RC_ITEM_CHECKED)
            UncheckFollowingItems(row);
        ++changed;
    }
    // After the loop, single style keeps only the first checked row.
    if ((command & RC_ITEM_CHECKED) && m_checkStyle == RC_CHKSTYLE_SINGLE)
        UncheckFollowingItems(-1);
    return changed;
}

int CReportCtrl::FindFirstCheckedItem() const
{
    for (int row = 0; row < GetItemCount(); ++row)
        if (GetCheck(row))
            return row;
    return -1;
}

void CReportCtrl::UncheckFollowingItems(int row)
{
    if (m_checkStyle != RC_CHKSTYLE_SINGLE)
        return;
    // Row -1 starts from the first checked row, so only that one stays checked.
    if (row < 0)
        row = FindFirstCheckedItem();
    if (row < 0)
        return;
    for (int next = row + 1; next < GetItemCount(); ++next)
        if (GetCheck(next))
            SetCheck(next, FALSE);
}

// ---------------------------------------------------------------------------
// Colours.

void CReportCtrl::SetCellColor(bool text, int column, int row, COLORREF color)
{
    // Colour -1 means the system default for text or for background.
    if (color == static_cast<COLORREF>(-1))
        color = GetSysColor(text ? COLOR_WINDOWTEXT : COLOR_WINDOW);
    // A row or column outside the list means all of them: row 3 with column -1 colours every cell
    // of row 3.
    const bool oneRow = IsRowInList(row);
    const bool oneColumn = IsColumnInList(column);
    const int firstRow = oneRow ? row : 0;
    const int lastRow = oneRow ? row : GetItemCount() - 1;
    const int firstColumn = oneColumn ? column : 0;
    const int lastColumn = oneColumn ? column : GetColumnCount() - 1;
    for (int r = firstRow; r <= lastRow; ++r) {
        REPORTITEMDATA* record = RecordOf(r);
        if (!record)
            continue;
        for (int c = firstColumn; c <= lastColumn; ++c)
            (text ? record->aTextColors : record->aBkColors)[c] = color;
    }
}

void CReportCtrl::SetItemTextColor(int column, int row, COLORREF color, BOOL redraw)
{
    SetCellColor(true, column, row, color);
    if (redraw)
        Invalidate();
}

void CReportCtrl::SetItemBkColor(int column, int row, COLORREF color, BOOL redraw)
{
    SetCellColor(false, column, row, color);
    if (redraw)
        Invalidate();
}

COLORREF CReportCtrl::GetItemTextColor(int column, int row) const
{
    const REPORTITEMDATA* record = IsColumnInList(column) ? RecordOf(row) : nullptr;
    // The result is -1 when the column is outside the list or the row has no record.
    return record ? record->aTextColors[column] : static_cast<COLORREF>(-1);
}

COLORREF CReportCtrl::GetItemBkColor(int column, int row) const
{
    const REPORTITEMDATA* record = IsColumnInList(column) ? RecordOf(row) : nullptr;
    return record ? record->aBkColors[column] : static_cast<COLORREF>(-1);
}

void CReportCtrl::SetItemColors(int row, COLORREF text, COLORREF background, BOOL redraw)
{
    // Only a row of the list: an invalid row would mean every row to the cell setters.
    if (!IsRowInList(row))
        return;
    for (int c = 0; c < GetColumnCount(); ++c) {
        SetCellColor(true, c, row, text);
        SetCellColor(false, c, row, background);
    }
    if (redraw)
        Invalidate();
}

void CReportCtrl::StripeRows()
{
    // Even rows get kEvenStripe and odd rows kOddStripe, as backgrounds only.
    for (int row = 0; row < GetItemCount(); ++row)
        SetCellColor(false, -1, row, row % 2 == 0 ? kEvenStripe : kOddStripe);
    Invalidate();
}

void CReportCtrl::HighlightItem(int row)
{
    // The previous highlight goes back to the system colours. An invalid row only clears the
    // highlight, since SetItemColors ignores -1.
    if (m_highlighted >= 0 && m_highlighted != row)
        SetItemColors(m_highlighted, GetSysColor(COLOR_WINDOWTEXT), GetSysColor(COLOR_WINDOW), FALSE);
    m_highlighted = IsRowInList(row) ? row : -1;
    SetItemColors(m_highlighted, kHighlightText, kHighlightBack, FALSE);
    Invalidate();
}

void CReportCtrl::OnCustomDraw(NMHDR* header, LRESULT* result)
{
    auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(header);
    // Custom draw asks for item notices, then sub-item notices; each cell then takes its colours
    // from its row's record.
    switch (draw->nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
        *result = CDRF_NOTIFYITEMDRAW;
        return;
    case CDDS_ITEMPREPAINT:
        *result = CDRF_NOTIFYSUBITEMDRAW;
        return;
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM: {
        const REPORTITEMDATA* record = RecordOf(static_cast<int>(draw->nmcd.dwItemSpec));
        // A cell beyond the record's colour arrays draws in the default colours.
        if (record && draw->iSubItem >= 0 && draw->iSubItem < record->aTextColors.GetSize()) {
            draw->clrText = record->aTextColors[draw->iSubItem];
            draw->clrTextBk = record->aBkColors[draw->iSubItem];
        }
        *result = CDRF_DODEFAULT;
        return;
    }
    default:
        *result = CDRF_DODEFAULT;
        return;
    }
}

// ---------------------------------------------------------------------------
// Scrolling and widths.

BOOL CReportCtrl::EnsureVisibleCentered(int row)
{
    const int top = GetTopIndex();
    const int lastFull = top + GetCountPerPage() - 1;
    // Whether the row was off the page is judged before EnsureVisible scrolls.
    const bool offPage = row < top - 1 || row > lastFull;
    if (!EnsureVisible(row, FALSE))
        return FALSE;
    if (offPage) {
        CRect bounds, client;
        GetItemRect(row, &bounds, LVIR_BOUNDS);
        GetClientRect(&client);
        // Scrolls so that the row's top lands at the middle of the client area.
        Scroll(CSize(0, bounds.top - (client.top + client.bottom) / 2));
    }
    return TRUE;
}

void CReportCtrl::FitFirstColumn()
{
    CRect client;
    GetClientRect(&client);
    int others = 0;
    for (int c = 1; c < GetColumnCount(); ++c)
        others += GetColumnWidth(c);
    // The first column takes whatever width the others leave, at least 100: client 600 with others
    // 450 gives 150; others 550 gives 100.
    SetColumnWidth(0, std::max(100, static_cast<int>(client.Width()) - others));
}
