#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/time.h>
#include <unistd.h>

#include "platform/core/Archive.h"
#include "platform/core/StdioFile.h"
#include "testing/TempDir.h"

TEST(FileTest, TextModeWritesCrLfAndReadsEitherLineEnd)
{
    TempDir dir;
    {
        CStdioFile out(dir.File("t.txt").c_str(), CFile::modeCreate | CFile::modeWrite);
        out.WriteString("first\nsecond\n");
        out.Close();
    }
    EXPECT_EQ(dir.Read("t.txt"), "first\r\nsecond\r\n");

    dir.Write("mixed.txt", "a\r\nb\nc");
    CStdioFile in(dir.File("mixed.txt").c_str(), CFile::modeRead);
    CString line;
    ASSERT_TRUE(in.ReadString(line));
    EXPECT_EQ(line, "a");
    ASSERT_TRUE(in.ReadString(line));
    EXPECT_EQ(line, "b");
    ASSERT_TRUE(in.ReadString(line));
    EXPECT_EQ(line, "c");
    EXPECT_FALSE(in.ReadString(line));
}


// Lines of every length around the writer's block, a line longer than it, empty
// lines and a last line without an end, in one write and in many.
TEST(FileTest, TextModeWidensEveryLineEndOfALongText)
{
    std::string text;
    for (int length : {0, 1, 8190, 8191, 8192, 8193, 20000, 0, 3})
        text += std::string(static_cast<size_t>(length), 'x') + "\n";
    for (int i = 0; i < 3000; ++i)
        text += "line " + std::to_string(i) + "\n";
    text += "no end";
    std::string expected;
    for (char c : text)
        expected += c == '\n' ? std::string("\r\n") : std::string(1, c);

    TempDir dir;
    {
        CStdioFile whole(dir.File("whole.txt").c_str(), CFile::modeCreate | CFile::modeWrite);
        whole.Write(text.data(), static_cast<UINT>(text.size()));
        whole.Close();
        CStdioFile pieces(dir.File("pieces.txt").c_str(), CFile::modeCreate | CFile::modeWrite);
        for (size_t at = 0; at < text.size(); at += 777)
            pieces.Write(text.data() + at, static_cast<UINT>(std::min<size_t>(777, text.size() - at)));
        pieces.Close();
    }
    EXPECT_TRUE(dir.Read("whole.txt") == expected);
    EXPECT_TRUE(dir.Read("pieces.txt") == expected);
}
TEST(FileTest, ATextFileReadStartsAfterItsByteOrderMark)
{
    TempDir dir;
    const struct {
        const char* bytes;
        const char* first;
    } cases[] = {{"\xEF\xBB\xBF" "ACC 500\n", "ACC 500"}, {"ACC 500\n", "ACC 500"}, {"\xEF\xBB", "\xEF\xBB"},
                 {"\xEF\xBB\xBF", nullptr}};
    for (const auto& c : cases) {
        dir.Write("t.txt", c.bytes);
        CStdioFile in(dir.File("t.txt").c_str(), CFile::modeRead);
        for (int pass = 0; pass < 2; ++pass) {  // read again from the start, as a reader looking ahead does
            CString line;
            EXPECT_EQ(in.ReadString(line), c.first != nullptr) << c.bytes;
            if (c.first) {
                EXPECT_EQ(line, c.first);
            }
            in.SeekToBegin();
        }
    }
    dir.Write("b.bin", "\xEF\xBB\xBFx");
    CStdioFile binary(dir.File("b.bin").c_str(), CFile::modeRead | CFile::typeBinary);
    char bytes[4] = {};
    EXPECT_EQ(binary.Read(bytes, 4), 4u) << "a binary read keeps every byte";
}

TEST(FileTest, ReplacementIsAtomicAndLeavesNoTemporaryFile)
{
    // A generated output, not synced, is replaced the same way.
    for (const UINT sync : {0u, static_cast<UINT>(CFile::modeNoSync)}) {
        TempDir dir;
        dir.Write("data.bin", "old contents");
        {
            CFile file(dir.File("data.bin").c_str(), CFile::modeCreate | CFile::modeWrite | sync);
            file.Write("new", 3);
            // Until Close the old file is still in place.
            EXPECT_EQ(dir.Read("data.bin"), "old contents");
            file.Close();
        }
        EXPECT_EQ(dir.Read("data.bin"), "new");
        EXPECT_EQ(dir.CountEntries(), 1);
    }
}

TEST(FileTest, WriteInterruptedByAnExceptionKeepsTheOldFile)
{
    TempDir dir;
    dir.Write("data.bin", "old contents");
    try {
        CFile file(dir.File("data.bin").c_str(), CFile::modeCreate | CFile::modeWrite);
        file.Write("partial", 7);
        throw std::runtime_error("failure mid-write");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(dir.Read("data.bin"), "old contents");
    EXPECT_EQ(dir.CountEntries(), 1);
}

TEST(FileTest, OpenFailuresReportTheCause)
{
    TempDir dir;
    CFile file;
    CFileException error;
    EXPECT_FALSE(file.Open(dir.File("missing.txt").c_str(), CFile::modeRead, &error));
    EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
    EXPECT_FALSE(file.Open(dir.File("no/such/dir/x.txt").c_str(), CFile::modeCreate | CFile::modeWrite, &error));
    EXPECT_THROW(CFile(dir.File("missing.txt").c_str(), CFile::modeRead), CFileException);
}

TEST(FileTest, FullDiskFailsTheCloseAndKeepsNothingHalfWritten)
{
    CFile file;
    // /dev/full accepts the open of its folder's temporary file only where /dev is writable;
    // writing into it directly shows the error path.
    ASSERT_TRUE(file.Open("/dev/full", CFile::modeWrite));
    file.Write("x", 1);
    EXPECT_THROW(file.Close(), CFileException);
    EXPECT_FALSE(file.IsOpen());
}

namespace {

void Save(const std::string& path, const char* text, UINT extra = 0)
{
    CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite | extra);
    file.Write(text, static_cast<UINT>(std::strlen(text)));
    file.Close();
}

mode_t ModeOf(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st.st_mode;
}

}  // namespace

TEST(FileTest, ReplacementKeepsTheModeAndFollowsLinksUnlessTheNameIsItsOwn)
{
    TempDir dir;
    dir.Write("secret.ini", "old");
    chmod(dir.File("secret.ini").c_str(), 0600);
    Save(dir.File("secret.ini"), "new");
    EXPECT_EQ(ModeOf(dir.File("secret.ini")) & 07777, 0600u);
    EXPECT_EQ(dir.Read("secret.ini"), "new");

    // Saving through a link writes the file it names and leaves the link a link.
    ASSERT_EQ(mkdir(dir.File("real").c_str(), 0700), 0);
    dir.Write("real/data.txt", "old");
    ASSERT_EQ(symlink("real/data.txt", dir.File("link.txt").c_str()), 0);
    Save(dir.File("link.txt"), "through the link");
    EXPECT_TRUE(S_ISLNK(ModeOf(dir.File("link.txt"))));
    EXPECT_EQ(dir.Read("real/data.txt"), "through the link");
    EXPECT_EQ(dir.CountEntries(), 3);
    // A file of the program's own name replaces a link planted there instead.
    Save(dir.File("link.txt"), "in place of the link", CFile::modeNoFollow);
    EXPECT_TRUE(S_ISREG(ModeOf(dir.File("link.txt"))));
    EXPECT_EQ(dir.Read("link.txt"), "in place of the link");
    EXPECT_EQ(dir.Read("real/data.txt"), "through the link");
    EXPECT_EQ(dir.CountEntries(), 3);

    // A file that holds credentials is made readable by its user alone, new or not.
    Save(dir.File("login.ini"), "user", CFile::modeOwnerOnly);
    EXPECT_EQ(ModeOf(dir.File("login.ini")) & 07777, 0600u);
    chmod(dir.File("secret.ini").c_str(), 0644);
    Save(dir.File("secret.ini"), "user", CFile::modeOwnerOnly);
    EXPECT_EQ(ModeOf(dir.File("secret.ini")) & 07777, 0600u);
}

// A save never takes the place of a device, a pipe or a socket, whether at the name or where a
// link there leads (a link planted to a system device would replace it for a writer run as root):
// the save is refused, saying why, and the node stays what it was.
TEST(FileTest, ASaveRefusesADevicePipeOrSocketAndLeavesItAsItWas)
{
    TempDir dir;
    ASSERT_EQ(mkfifo(dir.File("pipe").c_str(), 0600), 0);
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, dir.File("socket").c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    // A private node of /dev/zero's kind, where this user may make one.
    const bool device = mknod(dir.File("zero").c_str(), S_IFCHR | 0600, makedev(1, 5)) == 0;
    for (const char* node : {"pipe", "socket", "zero"}) {
        if (std::string(node) == "zero" && !device)
            continue;
        const mode_t kind = ModeOf(dir.File(node)) & S_IFMT;
        const std::string link = dir.File(std::string(node) + ".kvl");
        ASSERT_EQ(symlink(node, link.c_str()), 0);
        for (const std::string& name : {dir.File(node), link}) {
            SCOPED_TRACE(name);
            CFile file;
            CFileException error;
            EXPECT_FALSE(file.Open(name.c_str(), CFile::modeCreate | CFile::modeWrite, &error));
            EXPECT_EQ(std::string(error.what()), name + ": Not a file but a device, pipe or socket");
            dir.Write("made", "data");
            EXPECT_EQ(CFileReplacement::MoveOver(dir.File("made").c_str(), name.c_str()), CFileReplacement::kNotRegular);
            EXPECT_EQ(ModeOf(dir.File(node)) & S_IFMT, kind);
        }
        // A name that is the program's own is no way onto the node either.
        CFile own;
        EXPECT_FALSE(own.Open(dir.File(node).c_str(), CFile::modeCreate | CFile::modeWrite | CFile::modeNoFollow));
        EXPECT_EQ(ModeOf(dir.File(node)) & S_IFMT, kind);
    }
    close(listener);

    // A node put at the name while the file was written is not replaced at its commit.
    CFile late(dir.File("late").c_str(), CFile::modeCreate | CFile::modeWrite);
    late.Write("x", 1);
    ASSERT_EQ(mkfifo(dir.File("late").c_str(), 0600), 0);
    EXPECT_THROW(late.Close(), CFileException);
    EXPECT_TRUE(S_ISFIFO(ModeOf(dir.File("late"))));
}

TEST(FileTest, ALongNameCanBeSaved)
{
    TempDir dir;
    const std::string name = std::string(246, 'n') + ".txt";  // 250 characters, near the file system's limit
    Save(dir.File(name), "first");
    Save(dir.File(name), "second");
    EXPECT_EQ(dir.Read(name), "second");
    EXPECT_EQ(dir.CountEntries(), 1);
    // Two long names that differ only at the end get temporaries of their own.
    EXPECT_NE(CFileReplacement::TempPrefix(CString((std::string(250, 'a') + "1").c_str())),
              CFileReplacement::TempPrefix(CString((std::string(250, 'a') + "2").c_str())));
}

// A temporary left by a killed writer goes with the next save into its folder, whichever file
// that save is of: the file it was for may never be saved again.
TEST(FileTest, ASaveRemovesTheTemporariesOfAWriterThatDiedButNotOfOneAtWork)
{
    TempDir dir;
    dir.Write("data.bin", "old");
    const std::string prefix = CFileReplacement::TempPrefix(dir.File("data.bin").c_str()).GetString();
    const timeval past[2] = {{std::time(nullptr) - 60, 0}, {std::time(nullptr) - 60, 0}};
    for (const std::string& dead : {prefix + "Dead01", std::string("layout.kvl.kvtmpDead02")}) {
        dir.Write(dead, "left by a killed writer");
        ASSERT_EQ(utimes(dir.File(dead).c_str(), past), 0);
    }
    dir.Write(prefix + "New002", "just made by a writer that has yet to lock it");
    dir.Write(prefix + "toolong", "not one of ours");
    dir.Write("notes.kvtmp", "not one of ours");
    ASSERT_EQ(utimes(dir.File(prefix + "toolong").c_str(), past), 0);
    ASSERT_EQ(utimes(dir.File("notes.kvtmp").c_str(), past), 0);

    CFile working(dir.File("other.bin").c_str(), CFile::modeCreate | CFile::modeWrite);
    working.Write("later", 5);
    const std::string workingTemp = CFileReplacement::TempPrefix(dir.File("other.bin").c_str()).GetString();
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        if (entry.path().filename().string().rfind(workingTemp, 0) == 0) {
            ASSERT_EQ(utimes(entry.path().c_str(), past), 0) << "old, but still locked by its writer";
        }
    }
    Save(dir.File("data.bin"), "saved");
    EXPECT_EQ(dir.Read("data.bin"), "saved");
    EXPECT_FALSE(CFile::Exists(dir.File(prefix + "Dead01").c_str()));
    EXPECT_FALSE(CFile::Exists(dir.File("layout.kvl.kvtmpDead02").c_str()));
    EXPECT_TRUE(CFile::Exists(dir.File(prefix + "toolong").c_str()));
    EXPECT_TRUE(CFile::Exists(dir.File("notes.kvtmp").c_str()));
    EXPECT_TRUE(CFile::Exists(dir.File(prefix + "New002").c_str()));
    // The writer still at work kept its temporary and still replaces its file.
    working.Close();
    EXPECT_EQ(dir.Read("other.bin"), "later");
    EXPECT_EQ(dir.CountEntries(), 5);
}

TEST(FileTest, ArchiveRoundTripsIntegersAndCountedStrings)
{
    TempDir dir;
    const std::string medium(300, 'm');
    const std::string large(70000, 'L');
    {
        CFile file(dir.File("a.bin").c_str(), CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&file, CArchive::store);
        ar << static_cast<BYTE>(0xAB) << static_cast<WORD>(0x1234) << static_cast<DWORD>(0xDEADBEEF) << -5 << 2.5
           << true << CString("hi") << CString(medium) << CString(large) << CString();
        ar.Close();
        file.Close();
    }
    const std::string bytes = dir.Read("a.bin");
    // Layout: little-endian integers; text lengths 1 byte, then 0xFF + word, then 0xFF 0xFFFF + dword.
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xAB);
    EXPECT_EQ(bytes.substr(1, 2), std::string("\x34\x12", 2));
    EXPECT_EQ(bytes.substr(3, 4), std::string("\xEF\xBE\xAD\xDE", 4));
    const size_t hi = 1 + 2 + 4 + 4 + 8 + 1;
    EXPECT_EQ(bytes.substr(hi, 3), std::string("\x02hi", 3));
    EXPECT_EQ(bytes.substr(hi + 3, 3), std::string("\xFF\x2C\x01", 3));
    EXPECT_EQ(bytes.substr(hi + 6 + 300, 7), std::string("\xFF\xFF\xFF\x70\x11\x01\x00", 7));

    CFile file(dir.File("a.bin").c_str(), CFile::modeRead);
    CArchive ar(&file, CArchive::load);
    BYTE b;
    WORD w;
    DWORD d;
    int i;
    double f;
    bool flag;
    CString s1, s2, s3, s4;
    ar >> b >> w >> d >> i >> f >> flag >> s1 >> s2 >> s3 >> s4;
    EXPECT_EQ(b, 0xAB);
    EXPECT_EQ(w, 0x1234);
    EXPECT_EQ(d, 0xDEADBEEFu);
    EXPECT_EQ(i, -5);
    EXPECT_EQ(f, 2.5);
    EXPECT_TRUE(flag);
    EXPECT_EQ(s1, "hi");
    EXPECT_EQ(s2.str(), medium);
    EXPECT_EQ(s3.str(), large);
    EXPECT_TRUE(s4.IsEmpty());
    EXPECT_THROW(ar >> b, CArchiveException);
}

TEST(FileTest, ArchiveRejectsATruncatedText)
{
    TempDir dir;
    dir.Write("bad.bin", std::string("\xFF\xFF\xFF\xFF\xFF\xFF\x7F", 7) + "abc");
    CFile file(dir.File("bad.bin").c_str(), CFile::modeRead);
    CArchive ar(&file, CArchive::load);
    CString s;
    EXPECT_THROW(ar >> s, CArchiveException);
}
