#include "platform/core/RegularFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "testing/TempDir.h"

// Every kind of thing a name can stand for, as a reader meets it: only a regular file within
// its format's size is read, and nothing waits on a pipe or reads a device without end.
TEST(RegularFileTest, OnlyARegularFileWithinItsSizeIsRead)
{
    TempDir dir;
    dir.Write("small.txt", "12345");
    dir.Write("large.txt", std::string(2048, 'x'));
    std::filesystem::create_directory(dir.File("folder"));
    ASSERT_EQ(mkfifo(dir.File("pipe").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", dir.File("zero.qfu"));
    std::filesystem::create_symlink(dir.File("small.txt"), dir.File("link.txt"));
    using Fault = CRegularFile::Fault;
    const struct {
        const char* name;
        Fault fault;
        const char* told;
    } cases[] = {
        {"small.txt", Fault::None, ""},
        {"link.txt", Fault::None, ""},
        {"large.txt", Fault::TooLarge, "large.txt\" is larger than a test file can be (1 KiB): it is not one."},
        {"folder", Fault::Folder, "folder\" is a folder, not a test file."},
        {"pipe", Fault::Special, "pipe\" is not a file but a device, pipe or socket: it cannot be a test file."},
        {"zero.qfu", Fault::Special, "zero.qfu\" is not a file but a device, pipe or socket"},
        {"missing", Fault::CannotOpen, "missing\" cannot be opened (No such file or directory)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes;
        CRegularFile::Refusal why;
        EXPECT_EQ(CRegularFile::ReadWhole(dir.File(c.name).c_str(), 1024, bytes, why), c.fault == Fault::None);
        EXPECT_EQ(why.fault, c.fault);
        EXPECT_EQ(bytes, c.fault == Fault::None ? "12345" : "");
        EXPECT_NE(CRegularFile::Describe(dir.File(c.name).c_str(), why, "a test file").Find(c.told), -1)
            << CRegularFile::Describe(dir.File(c.name).c_str(), why, "a test file").GetString();
        FILE* stream = CRegularFile::OpenStream(dir.File(c.name).c_str(), 1024, why);
        EXPECT_EQ(stream != nullptr, c.fault == Fault::None);
        if (stream)
            fclose(stream);
    }
}

// On Linux a name is bytes: a name that is no UTF-8 opens, and is shown readably.
TEST(RegularFileTest, ANameThatIsNoUtf8OpensAndIsShownReadably)
{
    TempDir dir;
    const std::string name = "backup-bad\xFF\xFEname.bk";
    dir.Write(name, "x");
    std::string bytes;
    CRegularFile::Refusal why;
    EXPECT_TRUE(CRegularFile::ReadWhole(dir.File(name).c_str(), 16, bytes, why));
    EXPECT_EQ(CRegularFile::ShowableName("backup-bad\xFF\xFEname.bk"), "backup-bad\xC3\xBF\xC3\xBEname.bk");
    EXPECT_EQ(CRegularFile::ShowableName("caf\xC3\xA9.bk"), "caf\xC3\xA9.bk");
}
