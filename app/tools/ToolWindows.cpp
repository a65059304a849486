/*
 * Tool commands of the main frame. HandleToolCommand runs a command id and UpdateToolCommand sets
 * its menu state; both return FALSE for ids they do not own, so the caller can look further. The
 * editors get each id first, followed by the debug watch, windows list and drive assignments. The
 * two Run helpers open modal dialogs on the main frame.
 */
#include "ToolWindows.h"

#include "AssignDriveNamesDlg.h"
#include "DebugWatchWindowDlg.h"
#include "QvxOpenWindowsListDlg.h"
#include "QvxTerminalDlg.h"
#include "app/KorvaneApp.h"
#include "app/MainFrame.h"
#include "framework/GuiUpdateDlg.h"
#include "framework/GuiUpdateList.h"
#include "platform/ui/CmdUI.h"

namespace {
constexpr UINT kGeneralDebugCommand = 32891;
constexpr UINT kDriveAssignmentsCommand = 33033;
constexpr UINT kWindowsListCommand = 16000;

// Built afresh for each run: drive windows first, then the editors.
void RunWindowsList(CMainFrame& frame)
{
    CQvxOpenWindowItemArray items;
    items.CollectDriveWindows(*frame.GetUpdateList());
    items.CollectEditors(frame.GetEditors());
    CQvxOpenWindowsListDlg dialog(items, *frame.GetUpdateList(), &frame);
    // Nothing is activated on Cancel or when no item was chosen (an index below 0).
    if (dialog.DoModal() == IDOK && dialog.GetChosenItem() >= 0)
        items.Activate(dialog.GetChosenItem(), *frame.GetUpdateList());
}

// The user edits a copy; only OK stores it and gives the drives their new names.
void RunDriveAssignments(CMainFrame& frame)
{
    CDriveAssignments edited = frame.GetDriveAssignments();
    CAssignDriveNamesDlg dialog(&frame);
    dialog.SetMap(&edited);
    if (dialog.DoModal() != IDOK)
        return;
    frame.GetDriveAssignments() = edited;
    frame.SaveDriveAssignments();
    // Each entry in the edited map renames its connected drive by address, then the link's names
    // are refreshed.
    for (const auto& [name, address] : edited.Entries())
        CKorvaneApp::Get()->RenameConnectedDrive(address, name);
    frame.UpdateLinkDriveNames();
    // The open drive windows show the new names in their drive selectors and titles.
    CGuiUpdateList& windows = *frame.GetUpdateList();
    for (POSITION pos = windows.GetHeadPosition(); pos;) {
        auto* window = dynamic_cast<CGuiUpdateDlg*>(windows.GetNext(pos));
        // Entries that are not drive windows, or have no window yet, are skipped. A toolbar is
        // refreshed only when it exists.
        if (!window || !window->GetSafeHwnd())
            continue;
        if (window->GetToolbar().GetSafeHwnd())
            window->GetToolbar().RefreshDrives();
        window->UpdateTitle();
    }
}
}  // namespace

void LinkToolWindowClasses()
{
    // Registered by name here, which also keeps the class in the program.
    CRuntimeClass::Register(RUNTIME_CLASS(CQvxTerminalDlg));
}

BOOL HandleToolCommand(CWnd* frame, UINT id)
{
    CKorvaneApp* app = CKorvaneApp::Get();
    if (!app)
        return FALSE;
    // Editors come first, so an id they claim never reaches the checks below.
    if (app->GetMainFrame() && app->GetMainFrame()->GetEditors().OnCommand(id))
        return TRUE;
    if (id == kGeneralDebugCommand) {
        app->GetDebugWatch().Toggle(frame);
        return TRUE;
    }
    // The windows list and drive assignments need the main frame; without it they fall through to
    // FALSE.
    if (id == kWindowsListCommand && app->GetMainFrame()) {
        RunWindowsList(*app->GetMainFrame());
        return TRUE;
    }
    if (id == kDriveAssignmentsCommand && app->GetMainFrame()) {
        RunDriveAssignments(*app->GetMainFrame());
        return TRUE;
    }
    return FALSE;
}

BOOL UpdateToolCommand(CCmdUI& ui)
{
    CKorvaneApp* app = CKorvaneApp::Get();
    if (!app)
        return FALSE;
    // A state of 0 or more means the editors own the id, and the value is its enabled state. A
    // value of -1 means they do not own it.
    if (const int state = app->GetMainFrame() ? app->GetMainFrame()->GetEditors().CommandState(ui.m_nID) : -1; state >= 0) {
        ui.Enable(state);
        return TRUE;
    }
    if (ui.m_nID == kGeneralDebugCommand) {
        ui.Enable(TRUE);
        ui.SetCheck(app->GetDebugWatch().IsShown() ? 1 : 0);
        return TRUE;
    }
    if (ui.m_nID == kWindowsListCommand) {
        ui.Enable(TRUE);
        return TRUE;
    }
    if (ui.m_nID == kDriveAssignmentsCommand) {
        // Drive assignments are greyed while a backup is running, or when there is no main frame.
        ui.Enable(app->GetMainFrame() && !app->GetMainFrame()->IsBackupBusy());
        return TRUE;
    }
    return FALSE;
}
