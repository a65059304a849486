/*
 * Edits the step a tuning test commands and stores it in the settings file. OnInitDialog fills the
 * fields from the active mode, picked by the drive's mode flags, and from the shared step
 * settings, while the radio buttons write those settings at once. Values are checked twice:
 * TakeField checks one edit as focus leaves it, and Validate reads every field, applies the mode's
 * conversions and only then writes the mode and settings. OnOK either checks the fields and moves
 * focus on, or validates, saves the record to the settings file and closes. m_leaveTold, set by
 * OnCommand and cleared by a posted message, makes OnOK ignore the click that moved focus out of a
 * refused field.
 */
#include "setup/tuning/windows/QvxGuiTuneFunctionGenDlg.h"

#include <algorithm>
#include <climits>

#include "foundation/EntryConversion.h"
#include "framework/FieldEntryFocus.h"
#include "framework/GuiUpdateDlg.h"
#include "framework/NumberField.h"
#include "platform/core/MessageBox.h"
#include "platform/core/TypedNumber.h"
#include "platform/ui/Button.h"
#include "resources/ids/TuneFunctionGenIds.h"

// The WM_APP-based entry is the private message OnCommand posts after a refused field is left,
// handled by OnLeaveToldOver.
BEGIN_MESSAGE_MAP(CQvxGuiTuneFunctionGenDlg, CQvxUpdateChildDlg)
    ON_BN_CLICKED(IDC_TFG_FORWARD, &CQvxGuiTuneFunctionGenDlg::OnForward)
    ON_BN_CLICKED(IDC_TFG_REVERSE, &CQvxGuiTuneFunctionGenDlg::OnReverse)
    ON_BN_CLICKED(IDC_TFG_BIDIRECTIONAL, &CQvxGuiTuneFunctionGenDlg::OnBidirectional)
    ON_BN_CLICKED(IDC_TFG_CONTINUOUS, &CQvxGuiTuneFunctionGenDlg::OnContinuous)
    ON_BN_CLICKED(IDC_TFG_SAMPLE, &CQvxGuiTuneFunctionGenDlg::OnSample)
    ON_MESSAGE(WM_APP + 0x52, &CQvxGuiTuneFunctionGenDlg::OnLeaveToldOver)
END_MESSAGE_MAP()

namespace {
// The edit boxes in which Enter checks the fields and moves focus on instead of saving and
// closing.
constexpr int kEditOrder[] = {IDC_TFG_BASE, IDC_TFG_TARGET, IDC_TFG_DURATION, IDC_TFG_DWELL, IDC_TFG_STEPS};
constexpr const char* kDurationName = "Step Duration (secs)";
constexpr const char* kDwellName = "Inter-Step Dwell (secs)";

// One conversion for both time fields, shown with two decimals and held to
// kTuningMinSeconds..kTuningMaxSeconds; TakeStep and TakeField both build it here, so the whole
// check and the per-field check apply the same range.
CEntryConversion Seconds(const char* name)
{
    return CEntryConversion(name, "%0.2f").ShownRange(kTuningMinSeconds, kTuningMaxSeconds).Fractional();
}
}  // namespace

CQvxGuiTuneFunctionGenDlg::CQvxGuiTuneFunctionGenDlg(CGuiUpdateDlg* owner, CTuningModeSet& modes,
                                                     const TuningContext& context, const CString& iniPath)
    : CQvxUpdateChildDlg(IDD_TUNE_FUNCTION_GEN, owner), m_modes(modes), m_context(context), m_iniPath(iniPath)
{
}

BOOL CQvxGuiTuneFunctionGenDlg::OnInitDialog()
{
    CQvxUpdateChildDlg::OnInitDialog();
    // The mode is chosen by the drive's mode flags and its labels by the motor type, so the same
    // fields describe whichever loop is being tuned.
    CTFGAbstractBaseMode& mode = m_modes.ActiveMode(m_context.driveModeFlags);
    const TuningStepSettings& settings = m_modes.m_settings;
    SetDlgItemText(IDC_TFG_BASE_LABEL, mode.GetBaseLabel(m_context.motorType));
    SetDlgItemText(IDC_TFG_TARGET_LABEL, mode.GetTargetLabel(m_context.motorType));
    SetDlgItemText(IDC_TFG_BASE, mode.FormatValue(mode.m_base));
    SetDlgItemText(IDC_TFG_TARGET, mode.FormatValue(mode.m_target));
    CString text;
    text.Format("%.2f", settings.Duration);
    SetDlgItemText(IDC_TFG_DURATION, text);
    text.Format("%.2f", settings.Dwell);
    SetDlgItemText(IDC_TFG_DWELL, text);
    text.Format("%d", settings.StepsPerTest);
    SetDlgItemText(IDC_TFG_STEPS, text);
    // Direction 0 selects bidirectional and -1 reverse; any other value, such as 1, shows forward.
    const int direction = settings.Direction == 0 ? IDC_TFG_BIDIRECTIONAL
                          : settings.Direction == -1 ? IDC_TFG_REVERSE
                                                     : IDC_TFG_FORWARD;
    // The two groups' ids interleave, so each radio is set by itself.
    for (int id : {IDC_TFG_FORWARD, IDC_TFG_REVERSE, IDC_TFG_BIDIRECTIONAL})
        CheckDlgButton(id, id == direction ? BST_CHECKED : BST_UNCHECKED);
    // Only TestMode 1 is sample; any other value shows continuous, and the steps count is editable
    // only in sample mode.
    const int testMode = settings.TestMode == 1 ? IDC_TFG_SAMPLE : IDC_TFG_CONTINUOUS;
    for (int id : {IDC_TFG_CONTINUOUS, IDC_TFG_SAMPLE})
        CheckDlgButton(id, id == testMode ? BST_CHECKED : BST_UNCHECKED);
    if (CWnd* steps = GetDlgItem(IDC_TFG_STEPS))
        steps->EnableWindow(settings.TestMode == 1);
    return TRUE;
}

// The radio handlers change the shared settings immediately, before OK; the steps box follows the
// test mode.
void CQvxGuiTuneFunctionGenDlg::OnContinuous()
{
    m_modes.m_settings.TestMode = 0;
    if (CWnd* steps = GetDlgItem(IDC_TFG_STEPS))
        steps->EnableWindow(FALSE);
}

void CQvxGuiTuneFunctionGenDlg::OnSample()
{
    m_modes.m_settings.TestMode = 1;
    if (CWnd* steps = GetDlgItem(IDC_TFG_STEPS))
        steps->EnableWindow(TRUE);
}

void CQvxGuiTuneFunctionGenDlg::ShowError(const CString& text)
{
    // Without an owner dialog no message is shown.
    if (CGuiUpdateDlg* owner = GetOwnerDlg())
        owner->CGuiUpdateItem::MessageBox(text, MB_OK | MB_ICONEXCLAMATION, 0, IDOK);
}

// Every field is read before any is checked: a slip anywhere is refused naming its field,
// and the step is kept only whole.
bool CQvxGuiTuneFunctionGenDlg::ReadFields(TypedStep& typed)
{
    CGuiUpdateDlg* owner = GetOwnerDlg();
    // No owner means no number reader, so the whole check fails here; TakeField instead accepts
    // the field.
    if (!owner)
        return false;
    CTFGAbstractBaseMode& mode = m_modes.ActiveMode(m_context.driveModeFlags);
    const CString base = FieldName(mode.GetBaseLabel(m_context.motorType));
    const CString target = FieldName(mode.GetTargetLabel(m_context.motorType));
    const CNumberField field(*owner);
    const char* kept = CNumberField::kNothingKept;
    // The && chain stops at the first field that fails to read, so at most one message is shown
    // and later fields are left unread.
    return field.Read(this, IDC_TFG_BASE, base, typed.base, kept) &&
           field.Read(this, IDC_TFG_TARGET, target, typed.target, kept) &&
           field.Read(this, IDC_TFG_DURATION, kDurationName, typed.duration, kept) &&
           field.Read(this, IDC_TFG_DWELL, kDwellName, typed.dwell, kept) &&
           field.ReadInteger(this, IDC_TFG_STEPS, "Steps Per Test", typed.steps, kept);
}

CString CQvxGuiTuneFunctionGenDlg::FieldName(CString label)
{
    // Any trailing colons and spaces go, so a label "Target: " names its field "Target".
    label.TrimRight(": ");
    return label;
}

// A value as its conversion keeps it, which the field then shows: one held to the range or
// changed by more than 1 % is told and waits for the user's next OK, the focus back in its field.
bool CQvxGuiTuneFunctionGenDlg::TakeValue(int id, const CEntryConversion& conversion, double& value)
{
    const CEntryConversion::Taken taken = conversion.Take(value);
    // A value the conversion does not convert is accepted exactly as read.
    if (!taken.converted)
        return true;
    // The field is rewritten only when it would show something other than what was typed, e.g. the
    // kept value of an out-of-range entry.
    if (conversion.ShowsOtherwise(taken, value))
        SetDlgItemText(id, conversion.Format(taken.shown));
    // A changed value is refused: the message explains it, focus returns to the field, and the
    // next OK sees the value already corrected.
    if (taken.changed) {
        ShowError(taken.message);
        CFieldEntryFocus::ReturnTo(GetDlgItem(id));
        return false;
    }
    value = taken.shown;
    return true;
}

// Base and target as the loop will command them, base plus or minus the target within it too;
// without the drive's conversion they stay as typed and the test converts them when it runs.
// Then the times, each in the range it tells.
bool CQvxGuiTuneFunctionGenDlg::TakeStep(TypedStep& typed)
{
    CTFGAbstractBaseMode& mode = m_modes.ActiveMode(m_context.driveModeFlags);
    const CString base = FieldName(mode.GetBaseLabel(m_context.motorType));
    const CString target = FieldName(mode.GetTargetLabel(m_context.motorType));
    // The base is converted first because the target's conversion depends on typed.base, which by
    // then holds the base as it will be commanded.
    const std::optional<CEntryConversion> baseConversion = mode.BaseConversion(base, m_context);
    if (baseConversion && !TakeValue(IDC_TFG_BASE, *baseConversion, typed.base))
        return false;
    const std::optional<CEntryConversion> targetConversion = mode.TargetConversion(target, typed.base, m_context);
    if (targetConversion && !TakeValue(IDC_TFG_TARGET, *targetConversion, typed.target))
        return false;
    // The times are checked only after base and target pass, so one failure stops the rest.
    return TakeValue(IDC_TFG_DURATION, Seconds(kDurationName), typed.duration) &&
           TakeValue(IDC_TFG_DWELL, Seconds(kDwellName), typed.dwell);
}

bool CQvxGuiTuneFunctionGenDlg::Validate()
{
    TypedStep typed;
    if (!ReadFields(typed) || !TakeStep(typed))
        return false;
    CTFGAbstractBaseMode& mode = m_modes.ActiveMode(m_context.driveModeFlags);
    // Nothing is stored until every field has been read and taken, so a failed check leaves mode
    // and settings as they were.
    mode.m_base = typed.base;
    mode.m_target = typed.target;
    TuningStepSettings& settings = m_modes.m_settings;
    settings.Duration = typed.duration;
    settings.Dwell = typed.dwell;
    // The steps count is capped at kTuningMaxSteps and bounded below by INT_MIN so the cast to int
    // cannot overflow; typing 1e12 stores kTuningMaxSteps.
    settings.StepsPerTest = static_cast<int>(std::clamp<long long>(typed.steps, INT_MIN, kTuningMaxSteps));
    return true;
}

BOOL CQvxGuiTuneFunctionGenDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(static_cast<DWORD>(wParam));
    const CWnd* next = GetFocus();
    // Only an edit losing focus to another control of this window counts; moving to Cancel or to
    // another window checks nothing.
    const bool left = HIWORD(static_cast<DWORD>(wParam)) == EN_KILLFOCUS && next && next != GetDlgItem(id) &&
                      IsChild(next) && next->GetDlgCtrlID() != IDCANCEL;
    if (left && !TakeField(id)) {
        m_leaveTold = true;
        // The flag stays set until the posted message is handled, after the messages already
        // queued, such as the OK click that took focus away.
        PostMessage(WM_APP + 0x52, 0, 0);
    }
    return CQvxUpdateChildDlg::OnCommand(wParam, lParam);
}

LRESULT CQvxGuiTuneFunctionGenDlg::OnLeaveToldOver(WPARAM, LPARAM)
{
    m_leaveTold = false;
    return 0;
}

// One field read and taken as the whole check takes it; the target within what the base typed leaves.
bool CQvxGuiTuneFunctionGenDlg::TakeField(int id)
{
    CGuiUpdateDlg* owner = GetOwnerDlg();
    if (!owner)
        return true;
    CTFGAbstractBaseMode& mode = m_modes.ActiveMode(m_context.driveModeFlags);
    const CNumberField field(*owner);
    const char* kept = CNumberField::kNothingKept;
    const CString base = FieldName(mode.GetBaseLabel(m_context.motorType));
    const CString target = FieldName(mode.GetTargetLabel(m_context.motorType));
    double value = 0;
    long long steps = 0;
    CString baseText;
    double typedBase = 0;
    switch (id) {
    case IDC_TFG_BASE: {
        if (!field.Read(this, id, base, value, kept))
            return false;
        const std::optional<CEntryConversion> conversion = mode.BaseConversion(base, m_context);
        return !conversion || TakeValue(id, *conversion, value);
    }
    case IDC_TFG_TARGET: {
        // The target check uses the base as typed, not converted; an unreadable base accepts the
        // target here and leaves it to the full check.
        GetDlgItemText(IDC_TFG_BASE, baseText);
        if (!ReadTypedNumber(baseText, typedBase))
            return true;
        if (!field.Read(this, id, target, value, kept))
            return false;
        const std::optional<CEntryConversion> conversion = mode.TargetConversion(target, typedBase, m_context);
        return !conversion || TakeValue(id, *conversion, value);
    }
    case IDC_TFG_DURATION:
    case IDC_TFG_DWELL: {
        const char* name = id == IDC_TFG_DURATION ? kDurationName : kDwellName;
        return field.Read(this, id, name, value, kept) && TakeValue(id, Seconds(name), value);
    }
    case IDC_TFG_STEPS:
        // Here the steps count is only read as an integer; the cap is applied in Validate.
        return field.ReadInteger(this, id, "Steps Per Test", steps, kept);
    default:
        return true;
    }
}

void CQvxGuiTuneFunctionGenDlg::OnOK()
{
    // The click that left a field whose box told why waits for the user's next act.
    if (m_leaveTold)
        return;
    // Enter in an edit checks the fields and moves on; the OK button also stores and closes.
    CWnd* focus = GetFocus();
    // With no focus the id is 0, which matches no edit, so OK falls through to saving.
    const int focused = focus ? focus->GetDlgCtrlID() : 0;
    for (size_t i = 0; i < std::size(kEditOrder); ++i)
        if (kEditOrder[i] == focused) {
            // Enter inside an edit moves focus on only when every field passes, and never saves.
            if (Validate())
                NextDlgCtrl();
            return;
        }
    if (!Validate())
        return;
    StepResponseRecord record;
    // The stored record is read first so entries FillRecord does not set keep their saved values.
    record.Read(m_iniPath);
    m_modes.FillRecord(record);
    // A failed write is reported, but the window still closes as accepted with the new values kept
    // in the mode set.
    if (!record.Write(m_iniPath))
        ShowError("The tuning settings could not be saved.");
    CloseWith(kChildClosedOk);
}
