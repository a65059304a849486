// The analog I/O windows in the gallery: the Tavro drive's analog outputs and
// the Kreln drive's analog inputs and outputs, on the demo link.
#include <gtest/gtest.h>

#include "DriveWindowStage.h"
#include "GalleryWindows.h"
#include "comm/demo/DemoRegisterCodes.h"
#include "comm/protocol/AmpCommand.h"
#include "platform/core/SingleLock.h"
#include "platform/ui/ComboBox.h"
#include "setup/io/windows/IoWindowFiles.h"
#include "setup/io/windows/QvxGuiTavroAnalogOutputDlg.h"
#include "setup/io/windows/QvxSetupAnalogIoDlg.h"

namespace {

using namespace demo_codes;

// The values one gallery state varies; AnalogStage copies them into its prepare step.
struct AnalogSettings {
    LONG version = 510;   // Tavro firmware; 5 and later have the aux output
    LONG etf = 0;         // Kreln: non-zero binds the tach gain
    LONG outputSource = 0;
};

// A drive-window stage whose prepare step writes the analog registers into the demo model, and
// whose cleanUp undoes the factory INI path set in the constructor.
struct AnalogStage : DriveWindowStage {
    explicit AnalogStage(const AnalogSettings& settings)
    {
        SetIoFactoryIniPath(KV_FACTORY_INI);
        // The settings are captured by value, so the prepare step keeps its own copy rather than
        // referring to the caller's object.
        prepare = [settings](CDemoRegisterModel& model) {
            CSingleLock lock(&model.Lock(), TRUE);
            // Both demo drives get the same analog registers; after the loop, only VER on drive 2
            // and ETF on drive 1 are set apart.
            for (int drive : {1, 2}) {
                // The demo drive's own model data and input scaling; the outputs as the states want them.
                model.SetRegister(drive, MOD, 2, 1);  // velocity mode
                // The per-state output source; the Tavro wait below requires the output-source
                // combo's selection to equal this value, e.g. 3 in the second state.
                model.SetRegister(drive, 15401, settings.outputSource, 1);
                model.SetRegister(drive, 15433, 0, 1);
                model.SetRegister(drive, 15411, 256, 1);
                model.SetRegister(drive, 15443, 128, 1);
                model.SetRegister(drive, 15414, 3277, 1);
                model.SetRegister(drive, 15446, 6554, 1);
                model.SetRegister(drive, 3373, 0, 1);
                model.SetRegister(drive, 21091, 1234, 1);
                model.SetRegister(drive, 15407, 0, 1);
                model.SetRegister(drive, 15439, 164, 1);
            }
            // The firmware version goes to drive 2 only; the two Tavro states use 510 and 416.
            model.SetRegister(2, VER, settings.version, 1);
            // ETF has no code in demo_codes here, so it is looked up by mnemonic and written on
            // drive 1 only.
            model.SetRegister(1, MnemonicToCode("ETF"), settings.etf, 1);
        };
        cleanUp = [] { SetIoFactoryIniPath(""); };
    }
};

}  // namespace

// Each state opens the Tavro analog output window in its own stage, waits until its stages are
// done and its fields are filled, then takes the shot and closes it.
void ShowTavroAnalogOutput(GalleryShots& shots)
{
    const struct {
        AnalogSettings settings;
        const char* caption;
    } states[] = {
        {{510, 0, 0}, "both outputs on their test values"},
        {{416, 0, 3}, "output on a signal; a drive without the aux output"},
    };
    // A fresh stage per state, so registers and windows from one state never carry into the next.
    for (const auto& state : states) {
        AnalogStage stage(state.settings);
        ASSERT_TRUE(stage.Open());
        // Registered on each new stage's frame, since the registry is a member of that frame.
        stage.frame.m_registry.RegisterGui("TAVRO_ANALOGIO", RUNTIME_CLASS(CQvxGuiTavroAnalogOutputDlg), kFamilyTavro,
                                           0);
        auto* dlg =
            dynamic_cast<CQvxGuiTavroAnalogOutputDlg*>(stage.frame.m_registry.CreateGui("TAVRO_ANALOGIO", nullptr, 1));
        ASSERT_NE(dlg, nullptr);
        // Waits up to 10000 ms; if the condition never holds, ASSERT ends this gallery entry with
        // no shot taken.
        ASSERT_TRUE(AfxPumpMessagesUntil(
            [&] {
                CString text;
                dlg->GetDlgItemText(IDC_TAO_AUX_TEST_DRIVE, text);
                auto* combo = static_cast<CComboBox*>(dlg->GetDlgItem(IDC_TAO_OUT_SOURCE));
                // The aux test field must hold some text other than "Unavailable", and the source
                // combo must sit on the state's outputSource index.
                return dlg->AreStagesDone() && combo->GetCurSel() == state.settings.outputSource && !text.IsEmpty() &&
                       text != "Unavailable";
            },
            10000));
        shots.Take(dlg, state.caption);
        // Marked closing before the stage is destroyed at the end of the iteration.
        dlg->SetClosing(1);
    }
}

// The same flow for the Kreln's setup analog I/O window, registered under kFamilyKreln.
void ShowSetupAnalogIo(GalleryShots& shots)
{
    const struct {
        AnalogSettings settings;
        const char* caption;
    } states[] = {
        {{510, 0, 0}, "velocity mode, the aux input as a plain gain"},
        {{510, 1, 2}, "tach feedback; the output on a signal"},
    };
    for (const auto& state : states) {
        AnalogStage stage(state.settings);
        ASSERT_TRUE(stage.Open());
        // The GENERAL/DFLTDRV profile value is written before CreateGui, so the window sees it
        // from its first read.
        AfxWriteProfileInt("GENERAL", "DFLTDRV", 1);
        stage.frame.m_registry.RegisterGui("ANALOGIO", RUNTIME_CLASS(CQvxSetupAnalogIoDlg), kFamilyKreln, 0);
        auto* dlg = dynamic_cast<CQvxSetupAnalogIoDlg*>(stage.frame.m_registry.CreateGui("ANALOGIO", nullptr, 1));
        ASSERT_NE(dlg, nullptr);
        ASSERT_TRUE(AfxPumpMessagesUntil(
            [&] {
                CString unit, gain;
                dlg->GetDlgItemText(IDC_AIO_IN_GAIN_UNIT, unit);
                dlg->GetDlgItemText(IDC_AIO_AUX_IN_GAIN_DRIVE, gain);
                // With etf non-zero the aux gain must read exactly "12.34"; with etf 0 expected is
                // empty, so any text other than "Unavailable" passes.
                const char* expected = state.settings.etf ? "12.34" : "";
                return dlg->AreStagesDone() && unit == "rpm/volt" && !gain.IsEmpty() && gain != "Unavailable" &&
                       (!*expected || gain == expected);
            },
            10000));
        shots.Take(dlg, state.caption);
        dlg->SetClosing(1);
    }
}
