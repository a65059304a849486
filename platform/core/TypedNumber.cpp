/*
 * Trimmed drops blanks at both ends, and PlainNumber then walks sign, whole part, fraction and
 * exponent by hand. It rebuilds the text without grouping commas, or gives empty on anything else.
 * Only then does std::from_chars convert it, and the result must use every character and be
 * finite. ReadTypedInteger adds whole-number and exactness checks to ReadTypedNumber.
 */
#include "platform/core/TypedNumber.h"

#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

namespace {

bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

size_t SkipDigits(std::string_view text, size_t at)
{
    while (at < text.size() && IsDigit(text[at]))
        ++at;
    return at;
}

// The whole part from `at`: plain digits, or one to three digits followed by groups of
// ",ddd". Appends the digits to `digits`; npos when a comma stands anywhere else.
size_t ReadWholePart(std::string_view text, size_t at, std::string& digits)
{
    const size_t end = SkipDigits(text, at);
    digits.append(text.substr(at, end - at));
    if (end >= text.size() || text[end] != ',')
        return end;
    // The digits before the first comma number one to three: "1234,567" fails here, and so does
    // ",5", whose leading group is empty.
    if (end - at < 1 || end - at > 3)
        return std::string_view::npos;
    size_t next = end;
    while (next < text.size() && text[next] == ',') {
        const size_t groupEnd = SkipDigits(text, next + 1);
        // Every following group has exactly three digits, so "1,5" (one digit) and "1,,0" (none)
        // are refused.
        if (groupEnd - (next + 1) != 3)
            return std::string_view::npos;
        digits.append(text.substr(next + 1, 3));
        next = groupEnd;
    }
    return next;
}

// The text with its grouping commas taken out, or empty when it is no decimal number.
std::string PlainNumber(std::string_view text)
{
    std::string plain;
    size_t at = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        if (text[at] == '-')
            plain += '-';
        ++at;
    }
    const size_t wholeStart = plain.size();
    at = ReadWholePart(text, at, plain);
    if (at == std::string_view::npos)
        return {};
    // The sign is no digit: "-", "." or "-." alone leave anyDigit false and are refused below.
    bool anyDigit = plain.size() > wholeStart;
    if (at < text.size() && text[at] == '.') {
        const size_t end = SkipDigits(text, at + 1);
        anyDigit = anyDigit || end > at + 1;
        plain.append(text.substr(at, end - at));
        at = end;
    }
    if (!anyDigit)
        return {};
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        size_t end = at + 1;
        if (end < text.size() && (text[end] == '+' || text[end] == '-'))
            ++end;
        const size_t digitsEnd = SkipDigits(text, end);
        // An exponent mark needs digits after its optional sign: "1e" and "1e+" are no number.
        if (digitsEnd == end)
            return {};
        plain.append(text.substr(at, digitsEnd - at));
        at = digitsEnd;
    }
    // A trailing character stops the walk short of the end: "53s0" stops at the s and gives empty.
    return at == text.size() ? plain : std::string{};
}

std::string_view Trimmed(const CString& text)
{
    std::string_view view = text.str();
    const auto blank = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n'; };
    while (!view.empty() && blank(view.front()))
        view.remove_prefix(1);
    while (!view.empty() && blank(view.back()))
        view.remove_suffix(1);
    return view;
}

}  // namespace

bool ReadTypedNumber(const CString& text, double& value)
{
    const std::string plain = PlainNumber(Trimmed(text));
    if (plain.empty())
        return false;
    double read = 0.0;
    const char* end = plain.data() + plain.size();
    const auto [stop, error] = std::from_chars(plain.data(), end, read);
    // from_chars ignores the locale and reports "1e400" as out of range.
    if (error != std::errc() || stop != end || !std::isfinite(read))
        return false;
    value = read;
    return true;
}

bool ReadTypedInteger(const CString& text, long long& value)
{
    double read = 0.0;
    // Beyond 2^53 a double no longer holds every whole number exactly.
    constexpr double kExactLimit = 9007199254740992.0;
    // "1,000" reads as 1000.0 and passes; "2.5" differs from its trunc 2.0 and fails; a whole
    // 1e300 fails the limit, which keeps the cast below within long long.
    if (!ReadTypedNumber(text, read) || read != std::trunc(read) || std::fabs(read) > kExactLimit)
        return false;
    value = static_cast<long long>(read);
    return true;
}
