/*
 * Sets up the editor's text pane and gives it its own context menu. CreateView creates the pane,
 * then sets the default and selection character format with a face, size and bold mask, and clears
 * the modified flag. WindowProc takes WM_CONTEXTMENU itself: ShowContextMenu builds a menu enabled
 * by the pane's current state, tracks it so the chosen id is returned, and passes that id to
 * RunEditCommand.
 */
#include "QvxRichEditView.h"

#include <cstring>

#include "platform/ui/Hook.h"
#include "platform/ui/MdiFrameWnd.h"
#include "platform/ui/Menu.h"

namespace {
constexpr UINT kUndo = 0xE12B;
constexpr UINT kRedo = 0xE12C;
constexpr UINT kCut = 0xE123;
constexpr UINT kCopy = 0xE122;
constexpr UINT kPaste = 0xE125;
constexpr UINT kSelectAll = 0xE12A;

// Items are always strings; the flag only picks enabled or greyed.
UINT Grey(BOOL enabled) { return MF_STRING | (enabled ? MF_ENABLED : MF_GRAYED); }
}  // namespace

BOOL CQvxRichEditView::CreateView(CWnd* frame, int top)
{
    if (!CreatePane(frame, AFX_IDW_PANE_FIRST, top))
        return FALSE;
    CHARFORMAT format{};
    format.cbSize = sizeof format;
    format.dwMask = CFM_FACE | CFM_SIZE | CFM_BOLD;
    // yHeight is in twips, so 200 is 10 points.
    format.yHeight = 200;
    std::strcpy(format.szFaceName, "Courier New");
    SetDefaultCharFormat(format);
    SetSelectionCharFormat(format);
    SetModify(FALSE);
    return TRUE;
}

void CQvxRichEditView::BuildContextMenu(CMenu& menu)
{
    const BOOL selection = HasSelection();
    menu.CreatePopupMenu();
    menu.AppendMenu(Grey(CanUndo()), kUndo, "Undo");
    menu.AppendMenu(Grey(CanRedo()), kRedo, "Redo");
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(Grey(selection), kCut, "Cut");
    menu.AppendMenu(Grey(selection), kCopy, "Copy");
    menu.AppendMenu(Grey(CanPaste()), kPaste, "Paste");
    menu.AppendMenu(Grey(selection), kDeleteCommand, "Delete");
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(Grey(GetTextLength() > 0), kSelectAll, "Select All");
}

void CQvxRichEditView::ShowContextMenu(CPoint point)
{
    CMenu menu;
    BuildContextMenu(menu);
    // Set while the menu is tracked, so WindowProc does not move the caret when focus returns to
    // the pane.
    m_contextMenuOpen = 1;
    const UINT chosen =
        static_cast<UINT>(menu.TrackPopupMenu(TPM_RETURNCMD | TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, this));
    m_contextMenuOpen = 0;
    if (chosen)
        RunEditCommand(chosen);
}

BOOL CQvxRichEditView::RunEditCommand(UINT id)
{
    switch (id) {
    case kUndo: Undo(); return TRUE;
    case kRedo: Redo(); return TRUE;
    case kCut: Cut(); return TRUE;
    case kCopy: Copy(); return TRUE;
    case kPaste: PastePlain(); return TRUE;
    case kDeleteCommand: Clear(); return TRUE;
    case kSelectAll: SelectAll(); return TRUE;
    default: return FALSE;
    }
}

void CQvxRichEditView::MoveCaretToMouse()
{
    POINT mouse{};
    if (!GetCursorPos(&mouse) || WindowFromPoint(mouse) != this)
        return;  // another window lies over the text, or the mouse is off it
    CPoint point(mouse);
    ScreenToClient(&point);
    const int at = CharFromPos(point);
    // A negative position means no character; otherwise the caret collapses there, dropping any
    // selection.
    if (at >= 0)
        SetSel(at, at);
}

LRESULT CQvxRichEditView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CONTEXTMENU) {
        // The coordinates are cast to short so positions left of or above the primary monitor stay
        // negative.
        ShowContextMenu(CPoint(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))));
        return 1;
    }
    const LRESULT result = CRichEditView::WindowProc(message, wParam, lParam);
    // The focus coming back from the context menu keeps the selection its command works on.
    if (message == WM_SETFOCUS && !m_contextMenuOpen)
        MoveCaretToMouse();
    return result;
}
