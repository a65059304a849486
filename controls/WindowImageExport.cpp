/*
 * Captures a window's client area into a bitmap by having the window print itself, then saves it
 * to a file or places it on the clipboard. SaveWindowImageFile does this silently at the client
 * size with a blitter of its own. ExportWindowImage asks for size, target and path with
 * CSaveWindowImageDlg, which starts at the client size. It wraps the capture in the callback's
 * Begin and End calls and reports the outcome in a message box. Both return nonzero on success and
 * 0 on a missing window, a cancelled dialog or any failed step.
 */
#include "WindowImageExport.h"

#include "BitBlitter.h"
#include "SaveWindowImageDlg.h"
#include "platform/core/RegularFile.h"
#include "platform/ui/ClientDC.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/MsgBox.h"

namespace {
const char kError[] = "Error exporting image";

// The blitter lives on between exports, so a second export of the same size reuses its bitmap.
CBitBlitter& SharedBlitter()
{
    static CBitBlitter blitter;
    return blitter;
}

bool PutOnClipboard(CWnd* window, CBitBlitter& blitter)
{
    // Opening fails while another window holds the clipboard; then nothing is emptied or placed.
    if (!OpenClipboard(window))
        return false;
    // Emptying drops whatever formats were there, so only the image stays after the close.
    EmptyClipboard();
    // The clipboard takes a copy: the blitter's bitmap stays its own.
    const BOOL placed = SetClipboardImage(blitter.GetBitmap());
    CloseClipboard();
    return placed != FALSE;
}
bool Capture(CWnd* window, CBitBlitter& blitter, int width, int height)
{
    CClientDC windowDc(window);
    // The bitmap takes the requested size, which may differ from the client size. The window's DC
    // only serves as the one the bitmap is made compatible with. A failed Create skips the
    // PrintWindow call.
    return blitter.Create(&windowDc, CRect(0, 0, width, height)) && window->PrintWindow(blitter.GetDC(), PW_CLIENTONLY);
}
}  // namespace

BOOL SaveWindowImageFile(CWnd* window, const char* path)
{
    if (!window || !window->GetSafeHwnd() || !path)
        return FALSE;
    CRect client;
    window->GetClientRect(&client);
    // A local blitter here leaves the shared one, and its bitmap, untouched.
    CBitBlitter blitter;
    return Capture(window, blitter, client.Width(), client.Height()) && blitter.SaveToFile(path);
}

int ExportWindowImage(CWnd* window, CSaveWindowImageCB* callback)
{
    if (!window || !window->GetSafeHwnd())
        return 0;
    CRect client;
    window->GetClientRect(&client);
    CSaveWindowImageDlg dialog(window);
    dialog.m_width = client.Width();
    dialog.m_height = client.Height();
    if (dialog.DoModal() != IDOK)
        return 0;

    if (callback)
        callback->BeginImageCapture(0, 0, dialog.m_width, dialog.m_height, dialog.m_forPrinting);
    CBitBlitter& blitter = SharedBlitter();
    const bool rendered = Capture(window, blitter, dialog.m_width, dialog.m_height);
    // EndImageCapture is called whether or not the capture worked, so whatever BeginImageCapture
    // changed is undone in both cases.
    if (callback)
        callback->EndImageCapture();
    if (!rendered) {
        AfxMessageBox(kError);
        return 0;
    }

    if (dialog.m_target == CSaveWindowImageDlg::TargetClipboard) {
        const bool placed = PutOnClipboard(window, blitter);
        AfxMessageBox(placed ? "Image successfully exported to clipboard" : kError);
        return placed ? 1 : 0;
    }
    CString why;
    // On failure why receives the reason, shown after the path's showable name. The success
    // message shows the full path.
    if (!blitter.SaveToFile(dialog.m_path, &why)) {
        CString message;
        message.Format("%s to \"%s\" (%s).", kError, CRegularFile::ShowableName(dialog.m_path).GetString(),
                       why.GetString());
        AfxMessageBox(message);
        return 0;
    }
    CString message;
    message.Format("Image successfully exported to \"%s\".", dialog.m_path.GetString());
    AfxMessageBox(message);
    return 1;
}
