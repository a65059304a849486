#include "app/FrameProfileBackup.h"

#include "backup/AmpBackupTool.h"
#include "foundation/FileHelpers.h"

// The window says when the run has started; the engine reports only what went wrong.
constexpr int kQuiet = 1;

int CFrameProfileBackup::BackupDrive(int drive, const CString& /*driveName*/, const CString& templateName,
                                     const CString& path)
{
    const CString templatePath = m_backup.GetTemplateFolder(1) + "/" + templateName;
    // Refused before it starts: the window would announce a run that fails at once.
    if (!m_backup.IsIdle() || !FileExists(templatePath))
        return 0;
    m_backup.SetTemplateFile(templatePath);
    return m_backup.BackupToFile(drive, path, kQuiet, "");
}

int CFrameProfileBackup::RestoreDrive(int drive, const CString& driveName, const CString& path)
{
    return m_backup.RestoreFromFile(drive, driveName, path, kQuiet, "");
}
