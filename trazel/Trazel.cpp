/*
 * The plot object owns its area, scale, frame, backdrop and change tracker, passes trace calls on
 * to the area, formats values and times, and paints. Draw and GetChangedRect both take m_lock and
 * first move the time window while running. Both then work from the plot rectangle that PlotRectOf
 * carves out of the whole. Draw paints the first picture of a size straight to dc. Later pictures
 * go into an off-screen bitmap, where only the clip part is redrawn and copied out. m_lastRect,
 * m_bBufferValid and m_bRecreateBuffer choose which path is taken.
 */
#include "trazel/Trazel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/core/SingleLock.h"
#include "trazel/DPlotFrame.h"
#include "trazel/PlotBackdrop.h"
#include "trazel/PlotChanges.h"
#include "trazel/PlotTrace.h"

namespace {
LOGFONT ArialOf(int height)
{
    // The zeroed LOGFONT keeps the last face-name byte zero, so a copy of at most LF_FACESIZE - 1
    // characters leaves the name terminated.
    LOGFONT font{};
    font.lfHeight = height;
    font.lfWeight = FW_NORMAL;
    std::strncpy(font.lfFaceName, "Arial", LF_FACESIZE - 1);
    return font;
}

// True when format is safe to hand to printf with one double: at most one
// conversion, and that one of a floating kind, with no '*' width or precision.
bool IsOneRealFormat(const char* format)
{
    int conversions = 0;
    for (const char* p = format; *p; ++p) {
        if (*p != '%')
            continue;
        // A lone '%' at the end leaves p on the terminator, and the test below then returns false,
        // so the walk never passes the end.
        ++p;
        // '%%' prints a percent and takes no argument; the loop's increment steps past its second
        // '%'.
        if (*p == '%')
            continue;
        p += std::strspn(p, "-+ #0'");
        p += std::strspn(p, "0123456789");
        if (*p == '.') {
            ++p;
            p += std::strspn(p, "0123456789");
        }
        // Only one 'l' is taken, and any other length, a '*' or an integer conversion fails.
        // Example: "%8.3f V" passes with one conversion; "%d" and "%*f" fail.
        if (*p == 'l')
            ++p;
        if (!*p || !std::strchr("fFeEgGaA", *p))
            return false;
        ++conversions;
    }
    // A format with no conversion also passes; it prints its text and leaves the double unread.
    return conversions <= 1;
}

void CopyOut(const CString& text, char* out)
{
    // The text is cut to kFormattedValSize - 1 characters so the zero still fits, which means out
    // must hold kFormattedValSize bytes.
    const size_t length = std::min<size_t>(text.GetLength(), CTrazel::kFormattedValSize - 1);
    std::memcpy(out, text.GetString(), length);
    out[length] = '\0';
}
}  // namespace

CTrazel::CTrazel()
    : m_xScaleFont(ArialOf(12)),
      m_yScaleFont(ArialOf(12)),
      m_xLabelFont(ArialOf(15)),
      m_yLabelFont(ArialOf(15)),
      m_bXMajorTicks(1),
      m_bYMajorTicks(1),
      m_bXMinorTicks(1),
      m_bYMinorTicks(1),
      m_bXLabel(1),
      m_bYLabel(1),
      m_nXLabelOrientation(0),
      m_nYLabelOrientation(1),
      m_nXScaleDigits(1),
      m_nYScaleDigits(1),
      m_crXLabelText(0xFFFFFF),
      m_crYLabelText(0xFFFFFF),
      m_dXMin(0.0),
      m_dYMin(-100.0),
      m_dXMax(10.0),
      m_dYMax(100.0),
      m_nTimeMode(timeScroll),
      m_crPlotAreaBk(0x804040),
      m_crXScaleBk(0xB4B400),
      m_crYScaleBk(0xB4B400),
      m_dUnused1(1.0),
      m_crFrameBk(0xC0C0C0),
      m_nXLabelAlignAcross(2),
      m_nYLabelAlignAlong(1),
      m_nXLabelAlignAlong(0),
      m_nYLabelAlignAcross(2),
      m_dXMajorStep(2.0),
      m_dYMajorStep(40.0),
      m_dXMinorStep(0.5),
      m_dYMinorStep(10.0),
      m_nXMajorTickWidth(1),
      m_nYMajorTickWidth(1),
      m_nXMinorTickWidth(1),
      m_nYMinorTickWidth(1),
      m_bXMajorGrid(1),
      m_bXMinorGrid(1),
      m_bYMajorGrid(1),
      m_bYMinorGrid(1),
      m_crXMajorGrid(0x401E1E),
      m_crYMajorGrid(0x401E1E),
      m_crXMinorGrid(0x643232),
      m_crYMinorGrid(0x643232),
      m_nXMajorGridStyle(PS_SOLID),
      m_nYMajorGridStyle(PS_SOLID),
      m_nXMinorGridStyle(PS_SOLID),
      m_nYMinorGridStyle(PS_SOLID),
      m_nXMajorGridWidth(1),
      m_nYMajorGridWidth(1),
      m_nXMinorGridWidth(1),
      m_nYMinorGridWidth(1),
      m_crXMajorTick(0),
      m_crYMajorTick(0),
      m_crXMinorTick(0),
      m_crYMinorTick(0),
      m_nXMajorTickLength(10),
      m_nYMajorTickLength(10),
      m_nXMinorTickLength(5),
      m_nYMinorTickLength(5),
      m_strXLabel("X-Axis Label"),
      m_strYLabel("Y-Axis Label"),
      m_nPlotAreaBorderStyle(4),
      m_nFrameBorderStyle(3),
      m_nFrameBkStyle(0),
      m_bXScaleBand(1),
      m_bYScaleBand(1),
      m_nXScaleBandSize(25),
      m_nYScaleBandSize(25),
      m_nScaleAreaBorderStyle(2),
      m_crXScaleText(0),
      m_crYScaleText(0),
      m_nXScaleTextOrientation(0),
      m_nYScaleTextOrientation(1),
      m_nXAxisSide(1),
      m_nYAxisSide(0),
      m_crScaleAreaBk(0xB4B400),
      m_bInnerMargins(1),
      m_nNoAreaFill(0),
      m_nOuterTopMargin(10),
      m_nOuterBottomMargin(25),
      m_nOuterLeftMargin(25),
      m_nOuterRightMargin(15),
      m_nInnerTopMargin(5),
      m_nInnerBottomMargin(15),
      m_nInnerLeftMargin(15),
      m_nInnerRightMargin(15),
      m_nUnused1(100),
      m_crCursorLine(0xFF64C8),
      m_nDisplayDelayMs(200),
      m_nHold(0),
      m_bCursorLine(0),
      m_dXRangeEnd(10.0),
      m_dXRangeStart(0.0),
      m_dTimeOffset(0.0),
      m_pPlotArea(nullptr),
      m_pScale(nullptr),
      m_pFrame(nullptr),
      m_bRun(0),
      m_bRecreateBuffer(1),
      m_bHold(0),
      m_bBufferValid(0),
      m_pCallback(nullptr),
      m_pBackdrop(new CPlotBackdrop),
      m_pChanges(new CPlotChanges)
{
    // These are created in the body, after every member is set, because each part is handed this
    // plot.
    m_pPlotArea = new CDPlotArea(this);
    m_pScale = new CDPlotScale(this);
    m_pFrame = new CDPlotFrame(this);
}

CTrazel::~CTrazel()
{
    // The bitmap is selected out first, so the DC no longer holds it when both are deleted. The
    // owned parts then go in the reverse order of creation.
    m_memDC.SelectObject(static_cast<CBitmap*>(nullptr));
    m_memDC.DeleteDC();
    m_bitmap.DeleteObject();
    delete m_pChanges;
    delete m_pBackdrop;
    delete m_pFrame;
    delete m_pScale;
    delete m_pPlotArea;
}

void CTrazel::SetTrazelCallback(CTrazelCallback* callback) { m_pCallback = callback; }

int CTrazel::AddTrace(int n)
{
    // n == 0 adds nothing, and std::max turns any negative n into one trace. Example: n = 3 calls
    // the area three times and returns the third id.
    if (n == 0)
        return 0;
    int id = 0;
    for (int i = 0; i < std::max(n, 1); ++i)
        id = m_pPlotArea->AddTrace();
    return id;
}

int CTrazel::DeleteTrace(int id) { return m_pPlotArea->DeleteTrace(id); }
int CTrazel::SetTraceColor(int id, COLORREF color) { return m_pPlotArea->SetTraceColor(id, color); }
int CTrazel::SetTraceWidth(int id, int width) { return m_pPlotArea->SetTraceWidth(id, width); }
int CTrazel::SetTraceEnable(int id, int enable) { return m_pPlotArea->SetTraceEnable(id, enable); }
int CTrazel::SetPenColor(int id, COLORREF color) { return m_pPlotArea->SetPenColor(id, color); }
int CTrazel::SetMaxTracePoints(int id, int points) { return m_pPlotArea->SetMaxTracePoints(id, points); }

int CTrazel::PlotPoint(int id, double x, double y) { return m_pPlotArea->AddPoint(id, x, y); }
// Without a callback the plot time is 0.0, so every point lands at x = 0.
int CTrazel::PlotPoint(int id, double y) { return PlotPoint(id, GetPlotTime(), y); }

void CTrazel::ResetPlot()
{
    m_dXRangeEnd = 10.0;
    m_dXRangeStart = 0.0;
    ClearPlot();
}

void CTrazel::ClearPlot() { m_pPlotArea->ClearPlot(); }

int CTrazel::GetTraceMinMax(int id, double& xMin, double& xMax, double& yMin, double& yMax)
{
    return m_pPlotArea->GetTraceMinMax(id, xMin, xMax, yMin, yMax);
}

double CTrazel::GetPlotTime() { return m_pCallback ? m_pCallback->TZCB_GetPlotTime() : 0.0; }

void CTrazel::GetFormattedVal(double value, const char* format, int digits, char* out)
{
    // Nothing is written without a buffer, and a null format is taken as an empty one.
    if (!out)
        return;
    if (!format)
        format = "";
    CString text;
    // The three named formats pick time texts in modes 0, 1 and 2: seconds, mm:ss and hh:mm:ss.
    if (std::strcmp(format, "TF_S") == 0) {
        text = ConvertTimeText(value, 0, digits);
    } else if (std::strcmp(format, "TF_MS") == 0) {
        text = ConvertTimeText(value, 1, digits);
    } else if (std::strcmp(format, "TF_HMS") == 0) {
        text = ConvertTimeText(value, 2, digits);
    } else {
        // A format that would read more than the one real falls back to fixed notation.
        CString safe = format;
        // The fallback is fixed notation with digits clamped to 0..30. Example: digits 2 gives
        // "%0.2f", and 3.14159 prints as "3.14".
        if (!IsOneRealFormat(format))
            safe.Format("%%0.%uf", static_cast<unsigned>(std::clamp(digits, 0, 30)));
        char buffer[kFormattedValSize];
        // snprintf stops at the buffer's size, so a long result is cut rather than overrun.
        std::snprintf(buffer, sizeof buffer, safe.GetString(), value);
        text = buffer;
    }
    CopyOut(text, out);
}

CString CTrazel::ConvertTimeText(double seconds, int mode, int digits)
{
    // The sign comes off here and returns as a leading '-' at the end, so every mode works on a
    // positive count.
    const bool negative = seconds < 0;
    if (negative)
        seconds = -seconds;
    // Beyond this the counts no longer fit their fields; such times are not shown.
    if (!(seconds < 4e9))
        seconds = 0.0;
    // NaN also fails the comparison above and becomes zero. The digits for fractions are clamped
    // to 0..9.
    const unsigned fractionDigits = static_cast<unsigned>(std::clamp(digits, 0, 9));
    const double whole = std::floor(seconds);
    const double frac = seconds - whole;
    // The whole seconds split into total minutes m and seconds s within the minute. The fraction
    // gives a frame count in 30ths and its first fractionDigits decimals, truncated. Example:
    // 3725.5 s with digits 1 gives m = 62, s = 5 and fraction = 5.
    const auto wholeSeconds = static_cast<unsigned long long>(whole);
    const auto s = static_cast<unsigned>(static_cast<double>(wholeSeconds % 60) + 0.05);
    const auto m = static_cast<unsigned>(wholeSeconds / 60);
    const auto frame = static_cast<unsigned>(frac * 30 + 0.5);
    const auto fraction = static_cast<unsigned>(frac * std::pow(10.0, fractionDigits));
    // Mode 4 picks hh:mm:ss from one hour up, mm:ss from one minute up, and plain seconds below
    // that; 3725.5 s takes mode 2.
    if (mode == 4)
        mode = m / 60 > 0 ? 2 : m % 60 > 0 ? 1 : 0;

    CString pattern, text;
    switch (mode) {
    case 0:
        // Plain seconds clamp digits to 0..30, not 0..9. Example: 3725.5 with digits 1 gives
        // "3725.5".
        pattern.Format("%%0.%uf", static_cast<unsigned>(std::clamp(digits, 0, 30)));
        text.Format(pattern.GetString(), seconds);
        break;
    case 1:
        // Minutes are shown modulo 60, so hours drop out: 3725.5 s gives "02:05.5".
        if (fractionDigits > 0) {
            // The pattern is built first so the fraction gets exactly fractionDigits digits with
            // leading zeros; 3 digits give "%02u:%02u.%03u".
            pattern.Format("%%02u:%%02u.%%0%uu", fractionDigits);
            text.Format(pattern.GetString(), m % 60, s, fraction);
        } else {
            text.Format("%02u:%02u", m % 60, s);
        }
        break;
    case 2:
        if (fractionDigits > 0) {
            pattern.Format("%%02u:%%02u:%%02u.%%0%uu", fractionDigits);
            // Example: 3725.5 s with digits 1 gives "01:02:05.5".
            text.Format(pattern.GetString(), m / 60, m % 60, s, fraction);
        } else {
            text.Format("%02u:%02u:%02u", m / 60, m % 60, s);
        }
        break;
    // The last field is the fraction counted in 30ths, rounded to the nearest.
    case 3: text.Format("%02u:%02u:%02u:%02u", m / 60, m % 60, s, frame); break;
    case 5: {
        // Example: 3725 s gives "1 hour 2 mins". Under an hour only the minutes are told.
        const unsigned h = m / 60, n = m % 60;
        if (h >= 1)
            text.Format("%u %s %u %s", h, h == 1 ? "hour" : "hours", n, n == 1 ? "min" : "mins");
        else if (n == 1)
            text = "about a minute";
        else if (n == 0)
            text = "less than a minute";
        else
            text.Format("%u mins", n);
        break;
    }
    // Any other mode returns an empty text, with no sign.
    default: return CString();
    }
    if (negative)
        text = CString("-") + text;
    return text;
}

CRect CTrazel::PlotRectOf(const CRect& whole) const
{
    // The rectangle shrinks by the outer margins, then by the scale bands on their chosen sides,
    // then by the inner margins. Example with the oscilloscope look on 0,0,400,300: left 25+60+15
    // = 100, top 10+20 = 30, right 400-15-30 = 355, bottom 300-20-25-15 = 240.
    CRect plot(whole.left + m_nOuterLeftMargin, whole.top + m_nOuterTopMargin, whole.right - m_nOuterRightMargin,
               whole.bottom - m_nOuterBottomMargin);
    if (m_bXScaleBand) {
        if (m_nXAxisSide == 0)
            plot.top += m_nXScaleBandSize;
        else
            plot.bottom -= m_nXScaleBandSize;
    }
    if (m_bYScaleBand) {
        if (m_nYAxisSide == 0)
            plot.left += m_nYScaleBandSize;
        else
            plot.right -= m_nYScaleBandSize;
    }
    if (m_bInnerMargins) {
        plot.left += m_nInnerLeftMargin;
        plot.top += m_nInnerTopMargin;
        plot.right -= m_nInnerRightMargin;
        plot.bottom -= m_nInnerBottomMargin;
    }
    return plot;
}

void CTrazel::ReleaseBuffer(const CRect& whole)
{
    // Recording whole while marking the buffer invalid lets the next Draw at this size build a
    // buffer. It also counts any recreate request as served.
    m_memDC.SelectObject(static_cast<CBitmap*>(nullptr));
    m_bitmap.DeleteObject();
    m_memDC.DeleteDC();
    m_bBufferValid = 0;
    m_bRecreateBuffer = 0;
    m_lastRect = whole;
}

bool CTrazel::PrepareBuffer(CDC* dc, const CRect& whole)
{
    // The buffer is reused only when no recreate request is pending, it is valid and the rectangle
    // is unchanged.
    if (!m_bRecreateBuffer && m_bBufferValid && whole == m_lastRect)
        return true;
    ReleaseBuffer(whole);
    // The buffer covers the rectangle measured from the origin, so it draws in place.
    if (!m_memDC.CreateCompatibleDC(dc) || !m_bitmap.CreateCompatibleBitmap(dc, whole.right, whole.bottom))
        return false;
    // On failure the buffer stays invalid, so each later Draw tries again.
    m_memDC.SelectObject(&m_bitmap);
    m_bBufferValid = 1;
    return true;
}

CRect CTrazel::AreaFillOf(const CRect& plot) const
{
    // The area fills its rectangle first unless told not to, or unless it has no range to show.
    CRect filled = plot;
    filled.NormalizeRect();
    // The negated comparisons also empty the fill for an inverted, zero-width or NaN range.
    if (m_nNoAreaFill || !(m_dXRangeStart < m_dXRangeEnd) || !(m_dYMin < m_dYMax))
        filled.SetRectEmpty();
    return filled;
}

void CTrazel::AdvanceXRange()
{
    // The time window moves only while running and while neither hold flag is set.
    if (m_bRun && !m_nHold && !m_bHold)
        m_pPlotArea->RunModeUpdatePlot();
}

void CTrazel::DrawAreaAndExtras(CDC* dc, const CRect& whole, const CRect& plot)
{
    // The extras callback comes last, so it paints over everything drawn before it.
    m_pPlotArea->Draw(dc, plot);
    if (m_pCallback)
        m_pCallback->TZCB_DrawExtraNonPlotArea(dc, whole);
}

void CTrazel::DrawParts(CDC* dc, const CRect& whole, const CRect& plot)
{
    // Parts are painted back to front, with no clip to a part.
    m_pFrame->Draw(dc, whole);
    m_pScale->Draw(dc, plot);
    DrawAreaAndExtras(dc, whole, plot);
}

void CTrazel::Draw(CDC* dc, const CRect& whole, const CRect& clip)
{
    if (!dc)
        return;
    // Draw and GetChangedRect take the same lock, so they never move the window at once.
    CSingleLock lock(&m_lock, TRUE);
    const CRect plot = PlotRectOf(whole);
    // The window moves, or the design traces go in, even when the clip misses the picture.
    if (!m_bRun)
        m_pPlotArea->InsertDesignModeTraces();
    else
        AdvanceXRange();
    CRect part;
    if (!part.IntersectRect(whole, clip))
        return;
    // A size's first picture goes straight to dc, which a window's paint
    // already buffers: the buffer is made for the second, so a plot drawn
    // once, or being resized, never fills one to copy it out.
    if (whole != m_lastRect) {
        // Releasing here records the new size, so the next call at this size takes the buffered
        // path. The backdrop's record of the last picture no longer applies.
        ReleaseBuffer(whole);
        m_pBackdrop->Forget();
        DrawPart(dc, whole, plot, part);
        return;
    }
    // This is read before PrepareBuffer, because that call clears the recreate request and marks
    // the buffer valid.
    const bool freshBuffer = m_bRecreateBuffer || !m_bBufferValid;
    if (!PrepareBuffer(dc, whole)) {
        // Without a buffer the whole picture is painted straight to dc.
        DrawParts(dc, whole, plot);
        return;
    }
    // A new bitmap holds none of the earlier picture, so the backdrop must not count on it.
    if (freshBuffer)
        m_pBackdrop->Forget();
    // Only the part is drawn anew: the rest of the buffer never reaches dc.
    DrawPart(&m_memDC, whole, plot, part);
    // The buffer and dc share coordinates, so the part is copied to the same place.
    dc->BitBlt(part.left, part.top, part.Width(), part.Height(), &m_memDC, part.left, part.top, SRCCOPY);
}

void CTrazel::DrawPart(CDC* dc, const CRect& whole, const CRect& plot, const CRect& part)
{
    // Saving and restoring the DC keeps the clip to part from outlasting this call on dc or on the
    // buffer.
    const int saved = dc->SaveDC();
    dc->IntersectClipRect(part.left, part.top, part.right, part.bottom);
    // The backdrop is given the rectangle the area fills, so it knows which part the area paints
    // over.
    m_pBackdrop->DrawInto(*this, dc, whole, plot, part, AreaFillOf(plot));
    DrawAreaAndExtras(dc, whole, plot);
    dc->RestoreDC(saved);
}

CRect CTrazel::GetChangedRect(const CRect& whole)
{
    CSingleLock lock(&m_lock, TRUE);
    // The window moves here just as in Draw, so the reported change matches what the next Draw
    // paints.
    AdvanceXRange();
    return m_pChanges->Take(*this, whole, PlotRectOf(whole));
}
