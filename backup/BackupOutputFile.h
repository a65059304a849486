// CBackupOutputFile: a backup or report being written. The lines go to a
// temporary file beside the target; the result is put in place only when the
// run decides to keep it, so a cancelled or failed run leaves the old file; the
// temporaries of runs that died go with the next run into the same folder.
#pragma once

#include <cstdio>

#include "platform/core/String.h"

class CBackupOutputFile {
public:
    CBackupOutputFile() = default;
    ~CBackupOutputFile();
    CBackupOutputFile(const CBackupOutputFile&) = delete;
    CBackupOutputFile& operator=(const CBackupOutputFile&) = delete;

    // Creates the temporary file for the target; false when it cannot be made.
    bool Open(const CString& target);
    bool IsOpen() const { return m_file != nullptr; }
    // Writes the text and a line end (CR LF, as text files are written).
    bool WriteLine(const CString& text);
    // Closes the temporary file, keeping it for Commit or Discard.
    bool Close();
    // Puts what was written in place under the path (the target or another name); a link
    // at the path is followed to the file it names, or, for a name of the program's own
    // (followLinks false), replaced.
    bool Commit(const CString& path, bool followLinks = true);
    void Discard();
    bool HasPending() const { return !m_tempPath.IsEmpty(); }
    // Why the last open, write or commit failed, as the system says it.
    CString GetFailureText() const { return m_failureText; }

    // The path of the run's temporary file while one is open, else empty.
    const CString& GetTempPath() const { return m_tempPath; }
    // A name Open makes: hidden, with the partial mark at its end.
    static bool IsPartialName(const char* name);
    // Removes the temporary files that runs which died left in the folder (none that a run
    // at work holds locked, none younger than two seconds).
    static void RemoveStalePartials(const CString& folder);

private:
    // The start of the temporary files' paths for the target: its folder and its name, hidden.
    static CString TempPrefixFor(const CString& target);
    void Fail(int osError);

    FILE* m_file = nullptr;
    int m_lockFd = -1;  // the temporary file, locked while this run may still put it in place
    bool m_failed = false;
    CString m_failureText;
    CString m_tempPath;
};

// What makes a line unusable as a whole; such a line is read to its end, and
// never run in part.
enum class TemplateLineFault { kNone, kTooLong, kNulByte };
// The error detail for a faulty line (empty for none).
const char* TemplateLineFaultText(TemplateLineFault fault);

// Reads one line of a text file without its line end. Lines longer than
// maxChars or holding a NUL byte are flagged. false at the end of the file.
bool ReadTemplateLine(FILE* file, CString& line, TemplateLineFault& fault, int maxChars = 999);
