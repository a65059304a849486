/*
 * A dialog for a drive's electronic gearing (gear out, gear in, ratio and gear-in factor) and for
 * its encoder output divisor and reverse settings. Each value has a working edit and a drive edit,
 * bound through CModeControlBinder. PrepareQueries starts polls of the encoder output word, the
 * gear factor, the hardware and the version. DivisorKind, derived from the hardware and version
 * replies, decides which divisor radios are enabled and how they are captioned. ProcessResponses
 * redraws the captions, radios and enables whenever those replies change. OnSendValues sends the
 * gearing group and then the encoder output word, and it refuses while the motor is enabled.
 */
#include "setup/motor/windows/QvxGuiGcodeEncodersDlg.h"

#include <cmath>

#include "setup/motor/ElectronicGearing.h"
#include "setup/motor/windows/GearingEditRows.h"
#include "setup/motor/windows/ModeControlBinder.h"

IMPLEMENT_DYNCREATE(CQvxGuiGcodeEncodersDlg, CGuiUpdateDlg)

BEGIN_MESSAGE_MAP(CQvxGuiGcodeEncodersDlg, CGuiUpdateDlg)
    ON_BN_CLICKED(IDC_GEAR_REVERSE, &CQvxGuiGcodeEncodersDlg::OnReverse)
    ON_BN_CLICKED(IDC_GEAR_SEND, &CQvxGuiGcodeEncodersDlg::OnSendValues)
END_MESSAGE_MAP()

namespace {
// Poll period shared by all four queries started in PrepareQueries.
constexpr WORD kPollMs = 200;
constexpr WORD kHardwareIndex = 23;
// The divisor radios have contiguous IDs from IDC_GEAR_DIVISOR_1. ShowCaptions, ShowDivisor and
// CheckedRadio walk them as 1-based positions k at IDC_GEAR_DIVISOR_1 + k - 1.
constexpr int kRadios = 8;
constexpr const char* kMotorEnabled = "Motor is Enabled.\nGearing settings not sent to drive.";
}  // namespace

CQvxGuiGcodeEncodersDlg::CQvxGuiGcodeEncodersDlg() : CGuiUpdateDlg(IDD)
{
    m_statusFlags = kStatusMode | kStatusWord | kStatusFault;
}

BOOL CQvxGuiGcodeEncodersDlg::OnInitDialog()
{
    CGuiUpdateDlg::OnInitDialog();
    BindControls();
    SetEnableButton(GetDlgItem(IDC_GEAR_ENABLE_DRIVE));
    UpdateEnables();
    if (CWnd* label = GetDlgItem(IDC_GEAR_OUT_LABEL))
        label->SetFocus();
    // FALSE tells the framework that focus has already been placed on the gear-out label.
    return FALSE;
}

void CQvxGuiGcodeEncodersDlg::BindControls()
{
    // The rows come in working/drive pairs, and m_edits keeps this order. m_edits[0] is the
    // working gear out, which ProcessResponses reads for its sign and OnSendValues rescales. Gear
    // in starts at 1, so it can never be entered as zero. The factor spans the full unsigned
    // 32-bit range and is sent through CustomSend.
    const ModeEditRow rows[8] = {
        {IDC_GEAR_OUT_WORK, kGearOutCode, -1, 0x2308, true, -1, "%0.0f", -32768, 32767, 0, "Gear Out"},
        {IDC_GEAR_OUT_DRIVE, kGearOutCode, -1, 0x104, false, -1, "%0.0f", -32768, 32767},
        {IDC_GEAR_IN_WORK, kGearInCode, -1, 0x2308, true, -1, "%0.0f", 1, 32767, 0, "Gear In"},
        {IDC_GEAR_IN_DRIVE, kGearInCode, -1, 0x104, false, -1, "%0.0f", 1, 32767},
        {IDC_GEAR_RATIO_WORK, 0, -1, 0x2100, false, -1, "%0.4f"},
        {IDC_GEAR_RATIO_DRIVE, 0, -1, 0x104, false, -1, "%0.4f"},
        {IDC_GEAR_FACTOR_WORK, kGearFactorCode, -1, 0x2308 | kCtrlConvertCustomSend, true, -1, "%0.0f", 0,
         4294967295.0, 0, "Gear In Factor"},
        {IDC_GEAR_FACTOR_DRIVE, 0, -1, 0x104, false, -1, "%0.0f", 0, 4294967295.0},
    };
    for (int i = 0; i < 8; ++i)
        CModeControlBinder::BindEdit(*this, m_edits[i], rows[i]);
    // Runs after every edit is bound, because the calculated rows are linked across the whole
    // m_edits array.
    CGearingEditRows::BindCalculated(m_edits, kGearFactorCode);
    CModeControlBinder::BindCheck(*this, m_reverseWork, IDC_GEAR_ENC_REVERSE_WORK, 0, -1,
                                  CElectronicGearing::kReverseBit, true, 0);
    CModeControlBinder::BindCheck(*this, m_reverseDrive, IDC_GEAR_ENC_REVERSE_DRIVE, kEncoderOutputCode, -1,
                                  CElectronicGearing::kReverseBit, false, 0);
}

// Gives nullopt until the query holds a reply, so the callers can tell "no answer yet" apart from
// a value of 0.
std::optional<int> CQvxGuiGcodeEncodersDlg::Last(const CDmQueryVar& query) const
{
    LONG value = 0;
    if (!query.GetValue(value))
        return std::nullopt;
    return static_cast<int>(value);
}

int CQvxGuiGcodeEncodersDlg::DivisorKind() const
{
    return CElectronicGearing::DivisorKind(Last(m_hardware), Last(m_version));
}

bool CQvxGuiGcodeEncodersDlg::ReverseAvailable() const { return CElectronicGearing::ReverseAvailable(Last(m_version)); }

int CQvxGuiGcodeEncodersDlg::CustomPoll(int id, double& value, CWnd* /*control*/)
{
    return CGearingEditRows::CustomPoll(m_edits, m_factor, id, value);
}

int CQvxGuiGcodeEncodersDlg::CustomSend(int id, double value, CWnd* /*control*/)
{
    // Only the gear-in factor goes out through the unsigned path. Any other id returns 0 and sends
    // nothing here.
    return id == kGearFactorCode ? CModeControlBinder::SendUnsigned(*this, kGearFactorCode, value) : 0;
}

bool CQvxGuiGcodeEncodersDlg::RefusedWhileEnabled()
{
    if (!GetEnableBit())
        return false;
    CGuiUpdateItem::MessageBox(kMotorEnabled, MB_OK, 0, IDOK);
    return true;
}

int CQvxGuiGcodeEncodersDlg::SendGroup(int group)
{
    // Text commands send the gearing too: never to an enabled drive.
    if (RefusedWhileEnabled())
        return 0;
    return CGuiUpdateDlg::SendGroup(group);
}

// Returns 0 without starting any query when no drive is selected.
int CQvxGuiGcodeEncodersDlg::PrepareQueries()
{
    const int drive = GetDrive();
    if (drive == -1)
        return 0;
    const BYTE address = static_cast<BYTE>(drive);
    m_encoderWord.Query(address, kEncoderOutputCode, kPollMs, CModeControlBinder::kQueryFlags);
    m_factor.Query(address, kGearFactorCode, kPollMs, CModeControlBinder::kQueryFlags);
    CModeControlBinder::QueryHardware(m_hardware, address, kHardwareIndex, kPollMs);
    m_version.Query(address, kVersionCode, kPollMs, CModeControlBinder::kQueryFlags);
    return 1;
}

int CQvxGuiGcodeEncodersDlg::InitialUpdate()
{
    const int result = CGuiUpdateDlg::InitialUpdate();
    const int kind = DivisorKind();
    // A kind of -1 returns 0 before anything is enabled or captioned, and the reset of m_sign and
    // m_divisorShown below is skipped.
    if (kind == -1)
        return 0;
    EnableId(IDC_GEAR_DIVISOR_GROUP, kind != 0);
    for (int k = 0; k < kRadios; ++k)
        EnableId(IDC_GEAR_DIVISOR_1 + k, kind != 0);
    // The version and hardware answers may have been taken before this stage,
    // so their change would never show the captions.
    ShowCaptions();
    // Clearing these makes the next ProcessResponses redraw the divisor and re-set the reverse box
    // from the entered gear out.
    m_sign = 0;
    m_divisorShown = false;
    return result;
}

void CQvxGuiGcodeEncodersDlg::EnableId(int id, bool on)
{
    if (CWnd* control = GetDlgItem(id))
        control->EnableWindow(on);
}

void CQvxGuiGcodeEncodersDlg::ShowCaptions()
{
    const int kind = DivisorKind();
    for (int k = 1; k <= kRadios; ++k)
        SetDlgItemText(IDC_GEAR_DIVISOR_1 + k - 1, CElectronicGearing::DivisorCaption(kind, k));
}

void CQvxGuiGcodeEncodersDlg::ShowDivisor()
{
    const std::optional<int> word = Last(m_encoderWord);
    // With no encoder word yet, m_divisorShown stays false, so ProcessResponses tries again on
    // each pass.
    if (!word)
        return;
    SetDlgItemText(IDC_GEAR_DRIVE_VALUE, CElectronicGearing::DriveValueText(DivisorKind(), *word));
    const int checked = CElectronicGearing::CheckedRadio(*word);
    for (int k = 1; k <= kRadios; ++k)
        CheckDlgButton(IDC_GEAR_DIVISOR_1 + k - 1, k == checked ? BST_CHECKED : BST_UNCHECKED);
    m_divisorShown = true;
}

void CQvxGuiGcodeEncodersDlg::UpdateEnables()
{
    const int mode = GetModeWord();
    // Gearing fields are enabled only when bits 4 and 8 are both set. For example, a mode of 12
    // enables them and a mode of 4 does not. OnSendValues applies the same test before sending the
    // group.
    const bool gearing = (mode & 4) && (mode & 8);
    for (int id : {IDC_GEAR_OUT_WORK, IDC_GEAR_IN_WORK, IDC_GEAR_RATIO_WORK, IDC_GEAR_FACTOR_WORK, IDC_GEAR_REVERSE})
        EnableId(id, gearing);
    const bool reverse = ReverseAvailable();
    for (int id : {IDC_GEAR_ENC_REVERSE_WORK, IDC_GEAR_ENC_REVERSE_DRIVE, IDC_GEAR_ENC_REVERSE_LABEL,
                   IDC_GEAR_WORK_LABEL, IDC_GEAR_DRIVE_LABEL})
        EnableId(id, reverse);
    // Send stays usable when any of the three sections can be sent.
    EnableId(IDC_GEAR_SEND, DivisorKind() > 0 || gearing || reverse);
}

void CQvxGuiGcodeEncodersDlg::ProcessResponses()
{
    CGuiUpdateDlg::ProcessResponses();
    if (m_encoderWord.HasChanged(1) || !m_divisorShown)
        ShowDivisor();
    // The entered value is truncated toward zero, so -3.7 becomes -3 and checks the box. The box
    // is only rewritten when this integer changes, so a manual toggle stays until the value
    // changes.
    const int entered = static_cast<int>(std::trunc(m_edits[0].GetEnteredValue()));
    if (entered != m_sign) {
        CheckDlgButton(IDC_GEAR_REVERSE, entered < 0 ? BST_CHECKED : BST_UNCHECKED);
        m_sign = entered;
    }
    // Read before the if so that the hardware query's HasChanged(1) is called on every pass and is
    // not skipped by short-circuiting when the version changed.
    const bool hardwareChanged = m_hardware.HasChanged(1) != 0;
    if ((m_version.HasChanged(1) != 0) || hardwareChanged) {
        ShowCaptions();
        ShowDivisor();
        UpdateEnables();
    }
}

void CQvxGuiGcodeEncodersDlg::OnModeWordChanged(int /*value*/)
{
    UpdateEnables();
    ShowDivisor();
}

void CQvxGuiGcodeEncodersDlg::OnReverse()
{
    const std::optional<int> reversed = CGearingEditRows::ReverseGearOut(m_edits);
    // When ReverseGearOut yields nothing, m_sign keeps its old value and the box is re-set from
    // that value.
    if (reversed)
        m_sign = *reversed;
    CheckDlgButton(IDC_GEAR_REVERSE, m_sign < 0 ? BST_CHECKED : BST_UNCHECKED);
}

// Returns the 1-based position of the first checked radio, or 0 when none is checked.
int CQvxGuiGcodeEncodersDlg::CheckedRadio() const
{
    for (int k = 1; k <= kRadios; ++k)
        if (IsDlgButtonChecked(IDC_GEAR_DIVISOR_1 + k - 1) == BST_CHECKED)
            return k;
    return 0;
}

void CQvxGuiGcodeEncodersDlg::OnSendValues()
{
    if (RefusedWhileEnabled())
        return;
    CString listed;
    // The order matters: refuse if enabled, gather and check the entries, confirm, and only then
    // send.
    if (!ListControls(listed))
        return;
    if (AskToSend(listed) != IDOK)
        return;
    const int mode = GetModeWord();
    if ((mode & 4) && (mode & 8))
        CGuiUpdateDlg::SendGroup(-1);
    // A nullopt word, or a missing drive, sends no encoder output command. The current drive word
    // is passed in so that EncoderOutputWord can derive the new word from it.
    const std::optional<int> word = CElectronicGearing::EncoderOutputWord(
        DivisorKind(), CheckedRadio(), ReverseAvailable(), m_reverseWork.GetCheck() == BST_CHECKED, Last(m_encoderWord));
    if (word && GetDrive() != -1)
        SendCommand(static_cast<BYTE>(GetDrive()), kEncoderOutputCode, *word);
    m_edits[0].SetDisplayScale(1.0);
    // Restarts the query stages so that the values just sent are read back from the drive.
    ResetQueryStages(1, 1, 1);
}
