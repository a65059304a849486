// The backup engine on a demo link with faults on its line: what the user is
// told, what the error log says and what the file holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backup/tests/DemoLinkFixture.h"
#include "testing/FaultyDemoPort.h"

namespace {

class FaultyLineBackupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_link.m_open);
        m_engine.SetPauses(0);
        m_host.m_programFolder = (SourceResources() + "/").c_str();
    }
    void TearDown() override
    {
        if (m_port)
            m_port->StopNoise();
    }

    int UnexpectedFrames(int drive)
    {
        return m_link.m_comm.GetStatistics()
            .GetStatistics(CCommStatistics::DriveKey(drive, kStatRxFrameError))
            ->GetCount();
    }

    FaultyDemoPort* m_port = nullptr;
    DemoLink m_link{[this] { return m_port = new FaultyDemoPort; }};
    FakeHost m_host;
    CAmpBackupTool m_engine{&m_host};
};

}  // namespace

// A frame nobody asked for arrives in the middle of a backup: it is dropped and
// counted, and every question still gets its own answer.
TEST_F(FaultyLineBackupTest, AStrayFrameIsNoAnswerToTheQuestionAsked)
{
    m_port->InjectAfterWrites(20, CAmpMsg(1, 0x0123, 12345, 2));
    const std::string path = m_link.m_home.File("stray.bk");
    m_host.m_choice = {1, "Axis", path.c_str()};
    ASSERT_EQ(m_engine.BackupDrive(), 1);
    ASSERT_TRUE(RunToEnd(m_engine, std::chrono::seconds(60)));

    EXPECT_EQ(m_host.m_boxes, std::vector<CString>{"Backup successfully created."});
    EXPECT_EQ(m_engine.GetErrorLog().Find("ERROR"), -1) << m_engine.GetErrorLog().GetString();
    const std::vector<BackupSetting> settings = BackupSettings(ReadFileText(path));
    ASSERT_FALSE(settings.empty());
    for (const BackupSetting& setting : settings)
        EXPECT_EQ(setting.value, m_link.Setting(1, setting)) << setting.Key();
    EXPECT_EQ(UnexpectedFrames(1), 1);
    EXPECT_EQ(m_link.m_app.CountAlerts("RX_UNEXPECTED_DATA"), 1);
}

// The drive stops hearing in the middle of a restore while the line brings
// back noise: the restore fails at the first line nobody answered, as it does
// on a silent line, the lines after it are not sent, and the box says how far it got.
TEST_F(FaultyLineBackupTest, ARestoreToADeafDriveFailsWhereTheAnswersStopped)
{
    std::string text = OldBackupFile("; to a drive that stops hearing\n");
    for (int i = 0; i < 120; ++i)
        text += "TLP " + std::to_string(200 + i) + "\n";
    m_link.m_home.Write("deaf.bk", text);
    const LONG limitBefore = m_link.Register(1, "TLP");
    m_port->GoDeafAfterWrites(40);

    m_host.m_choice = {1, "Axis", m_link.m_home.File("deaf.bk").c_str()};
    ASSERT_EQ(m_engine.RestoreDrive(), 1);
    ASSERT_TRUE(RunToEnd(m_engine, std::chrono::seconds(60)));
    m_port->StopNoise();

    const CString log = "Error log for restoring file \"deaf.bk\":\r\n\r\n"
                        "ERROR in line 43 of backup file \"deaf.bk\": Timed-out waiting for response \"TLP 240\".\r\n";
    EXPECT_EQ(m_engine.GetErrorLog(), log);
    // The drive holds the 40 lines before the fault now, and the box says so.
    EXPECT_EQ(m_host.m_boxes, std::vector<CString>{"Restore failed. ERROR in line 43 of backup file \"deaf.bk\": "
                                                   "Timed-out waiting for response \"TLP 240\".\r\n"
                                                   "The drive now holds part of the backup: 40 lines up to line 42 "
                                                   "reached it before the restore stopped; the lines after that did "
                                                   "not."});
    EXPECT_EQ(m_link.Register(1, "TLP"), 239) << "the last line the drive heard; it was " << limitBefore;
    EXPECT_EQ(m_port->GetLostWrites(), 1) << "nothing is sent after the line that failed";
}

// The line goes silent in the middle of a backup: the log names the time-out of
// the template line that asked, once, and blames nothing else; the backup fails
// and the file that was there stays.
TEST_F(FaultyLineBackupTest, ABackupOnASilentLineReportsTheTimeOutAlone)
{
    const std::string path = m_link.m_home.File("silent.bk");
    m_link.m_home.Write("silent.bk", "old backup\n");
    m_port->GoDeafAfterWrites(40);
    m_host.m_choice = {1, "Axis", path.c_str()};
    ASSERT_EQ(m_engine.BackupDrive(), 1);
    ASSERT_TRUE(RunToEnd(m_engine, std::chrono::seconds(60)));
    m_port->StopNoise();

    const std::string log = m_engine.GetErrorLog().GetString();
    const std::string head = "Error log for backup template file \"CDBU_21.dat\":\r\n\r\nERROR in line ";
    ASSERT_EQ(log.rfind(head, 0), 0u) << log;
    const std::string error = log.substr(head.size());
    EXPECT_NE(error.find(" of template file \"CDBU_21.dat\": Timed-out waiting for response \""), std::string::npos)
        << log;
    EXPECT_EQ(error.find("\r\n"), error.size() - 2) << "one error line: " << log;
    EXPECT_EQ(m_host.m_boxes,
              std::vector<CString>{("Backup failed. ERROR in line " + error.substr(0, error.size() - 2)).c_str()});
    EXPECT_EQ(ReadFileText(path), "old backup\n");
}

// A window's read goes out while the line is dead and is lost; the line comes back and
// the user starts a backup at once. The read is asked again once it is overdue, and its
// answer frees the link: the backup starts then, not when the lost read's own time-out
// (ten seconds) has run out, and it succeeds.
TEST_F(FaultyLineBackupTest, ABackupRightAfterALineFaultStartsOnceTheLineAnswersAgain)
{
    m_port->GoDeafAfterWrites(0);
    CAmpQryCmdFromDistMngr read;
    read.m_jobId = 0x7FFF0001;  // no receiver of the distribution manager's: its answer goes nowhere
    read.m_address = 1;
    read.m_code = static_cast<WORD>(MnemonicToCode("TLP"));
    m_link.m_comm.SubmitJob(read);
    ASSERT_TRUE(WaitFor([&] { return m_port->GetLostWrites() == 1; }, std::chrono::seconds(5)));
    m_port->HearAgain();

    const std::string path = m_link.m_home.File("after.bk");
    m_host.m_choice = {1, "Axis", path.c_str()};
    ASSERT_EQ(m_engine.BackupDrive(), 1);
    EXPECT_TRUE(WaitFor([&] { return m_engine.GetOperationStatus() != CAmpBackupTool::kIdleStatus; },
                        std::chrono::seconds(5)))
        << "still waiting for the lost read";
    ASSERT_TRUE(RunToEnd(m_engine, std::chrono::seconds(60)));
    EXPECT_EQ(m_host.m_boxes, std::vector<CString>{"Backup successfully created."});
    EXPECT_EQ(m_link.m_comm.GetJobQueue().GetCount(), 0);
}
