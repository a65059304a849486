#include "FileReplacement.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kTempMark = ".kvtmp";
constexpr int kRandomLength = 6;
constexpr int kMaxNameLength = NAME_MAX;
constexpr int kMaxLinkDepth = 40;  // as the kernel's own limit
constexpr std::time_t kStaleAfterSeconds = 2;
std::atomic<bool> g_diskFullForTests{false};

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string RandomSuffix()
{
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof kChars) - 2);
    std::string suffix;
    for (int i = 0; i < kRandomLength; ++i)
        suffix += kChars[pick(generator)];
    return suffix;
}

bool IsRandomSuffix(const char* text)
{
    if (std::strlen(text) != kRandomLength)
        return false;
    for (const char* c = text; *c; ++c) {
        if (!std::isalnum(static_cast<unsigned char>(*c)))
            return false;
    }
    return true;
}

// A save lands only on a regular file or on a new name: renamed over a device, a pipe or a
// socket it would take that node's place (a link planted to a system device, say).
int RefuseSpecial(const char* target, bool followLinks)
{
    struct stat st {};
    if ((followLinks ? stat(target, &st) : lstat(target, &st)) != 0)
        return 0;
    if (S_ISDIR(st.st_mode))
        return EISDIR;
    return S_ISREG(st.st_mode) || S_ISLNK(st.st_mode) ? 0 : CFileReplacement::kNotRegular;
}

int SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    // Some file systems cannot sync a folder; the rename itself stands.
    const int err = fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
    close(fd);
    return err;
}

}  // namespace

CString CFileReplacement::TempPrefix(const CString& target)
{
    const std::string name = NameOf(target.GetString());
    const int room = kMaxNameLength - static_cast<int>(std::strlen(kTempMark)) - kRandomLength;
    if (static_cast<int>(name.size()) <= room)
        return CString(name.c_str()) + kTempMark;
    // Too long to carry a suffix: a shortened name made unique by a hash of the whole one.
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : name)
        hash = (hash ^ c) * 16777619u;
    char tail[16];
    std::snprintf(tail, sizeof tail, "~%08x", hash);
    const std::string shortened = name.substr(0, static_cast<size_t>(room) - std::strlen(tail));
    return CString((shortened + tail).c_str()) + kTempMark;
}

CString CFileReplacement::ResolveLinks(const CString& path)
{
    std::string current = path.GetString();
    for (int depth = 0; depth < kMaxLinkDepth; ++depth) {
        struct stat st {};
        if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            break;
        std::string link(PATH_MAX, '\0');
        const ssize_t length = readlink(current.c_str(), link.data(), link.size());
        if (length <= 0)
            break;
        link.resize(static_cast<size_t>(length));
        current = link[0] == '/' ? link : FolderOf(current) + "/" + link;
    }
    return CString(current.c_str());
}

int CFileReplacement::Begin(const char* path, bool ownerOnly, bool followLinks)
{
    Discard();
    if (!path || !*path)
        return ENOENT;
    m_target = followLinks ? ResolveLinks(path) : CString(path);
    m_followLinks = followLinks;
    if (const int refused = RefuseSpecial(m_target, followLinks))
        return refused;
    struct stat old {};
    // A link that is not followed keeps nothing of itself in the file that replaces it.
    const bool replacing =
        (followLinks ? stat(m_target, &old) : lstat(m_target, &old)) == 0 && !S_ISLNK(old.st_mode);
    const std::string folder = FolderOf(m_target.GetString());
    const std::string prefix = folder + "/" + TempPrefix(m_target).GetString();
    // The kernel applies the umask to a new file's mode; an old file's mode is copied.
    const mode_t createMode = ownerOnly ? 0600 : 0666;
    int err = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = prefix + RandomSuffix();
        m_fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, createMode);
        if (m_fd >= 0) {
            m_tempPath = candidate.c_str();
            break;
        }
        err = errno;
        if (err != EEXIST)
            return err;
    }
    if (m_fd < 0)
        return err;
    // Held until the rename, so a later save can tell a live writer's file from a dead one's.
    flock(m_fd, LOCK_EX);
    if (replacing) {
        // Another owner can only be kept by a privileged writer; the mode matters more.
        if (fchown(m_fd, old.st_uid, old.st_gid) != 0)
            (void)fchown(m_fd, static_cast<uid_t>(-1), old.st_gid);
        fchmod(m_fd, ownerOnly ? 0600 : (old.st_mode & 07777));
    }
    return 0;
}

int CFileReplacement::Write(const void* bytes, size_t size)
{
    if (m_fd < 0)
        return EBADF;
    const char* next = static_cast<const char*>(bytes);
    while (size > 0) {
        const ssize_t written = ::write(m_fd, next, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return written < 0 ? errno : EIO;
        next += written;
        size -= static_cast<size_t>(written);
    }
    return 0;
}

int CFileReplacement::Commit(bool sync)
{
    if (m_fd < 0)
        return EBADF;
    int err = !sync || fsync(m_fd) == 0 ? 0 : errno;
    if (err == 0 && g_diskFullForTests)
        err = ENOSPC;
    // Looked at again: a node may have been put at the name while the file was written.
    if (err == 0)
        err = RefuseSpecial(m_target, m_followLinks);
    if (err == 0 && std::rename(m_tempPath, m_target) != 0)
        err = errno;
    if (err != 0) {
        Discard();
        return err;
    }
    close(m_fd);
    m_fd = -1;
    m_tempPath.Empty();
    err = sync ? SyncFolder(FolderOf(m_target.GetString())) : 0;
    RemoveStaleTemporaries(FolderOf(m_target.GetString()).c_str());
    return err;
}

int CFileReplacement::MoveOver(const CString& from, const char* path)
{
    if (!path || !*path)
        return ENOENT;
    const CString target = ResolveLinks(path);
    if (const int refused = RefuseSpecial(target, true))
        return refused;
    struct stat old {};
    const bool replacing = stat(target, &old) == 0;
    const int fd = ::open(from, O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return errno;
    if (replacing) {
        if (fchown(fd, old.st_uid, old.st_gid) != 0)
            (void)fchown(fd, static_cast<uid_t>(-1), old.st_gid);
        fchmod(fd, old.st_mode & 07777);
    }
    int err = fsync(fd) == 0 ? 0 : errno;
    close(fd);
    if (err == 0 && std::rename(from, target) != 0)
        err = errno;
    return err != 0 ? err : SyncFolder(FolderOf(target.GetString()));
}

void CFileReplacement::Discard()
{
    if (m_fd < 0)
        return;
    unlink(m_tempPath);
    close(m_fd);
    m_fd = -1;
    m_tempPath.Empty();
}

bool CFileReplacement::IsTemporaryName(const char* name)
{
    const size_t length = std::strlen(name);
    const size_t mark = std::strlen(kTempMark);
    if (length <= mark + kRandomLength)
        return false;
    const char* tail = name + length - mark - kRandomLength;
    return std::strncmp(tail, kTempMark, mark) == 0 && IsRandomSuffix(tail + mark);
}

void CFileReplacement::RemoveStaleTemporaries(const char* folder)
{
    RemoveStaleFiles(folder, IsTemporaryName);
}

void CFileReplacement::RemoveStaleFiles(const char* folder, bool (*isWriterFile)(const char* name))
{
    if (!folder || !*folder)
        return;
    DIR* dir = opendir(folder);
    if (!dir)
        return;
    while (const dirent* entry = readdir(dir)) {
        if (!isWriterFile(entry->d_name))
            continue;
        const std::string stale = std::string(folder) + "/" + entry->d_name;
        const int fd = ::open(stale.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;
        // A writer still at work, in this program or another, holds its lock: its file is
        // left alone. So is a file too new to tell, which its writer may not have locked yet.
        struct stat st {};
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
            std::time(nullptr) - st.st_mtime >= kStaleAfterSeconds)
            unlink(stale.c_str());
        close(fd);
    }
    closedir(dir);
}

const char* CFileReplacement::ErrorText(int osError)
{
    if (osError == kNotRegular)
        return "Not a file but a device, pipe or socket";
    return std::strerror(osError != 0 ? osError : EIO);
}

void kvtest::SetDiskFull(bool full) { g_diskFullForTests = full; }
bool kvtest::IsDiskFull() { return g_diskFullForTests; }
