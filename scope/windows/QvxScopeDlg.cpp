/*
 * Runs the oscilloscope window: a dialog that is also a CScopeSampler and the CTrazel plot it
 * draws with, steering the modes idle, monitoring, recording and playback. Samples reach the plot
 * through PlotSample; timers set in StartMonitoring run the GUI side: timer 1 every 50 ms draws
 * playback, watches test sweeps and repaints changed strips, 2 refreshes texts, 3 follows the data
 * clock, 4 takes record requests, 6 blinks. Mode, clocks and pause edges sit under m_scopeLock,
 * the record state under m_recordLock and the traces under their own lock. Settings pass into the
 * plot's fields through ApplySettingsToPlot and are saved back while monitoring whenever the user
 * changes a range.
 */
#include "scope/windows/QvxScopeDlg.h"

#include <algorithm>
#include <cmath>

#include "controls/WindowImageExport.h"
#include "foundation/NumberHelpers.h"
#include "foundation/DProperty.h"
#include "foundation/SystemHelpers.h"
#include "foundation/WindowPlacement.h"
#include "platform/core/Archive.h"
#include "platform/core/Exception.h"
#include "platform/core/MessageBox.h"
#include "platform/core/RegularFile.h"
#include "platform/core/SingleLock.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/Menu.h"
#include "platform/ui/PaintDC.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/WinApp.h"
#include "resources/ids/QvxScopeIds.h"
#include "scope/ScopeCsvExport.h"
#include "scope/windows/ScopeSettingSheet.h"
#include "scope/windows/SetPlotAxisRangeDlg.h"
#include "scope/windows/SetPlotTimeRangeDlg.h"
#include "trazel/ScopeLook.h"

namespace {
// Private message that OnRecordRequested posts to wake the window; its handler only sets timer 4
// again.
constexpr UINT WM_KV_RECORD_REQUEST = WM_USER + 0x231;
}

// OnCommand and OnNotify are overridden rather than mapped, so button clicks, menu items and spin
// changes do not appear in this map.
BEGIN_MESSAGE_MAP(CQvxScopeDlg, CDialog)
    ON_MESSAGE(WM_KV_RECORD_REQUEST, &CQvxScopeDlg::OnPostedRecordRequest)
    ON_WM_TIMER()
    ON_WM_DESTROY()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
    ON_WM_HSCROLL()
    ON_WM_CONTEXTMENU()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_CTLCOLOR()
    ON_WM_GETMINMAXINFO()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

namespace {
// Height of one key row: DrawPlotKey steps rows by it, and PlotKeyHeight sizes the box with it.
constexpr int kKeyRowHeight = 16;
constexpr COLORREF kFrameBk = 0x303030;
constexpr COLORREF kLabelText = 0xE0E0E0;
// Three entries to a row, with the box's frame and gap.
int PlotKeyHeight(size_t entries)
{
    // E.g. 4 entries need (4 + 2) / 3 = 2 rows, so 2 × 16 + 6 = 38 pixels; no entries give no box.
    return entries == 0 ? 0 : static_cast<int>((entries + 2) / 3) * kKeyRowHeight + 6;
}
constexpr int kTraceCount = CScopeTraceDataArray::kTraceCount;
constexpr DWORD kContextHelpExStyle = 0x00000400;  // WS_EX_CONTEXTHELP
// Points each trace keeps in the time modes; XY mode keeps m_traceTailPoints instead
// (RebuildTraces).
constexpr int kTimeModeTracePoints = 1500;
// Pen width by a trace's WidthIndex 0 to 2; ApplyTraceAttributes uses width 0 for any other index.
constexpr int kWidthByIndex[] = {0, 2, 4};
// Bytes written past which CheckRecordSize stops the recording and offers to save it.
constexpr int64_t kMaxRecordBytes = 2000000000;
constexpr COLORREF kTriggerColour = 0x2020C8;
constexpr COLORREF kIdleColour = 0x808080;
constexpr const char* kFilter = "Scope data files (*.qsd)|*.qsd||";
constexpr int kSliderMargin = 8;  // from the range buttons and from the right edge

// A plot squeezed shorter than this by the controls under it is not drawn.
bool PlotFits(const CRect& plot) { return plot.Height() > 10; }

// Cut as the decimal typed: 0.3 stays 0.3 rather than becoming its binary neighbour's 0.2999.
double Quantised(double value) { return TruncateToDecimals(value, CQvxScopeDlg::kRangeDecimals); }

int Decimals(double step)
{
    const double l = std::log10(step);
    return l > 0 ? 0 : static_cast<int>(std::fabs(l) + 0.999);
}
}  // namespace

CQvxScopeDlg::CQvxScopeDlg(CScopeDriveServices* services)
    : CDialog(),
      CScopeSampler(*this, services ? *services : m_windowServices),
      m_windowServices(*this),
      m_exportProgress(this)
{
    // m_ignoreSamples is set here and cleared at the end of OnInitDialog. The display clock starts
    // at 0 and paused, so plot time stands still until a mode starts it.
    m_templateId = IDD_QVX_SCOPE;
    m_ignoreSamples = 1;
    CScopeLook::ApplyTo(*this, this);
    // The frame around the scales is the window's own dark scheme.
    m_crFrameBk = kFrameBk;
    m_crXLabelText = m_crYLabelText = kLabelText;
    m_displayClock.Restart(0.0);
    m_displayClock.Pause();
    ForgetLastPoints();
}

CQvxScopeDlg::~CQvxScopeDlg()
{
    // The sampler and the queries are stopped before the window is destroyed.
    StopSampler();
    CancelAllQueries();
    if (GetSafeHwnd())
        DestroyWindow();
}

int CQvxScopeDlg::ScopeMode() const
{
    // The mode is shared with the timer handlers and sampler hooks, so it is read under
    // m_scopeLock; callers act on a copy that may already be out of date.
    CSingleLock lock(&m_scopeLock, TRUE);
    return m_scopeMode;
}

void CQvxScopeDlg::SetDataFolder(const char* folder) { CScopeSampler::SetDataFolder(folder); }

int CQvxScopeDlg::ShowScope(BOOL show, const char* settingsPath)
{
    // Showing reloads the settings from settingsPath every time. The first show creates the
    // window, whose OnInitDialog applies them; a later show applies them to the existing plot.
    // Returns 0 only when the window cannot be created.
    if (show) {
        SetSettingsPath(settingsPath ? settingsPath : "");
        LoadCurrentSettings();
        if (!GetSafeHwnd()) {
            if (!Create(IDD_QVX_SCOPE, nullptr))
                return 0;
            ModifyStyleEx(0, kContextHelpExStyle);
        } else {
            ApplySettingsToPlot();
        }
    }
    if (!GetSafeHwnd())
        return 1;
    // Already in the requested state: timers, queries and the sampler are not started a second
    // time.
    if (static_cast<bool>(IsWindowVisible()) == static_cast<bool>(show))
        return 1;
    if (show) {
        // Sources suspended after an error get another chance each time the scope is shown.
        m_sources.Lock();
        for (CScopeSourceData* source : m_sources)
            source->SuspendQuery = 0;
        m_sources.Unlock();
        ShowWindow(SW_SHOW);
        AttachToUpdateList();
        StartMonitoring();
    } else {
        // Hiding first stops a running recording with an offer to save it, then leaves the update
        // list and stores the placement.
        StopOfferingRecording("The recording has been stopped as the oscilloscope closes.\n\nSave recording?");
        CGuiUpdateItem::DetachFromUpdateList(kDetachUnregister);
        // The one scope is hidden, not destroyed, when it closes: its place is kept now.
        CWindowPlacement().SaveToProfile(this, "");
        ShowWindow(SW_HIDE);
    }
    return 1;
}

int CQvxScopeDlg::StartMonitoring()
{
    // Timers 1, 2, 3, 6 and 4 run every 50, 100, 100, 500 and 10 ms; StopMonitoring kills the same
    // five. The mode is set to idle so that ApplyMode below clears the plot and enters monitor
    // mode from scratch.
    SetTimer(1, 50);
    SetTimer(2, 100);
    SetTimer(3, 100);
    SetTimer(6, 500);
    SetTimer(4, 10);
    {
        CSingleLock lock(&m_scopeLock, TRUE);
        m_scopeMode = kIdle;
    }
    StartQueries();
    {
        CSingleLock lock(&m_scopeLock, TRUE);
        // m_queriesRunning is set only once StartQueries has been called.
        m_queriesRunning = 1;
    }
    ApplyMode();
    // The sampler is started only when it is stopped, so a second call does not restart it.
    if (GetSamplerState() == kSamplerStopped)
        StartSampler();
    return 1;
}

int CQvxScopeDlg::StopMonitoring()
{
    // Queries are cancelled and flagged off before the sampler stops; the mode itself is left as
    // it was.
    CancelAllQueries();
    {
        CSingleLock lock(&m_scopeLock, TRUE);
        m_queriesRunning = 0;
    }
    StopSampler();
    for (UINT_PTR id : {1, 2, 3, 6, 4})
        KillTimer(id);
    return 1;
}

void CQvxScopeDlg::ApplyMode()
{
    // Mode and monitoring state are copied together under the lock, so the branch below rests on
    // one consistent pair.
    int mode;
    int monitoring;
    {
        CSingleLock lock(&m_scopeLock, TRUE);
        mode = m_scopeMode;
        monitoring = m_monitoringState;
    }
    // Idle and playback restart monitoring on a cleared plot with fresh settings; in monitoring
    // only a paused state (2) restarts. Any other mode, such as recording, goes through
    // OnRecord(false).
    if (mode == kIdle || mode == kPlayback) {
        ClearPlot();
        StopPlayback();
        ApplySettingsToPlot();
        StartMonitorMode();
    } else if (mode == kMonitoring) {
        if (monitoring == 2)
            StartMonitorMode();
    } else {
        OnRecord(false);
    }
}

// ---- dialog ----

BOOL CQvxScopeDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_shownTexts.Forget();
    CRect yset;
    GetDlgItem(IDC_SCOPE_Y_SET)->GetWindowRect(&yset);
    ScreenToClient(&yset);
    CRect client;
    GetClientRect(&client);
    // The slider is made in code. It runs from just right of the Y "Set" button to the right edge
    // less the margin, at that button's height.
    m_slider.Create(WS_VISIBLE | WS_TABSTOP,
                    CRect(yset.right + kSliderMargin, yset.top, client.right - kSliderMargin, yset.bottom), this,
                    IDC_SCOPE_SLIDER);
    // Positions 0 to 1000 map linearly onto a time span in UpdateSlider and OnHScroll.
    m_slider.SetRange(0, 1000);
    // The split Settings button stands where the plain one is, which it replaces.
    CWnd* plain = GetDlgItem(IDC_SCOPE_SETTINGS);
    CRect settings;
    plain->GetWindowRect(&settings);
    ScreenToClient(&settings);
    // The split button is 12 pixels wider than the plain one, which leaves room for its arrow.
    settings.right += 12;
    m_settingsSplit.Create("Settings", WS_VISIBLE | WS_TABSTOP, settings, this, IDC_SCOPE_SETTINGS_SPLIT);
    CMenu dropDown;
    dropDown.CreatePopupMenu();
    dropDown.AppendMenu(MF_STRING, ID_SCOPE_LOAD_SETTINGS, "Load Settings...");
    dropDown.AppendMenu(MF_STRING, ID_SCOPE_SAVE_SETTINGS, "Save Settings...");
    dropDown.AppendMenu(MF_STRING, ID_SCOPE_EDIT_SETTINGS, "Edit Settings...");
    m_settingsSplit.SetDropDownMenu(dropDown);
    // The plain button is hidden rather than destroyed: RememberControlPlaces skips it by ID, and
    // OnCommand still routes its ID to OnSettings.
    plain->ShowWindow(SW_HIDE);
    // This must follow the slider and the split button: it measures the children for the minimum
    // width and for the top of the control rows.
    RememberControlPlaces();
    StretchReadout(client.Width());
    ApplySettingsToPlot();  // ShowScope has read the settings just before creating the window
    m_displayClock.Restart(0.0);
    m_displayClock.Pause();
    m_latestDataTime = 0.0;
    m_relayoutScales = 1;
    m_ignoreSamples = 0;
    UpdateTexts();
    // The placement is restored last; the WM_SIZE this can cause finds m_clientHeight already set,
    // so OnSize moves the controls.
    CWindowPlacement().RestoreFromProfile(FALSE, this, "", TRUE);
    return TRUE;
}

// Destroyed while shown (the program ends with the scope open): its place is kept.
void CQvxScopeDlg::OnDestroy()
{
    // Hiding already stored the placement, so it is stored here only while the window is still
    // visible.
    if (IsWindowVisible())
        CWindowPlacement().SaveToProfile(this, "");
    CDialog::OnDestroy();
}

void CQvxScopeDlg::RememberControlPlaces()
{
    // Records the client height, the Record button's top as the line where the controls start (the
    // plot ends 6 pixels above it), and the rightmost edge of any fixed control, which
    // OnGetMinMaxInfo keeps in view.
    CRect client;
    GetClientRect(&client);
    m_clientHeight = client.Height();
    CRect first;
    GetDlgItem(IDC_SCOPE_RECORD)->GetWindowRect(&first);
    ScreenToClient(&first);
    m_controlsTop = first.top;
    m_buttonsRight = 0;
    for (CWnd* w = GetWindow(GW_CHILD); w; w = w->GetWindow(GW_HWNDNEXT)) {
        // The slider and the readout stretch to the edge; the plain Settings button is replaced.
        const int id = w->GetDlgCtrlID();
        if (w == &m_slider || id == IDC_SCOPE_READOUT || id == IDC_SCOPE_SETTINGS)
            continue;
        CRect r;
        w->GetWindowRect(&r);
        ScreenToClient(&r);
        m_buttonsRight = std::max(m_buttonsRight, static_cast<int>(r.right));
    }
}

CRect CQvxScopeDlg::GetPlotRect() const
{
    CRect client;
    GetClientRect(&client);
    // Spans the client from its top-left corner to 6 pixels above the first control row, with the
    // height held at 0 or more.
    return CRect(0, 0, client.right, std::max(0, m_controlsTop - 6));
}

void CQvxScopeDlg::OnSize(UINT, int cx, int cy)
{
    // Skipped until RememberControlPlaces has run: with m_clientHeight still 0, the controls would
    // be moved down by the whole height.
    if (!m_clientHeight || !GetDlgItem(IDC_SCOPE_RECORD))
        return;
    KeepControlsAtBottom(cy);
    StretchSlider(cx);
    StretchReadout(cx);
    // The plot takes the new width too: its x scale is laid out for it.
    m_relayoutScales = 1;
    Invalidate(FALSE);
}

// The controls keep their distance to the bottom edge; the plot takes the rest.
void CQvxScopeDlg::KeepControlsAtBottom(int cy)
{
    // E.g. the client grows from 500 to 560 pixels high: every child moves 60 down and
    // m_controlsTop with it, so GetPlotRect grows by 60.
    const int dy = cy - m_clientHeight;
    if (dy == 0)
        return;
    for (CWnd* w = GetWindow(GW_CHILD); w; w = w->GetWindow(GW_HWNDNEXT)) {
        CRect r;
        w->GetWindowRect(&r);
        ScreenToClient(&r);
        w->MoveWindow(r.left, r.top + dy, r.Width(), r.Height(), TRUE);
    }
    m_clientHeight = cy;
    m_controlsTop += dy;
}

// The slider ends at the right edge whatever the width, also narrower than the
// window was made (the screen's fit on a small screen), where its end was out of sight.
void CQvxScopeDlg::StretchSlider(int cx)
{
    if (!m_slider.GetSafeHwnd())
        return;
    CRect r;
    m_slider.GetWindowRect(&r);
    ScreenToClient(&r);
    // std::max keeps the width at 0 or more when the window is narrower than the slider's left
    // edge.
    const int right = std::max(r.left, cx - kSliderMargin);
    if (right != r.right)
        m_slider.MoveWindow(r.left, r.top, right - r.left, r.Height(), TRUE);
}

void CQvxScopeDlg::StretchReadout(int cx)
{
    CWnd* readout = GetDlgItem(IDC_SCOPE_READOUT);
    if (!readout)
        return;
    CRect r;
    readout->GetWindowRect(&r);
    ScreenToClient(&r);
    const int right = std::max(r.left, cx - kSliderMargin);
    if (right != r.right)
        readout->MoveWindow(r.left, r.top, right - r.left, r.Height(), TRUE);
}

void CQvxScopeDlg::OnGetMinMaxInfo(MINMAXINFO* info)
{
    // Never so narrow that a button (the Settings arrow at the row's end) is cut.
    int frame = 0;
    // frame is the border and caption width beyond the client. Adding it makes the minimum window
    // width keep the client up to the rightmost button plus the margin; before the window exists
    // or the controls are measured, frame stays 0 and the floor is 720 by 300.
    if (GetSafeHwnd() && m_buttonsRight) {
        CRect window, client;
        GetWindowRect(&window);
        GetClientRect(&client);
        frame = window.Width() - client.Width();
    }
    info->ptMinTrackSize.x = std::max(720, m_buttonsRight + kSliderMargin + frame);
    info->ptMinTrackSize.y = 300;
}

void CQvxScopeDlg::PreparePlot()
{
    // The margins depend on whether the key shows and how many entries it has, so they are set
    // before each layout. The scales are laid out again only when something marked them stale and
    // the plot is tall enough to draw.
    m_nOuterRightMargin = static_cast<short>(m_showPlotKey ? 75 : 15);
    // The key sits under the x label's strip, not over it.
    m_nOuterBottomMargin =
        static_cast<short>(CScopeLook::kOuterBottomMargin + (m_showPlotKey ? PlotKeyHeight(m_plotKey.size()) : 0));
    if (m_relayoutScales && PlotFits(GetPlotRect())) {
        LayoutScales();
        m_relayoutScales = 0;
    }
}

// The plot paints every pixel of its rectangle, which is most of the window
// and all of what its 20 strips a second repaint: only the rest is erased.
BOOL CQvxScopeDlg::OnEraseBkgnd(CDC* dc)
{
    const CRect plot = GetPlotRect();
    if (!PlotFits(plot))
        return CDialog::OnEraseBkgnd(dc);
    CRect box, inside;
    // When the whole area to erase lies inside the plot, nothing is erased: the plot covers it.
    if (dc->GetClipBox(&box) != RGN_ERROR && inside.IntersectRect(box, plot) && inside == box)
        return TRUE;
    // Otherwise the dialog erases everything but the plot; the saved DC state restores the clip
    // region afterwards.
    const int saved = dc->SaveDC();
    dc->ExcludeClipRect(&plot);
    const BOOL erased = CDialog::OnEraseBkgnd(dc);
    dc->RestoreDC(saved);
    return erased;
}

void CQvxScopeDlg::OnPaint()
{
    CPaintDC dc(this);
    // OnTimer returns at once while m_painting is set, so no timer handler runs during a paint.
    m_painting = 1;
    const CRect plot = GetPlotRect();
    // m_paintRect is the part of the plot this paint covers; DrawPlotKey skips a key that lies
    // outside it.
    m_paintRect.IntersectRect(plot, dc.m_ps.rcPaint);
    // A part of the plot keeps the key it shows until timer 1 sees it change.
    if (m_paintRect == plot)
        RefreshPlotKey();
    PreparePlot();
    if (PlotFits(plot)) {
        Draw(&dc, plot, m_paintRect);
        const CRect area = m_pPlotArea->m_plotRect;
        // Seconds per pixel column of the drawn area, read atomically by PlotSample to thin its
        // points; e.g. a 10 s span over 1000 pixels gives 0.01 s.
        m_pixelSeconds = area.Width() > 0 ? (m_dXMax - m_dXMin) / area.Width() : 0.0;
    }
    m_painting = 0;
}

int CQvxScopeDlg::TZCB_DrawExtraNonPlotArea(CDC* dc, CRect)
{
    // The key is drawn in this plot callback for the area outside the plot, since it sits in the
    // bottom margin that PreparePlot widened for it.
    if (m_showPlotKey)
        DrawPlotKey(dc);
    return 1;
}

bool CQvxScopeDlg::RefreshPlotKey()
{
    // Returns true only when the entries or the print scheme changed, which makes
    // InvalidatePlotChanges repaint the whole plot. With the key hidden the entries are empty, so
    // hiding the key counts as one change.
    std::vector<PlotKeyEntry> entries;
    if (m_showPlotKey)
        entries = PlotKeyEntries();
    const int scheme = m_printScheme;
    if (entries == m_plotKey && scheme == m_plotKeyScheme)
        return false;
    m_plotKey = std::move(entries);
    m_plotKeyScheme = scheme;
    return true;
}

std::vector<CQvxScopeDlg::PlotKeyEntry> CQvxScopeDlg::PlotKeyEntries()
{
    std::vector<PlotKeyEntry> entries;
    // The traces' lock is taken before the sources' lock, as in BuildContextMenu and
    // OnContextCommand. An entry is made for each enabled trace whose Y source exists, is enabled
    // and is not suspended.
    CSingleLock lock(&m_traces.m_lock, TRUE);
    m_sources.Lock();
    for (int i = 0; i < m_traces.GetSize(); ++i) {
        const CScopeTraceData& trace = m_traces[i];
        CScopeSourceData* y = m_sources.FindById(trace.YSourceID, 0);
        if (!trace.Enabled || !y || !y->Enabled || y->SuspendQuery)
            continue;
        CString label = KeyLabel(*y);
        // In XY mode the X source's label follows the Y source's, separated by " / ".
        if (m_plotMode == 2)
            if (CScopeSourceData* x = m_sources.FindById(trace.XSourceID, 0))
                label += " / " + KeyLabel(*x);
        entries.push_back({trace.Color, label, y->LastError});
    }
    m_sources.Unlock();
    return entries;
}

// The key is looked at every 50 ms; a source's label is made again only when
// what it is made of changed, or after the drive names may have (timer 6).
CString CQvxScopeDlg::KeyLabel(const CScopeSourceData& source)
{
    // GetLabel is asked for scale and offset only (flags 0, 1, 1, 0), as in the context menu, so
    // the interval and the error never change the cached text. The cache is keyed by SourceID and
    // checked against the fields the label is built from.
    const LabelInputs inputs{source.AmpAddr, source.Description, source.Command, source.Scale, source.Offset};
    auto found = m_keyLabels.find(source.SourceID);
    if (found == m_keyLabels.end() || !(found->second.first == inputs))
        found = m_keyLabels.insert_or_assign(source.SourceID, std::make_pair(inputs, source.GetLabel(0, 1, 1, 0))).first;
    return found->second.second;
}

void CQvxScopeDlg::DrawPlotKey(CDC* dc)
{
    const std::vector<PlotKeyEntry>& entries = m_plotKey;
    // Entries fill rows of three, each column a third of the box's width. An entry is a 20-pixel
    // stroke in the trace's colour followed by its label, 24 pixels to the right; e.g. entry 4
    // sits in column 1 of row 1.
    if (entries.empty())
        return;
    CRect box = PlotKeyBox();
    CRect shown;
    if (!shown.IntersectRect(box, m_paintRect))
        return;
    dc->FillSolidRect(&box, m_printScheme ? RGB(255, 255, 255) : RGB(230, 230, 230));
    dc->Draw3dRect(&box, RGB(0, 0, 0), RGB(0, 0, 0));
    CFont font;
    font.CreateFont(13, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    CFont* old = dc->SelectObject(&font);
    dc->SetBkMode(TRANSPARENT);
    const int column = box.Width() / 3;
    for (size_t i = 0; i < entries.size(); ++i) {
        const int x = box.left + 6 + static_cast<int>(i % 3) * column;
        const int y = box.top + 3 + static_cast<int>(i / 3) * kKeyRowHeight;
        CPen pen(PS_SOLID, 2, entries[i].colour);
        CPen* oldPen = dc->SelectObject(&pen);
        dc->MoveTo(x, y + 7);
        dc->LineTo(x + 20, y + 7);
        dc->SelectObject(oldPen);
        const int error = entries[i].error;
        // Label colour follows the entry's error: dark grey for 0, 0x00C8C8 (yellow in COLORREF's
        // BGR order) for 37, red for any other code.
        dc->SetTextColor(error == 0 ? 0x202020 : error == 37 ? 0x00C8C8 : 0x0000C8);
        dc->TextOut(x + 24, y, entries[i].label);
    }
    dc->SelectObject(old);
}

// ---- plot set-up ----

void CQvxScopeDlg::ApplySettingsToPlot()
{
    // Copies the loaded settings into the plot's own fields. XY mode (2) takes its saved x range;
    // the time modes start at 0 with the sweep range as their width, at least kMinSpan.
    m_strXLabel = m_xLabel;
    m_strYLabel = m_yLabel;
    m_bXLabel = m_showXLabel;
    m_bYLabel = m_showYLabel;
    m_nXLabelAlignAcross = 1;  // just under the time scale, clear of the key below it
    m_crPlotAreaBk = m_plotBgColor;
    // Grid style 0 hides the grids, 1 shows major and minor grids, and any other value majors
    // only.
    m_bXMajorGrid = m_bYMajorGrid = m_gridStyle != 0;
    m_bXMinorGrid = m_bYMinorGrid = m_gridStyle == 1;
    if (m_plotMode == 2) {
        m_nTimeMode = timeFixed;
        m_dXMin = m_saveXYPlotMinX;
        m_dXMax = m_saveXYPlotMaxX;
    } else {
        // A 0 from a settings file asks for the scrolling plot; the sheet offers only the sweep.
        m_nTimeMode = m_plotMode == 0 ? timeScroll : timeSweep;
        m_dXMin = 0.0;
        m_dXMax = std::max(m_sweepRange, kMinSpan);
    }
    m_dYMin = m_scaleMinY;
    m_dYMax = m_scaleMaxY;
    // Rebuilding the traces empties them, so every point plotted so far is dropped.
    RebuildTraces();
    m_relayoutScales = 1;
}

void CQvxScopeDlg::RebuildTraces()
{
    // All kTraceCount plot traces are removed and added again, and the thinning times reset under
    // the same lock. The lock is released before ApplyTraceAttributes, which takes it itself.
    CSingleLock lock(&m_traces.m_lock, TRUE);
    m_pPlotArea->RemoveAllTraces();
    AddTrace(kTraceCount);
    for (int i = 0; i < kTraceCount; ++i)
        SetMaxTracePoints(i, m_plotMode == 2 ? m_traceTailPoints : kTimeModeTracePoints);
    for (double& t : m_lastPointTime)
        t = -1e300;
    lock.Unlock();
    ApplyTraceAttributes();
}

void CQvxScopeDlg::ApplyTraceAttributes()
{
    CSingleLock lock(&m_traces.m_lock, TRUE);
    // Colour and width are set only for enabled traces; disabled ones keep what they had and are
    // only hidden.
    for (int i = 0; i < m_traces.GetSize(); ++i) {
        const CScopeTraceData& trace = m_traces[i];
        if (trace.Enabled) {
            SetTraceColor(i, trace.Color);
            SetPenColor(i, trace.Color);
            const int index = trace.WidthIndex;
            SetTraceWidth(i, index >= 0 && index < 3 ? kWidthByIndex[index] : 0);
        }
        SetTraceEnable(i, trace.Enabled);
    }
}

double CQvxScopeDlg::ScaleStep(double span, double divisionLimit, int& minorDivisions, int& decimals)
{
    // Picks a major step of 1, 2 or 5 times a power of ten so that the span holds fewer than
    // divisionLimit steps. p starts a tenth of the span's order and is lowered until the span
    // holds at least 6 of it. E.g. span 7.3 with limit 8: p = 0.1, and the ratios 73, 36.5 and
    // 14.6 are too many, but at factor 10 the ratio is 7.3 < 8, giving step 1, 5 minor divisions
    // and 0 decimals. If no factor fits, 50·p is used.
    static const double kFactors[] = {1, 2, 5, 10, 20, 50};
    static const int kMinors[] = {5, 4, 5, 5, 4, 5};
    double p = std::pow(10.0, std::trunc(std::log10(span)) - 1);
    while (span / p < 6)
        p /= 10;
    double step = p * kFactors[5];
    minorDivisions = kMinors[5];
    for (int i = 0; i < 6; ++i)
        if (span / (p * kFactors[i]) < divisionLimit) {
            step = p * kFactors[i];
            minorDivisions = kMinors[i];
            break;
        }
    decimals = Decimals(step);
    return step;
}

void CQvxScopeDlg::LayoutScales()
{
    // Equal ends are widened by 1 and reversed ends swapped first, so ScaleStep gets a positive
    // span. X divisions are limited to one per 80 pixels and Y to one per 30, at least 1.
    if (m_dXMax == m_dXMin)
        m_dXMax = m_dXMin + 1;
    if (m_dXMax < m_dXMin)
        std::swap(m_dXMax, m_dXMin);
    if (m_dYMax == m_dYMin)
        m_dYMax = m_dYMin + 1;
    if (m_dYMax < m_dYMin)
        std::swap(m_dYMax, m_dYMin);
    const CRect plot = GetPlotRect();
    int minor = 5;
    int decimals = 0;
    m_dXMajorStep = ScaleStep(m_dXMax - m_dXMin, std::max(1, plot.Width() / 80), minor, decimals);
    m_dXMinorStep = m_dXMajorStep / minor;
    m_nXScaleDigits = static_cast<short>(decimals);
    static const char* kTimeFormats[] = {"TF_S", "TF_MS", "TF_HMS"};
    if (m_plotMode == 2) {
        CString format;
        // %% yields a literal %, so 2 decimals give the format "%0.2f"; XY mode shows at least one
        // decimal.
        format.Format("%%0.%uf", static_cast<unsigned>(std::max(decimals, 1)));
        m_pScale->m_strXFormat = format;
    } else {
        // The time modes use one of three time format names chosen by m_timeFormat, clamped to 0
        // to 2.
        m_pScale->m_strXFormat = kTimeFormats[std::clamp(m_timeFormat, 0, 2)];
    }
    m_dYMajorStep = ScaleStep(m_dYMax - m_dYMin, std::max(1, plot.Height() / 30), minor, decimals);
    m_dYMinorStep = m_dYMajorStep / minor;
    m_nYScaleDigits = static_cast<short>(decimals);
    m_pScale->m_strYFormat = "%0.5g";
}

void CQvxScopeDlg::SetYRange(double minimum, double maximum)
{
    // Both ends are cut to kRangeDecimals and the top is kept at least kMinSpan above the bottom.
    // The result is also stored as the settings' scale, so a later save keeps it.
    const double low = Quantised(minimum);
    m_dYMin = low;
    m_dYMax = Quantised(std::max(maximum, low + kMinSpan));
    m_scaleMinY = m_dYMin;
    m_scaleMaxY = m_dYMax;
    m_relayoutScales = 1;
}

void CQvxScopeDlg::SetXRange(double minimum, double maximum)
{
    // Works as SetYRange does, for x. In XY mode the ends become the saved XY range; the time
    // modes keep only the width, as the sweep range.
    const double low = Quantised(minimum);
    m_dXMin = low;
    m_dXMax = Quantised(std::max(maximum, low + kMinSpan));
    if (m_plotMode == 2) {
        m_saveXYPlotMinX = m_dXMin;
        m_saveXYPlotMaxX = m_dXMax;
    } else {
        m_sweepRange = m_dXMax - m_dXMin;
    }
    m_relayoutScales = 1;
}

void CQvxScopeDlg::PlaceXWindow(double start, double end, bool restartClock)
{
    // Drops every plotted point and sets the x window to [start, end] in the time modes; XY mode
    // keeps its x range. With restartClock the display clock jumps to end, paused again when the
    // display clock state is 2. The recording is then sought to start in the time modes, or to end
    // in XY mode.
    ResetPlot();
    ForgetLastPoints();
    if (restartClock) {
        CSingleLock lock(&m_scopeLock, TRUE);
        m_displayClock.Restart(end);
        if (m_displayClockState == 2)
            m_displayClock.Pause();
    }
    if (m_plotMode != 2) {
        m_dXMin = start;
        m_dXMax = std::max(end, start + kMinSpan);
        m_relayoutScales = 1;
    }
    m_recording.SeekTime(m_plotMode == 2 ? end : start);
}

void CQvxScopeDlg::ZoomY(int step)
{
    // A zero or negative step doubles the span about its centre, and a positive step halves it;
    // e.g. -5..5 with step 1 becomes -2.5..2.5.
    const double centre = (m_dYMin + m_dYMax) / 2;
    const double half = (m_dYMax - m_dYMin) / 2 * (step <= 0 ? 2.0 : 0.5);
    SetYRange(centre - half, centre + half);
    SaveSettingsInMonitorMode();
}

void CQvxScopeDlg::ZoomTime(int step)
{
    // In the time modes the new width becomes the sweep range, and the plot restarts from the
    // current display time looking back one span. Monitoring restarts its sweep so that the new
    // width takes effect.
    const double factor = step < 1 ? 2.0 : 0.5;
    const double span = std::max((m_dXMax - m_dXMin) * factor, kMinSpan);
    if (m_plotMode == 2) {
        const double centre = (m_dXMin + m_dXMax) / 2;
        SetXRange(centre - span / 2, centre + span / 2);
    } else {
        m_sweepRange = span;
        const double now = m_displayClock.GetElapsedSeconds();
        ClearPlot();
        PlaceXWindow(now - span, now, false);
        if (ScopeMode() == kMonitoring)
            StartMonitorMode();
    }
    SaveSettingsInMonitorMode();
}

void CQvxScopeDlg::SaveSettingsInMonitorMode()
{
    // Range changes reach the current settings only while monitoring.
    if (ScopeMode() == kMonitoring)
        SaveSettings("");
}

void CQvxScopeDlg::AutoScale(int shrink)
{
    // Joins the minimum and maximum of every enabled trace that has points, then adds 5% of each
    // span as margin, or 1 when a span is zero. With shrink the range fits the data; without it
    // the range only grows, so the locked auto scale run by timer 1 never narrows the view. E.g.
    // data 0..10 with shrink: margin 0.5, range -0.5..10.5.
    bool any = false;
    double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    {
        CSingleLock lock(&m_traces.m_lock, TRUE);
        for (int i = 0; i < m_traces.GetSize(); ++i) {
            if (!m_traces[i].Enabled)
                continue;
            double a, b, c, d;
            if (!GetTraceMinMax(i, a, b, c, d))
                continue;
            if (!any) {
                xMin = a, xMax = b, yMin = c, yMax = d;
                any = true;
            } else {
                xMin = std::min(xMin, a), xMax = std::max(xMax, b);
                yMin = std::min(yMin, c), yMax = std::max(yMax, d);
            }
        }
    }
    if (!any)
        return;
    const double yMargin = yMax - yMin == 0 ? 1.0 : (yMax - yMin) * 0.05;
    const double xMargin = xMax - xMin == 0 ? 1.0 : (xMax - xMin) * 0.05;
    double newYMin = shrink ? yMin - yMargin : std::min(m_dYMin, yMin - yMargin);
    double newYMax = shrink ? yMax + yMargin : std::max(m_dYMax, yMax + yMargin);
    newYMin = Quantised(newYMin);
    newYMax = Quantised(newYMax);
    // The ends are compared after quantising, so an unchanged range does not force a relayout
    // every 50 ms.
    if (newYMin != m_dYMin || newYMax != m_dYMax)
        SetYRange(newYMin, newYMax);
    // X is changed only in XY mode; the time modes keep their sweep.
    if (m_plotMode == 2) {
        double newXMin = Quantised(shrink ? xMin - xMargin : std::min(m_dXMin, xMin - xMargin));
        double newXMax = Quantised(shrink ? xMax + xMargin : std::max(m_dXMax, xMax + xMargin));
        if (newXMin != m_dXMin || newXMax != m_dXMax)
            SetXRange(newXMin, newXMax);
    }
}

// ---- engine hooks ----

void CQvxScopeDlg::PlotSample(int sourceId, double time, double value)
{
    // A sample goes to every enabled trace that uses its source. In XY mode an X sample only
    // updates the trace's LastX, and a Y sample plots at the latest X; in the time modes a Y
    // sample plots against its time.
    m_lastPlottedTime = time;
    CSingleLock lock(&m_traces.m_lock, TRUE);
    const double pixel = m_pixelSeconds.load();
    for (int i = 0; i < m_traces.GetSize(); ++i) {
        CScopeTraceData& trace = m_traces[i];
        if (!trace.Enabled)
            continue;
        if (m_plotMode == 2) {
            if (trace.XSourceID == sourceId)
                trace.LastX = value;
            if (trace.YSourceID == sourceId)
                PlotPoint(i, trace.LastX, value);
        } else if (trace.YSourceID == sourceId) {
            // One point per pixel column keeps the drawing cost bounded.
            if (i < kTraceCount && pixel > 0 && std::fabs(time - m_lastPointTime[i]) < pixel)
                continue;
            // A point closer in time than one pixel to the last one plotted is dropped; e.g. at
            // 0.01 s per pixel a 1 kHz source plots every tenth sample. The -1e300 that
            // ForgetLastPoints sets lets the first sample after a reset through.
            if (i < kTraceCount)
                m_lastPointTime[i] = time;
            PlotPoint(i, time, value);
        }
    }
}

void CQvxScopeDlg::ClearPlot()
{
    // Clears the plot's points and resets the thinning, so the first new sample of each trace is
    // drawn.
    CTrazel::ClearPlot();
    ForgetLastPoints();
}

void CQvxScopeDlg::ChangeSettings(const std::function<bool()>& change, bool& changed)
{
    // The change runs with the sampler stopped, and the sampler restarts only if it was running
    // before; changed receives the change's result.
    const bool sampling = GetSamplerState() != kSamplerStopped;
    if (sampling)
        StopSampler();
    changed = change();
    if (sampling)
        StartSampler();
}

void CQvxScopeDlg::ForgetLastPoints()
{
    // -1e300 lies before any sample time, so the one-point-per-pixel check in PlotSample lets the
    // next sample of each trace through.
    CSingleLock lock(&m_traces.m_lock, TRUE);
    for (double& t : m_lastPointTime)
        t = -1e300;
}

void CQvxScopeDlg::AutoScaleIfLocked()
{
    // The sampling thread calls this; the GUI thread rescales with timer 1 instead.
}

// ---- timers ----

void CQvxScopeDlg::OnTimer(UINT_PTR id)
{
    // Ticks that arrive during a paint or while another timer handler runs (for instance inside a
    // message box it opened) are dropped, not queued; the timers go on firing at their periods.
    if (m_painting || m_timerBusy)
        return;
    m_timerBusy = 1;
    switch (id) {
    case 1: OnTimer1(); break;
    case 2: UpdateTexts(); break;
    case 3: FollowDataClock(); break;
    case 4: OnTimer4(); break;
    case 6:
        // m_blink alternates every 500 ms for the blinking status texts.
        m_blink = !m_blink;
        m_keyLabels.clear();
        break;
    default: break;
    }
    m_timerBusy = 0;
}

void CQvxScopeDlg::OnTimer1()
{
    HandleTraceError();
    // Outside monitoring, and while the slider is not being dragged, the next stretch of the
    // recording buffer is drawn for a window as wide as the x span (10 s in XY mode). When
    // DrawFromBuffer reports the end of the data, playback is held on its last sample and a held
    // pause is set at that edge.
    if (ScopeMode() != kMonitoring && !m_slider.IsDragging()) {
        bool plotted = false;
        const double window = m_plotMode == 2 ? 10.0 : m_dXMax - m_dXMin;
        if (DrawFromBuffer(window, plotted)) {
            HoldAtEndOfData();
            m_pauseEdge = m_displayClock.GetElapsedSeconds();
            m_pauseRequest = 2;
        }
        if (plotted && m_autoScaleLocked)
            AutoScale(0);
    } else {
        // In monitoring, the test sweep's settling is watched instead.
        WatchTestSettling();
        if (m_autoScaleLocked)
            AutoScale(0);
    }
    // The changed strip is then painted and the recording's size checked.
    InvalidatePlotChanges();
    CheckRecordSize();
}

// Playback has run out of data. The paused plot time is kept below the x
// maximum, which still marks where playback started (0 after a load), so the
// x window is made to end where the display clock stops, on the last sample,
// as a seek would place it: the recording's last stretch stays in view.
void CQvxScopeDlg::HoldAtEndOfData()
{
    double first = 0, last = 0;
    if (m_plotMode == 2 || !m_recording.GetTimeSpan(first, last))
        return;
    double held;
    {
        CSingleLock lock(&m_scopeLock, TRUE);
        // The clock is clamped to the last sample and paused under the lock, so no later read sees
        // it run past the data.
        held = std::min(m_displayClock.GetElapsedSeconds(), last);
        m_displayClock.Restart(held);
        m_displayClock.Pause();
    }
    if (m_dXMax == held)
        return;
    // The window keeps its width and ends at held; e.g. width 5 and held 12.3 give 7.3..12.3.
    const double width = m_dXMax - m_dXMin;
    m_dXMin = held - width;
    m_dXMax = held;
    m_relayoutScales = 1;
}

// Only what changed on the plot is painted again: a sweep that gains points
// changes a strip at its current time, a stopped one nothing.
void CQvxScopeDlg::InvalidatePlotChanges()
{
    const bool keyChanged = RefreshPlotKey();
    PreparePlot();
    const CRect plot = GetPlotRect();
    if (!PlotFits(plot))
        return;
    // A changed key repaints the whole plot, since the key's box and the plot's margins moved;
    // otherwise only the rectangle that GetChangedRect reports is repainted.
    const CRect changed = keyChanged ? plot : GetChangedRect(plot);
    // Painted at once: twenty times a second a posted paint costs a turn of the event loop.
    if (!changed.IsRectEmpty())
        RedrawWindow(&changed, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

// A record request posts the window a wake-up; the 10 ms tick then runs only
// until it has taken the request (a tick skipped while the window is busy
// comes again).
void CQvxScopeDlg::OnRecordRequested()
{
    // Nothing is posted when no window exists yet or it is already gone.
    if (GetSafeHwnd())
        PostMessage(WM_KV_RECORD_REQUEST);
}

LRESULT CQvxScopeDlg::OnPostedRecordRequest(WPARAM, LPARAM)
{
    // Setting timer 4 again, which OnTimer4 kills, is all this message does; the request itself
    // waits until TakeRecordRequest takes it.
    SetTimer(4, 10);
    return 0;
}

void CQvxScopeDlg::OnTimer4()
{
    // Killed first, so the handler runs once for each wake-up.
    KillTimer(4);
    const int state = TakeRecordRequest();
    // On start the pause is dropped; if the recording begins, the display clock runs and the x
    // window is placed to end at the recording's current time with its width unchanged, and only
    // then does the mode become recording. A start that fails leaves the mode unchanged.
    if (state == kStartRequested) {
        m_pauseRequest = 0;
        if (BeginRecording()) {
            StartDisplayClock();
            ClearPlot();
            const double now = m_recordingClock.GetElapsedSeconds();
            PlaceXWindow(now - (m_dXMax - m_dXMin), now, false);
            CSingleLock lock(&m_scopeLock, TRUE);
            m_scopeMode = kRecording;
        } else {
            RefuseRecordingStart();
        }
    } else if (state == kStopRequested) {
        // On stop the recording is closed and offered, and monitoring resumes.
        const BOOL written = StopRecording();
        StopPlayback();
        OfferStoppedRecording(written, "Save recording?");
        StartMonitorMode();
    }
}

// The recording's buffer cannot be written: the user learns which file and why, and the
// scope monitors on, ready for another Record.
void CQvxScopeDlg::RefuseRecordingStart()
{
    {
        // The record state goes back to idle before the texts update, so the button reads Record
        // again.
        CSingleLock lock(&m_recordLock, TRUE);
        m_recordState = kRecordIdle;
    }
    UpdateTexts();
    CString text;
    text.Format("Could not write the recording to \"%s\" (%s).\n\nNothing is recorded; the oscilloscope goes on "
                "monitoring.",
                CRegularFile::ShowableName(m_recording.GetTempPath()).GetString(),
                m_recording.GetRecordError().GetString());
    AfxEngineMessageBox(text, "Oscilloscope", MB_OK | MB_ICONERROR);
}

// A recording just stopped is the user's: offered to be saved, or, when its writes failed,
// what was written before the failure offered for another place; when it holds no sample
// (none came, or none could be written), the user is told so and nothing is offered.
void CQvxScopeDlg::OfferStoppedRecording(BOOL written, const char* question)
{
    const bool empty = m_recording.GetBytesWritten() == 0;
    if (written && !empty) {
        OfferToSaveRecording(question, MB_YESNO | MB_ICONQUESTION);
        return;
    }
    const CString buffer = CRegularFile::ShowableName(m_recording.GetTempPath());
    const char* why = CFileReplacement::ErrorText(m_recording.GetWriteError());
    CString text;
    if (empty) {
        if (written)
            text = "Nothing was recorded: the recording was stopped before its first sample.";
        else
            text.Format("Nothing was recorded: the recording could not be written to \"%s\" (%s).",
                        buffer.GetString(), why);
        AfxEngineMessageBox(text, "Oscilloscope", MB_OK | (written ? MB_ICONINFORMATION : MB_ICONERROR));
        return;
    }
    text.Format("Could not write the recording to \"%s\" (%s).\n\nSave what was recorded until then in another "
                "place?",
                buffer.GetString(), why);
    OfferToSaveRecording(text, MB_YESNO | MB_ICONERROR);
}

void CQvxScopeDlg::StopForDriveRun()
{
    StopOfferingRecording("The recording has been stopped for the drive operation that starts now.\n\nSave recording?");
}

// The scope stops for something else (a drive operation, the link closing, the program
// ending): a recording under way ends whole and is offered, never dropped unsaid.
void CQvxScopeDlg::StopOfferingRecording(const char* question)
{
    // The mode is read before anything stops. Everything is stopped whatever the mode; only when a
    // recording was under way is playback stopped, the mode set to playback and the offer made.
    const bool recording = ScopeMode() == kRecording;
    const BOOL written = StopRecording();
    StopMonitoring();
    {
        CSingleLock lock(&m_recordLock, TRUE);
        m_recordState = kRecordIdle;
    }
    if (!recording)
        return;
    StopPlayback();
    {
        CSingleLock lock(&m_scopeLock, TRUE);
        m_scopeMode = kPlayback;
    }
    UpdateTexts();
    OfferStoppedRecording(written, question);
}

void CQvxScopeDlg::HandleTraceError()
{
    CAmpResponseToGui error;
    // A sampler error stops monitoring for a Retry or Cancel box. Cancel suspends the failing
    // source, saves that and clears the errors, so the trace stays off. Either way monitoring
    // restarts, and ApplyMode runs once more when m_recordingState was set before the error.
    if (!TakeError(error))
        return;
    int recording;
    {
        CSingleLock lock(&m_scopeLock, TRUE);
        recording = m_recordingState;
    }
    StopMonitoring();
    CString text = "The following error occured:\r\n" + error.ToString() + "\r\n\r\n" +
                   "Please click 'Retry' to try again or 'Cancel' to disable trace.";
    if (AfxEngineMessageBox(text, "Oscilloscope", MB_RETRYCANCEL | MB_ICONEXCLAMATION) == IDCANCEL) {
        SuspendFailingSource(error);
        SaveSettings("");
        ClearErrors();
        ApplyTraceAttributes();
    }
    StartMonitoring();
    if (recording)
        ApplyMode();
}

void CQvxScopeDlg::CheckRecordSize()
{
    // Past kMaxRecordBytes the recording stops, the mode turns to playback and the user may save.
    // ApplyMode then returns to monitoring on a cleared plot.
    if (ScopeMode() != kRecording || m_recording.GetBytesWritten() <= kMaxRecordBytes)
        return;
    StopRecording();
    StopPlayback();
    {
        CSingleLock lock(&m_recordLock, TRUE);
        m_recordState = kRecordIdle;
    }
    {
        CSingleLock lock(&m_scopeLock, TRUE);
        m_scopeMode = kPlayback;
    }
    if (AfxEngineMessageBox("Maximum record file size has been reached.  Click 'OK' to save recorded data or "
                            "'Cancel' to abort.",
                            "Oscilloscope", MB_OKCANCEL) == IDOK)
        SaveDataFile();
    ApplyMode();
}

// A pause waits for the sweep being drawn to reach its right edge. That edge
// is where the plot time leaves the sweep it is in, not the x maximum, which
// in monitoring is only the sweep's width: freezing there would move the clock
// back to the first sweep and show none of the traces.
double CQvxScopeDlg::TZCB_GetPlotTime()
{
    double t = m_displayClock.GetElapsedSeconds();
    // A pending pause (1) freezes once the clock reaches the edge, or at once in XY mode. A held
    // pause (2) keeps the plot time just under the edge, inside the sweep that ends there. E.g.
    // edge 6.0 and clock 6.02: the monitor freezes at 6.0 and the plot is drawn for 5.999.
    if (m_pauseRequest == 1 && (t >= m_pauseEdge || m_plotMode == 2)) {
        const double edge = m_plotMode == 2 ? t : m_pauseEdge;
        FreezeMonitorAt(edge);
        return edge - 0.001;
    }
    if (m_pauseRequest == 2)
        return std::min(t, m_pauseEdge - 0.001);
    return t;
}

void CQvxScopeDlg::FreezeMonitorAt(double edge)
{
    // In monitoring the monitoring state becomes paused (2); in other modes the display clock
    // state does. m_heldEdge bounds later slider moves (HeldTimeSpan, FreezeAt).
    CSingleLock lock(&m_scopeLock, TRUE);
    if (m_scopeMode == kMonitoring) {
        m_monitoringState = 2;
    } else {
        m_displayClockState = 2;
    }
    m_displayClock.Restart(edge);
    m_displayClock.Pause();
    m_pauseEdge = m_heldEdge = edge;
    m_pauseRequest = 2;
}

double CQvxScopeDlg::SweepEdge(double displayTime) const
{
    // Finds the end of the sweep that contains displayTime: the lag is removed, the number of
    // whole sweeps counted, one added and the lag added back. E.g. width 5, lag 0.2 and display
    // time 12.3: 12.1 / 5 gives 2, plus 1 is 3, so the edge is 15.2. Scroll mode or a width of 0
    // returns displayTime itself.
    const double width = m_dXMax - m_dXMin;
    if (m_nTimeMode != timeSweep || width <= 0)
        return displayTime;
    const double delay = DisplayLag();
    return (std::trunc((displayTime - delay) / width) + 1) * width + delay;
}

// The display delay in seconds less m_dTimeOffset; added to a sample's time, it gives the plot
// time that shows that sample.
double CQvxScopeDlg::DisplayLag() const { return m_nDisplayDelayMs / 1000.0 - m_dTimeOffset; }

// ---- texts ----

CString CQvxScopeDlg::FormatTime(double seconds, int timeFormat)
{
    // Negative times show as 0, and hundredths are cut rather than rounded. Format 0 is seconds
    // with two decimals, 1 is minutes:seconds.hundredths with minutes wrapping at 60, and any
    // other is hours:minutes:seconds.hundredths with hours wrapping at 100. E.g. 3725.456 s gives
    // "3725.46", "02:05.45" and "01:02:05.45".
    CString text;
    if (seconds < 0)
        seconds = 0;
    const auto whole = static_cast<unsigned long long>(seconds);
    const auto hundredths = static_cast<unsigned>((seconds - static_cast<double>(whole)) * 100) % 100;
    CString format;
    switch (timeFormat) {
    case 0: text.Format("%.2f", seconds); break;
    case 1:
        // %% yields a literal %, so this builds "%02u:%02u.%02u".
        format.Format("%%02u:%%02u.%%0%uu", 2u);
        text.Format(format, static_cast<unsigned>(whole / 60 % 60), static_cast<unsigned>(whole % 60), hundredths);
        break;
    default:
        format.Format("%%02u:%%02u:%%02u.%%0%uu", 2u);
        text.Format(format, static_cast<unsigned>(whole / 3600 % 100), static_cast<unsigned>(whole / 60 % 60),
                    static_cast<unsigned>(whole % 60), hundredths);
        break;
    }
    return text;
}

CString CQvxScopeDlg::TimeText(double seconds) const { return FormatTime(seconds, m_timeFormat); }

CString CQvxScopeDlg::StatusText() const
{
    int mode, monitoring;
    {
        CSingleLock lock(&m_scopeLock, TRUE);
        mode = m_scopeMode;
        monitoring = m_monitoringState;
    }
    // Idle and monitoring show a state word: monitoring states 0, 1 and any other read Waiting,
    // Monitoring and Paused, and a pending pause blinks "Pausing...". Recording and playback show
    // the display time.
    switch (mode) {
    case kIdle: return " Idle";
    case kMonitoring:
        if (m_pauseRequest == 1)
            return m_blink ? " Pausing..." : "";
        return monitoring == 0 ? " Waiting..." : monitoring == 1 ? " Monitoring..." : " Paused...";
    default: return " " + TimeText(const_cast<CQvxScopeDlg*>(this)->m_displayClock.GetElapsedSeconds()) + " ";
    }
}

void CQvxScopeDlg::SetItemText(int id, const CString& text) { m_shownTexts.Set(*this, id, text); }

void CQvxScopeDlg::UpdateTexts()
{
    // Before the window exists there are no controls to set.
    if (!GetSafeHwnd())
        return;
    UpdateButtonTexts();
    UpdateStatusTexts();
    UpdateSlider();
}

void CQvxScopeDlg::UpdateButtonTexts()
{
    const int mode = ScopeMode();
    // Once a pause is requested, the button reads Restart in idle or monitoring and Resume in
    // recording or playback.
    SetItemText(IDC_SCOPE_PAUSE, m_pauseRequest == 0 ? "Pause" : mode <= kMonitoring ? "Restart" : "Resume");
    int record;
    {
        CSingleLock lock(&m_recordLock, TRUE);
        record = m_recordState;
    }
    CString text = "Record";
    // Any record state past idle up to kWaitStartLevel reads Cancel Record, and any later one
    // "Stop && Save", where && shows a single ampersand.
    if (record == kRecordIdle)
        text = m_recordStartTrigger == 1 ? "Enable Recording" : "Record";
    else if (record <= kWaitStartLevel)
        text = "Cancel Record";
    else
        text = "Stop && Save";
    SetItemText(IDC_SCOPE_RECORD, text);
    SetItemText(IDC_SCOPE_RANGE_CAPTION, m_plotMode == 2 ? "X-range:" : "Time range:");
    SetItemText(IDC_SCOPE_LOCK_AUTO_SCALE, m_autoScaleLocked ? "Unlock Auto Scale" : "Lock Auto Scale");
    GetDlgItem(IDC_SCOPE_MONITOR)->EnableWindow(mode != kMonitoring || m_pauseRequest != 0);
    GetDlgItem(IDC_SCOPE_EXPORT_CSV)->EnableWindow(TRUE);
    // The slider is enabled only where there is a span to move through: recording, playback, or a
    // held pause in monitoring.
    m_slider.EnableWindow(mode >= kRecording || IsMonitoringPaused());
    // A locked auto scale disables the Y range controls; the time controls stay enabled.
    for (int id : {IDC_SCOPE_TIME_SPIN, IDC_SCOPE_TIME_SET, IDC_SCOPE_Y_SPIN, IDC_SCOPE_Y_SET})
        GetDlgItem(id)->EnableWindow(!m_autoScaleLocked || id == IDC_SCOPE_TIME_SPIN || id == IDC_SCOPE_TIME_SET);
}

void CQvxScopeDlg::UpdateStatusTexts()
{
    const int mode = ScopeMode();
    SetItemText(IDC_SCOPE_STATUS_CAPTION, mode >= kRecording ? "Playback time:" : "Scope status:");
    SetItemText(IDC_SCOPE_STATUS, StatusText());
    int recordingState;
    {
        CSingleLock lock(&m_scopeLock, TRUE);
        recordingState = m_recordingState;
    }
    int record;
    {
        CSingleLock lock(&m_recordLock, TRUE);
        record = m_recordState;
    }
    CString text = " N/A";
    // m_recordingState 2 shows the running recording time, and a start trigger waiting on its
    // level blinks "Waiting..."; otherwise the text is " N/A". OnCtlColor draws " N/A" in grey and
    // any other text, the blank blink phase included, in the trigger colour.
    if (recordingState == 2)
        text = " " + TimeText(m_recordingClock.GetElapsedSeconds());
    else if (m_recordStartTrigger == 1 && record == kWaitStartLevel)
        text = m_blink ? " Waiting..." : "";
    m_recordTimeColour = text == " N/A" ? kIdleColour : kTriggerColour;
    SetItemText(IDC_SCOPE_RECORD_TIME, text);
}

HBRUSH CQvxScopeDlg::OnCtlColor(CDC* dc, CWnd* child, UINT type)
{
    HBRUSH brush = CDialog::OnCtlColor(dc, child, type);
    if (child && child->GetDlgCtrlID() == IDC_SCOPE_RECORD_TIME)
        dc->SetTextColor(m_recordTimeColour);
    return brush;
}

bool CQvxScopeDlg::IsMonitoringPaused() const { return ScopeMode() == kMonitoring && m_pauseRequest == 2; }

bool CQvxScopeDlg::HeldTimeSpan(double& first, double& last)
{
    // Finds the span of the points still held in the enabled traces, for the slider of a paused
    // monitor. Returns false when no trace has points or when the span collapses once its end is
    // cut to the sample time at the pause edge.
    bool any = false;
    CSingleLock lock(&m_traces.m_lock, TRUE);
    for (int i = 0; i < m_traces.GetSize(); ++i) {
        double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
        if (!m_traces[i].Enabled || !GetTraceMinMax(i, xMin, xMax, yMin, yMax))
            continue;
        first = any ? std::min(first, xMin) : xMin;
        last = any ? std::max(last, xMax) : xMax;
        any = true;
    }
    // Samples that came after the pause were never on the screen.
    last = std::min(last, m_heldEdge - DisplayLag());
    return any && last > first;
}

// The plot time runs the display's delay behind the samples' time; the plot
// shows what came before it, so it stands just past the sample.
void CQvxScopeDlg::FreezeAt(double sampleTime)
{
    // Capped at m_heldEdge, so the slider cannot move the frozen time past where the pause
    // stopped.
    const double edge = std::min(sampleTime + DisplayLag() + 0.001, m_heldEdge);
    {
        CSingleLock lock(&m_scopeLock, TRUE);
        m_pauseEdge = edge;
        m_displayClock.Restart(edge);
        m_displayClock.Pause();
    }
    Invalidate(FALSE);
}

void CQvxScopeDlg::UpdateSlider()
{
    // The slider is not moved while the user drags it. A paused monitor places it at the shown
    // sample time within the held span, recording places the display time within 0 to the
    // recording time, and playback within the recording's span. E.g. span 2..12 and time 7 give (7
    // − 2) / 10 = 0.5 of 1000, so position 500.
    if (m_slider.IsDragging() || !m_slider.GetSafeHwnd())
        return;
    const int mode = ScopeMode();
    double start = 0, end = 0;
    if (IsMonitoringPaused()) {
        if (!HeldTimeSpan(start, end))
            return;
        const double shown = m_pauseEdge - DisplayLag();
        m_slider.SetPos(static_cast<int>(std::clamp((shown - start) / (end - start), 0.0, 1.0) * m_slider.GetRangeMax()));
        return;
    }
    if (mode == kRecording)
        end = m_recordingClock.GetElapsedSeconds();
    else if (mode == kPlayback)
        m_recording.GetTimeSpan(start, end);
    else
        return;
    const double now = m_displayClock.GetElapsedSeconds();
    const int range = m_slider.GetRangeMax();
    m_slider.SetPos(end > start ? static_cast<int>(std::clamp((now - start) / (end - start), 0.0, 1.0) * range) : 0);
}

void CQvxScopeDlg::OnHScroll(UINT code, UINT, CWnd* bar)
{
    // Works as UpdateSlider does, in reverse: position p maps to start + p × (end − start) / 1000.
    // A paused monitor is only frozen again at that time. In recording and playback the display
    // clock jumps there, paused again if it was paused, and the plot is rebuilt around it only
    // when the drag ends (TB_ENDTRACK), not on each move.
    if (bar != &m_slider)
        return;
    const int mode = ScopeMode();
    double start = 0, end = 0;
    if (IsMonitoringPaused()) {
        if (HeldTimeSpan(start, end))
            FreezeAt(start + m_slider.GetPos() * (end - start) / std::max(1, m_slider.GetRangeMax()));
        return;
    }
    if (mode == kRecording)
        end = m_recordingClock.GetElapsedSeconds();
    else if (mode == kPlayback)
        m_recording.GetTimeSpan(start, end);
    else
        return;
    const double t = start + m_slider.GetPos() * (end - start) / std::max(1, m_slider.GetRangeMax());
    {
        CSingleLock lock(&m_scopeLock, TRUE);
        m_displayClock.Restart(t);
        if (m_displayClockState == 2)
            m_displayClock.Pause();
    }
    if (code == TB_ENDTRACK)
        PlaceXWindow(t - (m_dXMax - m_dXMin), t, false);
}

// ---- commands ----

BOOL CQvxScopeDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // m_exporting is set while a CSV export pumps messages, so clicks during the export do
    // nothing.
    if (m_exporting)
        return TRUE;  // the export's progress window has the user's word until it ends
    const UINT id = LOWORD(static_cast<DWORD>(wParam));
    const UINT code = HIWORD(static_cast<DWORD>(wParam));
    // Only clicks and menu or accelerator commands (code 0) are handled here; other notifications
    // go to CDialog.
    if (code != BN_CLICKED && code != 0)
        return CDialog::OnCommand(wParam, lParam);
    switch (id) {
    case IDC_SCOPE_RECORD: OnRecordButton(); return TRUE;
    case IDC_SCOPE_PAUSE: OnPauseButton(); return TRUE;
    case IDC_SCOPE_MONITOR: OnMonitorButton(); return TRUE;
    case IDC_SCOPE_LOAD_FILE: OnLoadFile(); return TRUE;
    case IDC_SCOPE_EXPORT_CSV: OnExportCsv(); return TRUE;
    case IDC_SCOPE_CAPTURE_IMAGE: OnCaptureImage(); return TRUE;
    case IDC_SCOPE_AUTO_SCALE: OnAutoScaleButton(); return TRUE;
    case IDC_SCOPE_LOCK_AUTO_SCALE: OnLockAutoScale(); return TRUE;
    case IDC_SCOPE_TIME_SET: OnSetTimeRange(); return TRUE;
    case IDC_SCOPE_Y_SET: OnSetYRange(); return TRUE;
    case IDC_SCOPE_SETTINGS:
    case IDC_SCOPE_SETTINGS_SPLIT:
    case ID_SCOPE_EDIT_SETTINGS: OnSettings(); return TRUE;
    case ID_SCOPE_LOAD_SETTINGS: OnLoadSettingsFile(); return TRUE;
    case ID_SCOPE_SAVE_SETTINGS: OnSaveSettingsFile(); return TRUE;
    default:
        // The context menu's trace items and Clear Plot form one ID range; the menu's title item
        // lies just below it and falls through to CDialog.
        if (id >= static_cast<UINT>(ID_SCOPE_TRACE_FIRST) && id <= static_cast<UINT>(ID_SCOPE_CLEAR_PLOT)) {
            OnContextCommand(id);
            return TRUE;
        }
        return CDialog::OnCommand(wParam, lParam);
    }
}

BOOL CQvxScopeDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    // A spin change zooms by the sign of iDelta alone. The result tells the spin control to keep
    // no position of its own.
    if (header && header->code == UDN_DELTAPOS) {
        const auto* updown = reinterpret_cast<const NMUPDOWN*>(lParam);
        if (header->idFrom == static_cast<UINT_PTR>(IDC_SCOPE_Y_SPIN))
            ZoomY(updown->iDelta);
        else if (header->idFrom == static_cast<UINT_PTR>(IDC_SCOPE_TIME_SPIN))
            ZoomTime(updown->iDelta);
        *result = 1;  // the spin keeps no position of its own
        Invalidate(FALSE);
        return TRUE;
    }
    return CDialog::OnNotify(wParam, lParam, result);
}

void CQvxScopeDlg::OnRecordButton()
{
    // In recording the button stops the recording. In playback, playback stops and the pre-trigger
    // buffer is cleared before a new recording starts; in other modes a recording starts.
    const int mode = ScopeMode();
    if (mode == kRecording) {
        OnRecord(false);
    } else if (mode == kPlayback) {
        StopPlayback();
        m_preTrigger.Clear();
        OnRecord(true);
    } else {
        OnRecord(true);
    }
    UpdateTexts();
}

void CQvxScopeDlg::OnPauseButton()
{
    // The first press asks for a pause at the end of the current sweep, not at once. A second
    // press restarts monitoring from a new sweep, or in other modes lets the display clock run on.
    if (m_pauseRequest == 0) {
        RequestPauseAt(SweepEdge(m_displayClock.GetElapsedSeconds()));
    } else if (ScopeMode() == kMonitoring) {
        StartMonitorMode();
        m_pauseRequest = 0;
    } else {
        StartDisplayClock();
        m_pauseRequest = 0;
    }
    UpdateTexts();
}

void CQvxScopeDlg::RestartSweep()
{
    // A pause of the user's stands; the hold of the last test gives way to the next.
    if (ScopeMode() != kMonitoring || (m_pauseRequest != 0 && m_testSweep != kTestHeld))
        return;
    StartMonitorMode();
    // Marks the new sweep as a test's, so that HoldSweepOnceSettled can watch it when the test
    // ends.
    m_testSweep = kTestRunning;
    UpdateTexts();
}

void CQvxScopeDlg::OnMonitorModeStarted()
{
    m_pauseRequest = 0;
    m_testSweep = kNoTestSweep;
    // A sweep a test's hold widened or fitted goes back to the time range set.
    const double width = std::max(m_sweepRange, kMinSpan);
    // E.g. a sweep range of 5 widened to 7.5 by a test: the maximum goes back to the minimum plus
    // 5, keeping the left end.
    if (m_plotMode != 2 && m_dXMax - m_dXMin != width) {
        m_dXMax = m_dXMin + width;
        m_relayoutScales = 1;
    }
}

namespace {
constexpr double kRestBand = 0.01;  // of the plot's height: about three pixels
// Of the test's sweep, so half a period and more: the turn of a swing is no rest.
constexpr double kRestShare = 0.25;
constexpr double kWidenLead = 0.15;  // seconds before the sweep's edge: three turns of timer 1
// Each widening makes the sweep 1.5 times as wide: from 5 it becomes 7.5, 11.25, then 16.875; that
// width is no longer below 3 × 5 = 15, so the sweep is paused at its edge instead.
constexpr double kWidening = 1.5;
constexpr double kMostWidening = 3.0;  // then the sweep is held as it is
}  // namespace

void CQvxScopeDlg::HoldSweepOnceSettled()
{
    // Called when a test ends, this stores the shown time as the test's end, together with the
    // sweep's width, and moves to settling, which WatchTestSettling checks every 50 ms. Nothing
    // happens outside a running test sweep, outside monitoring or during a pause.
    if (m_testSweep != kTestRunning || ScopeMode() != kMonitoring || m_pauseRequest != 0)
        return;
    const double shown = m_displayClock.GetElapsedSeconds() - DisplayLag();
    const double width = m_dXMax - m_dXMin;
    if (shown >= width) {
        m_testSweep = kNoTestSweep;  // a later sweep has wiped the test already
        return;
    }
    // Clamped at 0, since the lag can put the shown time before the sweep's start.
    m_testEnd = std::max(shown, 0.0);
    m_testSweepWidth = width;
    m_testSweep = kTestSettling;
}

// Timer 1: an ended test's sweep runs on until what it shows is at rest; a sweep
// about to end first is widened, so the test stays on it.
void CQvxScopeDlg::WatchTestSettling()
{
    if (m_testSweep != kTestSettling)
        return;
    if (ScopeMode() != kMonitoring || m_pauseRequest != 0) {
        m_testSweep = kNoTestSweep;  // the user's pause or another mode stands
        return;
    }
    const double now = m_displayClock.GetElapsedSeconds();
    const double shown = now - DisplayLag();
    // Rest needs still samples over a quarter of the test's sweep width after the test's end. E.g.
    // with width 4 that is 1 s, so at shown time 3.5 the test must have ended by 2.5 and every
    // trace have stayed within 1% of the y span over 2.5..3.5. Otherwise nothing happens until the
    // shown time comes within kWidenLead of the sweep's end; then the sweep widens, or, once it is
    // 3 times as wide, pauses at its edge.
    const double still = m_testSweepWidth * kRestShare;
    const double width = m_dXMax - m_dXMin;
    double latest = 0.0;
    {
        CSingleLock lock(&m_scopeLock, TRUE);
        latest = m_latestDataTime;
    }
    // Rest is judged only on samples that reach the window's end: on a loaded machine they
    // come late, and the few before a gap would look still in the middle of a swing.
    if (latest >= shown && shown - still >= m_testEnd && ShownAtRest(shown - still, shown)) {
        HoldTestSweep(now);
    } else if (shown + kWidenLead < width) {
        return;
    } else if (width < m_testSweepWidth * kMostWidening) {
        WidenTestSweep();
    } else {
        RequestPauseAt(SweepEdge(now));
        m_testSweep = kTestHeld;
        UpdateTexts();
    }
}

// The sweep stops when the display reaches `edge`.
void CQvxScopeDlg::RequestPauseAt(double edge)
{
    m_pauseEdge = edge;
    m_pauseRequest = 1;
}

// Each trace moved less than a hundredth of the plot's height over [from, to]:
// on the screen it stands still.
bool CQvxScopeDlg::ShownAtRest(double from, double to)
{
    // E.g. a y range of -5..5 gives a band of 0.1. A trace with no points in the interval is
    // skipped, and the result is false when no trace has any.
    const double band = (m_dYMax - m_dYMin) * kRestBand;
    bool any = false;
    CSingleLock lock(&m_traces.m_lock, TRUE);
    for (int i = 0; i < m_traces.GetSize(); ++i) {
        double low = 0, high = 0;
        if (!m_traces[i].Enabled || !m_pPlotArea->GetTraceSpan(i, from, to, low, high))
            continue;
        if (high - low > band)
            return false;
        any = true;
    }
    return any;
}

void CQvxScopeDlg::WidenTestSweep()
{
    // The left end is kept and the width multiplied by kWidening; the whole window is invalidated,
    // as the scale changes.
    m_dXMax = m_dXMin + (m_dXMax - m_dXMin) * kWidening;
    m_relayoutScales = 1;
    Invalidate(FALSE);
}

// Held at `displayTime`, the plot fitted to what it shows: the test from its
// first command at the left edge to its settling at the right.
void CQvxScopeDlg::HoldTestSweep(double displayTime)
{
    // The sweep's right end is set at the shown sample time, so the sweep just fits what was
    // drawn, and is at least kMinSpan wide.
    m_dXMax = m_dXMin + std::max(displayTime - DisplayLag(), kMinSpan);
    m_relayoutScales = 1;
    // The clock has already reached displayTime, so TZCB_GetPlotTime freezes the plot at the next
    // draw.
    RequestPauseAt(displayTime);
    m_testSweep = kTestHeld;
    Invalidate(FALSE);
    UpdateTexts();
}

void CQvxScopeDlg::OnMonitorButton()
{
    ApplyMode();
    UpdateTexts();
}

void CQvxScopeDlg::OnLoadFile()
{
    const int mode = ScopeMode();
    // A recording must end first. Playback and the pre-trigger buffer are dropped, and in
    // monitoring the ranges are saved before the file dialog opens.
    if (mode == kRecording) {
        AfxEngineMessageBox("You must stop recording before you can load a playback file.", "Oscilloscope", MB_OK);
        return;
    }
    m_preTrigger.Clear();
    StopPlayback();
    if (mode == kMonitoring)
        SaveSettings("");
    const CString folder = GetUserFilesFolder();
    CFileDialog dialog(TRUE, "qsd", nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, kFilter, this);
    dialog.m_ofn.lpstrTitle = "Open Scope Data File";
    dialog.m_ofn.lpstrInitialDir = folder;
    if (dialog.DoModal() != IDOK)
        return;
    // Queries are cancelled before the file is opened with the sampler stopped. A failed open
    // restarts the queries and monitoring goes on; a good one marks queries off and shows a window
    // one span wide that ends at 0.
    CancelAllQueries();
    bool opened = false;
    CString whyNot;
    ChangeSettings([&] { return OpenDataFile(dialog.GetPathName(), &whyNot) != FALSE; }, opened);
    if (!opened) {
        AfxEngineMessageBox("Could not open scope data. " + whyNot, "Oscilloscope", MB_OK | MB_ICONERROR);
        StartQueries();  // monitoring goes on
        return;
    }
    {
        CSingleLock lock(&m_scopeLock, TRUE);
        m_queriesRunning = 0;
    }
    ApplySettingsToPlot();
    m_pauseRequest = 0;
    PlaceXWindow(-(m_dXMax - m_dXMin), 0.0, false);
    UpdateTexts();
}

namespace {
// The save's word is true: samples the recording could not keep are named.
CString SavedText(int64_t leftOut)
{
    // E.g. a leftOut of 1 gives "saved without 1 sample that was no finite number".
    if (leftOut == 0)
        return "Scope data successfully saved.";
    CString text;
    text.Format("Scope data saved without %lld sample%s that %s no finite number (inf or NaN), which scope data "
                "cannot hold: a channel's Scale or Offset is too large for its values.",
                static_cast<long long>(leftOut), leftOut == 1 ? "" : "s", leftOut == 1 ? "was" : "were");
    return text;
}
}  // namespace

int CQvxScopeDlg::SaveDataFile()
{
    // Returns -1 when the dialog is cancelled, 1 when the data is saved, and 0 when the save
    // failed and the error was shown; OfferToSaveRecording asks again only on 0.
    CFileDialog dialog(FALSE, "qsd", GetUserFilesFolder() + "ScopeData.qsd", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       kFilter, this);
    dialog.m_ofn.lpstrTitle = "Save Scope Data File";
    if (dialog.DoModal() != IDOK)
        return -1;
    BOOL saved;
    {
        CWaitCursor wait;
        saved = m_recording.SaveAs(dialog.GetPathName());
    }
    if (saved) {
        AfxEngineMessageBox(SavedText(m_recording.GetLeftOutCount()), "Oscilloscope", MB_OK);
        return 1;
    }
    CString text;
    text.Format("Could not save scope data to \"%s\" (%s).", CRegularFile::ShowableName(dialog.GetPathName()).GetString(),
                m_recording.GetSaveError().GetString());
    AfxEngineMessageBox(text, "Oscilloscope", MB_OK | MB_ICONERROR);
    return 0;
}

// A save that failed is offered again, so the recording is lost only when the
// user declines it or cancels the file dialog.
void CQvxScopeDlg::OfferToSaveRecording(const char* question, UINT type)
{
    // E.g. Yes followed by a failed save (0) brings the question back; Yes followed by a cancelled
    // file dialog (-1), or No, ends the loop.
    while (AfxEngineMessageBox(question, "Oscilloscope", type) == IDYES)
        if (SaveDataFile() != 0)
            break;
}

void CQvxScopeDlg::OnExportCsv()
{
    const int mode = ScopeMode();
    if (mode == kRecording) {
        AfxEngineMessageBox("You must stop recording before you can export.", "Oscilloscope", MB_OK);
        return;
    }
    if (mode != kPlayback) {
        AfxEngineMessageBox("You must load a playback file before you can export.", "Oscilloscope", MB_OK);
        return;
    }
    CFileDialog dialog(FALSE, "csv", GetUserFilesFolder() + "ScopeDataExport.csv", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       "CSV files (*.csv)|*.csv||", this);
    dialog.m_ofn.lpstrTitle = "Export Scope Data File";
    if (dialog.DoModal() != IDOK)
        return;
    // m_exporting is set for the length of the export, because OnCsvProgress pumps messages and
    // the window's buttons would otherwise run during it.
    m_exportProgress.Open("Export Scope Data", "Exporting scope data to csv file...", TRUE);
    m_exporting = 1;
    CString whyNot;
    const int result = CScopeCsvExport::Export(m_recording, m_settings, dialog.GetPathName(), this, &whyNot);
    m_exporting = 0;
    m_exportProgress.Close();
    // The export's result is one of done, cancelled or failed, with the reason for a failure in
    // whyNot.
    if (result == CScopeCsvExport::kDone)
        AfxEngineMessageBox("Scope data successfully exported.", "Oscilloscope", MB_OK);
    else if (result == CScopeCsvExport::kCancelled)
        AfxEngineMessageBox("Scope data export cancelled.", "Oscilloscope", MB_OK);
    else
        AfxEngineMessageBox("Could not export scope data to \"" + CRegularFile::ShowableName(dialog.GetPathName()) + "\" (" +
                                whyNot + ").",
                            "Oscilloscope", MB_OK | MB_ICONERROR);
}

bool CQvxScopeDlg::OnCsvProgress(int percent)
{
    // Pumping messages keeps the progress window responsive; a false return reports that its
    // cancel was pressed.
    m_exportProgress.SetProgress(percent);
    AfxPumpMessages();
    return !m_exportProgress.m_cancelled;
}

void CQvxScopeDlg::OnCaptureImage() { ExportWindowImage(this, this); }

void CQvxScopeDlg::BeginImageCapture(int, int, int, int, int forPrinting)
{
    // For printing, the screen colours are kept in m_screenScheme and replaced by black on white
    // with grey grids; EndImageCapture puts them back. m_printScheme also turns the key's
    // background white, and changing it makes RefreshPlotKey report a change.
    if (forPrinting) {
        m_screenScheme = TakeScheme();
        m_printScheme = 1;
        m_crPlotAreaBk = m_crFrameBk = m_crScaleAreaBk = m_crXScaleBk = m_crYScaleBk = RGB(255, 255, 255);
        m_crXScaleText = m_crYScaleText = m_crXLabelText = m_crYLabelText = RGB(0, 0, 0);
        m_crXMajorGrid = m_crYMajorGrid = RGB(160, 160, 160);
        m_crXMinorGrid = m_crYMinorGrid = RGB(220, 220, 220);
    }
    RedrawWindow();
}

void CQvxScopeDlg::EndImageCapture()
{
    if (m_printScheme) {
        m_printScheme = 0;
        PutScheme(m_screenScheme);
    }
    RedrawWindow();
}

CQvxScopeDlg::Scheme CQvxScopeDlg::TakeScheme() const
{
    // The braced list fills Scheme's fields by position, so its order must match the order of the
    // declaration and of PutScheme.
    return {m_crPlotAreaBk,  m_crFrameBk,     m_crScaleAreaBk, m_crXScaleBk,    m_crYScaleBk,   m_crXScaleText,
            m_crYScaleText,  m_crXLabelText,  m_crYLabelText,  m_crXMajorGrid,  m_crYMajorGrid, m_crXMinorGrid,
            m_crYMinorGrid};
}

void CQvxScopeDlg::PutScheme(const Scheme& s)
{
    m_crPlotAreaBk = s.plotArea, m_crFrameBk = s.frame, m_crScaleAreaBk = s.scaleArea;
    m_crXScaleBk = s.xScale, m_crYScaleBk = s.yScale, m_crXScaleText = s.xText, m_crYScaleText = s.yText;
    m_crXLabelText = s.xLabel, m_crYLabelText = s.yLabel, m_crXMajorGrid = s.xMajor, m_crYMajorGrid = s.yMajor;
    m_crXMinorGrid = s.xMinor, m_crYMinorGrid = s.yMinor;
}

void CQvxScopeDlg::OnAutoScaleButton()
{
    // With shrink 1 the range fits the data, narrowing as well as widening it.
    AutoScale(1);
    SaveSettingsInMonitorMode();
    Invalidate(FALSE);
}

void CQvxScopeDlg::OnLockAutoScale()
{
    // While the auto scale is locked, timer 1 runs AutoScale(0) and OnLButtonDown refuses drags.
    m_autoScaleLocked = !m_autoScaleLocked;
    UpdateTexts();
}

void CQvxScopeDlg::OnSetTimeRange()
{
    // XY mode edits the x range, with its ends accepted in either order. The time modes edit the
    // sweep width, after which the plot restarts looking back one span from its current right end.
    if (m_plotMode == 2) {
        CSetPlotAxisRangeDlg dialog(this);
        dialog.Title = "Set Scope X-Axis Range";
        dialog.Min = m_dXMin;
        dialog.Max = m_dXMax;
        if (dialog.DoModal() != IDOK)
            return;
        SetXRange(std::min(dialog.Min, dialog.Max), std::max(dialog.Min, dialog.Max));
    } else {
        CSetPlotTimeRangeDlg dialog(this);
        // The range as it was typed: the width the sweep shows is its ends' difference, which
        // for 0.3 reads 0.300000000000001.
        const double width = m_dXMax - m_dXMin;
        dialog.TimeRange = std::fabs(width - m_sweepRange) <= kMinSpan / 2 ? m_sweepRange : Quantised(width);
        if (dialog.DoModal() != IDOK)
            return;
        // A range of 0 is accepted by the dialog; the plot still needs a width.
        const double span = std::max(dialog.TimeRange, kMinSpan);
        m_sweepRange = span;
        ClearPlot();
        PlaceXWindow(m_dXMax - span, m_dXMax, false);
        if (ScopeMode() == kMonitoring)
            StartMonitorMode();
    }
    SaveSettingsInMonitorMode();
    Invalidate(FALSE);
}

void CQvxScopeDlg::OnSetYRange()
{
    CSetPlotAxisRangeDlg dialog(this);
    dialog.Title = "Set Scope Y-Axis Range";
    dialog.Min = m_dYMin;
    dialog.Max = m_dYMax;
    if (dialog.DoModal() != IDOK)
        return;
    SetYRange(std::min(dialog.Min, dialog.Max), std::max(dialog.Min, dialog.Max));
    SaveSettingsInMonitorMode();
    Invalidate(FALSE);
}

void CQvxScopeDlg::OnSettings()
{
    CancelRecordRequest();
    CScopeSettingSheet sheet(this, m_services);
    sheet.TakeFrom(*this);
    const bool ok = sheet.DoModal() == IDOK;
    m_lastActiveSettingsPage = sheet.LastPage;
    if (ok) {
        // The old mode and format are kept to see what the sheet changed: a new plot mode unlocks
        // the auto scale and applies the mode again, and a new time format lays the scales out
        // again.
        const short oldMode = m_plotMode;
        const int oldFormat = m_timeFormat;
        bool given = false;
        ChangeSettings([&] {
            sheet.GiveTo(*this);
            return true;
        }, given);
        // After an accepted sheet every source is resumed, and the queries restart below.
        m_sources.Lock();
        for (CScopeSourceData* source : m_sources)
            source->SuspendQuery = 0;
        m_sources.Unlock();
        ApplySettingsToPlot();
        if (m_plotMode != oldMode) {
            m_autoScaleLocked = 0;
            ApplyMode();
        }
        if (m_timeFormat != oldFormat)
            m_relayoutScales = 1;
        StartQueries();
        ApplyTraceAttributes();
    }
    // The settings are saved whether or not the sheet was accepted; the last active page is
    // recorded in both cases.
    SaveSettings("");
    Invalidate(FALSE);
    UpdateTexts();
}

namespace {
constexpr const char* kSettingsFilter = "Scope settings files (*.dat)|*.dat||";
}

void CQvxScopeDlg::OnLoadSettingsFile()
{
    CFileDialog dialog(TRUE, "dat", nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, kSettingsFilter, this);
    dialog.m_ofn.lpstrTitle = "Open Scope Settings File";
    if (dialog.DoModal() != IDOK)
        return;
    const CString chosen = dialog.GetPathName();
    // Loaded without becoming the current settings file.
    bool loaded = false;
    CString fault;
    // LoadSettings reports its reason in fault; an empty fault is shown as a file that does not
    // exist.
    ChangeSettings([&] { return LoadSettings(chosen, &fault) != FALSE; }, loaded);
    if (!loaded) {
        // A refused file is not offered again at the next save.
        CString text;
        text.Format("The scope settings file \"%s\" was not loaded: %s.\n\nThe oscilloscope goes on with the "
                    "settings it has.",
                    CRegularFile::ShowableName(chosen).GetString(),
                    fault.IsEmpty() ? "it does not exist" : fault.GetString());
        AfxEngineMessageBox(text, "Oscilloscope", MB_OK | MB_ICONERROR);
        return;
    }
    // Only a file that loaded becomes the save dialog's default name.
    m_lastSettingsFile = chosen;
    ApplySettingsToPlot();
    StartQueries();
    ApplyTraceAttributes();
    Invalidate(FALSE);
}

void CQvxScopeDlg::OnSaveSettingsFile()
{
    // The default name is the last settings file loaded or saved; the chosen path is remembered
    // even when the save fails.
    CFileDialog dialog(FALSE, "dat", m_lastSettingsFile.IsEmpty() ? "ScopeSettings.dat" : m_lastSettingsFile.GetString(),
                       OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kSettingsFilter, this);
    dialog.m_ofn.lpstrTitle = "Save Scope Settings File";
    if (dialog.DoModal() != IDOK)
        return;
    m_lastSettingsFile = dialog.GetPathName();
    CString why;
    if (SaveSettings(m_lastSettingsFile, &why)) {
        AfxEngineMessageBox("Scope settings saved.", "Oscilloscope", MB_OK);
        return;
    }
    CString text;
    text.Format("ERROR: Could not save scope settings to \"%s\" (%s).",
                CRegularFile::ShowableName(m_lastSettingsFile).GetString(), why.GetString());
    AfxEngineMessageBox(text, "Oscilloscope", MB_OK | MB_ICONERROR);
}

// ---- context menu, double-click ----

void CQvxScopeDlg::BuildContextMenu(CMenu& menu)
{
    menu.CreatePopupMenu();
    // While recording the menu stays empty, and OnContextMenu then shows nothing. The title item
    // is the menu's default, so it shows in bold.
    if (ScopeMode() == kRecording)
        return;
    menu.AppendMenu(MF_STRING, ID_SCOPE_TRACE_FIRST - 1, "Show Traces:");
    menu.SetDefaultItem(ID_SCOPE_TRACE_FIRST - 1);
    menu.AppendMenu(MF_SEPARATOR);
    CSingleLock lock(&m_traces.m_lock, TRUE);
    m_sources.Lock();
    for (int i = 0; i < m_traces.GetSize(); ++i) {
        CScopeSourceData* y = m_sources.FindById(m_traces[i].YSourceID, 0);
        if (!y || !y->Enabled)
            continue;
        const bool checked = m_traces[i].Enabled && !y->SuspendQuery;
        // Item IDs are ID_SCOPE_TRACE_FIRST plus the trace index, which OnContextCommand turns
        // back into an index. The check shows whether the trace is drawn, in the trace's colour.
        const UINT id = ID_SCOPE_TRACE_FIRST + i;
        menu.AppendMenu(MF_STRING | (checked ? MF_CHECKED : MF_UNCHECKED), id, y->GetLabel(0, 1, 1, 0));
        menu.SetCheckColour(id, MF_BYCOMMAND, m_traces[i].Color);
    }
    m_sources.Unlock();
    if (m_plotMode == 2) {
        menu.AppendMenu(MF_SEPARATOR);
        menu.AppendMenu(MF_STRING, ID_SCOPE_CLEAR_PLOT, "Clear Plot");
    }
}

void CQvxScopeDlg::OnContextCommand(UINT id)
{
    if (id == static_cast<UINT>(ID_SCOPE_CLEAR_PLOT)) {
        ClearPlot();
        return;
    }
    const int index = static_cast<int>(id) - ID_SCOPE_TRACE_FIRST;
    // The index is checked against kTraceCount, since OnCommand passes on every ID in the range.
    if (index < 0 || index >= kTraceCount)
        return;
    bool restart = false;
    {
        CSingleLock lock(&m_traces.m_lock, TRUE);
        CScopeTraceData& trace = m_traces[index];
        trace.Enabled = !trace.Enabled;
        m_sources.Lock();
        // Toggling a trace resumes both of its sources. A suspended Y source means its queries had
        // stopped, so they restart once the locks are released.
        for (int sourceId : {trace.YSourceID, trace.XSourceID})
            if (CScopeSourceData* source = m_sources.FindById(sourceId, 0)) {
                if (sourceId == trace.YSourceID && source->SuspendQuery)
                    restart = true;
                source->SuspendQuery = 0;
            }
        m_sources.Unlock();
    }
    ApplyTraceAttributes();
    SaveSettingsInMonitorMode();
    if (restart)
        StartQueries();
}

void CQvxScopeDlg::OnContextMenu(CWnd*, CPoint point)
{
    CMenu menu;
    BuildContextMenu(menu);
    if (menu.GetMenuItemCount() > 0)
        menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, this);
}

void CQvxScopeDlg::OnLButtonDblClk(UINT, CPoint point)
{
    // A double-click on the y scale band edits the Y range, and one on the x scale band edits the
    // time or X range.
    switch (BandAt(point)) {
    case kYBand: OnSetYRange(); break;
    case kXBand: OnSetTimeRange(); break;
    default: break;
    }
}

// The scale bands as drawn around the plot area, less the key's box, which lies below them.
CQvxScopeDlg::Band CQvxScopeDlg::BandAt(CPoint point) const
{
    const CRect area = m_pPlotArea ? m_pPlotArea->m_plotRect : CRect();
    if (area.IsRectEmpty())
        return kNoBand;
    const int innerLeft = m_bInnerMargins ? m_nInnerLeftMargin : 0;
    const int innerBottom = m_bInnerMargins ? m_nInnerBottomMargin : 0;
    // The +1s take in the plot area's bottom row and right column, which CRect leaves out, so the
    // bands meet the area's edges.
    const CRect yBand(area.left - innerLeft - m_nYScaleBandSize, area.top, area.left, area.bottom + 1);
    const CRect xBand(area.left, area.bottom + 1, area.right + 1, area.bottom + 1 + innerBottom + m_nXScaleBandSize);
    // The key is checked first, so a click inside its box is in no band.
    if (PlotKeyBox().PtInRect(point))
        return kNoBand;
    if (m_bYScaleBand && yBand.PtInRect(point))
        return kYBand;
    if (m_bXScaleBand && xBand.PtInRect(point))
        return kXBand;
    return kNoBand;
}

CRect CQvxScopeDlg::PlotKeyBox() const
{
    // The box spans the plot's width less 4 pixels at each side and ends 2 pixels above the plot's
    // bottom, with PlotKeyHeight above that; it is empty while the key is hidden or has no
    // entries.
    if (!m_showPlotKey || m_plotKey.empty())
        return CRect();
    const CRect whole = GetPlotRect();
    return CRect(whole.left + 4, whole.bottom - PlotKeyHeight(m_plotKey.size()), whole.right - 4, whole.bottom - 2);
}

// ---- read-outs and drags ----

bool CQvxScopeDlg::PointValue(CPoint point, double& x, double& y) const
{
    const CRect area = m_pPlotArea ? m_pPlotArea->m_plotRect : CRect();
    if (area.Width() <= 0 || area.Height() <= 0 || !area.PtInRect(point))
        return false;
    double left = m_dXMin;
    double right = m_dXMax;
    // In the time modes the range m_dXRangeStart..m_dXRangeEnd is used when it is set.
    if (m_plotMode != 2 && m_dXRangeEnd > m_dXRangeStart) {
        left = m_dXRangeStart;
        right = m_dXRangeEnd;
    }
    x = left + (point.x - area.left) * (right - left) / area.Width();
    // Y grows upward, so rows count down from the maximum; e.g. an area 200 pixels tall showing
    // -5..5 puts row 50 at 5 − 50 × 10 / 200 = 2.5.
    y = m_dYMax - (point.y - area.top) * (m_dYMax - m_dYMin) / area.Height();
    return true;
}

CString CQvxScopeDlg::FormatValue(double value, bool xAxis) const
{
    char text[kFormattedValSize];
    const CString& format = xAxis ? m_pScale->m_strXFormat : m_pScale->m_strYFormat;
    // One digit more than the scale shows.
    GetFormattedVal(value, format, (xAxis ? m_nXScaleDigits : m_nYScaleDigits) + 1, text);
    return text;
}

void CQvxScopeDlg::OnMouseMove(UINT flags, CPoint point)
{
    const CRect area = m_pPlotArea ? m_pPlotArea->m_plotRect : CRect();
    const char* xName = m_plotMode == 2 ? "X" : "t";
    CString text;
    double x = 0, y = 0;
    // A measure shows differences from the press point, with the time difference unsigned. Text is
    // cleared when no case applies.
    if (m_drag == kMeasure) {
        if (PointValue(point, x, y)) {
            const CString dx = m_plotMode == 2 ? FormatValue(x - m_dragX, true) : FormatValue(std::fabs(x - m_dragX), true);
            text.Format("d%s=[%s] dY=[%s]", xName, dx.GetString(), FormatValue(y - m_dragY, false).GetString());
        }
    } else if (m_drag == kPanY && area.Height() > 0) {
        // Dragging down raises both ends by the drag in data units, so the traces follow the
        // cursor down; dragging right lowers the x range, so they follow it right.
        const double shift = (point.y - m_dragFrom.y) * (m_dragMax - m_dragMin) / area.Height();
        SetYRange(m_dragMin + shift, m_dragMax + shift);
        Invalidate(FALSE);
        return;
    } else if (m_drag == kPanX && area.Width() > 0) {
        const double shift = (m_dragFrom.x - point.x) * (m_dragMax - m_dragMin) / area.Width();
        SetXRange(m_dragMin + shift, m_dragMax + shift);
        Invalidate(FALSE);
        return;
    } else if ((flags & MK_SHIFT) && PointValue(point, x, y)) {
        text.Format("%s=[%s] Y=[%s]", xName, FormatValue(x, true).GetString(), FormatValue(y, false).GetString());
    }
    SetItemText(IDC_SCOPE_READOUT, text);
}

void CQvxScopeDlg::OnLButtonDown(UINT flags, CPoint point)
{
    // Press priority: the y band pans Y, the x band pans X only in XY mode (the time modes keep
    // their sweep), Shift in the plot starts a measure, and Ctrl captures the mouse with nothing
    // moved. Capturing keeps moves coming when the cursor leaves the window.
    if (m_autoScaleLocked || m_drag != kNoDrag)
        return;
    const CRect area = m_pPlotArea ? m_pPlotArea->m_plotRect : CRect();
    if (area.IsRectEmpty())
        return;
    const bool control = (flags & MK_CONTROL) != 0;
    const Band band = BandAt(point);
    const bool yBand = band == kYBand;
    const bool xBand = band == kXBand;
    if (yBand) {
        m_drag = control ? kCaptureOnly : kPanY;
        m_dragMin = m_dYMin;
        m_dragMax = m_dYMax;
    } else if (xBand && m_plotMode == 2) {
        m_drag = control ? kCaptureOnly : kPanX;
        m_dragMin = m_dXMin;
        m_dragMax = m_dXMax;
    } else if (area.PtInRect(point) && (flags & MK_SHIFT)) {
        PointValue(point, m_dragX, m_dragY);
        m_drag = kMeasure;
    } else if (area.PtInRect(point) && control) {
        m_drag = kCaptureOnly;
    } else {
        return;
    }
    m_dragFrom = point;
    SetCapture();
}

void CQvxScopeDlg::OnLButtonUp(UINT, CPoint)
{
    if (m_drag == kNoDrag)
        return;
    // A pan is saved once on release, and only in monitoring.
    if ((m_drag == kPanY || m_drag == kPanX) && ScopeMode() == kMonitoring)
        SaveSettings("");
    m_drag = kNoDrag;
    ReleaseCapture();
}

// ---- list of open windows, closing ----

void CQvxScopeDlg::ResetQueryStages(int, int, int)
{
    // Outside playback the queries restart; in playback they are left as they are.
    if (ScopeMode() != kPlayback)
        StartQueries();
}

void CQvxScopeDlg::DetachFromUpdateList(int flags)
{
    (void)flags;
    // Detaching closes the scope through ClosePoll, whatever the flags.
    ClosePoll();
}

void CQvxScopeDlg::SerializeLayout(CArchive& ar, int version)
{
    // Storing saves the settings under "$$$", then copies each key and value of m_settings into
    // m_properties, which the base class writes; m_layoutWord and the placement follow. Loading
    // reads in the same order: base data, m_layoutWord, placement.
    if (ar.IsStoring()) {
        SaveSettings("$$$");
        m_properties.RemoveAll();
        for (const auto [key, value] : m_settings)
            m_properties.SetString(key, value);
        CGuiUpdateItem::SerializeLayout(ar, version);
        ar << m_layoutWord;
        CWindowPlacement placement;
        if (!placement.SaveToArchive(this, ar))
            throw CArchiveException(CArchiveException::genericException);
        return;
    }
    // On load the scope is shown, and created if need be, first; the layout's properties then
    // overwrite only keys that m_settings already has, and the merged set is loaded. A set that
    // fails is reported, and the scope keeps the settings it had.
    if (!ShowScope(TRUE, ""))
        throw CArchiveException(CArchiveException::genericException);
    CGuiUpdateItem::SerializeLayout(ar, version);
    // Only the settings the scope has are taken: a damaged record's stray keys
    // would otherwise stay in the settings file for good.
    SaveSettings("$$$");
    for (POSITION pos = m_properties.GetHeadPosition(); pos;) {
        const CDProperty* property = m_properties.GetNext(pos);
        if (m_settings.PLookup(property->m_name))
            m_settings.SetString(property->m_name, property->m_value);
    }
    CString fault;
    if (!LoadSettings("$$$", &fault)) {
        const CString text = "The oscilloscope's settings in the layout are damaged: " + fault +
                             ".\n\nThe oscilloscope keeps the settings it has.";
        AfxEngineMessageBox(text, "Oscilloscope", MB_OK | MB_ICONEXCLAMATION);
    }
    ApplySettingsToPlot();
    SaveSettings("");
    ar >> m_layoutWord;
    CWindowPlacement placement;
    if (!placement.LoadFromArchive(FALSE, this, ar, version, TRUE))
        throw CArchiveException(CArchiveException::endOfFile);
    StartQueries();
    ApplyTraceAttributes();
}

void CQvxScopeDlg::ClosePoll()
{
    // The recording is offered for saving before it is closed and its temporary file deleted, so
    // nothing is removed before the user has answered; the scope is hidden last.
    StopOfferingRecording("Save recorded data?");
    StopPlayback();
    {
        CSingleLock lock(&m_scopeLock, TRUE);
        m_scopeMode = kPlayback;
    }
    m_recording.Close();
    m_recording.DeleteTempFile();
    ShowScope(FALSE, nullptr);
}
