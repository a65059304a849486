// The oscilloscope window on the demo link: drive 1 (Kreln) and drive 2
// (Tavro) streamed by the simulator, conversion parameters answered at once
// (the drives' type only once it has arrived, when a test holds it back).
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <thread>

#include "comm/protocol/AmpCommand.h"
#include "distribution/DistMngrResponseReceiver.h"
#include "platform/core/Archive.h"
#include "platform/core/File.h"
#include "platform/core/MessageBox.h"
#include "platform/core/SingleLock.h"
#include "platform/ui/UserInput.h"
#include "platform/ui/WinApp.h"
#include "resources/ids/QvxScopeIds.h"
#include "resources/ids/SetPlotRangeIds.h"
#include "scope/ScopeDriveServices.h"
#include "scope/windows/QvxScopeDlg.h"
#include "testing/DemoEngine.h"

class ScopeDemoServices : public CScopeDriveServices {
public:
    explicit ScopeDemoServices(TestAppServices& app) : m_app(app) {}
    bool IsDriveConnected(int address) override
    {
        for (const CAmplifierData& drive : m_app.Connected())
            if (drive.m_address == address)
                return true;
        return false;
    }
    bool GetConversionParameter(int, int id, double& value) override
    {
        if (id == 6 && !typeKnown)
            return false;
        value = id == 6 ? 21.0 : 1.0;
        return true;
    }
    bool HasConversionParameter(int, int) override { return true; }
    bool WatchConversionParameter(int, int id, CGlobalParameterDataClient* client) override
    {
        std::lock_guard<std::mutex> lock(m_watchLock);
        if (id == 6)
            m_watcher = client;
        return true;
    }
    void StopWatching(CGlobalParameterDataClient*) override
    {
        std::lock_guard<std::mutex> lock(m_watchLock);
        m_watcher = nullptr;
    }
    // The drives' type arrives, told from the table's thread.
    void TypeArrives()
    {
        typeKnown = true;
        std::thread([this] {
            std::lock_guard<std::mutex> lock(m_watchLock);
            if (m_watcher)
                m_watcher->OnGlobalParameterChanged();
        }).join();
    }
    std::atomic<bool> typeKnown{true};
    void ShowMessage(const char* text) override { AfxEngineMessageBox(text, "Oscilloscope", MB_OK); }
    CString GetFactorySettingsPath() override { return KV_SCOPE_RESOURCES "/kvfact.ini"; }

private:
    TestAppServices& m_app;
    std::mutex m_watchLock;
    CGlobalParameterDataClient* m_watcher = nullptr;
};

// The oscilloscope, counting the paints it gets; while an export runs it reads
// the progress window and, when told to, clicks its Cancel as a user would.
class CPaintCountingScope : public CQvxScopeDlg {
public:
    using CQvxScopeDlg::CQvxScopeDlg;
    int paints = 0;
    bool cancelExport = false;
    CString progressTitle;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_PAINT)
            ++paints;
        return CQvxScopeDlg::WindowProc(message, wParam, lParam);
    }
    bool OnCsvProgress(int percent) override
    {
        if (GetExportProgress().IsWindowVisible())
            GetExportProgress().GetWindowText(progressTitle);
        if (cancelExport)
            kvtest::Click(GetExportProgress().GetDlgItem(IDCANCEL));
        return CQvxScopeDlg::OnCsvProgress(percent);
    }
};

class ScopeWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_engine.Open();
        AfxTakeScriptedMessageLog();
        m_scope.SetDataFolder(m_engine.m_home.path().c_str());
    }
    void TearDown() override
    {
        m_scope.StopMonitoring();
        m_enabler.CancelAllQueries();
        if (m_scope.GetSafeHwnd())
            m_scope.DestroyWindow();
        m_engine.Close();
    }
    // Channel `trace` shows `command` of drive `address`.
    CScopeSourceData* Assign(int trace, int address, const char* command)
    {
        CScopeSourceData* source = m_scope.m_sources.AddNew();
        source->AmpAddr = address;
        source->Command = command;
        source->Description = command;
        source->UnitsCode = 0;
        source->Enabled = 1;
        m_scope.m_traces[trace].YSourceID = source->SourceID;
        m_scope.m_traces[trace].Enabled = 1;
        m_scope.m_traces[trace].Color = CScopeTraceDataArray::DefaultColor(trace);
        return source;
    }
    void EnableDrive1() { m_enabler.SendCommand(1, static_cast<WORD>(MnemonicToCode("EN")), 1); }
    // Monitors drive 1's velocity, up to the status saying so.
    void MonitorVelocity()
    {
        EnableDrive1();
        Assign(0, 1, "SVC");
        ASSERT_EQ(m_scope.ShowScope(TRUE, ""), 1);
        ASSERT_TRUE(AfxPumpMessagesUntil([&] { return Text(IDC_SCOPE_STATUS) == " Monitoring..."; }, 10000));
    }
    // Pause, the sweep then run to the right edge, where it stops; its last paints are let through.
    void PauseAtTheRightEdge()
    {
        kvtest::Click(m_scope.GetDlgItem(IDC_SCOPE_PAUSE));
        m_scope.m_displayClock.Restart(m_scope.m_dXMax + 0.5);
        ASSERT_TRUE(AfxPumpMessagesUntil([&] { return Text(IDC_SCOPE_STATUS) == " Paused..."; }, 5000));
        AfxPumpMessagesUntil([] { return false; }, 300);
    }
    // Monitors drive 1's position on one-second sweeps, the time range set as a user sets it.
    void MonitorOnOneSecondSweeps()
    {
        EnableDrive1();
        Assign(0, 1, "PSF");
        ASSERT_EQ(m_scope.ShowScope(TRUE, ""), 1);
        SetTimeRange("1");
    }
    void SetTimeRange(const char* seconds)
    {
        kvtest::OnNextModal([seconds](CWnd* dialog) {
            dialog->SetDlgItemText(IDC_PLOT_TIME_RANGE, seconds);
            kvtest::Click(dialog->GetDlgItem(IDOK));
        });
        kvtest::Click(m_scope.GetDlgItem(IDC_SCOPE_TIME_SET));
    }
    // The scope's record in a layout file, stored to or restored from `path`.
    void StoreLayout(const std::string& path)
    {
        CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&file, CArchive::store);
        m_scope.SerializeLayout(ar, 1);
        ar.Close();
        file.Close();
    }
    void RestoreLayout(const std::string& path)
    {
        CFile file(path.c_str(), CFile::modeRead);
        CArchive ar(&file, CArchive::load);
        m_scope.SerializeLayout(ar, 1);
    }
    // Points of a plot trace, with their bounds.
    bool TraceHasPoints(int trace)
    {
        double a, b, c, d;
        return m_scope.GetTraceMinMax(trace, a, b, c, d) != 0;
    }
    CString Text(int id)
    {
        CString text;
        m_scope.GetDlgItem(id)->GetWindowText(text);
        return text;
    }
    int Mode()
    {
        CSingleLock lock(&m_scope.m_scopeLock, TRUE);
        return m_scope.m_scopeMode;
    }

    DemoEngine m_engine;
    CDistMngrResponseReceiver m_enabler;
    ScopeDemoServices m_services{m_engine.m_app};
    CPaintCountingScope m_scope{&m_services};
};
