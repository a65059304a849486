// CFileReplacement: the one way a whole file is replaced. The new contents go
// to a temporary file beside the target, which is renamed over the target once
// complete. The target keeps its mode and owner, a symbolic link is followed to
// the file it names (a device, pipe or socket there is refused, never replaced), file and folder are synced around the rename (but for a
// generated output, which is made again at will), and the
// temporary files left in that folder by a writer that died are removed by the
// next save into it that succeeds. Every writer of whole files goes through here,
// so they all share one temporary-name scheme.
#pragma once

#include <cerrno>

#include "String.h"

class CFileReplacement {
public:
    // The failure of a save whose name holds a device, a pipe or a socket: the value the
    // readers' refusal of such a node stands for too.
    static constexpr int kNotRegular = ENODEV;
    // The reason of a failed save, as a phrase ("No space left on device"); a failure whose
    // cause was not told (0) is an input/output error.
    static const char* ErrorText(int osError);

    CFileReplacement() = default;
    ~CFileReplacement() { Discard(); }
    CFileReplacement(const CFileReplacement&) = delete;
    CFileReplacement& operator=(const CFileReplacement&) = delete;

    // Creates the temporary file for path; 0, or the errno value of the failure (kNotRegular
    // when the name, its links followed, holds anything but a regular file).
    // An owner-only file is created with mode 0600 whatever the old file's mode.
    // Without followLinks a link at path is replaced itself, the file it names left alone.
    int Begin(const char* path, bool ownerOnly = false, bool followLinks = true);
    // The temporary file's descriptor; it stays owned by this object.
    int GetFd() const { return m_fd; }
    const CString& GetTempPath() const { return m_tempPath; }
    // The file that the rename replaces: path with its symbolic links followed.
    const CString& GetTarget() const { return m_target; }
    bool IsActive() const { return m_fd >= 0; }
    // Writes the bytes whole to the temporary file; 0, or the errno value of the failure
    // (a full disk's "No space left on device").
    int Write(const void* bytes, size_t size);

    // Syncs the temporary file, renames it over the target and syncs the folder
    // (without the syncs when sync is false); 0, or the errno value of the
    // failure (the temporary is removed then).
    int Commit(bool sync = true);
    // Drops the temporary file; the target stays as it was.
    void Discard();

    // Puts a finished file in place of path as Commit would (links followed, the
    // old file's mode and owner kept, synced); 0, or the errno value of the
    // failure (EXDEV: another file system), when from is left as it was.
    static int MoveOver(const CString& from, const char* path);

    // The name that the temporary files of target start with, without folder.
    static CString TempPrefix(const CString& target);
    // path with its symbolic links followed, also to a file that does not exist yet.
    static CString ResolveLinks(const CString& path);
    // A name Begin makes for some target: the target's name, the mark, the random suffix.
    static bool IsTemporaryName(const char* name);
    // Removes the temporary files of any target in the folder whose writer died: those
    // no writer holds locked and at least two seconds old.
    static void RemoveStaleTemporaries(const char* folder);
    // The same for another writer's files that follow the same rule (locked while their
    // writer lives), chosen by name.
    static void RemoveStaleFiles(const char* folder, bool (*isWriterFile)(const char* name));

private:

    int m_fd = -1;
    CString m_target;
    CString m_tempPath;
    bool m_followLinks = true;
};

namespace kvtest {
// While full, every whole-file save fails at its commit as on a full disk (ENOSPC): the
// temporary goes and the old file stays; so do the scope recording's writes.
void SetDiskFull(bool full);
bool IsDiskFull();
}  // namespace kvtest
