#include "backup/BackupOutputFile.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "foundation/FileHelpers.h"
#include "platform/core/Exception.h"
#include "platform/core/File.h"

CBackupOutputFile::~CBackupOutputFile()
{
    Discard();
}

CString CBackupOutputFile::TempPathFor(const CString& target)
{
    CString folder = GetFolderFromPath(target);
    if (!folder.IsEmpty() && folder.Right(1) != "/")
        folder += "/";
    return folder + "." + GetFileNameFromPath(target, TRUE) + ".kvpart";
}

void CBackupOutputFile::Fail(int osError)
{
    m_failed = true;
    m_failureText = strerror(osError ? osError : EIO);
}

bool CBackupOutputFile::Open(const CString& target)
{
    Discard();
    m_tempPath = TempPathFor(target);
    m_file = fopen(m_tempPath, "wb");
    m_failed = false;
    m_failureText.Empty();
    if (!m_file) {
        m_failureText = strerror(errno);
        m_tempPath.Empty();
        return false;
    }
    return true;
}

bool CBackupOutputFile::WriteLine(const CString& text)
{
    if (!m_file)
        return false;
    const size_t length = static_cast<size_t>(text.GetLength());
    if (fwrite(text.GetString(), 1, length, m_file) != length || fwrite("\r\n", 1, 2, m_file) != 2) {
        Fail(errno);
        return false;
    }
    return true;
}

bool CBackupOutputFile::Close()
{
    if (!m_file)
        return !m_failed;
    if (fclose(m_file) != 0)
        Fail(errno);
    m_file = nullptr;
    return !m_failed;
}

bool CBackupOutputFile::Commit(const CString& path)
{
    Close();
    if (m_tempPath.IsEmpty() || m_failed) {
        const CString reason = m_failureText;
        Discard();
        m_failed = true;
        m_failureText = reason.IsEmpty() ? CString(strerror(EIO)) : reason;
        return false;
    }
    FILE* in = fopen(m_tempPath, "rb");
    if (!in) {
        const int osError = errno;
        Discard();
        Fail(osError);
        return false;
    }
    std::vector<char> bytes;
    char buffer[16384];
    size_t count;
    while ((count = fread(buffer, 1, sizeof(buffer), in)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + count);
    int osError = ferror(in) ? (errno ? errno : EIO) : 0;
    fclose(in);
    if (osError == 0) {
        // CFile puts the new text in place whole, keeping the old file's mode.
        CFile out;
        CFileException error;
        if (!out.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary, &error)) {
            osError = error.m_lOsError ? error.m_lOsError : EIO;
        } else {
            try {
                out.Write(bytes.data(), static_cast<UINT>(bytes.size()));
                out.Close();
            } catch (const CFileException& failure) {
                out.Abort();
                osError = failure.m_lOsError ? failure.m_lOsError : EIO;
            }
        }
    }
    Discard();
    if (osError != 0)
        Fail(osError);
    return osError == 0;
}

void CBackupOutputFile::Discard()
{
    if (m_file) {
        fclose(m_file);
        m_file = nullptr;
    }
    if (!m_tempPath.IsEmpty()) {
        remove(m_tempPath);
        m_tempPath.Empty();
    }
    m_failed = false;
}

const char* TemplateLineFaultText(TemplateLineFault fault)
{
    switch (fault) {
    case TemplateLineFault::kTooLong:
        return " Line longer than 999 characters";
    case TemplateLineFault::kNulByte:
        return " Line holds a NUL byte";
    default:
        return "";
    }
}

bool ReadTemplateLine(FILE* file, CString& line, TemplateLineFault& fault, int maxChars)
{
    fault = TemplateLineFault::kNone;
    int c = getc_unlocked(file);
    if (c == EOF)
        return false;
    // Gathered a piece at a time, so that a line costs one string, not one per doubling.
    std::string text;
    char piece[256];
    size_t used = 0;
    int kept = 0;
    while (c != EOF && c != '\n') {
        // The text of a line ends at a NUL: what follows would be lost unseen.
        if (c == '\0') {
            fault = TemplateLineFault::kNulByte;
        } else if (kept < maxChars) {
            piece[used++] = static_cast<char>(c);
            ++kept;
            if (used == sizeof piece) {
                text.append(piece, used);
                used = 0;
            }
        } else if (fault == TemplateLineFault::kNone) {
            fault = TemplateLineFault::kTooLong;
        }
        c = getc_unlocked(file);
    }
    text.append(piece, used);
    if (!text.empty() && text.back() == '\r' && fault == TemplateLineFault::kNone)
        text.pop_back();
    line = CString(std::move(text));
    return true;
}
