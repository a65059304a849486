// libFuzzer target for the settings (INI) reader that the profile, the factory
// settings, model numbers, filters and the firmware parts list go through: any
// bytes read section by section and key by key, then one key written. Checked:
// no crash, no hang, a key listed reads back, every value of a section reads
// the same through both look-ups, and a write leaves the other sections as
// they were. The bytes go through the parse and the edit that every file read
// or written goes through (CIniText), in memory; the text written is parsed
// again, as the next read of the file would.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <string>
#include <string_view>
#include <strings.h>
#include <vector>

#include "platform/core/IniText.h"

namespace {

constexpr DWORD kListSize = 1 << 17;
constexpr DWORD kValueSize = 4096;

// The buffers of every run, kept between runs: a run allocates nothing of its
// own for the reader's answers, so what it costs is the reader's.
struct Scratch {
    std::vector<char> names = std::vector<char>(kListSize);
    std::vector<char> section = std::vector<char>(kListSize);
    std::vector<char> keys = std::vector<char>(kListSize);
    std::vector<std::string_view> nameItems, entryItems, keyItems;
    std::vector<size_t> order;
    std::vector<char> firstName, firstKey;
    std::string before;  // the first sections' entries as read, one after another
    std::vector<size_t> beforeEnds;
};

// The items of a NUL-separated list the reader wrote into list, each ended by its NUL.
void Split(const std::vector<char>& list, DWORD length, std::vector<std::string_view>& items)
{
    items.clear();
    for (DWORD at = 0; at < length && list[at];) {
        items.emplace_back(&list[at]);
        at += static_cast<DWORD>(items.back().size()) + 1;
    }
}

bool SameName(std::string_view a, std::string_view b) { return strcasecmp(a.data(), b.data()) == 0; }

// first[i] is set for the first of each name (in any case): the reader answers
// a repeated name from its first occurrence.
void MarkFirsts(const std::vector<std::string_view>& items, std::vector<size_t>& order, std::vector<char>& first)
{
    order.resize(items.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const int by = strcasecmp(items[a].data(), items[b].data());
        return by != 0 ? by < 0 : a < b;
    });
    first.assign(items.size(), 0);
    for (size_t i = 0; i < order.size(); ++i)
        first[order[i]] = i == 0 || !SameName(items[order[i - 1]], items[order[i]]);
}

std::string_view Unquoted(std::string_view v)
{
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

// The key of a section's entry ("key=value") as the section's key list gives it.
bool EntryOf(std::string_view key, std::string_view entry)
{
    return entry.size() > key.size() && entry.compare(0, key.size(), key) == 0 && entry[key.size()] == '=';
}

// A key listed reads back, and reads what its first entry in the section holds.
// A name holding a NUL is listed only up to it: such input is read but not judged.
void CheckValue(const CIniText& text, const char* section, std::string_view key, std::string_view entry,
                bool holdsNul)
{
    char value[kValueSize];
    text.GetString(section, key.data(), "\x01", value, sizeof value);
    const std::string_view expected = Unquoted(entry.substr(key.size() + 1)).substr(0, kValueSize - 1);
    if (holdsNul)
        return;
    if (expected != value)
        std::abort();
    if (expected != "\x01")
        return;
    // The entry holds the default asked for: asked with another, a key found still gives the entry.
    char other[kValueSize];
    text.GetString(section, key.data(), "\x02", other, sizeof other);
    if (expected != other)
        std::abort();
}

void ReadSection(const CIniText& text, const char* name, bool holdsNul, Scratch& s)
{
    const DWORD length = text.GetSection(name, s.section.data(), kListSize);
    s.before.append(s.section.data(), length);
    s.beforeEnds.push_back(s.before.size());
    Split(s.section, length, s.entryItems);
    Split(s.keys, text.GetString(name, nullptr, "", s.keys.data(), kListSize), s.keyItems);
    // The keys are the entries' keys, in order; an empty key ends the list, which holds no empty item.
    const size_t keys = s.keyItems.size();
    if (!holdsNul && keys != s.entryItems.size() && (keys > s.entryItems.size() || s.entryItems[keys][0] != '='))
        std::abort();
    MarkFirsts(s.keyItems, s.order, s.firstKey);
    for (size_t i = 0; i < keys && i < s.entryItems.size(); ++i) {
        const bool matches = EntryOf(s.keyItems[i], s.entryItems[i]);
        if (!holdsNul && !matches)
            std::abort();
        if (s.firstKey[i] && matches)
            CheckValue(text, name, s.keyItems[i], s.entryItems[i], holdsNul);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Scratch& s = *new Scratch;
    CIniText text(std::string(reinterpret_cast<const char*>(data), size));
    const bool holdsNul = std::memchr(data, 0, size) != nullptr;
    Split(s.names, text.GetSectionNames(s.names.data(), kListSize), s.nameItems);
    MarkFirsts(s.nameItems, s.order, s.firstName);
    s.before.clear();
    s.beforeEnds.clear();
    bool written = false;  // the input has a section of the name written
    for (size_t i = 0; i < s.nameItems.size(); ++i) {
        if (!s.firstName[i])
            continue;
        ReadSection(text, s.nameItems[i].data(), holdsNul, s);
        written = written || SameName(s.nameItems[i], "Fuzz Written");
    }
    if (!text.WriteString("Fuzz Written", "Key", "1"))
        std::abort();
    if (written)
        return 0;  // the written section was new unless the input had one of that name
    const CIniText after(text.Text());
    size_t section = 0;
    for (size_t i = 0; i < s.nameItems.size(); ++i) {
        if (!s.firstName[i])
            continue;
        const size_t begin = section ? s.beforeEnds[section - 1] : 0;
        const DWORD length = after.GetSection(s.nameItems[i].data(), s.section.data(), kListSize);
        if (std::string_view(s.section.data(), length) != std::string_view(s.before).substr(begin, s.beforeEnds[section] - begin))
            std::abort();
        ++section;
    }
    return 0;
}
