// CQvxGuiEditCtrl: a numeric edit bound to a drive register. It shows the
// register in engineering units, reads the typed value back in drive units,
// clamps it to its limits and colours its background by its state.
#pragma once

#include <functional>
#include <optional>
#include <utility>

#include "QvxGuiControl.h"
#include "distribution/parameters/GlobalParameterDataClient.h"
#include "foundation/DWinProcHandler.h"
#include "foundation/EntryConversion.h"
#include "platform/ui/Brush.h"
#include "platform/ui/Edit.h"
#include "platform/ui/MessageMap.h"

class CDC;
class CQvxGuiCheckboxCtrl;

class CQvxGuiEditCtrl : public CEdit,
                        public CQvxGuiControl,
                        public CDWinProcHandler,
                        public CGlobalParameterDataClient {
public:
    // Reply codes of the control's own.
    static constexpr int kWaiting = 0x10000;
    static constexpr int kError = 0x20000;
    enum ColourState { kColourUnavailable = 0, kColourOffline = 1, kColourModified = 2, kColourNormal = 3 };
    // The tint of an entry typed and not sent (the commutation and mode windows tint theirs so too).
    static constexpr COLORREF kUnsentTint = RGB(230, 230, 250);

    CQvxGuiEditCtrl();
    ~CQvxGuiEditCtrl() override;

    // CQvxGuiControl
    void SetModified(int modified) override;
    void GetValueText(CString& text) override;
    void SetValueText(const char* text) override;
    void RestartPolling() override;
    void Initialise() override;
    void Shutdown() override;
    void StoreResponse(const CAmpResponseToGui& response) override;
    int GetIntValue(int& value) override;
    int GetDoubleValue(double& value) override;
    void OnConversionChanged() override;
    int AcceptEntry() override;
    void ProcessResponses() override;
    CWnd* GetWnd() override { return this; }
    void OnPollingChanged(int on) override;
    void ClearValue() override;
    int SendValue() override;
    int CommitPendingEntry() override;
    bool HoldsSlip() override;
    void DiscardEntry() override;
    // CQvxDatabaseRecordsetClient: shows the bound field of the current record.
    void OnCurrentRecordChanged() override { ShowRecordsetField(); }
    void OnRecordUpdated() override { ShowRecordsetField(); }
    void OnRequeried() override { ShowRecordsetField(); }
    void OnRefresh() override { ShowRecordsetField(); }
    // CDWinProcHandler: attached by the window to a button of its choice, whose
    // left-button release sends the edit's value.
    LRESULT HandleWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    // CGlobalParameterDataClient
    void OnGlobalParameterChanged() override { m_refreshPending = 1; }

    void SetDisplayFormat(const char* format, int redisplay);
    void SetDisplayScale(double factor);
    // While held, a value read shows nothing: what it would be shown by is not known yet.
    void HoldDisplay(bool held);
    // A fixed entry factor (drive value = entry x factor); drops a value parameter binding.
    void SetValueScale(double factor)
    {
        m_valueScale = factor;
        m_value = ParameterBinding{};
    }
    // The window's own conversion between what the field shows and the register (toDrive), for
    // a register that is no fixed factor of it (an offset, a factor that follows other fields);
    // it takes the place of the value scale and binding.
    void SetValueConversion(CEntryConversion::Scale conversion) { m_valueConversion = std::move(conversion); }
    // The window's own rule on what an entry keeps, once converted: it may keep another value and
    // say why, told as any change the conversion makes, in the same one box.
    using EntryRule = std::function<void(double typed, CEntryConversion::Taken& taken)>;
    void SetEntryRule(EntryRule rule) { m_entryRule = std::move(rule); }
    // Through a drive conversion parameter k: multiplied by k or divided by it (direction 1);
    // reciprocal: k / value both ways, the conversion being its own inverse.
    void BindGlobalParameter(int id, int direction, int reciprocal);
    void BindValueParameter(int id, int direction, int reciprocal);
    // A spin button's arrows step the shown value by this much (shown units).
    void SetSpinStep(double step) { m_spinStep = step; }
    double GetSpinStep() const { return m_spinStep; }
    // An arrow of the spin button this edit is the buddy of: the value steps and counts as typed.
    void OnSpinStep(int delta);
    void SetLimits(double minimum, double maximum) { m_minimum = minimum; m_maximum = maximum; }
    // Zero means something else to the register (an acceleration of zero never moves): an
    // entry other than zero keeps the least step rather than being rounded to nothing.
    void SetNonZero(bool nonZero) { m_nonZero = nonZero; }
    int ConvertValue(double& out, double value, int direction);
    void ShowValue(double value);
    double GetRawValue() const { return m_rawValue; }
    double GetConvertedValue() const { return m_shownValue; }
    double GetEnteredValue();
    // The value the count this field writes reads back as: what it shows is rounded to its
    // format, the count is not. The entry as typed while it is not yet taken.
    double GetValueAsWritten();
    // An EntryResult.
    int CommitEntry();
    // What the field converts by changed with another field's entry (named): the field keeps the
    // value it shows, typed or read, and its register count follows. A value the new count cannot
    // hold is held to what it can, told naming both fields, and comes back once that field lets it.
    void FollowConversion(const CString& byField);
    void UpdateDisplay();
    // The last reply shown again (its conversion has come), unless the user's entry waits here.
    void ShowReplyAgain();
    void SetEnablingCheckbox(CQvxGuiCheckboxCtrl* box) { m_enablingBox = box; }
    void SetColour(int state, COLORREF colour) { m_colours[state] = colour; }
    int GetColourState() const;
    int GetReplyError() const { return m_replyError; }
    // WM_CTLCOLOR from the owner dialog: sets the colours, returns the state brush.
    HBRUSH PrepareColours(CDC* dc);

    int m_absolute = 0;
    int m_limitsInUserUnits = 0;
    int m_sendOnEntry = 0;
    COLORREF m_textColour = 0;

    void OnSetFocus(CWnd* previous);
    void OnKillFocus(CWnd* next);
    void OnChar(UINT ch, UINT repeat, UINT flags);
    void OnKeyDown(UINT key, UINT repeat, UINT flags);
    // Posted after a refusal's focus return: the act that brought the refusal is over.
    LRESULT OnRefusalOver(WPARAM, LPARAM);

private:
    void TellFieldError(int error);
    struct ParameterBinding {
        int id = -1;
        int direction = 0;
        int reciprocal = 0;
        int bound = 0;
    };
    bool Convert(const ParameterBinding& binding, double scale, double& value, int direction);
    bool Reciprocal(int id, double& value, bool toDrive);
    bool DisplayConversion(double raw, double& shown);
    bool TakesReplies() const;
    bool ShowsNumber();
    bool ReadEntry(double& value);
    // How this field's entry becomes the register's value.
    class CEntryConversion EntryConversion();
    int RefuseEntry();
    bool HoldsUserText() const;
    void SendEntered();
    void HoldSentValue();
    CString Grouped(const CString& text) const;
    CString FormatShown(double value) const;
    void SetTextIfChanged(const CString& text);
    bool IsFocusedUntouched(const CString& shown) const;
    void ShowRecordsetField();
    void Subscribe(const ParameterBinding& binding);
    void Unsubscribe();
    class CGlobalParameterTable* ParameterTable() const;

    CString m_displayFormat = "%0.0f";
    CString m_lastShown;
    bool m_displayHeld = false;
    double m_rawValue = 0.0;
    double m_shownValue = 0.0;
    double m_minimum = -32767.0;
    double m_maximum = 32767.0;
    double m_displayScale = 1.0;
    double m_valueScale = 1.0;
    double m_spinStep = 1.0;
    bool m_nonZero = false;
    ParameterBinding m_display;
    ParameterBinding m_value;
    CEntryConversion::Scale m_valueConversion;
    EntryRule m_entryRule;
    int m_replyError = 0;
    int m_unavailable = 0;
    int m_awaitingEcho = 0;
    int m_editing = 0;
    int m_edited = 0;
    static constexpr UINT kRefusalOverMessage = WM_APP + 0x51;
    // A refusal told, until the act that brought it is over.
    bool m_refusalShown = false;
    // The value shown before another field's entry held this one to what it could hold.
    std::optional<double> m_heldBack;
    int m_reportedError = 0;
    CQvxGuiCheckboxCtrl* m_enablingBox = nullptr;
    COLORREF m_colours[4] = {RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255)};
    COLORREF m_brushColour = RGB(255, 255, 255);
    CBrush m_brush;

    DECLARE_MESSAGE_MAP()
};
