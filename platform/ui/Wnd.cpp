// CWnd: the program's window object, its message dispatch and its window operations.
#include "WndBridge.h"

#include <QApplication>
#include <QAbstractScrollArea>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QHeaderView>
#include <QTreeView>
#include <QThread>
#include <QWindow>
#include <QWheelEvent>
#include <algorithm>
#include <climits>
#include <cxxabi.h>
#include <typeinfo>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <QCursor>
#include <mutex>
#include <unordered_set>

#include "ClientDC.h"
#include "ComboBoxPrivate.h"
#include "DC.h"
#include "DCImpl.h"
#include "Font.h"
#include "WndImpl.h"
#include "platform/core/MessageBox.h"
#include "platform/core/TypedNumber.h"

using namespace kvui::bridge;

// ---------------------------------------------------------------------------
CWnd::CWnd() = default;

CWnd::~CWnd()
{
    // An object that took over a window made by a different wrapper hands the window back to that
    // wrapper instead of destroying it. Any other attached object destroys its window.
    if (m_impl) {
        if (m_impl->wnd == this && m_impl->wrapper && m_impl->wrapper != this)
            UnsubclassWindow();
        else
            DestroyWindow();
    }
}

const AFX_MSGMAP* CWnd::GetThisMessageMap()
{
    // An empty map is one terminating entry with a null call, which ends every entry loop. A null
    // base ends the walk up the chain of maps.
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr}};
    static const AFX_MSGMAP map = {nullptr, entries};
    return &map;
}

const AFX_MSGMAP* CWnd::GetMessageMap() const { return GetThisMessageMap(); }

void CWnd::AttachImpl(CWndImpl* impl)
{
    // The window handle is the CWnd pointer itself. It is set and registered under the lock that
    // IsWindow, PostMessage and SendMessage read from other threads.
    std::lock_guard<std::mutex> guard(LiveMutex());
    m_impl = impl;
    m_hWnd = this;
    LiveWindows().insert(this);
}

void CWnd::DetachImpl()
{
    // The window leaves the live set first, so once this returns, IsWindow fails and PostMessage
    // refuses the window.
    std::lock_guard<std::mutex> guard(LiveMutex());
    LiveWindows().erase(this);
    m_impl = nullptr;
    m_hWnd = nullptr;
}

BOOL CWnd::Create(LPCSTR /*className*/, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                  void* /*context*/)
{
    return CreateControl(static_cast<int>(ControlKind::Window), windowName, style, rect, parent, id);
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCSTR /*className*/, LPCSTR windowName, DWORD style, const RECT& rect,
                    CWnd* parent, UINT id, void* /*params*/)
{
    return CreateControl(static_cast<int>(ControlKind::Window), windowName, style, rect, parent, id, exStyle);
}

BOOL CWnd::CreateControl(int kind, LPCSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id, DWORD exStyle)
{
    // This fails for an object that already has a window and when no application exists.
    if (m_impl || !qApp)
        return FALSE;
    CREATESTRUCT cs{};
    cs.x = rect.left;
    cs.y = rect.top;
    cs.cx = rect.right - rect.left;
    cs.cy = rect.bottom - rect.top;
    cs.style = static_cast<LONG>(style);
    cs.dwExStyle = exStyle;
    cs.lpszName = text;
    // PreCreateWindow may change the structure, so the style and extended style are read back from
    // it before anything is built.
    if (!PreCreateWindow(cs))
        return FALSE;
    style = static_cast<DWORD>(cs.style);
    exStyle = cs.dwExStyle;
    QWidget* parentWidget = parent && parent->m_impl ? parent->m_impl->ClientWidget() : nullptr;
    const auto controlKind = static_cast<ControlKind>(kind);
    // A window becomes top-level without WS_CHILD, and also when the parent has no widget. For
    // example, WS_CHILD with a parent that is not yet created gives a top-level window.
    const bool topLevel = !(style & WS_CHILD) || !parentWidget;
    QWidget* widget = kvui::CreateWidget(controlKind, style, text, topLevel ? nullptr : parentWidget);
    if (!topLevel && widget->isWindow())
        widget->setWindowFlags(Qt::Widget);  // a child dialog is part of its parent
    if (topLevel) {
        Qt::WindowFlags flags = controlKind == ControlKind::Dialog ? Qt::Dialog : Qt::Window;
        if (exStyle & WS_EX_TOOLWINDOW)
            flags = Qt::Tool;
        // Only the full WS_CAPTION mask counts here: a popup that has just part of it is made
        // frameless.
        if ((style & WS_CAPTION) != WS_CAPTION && (style & WS_POPUP))  // a border alone is no caption
            flags |= Qt::FramelessWindowHint;
        if (exStyle & WS_EX_TOPMOST)
            flags |= Qt::WindowStaysOnTopHint;
        widget->setParent(parentWidget, flags);
        if (text)
            widget->setWindowTitle(kvui::ToQ(text));
    }
    // Negative sizes from an inverted rectangle are clamped to 0.
    widget->setGeometry(cs.x, cs.y, std::max(0, cs.cx), std::max(0, cs.cy));
    auto* impl = new CWndImpl(this, widget, controlKind, id, style, exStyle, true);
    AttachImpl(impl);
    // Notifications are wired after AttachImpl, so they find the window already registered.
    kvui::WireNotifications(impl);
    if (style & WS_DISABLED)
        widget->setEnabled(false);
    // Only child windows take the parent's font; a top-level window keeps its own.
    if (parent && parent->GetFont() && !topLevel)
        SetFont(parent->GetFont(), FALSE);
    // The height passes through kvui::ClosedWindowHeight here, as it does in MoveWindow and
    // SetWindowPos.
    widget->resize(widget->width(), kvui::ClosedWindowHeight(impl, std::max(0, cs.cy)));
    // A WM_CREATE handler that returns -1 cancels creation: the window is destroyed again and the
    // call fails.
    if (AfxCallWndProc(this, WM_CREATE, 0, 0) == -1) {
        DestroyWindow();
        return FALSE;
    }
    // m_impl is checked again because a WM_CREATE handler may already have destroyed the window.
    if (m_impl && (style & WS_VISIBLE))
        widget->show();
    return m_impl != nullptr;
}

BOOL CWnd::DestroyWindow()
{
    CWndImpl* impl = m_impl;
    // Once destroying is set, any further DestroyWindow call during the teardown returns FALSE.
    if (!impl || impl->destroying)
        return FALSE;
    CWnd* target = impl->wnd;
    CWnd* made = impl->wrapper;
    // WM_DESTROY goes out while the window and its children are still whole, before the destroying
    // flag is set.
    AfxCallWndProc(target, WM_DESTROY, 0, 0);
    impl->destroying = true;
    // Children are destroyed before the parent's WM_NCDESTROY, so the parent's last message comes
    // after all of its children are gone.
    if (impl->widget)
        DestroyChildWindows(impl->widget);
    {
        // A frame is pushed by hand, so Default and GetCurrentMessage inside the handler see
        // WM_NCDESTROY. prev restores the outer frame afterwards.
        MessageFrame frame{target, MSG{target, WM_NCDESTROY, 0, 0, 0, {0, 0}}, false, false, t_frame};
        t_frame = &frame;
        DispatchScope scope;
        impl->proc(target, WM_NCDESTROY, 0, 0);
        t_frame = frame.prev;
    }
    // Both objects are detached before the widget goes, so nothing reaches them through the handle
    // while it is torn down.
    target->DetachImpl();
    if (made && made != target)
        made->DetachImpl();
    impl->DestroyWidget();
    if (made && made != target)
        delete made;
    // A wrapper the layer made for the widget is deleted here. A program's own object is not
    // deleted; it gets PostNcDestroy instead.
    if (made == target)
        delete made;  // the layer's own object has no one else to delete it
    else
        target->PostNcDestroy();
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent)
{
    // Fails when there is no parent or no child with that id.
    CWnd* control = parent ? parent->GetDlgItem(static_cast<int>(id)) : nullptr;
    return control ? SubclassWindow(control) : FALSE;
}

BOOL CWnd::SubclassWindow(HWND hwnd)
{
    if (m_impl || !hwnd || !hwnd->m_impl)
        return FALSE;
    CWndImpl* impl = hwnd->m_impl;
    // The window can be taken over only while its implementation points at the window's own object
    // or at its wrapper.
    if (impl->wnd != hwnd && impl->wnd != impl->wrapper)
        return FALSE;  // already taken by another object
    impl->wnd = this;
    AttachImpl(impl);
    // PreSubclassWindow runs after AttachImpl, so the new object already owns the handle when it
    // is called.
    PreSubclassWindow();
    return TRUE;
}

HWND CWnd::UnsubclassWindow()
{
    CWndImpl* impl = m_impl;
    // Only the object that currently owns a window with a wrapper can give it back. The wrapper
    // becomes the receiver again and is returned.
    if (!impl || impl->wnd != this || !impl->wrapper)
        return nullptr;
    impl->wnd = impl->wrapper;
    DetachImpl();
    return impl->wrapper;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::SendMessage(this, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::PostMessage(this, message, wParam, lParam);
}

LRESULT CWnd::SendDlgItemMessage(int id, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* item = GetDlgItem(id);
    return item ? item->SendMessage(message, wParam, lParam) : 0;
}

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL deep)
{
    if (!m_impl || !m_impl->widget)
        return;
    const auto options = deep ? Qt::FindChildrenRecursively : Qt::FindDirectChildrenOnly;
    // The children are copied into QPointers first. A handler that destroys a later child leaves a
    // null pointer there, instead of a dangling one.
    const auto children = m_impl->widget->findChildren<QWidget*>(QString(), options);
    std::vector<QPointer<QWidget>> targets(children.begin(), children.end());
    for (const auto& child : targets)
        if (CWnd* w = CWndImpl::WndOf(child))
            AfxCallWndProc(w, message, wParam, lParam);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    // Messages the map does not take fall to DefWindowProc, and its value is returned.
    if (!OnWndMsg(message, wParam, lParam, &result))
        result = DefWindowProc(message, wParam, lParam);
    return result;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Inside a toolkit-delivered frame for this same message, default handling only sets the
    // defaulted mark and returns 0; the code that owns the frame reads the mark.
    if (t_frame && t_frame->wnd == this && t_frame->msg.message == message && t_frame->fromToolkit) {
        t_frame->defaulted = true;
        return 0;
    }
    if (!m_impl)
        return 0;
    switch (message) {
    // Closing destroys the window, as the default action for WM_CLOSE.
    case WM_CLOSE:
        DestroyWindow();
        return 0;
    case WM_SETTEXT:
        kvui::SetControlText(m_impl, reinterpret_cast<const char*>(lParam));
        return TRUE;
    case WM_GETTEXTLENGTH:
        return kvui::GetControlText(m_impl).GetLength();
    case WM_SETFONT:
        SetFont(reinterpret_cast<CFont*>(wParam), static_cast<BOOL>(lParam));
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(GetFont());
    case WM_SETREDRAW:
        SetRedraw(static_cast<BOOL>(wParam));
        return 0;
    // This fills the background only when wParam is a device context with a painter. Otherwise it
    // returns FALSE.
    case WM_ERASEBKGND: {
        QPainter* painter = CDCImpl::PainterOf(reinterpret_cast<CDC*>(wParam));
        if (!painter || !m_impl->widget)
            return FALSE;
        kvui::FillBackground(m_impl->widget, painter);
        return TRUE;
    }
    default: {
        LRESULT result = 0;
        // Any other message goes to the control's own handling. If that does not take it, the
        // result is 0.
        if (kvui::HandleControlMessage(m_impl, message, wParam, lParam, &result))
            return result;
        return 0;
    }
    }
}

LRESULT CWnd::Default()
{
    // The current message is replayed only if the innermost frame belongs to this window.
    // Otherwise the result is 0.
    if (!t_frame || t_frame->wnd != this)
        return 0;
    return DefWindowProc(t_frame->msg.message, t_frame->msg.wParam, t_frame->msg.lParam);
}

const MSG* CWnd::GetCurrentMessage() const { return t_frame ? &t_frame->msg : nullptr; }

BOOL CWnd::PreTranslateMessage(MSG* /*msg*/) { return FALSE; }

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // WM_COMMAND and WM_NOTIFY have their own routing, by id and code. Every other message is
    // looked up by number alone.
    if (message == WM_COMMAND) {
        if (!OnCommand(wParam, lParam))
            return FALSE;
        *result = 0;
        return TRUE;
    }
    if (message == WM_NOTIFY)
        return OnNotify(wParam, lParam, result);
    // The walk goes from the most derived map to its bases, and the first matching entry wins.
    for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->base ? map->base() : nullptr)
        for (const AFX_MSGMAP_ENTRY* e = map->entries; e->call; ++e)
            if (e->message == message) {
                e->call(this, message, wParam, lParam, result);
                return TRUE;
            }
    // WM_DRAWITEM is offered back to the item it names, and only if that item is still a live
    // window.
    if (message == WM_DRAWITEM && lParam) {
        CWnd* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam)->hwndItem;
        if (::IsWindow(item) && item->OnChildNotify(message, wParam, lParam, result))
            return TRUE;
    }
    return FALSE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    auto* control = reinterpret_cast<CWnd*>(lParam);
    // A control's own reflected handler gets the command first; only if it declines does the
    // parent's map see it.
    if (control && control != this && ::IsWindow(control) && control->OnChildNotify(WM_COMMAND, wParam, lParam, nullptr))
        return TRUE;
    // The low word of wParam is the id and the high word is the code. For example, 0x00010064
    // gives id 100 and code 1.
    return OnCmdMsg(LOWORD(static_cast<DWORD>(wParam)), HIWORD(static_cast<DWORD>(wParam)));
}

BOOL CWnd::OnCmdMsg(UINT id, int code)
{
    for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->base ? map->base() : nullptr)
        for (const AFX_MSGMAP_ENTRY* e = map->entries; e->call; ++e)
            if (e->message == WM_COMMAND && e->code == static_cast<UINT>(code) && id >= e->idFirst && id <= e->idLast) {
                LRESULT ignored = 0;
                e->call(this, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), static_cast<WORD>(code)), 0, &ignored);
                return TRUE;
            }
    return FALSE;
}

BOOL CWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (!header)
        return FALSE;
    // The sending control gets the notification first, through its reflected handlers.
    if (header->hwndFrom && header->hwndFrom != this && ::IsWindow(header->hwndFrom) &&
        header->hwndFrom->OnChildNotify(WM_NOTIFY, wParam, lParam, result))
        return TRUE;
    const auto id = static_cast<UINT>(header->idFrom);
    for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->base ? map->base() : nullptr)
        for (const AFX_MSGMAP_ENTRY* e = map->entries; e->call; ++e)
            if (e->message == WM_NOTIFY && e->code == header->code && id >= e->idFirst && id <= e->idLast) {
                e->call(this, WM_NOTIFY, wParam, lParam, result);
                return TRUE;
            }
    return FALSE;
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    return ReflectChildNotify(message, wParam, lParam, result);
}

BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    LRESULT local = 0;
    // A caller that wants no result passes null, and the entry then writes to a local.
    if (!result)
        result = &local;
    UINT code = 0;
    if (message == WM_COMMAND)
        code = HIWORD(static_cast<DWORD>(wParam));
    else if (message == WM_NOTIFY)
        code = reinterpret_cast<NMHDR*>(lParam)->code;
    for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->base ? map->base() : nullptr)
        for (const AFX_MSGMAP_ENTRY* e = map->entries; e->call; ++e)
            if (e->message == WM_REFLECT_BASE + message && e->code == code) {
                e->call(this, message, wParam, lParam, result);
                return TRUE;
            }
    return FALSE;
}

// ---------------------------------------------------------------------------
UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapseMs, TIMERPROC /*proc*/)
{
    if (!m_impl)
        return 0;
    // Setting an id that is already running replaces that timer instead of adding a second one.
    KillTimer(id);
    // Short ticks keep their millisecond; longer ones may move by up to 5 %
    // so the system can wake for several at once.
    const Qt::TimerType type = elapseMs < 20 ? Qt::PreciseTimer : Qt::CoarseTimer;
    // An interval of 0 becomes 1 ms. For example, 10 ms gets a precise timer and 1000 ms a coarse
    // one.
    const int timer = m_impl->startTimer(static_cast<int>(std::max(1u, elapseMs)), type);
    if (timer == 0)
        return 0;
    // The two maps are kept in step: one goes from the caller's id to the toolkit's timer, the
    // other back again, for the timer event.
    m_impl->timerByWindowId[id] = timer;
    m_impl->windowIdByTimer[timer] = id;
    // A successful call never returns 0, even for id 0, because 0 means failure.
    return id == 0 ? 1 : id;
}

BOOL CWnd::KillTimer(UINT_PTR id)
{
    if (!m_impl)
        return FALSE;
    auto found = m_impl->timerByWindowId.find(id);
    if (found == m_impl->timerByWindowId.end())
        return FALSE;
    m_impl->killTimer(found->second);
    m_impl->windowIdByTimer.erase(found->second);
    m_impl->timerByWindowId.erase(found);
    return TRUE;
}

CWnd* CWnd::GetParent() const
{
    return m_impl ? CWndImpl::WndOf(m_impl->ParentWidget()) : nullptr;
}

CWnd* CWnd::SetParent(CWnd* parent)
{
    if (!m_impl || !m_impl->widget)
        return nullptr;
    CWnd* old = GetParent();
    QWidget* w = m_impl->widget;
    const bool visible = w->isVisible();
    w->setParent(parent && parent->m_impl ? parent->m_impl->ClientWidget() : nullptr,
                 (m_impl->style & WS_CHILD) && parent ? Qt::Widget : Qt::Window);
    // Changing the parent hides a widget in the toolkit, so a visible window is shown again.
    if (visible)
        w->show();
    return old;
}

CWnd* CWnd::GetTopLevelParent() const
{
    if (!m_impl || !m_impl->widget)
        return nullptr;
    return CWndImpl::WndOf(m_impl->widget->window());
}

namespace {
CWnd* FindChildById(QWidget* parent, int id)
{
    CWnd* found = nullptr;
    kvui::ForEachChildWindow(parent, [&](CWndImpl* impl) {
        // IDC_STATIC also matches controls whose stored id is 0xFFFF. The search stops at the
        // first match.
        if (static_cast<int>(impl->id) == id || (id == IDC_STATIC && impl->id == 0xFFFFu))
            found = impl->wnd;
        return found != nullptr;
    });
    return found;
}
}  // namespace

CWnd* CWnd::GetDlgItem(int id) const
{
    return m_impl && m_impl->widget ? FindChildById(m_impl->widget, id) : nullptr;
}

int CWnd::GetDlgCtrlID() const { return m_impl ? static_cast<int>(m_impl->id) : 0; }

int CWnd::SetDlgCtrlID(int id)
{
    if (!m_impl)
        return 0;
    const int old = static_cast<int>(m_impl->id);
    m_impl->id = static_cast<UINT>(id);
    return old;
}

namespace {
// The window the desktop keeps a top-level window above: its native transient parent.
CWnd* OwnerOf(const QWidget* widget)
{
    // Only a real top-level window has a native handle with a transient parent, and the owner's
    // CWnd is found among the top-level widgets.
    const QWindow* native = widget->isWindow() ? widget->windowHandle() : nullptr;
    const QWindow* owner = native ? native->transientParent() : nullptr;
    if (!owner)
        return nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->windowHandle() == owner)
            return CWndImpl::WndOf(top);
    return nullptr;
}
}  // namespace

CWnd* CWnd::GetWindow(UINT relation) const
{
    if (!m_impl || !m_impl->widget)
        return nullptr;
    if (relation == GW_CHILD) {
        // GW_CHILD gives the first widget child of the client widget that has a CWnd; children
        // without one are skipped.
        for (QObject* child : m_impl->ClientWidget()->children())
            if (CWnd* w = CWndImpl::WndOf(qobject_cast<QWidget*>(child)))
                return w;
        return nullptr;
    }
    if (relation == GW_OWNER)
        return OwnerOf(m_impl->widget);
    // GW_HWNDNEXT gives the next sibling after this window in its parent's child list that has a
    // CWnd. The last sibling gives null.
    if (relation == GW_HWNDNEXT) {
        QWidget* parent = m_impl->widget->parentWidget();
        if (!parent)
            return nullptr;
        bool passed = false;
        for (QObject* child : parent->children()) {
            if (child == m_impl->widget) {
                passed = true;
                continue;
            }
            if (passed)
                if (CWnd* w = CWndImpl::WndOf(qobject_cast<QWidget*>(child)))
                    return w;
        }
    }
    return nullptr;
}

CWnd* CWnd::GetNextDlgGroupItem(CWnd* control, BOOL previous) const
{
    // The group runs from a WS_GROUP control up to the next one.
    std::vector<CWnd*> all;
    // The children are gathered in GW_CHILD and GW_HWNDNEXT order, which gives the order the
    // groups are read in.
    for (CWnd* w = GetWindow(GW_CHILD); w; w = w->GetWindow(GW_HWNDNEXT))
        all.push_back(w);
    auto at = std::find(all.begin(), all.end(), control);
    if (at == all.end())
        return nullptr;
    size_t start = static_cast<size_t>(at - all.begin());
    // The group start goes back to the nearest WS_GROUP control, or to the first child if there is
    // none.
    while (start > 0 && !(all[start]->GetStyle() & WS_GROUP))
        --start;
    size_t end = start + 1;
    while (end < all.size() && !(all[end]->GetStyle() & WS_GROUP))
        ++end;
    const size_t count = end - start;
    const size_t index = static_cast<size_t>(at - all.begin()) - start;
    // The index wraps inside the group. For example, with A(WS_GROUP) B C D(WS_GROUP) E and
    // control C, the group is A to C, with count 3 and index 2. The next item is A, and the
    // previous one is B.
    const size_t next = previous ? (index + count - 1) % count : (index + 1) % count;
    return all[start + next];
}

BOOL CWnd::IsChild(const CWnd* wnd) const
{
    if (!m_impl || !wnd || !wnd->m_impl || !m_impl->widget || !wnd->m_impl->widget)
        return FALSE;
    // The window matches at any depth, not just direct children.
    return m_impl->widget->isAncestorOf(wnd->m_impl->widget) ? TRUE : FALSE;
}

void CWnd::SetWindowText(LPCSTR text)
{
    // The text goes through WM_SETTEXT, so handlers see the change. A null text becomes an empty
    // one.
    if (m_impl)
        AfxCallWndProc(this, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : ""));
}

void CWnd::GetWindowText(CString& text) const { text = m_impl ? kvui::GetControlText(m_impl) : CString(); }

int CWnd::GetWindowText(LPSTR buffer, int maxCount) const
{
    if (!buffer || maxCount <= 0)
        return 0;
    CString text;
    GetWindowText(text);
    // Room is kept for the terminator. For example, with maxCount 5 and "Hello world", 4
    // characters are copied and 4 is returned.
    const int n = std::min(text.GetLength(), maxCount - 1);
    std::memcpy(buffer, text.GetString(), static_cast<size_t>(n));
    buffer[n] = '\0';
    return n;
}

int CWnd::GetWindowTextLength() const { return m_impl ? kvui::GetControlText(m_impl).GetLength() : 0; }

void CWnd::SetDlgItemText(int id, LPCSTR text)
{
    if (CWnd* item = GetDlgItem(id))
        item->SetWindowText(text);
}

int CWnd::GetDlgItemText(int id, CString& text) const
{
    text.Empty();
    if (CWnd* item = GetDlgItem(id))
        item->GetWindowText(text);
    return text.GetLength();
}

void CWnd::SetDlgItemInt(int id, UINT value, BOOL isSigned)
{
    CString text;
    // A signed value reinterprets the bits, so 0xFFFFFFFF is shown as "-1".
    if (isSigned)
        text.Format("%d", static_cast<int>(value));
    else
        text.Format("%u", value);
    SetDlgItemText(id, text);
}

UINT CWnd::GetDlgItemInt(int id, BOOL* translated, BOOL isSigned) const
{
    CString text;
    GetDlgItemText(id, text);
    long long value = 0;
    // A value out of the type's range counts as not read. For example, "-5" with isSigned returns
    // 0xFFFFFFFB; without it the call fails and 0 is returned.
    const bool ok = ReadTypedInteger(text, value) && (isSigned ? value >= INT_MIN && value <= INT_MAX
                                                               : value >= 0 && value <= static_cast<long long>(UINT_MAX));
    if (translated)
        *translated = ok ? TRUE : FALSE;
    return ok ? static_cast<UINT>(value) : 0;
}

void CWnd::CheckDlgButton(int id, UINT check) { SendDlgItemMessage(id, BM_SETCHECK, check, 0); }

UINT CWnd::IsDlgButtonChecked(int id) const
{
    CWnd* item = GetDlgItem(id);
    return item ? static_cast<UINT>(item->SendMessage(BM_GETCHECK, 0, 0)) : 0;
}

void CWnd::CheckRadioButton(int firstId, int lastId, int checkId)
{
    // Every id in the range is written. An id with no control is skipped, because
    // SendDlgItemMessage does nothing for it.
    for (int id = firstId; id <= lastId; ++id)
        CheckDlgButton(id, id == checkId ? BST_CHECKED : BST_UNCHECKED);
}

int CWnd::GetCheckedRadioButton(int firstId, int lastId) const
{
    // The lowest checked id wins. If none is checked, the result is 0.
    for (int id = firstId; id <= lastId; ++id)
        if (IsDlgButtonChecked(id))
            return id;
    return 0;
}

BOOL CWnd::EnableWindow(BOOL enable)
{
    if (!m_impl || !m_impl->widget)
        return FALSE;
    // The return value is the previous disabled state, not the new one.
    const BOOL wasDisabled = m_impl->widget->isEnabled() ? FALSE : TRUE;
    m_impl->widget->setEnabled(enable != FALSE);
    // The stored style follows the change, although GetStyle reads the widget's state anyway.
    if (enable) m_impl->style &= ~WS_DISABLED;
    else m_impl->style |= WS_DISABLED;
    return wasDisabled;
}

BOOL CWnd::IsWindowEnabled() const
{
    return m_impl && m_impl->widget && m_impl->widget->isEnabled() ? TRUE : FALSE;
}

void CWnd::SetWaitCursor(BOOL wait)
{
    if (!m_impl || !m_impl->widget)
        return;
    if (wait)
        m_impl->widget->setCursor(QCursor(Qt::WaitCursor));
    else
        m_impl->widget->unsetCursor();
}

namespace {
// Keeps a window's cursor in step with the mouse over one area of it. Mouse moves without a button
// reach the window only while it tracks them, which it does only while it has such an area.
class CursorArea : public QObject {
public:
    // The object name lets SetCursorArea find this keeper again, so each widget keeps one.
    static constexpr const char* kName = "kvCursorArea";
    explicit CursorArea(QWidget* widget) : QObject(widget), m_widget(widget)
    {
        setObjectName(kName);
        widget->installEventFilter(this);
    }
    void Set(const QRect& area, Qt::CursorShape shape)
    {
        m_area = area;
        m_shape = shape;
        // Mouse tracking is turned on only while there is an area, so an empty area stops plain
        // mouse moves again.
        m_widget->setMouseTracking(!area.isEmpty());
        // A child without a cursor of its own would show the window's: the area's cursor stays in the area.
        for (QWidget* child : m_widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!child->isWindow() && !child->testAttribute(Qt::WA_SetCursor))
                child->setCursor(Qt::ArrowCursor);
        if (area.isEmpty())
            m_widget->unsetCursor();
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseMove && !m_area.isEmpty()) {
            const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
            // The cursor is taken away outside the area only if it is still the area's shape, so a
            // cursor set by other code stays.
            if (m_area.contains(at))
                m_widget->setCursor(m_shape);
            else if (m_widget->cursor().shape() == m_shape)
                m_widget->unsetCursor();
        }
        // The filter never consumes the move, so the window still gets it.
        return false;
    }

private:
    QWidget* m_widget;
    QRect m_area;
    Qt::CursorShape m_shape = Qt::ArrowCursor;
};
}  // namespace

void CWnd::SetCursorArea(const CRect& area, UINT cursor)
{
    QWidget* w = m_impl ? m_impl->widget : nullptr;
    if (!w)
        return;
    // Found by name: the class has no meta-object of its own for a typed search.
    auto* keeper = static_cast<CursorArea*>(w->findChild<QObject*>(CursorArea::kName, Qt::FindDirectChildrenOnly));
    // One keeper per widget is created on first use and reused after that.
    if (!keeper)
        keeper = new CursorArea(w);
    // Only the up-down sizing cursor and the wait cursor are mapped. Any other cursor id becomes
    // the arrow.
    const Qt::CursorShape shape = cursor == IDC_SIZENS ? Qt::SizeVerCursor : cursor == IDC_WAIT ? Qt::WaitCursor
                                                                                                : Qt::ArrowCursor;
    // An empty rectangle clears the area and the window's cursor.
    keeper->Set(QRect(area.left, area.top, area.Width(), area.Height()), shape);
}

UINT CWnd::GetShownCursor() const
{
    QWidget* w = m_impl ? m_impl->widget : nullptr;
    // A widget without a cursor of its own reports the arrow, whatever its parent shows.
    if (!w || !w->testAttribute(Qt::WA_SetCursor))
        return IDC_ARROW;
    switch (w->cursor().shape()) {
    case Qt::SizeVerCursor: return IDC_SIZENS;
    case Qt::WaitCursor: return IDC_WAIT;
    default: return IDC_ARROW;
    }
}

BOOL CWnd::HasWaitCursor() const
{
    return GetShownCursor() == IDC_WAIT ? TRUE : FALSE;
}

BOOL CWnd::ShowWindow(int cmd)
{
    if (!m_impl || !m_impl->widget)
        return FALSE;
    QWidget* w = m_impl->widget;
    // The return value is the previous visibility, not the new one.
    const BOOL wasVisible = w->isVisible() ? TRUE : FALSE;
    switch (cmd) {
    case SW_HIDE: w->hide(); break;
    case SW_SHOWMINIMIZED: case SW_MINIMIZE: w->showMinimized(); break;
    case SW_SHOWMAXIMIZED: w->showMaximized(); break;
    // Only a real window can be restored; a child is just shown.
    case SW_RESTORE: case SW_SHOWNORMAL: w->isWindow() ? w->showNormal() : w->show(); break;
    default: w->show(); break;
    }
    // Every command except SW_HIDE marks the stored style visible.
    if (cmd == SW_HIDE) m_impl->style &= ~WS_VISIBLE;
    else m_impl->style |= WS_VISIBLE;
    return wasVisible;
}

BOOL CWnd::IsWindowVisible() const { return m_impl && m_impl->widget && m_impl->widget->isVisible() ? TRUE : FALSE; }
BOOL CWnd::IsIconic() const { return m_impl && m_impl->widget && m_impl->widget->isMinimized() ? TRUE : FALSE; }
BOOL CWnd::IsZoomed() const { return m_impl && m_impl->widget && m_impl->widget->isMaximized() ? TRUE : FALSE; }

DWORD CWnd::GetStyle() const
{
    if (!m_impl)
        return 0;
    // The stored visible and disabled bits are replaced with the widget's live state.
    DWORD style = m_impl->style & ~(WS_VISIBLE | WS_DISABLED);
    if (m_impl->widget && m_impl->widget->isVisible()) style |= WS_VISIBLE;
    if (m_impl->widget && !m_impl->widget->isEnabled()) style |= WS_DISABLED;
    return style;
}

DWORD CWnd::GetExStyle() const { return m_impl ? m_impl->exStyle : 0; }

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT /*flags*/)
{
    if (!m_impl)
        return FALSE;
    const DWORD old = m_impl->style;
    m_impl->style = (old & ~remove) | add;
    LRESULT ignored = 0;
    // The style change reaches the control through WM_NULL. The return value tells whether any bit
    // changed.
    kvui::HandleControlMessage(m_impl, WM_NULL, 0, 0, &ignored);  // lets a control follow its style
    return old != m_impl->style;
}

BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT /*flags*/)
{
    if (!m_impl)
        return FALSE;
    const DWORD old = m_impl->exStyle;
    m_impl->exStyle = (old & ~remove) | add;
    LRESULT ignored = 0;
    kvui::HandleControlMessage(m_impl, WM_NULL, 0, 0, &ignored);
    return old != m_impl->exStyle;
}

void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint)
{
    if (!m_impl || !m_impl->widget)
        return;
    // The width and height are clamped at 0, and the height also passes through
    // kvui::ClosedWindowHeight.
    m_impl->widget->setGeometry(x, y, std::max(0, width), kvui::ClosedWindowHeight(m_impl, std::max(0, height)));
    // A hidden window hears of its new size only when shown: its client area follows now.
    kvui::LayOutMenuBar(m_impl);
    if (repaint)
        m_impl->widget->update();
}

void CWnd::MoveWindow(LPCRECT rect, BOOL repaint)
{
    if (rect)
        MoveWindow(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, repaint);
}

BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    if (!m_impl || !m_impl->widget)
        return FALSE;
    QWidget* w = m_impl->widget;
    // The client area's place, as MoveWindow and GetWindowRect count it: the toolkit's move places
    // a framed window's frame, but only once the desktop has told it the frame's size.
    if (!(flags & SWP_NOMOVE))
        w->setGeometry(x, y, w->width(), w->height());
    if (!(flags & SWP_NOSIZE))
        w->resize(std::max(0, cx), kvui::ClosedWindowHeight(m_impl, std::max(0, cy)));
    kvui::LayOutMenuBar(m_impl);
    // Only a null insertAfter raises the window; any other window given here changes nothing in
    // the order.
    if (!(flags & SWP_NOZORDER) && insertAfter == nullptr)
        w->raise();
    // The window is shown or hidden after it is moved and sized.
    if (flags & SWP_SHOWWINDOW)
        ShowWindow(SW_SHOW);
    if (flags & SWP_HIDEWINDOW)
        ShowWindow(SW_HIDE);
    return TRUE;
}

void CWnd::GetWindowRect(LPRECT rect) const
{
    if (!rect)
        return;
    *rect = RECT{0, 0, 0, 0};
    if (!m_impl || !m_impl->widget)
        return;
    QWidget* w = m_impl->widget;
    // A top-level window's rectangle is its client area: the toolkit's frame is
    // the desktop's, and MoveWindow places the same rectangle it reports.
    const QRect r(w->mapToGlobal(QPoint(0, 0)), w->size());
    *rect = RECT{r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
}

namespace {
// The toolkit shows a scroll bar only once its events have run; the rows a list already holds
// tell now whether it will, as the original's list did at once.
bool VerticalBarNeeded(QAbstractScrollArea* area, int clientHeight)
{
    QScrollBar* bar = area->verticalScrollBar();
    // A bar that is already shown, or is forced on, counts at once.
    if (bar->isVisibleTo(area) || area->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn)
        return true;
    auto* tree = qobject_cast<QTreeView*>(area);
    if (!tree || area->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff || !tree->model())
        return false;
    const int rows = tree->model()->rowCount(tree->rootIndex());
    if (rows == 0)
        return false;
    const int header = tree->isHeaderHidden() ? 0 : tree->header()->sizeHint().height();
    // The estimate assumes every row is as tall as the first. For example, 20 rows of 18 px make
    // 360 px, which is more than 300 - 24 = 276, so the bar is needed.
    return static_cast<long long>(rows) * tree->sizeHintForRow(0) > clientHeight - header;
}
}  // namespace

void CWnd::GetClientRect(LPRECT rect) const
{
    if (!rect)
        return;
    *rect = RECT{0, 0, 0, 0};
    if (!m_impl || !m_impl->widget)
        return;
    // The rectangle is measured on the client widget, so a menu bar is never counted.
    QWidget* w = m_impl->ClientWidget();
    QSize size = w->size();
    // The frame and the scroll bars are not the client's; a list's header is.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) {
        const QRect inside = area->contentsRect();
        size = inside.size();
        const bool horizontal = area->horizontalScrollBar()->isVisibleTo(area);
        if (horizontal)
            size.rheight() -= area->horizontalScrollBar()->sizeHint().height();
        // The vertical test gets the height after the horizontal bar is taken off, so both bars
        // can reduce the rectangle.
        if (VerticalBarNeeded(area, size.height()))
            size.rwidth() -= area->verticalScrollBar()->sizeHint().width();
    }
    *rect = RECT{0, 0, std::max(0, size.width()), std::max(0, size.height())};
}

void CWnd::ClientToScreen(LPPOINT point) const
{
    if (!point || !m_impl || !m_impl->widget)
        return;
    // Coordinates are counted from the client widget, so they match what GetClientRect reports.
    const QPoint p = m_impl->ClientWidget()->mapToGlobal(QPoint(point->x, point->y));
    *point = POINT{p.x(), p.y()};
}

void CWnd::ClientToScreen(LPRECT rect) const
{
    if (!rect)
        return;
    // A RECT's left and top, and its right and bottom, are laid out like two POINTs, so each
    // corner is converted in place.
    ClientToScreen(reinterpret_cast<LPPOINT>(&rect->left));
    ClientToScreen(reinterpret_cast<LPPOINT>(&rect->right));
}

void CWnd::ScreenToClient(LPPOINT point) const
{
    if (!point || !m_impl || !m_impl->widget)
        return;
    const QPoint p = m_impl->ClientWidget()->mapFromGlobal(QPoint(point->x, point->y));
    *point = POINT{p.x(), p.y()};
}

void CWnd::ScreenToClient(LPRECT rect) const
{
    if (!rect)
        return;
    ScreenToClient(reinterpret_cast<LPPOINT>(&rect->left));
    ScreenToClient(reinterpret_cast<LPPOINT>(&rect->right));
}

void CWnd::CenterWindow(CWnd* alternateOwner)
{
    if (!m_impl || !m_impl->widget)
        return;
    QWidget* w = m_impl->widget;
    CWnd* owner = alternateOwner ? alternateOwner : GetParent();
    // Without an owner, the window is centered on the primary screen's work area.
    QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    if (owner && owner->m_impl && owner->m_impl->widget) {
        QWidget* o = owner->m_impl->widget;
        area = QRect(o->mapToGlobal(QPoint(0, 0)), o->size());
    }
    QPoint topLeft = area.center() - QPoint(w->width() / 2, w->height() / 2);
    // A child's position is mapped into its parent's coordinates before the move.
    if (!w->isWindow())
        topLeft = w->parentWidget()->mapFromGlobal(topLeft);
    w->move(topLeft);
}

CWnd* CWnd::SetFocus()
{
    // The return value is the window that had the focus before the call.
    CWnd* old = GetFocus();
    if (m_impl && m_impl->widget) {
        QWidget* w = m_impl->widget;
        // The focus goes to the window at once, not when the desktop gets round to it.
        if (w->window()->isVisible() && QApplication::activeWindow() != w->window())
            QApplication::setActiveWindow(w->window());
        w->setFocus(Qt::OtherFocusReason);
    }
    return old;
}

CWnd* CWnd::GetFocus()
{
    // The search walks up from the focused widget to the nearest one with a CWnd, so an inner
    // widget of a control reports that control.
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (CWnd* wnd = CWndImpl::WndOf(w))
            return wnd;
    return nullptr;
}

bool CWnd::IsFocusOfItsWindow() const
{
    if (!m_impl || !m_impl->widget)
        return false;
    // This uses the window's own focus widget, so it can be true even while another window is
    // active.
    for (QWidget* w = m_impl->widget->window()->focusWidget(); w; w = w->parentWidget())
        if (CWnd* wnd = CWndImpl::WndOf(w))
            return wnd == this;
    return false;
}

CWnd* CWnd::WindowFromPoint(POINT point)
{
    for (QWidget* w = QApplication::widgetAt(QPoint(point.x, point.y)); w; w = w->parentWidget())
        if (CWnd* wnd = CWndImpl::WndOf(w))
            return wnd;
    return nullptr;
}

CWnd* CWnd::SetCapture()
{
    CWnd* old = GetCapture();
    // The mouse is grabbed only by a visible window. The return value is the previous holder
    // either way.
    if (m_impl && m_impl->widget && m_impl->widget->isVisible())
        m_impl->widget->grabMouse();
    return old;
}

CWnd* CWnd::GetCapture() { return CWndImpl::WndOf(QWidget::mouseGrabber()); }

void CWnd::SetRedraw(BOOL redraw)
{
    if (!m_impl || !m_impl->widget)
        return;
    // The flag is kept in the implementation as well as on the widget.
    m_impl->redraw = redraw != FALSE;
    m_impl->widget->setUpdatesEnabled(redraw != FALSE);
}

void CWnd::Invalidate(BOOL /*erase*/)
{
    if (!m_impl || !m_impl->widget)
        return;
    m_impl->widget->update();
    // A list or other scrolled control draws its rows in its viewport, which
    // updating the frame around it does not repaint.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(m_impl->widget))
        area->viewport()->update();
}

void CWnd::InvalidateRect(LPCRECT rect, BOOL erase)
{
    if (!rect) {
        Invalidate(erase);
        return;
    }
    if (!m_impl || !m_impl->widget)
        return;
    const QRect part(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
    m_impl->widget->update(part);
    if (auto* area = qobject_cast<QAbstractScrollArea*>(m_impl->widget))
        area->viewport()->update(part.translated(-area->viewport()->mapTo(area, QPoint(0, 0))));
}

void CWnd::UpdateWindow()
{
    // repaint draws at once, without waiting for the event loop, and does nothing for a hidden
    // window.
    if (m_impl && m_impl->widget && m_impl->widget->isVisible())
        m_impl->widget->repaint();
}

BOOL CWnd::RedrawWindow(LPCRECT rect, CRgn* /*region*/, UINT flags)
{
    if (!m_impl || !m_impl->widget)
        return FALSE;
    if (!rect) {
        // Without a rectangle, painting now wins over invalidating.
        if (flags & RDW_UPDATENOW)
            UpdateWindow();
        else if (flags & RDW_INVALIDATE)
            Invalidate(flags & RDW_ERASE);
        return TRUE;
    }
    // Only a visible window that is not a scroll area and asks for RDW_UPDATENOW gets painted at
    // once. Every other case only marks the rectangle, and only with RDW_INVALIDATE.
    if (!(flags & RDW_UPDATENOW) || !m_impl->widget->isVisible() || qobject_cast<QAbstractScrollArea*>(m_impl->widget)) {
        if (flags & RDW_INVALIDATE)
            InvalidateRect(rect, flags & RDW_ERASE);
        return TRUE;
    }
    // Painted before returning, with whatever else of the window waits to be:
    // nothing is posted, so the event loop does not turn once more for it.
    const QRect part(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
    m_impl->widget->repaint(part);
    return TRUE;
}

BOOL CWnd::SetForegroundWindow()
{
    if (!m_impl || !m_impl->widget)
        return FALSE;
    m_impl->widget->window()->raise();
    m_impl->widget->window()->activateWindow();
    return TRUE;
}

void CWnd::BringWindowToTop()
{
    if (m_impl && m_impl->widget)
        m_impl->widget->raise();
}

void CWnd::SetFont(CFont* font, BOOL redraw)
{
    if (!m_impl || !m_impl->widget)
        return;
    // The text is read before the font changes, so it can be put back for the two kinds below.
    const CString text = kvui::GetControlText(m_impl);
    // The CFont pointer is stored as given and is reported back by GetFont and WM_GETFONT.
    m_impl->font = font;
    QWidget* widget = m_impl->widget;
    const QFont wanted = kvui::FontFor(m_impl);
    // A font the widget already shows (its dialog's, inherited) is not set again: that costs a
    // font-change pass over the widget and its children, and a combo box builds its popup for it.
    if (widget->font() != wanted) {
        // KeepChildFonts is called before the widget's font changes.
        kvui::bridge::KeepChildFonts(widget);
        widget->setFont(wanted);
    }
    if (m_impl->kind == ControlKind::Button || m_impl->kind == ControlKind::Static)
        kvui::SetControlText(m_impl, text);  // a symbol face shows the same letters differently
    if (redraw)
        m_impl->widget->update();
}

CFont* CWnd::GetFont() const { return m_impl ? m_impl->font : nullptr; }

// Each call makes a new context, which the caller must hand to ReleaseDC, which deletes it.
CDC* CWnd::GetDC() { return m_impl ? new CClientDC(this) : nullptr; }

int CWnd::ReleaseDC(CDC* dc)
{
    delete dc;
    return 1;
}

BOOL CWnd::PrintWindow(CDC* dc, UINT flags) const
{
    if (!m_impl || !m_impl->widget || !dc)
        return FALSE;
    QPainter* painter = CDCImpl::PainterOf(dc);
    if (!painter)
        return FALSE;
    // The toolkit's windows have no frame of their own to leave out; a menu bar is left out.
    QWidget* w = (flags & PW_CLIENTONLY) ? m_impl->ClientWidget() : m_impl->widget.data();
    w->ensurePolished();
    w->render(painter, QPoint(0, 0), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    // What the window's controls have dropped over it (an open list, a tree drop-down, a popup list:
    // owned windows without a caption) is part of what the user sees there.
    const QPoint origin = w->mapToGlobal(QPoint(0, 0));
    for (QWidget* top : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = top->windowType();
        QWidget* owner = top->parentWidget();
        // Popups, tool windows and frameless windows count as dropped. They are drawn only if
        // visible and owned by the window or by one of its descendants.
        const bool dropped = type == Qt::Popup || type == Qt::Tool || (top->windowFlags() & Qt::FramelessWindowHint);
        if (top == w || !top->isVisible() || !dropped || !owner ||
            (owner != w && !w->isAncestorOf(owner)))
            continue;
        // Each one is drawn at its screen position relative to the window's origin.
        top->render(painter, top->mapToGlobal(QPoint(0, 0)) - origin, QRegion(),
                    QWidget::DrawWindowBackground | QWidget::DrawChildren);
    }
    return TRUE;
}

CMenu* CWnd::GetMenu() const { return m_impl ? m_impl->menu : nullptr; }

void CWnd::MapDialogRect(LPRECT rect) const
{
    if (!rect)
        return;
    // Without a window, a default QFont supplies the units.
    const CSize units = kvui::DialogBaseUnits(m_impl ? kvui::FontFor(m_impl) : QFont());
    // Horizontal dialog units are quarters of the base unit, and vertical ones eighths. For
    // example, with units 8 by 16, left 10 becomes MulDiv(10, 8, 4) = 20 and top 10 becomes
    // MulDiv(10, 16, 8) = 20.
    rect->left = MulDiv(rect->left, units.cx, 4);
    rect->right = MulDiv(rect->right, units.cx, 4);
    rect->top = MulDiv(rect->top, units.cy, 8);
    rect->bottom = MulDiv(rect->bottom, units.cy, 8);
}

BOOL CWnd::GetWindowPlacement(WINDOWPLACEMENT* placement) const
{
    if (!placement || !m_impl || !m_impl->widget)
        return FALSE;
    QWidget* w = m_impl->widget;
    *placement = WINDOWPLACEMENT{};
    placement->length = sizeof(WINDOWPLACEMENT);
    placement->showCmd = w->isMinimized() ? SW_SHOWMINIMIZED : w->isMaximized() ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
    // A minimized or maximized window reports its normal geometry when the toolkit has one.
    // Otherwise it reports its current geometry.
    const QRect normal = w->isWindow() && (w->isMaximized() || w->isMinimized()) && w->normalGeometry().isValid()
                             ? w->normalGeometry()
                             : w->geometry();
    placement->rcNormalPosition = RECT{normal.x(), normal.y(), normal.x() + normal.width(), normal.y() + normal.height()};
    // The minimized and maximized positions are not kept and are always reported as -1, -1.
    placement->ptMinPosition = POINT{-1, -1};
    placement->ptMaxPosition = POINT{-1, -1};
    return TRUE;
}

BOOL CWnd::SetWindowPlacement(const WINDOWPLACEMENT* placement)
{
    if (!placement || !m_impl || !m_impl->widget)
        return FALSE;
    const RECT& r = placement->rcNormalPosition;
    // The normal rectangle is applied first, so the state change below starts from it.
    m_impl->widget->setGeometry(r.left, r.top, std::max(0, static_cast<int>(r.right - r.left)),
                                std::max(0, static_cast<int>(r.bottom - r.top)));
    switch (placement->showCmd) {
    case SW_SHOWMAXIMIZED: m_impl->widget->showMaximized(); break;
    case SW_SHOWMINIMIZED: case SW_MINIMIZE: m_impl->widget->showMinimized(); break;
    case SW_HIDE: break;
    default:
        // Any other command restores only a visible top-level window; a hidden one just gets its
        // geometry.
        if (m_impl->widget->isVisible() && m_impl->widget->isWindow())
            m_impl->widget->showNormal();
        break;
    }
    return TRUE;
}

CString CWnd::GetRuntimeClassName() const
{
    const char* mangled = typeid(*this).name();
    int status = 0;
    // The demangler allocates the readable name, and std::free releases it. If demangling fails,
    // the mangled name is used.
    char* readable = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    CString name = status == 0 && readable ? readable : mangled;
    std::free(readable);
    const int scope = name.ReverseFind(':');
    // Namespaces and enclosing classes are stripped. For example, "ns::CSample" gives "CSample".
    return scope >= 0 ? name.Mid(scope + 1) : name;
}
