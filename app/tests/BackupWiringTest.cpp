// The backup engine inside the program: its menu commands follow the link and
// the engine's state, a backup and a report run from the menus to their files
// through the drive dialogs, the demo drives carry the demo library's settings,
// a script's restore goes through the frame, and a run beside a sampling
// oscilloscope gets the link or is refused at once, the windows served meanwhile.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <thread>
#include <cstring>
#include <sys/mount.h>

#include "AppTestFixture.h"
#include "app/AppPaths.h"
#include "app/tools/QvxEditorFrame.h"
#include "app/tools/QvxEditorFrameList.h"
#include "backup/tests/BackupSettings.h"
#include "backup/tests/DemoLibraryCommands.h"
#include "backup/windows/BackupAmplifierDlg.h"
#include "backup/windows/SetupAmpReportDlg.h"
#include "comm/demo/DemoRegisterModel.h"
#include "foundation/SystemHelpers.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/UserInput.h"
#include "comm/protocol/AmpCommand.h"
#include "distribution/DistMngrResponseReceiver.h"
#include "platform/core/SingleLock.h"
#include "resources/ids/ExportWindowImageIds.h"
#include "resources/ids/QvxScopeIds.h"
#include "scope/DataPointBufferedFileArray.h"
#include "scope/windows/QvxScopeDlg.h"
#include "testing/DemoPortFactory.h"

namespace {
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class BackupWiringTest : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        ASSERT_TRUE(Start());
        Messages();
    }
    bool EngineIdle() { return Wait([&] { return !Frame()->IsBackupBusy(); }, 60000); }
    // Picks the drive whose name holds `name` in a drive dialog's list.
    static void PickDrive(CWnd* dialog, int comboId, const char* name)
    {
        auto* combo = static_cast<CComboBox*>(dialog->GetDlgItem(comboId));
        for (int i = 0; i < combo->GetCount(); ++i) {
            CString text;
            combo->GetLBText(i, text);
            if (text.Find(name) >= 0) {
                kvtest::PickItem(combo, i);
                return;
            }
        }
        ADD_FAILURE() << "no drive " << name;
    }
};
}  // namespace

TEST_F(BackupWiringTest, TheCommandsWaitForTheLinkAndTheProgramFolderHoldsTheTemplates)
{
    for (const char* item : {"&Backup|&Backup Drive...", "&Backup|&Restore Backup...", "&Backup|Reports|Drive Settings"})
        EXPECT_EQ(0, kvtest::MenuItemState(Frame(), item)) << item;
    EXPECT_TRUE(Wait([&] { return !Frame()->GetToolBar().IsButtonEnabled(ID_OSCILLOSCOPE); }));
    Frame()->SendMessage(WM_COMMAND, ID_OSCILLOSCOPE);
    EXPECT_EQ(Frame()->GetOscilloscope(), nullptr) << "the toolbar button opens no scope without a link";
    const CString folder = Frame()->GetBackupHost().GetProgramFolder();
    EXPECT_EQ("/", folder.Right(1));
    EXPECT_EQ(folder + "Backup Templates", Frame()->GetBackupTool().GetTemplateFolder(1));
    for (const char* sub : {"Backup Templates", "Report Templates", "Demo Library"})
        EXPECT_TRUE(std::filesystem::is_directory((folder + sub).GetString())) << sub;

    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&File|&Demo"));
    EXPECT_EQ(std::vector<CString>{"DEMO Communications active."}, Messages()) << "the demo library was restored";
    for (const char* item : {"&Backup|&Backup Drive...", "&Backup|&Restore Backup...", "&Backup|Reports|Drive Settings",
                             "&Tools|&Oscilloscope"})
        EXPECT_EQ(1, kvtest::MenuItemState(Frame(), item)) << item;
    EXPECT_TRUE(Wait([&] { return Frame()->GetToolBar().IsButtonEnabled(ID_OSCILLOSCOPE) != FALSE; }));

    // With the toolbar's own beat stopped, the command alone greys its button: the scope is up.
    Frame()->KillTimer(CMDIFrameWnd::kToolBarUpdateTimer);
    CToolBar& bar = Frame()->GetToolBar();
    CRect button;
    bar.GetItemRect(bar.CommandToIndex(ID_OSCILLOSCOPE), &button);
    kvtest::ClickAt(&bar, button.CenterPoint());
    AfxPumpMessages();
    ASSERT_NE(Frame()->GetOscilloscope(), nullptr);
    EXPECT_FALSE(Frame()->GetToolBar().IsButtonEnabled(ID_OSCILLOSCOPE));
}

TEST_F(BackupWiringTest, ABackupFromTheMenuHoldsTheDemoLibrarysSettingsAndAReportFollows)
{
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&File|&Demo"));
    const std::string backupPath = m_home.File("tavro.bk");
    kvtest::OnNextModal([&](CWnd* dialog) {
        PickDrive(dialog, CBackupAmplifierDlg::kDriveCombo, "Tavro");
        dialog->SetDlgItemText(CBackupAmplifierDlg::kPathEdit, backupPath.c_str());
        kvtest::Click(dialog->GetDlgItem(IDOK));
    });
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&Backup|&Backup Drive..."));
    ASSERT_TRUE(EngineIdle());
    ASSERT_TRUE(Wait([&] { return Frame()->GetBackupTool().GetOperationStatus() == 0; }));
    const std::string backup = ReadAll(backupPath);
    EXPECT_EQ(0u, backup.rfind("; KORVANE BACKUP FILE - ", 0)) << backup.substr(0, 200);
    EXPECT_NE(std::string::npos, backup.find("; TAVRO SERIES"));
    const DemoLibraryContent tavro =
        ReadDemoLibrary(ReadAll((AfxGetAppPaths().programFolder + "Demo Library/QX5010-DEMO RevA.bk").GetString()), true);
    std::map<std::string, long> saved;
    for (const BackupSetting& setting : BackupSettings(backup))
        saved[setting.Key()] = setting.value;
    ASSERT_FALSE(saved.empty());
    // The backup keeps what the library sets, but for the drive's own model data and
    // calibration and the simulated drive's state (measured values, commands, status).
    std::set<std::string> notKept;
    const auto compare = [&](const BackupSetting& setting) {
        if (saved.count(setting.Key()))
            EXPECT_EQ(saved.at(setting.Key()), setting.value) << setting.Key();
        else
            notKept.insert(setting.mnemonic);
    };
    for (const auto& [mnemonic, value] : tavro.commands)
        compare({{}, mnemonic, value});
    for (const DemoIndexedEntry& entry : tavro.indexed)
        compare({{{entry.indexRegister, entry.index}}, entry.valueRegister, entry.value});
    EXPECT_EQ(notKept, (std::set<std::string>{"AMF", "APC", "IRO", "ISO", "ITO", "MDL", "PSC", "PSF", "SDI", "SIA",
                                              "SIC", "SIO", "SPE", "SVC", "SVS"}));
    EXPECT_EQ(1, kvtest::MenuItemState(Frame(), "&Backup|&Backup Drive...")) << "idle again";

    const std::string reportPath = m_home.File("report.txt");
    kvtest::OnNextModal([&](CWnd* dialog) {
        PickDrive(dialog, CSetupAmpReportDlg::kDriveCombo, "Kreln");
        if (!dialog->IsDlgButtonChecked(CSetupAmpReportDlg::kViewCheck))
            kvtest::Click(dialog->GetDlgItem(CSetupAmpReportDlg::kViewCheck));
        kvtest::QueueFileDialogAnswer(reportPath.c_str());
        kvtest::Click(dialog->GetDlgItem(IDOK));
    });
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&Backup|Reports|Drive Settings"));
    ASSERT_TRUE(EngineIdle());
    EXPECT_TRUE(Wait([&] { return ReadAll(reportPath).size() > 100; })) << ReadAll(reportPath);
    EXPECT_EQ(GetUserFilesFolder(), kvtest::LastFileDialogFolder()) << "offered where backups and scripts are";
    EXPECT_EQ(-1, Frame()->GetBackupTool().GetErrorLog().Find("ERROR")) << Frame()->GetBackupTool().GetErrorLog().GetString();
    // "View in Notepad" shows the report in the program's own editor.
    ASSERT_TRUE(Wait([&] { return Frame()->GetEditors().GetCount() == 1; }));
    CQvxEditorFrame* editor = Frame()->GetEditors().GetTail();
    CString title;
    editor->GetWindowText(title);
    EXPECT_EQ("Editor - report.txt", title);
    EXPECT_TRUE(editor->IsWindowVisible());
    auto firstLine = [](const std::string& text) { return text.substr(0, text.find_first_of("\r\n")); };
    EXPECT_EQ(firstLine(ReadAll(reportPath)), firstLine(editor->GetView().GetTextBytes().GetString()));
}

// A backup saved under a name with an accented letter is written under the name the user
// typed, listed under it and restored from it.
TEST_F(BackupWiringTest, ABackupKeepsTheNameTypedAndRestoresFromIt)
{
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&File|&Demo"));
    const std::string name = "Sicherung Kreln \xC3\xA4.txt";
    const std::string backupPath = m_home.File(name);
    // The user picks the drive and types the file's name in the dialog, as in both dialogs below.
    auto typeTheName = [&](CWnd* dialog) {
        PickDrive(dialog, CBackupAmplifierDlg::kDriveCombo, "Kreln");
        dialog->SetDlgItemText(CBackupAmplifierDlg::kPathEdit, "");
        kvtest::TypeText(dialog->GetDlgItem(CBackupAmplifierDlg::kPathEdit), backupPath.c_str());
        kvtest::Click(dialog->GetDlgItem(IDOK));
    };
    kvtest::OnNextModal(typeTheName);
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&Backup|&Backup Drive..."));
    ASSERT_TRUE(EngineIdle());
    EXPECT_TRUE(std::filesystem::exists(backupPath));
    bool listed = false;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(backupPath).parent_path()))
        listed = listed || entry.path().filename().string() == name;
    EXPECT_TRUE(listed) << "listed under the name typed";
    EXPECT_NE(std::string::npos, ReadAll(backupPath).find("; KORVANE BACKUP FILE"));

    Messages();
    kvtest::OnNextModal(typeTheName);
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&Backup|&Restore Backup..."));
    ASSERT_TRUE(EngineIdle());
    EXPECT_EQ(-1, Frame()->GetBackupTool().GetErrorLog().Find("ERROR")) << Frame()->GetBackupTool().GetErrorLog().GetString();
    const std::vector<CString> said = Messages();
    EXPECT_TRUE(std::find(said.begin(), said.end(), CString("Backup successfully restored.")) != said.end());
}

// The demo Kreln's own backup, cut short in its "GIP 16110" line or with a NUL
// byte in that number, restored from the menu: the restore fails naming the
// line, and the drive keeps 16110.
TEST_F(BackupWiringTest, ACutOrDamagedBackupRestoredFromTheMenuIsRefusedAndTheDriveKeepsItsValue)
{
    DemoPortFactory ports;
    Frame()->SetPortFactory(&ports);
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&File|&Demo"));
    Messages();
    const auto gip = [&] {
        LONG value = 0;
        ports.m_simulator->Model().GetRegister(1, MnemonicToCode("GIP"), value);
        return value;
    };
    ASSERT_EQ(16110, gip());
    const std::string path = m_home.File("kreln.bk");
    const auto choose = [&](const char* menu) {
        kvtest::OnNextModal([&](CWnd* dialog) {
            PickDrive(dialog, CBackupAmplifierDlg::kDriveCombo, "Kreln");
            dialog->SetDlgItemText(CBackupAmplifierDlg::kPathEdit, path.c_str());
            kvtest::Click(dialog->GetDlgItem(IDOK));
        });
        ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), menu));
        ASSERT_TRUE(EngineIdle());
        ASSERT_TRUE(Wait([&] { return Frame()->GetBackupTool().GetOperationStatus() == 0; }));
    };
    choose("&Backup|&Backup Drive...");
    const std::string whole = ReadAll(path);
    const size_t cut = whole.find("\nGIP 16110\r\n");
    ASSERT_NE(std::string::npos, cut) << whole;
    const std::string cutText = whole.substr(0, cut + 8);  // "...\nGIP 161"
    const std::string line = std::to_string(std::count(cutText.begin(), cutText.end(), '\n') + 1);
    std::string nulText = whole;
    nulText.insert(cut + 8, 1, '\0');
    const std::pair<std::string, std::string> cases[] = {
        {cutText, "The line has no line end: the file may have been cut short; nothing was sent to the drive. If "
                  "the file is whole, end its last line with a line end (Enter) and restore it again."},
        {nulText, "The line is not text (a NUL byte at column 8): the backup is damaged; nothing was sent to the "
                  "drive."},
    };
    for (const auto& [text, error] : cases) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        Messages();
        choose("&Backup|&Restore Backup...");
        EXPECT_EQ(std::vector<CString>{("Restore failed. ERROR in line " + line + " of backup file \"kreln.bk\": " + error)
                                           .c_str()},
                  Messages());
        EXPECT_EQ(16110, gip());
    }
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&File|&Close"));
}

// F1 in the Backup Drive and Restore Drive dialogs opens each one's own page.
TEST_F(BackupWiringTest, F1InBackupAndRestoreOpensTheirOwnPages)
{
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&File|&Demo"));
    const struct {
        const char* item;
        int topic;
    } commands[] = {{"&Backup|&Backup Drive...", 1761}, {"&Backup|&Restore Backup...", 1762}};
    for (const auto& command : commands) {
        SCOPED_TRACE(command.item);
        int shown = -1;
        kvtest::OnNextModal([&](CWnd* dialog) {
            kvtest::PressKey(dialog->GetDlgItem(CBackupAmplifierDlg::kPathEdit), VK_F1);
            shown = Frame()->GetHelpWindow().GetShownTopic();
            kvtest::Click(dialog->GetDlgItem(IDCANCEL));
        });
        ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), command.item));
        EXPECT_EQ(command.topic, shown);
    }
}

TEST_F(BackupWiringTest, AScriptsRestoreRunsThroughTheFrameAndABusyEngineRefusesIt)
{
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&File|&Demo"));
    const CString library = AfxGetAppPaths().programFolder + "Demo Library/QX5010-DEMO RevA.bk";
    CGuiFrameServices* services = CGuiFrameServices::Get();
    ASSERT_EQ(Frame(), services);
    ASSERT_EQ(1, services->RestoreBackup(2, "Tavro", library, -1762));
    EXPECT_TRUE(Frame()->IsBackupBusy());
    for (const char* item : {"&Backup|&Restore Backup...", "&Tools|Setup &Wizard...", "&Tools|&Oscilloscope"})
        EXPECT_EQ(0, kvtest::MenuItemState(Frame(), item)) << item << " greyed while the engine works";
    EXPECT_EQ(0, services->RestoreBackup(1, "Kreln", library, -1762)) << "one run at a time";
    ASSERT_TRUE(EngineIdle());
    EXPECT_EQ(-1, Frame()->GetBackupTool().GetErrorLog().Find("ERROR")) << Frame()->GetBackupTool().GetErrorLog().GetString();
}

namespace {
class BackupBesideScopeTest : public BackupWiringTest {
protected:
    void OpenSamplingScope()
    {
        ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&File|&Demo"));
        ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&Tools|&Oscilloscope"));
        m_scope = Frame()->GetOscilloscope();
        ASSERT_NE(m_scope, nullptr);
        ASSERT_TRUE(Wait([&] { return PlottedUntil() > 0; })) << "the default channels sample the demo drives";
        Messages();
    }
    // The time of the latest point of the first trace; 0 while none is drawn.
    double PlottedUntil()
    {
        double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
        return m_scope->GetTraceMinMax(0, x0, x1, y0, y1) && x1 > x0 ? x1 : 0;
    }
    bool ScopeGoesOn(int ms = 3000)
    {
        const double until = PlottedUntil();
        return Wait([&] { return PlottedUntil() > until; }, ms);
    }
    bool RecordForASecond()
    {
        kvtest::Click(m_scope->GetDlgItem(IDC_SCOPE_RECORD));
        return Wait([&] {
            CSingleLock lock(&m_scope->m_scopeLock, TRUE);
            return m_scope->m_scopeMode == CScopeSampler::kRecording && m_scope->m_recordingState == 2 &&
                   m_scope->m_recordingClock.GetElapsedSeconds() > 1.0;
        });
    }
    // The file saved holds the recording from its start, not a piece of it.
    static void ExpectAWholeRecording(const std::string& saved)
    {
        CDataPointBufferedFileArray played;
        ASSERT_TRUE(played.OpenForPlayback(saved.c_str(), nullptr)) << played.GetOpenError().GetString();
        double first = 0, last = 0;
        ASSERT_TRUE(played.GetTimeSpan(first, last));
        EXPECT_GT(last - first, 0.8) << "the whole recording";
    }
    CQvxScopeDlg* m_scope = nullptr;
};
}  // namespace

// A backup or a restore chosen while the oscilloscope samples gets the link (the
// scope stops for the run), succeeds, and the scope draws again after it.
TEST_F(BackupBesideScopeTest, ABackupAndARestoreBesideASamplingScopeSucceedAndTheScopeDrawsOn)
{
    OpenSamplingScope();
    const std::string path = m_home.File("kreln.bk");
    const struct {
        const char* menu;
        const char* said;
    } runs[] = {{"&Backup|&Backup Drive...", "Backup successfully created."},
                {"&Backup|&Restore Backup...", "Backup successfully restored."}};
    for (const auto& run : runs) {
        SCOPED_TRACE(run.menu);
        kvtest::OnNextModal([&](CWnd* dialog) {
            PickDrive(dialog, CBackupAmplifierDlg::kDriveCombo, "Kreln");
            dialog->SetDlgItemText(CBackupAmplifierDlg::kPathEdit, path.c_str());
            kvtest::Click(dialog->GetDlgItem(IDOK));
        });
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), run.menu));
        ASSERT_TRUE(EngineIdle());
        ASSERT_TRUE(Wait([&] { return Frame()->GetBackupTool().GetOperationStatus() == 0; }));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        EXPECT_EQ(std::vector<CString>{run.said}, Messages());
        EXPECT_TRUE(ScopeGoesOn()) << "the scope samples again after the run";
    }
}

// A backup chosen while the scope records stops the recording, whole, and offers it to
// be saved before the run; the backup then succeeds and the scope monitors on.
TEST_F(BackupBesideScopeTest, ABackupDuringARecordingOffersTheRecordingWhole)
{
    OpenSamplingScope();
    ASSERT_TRUE(RecordForASecond());
    const std::string saved = m_home.File("during-backup.qsd");
    AfxQueueScriptedAnswer(IDYES);
    kvtest::QueueFileDialogAnswer(saved.c_str());
    kvtest::OnNextModal([&](CWnd* dialog) {
        PickDrive(dialog, CBackupAmplifierDlg::kDriveCombo, "Kreln");
        dialog->SetDlgItemText(CBackupAmplifierDlg::kPathEdit, m_home.File("kreln.bk").c_str());
        kvtest::Click(dialog->GetDlgItem(IDOK));
    });
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&Backup|&Backup Drive..."));
    ASSERT_TRUE(EngineIdle());
    ASSERT_TRUE(Wait([&] { return Frame()->GetBackupTool().GetOperationStatus() == 0; }));
    AfxDropScriptedAnswers();
    const std::vector<CString> said = Messages();
    ASSERT_EQ(said.size(), 3u) << (said.empty() ? CString() : said.back()).GetString();
    EXPECT_EQ(said[0], "The recording has been stopped for the drive operation that starts now.\n\nSave recording?");
    EXPECT_EQ(said[1], "Scope data successfully saved.");
    EXPECT_EQ(said[2], "Backup successfully created.");
    ExpectAWholeRecording(saved);
    EXPECT_TRUE(ScopeGoesOn()) << "the scope monitors again after the run";
}

// A recording holding samples that are no number (a channel's Scale too large for its values, as 1e300
// on a large raw value gives) is saved as what loads back, and the save says what it left out.
TEST_F(BackupBesideScopeTest, ARecordingWithSamplesThatAreNoNumberSavesWhatLoadsBackAndSaysSo)
{
    OpenSamplingScope();
    m_scope->m_sources.Lock();
    ASSERT_FALSE(m_scope->m_sources.IsEmpty());
    CScopeSourceData* source = m_scope->m_sources.GetHead();
    source->Scale = 1e300;
    const int sourceId = source->SourceID;
    m_scope->m_sources.Unlock();
    ASSERT_TRUE(RecordForASecond());
    // The drive's next answer for the channel is a large raw value.
    double now = 0;
    {
        CSingleLock lock(&m_scope->m_scopeLock, TRUE);
        now = m_scope->m_recordStart + m_scope->m_latestDataTime;
    }
    m_scope->StoreSample(sourceId, 0, now, std::numeric_limits<LONG>::max());
    const std::string saved = m_home.File("overflowing.qsd");
    AfxQueueScriptedAnswer(IDYES);
    kvtest::QueueFileDialogAnswer(saved.c_str());
    kvtest::Click(m_scope->GetDlgItem(IDC_SCOPE_RECORD));
    ASSERT_TRUE(Wait([&] { return std::filesystem::exists(saved); }));
    AfxDropScriptedAnswers();
    const std::vector<CString> said = Messages();
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said.back().Find("Scope data saved without "), 0) << said.back().GetString();
    EXPECT_NE(said.back().Find("no finite number (inf or NaN)"), -1) << said.back().GetString();

    kvtest::QueueFileDialogAnswer(saved.c_str());
    kvtest::Click(m_scope->GetDlgItem(IDC_SCOPE_LOAD_FILE));
    EXPECT_EQ(Messages(), std::vector<CString>{}) << "what was saved loads back";
    EXPECT_EQ(m_scope->m_recording.GetFilePath(), CString(saved.c_str()));
}

// Capture Image onto a full disk says the system's reason, in each format, and leaves nothing there.
TEST_F(BackupBesideScopeTest, CaptureImageOnAFullDiskSaysNoSpaceIsLeft)
{
    const std::string full = m_home.File("full");
    std::filesystem::create_directory(full);
    if (mount("tmpfs", full.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "a small file system cannot be mounted here: " << std::strerror(errno);
    struct Unmount {
        std::string at;
        ~Unmount() { umount(at.c_str()); }
    } unmount{full};
    {
        std::ofstream filler(full + "/filler", std::ios::binary);
        const std::string block(4096, 'x');
        while (filler.write(block.data(), block.size()) && filler.flush()) {
        }
    }
    OpenSamplingScope();
    for (const auto& [format, name] : {std::pair{IDC_EXPORT_PNG, "scope.png"}, std::pair{IDC_EXPORT_GIF, "scope.gif"}}) {
        const std::string path = full + "/" + name;
        kvtest::OnNextModal([&, format = format](CWnd* dialog) {
            kvtest::Click(dialog->GetDlgItem(format));
            dialog->SetDlgItemText(IDC_EXPORT_PATH, path.c_str());
            kvtest::Click(dialog->GetDlgItem(IDOK));
        });
        kvtest::Click(m_scope->GetDlgItem(IDC_SCOPE_CAPTURE_IMAGE));
        EXPECT_EQ(Messages(), std::vector<CString>{("Error exporting image to \"" + path + "\" (No space left on device).").c_str()});
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(full), {}), 1) << "only the filler is there";
    }
}

// The program ending while the scope records does not drop the recording: it
// ends whole and is offered before the program closes.
TEST_F(BackupBesideScopeTest, TheProgramEndingDuringARecordingOffersTheRecordingWhole)
{
    OpenSamplingScope();
    ASSERT_TRUE(RecordForASecond());
    const std::string saved = m_home.File("at-exit.qsd");
    AfxQueueScriptedAnswer(IDYES);
    kvtest::QueueFileDialogAnswer(saved.c_str());
    m_scope = nullptr;
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&File|E&xit"));
    ASSERT_TRUE(Wait([&] { return Frame() == nullptr; }));
    AfxDropScriptedAnswers();
    const std::vector<CString> said = Messages();
    ASSERT_EQ(said.size(), 2u) << (said.empty() ? CString() : said.back()).GetString();
    EXPECT_EQ(said[0], "The recording has been stopped as the oscilloscope closes.\n\nSave recording?");
    EXPECT_EQ(said[1], "Scope data successfully saved.");
    ExpectAWholeRecording(saved);
}

// A run asking for the link while the scope's streams still run (the scope was
// not stopped for it) is refused at once, and the windows go on being served:
// the scope keeps drawing. Once the scope stops, the link is lent.
TEST_F(BackupBesideScopeTest, TheLinkAskedForWhileTheScopeSamplesIsRefusedAtOnceAndTheScopeDrawsOn)
{
    OpenSamplingScope();
    std::atomic<int> answer{-2};
    std::atomic<bool> done{false};
    // Asked from a worker, as a run asks for it.
    std::thread run([&] {
        answer = BeginSynchronousDriveAccess() ? 1 : 0;
        while (!done)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EndSynchronousDriveAccess();
    });
    const bool answered = Wait([&] { return answer != -2; }, 1000);
    EXPECT_TRUE(answered) << "the refusal took the time a stream never takes to end";
    EXPECT_EQ(0, answer.load());
    EXPECT_TRUE(ScopeGoesOn()) << "the windows froze while the link was refused";
    done = true;
    run.join();

    Frame()->GetBackupHost().StopScope();
    EXPECT_TRUE(BeginSynchronousDriveAccess()) << "the scope stopped: nothing holds the link";
    EndSynchronousDriveAccess();
    Frame()->GetBackupHost().RestartScopeMonitoring();
    EXPECT_TRUE(ScopeGoesOn());
}
