// The servo tuning and motor parameter windows in the gallery, on the demo link's Kreln drive.
#include <gtest/gtest.h>

#include "DemoLibraryDrives.h"
#include "GalleryWindows.h"
#include "TestFrame.h"
#include "distribution/parameters/GlobalParameterKinds.h"
#include "distribution/parameters/GlobalParameterTable.h"
#include "platform/ui/UserInput.h"
#include "platform/ui/WinApp.h"
#include "resources/ids/SetupAutoManualTuningIds.h"
#include "resources/ids/SetupServoTuningIds.h"
#include "setup/tuning/windows/CalculateGvsDlg.h"
#include "setup/tuning/windows/QvxGuiSetupAutoManualTuningDlg.h"
#include "setup/tuning/windows/QvxGuiSetupServoTuningDlg.h"
#include "setup/tuning/windows/QvxGuiTuneFunctionGenDlg.h"
#include "testing/DemoEngine.h"

namespace {

// The engine, a ticking frame and the conversion table: what a tuning window needs.
struct TuningScene {
    // Order matters here: the engine is opened and the demo drives loaded before the table is
    // pointed at the engine's distribution manager and given drive 1, the list is initialised from
    // that table, and ticking starts only once both windows are registered.
    TuningScene()
    {
        engine.Open();
        LoadDemoLibraryDrives();
        table.SetDistManager(&engine.m_dist);
        table.AddDrive(1);
        frame.m_list.Initialise(&table);
        frame.m_registry.RegisterGui("SERVO_TUNING", RUNTIME_CLASS(CQvxGuiSetupServoTuningDlg), 6, 0);
        frame.m_registry.RegisterGui("MOTOR_PARAMS", RUNTIME_CLASS(CQvxGuiSetupAutoManualTuningDlg), 6, 0);
        frame.StartTicking();
    }
    // Ticking stops before the windows are destroyed, so no tick reaches a window that is gone;
    // the engine closes before the table drops its drives.
    ~TuningScene()
    {
        frame.StopTicking();
        frame.DestroyAllWindows();
        engine.Close();
        table.RemoveAllDrives();
        AfxTakeScriptedMessageLog();
    }

    // Members are built in this order and destroyed in reverse, frame first, after the destructor
    // body has already run.
    DemoEngine engine;
    CGlobalParameterTable table;
    TestFrame frame;
};

}  // namespace

// The servo tuning window for drive 1, shot four ways: disabled with its readings in, enabled with
// a sample test running, then its function generator and GVS calculator dialogs when they open.
void ShowServoTuning(GalleryShots& shots)
{
    TuningScene scene;
    auto* window = static_cast<CQvxGuiSetupServoTuningDlg*>(scene.frame.m_registry.CreateGui("SERVO_TUNING", nullptr, 1));
    ASSERT_NE(window, nullptr);
    // Each wait pumps messages until its check holds, with 10000 passed as the limit; a failed
    // assertion here ends the function before any shot is taken.
    ASSERT_TRUE(AfxPumpMessagesUntil(
        [&] {
            double value = 0;
            LONG gvs = 0;
            // The whole tuning context, or the test the next shot shows is refused.
            for (int id : {GPD_CS, GPD_A2E_VEL_GAIN, GPD_A2E_VEL_TACH_GAIN, GPD_ETF, GPD_A2E_CURRENT_GAIN,
                           GPD_SERVO_FREQ_I})
                if (!scene.table.GetParameterValue(1, id, value))
                    return false;
            // The last gain of the drive's column shown: the columns are full.
            CString lastGain;
            window->GetDlgItemText(IDC_ST_POS_D_DRIVE, lastGain);
            // Ready only when, besides the six parameters, the window knows its mode, can read the
            // drive value it asks for and has text in the last gain box.
            return window->IsModeKnown() && window->GetDriveValue(7891, gvs) && !lastGain.IsEmpty();
        },
        10000));
    shots.Take(window, "drive disabled");

    // The step settings and the start click wait until the window itself reports the enable bit
    // set.
    window->SendDriveEnable(1);
    ASSERT_TRUE(AfxPumpMessagesUntil([&] { return window->GetEnableBit() == 1; }, 10000));
    window->GetModes().m_settings = TuningStepSettings{0.5, 0.5, 20, 1, 1};
    // Queued before the click, so the confirmation the start click may ask for is answered yes.
    AfxQueueScriptedAnswer(IDYES);
    kvtest::Click(window->GetDlgItem(IDC_ST_START));
    // Checked at once after the click, so the start must happen within the click; the
    // remaining-time box is then awaited before the shot.
    ASSERT_TRUE(window->IsTestRunning()) << "the sample test did not start";
    ASSERT_TRUE(AfxPumpMessagesUntil([&] { return window->GetDlgItem(IDC_ST_REMAINING)->IsWindowVisible(); }, 10000));
    // Invalidated so the toolbar repaints before the shot is taken.
    window->GetToolbar().Invalidate();
    shots.Take(window, "sample test running");
    window->StopTest();

    kvtest::Click(window->GetDlgItem(IDC_ST_SETUP_PARAMS));
    // Null when the setup click opened no function generator; the shot and the cancel are then
    // skipped.
    if (CQvxGuiTuneFunctionGenDlg* dialog = window->GetFunctionGenDialog()) {
        shots.Take(dialog, "function generator");
        kvtest::Click(dialog->GetDlgItem(IDCANCEL));
    }
    // This wait is not asserted: if the bit never clears, the GVS click still goes ahead after the
    // limit.
    window->SendDriveEnable(0);
    AfxPumpMessagesUntil([&] { return window->GetEnableBit() == 0; }, 10000);
    kvtest::Click(window->GetDlgItem(IDC_ST_GVS));
    if (CCalculateGvsDlg* gvs = window->GetGvsDialog())
        shots.Take(gvs, "gvs calculator");
}

// The proportional gain the engine's model holds for drive 1 is read before the window opens; the
// window counts as loaded only once its working gain equals it and three parameters are in the
// table.
void ShowMotorParameters(GalleryShots& shots)
{
    TuningScene scene;
    const LONG gain = scene.engine.Model(1, CQvxGuiSetupAutoManualTuningDlg::kProportionalGain);
    auto* window =
        static_cast<CQvxGuiSetupAutoManualTuningDlg*>(scene.frame.m_registry.CreateGui("MOTOR_PARAMS", nullptr, 1));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(AfxPumpMessagesUntil(
        [&] {
            double value = 0;
            return window->GetWorkingGains().ProportionalGain == gain &&
                   scene.table.GetParameterValue(1, GPD_SERVO_FREQ_I, value) &&
                   scene.table.GetParameterValue(1, GPD_CS, value) &&
                   scene.table.GetParameterValue(1, GPD_A2E_CURRENT_GAIN, value);
        },
        10000));
    // A check that never holds, so messages are pumped for the whole 300 before the first shot.
    AfxPumpMessagesUntil([] { return false; }, 300);
    shots.Take(window, "current loop bandwidth");
    // The fine view is shot right after the click, with no wait between them.
    kvtest::Click(window->GetDlgItem(IDC_MP_FINE));
    shots.Take(window, "fine tuning");
}
