/*
 * These tests read and write the flash_updates.ini parts list. Processor sections name kernel
 * files, flags and a driver library, and part sections name a processor and one firmware file per
 * CPU, marked + when selected and - when not. The fixture creates kernel files under
 * FactoryFlashUpdateSupportFiles and two firmware files of known sizes. List builds ini text
 * around the part sections a test passes in, and Write stores that text where ReadPartsList and
 * WritePartsList find it. The tests cover parsing, the error texts, sizes, saving a path that
 * could not be found, the all-or-nothing save, and a link planted at the save's copy name.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "firmware/MapPartNumToFirmwareProgramPartData.h"
#include "platform/core/IniFile.h"
#include "testing/TempDir.h"

namespace {

struct PartsListTest : ::testing::Test {
    // The file sizes are distinct so the sums from GetTotalFileSize show which files were counted:
    // the kernels add up to 50 + 70 + 20 = 140.
    PartsListTest()
    {
        home.Write("cpu1.hex", std::string(1000, 'a'));
        home.Write("cm.hex", std::string(300, 'c'));
        std::filesystem::create_directories(home.File("FactoryFlashUpdateSupportFiles"));
        home.Write("FactoryFlashUpdateSupportFiles/k1.txt", std::string(50, 'k'));
        home.Write("FactoryFlashUpdateSupportFiles/k2.txt", std::string(70, 'k'));
        home.Write("FactoryFlashUpdateSupportFiles/kcm.txt", std::string(20, 'k'));
    }
    // Gives one processor section, TI/F28M36, with kernels for CPU1 (two of them) and CM but none
    // for CPU2; the caller appends part sections in the same CRLF form.
    std::string List(const std::string& parts) const
    {
        return "[General Settings]\r\nALLOW_FILE_SELECT=yes\r\n"
               "[TI/F28M36]\r\nSPECIAL_FLAGS=9\r\nDRIVER_DLL=libkvflashupdate.so\r\n"
               "KERNEL_CPU1=k1.txt\r\nKERNEL2_CPU1=k2.txt\r\nKERNEL_CM=kcm.txt\r\n" +
               parts;
    }
    CString Write(const std::string& text) const
    {
        home.Write("flash_updates.ini", text);
        return home.File("flash_updates.ini").c_str();
    }

    TempDir home;
    CMapPartNumToFirmwareProgramPartData parts;
};

}  // namespace

TEST_F(PartsListTest, ReadsProcessorsAndParts)
{
    const std::string cpu1 = home.File("cpu1.hex"), cm = home.File("cm.hex");
    // CPU1 has a space before its + mark, CPU2 is empty, CM is marked -, and part 40500 lists no
    // CPUs at all.
    ASSERT_TRUE(parts.ReadPartsList(Write(List("[41100]\r\nPROCESSOR_TYPE=F28M36\r\nCPU1= +" + cpu1 +
                                               "\r\nCPU2=\r\nCM=-" + cm + "\r\n[40500]\r\nPROCESSOR_TYPE=F28M36\r\n"))))
        << parts.m_error.GetString();
    EXPECT_EQ(parts.m_allowFileSelect, 1) << "YES in any case";
    const CFirmwareProgramProcessorData* processor = parts.m_processors.Find("F28M36");
    ASSERT_NE(processor, nullptr);
    EXPECT_EQ(processor->m_specialFlags, 9);
    EXPECT_EQ(std::string(processor->m_libraryPath), "libkvflashupdate.so");
    // Kernel 2 of CPU1 is read from KERNEL2_CPU1.
    EXPECT_EQ(std::string(processor->GetKernel(2, kCpu1)), "k2.txt");
    EXPECT_TRUE(processor->HasFirstKernel(kCpuCm));
    // The section has no KERNEL_CPU2 line, so CPU2 has no first kernel.
    EXPECT_FALSE(processor->HasFirstKernel(kCpu2));
    EXPECT_EQ(processor->m_kernels.GetCount(), 3);

    const CFirmwareProgramPartData* part = parts.FindPart("41100");
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(std::string(part->m_processorName), "F28M36");
    // The space and the + are stripped: CPU1 is selected and keeps just the path, and the - leaves
    // CM unselected.
    EXPECT_TRUE(part->IsSelected(kCpu1));
    EXPECT_FALSE(part->IsSelected(kCpuCm));
    EXPECT_EQ(std::string(part->GetFirmwareFile(kCpu1)), cpu1);
    // Sorted as text, so 40500 comes before 41100, whatever order the sections had in the file.
    EXPECT_EQ(parts.GetSortedPartNumbers(), (std::vector<CString>{"40500", "41100"}));
    // Kernels 50 + 70 + 20, and the one selected file.
    EXPECT_EQ(parts.GetTotalFileSize(*part, home.path().c_str()), 140 + 1000);
    // A copy, so the part held in parts stays as it was read.
    CFirmwareProgramPartData missing = *part;
    missing.SetFirmwareFile(kCpu1, home.File("gone.hex").c_str());
    // A selected file that doesn't exist counts as -1, so the total drops from 140 + 1000 to 139.
    EXPECT_EQ(parts.GetTotalFileSize(missing, home.path().c_str()), 140 - 1);
}

TEST_F(PartsListTest, ReadFaultsSayWhatIsWrong)
{
    struct Case {
        const char* what;
        std::string text;  // empty: no file at all
        const char* error;
    };
    const std::string path = home.File("flash_updates.ini");
    // Each expected text has its %s filled with the path by Format before the comparison.
    const Case cases[] = {
        {"no file", "", "ERROR: Could not find ini file \"%s\"."},
        {"no sections", "just text\r\n", "ERROR: Invalid ini file \"%s\"."},
        {"bad mark", List("[41100]\r\nPROCESSOR_TYPE=F28M36\r\nCPU2=*x.hex\r\n"), "ERROR: + or - expected in [41100] CPU2."},
    };
    for (const Case& c : cases) {
        // The file is removed first, so the no-file case really finds none and every case starts
        // afresh.
        std::filesystem::remove(path);
        if (!c.text.empty())
            home.Write("flash_updates.ini", c.text);
        EXPECT_FALSE(parts.ReadPartsList(path.c_str())) << c.what;
        CString expected;
        expected.Format(c.error, path.c_str());
        EXPECT_EQ(std::string(parts.m_error), std::string(expected)) << c.what;
    }
}

TEST_F(PartsListTest, AMissingFirmwareFileIsShownAsSuchButSavedAsRead)
{
    // The path does not exist, so the part is shown with a placeholder instead of the file.
    const CString path = Write(List("[41100]\r\nPROCESSOR_TYPE=F28M36\r\nCPU1=+/factory/share/old.hex\r\n"));
    ASSERT_TRUE(parts.ReadPartsList(path));
    EXPECT_EQ(std::string(parts.FindPart("41100")->GetFirmwareFile(kCpu1)), "<please select file>");
    // The save writes the text as it was read, not the placeholder that is shown.
    ASSERT_TRUE(parts.WritePartsList(path)) << parts.m_error.GetString();
    char value[300] = {};
    GetPrivateProfileString("41100", "CPU1", "", value, sizeof value, path);
    EXPECT_STREQ(value, "+/factory/share/old.hex");
}

TEST_F(PartsListTest, SavingWritesThePartsInOneUpdate)
{
    const std::string cm = home.File("cm.hex");
    const CString path = Write(List("[41100]\r\nPROCESSOR_TYPE=F28M36\r\nCPU1=+" + home.File("cpu1.hex") + "\r\n"));
    ASSERT_TRUE(parts.ReadPartsList(path));
    CFirmwareProgramPartData* added = parts.GetOrCreatePart("42000");
    added->m_processorName = "F28M36";
    added->SetSelected(kCpuCm, true);
    added->SetFirmwareFile(kCpuCm, cm.c_str());
    // The processor section has no CPU2 kernel, so CPU2's file is left out of the save, and the
    // read-back gets its default value.
    added->SetFirmwareFile(kCpu2, "/nowhere.hex");  // CPU2 has no kernel: not written
    ASSERT_TRUE(parts.WritePartsList(path)) << parts.m_error.GetString();
    char value[300] = {};
    GetPrivateProfileString("42000", "CM", "", value, sizeof value, path);
    EXPECT_EQ(std::string(value), "+" + cm);
    GetPrivateProfileString("42000", "CPU2", "<none>", value, sizeof value, path);
    EXPECT_STREQ(value, "<none>");
    GetPrivateProfileString("TI/F28M36", "SPECIAL_FLAGS", "", value, sizeof value, path);
    EXPECT_STREQ(value, "9") << "processor sections are kept as they were";

    // A part with an unknown processor fails the save and leaves the file as it was.
    const std::string before = home.Read("flash_updates.ini");
    parts.GetOrCreatePart("43000")->m_processorName = "NOPE";
    EXPECT_FALSE(parts.WritePartsList(path));
    EXPECT_EQ(std::string(parts.m_error), "Part=43000, has undefined processor: \"NOPE\".");
    EXPECT_EQ(home.Read("flash_updates.ini"), before);
    // A failed save must also leave no .saving copy behind.
    EXPECT_FALSE(std::filesystem::exists(std::string(path) + ".saving"));

    // With the list gone, saving fails as reading does: the save needs an existing file to write
    // into.
    std::filesystem::remove(std::string(path));
    EXPECT_FALSE(parts.WritePartsList(path));
    EXPECT_NE(std::string(parts.m_error).find("ERROR: Could not find ini file"), std::string::npos);
}

// In a folder others can write to, a link planted where a save's copy of the list was
// once named: the save never writes through it, and the list stays a file of its own.
TEST_F(PartsListTest, SavingNeverWritesThroughALinkAtACopysName)
{
    const CString path = Write(List("[41100]\r\nPROCESSOR_TYPE=F28M36\r\nCPU1=+" + home.File("cpu1.hex") + "\r\n"));
    home.Write("mine.txt", "the user's own file\n");
    // The link points at mine.txt and sits at the list's name with .saving added, before anything
    // is read or saved.
    std::filesystem::create_symlink(home.File("mine.txt"), std::string(path) + ".saving");
    ASSERT_TRUE(parts.ReadPartsList(path));
    parts.GetOrCreatePart("41100")->SetSelected(kCpu1, false);
    ASSERT_TRUE(parts.WritePartsList(path)) << parts.m_error.GetString();
    EXPECT_EQ(home.Read("mine.txt"), "the user's own file\n");
    // symlink_status looks at the path itself rather than a link's target, so this proves the list
    // did not become a link.
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(std::string(path))));
    char value[300] = {};
    GetPrivateProfileString("41100", "CPU1", "", value, sizeof value, path);
    // The save took effect: CPU1, now unselected, is written with a - mark.
    EXPECT_EQ(std::string(value), "-" + home.File("cpu1.hex"));
}
