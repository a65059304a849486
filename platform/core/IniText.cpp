#include "IniText.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <numeric>
#include <strings.h>
#include <utility>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Views into the line, so that a file's thousands of lines are parsed without a copy of each.
std::string_view Trimmed(std::string_view s)
{
    size_t begin = 0;
    size_t end = s.size();
    while (begin < end && IsBlank(s[begin]))
        ++begin;
    while (end > begin && IsBlank(s[end - 1]))
        --end;
    return s.substr(begin, end - begin);
}

// As strcasecmp: a name holding a NUL counts up to it.
bool SameName(std::string_view a, const char* b)
{
    a = a.substr(0, a.find('\0'));
    return a.size() == std::strlen(b) && (a.empty() || strncasecmp(a.data(), b, a.size()) == 0);
}

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// The file's lines without their CR LF or LF, the editor's byte-order mark passed over.
std::vector<std::string_view> SplitLines(std::string_view bytes)
{
    std::vector<std::string_view> lines;
    if (bytes.substr(0, kUtf8Mark.size()) == kUtf8Mark)
        bytes.remove_prefix(kUtf8Mark.size());
    while (!bytes.empty()) {
        size_t end = bytes.find('\n');
        const size_t next = end == std::string_view::npos ? bytes.size() : end + 1;
        end = std::min(end, bytes.size());
        if (end > 0 && bytes[end - 1] == '\r')
            --end;
        lines.push_back(bytes.substr(0, end));
        bytes.remove_prefix(next);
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

constexpr std::string_view kItemEnd("\0", 1);

// Writes a NUL-separated list into out as the platform does: each item ends
// with a NUL and the list with a second; a list too long is cut at outSize - 2
// and still ends so. items(put) puts the items' pieces in order, straight
// into out, each item's last piece being kItemEnd.
template <class Items>
DWORD WriteList(char* out, DWORD outSize, Items items)
{
    if (!out || outSize == 0)
        return 0;
    if (outSize == 1) {
        out[0] = '\0';
        return 0;
    }
    const size_t room = outSize - 2;
    size_t used = 0;
    items([&](std::string_view piece) {
        if (used < room && !piece.empty())
            std::memcpy(out + used, piece.data(), std::min(piece.size(), room - used));
        used += piece.size();
    });
    if (used > room) {
        out[room] = '\0';
        out[room + 1] = '\0';
        return static_cast<DWORD>(room);
    }
    out[used] = '\0';
    if (used == 0)
        out[1] = '\0';
    return static_cast<DWORD>(used);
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

bool NoCaseLess(std::string_view a, std::string_view b)
{
    const size_t common = std::min(a.size(), b.size());
    const int order = common ? strncasecmp(a.data(), b.data(), common) : 0;
    return order != 0 ? order < 0 : a.size() < b.size();
}

}  // namespace

// The read side: the sections and their entries in file order, with the
// sections ordered by name and each section's entries by key beside them, so
// that a reader asking for every key of a large file is not quadratic and a
// parse costs a few arrays, not an allocation per name.
class CIniText::Index {
public:
    struct Entry {
        std::string_view key;
        std::string_view value;
    };
    struct Section {
        std::string_view name;
        size_t first;  // its entries: [first, end) of Entries()
        size_t end;
    };

    // Views into the lines, which the index never outlives: an edit replaces it.
    explicit Index(const std::vector<std::string_view>& lines)
    {
        std::string_view name, key, value;
        for (const std::string_view line : lines) {
            if (IsSectionLine(line, &name)) {
                m_sections.push_back({name, m_entries.size(), m_entries.size()});
            } else if (!m_sections.empty() && SplitEntry(line, key, value)) {
                m_entries.push_back({key, value});
                m_sections.back().end = m_entries.size();
            }
        }
        OrderSections();
        OrderKeys();
    }

    const std::vector<Section>& Sections() const { return m_sections; }
    const Entry& EntryAt(size_t at) const { return m_entries[at]; }

    // The first section of the name; null when there is none.
    const Section* Find(const char* section) const
    {
        const std::string_view wanted(section);
        const auto at = std::lower_bound(m_byName.begin(), m_byName.end(), wanted, [&](size_t i, std::string_view w) {
            return NoCaseLess(UpToNul(m_sections[i].name), w);
        });
        if (at == m_byName.end() || NoCaseLess(wanted, UpToNul(m_sections[*at].name)))
            return nullptr;
        return &m_sections[*at];
    }
    // The raw value of the key's first entry in the section's first occurrence.
    const std::string_view* Value(const char* section, const char* key) const
    {
        const Section* s = Find(section);
        if (!s)
            return nullptr;
        const std::string_view wanted(key);
        const auto begin = m_byKey.begin() + static_cast<long>(s->first);
        const auto end = m_byKey.begin() + static_cast<long>(s->end);
        const auto at = std::lower_bound(begin, end, wanted, [&](size_t i, std::string_view w) {
            return NoCaseLess(UpToNul(m_entries[i].key), w);
        });
        if (at == end || NoCaseLess(wanted, UpToNul(m_entries[*at].key)))
            return nullptr;
        return &m_entries[*at].value;
    }

private:
    // By name, and by place among equal names: the first of a name is found first.
    void OrderSections()
    {
        m_byName.resize(m_sections.size());
        std::iota(m_byName.begin(), m_byName.end(), size_t{0});
        std::sort(m_byName.begin(), m_byName.end(), [&](size_t a, size_t b) {
            const std::string_view x = UpToNul(m_sections[a].name);
            const std::string_view y = UpToNul(m_sections[b].name);
            return NoCaseLess(x, y) || (!NoCaseLess(y, x) && a < b);
        });
    }
    // Each section's own range by key, the first of a key first; the sections
    // a repeated name hides are never asked, so they are left in file order.
    void OrderKeys()
    {
        m_byKey.resize(m_entries.size());
        std::iota(m_byKey.begin(), m_byKey.end(), size_t{0});
        for (size_t i = 0; i < m_byName.size(); ++i) {
            if (i > 0 && !NoCaseLess(UpToNul(m_sections[m_byName[i - 1]].name), UpToNul(m_sections[m_byName[i]].name)))
                continue;
            const Section& s = m_sections[m_byName[i]];
            std::sort(m_byKey.begin() + static_cast<long>(s.first), m_byKey.begin() + static_cast<long>(s.end),
                      [&](size_t a, size_t b) {
                          const std::string_view x = UpToNul(m_entries[a].key);
                          const std::string_view y = UpToNul(m_entries[b].key);
                          return NoCaseLess(x, y) || (!NoCaseLess(y, x) && a < b);
                      });
        }
    }

    std::vector<Section> m_sections;
    std::vector<Entry> m_entries;
    std::vector<size_t> m_byName;
    std::vector<size_t> m_byKey;
};

struct CIniText::LazyIndex {
    std::once_flag built;
    std::unique_ptr<Index> index;
};

CIniText::CIniText() : m_index(std::make_unique<LazyIndex>()) {}

CIniText::CIniText(std::string bytes) : m_index(std::make_unique<LazyIndex>())
{
    m_lines = SplitLines(Keep(std::move(bytes)));
}

const CIniText::Index& CIniText::Lookups() const
{
    std::call_once(m_index->built, [this] { m_index->index = std::make_unique<Index>(m_lines); });
    return *m_index->index;
}

CIniText::~CIniText() = default;
CIniText::CIniText(CIniText&&) noexcept = default;
CIniText& CIniText::operator=(CIniText&&) noexcept = default;

std::string_view CIniText::Keep(std::string text)
{
    m_store.push_back(std::make_unique<const std::string>(std::move(text)));
    return *m_store.back();
}

// ---- reading

DWORD CIniText::GetString(const char* section, const char* key, const char* defaultValue, char* out,
                          DWORD outSize) const
{
    const Index& index = Lookups();
    if (!section) {
        return WriteList(out, outSize, [&](auto put) {
            for (const Index::Section& s : index.Sections()) {
                put(s.name);
                put(kItemEnd);
            }
        });
    }
    if (!key) {
        const Index::Section* s = index.Find(section);
        return WriteList(out, outSize, [&](auto put) {
            for (size_t i = s ? s->first : 0; s && i < s->end; ++i) {
                put(index.EntryAt(i).key);
                put(kItemEnd);
            }
        });
    }
    const std::string_view* value = index.Value(section, key);
    if (!value) {
        std::string_view fallback = defaultValue ? defaultValue : "";
        while (!fallback.empty() && fallback.back() == ' ')
            fallback.remove_suffix(1);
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
    const Index* index = section ? &Lookups() : nullptr;
    const Index::Section* s = index ? index->Find(section) : nullptr;
    return WriteList(out, outSize, [&](auto put) {
        for (size_t i = s ? s->first : 0; s && i < s->end; ++i) {
            const Index::Entry& entry = index->EntryAt(i);
            put(entry.key);
            put("=");
            put(entry.value);
            put(kItemEnd);
        }
    });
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
    m_lines.push_back(Keep(std::string("[") + section + "]"));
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
            const std::string_view entry = Keep(std::string(key) + "=" + value);
            if (line >= 0) {
                m_lines[static_cast<size_t>(line)] = entry;
            } else {
                if (header < 0)
                    header = AppendSection(section);
                m_lines.insert(m_lines.begin() + static_cast<long>(InsertionPoint(header)), entry);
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
        m_lines.insert(m_lines.begin() + static_cast<long>(at++), Keep(p));
    m_index = std::make_unique<LazyIndex>();
}

std::string CIniText::Text() const
{
    size_t size = 0;
    for (const std::string_view line : m_lines)
        size += line.size() + 2;
    std::string text;
    text.reserve(size);
    for (const std::string_view line : m_lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}
