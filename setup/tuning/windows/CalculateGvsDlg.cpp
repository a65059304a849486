/*
 * Lets the user type a maximum scaled velocity, derives the working GVS from it with
 * CalcGvsForVelocity, adjusts the velocity to what that scale allows, and sends the scale to the
 * owner's drive. m_driveGvs is the scale the drive holds and m_workingGvs the one the typed
 * velocity gives. Each of the owner's setters (SetGvs, SetMotorType, SetCounts, SetTachScale)
 * changes one input and recomputes the working scale. A send while the drive is enabled waits in
 * m_sendPending after the owner is asked to disable the drive, and CompletePendingSend finishes
 * it. Every prompt goes through the owner's message box.
 */
#include "setup/tuning/windows/CalculateGvsDlg.h"

#include <algorithm>
#include <cmath>

#include "foundation/EntryConversion.h"
#include "framework/NumberField.h"
#include "platform/core/MessageBox.h"
#include "platform/core/TypedNumber.h"
#include "resources/ids/CalculateGvsIds.h"
#include "setup/tuning/CurrentLoopTuning.h"
#include "setup/tuning/windows/QvxGuiSetupServoTuningDlg.h"

BEGIN_MESSAGE_MAP(CCalculateGvsDlg, CQvxUpdateChildDlg)
    ON_BN_CLICKED(IDC_GVS_SEND, &CCalculateGvsDlg::OnSend)
END_MESSAGE_MAP()

namespace {
// The largest scale ReadVelocity allows; together with scale 0 it bounds the velocity range.
constexpr int kMaxGvs = 12;
constexpr const char* kVelocityName = "Max Scaled Velocity";
const char kWarning[] =
    "WARNING!\r\nChanging the value of GVS will require that you do the following:\r\n"
    "\t-Re-adjust Overspeed threshold in Motor Safety window\r\n"
    "\t-Re-adjust all fields in Trajectory Generator window\r\n"
    "\t-Re-tune motor\r\n\r\n";
}  // namespace

CCalculateGvsDlg::CCalculateGvsDlg(CQvxGuiSetupServoTuningDlg* owner, const GvsMotorData& motor, int driveGvs,
                                   double startVelocity)
    : CQvxUpdateChildDlg(IDD_CALCULATE_GVS, owner), m_owner(owner), m_motor(motor), m_driveGvs(driveGvs),
      m_startVelocity(startVelocity)
{
}

BOOL CCalculateGvsDlg::OnInitDialog()
{
    CQvxUpdateChildDlg::OnInitDialog();
    ShowLabel();
    ShowVelocity(IDC_GVS_VELOCITY, m_startVelocity);
    SetGvs(m_driveGvs);
    return TRUE;
}

// Prompts use the owner's CGuiUpdateItem::MessageBox, passing the answer each call names as
// `scripted`.
int CCalculateGvsDlg::Ask(const char* text, UINT type, int scripted) { return m_owner->CGuiUpdateItem::MessageBox(text, type, 0, scripted); }

// What the recomputing shows while the user types: a text that is no number gives no scale.
double CCalculateGvsDlg::TypedVelocity()
{
    CString text;
    GetDlgItemText(IDC_GVS_VELOCITY, text);
    double velocity = 0;
    // A text that does not parse is read as 0, and no message is shown.
    return ReadTypedNumber(text, velocity) ? velocity : 0;
}

// The user's own act on the velocity: a slip is refused naming the field, and a velocity no
// scale allows is held to the range, told once, and taken by the user's next act.
bool CCalculateGvsDlg::ReadVelocity(double& velocity)
{
    // Missing motor data is checked first, because neither bound of the range can be computed
    // without it.
    const CString missing = MissingGvsMotorData(m_motor);
    if (!missing.IsEmpty()) {
        CString message;
        message.Format("The max scaled velocity cannot be calculated: the motor data lacks %s.",
                       static_cast<const char*>(missing));
        Ask(message, MB_OK | MB_ICONEXCLAMATION, IDOK);
        return false;
    }
    // Whole velocities the field shows, within what the largest and the smallest scale allow.
    const double minimum = std::ceil(CalcMaxVelocityForGvs(m_motor, kMaxGvs));
    const double maximum = std::floor(CalcMaxVelocityForGvs(m_motor, 0));
    const CEntryConversion conversion = CEntryConversion(kVelocityName, "%0.0f").ShownRange(minimum, maximum);
    // ReadForDrive reports a refused or held value through the owner.
    return CNumberField(*m_owner).ReadForDrive(this, IDC_GVS_VELOCITY, conversion, velocity);
}

void CCalculateGvsDlg::ShowVelocity(int id, double value)
{
    CString text;
    text.Format("%0.0f", value);
    SetDlgItemText(id, text);
}

void CCalculateGvsDlg::ShowLabel()
{
    // motorType 1 shows mm/sec; every other value shows rpm.
    SetDlgItemText(IDC_GVS_VELOCITY_LABEL,
                   m_motor.motorType == 1 ? "Max Scaled Velocity:\n(mm/sec)" : "Max Scaled Velocity:\n(rpm)");
}

void CCalculateGvsDlg::UpdateGvsFromVelocity()
{
    const double velocity = TypedVelocity();
    // The working scale is shown even when negative, before the checks below.
    m_workingGvs = CalcGvsForVelocity(m_motor, velocity);
    CString text;
    text.Format("%d", m_workingGvs);
    SetDlgItemText(IDC_GVS_WORKING, text);
    // Without a scale there is no maximum to adjust to: the typed velocity stays.
    if (m_workingGvs < 0)
        return;
    // The scale's maximum is rounded before the comparison. A typed 3000 whose scale allows 3000.4
    // is left alone; one whose scale allows 3200 is replaced by 3200 after the message.
    const double maximum = RoundToInt(CalcMaxVelocityForGvs(m_motor, m_workingGvs));
    if (maximum == velocity || maximum < 0)
        return;
    CString message;
    message.Format("The velocity you entered has been adjusted to %0.0f in order to reflect the max velocity for a "
                   "calculated GVS of %u.",
                   maximum, static_cast<unsigned>(m_workingGvs));
    Ask(message, MB_OK | MB_ICONINFORMATION, IDOK);
    // The field now holds the adjusted velocity, so later recomputes start from it.
    ShowVelocity(IDC_GVS_VELOCITY, maximum);
}

void CCalculateGvsDlg::SetGvs(int value)
{
    m_driveGvs = value;
    CString text;
    text.Format("%d", value);
    SetDlgItemText(IDC_GVS_DRIVE, text);
    // Both velocity fields show the drive scale's maximum, so the recompute that follows starts
    // from a velocity the scale allows.
    const double maximum = CalcMaxVelocityForGvs(m_motor, value);
    ShowVelocity(IDC_GVS_VELOCITY_DRIVE, maximum);
    ShowVelocity(IDC_GVS_VELOCITY, maximum);
    UpdateGvsFromVelocity();
}

void CCalculateGvsDlg::SetMotorType(int type)
{
    // The label follows the new type before the recompute.
    m_motor.motorType = type;
    ShowLabel();
    UpdateGvsFromVelocity();
}

void CCalculateGvsDlg::SetCounts(int counts)
{
    m_motor.counts = counts;
    UpdateGvsFromVelocity();
}

void CCalculateGvsDlg::SetTachScale(int scale)
{
    m_motor.tachScale = scale;
    UpdateGvsFromVelocity();
}

void CCalculateGvsDlg::SendGvs()
{
    // The warning and confirmation appear only when the scale to send differs from the drive's.
    if (m_workingGvs != m_driveGvs) {
        CString question;
        question.Format("%sSend GVS=%d value to the drive?", kWarning, m_workingGvs);
        if (Ask(question, MB_YESNO | MB_ICONEXCLAMATION, IDNO) != IDYES)
            return;
    }
    const int drive = m_owner->GetDrive();
    // Without a drive nothing is sent, and the shown drive scale stays.
    if (drive < 0)
        return;
    m_owner->SendCommand(static_cast<BYTE>(drive), CQvxGuiSetupServoTuningDlg::kGvs, m_workingGvs);
    // m_driveGvs takes the new value only after the command; the editable velocity is left as it
    // is.
    m_driveGvs = m_workingGvs;
    CString text;
    text.Format("%d", m_driveGvs);
    SetDlgItemText(IDC_GVS_DRIVE, text);
    ShowVelocity(IDC_GVS_VELOCITY_DRIVE, CalcMaxVelocityForGvs(m_motor, m_driveGvs));
}

void CCalculateGvsDlg::OnSend()
{
    double velocity = 0;
    // The motor data and the typed velocity are checked before any scale is derived, and a refusal
    // leaves everything as it was.
    if (!ReadVelocity(velocity))
        return;
    UpdateGvsFromVelocity();
    // A scale equal to the drive's is not sent. A negative scale, meaning none could be derived,
    // ends the send without a message.
    if (m_workingGvs == m_driveGvs) {
        Ask("GVS value has not changed and will therefore not be sent to the drive.", MB_OK | MB_ICONINFORMATION, IDOK);
        return;
    }
    if (m_workingGvs < 0)
        return;
    // With the drive's enable bit clear the scale goes out at once; otherwise the user must agree
    // to disabling the drive.
    if (!m_owner->GetEnableBit()) {
        SendGvs();
        return;
    }
    if (Ask("Drive must be disabled before GVS can be set.  Disable drive now?", MB_YESNO | MB_ICONQUESTION, IDNO) !=
        IDYES)
        return;
    // The send waits in m_sendPending with the button disabled, so it cannot be started again
    // until CompletePendingSend runs.
    m_sendPending = true;
    if (CWnd* button = GetDlgItem(IDC_GVS_SEND))
        button->EnableWindow(FALSE);
    m_owner->DisableDriveForGvs();
}

void CCalculateGvsDlg::CompletePendingSend()
{
    // Does nothing unless a send is waiting. The flag is cleared and the button enabled before
    // SendGvs, whose own confirmation can still refuse.
    if (!m_sendPending)
        return;
    m_sendPending = false;
    if (CWnd* button = GetDlgItem(IDC_GVS_SEND))
        button->EnableWindow(TRUE);
    SendGvs();
}

// A slip is refused and nothing recomputed from it; a number out of range is held to the range.
void CCalculateGvsDlg::EnterVelocity()
{
    double velocity = 0;
    if (!ReadVelocity(velocity))
        return;
    UpdateGvsFromVelocity();
}

void CCalculateGvsDlg::OnOK()
{
    // Enter in the velocity edit: check and recompute; the dialog stays.
    EnterVelocity();
}

void CCalculateGvsDlg::OnCancel()
{
    CString typed, drive;
    GetDlgItemText(IDC_GVS_VELOCITY, typed);
    GetDlgItemText(IDC_GVS_VELOCITY_DRIVE, drive);
    // Closing asks only when the typed velocity's text differs from the drive scale's maximum as
    // shown. Answering No checks and recomputes the typed velocity and keeps the dialog open.
    if (typed != drive && Ask("Abandon changes without sending to drive?", MB_YESNO | MB_ICONQUESTION, IDYES) == IDNO) {
        EnterVelocity();
        return;
    }
    CloseWith(kChildClosedCancel);
}
