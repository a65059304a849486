// CQvxGuiTuneFunctionGenDlg: edits the step a servo tuning test commands (the
// active loop's base and target, duration, dwell, direction, test mode) and
// keeps it in the [TUNING] section of the user settings.
#pragma once

#include "framework/QvxUpdateChildDlg.h"
#include "setup/tuning/TuningModeSet.h"

class CQvxGuiTuneFunctionGenDlg : public CQvxUpdateChildDlg {
public:
    CQvxGuiTuneFunctionGenDlg(CGuiUpdateDlg* owner, CTuningModeSet& modes, const TuningContext& context,
                              const CString& iniPath);

    BOOL OnInitDialog() override;
    void OnOK() override;

    void OnForward() { m_modes.m_settings.Direction = 1; }
    void OnReverse() { m_modes.m_settings.Direction = -1; }
    void OnBidirectional() { m_modes.m_settings.Direction = 0; }
    void OnContinuous();
    void OnSample();
    // Reads and checks every field; the first failure shows its message.
    bool Validate();

protected:
    // A field left for another of the window's controls is taken, as Enter takes it.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // Posted when a field's leaving told something: the act that showed it is over.
    LRESULT OnLeaveToldOver(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    struct TypedStep {
        double base = 0, target = 0, duration = 0, dwell = 0;
        long long steps = 0;
    };
    bool ReadFields(TypedStep& typed);
    bool TakeStep(TypedStep& typed);
    bool TakeValue(int id, const CEntryConversion& conversion, double& value);
    // False where a box told why the field is not taken as typed.
    bool TakeField(int id);
    static CString FieldName(CString label);
    void ShowError(const CString& text);

    CTuningModeSet& m_modes;
    TuningContext m_context;
    CString m_iniPath;
    // A box told as a field was left, until the act that left it (a click on OK) is over.
    bool m_leaveTold = false;
};
