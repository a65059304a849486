/*
 * Runs a report-view list over a tree view and a KvListModel, both looked up from the window on
 * each call. The CListCtrl methods turn row and column indices, item states and styles into model
 * and view calls. Most of them return a failure value when no model is found. WireListView
 * connects the view's signals, so that selection, check-box, click, context-menu, column-click and
 * resize events reach the parent as notifications through NotifyParent. KvCellDelegate paints each
 * cell: it asks the parent for colours with a pre-paint NM_CUSTOMDRAW notice, then draws the cell,
 * its grid lines, the drop mark and the focus frame, and sends a post-paint notice when the parent
 * asks for one.
 */
#include "ListCtrl.h"

#include <QHeaderView>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QTreeView>
#include <algorithm>
#include <numeric>
#include <vector>

#include "ControlWidgets.h"
#include "DCImpl.h"
#include "HeaderCtrl.h"
#include "ListCtrlPrivate.h"
#include "ListViewPrivate.h"
#include "ListModelPrivate.h"
#include "WndImpl.h"

using kvui::KvListModel;

namespace {
// Nothing is cached in the control: each call finds the view and the model again through the
// window, so both may be null before creation.
kvui::KvListView* View(const CWnd* wnd) { return KvListModel::ViewOf(wnd); }
KvListModel* Model(const CWnd* wnd) { return KvListModel::Of(wnd); }

// The width that shows every cell of a column whole, all rows counted and not only those in view.
int CellsWidth(QTreeView* tree, int column)
{
    // The option takes the viewport's palette and the tree's font, so the delegate measures text
    // as it would paint it.
    QStyleOptionViewItem option;
    option.initFrom(tree->viewport());
    option.font = tree->font();
    int widest = 0;
    QAbstractItemDelegate* delegate = tree->itemDelegate();
    // Every row is measured, so the cost grows with the row count.
    for (int row = 0; row < tree->model()->rowCount(); ++row) {
        const QModelIndex index = tree->model()->index(row, column);
        widest = std::max(widest, delegate->sizeHint(option, index).width());
    }
    return widest;
}

bool HasCheckBoxes(const CWnd* wnd) { return (wnd->GetExStyle() & LVS_EX_CHECKBOXES) != 0; }

// The height of one row, for a list that has rows and columns; 0 otherwise.
int RowHeight(QTreeView* tree, KvListModel* model)
{
    // Only the first row's cell is measured, and its height is taken for every row.
    return model->RowCount() > 0 ? tree->visualRect(model->index(0, 0)).height() : 0;
}
}  // namespace

// The header's item count is the list's column count, read through the list it was made for.
int CHeaderCtrl::GetItemCount() const { return m_list->GetColumnCount(); }

CListCtrl::CListCtrl() = default;
// The header object is made on first request by GetHeaderCtrl and is deleted here.
CListCtrl::~CListCtrl() { delete m_header; }

BOOL CListCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    // WS_CHILD is always added, so the list is always a child of the given parent.
    return CreateControl(static_cast<int>(ControlKind::ListView), "", style | WS_CHILD, rect, parent, id);
}

DWORD CListCtrl::SetExtendedStyle(DWORD exStyle)
{
    const DWORD old = GetExStyle();
    // All extended bits are cleared before exStyle is set, so the call replaces the whole extended
    // style rather than adding to it; the old style is returned.
    ModifyStyleEx(0xFFFFFFFF, exStyle);
    QTreeView* tree = View(this);
    if (KvListModel* model = Model(this)) {
        tree->setSelectionBehavior(QAbstractItemView::SelectRows);
        // Boxes are added only when the bit goes from off to on, so a second call with the bit
        // already set does not add them twice.
        if ((exStyle & LVS_EX_CHECKBOXES) && !(old & LVS_EX_CHECKBOXES)) {
            kvui::ProgrammaticChange change;
            model->AddCheckBoxes();
        }
        // Row heights are measured again, because KvCellDelegate::sizeHint adds a pixel to each
        // row while LVS_EX_GRIDLINES is set.
        if ((exStyle ^ old) & LVS_EX_GRIDLINES)
            tree->doItemsLayout();  // the rows' height follows the grid lines too
        tree->viewport()->update();  // grid lines come and go with the style
    }
    return old;
}

DWORD CListCtrl::GetExtendedStyle() const { return GetExStyle(); }

int CListCtrl::InsertColumn(int column, LPCSTR heading, int format, int width, int /*subItem*/)
{
    QTreeView* tree = View(this);
    KvListModel* model = Model(this);
    if (!model)
        return -1;
    const int count = model->ColumnCount();
    // An out-of-range position is pulled into range: with 3 columns, 7 becomes 3 (append) and -2
    // becomes 0.
    column = std::clamp(column, 0, count);
    // The present widths are saved before the model changes and put back afterwards, each shifted
    // past the new column. For example, [50, 80] with an insert at 1 and width -1 becomes [50,
    // 100, 80].
    std::vector<int> widths;
    for (int i = 0; i < count; ++i)
        widths.push_back(tree->columnWidth(i));
    widths.insert(widths.begin() + column, width < 0 ? 100 : width);
    // Any format other than right or centre aligns left; the subItem argument is not used.
    const Qt::Alignment align = format == LVCFMT_RIGHT ? Qt::AlignRight : format == LVCFMT_CENTER ? Qt::AlignHCenter
                                                                                                  : Qt::AlignLeft;
    model->InsertColumn(column, kvui::ToQ(heading), align);
    for (int i = 0; i <= count; ++i)
        tree->setColumnWidth(i, widths[static_cast<size_t>(i)]);
    return column;
}

BOOL CListCtrl::DeleteColumn(int column)
{
    QTreeView* tree = View(this);
    KvListModel* model = Model(this);
    if (!model || column < 0 || column >= model->ColumnCount())
        return FALSE;
    // The widths of the remaining columns are kept in order and reapplied after the removal: [50,
    // 100, 80] with column 1 deleted becomes [50, 80].
    const int count = model->ColumnCount();
    std::vector<int> widths;
    for (int i = 0; i < count; ++i)
        if (i != column)
            widths.push_back(tree->columnWidth(i));
    model->RemoveColumn(column);
    for (int i = 0; i < count - 1; ++i)
        tree->setColumnWidth(i, widths[static_cast<size_t>(i)]);
    return TRUE;
}

int CListCtrl::GetColumnCount() const
{
    const KvListModel* model = Model(this);
    return model ? model->ColumnCount() : 0;
}

BOOL CListCtrl::SetColumnWidth(int column, int width)
{
    QTreeView* tree = View(this);
    KvListModel* model = Model(this);
    if (!model || column < 0 || column >= model->ColumnCount())
        return FALSE;
    if (width == LVSCW_AUTOSIZE || width == LVSCW_AUTOSIZE_USEHEADER) {
        // The heading counts when asked for, and also when the list has no rows. Then CellsWidth
        // gives 0 and the heading alone sets the width.
        const bool withHeading = width == LVSCW_AUTOSIZE_USEHEADER || model->RowCount() == 0;
        width = CellsWidth(tree, column);
        if (withHeading)
            width = std::max(width, tree->header()->sectionSizeHint(column));
    }
    // Any other negative width is stored as 0.
    tree->setColumnWidth(column, std::max(0, width));
    return TRUE;
}

int CListCtrl::GetColumnWidth(int column) const
{
    QTreeView* tree = View(this);
    // A column out of range gives 0 rather than failing.
    return column >= 0 && column < GetColumnCount() ? tree->columnWidth(column) : 0;
}

CHeaderCtrl* CListCtrl::GetHeaderCtrl()
{
    if (!m_header)
        m_header = new CHeaderCtrl(this);
    return m_header;
}

int CListCtrl::InsertItem(int index, LPCSTR text)
{
    KvListModel* model = Model(this);
    if (!model)
        return -1;
    // An index past the end, or a negative one, appends: with 5 rows, either -1 or 9 inserts at 5.
    // The index actually used is returned.
    if (index < 0 || index > model->RowCount())
        index = model->RowCount();
    // Only lists with check boxes have checkable rows.
    kvui::ProgrammaticChange change;
    model->InsertRow(index, text, HasCheckBoxes(this));
    return index;
}

BOOL CListCtrl::DeleteItem(int index)
{
    KvListModel* model = Model(this);
    if (!model || !model->HasRow(index))
        return FALSE;
    // The notice goes out before the row is removed, so the parent can still read the row, and its
    // item data travels in lParam.
    NMLISTVIEW note{};
    note.hdr.code = LVN_DELETEITEM;
    note.iItem = index;
    note.lParam = static_cast<LPARAM>(GetItemData(index));
    GetImpl()->NotifyParent(note.hdr);
    kvui::ProgrammaticChange change;
    model->RemoveRow(index);
    return TRUE;
}

BOOL CListCtrl::DeleteAllItems()
{
    KvListModel* model = Model(this);
    if (!model)
        return FALSE;
    // A single notice with iItem -1 covers the whole clearing; nothing here sends one per row.
    NMLISTVIEW note{};
    note.hdr.code = LVN_DELETEALLITEMS;
    note.iItem = -1;
    GetImpl()->NotifyParent(note.hdr);
    kvui::ProgrammaticChange change;
    model->RemoveAllRows();
    return TRUE;
}

int CListCtrl::GetItemCount() const
{
    const KvListModel* model = Model(this);
    return model ? model->RowCount() : 0;
}

BOOL CListCtrl::SetItemText(int item, int subItem, LPCSTR text)
{
    KvListModel* model = Model(this);
    // A list with no columns still accepts sub-item 0, because the bound is at least 1.
    if (!model || !model->HasRow(item) || subItem < 0 || subItem >= std::max(1, model->ColumnCount()))
        return FALSE;
    kvui::ProgrammaticChange change;
    model->SetText(item, subItem, text);
    return TRUE;
}

CString CListCtrl::GetItemText(int item, int subItem) const
{
    const KvListModel* model = Model(this);
    return model ? model->Text(item, subItem) : CString();
}

BOOL CListCtrl::SetItemData(int item, DWORD_PTR data)
{
    KvListModel* model = Model(this);
    if (!model || !model->HasRow(item))
        return FALSE;
    model->SetItemData(item, data);
    return TRUE;
}

DWORD_PTR CListCtrl::GetItemData(int item) const
{
    const KvListModel* model = Model(this);
    return model && model->HasRow(item) ? model->ItemData(item) : 0;
}

BOOL CListCtrl::SetItemState(int item, UINT state, UINT mask)
{
    QTreeView* tree = View(this);
    KvListModel* model = Model(this);
    if (!model)
        return FALSE;
    // A negative item applies the state to every row, one call each, and succeeds even on an empty
    // list.
    if (item < 0) {
        for (int i = 0; i < model->RowCount(); ++i)
            SetItemState(i, state, mask);
        return TRUE;
    }
    if (!model->HasRow(item))
        return FALSE;
    const QModelIndex row = model->index(item, 0);
    if (mask & LVIS_SELECTED) {
        // In a single-selection list, selecting a row first clears the others; a deselect clears
        // nothing else.
        if ((state & LVIS_SELECTED) && (GetStyle() & LVS_SINGLESEL))
            tree->clearSelection();
        const auto change = (state & LVIS_SELECTED) ? QItemSelectionModel::Select : QItemSelectionModel::Deselect;
        tree->selectionModel()->select(row, change | QItemSelectionModel::Rows);
    }
    if (mask & LVIS_FOCUSED) {
        // Focus moves without touching the selection (NoUpdate). Clearing focus only acts when
        // this row holds it.
        if (state & LVIS_FOCUSED)
            tree->selectionModel()->setCurrentIndex(row, QItemSelectionModel::NoUpdate);
        else if (tree->selectionModel()->currentIndex().row() == item)
            tree->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    }
    // The state image index sits in the bits from 12 up, and index 2 means checked: 0x2000 >> 12
    // is 2, so checked; 0x1000 gives 1, so unchecked. Without check boxes the bits are ignored.
    if ((mask & LVIS_STATEIMAGEMASK) && HasCheckBoxes(this))
        model->SetChecked(item, ((state & LVIS_STATEIMAGEMASK) >> 12) == 2);
    if (mask & LVIS_DROPHILITED)
        model->SetDropMarked(item, (state & LVIS_DROPHILITED) != 0);
    return TRUE;
}

UINT CListCtrl::GetItemState(int item, UINT mask) const
{
    QTreeView* tree = View(this);
    const KvListModel* model = Model(this);
    if (!model || !model->HasRow(item))
        return 0;
    const QModelIndex row = model->index(item, 0);
    const QItemSelectionModel* selection = tree->selectionModel();
    UINT state = 0;
    if ((mask & LVIS_SELECTED) && selection->isSelected(row)) state |= LVIS_SELECTED;
    if ((mask & LVIS_FOCUSED) && row.isValid() && selection->currentIndex().row() == item) state |= LVIS_FOCUSED;
    if ((mask & LVIS_DROPHILITED) && model->DropMarked(item)) state |= LVIS_DROPHILITED;
    // The check bits are always filled in for a list with boxes; the final mask drops them when
    // they were not asked for.
    if (HasCheckBoxes(this))
        state |= INDEXTOSTATEIMAGEMASK(model->Checked(item) ? 2 : 1);
    return state & mask;
}

BOOL CListCtrl::SetCheck(int item, BOOL check)
{
    return SetItemState(item, INDEXTOSTATEIMAGEMASK(check ? 2 : 1), LVIS_STATEIMAGEMASK);
}

BOOL CListCtrl::GetCheck(int item) const { return (GetItemState(item, LVIS_STATEIMAGEMASK) >> 12) == 2; }

int CListCtrl::GetNextItem(int start, UINT flags) const
{
    const int count = GetItemCount();
    // The search runs forward only, starting after start, so -1 begins at row 0. Only the selected
    // and focused flags are tested; LVNI_ALL returns the next row, whatever its state.
    for (int i = start + 1; i < count; ++i) {
        const UINT state = GetItemState(i, LVIS_SELECTED | LVIS_FOCUSED);
        if (flags == LVNI_ALL || ((flags & LVNI_SELECTED) && (state & LVIS_SELECTED)) ||
            ((flags & LVNI_FOCUSED) && (state & LVIS_FOCUSED)))
            return i;
    }
    return -1;
}

int CListCtrl::GetSelectionMark() const
{
    const kvui::KvListView* view = View(this);
    return view ? view->SelectionMark() : -1;
}

int CListCtrl::SetSelectionMark(int item)
{
    kvui::KvListView* view = View(this);
    if (!view)
        return -1;
    // The previous mark is returned, as the header says.
    const int before = view->SelectionMark();
    view->SetSelectionMark(item);
    return before;
}

int CListCtrl::GetSelectedCount() const
{
    // Each row's state is read in turn, so the count costs one query per row.
    int count = 0;
    for (int i = 0; i < GetItemCount(); ++i)
        if (GetItemState(i, LVIS_SELECTED))
            ++count;
    return count;
}

// A position is the selected row's index plus one, so null means none.
POSITION CListCtrl::GetFirstSelectedItemPosition() const
{
    const int first = GetNextItem(-1, LVNI_SELECTED);
    return first < 0 ? nullptr : reinterpret_cast<POSITION>(static_cast<std::intptr_t>(first + 1));
}

int CListCtrl::GetNextSelectedItem(POSITION& position) const
{
    // A position holds the row index plus one. The current row is returned and the position moves
    // to the next selected row, or to null. With rows 2 and 5 selected, the first position is 3:
    // the call returns 2 and leaves 6, and the next returns 5 and leaves null.
    const int current = static_cast<int>(reinterpret_cast<std::intptr_t>(position)) - 1;
    const int next = GetNextItem(current, LVNI_SELECTED);
    position = next < 0 ? nullptr : reinterpret_cast<POSITION>(static_cast<std::intptr_t>(next + 1));
    return current;
}

BOOL CListCtrl::EnsureVisible(int item, BOOL /*partialOk*/)
{
    KvListModel* model = Model(this);
    if (!model || !model->HasRow(item))
        return FALSE;
    // Whether partial visibility is enough is ignored; the view's own scrolling rule decides.
    View(this)->scrollTo(model->index(item, 0));
    return TRUE;
}

int CListCtrl::GetTopIndex() const
{
    QTreeView* tree = View(this);
    if (!tree)
        return 0;
    // The row at the viewport's top-left corner is the top one; an empty list gives 0.
    const QModelIndex top = tree->indexAt(QPoint(0, 0));
    return top.isValid() ? top.row() : 0;
}

int CListCtrl::GetCountPerPage() const
{
    QTreeView* tree = View(this);
    KvListModel* model = Model(this);
    if (!model)
        return 0;
    // An empty list uses the font height plus 4 as a row height, so a page size is still known.
    // Integer division counts whole rows only: a 200-pixel viewport with 18-pixel rows holds 11.
    const int rowHeight = model->RowCount() > 0 ? RowHeight(tree, model) : tree->fontMetrics().height() + 4;
    return rowHeight > 0 ? tree->viewport()->height() / rowHeight : 0;
}

BOOL CListCtrl::GetItemRect(int item, LPRECT rect, UINT /*code*/) const
{
    QTreeView* tree = View(this);
    KvListModel* model = Model(this);
    if (!model || !model->HasRow(item) || !rect)
        return FALSE;
    // The view's rect is in viewport coordinates and is moved into the list widget's, past the
    // header and frame.
    QRect r = tree->visualRect(model->index(item, 0));
    r.translate(tree->viewport()->mapTo(tree, QPoint(0, 0)));
    // The left edge is set to column 0's start, less the horizontal scroll: with the viewport at x
    // 1 and a scroll of 30, the left is -29. The width is the sum of all columns, not the
    // viewport's width; the code argument is ignored.
    r.setLeft(tree->viewport()->mapTo(tree, QPoint(0, 0)).x() - tree->horizontalScrollBar()->value());
    int width = 0;
    for (int c = 0; c < model->ColumnCount(); ++c)
        width += tree->columnWidth(c);
    r.setWidth(width);
    *rect = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    return TRUE;
}

BOOL CListCtrl::GetSubItemRect(int item, int subItem, UINT code, CRect& rect) const
{
    QTreeView* tree = View(this);
    if (!GetItemRect(item, &rect, code) || subItem < 0 || subItem >= GetColumnCount())
        return FALSE;
    // The cell's left edge is the row's left plus the widths of the columns before it, taken in
    // index order.
    int left = rect.left;
    for (int c = 0; c < subItem; ++c)
        left += tree->columnWidth(c);
    rect.left = left;
    rect.right = left + tree->columnWidth(subItem);
    // The first column's label starts past its check box and image; a sub-item's label is the whole cell.
    if (code == LVIR_LABEL && subItem == 0)
        rect.left += kvui::ListLabelIndent(tree, item, subItem);
    return TRUE;
}

int CListCtrl::HitTest(CPoint point, UINT* flags) const
{
    // The point is handed on unchanged, and the flags are copied out only when a pointer is given.
    LVHITTESTINFO info{};
    info.pt = point;
    const int item = SubItemHitTest(&info);
    if (flags)
        *flags = info.flags;
    return item;
}

int CListCtrl::SubItemHitTest(LVHITTESTINFO* info) const
{
    QTreeView* tree = View(this);
    if (!tree || !info)
        return -1;
    // The point is taken in the list widget's coordinates and mapped into the viewport's before
    // the view is asked.
    const QPoint inViewport = tree->viewport()->mapFrom(tree, QPoint(info->pt.x, info->pt.y));
    const QModelIndex at = tree->indexAt(inViewport);
    info->iItem = at.isValid() ? at.row() : -1;
    info->iSubItem = at.isValid() ? tree->header()->logicalIndexAt(inViewport.x()) : -1;
    // On a row: the check box or the label, as the parts of LVHT_ONITEM.
    info->flags = !at.isValid() ? LVHT_NOWHERE
                  : info->iSubItem == 0 && kvui::OnListCheckBox(tree, at.row(), inViewport) ? LVHT_ONITEMSTATEICON
                                                                                          : LVHT_ONITEMLABEL;
    return info->iItem;
}

BOOL CListCtrl::SortItems(PFNLVCOMPARE compare, DWORD_PTR sortData)
{
    KvListModel* model = Model(this);
    if (!model || !compare)
        return FALSE;
    kvui::ProgrammaticChange change;
    std::vector<int> order(static_cast<size_t>(model->RowCount()));
    std::iota(order.begin(), order.end(), 0);
    // A stable sort of old row indices by their item data leaves rows that compare equal in their
    // old order. The model is changed only once, by Reorder, with the sorted list of old indices.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return compare(static_cast<LPARAM>(model->ItemData(a)), static_cast<LPARAM>(model->ItemData(b)),
                       static_cast<LPARAM>(sortData)) < 0;
    });
    model->Reorder(order);
    return TRUE;
}

BOOL CListCtrl::SortItemsEx(PFNLVCOMPARE compare, DWORD_PTR sortData)
{
    KvListModel* model = Model(this);
    if (!model || !compare)
        return FALSE;
    kvui::ProgrammaticChange change;
    std::vector<int> order(static_cast<size_t>(model->RowCount()));
    std::iota(order.begin(), order.end(), 0);
    // The indices passed to the comparison are the rows' places before the sort, because the model
    // is not touched until Reorder.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return compare(a, b, static_cast<LPARAM>(sortData)) < 0; });
    model->Reorder(order);
    return TRUE;
}

BOOL CListCtrl::Scroll(CSize size)
{
    QTreeView* tree = View(this);
    KvListModel* model = Model(this);
    if (!model)
        return FALSE;
    // cy is divided by the row height, so the vertical bar's value is taken to count rows, while
    // cx stays in pixels. A cy of 45 with 18-pixel rows moves 2 rows; the floor of 1 keeps an
    // empty list from dividing by 0.
    const int rowHeight = std::max(1, RowHeight(tree, model));
    tree->verticalScrollBar()->setValue(tree->verticalScrollBar()->value() + size.cy / rowHeight);
    tree->horizontalScrollBar()->setValue(tree->horizontalScrollBar()->value() + size.cx);
    return TRUE;
}

// ---------------------------------------------------------------------------
namespace kvui {

void WireListView(CWndImpl* impl, QTreeView* tree)
{
    // This policy makes a right-click emit customContextMenuRequested, which the NM_RCLICK
    // connection below relies on.
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    WireListScrollBars(impl, tree);
    WireListFocus(tree);
    WireListDragStart(impl, tree);
    auto sendState = [impl](int row, UINT newState, UINT oldState) {
        NMLISTVIEW note{};
        note.hdr.code = LVN_ITEMCHANGED;
        note.iItem = row;
        note.uChanged = LVIF_STATE;
        note.uNewState = newState;
        note.uOldState = oldState;
        // The item data is read only while the window object still exists.
        if (CWnd* w = impl->wnd)
            note.lParam = static_cast<LPARAM>(static_cast<CListCtrl*>(w)->GetItemData(row));
        impl->NotifyParent(note.hdr);
    };
    QObject::connect(tree->selectionModel(), &QItemSelectionModel::selectionChanged, impl,
                     [sendState](const QItemSelection& selected, const QItemSelection& deselected) {
                         // A selection change lists every cell of each row, so only column 0 is
                         // counted, giving one notice per row. Deselections are sent before
                         // selections.
                         for (const QModelIndex& index : deselected.indexes())
                             if (index.column() == 0)
                                 sendState(index.row(), 0, LVIS_SELECTED);
                         for (const QModelIndex& index : selected.indexes())
                             if (index.column() == 0)
                                 sendState(index.row(), LVIS_SELECTED, 0);
                     });
    // A row's box changed, by the user's click or the program: the parent hears of it.
    if (KvListModel* model = KvListModel::Of(tree)) {
        // The callback is stored on the model and can be called after the window's impl is
        // destroyed; the guarded pointer turns such calls into nothing.
        const QPointer<CWndImpl> alive(impl);
        model->checkChanged = [alive, sendState](int row, bool checked) {
            if (alive)
                sendState(row, INDEXTOSTATEIMAGEMASK(checked ? 2 : 1), INDEXTOSTATEIMAGEMASK(checked ? 1 : 2));
        };
    }
    auto activate = [impl](UINT code, const QModelIndex& index) {
        NMITEMACTIVATE note{};
        note.hdr.code = code;
        // A click away from any row reports item -1 and sub-item 0.
        note.iItem = index.isValid() ? index.row() : -1;
        note.iSubItem = index.isValid() ? index.column() : 0;
        impl->NotifyParent(note.hdr);
    };
    QObject::connect(tree, &QAbstractItemView::clicked, impl,
                     [activate](const QModelIndex& index) { activate(NM_CLICK, index); });
    QObject::connect(tree, &QAbstractItemView::doubleClicked, impl,
                     [activate](const QModelIndex& index) { activate(NM_DBLCLK, index); });
    QObject::connect(tree, &QWidget::customContextMenuRequested, impl, [impl, tree](const QPoint& pos) {
        const QModelIndex at = tree->indexAt(pos);
        NMITEMACTIVATE note{};
        note.hdr.code = NM_RCLICK;
        note.iItem = at.isValid() ? at.row() : -1;
        // The sub-item is the header's column under the point, which can be -1 past the last
        // column.
        note.iSubItem = tree->header()->logicalIndexAt(pos.x());
        impl->NotifyParent(note.hdr);
    });
    QObject::connect(tree->header(), &QHeaderView::sectionClicked, impl, [impl](int column) {
        NMLISTVIEW note{};
        note.hdr.code = LVN_COLUMNCLICK;
        note.iItem = -1;
        note.iSubItem = column;
        impl->NotifyParent(note.hdr);
    });
    // Only the column is reported; the old and new sizes are dropped.
    QObject::connect(tree->header(), &QHeaderView::sectionResized, impl, [impl](int column, int, int) {
        NMHEADER note{};
        note.hdr.code = HDN_ITEMCHANGED;
        note.iItem = column;
        impl->NotifyParent(note.hdr);
    });
}

namespace {
// A frame in the selection's colour around the row, apart from the selection itself so that a
// drop on a selected row still shows where it lands.
void PaintDropMark(QPainter* painter, const QStyleOptionViewItem& option, bool firstColumn, bool lastColumn)
{
    const QRect r = option.rect;
    const QColor ink = option.palette.color(QPalette::Active, QPalette::Highlight);
    // Each cell gets a 2-pixel band at its top and bottom edges; the side bars go only on the
    // first and last cells, so the bands join into one frame around the row.
    painter->fillRect(QRect(r.left(), r.top(), r.width(), 2), ink);
    painter->fillRect(QRect(r.left(), r.bottom() - 1, r.width(), 2), ink);
    if (firstColumn)
        painter->fillRect(QRect(r.left(), r.top(), 2, r.height()), ink);
    if (lastColumn)
        painter->fillRect(QRect(r.right() - 1, r.top(), 2, r.height()), ink);
}

// A dotted frame round the row that has the keyboard, drawn cell by cell so that it spans the
// whole row; in the selection's text colour on a selected row, so that it shows on the fill.
void PaintFocusFrame(QPainter* painter, const QStyleOptionViewItem& option, bool firstColumn, bool lastColumn)
{
    const QRect r = option.rect;
    const bool selected = option.state & QStyle::State_Selected;
    QPen pen(option.palette.color(QPalette::Active, selected ? QPalette::HighlightedText : QPalette::Text));
    pen.setStyle(Qt::DotLine);
    painter->save();
    painter->setPen(pen);
    // The top and bottom lines are drawn in every cell, and the sides only in the end cells, as
    // with the drop mark.
    painter->drawLine(r.left(), r.top(), r.right(), r.top());
    painter->drawLine(r.left(), r.bottom() - 1, r.right(), r.bottom() - 1);
    if (firstColumn)
        painter->drawLine(r.left(), r.top(), r.left(), r.bottom() - 1);
    if (lastColumn)
        painter->drawLine(r.right() - 1, r.top(), r.right() - 1, r.bottom() - 1);
    painter->restore();
}

bool IsKeyboardRow(const QTreeView* tree, const QModelIndex& index)
{
    const QModelIndex current = tree->selectionModel() ? tree->selectionModel()->currentIndex() : QModelIndex();
    // The frame shows only while the list has the keyboard focus, on the row of the current index.
    return tree->hasFocus() && current.isValid() && current.row() == index.row();
}
}  // namespace

QSize KvCellDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    auto* tree = qobject_cast<QTreeView*>(parent());
    CWndImpl* impl = tree ? CWndImpl::Of(tree) : nullptr;
    // A grid line takes the cell's last pixel row, where an underscore's stroke lies: the row
    // grows by that row so the text keeps all of its own.
    if (impl && (impl->exStyle & LVS_EX_GRIDLINES))
        size.rheight() += 1;
    return size;
}

void KvCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem cell(option);
    auto* tree = qobject_cast<QTreeView*>(parent());
    CWndImpl* impl = tree ? CWndImpl::Of(tree) : nullptr;
    bool postPaint = false;
    if (impl) {
        NMLVCUSTOMDRAW draw{};
        draw.nmcd.hdr.code = NM_CUSTOMDRAW;
        draw.nmcd.dwDrawStage = CDDS_ITEMPREPAINT | CDDS_SUBITEM;
        draw.nmcd.dwItemSpec = static_cast<DWORD_PTR>(index.row());
        // The Qt rect's right and bottom are inclusive, so 1 is added to each to give a RECT with
        // exclusive edges.
        draw.nmcd.rc = RECT{option.rect.left(), option.rect.top(), option.rect.right() + 1, option.rect.bottom() + 1};
        draw.iSubItem = index.column();
        const KvListModel* model = KvListModel::Of(tree);
        draw.nmcd.lItemlParam = model && model->HasRow(index.row()) ? static_cast<LPARAM>(model->ItemData(index.row())) : 0;
        // The parent chooses the colours; left as they are, the cell keeps the list's own.
        draw.clrText = 0xFFFFFFFFu;
        draw.clrTextBk = 0xFFFFFFFFu;
        // The pre-paint notice is sent for every cell painted, and its answer decides whether a
        // post-paint notice follows.
        const LRESULT wanted = impl->NotifyParent(draw.nmcd.hdr);
        postPaint = (wanted & CDRF_NOTIFYPOSTPAINT) != 0;
        // A selected cell keeps the selection's colours, whatever the parent chose.
        const bool selected = option.state & QStyle::State_Selected;
        // The background is filled here, and also given as the cell's brush, so the delegate
        // paints its cell on the parent's colour.
        if (draw.clrTextBk != 0xFFFFFFFFu && !selected)
            painter->fillRect(option.rect, ToQColor(draw.clrTextBk));
        if (draw.clrText != 0xFFFFFFFFu && !selected) {
            cell.palette.setColor(QPalette::Text, ToQColor(draw.clrText));
            cell.palette.setColor(QPalette::WindowText, ToQColor(draw.clrText));
        }
        if (draw.clrTextBk != 0xFFFFFFFFu && !selected)
            cell.backgroundBrush = QBrush(ToQColor(draw.clrTextBk));
    }
    if (index.data(Qt::CheckStateRole).isValid()) {
        // The row's check box is drawn from the base and window colours, which a list on a
        // grey background shares with its rows: keep it a white box with a dark edge.
        cell.palette.setColor(QPalette::Base, Qt::white);
        // Check-box colours are set only on cells that have a check state.
        cell.palette.setColor(QPalette::Window, QColor(0x90, 0x90, 0x90));
    }
    // The style's own frame would mark one cell; the row's frame is drawn below.
    cell.state &= ~QStyle::State_HasFocus;
    QStyledItemDelegate::paint(painter, cell, index);
    // The grid lines are drawn after the cell, along its right and bottom edges, so each cell
    // carries its own share of the grid.
    if (impl && (impl->exStyle & LVS_EX_GRIDLINES)) {
        // Drawn here rather than by a style sheet: a sheet takes the selection's painting and
        // the header's font away from the list, leaving a selected row's text white on white.
        painter->save();
        painter->setPen(QColor(0xd0, 0xd0, 0xd0));
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->restore();
    }
    // The drop mark and the focus frame are drawn after the cell's contents, so they stay on top
    // of a selected row's fill.
    if (const KvListModel* model = KvListModel::Of(tree); model && model->HasRow(index.row()) && model->DropMarked(index.row()))
        PaintDropMark(painter, option, index.column() == 0, index.column() == model->ColumnCount() - 1);
    if (tree && IsKeyboardRow(tree, index))
        PaintFocusFrame(painter, cell, index.column() == 0, index.column() == index.model()->columnCount() - 1);
    if (postPaint && impl) {
        // The parent draws over the finished cell, on the same surface.
        CDC dc;
        // The CDC draws through the delegate's painter. The save and restore keep the parent's pen
        // and font changes from reaching the cells painted after it.
        dc.GetImpl()->painter = painter;
        dc.GetImpl()->baseFont = painter->font();
        painter->save();
        NMLVCUSTOMDRAW draw{};
        draw.nmcd.hdr.code = NM_CUSTOMDRAW;
        draw.nmcd.dwDrawStage = CDDS_ITEMPOSTPAINT | CDDS_SUBITEM;
        draw.nmcd.hdc = &dc;
        draw.nmcd.dwItemSpec = static_cast<DWORD_PTR>(index.row());
        draw.nmcd.rc = RECT{option.rect.left(), option.rect.top(), option.rect.right() + 1, option.rect.bottom() + 1};
        draw.iSubItem = index.column();
        draw.clrText = 0xFFFFFFFFu;
        draw.clrTextBk = 0xFFFFFFFFu;
        if (option.state & QStyle::State_Selected) {
            // The cell is drawn in the selection's colours: whatever the parent adds goes on them.
            const QPalette::ColorGroup group = option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
            const QColor fill = option.palette.color(group, QPalette::Highlight);
            const QColor ink = option.palette.color(group, QPalette::HighlightedText);
            draw.nmcd.uItemState |= CDIS_SELECTED;
            // For a selected cell, the notice reports the selection's fill and text colours as the
            // cell's own.
            draw.clrTextBk = RGB(fill.red(), fill.green(), fill.blue());
            draw.clrText = RGB(ink.red(), ink.green(), ink.blue());
        }
        impl->NotifyParent(draw.nmcd.hdr);
        painter->restore();
        // The painter is taken back from the CDC, so the CDC does not hold it beyond this call.
        dc.GetImpl()->painter = nullptr;
    }
}

}  // namespace kvui
