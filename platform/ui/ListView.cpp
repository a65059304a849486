/*
 * Keeps a selection mark, a persistent row index that Shift ranges start from, on a QTreeView that
 * shows list rows. Shift with a moving key or a left click is handled here rather than by
 * QTreeView, so that the selection always spans exactly the mark to the new row. Other keys and
 * clicks go to QTreeView first, and then the mark moves to the new current row.
 */
#include "ListViewPrivate.h"

#include <QItemSelection>
#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>

namespace kvui {

void KvListView::SetSelectionMark(int row)
{
    // The mark is persistent, so it follows its row when rows are inserted or removed above it; a
    // row out of range clears the mark.
    m_mark = row >= 0 && row < model()->rowCount() ? QPersistentModelIndex(model()->index(row, 0))
                                                    : QPersistentModelIndex();
}

void KvListView::SelectRangeTo(int row)
{
    if (row < 0 || row >= model()->rowCount())
        return;
    // With no mark, the range is the row alone. With the mark on row 2 and `row` 5, rows 2 to 5
    // are selected across every column.
    const int from = m_mark.isValid() ? m_mark.row() : row;
    const int lastColumn = std::max(0, model()->columnCount() - 1);
    const QItemSelection range(model()->index(std::min(from, row), 0),
                               model()->index(std::max(from, row), lastColumn));
    selectionModel()->select(range, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // NoUpdate moves the focus without changing the selection that was just made.
    selectionModel()->setCurrentIndex(model()->index(row, 0), QItemSelectionModel::NoUpdate);
    if (!m_mark.isValid())
        SetSelectionMark(row);
    scrollTo(model()->index(row, 0));
}

bool KvListView::ExtendsRange(Qt::KeyboardModifiers modifiers) const
{
    // KeypadModifier is masked because arrow keys on the keypad carry it. Shift must be the only
    // other modifier, so Shift+Ctrl does not extend.
    return selectionMode() == QAbstractItemView::ExtendedSelection &&
           (modifiers & ~Qt::KeypadModifier) == Qt::ShiftModifier;
}

bool KvListView::MovesCursor(int key, CursorAction& action)
{
    switch (key) {
    case Qt::Key_Up: action = MoveUp; return true;
    case Qt::Key_Down: action = MoveDown; return true;
    case Qt::Key_Home: action = MoveHome; return true;
    case Qt::Key_End: action = MoveEnd; return true;
    case Qt::Key_PageUp: action = MovePageUp; return true;
    case Qt::Key_PageDown: action = MovePageDown; return true;
    default: return false;
    }
}

void KvListView::keyPressEvent(QKeyEvent* event)
{
    CursorAction action = MoveDown;
    if (ExtendsRange(event->modifiers()) && MovesCursor(event->key(), action)) {
        // The first Shift move anchors the range at the row that had the focus before the key.
        if (!m_mark.isValid() && currentIndex().isValid())
            SetSelectionMark(currentIndex().row());
        const QModelIndex next = moveCursor(action, event->modifiers());
        if (next.isValid())
            SelectRangeTo(next.row());
        event->accept();
        return;
    }
    const QPersistentModelIndex before = currentIndex();
    QTreeView::keyPressEvent(event);
    // A move made while Shift is held keeps the mark, for instance when the selection mode is not
    // ExtendedSelection.
    if (currentIndex() != before && !(event->modifiers() & Qt::ShiftModifier))
        SetSelectionMark(currentIndex().row());
}

void KvListView::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex at = indexAt(event->position().toPoint());
    // A Shift click with no mark falls through to QTreeView, and the mark is not set afterwards
    // because Shift is held.
    if (at.isValid() && event->button() == Qt::LeftButton && ExtendsRange(event->modifiers()) &&
        m_mark.isValid()) {
        SelectRangeTo(at.row());
        event->accept();
        return;
    }
    QTreeView::mousePressEvent(event);
    if (at.isValid() && !(event->modifiers() & Qt::ShiftModifier))
        SetSelectionMark(at.row());
}

}  // namespace kvui
