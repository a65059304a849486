/*
 * Steps spin-button fields by a set increment rather than by the spin control's own position. Add
 * records each spin id with its edit field, step and printf format. OnNotify passes UDN_DELTAPOS
 * notifications to OnDeltaPos, which writes the field's entered value plus delta times step back
 * into the field. A spin is served only once Add has recorded it.
 */
#include "setup/motor/windows/ModeSpinSteps.h"

#include "platform/ui/SpinButtonCtrl.h"

void CModeSpinSteps::Add(CWnd& owner, int spinId, CQvxGuiEditCtrl& edit, int low, int high, double step,
                         const char* format)
{
    // The range is set only when the spin control exists, but the entry is recorded either way.
    if (auto* spin = static_cast<CSpinButtonCtrl*>(owner.GetDlgItem(spinId)))
        spin->SetRange32(low, high);
    m_entries.push_back({spinId, &edit, step, format});
}

// Linear search: if an id was added twice, the first entry wins.
CModeSpinSteps::Entry* CModeSpinSteps::Find(int spinId)
{
    for (Entry& entry : m_entries)
        if (entry.spinId == spinId)
            return &entry;
    return nullptr;
}

void CModeSpinSteps::SetStep(int spinId, double step)
{
    if (Entry* entry = Find(spinId))
        entry->step = step;
}

// An unknown id gives 0.0, the same as an entry whose step is zero.
double CModeSpinSteps::GetStep(int spinId) const
{
    for (const Entry& entry : m_entries)
        if (entry.spinId == spinId)
            return entry.step;
    return 0.0;
}

void CModeSpinSteps::SetFormat(int spinId, const char* format)
{
    if (Entry* entry = Find(spinId))
        entry->format = format;
}

// Returns false only for an unknown id, so the notification goes on to others. A field without a
// window, or a disabled one, still takes it and shows nothing new. Example: shown 1.5, delta -1
// and step 0.25 give 1.25, printed with the entry's format.
bool CModeSpinSteps::OnDeltaPos(int spinId, int delta)
{
    Entry* entry = Find(spinId);
    if (!entry)
        return false;
    CQvxGuiEditCtrl& edit = *entry->edit;
    if (!edit.GetSafeHwnd() || !edit.IsWindowEnabled())
        return true;
    // A slip steps from the value the field showed last, never from its leading digits.
    const double value = edit.GetEnteredValue() + delta * entry->step;
    CString shown;
    shown.Format(entry->format, value);
    edit.SetValueText(shown);
    return true;
}

bool CModeSpinSteps::OnNotify(LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (!header || header->code != UDN_DELTAPOS)
        return false;
    const auto* note = reinterpret_cast<const NMUPDOWN*>(lParam);
    if (!OnDeltaPos(static_cast<int>(header->idFrom), note->iDelta))
        return false;
    *result = 1;
    return true;
}
