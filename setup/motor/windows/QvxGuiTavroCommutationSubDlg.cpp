/*
 * Keeps the motor-type radios, feedback boxes and linear/rotary radios in step with both the
 * drive's CIM, MFT and MC replies and the user's clicks. StartQueries asks for those registers
 * plus PSF and the hardware word. The sheet's tick then calls Update, which applies pending user
 * changes, takes in new replies, recomputes which boxes are available and rearranges the
 * configuration and feedback pages. m_choicePicked and m_kindPicked hold an unsent user choice so
 * read-backs leave it standing, until ChoicesSent or another drive clears them. m_rememberedMask
 * keeps, for each motor type 1 to 4, the boxes last shown for it, -1 until one is stored.
 */
#include "setup/motor/windows/QvxGuiTavroCommutationSubDlg.h"

#include "distribution/parameters/GlobalParameterKinds.h"
#include "framework/GuiAppServices.h"
#include "platform/ui/Button.h"
#include "setup/motor/CommutationConfigLayout.h"
#include "setup/motor/CommutationSheetCalc.h"
#include "setup/motor/windows/QvxGuiTavroCommutationConfigPpg.h"
#include "setup/motor/windows/QvxGuiTavroCommutationFeedbackConfigPpg.h"
#include "setup/motor/windows/QvxGuiTavroCommutationSheet.h"

BEGIN_MESSAGE_MAP(CQvxGuiTavroCommutationSubDlg, CDialog)
    ON_BN_CLICKED(IDC_CSUB_QUADRATURE, &CQvxGuiTavroCommutationSubDlg::OnQuadrature)
    ON_BN_CLICKED(IDC_CSUB_SINCOS, &CQvxGuiTavroCommutationSubDlg::OnSinCos)
    ON_BN_CLICKED(IDC_CSUB_RESOLVER, &CQvxGuiTavroCommutationSubDlg::OnResolver)
    ON_BN_CLICKED(IDC_CSUB_ABS_ENCODER, &CQvxGuiTavroCommutationSubDlg::OnAbsEncoder)
    ON_BN_CLICKED(IDC_CSUB_HALL, &CQvxGuiTavroCommutationSubDlg::OnHall)
    ON_BN_CLICKED(IDC_CSUB_TACH, &CQvxGuiTavroCommutationSubDlg::OnTach)
    ON_BN_CLICKED(IDC_CSUB_TWO_PHASE, &CQvxGuiTavroCommutationSubDlg::OnTwoPhase)
    ON_BN_CLICKED(IDC_CSUB_BRUSH, &CQvxGuiTavroCommutationSubDlg::OnBrush)
    ON_BN_CLICKED(IDC_CSUB_BRUSHLESS, &CQvxGuiTavroCommutationSubDlg::OnBrushless)
    ON_BN_CLICKED(IDC_CSUB_INDUCTION, &CQvxGuiTavroCommutationSubDlg::OnInduction)
    ON_BN_CLICKED(IDC_CSUB_LINEAR_WORK, &CQvxGuiTavroCommutationSubDlg::OnLinearWork)
    ON_BN_CLICKED(IDC_CSUB_ROTARY_WORK, &CQvxGuiTavroCommutationSubDlg::OnRotaryWork)
END_MESSAGE_MAP()

namespace {
// Register codes and the hardware-word index used by the queries below. kOnceFlags goes with the
// CIM, MFT and MC queries, which RequeryDrive asks for again after a send.
constexpr WORD kCimCode = 3373;
constexpr WORD kMftCode = 13524;
constexpr WORD kPsfCode = 16998;
constexpr WORD kMcCode = 419;
constexpr WORD kHardwareCode = 13452;
constexpr WORD kHardwareIndexCode = 13449;
constexpr WORD kHardwareIndex = 14;
constexpr BYTE kOnceFlags = 0x60;

struct FeedbackBox {
    int id;
    int bit;
};
// Each feedback checkbox with its bit in the feedback mask. GetFeedbackMask, SetFeedbackBoxes,
// BitOfBox, PickFeedback and UpdateAvailability all walk this table.
constexpr FeedbackBox kBoxes[] = {
    {IDC_CSUB_QUADRATURE, kFeedbackQuadrature}, {IDC_CSUB_SINCOS, kFeedbackSinCos},
    {IDC_CSUB_RESOLVER, kFeedbackResolver},     {IDC_CSUB_ABS_ENCODER, kFeedbackAbsEncoder},
    {IDC_CSUB_TACH, kFeedbackTach},             {IDC_CSUB_HALL, kFeedbackHall},
};
// Motor-type radios in type order: index i is type i + 1, so OnTwoPhase gives 1 and OnInduction
// gives 4.
constexpr int kTypeRadios[] = {IDC_CSUB_TWO_PHASE, IDC_CSUB_BRUSH, IDC_CSUB_BRUSHLESS, IDC_CSUB_INDUCTION};

// Returns 0 for an id not in kBoxes, and OnFeedbackBox then passes that 0 as the new bit.
int BitOfBox(int id)
{
    for (const FeedbackBox& box : kBoxes)
        if (box.id == id)
            return box.bit;
    return 0;
}
}  // namespace

CQvxGuiTavroCommutationSubDlg::CQvxGuiTavroCommutationSubDlg(CQvxGuiTavroCommutationSheet* sheet)
    : CDialog(IDD, nullptr), m_sheet(sheet)
{
}

CQvxGuiTavroCommutationSubDlg::~CQvxGuiTavroCommutationSubDlg()
{
    // Cancels all five queries before the panel's members go away.
    CancelQueries();
}

BOOL CQvxGuiTavroCommutationSubDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    UpdateAvailability();
    return TRUE;
}

void CQvxGuiTavroCommutationSubDlg::RequeryDrive(int drive)
{
    const BYTE address = static_cast<BYTE>(drive);
    // CIM, MFT and MC are asked with kOnceFlags and period 0. After a send only this runs, so the
    // user-choice flags and the shown values stay as they were.
    m_cim.Query(address, kCimCode, 0, kOnceFlags);
    m_mft.Query(address, kMftCode, 0, kOnceFlags);
    m_mc.Query(address, kMcCode, 0, kOnceFlags);
}

void CQvxGuiTavroCommutationSubDlg::StartQueries(int drive)
{
    RequeryDrive(drive);
    const BYTE address = static_cast<BYTE>(drive);
    // PSF, whose value ShowPosition displays, is asked with a period of 100. The hardware word is
    // read with kHardwareIndexCode and kHardwareIndex as its argument.
    m_psf.Query(address, kPsfCode, 100, 0);
    m_hardware.QueryWithArgument(address, kHardwareCode, kHardwareIndexCode, kHardwareIndex, 0);
    // Each start clears the pending-change flags and m_kindSet, so GetLinearOrRotary gives -1
    // until an MC reply is shown again.
    m_kindSet = 0;
    m_feedbackChanged = 0;
    m_typeChanged = 0;
    // Queries start again after a child dialog or a reconnection as well; only
    // another drive leaves the user's choices behind.
    if (drive != m_queriedDrive) {
        ChoicesSent();
        m_shownCim.reset();
        m_shownMft.reset();
    }
    m_queriedDrive = drive;
}

void CQvxGuiTavroCommutationSubDlg::ChoicesSent()
{
    m_choicePicked = 0;
    m_kindPicked = 0;
}

void CQvxGuiTavroCommutationSubDlg::CancelQueries()
{
    for (CDmQueryVar* query : {&m_cim, &m_mft, &m_psf, &m_mc, &m_hardware})
        query->Cancel();
}

bool CQvxGuiTavroCommutationSubDlg::HasInitialData() const
{
    // MC and PSF replies are not part of the initial data.
    return m_cim.HasResponse() && m_hardware.HasResponse() && m_mft.HasResponse();
}

std::optional<int> CQvxGuiTavroCommutationSubDlg::GetDriveValue(const CDmQueryVar& query) const
{
    LONG value = 0;
    // When GetValue fails the result is none rather than 0, so callers can tell a missing value
    // from a zero one.
    if (!query.GetValue(value))
        return std::nullopt;
    return static_cast<int>(value);
}

std::optional<int> CQvxGuiTavroCommutationSubDlg::GetHardwareWord() const
{
    return GetDriveValue(m_hardware);
}

int CQvxGuiTavroCommutationSubDlg::GetLinearOrRotary() const
{
    if (!m_kindSet)
        return -1;
    return IsChecked(IDC_CSUB_LINEAR_WORK) ? 1 : 0;
}

int CQvxGuiTavroCommutationSubDlg::GetFeedbackMask() const
{
    int mask = 0;
    for (const FeedbackBox& box : kBoxes)
        if (IsChecked(box.id))
            mask |= box.bit;
    return mask;
}

void CQvxGuiTavroCommutationSubDlg::SetFeedbackBoxes(int mask)
{
    for (const FeedbackBox& box : kBoxes)
        CheckDlgButton(box.id, (mask & box.bit) ? BST_CHECKED : BST_UNCHECKED);
}

// ---------------------------------------------------------------------------
void CQvxGuiTavroCommutationSubDlg::OnFeedbackBox(int id)
{
    const int bit = BitOfBox(id);
    // While the drive is enabled the click is undone: the box is flipped back to its state before
    // the click and no flag is set, so Update neither rearranges pages nor records a choice.
    if (m_sheet->GetEnableBit()) {
        CheckDlgButton(id, IsChecked(id) ? BST_UNCHECKED : BST_CHECKED);
        m_sheet->CGuiUpdateItem::MessageBox("Please DISABLE drive before changing the feedback type.", MB_OK, 0, IDOK);
        return;
    }
    // Only a newly checked box applies exclusions, from the current mask and its bit. Unchecking
    // just leaves the box cleared.
    if (IsChecked(id))
        SetFeedbackBoxes(CCommutationSheetCalc::ApplyExclusions(GetFeedbackMask(), bit));
    m_feedbackChanged = 1;
    m_choicePicked = 1;
}

void CQvxGuiTavroCommutationSubDlg::OnMotorTypeRadio(int type)
{
    // Stores the boxes of the type being left so Update can bring them back when the user returns
    // to it. Type 0, no radio checked, is not stored.
    if (m_currentType >= 1 && m_currentType <= 4)
        m_rememberedMask[m_currentType] = GetFeedbackMask();
    // m_currentType changes here, but the boxes for the new type are set on the next Update tick.
    m_typeChanged = 1;
    m_choicePicked = 1;
    m_currentType = type;
}

void CQvxGuiTavroCommutationSubDlg::OnKindRadio(int linear)
{
    m_kindPicked = 1;
    m_sheet->OnMotorKindChosen(linear);
}

void CQvxGuiTavroCommutationSubDlg::PickMotorType(int type)
{
    // Types outside 1 to 4 are ignored, leaving radios and flags as they were.
    if (type < 1 || type > 4)
        return;
    for (int i = 0; i < 4; ++i)
        CheckDlgButton(kTypeRadios[i], i + 1 == type ? BST_CHECKED : BST_UNCHECKED);
    // Goes the same way as a click, so the pick counts as an unsent choice.
    OnMotorTypeRadio(type);
}

void CQvxGuiTavroCommutationSubDlg::PickMotorKind(int linear)
{
    CheckDlgButton(IDC_CSUB_LINEAR_WORK, linear ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_CSUB_ROTARY_WORK, linear ? BST_UNCHECKED : BST_CHECKED);
    OnKindRadio(linear);
}

void CQvxGuiTavroCommutationSubDlg::PickFeedback(int bit, bool checked)
{
    for (const FeedbackBox& box : kBoxes)
        if (box.bit == bit) {
            CheckDlgButton(box.id, checked ? BST_CHECKED : BST_UNCHECKED);
            // OnFeedbackBox undoes this while the drive is enabled, and applies exclusions when
            // the box is now checked.
            OnFeedbackBox(box.id);
        }
}

// ---------------------------------------------------------------------------
void CQvxGuiTavroCommutationSubDlg::SetTypeFromCim(int cim)
{
    const std::optional<int> type = CCommutationSheetCalc::MotorTypeFromCim(cim);
    // With an unsent user choice, only the drive's type is noted and the radios stay as the user
    // set them.
    if (m_choicePicked) {
        if (type)
            m_driveType = *type;
        return;
    }
    // A CIM that maps to no type leaves the radios unchanged, so the type read back is whatever
    // was checked before, or 0 if none was.
    if (type)
        for (int i = 0; i < 4; ++i)
            CheckDlgButton(kTypeRadios[i], i + 1 == *type ? BST_CHECKED : BST_UNCHECKED);
    m_driveType = ReadTypeFromRadios();
    m_currentType = m_driveType;
}

int CQvxGuiTavroCommutationSubDlg::ReadTypeFromRadios() const
{
    for (int i = 0; i < 4; ++i)
        if (IsChecked(kTypeRadios[i]))
            return i + 1;
    return 0;
}

void CQvxGuiTavroCommutationSubDlg::ShowFeedbackFromDrive(std::optional<int> mask)
{
    // An explicit mask comes first, then the last MFT taken in, then 0. CIM 0 is used when none is
    // known.
    const int mft = mask ? *mask : m_shownMft.value_or(0);
    SetFeedbackBoxes(CCommutationSheetCalc::FeedbackFromDrive(mft, m_shownCim.value_or(0)));
    // Keeps the current type's remembered mask equal to what the drive now shows.
    if (m_currentType >= 1 && m_currentType <= 4)
        m_rememberedMask[m_currentType] = GetFeedbackMask();
}

void CQvxGuiTavroCommutationSubDlg::ShowDriveFeedback()
{
    ShowFeedbackFromDrive(std::nullopt);
}

void CQvxGuiTavroCommutationSubDlg::ShowDriveKind()
{
    const std::optional<int> mc = GetDriveValue(m_mc);
    if (!mc)
        return;
    const bool linear = *mc == 1;
    // The work radios follow MC only while the user has no kind choice waiting. The drive radios
    // always show MC, and DiffersFromDrive compares against them.
    if (!m_kindPicked) {
        CheckDlgButton(IDC_CSUB_LINEAR_WORK, linear ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(IDC_CSUB_ROTARY_WORK, linear ? BST_UNCHECKED : BST_CHECKED);
    }
    CheckDlgButton(IDC_CSUB_LINEAR_DRIVE, linear ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_CSUB_ROTARY_DRIVE, linear ? BST_UNCHECKED : BST_CHECKED);
    m_kindSet = 1;
}

void CQvxGuiTavroCommutationSubDlg::UpdateAvailability()
{
    const double firmware = m_sheet->GetFirmwareVersion().value_or(0.0);
    const bool versionKnown = m_sheet->GetFirmwareVersion().has_value();
    // An unknown firmware version allows the absolute encoder. A known one must be at least the
    // "CommutationAbsEnc" unlock version.
    const bool absEncFirmwareOk = !versionKnown || AppFunctionUnlockVersion("CommutationAbsEnc") <= firmware;
    const int available = CCommutationSheetCalc::AvailableFeedback(m_currentType, GetHardwareWord(), absEncFirmwareOk);
    for (const FeedbackBox& box : kBoxes) {
        const bool on = (available & box.bit) != 0;
        if (CWnd* control = GetDlgItem(box.id))
            control->EnableWindow(on);
        // A box that becomes unavailable is also unchecked, which drops its bit from
        // GetFeedbackMask.
        if (!on)
            CheckDlgButton(box.id, BST_UNCHECKED);
    }
}

void CQvxGuiTavroCommutationSubDlg::ArrangePages(int selectDefault, int takeDriveMethod)
{
    const int mask = GetFeedbackMask();
    // The config page gets the type, both flags and the mask. The feedback page gets the mask and
    // the type.
    m_sheet->GetConfigPage().ArrangeForMotorAndFeedback(m_currentType, selectDefault, takeDriveMethod, mask);
    m_sheet->GetFeedbackPage().ArrangeFeedbackPage(mask, m_currentType);
}

// Inserts a comma before every third digit counted from the right. For -1234567 the digits are
// 1234567, length 7, and commas go before i = 1 and i = 4, giving -1,234,567.
void CQvxGuiTavroCommutationSubDlg::ShowPosition(LONG position)
{
    CString text;
    text.Format("%ld", static_cast<long>(position));
    const bool negative = position < 0;
    CString digits = negative ? text.Mid(1) : text;
    CString grouped;
    const int length = digits.GetLength();
    for (int i = 0; i < length; ++i) {
        if (i > 0 && (length - i) % 3 == 0)
            grouped += ',';
        grouped += digits[i];
    }
    SetDlgItemText(IDC_CSUB_POSITION, negative ? "-" + grouped : grouped);
}

// ---------------------------------------------------------------------------
void CQvxGuiTavroCommutationSubDlg::Update()
{
    // Taken before m_feedbackChanged is cleared, so the page rearrangement at the end still runs
    // for a feedback click.
    const int userChanged = m_feedbackChanged || m_typeChanged;
    if (userChanged) {
        // On a type change, the new type's remembered boxes come back. If none were remembered yet
        // (-1), the current boxes become its memory.
        if (m_typeChanged && m_currentType >= 1 && m_currentType <= 4) {
            int& remembered = m_rememberedMask[m_currentType];
            if (remembered >= 0)
                SetFeedbackBoxes(remembered);
            else
                remembered = GetFeedbackMask();
        }
        // m_typeChanged is kept until the end of the tick so UpdateAvailability and ArrangePages
        // below still see it.
        m_feedbackChanged = 0;
    }
    // A read-back shows the drive's type and feedback only while the user has no
    // choice of their own waiting to be sent; else it is the drive's side alone.
    const bool followsDrive = !m_choicePicked;
    const bool mftArrived = m_mft.HasChanged(1) != 0;
    const bool cimArrived = m_cim.HasChanged(1) != 0;
    // Replies are taken in even while a user choice stands, so DiffersFromDrive compares with the
    // latest drive values.
    if (mftArrived)
        m_shownMft = GetDriveValue(m_mft);
    if (cimArrived) {
        m_shownCim = GetDriveValue(m_cim);
        // An error reply leaves m_shownCim empty and the type radios untouched.
        if (m_shownCim)
            SetTypeFromCim(*m_shownCim);
    }
    const bool mftChanged = mftArrived && followsDrive;
    const bool cimChanged = cimArrived && followsDrive;
    // The boxes read the drive's CIM as well as its MFT.
    if (mftChanged || cimChanged)
        ShowDriveFeedback();
    LONG value = 0;
    if (m_psf.HasChanged(1) && m_psf.GetValue(value))
        ShowPosition(value);
    if (m_mc.HasChanged(1))
        ShowDriveKind();
    // Availability is recomputed only on a type change or a followed CIM. ArrangePages selects
    // defaults only on a user type change, and takes the drive's method on either a type change or
    // a followed CIM.
    if (userChanged || mftChanged || cimChanged) {
        if (m_typeChanged || cimChanged)
            UpdateAvailability();
        ArrangePages(m_typeChanged, m_typeChanged || cimChanged);
    }
    // Cleared last, so a type change is acted on by exactly one tick.
    m_typeChanged = 0;
}

// Against the drive's values as shown, not as last received: a reply comes in
// on the distribution thread at any moment, and until the next tick shows it
// the boxes still hold their defaults, which is no choice of the user's.
bool CQvxGuiTavroCommutationSubDlg::DiffersFromDrive()
{
    if (m_sheet->GetConfigPage().MethodDiffersFromDrive())
        return true;
    // With no MFT shown yet, feedback is not compared.
    if (m_shownMft &&
        GetFeedbackMask() != CCommutationSheetCalc::FeedbackFromDrive(*m_shownMft, m_shownCim.value_or(0)))
        return true;
    // The kind differs when the work and drive linear radios disagree.
    return IsChecked(IDC_CSUB_LINEAR_WORK) != IsChecked(IDC_CSUB_LINEAR_DRIVE);
}

bool CQvxGuiTavroCommutationSubDlg::DriveChangesPending()
{
    return m_cim.HasChanged(0) || m_mft.HasChanged(0) || m_mc.HasChanged(0);
}
