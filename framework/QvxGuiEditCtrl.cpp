#include "QvxGuiEditCtrl.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

#include "FieldEntryFocus.h"
#include "GuiUpdateDlg.h"
#include "GuiUpdateList.h"
#include "QvxGuiCheckboxCtrl.h"
#include "comm/protocol/AmpErrors.h"
#include "database/QvxDatabaseRecordset.h"
#include "distribution/parameters/GlobalParameterTable.h"
#include "foundation/EntryConversion.h"
#include "foundation/NumberHelpers.h"
#include "foundation/TextHelpers.h"
#include "platform/core/MessageBox.h"
#include "platform/core/TypedNumber.h"
#include "platform/ui/DC.h"
#include "platform/ui/Dialog.h"

namespace {
constexpr int kTimeoutCode = 36;
constexpr int kLongTimeoutCode = 512;
constexpr int kOfflineCode = 37;

}  // namespace

BEGIN_MESSAGE_MAP(CQvxGuiEditCtrl, CEdit)
    ON_WM_SETFOCUS()
    ON_WM_KILLFOCUS()
    ON_WM_CHAR()
    ON_WM_KEYDOWN()
    ON_MESSAGE(kRefusalOverMessage, &CQvxGuiEditCtrl::OnRefusalOver)
END_MESSAGE_MAP()

CQvxGuiEditCtrl::CQvxGuiEditCtrl()
{
    m_name = "Edit";
}

CQvxGuiEditCtrl::~CQvxGuiEditCtrl()
{
    Unsubscribe();
    DetachFromWindow();
}

LRESULT CQvxGuiEditCtrl::HandleWindowMessage(HWND window, UINT message, WPARAM, LPARAM)
{
    if (message == WM_LBUTTONUP && window == GetAttachedWindow())
        SendValue();
    return 0;
}

CGlobalParameterTable* CQvxGuiEditCtrl::ParameterTable() const
{
    const CGuiUpdateDlg* owner = GetOwnerWindow();
    if (!owner || !owner->GetUpdateList())
        return nullptr;
    return owner->GetUpdateList()->GetParameterTable();
}

void CQvxGuiEditCtrl::Subscribe(const ParameterBinding& binding)
{
    CGlobalParameterTable* table = ParameterTable();
    if (table && binding.bound && GetDriveAddress() >= 0)
        table->AddParameterClient(GetDriveAddress(), binding.id, this);
}

void CQvxGuiEditCtrl::Unsubscribe()
{
    if (CGlobalParameterTable* table = ParameterTable())
        table->RemoveParameterClient(this);
}

// ---------------------------------------------------------------------------
bool CQvxGuiEditCtrl::Convert(const ParameterBinding& binding, double scale, double& value, int direction)
{
    if (binding.bound) {
        // Direction 0 takes the value binding to drive units and the display binding from them.
        if (binding.reciprocal)
            return Reciprocal(binding.id, value, (&binding == &m_value) == (direction == 0));
        CGlobalParameterTable* table = ParameterTable();
        const bool divide = (binding.direction != 0) != (direction != 0);
        return table && table->ConvertValue(GetDriveAddress(), binding.id, value, divide);
    }
    if (direction == 0) {
        value *= scale;
        return true;
    }
    if (scale == 0.0)
        return false;
    value /= scale;
    return true;
}

// k / value through the drive's factor k. An entry of nothing or less is shorter (or fewer)
// than anything the register holds: it lies past its every count, where the entry's range holds
// it and says so; a drive value of nothing or less shows no number.
bool CQvxGuiEditCtrl::Reciprocal(int id, double& value, bool toDrive)
{
    CGlobalParameterTable* table = ParameterTable();
    double factor = 0.0;
    return table && table->GetParameterValue(GetDriveAddress(), id, factor) && ReciprocalOf(factor, value, toDrive);
}

int CQvxGuiEditCtrl::ConvertValue(double& out, double value, int direction)
{
    if (m_valueConversion) {
        if (!m_valueConversion(value, direction == 0))
            return 0;
        out = value;
        return 1;
    }
    if (!Convert(m_value, m_valueScale, value, direction))
        return 0;
    out = value;
    return 1;
}

bool CQvxGuiEditCtrl::DisplayConversion(double raw, double& shown)
{
    // A value that cannot be computed (infinite, not a number) is no value to show.
    shown = raw;
    return std::isfinite(raw) && Convert(m_display, m_displayScale, shown, 0) && std::isfinite(shown);
}

CString CQvxGuiEditCtrl::FormatShown(double value) const
{
    return CEntryConversion::Format(m_displayFormat, value);
}

void CQvxGuiEditCtrl::OnSpinStep(int delta)
{
    if (!GetSafeHwnd() || !IsWindowEnabled() || !m_hasWriteRegister || m_unavailable)
        return;
    SetValueText(FormatShown(GetEnteredValue() + delta * m_spinStep));
}

CString CQvxGuiEditCtrl::Grouped(const CString& text) const
{
    // Text that is no number stays as it came, to be refused as it is, not regrouped into one.
    double ignored = 0.0;
    if (!(m_flags & kCtrlGroupDigits) || !ReadTypedNumber(text, ignored))
        return text;
    return InsertDigitGroupSeparators(RemoveAllSubstrings(text, ","), ",", 3);
}

void CQvxGuiEditCtrl::SetTextIfChanged(const CString& text)
{
    CString current;
    GetWindowText(current);
    if (current == text) {
        SetModify(FALSE);
        return;
    }
    const bool typeOver = IsFocusedUntouched(current);
    SetWindowText(text);
    if (typeOver)
        SetSel(0, -1);
}

// The field holds the focus as the window or Tab gave it, all its text chosen: a value that
// comes in now is chosen too, so what the user types replaces it. A window just opened may
// not be the active one yet when its first value comes.
bool CQvxGuiEditCtrl::IsFocusedUntouched(const CString& shown) const
{
    if (m_edited || !IsFocusOfItsWindow())
        return false;
    int start = 0, end = 0;
    GetSel(start, end);
    return shown.IsEmpty() || (start == 0 && end == shown.GetLength());
}

void CQvxGuiEditCtrl::SetDisplayFormat(const char* format, int redisplay)
{
    m_displayFormat = format;
    if (redisplay) {
        m_lastShown.Empty();
        UpdateDisplay();
    }
}

void CQvxGuiEditCtrl::SetDisplayScale(double factor)
{
    m_displayScale = factor;
    m_display = ParameterBinding{};
    if (!m_modified) {
        m_lastShown.Empty();
        UpdateDisplay();
    }
}

void CQvxGuiEditCtrl::HoldDisplay(bool held)
{
    m_displayHeld = held;
    if (!m_modified) {
        m_lastShown.Empty();
        UpdateDisplay();
    }
}

void CQvxGuiEditCtrl::BindGlobalParameter(int id, int direction, int reciprocal)
{
    m_display = ParameterBinding{id, direction, reciprocal, 1};
    Subscribe(m_display);
    m_lastShown.Empty();
    UpdateDisplay();
}

void CQvxGuiEditCtrl::BindValueParameter(int id, int direction, int reciprocal)
{
    m_value = ParameterBinding{id, direction, reciprocal, 1};
    Subscribe(m_value);
}

void CQvxGuiEditCtrl::ShowValue(double value)
{
    SetWindowText(Grouped(FormatShown(value)));
}

// A slip is no value: what the window computes from the field stays with the value it
// showed last until the text is a number again (and the commit refuses the slip out loud).
double CQvxGuiEditCtrl::GetEnteredValue()
{
    double value = m_shownValue;
    ReadEntry(value);
    return value;
}

double CQvxGuiEditCtrl::GetValueAsWritten()
{
    int count = 0;
    double shown = 0.0;
    if (m_edited || !GetIntValue(count) ||
        !DisplayConversion(static_cast<double>(count) + m_sendOffset + m_receiveOffset, shown))
        return GetEnteredValue();
    return shown;
}

bool CQvxGuiEditCtrl::ReadEntry(double& value)
{
    CString text;
    GetWindowText(text);
    return ReadTypedNumber(text, value);
}

// A slip of the keyboard is no value: read by its leading digits it would reach the drive unseen.
int CQvxGuiEditCtrl::RefuseEntry()
{
    CString text;
    GetWindowText(text);
    m_edited = 0;
    // A click on Send out of the field meets the slip twice, as the focus leaves and at the
    // click: one act, one box.
    if (m_refusalShown)
        return kEntryRefused;
    // The slip is mended where it was made: the box hands the focus back to it, its text chosen.
    CQvxGuiControl::MessageBox(NotANumberText(m_name, text), MB_OK, IDOK);
    if (GetSafeHwnd() && IsWindowVisible() && IsWindowEnabled()) {
        m_refusalShown = true;
        PostMessage(kRefusalOverMessage, 0, 0);
    }
    return kEntryRefused;
}

// ---------------------------------------------------------------------------
void CQvxGuiEditCtrl::UpdateDisplay()
{
    if (!GetSafeHwnd() || !m_ownerList || (m_flags & kCtrlNeverRewrite))
        return;
    CString text;
    GetWindowText(text);
    if (m_polling) {
        m_unavailable = 0;
        switch (m_replyError) {
        case 0: {
            double shown = 0.0;
            if (DisplayConversion(m_rawValue, shown)) {
                if (m_absolute)
                    shown = std::fabs(shown);
                text = FormatShown(shown);
                m_shownValue = shown;
                m_reportedError = 0;
            } else {
                text = "Unavailable";
                m_unavailable = 1;
            }
            break;
        }
        case kOfflineCode:
            text = "Off-line...";
            break;
        case kError:
            text = "ERROR";
            break;
        case kWaiting:
            text = "Waiting...";
            break;
        default:
            if ((m_replyError == kTimeoutCode || m_replyError == kLongTimeoutCode) && (m_flags & kCtrlWaitOnTimeout)) {
                text = "Waiting...";
            } else if (m_flags & kCtrlReportReplyError) {
                ReadTypedNumber(text, m_shownValue);
                // A lasting error is told once, not at every poll.
                if (m_reportedError != m_replyError) {
                    m_reportedError = m_replyError;
                    TellFieldError(m_replyError);
                }
            } else {
                text = "ERROR";
                m_unavailable = 1;
            }
        }
    } else if (m_flags & kCtrlBlankOffline) {
        text.Empty();
    }
    const CGuiUpdateDlg* owner = GetOwnerWindow();
    if ((m_flags & kCtrlBlankWhenDisabled) && owner && !owner->IsWindowEnabled())
        text.Empty();
    if (m_displayHeld && m_polling)
        text.Empty();
    if (m_replyError == 0 && !m_unavailable)
        text = Grouped(text);
    if (text != m_lastShown || m_modified) {
        SetModified(0);
        SetTextIfChanged(text);
        m_lastShown = text;
    }
}

void CQvxGuiEditCtrl::ShowReplyAgain()
{
    if (TakesReplies())
        UpdateDisplay();
}

CEntryConversion CQvxGuiEditCtrl::EntryConversion()
{
    CEntryConversion conversion(m_name, m_displayFormat);
    if (m_nonZero)
        conversion.NonZero();
    if (m_limitsInUserUnits)
        conversion.ShownRange(m_minimum, m_maximum);
    // A value the window sends its own way is converted there; here it is kept as shown.
    if (m_customSendId != -1 && !(m_flags & kCtrlConvertCustomSend))
        return conversion.Fractional();
    conversion.ScaledBy([this](double& value, bool toDrive) { return ConvertValue(value, value, toDrive ? 0 : 1) != 0; });
    if (!m_limitsInUserUnits)
        conversion.DriveRange(m_minimum, m_maximum);
    return conversion;
}

int CQvxGuiEditCtrl::CommitEntry()
{
    if (!m_hasWriteRegister || (m_flags & kCtrlNeverCommit) || !GetSafeHwnd())
        return kEntryNone;
    // Whatever act takes this entry, a box about it leaves the focus here, the text chosen.
    CFieldEntryFocus entry(this);
    double value = 0.0;
    if (!ReadEntry(value))
        return RefuseEntry();
    // Without its conversion the entry cannot be taken yet, also where the window converts
    // what it sends: it stays as typed.
    double drive = value;
    if (!ConvertValue(drive, value, 0))
        return kEntryNone;
    CEntryConversion::Taken taken = EntryConversion().Take(value);
    if (!taken.converted)
        return kEntryNone;
    // The user's own entry replaces a value another field's entry held back.
    m_heldBack.reset();
    if (m_entryRule)
        m_entryRule(value, taken);
    m_shownValue = taken.shown;
    SetWindowText(Grouped(FormatShown(taken.shown)));
    m_edited = 0;
    if (taken.changed && (m_flags & kCtrlReportRange))
        CQvxGuiControl::MessageBox(taken.message, MB_OK, IDOK);
    return taken.changed ? kEntryAdjusted : kEntryTaken;
}

void CQvxGuiEditCtrl::FollowConversion(const CString& byField)
{
    double wanted = 0.0;
    if (!m_hasWriteRegister || !GetSafeHwnd() || HoldsSlip())
        return;
    if (m_heldBack)
        wanted = *m_heldBack;
    else if (!ReadEntry(wanted))
        return;
    // Its box is about the entry of the field that changed, which keeps the focus.
    CFieldEntryFocus entry(this);
    double drive = wanted;
    if (!ConvertValue(drive, wanted, 0))
        return;
    const CEntryConversion::Taken taken = EntryConversion().Take(wanted);
    if (!taken.converted)
        return;
    // Held as it was already: told once.
    const bool heldAlready = m_heldBack && taken.changed && FormatShown(taken.shown) == FormatShown(m_shownValue);
    m_shownValue = taken.shown;
    SetWindowText(Grouped(FormatShown(taken.shown)));
    m_edited = 0;
    SetModified(1);
    m_heldBack.reset();
    if (!taken.changed)
        return;
    m_heldBack = wanted;
    if (heldAlready)
        return;
    CString message;
    message.Format("\"%s\" %s cannot be held with this \"%s\": it is taken as %s until \"%s\" lets it hold %s "
                   "again.",
                   m_name.GetString(), FormatShown(wanted).GetString(), byField.GetString(),
                   FormatShown(taken.shown).GetString(), byField.GetString(), FormatShown(wanted).GetString());
    CQvxGuiControl::MessageBox(message, MB_OK, IDOK);
}

// ---------------------------------------------------------------------------
void CQvxGuiEditCtrl::SetModified(int modified)
{
    const int changed = modified != m_modified;
    CQvxGuiControl::SetModified(modified);
    if (changed && GetSafeHwnd())
        Invalidate();
}

void CQvxGuiEditCtrl::GetValueText(CString& text)
{
    text.Empty();
    if (GetSafeHwnd())
        GetWindowText(text);
}

void CQvxGuiEditCtrl::SetValueText(const char* text)
{
    if (!GetSafeHwnd())
        return;
    SetWindowText(Grouped(text));
    CommitEntry();
    SetModified(1);
    SendEntered();
}

// With send-on-entry a field has no Send button: what is entered goes to the drive at once.
void CQvxGuiEditCtrl::SendEntered()
{
    if (!m_hasWriteRegister || !m_modified || !m_sendOnEntry)
        return;
    if (SendValue() && m_polling)
        m_awaitingEcho = 1;
    SetModified(0);
}

void CQvxGuiEditCtrl::RestartPolling()
{
    m_lastShown.Empty();
    CQvxGuiControl::RestartPolling();
}

void CQvxGuiEditCtrl::DiscardEntry()
{
    CQvxGuiControl::DiscardEntry();
    m_heldBack.reset();
    m_edited = 0;
    m_lastShown.Empty();
    if (GetSafeHwnd())
        SetModify(FALSE);
}

void CQvxGuiEditCtrl::Initialise()
{
    if (m_display.bound)
        Subscribe(m_display);
    if (m_value.bound)
        Subscribe(m_value);
}

void CQvxGuiEditCtrl::Shutdown()
{
    CQvxGuiControl::Shutdown();
    Unsubscribe();
}

void CQvxGuiEditCtrl::TellFieldError(int error)
{
    CString message;
    message.Format("ERROR: %s in field \"%s\".", GetAmpErrorString(error).GetString(), m_name.GetString());
    CQvxGuiControl::MessageBox(message, MB_OK, IDOK);
}

void CQvxGuiEditCtrl::StoreResponse(const CAmpResponseToGui& response)
{
    m_state = 3;
    // A write's echo carries no register value to show; a write the link could not
    // carry to the drive (it answered no probe) is told, not dropped without a word.
    if (RemoveSentCommand(static_cast<int>(response.m_queryId))) {
        if (response.m_error == AMP_ERR_DRIVE_OFFLINE)
            TellFieldError(response.m_error);
        return;
    }
    // The link answers in order: a reading that comes before the echo of the
    // value just sent was taken before it, and would put the old value back.
    if (GetSentCount() > 0)
        return;
    LONG raw = 0;
    switch (response.m_width) {
    case 1: raw = static_cast<signed char>(response.m_value & 0xFF); break;
    case 2: raw = static_cast<short>(response.m_value & 0xFFFF); break;
    case 4: raw = response.m_value; break;
    default: break;
    }
    m_rawValue = static_cast<double>(raw) + m_receiveOffset;
    m_replyError = response.m_error;
    if (TakesReplies()) {
        UpdateDisplay();
        m_awaitingEcho = 0;
    }
}

// "Unavailable", "Waiting...", "ERROR": the edit holds no value to list or send.
bool CQvxGuiEditCtrl::ShowsNumber()
{
    double ignored = 0.0;
    return GetSafeHwnd() && ReadEntry(ignored);
}

int CQvxGuiEditCtrl::GetIntValue(int& value)
{
    double drive = 0.0;
    if (!GetSafeHwnd() || !ShowsNumber() || !ConvertValue(drive, m_shownValue, 0))
        return 0;
    drive = RoundHalfAway(drive);
    // A shown value no register count stands for (a reciprocal of zero) is nothing to write.
    if (!(drive >= std::numeric_limits<int>::min() && drive <= std::numeric_limits<int>::max()))
        return 0;
    value = static_cast<int>(drive);
    return 1;
}

int CQvxGuiEditCtrl::GetDoubleValue(double& value)
{
    if (!ShowsNumber())
        return 0;
    value = m_shownValue;
    return 1;
}

void CQvxGuiEditCtrl::OnConversionChanged()
{
    // A reply that came before its conversion reads "Unavailable" until it is shown again;
    // an entry not sent yet stays as the user left it.
    if (m_state == 3 && !m_edited && !m_modified && !HoldsUserText()) {
        m_lastShown.Empty();
        UpdateDisplay();
    }
}

int CQvxGuiEditCtrl::AcceptEntry()
{
    if (!m_edited) {
        // A value the program adjusted goes with the user's own Enter in its field.
        if (!m_editing || !m_modified || !m_sendOnEntry)
            return 0;
        SendEntered();
        return 1;
    }
    const int entry = CommitEntry();
    if (entry == kEntryTaken)
        SendEntered();
    if (entry == kEntryRefused)
        return 1;
    // A value told at entry waits in its field for the user's next act: Enter does not leave it.
    const bool stay = entry == kEntryAdjusted;
    CGuiUpdateDlg* owner = GetOwnerWindow();
    if ((m_flags & kCtrlEnableByCheckbox) && m_enablingBox) {
        EnableWindow(m_enablingBox->GetCheck() != 0);
        if (owner)
            owner->Invalidate();
    }
    if ((m_flags & kCtrlTabOnEnter) && owner && !stay)
        owner->NextDlgCtrl();
    return 1;
}

void CQvxGuiEditCtrl::ProcessResponses()
{
    CQvxGuiControl::ProcessResponses();
    if (m_enablingBox) {
        const int checked = m_enablingBox->GetCheck() != 0;
        if (checked != m_polling) {
            EnablePolling(checked);
            if (!checked && (m_flags & kCtrlBlankOffline)) {
                SetWindowText("");
                m_lastShown.Empty();
            } else {
                UpdateDisplay();
            }
        }
        if (m_flags & kCtrlEnableByCheckbox)
            EnableWindow(checked);
    }
    CGuiUpdateDlg* owner = GetOwnerWindow();
    if (m_customPollId == -1 || !owner)
        return;
    double value = 0.0;
    const int answer = owner->CustomPoll(m_customPollId, value, this);
    // Nothing new from the window: what the edit shows (maybe the user's entry) stays.
    if (answer == 2)
        return;
    if (answer == 1 || answer == 3) {
        m_rawValue = value;
        m_replyError = 0;
        if (answer == 3)
            m_lastShown.Empty();
    } else if (answer == -1) {
        m_replyError = kError;
    } else {
        m_replyError = kWaiting;
    }
    if ((m_flags & kCtrlBlankWhenDisabled) && !owner->IsWindowEnabled())
        SetTextIfChanged("");
    else if (TakesReplies())
        UpdateDisplay();
}

// An entry typed or committed but not sent yet stays until it is sent: the
// next poll must not put the drive's value back under the user's Send.
bool CQvxGuiEditCtrl::TakesReplies() const
{
    return (m_flags & kCtrlTakeAllReplies) || !m_hasWriteRegister ||
           (!m_edited && !m_modified && !HoldsUserText());
}

// The toolkit's edit knows whether the user changed its text since the program
// last set it, also when the typing came without a character message; a number
// the program put there is never taken back in, so it keeps its full precision.
bool CQvxGuiEditCtrl::HoldsUserText() const { return GetSafeHwnd() && GetModify(); }

int CQvxGuiEditCtrl::CommitPendingEntry()
{
    if (!m_edited && !HoldsUserText())
        return kEntryNone;
    // Typing that came without character messages never marked the entry; marked
    // now, a reply arriving under the send's question cannot put the old value back.
    if (!(m_flags & kCtrlTakeAllReplies) && m_hasWriteRegister)
        SetModified(1);
    return CommitEntry();
}

bool CQvxGuiEditCtrl::HoldsSlip()
{
    double ignored = 0.0;
    return m_hasWriteRegister && !(m_flags & kCtrlNeverCommit) && (m_edited || HoldsUserText()) && !ReadEntry(ignored);
}

int CQvxGuiEditCtrl::SendValue()
{
    // What the window lists and sends is what the user typed, even before Enter; a
    // value refused or adjusted is not sent by the act that showed why.
    const int entry = CommitPendingEntry();
    if (entry == kEntryRefused || entry == kEntryAdjusted)
        return 0;
    if (!CQvxGuiControl::SendValue())
        return 0;
    m_heldBack.reset();
    HoldSentValue();
    return 1;
}

// What was sent is what the drive holds now: a redraw before the next reading
// (another window refreshing a conversion) shows it, not the value read before.
void CQvxGuiEditCtrl::HoldSentValue()
{
    if (m_customSendId == -1) {
        int value = 0;
        if (GetIntValue(value))
            m_rawValue = static_cast<double>(value) + m_sendOffset + m_receiveOffset;
        return;
    }
    double raw = m_shownValue;
    if (Convert(m_display, m_displayScale, raw, 1))
        m_rawValue = raw;
}

void CQvxGuiEditCtrl::OnPollingChanged(int /*on*/)
{
    m_lastShown.Empty();
    m_awaitingEcho = 0;
}

void CQvxGuiEditCtrl::ClearValue()
{
    if (GetSafeHwnd())
        SetWindowText("");
    m_lastShown.Empty();
}

void CQvxGuiEditCtrl::ShowRecordsetField()
{
    CQvxDatabaseRecordset* recordset = GetRecordset();
    if (!recordset)
        return;
    CString text;
    if (!recordset->GetCurrentRecord())
        text = "<NO DATA>";
    else if (!recordset->GetFieldValueAt(FALSE, m_recordsetField, text))
        text = "<INVALID FIELD>";
    double ignored = 0.0;
    if (ReadTypedNumber(text, ignored))
        SetValueText(text);
}

// ---------------------------------------------------------------------------
int CQvxGuiEditCtrl::GetColourState() const
{
    if (m_unavailable)
        return kColourUnavailable;
    // A greyed edit takes the offline colour: its value cannot be edited or sent now.
    if (((m_hasPollRegister || m_customPollId != -1) && !m_polling) || (GetSafeHwnd() && !IsWindowEnabled()))
        return kColourOffline;
    if (m_modified)
        return kColourModified;
    return kColourNormal;
}

HBRUSH CQvxGuiEditCtrl::PrepareColours(CDC* dc)
{
    const COLORREF colour = m_colours[GetColourState()];
    dc->SetTextColor(m_textColour);
    dc->SetBkColor(colour);
    if (!m_brush.GetSafeHandle() || colour != m_brushColour) {
        m_brush.DeleteObject();
        m_brush.CreateSolidBrush(colour);
        m_brushColour = colour;
    }
    return m_brush;
}

// ---------------------------------------------------------------------------
LRESULT CQvxGuiEditCtrl::OnRefusalOver(WPARAM, LPARAM)
{
    m_refusalShown = false;
    return 0;
}

void CQvxGuiEditCtrl::OnSetFocus(CWnd* previous)
{
    CEdit::OnSetFocus(previous);
    m_editing = 1;
}

// Only the user's own move to another control of the window takes a field in; the
// focus a question, a dialog, another window or a closing window takes leaves it unsent.
void CQvxGuiEditCtrl::OnKillFocus(CWnd* next)
{
    CEdit::OnKillFocus(next);
    m_editing = 0;
    const CGuiUpdateDlg* owner = GetOwnerWindow();
    if (owner && owner->IsMoveToOwnControl(this, next) && CommitPendingEntry() == kEntryTaken)
        SendEntered();
}

void CQvxGuiEditCtrl::OnChar(UINT ch, UINT repeat, UINT flags)
{
    if (ch != VK_RETURN && ch != VK_TAB && ch != VK_ESCAPE) {
        m_edited = 1;
        if (!(m_flags & kCtrlTakeAllReplies) && m_hasWriteRegister)
            SetModified(1);
    }
    CEdit::OnChar(ch, repeat, flags);
}

void CQvxGuiEditCtrl::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    if (key == VK_DELETE) {
        m_edited = 1;
        if (!(m_flags & kCtrlTakeAllReplies) && m_hasWriteRegister)
            SetModified(1);
    }
    CEdit::OnKeyDown(key, repeat, flags);
}
