#include "backup/RestoreFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

CString Describe(const char* format, const CString& path, int osError = 0)
{
    CString text;
    text.Format(format, path.GetString(), osError ? strerror(osError) : "");
    return text;
}

CString TooLarge(const CString& path)
{
    CString error;
    error.Format("Backup file \"%s\" is larger than any backup can be (%zu MiB): it is not a backup; nothing was "
                 "sent to the drive",
                 path.GetString(), CRestoreFile::kMaxBytes >> 20);
    return error;
}

// Why a file of this kind is no backup to read, or null for a regular file.
const char* KindFault(mode_t mode)
{
    if (S_ISDIR(mode))
        return "\"%s\" is a folder, not a backup file";
    if (!S_ISREG(mode))
        return "\"%s\" is not a file but a device, pipe or socket: it cannot be a backup";
    return nullptr;
}

}  // namespace

bool CRestoreFile::Open(const CString& path, CString& error)
{
    Close();
    // Looked at before it is opened: opening a device can act on it (a serial port's lines).
    struct stat info {};
    if (stat(path, &info) == 0 && KindFault(info.st_mode)) {
        error = Describe(KindFault(info.st_mode), path);
        return false;
    }
    // Without blocking: a pipe put in the file's place since would wait for a writer.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = Describe("Cannot open backup file \"%s\" (%s)", path, errno);
        return false;
    }
    const bool known = fstat(fd, &info) == 0;
    const char* fault = known ? KindFault(info.st_mode) : nullptr;
    if (fault) {
        close(fd);
        error = Describe(fault, path);
        return false;
    }
    // A size past the limit is told at once, unread. A smaller one is not trusted to end the
    // read: a file can grow as it is read, and some report none. One byte past the limit
    // tells a file too large.
    if (known && info.st_size > static_cast<off_t>(kMaxBytes)) {
        close(fd);
        error = TooLarge(path);
        return false;
    }
    std::string bytes;
    char buffer[65536];
    int osError = 0;
    while (bytes.size() <= kMaxBytes) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            osError = errno;
        if (got <= 0)
            break;
        bytes.append(buffer, static_cast<size_t>(got));
    }
    close(fd);
    if (osError) {
        error = Describe("Cannot read backup file \"%s\" (%s)", path, osError);
        return false;
    }
    if (bytes.size() > kMaxBytes) {
        error = TooLarge(path);
        return false;
    }
    m_bytes = std::move(bytes);
    m_stream = fmemopen(m_bytes.data(), m_bytes.size(), "rb");
    if (!m_stream) {
        error = Describe("Cannot read backup file \"%s\" (%s)", path, errno ? errno : ENOMEM);
        m_bytes.clear();
        return false;
    }
    return true;
}

void CRestoreFile::Close()
{
    if (m_stream) {
        fclose(m_stream);
        m_stream = nullptr;
    }
    m_bytes.clear();
    m_bytes.shrink_to_fit();
}
