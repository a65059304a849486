/*
 * Keeps the main frame's open program editors in a list and runs the editor menu's commands over
 * them. Attach must come first: it binds the frame, a transfers object over the frame's backup
 * tool, the Find dialog's registered message and the recent-files list. Editors are made by
 * MakeEditor and added to the tail only once they have opened. Walks over all editors go through
 * Snapshot, a copy of the pointers, because closing an editor can take it out of the list during
 * the walk, which is why each step checks Contains first.
 */
#include "QvxEditorFrameList.h"

#include <algorithm>

#include "QvxBackupEditorTransfers.h"
#include "QvxEditorFrame.h"
#include "app/MainFrame.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/FindReplaceDialog.h"
#include "platform/ui/HelpContext.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MsgBox.h"

namespace {
// Each label is paired with its pattern, every part ends in '|' and the whole in '||'; the first
// pair, shown first, takes both .txt and .bk.
constexpr const char* kOpenFilter =
    "All Editor Files (*.txt;*.bk)|*.txt;*.bk|Text Files (*.txt)|*.txt|Backup Files (*.bk)|*.bk|All Files (*.*)|*.*||";
}  // namespace

CQvxEditorFrameList::~CQvxEditorFrameList()
{
    // Editors still open when the main frame goes are destroyed with its windows, after this list.
    for (CQvxEditorFrame* editor : Snapshot(static_cast<size_t>(GetCount())))
        editor->DetachList();
}

void CQvxEditorFrameList::Attach(CMainFrame* frame)
{
    m_frame = frame;
    // m_backupTransfers owns the object; m_transfers starts as the same pointer and SetTransfers
    // can swap it and later set it back.
    m_backupTransfers = std::make_unique<CQvxBackupEditorTransfers>(frame->GetBackupTool());
    m_transfers = m_backupTransfers.get();
    // Editors read this id through GetFindMessage to tell the Find dialog's notifications from
    // other messages.
    m_findMessage = RegisterWindowMessage("commdlg_FindReplace");
    // Recent-file commands take ids from ID_EDITOR_RECENT_FIRST up; six entries fill 10124 to
    // 10129, exactly ID_EDITOR_RECENT_LAST.
    m_recent.SetFirstId(ID_EDITOR_RECENT_FIRST);
    m_recent.SetMaximum(6);
    m_recent.Load();
}

// Creates the window but neither lists nor shows it. On failure the editor is freed either way: a
// window that exists is destroyed, which deletes the object through PostNcDestroy; one that never
// got a window is deleted directly, since PostNcDestroy would never run for it.
CQvxEditorFrame* CQvxEditorFrameList::MakeEditor(const char* name)
{
    auto* editor = new CQvxEditorFrame(this);
    // Without a frame (Attach not yet called), creation counts as a failure.
    if (!m_frame || !editor->CreateEditor(m_frame, name)) {
        if (editor->GetSafeHwnd())
            editor->DestroyWindow();  // deletes it
        else
            delete editor;
        AfxMessageBox("ERROR: Could not create editor window.", MB_OK | MB_ICONERROR,
                      static_cast<UINT>(CQvxEditorFrame::kHelpId));
        return nullptr;
    }
    return editor;
}

CQvxEditorFrame* CQvxEditorFrameList::NewEditor()
{
    CString name;
    if (m_frame)
        m_frame->MakeNewEditorFileName(name);
    CQvxEditorFrame* editor = MakeEditor(name);
    if (!editor)
        return nullptr;
    AddTail(editor);
    editor->ShowWindow(SW_SHOW);
    editor->MDIActivate();
    // m_frame cannot be null here: MakeEditor returns an editor only when a frame is set.
    m_frame->DrawMenuBar();
    return editor;
}

// The window is made before the file is chosen, so a cancelled dialog or an unreadable file must
// destroy it again.
CQvxEditorFrame* CQvxEditorFrameList::OpenEditor(const char* path, int flag)
{
    CQvxEditorFrame* editor = MakeEditor("");
    if (!editor)
        return nullptr;
    CString chosen = path ? path : "";
    if (flag) {
        CHelpContextScope help(static_cast<SHORT>(CQvxEditorFrame::kHelpId));
        CFileDialog dialog(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, kOpenFilter, m_frame);
        chosen = dialog.DoModal() == IDOK ? dialog.GetPathName() : CString();
    }
    // An empty path, from Cancel or from a null path with flag 0, ends the open without a message;
    // OpenFile reports its own errors.
    if (chosen.IsEmpty() || !editor->OpenFile(chosen)) {
        // The editor was never added to the list, so it needs no Remove.
        editor->DestroyWindow();
        return nullptr;
    }
    AddTail(editor);
    editor->ShowWindow(SW_SHOW);
    editor->MDIActivate();
    // Only a file that actually opened enters the recent list.
    AddRecentFile(chosen);
    m_frame->DrawMenuBar();
    return editor;
}

void CQvxEditorFrameList::AddRecentFile(const char* path)
{
    m_recent.Add(path, 1);
    // Saved after every addition, so the stored list follows each open.
    m_recent.Save();
}

// Runs each editor's Save command in list order; the results are ignored and the method always
// returns 1.
int CQvxEditorFrameList::SaveAll()
{
    for (CQvxEditorFrame* editor : Snapshot(static_cast<size_t>(GetCount())))
        editor->SaveCommand();
    return 1;
}

int CQvxEditorFrameList::CloseAll()
{
    for (CQvxEditorFrame* editor : Snapshot(static_cast<size_t>(GetCount()))) {
        // An earlier close in this walk may already have taken this editor out of the list.
        if (!Contains(editor))
            continue;
        if (!editor->IsCloseConfirmed() && !editor->CanClose())
            return 0;
        // The mark is set before WM_CLOSE so the close handler asks nothing more.
        editor->MarkCloseConfirmed();
        editor->SendMessage(WM_CLOSE);
        // A busy editor refuses even a confirmed close: the walk stops there.
        if (Contains(editor))
            return 0;
    }
    return 1;
}

int CQvxEditorFrameList::AskAllToClose()
{
    for (CQvxEditorFrame* editor : Snapshot(static_cast<size_t>(GetCount()))) {
        // A refusal anywhere takes the answers given so far back: nothing closes.
        const bool busy = editor->IsBusy();
        if (busy)
            editor->RefuseBusyClose();
        if (busy || !editor->CanClose()) {
            ForgetCloseAnswers();
            return 0;
        }
        editor->MarkCloseConfirmed();
    }
    return 1;
}

void CQvxEditorFrameList::ForgetCloseAnswers()
{
    for (CQvxEditorFrame* editor : Snapshot(static_cast<size_t>(GetCount())))
        editor->MarkCloseConfirmed(0);
}

bool CQvxEditorFrameList::Contains(const CQvxEditorFrame* editor) const
{
    return Find(const_cast<CQvxEditorFrame*>(editor)) != nullptr;
}

void CQvxEditorFrameList::Remove(CQvxEditorFrame* editor)
{
    if (POSITION pos = Find(editor))
        RemoveAt(pos);
}

// Callers pass GetCount(), so the copy is the whole list, and it stays usable while closes remove
// entries from the real list.
std::vector<CQvxEditorFrame*> CQvxEditorFrameList::Snapshot(size_t count) const
{
    std::vector<CQvxEditorFrame*> editors;
    for (POSITION pos = GetHeadPosition(); pos && editors.size() < count;)
        editors.push_back(GetNext(pos));
    return editors;
}

CQvxEditorFrame* CQvxEditorFrameList::ActiveEditor() const
{
    // The active MDI child may be another kind of window, which dynamic_cast turns into null; an
    // editor not in this list is ignored as well.
    auto* active = m_frame ? dynamic_cast<CQvxEditorFrame*>(m_frame->MDIGetActive()) : nullptr;
    return active && Contains(active) ? active : nullptr;
}

BOOL CQvxEditorFrameList::OnCommand(UINT id)
{
    switch (id) {
    case ID_EDITOR_NEW: NewEditor(); return TRUE;
    case ID_EDITOR_OPEN: OpenEditor(nullptr, 1); return TRUE;
    case ID_EDITOR_SAVE:
    case ID_EDITOR_SAVE_AS:
        if (CQvxEditorFrame* editor = ActiveEditor())
            editor->SendMessage(WM_COMMAND, id);
        return TRUE;
    case ID_EDITOR_SAVE_ALL: SaveAll(); return TRUE;
    case ID_EDITOR_CLOSE_ALL:
    case ID_EDITOR_CLOSE_ALL_WINDOWS: CloseAll(); return TRUE;
    default: break;
    }
    // Any id from 10124 to 10129 is a recent-file command; one whose entry is empty is still
    // handled and does nothing.
    if (id < ID_EDITOR_RECENT_FIRST || id > ID_EDITOR_RECENT_LAST)
        return FALSE;
    const CString path = m_recent.GetEntry(id);
    if (!path.IsEmpty())
        OpenEditor(path, 0);
    return TRUE;
}

// 1 enabled, 0 disabled, -1 for an id the list does not own.
int CQvxEditorFrameList::CommandState(UINT id) const
{
    // All recent-file ids share one state: enabled exactly when the recent list has any entry.
    if (id >= ID_EDITOR_RECENT_FIRST && id <= ID_EDITOR_RECENT_LAST)
        return m_recent.IsEmpty() ? 0 : 1;
    switch (id) {
    case ID_EDITOR_NEW:
    case ID_EDITOR_OPEN: return 1;
    case ID_EDITOR_SAVE:
    case ID_EDITOR_SAVE_AS: return ActiveEditor() ? 1 : 0;
    case ID_EDITOR_SAVE_ALL:
    case ID_EDITOR_CLOSE_ALL:
    case ID_EDITOR_CLOSE_ALL_WINDOWS: return IsEmpty() ? 0 : 1;
    default: return -1;
    }
}

void CQvxEditorFrameList::OnInitMenuPopup(CMenu* popup)
{
    if (!popup)
        return;
    bool editorMenu = false;
    // A popup holding ID_EDITOR_CLOSE_ALL is taken for the editor menu.
    for (int i = 0; i < popup->GetMenuItemCount(); ++i)
        editorMenu = editorMenu || popup->GetMenuItemID(i) == ID_EDITOR_CLOSE_ALL;
    // The recent-files submenu is the editor menu's last submenu; each main menu has its own.
    // It is filled when it opens itself, so the menu shows the change.
    if (editorMenu)
        for (int i = popup->GetMenuItemCount() - 1; i >= 0; --i)
            if (CMenu* recent = popup->GetSubMenu(i)) {
                if (std::find(m_recentMenus.begin(), m_recentMenus.end(), recent) == m_recentMenus.end())
                    m_recentMenus.push_back(recent);
                // Only the last submenu, found walking from the end, is remembered, and it is not
                // filled here.
                return;
            }
    // A remembered submenu is filled only when it opens itself.
    if (std::find(m_recentMenus.begin(), m_recentMenus.end(), popup) != m_recentMenus.end())
        m_recent.FillMenu(*popup);
}
