/*
 * A commutation setup page that pairs each setting as a working field the user edits with a drive
 * field that polls the drive's register. OnInitDialog binds the controls and builds the control
 * groups. ArrangeForMotorAndFeedback then shows and enables the groups and fills the method list
 * for the motor type and feedback. SubscribeStatusQueries issues the status queries, and
 * ProcessResponses uses their replies to relabel for linear or rotary motors, mirror the
 * correction radios and follow the drive's initialization method. CustomPoll and CustomSend
 * convert phase lead and ramp time between user units and the drive's counts. SendGroup writes the
 * correction and method only after CanSend and the base send succeed.
 */
#include "setup/motor/windows/QvxGuiTavroCommutationConfigPpg.h"

#include <algorithm>
#include <cmath>

#include "distribution/parameters/GlobalParameterKinds.h"
#include "distribution/parameters/GlobalParameterTable.h"
#include "framework/GuiUpdateList.h"
#include "foundation/NumberHelpers.h"
#include "framework/GuiAppServices.h"
#include "framework/GuiFrameServices.h"
#include "framework/GuiUpdateDlgIdMap.h"
#include "platform/core/TypedNumber.h"
#include "setup/motor/CommutationConfigLayout.h"
#include "setup/motor/windows/CommutationPageTools.h"
#include "setup/motor/CommutationFormulas.h"
#include "setup/motor/windows/QvxGuiTavroCommutationSheet.h"

IMPLEMENT_DYNAMIC(CQvxGuiTavroCommutationConfigPpg, CGuiUpdatePpg)

BEGIN_MESSAGE_MAP(CQvxGuiTavroCommutationConfigPpg, CGuiUpdatePpg)
    ON_BN_CLICKED(IDC_CCFG_AUTOPHASE_BUTTON, &CQvxGuiTavroCommutationConfigPpg::OnAutoPhasing)
    ON_BN_CLICKED(IDC_CCFG_HALL_EDGE_WORK, &CQvxGuiTavroCommutationConfigPpg::OnHallEdge)
    ON_BN_CLICKED(IDC_CCFG_INDEX_AUTO_WORK, &CQvxGuiTavroCommutationConfigPpg::OnIndexAuto)
    ON_BN_CLICKED(IDC_CCFG_INDEX_MANUAL_WORK, &CQvxGuiTavroCommutationConfigPpg::OnIndexManual)
    ON_BN_CLICKED(IDC_CCFG_NONE_WORK, &CQvxGuiTavroCommutationConfigPpg::OnNone)
    ON_CBN_SELCHANGE(IDC_CCFG_INIT_METHOD, &CQvxGuiTavroCommutationConfigPpg::OnMethodSelected)
END_MESSAGE_MAP()

namespace {
// Alias so replies read as QueryValue(m_mc), giving an empty optional while a query has no value.
constexpr auto QueryValue = &CCommutationPageTools::QueryValue;
constexpr WORD kPollMs = 600;
constexpr WORD kFastPollMs = 200;
constexpr BYTE kOnceFlags = 0x60;
constexpr WORD kMcCode = 419;
constexpr WORD kLinesCode = 210;
constexpr WORD kGvsCode = 7891;
constexpr WORD kCctCode = 3188;
constexpr WORD kAlignCode = 13345;
constexpr WORD kMccCode = 13411;
constexpr WORD kReverseCode = 6418;
// Maps a raw angle of ±32767 to ±180 degrees; for example, a raw 16384 shows as about 90.003.
constexpr double kAngleScale = 180.0 / 32767.0;
constexpr double kTickSeconds = 0.01024;
constexpr double kTwoTo31 = 2147483648.0;
// Custom send id that CustomSend answers with success and no write; SetWritable is given it for
// fields that must not send.
constexpr int kNoSend = 99;
// Rotary pole limits set on the working poles field; linear motors use ±32767 instead.
constexpr double kMinPoles = 2;
constexpr double kMaxPoles = 100;
constexpr double kMaxCpl = 32767;
constexpr COLORREF kReadOnlyColour = 0xD9D9D9;
constexpr COLORREF kWarningColour = 0x00FFFF;
const char kAutoPhaseProperty[] = "bOpenAutoPhaseDlg";

// Ids that CustomPoll switches on to compute the phase lead and ramp shown in each column.
enum Hook { kHookPhaseWork = 3, kHookPhaseDrive = 4, kHookRampWork = 5, kHookRampDrive = 6 };
// Ids that CustomSend switches on to write the converted phase lead and ramp counts.
enum SendHook { kSendPhase = 2, kSendRamp = 3 };

// One correction row: the working radio, its drive-column twin and the value sent as CCM.
struct Correction {
    int work;
    int drive;
    int value;
};
// Order matters only for WorkingCorrection, which returns the first row that is checked and
// enabled; the None row maps to 0, as the no-match result does.
constexpr Correction kCorrections[] = {
    {IDC_CCFG_HALL_EDGE_WORK, IDC_CCFG_HALL_EDGE_DRIVE, 1},
    {IDC_CCFG_INDEX_AUTO_WORK, IDC_CCFG_INDEX_AUTO_DRIVE, 2},
    {IDC_CCFG_INDEX_MANUAL_WORK, IDC_CCFG_INDEX_MANUAL_DRIVE, 3},
    {IDC_CCFG_NONE_WORK, IDC_CCFG_NONE_DRIVE, 0},
};

// Degrees per krpm (rotary) or per mm/s (linear) of one CPL unit; 0 where there is no lead to show.
double PhaseLeadPerUnit(double lines, int linear, int shift, double frequency, int cs)
{
    // A zero or negative frequency would divide by zero below, so it yields no lead.
    if (frequency <= 0)
        return 0.0;
    // A shift of 0 or less makes the factor 0, so the result is 0 rather than a fractional power
    // of two.
    const double e = shift > 0 ? std::ldexp(1.0, shift) : 0.0;
    // The linear constant depends on the CS parameter: values 1 and 6 take 3.6e8 and all others
    // 3.6e10.
    const double k = (cs == 1 || cs == 6) ? 3.6e8 : 3.6e10;
    // Rotary case: for example, 1000 lines, shift 10 (factor 1024) and frequency 10000 give
    // 1000·1024·24000/(10000·2^31) ≈ 0.001144 per unit.
    if (!linear)
        return lines * e * 24000.0 / (frequency * kTwoTo31);
    // Linear lines are in hundredths, and a count of 0 would divide by zero.
    if (lines == 0)
        return 0.0;
    return e / (frequency * kTwoTo31) * k / (lines / 100.0);
}

// A CPL the drive can be sent only with a shift it knows; no lines give no lead.
std::optional<double> PhaseLeadSendable(double lines, int shift, double perUnit)
{
    // Outside 1..30 the unit is unknown, so both conversion and send refuse.
    if (shift < 1 || shift > 30)
        return std::nullopt;
    // No lines give a unit of exactly 0. The conversion lambda rejects that, while CustomSend then
    // sends a CPL of 0.
    if (lines <= 0)
        return 0.0;
    // A negative, zero or infinite unit is treated as unknown rather than sent.
    return perUnit > 0 && std::isfinite(perUnit) ? std::optional<double>(perUnit) : std::nullopt;
}

}  // namespace

CQvxGuiTavroCommutationConfigPpg::CQvxGuiTavroCommutationConfigPpg(CQvxGuiTavroCommutationSheet* sheet)
    : CGuiUpdatePpg(IDD),
      m_sheetOwner(sheet),
      m_autoPhasing(*this, *this, "TAVRO_AUTOPHASING", IDC_CCFG_AUTOPHASE_BUTTON, kAutoPhaseProperty)
{
    // Status flags the base page uses for its mode and status-word polling.
    m_statusFlags = kStatusMode | kStatusWord;
}

CQvxGuiTavroCommutationConfigPpg::~CQvxGuiTavroCommutationConfigPpg()
{
    m_autoPhasing.Close();
    // Each of the nine status queries the page issues is cancelled, so none remains pending once
    // the page is gone.
    for (CDmQueryVar* query : {&m_mc, &m_poles, &m_lines, &m_gvs, &m_cpl, &m_ccm, &m_cir, &m_cct, &m_cim})
        query->Cancel();
}

// ---------------------------------------------------------------------------
void CQvxGuiTavroCommutationConfigPpg::BindEdit(EditIndex index, int id, const char* name, unsigned flags)
{
    // Routes every field through the shared helper with its name and bind flags; the index picks
    // the slot in m_edits.
    CCommutationPageTools::BindEdit(*this, m_edits[index], id, name, flags);
}

void CQvxGuiTavroCommutationConfigPpg::BindAngle(EditIndex work, int workId, EditIndex drive, int driveId, WORD code,
                                                  const char* name)
{
    // The working half gets the user-visible name and the write flags; the drive half is
    // display-only with no name.
    BindEdit(work, workId, name, 0x2308);
    BindEdit(drive, driveId, "", 0x104);
    // Both halves poll the same register and share the raw-to-degrees scale and the three-decimal
    // format, so the two columns compare directly.
    for (EditIndex index : {work, drive}) {
        CQvxGuiEditCtrl& edit = m_edits[index];
        edit.SetPollRegister(code, kPollMs, kOnceFlags);
        edit.SetDisplayScale(kAngleScale);
        edit.SetValueScale(1.0 / kAngleScale);
        edit.SetDisplayFormat("%0.3f", 0);
    }
    // Only the working field writes. Its limits are in degrees because m_limitsInUserUnits is set,
    // so ±180 maps to about ±32767 raw.
    m_edits[work].SetWriteRegister(code);
    m_edits[work].SetLimits(-180, 180);
    m_edits[work].m_limitsInUserUnits = 1;
}

void CQvxGuiTavroCommutationConfigPpg::BindCheckbox(CQvxGuiCheckboxCtrl& box, int id, DWORD mask)
{
    // Subclasses the dialog item, stores the bit mask the box reads from its register, and adds it
    // to the update list with no group.
    box.SubclassDlgItem(id, this);
    box.m_bitMask = mask;
    m_controls.AddControl(&box, -1);
}

void CQvxGuiTavroCommutationConfigPpg::BindControls()
{
    // The poles fields come first; their limits are set later by SetMotorKindLabels because they
    // depend on linear or rotary.
    BindEdit(kPolesWork, IDC_CCFG_POLES_WORK, "Number of Poles", 0x2318);
    BindEdit(kPolesDrive, IDC_CCFG_POLES_DRIVE, "Poles", 0x2308);
    for (EditIndex index : {kPolesWork, kPolesDrive})
        m_edits[index].SetPollRegister(kPolesCode, kPollMs, kOnceFlags);
    m_edits[kPolesWork].SetWriteRegister(kPolesCode);
    // Entry rule runs on each typed pole count so KeepPolesEven can replace it before it is taken.
    m_edits[kPolesWork].SetEntryRule([this](double typed, CEntryConversion::Taken& taken) { KeepPolesEven(typed, taken); });

    BindAngle(kAngleWork, IDC_CCFG_ANGLE_WORK, kAngleDrive, IDC_CCFG_ANGLE_DRIVE, 3119, "Angle Offset");
    BindEdit(kPhaseWork, IDC_CCFG_PHASE_WORK, "Phase Lead", 0x2308);
    BindEdit(kPhaseDrive, IDC_CCFG_PHASE_DRIVE, "", 0x104);
    // A write register lets the entry be taken; the page's hook sends the count it converts to.
    m_edits[kPhaseWork].SetWriteRegister(kCplCode);
    // The phase lead is not polled straight from CPL; CustomPoll with this id reckons degrees from
    // the CPL count and the lines.
    m_edits[kPhaseWork].SetCustomPollId(kHookPhaseWork);
    m_edits[kPhaseWork].m_customSendId = kSendPhase;
    m_edits[kPhaseWork].m_flags |= kCtrlConvertCustomSend;
    // The limits bound the count after conversion, not the degrees typed.
    m_edits[kPhaseWork].SetLimits(0, kMaxCpl);
    // Degrees become a count by dividing by the degrees per unit. For example, with a unit of 0.5,
    // typing 10 sends 20 and a count of 20 reads back as 10. An unknown or zero unit refuses the
    // conversion.
    m_edits[kPhaseWork].SetValueConversion([this](double& value, bool toDrive) {
        const std::optional<double> unit = WorkingPhaseLeadUnit();
        if (!unit || !(*unit > 0))
            return false;
        value = toDrive ? value / *unit : value * *unit;
        return true;
    });
    m_edits[kPhaseDrive].SetCustomPollId(kHookPhaseDrive);
    // Hall offset and resolver offset both bind register 3343; ArrangeForMotorAndFeedback later
    // leaves only one of them writable.
    BindAngle(kHallWork, IDC_CCFG_HALL_OFFSET_WORK, kHallDrive, IDC_CCFG_HALL_OFFSET_DRIVE, 3343, "Hall Signal Offset");
    BindAngle(kIndexWork, IDC_CCFG_INDEX_OFFSET_WORK, kIndexDrive, IDC_CCFG_INDEX_OFFSET_DRIVE, 6447, "Index Offset");

    const struct {
        EditIndex work;
        int workId;
        int driveId;
        WORD code;
        const char* name;
    } gains[] = {{kCpgWork, IDC_CCFG_CPG_WORK, IDC_CCFG_CPG_DRIVE, 3591, "Proportional Gain"},
                 {kCigWork, IDC_CCFG_CIG_WORK, IDC_CCFG_CIG_DRIVE, 3367, "Integral Gain"},
                 {kCdgWork, IDC_CCFG_CDG_WORK, IDC_CCFG_CDG_DRIVE, 3207, "Derivative Gain"}};
    for (const auto& gain : gains) {
        // The drive field is taken as the next EditIndex, so the enum must keep each drive slot
        // right after its working slot.
        const EditIndex drive = static_cast<EditIndex>(gain.work + 1);
        BindEdit(gain.work, gain.workId, gain.name, 0x2308);
        BindEdit(drive, gain.driveId, "", 0x104);
        for (EditIndex index : {gain.work, drive})
            m_edits[index].SetPollRegister(gain.code, kPollMs, kOnceFlags);
        m_edits[gain.work].SetWriteRegister(gain.code);
        // Gain limits are raw register values, since no user-unit flag is set here.
        m_edits[gain.work].SetLimits(0, 32767);
    }
    const struct {
        EditIndex work;
        int workId;
        int driveId;
        WORD code;
        const char* name;
        double low;
    } currents[] = {{kInitialWork, IDC_CCFG_INITIAL_CURRENT_WORK, IDC_CCFG_INITIAL_CURRENT_DRIVE, 3369, "Initial Current", 0},
                    {kFinalWork, IDC_CCFG_FINAL_CURRENT_WORK, IDC_CCFG_FINAL_CURRENT_DRIVE, 3366, "Final Current", 1}};
    for (const auto& current : currents) {
        const EditIndex drive = static_cast<EditIndex>(current.work + 1);
        BindEdit(current.work, current.workId, current.name, 0x2308);
        BindEdit(drive, current.driveId, "", 0x104);
        for (EditIndex index : {current.work, drive}) {
            m_edits[index].SetPollRegister(current.code, kPollMs, kOnceFlags);
            m_edits[index].SetDisplayFormat("%0.3f", 0);
            // Both currents are scaled by the current-gain global parameter, and RefreshOnNewGain
            // redraws them once that gain arrives.
            m_edits[index].BindGlobalParameter(GPD_A2E_CURRENT_GAIN, 0, 0);
            m_edits[index].BindValueParameter(GPD_A2E_CURRENT_GAIN, 1, 0);
        }
        m_edits[current.work].SetWriteRegister(current.code);
        m_edits[current.work].SetLimits(current.low, 19660);
    }
    BindEdit(kRampWork, IDC_CCFG_RAMP_WORK, "Ramping Time", 0x2308);
    BindEdit(kRampDrive, IDC_CCFG_RAMP_DRIVE, "", 0x104);
    m_edits[kRampWork].SetWriteRegister(kCirCode);
    // The ramp is shown in time computed from CIR and the currents by RampDisplay; no poll
    // register is bound directly.
    m_edits[kRampWork].SetCustomPollId(kHookRampWork);
    m_edits[kRampWork].m_customSendId = kSendRamp;
    m_edits[kRampWork].m_flags |= kCtrlConvertCustomSend;
    m_edits[kRampWork].SetLimits(0, CCommutationFormulas::kMaxCir);
    // Typed currents without a rise give the ramp no steps: its entry is left as it is.
    m_edits[kRampWork].SetValueConversion([this](double& seconds, bool toDrive) {
        const std::optional<double> rise = EnteredRampRise();
        // The conversion needs a positive typed rise. A zero or falling rise returns false and
        // leaves the entry untouched.
        return rise && CCommutationFormulas::ScaleRamp(seconds, toDrive, 0, *rise);
    });
    m_edits[kRampDrive].SetCustomPollId(kHookRampDrive);
    for (EditIndex index : {kPhaseWork, kPhaseDrive, kRampWork, kRampDrive})
        m_edits[index].SetDisplayFormat("%0.3f", 0);

    BindEdit(kTimerWork, IDC_CCFG_TIMER_WORK, "Timer Ticks", 0x2318);
    BindEdit(kTimerDrive, IDC_CCFG_TIMER_DRIVE, "Timer Ticks", 0x104);
    for (EditIndex index : {kTimerWork, kTimerDrive}) {
        // The timer register is shown as raw × 0.01024 with two decimals; for example, 100 ticks
        // read 1.02.
        m_edits[index].SetPollRegister(3732, kPollMs, kOnceFlags);
        m_edits[index].SetDisplayScale(kTickSeconds);
        m_edits[index].SetValueScale(1.0 / kTickSeconds);
        m_edits[index].SetDisplayFormat("%0.2f", 0);
    }
    m_edits[kTimerWork].SetWriteRegister(3732);
    // Limits 0..335 apply to the displayed value because m_limitsInUserUnits is set.
    m_edits[kTimerWork].SetLimits(0, 335);
    m_edits[kTimerWork].m_limitsInUserUnits = 1;

    BindAngle(kResolverWork, IDC_CCFG_RESOLVER_WORK, kResolverDrive, IDC_CCFG_RESOLVER_DRIVE, 3343,
              "Resolver Alignment Offset");
    BindAngle(kAlignWork, IDC_CCFG_ALIGN_WORK, kAlignDrive, IDC_CCFG_ALIGN_DRIVE, kAlignCode, "Phase Alignment Offset");
    // Assignment replaces, rather than adds to, the flags BindAngle gave the working alignment
    // field.
    m_edits[kAlignWork].m_flags = 0x308;
    // Overrides the BindAngle poll so the drive's alignment offset refreshes at the faster period
    // with no poll flags.
    m_edits[kAlignDrive].SetPollRegister(kAlignCode, kFastPollMs, 0);
    for (EditIndex index : {kAlignWork, kAlignDrive})
        m_edits[index].SetDisplayFormat("%0.1f", 0);

    // The simulated Hall and phase sequence boxes share the MCC word.
    m_mccGroup.SetPollRegister(kMccCode, kPollMs, kOnceFlags);
    // m_keepUnrelatedBits makes a write of this word leave the bits that no box owns as they were.
    m_mccGroup.SetWriteRegister(kMccCode);
    m_mccGroup.m_keepUnrelatedBits = 1;
    m_mccGroup.SetControlName("MCC");
    // Its boxes are choices, as the radios and the method are: the send question lists values.
    m_mccGroup.m_flags |= kCtrlNotListed;
    m_controls.AddControl(&m_mccGroup, -1);
    // The simulated Hall box owns bit 2 of MCC and the phase sequence box owns bit 1; the
    // drive-side twins poll the same word with the same masks.
    BindCheckbox(m_simHallWork, IDC_CCFG_SIMHALL_WORK, 2);
    BindCheckbox(m_sequenceWork, IDC_CCFG_SEQUENCE_WORK, 1);
    m_mccGroup.AddCheckbox(&m_simHallWork);
    m_mccGroup.AddCheckbox(&m_sequenceWork);
    BindCheckbox(m_simHallDrive, IDC_CCFG_SIMHALL_DRIVE, 2);
    m_simHallDrive.SetPollRegister(kMccCode, kPollMs, kOnceFlags);
    BindCheckbox(m_sequenceDrive, IDC_CCFG_SEQUENCE_DRIVE, 1);
    // The drive sequence box polls faster, matching the alignment offset it is compared with in
    // CheckAutoPhaseChanges.
    m_sequenceDrive.SetPollRegister(kMccCode, kFastPollMs, 0);
    // The reverse boxes take the whole word as their mask, so any nonzero value reads as checked.
    BindCheckbox(m_reverseWork, IDC_CCFG_REVERSE_WORK, 0xFFFFFFFF);
    m_reverseWork.SetPollRegister(kReverseCode, 0, kOnceFlags);
    m_reverseWork.SetWriteRegister(kReverseCode);
    m_reverseWork.SetControlName("Reverse Shaft Rotation");
    BindCheckbox(m_reverseDrive, IDC_CCFG_REVERSE_DRIVE, 0xFFFFFFFF);
    m_reverseDrive.SetPollRegister(kReverseCode, 0, kOnceFlags);
}

void CQvxGuiTavroCommutationConfigPpg::BuildGroups()
{
    // Each list must know the dialog before IDs are added, so that it can find the controls.
    m_left.SetDialog(this);
    m_right.SetDialog(this);
    m_smart.SetDialog(this);
    // Adds a list of control IDs to a group.
    const auto add = [](CDlgControlGroupList& list, int group, std::initializer_list<int> ids) {
        for (int id : ids)
            list.AddValue(group, id);
    };
    // Adds an inclusive range of control IDs to a group.
    const auto range = [](CDlgControlGroupList& list, int group, int first, int last) {
        for (int id = first; id <= last; ++id)
            list.AddValue(group, id);
    };
    // Group numbers here are the ones ArrangeForMotorAndFeedback and OnMethodChanged show and
    // enable. Left groups 3, 4 and 5 follow the hall-edge, index and none layout flags.
    add(m_left, 16, {1876, 1448, 1449, 2487, 2214, 1068});
    add(m_left, 0, {1874, 1445, 1446, 2486, 1065, 1067});
    add(m_left, 1, {2495, 2503, 2504});
    range(m_left, 1, 2496, 2501);
    add(m_left, 2, {2502});
    range(m_left, 2, 2505, 2524);
    range(m_left, 3, 2507, 2512);
    range(m_left, 4, 2513, 2521);
    range(m_left, 5, 2522, 2524);
    add(m_left, 19, {1875, 2488, 1066, 1069, 1447, 1451});
    // Right group 6 and left group 0 are the rectangles StackRightColumn measures from.
    add(m_right, 6, {2525, 2526, 2527, 1444, 2528, 2529});
    add(m_right, 17, {2560, 2561, 2531, 1450, 2562, 2563});
    add(m_right, 7, {2530});
    range(m_right, 7, 2532, 2554);
    // Group 14 is disabled by OnMethodChanged while the two-phase method is selected.
    add(m_right, 14, {2555, 2595, 2557, 2556, 2564, 2558, 2559, 2565, 2740, 2741});
    // The same range as right group 7 is also smart group 13, so those controls are enabled only
    // for the SmartComm method.
    range(m_smart, 13, 2532, 2554);
}

BOOL CQvxGuiTavroCommutationConfigPpg::OnInitDialog()
{
    // The base dialog init comes first so the controls exist before they are subclassed and bound.
    CGuiUpdatePpg::OnInitDialog();
    m_methodCombo.SubclassDlgItem(IDC_CCFG_INIT_METHOD, this);
    BindControls();
    BuildGroups();
    // The combo starts with every method; ArrangeForMotorAndFeedback later narrows it to the
    // methods the layout allows.
    for (int method : {kInitHall, kInitSmartComm, kInitBrush, kInitTwoPhase, kInitInduction, kInitResolver,
                       kInitAbsEncoder}) {
        const int index = m_methodCombo.AddString(CCommutationConfigLayout::MethodName(method));
        m_methodCombo.SetItemData(index, static_cast<DWORD_PTR>(method));
    }
    // Applies the initial group enabling for whatever is selected, even if nothing is.
    OnMethodChanged();
    return TRUE;
}

// ---------------------------------------------------------------------------
int CQvxGuiTavroCommutationConfigPpg::PrepareQueries()
{
    // Passes the four global parameters the conversions read: version, servo frequency, CS and
    // current gain.
    return CCommutationPageTools::PrepareQueries(*this, m_edits,
                                                 {GPD_VER, GPD_SERVO_FREQ_I, GPD_CS, GPD_A2E_CURRENT_GAIN});
}

int CQvxGuiTavroCommutationConfigPpg::SubscribeStatusQueries()
{
    const int drive = GetDrive();
    // With no drive selected nothing is queried and 0 is returned without calling the base.
    if (drive == -1)
        return 0;
    const BYTE address = static_cast<BYTE>(drive);
    // Each query reads its register once on the selected drive's address with the one-shot flags.
    const std::pair<CDmQueryVar*, WORD> queries[] = {
        {&m_mc, kMcCode},   {&m_poles, kPolesCode}, {&m_gvs, kGvsCode}, {&m_cpl, kCplCode}, {&m_lines, kLinesCode},
        {&m_ccm, kCcmCode}, {&m_cir, kCirCode},     {&m_cct, kCctCode}, {&m_cim, kCimCode}};
    for (const auto& [query, code] : queries)
        query->Query(address, code, 0, kOnceFlags);
    // A different drive resets the user's pick and the shown-method state, so the new drive's
    // method is followed again.
    if (drive != m_queriedDrive) {
        m_methodPicked = 0;
        m_driveMethodShown = false;
    }
    m_queriedDrive = drive;
    return CGuiUpdatePpg::SubscribeStatusQueries();
}

int CQvxGuiTavroCommutationConfigPpg::InitialUpdate()
{
    // Labels are set only if the motor-kind reply is already in; otherwise ProcessResponses sets
    // them when it arrives.
    const int result = CGuiUpdatePpg::InitialUpdate();
    if (const std::optional<int> mc = QueryValue(m_mc))
        SetMotorKindLabels(0, *mc);
    return result;
}

// A current read before its conversion gain was known is shown again once it is.
void CQvxGuiTavroCommutationConfigPpg::RefreshOnNewGain()
{
    CCommutationPageTools::RefreshOnNewGain(
        *this, GPD_A2E_CURRENT_GAIN, m_currentGain,
        {&m_edits[kInitialWork], &m_edits[kInitialDrive], &m_edits[kFinalWork], &m_edits[kFinalDrive]}, "%0.3f");
}

void CQvxGuiTavroCommutationConfigPpg::ProcessResponses()
{
    // Base replies are handled first so fields are filled before the gain refresh and the method
    // logic read them.
    CGuiUpdatePpg::ProcessResponses();
    RefreshOnNewGain();
    // Labels are changed without remembering entries (the first argument is 0), so a drive reply
    // never moves a typed pole value.
    if (m_mc.HasChanged(1))
        if (const std::optional<int> mc = QueryValue(m_mc))
            SetMotorKindLabels(0, *mc);
    // A new CCM reply sets both correction columns; an unknown value leaves every radio unchecked.
    if (m_ccm.HasChanged(1))
        if (const std::optional<int> ccm = QueryValue(m_ccm))
            ShowCorrection(*ccm);
    if (m_cim.HasChanged(1)) {
        const std::optional<int> cim = QueryValue(m_cim);
        // The drive's method always shows on the drive's side; the choice follows
        // it only while the user has no choice of their own waiting to be sent.
        const bool follow = !m_methodPicked && !m_sheetOwner->GetSubDlg().HasUnsentChoice();
        // The drive method counts as shown as soon as a reply exists, even if it is outside 1..9.
        m_driveMethodShown = cim.has_value();
        // Only 1..9 count as a method; anything else clears the stored drive method and the drive
        // text.
        if (cim && DriveMethodOf(*cim)) {
            m_driveMethod = *cim;
            if (follow)
                SelectMethodValue(*cim);
            SetDlgItemText(IDC_CCFG_INIT_DRIVE_TEXT, CCommutationConfigLayout::MethodName(*cim));
        } else {
            m_driveMethod = 0;
            if (follow)
                m_methodCombo.SetCurSel(-1);
            SetDlgItemText(IDC_CCFG_INIT_DRIVE_TEXT, "");
        }
        // OnMethodChanged runs only when the selection may have moved; a user pick keeps its own
        // enabling.
        if (follow)
            OnMethodChanged();
    }
}

// ---------------------------------------------------------------------------
void CQvxGuiTavroCommutationConfigPpg::ArrangeForMotorAndFeedback(int motorType, int selectDefault,
                                                                  int takeDriveMethod, int feedbackMask)
{
    // Before the window exists there are no groups to arrange.
    if (!GetSafeHwnd())
        return;
    // An unknown firmware version counts as 0.0 when the effective feedback mask is worked out.
    const double firmware = m_sheetOwner->GetFirmwareVersion().value_or(0.0);
    const int mask = CCommutationConfigLayout::EffectiveFeedback(feedbackMask, firmware,
                                                                 AppFunctionUnlockVersion("CommutationAbsEnc"));
    const CommutationConfigLayoutResult layout = CCommutationConfigLayout::Arrange(motorType, mask);
    // Each column is hidden and cleared before the layout's groups are added back, so groups from
    // a previous layout do not linger.
    m_left.HideAllGroups();
    m_left.ClearShownGroups();
    for (int group : layout.leftGroups)
        m_left.AddShownGroup(group);
    m_left.ShowGroupsStacked(10, 10);
    // Rows are enabled only after stacking, so the group positions do not depend on which rows are
    // live.
    m_left.EnableGroup(3, layout.hallEdgeEnabled);
    m_left.EnableGroup(4, layout.indexRowsEnabled);
    m_left.EnableGroup(5, layout.noneRowEnabled);
    m_right.HideAllGroups();
    m_right.ClearShownGroups();
    for (int group : layout.rightGroups)
        m_right.AddShownGroup(group);
    StackRightColumn();
    m_autoPhaseApplies = layout.autoPhase;
    // Closing the auto-phasing helper when the layout has no auto-phase keeps it from staying open
    // for a motor that cannot use it.
    if (!layout.autoPhase)
        m_autoPhasing.Close();
    // Kept by position: the list is in order of preference, so a method that
    // was the only choice gives way to a better one that has become possible.
    const int previous = m_methodCombo.GetCurSel();
    FillMethods(layout.methods);
    // Selection priority: the default when asked for, then the drive's method when asked for and
    // known, then the old position if still in range. SelectMethodValue leaves nothing selected
    // when the value is absent, since FillMethods reset the list.
    if (selectDefault)
        SelectMethodValue(CCommutationConfigLayout::DefaultMethod(motorType, mask));
    else if (takeDriveMethod && m_driveMethod)
        SelectMethodValue(m_driveMethod);
    else if (previous >= 0 && previous < m_methodCombo.GetCount())
        m_methodCombo.SetCurSel(previous);
    // A list that ends with nothing selected falls back to its first entry, so CanSend has a
    // method unless the list is empty.
    if (m_methodCombo.GetCurSel() < 0 && m_methodCombo.GetCount() > 0)
        m_methodCombo.SetCurSel(0);
    // Both fields write 3343: only the one of the chosen feedback may send.
    CCommutationPageTools::SetWritable(m_edits[kResolverWork], layout.resolverOffsetWritable, kNoSend);
    // The two SetWritable calls take opposite flags, so exactly one of the two 3343 fields is
    // writable.
    CCommutationPageTools::SetWritable(m_edits[kHallWork], !layout.resolverOffsetWritable, kNoSend);
    OnMethodChanged();
    Invalidate();
}

void CQvxGuiTavroCommutationConfigPpg::StackRightColumn()
{
    CRect simHall, brushless, page;
    GetClientRect(&page);
    // Both reference rectangles are needed; without either, the right column stays where it is.
    if (!m_right.GetGroupRect(6, simHall) || !m_left.GetGroupRect(0, brushless))
        return;
    // The first argument is simHall.left plus the right margin minus brushless.left; for example,
    // page.right 600, simHall 300..560 and brushless.left 10 give 300 + 40 − 10 = 330.
    m_right.ShowGroupsStacked(simHall.left + (page.right - simHall.right) - brushless.left, 10);
}

void CQvxGuiTavroCommutationConfigPpg::FillMethods(const std::vector<int>& methods)
{
    // Resetting clears the selection; callers reselect afterwards.
    m_methodCombo.ResetContent();
    for (int method : methods) {
        const int index = m_methodCombo.AddString(CCommutationConfigLayout::MethodName(method));
        // Item data holds the method value, so selection works by value rather than by the names'
        // positions.
        m_methodCombo.SetItemData(index, static_cast<DWORD_PTR>(method));
    }
}

void CQvxGuiTavroCommutationConfigPpg::SelectMethodValue(int method)
{
    // A linear search by item data; a method not in the list leaves the selection unchanged.
    for (int i = 0; i < m_methodCombo.GetCount(); ++i)
        if (static_cast<int>(m_methodCombo.GetItemData(i)) == method) {
            m_methodCombo.SetCurSel(i);
            return;
        }
}

int CQvxGuiTavroCommutationConfigPpg::DriveMethodOf(int cim)
{
    // Values 1..9 pass through unchanged; anything else, including 0, means no method.
    return cim >= 1 && cim <= 9 ? cim : 0;
}

int CQvxGuiTavroCommutationConfigPpg::GetSelectedMethod() const
{
    // 0 stands for no method both before the combo exists and while nothing is selected, and
    // CanSend refuses it.
    if (!m_methodCombo.GetSafeHwnd())
        return 0;
    const int index = m_methodCombo.GetCurSel();
    return index < 0 ? 0 : static_cast<int>(m_methodCombo.GetItemData(index));
}

void CQvxGuiTavroCommutationConfigPpg::OnMethodSelected()
{
    // Marks the pick as the user's, so ProcessResponses stops following the drive until SendGroup
    // clears it.
    m_methodPicked = 1;
    OnMethodChanged();
}

void CQvxGuiTavroCommutationConfigPpg::OnMethodChanged()
{
    const int method = GetSelectedMethod();
    m_smart.EnableGroup(13, method == kInitSmartComm);
    m_right.EnableGroup(14, method != kInitTwoPhase);
    // The auto-phasing button is re-held after every method change, since the group enabling above
    // can touch it.
    m_autoPhasing.HoldButton();
    // Must run after the EnableGroup calls, which would otherwise leave drive radios enabled with
    // their rows.
    KeepDriveColumnGrey();
}

// The groups enable whole rows; the Drive column only shows what the drive holds.
void CQvxGuiTavroCommutationConfigPpg::KeepDriveColumnGrey()
{
    for (const Correction& correction : kCorrections)
        if (CWnd* radio = GetDlgItem(correction.drive))
            radio->EnableWindow(FALSE);
    if (CWnd* sequence = GetDlgItem(IDC_CCFG_SEQUENCE_DRIVE))
        sequence->EnableWindow(FALSE);
}

// ---------------------------------------------------------------------------
void CQvxGuiTavroCommutationConfigPpg::SetMotorKindLabels(int remember, int kind)
{
    // Only kind 1 is linear; every other value is treated as rotary.
    const bool linear = kind == 1;
    const std::pair<int, const char*> labels[] = {
        {IDC_CCFG_POLES_LABEL, linear ? "Pole Pitch (.01 mm)" : "Number of Poles"},
        {IDC_CCFG_PHASE_LABEL, linear ? "Phase Lead (deg/mm/sec)" : "Phase Lead (deg/krpm)"},
        {IDC_CCFG_DIRECTION_BOX, linear ? "Travel Direction" : "Shaft Rotation Direction"},
        {IDC_CCFG_DIRECTION_LABEL, linear ? "Reverse Travel Direction" : "Reverse Shaft Rotation"}};
    for (const auto& [id, text] : labels) {
        CString current;
        GetDlgItemText(id, current);
        // Labels are written only when they differ, so an unchanged text is not set again on each
        // reply.
        if (current != text)
            SetDlgItemText(id, text);
    }
    const int newKind = linear ? 1 : 0;
    // Linear pitch accepts ±32767; rotary accepts 2..100 poles.
    m_edits[kPolesWork].SetLimits(linear ? -32767.0 : kMinPoles, linear ? 32767.0 : kMaxPoles);
    // With remember set, switching kind saves the current entry under the old kind and restores
    // the other kind's saved value. For example, rotary showing 8, switched to linear, stores 8 as
    // m_rotaryPoles and shows m_linearPitch.
    if (remember && m_shownKind != -1 && m_shownKind != newKind) {
        CQvxGuiEditCtrl& poles = m_edits[kPolesWork];
        const double entry = poles.GetEnteredValue();
        (m_shownKind == 1 ? m_linearPitch : m_rotaryPoles) = entry;
        CString text;
        text.Format("%0.0f", newKind == 1 ? m_linearPitch : m_rotaryPoles);
        poles.SetValueText(text);
    }
    // m_shownKind starts at -1, so the first call only records the kind and does not swap values.
    m_shownKind = newKind;
}

bool CQvxGuiTavroCommutationConfigPpg::GetWorkingPoles(double& poles)
{
    // No window means no poles, rather than a stale 0.
    if (!m_edits[kPolesWork].GetSafeHwnd())
        return false;
    CString text;
    m_edits[kPolesWork].GetWindowText(text);
    // A slip gives no poles: counts are never reckoned from the value shown before it.
    return ReadTypedNumber(text, poles);
}

// ---------------------------------------------------------------------------
void CQvxGuiTavroCommutationConfigPpg::CheckCorrection(int id)
{
    // Checks only the working radio whose ID matches and unchecks the other working radios; the
    // drive column is left alone.
    for (const Correction& correction : kCorrections)
        CheckDlgButton(correction.work, correction.work == id ? BST_CHECKED : BST_UNCHECKED);
}

void CQvxGuiTavroCommutationConfigPpg::ShowCorrection(int value)
{
    for (const Correction& correction : kCorrections) {
        // The drive's value sets both columns alike, so a fresh reply shows no pending correction
        // change.
        const UINT state = correction.value == value ? BST_CHECKED : BST_UNCHECKED;
        CheckDlgButton(correction.work, state);
        CheckDlgButton(correction.drive, state);
    }
}

int CQvxGuiTavroCommutationConfigPpg::WorkingCorrection() const
{
    for (const Correction& correction : kCorrections) {
        const CWnd* radio = GetDlgItem(correction.work);
        // A checked radio in a disabled row is skipped, so a correction hidden by the layout is
        // not sent.
        if (IsChecked(correction.work) && radio && radio->IsWindowEnabled())
            return correction.value;
    }
    return 0;
}

// Until the page has shown the drive's method there is nothing for the choice to
// differ from: the reply may be in while the combo still holds its start.
bool CQvxGuiTavroCommutationConfigPpg::MethodDiffersFromDrive() const
{
    return m_driveMethodShown && GetSelectedMethod() != m_driveMethod;
}

int CQvxGuiTavroCommutationConfigPpg::GetPendingChangesState(int ignored)
{
    // 2 is returned while the page has no window; 1 when the correction radios or the method
    // differ from the drive.
    if (!GetSafeHwnd())
        return 2;
    for (const Correction& correction : kCorrections)
        if (IsChecked(correction.work) != IsChecked(correction.drive))
            return 1;
    if (MethodDiffersFromDrive())
        return 1;
    return CGuiUpdatePpg::GetPendingChangesState(ignored);
}

// ---------------------------------------------------------------------------
bool CQvxGuiTavroCommutationConfigPpg::CanSend()
{
    // Refuses while the drive's enable bit is set, so the init mode never changes under an enabled
    // drive.
    if (GetEnableBit()) {
        CGuiUpdateItem::MessageBox("Please DISABLE drive before changing the commutation init mode.", MB_OK, 0, IDOK);
        return false;
    }
    if (!GetSelectedMethod()) {
        CGuiUpdateItem::MessageBox("Please select a valid Commutation Initialization Method.", MB_OK, 0, IDOK);
        return false;
    }
    return true;
}

// Checked before anything is written, so a refusal leaves the drive as it was.
int CQvxGuiTavroCommutationConfigPpg::SendGroup(int group)
{
    if (!CanSend())
        return 0;
    // A failed base send stops here, before CCM and CIM are written.
    if (!CGuiUpdatePpg::SendGroup(group))
        return 0;
    const BYTE address = static_cast<BYTE>(GetDrive());
    // CCM is sent only while the correction box is in a shown group; otherwise the drive's value
    // is left.
    if (m_left.IsControlInShownGroup(IDC_CCFG_CORRECTION_BOX))
        SendCommand(address, kCcmCode, WorkingCorrection());
    SendCommand(address, kCimCode, GetSelectedMethod());
    // Once the choice has been sent, the drive's method is followed again.
    m_methodPicked = 0;
    // The drive's new values show once they are read back.
    m_ccm.Query(address, kCcmCode, 0, kOnceFlags);
    m_cim.Query(address, kCimCode, 0, kOnceFlags);
    return 1;
}

// ---------------------------------------------------------------------------
bool CQvxGuiTavroCommutationConfigPpg::PhaseLeadInputs(bool working, double& lines, int& linear, int& shift,
                                                       double& frequency, int& cs)
{
    double value = 0;
    // Both the frequency and CS must be known, or no lead is reckoned.
    if (!GetGlobalParameterValue(-1, GPD_SERVO_FREQ_I, frequency) || !GetGlobalParameterValue(-1, GPD_CS, value))
        return false;
    cs = static_cast<int>(value);
    const std::optional<int> gvs = QueryValue(m_gvs);
    if (!gvs)
        return false;
    // The GVS reply gives the shift used as a power of two in PhaseLeadPerUnit.
    shift = *gvs;
    if (working) {
        // The working column takes linear or rotary and the lines from the sheet's other pages; a
        // negative kind means unknown.
        linear = m_sheetOwner->GetLinearOrRotary();
        if (linear < 0 || !m_sheetOwner->GetFeedbackPage().GetWorkingLines(lines))
            return false;
        // Linear lines are scaled to hundredths, truncated and clamped at 0; for example, 12.345
        // becomes 1234.
        lines = static_cast<double>(static_cast<unsigned>(std::max(0.0, std::trunc(linear ? lines * 100 : lines))));
        return true;
    }
    const std::optional<int> mc = QueryValue(m_mc);
    LONG raw = 0;
    if (!mc || !m_lines.GetValue(raw))
        return false;
    // The drive column takes both inputs from the drive's replies instead, with MC 1 as linear.
    linear = *mc == 1 ? 1 : 0;
    // The raw reply is read as an unsigned 32-bit count, so a negative LONG becomes a large count.
    lines = static_cast<double>(static_cast<DWORD>(raw));
    return true;
}

// Degrees of one CPL unit as the working column sends it (0 without lines); none while unknown.
std::optional<double> CQvxGuiTavroCommutationConfigPpg::WorkingPhaseLeadUnit()
{
    double lines = 0, frequency = 0;
    int linear = 0, shift = 0, cs = 0;
    if (!PhaseLeadInputs(true, lines, linear, shift, frequency, cs))
        return std::nullopt;
    // Combines the working inputs with the per-unit formula and the sendable check, so the field
    // conversion and CustomSend agree.
    return PhaseLeadSendable(lines, shift, PhaseLeadPerUnit(lines, linear, shift, frequency, cs));
}

// The currents are in drive units; the ramp is reckoned from their rise in amps.
std::optional<double> CQvxGuiTavroCommutationConfigPpg::RampRise(bool entered, EditIndex initial, EditIndex final)
{
    double gain = 0;
    // A missing or zero gain would divide by zero, so there is no rise.
    if (!GetGlobalParameterValue(-1, GPD_A2E_CURRENT_GAIN, gain) || gain == 0)
        return std::nullopt;
    double a = 0, b = 0;
    if (entered) {
        // The entered path takes the values as they would be written; the drive path takes the
        // values displayed.
        a = m_edits[initial].GetValueAsWritten();
        b = m_edits[final].GetValueAsWritten();
    } else if (!m_edits[initial].GetDoubleValue(a) || !m_edits[final].GetDoubleValue(b)) {
        return std::nullopt;
    }
    // Rise in amps is the difference divided by the gain; for example, 1000 to 3000 with a gain of
    // 400 gives 5.0.
    return (b - a) / gain;
}

std::optional<double> CQvxGuiTavroCommutationConfigPpg::RampTime(int cir, EditIndex initial, EditIndex final)
{
    const std::optional<double> rise = RampRise(false, initial, final);
    // Time is reckoned from the CIR count and the shown rise; no rise means no time.
    return rise ? CCommutationFormulas::RampSeconds(cir, 0, *rise) : std::nullopt;
}

// The rise of the currents as typed, the ones the send gives the ramp; none without one.
std::optional<double> CQvxGuiTavroCommutationConfigPpg::EnteredRampRise()
{
    const std::optional<double> rise = RampRise(true, kInitialWork, kFinalWork);
    // A zero or falling typed rise gives none, so the ramp conversion refuses rather than dividing
    // by it.
    return rise && *rise > 0 ? rise : std::nullopt;
}

int CQvxGuiTavroCommutationConfigPpg::RampDisplay(int id, double& value)
{
    const bool working = id == kHookRampWork;
    double a = 0, b = 0;
    const EditIndex initial = working ? kInitialWork : kInitialDrive;
    const EditIndex final = working ? kFinalWork : kFinalDrive;
    LONG cir = 0;
    // 0 is returned when either current or the CIR reply is not yet available.
    if (!m_edits[initial].GetDoubleValue(a) || !m_edits[final].GetDoubleValue(b) || !m_cir.GetValue(cir))
        return 0;
    const bool cirChanged = working && m_cir.HasChanged(0) != 0;
    // The working column returns 2 to keep what it shows while both currents and CIR are unchanged
    // since the last computation.
    if (working && m_rampShown && a == m_rampInitial && b == m_rampFinal && !cirChanged)
        return 2;
    const std::optional<double> seconds = RampTime(static_cast<int>(cir), initial, final);
    // -1 is returned when the currents are read but the gain gives no time.
    if (!seconds)
        return -1;
    value = *seconds;
    // Only the working column stores the currents it was computed from, and it marks CIR as seen
    // so the next comparison starts fresh.
    if (working) {
        m_rampInitial = a;
        m_rampFinal = b;
        m_rampShown = 1;
        m_cir.HasChanged(1);
    }
    return 1;
}

int CQvxGuiTavroCommutationConfigPpg::CustomPoll(int id, double& value, CWnd* /*control*/)
{
    // A working entry not yet sent stays as typed.
    if (id == kHookPhaseWork || id == kHookRampWork) {
        CQvxGuiEditCtrl& edit = m_edits[id == kHookPhaseWork ? kPhaseWork : kRampWork];
        // A modified working entry is kept and marked never to be rewritten until it is no longer
        // modified.
        if (edit.IsModified()) {
            edit.m_flags |= kCtrlNeverRewrite;
            return 2;
        }
        edit.m_flags &= ~kCtrlNeverRewrite;
    }
    switch (id) {
    case kHookPhaseWork:
    case kHookPhaseDrive: {
        double lines = 0, frequency = 0;
        int linear = 0, shift = 0, cs = 0;
        LONG raw = 0;
        // Both the CPL reply and the inputs for that column are needed; the working column uses
        // the sheet's lines, and the drive column uses the drive's.
        if (!m_cpl.GetValue(raw) || !PhaseLeadInputs(id == kHookPhaseWork, lines, linear, shift, frequency, cs))
            return 0;
        // Degrees are the raw count times the unit; for example, 100 counts at 0.5 show 50.
        value = raw * PhaseLeadPerUnit(lines, linear, shift, frequency, cs);
        return 1;
    }
    case kHookRampWork:
    case kHookRampDrive:
        return RampDisplay(id, value);
    default:
        return 0;
    }
}

// A rotary pole count is even; a pitch is whole hundredths of a millimetre.
void CQvxGuiTavroCommutationConfigPpg::KeepPolesEven(double typed, CEntryConversion::Taken& taken)
{
    // Only rotary motors are adjusted; a linear or unknown kind keeps the typed pitch.
    if (m_sheetOwner->GetLinearOrRotary() != 0)
        return;
    bool ignored = false;
    const double even = CCommutationFormulas::ConfigPagePoles(taken.shown, ignored);
    // Values the formula leaves unchanged are taken as typed without a message.
    if (even == taken.shown)
        return;
    taken.message = CCommutationPageTools::EvenPolesMessage(m_edits[kPolesWork].GetControlName().GetString(), typed, even);
    // The shown and sent values both become the formula's result, and the message tells the user
    // what was typed and what was taken.
    taken.shown = taken.drive = even;
    taken.changed = true;
}

// New currents change the steps of a ramp.
void CQvxGuiTavroCommutationConfigPpg::OnFieldEntered(int id)
{
    // Only a modified working current that matches the entered ID makes the ramp re-convert with
    // the new currents.
    for (EditIndex current : {kInitialWork, kFinalWork})
        if (m_edits[current].GetSafeHwnd() && m_edits[current].GetDlgCtrlID() == id && m_edits[current].IsModified())
            m_edits[kRampWork].FollowConversion(m_edits[current].GetControlName());
}

void CQvxGuiTavroCommutationConfigPpg::FollowNewLines(const CString& linesName)
{
    // The phase lead's count depends on the lines, so a new lines entry makes it re-convert.
    m_edits[kPhaseWork].FollowConversion(linesName);
}

int CQvxGuiTavroCommutationConfigPpg::CustomSend(int id, double /*value*/, CWnd* /*control*/)
{
    const BYTE address = static_cast<BYTE>(GetDrive());
    // Fields made unwritable with kNoSend report success without writing.
    if (id == kNoSend)
        return 1;
    if (id == kSendPhase) {
        // No lines give no lead.
        const std::optional<double> unit = WorkingPhaseLeadUnit();
        int cpl = 0;
        // A unit of 0 (no lines) skips reading the field and sends a CPL of 0; an unknown unit, or
        // a field that yields no integer, fails the send.
        if (!unit || (*unit > 0 && !m_edits[kPhaseWork].GetIntValue(cpl)))
            return 0;
        SendCommand(address, kCplCode, cpl);  // held to what CPL holds by the field's conversion
        // The value is read back so both columns show what the drive holds.
        m_cpl.Query(address, kCplCode, 0, kOnceFlags);
        return 1;
    }
    if (id == kSendRamp) {
        int cir = 0;
        // The ramp field must yield an integer count, or nothing is sent.
        if (!m_edits[kRampWork].GetIntValue(cir))
            return 0;
        SendCommand(address, kCirCode, cir);  // held to what CIR holds by the field's conversion
        m_cir.Query(address, kCirCode, 0, kOnceFlags);
        return 1;
    }
    return 0;
}

// ---------------------------------------------------------------------------
int CQvxGuiTavroCommutationConfigPpg::CheckAutoPhaseChanges()
{
    CQvxGuiEditCtrl& work = m_edits[kAlignWork];
    CString workText, driveText;
    work.GetWindowText(workText);
    m_edits[kAlignDrive].GetWindowText(driveText);
    // The offsets are compared by their displayed text, so two values that format the same count
    // as equal.
    const bool offsetsEqual = workText == driveText;
    // When both the offsets and the sequence boxes agree, the field is greyed and 0 reports no
    // auto-phase change.
    if (offsetsEqual && IsChecked(IDC_CCFG_SEQUENCE_WORK) == IsChecked(IDC_CCFG_SEQUENCE_DRIVE)) {
        work.SetColour(CQvxGuiEditCtrl::kColourOffline, kReadOnlyColour);
        work.Invalidate();
        return 0;
    }
    // A differing offset warns and colours the field; a differing sequence alone warns without
    // colouring. Both cases return 1.
    if (!offsetsEqual) {
        CGuiUpdateItem::MessageBox(
            "Warning: Please switch the drive to Current Mode before changing Auto-Phase - Alignment Offset(degs)",
            MB_OK, 0, IDOK);
        work.SetColour(CQvxGuiEditCtrl::kColourOffline, kWarningColour);
        work.Invalidate();
    } else {
        CGuiUpdateItem::MessageBox(
            "Warning: Please switch the drive to Current Mode before changing Auto-Phase - Phase Sequence Reverse", MB_OK,
            0, IDOK);
    }
    return 1;
}

void CQvxGuiTavroCommutationConfigPpg::KeepDriveAutoPhase(bool keep)
{
    CQvxGuiEditCtrl& work = m_edits[kAlignWork];
    // Keeping the drive's values makes the working alignment offset unwritable, and releasing it
    // makes the offset writable again.
    CCommutationPageTools::SetWritable(work, !keep, kNoSend);
    if (!keep)
        return;
    CString driveText;
    m_edits[kAlignDrive].GetWindowText(driveText);
    // The typed entry is dropped and replaced by the drive's text, unmodified, and the sequence
    // box is copied, so the check below finds no change.
    work.DiscardEntry();
    work.SetWindowText(driveText);
    work.SetModified(0);
    m_sequenceWork.SetCheck(m_sequenceDrive.GetCheck());
    CheckAutoPhaseChanges();
}

void CQvxGuiTavroCommutationConfigPpg::SuspendAutoPhasePolling(int suspend)
{
    CQvxGuiControl* controls[] = {&m_edits[kAlignWork], &m_edits[kAlignDrive], &m_sequenceDrive};
    for (CQvxGuiControl* control : controls) {
        // The modified marks are cleared so that, when polling resumes, the drive's values
        // overwrite the fields.
        control->SetModified(0);
        control->EnablePolling(suspend ? 0 : 1);
    }
}

