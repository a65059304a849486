// A window's own field that takes a typed number (a register-bound edit reads its own the
// same way). Reading it here is the one way such a field's text becomes a value: the whole
// text must be a number; anything else is refused out loud, naming the field, and the focus
// goes back into the field with its text selected, so the slip is mended where it was made.
#pragma once

#include <functional>

#include "platform/core/String.h"

class CEntryConversion;
class CGuiUpdateItem;
class CWnd;

class CNumberField {
public:
    using Teller = std::function<void(const CString& message)>;
    static constexpr const char* kNothingSent = "nothing was sent";
    static constexpr const char* kNothingKept = "nothing was kept";

    // Refusals are told through the window item's own box.
    explicit CNumberField(CGuiUpdateItem& asker);
    explicit CNumberField(Teller teller);

    bool Read(CWnd* dialog, int id, const char* name, double& value, const char* outcome = kNothingSent) const;
    bool ReadInteger(CWnd* dialog, int id, const char* name, long long& value,
                     const char* outcome = kNothingSent) const;
    bool ReadInteger(CWnd* dialog, int id, const char* name, int& value, const char* outcome = kNothingSent) const;
    // A field that writes a register: read, then taken by the conversion into what the drive
    // gets, which the field then shows. An entry the conversion changes (held to the range,
    // rounded by more than 1 %) is told, shown as kept and not taken by the act that showed
    // why: the user's next one takes it. The field's name is the conversion's.
    bool ReadForDrive(CWnd* dialog, int id, const CEntryConversion& conversion, double& drive,
                      const char* outcome = kNothingSent) const;

private:
    bool Refuse(CWnd* field, const char* name, const CString& text, const char* outcome) const;

    Teller m_tell;
};
