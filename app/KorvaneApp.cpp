/*
 * Runs the program's start-up and holds process-wide state that the link layer's services and the
 * windows share. InitInstance raises the timer resolution, prepares the settings folders, loads
 * the four drive-family menus and the accelerators, then creates and shows the main frame. After
 * that it opens the database, tests the network and syncs from the cloud while the splash is
 * shown. The comm status, the two drive flags and the connected-drive list each sit behind a lock
 * of their own, and alerts go to the frame's fault manager. The main menu is chosen from the
 * families of the connected drives.
 */
#include "KorvaneApp.h"

#include "AppPaths.h"
#include "framework/FactorySettings.h"
#include "MainFrame.h"
#include "NetworkReachability.h"
#include "ProductInfo.h"
#include "SettingsFileGuard.h"
#include "SplashWnd.h"
#include "AboutDlg.h"
#include "controls/WarningMessageDlg.h"
#include "foundation/WindowPlacement.h"
#include "foundation/SystemHelpers.h"
#include "tools/DebugWatchWindowDlg.h"
#include "motion/MotionPlayback.h"
#include "platform/core/Clock.h"
#include "platform/core/DebugLog.h"
#include "platform/core/IniFile.h"
#include "platform/core/Profile.h"
#include "platform/core/SingleLock.h"
#include "platform/core/SpecialFolders.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/HelpContext.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/StringTable.h"
#include "setup/motor/windows/QvxGuiTavroCommutationSheet.h"

namespace {
// Set by the constructor and cleared by the destructor only if it still points at that instance;
// Get returns it, so it is null before construction and after destruction.
CKorvaneApp* g_app = nullptr;

constexpr UINT kMenuNone = 367;
constexpr UINT kMenuKreln = 366;
constexpr UINT kMenuTavro = 368;
constexpr UINT kMenuBoth = 375;
constexpr UINT kAccelerators = 250;
constexpr int kFamilyKrelnCode = 2;
constexpr int kFamilyTavroCode = 4;
constexpr UINT kManageCloudCommand = 17000;
constexpr UINT kFileDialogHelpId = 0x7004;
}  // namespace

CKorvaneApp* CKorvaneApp::Get() { return g_app; }

// Writes two lowercase hex digits per byte, so {0x0A, 0xFF} gives "0aff". A null array or a count
// of zero leaves the text empty, and the result is always 1.
int FormatHexBytes(int count, CString& text, const BYTE* bytes)
{
    text.Empty();
    for (int i = 0; bytes && i < count; ++i)
        text.AppendFormat("%02x", bytes[i]);
    return 1;
}

int ShowWarningMessage(const char* key, BOOL question, const char* message, int suppressedAnswer)
{
    CWarningMessageDlg dialog(AfxGetMainWnd());
    return dialog.ShowWarning(key, question, message, suppressedAnswer);
}

// The application installs itself behind all three service interfaces as soon as it exists, so
// code reached through them can run before InitInstance. The stopwatch started here is restarted
// once the main window is shown.
CKorvaneApp::CKorvaneApp()
    : CWinApp(kProductName),
      m_database(std::make_unique<CAppDatabase>()),
      m_debugWatch(std::make_unique<CDebugWatchWindowDlg>())
{
    g_app = this;
    m_stopwatch.Restart();
    CCommAppServices::Install(this);
    CGuiAppServices::Install(this);
    CDatabaseAppServices::Install(this);
}

// A frame with a window is destroyed through its window and deletes itself; only a frame without
// one is deleted here. Each service is uninstalled only if this instance is still the installed
// one.
CKorvaneApp::~CKorvaneApp()
{
    if (m_pMainFrame && m_pMainFrame->GetSafeHwnd())
        m_pMainFrame->DestroyWindow();  // deletes itself
    else
        delete m_pMainFrame;
    m_pMainFrame = nullptr;
    if (CCommAppServices::Get() == this)
        CCommAppServices::Install(nullptr);
    if (CGuiAppServices::Get() == this)
        CGuiAppServices::Install(nullptr);
    if (CDatabaseAppServices::Get() == this)
        CDatabaseAppServices::Install(nullptr);
    CQvxGuiTavroCommutationSheet::SetDatabase(nullptr);
    // Ends the raised timer period only if ExitInstance has not already ended it, so begin and end
    // stay paired.
    if (m_timerRaised)
        timeEndPeriod(1);
    if (g_app == this)
        g_app = nullptr;
}

void CKorvaneApp::ReportStartupMessage(const CString& text) { AfxMessageBox(text, MB_OK); }

// ---- start-up ----

bool CKorvaneApp::PrepareFolders()
{
    // The profile path depends on the registry key, so the key is set before the profile file is
    // checked.
    AfxSetRegistryKey(kProfileKey);
    CString message;
    // A nonzero result comes with a message for the user; the start-up goes on either way.
    if (SetAsideDamagedSettingsFile(AfxGetProfilePath(), message) != 0)
        ReportStartupMessage(message);
    const CString programFolder = AfxGetModuleFolder() + "/";
    CString dataFolder;
    if (!GetCommonDocumentsProductFolder(dataFolder, FALSE)) {
        ReportStartupMessage("ERROR: Could not find application data folder");
        dataFolder.Empty();
    }
    SetupSettingsFilePaths(programFolder, dataFolder);
    // Negative means the damaged file could not be set aside. The paths are then rebuilt with no
    // data folder, so the settings paths are set up without one.
    const int damaged = SetAsideDamagedSettingsFile(AfxGetAppPaths().userIni, message);
    if (damaged != 0)
        ReportStartupMessage(message);
    if (damaged < 0)
        SetupSettingsFilePaths(programFolder, CString());  // a file that could not be moved is never written
    RemoveStaleTemporaryFiles();
    CopyDefaultDataFiles();
    AfxSetFileDialogFolder(GetUserFilesFolder());
    // Every failure here is reported but none stops the start-up; the result is always true.
    return true;
}

bool CKorvaneApp::LoadMenus()
{
    // The two arrays pair up by index. The first menu that fails is reported and ends the load, so
    // the menus after it stay unloaded.
    CMenuResource* menus[] = {&m_menuNone, &m_menuTavro, &m_menuKreln, &m_menuBoth};
    const UINT ids[] = {kMenuNone, kMenuTavro, kMenuKreln, kMenuBoth};
    for (int i = 0; i < 4; ++i)
        if (!menus[i]->Load(ids[i])) {
            ReportStartupMessage("ERROR: Could not load the menus: " + menus[i]->GetError());
            return false;
        }
    if (!m_accelerators.Load(kAccelerators)) {
        ReportStartupMessage("ERROR: Could not load the keyboard shortcuts: " + m_accelerators.GetError());
        return false;
    }
    // No drives are connected yet, so the menu without any family is current.
    m_currentMenuId = kMenuNone;
    return true;
}

bool CKorvaneApp::CreateMainFrame()
{
    m_pMainFrame = new CMainFrame;
    // Set before LoadFrame, so the frame is already the main window while it is created; both
    // pointers are cleared again if creation fails.
    m_pMainWnd = m_pMainFrame;
    if (!m_pMainFrame->LoadFrame(CMainFrame::kResourceId, WS_OVERLAPPEDWINDOW, nullptr)) {
        delete m_pMainFrame;
        m_pMainFrame = nullptr;
        m_pMainWnd = nullptr;
        ReportStartupMessage("ERROR: Could not create the main window.");
        return false;
    }
    // UpdateMainMenu returns early without a frame, so it can only run once the frame exists.
    m_accelerators.Install(m_pMainFrame);
    UpdateMainMenu();
    return true;
}

void CKorvaneApp::ShowMainFrame()
{
    CWindowPlacement placement;
    placement.RestoreFromProfile(FALSE, m_pMainFrame, nullptr, FALSE);
    // A saved placement with zero width counts as none. Example: no placement, or one saved
    // minimised, shows with SW_SHOW; a saved SW_SHOWMAXIMIZED is kept; a showCmd of 0 becomes
    // SW_SHOW.
    const bool saved = placement.rcNormalPosition.left != placement.rcNormalPosition.right;
    const int show = !saved || placement.showCmd == SW_SHOWMINIMIZED ? SW_SHOW : static_cast<int>(placement.showCmd);
    m_pMainFrame->ShowWindow(show == 0 ? SW_SHOW : show);
    m_pMainFrame->UpdateWindow();
}

BOOL CKorvaneApp::InitInstance()
{
    CHPTimer started;
    started.Restart();
    // Raises the system timer resolution to 1 ms; m_timerRaised makes sure exactly one matching
    // timeEndPeriod follows, in ExitInstance or the destructor.
    timeBeginPeriod(1);
    m_timerRaised = true;
    // Folders come first: the debug-watch log below is written into the data folder they set.
    PrepareFolders();
    OpenDebugWatchLog();
    // The menus must be loaded before the frame, because CreateMainFrame ends by choosing and
    // setting one.
    if (!LoadMenus() || !CreateMainFrame())
        return FALSE;
    ShowMainFrame();
    // Measures from entry to a visible main window; the global stopwatch is then restarted, so
    // GetGlobalSeconds counts from that moment.
    m_secondsToMainWindow = started.GetElapsedSeconds();
    m_stopwatch.Restart();
    m_database->LoadLoginData();
    if (m_options.showSplash)
        CSplashWnd::ShowSplash(kProductName, kProductVersion, kProductBuildDate, kProductNotice, m_pMainFrame);
    // Started before the network steps, so the time they take counts toward the splash wait.
    CHPTimer local;
    local.Restart();
    RunNetworkSteps();
    WaitForSplash(local);
    // Messages are pumped during the network steps and the splash wait; if the frame was destroyed
    // meanwhile, OnMainFrameDestroyed has cleared the pointer and start-up returns FALSE.
    if (m_pMainFrame)
        m_pMainFrame->AddManageCloudDatabaseMenu();
    return m_pMainFrame ? TRUE : FALSE;
}

void CKorvaneApp::RunNetworkSteps()
{
    // One network test serves both the cloud synchronisation and the reachability flag:
    // they ask the same question moments apart, and each ping may take its whole bound.
    const ReachabilityResult reach = TestReachability(m_database->GetCloudHost(), m_options.pingSeconds,
                                                      m_options.networkDeadlineMs,
                                                      [](const std::function<bool()>& condition, int deadlineMs) {
                                                          // Messages keep being dispatched while the test
                                                          // waits, so the window and the splash stay
                                                          // responsive.
                                                          AfxPumpMessagesUntil(condition, deadlineMs);
                                                      });
    std::vector<CString> errors;
    // The database files are opened before the sync and the recordsets are created after it, so
    // the sync works on the files and the recordsets see what it brought.
    m_database->OpenDatabaseFiles(errors);
    for (const CString& error : errors)
        ReportStartupMessage(error);
    SyncDatabaseFromCloud(reach.networkAlive, reach.hostAnswered);
    m_database->CreateDatabaseRecordsets();
    CQvxGuiTavroCommutationSheet::SetDatabase(&m_database->GetTables());
    // 1 only when the network was up and the host answered; this flag decides whether the cloud
    // command is offered without a password.
    m_cloudReachable = reach.networkAlive && reach.hostAnswered ? 1 : 0;
}

void CKorvaneApp::SyncDatabaseFromCloud(bool networkAlive, bool hostAnswered)
{
    std::vector<CString> errors;
    // Exactly one reason is reported when the sync cannot run; otherwise the sync may add errors
    // of its own.
    if (!networkAlive)
        errors.push_back("Not connected to network.");
    else if (!hostAnswered)
        errors.push_back("Cloud server not available.");
    else
        m_database->SyncTablesFromCloud(errors);
    // Each error is raised at level 2 on the status bar, with drive address -1, so it carries no
    // drive prefix.
    for (const CString& error : errors)
        RaiseAlert("CANNOT_SYNC_TO_SERVER", "Cloud database sync error: " + error, 2, kAlertStatusBar, -1);
}

void CKorvaneApp::WaitForSplash(CHPTimer& local)
{
    // Example: a splashWaitMs of 2000 waits until 2.0 s have passed on the local timer; if the
    // network steps already took 3 s, the condition holds at once and nothing is pumped.
    const double seconds = m_options.splashWaitMs / 1000.0;
    AfxPumpMessagesUntil([&] { return local.GetElapsedSeconds() > seconds; }, m_options.splashWaitMs);
}

int CKorvaneApp::ExitInstance()
{
    // Clears the folder that file dialogs open in, which was set to the user files folder during
    // start-up.
    AfxSetFileDialogFolder("");
    if (m_timerRaised) {
        timeEndPeriod(1);
        // Cleared so the destructor does not end the period a second time.
        m_timerRaised = false;
    }
    return CWinApp::ExitInstance();
}

int CKorvaneApp::Run()
{
    // True only while the message loop runs; OnMainFrameDestroyed posts a quit only then.
    m_running = true;
    const int code = CWinApp::Run();
    m_running = false;
    return code;
}

void CKorvaneApp::OnMainFrameDestroyed()
{
    // Called from the frame's PostNcDestroy just before it deletes itself, so neither pointer may
    // be used afterwards.
    m_pMainFrame = nullptr;
    m_pMainWnd = nullptr;
    if (m_running)
        AfxPostQuitMessage(0);
}

// ---- factory settings ----

int CKorvaneApp::GetModelDisplayFlags() const { return ::GetModelDisplayFlags(AfxGetAppPaths().factoryIni); }

CQvxDatabaseRecordset* CKorvaneApp::FindRecordset(const char* name) const
{
    // Null when there is no database or the name is unknown to its tables.
    return m_database ? m_database->GetTables().FindRecordset(name) : nullptr;
}

double CKorvaneApp::GetFunctionUnlockVersion(const char* function) const
{
    return ::GetFunctionUnlockVersion(AfxGetAppPaths().factoryIni, function);
}

CString CKorvaneApp::GetProgramFolder() const { return AfxGetAppPaths().programFolder; }

int CKorvaneApp::ShowWarningMessage(const char* key, BOOL question, const char* message, int suppressedAnswer)
{
    return ::ShowWarningMessage(key, question, message, suppressedAnswer);
}

// ---- services of the link layer ----

void CKorvaneApp::RaiseAlert(const char* key, const char* message, int level, int flags, int driveAddress)
{
    // Null key or message become empty. Example: key "X", message "Lost", drive 3 named "Axis"
    // gives text "[Drive:Axis] Lost" and key "X_Axis"; an address with no name leaves both
    // unchanged.
    CString fullKey = key ? key : "";
    CString text = message ? message : "";
    CString name;
    if (driveAddress != -1 && m_pMainFrame &&
        m_pMainFrame->GetCommManager().GetDriveNames().FindDriveName(driveAddress, name)) {
        CString prefix;
        prefix.Format("[Drive:%s] ", name.GetString());
        text = prefix + text;
        fullKey += "_" + name;
    }
    // Without a frame there is no fault manager; the alert goes only to the debug log.
    if (m_pMainFrame)
        m_pMainFrame->GetFaultManager().PostFault(fullKey, text, level, flags);
    else
        AfxDebugLog("ALERT %s: %s", fullKey.GetString(), text.GetString());
}

void CKorvaneApp::ClearAllAlerts()
{
    if (m_pMainFrame)
        m_pMainFrame->GetFaultManager().ClearAll();
}

void CKorvaneApp::SetCommStatus(int status)
{
    // The status bar's source reads this value on its timer through GetCommStatus, while the link
    // layer sets it; both go through this lock.
    CSingleLock lock(&m_statusLock, TRUE);
    m_commStatus = status;
}

int CKorvaneApp::GetCommStatus() const
{
    CSingleLock lock(&m_statusLock, TRUE);
    return m_commStatus;
}

void CKorvaneApp::SetDriveReconnected()
{
    // Both flags share one lock and are raised here and taken by the frame's update tick.
    CSingleLock lock(&m_flagLock, TRUE);
    m_redetected = 1;
}

void CKorvaneApp::SetDriveTypeChanged()
{
    CSingleLock lock(&m_flagLock, TRUE);
    m_typeChanged = 1;
}

int CKorvaneApp::TakeDriveRedetectedFlag()
{
    CSingleLock lock(&m_flagLock, TRUE);
    // Reading and clearing under one lock means a flag raised between the two steps cannot be
    // lost; each raise is taken exactly once.
    const int was = m_redetected;
    m_redetected = 0;
    return was;
}

int CKorvaneApp::TakeDriveTypeChangedFlag()
{
    CSingleLock lock(&m_flagLock, TRUE);
    const int was = m_typeChanged;
    m_typeChanged = 0;
    return was;
}

void CKorvaneApp::PostUpdateMainMenu()
{
    if (m_pMainFrame)
        ::PostMessage(m_pMainFrame, WM_USER + 0x210, 0, 0);
}

int CKorvaneApp::GetDriveFamily(int address, DWORD* dataWord)
{
    CSingleLock lock(&m_listLock, TRUE);
    // The first drive at the address decides; -1 means no connected drive there, and dataWord is
    // written only on a match.
    for (const CAmplifierData& drive : m_connected)
        if (static_cast<int>(drive.m_address) == address) {
            if (dataWord)
                *dataWord = drive.m_data;
            return drive.m_family;
        }
    return -1;
}

void CKorvaneApp::ClearConnectedDrives()
{
    CSingleLock lock(&m_listLock, TRUE);
    m_connected.clear();
}

void CKorvaneApp::AddConnectedDrive(const CAmplifierData& drive)
{
    CSingleLock lock(&m_listLock, TRUE);
    // Adds no check for an address already in the list; lookups by address take the first entry.
    m_connected.push_back(drive);
}

void CKorvaneApp::RenameConnectedDrive(int address, const CString& name)
{
    CSingleLock lock(&m_listLock, TRUE);
    for (CAmplifierData& drive : m_connected)
        if (static_cast<int>(drive.m_address) == address)
            drive.m_name = name;
}

// Appends copies to the caller's list without emptying it first, so callers pass an empty list.
void CKorvaneApp::GetConnectedDrives(CList<CAmplifierData>& drives)
{
    CSingleLock lock(&m_listLock, TRUE);
    for (const CAmplifierData& drive : m_connected)
        drives.AddTail(drive);
}

bool CKorvaneApp::UpdateDriveDataWord(int address, DWORD clear, DWORD set)
{
    CSingleLock lock(&m_listLock, TRUE);
    for (CAmplifierData& drive : m_connected)
        if (static_cast<int>(drive.m_address) == address) {
            // Example: data 0b0110 with clear 3 and set 1 gives (0b0110 & ~0b0011) | 0b0001 =
            // 0b0101. Only the first drive at the address changes; false when there is none.
            drive.m_data = (drive.m_data & ~clear) | set;
            return true;
        }
    return false;
}

void CKorvaneApp::GetDriveAssignments(CList<CDriveAssignment>& assignments)
{
    // Empty-handed without a frame: the list is left as it was.
    if (m_pMainFrame)
        m_pMainFrame->GetDriveAssignments().GetAll(assignments);
}

void CKorvaneApp::BuildScopeDriveList(CList<CDriveAssignment>& drives) { GetDriveAssignments(drives); }

CString CKorvaneApp::GetUserSettingsIniPath() { return AfxGetAppPaths().userIni; }

double CKorvaneApp::GetGlobalSeconds() { return m_stopwatch.GetElapsedSeconds(); }

void CKorvaneApp::OpenDebugWatchLog()
{
    // Without a data folder no log file is opened; messages still reach the debug-watch window.
    const CString folder = AfxGetAppPaths().dataFolder;
    if (!folder.IsEmpty())
        m_debugWatch->OpenLogFile(folder + "/DWWLog.txt");
}

void CKorvaneApp::AddDebugMessage(const char* text) { m_debugWatch->AddMessage(text); }

void CKorvaneApp::SetWatchValue(const char* name, double value) { m_debugWatch->SetWatchValue(name, value); }

void CKorvaneApp::StartWatchTimer(const char* name) { m_debugWatch->StartTimer(name); }

void CKorvaneApp::ReadWatchTimer(const char* name) { m_debugWatch->ReadTimer(name); }

void CKorvaneApp::LapWatchTimer(const char* name) { m_debugWatch->LapTimer(name); }

// ---- menus and commands ----

CMenu* CKorvaneApp::MenuForDrives(UINT& id)
{
    // The list lock is held only while the families are gathered, not while the menu is chosen.
    bool kreln = false, tavro = false;
    {
        CSingleLock lock(&m_listLock, TRUE);
        for (const CAmplifierData& drive : m_connected) {
            kreln = kreln || drive.m_family == kFamilyKrelnCode;
            tavro = tavro || drive.m_family == kFamilyTavroCode;
        }
    }
    // Example: families 2 and 4 among the drives give kMenuBoth, only 4 gives kMenuTavro, and none
    // of them gives kMenuNone.
    id = kreln && tavro ? kMenuBoth : kreln ? kMenuKreln : tavro ? kMenuTavro : kMenuNone;
    CMenuResource& menu = id == kMenuBoth ? m_menuBoth : id == kMenuKreln ? m_menuKreln
                        : id == kMenuTavro ? m_menuTavro : m_menuNone;
    return menu.GetMenu();
}

void CKorvaneApp::UpdateMainMenu()
{
    UINT id = 0;
    CMenu* menu = MenuForDrives(id);
    // Nothing changes when the chosen menu is missing or there is no frame, not even the recorded
    // menu id.
    if (!menu || !m_pMainFrame)
        return;
    // The cloud command is offered afresh by those who may offer it.
    CMenu* owner = nullptr;
    int position = -1;
    if (AfxFindMenuItem(menu, kManageCloudCommand, &owner, &position))
        owner->DeleteMenu(static_cast<UINT>(position), MF_BYPOSITION);
    m_currentMenuId = id;
    // Setting the menu puts the debug menu back in place, so it is removed again and the title
    // refreshed.
    m_pMainFrame->SetMenu(menu);
    m_pMainFrame->RemoveDebugMenu();
    m_pMainFrame->UpdateTitle();
}

int CKorvaneApp::ExecuteCommandLine(const CString& line, CString& reply)
{
    // The prefix matches in any case, so "wiz:" is queued too; without a frame nothing is queued
    // and 0 is returned.
    if (line.Left(4).CompareNoCase("WIZ:") == 0) {
        // Queued for the tutorial's timer; the caller gets no reply, only whether it was taken.
        return m_pMainFrame ? m_pMainFrame->GetTutorial().QueueCommand(line.Mid(4)) : 0;
    }
    if (!m_pMainFrame)
        return 0;
    // Any other line needs the frame's update list, which fills the reply.
    return m_pMainFrame->GetUpdateList()->ExecuteCommand(line, reply, 0);
}

void CKorvaneApp::OnAppAbout()
{
    CAboutDlg about(m_pMainFrame);
    about.DoModal();
}

void CKorvaneApp::OnResetWarnings()
{
    const CString ini = AfxGetAppPaths().userIni;
    // A null key deletes the whole section, so every suppressed warning is shown again; without a
    // settings file nothing is written.
    if (!ini.IsEmpty())
        WritePrivateProfileString("WARN MSGS", nullptr, nullptr, ini);
}

void CKorvaneApp::OnTestTrajectoryPlanner()
{
    CFileDialog dialog(TRUE, "txt", nullptr, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY,
                       "Motion Program files (*.txt)|*.txt||", m_pMainFrame);
    INT_PTR answer;
    {
        // The help context holds only while the dialog is open and is restored when the scope
        // ends.
        CHelpContextScope help(static_cast<SHORT>(kFileDialogHelpId));
        answer = dialog.DoModal();
    }
    // Cancel leaves the planner untested.
    if (answer != IDOK)
        return;
    CMotionPlayback playback;
    playback.TestProgram(dialog.GetPathName());
}
