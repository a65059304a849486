// Private to the window layer: list cells' check box and label places, and the list's wiring.
#pragma once

#include <QPoint>

class QTreeView;
struct CWndImpl;

namespace kvui {
// True when the viewport point lies on the row's check box.
bool OnListCheckBox(QTreeView* tree, int row, QPoint inViewport);
void WireListScrollBars(CWndImpl* impl, QTreeView* tree);
void WireListFocus(QTreeView* tree);
// A left-button drag that starts on a row tells the parent LVN_BEGINDRAG instead of sweeping a selection.
void WireListDragStart(CWndImpl* impl, QTreeView* tree);
// How far a cell's text starts from the cell's left edge.
int ListLabelIndent(QTreeView* tree, int row, int column);
}  // namespace kvui
