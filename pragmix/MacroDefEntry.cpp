/*
 * Parses one macro definition into its name, kind, parameter list and replacement body, and
 * expands uses of it. Parse picks the kind from what follows the name. For a macro with
 * parameters, ParseParameters reads the list with ReadList, and MarkParameters rewrites each
 * parameter word in the body as kParamMark plus a one-byte index. Expand reads a use's arguments
 * with the string_view ReadList, and AppendReplacement fills the marks from them; the body is cut
 * into pieces once and kept until SetBody changes it. Serialize stores the already marked body, so
 * a loaded entry is never parsed again.
 */
#include "MacroDefEntry.h"

#include <array>
#include <cstring>

#include "platform/core/Archive.h"

namespace {

// Space and the control characters tab through carriage return (9 to 13).
bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

// m_pieces and m_useScan are not copied: the copy starts with no cut and no scan result, and makes
// its own on first use.
CMacroDefEntry::CMacroDefEntry(const CMacroDefEntry& other)
    : CObject(),
      m_kind(other.m_kind),
      m_error(other.m_error),
      m_name(other.m_name),
      m_head(other.m_head),
      m_rest(other.m_rest),
      m_body(other.m_body)
{
    m_params.Copy(other.m_params);
}

int CMacroDefEntry::Parse(const CString& text)
{
    // Everything a previous Parse left is cleared first, so a failed parse leaves an invalid entry
    // with no parameters and no body.
    m_error = 0;
    m_kind = kindInvalid;
    m_params.RemoveAll();
    SetBody(CString());
    CString definition(text);
    definition.Trim();
    int n = 0;
    while (n < definition.GetLength() && IsNameChar(definition[n]))
        ++n;
    // A definition without a name could never be used.
    if (n == 0) {
        m_error = 1;
        return 0;
    }
    // Head and rest are taken from the whole definition before the kind is known: "F(a, b) a+b"
    // gives head "F(a, b)" and rest "a+b". SameDefinition and the macro list read them.
    SplitHead(definition);
    m_name = definition.Left(n);
    if (n == definition.GetLength()) {
        m_kind = kindName;
        return 1;
    }
    // Only a "(" right after the name opens a parameter list: "F (a)" is a value macro whose body
    // is "(a)".
    if (definition[n] == '(')
        return ParseParameters(definition);
    CString body = definition.Mid(n);
    body.TrimLeft();
    SetBody(body);
    m_kind = kindValue;
    return 1;
}

int CMacroDefEntry::ParseParameters(const CString& definition)
{
    int end = 0;
    // The list starts at the "(" just found after the name. The kMaxParams cap keeps each index
    // plus one inside the single byte that follows a mark.
    bool valid = ReadList(definition, m_name.GetLength(), m_params, end) && m_params.GetSize() <= kMaxParams;
    for (INT_PTR i = 0; valid && i < m_params.GetSize(); ++i) {
        const CString& param = m_params[i];
        for (int c = 0; valid && c < param.GetLength(); ++c)
            valid = IsNameChar(param[c]);
        // A parameter must be a non-empty run of name characters and must be unique in the list:
        // "F(a,)", "F(a b)" and "F(a,a)" all fail with error 9.
        valid = valid && !param.IsEmpty();
        for (INT_PTR j = 0; valid && j < i; ++j)
            valid = m_params[j] != param;
    }
    if (!valid) {
        m_params.RemoveAll();
        m_error = 9;
        return 0;
    }
    m_body = definition.Mid(end);
    m_body.TrimLeft();
    // Marking runs before backslashes are removed, so in "a\b" with parameters a and b the
    // backslash still splits the two words.
    MarkParameters();
    // "\\" keeps one backslash; a single one goes.
    for (int p = m_body.Find('\\'); p >= 0; p = m_body.Find('\\', p + 1)) {
        // For two backslashes, p steps from the first to the second and deletes it. The search
        // then resumes past the kept one.
        if (p + 1 < m_body.GetLength() && m_body[p + 1] == '\\')
            ++p;
        m_body.Delete(p);
    }
    m_kind = kindParams;
    return 1;
}

void CMacroDefEntry::MarkParameters()
{
    CString marked;
    const int length = m_body.GetLength();
    // Words are maximal runs of name characters. With parameters (x, y), "x+y*xy" becomes
    // mark,1,"+",mark,2,"*xy": xy stays whole, and so would "1x".
    for (int i = 0; i < length;) {
        if (!IsNameChar(m_body[i])) {
            marked += m_body[i++];
            continue;
        }
        int end = i;
        while (end < length && IsNameChar(m_body[end]))
            ++end;
        const CString word = m_body.Mid(i, end - i);
        INT_PTR index = 0;
        while (index < m_params.GetSize() && m_params[index] != word)
            ++index;
        if (index < m_params.GetSize()) {
            marked += kParamMark;
            // The index is stored plus one, so the byte after a mark runs from 1 to 254 and is
            // never zero.
            marked += static_cast<char>(index + 1);
        } else {
            marked += word;
        }
        i = end;
    }
    m_body = marked;
}

void CMacroDefEntry::SplitHead(const CString& text)
{
    // Blanks inside parentheses do not end the head. A ")" with no open "(" leaves depth at zero
    // instead of making it negative.
    int depth = 0;
    int i = 0;
    for (; i < text.GetLength(); ++i) {
        const char c = text[i];
        if (c == '(')
            ++depth;
        else if (c == ')' && depth > 0)
            --depth;
        else if (depth == 0 && IsBlank(c))
            break;
    }
    m_head = text.Left(i);
    m_head.Trim();
    m_rest = text.Mid(i);
    m_rest.Trim();
}

// Commas split items only at depth zero: "(f(a,b), c)" gives "f(a,b)" and "c". Items are trimmed,
// and "(,)" gives two empty items. With no closing parenthesis, items is emptied and end is left
// unset.
bool CMacroDefEntry::ReadList(const CString& text, int open, CStringArray& items, int& end)
{
    items.RemoveAll();
    if (open >= text.GetLength() || text[open] != '(')
        return false;
    int depth = 0;
    bool anyComma = false;
    CString item;
    for (int i = open + 1; i < text.GetLength(); ++i) {
        const char c = text[i];
        if (c == ')' && depth == 0) {
            item.Trim();
            // "()" and "( )" hold no item at all.
            if (anyComma || !item.IsEmpty())
                items.Add(item);
            end = i + 1;
            return true;
        }
        if (c == ',' && depth == 0) {
            item.Trim();
            items.Add(item);
            item.Empty();
            anyComma = true;
            continue;
        }
        if (c == '(')
            ++depth;
        else if (c == ')')
            --depth;
        item += c;
    }
    items.RemoveAll();
    return false;
}

// Follows the same rules as the CString version, but each item is a trimmed span pointing into
// text, valid only while text's storage lives.
bool CMacroDefEntry::ReadList(std::string_view text, size_t open, std::vector<std::string_view>& items,
                              size_t& end)
{
    items.clear();
    if (open >= text.size() || text[open] != '(')
        return false;
    // Only parentheses and commas matter: the characters between them are
    // passed over with one table read each.
    static constexpr auto kListChars = [] {
        std::array<bool, 256> chars{};
        chars['('] = chars[')'] = chars[','] = true;
        return chars;
    }();
    const char* const first = text.data();
    const char* const last = first + text.size();
    const auto trimmed = [](const char* from, const char* to) {
        while (from < to && IsBlank(*from))
            ++from;
        while (to > from && IsBlank(to[-1]))
            --to;
        return std::string_view(from, static_cast<size_t>(to - from));
    };
    int depth = 0;
    const char* start = first + open + 1;
    for (const char* p = start; p < last; ++p) {
        if (!kListChars[static_cast<unsigned char>(*p)])
            continue;
        if (*p == '(') {
            ++depth;
        } else if (depth > 0) {
            if (*p == ')')
                --depth;
        } else if (*p == ',') {
            items.push_back(trimmed(start, p));
            start = p + 1;
        } else {
            const std::string_view item = trimmed(start, p);
            // "()" and "( )" hold no item at all.
            if (!items.empty() || !item.empty())
                items.push_back(item);
            end = static_cast<size_t>(p - first) + 1;
            return true;
        }
    }
    items.clear();
    return false;
}

void CMacroDefEntry::SetBody(const CString& body)
{
    // Both caches describe the old body: stale pieces would copy the wrong runs, and generation 0
    // makes the use scan be asked again.
    m_body = body;
    m_pieces.clear();
    m_useScan = UseScan{};
}

void CMacroDefEntry::CutIntoPieces() const
{
    const std::string& body = m_body.str();
    const size_t length = body.size();
    const size_t argumentCount = static_cast<size_t>(m_params.GetSize());
    m_pieces.clear();
    m_piecesPlainLength = 0;
    size_t plain = 0;  // start of the run copied as it stands
    for (size_t i = 0; i < length; ++i) {
        // A mark in the last position, or one whose index is not below the parameter count, stays
        // as plain text.
        if (body[i] != kParamMark || i + 1 >= length)
            continue;
        const size_t index = static_cast<unsigned char>(body[i + 1]) - 1u;
        if (index >= argumentCount)
            continue;
        // With two parameters, the body mark,1,"+",mark,2 gives the pieces {0,0,arg 0}, {2,1,arg
        // 1} and {5,0,-1}, with a plain length of 1.
        m_pieces.push_back(Piece{plain, i - plain, static_cast<int>(index)});
        m_piecesPlainLength += i - plain;
        ++i;
        plain = i + 1;
    }
    // A last piece is always pushed, so m_pieces is never empty after a cut, and empty means not
    // cut yet.
    m_pieces.push_back(Piece{plain, length - plain, -1});
    m_piecesPlainLength += length - plain;
}

// The replacement's length is known before it is written: out grows once and
// each run and argument is copied straight into it.
void CMacroDefEntry::AppendReplacement(const std::vector<std::string_view>& args, std::string& out) const
{
    if (m_pieces.empty())
        CutIntoPieces();
    // Each piece's argument is below the parameter count, and Expand passes exactly that many
    // args. With args "a" and "bc", the example above needs 1+1+2 = 4 bytes and gives "a+bc".
    size_t length = m_piecesPlainLength;
    for (const Piece& piece : m_pieces) {
        if (piece.argument >= 0)
            length += args[static_cast<size_t>(piece.argument)].size();
    }
    const size_t at = out.size();
    out.resize(at + length);
    char* to = out.data() + at;
    const char* body = m_body.str().data();
    for (const Piece& piece : m_pieces) {
        std::memcpy(to, body + piece.start, piece.length);
        to += piece.length;
        if (piece.argument >= 0) {
            const std::string_view arg = args[static_cast<size_t>(piece.argument)];
            std::memcpy(to, arg.data(), arg.size());
            to += arg.size();
        }
    }
}

int CMacroDefEntry::Expand(std::string_view call, std::string& out, int& consumed,
                           std::vector<std::string_view>& args)
{
    m_error = 0;
    consumed = 0;
    // Blanks before "(" are skipped and counted in consumed, because end is measured from the
    // start of call.
    if (m_kind == kindParams) {
        size_t open = 0;
        while (open < call.size() && IsBlank(call[open]))
            ++open;
        size_t end = 0;
        // A missing "(" or ")" gives error 10; a wrong argument count gives error 8.
        if (!ReadList(call, open, args, end)) {
            m_error = 10;
            return 0;
        }
        if (args.size() != static_cast<size_t>(m_params.GetSize())) {
            m_error = 8;
            return 0;
        }
        consumed = static_cast<int>(end);
        // consumed is already set when a body equal to the name is refused with error 11, the
        // recursion error of the error table.
        if (m_body == m_name) {
            m_error = 11;
            return 0;
        }
        AppendReplacement(args, out);
        return 1;
    }
    // Only a name or a value macro gets here. A name parsed alone has an empty body, so it appends
    // nothing.
    if (m_kind != kindValue && m_kind != kindName) {
        m_error = 10;
        return 0;
    }
    if (m_body == m_name) {
        m_error = 11;
        return 0;
    }
    out += m_body.str();
    return 1;
}

bool CMacroDefEntry::SameDefinition(const CMacroDefEntry& other) const
{
    if (m_kind != other.m_kind || m_params.GetSize() != other.m_params.GetSize())
        return false;
    // Bodies are compared in marked form, so "F(a) a" and "F(b) b" are the same definition even
    // though their heads differ. Failing that, an identical head and rest also count.
    return m_body == other.m_body || (m_head == other.m_head && m_rest == other.m_rest);
}

void CMacroDefEntry::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << m_kind << m_name << m_body << m_head << m_rest;
        ar.WriteCount(static_cast<ULONGLONG>(m_params.GetSize()));
        for (INT_PTR i = 0; i < m_params.GetSize(); ++i)
            ar << m_params[i];
        return;
    }
    CString body;
    ar >> m_kind >> m_name >> body >> m_head >> m_rest;
    // SetBody drops the pieces and the use scan from before the load. The body arrives already
    // marked.
    SetBody(body);
    const ULONGLONG count = ar.ReadCount();
    // The count is checked before any parameter is read, so a bad count throws while m_params
    // still holds its old entries.
    if (count > static_cast<ULONGLONG>(kMaxParams))
        ar.ThrowArchive(CArchiveException::badSchema);
    m_params.RemoveAll();
    for (ULONGLONG i = 0; i < count; ++i) {
        CString param;
        ar >> param;
        m_params.Add(param);
    }
    m_error = 0;
}
