// CStdioFile: line access. In text mode (the default) lines are written with
// CR LF and read with either CR LF or LF, as on the original platform.
#pragma once

#include <string_view>

#include "File.h"

// Passes a UTF-8 byte-order mark at the file's start (editors put one in front of
// text files); the stream is left at its start when there is none.
void SkipUtf8ByteOrderMark(FILE* file);
// The text read whole, after its byte-order mark if it starts with one.
std::string_view WithoutUtf8ByteOrderMark(std::string_view text);

class CStdioFile : public CFile {
public:
    CStdioFile() = default;
    CStdioFile(const char* fileName, UINT openFlags);

    // A text file opened for reading starts after its byte-order mark, if any.
    BOOL Open(const char* fileName, UINT openFlags, CFileException* error = nullptr) override;
    // Back to the start of the text: after the byte-order mark again, as after Open.
    void SeekToBegin();
    // The line without its line end; FALSE at end of file with nothing read.
    BOOL ReadString(CString& line);
    // Up to maxChars-1 characters, keeping the "\n"; null at end of file.
    char* ReadString(char* buffer, UINT maxChars);
    void WriteString(const char* text);
    UINT Read(void* buffer, UINT count) override;
    void Write(const void* buffer, UINT count) override;

private:
    bool IsText() const { return !(OpenFlagsUsed() & typeBinary); }
    bool ReadsText() const { return IsText() && !(OpenFlagsUsed() & (modeWrite | modeReadWrite | modeCreate)); }
    int NextChar();
};
