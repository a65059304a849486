/*
 * A property page that shows each feedback setting of one drive in two columns, a working value
 * the user edits beside the value read from the drive, for encoder, sine/cosine, tach, resolver
 * and absolute encoder feedback. OnInitDialog binds the edits, boxes and combos to drive registers
 * and builds the control groups that ArrangeFeedbackPage later shows or hides for the sheet's
 * feedback mask and motor type. SubscribeStatusQueries starts the status queries (motor kind,
 * lines, encoder output word, hardware, interpolation); InitialUpdate waits for their replies, and
 * ProcessResponses keeps labels, combos and drive texts in step with later replies. On send, the
 * bound fields go first, then the protocol and an output word composed from the last read word.
 * CustomPoll and CustomSend handle the fields whose value needs conversion or shares a packed
 * register word with another field.
 */
#include "setup/motor/windows/QvxGuiTavroCommutationFeedbackConfigPpg.h"

#include <algorithm>
#include <cmath>

#include "database/QvxDatabaseRecordset.h"
#include "database/windows/SelectAbsEncFromDbDlg.h"
#include "distribution/parameters/GlobalParameterKinds.h"
#include "distribution/parameters/GlobalParameterTable.h"
#include "framework/GuiUpdateList.h"
#include "foundation/TextHelpers.h"
#include "framework/GuiAppServices.h"
#include "framework/GuiFrameServices.h"
#include "framework/GuiUpdateDlgIdMap.h"
#include "platform/core/TypedNumber.h"
#include "platform/ui/MsgBox.h"
#include "setup/motor/CommutationConfigLayout.h"
#include "setup/motor/CommutationSheetCalc.h"
#include "setup/motor/windows/CommutationPageTools.h"
#include "setup/motor/FeedbackConfigLayout.h"
#include "setup/motor/windows/QvxGuiTavroCommutationSheet.h"
#include "foundation/NumberHelpers.h"

IMPLEMENT_DYNAMIC(CQvxGuiTavroCommutationFeedbackConfigPpg, CGuiUpdatePpg)

BEGIN_MESSAGE_MAP(CQvxGuiTavroCommutationFeedbackConfigPpg, CGuiUpdatePpg)
    ON_BN_CLICKED(IDC_CFBK_ADDITIONAL, &CQvxGuiTavroCommutationFeedbackConfigPpg::OnAdditional)
    ON_BN_CLICKED(IDC_CFBK_CALIBRATION, &CQvxGuiTavroCommutationFeedbackConfigPpg::OnCalibration)
    ON_BN_CLICKED(IDC_CFBK_POPULATE, &CQvxGuiTavroCommutationFeedbackConfigPpg::OnPopulate)
    ON_CBN_SELCHANGE(IDC_CFBK_DIVISOR, &CQvxGuiTavroCommutationFeedbackConfigPpg::OnOutputChoice)
    ON_CBN_SELCHANGE(IDC_CFBK_EZ_MODE, &CQvxGuiTavroCommutationFeedbackConfigPpg::OnOutputChoice)
    ON_CBN_SELCHANGE(IDC_CFBK_PROTOCOL, &CQvxGuiTavroCommutationFeedbackConfigPpg::OnProtocolChanged)
    ON_CBN_SELCHANGE(IDC_CFBK_LINE_COUNTS, &CQvxGuiTavroCommutationFeedbackConfigPpg::OnLineCountChanged)
    ON_NOTIFY(UDN_DELTAPOS, IDC_CFBK_TACH_SCALE_SPIN, &CQvxGuiTavroCommutationFeedbackConfigPpg::OnTachScaleSpin)
    ON_NOTIFY(UDN_DELTAPOS, IDC_CFBK_TACH_GAIN_SPIN, &CQvxGuiTavroCommutationFeedbackConfigPpg::OnTachGainSpin)
    ON_NOTIFY(UDN_DELTAPOS, IDC_CFBK_TACH_OFFSET_SPIN, &CQvxGuiTavroCommutationFeedbackConfigPpg::OnTachOffsetSpin)
    ON_NOTIFY(UDN_DELTAPOS, IDC_CFBK_POSITION_SHIFT_SPIN, &CQvxGuiTavroCommutationFeedbackConfigPpg::OnPositionShiftSpin)
    ON_NOTIFY(UDN_DELTAPOS, IDC_CFBK_VELOCITY_SHIFT_SPIN, &CQvxGuiTavroCommutationFeedbackConfigPpg::OnVelocityShiftSpin)
END_MESSAGE_MAP()

namespace {
// Shorthand for the shared helper that reads an integer reply from a query, giving no value while
// none has arrived.
constexpr auto QueryValue = &CCommutationPageTools::QueryValue;
// Poll period passed with every polled register on this page, except the calibration rows, which
// use 200.
constexpr WORD kPollMs = 600;
constexpr BYTE kOnceFlags = 0x60;
constexpr WORD kMcCode = 419;
constexpr WORD kLinesCode = 210;
constexpr WORD kItcCode = 9859;
constexpr WORD kFaultCode = 4229;
constexpr WORD kEncoderReverseCode = 6322;
constexpr WORD kHardwareCode = 13452;
constexpr WORD kHardwareIndexCode = 13449;
// Argument sent with the hardware register query in SubscribeStatusQueries.
constexpr WORD kHardwareIndex = 14;
// The calibration rows: 1446 (AMF) indexed by 1449 (AMI).
constexpr WORD kCalibrationCode = 1446;
constexpr WORD kCalibrationIndexCode = 1449;
// The only bit the three encoder-fault groups read and write in the shared fault register.
constexpr DWORD kFaultBit = 2048;
// Send id given to controls made non-writable here; CustomSend answers it with success and writes
// nothing.
constexpr int kNoSend = 99;
// Posted to the parent window, with this page as WPARAM, whenever a combo choice changes the
// encoder output.
constexpr UINT kOutputChangedMessage = WM_USER + 104;
const char kCalibrationProperty[] = "bOpenAnaCalibrationDlg";
// One spin button's rule in StepEdit: the edit it moves, the range it is clamped to, the step per
// click and the format written back.
struct SpinStep {
    int edit;
    double low;
    double high;
    double step;
    const char* format;
};

const char kDividerNotice[] = "This drive does not have Encoder Output Divider.\r\nAvailable upon request.";

// Custom poll and send ids handed to the bound edits and dispatched in CustomPoll and CustomSend;
// the lines send id 1 and the position shift send id 6 are given as plain numbers at binding.
enum Hook {
    kLinesShow = 1, kLinesDriveShow = 2, kAlignSend = 4, kCdsSend = 5,
    kShiftsSend = 7, kAlignShow = 8, kCdsShow = 9, kPositionShow = 10, kVelocityShow = 11,
};
}  // namespace

// The calibration child is built here with its resource name, the button that opens it and the
// sheet property that remembers whether it was open.
CQvxGuiTavroCommutationFeedbackConfigPpg::CQvxGuiTavroCommutationFeedbackConfigPpg(CQvxGuiTavroCommutationSheet* sheet)
    : CGuiUpdatePpg(IDD),
      m_sheetOwner(sheet),
      m_calibration(*this, *this, "TAVRO_ANAMOTORCALIB", IDC_CFBK_CALIBRATION, kCalibrationProperty)
{
}

// Queries still outstanding are cancelled so no reply arrives for a destroyed page; the
// calibration window is closed first.
CQvxGuiTavroCommutationFeedbackConfigPpg::~CQvxGuiTavroCommutationFeedbackConfigPpg()
{
    m_calibration.Close();
    for (CDmQueryVar* query : {&m_mc, &m_lines, &m_outputWord, &m_hardware, &m_itc, &m_absBits, &m_absProtocol,
                               &m_absShifts})
        query->Cancel();
}

// ---------------------------------------------------------------------------
CQvxGuiEditCtrl& CQvxGuiTavroCommutationFeedbackConfigPpg::BindEdit(EditIndex index, int id, const char* name,
                                                                    unsigned flags, const char* format)
{
    // Binding goes through the shared page helper; this wrapper only adds the display format and
    // returns the edit so callers can chain further setup.
    CQvxGuiEditCtrl& edit = CCommutationPageTools::BindEdit(*this, m_edits[index], id, name, flags);
    edit.SetDisplayFormat(format, 0);
    return edit;
}

// The group polls and writes the fault register for the working box; with m_keepUnrelatedBits set,
// a write changes only kFaultBit and keeps the register's other bits.
void CQvxGuiTavroCommutationFeedbackConfigPpg::BindFaultGroup(CQvxGuiCheckboxCtrlGroup& group, CQvxGuiCheckboxCtrl& work,
                                                              int workId, CQvxGuiCheckboxCtrl& drive, int driveId)
{
    group.SetPollRegister(kFaultCode, kPollMs, kOnceFlags);
    group.SetWriteRegister(kFaultCode);
    group.m_keepUnrelatedBits = 1;
    group.SetControlName("Encoder Fault");
    // A box is a choice, as the combos are: the send question lists values.
    group.m_flags |= kCtrlNotListed;
    // The group goes into the page's control list ahead of its boxes; the working box is also
    // added to the group, so its state is what the group writes.
    m_controls.AddControl(&group, -1);
    work.SubclassDlgItem(workId, this);
    work.m_bitMask = kFaultBit;
    m_controls.AddControl(&work, -1);
    group.AddCheckbox(&work);
    // The drive box polls the same register on its own and gets no write register, so it only
    // shows what the drive holds.
    drive.SubclassDlgItem(driveId, this);
    drive.m_bitMask = kFaultBit;
    drive.SetPollRegister(kFaultCode, kPollMs, kOnceFlags);
    m_controls.AddControl(&drive, -1);
}

void CQvxGuiTavroCommutationFeedbackConfigPpg::BindControls()
{
    // The limits set here are provisional: SetLinesLabels replaces label, format, value scale and
    // limits once the motor kind is known.
    BindEdit(kLinesWork, IDC_CFBK_LINES_WORK, "Lines per Revolution", 0x2308, "%0.0f");
    // A write register lets the entry be taken; the page's hook sends it.
    m_edits[kLinesWork].SetWriteRegister(kLinesCode);
    // Shown through CustomPoll, which keeps an unsent entry and converts the drive's count for a
    // linear motor.
    m_edits[kLinesWork].SetCustomPollId(kLinesShow);
    // Send id 1 routes the entry to CustomSend, which scales and range-checks it before writing
    // register 210.
    m_edits[kLinesWork].m_customSendId = 1;
    m_edits[kLinesWork].m_flags |= kCtrlConvertCustomSend;
    m_edits[kLinesWork].m_limitsInUserUnits = 1;
    // Each entry is checked against the working poles before it is taken, so lines that give
    // counts the drive cannot hold are refused at entry.
    m_edits[kLinesWork].SetEntryRule([this](double, CEntryConversion::Taken& taken) { KeepLinesThatFit(taken); });
    // The drive column is also filled through CustomPoll, with the same unit conversion as the
    // working field.
    BindEdit(kLinesDrive, IDC_CFBK_LINES_DRIVE, "", 0x104, "%0.0f").SetCustomPollId(kLinesDriveShow);

    // Named after its row: range messages name the field the user sees.
    BindEdit(kInterpolationWork, IDC_CFBK_INTERPOLATION_WORK, "Interpolation Coefficient", 0x2308, "%0.0f");
    BindEdit(kInterpolationDrive, IDC_CFBK_INTERPOLATION_DRIVE, "", 0x104, "%0.0f");
    BindEdit(kSimBitsWork, IDC_CFBK_SIMBITS_WORK, "Simulated Encoder Bits", 0x2308, "%0.0f");
    BindEdit(kSimBitsDrive, IDC_CFBK_SIMBITS_DRIVE, "", 0x104, "%0.0f");
    // Interpolation and simulated bits both poll the same register, and both working fields write
    // it, so they show one drive value in two ways.
    for (EditIndex index : {kInterpolationWork, kInterpolationDrive, kSimBitsWork, kSimBitsDrive})
        m_edits[index].SetPollRegister(kItcCode, kPollMs, kOnceFlags);
    m_edits[kInterpolationWork].SetWriteRegister(kItcCode);
    // Limits in raw units: interpolation 2 to 16, simulated bits 11 to 14, the same bit range the
    // line-count combo offers.
    m_edits[kInterpolationWork].SetLimits(2, 16);
    m_edits[kSimBitsWork].SetWriteRegister(kItcCode);
    m_edits[kSimBitsWork].SetLimits(11, 14);

    // One row per tach setting: the register, the display name, a display scale (0 means the
    // millivolt conversion is used instead) and the drive edit's flags.
    const struct {
        EditIndex work;
        int workId;
        int driveId;
        WORD code;
        const char* name;
        double scale;
        const char* format;
        unsigned driveFlags;
    } tach[] = {{kTachScaleWork, IDC_CFBK_TACH_SCALE_WORK, IDC_CFBK_TACH_SCALE_DRIVE, 21091, "Tach Scale", 0.01, "%0.2f", 0x2328},
                {kTachGainWork, IDC_CFBK_TACH_GAIN_WORK, IDC_CFBK_TACH_GAIN_DRIVE, 1075, "Tach Gain", 1 / 327.67, "%0.2f", 0x104},
                {kTachOffsetWork, IDC_CFBK_TACH_OFFSET_WORK, IDC_CFBK_TACH_OFFSET_DRIVE, 1071, "Tach Offset", 0, "%0.1f", 0x324}};
    for (const auto& row : tach) {
        // Relies on each Drive index directly following its Work index in EditIndex; the same
        // holds for the absolute encoder and bits tables below.
        const EditIndex drive = static_cast<EditIndex>(row.work + 1);
        BindEdit(row.work, row.workId, row.name, 0x2328, row.format);
        BindEdit(drive, row.driveId, "", row.driveFlags, row.format);
        for (EditIndex index : {row.work, drive}) {
            m_edits[index].SetPollRegister(row.code, kPollMs, kOnceFlags);
            // Display and value scales are set as inverses, so a value entered in the shown unit
            // goes back to the raw register unit.
            if (row.scale != 0) {
                m_edits[index].SetDisplayScale(row.scale);
                m_edits[index].SetValueScale(1.0 / row.scale);
            } else {
                // The offset row has no fixed scale; its conversion is the millivolt global
                // parameter, and RefreshOnNewGain reshows it once that parameter is read.
                m_edits[index].BindGlobalParameter(GPD_AMPTOENGIOMILIVOLTS_INPUT, 0, 0);
                m_edits[index].BindValueParameter(GPD_AMPTOENGIOMILIVOLTS_INPUT, 1, 0);
            }
        }
        // Only the working edit gets a write register; the drive edit is display only.
        m_edits[row.work].SetWriteRegister(row.code);
    }
    // Gain limits are in user units, the same 0 to 100 range the gain spin button clamps to in
    // StepEdit.
    m_edits[kTachGainWork].SetLimits(0, 100);
    m_edits[kTachGainWork].m_limitsInUserUnits = 1;

    const struct {
        EditIndex work;
        int workId;
        int driveId;
        int index;
        const char* name;
    } abs[] = {{kSingleWork, IDC_CFBK_SINGLE_WORK, IDC_CFBK_SINGLE_DRIVE, 0, "Single Turn Resolution"},
               {kMultiWork, IDC_CFBK_MULTI_WORK, IDC_CFBK_MULTI_DRIVE, 1, "Multi Turn Resolution"},
               {kClockWork, IDC_CFBK_CLOCK_WORK, IDC_CFBK_CLOCK_DRIVE, 2, "Clock Communication Frequency"}};
    // The three rows read indexes 0, 1 and 2 of the indexed absolute encoder register; indexes 3,
    // 4 and 5 carry the protocol, the packed bits and the packed shifts.
    for (const auto& row : abs) {
        const EditIndex drive = static_cast<EditIndex>(row.work + 1);
        // The clock frequency (index 2) is shown at 0.001 of its raw value with three decimals;
        // the resolutions are shown as whole numbers.
        const char* format = row.index == 2 ? "%0.3f" : "%0.0f";
        BindEdit(row.work, row.workId, row.name, 0x2308, format);
        BindEdit(drive, row.driveId, "", 0x104, format);
        for (EditIndex index : {row.work, drive}) {
            m_edits[index].SetPollRegisterAt(kAbsEncCode, kAbsEncIndexCode, row.index, kPollMs, kOnceFlags);
            if (row.index == 2) {
                m_edits[index].SetDisplayScale(0.001);
                m_edits[index].SetValueScale(1000);
            }
        }
        // Written back at the same index it is polled from, limited to 0 to 65535.
        m_edits[row.work].SetWriteRegisterAt(kAbsEncCode, kAbsEncIndexCode, row.index);
        m_edits[row.work].SetLimits(0, 65535);
    }
    // Four fields that share two packed words: align and CDS bits in index 4, position and
    // velocity shifts in index 5, each with its own custom poll id to unpack and send id to
    // repack.
    const struct {
        EditIndex work;
        int workId;
        int driveId;
        const char* name;
        unsigned flags;
        int show;
        int send;
        double high;
    } bits[] = {{kAlignWork, IDC_CFBK_ALIGN_WORK, IDC_CFBK_ALIGN_DRIVE, "Align Bits", 0x2308, kAlignShow, kAlignSend, 15},
                {kCdsWork, IDC_CFBK_CDS_WORK, IDC_CFBK_CDS_DRIVE, "CDS Bits", 0x2328, kCdsShow, kCdsSend, 15},
                {kPositionShiftWork, IDC_CFBK_POSITION_SHIFT_WORK, IDC_CFBK_POSITION_SHIFT_DRIVE,
                 "Absolute Encoder Position Shift", 0x2328, kPositionShow, 6, 31},
                {kVelocityShiftWork, IDC_CFBK_VELOCITY_SHIFT_WORK, IDC_CFBK_VELOCITY_SHIFT_DRIVE,
                 "Absolute Encoder Velocity Shift", 0x2328, kVelocityShow, kShiftsSend, 31}};
    for (const auto& row : bits) {
        const EditIndex drive = static_cast<EditIndex>(row.work + 1);
        CQvxGuiEditCtrl& work = BindEdit(row.work, row.workId, row.name, row.flags, "%0.0f");
        // The write register only marks the field as writable; the value itself goes out through
        // CustomSend, which packs the pair.
        work.SetWriteRegisterAt(kAbsEncCode, kAbsEncIndexCode, row.work == kAlignWork || row.work == kCdsWork ? 4 : 5);
        work.SetCustomPollId(row.show);
        // Position shift gets send id 6, which CustomSend answers without writing; the shifts word
        // is written under kShiftsSend, which packs both shift fields.
        work.m_customSendId = row.send;
        // Packed into a shared word by the page's send, each a whole count the field's conversion keeps.
        work.m_flags |= kCtrlConvertCustomSend;
        work.SetLimits(0, row.high);
        work.m_limitsInUserUnits = 1;
        BindEdit(drive, row.driveId, "", 0x104, "%0.0f").SetCustomPollId(row.show);
    }
    // Calibration readouts only: four indexes of the calibration register, polled every 200 with
    // no flags and never written.
    const std::pair<EditIndex, int> calibration[] = {{kSineOffset, IDC_CFBK_SINE_OFFSET},
                                                     {kSineScale, IDC_CFBK_SINE_SCALE},
                                                     {kCosineOffset, IDC_CFBK_COSINE_OFFSET},
                                                     {kCosineScale, IDC_CFBK_COSINE_SCALE}};
    for (int i = 0; i < 4; ++i)
        BindEdit(calibration[i].first, calibration[i].second, "", 0x104, "%0.0f")
            .SetPollRegisterAt(kCalibrationCode, kCalibrationIndexCode, i, 200, 0);

    // The three groups poll and write the same register and bit; ArrangeFeedbackPage leaves only
    // the one for the shown feedback writable.
    BindFaultGroup(m_faultGroup, m_faultWork, IDC_CFBK_FAULT_WORK, m_faultDrive, IDC_CFBK_FAULT_DRIVE);
    BindFaultGroup(m_absFaultGroup, m_absFaultWork, IDC_CFBK_ABS_FAULT_WORK, m_absFaultDrive, IDC_CFBK_ABS_FAULT_DRIVE);
    BindFaultGroup(m_resolverFaultGroup, m_resolverFaultWork, IDC_CFBK_RESOLVER_FAULT_WORK, m_resolverFaultDrive,
                   IDC_CFBK_RESOLVER_FAULT_DRIVE);
    // Both reverse boxes poll and write bit 1 of the same register, so they always show the same
    // drive state.
    for (CQvxGuiCheckboxCtrl* box : {&m_encoderReverse, &m_absEncoderReverse}) {
        box->SubclassDlgItem(box == &m_encoderReverse ? IDC_CFBK_ENCODER_REVERSE : IDC_CFBK_ABS_ENCODER_REVERSE, this);
        box->m_bitMask = 1;
        box->SetPollRegister(kEncoderReverseCode, kPollMs, kOnceFlags);
        box->SetWriteRegister(kEncoderReverseCode);
        box->SetControlName("Encoder Reverse");
        m_controls.AddControl(box, -1);
    }
    // Never shown: it must not write back what the shown box changes.
    SetWritable(m_absEncoderReverse, false);
}

void CQvxGuiTavroCommutationFeedbackConfigPpg::BuildGroups()
{
    // The dialog is set before values are added so the lists can find the controls by id.
    m_left.SetDialog(this);
    m_right.SetDialog(this);
    const auto add = [](CDlgControlGroupList& list, int group, std::initializer_list<int> ids) {
        for (int id : ids)
            list.AddValue(group, id);
    };
    // Each call lists the control ids of one group; the group numbers are the ones the layout
    // returns in leftGroups and rightGroups.
    add(m_left, 8, {2555, 1434, 2556, 2487, 2490, 2493, 2495, 2214, 2496, 2502, 2483, 2506, 2557, 2558, 2559, 2560,
                    2473, 2474, 2002, 2497, 2215, 2499, 2498, 2596});
    add(m_left, 9, {2561, 1435, 2576, 2505, 2507, 2508, 2509, 2510, 2511, 2512, 2766, 2513, 2514, 2515, 2516, 2517,
                    2518, 2519, 2578, 2523, 2524, 2793});
    add(m_left, 18, {2572, 2573, 2574, 2575, 2731, 2732});
    add(m_right, 20, {2577, 2530, 2528, 2529, 2527, 2533, 2532, 2579, 2531, 2525, 2526});
    add(m_right, 10, {2562, 2563, 2564, 2488, 2491, 2494});
    add(m_right, 11, {2565, 2570, 2571, 2500, 2501, 2492, 2503, 2504, 2730});
    add(m_right, 12, {2566, 2475, 2476, 2477, 2478, 2479, 2480, 2481, 2482, 2484, 2485, 2486, 2489, 2567, 2569});
    add(m_right, 15, {2568, 2611, 2612, 2613, 2614, 2615, 2616, 2617, 2606});
    // Control 2597 joins group 15 only when bit 1 of the model display flags is set, the same bit
    // that shows the calibration button.
    if (AppModelDisplayFlags() & 1)
        add(m_right, 15, {2597});
}

BOOL CQvxGuiTavroCommutationFeedbackConfigPpg::OnInitDialog()
{
    // Base initialisation runs first so the dialog items exist before they are subclassed and
    // bound.
    CGuiUpdatePpg::OnInitDialog();
    m_divisorCombo.SubclassDlgItem(IDC_CFBK_DIVISOR, this);
    m_ezCombo.SubclassDlgItem(IDC_CFBK_EZ_MODE, this);
    m_protocolCombo.SubclassDlgItem(IDC_CFBK_PROTOCOL, this);
    m_lineCountCombo.SubclassDlgItem(IDC_CFBK_LINE_COUNTS, this);
    BindControls();
    BuildGroups();
    // Item data holds the mode number, which SendGroup reads back and ShowOutputWord matches
    // against.
    for (int mode = 0; mode <= 4; ++mode)
        m_ezCombo.SetItemData(m_ezCombo.AddString(CFeedbackConfigLayout::EzModeName(mode)), mode);
    // Item data holds the bit count 11 to 14; the text is the line count for those bits,
    // dereferenced on the assumption that each of these counts has one.
    for (int bits = 11; bits <= 14; ++bits) {
        CString text;
        text.Format("%d", *CFeedbackConfigLayout::LineCountForBits(bits));
        m_lineCountCombo.SetItemData(m_lineCountCombo.AddString(text), bits);
    }
    for (int protocol = 0; protocol <= 2; ++protocol)
        m_protocolCombo.SetItemData(m_protocolCombo.AddString(CFeedbackConfigLayout::ProtocolName(protocol)), protocol);
    // The calibration button is shown only for bit 1 of the model display flags.
    if (CWnd* calibrate = GetDlgItem(IDC_CFBK_CALIBRATION))
        calibrate->ShowWindow((AppModelDisplayFlags() & 1) ? SW_SHOW : SW_HIDE);
    // The divisor list starts from the choices for zero lines; later replies and entries refill
    // it.
    RefillDivisorChoices(0);
    return TRUE;
}

// ---------------------------------------------------------------------------
int CQvxGuiTavroCommutationFeedbackConfigPpg::PrepareQueries()
{
    // Adds the firmware version and the millivolt conversion to the bound controls' queries;
    // InitialUpdate needs the version and the tach offset needs the conversion.
    return CCommutationPageTools::PrepareQueries(*this, m_edits, {GPD_VER, GPD_AMPTOENGIOMILIVOLTS_INPUT});
}

int CQvxGuiTavroCommutationFeedbackConfigPpg::SubscribeStatusQueries()
{
    const int drive = GetDrive();
    // With no drive chosen nothing is queried and 0 is returned.
    if (drive == -1)
        return 0;
    const BYTE address = static_cast<BYTE>(drive);
    m_mc.Query(address, kMcCode, 0, kOnceFlags);
    m_lines.Query(address, kLinesCode, 0, kOnceFlags);
    m_outputWord.Query(address, kOutputWordCode, 0, kOnceFlags);
    // The hardware word is read with an argument (index 14); its bits decide the divider controls
    // and the absolute encoder fields.
    m_hardware.QueryWithArgument(address, kHardwareCode, kHardwareIndexCode, kHardwareIndex, 0);
    m_itc.Query(address, kItcCode, 0, kOnceFlags);
    const int result = CGuiUpdatePpg::SubscribeStatusQueries();
    // Absolute encoder fields start disabled with their queries cancelled; InitialUpdate enables
    // them only when the hardware word has bit 0x8000.
    EnableAbsoluteEncoderFields(0);
    return result;
}

int CQvxGuiTavroCommutationFeedbackConfigPpg::InitialUpdate()
{
    double version = 0;
    // Returns 0 until the version, motor kind, lines and hardware replies are all in, so the base
    // update waits for them.
    if (!GetGlobalParameterValue(-1, GPD_VER, version))
        return 0;
    const std::optional<int> mc = QueryValue(m_mc);
    const std::optional<int> hardware = QueryValue(m_hardware);
    if (!mc || !m_lines.HasResponse() || !hardware)
        return 0;
    const int result = CGuiUpdatePpg::InitialUpdate();
    // The notice about a missing divider (hardware bit 0x200 clear) is shown at most once per page
    // object.
    if (!(*hardware & 0x200) && !m_dividerNoticeShown) {
        m_dividerNoticeShown = 1;
        // A script or test answers the box itself; the warning window would wait for a user.
        if (AfxIsScriptedMode())
            CGuiUpdateItem::MessageBox(kDividerNotice, MB_OK, 0, IDOK);
        else
            AppShowWarningMessage("NO_ENCODER_DIVIDER", FALSE, kDividerNotice, IDOK);
    }
    // Enabling also starts the queries for the protocol, packed bits and packed shifts.
    if (*hardware & 0x8000)
        EnableAbsoluteEncoderFields(1);
    // Divisor choices are reckoned from the raw drive count, so a linear resolution is multiplied
    // back by 100; for example 123.45 gives 12345.
    if (const std::optional<double> lines = DriveLines())
        RefillDivisorChoices(static_cast<long long>(*mc == 1 ? *lines * 100 : *lines));
    SetLinesLabels(0, *mc, 1);
    return result;
}

// 210 as the drive holds it: unsigned, in µm for a linear motor.
std::optional<double> CQvxGuiTavroCommutationFeedbackConfigPpg::DriveLines()
{
    // Gives no value until both the lines and the motor kind replies have arrived.
    LONG raw = 0;
    const std::optional<int> mc = QueryValue(m_mc);
    if (!m_lines.GetValue(raw) || !mc)
        return std::nullopt;
    // Read through DWORD so a count above the LONG range is not shown as negative.
    const double lines = static_cast<double>(static_cast<DWORD>(raw));
    // For motor kind 1 the raw count is in hundredths: raw 12345 is shown as 123.45.
    return *mc == 1 ? lines / 100.0 : lines;
}

// An offset read before its conversion was known is shown again once it is.
void CQvxGuiTavroCommutationFeedbackConfigPpg::RefreshOnNewGain()
{
    // The two tach offset edits are reformatted with %0.1f when the millivolt conversion changes,
    // remembered in m_offsetGain.
    CCommutationPageTools::RefreshOnNewGain(*this, GPD_AMPTOENGIOMILIVOLTS_INPUT, m_offsetGain,
                                            {&m_edits[kTachOffsetWork], &m_edits[kTachOffsetDrive]}, "%0.1f");
}

void CQvxGuiTavroCommutationFeedbackConfigPpg::ProcessResponses()
{
    CGuiUpdatePpg::ProcessResponses();
    // Runs after the base processing so any offset just read is shown in the new conversion.
    RefreshOnNewGain();
    if (m_mc.HasChanged(1))
        if (const std::optional<int> mc = QueryValue(m_mc))
            SetLinesLabels(0, *mc, 1);
    if (m_outputWord.HasChanged(1))
        ShowOutputWord();
    LONG raw = 0;
    // A new lines reply refills the divisor choices from the raw count and lets CustomPoll take
    // the drive's lines into the working field once.
    if (m_lines.HasChanged(1) && m_lines.GetValue(raw)) {
        RefillDivisorChoices(static_cast<long long>(static_cast<DWORD>(raw)));
        m_takeDriveLines = 1;
    }
    if (m_hardware.HasChanged(1))
        if (const std::optional<int> hardware = QueryValue(m_hardware)) {
            // Hardware bit 0x200 enables the divider and EZ controls together; the output reverse
            // controls stay disabled and the tach gain controls enabled, whatever the word.
            const bool divider = (*hardware & 0x200) != 0;
            for (int id : {IDC_CFBK_DIVISOR_LABEL, IDC_CFBK_EZ_WORK_LABEL, IDC_CFBK_EZ_DRIVE_LABEL, IDC_CFBK_DIVISOR,
                           IDC_CFBK_EZ_MODE, IDC_CFBK_EZ_DRIVE})
                if (CWnd* control = GetDlgItem(id))
                    control->EnableWindow(divider);
            for (int id : {IDC_CFBK_OUTPUT_REVERSE_LABEL, IDC_CFBK_OUTPUT_REVERSE_WORK, IDC_CFBK_OUTPUT_REVERSE_DRIVE})
                if (CWnd* control = GetDlgItem(id))
                    control->EnableWindow(FALSE);
            for (int id : {IDC_CFBK_TACH_GAIN_WORK, IDC_CFBK_TACH_GAIN_SPIN})
                if (CWnd* control = GetDlgItem(id))
                    control->EnableWindow(TRUE);
            // Reshown after the enables change, since ShowOutputWord shows divisor 1 and EZ mode 0
            // for a disabled combo.
            ShowOutputWord();
        }
    if (m_itc.HasChanged(1))
        if (const std::optional<int> itc = QueryValue(m_itc)) {
            // The interpolation register value is taken as bits; a value with no line count leaves
            // the combo without a selection and shows ERROR in the drive column.
            SelectLineCount(*itc);
            const std::optional<int> count = CFeedbackConfigLayout::LineCountForBits(*itc);
            CString text;
            if (count)
                text.Format("%d", *count);
            SetDlgItemText(IDC_CFBK_LINE_COUNTS_DRIVE, count ? text : CString("ERROR"));
        }
    if (m_absProtocol.HasChanged(1)) {
        const std::optional<int> protocol = QueryValue(m_absProtocol);
        // Only protocols 0 to 2 have combo entries; any other reply clears the choice and shows
        // ERROR.
        if (protocol && *protocol >= 0 && *protocol <= 2) {
            m_protocolCombo.SetCurSel(*protocol);
            SetDlgItemText(IDC_CFBK_PROTOCOL_DRIVE, CFeedbackConfigLayout::ProtocolName(*protocol));
        } else {
            m_protocolCombo.SetCurSel(-1);
            SetDlgItemText(IDC_CFBK_PROTOCOL_DRIVE, "ERROR");
        }
        // Rerun after every protocol reply, since protocol 2 forces align bits to 0.
        ApplyProtocolRule();
    }
}

// ---------------------------------------------------------------------------
void CQvxGuiTavroCommutationFeedbackConfigPpg::ArrangeFeedbackPage(int feedbackMask, int motorType)
{
    // Called by the sheet, possibly before this page's window exists; then nothing is arranged.
    if (!GetSafeHwnd())
        return;
    const std::optional<double> firmware = m_sheetOwner->GetFirmwareVersion();
    // Resolver settings count as supported only when the firmware version is known and not below
    // the unlock version.
    const bool resolverSupported = firmware && AppFunctionUnlockVersion("ResolverFeedbackSettings") <= *firmware;
    const FeedbackLayoutResult layout = CFeedbackConfigLayout::Arrange(feedbackMask, motorType, resolverSupported);
    // Each column is cleared, then given the layout's groups and stacked from the top, so groups
    // shown for an earlier feedback do not linger.
    m_left.HideAllGroups();
    m_left.ClearShownGroups();
    for (int group : layout.leftGroups)
        m_left.AddShownGroup(group);
    m_left.ShowGroupsStacked(10, 10);
    m_right.HideAllGroups();
    m_right.ClearShownGroups();
    for (int group : layout.rightGroups)
        m_right.AddShownGroup(group);
    // The rects are read before the right column is stacked. With page.right 600, sin/cos group
    // 300 to 580 and encoder left 10, the right column starts at 300 + 20 - 10 = 310.
    CRect sinCos, encoder, page;
    GetClientRect(&page);
    if (m_right.GetGroupRect(10, sinCos) && m_left.GetGroupRect(8, encoder))
        m_right.ShowGroupsStacked(sinCos.left + (page.right - sinCos.right) - encoder.left, 10);
    SetWritable(m_edits[kSimBitsWork], layout.simulatedBitsWritable);
    SetWritable(m_edits[kInterpolationWork], layout.interpolationWritable);
    // All three fault groups write one register bit, so only the group for the layout's fault
    // writer stays writable; the others get kNoSend.
    CCommutationPageTools::SetWritable(m_faultGroup, layout.faultWriter == kFaultWriterEncoder, kNoSend, false);
    CCommutationPageTools::SetWritable(m_absFaultGroup, layout.faultWriter == kFaultWriterAbsEncoder, kNoSend, false);
    CCommutationPageTools::SetWritable(m_resolverFaultGroup, layout.faultWriter == kFaultWriterResolver, kNoSend,
                                       false);
    // A calibration window open for a feedback that no longer shows calibration is closed.
    if (!layout.calibrationShown)
        m_calibration.Close();
    Invalidate();
}

void CQvxGuiTavroCommutationFeedbackConfigPpg::SetWritable(CQvxGuiControl& control, bool writable)
{
    CCommutationPageTools::SetWritable(control, writable, kNoSend);
}

// Lines are whole; a linear resolution is whole hundredths of a micrometre.
CQvxGuiTavroCommutationFeedbackConfigPpg::LinesUnits CQvxGuiTavroCommutationFeedbackConfigPpg::LinesUnitsOf(int kind)
{
    // Linear: shown value 0.01 to 21474836.47 at 100 raw units each, so the top end is 2147483647
    // raw.
    if (kind == 1)
        return {0.01, 21474836.47, 100, "%0.2f"};
    // Rotary: whole lines, 1 to 2147483647, one raw unit each.
    return {1, 2147483647, 1, "%0.0f"};
}

void CQvxGuiTavroCommutationFeedbackConfigPpg::SetLinesLabels(int remember, int kind, int setDriveFormat)
{
    // Any kind other than 1 is treated as rotary.
    const bool linear = kind == 1;
    const char* label = linear ? "Resolution (um)" : "Lines per Revolution";
    const char* format = LinesUnitsOf(kind).format;
    SetDlgItemText(IDC_CFBK_LINES_LABEL, label);
    CQvxGuiEditCtrl& work = m_edits[kLinesWork];
    work.SetControlName(label);
    work.SetDisplayFormat(format, 0);
    work.SetValueScale(LinesUnitsOf(kind).perShown);
    work.SetLimits(LinesUnitsOf(kind).low, LinesUnitsOf(kind).high);
    // The drive column's format changes only when asked; its value is still read and converted in
    // CustomPoll.
    if (setDriveFormat)
        m_edits[kLinesDrive].SetDisplayFormat(format, 1);
    const int newKind = linear ? 1 : 0;
    // Without remember the divisor list is refilled from zero; with it, each kind keeps its own
    // last entry across a switch.
    if (!remember) {
        RefillDivisorChoices(0);
    } else if (m_shownKind != newKind) {
        (m_shownKind == 1 ? m_linearResolution : m_rotaryLines) = work.GetEnteredValue();
        const double value = newKind == 1 ? m_linearResolution : m_rotaryLines;
        CString text;
        text.Format(format, value);
        work.SetValueText(text);
        // The refilled divisor list is reckoned in raw units: a linear 123.45 becomes 12345.
        RefillDivisorChoices(static_cast<long long>(RoundToNearestUnit(value * LinesUnitsOf(newKind).perShown)));
    }
    m_shownKind = newKind;
}

// Lines whose commutation counts the drive cannot hold with the working poles are not taken: the
// field keeps what it had and says why, at entry rather than at the send.
void CQvxGuiTavroCommutationFeedbackConfigPpg::KeepLinesThatFit(CEntryConversion::Taken& taken)
{
    // Returns without checking while the motor kind is unknown (negative) or the working poles
    // cannot be read.
    CQvxGuiEditCtrl& edit = m_edits[kLinesWork];
    double poles = 0;
    const int kind = m_sheetOwner->GetLinearOrRotary();
    if (kind < 0 || !m_sheetOwner->GetConfigPage().GetWorkingPoles(poles))
        return;
    // An empty reason from Unheld means the counts fit and the entry is taken as typed; a failed
    // count computation also lets it through.
    const std::optional<CommutationCounts> counts = CCommutationSheetCalc::ComputeCounts(kind, poles, taken.shown);
    const CString why = counts ? CCommutationSheetCalc::Unheld(*counts) : CString();
    if (why.IsEmpty())
        return;
    // The value the field already held is what it keeps, named in the message with the poles and
    // the refused entry.
    const double kept = edit.GetConvertedValue();
    const CString format = LinesUnitsOf(kind).format;
    taken.message.Format("\"%s\" keeps %s: with \"%s\" %.0f and \"%s\" %s, %s", edit.GetControlName().GetString(),
                         CEntryConversion::Format(format, kept).GetString(),
                         m_sheetOwner->GetConfigPage().PolesEdit().GetControlName().GetString(), poles,
                         edit.GetControlName().GetString(), CEntryConversion::Format(format, taken.shown).GetString(),
                         why.GetString());
    // The taken value is replaced in both units, shown and raw, and marked changed so the field
    // shows the kept value.
    taken.shown = kept;
    // Raw value: kept times 100 for a linear motor, kept itself for a rotary one.
    taken.drive = kept * LinesUnitsOf(kind).perShown;
    taken.changed = true;
}

bool CQvxGuiTavroCommutationFeedbackConfigPpg::GetWorkingLines(double& lines)
{
    CString text;
    // Reads the window text, not the converted value, so an entry not yet committed is seen too.
    if (!m_edits[kLinesWork].GetSafeHwnd())
        return false;
    m_edits[kLinesWork].GetWindowText(text);
    // A slip gives no lines: counts are never reckoned from the value shown before it.
    return ReadTypedNumber(text, lines);
}

void CQvxGuiTavroCommutationFeedbackConfigPpg::RefillDivisorChoices(long long lines)
{
    if (!m_divisorCombo.GetSafeHwnd())
        return;
    // The divisor chosen before the refill is remembered by its item data, 0 when none was chosen.
    const int selected = m_divisorCombo.GetCurSel();
    const int previous = selected < 0 ? 0 : static_cast<int>(m_divisorCombo.GetItemData(selected));
    m_divisorCombo.ResetContent();
    int keep = -1;
    // Each divisor's number is both its text and its item data, which ShowOutputWord and SendGroup
    // rely on.
    for (int divisor : CFeedbackConfigLayout::DivisorChoices(lines)) {
        CString text;
        text.Format("%d", divisor);
        const int index = m_divisorCombo.AddString(text);
        m_divisorCombo.SetItemData(index, divisor);
        if (divisor == previous)
            keep = index;
    }
    // A divisor the new lines do not allow is not replaced by another no one chose: the
    // choice stays empty and Send asks for one.
    m_divisorCombo.SetCurSel(keep);
}

void CQvxGuiTavroCommutationFeedbackConfigPpg::ShowOutputWord()
{
    const std::optional<int> word = QueryValue(m_outputWord);
    if (!word)
        return;
    const EncoderOutputWord decoded = CFeedbackConfigLayout::DecodeOutputWord(*word);
    // A disabled combo is shown as divisor 1 and EZ mode 0, not as what the word holds.
    const int divisor = m_divisorCombo.IsWindowEnabled() ? decoded.divisor : 1;
    const int ezMode = m_ezCombo.IsWindowEnabled() ? decoded.ezMode : 0;
    int index = -1;
    // A divisor missing from the current choices leaves no selection (index -1).
    for (int i = 0; i < m_divisorCombo.GetCount(); ++i)
        if (static_cast<int>(m_divisorCombo.GetItemData(i)) == divisor)
            index = i;
    m_divisorCombo.SetCurSel(index);
    CString text;
    text.Format("%d", divisor);
    SetDlgItemText(IDC_CFBK_DIVISOR_DRIVE, text);
    // EZ modes above 4 have no combo entry and leave it unselected.
    m_ezCombo.SetCurSel(ezMode <= 4 ? ezMode : -1);
    SetDlgItemText(IDC_CFBK_EZ_DRIVE, CFeedbackConfigLayout::EzModeName(ezMode));
    for (int id : {IDC_CFBK_OUTPUT_REVERSE_WORK, IDC_CFBK_OUTPUT_REVERSE_DRIVE})
        CheckDlgButton(id, decoded.reverse ? BST_CHECKED : BST_UNCHECKED);
}

void CQvxGuiTavroCommutationFeedbackConfigPpg::ApplyProtocolRule()
{
    CWnd* align = GetDlgItem(IDC_CFBK_ALIGN_WORK);
    if (!align)
        return;
    const int index = m_protocolCombo.GetCurSel();
    // The check uses the item data of the selection, so protocol 2 forces align bits to 0 whatever
    // the entry text.
    if (index >= 0 && static_cast<int>(m_protocolCombo.GetItemData(index)) == 2) {
        if (m_edits[kAlignWork].GetEnteredValue() != 0)
            m_edits[kAlignWork].SetValueText("0");
        align->EnableWindow(FALSE);
    } else {
        align->EnableWindow(TRUE);
    }
}

void CQvxGuiTavroCommutationFeedbackConfigPpg::EnableAbsoluteEncoderFields(int enable)
{
    CQvxGuiControl* controls[] = {&m_edits[kSingleWork], &m_edits[kSingleDrive], &m_edits[kMultiWork],
                                  &m_edits[kMultiDrive],  &m_edits[kClockWork],  &m_edits[kClockDrive],
                                  &m_edits[kAlignWork],  &m_edits[kAlignDrive],  &m_edits[kCdsWork],
                                  &m_edits[kCdsDrive],   &m_absFaultWork,        &m_absFaultDrive};
    for (CQvxGuiControl* control : controls) {
        // Modified flags are cleared so fields turned off or on do not count as pending entries.
        control->SetModified(0);
        control->EnablePolling(enable);
    }
    // Only the working fields become editable; the drive fields and the drive fault box stay as
    // bound.
    for (EditIndex index : {kSingleWork, kMultiWork, kClockWork, kAlignWork, kCdsWork})
        m_edits[index].SetReadOnly(!enable);
    m_absFaultWork.EnableWindow(enable);
    m_absFieldsEnabled = enable;
    const int drive = GetDrive();
    // The packed-word queries run only while the fields are enabled and a drive is chosen;
    // otherwise they are cancelled so no stale word is unpacked.
    if (enable && drive != -1) {
        const BYTE address = static_cast<BYTE>(drive);
        m_absBits.QueryWithArgument(address, kAbsEncCode, kAbsEncIndexCode, 4, 0);
        m_absProtocol.QueryWithArgument(address, kAbsEncCode, kAbsEncIndexCode, 3, 0);
        m_absShifts.QueryWithArgument(address, kAbsEncCode, kAbsEncIndexCode, 5, 0);
    } else {
        for (CDmQueryVar* query : {&m_absBits, &m_absProtocol, &m_absShifts})
            query->Cancel();
    }
}

void CQvxGuiTavroCommutationFeedbackConfigPpg::SelectLineCount(int bits)
{
    // Set while the selection is changed from code so OnLineCountChanged does not write it back
    // into the simulated bits field.
    m_fillingCombo = 1;
    int index = -1;
    for (int i = 0; i < m_lineCountCombo.GetCount(); ++i)
        if (static_cast<int>(m_lineCountCombo.GetItemData(i)) == bits)
            index = i;
    m_lineCountCombo.SetCurSel(index);
    m_fillingCombo = 0;
}

bool CQvxGuiTavroCommutationFeedbackConfigPpg::IsShownAndEnabled(int id) const
{
    const CWnd* control = GetDlgItem(id);
    // A control counts only when it exists, lies in a shown group of either column and is enabled.
    return control && (m_left.IsControlInShownGroup(id) || m_right.IsControlInShownGroup(id)) &&
           control->IsWindowEnabled();
}

// ---------------------------------------------------------------------------
int CQvxGuiTavroCommutationFeedbackConfigPpg::GetPendingChangesState(int ignored)
{
    // Returns 2 while the page has no window; 1 when a shown, enabled combo's text differs from a
    // drive column already read; otherwise the base answer.
    if (!GetSafeHwnd())
        return 2;
    CString working, drive;
    if (IsShownAndEnabled(IDC_CFBK_DIVISOR)) {
        m_divisorCombo.GetWindowText(working);
        GetDlgItemText(IDC_CFBK_DIVISOR_DRIVE, drive);
        if (!drive.IsEmpty() && working != drive)
            return 1;
    }
    const std::pair<CComboBox*, int> texts[] = {{&m_ezCombo, IDC_CFBK_EZ_DRIVE},
                                                {&m_protocolCombo, IDC_CFBK_PROTOCOL_DRIVE}};
    for (const auto& [combo, driveId] : texts)
        if (IsShownAndEnabled(combo->GetDlgCtrlID())) {
            combo->GetWindowText(working);
            GetDlgItemText(driveId, drive);
            // An empty drive column has not been read yet.
            if (!drive.IsEmpty() && working != drive)
                return 1;
        }
    // With the combos matching, the bound fields decide.
    return CGuiUpdatePpg::GetPendingChangesState(ignored);
}

bool CQvxGuiTavroCommutationFeedbackConfigPpg::OutputWordChosen()
{
    // Only a shown, enabled combo must have a choice; each missing one is reported in its own
    // message.
    if (IsShownAndEnabled(IDC_CFBK_DIVISOR) && m_divisorCombo.GetCurSel() < 0) {
        CGuiUpdateItem::MessageBox("Please select an encoder divisor", MB_OK, 0, IDOK);
        return false;
    }
    if (IsShownAndEnabled(IDC_CFBK_EZ_MODE) && m_ezCombo.GetCurSel() < 0) {
        CGuiUpdateItem::MessageBox("Please select an EZ Out mode", MB_OK, 0, IDOK);
        return false;
    }
    return true;
}

int CQvxGuiTavroCommutationFeedbackConfigPpg::SendGroup(int group)
{
    // The bound fields go whatever the combos hold: an unpicked combo stops only its own word.
    // A refused entry stops the page's words too.
    if (!CGuiUpdatePpg::SendGroup(group))
        return 0;
    if (!OutputWordChosen())
        return 0;
    const BYTE address = static_cast<BYTE>(GetDrive());
    // A shown protocol combo with no choice stops the send before the output word, with no
    // message.
    if (IsShownAndEnabled(IDC_CFBK_PROTOCOL)) {
        if (m_protocolCombo.GetCurSel() < 0)
            return 0;
        // The protocol goes out as index 3 of the absolute encoder register.
        SendCommandWithArgument(address, kAbsEncCode, static_cast<LONG>(m_protocolCombo.GetItemData(m_protocolCombo.GetCurSel())),
                                kAbsEncIndexCode, 3);
    }
    // Bits the page does not offer keep what the drive holds; unread, the word is not written.
    const std::optional<int> lastRead = QueryValue(m_outputWord);
    if (!lastRead)
        return 1;
    // Combos that are hidden or disabled stay empty here, and ComposeOutputWord is given the last
    // read word for their bits.
    std::optional<int> divisor, ezMode;
    if (IsShownAndEnabled(IDC_CFBK_DIVISOR))
        divisor = static_cast<int>(m_divisorCombo.GetItemData(m_divisorCombo.GetCurSel()));
    if (IsShownAndEnabled(IDC_CFBK_EZ_MODE))
        ezMode = static_cast<int>(m_ezCombo.GetItemData(m_ezCombo.GetCurSel()));
    // OutputWordChosen has ensured any shown, enabled combo has a selection, so the item data read
    // above is valid.
    const int word = CFeedbackConfigLayout::ComposeOutputWord(*lastRead, divisor, ezMode);
    const int sent = SendCommand(address, kOutputWordCode, word);
    // The word is read again so the drive column shows what the drive now holds.
    m_outputWord.Query(address, kOutputWordCode, 0, kOnceFlags);
    return sent > 0 ? 1 : 0;
}

// ---------------------------------------------------------------------------
int CQvxGuiTavroCommutationFeedbackConfigPpg::CustomPoll(int id, double& value, CWnd* /*control*/)
{
    LONG word = 0;
    switch (id) {
    case kLinesShow: {
        CQvxGuiEditCtrl& edit = m_edits[kLinesWork];
        // An entry not yet sent stays as typed.
        if (edit.IsModified()) {
            edit.m_flags |= kCtrlNeverRewrite;
            return 2;
        }
        edit.m_flags &= ~kCtrlNeverRewrite;
        // With the motor kind unknown the value cannot be converted and 0 is returned.
        if (m_sheetOwner->GetLinearOrRotary() < 0)
            return 0;
        // Between replies the working field keeps its value (2); it takes the drive's lines only
        // once after each new lines reply.
        if (!m_takeDriveLines)
            return 2;
        const std::optional<double> lines = DriveLines();
        if (!lines)
            return 0;
        // Cleared before returning so the next poll does not overwrite an entry with the same
        // drive value.
        m_takeDriveLines = 0;
        value = *lines;
        return 3;
    }
    case kLinesDriveShow: {
        const std::optional<double> lines = DriveLines();
        if (!lines)
            return 0;
        value = *lines;
        return 1;
    }
    case kAlignShow:
    case kCdsShow:
        if (!m_absBits.GetValue(word))
            return 0;
        // Both fields unpack the same index 4 word; the position and velocity shifts likewise
        // share the index 5 word.
        value = id == kAlignShow ? CFeedbackConfigLayout::AlignBits(word) : CFeedbackConfigLayout::CdsBits(word);
        return 1;
    case kPositionShow:
    case kVelocityShow:
        if (!m_absShifts.GetValue(word))
            return 0;
        value = id == kPositionShow ? CFeedbackConfigLayout::PositionShift(word)
                                    : CFeedbackConfigLayout::VelocityShift(word);
        return 1;
    default:
        return 0;
    }
}

void CQvxGuiTavroCommutationFeedbackConfigPpg::OnFieldEntered(int id)
{
    int bits = 0;
    // An entered bit count also selects the matching line count in the combo.
    if (id == IDC_CFBK_SIMBITS_WORK && m_edits[kSimBitsWork].GetIntValue(bits))
        SelectLineCount(bits);
    if (id != IDC_CFBK_LINES_WORK)
        return;
    int count = 0;
    // The divisor list is refilled from the entered whole value.
    if (m_edits[kLinesWork].GetIntValue(count))
        RefillDivisorChoices(count);
    // The config page is told only for a modified entry, since the lines change what its phase
    // lead converts to.
    if (m_edits[kLinesWork].IsModified())
        m_sheetOwner->GetConfigPage().FollowNewLines(m_edits[kLinesWork].GetControlName());
}

int CQvxGuiTavroCommutationFeedbackConfigPpg::CustomSend(int id, double value, CWnd* /*control*/)
{
    // Sends go to the page's current drive address.
    const BYTE address = static_cast<BYTE>(GetDrive());
    switch (id) {
    case 1: {
        const int kind = m_sheetOwner->GetLinearOrRotary();
        if (kind < 0 || !std::isfinite(value))
            return 0;
        // The raw count is rounded after scaling: a linear 123.456 gives 12345.6, sent as 12346.
        const double raw = RoundToNearestUnit(kind == 1 ? value * 100 : value);
        // A raw count outside the unsigned 32-bit range, or a non-finite value, is refused with 0
        // and nothing is sent.
        if (raw < 0 || raw > 4294967295.0)
            return 0;
        SendCommand(address, kLinesCode, static_cast<LONG>(static_cast<DWORD>(raw)));
        // Re-queried so the drive column and the divisor choices follow the new count.
        m_lines.Query(address, kLinesCode, 0, kOnceFlags);
        return 1;
    }
    case kAlignSend:
    case kCdsSend: {
        // Align and CDS share the index 4 word, so both working values are packed together
        // whichever field triggered the send.
        const int bits = CFeedbackConfigLayout::PackBits(static_cast<int>(m_edits[kCdsWork].GetEnteredValue()),
                                                         static_cast<int>(m_edits[kAlignWork].GetEnteredValue()));
        SendCommandWithArgument(address, kAbsEncCode, bits, kAbsEncIndexCode, 4);
        return 1;
    }
    case kShiftsSend: {
        // Both shifts are packed together into the index 5 word.
        const int shifts =
            CFeedbackConfigLayout::PackShifts(static_cast<int>(m_edits[kPositionShiftWork].GetEnteredValue()),
                                              static_cast<int>(m_edits[kVelocityShiftWork].GetEnteredValue()));
        SendCommandWithArgument(address, kAbsEncCode, shifts, kAbsEncIndexCode, 5);
        return 1;
    }
    // Ids with nothing to write here, including 6 and kNoSend, report success so the send goes on.
    case 2:
    case 3:
    case 6:
    case kNoSend:
        return 1;
    default:
        return 0;
    }
}

// ---------------------------------------------------------------------------
void CQvxGuiTavroCommutationFeedbackConfigPpg::PostOutputChanged()
{
    // Posted, not sent, so the parent handles it after the combo's own notification has finished.
    if (CWnd* parent = GetParent())
        parent->PostMessage(kOutputChangedMessage, reinterpret_cast<WPARAM>(this));
}

void CQvxGuiTavroCommutationFeedbackConfigPpg::OnOutputChoice()
{
    PostOutputChanged();
}

void CQvxGuiTavroCommutationFeedbackConfigPpg::OnProtocolChanged()
{
    ApplyProtocolRule();
    PostOutputChanged();
}

void CQvxGuiTavroCommutationFeedbackConfigPpg::OnLineCountChanged()
{
    // Ignored while SelectLineCount sets the selection from code.
    if (m_fillingCombo)
        return;
    const int index = m_lineCountCombo.GetCurSel();
    if (index < 0)
        return;
    CString text;
    text.Format("%d", static_cast<int>(m_lineCountCombo.GetItemData(index)));
    m_edits[kSimBitsWork].SetWindowText(text);
    // The bits are committed as an entry and marked modified so the simulated bits field is sent
    // with the page.
    m_edits[kSimBitsWork].CommitEntry();
    m_edits[kSimBitsWork].SetModified(1);
    PostOutputChanged();
}

void CQvxGuiTavroCommutationFeedbackConfigPpg::OnAdditional()
{
    m_sheetOwner->ShowAdditionalCalculations();
}

void CQvxGuiTavroCommutationFeedbackConfigPpg::BindAbsEncRecordset(CQvxDatabaseRecordset* recordset)
{
    // Database field names for the working absolute encoder edits; a record picked from the
    // recordset fills these edits.
    const std::pair<EditIndex, const char*> fields[] = {{kSingleWork, "SingleTurn"}, {kMultiWork, "MultiTurn"},
                                                        {kClockWork, "Frequency"},   {kAlignWork, "AlignBits"},
                                                        {kCdsWork, "CDSBits"}};
    for (const auto& [index, name] : fields)
        m_edits[index].BindRecordsetField(recordset, name);
    SetRecordset(recordset);
}

void CQvxGuiTavroCommutationFeedbackConfigPpg::OnPopulate()
{
    CQvxDatabaseRecordset* recordset = m_sheetOwner->GetAbsEncRecordset();
    if (!recordset) {
        CGuiUpdateItem::MessageBox("Internal database error.", MB_OK, 0, IDOK);
        return;
    }
    CSelectAbsEncFromDbDlg dialog(this);
    dialog.m_recordset = recordset;
    if (dialog.DoModal() != IDOK)
        return;
    CString message;
    // The recordset is narrowed to the chosen manufacturer before the model is searched.
    recordset->Requery(nullptr, "Manufacturer", dialog.m_manufacturer);
    // A found model notifies the bound clients so its values fill the fields; otherwise a message
    // is kept for after the filter is cleared.
    if (recordset->FindFirst("Model", dialog.m_model))
        recordset->NotifyClientsRefresh();
    else
        message = "Could not find selected encoder in database.";
    // The filter is cleared whether or not the model was found.
    recordset->Requery(nullptr, "", "");
    if (!message.IsEmpty())
        CGuiUpdateItem::MessageBox(message, MB_OK, 0, IDOK);
}

void CQvxGuiTavroCommutationFeedbackConfigPpg::OnRefresh()
{
    CQvxDatabaseRecordset* recordset = GetRecordset();
    CString protocol;
    if (!recordset || !recordset->GetCurrentRecord() || !recordset->GetFieldValue("Protocol", FALSE, protocol))
        return;
    int found = -1;
    // An empty protocol field matches nothing and leaves the combo unselected.
    for (int i = 0; i < m_protocolCombo.GetCount() && found < 0 && !protocol.IsEmpty(); ++i) {
        CString text;
        m_protocolCombo.GetLBText(i, text);
        // The record's protocol matches a combo entry whose text starts with it, ignoring case.
        if (text.Left(protocol.GetLength()).CompareNoCase(protocol) == 0)
            found = i;
    }
    // The protocol rule is rerun so a populated protocol 2 also forces align bits to 0.
    m_protocolCombo.SetCurSel(found);
    ApplyProtocolRule();
}

void CQvxGuiTavroCommutationFeedbackConfigPpg::StepEdit(NMHDR* header, LRESULT* result, int index)
{
    // Only these five edits have spin rules; a spin for any other index changes nothing.
    const SpinStep steps[] = {{kTachScaleWork, -100, 100, 0.1, "%0.2f"},
                              {kTachGainWork, 0, 100, 1, "%0.2f"},
                              {kTachOffsetWork, -100, 100, 1, "%0.1f"},
                              {kPositionShiftWork, 0, 31, 1, "%0.0f"},
                              {kVelocityShiftWork, 0, 31, 1, "%0.0f"}};
    *result = 1;  // the field keeps the value, not the spin
    const auto* change = reinterpret_cast<const NMUPDOWN*>(header);
    for (const SpinStep& step : steps) {
        if (step.edit != index)
            continue;
        CQvxGuiEditCtrl& edit = m_edits[index];
        // Each click moves the entered value by iDelta steps and clamps it: tach scale 1.00 with
        // one up click becomes 1.10, and never passes 100.
        const double value = std::clamp(edit.GetEnteredValue() + change->iDelta * step.step, step.low, step.high);
        CString text;
        text.Format(step.format, value);
        edit.SetValueText(text);
    }
}
