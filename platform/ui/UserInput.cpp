/*
 * Drives the program's windows with synthetic mouse and key events sent through the toolkit's own
 * event path, and reads back what those windows show. Private helpers map a window to its widget,
 * choose the widget under a point or the receiver of a key, move the focus as a real click would,
 * and turn virtual-key codes into toolkit keys. The public calls combine these into clicks, double
 * clicks, key presses and typed text. Item picking sets the current item and emits the signals a
 * user's pick would, while the remaining queries only read widget state.
 */
#include "UserInput.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QHeaderView>
#include <QScrollBar>
#include <QThread>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QTabBar>
#include <QTreeWidget>
#include <QPointer>
#include <QWindow>
#include <QAbstractScrollArea>
#include <QScreen>

#include "Bitmap.h"
#include "DCImpl.h"
#include "KeyState.h"
#include "ListModelPrivate.h"
#include "ListViewPrivate.h"
#include "WndImpl.h"

namespace kvtest {
namespace {

QWidget* WidgetOf(CWnd* wnd)
{
    // Null when the window is null or has no impl; otherwise the impl's widget, which may itself
    // be null.
    return wnd && wnd->GetImpl() ? wnd->GetImpl()->widget.data() : nullptr;
}

// A press moves the focus before the window hears of it, as the toolkit does for the user's
// own clicks (and for those only): to the first window from the one clicked outward that takes
// the focus by click.
void GiveFocusAsAClickWould(QWidget* clicked)
{
    // The climb stops at the window boundary: once a top-level has been tested, w becomes null, so
    // the focus never leaves the clicked window.
    for (QWidget* w = clicked; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        if (w->isEnabled() && (w->focusPolicy() & Qt::ClickFocus)) {
            if (!w->hasFocus())
                w->setFocus(Qt::MouseFocusReason);
            // The first widget that takes click focus ends the walk even if it already has the
            // focus, so no ancestor takes it instead; when none qualifies, the focus stays where
            // it was.
            return;
        }
    }
}

// Mouse input lands on the part of the window under the point (a list's rows
// lie in its viewport), as the user's would.
void SendMouse(CWnd* wnd, QEvent::Type type, CPoint point, Qt::MouseButton button,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* w = WidgetOf(wnd);
    if (!w)
        return;
    QPoint local(point.x, point.y);
    QWidget* target = w->childAt(local);
    // Internal parts such as a viewport or scroll bar receive the event, but a child that is
    // itself one of the program's windows (it has its own impl) does not; the event stays with
    // wnd's widget.
    if (!target || CWndImpl::Of(target))
        target = w;
    // A window holding the mouse capture gets the moves and the release, wherever the mouse is.
    QWidget* grabber = QWidget::mouseGrabber();
    // A press is exempt, so it still lands on whatever is under the point.
    if (grabber && type != QEvent::MouseButtonPress)
        target = grabber;
    // The point is mapped from wnd's client coordinates to the target's through global ones, which
    // also works for a grabber elsewhere; for example, a viewport at (0,20) turns client (5,30)
    // into (5,10).
    const QPoint at = target->mapFromGlobal(w->mapToGlobal(local));
    if (type == QEvent::MouseButtonPress)
        GiveFocusAsAClickWould(target);
    // These are the buttons held after the event: none after a release, otherwise the given button
    // (none for a plain move).
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    // A move changes no button; it only carries those held.
    const Qt::MouseButton changed = type == QEvent::MouseMove ? Qt::NoButton : button;
    QMouseEvent event(type, QPointF(at), QPointF(target->mapToGlobal(at)), changed, buttons, modifiers);
    QApplication::sendEvent(target, &event);
}

int QtKeyOf(UINT vk)
{
    // Letters, digits and F1 to F24 map by offset: 'C' gives Key_A + 2, which is Key_C, and VK_F1
    // + 4 gives Key_F5; codes that are not listed give Key_unknown.
    if (vk >= 'A' && vk <= 'Z') return Qt::Key_A + static_cast<int>(vk - 'A');
    if (vk >= '0' && vk <= '9') return Qt::Key_0 + static_cast<int>(vk - '0');
    if (vk >= VK_F1 && vk < VK_F1 + 24) return Qt::Key_F1 + static_cast<int>(vk - VK_F1);
    switch (vk) {
    case VK_BACK: return Qt::Key_Backspace;
    case VK_CAPITAL: return Qt::Key_CapsLock;
    case VK_NUMLOCK: return Qt::Key_NumLock;
    case VK_SCROLL: return Qt::Key_ScrollLock;
    case VK_TAB: return Qt::Key_Tab;
    case VK_RETURN: return Qt::Key_Return;
    case VK_ESCAPE: return Qt::Key_Escape;
    case VK_SPACE: return Qt::Key_Space;
    case VK_PRIOR: return Qt::Key_PageUp;
    case VK_NEXT: return Qt::Key_PageDown;
    case VK_END: return Qt::Key_End;
    case VK_HOME: return Qt::Key_Home;
    case VK_LEFT: return Qt::Key_Left;
    case VK_UP: return Qt::Key_Up;
    case VK_RIGHT: return Qt::Key_Right;
    case VK_DOWN: return Qt::Key_Down;
    case VK_INSERT: return Qt::Key_Insert;
    case VK_DELETE: return Qt::Key_Delete;
    default: return Qt::Key_unknown;
    }
}

QWidget* KeyTarget(CWnd* wnd)
{
    QWidget* w = WidgetOf(wnd);
    // An editable combo box's keys go to its line edit, where the text is actually typed.
    if (auto* combo = qobject_cast<QComboBox*>(w); combo && combo->lineEdit())
        return combo->lineEdit();
    return w;
}

// A key for the focus widget comes as the window system brings it: to the
// top-level's native window, which hands the same event on to its focus widget.
// A key aimed at a window without the focus goes to that window itself.
QObject* KeyReceiver(QWidget* target)
{
    QWidget* top = target->window();
    QWindow* native = top->windowHandle();
    // The native route applies only to a visible top-level that has a native window and whose
    // focus widget is the target.
    if (native && top->isVisible() && top->focusWidget() == target)
        return native;
    return target;
}

void SendKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    // Handling the press may destroy the widget (Escape closing a dialog, for instance); the guard
    // then turns null and the release is skipped.
    QPointer<QWidget> alive(target);
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(KeyReceiver(target), &press);
    if (!alive)
        return;
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    // The receiver is looked up again because the press may have moved the focus.
    QApplication::sendEvent(KeyReceiver(target), &release);
}

}  // namespace

void Click(CWnd* wnd)
{
    QWidget* w = WidgetOf(wnd);
    // The centre is half the size: a 100 by 40 widget is clicked at (50,20).
    if (w)
        ClickAt(wnd, CPoint(w->width() / 2, w->height() / 2));
}

void ClickAt(CWnd* wnd, CPoint point, bool control, bool shift)
{
    Qt::KeyboardModifiers modifiers;
    if (control) modifiers |= Qt::ControlModifier;
    if (shift) modifiers |= Qt::ShiftModifier;
    SendMouse(wnd, QEvent::MouseButtonPress, point, Qt::LeftButton, modifiers);
    SendMouse(wnd, QEvent::MouseButtonRelease, point, Qt::LeftButton, modifiers);
}

void MouseDown(CWnd* wnd, CPoint point) { SendMouse(wnd, QEvent::MouseButtonPress, point, Qt::LeftButton); }
void MouseUp(CWnd* wnd, CPoint point) { SendMouse(wnd, QEvent::MouseButtonRelease, point, Qt::LeftButton); }
void MouseMove(CWnd* wnd, CPoint point, bool leftHeld)
{
    SendMouse(wnd, QEvent::MouseMove, point, leftHeld ? Qt::LeftButton : Qt::NoButton);
}

void DoubleClick(CWnd* wnd, CPoint point)
{
    // Together these send press, release, double-click and release, the order the toolkit delivers
    // for a real double click.
    ClickAt(wnd, point);
    SendMouse(wnd, QEvent::MouseButtonDblClick, point, Qt::LeftButton);
    MouseUp(wnd, point);
}

void RightClick(CWnd* wnd, CPoint point)
{
    SendMouse(wnd, QEvent::MouseButtonPress, point, Qt::RightButton);
    SendMouse(wnd, QEvent::MouseButtonRelease, point, Qt::RightButton);
}

void PressKey(CWnd* wnd, UINT vk, bool control, bool shift)
{
    QWidget* target = KeyTarget(wnd);
    if (!target)
        return;
    Qt::KeyboardModifiers modifiers;
    if (control) modifiers |= Qt::ControlModifier;
    if (shift) modifiers |= Qt::ShiftModifier;
    QString text;
    // Ctrl+letter carries a control character ('C' gives 3), and a letter without Shift is lower
    // case ('A' + 32 gives 'a'). Arrows, function keys and similar keys carry empty text.
    if (vk == VK_RETURN) text = "\r";
    else if (vk == VK_ESCAPE) text = QString(QChar(0x1b));
    else if (vk == VK_BACK) text = "\b";
    else if (control && vk >= 'A' && vk <= 'Z') text = QString(QChar(static_cast<int>(vk - 'A' + 1)));
    else if (vk >= 'A' && vk <= 'Z') text = QString(QChar(static_cast<int>(shift ? vk : vk + 32)));
    else if ((vk >= '0' && vk <= '9') || vk == VK_SPACE) text = QString(QChar(static_cast<int>(vk)));
    // A keyboard gives Shift+Tab as Backtab, which is what moves the focus back.
    SendKey(target, vk == VK_TAB && shift ? Qt::Key_Backtab : QtKeyOf(vk), modifiers, text);
}

void TypeText(CWnd* wnd, const char* text)
{
    QWidget* target = KeyTarget(wnd);
    if (!target || !text)
        return;
    // Giving the window the focus first lets KeyReceiver route each key through the native window,
    // as focused typing does.
    wnd->SetFocus();
    const QString typed = kvui::ToQ(text);
    for (QChar ch : typed) {
        int key = Qt::Key_unknown;
        // Only ASCII letters, digits, space and line ends get a key code; any other character is
        // sent as Key_unknown with its text.
        if (ch.isLetter() && ch.unicode() < 128) key = Qt::Key_A + (ch.toUpper().unicode() - 'A');
        else if (ch.isDigit()) key = Qt::Key_0 + (ch.unicode() - '0');
        else if (ch == ' ') key = Qt::Key_Space;
        else if (ch == '\r' || ch == '\n') key = Qt::Key_Return;
        // Upper case alone sets Shift: "Ab" sends Key_A with Shift and text "A", then Key_B with
        // no modifier and text "b".
        const Qt::KeyboardModifiers modifiers = ch.isUpper() ? Qt::ShiftModifier : Qt::NoModifier;
        // A newline is sent as "\r", the same text PressKey gives Return.
        SendKey(target, key, modifiers, (ch == '\n') ? QString("\r") : QString(ch));
    }
}

bool PickItem(CWnd* wnd, int index)
{
    QWidget* w = WidgetOf(wnd);
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        if (index < 0 || index >= combo->count())
            return false;
        combo->setCurrentIndex(index);
        // The signal is emitted by hand because setCurrentIndex alone is not a user's activation;
        // the combo box's owner hears of activated picks.
        emit combo->activated(index);
        return true;
    }
    if (auto* list = qobject_cast<QListWidget*>(w)) {
        if (index < 0 || index >= list->count())
            return false;
        list->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
        return true;
    }
    // This branch is taken only when Of finds the program's list model on a tree view.
    if (auto* model = kvui::KvListModel::Of(qobject_cast<QTreeView*>(w))) {
        auto* view = qobject_cast<QTreeView*>(w);
        const QModelIndex row = model->index(index, 0);
        // A row the model gives no valid index for is rejected.
        if (!row.isValid())
            return false;
        view->selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        static_cast<kvui::KvListView*>(view)->SetSelectionMark(index);
        emit view->clicked(row);
        return true;
    }
    if (auto* tree = qobject_cast<QTreeWidget*>(w)) {
        // Only top-level items can be picked; their children are not counted.
        if (index < 0 || index >= tree->topLevelItemCount())
            return false;
        QTreeWidgetItem* item = tree->topLevelItem(index);
        tree->setCurrentItem(item, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        emit tree->itemClicked(item, 0);
        return true;
    }
    if (auto* tabs = qobject_cast<QTabBar*>(w)) {
        if (index < 0 || index >= tabs->count())
            return false;
        tabs->setCurrentIndex(index);
        return true;
    }
    return false;
}

bool ClickDroppedItem(CWnd* wnd, int index)
{
    auto* combo = qobject_cast<QComboBox*>(WidgetOf(wnd));
    // Fails unless the drop-down is already open and the index lies within the combo box's items.
    if (!combo || !combo->view()->isVisible() || index < 0 || index >= combo->count())
        return false;
    QAbstractItemView* view = combo->view();
    // The item is looked up in the combo box's model column under the view's root.
    const QModelIndex item = view->model()->index(index, combo->modelColumn(), view->rootIndex());
    // The item is scrolled into view first, so its centre lies inside the viewport.
    view->scrollTo(item);
    const QPoint at = view->visualRect(item).center();
    QWidget* target = view->viewport();
    // The toolkit ignores a release that comes within a double-click time of the list opening (the
    // opening click's own); a user's pick comes later, so the click is repeated until the list takes it.
    QElapsedTimer clock;
    clock.start();
    // Each round sends a press and a release to the item's centre, giving up after 5 seconds.
    while (view->isVisible() && clock.elapsed() < 5000) {
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
            QMouseEvent event(type, QPointF(at), QPointF(target->mapToGlobal(at)), Qt::LeftButton, buttons,
                              Qt::NoModifier);
            QApplication::sendEvent(target, &event);
        }
        if (view->isVisible()) {
            // Processing events, then sleeping 10 ms, lets time pass and lets the popup hide
            // before the next try.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(10);
        }
    }
    // Success means the list closed; a timeout with the list still open returns false.
    return !view->isVisible();
}

CRect DroppedListRect(CWnd* wnd)
{
    auto* combo = qobject_cast<QComboBox*>(WidgetOf(wnd));
    if (!combo || !combo->view()->isVisible())
        return CRect();
    QWidget* popup = combo->view()->window();
    // The popup window's rectangle in global coordinates: at (100,200) and 150 by 80 it becomes
    // (100,200,250,280) as left, top, right, bottom.
    const QRect r(popup->mapToGlobal(QPoint(0, 0)), popup->size());
    return CRect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
}

bool ScrollBarShown(CWnd* wnd, bool vertical)
{
    auto* area = qobject_cast<QAbstractScrollArea*>(WidgetOf(wnd));
    if (!area)
        return false;
    QScrollBar* bar = vertical ? area->verticalScrollBar() : area->horizontalScrollBar();
    // isVisibleTo answers relative to the area, so the result holds even while the window itself
    // is hidden.
    return bar && bar->isVisibleTo(area);
}

bool ShownPixels(CWnd* wnd, CBitmap& image)
{
    QWidget* w = WidgetOf(wnd);
    // Only a visible top-level window that sits on a screen can be captured.
    if (!w || !w->isWindow() || !w->isVisible() || !w->screen())
        return false;
    const QImage shown = w->screen()->grabWindow(w->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    if (shown.isNull() || !image.CreateCompatibleBitmap(nullptr, shown.width(), shown.height()))
        return false;
    // The bitmap is created at the captured size, and then its image is replaced by the captured
    // pixels.
    image.GetImpl()->image = shown;
    return true;
}

CString ShownFont(CWnd* wnd, bool header)
{
    QWidget* w = WidgetOf(wnd);
    // With header set, only a tree view's header is measured; other widgets report their own font.
    if (auto* tree = qobject_cast<QTreeView*>(w); tree && header)
        w = tree->header();
    if (!w)
        return CString();
    // QFontInfo reports the font actually resolved, so the family and pixel size may differ from
    // those requested.
    const QFontInfo info(w->font());
    return kvui::FromQ(QStringLiteral("%1 %2").arg(info.family()).arg(info.pixelSize()));
}

void CloseWindow(CWnd* wnd)
{
    // Closes the top-level that holds the widget, even when the given window is a child control.
    if (QWidget* w = WidgetOf(wnd))
        w->window()->close();
}

}  // namespace kvtest
