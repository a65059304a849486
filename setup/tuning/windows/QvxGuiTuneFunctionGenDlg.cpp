#include "setup/tuning/windows/QvxGuiTuneFunctionGenDlg.h"

#include <algorithm>
#include <climits>

#include "foundation/EntryConversion.h"
#include "framework/FieldEntryFocus.h"
#include "framework/GuiUpdateDlg.h"
#include "framework/NumberField.h"
#include "platform/core/MessageBox.h"
#include "platform/ui/Button.h"
#include "resources/ids/TuneFunctionGenIds.h"

BEGIN_MESSAGE_MAP(CQvxGuiTuneFunctionGenDlg, CQvxUpdateChildDlg)
    ON_BN_CLICKED(IDC_TFG_FORWARD, &CQvxGuiTuneFunctionGenDlg::OnForward)
    ON_BN_CLICKED(IDC_TFG_REVERSE, &CQvxGuiTuneFunctionGenDlg::OnReverse)
    ON_BN_CLICKED(IDC_TFG_BIDIRECTIONAL, &CQvxGuiTuneFunctionGenDlg::OnBidirectional)
    ON_BN_CLICKED(IDC_TFG_CONTINUOUS, &CQvxGuiTuneFunctionGenDlg::OnContinuous)
    ON_BN_CLICKED(IDC_TFG_SAMPLE, &CQvxGuiTuneFunctionGenDlg::OnSample)
END_MESSAGE_MAP()

namespace {
constexpr int kEditOrder[] = {IDC_TFG_BASE, IDC_TFG_TARGET, IDC_TFG_DURATION, IDC_TFG_DWELL, IDC_TFG_STEPS};
}

CQvxGuiTuneFunctionGenDlg::CQvxGuiTuneFunctionGenDlg(CGuiUpdateDlg* owner, CTuningModeSet& modes,
                                                     const TuningContext& context, const CString& iniPath)
    : CQvxUpdateChildDlg(IDD_TUNE_FUNCTION_GEN, owner), m_modes(modes), m_context(context), m_iniPath(iniPath)
{
}

BOOL CQvxGuiTuneFunctionGenDlg::OnInitDialog()
{
    CQvxUpdateChildDlg::OnInitDialog();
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
    const int direction = settings.Direction == 0 ? IDC_TFG_BIDIRECTIONAL
                          : settings.Direction == -1 ? IDC_TFG_REVERSE
                                                     : IDC_TFG_FORWARD;
    // The two groups' ids interleave, so each radio is set by itself.
    for (int id : {IDC_TFG_FORWARD, IDC_TFG_REVERSE, IDC_TFG_BIDIRECTIONAL})
        CheckDlgButton(id, id == direction ? BST_CHECKED : BST_UNCHECKED);
    const int testMode = settings.TestMode == 1 ? IDC_TFG_SAMPLE : IDC_TFG_CONTINUOUS;
    for (int id : {IDC_TFG_CONTINUOUS, IDC_TFG_SAMPLE})
        CheckDlgButton(id, id == testMode ? BST_CHECKED : BST_UNCHECKED);
    if (CWnd* steps = GetDlgItem(IDC_TFG_STEPS))
        steps->EnableWindow(settings.TestMode == 1);
    return TRUE;
}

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
    if (CGuiUpdateDlg* owner = GetOwnerDlg())
        owner->CGuiUpdateItem::MessageBox(text, MB_OK | MB_ICONEXCLAMATION, 0, IDOK);
}

bool CQvxGuiTuneFunctionGenDlg::CheckSeconds(double value, const char* name)
{
    if (value >= kTuningMinSeconds && value <= kTuningMaxSeconds)
        return true;
    CString message;
    message.Format("ERROR:\t%s Range:%-8.2lf...%8.2lf", name, kTuningMinSeconds, kTuningMaxSeconds);
    ShowError(message);
    return false;
}

// Every field is read before any is checked: a slip anywhere is refused naming its field,
// and the step is kept only whole.
bool CQvxGuiTuneFunctionGenDlg::ReadFields(TypedStep& typed)
{
    CGuiUpdateDlg* owner = GetOwnerDlg();
    if (!owner)
        return false;
    CTFGAbstractBaseMode& mode = m_modes.ActiveMode(m_context.driveModeFlags);
    const CString base = FieldName(mode.GetBaseLabel(m_context.motorType));
    const CString target = FieldName(mode.GetTargetLabel(m_context.motorType));
    const CNumberField field(*owner);
    const char* kept = CNumberField::kNothingKept;
    return field.Read(this, IDC_TFG_BASE, base, typed.base, kept) &&
           field.Read(this, IDC_TFG_TARGET, target, typed.target, kept) &&
           field.Read(this, IDC_TFG_DURATION, "Step Duration (secs)", typed.duration, kept) &&
           field.Read(this, IDC_TFG_DWELL, "Inter-Step Dwell (secs)", typed.dwell, kept) &&
           field.ReadInteger(this, IDC_TFG_STEPS, "Steps Per Test", typed.steps, kept);
}

CString CQvxGuiTuneFunctionGenDlg::FieldName(CString label)
{
    label.TrimRight(": ");
    return label;
}

// A base or target as the drive will command it: the nearest step of its units, which the field
// then shows; one further than 1 % from what was typed is told and waits for the user's next OK.
bool CQvxGuiTuneFunctionGenDlg::TakeStepValue(int id, const CString& name, double& value)
{
    CTFGAbstractBaseMode& mode = m_modes.ActiveMode(m_context.driveModeFlags);
    const double perUnit = mode.ToDriveUnits(1.0, m_context);
    CString format;
    format.Format("%%0.%df", mode.m_decimals);
    // Without the drive's conversion the value stays as typed; the test converts it when it runs.
    const CEntryConversion conversion = CEntryConversion(name, format).ScaledBy(perUnit);
    const CEntryConversion::Taken taken = conversion.Take(value);
    if (perUnit == 0.0 || !taken.converted)
        return true;
    if (conversion.ShowsOtherwise(taken, value))
        SetDlgItemText(id, mode.FormatValue(taken.shown));
    if (taken.changed) {
        ShowError(taken.message);
        CFieldEntryFocus::ReturnTo(GetDlgItem(id));
        return false;
    }
    value = taken.shown;
    return true;
}

bool CQvxGuiTuneFunctionGenDlg::Validate()
{
    TypedStep typed;
    if (!ReadFields(typed))
        return false;
    CTFGAbstractBaseMode& mode = m_modes.ActiveMode(m_context.driveModeFlags);
    if (!TakeStepValue(IDC_TFG_BASE, FieldName(mode.GetBaseLabel(m_context.motorType)), typed.base) ||
        !TakeStepValue(IDC_TFG_TARGET, FieldName(mode.GetTargetLabel(m_context.motorType)), typed.target))
        return false;
    const double keptBase = mode.m_base, keptTarget = mode.m_target;
    mode.m_base = typed.base;
    mode.m_target = typed.target;
    // Base, then target, then the commanded values base plus or minus the target: each must fit the loop.
    CString error;
    const bool stepFits = mode.ValidateStep(m_context, error);
    if (!stepFits)
        ShowError(error);
    if (!stepFits || !CheckSeconds(typed.duration, "Duration") || !CheckSeconds(typed.dwell, "Dwell")) {
        mode.m_base = keptBase;
        mode.m_target = keptTarget;
        return false;
    }
    TuningStepSettings& settings = m_modes.m_settings;
    settings.Duration = typed.duration;
    settings.Dwell = typed.dwell;
    settings.StepsPerTest = static_cast<int>(std::clamp<long long>(typed.steps, INT_MIN, kTuningMaxSteps));
    return true;
}

void CQvxGuiTuneFunctionGenDlg::OnOK()
{
    // Enter in an edit checks the fields and moves on; the OK button also stores and closes.
    CWnd* focus = GetFocus();
    const int focused = focus ? focus->GetDlgCtrlID() : 0;
    for (size_t i = 0; i < std::size(kEditOrder); ++i)
        if (kEditOrder[i] == focused) {
            if (Validate())
                NextDlgCtrl();
            return;
        }
    if (!Validate())
        return;
    StepResponseRecord record;
    record.Read(m_iniPath);
    m_modes.FillRecord(record);
    if (!record.Write(m_iniPath))
        ShowError("The tuning settings could not be saved.");
    CloseWith(kChildClosedOk);
}
