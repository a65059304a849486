// The backup engine on a serial line to a simulated drive: a restore stops as
// soon as the line has failed for good, and says why.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "backup/tests/BackupTestSupport.h"
#include "comm/link/CommManager.h"
#include "comm/link/LinkPortFactory.h"
#include "distribution/CommManagerLink.h"
#include "testing/SimulatedSerialDrive.h"
#include "testing/TestAppServices.h"

namespace {

class SerialLineBackupTest : public ::testing::Test {
protected:
    static constexpr int kLines = 40;

    void SetUp() override
    {
        ASSERT_TRUE(m_line.ok());
        m_line.AddDrive(1, 450);
        m_line.Start();
        m_app.m_iniPath = m_home.File("kvsettings.ini");
        m_app.m_assignments = {{1, "Axis"}};
        m_comm.SetPortFactory(&m_factory);
        CCommLinkSettings settings;
        settings.m_linkType = kLinkSerial;
        settings.m_comPort = m_line.portPath().c_str();
        ASSERT_EQ(m_comm.OpenCommunications(settings), 1);
        AfxTakeScriptedMessageLog();  // the drives found
        CDistManager::Install(&m_dist);
        ASSERT_TRUE(m_dist.Start());
        m_engine.SetPauses(0);
        std::string text = OldBackupFile("");
        for (int i = 0; i < kLines; ++i)
            text += "TLP " + std::to_string(100 + i) + "\n";
        m_home.Write("axis.bk", text);
    }
    void TearDown() override
    {
        m_dist.Stop();
        CDistManager::Install(nullptr);
        m_comm.CloseCommunications();
    }

    // Restores the file; the requests the drive was sent.
    int Restore()
    {
        m_line.TakeRequests();
        m_host.m_choice = {1, "Axis", m_home.File("axis.bk").c_str()};
        EXPECT_EQ(m_engine.RestoreDrive(), 1);
        EXPECT_TRUE(RunToEnd(m_engine, std::chrono::seconds(60)));
        return static_cast<int>(m_line.TakeRequests().size());
    }
    static std::string Line(int line, const std::string& error)
    {
        return "ERROR in line " + std::to_string(line) + " of backup file \"axis.bk\": " + error + ".\r\n";
    }

    TempDir m_home;
    SimulatedSerialDrive m_line;
    TestAppServices m_app;
    CCommManager m_comm;
    CLinkPortFactory m_factory{m_comm};
    CCommManagerLink m_link{m_comm};
    CDistManager m_dist{&m_link};
    FakeHost m_host;
    CAmpBackupTool m_engine{&m_host};
};

}  // namespace

// The drive stops answering after ten lines: the restore ends at the third line
// in a row that timed out (each tried three times by the port), not after every
// remaining line has waited out its own.
TEST_F(SerialLineBackupTest, ADriveThatFallsSilentEndsTheRestoreAfterARunOfTimeOuts)
{
    m_line.drive(1).answersLeft = 10;
    EXPECT_EQ(Restore(), 10 + 3 * 3);
    const std::string log = "Error log for restoring file \"axis.bk\":\r\n\r\n" +
                            Line(12, "Communications timed-out \"TLP 110\"") +
                            Line(13, "Communications timed-out \"TLP 111\"") +
                            Line(14, "Communications timed-out \"TLP 112\"; the drive left 3 requests in a row "
                                     "unanswered, so the restore stopped");
    EXPECT_EQ(m_engine.GetErrorLog().GetString(), log);
    // The error that stopped it first, what the drive holds now, then the whole log.
    const std::string last = Line(14, "Communications timed-out \"TLP 112\"; the drive left 3 requests in a row "
                                      "unanswered, so the restore stopped");
    const std::string left = "The drive now holds part of the backup: 10 lines up to line 11 reached it before the "
                             "restore stopped; the lines after that did not.";
    EXPECT_EQ(m_host.m_boxes, std::vector<CString>{("Restore failed. " + last.substr(0, last.size() - 2) + "\r\n" +
                                                    left + "\r\n\r\n" + log)
                                                       .c_str()});
    EXPECT_EQ(m_line.GetRegister(1, MnemonicToCode("TLP")).first, 109);
}

// Every answer fails its check: the restore ends at the third line in a row that came
// back damaged (each tried three times by the port), not after every line of the file
// has been tried in vain.
TEST_F(SerialLineBackupTest, AnswersThatAllFailTheirCheckEndTheRestoreAfterThreeLines)
{
    m_line.drive(1).corruptCheck = true;
    EXPECT_EQ(Restore(), 3 * 3);
    const std::string log = "Error log for restoring file \"axis.bk\":\r\n\r\n" + Line(2, "CRC error \"TLP 100\"") +
                            Line(3, "CRC error \"TLP 101\"") +
                            Line(4, "CRC error \"TLP 102\"; 3 requests in a row came back damaged, so the restore "
                                    "stopped");
    EXPECT_EQ(m_engine.GetErrorLog().GetString(), log);
    const std::string last =
        Line(4, "CRC error \"TLP 102\"; 3 requests in a row came back damaged, so the restore stopped");
    // The drive heard each of the three: it may hold them.
    const std::string left = "\r\nThe drive may now hold part of the backup: 3 lines up to line 4 may have reached it "
                             "before the restore stopped (their answers came back damaged or from another address); "
                             "the lines after that did not.";
    EXPECT_EQ(m_host.m_boxes, std::vector<CString>{("Restore failed. " + last.substr(0, last.size() - 2) + left +
                                                    "\r\n\r\n" + log)
                                                       .c_str()});
    EXPECT_EQ(m_line.GetRegister(1, MnemonicToCode("TLP")).first, 102);
}

// Answers that come back damaged, or from another address, from some line on: the drive
// heard those lines, so the partial restore's count takes them in, and it matches what
// the drive holds (each line writes its own value to the one register, so the register
// tells the last line that reached the drive), wherever the fault begins.
TEST_F(SerialLineBackupTest, APartialRestoreCountsTheLinesWhoseAnswersCameBackDamaged)
{
    const struct {
        int wholeAnswers;
        bool otherAddress;
    } cases[] = {{5, false}, {17, false}, {30, false}, {5, true}, {17, true}, {30, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.wholeAnswers) + (c.otherAddress ? " then another address" : " then damage"));
        auto& drive = m_line.drive(1);
        drive.wholeAnswersLeft = c.wholeAnswers;
        drive.corruptCheck = !c.otherAddress;
        drive.answerAs = c.otherAddress ? 5 : -1;
        m_host.m_boxes.clear();
        Restore();
        ASSERT_EQ(m_host.m_boxes.size(), 1u);
        const std::string box = m_host.m_boxes[0].GetString();
        // The lines the drive holds: file line n writes 100 + n - 2.
        const int lastHeld = m_line.GetRegister(1, MnemonicToCode("TLP")).first - 100 + 2;
        const int heldLines = lastHeld - 1;
        const std::string left = "The drive now holds part of the backup: " + std::to_string(c.wholeAnswers) +
                                 " lines up to line " + std::to_string(c.wholeAnswers + 1) +
                                 " reached it before the restore stopped, and " +
                                 std::to_string(heldLines - c.wholeAnswers) + " more up to line " +
                                 std::to_string(lastHeld) +
                                 " may have (their answers came back damaged or from another address); the lines "
                                 "after that did not.";
        EXPECT_NE(box.find(left), std::string::npos) << box;
        EXPECT_EQ(heldLines, c.wholeAnswers + 3) << "the three lines of the failing run reached the drive";
        drive.corruptCheck = false;
        drive.answerAs = -1;
        drive.wholeAnswersLeft = -1;
    }
}

// A drive set to another address answers every request whole, but from that address:
// the restore stops saying so, not blaming a damaged line.
TEST_F(SerialLineBackupTest, ADriveAnsweringFromAnotherAddressIsNamedSo)
{
    m_line.drive(1).answerAs = 5;
    EXPECT_EQ(Restore(), 3 * 3);
    const std::string log = m_engine.GetErrorLog().GetString();
    EXPECT_NE(log.find(Line(4, "Answer came from a drive at another address \"TLP 102\"; 3 requests in a row were "
                               "answered by a drive at another address (is the drive set to this address?), so the "
                               "restore stopped")),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("damaged"), std::string::npos) << log;
}

// The drive stops answering during a backup, which stops; the line is good again, and a
// backup started a moment later goes to the drive instead of being told it is off-line.
TEST_F(SerialLineBackupTest, ABackupRightAfterTheLineIsGoodAgainReachesTheDrive)
{
    m_host.m_programFolder = (std::string(KV_SOURCE_DIR) + "/resources/").c_str();
    m_line.SetRegister(1, MnemonicToCode("CS"), 21, 2);  // the configuration the program's templates cover
    m_line.drive(1).silent = true;
    m_host.m_choice = {1, "Axis", m_home.File("axis-copy.bk").c_str(), 0};
    ASSERT_EQ(m_engine.BackupDrive(), 1);
    ASSERT_TRUE(RunToEnd(m_engine, std::chrono::seconds(60)));
    ASSERT_EQ(m_host.m_boxes.size(), 1u);
    ASSERT_EQ(std::string(m_host.m_boxes[0]).rfind("Backup failed.", 0), 0u) << m_host.m_boxes[0];

    m_line.drive(1).silent = false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the user's moment, not a wait for a thread
    m_host.m_boxes.clear();
    ASSERT_EQ(m_engine.BackupDrive(), 1);
    ASSERT_TRUE(RunToEnd(m_engine, std::chrono::seconds(60)));
    EXPECT_EQ(m_host.m_boxes, std::vector<CString>{"Backup successfully created."});
}

// The adapter is pulled in the middle of the restore: the first line that finds
// the port gone ends it, saying so, instead of every later line failing in turn.
TEST_F(SerialLineBackupTest, APortThatHasGoneEndsTheRestoreAtOnce)
{
    m_line.UnplugAfter(10);
    EXPECT_LE(Restore(), 10);
    const std::string log = m_engine.GetErrorLog().GetString();
    const std::string head = "Error log for restoring file \"axis.bk\":\r\n\r\nERROR in line ";
    ASSERT_EQ(log.rfind(head, 0), 0u) << log;
    EXPECT_EQ(log.find("\r\n", head.size()), log.size() - 2) << "one error: " << log;
    EXPECT_NE(log.find("; the port of the drive link has gone, so the restore stopped.\r\n"), std::string::npos)
        << log;
    // One error: told once, with no log repeating it; every line before it reached the drive.
    const size_t error = log.find("ERROR in line ");
    const int failed = std::atoi(log.c_str() + error + 14);
    const std::string left = "\r\nThe drive now holds part of the backup: " + std::to_string(failed - 2) +
                             " lines up to line " + std::to_string(failed - 1) +
                             " reached it before the restore stopped; the lines after that did not.";
    EXPECT_EQ(m_host.m_boxes,
              std::vector<CString>{("Restore failed. " + log.substr(error, log.size() - 2 - error) + left).c_str()});
}
