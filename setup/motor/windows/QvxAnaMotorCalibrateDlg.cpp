/*
 * Runs the analog motor calibration for the drive of the page that opened the window. Four rows
 * each pair a working edit, which writes and polls one entry of an indexed register, with a drive
 * column that only polls that entry. An offset or gain radio choice picks the run, and Execute
 * starts it or sends 0. A polled calibration state relabels the button and, when it changes, drops
 * unsent entries. Sends are refused while the drive is enabled. Closing or destroying the window
 * tells the owner page once.
 */
#include "setup/motor/windows/QvxAnaMotorCalibrateDlg.h"

#include "platform/core/Archive.h"
#include "platform/core/Rand.h"
#include "setup/motor/windows/MotorProcedureOwner.h"

IMPLEMENT_DYNCREATE(CQvxAnaMotorCalibrateDlg, CGuiUpdateDlg)

BEGIN_MESSAGE_MAP(CQvxAnaMotorCalibrateDlg, CGuiUpdateDlg)
    ON_BN_CLICKED(IDC_CAL_OFFSET, &CQvxAnaMotorCalibrateDlg::OnOffset)
    ON_BN_CLICKED(IDC_CAL_GAIN, &CQvxAnaMotorCalibrateDlg::OnGain)
    ON_BN_CLICKED(IDC_CAL_EXECUTE, &CQvxAnaMotorCalibrateDlg::OnExecute)
    ON_BN_CLICKED(IDC_CAL_SEND, &CQvxAnaMotorCalibrateDlg::OnSend)
    ON_WM_CLOSE()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {
// Poll period of the calibration state and of the drive column.
constexpr WORD kStateMs = 200;
constexpr const char* kModeProperty = "nCalibrateMode";
constexpr const char* kDisableFirst = "Please DISABLE drive before sending data.";

// One calibration value: working edit id, drive-column edit id, entry of the indexed register,
// listed name and limits.
struct Row {
    int working;
    int drive;
    WORD index;
    const char* name;
    double low;
    double high;
};

// The cosine rows take the sine rows' ranges: the four values are alike.
constexpr Row kRows[4] = {
    {IDC_CAL_SINE_OFFSET, IDC_CAL_SINE_OFFSET_DRIVE, 0, "Sine Offset", -32768, 32767},
    {IDC_CAL_SINE_SCALE, IDC_CAL_SINE_SCALE_DRIVE, 1, "Sine Scale", 0, 32767},
    {IDC_CAL_COSINE_OFFSET, IDC_CAL_COSINE_OFFSET_DRIVE, 2, "Cosine Offset", -32768, 32767},
    {IDC_CAL_COSINE_SCALE, IDC_CAL_COSINE_SCALE_DRIVE, 3, "Cosine Scale", 0, 32767},
};
}  // namespace

CQvxAnaMotorCalibrateDlg::CQvxAnaMotorCalibrateDlg() : CGuiUpdateDlg(IDD)
{
    m_statusFlags = kStatusMode | kStatusWord;
}

BOOL CQvxAnaMotorCalibrateDlg::OnInitDialog()
{
    CGuiUpdateDlg::OnInitDialog();
    BindControls();
    // Offset is the starting mode; loading a layout sets it again from the saved property.
    SetMode(1);
    // The window serves the drive of the page that opened it.
    if (GetToolbar().GetSafeHwnd())
        GetToolbar().GetSelector().EnableWindow(FALSE);
    return TRUE;
}

void CQvxAnaMotorCalibrateDlg::BindControls()
{
    // Working and drive edits alternate in m_edits: row i uses 2*i and 2*i+1. For example, Cosine
    // Offset (i = 2) uses m_edits[4] and m_edits[5], both on entry 2.
    for (int i = 0; i < 4; ++i) {
        const Row& row = kRows[i];
        CQvxGuiEditCtrl& working = m_edits[2 * i];
        working.SubclassDlgItem(row.working, this);
        m_controls.AddControl(&working, -1);
        working.m_flags = 0x2308;
        // The working edit writes and polls the same entry, so after a send it shows what the
        // drive holds. The drive column only polls and has no write register.
        working.SetWriteRegisterAt(kValueCode, kIndexCode, row.index);
        working.SetPollRegisterAt(kValueCode, kIndexCode, row.index, 600, 0x20);
        working.SetDisplayFormat("%0.0f", 0);
        working.SetControlName(row.name);
        working.SetLimits(row.low, row.high);

        CQvxGuiEditCtrl& drive = m_edits[2 * i + 1];
        drive.SubclassDlgItem(row.drive, this);
        m_controls.AddControl(&drive, -1);
        drive.SetPollRegisterAt(kValueCode, kIndexCode, row.index, kStateMs, 0);
        drive.SetDisplayFormat("%0.0f", 0);
        drive.m_flags &= ~kCtrlGroupDigits;  // read as the working column beside it reads: 16384, not 16,384
    }
}

void CQvxAnaMotorCalibrateDlg::SetMode(int mode)
{
    // Any value but 2 becomes 1, so a stored 0 (no radio checked) loads as offset.
    m_mode = mode == 2 ? 2 : 1;
    CheckRadioButton(IDC_CAL_OFFSET, IDC_CAL_GAIN, m_mode == 2 ? IDC_CAL_GAIN : IDC_CAL_OFFSET);
}

int CQvxAnaMotorCalibrateDlg::SubscribeStatusQueries()
{
    const int drive = GetDrive();
    if (drive == -1)
        return 0;
    // The state query is subscribed ahead of the base's queries. Returns 0 without a drive or when
    // the base fails. Polling is then restarted so the controls poll the drive now set.
    m_calibration.Query(static_cast<BYTE>(drive), kCalibrateCode, kStateMs, 0);
    if (!CGuiUpdateItem::SubscribeStatusQueries())
        return 0;
    m_controls.StopPollingAll();
    m_controls.StartPollingAll();
    return 1;
}

// Unsent entries give way to the drive's values when a run starts or ends,
// not on every reply, which would wipe what the user is typing.
void CQvxAnaMotorCalibrateDlg::ProcessResponses()
{
    CGuiUpdateDlg::ProcessResponses();
    LONG value = 0;
    // Acts only on a changed, readable reply. Example: 0 then 1 relabels the button to Stop and
    // drops the working entries; a second 1 only sets the label again.
    if (!m_calibration.HasChanged(1) || !m_calibration.GetRawValue(value))
        return;
    const int previous = m_state;
    m_state = static_cast<int>(value);
    SetDlgItemText(IDC_CAL_EXECUTE, m_state ? "Stop Calibration" : "Execute Calibration");
    if (m_state == previous)
        return;
    for (int i = 0; i < 4; ++i) {
        m_edits[2 * i].DiscardEntry();
        m_edits[2 * i].RestartPolling();
    }
}

void CQvxAnaMotorCalibrateDlg::OnExecute()
{
    // While a run is on, value stays 0, so the click stops it with no question. When idle, the
    // user must confirm, then gain sends 2 and offset sends 1. Without a drive nothing is sent.
    int value = 0;
    if (m_state == 0) {
        if (CGuiUpdateItem::MessageBox("Execute calibration?", MB_YESNO, 0, IDYES) != IDYES)
            return;
        value = IsDlgButtonChecked(IDC_CAL_GAIN) == BST_CHECKED ? 2 : 1;
    }
    if (GetDrive() != -1)
        SendCommand(static_cast<BYTE>(GetDrive()), kCalibrateCode, value);
}

// Returns true, after telling the user, when the drive is enabled.
bool CQvxAnaMotorCalibrateDlg::RefuseWhileEnabled()
{
    if (!GetEnableBit())
        return false;
    CGuiUpdateItem::MessageBox(kDisableFirst, MB_OK, 0, IDOK);
    return true;
}

void CQvxAnaMotorCalibrateDlg::OnSend()
{
    if (RefuseWhileEnabled())
        return;
    CString listed;
    // Asks only when ListControls has something to list, and sends all groups on OK.
    if (ListControls(listed) && AskToSend(listed) == IDOK)
        SendGroup(-1);
}

int CQvxAnaMotorCalibrateDlg::SendGroup(int group)
{
    // Calibration values never reach an enabled drive, however the send was asked for.
    if (GetEnableBit())
        return 0;
    // Returns 0 for a refused send.
    return CGuiUpdateDlg::SendGroup(group);
}

int CQvxAnaMotorCalibrateDlg::ExecuteCommand(const CString& command, CString& reply)
{
    // Only commands whose first nine characters match SENDTOAMP, in any case, are refused. They
    // get the ERROR: reply and never reach the base.
    if (command.Left(9).CompareNoCase("SENDTOAMP") == 0 && RefuseWhileEnabled()) {
        reply = CString("ERROR:") + kDisableFirst;
        return 1;
    }
    return CGuiUpdateDlg::ExecuteCommand(command, reply);
}

void CQvxAnaMotorCalibrateDlg::SerializeLayout(CArchive& ar, int version)
{
    if (ar.IsStoring()) {
        int mode = 0;
        // 0 is stored when neither radio is checked.
        if (IsDlgButtonChecked(IDC_CAL_OFFSET) == BST_CHECKED)
            mode = 1;
        else if (IsDlgButtonChecked(IDC_CAL_GAIN) == BST_CHECKED)
            mode = 2;
        // The property is set before the base writes, so it goes into the archive. On load, the
        // base reads first; a missing property leaves mode at 1.
        m_properties.SetInt(kModeProperty, mode);
        CGuiUpdateDlg::SerializeLayout(ar, version);
        return;
    }
    CGuiUpdateDlg::SerializeLayout(ar, version);
    int mode = 1;
    m_properties.GetInt(kModeProperty, mode);
    SetMode(mode);
}

void CQvxAnaMotorCalibrateDlg::RandomExercise(int flags)
{
    CGuiUpdateDlg::RandomExercise(flags);
    // Two independent 2-in-100 draws: one flips the mode, the other starts a run in the current
    // mode, or sends 0 if one is running.
    if (Rand() % 100 < 2)
        SetMode(m_mode == 1 ? 2 : 1);
    if (Rand() % 100 < 2 && GetDrive() != -1)
        SendCommand(static_cast<BYTE>(GetDrive()), kCalibrateCode, m_state ? 0 : m_mode);
}

void CQvxAnaMotorCalibrateDlg::ReleaseOwner()
{
    // m_owner is cleared before the call, so a close followed by a destroy tells the owner only
    // once.
    if (CMotorProcedureOwner* owner = m_owner) {
        m_owner = nullptr;
        owner->OnProcedureWindowClosed(this);
    }
}

void CQvxAnaMotorCalibrateDlg::OnClose()
{
    // The page hears of the close only when the window really goes.
    CloseChildDialogs();
    // Child dialogs close even when the window itself then refuses to close; the owner stays
    // attached in that case.
    if (!CanClose())
        return;
    ReleaseOwner();
    SetClosing(1);
    CGuiUpdateDlg::OnClose();
}

void CQvxAnaMotorCalibrateDlg::OnDestroy()
{
    // A destroy that did not come through OnClose still releases the owner; after OnClose this
    // does nothing.
    ReleaseOwner();
    CGuiUpdateDlg::OnDestroy();
}
