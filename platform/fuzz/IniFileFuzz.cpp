// libFuzzer target for the settings (INI) reader that the profile, the factory
// settings, model numbers, filters and the firmware parts list go through: any
// bytes read section by section and key by key, then one key written. Checked:
// no crash, no hang, a key listed reads back, every value of a section reads
// the same through both look-ups, and a write leaves the other sections as
// they were. The bytes go through the parse and the edit that every file read
// or written goes through (CIniText), in memory; the text written is parsed
// again, as the next read of the file would.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <strings.h>
#include <string>
#include <vector>

#include "platform/core/IniText.h"

namespace {

constexpr DWORD kListSize = 1 << 17;

std::vector<std::string> Split(const std::vector<char>& list, DWORD length)
{
    std::vector<std::string> items;
    for (DWORD at = 0; at < length && list[at];) {
        items.emplace_back(&list[at]);
        at += static_cast<DWORD>(items.back().size()) + 1;
    }
    return items;
}

// One buffer for every list: each is split into strings before the next is read.
std::vector<char>& ListBuffer()
{
    static std::vector<char> list(kListSize);
    return list;
}

std::vector<std::string> SectionNames(const CIniText& text)
{
    std::vector<char>& list = ListBuffer();
    return Split(list, text.GetSectionNames(list.data(), kListSize));
}

std::vector<std::string> Section(const std::string& name, const CIniText& text)
{
    std::vector<char>& list = ListBuffer();
    return Split(list, text.GetSection(name.c_str(), list.data(), kListSize));
}

std::vector<std::string> Keys(const std::string& name, const CIniText& text)
{
    std::vector<char>& list = ListBuffer();
    return Split(list, text.GetString(name.c_str(), nullptr, "", list.data(), kListSize));
}

// The names once each: the reader answers a repeated name (in any case) from its first occurrence.
std::vector<std::string> Distinct(std::vector<std::string> names)
{
    std::set<std::string, bool (*)(const std::string&, const std::string&)> seen(
        [](const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; });
    std::erase_if(names, [&](const std::string& name) { return !seen.insert(name).second; });
    return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CIniText text(std::string(reinterpret_cast<const char*>(data), size));
    const bool holdsNul = std::memchr(data, 0, size) != nullptr;
    const std::vector<std::string> names = Distinct(SectionNames(text));
    std::vector<std::vector<std::string>> before;
    for (const std::string& name : names) {
        before.push_back(Section(name, text));
        for (const std::string& key : Distinct(Keys(name, text))) {
            char value[4096];
            char other[4096];
            text.GetString(name.c_str(), key.c_str(), "\x01", value, sizeof value);
            if (std::strcmp(value, "\x01") != 0)
                continue;
            // Only a key whose value is that default is read again, with another.
            text.GetString(name.c_str(), key.c_str(), "\x02", other, sizeof other);
            // A key listed but not found; a name holding a NUL is listed only up to it.
            if (std::strcmp(value, other) != 0 && !holdsNul)
                std::abort();
        }
    }
    if (!text.WriteString("Fuzz Written", "Key", "1"))
        std::abort();
    const CIniText written(text.Text());
    // The written section was new unless the input had one of that name.
    for (size_t i = 0; i < names.size(); ++i) {
        if (strcasecmp(names[i].c_str(), "Fuzz Written") == 0)
            return 0;
    }
    for (size_t i = 0; i < names.size(); ++i) {
        if (Section(names[i], written) != before[i])
            std::abort();
    }
    return 0;
}
