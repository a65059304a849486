// The frame's link and tool commands: the interface chooser from "&Open ...",
// the distribution monitor and the parameter test window, the multi-drop test,
// saving and restoring a layout from the Layout menu and the layout test.
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "AppTestFixture.h"
#include "app/AppPaths.h"
#include "comm/demo/DemoRegisterCodes.h"
#include "comm/windows/QvxCommTestDlg.h"
#include "comm/windows/SelectCommInterfaceDlg.h"
#include "distribution/windows/TestGlobalParamsDlg.h"
#include "distribution/windows/MonitorDistributionCenterDlg.h"
#include "framework/tests/SampleDriveDlg.h"
#include "platform/core/SpecialFolders.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/ListCtrl.h"
#include "app/tools/QvxTerminalDlg.h"
#include "platform/ui/UserInput.h"
#include "resources/ids/SetupServoTuningIds.h"
#include "resources/ids/WatchRegistersIds.h"
#include "scope/windows/QvxScopeDlg.h"
#include "setup/io/windows/QvxDedicatedIoSettingsDlg.h"
#include "setup/io/windows/QvxWatchRegistersDlg.h"
#include "setup/tuning/windows/QvxGuiSetupServoTuningDlg.h"

namespace {
// Fixture that starts the application, registers the sample drive window with the frame and points
// the factory row for command 32848 at CSampleDriveDlg, so each test can open a window whose live
// instances are counted by CSampleDriveDlg::s_alive.
class ToolsWiringTest : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        // Start must succeed before Frame() exists for the registration below; an assertion
        // failure here skips the test body.
        ASSERT_TRUE(Start());
        CSampleDriveDlg::Register(*Frame()->GetDlgIdMap());
        CWindowFactory::AddRow({32848, "CSampleDriveDlg", true, kUpdateGeneric, nullptr});
        // Messages() is read here, as before each checked step in the tests, so a later read holds
        // only what the following steps said.
        Messages();
    }
    void TearDown() override
    {
        // The row for 32848 is removed and put back naming CQvxGuiCPanelDlg, so later tests do not
        // open the sample window through that command.
        CWindowFactory::RemoveRow(32848);
        CWindowFactory::AddRow({32848, "CQvxGuiCPanelDlg", true, kUpdateGeneric, nullptr});
        AppFixture::TearDown();
        // Checked after the fixture teardown: closing the application must have destroyed every
        // sample window, including ones restored from a layout.
        EXPECT_EQ(0, CSampleDriveDlg::s_alive);
    }
    template <class Window>
    Window* OpenWindowOf()
    {
        // Walks the frame's update list from its head and returns the first window whose dynamic
        // type is Window. A window that is not on that list is never found, and nullptr means none
        // is open.
        for (POSITION pos = Frame()->GetUpdateList()->GetHeadPosition(); pos;)
            if (auto* window = dynamic_cast<Window*>(Frame()->GetUpdateList()->GetNext(pos)))
                return window;
        return nullptr;
    }
    // SendMessage runs the command handler before returning, but windows it creates may still need
    // a Wait before they are counted.
    void Command(UINT id) { Frame()->SendMessage(WM_COMMAND, id); }
    void OpenSampleWindow()
    {
        Command(32848);
        // An ASSERT inside a void helper only leaves the helper, so the calling test continues
        // even when the window never appears.
        ASSERT_TRUE(Wait([] { return CSampleDriveDlg::s_alive == 1; }));
    }
};
}  // namespace

TEST_F(ToolsWiringTest, OpenShowsTheInterfaceChooserAndGreysOpenAndDemoWhileItIsUp)
{
    // Choosing the item opens the chooser without waiting for it to close, so the menu state can
    // be read while it is up.
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&File|&Open ..."));
    CSelectCommInterfaceDlg* chooser = Frame()->GetInterfaceChooser();
    ASSERT_NE(nullptr, chooser);
    EXPECT_TRUE(chooser->IsWindowVisible());
    EXPECT_TRUE(Frame()->IsInterfaceChooserOpen());
    // MenuItemState reads 0 while the item is greyed and 1 once it is enabled again, as it does
    // after Cancel below.
    EXPECT_EQ(0, kvtest::MenuItemState(Frame(), "&File|&Open ..."));
    EXPECT_EQ(0, kvtest::MenuItemState(Frame(), "&File|&Demo"));
    kvtest::Click(chooser->GetDlgItem(IDCANCEL));
    // The frame drops its chooser pointer only after the dismissal has been processed, so this
    // polls rather than checking at once.
    ASSERT_TRUE(Wait([&] { return Frame()->GetInterfaceChooser() == nullptr; }));
    EXPECT_FALSE(Frame()->IsInterfaceChooserOpen());
    EXPECT_EQ(1, kvtest::MenuItemState(Frame(), "&File|&Open ..."));
    // Cancel opens no link.
    EXPECT_FALSE(Frame()->IsCommOpen());
}

TEST_F(ToolsWiringTest, TheMonitorTogglesAndTheParameterTestWindowOpensOnce)
{
    // The Demo link gives the monitor and the parameter window a drive to work with.
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&File|&Demo"));
    Command(ID_DC_DEBUG);
    CMonitorDistributionCenterDlg* monitor = Frame()->GetDistributionMonitor();
    ASSERT_NE(nullptr, monitor);
    EXPECT_TRUE(monitor->IsWindowVisible());
    // The second command hides the same window rather than destroying it; the third shows it
    // again.
    Command(ID_DC_DEBUG);
    EXPECT_FALSE(monitor->IsWindowVisible());
    Command(ID_DC_DEBUG);
    EXPECT_EQ(monitor, Frame()->GetDistributionMonitor()) << "made once, then shown and hidden";
    EXPECT_TRUE(monitor->IsWindowVisible());

    Command(ID_GLOBAL_PARAM_TEST);
    Command(ID_GLOBAL_PARAM_TEST);
    // Two commands leave one open window, counted in the update list by class name.
    EXPECT_EQ(1, Frame()->GetUpdateList()->GetOpenCount("CTestGlobalParamsDlg"));
    // Opened from the menu it has a drive, so it is updated and shows that drive's values.
    auto* params = OpenWindowOf<CTestGlobalParamsDlg>();
    ASSERT_NE(nullptr, params);
    auto* rows = static_cast<CListCtrl*>(params->GetDlgItem(CTestGlobalParamsDlg::kListId));
    // The wait passes once column 1 of row 23 holds text that is neither empty nor
    // "<Unavailable>". The streamed value shows what the row held if the wait times out.
    const int version = 23;
    EXPECT_TRUE(Wait([&] { return !rows->GetItemText(version, 1).IsEmpty() && rows->GetItemText(version, 1) != "<Unavailable>"; }))
        << rows->GetItemText(version, 1);

    // Closing the link leaves nothing in either list, however full they were.
    OpenSampleWindow();
    auto* queries = static_cast<CListCtrl*>(monitor->GetDlgItem(CMonitorDistributionCenterDlg::kQueriesListId));
    auto* sinks = static_cast<CListCtrl*>(monitor->GetDlgItem(CMonitorDistributionCenterDlg::kSinksListId));
    // The lists are filled only after the radio with kAllRadioId is clicked; the wait then needs
    // at least one row in each list.
    kvtest::Click(monitor->GetDlgItem(CMonitorDistributionCenterDlg::kAllRadioId));
    ASSERT_TRUE(Wait([&] { return queries->GetItemCount() > 0 && sinks->GetItemCount() > 0; }))
        << queries->GetItemCount() << " " << sinks->GetItemCount();
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&File|&Close"));
    // Messages posted by the close are processed before the rows are counted.
    AfxPumpMessages();
    EXPECT_EQ(0, queries->GetItemCount());
    EXPECT_EQ(0, sinks->GetItemCount());
}

TEST_F(ToolsWiringTest, TheCommandsWithoutAMenuItemOpenTheirWindows)
{
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&File|&Demo"));
    // Neither window is reached from a menu; each is looked for in the update list by type.
    Command(32889);
    EXPECT_TRUE(Wait([&] { return OpenWindowOf<CQvxCommTestDlg>() != nullptr; })) << "the communication test";
    Command(32976);
    EXPECT_TRUE(Wait([&] { return OpenWindowOf<CQvxDedicatedIoSettingsDlg>() != nullptr; })) << "the dedicated I/O settings";
}

TEST_F(ToolsWiringTest, ALayoutSavedFromTheMenuBringsItsWindowsBack)
{
    // Restore is greyed before any link is open.
    EXPECT_EQ(0, kvtest::MenuItemState(Frame(), "&Layout|Restore From File..."));
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&File|&Demo"));
    EXPECT_EQ(0, kvtest::MenuItemState(Frame(), "&Layout|Save to File...")) << "no window to save";
    OpenSampleWindow();
    // The layout is written under the fixture's temporary home.
    const std::string layout = m_home.File("mine.kvl");
    // The queued answer is consumed by the next file dialog instead of a user's choice.
    kvtest::QueueFileDialogAnswer(layout.c_str());
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&Layout|Save to File..."));
    ASSERT_TRUE(std::filesystem::exists(layout));

    // The sample window must be gone before the restore, or its count could not show that the
    // layout reopened it.
    Command(ID_CLOSE_ALL_SETUP);
    ASSERT_TRUE(Wait([] { return CSampleDriveDlg::s_alive == 0; }));
    kvtest::QueueFileDialogAnswer(layout.c_str());
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&Layout|Restore From File..."));
    EXPECT_TRUE(Wait([] { return CSampleDriveDlg::s_alive == 1; }));
    // After a restore completes, the frame must not still report that it is closing windows.
    EXPECT_FALSE(Frame()->IsClosingWindows());

    // The layout test walks the documents folder's layouts, then starts over.
    CString folder;
    // MakeProductFolder fills folder from the documents folder. The file name is appended to it
    // directly below, so the test relies on folder ending in a separator.
    MakeProductFolder(folder, AfxGetSpecialFolder(CSIDL_PERSONAL), TRUE);
    std::filesystem::copy_file(layout, (folder + "one.kvl").GetString());
    Command(ID_CLOSE_ALL_SETUP);
    ASSERT_TRUE(Wait([] { return CSampleDriveDlg::s_alive == 0; }));
    // Sending WM_TIMER with kTimerLayoutTest runs one step of the layout test at once, without
    // waiting for a real timer.
    Frame()->SendMessage(WM_TIMER, kTimerLayoutTest);
    EXPECT_TRUE(Wait([] { return CSampleDriveDlg::s_alive == 1; })) << "the first tick loads the first file";
    Command(ID_CLOSE_ALL_SETUP);
    ASSERT_TRUE(Wait([] { return CSampleDriveDlg::s_alive == 0; }));
    Frame()->SendMessage(WM_TIMER, kTimerLayoutTest);
    // Posted work is processed before the count is checked, so a late-opening window would be
    // seen.
    AfxPumpMessages();
    EXPECT_EQ(0, CSampleDriveDlg::s_alive) << "past the last file the search ends and loads nothing";
    Frame()->SendMessage(WM_TIMER, kTimerLayoutTest);
    EXPECT_TRUE(Wait([] { return CSampleDriveDlg::s_alive == 1; })) << "and the next tick starts over";
    // Closing the link closes the restored window as well.
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&File|&Close"));
    EXPECT_TRUE(Wait([] { return CSampleDriveDlg::s_alive == 0; }));
}

// A user's everyday names: a layout saved as "Läufe" into the folder "Bänke und Läufe" is
// written under that name, listed under it and restored from it; a save that cannot write
// its file says so, where the user believed the layout saved while the old file stayed.
TEST_F(ToolsWiringTest, ALayoutKeepsTheNameTypedAndAFailedSaveSaysSo)
{
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&File|&Demo"));
    OpenSampleWindow();
    // The folder and file names contain non-ASCII letters, written as escaped bytes so the test
    // does not depend on the source file's encoding.
    const std::string folder = m_home.File("B\xC3\xA4nke und L\xC3\xA4ufe");
    std::filesystem::create_directory(folder);
    const std::string layout = folder + "/L\xC3\xA4ufe.kvl";
    Messages();
    kvtest::QueueFileDialogAnswer(layout.c_str());
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&Layout|Save to File..."));
    // A successful save says nothing.
    EXPECT_EQ(Messages(), std::vector<CString>{});
    std::vector<std::string> listed;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        listed.push_back(entry.path().filename().string());
    // The folder holds exactly one entry, with the same bytes as typed, so the name was not
    // converted and no other file was left beside it.
    EXPECT_EQ(listed, std::vector<std::string>{"L\xC3\xA4ufe.kvl"});

    Command(ID_CLOSE_ALL_SETUP);
    ASSERT_TRUE(Wait([] { return CSampleDriveDlg::s_alive == 0; }));
    kvtest::QueueFileDialogAnswer(layout.c_str());
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&Layout|Restore From File..."));
    EXPECT_TRUE(Wait([] { return CSampleDriveDlg::s_alive == 1; }));

    // A file where the folder should be: no one, not even root, can write beneath it.
    const std::string blocked = m_home.File("not a folder");
    // The path now names a regular file, so any path beneath it fails with "Not a directory".
    std::ofstream(blocked) << "x";
    kvtest::QueueFileDialogAnswer((blocked + "/mine.kvl").c_str());
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&Layout|Save to File..."));
    const std::vector<CString> said = Messages();
    ASSERT_EQ(said.size(), 1u);
    // The message gives the full path in quotes, then the system's reason in parentheses.
    EXPECT_EQ(said[0], CString("ERROR: Could not save layout file \"") + blocked.c_str() + "/mine.kvl\" (Not a directory).");
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&File|&Close"));
    EXPECT_TRUE(Wait([] { return CSampleDriveDlg::s_alive == 0; }));
}

// A layout saved as "layout.kvl", a link to a device node (a private one of /dev/zero's kind; a
// pipe where this user may make no device): the node stays what it was, and the user is told why
// nothing was saved, where the save used to put a regular file of the layout in the node's place.
TEST_F(ToolsWiringTest, ALayoutSavedOntoALinkToADeviceLeavesTheDeviceAndSaysWhy)
{
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&File|&Demo"));
    OpenSampleWindow();
    const std::string node = m_home.File("zero");
    // mknod of a character device needs privileges the user may lack; a FIFO is then made instead,
    // and the test covers both kinds.
    if (mknod(node.c_str(), S_IFCHR | 0600, makedev(1, 5)) != 0) {
        ASSERT_EQ(mkfifo(node.c_str(), 0600), 0);
    }
    struct stat before {};
    // The node's type and device numbers are recorded before the save, to compare with afterwards.
    ASSERT_EQ(stat(node.c_str(), &before), 0);
    const std::string layout = m_home.File("layout.kvl");
    // The chosen layout path is a symbolic link whose target is the node.
    std::filesystem::create_symlink(node, layout);
    Messages();
    kvtest::QueueFileDialogAnswer(layout.c_str());
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&Layout|Save to File..."));
    EXPECT_EQ(Messages(), std::vector<CString>{("ERROR: Could not save layout file \"" + layout +
                                                "\" (Not a file but a device, pipe or socket).").c_str()});
    struct stat after {};
    // lstat on the node reads the node itself, so a regular file put in its place would change its
    // type. For a FIFO, st_rdev compares as equal both times.
    ASSERT_EQ(lstat(node.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & S_IFMT, before.st_mode & S_IFMT);
    EXPECT_EQ(after.st_rdev, before.st_rdev);
    // The link itself must also survive, not be replaced by a file.
    EXPECT_TRUE(std::filesystem::is_symlink(layout));
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&File|&Close"));
    EXPECT_TRUE(Wait([] { return CSampleDriveDlg::s_alive == 0; }));
}

TEST_F(ToolsWiringTest, ALayoutKeepsTheWatchListTheOscilloscopeAndWindowSizes)
{
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&File|&Demo"));
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&Tools|Watch Registers"));
    auto* watch = OpenWindowOf<CQvxWatchRegistersDlg>();
    ASSERT_NE(watch, nullptr);
    // The callback must be queued before the click, because the Add click opens a modal dialog and
    // does not return until it closes. The callback clears the query, types PSF and presses OK.
    kvtest::OnNextModal([](CWnd* setup) {
        setup->SetDlgItemText(IDC_WATCH_QUERY, "");
        kvtest::TypeText(setup->GetDlgItem(IDC_WATCH_QUERY), "PSF");
        kvtest::Click(setup->GetDlgItem(IDOK));
    });
    kvtest::Click(watch->GetDlgItem(IDC_WATCH_ADD));
    ASSERT_EQ(watch->GetWatches().GetCount(), 1);

    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&Tools|Terminal &Window..."));
    auto* terminal = OpenWindowOf<CQvxTerminalDlg>();
    ASSERT_NE(terminal, nullptr);
    const CSize size(460, 380);
    // SWP_NOMOVE and SWP_NOZORDER make only the size change, to 460 by 380.
    terminal->SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER);
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&Tools|&Oscilloscope"));
    // The oscilloscope object can exist without a window, so the handle is checked before
    // visibility.
    auto scopeShown = [&] {
        CQvxScopeDlg* scope = Frame()->GetOscilloscope();
        return scope && scope->GetSafeHwnd() && scope->IsWindowVisible();
    };
    ASSERT_TRUE(Wait(scopeShown));

    const std::string layout = m_home.File("three.kvl");
    kvtest::QueueFileDialogAnswer(layout.c_str());
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&Layout|Save to File..."));
    Command(ID_CLOSE_ALL_SETUP);
    // The oscilloscope counts as closed once it is hidden or has no window; the other two windows
    // must leave the update list.
    ASSERT_TRUE(Wait([&] { return !OpenWindowOf<CQvxWatchRegistersDlg>() && !OpenWindowOf<CQvxTerminalDlg>() && !scopeShown(); }));

    kvtest::QueueFileDialogAnswer(layout.c_str());
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&Layout|Restore From File..."));
    EXPECT_TRUE(Wait(scopeShown)) << "the oscilloscope comes back";
    watch = OpenWindowOf<CQvxWatchRegistersDlg>();
    ASSERT_NE(watch, nullptr);
    ASSERT_EQ(watch->GetWatches().GetCount(), 1) << "the watch list comes back";
    // The restored watch keeps its query expression, not just the count of watches.
    EXPECT_EQ(watch->GetWatches().GetAt(0)->m_queryExpression, "PSF");
    terminal = OpenWindowOf<CQvxTerminalDlg>();
    ASSERT_NE(terminal, nullptr);
    CRect placed;
    terminal->GetWindowRect(&placed);
    // The whole outer window rectangle is compared, so the restored size must match exactly.
    EXPECT_EQ(placed.Size(), size) << "the terminal comes back at the user's size";

    // Opened again later, the terminal takes the size it was closed at.
    terminal->SendMessage(WM_CLOSE);
    ASSERT_TRUE(Wait([&] { return !OpenWindowOf<CQvxTerminalDlg>(); }));
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&Tools|Terminal &Window..."));
    terminal = OpenWindowOf<CQvxTerminalDlg>();
    ASSERT_NE(terminal, nullptr);
    terminal->GetWindowRect(&placed);
    EXPECT_EQ(placed.Size(), size);
}

TEST_F(ToolsWiringTest, DisplayOscilloscopeInServoTuningOpensTheScopeWithTheTuningSettings)
{
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&File|&Demo"));
    // The tuning window is looked for by type after the command.
    Command(32791);
    CQvxGuiSetupServoTuningDlg* tuning = nullptr;
    ASSERT_TRUE(Wait([&] { return (tuning = OpenWindowOf<CQvxGuiSetupServoTuningDlg>()) != nullptr; }));
    // The settings path below is built from the drive name, so the test waits until the window has
    // filled it in.
    ASSERT_TRUE(Wait([&] { return !tuning->GetDriveName().IsEmpty(); }));
    kvtest::Click(tuning->GetDlgItem(IDC_ST_SCOPE));
    CQvxScopeDlg* scope = Frame()->GetOscilloscope();
    ASSERT_NE(nullptr, scope);
    EXPECT_TRUE(scope->IsWindowVisible());
    // The path is the data folder, then "/ServoScope_", the drive name and ".dat"; a drive named A
    // gives <dataFolder>/ServoScope_A.dat.
    EXPECT_EQ(scope->GetSettingsPath(),
              AfxGetAppPaths().dataFolder + "/ServoScope_" + tuning->GetDriveName() + ".dat");
    // The drive's first tuning scope is not empty: it reads the tuned loop's response on that drive.
    const int drive = tuning->GetDrive();
    // Passes when any one of the three registers has at least one source in the scope.
    EXPECT_FALSE(scope->GetSourcesOfRegister(drive, demo_codes::SVC).empty() &&
                 scope->GetSourcesOfRegister(drive, demo_codes::PSC).empty() &&
                 scope->GetSourcesOfRegister(drive, demo_codes::SIC).empty());
}
