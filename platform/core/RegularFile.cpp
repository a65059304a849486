/*
 * Opens files for reading only when they are regular files, and turns each refusal into a Refusal,
 * an errno value or a sentence for the user. Open is the core: it checks the kind by name, opens
 * without blocking, then checks again through the descriptor, so the file read is the file
 * checked. OpenStream and ReadWhole build on Open, and OpenLog repeats the same checks for
 * writing. ShowableName renders any bytes as valid UTF-8, and PathOfShown maps such a rendered
 * name back to the bytes on disk.
 */
#include "platform/core/RegularFile.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

CRegularFile::Fault KindFault(mode_t mode)
{
    if (S_ISDIR(mode))
        return CRegularFile::Fault::Folder;
    if (!S_ISREG(mode))
        return CRegularFile::Fault::Special;
    return CRegularFile::Fault::None;
}

// Returns -1 so that Open can hand it straight back as its descriptor.
int Refuse(CRegularFile::Refusal& why, CRegularFile::Fault fault, int osError = 0, size_t limit = 0)
{
    why = CRegularFile::Refusal{fault, osError, limit};
    return -1;
}

// Length of the UTF-8 sequence that starts at text[at], or 0 when none does.
size_t Utf8Length(const std::string& text, size_t at)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    // The lead byte gives the length: one below 0x80, two for 110xxxxx, three for 1110xxxx, four
    // for 11110xxx, and none for any other byte. Leads 0xC0 and 0xC1 are refused. Example: C3 A9
    // gives 2, while E9 followed by 'x' fails the continuation check and gives 0.
    size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || at + length > text.size() || (length == 2 && lead < 0xC2))
        return 0;
    for (size_t i = 1; i < length; ++i)
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
    return length;
}

bool Exists(const std::string& path)
{
    struct stat info {};
    // lstat, so a dangling symlink still counts as something at the name.
    return lstat(path.c_str(), &info) == 0;
}

// The one name in the folder shown as `part`; empty when none is, or more than one.
std::string FindShown(const std::string& folder, const std::string& part,
                      bool (*alsoMatches)(const char* name, const std::string& part))
{
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return std::string();
    std::string found;
    int matches = 0;
    while (const dirent* entry = readdir(dir)) {
        // Entries are compared as shown, so a name whose bytes are not UTF-8 matches what the user
        // saw and typed. A second match makes the name ambiguous, and nothing is returned.
        if (CRegularFile::ShowableName(entry->d_name).str() == part || (alsoMatches && alsoMatches(entry->d_name, part))) {
            found = entry->d_name;
            ++matches;
        }
    }
    closedir(dir);
    return matches == 1 ? found : std::string();
}

}  // namespace

CString CRegularFile::PathOfShown(const CString& typed, bool (*alsoMatches)(const char* name, const std::string& part))
{
    const std::string whole = typed.str();
    if (whole.empty() || whole[0] != '/' || Exists(whole))
        return typed;
    std::string path;
    // Walks the path one part at a time, dropping the empty parts that "//" or a trailing slash
    // leave. A part present on disk is kept. A missing part is replaced by its single shown match
    // or else kept as typed, and from then on later parts find no folder and also stay as typed.
    for (size_t at = 1; at <= whole.size();) {
        size_t slash = whole.find('/', at);
        if (slash == std::string::npos)
            slash = whole.size();
        std::string name = whole.substr(at, slash - at);
        at = slash + 1;
        if (name.empty())
            continue;
        if (!Exists(path + "/" + name)) {
            const std::string found = FindShown(path.empty() ? "/" : path, name, alsoMatches);
            if (!found.empty())
                name = found;
        }
        path += "/" + name;
    }
    return CString(path);
}

int CRegularFile::Open(const CString& path, size_t maxBytes, Refusal& why)
{
    why = Refusal{};
    // Looked at before it is opened: opening a device can act on it (a serial port's lines).
    struct stat info {};
    // A failed stat is not a refusal here; the open below reports why.
    if (stat(path, &info) == 0 && KindFault(info.st_mode) != Fault::None)
        return Refuse(why, KindFault(info.st_mode));
    // Without blocking: a pipe put at the name since would wait for a writer.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return Refuse(why, Fault::CannotOpen, errno);
    Fault fault = Fault::None;
    // The kind is checked again on the descriptor, because the name can be replaced between stat
    // and open, and only now is the size known for the file actually read. A size equal to
    // maxBytes passes.
    if (fstat(fd, &info) != 0)
        fault = Fault::CannotOpen;
    else if (KindFault(info.st_mode) != Fault::None)
        fault = KindFault(info.st_mode);
    else if (static_cast<unsigned long long>(info.st_size) > maxBytes)
        fault = Fault::TooLarge;
    if (fault != Fault::None) {
        // errno is saved before close can change it.
        const int osError = errno;
        ::close(fd);
        return Refuse(why, fault, fault == Fault::CannotOpen ? osError : 0, maxBytes);
    }
    // A regular file never blocks a read; the flag is dropped so readers see plain reads.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

int CRegularFile::ErrnoOf(const Refusal& why)
{
    switch (why.fault) {
    case Fault::Folder: return EISDIR;
    case Fault::Special: return ENODEV;
    case Fault::TooLarge: return EFBIG;
    case Fault::None: return 0;
    default: return why.osError ? why.osError : EIO;
    }
}

FILE* CRegularFile::OpenStream(const CString& path, size_t maxBytes, Refusal& why)
{
    const int fd = Open(path, maxBytes, why);
    if (fd < 0)
        return nullptr;
    FILE* stream = fdopen(fd, "rb");
    if (!stream) {
        Refuse(why, Fault::CannotOpen, errno);
        ::close(fd);
    }
    return stream;
}

FILE* CRegularFile::OpenLog(const CString& path, bool truncate, Refusal& why)
{
    why = Refusal{};
    struct stat info {};
    if (stat(path, &info) == 0 && KindFault(info.st_mode) != Fault::None) {
        Refuse(why, KindFault(info.st_mode));
        return nullptr;
    }
    // Created with mode 0644 before the umask applies. Appending uses O_APPEND, so each write
    // lands at the end. No size limit applies to a log.
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (truncate ? 0 : O_APPEND), 0644);
    if (fd < 0) {
        Refuse(why, Fault::CannotOpen, errno);
        return nullptr;
    }
    if (fstat(fd, &info) != 0 || KindFault(info.st_mode) != Fault::None) {
        Refuse(why, KindFault(info.st_mode) != Fault::None ? KindFault(info.st_mode) : Fault::CannotOpen, errno);
        ::close(fd);
        return nullptr;
    }
    // Emptied only once known to be a regular file of its own.
    if (truncate && ftruncate(fd, 0) != 0) {
        Refuse(why, Fault::CannotOpen, errno);
        ::close(fd);
        return nullptr;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FILE* stream = fdopen(fd, truncate ? "w" : "a");
    if (!stream) {
        Refuse(why, Fault::CannotOpen, errno);
        ::close(fd);
    }
    return stream;
}

bool CRegularFile::ReadWhole(const CString& path, size_t maxBytes, std::string& bytes, Refusal& why)
{
    bytes.clear();
    const int fd = Open(path, maxBytes, why);
    if (fd < 0)
        return false;
    // The size at open is not trusted to end the read: a file can grow while it is read.
    // One byte past the limit tells a file too large.
    std::string read;
    char buffer[65536];
    int osError = 0;
    // Reads in 64 KiB blocks until end of file or until past the limit. Example: with maxBytes
    // 100, a 150-byte file gives 150 bytes in one read, the loop stops and the result is TooLarge;
    // a file of exactly 100 bytes needs a second read that returns 0, and it succeeds.
    while (read.size() <= maxBytes) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // A read cut off by a signal is retried.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            osError = errno;
        if (got <= 0)
            break;
        read.append(buffer, static_cast<size_t>(got));
    }
    ::close(fd);
    if (osError || read.size() > maxBytes) {
        Refuse(why, osError ? Fault::CannotRead : Fault::TooLarge, osError, maxBytes);
        return false;
    }
    bytes = std::move(read);
    return true;
}

CString CRegularFile::ShowableName(const CString& path)
{
    const std::string& raw = path.str();
    std::string shown;
    for (size_t at = 0; at < raw.size();) {
        const size_t length = Utf8Length(raw, at);
        if (length > 0) {
            shown.append(raw, at, length);
            at += length;
            continue;
        }
        const auto byte = static_cast<unsigned char>(raw[at++]);
        // A byte that starts no valid sequence is written as the two-byte UTF-8 form of the
        // Latin-1 character with that value, so 0xE9 becomes C3 A9. Such bytes are always 0x80 or
        // above, since lower bytes are valid on their own.
        shown += static_cast<char>(0xC0 | (byte >> 6));
        shown += static_cast<char>(0x80 | (byte & 0x3F));
    }
    return CString(shown);
}

CString CRegularFile::Reason(const Refusal& why)
{
    CString text;
    switch (why.fault) {
    case Fault::Folder: text = "it is a folder"; break;
    case Fault::Special: text = "it is not a file but a device, pipe or socket"; break;
    // The limit is rounded up to whole KiB: 1500 bytes shows as 2 and 1024 as 1. Fault::None gives
    // empty text.
    case Fault::TooLarge: text.Format("it is larger than such a file can be (%zu KiB)", (why.limit + 1023) / 1024); break;
    case Fault::CannotRead: text.Format("it cannot be read (%s)", std::strerror(why.osError)); break;
    case Fault::CannotOpen: text.Format("it cannot be opened (%s)", std::strerror(why.osError)); break;
    case Fault::None: break;
    }
    return text;
}

CString CRegularFile::Describe(const CString& path, const Refusal& why, const char* kind)
{
    const CString name = ShowableName(path);
    CString text;
    switch (why.fault) {
    case Fault::Folder: text.Format("\"%s\" is a folder, not %s.", name.GetString(), kind); break;
    case Fault::Special:
        text.Format("\"%s\" is not a file but a device, pipe or socket: it cannot be %s.", name.GetString(), kind);
        break;
    case Fault::TooLarge:
        text.Format("\"%s\" is larger than %s can be (%zu KiB): it is not one.", name.GetString(), kind,
                    (why.limit + 1023) / 1024);
        break;
    case Fault::CannotRead:
        text.Format("\"%s\" cannot be read (%s).", name.GetString(), std::strerror(why.osError));
        break;
    case Fault::CannotOpen:
        text.Format("\"%s\" cannot be opened (%s).", name.GetString(), std::strerror(why.osError));
        break;
    case Fault::None: break;
    }
    return text;
}
