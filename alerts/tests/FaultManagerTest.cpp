/*
 * Tests the fault manager's processing. Alerts posted with Post or PostFault stay pending until
 * ProcessPendingFaults. That pass fills the history, with one entry per alert and ids that keep
 * growing, and the summary, with one consolidated item per key, and it drives the status bar and
 * popups. Tests read the results back through GetHistory, GetSummary and the fixture's records of
 * popups, status text and beeps. They change behaviour by setting the manager's public option
 * fields between passes. The last test posts from several threads while the main thread processes,
 * to check that no alert is lost or reordered within a thread.
 */
#include <gtest/gtest.h>

#include <thread>

#include "AlertsTestSupport.h"
#include "testing/WaitFor.h"

namespace {

// Gathers the history's ids in iteration order, so that both trimming and order can be checked
// against one vector.
std::vector<int> HistoryIds(CFaultManager& manager)
{
    std::vector<int> ids;
    for (const CFaultLogItem& entry : manager.GetHistory())
        ids.push_back(entry.m_id);
    return ids;
}

struct ManagerTest : ::testing::Test, AlertsFixture {};

}  // namespace

// Levels 1 and 2 have their own names and colours, and 3 to 5 share "Alert". Every other level is
// "<Unknown level>" with colour 0.
TEST(FaultManagerTextTest, LevelNamesColoursAndTimeText)
{
    struct Case {
        int level;
        const char* name;
        COLORREF color;
    };
    const Case cases[] = {{0, "<Unknown level>", 0},  {1, "Message", 0xC42020}, {2, "Warning", 0x0060A0},
                          {3, "Alert", 0x0000C0},     {4, "Alert", 0x0000C0},    {5, "Alert", 0x0000C0},
                          {6, "<Unknown level>", 0}, {255, "<Unknown level>", 0}};
    for (const Case& c : cases) {
        CString name;
        // color starts at 1, so an expected 0 proves the call writes 0 for unknown levels rather
        // than leaving the value as it was.
        COLORREF color = 1;
        CFaultManager::GetFaultLevelInfo(c.level, name, color);
        EXPECT_EQ(std::string(name), c.name) << c.level;
        EXPECT_EQ(color, c.color) << c.level;
    }
    SYSTEMTIME time{};
    time.wHour = 7;
    time.wMinute = 5;
    time.wSecond = 9;
    time.wMilliseconds = 42;
    // Hours, minutes and seconds are padded to two digits and milliseconds to three: 7, 5, 9, 42
    // gives "07:05:09.042".
    EXPECT_EQ(std::string(CFaultManager::FormatFaultTime(time)), "07:05:09.042");
}

TEST_F(ManagerTest, AlertsOfOneKeyAreCountedInOneSummaryItem)
{
    Post("A", 2, 0, "first");
    Post("B", 1, 0, "other");
    manager.ProcessPendingFaults();
    SYSTEMTIME later{};
    later.wHour = 13;
    // Alerts posted after this carry hour 13, as the summary's time check shows.
    kvtest::SetLocalTime(&later);
    Post("A", 3, 0, "higher");  // raises level and time
    Post("A", 1, 0, "lower");   // only replaces the text
    manager.ProcessPendingFaults();

    // History keeps one entry per alert, in posting order, with ids 1 to 4.
    EXPECT_EQ(HistoryIds(manager), (std::vector<int>{1, 2, 3, 4}));
    CConsolidatedFaultItem* a = manager.GetSummary().Find("A");
    ASSERT_NE(a, nullptr);
    // For A, levels 2, 3 and 1 give a count of 3. The level is the highest, 3, and the time is
    // that of the level-3 alert. The text is that of the last alert, even though it was lower.
    EXPECT_EQ(a->m_count, 3);
    EXPECT_EQ(a->m_level, 3);
    EXPECT_EQ(a->m_time.wHour, 13);
    EXPECT_EQ(std::string(a->m_text), "lower");
    EXPECT_EQ(a->m_id, 1) << "the id of the key's first history entry";
    EXPECT_EQ(a->m_changed, 1);
    EXPECT_EQ(manager.GetSummary().Find("B")->m_count, 1);
    EXPECT_EQ(manager.GetSummary().GetCount(), 2);
}

// The pane reads "[time](count):text", with the newest alert's text and the number of
// unacknowledged alerts. Beeps come only for a key that differs from the last one shown.
TEST_F(ManagerTest, StatusBarShowsTheNewestAlertOnceWithTheUnacknowledgedCount)
{
    Post("K", 3, kFaultStatusBar, "one");
    Post("K", 3, kFaultStatusBar, "two");
    manager.ProcessPendingFaults();
    EXPECT_EQ(host.LastStatus(), "[12:34:56.789](2):two");
    EXPECT_EQ(host.beeps, 0) << "the second alert repeated the first's key";
    EXPECT_EQ(manager.IsAlertShown(), 1);

    manager.ProcessPendingFaults();  // nothing new: the alert has been shown
    EXPECT_EQ(host.LastStatus(), "[12:34:56.789](2):two");
    Post("L", 2, kFaultStatusBar, "new key");
    manager.ProcessPendingFaults();
    EXPECT_EQ(host.beeps, 1);
    Post("L", 2, kFaultStatusBar, "same key");
    manager.ProcessPendingFaults();
    EXPECT_EQ(host.beeps, 1) << "a repeated key is silent";

    // "Clear Alert": the pane goes back and the next alert of the key beeps again.
    manager.RequestStatusRefresh();
    manager.ClearLastStatusKey();
    manager.ProcessPendingFaults();
    EXPECT_EQ(host.LastStatus(), "No new alerts");
    EXPECT_EQ(manager.IsAlertShown(), 0);
    Post("L", 2, kFaultStatusBar, "again");
    manager.ProcessPendingFaults();
    EXPECT_EQ(host.beeps, 2);

    Post("M", 2, 0, "not for the status bar");
    // With status-bar alerts disabled, a refresh writes an empty pane, even with an alert pending.
    manager.m_enableStatusBarFaults = 0;
    manager.RequestStatusRefresh();
    manager.ProcessPendingFaults();
    EXPECT_EQ(host.LastStatus(), "");
}

TEST_F(ManagerTest, PopupsOpenOncePerKeyOnScreenAndObeySuppression)
{
    // An alert of the key on screen raises no second popup but is still counted.
    onPopup = [this] {
        onPopup = nullptr;
        Post("P", 4, kFaultPopup, "while open");
    };
    Post("P", 4, kFaultPopup, "first");
    manager.ProcessPendingFaults();
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0].level, 4);
    EXPECT_EQ(popups[0].text, "first");
    manager.ProcessPendingFaults();
    EXPECT_EQ(popups.size(), 1u);
    // The second P alert raised no popup, because a P popup was open, but it still counts in the
    // summary: 2.
    EXPECT_EQ(manager.GetSummary().Find("P")->m_count, 2);

    // The user ticks "Suppress this alert": no later popup of that key.
    popupAnswer = 1;
    Post("Q", 3, kFaultPopup);
    Post("Q", 3, kFaultPopup);
    manager.ProcessPendingFaults();
    EXPECT_EQ(popups.size(), 2u);
    EXPECT_EQ(manager.GetSummary().IsSuppressed("Q"), 1);

    // "Suppress repeated alerts": every first popup suppresses its key.
    popupAnswer = 0;
    // This option presets the suppress box on each first popup of a key. The second R then raises
    // none, so there are three popups in total.
    manager.m_suppressRepeatedPopupFaults = 1;
    Post("R", 3, kFaultPopup);
    Post("R", 3, kFaultPopup);
    manager.ProcessPendingFaults();
    EXPECT_EQ(popups.size(), 3u);
    EXPECT_EQ(popups.back().suppressPreset, 1);

    manager.ResetSuppressed();
    manager.m_suppressRepeatedPopupFaults = 0;
    Post("Q", 3, kFaultPopup);
    manager.ProcessPendingFaults();
    EXPECT_EQ(popups.size(), 4u) << "reset: the key pops up again";

    manager.m_enablePopupFaults = 0;
    Post("S", 3, kFaultPopup);
    manager.ProcessPendingFaults();
    EXPECT_EQ(popups.size(), 4u);
}

// Keys in the suppressed list before any alert arrives block the key's first popup, and the
// summary marks the key suppressed.
TEST_F(ManagerTest, StoredSuppressionsHoldFromTheFirstAlert)
{
    manager.GetSuppressedKeys().AddTail("STORED");
    Post("STORED", 5, kFaultPopup);
    Post("OTHER", 5, kFaultPopup);
    manager.ProcessPendingFaults();
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0].text, "OTHER");
    EXPECT_EQ(manager.GetSummary().IsSuppressed("STORED"), 1);
}

TEST_F(ManagerTest, HistoryKeepsTheNewestWithinTheLimitAndIdsNeverRepeat)
{
    manager.m_maxDisplayFaults = 3;
    for (int i = 0; i < 5; ++i)
        Post("K", 2, 0);
    manager.ProcessPendingFaults();
    // With a limit of 3 and five alerts, history keeps the newest ids 3, 4 and 5. The summary
    // still counts all 5.
    EXPECT_EQ(HistoryIds(manager), (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(manager.GetSummary().Find("K")->m_count, 5);

    manager.ClearAll();
    EXPECT_TRUE(manager.GetHistory().IsEmpty());
    EXPECT_TRUE(manager.GetSummary().IsEmpty());
    Post("K", 2, 0);
    manager.ProcessPendingFaults();
    // ClearAll empties both lists but does not reset the id counter, so the next alert gets 6.
    EXPECT_EQ(HistoryIds(manager), (std::vector<int>{6}));

    // A limit below 1 from a damaged settings file keeps the newest entry.
    for (int limit : {0, -5}) {
        manager.m_maxDisplayFaults = limit;
        Post("K", 2, 0);
        Post("K", 2, 0);
        manager.ProcessPendingFaults();
        EXPECT_EQ(manager.GetHistory().GetCount(), 1) << limit;
    }
}

// Removing with TRUE only removes acknowledged items, while FALSE removes them regardless.
// Acknowledging a summary item acknowledges all of its key's history entries. Removing a summary
// item also removes those entries.
TEST_F(ManagerTest, AcknowledgingAndRemovingByIdAndKey)
{
    for (const char* key : {"A", "B", "A", "A"})
        Post(key, 3, 0);
    manager.ProcessPendingFaults();  // ids 1..4; A has 1, 3, 4

    manager.SetLogItemAcknowledged(3, 1);
    EXPECT_EQ(manager.GetHistory().FindById(3)->m_acknowledged, 1);
    EXPECT_EQ(manager.GetHistory().FindById(3)->m_changed, 1);
    manager.SetLogItemAcknowledged(99, 1);  // unknown: nothing

    manager.RemoveLogItem(1, TRUE);  // not acknowledged: stays
    EXPECT_NE(manager.GetHistory().FindById(1), nullptr);
    manager.RemoveLogItem(3, TRUE);
    EXPECT_EQ(manager.GetHistory().FindById(3), nullptr);
    // Removing history entry 3 lowers A's summary count from 3 to 2.
    EXPECT_EQ(manager.GetSummary().Find("A")->m_count, 2);

    const int summaryId = manager.GetSummary().Find("A")->m_id;
    manager.SetSummaryItemAcknowledged(summaryId, 1);
    EXPECT_EQ(manager.GetSummary().Find("A")->m_summaryAcknowledged, 1);
    EXPECT_EQ(manager.GetHistory().FindById(1)->m_acknowledged, 1);
    EXPECT_EQ(manager.GetHistory().FindById(4)->m_acknowledged, 1);
    EXPECT_EQ(manager.GetHistory().FindById(2)->m_acknowledged, 0);

    manager.RemoveSummaryItem("B", TRUE);  // B not acknowledged
    EXPECT_NE(manager.GetSummary().Find("B"), nullptr);
    manager.RemoveSummaryItem("A", TRUE);
    EXPECT_EQ(manager.GetSummary().Find("A"), nullptr);
    EXPECT_EQ(HistoryIds(manager), (std::vector<int>{2}));
    EXPECT_EQ(manager.GetSummary().FindById(summaryId), nullptr);

    // The last alert of a key released removes its summary item.
    manager.RemoveLogItem(2, FALSE);
    EXPECT_TRUE(manager.GetSummary().IsEmpty());
    EXPECT_TRUE(manager.GetHistory().IsEmpty());
}

TEST_F(ManagerTest, PausedProcessingKeepsAlertsPending)
{
    // While paused, processing leaves the alert pending and shows nothing. After unpausing, the
    // next pass handles it.
    manager.SetPaused(1);
    Post("K", 3, kFaultStatusBar | kFaultPopup);
    manager.ProcessPendingFaults();
    EXPECT_EQ(manager.GetPendingCount(), 1);
    EXPECT_TRUE(popups.empty());
    manager.SetPaused(0);
    manager.ProcessPendingFaults();
    EXPECT_EQ(manager.GetPendingCount(), 0);
    EXPECT_EQ(popups.size(), 1u);
}

TEST_F(ManagerTest, AlertsPostedFromManyThreadsAreAllProcessedInEachThreadsOrder)
{
    constexpr int kThreads = 4;
    constexpr int kEach = 500;
    // 4 × 500 = 2000 alerts, and the limit is raised to match so that trimming cannot hide a lost
    // alert.
    manager.m_maxDisplayFaults = kThreads * kEach;
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t) {
        posters.emplace_back([this, t] {
            for (int i = 0; i < kEach; ++i) {
                CString key, text;
                key.Format("T%d", t);
                text.Format("%d", i);
                manager.PostFault(key, text, 2, 0);
            }
        });
    }
    // The main thread processes while the posters are still posting, for up to 20 s, until all
    // 2000 entries are in the history.
    const bool drained = WaitFor([this] {
        manager.ProcessPendingFaults();
        return manager.GetHistory().GetCount() == kThreads * kEach;
    }, std::chrono::seconds(20));
    // The threads are joined before ASSERT_TRUE, because a fatal failure that returned with
    // joinable threads would end the program through std::terminate.
    for (std::thread& poster : posters)
        poster.join();
    ASSERT_TRUE(drained);
    std::vector<int> next(kThreads, 0);
    for (const CFaultLogItem& entry : manager.GetHistory()) {
        // The key is "T" followed by one digit, which holds because there are fewer than 10
        // threads. Each thread's texts must appear as 0, 1, 2 and so on.
        const int t = entry.m_key.GetAt(1) - '0';
        EXPECT_EQ(std::atoi(entry.m_text), next[static_cast<size_t>(t)]) << "thread " << t;
        ++next[static_cast<size_t>(t)];
    }
    EXPECT_EQ(next, std::vector<int>(kThreads, kEach));
}
