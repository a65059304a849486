// The factory's programming window on parts-list fixtures: reading the list,
// choosing parts and files, programming CPU1, CPU2 and the CM against the
// simulated boot loader, cancelling, programming through our flash-update
// library, exporting for customers, saving and the closing questions.
#include <gtest/gtest.h>

#include "FirmwareWindowTestSupport.h"
#include "firmware/windows/CustomerLoadFirmwareDlg.h"
#include "controls/DPopupSelectListDlg.h"
#include "firmware/windows/LoadFirmwareDlg.h"
#include "platform/core/Profile.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/UserInput.h"
#include "platform/ui/WinApp.h"
#include "resources/ids/CustomerLoadFirmwareIds.h"
#include "resources/ids/LoadFirmwareIds.h"
#include "testing/WindowShot.h"

using namespace fwwin;

namespace {

// Factory window that forwards each report to the real window and keeps its text, so tests can
// check actions, errors and statuses in order. The constructor sets the programmer's pause scale
// to 0 before any run starts.
class TestFactoryDlg : public CLoadFirmwareDlg {
public:
    TestFactoryDlg() { GetProgrammer().SetPauseScale(0); }
    // The base class handles the report first; the hook then sees the same position, which lets
    // tests act in the middle of a run.
    void ReportProgress(int position, CString text) override
    {
        CLoadFirmwareDlg::ReportProgress(position, text);
        if (onProgress)
            onProgress(position);
    }
    void ReportAction(CString text) override
    {
        CLoadFirmwareDlg::ReportAction(text);
        actions.push_back(text.GetString());
    }
    void ReportError(CString text) override
    {
        CLoadFirmwareDlg::ReportError(text);
        errors.push_back(text.GetString());
    }
    void ReportStatus(CString text) override
    {
        CLoadFirmwareDlg::ReportStatus(text);
        statuses.push_back(text.GetString());
    }
    // Optional hook, checked before each call; a test that leaves it empty gets no callback.
    std::function<void(int)> onProgress;
    std::vector<std::string> actions, errors, statuses;
};

// A section of our flash-update library's image format.
std::string LibraryImage(const std::vector<uint16_t>& words)
{
    // The image is built as magic text, a section count, one named section with its fields, then
    // its words.
    std::string bytes = "KVFLASH1";
    // Appends value in little-endian order as size bytes, e.g. put(1, 2) appends 0x01 then 0x00.
    auto put = [&](uint32_t value, int size) {
        for (int i = 0; i < size; ++i)
            bytes += static_cast<char>(value >> (8 * i) & 0xFF);
    };
    put(1, 2);
    // The length argument keeps the embedded NULs; building from the bare literal would stop at
    // ".text". The name field is 8 bytes wide.
    bytes += std::string(".text\0\0\0", 8);
    put(0x3E8000, 4);
    put(0, 2);
    put(1, 2);
    // Word count, then each word as 2 bytes, so 40 words add 80 bytes of data.
    put(static_cast<uint32_t>(words.size()), 4);
    for (uint16_t w : words)
        put(w, 2);
    return bytes;
}

class LoadFirmwareTest : public FirmwareWindowTest {
protected:
    void SetUp() override
    {
        FirmwareWindowTest::SetUp();
        // The kernel file names must match the KERNEL_ entries in List(); the index order k1, k2,
        // kcm follows processors 1, 2, 3, with the CM as the third.
        std::filesystem::create_directories(dir.File("prog/FactoryFlashUpdateSupportFiles"));
        const char* names[] = {"k1.txt", "k2.txt", "kcm.txt"};
        for (int cpu = 1; cpu <= 3; ++cpu)
            dir.Write(std::string("prog/FactoryFlashUpdateSupportFiles/") + names[cpu - 1],
                      fwtest::ImageText(processors[static_cast<size_t>(cpu - 1)].kernel));
        // Writes factory/firmware1.txt to firmware3.txt, the files the part sections name through
        // the prefix f.
        for (int cpu = 1; cpu <= 3; ++cpu)
            FirmwareFile(cpu);
        // The library part's CPU1 file, in the format built by LibraryImage rather than as image
        // text.
        dir.Write("factory/lib.out", LibraryImage(fwtest::Words(40, 0x1234)));
        // Every test starts with the default list on disk and the profile pointing at it.
        WriteList(List());
    }

    // Processor sections give the flags and kernel names; part sections give their processor and
    // files. A leading + precedes each file path. f is a path prefix, so f + "1.txt" names
    // factory/firmware1.txt. extra is appended last so tests can add sections.
    std::string List(const std::string& extra = "") const
    {
        const std::string f = dir.File("factory/firmware");
        return "[General Settings]\nALLOW_FILE_SELECT=YES\n"
               "[TI/F28M36]\nSPECIAL_FLAGS=0\nKERNEL_CPU1=k1.txt\nKERNEL_CPU2=k2.txt\nKERNEL_CM=kcm.txt\n"
               "[TI/LIBCPU]\nSPECIAL_FLAGS=8\nDRIVER_DLL=libkvflashupdate.so\nKERNEL_CPU1=k1.txt\n"
               "[TI/NOCM]\nKERNEL_CPU1=k1.txt\n"
               "[QX-300]\nPROCESSOR_TYPE=F28M36\nCPU1=+" + f + "1.txt\nCPU2=+" + f + "2.txt\nCM=+" + f + "3.txt\n"
               "[QX-LIB]\nPROCESSOR_TYPE=LIBCPU\nCPU1=+" + dir.File("factory/lib.out") + "\n"
               "[QX-NOCM]\nPROCESSOR_TYPE=NOCM\nCPU1=+" + f + "1.txt\nCM=+" + f + "3.txt\n" + extra;
    }
    void WriteList(const std::string& text)
    {
        // The window finds the list through the profile entry, so both the file and the entry are
        // set.
        dir.Write("flash_updates.ini", text);
        AfxWriteProfileString(CLoadFirmwareDlg::kProfileSection, CLoadFirmwareDlg::kProfileEntry,
                              dir.File("flash_updates.ini").c_str());
    }
    // Sets the fields the window reads when it opens, so this must come before DoModal. Without a
    // port the port field is left as it was. The link control records the close and reopen calls.
    void Prepare(TestFactoryDlg& dialog, const char* part, bool port = true)
    {
        dialog.m_programFolder = (dir.path() + "/prog/").c_str();
        dialog.m_partNumber = part;
        if (port)
            dialog.m_portName = (tree->deviceFolder() + "/ttyUSB0").c_str();
        dialog.SetLinkControl(&link);
    }
    // Starts a run of the part and closes the window once it ended.
    void StartAndClose(TestFactoryDlg& dialog, const char* part)
    {
        Prepare(dialog, part);
        // The callback runs once the modal window is up. The window is closed after the click
        // returns.
        kvtest::OnNextModal([&](CWnd* d) {
            kvtest::Click(d->GetDlgItem(IDC_FW_START));
            kvtest::CloseWindow(d);
        });
        dialog.DoModal();
    }
    // IsWindowEnabled returns a BOOL, so it is compared with FALSE to give a bool.
    static bool Enabled(CWnd* d, int id) { return d->GetDlgItem(id)->IsWindowEnabled() != FALSE; }
    static CString Text(CWnd* d, int id)
    {
        CString text;
        d->GetDlgItemText(id, text);
        return text;
    }
    // Clears the field, sets the part text, closes the list that typing opened, then presses
    // Return to commit the part. Messages are pumped after each step so the window handles it
    // before the next.
    static void ChoosePart(CWnd* d, const char* part)
    {
        CWnd* edit = d->GetDlgItem(IDC_FW_PART);
        kvtest::TypeText(edit, "");
        edit->SetWindowText(part);
        AfxPumpMessages();
        kvtest::PressKey(edit, VK_ESCAPE);  // closes the list that typing opened
        AfxPumpMessages();
        kvtest::PressKey(edit, VK_RETURN);
        AfxPumpMessages();
    }

    RecordingLink link;
};

}  // namespace

TEST_F(LoadFirmwareTest, PartsListReadErrorsAreShownOnOpening)
{
    // Each case writes a list, or none, and expects the first box to name the error followed by
    // the common closing line.
    struct Case {
        const char* name;
        std::string text;  // empty: no file
        const char* box;
    };
    const Case cases[] = {
        {"missing", "", "ERROR: Could not find ini file"},
        {"no sections", "just text\n", "ERROR: Invalid ini file"},
        {"bad CPU value", List("[QX-9]\nPROCESSOR_TYPE=F28M36\nCPU2=*x\n"), "ERROR: + or - expected in [QX-9] CPU2."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With no file, the profile points at a missing gone.ini and the file chooser is answered
        // with an empty path, as a cancel.
        if (c.text.empty()) {
            AfxWriteProfileString(CLoadFirmwareDlg::kProfileSection, CLoadFirmwareDlg::kProfileEntry,
                                  dir.File("gone.ini").c_str());
            kvtest::QueueFileDialogAnswer("");
        } else {
            WriteList(c.text);
        }
        TestFactoryDlg dialog;
        Prepare(dialog, "QX-300");
        kvtest::OnNextModal([&](CWnd* d) { kvtest::CloseWindow(d); });
        dialog.DoModal();
        // The specific error and "Could not load firmware information." must be in the same box,
        // joined by "\r\n".
        const auto boxes = Boxes();
        ASSERT_FALSE(boxes.empty());
        EXPECT_NE(boxes[0].find(c.box), std::string::npos) << boxes[0];
        EXPECT_NE(boxes[0].find("\r\nCould not load firmware information."), std::string::npos) << boxes[0];
    }
}

TEST_F(LoadFirmwareTest, AMissingPartsListIsAskedForAndKeptInTheProfile)
{
    // An empty profile entry makes the window ask for the list through the file chooser, which
    // takes the queued path.
    AfxWriteProfileString(CLoadFirmwareDlg::kProfileSection, CLoadFirmwareDlg::kProfileEntry, "");
    kvtest::QueueFileDialogAnswer(dir.File("flash_updates.ini").c_str());
    TestFactoryDlg dialog;
    Prepare(dialog, "QX-300");
    kvtest::OnNextModal([&](CWnd* d) {
        EXPECT_EQ(Text(d, IDC_FW_PART), "QX-300");
        kvtest::CloseWindow(d);
    });
    dialog.DoModal();
    // Reads the profile by its literal section and entry names, so the window's constants must
    // keep these values.
    EXPECT_EQ(AfxGetProfileString("FWPROGRAMMING", "inipath", ""), dir.File("flash_updates.ini").c_str());
    EXPECT_TRUE(Boxes().empty());

    // Cancel in the chooser with no list known: the window opens empty and no error names "".
    AfxWriteProfileString(CLoadFirmwareDlg::kProfileSection, CLoadFirmwareDlg::kProfileEntry, "");
    kvtest::QueueFileDialogAnswer("");
    TestFactoryDlg cancelled;
    Prepare(cancelled, "QX-300");
    kvtest::OnNextModal([&](CWnd* d) { kvtest::CloseWindow(d); });
    cancelled.DoModal();
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
}

TEST_F(LoadFirmwareTest, ControlsAreEnabledByPartProcessorFilesAndPort)
{
    // QX-GONE names a missing CPU1 file and marks CPU2 with "-".
    WriteList(List("[QX-GONE]\nPROCESSOR_TYPE=F28M36\nCPU1=+" + dir.File("factory/gone.txt") + "\nCPU2=-\n"));
    struct Case {
        const char* part;
        bool port;
        bool start, exportFile, save, cm;
    };
    // Columns: part, port given, then the expected enabled state of Start, Export, Save and CM. A
    // missing port disables only Start; an empty part disables all four.
    const Case cases[] = {
        {"QX-300", true, true, true, true, true},
        {"QX-300", false, false, true, true, true},
        {"QX-NOCM", true, true, true, true, false},
        {"", true, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.part) + (c.port ? " with port" : " without port"));
        TestFactoryDlg dialog;
        Prepare(dialog, c.part, c.port);
        kvtest::OnNextModal([&](CWnd* d) {
            EXPECT_EQ(Enabled(d, IDC_FW_START), c.start);
            EXPECT_EQ(Enabled(d, IDC_FW_EXPORT), c.exportFile);
            EXPECT_EQ(Enabled(d, IDC_FW_SAVE), c.save);
            EXPECT_EQ(Enabled(d, IDC_FW_CM), c.cm);
            if (std::string(c.part) == "QX-NOCM") {
                EXPECT_FALSE(d->IsDlgButtonChecked(IDC_FW_CM)) << "no CM kernel: cleared";
            }
            // The baud control is hidden in every case.
            EXPECT_FALSE(d->GetDlgItem(IDC_FW_BAUD)->IsWindowVisible());
            kvtest::CloseWindow(d);
        });
        dialog.DoModal();
    }

    TestFactoryDlg dialog;
    Prepare(dialog, "QX-GONE");
    kvtest::OnNextModal([&](CWnd* d) {
        // A missing file is shown as this placeholder, and its browse button stays enabled.
        EXPECT_EQ(Text(d, IDC_FW_CPU1_FILE), "<please select file>");
        EXPECT_TRUE(Enabled(d, IDC_FW_CPU1_BROWSE));
        EXPECT_TRUE(Enabled(d, IDC_FW_START)) << "a text stands there";
        kvtest::Click(d->GetDlgItem(IDC_FW_START));
        // Start only reports that CPU1 has no source file.
        EXPECT_EQ(dialog.errors, std::vector<std::string>{"Please select a firmware source file for CPU1."});
        // Queued before the click so that the save question is answered Yes.
        AfxQueueScriptedAnswer(IDYES);
        kvtest::Click(d->GetDlgItem(IDC_FW_SAVE));
        EXPECT_TRUE(AnyBoxHas(Boxes(), "Part settings saved."));
        ChoosePart(d, "QX-300");
        EXPECT_EQ(Text(d, IDC_FW_CPU2_FILE), dir.File("factory/firmware2.txt").c_str());
        // The tip holds the full path of the CPU2 file of the newly chosen part.
        EXPECT_EQ(dialog.GetFileTip(kCpu2), dir.File("factory/firmware2.txt").c_str());
        kvtest::CloseWindow(d);
    });
    dialog.DoModal();
    // After the save, the missing CPU1 path is still in the list file.
    EXPECT_NE(dir.Read("flash_updates.ini").find("CPU1=+" + dir.File("factory/gone.txt")), std::string::npos)
        << "a missing file is written back as read";
}

TEST_F(LoadFirmwareTest, ProgramsCpu1Cpu2AndTheCm)
{
    TestFactoryDlg dialog;
    Prepare(dialog, "QX-300");
    bool shot = false;
    // Acts once, during the first stage larger than 1000 after some work is finished. It checks
    // that the link is closed and the port locked while the run goes on.
    dialog.onProgress = [&](int position) {
        if (!shot && dialog.GetProgress().GetFinished() > 0 && dialog.GetProgress().GetStageSize() > 1000) {
            shot = true;
            EXPECT_EQ(link.open, 0);
            EXPECT_FALSE(dialog.GetDlgItem(IDC_FW_PORT)->IsWindowEnabled());
            // The engine reports by time and the simulated drive is quick: half the stage is shown to look at.
            dialog.ReportProgress(dialog.GetProgress().GetStageSize() / 2, CString());
            Screenshot(&dialog, "factory_firmware_running");
            // Restores the real position after the screenshot.
            dialog.ReportProgress(position, CString());
        }
    };
    kvtest::OnNextModal([&](CWnd* d) {
        CString title;
        d->GetWindowText(title);
        EXPECT_EQ(title, "Program Drive Firmware");
        EXPECT_EQ(Text(d, IDC_FW_PART), "QX-300");
        // The only port in the fake tree is selected at index 0.
        EXPECT_EQ(static_cast<CComboBox*>(d->GetDlgItem(IDC_FW_PORT))->GetCurSel(), 0);
        Screenshot(d, "factory_firmware_open");
        kvtest::Click(d->GetDlgItem(IDC_FW_START));
        kvtest::CloseWindow(d);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    for (int cpu = 1; cpu <= 3; ++cpu)
        ExpectFlashed(cpu);
    ASSERT_FALSE(dialog.actions.empty());
    EXPECT_EQ(dialog.actions.front(), "Programming Flash for F28M36");
    // rfind with position 0 only matches at the start, so this checks that the last action begins
    // with the success text.
    EXPECT_EQ(dialog.actions.back().rfind("Firmware load SUCCESSFUL. Time=", 0), 0u) << dialog.actions.back();
    EXPECT_TRUE(dialog.errors.empty()) << testing::PrintToString(dialog.errors);
    const auto boxes = Boxes();
    EXPECT_TRUE(AnyBoxHas(boxes, "Please reset hardware manually then click OK to continue"));
    EXPECT_TRUE(AnyBoxHas(boxes, "Firmware load completed successfully. Time = "));
    // The link is closed once for the run and reopened once after it.
    EXPECT_EQ(link.calls, (std::vector<std::string>{"close", "reopen"}));
    EXPECT_EQ(dialog.m_partNumber, "QX-300");
    EXPECT_EQ(dialog.m_portName, (tree->deviceFolder() + "/ttyUSB0").c_str());
}

TEST_F(LoadFirmwareTest, EscapeWithYesCancelsTheRunAndCloseIsRefusedMeanwhile)
{
    TestFactoryDlg dialog;
    Prepare(dialog, "QX-300");
    bool asked = false;
    // Runs once, at the first progress report. Closing is refused while the run goes on, then
    // Escape with Yes queued for the cancel question stops the run.
    dialog.onProgress = [&](int) {
        if (asked)
            return;
        asked = true;
        kvtest::CloseWindow(&dialog);
        EXPECT_TRUE(dialog.IsWindowVisible());
        AfxQueueScriptedAnswer(IDYES);
        kvtest::PressKey(&dialog, VK_ESCAPE);
    };
    kvtest::OnNextModal([&](CWnd* d) {
        kvtest::Click(d->GetDlgItem(IDC_FW_START));
        EXPECT_TRUE(d->IsWindowVisible()) << "Escape never closes the window";
        // After the run, Escape still leaves the window open.
        kvtest::PressKey(d, VK_ESCAPE);
        EXPECT_TRUE(d->IsWindowVisible());
        kvtest::CloseWindow(d);
    });
    dialog.DoModal();
    EXPECT_TRUE(asked);
    EXPECT_TRUE(Contains(dialog.actions, "Aborted by user."));
    const auto boxes = Boxes();
    EXPECT_TRUE(AnyBoxHas(boxes, "Firmware load in progress.  Please cancel before closing."));
    EXPECT_TRUE(AnyBoxHas(boxes, "Cancel firmware load in progress?"));
    EXPECT_TRUE(AnyBoxHas(boxes, "Firmware load cancelled.  Be sure to reset drive before attempting another firmware load."));
    EXPECT_EQ(link.calls, (std::vector<std::string>{"close", "reopen"}));
}

// SPECIAL_FLAGS=8 in the LIBCPU section sends the run through the library named in DRIVER_DLL. An
// empty CPU1 kernel in the boot loader shows that the boot loader was not used.
TEST_F(LoadFirmwareTest, SpecialFlag8ProgramsThroughOurLibrary)
{
    TestFactoryDlg dialog;
    StartAndClose(dialog, "QX-LIB");
    EXPECT_TRUE(dialog.errors.empty()) << testing::PrintToString(dialog.errors);
    ASSERT_FALSE(dialog.actions.empty());
    EXPECT_EQ(dialog.actions.back().rfind("Firmware load SUCCESSFUL.", 0), 0u) << dialog.actions.back();
    EXPECT_TRUE(boot.Kernel(1).empty()) << "the boot loader was not used";
}

TEST_F(LoadFirmwareTest, AFileThatCannotBeLoadedIsNamedBeforeAnythingReachesTheDrive)
{
    // cutCm is the first half of a valid CM firmware file's text.
    const std::string kernels = "prog/FactoryFlashUpdateSupportFiles/";
    const std::string cutCm = fwtest::ImageText(fwtest::BootImage(3, processors[2].blocks));
    struct Case {
        std::string file, bytes, named;
    };
    // Each case breaks one file: unreadable text, a truncated image, an empty file or a bad
    // kernel.
    const Case cases[] = {
        {"factory/firmware2.txt", "CPU2 firmware: see the release notes\n", "is not a valid firmware file for CPU2"},
        {"factory/firmware3.txt", cutCm.substr(0, cutCm.size() / 2), "is not a valid firmware file for CM"},
        {"factory/firmware1.txt", "", "is empty"},
        {kernels + "k2.txt", "kernel 2 is on the other disk\n", "is not a valid kernel file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Restores every firmware file and the CPU2 kernel before breaking one file, so that
        // exactly one file is bad per case.
        for (int cpu = 1; cpu <= 3; ++cpu)
            FirmwareFile(cpu);
        dir.Write(kernels + "k2.txt", fwtest::ImageText(processors[1].kernel));
        dir.Write(c.file, c.bytes);
        link.calls.clear();
        TestFactoryDlg dialog;
        StartAndClose(dialog, "QX-300");
        ASSERT_EQ(dialog.errors.size(), 1u) << testing::PrintToString(dialog.errors);
        // The single error names the full path of the bad file and why it was rejected.
        EXPECT_NE(dialog.errors[0].find(dir.File(c.file)), std::string::npos) << dialog.errors[0];
        EXPECT_NE(dialog.errors[0].find(c.named), std::string::npos) << dialog.errors[0];
        // Nothing was closed and no kernel or flash reached the boot loader, so checking the files
        // happens before the drive is touched.
        EXPECT_TRUE(link.calls.empty()) << "the link stays open";
        for (int cpu = 1; cpu <= 3; ++cpu) {
            EXPECT_TRUE(boot.Kernel(cpu).empty()) << cpu;
            EXPECT_TRUE(boot.FlashOf(cpu).empty()) << cpu;
        }
        // Drains the message log so that the next case starts with no boxes.
        Boxes();
    }
}

TEST_F(LoadFirmwareTest, AnImageTheFlashLibraryCannotReadStopsTheRunBeforeTheErase)
{
    // A library processor given a text image that the library cannot read.
    WriteList(List("[QX-LIBTEXT]\nPROCESSOR_TYPE=LIBCPU\nCPU1=+" + FirmwareFile(1) + "\n"));
    TestFactoryDlg dialog;
    StartAndClose(dialog, "QX-LIBTEXT");
    EXPECT_FALSE(Contains(dialog.statuses, "Erasing Flash")) << testing::PrintToString(dialog.statuses);
    const auto boxes = Boxes();
    EXPECT_TRUE(AnyBoxHas(boxes, "Firmware load FAILED.  ")) << testing::PrintToString(boxes);
    EXPECT_TRUE(AnyBoxHas(boxes, FirmwareFile(1))) << testing::PrintToString(boxes);
    EXPECT_TRUE(AnyBoxHas(boxes, "is not a valid firmware file")) << testing::PrintToString(boxes);
    // The failure box must not mention the drive type.
    EXPECT_FALSE(AnyBoxHas(boxes, "correct drive type")) << testing::PrintToString(boxes);
}

TEST_F(LoadFirmwareTest, AFlashLibraryThatCannotBeFoundIsNamedOnceAndTheRunStops)
{
    // The NOLIB processor names a library file that does not exist.
    WriteList(List("[TI/NOLIB]\nSPECIAL_FLAGS=8\nDRIVER_DLL=libkvnosuchflash.so\nKERNEL_CPU1=k1.txt\n"
                   "[QX-NOLIB]\nPROCESSOR_TYPE=NOLIB\nCPU1=+" + dir.File("factory/lib.out") + "\n"));
    TestFactoryDlg dialog;
    StartAndClose(dialog, "QX-NOLIB");
    // Exactly one error names the missing library.
    ASSERT_EQ(dialog.errors.size(), 1u) << testing::PrintToString(dialog.errors);
    EXPECT_NE(dialog.errors[0].find("Could not find the flash update library \"libkvnosuchflash.so\""),
              std::string::npos) << dialog.errors[0];
    const auto boxes = Boxes();
    EXPECT_TRUE(AnyBoxHas(boxes, "libkvnosuchflash.so")) << testing::PrintToString(boxes);
    EXPECT_FALSE(AnyBoxHas(boxes, "check all connections")) << testing::PrintToString(boxes);
}

TEST_F(LoadFirmwareTest, ExportForCustomerWritesAnUpdateTheCustomerWindowRuns)
{
    TestFactoryDlg dialog;
    Prepare(dialog, "QX-300");
    // The export target, answered to the file chooser when Export is clicked.
    const std::string exported = dir.File("QvxUpdate_QX-300.qfu");
    kvtest::OnNextModal([&](CWnd* d) {
        // Unchecking CPU2 marks the window changed, so closing asks to save. The IDNO queued later
        // answers that question.
        kvtest::Click(d->GetDlgItem(IDC_FW_CPU2));
        EXPECT_TRUE(dialog.IsChanged());
        kvtest::QueueFileDialogAnswer(exported.c_str());
        kvtest::Click(d->GetDlgItem(IDC_FW_EXPORT));
        AfxQueueScriptedAnswer(IDNO);
        kvtest::CloseWindow(d);
    });
    dialog.DoModal();
    const auto boxes = Boxes();
    EXPECT_TRUE(AnyBoxHas(boxes, "Firmware upgrade successfully exported to file: \"" + exported + "\"."))
        << testing::PrintToString(boxes);
    // The temporary export file is gone after a successful export.
    EXPECT_FALSE(std::filesystem::exists(dir.File("__TEMPQFU.tmp")));
    // The plain script marker is absent, so the file was scrambled on export.
    EXPECT_EQ(dir.Read("QvxUpdate_QX-300.qfu").find("QVXFWUL"), std::string::npos) << "scrambled";

    class Customer : public CCustomerLoadFirmwareDlg {
    public:
        // Zero pause scale so the customer run's pauses don't wait either.
        Customer() { GetProgrammer().SetPauseScale(0); }
    } customer;
    kvtest::OnNextModal([&](CWnd* d) {
        ASSERT_TRUE(kvtest::PickItem(d->GetDlgItem(IDC_CFW_PORT), 0));
        kvtest::QueueFileDialogAnswer(exported.c_str());
        kvtest::Click(d->GetDlgItem(IDC_CFW_SELECT_FILE));
        EXPECT_EQ(Text(d, IDC_CFW_PART_VALUE), " QX-300");
        // CPU2 was unchecked before the export, so only CPU1 and the CM are in the update; the
        // checks below flash them and leave CPU2 untouched.
        EXPECT_EQ(Text(d, IDC_CFW_PROCESSOR_VALUE), " F28M36:CPU1,CM");
        kvtest::Click(d->GetDlgItem(IDC_CFW_START));
        kvtest::CloseWindow(d);
    });
    customer.DoModal();
    ExpectFlashed(1);
    ExpectFlashed(3);
    EXPECT_TRUE(boot.Kernel(2).empty());
    const auto customerBoxes = Boxes();
    EXPECT_TRUE(AnyBoxHas(customerBoxes, "Please reset hardware manually then click OK to continue"));
    EXPECT_TRUE(AnyBoxHas(customerBoxes, "Firmware update successful. Time="));
}

TEST_F(LoadFirmwareTest, AFailedExportKeepsTheEarlierFile)
{
    // With the CM file removed, the export must fail, and the earlier export file must keep its
    // content.
    dir.Write("QvxUpdate_QX-300.qfu", "earlier");
    std::filesystem::remove(dir.File("factory/firmware3.txt"));
    TestFactoryDlg dialog;
    Prepare(dialog, "QX-300");
    // Rewrites the list so that the window reads it with the CM file absent.
    WriteList(List());
    kvtest::OnNextModal([&](CWnd* d) {
        EXPECT_EQ(Text(d, IDC_FW_CM_FILE), "<please select file>");
        kvtest::QueueFileDialogAnswer(dir.File("QvxUpdate_QX-300.qfu").c_str());
        kvtest::Click(d->GetDlgItem(IDC_FW_EXPORT));
        kvtest::CloseWindow(d);
    });
    dialog.DoModal();
    EXPECT_TRUE(dir.Read("QvxUpdate_QX-300.qfu") == "earlier");
    EXPECT_TRUE(AnyBoxHas(Boxes(), "\nFailed to export file."));
    EXPECT_FALSE(std::filesystem::exists(dir.File("__TEMPQFU.tmp")));
}

TEST_F(LoadFirmwareTest, NewPartsSavingAndTheClosingQuestions)
{
    TestFactoryDlg dialog;
    Prepare(dialog, "QX-300");
    kvtest::OnNextModal([&](CWnd* d) {
        // No to "Add new part" keeps the part that was shown and leaves nothing changed.
        AfxQueueScriptedAnswer(IDNO);
        ChoosePart(d, "QX-NEW");
        EXPECT_EQ(Text(d, IDC_FW_PART), "QX-300") << "No keeps the shown part";
        EXPECT_FALSE(dialog.IsChanged());
        AfxQueueScriptedAnswer(IDYES);
        ChoosePart(d, "QX-NEW");
        EXPECT_TRUE(dialog.IsChanged());
        // The added part gets processor F28M36, the same as the part shown before.
        EXPECT_EQ(dialog.GetPartsList().FindPart("QX-NEW")->m_processorName, "F28M36");

        // Cancel to the save question on close keeps the window open.
        AfxQueueScriptedAnswer(IDCANCEL);
        kvtest::CloseWindow(d);
        EXPECT_TRUE(d->IsWindowVisible()) << "Cancel keeps the window";

        AfxQueueScriptedAnswer(IDYES);
        // Yes to the save question writes the list and clears the changed flag.
        kvtest::Click(d->GetDlgItem(IDC_FW_SAVE));
        EXPECT_FALSE(dialog.IsChanged());
        ChoosePart(d, "QX-300");
        // Toggles CPU2 to make a change that the failing save below must not write.
        kvtest::Click(d->GetDlgItem(IDC_FW_CPU2));
        // A folder where the list should be: the save fails (tests may run as root, past any permission).
        const std::string ini = dir.File("flash_updates.ini");
        // A folder replaces the list file so that writing fails; the file is restored right after
        // the close attempt.
        std::filesystem::rename(ini, ini + ".kept");
        std::filesystem::create_directory(ini);
        AfxQueueScriptedAnswer(IDYES);
        kvtest::CloseWindow(d);
        std::filesystem::remove(ini);
        std::filesystem::rename(ini + ".kept", ini);
        EXPECT_TRUE(d->IsWindowVisible()) << "a failed save keeps the changes in the window";
        // No to the save question closes without saving.
        AfxQueueScriptedAnswer(IDNO);
        kvtest::CloseWindow(d);
    });
    dialog.DoModal();
    const auto boxes = Boxes();
    EXPECT_TRUE(AnyBoxHas(boxes, "Add new part # QX-NEW?"));
    EXPECT_TRUE(AnyBoxHas(boxes, "Save settings to \"" + dir.File("flash_updates.ini") + "\"?"));
    EXPECT_TRUE(AnyBoxHas(boxes, "Part settings saved."));
    EXPECT_TRUE(AnyBoxHas(boxes, "Save changes to settings?"));
    EXPECT_TRUE(AnyBoxHas(boxes, "ERROR: Could not save to ini file."));
    const std::string list = dir.Read("flash_updates.ini");
    EXPECT_NE(list.find("[QX-NEW]"), std::string::npos);
    // CPU2=+ is still in the list because the toggle was never saved.
    EXPECT_NE(list.find("CPU2=+"), std::string::npos) << "the unsaved change was not written";
    // The window keeps the part last shown.
    EXPECT_EQ(dialog.m_partNumber, "QX-300");
}

TEST_F(LoadFirmwareTest, ThePartListFiltersByAnyPartOfTheNumberInAnyCase)
{
    TestFactoryDlg dialog;
    Prepare(dialog, "");
    kvtest::OnNextModal([&](CWnd* d) {
        // The part field must be the popup select-list edit; the cast returns null for any other
        // control.
        auto* edit = dynamic_cast<CDPopupSelectListEditCtrl*>(d->GetDlgItem(IDC_FW_PART));
        ASSERT_NE(edit, nullptr);
        kvtest::Click(d->GetDlgItem(IDC_FW_PART_LIST));
        ASSERT_NE(edit->GetPopup(), nullptr) << "the arrow opens the list";
        CListCtrl& all = edit->GetPopup()->GetList();
        // The default list has three parts: QX-300, QX-LIB and QX-NOCM, sorted.
        ASSERT_EQ(all.GetItemCount(), 3);
        EXPECT_EQ(all.GetItemText(0, 0), "QX-300") << "sorted";
        EXPECT_EQ(all.GetItemText(2, 0), "QX-NOCM");
        edit->ClosePopup();
        EXPECT_TRUE(dialog.UsesCustomFilter());
        // Matches any part of the number in any case, e.g. "nOc" matches QX-NOCM.
        EXPECT_TRUE(dialog.MatchesFilter("QX-NOCM", "nOc"));
        EXPECT_TRUE(dialog.MatchesFilter("QX-NOCM", "qx-"));
        EXPECT_FALSE(dialog.MatchesFilter("QX-300", "noc"));
        kvtest::CloseWindow(d);
    });
    dialog.DoModal();
}
