/*
 * Shows a motor's resistance, inductance and bus voltage with the current loop's proportional,
 * integral and master gains, and fits, auto-tunes and sends those gains. PrepareQueries polls six
 * registers, and OnStatusResponse keeps each reply in m_values by code. ProcessResponses then
 * redraws through UpdateControls. The first time all six values and three conversion parameters
 * are present, the drive's values seed m_working, which holds the gains fitted from a bandwidth,
 * and m_typed, which holds the gains typed under Fine Tuning. A restored layout's check states
 * wait in the m_restore fields until that first seeding, because OnFineTuning needs the drive's
 * values.
 */
#include "setup/tuning/windows/QvxGuiSetupAutoManualTuningDlg.h"

#include <algorithm>

#include "comm/link/AmplifierData.h"
#include "comm/link/CommAppServices.h"
#include "distribution/AmpResponseToGui.h"
#include "distribution/parameters/GlobalParameterKinds.h"
#include "distribution/parameters/GlobalParameterTable.h"
#include "framework/GuiFrameServices.h"
#include "framework/GuiUpdateDlgIdMap.h"
#include "framework/GuiUpdateList.h"
#include "framework/NumberField.h"
#include "platform/core/Archive.h"
#include "platform/core/IniFile.h"
#include "platform/core/MessageBox.h"
#include "platform/ui/Edit.h"
#include "resources/ids/SetupAutoManualTuningIds.h"
#include "database/QvxDatabaseRecordset.h"
#include "framework/GuiAppServices.h"
#include "foundation/TextHelpers.h"
#include "foundation/EntryConversion.h"

IMPLEMENT_DYNCREATE(CQvxGuiSetupAutoManualTuningDlg, CGuiUpdateDlg)

BEGIN_MESSAGE_MAP(CQvxGuiSetupAutoManualTuningDlg, CGuiUpdateDlg)
    ON_BN_CLICKED(IDC_MP_MANUAL, &CQvxGuiSetupAutoManualTuningDlg::OnManualTuning)
    ON_BN_CLICKED(IDC_MP_FINE, &CQvxGuiSetupAutoManualTuningDlg::OnFineTuning)
    ON_BN_CLICKED(IDC_MP_ONE_PHASE, &CQvxGuiSetupAutoManualTuningDlg::OnOnePhase)
    ON_BN_CLICKED(IDC_MP_THREE_PHASE, &CQvxGuiSetupAutoManualTuningDlg::OnThreePhase)
    ON_BN_CLICKED(IDC_MP_AUTO, &CQvxGuiSetupAutoManualTuningDlg::OnAutoTune)
    ON_BN_CLICKED(IDC_MP_SEND, &CQvxGuiSetupAutoManualTuningDlg::OnSend)
    ON_BN_CLICKED(IDC_MP_LOAD_DEFAULTS, &CQvxGuiSetupAutoManualTuningDlg::OnLoadDefaults)
    ON_BN_CLICKED(IDC_MP_PART_LIST, &CQvxGuiSetupAutoManualTuningDlg::OnPartList)
END_MESSAGE_MAP()

namespace {

// The six registers polled; ReadDriveValues, and so the window's first seeding, waits for a reply
// to each one.
constexpr WORD kPolled[] = {CQvxGuiSetupAutoManualTuningDlg::kIntegralGain,
                            CQvxGuiSetupAutoManualTuningDlg::kProportionalGain,
                            CQvxGuiSetupAutoManualTuningDlg::kMasterGain,
                            CQvxGuiSetupAutoManualTuningDlg::kResistance,
                            CQvxGuiSetupAutoManualTuningDlg::kInductance,
                            CQvxGuiSetupAutoManualTuningDlg::kBusVolts};
// The window's own queries and the motor edits' polls use the same period and flags.
constexpr WORD kPollPeriod = 600;
constexpr BYTE kPollFlags = 96;
// The top of the range a typed Current Loop Bandwidth is held to in FitTypedBandwidth.
constexpr double kMaxBandwidth = 4000.0;
// Compared with GetInductanceField, which uses the same units: a field showing 0.08 gives 8, so
// OnAutoTune refuses it.
constexpr int kMinAutoInductance = 10;  // 0.1 mH in drive units
// The INI section where the Phase key is kept between sessions.
const char kSection[] = "SETUP MOTOR PARAMETERS";

// Recordset names passed to AppFindRecordset; the part-number set also moves the bound motor
// edits.
const char kMotorsByPart[] = "MotorByPartNum";
const char kMotorsByModel[] = "MotorByModelNum";

// Drive units to what the fields show; limits in drive units.
struct MotorField {
    // The edit the user types in.
    int edit;
    // The static that shows the drive's polled value beside the edit.
    int drive;
    // The register polled and written for the field, and the key of its reply in m_values.
    WORD code;
    // Shown value = drive value * scale, so a resistance of 250 shows as 2.50.
    double scale;
    const char* format;
    // Also the control's name in range messages and in the listing OnSend shows.
    const char* label;
    double low, high;
    // The motor table's column for the field; nullptr leaves the edit unbound.
    const char* tableField;
};
// Order matters: MotorFieldValue's index and m_motorEdits use it, with 0 resistance, 1 inductance
// and 2 bus volts.
constexpr MotorField kMotorFields[] = {
    {IDC_MP_RESISTANCE, IDC_MP_RESISTANCE_DRIVE, CQvxGuiSetupAutoManualTuningDlg::kResistance, 0.01, "%0.2f",
     "Motor Resistance", -32767, 32767, "Resistance"},
    {IDC_MP_INDUCTANCE, IDC_MP_INDUCTANCE_DRIVE, CQvxGuiSetupAutoManualTuningDlg::kInductance, 0.01, "%0.2f",
     "Motor Inductance", -32767, 32767, "Inductance"},
    {IDC_MP_BUS, IDC_MP_BUS_DRIVE, CQvxGuiSetupAutoManualTuningDlg::kBusVolts, 1.0, "%0.0f", "Nominal DC Bus", 1.0,
     1000.0, nullptr},
};

// printf-style formatting of one double into a new CString.
CString Format(const char* format, double value)
{
    CString text;
    text.Format(format, value);
    return text;
}

}  // namespace

CQvxGuiSetupAutoManualTuningDlg::CQvxGuiSetupAutoManualTuningDlg() : CGuiUpdateDlg(IDD_SETUP_MOTOR_PARAMS)
{
    // The status bits this window subscribes to; OnStatusResponse also passes each status reply to
    // the base class.
    m_statusFlags = kStatusMode | kStatusWord | kStatusFault;
}

// Maps a raw gain from -32767..32767 onto -100..100 percent, rounded to hundredths, and clamps
// out-of-range values first. For example, 0 gives 0.00, 32767 gives 100.00, and 16384 gives
// round(49151*20000/65534)=15000, then 5000, then 50.00.
double CQvxGuiSetupAutoManualTuningDlg::GainPercent(int value)
{
    const int held = std::clamp(value, -32767, 32767);
    return (RoundToInt((held + 32767) * 20000.0 / 65534.0) - 10000) / 100.0;
}

BOOL CQvxGuiSetupAutoManualTuningDlg::OnInitDialog()
{
    CGuiUpdateDlg::OnInitDialog();
    SetEnableButton(GetDlgItem(IDC_MP_ENABLE));
    // The motor table's part numbers, then its model numbers.
    m_partNumber.SubclassDlgItem(IDC_MP_PART_NUMBER, this);
    if (CQvxDatabaseRecordset* byPart = AppFindRecordset(kMotorsByPart))
        byPart->GetDistinctValues(m_partNumber.GetChoices(), "PartNum", TRUE);
    if (CQvxDatabaseRecordset* byModel = AppFindRecordset(kMotorsByModel)) {
        CStringList models;
        byModel->GetDistinctValues(models, "ModelNum", TRUE);
        for (POSITION pos = models.GetHeadPosition(); pos;)
            m_partNumber.GetChoices().AddTail(models.GetNext(pos));
    }
    BindMotorFields();
    CheckDlgButton(IDC_MP_MANUAL, BST_CHECKED);
    CheckDlgButton(IDC_MP_ONE_PHASE, BST_CHECKED);
    // Starts in the non-Fine layout: the phase, Manual and Auto controls are hidden, and the
    // bandwidth field can be edited.
    ApplyFineLayout(false);
    // Called for its enabling only: the gain edits become read-only and Auto is disabled while
    // Manual is checked.
    OnManualTuning();
    ResetUpdateTimer();
    return TRUE;
}

// Sets each motor edit up from kMotorFields to poll and write its register, and binds it to the
// part-number table when the field names a column.
void CQvxGuiSetupAutoManualTuningDlg::BindMotorFields()
{
    CQvxDatabaseRecordset* motors = AppFindRecordset(kMotorsByPart);
    for (size_t i = 0; i < std::size(kMotorFields); ++i) {
        const MotorField& field = kMotorFields[i];
        CQvxGuiEditCtrl& edit = m_motorEdits[i];
        edit.SubclassDlgItem(field.edit, this);
        // Listed first: the edit reaches its drive through the list.
        m_controls.AddControl(&edit, -1);
        edit.m_flags = kCtrlReportRange | kCtrlWaitOnTimeout | kCtrlReportReplyError;
        edit.SetPollRegister(field.code, kPollPeriod, kPollFlags);
        edit.SetWriteRegister(field.code);
        edit.SetControlName(field.label);
        edit.SetDisplayFormat(field.format, 0);
        // The display scale turns the drive value into the shown value; the inverse value scale
        // turns an entry back into drive units.
        edit.SetDisplayScale(field.scale);
        edit.SetValueScale(1.0 / field.scale);
        edit.SetLimits(field.low, field.high);
        if (motors && field.tableField)
            edit.BindRecordsetField(motors, field.tableField);
    }
}

// True once any motor edit reports a change, whether typed or loaded.
bool CQvxGuiSetupAutoManualTuningDlg::AnyMotorValueModified()
{
    for (CQvxGuiEditCtrl& edit : m_motorEdits)
        if (edit.IsModified())
            return true;
    return false;
}

// Empty when the application services are unavailable.
CString CQvxGuiSetupAutoManualTuningDlg::IniPath() const
{
    CCommAppServices* app = CCommAppServices::Get();
    return app ? app->GetUserSettingsIniPath() : CString();
}

bool CQvxGuiSetupAutoManualTuningDlg::IsManual() const { return IsDlgButtonChecked(IDC_MP_MANUAL) == BST_CHECKED; }

int CQvxGuiSetupAutoManualTuningDlg::PrepareQueries()
{
    // Returns 1 whether or not a drive is selected.
    const int drive = GetDrive();
    if (drive < 0)
        return 1;
    // A restart (a restore) starts again from what the drive holds then, as at opening.
    m_values.clear();
    m_initialised = false;
    for (WORD code : kPolled)
        SendQuery(static_cast<BYTE>(drive), code, kPollPeriod, kPollFlags);
    // The three global parameters that ReadConversions needs before any bandwidth can be computed.
    if (CGlobalParameterTable* table = m_pList ? m_pList->GetParameterTable() : nullptr)
        for (int id : {GPD_SERVO_FREQ_I, GPD_A2E_CURRENT_GAIN, GPD_CS})
            table->RequestParameterQuery(drive, id);
    return 1;
}

void CQvxGuiSetupAutoManualTuningDlg::OnStatusResponse(const CAmpResponseToGui& response)
{
    CGuiUpdateDlg::OnStatusResponse(response);
    // Only successful read replies from the drive now shown are kept; a later reply to the same
    // code replaces the earlier one.
    if (response.m_error || response.m_write || static_cast<int>(response.m_address) != GetDrive())
        return;
    m_values[response.m_code] = response.m_value;
}

void CQvxGuiSetupAutoManualTuningDlg::ProcessResponses()
{
    CGuiUpdateDlg::ProcessResponses();
    UpdateControls();
}

// Values are forgotten only when the drive really changes; choosing the same drive again keeps
// them and passes straight through.
void CQvxGuiSetupAutoManualTuningDlg::SetDrive(int drive, int restart)
{
    if (drive == GetDrive()) {
        CGuiUpdateDlg::SetDrive(drive, restart);
        return;
    }
    m_values.clear();
    m_initialised = false;
    CGuiUpdateDlg::SetDrive(drive, restart);
}

void CQvxGuiSetupAutoManualTuningDlg::UpdateControls()
{
    // Fills the drive column for each motor field whose reply has arrived; the others are left as
    // they were.
    for (const MotorField& field : kMotorFields) {
        auto it = m_values.find(field.code);
        if (it == m_values.end())
            continue;
        SetDlgItemText(field.drive, Format(field.format, it->second * field.scale));
    }
    CurrentLoopMotorValues drive;
    CurrentLoopConversions conversions;
    // Seeding happens once per drive or restart: PrepareQueries and SetDrive clear m_initialised
    // so that it happens again.
    if (!m_initialised && ReadDriveValues(drive) && ReadConversions(conversions)) {
        m_initialised = true;
        m_working = drive;
        m_typed = drive;
        RecomputeInitial(conversions, drive);
        // With a layout restore pending, ApplyRestoredChecks runs OnFineTuning itself, so it is
        // not run twice here.
        if (IsFine() && !m_restorePending)
            OnFineTuning();
        ApplyRestoredChecks();
    }
    ShowGains();
}

void CQvxGuiSetupAutoManualTuningDlg::SerializeLayout(CArchive& ar, int version)
{
    // Storing: the three check states are put into m_properties before the base class serialises.
    if (ar.IsStoring()) {
        m_properties.SetInt("bFineTuning", IsFine() ? 1 : 0);
        m_properties.SetInt("bManualTuning", IsManual() ? 1 : 0);
        m_properties.SetInt("bOnePhase", IsDlgButtonChecked(IDC_MP_ONE_PHASE) == BST_CHECKED ? 1 : 0);
        CGuiUpdateDlg::SerializeLayout(ar, version);
        return;
    }
    // Loading: the defaults (Fine off, Manual on, one phase) hold for any key the layout lacks,
    // and applying them waits for the first seeding.
    CGuiUpdateDlg::SerializeLayout(ar, version);
    m_restoreFine = 0;
    m_restoreManual = 1;
    m_restoreOnePhase = 1;
    m_properties.GetInt("bFineTuning", m_restoreFine);
    m_properties.GetInt("bManualTuning", m_restoreManual);
    m_properties.GetInt("bOnePhase", m_restoreOnePhase);
    m_restorePending = true;
}

// Runs at most once per restore. When Fine was off, the window's opening layout already matches
// and nothing changes.
void CQvxGuiSetupAutoManualTuningDlg::ApplyRestoredChecks()
{
    if (!m_restorePending)
        return;
    m_restorePending = false;
    if (!m_restoreFine)
        return;
    // OnFineTuning reads the phase from the INI file and forces Manual on, so the restored phase
    // and Manual state are set after it to override both.
    CheckDlgButton(IDC_MP_FINE, BST_CHECKED);
    OnFineTuning();
    CheckDlgButton(IDC_MP_ONE_PHASE, m_restoreOnePhase ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_MP_THREE_PHASE, m_restoreOnePhase ? BST_UNCHECKED : BST_CHECKED);
    m_phase = m_restoreOnePhase ? 1 : 3;
    CheckDlgButton(IDC_MP_MANUAL, m_restoreManual ? BST_CHECKED : BST_UNCHECKED);
    OnManualTuning();
}

// ---- what the computations read --------------------------------------------------

// The motor's fields are bound edits: a slip in one leaves the computations with the value
// it showed last (the edit refuses the slip itself when it is entered or sent).
double CQvxGuiSetupAutoManualTuningDlg::MotorFieldValue(int index)
{
    return m_motorEdits[index].GetEnteredValue();
}

// A field the user enters by hand: a slip is refused naming the field, and nothing is kept.
bool CQvxGuiSetupAutoManualTuningDlg::ReadTypedField(int id, const char* name, double& value)
{
    return CNumberField(*this).Read(this, id, name, value, CNumberField::kNothingKept);
}

// Shown values back to drive units, rounded: a resistance showing 2.50 gives 250. Bus volts have a
// scale of 1.
double CQvxGuiSetupAutoManualTuningDlg::GetResistanceField() { return RoundToInt(MotorFieldValue(0) / 0.01); }
double CQvxGuiSetupAutoManualTuningDlg::GetInductanceField() { return RoundToInt(MotorFieldValue(1) / 0.01); }
double CQvxGuiSetupAutoManualTuningDlg::GetBusVoltsField() { return RoundToInt(MotorFieldValue(2)); }

// Mixes sources: the gains are the drive's polled values, but the motor is what the fields show
// now. False until all three gain replies have arrived.
bool CQvxGuiSetupAutoManualTuningDlg::ReadDriveGains(CurrentLoopMotorValues& values)
{
    auto gip = m_values.find(kProportionalGain), gii = m_values.find(kIntegralGain), gim = m_values.find(kMasterGain);
    if (gip == m_values.end() || gii == m_values.end() || gim == m_values.end())
        return false;
    values.ProportionalGain = gip->second;
    values.IntegralGain = gii->second;
    values.MasterGain = gim->second;
    values.Resistance = static_cast<int>(GetResistanceField());
    values.Inductance = static_cast<int>(GetInductanceField());
    values.BusVolts = static_cast<int>(GetBusVoltsField());
    return true;
}

// Everything here comes from the drive's replies, including the motor values, unlike
// ReadDriveGains.
bool CQvxGuiSetupAutoManualTuningDlg::ReadDriveValues(CurrentLoopMotorValues& values) const
{
    for (WORD code : kPolled)
        if (m_values.find(code) == m_values.end())
            return false;
    values.ProportionalGain = m_values.at(kProportionalGain);
    values.IntegralGain = m_values.at(kIntegralGain);
    values.MasterGain = m_values.at(kMasterGain);
    values.Resistance = m_values.at(kResistance);
    values.Inductance = m_values.at(kInductance);
    values.BusVolts = m_values.at(kBusVolts);
    return true;
}

bool CQvxGuiSetupAutoManualTuningDlg::ReadConversions(CurrentLoopConversions& conversions)
{
    // Short-circuits in this order, so the conversions may be partly filled when this returns
    // false.
    return GetGlobalParameterValue(-1, GPD_CS, conversions.cs) &&
           GetGlobalParameterValue(-1, GPD_SERVO_FREQ_I, conversions.servoFreq) &&
           GetGlobalParameterValue(-1, GPD_A2E_CURRENT_GAIN, conversions.currentGain);
}

// Conversions first; when they are missing, the gains are not read at all.
bool CQvxGuiSetupAutoManualTuningDlg::ReadAll(CurrentLoopConversions& conversions, CurrentLoopMotorValues& drive)
{
    return ReadConversions(conversions) && ReadDriveGains(drive);
}

void CQvxGuiSetupAutoManualTuningDlg::ShowMessage(const CString& text)
{
    CGuiUpdateItem::MessageBox(text, MB_OK | MB_ICONEXCLAMATION, 0, IDOK);
}

// Stores the results in m_typed, the gains a Fine send uses, and records the shown motor as the
// one the bandwidth belongs to.
void CQvxGuiSetupAutoManualTuningDlg::SetAutoTuneResults(int proportionalGain, int integralGain, int masterGain,
                                                         int bandwidth)
{
    m_typed.ProportionalGain = proportionalGain;
    m_typed.IntegralGain = integralGain;
    m_typed.MasterGain = masterGain;
    m_currentBandwidth = bandwidth;
    m_bandwidthMotor = ShownMotor();
    ShowBandwidth(IDC_MP_BANDWIDTH, bandwidth);
    ShowGains();
}

// ---- showing ----------------------------------------------------------------------

void CQvxGuiSetupAutoManualTuningDlg::ShowBandwidth(int id, double value) { SetDlgItemText(id, Format("%0.0f", value)); }

// Working column: Fine shows m_typed's raw values, and otherwise m_working's gains as GainPercent.
// The drive column follows the same mode, except the master gain, which is always raw.
void CQvxGuiSetupAutoManualTuningDlg::ShowGains()
{
    CWnd* focus = GetFocus();
    const int focused = focus ? focus->GetDlgCtrlID() : 0;
    auto show = [&](int id, const CString& text) {
        // A field with the focus keeps its text, so a redraw after a poll never replaces
        // half-typed digits.
        if (id != focused)  // never under the user's typing
            SetDlgItemText(id, text);
    };
    if (IsFine()) {
        show(IDC_MP_GIP, Format("%0.0f", m_typed.ProportionalGain));
        show(IDC_MP_GII, Format("%0.0f", m_typed.IntegralGain));
        show(IDC_MP_GIM, Format("%0.0f", m_typed.MasterGain));
    } else {
        show(IDC_MP_GIP, Format("%0.3f", GainPercent(m_working.ProportionalGain)));
        show(IDC_MP_GII, Format("%0.2f", GainPercent(m_working.IntegralGain)));
        show(IDC_MP_GIM, Format("%0.0f", m_working.MasterGain));
    }
    CurrentLoopMotorValues drive;
    // The drive column keeps its old text until all three gain replies are present.
    if (!ReadDriveGains(drive))
        return;
    if (IsFine()) {
        SetDlgItemText(IDC_MP_GIP_DRIVE, Format("%0.0f", drive.ProportionalGain));
        SetDlgItemText(IDC_MP_GII_DRIVE, Format("%0.0f", drive.IntegralGain));
    } else {
        SetDlgItemText(IDC_MP_GIP_DRIVE, Format("%0.3f", GainPercent(drive.ProportionalGain)));
        SetDlgItemText(IDC_MP_GII_DRIVE, Format("%0.2f", GainPercent(drive.IntegralGain)));
    }
    SetDlgItemText(IDC_MP_GIM_DRIVE, Format("%0.0f", drive.MasterGain));
}

// ---- bandwidths ---------------------------------------------------------------------

void CQvxGuiSetupAutoManualTuningDlg::RecomputeInitial()
{
    CurrentLoopConversions conversions;
    CurrentLoopMotorValues drive;
    if (ReadAll(conversions, drive))
        RecomputeInitial(conversions, drive);
}

// The bandwidths of `drive`'s gains and motor, in both columns.
void CQvxGuiSetupAutoManualTuningDlg::RecomputeInitial(const CurrentLoopConversions& conversions,
                                                       const CurrentLoopMotorValues& given)
{
    CurrentLoopMotorValues drive = given;
    // Kept for Fine Tuning; only the current bandwidth is shown here, in both columns, and
    // OnFineTuning shows the effective one afterwards.
    m_effectiveBandwidth = EffectiveBandwidthFromResponse(conversions, drive, m_phase);
    m_currentBandwidth = BandwidthFromProportionalGain(drive, conversions);
    // Records which motor the bandwidth was computed for, so ShowBandwidthOfShownMotor can tell
    // when the shown motor has changed.
    m_bandwidthMotor = {given.Resistance, given.Inductance, given.BusVolts};
    ShowBandwidth(IDC_MP_BANDWIDTH, m_currentBandwidth);
    ShowBandwidth(IDC_MP_BANDWIDTH_DRIVE, m_currentBandwidth);
}

// Fits the proportional and integral gains to m_currentBandwidth, starting from m_working's master
// gain. The fit may change both the master gain and the bandwidth, and the field is rewritten only
// when the bandwidth moved.
void CQvxGuiSetupAutoManualTuningDlg::ManualFit()
{
    CurrentLoopConversions conversions;
    if (!ReadConversions(conversions))
        return;
    int bandwidth = RoundToInt(m_currentBandwidth);
    const int before = bandwidth;
    int gip = 0, gii = 0, gim = m_working.MasterGain;
    FitManualCurrentGains(*this, conversions, gip, gii, gim, bandwidth);
    // Marks the fit as made for the shown motor, so a later motor entry that changes nothing does
    // not recompute the bandwidth.
    m_bandwidthMotor = ShownMotor();
    m_working.ProportionalGain = gip;
    m_working.IntegralGain = gii;
    m_working.MasterGain = gim;
    if (bandwidth != before) {
        m_currentBandwidth = bandwidth;
        ShowBandwidth(IDC_MP_BANDWIDTH, bandwidth);
    }
    ShowGains();
}

// Reads the typed bandwidth, holds it to 0..kMaxBandwidth and to whole hertz, then refits. For
// example, 4500 becomes 4000 with a message, and 120.4 becomes 120.
void CQvxGuiSetupAutoManualTuningDlg::FitTypedBandwidth()
{
    double typed = 0;
    if (!ReadTypedField(IDC_MP_BANDWIDTH, "Current Loop Bandwidth", typed))
        return;
    // Whole hertz within what the fit takes: the gains are fitted to the bandwidth shown, and a
    // change from what was typed is told as every field tells it.
    const CEntryConversion::Taken taken =
        CEntryConversion("Current Loop Bandwidth", "%0.0f").ShownRange(0, kMaxBandwidth).Take(typed);
    if (!taken.converted)
        return;
    if (taken.changed)
        ShowMessage(taken.message);
    m_currentBandwidth = RoundToInt(taken.shown);
    ShowBandwidth(IDC_MP_BANDWIDTH, m_currentBandwidth);
    ManualFit();
}

// Only a bandwidth the user changed is fitted: Tab past the field refits nothing.
void CQvxGuiSetupAutoManualTuningDlg::OnBandwidthEntered()
{
    auto* bandwidth = static_cast<CEdit*>(GetDlgItem(IDC_MP_BANDWIDTH));
    // Under Fine the field shows the read-only effective bandwidth, so nothing is fitted there.
    if (IsFine() || !bandwidth || !bandwidth->GetModify())
        return;
    // Cleared before fitting, so the same text entered again without a change does not refit.
    bandwidth->SetModify(FALSE);
    FitTypedBandwidth();
}

// Without Fine Tuning the gains stay as they are for another motor; the bandwidth
// shown is what they give it, which is what Send would then leave the drive with.
void CQvxGuiSetupAutoManualTuningDlg::ShowBandwidthOfShownMotor()
{
    CurrentLoopConversions conversions;
    CurrentLoopMotorValues shown;
    // Recomputes only after seeding, after a motor edit changed and when the shown motor differs
    // from the one last computed for, so repeated entries of the same motor do nothing.
    if (!m_initialised || !AnyMotorValueModified() || !ReadAll(conversions, shown) || ShownMotor() == m_bandwidthMotor)
        return;
    m_bandwidthMotor = ShownMotor();
    shown.ProportionalGain = m_working.ProportionalGain;
    shown.IntegralGain = m_working.IntegralGain;
    shown.MasterGain = m_working.MasterGain;
    m_currentBandwidth = BandwidthFromProportionalGain(shown, conversions);
    ShowBandwidth(IDC_MP_BANDWIDTH, m_currentBandwidth);
}

// Resistance, inductance and bus volts in drive units, compared as a whole with m_bandwidthMotor.
std::array<int, 3> CQvxGuiSetupAutoManualTuningDlg::ShownMotor()
{
    return {static_cast<int>(GetResistanceField()), static_cast<int>(GetInductanceField()),
            static_cast<int>(GetBusVoltsField())};
}

// Without Fine, only the shown bandwidth follows a new motor. With Fine and Manual, the effective
// bandwidth of m_working's gains on the shown motor is shown, clamped to 0..4000, and then
// ManualFit refits m_working.
void CQvxGuiSetupAutoManualTuningDlg::OnMotorValueEntered()
{
    if (!IsFine()) {
        ShowBandwidthOfShownMotor();
        return;
    }
    if (!IsManual() || !AnyMotorValueModified())
        return;
    CurrentLoopConversions conversions;
    CurrentLoopMotorValues drive;
    if (!ReadAll(conversions, drive))
        return;
    drive.ProportionalGain = m_working.ProportionalGain;
    drive.IntegralGain = m_working.IntegralGain;
    drive.MasterGain = m_working.MasterGain;
    const int effective = std::clamp(EffectiveBandwidthFromResponse(conversions, drive, m_phase), 0, 4000);
    ShowBandwidth(IDC_MP_BANDWIDTH, effective);
    ManualFit();
}

// Runs only under Fine, where the gains are raw register values. The value is held to
// 0..kCurrentGainMax and whole, and is stored in m_typed, which a Fine send writes.
void CQvxGuiSetupAutoManualTuningDlg::OnGainEntered(int id)
{
    const char* label = id == IDC_MP_GIP ? "Proportional Gain" : id == IDC_MP_GII ? "Integral Gain" : "Master Gain";
    double typed = 0;
    if (!ReadTypedField(id, label, typed))
        return;
    // The gain the drive gets: within its range and whole, any change told and shown.
    const CEntryConversion conversion = CEntryConversion(label, "%0.0f").ShownRange(0, kCurrentGainMax);
    const CEntryConversion::Taken taken = conversion.Take(typed);
    const int value = static_cast<int>(taken.drive);
    // The field is rewritten only when what it shows differs from the value kept, for example 12.6
    // kept as 13.
    if (conversion.ShowsOtherwise(taken, typed))
        SetDlgItemText(id, Format("%0.0f", value));
    if (taken.changed)
        ShowMessage(taken.message);
    if (id == IDC_MP_GIP)
        m_typed.ProportionalGain = value;
    else if (id == IDC_MP_GII)
        m_typed.IntegralGain = value;
    else
        m_typed.MasterGain = value;
}

// Called when a field's entry is finished; gains outside Fine are read-only percentages and are
// ignored.
void CQvxGuiSetupAutoManualTuningDlg::OnFieldEntered(int id)
{
    switch (id) {
    case IDC_MP_RESISTANCE:
    case IDC_MP_INDUCTANCE:
    case IDC_MP_BUS: OnMotorValueEntered(); break;
    case IDC_MP_BANDWIDTH: OnBandwidthEntered(); break;
    case IDC_MP_GIP:
    case IDC_MP_GII:
    case IDC_MP_GIM:
        if (IsFine())
            OnGainEntered(id);
        break;
    default: break;
    }
}

// ---- check boxes and radios ------------------------------------------------------------

void CQvxGuiSetupAutoManualTuningDlg::OnManualTuning()
{
    const bool manual = IsManual();
    for (int id : {IDC_MP_GIP, IDC_MP_GII, IDC_MP_GIM})
        if (auto* edit = static_cast<CEdit*>(GetDlgItem(id)))
            edit->SetReadOnly(!(manual && IsFine()));
    if (CWnd* automatic = GetDlgItem(IDC_MP_AUTO))
        automatic->EnableWindow(!manual);
}

// Fine shows the phase and tuning controls, makes the bandwidth read-only as an effective
// bandwidth, and labels the gains as registers; otherwise the gains are labelled as percents.
void CQvxGuiSetupAutoManualTuningDlg::ApplyFineLayout(bool fine)
{
    for (int id : {IDC_MP_PHASE_GROUP, IDC_MP_ONE_PHASE, IDC_MP_THREE_PHASE, IDC_MP_MANUAL, IDC_MP_AUTO})
        if (CWnd* control = GetDlgItem(id))
            control->ShowWindow(fine ? SW_SHOW : SW_HIDE);
    SetDlgItemText(IDC_MP_BANDWIDTH_LABEL, fine ? "Effective Bandwidth(Hz):" : "Current Loop Bandwidth (Hz):");
    if (auto* bandwidth = static_cast<CEdit*>(GetDlgItem(IDC_MP_BANDWIDTH)))
        bandwidth->SetReadOnly(fine);
    SetDlgItemText(IDC_MP_GIP_LABEL, fine ? "Proportional Gain (GIP):" : "Proportional Current Gain (%):");
    SetDlgItemText(IDC_MP_GII_LABEL, fine ? "Integral Gain (GII): " : "Integral Current Gain (%): ");
}

void CQvxGuiSetupAutoManualTuningDlg::OnFineTuning()
{
    CurrentLoopConversions conversions;
    CurrentLoopMotorValues drive;
    // Read after the click, so this is the new state of the check box.
    const bool fine = IsFine();
    if (!ReadAll(conversions, drive)) {
        ShowMessage(kCouldNotReceiveValues);
        // Without the drive's values the click is undone and the layout stays as it was.
        CheckDlgButton(IDC_MP_FINE, fine ? BST_UNCHECKED : BST_CHECKED);
        return;
    }
    // Either way of switching discards fitted or typed gains and starts again from the drive's.
    m_working = drive;
    m_typed = drive;
    ApplyFineLayout(fine);
    // Defaults to 0 when nothing is stored, which leaves both phase radios unchecked.
    m_phase = static_cast<int>(GetPrivateProfileInt(kSection, "Phase", 0, IniPath()));
    CheckDlgButton(IDC_MP_ONE_PHASE, m_phase == 1 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_MP_THREE_PHASE, m_phase == 3 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_MP_MANUAL, BST_CHECKED);
    OnManualTuning();
    RecomputeInitial();
    // Replaces the current bandwidth RecomputeInitial just showed with the effective one, in both
    // columns.
    if (fine) {
        m_effectiveBandwidth = EffectiveBandwidthFromResponse(conversions, drive, m_phase);
        ShowBandwidth(IDC_MP_BANDWIDTH, m_effectiveBandwidth);
        ShowBandwidth(IDC_MP_BANDWIDTH_DRIVE, m_effectiveBandwidth);
    }
    ShowGains();
}

// The phase is written to the INI file at once, so the next OnFineTuning reads it back.
void CQvxGuiSetupAutoManualTuningDlg::OnOnePhase()
{
    m_phase = 1;
    WritePrivateProfileString(kSection, "Phase", "1", IniPath());
}

void CQvxGuiSetupAutoManualTuningDlg::OnThreePhase()
{
    m_phase = 3;
    WritePrivateProfileString(kSection, "Phase", "3", IniPath());
}

// ---- automatic tuning and sending --------------------------------------------------------

void CQvxGuiSetupAutoManualTuningDlg::OnAutoTune()
{
    // Tuning on would overwrite the gains being fitted by hand: the reminder ends it.
    if (IsManual()) {
        ShowMessage("Please uncheck the Manual Tuning check box");
        return;
    }
    // A field showing 0.08 gives 8 in drive units, which is below kMinAutoInductance.
    if (GetInductanceField() < kMinAutoInductance) {
        ShowMessage("Please Use Manual Tuning for Motor Inductance less than 0.1mH");
        return;
    }
    CurrentLoopConversions conversions;
    if (!ReadConversions(conversions))
        return;
    AutoTuneCurrentLoop(*this, conversions);
}

// Sends the listed motor values and the gains after an OK, but only while the drive is disabled.
// The proportional and integral gains are written only when they differ from the drive's polled
// values; the master gain is always written. The order is motor values, master, proportional,
// integral.
void CQvxGuiSetupAutoManualTuningDlg::OnSend()
{
    CurrentLoopConversions conversions;
    CurrentLoopMotorValues drive;
    const int address = GetDrive();
    if (address < 0 || !ReadAll(conversions, drive))
        return;
    if (GetEnableBit()) {
        ShowMessage("Motor is Enabled.\nTuning values not sent to drive.");
        return;
    }
    // A warning only; the send still goes on.
    if (m_currentBandwidth > 5000)
        ShowMessage("System could be unstable, please lower the gain.");
    const bool fine = IsFine();
    // Fine sends the typed gains; otherwise it sends the gains fitted from the bandwidth.
    const CurrentLoopMotorValues gains = fine ? m_typed : m_working;
    const bool sendProportional = gains.ProportionalGain != drive.ProportionalGain;
    const bool sendIntegral = gains.IntegralGain != drive.IntegralGain;
    // Listing takes in what was typed and not entered, held to each field's limits.
    CString listed;
    // A refused value ends the send before anything is asked or written.
    if (!m_controls.ListValues(listed))
        return;
    const CString question = "Press OK to send the following values to the drive:\r\n\r\n" + listed +
                             GainLine("Proportional Gain", "GIP", gains.ProportionalGain, "%0.3f", sendProportional) +
                             GainLine("Integral Gain", "GII", gains.IntegralGain, "%0.2f", sendIntegral) +
                             "Master Gain = " + Format("%0.0f", gains.MasterGain) + "\r\n";
    if (CGuiUpdateItem::MessageBox(question, MB_OKCANCEL | MB_ICONQUESTION, 0, IDCANCEL) != IDOK)
        return;
    const BYTE a = static_cast<BYTE>(address);
    m_controls.SendGroup(-1);
    SendCommand(a, kMasterGain, gains.MasterGain);
    if (fine) {
        // m_working adopts the sent gains, so leaving Fine later starts from what the drive now
        // holds.
        m_working = m_typed;
        CurrentLoopMotorValues sent = m_working;
        sent.Resistance = static_cast<int>(GetResistanceField());
        sent.Inductance = static_cast<int>(GetInductanceField());
        sent.BusVolts = static_cast<int>(GetBusVoltsField());
        m_effectiveBandwidth = RoundToInt(CurrentLoopBandwidthByMode(*this, conversions, sent, 1));
        ShowBandwidth(IDC_MP_BANDWIDTH, m_effectiveBandwidth);
    }
    if (sendProportional)
        SendCommand(a, kProportionalGain, gains.ProportionalGain);
    if (sendIntegral)
        SendCommand(a, kIntegralGain, gains.IntegralGain);
    ShowBandwidth(IDC_MP_BANDWIDTH_DRIVE, fine ? m_effectiveBandwidth : m_currentBandwidth);
}

// A gain the send writes, as its field shows it; without Fine Tuning the field shows a percent,
// so the register's value follows it.
CString CQvxGuiSetupAutoManualTuningDlg::GainLine(const char* label, const char* mnemonic, int value,
                                                  const char* percentFormat, bool sent) const
{
    if (!sent)
        return CString();
    CString line;
    if (IsFine())
        line.Format("%s = %d\r\n", label, value);
    else
        line.Format("%s = %s %% (%s %d)\r\n", label, Format(percentFormat, GainPercent(value)).GetString(), mnemonic,
                    value);
    return line;
}

// ---- the motor table ---------------------------------------------------------------------

void CQvxGuiSetupAutoManualTuningDlg::OnLoadDefaults()
{
    CString number;
    GetDlgItemText(IDC_MP_PART_NUMBER, number);
    number.Trim();
    if (number.IsEmpty()) {
        ShowMessage("Please provide a valid Quorvex part or model number.");
        return;
    }
    CQvxDatabaseRecordset* motors = AppFindRecordset(kMotorsByPart);
    if (!motors || !FindMotor(*motors, number)) {
        CString message;
        message.Format("Could not find match for %s.", static_cast<const char*>(number));
        ShowMessage(message);
        return;
    }
    OpenCommutationWindow();
    // Every window on the motor table reads the motor, a commutation window made just now too.
    motors->NotifyClientsRefresh();
    // Treats the loaded values as an entered motor; without Fine this only updates the shown
    // bandwidth.
    OnMotorValueEntered();
    // Typed motor values keep the gains, but a motor taken from the table is a new
    // motor: sending the previous one's gains with it would be plainly wrong.
    if (!IsFine())
        ManualFit();
}

// Moves the motor table to the motor: by part number, else by model number. The
// bound resistance and inductance follow the move.
bool CQvxGuiSetupAutoManualTuningDlg::FindMotor(CQvxDatabaseRecordset& motors, const CString& number)
{
    // The part number is tried first; the model number is tried only when no part number matches.
    return motors.FindFirst("PartNum", number) || motors.FindFirst("ModelNum", number);
}

void CQvxGuiSetupAutoManualTuningDlg::OnPartList()
{
    CString typed;
    GetDlgItemText(IDC_MP_PART_NUMBER, typed);
    m_partNumber.SetFocus();
    // Gives the combo the focus and opens its list with the typed text.
    m_partNumber.ShowPopupList("", typed);
}

// Picks the commutation window class from the family of the drive shown, reuses the last open
// window of that class or creates one, and points it at this drive with a restart. A family other
// than Kreln or Tavro opens nothing.
void CQvxGuiSetupAutoManualTuningDlg::OpenCommutationWindow()
{
    CList<CAmplifierData> drives;
    int current = 0;
    GetToolbarInfo(drives, current);
    int family = 0;
    for (POSITION pos = drives.GetHeadPosition(); pos;) {
        const CAmplifierData& drive = drives.GetNext(pos);
        // When the drive is not in the toolbar list, family stays 0 and no window is opened.
        if (drive.m_address == GetDrive())
            family = drive.m_family;
    }
    const char* className = family == kFamilyKreln   ? "CQvxGuiCommutat"
                            : family == kFamilyTavro ? "CQvxGuiTavroCommutationSheet"
                                                     : nullptr;
    CGuiUpdateList* list = ListForRegistration();
    CGuiFrameServices* frame = CGuiFrameServices::Get();
    if (!className || !list)
        return;
    CGuiUpdateItem* window = list->FindLastItemOfClass(className);
    if (!window && frame && frame->GetDlgIdMap()) {
        CGuiUpdateDlg* made = frame->GetDlgIdMap()->CreateByClassName(className);
        // A window whose creation fails is deleted and not used.
        if (made && !made->CreateGuiWindow(1)) {
            delete made;
            made = nullptr;
        }
        window = made;
    }
    if (window)
        window->SetDrive(GetDrive(), 1);
}
