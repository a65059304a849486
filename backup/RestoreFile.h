// CRestoreFile: the file a restore replays, read whole before its first line
// goes, so the lines judged are the lines sent even if the file changes on disk
// meanwhile. Only a regular file is read: a device, a pipe or a folder is refused
// without waiting on it, and so is a file larger than any restore could be.
#pragma once

#include <cstdio>
#include <string>

#include "platform/core/String.h"

class CRestoreFile {
public:
    // A backup sets each of the drive's registers once, and their codes are 16 bits; a
    // restore reads no line longer than 999 characters. So 65,536 lines of 1 KiB bound
    // any backup, far above a real drive's few kilobytes, and a file past it is not one.
    static constexpr size_t kMaxBytes = size_t{64} << 20;

    CRestoreFile() = default;
    ~CRestoreFile() { Close(); }
    CRestoreFile(const CRestoreFile&) = delete;
    CRestoreFile& operator=(const CRestoreFile&) = delete;

    // Reads the file at path; false, with why as an error's text, when it cannot be restored.
    bool Open(const CString& path, CString& error);
    // The bytes read, as a stream from their start; null while nothing is open.
    FILE* Stream() const { return m_stream; }
    size_t GetSize() const { return m_bytes.size(); }
    void Close();

private:
    std::string m_bytes;
    FILE* m_stream = nullptr;
};
