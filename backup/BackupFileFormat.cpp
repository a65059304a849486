#include "backup/BackupFileFormat.h"

#include <cstring>

#include "backup/BackupOutputFile.h"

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

bool CBackupFileFormat::EndsWithLineEnd(FILE* file)
{
    return fseek(file, -1, SEEK_END) == 0 && getc(file) == '\n';
}

bool CBackupFileFormat::Check(FILE* file, const CString& name, Fault& fault)
{
    const long start = ftell(file);
    unsigned lines = 0;
    bool header = false;
    bool announced = false;  // the second line promises the end line
    unsigned endLine = 0;
    unsigned afterEnd = 0;   // the first line with text after the end line
    bool command = false;
    CString line;
    TemplateLineFault lineFault = TemplateLineFault::kNone;
    while (ReadTemplateLine(file, line, lineFault)) {
        ++lines;
        if (lines == 1) {
            CString trimmed = line;
            trimmed.TrimLeft();
            header = trimmed.Left(static_cast<int>(strlen(kHeaderTitle))).CompareNoCase(kHeaderTitle) == 0;
        } else if (lines == 2) {
            announced = IsLine(line, kFormatLine);
        }
        if (endLine && !afterEnd && !IsLine(line, ""))
            afterEnd = lines;
        if (!endLine && IsLine(line, kEndLine))
            endLine = lines;
        command = command || lineFault != TemplateLineFault::kNone || IsCommand(line);
    }
    const bool lineEnd = lines == 0 || EndsWithLineEnd(file);
    fseek(file, start, SEEK_SET);

    fault = Fault{};
    if (lines == 0)
        fault.text.Format("Backup file \"%s\" is empty; nothing was sent to the drive", name.GetString());
    else if (!lineEnd)
        fault = {lines, "The line has no line end: the file was cut short; nothing was sent to the drive"};
    else if (!header)
        fault = {1, "No backup header line: the file is not a backup; nothing was sent to the drive"};
    else if (!command)
        fault.text.Format("Backup file \"%s\" holds no command: it is not a backup", name.GetString());
    else if (announced && !endLine)
        fault = {lines, CString("The file ends before its end line \"") + kEndLine +
                            "\": it was cut short; nothing was sent to the drive"};
    else if (afterEnd)
        fault = {afterEnd, "The line follows the backup's end line; nothing was sent to the drive"};
    return fault.text.IsEmpty();
}
