// A field typed over as a user does, and whether the user's next key would replace its text.
#pragma once

#include "platform/ui/Edit.h"
#include "platform/ui/UserInput.h"

namespace kvtest {

// Focus, all chosen, the text typed, then the key that takes the entry.
inline void TypeOverAndPress(CWnd* field, const char* text, UINT key)
{
    field->SetFocus();
    PressKey(field, 'A', true);
    TypeText(field, text);
    PressKey(field, key);
}

// The field holds the focus with its whole text chosen.
inline bool HasFocusWithTextChosen(CEdit* field)
{
    CString text;
    field->GetWindowText(text);
    int start = -1, end = -1;
    field->GetSel(start, end);
    return CWnd::GetFocus() == field && start == 0 && end == text.GetLength();
}

}  // namespace kvtest
