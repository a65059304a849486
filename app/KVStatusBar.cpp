/*
 * Keeps the communication lamp in the status bar's owner-drawn pane up to date. The status and the
 * blink phase live in two members: OnTimer polls the installed source and flips the phase on each
 * tick, FollowStatus takes a changed status at once, and DrawItem paints the label and a box
 * coloured by LampColour.
 */
#include "KVStatusBar.h"

#include "platform/ui/DC.h"

BEGIN_MESSAGE_MAP(CKVStatusBar, CStatusBar)
    ON_WM_TIMER()
END_MESSAGE_MAP()

COLORREF CKVStatusBar::LampColour(int status, int blinkPhase)
{
    switch (status) {
    case 0: return 0x404040;
    case 1: return 0x00FF00;
    case 2: return 0x00FFFF;
    // Only status 3 depends on the phase: it alternates with the status 0 colour, so it blinks.
    case 3: return blinkPhase ? 0x404040 : 0x0000FF;
    default: return 0xFF0000;
    }
}

void CKVStatusBar::OnTimer(UINT_PTR id)
{
    if (id != kTimerId)
        return;
    // Taken before the poll, so the pane is repainted only on a real colour change; status 1 looks
    // the same in both phases.
    const COLORREF shown = LampColour(m_commStatus, m_blink);
    if (m_source)
        m_commStatus = m_source();
    m_blink = m_blink ? 0 : 1;
    // The tick runs for the program's whole life: only a lamp that changes colour is repainted.
    if (LampColour(m_commStatus, m_blink) != shown)
        InvalidatePane(kLampPane);
}

void CKVStatusBar::FollowStatus()
{
    const int status = m_source ? m_source() : m_commStatus;
    if (status == m_commStatus)
        return;
    m_commStatus = status;
    m_blink = 0;
    InvalidatePane(kLampPane);
}

BOOL CKVStatusBar::OnCommand(WPARAM wParam, LPARAM lParam)
{
    CWnd* frame = GetParent();
    return frame ? static_cast<BOOL>(frame->OnCommand(wParam, lParam)) : FALSE;
}

void CKVStatusBar::DrawItem(LPDRAWITEMSTRUCT drawItem)
{
    if (!drawItem || drawItem->itemID != kLampPane)
        return;
    CDC* dc = CDC::FromHandle(drawItem->hDC);
    const CRect pane(drawItem->rcItem);
    const CString label = "Comm Status:";
    dc->SetBkMode(TRANSPARENT);
    CRect text(pane);
    dc->DrawText(label, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    const int left = pane.left + dc->GetTextExtent(label).cx + 5;
    // The box starts 5 pixels past the label's text and is four pane heights wide.
    CRect lamp(left, pane.top, left + 4 * pane.Height(), pane.bottom);
    dc->FillSolidRect(&lamp, LampColour(m_commStatus, m_blink));
    dc->Draw3dRect(&lamp, 0x000000, 0xFFFFFF);
}
