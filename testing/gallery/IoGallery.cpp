// The register watch window and its dialogs in the gallery, on the demo link.
#include <gtest/gtest.h>

#include "DriveWindowStage.h"
#include "GalleryWindows.h"
#include "comm/protocol/AmpCommand.h"
#include "platform/ui/UserInput.h"
#include "comm/demo/DemoRegisterCodes.h"
#include "setup/io/windows/QvxCPanelOptionsDlg.h"
#include "setup/io/windows/QvxGuiCPanelDlg.h"
#include "setup/io/windows/QvxGuiStatusControlSignalDlg2.h"
#include "setup/io/windows/QvxLastFaultsLampDlg.h"
#include "setup/io/windows/QvxRegisterFlagTool.h"
#include "setup/io/windows/QvxStatusLampsDlg.h"
#include "setup/io/windows/QvxWatchRegistersDlg.h"

namespace {

// The demo link, a parameter table and a ticking frame.
using IoStage = DriveWindowStage;

// Adds one watch row through the window's add dialog. The modal handler must be set before the
// click, because the dialog comes up during the click on IDC_WATCH_ADD. The handler types the
// query, picks the display form by its control id, and confirms with OK.
void AddWatch(CWnd* dlg, const char* query, int formId)
{
    kvtest::OnNextModal([=](CWnd* modal) {
        kvtest::TypeText(modal->GetDlgItem(IDC_WATCH_QUERY), query);
        kvtest::Click(modal->GetDlgItem(formId));
        kvtest::Click(modal->GetDlgItem(IDOK));
    });
    kvtest::Click(dlg->GetDlgItem(IDC_WATCH_ADD));
}

}  // namespace

void ShowWatchRegisters(GalleryShots& shots)
{
    IoStage stage;
    ASSERT_TRUE(stage.Open());
    // Gives ABC on drive 2 the value 0x1A. The wait below looks for it as "1a" in the hex row and
    // as "11010" in the binary row, since 0x1A = 26 = 11010 in binary.
    stage.factory.m_simulator->Model().SetRegister(2, MnemonicToCode("ABC"), 0x1A, 1);
    // The class must be registered under this name before CreateGui can build it. With no
    // registration, CreateGui gives nothing and the ASSERT below ends the show.
    stage.frame.m_registry.RegisterGui("WATCH_REGISTERS", RUNTIME_CLASS(CQvxWatchRegistersDlg), 6, 0);
    // dynamic_cast gives null both when nothing was created and when the window is of another
    // class; the ASSERT catches either case.
    auto* dlg = dynamic_cast<CQvxWatchRegistersDlg*>(stage.frame.m_registry.CreateGui("WATCH_REGISTERS", nullptr, 1));
    ASSERT_NE(dlg, nullptr);
    // The watches are added only after the window's staged reads are done, so the add button acts
    // on a ready window.
    ASSERT_TRUE(AfxPumpMessagesUntil([&] { return dlg->AreStagesDone(); }, 10000));
    // Rows are added in order: row 0 shows ABC in hex, row 1 shows ABC in binary, and row 2 holds
    // QQQ, which the drive lacks.
    AddWatch(dlg, "ABC", IDC_WATCH_HEX);
    AddWatch(dlg, "ABC", IDC_WATCH_BINARY);
    AddWatch(dlg, "QQQ", IDC_WATCH_SIGNED);
    // Find("ERROR") == 0 requires row 2's value text to begin with ERROR, while rows 0 and 1 need
    // only contain their digits anywhere.
    ASSERT_TRUE(AfxPumpMessagesUntil(
        [&] { return dlg->GetList().GetItemText(2, 1).Find("ERROR") == 0 && dlg->GetList().GetItemText(0, 1).Find("1a") >= 0 &&
                   dlg->GetList().GetItemText(1, 1).Find("11010") >= 0; },
        10000));
    shots.Take(dlg, "hex, binary and a register the drive lacks");
    // Selecting row 0 is what the next wait expects to enable the edit button. That wait is not
    // asserted, so after 2000 ms the click happens either way.
    dlg->GetList().SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    AfxPumpMessagesUntil([&] { return dlg->GetDlgItem(IDC_WATCH_EDIT)->IsWindowEnabled() != 0; }, 2000);
    // shots is captured by reference. The handler runs during the click on IDC_WATCH_EDIT below,
    // while shots is still alive.
    kvtest::OnNextModal([&shots](CWnd* modal) {
        shots.Take(modal, "setup register watch");
        kvtest::Click(modal->GetDlgItem(IDCANCEL));
    });
    kvtest::Click(dlg->GetDlgItem(IDC_WATCH_EDIT));
    kvtest::OnNextModal([&shots](CWnd* modal) {
        shots.Take(modal, "settings");
        kvtest::Click(modal->GetDlgItem(IDCANCEL));
    });
    // The settings dialog is opened by calling the handler directly, with the modal handler
    // already set, rather than by clicking a control.
    dlg->OnListSettings();
    // Every show in this file ends with SetClosing(1) on its window before the stage leaves scope
    // at the closing brace.
    dlg->SetClosing(1);
}

void ShowRegisterFlagTool(GalleryShots& shots)
{
    IoStage stage;
    ASSERT_TRUE(stage.Open());
    CDemoRegisterModel& model = stage.factory.m_simulator->Model();
    // Index register MDI is set to 14 before MDL is written. That way 0x0188 lands in that
    // element, the word the shot is named after.
    model.SetRegister(2, demo_codes::MDI, 14, 1);
    model.SetRegister(2, demo_codes::MDL, 0x0188, 1);
    stage.frame.m_registry.RegisterGui("FLAG_TOOL", RUNTIME_CLASS(CQvxRegisterFlagTool), 6, 0);
    auto* dlg = dynamic_cast<CQvxRegisterFlagTool*>(stage.frame.m_registry.CreateGui("FLAG_TOOL", nullptr, 1));
    ASSERT_NE(dlg, nullptr);
    // The shot waits until the tool holds a word, so it pictures the value rather than an empty
    // tool.
    ASSERT_TRUE(AfxPumpMessagesUntil([&] { return dlg->HasWord() != 0; }, 10000));
    shots.Take(dlg, "flag word 0x0188");
    dlg->SetClosing(1);
}

void ShowStatusLamps(GalleryShots& shots)
{
    IoStage stage;
    ASSERT_TRUE(stage.Open());
    CDemoRegisterModel& model = stage.factory.m_simulator->Model();
    model.SetRegister(1, kSecondStatusWordCode, 0x0005, 1);
    model.SetRegister(1, 20070, 0x0004, 1);
    model.SetRegister(1, kInputWordCode, 0x0009, 1);
    // The default drive is set to 1 before CreateGui so the window opens on drive 1, where the
    // three registers above were written.
    AfxWriteProfileInt("GENERAL", "DFLTDRV", 1);
    stage.frame.m_registry.RegisterGui("STATUS", RUNTIME_CLASS(CQvxStatusLampsDlg), 2, 0);
    auto* dlg = dynamic_cast<CQvxStatusLampsDlg*>(stage.frame.m_registry.CreateGui("STATUS", nullptr, 1));
    ASSERT_NE(dlg, nullptr);
    // Find's result is used without a check, so both keys, 0x10000 and 0x4, must exist in Faults()
    // before the wait can run safely.
    ASSERT_TRUE(AfxPumpMessagesUntil([&] { return dlg->Faults().Find(0x10000)->m_on && dlg->Faults().Find(0x4)->m_on; }, 10000));
    shots.Take(dlg, "power on reset, commutation init and CPLD");
    dlg->SetClosing(1);
}

void ShowLastFaults(GalleryShots& shots)
{
    IoStage stage;
    ASSERT_TRUE(stage.Open());
    // One register value, 0x8004, has two bits set; the shot names the two lamps it lights.
    stage.factory.m_simulator->Model().SetRegister(2, kLastFaultsCode, 0x8004, 1);
    stage.frame.m_registry.RegisterGui("LAST_FAULTS", RUNTIME_CLASS(CQvxLastFaultsLampDlg), 6, 0);
    auto* dlg = dynamic_cast<CQvxLastFaultsLampDlg*>(stage.frame.m_registry.CreateGui("LAST_FAULTS", nullptr, 1));
    ASSERT_NE(dlg, nullptr);
    // Waiting for lamp 0 alone stands for the whole value having been read and drawn.
    ASSERT_TRUE(AfxPumpMessagesUntil([&] { return dlg->GetLamp(0).m_on != 0; }, 10000));
    shots.Take(dlg, "HS ECB and CPLD");
    dlg->SetClosing(1);
}

void ShowControlSignals(GalleryShots& shots)
{
    IoStage stage;
    ASSERT_TRUE(stage.Open());
    stage.frame.m_registry.RegisterGui("STATUS_CONTROL_SIGNALS", RUNTIME_CLASS(CQvxGuiStatusControlSignalDlg2), 6, 0);
    auto* dlg = dynamic_cast<CQvxGuiStatusControlSignalDlg2*>(
        stage.frame.m_registry.CreateGui("STATUS_CONTROL_SIGNALS", nullptr, 1));
    ASSERT_NE(dlg, nullptr);
    // With no register prepared, the velocity error text turning non-empty is what shows the first
    // read has reached the window.
    ASSERT_TRUE(AfxPumpMessagesUntil(
        [&] {
            CString text;
            dlg->GetDlgItemText(IDC_SIGNALS_VELOCITY_ERR, text);
            return !text.IsEmpty();
        },
        10000));
    shots.Take(dlg, "amps and rpm");
    dlg->SetClosing(1);
}

namespace {
// The Options dialog the panel's button opens, over the modes the panel knows.
void ShotOfOptions(GalleryShots& shots, CQvxGuiCPanelDlg* panel)
{
    // The options dialog is reached through the panel right after the click, so it stays open
    // while the shot is taken.
    kvtest::Click(panel->GetDlgItem(IDC_CPANEL_OPTIONS));
    CQvxCPanelOptionsDlg* options = panel->GetOptionsDialog();
    ASSERT_NE(options, nullptr);
    shots.Take(options, "options");
    kvtest::Click(options->GetDlgItem(IDCANCEL));
    // The panel drops its pointer once the dialog is gone. This wait is not asserted, so after
    // 3000 ms the show goes on either way.
    AfxPumpMessagesUntil([&] { return panel->GetOptionsDialog() == nullptr; }, 3000);
}
}  // namespace

void ShowControlPanel(GalleryShots& shots)
{
    // Each pass builds a new stage, since the second bar depends on a value the drive must hold
    // when the stage opens.
    for (int bar2 = 0; bar2 <= 1; ++bar2) {
        IoStage stage;
        // Conversion parameter 6 = 9 brings the second bar.
        if (bar2)
            stage.prepare = [](CDemoRegisterModel& model) { model.SetRegister(2, MnemonicToCode("CS"), 9, 1); };
        ASSERT_TRUE(stage.Open());
        CDemoRegisterModel& model = stage.factory.m_simulator->Model();
        // This is the register that MotorModeGallery names kModeCode: 2 on the first pass, whose
        // first shot is named velocity mode, and 0 on the second.
        model.SetRegister(2, 13796, bar2 ? 0 : 2, 1);
        model.SetRegister(2, 3, 0, 1);
        stage.frame.m_registry.RegisterGui("CONTROL_PANEL", RUNTIME_CLASS(CQvxGuiCPanelDlg), 6, 0);
        auto* dlg = dynamic_cast<CQvxGuiCPanelDlg*>(stage.frame.m_registry.CreateGui("CONTROL_PANEL", nullptr, 1));
        ASSERT_NE(dlg, nullptr);
        ASSERT_TRUE(AfxPumpMessagesUntil(
            [&] {
                CString shown;
                dlg->GetDlgItemText(IDC_CPANEL_BAR1_EDIT, shown);
                // m_drawnX is taken as drawn once it is not negative, and the edit must show a
                // value before any shot.
                return dlg->IsReady() != 0 && dlg->Bar(0).m_drawnX >= 0 && !shown.IsEmpty();
            },
            10000));
        if (!bar2) {
            shots.Take(dlg, "velocity mode, disabled");
            ShotOfOptions(shots, dlg);
            // Half way up the bar, enabled, with the hardware inhibit lit.
            model.SetRegister(2, 20065, 0x100, 1);
            model.SetRegister(2, 20087, 0x200, 1);
            CWnd* edit = dlg->GetDlgItem(IDC_CPANEL_BAR1_EDIT);
            // The edit is cleared first so that "1000" replaces the shown value instead of being
            // appended to it.
            edit->SetWindowText("");
            kvtest::TypeText(edit, "1000");
            kvtest::PressKey(edit, VK_RETURN);
            // The drive's nearest velocity to 1000 rpm is told first; the next Enter sends it.
            kvtest::PressKey(edit, VK_RETURN);
            // The bar must pass its middle by more than 10 pixels. For example, with m_width 200,
            // m_drawnX must exceed 110.
            ASSERT_TRUE(AfxPumpMessagesUntil([&] { return dlg->Bar(0).m_drawnX > dlg->Bar(0).m_width / 2 + 10; }, 10000));
            AfxPumpMessagesUntil([&] { return dlg->GetEnableBit() != 0; }, 3000);
            int rounds = 0;
            // rounds counts each check, so this pumps about ten more rounds, or for 1000 ms at
            // most, to let pending repaints land before the shot.
            AfxPumpMessagesUntil([&] { return ++rounds > 10; }, 1000);
            shots.Take(dlg, "a set-point, enabled, hardware inhibit");
            model.SetRegister(2, 20070, 0x40, 1);
            // The fault shot waits until the panel has read the new fault word, giving up after
            // 3000 ms without failing.
            AfxPumpMessagesUntil([&] { return dlg->GetFaultWord() != 0; }, 3000);
            shots.Take(dlg, "fault");
        } else {
            ASSERT_TRUE(AfxPumpMessagesUntil([&] { return dlg->IsBar2Shown() != 0 && dlg->Bar(1).m_drawnX >= 0; }, 10000));
            shots.Take(dlg, "second bar");
        }
        dlg->SetClosing(1);
    }
}
