/*
 * Keeps a list control's rows and columns in plain vectors and serves them to the toolkit's views
 * as a flat table with no parents. Every row holds at least one text cell, even when the list has
 * no columns, so an item's text can be set before any column exists. Cell images are stored per
 * row, and only for rows that were given one. Each change goes through the model's begin/end or
 * dataChanged signals so that attached views update. Reorder moves persistent indexes with their
 * rows, and a check box, which lives only in column 0, reports user and program changes through
 * checkChanged.
 */
#include <QTreeView>
#include <algorithm>

#include "ListModelPrivate.h"
#include "ListViewPrivate.h"
#include "WndImpl.h"

namespace kvui {
namespace {
// A text reads back as the toolkit would hand it back: plain ASCII is kept as given, anything
// else takes the one trip through the toolkit's text that every other control's text takes.
CString Stored(const char* text)
{
    if (!text)
        return CString();
    // "abc" is returned as given; any byte of 0x80 or above sends the whole text through ToQ and
    // FromQ.
    for (const char* p = text; *p; ++p)
        if (static_cast<unsigned char>(*p) >= 0x80)
            return FromQ(ToQ(text));
    return CString(text);
}
}  // namespace

KvListModel::~KvListModel() = default;

KvListModel* KvListModel::Of(const QAbstractItemView* view)
{
    // dynamic_cast is used here because the view may carry a different kind of model.
    return view ? dynamic_cast<KvListModel*>(view->model()) : nullptr;
}

KvListView* KvListModel::ViewOf(const CWnd* wnd)
{
    // A list control's widget is always the view made for it, with this model.
    const CWndImpl* impl = wnd ? wnd->GetImpl() : nullptr;
    // static_cast relies on the ListView kind meaning the widget is a KvListView.
    return impl && impl->kind == ControlKind::ListView ? static_cast<KvListView*>(impl->widget.data()) : nullptr;
}

KvListModel* KvListModel::Of(const CWnd* wnd)
{
    QTreeView* view = ViewOf(wnd);
    return view ? static_cast<KvListModel*>(view->model()) : nullptr;
}

void KvListModel::InsertColumn(int column, const QString& heading, Qt::Alignment align)
{
    // An out-of-range place is clamped: column 9 in a 3-column list is appended at 3, and -1
    // becomes 0.
    column = std::clamp(column, 0, ColumnCount());
    const bool cellsMove = !m_columns.empty();  // a first column takes the cell each row already has
    beginInsertColumns(QModelIndex(), column, column);
    m_columns.insert(m_columns.begin() + column, Column{heading, align});
    // Rows that had text before any column keep it, and it becomes the new column 0's text. Image
    // vectors grow with the texts, so both stay the same length.
    if (cellsMove)
        for (Row& row : m_rows) {
            row.texts.insert(row.texts.begin() + column, CString());
            if (row.images)
                row.images->insert(row.images->begin() + column, CellImage());
        }
    endInsertColumns();
}

void KvListModel::RemoveColumn(int column)
{
    if (column < 0 || column >= ColumnCount())
        return;
    // Removing the only column leaves each row's single cell, with its text, in place.
    const bool cellsGo = m_columns.size() > 1;  // a row keeps one cell even with no column
    beginRemoveColumns(QModelIndex(), column, column);
    m_columns.erase(m_columns.begin() + column);
    if (cellsGo)
        for (Row& row : m_rows) {
            row.texts.erase(row.texts.begin() + column);
            if (row.images)
                row.images->erase(row.images->begin() + column);
        }
    endRemoveColumns();
}

QString KvListModel::Heading(int column) const
{
    return column >= 0 && column < ColumnCount() ? m_columns[static_cast<size_t>(column)].heading : QString();
}

Qt::Alignment KvListModel::Alignment(int column) const
{
    return column >= 0 && column < ColumnCount() ? m_columns[static_cast<size_t>(column)].align : Qt::AlignLeft;
}

void KvListModel::InsertRow(int row, const char* text, bool checkBox)
{
    row = std::clamp(row, 0, RowCount());
    Row made;
    made.texts.resize(CellsPerRow());
    made.texts[0] = Stored(text);
    made.check = checkBox ? kUnchecked : kNoCheckBox;
    beginInsertRows(QModelIndex(), row, row);
    m_rows.insert(m_rows.begin() + row, std::move(made));
    endInsertRows();
}

void KvListModel::RemoveRow(int row)
{
    if (!HasRow(row))
        return;
    beginRemoveRows(QModelIndex(), row, row);
    m_rows.erase(m_rows.begin() + row);
    endRemoveRows();
}

void KvListModel::RemoveAllRows()
{
    if (m_rows.empty())
        return;
    beginRemoveRows(QModelIndex(), 0, RowCount() - 1);
    // The rows are moved out between begin and end, and they are destroyed when gone leaves scope,
    // after the views have been told.
    std::vector<Row> gone;
    gone.swap(m_rows);
    endRemoveRows();
    // Sorted rows lie scattered in memory; freed in address order they cost far less than in row order.
    std::sort(gone.begin(), gone.end(), [](const Row& a, const Row& b) { return a.texts.data() < b.texts.data(); });
}

void KvListModel::Reorder(const std::vector<int>& order)
{
    // A size mismatch is ignored. order must be a permutation of 0..n-1, because each old row is
    // moved out exactly once.
    if (order.size() != m_rows.size())
        return;
    emit layoutAboutToBeChanged(QList<QPersistentModelIndex>(), QAbstractItemModel::VerticalSortHint);
    std::vector<Row> sorted;
    sorted.reserve(m_rows.size());
    // place is the inverse of order. For order {2,0,1}, place becomes {1,2,0}, so an index on old
    // row 0 moves to row 1.
    std::vector<int> place(m_rows.size());
    for (size_t k = 0; k < order.size(); ++k) {
        sorted.push_back(std::move(m_rows[static_cast<size_t>(order[k])]));
        place[static_cast<size_t>(order[k])] = static_cast<int>(k);
    }
    m_rows.swap(sorted);
    // The persistent indexes still carry the old row numbers here, which place then maps to new
    // ones.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& index : before)
        after.append(createIndex(place[static_cast<size_t>(index.row())], index.column()));
    changePersistentIndexList(before, after);
    emit layoutChanged(QList<QPersistentModelIndex>(), QAbstractItemModel::VerticalSortHint);
}

void KvListModel::SetDropMarked(int row, bool marked)
{
    // There is no bounds check: row must exist. The same holds for SetText, SetImage, Image and
    // SetChecked.
    Row& entry = m_rows[static_cast<size_t>(row)];
    if (entry.dropMark == marked)
        return;
    entry.dropMark = marked;
    emit dataChanged(createIndex(row, 0), createIndex(row, std::max(0, ColumnCount() - 1)));
}

void KvListModel::SetText(int row, int column, const char* text)
{
    // column must be below the row's cell count; column 0 of a list with no columns is stored
    // without a signal.
    CString& cell = m_rows[static_cast<size_t>(row)].texts[static_cast<size_t>(column)];
    CString now = Stored(text);
    // An unchanged text emits nothing.
    if (now == cell)
        return;
    cell = std::move(now);
    if (column < ColumnCount()) {
        const QModelIndex at = createIndex(row, column);
        emit dataChanged(at, at, {Qt::DisplayRole});
    }
}

CString KvListModel::Text(int row, int column) const
{
    if (!HasRow(row) || column < 0)
        return CString();
    const Row& r = m_rows[static_cast<size_t>(row)];
    return static_cast<size_t>(column) < r.texts.size() ? r.texts[static_cast<size_t>(column)] : CString();
}

void KvListModel::SetImage(int row, int column, int image, const QVariant& picture)
{
    Row& r = m_rows[static_cast<size_t>(row)];
    if (!r.images)
        r.images = std::make_unique<std::vector<CellImage>>(r.texts.size());
    (*r.images)[static_cast<size_t>(column)] = CellImage{true, image, picture};
    if (column < ColumnCount()) {
        const QModelIndex at = createIndex(row, column);
        emit dataChanged(at, at, {Qt::DecorationRole});
    }
}

bool KvListModel::Image(int row, int column, int& image) const
{
    const Row& r = m_rows[static_cast<size_t>(row)];
    if (!r.images || column < 0 || static_cast<size_t>(column) >= r.images->size() ||
        !(*r.images)[static_cast<size_t>(column)].set)
        return false;
    // The stored index is returned as given, including -1.
    image = (*r.images)[static_cast<size_t>(column)].index;
    return true;
}

void KvListModel::AddCheckBoxes()
{
    // Rows that already have a box keep their state.
    for (Row& row : m_rows)
        if (row.check == kNoCheckBox)
            row.check = kUnchecked;
    if (!m_rows.empty() && ColumnCount() > 0)
        emit dataChanged(index(0, 0), index(RowCount() - 1, 0), {Qt::CheckStateRole});
}

void KvListModel::SetChecked(int row, bool checked)
{
    Row& r = m_rows[static_cast<size_t>(row)];
    const signed char now = checked ? kChecked : kUnchecked;
    // An unchanged state sends no signal and does not call checkChanged.
    if (r.check == now)
        return;
    r.check = now;
    if (ColumnCount() > 0) {
        const QModelIndex at = createIndex(row, 0);
        emit dataChanged(at, at, {Qt::CheckStateRole});
    }
    // checkChanged may be empty, and is then skipped.
    if (checkChanged)
        checkChanged(row, checked);
}

QModelIndex KvListModel::index(int row, int column, const QModelIndex& parent) const
{
    // Out-of-range rows or columns, and any valid parent, give an invalid index: the model is
    // flat.
    return !parent.isValid() && HasRow(row) && column >= 0 && column < ColumnCount() ? createIndex(row, column)
                                                                                     : QModelIndex();
}

QModelIndex KvListModel::parent(const QModelIndex&) const { return QModelIndex(); }

int KvListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : RowCount(); }

int KvListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount(); }

bool KvListModel::hasChildren(const QModelIndex& parent) const { return !parent.isValid() && !m_rows.empty(); }

QVariant KvListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !HasRow(index.row()))
        return QVariant();
    const Row& row = m_rows[static_cast<size_t>(index.row())];
    const auto column = static_cast<size_t>(index.column());
    switch (role) {
    case Qt::DisplayRole:
        return column < row.texts.size() ? ToQ(row.texts[column]) : QString();
    case Qt::TextAlignmentRole:
        // Every cell is also centred vertically.
        return static_cast<int>(Alignment(index.column()) | Qt::AlignVCenter);
    case Qt::CheckStateRole:
        if (column != 0 || row.check == kNoCheckBox)
            return QVariant();
        return static_cast<int>(row.check == kChecked ? Qt::Checked : Qt::Unchecked);
    case Qt::DecorationRole:
        // Rows with no images, and cells given none, yield an empty value, which the view draws as
        // no decoration.
        return row.images && column < row.images->size() ? (*row.images)[column].picture : QVariant();
    default:
        return QVariant();
    }
}

bool KvListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Only the user's click on a row's box comes this way.
    if (role != Qt::CheckStateRole || !index.isValid() || index.column() != 0 || !HasRow(index.row()) ||
        !HasCheckBox(index.row()))
        return false;
    // Only Qt::Checked counts as checked; PartiallyChecked reads as unchecked.
    SetChecked(index.row(), static_cast<Qt::CheckState>(value.toInt()) == Qt::Checked);
    return true;
}

Qt::ItemFlags KvListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid() || !HasRow(index.row()))
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    if (HasCheckBox(index.row()))
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

QVariant KvListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and columns out of range get nothing.
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount())
        return QVariant();
    if (role == Qt::DisplayRole)
        return Heading(section);
    if (role == Qt::TextAlignmentRole)
        return static_cast<int>(Alignment(section) | Qt::AlignVCenter);
    return QVariant();
}

}  // namespace kvui
