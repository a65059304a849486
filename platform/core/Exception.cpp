/*
 * Builds the message text that file and archive exceptions carry and maps errno values to
 * file-exception causes. Each constructor computes its message from the cause, OS error and file
 * name before storing them, so the text is fixed once the exception exists.
 */
#include "Exception.h"

#include <cerrno>
#include <cstring>

#include "FileReplacement.h"

namespace {

CString DescribeFileError(int cause, int osError, const CString& fileName)
{
    CString text;
    // The OS error takes priority over the cause. For example, cause fileNotFound with osError
    // ENOENT gives the name followed by the replacement's text for ENOENT. Only when osError is 0
    // does the cause pick the wording.
    if (osError != 0)
        text.Format("%s: %s", fileName.GetString(), CFileReplacement::ErrorText(osError));
    else if (cause == CFileException::endOfFile)
        text.Format("%s: unexpected end of file", fileName.GetString());
    else
        text.Format("%s: file error %d", fileName.GetString(), cause);
    return text;
}

CString DescribeArchiveError(int cause, const CString& fileName)
{
    static const char* const kCauses[] = {"no error", "archive error", "archive is read-only",
                                          "unexpected end of archive", "archive is write-only",
                                          "bad object index in archive", "unknown class in archive",
                                          "unsupported object version in archive"};
    // A cause outside the table (negative, or 8 and above) falls back to the generic "archive
    // error" instead of indexing past the array.
    const char* reason = (cause >= 0 && cause < static_cast<int>(_countof(kCauses))) ? kCauses[cause] : "archive error";
    CString text;
    if (fileName.IsEmpty())
        text = reason;
    else
        text.Format("%s: %s", fileName.GetString(), reason);
    return text;
}

}  // namespace

CFileException::CFileException(int cause, int osError, CString fileName)
    : CException(DescribeFileError(cause, osError, fileName)),
      m_cause(cause), m_lOsError(osError), m_strFileName(std::move(fileName))
{
}

int CFileException::CauseFromErrno(int osError)
{
    switch (osError) {
    case ENOENT: return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG: return badPath;
    case EMFILE:
    case ENFILE: return tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return accessDenied;
    case ENOSPC:
    case EDQUOT: return diskFull;
    case EIO: return hardIO;
    case EBUSY:
    case ETXTBSY: return sharingViolation;
    // Any errno not listed, 0 included, becomes genericException.
    default: return genericException;
    }
}

CArchiveException::CArchiveException(int cause, CString fileName)
    : CException(DescribeArchiveError(cause, fileName)), m_cause(cause), m_strFileName(std::move(fileName))
{
}
