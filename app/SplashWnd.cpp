/*
 * Shows one self-deleting splash window at a time, tracked in g_splash. ShowSplash loads the
 * bitmap and creates a topmost popup of the bitmap's size. OnCreate centres it and starts the
 * close timer, and OnPaint draws the bitmap with FormatText's lines at its lower right. OnTimer
 * destroys it, after which PostNcDestroy deletes the object and the destructor clears g_splash, so
 * a new splash can be shown.
 */
#include "SplashWnd.h"

#include "platform/ui/DC.h"
#include "platform/ui/Font.h"
#include "platform/ui/PaintDC.h"
#include "platform/ui/ResourceText.h"
#include "platform/ui/WinApp.h"

namespace {
CSplashWnd* g_splash = nullptr;
constexpr COLORREF kTextColour = 0x404040;
}  // namespace

BEGIN_MESSAGE_MAP(CSplashWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_WM_TIMER()
    ON_WM_LBUTTONDOWN()
    ON_WM_RBUTTONDOWN()
END_MESSAGE_MAP()

CSplashWnd::~CSplashWnd()
{
    // Cleared only for the current splash, so another object's destruction cannot hide the one on
    // screen.
    if (g_splash == this)
        g_splash = nullptr;
}

CSplashWnd* CSplashWnd::GetCurrent() { return g_splash; }

int CSplashWnd::ShowSplash(const char* product, const char* version, const char* date, const char* notice,
                           CWnd* owner)
{
    if (g_splash)
        return 0;
    auto* splash = new CSplashWnd;
    splash->m_product = product;
    splash->m_version = version;
    splash->m_date = date;
    splash->m_notice = notice;
    if (!AfxLoadBitmapResource(splash->m_bitmap, kBitmapId)) {
        delete splash;
        return 0;
    }
    // Set before CreateEx. If creation fails after the window exists, its destruction deletes the
    // object and clears g_splash, so the check after CreateEx tells whether splash still needs
    // deleting.
    g_splash = splash;
    const CSize size = splash->m_bitmap.GetBitmapDimension();
    if (!splash->CreateEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, nullptr, "", WS_POPUP | WS_VISIBLE,
                          CRect(0, 0, size.cx, size.cy), owner, 0)) {
        // Destroying a window that was never made does not delete the object.
        if (g_splash == splash)
            delete splash;
        return 0;
    }
    splash->UpdateWindow();
    return 1;
}

int CSplashWnd::OnCreate(LPCREATESTRUCT)
{
    CenterWindow();
    // A null insert-after handle puts the window at the top of the Z order; the flags keep its
    // place and size.
    SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetTimer(kCloseTimer, static_cast<UINT>(m_displayMs));
    return 0;
}

CString CSplashWnd::FormatText() const
{
    CString text;
    text.Format("%s Ver: %s\nCompile date: %s\n\n%s", m_product.GetString(), m_version.GetString(),
                m_date.GetString(), m_notice.GetString());
    return text;
}

void CSplashWnd::OnPaint()
{
    CPaintDC dc(this);
    CDC memory;
    memory.CreateCompatibleDC(&dc);
    CBitmap* old = memory.SelectObject(&m_bitmap);
    const CSize size = m_bitmap.GetBitmapDimension();
    dc.BitBlt(0, 0, size.cx, size.cy, &memory, 0, 0, SRCCOPY);
    // The old bitmap goes back before memory is destroyed, so m_bitmap is not left selected into a
    // dead DC.
    memory.SelectObject(old);

    CFont font;
    font.CreateFont(-12, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    CFont* oldFont = dc.SelectObject(&font);
    dc.SetTextColor(kTextColour);
    dc.SetBkMode(TRANSPARENT);
    CRect client;
    GetClientRect(&client);
    const int lineHeight = dc.GetTextExtent("Ag").cy;
    // The box is 200 wide at the right edge, four lines high and ends 30 above the bottom. The
    // four lines are FormatText's two lines, a blank line and the notice. With a 400 by 300 client
    // and 14-unit lines, the box is (200, 214, 400, 270).
    CRect text(client.right - 200, client.bottom - 30 - 4 * lineHeight, client.right, client.bottom - 30);
    dc.DrawText(FormatText(), &text, DT_LEFT | DT_TOP);
    dc.SelectObject(oldFont);
}

void CSplashWnd::OnTimer(UINT_PTR)
{
    KillTimer(kCloseTimer);
    // DestroyWindow leads to PostNcDestroy deleting this, so no member is used after it; the main
    // window is then repainted where the splash was.
    DestroyWindow();
    if (CWnd* main = AfxGetMainWnd(); main && main->GetSafeHwnd())
        main->UpdateWindow();
}
