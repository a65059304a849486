#include "backup/BackupFileFormat.h"

#include <cstring>

const char* const CBackupFileFormat::kHeaderTitle = "; KORVANE BACKUP FILE";
const char* const CBackupFileFormat::kFormatLine = "; FORMAT 2 - ENDS WITH \"; END OF KORVANE BACKUP FILE\"";
const char* const CBackupFileFormat::kEndLine = "; END OF KORVANE BACKUP FILE";

CString CBackupFileFormat::HeaderLine(const CString& dateText)
{
    CString header;
    header.Format("%s - %s", kHeaderTitle, dateText.GetString());
    return header;
}

bool CBackupFileFormat::IsLine(const CString& line, const char* text)
{
    CString trimmed = line;
    trimmed.Trim();
    return trimmed.CompareNoCase(text) == 0;
}

bool CBackupFileFormat::IsCommand(const CString& line)
{
    CString text = line;
    const int semicolon = text.Find(';');
    if (semicolon >= 0)
        text = text.Left(semicolon);
    text.Trim();
    return !text.IsEmpty();
}

bool CBackupFileFormat::ReadRawLine(FILE* file, std::string& line, bool& lineEnd, size_t keep)
{
    int c = getc_unlocked(file);
    if (c == EOF)
        return false;  // lineEnd stays as the last line left it
    line.clear();
    lineEnd = false;
    for (; c != EOF; c = getc_unlocked(file)) {
        if (c == '\n') {
            lineEnd = true;
            break;
        }
        if (line.size() < keep)
            line += static_cast<char>(c);
    }
    return true;
}

CString CBackupFileFormat::LineDamage(const std::string& line, bool cutAtEnd, int maxChars)
{
    const size_t length = !line.empty() && line.back() == '\r' ? line.size() - 1 : line.size();
    const auto* bytes = reinterpret_cast<const unsigned char*>(line.data());
    CString why;
    const bool kept = line.size() > static_cast<size_t>(maxChars);  // only the start of a longer line
    size_t i = 0;
    while (i < length && why.IsEmpty()) {
        const unsigned char c = bytes[i];
        if (c == 0) {
            why.Format("The line is not text (a NUL byte at column %zu)", i + 1);
            break;
        }
        if ((c < 0x20 && c != '\t') || c == 0x7F) {
            why.Format("The line is not text (the control character 0x%02X at column %zu)", c, i + 1);
            break;
        }
        if (c < 0x80) {
            ++i;
            continue;
        }
        // UTF-8: the lead byte gives the length and the range of the byte after it.
        size_t size = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            size = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            size = 3;
            low = c == 0xE0 ? 0xA0 : 0x80;
            high = c == 0xED ? 0x9F : 0xBF;
        } else if (c >= 0xF0 && c <= 0xF4) {
            size = 4;
            low = c == 0xF0 ? 0x90 : 0x80;
            high = c == 0xF4 ? 0x8F : 0xBF;
        }
        if ((cutAtEnd || kept) && size && i + size > length)
            break;  // the cut, or the end of what was kept of a long line, fell inside the character
        bool whole = size != 0 && i + size <= length;
        for (size_t k = 1; whole && k < size; ++k)
            whole = bytes[i + k] >= (k == 1 ? low : 0x80) && bytes[i + k] <= (k == 1 ? high : 0xBF);
        if (!whole)
            why.Format("The line is not text (the byte 0x%02X at column %zu is not UTF-8)", c, i + 1);
        else if (c == 0xC2 && bytes[i + 1] < 0xA0)
            why.Format("The line is not text (the control character U+%04X at column %zu)", bytes[i + 1], i + 1);
        i += size;
    }
    // The restore reads a line's CR as part of it, so the length counts it too.
    if (why.IsEmpty() && line.size() > static_cast<size_t>(maxChars))
        why.Format("The line is longer than %d characters", maxChars);
    return why;
}

bool CBackupFileFormat::Check(FILE* file, const CString& name, Fault& fault, int maxChars)
{
    const long start = ftell(file);
    unsigned lines = 0;
    bool header = false;
    bool announced = false;  // the second line promises the end line
    unsigned endLine = 0;
    unsigned afterEnd = 0;   // the first line with text after the end line
    bool command = false;
    bool lineEnd = true;
    unsigned damaged = 0;    // the first line that is no text to send, and why
    CString damage;
    std::string raw;
    // A line longer than a restore reads is refused whatever it holds: a byte past the
    // longest line tells it, and no more of it is kept.
    const size_t keep = static_cast<size_t>(maxChars) + 1;
    while (ReadRawLine(file, raw, lineEnd, keep)) {
        ++lines;
        damage = LineDamage(raw, !lineEnd, maxChars);
        if (!damage.IsEmpty())
            damaged = lines;
        if (lines == 1) {
            const size_t text = raw.find_first_not_of(" \t");
            header = text != std::string::npos &&
                     CString(raw.substr(text, strlen(kHeaderTitle)).c_str()).CompareNoCase(kHeaderTitle) == 0;
        }
        if (damaged)
            break;
        if (!raw.empty() && raw.back() == '\r')
            raw.pop_back();
        const CString line(raw.c_str());
        if (lines == 2)
            announced = IsLine(line, kFormatLine);
        if (endLine && !afterEnd && !IsLine(line, ""))
            afterEnd = lines;
        if (!endLine && IsLine(line, kEndLine))
            endLine = lines;
        command = command || IsCommand(line);
    }
    fseek(file, start, SEEK_SET);

    fault = Fault{};
    if (lines == 0) {
        fault.text.Format("Backup file \"%s\" is empty; nothing was sent to the drive", name.GetString());
    } else if (damaged) {
        // No backup or command file was ever written so: under a backup's header it is
        // damage, and without one the file was never a file of commands.
        const char* verdict = header ? ": the backup is damaged" : ": the file is not a backup or a command file";
        fault = {damaged, damage + verdict + "; nothing was sent to the drive"};
    } else if (!lineEnd) {
        fault = {lines, "The line has no line end: the file may have been cut short; nothing was sent to the drive. "
                        "If the file is whole, end its last line with a line end (Enter) and restore it again"};
    } else if (!command) {
        fault.text.Format("Backup file \"%s\" holds no drive command; nothing was sent to the drive", name.GetString());
    } else if (announced && !endLine) {
        fault = {lines, CString("The file ends before its end line \"") + kEndLine +
                            "\": it was cut short; nothing was sent to the drive"};
    } else if (afterEnd) {
        fault = {afterEnd, "The line follows the backup's end line; nothing was sent to the drive"};
    }
    return fault.text.IsEmpty();
}
