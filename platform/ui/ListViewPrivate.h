// Private to the window layer: the view a list control shows its rows in. It keeps the
// selection mark, the row a Shift range starts from, as the user moves it: a click or a key
// that moves the focus row without Shift sets it there, and Shift with a click or a moving
// key selects every row from the mark to the new one.
#pragma once

#include <QPersistentModelIndex>
#include <QTreeView>

namespace kvui {

class KvListView : public QTreeView {
public:
    using QTreeView::QTreeView;

    // -1 when no row carries the mark.
    int SelectionMark() const { return m_mark.isValid() ? m_mark.row() : -1; }
    void SetSelectionMark(int row);
    // Selects the rows from the mark to `row`, those alone, and focuses `row`.
    void SelectRangeTo(int row);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    bool ExtendsRange(Qt::KeyboardModifiers modifiers) const;
    static bool MovesCursor(int key, CursorAction& action);

    QPersistentModelIndex m_mark;
};

}  // namespace kvui
