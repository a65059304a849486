// Whole runs on a drive whose registers sit in a map: output files, errors,
// cancelling, refused starts, restores and the editor transfers.
#include <algorithm>
#include <cctype>
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <sys/time.h>

#include "backup/RestoreFile.h"
#include "backup/tests/BackupTestSupport.h"
#include "comm/protocol/AmpErrors.h"
#include "foundation/FileHelpers.h"
#include "testing/FileSizeLimit.h"

namespace {

const char* const kTemplate =
    "; a backup of the test drive\n"
    "!LOG:; Drive settings\n"
    "!LOG:TLP {TLP}\n"
    "!LOG:acc {ACC}\n";

class BackupRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CDistManager::Install(&m_dist);
        m_drive.SetIdentity();
        m_drive.Set("TLP", 100);
        m_drive.Set("ACC", -250);
        m_engine.SetPauses(0);
        m_host.m_programFolder = (m_home.path() + "/").c_str();
        std::filesystem::create_directories(m_home.File("Backup Templates"));
        std::filesystem::create_directories(m_home.File("Report Templates"));
        m_home.Write("Backup Templates/CDBU_21.dat", kTemplate);
        m_home.Write("Report Templates/RPT_21.dat", "!LOG:Report for {TLP}\n");
    }
    void TearDown() override { CDistManager::Install(nullptr); }

    // The lines of a written backup between its dated header and format line and its end line.
    std::string Body(const std::string& path)
    {
        const std::string text = ReadFileText(path);
        EXPECT_EQ(text.rfind("; KORVANE BACKUP FILE - ", 0), 0u) << text;
        // The date is written as the clock gives it, not upper-cased as the template's lines are.
        const std::string date = text.substr(0, text.find("\r\n")).substr(24);
        EXPECT_TRUE(std::any_of(date.begin(), date.end(), [](char c) { return std::islower(static_cast<unsigned char>(c)); }))
            << date;
        const std::string format = "\r\n; FORMAT 2 - ENDS WITH \"; END OF KORVANE BACKUP FILE\"\r\n";
        const std::string end = "; END OF KORVANE BACKUP FILE\r\n";
        const size_t start = text.find(format);
        EXPECT_NE(start, std::string::npos) << text;
        EXPECT_TRUE(text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0)
            << text;
        if (start == std::string::npos || text.size() < start + format.size() + end.size())
            return text;
        return text.substr(start + format.size(), text.size() - start - format.size() - end.size());
    }
    bool TempFilesLeft()
    {
        for (const auto& entry : std::filesystem::directory_iterator(m_home.path())) {
            if (entry.path().filename().string().find(".kvpart") != std::string::npos)
                return true;
        }
        return false;
    }

    TempDir m_home;
    FakeDriveLink m_drive;
    CDistManager m_dist{&m_drive};
    FakeHost m_host;
    CAmpBackupTool m_engine{&m_host};
};

}  // namespace

TEST_F(BackupRunTest, BackupThroughTheDialogWritesUpperCaseWithHeader)
{
    m_host.m_choice = {1, "Axis 1", m_home.File("axis.bk").c_str(), 0};
    m_host.m_scopeVisible = 1;
    m_drive.m_delayMs = 50;  // long enough for the engine's step to see the run on a busy machine
    ASSERT_EQ(m_engine.BackupDrive(), 1);
    EXPECT_EQ(m_host.m_lastHelpId, -1761);
    EXPECT_EQ(m_host.m_running, 1);
    EXPECT_EQ(m_host.m_scopeStops, 1);
    ASSERT_TRUE(RunToEnd(m_engine));
    EXPECT_EQ(Body(m_home.File("axis.bk")), "; DRIVE SETTINGS\r\nTLP 100\r\nACC -250\r\n");
    EXPECT_EQ(m_host.m_boxes, std::vector<CString>{"Backup successfully created."});
    EXPECT_EQ(m_host.m_running, 0);
    EXPECT_EQ(m_host.m_scopeRestarts, 1);
    EXPECT_EQ(m_host.m_queryRestarts, 1);
    EXPECT_EQ(m_host.m_progressTitle, "Backup Drive Settings");
    EXPECT_EQ(m_host.m_progressText, "Backing-up drive \"Axis 1\" settings to file \"axis.bk\".");
    EXPECT_EQ(m_host.m_progressClosed, 1);
    EXPECT_DOUBLE_EQ(m_engine.GetProgressPercent(), 100.0);
    for (double percent : m_host.m_percents) {
        EXPECT_GE(percent, 0.0);
        EXPECT_LE(percent, 100.0);
    }
    EXPECT_FALSE(TempFilesLeft());
}

// A run's temporary outlives a program that died in the run; the next run into that folder
// clears it, but never the file of a run still at work. Two runs into one file each write a
// temporary of their own, and the one put in place last is the file.
TEST_F(BackupRunTest, ARunClearsTheTemporariesOfDeadRunsButNotOfOneAtWork)
{
    const timeval past[2] = {{std::time(nullptr) - 60, 0}, {std::time(nullptr) - 60, 0}};
    for (const char* dead : {".old.bk.kvpart", ".old.bk.x7Rq2Z.kvpart"}) {
        m_home.Write(dead, "left by a run that died");
        ASSERT_EQ(0, utimes(m_home.File(dead).c_str(), past));
    }
    CBackupOutputFile atWork;
    ASSERT_TRUE(atWork.Open(m_home.File("other.bk").c_str()));
    ASSERT_TRUE(atWork.WriteLine("TLP 5"));
    const std::string atWorkTemp = atWork.GetTempPath().GetString();
    ASSERT_EQ(0, utimes(atWorkTemp.c_str(), past)) << "old, but locked by its run";

    m_host.m_choice = {1, "Axis 1", m_home.File("axis.bk").c_str(), 0};
    ASSERT_EQ(m_engine.BackupDrive(), 1);
    ASSERT_TRUE(RunToEnd(m_engine));
    EXPECT_EQ(m_host.m_boxes, std::vector<CString>{"Backup successfully created."});
    EXPECT_FALSE(std::filesystem::exists(m_home.File(".old.bk.kvpart")));
    EXPECT_FALSE(std::filesystem::exists(m_home.File(".old.bk.x7Rq2Z.kvpart")));
    EXPECT_TRUE(std::filesystem::exists(atWorkTemp));

    CBackupOutputFile second;
    ASSERT_TRUE(second.Open(m_home.File("other.bk").c_str()));
    EXPECT_NE(second.GetTempPath(), atWork.GetTempPath());
    ASSERT_TRUE(second.WriteLine("TLP 6"));
    ASSERT_TRUE(atWork.Commit(m_home.File("other.bk").c_str()));
    EXPECT_EQ(ReadFileText(m_home.File("other.bk")), "TLP 5\r\n");
    ASSERT_TRUE(second.Commit(m_home.File("other.bk").c_str()));
    EXPECT_EQ(ReadFileText(m_home.File("other.bk")), "TLP 6\r\n");
    EXPECT_FALSE(TempFilesLeft());
}

// In a folder others can write to, a link planted where a backup's temporary file would
// be named: the backup never writes through it, the file it names keeps its text, and
// the backup lands where it was asked to.
TEST_F(BackupRunTest, ABackupNeverWritesThroughALinkAtItsTemporaryName)
{
    m_home.Write("mine.txt", "the user's own file\n");
    std::filesystem::create_symlink(m_home.File("mine.txt"), m_home.File(".drive.bk.kvpart"));
    m_host.m_choice = {1, "Axis 1", m_home.File("drive.bk").c_str(), 0};
    ASSERT_EQ(m_engine.BackupDrive(), 1);
    ASSERT_TRUE(RunToEnd(m_engine));
    EXPECT_EQ(m_host.m_boxes, std::vector<CString>{"Backup successfully created."});
    EXPECT_EQ(ReadFileText(m_home.File("mine.txt")), "the user's own file\n");
    EXPECT_EQ(Body(m_home.File("drive.bk")), "; DRIVE SETTINGS\r\nTLP 100\r\nACC -250\r\n");

    // The temporary is a new file of the user's alone.
    CBackupOutputFile output;
    ASSERT_TRUE(output.Open(m_home.File("drive.bk").c_str()));
    struct stat info {};
    ASSERT_EQ(0, lstat(output.GetTempPath(), &info));
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 077, 0u);
    EXPECT_TRUE(CBackupOutputFile::IsPartialName(GetFileNameFromPath(output.GetTempPath(), TRUE)));
}

TEST_F(BackupRunTest, ReportKeepsCaseHasNoHeaderAndOpensWhenAsked)
{
    m_host.m_choice = {1, "Axis 1", m_home.File("report.txt").c_str(), 1};
    ASSERT_EQ(m_engine.CreateDriveReport(), 1);
    EXPECT_EQ(m_host.m_reportFlagIn, 1);  // the open-when-done flag is the dialog's box
    ASSERT_TRUE(RunToEnd(m_engine));
    EXPECT_EQ(ReadFileText(m_home.File("report.txt")), "Report for 100\r\n");
    EXPECT_EQ(m_host.m_notepad, std::vector<CString>{m_home.File("report.txt").c_str()});
    EXPECT_TRUE(m_host.m_boxes.empty());
}

TEST_F(BackupRunTest, FailingLinesAreMarkedAndTheFileIsRenamed)
{
    m_home.Write("Backup Templates/CDBU_21.dat", "!LOG:TLP {TLP}\n!LOG:XYZ {XYZ}\n!LOG:ACC {ACC}\n");
    m_home.Write("axis.bk", "old backup\n");
    m_host.m_answers = {IDYES};

    m_engine.SetTemplateFile(m_home.File("Backup Templates/CDBU_21.dat").c_str());
    ASSERT_EQ(m_engine.BackupToFile(1, m_home.File("axis.bk").c_str(), 0, ""), 1);
    ASSERT_TRUE(RunToEnd(m_engine));
    EXPECT_EQ(Body(m_home.File("axis - CONTAINS ERRORS.bk")),
              "TLP 100\r\n;*** ERROR IN LINE 2 OF TEMPLATE FILE \"CDBU_21.DAT\": INVALID COMMAND \"XYZ\".\r\nACC -250\r\n");
    EXPECT_EQ(ReadFileText(m_home.File("axis.bk")), "old backup\n");
    EXPECT_EQ(m_host.m_boxes, std::vector<CString>{"Backup completed with errors.  View error log?"});
    EXPECT_EQ(m_host.m_logTitle, "Backup Errors");
    EXPECT_EQ(m_host.m_logText,
              "Error log for backup template file \"CDBU_21.dat\":\r\n\r\n"
              "ERROR in line 2 of template file \"CDBU_21.dat\": Invalid command \"XYZ\".\r\n");

    // Restoring that file skips the marked line and sets the rest.
    m_drive.Set("TLP", 1);
    m_drive.Set("ACC", 2);
    m_host.m_boxes.clear();
    ASSERT_EQ(m_engine.RestoreFromFile(1, "Axis 1", m_home.File("axis - CONTAINS ERRORS.bk").c_str(), 0, ""), 1);
    ASSERT_TRUE(RunToEnd(m_engine));
    EXPECT_EQ(m_drive.Get("TLP"), 100);
    EXPECT_EQ(m_drive.Get("ACC"), -250);
    EXPECT_EQ(m_host.m_boxes, std::vector<CString>{"Backup successfully restored."});
}

TEST_F(BackupRunTest, FatalErrorsFailTheRunAndLeaveTheOldFile)
{
    struct FatalCase {
        const char* name;
        std::function<void()> arrange;
        std::string output;
        const char* fatal;  // the error told first
    };
    const std::string target = m_home.File("axis.bk");
    const std::string tmpl = m_home.File("Backup Templates/CDBU_21.dat");
    // A template that cannot be read is named where it was looked for, with the reason.
    const std::string missing = "ERROR: Cannot open backup template file \"" + m_home.File("none.dat") +
                                "\": it cannot be opened (No such file or directory).";
    const std::string folder = "ERROR: Cannot open backup template file \"" + m_home.File("Backup Templates") +
                               "\": it is a folder.";
    const FatalCase cases[] = {
        {"missing template", [&] { m_engine.SetTemplateFile(m_home.File("none.dat").c_str()); }, target,
         missing.c_str()},
        {"template is a folder", [&] { m_engine.SetTemplateFile(m_home.File("Backup Templates").c_str()); }, target,
         folder.c_str()},
        {"unwritable output", [&] { m_engine.SetTemplateFile(tmpl.c_str()); }, m_home.File("no/such/folder/x.bk"),
         nullptr},
        {"drive error 512",
         [&] {
             m_engine.SetTemplateFile(tmpl.c_str());
             m_drive.Set("ACC", 0, 4, 512);
         },
         target, "ERROR in line 4 of template file \"CDBU_21.dat\": Timed-out waiting for response \"ACC\"."},
        {"no drive", [&] { m_drive.Set("VER", 0, 4, 36); }, target, "ERROR: Communications fault."},
        {"link busy with a stream", [&] { m_drive.m_enterAnswer = kSyncLinkBusy; }, target,
         "ERROR: The drive link is busy with the oscilloscope's sampling; stop the oscilloscope and try again."},
        {"link still waiting for reads", [&] { m_drive.m_enterAnswer = kSyncLinkUnanswered; }, target,
         "ERROR: The drive link is still waiting for answers to earlier requests; try again."},
    };
    for (const FatalCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_home.Write("axis.bk", "old backup\n");
        m_drive.SetIdentity();
        m_drive.Set("ACC", -250);
        m_drive.m_enterAnswer = 1;
        m_host.m_boxes.clear();
        c.arrange();
        ASSERT_EQ(m_engine.BackupToFile(1, c.output.c_str(), 0, ""), 1);
        ASSERT_TRUE(RunToEnd(m_engine));
        ASSERT_EQ(m_host.m_boxes.size(), 1u);
        const std::string box = m_host.m_boxes[0].GetString();
        EXPECT_EQ(box.rfind("Backup failed. ERROR", 0), 0u) << box;
        if (c.fatal)
            EXPECT_EQ(box.rfind(std::string("Backup failed. ") + c.fatal, 0), 0u) << box;
        else
            EXPECT_NE(box.find("Cannot open backup file \"" + c.output + "\" (No such file or directory)"),
                      std::string::npos)
                << box;
        EXPECT_EQ(ReadFileText(target), "old backup\n");
        EXPECT_FALSE(std::filesystem::exists(m_home.File("axis - CONTAINS ERRORS.bk")));
        EXPECT_FALSE(TempFilesLeft());
    }
}

// Answers that come back damaged are the line failing as surely as answers that never
// come: three lines in a row of either kind end a restore, saying which it was. An
// answer, or the drive's own refusal, breaks the run.
TEST_F(BackupRunTest, ThreeLinesInARowUnansweredOrDamagedEndARestore)
{
    const char* const registers[] = {"AAA", "BBB", "CCC", "DDD", "EEE"};
    struct RunCase {
        const char* name;
        std::vector<WORD> errors;  // the answer to each line: 0 good, else the error
        size_t sent;
        const char* lastError;  // the log's last line; fatal when it names the stop
    };
    const RunCase cases[] = {
        {"damaged answers", {AMP_ERR_CRC, AMP_ERR_CRC, AMP_ERR_CRC, 0, 0}, 3,
         "CRC error \"CCC 1\"; 3 requests in a row came back damaged, so the restore stopped"},
        {"messages that are no answer", {AMP_ERR_INVALID_MESSAGE, AMP_ERR_INVALID_MESSAGE, AMP_ERR_INVALID_MESSAGE, 0, 0},
         3,
         "Invalid message received from drive \"CCC 1\"; 3 requests in a row came back damaged, so the restore "
         "stopped"},
        {"time-outs and damage", {0, AMP_ERR_COMM_TIMEOUT, AMP_ERR_CRC, AMP_ERR_DRIVE_OFFLINE, 0}, 4,
         "Drive off-line \"DDD 1\"; 3 requests in a row went unanswered or came back damaged, so the restore "
         "stopped"},
        {"broken by the drive's own error", {AMP_ERR_CRC, AMP_ERR_CRC, AMP_ERR_INVALID_COMMAND, AMP_ERR_CRC, AMP_ERR_CRC},
         5, "CRC error \"EEE 1\""},
        {"broken by an answer", {AMP_ERR_CRC, AMP_ERR_COMM_TIMEOUT, 0, AMP_ERR_CRC, AMP_ERR_CRC}, 5,
         "CRC error \"EEE 1\""},
    };
    std::string file;
    for (const char* name : registers)
        file += std::string(name) + " 1\n";
    m_home.Write("r.bk", OldBackupFile(file));
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_drive.Forget();
        m_drive.SetIdentity();
        for (size_t i = 0; i < c.errors.size(); ++i)
            m_drive.Set(registers[i], 0, 4, c.errors[i]);
        m_host.m_boxes.clear();
        ASSERT_EQ(m_engine.RestoreFromFile(1, "Axis 1", m_home.File("r.bk").c_str(), 0, ""), 1);
        ASSERT_TRUE(RunToEnd(m_engine));
        EXPECT_EQ(m_drive.SentCount(), c.sent);
        const std::string log = m_engine.GetErrorLog().GetString();
        const std::string last = std::string(c.lastError) + ".\r\n";
        EXPECT_TRUE(log.size() >= last.size() && log.compare(log.size() - last.size(), last.size(), last) == 0)
            << log;
        const bool stopped = c.sent < c.errors.size();
        ASSERT_EQ(m_host.m_boxes.size(), 1u);
        EXPECT_EQ(m_host.m_boxes[0].Find(stopped ? "Restore failed. ERROR" : "Restore completed with errors"), 0)
            << m_host.m_boxes[0].GetString();
    }
}

// A file that can grow no further (as on a full disk), found when the file is
// closed or in the middle of the run, or a folder in the file's place: the
// backup fails saying it was not written, and the file that was there stays.
TEST_F(BackupRunTest, ABackupThatCannotBeWrittenSaysSo)
{
    std::string manyLines;
    for (int i = 0; i < 400; ++i)
        manyLines += "!LOG:TLP {TLP} ACC {ACC}\n";
    const std::string file = m_home.File("axis.bk");
    const std::string folder = m_home.File("folder.bk");
    std::filesystem::create_directories(folder);
    struct Case {
        const char* name;
        std::string lines;
        std::string target;
        const char* reason;
    };
    const Case cases[] = {
        {"no room, a short backup", kTemplate, file, "File too large"},
        {"no room, a long backup", manyLines, file, "File too large"},
        {"a folder in the file's place", kTemplate, folder, "Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_home.Write("Backup Templates/CDBU_21.dat", c.lines);
        m_home.Write("axis.bk", "old backup\n");
        m_drive.Forget();
        m_drive.SetIdentity();
        m_drive.Set("TLP", 100);
        m_drive.Set("ACC", -250);
        m_host.m_boxes.clear();
        m_host.m_choice = {1, "Axis 1", c.target.c_str(), 0};
        {
            std::optional<FileSizeLimit> full;
            if (c.target == file)
                full.emplace(0);
            ASSERT_EQ(m_engine.BackupDrive(), 1);
            ASSERT_TRUE(RunToEnd(m_engine));
        }
        const std::string log = m_engine.GetErrorLog().GetString();
        EXPECT_EQ(log, "Error log for backup template file \"CDBU_21.dat\":\r\n\r\nERROR: Backup not written: cannot write \"" +
                           c.target + "\" (" + c.reason + ").\r\n");
        EXPECT_EQ(m_host.m_boxes, std::vector<CString>{("Backup failed. ERROR: Backup not written: cannot write \"" +
                                                        c.target + "\" (" + c.reason + ").")
                                                           .c_str()});
        EXPECT_EQ(ReadFileText(file), "old backup\n");
        EXPECT_TRUE(std::filesystem::is_directory(folder));
        EXPECT_FALSE(std::filesystem::exists(m_home.File("axis - CONTAINS ERRORS.bk")));
        EXPECT_FALSE(TempFilesLeft());
        // A whole run of the long template asks 800 reads.
        EXPECT_LT(m_drive.SentCount(), 700u) << "a file that takes no more lines ends the run";
    }
}

TEST_F(BackupRunTest, CancelLeavesTheOldFileAndSecondStartsAreRefused)
{
    std::string text;
    for (int i = 0; i < 400; ++i)
        text += "!LOG:TLP {TLP} ACC {ACC}\n";
    m_home.Write("long.dat", text);

    // An undisturbed run first, to compare with.
    m_engine.SetTemplateFile(m_home.File("long.dat").c_str());
    ASSERT_EQ(m_engine.BackupToFile(1, m_home.File("calm.bk").c_str(), 1, ""), 1);
    ASSERT_TRUE(RunToEnd(m_engine));

    m_drive.m_delayMs = 1;
    m_engine.SetTemplateFile(m_home.File("long.dat").c_str());
    ASSERT_EQ(m_engine.BackupToFile(1, m_home.File("busy.bk").c_str(), 1, ""), 1);
    ASSERT_TRUE(WaitFor([&] {
        m_engine.UpdateStatus();
        return m_engine.GetProgressPercent() > 5;
    }));
    CString expanded;
    m_home.Write("other.bk", "TLP 1\n");
    EXPECT_EQ(m_engine.BackupToFile(2, m_home.File("other.bk").c_str(), 1, ""), 0);
    EXPECT_EQ(m_engine.RestoreFromFile(2, "x", m_home.File("other.bk").c_str(), 1, ""), 0);
    EXPECT_EQ(m_engine.RunTemplate(2, m_home.File("other.bk").c_str()), 0);
    EXPECT_EQ(m_engine.ExpandText("{1+1}", expanded, 0, 1), 0);
    m_host.m_choice = {2, "Other", m_home.File("other2.bk").c_str(), 0};
    EXPECT_EQ(m_engine.BackupDrive(), 0);
    EXPECT_TRUE(m_host.m_dialogs.empty());  // refused before its dialog
    ASSERT_TRUE(RunToEnd(m_engine));
    EXPECT_EQ(Body(m_home.File("busy.bk")), Body(m_home.File("calm.bk")));
    EXPECT_EQ(ReadFileText(m_home.File("other.bk")), "TLP 1\n");
    EXPECT_EQ(m_drive.Get("TLP"), 100);

    // Cancel half-way: the file that was there stays, and the run is told as cancelled,
    // also by a quiet run whose success has a message of its own.
    for (const char* success : {"", "All profiles successfully backed-up"}) {
        SCOPED_TRACE(success);
        m_host.m_cancelPressed = 0;
        m_home.Write("busy.bk", "old backup\n");
        m_engine.SetTemplateFile(m_home.File("long.dat").c_str());
        ASSERT_EQ(m_engine.BackupToFile(1, m_home.File("busy.bk").c_str(), *success ? 1 : 0, success), 1);
        ASSERT_TRUE(WaitFor([&] {
            m_engine.UpdateStatus();
            return m_engine.GetProgressPercent() > 5;
        }));
        m_host.m_boxes.clear();
        m_host.m_cancelPressed = 1;
        ASSERT_TRUE(RunToEnd(m_engine));
        EXPECT_LT(m_engine.GetProgressPercent(), 100.0);
        EXPECT_EQ(ReadFileText(m_home.File("busy.bk")), "old backup\n");
        EXPECT_EQ(m_host.m_boxes, std::vector<CString>{"Backup cancelled."});
        EXPECT_FALSE(TempFilesLeft());
    }
}

TEST_F(BackupRunTest, RunTemplateWritesAndShowsNothing)
{
    m_home.Write("rows.dat", "!LOG:{TLP}\n!EXTPROC:x\n");
    const int entries = m_home.CountEntries();
    ASSERT_EQ(m_engine.RunTemplate(1, m_home.File("rows.dat").c_str()), 1);
    ASSERT_TRUE(RunToEnd(m_engine));
    EXPECT_TRUE(m_host.m_boxes.empty());
    EXPECT_EQ(m_home.CountEntries(), entries);
}

TEST_F(BackupRunTest, RestoreStartsClean)
{
    m_home.Write("flags.dat", "!UNSIGNED\n!DIGITS:3\n!LOG:x\n");
    m_engine.SetTemplateFile(m_home.File("flags.dat").c_str());
    ASSERT_EQ(m_engine.BackupToFile(1, m_home.File("a.bk").c_str(), 1, ""), 1);
    ASSERT_TRUE(RunToEnd(m_engine));

    // The restored drive has other firmware than the one backed up last.
    m_drive.Set("VER", 300);
    m_drive.Set("MDL", 0xFFFF, 2);
    m_home.Write("r.bk", OldBackupFile("!IF (FW=3.00)\nACC 5\n!ENDIF\n!IF (FW=2.10)\nACC 6\n!ENDIF\n#define V {MDL}\n"
                                       "TLP V\n*** ERROR here\n;*** ERROR IN LINE 2\n"));
    ASSERT_EQ(m_engine.RestoreFromFile(1, "Axis 1", m_home.File("r.bk").c_str(), 1, ""), 1);
    ASSERT_TRUE(RunToEnd(m_engine));
    EXPECT_EQ(m_drive.Get("ACC"), 5);
    EXPECT_EQ(m_drive.Get("TLP"), -1);  // signed again, no decimals
    EXPECT_EQ(m_engine.GetErrorLog(), "Error log for restoring file \"r.bk\":\r\n\r\n"
                                      "ERROR in line 10 of backup file \"r.bk\": Encountered error from previous backup.\r\n");
}

// The pause that lets the link and the scope settle is taken on the run's thread: the
// caller, the GUI thread, is back at once.
TEST_F(BackupRunTest, TheSettlingPauseBeforeARunLeavesTheCallerFree)
{
    m_engine.SetPauses(1);
    m_home.Write("r.bk", OldBackupFile("ACC 5\n"));
    const auto before = std::chrono::steady_clock::now();
    ASSERT_EQ(m_engine.RestoreFromFile(1, "Axis 1", m_home.File("r.bk").c_str(), 1, ""), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(500)) << "the pause is 1 s";
    ASSERT_TRUE(RunToEnd(m_engine));
    EXPECT_EQ(m_drive.Get("ACC"), 5);
}

// Editors put a UTF-8 byte-order mark in front of a text file: a restore and a
// template read their first line after it.
TEST_F(BackupRunTest, AByteOrderMarkBeforeTheFirstLineIsPassedOver)
{
    const std::string mark = "\xEF\xBB\xBF";
    m_home.Write("marked.bk", mark + OldBackupFile("ACC 500\nTLP 7\n"));
    ASSERT_EQ(m_engine.RestoreFromFile(1, "Axis 1", m_home.File("marked.bk").c_str(), 1, ""), 1);
    ASSERT_TRUE(RunToEnd(m_engine));
    EXPECT_EQ(m_drive.Get("ACC"), 500);
    EXPECT_EQ(m_drive.Get("TLP"), 7);
    EXPECT_EQ(m_engine.GetErrorLog(), "Error log for restoring file \"marked.bk\":\r\n\r\n");

    m_home.Write("Backup Templates/CDBU_21.dat", mark + "!LOG:ACC {ACC}\n");
    m_engine.SetTemplateFile(m_home.File("Backup Templates/CDBU_21.dat").c_str());
    ASSERT_EQ(m_engine.BackupToFile(1, m_home.File("m.bk").c_str(), 0, ""), 1);
    ASSERT_TRUE(RunToEnd(m_engine));
    EXPECT_EQ(Body(m_home.File("m.bk")), "ACC 500\r\n");
}

// A line that is not text, or longer than a restore reads, was never written so:
// the file is refused before anything goes, naming the line. Text in any
// language passes, and a cut inside a character is a cut, not damage.
TEST_F(BackupRunTest, ARestoreRefusesAFileWithALineThatIsNotTextAndSendsNothing)
{
    // Refused as damage in the backup's third line.
    const auto refused = [](const std::string& why) {
        return "ERROR in line 3 of backup file \"r.bk\": " + why + ": the backup is damaged; nothing was sent to "
               "the drive.";
    };
    struct Case {
        const char* name;
        std::string bytes;
        std::string error;  // "" for a restore that goes through
    };
    const Case cases[] = {
        {"a NUL byte", OldBackupFile(std::string("TLP 7\nACC 5\0" "00\n", 15)),
         refused("The line is not text (a NUL byte at column 6)")},
        {"a control character", OldBackupFile("TLP 7\nACC 5\x1b" "00\n"),
         refused("The line is not text (the control character 0x1B at column 6)")},
        {"a carriage return inside the line", OldBackupFile("TLP 7\nACC 5\r00\n"),
         refused("The line is not text (the control character 0x0D at column 6)")},
        {"an encoded control character", OldBackupFile("TLP 7\nACC 5\xc2\x85" "00\n"),
         refused("The line is not text (the control character U+0085 at column 6)")},
        {"a byte that is not UTF-8", OldBackupFile("TLP 7\nACC 5\xff" "00\n"),
         refused("The line is not text (the byte 0xFF at column 6 is not UTF-8)")},
        {"a character cut inside the line", OldBackupFile("TLP 7\n; f\xc3 r\nACC 500\n"),
         refused("The line is not text (the byte 0xC3 at column 4 is not UTF-8)")},
        {"a line too long", OldBackupFile("TLP 7\nACC 5" + std::string(995, '0') + "\n"),
         refused("The line is longer than 999 characters")},
        {"a line too long, a character across its last column kept",
         OldBackupFile("TLP 7\n;" + std::string(998, ' ') + "\xc3\xa9\n"),
         refused("The line is longer than 999 characters")},
        {"no header and not text", std::string("TLP 7\nACC 5\0" "00\n", 14),
         "ERROR in line 2 of backup file \"r.bk\": The line is not text (a NUL byte at column 6): the file is not a "
         "backup or a command file; nothing was sent to the drive."},
        {"the longest line, tabs and text in other scripts",
         OldBackupFile("TLP 7\t; Achse f\xc3\xbcr Motor \xe2\x9c\x93 \xf0\x9f\x94\xa7\r\nACC 5 ; " +
                       std::string(990, '0') + "\r\n"),
         ""},
        {"cut inside its last character", OldBackupFile("TLP 7\nACC 500\n; f\xc3"),
         "ERROR in line 4 of backup file \"r.bk\": The line has no line end: the file may have been cut short; "
         "nothing was sent to the drive. If the file is whole, end its last line with a line end (Enter) and "
         "restore it again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_drive.Set("TLP", 100);
        m_drive.Set("ACC", -250);
        m_home.Write("r.bk", c.bytes);
        ASSERT_EQ(m_engine.RestoreFromFile(1, "Axis 1", m_home.File("r.bk").c_str(), 1, ""), 1);
        ASSERT_TRUE(RunToEnd(m_engine));
        EXPECT_EQ(m_engine.GetErrorLog(), CString("Error log for restoring file \"r.bk\":\r\n\r\n") +
                                              (c.error.empty() ? "" : (c.error + "\r\n").c_str()));
        EXPECT_EQ(m_drive.Get("TLP"), c.error.empty() ? 7 : 100);
        EXPECT_EQ(m_drive.Get("ACC"), c.error.empty() ? 5 : -250);
    }
}

// Only a regular file no larger than a restore could be is read: a folder, a
// device or a pipe is refused at once, never waited on or read without end.
TEST_F(BackupRunTest, ARestoreReadsOnlyARegularFileOfABoundedSize)
{
    std::filesystem::create_directories(m_home.File("folder.bk"));
    std::filesystem::create_symlink("/dev/zero", m_home.File("zero.bk"));
    ASSERT_EQ(0, mkfifo(m_home.File("pipe.bk").c_str(), 0600));
    // A writer holds the pipe open, so a reader that opened it would wait for bytes
    // until the writer goes at the end of the test.
    const int writer = open(m_home.File("pipe.bk").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    for (const auto& [name, size] : {std::pair{"limit.bk", CRestoreFile::kMaxBytes},
                                     std::pair{"large.bk", CRestoreFile::kMaxBytes + 1}}) {
        m_home.Write(name, "");
        std::filesystem::resize_file(m_home.File(name), size);
    }
    struct Case {
        const char* file;
        std::string error;
    };
    const Case cases[] = {
        {"folder.bk", "ERROR: \"" + m_home.File("folder.bk") + "\" is a folder, not a backup file."},
        {"zero.bk", "ERROR: \"" + m_home.File("zero.bk") +
                        "\" is not a file but a device, pipe or socket: it cannot be a backup."},
        {"pipe.bk", "ERROR: \"" + m_home.File("pipe.bk") +
                        "\" is not a file but a device, pipe or socket: it cannot be a backup."},
        {"missing.bk", "ERROR: Cannot open backup file \"" + m_home.File("missing.bk") +
                           "\" (No such file or directory)."},
        {"large.bk", "ERROR: Backup file \"" + m_home.File("large.bk") +
                         "\" is larger than any backup can be (64 MiB): it is not a backup; nothing was sent to the "
                         "drive."},
        {"limit.bk", "ERROR in line 1 of backup file \"limit.bk\": The line is not text (a NUL byte at column 1): the "
                     "file is not a backup or a command file; nothing was sent to the drive."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_EQ(m_engine.RestoreFromFile(1, "Axis 1", m_home.File(c.file).c_str(), 1, ""), 1);
        // The 64 MiB files are read whole; on a loaded machine that alone can take seconds.
        ASSERT_TRUE(RunToEnd(m_engine, std::chrono::seconds(30)));
        EXPECT_EQ(m_engine.GetErrorLog(), CString("Error log for restoring file \"") + c.file + "\":\r\n\r\n" +
                                              (c.error + "\r\n").c_str());
        EXPECT_EQ(m_drive.Get("TLP"), 100);
    }
    close(writer);
}

TEST_F(BackupRunTest, EditorTransfers)
{
    FakeEditor editor;
    editor.m_text = "old text\n";
    m_host.m_choice = {1, "Axis 1", "", 1};
    ASSERT_EQ(m_engine.DownloadToEditor(&editor), 1);
    EXPECT_EQ(editor.m_busy, 1);
    ASSERT_TRUE(RunToEnd(m_engine));
    EXPECT_EQ(editor.m_busy, 0);
    EXPECT_EQ(editor.m_text.find("old text"), std::string::npos);
    EXPECT_NE(editor.m_text.find("TLP 100\r\nACC -250\r\n"), std::string::npos) << editor.m_text;
    EXPECT_FALSE(std::filesystem::exists(m_engine.GetEditorExchangeFile().GetString()));
    EXPECT_EQ(m_host.m_boxes, std::vector<CString>{"Drive configuration successfully downloaded to editor."});

    // A report appended to what is there.
    m_host.m_choice.flag = 0;
    ASSERT_EQ(m_engine.ReportToEditor(&editor), 1);
    ASSERT_TRUE(RunToEnd(m_engine));
    EXPECT_NE(editor.m_text.find("ACC -250\r\n; END OF KORVANE BACKUP FILE\r\nReport for 100\r\n"), std::string::npos)
        << editor.m_text;

    // Upload: the editor's text goes to the drive.
    editor.m_text = "TLP 42\r\nACC 43\r\n";
    m_host.m_boxes.clear();
    ASSERT_EQ(m_engine.UploadFromEditor(&editor), 1);
    EXPECT_EQ(m_host.m_stopwatchRestarts, 1);
    ASSERT_TRUE(RunToEnd(m_engine));
    EXPECT_EQ(m_drive.Get("TLP"), 42);
    EXPECT_EQ(m_drive.Get("ACC"), 43);
    EXPECT_EQ(editor.m_busy, 0);
    EXPECT_EQ(m_host.m_boxes, std::vector<CString>{"Editor successfully uploaded to drive"});

    // An upload error names the editor's line.
    editor.m_text = "TLP 1\r\nXYZ 2\r\n";
    m_host.m_boxes.clear();
    ASSERT_EQ(m_engine.UploadFromEditor(&editor), 1);
    ASSERT_TRUE(RunToEnd(m_engine));
    EXPECT_EQ(m_engine.GetErrorLog(), "Error log for uploading editor to drive:\r\n\r\n"
                                      "ERROR in line 2 of editor: Invalid command \"XYZ 2\".\r\n");

    // The exchange file has the program's own name: a link planted there is replaced, and
    // the file it named keeps its text.
    m_home.Write("mine.txt", "the user's own file\n");
    std::filesystem::remove(m_engine.GetEditorExchangeFile().GetString());  // the last upload's
    std::filesystem::create_symlink(m_home.File("mine.txt"), m_engine.GetEditorExchangeFile().GetString());
    m_drive.Set("TLP", 7);
    m_host.m_choice.flag = 1;
    ASSERT_EQ(m_engine.DownloadToEditor(&editor), 1);
    ASSERT_TRUE(RunToEnd(m_engine));
    EXPECT_EQ(ReadFileText(m_home.File("mine.txt")), "the user's own file\n");
    EXPECT_NE(editor.m_text.find("TLP 7\r\n"), std::string::npos) << editor.m_text;

    // A cancelled dialog starts nothing and leaves the editor alone.
    m_host.m_dialogAnswer = IDCANCEL;
    EXPECT_EQ(m_engine.DownloadToEditor(&editor), 0);
    EXPECT_EQ(editor.m_busy, 0);
}

TEST_F(BackupRunTest, TextsAndFolders)
{
    EXPECT_EQ(m_engine.GetTemplateFolder(1), CString((m_home.path() + "/Backup Templates").c_str()));
    EXPECT_EQ(m_engine.GetTemplateFolder(2), CString((m_home.path() + "/Report Templates").c_str()));
    EXPECT_EQ(m_engine.GetTemplateFolder(3), "<ERROR>");
    EXPECT_EQ(m_engine.GetProgressPercent(), 0.0);  // nothing run: a total of 0 bytes
    m_engine.SetUserMacro("OWNER", "Lab 4");
    m_home.Write("m.dat", "!LOG:OWNER\n");
    m_engine.SetTemplateFile(m_home.File("m.dat").c_str());
    ASSERT_EQ(m_engine.StartOperation(1, 1, m_home.File("m.txt").c_str(), "", 1), 1);
    ASSERT_TRUE(RunToEnd(m_engine));
    EXPECT_EQ(ReadFileText(m_home.File("m.txt")), "Lab 4\r\n");
}
