// The Tavro digital I/O windows in the gallery, on the demo Tavro drive.
#include <gtest/gtest.h>

#include "DriveWindowStage.h"
#include "GalleryWindows.h"
#include "comm/demo/DemoRegisterCodes.h"
#include "platform/core/SingleLock.h"
#include "setup/io/windows/IoWindowFiles.h"
#include "setup/io/windows/QvxDedicatedIoSettingsDlg.h"
#include "setup/io/windows/QvxGuiSetupDigitalIoDlg.h"
#include "setup/io/windows/QvxGuiSetupTavroDigitalInputDlg.h"
#include "setup/io/windows/QvxGuiSetupTavroDigitalOutputDlg.h"
#include "setup/io/windows/QvxGuiTavroDedicatedDigitalInputsDlg.h"
#include "setup/io/windows/QvxGuiTavroGeneralDigitalInputsDlg.h"
#include "setup/io/windows/QvxTavroStatusLampsDlg.h"

namespace {

using namespace demo_codes;

// The demo link and a ticking frame; the Tavro drive's pins are wired as the demo library has them.
struct IoStage : DriveWindowStage {
    // useTable starts false and is only switched on by ShowKrelnSetupDigitalIo before Open. The
    // two Tavro setup windows are registered through the stage's registerWindows hook, and cleanUp
    // sets the factory ini path back to empty.
    IoStage()
    {
        useTable = false;
        SetIoFactoryIniPath(KV_FACTORY_INI);
        registerWindows = [](CGuiUpdateDlgIdMap& registry) {
            registry.RegisterGui("TAVRO_SETUP_GENERAL_DIGITAL_INPUTS", RUNTIME_CLASS(CQvxGuiSetupTavroDigitalInputDlg),
                                 kFamilyTavro, 0);
            registry.RegisterGui("TAVRO_SETUP_GENERAL_DIGITAL_OUTPUTS", RUNTIME_CLASS(CQvxGuiSetupTavroDigitalOutputDlg),
                                 kFamilyTavro, 0);
        };
        cleanUp = [] { SetIoFactoryIniPath(""); };
    }
};

// Opens a stage and creates the named window through the frame's registry, then waits until it has
// read drive 2 and lists the given number of rows. It then applies a text command and shoots the
// result. Dlg must be the class registered under that name, or the cast yields null and the assert
// stops the test.
template <class Dlg>
void ShowPinWindow(GalleryShots& shots, const char* name, int rows, const char* command)
{
    IoStage stage;
    ASSERT_TRUE(stage.Open());
    auto* dlg = dynamic_cast<Dlg*>(stage.frame.m_registry.CreateGui(name, nullptr, 1));
    ASSERT_NE(dlg, nullptr);
    // Both conditions must hold at once within 10000 ms: for the inputs window this means drive 2
    // and 13 rows, for the outputs window drive 2 and 6 rows.
    ASSERT_TRUE(AfxPumpMessagesUntil([&] { return dlg->GetDrive() == 2 && dlg->List().GetItemCount() == rows; }, 10000));
    shots.Take(dlg, "as read from the drive");
    CString reply;
    // The reply is not checked; the second shot shows the pin change while it is still in the
    // window and not yet sent.
    dlg->ExecuteCommand(command, reply);
    shots.Take(dlg, "a pin connected by text command, not yet sent");
    // The window is marked as closing before the stage goes out of scope.
    dlg->SetClosing(1);
}

}  // namespace

void ShowSetupDigitalInputs(GalleryShots& shots)
{
    ShowPinWindow<CQvxGuiSetupTavroDigitalInputDlg>(shots, "TAVRO_SETUP_GENERAL_DIGITAL_INPUTS", 13,
                                                    "CONNECTPIN(\"General Input 5\", \"Jog Positive\", 0)");
}

void ShowSetupDigitalOutputs(GalleryShots& shots)
{
    ShowPinWindow<CQvxGuiSetupTavroDigitalOutputDlg>(shots, "TAVRO_SETUP_GENERAL_DIGITAL_OUTPUTS", 6,
                                                     "CONNECTPIN(\"Relay Output\", \"User Output\", 1)");
}

// Seeds drive 2's input registers in the simulator, registers the general and dedicated input
// status windows, and shoots each once a row shows the colour the waits compare against.
void ShowInputStatusWindows(GalleryShots& shots)
{
    IoStage stage;
    ASSERT_TRUE(stage.Open());
    {
        CDemoRegisterModel& model = stage.factory.m_simulator->Model();
        // The model's lock is held across both writes and released at the end of the block, before
        // any window is created.
        CSingleLock lock(&model.Lock(), TRUE);
        // The values are bit masks: (1 << 1) | (1 << 20) is 2 + 1048576 = 1048578. In the next
        // line, bits 3, 5 and 9 give 8 + 32 + 512 = 552.
        model.SetRegister(2, SDI, (1 << 1) | (1 << 20), 1);
        model.SetRegister(2, SIO, (1 << 3) | (1 << 5) | (1 << 9), 1);
    }
    stage.frame.m_registry.RegisterGui("TAVRO_GENERAL_DIGITAL_INPUTS",
                                       RUNTIME_CLASS(CQvxGuiTavroGeneralDigitalInputsDlg), kFamilyTavro, 0);
    stage.frame.m_registry.RegisterGui("TAVRO_DEDICATED_DIGITAL_INPUTS",
                                       RUNTIME_CLASS(CQvxGuiTavroDedicatedDigitalInputsDlg), kFamilyTavro, 0);
    auto* general = dynamic_cast<CQvxGuiTavroGeneralDigitalInputsDlg*>(
        stage.frame.m_registry.CreateGui("TAVRO_GENERAL_DIGITAL_INPUTS", nullptr, 1));
    ASSERT_NE(general, nullptr);
    ASSERT_TRUE(AfxPumpMessagesUntil(
        [&] { return general->List().GetItemCount() == 4 && general->List().GetItemBkColor(3, 1) == 0xFF0000; }, 10000));
    shots.Take(general, "pins tab with live state");
    general->SelectTab(1);
    // The functions tab gets at most 3000 ms, and the result is not checked, so the shot is taken
    // whether or not the colour came.
    AfxPumpMessagesUntil([&] { return general->List().GetItemBkColor(1, 1) == 0xFF0000; }, 3000);
    shots.Take(general, "functions tab");
    // Tab 0 is selected again before the dedicated window is created.
    general->SelectTab(0);
    auto* dedicated = dynamic_cast<CQvxGuiTavroDedicatedDigitalInputsDlg*>(
        stage.frame.m_registry.CreateGui("TAVRO_DEDICATED_DIGITAL_INPUTS", nullptr, 1));
    ASSERT_NE(dedicated, nullptr);
    ASSERT_TRUE(AfxPumpMessagesUntil([&] { return dedicated->List().GetItemBkColor(1, 1) == 0xFF0000; }, 10000));
    shots.Take(dedicated, "dedicated inputs with live state");
}

// Seeds drive 2's status and dedicated I/O registers, then shoots the lamp window and the
// dedicated I/O settings window, each once it shows one of the seeded values.
void ShowTavroLampsAndDedicatedIo(GalleryShots& shots)
{
    IoStage stage;
    ASSERT_TRUE(stage.Open());
    {
        CDemoRegisterModel& model = stage.factory.m_simulator->Model();
        CSingleLock lock(&model.Lock(), TRUE);
        model.SetRegister(2, SSF, (1 << 1) | (1 << 6), 1);
        // This writes 1 << 4, which is 16, into the lower lamps register; the FindLamp call below
        // looks up the lower lamp with the same mask 16, and that lamp is the one the wait expects
        // to turn on.
        model.SetRegister(2, kLowerLampsParameter, 1 << 4, 1);
        model.SetRegister(2, kDedicatedEnableParameter, 0x1840, 1);
        model.SetRegister(2, kDedicatedPolarityParameter, 0x0041, 1);
    }
    stage.frame.m_registry.RegisterGui("TAVRO_STATUS", RUNTIME_CLASS(CQvxTavroStatusLampsDlg), kFamilyTavro, 0);
    stage.frame.m_registry.RegisterGui("DEDICATED_IO", RUNTIME_CLASS(CQvxDedicatedIoSettingsDlg), kFamilyTavro, 0);
    auto* lamps = dynamic_cast<CQvxTavroStatusLampsDlg*>(stage.frame.m_registry.CreateGui("TAVRO_STATUS", nullptr, 1));
    ASSERT_NE(lamps, nullptr);
    CLampButton* lit = lamps->FindLamp(CQvxTavroStatusLampsDlg::kLower, 1 << 4);
    ASSERT_NE(lit, nullptr);
    ASSERT_TRUE(AfxPumpMessagesUntil([&] { return lit->m_on != FALSE; }, 10000));
    shots.Take(lamps, "drive status lamps");
    auto* settings =
        dynamic_cast<CQvxDedicatedIoSettingsDlg*>(stage.frame.m_registry.CreateGui("DEDICATED_IO", nullptr, 1));
    ASSERT_NE(settings, nullptr);
    // The settings window is shot only once its drive temperature enable box reads checked, which
    // the wait expects from the registers seeded above.
    ASSERT_TRUE(AfxPumpMessagesUntil(
        [&] { return settings->IsDlgButtonChecked(IDC_DIO_DRIVE_TEMP_ENABLE_DRIVE) == BST_CHECKED; }, 10000));
    shots.Take(settings, "dedicated I/O settings");
}

// Same stage, but run with the table and on drive 1: it seeds that drive's digital I/O registers
// and shoots the Kreln setup window once it has finished its stages.
void ShowKrelnSetupDigitalIo(GalleryShots& shots)
{
    IoStage stage;
    // This must be set before Open, which builds the stage from it.
    stage.useTable = true;
    ASSERT_TRUE(stage.Open());
    {
        CDemoRegisterModel& model = stage.factory.m_simulator->Model();
        CSingleLock lock(&model.Lock(), TRUE);
        model.SetRegister(1, MDI, 14, 1);
        model.SetRegister(1, MDL, 0x44, 1);
        model.SetRegister(1, kActiveHighParameter, 0x0829, 1);
        model.SetRegister(1, kInputEnableParameter, 0x7FF7, 1);
        model.SetRegister(1, kFaultPinFunctionParameter, 1, 1);
    }
    // The default drive is stored before the window is created, as OpenDriveWindow does before it
    // chooses a menu item.
    AfxWriteProfileInt("GENERAL", "DFLTDRV", 1);
    stage.frame.m_registry.RegisterGui("DIGITALIO", RUNTIME_CLASS(CQvxGuiSetupDigitalIoDlg), kFamilyKreln, 0);
    auto* dlg = dynamic_cast<CQvxGuiSetupDigitalIoDlg*>(stage.frame.m_registry.CreateGui("DIGITALIO", nullptr, 1));
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(AfxPumpMessagesUntil(
        [&] { return dlg->AreStagesDone() && dlg->IsDlgButtonChecked(IDC_SDIO_READY_HIGH_DRIVE) == BST_CHECKED; },
        10000));
    shots.Take(dlg, "as read from the Kreln drive");
}
