// The free window calls: window procedures, window words, posting and sending, system metrics.
#include "WndBridge.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "DCImpl.h"
#include "Font.h"
#include "WinApp.h"
#include "WndImpl.h"

using namespace kvui::bridge;

namespace {
// Test override of the screen, set only through kvtest::OverrideScreen. While the width is above
// zero, GetSystemMetrics and SystemParametersInfo answer from these three values instead of the
// primary screen, so window sizes in tests do not depend on the machine's display.
int g_screenWidth = 0;
int g_screenHeight = 0;
int g_monitors = 0;
}  // namespace

// ---------------------------------------------------------------------------
LRESULT AfxCallWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Program-side calls of a window procedure go through CallWithFrame rather than calling
    // impl->proc directly. DestroyWindow shows what such a frame holds: the window, the message
    // and a link to the outer frame in t_frame, which Default, DefWindowProc and GetCurrentMessage
    // read.
    return CallWithFrame(hwnd, message, wParam, lParam, false, nullptr);
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A null procedure is treated as handling nothing and returns 0.
    return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

// Returns the previous value of the slot. A null window, a window without an implementation or an
// unknown index returns 0 and changes nothing.
LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value)
{
    CWndImpl* impl = hwnd ? hwnd->GetImpl() : nullptr;
    if (!impl)
        return 0;
    LONG_PTR old = 0;
    switch (index) {
    case GWL_WNDPROC:
        old = reinterpret_cast<LONG_PTR>(impl->proc);
        // Storing a null procedure puts StandardWndProc back, so impl->proc is never left null for
        // DestroyWindow, which calls it directly.
        impl->proc = value ? reinterpret_cast<WNDPROC>(value) : &StandardWndProc;
        break;
    case GWL_STYLE:
        old = static_cast<LONG_PTR>(impl->style);
        // The stored style is taken as given; GetStyle in Wnd.cpp replaces its WS_VISIBLE and
        // WS_DISABLED bits with the widget's live state.
        impl->style = static_cast<DWORD>(value);
        break;
    case GWL_EXSTYLE:
        old = static_cast<LONG_PTR>(impl->exStyle);
        impl->exStyle = static_cast<DWORD>(value);
        break;
    default:
        break;
    }
    return old;
}

LONG_PTR GetWindowLongPtr(HWND hwnd, int index)
{
    CWndImpl* impl = hwnd ? hwnd->GetImpl() : nullptr;
    if (!impl)
        return 0;
    switch (index) {
    case GWL_WNDPROC: return reinterpret_cast<LONG_PTR>(impl->proc);
    case GWL_STYLE: return static_cast<LONG_PTR>(impl->style);
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(impl->exStyle);
    default: return 0;
    }
}

BOOL IsWindow(HWND hwnd)
{
    // The lock is needed because other threads ask too: SendMessage and PostMessage from a worker
    // check the same set that AttachImpl and DetachImpl change on the GUI thread.
    std::lock_guard<std::mutex> guard(LiveMutex());
    return hwnd && LiveWindows().count(hwnd) ? TRUE : FALSE;
}

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    std::lock_guard<std::mutex> guard(LiveMutex());
    // The check and the post happen under one lock, so the window cannot be detached between them.
    // After postEvent the queue owns the PostedMessage.
    if (!hwnd || !LiveWindows().count(hwnd) || !hwnd->GetImpl())
        return FALSE;
    QCoreApplication::postEvent(hwnd->GetImpl(), new PostedMessage(message, wParam, lParam));
    return TRUE;
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // On the GUI thread the message is handled at once, in the caller's stack.
    if (IsGuiThread())
        return IsWindow(hwnd) ? AfxCallWndProc(hwnd, message, wParam, lParam) : 0;
    // Another thread waits while the GUI thread handles the message.
    CWndImpl* impl = nullptr;
    {
        // The lock covers only the lookup and is released before the blocking call. The lambda
        // calls IsWindow on the GUI thread, which takes the same non-recursive mutex, so holding
        // it here would leave both threads waiting forever.
        std::lock_guard<std::mutex> guard(LiveMutex());
        if (!hwnd || !LiveWindows().count(hwnd))
            return 0;
        impl = hwnd->GetImpl();
    }
    LRESULT result = 0;
    // BlockingQueuedConnection makes this thread wait until the GUI thread has run the lambda,
    // which keeps the result captured by reference alive. If the window went away meanwhile, the
    // recheck skips the call and the result stays 0.
    QMetaObject::invokeMethod(
        impl, [hwnd, message, wParam, lParam, &result]() {
            if (IsWindow(hwnd))
                result = AfxCallWndProc(hwnd, message, wParam, lParam);
        },
        Qt::BlockingQueuedConnection);
    return result;
}

BOOL ReleaseCapture()
{
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    return TRUE;
}

namespace kvtest {
// A width of zero or less turns the override off again.
void OverrideScreen(int width, int height, int monitors)
{
    g_screenWidth = width;
    g_screenHeight = height;
    g_monitors = monitors;
}
}  // namespace kvtest

int GetSystemMetrics(int index)
{
    if (g_screenWidth > 0) {
        switch (index) {
        case SM_CXSCREEN: return g_screenWidth;
        case SM_CYSCREEN: return g_screenHeight;
        // The override lays the monitors side by side. For example, 1920×1080 with 2 monitors
        // gives a virtual width of 3840. A monitor count of 0 still counts as one for the width,
        // while SM_CMONITORS reports 0.
        case SM_CXVIRTUALSCREEN: return g_screenWidth * std::max(1, g_monitors);
        case SM_CYVIRTUALSCREEN: return g_screenHeight;
        case SM_CMONITORS: return g_monitors;
        case SM_XVIRTUALSCREEN:
        case SM_YVIRTUALSCREEN: return 0;
        // Indexes the override does not know fall through to the real screen.
        default: break;
        }
    }
    auto* app = qGuiApp;
    // Without a GUI application or a primary screen, every metric is 0.
    if (!app || !app->primaryScreen())
        return 0;
    const QScreen* screen = app->primaryScreen();
    switch (index) {
    case SM_CXSCREEN: return screen->size().width();
    case SM_CYSCREEN: return screen->size().height();
    case SM_XVIRTUALSCREEN: return screen->virtualGeometry().x();
    case SM_YVIRTUALSCREEN: return screen->virtualGeometry().y();
    case SM_CXVIRTUALSCREEN: return screen->virtualGeometry().width();
    case SM_CYVIRTUALSCREEN: return screen->virtualGeometry().height();
    case SM_CMONITORS: return static_cast<int>(QGuiApplication::screens().size());
    default: return 0;
    }
}

BOOL SystemParametersInfo(UINT action, UINT /*uiParam*/, void* param, UINT /*winIni*/)
{
    // Only the work area is answered; any other action returns FALSE and leaves param untouched.
    if (action != SPI_GETWORKAREA || !param)
        return FALSE;
    // The override gives the whole screen as the work area. The real screen gives its available
    // geometry, which leaves out the desktop's panels.
    QRect area;
    if (g_screenWidth > 0)
        area = QRect(0, 0, g_screenWidth, g_screenHeight);
    else if (qGuiApp && qGuiApp->primaryScreen())
        area = qGuiApp->primaryScreen()->availableGeometry();
    else
        return FALSE;
    *static_cast<RECT*>(param) = RECT{area.left(), area.top(), area.left() + area.width(), area.top() + area.height()};
    return TRUE;
}

BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL /*menu*/, DWORD /*exStyle*/)
{
    if (!rect)
        return FALSE;
    // Child windows have no decoration, so their rectangle stays as it is.
    if (style & WS_CHILD)
        return TRUE;
    // Every top-level window gets the same decoration from the desktop; the main window's is known
    // once it is shown, a new window's only after the desktop has framed it.
    const QMargins frame = kvui::bridge::MainWindowFrameMargins();
    rect->left -= frame.left();
    rect->top -= frame.top();
    rect->right += frame.right();
    rect->bottom += frame.bottom();
    return TRUE;
}

COLORREF GetSysColor(int index)
{
    // The classic scheme, so that drawings do not depend on the desktop's theme.
    switch (index) {
    // Any index not listed returns black.
    case COLOR_WINDOW: return RGB(255, 255, 255);
    case COLOR_WINDOWTEXT: return RGB(0, 0, 0);
    case COLOR_HIGHLIGHT: return RGB(0, 120, 215);
    case COLOR_HIGHLIGHTTEXT: return RGB(255, 255, 255);
    case COLOR_BTNFACE: return RGB(240, 240, 240);
    case COLOR_BTNSHADOW: return RGB(160, 160, 160);
    case COLOR_GRAYTEXT: return RGB(109, 109, 109);
    case COLOR_BTNTEXT: return RGB(0, 0, 0);
    case COLOR_BTNHIGHLIGHT: return RGB(255, 255, 255);
    default: return RGB(0, 0, 0);
    }
}

void MessageBeep(UINT /*type*/)
{
    if (qApp)
        QApplication::beep();
}

int MulDiv(int number, int numerator, int denominator)
{
    // A zero denominator returns -1 instead of dividing.
    if (denominator == 0)
        return -1;
    // The product is taken in 64 bits, so number times numerator cannot overflow before the
    // division.
    const long long product = static_cast<long long>(number) * numerator;
    const long long half = (denominator < 0 ? -denominator : denominator) / 2;
    // The result rounds half away from zero. For example, MulDiv(7, 1, 2): the signs agree, so 7 +
    // 1 = 8 and 8 / 2 = 4. MulDiv(-7, 1, 2): the signs differ and the product is negative, so -7 -
    // 1 = -8 and the result is -4.
    const long long rounded = ((product < 0) != (denominator < 0)) ? product - (product < 0 ? half : -half)
                                                                  : product + (product < 0 ? -half : half);
    return static_cast<int>(rounded / denominator);
}


LONG GetDialogBaseUnits()
{
    // The default font's units are packed with cx in the low word and cy in the high word.
    const CSize units = kvui::DialogBaseUnits(kvui::FontFor(nullptr));
    return static_cast<LONG>(MAKELONG(static_cast<WORD>(units.cx), static_cast<WORD>(units.cy)));
}
