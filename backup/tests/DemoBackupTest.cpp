// The engine on the demo link with the program's own templates and the demo
// library's backup.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "backup/tests/BackupSettings.h"
#include "backup/tests/DemoLibraryCommands.h"
#include "backup/tests/DemoLinkFixture.h"
#include "comm/demo/DemoDriveLoader.h"
#include "distribution/parameters/GlobalParameterTable.h"

#include <cmath>

namespace {

// Joins the demo link, a recording host and a real engine that points at that host. Members are
// built in declaration order, so the host exists before the engine takes its address.
class DemoBackupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every test needs the demo link open; an ASSERT in SetUp stops the test before its body
        // runs.
        ASSERT_TRUE(m_link.m_open);
        // No pauses here; the loader test sets 1, as the program keeps them, and checks that the
        // loader leaves the setting as it found it.
        m_engine.SetPauses(0);
        // The program folder is the source resources folder with a trailing slash, where the
        // engine finds its templates.
        m_host.m_programFolder = (SourceResources() + "/").c_str();
    }

    // Backs up the drive with the templates of GetTemplateFolder(1), runs the backup to its end,
    // expects no "ERROR in" line and 100% progress, and returns the file's text. It uses EXPECT,
    // so the caller's checks still run after a failure.
    std::string Backup(int drive, const std::string& path)
    {
        EXPECT_EQ(m_engine.StartOperation(0, drive, path.c_str(), m_engine.GetTemplateFolder(1), 1), 1);
        EXPECT_TRUE(RunToEnd(m_engine, std::chrono::seconds(60)));
        EXPECT_EQ(m_engine.GetErrorLog().Find("ERROR in"), -1) << m_engine.GetErrorLog().GetString();
        EXPECT_DOUBLE_EQ(m_engine.GetProgressPercent(), 100.0);
        return ReadFileText(path);
    }

    DemoLink m_link;
    FakeHost m_host;
    CAmpBackupTool m_engine{&m_host};
};

}  // namespace

TEST_F(DemoBackupTest, BackupOfEachDriveHoldsItsRegistersAndRestoresThem)
{
    for (int drive : {1, 2}) {
        SCOPED_TRACE(drive);
        const std::string path = m_link.m_home.File("drive" + std::to_string(drive) + ".bk");
        const std::string text = Backup(drive, path);
        EXPECT_EQ(text.rfind("; KORVANE BACKUP FILE - ", 0), 0u);
        // Each drive's series and firmware comment lines show which drive the file came from.
        EXPECT_NE(text.find(drive == 1 ? "; KRELN SERIES" : "; TAVRO SERIES"), std::string::npos);
        EXPECT_NE(text.find(drive == 1 ? "; DRIVE FIRMWARE 4.16" : "; DRIVE FIRMWARE 5.10"), std::string::npos);
        // The header line is skipped because its date text depends on the locale. Everything after
        // it must hold no lowercase letter.
        const std::string body = text.substr(text.find('\n') + 1);  // the header's date is the locale's
        EXPECT_EQ(std::count_if(body.begin(), body.end(), [](char c) { return c >= 'a' && c <= 'z'; }), 0) << body;
        // Selects indexed entries from the file as a restore would, so each setting can be
        // compared with the demo drive's value at that entry.
        const std::vector<BackupSetting> settings = BackupSettings(text);
        ASSERT_EQ(settings.size(), drive == 1 ? 239u : 276u);
        for (const BackupSetting& setting : settings)
            EXPECT_EQ(setting.value, m_link.Setting(drive, setting)) << setting.Key();

        // Changed on the drive, then restored from the file.
        for (const BackupSetting& setting : settings)
            m_link.SetSetting(drive, setting, setting.value + 3);
        // Every setting was raised by 3 just before, so equal values after the restore show that
        // each one was written back.
        ASSERT_EQ(m_engine.RestoreFromFile(drive, "Axis", path.c_str(), 1, ""), 1);
        ASSERT_TRUE(RunToEnd(m_engine, std::chrono::seconds(60)));
        EXPECT_EQ(m_engine.GetErrorLog().Find("ERROR in"), -1) << m_engine.GetErrorLog().GetString();
        for (const BackupSetting& setting : settings)
            EXPECT_EQ(m_link.Setting(drive, setting), setting.value) << setting.Key();
    }
    // Neither the backups nor the restores may raise a message box.
    EXPECT_TRUE(m_host.m_boxes.empty());
}

TEST_F(DemoBackupTest, ReportKeepsCaseAndReadsTheInclude)
{
    const std::string path = m_link.m_home.File("report.txt");
    // Operation 1 with the templates of folder 2 writes the report of drive 2 that is checked
    // below.
    ASSERT_EQ(m_engine.StartOperation(1, 2, path.c_str(), m_engine.GetTemplateFolder(2), 1), 1);
    ASSERT_TRUE(RunToEnd(m_engine, std::chrono::seconds(60)));
    EXPECT_EQ(m_engine.GetErrorLog().Find("ERROR in"), -1) << m_engine.GetErrorLog().GetString();
    const std::string text = ReadFileText(path);
    EXPECT_EQ(text.rfind("Drive report - ", 0), 0u) << text;
    // Labels are padded to one column and each line ends with CR LF.
    EXPECT_NE(text.find("Firmware version      5.10\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Configuration         21\r\n"), std::string::npos);
    EXPECT_NE(text.find("Series                Tavro\r\n"), std::string::npos);
    // Only drive 2's series appears, in its own capitalization, and not drive 1's.
    EXPECT_EQ(text.find("Kreln"), std::string::npos);
    // The line must hold the live register value followed by " %".
    EXPECT_NE(text.find("Torque limit peak     " + std::to_string(m_link.Register(2, "TLP")) + " %"),
              std::string::npos);
}

TEST_F(DemoBackupTest, ConversionParametersAreWaitedForThroughTheDistribution)
{
    // The parameter table is fed by the demo distribution manager and reaches the engine through
    // the host, so the conversion has to wait for parameters to arrive through distribution jobs.
    CGlobalParameterTable table;
    table.SetDistManager(&m_link.m_dist);
    table.AddDrive(2);
    m_host.m_parameters = &table;
    // A one-line template logging {GPD_VER}. The file must then hold drive 2's parameter 19 from
    // the table, rounded to an integer.
    m_link.m_home.Write("p.dat", "!LOG:{GPD_VER}\n");
    m_engine.SetTemplateFile(m_link.m_home.File("p.dat").c_str());
    const std::string path = m_link.m_home.File("p.txt");
    // With an empty template folder, the file set by SetTemplateFile is used.
    ASSERT_EQ(m_engine.StartOperation(1, 2, path.c_str(), "", 1), 1);
    ASSERT_TRUE(RunToEnd(m_engine, std::chrono::seconds(30)));
    EXPECT_EQ(m_engine.GetErrorLog().Find("ERROR in"), -1) << m_engine.GetErrorLog().GetString();
    double version = 0;
    ASSERT_TRUE(table.GetParameterValue(2, 19, version));
    // lround rounds half away from zero: a table value of 5.5 would need the file to read "6\r\n".
    EXPECT_EQ(ReadFileText(path), std::to_string(static_cast<long>(std::lround(version))) + "\r\n");
    // Detaches the table from the host before the local table goes out of scope.
    m_host.m_parameters = nullptr;
    table.RemoveAllDrives();
}

TEST_F(DemoBackupTest, DemoLoaderRestoresTheLibraryBackupIntoBothDrives)
{
    // The library backup is read directly so the loaded drives can be compared with it.
    const std::string library = ReadFileText(SourceResources() + "/Demo Library/" + kDemoBackupFileName);
    ASSERT_NE(library, "<missing>");
    const std::vector<DemoDriveRecord> drives = {{0, "Module"}, {1, "Kreln"}, {2, "Tavro"}};
    m_engine.SetPauses(1);  // as the program keeps them; the simulated drives go without
    // Loads module 0 and drives 1 and 2. The wait polls UpdateStatus in place of the main frame's
    // timer.
    EXPECT_EQ(LoadDemoDrives(drives, &m_engine, SourceResources().c_str(), DemoPollingWait([&] { m_engine.UpdateStatus(); })), 1);
    EXPECT_EQ(m_engine.GetPauses(), 1);
    for (int drive : {1, 2}) {
        // The second argument picks drive 2's section. Plain commands and indexed entries are
        // checked separately.
        const DemoLibraryContent content = ReadDemoLibrary(library, drive == 2);
        ASSERT_FALSE(content.commands.empty());
        for (const auto& [mnemonic, value] : content.commands)
            EXPECT_EQ(m_link.Register(drive, mnemonic.c_str()), value) << drive << " " << mnemonic;
        ASSERT_FALSE(content.indexed.empty());
        for (const DemoIndexedEntry& entry : content.indexed) {
            // Selects the entry by writing the index register in the model, then reads the value
            // register, as a window would.
            m_link.Model().SetRegister(drive, MnemonicToCode(entry.indexRegister.c_str()), entry.index, 0);
            EXPECT_EQ(m_link.Register(drive, entry.valueRegister.c_str()), entry.value)
                << drive << " " << entry.valueRegister << " " << entry.index;
        }
    }
    // Different GVS values show that the two drives did not take the same section.
    EXPECT_NE(m_link.Register(1, "GVS"), m_link.Register(2, "GVS")) << "each kind takes its own section";
    // The demo notice is the only box raised.
    EXPECT_EQ(m_host.m_boxes, std::vector<CString>{"DEMO Communications active."});
    EXPECT_EQ(m_engine.GetOperationStatus(), 0);
    EXPECT_EQ(m_engine.GetErrorLog().Find("ERROR in"), -1) << m_engine.GetErrorLog().GetString();
}

// A backup edited by hand: the demo drive refuses what a drive refuses, and the
// restore names each refused line instead of reporting plain success.
TEST_F(DemoBackupTest, RestoreNamesTheLinesTheDriveRefused)
{
    // Kept to show that the refused IL line leaves the drive's limit as it was.
    const LONG limit = m_link.Register(1, "IL");
    m_link.m_home.Write("edited.bk", OldBackupFile("; edited\nGPP 99999999\nZZZ 5\nIL 99999\nTLP 250\n"));
    ASSERT_EQ(m_engine.RestoreFromFile(1, "Axis", m_link.m_home.File("edited.bk").c_str(), 0, ""), 1);
    ASSERT_TRUE(RunToEnd(m_engine, std::chrono::seconds(60)));
    // One ERROR line for each refused line, giving its number and text. The comment line and the
    // accepted line add none.
    EXPECT_EQ(m_engine.GetErrorLog(),
              "Error log for restoring file \"edited.bk\":\r\n\r\n"
              "ERROR in line 3 of backup file \"edited.bk\": Invalid argument \"GPP 99999999\".\r\n"
              "ERROR in line 4 of backup file \"edited.bk\": Invalid command \"ZZZ 5\".\r\n"
              "ERROR in line 5 of backup file \"edited.bk\": Invalid argument \"IL 99999\".\r\n");
    // The run ends with a question about the error log instead of a success box.
    EXPECT_EQ(m_host.m_boxes, std::vector<CString>{"Restore completed with errors.  View error log?"});
    EXPECT_EQ(m_link.Register(1, "IL"), limit);
    EXPECT_EQ(m_link.Register(1, "TLP"), 250) << "the lines the drive takes are restored";
}

// Every model-data entry a window or a conversion reads comes from the demo
// library, never from the simulator's random start, and together they make one
// 20 A drive: its continuous current below its peak, its bus under-voltage
// below its over-voltage, a 10 kHz servo clock.
TEST_F(DemoBackupTest, TheLibrarySetsEveryModelDataEntryReadOfOneTwentyAmpDrive)
{
    const std::string library = ReadFileText(SourceResources() + "/Demo Library/" + kDemoBackupFileName);
    const std::vector<DemoDriveRecord> drives = {{0, "Module"}, {1, "Kreln"}, {2, "Tavro"}};
    ASSERT_EQ(LoadDemoDrives(drives, &m_engine, SourceResources().c_str(), DemoPollingWait([&] { m_engine.UpdateStatus(); })), 1);
    for (int drive : {1, 2}) {
        SCOPED_TRACE(drive);
        // Maps each MDL entry index in this drive's library section to its value.
        std::map<long, long> set;
        for (const DemoIndexedEntry& entry : ReadDemoLibrary(library, drive == 2).indexed)
            if (entry.valueRegister == "MDL")
                set[entry.index] = entry.value;
        // The entries read: model, boards, currents, bus volts, feedback and analog
        // scales, servo clock, tach scale, hardware word, thermal coefficient, gearing
        // word; and the drive part number, which only a Tavro shows.
        std::vector<long> read = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 22, 23};
        // Entry 19 is read only on drive 2.
        if (drive == 2)
            read.push_back(19);
        for (long index : read)
            EXPECT_TRUE(set.count(index)) << "MDL " << index << " is left to chance";
        // Reads MDL entry index by first setting MDI to it in the model.
        const auto model = [&](long index) {
            m_link.Model().SetRegister(drive, MnemonicToCode("MDI"), index, 0);
            return m_link.Register(drive, "MDL");
        };
        // Entry 6 holds the current full scale in hundredths of an amp over 32767 counts. For
        // example, 2000 gives 20 A and 20/32767 A per count, so a continuous entry of about 16384
        // reads as 10 A.
        const double ampsPerCount = model(6) / 100.0 / 32767.0;
        EXPECT_DOUBLE_EQ(model(6) / 100.0, 20.0) << "the current feedback scale of a 20 A drive";
        EXPECT_NEAR(model(3) * ampsPerCount, 10.0, 0.01) << "continuous";
        EXPECT_NEAR(model(4) * ampsPerCount, 20.0, 0.01) << "peak";
        // Entry 9 is the bus voltage at full scale 32767; entries 7 and 5 are counts on that
        // scale.
        const double voltsPerCount = model(9) / 32767.0;
        EXPECT_LT(model(7) * voltsPerCount, 48.0) << "under-voltage below the 48 V bus";
        EXPECT_GT(model(5) * voltsPerCount, 48.0) << "over-voltage above it";
        // Entries 11 and 12, times 1e6, over 4 times PWM must give 10000, the 10 kHz servo clock.
        EXPECT_DOUBLE_EQ(model(11) * model(12) * 1e6 / (4.0 * m_link.Register(drive, "PWM")), 10000.0);
    }
}

// A copy of a backup cut short (a full disk, a pulled stick, a broken transfer),
// damaged in a line, or no file of commands at all is refused whole: the restore
// fails naming the line, and the drive keeps every value it held. A whole backup
// from before the end line still restores, and so does a file of commands without
// the header, a user's own.
TEST_F(DemoBackupTest, ACutOrDamagedBackupIsRefusedAndTheDriveKeepsItsValues)
{
    // The demo drives as File > Demo opens them: the library sets the Kreln's GIP to 16110.
    const std::vector<DemoDriveRecord> drives = {{0, "Module"}, {1, "Kreln"}, {2, "Tavro"}};
    ASSERT_EQ(LoadDemoDrives(drives, &m_engine, SourceResources().c_str(), DemoPollingWait([&] { m_engine.UpdateStatus(); })), 1);
    const std::string full = m_link.m_home.File("kreln.bk");
    // The host's dialog answer names drive 1 and the file, so BackupDrive takes the dialog path
    // with no input.
    m_host.m_choice = {1, "Kreln", full.c_str(), 0};
    ASSERT_EQ(m_engine.BackupDrive(), 1);
    ASSERT_TRUE(RunToEnd(m_engine, std::chrono::seconds(60)));
    const std::string text = ReadFileText(full);
    const std::vector<BackupSetting> settings = BackupSettings(text);
    ASSERT_EQ(m_link.Register(1, "GIP"), 16110);
    // gip is the newline before the GIP line, so gip+8 falls just after "GIP 161".
    const size_t gip = text.find("\nGIP 16110\r\n");
    ASSERT_NE(gip, std::string::npos) << text;
    // Returns the text through the end of the count-th line; firstLines(1) is the header with its
    // line end.
    const auto firstLines = [&](int count) {
        size_t end = 0;
        for (int i = 0; i < count; ++i)
            end = text.find('\n', end) + 1;
        return text.substr(0, end);
    };
    const std::string header = firstLines(1);
    const std::string format = "; FORMAT 2 - ENDS WITH \"; END OF KORVANE BACKUP FILE\"\r\n";
    const std::string end = "; END OF KORVANE BACKUP FILE\r\n";
    ASSERT_EQ(firstLines(2), header + format);
    ASSERT_EQ(text.substr(text.size() - end.size()), end);
    // Removing the end line and the format line gives a backup as written before backups closed
    // with an end line, which must still restore.
    std::string older = text;
    older.erase(older.size() - end.size());
    older.erase(header.size(), format.size());

    const std::string cutInLine = text.substr(0, gip + 8);  // "...\nGIP 161"
    // The line of the cut is the number of newlines before it, plus one.
    const unsigned gipLine = static_cast<unsigned>(std::count(cutInLine.begin(), cutInLine.end(), '\n')) + 1;
    // Inserts bytes between "GIP 161" and "10", so the damage falls at column 8 of the GIP line.
    const auto inGip = [&](const std::string& bytes) {  // "GIP 161" bytes "10"
        std::string damaged = text;
        damaged.insert(gip + 8, bytes);
        return damaged;
    };
    const std::string line = "ERROR in line " + std::to_string(gipLine) + " of backup file \"copy.bk\": ";
    // Bytes as a broken transfer or a wrong file gives them, the same at every run.
    std::mt19937 generator(20260311);
    std::string noise(4096, '\0');
    for (char& byte : noise)
        byte = static_cast<char>(generator() & 0xFF);
    // One restore: the file's bytes, the expected error, whether a successful restore covers every
    // setting, and the GIP value expected afterwards.
    struct Case {
        const char* name;
        std::string bytes;
        std::string error;  // "" for a restore that goes through
        bool whole = true;  // a restore that goes through sets every setting
        LONG gip = 16110;
    };
    // Each refusal names its line or the file and says nothing was sent. Only the last three cases
    // restore, and the user's file sets only GIP, to 16121.
    const Case cases[] = {
        {"cut in a line", cutInLine,
         line + "The line has no line end: the file may have been cut short; nothing was sent to the drive. If the "
                "file is whole, end its last line with a line end (Enter) and restore it again."},
        {"a NUL byte in a line's number", inGip(std::string(1, '\0')),
         line + "The line is not text (a NUL byte at column 8): the backup is damaged; nothing was sent to the drive."},
        {"random bytes in a line's number", inGip("\x9c\x07\xfe"),
         line + "The line is not text (the byte 0x9C at column 8 is not UTF-8): the backup is damaged; nothing was "
                "sent to the drive."},
        {"random bytes", noise,
         "ERROR in line 1 of backup file \"copy.bk\": The line is not text (the control character 0x16 at column 2): "
         "the file is not a backup or a command file; nothing was sent to the drive."},
        {"cut at a line end", firstLines(148),
         "ERROR in line 148 of backup file \"copy.bk\": The file ends before its end line \"; END OF KORVANE BACKUP "
         "FILE\": it was cut short; nothing was sent to the drive."},
        {"empty", "", "ERROR: Backup file \"copy.bk\" is empty; nothing was sent to the drive."},
        {"no command", header + "; KRELN SERIES\r\n\r\n",
         "ERROR: Backup file \"copy.bk\" holds no drive command; nothing was sent to the drive."},
        {"a line after the end line", text + "GIP 161\r\n",
         "ERROR in line " + std::to_string(std::count(text.begin(), text.end(), '\n') + 1) +
             " of backup file \"copy.bk\": The line follows the backup's end line; nothing was sent to the drive."},
        {"a user's command file without its last line end", "GIP 16121",
         "ERROR in line 1 of backup file \"copy.bk\": The line has no line end: the file may have been cut short; "
         "nothing was sent to the drive. If the file is whole, end its last line with a line end (Enter) and restore "
         "it again."},
        {"whole, from before the end line", older, ""},
        {"whole, without its header line", text.substr(header.size()), ""},
        {"a user's command file", "GIP 16121\n", "", false, 16121},
    };
    // Each case raises every setting except GIP by 3, writes the copy, and restores it through the
    // dialog path.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // GIP stays at 16110 so that its value afterwards shows whether anything was written.
        for (const BackupSetting& setting : settings)
            if (setting.mnemonic != "GIP")
                m_link.SetSetting(1, setting, setting.value + 3);
        m_link.m_home.Write("copy.bk", c.bytes);
        m_host.m_boxes.clear();
        m_host.m_choice = {1, "Kreln", m_link.m_home.File("copy.bk").c_str(), 0};
        ASSERT_EQ(m_engine.RestoreDrive(), 1);
        ASSERT_TRUE(RunToEnd(m_engine, std::chrono::seconds(60)));
        // The log always starts with its title block; an error adds its own line ending in CR LF.
        const CString log = CString("Error log for restoring file \"copy.bk\":\r\n\r\n") +
                            (c.error.empty() ? "" : (c.error + "\r\n").c_str());
        EXPECT_EQ(m_engine.GetErrorLog(), log);
        EXPECT_EQ(m_host.m_boxes, std::vector<CString>{c.error.empty() ? CString("Backup successfully restored.")
                                                                          : CString("Restore failed. ") + c.error.c_str()});
        // GIP stays 16110 for refused files and for whole backups, which hold that value, and
        // becomes 16121 only from the user's file.
        EXPECT_EQ(m_link.Register(1, "GIP"), c.gip);
        // GIP is reset in the model so the next case starts again from 16110.
        m_link.Model().SetRegister(1, MnemonicToCode("GIP"), 16110, 0);
        // Only a successful restore of a whole backup undoes the raise. Refused files and the
        // one-line user's file leave every other setting 3 above its backed-up value.
        const bool restored = c.error.empty() && c.whole;
        for (const BackupSetting& setting : settings) {
            if (setting.mnemonic != "GIP") {
                EXPECT_EQ(m_link.Setting(1, setting), setting.value + (restored ? 0 : 3)) << setting.Key();
            }
        }
    }
}
