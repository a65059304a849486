/*
 * Holds a whole table file in memory and hands it out one byte at a time, keeping a line count
 * that error messages can quote. Open, or the string constructor, must supply the text before
 * reading, and Open resets position, line and the CR flag together. ReadTag builds on GetChar and
 * PeekChar to split one "<name=value, ...>" tag into a map. It drops line ends and blanks inside
 * tags and hands any other character met between tags back to its caller.
 */
#include "QvxTableReader.h"

#include <cctype>
#include <cstring>

#include "platform/core/RegularFile.h"

namespace {

// Accepts letters, digits and "+-._/" as unquoted name and value characters. The ch test is needed
// because strchr also finds the string's terminating zero, so a zero byte would otherwise pass.
bool IsTagChar(int ch)
{
    return std::isalnum(ch) || (ch && std::strchr("+-._/", ch));
}

// Lets every caller pass a null error pointer when it does not want the message.
void SetError(CString* error, const CString& message)
{
    if (error)
        *error = message;
}

}  // namespace

// On failure m_text and the read position stay as they were, so a failed Open leaves the reader
// unchanged. Position, line and CR state are reset only once the new text is in place.
BOOL CQvxTableReader::Open(const char* path, CString* error)
{
    std::string text;
    CRegularFile::Refusal why;
    if (!CRegularFile::ReadWhole(path, kLargestTable, text, why)) {
        SetError(error, CRegularFile::Describe(path, why, "a database table"));
        return FALSE;
    }
    m_text = std::move(text);
    m_pos = 0;
    m_line = 1;
    m_afterCr = false;
    return TRUE;
}

// Returns bytes as 0..255, so a high byte never equals kEndOfFile (-1). A CR counts a line at
// once, and the LF right after it is not counted again: "a\r\nb", "a\nb" and "a\rb" each move the
// line from 1 to 2 exactly once.
int CQvxTableReader::GetChar()
{
    if (m_pos >= m_text.size())
        return kEndOfFile;
    const int ch = static_cast<unsigned char>(m_text[m_pos++]);
    if (ch == '\r')
        ++m_line;
    else if (ch == '\n' && !m_afterCr)
        ++m_line;
    m_afterCr = ch == '\r';
    return ch;
}

// Looks ahead without moving the position or touching the line count.
int CQvxTableReader::PeekChar() const
{
    return m_pos < m_text.size() ? static_cast<unsigned char>(m_text[m_pos]) : kEndOfFile;
}

// Returns tagRead, tagEndOfFile (end met between tags), tagStrayChar or tagError. A name with no
// '=' is stored with an empty value: "<a=\"x\"\"y\", b>" gives a → x"y and b → "".
int CQvxTableReader::ReadTag(CMapStringToString& attributes, CString* error, char* stray)
{
    attributes.RemoveAll();
    bool inTag = false;
    bool quoted = false;
    bool afterEqual = false;
    CString name;
    CString value;
    // Stores the pending pair and clears it for the next one. It refuses an empty name and a name
    // already stored, so "<,a>" and "<a, a>" both fail.
    auto addPair = [&](const char* emptyNameMessage) {
        if (name.IsEmpty()) {
            SetError(error, emptyNameMessage);
            return false;
        }
        if (attributes.PLookup(name)) {
            SetError(error, "Duplicate attribute name: " + name);
            return false;
        }
        attributes.SetAt(name, value);
        name.Empty();
        value.Empty();
        afterEqual = false;
        return true;
    };

    for (;;) {
        const int ch = GetChar();
        if (ch == kEndOfFile) {
            if (!inTag)
                return tagEndOfFile;
            SetError(error, "Unexpected end of file");
            return tagError;
        }
        // Skipped before the quote check, so a line break inside a quoted value vanishes from it.
        if (ch == '\r' || ch == '\n')
            continue;
        if (!inTag) {
            if (ch == '<') {
                inTag = true;
                continue;
            }
            if (stray)
                *stray = static_cast<char>(ch);
            return tagStrayChar;
        }
        // Inside quotes every character but '"' is kept, including ',', '<', '>' and blanks.
        if (quoted && ch != '"') {
            value += static_cast<char>(ch);
            continue;
        }
        switch (ch) {
        case '"':
            if (!afterEqual) {
                SetError(error, "Misplaced quotation mark");
                return tagError;
            }
            // Inside a quoted value a doubled quote stands for one quote.
            if (quoted && PeekChar() == '"') {
                GetChar();
                value += '"';
            } else {
                // Toggling lets quoted and bare pieces join into one value: a="x"y gives xy.
                quoted = !quoted;
            }
            continue;
        case ',':
            if (!addPair("Attribute name expected"))
                return tagError;
            continue;
        case '<':
            SetError(error, "Unexpected '<' encountered");
            return tagError;
        case '=':
            if (afterEqual) {
                SetError(error, "Misplaced equal sign");
                return tagError;
            }
            afterEqual = true;
            continue;
        case '>':
            // A tag with nothing named before '>', such as "<>" or a trailing comma, is an error.
            return addPair("Missing attribute name") ? tagRead : tagError;
        default:
            break;
        }
        // Blanks outside quotes are dropped, so "a b=1" gives the name "ab".
        if (std::isspace(ch))
            continue;
        if (!IsTagChar(ch)) {
            SetError(error, afterEqual ? "Invalid character in value for attribute: " + name
                                       : CString("Invalid character found in attribute name"));
            return tagError;
        }
        if (afterEqual)
            value += static_cast<char>(ch);
        else
            name += static_cast<char>(ch);
    }
}
