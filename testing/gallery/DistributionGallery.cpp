// The distribution's windows in the gallery, opened from the program's Debug
// menu on the demo drives: the monitor of the polls and their receivers, and
// the conversion parameters of each drive.
#include <gtest/gtest.h>

#include "DemoProgram.h"
#include "GalleryWindows.h"
#include "distribution/windows/MonitorDistributionCenterDlg.h"
#include "distribution/windows/TestGlobalParamsDlg.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/UserInput.h"
#include "platform/ui/WinApp.h"

void ShowDistributionMonitor(GalleryShots& shots)
{
    DemoProgram program;
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(kvtest::ChooseMenuItem(program.Frame(), "St&atus|&Control Loop Signals..."));
    program.Command(ID_DC_DEBUG);
    CMonitorDistributionCenterDlg* monitor = program.Frame()->GetDistributionMonitor();
    ASSERT_NE(monitor, nullptr);
    auto* queries = static_cast<CListCtrl*>(monitor->GetDlgItem(CMonitorDistributionCenterDlg::kQueriesListId));
    auto* sinks = static_cast<CListCtrl*>(monitor->GetDlgItem(CMonitorDistributionCenterDlg::kSinksListId));
    // The shots wait for measured intervals: the first moments show only the waits for first answers.
    const auto measured = [](CListCtrl* list, int column) {
        for (int row = 0; row < list->GetItemCount(); ++row)
            if (list->GetItemText(row, column).Find(CMonitorDistributionCenterDlg::kNoInterval) >= 0)
                return false;
        return list->GetItemCount() > 0;
    };
    EXPECT_TRUE(AfxPumpMessagesUntil([&] { return queries->GetItemCount() > 2 && measured(queries, 2); }, 10000));
    queries->SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_TRUE(AfxPumpMessagesUntil([&] { return measured(sinks, 4); }, 10000));
    shots.Take(monitor, "a poll selected");
    kvtest::Click(monitor->GetDlgItem(CMonitorDistributionCenterDlg::kAllRadioId));
    EXPECT_TRUE(AfxPumpMessagesUntil([&] { return sinks->GetItemCount() > 2 && measured(sinks, 4); }, 10000));
    shots.Take(monitor, "all receivers");
}

void ShowGlobalParams(GalleryShots& shots)
{
    DemoProgram program;
    ASSERT_TRUE(program.Started());
    program.Command(ID_GLOBAL_PARAM_TEST);
    auto* window = program.OpenWindowOf<CTestGlobalParamsDlg>();
    ASSERT_NE(window, nullptr);
    auto* list = static_cast<CListCtrl*>(window->GetDlgItem(CTestGlobalParamsDlg::kListId));
    auto* selector = static_cast<CComboBox*>(window->GetDlgItem(CTestGlobalParamsDlg::kDriveSelectorId));
    const int version = 23;
    auto shown = [&] { return list->GetItemText(version, 1); };
    // The drive's parameters come in over a few seconds; the shots wait for all of them.
    const auto allRead = [&] {
        for (int row = 0; row < list->GetItemCount(); ++row)
            if (list->GetItemText(row, 1) == "" || list->GetItemText(row, 1) == "<Unavailable>")
                return false;
        return true;
    };
    EXPECT_TRUE(AfxPumpMessagesUntil(allRead, 15000)) << shown();
    shots.Take(window, "default drive");
    const CString first = shown();
    kvtest::PickItem(selector, 1 - selector->GetCurSel());
    EXPECT_TRUE(AfxPumpMessagesUntil([&] { return shown() != first && allRead(); }, 15000)) << shown();
    shots.Take(window, "the other drive");
}
