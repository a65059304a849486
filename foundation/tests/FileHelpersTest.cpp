/*
 * Tests for the file helpers. They cover splitting paths into parts, reading and writing text
 * files, file sizes and status, deleting a folder tree without following links, and carrying a
 * file inside a CArchive. They also check that an archive file is written in full or not at all.
 * Each test works in its own TempDir, and the archive tests write a CString marker after the file
 * record so the reader can confirm where the stream stops.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "foundation/FileHelpers.h"
#include "platform/core/FileReplacement.h"
#include "testing/TempDir.h"

TEST(FileHelpersTest, PathParts)
{
    struct Case {
        const char* path;
        const char* name;
        const char* title;
        const char* folder;
        const char* extension;
    };
    // Both '/' and '\\' split the path, and the folder keeps its trailing separator. The extension
    // comes only from the last part, so "dir.d/file" has none, and an empty path gives empty
    // parts.
    const Case cases[] = {
        {"/a/b/motor.v2.txt", "motor.v2.txt", "motor.v2", "/a/b/", ".txt"},
        {"C:\\data\\AbsEncDB.txt", "AbsEncDB.txt", "AbsEncDB", "C:\\data\\", ".txt"},
        {"plain", "plain", "plain", "", ""},
        {"dir.d/file", "file", "file", "dir.d/", ""},
        {"", "", "", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetFileNameFromPath(c.path, TRUE), c.name) << c.path;
        EXPECT_EQ(GetFileNameFromPath(c.path, FALSE), c.title) << c.path;
        EXPECT_EQ(GetFolderFromPath(c.path), c.folder) << c.path;
        EXPECT_EQ(GetFileExtension(c.path), c.extension) << c.path;
    }
}

TEST(FileHelpersTest, TextFilesSizesAndStatus)
{
    TempDir dir;
    const std::string path = dir.File("t.txt");
    ASSERT_EQ(WriteTextFile(path.c_str(), "one\ntwo\n"), 1);
    // The two-line text grows from 8 to 10 bytes on disk because each "\n" is written as "\r\n".
    EXPECT_EQ(dir.Read("t.txt"), "one\r\ntwo\r\n");
    CString text = ">";
    ASSERT_EQ(ReadTextFile(path.c_str(), text), 1);
    // The read adds to the string's earlier ">" and gives back "\n" line ends.
    EXPECT_EQ(text, ">one\ntwo\n");
    EXPECT_EQ(ReadTextFile(dir.File("none").c_str(), text), 0);
    EXPECT_EQ(WriteTextFile(dir.File("no/such/folder.txt").c_str(), "x"), 0);

    EXPECT_EQ(FileExists(path.c_str()), 1);
    EXPECT_EQ(FileExists(dir.File("none").c_str()), 0);
    EXPECT_EQ(GetFileSizeByName(path.c_str()), 10);
    EXPECT_EQ(GetFileSizeByName(dir.File("none").c_str()), -1);
    CFileStatus status;
    ASSERT_EQ(GetFileStatus(path.c_str(), status), 1);
    EXPECT_EQ(status.m_size, 10u);
    EXPECT_EQ(GetFileStatus(dir.File("none").c_str(), status), 0);

    FILE* stream = std::fopen(path.c_str(), "rb");
    std::fseek(stream, 3, SEEK_SET);
    // GetStreamSize reports the whole length, and the check that follows shows it puts the read
    // position back at 3.
    EXPECT_EQ(GetStreamSize(stream), 10);
    EXPECT_EQ(std::ftell(stream), 3);
    std::fclose(stream);
}

TEST(FileHelpersTest, DeleteFolderTreeRemovesEverythingButFollowsNoLink)
{
    TempDir dir;
    namespace fs = std::filesystem;
    fs::create_directories(dir.File("tree/sub/deeper"));
    dir.Write("tree/a.txt", "a");
    dir.Write("tree/sub/deeper/b.txt", "b");
    fs::create_directory(dir.File("kept"));
    dir.Write("kept/c.txt", "c");
    // The link inside the tree must be removed as a link. Its target "kept" and the file in it
    // must survive.
    fs::create_directory_symlink(dir.File("kept"), dir.File("tree/link"));
    DeleteFolderTree(dir.File("tree").c_str());
    EXPECT_FALSE(fs::exists(dir.File("tree")));
    EXPECT_TRUE(fs::exists(dir.File("kept/c.txt")));

    // The folder's own name a link (with or without a trailing "/"): the link goes, the folder it names stays whole.
    fs::create_directory(dir.File("kept/sub"));
    dir.Write("kept/sub/b.txt", "b");
    for (const char* name : {"work", "work/"}) {
        fs::create_directory_symlink(dir.File("kept"), dir.File("work"));
        DeleteFolderTree(dir.File(name).c_str());
        // symlink_status looks at the link itself, because exists on the plain path would follow
        // the link to "kept".
        EXPECT_FALSE(fs::exists(fs::symlink_status(dir.File("work")))) << name;
        EXPECT_TRUE(fs::exists(dir.File("kept/c.txt"))) << name;
        EXPECT_TRUE(fs::exists(dir.File("kept/sub/b.txt"))) << name;
    }
}

namespace {

// The FALSE flag and a limit of 0 are used only on the storing side. The "after" string marks
// where the file record ends.
void StoreFiles(const TempDir& dir, const std::string& archive, const std::string& source)
{
    CFile file(dir.File(archive).c_str(), CFile::modeCreate | CFile::modeWrite);
    CArchive ar(&file, CArchive::store);
    ASSERT_EQ(SerializeFileInArchive(ar, dir.File(source).c_str(), FALSE, nullptr, 0), 1);
    ar << CString("after");
    ar.Close();
    file.Close();
}

}  // namespace

TEST(FileHelpersTest, FilesTravelInsideArchives)
{
    TempDir dir;
    std::string content(2500000, 'x');
    // One byte in the middle differs, so a copy that loses or shifts part of the 2.5 MB would not
    // match.
    content[1234567] = 'y';
    dir.Write("big.bin", content);
    StoreFiles(dir, "a.arc", "big.bin");
    const std::string bytes = dir.Read("a.arc");
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x07" "big.bin"));
    EXPECT_EQ(bytes.substr(8, 8), std::string("\xA0\x25\x26\x00\x00\x00\x00\x00", 8));

    std::filesystem::create_directory(dir.File("out"));
    CFile file(dir.File("a.arc").c_str(), CFile::modeRead);
    CArchive ar(&file, CArchive::load);
    CString written;
    // Loading into the "out" folder with TRUE writes the file under its archived name, reports the
    // full path through written, and stays within the 3000000-byte limit.
    ASSERT_EQ(SerializeFileInArchive(ar, dir.File("out").c_str(), TRUE, &written, 3000000), 1);
    EXPECT_EQ(written, dir.File("out/big.bin").c_str());
    EXPECT_EQ(dir.Read("out/big.bin"), content);
    CString after;
    ar >> after;
    EXPECT_EQ(after, "after");
}

// An archive written whole: what it stores replaces the file; a store that throws half-way, or a
// folder that is not there, leaves the old file and gives the reason, an unknown cause as an I/O error.
TEST(FileHelpersTest, AnArchiveFileIsWrittenWholeOrNotAtAll)
{
    TempDir dir;
    const std::string path = dir.File("list.arc");
    dir.Write("list.arc", "old");
    CString why;
    ASSERT_EQ(WriteArchiveFile(path.c_str(), [](CArchive& ar) { ar << 7 << CString("seven"); }, &why), 1);
    EXPECT_EQ(dir.Read("list.arc"), std::string("\x07\0\0\0\x05seven", 10));

    dir.Write("list.arc", "old");
    const auto halfThenThrow = [](CArchive& ar) {
        ar << CString(std::string(100000, 'x').c_str());
        throw CArchiveException(CArchiveException::badIndex, "list.arc");
    };
    // The thrown CArchiveException has no errno behind it, so the reason comes back as the EIO
    // text.
    EXPECT_EQ(WriteArchiveFile(path.c_str(), halfThenThrow, &why), 0);
    EXPECT_EQ(why, std::strerror(EIO));
    EXPECT_EQ(dir.Read("list.arc"), "old");
    // Only the old file remains, so the half-written output did not outlive the failure.
    EXPECT_EQ(dir.CountEntries(), 1) << "no temporary is left";

    EXPECT_EQ(WriteArchiveFile(dir.File("no/such/folder.arc").c_str(), [](CArchive& ar) { ar << 1; }, &why), 0);
    EXPECT_EQ(why, std::strerror(ENOENT));
    // An error code of 0 also maps to the EIO text.
    EXPECT_STREQ(CFileReplacement::ErrorText(0), std::strerror(EIO));
}

TEST(FileHelpersTest, ArchivedFileAboveTheLimitIsSkipped)
{
    TempDir dir;
    dir.Write("f.bin", "12345");
    StoreFiles(dir, "a.arc", "f.bin");
    CFile file(dir.File("a.arc").c_str(), CFile::modeRead);
    CArchive ar(&file, CArchive::load);
    // The stored file is 5 bytes and the limit is 4, so the call returns 0 and creates nothing.
    EXPECT_EQ(SerializeFileInArchive(ar, dir.File("g.bin").c_str(), FALSE, nullptr, 4), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.File("g.bin")));
    CString after;
    // Reading "after" here shows the skipped file's bytes were still consumed, leaving the stream
    // at the next value.
    ar >> after;
    EXPECT_EQ(after, "after");
}

TEST(FileHelpersTest, BadArchivedFilesWriteNothingOutsideTheFolder)
{
    TempDir dir;
    std::filesystem::create_directory(dir.File("out"));
    struct Case {
        std::string bytes;
        bool throws;
    };
    const Case cases[] = {
        {std::string("\x02..", 3) + std::string("\x01\0\0\0\0\0\0\0", 8) + "z", true},
        {std::string("\x05" "f.bin", 6) + std::string("\x09\0\0\0\0\0\0\0", 8) + "short", true},
        {std::string("\x08../x.bin", 9) + std::string("\x01\0\0\0\0\0\0\0", 8) + "z", false},
    };
    for (const Case& c : cases) {
        dir.Write("bad.arc", c.bytes);
        CFile file(dir.File("bad.arc").c_str(), CFile::modeRead);
        CArchive ar(&file, CArchive::load);
        if (c.throws) {
            EXPECT_THROW(SerializeFileInArchive(ar, dir.File("out").c_str(), TRUE, nullptr, 100), CArchiveException);
        } else {
            EXPECT_EQ(SerializeFileInArchive(ar, dir.File("out").c_str(), TRUE, nullptr, 100), 1);
        }
    }
    // These checks together show that the third record lands inside "out" under its bare name,
    // nothing is written beside "out", and the records that threw leave no file behind.
    EXPECT_FALSE(std::filesystem::exists(dir.File("x.bin")));
    EXPECT_TRUE(std::filesystem::exists(dir.File("out/x.bin")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("out/f.bin")));
}
