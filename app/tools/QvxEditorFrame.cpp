/*
 * Runs an MDI child editor window: a toolbar over a text view, with loading and saving of text
 * files, a modeless Find dialog, close confirmation, and upload, download and report transfers.
 * The owning CQvxEditorFrameList supplies the recent-file list, the Find message id and the
 * transfer object. The frame removes itself from that list when it closes or is destroyed. Text
 * keeps the line-end style of the file it was loaded from: LoadText chooses the style and
 * WriteText applies it. A 500 ms timer enables the transfer buttons only while a transfer can
 * start.
 */
#include "QvxEditorFrame.h"

#include <cstring>
#include <vector>

#include "QvxEditorFrameList.h"
#include "app/KorvaneApp.h"
#include "app/MainFrame.h"
#include "foundation/FileHelpers.h"
#include "foundation/SystemHelpers.h"
#include "platform/core/File.h"
#include "platform/core/RegularFile.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/HelpContext.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/ToolBarResource.h"

namespace {
constexpr UINT kToolBarTimer = 1;
constexpr int kDownloadHelpId = -1758;
constexpr int kReportHelpId = -1759;
// A backup restored from the editor can be no larger; text beyond it is no file a user edits.
constexpr size_t kMaxTextBytes = size_t{64} << 20;
constexpr const char* kSaveFilter = "Text Files (*.txt)|*.txt|Backup Files (*.bk)|*.bk|All Files (*.*)|*.*||";

int TypeOfExtension(const CString& path)
{
    // A dot at or before the last slash belongs to a folder or is missing. For example,
    // "/a.b/notes" has its dot at 2 and its slash at 4, so it counts as other. Extensions compare
    // without regard to case.
    const int slash = path.ReverseFind('/');
    const int dot = path.ReverseFind('.');
    if (dot <= slash)
        return kEditorFileOther;
    CString extension = path.Mid(dot);
    extension.MakeUpper();
    if (extension == ".TXT")
        return kEditorFileText;
    if (extension == ".BK")
        return kEditorFileBackup;
    return kEditorFileOther;
}

bool ReadWholeFile(const char* path, CString& text, CRegularFile::Refusal& why)
{
    std::string bytes;
    // kMaxTextBytes, 64 MiB, is passed as the size limit, and any refusal reason comes back in
    // why.
    if (!CRegularFile::ReadWhole(path, kMaxTextBytes, bytes, why))
        return false;
    // A NUL would end the text early: it reads as a blank like other control bytes do.
    for (char& byte : bytes)
        if (byte == '\0')
            byte = ' ';
    text = CString(bytes.data(), static_cast<int>(bytes.size()));
    return true;
}

}  // namespace

CQvxEditorFrame::CQvxEditorFrame(CQvxEditorFrameList* list) : m_list(list)
{
    // The Find record points at the frame's own text buffers; each length leaves one byte for the
    // closing NUL. Searches start downward.
    m_find.hwndOwner = this;
    m_find.Flags = FR_DOWN;
    m_find.lpstrFindWhat = m_findText;
    m_find.lpstrReplaceWith = m_replaceText;
    m_find.wFindWhatLen = sizeof m_findText - 1;
    m_find.wReplaceWithLen = sizeof m_replaceText - 1;
}

CQvxEditorFrame::~CQvxEditorFrame()
{
    if (m_list)
        m_list->Remove(this);
}

BOOL CQvxEditorFrame::CreateEditor(CMDIFrameWnd* mainFrame, const char* name)
{
    m_fileName = name ? name : "";
    // The frame starts hidden. The toolbar is made next, and the view is sized from the toolbar's
    // height, so the toolbar must exist first.
    if (!Create("Editor", WS_CHILD | WS_OVERLAPPEDWINDOW, CRect(0, 0, 560, 380), mainFrame))
        return FALSE;
    ShowWindow(SW_HIDE);
    if (!m_toolBar.Create(this, WS_CHILD | WS_VISIBLE, AFX_IDW_TOOLBAR) || !AfxLoadToolBar(m_toolBar, kToolBarId))
        return FALSE;
    CRect bar;
    m_toolBar.GetWindowRect(&bar);
    if (!m_view.CreateView(this, bar.Height()))
        return FALSE;
    // The toolbar and view are laid out once before any WM_SIZE arrives.
    OnSize();
    UpdateTitle();
    UpdateToolBar();
    SetTimer(kToolBarTimer, 500);
    return TRUE;
}

int CQvxEditorFrame::Message(const char* text, UINT type) const
{
    return AfxMessageBox(text, type, static_cast<UINT>(kHelpId));
}

CString CQvxEditorFrame::GetShortName() const
{
    const int slash = m_fileName.ReverseFind('/');
    return slash < 0 ? m_fileName : m_fileName.Mid(slash + 1);
}

void CQvxEditorFrame::UpdateTitle()
{
    // m_modified caches the view's modify flag, so OnViewChange rewrites the title only when the
    // flag flips. A changed "/docs/notes.txt" shows "Editor - notes.txt*".
    m_modified = m_view.GetSafeHwnd() && m_view.GetModify() ? 1 : 0;
    const CString name = m_fileName.IsEmpty() ? CString("<untitled>") : GetShortName();
    SetWindowText("Editor - " + name + (m_modified ? "*" : ""));
}

void CQvxEditorFrame::OnViewChange()
{
    if ((m_view.GetModify() ? 1 : 0) != m_modified)
        UpdateTitle();
}

BOOL CQvxEditorFrame::OpenFile(const char* path)
{
    CRegularFile::Refusal why;
    // A null path is reported with an empty name. On failure the name, type and modify state stay
    // as they were.
    if (!path || !LoadText(path, 1, why)) {
        Message("ERROR: " + CRegularFile::Describe(path ? path : "", why, "a text file"), MB_OK | MB_ICONERROR);
        return FALSE;
    }
    m_fileName = path;
    m_fileType = TypeOfExtension(m_fileName);
    m_view.SetModify(FALSE);
    m_untitled = 0;
    UpdateTitle();
    return TRUE;
}

int CQvxEditorFrame::LoadTextFile(const char* path, int replace)
{
    CRegularFile::Refusal why;
    // With replace 0 the text is inserted at the current selection, and the line-end style is left
    // alone.
    return path && LoadText(path, replace, why) ? 1 : 0;
}

bool CQvxEditorFrame::LoadText(const char* path, int replace, CRegularFile::Refusal& why)
{
    CString text;
    if (!ReadWholeFile(path, text, why))
        return false;
    if (replace) {
        m_view.SelectAll();
        // CR LF is chosen when the file has any CR LF or no LF at all. So an empty or one-line
        // file saves with CR LF, while "a\nb" saves with bare LF.
        m_crlf = text.Find("\r\n") >= 0 || text.Find('\n') < 0;
    }
    m_view.ReplaceSelBytes(text);
    // A whole file is read from its start; the caret would otherwise leave it at its end.
    if (replace)
        m_view.SetSel(0, 0);
    return true;
}

int CQvxEditorFrame::SaveTextFile(const char* path, CString* whyNot)
{
    return WriteText(path, 0, whyNot);
}

int CQvxEditorFrame::SaveExchangeFile(const char* path)
{
    // The exchange file is written with modeNoFollow added to the open flags.
    return WriteText(path, CFile::modeNoFollow, nullptr);
}

int CQvxEditorFrame::WriteText(const char* path, UINT extraFlags, CString* whyNot)
{
    // The text keeps the line ends of the file it came from (CR LF for a new one).
    CString text = m_view.GetTextBytes();
    if (!m_crlf)
        text.Replace("\r\n", "\n");
    // A null path writes nothing and returns 0.
    return path && WriteWholeFile(path, text, extraFlags, whyNot) ? 1 : 0;
}

int CQvxEditorFrame::SaveOrSay(const CString& path)
{
    CString why;
    if (SaveTextFile(path, &why))
        return 1;
    CString text;
    text.Format("ERROR: Could not save file \"%s\" (%s).", CRegularFile::ShowableName(path).GetString(),
                why.GetString());
    Message(text, MB_OK | MB_ICONERROR);
    return 0;
}

void CQvxEditorFrame::Remember(const char* path)
{
    m_untitled = 0;
    // After each successful save the file joins the list's recent files and the view counts as
    // unmodified.
    if (m_list)
        m_list->AddRecentFile(path);
    m_view.SetModify(FALSE);
    UpdateTitle();
}

int CQvxEditorFrame::Save()
{
    // A frame with no name has nowhere to save, so it goes to Save As.
    if (m_fileName.IsEmpty())
        return SaveAs();
    // A backup file stays one: its type follows its name, not a fixed ".txt".
    m_fileType = TypeOfExtension(m_fileName);
    if (!SaveOrSay(m_fileName))
        return 0;
    Remember(m_fileName);
    return 1;
}

int CQvxEditorFrame::SaveCommand() { return m_untitled ? SaveAs() : Save(); }

CString CQvxEditorFrame::GetSaveAsName() const
{
    if (m_fileName.Find('/') >= 0)
        return m_fileName;
    // A bare name is offered inside the user files folder.
    return GetUserFilesFolder() + m_fileName;
}

int CQvxEditorFrame::SaveAs()
{
    const CString initial = GetSaveAsName();
    // The current type sets the dialog's default extension and preselected filter; other files get
    // no default extension.
    const char* extension = m_fileType == kEditorFileText ? "txt" : m_fileType == kEditorFileBackup ? "bk" : nullptr;
    CString chosen;
    {
        CHelpContextScope help(static_cast<SHORT>(kHelpId));
        CFileDialog dialog(FALSE, extension, initial, OFN_OVERWRITEPROMPT, kSaveFilter, this);
        dialog.m_ofn.nFilterIndex = static_cast<DWORD>(m_fileType);
        // Cancelling returns 0 and leaves the name and type unchanged.
        if (dialog.DoModal() != IDOK)
            return 0;
        chosen = dialog.GetPathName();
    }
    if (!SaveOrSay(chosen))
        return 0;
    // The name and type change only after the file was written.
    m_fileName = chosen;
    m_fileType = TypeOfExtension(chosen);
    Remember(chosen);
    return 1;
}

int CQvxEditorFrame::CanClose()
{
    if (!m_view.GetModify())
        return 1;
    CString text;
    text.Format("Save file \"%s\"?", GetShortName().GetString());
    // Returns 1 when the window may close: the text is unmodified, it was saved, or the changes
    // were discarded. It returns 0 on Cancel or a failed save.
    switch (Message(text, MB_YESNOCANCEL | MB_ICONQUESTION)) {
    // A file never saved goes to Save As: its default name has no folder to write into.
    case IDYES: return SaveCommand();
    case IDNO: return 1;
    default: return 0;
    }
}

void CQvxEditorFrame::OnClose()
{
    // A busy frame never closes, whatever was confirmed before.
    if (m_busy) {
        m_closeConfirmed = 0;  // the text may change before the next close: that one asks again
        RefuseBusyClose();
    } else if (m_closeConfirmed || CanClose()) {
        if (m_list)
            m_list->Remove(this);
        CloseFind();
        DestroyWindow();
    }
    // The main menu is refreshed whether or not the window closed.
    if (CKorvaneApp* app = CKorvaneApp::Get())
        app->UpdateMainMenu();
}

void CQvxEditorFrame::RefuseBusyClose() { Message("Cannot close window", MB_OK | MB_ICONSTOP); }

void CQvxEditorFrame::CloseFind()
{
    if (!m_findDialog)
        return;
    CFindReplaceDialog* dialog = m_findDialog;
    // The member is cleared before the dialog is destroyed, so nothing reaches it through
    // m_findDialog while it goes away.
    m_findDialog = nullptr;
    dialog->DestroyWindow();
}

void CQvxEditorFrame::OpenFind(const char* defaultText)
{
    CloseFind();
    CString text = defaultText ? defaultText : "";
    // A selection overrides the default text and has its surrounding blanks trimmed.
    if (m_view.HasSelection()) {
        text = m_view.GetSelText();
        text.Trim();
    }
    // Text longer than the buffer is cut to fit and always ends with a NUL.
    std::strncpy(m_findText, text.GetString(), sizeof m_findText - 1);
    m_findText[sizeof m_findText - 1] = '\0';
    // Only the direction, whole-word and match-case flags carry over from the last search; all
    // others are cleared before the record is reused.
    m_find.Flags &= FR_DOWN | FR_WHOLEWORD | FR_MATCHCASE;
    auto* dialog = new CFindReplaceDialog;
    if (!dialog->Create(TRUE, m_find, this)) {
        delete dialog;
        Message("Could not open Find window", MB_OK | MB_ICONERROR);
        return;
    }
    m_findDialog = dialog;
    dialog->SetWindowText("Find - " + GetShortName());
}

void CQvxEditorFrame::OnFindMessage(const FINDREPLACE& record)
{
    // The dialog is closing itself, so only the pointer is dropped.
    if (record.Flags & FR_DIALOGTERM) {
        m_findDialog = nullptr;
        return;
    }
    // The dialog writes the search text straight into m_findText through the record set up in the
    // constructor.
    if (!m_view.FindText(m_findText, record.Flags & FR_MATCHCASE, record.Flags & FR_WHOLEWORD, record.Flags & FR_DOWN))
        Message("Could not find text", MB_OK | MB_ICONINFORMATION);
}

BOOL CQvxEditorFrame::TransferAllowed() const
{
    CKorvaneApp* app = CKorvaneApp::Get();
    CQvxEditorTransfers* transfers = m_list ? m_list->GetTransfers() : nullptr;
    // A transfer needs the list's transfer object, an open communication link in the main frame,
    // and no job in progress.
    return transfers && app && app->GetMainFrame() && app->GetMainFrame()->IsCommOpen() &&
           !transfers->IsJobInProgress();
}

void CQvxEditorFrame::StartTransfer(UINT id)
{
    if (!TransferAllowed())
        return;
    CQvxEditorTransfers* transfers = m_list->GetTransfers();
    // Report gets its own help id; upload and download share one.
    transfers->SetHelpId(id == ID_EDITOR_REPORT ? kReportHelpId : kDownloadHelpId);
    if (id == ID_EDITOR_DOWNLOAD)
        transfers->DownloadToEditor(this);
    else if (id == ID_EDITOR_UPLOAD)
        transfers->UploadFromEditor(this);
    else
        transfers->ReportToEditor(this);
}

void CQvxEditorFrame::UpdateToolBar()
{
    if (!m_toolBar.GetSafeHwnd())
        return;
    const BOOL allowed = TransferAllowed();
    // This runs on the 500 ms timer as well as at creation, so the buttons follow the link state.
    for (UINT id : {ID_EDITOR_UPLOAD, ID_EDITOR_DOWNLOAD, ID_EDITOR_REPORT})
        m_toolBar.EnableButton(id, allowed);
}

void CQvxEditorFrame::OnSize()
{
    if (!m_toolBar.GetSafeHwnd() || !m_view.GetSafeHwnd())
        return;
    CRect client, bar;
    GetClientRect(&client);
    m_toolBar.GetWindowRect(&bar);
    // The toolbar spans the client width at the top, and the view fills the rest below it.
    m_toolBar.MoveWindow(0, 0, client.Width(), bar.Height());
    m_view.FitPane(bar.Height());
}

BOOL CQvxEditorFrame::OnCmdMsg(UINT id, int code)
{
    // Only code 0 is handled here, and the view gets the first chance at edit commands.
    if (code != 0)
        return CMDIChildWnd::OnCmdMsg(id, code);
    if (m_view.GetSafeHwnd() && m_view.RunEditCommand(id))
        return TRUE;
    switch (id) {
    case ID_EDITOR_FILE_CLOSE: SendMessage(WM_CLOSE); return TRUE;
    case ID_EDITOR_SAVE: SaveCommand(); return TRUE;
    case ID_EDITOR_SAVE_AS: SaveAs(); return TRUE;
    case ID_EDITOR_CLOSE:
        if (m_busy || CanClose()) {
            // Marking the close confirmed after the question stops OnClose from asking again; a
            // busy frame is still refused there.
            MarkCloseConfirmed();
            SendMessage(WM_CLOSE);  // a busy editor still refuses
        }
        return TRUE;
    case ID_EDITOR_FIND: OpenFind(""); return TRUE;
    case ID_EDITOR_DOWNLOAD:
    case ID_EDITOR_UPLOAD:
    case ID_EDITOR_REPORT: StartTransfer(id); return TRUE;
    default: return CMDIChildWnd::OnCmdMsg(id, code);
    }
}

LRESULT CQvxEditorFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The Find dialog notifies through the message id registered by the list, with lParam pointing
    // at its FINDREPLACE record.
    if (m_list && message == m_list->GetFindMessage() && lParam) {
        OnFindMessage(*reinterpret_cast<const FINDREPLACE*>(lParam));
        return 0;
    }
    switch (message) {
    case WM_CLOSE: OnClose(); return 0;
    case WM_SIZE: {
        // The base class handles WM_SIZE first, then the toolbar and view are laid out again.
        const LRESULT result = CMDIChildWnd::WindowProc(message, wParam, lParam);
        OnSize();
        return result;
    }
    case WM_TIMER:
        if (wParam == kToolBarTimer) {
            UpdateToolBar();
            return 0;
        }
        break;
    case WM_SETFOCUS:
        // Focus is passed on to the text view.
        if (m_view.GetSafeHwnd())
            m_view.SetFocus();
        return 0;
    case WM_COMMAND:
        // Change notices from the view's pane update the title's modified mark.
        if (HIWORD(wParam) == EN_CHANGE && LOWORD(wParam) == AFX_IDW_PANE_FIRST) {
            OnViewChange();
            return 0;
        }
        break;
    default: break;
    }
    return CMDIChildWnd::WindowProc(message, wParam, lParam);
}
