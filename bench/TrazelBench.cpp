// Trazel side by side with QCustomPlot (a peer installed for the benchmark
// only): the time to draw one frame of the same picture, 800 x 500 pixels, for
// the oscilloscope's load (4 traces of 1 500 points) and for full rings (8
// traces of 65 535 points), in three cases:
//   first    a new plot object, drawn for the first time, in a process that
//            has drawn plots before (its fonts and glyphs met already);
//   rescale  both axes' ranges moved before each draw (a pan and a zoom);
//   redraw   the same plot drawn again, nothing changed.
// Both sides draw the same data with the same ranges, tick steps, sub-ticks,
// grids, tick labels (the Y ones turned as Trazel's), axis labels and colours,
// without antialiasing on lines (text keeps the painter's default), into their
// own buffer, which then goes whole into an 800 x 500 image. Only the draw is
// timed, in processor time; making a new plot and moving its ranges are not.
// A fourth case is the first picture a user sees:
//   window   a new plot in a new window, shown and painted once, in a process
//            that has drawn nothing yet: the window's backing store, the
//            plot's fonts, glyphs and buffers are all met for the first time.
//            Timed from the window being shown to its first paint done, which
//            for QCustomPlot holds the replot its new size asks for.
// Each of its draws runs in a child process forked from one that has started
// the window system and read the font list (as any program showing windows
// has) but has drawn nothing; the child's memory is handed out as a new
// process's would be.
#include <cstdio>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#include "platform/ui/Bitmap.h"
#include "platform/ui/DC.h"
#include "platform/ui/Font.h"
#include "platform/ui/MessageMap.h"
#include "platform/ui/PaintDC.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Wnd.h"
#include "trazel/Trazel.h"

#ifdef KV_HAVE_QCUSTOMPLOT
#include <qcustomplot.h>
#endif

namespace {
constexpr int kWidth = 800;
constexpr int kHeight = 500;
const COLORREF kColours[] = {RGB(255, 255, 0), RGB(0, 255, 255), RGB(255, 128, 0), RGB(255, 0, 255),
                             RGB(0, 255, 0),   RGB(255, 0, 0),   RGB(128, 128, 255), RGB(255, 255, 255)};

enum Case { kFirst = 0, kRescale = 1, kRedraw = 2, kWindow = 3 };
const char* const kCaseNames[] = {"first", "rescale", "redraw", "window"};

// The process's processor time: on a shared machine a draw is not charged for
// the time it waited for a core, and work the painter hands to its own threads
// still counts.
struct Clock {
    using duration = std::chrono::nanoseconds;
    static duration now()
    {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
    }
};

// Trace i: a noisy sine over 0..10 s, in -100..100.
struct Series {
    std::vector<double> x, y;
};
Series MakeSeries(int trace, int points)
{
    Series s;
    unsigned noise = 12345u + trace;
    for (int i = 0; i < points; ++i) {
        const double t = 10.0 * i / points;
        noise = noise * 1103515245u + 12345u;
        s.x.push_back(t);
        s.y.push_back(70 * std::sin(t * (1 + trace)) + ((noise >> 16) % 2000) / 100.0 - 10.0);
    }
    return s;
}

// The ranges of draw k of a rescale: a pan of X by 0.01 s a draw and a zoom of
// Y by one unit a draw, each over a cycle long enough that no two neighbouring
// draws share a scale.
struct View {
    double xMin, xMax, yMin, yMax;
};
View ViewOf(int k)
{
    const double pan = 0.01 * (k % 97);
    const double zoom = k % 53;
    return View{pan, 10.0 + pan, -100.0 - zoom, 100.0 + zoom};
}

// One Trazel plot of the picture, drawing into an 800 x 500 bitmap.
class TrazelPicture {
public:
    TrazelPicture(int traces, int points)
    {
        m_plot.m_bRun = 1;
        m_plot.m_nTimeMode = CTrazel::timeFixed;
        m_plot.AddTrace(traces);
        for (int id = 0; id < traces; ++id) {
            m_plot.SetMaxTracePoints(id, points);
            m_plot.SetTraceColor(id, kColours[id % 8]);
            const Series s = MakeSeries(id, points);
            for (int i = 0; i < points; ++i)
                m_plot.PlotPoint(id, s.x[i], s.y[i]);
        }
        m_target.CreateCompatibleBitmap(nullptr, kWidth, kHeight);
        m_dc.CreateCompatibleDC(nullptr);
        m_dc.SelectObject(&m_target);
    }
    void SetView(const View& v)
    {
        m_plot.m_dXMin = v.xMin;
        m_plot.m_dXMax = v.xMax;
        m_plot.m_dYMin = v.yMin;
        m_plot.m_dYMax = v.yMax;
    }
    void Draw()
    {
        const CRect whole(0, 0, kWidth, kHeight);
        m_plot.Draw(&m_dc, whole, whole);
    }

private:
    CTrazel m_plot;
    CBitmap m_target;
    CDC m_dc;
};

// A Trazel plot in a window of its own, painting it as the oscilloscope does.
class TrazelWindow : public CWnd {
public:
    TrazelWindow(int traces, int points) : m_picture(traces, points)
    {
        CreateEx(0, nullptr, "Trazel", WS_POPUP, CRect(0, 0, kWidth, kHeight), nullptr, 0);
    }
    // False when no paint came.
    bool ShowAndPaint()
    {
        ShowWindow(SW_SHOW);
        return AfxPumpMessagesUntil([this] { return m_painted; });
    }

protected:
    // The plot paints every pixel of the window: nothing is erased under it.
    BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    void OnPaint()
    {
        CPaintDC dc(this);
        m_picture.Draw(&dc, dc.m_ps.rcPaint);
        m_painted = true;
    }
    DECLARE_MESSAGE_MAP()

private:
    class Plot : public CTrazel {
    public:
        Plot(int traces, int points)
        {
            m_bRun = 1;
            m_nTimeMode = CTrazel::timeFixed;
            AddTrace(traces);
            for (int id = 0; id < traces; ++id) {
                SetMaxTracePoints(id, points);
                SetTraceColor(id, kColours[id % 8]);
                const Series s = MakeSeries(id, points);
                for (int i = 0; i < points; ++i)
                    PlotPoint(id, s.x[i], s.y[i]);
            }
        }
        void Draw(CDC* dc, const CRect& part) { CTrazel::Draw(dc, CRect(0, 0, kWidth, kHeight), part); }
    };
    Plot m_picture;
    bool m_painted = false;
};

BEGIN_MESSAGE_MAP(TrazelWindow, CWnd)
    ON_WM_ERASEBKGND()
    ON_WM_PAINT()
END_MESSAGE_MAP()

#ifdef KV_HAVE_QCUSTOMPLOT
// Trazel's picture in QCustomPlot. A replot draws its layers into its paint
// buffers; the buffers then go into the target image as its paint event would
// put them on the widget.
class CustomPlotPicture : public QCustomPlot {
public:
    CustomPlotPicture(int traces, int points) : m_target(kWidth, kHeight, QImage::Format_RGB32)
    {
        resize(kWidth, kHeight);
        setViewport(QRect(0, 0, kWidth, kHeight));
        setNotAntialiasedElements(QCP::aeAll);
        setBackground(Colour(0xC0C0C0));
        axisRect()->setBackground(Colour(0x804040));
        SetUpAxis(xAxis, 2.0, "X-Axis Label", 0);
        SetUpAxis(yAxis, 40.0, "Y-Axis Label", -90);
        SetView(View{0, 10, -100, 100});
        for (int id = 0; id < traces; ++id) {
            QCPGraph* graph = addGraph();
            graph->setPen(QPen(Colour(kColours[id % 8])));
            const Series s = MakeSeries(id, points);
            graph->setData(QVector<double>(s.x.begin(), s.x.end()), QVector<double>(s.y.begin(), s.y.end()), true);
        }
    }
    void SetView(const View& v)
    {
        xAxis->setRange(v.xMin, v.xMax);
        yAxis->setRange(v.yMin, v.yMax);
    }
    // As a window: shown, it replots for its new size and paints when the
    // window system asks.
    bool ShowAndPaint()
    {
        show();
        return AfxPumpMessagesUntil([this] { return m_painted; });
    }
    void Draw()
    {
        replot(rpQueuedRefresh);
        QCPPainter painter(&m_target);
        painter.fillRect(viewport(), background());
        drawBackground(&painter);
        for (const auto& buffer : mPaintBuffers)
            buffer->draw(&painter);
    }

private:
    // Trazel's steps have three minor steps between major ones.
    class FixedTicker : public QCPAxisTickerFixed {
    protected:
        int getSubTickCount(double) override { return 3; }
    };
    void paintEvent(QPaintEvent* event) override
    {
        QCustomPlot::paintEvent(event);
        m_painted = true;
    }
    static QColor Colour(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
    static void SetUpAxis(QCPAxis* axis, double step, const char* label, double labelTurn)
    {
        auto ticker = QSharedPointer<FixedTicker>::create();
        ticker->setTickStep(step);
        ticker->setScaleStrategy(QCPAxisTickerFixed::ssNone);
        axis->setTicker(ticker);
        axis->setNumberFormat("f");
        axis->setNumberPrecision(1);
        axis->setTickLabelRotation(labelTurn);
        axis->setLabel(label);
        axis->grid()->setSubGridVisible(true);
        axis->grid()->setPen(QPen(Colour(0x401E1E)));
        axis->grid()->setSubGridPen(QPen(Colour(0x643232)));
    }
    QImage m_target;
    bool m_painted = false;
};
#endif

// A new window of the picture shown and painted once, in a child process;
// the time that took there, or a negative one when the child failed.
template <class Window>
Clock::duration FirstPaintInNewProcess(int traces, int points)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return Clock::duration(-1);
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        // A new process's large buffers are new pages from the system.
        mallopt(M_MMAP_THRESHOLD, 128 << 10);
        mallopt(M_TRIM_THRESHOLD, 128 << 10);
        Window window(traces, points);
        const auto start = Clock::now();
        const bool painted = window.ShowAndPaint();
        const long long spent = painted ? (Clock::now() - start).count() : -1;
        const bool sent = write(pipeEnds[1], &spent, sizeof spent) == sizeof spent;
        _exit(sent ? 0 : 1);
    }
    close(pipeEnds[1]);
    long long spent = -1;
    if (child < 0 || read(pipeEnds[0], &spent, sizeof spent) != sizeof spent)
        spent = -1;
    close(pipeEnds[0]);
    int status = 0;
    if (child > 0)
        waitpid(child, &status, 0);
    return Clock::duration(spent);
}

// One side's draws in a case, each timed on its own.
template <class Picture, class Window>
class Drawing {
public:
    Drawing(Case which, int traces, int points) : m_case(which), m_traces(traces), m_points(points)
    {
        if (m_case == kWindow)
            return;
        m_picture = std::make_unique<Picture>(traces, points);
        if (m_case != kFirst)
            m_picture->Draw();
    }
    Clock::duration Next()
    {
        if (m_case == kWindow)
            return FirstPaintInNewProcess<Window>(m_traces, m_points);
        if (m_case == kFirst) {
            m_picture.reset();
            m_picture = std::make_unique<Picture>(m_traces, m_points);
        } else if (m_case == kRescale) {
            m_picture->SetView(ViewOf(++m_draws));
        }
        const auto start = Clock::now();
        m_picture->Draw();
        return Clock::now() - start;
    }

private:
    Case m_case;
    int m_traces, m_points, m_draws = 0;
    std::unique_ptr<Picture> m_picture;
};

template <class Picture, class Window>
void DrawOneSide(benchmark::State& state)
{
    const int traces = static_cast<int>(state.range(1));
    const int points = static_cast<int>(state.range(2));
    Drawing<Picture, Window> drawing(static_cast<Case>(state.range(0)), traces, points);
    for (auto _ : state) {
        const auto spent = drawing.Next();
        if (spent.count() < 0) {
            state.SkipWithError("the child process drawing the window failed");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(spent).count());
    }
    state.SetLabel(kCaseNames[state.range(0)]);
    state.counters["points"] = static_cast<double>(traces) * points;
}

void Cases(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"case", "traces", "points"});
    for (const int which : {kFirst, kRescale, kRedraw}) {
        b->Args({which, 4, 1500});
        b->Args({which, 8, 65535});
    }
    b->UseManualTime()->Unit(benchmark::kMillisecond);
}

// A process for each draw: its figures vary more, so they are taken over more draws.
void WindowCases(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"case", "traces", "points"});
    b->Args({kWindow, 4, 1500});
    b->Args({kWindow, 8, 65535});
    b->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);
}

void TrazelDraw(benchmark::State& state) { DrawOneSide<TrazelPicture, TrazelWindow>(state); }
BENCHMARK(TrazelDraw)->Apply(Cases);
BENCHMARK(TrazelDraw)->Apply(WindowCases);

#ifdef KV_HAVE_QCUSTOMPLOT
void CustomPlotDraw(benchmark::State& state) { DrawOneSide<CustomPlotPicture, CustomPlotPicture>(state); }
BENCHMARK(CustomPlotDraw)->Apply(Cases);
BENCHMARK(CustomPlotDraw)->Apply(WindowCases);

// Trazel's time over QCustomPlot's, drawing the two in turn so that both meet
// the same load of a shared machine.
void TrazelOverCustomPlot(benchmark::State& state)
{
    const auto which = static_cast<Case>(state.range(0));
    const int traces = static_cast<int>(state.range(1));
    const int points = static_cast<int>(state.range(2));
    Drawing<TrazelPicture, TrazelWindow> trazel(which, traces, points);
    Drawing<CustomPlotPicture, CustomPlotPicture> custom(which, traces, points);
    Clock::duration trazelTime{}, customTime{};
    for (auto _ : state) {
        const auto t = trazel.Next();
        const auto c = custom.Next();
        if (t.count() < 0 || c.count() < 0) {
            state.SkipWithError("a child process drawing a window failed");
            break;
        }
        trazelTime += t;
        customTime += c;
        state.SetIterationTime(std::chrono::duration<double>(t + c).count());
    }
    state.SetLabel(kCaseNames[which]);
    state.counters["ratio"] = std::chrono::duration<double>(trazelTime).count() /
                              std::chrono::duration<double>(customTime).count();
}
BENCHMARK(TrazelOverCustomPlot)->Apply(Cases)->MinTime(1.0);
BENCHMARK(TrazelOverCustomPlot)->Apply(WindowCases)->MinTime(6.0);
#endif
}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // A new plot's buffers come from memory the last one gave back, on both
    // sides alike: otherwise which side's images the allocator happens to hand
    // to the system, and fault in anew, decides the first-draw figures.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
#ifndef KV_HAVE_QCUSTOMPLOT
    std::fprintf(stderr, "QCustomPlot is not installed (tools/setup --bench): measuring Trazel alone\n");
#endif
    AfxWinInit();
    // Any program showing windows has read the font list by the time it opens
    // a plot: measuring a text in a face neither side draws with reads it.
    {
        LOGFONT other{};
        other.lfHeight = -11;
        std::strcpy(other.lfFaceName, "Courier New");
        CFont font;
        font.CreateFontIndirect(&other);
        CDC measuring;
        measuring.CreateCompatibleDC(nullptr);
        CFont* old = measuring.SelectObject(&font);
        measuring.GetTextExtent("0");
        measuring.SelectObject(old);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    AfxWinTerm();
    return 0;
}
