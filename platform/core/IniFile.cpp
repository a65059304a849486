#include "IniFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <ctime>
#include <mutex>
#include <string>
#include <strings.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "File.h"

namespace {

std::recursive_mutex g_iniMutex;

std::string Trimmed(const std::string& s)
{
    const char* blanks = " \t\r\n";
    const size_t b = s.find_first_not_of(blanks);
    if (b == std::string::npos)
        return std::string();
    return s.substr(b, s.find_last_not_of(blanks) - b + 1);
}

bool SameName(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";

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

// The file as lines, with helpers to find sections and keys.
void Forget();

class IniDocument {
public:
    explicit IniDocument(const char* fileName) : m_fileName(fileName)
    {
        struct stat st {};
        if (stat(fileName, &st) != 0) {
            m_readWhole = errno == ENOENT;  // no file yet: nothing to keep
            return;
        }
        std::string bytes;
        m_readWhole = ReadBytes(fileName, bytes);
        m_lines = SplitLines(bytes);
    }

    // The file's lines without their CR LF or LF, the editor's byte-order mark passed over.
    static std::vector<std::string> SplitLines(const std::string& bytes)
    {
        std::vector<std::string> lines;
        size_t at = bytes.rfind(kUtf8Mark, 0) == 0 ? sizeof kUtf8Mark - 1 : 0;
        while (at < bytes.size()) {
            size_t end = bytes.find('\n', at);
            if (end == std::string::npos)
                end = bytes.size();
            size_t stop = end;
            if (stop > at && bytes[stop - 1] == '\r')
                --stop;
            lines.emplace_back(bytes, at, stop - at);
            at = end + 1;
        }
        return lines;
    }

    static bool IsSectionLine(const std::string& line, std::string* name = nullptr)
    {
        const std::string t = Trimmed(line);
        if (t.size() < 2 || t.front() != '[')
            return false;
        const size_t close = t.find(']');
        if (close == std::string::npos)
            return false;
        if (name)
            *name = Trimmed(t.substr(1, close - 1));
        return true;
    }

    static bool SplitEntry(const std::string& line, std::string& key, std::string& value)
    {
        const std::string t = Trimmed(line);
        if (t.empty() || t[0] == ';')
            return false;
        const size_t eq = t.find('=');
        if (eq == std::string::npos)
            return false;
        key = Trimmed(t.substr(0, eq));
        value = Trimmed(t.substr(eq + 1));
        return true;
    }

    static std::string Unquoted(const std::string& v)
    {
        if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
            return v.substr(1, v.size() - 2);
        return v;
    }

    // Index of the section header line, or -1.
    int FindSection(const char* section) const
    {
        std::string name;
        for (size_t i = 0; i < m_lines.size(); ++i) {
            if (IsSectionLine(m_lines[i], &name) && SameName(name, section))
                return static_cast<int>(i);
        }
        return -1;
    }

    // One past the last line of the section that begins at header.
    size_t SectionEnd(int header) const
    {
        size_t i = static_cast<size_t>(header) + 1;
        while (i < m_lines.size() && !IsSectionLine(m_lines[i]))
            ++i;
        return i;
    }

    int FindKey(int header, const char* key) const
    {
        std::string k, v;
        const size_t end = SectionEnd(header);
        for (size_t i = static_cast<size_t>(header) + 1; i < end; ++i) {
            if (SplitEntry(m_lines[i], k, v) && SameName(k, key))
                return static_cast<int>(i);
        }
        return -1;
    }

    // Where a new entry of the section goes: after its last non-blank line.
    size_t InsertionPoint(int header) const
    {
        size_t end = SectionEnd(header);
        while (end > static_cast<size_t>(header) + 1 && Trimmed(m_lines[end - 1]).empty())
            --end;
        return end;
    }

    int AppendSection(const char* section)
    {
        if (!m_lines.empty() && !Trimmed(m_lines.back()).empty())
            m_lines.emplace_back();
        m_lines.push_back(std::string("[") + section + "]");
        return static_cast<int>(m_lines.size()) - 1;
    }

    std::vector<std::string>& Lines() { return m_lines; }
    const std::vector<std::string>& Lines() const { return m_lines; }
    // False when the file is there but could not be read whole: a write based on
    // part of it would lose the rest, and a deletion could not be confirmed.
    bool ReadWhole() const { return m_readWhole; }

    bool Save() const
    {
        Forget();
        try {
            CFile file(m_fileName.c_str(), CFile::modeCreate | CFile::modeWrite);
            std::string text;
            for (const auto& line : m_lines) {
                text += line;
                text += "\r\n";
            }
            file.Write(text.data(), static_cast<UINT>(text.size()));
            file.Close();
            return true;
        } catch (const CFileException&) {
            return false;
        }
    }

private:
    std::string m_fileName;
    std::vector<std::string> m_lines;
    bool m_readWhole = false;
};

// The read side of a parsed file: each section's entries in order, and the
// first section of each name and the first entry of each key found by a map,
// so a reader that asks for every key of a large file is not quadratic.
struct NoCaseLess {
    bool operator()(const std::string& a, const std::string& b) const { return strcasecmp(a.c_str(), b.c_str()) < 0; }
};

class IniIndex {
public:
    explicit IniIndex(const std::vector<std::string>& lines)
    {
        std::string name, key, value;
        for (const auto& line : lines) {
            if (IniDocument::IsSectionLine(line, &name)) {
                m_names.push_back(name);
                m_sections.emplace_back();
                m_byName.emplace(name, m_sections.size() - 1);  // the first of a name wins
            } else if (!m_sections.empty() && IniDocument::SplitEntry(line, key, value)) {
                Section& section = m_sections.back();
                section.entries.emplace_back(key, value);
                section.byKey.emplace(key, section.entries.size() - 1);
            }
        }
    }

    const std::vector<std::string>& SectionNames() const { return m_names; }
    // The first section of the name; null when there is none.
    const std::vector<std::pair<std::string, std::string>>* Entries(const char* section) const
    {
        const auto found = m_byName.find(section);
        return found == m_byName.end() ? nullptr : &m_sections[found->second].entries;
    }
    // The raw value of the key's first entry in the section's first occurrence.
    const std::string* Value(const char* section, const char* key) const
    {
        const auto found = m_byName.find(section);
        if (found == m_byName.end())
            return nullptr;
        const Section& s = m_sections[found->second];
        const auto entry = s.byKey.find(key);
        return entry == s.byKey.end() ? nullptr : &s.entries[entry->second].second;
    }

private:
    struct Section {
        std::vector<std::pair<std::string, std::string>> entries;
        std::map<std::string, size_t, NoCaseLess> byKey;
    };
    std::vector<std::string> m_names;
    std::vector<Section> m_sections;
    std::map<std::string, size_t, NoCaseLess> m_byName;
};

// Windows read their settings on every refresh: a file that has not changed is
// parsed once. The file's times cannot tell apart two writes close together,
// so a file changed within the last seconds is compared by its bytes before
// its parse is used again: a reader that asks for many keys of a file just
// written reads the file each time but parses it once.
class IniDocumentCache {
public:
    const IniIndex& Get(const char* fileName, std::unique_ptr<IniIndex>& fresh)
    {
        struct stat st {};
        if (stat(fileName, &st) != 0 || !S_ISREG(st.st_mode)) {
            fresh = std::make_unique<IniIndex>(IniDocument(fileName).Lines());
            return *fresh;
        }
        Entry& entry = m_entries[fileName];
        if (entry.index && Same(entry.st, st) && !RecentlyChanged(st))
            return *entry.index;
        if (entry.index && Holds(fileName, entry.bytes)) {
            entry.st = st;
            return *entry.index;
        }
        std::string bytes;
        if (!ReadBytes(fileName, bytes)) {
            m_entries.erase(fileName);
            fresh = std::make_unique<IniIndex>(IniDocument(fileName).Lines());
            return *fresh;
        }
        entry.index = std::make_unique<IniIndex>(IniDocument::SplitLines(bytes));
        entry.bytes = std::move(bytes);
        entry.st = st;
        return *entry.index;
    }
    void Forget() { m_entries.clear(); }

private:
    struct Entry {
        struct stat st {};
        std::string bytes;
        std::unique_ptr<IniIndex> index;
    };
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

IniDocumentCache g_cache;  // under g_iniMutex

void Forget() { g_cache.Forget(); }

// Copies a NUL-separated list into out, ending with a double NUL; truncates to fit.
DWORD CopyList(const std::vector<std::string>& items, char* out, DWORD outSize)
{
    if (!out || outSize == 0)
        return 0;
    if (outSize == 1) {
        out[0] = '\0';
        return 0;
    }
    DWORD used = 0;
    for (const auto& item : items) {
        const size_t room = outSize - 2 - used;
        if (item.size() + 1 > room) {
            const size_t part = std::min(item.size(), room);
            std::memcpy(out + used, item.data(), part);
            used += static_cast<DWORD>(part);
            out[used] = '\0';
            out[used + 1] = '\0';
            return outSize - 2;
        }
        std::memcpy(out + used, item.c_str(), item.size() + 1);
        used += static_cast<DWORD>(item.size() + 1);
    }
    out[used] = '\0';
    if (used == 0)
        out[1] = '\0';
    return used;
}

DWORD CopyText(const std::string& text, char* out, DWORD outSize)
{
    if (!out || outSize == 0)
        return 0;
    const size_t n = std::min<size_t>(text.size(), outSize - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
    return static_cast<DWORD>(n);
}

}  // namespace

DWORD GetPrivateProfileString(const char* section, const char* key, const char* defaultValue, char* out,
                              DWORD outSize, const char* fileName)
{
    std::lock_guard<std::recursive_mutex> guard(g_iniMutex);
    std::unique_ptr<IniIndex> fresh;
    const IniIndex& index = g_cache.Get(fileName ? fileName : "", fresh);
    if (!section)
        return CopyList(index.SectionNames(), out, outSize);
    if (!key) {
        std::vector<std::string> keys;
        if (const auto* entries = index.Entries(section)) {
            for (const auto& entry : *entries)
                keys.push_back(entry.first);
        }
        return CopyList(keys, out, outSize);
    }
    const std::string* value = index.Value(section, key);
    if (!value) {
        std::string fallback = defaultValue ? defaultValue : "";
        while (!fallback.empty() && fallback.back() == ' ')
            fallback.pop_back();
        return CopyText(fallback, out, outSize);
    }
    return CopyText(IniDocument::Unquoted(*value), out, outSize);
}

UINT GetPrivateProfileInt(const char* section, const char* key, int defaultValue, const char* fileName)
{
    char text[64];
    if (GetPrivateProfileString(section, key, "\x01", text, sizeof text, fileName) == 1 && text[0] == '\x01')
        return static_cast<UINT>(defaultValue);
    const char* p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    return static_cast<UINT>(std::strtol(p, nullptr, (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) ? 16 : 10));
}

BOOL WritePrivateProfileString(const char* section, const char* key, const char* value, const char* fileName)
{
    if (!section || !fileName)
        return FALSE;
    std::lock_guard<std::recursive_mutex> guard(g_iniMutex);
    IniDocument doc(fileName);
    if (!doc.ReadWhole())
        return FALSE;
    auto& lines = doc.Lines();
    int header = doc.FindSection(section);
    if (!key) {
        if (header < 0)
            return TRUE;
        lines.erase(lines.begin() + header, lines.begin() + static_cast<long>(doc.SectionEnd(header)));
        return doc.Save() ? TRUE : FALSE;
    }
    const int line = header >= 0 ? doc.FindKey(header, key) : -1;
    if (!value) {
        if (line < 0)
            return TRUE;
        lines.erase(lines.begin() + line);
        return doc.Save() ? TRUE : FALSE;
    }
    const std::string entry = std::string(key) + "=" + value;
    if (line >= 0)
        lines[static_cast<size_t>(line)] = entry;
    else {
        if (header < 0)
            header = doc.AppendSection(section);
        lines.insert(lines.begin() + static_cast<long>(doc.InsertionPoint(header)), entry);
    }
    return doc.Save() ? TRUE : FALSE;
}

DWORD GetPrivateProfileSection(const char* section, char* out, DWORD outSize, const char* fileName)
{
    std::lock_guard<std::recursive_mutex> guard(g_iniMutex);
    std::unique_ptr<IniIndex> fresh;
    const IniIndex& index = g_cache.Get(fileName ? fileName : "", fresh);
    std::vector<std::string> items;
    if (const auto* entries = section ? index.Entries(section) : nullptr) {
        for (const auto& entry : *entries)
            items.push_back(entry.first + "=" + entry.second);
    }
    return CopyList(items, out, outSize);
}

BOOL WritePrivateProfileSection(const char* section, const char* entries, const char* fileName)
{
    if (!section || !fileName)
        return FALSE;
    std::lock_guard<std::recursive_mutex> guard(g_iniMutex);
    IniDocument doc(fileName);
    if (!doc.ReadWhole())
        return FALSE;
    auto& lines = doc.Lines();
    int header = doc.FindSection(section);
    if (header < 0)
        header = doc.AppendSection(section);
    lines.erase(lines.begin() + header + 1, lines.begin() + static_cast<long>(doc.SectionEnd(header)));
    size_t at = static_cast<size_t>(header) + 1;
    for (const char* p = entries; p && *p; p += std::strlen(p) + 1)
        lines.insert(lines.begin() + static_cast<long>(at++), p);
    return doc.Save() ? TRUE : FALSE;
}

DWORD GetPrivateProfileSectionNames(char* out, DWORD outSize, const char* fileName)
{
    return GetPrivateProfileString(nullptr, nullptr, nullptr, out, outSize, fileName);
}
