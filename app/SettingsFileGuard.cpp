#include "SettingsFileGuard.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "platform/core/IniFile.h"
#include "platform/core/RegularFile.h"

namespace {
// Why the file is refused as a settings file, or empty when it is one. `movable` says whether
// it may be moved aside: a pipe, a device or a folder is left in place.
CString Fault(const CString& path, bool& movable)
{
    std::string bytes;
    CRegularFile::Refusal why;
    const bool read = CRegularFile::ReadWhole(path, kLargestIniFile, bytes, why);
    movable = true;
    if (read)
        return bytes.find('\0') == std::string::npos ? CString() : CString("is not a text file");
    CString reason;
    switch (why.fault) {
    case CRegularFile::Fault::TooLarge: return "is not a text file";
    case CRegularFile::Fault::Folder: movable = false; return "is a folder";
    case CRegularFile::Fault::Special: movable = false; return "is not a file but a device, pipe or socket";
    default: reason.Format("cannot be read (%s)", std::strerror(why.osError)); return reason;
    }
}

CString AsideName(const CString& path)
{
    CString aside = path + ".damaged";
    struct stat info {};
    for (int n = 2; stat(aside, &info) == 0; ++n)
        aside.Format("%s.damaged%d", path.GetString(), n);
    return aside;
}
}  // namespace

int SetAsideDamagedSettingsFile(const CString& path, CString& message)
{
    struct stat info {};
    if (path.IsEmpty() || stat(path, &info) != 0)
        return 0;
    bool movable = false;
    const CString why = Fault(path, movable);
    if (why.IsEmpty())
        return 0;
    const CString name = CRegularFile::ShowableName(path);
    const CString aside = AsideName(path);
    if (!movable || std::rename(path, aside) != 0) {
        message.Format("The settings file \"%s\" %s%s.\r\nKorvane uses default settings and leaves the file as it is.",
                       name.GetString(), why.GetString(), movable ? " and could not be moved aside" : "");
        // The settings readers would tell it again at their first read.
        NoteSettingsFileRefusalTold(path);
        return -1;
    }
    message.Format("The settings file \"%s\" %s.\r\nIt was kept as \"%s\"; Korvane uses default settings.",
                   name.GetString(), why.GetString(), CRegularFile::ShowableName(aside).GetString());
    return 1;
}
