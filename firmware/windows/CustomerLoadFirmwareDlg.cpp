/*
 * Dialog that loads a scrambled firmware update file, unpacks it into a working folder under the
 * user's Documents folder and runs its script over a chosen serial port. The user picks a port in
 * the combo, then a file through an open dialog or by dropping it on the window. LoadUpdateFile
 * empties and recreates the working folder, unscrambles the file into it and has m_script read and
 * unpack it; Start then runs RunUpdate with the shared programmer. m_running, m_fileLoaded and
 * m_hintShown decide which controls are enabled and which hint lines appear. The working folder is
 * deleted on a failed load and on close, and a close asked for during a run waits, through
 * m_closeAfterRun, until the run returns.
 */
#include "firmware/windows/CustomerLoadFirmwareDlg.h"

#include <cerrno>

#include "controls/QvxFileDialog.h"
#include "firmware/windows/FirmwareLinkControl.h"
#include "foundation/FileHelpers.h"
#include "foundation/Scramblers.h"
#include "foundation/TextHelpers.h"
#include "platform/core/FileReplacement.h"
#include "platform/core/SpecialFolders.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/DropFiles.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/WinApp.h"
#include "resources/ids/CustomerLoadFirmwareIds.h"

namespace {
constexpr const char* kFilter = "Quorvex Firmware Update Files (*.qfu)|*.qfu||";
constexpr COLORREF kHintColour = RGB(50, 100, 240);
constexpr COLORREF kReadyColour = RGB(0, 200, 0);
// Bit of m_displayFlags that shows the debug check box.
constexpr int kDebugFlag = 2;
constexpr const char* kSelectPort = "Please select serial port...";
constexpr const char* kSelectFile = "Please select firmware update file...";
constexpr const char* kReady = "Click 'Start Update' when ready...";

// Control ids handed to the base class for the status list and the two progress bars.
const CFirmwareDlgBase::ProgressIds kIds = {IDC_CFW_STATUS,      IDC_CFW_OPERATION,  IDC_CFW_STAGE_BAR,
                                            IDC_CFW_STAGE_PERCENT, IDC_CFW_OVERALL_BAR, IDC_CFW_OVERALL_PERCENT};
}  // namespace

BEGIN_MESSAGE_MAP(CCustomerLoadFirmwareDlg, CFirmwareDlgBase)
    ON_CBN_SELCHANGE(IDC_CFW_PORT, &CCustomerLoadFirmwareDlg::OnPortChanged)
    ON_BN_CLICKED(IDC_CFW_SELECT_FILE, &CCustomerLoadFirmwareDlg::OnSelectFile)
    ON_BN_CLICKED(IDC_CFW_START, &CCustomerLoadFirmwareDlg::OnStart)
    ON_BN_CLICKED(IDC_CFW_CLEAR, &CCustomerLoadFirmwareDlg::OnClear)
    ON_MESSAGE(WM_DROPFILES, &CCustomerLoadFirmwareDlg::OnDropFiles)
    ON_WM_CLOSE()
END_MESSAGE_MAP()

CCustomerLoadFirmwareDlg::CCustomerLoadFirmwareDlg(CWnd* parent) : CFirmwareDlgBase(IDD_CUSTOMER_LOAD_FIRMWARE, kIds, parent)
{
}

// Builds the working folder from Documents with its trailing slashes trimmed, e.g.
// "/home/u/Documents/" gives "/home/u/Documents/Korvane/__FwUpdate"; returns 0 when the lookup
// fails or nothing is left after trimming.
int CCustomerLoadFirmwareDlg::GetWorkingFolder(CString& folder)
{
    // Only named here: it is made with the work folder, so a failure names the folder and why.
    char path[MAX_PATH] = {};
    // The FALSE argument asks the lookup not to create the folder.
    if (!SHGetSpecialFolderPath(nullptr, path, CSIDL_PERSONAL, FALSE))
        return 0;
    CString documents = path;
    documents.TrimRight('/');
    if (documents.IsEmpty())
        return 0;  // never the root's product folder
    folder = documents + "/Korvane/__FwUpdate";
    return 1;
}

BOOL CCustomerLoadFirmwareDlg::OnInitDialog()
{
    CFirmwareDlgBase::OnInitDialog();
    SetDlgItemText(IDC_CFW_SELECT_FILE, "Select Firmware\nUpdate File");
    SetDlgItemText(IDC_CFW_START, "Start\nUpdate");
    SetDlgItemText(IDC_CFW_CLEAR, "C\nL\nE\nA\nR");
    // The debug check box shows only when bit 2 of m_displayFlags is set.
    GetDlgItem(IDC_CFW_DEBUG)->ShowWindow((m_displayFlags & kDebugFlag) ? SW_SHOW : SW_HIDE);
    DragAcceptFiles(this, TRUE);
    FillPortCombo(PortCombo());
    AddHint(kSelectPort, kHintColour);
    UpdateControls();
    return TRUE;
}

CComboBox* CCustomerLoadFirmwareDlg::PortCombo() { return static_cast<CComboBox*>(GetDlgItem(IDC_CFW_PORT)); }

int CCustomerLoadFirmwareDlg::SelectedPort() const
{
    auto* combo = static_cast<CComboBox*>(const_cast<CCustomerLoadFirmwareDlg*>(this)->GetDlgItem(IDC_CFW_PORT));
    const int selected = combo->GetCurSel();
    // Returns the selected item's data, the port index, rather than its position in the list; -1
    // when nothing is selected.
    return selected < 0 ? -1 : static_cast<int>(combo->GetItemData(selected));
}

void CCustomerLoadFirmwareDlg::AddHint(const char* text, COLORREF colour)
{
    AddStatusLine(text, colour, styleBold | styleItalic);
}

void CCustomerLoadFirmwareDlg::UpdateControls()
{
    // Rules kept here: choosing a file needs a port, Start also needs a loaded file, nothing can
    // be changed while a run is going, and the progress controls are live only during a run.
    const BOOL port = SelectedPort() >= 0;
    GetDlgItem(IDC_CFW_PORT)->EnableWindow(!m_running);
    GetDlgItem(IDC_CFW_SELECT_FILE)->EnableWindow(!m_running && port);
    GetDlgItem(IDC_CFW_START)->EnableWindow(m_fileLoaded && !m_running && port);
    for (int id : {IDC_CFW_PART_LABEL, IDC_CFW_PART_VALUE, IDC_CFW_PROCESSOR_LABEL, IDC_CFW_PROCESSOR_VALUE})
        GetDlgItem(id)->EnableWindow(m_fileLoaded);
    for (int id : {IDC_CFW_OPERATION, IDC_CFW_STAGE_BAR, IDC_CFW_STAGE_PERCENT, IDC_CFW_OVERALL_LABEL,
                   IDC_CFW_OVERALL_BAR, IDC_CFW_OVERALL_PERCENT})
        GetDlgItem(id)->EnableWindow(m_running);
    GetDlgItem(IDC_CFW_DEBUG)->EnableWindow(!m_running);
}

void CCustomerLoadFirmwareDlg::OnPortChanged()
{
    // The "select file" hint is added only the first time a port is chosen.
    if (SelectedPort() >= 0 && !m_hintShown) {
        AddHint(kSelectFile, kHintColour);
        GotoDlgCtrl(GetDlgItem(IDC_CFW_SELECT_FILE));
        m_hintShown = TRUE;
    }
    UpdateControls();
}

void CCustomerLoadFirmwareDlg::OnSelectFile()
{
    if (m_running)
        return;
    // An open dialog: its title says what it opens.
    CQvxFileDialog dialog(TRUE, "qfu", nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, kFilter, this);
    dialog.m_ofn.lpstrTitle = "Select Firmware Update File";
    if (dialog.DoModal() != IDOK)
        return;
    // The "ready" hint follows a load only once the hint sequence has begun with a port choice.
    if (LoadUpdateFile(dialog.GetPathName()) && m_hintShown)
        AddHint(kReady, kReadyColour);
    UpdateControls();
}

LRESULT CCustomerLoadFirmwareDlg::OnDropFiles(WPARAM wParam, LPARAM)
{
    auto drop = reinterpret_cast<HDROP>(wParam);
    // Index 0xFFFFFFFF returns the number of dropped files; only the first one is loaded.
    if (!m_running && DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0) > 0) {
        char path[4096] = "";
        DragQueryFile(drop, 0, path, sizeof path);
        if (LoadUpdateFile(path)) {
            // With ports listed, a drop made before any port was chosen selects the first port, so
            // Start can be pressed at once; with no ports the user is asked to choose one.
            if (PortCombo()->GetCount() > 0) {
                if (!m_hintShown) {
                    PortCombo()->SetCurSel(0);
                    m_hintShown = TRUE;
                }
                AddHint(kReady, kReadyColour);
            } else {
                AddHint(kSelectPort, kHintColour);
            }
        }
        UpdateControls();
    }
    // The drop handle is released on every path, including a drop during a run.
    DragFinish(drop);
    return 0;
}

int CCustomerLoadFirmwareDlg::LoadUpdateFile(const CString& path)
{
    CString folder;
    if (!GetWorkingFolder(folder)) {
        LoadFailed("Could not create temporary file folder.", CString());
        return 0;
    }
    // Starts from an empty folder, so files from an earlier load do not remain beside the new
    // ones.
    DeleteFolderTree(folder);
    if (!AfxCreateFolders(folder)) {
        // errno can be 0 here; EIO is used then, so the message always gives a reason.
        const int error = errno ? errno : EIO;
        CString why;
        why.Format("Could not create the folder \"%s\" for the update's temporary files (%s).",
                   CRegularFile::ShowableName(folder).GetString(), CFileReplacement::ErrorText(error));
        LoadFailed(why, folder);
        return 0;
    }
    const CString unpacked = folder + "/__TEMP.qfu";
    CRegularFile::Refusal why;
    // Mode 0 unscrambles into __TEMP.qfu inside the working folder; a refusal with no fault set
    // gets a generic message.
    if (!ScrambleFile(path, unpacked, CSerialFlashProgrammerScript::kUpdateFileSeed, 0,
                      CSerialFlashProgrammerScript::kMaxUpdateFileBytes, &why)) {
        LoadFailed(why.fault == CRegularFile::Fault::None
                       ? CString("Could not convert file.")
                       : CRegularFile::Describe(path, why, "a firmware update file"),
                   folder);
        return 0;
    }
    // The user's path is passed as the name to show, so errors name the chosen file and not
    // __TEMP.qfu.
    if (!m_script.ReadUpdateFile(unpacked, folder, path)) {
        LoadFailed(m_script.GetErrorText(), folder);
        return 0;
    }
    SetDlgItemText(IDC_CFW_PART_VALUE, " " + ConstantOr("PartNum", "N/A"));
    SetDlgItemText(IDC_CFW_PROCESSOR_VALUE, " " + ConstantOr("Processor", "N/A"));
    m_fileLoaded = TRUE;
    AddStatusLine("Firmware update file loaded successfully.", RGB(0, 0, 0), 0);
    UpdateControls();
    GotoDlgCtrl(GetDlgItem(IDC_CFW_START));
    return 1;
}

// An empty error gets a generic text; an empty folder, as when the working folder could not be
// found, skips the deletion.
void CCustomerLoadFirmwareDlg::LoadFailed(const CString& error, const CString& folder)
{
    AfxMessageBox(error.IsEmpty() ? CString("ERROR: Could not load firmware update file.") : "ERROR: " + error,
                  MB_OK | MB_ICONEXCLAMATION);
    m_fileLoaded = FALSE;
    SetDlgItemText(IDC_CFW_PART_VALUE, "");
    SetDlgItemText(IDC_CFW_PROCESSOR_VALUE, "");
    if (!folder.IsEmpty())
        DeleteFolderTree(folder);
    UpdateControls();
}

CString CCustomerLoadFirmwareDlg::ConstantOr(const char* name, const char* missing) const
{
    CString value;
    return m_script.GetConstant(name, value) ? value : CString(missing);
}

void CCustomerLoadFirmwareDlg::OnStart()
{
    if (m_running)
        return;
    // The progress is reset before the checks, so a refused start also clears the previous run's
    // bars.
    m_progress.Reset();
    const int port = SelectedPort();
    if (port < 0) {
        AfxMessageBox("Please select a serial port.", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // The link may refuse to close, e.g. while the user still has unsent changes, and the run does
    // not start.
    if (m_link && !m_link->MayCloseLink())
        return;
    // Dropping is turned off for the run, so a dropped file cannot reload m_script while it runs.
    DragAcceptFiles(this, FALSE);
    RunUpdate();
    m_programmer.ClosePort();
    DragAcceptFiles(this, TRUE);
    // RunUpdate sets m_running; it is cleared only here, after the port is closed.
    m_running = FALSE;
    UpdateControls();
    if (m_closeAfterRun)
        CloseNow();
}

void CCustomerLoadFirmwareDlg::RunUpdate()
{
    const CString processor = ConstantOr("Processor", "N/A");
    const CString part = ConstantOr("PartNum", "N/A");
    // TotalFileSize is written when the file is exported; when it is absent the total is 1.
    int total = 1;
    if (!m_script.GetConstantInt("TotalFileSize", total))
        total = 1;
    m_progress.SetTotal(total);
    // The chosen port's name goes into the script as the SerialPort constant before the run.
    m_script.SetConstant("SerialPort", PortNameAt(SelectedPort()));
    ReportAction("Upgrading FW for drive: " + part + ".");
    ReportStatus("Processor = " + processor + ".");
    m_running = TRUE;
    m_cancelRequested = FALSE;
    UpdateControls();
    // Lets the window show the disabled controls and the opening reports before the run starts.
    AfxPumpMessages();
    m_programmer.SetReportCallback(this);
    m_programmer.SetMessagePump([] { AfxPumpMessages(); });
    m_script.SetProgrammer(&m_programmer);
    m_script.SetDebug(IsDlgButtonChecked(IDC_CFW_DEBUG) ? 1 : 0);
    int succeeded = 0;
    {
        // The link stays paused only for this block, so it is given back before the result is
        // shown.
        LinkPause pause(m_link);
        const int errorsBefore = m_errorsReported;
        succeeded = m_script.RunScript(0);
        m_programmer.ClosePort();
        // Some steps (baud-rate lock, booting a processor) fail without a report of their own.
        if (!succeeded && m_errorsReported == errorsBefore)
            ReportError(m_script.GetErrorText().IsEmpty() ? m_programmer.GetLastErrorText() : m_script.GetErrorText());
    }
    if (succeeded) {
        const CString time = FormatTimeSpan(m_script.GetRunSeconds());
        ReportAction("FW update successful.");
        ReportStatus("Time=" + time);
        // When the window is closing after a cancelled run, no message box holds it open.
        if (!m_closeAfterRun)
            AfxMessageBox("Firmware update successful. Time=" + time, MB_OK | MB_ICONINFORMATION);
    } else {
        ReportAction("FW update failed for drive: " + part + ".");
        if (!m_closeAfterRun)
            AfxMessageBox("Firmware update FAILED.", MB_OK | MB_ICONEXCLAMATION);
    }
}

void CCustomerLoadFirmwareDlg::OnCancel() { OnClose(); }

void CCustomerLoadFirmwareDlg::OnClose()
{
    // Ending the dialog under a run would pull the window and the unpacked
    // files from under it: the run is cancelled and the window closes once
    // the run has returned.
    if (m_running) {
        // The close is recorded and the run asked to stop; OnStart calls CloseNow once RunScript
        // returns.
        m_closeAfterRun = TRUE;
        RequestCancel();
        return;
    }
    CloseNow();
}

// Deletes the working folder with the unpacked files, then ends the dialog as cancelled.
void CCustomerLoadFirmwareDlg::CloseNow()
{
    CString folder;
    if (GetWorkingFolder(folder))
        DeleteFolderTree(folder);
    EndDialog(IDCANCEL);
}
