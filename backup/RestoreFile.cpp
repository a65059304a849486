/*
 * Reads a backup file whole into memory and serves it as a stream. Open reads at most kMaxBytes
 * through CRegularFile::ReadWhole, turns any refusal into an error text, then opens the stream
 * over m_bytes; Close ends both.
 */
#include "backup/RestoreFile.h"

#include <cerrno>
#include <cstring>

#include "platform/core/RegularFile.h"

namespace {

CString Describe(const char* format, const CString& path, int osError = 0)
{
    CString text;
    // With osError 0 the second %s gets an empty string.
    text.Format(format, CRegularFile::ShowableName(path).GetString(), osError ? strerror(osError) : "");
    return text;
}

CString Refusal(const CString& path, const CRegularFile::Refusal& why)
{
    using Fault = CRegularFile::Fault;
    switch (why.fault) {
    case Fault::Folder: return Describe("\"%s\" is a folder, not a backup file", path);
    case Fault::Special: return Describe("\"%s\" is not a file but a device, pipe or socket: it cannot be a backup", path);
    case Fault::TooLarge: {
        CString error;
        // Shows the limit in MiB: 64 << 20 shifted right by 20 gives 64.
        error.Format("Backup file \"%s\" is larger than any backup can be (%zu MiB): it is not a backup; nothing "
                     "was sent to the drive",
                     CRegularFile::ShowableName(path).GetString(), CRestoreFile::kMaxBytes >> 20);
        return error;
    }
    case Fault::CannotRead: return Describe("Cannot read backup file \"%s\" (%s)", path, why.osError);
    default: return Describe("Cannot open backup file \"%s\" (%s)", path, why.osError);
    }
}

}  // namespace

bool CRestoreFile::Open(const CString& path, CString& error)
{
    // Closes any earlier file first, so reopening loses no stream.
    Close();
    CRegularFile::Refusal why;
    std::string bytes;
    if (!CRegularFile::ReadWhole(path, kMaxBytes, bytes, why)) {
        error = Refusal(path, why);
        return false;
    }
    m_bytes = std::move(bytes);
    // The stream reads m_bytes in place, so m_bytes must stay unchanged until fclose.
    m_stream = fmemopen(m_bytes.data(), m_bytes.size(), "rb");
    if (!m_stream) {
        // If errno is 0, ENOMEM is reported.
        error = Describe("Cannot read backup file \"%s\" (%s)", path, errno ? errno : ENOMEM);
        m_bytes.clear();
        return false;
    }
    return true;
}

void CRestoreFile::Close()
{
    if (m_stream) {
        fclose(m_stream);
        m_stream = nullptr;
    }
    // Frees the buffer, which can be up to 64 MiB.
    m_bytes.clear();
    m_bytes.shrink_to_fit();
}
