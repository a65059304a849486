/*
 * Tunes a drive's servo loops from a tuning column of gain fields that send when entered, beside a
 * drive column that shows what the drive reports, with the loop gain converted between a percent
 * and its register. Status responses for the current drive fill m_values, a code-to-value map that
 * the loop-gain poll, the test context and the CCalculateGvsDlg child all read. A step-response
 * test is gathered from global conversions and the mode word, confirmed, then driven by a timer
 * that writes the generator's value each tick. The test ends when it finishes, when a fault is
 * seen, when the drive is disabled or changed, or when the window detaches, and each of these
 * paths goes through StopTest, which writes a zero current command. The layout carries the step
 * settings through its properties and applies them at the next InitialUpdate, while each child
 * dialog keeps its buttons disabled until it notifies the window that it is gone.
 */
#include "setup/tuning/windows/QvxGuiSetupServoTuningDlg.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "comm/link/CommAppServices.h"
#include "distribution/AmpResponseToGui.h"
#include "distribution/parameters/GlobalParameterKinds.h"
#include "distribution/parameters/GlobalParameterTable.h"
#include "framework/GuiUpdateList.h"
#include "platform/core/Archive.h"
#include "platform/core/MessageBox.h"
#include "platform/ui/Edit.h"
#include "platform/ui/SpinButtonCtrl.h"
#include "resources/ids/SetupServoTuningIds.h"
#include "scope/ScopeSampler.h"
#include "setup/tuning/CurrentLoopTuning.h"
#include "setup/tuning/windows/CalculateGvsDlg.h"
#include "setup/tuning/windows/QvxGuiTuneFunctionGenDlg.h"
#include "setup/tuning/windows/ServoScopeHost.h"
#include "setup/tuning/windows/ServoScopeSettings.h"

IMPLEMENT_DYNCREATE(CQvxGuiSetupServoTuningDlg, CGuiUpdateDlg)

BEGIN_MESSAGE_MAP(CQvxGuiSetupServoTuningDlg, CGuiUpdateDlg)
    ON_BN_CLICKED(IDC_ST_START, &CQvxGuiSetupServoTuningDlg::OnStart)
    ON_BN_CLICKED(IDC_ST_SETUP_PARAMS, &CQvxGuiSetupServoTuningDlg::OnSetupParams)
    ON_BN_CLICKED(IDC_ST_SCOPE, &CQvxGuiSetupServoTuningDlg::OnScope)
    ON_BN_CLICKED(IDC_ST_GVS, &CQvxGuiSetupServoTuningDlg::OnGvsButton)
    ON_WM_TIMER()
END_MESSAGE_MAP()

namespace {

// One gain pair: the tuning and drive edit ids, the register written and polled, the upper limit
// (the lower is always 0), the mode-word bits that enable the tuning field, and the name the field
// reports with.
struct GainField {
    int edit;
    int drive;
    WORD code;
    LONG max;
    int loop;  // 0 both, 2 velocity, 4 position
    const char* name;
};

// Entry i-1 belongs to pair i, because pair 0 is the loop gain and is bound separately; the master
// gain's loop value of 0 keeps it out of EnableLoopFields, so the mode never disables it.
constexpr GainField kGainFields[] = {
    {IDC_ST_MASTER_GAIN, IDC_ST_MASTER_GAIN_DRIVE, 7875, 256, 0, "MasterGain"},
    {IDC_ST_VEL_P, IDC_ST_VEL_P_DRIVE, 7888, 32767, 2, "Proportional"},
    {IDC_ST_VEL_I, IDC_ST_VEL_I_DRIVE, 7881, 32767, 2, "Integral"},
    {IDC_ST_VEL_D, IDC_ST_VEL_D_DRIVE, 7876, 32767, 2, "Derivative"},
    {IDC_ST_TACH, IDC_ST_TACH_DRIVE, 7878, 32767, 2, "Tach"},
    {IDC_ST_POS_P, IDC_ST_POS_P_DRIVE, 7696, 32767, 4, "Proportional Gain"},
    {IDC_ST_POS_I, IDC_ST_POS_I_DRIVE, 7689, 32767, 4, "Integral Gain"},
    {IDC_ST_POS_D, IDC_ST_POS_D_DRIVE, 7684, 32767, 4, "Derivative Gain"},
};

// The spin beside each gain of the tuning column, the loop gain's first.
constexpr int kSpinIds[] = {IDC_ST_LOOP_GAIN_SPIN, IDC_ST_MASTER_GAIN_SPIN, IDC_ST_VEL_P_SPIN,
                            IDC_ST_VEL_I_SPIN,     IDC_ST_VEL_D_SPIN,       IDC_ST_TACH_SPIN,
                            IDC_ST_POS_P_SPIN,     IDC_ST_POS_I_SPIN,       IDC_ST_POS_D_SPIN};
// The spin range is wider than every gain's 0..max limit, so a spin never stops short of the limit
// the field itself enforces.
constexpr int kSpinLow = -32768, kSpinHigh = 32767;

// The loop gain is a percent of register 236: the window converts it both ways.
enum LoopGainKind { kLoopGainTuning = 1, kLoopGainDrive = 2 };

// Poll period used both for the tach gain query in PrepareQueries and for every gain field's poll
// register.
constexpr WORD kPolledGainPeriod = 600;
constexpr BYTE kPollFlags = 96;
// All six are requested in PrepareQueries; GatherContext reads the first five in this order into
// the context, and only OnGvsButton reads GPD_SERVO_FREQ_I.
constexpr int kContextConversions[] = {GPD_CS, GPD_A2E_VEL_GAIN, GPD_A2E_VEL_TACH_GAIN, GPD_ETF, GPD_A2E_CURRENT_GAIN,
                                       GPD_SERVO_FREQ_I};

// Asked by CanExit while a test runs: Yes stops the test, No lets the exit keep it running, and
// Cancel refuses the exit.
const char kExitQuestion[] =
    "It is recommended that you stop servo tuning before shutting down Korvane.  Stop tuning now?\r\n"
    "(Clicking 'Cancel' will prevent Korvane from exiting.)";

const char kFinishedText[] = "Step response test finished.";

}  // namespace

// The mode word gates the loop fields and the test context, and the fault word lets StepTick stop
// a test on a fault.
CQvxGuiSetupServoTuningDlg::CQvxGuiSetupServoTuningDlg() : CGuiUpdateDlg(IDD_SERVO_TUNING)
{
    m_statusFlags = kStatusMode | kStatusWord | kStatusFault;
}

CQvxGuiSetupServoTuningDlg::~CQvxGuiSetupServoTuningDlg() = default;

// Percent to register, clamped to 0..32767: 25 % gives 25*327.67 = 8191.75, which rounds to 8192,
// and 150 % writes 32767.
LONG CQvxGuiSetupServoTuningDlg::LoopGainToDrive(double percent)
{
    return std::clamp(RoundToInt(percent * 32767.0 / 100.0), 0, 32767);
}

// Register to percent with two decimals: 16384 gives 16384*10000/32767 = 5000.15, which rounds to
// 5000 and shows 50.00; a negative reading shows 0.
double CQvxGuiSetupServoTuningDlg::LoopGainFromDrive(LONG value)
{
    const LONG held = std::clamp<LONG>(value, 0, 32767);
    return RoundToInt(static_cast<double>(held) * 10000.0 / 32767.0) / 100.0;
}

BOOL CQvxGuiSetupServoTuningDlg::OnInitDialog()
{
    CGuiUpdateDlg::OnInitDialog();
    SetEnableButton(GetDlgItem(IDC_ST_ENABLE));
    // Two lines: the template's text format has no line break.
    SetDlgItemText(IDC_ST_GVS, "Calculate Gain\nVelocity Scale");
    BindGainFields();
    // A step is sent as a typed gain is, the field holding it to its own limits.
    for (int id : kSpinIds)
        if (auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(id)))
            spin->SetRange32(kSpinLow, kSpinHigh);
    // The remaining-steps count is hidden until a test with TestMode 1 starts.
    ShowRemaining(false);
    ResetUpdateTimer();
    return TRUE;
}

// Empty when the application services are not available.
CString CQvxGuiSetupServoTuningDlg::IniPath() const
{
    CCommAppServices* app = CCommAppServices::Get();
    return app ? app->GetUserSettingsIniPath() : CString();
}

// Polls each register that m_values must hold for the test, the scope and the Gvs child, then asks
// the parameter table for the conversions; with no drive nothing is queried but 1 is still
// returned.
int CQvxGuiSetupServoTuningDlg::PrepareQueries()
{
    const int drive = GetDrive();
    if (drive < 0)
        return 1;
    const BYTE address = static_cast<BYTE>(drive);
    SendQuery(address, kLoopGain, 200, kPollFlags);
    SendQuery(address, kGvs, 200, kPollFlags);
    SendQuery(address, kEncoderCounts, 500, 0);
    SendQuery(address, kMotorType, 0, kPollFlags);
    SendQuery(address, kPositionCommand, 500, kPollFlags);
    SendQuery(address, kTachGain, kPolledGainPeriod, kPollFlags);
    if (CGlobalParameterTable* table = m_pList ? m_pList->GetParameterTable() : nullptr)
        for (int id : kContextConversions)
            table->RequestParameterQuery(drive, id);
    return 1;
}

// The generator is built once, from the settings file, and a layout loaded later by
// SerializeLayout overrides the modes on the next call and is consumed, so it is applied only
// once.
int CQvxGuiSetupServoTuningDlg::InitialUpdate()
{
    if (!m_generator) {
        StepResponseRecord record;
        record.Read(IniPath());
        m_modes.LoadRecord(record);
        m_generator = std::make_unique<CFunctionGeneratorProfileGen>(m_modes);
    }
    if (m_pendingRecord) {
        m_modes.LoadRecord(*m_pendingRecord);
        m_pendingRecord.reset();
    }
    // A child still open keeps its buttons off (a drive change runs this again).
    const bool setupFree = m_functionGen == nullptr && !IsTestRunning();
    for (auto [id, enable] : {std::pair{IDC_ST_START, m_functionGen == nullptr}, std::pair{IDC_ST_SETUP_PARAMS, setupFree},
                              std::pair{IDC_ST_GVS, m_gvs == nullptr}})
        if (CWnd* button = GetDlgItem(id))
            button->EnableWindow(enable);
    return 1;
}

// False until the current drive has reported this code, since SetDrive empties the map when the
// drive changes.
bool CQvxGuiSetupServoTuningDlg::GetDriveValue(WORD code, LONG& value) const
{
    auto it = m_values.find(code);
    if (it == m_values.end())
        return false;
    value = it->second;
    return true;
}

// Errors are handled before the base sees them, while writes and answers from other drives update
// the base but never the map.
void CQvxGuiSetupServoTuningDlg::OnStatusResponse(const CAmpResponseToGui& response)
{
    const bool fromTestDrive = static_cast<int>(response.m_address) == m_testDrive;
    if (response.m_error) {
        // A drive that no longer answers its writes or its fault poll can no longer be stepped safely.
        if (IsTestRunning() && fromTestDrive && (response.m_write || response.m_code == kFaultWordCode))
            StopTest();
        return;
    }
    CGuiUpdateDlg::OnStatusResponse(response);
    if (response.m_write || static_cast<int>(response.m_address) != GetDrive())
        return;
    // The first mode word enables the loop fields at once; later changes arrive through
    // OnModeWordChanged.
    if (response.m_code == kModeWordCode && !m_modeKnown) {
        m_modeKnown = true;
        EnableLoopFields();
    }
    const auto it = m_values.find(response.m_code);
    // The Gvs child is told only values that differ from what is stored, so repeated polls of the
    // same value never reach it.
    const bool changed = it == m_values.end() || it->second != response.m_value;
    m_values[response.m_code] = response.m_value;
    if (changed)
        FeedGvsDialog(response.m_code);
}

// Called only after the code was stored, so the map lookup finds the new value; codes the child
// does not use are ignored.
void CQvxGuiSetupServoTuningDlg::FeedGvsDialog(WORD code)
{
    if (!m_gvs)
        return;
    const LONG value = m_values[code];
    switch (code) {
    case kGvs: m_gvs->SetGvs(value); break;
    case kMotorType: m_gvs->SetMotorType(value); break;
    case kEncoderCounts: m_gvs->SetCounts(value); break;
    case kTachGain: m_gvs->SetTachScale(value); break;
    default: break;
    }
}

// The start button's text follows the generator's state on every update.
void CQvxGuiSetupServoTuningDlg::UpdateControls()
{
    CGuiUpdateDlg::UpdateControls();
    if (m_generator)
        ShowStartText();
}

// Bound to the drive like every setup window's fields: each shows the drive's
// value until the engineer types, and what is typed is sent when it is entered
// (Enter or leaving the field for another of the window's controls), as the window
// has no Send button. A gain typed and not sent is tinted until it is sent.
void CQvxGuiSetupServoTuningDlg::BindGainFields()
{
    // Both edits of a pair join m_controls; only the tuning edit reports its range, sends on entry
    // and is tinted while unsent, and it is returned for further setup by the caller.
    auto bindPair = [this](int index, int editId, int driveId, const char* name) -> CQvxGuiEditCtrl& {
        CQvxGuiEditCtrl& tuning = m_tuning[index];
        CQvxGuiEditCtrl& drive = m_driveColumn[index];
        tuning.SubclassDlgItem(editId, this);
        drive.SubclassDlgItem(driveId, this);
        m_controls.AddControl(&tuning, 0);
        m_controls.AddControl(&drive, 0);
        tuning.m_flags = kCtrlReportRange;
        tuning.m_sendOnEntry = 1;
        tuning.SetColour(CQvxGuiEditCtrl::kColourModified, CQvxGuiEditCtrl::kUnsentTint);
        tuning.SetControlName(name);
        drive.m_flags = 0;
        drive.SetControlName("");
        return tuning;
    };
    CQvxGuiEditCtrl& loopGain = bindPair(0, IDC_ST_LOOP_GAIN, IDC_ST_LOOP_GAIN_DRIVE, "Loop Gain");
    // Poll id 1 sends the tuning field's reading through CustomPoll, which converts the register
    // to a percent.
    loopGain.SetCustomPollId(kLoopGainTuning);
    // A register to write makes it an entry like the others; the window converts what is sent.
    loopGain.SetWriteRegister(kLoopGain);
    // CustomSend acts on this id alone, converting the typed percent with LoopGainToDrive.
    loopGain.m_customSendId = IDC_ST_LOOP_GAIN;
    loopGain.m_limitsInUserUnits = 1;
    // Because of m_limitsInUserUnits these are percent limits, not register limits.
    loopGain.SetLimits(0, 100);
    // Taken as the register's whole units of 100/32767 %, so the field shows what is written.
    loopGain.m_flags |= kCtrlConvertCustomSend;
    loopGain.SetValueScale(32767.0 / 100.0);
    // Poll id 2 is kept apart from the tuning column in m_loopGainShown, so each column sees a new
    // reading once.
    m_driveColumn[0].SetCustomPollId(kLoopGainDrive);
    for (CQvxGuiEditCtrl* edit : {&m_tuning[0], &m_driveColumn[0]})
        edit->SetDisplayFormat("%0.2f", 0);
    // Pairs 1 onward take their register, limits and name from kGainFields, and both columns poll
    // the same register.
    for (int i = 1; i < kGainPairs; ++i) {
        const GainField& field = kGainFields[i - 1];
        CQvxGuiEditCtrl& tuning = bindPair(i, field.edit, field.drive, field.name);
        tuning.SetWriteRegister(field.code);
        tuning.SetLimits(0, field.max);
        for (CQvxGuiEditCtrl* edit : {&tuning, &m_driveColumn[i]}) {
            edit->SetPollRegister(field.code, kPolledGainPeriod, kPollFlags);
            edit->SetDisplayFormat("%0.0f", 0);
        }
    }
}

// Returns 2 for ids other than the two loop-gain ids or while the register is unknown, and 1 with
// the percent otherwise; a register of 16384 shows 50.00 once, and each later poll returns 2 until
// the register changes.
int CQvxGuiSetupServoTuningDlg::CustomPoll(int id, double& value, CWnd* /*control*/)
{
    LONG drive = 0;
    if ((id != kLoopGainTuning && id != kLoopGainDrive) || !GetDriveValue(kLoopGain, drive))
        return 2;
    // Only a new reading is shown: between a send and the drive's answer to it, the reading
    // taken before the send would put the old gain back over the one just entered.
    const auto shown = m_loopGainShown.find(id);
    if (shown != m_loopGainShown.end() && shown->second == drive)
        return 2;
    m_loopGainShown[id] = drive;
    value = LoopGainFromDrive(drive);
    return 1;
}

void CQvxGuiSetupServoTuningDlg::OnModeWordChanged(int value)
{
    CGuiUpdateDlg::OnModeWordChanged(value);
    EnableLoopFields();
}

void CQvxGuiSetupServoTuningDlg::EnableLoopFields()
{
    // Only the velocity and position bits matter: a gain whose loop bit is clear is disabled
    // together with its spin.
    const int flags = m_modeWord & (kTuningVelocityMode | kTuningPositionMode);
    for (int i = 1; i < kGainPairs; ++i) {
        const int loop = kGainFields[i - 1].loop;
        // The master gain (loop 0) is left alone, and fields not yet created are skipped because a
        // mode word can arrive first.
        if (loop == 0 || !m_tuning[i].GetSafeHwnd())
            continue;
        m_tuning[i].EnableWindow((flags & loop) != 0);
        // kSpinIds is offset like the pairs, with the loop gain's spin first, so index i is pair
        // i's spin.
        if (CWnd* spin = GetDlgItem(kSpinIds[i]))
            spin->EnableWindow((flags & loop) != 0);
    }
}

// ---- layout -------------------------------------------------------------------------

namespace {
// Property names paired with record members, so storing and loading walk the same tables.
struct RealName {
    const char* name;
    double StepResponseRecord::*field;
};
constexpr RealName kLayoutReals[] = {
    {"m_SR_base_cur", &StepResponseRecord::BaseCurrent},   {"m_SR_base_pos", &StepResponseRecord::BasePosition},
    {"m_SR_base_vel", &StepResponseRecord::BaseVelocity},  {"m_SR_targ_cur", &StepResponseRecord::TargetCurrent},
    {"m_SR_targ_pos", &StepResponseRecord::TargetPosition}, {"m_SR_targ_vel", &StepResponseRecord::TargetVelocity},
    {"m_SR_duration", &StepResponseRecord::Duration},      {"m_SR_interstep_time", &StepResponseRecord::Dwell},
};
struct IntName {
    const char* name;
    int StepResponseRecord::*field;
};
constexpr IntName kLayoutInts[] = {
    {"m_SR_mode", &StepResponseRecord::TestMode},
    {"m_SR_step_dir", &StepResponseRecord::Direction},
    {"m_SR_steps_per_test", &StepResponseRecord::StepsPerTest},
};
}  // namespace

// When storing, the settings file overlaid with the current modes is written into m_properties
// before the base writes them; when loading, the base reads first and the properties are copied
// over a record read from the file.
void CQvxGuiSetupServoTuningDlg::SerializeLayout(CArchive& ar, int version)
{
    if (ar.IsStoring()) {
        StepResponseRecord record;
        record.Read(IniPath());
        m_modes.FillRecord(record);
        for (const RealName& real : kLayoutReals)
            m_properties.SetDouble(real.name, record.*real.field);
        for (const IntName& integer : kLayoutInts)
            m_properties.SetInt(integer.name, record.*integer.field);
        CGuiUpdateDlg::SerializeLayout(ar, version);
        return;
    }
    CGuiUpdateDlg::SerializeLayout(ar, version);
    auto record = std::make_unique<StepResponseRecord>();
    record->Read(IniPath());
    for (const RealName& real : kLayoutReals)
        m_properties.GetDouble(real.name, (*record).*real.field);
    for (const IntName& integer : kLayoutInts)
        m_properties.GetInt(integer.name, (*record).*integer.field);
    // A damaged layout never gives a zero period or a runaway count.
    const StepResponseRecord defaults;
    // A NaN duration also fails this test and takes the default.
    if (!(record->Duration >= kTuningMinSeconds && record->Duration <= kTuningMaxSeconds))
        record->Duration = defaults.Duration;
    if (!(record->Dwell >= kTuningMinSeconds && record->Dwell <= kTuningMaxSeconds))
        record->Dwell = defaults.Dwell;
    // A negative step count becomes 0 and a large one kTuningMaxSteps.
    record->StepsPerTest = std::clamp(record->StepsPerTest, 0, kTuningMaxSteps);
    // Held until InitialUpdate so that the modes change only when the window refreshes.
    m_pendingRecord = std::move(record);
}

// ---- sending the tuning column -------------------------------------------------

int CQvxGuiSetupServoTuningDlg::CustomSend(int id, double value, CWnd* /*control*/)
{
    // Returns 0 with no drive or for any id other than the loop gain; 25 % is written as 8192.
    const int drive = GetDrive();
    if (drive < 0 || id != IDC_ST_LOOP_GAIN)
        return 0;
    SendCommand(static_cast<BYTE>(drive), kLoopGain, LoopGainToDrive(value));
    return 1;
}

// ---- the step-response test ------------------------------------------------------

bool CQvxGuiSetupServoTuningDlg::GatherContext(TuningContext& context, bool silent)
{
    double values[5] = {};
    // With no mode word yet, the context fails, because the mode flags would otherwise be zero and
    // the test would pick the wrong loop.
    bool ok = m_modeKnown;
    for (int i = 0; ok && i < 5; ++i)
        ok = GetGlobalParameterValue(-1, kContextConversions[i], values[i]);
    if (!ok) {
        if (!silent)
            CGuiUpdateItem::MessageBox("Could not Receive values. Please try again(001)", MB_OK | MB_ICONEXCLAMATION, 0, IDOK);
        // Stopping here is also how a tick ends a test whose conversions are no longer available.
        StopTest();
        return false;
    }
    context.cs = values[0];
    context.velGain = values[1];
    context.velTachGain = values[2];
    context.etf = values[3];
    context.currentGain = values[4];
    context.driveModeFlags = m_modeWord & (kTuningVelocityMode | kTuningPositionMode);
    context.driveMode = m_modeWord;
    LONG motorType = 0;
    // An unknown motor type leaves 0 rather than failing the context.
    GetDriveValue(kMotorType, motorType);
    context.motorType = motorType;
    return true;
}

// A second press stops a running test; starting needs the drive enabled, a full context, a Yes,
// and then ConfirmFirstMove.
void CQvxGuiSetupServoTuningDlg::OnStart()
{
    if (!m_generator)
        return;
    if (IsTestRunning()) {
        StopTest();
        return;
    }
    if (!GetEnableBit()) {
        CGuiUpdateItem::MessageBox("Motor must be enabled to execute a step response.", MB_OK | MB_ICONEXCLAMATION, 0, IDOK);
        return;
    }
    TuningContext context;
    if (!GatherContext(context, false))
        return;
    if (CGuiUpdateItem::MessageBox("Start step response?", MB_YESNO | MB_ICONQUESTION, 0, IDNO) != IDYES)
        return;
    // The steps are timed from the last answer: no step is lost while a question waits.
    m_generator->Prepare(context);
    if (!ConfirmFirstMove(context))
        return;
    if (CServoScopeHost* host = CServoScopeHost::Get())
        host->RestartSweep();
    m_generator->Start(context);
    // The test is bound to this drive: StopTest zeroes this address even if GetDrive changes
    // later.
    m_testDrive = GetDrive();
    // The first tick always writes, even when its value equals the last one written by an earlier
    // test, and -1 forces the count text to be written.
    m_firstWrite = true;
    m_shownRemaining = -1;
    SetTimer(kStepTimer, kStepPeriodMs);
    // Setup stays disabled while running; StopTest enables it again unless the function generator
    // dialog is still open.
    if (CWnd* setup = GetDlgItem(IDC_ST_SETUP_PARAMS))
        setup->EnableWindow(FALSE);
    if (m_modes.m_settings.TestMode == 1) {
        ShowRemaining(true);
        RefreshRemaining();
    }
    ShowStartText();
}

// Only position mode is checked. With the axis at 1000, a first value of 51000 and a target of
// 2000, the move is 50000 counts against a step of 2000, so the question is asked with No as the
// default.
bool CQvxGuiSetupServoTuningDlg::ConfirmFirstMove(const TuningContext& context)
{
    if (!(context.driveModeFlags & kTuningPositionMode))
        return true;
    LONG position = 0;
    int first = 0;
    if (!GetDriveValue(kPositionCommand, position) || !m_generator->GetFirstDriveValue(context, first)) {
        CGuiUpdateItem::MessageBox("Could not Receive values. Please try again(001)", MB_OK | MB_ICONEXCLAMATION, 0, IDOK);
        return false;
    }
    // Base and target are absolute: far from the axis, the first step is a long move.
    const CTFGAbstractBaseMode& mode = m_modes.ActiveMode(context.driveModeFlags);
    const long long step = std::llabs(static_cast<long long>(std::llround(mode.m_target)));
    const long long move = std::llabs(static_cast<long long>(first) - position);
    if (move <= step)
        return true;
    CString question;
    question.Format("The first step moves the axis %lld counts, from %ld to %d; a step is %lld counts.\r\n"
                    "Start step response?",
                    move, static_cast<long>(position), first, step);
    return CGuiUpdateItem::MessageBox(question, MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2, 0, IDNO) == IDYES;
}

void CQvxGuiSetupServoTuningDlg::OnTimer(UINT_PTR id)
{
    if (id == kStepTimer)
        StepTick();
    else
        CGuiUpdateDlg::OnTimer(id);
}

void CQvxGuiSetupServoTuningDlg::StepTick()
{
    // A message box shown inside a tick runs a modal loop that can deliver the timer again;
    // m_inTick makes that tick return at once.
    if (m_inTick || !IsTestRunning())
        return;
    m_inTick = true;
    TuningContext context;
    if (!GatherContext(context, true)) {
        // GatherContext stopped the test.
    } else if (GetFaultWord() != 0) {
        // The fault word of the 200 ms status poll, so a fault during the test is seen.
        StopTest();
        CGuiUpdateItem::MessageBox("Step response cycle stopped due to motor fault.", MB_OK | MB_ICONEXCLAMATION, 0, IDOK);
    } else {
        int value = 0;
        if (!m_generator->GetDriveValue(context, value)) {
            StopTest();
            // The count vanishing alone does not tell the engineer the last step was taken.
            if (m_generator->IsSampleOver())
                CGuiUpdateItem::MessageBox(kFinishedText, MB_OK | MB_ICONINFORMATION, 0, IDOK);
        } else {
            // The generator's value is written only when it changes: the position command in
            // position mode, otherwise the current command.
            if (m_firstWrite || value != m_lastWritten) {
                const bool position = (context.driveModeFlags & kTuningPositionMode) != 0;
                SendCommand(static_cast<BYTE>(m_testDrive), position ? kPositionCommand : kCurrentCommand, value);
                m_lastWritten = value;
                m_firstWrite = false;
            }
            RefreshRemaining();
        }
    }
    m_inTick = false;
}

// Does nothing when no test runs. The zero current command goes to the drive the test ran on, and
// the timer and controls are touched only while the window exists.
void CQvxGuiSetupServoTuningDlg::StopTest()
{
    if (!IsTestRunning())
        return;
    m_generator->m_running = false;
    if (GetSafeHwnd())
        KillTimer(kStepTimer);
    if (m_testDrive >= 0)
        SendCommand(static_cast<BYTE>(m_testDrive), kCurrentCommand, 0);
    m_testDrive = -1;
    // A sample test's sweep holds all of it; a continuous test's shows one period of many.
    if (CServoScopeHost* host = CServoScopeHost::Get(); host && m_generator->IsSample())
        host->HoldSweep();
    if (GetSafeHwnd()) {
        if (CWnd* setup = GetDlgItem(IDC_ST_SETUP_PARAMS))
            setup->EnableWindow(m_functionGen == nullptr);
        ShowRemaining(false);
        ShowStartText();
    }
}

void CQvxGuiSetupServoTuningDlg::ShowStartText() { m_shownTexts.Set(*this, IDC_ST_START, m_generator->GetStartText()); }

void CQvxGuiSetupServoTuningDlg::ShowRemaining(bool show)
{
    for (int id : {IDC_ST_REMAINING_LABEL, IDC_ST_REMAINING})
        if (CWnd* control = GetDlgItem(id))
            control->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

// Only TestMode 1 shows a count, and the text is written only when the count changes.
void CQvxGuiSetupServoTuningDlg::RefreshRemaining()
{
    if (m_modes.m_settings.TestMode != 1 || !m_generator || m_generator->m_remaining == m_shownRemaining)
        return;
    m_shownRemaining = m_generator->m_remaining;
    CString text;
    text.Format(" %d", m_shownRemaining);
    SetDlgItemText(IDC_ST_REMAINING, text);
}

// Disabling the drive stops the test and lets the Gvs child complete the send it holds.
void CQvxGuiSetupServoTuningDlg::OnEnableBitChanged(int bit)
{
    CGuiUpdateDlg::OnEnableBitChanged(bit);
    if (bit)
        return;
    StopTest();
    if (m_gvs)
        m_gvs->CompletePendingSend();
}

void CQvxGuiSetupServoTuningDlg::ProcessResponses()
{
    CGuiUpdateDlg::ProcessResponses();
    UpdateControls();
}

// The same drive is a restart: the map and the mode flag are kept. Another drive empties them, so
// no field, test or child uses the old drive's values.
void CQvxGuiSetupServoTuningDlg::SetDrive(int drive, int restart)
{
    if (drive == GetDrive()) {
        CGuiUpdateDlg::SetDrive(drive, restart);
        return;
    }
    // A test belongs to its drive: it stops for good and the new drive is never stepped.
    StopTest();
    m_values.clear();
    m_loopGainShown.clear();
    m_modeKnown = false;
    CGuiUpdateDlg::SetDrive(drive, restart);
}

// A test never outlives the window's link to its update list.
void CQvxGuiSetupServoTuningDlg::DetachFromUpdateList(int flags)
{
    StopTest();
    CGuiUpdateDlg::DetachFromUpdateList(flags);
}

// std::exchange consumes the flag that CanExit's No sets, so that one close passes with the test
// running and later closes ask again.
int CQvxGuiSetupServoTuningDlg::CanClose()
{
    if (IsTestRunning() && !std::exchange(m_exitKeepsTest, false)) {
        CGuiUpdateItem::MessageBox("Please stop the function generator before closing this window", MB_OK | MB_ICONEXCLAMATION, 0,
                   IDOK);
        return 0;
    }
    return CGuiUpdateDlg::CanClose();
}

int CQvxGuiSetupServoTuningDlg::CanExit()
{
    if (!IsTestRunning())
        return 1;
    const int answer = CGuiUpdateItem::MessageBox(kExitQuestion, MB_YESNOCANCEL | MB_ICONQUESTION, 0, IDYES);
    if (answer == IDCANCEL)
        return 0;
    if (answer == IDYES)
        StopTest();
    else
        m_exitKeepsTest = true;
    return 1;
}

// ---- child dialogs, scope --------------------------------------------------------

void CQvxGuiSetupServoTuningDlg::OnSetupParams()
{
    if (IsTestRunning()) {
        CGuiUpdateItem::MessageBox("Stop servo tuning test before you setup Function Gen Parameters.", MB_OK | MB_ICONEXCLAMATION, 0,
                   IDOK);
        return;
    }
    TuningContext context;
    if (m_functionGen || !GatherContext(context, false))
        return;
    auto* dialog = new CQvxGuiTuneFunctionGenDlg(this, m_modes, context, IniPath());
    if (AddChildDialog(dialog) < 0) {
        delete dialog;
        return;
    }
    m_functionGen = dialog;
    for (int id : {IDC_ST_SETUP_PARAMS, IDC_ST_START})
        if (CWnd* button = GetDlgItem(id))
            button->EnableWindow(FALSE);
}

// The step's range for the scope: with base 100 and target 20, direction 1 gives 100..120,
// direction -1 gives 80..100, and any other direction gives 80..120.
void CQvxGuiSetupServoTuningDlg::OnScope()
{
    CServoScopeHost* host = CServoScopeHost::Get();
    if (!host)
        return;
    const CString folder = host->GetDataFolder();
    CString file;
    file.Format("%s/%s_%s.dat", static_cast<const char*>(folder), "ServoScope", static_cast<const char*>(GetDriveName()));
    // The scope shows the step set up now: a drive tuned for the first time gets the step's signals.
    const int flags = m_modeWord & (kTuningVelocityMode | kTuningPositionMode);
    const CTFGAbstractBaseMode& step = m_modes.ActiveMode(flags);
    const int direction = m_modes.m_settings.Direction;
    const double low = direction == 1 ? step.m_base : step.m_base - step.m_target;
    const double high = direction == -1 ? step.m_base : step.m_base + step.m_target;
    CServoScopeSettings::WriteForStep(file, folder + "/" + CScopeSampler::kDefaultSettingsName, GetDrive(), flags,
                                      low, high, m_modes.m_settings);
    host->OpenScope(file);
}

void CQvxGuiSetupServoTuningDlg::OnGvsButton()
{
    if (m_gvs)
        return;
    GvsMotorData motor;
    LONG gvs = 0, counts = 0, motorType = 0, tach = 0;
    // Every value must already be known; the first missing one ends the check with a message.
    if (!GetGlobalParameterValue(-1, GPD_SERVO_FREQ_I, motor.servoFreq) || !GetDriveValue(kGvs, gvs) ||
        !GetDriveValue(kEncoderCounts, counts) || !GetDriveValue(kMotorType, motorType) ||
        !GetDriveValue(kTachGain, tach)) {
        CGuiUpdateItem::MessageBox("Drive data not available.  Please try again.", MB_OK | MB_ICONEXCLAMATION, 0, IDOK);
        return;
    }
    motor.counts = counts;
    motor.motorType = motorType;
    motor.tachScale = tach;
    auto* dialog = new CCalculateGvsDlg(this, motor, gvs, 4000.0);
    if (AddChildDialog(dialog) < 0) {
        delete dialog;
        return;
    }
    m_gvs = dialog;
    if (CWnd* button = GetDlgItem(IDC_ST_GVS))
        button->EnableWindow(FALSE);
}

void CQvxGuiSetupServoTuningDlg::DisableDriveForGvs() { SendDriveEnable(0); }

// Each child clears its own pointer when it notifies, and its buttons are enabled again; the
// function generator's closing re-enables both Setup and Start.
void CQvxGuiSetupServoTuningDlg::OnChildNotify(CWnd* child, int code)
{
    CGuiUpdateDlg::OnChildNotify(child, code);
    if (child && child == m_gvs) {
        m_gvs = nullptr;
        if (CWnd* button = GetDlgItem(IDC_ST_GVS))
            button->EnableWindow(TRUE);
    } else if (child && child == m_functionGen) {
        m_functionGen = nullptr;
        for (int id : {IDC_ST_SETUP_PARAMS, IDC_ST_START})
            if (CWnd* button = GetDlgItem(id))
                button->EnableWindow(TRUE);
    }
}
