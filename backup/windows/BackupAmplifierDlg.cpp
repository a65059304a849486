/*
 * Lets the user pick a drive and a backup file, either for a backup or, when m_restore is set, for
 * a restore, and saves the choices to the settings file. The constructor reads the templates
 * folder and the last path from the settings file's AMP BACKUP section. OnInitDialog fills the
 * drive combo, and for a backup it proposes a timestamped name, which is made again on each drive
 * change. m_path holds the file's real bytes while the edit box shows a readable form; PathInBox
 * maps the box back to a path. OnOK checks the file, asks before overwriting, writes the settings
 * and closes.
 */
#include "backup/windows/BackupAmplifierDlg.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "backup/windows/BackupDialogDrives.h"
#include "controls/QvxFileDialog.h"
#include "foundation/FileHelpers.h"
#include "foundation/SystemHelpers.h"
#include "framework/GuiFrameServices.h"
#include "platform/core/File.h"
#include "platform/core/IniFile.h"
#include "platform/core/RegularFile.h"
#include "platform/ui/FolderPickerDialog.h"
#include "platform/ui/MsgBox.h"

namespace {

constexpr DWORD kContextHelpStyle = 0x00000400;  // WS_EX_CONTEXTHELP
constexpr WPARAM kContextHelpCommand = 0xF180;   // SC_CONTEXTHELP
constexpr const char* kSection = "AMP BACKUP";
constexpr const char* kFilter = "Backup files (*.bk)|*.bk|Text Files (*.txt)|*.txt||";

// A value longer than the buffer comes back cut to 1023 characters.
CString ReadSetting(const CString& file, const char* key, const char* defaultValue)
{
    char text[1024] = "";
    GetPrivateProfileString(kSection, key, defaultValue, text, sizeof(text), file);
    return text;
}

}  // namespace

BEGIN_MESSAGE_MAP(CBackupAmplifierDlg, CDialog)
    ON_CBN_SELCHANGE(CBackupAmplifierDlg::kDriveCombo, &CBackupAmplifierDlg::OnDriveChanged)
    ON_BN_CLICKED(CBackupAmplifierDlg::kBrowseFile, &CBackupAmplifierDlg::OnBrowseFile)
    ON_BN_CLICKED(CBackupAmplifierDlg::kBrowseTemplates, &CBackupAmplifierDlg::OnBrowseTemplates)
    ON_MESSAGE(WM_SYSCOMMAND, &CBackupAmplifierDlg::OnSysCommand)
END_MESSAGE_MAP()

CBackupAmplifierDlg::CBackupAmplifierDlg(const CString& settingsPath, const CString& programFolder, CWnd* parent)
    : CDialog(IDD, parent), m_settingsPath(settingsPath)
{
    // No separator is put between the two parts, so programFolder must already end in a slash.
    CString folder;
    folder.Format("%s%s/", programFolder.GetString(), "Backup Templates");
    m_templatesFolder = ReadSetting(settingsPath, "TemplatesFolderPath", folder);
    m_path = ReadSetting(settingsPath, "BackupPath", "");
}

BOOL CBackupAmplifierDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    GetDlgItem(kTemplatesEdit)->ShowWindow(SW_HIDE);
    GetDlgItem(kBrowseTemplates)->ShowWindow(SW_HIDE);
    SetWindowText(m_restore ? "Restore Drive" : "Backup Drive");
    m_nIDHelp = static_cast<UINT>(m_helpId);  // F1 asks for the command's topic, as the help button does
    ModifyStyleEx(0, kContextHelpStyle);
    // Drives handed in before the dialog opens are kept; the connected drives are used only when
    // the list is empty.
    if (m_drives.empty())
        m_drives = ConnectedDrives();
    // The drive saved last time is preselected, or drive 1 if none was saved.
    const int remembered = static_cast<int>(GetPrivateProfileInt(kSection, "BackupAmp", 1, m_settingsPath));
    FillDriveCombo(static_cast<CComboBox*>(GetDlgItem(kDriveCombo)), m_drives, remembered, true);
    // A restore keeps the saved path, while a backup gets a fresh name each time the dialog opens.
    if (!m_restore)
        m_path = DefaultPath();
    ShowPath();
    SetDlgItemText(kTemplatesEdit, m_templatesFolder);
    return TRUE;
}

CString CBackupAmplifierDlg::DefaultPath()
{
    int drive;
    CString name;
    ReadDriveChoice(static_cast<CComboBox*>(GetDlgItem(kDriveCombo)), drive, name);
    CString file;
    // For a drive named "A" this gives "Backup of Drive A - " followed by the timestamp and ".bk".
    file.Format("Backup of Drive %s - %s.bk", FileNamePart(name).GetString(), FileTimeStamp().GetString());
    // The folder is taken from the box first, then from the remembered path, then from the user
    // files folder, which is also used when the path has no folder part.
    CString current = PathInBox();
    if (current.IsEmpty())
        current = m_path;
    CString folder = current.IsEmpty() ? GetUserFilesFolder() : GetFolderFromPath(current);
    if (folder.IsEmpty())
        folder = GetUserFilesFolder();
    // Trailing slashes are trimmed so that exactly one slash separates the folder from the file.
    folder.TrimRight('/');
    return folder + "/" + file;
}

// A name of bytes that are no UTF-8 is shown readably; the box then still stands for the file.
void CBackupAmplifierDlg::ShowPath() { SetDlgItemText(kPathEdit, CRegularFile::ShowableName(m_path)); }

CString CBackupAmplifierDlg::PathInBox()
{
    CString typed;
    GetDlgItemText(kPathEdit, typed);
    // A name typed as the program shows it stands for the file whose bytes it shows.
    return typed == CRegularFile::ShowableName(m_path) ? m_path : CRegularFile::PathOfShown(typed);
}

void CBackupAmplifierDlg::OnDriveChanged()
{
    // A restore's path names an existing file, so changing the drive leaves it alone.
    if (m_restore)
        return;
    m_path = DefaultPath();
    ShowPath();
}

void CBackupAmplifierDlg::OnBrowseFile()
{
    const CString current = PathInBox();
    const DWORD flags = OFN_HIDEREADONLY | (m_restore ? OFN_FILEMUSTEXIST : OFN_OVERWRITEPROMPT);
    CQvxFileDialog dialog(m_restore ? TRUE : FALSE, "bk", current, flags, kFilter, this);
    if (dialog.DoModal() != IDOK)
        return;
    m_path = dialog.GetPathName();
    // The picker has already asked about overwriting, so OnOK does not ask again for this same
    // path.
    if (!m_restore)
        m_confirmedPath = m_path;
    ShowPath();
}

void CBackupAmplifierDlg::OnBrowseTemplates()
{
    CFolderPickerDialog dialog(m_templatesFolder, 0, this);
    dialog.m_title = "Select Templates Folder";
    if (dialog.DoModal() != IDOK)
        return;
    m_templatesFolder = dialog.GetPathName();
    SetDlgItemText(kTemplatesEdit, m_templatesFolder);
}

void CBackupAmplifierDlg::OnOK()
{
    m_path = PathInBox();
    GetDlgItemText(kTemplatesEdit, m_templatesFolder);
    CString text;
    struct stat found {};
    // Only a restore needs the file to exist; stat is given the real path, not the shown name.
    if (m_restore && stat(m_path, &found) != 0) {
        // Only a name with nothing at it does not exist; a link loop or a folder that may not be
        // searched is there but cannot be opened.
        const int err = errno;
        if (err == ENOENT || err == ENOTDIR)
            text.Format("Backup file \"%s\" does not exist", CRegularFile::ShowableName(m_path).GetString());
        else
            text.Format("Backup file \"%s\" cannot be opened (%s)", CRegularFile::ShowableName(m_path).GetString(),
                        std::strerror(err));
        AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // A backup onto an existing file asks first, unless this exact path was confirmed in the
    // picker; answering No keeps the dialog open.
    if (!m_restore && CFile::Exists(m_path) && m_path != m_confirmedPath) {
        const CString name = CRegularFile::ShowableName(GetFileNameFromPath(m_path, TRUE));
        text.Format("Overwrite file \"%s\"?", name.GetString());
        if (AfxMessageBox(text, MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
    }
    // Settings are written only after the checks pass, so a refused or cancelled dialog leaves the
    // saved choices unchanged.
    ReadDriveChoice(static_cast<CComboBox*>(GetDlgItem(kDriveCombo)), m_drive, m_driveName);
    CString number;
    number.Format("%d", m_drive);
    WritePrivateProfileString(kSection, "TemplatesFolderPath", m_templatesFolder, m_settingsPath);
    WritePrivateProfileString(kSection, "BackupAmp", number, m_settingsPath);
    WritePrivateProfileString(kSection, "BackupPath", m_path, m_settingsPath);
    EndDialog(IDOK);
}

LRESULT CBackupAmplifierDlg::OnSysCommand(WPARAM wParam, LPARAM)
{
    // The low four bits of a system command are used by the system, so they are masked off before
    // comparing. Help shows this command's topic through the frame, when there is one.
    if ((wParam & 0xFFF0) == kContextHelpCommand) {
        if (CGuiFrameServices* frame = CGuiFrameServices::Get())
            frame->ShowHelp(static_cast<UINT>(m_helpId));
        return 0;
    }
    return Default();
}
