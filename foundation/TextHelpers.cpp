/*
 * Stateless conversions between numbers and text, plus readers for comma lists, simple markup and
 * hex strings. The formatters build a CString with printf-style formats or bit by bit.
 * ParseIntegerList screens characters first, then splits on commas and hands each item to
 * ParseIntegerItem. ExtractTaggedValue finds an opening tag, lets ReadOpeningTag parse its
 * attributes into a local map and copies them out only on success.
 */
#include "TextHelpers.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/core/TypedNumber.h"

namespace {

bool IsDigit(char ch) { return std::isdigit(static_cast<unsigned char>(ch)) != 0; }
bool IsSpace(char ch) { return std::isspace(static_cast<unsigned char>(ch)) != 0; }

// Characters allowed in a tag or attribute name and in an unquoted attribute value.
bool IsMarkupNameChar(char ch)
{
    return std::isalnum(static_cast<unsigned char>(ch)) || std::strchr("+-._/:", ch) != nullptr;
}

// The whole part of |value| modulo m, for values of any size.
unsigned WholeModulo(double value, double m)
{
    // Truncating before fmod works on a double of any size, where a cast first could overflow.
    // Example: 372550 modulo 100 is 50.
    return static_cast<unsigned>(std::fmod(std::trunc(value), m));
}

// One number of a list as typed: blanks inside it ("1 0") make no number of it.
bool ReadListNumber(const CString& text, long& value)
{
    long long read = 0;
    // The range check keeps the value within int, so the later casts to int keep it unchanged.
    if (!ReadTypedInteger(text, read) || read < 0 || read > INT_MAX)
        return false;
    value = static_cast<long>(read);
    return true;
}

bool ParseIntegerItem(const CString& item, std::vector<int>& values)
{
    const int dash = item.Find('-');
    long low = 0, high = 0;
    if (dash < 0) {
        if (!ReadListNumber(item, low))
            return false;
        values.push_back(static_cast<int>(low));
        return true;
    }
    // A second dash fails the item. Since the left side must be a number, a leading minus (as in
    // "-5") also fails it.
    if (item.Find('-', dash + 1) >= 0 || !ReadListNumber(item.Left(dash), low) ||
        !ReadListNumber(item.Mid(dash + 1), high))
        return false;
    // A range is for a handful of items; a huge one is a typing error, not a request for memory.
    constexpr long kMaxRangeItems = 100000;
    // Example: "5-7" appends 5, 6 and 7. A range whose high end is below its low end passes this
    // check and appends nothing.
    if (high - low >= kMaxRangeItems)
        return false;
    for (long v = low; v <= high; ++v)
        values.push_back(static_cast<int>(v));
    return true;
}

}  // namespace

CString FormatDouble(double value, int digits)
{
    CString text;
    if (digits >= 0)
        text.Format("%0.*f", digits, value);
    else
        text.Format("%0.*g", -digits, value);
    return text;
}

CString FormatTimeSpan(double seconds)
{
    if (std::isnan(seconds))
        seconds = 0;
    const char* sign = seconds < 0 ? "-" : "";
    seconds = std::fabs(seconds);
    CString text;
    // Example: 3725.5 s gives minutes 62, seconds 5 and hundredths 50, so "62:05.50". Minutes past
    // 99 wrap, so 6000 s shows as "00:00.00".
    text.Format("%s%02u:%02u.%02u", sign, WholeModulo(seconds / 60, 100), WholeModulo(seconds, 60),
                WholeModulo(seconds * 100, 100));
    return text;
}

CString FormatInt(int value)
{
    CString text;
    text.Format("%d", value);
    return text;
}

namespace {

int BitsForSizeCode(int sizeCode)
{
    // Any code other than 0 or 1 counts as 32 bits. FormatBinary rejects such codes first, but
    // FormatHex formats them as 32 bits.
    return sizeCode == 0 ? 8 : (sizeCode == 1 ? 16 : 32);
}

}  // namespace

CString FormatBinary(DWORD value, int sizeCode)
{
    CString text;
    if (sizeCode < 0 || sizeCode > 2)
        return text;
    for (int bit = BitsForSizeCode(sizeCode) - 1; bit >= 0; --bit)
        text += ((value >> bit) & 1) ? '1' : '0';
    return text;
}

CString FormatHex(DWORD value, int sizeCode)
{
    const int bits = BitsForSizeCode(sizeCode);
    // The 32-bit case skips the mask, because shifting 1u by 32 is undefined. Example: code 1 and
    // 0x12345 give mask 0xFFFF, four digits, "2345".
    const DWORD masked = bits == 32 ? value : (value & ((1u << bits) - 1));
    CString text;
    text.Format("%0*x", bits / 4, masked);
    return text;
}

CString FormatBitList(DWORD value)
{
    CString text;
    // Example: 0x29 has bits 0, 3 and 5 set, giving "0,3,5"; 0 gives an empty string.
    for (int bit = 0; bit < 32; ++bit) {
        if (!((value >> bit) & 1))
            continue;
        if (!text.IsEmpty())
            text += ',';
        text.AppendFormat("%d", bit);
    }
    return text;
}

int ParseIntegerList(const char* text, CList<int, int>& values)
{
    CString compact;
    for (const char* p = text ? text : ""; *p; ++p) {
        // Any character besides digits, commas, dashes and white space rejects the whole text
        // before any item is read.
        if (!IsDigit(*p) && *p != ',' && *p != '-' && !IsSpace(*p))
            return 0;
        compact += *p;
    }
    // Values collect here first, so a failing item appends nothing to the caller's list.
    std::vector<int> read;
    int start = 0;
    while (start <= compact.GetLength()) {
        int comma = compact.Find(',', start);
        if (comma < 0)
            comma = compact.GetLength();
        const CString item = compact.Mid(start, comma - start);
        const bool last = comma >= compact.GetLength();
        // A blank item is allowed only as the last one. An empty text or a trailing comma ends the
        // list with success, but "1,,2" fails.
        if (CString(item).Trim().IsEmpty()) {
            if (!last)
                return 0;
            break;
        }
        if (!ParseIntegerItem(item, read))
            return 0;
        start = comma + 1;
    }
    for (int v : read)
        values.AddTail(v);
    return 1;
}

namespace {

// Reads the opening tag whose "<" is at pos; on success pos is just after its ">".
bool ReadOpeningTag(const CString& text, int& pos, CMapStringToString& attributes, bool& empty)
{
    const int length = text.GetLength();
    ++pos;
    // Skips the tag name, so any name that starts with the searched prefix is accepted.
    while (pos < length && !IsSpace(text[pos]) && text[pos] != '>' && text[pos] != '/')
        ++pos;
    for (;;) {
        while (pos < length && IsSpace(text[pos]))
            ++pos;
        // Text ending before ">" or "/>" fails the tag.
        if (pos >= length)
            return false;
        if (text[pos] == '>') {
            ++pos;
            empty = false;
            return true;
        }
        if (text[pos] == '/' && pos + 1 < length && text[pos + 1] == '>') {
            pos += 2;
            empty = true;
            return true;
        }
        const int nameStart = pos;
        while (pos < length && IsMarkupNameChar(text[pos]))
            ++pos;
        if (pos == nameStart || pos >= length || text[pos] != '=')
            return false;
        const CString name = text.Mid(nameStart, pos - nameStart);
        ++pos;
        CString value;
        if (pos < length && text[pos] == '"') {
            // A quoted value runs to the next double quote and may hold any character, blanks
            // included.
            const int close = text.Find('"', pos + 1);
            if (close < 0)
                return false;
            value = text.Mid(pos + 1, close - pos - 1);
            pos = close + 1;
        } else {
            const int valueStart = pos;
            while (pos < length && IsMarkupNameChar(text[pos]))
                ++pos;
            if (pos == valueStart)
                return false;
            value = text.Mid(valueStart, pos - valueStart);
        }
        // Only the first occurrence of a repeated attribute is kept.
        if (!attributes.PLookup(name))
            attributes.SetAt(name, value);
    }
}

}  // namespace

int ExtractTaggedValue(const char* tag, const CString& text, CString& value, CMapStringToString* attributes,
                       int start)
{
    // A start past the end would make Find search outside the text.
    if (start < 0 || start > text.GetLength())
        return -1;
    CString opening;
    opening.Format("<%s", tag);
    int pos = text.Find(opening, start);
    if (pos < 0)
        return -1;
    CMapStringToString read;
    bool empty = false;
    // On success pos is just past the opening tag, where the value begins. Example: in <a
    // x="1">hi</a> pos becomes 9, the closing tag is found at 11, value is "hi", and the function
    // returns 15.
    if (!ReadOpeningTag(text, pos, read, empty))
        return -1;
    int end = pos;
    if (empty) {
        value.Empty();
    } else {
        CString closing;
        closing.Format("</%s>", tag);
        // Searched after the opening tag, so a stray closing tag before it is not taken.
        const int close = text.Find(closing, pos);
        if (close < 0)
            return -1;
        value = text.Mid(pos, close - pos);
        end = close + closing.GetLength();
    }
    if (attributes) {
        CString name;
        CString attributeValue;
        for (POSITION p = read.GetStartPosition(); p;) {
            read.GetNextAssoc(p, name, attributeValue);
            // Merged into the caller's map: entries of the same name are overwritten and the
            // others stay.
            attributes->SetAt(name, attributeValue);
        }
    }
    return end;
}

int HexToBytes(const char* text, int capacity, BYTE* bytes)
{
    auto digit = [](char ch) -> int {
        if (ch >= '0' && ch <= '9')
            return ch - '0';
        if (ch >= 'a' && ch <= 'f')
            return ch - 'a' + 10;
        if (ch >= 'A' && ch <= 'F')
            return ch - 'A' + 10;
        return -1;
    };
    int count = 0;
    // Bytes past capacity are left unread without error.
    for (const char* p = text ? text : ""; *p && count < capacity; p += 2) {
        const int high = digit(p[0]);
        // A lone last digit meets the terminator as p[1] and fails. That way p never steps past
        // the end by 2.
        const int low = high < 0 ? -1 : digit(p[1]);
        if (low < 0)
            return -1;
        bytes[count++] = static_cast<BYTE>((high << 4) | low);
    }
    return count;
}

int TrimAndCheckNumber(char* buffer)
{
    size_t length = std::strlen(buffer);
    // Only trailing characters are cut, so leading blanks still fail the check.
    while (length > 0 && static_cast<unsigned char>(buffer[length - 1]) < '!')
        buffer[--length] = '\0';
    if (length == 0)
        return 0;
    bool dot = false;
    for (size_t i = 0; i < length; ++i) {
        const char ch = buffer[i];
        if (IsDigit(ch))
            continue;
        if (ch == '-' && i == 0)
            continue;
        if (ch == '.' && !dot) {
            dot = true;
            continue;
        }
        return 0;
    }
    return 1;
}

int StringArraysEqual(const CStringArray& a, const CStringArray& b)
{
    if (a.GetSize() != b.GetSize())
        return 0;
    for (INT_PTR i = 0; i < a.GetSize(); ++i) {
        if (a[i] != b[i])
            return 0;
    }
    return 1;
}

void SplitToStringList(const CString& text, const char* delimiters, CStringList& list)
{
    int pos = 0;
    // Tokenize sets pos below 0 only when no token is left, so the loop stops without appending
    // that last empty result.
    for (CString token = text.Tokenize(delimiters, pos); pos >= 0; token = text.Tokenize(delimiters, pos))
        list.AddTail(token.Trim());
}

void JoinStringList(const CStringList& list, const char* separator, CString& text)
{
    // The text is appended to, not cleared, and a separator follows even the last string.
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        text += list.GetNext(pos);
        text += separator;
    }
}

CString MakeIdentifier(const CString& text)
{
    CString trimmed = text;
    trimmed.Trim();
    // The underscore is added only when the trimmed text starts with a digit. Example: "3 dogs!"
    // becomes "_3 dogs!" and then "_3_dogs".
    if (!trimmed.IsEmpty() && IsDigit(trimmed[0]))
        trimmed = "_" + trimmed;
    CString identifier;
    for (int i = 0; i < trimmed.GetLength(); ++i) {
        const unsigned char ch = static_cast<unsigned char>(trimmed[i]);
        // Spaces and tabs become underscores; any other character that is not alphanumeric or '_'
        // is dropped.
        if (std::isblank(ch))
            identifier += '_';
        else if (std::isalnum(ch) || ch == '_')
            identifier += static_cast<char>(ch);
    }
    return identifier;
}

int StartsLikeNumber(const CString& text)
{
    // Only the first character is checked, so "+x" and "." both count.
    return !text.IsEmpty() && std::strchr("1234567890.-+", text[0]) != nullptr ? 1 : 0;
}

CString NotANumberText(const CString& field, const CString& entry, const char* outcome)
{
    CString text;
    // Example: field Speed and entry abc give "Speed" takes a number; "abc" is not one, and
    // nothing was sent.
    text.Format("\"%s\" takes a number; \"%s\" is not one, and %s.", field.GetString(), entry.GetString(),
                outcome);
    return text;
}

CString InsertDigitGroupSeparators(const CString& number, const char* separator, int groupSize)
{
    CString text = number;
    if (groupSize < 1)
        return text;
    int n = text.Find('.');
    if (n < 0)
        n = text.GetLength();
    // Steps back over trailing non-digits, such as a unit after the number, so groups count from
    // the last digit.
    while (n > 1 && !IsDigit(text[n - 1]))
        --n;
    int first = -1;
    for (int i = 0; i < n; ++i) {
        if (IsDigit(text[i])) {
            first = i;
            break;
        }
    }
    if (first < 0)
        return text;
    // Inserts from the right, so positions to the left stay valid. Example: "-1234567.89" with
    // ",", 3 has n 8 and first 1, inserts at 5 and then at 2, giving "-1,234,567.89".
    for (n -= groupSize; n > first; n -= groupSize)
        text.Insert(n, separator);
    return text;
}

CString RemoveAllSubstrings(const CString& text, const char* substring)
{
    CString result = text;
    const int length = static_cast<int>(std::strlen(substring ? substring : ""));
    if (length == 0)
        return result;
    // Searching from the start after each removal catches matches a removal forms: removing "ab"
    // from "aabb" leaves "ab", then "".
    for (int at = result.Find(substring); at >= 0; at = result.Find(substring))
        result.Delete(at, length);
    return result;
}
