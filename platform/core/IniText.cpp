#include "IniText.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string_view>
#include <strings.h>
#include <utility>

namespace {

// Views into the line, so that a file's thousands of lines are parsed without a copy of each.
std::string_view Trimmed(std::string_view s)
{
    const char* blanks = " \t\r\n";
    const size_t b = s.find_first_not_of(blanks);
    if (b == std::string_view::npos)
        return s.substr(0, 0);
    return s.substr(b, s.find_last_not_of(blanks) - b + 1);
}

// As strcasecmp: a name holding a NUL counts up to it.
bool SameName(std::string_view a, const char* b)
{
    a = a.substr(0, a.find('\0'));
    return a.size() == std::strlen(b) && (a.empty() || strncasecmp(a.data(), b, a.size()) == 0);
}

constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";

// The file's lines without their CR LF or LF, the editor's byte-order mark passed over.
std::vector<std::string> SplitLines(const std::string& bytes)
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

bool IsSectionLine(std::string_view line, std::string_view* name = nullptr)
{
    const std::string_view t = Trimmed(line);
    if (t.size() < 2 || t.front() != '[')
        return false;
    const size_t close = t.find(']');
    if (close == std::string_view::npos)
        return false;
    if (name)
        *name = Trimmed(t.substr(1, close - 1));
    return true;
}

bool SplitEntry(std::string_view line, std::string_view& key, std::string_view& value)
{
    const std::string_view t = Trimmed(line);
    if (t.empty() || t[0] == ';')
        return false;
    const size_t eq = t.find('=');
    if (eq == std::string_view::npos)
        return false;
    key = Trimmed(t.substr(0, eq));
    value = Trimmed(t.substr(eq + 1));
    return true;
}

std::string_view Unquoted(std::string_view v)
{
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

// Copies a NUL-separated list into out, ending with a double NUL; truncates to fit.
template <class Text>
DWORD CopyList(const std::vector<Text>& items, char* out, DWORD outSize)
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
            if (part)
                std::memcpy(out + used, item.data(), part);
            used += static_cast<DWORD>(part);
            out[used] = '\0';
            out[used + 1] = '\0';
            return outSize - 2;
        }
        if (!item.empty())
            std::memcpy(out + used, item.data(), item.size());
        out[used + item.size()] = '\0';
        used += static_cast<DWORD>(item.size() + 1);
    }
    out[used] = '\0';
    if (used == 0)
        out[1] = '\0';
    return used;
}

DWORD CopyText(std::string_view text, char* out, DWORD outSize)
{
    if (!out || outSize == 0)
        return 0;
    const size_t n = std::min<size_t>(text.size(), outSize - 1);
    if (n)
        std::memcpy(out, text.data(), n);
    out[n] = '\0';
    return static_cast<DWORD>(n);
}

// A name as the platform compares it: up to a NUL it may hold.
std::string_view UpToNul(std::string_view name) { return name.substr(0, name.find('\0')); }

struct NoCaseLess {
    bool operator()(std::string_view a, std::string_view b) const
    {
        const size_t common = std::min(a.size(), b.size());
        const int order = common ? strncasecmp(a.data(), b.data(), common) : 0;
        return order != 0 ? order < 0 : a.size() < b.size();
    }
};

}  // namespace

// The read side: each section's entries in order, and the first section of
// each name and the first entry of each key found by a map, so a reader that
// asks for every key of a large file is not quadratic.
class CIniText::Index {
public:
    // Views into the lines, which the index never outlives: an edit replaces it.
    explicit Index(const std::vector<std::string>& lines)
    {
        std::string_view name, key, value;
        for (const auto& line : lines) {
            if (IsSectionLine(line, &name)) {
                m_names.push_back(name);
                m_sections.emplace_back();
                m_byName.emplace(UpToNul(name), m_sections.size() - 1);  // the first of a name wins
            } else if (!m_sections.empty() && SplitEntry(line, key, value)) {
                Section& section = m_sections.back();
                section.entries.emplace_back(key, value);
                section.byKey.emplace(UpToNul(key), section.entries.size() - 1);
            }
        }
    }

    const std::vector<std::string_view>& SectionNames() const { return m_names; }
    // The first section of the name; null when there is none.
    const std::vector<std::pair<std::string_view, std::string_view>>* Entries(const char* section) const
    {
        const auto found = m_byName.find(section);
        return found == m_byName.end() ? nullptr : &m_sections[found->second].entries;
    }
    // The raw value of the key's first entry in the section's first occurrence.
    const std::string_view* Value(const char* section, const char* key) const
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
        std::vector<std::pair<std::string_view, std::string_view>> entries;
        std::map<std::string_view, size_t, NoCaseLess> byKey;
    };
    std::vector<std::string_view> m_names;
    std::vector<Section> m_sections;
    std::map<std::string_view, size_t, NoCaseLess> m_byName;
};

struct CIniText::LazyIndex {
    std::once_flag built;
    std::unique_ptr<Index> index;
};

CIniText::CIniText() : m_index(std::make_unique<LazyIndex>()) {}

CIniText::CIniText(const std::string& bytes) : m_lines(SplitLines(bytes)), m_index(std::make_unique<LazyIndex>()) {}

const CIniText::Index& CIniText::Lookups() const
{
    std::call_once(m_index->built, [this] { m_index->index = std::make_unique<Index>(m_lines); });
    return *m_index->index;
}

CIniText::~CIniText() = default;
CIniText::CIniText(CIniText&&) noexcept = default;
CIniText& CIniText::operator=(CIniText&&) noexcept = default;

// ---- reading

DWORD CIniText::GetString(const char* section, const char* key, const char* defaultValue, char* out,
                          DWORD outSize) const
{
    if (!section)
        return CopyList(Lookups().SectionNames(), out, outSize);
    if (!key) {
        std::vector<std::string_view> keys;
        if (const auto* entries = Lookups().Entries(section)) {
            for (const auto& entry : *entries)
                keys.push_back(entry.first);
        }
        return CopyList(keys, out, outSize);
    }
    const std::string_view* value = Lookups().Value(section, key);
    if (!value) {
        std::string fallback = defaultValue ? defaultValue : "";
        while (!fallback.empty() && fallback.back() == ' ')
            fallback.pop_back();
        return CopyText(fallback, out, outSize);
    }
    return CopyText(Unquoted(*value), out, outSize);
}

UINT CIniText::GetInt(const char* section, const char* key, int defaultValue) const
{
    char text[64];
    if (GetString(section, key, "\x01", text, sizeof text) == 1 && text[0] == '\x01')
        return static_cast<UINT>(defaultValue);
    const char* p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    return static_cast<UINT>(std::strtol(p, nullptr, (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) ? 16 : 10));
}

DWORD CIniText::GetSection(const char* section, char* out, DWORD outSize) const
{
    std::vector<std::string> items;
    if (const auto* entries = section ? Lookups().Entries(section) : nullptr) {
        for (const auto& entry : *entries)
            items.push_back(std::string(entry.first) + "=" + std::string(entry.second));
    }
    return CopyList(items, out, outSize);
}

DWORD CIniText::GetSectionNames(char* out, DWORD outSize) const
{
    return GetString(nullptr, nullptr, nullptr, out, outSize);
}

// ---- editing

int CIniText::FindSection(const char* section) const
{
    std::string_view name;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        if (IsSectionLine(m_lines[i], &name) && SameName(name, section))
            return static_cast<int>(i);
    }
    return -1;
}

// One past the last line of the section that begins at header.
size_t CIniText::SectionEnd(int header) const
{
    size_t i = static_cast<size_t>(header) + 1;
    while (i < m_lines.size() && !IsSectionLine(m_lines[i]))
        ++i;
    return i;
}

int CIniText::FindKey(int header, const char* key) const
{
    std::string_view k, v;
    const size_t end = SectionEnd(header);
    for (size_t i = static_cast<size_t>(header) + 1; i < end; ++i) {
        if (SplitEntry(m_lines[i], k, v) && SameName(k, key))
            return static_cast<int>(i);
    }
    return -1;
}

// Where a new entry of the section goes: after its last non-blank line.
size_t CIniText::InsertionPoint(int header) const
{
    size_t end = SectionEnd(header);
    while (end > static_cast<size_t>(header) + 1 && Trimmed(m_lines[end - 1]).empty())
        --end;
    return end;
}

int CIniText::AppendSection(const char* section)
{
    if (!m_lines.empty() && !Trimmed(m_lines.back()).empty())
        m_lines.emplace_back();
    m_lines.push_back(std::string("[") + section + "]");
    return static_cast<int>(m_lines.size()) - 1;
}

bool CIniText::WriteString(const char* section, const char* key, const char* value)
{
    if (!section)
        return false;
    int header = FindSection(section);
    if (!key) {
        if (header < 0)
            return false;
        m_lines.erase(m_lines.begin() + header, m_lines.begin() + static_cast<long>(SectionEnd(header)));
    } else {
        const int line = header >= 0 ? FindKey(header, key) : -1;
        if (!value) {
            if (line < 0)
                return false;
            m_lines.erase(m_lines.begin() + line);
        } else {
            std::string entry = std::string(key) + "=" + value;
            if (line >= 0) {
                m_lines[static_cast<size_t>(line)] = std::move(entry);
            } else {
                if (header < 0)
                    header = AppendSection(section);
                m_lines.insert(m_lines.begin() + static_cast<long>(InsertionPoint(header)), std::move(entry));
            }
        }
    }
    m_index = std::make_unique<LazyIndex>();
    return true;
}

void CIniText::WriteSection(const char* section, const char* entries)
{
    if (!section)
        return;
    int header = FindSection(section);
    if (header < 0)
        header = AppendSection(section);
    m_lines.erase(m_lines.begin() + header + 1, m_lines.begin() + static_cast<long>(SectionEnd(header)));
    size_t at = static_cast<size_t>(header) + 1;
    for (const char* p = entries; p && *p; p += std::strlen(p) + 1)
        m_lines.insert(m_lines.begin() + static_cast<long>(at++), p);
    m_index = std::make_unique<LazyIndex>();
}

std::string CIniText::Text() const
{
    std::string text;
    for (const auto& line : m_lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}
