#include "app/FrameProfileBackup.h"

#include "backup/AmpBackupTool.h"

// The engine tells the run's end itself: the window's success message, or what went wrong.
constexpr int kQuiet = 1;

bool CFrameProfileBackup::IsFree(CString& whyNot)
{
    if (m_backup.IsIdle())
        return true;
    whyNot = "another backup, restore or report is running; try again when it has ended";
    return false;
}

int CFrameProfileBackup::BackupDrive(int drive, const CString& /*driveName*/, const CString& templateName,
                                     const CString& path, const CString& successMessage, CString& whyNot)
{
    if (!IsFree(whyNot))
        return 0;
    // A template that cannot be read fails the run, named with its reason.
    m_backup.SetTemplateFile(m_backup.GetTemplateFolder(1) + "/" + templateName);
    return m_backup.BackupToFile(drive, path, kQuiet, successMessage);
}

int CFrameProfileBackup::RestoreDrive(int drive, const CString& driveName, const CString& path,
                                      const CString& successMessage, CString& whyNot)
{
    if (!IsFree(whyNot))
        return 0;
    return m_backup.RestoreFromFile(drive, driveName, path, kQuiet, successMessage);
}

CProfileBackupEngine::RestoreEnd CFrameProfileBackup::LastRestoreEnd()
{
    if (!m_backup.IsIdle())
        return kRestoreRunning;
    return m_backup.RestoreReachedDrive() ? kDriveReached : kDriveUntouched;
}
