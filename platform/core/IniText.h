// CIniText: the text of an INI file, parsed once, with the look-ups and edits
// of the profile functions (IniFile.h), which read and write every file
// through it. A reader that asks for many keys of one file takes the file's
// text once (ReadIniText) and asks it; the same rules hold either way.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "WinTypes.h"

class CIniText {
public:
    CIniText();
    // The bytes of a file: lines end in CR LF or LF, a leading UTF-8 mark is passed over.
    explicit CIniText(std::string bytes);
    ~CIniText();
    CIniText(CIniText&&) noexcept;
    CIniText& operator=(CIniText&&) noexcept;
    CIniText(const CIniText&) = delete;
    CIniText& operator=(const CIniText&) = delete;

    // GetPrivateProfileString, GetPrivateProfileInt, GetPrivateProfileSection and
    // GetPrivateProfileSectionNames on this text.
    DWORD GetString(const char* section, const char* key, const char* defaultValue, char* out,
                    DWORD outSize) const;
    UINT GetInt(const char* section, const char* key, int defaultValue) const;
    DWORD GetSection(const char* section, char* out, DWORD outSize) const;
    DWORD GetSectionNames(char* out, DWORD outSize) const;

    // WritePrivateProfileString on this text: false when there was nothing to change.
    bool WriteString(const char* section, const char* key, const char* value);
    // WritePrivateProfileSection on this text.
    void WriteSection(const char* section, const char* entries);
    // The lines as a file holds them, each ended with CR LF.
    std::string Text() const;

private:
    class Index;
    struct LazyIndex;
    // Built on the first read, so that a text read only to be edited and
    // written never builds it; readers sharing one text may build it at once.
    const Index& Lookups() const;
    int FindSection(const char* section) const;
    size_t SectionEnd(int header) const;
    int FindKey(int header, const char* key) const;
    size_t InsertionPoint(int header) const;
    int AppendSection(const char* section);
    std::string_view Keep(std::string text);

    // The bytes read and every line an edit made, each held where it was
    // first put, so the lines' views into them outlive a move of the text.
    std::vector<std::unique_ptr<const std::string>> m_store;
    std::vector<std::string_view> m_lines;
    std::unique_ptr<LazyIndex> m_index;  // replaced by each edit
};
