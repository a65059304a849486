// The bridge between Qt's widgets and events and the program's windows and messages.
#include "WndBridge.h"

#include <unordered_map>
#include <utility>

#include <QApplication>
#include <QAbstractScrollArea>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QThread>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>
#include <cxxabi.h>
#include <typeinfo>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <QCursor>
#include <mutex>
#include <unordered_set>

#include "ClientDC.h"
#include "DC.h"
#include "DCImpl.h"
#include "PaintDC.h"
#include "Font.h"
#include "FrameFit.h"
#include "WinApp.h"
#include "PaintObserver.h"
#include "WndImpl.h"

namespace kvui::bridge {

// The mutex is made on the heap and never freed, so it stays usable while other statics are
// destroyed at exit.
std::mutex& LiveMutex()
{
    static std::mutex& mutex = *new std::mutex;
    return mutex;
}

// Same never-freed pattern as LiveMutex, so the set outlives the static destructors that run at
// exit.
std::unordered_set<const CWnd*>& LiveWindows()
{
    static auto& live = *new std::unordered_set<const CWnd*>;
    return live;
}

// Innermost message frame of this thread. CallWithFrame pushes a frame on entry and restores the
// previous one on return, so nested sends form a stack linked through prev.
thread_local MessageFrame* t_frame = nullptr;

// Every impl starts with this as its proc. It calls the window's virtual WindowProc, so the
// message map runs unless a subclassing hook has replaced the proc.
LRESULT StandardWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return hwnd->WindowProc(message, wParam, lParam);
}

// Runs one message through the window's procedure chain inside a new frame. A handle without an
// impl yields 0 and nothing runs. The frame records the target, the message, whether it came from
// the toolkit, and a defaulted flag that starts false; that flag is copied to `defaulted`
// afterwards.
LRESULT CallWithFrame(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool fromToolkit, bool* defaulted)
{
    CWndImpl* impl = hwnd ? hwnd->GetImpl() : nullptr;
    if (!impl)
        return 0;
    CWnd* target = impl->wnd;
    // The frame's MSG carries time 0 and point (0, 0); only DispatchFromToolkit fills in the
    // cursor, and only for its own pretranslate copy.
    MessageFrame frame{target, MSG{target, message, wParam, lParam, 0, {0, 0}}, fromToolkit, false, t_frame};
    t_frame = &frame;
    // Raises the dispatch depth for the call, so a window destroyed by its handler has its widget
    // and impl deleted later instead of under the running code.
    DispatchScope scope;
    // Calls through impl->proc rather than WindowProc, so an installed subclass hook sees the
    // message first.
    const LRESULT result = impl->proc(target, message, wParam, lParam);
    t_frame = frame.prev;
    if (defaulted)
        *defaulted = frame.defaulted;
    return result;
}

// True only when a Qt application exists and the caller runs on that application's thread.
bool IsGuiThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

// Calls DestroyWindow on each child window that ForEachChildWindow visits under `widget`.
void DestroyChildWindows(QWidget* widget)
{
    ForEachChildWindow(widget, [](CWndImpl* impl) {
        impl->wnd->DestroyWindow();
        return false;
    });
}

// A child given a font keeps it when its parent's changes, as on the desktop, also
// when it only inherited that font from Qt.
void KeepChildFonts(QWidget* widget)
{
    // Only children that have their own font but whose widget lacks WA_SetFont get it set again.
    // Qt's setFont sets that attribute, which stops a later parent font from spreading down.
    ForEachChildWindow(widget, [](CWndImpl* impl) {
        if (impl->font && !impl->widget->testAttribute(Qt::WA_SetFont))
            impl->widget->setFont(FontFor(impl));
        return false;
    });
}

}  // namespace kvui::bridge

namespace {

// Number of live DispatchScopes. It is a plain global, unlike the thread-local frame.
int g_dispatchDepth = 0;

// Example: left button held with Shift gives MK_LBUTTON | MK_SHIFT. Alt and the extra mouse
// buttons add nothing.
UINT MouseFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    UINT flags = 0;
    if (buttons & Qt::LeftButton) flags |= MK_LBUTTON;
    if (buttons & Qt::RightButton) flags |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton) flags |= MK_MBUTTON;
    if (modifiers & Qt::ShiftModifier) flags |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier) flags |= MK_CONTROL;
    return flags;
}

// Relies on down, up and double-click being consecutive message numbers. A right release gives
// WM_RBUTTONDOWN + 1. Buttons other than right and middle count as left, and every other event
// type becomes WM_MOUSEMOVE.
UINT MouseMessage(QEvent::Type type, Qt::MouseButton button)
{
    const int base = button == Qt::RightButton ? WM_RBUTTONDOWN : button == Qt::MiddleButton ? WM_MBUTTONDOWN
                                                                                             : WM_LBUTTONDOWN;
    switch (type) {
    case QEvent::MouseButtonPress: return base;
    case QEvent::MouseButtonRelease: return base + 1;
    case QEvent::MouseButtonDblClick: return base + 2;
    default: return WM_MOUSEMOVE;
    }
}

// Letters map to their upper-case codes whatever the Shift state. Digits map the same way. F-keys
// count up from VK_F1, so Key_F3 gives VK_F1 + 2. Backtab is VK_TAB, with Shift left in the
// modifiers. Any other key falls back to the low byte of its Qt code.
UINT VirtualKey(int key)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<UINT>('A' + key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<UINT>('0' + key - Qt::Key_0);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return VK_F1 + static_cast<UINT>(key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab: case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return: case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    default: return static_cast<UINT>(key & 0xFF);
    }
}

// The characters a key press types, control letters as their control codes.
QByteArray TypedChars(const QKeyEvent* key)
{
    // Ctrl plus a letter types its control code: Ctrl+A is 1 and Ctrl+C is 3.
    if ((key->modifiers() & Qt::ControlModifier) && key->key() >= Qt::Key_A && key->key() <= Qt::Key_Z)
        return QByteArray(1, static_cast<char>(key->key() - Qt::Key_A + 1));
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
        return QByteArray(1, '\r');
    if (key->key() == Qt::Key_Escape)
        return QByteArray(1, '\x1b');
    if (key->key() == Qt::Key_Backspace)
        return QByteArray(1, '\b');
    // Keys with no text, such as the arrows, give an empty array, and then no WM_CHAR is sent.
    return key->text().toLatin1();
}

// The last key event dispatched. When the same event reaches this filter again through another
// widget and has no known first receiver, it is not sent a second time.
const QEvent* t_keyEventSeen = nullptr;

PaintObserver g_paintObserver = nullptr;  // GUI thread only

// The impl of each widget the layer made. Looked up for every child on every
// search for a control by id, so it must not cost a property look-up by name.
std::unordered_map<const QWidget*, CWndImpl*>& ImplOfWidget()
{
    // Filled by the CWndImpl constructor and emptied by ForgetImpl.
    static std::unordered_map<const QWidget*, CWndImpl*> map;  // GUI thread only
    return map;
}

// Erases the entry only while it still points to `impl`. A newer impl registered for the same
// widget (the constructor overwrites the entry) keeps its entry.
void ForgetImpl(const QWidget* w, const CWndImpl* impl)
{
    auto& map = ImplOfWidget();
    if (const auto found = map.find(w); found != map.end() && found->second == impl)
        map.erase(found);
}

}  // namespace

// Returns the previous observer, so a caller can restore it or chain to it.
PaintObserver AfxSetPaintObserver(PaintObserver observer)
{
    const PaintObserver previous = g_paintObserver;
    g_paintObserver = observer;
    return previous;
}

// Skipped when no observer is set or the window is null.
void kvui::bridge::NotifyPaintObserver(CWnd* wnd)
{
    if (g_paintObserver && wnd)
        g_paintObserver(wnd);
}

using namespace kvui::bridge;

// ---------------------------------------------------------------------------
DispatchScope::DispatchScope() { ++g_dispatchDepth; }
// Must pair with the constructor; the depth never goes below the number of scopes still alive.
DispatchScope::~DispatchScope() { --g_dispatchDepth; }
// DestroyWidget reads this to choose between deleting now and deleteLater.
bool DispatchScope::Active() { return g_dispatchDepth > 0; }

// Registers the impl for lookup and filters the widget's events. m_registered keeps the raw
// pointer because the destroyed handler must still erase the map entry after `widget` has gone
// null.
CWndImpl::CWndImpl(CWnd* owner, QWidget* w, ControlKind k, UINT controlId, DWORD s, DWORD ex, bool owns)
    : widget(w), wnd(owner), kind(k), id(controlId), style(s), exStyle(ex), ownsWidget(owns), proc(&StandardWndProc)
{
    ImplOfWidget()[w] = this;
    m_registered = w;
    w->installEventFilter(this);
    // A scrolling control takes its clicks in its viewport: they are the control's clicks.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(w))
        area->viewport()->installEventFilter(this);
    // The connection's context is this impl, so Qt drops the lambda if the impl dies first.
    QObject::connect(w, &QObject::destroyed, this, [this]() {
        // The toolkit deleted the widget under us (its parent went): let go of it.
        ForgetImpl(m_registered, this);
        // `destroying` keeps this from running twice and makes Of() ignore the impl from here on.
        if (destroying)
            return;
        destroying = true;
        CWnd* gone = wnd;
        // Both the window and, when it is a distinct object, the wrapper are detached. Only the
        // wrapper is deleted; the impl itself goes on the next event-loop pass.
        CWnd* made = wrapper;
        if (gone) gone->DetachImpl();
        if (made && made != gone) made->DetachImpl();
        delete made;
        deleteLater();
    });
}

// Repeats the erase for impls deleted without their widget's destroyed signal.
CWndImpl::~CWndImpl() { ForgetImpl(m_registered, this); }

// Yields null for unknown widgets, impls with no window, and impls being destroyed, so lookups
// made during teardown never reach a half-gone window.
CWndImpl* CWndImpl::Of(const QWidget* w)
{
    if (!w)
        return nullptr;
    const auto& map = ImplOfWidget();
    const auto found = map.find(w);
    CWndImpl* impl = found != map.end() ? found->second : nullptr;
    return impl && impl->wnd && !impl->destroying ? impl : nullptr;
}

CWnd* CWndImpl::WndOf(const QWidget* w)
{
    CWndImpl* impl = Of(w);
    return impl ? impl->wnd : nullptr;
}

// The nearest ancestor that is a live window, skipping Qt-only widgets between them such as
// viewports or containers.
QWidget* CWndImpl::ParentWidget() const
{
    for (QWidget* p = widget ? widget->parentWidget() : nullptr; p; p = p->parentWidget())
        if (Of(p))
            return p;
    return nullptr;
}

// Sends WM_COMMAND with the id in the low word and the code in the high word; for example, id 1001
// with STN_CLICKED. The control itself goes in lParam. Without a parent window nothing is sent.
void CWndImpl::NotifyParent(UINT code)
{
    CWnd* parent = WndOf(ParentWidget());
    if (parent && wnd)
        AfxCallWndProc(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), static_cast<WORD>(code)),
                       reinterpret_cast<LPARAM>(wnd));
}

// Fills in the sender and id, so callers only set the code. Returns the parent's result, or 0 when
// there is no parent window.
LRESULT CWndImpl::NotifyParent(NMHDR& header)
{
    CWnd* parent = WndOf(ParentWidget());
    if (!parent || !wnd)
        return 0;
    header.hwndFrom = wnd;
    header.idFrom = id;
    return AfxCallWndProc(parent, WM_NOTIFY, id, reinterpret_cast<LPARAM>(&header));
}

// The toolkit reads the owner when it maps the window, which follows the show event; a
// parentless dialog would otherwise be made transient for the toolkit's hidden leader window,
// which window managers do not keep the dialog above.
void CWndImpl::ApplyOwner()
{
    // Returns without a change until the window has a native handle, and for child windows or
    // windows with no owner.
    if (!owner || !widget || !widget->isWindow() || !widget->windowHandle())
        return;
    QWidget* top = owner->window();
    // The check keeps a window owned by one of its own children from being made transient for
    // itself.
    if (top != widget && top->windowHandle())
        widget->windowHandle()->setTransientParent(top->windowHandle());
}

// Seeds the info with the primary screen's virtual size as the maximized size and no tracking
// limit, then lets the handler change it. Only the tracking sizes reach Qt, and each only when
// changed: a handler setting ptMinTrackSize to {300, 0} yields setMinimumSize(300, 0).
void CWndImpl::ApplyMinMaxInfo()
{
    if (!widget || !widget->isWindow())
        return;
    MINMAXINFO info{};
    const QSize screen = QGuiApplication::primaryScreen()->virtualSize();
    info.ptMaxSize = {screen.width(), screen.height()};
    info.ptMaxTrackSize = {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
    AfxCallWndProc(wnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    if (info.ptMinTrackSize.x > 0 || info.ptMinTrackSize.y > 0)
        widget->setMinimumSize(std::max(0, static_cast<int>(info.ptMinTrackSize.x)),
                               std::max(0, static_cast<int>(info.ptMinTrackSize.y)));
    if (info.ptMaxTrackSize.x < QWIDGETSIZE_MAX || info.ptMaxTrackSize.y < QWIDGETSIZE_MAX)
        widget->setMaximumSize(info.ptMaxTrackSize.x, info.ptMaxTrackSize.y);
}

namespace kvui::bridge {
// Both rectangles use Qt's inclusive right() and bottom(), so the differences are exact. For
// example, a frame whose top is at 80 with the client top at 110 gives a top margin of 30.
QMargins FrameMarginsOf(const QWidget* window)
{
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    return QMargins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                    frame.bottom() - client.bottom());
}

// Empty when there is no main window, when the asking window is the main window, or when the main
// window is hidden, since its frame is not known then.
QMargins MainWindowFrameMargins(const QWidget* besides)
{
    CWnd* main = AfxGetMainWnd();
    const QWidget* mainWidget = main && main->GetImpl() ? main->GetImpl()->widget.data() : nullptr;
    if (!mainWidget || mainWidget == besides || !mainWidget->isVisible())
        return QMargins();
    return FrameMarginsOf(mainWidget);
}
}  // namespace kvui::bridge

// Moves a shown top-level window so that it and its frame fit the work area. `framed` is true only
// on the call queued after the first expose. Popups, tooltips, splash screens and frameless
// windows are left alone.
void CWndImpl::KeepFrameOnWorkArea(bool framed)
{
    if (!widget || !widget->isWindow() || !widget->isVisible())
        return;
    const Qt::WindowType type = widget->windowType();
    if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen ||
        widget->windowFlags().testFlag(Qt::FramelessWindowHint))
        return;
    QMargins margins = kvui::bridge::FrameMarginsOf(widget);
    if (margins.isNull() && framed)
        return;  // the desktop gives it no frame: it stays as it was fitted when shown
    if (margins.isNull()) {
        // Not framed yet: every top-level window gets the frame the main window has, when it has one.
        margins = kvui::bridge::MainWindowFrameMargins(widget);
        // The filter goes on once: the flag is set right after, and the Expose branch of
        // eventFilter clears it again.
        if (margins.isNull() && widget->windowHandle()) {
            // Fitted again once the desktop has framed it.
            if (!fitWhenFramed)
                widget->windowHandle()->installEventFilter(this);
            fitWhenFramed = true;
        }
    }
    RECT work{};
    // Fitting also runs with zero margins, on the client rectangle alone, when the main window
    // offers no frame.
    if (!SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0))
        return;
    const QRect g = widget->geometry();
    const RECT client{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
    const RECT frame{margins.left(), margins.top(), margins.right(), margins.bottom()};
    const RECT fitted = FitFrameInWorkArea(client, frame, work, (style & WS_THICKFRAME) != 0);
    const QRect to(fitted.left, fitted.top, fitted.right - fitted.left, fitted.bottom - fitted.top);
    // Geometry is set only on a change, which keeps the Move and Resize events this causes from
    // repeating without end.
    if (to != g)
        widget->setGeometry(to);
}

// Returns true when the message was taken: either by a PreTranslateMessage, or by a handler that
// did not reach the default handling.
bool CWndImpl::DispatchFromToolkit(UINT message, WPARAM wParam, LPARAM lParam, bool preTranslate, bool* pretranslated)
{
    if (pretranslated)
        *pretranslated = false;
    if (preTranslate) {
        MSG msg{wnd, message, wParam, lParam, 0, {0, 0}};
        const QPoint cursor = QCursor::pos();
        msg.pt = {cursor.x(), cursor.y()};
        // Offers the message to the window and then its parents, stopping after the first
        // top-level window or a window without an impl.
        for (CWnd* w = wnd; w; w = w->GetParent()) {
            if (w->PreTranslateMessage(&msg)) {
                if (pretranslated)
                    *pretranslated = true;
                return true;
            }
            if (!w->GetImpl() || (w->GetImpl()->widget && w->GetImpl()->widget->isWindow()))
                break;
        }
        // When the window was detached during the walk, nothing is dispatched and the event counts
        // as taken.
        if (!wnd)
            return true;
    }
    bool defaulted = false;
    CallWithFrame(wnd, message, wParam, lParam, true, &defaulted);
    return !defaulted;
}

namespace {
// A control's drop-down is a popup window whose parent is the control itself.
bool IsOwnPopupActive(const QWidget* control)
{
    // True when the active popup is the control or has it among its ancestors.
    for (const QWidget* w = QApplication::activePopupWidget(); w; w = w->parentWidget())
        if (w == control)
            return true;
    return false;
}
}  // namespace

// Returning true keeps Qt from handling the event; false lets Qt go on with it.
bool CWndImpl::eventFilter(QObject* watched, QEvent* event)
{
    if (!wnd || destroying || !widget)
        return false;
    // The first expose after KeepFrameOnWorkArea deferred a fit. The fit is queued so that it runs
    // after this event is done.
    if (watched != widget && event->type() == QEvent::Expose && fitWhenFramed && watched == widget->windowHandle()) {
        // Shown on the screen: the desktop has framed the window now.
        fitWhenFramed = false;
        QMetaObject::invokeMethod(this, [this]() { KeepFrameOnWorkArea(true); }, Qt::QueuedConnection);
        return false;
    }
    // From objects other than the widget, only mouse events on its scroll area's viewport go on.
    if (watched != widget) {
        auto* area = qobject_cast<QAbstractScrollArea*>(widget.data());
        const QEvent::Type type = event->type();
        const bool mouse = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
                           type == QEvent::MouseButtonDblClick || type == QEvent::MouseMove;
        if (!area || watched != area->viewport() || !mouse)
            return false;
    }
    // A handler may destroy this impl, so `alive` is checked after each dispatch before any member
    // is used.
    QPointer<CWndImpl> alive(this);
    DispatchScope scope;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        if (!widget->isEnabled())
            return true;  // a disabled window gets no input
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The click that brought a filled-in text leaves it selected, up to its release.
        if (event->type() == QEvent::MouseButtonPress && kvui::TakeFilledOnClick(widget))
            holdSelection = true;
        else if (event->type() == QEvent::MouseButtonPress)
            holdSelection = false;
        // Viewport points are moved into the widget and then into the client widget. For example,
        // (5, 5) in a viewport at (2, 2) gives (7, 7) before the client offset.
        QPoint p = mouse->position().toPoint();
        if (watched != widget)
            p = static_cast<QWidget*>(watched)->mapTo(widget, p);
        if (client)
            p = client->mapFrom(widget.data(), p);
        const UINT message = MouseMessage(event->type(), mouse->button());
        const bool buttonMessage = message != WM_MOUSEMOVE;
        // Only button messages go through PreTranslateMessage; mouse moves are dispatched
        // directly.
        const bool consumed = DispatchFromToolkit(message, MouseFlags(mouse->buttons(), mouse->modifiers()),
                                                  MAKELPARAM(static_cast<WORD>(p.x()), static_cast<WORD>(p.y())),
                                                  buttonMessage);
        // A notifying static reports its clicks whether or not its own handler took them.
        if (alive && wnd && kind == ControlKind::Static && (style & SS_NOTIFY)) {
            if (message == WM_LBUTTONUP) NotifyParent(STN_CLICKED);
            if (message == WM_LBUTTONDBLCLK) NotifyParent(STN_DBLCLK);
        }
        // From a press that filled in a text up to its release, Qt gets no mouse events, so its
        // own click handling cannot change the selection.
        if (alive && holdSelection) {
            if (event->type() == QEvent::MouseButtonRelease)
                holdSelection = false;
            return true;
        }
        return consumed;
    }
    case QEvent::Wheel: {
        auto* wheel = static_cast<QWheelEvent*>(event);
        const QPoint g = wheel->globalPosition().toPoint();
        // wParam holds the flags in the low word and the vertical delta in the high word; one
        // notch up is 120. lParam is in screen coordinates, not client ones.
        return DispatchFromToolkit(
            WM_MOUSEWHEEL,
            MAKEWPARAM(static_cast<WORD>(MouseFlags(wheel->buttons(), wheel->modifiers())),
                       static_cast<WORD>(wheel->angleDelta().y())),
            MAKELPARAM(static_cast<WORD>(g.x()), static_cast<WORD>(g.y())));
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        // Keys go to the focus window only: a key its child left unhandled is the toolkit's.
        if (QObject* first = kvui::FirstReceiverOf(event)) {
            // The nearest window at or above the first receiver must be this one, so a parent's
            // filter passes on keys that reach it on their way up.
            QWidget* owner = qobject_cast<QWidget*>(first);
            while (owner && !Of(owner))
                owner = owner->parentWidget();
            if (owner != widget)
                return false;
        } else if (t_keyEventSeen == event) {
            return false;
        }
        if (!widget->isEnabled())
            return true;
        t_keyEventSeen = event;
        auto* key = static_cast<QKeyEvent*>(event);
        const UINT vk = VirtualKey(key->key());
        // Repeat count 1 in the low word; an auto-repeat also sets bit 30, meaning the key was
        // already down.
        const LPARAM repeat = key->isAutoRepeat() ? 0x40000001 : 1;
        if (event->type() == QEvent::KeyRelease)
            return DispatchFromToolkit(WM_KEYUP, vk, repeat, true);
        // As on the original, the characters follow the key down whether or not it was handled;
        // the toolkit does its own typing when the characters (or, without any, the key) went unhandled.
        bool pretranslated = false;
        const bool keyConsumed = DispatchFromToolkit(WM_KEYDOWN, vk, repeat, true, &pretranslated);
        if (!alive || !wnd || pretranslated)
            return true;  // a key taken before translation types nothing, as on the original
        // A key no handler took is offered to kvui::StepBuddySpin; when that takes it, no
        // characters are typed.
        if (!keyConsumed && kvui::StepBuddySpin(this, vk))
            return true;
        const QByteArray chars = TypedChars(key);
        if (chars.isEmpty())
            return keyConsumed;
        // Every character is dispatched, since the dispatch comes first in the &&. A single
        // unhandled character makes the result false, so Qt does its own typing.
        bool consumed = true;
        for (char ch : chars) {
            MSG msg{wnd, WM_CHAR, static_cast<WPARAM>(static_cast<unsigned char>(ch)), repeat, 0, {0, 0}};
            bool pre = false;
            // Unlike the key-down walk, this one offers each character to every parent, not only
            // up to the top-level window.
            for (CWnd* w = wnd; w && !pre; w = w->GetParent())
                pre = w->PreTranslateMessage(&msg) != 0;
            if (pre || !alive || !wnd)
                return true;
            consumed = DispatchFromToolkit(WM_CHAR, static_cast<unsigned char>(ch), repeat) && consumed;
            if (!alive || !wnd)
                return true;
        }
        return consumed;
    }
    case QEvent::FocusIn:
        // Set by the FocusOut branch below. Coming back from the control's own drop-down sends no
        // WM_SETFOCUS.
        if (widget->property("kvFocusInOwnPopup").toBool()) {
            widget->setProperty("kvFocusInOwnPopup", false);
            return false;  // back from its own drop-down: it never lost the focus
        }
        // The window that lost the focus is not passed: wParam is 0.
        CallWithFrame(wnd, WM_SETFOCUS, 0, 0, true, nullptr);
        if (alive && (kind == ControlKind::Edit || kind == ControlKind::RichEdit)) NotifyParent(EN_SETFOCUS);
        if (alive && kind == ControlKind::ComboBox) NotifyParent(CBN_SETFOCUS);
        return false;
    case QEvent::FocusOut:
        if (IsOwnPopupActive(widget)) {
            widget->setProperty("kvFocusInOwnPopup", true);
            return false;  // the focus went into the control's own drop-down
        }
    {
        // What the window losing the focus does to the one the user clicked happens before the click lands.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        const bool byClick = reason == Qt::MouseFocusReason;
        // Scoped to this branch: it holds the widget the click focused while WM_KILLFOCUS runs.
        kvui::ClickFocusScope clicked(byClick ? QApplication::focusWidget() : nullptr);
        // Marks tab-driven focus moves while the handler runs. The earlier value is restored
        // after, so nested focus changes keep theirs.
        const bool wasByTab = std::exchange(kvui::g_focusMovingByTab,
                                            reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason);
        // wParam is the window getting the focus, or null when it is not one of the program's.
        CallWithFrame(wnd, WM_KILLFOCUS, reinterpret_cast<WPARAM>(WndOf(QApplication::focusWidget())), 0, true,
                      nullptr);
        if (alive && (kind == ControlKind::Edit || kind == ControlKind::RichEdit)) NotifyParent(EN_KILLFOCUS);
        if (alive && kind == ControlKind::ComboBox) NotifyParent(CBN_KILLFOCUS);
        kvui::g_focusMovingByTab = wasByTab;
        return false;
    }
    case QEvent::Resize: {
        // The menu bar is laid out first, so the client size reported below already excludes it.
        if (menuBar)
            kvui::LayOutMenuBar(this);
        const QSize s = ClientWidget()->size();
        // Always SIZE_RESTORED, with the client widget's size.
        CallWithFrame(wnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(static_cast<WORD>(s.width()), static_cast<WORD>(s.height())),
                      true, nullptr);
        return false;
    }
    case QEvent::Move: {
        const QPoint p = widget->pos();
        CallWithFrame(wnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(p.x()), static_cast<WORD>(p.y())), true, nullptr);
        return false;
    }
    case QEvent::ParentChange:
        kvui::UpdateErasesOwnBackground(widget.data(), ErasesInPaint());
        return false;
    // The order matters: the owner must be set before the window is mapped, and the limits before
    // the work-area fit. WM_SHOWWINDOW goes out last, only if those steps left the window alive.
    case QEvent::Show:
        kvui::UpdateErasesOwnBackground(widget.data(), ErasesInPaint());
        ApplyOwner();
        ApplyMinMaxInfo();
        KeepFrameOnWorkArea();
        if (alive && wnd) CallWithFrame(wnd, WM_SHOWWINDOW, TRUE, 0, true, nullptr);
        return false;
    case QEvent::Hide:
        CallWithFrame(wnd, WM_SHOWWINDOW, FALSE, 0, true, nullptr);
        return false;
    case QEvent::Close:
        // Qt's close is refused; whether the window closes is up to its WM_CLOSE handling.
        event->ignore();
        CallWithFrame(wnd, WM_CLOSE, 0, 0, false, nullptr);
        return true;
    case QEvent::ContextMenu: {
        auto* menu = static_cast<QContextMenuEvent*>(event);
        // wParam is the window itself; lParam holds the menu point in screen coordinates.
        return DispatchFromToolkit(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(wnd),
                                   MAKELPARAM(static_cast<WORD>(menu->globalPos().x()),
                                              static_cast<WORD>(menu->globalPos().y())));
    }
    case QEvent::Paint: {
        // The observer sees every paint, including those the toolkit ends up doing.
        NotifyPaintObserver(wnd);
        const kvui::PaintRectScope part(widget.data(), static_cast<QPaintEvent*>(event)->rect(),
                                        kvui::ErasesOwnBackground(widget.data()));
        const bool painted = kvui::HandlePaint(this);
        // Left to the toolkit's paint: its background is erased first, as a
        // paint context begun and ended would (WM_ERASEBKGND).
        if (!painted && alive && wnd && part.ErasePending())
            CPaintDC background(wnd);
        return painted;
    }
    default:
        return false;
    }
}

// Maps Qt's timer id back to the window's own id, which goes in wParam. Timers of unknown ids, or
// arriving after detach, are dropped.
void CWndImpl::timerEvent(QTimerEvent* event)
{
    auto found = windowIdByTimer.find(event->timerId());
    if (found == windowIdByTimer.end() || !wnd)
        return;
    CallWithFrame(wnd, WM_TIMER, found->second, 0, false, nullptr);
}

void CWndImpl::customEvent(QEvent* event)
{
    // A message posted to a window that is being destroyed, or already detached, is dropped.
    if (event->type() != kPostedMessageEvent || !wnd || destroying)
        return;
    auto* posted = static_cast<PostedMessage*>(event);
    CallWithFrame(wnd, posted->message, posted->wParam, posted->lParam, false, nullptr);
}

// The timers and filter go first, so nothing more is delivered to a window being torn down. Only a
// widget this impl owns is deleted; an attached one stays with its owner.
void CWndImpl::DestroyWidget()
{
    for (const auto& timer : timerByWindowId)
        killTimer(timer.second);
    timerByWindowId.clear();
    windowIdByTimer.clear();
    QWidget* w = widget;
    if (w) {
        w->removeEventFilter(this);
        ForgetImpl(w, this);
        if (QWidget::mouseGrabber() == w)
            w->releaseMouse();
    }
    if (w && ownsWidget) {
        if (DispatchScope::Active()) {
            // During a dispatch, the widget is hidden at once but deleted later, so the code still
            // on the stack does not touch freed memory.
            w->hide();
            w->deleteLater();
        } else {
            delete w;
        }
    }
    // The impl is deleted under the same rule. After `delete this`, nothing may touch a member.
    if (DispatchScope::Active())
        deleteLater();
    else
        delete this;
}
