/*
 * Edits a drive's motor protection settings. Each row of kRows pairs a working entry, which alone
 * writes, with a column showing what the drive holds; four checkboxes map onto bits of one
 * protection word, and at least one must stay set. Which rows and boxes are live depends on the
 * firmware version, read once the global parameters are valid. PrepareQueries issues the window's
 * queries once per drive and reports 0 until SetupFeatures succeeds; switching drives runs
 * ForgetDrive, so this starts again. The fold-back rate is shown as a rate but held as an IFR
 * count, so it is polled and sent through CustomPoll, ConvertRate and CustomSend. An I2t
 * prediction turns a desired time and current, the drive's ratings and the motor data into allowed
 * times and currents.
 */
#include "setup/motor/windows/QvxGuiMotorSafetyDlg.h"

#include "comm/link/CommAppServices.h"
#include "distribution/parameters/GlobalParameterKinds.h"
#include "distribution/parameters/GlobalParameterTable.h"
#include "framework/GuiUpdateList.h"
#include "framework/NumberField.h"
#include "platform/core/IniFile.h"
#include "platform/core/TypedNumber.h"
#include "platform/core/UserSettings.h"

IMPLEMENT_DYNCREATE(CQvxGuiMotorSafetyDlg, CGuiUpdateDlg)

BEGIN_MESSAGE_MAP(CQvxGuiMotorSafetyDlg, CGuiUpdateDlg)
    ON_BN_CLICKED(IDC_MSAFE_SEND, &CQvxGuiMotorSafetyDlg::OnSendButton)
    ON_EN_KILLFOCUS(IDC_MSAFE_DESIRED_TIME, &CQvxGuiMotorSafetyDlg::OnPredictionInput)
    ON_EN_KILLFOCUS(IDC_MSAFE_DESIRED_CURRENT, &CQvxGuiMotorSafetyDlg::OnPredictionInput)
    ON_EN_KILLFOCUS(IDC_MSAFE_THERMAL_TC, &CQvxGuiMotorSafetyDlg::OnPredictionInput)
    ON_EN_KILLFOCUS(IDC_MSAFE_CONT_CURRENT, &CQvxGuiMotorSafetyDlg::OnPredictionInput)
    ON_EN_KILLFOCUS(IDC_MSAFE_PEAK_CURRENT, &CQvxGuiMotorSafetyDlg::OnPredictionInput)
    ON_WM_TIMER()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {
// kQueryMs paces the window's own queries and kControlPollMs the controls' register polling; both
// use kQueryFlags.
constexpr WORD kQueryMs = 200;
constexpr WORD kControlPollMs = 600;
constexpr BYTE kQueryFlags = 0x60;
// Model data is read through kModelIndexCode with an argument: 3, 4 and 22 give the drive's
// continuous, peak and thermal-coefficient values in IssueQueries.
constexpr WORD kModelDataCode = 13452;
constexpr WORD kModelIndexCode = 13449;
// One word serves all four protection boxes, which take its bits 1, 2, 4 and 8 in BindBoxes.
constexpr WORD kProtectionCode = 9413;
constexpr WORD kOverTempEnableCode = 4229;
constexpr WORD kOverTempHighCode = 4225;
// The one bit of each over-temperature word that its boxes show and set.
constexpr DWORD kOverTempMask = 0x40;
constexpr UINT_PTR kPredictionTimer = 0;
constexpr unsigned kWorkFlags = 0x2308;
constexpr unsigned kDriveFlags = 0x104;
constexpr unsigned kBoxFlags = 0x20100;
// kIdRate and kIdRateDrive send the fold rate's two columns to CustomPoll, and kIdSendRate sends
// its write to CustomSend. kIdPredict makes the desired time and current run the prediction
// instead of writing.
constexpr int kIdRate = 1, kIdSendRate = 2, kIdRateDrive = 3, kIdPredict = 4;
// Compared with the drive family to decide whether the over-temperature controls exist.
constexpr int kTavro = 4;

const char kTryAgain[] = "Could not send values. Please try again";

// code is the register a row polls and, when not 0, writes. pollFromStart rows poll from binding;
// the rest wait until SetupFeatures finds their feature. parameter -1 means no parameter
// conversion, and then a scale other than 1 applies instead. direction goes to the global binding,
// and its negation to the value binding.
struct RowSpec {
    int work, drive;
    WORD code;
    bool pollFromStart;
    int parameter;
    int direction, reciprocal;
    double scale;
    double low, high;
    bool userUnits;
    const char* format;
    const char* name;
};

// Read as kRows[row] with Row values, so entries keep the Row order. The peak current row has no
// parameter and a scale of 0.01: it displays at 0.01 and sends at 1/0.01 = 100.
const RowSpec kRows[CQvxGuiMotorSafetyDlg::kRowCount] = {
    {IDC_MSAFE_CURRENT_LIMIT, IDC_MSAFE_CURRENT_LIMIT_DRIVE, 300, true, GPD_CURRENT_LIMIT, 0, 0, 1, 0, 32767, false,
     "%0.3f", "Current Limit"},
    {IDC_MSAFE_OVERSPEED, IDC_MSAFE_OVERSPEED_DRIVE, 6764, false, GPD_A2E_VEL_GAIN, 0, 0, 1, 0, 65535, false, "%0.2f",
     "Overspeed Threshold"},
    {IDC_MSAFE_FOLLOWING, IDC_MSAFE_FOLLOWING_DRIVE, 16588, false, -1, 0, 0, 1, 0, 2147483647.0, false, "%0.0f",
     "Position Following Error"},
    {IDC_MSAFE_LOW_TRIP_CURRENT, IDC_MSAFE_LOW_TRIP_CURRENT_DRIVE, 9612, true, GPD_A2E_CURRENT_GAIN, 0, 0, 1, 0, 32767,
     false, "%0.3f", "Low Speed Trip Current"},
    {IDC_MSAFE_LOW_TRIP_TIME, IDC_MSAFE_LOW_TRIP_TIME_DRIVE, 9620, true, GPD_LSECB_TIME, 0, 0, 1, 0, 15, true,
     "%0.3f", "Low Speed Trip Time"},
    {IDC_MSAFE_FOLD_CURRENT, IDC_MSAFE_FOLD_CURRENT_DRIVE, 9428, false, GPD_A2E_CURRENT_GAIN, 0, 0, 1, 0, 32767,
     false, "%0.3f", "Fold Back Trip Current"},
    // The rate's limits are those of its register, the rates rate(7629) .. rate(1).
    {IDC_MSAFE_FOLD_RATE, IDC_MSAFE_FOLD_RATE_DRIVE, 0, false, -1, 0, 0, 1, CMotorSafetyCalc::kFastestIfr,
     CMotorSafetyCalc::kSlowestIfr, false, "%0.2f", "Fold Back Rate"},
    // Seconds = factor / MT.
    {IDC_MSAFE_THERMAL_TC, IDC_MSAFE_THERMAL_TC_DRIVE, 436, false, GPD_TSAMPLEI2TFILTERMT, 1, 1, 1, 4, 100000, false,
     "%0.0f", "Thermal Time Constant"},
    {IDC_MSAFE_CONT_CURRENT, IDC_MSAFE_CONT_CURRENT_DRIVE, 425, false, GPD_A2E_CURRENT_GAIN_RMS, 0, 0, 1, -32767,
     32767, false, "%0.3f", "Max rms Cont Current"},
    {IDC_MSAFE_PEAK_CURRENT, IDC_MSAFE_PEAK_CURRENT_DRIVE, 429, false, -1, 0, 0, 0.01, -32767, 32767, false, "%0.2f",
     "Max rms Peak Current"},
};

// key names the value in the settings file, id the field it fills, and fallback the text used when
// the key is absent.
struct SettingKey {
    const char* key;
    int id;
    const char* fallback;
};
// The allowed results are stored beside the desired inputs, so the last prediction shows again on
// reopening until a new one runs.
const SettingKey kSettings[] = {
    {"DesiredTime", IDC_MSAFE_DESIRED_TIME, "10"},      {"AllowedTime1", IDC_MSAFE_ALLOWED_TIME1, "10"},
    {"AllowedCurrent1", IDC_MSAFE_ALLOWED_CURRENT1, "15"}, {"DesiredCurrent", IDC_MSAFE_DESIRED_CURRENT, "15"},
    {"AllowedTime2", IDC_MSAFE_ALLOWED_TIME2, "10"},    {"AllowedCurrent2", IDC_MSAFE_ALLOWED_CURRENT2, "15"},
};

void Enable(CWnd* dlg, int id, bool on)
{
    if (CWnd* control = dlg->GetDlgItem(id))
        control->EnableWindow(on);
}
}  // namespace

CQvxGuiMotorSafetyDlg::CQvxGuiMotorSafetyDlg() : CGuiUpdateDlg(IDD)
{
    m_statusFlags = kStatusWord | kStatusFault;
}

BOOL CQvxGuiMotorSafetyDlg::OnInitDialog()
{
    CGuiUpdateDlg::OnInitDialog();
    BindControls();
    SetEnableButton(GetDlgItem(IDC_MSAFE_ENABLE_DRIVE));
    if (CWnd* button = GetDlgItem(IDC_MSAFE_ENABLE_DRIVE))
        button->SetFocus();
    LoadSettings();
    UpdateEnables();
    // FALSE because focus was already set to the enable button; TRUE would let the dialog move
    // focus to its first control.
    return FALSE;
}

void CQvxGuiMotorSafetyDlg::BindRow(Row row)
{
    const RowSpec& spec = kRows[row];
    for (int column = 0; column < 2; ++column) {
        const bool working = column == 0;
        CQvxGuiEditCtrl& edit = working ? m_work[row] : m_drive[row];
        edit.SubclassDlgItem(working ? spec.work : spec.drive, this);
        // Listed first: the conversion bindings find the parameter table through the list.
        m_controls.AddControl(&edit, -1);
        edit.m_flags = working ? kWorkFlags : kDriveFlags;
        // Both columns of a pollFromStart row poll its register from now on; the others wait for
        // PollRow in SetupFeatures.
        if (spec.pollFromStart)
            edit.SetPollRegister(spec.code, kControlPollMs, kQueryFlags);
        // Only the working column gets the write register, control name and limits; the drive
        // column only shows.
        if (working) {
            if (spec.code)
                edit.SetWriteRegister(spec.code);
            edit.SetControlName(spec.name);
            edit.SetLimits(spec.low, spec.high);
            edit.m_limitsInUserUnits = spec.userUnits;
        }
        edit.SetDisplayFormat(spec.format, 0);
        if (spec.parameter != -1) {
            // The two bindings take opposite directions of the same parameter, with the same
            // reciprocal.
            edit.BindGlobalParameter(spec.parameter, spec.direction, spec.reciprocal);
            edit.BindValueParameter(spec.parameter, !spec.direction, spec.reciprocal);
        } else if (spec.scale != 1) {
            edit.SetDisplayScale(spec.scale);
            edit.SetValueScale(1.0 / spec.scale);
        }
    }
}

void CQvxGuiMotorSafetyDlg::BindBoxes()
{
    const struct {
        CQvxGuiCheckboxCtrl* box;
        int id;
        DWORD mask;
    } boxes[] = {{&m_breakerBox, IDC_MSAFE_LOW_SPEED_BREAKER, 1},
                 {&m_foldBackBox, IDC_MSAFE_FOLD_BACK, 2},
                 {&m_i2tBox, IDC_MSAFE_I2T, 4},
                 {&m_followingBox, IDC_MSAFE_FOLLOWING_LIMIT, 8}};
    for (const auto& entry : boxes) {
        entry.box->SubclassDlgItem(entry.id, this);
        entry.box->m_bitMask = entry.mask;
        m_protection.AddCheckbox(entry.box);
    }
    m_protection.m_flags = kBoxFlags;
    // Bits of the word no box shows are written back as read.
    m_protection.m_keepUnrelatedBits = 1;
    m_protection.SetPollRegister(kProtectionCode, kControlPollMs, kQueryFlags);
    m_protection.SetWriteRegister(kProtectionCode);
    m_protection.SetControlName("Protection");
    // The group, not the single boxes, is what the control list polls and sends.
    m_controls.AddControl(&m_protection, -1);
}

void CQvxGuiMotorSafetyDlg::BindControls()
{
    for (int row = 0; row < kRowCount; ++row)
        BindRow(static_cast<Row>(row));
    // The write register first: setting it clears a custom send, and the rate
    // must go through its conversion, never as the shown number. An entry is
    // taken as the nearest rate the drive holds.
    CQvxGuiEditCtrl& rate = m_work[kFoldRate];
    rate.SetWriteRegister(9426);
    rate.m_customSendId = kIdSendRate;
    rate.m_flags |= kCtrlConvertCustomSend;
    // Converts both ways between the IFR the drive holds and the rate shown, through ConvertRate.
    rate.SetValueConversion([this](double& value, bool toDrive) { return ConvertRate(value, toDrive); });
    for (CQvxGuiEditCtrl* edit : {&m_desiredTime, &m_desiredCurrent}) {
        edit->SubclassDlgItem(edit == &m_desiredTime ? IDC_MSAFE_DESIRED_TIME : IDC_MSAFE_DESIRED_CURRENT, this);
        m_controls.AddControl(edit, -1);
        edit->m_flags = 0x22100;
        // These inputs have no register: a send under kIdPredict runs the prediction.
        edit->m_customSendId = kIdPredict;
        edit->SetDisplayFormat("%0.2f", 0);
    }
    BindBoxes();
    // The over-temperature boxes only get their windows here; BindOverTemp binds their registers
    // later, and only for kTavro drives.
    m_overTemp.SubclassDlgItem(IDC_MSAFE_OVERTEMP, this);
    m_overTempDrive.SubclassDlgItem(IDC_MSAFE_OVERTEMP_DRIVE, this);
    m_activeHigh.SubclassDlgItem(IDC_MSAFE_OVERTEMP_HIGH, this);
    m_activeHighDrive.SubclassDlgItem(IDC_MSAFE_OVERTEMP_HIGH_DRIVE, this);
}

void CQvxGuiMotorSafetyDlg::BindOverTemp(bool tavro)
{
    // The working boxes are enabled only for kTavro drives, on every call.
    for (int id : {IDC_MSAFE_OVERTEMP, IDC_MSAFE_OVERTEMP_HIGH})
        Enable(this, id, tavro);
    // A group with an owner list was bound before. ReleaseOverTemp clears that owner, so a later
    // kTavro drive binds again.
    if (!tavro || m_overTempGroup.GetOwnerList())
        return;
    const struct {
        CQvxGuiCheckboxCtrlGroup* group;
        CQvxGuiCheckboxCtrl* work;
        CQvxGuiCheckboxCtrl* drive;
        WORD code;
        const char* name;
    } rows[] = {{&m_overTempGroup, &m_overTemp, &m_overTempDrive, kOverTempEnableCode, "Motor Over Temp Enable"},
                {&m_activeHighGroup, &m_activeHigh, &m_activeHighDrive, kOverTempHighCode,
                 "Motor Over Temp Active High"}};
    for (const auto& row : rows) {
        // A group of one keeps the other bits of the word as the drive has them.
        row.work->m_bitMask = kOverTempMask;
        row.group->AddCheckbox(row.work);
        row.group->m_flags = kBoxFlags;
        row.group->m_keepUnrelatedBits = 1;
        row.group->SetPollRegister(row.code, kControlPollMs, kQueryFlags);
        row.group->SetWriteRegister(row.code);
        row.group->SetControlName(row.name);
        m_controls.AddControl(row.group, -1);
        // The drive column polls the same word but has no write register and belongs to no group.
        row.drive->m_bitMask = kOverTempMask;
        row.drive->SetPollRegister(row.code, kControlPollMs, kQueryFlags);
        m_controls.AddControl(row.drive, -1);
    }
}

void CQvxGuiMotorSafetyDlg::ReleaseOverTemp()
{
    CQvxGuiControl* controls[] = {&m_overTempGroup, &m_overTempDrive, &m_activeHighGroup, &m_activeHighDrive};
    for (CQvxGuiControl* control : controls) {
        // Controls not found in the list were never bound and are passed over, so calling this
        // before any BindOverTemp does nothing.
        POSITION pos = m_controls.Find(control);
        if (!pos)
            continue;
        control->Shutdown();
        m_controls.RemoveAt(pos);
        // Cleared last, since the owner list is what BindOverTemp tests.
        control->SetOwnerList(nullptr);
    }
}

void CQvxGuiMotorSafetyDlg::ForgetDrive()
{
    KillTimer(kPredictionTimer);
    // The prediction's own inputs are the engineer's, not the drive's: they stay.
    for (int row = 0; row < kRowCount; ++row) {
        m_work[row].ClearValue();
        m_drive[row].ClearValue();
    }
    for (CQvxGuiCheckboxCtrl* box : {&m_breakerBox, &m_foldBackBox, &m_i2tBox, &m_followingBox, &m_overTemp,
                                     &m_overTempDrive, &m_activeHigh, &m_activeHighDrive})
        box->ClearValue();
    // With these reset, the next PrepareQueries issues the queries again, and SetupFeatures treats
    // its next success as the first. Send also waits for a fresh rate, and CheckProtections takes
    // the next reading without warning.
    m_queriesIssued = false;
    m_featuresKnown = false;
    m_rateConverted = false;
    m_lastProtection = -1;
    // The new drive's firmware decides again which rows and protections it has.
    ReleaseOverTemp();
    // Boxes that DropRow took out of m_protection go back in, enabled, until SetupFeatures decides
    // again.
    for (CQvxGuiCheckboxCtrl* box : {&m_breakerBox, &m_foldBackBox, &m_i2tBox, &m_followingBox}) {
        m_protection.AddCheckbox(box);
        box->EnableWindow(TRUE);
    }
    for (int row = 0; row < kRowCount; ++row)
        m_drive[row].EnableWindow(TRUE);
}

void CQvxGuiMotorSafetyDlg::SetDrive(int drive, int restart)
{
    // State is cleared only on a switch from one real drive to another while the window exists;
    // the first assignment from -1 clears nothing.
    if (drive != GetDrive() && GetDrive() != -1 && GetSafeHwnd())
        ForgetDrive();
    CGuiUpdateDlg::SetDrive(drive, restart);
}

// ---------------------------------------------------------------------------
void CQvxGuiMotorSafetyDlg::IssueQueries()
{
    const int drive = GetDrive();
    const BYTE address = static_cast<BYTE>(drive);
    // Without the list's parameter table, only the window's own queries below go out.
    if (CGlobalParameterTable* table = m_pList ? m_pList->GetParameterTable() : nullptr) {
        // The edits were bound before the window had its drive: follow this drive's conversions.
        for (int row = 0; row < kRowCount; ++row)
            for (CQvxGuiEditCtrl* edit : {&m_work[row], &m_drive[row]}) {
                // Each edit leaves the table and is initialised again, so its bindings start over
                // for this drive.
                table->RemoveParameterClient(edit);
                edit->Initialise();
            }
        // Besides what the features need, the conversions of the edits.
        for (int id : {GPD_CS, GPD_A2E_VEL_INDUCTION_GAIN, GPD_A2E_CURRENT_GAIN, GPD_MDL14, GPD_SERVO_FREQ_I, GPD_VER,
                       GPD_THERMALTC, GPD_A2E_VEL_GAIN, GPD_CURRENT_LIMIT, GPD_LSECB_TIME, GPD_TSAMPLEI2TFILTERMT,
                       GPD_A2E_CURRENT_GAIN_RMS})
            table->RequestParameterQuery(drive, id);
    }
    // 9426 is the IFR register the fold rate also writes; 419 is MC, whose 0 or 1 picks the
    // overspeed label's unit.
    m_queries[kIFR].Query(address, 9426, kQueryMs, kQueryFlags);
    m_queries[kMC].Query(address, 419, kQueryMs, kQueryFlags);
    m_queries[kDriveCont].QueryWithArgument(address, kModelDataCode, kModelIndexCode, 3, kQueryMs);
    m_queries[kDrivePeak].QueryWithArgument(address, kModelDataCode, kModelIndexCode, 4, kQueryMs);
    m_queries[kDriveCoeff].QueryWithArgument(address, kModelDataCode, kModelIndexCode, 22, kQueryMs);
    m_queriesIssued = true;
}

int CQvxGuiMotorSafetyDlg::PrepareQueries()
{
    if (GetDrive() == -1)
        return 0;
    // Runs once per drive; m_rateConverted is cleared with it, so Send waits for a rate converted
    // from this drive's IFR.
    if (!m_queriesIssued) {
        m_rateConverted = false;
        IssueQueries();
    }
    // Returns 0 until every parameter SetupFeatures needs is valid.
    if (!SetupFeatures())
        return 0;
    CCommAppServices* app = CCommAppServices::Get();
    BindOverTemp(app && app->GetDriveFamily(GetDrive()) == kTavro);
    // Until the motor data has come the results hold the inputs' defaults: predict once it has.
    SetTimer(kPredictionTimer, 100);
    return 1;
}

void CQvxGuiMotorSafetyDlg::DropRow(Row row, CQvxGuiCheckboxCtrl* box)
{
    // Both columns are disabled; a box taken out of m_protection no longer counts in
    // CheckProtections.
    m_work[row].EnableWindow(FALSE);
    m_drive[row].EnableWindow(FALSE);
    if (box) {
        m_protection.RemoveCheckbox(box);
        box->EnableWindow(FALSE);
    }
}

void CQvxGuiMotorSafetyDlg::PollRow(Row row, WORD code)
{
    for (CQvxGuiEditCtrl* edit : {&m_work[row], &m_drive[row]})
        edit->SetPollRegister(code, kControlPollMs, kQueryFlags);
}

bool CQvxGuiMotorSafetyDlg::SetupFeatures()
{
    double cs = 0, gain = 0, freq = 0, version = 0, hardware = 0;
    CGlobalParameterTable* table = m_pList ? m_pList->GetParameterTable() : nullptr;
    const int drive = GetDrive();
    // All of these must be valid and readable before any feature is decided; of the values read,
    // only the version chooses the features.
    if (!table || !table->IsParameterValid(drive, GPD_CS) || !table->IsParameterValid(drive, GPD_A2E_CURRENT_GAIN) ||
        !table->IsParameterValid(drive, GPD_A2E_VEL_INDUCTION_GAIN) || !GetGlobalParameterValue(-1, GPD_CS, cs) ||
        !GetGlobalParameterValue(-1, GPD_A2E_CURRENT_GAIN, gain) ||
        !GetGlobalParameterValue(-1, GPD_SERVO_FREQ_I, freq) || !GetGlobalParameterValue(-1, GPD_VER, version) ||
        !GetGlobalParameterValue(-1, GPD_MDL14, hardware))
        return false;
    m_features = CMotorSafetyCalc::FeaturesForVersion(version);
    // True on the first success for this drive; ForgetDrive makes it true again for the next
    // drive.
    const bool first = !m_featuresKnown;
    m_featuresKnown = true;
    // Without the I2t prediction, the three motor-data rows and the I2t box are dropped.
    if (m_features.i2tPrediction) {
        PollRow(kContCurrent, 425);
        PollRow(kThermalTc, 436);
        PollRow(kPeakCurrent, 429);
    } else {
        DropRow(kContCurrent, &m_i2tBox);
        DropRow(kThermalTc, nullptr);
        DropRow(kPeakCurrent, nullptr);
    }
    if (m_features.foldBack) {
        PollRow(kFoldCurrent, 9428);
        // Both fold-rate columns are polled through CustomPoll, which converts the IFR to a rate.
        m_work[kFoldRate].SetCustomPollId(kIdRate);
        m_drive[kFoldRate].SetCustomPollId(kIdRateDrive);
        // Set up again (a restore, the drive found again), the rate keeps what the user has not sent.
        if (first)
            m_work[kFoldRate].SetModified(0);
    } else {
        DropRow(kFoldCurrent, &m_foldBackBox);
        DropRow(kFoldRate, nullptr);
    }
    if (m_features.overspeedAndFollowing) {
        PollRow(kOverspeed, 6764);
        PollRow(kFollowing, 16588);
    } else {
        DropRow(kOverspeed, &m_followingBox);
        DropRow(kFollowing, nullptr);
    }
    UpdateEnables();
    return true;
}

int CQvxGuiMotorSafetyDlg::InitialUpdate()
{
    CCommAppServices* app = CCommAppServices::Get();
    const bool tavro = app && app->GetDriveFamily(GetDrive()) == kTavro;
    // Labels are shown or hidden with the boxes, so a drive of another family shows no
    // over-temperature control at all.
    for (int id : {IDC_MSAFE_OVERTEMP, IDC_MSAFE_OVERTEMP_DRIVE, IDC_MSAFE_OVERTEMP_HIGH,
                   IDC_MSAFE_OVERTEMP_HIGH_DRIVE, IDC_MSAFE_OVERTEMP_LABEL, IDC_MSAFE_OVERTEMP_HIGH_LABEL})
        if (CWnd* control = GetDlgItem(id))
            control->ShowWindow(tavro ? SW_SHOW : SW_HIDE);
    return CGuiUpdateDlg::InitialUpdate();
}

// ---------------------------------------------------------------------------
bool CQvxGuiMotorSafetyDlg::Conversion(FoldBackConversion& conv)
{
    double cs = 0, gain = 0, freq = 0;
    if (!GetGlobalParameterValue(-1, GPD_CS, cs) || !GetGlobalParameterValue(-1, GPD_SERVO_FREQ_I, freq))
        return false;
    // Cs 1 takes the velocity induction gain, and any other value the current gain; the value read
    // is truncated to int first.
    const int id = static_cast<int>(cs) == 1 ? GPD_A2E_VEL_INDUCTION_GAIN : GPD_A2E_CURRENT_GAIN;
    if (!GetGlobalParameterValue(-1, id, gain))
        return false;
    conv = FoldBackConversion{static_cast<int>(cs), gain, freq};
    return true;
}

int CQvxGuiMotorSafetyDlg::CustomPoll(int id, double& value, CWnd* control)
{
    // Any id other than the two rate columns gets -2.
    if (id != kIdRate && id != kIdRateDrive)
        return -2;
    auto* edit = dynamic_cast<CQvxGuiEditCtrl*>(control);
    // A working entry not sent yet stays as the user left it.
    if (edit && edit->HasWriteRegister() && edit->IsModified())
        return 2;
    LONG ifr = 0;
    FoldBackConversion conv;
    // Returns 0 while fold back is absent, no IFR has arrived, or the conversion parameters are
    // missing.
    if (!m_features.foldBack || !m_queries[kIFR].GetValue(ifr) || !Conversion(conv))
        return 0;
    m_lastRate = CMotorSafetyCalc::FoldBackRate(ifr, conv);
    // In a fold-back drive, CheckSendable refuses Send until this has happened once for the drive.
    m_rateConverted = true;
    value = m_lastRate;
    return 1;
}

// A rate that shows as one the drive holds is taken as the nearest it holds; any other lies
// past the register's range (no IFR below 1, none above 7629), where the entry holds it and says so.
bool CQvxGuiMotorSafetyDlg::ConvertRate(double& value, bool toDrive)
{
    FoldBackConversion conv;
    if (!Conversion(conv))
        return false;
    if (!toDrive) {
        value = CMotorSafetyCalc::FoldBackRate(value, conv);
        return true;
    }
    const double fastest = CMotorSafetyCalc::MaxFoldBackRate(conv);
    const auto shown = [](double rate) {
        CString text;
        text.Format(kRows[kFoldRate].format, rate);
        return text;
    };
    // A rate just above the fastest that prints the same with the row's format counts as the
    // fastest. If the fastest is 123.456 it shows 123.46, so an entry of 123.46 becomes 123.456
    // and gets the fastest IFR.
    if (value > fastest && shown(value) == shown(fastest))
        value = fastest;
    if (const std::optional<int> ifr = CMotorSafetyCalc::FoldBackIfr(value, conv)) {
        value = *ifr;
        return true;
    }
    // Past the register's range the value lands one step beyond the row's limits: kFastestIfr - 1
    // when faster than the fastest, kSlowestIfr + 1 when slower than the slowest.
    value = value > fastest ? CMotorSafetyCalc::kFastestIfr - 1 : CMotorSafetyCalc::kSlowestIfr + 1;
    return true;
}

int CQvxGuiMotorSafetyDlg::CustomSend(int id, double /*value*/, CWnd* /*control*/)
{
    if (id == kIdPredict) {
        RunPrediction();
        return 0;
    }
    if (id != kIdSendRate)
        return 0;
    // The field's own conversion of what it shows; untouched, what the drive holds goes back
    // as it is, also a value the window would not write (IFR 0 shows as 0.00 too).
    CQvxGuiEditCtrl& rate = m_work[kFoldRate];
    LONG held = 0;
    int ifr = 0;
    // An untouched entry sends back the IFR the drive reported. A modified one sends the integer
    // the entry gives, and a failed read sends nothing.
    if (!rate.IsModified() && m_queries[kIFR].GetValue(held)) {
        ifr = held;
    } else if (!rate.GetIntValue(ifr)) {
        CGuiUpdateItem::MessageBox(kTryAgain, MB_OK, 0, IDOK);
        return 0;
    }
    // The drive holds what was written: both columns show it, and the next Send keeps it.
    m_queries[kIFR].AwaitWritten(ifr);
    // Awaiting is armed before the send and dropped again when the send fails.
    if (SendCommand(static_cast<BYTE>(GetDrive()), 9426, ifr) <= 0) {
        m_queries[kIFR].StopAwaiting();
        return 0;
    }
    return 1;
}

// ---------------------------------------------------------------------------
// A slip in an input predicts nothing: read by its leading digits it would show results
// for a time or current the user never meant. Only the field just left says so out loud.
bool CQvxGuiMotorSafetyDlg::ReadDesired(int left, double& time, double& current)
{
    const CNumberField field(*this);
    const auto read = [&](int id, const char* name, double& value) {
        if (id == left)
            return field.Read(this, id, name, value, "nothing was predicted");
        CString text;
        GetDlgItemText(id, text);
        return ReadTypedNumber(text, value);
    };
    // Time is read first; a bad time ends the reading before current is looked at.
    return read(IDC_MSAFE_DESIRED_TIME, "Desired Time", time) &&
           read(IDC_MSAFE_DESIRED_CURRENT, "Desired Current", current);
}

bool CQvxGuiMotorSafetyDlg::RunPrediction(int left)
{
    I2tInputs in;
    // A bad input ends the prediction with the previous results still shown.
    if (!ReadDesired(left, in.desiredTime, in.desiredCurrent))
        return false;
    LONG cont = 0, peak = 0, coeff = 0;
    // The drive's ratings come from the model data queries; until all three have answered, nothing
    // is predicted.
    if (!m_queries[kDriveCont].GetValue(cont) || !m_queries[kDrivePeak].GetValue(peak) ||
        !m_queries[kDriveCoeff].GetValue(coeff))
        return false;
    CGlobalParameterTable* table = m_pList ? m_pList->GetParameterTable() : nullptr;
    double ic = cont, ip = peak;
    // The continuous and peak ratings are converted with the current gain parameter; the thermal
    // coefficient goes in as read.
    if (!table || !table->ConvertValue(GetDrive(), GPD_A2E_CURRENT_GAIN, ic, false) ||
        !table->ConvertValue(GetDrive(), GPD_A2E_CURRENT_GAIN, ip, false))
        return false;
    in.driveContinuous = ic;
    in.drivePeak = ip;
    in.driveThermalCoeff = coeff;
    // The motor's data as the drive holds it, in amps and seconds like the drive's ratings.
    in.motorPeak = m_drive[kPeakCurrent].GetConvertedValue();
    in.motorContinuous = m_drive[kContCurrent].GetConvertedValue();
    in.motorTimeConstant = m_drive[kThermalTc].GetConvertedValue();
    const I2tResult result = CMotorSafetyCalc::PredictI2t(in);
    const struct {
        int id;
        double value;
    } shown[] = {{IDC_MSAFE_ALLOWED_TIME1, result.timeRowTime},
                 {IDC_MSAFE_ALLOWED_CURRENT1, result.timeRowCurrent},
                 {IDC_MSAFE_ALLOWED_TIME2, result.currentRowTime},
                 {IDC_MSAFE_ALLOWED_CURRENT2, result.currentRowCurrent}};
    CString text;
    for (const auto& item : shown) {
        // Each result is shown with two decimals, so 7.5 shows as 7.50.
        text.Format("%0.2f", item.value);
        SetDlgItemText(item.id, text);
    }
    return true;
}

// Left for another field of the window (never for Close): a slip there is told now.
void CQvxGuiMotorSafetyDlg::OnFieldEntered(int id)
{
    // Only the two desired fields predict on leaving; any other id is ignored here.
    if (id == IDC_MSAFE_DESIRED_TIME || id == IDC_MSAFE_DESIRED_CURRENT)
        RunPrediction(id);
}

void CQvxGuiMotorSafetyDlg::OnTimer(UINT_PTR id)
{
    if (id != kPredictionTimer)
        return;
    // A drive without the prediction never fills its motor data.
    if (m_featuresKnown && !m_features.i2tPrediction) {
        KillTimer(kPredictionTimer);
        return;
    }
    // A value read before its conversion shows no number yet: it is no motor data.
    double shown = 0;
    for (Row row : {kThermalTc, kContCurrent, kPeakCurrent})
        if (m_work[row].GetState() != 3 || m_drive[row].GetState() != 3 || !m_drive[row].GetDoubleValue(shown))
            return;
    // The drive's ratings may come after the motor data: the timer waits for them too.
    if (RunPrediction())
        KillTimer(kPredictionTimer);
}

// ---------------------------------------------------------------------------
void CQvxGuiMotorSafetyDlg::ProcessResponses()
{
    CGuiUpdateDlg::ProcessResponses();
    CheckProtections();
    // The label is rewritten only when MC changes.
    if (m_queries[kMC].HasChanged(1))
        UpdateOverspeedLabel();
}

// At least one protection stays on: taking the last one off brings the breaker back.
void CQvxGuiMotorSafetyDlg::CheckProtections()
{
    // Nothing is checked before the features are known and the group's state is 3.
    if (!m_featuresKnown || m_protection.GetState() != 3)
        return;
    int value = 0;
    // Only boxes still in m_protection count: with the breaker and I2t boxes checked, the value is
    // 1 | 4 = 5.
    for (CQvxGuiCheckboxCtrl* box : {&m_breakerBox, &m_foldBackBox, &m_i2tBox, &m_followingBox})
        if (box->GetGroup() == &m_protection && box->GetCheck())
            value |= static_cast<int>(box->m_bitMask);
    if (value == m_lastProtection)
        return;
    // A first reading of 0, while m_lastProtection is -1, is taken silently. A later change to 0
    // forces the breaker back on, marked modified so the next send writes it.
    if (m_lastProtection != -1 && value == 0) {
        CGuiUpdateItem::MessageBox("At least one protection method must be enabled.  Low Speed Electronic Circuit "
                                   "Breaker is selected as default.",
                                   MB_OK, 0, IDOK);
        m_breakerBox.SetCheck(BST_CHECKED);
        m_breakerBox.SetModified(1);
        value = static_cast<int>(m_breakerBox.m_bitMask);
    }
    UpdateEnables();
    m_lastProtection = value;
}

void CQvxGuiMotorSafetyDlg::UpdateOverspeedLabel()
{
    LONG mc = 0;
    if (!m_queries[kMC].GetValue(mc))
        return;
    // Any MC other than 0 or 1 shows this text.
    const char* label = "Invalid MC value";
    if (mc == 0)
        label = "Overspeed threshold (rpm):";
    else if (mc == 1)
        label = "Overspeed threshold (mm/sec):";
    SetDlgItemText(IDC_MSAFE_OVERSPEED_LABEL, label);
}

void CQvxGuiMotorSafetyDlg::UpdateEnables()
{
    const bool breaker = m_breakerBox.GetSafeHwnd() && m_breakerBox.GetCheck();
    m_work[kLowTripCurrent].EnableWindow(breaker);
    m_work[kLowTripTime].EnableWindow(breaker);
    if (!m_featuresKnown)
        return;
    // A dropped feature's rows are never re-enabled here, because only present features are
    // visited.
    if (m_features.foldBack) {
        const bool foldBack = m_foldBackBox.GetCheck() != 0;
        m_work[kFoldCurrent].EnableWindow(foldBack);
        m_work[kFoldRate].EnableWindow(foldBack);
    }
    if (m_features.i2tPrediction) {
        const bool i2t = m_i2tBox.GetCheck() != 0;
        for (Row row : {kThermalTc, kContCurrent, kPeakCurrent})
            m_work[row].EnableWindow(i2t);
        for (int id : {IDC_MSAFE_DESIRED_TIME, IDC_MSAFE_DESIRED_CURRENT, IDC_MSAFE_ALLOWED_TIME1,
                       IDC_MSAFE_ALLOWED_CURRENT1, IDC_MSAFE_ALLOWED_TIME2, IDC_MSAFE_ALLOWED_CURRENT2})
            Enable(this, id, i2t);
    }
    // Only the following-error entry follows its box; the overspeed entry is left as it is.
    if (m_features.overspeedAndFollowing)
        m_work[kFollowing].EnableWindow(m_followingBox.GetCheck() != 0);
}

// ---------------------------------------------------------------------------
bool CQvxGuiMotorSafetyDlg::CheckSendable()
{
    CGlobalParameterTable* table = m_pList ? m_pList->GetParameterTable() : nullptr;
    // Send is refused before the features are known, and in a fold-back drive until the rate has
    // been converted and MDL14 is valid.
    if (!m_featuresKnown ||
        (m_features.foldBack && (!m_rateConverted || !table || !table->IsParameterValid(GetDrive(), GPD_MDL14)))) {
        CGuiUpdateItem::MessageBox(kTryAgain, MB_OK, 0, IDOK);
        return false;
    }
    // Values are never sent while the motor is enabled.
    if (GetEnableBit()) {
        CGuiUpdateItem::MessageBox("Motor is Enabled.\nMotor Safety values not sent to drive.", MB_OK, 0, IDOK);
        return false;
    }
    return true;
}

void CQvxGuiMotorSafetyDlg::SendAll(bool ask)
{
    if (!CheckSendable())
        return;
    // Only the button asks first; a send through SendGroup(-1) goes out without the list or
    // question.
    if (ask) {
        CString listed;
        if (!ListControls(listed))
            return;
        if (AskToSend(listed) != IDOK)
            return;
    }
    // A script's send meets a slip only here: nothing is written then, nothing rereads.
    if (!m_controls.SendGroup(-1))
        return;
    // The prediction reruns on the motor data the drive then holds.
    for (Row row : {kThermalTc, kContCurrent, kPeakCurrent}) {
        // Cleared so OnTimer waits for the values polled after the send, not the old ones.
        m_drive[row].ClearValue();
        m_drive[row].RestartPolling();
    }
    SetTimer(kPredictionTimer, 100);
}

void CQvxGuiMotorSafetyDlg::OnSendButton()
{
    SendAll(true);
}

int CQvxGuiMotorSafetyDlg::SendGroup(int group)
{
    // Only a send of every group goes through SendAll; any other group goes straight to the base
    // class.
    if (group != -1)
        return CGuiUpdateDlg::SendGroup(group);
    SendAll(false);
    return 1;
}

void CQvxGuiMotorSafetyDlg::OnOK()
{
    // Enter accepts the pending entry and never closes the window, since the base OnOK is not
    // called.
    m_controls.AcceptPendingEntry();
    CWnd* focus = CWnd::GetFocus();
    // With focus on a motor-data working entry, the prediction runs again.
    if (focus == &m_work[kThermalTc] || focus == &m_work[kContCurrent] || focus == &m_work[kPeakCurrent])
        RunPrediction();
}

// ---------------------------------------------------------------------------
CString CQvxGuiMotorSafetyDlg::IniPath() const
{
    // The app's path is used when there is one and it is not empty; otherwise the framework's user
    // settings path.
    if (CCommAppServices* app = CCommAppServices::Get()) {
        const CString path = app->GetUserSettingsIniPath();
        if (!path.IsEmpty())
            return path;
    }
    return AfxGetUserSettingsIniPath();
}

void CQvxGuiMotorSafetyDlg::LoadSettings()
{
    const CString path = IniPath();
    char text[256];
    for (const SettingKey& setting : kSettings) {
        // At most 255 characters are read; a missing key gives the fallback.
        GetPrivateProfileString(kSection, setting.key, setting.fallback, text, sizeof(text), path);
        SetDlgItemText(setting.id, text);
    }
    // SaveSettings writes only after this, so a window destroyed before loading leaves the file
    // alone.
    m_settingsLoaded = true;
}

void CQvxGuiMotorSafetyDlg::SaveSettings()
{
    const CString path = IniPath();
    if (!m_settingsLoaded || path.IsEmpty())
        return;
    for (const SettingKey& setting : kSettings) {
        CString text;
        GetDlgItemText(setting.id, text);
        WritePrivateProfileString(kSection, setting.key, text, path);
    }
}

void CQvxGuiMotorSafetyDlg::OnDestroy()
{
    KillTimer(kPredictionTimer);
    // Saved while the child fields still exist, before the base class finishes destruction.
    SaveSettings();
    CGuiUpdateDlg::OnDestroy();
}
