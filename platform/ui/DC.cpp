/*
 * Gives MFC-style device-context calls a QPainter back end. Each CDC owns a CDCImpl. Its state
 * holds the selected pen, brush and font, the colours, the background mode and the current
 * position, and drawing calls turn those into QPen and QBrush settings at the moment they draw.
 * Drawing goes through impl->painter, which BeginOn points at a painter the context owns while a
 * bitmap is selected. Solid one-pixel lines on a plain raster image go to AliasedStroker, and all
 * other drawing goes to the painter. Text sizes and laid-out glyphs are kept in a per-thread
 * most-recently-used list. SaveDC and RestoreDC push and pop the state and the painter's own state
 * in step.
 */
#include "DC.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPaintEngine>
#include <QPainterPath>

#include "AliasedStroker.h"
#include "Bitmap.h"
#include "DCImpl.h"
#include "FaceText.h"
#include "WndImpl.h"

namespace kvui {
// COLORREF keeps red in its low byte, so the Get*Value macros pull each channel out. The QColor
// built this way is fully opaque.
QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
}  // namespace kvui

using kvui::ToQColor;

namespace {
// These stock objects are shared by every context. g_blackPen and g_whiteBrush also stand in when
// no pen or brush is selected (see PenOf and BrushOf).
CPen g_blackPen(PS_SOLID, 1, RGB(0, 0, 0));
CPen g_whitePen(PS_SOLID, 1, RGB(255, 255, 255));
CPen g_nullPen(PS_NULL, 0, 0);
CBrush g_whiteBrush(RGB(255, 255, 255));
CBrush g_blackBrush(RGB(0, 0, 0));
CBrush g_grayBrush(RGB(128, 128, 128));
CBrush g_lightGrayBrush(RGB(192, 192, 192));
// The hollow brush needs a CreateHollowBrush call, so it is made on first use. The function-local
// static is built only once.
CBrush& NullBrush()
{
    static CBrush brush;
    if (!brush.GetSafeHandle())
        brush.CreateHollowBrush();
    return brush;
}

// RECT's right and bottom are exclusive, so the width is right minus left. For example,
// {10,20,30,25} becomes QRect(10,20,20,5), whose right() is 29.
QRect ToQRect(const RECT& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

// DT_CENTER wins over DT_RIGHT. Vertical placement is honoured only with DT_SINGLELINE, and
// multi-line text always aligns to the top. For example, DT_CENTER|DT_VCENTER|DT_SINGLELINE gives
// AlignHCenter|AlignVCenter, while DT_VCENTER alone gives AlignLeft|AlignTop.
int AlignmentOf(UINT format)
{
    int align = (format & DT_CENTER) ? Qt::AlignHCenter : (format & DT_RIGHT) ? Qt::AlignRight : Qt::AlignLeft;
    if (format & DT_SINGLELINE)
        align |= (format & DT_VCENTER) ? Qt::AlignVCenter : (format & DT_BOTTOM) ? Qt::AlignBottom : Qt::AlignTop;
    else
        align |= Qt::AlignTop;
    if (format & DT_WORDBREAK)
        align |= Qt::TextWordWrap;
    if (format & DT_EXPANDTABS)
        align |= Qt::TextExpandTabs;
    return align;
}
}  // namespace

// A selected font counts only if it has a handle, and it is converted at the context's dpi.
// Otherwise the base font is used.
QFont CDCImpl::CurrentFont() const
{
    if (state.font && state.font->GetSafeHandle())
        return kvui::ToQFont(state.font->GetLogFontRef(), dpi);
    return baseFont;
}

// Any earlier painter is ended first. If begin fails, painter stays null, so every drawing call
// returns early.
void CDCImpl::BeginOn(QPaintDevice* device)
{
    End();
    ownedPainter = std::make_unique<QPainter>();
    if (!ownedPainter->begin(device)) {
        ownedPainter.reset();
        return;
    }
    painter = ownedPainter.get();
}

// Only a painter this context owns is ended, but the painter pointer is always cleared.
void CDCImpl::End()
{
    if (ownedPainter) {
        ownedPainter->end();
        ownedPainter.reset();
    }
    painter = nullptr;
}

// The painter is ended before the bitmap is let go, and every entry for this context is removed
// from the bitmap's selectedBy list. After that the bitmap holds no pointer to this context.
void CDCImpl::ReleaseBitmap()
{
    if (!bitmap)
        return;
    End();
    auto& users = bitmap->GetImpl()->selectedBy;
    users.erase(std::remove(users.begin(), users.end(), this), users.end());
    bitmap = nullptr;
}

// The handle is the object itself, so FromHandle and GetSafeHdc just hand the pointer back and
// forth.
CDC::CDC() : m_impl(new CDCImpl)
{
    m_hDC = this;
    m_impl->baseFont = kvui::FontFor(nullptr);
}

CDC::~CDC()
{
    // The bitmap is unselected before the impl is deleted, so the bitmap's selectedBy list never
    // keeps a deleted impl.
    DeleteDC();
    delete m_impl;
}

BOOL CDC::CreateCompatibleDC(CDC* dc)
{
    // The context drops its bitmap and painter and copies only the base font from dc. It has
    // nothing to draw on until a bitmap is selected.
    DeleteDC();
    if (dc && dc->m_impl)
        m_impl->baseFont = dc->m_impl->baseFont;
    m_hDC = this;
    return TRUE;
}

BOOL CDC::DeleteDC()
{
    m_impl->ReleaseBitmap();
    return TRUE;
}

CBitmap* CDC::SelectObject(CBitmap* bitmap)
{
    // Returns the previously selected bitmap, which may be null. Because it is released first,
    // selecting the same bitmap again leaves a single entry in selectedBy. A bitmap without a
    // handle simply leaves the context with none.
    CBitmap* old = m_impl->bitmap;
    m_impl->ReleaseBitmap();
    if (bitmap && bitmap->GetSafeHandle()) {
        m_impl->bitmap = bitmap;
        bitmap->GetImpl()->selectedBy.push_back(m_impl);
        m_impl->BeginOn(&bitmap->GetImpl()->image);
    }
    return old;
}

CPen* CDC::SelectObject(CPen* pen)
{
    // When nothing was selected the black pen is returned, so a caller that reselects the returned
    // pen restores the default. Passing null stores null, and PenOf then treats that as black.
    CPen* old = m_impl->state.pen ? m_impl->state.pen : &g_blackPen;
    m_impl->state.pen = pen;
    return old;
}

CBrush* CDC::SelectObject(CBrush* brush)
{
    // Same rule as for pens, with the white brush as the default.
    CBrush* old = m_impl->state.brush ? m_impl->state.brush : &g_whiteBrush;
    m_impl->state.brush = brush;
    return old;
}

CFont* CDC::SelectObject(CFont* font)
{
    // Unlike pens and brushes, returns null when no font was selected.
    CFont* old = m_impl->state.font;
    m_impl->state.font = font;
    return old;
}

CGdiObject* CDC::SelectStockObject(int index)
{
    // Returns the previous object of the same kind. An unknown index selects nothing and returns
    // null.
    switch (index) {
    case WHITE_BRUSH: return SelectObject(&g_whiteBrush);
    case LTGRAY_BRUSH: return SelectObject(&g_lightGrayBrush);
    case GRAY_BRUSH: return SelectObject(&g_grayBrush);
    case BLACK_BRUSH: return SelectObject(&g_blackBrush);
    case NULL_BRUSH: return SelectObject(&NullBrush());
    case WHITE_PEN: return SelectObject(&g_whitePen);
    case BLACK_PEN: return SelectObject(&g_blackPen);
    case NULL_PEN: return SelectObject(&g_nullPen);
    default: return nullptr;
    }
}

// The region replaces the current clip rather than intersecting it. A null or handle-less region
// turns clipping off.
int CDC::SelectClipRgn(CRgn* region)
{
    QPainter* p = m_impl->painter;
    if (!p)
        return RGN_ERROR;
    if (!region || !region->GetSafeHandle()) {
        p->setClipping(false);
        return SIMPLEREGION;
    }
    const QRect r = ToQRect(region->GetRect());
    QPainterPath path;
    switch (region->GetShape()) {
    case CRgn::Shape::Rect: path.addRect(r); break;
    case CRgn::Shape::RoundRect:
        // GDI gives the corner ellipse's width and height, while Qt takes radii, so both are
        // halved. For example, a corner of 8x6 gives radii of 4 and 3.
        path.addRoundedRect(r, region->GetCorner().cx / 2.0, region->GetCorner().cy / 2.0);
        break;
    case CRgn::Shape::Ellipse: path.addEllipse(r); break;
    }
    p->setClipPath(path);
    return region->GetShape() == CRgn::Shape::Rect ? SIMPLEREGION : COMPLEXREGION;
}

int CDC::IntersectClipRect(int l, int t, int r, int b)
{
    if (!m_impl->painter)
        return RGN_ERROR;
    m_impl->painter->setClipRect(QRect(l, t, r - l, b - t), Qt::IntersectClip);
    return SIMPLEREGION;
}

int CDC::ExcludeClipRect(int l, int t, int r, int b)
{
    QPainter* p = m_impl->painter;
    if (!p || !p->device())
        return RGN_ERROR;
    // Without a clip, subtraction starts from the whole device.
    const QRegion current = p->hasClipping() ? p->clipRegion() : QRegion(0, 0, p->device()->width(), p->device()->height());
    const QRegion left = current.subtracted(QRegion(l, t, r - l, b - t));
    p->setClipRegion(left);
    // For example, excluding (10,10,20,20) from a 100x100 device leaves a frame that QRegion
    // stores as four rectangles, so the result is COMPLEXREGION.
    return left.isEmpty() ? NULLREGION : (left.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION);
}

// The box is limited to the device and, when paintPart is valid, to the part being painted.
// Non-rectangular clips still report SIMPLEREGION.
int CDC::GetClipBox(LPRECT rect) const
{
    const QPainter* p = m_impl->painter;
    if (!p || !rect || !p->device())
        return RGN_ERROR;
    QRect device(0, 0, p->device()->width(), p->device()->height());
    if (m_impl->paintPart.isValid())
        device &= m_impl->paintPart;
    const QRect box = p->hasClipping() ? p->clipBoundingRect().toAlignedRect() & device : device;
    *rect = RECT{box.left(), box.top(), box.right() + 1, box.bottom() + 1};
    return box.isEmpty() ? NULLREGION : SIMPLEREGION;
}

int CDC::SaveDC()
{
    // The painter is saved alongside the state. The return value is the new depth, 1 for the first
    // save, which RestoreDC accepts.
    m_impl->saved.push_back(m_impl->state);
    if (m_impl->painter)
        m_impl->painter->save();
    return static_cast<int>(m_impl->saved.size());
}

BOOL CDC::RestoreDC(int saved)
{
    if (saved < 0)
        saved = static_cast<int>(m_impl->saved.size()) + saved + 1;
    if (saved <= 0 || saved > static_cast<int>(m_impl->saved.size()))
        return FALSE;
    // Each popped level also restores the painter once, keeping the two stacks the same depth.
    while (static_cast<int>(m_impl->saved.size()) >= saved) {
        m_impl->state = m_impl->saved.back();
        m_impl->saved.pop_back();
        if (m_impl->painter)
            m_impl->painter->restore();
    }
    return TRUE;
}

COLORREF CDC::SetTextColor(COLORREF color)
{
    const COLORREF old = m_impl->state.textColor;
    m_impl->state.textColor = color;
    // The flag records that a colour was set, as distinct from the initial value.
    m_impl->textColorSet = true;
    return old;
}
COLORREF CDC::GetTextColor() const { return m_impl->state.textColor; }

COLORREF CDC::SetBkColor(COLORREF color)
{
    const COLORREF old = m_impl->state.bkColor;
    m_impl->state.bkColor = color;
    // As with the text colour, the flag records an explicit setting.
    m_impl->bkColorSet = true;
    return old;
}
COLORREF CDC::GetBkColor() const { return m_impl->state.bkColor; }

int CDC::SetBkMode(int mode)
{
    const int old = m_impl->state.bkMode;
    m_impl->state.bkMode = mode;
    return old;
}
int CDC::GetBkMode() const { return m_impl->state.bkMode; }

int CDC::GetDeviceCaps(int index) const
{
    // Without a painter, the sizes fall back to the screen's metrics.
    QPaintDevice* device = m_impl->painter ? m_impl->painter->device() : nullptr;
    switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY: return m_impl->dpi;
    case HORZRES: return device ? device->width() : GetSystemMetrics(SM_CXSCREEN);
    case VERTRES: return device ? device->height() : GetSystemMetrics(SM_CYSCREEN);
    // The depth is fixed at 32, and unknown indexes return 0.
    case BITSPIXEL: return 32;
    default: return 0;
    }
}

namespace {
void ApplyPen(QPainter* p, const CPen* pen)
{
    // A null pen, or the PS_NULL style, draws no outline.
    if (!pen || pen->GetStyle() == PS_NULL) {
        p->setPen(Qt::NoPen);
        return;
    }
    QPen q(ToQColor(pen->GetColor()));
    // Widths below 1, including 0, draw one pixel wide. Styles other than dash, dot and dash-dot
    // draw solid.
    q.setWidth(std::max(1, pen->GetWidth()));
    q.setStyle(pen->GetStyle() == PS_DASH ? Qt::DashLine
               : pen->GetStyle() == PS_DOT ? Qt::DotLine
               : pen->GetStyle() == PS_DASHDOT ? Qt::DashDotLine
                                           : Qt::SolidLine);
    q.setJoinStyle(Qt::MiterJoin);
    p->setPen(q);
}

void ApplyBrush(QPainter* p, const CBrush* brush)
{
    // A hollow or missing brush leaves shapes unfilled.
    if (!brush || brush->IsHollow())
        p->setBrush(Qt::NoBrush);
    else
        p->setBrush(ToQColor(brush->GetColor()));
}

// When nothing is selected, these return the context's defaults: a black one-pixel pen and a white
// brush.
const CPen* PenOf(const CDCImpl* impl) { return impl->state.pen ? impl->state.pen : &g_blackPen; }
const CBrush* BrushOf(const CDCImpl* impl) { return impl->state.brush ? impl->state.brush : &g_whiteBrush; }

// The outline of a shape drawn with a pen of width w sits inside the rectangle.
QRectF ShapeRect(const CDCImpl* impl, int l, int t, int r, int b)
{
    const CPen* pen = PenOf(impl);
    // The outline is stroked on its centre line, so inset by half the pen width it covers exactly
    // the pixels from l to r-1. For example, with width 1, (0,0,10,10) gives QRectF(0.5,0.5,9,9).
    // A null pen uses the whole rectangle, and negative sizes clamp to 0.
    const double w = pen->GetStyle() == PS_NULL ? 0.0 : std::max(1, pen->GetWidth());
    return QRectF(l + w / 2.0, t + w / 2.0, std::max(0.0, r - l - w), std::max(0.0, b - t - w));
}

// The image the painter's raster engine draws on: a bitmap's own, or the
// backing store of the window a paint handler paints.
QImage* RasterImageOf(QPainter* p)
{
    QPaintEngine* engine = p->paintEngine();
    // Other engines and devices give null, and callers then fall back to the painter.
    if (!engine || engine->type() != QPaintEngine::Raster)
        return nullptr;
    QPaintDevice* device = engine->paintDevice();
    return device && device->devType() == QInternal::Image ? static_cast<QImage*>(device) : nullptr;
}

// A plain one-pixel pen on an image, in its own pixels and clipped by a
// rectangle at most, is drawn by AliasedStroker: the same pixels as the
// painter's, at a fraction of the cost. Empty when the painter must draw.
std::optional<kvui::AliasedStroker> AliasedStrokerFor(const CDCImpl* impl)
{
    QPainter* p = impl->painter;
    const CPen* pen = PenOf(impl);
    // Dashed, dotted or wider pens need the painter.
    if (pen->GetStyle() != PS_SOLID || pen->GetWidth() > 1)
        return std::nullopt;
    QImage* target = RasterImageOf(p);
    // bits() on an image that is not detached would copy it and write elsewhere. Both allowed
    // formats are 32 bits per pixel, so a row is bytesPerLine/4 uint32_t values.
    if (!target || !target->isDetached() ||
        (target->format() != QImage::Format_RGB32 && target->format() != QImage::Format_ARGB32_Premultiplied))
        return std::nullopt;
    QImage& image = *target;
    // A window that is not at its backing store's origin, or scaled, draws elsewhere.
    if (p->testRenderHint(QPainter::Antialiasing) || p->compositionMode() != QPainter::CompositionMode_SourceOver ||
        p->opacity() != 1.0 || p->combinedTransform().type() != QTransform::TxNone ||
        p->deviceTransform().type() != QTransform::TxNone)
        return std::nullopt;
    // The clip starts as the whole image and is narrowed by the painted part and the painter clip.
    // Each of these must be one rectangle; two or more send the line back to the painter.
    QRect clip = image.rect();
    // The part of the window being painted.
    const QRegion painted = p->paintEngine()->systemClip();
    if (!painted.isEmpty()) {
        if (painted.rectCount() > 1)
            return std::nullopt;
        clip &= painted.boundingRect();
    }
    if (p->hasClipping()) {
        const QRegion region = p->clipRegion();
        if (region.rectCount() > 1)
            return std::nullopt;
        clip &= region.boundingRect();
    }
    // The clip edges are passed inclusive, as QRect reports them. The colour is the pen's, fully
    // opaque.
    return kvui::AliasedStroker(reinterpret_cast<uint32_t*>(image.bits()), static_cast<int>(image.bytesPerLine() / 4),
                                image.width(), image.height(), clip.left(), clip.top(), clip.right(), clip.bottom(),
                                ToQColor(pen->GetColor()).rgba());
}

bool DrawAliasedPolyline(const CDCImpl* impl, const POINT* points, int count)
{
    std::optional<kvui::AliasedStroker> stroker = AliasedStrokerFor(impl);
    // Returns false when no stroker applies or its Fits rejects the points, so the caller draws
    // with the painter instead.
    if (!stroker || !stroker->Fits(points, count))
        return false;
    stroker->Polyline(points, count);
    return true;
}
}  // namespace

CPoint CDC::MoveTo(int x, int y)
{
    // Returns the previous position, and no drawing happens.
    const QPoint old = m_impl->state.position;
    m_impl->state.position = QPoint(x, y);
    return CPoint(old.x(), old.y());
}

BOOL CDC::LineTo(int x, int y)
{
    const QPoint from = m_impl->state.position;
    // A line of no length is a dot, which the painter draws its own way.
    const POINT line[2] = {{from.x(), from.y()}, {x, y}};
    // The && short-circuits, so a zero-length line never reaches the stroker and is drawn by the
    // painter. A line the stroker draws skips the painter.
    if (QPainter* p = m_impl->painter; p && (from == QPoint(x, y) || !DrawAliasedPolyline(m_impl, line, 2))) {
        ApplyPen(p, PenOf(m_impl));
        p->drawLine(from, QPoint(x, y));
    }
    // The position moves even without a painter, so MoveTo/LineTo chains stay in step.
    m_impl->state.position = QPoint(x, y);
    return TRUE;
}

BOOL CDC::Polyline(const POINT* points, int count)
{
    // A polyline is a one-line PolyPolyline. Fewer than two points fails.
    if (count < 2)
        return FALSE;
    const DWORD one = static_cast<DWORD>(count);
    return PolyPolyline(points, &one, 1);
}

BOOL CDC::PolyPolyline(const POINT* points, const DWORD* counts, int lines)
{
    QPainter* p = m_impl->painter;
    if (!p || !points || !counts || lines < 1)
        return FALSE;
    size_t total = 0;
    // Every count is checked before anything is drawn, so one short line makes the whole call draw
    // nothing.
    for (int i = 0; i < lines; ++i) {
        if (counts[i] < 2)
            return FALSE;
        total += counts[i];
    }
    std::optional<kvui::AliasedStroker> stroker = AliasedStrokerFor(m_impl);
    // One Fits check covers all total points, so either every line goes to the stroker or none
    // does.
    if (stroker && stroker->Fits(points, static_cast<int>(total))) {
        // points advances by each line's count. For example, counts {3,2} draws points[0..2] and
        // then points[3..4].
        for (int i = 0; i < lines; points += counts[i], ++i)
            stroker->Polyline(points, static_cast<int>(counts[i]));
        return TRUE;
    }
    ApplyPen(p, PenOf(m_impl));
    // POINT and QPoint are both two ints, x then y: draw the caller's arrays as they are.
    static_assert(sizeof(QPoint) == sizeof(POINT) && offsetof(POINT, y) == sizeof(int));
    for (int i = 0; i < lines; points += counts[i], ++i)
        p->drawPolyline(reinterpret_cast<const QPoint*>(points), static_cast<int>(counts[i]));
    return TRUE;
}

BOOL CDC::Polygon(const POINT* points, int count)
{
    QPainter* p = m_impl->painter;
    // The polygon is outlined with the pen and filled with the selected brush.
    if (!p || !points || count < 2)
        return FALSE;
    ApplyPen(p, PenOf(m_impl));
    ApplyBrush(p, BrushOf(m_impl));
    p->drawPolygon(reinterpret_cast<const QPoint*>(points), count);
    return TRUE;
}

BOOL CDC::Rectangle(int l, int t, int r, int b)
{
    QPainter* p = m_impl->painter;
    if (!p)
        return FALSE;
    // The full integer rectangle is filled directly, then the outline is stroked without a brush,
    // so a hollow brush leaves only the outline.
    if (!BrushOf(m_impl)->IsHollow())
        p->fillRect(QRect(l, t, r - l, b - t), ToQColor(BrushOf(m_impl)->GetColor()));
    ApplyPen(p, PenOf(m_impl));
    p->setBrush(Qt::NoBrush);
    p->drawRect(ShapeRect(m_impl, l, t, r, b));
    return TRUE;
}

BOOL CDC::RoundRect(int l, int t, int r, int b, int w, int h)
{
    QPainter* p = m_impl->painter;
    if (!p)
        return FALSE;
    // Antialiasing is switched off here and stays off on this painter after the call.
    p->setRenderHint(QPainter::Antialiasing, false);
    ApplyPen(p, PenOf(m_impl));
    ApplyBrush(p, BrushOf(m_impl));
    // The corner size is halved from diameters to radii, as in SelectClipRgn.
    p->drawRoundedRect(ShapeRect(m_impl, l, t, r, b), w / 2.0, h / 2.0);
    return TRUE;
}

BOOL CDC::Ellipse(int l, int t, int r, int b)
{
    QPainter* p = m_impl->painter;
    if (!p)
        return FALSE;
    // The pen and brush are applied as for Polygon, inside the ShapeRect inset.
    ApplyPen(p, PenOf(m_impl));
    ApplyBrush(p, BrushOf(m_impl));
    p->drawEllipse(ShapeRect(m_impl, l, t, r, b));
    return TRUE;
}

void CDC::FillRect(LPCRECT rect, CBrush* brush)
{
    // A hollow or missing brush draws nothing.
    if (m_impl->painter && rect && brush && !brush->IsHollow())
        m_impl->painter->fillRect(ToQRect(*rect), ToQColor(brush->GetColor()));
}

void CDC::FillSolidRect(LPCRECT rect, COLORREF color)
{
    if (m_impl->painter && rect)
        m_impl->painter->fillRect(ToQRect(*rect), ToQColor(color));
    // The colour also becomes the background colour, even when no painter is present, so later
    // OPAQUE text uses it.
    m_impl->state.bkColor = color;
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF color)
{
    // A width and height become an exclusive RECT.
    const RECT r{x, y, x + cx, y + cy};
    FillSolidRect(&r, color);
}

void CDC::FrameRect(LPCRECT rect, CBrush* brush)
{
    QPainter* p = m_impl->painter;
    if (!p || !rect || !brush || brush->IsHollow())
        return;
    const QColor c = ToQColor(brush->GetColor());
    const QRect r = ToQRect(*rect);
    // The four one-pixel strips lie inside the rectangle. For example, {0,0,10,5} uses row 0, row
    // 4, column 0 and column 9.
    p->fillRect(QRect(r.left(), r.top(), r.width(), 1), c);
    p->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), c);
    p->fillRect(QRect(r.left(), r.top(), 1, r.height()), c);
    p->fillRect(QRect(r.right(), r.top(), 1, r.height()), c);
}

void CDC::Draw3dRect(LPCRECT rect, COLORREF topLeft, COLORREF bottomRight)
{
    QPainter* p = m_impl->painter;
    if (!p || !rect)
        return;
    const QRect r = ToQRect(*rect);
    // The top and left strips stop one pixel short, so the bottom-right colour owns the two shared
    // corners. For example, with {0,0,10,5}, the top covers x 0 to 8 and the right covers y 0 to
    // 4.
    p->fillRect(QRect(r.left(), r.top(), r.width() - 1, 1), ToQColor(topLeft));
    p->fillRect(QRect(r.left(), r.top(), 1, r.height() - 1), ToQColor(topLeft));
    p->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), ToQColor(bottomRight));
    p->fillRect(QRect(r.right(), r.top(), 1, r.height()), ToQColor(bottomRight));
}

void CDC::DrawFocusRect(LPCRECT rect)
{
    QPainter* p = m_impl->painter;
    if (!p || !rect)
        return;
    QPen pen(Qt::black);
    pen.setStyle(Qt::DotLine);
    p->setPen(pen);
    p->setBrush(Qt::NoBrush);
    // A one-pixel drawRect covers one pixel beyond its width and height, so shrinking by one keeps
    // the frame inside the exclusive RECT. This call leaves the painter's pen and brush changed.
    p->drawRect(ToQRect(*rect).adjusted(0, 0, -1, -1));
}

COLORREF CDC::SetPixel(int x, int y, COLORREF color)
{
    if (QPainter* p = m_impl->painter)
        p->fillRect(QRect(x, y, 1, 1), ToQColor(color));
    // Returns the colour asked for, whether or not anything was drawn.
    return color;
}

COLORREF CDC::GetPixel(int x, int y) const
{
    // Only a selected bitmap can be read. Otherwise the result has its top byte set, which no
    // 0x00BBGGRR colour has.
    return m_impl->bitmap ? m_impl->bitmap->GetPixel(x, y) : 0xFFFFFFFFu;
}

BOOL CDC::GradientFill(TRIVERTEX* vertices, ULONG vertexCount, void* mesh, ULONG meshCount, ULONG mode)
{
    QPainter* p = m_impl->painter;
    // Only the two rectangle modes are drawn.
    if (!p || !vertices || !mesh || (mode != GRADIENT_FILL_RECT_H && mode != GRADIENT_FILL_RECT_V))
        return FALSE;
    const auto* rects = static_cast<const GRADIENT_RECT*>(mesh);
    for (ULONG i = 0; i < meshCount; ++i) {
        // An index out of range stops the call, but rectangles before it are already painted.
        if (rects[i].UpperLeft >= vertexCount || rects[i].LowerRight >= vertexCount)
            return FALSE;
        const TRIVERTEX& a = vertices[rects[i].UpperLeft];
        const TRIVERTEX& b = vertices[rects[i].LowerRight];
        // The two vertices may be in either order, and the far edges are exclusive. For example,
        // (0,0) and (10,4) fill from (0,0) through (9,3).
        const QRect area(QPoint(std::min(a.x, b.x), std::min(a.y, b.y)),
                         QPoint(std::max(a.x, b.x) - 1, std::max(a.y, b.y) - 1));
        // The vertical mode runs the gradient down from a's y to b's y, and the horizontal mode
        // runs it across from a's x to b's x.
        const QPointF end = mode == GRADIENT_FILL_RECT_V ? QPointF(a.x, b.y) : QPointF(b.x, a.y);
        QLinearGradient gradient(QPointF(a.x, a.y), end);
        // TRIVERTEX channels are 16-bit, so the high byte is kept; for example, 0xFF00 becomes
        // 255. Alpha is not used.
        gradient.setColorAt(0, QColor(a.Red >> 8, a.Green >> 8, a.Blue >> 8));
        gradient.setColorAt(1, QColor(b.Red >> 8, b.Green >> 8, b.Blue >> 8));
        p->fillRect(area, gradient);
    }
    return TRUE;
}

int CDC::DrawText(const CString& text, LPRECT rect, UINT format)
{
    if (!rect)
        return 0;
    const QFont font = m_impl->CurrentFont();
    // The translation is applied only when a font is selected.
    const CString shown = m_impl->state.font ? kvui::TranslateSymbolText(m_impl->state.font->GetLogFontRef(), text)
                                             : text;
    const QString q = kvui::ToQ(shown);
    const QFontMetrics metrics(font);
    const int align = AlignmentOf(format);
    const QRect area = ToQRect(*rect);
    // An empty rectangle without word breaks is measured in a huge square, so centring or right
    // alignment cannot squeeze the text to nothing. The text is still drawn in the original area.
    const QRect bound = metrics.boundingRect(area.isEmpty() && !(format & DT_WORDBREAK) ? QRect(area.topLeft(), QSize(1 << 20, 1 << 20)) : area,
                                             align, q);
    // With DT_CALCRECT, the rectangle grows from its left and top to the text's size, and nothing
    // is drawn.
    if (format & DT_CALCRECT) {
        rect->right = rect->left + bound.width();
        rect->bottom = rect->top + bound.height();
        return bound.height();
    }
    if (QPainter* p = m_impl->painter) {
        p->save();
        p->setFont(font);
        if (m_impl->state.bkMode == OPAQUE)
            p->fillRect(bound.intersected(area), ToQColor(m_impl->state.bkColor));
        p->setPen(ToQColor(m_impl->state.textColor));
        if (!(format & DT_NOCLIP))
            p->setClipRect(area, Qt::IntersectClip);
        QString drawn = q;
        if (format & DT_END_ELLIPSIS)
            drawn = metrics.elidedText(q, Qt::ElideRight, area.width());
        p->drawText(area, align, drawn);
        // The painter's font, pen and clip go back to what they were.
        p->restore();
    }
    return bound.height();
}

int CDC::DrawText(LPCSTR text, int count, LPRECT rect, UINT format)
{
    // A negative count means the text runs to its terminating NUL.
    return DrawText(count < 0 ? CString(text) : CString(text, count), rect, format);
}

namespace {
// Measuring a text shapes it, and plots measure and draw the same scale texts
// in the same fonts picture after picture: the last texts a thread measured
// are kept, by what makes one font differ from another, with their glyphs
// laid out when their face draws them.
struct MeasuredText {
    // This LOGFONT is the cache key, but SameMeasure reads only some of its fields.
    LOGFONT font;
    std::string text;
    // This is the advance and line height that GetTextExtent reports.
    CSize size;
    std::unique_ptr<kvui::FaceText> laid;  // none: the text is drawn in its QFont
};
// Each thread keeps its own list, most recently used first, with at most kKept entries.
thread_local std::vector<MeasuredText> t_measured;

// Laid out texts hold their faces, which must not outlive the application.
void ForgetMeasuredTexts() { t_measured.clear(); }

bool SameMeasure(const MeasuredText& kept, const LOGFONT& font, const CString& text)
{
    // Escapement and any other LOGFONT fields not listed here are ignored. Texts that differ only
    // in those fields share one entry.
    return kept.font.lfHeight == font.lfHeight && kept.font.lfWeight == font.lfWeight &&
           kept.font.lfItalic == font.lfItalic && kept.font.lfUnderline == font.lfUnderline &&
           kept.font.lfStrikeOut == font.lfStrikeOut && kept.text == text.str() &&
           std::strncmp(kept.font.lfFaceName, font.lfFaceName, LF_FACESIZE) == 0;
}

// text in the context's selected font, which font describes.
const MeasuredText& Measured(const CDCImpl* impl, const LOGFONT& font, const CString& text)
{
    constexpr size_t kKept = 64;
    std::vector<MeasuredText>& kept = t_measured;
    for (size_t i = 0; i < kept.size(); ++i) {
        if (SameMeasure(kept[i], font, text)) {
            // A hit moves to the front. For example, with a hit at index 5, entries 0 to 4 each
            // shift back one place.
            std::rotate(kept.begin(), kept.begin() + static_cast<long>(i), kept.begin() + static_cast<long>(i) + 1);
            return kept.front();
        }
    }
    if (kept.empty())
        kvui::LetGoWithApplication(ForgetMeasuredTexts);
    MeasuredText made{font, text.str(), CSize(), nullptr};
    const QString q = kvui::ToQ(text);
    const QRawFont face = kvui::ToQRawFont(font);
    // Text the face can show is laid out once and measured from its layout. Any other text is
    // measured with the current QFont's metrics.
    if (kvui::FaceText::Shows(face, q)) {
        made.laid = std::make_unique<kvui::FaceText>(q, face);
        made.size = CSize(made.laid->Advance(), made.laid->Height());
    } else {
        const QFontMetrics metrics(impl->CurrentFont());
        made.size = CSize(metrics.horizontalAdvance(q), metrics.height());
    }
    if (kept.size() == kKept)
        kept.pop_back();
    kept.insert(kept.begin(), std::move(made));
    return kept.front();
}

// Text drawn at (x, y), its top-left corner, as a font's escapement and the
// context's colours and background mode ask.
template <class Draw>
void DrawTextLine(CDCImpl* impl, int x, int y, int advance, int height, const Draw& draw)
{
    QPainter* p = impl->painter;
    p->save();
    // A font's escapement turns the text counterclockwise about its start, in tenths of a degree.
    const LONG escapement = impl->state.font ? impl->state.font->GetLogFontRef().lfEscapement : 0;
    if (escapement != 0) {
        p->translate(x, y);
        p->rotate(-escapement / 10.0);
        // After translating, drawing happens at the new origin.
        x = y = 0;
    }
    if (impl->state.bkMode == OPAQUE)
        p->fillRect(QRect(x, y, advance, height), ToQColor(impl->state.bkColor));
    p->setPen(ToQColor(impl->state.textColor));
    draw(x, y);
    // This restore undoes the rotation, pen and any font the draw set.
    p->restore();
}
}  // namespace

BOOL CDC::TextOut(int x, int y, const CString& text)
{
    QPainter* p = m_impl->painter;
    if (!p)
        return FALSE;
    const CFont* font = m_impl->state.font && m_impl->state.font->GetSafeHandle() ? m_impl->state.font : nullptr;
    // Measured, a text its face can draw is kept laid out; any other is drawn in its QFont.
    if (const kvui::FaceText* laid = font ? Measured(m_impl, font->GetLogFontRef(), text).laid.get() : nullptr) {
        DrawTextLine(m_impl, x, y, laid->Advance(), laid->Height(),
                     [laid, p](int left, int top) { laid->Draw(p, left, top); });
        return TRUE;
    }
    const QFont qfont = m_impl->CurrentFont();
    const QFontMetrics metrics(qfont);
    const QString q = kvui::ToQ(font ? kvui::TranslateSymbolText(font->GetLogFontRef(), text) : text);
    DrawTextLine(m_impl, x, y, metrics.horizontalAdvance(q), metrics.height(), [&](int left, int top) {
        p->setFont(qfont);
        // drawText takes the baseline, so the top is moved down by the ascent.
        p->drawText(QPoint(left, top + metrics.ascent()), q);
    });
    return TRUE;
}

CSize CDC::GetTextExtent(const CString& text) const
{
    const CFont* font = m_impl->state.font;
    // Without a usable font, the base font's metrics are used and nothing is cached.
    if (!font || !font->GetSafeHandle()) {
        const QFontMetrics metrics(m_impl->CurrentFont());
        return CSize(metrics.horizontalAdvance(kvui::ToQ(text)), metrics.height());
    }
    return Measured(m_impl, font->GetLogFontRef(), text).size;
}

CSize CDC::GetTextExtent(LPCSTR text, int count) const
{
    return GetTextExtent(count < 0 ? CString(text) : CString(text, count));
}

BOOL CDC::GetTextMetrics(TEXTMETRIC* tm) const
{
    if (!tm)
        return FALSE;
    const QFont font = m_impl->CurrentFont();
    const QFontMetrics metrics(font);
    tm->tmHeight = metrics.height();
    tm->tmAscent = metrics.ascent();
    tm->tmDescent = metrics.descent();
    // The internal leading is the line height beyond the font's pixel size, never negative.
    tm->tmInternalLeading = std::max(0, metrics.height() - font.pixelSize());
    tm->tmExternalLeading = std::max(0, metrics.leading());
    tm->tmAveCharWidth = metrics.averageCharWidth();
    tm->tmMaxCharWidth = metrics.maxWidth();
    tm->tmWeight = font.weight();
    return TRUE;
}

BOOL CDC::BitBlt(int x, int y, int width, int height, CDC* source, int xSource, int ySource, DWORD rop)
{
    // BitBlt is a StretchBlt with equal sizes, so nothing is scaled.
    return StretchBlt(x, y, width, height, source, xSource, ySource, width, height, rop);
}

BOOL CDC::StretchBlt(int x, int y, int width, int height, CDC* source, int xSource, int ySource, int widthSource,
                     int heightSource, DWORD rop)
{
    QPainter* p = m_impl->painter;
    // Only SRCCOPY from a context with a selected bitmap is supported. The source rectangle is
    // scaled to fit the destination.
    if (!p || !source || !source->m_impl->bitmap || rop != SRCCOPY)
        return FALSE;
    const QImage& image = source->m_impl->bitmap->GetImpl()->image;
    p->drawImage(QRect(x, y, width, height), image, QRect(xSource, ySource, widthSource, heightSource));
    return TRUE;
}
