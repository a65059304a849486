// The filter and profile windows in the gallery, on the demo Tavro drive as the demo library sets it up.
#include <gtest/gtest.h>

#include "DriveWindowStage.h"
#include "GalleryWindows.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/UserInput.h"
#include "setup/tuning/windows/FilterParameterToolDlg.h"
#include "setup/tuning/windows/QvxGuiMoveBuilderDlg.h"
#include "setup/tuning/windows/QvxGuiSetupFilters.h"
#include "setup/tuning/windows/TuningWindowFiles.h"

namespace {

// The demo link, a parameter table and a ticking frame: the demo Tavro drive at its 10 kHz, with
// its filters and profiles as the demo library leaves them.
struct TuningStage : DriveWindowStage {
    TuningStage()
    {
        SetTuningFilePaths(home.File("Filters.ini").c_str(), home.File("kvfact.ini").c_str());
        cleanUp = [] { SetTuningFilePaths("", ""); };
    }
};

// The Filters window on the demo Tavro with its first readings in; null when it did not come up.
CQvxGuiSetupFilters* OpenFilters(TuningStage& stage)
{
    if (!stage.Open())
        return nullptr;
    stage.frame.m_registry.RegisterGui("FILTERS", RUNTIME_CLASS(CQvxGuiSetupFilters), kFamilyKreln | kFamilyTavro, 0);
    auto* dlg = dynamic_cast<CQvxGuiSetupFilters*>(stage.frame.m_registry.CreateGui("FILTERS", nullptr, 1));
    if (!dlg || !AfxPumpMessagesUntil([&] { return dlg->GetDrive() == 2 && dlg->AreStagesDone(); }, 10000))
        return nullptr;
    return dlg;
}
}  // namespace

void ShowFiltersWindow(GalleryShots& shots)
{
    TuningStage stage;
    CQvxGuiSetupFilters* dlg = OpenFilters(stage);
    ASSERT_NE(dlg, nullptr);
    shots.Take(dlg, "opened");
    ASSERT_TRUE(kvtest::PickItem(dlg->GetDlgItem(IDC_FILTERS_WORK_TYPE), kFilterNTCH2B));
    const char* args[] = {"500", "0.05", "600", "0.7"};
    for (int i = 0; i < 4; ++i)
        dlg->SetDlgItemText(IDC_FILTERS_WORK_ARG1 + i, args[i]);
    kvtest::Click(dlg->GetDlgItem(IDC_FILTERS_GENERATE_WORK));
    kvtest::Click(dlg->GetDlgItem(IDC_FILTERS_GENERATE_DRIVE));
    shots.Take(dlg, "notch designed, drive parameters shown");
    kvtest::OnNextModal([&shots](CWnd* tool) {
        kvtest::Click(tool->GetDlgItem(IDC_FTOOL_GUESS));
        shots.Take(tool, "filter tool");
        kvtest::Click(tool->GetDlgItem(IDCANCEL));
    });
    kvtest::Click(dlg->GetDlgItem(IDC_FILTERS_TOOL));
    dlg->SetClosing(1);
}

void ShowProfileGenerator(GalleryShots& shots)
{
    TuningStage stage;
    ASSERT_TRUE(stage.Open());
    stage.frame.m_registry.RegisterGui("MOVE_MAKER", RUNTIME_CLASS(CQvxGuiMoveBuilderDlg), kFamilyKreln | kFamilyTavro,
                                       0);
    auto* dlg = dynamic_cast<CQvxGuiMoveBuilderDlg*>(stage.frame.m_registry.CreateGui("MOVE_MAKER", nullptr, 1));
    ASSERT_NE(dlg, nullptr);
    // The demo library leaves the first profile one step long, which has come once it is whole.
    ASSERT_TRUE(AfxPumpMessagesUntil(
        [&] {
            return dlg->AreStagesDone() && !dlg->IsBusy() && dlg->DriveProfile(0).GetSize() == 1 &&
                   dlg->DriveProfile(0).GetAt(0).m_received;
        },
        10000));
    // Velocities show in rpm once their conversion has come.
    AfxPumpMessagesUntil([&] { return dlg->UnitContext(true).haveVelocityGain; }, 30000);
    for (int i = 0; i < 2; ++i)
        kvtest::Click(dlg->GetDlgItem(IDC_MOVE_ADD_STEP));
    dlg->Working().ElementAt(0).m_action = kActionNextStep;
    dlg->Working().ElementAt(0).m_controlValue = 1000;
    dlg->Working().ElementAt(0).m_triggerValue = 150;
    dlg->RefreshLists();
    shots.Take(dlg, "working and drive profiles");
    dlg->SetClosing(1);
}

void ShowFilterPreset(GalleryShots& shots)
{
    TuningStage stage;
    CQvxGuiSetupFilters* dlg = OpenFilters(stage);
    ASSERT_NE(dlg, nullptr);
    CWnd* preset = dlg->GetDlgItem(IDC_FILTERS_PRESET);
    preset->SetWindowText("");
    kvtest::TypeText(preset, "Belt drive");
    const std::pair<int, const char*> buttons[] = {{IDC_FILTERS_PRESET_SAVE, "save"}, {IDC_FILTERS_PRESET_LOAD, "load"}};
    for (const auto& [button, state] : buttons) {
        const int id = button;
        shots.TakeModal(state, [&] { kvtest::Click(dlg->GetDlgItem(id)); });
    }
    dlg->SetClosing(1);
}
