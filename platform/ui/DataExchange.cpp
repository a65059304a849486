/*
 * Moves values between a dialog's controls and the caller's variables in either direction, as the
 * exchange's m_bSaveAndValidate flag chooses. When the flag is set, each DDX_ call reads a control
 * into a variable and each DDV_ call checks the value. When it is clear, DDX_ writes the variable
 * into the control and DDV_ does nothing. A read or check that fails shows a message box and calls
 * Fail, which focuses the control whose id PrepareCtrl last recorded and throws CUserException.
 * The exchange therefore stops at the first bad field, and a caller such as CDialog::UpdateData
 * catches the exception.
 */
#include "DataExchange.h"

#include <cfloat>

#include "Button.h"
#include "ComboBox.h"
#include "Edit.h"
#include "ListBox.h"
#include "MsgBox.h"
#include "platform/core/TypedNumber.h"

// Records the id before looking up the control, so a later Fail can return to this control. With
// no dialog window the result is null, and every DDX_ here treats null as nothing to exchange.
CWnd* CDataExchange::PrepareCtrl(int id)
{
    m_idLastControl = id;
    return m_pDlgWnd ? m_pDlgWnd->GetDlgItem(id) : nullptr;
}

// Focus and selection are moved only on save, where a bad entry comes from. EM_SETSEL with 0 and
// -1 selects the whole text, so the user can type over it. The throw always happens, so callers
// never continue past Fail.
void CDataExchange::Fail()
{
    if (m_bSaveAndValidate && m_pDlgWnd) {
        if (CWnd* control = m_pDlgWnd->GetDlgItem(m_idLastControl)) {
            control->SetFocus();
            control->SendMessage(EM_SETSEL, 0, -1);
        }
    }
    throw CUserException();
}

namespace {

CString TextOf(CDataExchange* dx, int id)
{
    CString text;
    if (CWnd* control = dx->PrepareEditCtrl(id))
        control->GetWindowText(text);
    return text;
}

void SetTextOf(CDataExchange* dx, int id, const char* text)
{
    if (CWnd* control = dx->PrepareEditCtrl(id))
        control->SetWindowText(text);
}

// The noreturn promise holds because Fail always throws. The message box comes first, so the user
// reads why before the focus moves.
[[noreturn]] void FailWith(CDataExchange* dx, const char* message)
{
    AfxMessageBox(message, MB_ICONEXCLAMATION);
    dx->Fail();
}

// The bounds are checked after parsing, so out-of-range text gets the same message as text that is
// not a number. For example, "3000000000" for an int exceeds INT32_MAX and fails.
long long ReadInteger(CDataExchange* dx, int id, bool isUnsigned, long long low, long long high)
{
    long long value = 0;
    if (!ReadTypedInteger(TextOf(dx, id), value) || value < low || value > high || (isUnsigned && value < 0))
        FailWith(dx, "Please enter an integer.");
    return value;
}

double ReadReal(CDataExchange* dx, int id)
{
    double value = 0.0;
    if (!ReadTypedNumber(TextOf(dx, id), value))
        FailWith(dx, "Please enter a number.");
    return value;
}

}  // namespace

void DDX_Text(CDataExchange* dx, int id, CString& value)
{
    if (dx->m_bSaveAndValidate)
        value = TextOf(dx, id);
    else
        SetTextOf(dx, id, value);
}

void DDX_Text(CDataExchange* dx, int id, int& value)
{
    if (dx->m_bSaveAndValidate) {
        // The INT32 bounds make the cast to int exact for every accepted value.
        value = static_cast<int>(ReadInteger(dx, id, false, INT32_MIN, INT32_MAX));
    } else {
        CString text;
        text.Format("%d", value);
        SetTextOf(dx, id, text);
    }
}

void DDX_Text(CDataExchange* dx, int id, UINT& value)
{
    if (dx->m_bSaveAndValidate) {
        // With a low bound of 0, text such as "-1" is refused instead of wrapping to 4294967295.
        value = static_cast<UINT>(ReadInteger(dx, id, true, 0, UINT32_MAX));
    } else {
        CString text;
        text.Format("%u", value);
        SetTextOf(dx, id, text);
    }
}

void DDX_Text(CDataExchange* dx, int id, long& value)
{
    // Both directions go through the int overload, so on save the value is limited to the int
    // range and gets its message.
    int narrow = static_cast<int>(value);
    DDX_Text(dx, id, narrow);
    value = narrow;
}

void DDX_Text(CDataExchange* dx, int id, double& value)
{
    if (dx->m_bSaveAndValidate) {
        value = ReadReal(dx, id);
    } else {
        CString text;
        // %.*g with DBL_DIG significant digits shows 0.1 as "0.1" rather than a long run of
        // digits. Very large or very small values switch to exponent form.
        text.Format("%.*g", DBL_DIG, value);
        SetTextOf(dx, id, text);
    }
}

void DDX_Text(CDataExchange* dx, int id, float& value)
{
    if (dx->m_bSaveAndValidate) {
        value = static_cast<float>(ReadReal(dx, id));
    } else {
        CString text;
        // The float is widened for the variadic call. FLT_DIG digits hide its rounding noise, so
        // 0.1f also shows as "0.1".
        text.Format("%.*g", FLT_DIG, static_cast<double>(value));
        SetTextOf(dx, id, text);
    }
}

void DDX_Check(CDataExchange* dx, int id, int& value)
{
    CWnd* control = dx->PrepareCtrl(id);
    if (!control)
        return;
    // The BM_GETCHECK result is stored as returned, so a three-state box can yield a third value
    // besides checked and unchecked.
    if (dx->m_bSaveAndValidate)
        value = static_cast<int>(control->SendMessage(BM_GETCHECK));
    else
        control->SendMessage(BM_SETCHECK, static_cast<WPARAM>(value));
}

// The id names the first button of a group. The loop walks the following siblings until one with
// WS_GROUP starts the next group. Example: with three buttons and the second checked, saving gives
// 1; loading 2 checks the third and clears the others. Saving gives -1 when none is checked. The
// value < 0 test keeps the first checked button when several are checked.
void DDX_Radio(CDataExchange* dx, int id, int& value)
{
    CWnd* first = dx->PrepareCtrl(id);
    if (!first || !dx->m_pDlgWnd)
        return;
    if (dx->m_bSaveAndValidate)
        value = -1;
    int index = 0;
    CWnd* button = first;
    do {
        if (dx->m_bSaveAndValidate) {
            if (button->SendMessage(BM_GETCHECK) == BST_CHECKED && value < 0)
                value = index;
        } else {
            button->SendMessage(BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED);
        }
        ++index;
        // The first button's own WS_GROUP is never tested, because the loop moves on before it
        // checks the style.
        button = button->GetWindow(GW_HWNDNEXT);
    } while (button && !(button->GetStyle() & WS_GROUP));
}

void DDX_CBIndex(CDataExchange* dx, int id, int& index)
{
    CWnd* control = dx->PrepareCtrl(id);
    if (!control)
        return;
    if (dx->m_bSaveAndValidate)
        index = static_cast<int>(control->SendMessage(CB_GETCURSEL));
    else
        control->SendMessage(CB_SETCURSEL, static_cast<WPARAM>(index));
}

void DDX_CBString(CDataExchange* dx, int id, CString& value)
{
    CWnd* control = dx->PrepareCtrl(id);
    if (!control)
        return;
    if (dx->m_bSaveAndValidate) {
        control->GetWindowText(value);
        return;
    }
    // When CB_SELECTSTRING finds no item to select for the text, the text is put into the control
    // directly.
    if (control->SendMessage(CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(value.GetString())) == CB_ERR)
        control->SetWindowText(value);
}

void DDX_CBStringExact(CDataExchange* dx, int id, CString& value)
{
    CWnd* control = dx->PrepareCtrl(id);
    if (!control)
        return;
    if (dx->m_bSaveAndValidate) {
        control->GetWindowText(value);
        return;
    }
    // Selection here requires an item exactly equal to the text. Otherwise the text itself is
    // shown.
    const LRESULT index =
        control->SendMessage(CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(value.GetString()));
    if (index == CB_ERR)
        control->SetWindowText(value);
    else
        control->SendMessage(CB_SETCURSEL, static_cast<WPARAM>(index));
}

void DDX_LBIndex(CDataExchange* dx, int id, int& index)
{
    auto* list = static_cast<CListBox*>(dx->PrepareCtrl(id));
    if (!list)
        return;
    if (dx->m_bSaveAndValidate)
        index = list->GetCurSel();
    else
        list->SetCurSel(index);
}

// An object that already has a window is skipped, so repeated UpdateData calls do not bind it
// twice. A missing child is reported with a stop icon and fails the exchange.
void DDX_Control(CDataExchange* dx, int id, CWnd& control)
{
    if (control.GetSafeHwnd() || !dx->m_pDlgWnd)
        return;
    if (!control.SubclassDlgItem(static_cast<UINT>(id), dx->m_pDlgWnd)) {
        CString message;
        message.Format("Dialog control %d is missing.", id);
        AfxMessageBox(message, MB_ICONSTOP);
        dx->Fail();
    }
}

namespace {
// Checks only on save. The format receives minimum and maximum as type T, so its conversions must
// match: %d for int, %u for UINT, %ld for long, %g for double. Floats are widened to double before
// they reach it.
template <class T>
void CheckRange(CDataExchange* dx, T value, T minimum, T maximum, const char* format)
{
    if (!dx->m_bSaveAndValidate || (value >= minimum && value <= maximum))
        return;
    CString message;
    message.Format(format, minimum, maximum);
    FailWith(dx, message);
}
}  // namespace

void DDV_MinMaxInt(CDataExchange* dx, int value, int minimum, int maximum)
{
    CheckRange(dx, value, minimum, maximum, "Please enter an integer between %d and %d.");
}

void DDV_MinMaxUInt(CDataExchange* dx, UINT value, UINT minimum, UINT maximum)
{
    CheckRange(dx, value, minimum, maximum, "Please enter an integer between %u and %u.");
}

void DDV_MinMaxLong(CDataExchange* dx, long value, long minimum, long maximum)
{
    CheckRange(dx, value, minimum, maximum, "Please enter an integer between %ld and %ld.");
}

void DDV_MinMaxDouble(CDataExchange* dx, double value, double minimum, double maximum)
{
    CheckRange(dx, value, minimum, maximum, "Please enter a number between %g and %g.");
}

void DDV_MinMaxFloat(CDataExchange* dx, float value, float minimum, float maximum)
{
    CheckRange(dx, static_cast<double>(value), static_cast<double>(minimum), static_cast<double>(maximum),
               "Please enter a number between %g and %g.");
}

void DDV_MaxChars(CDataExchange* dx, const CString& value, int maxChars)
{
    if (dx->m_bSaveAndValidate && value.GetLength() > maxChars) {
        CString message;
        message.Format("Please enter no more than %d characters.", maxChars);
        FailWith(dx, message);
    }
}
