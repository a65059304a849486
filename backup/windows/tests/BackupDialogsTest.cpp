// The backup, report and editor-transfer dialogs and the window host, used as a user would.
#include <gtest/gtest.h>

#include <filesystem>

#include "backup/windows/AmpBackupToolWindowHost.h"
#include "backup/windows/BackupAmplifierDlg.h"
#include "backup/windows/SetupAmpReportDlg.h"
#include "backup/windows/SetupAmpToEditorTransferDlg.h"
#include "framework/GuiFrameServices.h"
#include "platform/core/IniFile.h"
#include "platform/core/SpecialFolders.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/UserInput.h"
#include "testing/TempDir.h"
#include "testing/WindowShot.h"

namespace {

// Stands in for the frame services so that help requests are recorded instead of shown; a test
// installs it and removes it again with Install(nullptr).
class HelpRecorder : public CGuiFrameServices {
public:
    CGuiUpdateList* GetUpdateList() override { return nullptr; }
    CGuiUpdateDlgIdMap* GetDlgIdMap() override { return nullptr; }
    void ShowHelp(UINT helpId) override { m_helpIds.push_back(static_cast<int>(helpId)); }
    std::vector<int> m_helpIds;
};

class BackupDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The settings file lives in the temporary home, so each test starts with no remembered
        // values.
        m_settings = m_home.File("kvsettings.ini").c_str();
        // The dialogs store 1 for Kreln and 2 for Tavro/B, as the remembered values below show;
        // the slash in Tavro/B tests FileNamePart.
        m_drives = {CAmplifierData(1, 2, "Kreln"), CAmplifierData(2, 4, "Tavro/B")};
        // Taking the log empties it, so each test sees only the boxes its own dialogs put up.
        AfxTakeScriptedMessageLog();
    }
    CString Setting(const char* section, const char* key)
    {
        char text[512] = "";
        GetPrivateProfileString(section, key, "<none>", text, sizeof(text), m_settings);
        return text;
    }
    // The boxes the dialogs showed; screenshots report their exports too.
    static std::vector<CString> DialogBoxes()
    {
        std::vector<CString> boxes;
        // The log is taken, not read, so a second call returns only the boxes shown since the
        // first.
        for (const CString& box : AfxTakeScriptedMessageLog()) {
            if (box.Find("Image successfully exported") < 0)
                boxes.push_back(box);
        }
        return boxes;
    }
    static CString Title(CWnd* window)
    {
        CString text;
        window->GetWindowText(text);
        return text;
    }
    static CString Text(CWnd* dialog, int id)
    {
        CString text;
        dialog->GetDlgItemText(id, text);
        return text;
    }

    TempDir m_home;
    CString m_settings;
    std::vector<CAmplifierData> m_drives;
};

}  // namespace

TEST_F(BackupDialogsTest, BackupDefaultNameFollowsTheDriveAndAsksBeforeOverwriting)
{
    // Address 2 is remembered, so the combo must open on Tavro/B at index 1.
    WritePrivateProfileString("AMP BACKUP", "BackupAmp", "2", m_settings);
    CBackupAmplifierDlg dialog(m_settings, "/opt/korvane/");
    dialog.m_drives = m_drives;
    std::string existing;
    // The callback runs inside the dialog's modal loop; a failing ASSERT there ends only the
    // callback, not the test.
    kvtest::OnNextModal([&](CWnd* d) {
        EXPECT_EQ(Title(d), "Backup Drive");
        // In backup mode the templates path and its browse button are hidden.
        EXPECT_FALSE(d->GetDlgItem(CBackupAmplifierDlg::kTemplatesEdit)->IsWindowVisible());
        EXPECT_FALSE(d->GetDlgItem(CBackupAmplifierDlg::kBrowseTemplates)->IsWindowVisible());
        auto* combo = static_cast<CComboBox*>(d->GetDlgItem(CBackupAmplifierDlg::kDriveCombo));
        EXPECT_EQ(combo->GetCurSel(), 1);
        const std::string tavro = Text(d, CBackupAmplifierDlg::kPathEdit).GetString();
        EXPECT_EQ(tavro.rfind(m_home.path() + "/", 0), 0u) << tavro;
        // Both prefixes hold because the documents folder lies inside the temporary home; the
        // slash of Tavro/B has become an underscore.
        EXPECT_EQ(tavro.rfind(std::string(AfxGetSpecialFolder(CSIDL_PERSONAL)) + "/Korvane/Backup of Drive Tavro_B - ", 0), 0u)
            << "offered in the documents folder, as layouts, scripts and reports are: " << tavro;
        Screenshot(d, "backup_dialog");

        // Another drive renames the file in the folder the path is in.
        d->SetDlgItemText(CBackupAmplifierDlg::kPathEdit, (m_home.path() + "/mine/old.bk").c_str());
        // Picking Kreln keeps the folder and the extension of the typed path and replaces only the
        // file name.
        ASSERT_TRUE(kvtest::PickItem(combo, 0));
        const std::string kreln = Text(d, CBackupAmplifierDlg::kPathEdit).GetString();
        EXPECT_EQ(kreln.rfind(m_home.path() + "/mine/Backup of Drive Kreln - ", 0), 0u) << kreln;
        EXPECT_EQ(kreln.substr(kreln.size() - 3), ".bk");

        // An existing file: No keeps the dialog open, Yes goes on.
        existing = m_home.File("there.bk");
        m_home.Write("there.bk", "x");
        d->SetDlgItemText(CBackupAmplifierDlg::kPathEdit, existing.c_str());
        // Message boxes take the scripted answers in turn: IDNO for the first overwrite prompt,
        // IDYES for the second.
        AfxQueueScriptedAnswer(IDNO);
        kvtest::Click(d->GetDlgItem(IDOK));
        EXPECT_TRUE(d->IsWindowVisible());
        AfxQueueScriptedAnswer(IDYES);
        kvtest::Click(d->GetDlgItem(IDOK));
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    const auto boxes = DialogBoxes();
    // One overwrite prompt for each click on OK.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].Find("Overwrite file \"there.bk\"?"), -1) << boxes[0].GetString();
    EXPECT_EQ(dialog.m_drive, 1);
    EXPECT_EQ(dialog.m_driveName, "Kreln");
    EXPECT_EQ(dialog.m_path, existing.c_str());
    // OK stores the address, the path and a templates folder built from the program folder given
    // to the constructor.
    EXPECT_EQ(Setting("AMP BACKUP", "BackupAmp"), "1");
    EXPECT_EQ(Setting("AMP BACKUP", "BackupPath"), existing.c_str());
    EXPECT_EQ(Setting("AMP BACKUP", "TemplatesFolderPath"), "/opt/korvane/Backup Templates/");
}

// A backup path that is a link loop is there but cannot be opened: said so, not "does not exist".
TEST_F(BackupDialogsTest, RestoreOfALinkLoopSaysWhyItCannotBeOpened)
{
    // Two links pointing at each other: the path exists as a link, but opening it fails with
    // ELOOP, whose message text the box carries.
    const std::string loop = m_home.File("loop.bk");
    std::filesystem::create_symlink(m_home.File("loop2.bk"), loop);
    std::filesystem::create_symlink(loop, m_home.File("loop2.bk"));
    WritePrivateProfileString("AMP BACKUP", "BackupPath", loop.c_str(), m_settings);
    CBackupAmplifierDlg dialog(m_settings, "/opt/korvane/");
    dialog.m_drives = m_drives;
    dialog.m_restore = 1;
    kvtest::OnNextModal([&](CWnd* d) {
        kvtest::Click(d->GetDlgItem(IDOK));
        // The failed check keeps the dialog open; only Cancel ends it.
        EXPECT_TRUE(d->IsWindowVisible());
        kvtest::Click(d->GetDlgItem(IDCANCEL));
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(DialogBoxes(),
              std::vector<CString>{("MSGBOX:Backup file \"" + loop + "\" cannot be opened (Too many levels of symbolic links)").c_str()});
}

TEST_F(BackupDialogsTest, RestoreOfAMissingFileKeepsTheDialogOpen)
{
    WritePrivateProfileString("AMP BACKUP", "BackupPath", m_home.File("gone.bk").c_str(), m_settings);
    CBackupAmplifierDlg dialog(m_settings, "/opt/korvane/");
    dialog.m_drives = m_drives;
    dialog.m_restore = 1;
    // An id of its own shows that the help request passes m_helpId and not a fixed topic.
    dialog.m_helpId = -1762;
    HelpRecorder help;
    CGuiFrameServices::Install(&help);
    kvtest::OnNextModal([&](CWnd* d) {
        EXPECT_EQ(Title(d), "Restore Drive");
        EXPECT_EQ(Text(d, CBackupAmplifierDlg::kPathEdit), m_home.File("gone.bk").c_str());
        Screenshot(d, "restore_dialog");
        // 0xF180 is the context-help system command that the title-bar question mark sends.
        d->SendMessage(WM_SYSCOMMAND, 0xF180, 0);
        kvtest::Click(d->GetDlgItem(IDOK));
        EXPECT_TRUE(d->IsWindowVisible());
        m_home.Write("here.bk", "TLP 1\n");
        // The next file dialog returns the queued path, so Browse puts here.bk in the path box.
        kvtest::QueueFileDialogAnswer(m_home.File("here.bk").c_str());
        kvtest::Click(d->GetDlgItem(CBackupAmplifierDlg::kBrowseFile));
        kvtest::Click(d->GetDlgItem(IDOK));
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    CGuiFrameServices::Install(nullptr);
    const auto boxes = DialogBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].Find(("Backup file \"" + m_home.File("gone.bk") + "\" does not exist").c_str()), -1);
    EXPECT_EQ(dialog.m_path, m_home.File("here.bk").c_str());
    EXPECT_EQ(dialog.m_drive, 1);  // nothing remembered: the first drive
    // Exactly one help request, carrying the dialog's id.
    EXPECT_EQ(help.m_helpIds, std::vector<int>{-1762});
}

TEST_F(BackupDialogsTest, ReportAsksForItsFileAndACancelledFileDialogCancels)
{
    // Remembering address 2 must select index 1 in the report dialog too.
    WritePrivateProfileString("AMP REPORT", "ReportAmp", "2", m_settings);
    CSetupAmpReportDlg dialog(m_settings);
    dialog.m_drives = m_drives;
    dialog.m_viewInNotepad = 0;
    kvtest::OnNextModal([&](CWnd* d) {
        EXPECT_EQ(static_cast<CComboBox*>(d->GetDlgItem(CSetupAmpReportDlg::kDriveCombo))->GetCurSel(), 1);
        EXPECT_FALSE(d->IsDlgButtonChecked(CSetupAmpReportDlg::kViewCheck));
        Screenshot(d, "report_dialog");
        // An empty answer acts as Cancel, which OnOK turns into IDCANCEL before it writes any
        // setting.
        kvtest::QueueFileDialogAnswer("");
        kvtest::Click(d->GetDlgItem(IDOK));
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(Setting("AMP REPORT", "ReportAmp"), "2");

    // The same dialog object runs again; m_viewInNotepad is still 0, so one click ticks the box.
    kvtest::OnNextModal([&](CWnd* d) {
        kvtest::Click(d->GetDlgItem(CSetupAmpReportDlg::kViewCheck));
        kvtest::QueueFileDialogAnswer(m_home.File("r.txt").c_str());
        kvtest::Click(d->GetDlgItem(IDOK));
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_path, m_home.File("r.txt").c_str());
    EXPECT_EQ(dialog.m_viewInNotepad, 1);
    EXPECT_EQ(dialog.m_driveName, "Tavro/B");
    // Tavro/B is address 2, so the value OnOK writes equals the one remembered before.
    EXPECT_EQ(Setting("AMP REPORT", "ReportAmp"), "2");
}

TEST_F(BackupDialogsTest, EditorTransferDialogByMode)
{
    struct ModeCase {
        int mode;
        const char* title;
        bool clearShown;
        UINT helpId;
    };
    const ModeCase cases[] = {{0, "Download Drive Configuration to Editor", true, 63778},
                              {1, "Upload Editor to Drive", false, 63778},
                              {2, "Create Drive Report", true, 63777}};
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.mode);
        // Mode 1 remembers 7, an address no drive has, to show that nothing gets selected.
        WritePrivateProfileString("AMP BACKUP", "BackupAmp", c.mode == 1 ? "7" : "2", m_settings);
        CSetupAmpToEditorTransferDlg dialog(c.mode, m_settings);
        dialog.m_drives = m_drives;
        kvtest::OnNextModal([&](CWnd* d) {
            EXPECT_EQ(Title(d), c.title);
            EXPECT_EQ(d->GetDlgItem(CSetupAmpToEditorTransferDlg::kClearCheck)->IsWindowVisible() != FALSE,
                      c.clearShown);
            EXPECT_TRUE(d->IsDlgButtonChecked(CSetupAmpToEditorTransferDlg::kClearCheck));
            if (c.mode == 0) {
                Screenshot(d, "editor_transfer_dialog");
                // Only mode 0 unticks the box, so m_clearEditor reads 0 there and 1 in the other
                // modes, even where the box is hidden.
                kvtest::Click(d->GetDlgItem(CSetupAmpToEditorTransferDlg::kClearCheck));
            }
            kvtest::Click(d->GetDlgItem(IDOK));
        });
        ASSERT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(dialog.m_helpId, c.helpId);
        EXPECT_EQ(dialog.m_clearEditor, c.mode == 0 ? 0 : 1);
        // A remembered drive that is not connected selects nothing.
        EXPECT_EQ(dialog.m_drive, c.mode == 1 ? -1 : 2);
        // With nothing selected, OnOK writes -1 over the remembered 7.
        EXPECT_EQ(Setting("AMP BACKUP", "BackupAmp"), c.mode == 1 ? "-1" : "2");
    }
}

namespace {

// A host whose callbacks do nothing, enough to drive the progress window it owns.
class WindowHost : public CAmpBackupToolWindowHost {
public:
    void ShowLog(const char*, const char*) override {}
    void SetStatusText(const char*) override {}
    void SetOperationRunning(int) override {}
    void OpenInNotepad(const char*) override {}
    void RestartWindowQueries() override {}
    int IsScopeVisible() override { return 0; }
    void StopScope() override {}
    void RestartScopeMonitoring() override {}
    CGlobalParameterTable* GetParameterTable() override { return nullptr; }
    void RestartStopwatch() override {}
    CString GetProgramFolder() override { return "/opt/korvane/"; }
};

}  // namespace

TEST_F(BackupDialogsTest, ProgressWindowShowsTheRunAndTakesCancel)
{
    auto Title = [](CWnd* window) {
        CString text;
        window->GetWindowText(text);
        return text;
    };
    WindowHost host;
    host.OpenProgress("Backup Drive Settings", "Backing-up drive \"Kreln\" settings to file \"a.bk\".");
    host.SetProgress(42.4);
    CModelessMsgDlg& window = host.GetProgressWindow();
    ASSERT_TRUE(window.IsWindowVisible());
    EXPECT_EQ(Title(&window), "Backup Drive Settings");
    Screenshot(&window, "backup_progress");
    // Cancel is a flag: it reads 0 until Cancel is clicked, and the next OpenProgress sets it back
    // to 0.
    EXPECT_EQ(host.IsProgressCancelled(), 0);
    kvtest::Click(window.GetDlgItem(IDCANCEL));
    EXPECT_EQ(host.IsProgressCancelled(), 1);
    host.CloseProgress();
    host.OpenProgress("Restoring Drive Settings", "again");
    EXPECT_EQ(host.IsProgressCancelled(), 0);
    host.CloseProgress();
    // The window's handle goes away only as messages are pumped, so the test pumps for up to 5000
    // ms until it is gone.
    EXPECT_TRUE(AfxPumpMessagesUntil([&] { return !window.GetSafeHwnd(); }, 5000));
}
