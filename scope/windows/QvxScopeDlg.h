// CQvxScopeDlg: the one oscilloscope window. It is the sampling engine
// (CScopeSampler) with a face: the plot is this window's CTrazel part, drawn
// on the GUI thread by timer 1 while the sampling thread adds points; the
// buttons, texts and playback slider follow the engine from timers 2 to 6.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <tuple>
#include <vector>

#include "controls/ModelessMsgDlg.h"
#include "controls/SaveWindowImageCB.h"
#include "controls/ShownTexts.h"
#include "framework/GuiUpdateItem.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/SliderCtrl.h"
#include "platform/ui/SplitButton.h"
#include "scope/ScopeCsvExport.h"
#include "scope/ScopeSampler.h"
#include "scope/windows/ScopeWindowServices.h"
#include "trazel/Trazel.h"

struct NMHDR;

class CQvxScopeDlg : public CDialog,
                     public CTrazel,
                     public CTrazelCallback,
                     public CSaveWindowImageCB,
                     public CGuiUpdateItem,
                     public CScopeSampler,
                     public CScopeCsvProgress {
public:
    // Without services the window asks the program (link services, parameter table).
    explicit CQvxScopeDlg(CScopeDriveServices* services = nullptr);
    ~CQvxScopeDlg() override;

    // 0 only when the window could not be made.
    int ShowScope(BOOL show, const char* settingsPath);
    void SetDataFolder(const char* folder);
    // The factory settings file the source catalogue reads ("kvfact.ini" beside the program).
    void SetFactorySettingsPath(const char* path) { m_windowServices.SetFactorySettingsPath(path); }
    int StartMonitoring();
    int StopMonitoring();
    // A backup, restore or report takes the drive link: the scope stops, and a
    // recording under way ends whole and is offered to be saved before the run.
    void StopForDriveRun();
    void ApplyMode();
    void ClosePoll();

    // Controls (public so that scripts and tests reach them as the buttons do).
    void OnRecordButton();
    void OnPauseButton();
    void OnMonitorButton();
    void OnLoadFile();
    void OnExportCsv();
    void OnCaptureImage();
    void OnAutoScaleButton();
    void OnLockAutoScale();
    void OnSetTimeRange();
    void OnSetYRange();
    void OnSettings();

    // Plot handling.
    void AutoScale(int shrink);
    void RebuildTraces();
    void ApplyTraceAttributes();
    void PlaceXWindow(double start, double end, bool restartClock);
    void SetXRange(double minimum, double maximum);
    void SetYRange(double minimum, double maximum);
    void LayoutScales();
    // Zooms: a step of 0 or less doubles the span.
    void ZoomY(int step);
    void ZoomTime(int step);
    void ApplySettingsToPlot();
    CRect GetPlotRect() const;

    // Texts the window shows (timer 2).
    CString StatusText() const;
    CString TimeText(double seconds) const;
    static CString FormatTime(double seconds, int timeFormat);
    // The major step and its minor divisions for a span and a division limit.
    static double ScaleStep(double span, double divisionLimit, int& minorDivisions, int& decimals);
    // The menu the right button shows; empty in recording mode.
    void BuildContextMenu(CMenu& menu);
    void OnContextCommand(UINT id);

    void UpdateTexts();
    int GetPauseRequest() const { return m_pauseRequest; }
    // A step test starts: a monitoring scope starts a new sweep at its left edge,
    // as Restart does, also one holding the last test; a scope the user paused,
    // or one recording, is left as it is.
    void RestartSweep();
    // The test the last restarted sweep began has ended: that sweep runs on until
    // what it shows has come to rest, widening if it must, then holds the test and
    // its settling across the whole plot until the user resumes monitoring.
    void HoldSweepOnceSettled();
    int IsAutoScaleLocked() const { return m_autoScaleLocked; }
    void OnHScroll(UINT code, UINT position, CWnd* bar);
    CSliderCtrl& GetSlider() { return m_slider; }
    CSplitButton& GetSettingsSplit() { return m_settingsSplit; }
    void OnLoadSettingsFile();
    void OnSaveSettingsFile();

    // CTrazelCallback
    double TZCB_GetPlotTime() override;
    int TZCB_DrawExtraNonPlotArea(CDC* dc, CRect wholeRect) override;
    // CScopeCsvProgress: the export's progress window, which pumps messages so its Cancel is heard.
    bool OnCsvProgress(int percent) override;
    CModelessMsgDlg& GetExportProgress() { return m_exportProgress; }
    // CSaveWindowImageCB
    void BeginImageCapture(int x, int y, int width, int height, int forPrinting) override;
    void EndImageCapture() override;
    // CGuiUpdateItem: the sampling thread takes the responses, not the update cycle.
    CString GetItemName() const override { return "Oscilloscope"; }
    // The name layout files and the window list know the one oscilloscope by.
    CString GetGuiName() const override { return "CQvxScopeDlg"; }
    CWnd* GetWnd() override { return this; }
    void DeleteItem() override {}
    void UpdateCycle() override {}
    void ProcessResponses() override {}
    void ResetQueryStages(int stage1, int stage2, int stage3) override;
    void DetachFromUpdateList(int flags) override;
    // The layout file's record: every setting as a property, a word kept for the file, the placement.
    void SerializeLayout(CArchive& ar, int version) override;

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnOK() override {}
    void OnCancel() override
    {
        if (!m_exporting)
            ClosePoll();
    }
    void OnTimer(UINT_PTR id);
    void OnDestroy();
    void OnPaint();
    BOOL OnEraseBkgnd(CDC* dc);
    void OnSize(UINT type, int cx, int cy);
    void OnContextMenu(CWnd* wnd, CPoint point);
    void OnLButtonDblClk(UINT flags, CPoint point);
    HBRUSH OnCtlColor(CDC* dc, CWnd* child, UINT type);
    void OnGetMinMaxInfo(MINMAXINFO* info);
    void OnMouseMove(UINT flags, CPoint point);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    enum Band { kNoBand, kXBand, kYBand };
    // The scale band under a client point.
    Band BandAt(CPoint point) const;
    // The plot key's box; empty while no key is shown.
    CRect PlotKeyBox() const;
    // The plot values under a client point; false outside the plot area.
    bool PointValue(CPoint point, double& x, double& y) const;
    CString FormatValue(double value, bool xAxis) const;

    static constexpr double kMinSpan = 0.0003;
    static constexpr int kRangeDecimals = 4;

protected:
    void PlotSample(int sourceId, double time, double value) override;
    void ClearPlot() override;
    void OnMonitorModeStarted() override;
    void AutoScaleIfLocked() override;
    void OnRecordRequested() override;

    DECLARE_MESSAGE_MAP()

private:
    void OnTimer1();
    void HoldAtEndOfData();
    void OnTimer4();
    LRESULT OnPostedRecordRequest(WPARAM, LPARAM);
    void HandleTraceError();
    void CheckRecordSize();
    void UpdateButtonTexts();
    void UpdateStatusTexts();
    void UpdateSlider();
    // Paused monitoring: the slider moves the frozen plot time through the
    // samples the traces still hold, from the oldest to the newest.
    bool IsMonitoringPaused() const;
    bool HeldTimeSpan(double& first, double& last);
    void FreezeAt(double sampleTime);
    // Sets a text the window alone writes, only when it differs from the one it last set.
    void SetItemText(int id, const CString& text);
    struct PlotKeyEntry {
        COLORREF colour;
        CString label;
        int error;
        bool operator==(const PlotKeyEntry&) const = default;
    };
    std::vector<PlotKeyEntry> PlotKeyEntries();
    CString KeyLabel(const CScopeSourceData& source);
    // Takes the key's entries now; true when they differ from the ones drawn.
    bool RefreshPlotKey();
    // Margins and scales the next drawing needs.
    void PreparePlot();
    void InvalidatePlotChanges();
    void DrawPlotKey(CDC* dc);
    int SaveDataFile();
    void OfferToSaveRecording(const char* question, UINT type);
    void OfferStoppedRecording(BOOL written, const char* question);
    void StopOfferingRecording(const char* question);
    void RefuseRecordingStart();
    void SaveSettingsInMonitorMode();
    void RememberControlPlaces();
    void KeepControlsAtBottom(int cy);
    void StretchSlider(int cx);
    // The readout spans to the right edge, as the slider does, so it is never cut by it.
    void StretchReadout(int cx);
    int ScopeMode() const;

    CScopeWindowServices m_windowServices;
    CModelessMsgDlg m_exportProgress;
    int m_exporting = 0;  // the export pumps messages: the window's own commands wait for its end
    CSliderCtrl m_slider;
    CSplitButton m_settingsSplit;
    CString m_lastSettingsFile;
    int m_pauseRequest = 0;
    // The display time a pause freezes at: the right edge of the sweep it waits for.
    double m_pauseEdge = 0.0;
    double m_heldEdge = 0.0;  // where the pause froze the plot: the slider moves no later
    double SweepEdge(double displayTime) const;
    // How far the plot's time runs behind the display clock.
    double DisplayLag() const;
    void FreezeMonitorAt(double edge);
    // The sweep a step test began: running with the test, watched after its end, held.
    enum TestSweep { kNoTestSweep, kTestRunning, kTestSettling, kTestHeld };
    int m_testSweep = kNoTestSweep;
    double m_testEnd = 0.0;         // the plot's time when the test ended
    double m_testSweepWidth = 0.0;  // the sweep's width then
    void WatchTestSettling();
    bool ShownAtRest(double from, double to);
    void WidenTestSweep();
    void HoldTestSweep(double displayTime);
    void RequestPauseAt(double edge);
    int m_autoScaleLocked = 0;
    int m_relayoutScales = 1;
    int m_blink = 0;
    int m_timerBusy = 0;
    int m_painting = 0;
    std::atomic<double> m_lastPlottedTime{0.0};
    // One pixel column's time, set by the GUI thread and read by the sampling thread.
    std::atomic<double> m_pixelSeconds{0.0};
    int m_printScheme = 0;
    std::vector<PlotKeyEntry> m_plotKey;
    using LabelInputs = std::tuple<int, CString, CString, double, double>;  // drive, description, command, scale, offset
    std::map<int, std::pair<LabelInputs, CString>> m_keyLabels;            // by source id
    int m_plotKeyScheme = 0;
    CRect m_paintRect;  // the part of the plot being painted
    // The screen's colours, kept while an image is taken in the print scheme.
    struct Scheme {
        COLORREF plotArea, frame, scaleArea, xScale, yScale, xText, yText, xLabel, yLabel, xMajor, yMajor, xMinor,
            yMinor;
    };
    Scheme TakeScheme() const;
    void PutScheme(const Scheme& scheme);
    Scheme m_screenScheme{};
    int m_controlsTop = 0;
    int m_clientHeight = 0;
    int m_buttonsRight = 0;  // the right edge of the rightmost button, the Settings arrow included
    COLORREF m_recordTimeColour = 0x808080;
    CShownTexts m_shownTexts;
    CHPTimer m_unusedClock;
    int m_layoutWord = 0;
    enum Drag { kNoDrag, kMeasure, kPanY, kPanX, kCaptureOnly };
    int m_drag = kNoDrag;
    CPoint m_dragFrom;
    double m_dragX = 0.0;
    double m_dragY = 0.0;
    double m_dragMin = 0.0;
    double m_dragMax = 0.0;
    // The time of each trace's newest point, kept under the trace table's lock by the sampling thread.
    double m_lastPointTime[CScopeTraceDataArray::kTraceCount];
    void ForgetLastPoints();
    // Settings the sampling thread reads change only while it rests.
    void ChangeSettings(const std::function<bool()>& change, bool& changed);
};
