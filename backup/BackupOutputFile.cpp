#include "backup/BackupOutputFile.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

#include "foundation/FileHelpers.h"
#include "platform/core/Exception.h"
#include "platform/core/File.h"
#include "platform/core/FileReplacement.h"
#include "platform/core/RegularFile.h"

namespace {
constexpr const char* kPartMark = ".kvpart";
}  // namespace

CBackupOutputFile::~CBackupOutputFile()
{
    Discard();
}

CString CBackupOutputFile::TempPrefixFor(const CString& target)
{
    CString folder = GetFolderFromPath(target);
    if (!folder.IsEmpty() && folder.Right(1) != "/")
        folder += "/";
    // The name is there for a person looking at the folder; the random part makes it unique,
    // so a name too long to carry the rest is shortened.
    std::string name = GetFileNameFromPath(target, TRUE).GetString();
    const size_t room = NAME_MAX - std::strlen(".") - std::strlen(".XXXXXX") - std::strlen(kPartMark);
    if (name.size() > room)
        name.resize(room);
    return folder + "." + name.c_str() + ".";
}

void CBackupOutputFile::Fail(int osError)
{
    m_failed = true;
    m_failureText = CFileReplacement::ErrorText(osError);
}

bool CBackupOutputFile::Open(const CString& target)
{
    Discard();
    m_failureText.Empty();
    RemoveStalePartials(GetFolderFromPath(target));
    // A new file of a random name, made exclusively: a name known beforehand could be taken
    // by a link that another user of the folder planted there, and the backup would go
    // through it into the file it names. Owner-only, as a run's partial is nobody else's.
    std::string name = std::string(TempPrefixFor(target).GetString()) + "XXXXXX" + kPartMark;
    const int fd = mkostemps(name.data(), static_cast<int>(std::strlen(kPartMark)), O_CLOEXEC);
    if (fd < 0) {
        m_failureText = strerror(errno);
        return false;
    }
    // Held until the file is put in place or dropped, so a sweep tells a live run's file from
    // a dead one's.
    flock(fd, LOCK_EX);
    const int writeFd = dup(fd);
    m_file = writeFd < 0 ? nullptr : fdopen(writeFd, "wb");
    if (!m_file) {
        m_failureText = strerror(errno ? errno : EIO);
        if (writeFd >= 0)
            close(writeFd);
        unlink(name.c_str());
        close(fd);
        return false;
    }
    m_lockFd = fd;
    m_tempPath = name.c_str();
    m_failed = false;
    return true;
}

void CBackupOutputFile::RemoveStalePartials(const CString& folder)
{
    const CString base = folder.IsEmpty() ? CString(".") : folder;
    CFileReplacement::RemoveStaleFiles(base, IsPartialName);
}

bool CBackupOutputFile::IsPartialName(const char* name)
{
    const size_t length = std::strlen(name);
    const size_t markLength = std::strlen(kPartMark);
    return name[0] == '.' && length > markLength + 1 && std::strcmp(name + length - markLength, kPartMark) == 0;
}

bool CBackupOutputFile::WriteLine(const CString& text)
{
    if (!m_file)
        return false;
    const size_t length = static_cast<size_t>(text.GetLength());
    if (fwrite(text.GetString(), 1, length, m_file) != length || fwrite("\r\n", 1, 2, m_file) != 2) {
        Fail(errno);
        return false;
    }
    return true;
}

bool CBackupOutputFile::Close()
{
    if (!m_file)
        return !m_failed;
    if (fclose(m_file) != 0)
        Fail(errno);
    m_file = nullptr;
    return !m_failed;
}

bool CBackupOutputFile::Commit(const CString& path, bool followLinks)
{
    Close();
    if (m_tempPath.IsEmpty() || m_failed) {
        const CString reason = m_failureText;
        Discard();
        m_failed = true;
        m_failureText = reason.IsEmpty() ? CString(strerror(EIO)) : reason;
        return false;
    }
    // The text this file wrote, so no bound; still refused if anything but it stands there now.
    std::string bytes;
    CRegularFile::Refusal why;
    int osError = CRegularFile::ReadWhole(m_tempPath, SIZE_MAX, bytes, why) ? 0 : CRegularFile::ErrnoOf(why);
    if (osError == 0) {
        // CFile puts the new text in place whole, keeping the old file's mode.
        CFile out;
        CFileException error;
        const UINT noFollow = followLinks ? 0u : static_cast<UINT>(CFile::modeNoFollow);
        if (!out.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary | noFollow, &error)) {
            osError = error.m_lOsError ? error.m_lOsError : EIO;
        } else {
            try {
                out.Write(bytes.data(), static_cast<UINT>(bytes.size()));
                out.Close();
            } catch (const CFileException& failure) {
                out.Abort();
                osError = failure.m_lOsError ? failure.m_lOsError : EIO;
            }
        }
    }
    Discard();
    if (osError != 0)
        Fail(osError);
    return osError == 0;
}

void CBackupOutputFile::Discard()
{
    if (m_file) {
        fclose(m_file);
        m_file = nullptr;
    }
    if (!m_tempPath.IsEmpty()) {
        remove(m_tempPath);
        m_tempPath.Empty();
    }
    if (m_lockFd >= 0) {
        close(m_lockFd);
        m_lockFd = -1;
    }
    m_failed = false;
}

const char* TemplateLineFaultText(TemplateLineFault fault)
{
    switch (fault) {
    case TemplateLineFault::kTooLong:
        return " Line longer than 999 characters";
    case TemplateLineFault::kNulByte:
        return " Line holds a NUL byte";
    default:
        return "";
    }
}

bool ReadTemplateLine(FILE* file, CString& line, TemplateLineFault& fault, int maxChars)
{
    fault = TemplateLineFault::kNone;
    int c = getc_unlocked(file);
    if (c == EOF)
        return false;
    // Gathered a piece at a time, so that a line costs one string, not one per doubling.
    std::string text;
    char piece[256];
    size_t used = 0;
    int kept = 0;
    while (c != EOF && c != '\n') {
        // The text of a line ends at a NUL: what follows would be lost unseen.
        if (c == '\0') {
            fault = TemplateLineFault::kNulByte;
        } else if (kept < maxChars) {
            piece[used++] = static_cast<char>(c);
            ++kept;
            if (used == sizeof piece) {
                text.append(piece, used);
                used = 0;
            }
        } else if (fault == TemplateLineFault::kNone) {
            fault = TemplateLineFault::kTooLong;
        }
        c = getc_unlocked(file);
    }
    text.append(piece, used);
    if (!text.empty() && text.back() == '\r' && fault == TemplateLineFault::kNone)
        text.pop_back();
    line = CString(std::move(text));
    return true;
}
