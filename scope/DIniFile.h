// CDIniFile: the scope's settings as an ordered key/value store. The map keeps
// the order in which each key was first set, which is the line order of the file.
#pragma once

#include <cstdio>
#include <string_view>

#include "platform/core/Collections.h"
#include "platform/core/String.h"

class CDIniFile : public CMapStringToString {
public:
    // Far past any settings a scope writes, yet no device or endless stream passes for some.
    static constexpr size_t kMaxFileBytes = size_t{16} << 20;
    // FALSE when the file is missing or refused; `refusal` then says why when the file is there
    // but is no file of settings (a pipe, a device, a folder, too large or unreadable).
    BOOL LoadFile(const char* path, CString* refusal = nullptr);
    // Loads from text already in memory (the trailer of a data file).
    BOOL LoadText(std::string_view text);
    // Whether the text last loaded ends inside a line: the program ends every line it writes,
    // so such a file was cut short.
    BOOL EndsInsideALine() const { return m_endsInsideALine; }
    // Whether the text last loaded holds a NUL byte, which no text of settings does.
    BOOL HoldsBinary() const { return m_holdsBinary; }
    // Written beside the target and put in place only when the whole text was written;
    // FALSE otherwise, whyNot (when given) then saying why.
    BOOL SaveFile(const char* path, CString* whyNot = nullptr) const;
    BOOL SaveStream(FILE* stream) const;
    CString SaveText() const;

    void SetString(const char* key, const char* text);
    void SetInt(const char* key, int value);
    void SetShort(const char* key, short value) { SetInt(key, value); }
    void SetDouble(const char* key, double value);

    BOOL GetString(const char* key, CString& text) const;
    BOOL GetInt(const char* key, int& value) const;
    BOOL GetByte(const char* key, BYTE& value) const;
    BOOL GetShort(const char* key, short& value) const;
    BOOL GetDouble(const char* key, double& value) const;
    BOOL GetColor(const char* key, DWORD& value) const;

    // Whether the key is missing or holds a whole number (doubles: a finite number)
    // within [low, high]: a value a reader could not hold is refused, not converted.
    BOOL IsIntWithin(const char* key, long long low, long long high) const;
    BOOL IsDoubleWithin(const char* key, double low, double high) const;
    // Empty when IsIntWithin / IsDoubleWithin holds; else names the key and its text and says
    // whether it is no number at all or a number out of range.
    CString FindIntFault(const char* key, long long low, long long high) const;
    CString FindDoubleFault(const char* key, double low, double high) const;

    void Clear();
    // The keys in the order they were first set.
    CStringList GetKeyOrder() const;

private:
    void LoadLine(std::string_view line);

    BOOL m_endsInsideALine = FALSE;
    BOOL m_holdsBinary = FALSE;
};
