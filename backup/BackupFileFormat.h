// CBackupFileFormat: the frame of a backup file around its drive commands, and
// the check a file passes before a restore sends any of them. A backup opens
// with its header line; one written now names its end line on its second line
// and closes with it, so a copy cut at a line end is told from a whole one.
// Files from before the end line restore as they always did, and so does a
// file of commands without the header that a user wrote.
#pragma once

#include <cstdio>
#include <string>

#include "platform/core/String.h"

class CBackupFileFormat {
public:
    static const char* const kHeaderTitle;  // the header line's start, before " - " and the date
    static const char* const kFormatLine;   // the second line of a backup that ends with kEndLine
    static const char* const kEndLine;

    // Why a file is no backup to restore; line 0 when no one line is at fault.
    struct Fault {
        unsigned line = 0;
        CString text;
    };

    static CString HeaderLine(const CString& dateText);
    // Reads the file from its position to its end and goes back there. false,
    // with the fault, when the file is empty, holds a line that is not text or
    // longer than maxChars, is cut short or holds no command; name is the file's
    // name as errors give it.
    static bool Check(FILE* file, const CString& name, Fault& fault, int maxChars);

private:
    static bool IsLine(const CString& line, const char* text);
    static bool IsCommand(const CString& line);
    // Reads one line's bytes without its line end, keeping its first keep bytes; false at
    // the end of the file.
    static bool ReadRawLine(FILE* file, std::string& line, bool& lineEnd, size_t keep);
    // Why the line is no text a restore can send ("" when it is): a line cut
    // short at the file's end may end in part of a character.
    static CString LineDamage(const std::string& line, bool cutAtEnd, int maxChars);
};
