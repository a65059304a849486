/*
 * Runs the drive's auto-phase procedure and edits its four settings: final current, current ramp,
 * final speed and speed ramp. Each setting has a working edit and a drive-column edit. The
 * settings, continuous current, poles, motor type and version come from status queries, and fields
 * convert between shown and drive values through CAutoPhaseCalc and the current-gain parameter.
 * Execute checks the enable bit and mode word, sends the start command, then a 100 ms timer feeds
 * m_run, which decides when to query the result and how the run ends. A status lamp, blinking by a
 * 300 ms timer, shows m_run's state. The owner page hears when a run starts or ends and when the
 * window goes.
 */
#include "setup/motor/windows/QvxAutoPhasingDlg.h"

#include <cstring>

#include "distribution/parameters/GlobalParameterKinds.h"
#include "distribution/parameters/GlobalParameterTable.h"
#include "foundation/TextHelpers.h"
#include "framework/GuiUpdateList.h"
#include "platform/core/Archive.h"
#include "platform/core/Rand.h"
#include "platform/ui/DC.h"
#include "setup/motor/AutoPhaseCalc.h"
#include "setup/motor/windows/MotorProcedureOwner.h"

IMPLEMENT_DYNCREATE(CQvxAutoPhasingDlg, CGuiUpdateDlg)

BEGIN_MESSAGE_MAP(CQvxAutoPhasingDlg, CGuiUpdateDlg)
    ON_BN_CLICKED(IDC_AP_EXECUTE, &CQvxAutoPhasingDlg::OnExecute)
    ON_BN_CLICKED(IDC_AP_SEND, &CQvxAutoPhasingDlg::OnSend)
    ON_BN_CLICKED(IDC_AP_STEP, &CQvxAutoPhasingDlg::OnModeClicked)
    ON_BN_CLICKED(IDC_AP_CONTINUOUS, &CQvxAutoPhasingDlg::OnModeClicked)
    ON_BN_CLICKED(IDC_AP_STATUS, &CQvxAutoPhasingDlg::OnStatusClicked)
    ON_WM_TIMER()
    ON_WM_DRAWITEM()
    ON_WM_CLOSE()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {
constexpr WORD kQueryMs = 200;
constexpr WORD kControlPollMs = 600;
constexpr BYTE kOneShot = 0x60;
constexpr WORD kModelCode = 13452;
constexpr WORD kModelIndexCode = 13449;
// Entry of the model word read as the continuous current, which caps Final Current.
constexpr WORD kContinuousIndex = 3;
constexpr WORD kPolesCode = 432;
constexpr WORD kMotorTypeCode = 419;
constexpr WORD kVersionCode = 22706;
constexpr long kLinearMotor = 1;
// A run needs both bits clear in the mode word; either one refuses Execute.
constexpr int kModeBits = 0x2 | 0x4;
constexpr const char* kModeProperty = "nAutoPhaseMode";
constexpr const char* kDisableFirst = "Please DISABLE drive before sending data to drive.";

// displayId is the CustomPoll id, sendId the CustomSend id, and sub the settings entry written.
struct EditBinding {
    int id;
    const char* name;
    int displayId;   // -1: polls 1539 sub 0 through the current gain
    int sendId;
    const char* format;
    unsigned flags;
    int sub;         // the setting it writes; -1 none
};

// Every entry is taken through its field's conversion (a range box included): the working
// fields tell their changes, and what a ramp or speed field sends is its own conversion of
// what it shows.
constexpr unsigned kTakenFlags = 0x2328 | kCtrlConvertCustomSend;
// Even rows are working fields and odd rows their drive columns. The ramp and speed rows show
// through CustomPoll ids 0 to 5 and send through ids 0, 2 and 4. The current rows poll entry 0
// directly.
constexpr EditBinding kEdits[8] = {
    {IDC_AP_FINAL_CURRENT, "Final Current", -1, -1, "%0.3f", 0x2200 | kCtrlReportRange, 0},
    {IDC_AP_FINAL_CURRENT_DRIVE, "", -1, -1, "%0.3f", kCtrlReportRange | kCtrlGroupDigits, -1},
    {IDC_AP_CURRENT_RAMP, "Current Ramp Time", 0, 0, "%0.3f", kTakenFlags, 1},
    {IDC_AP_CURRENT_RAMP_DRIVE, "", 1, -1, "%0.3f", 0x0120, -1},
    {IDC_AP_FINAL_SPEED, "Final Speed", 2, 2, "%0.2f", kTakenFlags, 2},
    {IDC_AP_FINAL_SPEED_DRIVE, "", 3, -1, "%0.2f", 0x0120, -1},
    {IDC_AP_SPEED_RAMP, "Speed Ramp Time", 4, 4, "%0.3f", kTakenFlags, 3},
    {IDC_AP_SPEED_RAMP_DRIVE, "", 5, -1, "%0.3f", 0x0120, -1},
};
enum EditIndex { kCurrentEdit = 0, kCurrentRampEdit = 2, kSpeedEdit = 4, kSpeedRampEdit = 6 };
}  // namespace

CQvxAutoPhasingDlg::CQvxAutoPhasingDlg() : CGuiUpdateDlg(IDD)
{
    m_statusFlags = kStatusMode | kStatusWord;
    // The lamp's off state is colour 0, with white text in both states.
    m_lamp.m_offColour = 0;
    m_lamp.m_onTextColour = m_lamp.m_offTextColour = RGB(255, 255, 255);
    m_lamp.m_format = 0;
}

CQvxAutoPhasingDlg::~CQvxAutoPhasingDlg() = default;

BOOL CQvxAutoPhasingDlg::OnInitDialog()
{
    CGuiUpdateDlg::OnInitDialog();
    LOGFONT font{};
    // Point size to pixels at 96 per inch: 9 pt gives -MulDiv(9, 96, 72) = -12. A negative height
    // selects by character height.
    font.lfHeight = -MulDiv(GetDialogFontSize(), 96, 72);
    font.lfWeight = 600;
    // Copying at most size-1 into the zeroed struct keeps the name terminated.
    std::strncpy(font.lfFaceName, GetDialogFontName().GetString(), sizeof font.lfFaceName - 1);
    // If the font cannot be made, the lamp keeps its own font.
    if (m_lampFont.CreateFontIndirect(&font))
        m_lamp.m_font = &m_lampFont;
    BindControls();
    SetEnableButton(GetDlgItem(IDC_AP_ENABLE));
    // Step mode to start; loading a layout may switch it.
    CheckRadioButton(IDC_AP_STEP, IDC_AP_CONTINUOUS, IDC_AP_STEP);
    ApplyFieldEnabling();
    // The window serves the drive it was opened for.
    if (GetToolbar().GetSafeHwnd())
        GetToolbar().GetSelector().EnableWindow(FALSE);
    return TRUE;
}

void CQvxAutoPhasingDlg::BindEdit(int index, int id)
{
    const EditBinding& binding = kEdits[index];
    CQvxGuiEditCtrl& edit = m_edits[index];
    edit.SubclassDlgItem(id, this);
    // Listed first: the conversion bindings find the parameter table through the list.
    m_controls.AddControl(&edit, -1);
    edit.m_flags = binding.flags;
    if (binding.displayId == -1) {
        // Final current fields poll settings entry 0 and convert through the current-gain
        // parameter.
        edit.SetPollRegisterAt(kSettingsCode, kSettingsIndexCode, 0, kControlPollMs, kOneShot);
        edit.BindGlobalParameter(GPD_A2E_CURRENT_GAIN, 0, 0);
        edit.BindValueParameter(GPD_A2E_CURRENT_GAIN, 1, 0);
    } else {
        edit.SetCustomPollId(binding.displayId);
    }
    // The entries that go to the drive count as writable; a send id writes through the window.
    if (binding.sub >= 0)
        edit.SetWriteRegisterAt(kSettingsCode, kSettingsIndexCode, binding.sub);
    edit.m_customSendId = binding.sendId;
    if (*binding.name)
        edit.SetControlName(binding.name);
    edit.SetDisplayFormat(binding.format, 0);
}

// The ramps are told in seconds between the times of their slowest and fastest increments, the
// speed between 50 and the fastest the drive's speed register holds at this pole value, the
// current up to the drive's continuous current; each converts by what the window knows now.
void CQvxAutoPhasingDlg::BindConversions()
{
    // Fails until the gain is nonzero and the continuous current has replied. Example: gain 0.01
    // and 2.5 shown gives 250 to the drive; 250 read back shows 2.5.
    m_edits[kCurrentEdit].SetValueConversion([this](double& value, bool toDrive) {
        const std::optional<double> gain = CurrentGain();
        if (!gain || !Reply(kContinuous))
            return false;
        value = toDrive ? value / *gain : value * *gain;
        return true;
    });
    // Ramp limits run from 1 to kSlowestCurrentIncrement. The conversion fails while the working
    // final current cannot be read.
    m_edits[kCurrentRampEdit].SetLimits(1, CAutoPhaseCalc::kSlowestCurrentIncrement);
    m_edits[kCurrentRampEdit].SetValueConversion([this](double& value, bool toDrive) {
        const std::optional<double> current = WorkingFinalCurrentDu();
        return current && CAutoPhaseCalc::ScaleCurrentRamp(value, toDrive, *current);
    });
    // The speed limits that FollowLimits sets are taken in the units the field shows.
    m_edits[kSpeedEdit].m_limitsInUserUnits = 1;
    m_edits[kSpeedEdit].SetValueConversion([this](double& value, bool toDrive) {
        const std::optional<long> poles = Reply(kPoles);
        return poles && CAutoPhaseCalc::ScaleSpeed(value, toDrive, static_cast<double>(*poles));
    });
    m_edits[kSpeedRampEdit].SetLimits(1, CAutoPhaseCalc::kSlowestSpeedIncrement);
    m_edits[kSpeedRampEdit].SetValueConversion([this](double& value, bool toDrive) {
        const std::optional<double> speed = WorkingFinalSpeedDu();
        // The version reply may still be empty; ScaleSpeedRamp gets it as it is.
        return speed && CAutoPhaseCalc::ScaleSpeedRamp(value, toDrive, *speed, Reply(kVersion));
    });
}

// The limits that follow the drive's replies.
void CQvxAutoPhasingDlg::FollowLimits()
{
    // Each limit changes only once its reply is in. Called from every ProcessResponses, so limits
    // follow later replies.
    if (const std::optional<long> continuous = Reply(kContinuous))
        m_edits[kCurrentEdit].SetLimits(0, static_cast<double>(*continuous));
    if (const std::optional<long> poles = Reply(kPoles))
        m_edits[kSpeedEdit].SetLimits(CAutoPhaseCalc::kLowestSpeed,
                                      CAutoPhaseCalc::HighestFinalSpeed(static_cast<double>(*poles)));
}

void CQvxAutoPhasingDlg::BindControls()
{
    for (int i = 0; i < 8; ++i)
        BindEdit(i, kEdits[i].id);
    // Conversions are bound after every edit is listed and bound.
    BindConversions();
}

bool CQvxAutoPhasingDlg::IsStepMode() const { return IsDlgButtonChecked(IDC_AP_STEP) == BST_CHECKED; }

void CQvxAutoPhasingDlg::ApplyFieldEnabling()
{
    // Step mode enables only the current-ramp fields and continuous mode only the speed fields, so
    // one group is always off.
    const bool step = IsStepMode();
    for (int id : {IDC_AP_CURRENT_RAMP_LABEL, IDC_AP_CURRENT_RAMP, IDC_AP_CURRENT_RAMP_DRIVE})
        if (CWnd* control = GetDlgItem(id))
            control->EnableWindow(step);
    for (int id : {IDC_AP_FINAL_SPEED_LABEL, IDC_AP_SPEED_RAMP_LABEL, IDC_AP_FINAL_SPEED, IDC_AP_FINAL_SPEED_DRIVE,
                   IDC_AP_SPEED_RAMP, IDC_AP_SPEED_RAMP_DRIVE})
        if (CWnd* control = GetDlgItem(id))
            control->EnableWindow(!step);
}

// ---------------------------------------------------------------------------
// Update cycle.

int CQvxAutoPhasingDlg::SubscribeStatusQueries()
{
    const int drive = GetDrive();
    // Without a drive nothing is subscribed.
    if (drive == -1)
        return 0;
    const BYTE address = static_cast<BYTE>(drive);
    CGlobalParameterTable* table = m_pList ? m_pList->GetParameterTable() : nullptr;
    if (table)
        table->RequestParameterQuery(drive, GPD_A2E_CURRENT_GAIN);
    for (int sub = 0; sub < 4; ++sub)
        m_queries[kFinalCurrent + sub].QueryWithArgument(address, kSettingsCode, kSettingsIndexCode,
                                                         static_cast<WORD>(sub), kQueryMs);
    m_queries[kContinuous].QueryWithArgument(address, kModelCode, kModelIndexCode, kContinuousIndex, kQueryMs);
    m_queries[kPoles].Query(address, kPolesCode, kQueryMs, kOneShot);
    m_queries[kMotorType].Query(address, kMotorTypeCode, kQueryMs, kOneShot);
    m_queries[kVersion].Query(address, kVersionCode, kQueryMs, kOneShot);
    if (!CGuiUpdateItem::SubscribeStatusQueries())
        return 0;
    if (table) {
        // The edits were bound before the window had its drive: follow this drive's conversions.
        for (CQvxGuiEditCtrl& edit : m_edits) {
            table->RemoveParameterClient(&edit);
            edit.Initialise();
        }
    }
    // Polling restarts so every control polls the drive now set.
    m_controls.StopPollingAll();
    m_controls.StartPollingAll();
    return 1;
}

int CQvxAutoPhasingDlg::InitialUpdate()
{
    if (!CGuiUpdateDlg::InitialUpdate())
        return 0;
    // Returns 0 while the continuous current, version, poles or gain is missing.
    if (!Reply(kContinuous) || !Reply(kVersion) || !Reply(kPoles) || !CurrentGain())
        return 0;
    FollowLimits();
    // Opened alone, the window goes by its own reading of the enable bit.
    ShowIdleStatus(m_owner ? m_owner->IsOwnerDriveEnabled() : GetEnableBit() != 0);
    return 1;
}

void CQvxAutoPhasingDlg::ProcessResponses()
{
    CGuiUpdateDlg::ProcessResponses();
    // A reply read before the current gain was known is read again once it is.
    const double gain = CurrentGain().value_or(0);
    if (gain != m_shownGain) {
        m_shownGain = gain;
        for (int index : {0, 1})
            if (!m_edits[index].IsModified())
                m_edits[index].RestartPolling();
    }
    LONG type = 0;
    // The label changes only on a changed reply: type 1 shows mm/s, any other rpm.
    if (m_queries[kMotorType].HasChanged(1) && m_queries[kMotorType].GetValue(type))
        SetDlgItemText(IDC_AP_FINAL_SPEED_LABEL, type == kLinearMotor ? "Final Speed (mm/s):" : "Final Speed (rpm):");
    FollowLimits();
}

// A ramp converts by the final current or speed.
void CQvxAutoPhasingDlg::OnFieldEntered(int id)
{
    // Only an entered final current or final speed has this effect. Example: typing Final Current
    // makes Current Ramp convert again by its name.
    const int final = id == IDC_AP_FINAL_CURRENT ? kCurrentEdit : id == IDC_AP_FINAL_SPEED ? kSpeedEdit : -1;
    if (final != -1 && m_edits[final].IsModified())
        m_edits[final == kCurrentEdit ? kCurrentRampEdit : kSpeedRampEdit].FollowConversion(
            m_edits[final].GetControlName());
}

void CQvxAutoPhasingDlg::OnEnableBitChanged(int bit)
{
    // The lamp is updated before the base handles the bit.
    ShowIdleStatus(bit != 0);
    CGuiUpdateDlg::OnEnableBitChanged(bit);
}

// ---------------------------------------------------------------------------
// Values.

std::optional<long> CQvxAutoPhasingDlg::Reply(Query query) const
{
    LONG value = 0;
    // Empty until the query has a value.
    if (!m_queries[query].GetValue(value))
        return std::nullopt;
    return value;
}

std::optional<long> CQvxAutoPhasingDlg::ResultReply() const
{
    LONG value = 0;
    if (!m_result.GetValue(value))
        return std::nullopt;
    return value;
}

std::optional<double> CQvxAutoPhasingDlg::CurrentGain()
{
    double gain = 0;
    // A zero gain counts as missing, so no conversion divides by it.
    if (!GetGlobalParameterValue(-1, GPD_A2E_CURRENT_GAIN, gain) || gain == 0)
        return std::nullopt;
    return gain;
}

std::optional<double> CQvxAutoPhasingDlg::WorkingValue(int index)
{
    double value = 0;
    // Empty without a window or when the field holds no readable number.
    if (!m_edits[index].GetSafeHwnd() || !m_edits[index].GetDoubleValue(value))
        return std::nullopt;
    return value;
}

std::optional<double> CQvxAutoPhasingDlg::WorkingFinalCurrentDu()
{
    const std::optional<double> amps = WorkingValue(kCurrentEdit);
    const std::optional<double> gain = CurrentGain();
    if (!amps || !gain)
        return std::nullopt;
    // Example: 2.5 shown and gain 0.01 give 250 drive units.
    return *amps / *gain;
}

std::optional<double> CQvxAutoPhasingDlg::WorkingFinalSpeedDu()
{
    const std::optional<double> speed = WorkingValue(kSpeedEdit);
    const std::optional<long> poles = Reply(kPoles);
    if (!speed || !poles)
        return std::nullopt;
    return static_cast<double>(CAutoPhaseCalc::DriveSpeed(*speed, static_cast<double>(*poles)));
}

int CQvxAutoPhasingDlg::CustomPoll(int id, double& value, CWnd* /*control*/)
{
    std::optional<long> settings[4];
    for (int sub = 0; sub < 4; ++sub)
        settings[sub] = Reply(static_cast<Query>(kFinalCurrent + sub));
    const std::optional<long> poles = Reply(kPoles);
    // Nothing is shown until all four settings and the poles have replied.
    if (!settings[0] || !settings[1] || !settings[2] || !settings[3] || !poles)
        return 0;
    const std::optional<long> version = Reply(kVersion);
    const double p = static_cast<double>(*poles);
    switch (id) {
    case 0: {
        const std::optional<double> current = WorkingFinalCurrentDu();
        if (!current)
            return 0;
        // The working ramp uses the typed final current but the drive's stored ramp entry; id 1
        // uses the drive's entries 0 and 1.
        value = CAutoPhaseCalc::CurrentRampTime(*current, static_cast<double>(*settings[1]));
        return 1;
    }
    case 1:
        value = CAutoPhaseCalc::CurrentRampTime(static_cast<double>(*settings[0]), static_cast<double>(*settings[1]));
        return 1;
    case 2:
    // Both speed fields show the drive's stored entry 2.
    case 3: value = CAutoPhaseCalc::SpeedFromDrive(static_cast<double>(*settings[2]), p); return 1;
    case 4: {
        const std::optional<double> speed = WorkingFinalSpeedDu();
        if (!speed)
            return 0;
        // Like id 0: the typed final speed with the drive's entry 3; id 5 uses the drive's entries
        // 2 and 3.
        value = CAutoPhaseCalc::SpeedRampTime(*speed, static_cast<double>(*settings[3]), version);
        return 1;
    }
    case 5:
        value = CAutoPhaseCalc::SpeedRampTime(static_cast<double>(*settings[2]), static_cast<double>(*settings[3]),
                                              version);
        return 1;
    // Unknown ids report success and leave value untouched.
    default: return 1;
    }
}

int CQvxAutoPhasingDlg::SendSetting(int sub, long value)
{
    const int drive = GetDrive();
    // Returns 0 without a drive or when the send fails.
    if (drive == -1)
        return 0;
    const BYTE address = static_cast<BYTE>(drive);
    if (SendCommandWithArgument(address, kSettingsCode, value, kSettingsIndexCode, static_cast<WORD>(sub)) <= 0)
        return 0;
    // Read back, so the drive column and the conversions follow the new value.
    m_queries[kFinalCurrent + sub].QueryWithArgument(address, kSettingsCode, kSettingsIndexCode,
                                                     static_cast<WORD>(sub), kQueryMs);
    return 1;
}

// What the field shows, as its own conversion writes it: the increment or drive speed listed is
// the one sent.
int CQvxAutoPhasingDlg::CustomSend(int id, double /*value*/, CWnd* /*control*/)
{
    // Ids 0, 2 and 4 send Current Ramp, Final Speed and Speed Ramp. For example, id 2 writes entry
    // kEdits[4].sub = 2. None is sent while either final value cannot be converted.
    const int index = id == 0 ? kCurrentRampEdit : id == 2 ? kSpeedEdit : id == 4 ? kSpeedRampEdit : -1;
    int value = 0;
    if (index == -1 || !WorkingFinalCurrentDu() || !WorkingFinalSpeedDu() || !m_edits[index].GetIntValue(value))
        return 0;
    return SendSetting(kEdits[index].sub, value);
}

// ---------------------------------------------------------------------------
// Status lamp.

void CQvxAutoPhasingDlg::ShowStatus(AutoPhaseStatus status)
{
    // m_blinkOn is reset so each new status starts lit.
    const AutoPhaseLamp lamp = CAutoPhaseProcedure::Lamp(status);
    m_lamp.m_onText = m_lamp.m_offText = lamp.text;
    m_lamp.m_onColour = lamp.colour;
    m_blinkOn = 1;
    if (lamp.blink)
        SetTimer(kBlinkTimer, 300, nullptr);
    else
        KillTimer(kBlinkTimer);
    if (CWnd* indicator = GetDlgItem(IDC_AP_STATUS))
        indicator->Invalidate();
}

void CQvxAutoPhasingDlg::ShowIdleStatus(bool enabled)
{
    // When m_run gives no idle status, the lamp keeps what it shows.
    if (const std::optional<AutoPhaseStatus> status = m_run.IdleStatus(enabled))
        ShowStatus(*status);
}

void CQvxAutoPhasingDlg::OnDrawItem(int id, LPDRAWITEMSTRUCT item)
{
    // Only the lamp is drawn here; other owner-drawn items go to the base.
    if (id != IDC_AP_STATUS || !item || !item->hDC) {
        CGuiUpdateDlg::OnDrawItem(id, item);
        return;
    }
    m_lamp.Draw(item->hDC, item->rcItem, m_blinkOn, 1);
}

void CQvxAutoPhasingDlg::OnStatusClicked()
{
    // Clicking the lamp explains only an error that m_run holds.
    if (m_run.HasErrorToExplain())
        CGuiUpdateItem::MessageBox(m_run.ErrorText(), MB_OK, 0, IDOK, "Auto-Phase Error");
}

void CQvxAutoPhasingDlg::OnTimer(UINT_PTR id)
{
    // The blink timer toggles and repaints the lamp; the tick timer advances the run.
    if (id == kBlinkTimer) {
        m_blinkOn = !m_blinkOn;
        if (CWnd* indicator = GetDlgItem(IDC_AP_STATUS))
            indicator->Invalidate();
    } else if (id == kTickTimer) {
        Tick();
    }
}

// ---------------------------------------------------------------------------
// The procedure.

void CQvxAutoPhasingDlg::OnExecute()
{
    // Enable and mode are checked first, so the abort branch is also reached only with the drive
    // enabled and in current mode.
    if (!GetEnableBit()) {
        CGuiUpdateItem::MessageBox("Please ENABLE drive before executing auto-phase function.", MB_OK, 0, IDOK);
        return;
    }
    if (GetModeWord() & kModeBits) {
        CGuiUpdateItem::MessageBox("Please put drive in CURRENT mode.", MB_OK, 0, IDOK);
        return;
    }
    if (m_run.InProgress()) {
        FinishRun(AutoPhaseOutcome::kAborted);
        return;
    }
    Start(true);
}

// The owner hears of the run only once the start command is on its way, so
// a refused start never leaves the page suspended.
void CQvxAutoPhasingDlg::Start(bool confirm)
{
    // RandomExercise passes false to skip the question.
    if (confirm && CGuiUpdateItem::MessageBox("Execute auto-phase?", MB_YESNO, 0, IDYES) != IDYES)
        return;
    const int drive = GetDrive();
    // Step mode sends 1 and continuous 2. With no drive or a failed send the run stays idle and
    // the owner is never told.
    if (drive == -1 || SendCommand(static_cast<BYTE>(drive), kCommandCode, IsStepMode() ? 1 : 2) <= 0)
        return;
    // The earlier result query is cancelled before the run starts.
    m_result.Cancel();
    m_run.Start();
    if (m_owner)
        m_owner->OnProcedureRunning(true);
    ShowStatus(AutoPhaseStatus::kRunning);
    SetDlgItemText(IDC_AP_EXECUTE, "Abort Auto-phase");
    SetTimer(kTickTimer, 100, nullptr);
    // The stopwatch restarts last, so elapsed time counts from the start command.
    m_stopwatch.Restart();
}

void CQvxAutoPhasingDlg::Tick()
{
    // m_run decides from elapsed seconds, the status word and any result reply.
    const AutoPhaseTick tick = m_run.Tick(m_stopwatch.GetElapsedSeconds(), GetStatusWord(), ResultReply());
    if (tick.kind == AutoPhaseTick::kQueryResult) {
        if (GetDrive() != -1)
            m_result.Query(static_cast<BYTE>(GetDrive()), kResultCode, kQueryMs, 0);
        // The result query goes out, and the owner may be told here, before the run finishes.
        TellOwnerEnded();
    } else if (tick.kind == AutoPhaseTick::kFinish) {
        FinishRun(tick.outcome);
    }
}

void CQvxAutoPhasingDlg::FinishRun(AutoPhaseOutcome outcome)
{
    // The result is read before Cancel, so Finish gets the last reply.
    const std::optional<long> result = ResultReply();
    m_result.Cancel();
    const AutoPhaseFinish finish = m_run.Finish(outcome, result);
    if (finish.writeAbort && GetDrive() != -1)
        SendCommand(static_cast<BYTE>(GetDrive()), kCommandCode, 0);
    ShowStatus(finish.status);
    if (finish.beep)
        MessageBeep(finish.beep);
    SetDlgItemText(IDC_AP_EXECUTE, "Execute Auto-phase");
    KillTimer(kBlinkTimer);
    KillTimer(kTickTimer);
    TellOwnerEnded();
}

void CQvxAutoPhasingDlg::TellOwnerEnded()
{
    // Tick and FinishRun both call this; the owner hears only when m_run reports that it should.
    if (m_run.TakeOwnerEnded() && m_owner)
        m_owner->OnProcedureRunning(false);
}

// ---------------------------------------------------------------------------
// Sending.

bool CQvxAutoPhasingDlg::RefuseWhileEnabled()
{
    if (!GetEnableBit())
        return false;
    CGuiUpdateItem::MessageBox(kDisableFirst, MB_OK, 0, IDOK);
    return true;
}

void CQvxAutoPhasingDlg::OnSend()
{
    if (RefuseWhileEnabled())
        return;
    CString listed;
    if (ListControls(listed) && AskToSend(listed) == IDOK)
        SendGroup(-1);
}

int CQvxAutoPhasingDlg::SendGroup(int group)
{
    // Commutation settings never reach an enabled drive, however the send was asked for.
    if (GetEnableBit())
        return 0;
    const int sent = CGuiUpdateDlg::SendGroup(group);
    // The final current goes as a plain write: read it back for the conversions.
    if (GetDrive() != -1)
        m_queries[kFinalCurrent].QueryWithArgument(static_cast<BYTE>(GetDrive()), kSettingsCode, kSettingsIndexCode, 0,
                                                   kQueryMs);
    return sent;
}

int CQvxAutoPhasingDlg::ExecuteCommand(const CString& command, CString& reply)
{
    // Same refusal as the Send button for scripted SENDTOAMP commands, with an ERROR: reply.
    if (command.Left(9).CompareNoCase("SENDTOAMP") == 0 && RefuseWhileEnabled()) {
        reply = CString("ERROR:") + kDisableFirst;
        return 1;
    }
    return CGuiUpdateDlg::ExecuteCommand(command, reply);
}

void CQvxAutoPhasingDlg::OnModeClicked()
{
    ApplyFieldEnabling();
    // Polls restart so the custom-polled fields follow the new mode.
    m_controls.RestartPollingAll();
}

// ---------------------------------------------------------------------------
// Layout record and stress test.

void CQvxAutoPhasingDlg::SerializeLayout(CArchive& ar, int version)
{
    if (ar.IsStoring()) {
        // Stores 1 for step and 2 for continuous; a missing property loads as step.
        m_properties.SetInt(kModeProperty, IsStepMode() ? 1 : 2);
        CGuiUpdateDlg::SerializeLayout(ar, version);
        return;
    }
    CGuiUpdateDlg::SerializeLayout(ar, version);
    int mode = 1;
    m_properties.GetInt(kModeProperty, mode);
    CheckRadioButton(IDC_AP_STEP, IDC_AP_CONTINUOUS, mode == 2 ? IDC_AP_CONTINUOUS : IDC_AP_STEP);
    ApplyFieldEnabling();
}

void CQvxAutoPhasingDlg::RandomExercise(int flags)
{
    CGuiUpdateDlg::RandomExercise(flags);
    // One draw serves both choices: 1 in 100 aborts a running procedure, otherwise 5 in 100 starts
    // one without asking when enabled and in current mode. A separate 2-in-100 draw flips the
    // mode.
    const int draw = Rand() % 100;
    if (m_run.InProgress() && draw < 1)
        FinishRun(AutoPhaseOutcome::kAborted);
    else if (!m_run.InProgress() && draw < 5 && GetEnableBit() && !(GetModeWord() & kModeBits))
        Start(false);
    if (Rand() % 100 < 2) {
        CheckRadioButton(IDC_AP_STEP, IDC_AP_CONTINUOUS, IsStepMode() ? IDC_AP_CONTINUOUS : IDC_AP_STEP);
        OnModeClicked();
    }
}

// ---------------------------------------------------------------------------
// Closing.

// A window that closes aborts its run and hands its button back to the page.
void CQvxAutoPhasingDlg::EndForClose()
{
    // m_ended makes a close followed by a destroy do this once.
    if (m_ended)
        return;
    m_ended = true;
    if (m_run.InProgress())
        FinishRun(AutoPhaseOutcome::kAborted);
    KillTimer(kBlinkTimer);
    KillTimer(kTickTimer);
    if (CMotorProcedureOwner* owner = m_owner) {
        // m_owner is cleared before the call, so the owner cannot be reached through this window
        // again.
        m_owner = nullptr;
        owner->OnProcedureWindowClosed(this);
    }
}

void CQvxAutoPhasingDlg::OnClose()
{
    // The page hears of the close only when the window really goes.
    CloseChildDialogs();
    // A refused close leaves the run going and the owner attached.
    if (!CanClose())
        return;
    EndForClose();
    SetClosing(1);
    CGuiUpdateDlg::OnClose();
}

void CQvxAutoPhasingDlg::OnDestroy()
{
    // A destroy without OnClose still aborts the run and releases the owner.
    EndForClose();
    CGuiUpdateDlg::OnDestroy();
}
