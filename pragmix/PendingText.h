// The text a substitution pass has still to scan. A replacement to be read
// again goes in front of it, into room kept free before the scan position, so
// it costs its own length; the scan moves on by advancing that position. A
// pass costs the length of its line, not that length for every macro use.
// What the scan passes over unchanged stays in a run that goes to the output
// in one piece, before a replacement or at the end, not a word at a time.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "MacroDefEntry.h"

class PendingText {
public:
    // buffer is storage the caller keeps from text to text; text must not lie in it.
    PendingText(std::string& buffer, std::string_view text) : m_buffer(buffer), m_pos(kRoom), m_runStart(kRoom)
    {
        // The room's old contents stay: it is written before it is read.
        m_buffer.reserve(kRoom + text.size());
        m_buffer.resize(kRoom);
        m_buffer.append(text);
    }

    bool Empty() const { return m_pos == m_buffer.size(); }
    size_t Size() const { return m_buffer.size() - m_pos; }
    // The character i places ahead of the scan, or 0 past the end.
    char Peek(size_t i = 0) const { return i < Size() ? m_buffer[m_pos + i] : '\0'; }
    // The next count characters (fewer at the end); valid until the next change.
    std::string_view Ahead(size_t count) const
    {
        return std::string_view(m_buffer.data() + m_pos, std::min(count, Size()));
    }
    // Moves the scan on; the characters stay in the run.
    void Pass(size_t count) { m_pos += std::min(count, Size()); }
    // Puts the run passed over so far into out.
    void FlushRun(std::string& out)
    {
        out.append(m_buffer.data() + m_runStart, m_pos - m_runStart);
        m_runStart = m_pos;
    }
    // Drops characters ahead; the run must have been flushed.
    void Drop(size_t count)
    {
        m_pos += std::min(count, Size());
        m_runStart = m_pos;
    }
    // Puts text in front of what is ahead; the run must have been flushed.
    void PushFront(std::string_view text)
    {
        if (text.size() > m_pos) {
            // Room again for several replacements of this size.
            const size_t room = std::max(kRoom, 2 * text.size());
            std::string grown(room + Size(), '\0');
            std::memcpy(grown.data() + room, m_buffer.data() + m_pos, Size());
            m_buffer.swap(grown);
            m_pos = room;
        }
        m_pos -= text.size();
        std::memcpy(m_buffer.data() + m_pos, text.data(), text.size());
        m_runStart = m_pos;
    }

    // The run of characters ahead that can start neither a name nor a parameter mark.
    size_t PlainLength() const
    {
        const char* p = m_buffer.data() + m_pos;
        const size_t size = Size();
        size_t n = 0;
        while (n < size && CMacroDefEntry::CharKind(p[n]) == CMacroDefEntry::kindPlainChar)
            ++n;
        return n;
    }
    // The run ahead in which no use can start: plain characters, and whole
    // names whose first character mayStartUse turns away. Most of a line is
    // such text; it is passed over here without looking a name up.
    template <typename MayStartUse>
    size_t LengthWithoutUses(MayStartUse mayStartUse) const
    {
        const char* p = m_buffer.data() + m_pos;
        const size_t size = Size();
        size_t n = 0;
        while (n < size) {
            const CMacroDefEntry::CharKindValue kind = CMacroDefEntry::CharKind(p[n]);
            if (kind == CMacroDefEntry::kindPlainChar) {
                ++n;
                continue;
            }
            if (kind == CMacroDefEntry::kindMarkChar || mayStartUse(p[n]))
                break;
            do
                ++n;
            while (n < size && CMacroDefEntry::IsNameChar(p[n]));
        }
        return n;
    }
    size_t NameLength() const
    {
        const char* p = m_buffer.data() + m_pos;
        const size_t size = Size();
        size_t n = 0;
        while (n < size && CMacroDefEntry::IsNameChar(p[n]))
            ++n;
        return n;
    }
    // Blanks, then a parenthesised list to its matching ")": length gets its
    // length. False when no "(" follows the blanks (length 0) or the list
    // never closes (length reaches the end).
    bool FindCall(size_t& length) const
    {
        const char* p = m_buffer.data() + m_pos;
        const size_t size = Size();
        size_t n = 0;
        while (n < size && IsBlank(p[n]))
            ++n;
        length = 0;
        if (n == size || p[n] != '(')
            return false;
        int depth = 0;
        for (; n < size; ++n) {
            if (p[n] == '(') {
                ++depth;
            } else if (p[n] == ')' && --depth == 0) {
                length = n + 1;
                return true;
            }
        }
        length = n;
        return false;
    }

private:
    static constexpr size_t kRoom = 256;
    static bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

    std::string& m_buffer;
    size_t m_pos;
    size_t m_runStart;  // where the run passed over unchanged begins
};
