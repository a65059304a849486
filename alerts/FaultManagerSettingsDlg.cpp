/*
 * Modal editor for the fault manager's settings, working on a copy of the manager's fields taken
 * at construction. DoDataExchange moves those copies to and from the controls and refuses a
 * display count outside 10 to 500 or a size limit outside 1 to 1000. UpdateEnabling greys out
 * dependent controls according to the checkboxes. ApplyToManager writes the copies back, reopens
 * the log file when the path or the logging switch changed, resets the status bar when its switch
 * changed, and rebuilds the alert list.
 */
#include "alerts/FaultManagerSettingsDlg.h"

#include "alerts/FaultManager.h"
#include "controls/QvxFileDialog.h"
#include "foundation/SystemHelpers.h"
#include "platform/ui/DataExchange.h"

// Each click on a checkbox that other controls depend on re-runs UpdateEnabling.
BEGIN_MESSAGE_MAP(CFaultManagerSettingsDlg, CDialog)
    ON_BN_CLICKED(CFaultManagerSettingsDlg::kAllowPopups, &CFaultManagerSettingsDlg::UpdateEnabling)
    ON_BN_CLICKED(CFaultManagerSettingsDlg::kAllowStatusBar, &CFaultManagerSettingsDlg::UpdateEnabling)
    ON_BN_CLICKED(CFaultManagerSettingsDlg::kLogToFile, &CFaultManagerSettingsDlg::UpdateEnabling)
    ON_BN_CLICKED(CFaultManagerSettingsDlg::kSizeWarning, &CFaultManagerSettingsDlg::UpdateEnabling)
    ON_BN_CLICKED(CFaultManagerSettingsDlg::kSelect, &CFaultManagerSettingsDlg::OnSelectPath)
END_MESSAGE_MAP()

CFaultManagerSettingsDlg::CFaultManagerSettingsDlg(CFaultManager& manager, CWnd* parent)
    : CDialog(IDD, parent),
      m_maxDisplayFaults(manager.m_maxDisplayFaults),
      m_colorCodeFaults(manager.m_colorCodeFaults),
      m_enablePopupFaults(manager.m_enablePopupFaults),
      m_suppressRepeatedPopupFaults(manager.m_suppressRepeatedPopupFaults),
      m_enableStatusBarFaults(manager.m_enableStatusBarFaults),
      m_enableStatusBarFaultSound(manager.m_enableStatusBarFaultSound),
      m_enableFaultFileLogging(manager.m_enableFaultFileLogging),
      m_faultLogFilePath(manager.m_faultLogFilePath),
      m_deleteLogFileAtStartup(manager.m_deleteLogFileAtStartup),
      m_enableLogFileSizeWarning(manager.m_enableLogFileSizeWarning),
      m_maxLogFileSizeMB(manager.m_maxLogFileSizeMB),
      m_manager(manager)
{
}

void CFaultManagerSettingsDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, kMaxDisplay, m_maxDisplayFaults);
    // On saving, a value outside 10 to 500 shows a range message and keeps the dialog open.
    DDV_MinMaxInt(dx, m_maxDisplayFaults, 10, 500);
    DDX_Check(dx, kColorCode, m_colorCodeFaults);
    DDX_Check(dx, kAllowPopups, m_enablePopupFaults);
    DDX_Check(dx, kSuppressRepeated, m_suppressRepeatedPopupFaults);
    DDX_Check(dx, kAllowStatusBar, m_enableStatusBarFaults);
    DDX_Check(dx, kSound, m_enableStatusBarFaultSound);
    DDX_Check(dx, kLogToFile, m_enableFaultFileLogging);
    DDX_Text(dx, kPath, m_faultLogFilePath);
    DDX_Check(dx, kDeleteAtStartup, m_deleteLogFileAtStartup);
    DDX_Check(dx, kSizeWarning, m_enableLogFileSizeWarning);
    DDX_Text(dx, kSizeLimit, m_maxLogFileSizeMB);
    DDV_MinMaxInt(dx, m_maxLogFileSizeMB, 1, 1000);
}

BOOL CFaultManagerSettingsDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Runs once at start, so the enabled states match the loaded values before any click.
    UpdateEnabling();
    return TRUE;
}

void CFaultManagerSettingsDlg::UpdateEnabling()
{
    // Reads the live button state, because the members change only when data is exchanged on
    // saving.
    const auto checked = [this](int id) { return IsDlgButtonChecked(id) == BST_CHECKED; };
    const auto enable = [this](int id, bool on) {
        if (CWnd* control = GetDlgItem(id))
            control->EnableWindow(on);
    };
    enable(kSuppressRepeated, checked(kAllowPopups));
    enable(kSound, checked(kAllowStatusBar));
    const bool logging = checked(kLogToFile);
    for (int id : {kSelect, kPath, kDeleteAtStartup, kSizeWarning})
        enable(id, logging);
    // The size limit needs both logging and the size warning turned on.
    enable(kSizeLimit, logging && checked(kSizeWarning));
}

CString CFaultManagerSettingsDlg::InitialPath(const CString& current)
{
    if (!current.IsEmpty())
        return current;
    // An empty current path starts the file dialog at AlertLog.csv in the user's files folder.
    return GetUserFilesFolder() + "AlertLog.csv";
}

void CFaultManagerSettingsDlg::OnSelectPath()
{
    CString current;
    GetDlgItemText(kPath, current);
    // FALSE opens a save dialog, with an overwrite prompt; the chosen path goes only into the edit
    // control and reaches the member on the next data exchange.
    CQvxFileDialog dialog(FALSE, "csv", InitialPath(current), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "CSV files (*.csv)|*.csv||", this);
    dialog.m_ofn.lpstrTitle = "Alert Log File";
    if (dialog.DoModal() == IDOK)
        SetDlgItemText(kPath, dialog.GetPathName());
}

void CFaultManagerSettingsDlg::ApplyToManager()
{
    // Compared before the copy-back below, while the manager still holds the old values.
    const bool fileChanged = m_faultLogFilePath != m_manager.m_faultLogFilePath ||
                             m_enableFaultFileLogging != m_manager.m_enableFaultFileLogging;
    const bool statusBarChanged = m_enableStatusBarFaults != m_manager.m_enableStatusBarFaults;
    m_manager.m_maxDisplayFaults = m_maxDisplayFaults;
    m_manager.m_colorCodeFaults = m_colorCodeFaults;
    m_manager.m_enablePopupFaults = m_enablePopupFaults;
    m_manager.m_suppressRepeatedPopupFaults = m_suppressRepeatedPopupFaults;
    m_manager.m_enableStatusBarFaults = m_enableStatusBarFaults;
    m_manager.m_enableStatusBarFaultSound = m_enableStatusBarFaultSound;
    m_manager.m_enableFaultFileLogging = m_enableFaultFileLogging;
    m_manager.m_faultLogFilePath = m_faultLogFilePath;
    m_manager.m_deleteLogFileAtStartup = m_deleteLogFileAtStartup;
    m_manager.m_enableLogFileSizeWarning = m_enableLogFileSizeWarning;
    m_manager.m_maxLogFileSizeMB = m_maxLogFileSizeMB;
    // A change always closes the file, and reopens it only when logging is on, so turning logging
    // off leaves no file open.
    if (fileChanged) {
        m_manager.CloseLogFile();
        if (m_enableFaultFileLogging)
            m_manager.OpenLogFile();
    }
    // Empties the queued status-bar items and redraws the bar, showing "No new alerts" or a blank
    // bar.
    if (statusBarChanged) {
        m_manager.EmptyStatusList();
        m_manager.RequestStatusRefresh();
    }
    m_manager.GetDialog().RebuildList();
}
