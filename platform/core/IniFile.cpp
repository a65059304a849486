#include "IniFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <sys/stat.h>
#include <unistd.h>

#include "File.h"
#include "MessageBox.h"
#include "Profile.h"
#include "RegularFile.h"
#include "UserSettings.h"

namespace {

std::recursive_mutex g_iniMutex;

// Refusals of a settings file already told; the next ones stay silent until it reads again.
std::set<std::string> g_refusedSettings;  // under g_iniMutex

bool IsSettingsFile(const char* fileName)
{
    return AfxGetProfilePath() == fileName || AfxGetUserSettingsIniPath() == fileName;
}

// The notice for a settings file that was refused, empty when none is due.
CString NoteRefusal(const char* fileName, const CRegularFile::Refusal& why)
{
    if (!IsSettingsFile(fileName) || !g_refusedSettings.insert(fileName).second)
        return CString();
    return CRegularFile::Describe(fileName, why, "a settings file") + "\r\n" + kSettingsFileLeftAlone;
}

// The whole file's bytes; false when it is no regular file within the bound or cannot be
// read to its end. A settings file refused sets the notice due for it.
bool ReadBytes(const char* fileName, std::string& bytes, CString& notice)
{
    CRegularFile::Refusal why;
    if (CRegularFile::ReadWhole(fileName, kLargestIniFile, bytes, why)) {
        if (!g_refusedSettings.empty())
            g_refusedSettings.erase(fileName);
        return true;
    }
    if (notice.IsEmpty())
        notice = NoteRefusal(fileName, why);
    return false;
}

// The file's bytes for an edit; false when the file is there but could not be
// read to its end: a write based on part of it would lose the rest, and a
// deletion could not be confirmed. A pipe or a device at the name is never
// written through either. No file yet reads as none.
bool ReadForEdit(const char* fileName, std::string& bytes, CString& notice)
{
    bytes.clear();
    struct stat st {};
    if (stat(fileName, &st) != 0 && errno == ENOENT)
        return true;
    return ReadBytes(fileName, bytes, notice);
}

// Told outside the lock: the box may be shown before the caller goes on.
void TellRefusal(const CString& notice)
{
    if (!notice.IsEmpty())
        AfxPostEngineMessageBox(notice, nullptr, MB_OK | MB_ICONERROR);
}

void Forget();

constexpr int kUnchanged = -1;

// An edit that leaves every byte as it was writes nothing: a window closed
// where it was opened costs no rewrite and no sync of the profile. 0 when
// written, kUnchanged, or the errno value of the failure.
int SaveIfChanged(const char* fileName, const CIniText& text, const std::string& old)
{
    const std::string bytes = text.Text();
    if (bytes == old)
        return kUnchanged;
    Forget();
    try {
        CFile file(fileName, CFile::modeCreate | CFile::modeWrite);
        file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
        file.Close();
        return 0;
    } catch (const CFileException& e) {
        return e.m_lOsError != 0 ? e.m_lOsError : EIO;
    }
}

// The settings files whose last write failed. Most writers of settings cannot tell the user
// (a window saving its place as it closes), so the first failure says it for all of them; the
// next ones, the same fault again, stay silent until a write of that file lands.
std::set<std::string> g_unsavedSettings;  // under g_iniMutex

// The notice for a failed write, empty when none is due.
CString NoteWrite(const char* fileName, int err)
{
    if (err == 0) {
        if (!g_unsavedSettings.empty())
            g_unsavedSettings.erase(fileName);
        return CString();
    }
    if (!g_unsavedSettings.insert(fileName).second)
        return CString();
    CString text;
    text.Format("ERROR: Settings not saved: cannot write \"%s\" (%s). Changes to the settings are lost until it "
                "can be written again.",
                fileName, CFileReplacement::ErrorText(err));
    return text;
}

// Windows read their settings on every refresh: a file that has not changed is
// parsed once. The file's times cannot tell apart two writes close together,
// so a file changed within the last seconds is compared by its bytes before
// its parse is used again: a reader that asks for many keys of a file just
// written reads the file each time but parses it once.
class IniTextCache {
public:
    // A file refused gives an empty text, and the notice due for it.
    std::shared_ptr<const CIniText> Get(const char* fileName, CString& notice)
    {
        struct stat st {};
        if (stat(fileName, &st) != 0 || !S_ISREG(st.st_mode))
            return Uncached(fileName, notice);
        Entry& entry = m_entries[fileName];
        if (entry.text && Same(entry.st, st) && !RecentlyChanged(st))
            return entry.text;
        if (entry.text && Holds(fileName, entry.bytes)) {
            entry.st = st;
            return entry.text;
        }
        std::string bytes;
        if (!ReadBytes(fileName, bytes, notice)) {
            m_entries.erase(fileName);
            return std::make_shared<const CIniText>(std::string());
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
    static std::shared_ptr<const CIniText> Uncached(const char* fileName, CString& notice)
    {
        std::string bytes;
        ReadForEdit(fileName, bytes, notice);
        return std::make_shared<const CIniText>(std::move(bytes));
    }
    // True when the file holds exactly these bytes; compared piece by piece, with nothing allocated.
    static bool Holds(const char* fileName, const std::string& bytes)
    {
        CRegularFile::Refusal why;
        const int fd = CRegularFile::Open(fileName, bytes.size(), why);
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

// One read and at most one write of the file for an edit; edit says whether it changed the text.
// A file that cannot be read whole is not written: the edit would lose what could not be read.
template <class Edit>
int EditLocked(const char* fileName, Edit edit, CString& notice)
{
    std::string bytes;
    if (!ReadForEdit(fileName, bytes, notice))
        return EIO;
    CIniText text(bytes);
    if (!edit(text))
        return kUnchanged;
    const int err = SaveIfChanged(fileName, text, bytes);
    if (err != kUnchanged)
        notice = NoteWrite(fileName, err);
    return err;
}

template <class Edit>
BOOL EditFile(const char* fileName, Edit edit)
{
    CString notice;
    int err = 0;
    {
        std::lock_guard<std::recursive_mutex> guard(g_iniMutex);
        err = EditLocked(fileName, edit, notice);
    }
    TellRefusal(notice);
    return err <= 0 ? TRUE : FALSE;
}

}  // namespace

void NoteSettingsFileRefusalTold(const char* fileName)
{
    std::lock_guard<std::recursive_mutex> guard(g_iniMutex);
    if (fileName && *fileName)
        g_refusedSettings.insert(fileName);
}

std::shared_ptr<const CIniText> ReadIniText(const char* fileName)
{
    CString notice;
    std::shared_ptr<const CIniText> text;
    {
        std::lock_guard<std::recursive_mutex> guard(g_iniMutex);
        text = g_cache.Get(fileName ? fileName : "", notice);
    }
    TellRefusal(notice);
    return text;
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
    return EditFile(fileName, [&](CIniText& text) { return text.WriteString(section, key, value); });
}

BOOL WritePrivateProfileStrings(const char* section, const std::vector<std::pair<std::string, std::string>>& entries,
                                const char* fileName)
{
    if (!section || !fileName)
        return FALSE;
    return EditFile(fileName, [&](CIniText& text) {
        bool changed = false;
        for (const auto& [key, value] : entries)
            changed = text.WriteString(section, key.c_str(), value.c_str()) || changed;
        return changed;
    });
}

DWORD GetPrivateProfileSection(const char* section, char* out, DWORD outSize, const char* fileName)
{
    return ReadIniText(fileName)->GetSection(section, out, outSize);
}

BOOL EditPrivateProfile(const char* fileName, const std::function<bool(CIniText&)>& edit)
{
    return fileName ? EditFile(fileName, edit) : FALSE;
}

BOOL WritePrivateProfileSection(const char* section, const char* entries, const char* fileName)
{
    if (!section || !fileName)
        return FALSE;
    return EditFile(fileName, [&](CIniText& text) {
        text.WriteSection(section, entries);
        return true;
    });
}

DWORD GetPrivateProfileSectionNames(char* out, DWORD outSize, const char* fileName)
{
    return ReadIniText(fileName)->GetSectionNames(out, outSize);
}
