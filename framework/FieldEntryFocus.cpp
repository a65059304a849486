#include "framework/FieldEntryFocus.h"

#include "platform/ui/Wnd.h"

namespace {
// Entries are taken on the GUI thread only.
HWND g_fieldInEntry = nullptr;
}  // namespace

// The field the user's act is in keeps the focus: a field taken again because of that entry
// (a limit or factor it changed) tells its box, but the next key still belongs to the entry.
CFieldEntryFocus::CFieldEntryFocus(CWnd* field) : m_previous(g_fieldInEntry)
{
    if (!g_fieldInEntry)
        g_fieldInEntry = field;
}

CFieldEntryFocus::~CFieldEntryFocus()
{
    g_fieldInEntry = m_previous;
}

void CFieldEntryFocus::AfterBox()
{
    if (g_fieldInEntry && ::IsWindow(g_fieldInEntry))
        ReturnTo(g_fieldInEntry);
}

// Posted: the box may have come inside the focus move that took the entry, which would
// otherwise land after it and leave the focus in the next field.
void CFieldEntryFocus::ReturnTo(CWnd* field)
{
    CWnd* dialog = field && field->GetSafeHwnd() ? field->GetParent() : nullptr;
    if (dialog && field->IsWindowVisible() && field->IsWindowEnabled())
        dialog->PostMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(field->GetSafeHwnd()), TRUE);
}
