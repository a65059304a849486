/*
 * A modal log viewer. ShowLog stores the title and text and runs the dialog, and OnInitDialog
 * attaches the controls and fills them. Arrange keeps the buttons on the bottom row as the window
 * resizes. Saving goes through the static WriteLog, which can also be called without a window.
 */
#include "ShowLogDlg.h"

#include <cstdio>

#include "foundation/FileHelpers.h"
#include "foundation/SystemHelpers.h"
#include "platform/core/File.h"
#include "platform/core/RegularFile.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/HelpContext.h"
#include "platform/ui/MsgBox.h"
#include "resources/ids/ShowLogIds.h"

BEGIN_MESSAGE_MAP(CShowLogDlg, CDialog)
    ON_BN_CLICKED(IDC_SHOW_LOG_SAVE_FILE, &CShowLogDlg::OnSaveToFile)
    ON_BN_CLICKED(IDC_SHOW_LOG_SAVE_CLIPBOARD, &CShowLogDlg::OnSaveToClipboard)
    ON_WM_SIZE()
END_MESSAGE_MAP()

namespace {
constexpr int kMargin = 5;
}  // namespace

CShowLogDlg::CShowLogDlg(CWnd* parent) : CDialog(IDD_SHOW_LOG, parent) {}

void CShowLogDlg::ShowLog(const char* title, const char* text)
{
    // These are stored before DoModal because OnInitDialog, which runs inside it, reads them.
    m_title = title;
    m_text = text;
    DoModal();
}

BOOL CShowLogDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_view.SubclassDlgItem(IDC_SHOW_LOG_VIEW, this);
    m_saveFile.SubclassDlgItem(IDC_SHOW_LOG_SAVE_FILE, this);
    m_saveClipboard.SubclassDlgItem(IDC_SHOW_LOG_SAVE_CLIPBOARD, this);
    m_close.SubclassDlgItem(IDOK, this);
    SetWindowText(m_title);
    m_view.SetWindowText(m_text);
    m_view.SetReadOnly(TRUE);
    Arrange();
    return TRUE;
}

BOOL CShowLogDlg::WriteLog(const CString& text, const CString& path, CString* whyNot)
{
    // Text-mode lines: each line end becomes one CR LF, also where the log has CR LF already.
    CString lines = text;
    // Example: "a\r\nb\nc" becomes "a\nb\nc" and then "a\r\nb\r\nc". Without the first step, an
    // existing CR LF would turn into CR CR LF.
    lines.Replace("\r\n", "\n");
    lines.Replace("\n", "\r\n");
    // Written beside the target and put in place whole, as every file the program writes.
    return WriteWholeFile(path, lines, CFile::typeBinary, whyNot) ? TRUE : FALSE;
}

void CShowLogDlg::OnSaveToFile()
{
    const CString folder = GetUserFilesFolder();
    CString chosen;
    {
        // The help id applies only while the file dialog is open; the scope ends before the result
        // messages.
        CHelpContextScope help(kHelpId);
        // Offers ErrorLog.txt in the user files folder and asks before overwriting.
        CFileDialog dialog(FALSE, "txt", folder + "ErrorLog.txt", OFN_OVERWRITEPROMPT, "Text files (*.txt)|*.txt||", this);
        dialog.m_ofn.lpstrTitle = "Save Log";
        if (dialog.DoModal() != IDOK)
            return;
        chosen = dialog.GetPathName();
    }
    CString why;
    if (WriteLog(m_text, chosen, &why)) {
        AfxMessageBox("Log successfully saved.", MB_OK, kHelpId);
        return;
    }
    CString text;
    // The message names the file and the reason WriteWholeFile gave.
    text.Format("ERROR: could not save log to file \"%s\" (%s).", CRegularFile::ShowableName(chosen).GetString(),
                why.GetString());
    AfxMessageBox(text, MB_OK | MB_ICONERROR, kHelpId);
}

void CShowLogDlg::OnSaveToClipboard()
{
    // Everything is selected for the copy, then the selection collapses to the start.
    m_view.SetSel(0, -1);
    m_view.Copy();
    m_view.SetSel(0, 0);
    AfxMessageBox("Log saved to clipboard.", MB_OK, kHelpId);
}

void CShowLogDlg::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    Arrange();
}

void CShowLogDlg::Arrange()
{
    if (!m_view.GetSafeHwnd() || !m_close.GetSafeHwnd())
        return;
    CRect client;
    GetClientRect(&client);
    CRect view, file, clip, close;
    m_view.GetWindowRect(&view);
    ScreenToClient(&view);
    m_saveFile.GetWindowRect(&file);
    ScreenToClient(&file);
    m_saveClipboard.GetWindowRect(&clip);
    ScreenToClient(&clip);
    m_close.GetWindowRect(&close);
    ScreenToClient(&close);
    // The three buttons share one row, a margin above the bottom. The two save buttons keep their
    // template left positions, and Close is held to the right edge. The view reaches the client's
    // right edge and ends a margin above the buttons, at least 10 tall.
    const int top = client.bottom - kMargin - close.Height();
    m_saveFile.MoveWindow(file.left, top, file.Width(), file.Height());
    m_saveClipboard.MoveWindow(clip.left, top, clip.Width(), clip.Height());
    m_close.MoveWindow(client.right - kMargin - close.Width(), top, close.Width(), close.Height());
    m_view.MoveWindow(view.left, view.top, client.right - view.left, std::max(10, top - kMargin - view.top));
}
