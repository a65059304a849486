/*
 * A modeless dialog with a text, a 0-100 progress bar and an optional Cancel button. Open creates
 * and shows the window and clears m_cancelled. Close fills the bar and starts a timer, and OnTimer
 * destroys the window once the full bar has shown for kFullBar.
 */
#include "ModelessMsgDlg.h"

#include "platform/ui/ProgressCtrl.h"

namespace {
constexpr UINT_PTR kOwnerTimer = 0;
constexpr UINT_PTR kCloseTimer = 1;
constexpr std::chrono::milliseconds kFullBar{100};
}  // namespace

BEGIN_MESSAGE_MAP(CModelessMsgDlg, CDialog)
    ON_WM_TIMER()
END_MESSAGE_MAP()

CModelessMsgDlg::CModelessMsgDlg(CWnd* parent) : CDialog(IDD, parent) {}

BOOL CModelessMsgDlg::Open(const char* title, const char* text, BOOL showCancel)
{
    // A box still in its closing pause is destroyed now, so Create makes a fresh window.
    if (m_closing && GetSafeHwnd())
        DestroyWindow();
    m_closing = false;
    if (!Create(IDD, m_pParentWnd))
        return FALSE;
    ShowWindow(SW_SHOW);
    m_title = title;
    m_text = text;
    SetWindowText(m_title);
    SetDlgItemText(IDC_MODELESS_TEXT, m_text);
    if (auto* bar = static_cast<CProgressCtrl*>(GetDlgItem(IDC_MODELESS_PROGRESS))) {
        bar->SetRange32(0, 100);
        bar->SetPos(0);
        bar->SetFocus();
    }
    if (CWnd* cancel = GetDlgItem(IDCANCEL))
        cancel->ShowWindow(showCancel ? SW_SHOW : SW_HIDE);
    m_cancelled = FALSE;
    return TRUE;
}

void CModelessMsgDlg::SetProgress(int percent)
{
    if (auto* bar = static_cast<CProgressCtrl*>(GetDlgItem(IDC_MODELESS_PROGRESS)))
        bar->SetPos(percent);
}

void CModelessMsgDlg::OnCancel()
{
    m_cancelled = TRUE;
    CDialog::OnCancel();
}

void CModelessMsgDlg::Close()
{
    if (!GetSafeHwnd() || m_closing)
        return;
    KillTimer(kOwnerTimer);
    SetProgress(100);
    m_closing = true;
    m_closeDue = std::chrono::steady_clock::now() + kFullBar;
    SetTimer(kCloseTimer, static_cast<UINT>(kFullBar.count()));
}

void CModelessMsgDlg::OnTimer(UINT_PTR id)
{
    if (id != kCloseTimer) {
        Default();
        return;
    }
    KillTimer(kCloseTimer);
    // A timer may fire a little early; the full bar stays its whole time.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(m_closeDue - std::chrono::steady_clock::now());
    if (left.count() > 0) {
        SetTimer(kCloseTimer, static_cast<UINT>(left.count()));
        return;
    }
    m_closing = false;
    DestroyWindow();
}
