/*
 * Tests how the fault manager writes its CSV alert log, reports a log it cannot open, and keeps
 * its options and suppressed keys in an INI file inside a temporary home folder. Each test sets
 * the manager's public fields, opens the log through LogTo, posts alerts through the fixture and
 * then calls ProcessPendingFaults before it checks the file, the popups or the message boxes.
 * Settings go through the profile-string calls on the section "FAULT MANAGER", so a test can plant
 * or delete a key directly and see what the manager's load and save methods make of it.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "AlertsTestSupport.h"
#include "platform/core/IniFile.h"
#include "testing/TempDir.h"

namespace {

// gtest builds a new fixture for each test, so each test gets its own TempDir and its own settings
// file and logs.
struct LogFileTest : ::testing::Test, AlertsFixture {
    std::string Settings() const { return home.File("kvsettings.ini"); }
    void Write(const char* key, const char* value) const
    {
        WritePrivateProfileString("FAULT MANAGER", key, value, Settings().c_str());
    }
    std::string Read(const char* key) const
    {
        // The buffer is zero-filled so the result is terminated even if nothing is copied. The
        // default "<missing>" lets a deleted key be told apart from an empty value, which the
        // saved suppression list checks rely on.
        char buffer[1000] = {};
        GetPrivateProfileString("FAULT MANAGER", key, "<missing>", buffer, sizeof buffer, Settings().c_str());
        return buffer;
    }
    std::vector<std::string> Keys()
    {
        std::vector<std::string> keys;
        // Converting to std::string lets a whole key list be compared with one EXPECT_EQ and
        // printed when it fails.
        for (const CString& key : manager.GetSuppressedKeys())
            keys.push_back(std::string(key));
        return keys;
    }
    // Enables logging, sets the path and whether opening empties the file (1) or appends to it
    // (0), and requires OpenLogFile to return 1. A failing ASSERT here ends only this helper, not
    // the calling test.
    void LogTo(const std::string& path, int deleteAtStartup)
    {
        manager.m_enableFaultFileLogging = 1;
        manager.m_faultLogFilePath = path.c_str();
        manager.m_deleteLogFileAtStartup = deleteAtStartup;
        ASSERT_EQ(manager.OpenLogFile(), 1);
    }

    TempDir home;
};

}  // namespace

// Each alert becomes one CRLF-ended line: the time, the text in quotes with inner quotes doubled
// (Drive said "stop" becomes "Drive said ""stop"""), and the quoted level name. Level 9 has no
// name, so it is written as "<Unknown level>".
TEST_F(LogFileTest, EachProcessedAlertIsOneLine)
{
    const std::string path = home.File("AlertLog.csv");
    LogTo(path, 1);
    Post("K", 3, 0, "Drive said \"stop\"");
    Post("M", 1, 0, "Just so you know");
    Post("U", 9, 0, "odd");
    manager.ProcessPendingFaults();
    EXPECT_EQ(home.Read("AlertLog.csv"),
              "12:34:56.789, \"Drive said \"\"stop\"\"\", \"Alert\"\r\n"
              "12:34:56.789, \"Just so you know\", \"Message\"\r\n"
              "12:34:56.789, \"odd\", \"<Unknown level>\"\r\n");
}

// With the flag at 0 the old line stays and the new alert follows it. Reopening with 1 empties the
// file at once, before any alert is processed.
TEST_F(LogFileTest, OpeningEmptiesOrAppendsAsSet)
{
    home.Write("log.csv", "old line\r\n");
    LogTo(home.File("log.csv"), 0);
    Post("K", 2, 0, "appended");
    manager.ProcessPendingFaults();
    EXPECT_EQ(home.Read("log.csv"), "old line\r\n12:34:56.789, \"appended\", \"Warning\"\r\n");
    LogTo(home.File("log.csv"), 1);
    EXPECT_EQ(home.Read("log.csv"), "");
}

// A pipe at the log's name is refused at once: opened for writing it would wait for a reader.
TEST_F(LogFileTest, AFileThatCannotBeOpenedRaisesItsOwnPopupAlert)
{
    // mkfifo creates a named pipe with owner read and write permission. The test cannot run
    // without it, so the test stops if it fails.
    ASSERT_EQ(mkfifo(home.File("pipe.csv").c_str(), 0600), 0);
    // The four paths are an empty path, a missing folder, a pipe and a folder. Each popup must
    // begin with "Could not open alert log file" and contain the case's own reason.
    const std::pair<std::string, std::string> cases[] = {
        {std::string(), "Could not open alert log file"},
        {home.File("no/such/folder/log.csv"), "cannot be opened (No such file or directory)."},
        {home.File("pipe.csv"), "pipe.csv\" is not a file but a device, pipe or socket: it cannot be an alert log."},
        {home.path(), "\" is a folder, not an alert log."},
    };
    for (const auto& [path, told] : cases) {
        manager.m_faultLogFilePath = path.c_str();
        EXPECT_EQ(manager.OpenLogFile(), 0) << path;
        EXPECT_FALSE(manager.IsLogFileOpen());
        // The popup list is cleared so that the one popup counted is the one raised by this failed
        // open. ClearAll at the end of the loop keeps the OPEN_FAULT_LOG_FILE summary item of one
        // case from satisfying the next.
        popups.clear();
        manager.ProcessPendingFaults();
        ASSERT_EQ(popups.size(), 1u) << path;
        EXPECT_EQ(popups[0].text.rfind("Could not open alert log file", 0), 0u) << popups[0].text;
        EXPECT_NE(popups[0].text.find(told), std::string::npos) << popups[0].text;
        EXPECT_EQ(popups[0].level, 2);
        ASSERT_NE(manager.GetSummary().Find("OPEN_FAULT_LOG_FILE"), nullptr);
        manager.ClearAll();
    }
    // No log is open after the last failed open, so LogFault writes nothing and returns 0.
    EXPECT_EQ(manager.LogFault(CFaultItem()), 0);
}

// The limit is counted in units of 1,000,000 bytes, so 1,000,001 bytes is one byte over 1 MB. Two
// alerts in one pass and a third after a reopen give a single box: the warning is neither repeated
// per write nor reset by opening the file again.
TEST_F(LogFileTest, TheSizeWarningComesOnceWhenTheFilePassesTheLimit)
{
    home.Write("big.csv", std::string(1000001, 'x'));
    LogTo(home.File("big.csv"), 0);
    manager.m_enableLogFileSizeWarning = 1;
    manager.m_maxLogFileSizeMB = 1;
    Post("K", 2, 0);
    Post("K", 2, 0);
    manager.ProcessPendingFaults();
    LogTo(home.File("big.csv"), 0);  // reopening does not warn again
    Post("K", 2, 0);
    manager.ProcessPendingFaults();
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0], "WARNING: Alert log file has exceeded 1MB.");
}

TEST_F(LogFileTest, LargeLimitsDoNotWrapAround)
{
    // 4295 MB is past 32 bits: wrapped, it would be 32 704 bytes.
    home.Write("log.csv", std::string(40000, 'x'));
    LogTo(home.File("log.csv"), 0);
    manager.m_enableLogFileSizeWarning = 1;
    // 4295 × 1,000,000 = 4,295,000,000, which is past 2^32 = 4,294,967,296. The 40,000-byte file
    // is larger than the wrapped remainder but far below the real limit, so an empty box list
    // shows the product was not wrapped.
    manager.m_maxLogFileSizeMB = 4295;
    Post("K", 2, 0);
    manager.ProcessPendingFaults();
    EXPECT_TRUE(host.boxes.empty());
}

// Keys that are not in the file load as the defaults 100, 0 and 100. After SaveSettings, a fresh
// CFaultManager reads back both the fields changed in memory and those that only came from the
// earlier load.
TEST_F(LogFileTest, SettingsReadDefaultsAndWriteBack)
{
    manager.LoadSettings(Settings().c_str());
    EXPECT_EQ(manager.m_maxDisplayFaults, 100);
    EXPECT_EQ(manager.m_enableFaultFileLogging, 0);
    EXPECT_EQ(manager.m_maxLogFileSizeMB, 100);
    Write("MaxDisplayFaults", "25");
    Write("FaultLogFilePath", "/tmp/alerts.csv");
    Write("EnableLogFileSizeWarning", "1");
    manager.LoadSettings(Settings().c_str());
    EXPECT_EQ(manager.m_maxDisplayFaults, 25);
    EXPECT_EQ(std::string(manager.m_faultLogFilePath), "/tmp/alerts.csv");
    EXPECT_EQ(manager.m_enableLogFileSizeWarning, 1);

    manager.m_colorCodeFaults = 0;
    manager.m_maxLogFileSizeMB = 7;
    EXPECT_TRUE(manager.SaveSettings(Settings().c_str()));
    CFaultManager other;
    other.LoadSettings(Settings().c_str());
    EXPECT_EQ(other.m_colorCodeFaults, 0);
    EXPECT_EQ(other.m_maxLogFileSizeMB, 7);
    EXPECT_EQ(other.m_maxDisplayFaults, 25);
    EXPECT_EQ(std::string(other.m_faultLogFilePath), "/tmp/alerts.csv");
}

// Empty pieces between bars are skipped. A missing key loads as the single placeholder "NONE".
TEST_F(LogFileTest, SuppressedKeysAreReadFromTheirBarList)
{
    struct Case {
        const char* stored;  // null: the key is missing
        std::vector<std::string> keys;
    };
    const Case cases[] = {
        {"A|B|", {"A", "B"}},
        {"A||B", {"A", "B"}},
        {"|A|", {"A"}},
        {nullptr, {"NONE"}},
    };
    for (const Case& c : cases) {
        if (c.stored)
            Write("SuppressedFaults", c.stored);
        else
            WritePrivateProfileString("FAULT MANAGER", "SuppressedFaults", nullptr, Settings().c_str());
        // The load returns 1 even when the key is missing. Each load replaces the list rather than
        // adding to it, since "|A|" after "A||B" leaves only A.
        EXPECT_EQ(manager.LoadSuppressedFaults(Settings().c_str()), 1);
        EXPECT_EQ(Keys(), c.keys) << (c.stored ? c.stored : "<missing>");
    }
}

TEST_F(LogFileTest, SuppressedKeysOutliveTheirRunAndAnOpenOfTheLink)
{
    Write("SuppressedFaults", "OLD|");
    manager.LoadSuppressedFaults(Settings().c_str());
    // With popupAnswer at 1 the popup is answered as "suppress this alert", so NEW joins the list.
    popupAnswer = 1;
    Post("NEW", 3, kFaultPopup);
    manager.ProcessPendingFaults();
    manager.ClearAll();  // communications opened again
    ASSERT_TRUE(manager.SaveSuppressedFaults(Settings().c_str()));
    // The save writes the keys in the order they were added, each followed by a bar. It keeps keys
    // from the file that never arrived this run and keeps NEW through ClearAll.
    EXPECT_EQ(Read("SuppressedFaults"), "OLD|NEW|") << "OLD never came this run; NEW came before the open";

    popups.clear();
    Post("NEW", 3, kFaultPopup);
    manager.ProcessPendingFaults();
    EXPECT_TRUE(popups.empty()) << "still suppressed after the open";

    // ResetSuppressed empties the list, and the save then writes an empty value rather than
    // deleting the key.
    manager.ResetSuppressed();
    manager.SaveSuppressedFaults(Settings().c_str());
    EXPECT_EQ(Read("SuppressedFaults"), "");

    // The placeholder of a missing list is never written back as a key.
    WritePrivateProfileString("FAULT MANAGER", "SuppressedFaults", nullptr, Settings().c_str());
    manager.LoadSuppressedFaults(Settings().c_str());
    manager.SaveSuppressedFaults(Settings().c_str());
    EXPECT_EQ(Read("SuppressedFaults"), "");
}
