/*
 * Reads and writes key=value settings text in the string map this class derives from. Loading
 * drops a UTF-8 byte order mark and records whether the text ends inside a line or holds a NUL. It
 * then splits the text at newlines, cuts each line into pieces of at most 999 characters and
 * stores each trimmed piece that has a key before its first '='. Saving writes every pair back as
 * one line, in the map's iteration order. The typed getters convert stored text leniently, while
 * FindIntFault and FindDoubleFault check it strictly, so a caller can refuse bad values before
 * reading them.
 */
#include "DIniFile.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>

#include "foundation/FileHelpers.h"
#include "platform/core/File.h"
#include "platform/core/StdioFile.h"
#include "platform/core/RegularFile.h"

namespace {
// A line is read in pieces of at most this many characters, as a fixed line buffer would.
constexpr size_t kPieceLength = 999;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view TrimmedView(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// As atoi reads it, but a number past an int's range stops at its bound instead of
// being undefined.
int LeadingInt(const char* text)
{
    errno = 0;
    const long long value = std::strtoll(text, nullptr, 10);
    // strtoll saturates at LLONG_MAX or LLONG_MIN on overflow, and the clamp then brings the
    // result into int range: "99999999999" gives 2147483647.
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// The whole text (blanks before it allowed) as one finite number.
bool ParseWhole(const char* text, double& value)
{
    char* end = nullptr;
    value = std::strtod(text, &end);
    // Fails on empty text (end stays at text), on trailing characters as in "1.5x", and on inf or
    // nan, which strtod would accept.
    return end != text && *end == '\0' && std::isfinite(value);
}
}  // namespace

BOOL CDIniFile::LoadFile(const char* path, CString* refusal)
{
    std::string text;
    CRegularFile::Refusal why;
    if (CRegularFile::ReadWhole(path, kMaxFileBytes, text, why))
        return LoadText(text);
    // A missing file gets no reason: refusal is filled only when the file exists but is refused.
    const bool missing = why.Missing();
    if (refusal && !missing)
        *refusal = CRegularFile::Reason(why);
    return FALSE;
}

BOOL CDIniFile::LoadText(std::string_view text)
{
    // Old contents go first, so a load replaces the store rather than merging into it. When a key
    // appears twice in the text, SetAt leaves the later line's value.
    Clear();
    text = WithoutUtf8ByteOrderMark(text);
    // Tested after the byte order mark is removed; an empty text counts as ending cleanly.
    m_endsInsideALine = !text.empty() && text.back() != '\n';
    m_holdsBinary = text.find('\0') != std::string_view::npos;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        // The length includes the '\n', so the view moves past it; the last line may have no '\n'.
        const size_t lineLength = end == std::string_view::npos ? text.size() : end + 1;
        std::string_view line = text.substr(0, lineLength);
        text.remove_prefix(lineLength);
        // A long line is parsed as separate pieces. A 2500-character line becomes pieces of 999,
        // 999 and 502 characters, and each piece that holds '=' after its first character sets its
        // own key.
        while (!line.empty()) {
            const size_t piece = std::min(line.size(), kPieceLength);
            LoadLine(line.substr(0, piece));
            line.remove_prefix(piece);
        }
    }
    return TRUE;
}

void CDIniFile::LoadLine(std::string_view line)
{
    line = TrimmedView(line);
    const size_t equals = line.find('=');
    // A line with no '=' or an empty key is skipped. Only the whole line is trimmed, so "a = 1"
    // stores key "a " and value " 1", and a value may itself contain '='.
    if (equals == std::string_view::npos || equals == 0)
        return;
    const std::string key(line.substr(0, equals));
    const std::string value(line.substr(equals + 1));
    SetString(key.c_str(), value.c_str());
}

CString CDIniFile::SaveText() const
{
    CString text;
    // Values are written exactly as stored, with no quoting, and each line ends in '\n'.
    for (const auto [key, value] : *this) {
        text += key;
        text += '=';
        text += value;
        text += '\n';
    }
    return text;
}

BOOL CDIniFile::SaveStream(FILE* stream) const
{
    const CString text = SaveText();
    // TRUE only when every byte reached the stream; nothing is flushed here.
    return std::fwrite(text.GetString(), 1, static_cast<size_t>(text.GetLength()), stream) ==
           static_cast<size_t>(text.GetLength());
}

BOOL CDIniFile::SaveFile(const char* path, CString* whyNot) const
{
    return WriteWholeFile(path, SaveText(), CFile::typeBinary, whyNot) ? TRUE : FALSE;
}

void CDIniFile::SetString(const char* key, const char* text)
{
    SetAt(key, text);
}

void CDIniFile::SetInt(const char* key, int value)
{
    CString text;
    text.Format("%d", value);
    SetString(key, text);
}

// The shortest text that reads back as the same double: short where "%g" would
// be, but never loses the digits that "%g" cuts after the sixth.
void CDIniFile::SetDouble(const char* key, double value)
{
    char buffer[64];
    // With no format given, to_chars writes the shortest text that reads back exactly: 0.1 gives
    // "0.1", and 1.23456789 keeps all of its digits.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    SetString(key, std::string(buffer, result.ptr).c_str());
}

BOOL CDIniFile::GetString(const char* key, CString& text) const
{
    return Lookup(key, text);
}

BOOL CDIniFile::GetInt(const char* key, int& value) const
{
    CString text;
    if (!Lookup(key, text))
        return FALSE;
    // Lenient: "42abc" gives 42 and "abc" gives 0, and both still return TRUE.
    value = LeadingInt(text);
    return TRUE;
}

BOOL CDIniFile::GetByte(const char* key, BYTE& value) const
{
    int whole = 0;
    if (!GetInt(key, whole))
        return FALSE;
    // Only the low 8 bits are kept: 300 becomes 44.
    value = static_cast<BYTE>(whole & 0xFF);
    return TRUE;
}

BOOL CDIniFile::GetShort(const char* key, short& value) const
{
    int whole = 0;
    if (!GetInt(key, whole))
        return FALSE;
    // The narrowing keeps the low 16 bits: 70000 becomes 4464.
    value = static_cast<short>(whole);
    return TRUE;
}

BOOL CDIniFile::GetDouble(const char* key, double& value) const
{
    CString text;
    if (!Lookup(key, text))
        return FALSE;
    // Text that is no number gives 0.0 and TRUE; FindDoubleFault checks the text first.
    value = std::strtod(text, nullptr);
    return TRUE;
}

BOOL CDIniFile::GetColor(const char* key, DWORD& value) const
{
    int whole = 0;
    if (!GetInt(key, whole))
        return FALSE;
    // A negative stored int wraps around: -1 gives 0xFFFFFFFF.
    value = static_cast<DWORD>(whole);
    return TRUE;
}

BOOL CDIniFile::IsIntWithin(const char* key, long long low, long long high) const
{
    // A missing key gives an empty fault, so it counts as within range.
    return FindIntFault(key, low, high).IsEmpty();
}

BOOL CDIniFile::IsDoubleWithin(const char* key, double low, double high) const
{
    return FindDoubleFault(key, low, high).IsEmpty();
}

CString CDIniFile::FindIntFault(const char* key, long long low, long long high) const
{
    CString text, fault;
    if (!Lookup(key, text))
        return fault;
    // The whole text (blanks before it allowed) as one number.
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text, &end, 10);
    // Unlike LeadingInt, any trailing character makes the text no number. Because errno was
    // cleared, ERANGE here means strtoll overflowed, so a 30-digit value is reported as out of
    // range.
    if (end == text.GetString() || *end != '\0')
        fault.Format("%s=%s is not a whole number", key, text.GetString());
    else if (errno == ERANGE || value < low || value > high)  // too long a number is out of range too
        fault.Format("%s=%s is out of range (%lld to %lld)", key, text.GetString(), low, high);
    return fault;
}

CString CDIniFile::FindDoubleFault(const char* key, double low, double high) const
{
    CString text, fault;
    if (!Lookup(key, text))
        return fault;
    double value = 0.0;
    if (!ParseWhole(text, value))
        fault.Format("%s=%s is not a finite number", key, text.GetString());
    else if (value < low || value > high)
        fault.Format("%s=%s is out of range (%g to %g)", key, text.GetString(), low, high);
    return fault;
}

void CDIniFile::Clear()
{
    RemoveAll();
}

CStringList CDIniFile::GetKeyOrder() const
{
    CStringList keys;
    for (const auto [key, value] : *this)
        keys.AddTail(key);
    return keys;
}
