// A box shown while a field's entry is taken is about that field. Once it is answered the focus
// goes back into the field with its whole text chosen, so the next key replaces the entry there
// and reaches no other field, whichever control the key that took the entry (Tab, a click)
// had moved the focus to.
#pragma once

#include "platform/ui/UiTypes.h"

class CWnd;

class CFieldEntryFocus {
public:
    // The field's entry is being taken while this lives; inside another field's entry (a field
    // taken again as its consequence) the outer field keeps the focus.
    explicit CFieldEntryFocus(CWnd* field);
    ~CFieldEntryFocus();
    CFieldEntryFocus(const CFieldEntryFocus&) = delete;
    CFieldEntryFocus& operator=(const CFieldEntryFocus&) = delete;

    // A box was answered: the field whose entry is being taken, if any, gets the focus back.
    static void AfterBox();
    // The focus back into this field, its text chosen, once the act under way is over.
    static void ReturnTo(CWnd* field);

private:
    HWND m_previous;
};
