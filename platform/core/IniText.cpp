#include "IniText.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <numeric>
#include <strings.h>
#include <utility>

namespace {

// Most characters are past the space: one comparison tells them.
bool IsBlank(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return u <= ' ' && (u == ' ' || u == '\t' || u == '\r' || u == '\n');
}

// Views into the line, so that a file's thousands of lines are parsed without a copy of each.
std::string_view Trimmed(std::string_view s)
{
    const char* begin = s.data();
    const char* end = begin + s.size();
    while (begin != end && IsBlank(*begin))
        ++begin;
    while (end != begin && IsBlank(end[-1]))
        --end;
    return std::string_view(begin, static_cast<size_t>(end - begin));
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

// The section header and the entry of a line already trimmed.
bool IsSectionText(std::string_view t, std::string_view* name)
{
    if (t.size() < 2 || t.front() != '[')
        return false;
    const size_t close = t.find(']');
    if (close == std::string_view::npos)
        return false;
    if (name)
        *name = Trimmed(std::string_view(t.data() + 1, close - 1));
    return true;
}

bool IsEntryText(std::string_view t, std::string_view& key, std::string_view& value)
{
    if (t.empty() || t[0] == ';')
        return false;
    const size_t eq = t.find('=');
    if (eq == std::string_view::npos)
        return false;
    key = Trimmed(std::string_view(t.data(), eq));
    value = Trimmed(std::string_view(t.data() + eq + 1, t.size() - eq - 1));
    return true;
}

bool IsSectionLine(std::string_view line, std::string_view* name = nullptr)
{
    return IsSectionText(Trimmed(line), name);
}

bool SplitEntry(std::string_view line, std::string_view& key, std::string_view& value)
{
    return IsEntryText(Trimmed(line), key, value);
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

// Look-ups compare through the platform's call, where the fuzz targets learn the names the readers ask for.
bool NoCaseLess(std::string_view a, std::string_view b)
{
    const size_t common = std::min(a.size(), b.size());
    const int order = common ? strncasecmp(a.data(), b.data(), common) : 0;
    return order != 0 ? order < 0 : a.size() < b.size();
}

// NoCaseLess's order, compared here: ordering the file's own names needs none
// of the work a call of the platform's compare brings under the sanitizers.
bool FoldedLess(std::string_view a, std::string_view b)
{
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        const int x = std::tolower(static_cast<unsigned char>(a[i]));
        const int y = std::tolower(static_cast<unsigned char>(b[i]));
        if (x != y)
            return x < y;
    }
    return a.size() < b.size();
}

// A name's first sixteen characters lowered and packed first to last, a short
// name padded with zeros (no lowered character is one), and its place in the
// file: names order as their packs do unless the packs are equal, so nearly
// every comparison of a sort is two of numbers, names sharing a long prefix too.
struct Folded {
    static constexpr size_t kPacked = 2 * sizeof(uint64_t);

    Folded() = default;
    Folded(std::string_view name, size_t place) : at(place)
    {
        unsigned char packed[kPacked] = {};
        const size_t n = std::min(kPacked, name.size());
        std::memcpy(packed, name.data(), n);
        rest = std::string_view(name.data() + n, name.size() - n);
        for (unsigned char& c : packed)
            c = static_cast<unsigned char>(std::tolower(c));
        high = FirstToLast(packed);
        low = FirstToLast(packed + sizeof(uint64_t));
    }
    static uint64_t FirstToLast(const unsigned char* bytes)
    {
        uint64_t packed = 0;
        std::memcpy(&packed, bytes, sizeof packed);
        if constexpr (std::endian::native == std::endian::little)
            packed = __builtin_bswap64(packed);
        return packed;
    }

    uint64_t high = 0;
    uint64_t low = 0;
    std::string_view rest;  // past the packed characters
    size_t at = 0;
};

bool Equal(const Folded& a, const Folded& b)
{
    return a.high == b.high && a.low == b.low && !FoldedLess(a.rest, b.rest) && !FoldedLess(b.rest, a.rest);
}

// By name in NoCaseLess's order, and by place among equal names.
bool Before(const Folded& a, const Folded& b)
{
    if (a.high != b.high)
        return a.high < b.high;
    if (a.low != b.low)
        return a.low < b.low;
    if (!a.rest.empty() || !b.rest.empty()) {
        if (FoldedLess(a.rest, b.rest))
            return true;
        if (FoldedLess(b.rest, a.rest))
            return false;
    }
    return a.at < b.at;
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
        std::string_view named;  // the key up to a NUL, as look-ups compare it
    };
    struct Section {
        std::string_view name;
        size_t first;  // its entries: [first, end) of Entries()
        size_t end;
        std::string_view named;  // the name up to a NUL
    };

    // Views into the lines, which the index never outlives: an edit replaces it.
    explicit Index(const std::vector<std::string_view>& lines)
    {
        std::string_view name, key, value;
        for (const std::string_view line : lines) {
            const std::string_view text = Trimmed(line);
            if (IsSectionText(text, &name)) {
                m_sections.push_back({name, m_entries.size(), m_entries.size(), UpToNul(name)});
            } else if (!m_sections.empty() && IsEntryText(text, key, value)) {
                m_entries.push_back({key, value, UpToNul(key)});
                m_sections.back().end = m_entries.size();
            }
        }
        OrderKeys(OrderSections());
    }

    const std::vector<Section>& Sections() const { return m_sections; }
    const Entry& EntryAt(size_t at) const { return m_entries[at]; }

    // The first section of the name; null when there is none.
    const Section* Find(const char* section) const
    {
        const std::string_view wanted(section);
        const auto at = std::lower_bound(m_byName.begin(), m_byName.end(), wanted, [&](size_t i, std::string_view w) {
            return NoCaseLess(m_sections[i].named, w);
        });
        if (at == m_byName.end() || NoCaseLess(wanted, m_sections[*at].named))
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
            return NoCaseLess(m_entries[i].named, w);
        });
        if (at == end || NoCaseLess(wanted, m_entries[*at].named))
            return nullptr;
        return &m_entries[*at].value;
    }

private:
    // By name, and by place among equal names: the first of a name is found
    // first. Gives the first section of each name.
    std::vector<size_t> OrderSections()
    {
        std::vector<Folded> names(m_sections.size());
        for (size_t i = 0; i < m_sections.size(); ++i)
            names[i] = Folded(m_sections[i].named, i);
        std::sort(names.begin(), names.end(), Before);
        std::vector<size_t> firsts;
        m_byName.resize(names.size());
        for (size_t i = 0; i < names.size(); ++i) {
            m_byName[i] = names[i].at;
            if (i == 0 || !Equal(names[i - 1], names[i]))
                firsts.push_back(names[i].at);
        }
        return firsts;
    }
    // Each section's own range by key, the first of a key first; the sections
    // a repeated name hides are never asked, so they are left in file order.
    void OrderKeys(const std::vector<size_t>& sections)
    {
        m_byKey.resize(m_entries.size());
        std::iota(m_byKey.begin(), m_byKey.end(), size_t{0});
        std::vector<Folded> keys;
        for (const size_t section : sections) {
            const Section& s = m_sections[section];
            keys.resize(s.end - s.first);
            for (size_t i = s.first; i < s.end; ++i)
                keys[i - s.first] = Folded(m_entries[i].named, i);
            std::sort(keys.begin(), keys.end(), Before);
            for (size_t i = s.first; i < s.end; ++i)
                m_byKey[i] = keys[i - s.first].at;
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
