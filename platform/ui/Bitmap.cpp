#include "Bitmap.h"

#include <cerrno>

#include <QBuffer>
#include <QImageWriter>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "DCImpl.h"
#include "platform/core/FileReplacement.h"

namespace {
bool g_failNextBitmap = false;

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

// New pixel memory of a large bitmap is faulted in by one call rather than a
// fault a page as it is first filled, which costs a new window's first paint
// twice as much. Memory the allocator hands back again is in place already
// (its first whole page shows it) and is left alone, since walking its pages
// would cost a redrawn bitmap for nothing. A kernel that does not know the
// request leaves the pages to fault in as before.
void Prefault(QImage& image)
{
    constexpr qsizetype kLarge = 256 << 10;
    if (image.sizeInBytes() < kLarge)
        return;
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<uintptr_t>(image.bits());
    const uintptr_t first = (begin + page - 1) & ~(page - 1);
    const uintptr_t end = (begin + static_cast<uintptr_t>(image.sizeInBytes())) & ~(page - 1);
    if (end <= first)
        return;
    unsigned char resident = 0;
    if (mincore(reinterpret_cast<void*>(first), page, &resident) == 0 && (resident & 1))
        return;
    madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
}
}  // namespace

namespace kvtest {
void FailNextBitmap() { g_failNextBitmap = true; }
}  // namespace kvtest

CBitmap::CBitmap() : m_impl(new CBitmapImpl) {}

CBitmap::~CBitmap()
{
    // Destroyed while still selected (a context declared after it, or never told): the
    // contexts stop drawing on it and forget it, so theirs ends on nothing freed.
    while (!m_impl->selectedBy.empty())
        m_impl->selectedBy.back()->ReleaseBitmap();
    delete m_impl;
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* /*dc*/, int width, int height)
{
    DeleteObject();
    if (g_failNextBitmap) {
        g_failNextBitmap = false;
        return FALSE;
    }
    if (width <= 0 || height <= 0 || width > 32767 || height > 32767)
        return FALSE;
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return FALSE;
    Prefault(image);
    image.fill(Qt::black);
    m_impl->image = std::move(image);
    MarkCreated();
    return TRUE;
}

BOOL CBitmap::DeleteObject()
{
    if (!m_impl->selectedBy.empty())
        return FALSE;  // still drawn on; the context must let go first
    m_impl->image = QImage();
    return CGdiObject::DeleteObject();
}

CSize CBitmap::GetBitmapDimension() const { return CSize(m_impl->image.width(), m_impl->image.height()); }

BOOL CBitmap::SaveImage(const char* path, int* osError) const
{
    const auto fail = [osError](int error) {
        if (osError)
            *osError = error;
        return FALSE;
    };
    if (!m_hObject || !path || !*path)
        return fail(EINVAL);
    QString target = QString::fromLocal8Bit(path);
    const QString suffix = target.section('.', -1).toLower();
    QByteArray format;
    if (suffix == "bmp") format = "BMP";
    else if (suffix == "png") format = "PNG";
    else if (suffix == "jpg" || suffix == "jpeg") format = "JPEG";
    else return fail(EINVAL);
    // Written beside the target and renamed over it, so a failure leaves no half file.
    CFileReplacement replacement;
    if (const int error = replacement.Begin(path))
        return fail(error);
    // Made in memory first: a failing write then tells its own reason (a full disk's).
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !QImageWriter(&buffer, format).write(m_impl->image)) {
        replacement.Discard();
        return fail(EIO);
    }
    if (const int error = replacement.Write(bytes.constData(), static_cast<size_t>(bytes.size()))) {
        replacement.Discard();
        return fail(error);
    }
    if (const int error = replacement.Commit())
        return fail(error);
    return TRUE;
}

COLORREF CBitmap::GetPixel(int x, int y) const
{
    if (!m_impl->image.valid(x, y))
        return 0xFFFFFFFFu;
    const QRgb p = m_impl->image.pixel(x, y);
    return RGB(static_cast<BYTE>(qRed(p)), static_cast<BYTE>(qGreen(p)), static_cast<BYTE>(qBlue(p)));
}

DWORD CBitmap::GetBitmapBits(DWORD count, void* bits) const
{
    if (!m_hObject || !bits)
        return 0;
    const QImage image = m_impl->image.convertToFormat(QImage::Format_RGB32);
    const DWORD rowBytes = static_cast<DWORD>(image.width()) * 4;
    DWORD copied = 0;
    for (int y = 0; y < image.height() && copied + rowBytes <= count; ++y) {
        std::memcpy(static_cast<BYTE*>(bits) + copied, image.constScanLine(y), rowBytes);
        copied += rowBytes;
    }
    return copied;
}

BOOL CBitmap::LoadImage(const char* path)
{
    DeleteObject();
    QImage image;
    if (!path || !image.load(QString::fromLocal8Bit(path)))
        return FALSE;
    m_impl->image = image.convertToFormat(QImage::Format_RGB32);
    MarkCreated();
    return TRUE;
}
