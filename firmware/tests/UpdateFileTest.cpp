/*
 * Tests the update-file round trip of CSerialFlashProgrammerScript: writing an archive, scrambling
 * it with ScrambleFile in one direction and back in the other, then reading it and unpacking its
 * files into a folder. Each test gets a temporary directory with "source" and "unpack" subfolders.
 * Source writes the inputs, WriteUpdateFileByHand builds archives record by record to make damaged
 * ones, and UnpackCount shows what a read left behind. The failure tests check two things: a
 * refused read leaves the reader's script, its constants and any file already in the unpack folder
 * as they were, and a failed write leaves an existing output file untouched.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "firmware/SerialFlashProgrammerScript.h"
#include "foundation/Scramblers.h"
#include "platform/core/Archive.h"
#include "testing/TempDir.h"

namespace {

class UpdateFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both folders must exist before any test runs: ReadUpdateFile is handed "unpack", and the
        // directory_iterator in UnpackCount throws on a folder that is missing.
        std::filesystem::create_directory(dir.File("source"));
        std::filesystem::create_directory(dir.File("unpack"));
    }

    // Returns the full path, which is what the script's AddLoad calls take; the packed name is
    // only the leaf, as the reads of unpack/kernel.txt show.
    std::string Source(const std::string& name, const std::string& bytes)
    {
        dir.Write("source/" + name, bytes);
        return dir.File("source/" + name);
    }

    // An archive laid out by hand: the header, then one record.
    void WriteUpdateFileByHand(const std::string& name, const char* magic, const CString& storedName,
                               ULONGLONG storedLength, const std::string& bytes, int records = 1)
    {
        // Repeats the one name `records` times, so records = 2 gives an archive that holds the
        // same name twice.
        WriteUpdateFileByHand(name, magic, std::vector<CString>(static_cast<size_t>(records), storedName), storedLength,
                              bytes);
    }
    void WriteUpdateFileByHand(const std::string& name, const char* magic, const std::vector<CString>& storedNames,
                               ULONGLONG storedLength, const std::string& bytes)
    {
        // Layout written: magic string, version 1, a constants map with PartNum = QX, the script
        // text, the record count, then name, length and raw bytes for each record.
        const int records = static_cast<int>(storedNames.size());
        CFile file(dir.File(name).c_str(), CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&file, CArchive::store);
        CMapStringToString constants;
        constants.SetAt("PartNum", "QX");
        ar << CString(magic) << 1;
        constants.Serialize(ar);
        ar << CString("SetCpu(1)\n") << records;
        for (const CString& storedName : storedNames) {
            // storedLength is written apart from bytes.size(), so a record can claim more bytes
            // than follow it.
            ar << storedName << storedLength;
            ar.Write(bytes.data(), static_cast<UINT>(bytes.size()));
        }
        // The archive is closed before the file so its buffered bytes reach the disk.
        ar.Close();
        file.Close();
    }

    int UnpackCount() const
    {
        // Counts every entry in the unpack folder, files and subfolders alike.
        return static_cast<int>(std::distance(std::filesystem::directory_iterator(dir.File("unpack")),
                                              std::filesystem::directory_iterator()));
    }

    TempDir dir;
};

}  // namespace

TEST_F(UpdateFileTest, WrittenScrambledAndReadBack)
{
    // 70000 bytes where i*31 mod 256 runs through all 256 byte values every 256 steps, since 31 is
    // odd, so NUL and every other byte value are packed.
    std::string binary;
    for (int i = 0; i < 70000; ++i)
        binary += static_cast<char>(i * 31 % 256);
    CSerialFlashProgrammerScript written;
    written.SetConstant("PartNum", "QX-100");
    written.SetConstantInt("Baudrate", 115200);
    written.AddSetCpu(1);
    written.AddLoadKernel(Source("kernel.txt", "kernel bytes").c_str(), 0);
    written.AddLoadFirmware(Source("firmware.txt", binary).c_str(), 0);
    ASSERT_EQ(written.WriteUpdateFile(dir.File("plain.tmp").c_str()), 1) << written.GetErrorText().GetString();
    EXPECT_EQ(written.GetFileCount(), 2);

    const int seed = CSerialFlashProgrammerScript::kUpdateFileSeed;
    // Mode 1 scrambles and mode 0 reverses it; the same seed and size limit are used in both
    // directions.
    ASSERT_EQ(ScrambleFile(dir.File("plain.tmp").c_str(), dir.File("update.qfu").c_str(), seed, 1, CSerialFlashProgrammerScript::kMaxUpdateFileBytes), 1);
    // The magic that plain archives start with must not show in the scrambled file.
    EXPECT_EQ(dir.Read("update.qfu").find("QVXFWUL"), std::string::npos);
    ASSERT_EQ(ScrambleFile(dir.File("update.qfu").c_str(), dir.File("read.tmp").c_str(), seed, 0, CSerialFlashProgrammerScript::kMaxUpdateFileBytes), 1);

    CSerialFlashProgrammerScript read;
    // A stale script set beforehand shows that a successful read replaces it.
    read.SetScript("Stale\n");
    ASSERT_EQ(read.ReadUpdateFile(dir.File("read.tmp").c_str(), dir.File("unpack").c_str()), 1)
        << read.GetErrorText().GetString();
    EXPECT_EQ(read.GetScript(), written.GetScript());
    EXPECT_EQ(read.GetFileCount(), 2);
    EXPECT_EQ(read.GetVersion(), 1);
    // The folder is reported with a trailing slash.
    EXPECT_EQ(read.GetFileFolder(), (dir.File("unpack") + "/").c_str());
    CString value;
    ASSERT_EQ(read.GetConstant("PartNum", value), 1);
    EXPECT_EQ(value, "QX-100");
    EXPECT_EQ(dir.Read("unpack/kernel.txt"), "kernel bytes");
    EXPECT_EQ(dir.Read("unpack/firmware.txt"), binary);
    // Only the two packed files land in unpack; read.tmp sits in the directory root.
    EXPECT_EQ(UnpackCount(), 2);
}

// A script with nothing added still writes a file that reads back, and Describe prints "(None)"
// for both empty sections.
TEST_F(UpdateFileTest, AnUpdateWithoutConstantsOrFilesReads)
{
    CSerialFlashProgrammerScript written;
    ASSERT_EQ(written.WriteUpdateFile(dir.File("empty.tmp").c_str()), 1);
    CSerialFlashProgrammerScript read;
    ASSERT_EQ(read.ReadUpdateFile(dir.File("empty.tmp").c_str(), dir.File("unpack").c_str()), 1);
    CString text;
    read.Describe(text);
    EXPECT_EQ(text, "Script\n------\n\nConstants\n---------\n(None)\n\n\nFiles\n-----\n(None)\n\n");
}

TEST_F(UpdateFileTest, BadUpdateFilesAreRefusedAndLeaveNothingBehind)
{
    CSerialFlashProgrammerScript good;
    good.SetConstant("PartNum", "QX-100");
    good.AddSetCpu(1);
    good.AddLoadKernel(Source("kernel.txt", std::string(5000, 'k')).c_str(), 0);
    ASSERT_EQ(good.WriteUpdateFile(dir.File("good.tmp").c_str()), 1);
    const std::string bytes = dir.Read("good.tmp");
    // Twenty bytes end inside the header and count as not a valid file; dropping the last 100
    // bytes ends inside the 5000-byte kernel record and counts as damaged.
    dir.Write("header-cut.tmp", bytes.substr(0, 20));
    dir.Write("record-cut.tmp", bytes.substr(0, bytes.size() - 100));
    dir.Write("empty.tmp", "");
    WriteUpdateFileByHand("magic.tmp", "QVXFWUM", "kernel.txt", 3, "abc");
    // One byte over the 10000000-byte limit named in the expected message.
    WriteUpdateFileByHand("too-long.tmp", "QVXFWUL", "kernel.txt", 10000001, std::string(10000001, 'x'));
    WriteUpdateFileByHand("climbing.tmp", "QVXFWUL", "../escaped.txt", 3, "abc");
    WriteUpdateFileByHand("folder.tmp", "QVXFWUL", "sub/escaped.txt", 3, "abc");
    WriteUpdateFileByHand("dots.tmp", "QVXFWUL", "..", 3, "abc");
    // Claims 1000 bytes but holds 3, so the read runs out of data and reports a cut file.
    WriteUpdateFileByHand("length.tmp", "QVXFWUL", "kernel.txt", 1000, "abc");
    WriteUpdateFileByHand("twice.tmp", "QVXFWUL", "kernel.txt", 3, "abc", 2);
    // Two names that differ only after a NUL would be one file on disk.
    WriteUpdateFileByHand("nul.tmp", "QVXFWUL", {CString("k\0one", 5), CString("k\0two", 5)}, 3, "abc");

    struct Case {
        const char* file;
        std::string error;
    };
    // A damaged record is named as such, with the file it is in.
    const auto damaged = [&](const char* file, const std::string& why) {
        // A damaged file's message names the full path and ends with the reason and a full stop.
        return "The firmware update file \"" + dir.File(file) + "\" is damaged: " + why + ".";
    };
    const auto notValid = [&](const char* file) {
        return "\"" + dir.File(file) + "\" is not a valid Quorvex firmware update file.";
    };
    const Case cases[] = {
        {"missing.tmp",
         "Could not open firmware update file \"" + dir.File("missing.tmp") + "\" for input (No such file or directory)."},
        {"empty.tmp", notValid("empty.tmp")},
        {"header-cut.tmp", notValid("header-cut.tmp")},
        {"magic.tmp", notValid("magic.tmp")},
        {"record-cut.tmp", damaged("record-cut.tmp", "it ends too early (the file is cut short)")},
        {"too-long.tmp", damaged("too-long.tmp", "the packed file \"kernel.txt\" is larger than 10000000 bytes")},
        {"climbing.tmp", damaged("climbing.tmp", "the packed name \"../escaped.txt\" is not a plain file name")},
        {"folder.tmp", damaged("folder.tmp", "the packed name \"sub/escaped.txt\" is not a plain file name")},
        {"dots.tmp", damaged("dots.tmp", "the packed name \"..\" is not a plain file name")},
        {"length.tmp", damaged("length.tmp", "it ends too early (the file is cut short)")},
        {"twice.tmp", damaged("twice.tmp", "it holds \"kernel.txt\" twice")},
        {"nul.tmp", damaged("nul.tmp", "a packed file's name holds a NUL byte")},
    };
    // Before each case the folder holds kernel.txt with "mine" and the reader holds a script and a
    // constant, so each refusal can be checked for leaving all three alone.
    for (const Case& c : cases) {
        dir.Write("unpack/kernel.txt", "mine");
        CSerialFlashProgrammerScript read;
        read.SetScript("Kept\n");
        read.SetConstant("Kept", "1");
        EXPECT_EQ(read.ReadUpdateFile(dir.File(c.file).c_str(), dir.File("unpack").c_str()), 0) << c.file;
        EXPECT_EQ(read.GetErrorText(), c.error.c_str()) << c.file;
        EXPECT_EQ(read.GetScript(), "Kept\n") << c.file;
        CString value;
        EXPECT_EQ(read.GetConstant("Kept", value), 1) << c.file;
        // A file already in the folder under a packed name stays as it was.
        EXPECT_EQ(UnpackCount(), 1) << c.file;
        EXPECT_EQ(dir.Read("unpack/kernel.txt"), "mine") << c.file;
    }
    // Names that climb or hold a folder must create nothing outside unpack or under it.
    EXPECT_FALSE(std::filesystem::exists(dir.File("escaped.txt")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("unpack/sub")));

    // Read from a copy, every refusal names the file the user chose.
    CSerialFlashProgrammerScript read;
    // The third argument is the name shown in errors, used when the file read is a copy.
    EXPECT_EQ(read.ReadUpdateFile(dir.File("missing.tmp").c_str(), dir.File("unpack").c_str(), "/home/user/chosen.qfu"),
              0);
    EXPECT_EQ(read.GetErrorText(),
              "Could not open firmware update file \"/home/user/chosen.qfu\" for input (No such file or directory).");
}

TEST_F(UpdateFileTest, AFailedWriteKeepsTheOldFile)
{
    // An existing output file that each failed write below must leave as it was.
    dir.Write("update.tmp", "old");
    CSerialFlashProgrammerScript script;
    script.AddLoadKernel(Source("kernel.txt", "k").c_str(), 0);
    // The second source does not exist, so writing fails while gathering files.
    script.AddLoadFirmware(dir.File("source/missing.txt").c_str(), 0);
    EXPECT_EQ(script.WriteUpdateFile(dir.File("update.tmp").c_str()), 0);
    EXPECT_EQ(script.GetErrorText(), "Error loading kernel and firmware files.");
    EXPECT_EQ(dir.Read("update.tmp"), "old");

    CSerialFlashProgrammerScript sameNames;
    std::filesystem::create_directory(dir.File("source/cpu2"));
    sameNames.AddLoadKernel(Source("kernel.txt", "k1").c_str(), 0);
    // Two sources in different folders share the leaf name kernel.txt, which would collide once
    // packed.
    sameNames.AddLoadKernel(Source("cpu2/kernel.txt", "k2").c_str(), 0);
    EXPECT_EQ(sameNames.WriteUpdateFile(dir.File("update.tmp").c_str()), 0);
    EXPECT_EQ(sameNames.GetErrorText(), "Two packed files share the name \"kernel.txt\".");
    EXPECT_EQ(dir.Read("update.tmp"), "old");

    // The output folder does not exist, so opening fails and the message carries the errno text.
    EXPECT_EQ(script.WriteUpdateFile(dir.File("no/such/folder.qfu").c_str()), 0);
    EXPECT_EQ(script.GetErrorText(), ("Could not open firmware update file \"" + dir.File("no/such/folder.qfu") +
                                      "\" for output (No such file or directory).")
                                         .c_str());
}
