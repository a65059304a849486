/*
 * Runs the commutation page for one drive, with a working column the user edits beside a drive
 * column that follows the drive's registers. OnInitDialog binds each kRows row to a working and a
 * drive edit, and binds the lines and poles to a motor recordset. PrepareQueries starts this
 * window's register queries once a drive is known, and InitialUpdate copies the drive's settings
 * into the working choices once they have answered. ProcessResponses then follows the drive: it
 * rebuilds the four motor objects when the motor registers change, and it applies recordset fields
 * once the kind radios unlock. CustomPoll feeds the computed fields from the working and drive
 * motor objects. SendAll checks, asks, sends the field group, writes the radio choices and queries
 * the drive again; m_sentCounts and m_phaseLeadStale carry state between these passes.
 */
#include "setup/motor/windows/QvxGuiCommutat.h"

#include <algorithm>
#include <cmath>

#include "comm/link/CommAppServices.h"
#include "database/QvxDatabaseRecordset.h"
#include "distribution/parameters/GlobalParameterKinds.h"
#include "distribution/parameters/GlobalParameterTable.h"
#include "foundation/NumberHelpers.h"
#include "framework/GuiAppServices.h"
#include "framework/GuiUpdateList.h"
#include "platform/core/TypedNumber.h"
#include "setup/motor/CommutationFormulas.h"
#include "setup/motor/windows/CommutationPageTools.h"

// The two current edits share one kill-focus handler. The init, correction, waveform and feedback
// radios have no entries in the map; OnCommand finds them by id in the RadioPair tables.
IMPLEMENT_DYNCREATE(CQvxGuiCommutat, CGuiUpdateDlg)

BEGIN_MESSAGE_MAP(CQvxGuiCommutat, CGuiUpdateDlg)
    ON_BN_CLICKED(IDC_COMMUTAT_SEND, &CQvxGuiCommutat::OnSendButton)
    ON_EN_KILLFOCUS(IDC_COMMUTAT_POLES, &CQvxGuiCommutat::OnPolesKillFocus)
    ON_EN_KILLFOCUS(IDC_COMMUTAT_LINES, &CQvxGuiCommutat::OnLinesKillFocus)
    ON_EN_KILLFOCUS(IDC_COMMUTAT_INITIAL_CURRENT, &CQvxGuiCommutat::OnCurrentKillFocus)
    ON_EN_KILLFOCUS(IDC_COMMUTAT_FINAL_CURRENT, &CQvxGuiCommutat::OnCurrentKillFocus)
    ON_BN_CLICKED(IDC_COMMUTAT_LINEAR, &CQvxGuiCommutat::OnLinearClicked)
    ON_BN_CLICKED(IDC_COMMUTAT_ROTARY, &CQvxGuiCommutat::OnRotaryClicked)
    ON_BN_CLICKED(IDC_COMMUTAT_ENCODER_REVERSE, &CQvxGuiCommutat::OnEncoderReverse)
    ON_BN_CLICKED(IDC_COMMUTAT_REVERSE_ROTATION, &CQvxGuiCommutat::OnReverseRotation)
    ON_BN_CLICKED(IDC_COMMUTAT_EXECUTE_AUTOPHASE, &CQvxGuiCommutat::OnExecuteAutoPhasing)
END_MESSAGE_MAP()

const WORD CQvxGuiCommutat::kQueryCodes[kQueryCount] = {432,  3373, 212,  5766, 6322, 3181, 210,
                                                        3596, 7891, 3732, 3378, 6418, 419,  19048};

namespace {
// Period for this window's own queries and for the simulated hall edits; polled edit registers use
// kControlPollMs instead.
constexpr WORD kQueryMs = 200;
constexpr WORD kControlPollMs = 600;
// Passed with every query this window starts, and with every register poll bound in BindRow.
constexpr BYTE kQueryFlags = 0x60;
constexpr WORD kAutoPhaseCode = 3590;  // CPF
constexpr WORD kPositionCode = 16998;  // PSF
// InitialUpdate stamps the time, and the kind radios and the recordset fields stay locked until
// this long after it.
constexpr double kUnlockMs = 1000.0;
// Base flags for every working edit; kConvertedFlags and kComputedFlags add to them, and drive
// edits use kDriveFlags instead.
constexpr unsigned kWorkFlags = 0x2308;
// Taken through the field's own conversion into what the window's send writes.
constexpr unsigned kConvertedFlags = kWorkFlags | kCtrlConvertCustomSend;
// Computed from poles and lines: shown, never typed into.
constexpr unsigned kComputedFlags = kWorkFlags | kCtrlTakeAllReplies | kCtrlNeverCommit;
// Flags for every drive-column edit and for the position edit.
constexpr unsigned kDriveFlags = 0x104;
// Angle rows show raw register units in degrees: a raw 32767 shows as 32767 * 360 / 65534 =
// 180.000, so the rows' ±32767 limits span ±180 degrees.
constexpr double kAngleScale = 360.0 / 65534.0;

const char kEnabledRefusal[] = "Motor is Enabled.\nCommutation values not sent to drive.";
const char kTryAgain[] = "Could not send values. Please try again (003)";

// The window's own custom display ids: working ids whose entry the user may edit.
enum CustomId {
    // Ids from kIdPhaseLead to kIdCycles are answered by CustomPoll; the kIdSend ids are handled
    // by CustomSend. A value not matched there gets -2 from CustomPoll and 0 from CustomSend.
    kIdPhaseLead = 2, kIdPhaseLeadDrive = 3, kIdScaling = 4, kIdScalingDrive = 5,
    kIdTicks = 6, kIdTicksDrive = 7, kIdRamp = 8, kIdRampDrive = 9, kIdRollover = 10, kIdPoles = 11,
    kIdPolesDrive = 12, kIdLines = 13, kIdLinesDrive = 14, kIdSendCir = 15, kIdSendCtt = 16, kIdSendMp = 17,
    kIdSendFr = 18, kIdSendCpl = 19, kIdSendCes = 20, kIdCountsPerCycle = 21, kIdCountsPerCycleDrive = 22,
    kIdCycles = 23, kIdSendRsh = 25,
};

// Describes one row of paired edits. Control and custom ids of -1 mean none: with no show id the
// edit polls its register code, and with no send id the working edit writes through the framework.
struct RowSpec {
    // Dialog control ids of the working and drive edits.
    int work, drive;
    WORD code;        // polled and written by the framework; 0: fed by the window
    WORD writeCode;   // what the window's custom send writes (for the confirmation list)
    // Custom poll ids for each column, and the custom send id of the working edit.
    int showWork, showDrive, send;
    const char* format;
    // Entry limits given to the working edit only.
    double low, high;
    // Used in entry messages, in RolloverText and in FollowConversion calls.
    const char* name;
    // Applied to the working edit only; BindRow gives the drive edit kDriveFlags.
    unsigned flags;
    int parameter;    // conversion parameter, -1 none
    double scale;     // fixed display scale (angles)
};

// Indexed by Row throughout (kRows[kPoles], kRows[kRollover]), so the entries must stay in the Row
// enum's order and number kRowCount.
const RowSpec kRows[CQvxGuiCommutat::kRowCount] = {
    {IDC_COMMUTAT_POLES, IDC_COMMUTAT_POLES_DRIVE, 0, 432, kIdPoles, kIdPolesDrive, kIdSendMp, "%0.0f", 2,
     32767, "Number of Poles", kConvertedFlags, -1, 1},
    {IDC_COMMUTAT_LINES, IDC_COMMUTAT_LINES_DRIVE, 0, 210, kIdLines, kIdLinesDrive, kIdSendFr, "%0.0f", 1,
     2147483647.0, "Lines per Revolution", kConvertedFlags, -1, 1},
    // Lines are written by their own field: this one writes nothing and is not listed.
    {IDC_COMMUTAT_COUNTS_PER_CYCLE, IDC_COMMUTAT_COUNTS_PER_CYCLE_DRIVE, 0, 0, kIdCountsPerCycle,
     kIdCountsPerCycleDrive, -1, "%0.2f", 1, 32767, "Counts per CommCycle", kComputedFlags, -1, 1},
    {IDC_COMMUTAT_SCALING, IDC_COMMUTAT_SCALING_DRIVE, 0, 3251, kIdScaling, kIdScalingDrive, kIdSendCes, "%0.0f",
     1, 4294967295.0, "Scaling", kComputedFlags, -1, 1},
    {IDC_COMMUTAT_ROLLOVER, IDC_COMMUTAT_ROLLOVER_DRIVE, 3186, 0, kIdRollover, -1, -1, "%0.0f", 1, 32767, "CCR",
     kWorkFlags, -1, 1},
    {IDC_COMMUTAT_CYCLES, IDC_COMMUTAT_CYCLES_DRIVE, 3171, 0, kIdCycles, -1, -1, "%0.0f", 1, 32767,
     "Comm Cycles", kWorkFlags, -1, 1},
    {IDC_COMMUTAT_ANGLE_OFFSET, IDC_COMMUTAT_ANGLE_OFFSET_DRIVE, 3119, 0, -1, -1, -1, "%0.3f", -32767, 32767,
     "Angle Offset", kWorkFlags, -1, kAngleScale},
    {IDC_COMMUTAT_PHASE_LEAD, IDC_COMMUTAT_PHASE_LEAD_DRIVE, 0, 3596, kIdPhaseLead, kIdPhaseLeadDrive, kIdSendCpl, "%0.3f", 0, 32767, "Phase Lead", kConvertedFlags, -1, 1},
    {IDC_COMMUTAT_INDEX_OFFSET, IDC_COMMUTAT_INDEX_OFFSET_DRIVE, 6447, 0, -1, -1, -1, "%0.3f", -32767, 32767,
     "Index Offset", kWorkFlags, -1, kAngleScale},
    {IDC_COMMUTAT_HALL_OFFSET, IDC_COMMUTAT_HALL_OFFSET_DRIVE, 3343, 0, -1, -1, -1, "%0.3f", -32767, 32767,
     "Hall Signal Offset", kWorkFlags, -1, kAngleScale},
    {IDC_COMMUTAT_PROP_GAIN, IDC_COMMUTAT_PROP_GAIN_DRIVE, 3591, 0, -1, -1, -1, "%0.0f", 0, 32767,
     "Proportional Gain", kWorkFlags, -1, 1},
    {IDC_COMMUTAT_INT_GAIN, IDC_COMMUTAT_INT_GAIN_DRIVE, 3367, 0, -1, -1, -1, "%0.0f", 0, 32767, "Integral Gain",
     kWorkFlags, -1, 1},
    {IDC_COMMUTAT_DERIV_GAIN, IDC_COMMUTAT_DERIV_GAIN_DRIVE, 3207, 0, -1, -1, -1, "%0.0f", 0, 32767,
     "Derivative Gain", kWorkFlags, -1, 1},
    {IDC_COMMUTAT_INITIAL_CURRENT, IDC_COMMUTAT_INITIAL_CURRENT_DRIVE, 3369, 0, -1, -1, -1, "%0.3f", 0, 19660,
     "Initial Current", kWorkFlags, GPD_A2E_CURRENT_GAIN, 1},
    {IDC_COMMUTAT_FINAL_CURRENT, IDC_COMMUTAT_FINAL_CURRENT_DRIVE, 3366, 0, -1, -1, -1, "%0.3f", 1, 19660,
     "Final Current", kWorkFlags, GPD_A2E_CURRENT_GAIN, 1},
    {IDC_COMMUTAT_RAMP_TIME, IDC_COMMUTAT_RAMP_TIME_DRIVE, 0, 3378, kIdRamp, kIdRampDrive, kIdSendCir, "%0.3f",
     0, CCommutationFormulas::kMaxCir, "Ramping Time", kConvertedFlags, -1, 1},
    {IDC_COMMUTAT_TIMER_TICKS, IDC_COMMUTAT_TIMER_TICKS_DRIVE, 0, 3732, kIdTicks, kIdTicksDrive, kIdSendCtt,
     "%0.2f", -335, 335, "Timer Ticks", kConvertedFlags, -1, 1},
};

// A setting value with the working-column and drive-column radio buttons that show it.
struct RadioPair {
    int value;
    int work, drive;
};
// Values match those ListedSettings names: 3 Hall, 1 Smart Comm, 2 Brush, 0 Induction, 4 Two
// Phase.
const RadioPair kInitRadios[] = {{3, IDC_COMMUTAT_INIT_HALL, IDC_COMMUTAT_INIT_HALL_DRIVE},
                                 {1, IDC_COMMUTAT_INIT_SMART, IDC_COMMUTAT_INIT_SMART_DRIVE},
                                 {2, IDC_COMMUTAT_INIT_BRUSH, IDC_COMMUTAT_INIT_BRUSH_DRIVE},
                                 {0, IDC_COMMUTAT_INIT_INDUCTION, IDC_COMMUTAT_INIT_INDUCTION_DRIVE},
                                 {4, IDC_COMMUTAT_INIT_TWO_PHASE, IDC_COMMUTAT_INIT_TWO_PHASE_DRIVE}};
const RadioPair kCorrectionRadios[] = {{1, IDC_COMMUTAT_CORR_HALL_EDGE, IDC_COMMUTAT_CORR_HALL_EDGE_DRIVE},
                                       {2, IDC_COMMUTAT_CORR_INDEX_AUTO, IDC_COMMUTAT_CORR_INDEX_AUTO_DRIVE},
                                       {3, IDC_COMMUTAT_CORR_INDEX_MANUAL, IDC_COMMUTAT_CORR_INDEX_MANUAL_DRIVE},
                                       {0, IDC_COMMUTAT_CORR_NONE, IDC_COMMUTAT_CORR_NONE_DRIVE}};
const RadioPair kWaveRadios[] = {{0, IDC_COMMUTAT_WAVE_SINE, IDC_COMMUTAT_WAVE_SINE_DRIVE},
                                 {1, IDC_COMMUTAT_WAVE_TRAP, IDC_COMMUTAT_WAVE_TRAP_DRIVE}};
const RadioPair kFeedbackRadios[] = {{0, IDC_COMMUTAT_FB_ENCODER, IDC_COMMUTAT_FB_ENCODER_DRIVE},
                                     {1, IDC_COMMUTAT_FB_TACH, IDC_COMMUTAT_FB_TACH_DRIVE}};

// Checks, in each column, the one button whose value matches. No value in the tables is -1, so
// passing -1 clears that whole column, as CheckSettingRadios does when GPD_CS is 6.
template <size_t N>
void CheckRadios(CWnd* dlg, const RadioPair (&radios)[N], int work, int drive)
{
    for (const RadioPair& r : radios) {
        dlg->CheckDlgButton(r.work, r.value == work ? BST_CHECKED : BST_UNCHECKED);
        dlg->CheckDlgButton(r.drive, r.value == drive ? BST_CHECKED : BST_UNCHECKED);
    }
}

// Only working ids match, so a click on a drive-column button falls through to the base OnCommand.
template <size_t N>
const RadioPair* FindRadio(const RadioPair (&radios)[N], int id)
{
    for (const RadioPair& r : radios)
        if (r.work == id)
            return &r;
    return nullptr;
}

// A control missing from the dialog is ignored here and in Show.
void Enable(CWnd* dlg, int id, bool on)
{
    if (CWnd* control = dlg->GetDlgItem(id))
        control->EnableWindow(on);
}

void Show(CWnd* dlg, int id, bool on)
{
    if (CWnd* control = dlg->GetDlgItem(id))
        control->ShowWindow(on ? SW_SHOW : SW_HIDE);
}

// Gives 0 when there are no comm services; both the stamp and the current time are then 0, their
// difference never exceeds kUnlockMs, and the kind radios stay locked.
double NowMs()
{
    CCommAppServices* app = CCommAppServices::Get();
    return app ? app->GetGlobalSeconds() * 1000.0 : 0.0;
}
}  // namespace

CQvxGuiCommutat::CQvxGuiCommutat() : CGuiUpdateDlg(IDD)
{
    // Statuses the base keeps for this window; the enable bit and mode word read later in sends
    // and handlers come through the base.
    m_statusFlags = kStatusMode | kStatusWord | kStatusFault;
}

CQvxGuiCommutat::~CQvxGuiCommutat() = default;

// ---------------------------------------------------------------------------
BOOL CQvxGuiCommutat::OnInitDialog()
{
    // The base runs first so the dialog's controls exist before BindControls subclasses them.
    CGuiUpdateDlg::OnInitDialog();
    BindControls();
    SetEnableButton(GetDlgItem(IDC_COMMUTAT_ENABLE_DRIVE));
    // Focus goes to a label so no edit starts with an entry in progress; the FALSE returned below
    // keeps Windows from moving focus to the first control.
    if (CWnd* label = GetDlgItem(IDC_COMMUTAT_LINEAR_LABEL))
        label->SetFocus();
    // Poles and lines are the only edits bound to recordset fields; ApplyDatabase feeds them and
    // the other record fields itself.
    m_recordset = AppFindRecordset("MotorByPartNum");
    if (m_recordset) {
        m_work[kPoles].BindRecordsetField(m_recordset, "NumPoles");
        m_work[kLines].BindRecordsetField(m_recordset, "LinesPerRev");
        SetRecordset(nullptr);
        SetRecordset(m_recordset);
    }
    // Radios hold their defaults here, so enables start from them until InitialUpdate reads the
    // drive.
    UpdateEnables();
    return FALSE;
}

// For each column, subclasses the edit and registers it with the list, then picks its source: a
// custom poll id, else a register poll, else none. The working edit also gets its write register,
// name, limits and send id. Rows with a conversion parameter take their scaling from the parameter
// table; other rows with a scale other than 1 take the scale for display and its reciprocal for
// entry, so typed 180.000 degrees stores 180 * 65534 / 360 = 32767.
void CQvxGuiCommutat::BindRow(Row row)
{
    const RowSpec& spec = kRows[row];
    for (int column = 0; column < 2; ++column) {
        const bool working = column == 0;
        CQvxGuiEditCtrl& edit = working ? m_work[row] : m_drive[row];
        edit.SubclassDlgItem(working ? spec.work : spec.drive, this);
        // Listed first: the conversion bindings find the parameter table through the list.
        m_controls.AddControl(&edit, -1);
        // Overwrites any flags the edit had, in both columns.
        edit.m_flags = working ? spec.flags : kDriveFlags;
        const int show = working ? spec.showWork : spec.showDrive;
        if (show != -1)
            edit.SetCustomPollId(show);
        else if (spec.code)
            edit.SetPollRegister(spec.code, kControlPollMs, kQueryFlags);
        if (working) {
            // A row fed by the window has no polled code, so writeCode gives it a register for the
            // confirmation list, while its send still goes through CustomSend. Rows with neither
            // code write nothing.
            const WORD writes = spec.code ? spec.code : spec.writeCode;
            if (writes)
                edit.SetWriteRegister(writes);
            edit.SetControlName(spec.name);
            edit.SetLimits(spec.low, spec.high);
            edit.m_customSendId = spec.send;
        }
        edit.SetDisplayFormat(spec.format, 0);
        // Only the two current rows bind a parameter; the scale branch is then skipped, so a
        // parameter row keeps no fixed scale.
        if (spec.parameter != -1) {
            edit.BindGlobalParameter(spec.parameter, 0, 0);
            edit.BindValueParameter(spec.parameter, 1, 0);
        } else if (spec.scale != 1) {
            edit.SetDisplayScale(spec.scale);
            edit.SetValueScale(1.0 / spec.scale);
        }
    }
}

// Both edits poll bit 0 of the same register with manual polling, so neither polls until
// InitialUpdate enables them on a resolver drive. The working edit's send goes through CustomSend
// with kIdSendRsh, which keeps the register's other bits.
void CQvxGuiCommutat::BindSimulatedHall()
{
    m_simHall.SubclassDlgItem(IDC_COMMUTAT_SIM_HALL, this);
    m_controls.AddControl(&m_simHall, -1);
    // Working flags are set outright; the drive edit below keeps its flags and only adds manual
    // polling.
    m_simHall.m_flags = 0x1100 | kCtrlManualPolling;
    m_simHall.m_bitMask = 1;
    m_simHall.SetPollRegister(19048, kQueryMs, kQueryFlags);
    m_simHall.SetWriteRegister(19048);
    m_simHall.m_customSendId = kIdSendRsh;
    m_simHall.SetControlName("Simulated Hall");

    m_simHallDrive.SubclassDlgItem(IDC_COMMUTAT_SIM_HALL_DRIVE, this);
    m_controls.AddControl(&m_simHallDrive, -1);
    m_simHallDrive.m_flags |= kCtrlManualPolling;
    m_simHallDrive.m_bitMask = 1;
    m_simHallDrive.SetPollRegister(19048, kQueryMs, kQueryFlags);
}

// Ramp, ticks and phase lead are typed in seconds and degrees and become whole register steps
// at entry, through their field's conversion: the field shows, the question lists and the send
// writes the same steps.
void CQvxGuiCommutat::BindConversions()
{
    // The ramp converts through the working currents in drive units; while either current has no
    // settled value, WorkingCurrents fails and so does the conversion.
    m_work[kRampTime].SetValueConversion([this](double& value, bool toDrive) {
        CurrentPair held;
        return WorkingCurrents(held) && CCommutationFormulas::ScaleRamp(value, toDrive, held.initial, held.final);
    });
    m_work[kTimerTicks].SetValueConversion(&CCommutationFormulas::ScaleTicks);
    // The same flag is set for phase lead below; neither row's conversion uses the currents.
    m_work[kTimerTicks].m_limitsInUserUnits = 1;
    // The lines are read on every conversion, so new lines change what a lead converts to;
    // FollowNewLines asks the field to convert again.
    m_work[kPhaseLead].SetValueConversion([this](double& value, bool toDrive) {
        return CCommutationFormulas::ScalePhaseLead(value, toDrive, PhaseLeadContext(m_work[kLines].GetEnteredValue()));
    });
    m_work[kPhaseLead].m_limitsInUserUnits = 1;
    // A typed pole count is first made even for a rotary motor, then checked against the rollover;
    // lines get only the rollover check.
    m_work[kPoles].SetEntryRule(
        [this](double typed, CEntryConversion::Taken& taken) { KeepPolesTaken(typed, taken); });
    m_work[kLines].SetEntryRule([this](double, CEntryConversion::Taken& taken) { KeepPairThatFits(kLines, taken); });
    // Counts per cycle and scaling are computed from poles and lines, never typed.
    for (Row row : {kCountsPerCycle, kScaling})
        m_work[row].SetReadOnly(TRUE);
}

void CQvxGuiCommutat::BindControls()
{
    // Rows are bound first: the conversions, limits and entry rules below attach to edits that
    // must already be subclassed and listed.
    for (int row = 0; row < kRowCount; ++row)
        BindRow(static_cast<Row>(row));
    BindConversions();
    // The kind is not known yet, so poles start with rotary limits; ShowDriveKind sets them again
    // once MC answers.
    SetPolesLimits(0);
    UpdatePhaseLeadLimits();
    m_position.SubclassDlgItem(IDC_COMMUTAT_POSITION, this);
    m_controls.AddControl(&m_position, -1);
    m_position.m_flags = kDriveFlags;
    // Position is polled every 100 ms with no query flags, unlike the rows.
    m_position.SetPollRegister(kPositionCode, 100, 0);
    BindSimulatedHall();
}

// ---------------------------------------------------------------------------
int CQvxGuiCommutat::PrepareQueries()
{
    // Returns 0 with nothing queried while the window has no drive.
    const int drive = GetDrive();
    if (drive == -1)
        return 0;
    const BYTE address = static_cast<BYTE>(drive);
    if (CGlobalParameterTable* table = m_pList ? m_pList->GetParameterTable() : nullptr) {
        // The edits were bound before the window had its drive: follow this drive's conversions.
        for (int row = 0; row < kRowCount; ++row)
            for (CQvxGuiEditCtrl* edit : {&m_work[row], &m_drive[row]}) {
                table->RemoveParameterClient(edit);
                edit->Initialise();
            }
        // The parameters InitialUpdate, PhaseLeadContext, DriveMotor, CheckSendable and CustomSend
        // read; their values stay unknown until each answers.
        for (int id : {GPD_CS, GPD_MC, GPD_SERVO_FREQ_I, GPD_A2E_CURRENT_GAIN, GPD_MDL14, GPD_VER})
            table->RequestParameterQuery(drive, id);
    }
    // Each code is queried at kQueryMs; the Query enum indexes both kQueryCodes and m_queries.
    for (int q = 0; q < kQueryCount; ++q)
        m_queries[q].Query(address, kQueryCodes[q], kQueryMs, kQueryFlags);
    return 1;
}

// One of the window's own writes: read the register again so the window follows it.
void CQvxGuiCommutat::Reread(Query q)
{
    m_queries[q].Query(static_cast<BYTE>(GetDrive()), kQueryCodes[q], kQueryMs, kQueryFlags);
}

bool CQvxGuiCommutat::Answered(Query q) const
{
    return m_queries[q].HasResponse() != 0;
}

// False until the query has an answer; callers then keep the value they passed in.
bool CQvxGuiCommutat::Value(Query q, LONG& value) const
{
    return m_queries[q].GetValue(value);
}

bool CQvxGuiCommutat::Parameter(int id, double& value)
{
    // Reads through the base with -1 as the drive argument, unlike ToDriveUnits, which passes
    // GetDrive().
    return GetGlobalParameterValue(-1, id, value);
}

// Returns 0, leaving the base's initial pass undone, until six registers and the GPD_MDL14 and
// GPD_VER parameters have values. Then the drive's choices seed both sides of each radio group,
// and resolver controls are shown or hidden.
int CQvxGuiCommutat::InitialUpdate()
{
    LONG cim = 0, ccm = 0, ft = 0, etf = 0, fer = 0, mc = 0;
    double hardware = 0, version = 0;
    if (!Value(kCIM, cim) || !Value(kCCM, ccm) || !Value(kFT, ft) || !Value(kETF, etf) || !Value(kFER, fer) ||
        !Value(kMC, mc) || !Parameter(GPD_MDL14, hardware) || !Parameter(GPD_VER, version))
        return 0;
    // The working settings are the drive's until the user changes them: a send
    // without changes writes back what the drive holds.
    m_initMethod = m_driveInitMethod = cim;
    m_correction = m_driveCorrection = ccm;
    m_waveform = m_driveWaveform = ft;
    m_feedback = m_driveFeedback = etf;
    m_motorKind = m_driveMotorKind = mc;
    m_encoderReverse = fer == 1;
    CheckDlgButton(IDC_COMMUTAT_ENCODER_REVERSE, m_encoderReverse ? BST_CHECKED : BST_UNCHECKED);
    const int word = static_cast<int>(hardware);
    // Bit 0x8 of the GPD_MDL14 value decides whether UpdateEnables enables the Two Phase radio.
    m_twoPhaseAllowed = (word & 0x8) != 0;
    // Forces the first phase lead poll in each column to convert the drive's CPL.
    m_phaseLeadStale[0] = m_phaseLeadStale[1] = true;
    m_phaseLead[0] = m_phaseLead[1] = 0.0;
    // Starts the kUnlockMs lock read by UpdateKindRadios.
    m_initialStampMs = NowMs();
    // Values these fields took before this pass are not pending changes.
    for (Row row : {kPoles, kRampTime, kTimerTicks})
        m_work[row].SetModified(0);
    // The 1e-9 allowance lets a version stored as 4.1399999... count as 4.14; bit 0x80 of the
    // GPD_MDL14 value must also be set.
    const bool resolver = version >= 4.14 - 1e-9 && (word & 0x80) != 0;
    for (int id : {IDC_COMMUTAT_RESOLVER_GROUP, IDC_COMMUTAT_RESOLVER_TEXT, IDC_COMMUTAT_SIM_HALL,
                   IDC_COMMUTAT_SIM_HALL_DRIVE, IDC_COMMUTAT_RESOLVER_WORKING, IDC_COMMUTAT_RESOLVER_DRIVE})
        Show(this, id, resolver);
    m_simHall.EnablePolling(resolver);
    m_simHallDrive.EnablePolling(resolver);
    return CGuiUpdateDlg::InitialUpdate();
}

// ---------------------------------------------------------------------------
void CQvxGuiCommutat::RebuildMotors()
{
    LONG mp = 0, fr = 0;
    Value(kMP, mp);
    Value(kFR, fr);
    const int rollover = static_cast<int>(m_drive[kRollover].GetRawValue());
    const int cycles = static_cast<int>(m_drive[kCycles].GetRawValue());
    m_workLinear = std::make_unique<CLinearMotor>(mp, rollover, fr, cycles);
    m_workRotary = std::make_unique<CRotaryMotor>(mp, rollover, fr, cycles);
    m_driveLinear = std::make_unique<CLinearMotor>(mp, rollover, fr, cycles);
    m_driveRotary = std::make_unique<CRotaryMotor>(mp, rollover, fr, cycles);
    // Lead conversion depends on the motors' lines, so both columns convert again.
    m_phaseLeadStale[0] = m_phaseLeadStale[1] = true;
}

bool CQvxGuiCommutat::MotorsReady()
{
    double kind = 0;
    // The GPD_MC parameter is required as well, since DriveMotor reads it.
    return m_workLinear && m_workRotary && m_driveLinear && m_driveRotary && Parameter(GPD_MC, kind);
}

CAbstractMotor* CQvxGuiCommutat::WorkingMotor()
{
    // Kind 1 is linear; every other value, including -1, selects the rotary motor.
    if (m_motorKind == 1)
        return m_workLinear.get();
    return m_workRotary.get();
}

CAbstractMotor* CQvxGuiCommutat::DriveMotor()
{
    // The drive's kind comes from the GPD_MC parameter, not from m_driveMotorKind; a parameter not
    // yet known leaves 0 and selects rotary.
    int kind = 0;
    GetGlobalParameterInt(GPD_MC, kind);
    if (kind == 1)
        return m_driveLinear.get();
    return m_driveRotary.get();
}

// Linear resolution is typed in um and held in 0.01 um; rotary lines are held as typed.
void CQvxGuiCommutat::SetLinesFormat(int kind, CQvxGuiEditCtrl& edit)
{
    // Linear example: a held 250 shows as 2.50, and typed 2.5 is stored as 250.
    if (kind == 1) {
        edit.SetDisplayFormat("%0.2f", 0);
        edit.SetDisplayScale(0.01);
        edit.SetValueScale(100.0);
        edit.SetLimits(1, 2147483647.0);
    } else {
        edit.SetDisplayFormat("%0.0f", 0);
        edit.SetDisplayScale(1.0);
        edit.SetValueScale(1.0);
        // Rotary lines are limited to what the formulas take; linear resolution has only the
        // 32-bit range.
        edit.SetLimits(CCommutationFormulas::kMinKrelnRotaryLines, CCommutationFormulas::kMaxKrelnRotaryLines);
    }
}

// The working poles take what the motor of the kind takes, told at entry rather than kept
// from the send.
void CQvxGuiCommutat::SetPolesLimits(int kind)
{
    // Both bounds come from the formulas except the linear maximum of 32767.
    m_work[kPoles].SetLimits(CCommutationFormulas::kMinKrelnPoles,
                             kind == 1 ? 32767.0 : CCommutationFormulas::kMaxKrelnRotaryPoles);
}

// The phase lead takes what its send can write: the drive kind's limit, or less where CPL's
// 16 bits end sooner for the lines entered; told at entry rather than cut at the send.
void CQvxGuiCommutat::UpdatePhaseLeadLimits()
{
    // The limit is symmetric, so a lead may be typed as a negative value of the same size.
    const double lead = CCommutationFormulas::PhaseLeadLimit(PhaseLeadContext(m_work[kLines].GetEnteredValue()));
    m_work[kPhaseLead].SetLimits(-lead, lead);
}

// What a phase lead converts by for these lines; a value not known yet leaves it unusable.
PhaseLeadInputs CQvxGuiCommutat::PhaseLeadContext(double lines)
{
    // The motor kind comes from the drive's MC register, not the working kind, while the lines are
    // whatever the caller passes: working or drive column.
    PhaseLeadInputs in;
    LONG mc = 0, gvs = 0;
    double cs = 0;
    Value(kMC, mc);
    Value(kGVS, gvs);
    Parameter(GPD_SERVO_FREQ_I, in.servoFreq);
    Parameter(GPD_CS, cs);
    in.motorKind = static_cast<int>(mc);
    in.gvs = static_cast<int>(gvs);
    in.controlSystem = static_cast<int>(cs);
    in.lines = lines;
    return in;
}

void CQvxGuiCommutat::ShowKindLabels(int kind)
{
    const bool linear = kind == 1;
    SetDlgItemText(IDC_COMMUTAT_POLES_LABEL, linear ? "Pole Pitch (0.01 mm):" : "Number of Poles:");
    SetDlgItemText(IDC_COMMUTAT_LINES_LABEL, linear ? "Resolution (um):" : "Lines per Revolution:");
    SetDlgItemText(IDC_COMMUTAT_PHASE_LEAD_LABEL, linear ? "Phase Lead (deg/m/sec):" : "Phase Lead (deg/krpm):");
}

void CQvxGuiCommutat::ShowDriveKind(int kind)
{
    // Sets both columns' lines formats and both columns' kind radios; SwitchKind changes only the
    // working side.
    ShowKindLabels(kind);
    SetLinesFormat(kind, m_work[kLines]);
    SetLinesFormat(kind, m_drive[kLines]);
    SetPolesLimits(kind);
    UpdatePhaseLeadLimits();
    CheckDlgButton(IDC_COMMUTAT_LINEAR, kind == 1 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_COMMUTAT_LINEAR_DRIVE, kind == 1 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_COMMUTAT_ROTARY, kind == 0 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_COMMUTAT_ROTARY_DRIVE, kind == 0 ? BST_CHECKED : BST_UNCHECKED);
}

void CQvxGuiCommutat::CheckSettingRadios()
{
    // GPD_CS 6 clears both init columns, and the feedback radios are only updated when GPD_CS is
    // above 15.
    int cs = 0;
    GetGlobalParameterInt(GPD_CS, cs);
    // Auto-phase is unchecked on every call, so a drive update drops a pending auto-phase choice.
    CheckDlgButton(IDC_COMMUTAT_ENABLE_AUTOPHASE, BST_UNCHECKED);
    CheckRadios(this, kInitRadios, cs == 6 ? -1 : m_initMethod, cs == 6 ? -1 : m_driveInitMethod);
    CheckRadios(this, kWaveRadios, m_waveform, m_driveWaveform);
    CheckRadios(this, kCorrectionRadios, m_correction, m_driveCorrection);
    if (cs > 15)
        CheckRadios(this, kFeedbackRadios, m_feedback, m_driveFeedback);
}

// Reads the drive's settings into the working values when any of them changed.
bool CQvxGuiCommutat::ReadDriveSettings()
{
    // Each query sits left of ||, so every one is asked whether it changed, not only those up to
    // the first change.
    bool changed = false;
    for (Query q : {kMP, kFR, kCIM, kCCM, kFT, kETF, kMC})
        changed = (m_queries[q].HasChanged(1) != 0) || changed;
    if (!changed)
        return false;
    LONG mc = 0, cim = 0, ccm = 0, ft = 0, etf = 0, fer = 0;
    Value(kMC, mc);
    Value(kCIM, cim);
    Value(kCCM, ccm);
    Value(kFT, ft);
    Value(kETF, etf);
    Value(kFER, fer);
    // Any working choice not yet sent is replaced by the drive's once any of these registers
    // changes.
    m_motorKind = m_driveMotorKind = mc;
    m_initMethod = m_driveInitMethod = cim;
    m_correction = m_driveCorrection = ccm;
    m_waveform = m_driveWaveform = ft;
    m_feedback = m_driveFeedback = etf;
    m_encoderReverse = fer == 1;
    return true;
}

void CQvxGuiCommutat::ProcessResponses()
{
    // Nothing below runs until nine queries, GPD_CS and the drive rollover and cycles edits (state
    // 3) have answers; RebuildMotors reads those two edits.
    CGuiUpdateDlg::ProcessResponses();
    double cs = 0;
    for (Query q : {kMP, kFR, kCIM, kCCM, kCPL, kFT, kETF, kFER, kMC})
        if (!Answered(q))
            return;
    if (!Parameter(GPD_CS, cs) || m_drive[kRollover].GetState() != 3 || m_drive[kCycles].GetState() != 3)
        return;
    if (m_queries[kCPL].HasChanged(1))
        m_phaseLeadStale[0] = m_phaseLeadStale[1] = true;
    if (m_queries[kFER].HasChanged(1)) {
        LONG fer = 0;
        Value(kFER, fer);
        m_encoderReverse = fer == 1;
        CheckDlgButton(IDC_COMMUTAT_ENCODER_REVERSE, m_encoderReverse ? BST_CHECKED : BST_UNCHECKED);
    }
    // Computed with argument 0 before ReadDriveSettings asks the same queries with argument 1; a
    // missing rotary motor forces the first build. Motors are only rebuilt when ReadDriveSettings
    // also reports a change.
    const bool motorChanged = m_queries[kMP].HasChanged(0) || m_queries[kFR].HasChanged(0) ||
                              m_queries[kMC].HasChanged(0) || !m_workRotary;
    if (ReadDriveSettings()) {
        if (motorChanged)
            RebuildMotors();
        ShowDriveKind(m_motorKind);
        CheckSettingRadios();
        UpdateEnables();
    }
    // Runs on every pass once the answers exist, so the unlock and the recordset fields do not
    // wait for a drive change.
    UpdateKindRadios();
    ApplyDatabase();
}

void CQvxGuiCommutat::UpdateKindRadios()
{
    // With a stamp of 5000 ms, at 5800 ms the difference of 800 keeps the radios and database
    // locked; at 6001 ms they unlock.
    const bool unlocked = NowMs() - m_initialStampMs > kUnlockMs;
    Enable(this, IDC_COMMUTAT_LINEAR, unlocked);
    Enable(this, IDC_COMMUTAT_ROTARY, unlocked);
    m_dbAllowed = unlocked;
    Enable(this, IDC_COMMUTAT_ENABLE_AUTOPHASE, m_initMethod == 3);
}

int CQvxGuiCommutat::GetPendingChangesState(int ignored)
{
    // Any modified edit, or any working radio choice different from the drive's, counts as a
    // pending change.
    if (m_controls.AnyModified())
        return 1;
    if (m_initMethod != m_driveInitMethod || m_waveform != m_driveWaveform || m_feedback != m_driveFeedback ||
        m_motorKind != m_driveMotorKind || m_correction != m_driveCorrection)
        return 1;
    return CGuiUpdateItem::GetPendingChangesState(ignored);
}

// ---------------------------------------------------------------------------
bool CQvxGuiCommutat::ToDriveUnits(CurrentPair& amps)
{
    CGlobalParameterTable* table = m_pList ? m_pList->GetParameterTable() : nullptr;
    return table && table->ConvertValue(GetDrive(), GPD_A2E_CURRENT_GAIN, amps.initial, true) &&
           table->ConvertValue(GetDrive(), GPD_A2E_CURRENT_GAIN, amps.final, true);
}

// The working currents in drive units, as the controls hold them: what their send writes.
bool CQvxGuiCommutat::WorkingCurrents(CurrentPair& currents)
{
    CQvxGuiEditCtrl& initial = m_work[kInitialCurrent];
    CQvxGuiEditCtrl& final = m_work[kFinalCurrent];
    if (initial.GetState() != 3 || final.GetState() != 3)
        return false;
    const auto hold = [](CQvxGuiEditCtrl& edit) {
        CString text;
        edit.GetWindowText(text);
        return text.IsEmpty() ? 0.0 : edit.GetConvertedValue();
    };
    currents.initial = hold(initial);
    currents.final = hold(final);
    return ToDriveUnits(currents);
}

// Needs CPL, GVS and two parameters; returns nothing until they answer or while the column's lines
// are not above 0, which also rejects NaN.
std::optional<double> CQvxGuiCommutat::PhaseLeadShown(bool working)
{
    LONG cpl = 0, gvs = 0;
    double freq = 0, cs = 0;
    if (!Value(kCPL, cpl) || !Value(kGVS, gvs) || !Parameter(GPD_SERVO_FREQ_I, freq) || !Parameter(GPD_CS, cs))
        return std::nullopt;
    const double lines = (working ? m_work[kLines] : m_drive[kLines]).GetEnteredValue();
    if (!(lines > 0))
        return std::nullopt;
    return CCommutationFormulas::CplToPhaseLead(static_cast<int>(cpl), PhaseLeadContext(lines));
}

// Returns 2 to leave a modified working entry alone, 0 while the motors or registers are not
// ready, 1 with a value, -1 with a value that is not above 0 or a ramp that cannot be computed,
// and -2 for an id not handled here.
int CQvxGuiCommutat::CustomPoll(int id, double& value, CWnd* control)
{
    auto* edit = dynamic_cast<CQvxGuiEditCtrl*>(control);
    // A working entry not sent yet stays as the user left it.
    if (edit && edit->HasWriteRegister() && edit->IsModified())
        return 2;
    if (!MotorsReady())
        return 0;
    CAbstractMotor* work = WorkingMotor();
    CAbstractMotor* drive = DriveMotor();
    LONG raw = 0;
    switch (id) {
    case kIdPhaseLead:
    case kIdPhaseLeadDrive: {
        const int column = id == kIdPhaseLead ? 0 : 1;
        // Working lead limits follow the working lines on every poll.
        if (column == 0)
            UpdatePhaseLeadLimits();
        // New working lines leave the lead shown as it is: their entry takes it again.
        if (m_phaseLeadStale[column]) {
            // The stale flag is cleared only once a value is obtained, so the lead keeps being
            // retried until its inputs answer.
            if (const std::optional<double> shown = PhaseLeadShown(column == 0)) {
                m_phaseLead[column] = *shown;
                m_phaseLeadStale[column] = false;
            }
        }
        value = m_phaseLead[column];
        return 1;
    }
    case kIdScaling:
        work->UpdateCounts();
        // A linear motor asks for scaling with 1 as the second argument only when its counts are
        // above 0.
        if (m_motorKind == 1)
            work->ComputeScaling(1, work->m_counts > 0 ? 1 : 0);
        else
            work->ComputeScaling(0, 0);
        value = work->m_scaling;
        return work->m_scaling > 0 ? 1 : -1;
    case kIdScalingDrive: {
        int kind = 0;
        GetGlobalParameterInt(GPD_MC, kind);
        // The drive's scaling uses the GPD_MC kind rather than the working kind.
        value = drive->ComputeScaling(kind, 1);
        return value > 0 ? 1 : -1;
    }
    case kIdTicks:
    case kIdTicksDrive:
        // Both columns show the drive's CTT register; a modified working entry has already
        // returned 2 above.
        if (!Value(kCTT, raw))
            return 0;
        value = CCommutationFormulas::TimerTickSeconds(static_cast<int>(raw));
        return 1;
    case kIdRamp: {
        CurrentPair currents;
        // The working ramp is converted with the working currents, in drive units.
        if (!Value(kCIR, raw) || !WorkingCurrents(currents))
            return 0;
        const std::optional<double> seconds =
            CCommutationFormulas::RampSeconds(static_cast<int>(raw), currents.initial, currents.final);
        if (!seconds)
            return -1;
        value = *seconds;
        return 1;
    }
    case kIdRampDrive: {
        // The drive ramp uses the drive column's current values, which need state 3 as well.
        if (!Value(kCIR, raw) || m_drive[kInitialCurrent].GetState() != 3 || m_drive[kFinalCurrent].GetState() != 3)
            return 0;
        const std::optional<double> seconds = CCommutationFormulas::RampSeconds(
            static_cast<int>(raw), m_drive[kInitialCurrent].GetRawValue(), m_drive[kFinalCurrent].GetRawValue());
        if (!seconds)
            return -1;
        value = *seconds;
        return 1;
    }
    case kIdRollover:
        // A count kept from the last send wins over the computed one, so the field keeps showing
        // what was written.
        value = m_sentCounts[0] ? *m_sentCounts[0] : work->UpdateCounts();
        return value > 0 ? 1 : -1;
    case kIdPoles: value = work->m_poleValue; return 1;
    case kIdPolesDrive: value = drive->m_poleValue; return 1;
    case kIdLines: value = work->m_lineValue; return 1;
    case kIdLinesDrive: value = drive->m_lineValue; return 1;
    // Counts are updated before counts per cycle is computed from them; the drive motor's counts
    // are not updated here.
    case kIdCountsPerCycle: work->UpdateCounts(); value = work->UpdateCountsPerCycle(); return 1;
    case kIdCountsPerCycleDrive: value = drive->UpdateCountsPerCycle(); return 1;
    case kIdCycles:
        value = m_sentCounts[1] ? *m_sentCounts[1] : work->ComputeCycles();
        return value > 0 ? 1 : -1;
    default: return -2;
    }
}

// ---------------------------------------------------------------------------
// The value a field's own conversion gives the register for what it shows.
std::optional<LONG> CQvxGuiCommutat::RegisterValue(Row row)
{
    // The working field's integer value after its own conversion, so a send writes the steps the
    // field shows.
    int value = 0;
    if (!m_work[row].GetIntValue(value))
        return std::nullopt;
    return value;
}

// Writes one register for a window-fed field. Nothing is written, and 0 is returned, until CCM,
// CIM, GVS, three parameters and the motors are ready, or when the id gives no value.
int CQvxGuiCommutat::CustomSend(int id, double /*value*/, CWnd* /*control*/)
{
    LONG ccm = 0, cim = 0, gvs = 0;
    double gain = 0, cs = 0, freq = 0;
    if (!Value(kCCM, ccm) || !Value(kCIM, cim) || !Value(kGVS, gvs) || !Parameter(GPD_A2E_CURRENT_GAIN, gain) ||
        !Parameter(GPD_CS, cs) || !Parameter(GPD_SERVO_FREQ_I, freq) || !m_workRotary)
        return 0;
    const BYTE address = static_cast<BYTE>(GetDrive());
    CAbstractMotor* work = WorkingMotor();
    std::optional<LONG> out;
    WORD code = 0;
    switch (id) {
    case kIdSendCir: code = 3378; out = RegisterValue(kRampTime); break;
    case kIdSendCtt: code = 3732; out = RegisterValue(kTimerTicks); break;
    case kIdSendCpl: code = 3596; out = RegisterValue(kPhaseLead); break;
    // Poles are written from the motor, which ApplyPolesEntry updates from the field.
    case kIdSendMp: code = 432; out = work->m_poleValue; break;
    // The motor holds the lines as the field took them: a whole count (of 0.01 um for linear).
    case kIdSendFr: code = 210; out = static_cast<LONG>(RoundHalfAway(work->m_lineValue)); break;
    case kIdSendCes: {
        code = 3251;
        const DWORD scaling = work->ComputeScaling(m_motorKind == 1 ? 1 : 0, 1);
        // A scaling of 0 leaves out empty, so nothing is written for it.
        if (scaling > 0)
            out = static_cast<LONG>(scaling);
        break;
    }
    case kIdSendRsh: {
        LONG rsh = 0;
        code = 19048;
        if (Value(kRSH, rsh))
            out = m_simHall.GetCheck() ? (rsh | 1) : (rsh & ~1L);
        break;
    }
    default: return 0;
    }
    if (!out)
        return 0;
    SendCommand(address, code, *out);
    return 1;
}

// ---------------------------------------------------------------------------
void CQvxGuiCommutat::ApplyPolesEntry()
{
    // Does nothing until the motors exist.
    if (!m_workRotary || !m_workLinear)
        return;
    CQvxGuiEditCtrl& edit = m_work[kPoles];
    // The field has taken the count as the motor may take it (held to its range, a rotary count
    // even, a pair whose rollover fits), told at entry; a slip stays as typed, refused, and the
    // motor keeps its count.
    if (edit.CommitEntry() == kEntryRefused)
        return;
    const bool rotary = m_motorKind != 1;
    // Rounded half away from zero, so 5.5 becomes 6.
    const int entered = static_cast<int>(RoundHalfAway(edit.GetEnteredValue()));
    CAbstractMotor& motor = *WorkingMotor();
    const std::optional<int> poles = CCommutationFormulas::KrelnPolesTaken(entered, rotary);
    // Counts kept from an earlier send are dropped so rollover and cycles are computed from the
    // new poles.
    if (poles && *poles != motor.m_poleValue) {
        motor.m_poleValue = *poles;
        ForgetSentCounts();
    }
}

void CQvxGuiCommutat::ApplyLinesEntry()
{
    if (!m_workRotary || !m_workLinear)
        return;
    CQvxGuiEditCtrl& edit = m_work[kLines];
    // A refused entry leaves the motor and field as they are.
    if (edit.CommitEntry() == kEntryRefused)
        return;
    const bool rotary = m_motorKind != 1;
    CAbstractMotor& motor = *WorkingMotor();
    // The motor's current lines are passed in, and a value the formula does not take leaves them
    // unchanged.
    const std::optional<double> lines =
        CCommutationFormulas::KrelnLinesTaken(edit.GetEnteredValue(), rotary, motor.m_lineValue);
    const bool changed = lines && *lines != motor.m_lineValue;
    if (changed)
        motor.m_lineValue = *lines;
    // The field is rewritten from the motor whether or not the lines changed, so it shows what the
    // motor holds in the kind's format.
    edit.SetWindowText(LinesText(motor.m_lineValue));
    // Lead limits follow the lines before FollowNewLines converts the lead again, as its comment
    // requires.
    UpdatePhaseLeadLimits();
    if (changed)
        FollowNewLines();
}

// New lines change what the phase lead converts to (its limits follow them first), and what
// the rollover and cycles are computed from: counts sent before give way to those the new pair
// gives.
void CQvxGuiCommutat::FollowNewLines()
{
    ForgetSentCounts();
    m_work[kPhaseLead].FollowConversion(kRows[kLines].name);
}

// A line value as the lines field shows it: whole lines, or micrometres for a linear motor.
CString CQvxGuiCommutat::LinesText(double lineValue) const
{
    CString text;
    // Linear 250 shows as "2.50"; rotary 1024 shows as "1024".
    if (m_motorKind == 1)
        text.Format("%0.2f", lineValue / 100.0);
    else
        text.Format("%0.0f", lineValue);
    return text;
}

// A rotary motor has pole pairs: an odd count is taken one lower, told in the one box of the
// entry, naming the count kept.
void CQvxGuiCommutat::KeepPolesTaken(double typed, CEntryConversion::Taken& taken)
{
    // Example, rotary: typed 7 gives 6, drive and shown both become 6 and the message names 6. The
    // rollover check that follows uses the corrected count.
    const int poles = static_cast<int>(RoundHalfAway(taken.drive));
    const int even = CCommutationFormulas::KrelnPolesShown(poles, m_motorKind != 1);
    if (even != poles) {
        taken.drive = taken.shown = even;
        taken.changed = true;
        taken.message = CCommutationPageTools::EvenPolesMessage(kRows[kPoles].name, typed, even);
    }
    KeepPairThatFits(kPoles, taken);
}

bool CQvxGuiCommutat::RolloverFits(double counts)
{
    // Uses the rollover row's own limits, so a count of 40000 does not fit 1 to 32767.
    return counts >= kRows[kRollover].low && counts <= kRows[kRollover].high;
}

CString CQvxGuiCommutat::RolloverText(int counts)
{
    CString text;
    // For 40000: "CCR" would be 40000, and it holds 1 to 32767.
    text.Format("\"%s\" would be %d, and it holds %.0f to %.0f", kRows[kRollover].name, counts, kRows[kRollover].low,
                kRows[kRollover].high);
    return text;
}

// Poles and lines make the rollover CCR: a pair whose rollover it cannot hold is not taken, the
// field keeps what it had, and says why.
void CQvxGuiCommutat::KeepPairThatFits(Row row, CEntryConversion::Taken& taken)
{
    // Pairs the new value with the other value the motor already holds. On a misfit, taken goes
    // back to the motor's value, shown in micrometres for linear lines, with a message naming the
    // kept value, the rejected pair and the rollover.
    CAbstractMotor* work = m_workRotary && m_workLinear ? WorkingMotor() : nullptr;
    if (!work)
        return;
    const bool poles = row == kPoles;
    const int poleValue = poles ? static_cast<int>(RoundHalfAway(taken.drive)) : work->m_poleValue;
    const double lineValue = poles ? work->m_lineValue : taken.drive;
    const int counts = work->ComputeCounts(poleValue, lineValue);
    if (RolloverFits(counts))
        return;
    CString keptText = LinesText(work->m_lineValue);
    if (poles)
        keptText.Format("%d", work->m_poleValue);
    taken.drive = poles ? work->m_poleValue : work->m_lineValue;
    taken.shown = m_motorKind == 1 && !poles ? work->m_lineValue / 100.0 : taken.drive;
    taken.changed = true;
    taken.message.Format("\"%s\" keeps %s: with \"%s\" %d and \"%s\" %s, %s.", kRows[row].name, keptText.GetString(),
                         kRows[kPoles].name, poleValue, kRows[kLines].name, LinesText(lineValue).GetString(),
                         RolloverText(counts).GetString());
}

void CQvxGuiCommutat::ForgetSentCounts()
{
    m_sentCounts[0] = m_sentCounts[1] = std::nullopt;
}

// A rollover or cycle count the user typed and the send wrote stays in its field: computed
// again, the next send would write another.
void CQvxGuiCommutat::KeepSentCounts(const bool typed[2])
{
    // A count is kept only when it was typed before the send and the send left its field
    // unmodified, and the field still gives a register value.
    const Row rows[2] = {kRollover, kCycles};
    for (int i = 0; i < 2; ++i)
        if (typed[i] && !m_work[rows[i]].IsModified())
            if (const std::optional<LONG> sent = RegisterValue(rows[i]))
                m_sentCounts[i] = *sent;
}

void CQvxGuiCommutat::SwitchKind(int kind)
{
    // The same kind, missing motors, or either motor failing its check refuse the switch;
    // ShowDriveKind then puts labels, formats and radios back to the current kind.
    if (!m_workRotary || !m_workLinear || kind == m_motorKind || !m_workRotary->RecomputeAndCheck(0) ||
        !m_workLinear->RecomputeAndCheck(1)) {
        ShowDriveKind(m_motorKind);
        return;
    }
    int driveKind = 0;
    GetGlobalParameterInt(GPD_MC, driveKind);
    m_motorKind = kind;
    ForgetSentCounts();
    // Poles and lines are cleared as modified because their motors are switched below.
    m_work[kPoles].SetModified(0);
    m_work[kLines].SetModified(0);
    // Both motors switch, each told the drive's GPD_MC kind and the new kind.
    m_workRotary->SwitchMotorKind(driveKind, kind);
    m_workLinear->SwitchMotorKind(driveKind, kind);
    SetLinesFormat(kind, m_work[kLines]);
    SetPolesLimits(kind);
    ShowKindLabels(kind);
    CheckDlgButton(IDC_COMMUTAT_LINEAR, kind == 1 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_COMMUTAT_ROTARY, kind == 0 ? BST_CHECKED : BST_UNCHECKED);
}

void CQvxGuiCommutat::OnCurrentKillFocus()
{
    // New currents change the steps of a ramp.
    for (Row row : {kInitialCurrent, kFinalCurrent})
        if (m_work[row].IsModified())
            m_work[kRampTime].FollowConversion(kRows[row].name);
}

// ---------------------------------------------------------------------------
BOOL CQvxGuiCommutat::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Only button clicks on working radios and the auto-phase check box are handled here;
    // everything else goes to the base.
    const int id = LOWORD(wParam);
    if (HIWORD(wParam) == BN_CLICKED) {
        if (const RadioPair* r = FindRadio(kInitRadios, id)) {
            OnInitMethodClicked(r->value);
            return TRUE;
        }
        if (const RadioPair* r = FindRadio(kCorrectionRadios, id)) {
            m_correction = r->value;
            CheckRadios(this, kCorrectionRadios, m_correction, m_driveCorrection);
            return TRUE;
        }
        if (const RadioPair* r = FindRadio(kWaveRadios, id)) {
            m_waveform = r->value;
            CheckRadios(this, kWaveRadios, m_waveform, m_driveWaveform);
            return TRUE;
        }
        if (const RadioPair* r = FindRadio(kFeedbackRadios, id)) {
            m_feedback = r->value;
            CheckRadios(this, kFeedbackRadios, m_feedback, m_driveFeedback);
            return TRUE;
        }
        if (id == IDC_COMMUTAT_ENABLE_AUTOPHASE) {
            UpdateEnables();
            return TRUE;
        }
    }
    return CGuiUpdateDlg::OnCommand(wParam, lParam);
}

void CQvxGuiCommutat::OnInitMethodClicked(int method)
{
    m_initMethod = method;
    // Induction, Smart and Brush uncheck auto-phase; Hall keeps it. Two Phase (4) skips
    // UpdateEnables, so enables stay as the previous method left them.
    if (method == 0 || method == 1 || method == 2)
        CheckDlgButton(IDC_COMMUTAT_ENABLE_AUTOPHASE, BST_UNCHECKED);
    CheckRadios(this, kInitRadios, m_initMethod, m_driveInitMethod);
    if (method != 4)
        UpdateEnables();
}

void CQvxGuiCommutat::UpdateEnables()
{
    // Auto-phase stays checked only with Hall init.
    if (IsDlgButtonChecked(IDC_COMMUTAT_ENABLE_AUTOPHASE) == BST_CHECKED && m_initMethod != 3)
        CheckDlgButton(IDC_COMMUTAT_ENABLE_AUTOPHASE, BST_UNCHECKED);
    const bool smart = m_initMethod == 1;
    const bool autoPhase = IsDlgButtonChecked(IDC_COMMUTAT_ENABLE_AUTOPHASE) == BST_CHECKED;
    // Gains are enabled only for Smart init, in both columns.
    for (Row row : {kPropGain, kIntGain, kDerivGain}) {
        m_work[row].EnableWindow(smart);
        m_drive[row].EnableWindow(smart);
    }
    // Currents, ramp and ticks are enabled for Smart init or a checked auto-phase.
    for (Row row : {kInitialCurrent, kFinalCurrent, kRampTime, kTimerTicks}) {
        m_work[row].EnableWindow(smart || autoPhase);
        m_drive[row].EnableWindow(smart || autoPhase);
    }
    Enable(this, IDC_COMMUTAT_ENABLE_AUTOPHASE, m_initMethod == 3);
    Enable(this, IDC_COMMUTAT_EXECUTE_AUTOPHASE, autoPhase);
    Enable(this, IDC_COMMUTAT_REVERSE_ROTATION, autoPhase);
    Enable(this, IDC_COMMUTAT_INIT_TWO_PHASE, m_twoPhaseAllowed);
}

// ---------------------------------------------------------------------------
void CQvxGuiCommutat::OnEncoderReverse()
{
    // The click has already toggled the box; shown is the state to restore on refusal.
    const UINT shown = m_encoderReverse ? BST_CHECKED : BST_UNCHECKED;
    // The write is immediate: an enabled drive must not see its feedback flip.
    if (GetEnableBit()) {
        CheckDlgButton(IDC_COMMUTAT_ENCODER_REVERSE, shown);
        CGuiUpdateItem::MessageBox(kEnabledRefusal, MB_OK, 0, IDOK);
        return;
    }
    m_encoderReverse = !m_encoderReverse;
    CheckDlgButton(IDC_COMMUTAT_ENCODER_REVERSE, m_encoderReverse ? BST_CHECKED : BST_UNCHECKED);
    // Sent at once; WriteSettings also writes this register on every full send.
    SendCommand(static_cast<BYTE>(GetDrive()), kQueryCodes[kFER], m_encoderReverse);
}

void CQvxGuiCommutat::OnReverseRotation()
{
    const UINT before = IsDlgButtonChecked(IDC_COMMUTAT_REVERSE_ROTATION);
    // Refused while bit 1 or 2 of the mode word is set; the box is put back to its state before
    // the click.
    if (GetModeWord() & 0x6) {
        CheckDlgButton(IDC_COMMUTAT_REVERSE_ROTATION, before);
        CGuiUpdateItem::MessageBox("Warning: Please switch the drive to Current Mode before changing this setting.",
                                   MB_OK, 0, IDOK);
        return;
    }
    LONG fhr = 0;
    if (!ReverseRotation(fhr)) {
        CGuiUpdateItem::MessageBox("Unable to Inverse Rotation. Please try again", MB_OK, 0, IDOK);
        return;
    }
    // FHR 0 writes -1 and checks the box; any other value writes 0 and unchecks it.
    CheckDlgButton(IDC_COMMUTAT_REVERSE_ROTATION, fhr == 0 ? BST_CHECKED : BST_UNCHECKED);
    SetReverseRotation(fhr == 0 ? -1 : 0);
}

// The drive's FHR as last read, or as this window last wrote it.
bool CQvxGuiCommutat::ReverseRotation(LONG& value)
{
    // A new drive answer replaces the value this window last wrote; otherwise the written value
    // stands.
    if (m_queries[kFHR].HasChanged(1) || !m_fhrKnown) {
        if (!Value(kFHR, m_fhr))
            return false;
        m_fhrKnown = true;
    }
    value = m_fhr;
    return true;
}

void CQvxGuiCommutat::SetReverseRotation(LONG value)
{
    SendCommand(static_cast<BYTE>(GetDrive()), kQueryCodes[kFHR], value);
    m_fhr = value;
    m_fhrKnown = true;
}

void CQvxGuiCommutat::OnExecuteAutoPhasing()
{
    LONG fhr = 0, ccm = 0;
    if (!ReverseRotation(fhr) || !Value(kCCM, ccm)) {
        CGuiUpdateItem::MessageBox("Unable to execute auto-phasing.  Please try again.", MB_OK, 0, IDOK);
        return;
    }
    const BYTE address = static_cast<BYTE>(GetDrive());
    // Reverse rotation is cleared before the checks below, so it stays cleared even when
    // auto-phasing is refused.
    if (fhr != 0) {
        SetReverseRotation(0);
        CheckDlgButton(IDC_COMMUTAT_REVERSE_ROTATION, BST_UNCHECKED);
    }
    // Auto-phasing is sent only with Hall Edge correction (CCM 1) and an enabled drive.
    if (ccm != 1) {
        CGuiUpdateItem::MessageBox("Please select 'Hall Edge' as a 'Correction Method'\n"
                                   "                 and Send Values to Drive!",
                                   MB_OK, 0, IDOK);
    } else if (GetEnableBit()) {
        SendCommand(address, kAutoPhaseCode, 0);
    } else {
        CGuiUpdateItem::MessageBox("Drive must be enabled to execute auto-phasing!", MB_OK, 0, IDOK);
    }
}

// ---------------------------------------------------------------------------
bool CQvxGuiCommutat::CheckSendable()
{
    // The check compares entered values; equal currents are refused.
    if (m_work[kFinalCurrent].GetEnteredValue() <= m_work[kInitialCurrent].GetEnteredValue()) {
        CGuiUpdateItem::MessageBox("Final Current must be greater than Initial Current", MB_OK, 0, IDOK);
        return false;
    }
    if (GetEnableBit()) {
        CGuiUpdateItem::MessageBox(kEnabledRefusal, MB_OK, 0, IDOK);
        return false;
    }
    LONG value = 0;
    double parameter = 0;
    // Each answer must exist; the values read are not used.
    if (!Value(kCCM, value) || !Value(kCIM, value) || !Value(kMC, value) || !Value(kGVS, value) ||
        !Parameter(GPD_A2E_CURRENT_GAIN, parameter) || !Parameter(GPD_CS, parameter) ||
        !Parameter(GPD_SERVO_FREQ_I, parameter) || !m_workRotary) {
        CGuiUpdateItem::MessageBox(kTryAgain, MB_OK, 0, IDOK);
        return false;
    }
    // Counts of 0 give no scaling: nothing is written from such a motor.
    if (!WorkingMotor()->RecomputeAndCheck(m_motorKind == 1 ? 1 : 0)) {
        CGuiUpdateItem::MessageBox("Invalid poles or lines.\nCommutation values not sent to drive.", MB_OK, 0, IDOK);
        return false;
    }
    // Poles and lines the drive or the motor table gave, whose rollover CCR cannot hold.
    const int counts = WorkingMotor()->m_counts;
    // A typed rollover or a kept sent count replaces the computed one, so the check applies only
    // to a computed rollover.
    if (!m_work[kRollover].IsModified() && !m_sentCounts[0] && !RolloverFits(counts)) {
        CGuiUpdateItem::MessageBox(RolloverText(counts) + ".\nCommutation values not sent to drive.", MB_OK, 0, IDOK);
        return false;
    }
    return true;
}

// The choices the send writes after the fields, each as its box names it.
CString CQvxGuiCommutat::ListedSettings() const
{
    const struct {
        const char* name;
        int value;
        std::initializer_list<std::pair<int, const char*>> names;
    } choices[] = {
        {"Motor", m_motorKind, {{0, "Rotary"}, {1, "Linear"}}},
        {"Commutation Initialization", m_initMethod,
         {{3, "Hall"}, {1, "Smart Comm"}, {2, "Brush"}, {0, "Induction"}, {4, "Two Phase"}}},
        {"Correction Method", m_correction, {{1, "Hall Edge"}, {2, "Index-Auto"}, {3, "Index-Manual"}, {0, "None"}}},
        {"Waveform", m_waveform, {{0, "Sinusoidal"}, {1, "Trapezoidal"}}},
        {"Feedback", m_feedback, {{0, "Encoder"}, {1, "Tach"}}},
        {"Encoder Reverse", m_encoderReverse, {{0, "Off"}, {1, "On"}}},
    };
    // A choice whose value matches none of its names, such as -1, adds no line.
    CString listed;
    for (const auto& choice : choices)
        for (const auto& [value, name] : choice.names)
            if (value == choice.value)
                listed += CString(choice.name) + " = " + name + "\r\n";
    return listed;
}

void CQvxGuiCommutat::WriteSettings()
{
    const BYTE address = static_cast<BYTE>(GetDrive());
    const struct {
        Query query;
        int value;
    } writes[] = {{kFER, m_encoderReverse}, {kCIM, m_initMethod}, {kFT, m_waveform},
                  {kETF, m_feedback},       {kMC, m_motorKind},   {kCCM, m_correction}};
    // A negative value is skipped; the rest are written in this order.
    for (const auto& write : writes)
        if (write.value >= 0)
            SendCommand(address, kQueryCodes[write.query], write.value);
}

void CQvxGuiCommutat::SendAll(bool ask)
{
    // Nothing is sent or asked when a check fails.
    if (!CheckSendable())
        return;
    // Derived values follow the last entry now, not at the next update pass.
    for (Row row : {kCountsPerCycle, kScaling, kRollover, kCycles, kPhaseLead, kRampTime, kTimerTicks})
        m_work[row].ProcessResponses();
    if (ask) {
        CString listed;
        if (!ListControls(listed))
            return;
        // The user sees the fields' list followed by the radio choices.
        if (AskToSend(listed + ListedSettings()) != IDOK)
            return;
    }
    // A script's send meets a slip only here: then neither the fields nor the choices go.
    const bool typedCounts[2] = {m_work[kRollover].IsModified() != 0, m_work[kCycles].IsModified() != 0};
    if (!m_controls.SendGroup(-1))
        return;
    KeepSentCounts(typedCounts);
    // The lead converts the drive's new CPL on the next poll of each column.
    m_phaseLeadStale[0] = m_phaseLeadStale[1] = true;
    WriteSettings();
    // Both sides of each radio group now match, so they no longer count as pending changes.
    m_driveInitMethod = m_initMethod;
    m_driveWaveform = m_waveform;
    m_driveMotorKind = m_motorKind;
    m_driveCorrection = m_correction;
    m_driveFeedback = m_feedback;
    // Both columns follow what the drive now holds. GVS is not written here: read again, its
    // factor would be missing until it answers, and a lead typed meanwhile could not be taken.
    for (int q = 0; q < kQueryCount; ++q)
        if (q != kGVS)
            Reread(static_cast<Query>(q));
    // Polling restarts after the queries so the edits pick up the drive's new values.
    m_controls.RestartPollingAll();
}

void CQvxGuiCommutat::OnSendButton()
{
    SendAll(true);
}

int CQvxGuiCommutat::SendGroup(int group)
{
    // Group -1 means the whole window: it goes through SendAll without asking and always returns
    // 1, whether or not anything was sent.
    if (group != -1)
        return CGuiUpdateDlg::SendGroup(group);
    SendAll(false);
    return 1;
}

void CQvxGuiCommutat::OnOK()
{
    // Enter applies lines when the lines edit has focus, and poles otherwise, even when focus is
    // in another field; a refused poles entry returns early.
    if (GetFocus() == &m_work[kLines])
        ApplyLinesEntry();
    else
        ApplyPolesEntry();
    m_controls.AcceptPendingEntry();
}

// ---------------------------------------------------------------------------
void CQvxGuiCommutat::MarkDatabasePending()
{
    // Each flag lets ApplyDatabase read its record field once.
    m_dbMotorType = m_dbLinOrRot = m_dbLines = m_dbPoles = true;
}

void CQvxGuiCommutat::ApplyMotorType(const CString& type)
{
    int method = -1;
    // Brushless selects Hall init (3), Brush 2 and Induction 0; any other type changes nothing.
    if (type == "Brushless")
        method = 3;
    else if (type == "Brush")
        method = 2;
    else if (type == "Induction")
        method = 0;
    if (method == -1)
        return;
    CheckDlgButton(IDC_COMMUTAT_ENABLE_AUTOPHASE, BST_UNCHECKED);
    OnInitMethodClicked(method);
    UpdateEnables();
}

void CQvxGuiCommutat::ApplyDatabase()
{
    CQvxDatabaseRecordset* recordset = GetRecordset();
    // Waits for the unlock, a current record and the motors.
    if (!m_dbAllowed || !recordset || !recordset->GetCurrentRecord() || !m_workRotary)
        return;
    CString text;
    if (m_dbMotorType && recordset->GetFieldValue("MotorType", FALSE, text))
        ApplyMotorType(text);
    // Each flag is cleared after its attempt, whether or not the field was read, so a failed read
    // is not retried until the flags are set again.
    m_dbMotorType = false;
    if (m_dbLinOrRot && recordset->GetFieldValue("LinOrRot", FALSE, text)) {
        if (text == "Linear" || text == "Rotary")
            SwitchKind(text == "Linear" ? 1 : 0);
        // The lines are taken again after any switch so the field takes the kind's format.
        ApplyLinesEntry();
    }
    m_dbLinOrRot = false;
    // Fed by the window, the edits have no poll state: idle is not being typed in.
    const auto idle = [](CQvxGuiEditCtrl& edit) { return CWnd::GetFocus() != &edit; };
    double lines = 0;
    // A record whose lines are no number leaves the motor's lines as they are.
    if (m_dbLines && idle(m_work[kLines]) && recordset->GetFieldValue("LinesPerRev", FALSE, text) &&
        ReadTypedNumber(text, lines)) {
        const double before = WorkingMotor()->m_lineValue;
        m_work[kLines].SetWindowText(text);
        // Both motors take the lines, so ApplyLinesEntry's own comparison usually finds no change;
        // the comparison with before below decides whether the lead and counts follow.
        m_workRotary->m_lineValue = m_workLinear->m_lineValue = lines;
        ApplyLinesEntry();
        if (WorkingMotor()->m_lineValue != before)
            FollowNewLines();
    }
    m_dbLines = false;
    // Poles are not checked as a number here; ApplyPolesEntry and the field's entry rules decide
    // what is taken.
    if (m_dbPoles && idle(m_work[kPoles]) && recordset->GetFieldValue("NumPoles", FALSE, text)) {
        m_work[kPoles].SetWindowText(text);
        ApplyPolesEntry();
    }
    m_dbPoles = false;
}
