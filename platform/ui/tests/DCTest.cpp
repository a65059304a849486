/*
 * Checks a Windows-style drawing layer built on Qt: pens, brushes, gradients, clipping, copies,
 * lines, fonts, text, window painting, background erasing and bitmap files. Each test draws
 * through CDC into an off-screen bitmap or a window, then reads pixels back, often comparing the
 * whole image with a QImage that QPainter draws from the same points, clip or font. Canvas
 * supplies a white bitmap already selected into a memory context. CSwatch, CLines and CEraser are
 * windows whose WM_PAINT handlers count and record their paints. Window tests create the window,
 * pump messages until the paint counter rises, then compare what Shown reports with what
 * PaintedLines or the test expects.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <random>
#include <vector>

#include "testing/UiPrinters.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/DC.h"
#include "platform/ui/DCImpl.h"
#include "platform/ui/PaintDC.h"
#include "platform/ui/UserInput.h"
#include "platform/ui/WndImpl.h"
#include "platform/ui/WinApp.h"
#include "testing/TempDir.h"

namespace {
// A white w x h bitmap selected into a memory context; tests draw on dc and read single pixels
// with At. Members are destroyed in reverse order, so dc goes before the bitmap that is still
// selected into it.
class Canvas {
public:
    Canvas(int w, int h)
    {
        // A failed creation is recorded as a test failure, but construction carries on.
        EXPECT_TRUE(bitmap.CreateCompatibleBitmap(nullptr, w, h));
        dc.CreateCompatibleDC(nullptr);
        old = dc.SelectObject(&bitmap);
        // Starting white lets tests treat RGB(255, 255, 255) as "nothing drawn here".
        dc.FillSolidRect(CRect(0, 0, w, h), RGB(255, 255, 255));
    }
    // Pixels come back as COLORREF, with red in the low byte, as the first test checks.
    COLORREF At(int x, int y) { return bitmap.GetPixel(x, y); }
    CBitmap bitmap;
    CDC dc;
    CBitmap* old = nullptr;
};

// A window that paints itself in its WM_PAINT handler.
class CSwatch : public CWnd {
public:
    int paints = 0;
    // Both rectangles are overwritten by every paint, so tests read them right after waiting for
    // the counter to rise.
    CRect painted;  // the part the last paint was asked for
    CRect clipBox;  // and what its context says it draws on

protected:
    // Records the rectangle the paint was asked for and the context's clip box, then fills the
    // whole client area green. The fill only lands where the context lets it draw.
    void OnPaint()
    {
        CPaintDC dc(this);
        ++paints;
        painted = dc.m_ps.rcPaint;
        dc.GetClipBox(&clipBox);
        CRect r;
        GetClientRect(&r);
        dc.FillSolidRect(&r, RGB(0, 128, 0));
    }
    DECLARE_MESSAGE_MAP()
};

// Without this map entry WM_PAINT never reaches OnPaint, and paints stays at zero.
BEGIN_MESSAGE_MAP(CSwatch, CWnd)
    ON_WM_PAINT()
END_MESSAGE_MAP()
}  // namespace

TEST(DCTest, ColoursAreBlueGreenRedAndShapesStayInsideTheirRectangles)
{
    Canvas c(40, 40);
    c.dc.FillSolidRect(CRect(0, 0, 10, 10), RGB(255, 0, 0));
    EXPECT_EQ(c.At(9, 9), RGB(255, 0, 0));
    // FillSolidRect leaves out the right and bottom edges, so (0, 0, 10, 10) lights columns and
    // rows 0 to 9 only.
    EXPECT_EQ(c.At(10, 10), RGB(255, 255, 255)) << "right and bottom edges are outside";
    // RGB packs red into the lowest byte, so pure red reads as 0x0000FF.
    EXPECT_EQ(RGB(255, 0, 0), 0x0000FFu);

    CPen pen(PS_SOLID, 1, RGB(0, 0, 255));
    CBrush brush(RGB(0, 255, 0));
    CPen* oldPen = c.dc.SelectObject(&pen);
    CBrush* oldBrush = c.dc.SelectObject(&brush);
    // The outline is drawn with the pen on columns and rows 20 and 29, and the inside is filled
    // with the brush. Column and row 30 fall outside, like the filled rectangle's edges.
    c.dc.Rectangle(20, 20, 30, 30);
    EXPECT_EQ(c.At(20, 20), RGB(0, 0, 255));
    EXPECT_EQ(c.At(29, 29), RGB(0, 0, 255));
    EXPECT_EQ(c.At(25, 25), RGB(0, 255, 0));
    EXPECT_EQ(c.At(30, 30), RGB(255, 255, 255));
    c.dc.SelectStockObject(NULL_BRUSH);
    c.dc.Rectangle(0, 20, 10, 30);
    EXPECT_EQ(c.At(5, 25), RGB(255, 255, 255)) << "the hollow brush fills nothing";
    // The old pen and brush go back before pen and brush are destroyed at the end of the scope.
    c.dc.SelectObject(oldPen);
    c.dc.SelectObject(oldBrush);
}

TEST(DCTest, GradientClippingAndCopies)
{
    Canvas c(20, 100);
    // TRIVERTEX channels are 16 bits wide, so 0xFF00 is nearly full strength. The first vertex is
    // red at the top left and the second is blue at the bottom right (20, 100).
    TRIVERTEX v[2] = {{0, 0, 0xFF00, 0, 0, 0}, {20, 100, 0, 0, 0xFF00, 0}};
    GRADIENT_RECT g{0, 1};
    // A vertical fill shades from the first vertex's colour at the top to the second's at the
    // bottom. Row 1 is therefore almost pure red and row 98 almost pure blue.
    ASSERT_TRUE(c.dc.GradientFill(v, 2, &g, 1, GRADIENT_FILL_RECT_V));
    EXPECT_GT(GetRValue(c.At(10, 1)), 240);
    EXPECT_GT(GetBValue(c.At(10, 98)), 240);
    // 7 is none of the GRADIENT_FILL_* modes, so the call is refused.
    EXPECT_FALSE(c.dc.GradientFill(v, 2, &g, 1, 7));

    CRgn round;
    // The 10 x 10 corner ellipses cut pixel (0, 0) out of the region, while the centre stays
    // inside.
    round.CreateRoundRectRgn(0, 0, 20, 20, 10, 10);
    c.dc.SelectClipRgn(&round);
    c.dc.FillSolidRect(CRect(0, 0, 20, 20), RGB(1, 2, 3));
    c.dc.SelectClipRgn(nullptr);
    EXPECT_EQ(c.At(10, 10), RGB(1, 2, 3));
    EXPECT_NE(c.At(0, 0), RGB(1, 2, 3)) << "the rounded corner is clipped away";

    Canvas copy(20, 20);
    // Copies the top 20 x 20 square of the gradient canvas, including the clipped fill.
    ASSERT_TRUE(copy.dc.BitBlt(0, 0, 20, 20, &c.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(copy.At(10, 10), RGB(1, 2, 3));
}

// One-pixel lines on a bitmap are drawn without the painter, so they are held
// to the painter's own pixels: polylines short and long, doubling back, closed,
// reaching past the image, with and without a clipping rectangle, and lines.
TEST(DCTest, OnePixelLinesLightThePixelsThePainterWould)
{
    constexpr int kW = 64, kH = 48;
    const COLORREF colour = RGB(255, 200, 0);
    // A fixed seed draws the same shapes on every run, so a reported trial number can be replayed.
    std::mt19937 random(57);
    // Returns a value in [low, high], both ends included.
    const auto pick = [&](int low, int high) { return low + static_cast<int>(random() % (high - low + 1)); };
    for (int trial = 0; trial < 3000; ++trial) {
        // Spread 90 sends points far past the 64 x 48 image, 30 reaches about its edges, and 3
        // (half the trials) gives tiny segments that often double back.
        const int spread = trial % 4 == 0 ? 90 : trial % 4 == 1 ? 30 : 3;
        std::vector<POINT> points(pick(2, 7));
        for (POINT& p : points)
            p = POINT{kW / 2 + pick(-spread, spread), kH / 2 + pick(-spread, spread)};
        // Every seventh trial ends where it began, closing the polyline.
        if (trial % 7 == 0)
            points.back() = points.front();
        const bool clipped = trial % 2 == 1;
        // The clip runs from somewhere in the upper-left quarter to somewhere in the lower-right,
        // for example (10, 5, 50, 40). It is picked on every trial, even when it is not used.
        const CRect clip(pick(0, kW / 2), pick(0, kH / 2), pick(kW / 2, kW), pick(kH / 2, kH));
        // Every fifth trial keeps only the first two points and draws them as MoveTo/LineTo, which
        // takes a different path from Polyline.
        const bool asLine = trial % 5 == 0;
        if (asLine)
            points.resize(2);

        // The expected image is black with the painter's pixels in colour, and the canvas below is
        // filled black to match.
        QImage expected(kW, kH, QImage::Format_RGB32);
        expected.fill(Qt::black);
        {
            QPainter painter(&expected);
            painter.setPen(QPen(QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour)), 1));
            if (clipped)
                painter.setClipRect(QRect(clip.left, clip.top, clip.Width(), clip.Height()));
            // The painter reads the same coordinate pairs as QPoints, so both sides draw exactly
            // the same points.
            const auto* qpoints = reinterpret_cast<const QPoint*>(points.data());
            if (asLine)
                painter.drawLine(qpoints[0], qpoints[1]);
            else
                painter.drawPolyline(qpoints, static_cast<int>(points.size()));
        }

        Canvas c(kW, kH);
        c.dc.FillSolidRect(CRect(0, 0, kW, kH), RGB(0, 0, 0));
        CPen pen(PS_SOLID, 1, colour);
        CPen* old = c.dc.SelectObject(&pen);
        // Saving first lets RestoreDC drop the clip rectangle before the pen is put back.
        const int saved = c.dc.SaveDC();
        if (clipped)
            c.dc.IntersectClipRect(clip.left, clip.top, clip.right, clip.bottom);
        if (asLine) {
            c.dc.MoveTo(points[0]);
            c.dc.LineTo(points[1]);
        } else {
            c.dc.Polyline(points.data(), static_cast<int>(points.size()));
        }
        c.dc.RestoreDC(saved);
        c.dc.SelectObject(old);

        // Compares the whole backing image, so a single stray or missing pixel anywhere fails the
        // trial.
        const QImage& drawn = c.bitmap.GetImpl()->image;
        if (drawn != expected) {
            std::string shape;
            for (const POINT& p : points)
                shape += " (" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
            // Reports the trial number, the kind of shape, its points and whether it was clipped.
            // FAIL returns from the test, so the remaining trials are skipped.
            FAIL() << "trial " << trial << (asLine ? " line" : " polyline") << shape
                   << (clipped ? " clipped" : "");
        }
    }
}

// Many lines in one call are the lines drawn one by one: by the fast stroker,
// by the painter for wide or patterned pens, and with a point far off the
// image, which the stroker leaves to the painter.
TEST(DCTest, ManyLinesInOneCallLightWhatTheyLightOneByOne)
{
    constexpr int kW = 80, kH = 60;
    struct Case {
        int style, width;
        bool clipped, farPoint;
    };
    // Thin solid lines unclipped, clipped, and clipped with a far point; a 3-pixel pen; and a
    // dashed pen under a clip.
    const Case cases[] = {{PS_SOLID, 1, false, false}, {PS_SOLID, 1, true, false}, {PS_SOLID, 1, true, true},
                          {PS_SOLID, 3, false, false}, {PS_DASH, 1, true, false}};
    const std::vector<POINT> points = {{5, 5},   {70, 5},  {10, 50}, {10, 10}, {40, 55}, {75, 20},
                                       {20, 30}, {60, 30}, {30, 2},  {30, 58}};
    // The counts add up to the ten points, giving four polylines: points 0–1, 2–5, 6–7 and 8–9.
    const DWORD counts[] = {2, 4, 2, 2};
    for (const Case& k : cases) {
        std::vector<POINT> shape = points;
        // Index 4 is the third point of the four-point polyline, moved to x = 4000, far off the
        // 80-pixel image.
        if (k.farPoint)
            shape[4] = POINT{4000, 55};
        // Draws the same shapes under the same pen and clip, either in one PolyPolyline call or as
        // one Polyline per count.
        const auto draw = [&](Canvas& c, bool atOnce) {
            c.dc.FillSolidRect(CRect(0, 0, kW, kH), RGB(0, 0, 0));
            CPen pen(k.style, k.width, RGB(0, 255, 128));
            CPen* old = c.dc.SelectObject(&pen);
            const int saved = c.dc.SaveDC();
            if (k.clipped)
                c.dc.IntersectClipRect(8, 4, 66, 50);
            if (atOnce) {
                EXPECT_TRUE(c.dc.PolyPolyline(shape.data(), counts, 4));
            } else {
                const POINT* run = shape.data();
                // Advancing run by each count gives every Polyline its own slice of the points.
                for (DWORD count : counts) {
                    c.dc.Polyline(run, static_cast<int>(count));
                    run += count;
                }
            }
            c.dc.RestoreDC(saved);
            c.dc.SelectObject(old);
        };
        Canvas oneByOne(kW, kH), atOnce(kW, kH);
        draw(oneByOne, false);
        draw(atOnce, true);
        EXPECT_EQ(atOnce.bitmap.GetImpl()->image, oneByOne.bitmap.GetImpl()->image)
            << "style " << k.style << " width " << k.width << (k.clipped ? " clipped" : "")
            << (k.farPoint ? " far point" : "");
    }

    // A line of fewer than two points is refused, and nothing is drawn.
    Canvas c(kW, kH);
    CPen pen(PS_SOLID, 1, RGB(0, 0, 0));
    CPen* old = c.dc.SelectObject(&pen);
    // The second polyline has only one point, so the whole call is refused. Even the valid first
    // part, (5, 5) to (70, 5), which passes through (30, 5), stays undrawn.
    const DWORD bad[] = {2, 1};
    EXPECT_FALSE(c.dc.PolyPolyline(points.data(), bad, 2));
    // Zero polylines is refused as well.
    EXPECT_FALSE(c.dc.PolyPolyline(points.data(), counts, 0));
    c.dc.SelectObject(old);
    EXPECT_EQ(c.At(30, 5), RGB(255, 255, 255));
}

// Fonts made once are kept and handed out again: each must still be the font
// its description asks for, however many others were made between.
TEST(DCTest, FontsMadeAgainAreTheOnesTheirDescriptionsAsk)
{
    // 2 faces x 5 heights x 2 weights x 2 slants make 40 descriptions, with negative heights as em
    // sizes and positive heights as cell heights.
    std::vector<LOGFONT> asked;
    for (const char* face : {"Arial", "Courier New"})
        for (const LONG height : {-9, -13, 12, 15, 20})
            for (const LONG weight : {FW_NORMAL, FW_BOLD})
                for (const BYTE italic : {0, 1}) {
                    LOGFONT lf{};
                    lf.lfHeight = height;
                    lf.lfWeight = weight;
                    lf.lfItalic = italic;
                    // Copying at most LF_FACESIZE - 1 characters keeps the zeroed last byte as the
                    // terminator.
                    std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
                    asked.push_back(lf);
                }
    // The second round asks again for every font after all 40 have been made, so a font kept from
    // the first round must still match its own description.
    for (int round = 0; round < 2; ++round) {
        for (const LOGFONT& lf : asked) {
            const QFont font = kvui::ToQFont(lf);
            // The family is the mapped face, for example Liberation Mono for Courier New.
            EXPECT_EQ(font.family(), QString::fromUtf8(AfxMapFontFace(lf.lfFaceName).GetString()));
            EXPECT_EQ(font.weight(), lf.lfWeight == FW_BOLD ? QFont::Bold : QFont::Normal);
            EXPECT_EQ(font.italic(), lf.lfItalic != 0);
            // A negative height is taken as the pixel size; a positive one must give a line height
            // within 1.5 pixels.
            if (lf.lfHeight < 0)
                EXPECT_EQ(font.pixelSize(), -lf.lfHeight);
            else
                EXPECT_NEAR(QFontMetricsF(font).height(), lf.lfHeight, 1.5) << "a cell height";
        }
    }
}

// A cell height is the line height of the font: its pixel size is the one
// whose line height comes nearest, as the face measures at a large size,
// whether the face is met for the first time or again (33 and 41 are sizes
// a guess from a usual line height misses for these faces).
TEST(DCTest, CellHeightsGiveThePixelSizeWhoseLineHeightIsNearest)
{
    for (const char* face : {"Times New Roman", "Courier New", "Arial"})
        for (const LONG weight : {FW_BOLD, FW_NORMAL})
            for (const LONG cell : {33, 41, 98, 1, 2, 7, 12, 14, 15, 23, 28, 60}) {
                LOGFONT lf{};
                lf.lfHeight = cell;
                lf.lfWeight = weight;
                std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
                QFont large(QString::fromUtf8(AfxMapFontFace(face).GetString()));
                large.setWeight(static_cast<QFont::Weight>(weight));
                large.setPixelSize(100);
                // Line height per pixel of em, measured at 100 pixels where rounding matters
                // least.
                const double linePerEm = QFontMetricsF(large).height() / 100;
                const QFont font = kvui::ToQFont(lf);
                // The product must sit within half a step of the cell. With linePerEm 1.15 and
                // cell 33: pixel size 29 gives 33.35 and 28 gives 32.2, so 29 is nearest, 0.35
                // off, inside the 0.585 allowed.
                EXPECT_NEAR(font.pixelSize() * linePerEm, cell, linePerEm / 2 + 0.01)
                    << face << " " << weight << " " << cell;
            }
}

// Measures are kept and handed out again: each must still be the measure of
// its own text in its own font, whichever fonts and texts came between.
TEST(DCTest, TextMeasuresKeptAreThoseOfTheirTextInTheirFont)
{
    struct Asked {
        const char* face;
        LONG height, weight;
        BYTE italic;
    };
    // Each font after the first differs from Arial 12 normal in one thing: height, weight, slant,
    // face, or the sign of the height.
    const Asked fonts[] = {{"Arial", 12, FW_NORMAL, 0}, {"Arial", 15, FW_NORMAL, 0}, {"Arial", 12, FW_BOLD, 0},
                           {"Arial", 12, FW_NORMAL, 1}, {"Courier New", 12, FW_NORMAL, 0}, {"Arial", -12, FW_NORMAL, 0}};
    const char* const texts[] = {"-100.0", "X-Axis Label", "Wm"};
    Canvas c(10, 10);
    // Texts sit outside fonts and the whole run is done twice, so each font and text pair comes
    // back after every other pair.
    for (int round = 0; round < 2; ++round)
        for (const char* text : texts)
            for (const Asked& asked : fonts) {
                LOGFONT lf{};
                lf.lfHeight = asked.height;
                lf.lfWeight = asked.weight;
                lf.lfItalic = asked.italic;
                std::strncpy(lf.lfFaceName, asked.face, LF_FACESIZE - 1);
                CFont font;
                font.CreateFontIndirect(&lf);
                CFont* old = c.dc.SelectObject(&font);
                const QFontMetrics metrics(kvui::ToQFont(lf));
                // The extent must equal the QFont's advance for the text and its line height,
                // exactly.
                EXPECT_EQ(c.dc.GetTextExtent(text), CSize(metrics.horizontalAdvance(QString(text)), metrics.height()))
                    << asked.face << " " << asked.height << " " << asked.weight << " " << int(asked.italic) << " "
                    << text;
                // The old font goes back before font is destroyed at the end of the iteration.
                c.dc.SelectObject(old);
            }
}

// Text shows the pixels the painter draws in the text's QFont, in every size
// of a face whichever came first, turned or not, on its background or not:
// also where the font or the text's characters need the QFont itself.
TEST(DCTest, TextShowsThePixelsItsQFontDraws)
{
    struct Asked {
        LONG height, weight;
        BYTE underline;
    };
    const Asked fonts[] = {{15, FW_NORMAL, 0}, {12, FW_NORMAL, 0}, {-9, FW_NORMAL, 0},   {-30, FW_NORMAL, 0},
                           {12, FW_BOLD, 0},   {-17, FW_BOLD, 0},  {12, FW_NORMAL, 1}};
    // Includes trailing spaces, kerning pairs such as AV and Wa, and non-ASCII micro, degree and
    // check-mark characters, written as UTF-8.
    const char* const texts[] = {"-100.0", "Y-Axis Label", "AV To Wa  ", "\u00B5s \u00B0C", "\u2713 ok"};
    for (const Asked& asked : fonts)
        for (const char* text : texts)
            for (const LONG escapement : {0, 900})
                for (const int mode : {TRANSPARENT, OPAQUE}) {
                    LOGFONT lf{};
                    lf.lfHeight = asked.height;
                    lf.lfWeight = asked.weight;
                    lf.lfUnderline = asked.underline;
                    // 900 is in tenths of a degree, so the second pass turns the text 90 degrees
                    // counterclockwise.
                    lf.lfEscapement = lf.lfOrientation = escapement;
                    std::strncpy(lf.lfFaceName, "Arial", LF_FACESIZE - 1);
                    // Each combination gets a fresh canvas, so nothing from an earlier draw is
                    // left in the compared image.
                    Canvas c(160, 160);
                    CFont font;
                    font.CreateFontIndirect(&lf);
                    c.dc.SelectObject(&font);
                    c.dc.SetBkMode(mode);
                    c.dc.SetBkColor(RGB(0, 0, 255));
                    c.dc.SetTextColor(RGB(200, 40, 0));
                    c.dc.TextOut(10, 120, text);

                    // The expected image uses the bitmap's own format so the two images can be
                    // compared pixel for pixel.
                    QImage expected(160, 160, c.bitmap.GetImpl()->image.format());
                    expected.fill(Qt::white);
                    QPainter p(&expected);
                    const QFont qfont = kvui::ToQFont(lf);
                    const QFontMetrics metrics(qfont);
                    const QString q = QString::fromUtf8(text);
                    p.setFont(qfont);
                    p.translate(10, 120);
                    // Qt's y axis points down, so a negative angle turns counterclockwise as the
                    // escapement does.
                    p.rotate(-escapement / 10.0);
                    // An opaque background covers the text's advance by its line height, starting
                    // at the text origin.
                    if (mode == OPAQUE)
                        p.fillRect(QRect(0, 0, metrics.horizontalAdvance(q), metrics.height()), QColor(0, 0, 255));
                    p.setPen(QColor(200, 40, 0));
                    // TextOut places the top of the text cell at the origin, so the baseline drops
                    // by the ascent.
                    p.drawText(QPoint(0, metrics.ascent()), q);
                    p.end();
                    EXPECT_TRUE(c.bitmap.GetImpl()->image == expected)
                        << asked.height << " " << asked.weight << " " << int(asked.underline) << " " << text << " "
                        << escapement << " " << mode;
                }
}

TEST(DCTest, TextIsAlignedMeasuredAndMappedFontsAreThere)
{
    Canvas c(200, 40);
    CFont arial, courier;
    // The size is given in tenths of a point, so 100 is 10 points.
    arial.CreatePointFont(100, "Arial");
    courier.CreatePointFont(100, "Courier New");
    c.dc.SelectObject(&courier);
    EXPECT_EQ(c.dc.GetTextExtent("iiii").cx, c.dc.GetTextExtent("MMMM").cx) << "Courier New maps to a fixed face";
    c.dc.SelectObject(&arial);
    EXPECT_LT(c.dc.GetTextExtent("iiii").cx, c.dc.GetTextExtent("MMMM").cx);
    EXPECT_EQ(AfxMapFontFace("MS Sans Serif"), "Liberation Sans");
    EXPECT_EQ(AfxMapFontFace("Courier New"), "Liberation Mono");
    TEXTMETRIC tm{};
    c.dc.GetTextMetrics(&tm);
    // 10 points at 96 pixels per inch is 13.33 pixels, which MulDiv rounds to 13.
    EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, MulDiv(10, 96, 72)) << "a negative height is the character height";

    CRect calc(0, 0, 0, 0);
    // DT_CALCRECT only measures; calc takes the text's width and nothing is drawn.
    c.dc.DrawText("Speed", &calc, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(calc.Width(), c.dc.GetTextExtent("Speed").cx);
    c.dc.SetBkMode(TRANSPARENT);
    c.dc.SetTextColor(RGB(0, 0, 0));
    CRect right(0, 0, 200, 40);
    c.dc.DrawText("W", &right, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
    bool inkRight = false, inkLeft = false;
    for (int x = 0; x < 200; ++x)
        for (int y = 0; y < 40; ++y)
            if (c.At(x, y) != RGB(255, 255, 255))
                (x > 180 ? inkRight : inkLeft) = true;
    EXPECT_TRUE(inkRight);
    EXPECT_FALSE(inkLeft);
}


TEST(DCTest, EscapementTurnsTextCounterclockwiseAboutItsStart)
{
    Canvas c(100, 100);
    CFont turned;
    // A 20-pixel em turned 90 degrees, with escapement and orientation both 900.
    turned.CreateFont(-20, 0, 900, 900, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
    c.dc.SelectObject(&turned);
    c.dc.SetBkMode(TRANSPARENT);
    // The extent is measured along the unturned text: cx is its length and cy its height.
    const CSize extent = c.dc.GetTextExtent("HHHH");
    c.dc.TextOut(40, 90, "HHHH");
    // Written upward from (40, 90): ink right of x = 40 and above y = 90, taller than wide.
    int left = 100, right = -1, top = 100, bottom = -1;
    for (int x = 0; x < 100; ++x)
        for (int y = 0; y < 100; ++y)
            if (c.At(x, y) != RGB(255, 255, 255)) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    EXPECT_GE(left, 40);
    EXPECT_LE(right, 40 + extent.cy);
    EXPECT_LE(bottom, 90);
    EXPECT_GE(top, 90 - extent.cx);
    // Four H's written upward span far more rows than columns.
    EXPECT_GT(bottom - top, 2 * (right - left));
}
TEST(DCTest, WindowPaintHandlerDrawsWhatTheImageShows)
{
    CSwatch swatch;
    // A visible 30 x 20 popup at the origin with no parent.
    ASSERT_TRUE(swatch.CreateEx(0, nullptr, "Swatch", WS_POPUP | WS_VISIBLE, CRect(0, 0, 30, 20), nullptr, 0));
    Canvas c(30, 20);
    // PrintWindow runs the paint handler into the canvas's context, so the green fill lands in c.
    ASSERT_TRUE(swatch.PrintWindow(&c.dc, PW_CLIENTONLY));
    EXPECT_GT(swatch.paints, 0);
    EXPECT_EQ(c.At(15, 10), RGB(0, 128, 0));
}

namespace {
// A window that paints lines in its WM_PAINT handler, over black.
class CLines : public CWnd {
public:
    // Each inner vector is one line: two points go through MoveTo/LineTo, longer ones through
    // Polyline.
    std::vector<std::vector<POINT>> lines;
    // Read on every paint, so changing it and invalidating repaints in the new colour.
    COLORREF colour = RGB(255, 200, 0);
    int paints = 0;

protected:
    void OnPaint()
    {
        CPaintDC dc(this);
        CRect r;
        GetClientRect(&r);
        dc.FillSolidRect(&r, RGB(0, 0, 0));
        CPen pen(PS_SOLID, 1, colour);
        CPen* old = dc.SelectObject(&pen);
        for (const auto& line : lines) {
            if (line.size() == 2) {
                dc.MoveTo(line[0]);
                dc.LineTo(line[1]);
            } else {
                dc.Polyline(line.data(), static_cast<int>(line.size()));
            }
        }
        dc.SelectObject(old);
        // Counted after drawing, so a wait on paints ends only once the lines are done.
        ++paints;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CLines, CWnd)
    ON_WM_PAINT()
END_MESSAGE_MAP()

// at: where the window sits in an image of w x h.
QImage PaintedLines(const CLines& window, int w, int h, QPoint at = QPoint(0, 0))
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.translate(at);
    const COLORREF c = window.colour;
    painter.setPen(QPen(QColor(GetRValue(c), GetGValue(c), GetBValue(c)), 1));
    for (const auto& line : window.lines)
        painter.drawPolyline(reinterpret_cast<const QPoint*>(line.data()), static_cast<int>(line.size()));
    return image;
}

// What the window shows, as the window system holds it.
QImage Shown(CWnd& window)
{
    CBitmap shown;
    return kvtest::ShownPixels(&window, shown) ? shown.GetImpl()->image : QImage();
}
}  // namespace

// Lines a paint handler draws show the pixels the painter would light, also
// when only part of the window is painted again: nothing outside that part
// changes.
TEST(DCTest, LinesPaintedInAWindowShowThePaintersPixelsWithinThePartPainted)
{
    constexpr int kW = 90, kH = 60;
    CLines window;
    std::mt19937 random(91);
    const auto pick = [&](int low, int high) { return low + static_cast<int>(random() % (high - low + 1)); };
    for (int i = 0; i < 40; ++i) {
        // Every third line has two points and the others have 3 to 9. Points reach 20 pixels past
        // each edge, so many lines cross the window border.
        std::vector<POINT> line(i % 3 == 0 ? 2 : pick(3, 9));
        for (POINT& p : line)
            p = POINT{pick(-20, kW + 20), pick(-20, kH + 20)};
        window.lines.push_back(line);
    }
    ASSERT_TRUE(window.CreateEx(0, nullptr, "Lines", WS_POPUP | WS_VISIBLE, CRect(0, 0, kW, kH), nullptr, 0));
    ASSERT_TRUE(AfxPumpMessagesUntil([&] { return window.paints > 0; }, 5000));
    const QImage first = PaintedLines(window, kW, kH);
    EXPECT_EQ(Shown(window), first);

    window.colour = RGB(0, 128, 255);
    // A 41 x 35 part away from every edge.
    const CRect part(20, 10, 61, 45);
    // FALSE asks for no erase, so pixels outside the part must keep the first paint's colour.
    window.InvalidateRect(&part, FALSE);
    ASSERT_TRUE(AfxPumpMessagesUntil([&] { return window.paints > 1; }, 5000));
    // The expected result is the first image with only the part replaced by the lines in the new
    // colour.
    QImage expected = first;
    {
        QPainter painter(&expected);
        const QRect inside(part.left, part.top, part.Width(), part.Height());
        painter.drawImage(inside, PaintedLines(window, kW, kH), inside);
    }
    EXPECT_EQ(Shown(window), expected);

    // A window away from the origin of the window it sits in.
    CLines parent, child;
    child.lines = window.lines;
    // The child is offset by (15, 10) inside a parent 30 pixels wider and 20 taller.
    const CRect at(15, 10, 15 + kW, 10 + kH);
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "Parent", WS_POPUP | WS_VISIBLE, CRect(0, 0, kW + 30, kH + 20), nullptr, 0));
    ASSERT_TRUE(child.CreateEx(0, nullptr, "Child", WS_CHILD | WS_VISIBLE, at, &parent, 0));
    ASSERT_TRUE(AfxPumpMessagesUntil([&] { return child.paints > 0; }, 5000));
    const QRect inside(at.left, at.top, kW, kH);
    // Only the child's area is compared, against lines shifted by the child's origin.
    EXPECT_EQ(Shown(parent).copy(inside), PaintedLines(child, kW + 30, kH + 20, inside.topLeft()).copy(inside));
}

TEST(DCTest, APaintKnowsThePartOfTheWindowItRepaints)
{
    CSwatch swatch;
    ASSERT_TRUE(swatch.CreateEx(0, nullptr, "Swatch", WS_POPUP | WS_VISIBLE, CRect(0, 0, 60, 40), nullptr, 0));
    ASSERT_TRUE(AfxPumpMessagesUntil([&] { return swatch.paints > 0; }, 5000));
    // A window shown for the first time is asked to paint its whole client area.
    EXPECT_EQ(swatch.painted, CRect(0, 0, 60, 40)) << "first shown: all of it";
    // Resetting the counter lets the next wait see only the new paint.
    swatch.paints = 0;
    const CRect part(10, 5, 25, 30);
    swatch.InvalidateRect(&part, FALSE);
    ASSERT_TRUE(AfxPumpMessagesUntil([&] { return swatch.paints > 0; }, 5000));
    EXPECT_EQ(swatch.painted, part);
    EXPECT_EQ(swatch.clipBox, part) << "its context draws on that part only";

    // Painted at once when asked to, and only when asked to.
    swatch.paints = 0;
    const CRect other(30, 10, 50, 20);
    // RDW_UPDATENOW paints before returning, so the counter is already 1 without pumping messages.
    swatch.RedrawWindow(&other, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_EQ(swatch.paints, 1);
    EXPECT_EQ(swatch.painted, other);
    swatch.RedrawWindow(&part, nullptr, RDW_INVALIDATE);
    EXPECT_EQ(swatch.paints, 1) << "invalidated, painted later";
    ASSERT_TRUE(AfxPumpMessagesUntil([&] { return swatch.paints > 1; }, 5000));
    EXPECT_EQ(swatch.painted, part);
}

namespace {
// A window painted over in one colour, then asked to repaint: what its
// background handler answers decides what is left of that colour.
class CEraser : public CWnd {
public:
    // kDefault lets the base handler erase; kPaintsItAll reports the background done without
    // erasing; kAllButABox erases everything except kBox; kLeftToPaint leaves the erase to the
    // paint; kToolkitPaints hands repaints to the toolkit.
    enum Erase { kDefault, kPaintsItAll, kAllButABox, kLeftToPaint, kToolkitPaints };
    static constexpr COLORREF kOld = RGB(200, 30, 30);
    static constexpr COLORREF kSquare = RGB(20, 20, 220);
    static inline const CRect kBox{10, 10, 30, 20};
    Erase erase = kDefault;
    // The first paint covers the window in kOld, and later paints only fill a small square at (2,
    // 2). What remains of kOld elsewhere shows what the erase did.
    bool first = true;
    int paints = 0;
    BOOL askedToErase = FALSE;

protected:
    BOOL OnEraseBkgnd(CDC* dc)
    {
        switch (erase) {
        case kPaintsItAll: return TRUE;
        case kLeftToPaint: return FALSE;
        case kAllButABox: {
            const int saved = dc->SaveDC();  // the paint draws on this context next
            // kBox (10, 10) to (30, 20) is left out of the erase, so pixel (20, 15) keeps kOld.
            dc->ExcludeClipRect(&kBox);
            const BOOL erased = CWnd::OnEraseBkgnd(dc);
            dc->RestoreDC(saved);
            return erased;
        }
        default: return CWnd::OnEraseBkgnd(dc);
        }
    }
    void OnPaint()
    {
        ++paints;
        // Repaints in kToolkitPaints go to Default and make no CPaintDC, so askedToErase keeps its
        // first value and the test does not check it.
        if (!first && erase == kToolkitPaints) {
            Default();
            return;
        }
        CPaintDC dc(this);
        // Records whether the erase handler left the background for the paint to clear.
        askedToErase = dc.m_ps.fErase;
        CRect r;
        GetClientRect(&r);
        if (first)
            dc.FillSolidRect(&r, kOld);
        else
            dc.FillSolidRect(CRect(2, 2, 6, 6), kSquare);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CEraser, CWnd)
    ON_WM_ERASEBKGND()
    ON_WM_PAINT()
END_MESSAGE_MAP()
}  // namespace

// The background under a window's paint is erased as its WM_ERASEBKGND handler
// says: by default, not where it says it paints, and all of it when the
// toolkit paints the window.
TEST(DCTest, AWindowsBackgroundIsErasedAsItsEraseHandlerSays)
{
    struct Case {
        CEraser::Erase erase;
        // Checked at pixel (35, 25); oldInBox is checked at (20, 15), inside kBox.
        bool oldOutsideBox;  // the first paint's colour left outside kBox
        bool oldInBox;
        BOOL askedToErase;
    };
    const Case cases[] = {
        {CEraser::kDefault, false, false, FALSE},   {CEraser::kPaintsItAll, true, true, FALSE},
        {CEraser::kAllButABox, false, true, FALSE}, {CEraser::kLeftToPaint, true, true, TRUE},
        {CEraser::kToolkitPaints, false, false, FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.erase));
        CEraser window;
        window.erase = c.erase;
        ASSERT_TRUE(window.CreateEx(0, nullptr, "Eraser", WS_POPUP | WS_VISIBLE, CRect(0, 0, 40, 30), nullptr, 0));
        ASSERT_TRUE(AfxPumpMessagesUntil([&] { return window.paints > 0; }, 5000));
        window.first = false;
        // Invalidate(FALSE) asks for no erase, yet the handler's answer still decides, as the
        // cases expect.
        window.Invalidate(FALSE);
        ASSERT_TRUE(AfxPumpMessagesUntil([&] { return window.paints > 1; }, 5000));
        const QImage shown = Shown(window);
        const QRgb old = kvui::ToQColor(CEraser::kOld).rgb();
        // The erase paints with the widget's window palette colour, so that is what an erased
        // pixel shows.
        const QRgb background = window.GetImpl()->widget->palette().color(QPalette::Window).rgb();
        EXPECT_EQ(shown.pixel(35, 25), c.oldOutsideBox ? old : background);
        EXPECT_EQ(shown.pixel(20, 15), c.oldInBox ? old : background);
        if (c.erase != CEraser::kToolkitPaints) {
            EXPECT_EQ(shown.pixel(3, 3), kvui::ToQColor(CEraser::kSquare).rgb()) << "painted after the erase";
            EXPECT_EQ(window.askedToErase, c.askedToErase);
        }
        // Destroying each case's window before the next is created keeps one case's window from
        // affecting the next.
        window.DestroyWindow();
    }
}

TEST(DCTest, BitmapsRefuseImpossibleSizesAndWriteFilesWhole)
{
    CBitmap bitmap;
    EXPECT_FALSE(bitmap.CreateCompatibleBitmap(nullptr, 0, 10));
    // A zero width and a 40000-pixel width are both refused.
    EXPECT_FALSE(bitmap.CreateCompatibleBitmap(nullptr, 40000, 10));
    ASSERT_TRUE(bitmap.CreateCompatibleBitmap(nullptr, 8, 8));
    TempDir dir;
    EXPECT_TRUE(bitmap.SaveImage(dir.File("a.png").c_str()));
    EXPECT_TRUE(bitmap.SaveImage(dir.File("a.bmp").c_str()));
    // An unknown extension or a missing folder makes the save fail.
    EXPECT_FALSE(bitmap.SaveImage(dir.File("a.xyz").c_str()));
    EXPECT_FALSE(bitmap.SaveImage(dir.File("missing/a.png").c_str()));
    // Only a.png and a.bmp remain, so failed saves left nothing behind in the folder.
    EXPECT_EQ(dir.CountEntries(), 2) << "no temporary file is left behind";

    // Two writers of one image never share a temporary, and a link placed
    // where a temporary could be is not written through.
    dir.Write("victim", "untouched");
    // Places a link at the name a temporary for a.png could take, pointing at another file.
    ASSERT_EQ(symlink(dir.File("victim").c_str(), dir.File("a.png.kvtmp").c_str()), 0);
    EXPECT_TRUE(bitmap.SaveImage(dir.File("a.png").c_str()));
    EXPECT_EQ(dir.Read("victim"), "untouched");
    // A PNG file begins with one byte followed by the letters PNG, so characters 1 to 3 show a
    // real image was written to a.png.
    EXPECT_EQ(dir.Read("a.png").substr(1, 3), "PNG");
}

// A bitmap that leaves its scope while still selected (declared after its context):
// deleting it refuses, destroying it never crashes, and the context draws on nothing after.
TEST(DCTest, ABitmapDestroyedWhileSelectedLeavesItsContextSafe)
{
    {
        // dc is declared before bitmap, so bitmap is destroyed first while it is still selected.
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        CBitmap bitmap;
        ASSERT_TRUE(bitmap.CreateCompatibleBitmap(nullptr, 16, 16));
        dc.SelectObject(&bitmap);
        dc.FillSolidRect(0, 0, 8, 8, RGB(1, 2, 3));
        // Deleting a bitmap that a context still holds is refused.
        EXPECT_FALSE(bitmap.DeleteObject()) << "still selected";
    }
    // This context outlives the inner block, so it still holds the bitmap after that bitmap is
    // destroyed.
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    {
        CBitmap bitmap;
        ASSERT_TRUE(bitmap.CreateCompatibleBitmap(nullptr, 16, 16));
        dc.SelectObject(&bitmap);
    }
    // Drawing after the bitmap is gone must go through without crashing and draws on nothing.
    dc.FillSolidRect(0, 0, 8, 8, RGB(1, 2, 3));
    // Selecting returns the previous bitmap, which is null because the context dropped the
    // destroyed one.
    EXPECT_EQ(dc.SelectObject(static_cast<CBitmap*>(nullptr)), nullptr) << "the context forgot the bitmap";
}
