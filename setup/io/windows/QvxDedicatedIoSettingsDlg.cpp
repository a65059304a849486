/*
 * Shows two rows of paired checkboxes for two drive parameters, one parameter for enables and one
 * for polarities. Each setting has a working box, which the user clicks and which writes at once
 * through its parameter's group, and a drive box, which polls the same parameter every 100 ms and
 * shows only that setting's bit. Each group polls and writes its whole parameter word, keeping the
 * bits its boxes do not own. Every group and box is registered in m_controls under its group index
 * plus one. The two encoder polarity boxes are not bound to any parameter and are simply checked.
 */
#include "setup/io/windows/QvxDedicatedIoSettingsDlg.h"

#include "platform/core/RuntimeClass.h"
#include "platform/ui/Button.h"

IMPLEMENT_DYNCREATE(CQvxDedicatedIoSettingsDlg, CGuiUpdateDlg)

BEGIN_MESSAGE_MAP(CQvxDedicatedIoSettingsDlg, CGuiUpdateDlg)
END_MESSAGE_MAP()

namespace {
// Pairs a parameter code with its group's name; the position in kGroups is the value that
// Setting::group refers to.
struct GroupBinding {
    WORD parameter;
    const char* name;
};
constexpr GroupBinding kGroups[CQvxDedicatedIoSettingsDlg::kGroupCount] = {
    {kDedicatedEnableParameter, "Enable"}, {kDedicatedPolarityParameter, "Active High"}};
constexpr WORD kSettingPollMs = 100;
// Each entry gives the working and drive box ids, the group index and the one bit it owns in that
// group's word. Masks 64 and 4096 appear twice without clashing because each copy sits in a
// different group's word.
constexpr CQvxDedicatedIoSettingsDlg::Setting kSettings[CQvxDedicatedIoSettingsDlg::kSettingCount] = {
    {IDC_DIO_MOTOR_TEMP_ENABLE_WORK, IDC_DIO_MOTOR_TEMP_ENABLE_DRIVE, 0, 64, "Motor Over Temp Enable"},
    {IDC_DIO_ENCODER_ENABLE_WORK, IDC_DIO_ENCODER_ENABLE_DRIVE, 0, 2048, "Encoder Fault Enable"},
    {IDC_DIO_DRIVE_TEMP_ENABLE_WORK, IDC_DIO_DRIVE_TEMP_ENABLE_DRIVE, 0, 4096, "Drive Over Temp Enable"},
    {IDC_DIO_MOTOR_TEMP_HIGH_WORK, IDC_DIO_MOTOR_TEMP_HIGH_DRIVE, 1, 64, "Motor Over Temp Active High"},
    {IDC_DIO_DRIVE_TEMP_HIGH_WORK, IDC_DIO_DRIVE_TEMP_HIGH_DRIVE, 1, 4096, "Drive Over Temp Active High"},
    {IDC_DIO_PULL_HIGH_WORK, IDC_DIO_PULL_HIGH_DRIVE, 1, 1, "Pull Up/Down Active High"},
    {IDC_DIO_BRAKE_HIGH_WORK, IDC_DIO_BRAKE_HIGH_DRIVE, 1, 2, "Brake Control Active High"},
};
}  // namespace

CQvxDedicatedIoSettingsDlg::CQvxDedicatedIoSettingsDlg() : CGuiUpdateDlg(IDD) {}

BOOL CQvxDedicatedIoSettingsDlg::OnInitDialog()
{
    CGuiUpdateDlg::OnInitDialog();
    BindControls();
    return TRUE;
}

// The groups write whole words: each takes the drive's word as last read and
// changes only the bits of the boxes the user clicked (the framework's group).
void CQvxDedicatedIoSettingsDlg::BindControls()
{
    for (int g = 0; g < kGroupCount; ++g) {
        CQvxGuiCheckboxCtrlGroup& group = m_groups[g];
        group.m_keepUnrelatedBits = 1;
        group.SetPollRegister(kGroups[g].parameter, kSettingPollMs, 0);
        group.SetWriteRegister(kGroups[g].parameter);
        group.SetControlName(kGroups[g].name);
        // The key g + 1 is the same value that setting.group + 1 gives this group's boxes below.
        m_controls.AddControl(&group, g + 1);
    }
    for (int i = 0; i < kSettingCount; ++i) {
        const Setting& setting = kSettings[i];
        CQvxGuiCheckboxCtrl& work = m_work[i];
        work.SubclassDlgItem(setting.workId, this);
        work.m_bitMask = setting.mask;
        // A working box writes its setting as soon as it is clicked.
        work.m_sendOnClick = 1;
        work.SetControlName(setting.name);
        // Joining the group lets the group merge this box's click into its whole-word write.
        m_groups[setting.group].AddCheckbox(&work);
        m_controls.AddControl(&work, setting.group + 1);
        CQvxGuiCheckboxCtrl& drive = m_drive[i];
        drive.SubclassDlgItem(setting.driveId, this);
        drive.m_bitMask = setting.mask;
        // The drive box gets a poll register but no write register, so it only mirrors the drive's
        // bit.
        drive.SetPollRegister(kGroups[setting.group].parameter, kSettingPollMs, 0);
        drive.SetControlName(CString(setting.name) + " (Drive)");
        m_controls.AddControl(&drive, setting.group + 1);
    }
    // The encoder fault input is always active high.
    CheckDlgButton(IDC_DIO_ENCODER_HIGH_WORK, BST_CHECKED);
    // These two ids are not in kSettings, so nothing polls or writes them; their checked state is
    // set once here.
    CheckDlgButton(IDC_DIO_ENCODER_HIGH_DRIVE, BST_CHECKED);
}
