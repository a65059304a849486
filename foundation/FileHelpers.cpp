/*
 * Splits paths at their last "/" or "\", reads and writes whole files, carries a file into and out
 * of an archive, reports file and stream sizes, and deletes folder trees. Every write passes
 * through WriteWhole, which opens the file, runs a lambda that writes everything, then closes it,
 * or aborts it on any exception. An archived file is one record: its bare name, its 64-bit length,
 * then its bytes. SerializeFileInArchive stores or loads that record, depending on which way the
 * archive runs. Below the top folder, a tree is deleted through directory descriptors rather than
 * through paths built from names.
 */
#include "FileHelpers.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/FileReplacement.h"
#include "platform/core/RegularFile.h"
#include "platform/core/StdioFile.h"

namespace {

// Largest block moved at once between a file and an archive, so a large file never needs a buffer
// of its own size.
constexpr UINT kArchiveChunk = 1000000;

struct PathParts {
    CString folder;
    CString title;
    CString extension;
};

// The last separator of either kind divides folder from name, and the last dot of the name starts
// the extension. "a/b.tar.gz" gives "a/", "b.tar" and ".gz". With no separator, ReverseFind gives
// -1, so the folder is empty and the whole path is the name.
PathParts SplitPath(const CString& path)
{
    PathParts parts;
    const int slash = std::max(path.ReverseFind('/'), path.ReverseFind('\\'));
    parts.folder = path.Left(slash + 1);
    const CString name = path.Mid(slash + 1);
    const int dot = name.ReverseFind('.');
    parts.title = dot < 0 ? name : name.Left(dot);
    parts.extension = dot < 0 ? CString() : name.Mid(dot);
    return parts;
}

void CopyArchiveToFile(CArchive& ar, CFile& file, ULONGLONG length)
{
    // The buffer is never larger than the file, so a 300-byte file allocates 300 bytes, not a
    // million. A 2,500,000-byte file goes in parts of 1,000,000, 1,000,000 and 500,000.
    std::vector<char> chunk(static_cast<size_t>(std::min<ULONGLONG>(length, kArchiveChunk)));
    while (length > 0) {
        const UINT part = static_cast<UINT>(std::min<ULONGLONG>(length, kArchiveChunk));
        ar.ReadExact(chunk.data(), part);
        file.Write(chunk.data(), part);
        length -= part;
    }
}

// Returns 0 before anything is written to the archive when the file cannot be opened or measured,
// so a failure leaves no partial record. A file that grew meanwhile is cut at the length already
// recorded.
int StoreFileInArchive(CArchive& ar, const CString& path)
{
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::typeBinary))
        return 0;
    CFileStatus status;
    if (!file.GetStatus(status))
        return 0;
    ar << GetFileNameFromPath(path, TRUE) << static_cast<ULONGLONG>(status.m_size);
    std::vector<char> chunk(kArchiveChunk);
    for (ULONGLONG left = status.m_size; left > 0;) {
        const UINT part = static_cast<UINT>(std::min<ULONGLONG>(left, kArchiveChunk));
        // A file that shrank while being stored would leave the archive unreadable.
        if (file.Read(chunk.data(), part) != part)
            ar.ThrowArchive(CArchiveException::genericException);
        ar.Write(chunk.data(), part);
        left -= part;
    }
    return 1;
}

int LoadFileFromArchive(CArchive& ar, const CString& path, BOOL appendName, CString* outputName,
                        ULONGLONG limit)
{
    CString name;
    ULONGLONG length = 0;
    ar >> name >> length;
    CFile* source = ar.GetFile();
    // A recorded length larger than what is left of the archive's file throws here, before any
    // output file is created.
    if (!source || length > source->GetLength() - source->GetPosition())
        ar.ThrowArchive(CArchiveException::endOfFile);
    // Moves the archive's file past the stored bytes and gives 0; used for a file over the limit
    // and for one that cannot be created.
    auto skip = [&] {
        source->Seek(static_cast<LONGLONG>(length), CFile::current);
        return 0;
    };
    if (length > limit)
        return skip();
    // Without appendName, `path` is itself the file made. With it, `path` is a folder: "out" and a
    // stored "../x.bin" give "out/x.bin".
    CString target = path;
    if (appendName) {
        // Only the name counts: a stored "../x" must not write outside the folder.
        const CString bare = GetFileNameFromPath(name, TRUE);
        if (bare.IsEmpty() || bare == "." || bare == "..")
            ar.ThrowArchive(CArchiveException::genericException);
        if (!target.IsEmpty() && target.Right(1) != "/")
            target += '/';
        target += bare;
    }
    CFile file;
    if (!file.Open(target, CFile::modeCreate | CFile::modeReadWrite | CFile::typeBinary))
        return skip();
    CopyArchiveToFile(ar, file, length);
    file.Close();
    // The name made is reported only on success.
    if (outputName)
        *outputName = target;
    return 1;
}

}  // namespace

CString GetFileNameFromPath(const CString& path, BOOL withExtension)
{
    const PathParts parts = SplitPath(path);
    return withExtension ? parts.title + parts.extension : parts.title;
}

CString GetFolderFromPath(const CString& path)
{
    return SplitPath(path).folder;
}

CString GetFileExtension(const CString& path)
{
    return SplitPath(path).extension;
}

// The text is appended to whatever `text` already holds; it is not cleared first.
int ReadTextFile(const char* path, CString& text, CString* whyNot)
{
    const auto fail = [whyNot](const CString& reason) {
        if (whyNot)
            *whyNot = reason;
        return 0;
    };
    const CString tooLarge = "it is larger than such a file can be";
    try {
        CStdioFile file;
        CFileException opened;
        if (!file.Open(path, CFile::modeRead | CFile::typeText, &opened))
            return fail(CFileReplacement::ErrorText(opened.m_lOsError));
        // The stated length is checked first, so an oversized file is refused without reading any
        // of it.
        if (file.GetLength() > kLargestTextFile)
            return fail(tooLarge);
        // Bounded as read too: the file may grow meanwhile.
        std::string read;
        char chunk[9999];
        for (UINT got; (got = file.Read(chunk, sizeof chunk)) > 0;) {
            read.append(chunk, got);
            if (read.size() > kLargestTextFile)
                return fail(tooLarge);
        }
        text.Append(read.data(), static_cast<int>(read.size()));
        return 1;
    } catch (const CFileException& e) {
        return fail(CFileReplacement::ErrorText(e.m_lOsError));
    }
}

namespace {

// Writes through `file` (temp + rename on Close); 0 with the system's reason when it fails.
template <class File, class WriteAll>
int WriteWhole(File& file, const char* path, UINT flags, CString* whyNot, WriteAll writeAll)
{
    const auto fail = [whyNot](int osError) {
        if (whyNot)
            *whyNot = CFileReplacement::ErrorText(osError);
        return 0;
    };
    try {
        CFileException opened;
        if (!file.Open(path, CFile::modeCreate | CFile::modeWrite | flags, &opened))
            return fail(opened.m_lOsError);
        writeAll();
        file.Close();  // the old file is replaced only now, once the new one is whole
        return 1;
    } catch (const CFileException& e) {
        file.Abort();
        return fail(e.m_lOsError);
    } catch (const std::exception&) {
        // What was being written could not be made (an archive's object): the old file stays.
        file.Abort();
        return fail(EIO);
    }
}

}  // namespace

// CStdioFile in text mode writes each LF of `text` as CR LF.
int WriteTextFile(const char* path, const CString& text, CString* whyNot)
{
    CStdioFile file;
    return WriteWhole(file, path, CFile::typeText, whyNot, [&] { file.WriteString(text); });
}

int WriteWholeFile(const char* path, const CString& bytes, UINT extraFlags, CString* whyNot)
{
    CFile file;
    return WriteWhole(file, path, extraFlags, whyNot,
                      [&] { file.Write(bytes.GetString(), static_cast<UINT>(bytes.GetLength())); });
}

int WriteArchiveFile(const char* path, const std::function<void(CArchive&)>& store, CString* whyNot)
{
    CFile file;
    // The archive is closed inside the lambda, before WriteWhole closes the file, so its buffered
    // bytes reach the file before the file replaces the old one.
    return WriteWhole(file, path, 0, whyNot, [&] {
        CArchive archive(&file, CArchive::store);
        store(archive);
        archive.Close();
    });
}

// appendName, outputName and limit are used only when loading.
int SerializeFileInArchive(CArchive& ar, const CString& path, BOOL appendName, CString* outputName,
                           ULONGLONG limit)
{
    if (ar.IsStoring())
        return StoreFileInArchive(ar, path);
    return LoadFileFromArchive(ar, path, appendName, outputName, limit);
}

// A null path gives 0. stat follows links, so a link whose target is gone gives 0.
int FileExists(const char* path)
{
    struct stat st {};
    return path && stat(path, &st) == 0 ? 1 : 0;
}

int GetFileStatus(const char* path, CFileStatus& status)
{
    CFile file;
    if (!file.Open(path, CFile::modeRead))
        return 0;
    return file.GetStatus(status);
}

// The caller's position is saved, the stream is moved to its end to read the size, then moved
// back. A failed move back gives -1 even when the size was read.
int GetStreamSize(FILE* stream)
{
    if (!stream)
        return -1;
    const off_t here = ftello(stream);
    if (here < 0 || fseeko(stream, 0, SEEK_END) != 0)
        return -1;
    const off_t size = ftello(stream);
    if (fseeko(stream, here, SEEK_SET) != 0 || size < 0 || size > INT_MAX)
        return -1;
    return static_cast<int>(size);
}

int GetFileSizeByName(const char* path)
{
    CRegularFile::Refusal why;
    // The unique_ptr closes the stream on every return.
    std::unique_ptr<FILE, int (*)(FILE*)> stream(CRegularFile::OpenStream(path, SIZE_MAX, why), &std::fclose);
    if (!stream)
        return -1;
    return GetStreamSize(stream.get());
}

namespace {
// Empties the open folder `dir` (taken over and closed) and its subfolders. Every entry is
// reached from its folder's descriptor and a subfolder opened without following a link, so
// a link or a folder swapped for one meanwhile is removed as a name, never followed.
void EmptyFolder(int dir)
{
    DIR* stream = fdopendir(dir);
    if (!stream) {
        close(dir);
        return;
    }
    // All names are gathered before any is removed, so the listing is never read while its own
    // folder changes.
    std::vector<std::string> names;
    while (const dirent* entry = readdir(stream)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    for (const std::string& name : names) {
        // A plain unlinkat removes anything but a folder. For a folder it fails with EISDIR or
        // EPERM, and only those errors go on to the folder path. An entry that fails for another
        // reason is left.
        if (unlinkat(dir, name.c_str(), 0) == 0 || (errno != EISDIR && errno != EPERM))
            continue;
        // If the name has become a link meanwhile, O_NOFOLLOW makes the open fail and the entry is
        // skipped.
        const int sub = openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub < 0)
            continue;
        EmptyFolder(sub);
        unlinkat(dir, name.c_str(), AT_REMOVEDIR);
    }
    // closedir also closes `dir`, which fdopendir took over.
    closedir(stream);
}
}  // namespace

void DeleteFolderTree(const CString& folder)
{
    CString path = folder;
    // Trailing slashes are stripped, but a lone "/" is kept: "data//" becomes "data".
    while (path.GetLength() > 1 && path.Right(1) == "/")
        path = path.Left(path.GetLength() - 1);
    if (path.IsEmpty())
        return;
    // A link at the folder's name is the link alone: it goes, what it names stays.
    const int dir = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // The open fails when the name is a file or a link, which is then unlinked. A real folder that
    // cannot be opened is left alone.
    if (dir < 0) {
        struct stat st {};
        if (lstat(path, &st) == 0 && !S_ISDIR(st.st_mode))
            unlink(path);
        return;
    }
    EmptyFolder(dir);
    rmdir(path);
}
