/*
 * Keeps the plot area's traces and draws them. Traces live in an owned list, each with a short id
 * and a back pointer to this area; the id-based setters find a trace by linear search and report 0
 * when it is absent. RunModeUpdatePlot moves the owner's x range to suit the time mode and stores
 * m_dCurrentTime, which the trace clip and run-mode markers read, so Draw uses whatever the last
 * update left. Draw clips to the plot rectangle and layers background, grid, traces, markers, the
 * owner's callback and cursor line, with the border outside the clip. Serialize replaces the whole
 * list, or on a broken archive none of it.
 */
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <unordered_set>
#include <vector>

#include "platform/core/Archive.h"
#include "platform/ui/Brush.h"
#include "platform/ui/Pen.h"
#include "trazel/PlotPaint.h"
#include "trazel/PlotTrace.h"
#include "trazel/Trazel.h"

using namespace trazel;

namespace {
constexpr int kCursorLineWidth = 2;

// Each run of points less its leading and trailing lines that lie wholly
// left of `left` or right of `right` (those cannot reach the part being
// drawn), the runs kept moved to the front of points and counted in kept;
// a run left with no line goes. What is kept is then drawn in one call.
void KeepVisibleRuns(std::vector<POINT>& points, std::vector<int>& counts, LONG left, LONG right,
                     std::vector<DWORD>& kept)
{
    // A line is hidden only when both ends lie on the same outer side; a line running from left of
    // left to right of right is kept.
    const auto hidden = [&](const POINT& a, const POINT& b) {
        return (a.x < left && b.x < left) || (a.x > right && b.x > right);
    };
    kept.clear();
    size_t read = 0, write = 0;
    // Example with left 0, right 40 and one run of x −10, −5, 3, 50: the first line lies wholly
    // left so −10 goes, the line from 3 to 50 still reaches 3 so stays, and a run of 3 is kept. A
    // two-point run wholly left of 0 falls to 1 and is dropped.
    for (const int whole : counts) {
        const POINT* run = points.data() + read;
        read += static_cast<size_t>(whole);
        int count = whole;
        while (count >= 2 && hidden(run[0], run[1])) {
            ++run;
            --count;
        }
        while (count >= 2 && hidden(run[count - 2], run[count - 1]))
            --count;
        if (count < 2)
            continue;
        // The write offset never passes the start of the current run, so moving a run toward the
        // front never overwrites points still to be read.
        std::copy(run, run + count, points.begin() + static_cast<std::ptrdiff_t>(write));
        write += static_cast<size_t>(count);
        kept.push_back(static_cast<DWORD>(count));
    }
    // Trimmed to the kept points, so points and kept describe the same runs.
    points.resize(write);
}

// A pixel for a value that may lie far off the picture.
int PixelOf(double position)
{
    // Clamping before the cast keeps the int conversion in range: 1e12 gives 1048576, and NaN,
    // which clamp cannot order, is mapped to 0 first.
    constexpr double kLimit = 1 << 20;
    return std::isnan(position) ? 0 : static_cast<int>(std::clamp(position, -kLimit, kLimit));
}
}  // namespace

CDPlotArea::CDPlotArea(CTrazel* owner)
    : m_dCurrentTime(0.0), m_dCursorPos(0.0), m_pOwner(owner), m_nTracesAdded(0)
{
}

CDPlotArea::~CDPlotArea() { RemoveAllTraces(); }

// Ids come from a counter that only RemoveAllTraces and Serialize reset, so after deleting trace 1
// of 0, 1, 2 the next AddTrace still returns 3.
int CDPlotArea::AddTrace()
{
    auto* trace = new CPlotTrace;
    trace->m_id = static_cast<short>(m_nTracesAdded);
    trace->m_pArea = this;
    m_traces.AddTail(trace);
    return m_nTracesAdded++;
}

// Deletes every owned trace and restarts ids at 0; the destructor frees the traces through this.
void CDPlotArea::RemoveAllTraces()
{
    while (!m_traces.IsEmpty())
        delete m_traces.RemoveHead();
    m_nTracesAdded = 0;
}

// Removes and deletes the first trace with this id; 1 if one went, 0 if none had it.
int CDPlotArea::DeleteTrace(int id)
{
    for (POSITION pos = m_traces.GetHeadPosition(); pos;) {
        const POSITION at = pos;
        CPlotTrace* trace = m_traces.GetNext(pos);
        if (trace->m_id == id) {
            m_traces.RemoveAt(at);
            delete trace;
            return 1;
        }
    }
    return 0;
}

// With create set, a missing id is added with exactly that id, leaving AddTrace's counter as it
// is.
CPlotTrace* CDPlotArea::GetTracePtr(int id, int create)
{
    for (POSITION pos = m_traces.GetHeadPosition(); pos;) {
        CPlotTrace* trace = m_traces.GetNext(pos);
        if (trace->m_id == id)
            return trace;
    }
    if (!create)
        return nullptr;
    auto* trace = new CPlotTrace;
    trace->m_id = static_cast<short>(id);
    trace->m_pArea = this;
    m_traces.AddTail(trace);
    return trace;
}

// Unlike GetTracePtr with create, this and the setters below never add a trace: an unknown id
// returns 0 and changes nothing.
int CDPlotArea::AddPoint(int id, double x, double y)
{
    CPlotTrace* trace = GetTracePtr(id, 0);
    if (!trace)
        return 0;
    trace->AddPoint(x, y);
    return 1;
}

int CDPlotArea::SetTraceColor(int id, COLORREF color)
{
    CPlotTrace* trace = GetTracePtr(id, 0);
    if (!trace)
        return 0;
    trace->m_color = color;
    return 1;
}

int CDPlotArea::SetPenColor(int id, COLORREF color)
{
    CPlotTrace* trace = GetTracePtr(id, 0);
    if (!trace)
        return 0;
    trace->m_pen.m_color = color;
    return 1;
}

int CDPlotArea::SetTraceWidth(int id, int width)
{
    CPlotTrace* trace = GetTracePtr(id, 0);
    if (!trace)
        return 0;
    trace->m_nWidth = static_cast<short>(width);
    return 1;
}

int CDPlotArea::SetTraceEnable(int id, int enable)
{
    CPlotTrace* trace = GetTracePtr(id, 0);
    if (!trace)
        return 0;
    trace->SetEnable(enable);
    return 1;
}

int CDPlotArea::SetMaxTracePoints(int id, int points)
{
    CPlotTrace* trace = GetTracePtr(id, 0);
    return trace && trace->SetCapacity(points) ? 1 : 0;
}

// The trace is asked within the owner's current x range and told whether the time mode is fixed.
int CDPlotArea::GetTraceMinMax(int id, double& xMin, double& xMax, double& yMin, double& yMax)
{
    CPlotTrace* trace = GetTracePtr(id, 0);
    if (!trace)
        return 0;
    const CTrazel& t = *m_pOwner;
    return trace->GetMinMax(t.m_dXRangeStart, t.m_dXRangeEnd, t.m_nTimeMode == CTrazel::timeFixed, xMin, xMax,
                            yMin, yMax)
               ? 1
               : 0;
}

int CDPlotArea::GetTraceSpan(int id, double from, double to, double& low, double& high)
{
    CPlotTrace* trace = GetTracePtr(id, 0);
    return trace && trace->GetSpan(from, to, low, high) ? 1 : 0;
}

// Points go but traces, colours, widths and ids stay.
void CDPlotArea::ClearPlot()
{
    for (POSITION pos = m_traces.GetHeadPosition(); pos;)
        m_traces.GetNext(pos)->Empty();
}

// A sample shape per trace, each in its own horizontal band: with yMin 0, yMax 10 and four traces
// the band is 2.5 and the traces sit at 8.75, 6.25, 3.75 and 1.25. A disabled trace is emptied and
// still takes its band. Each enabled trace runs from the origin to the middle of the range, on to
// its end and back to the middle.
void CDPlotArea::InsertDesignModeTraces()
{
    const CTrazel& t = *m_pOwner;
    const int n = m_traces.GetCount();
    if (n == 0)
        return;
    const double band = (t.m_dYMax - t.m_dYMin) / n;
    const double middle = (t.m_dXRangeStart + t.m_dXRangeEnd) / 2;
    double y = t.m_dYMax - band / 2;
    for (POSITION pos = m_traces.GetHeadPosition(); pos;) {
        CPlotTrace* trace = m_traces.GetNext(pos);
        trace->Empty();
        if (trace->m_bEnable) {
            trace->AddPoint(0.0, 0.0);
            trace->AddPoint(middle, y);
            trace->AddPoint(t.m_dXRangeEnd, y);
            trace->AddPoint(middle, y);
        }
        y -= band;
    }
}

// A fixed range is the owner's whole x span and leaves m_dCurrentTime as it was. Otherwise now is
// the plot time less the display delay in seconds plus the offset. Sweep snaps the start to a
// whole multiple of the width: width 10 and now 23.4 give 20 to 30; a width of zero or less starts
// at now. Any other mode ends the range at now: 13.4 to 23.4.
void CDPlotArea::RunModeUpdatePlot()
{
    CTrazel& t = *m_pOwner;
    if (t.m_nTimeMode == CTrazel::timeFixed) {
        t.m_dXRangeStart = t.m_dXMin;
        t.m_dXRangeEnd = t.m_dXMax;
        return;
    }
    const double now = t.GetPlotTime() - t.m_nDisplayDelayMs / 1000.0 + t.m_dTimeOffset;
    const double width = t.m_dXMax - t.m_dXMin;
    double start = now - width;
    if (t.m_nTimeMode == CTrazel::timeSweep)
        start = width > 0.0 ? std::floor(now / width) * width : now;
    t.m_dXRangeStart = start;
    t.m_dXRangeEnd = start + width;
    m_dCurrentTime = now;
}

void CDPlotArea::Draw(CDC* dc, CRect rect)
{
    const CTrazel& t = *m_pOwner;
    rect.NormalizeRect();
    // Negated less-than, so NaN limits as well as empty or reversed ranges draw nothing.
    if (!(t.m_dXRangeStart < t.m_dXRangeEnd) || !(t.m_dYMin < t.m_dYMax))
        return;
    const int saved = dc->SaveDC();
    dc->IntersectClipRect(rect.left, rect.top, rect.right, rect.bottom);
    m_plotRect = rect;
    if (!t.m_nNoAreaFill)
        dc->FillSolidRect(&rect, t.m_crPlotAreaBk);
    const CDPoint perUnit{rect.Width() / (t.m_dXRangeEnd - t.m_dXRangeStart),
                          rect.Height() / (t.m_dYMax - t.m_dYMin)};
    // The callback draws first and its return decides whether traces are drawn; the grid is drawn
    // either way.
    const bool showTraces = !t.m_pCallback || t.m_pCallback->TZCB_DrawBehindGrid(dc, rect, this);
    DrawGrid(dc, rect, perUnit);
    if (showTraces) {
        // A nested save, so the current-time clip applies to traces only and is gone before the
        // markers.
        const int beforeTraces = dc->SaveDC();
        if (t.m_bRun)
            ClipTracesAtCurrentTime(dc, rect, perUnit);
        DrawTraces(dc, rect, perUnit);
        dc->RestoreDC(beforeTraces);
    }
    DrawMarkers(dc, rect, perUnit);
    if (t.m_pCallback)
        t.m_pCallback->TZCB_DrawInFrontOfTraces(dc, rect, this);
    if (t.m_bCursorLine)
        DrawCursorLine(dc, rect, perUnit);
    // Restored before the border, so the border is drawn outside the plot clip.
    dc->RestoreDC(saved);
    DrawBorder(dc, rect, t.m_nPlotAreaBorderStyle);
}

void CDPlotArea::DrawGrid(CDC* dc, CRect rect, CDPoint perUnit)
{
    const CTrazel& t = *m_pOwner;
    // Minor lines go first so major lines are drawn over them.
    if (t.m_bXMinorGrid)
        DrawGridLines(dc, rect, 1, perUnit, t.m_dXRangeStart, t.m_dXRangeEnd, t.m_dXMinorStep,
                      t.m_nXMinorGridWidth, t.m_nXMinorGridStyle, t.m_crXMinorGrid);
    if (t.m_bYMinorGrid)
        DrawGridLines(dc, rect, 0, perUnit, t.m_dYMin, t.m_dYMax, t.m_dYMinorStep, t.m_nYMinorGridWidth,
                      t.m_nYMinorGridStyle, t.m_crYMinorGrid);
    if (t.m_bXMajorGrid)
        DrawGridLines(dc, rect, 1, perUnit, t.m_dXRangeStart, t.m_dXRangeEnd, t.m_dXMajorStep,
                      t.m_nXMajorGridWidth, t.m_nXMajorGridStyle, t.m_crXMajorGrid);
    if (t.m_bYMajorGrid)
        DrawGridLines(dc, rect, 0, perUnit, t.m_dYMin, t.m_dYMax, t.m_dYMajorStep, t.m_nYMajorGridWidth,
                      t.m_nYMajorGridStyle, t.m_crYMajorGrid);
}

// vertical 1 draws lines at x values from start; 0 draws horizontal lines measured down from the
// owner's yMax, which sits at rect.top.
void CDPlotArea::DrawGridLines(CDC* dc, CRect rect, int vertical, CDPoint perUnit, double start, double end,
                               double step, int width, int style, COLORREF color)
{
    const double yMax = m_pOwner->m_dYMax;
    // Lines outside the part being drawn are left out; the rest share one pen.
    CRect shown;
    // Falls back to the whole rectangle when the clip box can't be read; inflating by width plus
    // one keeps a wide line whose centre lies just outside but whose pen reaches in.
    if (dc->GetClipBox(&shown) == RGN_ERROR)
        shown = rect;
    shown.InflateRect(width + 1, width + 1);
    // A solid line may be cut to the part; a patterned one keeps its start.
    const bool solid = style == PS_SOLID;
    std::vector<POINT> ends;
    ForEachStep(start, end, step, [&](double v) {
        if (vertical) {
            const int x = PixelOf(rect.left + perUnit.x * (v - start));
            if (x < shown.left || x > shown.right)
                return;
            ends.push_back({x, rect.top});
            ends.push_back({x, rect.bottom});
        } else {
            const int y = PixelOf(rect.top + perUnit.y * (yMax - v));
            if (y < shown.top || y > shown.bottom)
                return;
            ends.push_back({solid ? std::max(rect.left, shown.left) : rect.left, y});
            ends.push_back({solid ? std::min(rect.right, shown.right) : rect.right, y});
        }
    });
    if (ends.empty())
        return;
    // Every line is two points, so one PolyPolyline call with a count of 2 per line draws them
    // all.
    const std::vector<DWORD> twos(ends.size() / 2, 2);
    CPen pen(style, width, color);
    CPen* old = dc->SelectObject(&pen);
    dc->PolyPolyline(ends.data(), twos.data(), static_cast<int>(twos.size()));
    dc->SelectObject(old);
}

// Sweep keeps traces left of now, stopping a pixel short; scroll keeps from a pixel left of the
// rectangle up to now. Other modes add no clip.
void CDPlotArea::ClipTracesAtCurrentTime(CDC* dc, const CRect& rect, CDPoint perUnit)
{
    const CTrazel& t = *m_pOwner;
    const int x = PixelOf(rect.left + perUnit.x * (m_dCurrentTime - t.m_dXRangeStart));
    if (t.m_nTimeMode == CTrazel::timeSweep)
        dc->IntersectClipRect(rect.left, rect.top, x - 1, rect.bottom);
    else if (t.m_nTimeMode == CTrazel::timeScroll)
        dc->IntersectClipRect(rect.left - 1, rect.top, x, rect.bottom);
}

void CDPlotArea::DrawTraces(CDC* dc, const CRect& rect, CDPoint perUnit)
{
    const CTrazel& t = *m_pOwner;
    std::vector<POINT> points;
    std::vector<int> counts;
    std::vector<DWORD> kept;
    for (POSITION pos = m_traces.GetHeadPosition(); pos;) {
        CPlotTrace* trace = m_traces.GetNext(pos);
        if (!trace->m_bEnable)
            continue;
        points.clear();
        counts.clear();
        CRect shown;
        if (dc->GetClipBox(&shown) == RGN_ERROR)
            shown = rect;
        // Widened by the pen width plus one on x only, so a thick line just outside the visible
        // span still reaches in.
        shown.InflateRect(trace->m_nWidth + 1, 0);
        // BuildPolylines gets the span too, then KeepVisibleRuns drops lines wholly outside it; a
        // trace with nothing left gets no pen.
        trace->BuildPolylines(rect, t.m_dXRangeStart, t.m_dYMin, perUnit.x, perUnit.y, points, counts, shown.left,
                              shown.right);
        KeepVisibleRuns(points, counts, shown.left, shown.right, kept);
        if (kept.empty())
            continue;
        CPen pen(PS_SOLID, trace->m_nWidth, trace->m_color);
        CPen* old = dc->SelectObject(&pen);
        dc->PolyPolyline(points.data(), kept.data(), static_cast<int>(kept.size()));
        dc->SelectObject(old);
    }
}

void CDPlotArea::DrawMarkers(CDC* dc, const CRect& rect, CDPoint perUnit)
{
    const CTrazel& t = *m_pOwner;
    const int saved = dc->SaveDC();
    // In scroll mode the clip reaches into the inner right margin, since now sits at the right
    // edge and the triangle grows rightward from it.
    const int right = t.m_nTimeMode == CTrazel::timeScroll ? rect.right + t.m_nInnerRightMargin : rect.right;
    // Clearing the clip drops whatever clip Draw had set before this area is clipped afresh.
    dc->SelectClipRgn(nullptr);
    dc->IntersectClipRect(rect.left, rect.top, right, rect.bottom);
    const bool placeAtNow = t.m_bRun && (t.m_nTimeMode == CTrazel::timeScroll || t.m_nTimeMode == CTrazel::timeSweep);
    for (POSITION pos = m_traces.GetHeadPosition(); pos;) {
        CPlotTrace* trace = m_traces.GetNext(pos);
        CPlotPen& pen = trace->m_pen;
        // Moved to now for every trace, even ones whose pen is off or not a triangle.
        if (placeAtNow) {
            pen.m_x = PixelOf(rect.left + perUnit.x * (m_dCurrentTime - t.m_dXRangeStart));
            pen.m_y = PixelOf(rect.bottom - perUnit.y * (trace->ValueAt(m_dCurrentTime) - t.m_dYMin));
        }
        if (pen.m_nShape != CPlotPen::shapeTriangle || !pen.m_bEnable)
            continue;
        // Tip at the pen position, base m_nWidth to its right: pen (100, 50), width 8, height 10
        // gives (100, 50), (108, 45) and (108, 55).
        const POINT triangle[3] = {{pen.m_x, pen.m_y},
                                   {pen.m_x + pen.m_nWidth, pen.m_y - pen.m_nHeight / 2},
                                   {pen.m_x + pen.m_nWidth, pen.m_y + pen.m_nHeight / 2}};
        CPen outline(PS_SOLID, 1, pen.m_color);
        CBrush fill(pen.m_color);
        CPen* oldPen = dc->SelectObject(&outline);
        CBrush* oldBrush = dc->SelectObject(&fill);
        dc->Polygon(triangle, 3);
        dc->SelectObject(oldBrush);
        dc->SelectObject(oldPen);
    }
    dc->RestoreDC(saved);
}

void CDPlotArea::DrawCursorLine(CDC* dc, const CRect& rect, CDPoint perUnit)
{
    const CTrazel& t = *m_pOwner;
    const int x = PixelOf(rect.left + perUnit.x * (m_dCursorPos - t.m_dXRangeStart));
    DrawLine(dc, x, rect.top, x, rect.bottom, PS_SOLID, kCursorLineWidth, t.m_crCursorLine);
}

// Storing writes the count, then each trace in list order.
void CDPlotArea::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<ULONGLONG>(m_traces.GetCount()));
        for (POSITION pos = m_traces.GetHeadPosition(); pos;)
            ar.WriteObject(m_traces.GetNext(pos));
        return;
    }
    // Read everything first, so a broken archive leaves the traces as they were.
    CList<CPlotTrace*, CPlotTrace*> loaded;
    std::unordered_set<int> ids;
    try {
        for (ULONGLONG n = ar.ReadCount(); n > 0; --n) {
            auto* trace = static_cast<CPlotTrace*>(ar.ReadOwnedObject(RUNTIME_CLASS(CPlotTrace)));
            // Null objects read are skipped, so fewer traces may load than the count says.
            if (!trace)
                continue;
            // Two traces of one id would leave the second out of reach.
            loaded.AddTail(trace);
            if (!ids.insert(trace->m_id).second)
                ar.ThrowArchive(CArchiveException::badIndex);
        }
    } catch (...) {
        while (!loaded.IsEmpty())
            delete loaded.RemoveHead();
        // The loaded traces are deleted and the exception passes on, with the current list
        // untouched.
        throw;
    }
    RemoveAllTraces();
    int nextId = 0;
    while (!loaded.IsEmpty()) {
        CPlotTrace* trace = loaded.RemoveHead();
        trace->m_pArea = this;
        // The counter goes past the highest id loaded: ids 0 and 3 give 4, so AddTrace hands out
        // none of the loaded ids.
        nextId = std::max(nextId, trace->m_id + 1);
        m_traces.AddTail(trace);
    }
    m_nTracesAdded = nextId;
}
