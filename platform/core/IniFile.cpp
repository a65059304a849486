#include "IniFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "File.h"

namespace {

std::recursive_mutex g_iniMutex;

// The whole file's bytes; false when it cannot be opened or read to its end.
bool ReadBytes(const char* fileName, std::string& bytes)
{
    const int fd = ::open(fileName, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    bytes.clear();
    bytes.reserve(::fstat(fd, &st) == 0 && st.st_size > 0 ? static_cast<size_t>(st.st_size) : 0);
    char piece[8192];
    ssize_t got;
    while ((got = ::read(fd, piece, sizeof piece)) > 0)
        bytes.append(piece, static_cast<size_t>(got));
    ::close(fd);
    return got == 0;
}

// The file's text as far as it can be read; whole is false when the file is
// there but could not be read to its end: a write based on part of it would
// lose the rest, and a deletion could not be confirmed.
CIniText ReadText(const char* fileName, bool& whole)
{
    struct stat st {};
    if (stat(fileName, &st) != 0) {
        whole = errno == ENOENT;  // no file yet: nothing to keep
        return CIniText();
    }
    std::string bytes;
    whole = ReadBytes(fileName, bytes);
    return CIniText(std::move(bytes));
}

void Forget();

bool Save(const char* fileName, const CIniText& text)
{
    Forget();
    try {
        CFile file(fileName, CFile::modeCreate | CFile::modeWrite);
        const std::string bytes = text.Text();
        file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
        file.Close();
        return true;
    } catch (const CFileException&) {
        return false;
    }
}

// Windows read their settings on every refresh: a file that has not changed is
// parsed once. The file's times cannot tell apart two writes close together,
// so a file changed within the last seconds is compared by its bytes before
// its parse is used again: a reader that asks for many keys of a file just
// written reads the file each time but parses it once.
class IniTextCache {
public:
    std::shared_ptr<const CIniText> Get(const char* fileName)
    {
        struct stat st {};
        if (stat(fileName, &st) != 0 || !S_ISREG(st.st_mode))
            return Uncached(fileName);
        Entry& entry = m_entries[fileName];
        if (entry.text && Same(entry.st, st) && !RecentlyChanged(st))
            return entry.text;
        if (entry.text && Holds(fileName, entry.bytes)) {
            entry.st = st;
            return entry.text;
        }
        std::string bytes;
        if (!ReadBytes(fileName, bytes)) {
            m_entries.erase(fileName);
            return Uncached(fileName);
        }
        entry.text = std::make_shared<const CIniText>(bytes);
        entry.bytes = std::move(bytes);
        entry.st = st;
        return entry.text;
    }
    void Forget() { m_entries.clear(); }

private:
    struct Entry {
        struct stat st {};
        std::string bytes;
        std::shared_ptr<const CIniText> text;
    };
    static std::shared_ptr<const CIniText> Uncached(const char* fileName)
    {
        bool whole = false;
        return std::make_shared<const CIniText>(ReadText(fileName, whole));
    }
    // True when the file holds exactly these bytes; compared piece by piece, with nothing allocated.
    static bool Holds(const char* fileName, const std::string& bytes)
    {
        const int fd = ::open(fileName, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        char piece[8192];
        size_t at = 0;
        bool same = true;
        for (ssize_t got; same && (got = ::read(fd, piece, sizeof piece)) != 0;) {
            same = got > 0 && at + static_cast<size_t>(got) <= bytes.size() &&
                   std::memcmp(piece, bytes.data() + at, static_cast<size_t>(got)) == 0;
            at += got > 0 ? static_cast<size_t>(got) : 0;
        }
        ::close(fd);
        return same && at == bytes.size();
    }
    static bool Same(const struct stat& a, const struct stat& b)
    {
        return a.st_ino == b.st_ino && a.st_dev == b.st_dev && a.st_size == b.st_size &&
               a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
               a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
    }
    static bool RecentlyChanged(const struct stat& st)
    {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        const time_t changed = std::max(st.st_mtim.tv_sec, st.st_ctim.tv_sec);
        return now.tv_sec - changed < 3;
    }
    std::map<std::string, Entry> m_entries;
};

IniTextCache g_cache;  // under g_iniMutex

void Forget() { g_cache.Forget(); }

}  // namespace

std::shared_ptr<const CIniText> ReadIniText(const char* fileName)
{
    std::lock_guard<std::recursive_mutex> guard(g_iniMutex);
    return g_cache.Get(fileName ? fileName : "");
}

DWORD GetPrivateProfileString(const char* section, const char* key, const char* defaultValue, char* out,
                              DWORD outSize, const char* fileName)
{
    return ReadIniText(fileName)->GetString(section, key, defaultValue, out, outSize);
}

UINT GetPrivateProfileInt(const char* section, const char* key, int defaultValue, const char* fileName)
{
    return ReadIniText(fileName)->GetInt(section, key, defaultValue);
}

BOOL WritePrivateProfileString(const char* section, const char* key, const char* value, const char* fileName)
{
    if (!section || !fileName)
        return FALSE;
    std::lock_guard<std::recursive_mutex> guard(g_iniMutex);
    bool whole = false;
    CIniText text = ReadText(fileName, whole);
    if (!whole)
        return FALSE;
    if (!text.WriteString(section, key, value))
        return TRUE;  // nothing to delete
    return Save(fileName, text) ? TRUE : FALSE;
}

DWORD GetPrivateProfileSection(const char* section, char* out, DWORD outSize, const char* fileName)
{
    return ReadIniText(fileName)->GetSection(section, out, outSize);
}

BOOL WritePrivateProfileSection(const char* section, const char* entries, const char* fileName)
{
    if (!section || !fileName)
        return FALSE;
    std::lock_guard<std::recursive_mutex> guard(g_iniMutex);
    bool whole = false;
    CIniText text = ReadText(fileName, whole);
    if (!whole)
        return FALSE;
    text.WriteSection(section, entries);
    return Save(fileName, text) ? TRUE : FALSE;
}

DWORD GetPrivateProfileSectionNames(char* out, DWORD outSize, const char* fileName)
{
    return ReadIniText(fileName)->GetSectionNames(out, outSize);
}
