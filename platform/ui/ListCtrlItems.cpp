// CListCtrl's items with images and item data, and its columns' formats.
#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTreeView>
#include <cstring>

#include "DCImpl.h"
#include "ImageList.h"
#include "ImageListImpl.h"
#include "ListCtrl.h"
#include "ListCtrlPrivate.h"
#include "ListModelPrivate.h"
#include "ListViewPrivate.h"
#include "WndImpl.h"

using kvui::KvListModel;

namespace {
// Null when the window is not a list control, as KvListModel::Of decides.
KvListModel* ModelOf(const CWnd* wnd) { return KvListModel::Of(wnd); }

QVariant PictureOf(const CImageList* images, int image)
{
    // A null list, a list without its images, or an index outside 0..count-1 gives an empty value,
    // which data() hands to the view as no decoration.
    if (!images || !images->GetImpl() || image < 0 || image >= images->GetImageCount())
        return QVariant();
    return QVariant::fromValue(images->GetImpl()->images[static_cast<size_t>(image)]);
}
}  // namespace

namespace kvui {
namespace {
// The toolkit makes the first row current when a list gets the focus; a list
// view gives no row the focus until the user or the program does. Tab is the
// user's act: the list it lands on shows where the keyboard is, on a selected row.
class FocusWithoutCurrentRow : public QObject {
public:
    // Parented to the tree, so it is deleted with the tree. The filter below marks a FocusIn that
    // found no current row; the view then makes a row current while handling that event, and this
    // handler clears it again.
    explicit FocusWithoutCurrentRow(QTreeView* tree) : QObject(tree), m_tree(tree)
    {
        connect(tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this](const QModelIndex& now, const QModelIndex& before) {
                    // m_focusing is cleared at once, so later current-row changes made by the
                    // user's keys during the same focus are not undone.
                    if (m_focusing && now.isValid() && !before.isValid()) {
                        m_focusing = false;
                        // NoUpdate clears the current index without touching the selection.
                        m_tree->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
                    }
                });
        tree->installEventFilter(this);
        // A window's first focus comes with Tab's reason too; only a move from another control
        // of the same window is the user's Tab.
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget* before, QWidget* now) {
            // A focus change with no previous widget, or one that comes from another window, does
            // not count. m_byTab is cleared on every change, so a Tab flag that was never used
            // cannot act on a later focus.
            const bool tabbedIn = m_byTab && now == m_tree && before && before->window() == m_tree->window();
            m_byTab = false;
            // A row the program has already made current is left alone.
            if (tabbedIn && !m_tree->selectionModel()->currentIndex().isValid())
                FocusSelectedRow();
        });
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Both flags are worked out again for every event the tree gets, so they hold only from a
        // FocusIn until the next event. Returning false lets the tree handle every event itself.
        m_focusing = event->type() == QEvent::FocusIn && !m_tree->selectionModel()->currentIndex().isValid();
        m_byTab = m_focusing && ByTab(event);
        return false;
    }

private:
    static bool ByTab(const QEvent* event)
    {
        // The cast is valid only because ByTab is reached after the FocusIn test above has passed.
        const Qt::FocusReason reason = static_cast<const QFocusEvent*>(event)->reason();
        return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason;
    }
    // The first selected row, or the first row selected now.
    void FocusSelectedRow()
    {
        QItemSelectionModel* selection = m_tree->selectionModel();
        const QModelIndexList selected = selection->selectedRows();
        // selectedRows() is not in row order, so the loop takes the lowest row. For example,
        // selected rows 5 and 2 make row 2 current. With nothing selected, row 0 is selected; an
        // empty list gives an invalid index and the function returns.
        QModelIndex row = selected.isEmpty() ? m_tree->model()->index(0, 0) : selected.first();
        for (const QModelIndex& other : selected)
            if (other.row() < row.row())
                row = other;
        if (!row.isValid())
            return;
        if (selected.isEmpty())
            selection->select(row, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        selection->setCurrentIndex(row, QItemSelectionModel::NoUpdate);
        // Only a KvListView also takes the row as its selection mark; a plain QTreeView just gets
        // the current index.
        if (auto* view = dynamic_cast<KvListView*>(m_tree))
            view->SetSelectionMark(row.row());
    }

    QTreeView* m_tree;
    // True only while a FocusIn that found no current row is being handled.
    bool m_focusing = false;
    // True when that FocusIn came from Tab or Backtab.
    bool m_byTab = false;
};

// A report list starts no selection sweep: moving the pressed mouse from a row past the drag
// distance tells the parent once, and the parent decides whether rows are dragged.
class RowDragStart : public QObject {
public:
    RowDragStart(CWndImpl* impl, QTreeView* tree) : QObject(tree), m_impl(impl), m_tree(tree)
    {
        // Mouse events arrive at the viewport, not at the tree, so the filter watches the
        // viewport.
        tree->viewport()->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const QModelIndex at = m_tree->indexAt(mouse->position().toPoint());
            // A right or middle press, or a press below the last row, gives -1, and the move and
            // release cases then let the event pass.
            m_pressRow = mouse->button() == Qt::LeftButton && at.isValid() ? at.row() : -1;
            m_pressAt = mouse->position().toPoint();
            m_told = false;
            // A deferred press is swallowed, so the tree never collapses the selection to one row.
            // Focus and the current row are then set here by hand, with NoUpdate so the selection
            // stays.
            m_deferred = KeepsSelection(*mouse, at);
            if (!m_deferred)
                return false;
            m_tree->setFocus(Qt::MouseFocusReason);
            m_tree->selectionModel()->setCurrentIndex(at, QItemSelectionModel::NoUpdate);
            return Keep(watched, event);
        }
        case QEvent::MouseMove: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (m_pressRow < 0 || !(mouse->buttons() & Qt::LeftButton))
                return false;
            const QPoint at = mouse->position().toPoint();
            // Manhattan distance: a press at (10,10) and a move to (14,17) travel 4+7=11 pixels.
            // m_told makes this happen once per press.
            if (!m_told && (at - m_pressAt).manhattanLength() >= QApplication::startDragDistance()) {
                m_told = true;
                TellDragStart(at);
            }
            // Every move after a left press on a row is swallowed, even before the threshold, so
            // the tree never sweeps a selection.
            return Keep(watched, event);
        }
        case QEvent::MouseButtonRelease: {
            const int row = m_pressRow;
            m_pressRow = -1;
            // A release after a press that was not deferred goes to the tree unchanged.
            if (!m_deferred)
                return false;
            m_deferred = false;
            // Released without a drag: the click selects its row alone, as it would have on the press.
            const QModelIndex at = m_tree->model()->index(row, 0);
            m_tree->selectionModel()->select(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            emit m_tree->clicked(at);
            return Keep(watched, event);
        }
        default:
            return false;
        }
    }

private:
    // The list does not act on the event, but the window still hears it as its message: a window
    // that follows presses and releases itself sees them all.
    bool Keep(QObject* watched, QEvent* event)
    {
        // m_impl is a QPointer, so it is null once the window's impl is gone, and forwarding is
        // then skipped. The event is still swallowed.
        if (m_impl)
            m_impl->eventFilter(watched, event);
        return true;
    }

    // A plain press on one row of a several-row selection leaves the selection as it is until the
    // button comes up without a drag, so that all of the rows can be dragged.
    bool KeepsSelection(const QMouseEvent& mouse, const QModelIndex& at) const
    {
        // m_pressRow >= 0 already implies a left press on a row; the press must also be unmodified
        // and land on one row of a selection of two or more.
        return m_pressRow >= 0 && mouse.modifiers() == Qt::NoModifier &&
               m_tree->selectionMode() == QAbstractItemView::ExtendedSelection &&
               m_tree->selectionModel()->isSelected(at) && m_tree->selectionModel()->selectedRows().size() > 1;
    }

    void TellDragStart(QPoint inViewport)
    {
        // ptAction is in the list widget's coordinates, not the viewport's. mapTo adds the frame
        // and the header above the viewport, so with the viewport 24 pixels down, viewport y 3
        // becomes y 27.
        const QPoint inList = m_tree->viewport()->mapTo(m_tree, inViewport);
        NMLISTVIEW note{};
        note.hdr.code = LVN_BEGINDRAG;
        note.iItem = m_pressRow;
        note.ptAction = POINT{inList.x(), inList.y()};
        // If the row no longer exists, lParam stays 0 from the zero-initialised note.
        if (const KvListModel* model = KvListModel::Of(m_tree); model && model->HasRow(m_pressRow))
            note.lParam = static_cast<LPARAM>(model->ItemData(m_pressRow));
        if (m_impl)
            m_impl->NotifyParent(note.hdr);
    }

    QPointer<CWndImpl> m_impl;
    QTreeView* m_tree;
    int m_pressRow = -1;
    QPoint m_pressAt;
    bool m_told = false;
    bool m_deferred = false;
};
}  // namespace

// The object is owned by the tree through its QObject parent. Each call adds another filter and
// another set of connections, so this is meant for one call per tree.
void WireListFocus(QTreeView* tree) { new FocusWithoutCurrentRow(tree); }

void WireListDragStart(CWndImpl* impl, QTreeView* tree) { new RowDragStart(impl, tree); }

// Builds a style option like the one the delegate uses, so the style reports where the text
// begins. Cells with neither a check box nor an image return 0.
int ListLabelIndent(QTreeView* tree, int row, int column)
{
    const KvListModel* model = KvListModel::Of(tree);
    if (!model || !model->HasRow(row))
        return 0;
    const bool checkBox = column == 0 && model->HasCheckBox(row);
    const bool image = model->data(model->index(row, column), Qt::DecorationRole).isValid();
    if (!checkBox && !image)
        return 0;
    QStyleOptionViewItem option;
    option.initFrom(tree->viewport());
    option.rect = tree->visualRect(model->index(row, 0));
    // Moving the rect to x=0 makes the result an offset from the cell's left edge, not a viewport
    // position.
    option.rect.setLeft(0);
    option.rect.setWidth(tree->columnWidth(column));
    option.features = QStyleOptionViewItem::HasDisplay;
    if (checkBox)
        option.features |= QStyleOptionViewItem::HasCheckIndicator;
    if (image) {
        option.features |= QStyleOptionViewItem::HasDecoration;
        // When no icon size is set, a 16x16 decoration is assumed.
        option.decorationSize = tree->iconSize().isValid() ? tree->iconSize() : QSize(16, 16);
    }
    option.text = ToQ(model->Text(row, column));
    const QRect text = tree->style()->subElementRect(QStyle::SE_ItemViewItemText, &option, tree);
    // One pixel is taken off the text's left edge, with the result clamped at 0.
    return std::max(0, text.left() - 1);
}

void WireListScrollBars(CWndImpl* impl, QTreeView* tree)
{
    // The list hears of a scroll before its rows move, as WM_VSCROLL and WM_HSCROLL.
    auto wire = [impl](QScrollBar* bar, UINT message) {
        // impl is the connection's context, so the connection ends when impl is destroyed. Actions
        // other than the four steps, such as SliderMove or ToMinimum, report SB_THUMBTRACK.
        QObject::connect(bar, &QAbstractSlider::actionTriggered, impl, [impl, bar, message](int action) {
            UINT code = SB_THUMBTRACK;
            switch (action) {
            case QAbstractSlider::SliderSingleStepAdd: code = SB_LINEDOWN; break;
            case QAbstractSlider::SliderSingleStepSub: code = SB_LINEUP; break;
            case QAbstractSlider::SliderPageStepAdd: code = SB_PAGEDOWN; break;
            case QAbstractSlider::SliderPageStepSub: code = SB_PAGEUP; break;
            default: break;
            }
            // The position goes in the high word, cut to 16 bits, so a slider position of 70000
            // arrives as 4464.
            if (impl->wnd)
                AfxCallWndProc(impl->wnd, message,
                               MAKEWPARAM(static_cast<WORD>(code), static_cast<WORD>(bar->sliderPosition())), 0);
        });
    };
    wire(tree->verticalScrollBar(), WM_VSCROLL);
    wire(tree->horizontalScrollBar(), WM_HSCROLL);
}

bool OnListCheckBox(QTreeView* tree, int row, QPoint inViewport)
{
    const KvListModel* model = KvListModel::Of(tree);
    if (!model || !model->HasRow(row) || !model->HasCheckBox(row))
        return false;
    QStyleOptionViewItem option;
    option.initFrom(tree->viewport());
    option.rect = tree->visualRect(model->index(row, 0));
    // The rect stays where the cell sits in the viewport, scroll offset included, because the
    // point being tested is in viewport coordinates.
    option.rect.setWidth(tree->columnWidth(0));
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    option.text = ToQ(model->Text(row, 0));
    const QRect box = tree->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, tree);
    // The hit area is grown by 2 pixels on each side: a 13x13 box starting at x=4 accepts x from 2
    // through 18.
    return box.adjusted(-2, -2, 2, 2).contains(inViewport);
}
}  // namespace kvui

BOOL CListCtrl::SetItem(const LVITEM* item)
{
    KvListModel* model = ModelOf(this);
    // A list with no columns still accepts subitem 0, since every row keeps one cell.
    if (!model || !item || !model->HasRow(item->iItem) || item->iSubItem < 0 ||
        item->iSubItem >= std::max(1, GetColumnCount()))
        return FALSE;
    if (item->mask & LVIF_TEXT)
        SetItemText(item->iItem, item->iSubItem, item->pszText ? item->pszText : "");
    if (item->mask & LVIF_PARAM)
        SetItemData(item->iItem, static_cast<DWORD_PTR>(item->lParam));
    if (item->mask & LVIF_STATE)
        SetItemState(item->iItem, item->state, item->stateMask);
    if (item->mask & LVIF_IMAGE) {
        kvui::ProgrammaticChange change;
        // The image index is stored even when it is not shown, so GetItem can read it back; the
        // picture itself is looked up in the small list at this moment.
        const bool shown = item->iSubItem == 0 || (GetExStyle() & LVS_EX_SUBITEMIMAGES);
        model->SetImage(item->iItem, item->iSubItem, item->iImage,
                        shown ? PictureOf(m_imageLists[LVSIL_SMALL], item->iImage) : QVariant());
    }
    return TRUE;
}

BOOL CListCtrl::GetItem(LVITEM* item) const
{
    const KvListModel* model = ModelOf(this);
    if (!model || !item || !model->HasRow(item->iItem) || item->iSubItem < 0 ||
        item->iSubItem >= std::max(1, GetColumnCount()))
        return FALSE;
    if ((item->mask & LVIF_TEXT) && item->pszText && item->cchTextMax > 0) {
        const CString text = GetItemText(item->iItem, item->iSubItem);
        // The text is cut to cchTextMax-1 bytes and followed by a NUL: "Report" with cchTextMax 4
        // comes back as "Rep".
        const size_t n = std::min(static_cast<size_t>(text.GetLength()), static_cast<size_t>(item->cchTextMax - 1));
        std::memcpy(item->pszText, text.GetString(), n);
        item->pszText[n] = '\0';
    }
    if (item->mask & LVIF_PARAM)
        item->lParam = static_cast<LPARAM>(GetItemData(item->iItem));
    if (item->mask & LVIF_STATE)
        item->state = GetItemState(item->iItem, item->stateMask);
    if (item->mask & LVIF_IMAGE) {
        int image = 0;
        // When no image was set, subitem 0 reads 0 and any other subitem reads -1.
        item->iImage = model->Image(item->iItem, item->iSubItem, image) ? image : (item->iSubItem == 0 ? 0 : -1);
    }
    return TRUE;
}

BOOL CListCtrl::GetColumn(int column, LVCOLUMN* info) const
{
    // tree is non-null whenever model is, because Of(wnd) gets its model from ViewOf.
    QTreeView* tree = KvListModel::ViewOf(this);
    const KvListModel* model = ModelOf(this);
    if (!model || !info || column < 0 || column >= model->ColumnCount())
        return FALSE;
    if (info->mask & LVCF_FMT) {
        const Qt::Alignment align = model->Alignment(column);
        // Right alignment takes precedence over centre; any other alignment reads as left.
        info->fmt = (align & Qt::AlignRight) ? LVCFMT_RIGHT : (align & Qt::AlignHCenter) ? LVCFMT_CENTER : LVCFMT_LEFT;
    }
    if (info->mask & LVCF_WIDTH)
        info->cx = tree->columnWidth(column);
    if ((info->mask & LVCF_TEXT) && info->pszText && info->cchTextMax > 0) {
        const CString text = kvui::FromQ(model->Heading(column));
        const size_t n = std::min(static_cast<size_t>(text.GetLength()), static_cast<size_t>(info->cchTextMax - 1));
        std::memcpy(info->pszText, text.GetString(), n);
        info->pszText[n] = '\0';
    }
    return TRUE;
}

CImageList* CListCtrl::SetImageList(CImageList* images, int kind)
{
    // Out-of-range kinds change nothing and return null. Otherwise the previous list is returned
    // and the caller keeps ownership of both.
    if (kind < LVSIL_NORMAL || kind > LVSIL_STATE)
        return nullptr;
    CImageList* old = m_imageLists[kind];
    m_imageLists[kind] = images;
    return old;
}

CImageList* CListCtrl::GetImageList(int kind) const
{
    return kind >= LVSIL_NORMAL && kind <= LVSIL_STATE ? m_imageLists[kind] : nullptr;
}

BOOL CListCtrl::SetBkColor(COLORREF color)
{
    QTreeView* tree = WidgetAs<QTreeView>(this);
    if (!tree)
        return FALSE;
    QPalette palette = tree->palette();
    palette.setColor(QPalette::Base, kvui::ToQColor(color));
    // AlternateBase gets the same colour, so alternating rows do not show a second colour.
    palette.setColor(QPalette::AlternateBase, kvui::ToQColor(color));
    tree->setPalette(palette);
    return TRUE;
}
