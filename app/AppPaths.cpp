#include "AppPaths.h"

#include <cstddef>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>

#include "backup/BackupOutputFile.h"
#include "foundation/SystemHelpers.h"
#include "platform/core/File.h"
#include "platform/core/FileReplacement.h"
#include "platform/core/Profile.h"
#include "platform/core/RegularFile.h"
#include "platform/core/SpecialFolders.h"
#include "platform/core/UserSettings.h"
#include "scope/DataPointBufferedFileArray.h"

namespace {
// What the file holds; false when it is no regular file of at most maxBytes or cannot be read.
bool ReadWhole(const CString& path, size_t maxBytes, std::string& bytes)
{
    CRegularFile::Refusal why;
    return CRegularFile::ReadWhole(path, maxBytes, bytes, why);
}

// The copies the program made are noted in the profile by the file they are: a save, the user's
// or the program's, always puts a new file in place, while a cut leaves the same file shorter.
constexpr const char* kCopiesSection = "FIRST START COPIES";

// The file at path as the system knows it: device, number and birth, empty when it is not there.
CString FileIdentity(const CString& path)
{
    struct statx st {};
    if (statx(AT_FDCWD, path, 0, STATX_INO | STATX_BTIME, &st) != 0)
        return CString();
    const bool born = (st.stx_mask & STATX_BTIME) != 0;
    CString identity;
    identity.Format("%u:%u:%llu:%lld.%09u", st.stx_dev_major, st.stx_dev_minor,
                    static_cast<unsigned long long>(st.stx_ino), born ? static_cast<long long>(st.stx_btime.tv_sec) : 0LL,
                    born ? st.stx_btime.tv_nsec : 0U);
    return identity;
}

// The copy's name in the note: its path inside the data folder.
CString CopyKey(const CString& to)
{
    const CString& folder = AfxGetAppPaths().dataFolder;
    return to.Left(folder.GetLength()) == folder ? to.Mid(folder.GetLength() + 1) : to;
}

// A copy the program made that was cut short since (out of space, a crash of the file system)
// holds the start of the program's file and no more: nothing, or a piece that ends inside a line.
// A file the user saved is never taken for one, wherever a cut of it lies: the lines it lost may
// have been the user's.
bool IsCutCopy(const CString& from, const CString& to)
{
    struct stat source {}, copy {};
    if (stat(from, &source) != 0 || stat(to, &copy) != 0 || !S_ISREG(copy.st_mode) || copy.st_size >= source.st_size)
        return false;
    const CString made = AfxGetProfileString(kCopiesSection, CopyKey(to));
    if (made.IsEmpty() || made != FileIdentity(to))
        return false;
    std::string whole, part;
    const auto size = static_cast<size_t>(source.st_size);
    if (!ReadWhole(to, size, part) || !ReadWhole(from, size, whole) || part.size() >= whole.size() ||
        whole.compare(0, part.size(), part) != 0)
        return false;
    return part.empty() || part.back() != '\n';
}

// Copies the program's file when the copy is missing or is the program's own copy cut short; a
// file the user may have changed is never overwritten. CFile writes the copy aside and renames it
// into place, so a failed copy leaves nothing.
void CopyIfMissing(const CString& from, const CString& to)
{
    if (!CFile::Exists(from) || (CFile::Exists(to) && !IsCutCopy(from, to)))
        return;
    try {
        CFile source(from, CFile::modeRead);
        CFile target(to, CFile::modeCreate | CFile::modeWrite);
        char buffer[65536];
        for (UINT n; (n = source.Read(buffer, sizeof buffer)) > 0;)
            target.Write(buffer, n);
        target.Close();
    } catch (const CException&) {
        // The copy is left out; readers fall back to their defaults.
        return;
    }
    AfxWriteProfileString(kCopiesSection, CopyKey(to), FileIdentity(to));
}
}  // namespace

AppPaths& AfxGetAppPaths()
{
    static AppPaths paths;
    return paths;
}

int MakeProductFolder(CString& out, const CString& base, BOOL addSlash)
{
    out = base + "/Korvane";
    AfxCreateFolders(out);
    if (addSlash)
        out += "/";
    return 1;
}

int AppendApplicationDataFolder(CString& path)
{
    path.TrimRight('/');
    path += "/Application Data";
    AfxCreateFolders(path);
    path += "/";
    return 1;
}

int GetCommonDocumentsProductFolder(CString& out, BOOL addSlash)
{
    const CString common = AfxGetSpecialFolder(CSIDL_COMMON_DOCUMENTS);
    if (common.IsEmpty())
        return 0;
    MakeProductFolder(out, common, FALSE);
    struct stat info {};
    if (stat(out, &info) != 0 || !S_ISDIR(info.st_mode))
        return 0;
    if (addSlash)
        out += "/";
    return 1;
}

int SetupSettingsFilePaths(const CString& programFolder, const CString& dataFolder)
{
    AppPaths& paths = AfxGetAppPaths();
    paths.programFolder = programFolder;
    paths.dataFolder = dataFolder;
    paths.factoryIni = programFolder + "kvfact.ini";
    paths.modelNumberIni = programFolder + "ModelNumber.ini";
    paths.modelIni = programFolder + "Model.ini";
    // Without a data folder there is nowhere to write: the paths stay empty
    // rather than relative, so nothing lands in the current directory.
    paths.filtersIni = dataFolder.IsEmpty() ? CString() : dataFolder + "/Filters.ini";
    paths.userIni = dataFolder.IsEmpty() ? CString() : dataFolder + "/kvsettings.ini";
    AfxSetUserSettingsIniPath(paths.userIni);
    return 1;
}

int CopyDefaultDataFiles()
{
    const AppPaths& paths = AfxGetAppPaths();
    if (paths.dataFolder.IsEmpty())
        return 1;
    CopyIfMissing(paths.programFolder + "Filters.ini", paths.filtersIni);
    CopyIfMissing(paths.programFolder + "ScopeSettingsV2.dat", paths.dataFolder + "/ScopeSettingsV2.dat");
    return 1;
}

int GetDatabaseFilePath(const char* fileName, CString& path)
{
    const AppPaths& paths = AfxGetAppPaths();
    if (paths.dataFolder.IsEmpty())
        return 0;
    const CString folder = paths.dataFolder + "/QvxDatabase";
    AfxCreateFolders(folder);
    path = folder + "/" + fileName;
    CopyIfMissing(paths.programFolder + "QvxDatabase/" + fileName, path);
    return 1;
}

void RemoveStaleTemporaryFiles()
{
    const AppPaths& paths = AfxGetAppPaths();
    CFileReplacement::RemoveStaleTemporaries(AfxGetConfigFolder());
    if (!paths.dataFolder.IsEmpty()) {
        // The scope's recording buffer, as large as its recording, is locked while its scope lives.
        CFileReplacement::RemoveStaleFiles(paths.dataFolder, [](const char* name) {
            return CFileReplacement::IsTemporaryName(name) || CDataPointBufferedFileArray::IsBufferName(name);
        });
        CFileReplacement::RemoveStaleTemporaries(paths.dataFolder + "/QvxDatabase");
    }
    const CString documents = GetUserFilesFolder();
    if (!documents.IsEmpty()) {
        // One pass over a folder that may hold many of the user's files.
        CFileReplacement::RemoveStaleFiles(documents, [](const char* name) {
            return CFileReplacement::IsTemporaryName(name) || CBackupOutputFile::IsPartialName(name);
        });
    }
}
