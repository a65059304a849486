/*
 * Keeps an off-screen bitmap selected into a memory DC. Create sizes the DC and bitmap for one
 * rectangle and reuses them while the rectangle stays the same, callers draw through GetDC, and
 * SaveToFile writes the bitmap by the path's extension. Release and the destructor undo it all.
 */
#include "BitBlitter.h"

#include "GifFile.h"

#include <cerrno>

#include "platform/core/FileReplacement.h"

CBitBlitter::~CBitBlitter() { Release(); }

void CBitBlitter::Release()
{
    m_dc.SelectObject(static_cast<CBitmap*>(nullptr));
    m_dc.DeleteDC();
    m_bitmap.DeleteObject();
    m_rect.SetRectEmpty();
    m_valid = FALSE;
}

BOOL CBitBlitter::Create(CDC* dc, const CRect& rect)
{
    if (m_valid && m_bitmap.GetSafeHandle() && rect == m_rect)
        return TRUE;
    Release();
    if (!m_dc.CreateCompatibleDC(dc))
        return m_valid;
    if (!m_bitmap.CreateCompatibleBitmap(dc, rect.Width(), rect.Height())) {
        m_dc.DeleteDC();
        return m_valid;
    }
    m_dc.SelectObject(&m_bitmap);
    m_rect = rect;
    m_valid = TRUE;
    return TRUE;
}

BOOL CBitBlitter::SaveToFile(const char* path, CString* whyNot)
{
    if (!m_valid || !path)
        return FALSE;
    const CString target(path);
    // The text after the last dot picks the writer: 'shot.GIF' goes to the GIF writer, and a name
    // with no dot goes to SaveImage.
    const int dot = target.ReverseFind('.');
    const CString extension = dot < 0 ? CString() : target.Mid(dot + 1);
    int osError = 0;
    const BOOL saved = extension.CompareNoCase("gif") == 0 ? WriteGifFile(m_bitmap, path, &osError)
                                                           : m_bitmap.SaveImage(path, &osError);
    if (!saved && whyNot)
        *whyNot = osError == EINVAL ? CString("the name does not end in .bmp, .gif, .jpg or .png")
                                    : CString(CFileReplacement::ErrorText(osError));
    return saved;
}
