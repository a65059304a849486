// The oscilloscope window on the demo link, used as a user would: monitoring
// shows the drive's signals, a recording is saved and played back, and the
// controls change the plot's ranges.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "ScopeWindowFixture.h"
#include "platform/core/Archive.h"
#include "platform/core/File.h"
#include "platform/core/SingleLock.h"
#include "platform/core/SpecialFolders.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/Menu.h"
#include "platform/ui/UserInput.h"
#include "resources/ids/QvxScopeIds.h"
#include "resources/ids/SetPlotRangeIds.h"
#include "scope/DIniFile.h"
#include "testing/WindowPixels.h"
#include "testing/WindowShot.h"
#include "trazel/ScopeLook.h"

namespace {

TEST_F(ScopeWindowTest, MonitoringPlotsTheDrivesSignalsAndShowsItsState)
{
    EnableDrive1();
    Assign(0, 1, "SVC");
    Assign(1, 1, "PSC");
    Assign(2, 2, "SIC");
    ASSERT_EQ(m_scope.ShowScope(TRUE, ""), 1);
    EXPECT_TRUE(m_scope.IsWindowVisible());
    EXPECT_EQ(Mode(), CScopeSampler::kMonitoring);
    m_scope.SetYRange(-120000, 120000);
    ASSERT_TRUE(AfxPumpMessagesUntil([&] { return TraceHasPoints(0) && TraceHasPoints(1) && TraceHasPoints(2); },
                                     10000));
    ASSERT_TRUE(AfxPumpMessagesUntil([&] { return Text(IDC_SCOPE_STATUS) == " Monitoring..."; }, 5000));
    EXPECT_EQ(Text(IDC_SCOPE_STATUS_CAPTION), "Scope status:");
    EXPECT_EQ(Text(IDC_SCOPE_RECORD), "Record");
    EXPECT_EQ(Text(IDC_SCOPE_PAUSE), "Pause");
    EXPECT_EQ(Text(IDC_SCOPE_RECORD_TIME), " N/A");
    EXPECT_EQ(Text(IDC_SCOPE_RANGE_CAPTION), "Time range:");
    // A velocity step moves drive 1: SVC goes from 0 to the command.
    m_enabler.SendCommand(1, static_cast<WORD>(MnemonicToCode("C")), 3000);
    double x0, x1, y0, y1;
    ASSERT_TRUE(AfxPumpMessagesUntil(
        [&] { return m_scope.GetTraceMinMax(0, x0, x1, y0, y1) && y1 - y0 > 1000; }, 10000));
    EXPECT_LE(y1, 3000);
    EXPECT_GE(y0, 0);
    AfxPumpMessagesUntil([] { return false; }, 300);
    Screenshot(&m_scope, "scope-monitoring");

    // Hiding stops every timer and the sampler; showing again starts them.
    m_scope.ShowScope(FALSE, nullptr);
    EXPECT_FALSE(m_scope.IsWindowVisible());
    EXPECT_EQ(m_scope.GetSamplerState(), CScopeSampler::kSamplerStopped);
    ASSERT_EQ(m_scope.ShowScope(TRUE, ""), 1);
    EXPECT_TRUE(AfxPumpMessagesUntil([&] { return Text(IDC_SCOPE_STATUS) == " Monitoring..."; }, 10000));
}

TEST_F(ScopeWindowTest, ARecordingIsSavedAndPlayedBack)
{
    EnableDrive1();
    Assign(0, 1, "SVC");
    ASSERT_EQ(m_scope.ShowScope(TRUE, ""), 1);
    ASSERT_TRUE(AfxPumpMessagesUntil([&] { return TraceHasPoints(0); }, 10000));

    kvtest::Click(m_scope.GetDlgItem(IDC_SCOPE_RECORD));
    ASSERT_TRUE(AfxPumpMessagesUntil([&] { return Mode() == CScopeSampler::kRecording; }, 5000));
    ASSERT_TRUE(AfxPumpMessagesUntil([&] { return Text(IDC_SCOPE_STATUS_CAPTION) == "Playback time:"; }, 5000));
    EXPECT_EQ(Text(IDC_SCOPE_RECORD), "Stop && Save");
    ASSERT_TRUE(AfxPumpMessagesUntil([&] { return m_scope.m_recordingClock.GetElapsedSeconds() > 1.2; }, 10000));
    ASSERT_TRUE(AfxPumpMessagesUntil([&] { return TraceHasPoints(0); }, 5000)) << "drawn back from the recording";
    EXPECT_NE(Text(IDC_SCOPE_RECORD_TIME), " N/A");

    // Stop && Save: "Save recording?" Yes, then the file dialog.
    const std::string saved = m_engine.m_home.File("run.qsd");
    AfxTakeScriptedMessageLog();
    AfxQueueScriptedAnswer(IDYES);
    kvtest::QueueFileDialogAnswer(saved.c_str());
    kvtest::Click(m_scope.GetDlgItem(IDC_SCOPE_RECORD));
    ASSERT_TRUE(AfxPumpMessagesUntil([&] { return Mode() == CScopeSampler::kMonitoring; }, 10000));
    const std::vector<CString> boxes = AfxTakeScriptedMessageLog();
    ASSERT_GE(boxes.size(), 2u);
    EXPECT_NE(boxes[0].Find("Save recording?"), -1) << boxes[0];
    EXPECT_NE(boxes[1].Find("Scope data successfully saved."), -1) << boxes[1];
    ASSERT_TRUE(std::filesystem::exists(saved));
    const CString documents = AfxGetSpecialFolder(CSIDL_PERSONAL) + "/Korvane/";
    EXPECT_EQ(documents, kvtest::LastFileDialogFolder()) << "saved where the user's other files are offered";

    // Load File plays it back.
    kvtest::QueueFileDialogAnswer(saved.c_str());
    kvtest::Click(m_scope.GetDlgItem(IDC_SCOPE_LOAD_FILE));
    EXPECT_EQ(documents, kvtest::LastFileDialogFolder());
    EXPECT_EQ(Mode(), CScopeSampler::kPlayback);
    double first = 0, last = 0;
    ASSERT_TRUE(m_scope.m_recording.GetTimeSpan(first, last));
    EXPECT_GT(last - first, 1.0);
    ASSERT_TRUE(AfxPumpMessagesUntil([&] { return TraceHasPoints(0); }, 10000)) << "played back";
    ASSERT_TRUE(AfxPumpMessagesUntil([&] { return Text(IDC_SCOPE_STATUS_CAPTION) == "Playback time:"; }, 5000));
    // Playback reaches the end and pauses; Pause then reads Resume.
    ASSERT_TRUE(AfxPumpMessagesUntil([&] { return m_scope.GetPauseRequest() == 2; }, 15000));
    ASSERT_TRUE(AfxPumpMessagesUntil([&] { return Text(IDC_SCOPE_PAUSE) == "Resume"; }, 5000));
    // Seeking with the slider moves the display clock to that share of the recording.
    kvtest::DragSlider(m_scope.GetSlider(), 500);
    EXPECT_NEAR(m_scope.m_displayClock.GetElapsedSeconds(), first + (last - first) / 2, 0.05);

    // Export needs playback: here it runs and writes the CSV.
    const std::string csv = m_engine.m_home.File("run.csv");
    kvtest::QueueFileDialogAnswer(csv.c_str());
    kvtest::Click(m_scope.GetDlgItem(IDC_SCOPE_EXPORT_CSV));
    EXPECT_TRUE(std::filesystem::exists(csv));

    // Monitor leaves playback with the window's own settings, and the end of
    // the playback does not hold the live sweep.
    ASSERT_TRUE(AfxPumpMessagesUntil([&] { return m_scope.GetPauseRequest() == 2; }, 15000));
    kvtest::Click(m_scope.GetDlgItem(IDC_SCOPE_MONITOR));
    EXPECT_EQ(Mode(), CScopeSampler::kMonitoring);
    EXPECT_EQ(m_scope.GetPauseRequest(), 0);
    EXPECT_TRUE(AfxPumpMessagesUntil(
        [&] { return Text(IDC_SCOPE_STATUS) == " Monitoring..." && Text(IDC_SCOPE_PAUSE) == "Pause"; }, 10000));
    AfxTakeScriptedMessageLog();
    kvtest::Click(m_scope.GetDlgItem(IDC_SCOPE_EXPORT_CSV));
    const std::vector<CString> refused = AfxTakeScriptedMessageLog();
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_NE(refused[0].Find("You must load a playback file before you can export."), -1);
}

// Played to its end, the view holds the recording's last stretch: the time
// window covers the newest samples, the plot time stops on the last one and
// the status shows that time.
TEST_F(ScopeWindowTest, PlaybackPlayedToItsEndKeepsItsLastSamplesInView)
{
    EnableDrive1();
    Assign(0, 1, "SVC");
    ASSERT_EQ(m_scope.ShowScope(TRUE, ""), 1);
    ASSERT_TRUE(AfxPumpMessagesUntil([&] { return TraceHasPoints(0); }, 10000));
    kvtest::Click(m_scope.GetDlgItem(IDC_SCOPE_RECORD));
    ASSERT_TRUE(AfxPumpMessagesUntil([&] { return Mode() == CScopeSampler::kRecording; }, 5000));
    ASSERT_TRUE(AfxPumpMessagesUntil([&] { return m_scope.m_recordingClock.GetElapsedSeconds() > 1.5; }, 10000));
    const std::string saved = m_engine.m_home.File("end.qsd");
    AfxQueueScriptedAnswer(IDYES);
    kvtest::QueueFileDialogAnswer(saved.c_str());
    kvtest::Click(m_scope.GetDlgItem(IDC_SCOPE_RECORD));
    ASSERT_TRUE(AfxPumpMessagesUntil([&] { return Mode() == CScopeSampler::kMonitoring; }, 10000));
    AfxTakeScriptedMessageLog();

    kvtest::QueueFileDialogAnswer(saved.c_str());
    kvtest::Click(m_scope.GetDlgItem(IDC_SCOPE_LOAD_FILE));
    ASSERT_EQ(Mode(), CScopeSampler::kPlayback);
    double first = 0, last = 0;
    ASSERT_TRUE(m_scope.m_recording.GetTimeSpan(first, last));
    ASSERT_TRUE(AfxPumpMessagesUntil([&] { return m_scope.GetPauseRequest() == 2; }, 15000));
    m_scope.SetYRange(-15000, 15000);  // SVC swings ±12000
    AfxPumpMessagesUntil([] { return false; }, 300);  // a few plot ticks at the end
    Screenshot(&m_scope, "scope-playback-end");

    EXPECT_NEAR(m_scope.TZCB_GetPlotTime(), last, 0.01);
    double x0, x1, y0, y1;
    ASSERT_TRUE(m_scope.GetTraceMinMax(0, x0, x1, y0, y1));
    EXPECT_GT(x1, last - 0.1) << "the newest samples are plotted";
    EXPECT_LE(m_scope.m_dXRangeStart, x1 - 0.5) << "the window shows the stretch before the end";
    EXPECT_GE(m_scope.m_dXRangeEnd, x1);
    EXPECT_GT(m_scope.m_dXRangeEnd - m_scope.m_dXRangeStart, 0.5);
    const CString shown = " " + CQvxScopeDlg::FormatTime(last, m_scope.m_timeFormat) + " ";
    EXPECT_TRUE(AfxPumpMessagesUntil([&] { return Text(IDC_SCOPE_STATUS) == shown; }, 5000))
        << Text(IDC_SCOPE_STATUS) << " for a recording ending at " << last;
    // Resuming at the end changes nothing: there is no more data.
    kvtest::Click(m_scope.GetDlgItem(IDC_SCOPE_PAUSE));
    ASSERT_TRUE(AfxPumpMessagesUntil([&] { return m_scope.GetPauseRequest() == 2; }, 5000));
    EXPECT_NEAR(m_scope.TZCB_GetPlotTime(), last, 0.01);
}

TEST_F(ScopeWindowTest, ADamagedFileIsRefusedAndNothingChanges)
{
    EnableDrive1();
    Assign(0, 1, "SVC");
    ASSERT_EQ(m_scope.ShowScope(TRUE, ""), 1);
    const std::string bad = m_engine.m_home.File("bad.qsd");
    m_engine.m_home.Write("bad.qsd", std::string(40, '\x01'));
    kvtest::QueueFileDialogAnswer(bad.c_str());
    AfxTakeScriptedMessageLog();
    kvtest::Click(m_scope.GetDlgItem(IDC_SCOPE_LOAD_FILE));
    const std::vector<CString> boxes = AfxTakeScriptedMessageLog();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].Find(("Could not open scope data. \"" + bad + "\" is damaged or is not scope data.").c_str()), -1);
    EXPECT_EQ(Mode(), CScopeSampler::kMonitoring);
    // Monitoring goes on: new samples still arrive.
    auto latest = [&] {
        CSingleLock lock(&m_scope.m_scopeLock, TRUE);
        return m_scope.m_latestDataTime;
    };
    const double before = latest();
    EXPECT_TRUE(AfxPumpMessagesUntil([&] { return latest() > before + 0.2; }, 10000));
}

TEST_F(ScopeWindowTest, PauseFreezesTheSweepAtItsRightEdgeAndRestartClears)
{
    ASSERT_EQ(m_scope.ShowScope(TRUE, ""), 1);
    kvtest::Click(m_scope.GetDlgItem(IDC_SCOPE_PAUSE));
    EXPECT_EQ(m_scope.GetPauseRequest(), 1);
    EXPECT_EQ(Text(IDC_SCOPE_PAUSE), "Restart");
    // The sweep reaches the right edge: the plot time, the display's delay behind, stops just short of it.
    const double delay = m_scope.m_nDisplayDelayMs / 1000.0;
    m_scope.m_displayClock.Restart(m_scope.m_dXMax + 0.5);
    EXPECT_DOUBLE_EQ(m_scope.TZCB_GetPlotTime(), m_scope.m_dXMax + delay - 0.001);
    EXPECT_EQ(m_scope.GetPauseRequest(), 2);
    EXPECT_EQ(m_scope.m_monitoringState, 2);
    EXPECT_DOUBLE_EQ(m_scope.TZCB_GetPlotTime(), m_scope.m_dXMax + delay - 0.001) << "frozen";
    kvtest::Click(m_scope.GetDlgItem(IDC_SCOPE_PAUSE));
    EXPECT_EQ(m_scope.GetPauseRequest(), 0);
    EXPECT_EQ(m_scope.m_monitoringState, 0) << "a new sweep waits for its first sample";
    EXPECT_EQ(Text(IDC_SCOPE_PAUSE), "Pause");
}

// Monitored for longer than one sweep, Pause freezes the sweep being drawn at its
// right edge, and Auto Scale then fits the traces that sweep shows.
TEST_F(ScopeWindowTest, PauseAfterSeveralSweepsKeepsTheTracesOnTheScreen)
{
    ASSERT_NO_FATAL_FAILURE(MonitorOnOneSecondSweeps());
    ASSERT_TRUE(AfxPumpMessagesUntil([&] { return m_scope.m_displayClock.GetElapsedSeconds() > 2.5; }, 10000));
    kvtest::Click(m_scope.GetDlgItem(IDC_SCOPE_PAUSE));
    ASSERT_TRUE(AfxPumpMessagesUntil([&] { return m_scope.GetPauseRequest() == 2; }, 5000));
    EXPECT_GT(m_scope.m_displayClock.GetElapsedSeconds(), 2.5) << "the clock stays in the sweep it froze";
    kvtest::Click(m_scope.GetDlgItem(IDC_SCOPE_AUTO_SCALE));
    m_scope.RedrawWindow();
    AfxPumpMessages();
    EXPECT_GE(m_scope.m_dXRangeStart, 2.0);
    CBitmap image;
    Render(m_scope, image);
    const CRect area = m_scope.m_pPlotArea->m_plotRect;
    const COLORREF colour = m_scope.m_traces[0].Color;
    int ink = 0;
    for (int x = area.left; x < area.right; ++x)
        for (int y = area.top; y < area.bottom; ++y)
            ink += Near(image.GetPixel(x, y), colour, 30);
    EXPECT_GT(ink, area.Width() / 2) << "the paused sweep shows its trace";
}

// A step test on drive 1's velocity, on one-second sweeps: its sweep, asked to
// hold as the test ends, runs on until the response has come to rest, widening
// rather than wiping the test as the rest comes after the second, then holds
// the test from its start to the rest across the whole plot until Restart, which
// sets the second again.
TEST_F(ScopeWindowTest, AnEndedTestsSweepRunsOnToTheRestAndHoldsItWhole)
{
    EnableDrive1();
    Assign(0, 1, "SVS");
    Assign(1, 1, "SVC");
    ASSERT_EQ(m_scope.ShowScope(TRUE, ""), 1);
    SetTimeRange("1");
    m_scope.SetYRange(-1000, 3000);
    ASSERT_TRUE(AfxPumpMessagesUntil([&] { return Text(IDC_SCOPE_STATUS) == " Monitoring..."; }, 10000));
    m_scope.RestartSweep();
    const WORD command = static_cast<WORD>(MnemonicToCode("C"));
    m_enabler.SendCommand(1, command, 2000);
    ASSERT_TRUE(AfxPumpMessagesUntil([&] { return m_scope.m_pPlotArea->m_dCurrentTime > 0.7; }, 10000));
    m_enabler.SendCommand(1, command, 0);
    m_scope.HoldSweepOnceSettled();
    double laterSweep = 0;
    ASSERT_TRUE(AfxPumpMessagesUntil([&] {
        laterSweep = std::max(laterSweep, m_scope.m_dXRangeStart);
        return m_scope.GetPauseRequest() == 2;
    }, 10000));
    m_scope.RedrawWindow();
    AfxPumpMessages();
    EXPECT_EQ(laterSweep, 0.0) << "no sweep after the test's";
    EXPECT_EQ(m_scope.m_dXRangeStart, 0.0);
    EXPECT_GT(m_scope.m_dXRangeEnd, 1.0) << "widened past the second the test and its settling outlast";
    // The step on the left, the response at rest on the right.
    CBitmap image;
    Render(m_scope, image);
    Screenshot(&m_scope, "scope-test-held");
    const CRect area = m_scope.m_pPlotArea->m_plotRect;
    const auto row = [&](double value) {
        return area.bottom - static_cast<int>((value - m_scope.m_dYMin) / (m_scope.m_dYMax - m_scope.m_dYMin) * area.Height());
    };
    int highest = area.bottom, farthest = 0, rightmost = area.left;
    for (int x = area.left; x < area.right; ++x)
        for (int y = area.top; y < area.bottom; ++y) {
            if (!Near(image.GetPixel(x, y), m_scope.m_traces[1].Color, 30))
                continue;
            highest = std::min(highest, y);
            if (x >= area.right - area.Width() / 10) {
                farthest = std::max(farthest, std::abs(y - row(0)));
                rightmost = std::max(rightmost, x);
            }
        }
    EXPECT_LT(highest, row(1500)) << "the step";
    EXPECT_LE(farthest, row(-40) - row(0) + 2) << "at rest at the right, not at the turn of a swing";
    EXPECT_GE(rightmost, area.right - area.Width() / 50);

    const double held = m_scope.m_dXRangeEnd;
    AfxPumpMessagesUntil([] { return false; }, 1500);
    m_scope.RedrawWindow();
    AfxPumpMessages();
    EXPECT_EQ(m_scope.GetPauseRequest(), 2) << "held while the user reads it";
    EXPECT_EQ(m_scope.m_dXRangeEnd, held);
    kvtest::Click(m_scope.GetDlgItem(IDC_SCOPE_PAUSE));
    EXPECT_EQ(m_scope.GetPauseRequest(), 0);
    EXPECT_DOUBLE_EQ(m_scope.m_dXMax - m_scope.m_dXMin, 1.0) << "the time range set";
}

// The next test's start gives a test's hold up for a new sweep; a pause of the
// user's stands through a test's start and end, and an end asks nothing of a
// sweep no test began.
TEST_F(ScopeWindowTest, AHoldGivesWayToTheNextTestAndTheUsersPauseStands)
{
    ASSERT_NO_FATAL_FAILURE(MonitorOnOneSecondSweeps());
    ASSERT_TRUE(AfxPumpMessagesUntil([&] { return Text(IDC_SCOPE_STATUS) == " Monitoring..."; }, 10000));
    m_scope.RestartSweep();
    m_scope.HoldSweepOnceSettled();
    ASSERT_TRUE(AfxPumpMessagesUntil([&] { return m_scope.GetPauseRequest() == 2; }, 10000)) << "a still drive rests at once";
    m_scope.RestartSweep();
    EXPECT_EQ(m_scope.GetPauseRequest(), 0);
    // Whether the sampling thread has stored the new sweep's first sample yet is its own affair.
    EXPECT_DOUBLE_EQ(m_scope.m_dXMax - m_scope.m_dXMin, 1.0);

    // Read under the scope's lock: the sampling thread sets it.
    ASSERT_TRUE(AfxPumpMessagesUntil(
        [&] {
            CSingleLock lock(&m_scope.m_scopeLock, TRUE);
            return m_scope.m_monitoringState == 1;
        },
        5000));
    m_scope.HoldSweepOnceSettled();
    kvtest::Click(m_scope.GetDlgItem(IDC_SCOPE_PAUSE));
    m_scope.RestartSweep();
    EXPECT_EQ(m_scope.m_monitoringState, 1) << "no new sweep";
    m_scope.HoldSweepOnceSettled();
    EXPECT_EQ(m_scope.GetPauseRequest(), 1) << "the user's pause";
    EXPECT_EQ(Text(IDC_SCOPE_PAUSE), "Restart");
    ASSERT_TRUE(AfxPumpMessagesUntil([&] { return m_scope.GetPauseRequest() == 2; }, 5000));
    const double shown = m_scope.m_displayClock.GetElapsedSeconds() - m_scope.m_nDisplayDelayMs / 1000.0;
    EXPECT_NEAR(shown, std::round(shown), 1e-6) << "frozen at the sweep's edge, where the user's pause waits";
    EXPECT_DOUBLE_EQ(m_scope.m_dXMax - m_scope.m_dXMin, 1.0);

    kvtest::Click(m_scope.GetDlgItem(IDC_SCOPE_PAUSE));
    m_scope.HoldSweepOnceSettled();
    AfxPumpMessagesUntil([] { return false; }, 500);
    EXPECT_EQ(m_scope.GetPauseRequest(), 0) << "no test began this sweep";
}

// Paused after several sweeps, the slider moves through what the traces still
// hold: back to an earlier sweep with its trace, and forward to the one frozen,
// not past it.
TEST_F(ScopeWindowTest, APausedMonitorsSliderMovesThroughTheHeldSweeps)
{
    ASSERT_NO_FATAL_FAILURE(MonitorOnOneSecondSweeps());
    EXPECT_FALSE(m_scope.GetSlider().IsWindowEnabled()) << "monitoring, nothing to move through";
    ASSERT_TRUE(AfxPumpMessagesUntil([&] { return m_scope.m_displayClock.GetElapsedSeconds() > 2.5; }, 10000));
    kvtest::Click(m_scope.GetDlgItem(IDC_SCOPE_PAUSE));
    ASSERT_TRUE(AfxPumpMessagesUntil([&] { return m_scope.GetPauseRequest() == 2; }, 5000));
    ASSERT_TRUE(AfxPumpMessagesUntil([&] { return m_scope.GetSlider().IsWindowEnabled() != 0; }, 5000));
    kvtest::Click(m_scope.GetDlgItem(IDC_SCOPE_AUTO_SCALE));
    const auto shownSweep = [&] {
        m_scope.RedrawWindow();
        AfxPumpMessages();
        return m_scope.m_dXRangeStart;
    };
    const auto ink = [&] {
        CBitmap image;
        Render(m_scope, image);
        const CRect area = m_scope.m_pPlotArea->m_plotRect;
        int count = 0;
        for (int x = area.left; x < area.right; ++x)
            for (int y = area.top; y < area.bottom; ++y)
                count += Near(image.GetPixel(x, y), m_scope.m_traces[0].Color, 30);
        return count;
    };
    const double frozen = shownSweep();
    ASSERT_GE(frozen, 2.0);
    kvtest::DragSlider(m_scope.GetSlider(), m_scope.GetSlider().GetRangeMax() / 2);
    EXPECT_LT(shownSweep(), frozen) << "an earlier sweep";
    EXPECT_GT(ink(), m_scope.m_pPlotArea->m_plotRect.Width() / 2) << "with its trace";
    EXPECT_EQ(m_scope.GetPauseRequest(), 2) << "still paused";
    kvtest::DragSlider(m_scope.GetSlider(), m_scope.GetSlider().GetRangeMax());
    EXPECT_DOUBLE_EQ(shownSweep(), frozen);
    EXPECT_GT(ink(), m_scope.m_pPlotArea->m_plotRect.Width() / 2);
}

// The plot wears the oscilloscope's look: grey scale bands, the Y band 60 pixels
// wide with its numbers written across it, not up it.
TEST_F(ScopeWindowTest, TheYScaleReadsAcrossAWideGreyBand)
{
    ASSERT_EQ(m_scope.ShowScope(TRUE, ""), 1);
    m_scope.SetYRange(-100000, 100000);
    m_scope.RedrawWindow();
    AfxPumpMessages();
    CBitmap image;
    Render(m_scope, image);
    Screenshot(&m_scope, "scope-y-scale");
    const CRect area = m_scope.m_pPlotArea->m_plotRect;
    const int bandLeft = area.left - m_scope.m_nInnerLeftMargin - CScopeLook::kYScaleBandSize;
    EXPECT_TRUE(Near(image.GetPixel(bandLeft + 2, area.top + 2), CScopeLook::kScaleBk));
    EXPECT_TRUE(Near(image.GetPixel(area.left - 2, area.bottom + 4), CScopeLook::kScaleBk)) << "the x band";
    EXPECT_TRUE(Near(image.GetPixel(bandLeft - 3, area.CenterPoint().y), m_scope.m_crFrameBk)) << "beyond the band";
    // The label at the top ("1e+05"): its ink is wider than it is tall.
    CRect ink(INT_MAX, INT_MAX, INT_MIN, INT_MIN);
    for (int x = bandLeft; x < area.left; ++x)
        for (int y = area.top - 12; y < area.top + 12; ++y)
            if (!Near(image.GetPixel(x, y), CScopeLook::kScaleBk, 60)) {
                ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y);
            }
    ASSERT_LE(ink.left, ink.right) << "a label at the top of the band";
    EXPECT_GT(ink.Width(), 2 * ink.Height());
}

// However the window is sized, narrower than it was made (as the screen's fit
// makes it on a small screen, as here on the 800-pixel test screen), at its
// least width, lower, or wider, the playback slider runs to its right edge and
// no further, so the thumb at the end of a recording is in sight, and no button
// is cut.
TEST_F(ScopeWindowTest, ThePlaybackSliderRunsToTheRightEdgeAtEverySize)
{
    ASSERT_EQ(m_scope.ShowScope(TRUE, ""), 1);
    CRect made;
    m_scope.GetWindowRect(&made);
    MINMAXINFO limits = {};
    m_scope.SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    const int least = static_cast<int>(limits.ptMinTrackSize.x);
    EXPECT_LE(least, 800) << "the least width fits the small screen";
    struct Case {
        int width, height;
        const char* what;
    };
    const Case cases[] = {{made.Width(), made.Height(), "as the screen's fit left it"},
                          {least, made.Height(), "at its least width"},
                          {least + 20, 320, "narrow and low"},
                          {made.Width() + 200, made.Height() + 60, "wider and taller"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_scope.MoveWindow(made.left, made.top, c.width, c.height);
        CRect client;
        ASSERT_TRUE(AfxPumpMessagesUntil([&] {
            m_scope.GetClientRect(&client);
            return client.Width() == c.width && client.Height() == c.height;
        }, 5000)) << "the desktop sized it " << client.Width() << " x " << client.Height();
        CRect slider, ySet;
        m_scope.GetSlider().GetWindowRect(&slider);
        m_scope.ScreenToClient(&slider);
        m_scope.GetDlgItem(IDC_SCOPE_Y_SET)->GetWindowRect(&ySet);
        m_scope.ScreenToClient(&ySet);
        EXPECT_LE(slider.right, client.right) << "the thumb at the end in sight";
        EXPECT_GE(slider.right, client.right - 16) << "and the slider as long as the window lets it be";
        EXPECT_GT(slider.left, ySet.right) << "beside the range buttons";
        EXPECT_EQ(slider.top, ySet.top) << "on their row";
        EXPECT_LT(slider.bottom, client.bottom);
        // No button is cut at the right edge, the Settings button's arrow included.
        for (CWnd* w = m_scope.GetWindow(GW_CHILD); w; w = w->GetWindow(GW_HWNDNEXT)) {
            if (!w->IsWindowVisible())
                continue;
            CRect r;
            w->GetWindowRect(&r);
            m_scope.ScreenToClient(&r);
            EXPECT_LE(r.right, client.right) << "control " << w->GetDlgCtrlID();
        }
    }
}

// A double-click opens the range dialog of the scale band it hits; the plot
// key's box below the bands opens nothing, and a press there starts no pan.
TEST_F(ScopeWindowTest, DoubleClicksOpenTheirBandsDialogAndTheKeyOpensNone)
{
    Assign(0, 1, "PSF");
    ASSERT_EQ(m_scope.ShowScope(TRUE, ""), 1);
    m_scope.m_showPlotKey = 1;
    m_scope.RedrawWindow();
    AfxPumpMessages();
    const CRect key = m_scope.PlotKeyBox();
    ASSERT_FALSE(key.IsRectEmpty());
    const CRect area = m_scope.m_pPlotArea->m_plotRect;
    CString opened;
    bool waiting = false;  // one answer queued at a time, so none is left for another test
    auto doubleClick = [&](CPoint at) {
        opened.Empty();
        if (!waiting)
            kvtest::OnNextModal([&](CWnd* dialog) {
                waiting = false;
                dialog->GetWindowText(opened);
                kvtest::Click(dialog->GetDlgItem(IDCANCEL));
            });
        waiting = true;
        m_scope.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    };
    doubleClick(key.CenterPoint());
    EXPECT_EQ(opened, "") << "the key box";
    doubleClick(CPoint(area.CenterPoint().x, area.bottom + 8));
    EXPECT_EQ(opened, "Set Scope Time Range");
    doubleClick(CPoint(area.left - 20, area.CenterPoint().y));
    EXPECT_EQ(opened, "Set Scope Y-Axis Range");

    // In X-Y mode a press in the key box pans nothing.
    m_scope.m_plotMode = 2;
    m_scope.ApplySettingsToPlot();
    m_scope.RedrawWindow();
    AfxPumpMessages();
    const double xMin = m_scope.m_dXMin;
    const CPoint inKey = m_scope.PlotKeyBox().CenterPoint();
    m_scope.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(inKey.x, inKey.y));
    m_scope.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(inKey.x - 100, inKey.y));
    m_scope.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(inKey.x - 100, inKey.y));
    EXPECT_DOUBLE_EQ(m_scope.m_dXMin, xMin);
}

// A settings file's plot mode 0 is the scrolling plot: the window ends at the plot time.
TEST_F(ScopeWindowTest, PlotModeZeroFromAFileScrolls)
{
    const std::string path = m_engine.m_home.File("scroll.dat");
    {
        CDIniFile settings;
        settings.SetInt("Scope.PlotMode", 0);
        ASSERT_TRUE(settings.SaveFile(path.c_str()));
    }
    ASSERT_EQ(m_scope.ShowScope(TRUE, path.c_str()), 1);
    EXPECT_EQ(m_scope.m_nTimeMode, CTrazel::timeScroll);
    m_scope.m_displayClock.Restart(13.7);
    // The scrolling plot ends where the clock stood when it was drawn, less the display delay;
    // the clock is read on both sides of the draw, so a slow machine cannot fail it.
    const double delay = m_scope.m_nDisplayDelayMs / 1000.0;
    const double before = m_scope.TZCB_GetPlotTime() - delay;
    m_scope.RedrawWindow();
    AfxPumpMessages();
    const double after = m_scope.TZCB_GetPlotTime() - delay;
    EXPECT_GE(m_scope.m_dXRangeEnd, before - 0.001);
    EXPECT_LE(m_scope.m_dXRangeEnd, after + 0.001);
}

TEST_F(ScopeWindowTest, AMonitoringScopeRepaintsForNewSamplesOnly)
{
    ASSERT_NO_FATAL_FAILURE(MonitorVelocity());
    m_scope.paints = 0;
    EXPECT_TRUE(AfxPumpMessagesUntil([&] { return m_scope.paints >= 3; }, 5000)) << "the sweep moves on";

    // Paused at the right edge no sample is plotted and nothing moves.
    ASSERT_NO_FATAL_FAILURE(PauseAtTheRightEdge());
    m_scope.paints = 0;
    AfxPumpMessagesUntil([] { return false; }, 1000);
    EXPECT_EQ(m_scope.paints, 0) << "no repaint of an unchanged plot";

    // Restart: a new sweep shows the new samples.
    kvtest::Click(m_scope.GetDlgItem(IDC_SCOPE_PAUSE));
    EXPECT_TRUE(AfxPumpMessagesUntil([&] { return m_scope.paints >= 3 && TraceHasPoints(0); }, 5000));
}

// Strip by strip, the screen ends up as one whole paint draws the window:
// nothing the plot painted over is left under it, nor any old text beside it.
TEST_F(ScopeWindowTest, StripsPaintedOneByOneLeaveWhatAWholePaintShows)
{
    ASSERT_NO_FATAL_FAILURE(MonitorVelocity());
    m_scope.paints = 0;
    ASSERT_TRUE(AfxPumpMessagesUntil([&] { return m_scope.paints >= 10 && TraceHasPoints(0); }, 5000));
    ASSERT_NO_FATAL_FAILURE(PauseAtTheRightEdge());

    CBitmap shown, whole;
    ASSERT_TRUE(kvtest::ShownPixels(&m_scope, shown));
    Render(m_scope, whole);
    const CSize size = whole.GetBitmapDimension();
    ASSERT_EQ(shown.GetBitmapDimension(), size);
    int differ = 0;
    CPoint first(-1, -1);
    for (int y = 0; y < size.cy; ++y)
        for (int x = 0; x < size.cx; ++x)
            if (shown.GetPixel(x, y) != whole.GetPixel(x, y) && differ++ == 0)
                first = CPoint(x, y);
    EXPECT_EQ(differ, 0) << "first at " << first.x << "," << first.y;
}

TEST_F(ScopeWindowTest, RecordButtonTextFollowsTheRecordState)
{
    ASSERT_EQ(m_scope.ShowScope(TRUE, ""), 1);
    const struct {
        int startTrigger;
        int state;
        const char* text;
    } cases[] = {{0, 0, "Record"},        {1, 0, "Enable Recording"}, {1, 1, "Cancel Record"},
                 {1, 2, "Cancel Record"}, {0, 3, "Stop && Save"},     {0, 4, "Stop && Save"}};
    m_scope.StopMonitoring();  // timer 4 would act on the states
    for (const auto& c : cases) {
        m_scope.m_recordStartTrigger = c.startTrigger;
        m_scope.m_recordState = c.state;
        m_scope.UpdateTexts();
        EXPECT_EQ(Text(IDC_SCOPE_RECORD), c.text) << c.startTrigger << " " << c.state;
    }
    m_scope.m_recordState = 0;
}

TEST(ScopeTimeText, FormatsByTimeFormat)
{
    const struct {
        double seconds;
        int format;
        const char* text;
    } cases[] = {{0.0, 0, "0.00"},          {12.345, 0, "12.35"},        {75.5, 1, "01:15.50"},
                 {3600 * 2 + 61.25, 2, "02:01:01.25"}, {3600.0 * 123 + 1, 2, "23:00:01.00"},
                 {3599.999, 1, "59:59.99"}};
    for (const auto& c : cases)
        EXPECT_EQ(CQvxScopeDlg::FormatTime(c.seconds, c.format), c.text) << c.seconds << " " << c.format;
}

TEST(ScopeScaleStep, ChoosesTheFirstStepUnderTheDivisionLimit)
{
    const struct {
        double span;
        double limit;
        double step;
        int minor;
        int decimals;
    } cases[] = {{10.0, 8, 2.0, 4, 0}, {10.0, 12, 1.0, 5, 0}, {1.0, 6, 0.2, 4, 1},
                 {200000, 10, 50000, 5, 0}, {0.0003, 4, 0.0001, 5, 4}, {100, 3, 50, 5, 0}};
    for (const auto& c : cases) {
        int minor = 0, decimals = 0;
        EXPECT_NEAR(CQvxScopeDlg::ScaleStep(c.span, c.limit, minor, decimals), c.step, c.step * 1e-9) << c.span;
        EXPECT_EQ(minor, c.minor) << c.span;
        EXPECT_EQ(decimals, c.decimals) << c.span;
    }
}

TEST_F(ScopeWindowTest, RangeSettersSpinsAndDialogsKeepAWidth)
{
    ASSERT_EQ(m_scope.ShowScope(TRUE, ""), 1);
    m_scope.SetYRange(1.23456, 1.23456);
    EXPECT_NEAR(m_scope.m_dYMin, 1.2345, 1e-9);
    EXPECT_NEAR(m_scope.m_dYMax, 1.2348, 1e-9) << "at least the minimum span";
    m_scope.SetYRange(-10, 10);
    m_scope.ZoomY(1);
    EXPECT_DOUBLE_EQ(m_scope.m_dYMin, -5);
    EXPECT_DOUBLE_EQ(m_scope.m_dYMax, 5);
    m_scope.ZoomY(-1);
    EXPECT_DOUBLE_EQ(m_scope.m_dYMax - m_scope.m_dYMin, 20);

    // The Y range dialog, typed into as a user does.
    kvtest::OnNextModal([](CWnd* dialog) {
        CString caption;
        dialog->GetWindowText(caption);
        EXPECT_EQ(caption, "Set Scope Y-Axis Range");
        dialog->SetDlgItemText(IDC_PLOT_RANGE_MIN, "50");
        dialog->SetDlgItemText(IDC_PLOT_RANGE_MAX, "-50");
        kvtest::Click(dialog->GetDlgItem(IDOK));
    });
    kvtest::Click(m_scope.GetDlgItem(IDC_SCOPE_Y_SET));
    EXPECT_DOUBLE_EQ(m_scope.m_dYMin, -50) << "a minimum above the maximum is put in order";
    EXPECT_DOUBLE_EQ(m_scope.m_dYMax, 50);

    // A range is kept to the ten-thousandth as typed, not cut to its binary neighbour's.
    const struct {
        const char *low, *high;
        double keptLow, keptHigh;
        const char* shown;
    } typed[] = {{"0", "0.3", 0, 0.3, "0 .. 0.3"},
                 {"-2.3", "2.3", -2.3, 2.3, "-2.3 .. 2.3"},
                 {"0", "0.0003", 0, 0.0003, "0 .. 0.0003"},
                 {"1.23456", "2.5", 1.2345, 2.5, "1.2345 .. 2.5"},
                 {"0", "0.0001", 0, 0.0003, "0 .. 0.0003"}};  // the least span
    for (const auto& t : typed) {
        kvtest::OnNextModal([&](CWnd* dialog) {
            dialog->SetDlgItemText(IDC_PLOT_RANGE_MIN, t.low);
            dialog->SetDlgItemText(IDC_PLOT_RANGE_MAX, t.high);
            kvtest::Click(dialog->GetDlgItem(IDOK));
        });
        kvtest::Click(m_scope.GetDlgItem(IDC_SCOPE_Y_SET));
        EXPECT_EQ(m_scope.m_dYMin, t.keptLow) << t.low;
        EXPECT_EQ(m_scope.m_dYMax, t.keptHigh) << t.high;
        CString shownLow, shownHigh;
        kvtest::OnNextModal([&](CWnd* dialog) {
            dialog->GetDlgItemText(IDC_PLOT_RANGE_MIN, shownLow);
            dialog->GetDlgItemText(IDC_PLOT_RANGE_MAX, shownHigh);
            kvtest::Click(dialog->GetDlgItem(IDCANCEL));
        });
        kvtest::Click(m_scope.GetDlgItem(IDC_SCOPE_Y_SET));
        EXPECT_EQ(shownLow + " .. " + shownHigh, t.shown) << "opened again";
    }

    // A time range of 0 is accepted by the dialog, and the plot keeps a width.
    kvtest::OnNextModal([](CWnd* dialog) {
        dialog->SetDlgItemText(IDC_PLOT_TIME_RANGE, "0");
        kvtest::Click(dialog->GetDlgItem(IDOK));
    });
    kvtest::Click(m_scope.GetDlgItem(IDC_SCOPE_TIME_SET));
    EXPECT_NEAR(m_scope.m_dXMax - m_scope.m_dXMin, CQvxScopeDlg::kMinSpan, 1e-12);
    EXPECT_GT(m_scope.m_sweepRange, 0.0);
    m_scope.ZoomTime(0);
    EXPECT_NEAR(m_scope.m_dXMax - m_scope.m_dXMin, 2 * CQvxScopeDlg::kMinSpan, 1e-12);

    // A time range opens again as it was typed, not as its ends' difference, wherever the sweep ends.
    m_scope.m_dXMin = 1233.5678;
    m_scope.m_dXMax = 1234.5678;
    for (const char* typed : {"0.3", "2.5", "0.0003", "12.3456"}) {
        SetTimeRange(typed);
        CString shown;
        kvtest::OnNextModal([&](CWnd* dialog) {
            dialog->GetDlgItemText(IDC_PLOT_TIME_RANGE, shown);
            kvtest::Click(dialog->GetDlgItem(IDCANCEL));
        });
        kvtest::Click(m_scope.GetDlgItem(IDC_SCOPE_TIME_SET));
        EXPECT_EQ(shown, typed) << "opened again";
    }

    // Auto scale fits the enabled traces with 5 % margins.
    m_scope.PlotPoint(0, 0.1, 10.0);
    m_scope.PlotPoint(0, 0.2, 30.0);
    m_scope.m_traces[0].Enabled = 1;
    m_scope.AutoScale(1);
    EXPECT_NEAR(m_scope.m_dYMin, 9.0, 1e-9);
    EXPECT_NEAR(m_scope.m_dYMax, 31.0, 1e-9);
    kvtest::Click(m_scope.GetDlgItem(IDC_SCOPE_LOCK_AUTO_SCALE));
    EXPECT_TRUE(m_scope.IsAutoScaleLocked());
    m_scope.UpdateTexts();
    EXPECT_EQ(Text(IDC_SCOPE_LOCK_AUTO_SCALE), "Unlock Auto Scale");
}

TEST_F(ScopeWindowTest, ContextMenuListsTracesAndTogglesThem)
{
    CScopeSourceData* svc = Assign(0, 1, "SVC");
    Assign(1, 1, "PSC");
    ASSERT_EQ(m_scope.ShowScope(TRUE, ""), 1);
    CMenu menu;
    m_scope.BuildContextMenu(menu);
    ASSERT_EQ(menu.GetMenuItemCount(), 4);
    CString text;
    menu.GetMenuString(0, text, MF_BYPOSITION);
    EXPECT_EQ(text, "Show Traces:");
    EXPECT_EQ(menu.GetDefaultItem(0, TRUE), 0u) << "the heading is the default item";
    for (int i : {0, 1}) {
        const CMenu::Item& item = menu.GetItems()[static_cast<size_t>(2 + i)];
        EXPECT_TRUE(item.hasCheckColour);
        EXPECT_EQ(item.checkColour, m_scope.m_traces[i].Color) << "the check mark in the trace's colour";
    }
    EXPECT_TRUE(menu.GetMenuState(ID_SCOPE_TRACE_FIRST, MF_BYCOMMAND) & MF_CHECKED);
    svc->SuspendQuery = 1;
    m_scope.OnContextCommand(ID_SCOPE_TRACE_FIRST);
    EXPECT_EQ(m_scope.m_traces[0].Enabled, 0);
    EXPECT_EQ(svc->SuspendQuery, 0);
    m_scope.OnContextCommand(ID_SCOPE_TRACE_FIRST);
    EXPECT_EQ(m_scope.m_traces[0].Enabled, 1);
}

TEST_F(ScopeWindowTest, ShiftShowsThePointAndADragMeasuresOrPans)
{
    ASSERT_EQ(m_scope.ShowScope(TRUE, ""), 1);
    m_scope.SetYRange(-10, 10);
    m_scope.RedrawWindow();
    AfxPumpMessages();
    const CRect area = m_scope.m_pPlotArea->m_plotRect;
    ASSERT_GT(area.Height(), 40);
    const CPoint centre = area.CenterPoint();
    auto mouse = [&](UINT message, UINT flags, CPoint at) {
        m_scope.SendMessage(message, flags, MAKELPARAM(at.x, at.y));
    };
    mouse(WM_MOUSEMOVE, MK_SHIFT, centre);
    CString readout = Text(IDC_SCOPE_READOUT);
    EXPECT_EQ(readout.Find("t=["), 0) << readout;
    EXPECT_NE(readout.Find("Y=[0"), -1) << readout;
    EXPECT_NE(readout.Find("Y=[-0"), 0);
    mouse(WM_MOUSEMOVE, 0, centre);
    EXPECT_EQ(Text(IDC_SCOPE_READOUT), "") << "without Shift no read-out";

    // Shift and drag measures from the press point.
    mouse(WM_LBUTTONDOWN, MK_SHIFT | MK_LBUTTON, centre);
    mouse(WM_MOUSEMOVE, MK_SHIFT | MK_LBUTTON, CPoint(centre.x, area.top + area.Height() / 4));
    readout = Text(IDC_SCOPE_READOUT);
    EXPECT_EQ(readout.Find("dt=["), 0) << readout;
    const int dy = readout.Find("dY=[");
    ASSERT_NE(dy, -1) << readout.GetString();
    EXPECT_NEAR(std::atof(readout.Mid(dy + 4)), 5.0, 0.1) << readout.GetString();
    mouse(WM_LBUTTONUP, 0, centre);

    // Dragging the Y scale band pans the range.
    const CPoint band(area.left - 10, centre.y);
    mouse(WM_LBUTTONDOWN, MK_LBUTTON, band);
    mouse(WM_MOUSEMOVE, MK_LBUTTON, CPoint(band.x, band.y + area.Height() / 2));
    mouse(WM_LBUTTONUP, 0, band);
    EXPECT_NEAR(m_scope.m_dYMin, 0, 0.5);
    EXPECT_NEAR(m_scope.m_dYMax, 20, 0.5);
    // Not while auto-scale is locked.
    kvtest::Click(m_scope.GetDlgItem(IDC_SCOPE_LOCK_AUTO_SCALE));
    mouse(WM_LBUTTONDOWN, MK_LBUTTON, band);
    mouse(WM_MOUSEMOVE, MK_LBUTTON, CPoint(band.x, band.y + area.Height() / 2));
    mouse(WM_LBUTTONUP, 0, band);
    EXPECT_NEAR(m_scope.m_dYMax, 20, 0.5);
}

TEST_F(ScopeWindowTest, ADriveErrorAsksRetryOrCancelAndCancelDisablesTheTrace)
{
    Assign(0, 1, "SVC");
    Assign(1, 1, "PSC");
    ASSERT_EQ(m_scope.ShowScope(TRUE, ""), 1);
    const WORD svc = static_cast<WORD>(MnemonicToCode("SVC"));
    // An error on a scope channel names the failing register byte-swapped in its value.
    CAmpResponseToGui error;
    error.m_address = 1;
    error.m_code = 0x3E61;
    error.m_value = static_cast<LONG>(static_cast<WORD>((svc >> 8) | (svc << 8)));
    error.m_error = 9;
    AfxTakeScriptedMessageLog();
    AfxQueueScriptedAnswer(IDRETRY);
    m_scope.HandleResponse(error);
    ASSERT_TRUE(AfxPumpMessagesUntil([] { return !AfxTakeScriptedMessageLog().empty(); }, 5000));
    EXPECT_EQ(m_scope.m_traces[0].Enabled, 1) << "Retry keeps the trace";

    AfxQueueScriptedAnswer(IDCANCEL);
    m_scope.HandleResponse(error);
    std::vector<CString> boxes;
    ASSERT_TRUE(AfxPumpMessagesUntil([&] { return !(boxes = AfxTakeScriptedMessageLog()).empty(); }, 5000));
    EXPECT_NE(boxes[0].Find("The following error occured:"), -1) << boxes[0].GetString();
    EXPECT_NE(boxes[0].Find("Please click 'Retry' to try again or 'Cancel' to disable trace."), -1);
    EXPECT_EQ(m_scope.m_traces[0].Enabled, 0);
    EXPECT_EQ(m_scope.m_traces[1].Enabled, 1) << "other registers keep their traces";
    EXPECT_EQ(m_scope.m_sources.GetHead()->SuspendQuery, 1);
    EXPECT_EQ(Mode(), CScopeSampler::kMonitoring) << "monitoring restarted";
}

TEST_F(ScopeWindowTest, ClosingDuringARecordingAsksToSaveAndHidesTheWindow)
{
    EnableDrive1();
    Assign(0, 1, "SVC");
    ASSERT_EQ(m_scope.ShowScope(TRUE, ""), 1);
    kvtest::Click(m_scope.GetDlgItem(IDC_SCOPE_RECORD));
    ASSERT_TRUE(AfxPumpMessagesUntil([&] { return Mode() == CScopeSampler::kRecording; }, 5000));
    ASSERT_TRUE(AfxPumpMessagesUntil([&] { return m_scope.m_recording.GetBytesWritten() > 0; }, 10000));
    const std::string temp = m_scope.m_recording.GetTempPath().GetString();
    AfxTakeScriptedMessageLog();
    AfxQueueScriptedAnswer(IDNO);
    kvtest::CloseWindow(&m_scope);
    const std::vector<CString> boxes = AfxTakeScriptedMessageLog();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].Find("Save recorded data?"), -1);
    EXPECT_FALSE(m_scope.IsWindowVisible());
    EXPECT_EQ(m_scope.GetSamplerState(), CScopeSampler::kSamplerStopped);
    EXPECT_FALSE(std::filesystem::exists(temp)) << "the recording's temporary file is gone";
    // The one window comes back on the next show.
    ASSERT_EQ(m_scope.ShowScope(TRUE, ""), 1);
    EXPECT_TRUE(AfxPumpMessagesUntil([&] { return Mode() == CScopeSampler::kMonitoring; }, 5000));
}

TEST_F(ScopeWindowTest, LayoutRecordRoundTripsTheSettings)
{
    Assign(0, 1, "SVC");
    m_scope.m_yLabel = "Speed";
    ASSERT_EQ(m_scope.ShowScope(TRUE, ""), 1);
    m_scope.SetYRange(-3, 7);
    // A key no setting of the scope has, as a damaged or foreign record may carry.
    m_scope.m_settings.SetString("Stray.Key", "1");
    const std::string path = m_engine.m_home.File("layout.bin");
    StoreLayout(path);
    m_scope.m_settings.RemoveKey("Stray.Key");
    m_scope.m_yLabel = "Other";
    m_scope.SetYRange(0, 1);
    m_scope.m_sources.RemoveAllSources();
    RestoreLayout(path);
    EXPECT_EQ(m_scope.m_yLabel, "Speed");
    EXPECT_EQ(m_scope.m_strYLabel, "Speed");
    EXPECT_DOUBLE_EQ(m_scope.m_dYMin, -3);
    EXPECT_DOUBLE_EQ(m_scope.m_dYMax, 7);
    ASSERT_EQ(m_scope.m_sources.GetCount(), 1);
    EXPECT_EQ(m_scope.m_sources.GetHead()->Command, "SVC");
    // The current settings file holds them too.
    CDIniFile stored;
    ASSERT_TRUE(stored.LoadFile(m_scope.GetSettingsPath()));
    CString label;
    stored.GetString("Scope.YLabel", label);
    EXPECT_EQ(label, "Speed");
    EXPECT_FALSE(stored.Lookup("Stray.Key", label)) << "a key the scope does not have is not kept";
}

}  // namespace
