// Files a user chooses in a file dialog: what is no file is refused at once in words that name it
// and say why, and a file whose name is not UTF-8 opens and is shown readably.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "AppTestFixture.h"
#include "app/ScriptPlayerDlg.h"
#include "app/ScriptSectionList.h"
#include "backup/windows/BackupAmplifierDlg.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/Menu.h"
#include "resources/ids/WatchRegistersIds.h"
#include "setup/io/windows/QvxWatchRegistersDlg.h"

namespace {

// Ends the test program when a step hangs: a reader waiting on a pipe never returns to fail.
class Watchdog {
public:
    explicit Watchdog(std::chrono::seconds limit)
        : m_thread([this, limit] {
              std::unique_lock<std::mutex> lock(m_mutex);
              if (!m_done.wait_for(lock, limit, [this] { return m_disarmed; })) {
                  std::fputs("Watchdog: the test hung\n", stderr);
                  std::_Exit(EXIT_FAILURE);
              }
          })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_disarmed = true;
        }
        m_done.notify_one();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_disarmed = false;
    std::thread m_thread;
};

class ChosenFileTest : public DemoAppFixture {
protected:
    void TearDown() override
    {
        if (CScriptPlayerDlg* player = CScriptPlayerDlg::GetPlayer())
            player->DestroyWindow();
        DemoAppFixture::TearDown();
    }
    CScriptPlayerDlg* Player()
    {
        if (!CScriptPlayerDlg::GetPlayer())
            kvtest::ChooseMenuItem(Frame(), "&Tools|Script Player");
        return CScriptPlayerDlg::GetPlayer();
    }
    CWnd* WatchWindow()
    {
        for (int pass = 0; pass < 2; ++pass) {
            for (POSITION pos = Frame()->GetUpdateList()->GetHeadPosition(); pos;)
                if (auto* watch = dynamic_cast<CQvxWatchRegistersDlg*>(Frame()->GetUpdateList()->GetNext(pos)))
                    return watch;
            kvtest::ChooseMenuItem(Frame(), "&Tools|Watch Registers");
        }
        return nullptr;
    }
    // The backup dialog's drive: the demo Kreln.
    static void PickKreln(CWnd* dialog)
    {
        auto* combo = static_cast<CComboBox*>(dialog->GetDlgItem(CBackupAmplifierDlg::kDriveCombo));
        for (int i = 0; i < combo->GetCount(); ++i) {
            CString text;
            combo->GetLBText(i, text);
            if (text.Find("Kreln") >= 0)
                kvtest::PickItem(combo, i);
        }
    }
    // A backup of the demo Kreln, made from the menu.
    std::string BackupFile(const char* name)
    {
        const std::string path = m_home.File(name);
        RunBackupDialog("&Backup|&Backup Drive...", "Kreln", path);
        Messages();
        return path;
    }
};

struct Reader {
    const char* name;
    std::string kind;    // what the file was meant to be, as the refusal says
    std::string prefix;  // what the window says before it
    std::function<void()> open;
};

}  // namespace

// A pipe, a link to /dev/zero, a folder and a file the user may not read, chosen for Layout >
// Restore From File, the Script Player's Open and the watch window's Load: each is refused at
// once, the message naming the file and why. A reader that waited on the pipe (no writer ever
// comes) or read /dev/zero to its end would never answer: the watchdog ends such a run.
TEST_F(ChosenFileTest, WhatIsNoFileIsRefusedAtOnceNamingItAndWhy)
{
    const Watchdog watchdog(std::chrono::seconds(120));
    ASSERT_EQ(0, mkfifo(m_home.File("pipe.x").c_str(), 0600));
    std::filesystem::create_symlink("/dev/zero", m_home.File("zero.x"));
    std::filesystem::create_directory(m_home.File("folder.x"));
    m_home.Write("locked.x", "no layout, script or watch list");
    chmod(m_home.File("locked.x").c_str(), 0);
    const std::pair<const char*, std::string> cases[] = {
        {"pipe.x", "is not a file but a device, pipe or socket: it cannot be "},
        {"zero.x", "is not a file but a device, pipe or socket: it cannot be "},
        {"folder.x", "is a folder, not "},
        {"locked.x", ""},  // root reads any file
    };
    const Reader readers[] = {
        {"layout", "a layout file", "",
         [this] { ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&Layout|Restore From File...")); }},
        {"script", "a script file", "Could not open script file: ",
         [this] {
             CScriptPlayerDlg* player = Player();
             ASSERT_NE(nullptr, player);
             kvtest::Click(player->GetDlgItem(CScriptPlayerDlg::kOpen));
         }},
        {"watch list", "a watch list file", "Cannot load the watch list: ",
         [this] {
             CWnd* watch = WatchWindow();
             ASSERT_NE(nullptr, watch);
             kvtest::QueuePopupMenuChoice(CQvxWatchRegistersDlg::ID_WATCH_LOAD);
             kvtest::Click(watch->GetDlgItem(IDC_WATCH_SETTINGS_MENU));
         }},
    };
    for (const Reader& reader : readers) {
        for (const auto& [file, reason] : cases) {
            if (std::string(file) == "locked.x" && geteuid() == 0)
                continue;
            SCOPED_TRACE(std::string(reader.name) + " of " + file);
            const std::string path = m_home.File(file);
            const std::string why = reason.empty() ? "cannot be opened (Permission denied)." : reason + reader.kind + ".";
            Messages();
            kvtest::QueueFileDialogAnswer(path.c_str());
            reader.open();
            std::vector<CString> said;
            Wait([&] {
                for (const CString& text : Messages())
                    said.push_back(text);
                return !said.empty();
            });
            EXPECT_EQ(std::vector<CString>{(reader.prefix + "\"" + path + "\" " + why).c_str()}, said);
        }
    }
}

// A good backup whose name holds the bytes 0xFF 0xFE, typed into Restore Backup's path field as
// the program shows such a name (the bytes as ÿþ): it restores.
TEST_F(ChosenFileTest, ABackupNameTypedAsShownRestores)
{
    const Watchdog watchdog(std::chrono::seconds(300));
    const std::string raw = m_home.File("typed\xFF\xFEname.bk");
    const std::string shown = m_home.File("typed\xC3\xBF\xC3\xBEname.bk");
    std::filesystem::rename(BackupFile("good.bk"), raw);
    kvtest::OnNextModal([&](CWnd* dialog) {
        PickKreln(dialog);
        CWnd* path = dialog->GetDlgItem(CBackupAmplifierDlg::kPathEdit);
        path->SetWindowText("");
        kvtest::TypeText(path, shown.c_str());
        kvtest::Click(dialog->GetDlgItem(IDOK));
        if (dialog->IsWindowVisible())
            kvtest::Click(dialog->GetDlgItem(IDCANCEL));
    });
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&Backup|&Restore Backup..."));
    ASSERT_TRUE(Wait([&] { return !Frame()->IsBackupBusy(); }, 60000));
    EXPECT_EQ(std::vector<CString>{"Backup successfully restored."}, Messages())
        << Frame()->GetBackupTool().GetErrorLog().GetString();
}

// A good backup and a good script whose names hold the bytes 0xFF 0xFE, chosen in the file
// dialog: both open, and their names are shown readably, the bytes as the characters ÿþ.
TEST_F(ChosenFileTest, AFileWhoseNameIsNotUtf8OpensAndIsShownReadably)
{
    const Watchdog watchdog(std::chrono::seconds(300));
    const std::string raw = m_home.File("backup-bad\xFF\xFEname.bk");
    const std::string shown = m_home.File("backup-bad\xC3\xBF\xC3\xBEname.bk");
    std::filesystem::rename(BackupFile("good.bk"), raw);

    CString boxShowed;
    const auto restoreChosen = [&](bool thenCancel) {
        kvtest::OnNextModal([&, thenCancel](CWnd* dialog) {
            PickKreln(dialog);
            kvtest::QueueFileDialogAnswer(raw.c_str());
            kvtest::Click(dialog->GetDlgItem(CBackupAmplifierDlg::kBrowseFile));
            dialog->GetDlgItemText(CBackupAmplifierDlg::kPathEdit, boxShowed);
            kvtest::Click(dialog->GetDlgItem(IDOK));
            if (thenCancel)
                kvtest::Click(dialog->GetDlgItem(IDCANCEL));
        });
        ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&Backup|&Restore Backup..."));
        ASSERT_TRUE(Wait([&] { return !Frame()->IsBackupBusy(); }, 60000));
    };
    restoreChosen(false);
    EXPECT_EQ(CString(shown.c_str()), boxShowed);
    EXPECT_EQ(std::vector<CString>{"Backup successfully restored."}, Messages())
        << Frame()->GetBackupTool().GetErrorLog().GetString();

    // Gone since, it is said at once, by the name as shown.
    std::filesystem::remove(raw);
    restoreChosen(true);
    EXPECT_EQ(std::vector<CString>{("Backup file \"" + shown + "\" does not exist").c_str()}, Messages());

    // The Script Player opens such a script and shows its name in its title.
    CScriptSectionList list;
    CScriptSection section;
    section.m_title = "Home";
    list.AddCopy(section);
    CString error;
    ASSERT_EQ(1, list.SaveFile(m_home.File("script-\xFF\xFE.kvs").c_str(), error)) << error.str();
    CScriptPlayerDlg* player = Player();
    ASSERT_NE(nullptr, player);
    kvtest::QueueFileDialogAnswer(m_home.File("script-\xFF\xFE.kvs").c_str());
    kvtest::Click(player->GetDlgItem(CScriptPlayerDlg::kOpen));
    EXPECT_EQ(std::vector<CString>{}, Messages());
    EXPECT_EQ(1, player->GetList().GetItemCount());
    CString title;
    player->GetWindowText(title);
    EXPECT_NE(-1, title.Find("script-\xC3\xBF\xC3\xBE.kvs")) << title.GetString();
}

// A restore of a backup that is not there is told at once, before the pause and the wait for the
// link that a restore takes before its first command: the pause alone is a second, so an answer
// in less than that came before it.
TEST_F(ChosenFileTest, ARestoreOfAMissingBackupIsToldAtOnce)
{
    Frame()->GetBackupTool().SetPauses(1);
    const std::string missing = m_home.File("missing.bk");
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(1, Frame()->RestoreBackup(1, "Kreln", missing.c_str(), 0));
    ASSERT_TRUE(Wait([&] { return !Frame()->IsBackupBusy(); }, 60000));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
    const std::vector<CString> said = Messages();
    ASSERT_EQ(1u, said.size());
    EXPECT_NE(-1, said[0].Find(("Cannot open backup file \"" + missing + "\" (No such file or directory)").c_str()))
        << said[0].GetString();
}
