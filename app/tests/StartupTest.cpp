// Start-up and exit of the real program object: the first start, what is
// kept between starts, damaged files, a missing data folder, the network
// steps and their bound, and a frame that cannot be built.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include "AppTestFixture.h"
#include "app/AppPaths.h"
#include "foundation/WindowPlacement.h"
#include "platform/core/IniFile.h"
#include "platform/core/Profile.h"
#include "platform/core/SpecialFolders.h"
#include "platform/ui/MdiFrameWnd.h"
#include "platform/ui/Menu.h"
#include "scope/windows/QvxScopeDlg.h"
#include "testing/WindowShot.h"

namespace {
bool HasManageCloudItem(CMainFrame* frame)
{
    return AfxFindMenuItem(frame->GetMenu(), ID_MANAGE_CLOUD, nullptr, nullptr);
}

// A "ping" on PATH that the test controls: it answers at once, or never.
using StartupTest = AppFixture;
}  // namespace

TEST_F(StartupTest, AFirstStartShowsACentredFrameWithTheMenuForNoDriveAndIsRememberedAtExit)
{
    ASSERT_TRUE(Start());
    CMainFrame* frame = Frame();
    ASSERT_NE(nullptr, frame);
    CRect window;
    frame->GetWindowRect(&window);
    EXPECT_EQ(CRect(128, 128, 1152, 896), window);
    CString title;
    frame->GetWindowText(title);
    EXPECT_EQ("Korvane", title);
    EXPECT_EQ(367u, m_app->GetCurrentMenuId());
    const std::vector<CString> expected = {"&File", "&View", "&Backup", "&Layout", "&Tools", "&Window", "&Help"};
    EXPECT_EQ(expected, kvtest::MenuBarTexts(frame));
    EXPECT_EQ(1, kvtest::MenuItemState(frame, "&File|&Demo"));
    EXPECT_EQ(0, kvtest::MenuItemState(frame, "&File|&Close"));
    EXPECT_EQ(1, kvtest::MenuItemState(frame, "&File|&Open ..."));
    Screenshot(frame, "main-frame-fresh");
    CRect toolBar, client;
    frame->GetToolBar().GetWindowRect(&toolBar);
    frame->GetMDIClient()->GetWindowRect(&client);
    EXPECT_GT(toolBar.top, window.top) << "below the menu bar";
    EXPECT_EQ(toolBar.bottom, client.top) << "the client area starts below the toolbar";

    // Offline: one alert, no cloud, no cloud command.
    EXPECT_EQ(1, CountAlerts("CANNOT_SYNC_TO_SERVER"));
    EXPECT_EQ("Cloud database sync error: Not connected to network.", Alerts().at(0).m_text);
    EXPECT_EQ(0, m_app->IsCloudReachable());
    EXPECT_FALSE(HasManageCloudItem(frame));
    ASSERT_TRUE(Wait([&] { return frame->GetStatusBar().GetPaneText(1).Find("Not connected") >= 0; }));

    frame->MoveWindow(40, 50, 900, 700);
    CloseFrame();
    EXPECT_EQ(nullptr, Frame()) << "the frame is gone";
    EXPECT_EQ(40, static_cast<int>(AfxGetProfileInt("WINDOWPOS.CMainFrame.Korvane2", "NormalPosition_left", -1)))
        << m_home.Read("config/profile.ini");
    m_app.reset();

    ASSERT_TRUE(Start());
    Frame()->GetWindowRect(&window);
    EXPECT_EQ(CRect(40, 50, 940, 750), window);
}

// The oscilloscope opens where it was last, after a restart: closed by the user
// before the program ended, or left open as the program ended.
TEST_F(StartupTest, TheOscilloscopeKeepsItsPlaceBetweenStarts)
{
    const auto openScope = [&]() -> CWnd* {
        if (!Start() || !kvtest::ChooseMenuItem(Frame(), "&File|&Demo") ||
            !kvtest::ChooseMenuItem(Frame(), "&Tools|&Oscilloscope"))
            return nullptr;
        Messages();
        return Frame()->GetOscilloscope();
    };
    const auto restart = [&] {
        CloseFrame();
        m_app.reset();
    };
    const struct {
        const char* label;
        CRect place;
        bool closedFirst;
    } runs[] = {{"closed by the user", CRect(60, 70, 860, 570), true},
                {"open as the program ended", CRect(90, 40, 930, 600), false}};
    for (const auto& run : runs) {
        SCOPED_TRACE(run.label);
        CWnd* scope = openScope();
        ASSERT_NE(scope, nullptr);
        scope->MoveWindow(run.place);
        if (run.closedFirst) {
            kvtest::CloseWindow(scope);
            ASSERT_FALSE(scope->IsWindowVisible());
        }
        restart();
        scope = openScope();
        ASSERT_NE(scope, nullptr);
        CRect shown;
        scope->GetWindowRect(&shown);
        EXPECT_EQ(run.place, shown) << m_home.Read("config/profile.ini");
        restart();
    }
}

TEST_F(StartupTest, DamagedSettingsFilesAreKeptAsideAndDefaultsUsed)
{
    const std::string binary("\x7f" "ELF\0\0\x01garbage", 12);
    std::filesystem::create_directories(m_home.File("config"));
    std::filesystem::create_directories(m_home.File("common/Korvane"));
    m_home.Write("config/profile.ini", binary);
    m_home.Write("common/Korvane/kvsettings.ini", binary);
    ASSERT_TRUE(Start());
    const std::vector<CString> messages = Messages();
    ASSERT_EQ(2u, messages.size());
    EXPECT_NE(-1, messages[0].Find("profile.ini")) << messages[0].GetString();
    EXPECT_NE(-1, messages[1].Find("kvsettings.ini\" is not a text file")) << messages[1].GetString();
    EXPECT_EQ(binary, m_home.Read("config/profile.ini.damaged"));
    EXPECT_EQ(binary, m_home.Read("common/Korvane/kvsettings.ini.damaged"));
    EXPECT_EQ(2, Frame()->GetDriveAssignments().GetCount()) << "the factory names";
    CloseFrame();
    EXPECT_EQ(binary, m_home.Read("config/profile.ini.damaged"));
    EXPECT_NE(binary, m_home.Read("config/profile.ini"));
}

namespace {
struct OwnFileCase {
    const char* label;
    const char* file;  // under $KORVANE_HOME
    bool pipe;  // else a link to /dev/zero
};

void PrintTo(const OwnFileCase& param, std::ostream* out) { *out << param.file; }

class RefusedOwnFileAtStartTest : public AppFixture, public ::testing::WithParamInterface<OwnFileCase> {};
}  // namespace

// A pipe at one of the program's own files would hold the start forever, /dev/zero would fill
// memory: each is refused at once, told once naming it, left as it is, and defaults serve.
TEST_P(RefusedOwnFileAtStartTest, IsToldOnceAndLeftAsItIsWhileDefaultsServe)
{
    const OwnFileCase& param = GetParam();
    const std::string path = m_home.File(param.file);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    if (param.pipe)
        ASSERT_EQ(0, mkfifo(path.c_str(), 0600));
    else
        std::filesystem::create_symlink("/dev/zero", path);
    const auto leftAsItWas = [&] {
        const auto status = std::filesystem::symlink_status(path);
        return param.pipe ? std::filesystem::is_fifo(status)
                          : std::filesystem::is_symlink(status) && std::filesystem::read_symlink(path) == "/dev/zero";
    };

    alarm(30);  // a reader that waits on the pipe fails the test instead of hanging it
    const BOOL started = Start();
    CWnd* frame = Frame();
    CRect window;
    if (frame)
        frame->GetWindowRect(&window);
    CloseFrame();  // the exit saves the settings
    alarm(0);
    ASSERT_TRUE(started);
    EXPECT_EQ(CRect(128, 128, 1152, 896), window) << "the default place";

    std::vector<CString> told;
    for (const CString& message : Messages())
        if (message.Find(path.c_str()) >= 0)
            told.push_back(message);
    ASSERT_EQ(1u, told.size());
    EXPECT_NE(-1, told[0].Find("device, pipe or socket")) << told[0].GetString();
    EXPECT_TRUE(leftAsItWas());
}

INSTANTIATE_TEST_SUITE_P(
    OwnFiles, RefusedOwnFileAtStartTest,
    ::testing::Values(OwnFileCase{"ProfilePipe", "config/profile.ini", true},
                      OwnFileCase{"ProfileZero", "config/profile.ini", false},
                      OwnFileCase{"MotorTablePipe", "common/Korvane/QvxDatabase/QvxMotorDB.txt", true},
                      OwnFileCase{"EncoderTableZero", "common/Korvane/QvxDatabase/AbsEncDB.txt", false}),
    [](const ::testing::TestParamInfo<OwnFileCase>& info) { return std::string(info.param.label); });

// Copies of the starting files the first start made were cut short since (a full disk, a crash of
// the file system); saves that died left their temporaries, and a scope killed while it recorded
// left its buffer. The next start mends the copies it made and can tell were cut, keeps a table
// the user changed and a settings file the user saved, even one cut where it still reads as the
// program's, and clears what no live writer holds.
TEST_F(StartupTest, ANextStartRepairsItsOwnCopiesCutShortAndClearsWhatDeadSavesLeft)
{
    const std::string program = (AfxGetModuleFolder() + "/").GetString();
    const auto shipped = [&](const std::string& name) {
        std::ifstream in(program + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::string motors = shipped("QvxDatabase/QvxMotorDB.txt");
    const std::string encoders = shipped("QvxDatabase/AbsEncDB.txt");
    const std::string filters = shipped("Filters.ini");
    const std::string scope = shipped("ScopeSettingsV2.dat");
    ASSERT_GT(motors.size(), 100u);
    ASSERT_FALSE(filters.empty());
    ASSERT_TRUE(Start());  // the first start copies the starting files
    CloseFrame();
    m_app.reset();
    Messages();

    const std::string data = m_home.File("common/Korvane/");
    const size_t cut = motors.find('\n', motors.size() / 2) - 3;
    std::filesystem::resize_file(data + "QvxDatabase/QvxMotorDB.txt", cut);
    std::filesystem::resize_file(data + "Filters.ini", 0);
    // Saved anew, as every save puts a new file in place.
    const auto save = [&](const std::string& name, const std::string& bytes) {
        m_home.Write("common/Korvane/saving", bytes);
        std::filesystem::rename(data + "saving", data + name);
    };
    // The user's own table: the shipped one less its last record, whole lines only.
    const std::string fewer = encoders.substr(0, encoders.rfind('\n', encoders.size() - 2) + 1);
    save("QvxDatabase/AbsEncDB.txt", fewer);
    // The user's scope settings, changed near their end and cut before the change.
    const size_t changed = scope.rfind("Scope.Source3.DisplayName=");
    ASSERT_NE(changed, std::string::npos);
    const std::string mine = scope.substr(0, changed) + "Scope.Source3.DisplayName=Mine\n";
    save("ScopeSettingsV2.dat", mine.substr(0, scope.find('\n', scope.size() / 2) - 3));
    const std::string scopeCut = m_home.Read("common/Korvane/ScopeSettingsV2.dat");

    const std::vector<std::string> stale = {"common/Korvane/Filters.ini.kvtmpAb12Cd",
                                            "common/Korvane/QvxDatabase/AbsEncDB.txt.kvtmpEf34Gh",
                                            "config/profile.ini.kvtmpIj56Kl",
                                            "documents/Korvane/Axis.kvl.kvtmpMn78Op",
                                            "documents/Korvane/.Axis 1.bk.kvpart",
                                            "common/Korvane/__DPBFA.$$$"};
    const timeval past[2] = {{std::time(nullptr) - 60, 0}, {std::time(nullptr) - 60, 0}};
    for (const std::string& name : stale) {
        m_home.Write(name, "left by a save that died");
        ASSERT_EQ(0, utimes(m_home.File(name).c_str(), past));
    }
    m_home.Write("documents/Korvane/Fresh.kvl.kvtmpQr90St", "a writer's that may not hold its lock yet");

    ASSERT_TRUE(Start());
    EXPECT_TRUE(Messages().empty()) << "both tables load";
    EXPECT_EQ(motors, m_home.Read("common/Korvane/QvxDatabase/QvxMotorDB.txt"));
    EXPECT_EQ(filters, m_home.Read("common/Korvane/Filters.ini"));
    EXPECT_EQ(fewer, m_home.Read("common/Korvane/QvxDatabase/AbsEncDB.txt"));
    EXPECT_EQ(scopeCut, m_home.Read("common/Korvane/ScopeSettingsV2.dat")) << "left for the scope to refuse";
    for (const std::string& name : stale)
        EXPECT_FALSE(std::filesystem::exists(m_home.File(name))) << name;
    EXPECT_TRUE(std::filesystem::exists(m_home.File("documents/Korvane/Fresh.kvl.kvtmpQr90St")));
}

TEST_F(StartupTest, WithoutADataFolderNothingIsWrittenBesideTheCurrentDirectory)
{
    m_home.Write("common", "a file where the folder should be");
    const auto oldDir = std::filesystem::current_path();
    std::filesystem::create_directory(m_home.File("cwd"));
    std::filesystem::current_path(m_home.File("cwd"));
    ASSERT_TRUE(Start());
    const std::vector<CString> messages = Messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ("ERROR: Could not find application data folder", messages[0]);
    EXPECT_TRUE(AfxGetAppPaths().userIni.IsEmpty());
    EXPECT_EQ(0, Frame()->SaveDriveAssignments());
    CloseFrame();
    std::filesystem::current_path(oldDir);
    EXPECT_TRUE(std::filesystem::is_empty(m_home.File("cwd")));
}

TEST_F(StartupTest, AHostThatNeverAnswersHoldsStartUpOnlyForItsBound)
{
    FakePing hanging(m_home, false);
    kvtest::SetNetworkAlive(1);
    MakeApp().GetStartupOptions().pingSeconds = 1;
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(Start());
    // The ping hangs for ten minutes; start-up waits only for its bound of a second, however
    // slowly a loaded machine starts the rest.
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_LT(took, std::chrono::seconds(60));
    EXPECT_EQ(0, m_app->IsCloudReachable());
    EXPECT_EQ("Cloud database sync error: Cloud server not available.", Alerts().at(0).m_text);
    EXPECT_EQ(1, CountAlerts("CANNOT_SYNC_TO_SERVER"));
}

TEST_F(StartupTest, AReachableCloudOffersItsCommandWithoutAPassword)
{
    FakePing answering(m_home, true);
    kvtest::SetNetworkAlive(1);
    AnswerCloudSync();
    ASSERT_TRUE(Start());
    EXPECT_EQ(1, m_app->IsCloudReachable());
    EXPECT_EQ(0, CountAlerts("CANNOT_SYNC_TO_SERVER"));
    ASSERT_TRUE(HasManageCloudItem(Frame()));
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&Tools|&Manage Cloud Database..."));
    EXPECT_EQ(1, Database()->m_toggles);
    int checked = 0;
    EXPECT_EQ(1, kvtest::MenuItemState(Frame(), "&Tools|&Manage Cloud Database...", &checked));
    EXPECT_EQ(1, checked);

    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&File|&Demo"));
    EXPECT_TRUE(HasManageCloudItem(Frame())) << "offered again once a link opened";
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&File|&Close"));
    EXPECT_FALSE(HasManageCloudItem(Frame())) << "gone once communications closed";
}

TEST_F(StartupTest, AFrameWithoutItsBarsEndsStartUpWithAMessage)
{
    kvtest::FailNextFrameBars();
    EXPECT_FALSE(Start());
    EXPECT_EQ(nullptr, Frame());
    const std::vector<CString> messages = Messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ("ERROR: Could not create the main window.", messages.back());
}

namespace {
// Runs the built program beside this test with no display at all; its output and exit status.
std::pair<std::string, int> RunWithoutDisplay(const char* option)
{
    const std::string program = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "korvane";
    const std::string command =
        "env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb '" + program + "' " + option + " 2>&1";
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return {"", -1};
    char buffer[512];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, n);
    const int status = pclose(pipe);
    return {output, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}
}  // namespace

TEST(StartupOptionsTest, VersionAndHelpPrintAndExitWithoutADisplay)
{
    const auto [version, versionCode] = RunWithoutDisplay("--version");
    EXPECT_EQ(0, versionCode);
    EXPECT_EQ("Korvane 2.2.64\n", version);
    const auto [help, helpCode] = RunWithoutDisplay("--help");
    EXPECT_EQ(0, helpCode);
    EXPECT_EQ(0u, help.find("Usage: korvane")) << help;
    EXPECT_NE(std::string::npos, help.find("--version")) << help;
    // An option it does not know is refused on the terminal, before any window system starts.
    for (const char* option : {"--bogus", "-v", "layout.kvl"}) {
        SCOPED_TRACE(option);
        const auto [refused, refusedCode] = RunWithoutDisplay(option);
        EXPECT_EQ(2, refusedCode);
        EXPECT_NE(std::string::npos, refused.find(option[0] == '-' ? "unknown option" : "unexpected argument")) << refused;
        EXPECT_NE(std::string::npos, refused.find("Usage: korvane")) << refused;
    }
}
