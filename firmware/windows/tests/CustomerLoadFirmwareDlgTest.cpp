// The customer's update window used as a user would: ports from a fake tty
// tree leading to the simulated boot loader, update files chosen or dropped,
// runs that succeed, fail and run again.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <thread>

#include "FirmwareWindowTestSupport.h"
#include "firmware/windows/CustomerLoadFirmwareDlg.h"
#include "platform/core/Clock.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/DropFiles.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/UserInput.h"
#include "resources/ids/CustomerLoadFirmwareIds.h"
#include "testing/WindowShot.h"

using namespace fwwin;

namespace {

// The window with the protocol's pauses shortened; it can look at itself mid-run.
class TestCustomerDlg : public CCustomerLoadFirmwareDlg {
public:
    // A pause scale of 0 makes every protocol pause wait zero milliseconds, so a run against the
    // simulated boot loader goes only as fast as the loader answers.
    TestCustomerDlg() { GetProgrammer().SetPauseScale(0); }
    void ReportProgress(int position, CString text) override
    {
        // The base report runs first, so the hook below sees the bars and percent labels already
        // updated for this position.
        CCustomerLoadFirmwareDlg::ReportProgress(position, text);
        if (onProgress)
            onProgress(position);
    }
    void ReportAction(CString text) override
    {
        CCustomerLoadFirmwareDlg::ReportAction(text);
        // Each action line is kept in order, so a test can check how a run ended even after the
        // window is gone.
        actions.push_back(text.GetString());
    }
    std::function<void(int)> onProgress;
    std::vector<std::string> actions;
};

// Reads the dialog's controls by resource id and keeps the status lines of a closed window for
// checks made after DoModal returns.
class CustomerLoadFirmwareTest : public FirmwareWindowTest {
protected:
    static CString Text(CWnd* dialog, int id)
    {
        CString text;
        dialog->GetDlgItemText(id, text);
        return text;
    }
    // The cast relies on IDC_CFW_PORT naming a combo box in the dialog's resources.
    static CComboBox* Ports(CWnd* d) { return static_cast<CComboBox*>(d->GetDlgItem(IDC_CFW_PORT)); }
    static bool Enabled(CWnd* d, int id) { return d->GetDlgItem(id)->IsWindowEnabled() != FALSE; }
    // The folder an update file is unpacked into, under the test's home; tests check it is gone
    // after closing and after a refused file.
    std::string WorkFolder() const { return dir.File("documents/Korvane/__FwUpdate"); }
    // Closes the window, keeping its status lines to look at afterwards.
    void CloseKeepingLines(TestCustomerDlg& dialog)
    {
        // The lines must be read before closing, because the status box goes away with the window.
        lines = StatusLines(dialog.GetStatusBox());
        kvtest::CloseWindow(&dialog);
    }
    std::vector<StatusLine> lines;
};

}  // namespace

// Loads an update file through the file dialog, runs it against the simulated boot loader, and
// checks the controls, the link hand-off, the status lines and the final message box.
TEST_F(CustomerLoadFirmwareTest, AnExportedFileLoadsAndUpdatesTheDrive)
{
    const std::string file = MakeUpdateFile("QvxUpdate_QX-100.qfu");
    TestCustomerDlg dialog;
    RecordingLink link;
    dialog.SetLinkControl(&link);
    // Set on the first report after the firmware stage has begun, so the mid-run checks and the
    // screenshot happen once.
    bool shot = false;
    dialog.onProgress = [&](int position) {
        // The engine reports by time and a simulated drive is quick: the firmware stage's
        // first report is shown once more at its half to look at the bars mid-stage.
        if (!shot && dialog.GetProgress().GetFinished() > 0) {
            shot = true;
            // Half the stage size puts the stage bar at 50% for the screenshot; the real position
            // is reported again afterwards so the run's figures are left as the engine set them.
            dialog.ReportProgress(dialog.GetProgress().GetStageSize() / 2, CString());
            EXPECT_FALSE(IsDragAcceptFiles(&dialog)) << "no drops while running";
            EXPECT_FALSE(dialog.GetDlgItem(IDC_CFW_START)->IsWindowEnabled());
            EXPECT_FALSE(dialog.GetDlgItem(IDC_CFW_PORT)->IsWindowEnabled());
            EXPECT_TRUE(dialog.GetDlgItem(IDC_CFW_STAGE_BAR)->IsWindowEnabled());
            EXPECT_EQ(link.open, 0) << "the link is closed while the port is used";
            Screenshot(&dialog, "customer_firmware_running");
            dialog.ReportProgress(position, CString());
        }
    };
    // The checks run inside the modal loop, because the controls exist only while DoModal is
    // showing the window.
    kvtest::OnNextModal([&](CWnd* d) {
        EXPECT_EQ(Text(d, 0), "");
        CString title;
        d->GetWindowText(title);
        EXPECT_EQ(title, "Update Drive Firmware");
        EXPECT_FALSE(d->GetDlgItem(IDC_CFW_DEBUG)->IsWindowVisible());
        // The fake tty tree holds exactly one port, listed by a friendly name with its device in
        // brackets.
        ASSERT_EQ(Ports(d)->GetCount(), 1);
        CString name;
        Ports(d)->GetLBText(0, name);
        EXPECT_EQ(name, "Drive Boot Port (ttyUSB0)");
        // Controls open up in order: choosing a port enables file selection, and only a loaded
        // file enables Start and the part value.
        EXPECT_FALSE(Enabled(d, IDC_CFW_SELECT_FILE)) << "no port chosen yet";
        EXPECT_FALSE(Enabled(d, IDC_CFW_START));
        EXPECT_FALSE(Enabled(d, IDC_CFW_PART_VALUE));
        EXPECT_FALSE(Enabled(d, IDC_CFW_OPERATION));

        ASSERT_TRUE(kvtest::PickItem(Ports(d), 0));
        EXPECT_TRUE(Enabled(d, IDC_CFW_SELECT_FILE));
        EXPECT_FALSE(Enabled(d, IDC_CFW_START));
        kvtest::QueueFileDialogAnswer(file.c_str());
        kvtest::Click(d->GetDlgItem(IDC_CFW_SELECT_FILE));
        EXPECT_TRUE(dialog.IsFileLoaded());
        // Part and processor come from the loaded file and are shown with a leading space.
        EXPECT_EQ(Text(d, IDC_CFW_PART_VALUE), " QX-100");
        EXPECT_EQ(Text(d, IDC_CFW_PROCESSOR_VALUE), " F28377:CPU1");
        EXPECT_TRUE(Enabled(d, IDC_CFW_START));
        EXPECT_TRUE(Enabled(d, IDC_CFW_PART_VALUE));
        Screenshot(d, "customer_firmware_loaded");

        // The click returns only after the run, so its results can be checked straight away.
        kvtest::Click(d->GetDlgItem(IDC_CFW_START));
        ExpectFlashed(1);
        EXPECT_EQ(Text(d, IDC_CFW_STAGE_PERCENT), "100%");
        EXPECT_EQ(Text(d, IDC_CFW_OVERALL_PERCENT), "100%");
        EXPECT_TRUE(Enabled(d, IDC_CFW_START)) << "a run ends with the file still loaded";
        EXPECT_TRUE(IsDragAcceptFiles(d));
        CloseKeepingLines(dialog);
    });
    dialog.DoModal();
    EXPECT_TRUE(shot);
    // The link was closed once before the run and reopened after it; the mid-run hook saw it
    // closed.
    EXPECT_EQ(link.calls, (std::vector<std::string>{"close", "reopen"}));
    EXPECT_FALSE(std::filesystem::exists(WorkFolder())) << "closing deletes the working folder";

    // Each of the eight expected lines is looked up by exact text, so other lines between them do
    // not matter.
    ASSERT_GE(lines.size(), 8u);
    // Returns the first status line with exactly this text, or records a failure and returns an
    // empty line so the loop below still runs to its end.
    auto line = [&](const std::string& text) {
        for (const StatusLine& l : lines)
            if (l.text == text)
                return l;
        ADD_FAILURE() << "no line " << text;
        return StatusLine{};
    };
    struct Expected {
        const char* text;
        COLORREF colour;
        int style;
    };
    // Each hint, result and processor line is pinned to its own colour and style number as the
    // status box stores them.
    const Expected expected[] = {
        {"Please select serial port...", RGB(50, 100, 240), 3},
        {"Please select firmware update file...", RGB(50, 100, 240), 3},
        {"Firmware update file loaded successfully.", RGB(0, 0, 0), 0},
        {"Click 'Start Update' when ready...", RGB(0, 200, 0), 3},
        {"Upgrading FW for drive: QX-100.", RGB(0, 0, 0), 1},
        {"Processor = F28377:CPU1.", RGB(0, 0, 255), 0},
        {"CPU1 Firmware load complete.", RGB(0, 0, 255), 0},
        {"FW update successful.", RGB(0, 0, 0), 1},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.text);
        const StatusLine l = line(e.text);
        EXPECT_EQ(l.colour, e.colour);
        EXPECT_EQ(l.style, e.style);
    }
    // rfind from position 0 is a starts-with test: the last line begins with the elapsed time.
    EXPECT_EQ(lines.back().text.rfind("Time=", 0), 0u) << lines.back().text;
    const auto boxes = Boxes();
    // The closing message box carries the success text followed by the same time.
    EXPECT_TRUE(AnyBoxHas(boxes, "Firmware update successful. Time=")) << testing::PrintToString(boxes);
}

// Checks the stage and overall percentages against hand-worked figures, with no window involved.
TEST_F(CustomerLoadFirmwareTest, ProgressFiguresFollowTheStages)
{
    struct Case {
        const char* name;
        int total;
        std::vector<std::pair<char, int>> steps;  // 'B' begins a stage of n bytes, 'P' reports position n
        double stage, overall;
    };
    // Worked traces: with a total of 1000, a 200-byte stage then an 800-byte stage at position 400
    // gives 400/800 = 50% stage and (200+400)/1000 = 60% overall; at 799 the stage is 99.875% and
    // the overall 99.9% is held at 99 until the stage ends; a total of 1 against a 500-byte stage
    // gives 1/500 = 0.2% stage with overall held at 99; an empty stage reports 0% stage and
    // 10/1000 = 1% overall; a total of 0 reports 0% overall.
    const Case cases[] = {
        {"first stage halfway", 1000, {{'B', 200}, {'P', 100}}, 50, 10},
        {"second stage counts the first", 1000, {{'B', 200}, {'P', 200}, {'B', 800}, {'P', 400}}, 50, 60},
        {"held at 99 until the stage ends", 1000, {{'B', 200}, {'B', 800}, {'P', 799}}, 99.875, 99},
        {"100 once the stage ends", 1000, {{'B', 200}, {'B', 800}, {'P', 800}}, 100, 100},
        {"no total file size", 1, {{'B', 500}, {'P', 1}}, 0.2, 99},
        {"no total file size, stage done", 1, {{'B', 500}, {'P', 500}}, 100, 100},
        {"an empty stage", 1000, {{'B', 0}, {'P', 10}}, 0, 1},
        {"no total", 0, {{'B', 10}, {'P', 5}}, 50, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFirmwareProgress progress;
        progress.SetTotal(c.total);
        int position = 0;
        // Only the last position counts, and it is taken after every stage has begun, so the
        // figures are for the final stage.
        for (const auto& [kind, n] : c.steps) {
            if (kind == 'B')
                progress.BeginStage(n, true);
            else
                position = n;
        }
        // EXPECT_DOUBLE_EQ allows a few units of rounding, enough for the fractional figures such
        // as 99.875.
        EXPECT_DOUBLE_EQ(progress.StagePercent(position), c.stage);
        EXPECT_DOUBLE_EQ(progress.OverallPercent(position), c.overall);
    }
}

// A file made with the two false flags shows N/A for the part, and overall progress must read 99%
// until a stage is fully sent and 100% at its end.
TEST_F(CustomerLoadFirmwareTest, AFileWithoutPartOrTotalShowsNAAndHoldsAt99)
{
    const std::string file = MakeUpdateFile("bare.qfu", false, false);
    TestCustomerDlg dialog;
    int held = 0;
    dialog.onProgress = [&](int position) {
        CString text;
        dialog.GetDlgItemText(IDC_CFW_OVERALL_PERCENT, text);
        // Every report short of the stage's end must read 99% overall; the stage's last report
        // must read 100%.
        if (dialog.GetProgress().StagePercent(position) < 100.0) {
            EXPECT_EQ(text, "99%");
            ++held;
        } else {
            EXPECT_EQ(text, "100%");
        }
    };
    kvtest::OnNextModal([&](CWnd* d) {
        ASSERT_TRUE(kvtest::PickItem(Ports(d), 0));
        kvtest::QueueFileDialogAnswer(file.c_str());
        kvtest::Click(d->GetDlgItem(IDC_CFW_SELECT_FILE));
        EXPECT_EQ(Text(d, IDC_CFW_PART_VALUE), " N/A");
        kvtest::Click(d->GetDlgItem(IDC_CFW_START));
        CloseKeepingLines(dialog);
    });
    dialog.DoModal();
    ExpectFlashed(1);
    EXPECT_TRUE(Contains(Texts(lines), "Upgrading FW for drive: N/A."));
}

// Each fault strikes partway into a run: the window must fail the run, close the port, hand the
// link back, and then succeed on a second run once the fault is cleared.
TEST_F(CustomerLoadFirmwareTest, AnInterruptedUpdateFailsClosesThePortAndRunsAgain)
{
    const std::string file = MakeUpdateFile("update.qfu");
    using F = SimulatedBootLoader::Fault;
    for (F fault : {F::DropLine, F::Stall}) {
        SCOPED_TRACE(fault == F::DropLine ? "line dropped" : "stall");
        boot.Forget();
        TestCustomerDlg dialog;
        RecordingLink link;
        dialog.SetLinkControl(&link);
        kvtest::OnNextModal([&](CWnd* d) {
            ASSERT_TRUE(kvtest::PickItem(Ports(d), 0));
            kvtest::QueueFileDialogAnswer(file.c_str());
            kvtest::Click(d->GetDlgItem(IDC_CFW_SELECT_FILE));
            // Counted before the run, so a larger count afterwards shows the port was closed
            // during the failure.
            const int resets = boot.Resets();
            boot.ArmFault(fault, 300);
            // A stall keeps the programmer waiting for its time-out: the clock is moved on instead.
            std::thread clockMover([&] {
                // The thread waits up to ten seconds for the stall to strike, then moves the clock
                // a minute on so the programmer's time-out passes; for a dropped line it does
                // nothing.
                if (fault == F::Stall && WaitFor([&] { return boot.FaultStruck(); }, std::chrono::seconds(10)))
                    kvtest::SetClockOffset(60000);
            });
            kvtest::Click(d->GetDlgItem(IDC_CFW_START));
            // Joined before the offset is reset, so the thread can never move the clock again
            // after the reset.
            clockMover.join();
            kvtest::SetClockOffset(0);
            EXPECT_TRUE(boot.FaultStruck());
            EXPECT_TRUE(WaitFor([&] { return boot.Resets() > resets; })) << "the port was closed";
            RelinkPort();  // a dropped line comes back under another name
            EXPECT_EQ(link.calls, (std::vector<std::string>{"close", "reopen"})) << "reopened after a failure too";
            const auto boxes = Boxes();
            EXPECT_TRUE(AnyBoxHas(boxes, "Firmware update FAILED.")) << testing::PrintToString(boxes);

            boot.Forget();
            // The same loaded file runs again without reloading, so a failed run must leave the
            // file loaded and Start enabled.
            kvtest::Click(d->GetDlgItem(IDC_CFW_START));
            ExpectFlashed(1);
            EXPECT_TRUE(AnyBoxHas(Boxes(), "Firmware update successful. Time="));
            CloseKeepingLines(dialog);
        });
        dialog.DoModal();
        // Any non-empty red line counts, since the exact failure text comes from the programmer
        // and differs by fault.
        bool red = false;
        for (const StatusLine& l : lines)
            red = red || (l.colour == RGB(255, 0, 0) && !l.text.empty());
        EXPECT_TRUE(red) << "the programmer's failure is a red line";
        EXPECT_TRUE(Contains(Texts(lines), "FW update failed for drive: QX-100."));
    }
}

// Each bad file is tried after a good one has loaded, so every refusal must also unload the good
// file and remove its working folder.
TEST_F(CustomerLoadFirmwareTest, BadFilesAreRefusedAndTheWorkingFolderRemoved)
{
    const std::string good = MakeUpdateFile("good.qfu");
    // The unscrambled content an update file is made from; written straight under a .qfu name, it
    // lacks the scrambling.
    std::string plain = dir.Read("plain.tmp");
    dir.Write("not-scrambled.qfu", plain);
    std::string magic = plain;
    // One byte of the marker is changed, so the file scrambles and unscrambles correctly but is
    // not recognised.
    magic[magic.find("QVXFWUL") + 6] = 'M';
    // Scrambles bytes with the update-file seed and size limit, as a real update file is made, so
    // only the content is at fault; the test expects ScrambleFile to return 1.
    auto scrambled = [&](const std::string& name, const std::string& bytes) {
        dir.Write(name + ".tmp", bytes);
        EXPECT_EQ(ScrambleFile(dir.File(name + ".tmp").c_str(), dir.File(name).c_str(),
                               CSerialFlashProgrammerScript::kUpdateFileSeed, 1,
                               CSerialFlashProgrammerScript::kMaxUpdateFileBytes),
                  1);
        return dir.File(name);
    };
    std::string oversize = plain;
    const std::string kernelName = "kernel1.txt";
    const size_t at = oversize.rfind(kernelName);  // the entry's name, after the script
    ASSERT_NE(at, std::string::npos);
    // The stored length after the name, made larger than any entry may be.
    const unsigned long long huge = 20000000ULL;
    // Writes 20000000, twice the 10000000-byte limit the error names, over the eight bytes after
    // the last occurrence of the name, in the host's byte order.
    std::memcpy(&oversize[at + kernelName.size()], &huge, sizeof huge);
    const struct {
        const char* name;
        std::string path;
        std::string box;
    } cases[] = {
        {"not scrambled", dir.File("not-scrambled.qfu"),
         "ERROR: \"" + dir.File("not-scrambled.qfu") + "\" is not a valid Quorvex firmware update file."},
        {"wrong magic", scrambled("magic.qfu", magic),
         "ERROR: \"" + dir.File("magic.qfu") + "\" is not a valid Quorvex firmware update file."},
        {"truncated", scrambled("cut.qfu", plain.substr(0, plain.size() - 50)),
         "ERROR: The firmware update file \"" + dir.File("cut.qfu") + "\" is damaged: it ends too early (the file is cut short)."},
        {"entry over the limit", scrambled("big.qfu", oversize),
         "ERROR: The firmware update file \"" + dir.File("big.qfu") +
             "\" is damaged: the packed file \"kernel1.txt\" is larger than 10000000 bytes."},
        // Refused at once, unread: a pipe never answers and /dev/zero never ends.
        {"a pipe", dir.File("pipe.qfu"),
         "ERROR: \"" + dir.File("pipe.qfu") + "\" is not a file but a device, pipe or socket: it cannot be a firmware update file."},
        {"endless device", dir.File("zero.qfu"),
         "ERROR: \"" + dir.File("zero.qfu") + "\" is not a file but a device, pipe or socket"},
    };
    // Both special files are made before the run; if either were read rather than refused by its
    // type, the test would hang.
    ASSERT_EQ(mkfifo(dir.File("pipe.qfu").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", dir.File("zero.qfu"));
    TestCustomerDlg dialog;
    kvtest::OnNextModal([&](CWnd* d) {
        ASSERT_TRUE(kvtest::PickItem(Ports(d), 0));
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            kvtest::QueueFileDialogAnswer(good.c_str());
            kvtest::Click(d->GetDlgItem(IDC_CFW_SELECT_FILE));
            ASSERT_TRUE(dialog.IsFileLoaded());
            // Drains the boxes from earlier steps, so the next call sees only this refusal.
            Boxes();
            kvtest::QueueFileDialogAnswer(c.path.c_str());
            kvtest::Click(d->GetDlgItem(IDC_CFW_SELECT_FILE));
            const auto boxes = Boxes();
            // A refusal shows exactly one error box and leaves the window with no file: Start
            // disabled, part empty, working folder removed.
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_NE(boxes[0].find(c.box), std::string::npos) << boxes[0];
            EXPECT_FALSE(dialog.IsFileLoaded());
            EXPECT_FALSE(Enabled(d, IDC_CFW_START));
            EXPECT_EQ(Text(d, IDC_CFW_PART_VALUE), "");
            EXPECT_FALSE(std::filesystem::exists(WorkFolder()));
        }
        CloseKeepingLines(dialog);
    });
    dialog.DoModal();
}

// The work folder's name a link to another folder: loading and closing remove the link
// alone, and the folder it named keeps everything in it.
TEST_F(CustomerLoadFirmwareTest, ALinkAtTheWorkFolderIsRemovedAndWhatItNamesIsKept)
{
    const std::string good = MakeUpdateFile("good.qfu");
    namespace fs = std::filesystem;
    fs::create_directories(dir.File("other/sub"));
    dir.Write("other/a.txt", "a");
    dir.Write("other/sub/b.txt", "b");
    fs::create_directories(fs::path(WorkFolder()).parent_path());
    // The link's target holds files at two depths, so a removal that followed the link would show
    // up in either of them.
    fs::create_directory_symlink(dir.File("other"), WorkFolder());
    TestCustomerDlg dialog;
    kvtest::OnNextModal([&](CWnd* d) {
        EXPECT_TRUE(kvtest::DropFiles(d, {good.c_str()}));
        EXPECT_TRUE(dialog.IsFileLoaded());
        EXPECT_FALSE(fs::is_symlink(WorkFolder())) << "the work folder is made afresh, a folder of its own";
        CloseKeepingLines(dialog);
    });
    dialog.DoModal();
    EXPECT_EQ(dir.Read("other/a.txt"), "a");
    EXPECT_EQ(dir.Read("other/sub/b.txt"), "b");
    // symlink_status does not follow links, so it sees the link itself as well as a folder left in
    // its place.
    EXPECT_FALSE(fs::exists(fs::symlink_status(WorkFolder())));
}

// A good update file whose name holds the bytes 0xFF 0xFE, dropped as a file manager sends it
// (a uri-list with the bytes percent-encoded): it opens.
TEST_F(CustomerLoadFirmwareTest, ADroppedFileWhoseNameIsNotUtf8Opens)
{
    const std::string good = MakeUpdateFile("update\xFF\xFE.qfu");
    TestCustomerDlg dialog;
    kvtest::OnNextModal([&](CWnd* d) {
        Boxes();
        EXPECT_TRUE(kvtest::DropFiles(d, {good.c_str()}));
        // No message box at all: the dropped name is turned back into the file's own bytes and the
        // file opens.
        EXPECT_EQ(Boxes(), std::vector<std::string>{});
        EXPECT_TRUE(dialog.IsFileLoaded());
        CloseKeepingLines(dialog);
    });
    dialog.DoModal();
}

// With m_displayFlags set to 2 the debug button is visible; of two dropped files only the first is
// read, and the first port is chosen for the user.
TEST_F(CustomerLoadFirmwareTest, HintsOnceDropsLoadTheFirstFileAndDebugNeedsItsFlag)
{
    const std::string first = MakeUpdateFile("first.qfu");
    dir.Write("second.qfu", "not an update");
    TestCustomerDlg dialog;
    dialog.m_displayFlags = 2;
    kvtest::OnNextModal([&](CWnd* d) {
        EXPECT_TRUE(d->GetDlgItem(IDC_CFW_DEBUG)->IsWindowVisible());
        EXPECT_TRUE(kvtest::DropFiles(d, {first.c_str(), dir.File("second.qfu").c_str()}));
        // The second file is not an update file, so reading it would have raised an error box.
        EXPECT_TRUE(Boxes().empty()) << "the second file is not read";
        EXPECT_TRUE(dialog.IsFileLoaded());
        EXPECT_EQ(Ports(d)->GetCurSel(), 0) << "the first port is chosen for the user";
        EXPECT_TRUE(Enabled(d, IDC_CFW_START));
        ASSERT_TRUE(kvtest::PickItem(Ports(d), 0));
        kvtest::QueueFileDialogAnswer(first.c_str());
        kvtest::Click(d->GetDlgItem(IDC_CFW_SELECT_FILE));
        kvtest::Click(d->GetDlgItem(IDC_CFW_DEBUG));
        kvtest::Click(d->GetDlgItem(IDC_CFW_START));
        CloseKeepingLines(dialog);
    });
    dialog.DoModal();
    const auto texts = Texts(lines);
    // The port hint is shown once; the file hint never, because the drop loaded a file first; the
    // start hint once for each of the two loads.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Please select serial port..."), 1);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Please select firmware update file..."), 0)
        << "the drop gave the hint already";
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Click 'Start Update' when ready..."), 2);
    bool debug = false;
    // The debug button adds the port-opening step to the status box as a magenta line.
    for (const StatusLine& l : lines)
        debug = debug || (l.text == "DEBUG:OpenPort" && l.colour == RGB(255, 0, 255));
    EXPECT_TRUE(debug) << testing::PrintToString(texts);
}

// Closing while a run is under way cancels the run, and the window closes with IDCANCEL only after
// the run has returned.
TEST_F(CustomerLoadFirmwareTest, ClosingDuringARunCancelsItAndClosesAfterwards)
{
    const std::string file = MakeUpdateFile("update.qfu");
    TestCustomerDlg dialog;
    bool asked = false;
    dialog.onProgress = [&](int) {
        if (!asked) {
            asked = true;
            // Asked from inside the first progress report, that is, while the run is still on the
            // stack.
            kvtest::CloseWindow(&dialog);
            EXPECT_TRUE(dialog.IsWindowVisible()) << "the window stays while the run returns";
            EXPECT_TRUE(std::filesystem::exists(WorkFolder())) << "the files the run reads stay";
        }
    };
    kvtest::OnNextModal([&](CWnd* d) {
        ASSERT_TRUE(kvtest::PickItem(Ports(d), 0));
        kvtest::QueueFileDialogAnswer(file.c_str());
        kvtest::Click(d->GetDlgItem(IDC_CFW_SELECT_FILE));
        kvtest::Click(d->GetDlgItem(IDC_CFW_START));
    });
    // The timeout bounds how long DoModal may wait for the window to close, and is set back
    // afterwards.
    kvtest::SetModalTimeout(20000);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    kvtest::SetModalTimeout(0);
    EXPECT_TRUE(asked);
    // A cancelled run is reported as a failed update.
    EXPECT_TRUE(Contains(dialog.actions, "FW update failed for drive: QX-100."));
    EXPECT_FALSE(std::filesystem::exists(WorkFolder()));
}

// A plain file stands where the home folder's parent should be, so making the working folder fails
// with "Not a directory", and the load must report that and remove nothing.
TEST_F(CustomerLoadFirmwareTest, WithoutADocumentsFolderTheLoadFailsAndDeletesNothing)
{
    const std::string file = MakeUpdateFile("update.qfu");
    dir.Write("blocker", "a file where the home folder should be");
    TestCustomerDlg dialog;
    kvtest::OnNextModal([&](CWnd* d) {
        // The home is moved only around the load, and set back right after the click.
        setenv("KORVANE_HOME", dir.File("blocker/home").c_str(), 1);
        ASSERT_TRUE(kvtest::PickItem(Ports(d), 0));
        kvtest::QueueFileDialogAnswer(file.c_str());
        kvtest::Click(d->GetDlgItem(IDC_CFW_SELECT_FILE));
        setenv("KORVANE_HOME", dir.path().c_str(), 1);
        const auto boxes = Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], "MSGBOX:ERROR: Could not create the folder \"" + dir.File("blocker/home") +
                                "/documents/Korvane/__FwUpdate\" for the update's temporary files (Not a directory).");
        EXPECT_FALSE(dialog.IsFileLoaded());
        CloseKeepingLines(dialog);
    });
    dialog.DoModal();
    // The fixture's source file and the blocker are untouched, so the failed load deleted nothing
    // outside the folder it could not make.
    EXPECT_TRUE(std::filesystem::exists(dir.File("factory/kernel1.txt")));
    EXPECT_EQ(dir.Read("blocker"), "a file where the home folder should be");
}
