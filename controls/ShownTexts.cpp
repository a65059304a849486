/*
 * Set writes only when the cached text differs, and caches a text only after writing it to an
 * existing control.
 */
#include "controls/ShownTexts.h"

#include "platform/ui/Wnd.h"

void CShownTexts::Set(CWnd& parent, int id, const CString& text)
{
    const auto shown = m_shown.find(id);
    if (shown != m_shown.end() && shown->second == text)
        return;
    CWnd* item = parent.GetDlgItem(id);
    if (!item)
        return;
    item->SetWindowText(text);
    m_shown[id] = text;
}
