/*
 * Reads numbers typed into a dialog's fields. Each read takes the field's text, needs the whole
 * text to be a number, and on failure tells the user through a teller and returns focus to the
 * field. ReadForDrive adds a conversion into the drive's value, shows the converted value, and
 * refuses entries the conversion changed.
 */
#include "framework/NumberField.h"

#include <climits>
#include <utility>

#include "foundation/EntryConversion.h"
#include "framework/FieldEntryFocus.h"
#include "framework/GuiUpdateItem.h"
#include "foundation/TextHelpers.h"
#include "platform/core/TypedNumber.h"
#include "platform/ui/Wnd.h"

// The lambda captures the item by reference, so it must outlive this field.
CNumberField::CNumberField(CGuiUpdateItem& asker)
    : m_tell([&asker](const CString& message) { asker.MessageBox(message, MB_OK | MB_ICONEXCLAMATION, 0, IDOK); })
{
}

// With an empty teller, refusals are silent but focus still returns to the field.
CNumberField::CNumberField(Teller teller) : m_tell(std::move(teller)) {}

namespace {
CWnd* FieldText(CWnd* dialog, int id, CString& text)
{
    // A null dialog or missing id gives a null field and empty text.
    CWnd* field = dialog ? dialog->GetDlgItem(id) : nullptr;
    if (field)
        field->GetWindowText(text);
    return field;
}
}  // namespace

bool CNumberField::Read(CWnd* dialog, int id, const char* name, double& value, const char* outcome) const
{
    CString text;
    CWnd* field = FieldText(dialog, id, text);
    return ReadTypedNumber(text, value) || Refuse(field, name, text, outcome);
}

bool CNumberField::ReadInteger(CWnd* dialog, int id, const char* name, long long& value, const char* outcome) const
{
    CString text;
    CWnd* field = FieldText(dialog, id, text);
    return ReadTypedInteger(text, value) || Refuse(field, name, text, outcome);
}

bool CNumberField::ReadInteger(CWnd* dialog, int id, const char* name, int& value, const char* outcome) const
{
    CString text;
    CWnd* field = FieldText(dialog, id, text);
    long long read = 0;
    // Past an int it is no value this field can hold: refused like any other slip.
    if (!ReadTypedInteger(text, read) || read < INT_MIN || read > INT_MAX)
        return Refuse(field, name, text, outcome);
    // The value is written only after the range check passes.
    value = static_cast<int>(read);
    return true;
}

bool CNumberField::ReadForDrive(CWnd* dialog, int id, const CEntryConversion& conversion, double& drive,
                                const char* outcome) const
{
    double entered = 0;
    if (!Read(dialog, id, conversion.Name(), entered, outcome))
        return false;
    const CEntryConversion::Taken taken = conversion.Take(entered);
    // An entry that is not converted returns false here, without a message.
    if (!taken.converted)
        return false;
    // The field shows what the drive gets, also where that lies within a hair of the entry.
    CWnd* field = dialog->GetDlgItem(id);
    if (field && conversion.ShowsOtherwise(taken, entered))
        field->SetWindowText(conversion.Format(taken.shown));
    // A changed entry is told and refocused, and the drive value is left untouched.
    if (taken.changed) {
        if (m_tell)
            m_tell(taken.message);
        CFieldEntryFocus::ReturnTo(field);
        return false;
    }
    drive = taken.drive;
    return true;
}

bool CNumberField::Refuse(CWnd* field, const char* name, const CString& text, const char* outcome) const
{
    if (m_tell)
        m_tell(NotANumberText(name, text, outcome));
    CFieldEntryFocus::ReturnTo(field);
    return false;
}
