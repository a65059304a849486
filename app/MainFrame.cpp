/*
 * Runs the main MDI window: it owns the link manager, parameter tables, distribution engine, fault
 * and backup managers, the oscilloscope and the tutorial, and its constructor installs several of
 * them as process-wide services that its destructor removes only if still installed. Opening the
 * link starts the 100 ms update and 200 ms backup timers and the engine; closing it stops them,
 * closes the drive windows, removes the drive tables and empties the connected-drive list. All
 * timer ticks pass through OnTimer, which refuses to nest. Commands go to tool windows, the
 * oscilloscope and factory windows before the base frame, and exit asks every question before
 * anything is stopped.
 */
#include "MainFrame.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <set>

#include "AdminPassword.h"
#include "AppPaths.h"
#include "framework/FactorySettings.h"
#include "FrameFirmwareLink.h"
#include "HelpTopics.h"
#include "KorvaneApp.h"
#include "PasswordDlg.h"
#include "backup/windows/AmpBackupListEngine.h"
#include "ScriptPlayerDlg.h"
#include "comm/demo/DemoDriveLoader.h"
#include "comm/windows/CommunicationsStatisticsDlg.h"
#include "comm/windows/MultiDropCommTestDlg.h"
#include "comm/windows/QvxCommTestDlg.h"
#include "comm/windows/SelectCommInterfaceDlg.h"
#include "distribution/windows/MonitorDistributionCenterDlg.h"
#include "distribution/windows/TestGlobalParamsDlg.h"
#include "firmware/windows/CustomerLoadFirmwareDlg.h"
#include "firmware/windows/LoadFirmwareDlg.h"
#include "framework/GuiUpdateDlg.h"
#include "foundation/WindowPlacement.h"
#include "platform/core/Clock.h"
#include "platform/core/MessageBox.h"
#include "platform/core/Rand.h"
#include "platform/core/RegularFile.h"
#include "platform/core/SpecialFolders.h"
#include "platform/core/DebugLog.h"
#include "platform/core/SingleLock.h"
#include "platform/core/WinThread.h"
#include "platform/ui/Font.h"
#include "platform/ui/HelpContext.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/ResourceText.h"
#include "platform/ui/ToolBarResource.h"
#include "platform/ui/WinApp.h"
#include "scope/windows/QvxScopeDlg.h"
#include "tools/QvxEditorFrame.h"
#include "tools/ToolWindows.h"

namespace {
// Must equal the message the application's PostUpdateMainMenu posts, WM_USER + 0x210, or menu
// updates from other threads are lost.
constexpr UINT WM_KV_UPDATE_MAIN_MENU = WM_USER + 0x210;
// Posted by the fault manager's work signal, possibly from another thread, so the alert timer is
// always armed on the frame's own thread.
constexpr UINT WM_KV_ALERT_WORK = WM_USER + 0x211;
constexpr UINT WM_DISPLAYCHANGE = 0x007E;
constexpr char kKeepLinkOpen[] = "keep communications open";
constexpr WORD kVersionCode = 22706;      // "VER"
constexpr WORD kModelDataCode = 13452;    // "MDL"
constexpr WORD kModelIndexCode = 13449;   // "MDI"
constexpr WORD kHardwareFlagIndex = 14;
constexpr int kBoardTypeParameter = 21;
constexpr UINT kIconId = 97;
constexpr UINT kBackgroundBitmap = 332;
constexpr int kBackupHelpTopic = 1761;
constexpr int kRestoreHelpTopic = 1762;
constexpr int kReportHelpTopic = 1756;
// Set by kvtest::FailNextFrameBars; CreateBars takes it with exchange(false), so it fails exactly
// one status-bar creation.
std::atomic<bool> g_failNextBars{false};

CKorvaneApp* App() { return CKorvaneApp::Get(); }

int Message(const char* text) { return AfxEngineMessageBox(text, "Korvane", MB_OK); }
}  // namespace

namespace kvtest {
void FailNextFrameBars() { g_failNextBars = true; }
}  // namespace kvtest

BEGIN_MESSAGE_MAP(CMainFrame, CMDIFrameWnd)
    ON_WM_CREATE()
    ON_WM_TIMER()
    ON_WM_CLOSE()
    ON_WM_SIZE()
    ON_WM_SETFOCUS()
    ON_MESSAGE(WM_KV_UPDATE_MAIN_MENU, &CMainFrame::OnPostedMenuUpdate)
    ON_MESSAGE(WM_KV_ALERT_WORK, &CMainFrame::OnAlertWork)
    ON_COMMAND(ID_DEMO, &CMainFrame::OnOpenDemo)
    ON_COMMAND(ID_OPEN_COMM, &CMainFrame::OnOpenComm)
    ON_UPDATE_COMMAND_UI(ID_OPEN_COMM, &CMainFrame::OnUpdateOpenOrDemo)
    ON_COMMAND(ID_DC_DEBUG, &CMainFrame::OnDistributionMonitor)
    ON_UPDATE_COMMAND_UI(ID_DC_DEBUG, &CMainFrame::OnUpdateDistributionMonitor)
    ON_COMMAND(ID_GLOBAL_PARAM_TEST, &CMainFrame::OnGlobalParamTest)
    ON_COMMAND(ID_MULTI_DROP_TEST, &CMainFrame::OnMultiDropTest)
    ON_COMMAND(ID_LAYOUT_SAVE, &CMainFrame::OnLayoutSave)
    ON_UPDATE_COMMAND_UI(ID_LAYOUT_SAVE, &CMainFrame::OnUpdateLayoutSave)
    ON_COMMAND(ID_LAYOUT_LOAD, &CMainFrame::OnLayoutLoad)
    ON_UPDATE_COMMAND_UI(ID_LAYOUT_LOAD, &CMainFrame::OnUpdateLayoutLoad)
    ON_COMMAND(ID_LAYOUT_TEST, &CMainFrame::OnLayoutTest)
    ON_UPDATE_COMMAND_UI(ID_DEMO, &CMainFrame::OnUpdateOpenOrDemo)
    ON_COMMAND(ID_CLOSE_COMM, &CMainFrame::OnCloseComm)
    ON_UPDATE_COMMAND_UI(ID_CLOSE_COMM, &CMainFrame::OnUpdateCloseComm)
    ON_COMMAND(ID_STATISTICS, &CMainFrame::OnStatistics)
    ON_UPDATE_COMMAND_UI(ID_STATISTICS, &CMainFrame::OnUpdateStatistics)
    ON_COMMAND(ID_CLEAR_ALERT, &CMainFrame::OnClearAlert)
    ON_COMMAND(ID_BACKUP_DRIVE, &CMainFrame::OnBackupDrive)
    ON_UPDATE_COMMAND_UI(ID_BACKUP_DRIVE, &CMainFrame::OnUpdateBackupCommand)
    ON_COMMAND(ID_RESTORE_DRIVE, &CMainFrame::OnRestoreDrive)
    ON_UPDATE_COMMAND_UI(ID_RESTORE_DRIVE, &CMainFrame::OnUpdateBackupCommand)
    ON_COMMAND(ID_DRIVE_REPORT, &CMainFrame::OnDriveReport)
    ON_UPDATE_COMMAND_UI(ID_DRIVE_REPORT, &CMainFrame::OnUpdateBackupCommand)
    ON_COMMAND(ID_ALERT_LOG, &CMainFrame::OnAlertLog)
    ON_UPDATE_COMMAND_UI(ID_ALERT_LOG, &CMainFrame::OnUpdateAlertLog)
    ON_COMMAND(ID_ALERT_LOG_BUTTON, &CMainFrame::OnAlertLog)
    ON_COMMAND(ID_HELP_KORVANE, &CMainFrame::OnHelpKorvane)
    ON_COMMAND(ID_HELP_CONTENTS, &CMainFrame::OnHelpContents)
    ON_COMMAND(ID_HELP_INDEX, &CMainFrame::OnHelpIndex)
    ON_COMMAND(ID_HELP_SEARCH, &CMainFrame::OnHelpSearch)
    ON_COMMAND(ID_OPEN_CLOSE_TEST, &CMainFrame::OnOpenCloseTest)
    ON_UPDATE_COMMAND_UI(ID_OPEN_CLOSE_TEST, &CMainFrame::OnUpdateOpenCloseTest)
    ON_COMMAND(ID_RUN_GUI_TESTS, &CMainFrame::OnRunGuiTests)
    ON_UPDATE_COMMAND_UI(ID_RUN_GUI_TESTS, &CMainFrame::OnUpdateRunGuiTests)
    ON_COMMAND(ID_CLOSE_ALL_SETUP, &CMainFrame::OnCloseAllSetupWindows)
    ON_UPDATE_COMMAND_UI(ID_CLOSE_ALL_SETUP, &CMainFrame::OnUpdateDriveWindowsOpen)
    ON_COMMAND(ID_CORRAL_WINDOWS, &CMainFrame::OnCorralWindows)
    ON_UPDATE_COMMAND_UI(ID_CORRAL_WINDOWS, &CMainFrame::OnUpdateDriveWindowsOpen)
    ON_COMMAND_RANGE(ID_WINDOW_ENTRY_FIRST, ID_WINDOW_ENTRY_LAST, &CMainFrame::OnWindowEntry)
    ON_UPDATE_COMMAND_UI_RANGE(ID_WINDOW_ENTRY_FIRST, ID_WINDOW_ENTRY_LAST, &CMainFrame::OnUpdateWindowEntry)
    ON_COMMAND(ID_MDI_CASCADE, &CMainFrame::OnCascade)
    ON_COMMAND(ID_MDI_TILE, &CMainFrame::OnTile)
    ON_COMMAND(ID_MANAGE_CLOUD, &CMainFrame::OnManageCloudDatabase)
    ON_UPDATE_COMMAND_UI(ID_MANAGE_CLOUD, &CMainFrame::OnUpdateManageCloudDatabase)
    ON_COMMAND(ID_TEST_DATABASE, &CMainFrame::OnTestDatabase)
    ON_UPDATE_COMMAND_UI(ID_TEST_DATABASE, &CMainFrame::OnUpdateTestDatabase)
    ON_COMMAND(ID_ENCODER_DATABASE, &CMainFrame::OnEncoderDatabase)
    ON_COMMAND(ID_SCRIPT_PLAYER, &CMainFrame::OnScriptPlayer)
    ON_COMMAND(ID_SETUP_WIZARD, &CMainFrame::OnSetupWizard)
    ON_UPDATE_COMMAND_UI(ID_ENCODER_DATABASE, &CMainFrame::OnUpdateEncoderDatabase)
    ON_COMMAND(ID_APP_ABOUT, &CMainFrame::OnAppAbout)
    ON_COMMAND(ID_RESET_WARNINGS, &CMainFrame::OnResetWarnings)
    ON_COMMAND(ID_TEST_TRAJECTORY, &CMainFrame::OnTestTrajectoryPlanner)
    ON_COMMAND(ID_APP_EXIT, &CMainFrame::OnAppExit)
    ON_COMMAND(ID_VIEW_TOOLBAR, &CMainFrame::OnViewToolBar)
    ON_UPDATE_COMMAND_UI(ID_VIEW_TOOLBAR, &CMainFrame::OnUpdateViewToolBar)
    ON_COMMAND(ID_VIEW_STATUS_BAR, &CMainFrame::OnViewStatusBar)
    ON_UPDATE_COMMAND_UI(ID_VIEW_STATUS_BAR, &CMainFrame::OnUpdateViewStatusBar)
END_MESSAGE_MAP()

CMainFrame::CMainFrame() : m_backupComputations(m_parameters, AfxGetAppPaths().factoryIni)
{
    // Members are wired to each other before any window exists. The services installed here are
    // removed by the destructor only when they still point at this frame, so a newer frame's
    // installation is left alone.
    m_backup.SetComputations(&m_backupComputations);
    m_commManager.SetPortFactory(&m_portFactory);
    m_faults.SetHost(&m_alertHost);
    m_parameters.SetDistManager(&m_distManager);
    CDistManager::Install(&m_distManager);
    CGuiFrameServices::Install(this);
    AfxSetHelpRequestHandler(&CMainFrame::ShowHelpOfInstalledFrame);
    CServoScopeHost::Install(&m_scopeHost);
    CProfileBackupEngine::Install(&m_profileBackup);
    CQvxCommTestDlg::SetCommManager(&m_commManager);
    // Assignments come from the settings and factory files now; a failure shows a box but
    // construction goes on.
    LoadDriveAssignments();
    // Factory rows that open a modal window come back to OpenFirmwareWindow with their class name.
    m_factory.SetModalOpener([this](const char* className) { OpenFirmwareWindow(className); });
    // Every drive-settings list runs its definition on an engine of its own.
    CAmpBackupListEngine::InstallFactory(&m_backupHost);
}

CMainFrame::~CMainFrame()
{
    // Cleared first, so a fault raised on another thread during teardown posts nothing to a frame
    // being destroyed.
    m_faults.SetWorkSignal(nullptr);
    CAmpBackupListEngine::RemoveFactory();
    // The backup thread is stopped before the link it uses is closed.
    m_backup.StopThread(1);
    if (IsCommOpen())
        CloseCommunication(0);
    m_distManager.Stop();
    delete m_monitor;  // leaves the manager's monitor queue before the manager goes
    if (m_statistics) {
        // The statistics stop pointing at the window before it is destroyed and deleted.
        m_commManager.GetStatistics().SetWindow(nullptr);
        if (m_statistics->GetSafeHwnd())
            m_statistics->DestroyWindow();
        delete m_statistics;
    }
    if (m_scope) {
        // Hidden through the scope itself before its window is destroyed.
        HideOscilloscope();
        if (m_scope->GetSafeHwnd())
            m_scope->DestroyWindow();
        delete m_scope;
    }
    CancelAllQueries();
    if (CServoScopeHost::Get() == &m_scopeHost)
        CServoScopeHost::Install(nullptr);
    if (CProfileBackupEngine::Get() == &m_profileBackup)
        CProfileBackupEngine::Install(nullptr);
    if (CQvxCommTestDlg::GetCommManager() == &m_commManager)
        CQvxCommTestDlg::SetCommManager(nullptr);
    if (CGuiFrameServices::Get() == this) {
        CGuiFrameServices::Install(nullptr);
        AfxSetHelpRequestHandler(nullptr);
    }
    if (CDistManager::GetInstalled() == &m_distManager)
        CDistManager::Install(nullptr);
}

void CMainFrame::PostNcDestroy()
{
    // The application drops its frame pointers, and posts a quit while its loop runs, before this
    // object is deleted.
    if (CKorvaneApp* app = App(); app && app->GetMainFrame() == this)
        app->OnMainFrameDestroyed();
    delete this;
}

int CMainFrame::DisplayFlags() const
{
    CKorvaneApp* app = App();
    return app ? app->GetModelDisplayFlags() : 0;
}

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs)
{
    // A saved placement with zero width or a non-positive height counts as none, and the frame is
    // centred at 1024x768 or the screen size if smaller. Example: a 1280x1024 screen gives
    // 1024x768 at (128, 128). A screen metric of 0 keeps 1024 or 768 and clamps the position to 0.
    cs.dwExStyle &= ~WS_EX_CLIENTEDGE;
    CWindowPlacement placement;
    placement.m_rescale = 1;
    placement.RestoreFromProfile(FALSE, this, kPlacementSuffix, FALSE);
    const RECT& saved = placement.rcNormalPosition;
    if (saved.left == saved.right || saved.bottom <= saved.top) {
        const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
        const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
        cs.cx = std::min(1024, screenWidth > 0 ? screenWidth : 1024);
        cs.cy = std::min(768, screenHeight > 0 ? screenHeight : 768);
        cs.x = std::max(0, (screenWidth - cs.cx) / 2);
        cs.y = std::max(0, (screenHeight - cs.cy) / 2);
    } else {
        cs.x = saved.left;
        cs.y = saved.top;
        cs.cx = saved.right - saved.left;
        cs.cy = saved.bottom - saved.top;
    }
    return TRUE;
}

int CMainFrame::OnCreate(LPCREATESTRUCT cs)
{
    // Done before the base OnCreate, so the open-window list knows the parameter tables before any
    // child window can be created.
    m_openWindows.Initialise(&m_parameters);
    if (CMDIFrameWnd::OnCreate(cs) == -1)
        return -1;
    // A failed bar returns -1, and the frame is not created.
    if (!CreateBars())
        return -1;
    m_background.SetBitmap(kBackgroundBitmap);
    CreateAlertButtons();
    LoadAlertSettings();
    // Reads the status through the application's lock, and reads 0 once there is no application.
    m_statusBar.SetStatusSource([]() { return App() ? App()->GetCommStatus() : 0; });
    // The status bar runs its own timer on its own window, so its id does not clash with the
    // frame's timer ids.
    m_statusBar.SetTimer(CKVStatusBar::kTimerId, CKVStatusBar::kTimerMs);
    EnableDocking(CBRS_ALIGN_ANY);
    DockControlBar(&m_toolBar);
    LinkToolWindowClasses();
    m_editors.Attach(this);
    m_factory.RegisterWindowClasses();
    // Alerts are taken on the 5 ms tick, which runs only while some wait:
    // raising one (on any thread) posts the frame a wake-up.
    m_faults.SetWorkSignal([this] { PostMessage(WM_KV_ALERT_WORK); });
    // Started once so the first tick looks at the fault queue; it kills itself on the first tick
    // with no pending work.
    ArmAlertTimer();
    UpdateTitle();
    AfxSetWindowIcon(this, kIconId);
    AfxSetProgramIcon(kIconId);  // drive windows, the tutorial and boxes show it too
    RemoveDebugMenu();
    RecalcLayout();
    // A tutorial index that fails to load is only reported; the frame is still created.
    if (!m_tutorial.LoadTutorIndex())
        Message("ERROR: Could not initialize setup wizard");
    return 0;
}

bool CMainFrame::CreateBars()
{
    // Any failure returns false so OnCreate fails too; windows already created are not torn down
    // here.
    if (!m_toolBar.Create(this, WS_CHILD | WS_VISIBLE, AFX_IDW_TOOLBAR))
        return false;
    CString error;
    if (!AfxLoadToolBar(m_toolBar, kResourceId, &error)) {
        AfxDebugLog("Toolbar %u: %s", kResourceId, error.GetString());
        return false;
    }
    if (g_failNextBars.exchange(false) || !m_statusBar.Create(this, WS_CHILD | WS_VISIBLE, AFX_IDW_STATUS_BAR))
        return false;
    // Pane 2 shows no text and holds the two alert buttons that OnSize places.
    static const UINT indicators[] = {0, 0, 0, 0xE701, 0xE702, 0xE703};  // message, alert, buttons, caps, num, scroll
    if (!m_statusBar.SetIndicators(indicators, 6))
        return false;
    m_statusBar.SetPaneInfo(0, 0, SBPS_STRETCH, 200);
    m_statusBar.SetPaneInfo(1, 0, SBPS_NORMAL, 450);
    m_statusBar.SetPaneText(1, "");
    m_statusBar.SetPaneInfo(2, 0, SBPS_NOBORDERS, 160);
    m_statusBar.SetPaneStyle(2, SBPS_NOBORDERS);
    // Pane 4 is CKVStatusBar::kLampPane; being owner-drawn, it is painted by the status bar's
    // DrawItem, and its text only gives the pane something to measure.
    m_statusBar.SetPaneInfo(4, 0xE702, 0, 140);
    m_statusBar.SetPaneStyle(4, SBT_OWNERDRAW);
    m_statusBar.SetPaneText(4, "Comm Status:");
    m_statusBar.SetPaneText(0, kIdleMessage);
    return true;
}

void CMainFrame::CreateAlertButtons()
{
    // The size is in tenths of a point, so 80 is 8 points.
    m_buttonFont.CreatePointFont(80, "MS Sans Serif");
    // Created as children of the status bar; their commands go through CKVStatusBar::OnCommand to
    // the frame.
    m_clearAlert.Create("Clear Alert", WS_CHILD | WS_VISIBLE, CRect(0, 0, 80, 20), &m_statusBar, ID_CLEAR_ALERT);
    m_alertLog.Create("Alert Log", WS_CHILD | WS_VISIBLE, CRect(0, 0, 70, 20), &m_statusBar, ID_ALERT_LOG_BUTTON);
    m_clearAlert.SetFont(&m_buttonFont);
    m_alertLog.SetFont(&m_buttonFont);
}

void CMainFrame::OnSize(UINT type, int cx, int cy)
{
    CMDIFrameWnd::OnSize(type, cx, cy);
    if (!m_statusBar.GetSafeHwnd())
        return;
    CRect pane;
    // Both buttons follow pane 2: Clear Alert at its left edge plus 3, 80 wide, and Alert Log at
    // plus 86, 3 pixels past it, 70 wide, both as tall as the pane.
    m_statusBar.GetItemRect(2, &pane);
    if (m_clearAlert.GetSafeHwnd())
        m_clearAlert.MoveWindow(pane.left + 3, pane.top, 80, pane.Height());
    if (m_alertLog.GetSafeHwnd())
        m_alertLog.MoveWindow(pane.left + 86, pane.top, 70, pane.Height());
    m_background.Invalidate(FALSE);
}

LRESULT CMainFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A changed screen size pulls the frame and its windows back inside the new screen before the
    // message is processed as usual.
    if (message == WM_DISPLAYCHANGE)
        KeepOnScreen();
    return CMDIFrameWnd::WindowProc(message, wParam, lParam);
}

LRESULT CMainFrame::OnAlertWork(WPARAM, LPARAM)
{
    ArmAlertTimer();
    return 0;
}

void CMainFrame::ArmAlertTimer()
{
    // The flag keeps repeated wake-ups from setting the timer again; it is cleared only where the
    // tick kills the timer.
    if (m_alertTimerOn)
        return;
    m_alertTimerOn = true;
    SetTimer(kTimerAlerts, 5);
}

LRESULT CMainFrame::OnPostedMenuUpdate(WPARAM, LPARAM)
{
    if (CKorvaneApp* app = App())
        app->UpdateMainMenu();
    return 0;
}

// ---- timers ----

void CMainFrame::OnTimer(UINT_PTR id)
{
    // A box shown inside a tick runs a message loop; the frame's ticks must not nest.
    if (m_timerGuard)
        return;
    // A tick that arrives while another runs is dropped, not deferred, and is not counted.
    m_timerGuard = 1;
    RunTimerTick(id);
    m_timerGuard = 0;
}

// Only ids 0 to 8 are counted; any other id reads as 0.
int CMainFrame::GetTickCount(UINT timerId) const { return timerId < 9 ? m_ticks[timerId] : 0; }

void CMainFrame::RunTimerTick(UINT_PTR id)
{
    switch (id) {
    case kTimerGuiUpdate: GuiUpdateTick(); break;
    case kTimerBackup: m_backup.UpdateStatus(); break;
    case kTimerAlerts:
        m_faults.ProcessPendingFaults();
        // The 5 ms timer runs only while faults wait, and a fault raised later posts a wake-up
        // that rearms it.
        if (!m_faults.HasWork()) {
            KillTimer(kTimerAlerts);
            m_alertTimerOn = false;
        }
        break;
    case kTimerRandomTest: RandomTestTick(); break;
    case kTimerGuiExercise: m_openWindows.RandomExercise(63); break;
    case kTimerLayoutTest: LayoutTestTick(); break;
    // Ids not handled here go to the default handling and are not counted.
    default: Default(); return;
    }
    ++m_ticks[id];
}

void CMainFrame::GuiUpdateTick()
{
    CKorvaneApp* app = App();
    // While windows are being closed the drive work is skipped, but the windows still refresh and
    // the monitor snapshot is still published.
    if (!m_closingWindows && app) {
        app->LapWatchTimer("GUI Update");
        // A changed drive type closes the link and the tutorial; the redetect flag below is still
        // taken in the same tick.
        if (app->TakeDriveTypeChangedFlag()) {
            Message("Drive type change detected.  Closing communications.");
            CloseCommunication(1);
        }
        if (app->TakeDriveRedetectedFlag()) {
            // A redetected drive gets its one-shot requests resent, its windows restarted and its
            // status asked again.
            m_parameters.ResubmitAllOneShotRequests();
            m_openWindows.RestartAllItems();
            QueryDriveStatus();
        }
        m_openWindows.UpdateAll();
        // Gives the lamp a check every 100 ms while the link is open, more often than the status
        // bar's own 500 ms timer.
        m_statusBar.FollowStatus();
    }
    m_openWindows.RefreshAll();
    m_distManager.PublishMonitorSnapshot();
}

// ---- communications ----

bool CMainFrame::IsCommOpen() const { return const_cast<CCommManager&>(m_commManager).IsOpen() != FALSE; }

void CMainFrame::StartLinkTimersAndEngine()
{
    // 100 ms for the window updates, 200 ms for the backup status; CloseCommunication kills both.
    SetTimer(kTimerGuiUpdate, 100);
    SetTimer(kTimerBackup, 200);
    m_distManager.Start();
    // The engine is handed to the parameters again after each start, as the constructor did once.
    m_parameters.SetDistManager(&m_distManager);
}

void CMainFrame::AddDriveTables(const CList<CAmplifierData>& drives, bool sendVersionQuery)
{
    for (POSITION pos = drives.GetHeadPosition(); pos;) {
        const CAmplifierData& drive = drives.GetNext(pos);
        m_parameters.AddDrive(static_cast<int>(drive.m_address));
        // OpenDemoCommunication passes false and skips the version query; every drive still gets
        // its table and a board-type query.
        if (sendVersionQuery)
            SendQuery(static_cast<BYTE>(drive.m_address), kVersionCode, 500, 0);
        m_parameters.RequestParameterQuery(static_cast<int>(drive.m_address), kBoardTypeParameter);
    }
}

int CMainFrame::OpenCommunication(const CCommLinkSettings& settings)
{
    // Kept even when the open fails.
    m_lastCommSettings = settings;
    const int opened = m_commManager.OpenCommunications(settings);
    // The drive list is the application's connected list as it stands once the open returns.
    if (opened) {
        StartLinkTimersAndEngine();
        CList<CAmplifierData> drives;
        App()->GetConnectedDrives(drives);
        AddDriveTables(drives, true);
        QueryDriveStatus();
    }
    // The menu and the title are refreshed whether or not the link opened.
    App()->UpdateMainMenu();
    UpdateTitle();
    return opened;
}

int CMainFrame::OpenDemoCommunication()
{
    const int opened = m_commManager.OpenDemoCommunications();
    if (opened) {
        StartLinkTimersAndEngine();
        CList<CAmplifierData> drives;
        App()->GetConnectedDrives(drives);
        AddDriveTables(drives, false);
        std::vector<DemoDriveRecord> records;
        for (POSITION pos = drives.GetHeadPosition(); pos;) {
            const CAmplifierData& drive = drives.GetNext(pos);
            records.push_back({static_cast<int>(drive.m_address), drive.m_name});
        }
        // Each simulated drive is passed by address and name; the pump keeps messages flowing
        // while the loader waits, up to its own limit.
        LoadDemoDrives(records, &m_backup, AfxGetAppPaths().programFolder,
                       [](const std::function<bool()>& condition, DWORD limitMs) {
                           return AfxPumpMessagesUntil(condition, static_cast<int>(limitMs));
                       });
        QueryDriveStatus();
        // The simulated drives always answer; no link thread reports on them.
        App()->SetCommStatus(kCommAllDrives);
    }
    App()->UpdateMainMenu();
    UpdateTitle();
    // The cloud item is offered again on the menu that UpdateMainMenu has just set.
    AddManageCloudDatabaseMenu();
    return opened;
}

void CMainFrame::OpenFirmwareWindow(const char* className)
{
    // Lives only for the modal run, giving the dialog control of this frame's link.
    CFrameFirmwareLink link(*this);
    if (CString(className) == "CLoadFirmwareDlg") {
        CLoadFirmwareDlg dialog(this);
        // The port and part number are carried from one opening to the next, and are kept even
        // when the dialog is cancelled.
        dialog.m_portName = m_firmwarePort;
        dialog.m_partNumber = m_firmwareFile;
        dialog.m_programFolder = AfxGetAppPaths().programFolder;
        dialog.SetLinkControl(&link);
        dialog.DoModal();
        m_firmwarePort = dialog.m_portName;
        m_firmwareFile = dialog.m_partNumber;
        return;
    }
    // Any class name other than CLoadFirmwareDlg opens the customer dialog.
    CCustomerLoadFirmwareDlg dialog(this);
    dialog.m_displayFlags = DisplayFlags();
    dialog.SetLinkControl(&link);
    dialog.DoModal();
}

void CMainFrame::CloseCommunication(int hideTutorial)
{
    // The timers go first, so no update or backup tick runs on a link that is half closed.
    KillTimer(kTimerGuiUpdate);
    KillTimer(kTimerBackup);
    m_openWindows.GetOwnItem().CancelQueries();
    CancelAllQueries();
    // The flag keeps the update tick and the layout test off the windows while they close.
    m_closingWindows = 1;
    // Closed by the link: whoever closes it has asked about unsent changes already, while every
    // window could still tell them; asked now, a window would answer from what its close left.
    m_openWindows.CloseAllItemsWithoutAsking();
    m_closingWindows = 0;
    m_distManager.WaitForWrites(100);  // what the windows wrote as they closed goes out first
    m_distManager.Stop();  // its queue is emptied when it starts again
    // The drive tables go before the link itself is closed.
    m_parameters.RemoveAllDrives();
    m_commManager.CloseCommunications();
    // The lamp follows this status on its next tick or update.
    App()->SetCommStatus(kCommClosed);
    if (m_monitor)
        m_monitor->ClearLists();
    if (m_statistics && m_statistics->GetSafeHwnd())
        m_statistics->HideStatistics();
    // Emptied only after the link has closed, so the menu chosen below is the one for no drives.
    App()->ClearConnectedDrives();
    // Only a drive-type change asks for this; the user's own close leaves the tutorial open.
    if (hideTutorial && m_tutorial.GetSafeHwnd())
        m_tutorial.CloseTutorial();
    App()->UpdateMainMenu();
    UpdateTitle();
}

int CMainFrame::LoadDriveAssignments()
{
    const AppPaths& paths = AfxGetAppPaths();
    // 1 on success; a failure shows a box and returns 0.
    if (m_assignments.Load(paths.userIni, paths.factoryIni))
        return 1;
    Message("ERROR: Could not load drive assignments file.");
    return 0;
}

int CMainFrame::SaveDriveAssignments()
{
    if (m_assignments.Save(AfxGetAppPaths().userIni))
        return 1;
    Message("ERROR: Could not save drive assignments file.");
    return 0;
}

int CMainFrame::UpdateLinkDriveNames()
{
    CMapIntToStringLockable& names = m_commManager.GetDriveNames();
    // The map stays locked for the whole rebuild, so a reader taking its lock never sees it half
    // filled.
    CSingleLock lock(&names.GetLock(), TRUE);
    names.RemoveAll();
    CList<CAmplifierData> drives;
    App()->GetConnectedDrives(drives);
    int result = 1;
    for (POSITION pos = drives.GetHeadPosition(); pos;) {
        const CAmplifierData& drive = drives.GetNext(pos);
        CString name;
        // A drive with no assigned name ends the rebuild: drives after it get no name either, and
        // the result is 0.
        if (!m_assignments.FindName(static_cast<int>(drive.m_address), name)) {
            result = 0;
            break;
        }
        names.SetName(static_cast<int>(drive.m_address), name);
    }
    // The frame's own item is told about the change even after a failed rebuild.
    m_openWindows.GetOwnItem().OnDriveChanged();
    return result;
}

// ---- look ----

void CMainFrame::SetStatusText(const char* text)
{
    // Written only when the text differs, so repeated calls with the same text do not repaint the
    // pane.
    if (m_statusBar.GetSafeHwnd() && m_statusBar.GetPaneText(0) != text)
        m_statusBar.SetPaneText(0, text);
}

void CMainFrame::UpdateTitle()
{
    CString title = "Korvane";
    if (IsCommOpen())
        title += " - " + m_commManager.GetPortName();
    SetWindowText(title);
}

void CMainFrame::RemoveDebugMenu()
{
    CMenu* menu = GetMenu();
    // Kept when the display flags include debug.
    if (!menu || (DisplayFlags() & kDisplayDebug))
        return;
    // Searches from the last top-level menu and deletes only the first popup holding the marker
    // item.
    for (int position = menu->GetMenuItemCount() - 1; position >= 0; --position) {
        CMenu* sub = menu->GetSubMenu(position);
        if (sub && AfxFindMenuItem(sub, ID_DEBUG_MENU_MARK, nullptr, nullptr)) {
            menu->DeleteMenu(static_cast<UINT>(position), MF_BYPOSITION);
            break;
        }
    }
    DrawMenuBar();
}

void CMainFrame::KeepOnScreen()
{
    CRect window;
    GetWindowRect(&window);
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    // Example on a 1280-pixel screen: left 1200 and width 400 give min(1200, 880) = 880; a window
    // wider than the screen goes to 0 after the clamp.
    int x = std::min(window.left, width - window.Width());
    int y = std::min(window.top, height - window.Height());
    x = std::max(0, x);
    y = std::max(0, y);
    if (x != window.left || y != window.top)
        SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE);
    // The frame moves only when its corner changed, but the drive windows are always checked.
    m_openWindows.KeepWindowsOnScreen();
}

int CMainFrame::FindTopMenu(const char* text) const
{
    CMenu* menu = GetMenu();
    if (!menu || !text)
        return -1;
    for (int position = menu->GetMenuItemCount() - 1; position >= 0; --position) {
        CString item;
        menu->GetMenuString(static_cast<UINT>(position), item, MF_BYPOSITION);
        // Compared in full, accelerator ampersands included, so "&Tools" matches and "Tools" does
        // not. The search runs from the end, so the last match wins.
        if (item.Left(1024) == text)
            return position;
    }
    return -1;
}

void CMainFrame::AddManageCloudDatabaseMenu()
{
    const int flags = DisplayFlags();
    // Offered when the cloud answered at start-up, or without it when both the factory and debug
    // flags are set.
    const bool allowed = (App() && App()->IsCloudReachable()) ||
                         ((flags & kDisplayFactory) && (flags & kDisplayDebug));
    const int position = allowed ? FindTopMenu("&Tools") : -1;
    CMenu* tools = position >= 0 ? GetMenu()->GetSubMenu(position) : nullptr;
    if (!tools)
        return;
    // Deleted first, so repeated calls leave one item, always at the end of Tools.
    tools->DeleteMenu(ID_MANAGE_CLOUD, MF_BYCOMMAND);
    tools->AppendMenu(MF_STRING, ID_MANAGE_CLOUD, "&Manage Cloud Database...");
    DrawMenuBar();
}

// The counter advances on each call, so names do not repeat during the frame's life.
void CMainFrame::MakeNewEditorFileName(CString& name) { name.Format("KVEdit%d.txt", m_newEditorNumber++); }

// ---- drive status ----

int CMainFrame::OnDriveStatusBits(const CAmpResponseToGui& response)
{
    // Only model-data answers carry the bits; any other reply returns 0.
    if (response.m_code != kModelDataCode)
        return 0;
    // A reply without subcommands counts as the hardware-flag one; otherwise some subcommand must
    // name index 14.
    bool hardwareFlags = response.m_subCommands.IsEmpty();
    for (POSITION pos = response.m_subCommands.GetHeadPosition(); pos;) {
        const CAmpCommand& sub = response.m_subCommands.GetNext(pos);
        hardwareFlags = hardwareFlags || (sub.m_code == kModelIndexCode && sub.m_value == kHardwareFlagIndex);
    }
    if (!hardwareFlags || response.m_error != 0)
        return 0;
    const DWORD value = static_cast<DWORD>(response.m_value);
    // Example: a value of 0x3000 gives 3, 0x1000 gives 1 and 0x2000 gives 2. The clear mask of 3
    // replaces just those two bits of the drive's data word.
    const DWORD bits = ((value & 0x1000) ? 1u : 0u) | ((value & 0x2000) ? 2u : 0u);
    // An address with no connected drive returns 0 and tells no window.
    if (!App()->UpdateDriveDataWord(response.m_address, 3u, bits))
        return 0;
    m_openWindows.GetOwnItem().OnDriveChanged();
    return 1;
}

void CMainFrame::QueryDriveStatus()
{
    CList<CAmplifierData> drives;
    App()->GetConnectedDrives(drives);
    for (POSITION pos = drives.GetHeadPosition(); pos;) {
        const CAmplifierData& drive = drives.GetNext(pos);
        // Sent with the same codes and index that OnDriveStatusBits looks for in the answer.
        m_openWindows.GetOwnItem().SendQueryWithArgument(static_cast<BYTE>(drive.m_address), kModelDataCode,
                                                         kModelIndexCode, kHardwareFlagIndex, 0, 0x60);
    }
}

// ---- shut-down ----

void CMainFrame::OnClose()
{
    // The windows are asked first, then about enabled drives, then the database; any refusal is
    // reported and changes nothing.
    if (!AskWindowsToClose() || !AskToLeaveEnabledDrives()) {
        Message("Exit cancelled.");
        return;
    }
    if (App() && !App()->GetDatabase().CanClose()) {
        Message("Exit cancelled.");
        return;
    }
    // Every question is asked before anything closes or stops, so a refusal leaves the program as
    // it was. The user has just answered (or been told why not), so nothing more is said.
    if (!m_editors.AskAllToClose())
        return;
    if (!AskScriptPlayerToClose() || !m_editors.CloseAll()) {
        // The editors forget their answers, so the next exit asks them again.
        m_editors.ForgetCloseAnswers();
        return;
    }
    // Nothing is asked from here on.
    m_shuttingDown = 1;
    // The backup thread is stopped and the scope hidden before the link closes.
    m_backup.StopThread(1);
    HideOscilloscope();
    CloseCommunication(0);
    AfxPumpMessages();  // the drive windows close on messages posted to them
    // The alert settings and the placement are saved once the link is closed and the windows are
    // gone.
    SaveAlertSettings();
    CWindowPlacement placement;
    placement.SaveToProfile(this, kPlacementSuffix);
    if (CScriptPlayerDlg* player = CScriptPlayerDlg::GetPlayer())
        player->DestroyWindow();
    // Ends in PostNcDestroy, which tells the application and deletes the frame.
    DestroyWindow();
}

// Yes saves the script (a new one asks for its file name), No drops it, Cancel keeps the program.
bool CMainFrame::AskScriptPlayerToClose()
{
    // A missing player, or one without a window, never blocks exit.
    CScriptPlayerDlg* player = CScriptPlayerDlg::GetPlayer();
    return !player || !player->GetSafeHwnd() || player->QuerySaveModified();
}

// ---- commands ----

BOOL CMainFrame::OnCmdMsg(UINT id, int code)
{
    // The frame's own routes are tried only for codes 0 and 1; any other code goes straight to the
    // base frame.
    if (code == 0 || code == 1) {
        // Refused while no alert is shown, or while the log dialog is already visible, rather than
        // passed on.
        if (id == ID_CLEAR_ALERT && !m_faults.IsAlertShown())
            return FALSE;
        if (id == ID_ALERT_LOG_BUTTON && m_faults.GetDialog().GetSafeHwnd() &&
            m_faults.GetDialog().IsWindowVisible())
            return FALSE;
        if (HandleToolCommand(this, id))
            return TRUE;
        // Taken here even when the scope cannot open, so no later handler sees the command.
        if (id == ID_OSCILLOSCOPE) {
            if (CanOpenOscilloscope())
                OnOscilloscope();
            return TRUE;
        }
        // A factory window opens only when its row is available under the current display flags.
        if (m_factory.Find(id) && m_factory.IsAvailable(id, DisplayFlags())) {
            m_factory.Open(id, DisplayFlags());
            return TRUE;
        }
    }
    return CMDIFrameWnd::OnCmdMsg(id, code);
}

void CMainFrame::UpdateCommandUI(CCmdUI& ui)
{
    // The order matches OnCmdMsg: tools, oscilloscope, wizard, factory rows, then the base frame.
    if (UpdateToolCommand(ui))
        return;
    if (ui.m_nID == ID_OSCILLOSCOPE) {
        ui.Enable(CanOpenOscilloscope());
        return;
    }
    if (ui.m_nID == ID_SETUP_WIZARD) {
        // The wizard's windows would talk to drives the backup engine holds.
        ui.Enable(!IsBackupBusy());
        return;
    }
    if (const FactoryRow* row = m_factory.Find(ui.m_nID)) {
        // The flags are read from the factory file, so only for the rows they change; the
        // toolbar's buttons are updated four times a second and need none of them.
        const int flags = CWindowFactory::UsesDisplayFlags(*row) ? DisplayFlags() : 0;
        ui.Enable(m_factory.IsEnabled(ui.m_nID, flags, IsCommOpen(), IsBackupBusy()));
        return;
    }
    CMDIFrameWnd::UpdateCommandUI(ui);
}

bool CMainFrame::IsOscilloscopeVisible() const
{
    return m_scope && m_scope->GetSafeHwnd() && m_scope->IsWindowVisible();
}

// Needs an open link, a scope not yet visible and an idle backup engine.
bool CMainFrame::CanOpenOscilloscope() const { return IsCommOpen() && !IsOscilloscopeVisible() && !IsBackupBusy(); }

CGuiUpdateItem* CMainFrame::GetScopeWindow()
{
    // A layout that holds the oscilloscope restores it also before it was first opened.
    if (!m_scope) {
        // Created once and kept until the destructor deletes it; the data folder and the factory
        // file are set before it is first shown.
        m_scope = new CQvxScopeDlg();
        m_scope->SetDataFolder(AfxGetAppPaths().dataFolder);
        m_scope->SetFactorySettingsPath(AfxGetAppPaths().factoryIni);
    }
    return m_scope;
}

void CMainFrame::OnOscilloscope()
{
    OpenOscilloscope("");
}

void CMainFrame::OpenOscilloscope(const char* settingsFile)
{
    GetScopeWindow();
    // The menu command passes an empty settings file.
    m_scope->ShowScope(TRUE, settingsFile);
}

void CMainFrame::RestartOscilloscopeSweep()
{
    // Only a visible scope takes restart or hold requests; the others are ignored.
    if (IsOscilloscopeVisible())
        m_scope->RestartSweep();
}

void CMainFrame::HoldOscilloscopeSweep()
{
    if (IsOscilloscopeVisible())
        m_scope->HoldSweepOnceSettled();
}

void CMainFrame::HideOscilloscope()
{
    // A scope never shown has no window, so there is nothing to hide.
    if (m_scope && m_scope->GetSafeHwnd())
        m_scope->ShowScope(FALSE, nullptr);
}

// Disabled while the interface chooser is open, so no second open can start.
void CMainFrame::OnUpdateOpenOrDemo(CCmdUI* ui) { ui->Enable(!IsCommOpen() && !m_chooserOpen); }

void CMainFrame::OnUpdateCloseComm(CCmdUI* ui) { ui->Enable(IsCommOpen() && !IsBackupBusy()); }

void CMainFrame::OnStatistics()
{
    // Created once and registered with the statistics, which keep pointing at it until the
    // destructor.
    if (!m_statistics) {
        m_statistics = new CCommunicationsStatisticsDlg(m_commManager.GetStatistics(), this);
        m_commManager.GetStatistics().SetWindow(m_statistics);
    }
    // The window's refresh timer, at 200 ms, starts only when it was shown.
    if (m_statistics->ShowStatistics())
        m_statistics->SetTimer(0, 200);
}

void CMainFrame::OnUpdateStatistics(CCmdUI* ui)
{
    ui->Enable(IsCommOpen() && !(m_statistics && m_statistics->IsWindowVisible()));
}

void CMainFrame::OnClearAlert()
{
    m_faults.RequestStatusRefresh();
    m_faults.ClearLastStatusKey();
}

void CMainFrame::OnOpenComm()
{
    // The chooser deletes itself when it closes.
    auto* chooser = new CSelectCommInterfaceDlg(&m_commHost, this);
    // Kept only when it showed; SetInterfaceChooserOpen drops the pointer when it is destroyed.
    if (chooser->ShowChooser())
        m_chooser = chooser;
    else
        delete chooser;
}

void CMainFrame::SetInterfaceChooserOpen(bool open)
{
    m_chooserOpen = open ? 1 : 0;
    if (!open)
        m_chooser = nullptr;  // it is being destroyed
}

void CMainFrame::OnDistributionMonitor()
{
    // Created once; each later call toggles its visibility.
    if (!m_monitor)
        m_monitor = new CMonitorDistributionCenterDlg(m_distManager, this);
    if (m_monitor->GetSafeHwnd() && m_monitor->IsWindowVisible())
        m_monitor->ShowWindow(SW_HIDE);
    else
        m_monitor->ShowMonitor();
}

void CMainFrame::OnUpdateDistributionMonitor(CCmdUI* ui)
{
    ui->SetCheck(m_monitor && m_monitor->GetSafeHwnd() && m_monitor->IsWindowVisible() ? 1 : 0);
}

void CMainFrame::OnGlobalParamTest()
{
    // An existing window is shown instead of opening a second one.
    for (POSITION pos = m_openWindows.GetHeadPosition(); pos;) {
        CGuiUpdateItem* item = m_openWindows.GetNext(pos);
        if (dynamic_cast<CTestGlobalParamsDlg*>(item) && item->GetWnd() && item->GetWnd()->GetSafeHwnd()) {
            item->GetWnd()->ShowWindow(SW_SHOW);
            return;
        }
    }
    auto* window = new CTestGlobalParamsDlg();
    // A window without a drive is never updated, and this one shows its rows on updates: it
    // starts on the default drive, else the first connected one.
    CList<CAmplifierData> drives;
    App()->GetConnectedDrives(drives);
    // Example: drives at 2 and 1 with the default 1 start on drive 1; a default not connected
    // starts on drive 2, the head; no drives gives -1.
    const int preferred = static_cast<int>(AfxGetProfileInt("GENERAL", "DFLTDRV", 1));
    int drive = drives.IsEmpty() ? -1 : static_cast<int>(drives.GetHead().m_address);
    for (POSITION pos = drives.GetHeadPosition(); pos;)
        if (static_cast<int>(drives.GetNext(pos).m_address) == preferred)
            drive = preferred;
    window->SetDrive(drive, 0);
    // A window that could not be created is deleted here.
    if (!window->CreateGuiWindow(1))
        delete window;
}

void CMainFrame::OnMultiDropTest()
{
    CMultiDropCommTestDlg dialog(this);
    dialog.DoModal();
}

void CMainFrame::OnLayoutSave()
{
    // The old file stays when the new one cannot be written whole: the user must hear of it.
    CString whyNot;
    // 0 means the save failed; whyNot then says why.
    if (m_openWindows.SaveLayout("", 0, 0, &whyNot) == 0)
        Message("ERROR: Could not save layout file \"" + CRegularFile::ShowableName(m_openWindows.GetLayoutPath()) +
                "\" (" + whyNot + ").");
}

bool CMainFrame::AskToAbandonUnsentChanges(const char* cancelling)
{
    CString unsent;
    // Nothing unsent means nothing to ask, and the action goes on.
    if (!m_openWindows.ListUnsentChanges(&unsent))
        return true;
    // The text passed in finishes the sentence, for example "cancel loading layout".
    const CString question = "The following windows have data that needs to be saved: \r\n\r\n" + unsent +
                             "\r\nClick OK to abandon changes or Cancel to " + cancelling + ".";
    return AfxEngineMessageBox(question, "Korvane", MB_OKCANCEL, 63776) == IDOK;
}

void CMainFrame::OnLayoutLoad()
{
    // Set around the question too, so the update tick stays off the windows until the load is
    // over.
    m_closingWindows = 1;
    if (AskToAbandonUnsentChanges("cancel loading layout"))
        m_openWindows.LoadLayout("");
    m_closingWindows = 0;
}

void CMainFrame::OnLayoutTest()
{
    // Windows answer their own boxes during the test, and a new layout is loaded every 5 seconds.
    m_openWindows.SetInteractive(0);
    SetTimer(kTimerLayoutTest, 5000);
}

void CMainFrame::LayoutTestTick()
{
    // Example with a.kvl and b.kvl: tick one lists and loads a, tick two loads b, tick three
    // clears the list and loads nothing, and tick four starts over with a.
    if (m_layoutFiles.empty()) {
        CString folder;
        MakeProductFolder(folder, AfxGetSpecialFolder(CSIDL_PERSONAL), TRUE);
        std::error_code error;
        // A folder that cannot be read leaves the list empty and the tick does nothing.
        for (const auto& entry : std::filesystem::directory_iterator(folder.GetString(), error))
            if (entry.path().extension() == ".kvl")
                m_layoutFiles.emplace_back(entry.path().string().c_str());
        // Sorted by full path, so the order does not depend on the directory listing.
        std::sort(m_layoutFiles.begin(), m_layoutFiles.end());
        m_nextLayout = 0;
    } else if (++m_nextLayout >= m_layoutFiles.size()) {
        m_layoutFiles.clear();  // the search ends; the next tick starts over
        return;
    }
    if (m_layoutFiles.empty() || m_closingWindows)
        return;
    m_openWindows.LoadLayout(m_layoutFiles[m_nextLayout]);
    KeepOnScreen();
}

void CMainFrame::OnBackupDrive()
{
    CString unsent;
    // Unsent changes must be given up before the backup starts; No ends the command with nothing
    // done.
    if (m_openWindows.ListUnsentChanges(&unsent)) {
        const CString question = "The following windows have data that needs to be saved: \r\n\r\n" + unsent +
                                 "\r\nDo you wish to abandon all changes? (Click 'No' to abort backup)";
        if (AfxEngineMessageBox(question, "Korvane", MB_YESNO, 63775) != IDYES)
            return;
    }
    m_backup.SetMessageHelpId(-kBackupHelpTopic);
    m_backup.BackupDrive();
}

void CMainFrame::OnRestoreDrive()
{
    // Restore and report start without the unsent-changes question.
    m_backup.SetMessageHelpId(-kRestoreHelpTopic);
    m_backup.RestoreDrive();
}

void CMainFrame::OnDriveReport()
{
    m_backup.SetMessageHelpId(-kReportHelpTopic);
    m_backup.CreateDriveReport();
}

int CMainFrame::RestoreBackup(int drive, const CString& driveName, const CString& path, int helpId)
{
    m_backup.SetMessageHelpId(helpId);
    // The help id is used as given, unlike the menu commands, which pass negated topics.
    return m_backup.RestoreFromFile(drive, driveName, path, 0, "");
}

void CMainFrame::OnAlertLog()
{
    // The status list is emptied and a refresh requested before the dialog opens, so it shows
    // current entries.
    m_faults.EmptyStatusList();
    m_faults.RequestStatusRefresh();
    // Alerts raised from the dialog go through the application with no drive address.
    m_faults.GetDialog().SetAlertRaiser([](const char* key, const char* text, int level, int flags) {
        if (CKorvaneApp* app = App())
            app->RaiseAlert(key, text, level, flags, -1);
    });
    m_faults.GetDialog().Open(this);
}

void CMainFrame::LoadAlertSettings()
{
    const CString& settings = AfxGetAppPaths().userIni;
    if (!settings.IsEmpty()) {
        // Both lists are read only when a settings file exists; the manager is reset either way.
        m_faults.LoadSettings(settings);
        m_faults.LoadSuppressedFaults(settings);
    }
    m_faults.Reset();
}

void CMainFrame::SaveAlertSettings()
{
    // Without a data folder there is no settings file to write, never a relative path.
    const CString& settings = AfxGetAppPaths().userIni;
    if (!settings.IsEmpty()) {
        m_faults.SaveSettings(settings);
        m_faults.SaveSuppressedFaults(settings);
    }
    // The log file is closed even when there is no settings file.
    m_faults.CloseLogFile();
}

void CMainFrame::OnRunGuiTests()
{
    // Each command toggles the test; stopping it gives windows their boxes back.
    m_guiTestRunning = !m_guiTestRunning;
    if (m_guiTestRunning) {
        m_openWindows.SetInteractive(0);
        SetTimer(kTimerGuiExercise, 50);
    } else {
        KillTimer(kTimerGuiExercise);
        m_openWindows.SetInteractive(1);
    }
}

void CMainFrame::OnUpdateRunGuiTests(CCmdUI* ui) { ui->SetCheck(m_guiTestRunning ? 1 : 0); }

void CMainFrame::OnOpenCloseTest()
{
    m_randomTestRunning = !m_randomTestRunning;
    // Each command toggles the open-close test; the 300 ms timer drives it.
    if (m_randomTestRunning)
        SetTimer(kTimerRandomTest, 300);
    else
        KillTimer(kTimerRandomTest);
}

void CMainFrame::RandomTestTick()
{
    // Windows that closed on their own leave the test's list first, so no closed window is picked
    // below.
    std::erase_if(m_testWindows, [this](CGuiUpdateItem* item) { return !m_openWindows.Find(item); });
    m_openWindows.SetInteractive(0);  // the windows' boxes answer themselves
    const int draw = Rand();
    // A draw is scaled to draw * 10 / 32767: values below 7 open a window while fewer than 15 are
    // open, anything else closes one; an empty list always opens. Example: a draw of 16383 gives
    // 4, which opens.
    if ((draw * 10 / 32767 < 7 && m_testWindows.size() < 15) || m_testWindows.empty())
        OpenRandomTestWindow();
    else
        CloseRandomTestWindow();
}

bool CMainFrame::OpenRandomTestWindow()
{
    // The window kinds the test draws from, by the command that opens each.
    static const UINT kinds[17] = {32791, 32848, 32795, 0, 32789, 32812, 32796, 0,     32786,
                                   32816, 32875, 32817, 32790, 32799, 32906, 32908, 32797};
    // A kind whose window the program lacks is drawn again, a bounded number of times.
    for (int attempt = 0; attempt < 64; ++attempt) {
        // A draw of 32767 gives 17, past the table, and ends the attempt with false.
        const int k = Rand() * 17 / 32767;
        if (k >= 17)
            return false;
        // The scope kind shows the scope if it is hidden and then draws again; it never counts as
        // an opened window.
        if (k == kRandomTestScopeKind) {
            if (!IsOscilloscopeVisible()) {
                GetScopeWindow();
                // A copy: showing sets the path the text would otherwise be read from.
                OpenOscilloscope(CString(m_scope->GetSettingsPath()));
            }
            continue;
        }
        const FactoryRow* row = kinds[k] ? m_factory.Find(kinds[k]) : nullptr;  // 3 draws again
        const char* className = row ? m_factory.ClassFor(*row, DisplayFlags()) : nullptr;
        // A kind whose class is not registered, or which already has an open window, is skipped,
        // so the test keeps at most one window per kind.
        if (!className || !m_registry.GetRuntimeClassByClassName(className) || m_openWindows.GetOpenCount(className) > 0)
            continue;
        CGuiUpdateDlg* window = m_registry.CreateByClassName(className);
        if (!window)
            continue;
        // A creation failure ends this attempt at once, without drawing again.
        if (!window->CreateGuiWindow(1)) {
            delete window;
            return false;
        }
        m_testWindows.push_back(window);
        return true;
    }
    return false;
}

void CMainFrame::CloseRandomTestWindow()
{
    // A scaled draw of 5 hides a visible scope instead of closing a test window.
    if (Rand() * 10 / 32767 == 5 && IsOscilloscopeVisible()) {
        HideOscilloscope();
        return;
    }
    const int count = static_cast<int>(m_testWindows.size());
    // Example: with 4 windows a draw of 16383 gives index 1.
    const int index = count ? Rand() * count / 32767 : -1;
    if (index < 0 || index >= count)
        return;
    CGuiUpdateItem* item = m_testWindows[static_cast<size_t>(index)];
    // Removed from the list before the close is posted; the window closes after this tick.
    m_testWindows.erase(m_testWindows.begin() + index);
    if (item->GetWnd() && item->GetWnd()->GetSafeHwnd())
        item->GetWnd()->PostMessage(WM_CLOSE);
}

CString CMainFrame::EnabledDriveNames()
{
    // The enable bits the program already polls: the open-window list's own item
    // follows the default drive, each drive window its own drive.
    std::set<int> enabled;
    // Collected as a set of drive addresses, so drives enabled in several windows are named once.
    if (m_openWindows.GetOwnItem().GetEnableBit())
        enabled.insert(m_openWindows.GetOwnItem().GetDrive());
    for (POSITION pos = m_openWindows.GetHeadPosition(); pos;)
        if (const CGuiUpdateItem* item = m_openWindows.GetNext(pos); item->GetEnableBit())
            enabled.insert(item->GetDrive());
    CString names;
    CList<CAmplifierData> drives;
    if (App())
        App()->GetConnectedDrives(drives);
    // Names follow the connected list's order, joined by ", ".
    for (POSITION pos = drives.GetHeadPosition(); pos;) {
        const CAmplifierData& drive = drives.GetNext(pos);
        if (enabled.count(drive.m_address))
            names += (names.IsEmpty() ? "" : ", ") + drive.m_name;
    }
    return names;
}

bool CMainFrame::AskToLeaveEnabledDrives()
{
    // With the link closed no drive is reached, so there is nothing to ask.
    if (!IsCommOpen())
        return true;
    const CString names = EnabledDriveNames();
    if (names.IsEmpty())
        return true;
    const CString question = "Enabled drive: " + names +
                             ".  Its motor may be turning.\r\nClosing communications leaves it running with no "
                             "host to stop it.  Close communications anyway?";
    return AfxEngineMessageBox(question, "Korvane", MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
}

void CMainFrame::OnCloseComm()
{
    // The enabled-drive question comes first; the unsent-changes question is asked only after a
    // yes.
    if (AskToLeaveEnabledDrives() && AskToAbandonUnsentChanges(kKeepLinkOpen))
        CloseCommunication(0);
}

bool CMainFrame::AskWindowsToClose()
{
    // The exit questions first: a window asks what its exit means before it is asked to close.
    if (!m_openWindows.CanExit())
        return false;
    // One after the other; the first that refuses ends the round with nothing closed.
    CList<CGuiUpdateItem*, CGuiUpdateItem*> open(m_openWindows);
    for (POSITION pos = open.GetHeadPosition(); pos;)
        if (!open.GetNext(pos)->CanClose())
            return false;
    return true;
}

void CMainFrame::OnCloseAllSetupWindows()
{
    // The flag keeps the update tick off the windows while they are asked and closed.
    m_closingWindows = 1;
    if (AskWindowsToClose())
        m_openWindows.CloseAllItems();
    m_closingWindows = 0;
}

void CMainFrame::OnUpdateDriveWindowsOpen(CCmdUI* ui) { ui->Enable(IsCommOpen() && !m_openWindows.IsEmpty()); }

void CMainFrame::OnManageCloudDatabase()
{
    CKorvaneApp* app = App();
    // Without a password only when the cloud answered at start-up; otherwise only the admin
    // password opens the window.
    if (!app->IsCloudReachable()) {
        CString typed;
        if (!AskPassword(typed, "Enter password to open Manage Cloud Database window."))
            return;
        if (!IsAdminPassword(typed)) {
            Message("Invalid password.");
            return;
        }
    }
    app->GetDatabase().ToggleCloudManagementWindow();
}

void CMainFrame::OnUpdateManageCloudDatabase(CCmdUI* ui)
{
    ui->SetCheck(App()->GetDatabase().IsCloudManagementWindowVisible() ? 1 : 0);
}

void CMainFrame::OnTestDatabase() { App()->GetDatabase().OpenTestWindow(); }

void CMainFrame::OnUpdateTestDatabase(CCmdUI* ui) { ui->Enable(App()->GetDatabase().HasTestWindow()); }

void CMainFrame::OnEncoderDatabase() { App()->GetDatabase().ToggleEncoderWindow(); }

void CMainFrame::OnScriptPlayer() { CScriptPlayerDlg::OpenScriptPlayer(this); }

void CMainFrame::OnSetupWizard()
{
    if (IsBackupBusy())
        return;
    // The tutorial file depends on whether the link is open.
    m_tutorial.RunTutorial(IsCommOpen() ? "SetupTutorCommOpened.dat" : "SetupTutorCommClosed.dat");
}

bool CMainFrame::HandleNavigationKey(UINT key)
{
    return CScriptPlayerDlg::HandleNavigationKey(CScriptPlayerDlg::GetPlayer(), key) != 0;
}

BOOL CMainFrame::PreTranslateMessage(MSG* msg)
{
    // Key presses go to the script player first, and a key it handles goes no further.
    if (msg->message == WM_KEYDOWN && HandleNavigationKey(static_cast<UINT>(msg->wParam)))
        return TRUE;
    return CMDIFrameWnd::PreTranslateMessage(msg);
}

void CMainFrame::OnUpdateEncoderDatabase(CCmdUI* ui)
{
    CAppDatabase& database = App()->GetDatabase();
    // Enabled only when the encoder window exists and the "AbsEncByModel" recordset is present;
    // checked while that window is visible.
    ui->Enable(database.HasEncoderWindow() && database.HasRecordset("AbsEncByModel"));
    ui->SetCheck(database.IsEncoderWindowVisible() ? 1 : 0);
}

void CMainFrame::OnAppAbout() { App()->OnAppAbout(); }
void CMainFrame::OnResetWarnings() { App()->OnResetWarnings(); }
void CMainFrame::OnTestTrajectoryPlanner() { App()->OnTestTrajectoryPlanner(); }

void CMainFrame::OnViewToolBar()
{
    m_toolBar.ShowWindow(m_toolBar.IsWindowVisible() ? SW_HIDE : SW_SHOW);
    RecalcLayout();
}

void CMainFrame::OnViewStatusBar()
{
    m_statusBar.ShowWindow(m_statusBar.IsWindowVisible() ? SW_HIDE : SW_SHOW);
    RecalcLayout();
    CRect client;
    GetClientRect(&client);
    // OnSize moves the alert buttons onto pane 2 again after the bar reappears.
    OnSize(0, client.Width(), client.Height());
}

void CMainFrame::OnUpdateViewToolBar(CCmdUI* ui) { ui->SetCheck(m_toolBar.IsWindowVisible() ? 1 : 0); }
void CMainFrame::OnUpdateViewStatusBar(CCmdUI* ui) { ui->SetCheck(m_statusBar.IsWindowVisible() ? 1 : 0); }

// ---- the Window menu ----

void CMainFrame::OnInitMenuPopup(CMenu* popup)
{
    // The editors see every popup first; only a popup holding the windows-list item is rebuilt
    // after that.
    m_editors.OnInitMenuPopup(popup);
    int listPosition = -1;
    for (int i = 0; i < popup->GetMenuItemCount(); ++i)
        if (popup->GetMenuItemID(i) == ID_WINDOWS_LIST)
            listPosition = i;
    if (listPosition < 0)
        return;
    // Entries from the last opening are removed before new ones are added.
    for (UINT id = ID_WINDOW_ENTRY_FIRST; id <= ID_WINDOW_ENTRY_LAST; ++id)
        popup->DeleteMenu(id, MF_BYCOMMAND);
    // Both snapshots are kept as members, so a command chosen later maps to the list the menu was
    // built from.
    m_windowMenuEditors = m_editors.Snapshot(10);
    m_windowMenuItems.clear();
    // At most 10 entries: editors first, then drive windows until the total reaches 10.
    for (POSITION pos = m_openWindows.GetHeadPosition(); pos && m_windowMenuEditors.size() + m_windowMenuItems.size() < 10;) {
        CGuiUpdateItem* item = m_openWindows.GetNext(pos);
        if (item->IsWindowItem())
            m_windowMenuItems.push_back(item);
    }
    UINT position = static_cast<UINT>(listPosition);
    const size_t editors = m_windowMenuEditors.size();
    for (size_t i = 0; i < editors + m_windowMenuItems.size(); ++i) {
        CString title, text;
        CWnd* window = i < editors ? m_windowMenuEditors[i] : m_windowMenuItems[i - editors]->GetWnd();
        window->GetWindowText(title);
        text.Format("&%d %s", static_cast<int>(i + 1), title.GetString());
        // Example: 2 editors and 3 windows give entries &1 to &5 with ids FIRST to FIRST+4,
        // inserted at the windows-list item so it moves down.
        popup->InsertMenu(position++, MF_BYPOSITION | MF_STRING, ID_WINDOW_ENTRY_FIRST + i, text);
    }
}

void CMainFrame::OnWindowEntry(UINT id)
{
    // Ids below FIRST plus the editor count map to editors; the rest map to windows after that
    // count is subtracted.
    size_t index = id - ID_WINDOW_ENTRY_FIRST;
    if (index < m_windowMenuEditors.size()) {
        CQvxEditorFrame* editor = m_windowMenuEditors[index];
        if (m_editors.Contains(editor)) {  // one closed since the menu was built is not touched
            editor->ShowWindow(SW_SHOW);
            editor->MDIActivate();
        }
        return;
    }
    index -= m_windowMenuEditors.size();
    if (index >= m_windowMenuItems.size())
        return;
    CGuiUpdateItem* item = m_windowMenuItems[index];
    // The entry may outlive its window: only a window still open is activated.
    if (!m_openWindows.Find(item) || !item->GetWnd() || !item->GetWnd()->GetSafeHwnd())
        return;
    item->GetWnd()->ShowWindow(SW_SHOW);
    item->GetWnd()->BringWindowToTop();
    item->GetWnd()->SetForegroundWindow();
}

// ---- help ----

void CMainFrame::ShowHelpOfInstalledFrame(UINT helpId)
{
    // Installed as the process help handler; the request goes to whichever frame is installed, and
    // is dropped when none is.
    if (CGuiFrameServices* frame = CGuiFrameServices::Get())
        frame->ShowHelp(helpId);
}

void CMainFrame::WinHelp(DWORD contextId, UINT command)
{
    // The context id is cut to 16 bits before it is mapped.
    const int topic = MapHelpTopic(static_cast<WORD>(contextId));
    // Command 1 shows the mapped topic; any other command shows topic 0.
    m_help.ShowTopic(command == 1 ? topic : 0);
}
