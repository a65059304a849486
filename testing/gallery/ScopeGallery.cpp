// The oscilloscope in the gallery: the demo drive live as it moves, the same in
// the white print scheme, its settings sheet with the Channels page, paused with
// its playback slider taken back, and the dialogs of the plot's time span and
// axis range.
#include <gtest/gtest.h>

#include <functional>

#include "DemoLibraryDrives.h"
#include "GalleryWindows.h"
#include "comm/protocol/AmpCommand.h"
#include "distribution/DistMngrResponseReceiver.h"
#include "platform/ui/UserInput.h"
#include "platform/ui/WinApp.h"
#include "resources/ids/QvxScopeIds.h"
#include "scope/ScopeDriveServices.h"
#include "scope/windows/QvxScopeDlg.h"
#include "scope/windows/ScopeSettingSheet.h"
#include "testing/DemoEngine.h"

namespace {
class GalleryScopeServices : public CScopeDriveServices {
public:
    explicit GalleryScopeServices(TestAppServices& app) : m_app(app) {}
    bool IsDriveConnected(int address) override
    {
        for (const CAmplifierData& drive : m_app.Connected())
            if (drive.m_address == address)
                return true;
        return false;
    }
    bool GetConversionParameter(int, int id, double& value) override
    {
        value = id == 6 ? 21.0 : 1.0;
        return true;
    }
    bool HasConversionParameter(int, int) override { return true; }
    void ShowMessage(const char*) override {}
    CString GetFactorySettingsPath() override { return "kvfact.ini"; }

private:
    TestAppServices& m_app;
};
}  // namespace

namespace {
// The scope live on the demo Kreln drive: velocity, position and current of a move
// in one view, handed to `use` once the first trace has run three seconds.
void WithLiveScope(const std::function<void(CQvxScopeDlg&)>& use)
{
    DemoEngine engine;
    engine.Open();
    LoadDemoLibraryDrives();
    CDistMngrResponseReceiver enabler;
    // The demo drive holds still until commanded: in velocity mode it speeds up, then stops.
    constexpr WORD command = 3;  // the step command
    enabler.SendCommand(1, static_cast<WORD>(MnemonicToCode("MOD")), 2);
    enabler.SendCommand(1, static_cast<WORD>(MnemonicToCode("EN")), 1);
    enabler.SendCommand(1, command, 6000);
    GalleryScopeServices services(engine.m_app);
    {
        CQvxScopeDlg scope(&services);
        scope.SetDataFolder(engine.m_home.path().c_str());
        const char* commands[] = {"SVC", "PSC", "SIC"};
        for (int i = 0; i < 3; ++i) {
            CScopeSourceData* source = scope.m_sources.AddNew();
            source->AmpAddr = 1;
            source->Command = commands[i];
            source->Description = commands[i];
            source->UnitsCode = 0;
            source->Enabled = 1;
            scope.m_traces[i].YSourceID = source->SourceID;
            scope.m_traces[i].Enabled = 1;
            scope.m_traces[i].WidthIndex = 1;
            scope.m_traces[i].Color = CScopeTraceDataArray::DefaultColor(i);
        }
        scope.m_showPlotKey = 1;
        EXPECT_EQ(scope.ShowScope(TRUE, ""), 1);
        scope.SetYRange(-120000, 120000);
        double a, b, c, d;
        bool stopped = false;
        EXPECT_TRUE(AfxPumpMessagesUntil([&] {
            if (!scope.GetTraceMinMax(0, a, b, c, d))
                return false;
            if (b > 1.5 && !stopped)
                stopped = enabler.SendCommand(1, command, 0) > 0;
            return b > 3.0;
        }, 15000));
        use(scope);
        scope.StopMonitoring();
        scope.DestroyWindow();
    }
    enabler.CancelAllQueries();
    engine.Close();
}

}  // namespace

void ShowScope(GalleryShots& shots)
{
    WithLiveScope([&](CQvxScopeDlg& scope) {
        shots.Take(&scope, "live sines");
        scope.BeginImageCapture(0, 0, 0, 0, 1);
        shots.Take(&scope, "print scheme");
        scope.EndImageCapture();
        CScopeSettingSheet::OnNextOpen([&](CScopeSettingSheet& sheet) {
            shots.Take(&sheet, "settings general");
            sheet.SendMessage(PSM_SETCURSEL, 2, 0);
            shots.Take(&sheet, "settings record triggers");
            sheet.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        });
        scope.OnSettings();
        // Paused at the sweep's end, the playback slider taken back over the held samples.
        kvtest::Click(scope.GetDlgItem(IDC_SCOPE_PAUSE));
        const bool paused = AfxPumpMessagesUntil([&] { return scope.GetSlider().IsWindowEnabled() != 0; }, 20000);
        EXPECT_TRUE(paused) << "the sweep never paused";
        if (paused) {
            kvtest::DragSlider(scope.GetSlider(), scope.GetSlider().GetRangeMax() / 2);
            shots.Take(&scope, "paused, playback slider taken back");
        }
        // The progress window of an export to a CSV file, as the export opens it, part way.
        CModelessMsgDlg& progress = scope.GetExportProgress();
        progress.Open("Export Scope Data", "Exporting scope data to csv file...", TRUE);
        scope.OnCsvProgress(40);
        shots.Take(&progress, "export progress");
        progress.Close();
    });
}

void ShowScopeChannels(GalleryShots& shots)
{
    WithLiveScope([&](CQvxScopeDlg& scope) {
        CScopeSettingSheet::OnNextOpen([&](CScopeSettingSheet& sheet) {
            sheet.SendMessage(PSM_SETCURSEL, 1, 0);
            shots.Take(&sheet, "three channels");
            sheet.Channels.SelectChannel(1);
            shots.Take(&sheet, "second channel chosen");
            sheet.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        });
        scope.OnSettings();
    });
}

void ShowPlotTimeRange(GalleryShots& shots)
{
    WithLiveScope([&](CQvxScopeDlg& scope) { shots.TakeModal("time span", [&] { scope.OnSetTimeRange(); }); });
}

void ShowPlotAxisRange(GalleryShots& shots)
{
    WithLiveScope([&](CQvxScopeDlg& scope) { shots.TakeModal("y axis", [&] { scope.OnSetYRange(); }); });
}
