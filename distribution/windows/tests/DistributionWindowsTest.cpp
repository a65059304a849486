// The distribution monitor and the parameter test window on the demo link.
#include <algorithm>
#include <map>

#include <gtest/gtest.h>

#include "comm/link/CommManager.h"
#include "distribution/CommManagerLink.h"
#include "distribution/DistManager.h"
#include "distribution/parameters/GlobalParameterKinds.h"
#include "distribution/parameters/GlobalParameterTable.h"
#include "distribution/windows/MonitorDistributionCenterDlg.h"
#include "distribution/windows/TestGlobalParamsDlg.h"
#include "framework/tests/SampleDriveDlg.h"
#include "framework/tests/TestFrame.h"
#include "platform/core/MessageBox.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/UserInput.h"
#include "platform/ui/WinApp.h"
#include "testing/DemoEngine.h"
#include "testing/TempDir.h"
#include "testing/TestAppServices.h"
#include "testing/WindowShot.h"

namespace {

// SetUp opens the demo engine, builds a parameter table with drives 1 and 2, registers the sample
// and GLOBALPARAMS windows, and starts the frame's ticks. TearDown undoes these steps in reverse
// order, closing the engine last.
class DistributionWindowsTest : public ::testing::Test, protected DemoEngine {
protected:
    void SetUp() override
    {
        Open();
        m_table.SetDistManager(&m_dist);
        m_table.AddDrive(1);
        m_table.AddDrive(2);
        m_frame.m_list.Initialise(&m_table);
        CSampleDriveDlg::Register(m_frame.m_registry);
        m_frame.m_registry.RegisterGui("GLOBALPARAMS", RUNTIME_CLASS(CTestGlobalParamsDlg),
                                       kFamilyKreln | kFamilyTavro, 0);
        m_frame.StartTicking();
        AfxTakeScriptedMessageLog();
    }
    void TearDown() override
    {
        m_frame.StopTicking();
        m_frame.DestroyAllWindows();
        m_table.RemoveAllDrives();
        Close();
    }
    // Pumps messages until the condition holds, for at most 10000 ms. It returns false on timeout.
    static bool Wait(const std::function<bool()>& condition) { return AfxPumpMessagesUntil(condition, 10000); }
    // Collects one column's texts in row order, so callers can count or sort them.
    static std::vector<CString> Column(CListCtrl* list, int column)
    {
        std::vector<CString> texts;
        for (int row = 0; row < list->GetItemCount(); ++row)
            texts.push_back(list->GetItemText(row, column));
        return texts;
    }

    CGlobalParameterTable m_table;
    TestFrame m_frame;
};

}  // namespace

TEST_F(DistributionWindowsTest, MonitorShowsJobsAndTheirReceivers)
{
    // Both windows start on drive 1, and the second is then switched to drive 2, giving each drive
    // one window.
    auto* first = static_cast<CSampleDriveDlg*>(m_frame.m_registry.CreateGui(kSampleWindowName, nullptr, 1));
    auto* second = static_cast<CSampleDriveDlg*>(m_frame.m_registry.CreateGui(kSampleWindowName, nullptr, 1));
    ASSERT_TRUE(first && second);
    second->SelectDrive(2);

    // Lives on the stack. Its destructor withdraws the queue from m_dist when the test ends.
    CMonitorDistributionCenterDlg monitor(m_dist);
    ASSERT_TRUE(monitor.ShowMonitor());
    auto* queries = static_cast<CListCtrl*>(monitor.GetDlgItem(CMonitorDistributionCenterDlg::kQueriesListId));
    auto* sinks = static_cast<CListCtrl*>(monitor.GetDlgItem(CMonitorDistributionCenterDlg::kSinksListId));
    // The five columns inserted by OnInitDialog.
    ASSERT_EQ(queries->GetColumnCount(), 5);
    // The main window's timer publishes; here the wait does.
    const auto publishUntil = [&](const std::function<bool()>& condition) {
        return Wait([&] {
            // A publication on every pump round. Since the monitor redraws at most every
            // kRefreshSeconds, conditions become true only after several rounds.
            m_dist.PublishMonitorSnapshot();
            return condition();
        });
    };
    // Six jobs are expected, three per drive, which the address counts below confirm.
    ASSERT_TRUE(publishUntil([&] { return queries->GetItemCount() == 6; })) << queries->GetItemCount();
    std::vector<CString> addresses = Column(queries, 0);
    EXPECT_EQ(std::count(addresses.begin(), addresses.end(), "1"), 3);
    EXPECT_EQ(std::count(addresses.begin(), addresses.end(), "2"), 3);
    const std::vector<CString> commands = Column(queries, 1);
    // One status-word job per drive.
    EXPECT_EQ(std::count(commands.begin(), commands.end(), CodeToMnemonic(kStatusWordCode)), 2);
    // Takes the first status-word row, whichever drive it belongs to.
    int statusRow = -1;
    for (int row = 0; row < queries->GetItemCount() && statusRow < 0; ++row)
        if (commands[static_cast<size_t>(row)] == CodeToMnemonic(kStatusWordCode))
            statusRow = row;
    // Column 2 reads "period / interval". The wait ends once the period shows as 200, whatever the
    // interval.
    ASSERT_TRUE(publishUntil([&] { return queries->GetItemText(statusRow, 2).Find("200 / ") == 0; }));
    // Column 3 holds round trip and overhead separated by " / ".
    EXPECT_NE(queries->GetItemText(statusRow, 3).Find(" / "), -1);

    // Checked before any selection, while the monitor is still in Selected mode.
    EXPECT_EQ(sinks->GetItemCount(), 0) << "Selected queries, nothing selected";
    // Selecting the row raises LVN_ITEMCHANGED, whose handler redraws the receivers from the kept
    // snapshot.
    queries->SetItemState(statusRow, LVIS_SELECTED, LVIS_SELECTED);
    // The window and the open-window list's drive-state source share the status poll.
    ASSERT_TRUE(publishUntil([&] { return sinks->GetItemCount() == 2; }));
    // Sorted because the receiver rows follow map order rather than any fixed order.
    std::vector<CString> receivers = Column(sinks, 2);
    std::sort(receivers.begin(), receivers.end());
    EXPECT_EQ(receivers, (std::vector<CString>{"Drive State", "Sample Drive"}));
    for (int row = 0; row < 2; ++row) {
        // Each receiver row shows the job's 200 ms update time and the job's drive address.
        EXPECT_EQ(sinks->GetItemText(row, 3), "200");
        EXPECT_EQ(sinks->GetItemText(row, 0), queries->GetItemText(statusRow, 0));
    }

    // Each window's three polls and the two status polls of each drive.
    kvtest::Click(monitor.GetDlgItem(CMonitorDistributionCenterDlg::kAllRadioId));
    // Three polls for each of two windows, plus two status polls for each of two drives, make 3 ×
    // 2 + 2 × 2 = 10 receivers.
    ASSERT_TRUE(publishUntil([&] { return sinks->GetItemCount() == 10; }));
    Screenshot(&monitor, "distribution-monitor");

    // A window that closes takes its jobs and rows with it.
    second->DestroyWindow();
    // Only drive 1's three jobs remain. Its receivers are the first window's three polls and drive
    // 1's two status polls, giving 5.
    ASSERT_TRUE(publishUntil([&] { return queries->GetItemCount() == 3 && sinks->GetItemCount() == 5; }));
    addresses = Column(queries, 0);
    // All three remaining jobs carry drive 1's address.
    EXPECT_EQ(std::count(addresses.begin(), addresses.end(), "1"), 3);
}

// The Act columns show an interval only once one was measured: a job's time between two of its
// answers, near its period as a rule (one late answer may bring the next one early, so the median
// of what a row shows is judged), and a receiver's time between two deliveries, never under its own.
TEST_F(DistributionWindowsTest, MonitorShowsOnlyMeasuredIntervals)
{
    // A single window on drive 1, giving the three jobs and five receivers awaited below.
    ASSERT_NE(m_frame.m_registry.CreateGui(kSampleWindowName, nullptr, 1), nullptr);
    CMonitorDistributionCenterDlg monitor(m_dist);
    ASSERT_TRUE(monitor.ShowMonitor());
    auto* queries = static_cast<CListCtrl*>(monitor.GetDlgItem(CMonitorDistributionCenterDlg::kQueriesListId));
    auto* sinks = static_cast<CListCtrl*>(monitor.GetDlgItem(CMonitorDistributionCenterDlg::kSinksListId));
    // All mode shows every receiver without selecting any row.
    kvtest::Click(monitor.GetDlgItem(CMonitorDistributionCenterDlg::kAllRadioId));
    // Each job must show this many measured interval values before the wait may end.
    constexpr size_t kShownPerJob = 5;
    struct Shown {
        double period = 0;
        CString last;
        std::vector<double> intervals;
    };
    // Keyed by address and command text, so a job is followed across rows even if its row moves.
    std::map<std::string, Shown> jobs;
    std::vector<std::string> wrong;
    const bool measured = AfxPumpMessagesUntil(
        [&] {
            m_dist.PublishMonitorSnapshot();
            bool all = queries->GetItemCount() == 3 && sinks->GetItemCount() == 5;
            for (int row = 0; row < queries->GetItemCount(); ++row) {
                // Splits "period / interval" at " / ": the left part is the period and the right
                // part is the shown interval.
                const CString text = queries->GetItemText(row, 2);
                const int slash = text.Find(" / ");
                const CString act = text.Mid(slash + 3);
                Shown& job = jobs[std::string(queries->GetItemText(row, 0)) + " " + queries->GetItemText(row, 1).GetString()];
                job.period = atof(text.Left(slash));
                // A value is recorded only when the text changes and is measured. Two equal
                // intervals in a row therefore count once.
                if (act != job.last && act != CMonitorDistributionCenterDlg::kNoInterval)
                    job.intervals.push_back(atof(act));
                job.last = act;
                // The wait ends only when every job has reached kShownPerJob values and the row
                // counts match.
                all = all && job.intervals.size() >= kShownPerJob;
            }
            for (int row = 0; row < sinks->GetItemCount(); ++row) {
                const CString period = sinks->GetItemText(row, 3);
                const CString act = sinks->GetItemText(row, 4);
                // A receiver still showing kNoInterval keeps the wait going.
                if (act == CMonitorDistributionCenterDlg::kNoInterval) {
                    all = false;
                } else if (atof(act) < atof(period)) {
                    wrong.push_back(std::string(sinks->GetItemText(row, 2)) + " " + period.GetString() + " / " +
                                    act.GetString());
                }
            }
            return all;
        },
        20000);
    EXPECT_TRUE(measured) << "every row comes to measured intervals";
    for (auto& [name, job] : jobs) {
        if (job.intervals.empty())
            continue;
        // nth_element puts the middle value at index size / 2. For five values that is index 2,
        // the third smallest. For an even count it is the upper of the two middle values.
        std::nth_element(job.intervals.begin(), job.intervals.begin() + job.intervals.size() / 2, job.intervals.end());
        const double median = job.intervals[job.intervals.size() / 2];
        // For example, a 200 ms job passes only with a median of at least 180.
        if (median < 0.9 * job.period)
            wrong.push_back(name + " " + std::to_string(job.period) + " / median " + std::to_string(median));
    }
    // Both kinds of failure are gathered in wrong, so a single comparison reports them all
    // together.
    EXPECT_EQ(wrong, std::vector<std::string>{});
}

TEST_F(DistributionWindowsTest, ParameterWindowListsItsRowsInOrderWithValues)
{
    // Opens the parameter window on drive 1.
    auto* dlg = static_cast<CTestGlobalParamsDlg*>(m_frame.m_registry.CreateGui("GLOBALPARAMS", nullptr, 1));
    ASSERT_NE(dlg, nullptr);
    auto* list = static_cast<CListCtrl*>(dlg->GetDlgItem(CTestGlobalParamsDlg::kListId));
    int count = 0;
    // RowIds sets count to the number of ids in the returned array.
    const int* ids = CTestGlobalParamsDlg::RowIds(count);
    ASSERT_EQ(list->GetItemCount(), 33);
    ASSERT_EQ(count, 33);
    EXPECT_EQ(list->GetItemText(0, 0), "A2E_VEL_GAIN");
    EXPECT_EQ(list->GetItemText(12, 0), "MDL14");
    EXPECT_EQ(list->GetItemText(13, 0), "TSC");
    EXPECT_EQ(list->GetItemText(23, 0), "VER");
    EXPECT_EQ(list->GetItemText(32, 0), "TAVRO_PCB_TYPE");
    // Each row's item data is the id at the same index, so rows keep the table's order.
    for (int row = 0; row < count; ++row)
        EXPECT_EQ(static_cast<int>(list->GetItemData(row)), ids[row]);

    auto* selector = static_cast<CComboBox*>(dlg->GetDlgItem(CTestGlobalParamsDlg::kDriveSelectorId));
    // Holds the two drives added in SetUp.
    ASSERT_EQ(selector->GetCount(), 2);
    EXPECT_EQ(dlg->SelectedDrive(), 1);
    // Row 23 shows drive 1's value. Drive 2 shows a different one, so the wait after switching
    // proves that the list was reloaded.
    ASSERT_TRUE(Wait([&] { return list->GetItemText(23, 1) == "4.16"; })) << list->GetItemText(23, 1);
    // Index 1 of the selector is the second drive.
    ASSERT_TRUE(kvtest::PickItem(selector, 1));
    EXPECT_EQ(dlg->SelectedDrive(), 2);
    ASSERT_TRUE(Wait([&] { return list->GetItemText(23, 1) == "5.1"; }));
    // Every parameter comes in time on the demo drives: none is missing, only read a little later.
    EXPECT_TRUE(Wait([&] {
        const std::vector<CString> values = Column(list, 1);
        // Succeeds once no value cell still shows "<Unavailable>".
        return std::count(values.begin(), values.end(), "<Unavailable>") == 0;
    }));
    Screenshot(dlg, "global-params");
}
