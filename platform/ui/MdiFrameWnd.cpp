/*
 * Builds the MDI frame on Qt widgets. RecalcLayout stacks the menu bar, toolbar, MDI client and
 * status bar from top to bottom. The menu bar is rebuilt from the installed CMenu; each of its
 * popups runs the frame's OnInitMenuPopup and update handlers whenever it opens, and a chosen item
 * reaches WindowProc as WM_COMMAND through kvui::RunAfterMenu. The frame tracks its MDI children
 * and the active one for cascading and tiling, and it refreshes toolbar buttons on a timer and
 * after each command. The kvtest functions drive any window's menu bar by item-text paths, the way
 * a user would.
 */
#include "MdiFrameWnd.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>

#include "MdiChildFramePrivate.h"
#include "Menu.h"
#include "MenuCommand.h"
#include "ResourceText.h"
#include "StatusBar.h"
#include "StringTable.h"
#include "ToolBar.h"
#include "ControlWidgets.h"
#include "MenuBarMnemonicFilter.h"
#include "WndImpl.h"

// The toolkit's own test library offers a key to the window's shortcuts this way (its
// focus widget first, then the shortcut map), as a key from the window system is offered.
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* receiver, ulong timestamp, int key,
                                               Qt::KeyboardModifiers modifiers, const QString& text,
                                               bool autoRepeat, ushort count);
QT_END_NAMESPACE

namespace {
// Fixed pixel heights for the bars, and the offset between cascaded children.
constexpr int kToolBarHeight = 28;
constexpr int kStatusBarHeight = 22;
constexpr int kCascadeStep = 24;
// The toolbar's buttons follow their update handlers at this pace, as menus do when they
// open: on the status bar lamp's beat, so a program at rest wakes for both at once. A
// command of the frame updates them as soon as it has run.
constexpr UINT_PTR kIdleUpdateTimer = CMDIFrameWnd::kToolBarUpdateTimer;
constexpr UINT kIdleUpdateMs = 500;
}  // namespace

namespace {
// Shown, or to be shown with the frame: not hidden by itself.
bool NotHidden(CWnd* bar)
{
    // A null bar, or one without a widget, counts as hidden and takes no space.
    CWndImpl* impl = bar ? bar->GetImpl() : nullptr;
    return impl && impl->widget && !impl->widget->isHidden();
}

std::vector<UINT> ToolBarCommandIds(const CToolBar& bar)
{
    std::vector<UINT> ids;
    // Only items that carry a button give an id; other items are skipped.
    if (auto* widget = WidgetAs<kvui::KvToolBar>(&bar))
        for (const auto& item : widget->items)
            if (item.button)
                ids.push_back(item.id);
    return ids;
}
}  // namespace

struct CMDIFrameWnd::MenuBar {
    // QPointer becomes null if the bar widget is deleted with the frame's widget, so later code
    // never touches a dead bar.
    QPointer<QMenuBar> bar;
    CMenu* menu = nullptr;
};

BEGIN_MESSAGE_MAP(CMDIFrameWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_SIZE()
END_MESSAGE_MAP()

CMDIFrameWnd::CMDIFrameWnd() : m_menuBar(new MenuBar) {}

CMDIFrameWnd::~CMDIFrameWnd()
{
    // The window is destroyed while m_menuBar still exists, so anything running during destruction
    // can still read it.
    if (GetSafeHwnd())
        DestroyWindow();
    delete m_menuBar;
}

BOOL CMDIFrameWnd::LoadFrame(UINT resourceId, DWORD style, CWnd* parent)
{
    CString title;
    AfxLoadString(resourceId, title);
    // The string may hold several newline-separated fields, and only the first is the title;
    // "Editor\nDoc" gives "Editor".
    const int cut = title.Find('\n');
    if (cut >= 0)
        title = title.Left(cut);
    // WS_CHILD is stripped so the frame is always top-level; its first size is 800 by 600.
    if (!CreateEx(0, nullptr, title, style & ~WS_CHILD, CRect(0, 0, 800, 600), parent, 0))
        return FALSE;
    AfxSetWindowIcon(this, resourceId);
    return TRUE;
}

int CMDIFrameWnd::OnCreate(LPCREATESTRUCT)
{
    CRect client;
    GetClientRect(&client);
    // The client starts over the whole client rect, and RecalcLayout later shrinks it between the
    // bars. Returning -1 aborts creation.
    if (!MDIClientObject().Create(nullptr, "", WS_CHILD | WS_VISIBLE, client, this, AFX_IDW_PANE_FIRST))
        return -1;
    SetTimer(kIdleUpdateTimer, kIdleUpdateMs);
    return 0;
}

void CMDIFrameWnd::OnSize(UINT, int, int) { RecalcLayout(); }

LRESULT CMDIFrameWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER && wParam == kIdleUpdateTimer) {
        UpdateToolBarButtons();
        return 0;
    }
    if (message == WM_COMMAND) {
        // After the command, from the loop: a command may close the frame itself.
        if (CWndImpl* impl = GetImpl(); impl && impl->widget)
            QTimer::singleShot(0, impl->widget, [this] { UpdateToolBarButtons(); });
        return CWnd::WindowProc(message, wParam, lParam);
    }
    // The cascade and tile messages are handled here and never reach CWnd.
    if (message == WM_MDICASCADE) {
        MDICascade();
        return 0;
    }
    if (message == WM_MDITILE) {
        MDITile();
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

void CMDIFrameWnd::RecalcLayout()
{
    CWndImpl* impl = GetImpl();
    if (!impl || !impl->widget)
        return;
    const int width = impl->widget->width();
    const int height = impl->widget->height();
    // `top` grows as each bar is placed. With a menu bar hint of 24, the toolbar covers 24 to 52
    // and the client starts at 52.
    int top = 0;
    if (m_menuBar->bar) {
        const int barHeight = m_menuBar->bar->sizeHint().height();
        m_menuBar->bar->setGeometry(0, 0, width, barHeight);
        top = barHeight;
    }
    // A bar counts unless it was hidden itself: the frame may not be shown yet.
    if (CWnd* toolBar = GetDlgItem(AFX_IDW_TOOLBAR); NotHidden(toolBar)) {
        toolBar->MoveWindow(0, top, width, kToolBarHeight);
        top += kToolBarHeight;
    }
    // With a height of 600, the status bar sits at 578, and the client gets 578 - 52 = 526.
    int bottom = height;
    if (CWnd* statusBar = GetDlgItem(AFX_IDW_STATUS_BAR); NotHidden(statusBar)) {
        bottom -= kStatusBarHeight;
        statusBar->MoveWindow(0, bottom, width, kStatusBarHeight);
    }
    if (MDIClientObject().GetSafeHwnd())
        MDIClientObject().MoveWindow(0, top, width, std::max(0, bottom - top));
}

void CMDIFrameWnd::SetMessageText(LPCSTR text)
{
    // A child with the status-bar id that is not a CStatusBar is ignored.
    if (auto* bar = dynamic_cast<CStatusBar*>(GetDlgItem(AFX_IDW_STATUS_BAR)))
        bar->SetPaneText(0, text);
}

void CMDIFrameWnd::UpdateCommandUI(CCmdUI& ui) { AfxDoUpdateCmdUI(this, ui); }

void CMDIFrameWnd::UpdateToolBarButtons()
{
    auto* bar = dynamic_cast<CToolBar*>(GetDlgItem(AFX_IDW_TOOLBAR));
    if (!bar)
        return;
    for (UINT id : ToolBarCommandIds(*bar)) {
        // Each id gets a fresh CCmdUI, so a handler that does not touch it leaves the CCmdUI's
        // starting state.
        CCmdUI ui(id);
        UpdateCommandUI(ui);
        bar->EnableButton(id, ui.m_enabled);
    }
}

namespace {
void FillMenu(CMDIFrameWnd* frame, QMenu* target, CMenu* source);

void UpdateActions(CMDIFrameWnd* frame, QMenu* menu)
{
    for (QAction* action : menu->actions()) {
        const QVariant id = action->data();
        // Actions without an id and submenu titles are skipped; submenus are updated when they
        // open themselves.
        if (!id.isValid() || action->menu())
            continue;
        CCmdUI ui(id.toUInt());
        frame->UpdateCommandUI(ui);
        action->setEnabled(ui.m_enabled);
        // An item whose handler sets no check becomes uncheckable, so a stale check mark never
        // remains.
        action->setCheckable(ui.m_check != 0);
        action->setChecked(ui.m_check != 0);
        // The text is replaced only when the handler changed it, so the item otherwise keeps its
        // menu text.
        if (ui.m_textChanged)
            action->setText(kvui::ToQ(ui.m_text));
    }
}

void FillItems(CMDIFrameWnd* frame, QMenu* target, CMenu* source)
{
    for (const CMenu::Item& item : source->GetItems()) {
        if (item.flags & MF_SEPARATOR) {
            target->addSeparator();
        } else if ((item.flags & MF_POPUP) && item.subMenu) {
            FillMenu(frame, target->addMenu(kvui::ToQ(item.text)), item.subMenu);
        } else {
            QAction* action = target->addAction(kvui::ToQ(item.text));
            // The id is stored in the action so UpdateActions can ask the handlers about it each
            // time the menu opens.
            action->setData(item.id);
            const UINT id = item.id;
            // The frame is captured as a raw pointer. The command is handed to kvui::RunAfterMenu
            // with the frame's widget, and GetSafeHwnd stops it if the frame's window is gone by
            // then. AfxCallWndProc passes it through WindowProc, which also schedules the toolbar
            // update.
            QObject::connect(action, &QAction::triggered, target, [frame, id]() {
                kvui::RunAfterMenu(frame->GetImpl() ? frame->GetImpl()->widget.data() : nullptr, [frame, id]() {
                    if (frame->GetSafeHwnd())
                        AfxCallWndProc(frame, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), 0), 0);
                });
            });
            // Hovering an item shows its string-table prompt in status pane 0, and aboutToHide
            // below restores the idle text.
            QObject::connect(action, &QAction::hovered, target,
                             [frame, id]() { frame->SetMessageText(AfxGetCommandPrompt(id)); });
        }
    }
}

void FillMenu(CMDIFrameWnd* frame, QMenu* target, CMenu* source)
{
    FillItems(frame, target, source);
    QObject::connect(target, &QMenu::aboutToShow, target, [frame, target, source]() {
        // Ids and texts are copied before OnInitMenuPopup so a change can be detected afterwards;
        // flag changes alone cause no rebuild. If the handler appends a recent-file item, the
        // sizes differ, and the menu is cleared and refilled.
        std::vector<std::pair<UINT, CString>> before;
        for (const CMenu::Item& item : source->GetItems())
            before.emplace_back(item.id, item.text);
        frame->OnInitMenuPopup(source);
        bool changed = source->GetItems().size() != before.size();
        for (size_t i = 0; !changed && i < before.size(); ++i)
            changed = source->GetItems()[i].id != before[i].first || source->GetItems()[i].text != before[i].second;
        if (changed) {  // the frame changed the items: the menu shows them anew
            target->clear();
            FillItems(frame, target, source);
        }
        // The update runs after any refill, so newly built actions also get their enabled, checked
        // and text state.
        UpdateActions(frame, target);
    });
    QObject::connect(target, &QMenu::aboutToHide, target, [frame]() { frame->SetMessageText(kIdleMessage); });
}
}  // namespace

BOOL CMDIFrameWnd::SetMenu(CMenu* menu)
{
    CWndImpl* impl = GetImpl();
    if (!impl)
        return FALSE;
    // Both the window impl and the menu bar record the same menu, which the caller still owns.
    impl->menu = menu;
    m_menuBar->menu = menu;
    DrawMenuBar();
    return TRUE;
}

void CMDIFrameWnd::DrawMenuBar()
{
    CWndImpl* impl = GetImpl();
    if (!impl || !impl->widget)
        return;
    if (QMenuBar* old = m_menuBar->bar.data()) {
        // A menu command may be rebuilding the bar from inside one of its actions.
        old->hide();
        // Unparenting stops BarOf, which searches direct children only, from finding the old bar
        // before deleteLater removes it.
        old->setParent(nullptr);
        old->deleteLater();
    }
    m_menuBar->bar = nullptr;
    if (CMenu* menu = m_menuBar->menu) {
        auto* bar = new QMenuBar(impl->widget);
        // The bar stays a widget inside the window rather than a platform-wide bar, so
        // RecalcLayout can place it.
        bar->setNativeMenuBar(false);
        for (const CMenu::Item& item : menu->GetItems()) {
            // Only popup items become bar titles; plain command items at the top level are not
            // shown.
            if ((item.flags & MF_POPUP) && item.subMenu)
                FillMenu(this, bar->addMenu(kvui::ToQ(item.text)), item.subMenu);
        }
        kvui::HandleMenuBarMnemonics(bar);
        bar->show();
        m_menuBar->bar = bar;
    }
    // The layout is redone even when the menu was removed, so the client reclaims the space.
    RecalcLayout();
}

void CMDIFrameWnd::AddMDIChild(CMDIChildWnd* child)
{
    // The newest child becomes active but is not raised or focused here; duplicates are not
    // checked.
    m_children.push_back(child);
    m_active = child;
}

void CMDIFrameWnd::RemoveMDIChild(CMDIChildWnd* child)
{
    // std::erase removes every occurrence. An active child that is removed hands activity to the
    // most recently added child that remains.
    std::erase(m_children, child);
    if (m_active == child)
        m_active = m_children.empty() ? nullptr : m_children.back();
}

void CMDIFrameWnd::MDIActivate(CMDIChildWnd* child)
{
    // A child not registered with this frame is ignored.
    if (!child || std::find(m_children.begin(), m_children.end(), child) == m_children.end())
        return;
    m_active = child;
    child->BringWindowToTop();
    child->ShowWindow(SW_SHOW);
    child->SetFocus();  // the activated child takes the keyboard, as its WM_SETFOCUS passes it on
}

void CMDIFrameWnd::MDICascade()
{
    CRect client;
    GetMDIClient()->GetClientRect(&client);
    // Each window gets two thirds of the client. With a 900 by 600 client and 3 children, the
    // inactive ones go to (0,0) and (24,24), and the active one goes to (48,48) at 600 by 400.
    const int width = client.Width() * 2 / 3;
    const int height = client.Height() * 2 / 3;
    int step = 0;
    for (CMDIChildWnd* child : m_children) {
        if (child == m_active)
            continue;
        child->MoveWindow(step * kCascadeStep, step * kCascadeStep, width, height);
        child->BringWindowToTop();
        ++step;
    }
    if (m_active) {  // the active child ends on top, last in the cascade
        m_active->MoveWindow(step * kCascadeStep, step * kCascadeStep, width, height);
        m_active->BringWindowToTop();
    }
}

void CMDIFrameWnd::MDITile()
{
    const int count = static_cast<int>(m_children.size());
    if (count == 0)
        return;
    CRect client;
    GetMDIClient()->GetClientRect(&client);
    int columns = 1;
    // `columns` is the smallest number whose square reaches `count`, and `rows` is rounded up.
    // Five children give 3 columns and 2 rows.
    while (columns * columns < count)
        ++columns;
    const int rows = (count + columns - 1) / columns;
    for (int i = 0; i < count; ++i) {
        const int row = i / columns;
        const int inRow = row == rows - 1 ? count - row * columns : columns;  // the last row shares its width
        const int column = i % columns;
        // Edges come from column / inRow times the width, so each window starts where its
        // neighbour ended and rounding leaves no gaps. With 5 children, the last row has 5 - 3 = 2
        // windows of half the width each.
        const int x = client.Width() * column / inRow;
        const int nextX = client.Width() * (column + 1) / inRow;
        const int y = client.Height() * row / rows;
        const int nextY = client.Height() * (row + 1) / rows;
        m_children[static_cast<size_t>(i)]->MoveWindow(x, y, nextX - x, nextY - y);
    }
}

CMDIChildWnd::~CMDIChildWnd()
{
    // The child unregisters so that the frame holds no dangling pointer. DestroyWindow nulls
    // m_frame first, so the child is not removed twice.
    if (m_frame)
        m_frame->RemoveMDIChild(this);
}

BOOL CMDIChildWnd::Create(LPCSTR title, DWORD style, const RECT& rect, CMDIFrameWnd* frame)
{
    // The MDI client must already exist, so the frame must have been created first.
    if (!frame || !frame->GetMDIClient()->GetSafeHwnd())
        return FALSE;
    if (!CWnd::Create(nullptr, title, style | WS_CHILD, rect, frame->GetMDIClient(), 0))
        return FALSE;
    kvui::FrameMdiChild(GetImpl());
    m_frame = frame;
    // Registration makes the new child active without raising or focusing it.
    frame->AddMDIChild(this);
    return TRUE;
}

void CMDIChildWnd::MDIActivate()
{
    if (m_frame)
        m_frame->MDIActivate(this);
}

BOOL CMDIChildWnd::DestroyWindow()
{
    if (m_frame) {
        m_frame->RemoveMDIChild(this);
        m_frame = nullptr;
    }
    return CWnd::DestroyWindow();
}

namespace kvtest {
namespace {
QMenuBar* BarOf(CWnd* frame)
{
    CWndImpl* impl = frame ? frame->GetImpl() : nullptr;
    // Only a direct child counts, which excludes a bar that DrawMenuBar has just unparented and
    // any menu bar nested inside child widgets.
    return impl && impl->widget ? impl->widget->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

QAction* FindAction(CWnd* frame, const char* path, bool update)
{
    QMenuBar* bar = BarOf(frame);
    if (!bar)
        return nullptr;
    // Parts are matched exactly, ampersands included. For "&File|&Demo", "&File" is found in the
    // bar, and "&Demo" is found among its menu's actions.
    const QStringList parts = kvui::ToQ(path).split('|');
    QList<QAction*> actions = bar->actions();
    QAction* found = nullptr;
    for (const QString& part : parts) {
        found = nullptr;
        for (QAction* action : actions)
            if (action->text() == part) {
                found = action;
                break;
            }
        if (!found)
            return nullptr;
        if (QMenu* menu = found->menu()) {
            // Emitting aboutToShow runs FillMenu's handler without showing the menu. That handler
            // may rebuild the actions, so the action list is read only afterwards.
            if (update)
                emit menu->aboutToShow();
            actions = menu->actions();
        }
    }
    return found;
}
}  // namespace

BOOL ChooseMenuItem(CWnd* frame, const char* path)
{
    QAction* action = FindAction(frame, path, true);
    // A submenu title, a missing item or a greyed item gives FALSE. trigger() emits triggered,
    // which reaches kvui::RunAfterMenu the same way a click does.
    if (!action || action->menu() || !action->isEnabled())
        return FALSE;
    action->trigger();
    kvui::RunChosenMenuCommands();
    return TRUE;
}

BOOL ChooseMenuItemByKeys(CWnd* frame, const char* path)
{
    QAction* found = FindAction(frame, path, true);
    QPointer<QMenu> menu = found ? qobject_cast<QMenu*>(found->parent()) : nullptr;
    if (!menu)
        return FALSE;
    const QString text = found->text();
    // Popping up emits aboutToShow again, and that may replace the actions, so the item is looked
    // up again by text; the last match wins.
    menu->popup(QPoint(0, 0));  // may fill the menu anew
    QAction* action = nullptr;
    for (QAction* candidate : menu->actions())
        if (candidate->text() == text)
            action = candidate;
    if (!action || action->menu() || !action->isEnabled())
        return FALSE;
    menu->setActiveAction(action);
    // Return is sent to the menu with the item active, so the menu itself triggers it.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(menu, &press);
    return TRUE;
}

int MenuItemState(CWnd* frame, const char* path, int* checked)
{
    // Passing `true` runs the update handlers first, so the state matches what an open menu would
    // show.
    QAction* action = FindAction(frame, path, true);
    if (!action)
        return -1;
    if (checked)
        *checked = action->isChecked() ? 1 : 0;
    return action->isEnabled() ? 1 : 0;
}

std::vector<CString> MenuBarTexts(CWnd* frame)
{
    std::vector<CString> texts;
    if (QMenuBar* bar = BarOf(frame))
        for (QAction* action : bar->actions())
            texts.push_back(kvui::FromQ(action->text()));
    return texts;
}

BOOL HoverMenuItem(CWnd* frame, const char* path)
{
    QAction* action = FindAction(frame, path, true);
    if (!action)
        return FALSE;
    // hover() emits hovered, which shows the item's prompt in the status bar.
    action->hover();
    return TRUE;
}

namespace {
QAction* OpenTitle(CWnd* frame)
{
    QMenuBar* bar = BarOf(frame);
    QAction* title = bar ? bar->activeAction() : nullptr;
    // The bar's active title counts only while its menu is actually visible.
    return title && title->menu() && title->menu()->isVisible() ? title : nullptr;
}
}  // namespace

void PressMenuKey(CWnd* frame, UINT vk, bool alt)
{
    // With `alt`, Alt is first pressed alone. That inner call has vk equal to VK_MENU, so it does
    // not recurse again.
    if (alt && vk != VK_MENU)
        PressMenuKey(frame, VK_MENU, true);
    QWidget* target = QApplication::activePopupWidget();
    if (!target) {
        CWndImpl* impl = frame ? frame->GetImpl() : nullptr;
        QWidget* window = impl && impl->widget ? impl->widget->window() : nullptr;
        target = window && window->focusWidget() ? window->focusWidget() : window;
    }
    if (!target)
        return;
    int key = Qt::Key_unknown;
    QString text;
    // Letters map onto Qt's key range, and their text is lower case: 'F' (70) becomes 'f' (102).
    // Keys not handled here are sent as Key_unknown with no text.
    if (vk >= 'A' && vk <= 'Z') {
        key = Qt::Key_A + static_cast<int>(vk - 'A');
        text = QString(QChar(static_cast<int>(vk + 32)));
    } else if (vk == VK_RETURN) {
        key = Qt::Key_Return;
        text = "\r";
    } else if (vk == VK_ESCAPE) {
        key = Qt::Key_Escape;
    } else if (vk == VK_MENU) {
        key = Qt::Key_Alt;
    }
    const Qt::KeyboardModifiers modifiers = alt ? Qt::AltModifier : Qt::NoModifier;
    // Unless a shortcut (a control's mnemonic) takes the key, the focus gets it.
    if (!qt_sendShortcutOverrideEvent(target, 0, key, modifiers, text, false, 1)) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
        QApplication::sendEvent(target, &release);
    }
    // This call follows every key, so a command chosen by a key is handed on before the function
    // returns.
    kvui::RunChosenMenuCommands();
}

CString OpenMenuTitle(CWnd* frame)
{
    QAction* title = OpenTitle(frame);
    return title ? kvui::FromQ(title->text()) : CString();
}

CString HighlightedMenuItem(CWnd* frame)
{
    QAction* title = OpenTitle(frame);
    // An empty CString means no menu is open or no item is highlighted.
    QAction* item = title ? title->menu()->activeAction() : nullptr;
    return item ? kvui::FromQ(item->text()) : CString();
}
}  // namespace kvtest
