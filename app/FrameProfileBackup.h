// CFrameProfileBackup: the profile generator's backup and restore of all
// profiles, run by the main frame's backup engine with the profiles' own
// template.
#pragma once

#include "setup/tuning/windows/ProfileBackupEngine.h"

class CAmpBackupTool;

class CFrameProfileBackup : public CProfileBackupEngine {
public:
    explicit CFrameProfileBackup(CAmpBackupTool& backup) : m_backup(backup) {}

    int BackupDrive(int drive, const CString& driveName, const CString& templateName, const CString& path,
                    const CString& successMessage, CString& whyNot) override;
    int RestoreDrive(int drive, const CString& driveName, const CString& path, const CString& successMessage,
                     CString& whyNot) override;
    RestoreEnd LastRestoreEnd() override;

private:
    // False, with why, while another run holds the engine.
    bool IsFree(CString& whyNot);

    CAmpBackupTool& m_backup;
};
