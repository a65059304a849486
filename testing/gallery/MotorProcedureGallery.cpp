// The auto-phasing, analog feedback calibration and model information
// windows in the gallery, on the demo Tavro drive.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "DriveWindowStage.h"
#include "FakeGuiAppServices.h"
#include "GalleryWindows.h"
#include "comm/demo/DemoRegisterCodes.h"
#include "platform/core/Clock.h"
#include "platform/ui/UserInput.h"
#include "setup/motor/windows/MotorProcedureWindowClasses.h"
#include "setup/motor/windows/QvxAnaMotorCalibrateDlg.h"
#include "setup/motor/windows/QvxAutoPhasingDlg.h"
#include "setup/motor/windows/QvxGuiModelInfo.h"
#include "setup/motor/windows/QvxGuiModelInfoListDlg.h"
#include "setup/motor/windows/tests/PreprocessingListEngine.h"

namespace {

using namespace demo_codes;

// Time jumps ahead for every clock of the program while the stage lives, the demo drive's included.
struct ClockJumps {
    // The offset grows with each jump: two Jump(3500) calls give an offset of 7000 ms.
    ULONGLONG offset = 0;
    void Jump(ULONGLONG ms) { kvtest::SetClockOffset(offset += ms); }
    // Resets the clocks when it leaves scope. Declared before the stage, it is destroyed after the
    // stage, so the drive never runs on jumped time with no owner to reset it.
    ~ClockJumps() { kvtest::SetClockOffset(0); }
};

struct MotorProcedureStage : DriveWindowStage {
    MotorProcedureStage()
    {
        registerWindows = [](CGuiUpdateDlgIdMap& registry) { RegisterMotorProcedureWindows(registry); };
        // The demo drive's own ratings and procedure settings, in current mode.
        prepare = [](CDemoRegisterModel& model) { model.SetRegister(2, MOD, 0, 1); };
    }
    // On the Tavro (2) unless another drive is named.
    template <typename T>
    T* OpenWindow(const char* name, int drive = 2)
    {
        // The default drive is written just for this CreateGui and set back to 2 right after, so
        // later windows again open on the Tavro.
        AfxWriteProfileInt("GENERAL", "DFLTDRV", drive);
        auto* dlg = dynamic_cast<T*>(frame.m_registry.CreateGui(name, nullptr, 1));
        AfxWriteProfileInt("GENERAL", "DFLTDRV", 2);
        // EXPECT is used because this function returns a value and gtest's ASSERT macros need a
        // void function; callers ASSERT on the returned pointer.
        EXPECT_NE(dlg, nullptr);
        if (dlg) {
            EXPECT_TRUE(AfxPumpMessagesUntil([&] { return dlg->GetDrive() == drive && dlg->AreStagesDone(); }, 10000));
        }
        return dlg;
    }
    template <typename T>
    bool Enable(T* dlg, bool on)
    {
        dlg->SendDriveEnable(on ? 1 : 0);
        // The enable counts as done only when the window's enable bit matches the request, on or
        // off.
        return AfxPumpMessagesUntil([&] { return (dlg->GetEnableBit() != 0) == on; }, 10000);
    }
    // The display flags of a "kvfact.ini" and a program folder with the shipped list definition.
    void UseConfiguration(const char* display)
    {
        const std::string program = home.File("program");
        std::filesystem::create_directories(program + "/Screenlist Templates");
        std::filesystem::copy_file(std::string(KV_RESOURCES) + "/Screenlist Templates/MotorInfoList.dat",
                                   program + "/Screenlist Templates/MotorInfoList.dat",
                                   std::filesystem::copy_options::overwrite_existing);
        std::filesystem::copy_file(std::string(KV_RESOURCES) + "/program/ModelNumber.ini", program + "/ModelNumber.ini",
                                   std::filesystem::copy_options::overwrite_existing);
        const std::string ini = home.File("kvfact.ini");
        // The temporary stream is flushed and closed at the end of this statement, before
        // FakeGuiAppServices is given the file.
        std::ofstream(ini) << "[MODEL DISPLAY]\r\nCustomerDisplay=" << display << "\r\n";
        services = std::make_unique<FakeGuiAppServices>(ini, program + "/");
    }
    // The condition is never true, so this always pumps messages for the full ms; its false result
    // is ignored.
    static void Settle(int ms) { AfxPumpMessagesUntil([] { return false; }, ms); }
    std::unique_ptr<FakeGuiAppServices> services;
};

}  // namespace

void ShowAutoPhasing(GalleryShots& shots)
{
    ClockJumps clock;
    MotorProcedureStage stage;
    ASSERT_TRUE(stage.Open());
    auto* dlg = stage.OpenWindow<CQvxAutoPhasingDlg>("TAVRO_AUTOPHASING");
    ASSERT_NE(dlg, nullptr);
    // The idle shot waits for the lamp's prompt to enable the drive, and then settles for 300 ms
    // more.
    AfxPumpMessagesUntil([&] { return dlg->GetLamp().m_onText == " Please enable drive"; }, 5000);
    stage.Settle(300);
    shots.Take(dlg, "idle");
    ASSERT_TRUE(stage.Enable(dlg, true));
    kvtest::Click(dlg->GetDlgItem(IDC_AP_EXECUTE));
    ASSERT_TRUE(AfxPumpMessagesUntil([&] { return dlg->GetProcedure().GetState() == 2; }, 10000));
    shots.Take(dlg, "running");
    // Moving every clock 3500 ms ahead lets the running procedure finish without a real wait.
    clock.Jump(3500);
    ASSERT_TRUE(AfxPumpMessagesUntil([&] { return dlg->GetLamp().m_onText == " Auto-phase successful"; }, 10000));
    shots.Take(dlg, "success");
    kvtest::Click(dlg->GetDlgItem(IDC_AP_EXECUTE));
    ASSERT_TRUE(AfxPumpMessagesUntil([&] { return dlg->GetProcedure().GetState() == 2; }, 10000));
    // Disabling the drive while a second run is in progress is what brings the lamp to its error
    // text.
    dlg->SendDriveEnable(0);
    ASSERT_TRUE(AfxPumpMessagesUntil([&] { return dlg->GetLamp().m_onText == " Error (click for more...)"; }, 10000));
    shots.Take(dlg, "error");
    // Clicking the status lamp brings up a standard message box explaining the error, which
    // TakeStandard pictures and closes.
    shots.TakeStandard("error explained", [&] { kvtest::Click(dlg->GetDlgItem(IDC_AP_STATUS)); });
    dlg->SetClosing(1);
}

void ShowAnaMotorCalibrate(GalleryShots& shots)
{
    MotorProcedureStage stage;
    ASSERT_TRUE(stage.Open());
    auto* dlg = stage.OpenWindow<CQvxAnaMotorCalibrateDlg>("TAVRO_ANAMOTORCALIB");
    ASSERT_NE(dlg, nullptr);
    stage.Settle(500);
    shots.Take(dlg, "idle");
    kvtest::Click(dlg->GetDlgItem(IDC_CAL_EXECUTE));
    // The running shot follows once the calibration state leaves 0, or after 5000 ms without
    // failing.
    AfxPumpMessagesUntil([&] { return dlg->GetCalibrationState() != 0; }, 5000);
    shots.Take(dlg, "running");
    dlg->SetClosing(1);
}

void ShowModelInfo(GalleryShots& shots)
{
    for (const int drive : {2, 1}) {
        for (const char* display : {"factory configuration", "balance", "normal configuration"}) {
            MotorProcedureStage stage;
            ASSERT_TRUE(stage.Open());
            // Must come after Open and before OpenWindow, so the window reads the display setting
            // written here.
            stage.UseConfiguration(display);
            auto* dlg = stage.OpenWindow<CQvxGuiModelInfo>("MODEL_INFO", drive);
            ASSERT_NE(dlg, nullptr);
            stage.Settle(800);
            shots.Take(dlg, std::string(drive == 1 ? "Kreln, " : "") + display);
            dlg->SetClosing(1);
        }
    }
}

void ShowModelInfoList(GalleryShots& shots)
{
    // One engine scope covers all three passes of the loop below.
    PreprocessingListEngineScope engine;
    for (const char* display : {"factory configuration", "balance", "normal configuration"}) {
        ClockJumps clock;
        MotorProcedureStage stage;
        ASSERT_TRUE(stage.Open());
        stage.UseConfiguration(display);
        // The Kreln window on drive 1 is shot and closed before the Tavro window opens on the
        // default drive 2.
        auto* krelnDlg = stage.OpenWindow<CQvxGuiModelInfoListDlg>("MODEL_INFO_2", 1);
        ASSERT_NE(krelnDlg, nullptr);
        AfxPumpMessagesUntil([&] { return krelnDlg->GetList().GetItemCount() > 4; }, 5000);
        stage.Settle(800);
        shots.Take(krelnDlg, std::string("Kreln, ") + display);
        krelnDlg->SetClosing(1);
        auto* dlg = stage.OpenWindow<CQvxGuiModelInfoListDlg>("MODEL_INFO_2");
        ASSERT_NE(dlg, nullptr);
        AfxPumpMessagesUntil([&] { return dlg->GetList().GetItemCount() > 4; }, 5000);
        stage.Settle(800);
        shots.Take(dlg, display);
        // Only the factory configuration pass goes on to balancing, which needs the drive enabled
        // first.
        if (std::string(display) == "factory configuration") {
            ASSERT_TRUE(stage.Enable(dlg, true));
            kvtest::Click(dlg->GetDlgItem(IDC_MIL_BALANCE));
            AfxPumpMessagesUntil([&] { return dlg->GetState().AreOffsetsUnsaved() &&
                                              dlg->GetStatusLamp().m_onText == "Balancing..."; }, 5000);
            shots.Take(dlg, "balancing");
            // Jumping the clocks 3500 ms lets balancing reach "Completed" without a real wait.
            clock.Jump(3500);
            AfxPumpMessagesUntil([&] { return dlg->GetStatusLamp().m_onText == "Completed"; }, 5000);
            shots.Take(dlg, "balanced");
        }
        dlg->SetClosing(1);
    }
}
