// CProfileBackupEngine: what the profile generator needs of the backup
// engine: back up one drive with a named template, restore one drive from a
// backup file. A run started tells its own end: the success message when it
// went well, else what went wrong. The main frame installs the engine's
// implementation; while none is installed the profile backups report that
// they cannot run.
#pragma once

#include "platform/core/String.h"

class CProfileBackupEngine {
public:
    virtual ~CProfileBackupEngine() = default;
    // Non-zero when the backup was started; else 0 with why.
    virtual int BackupDrive(int drive, const CString& driveName, const CString& templateName, const CString& path,
                            const CString& successMessage, CString& whyNot) = 0;
    // Non-zero when the restore was started; else 0 with why.
    virtual int RestoreDrive(int drive, const CString& driveName, const CString& path, const CString& successMessage,
                             CString& whyNot) = 0;
    enum RestoreEnd { kRestoreRunning, kDriveUntouched, kDriveReached };
    // The restore last started: still running, or ended with none of its lines at the drive,
    // or with some that reached it (or may have).
    virtual RestoreEnd LastRestoreEnd() = 0;

    static void Install(CProfileBackupEngine* engine);
    // Null while none is installed.
    static CProfileBackupEngine* Get();
};
