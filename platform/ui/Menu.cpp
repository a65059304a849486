/*
 * Keeps each CMenu as an in-memory vector of items, each holding an id, flags, text, an optional
 * submenu and an optional check colour. Win32-style calls edit that vector by position or by
 * command id, and lookups by command id for state, checks and enabling also search popups.
 * TrackPopupMenu builds a temporary QMenu from the items and runs it modally. When scripted mode
 * is on, or a test has queued a choice, it shows nothing, and either way it returns or posts the
 * chosen id. One mutex guards the choice queue and the record of the last tracked menu that the
 * kvtest functions read.
 */
#include "Menu.h"

#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <deque>
#include <mutex>

#include "MsgBox.h"
#include "WndImpl.h"

namespace {
// Guards g_choices and g_lastTracked together.
std::mutex g_choiceMutex;
std::deque<UINT> g_choices;
kvtest::TrackedPopupMenu g_lastTracked;

void NoteTracked(const CMenu& menu, int x, int y)
{
    // The record is built before the lock is taken and holds only top-level item texts and the
    // requested position.
    kvtest::TrackedPopupMenu tracked;
    for (const CMenu::Item& item : menu.GetItems())
        tracked.texts.push_back(item.text);
    tracked.at = CPoint(x, y);
    std::lock_guard<std::mutex> guard(g_choiceMutex);
    g_lastTracked = tracked;
}

// A check mark in the item's own colour; an unchecked item keeps the place empty.
QIcon CheckIcon(COLORREF colour, bool checked)
{
    // A transparent 16 by 16 pixmap gives unchecked items an empty space of the same size, so the
    // texts stay aligned.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    if (checked) {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour)), 2.5));
        painter.drawPolyline(QPolygonF({QPointF(3, 8.5), QPointF(6.5, 12), QPointF(13, 4)}));
    }
    return QIcon(pixmap);
}

// `chosen` points at TrackPopupMenu's local variable. Each action's triggered signal writes its id
// there, and submenus are filled recursively into the same variable.
void Fill(QMenu* menu, const CMenu& source, UINT* chosen)
{
    for (const CMenu::Item& item : source.GetItems()) {
        if (item.flags & MF_SEPARATOR) {
            menu->addSeparator();
        } else if ((item.flags & MF_POPUP) && item.subMenu) {
            Fill(menu->addMenu(kvui::ToQ(item.text)), *item.subMenu, chosen);
        } else {
            QAction* action = menu->addAction(kvui::ToQ(item.text));
            action->setEnabled(!(item.flags & (MF_GRAYED | MF_DISABLED)));
            // Coloured items draw their own mark as an icon, so they are not made checkable, and
            // Qt's own mark never appears beside the icon.
            if (item.hasCheckColour) {
                action->setIcon(CheckIcon(item.checkColour, item.flags & MF_CHECKED));
                action->setIconVisibleInMenu(true);
            } else {
                action->setCheckable(item.flags & MF_CHECKED);
                action->setChecked(item.flags & MF_CHECKED);
            }
            if (item.flags & MFS_DEFAULT) {
                QFont font = action->font();
                font.setBold(true);
                action->setFont(font);
            }
            const UINT id = item.id;
            QObject::connect(action, &QAction::triggered, menu, [chosen, id]() { *chosen = id; });
        }
    }
}
}  // namespace

namespace kvtest {
void QueuePopupMenuChoice(UINT id)
{
    std::lock_guard<std::mutex> guard(g_choiceMutex);
    g_choices.push_back(id);
}

TrackedPopupMenu LastTrackedPopupMenu()
{
    std::lock_guard<std::mutex> guard(g_choiceMutex);
    return g_lastTracked;
}
}  // namespace kvtest

CMenu::~CMenu() = default;

BOOL CMenu::CreatePopupMenu()
{
    // Only a created menu accepts inserts, so CreatePopupMenu must come before AppendMenu or
    // InsertMenu.
    m_items.clear();
    m_created = true;
    return TRUE;
}

BOOL CMenu::DestroyMenu()
{
    // Returns whether the menu had been created.
    const BOOL was = m_created;
    m_items.clear();
    m_created = false;
    return was;
}

BOOL CMenu::AppendMenu(UINT flags, UINT_PTR idOrSubMenu, LPCSTR text)
{
    // Position -1 is out of range for any menu, so InsertMenu appends the item at the end.
    return InsertMenu(static_cast<UINT>(-1), flags | MF_BYPOSITION, idOrSubMenu, text);
}

BOOL CMenu::InsertMenu(UINT position, UINT flags, UINT_PTR idOrSubMenu, LPCSTR text)
{
    if (!m_created)
        return FALSE;
    // A popup item stores id 0 and takes its submenu pointer from `idOrSubMenu`. MF_BYPOSITION is
    // dropped because it only addresses the item and is not part of its state.
    Item item{(flags & MF_POPUP) ? 0u : static_cast<UINT>(idOrSubMenu), flags & ~MF_BYPOSITION, CString(text),
              (flags & MF_POPUP) ? reinterpret_cast<CMenu*>(idOrSubMenu) : nullptr};
    // By command, the item goes before the item with that id. An unknown id or an out-of-range
    // position appends instead, so position 5 in a 3-item menu inserts at 3.
    int index = (flags & MF_BYPOSITION) ? static_cast<int>(position) : IndexOf(position, MF_BYCOMMAND);
    if (index < 0 || index > static_cast<int>(m_items.size()))
        index = static_cast<int>(m_items.size());
    m_items.insert(m_items.begin() + index, item);
    return TRUE;
}

BOOL CMenu::DeleteMenu(UINT position, UINT flags)
{
    const int index = IndexOf(position, flags);
    if (index < 0)
        return FALSE;
    m_items.erase(m_items.begin() + index);
    return TRUE;
}

int CMenu::IndexOf(UINT item, UINT flags) const
{
    // By command, popups and separators are never matched, so a separator's id cannot be found.
    if (flags & MF_BYPOSITION)
        return item < m_items.size() ? static_cast<int>(item) : -1;
    for (size_t i = 0; i < m_items.size(); ++i)
        if (!(m_items[i].flags & (MF_POPUP | MF_SEPARATOR)) && m_items[i].id == item)
            return static_cast<int>(i);
    return -1;
}

CMenu::Item* CMenu::FindItem(UINT item, UINT flags)
{
    // Lookup by position stays on this level. Lookup by command then searches popups depth-first
    // in item order, and the first match wins.
    const int index = IndexOf(item, flags);
    if (index >= 0)
        return &m_items[static_cast<size_t>(index)];
    // By command, as the system does, the items of the popups count too.
    if (flags & MF_BYPOSITION)
        return nullptr;
    for (Item& entry : m_items)
        if ((entry.flags & MF_POPUP) && entry.subMenu)
            if (Item* found = entry.subMenu->FindItem(item, flags))
                return found;
    return nullptr;
}

UINT CMenu::CheckMenuItem(UINT item, UINT check)
{
    // The same word both addresses the item (MF_BYPOSITION) and gives the new state. The result is
    // the previous MF_CHECKED bit, or -1 when the item is missing.
    Item* entry = FindItem(item, check);
    if (!entry)
        return static_cast<UINT>(-1);
    const UINT old = entry->flags & MF_CHECKED;
    entry->flags = (entry->flags & ~MF_CHECKED) | (check & MF_CHECKED);
    return old;
}

UINT CMenu::EnableMenuItem(UINT item, UINT enable)
{
    Item* entry = FindItem(item, enable);
    if (!entry)
        return static_cast<UINT>(-1);
    const UINT old = entry->flags & (MF_GRAYED | MF_DISABLED);
    entry->flags = (entry->flags & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
    return old;
}

// An uncreated menu reports -1 rather than 0.
int CMenu::GetMenuItemCount() const { return m_created ? static_cast<int>(m_items.size()) : -1; }

UINT CMenu::GetMenuItemID(int position) const
{
    if (position < 0 || position >= static_cast<int>(m_items.size()))
        return static_cast<UINT>(-1);
    const Item& item = m_items[static_cast<size_t>(position)];
    // A popup gives -1, a separator gives 0, and any other item gives its id.
    return item.flags & MF_POPUP ? static_cast<UINT>(-1) : item.flags & MF_SEPARATOR ? 0 : item.id;
}

int CMenu::GetMenuString(UINT item, CString& text, UINT flags) const
{
    const int index = IndexOf(item, flags);
    // Only this level is searched. A missing item gives an empty text and a length of 0.
    text = index < 0 ? CString() : m_items[static_cast<size_t>(index)].text;
    return text.GetLength();
}

UINT CMenu::GetMenuState(UINT item, UINT flags) const
{
    // FindItem is not const, but the item is only read here.
    const Item* entry = const_cast<CMenu*>(this)->FindItem(item, flags);
    return entry ? entry->flags : static_cast<UINT>(-1);
}

CMenu* CMenu::GetSubMenu(int position) const
{
    if (position < 0 || position >= static_cast<int>(m_items.size()))
        return nullptr;
    return m_items[static_cast<size_t>(position)].subMenu;
}

BOOL CMenu::SetDefaultItem(UINT item, BOOL byPosition)
{
    // Passing -1 clears the default without choosing a new one; an unknown item gives FALSE and
    // leaves the current default unchanged.
    Item* chosen = item == static_cast<UINT>(-1) ? nullptr : FindItem(item, byPosition ? MF_BYPOSITION : MF_BYCOMMAND);
    if (!chosen && item != static_cast<UINT>(-1))
        return FALSE;
    for (Item& entry : m_items)
        entry.flags &= ~MFS_DEFAULT;
    if (chosen)
        chosen->flags |= MFS_DEFAULT;
    return TRUE;
}

UINT CMenu::GetDefaultItem(UINT, BOOL byPosition) const
{
    // The first item marked default on this level wins; the first parameter is ignored.
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].flags & MFS_DEFAULT)
            return byPosition ? static_cast<UINT>(i) : m_items[i].id;
    return static_cast<UINT>(-1);
}

BOOL CMenu::SetCheckColour(UINT item, UINT flags, COLORREF colour)
{
    Item* entry = FindItem(item, flags);
    if (!entry)
        return FALSE;
    entry->hasCheckColour = true;
    entry->checkColour = colour;
    return TRUE;
}

BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* wnd, LPCRECT /*rect*/)
{
    if (!m_created)
        return FALSE;
    NoteTracked(*this, x, y);
    UINT chosen = 0;
    // A queued choice is taken first-in, first-out, and counts as scripted. Scripted mode with
    // nothing queued leaves `chosen` at 0.
    bool scripted = AfxIsScriptedMode();
    {
        std::lock_guard<std::mutex> guard(g_choiceMutex);
        if (!g_choices.empty()) {
            chosen = g_choices.front();
            g_choices.pop_front();
            scripted = true;
        }
    }
    if (!scripted) {
        // exec blocks until the menu closes. Dismissing it leaves `chosen` at 0, and the stack
        // QMenu with its actions is destroyed on return.
        QMenu menu;
        Fill(&menu, *this, &chosen);
        menu.exec(QPoint(x, y));
    }
    // With TPM_RETURNCMD, the id itself is returned (0 when nothing was chosen) and no message is
    // sent.
    if (flags & TPM_RETURNCMD)
        return static_cast<BOOL>(chosen);
    if (chosen && wnd && !(flags & TPM_NONOTIFY))
        wnd->PostMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(chosen), 0), 0);
    return chosen ? TRUE : FALSE;
}
