/*
 * Adds text-mode handling to CFile: CR LF is folded to LF on input and LF widened to CR LF on
 * output when the file is in text mode. A leading UTF-8 byte-order mark is skipped after opening
 * and after SeekToBegin when the file reads text. All character reads go through NextChar, and
 * text writes are gathered in an 8 KiB block.
 */
#include "StdioFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

CStdioFile::CStdioFile(const char* fileName, UINT openFlags)
{
    CFileException error;
    if (!Open(fileName, openFlags, &error))
        throw error;
}

void SkipUtf8ByteOrderMark(FILE* file)
{
    static const unsigned char kMark[] = {0xEF, 0xBB, 0xBF};
    if (!file)
        return;
    unsigned char start[sizeof kMark] = {};
    const size_t got = std::fread(start, 1, sizeof start, file);
    // The stream must be at its start. A file that does not begin with the mark, including one
    // shorter than three bytes, is rewound to offset 0.
    if (got != sizeof kMark || std::memcmp(start, kMark, sizeof kMark) != 0)
        std::rewind(file);
}

std::string_view WithoutUtf8ByteOrderMark(std::string_view text)
{
    constexpr std::string_view kMark = "\xEF\xBB\xBF";
    return text.substr(0, kMark.size()) == kMark ? text.substr(kMark.size()) : text;
}

BOOL CStdioFile::Open(const char* fileName, UINT openFlags, CFileException* error)
{
    if (!CFile::Open(fileName, openFlags, error))
        return FALSE;
    if (ReadsText())
        SkipUtf8ByteOrderMark(GetStream());
    return TRUE;
}

void CStdioFile::SeekToBegin()
{
    CFile::SeekToBegin();
    if (ReadsText())
        SkipUtf8ByteOrderMark(GetStream());
}

// One character with CR LF folded to LF in text mode; EOF at the end.
int CStdioFile::NextChar()
{
    FILE* f = GetStream();
    int ch = getc_unlocked(f);
    // A CR not followed by LF is kept, and the byte after it is pushed back. getc_unlocked reads
    // without taking the stream's lock.
    if (ch == '\r' && IsText()) {
        const int next = getc_unlocked(f);
        if (next == '\n')
            return '\n';
        if (next != EOF)
            ungetc(next, f);
    }
    return ch;
}

BOOL CStdioFile::ReadString(CString& line)
{
    if (!GetStream())
        ThrowError(EBADF);
    std::string text;
    int ch;
    bool any = false;
    while ((ch = NextChar()) != EOF) {
        any = true;
        if (ch == '\n')
            break;
        text += static_cast<char>(ch);
    }
    if (std::ferror(GetStream()))
        ThrowError(errno, CFileException::hardIO);
    // In binary mode the CR of a CR LF ending is dropped, so both modes give the same lines. A
    // line holding only "\n" still returns TRUE with an empty string; FALSE means end of file with
    // nothing read.
    if (!IsText() && !text.empty() && text.back() == '\r')
        text.pop_back();
    line = CString(std::move(text));
    return any ? TRUE : FALSE;
}

char* CStdioFile::ReadString(char* buffer, UINT maxChars)
{
    if (!GetStream())
        ThrowError(EBADF);
    if (maxChars == 0)
        return nullptr;
    UINT n = 0;
    int ch = EOF;
    // Works like fgets: keeps the '\n', stops at maxChars - 1 characters and terminates the
    // buffer. Example: maxChars 4 on "abcdef\n" gives "abc", and the next call goes on at 'd'.
    while (n + 1 < maxChars && (ch = NextChar()) != EOF) {
        buffer[n++] = static_cast<char>(ch);
        if (ch == '\n')
            break;
    }
    buffer[n] = '\0';
    return n == 0 ? nullptr : buffer;
}

void CStdioFile::WriteString(const char* text)
{
    Write(text, static_cast<UINT>(std::strlen(text)));
}

UINT CStdioFile::Read(void* buffer, UINT count)
{
    if (!IsText())
        return CFile::Read(buffer, count);
    if (!GetStream())
        ThrowError(EBADF);
    auto* out = static_cast<char*>(buffer);
    UINT n = 0;
    int ch;
    while (n < count && (ch = NextChar()) != EOF)
        out[n++] = static_cast<char>(ch);
    return n;
}

void CStdioFile::Write(const void* buffer, UINT count)
{
    if (!IsText()) {
        CFile::Write(buffer, count);
        return;
    }
    // The text goes out with its line ends widened through a block of our own:
    // one write a block, not two a line.
    constexpr size_t kBlock = 8192;
    char block[kBlock];
    size_t used = 0;
    const char* start = static_cast<const char*>(buffer);
    const char* const end = start + count;
    while (start < end) {
        const void* found = std::memchr(start, '\n', static_cast<size_t>(end - start));
        const char* const lineEnd = found ? static_cast<const char*>(found) : end;
        const size_t length = static_cast<size_t>(lineEnd - start) + (found ? 2 : 0);
        // The block is written out before a line that would not fit, which also keeps the order
        // when that line goes out directly. Example: "ab\ncd" leaves "ab\r\ncd", six bytes, for
        // the final write.
        if (used + length > kBlock) {
            CFile::Write(block, static_cast<UINT>(used));
            used = 0;
        }
        if (length > kBlock) {
            // A line longer than the block goes out as it stands.
            CFile::Write(start, static_cast<UINT>(lineEnd - start));
            if (found)
                CFile::Write("\r\n", 2);
        } else {
            std::memcpy(block + used, start, static_cast<size_t>(lineEnd - start));
            used += static_cast<size_t>(lineEnd - start);
            if (found) {
                block[used++] = '\r';
                block[used++] = '\n';
            }
        }
        start = found ? lineEnd + 1 : end;
    }
    CFile::Write(block, static_cast<UINT>(used));
}
