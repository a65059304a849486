// The backup as an engineer relies on it: every setting a setup window sends
// to a demo drive is in the file "Backup Drive" writes for that drive, and a
// filter sent, backed up, changed and restored is back on the drive.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <utility>

#include "AppTestFixture.h"
#include "backup/tests/BackupSettings.h"
#include "backup/windows/BackupAmplifierDlg.h"
#include "comm/demo/DemoRegisterCodes.h"
#include "comm/demo/DemoRegisterModel.h"
#include "comm/protocol/AmpCommand.h"
#include "comm/trace/CommManagerTraceClient.h"
#include "framework/GuiUpdateItem.h"
#include "framework/GuiUpdateList.h"
#include "framework/GuiUpdatePropSheet.h"
#include "framework/QvxGuiEditCtrl.h"
#include "platform/core/SingleLock.h"
#include "platform/ui/Button.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Edit.h"
#include "platform/ui/TabCtrl.h"
#include "resources/ids/SetupFiltersIds.h"
#include "testing/DemoPortFactory.h"

namespace {

constexpr int kKrelnAddress = 1, kTavroAddress = 2;

struct SetupWindow {
    const char* menu;  // or the router's command that opens it
    const char* className;
    // Writes only what the user changed: each field is stepped, each check box
    // clicked and each list moved on before the window sends.
    bool changeFirst = false;
    // The mode word the window sends in (current mode for the Tavro's commutation), or -1.
    LONG mode = -1;
};

const SetupWindow kKrelnWindows[] = {
    {"&Setup|Motor &Parameters...", "CQvxGuiSetupAutoManualTuningDlg"},
    {"&Setup|Motor &Safety...", "CQvxGuiMotorSafetyDlg"},
    {"&Setup|Servo T&uning...", "CQvxGuiSetupServoTuningDlg", true},
    {"&Setup|&Filters...", "CQvxGuiSetupFilters"},
    {"&Setup|&Trajectory Generator...", "CQvxGuiTrajectoryGen"},
    {"&Setup|Kreln Drive|C&ommutation...", "CQvxGuiCommutat"},
    {"&Setup|Kreln Drive|Select &Mode...", "QvxGuiSetupMode2", true},
    {"&Setup|Kreln Drive|&Gearing/Encoders...", "CQvxGuiGcodeEncodersDlg", true},
    {"&Setup|Kreln Drive|&Analog I/O...", "CQvxSetupAnalogIoDlg", true},
    {"&Setup|Kreln Drive|&Digital I/O...", "CQvxGuiSetupDigitalIoDlg", true},
    {"&Tools|Profile Generator", "CQvxGuiMoveBuilderDlg"},
};

const SetupWindow kTavroWindows[] = {
    {"&Setup|Motor &Parameters...", "CQvxGuiSetupAutoManualTuningDlg"},
    {"&Setup|Motor &Safety...", "CQvxGuiMotorSafetyDlg"},
    {"&Setup|Servo T&uning...", "CQvxGuiSetupServoTuningDlg", true},
    {"&Setup|&Filters...", "CQvxGuiSetupFilters"},
    {"&Setup|&Trajectory Generator...", "CQvxGuiTrajectoryGen"},
    {"&Setup|Tavro Drive|Commutation...", "CQvxGuiTavroCommutationSheet", true, 0},
    {"&Setup|Tavro Drive|Drive Mode...", "CQvxGuiAmpModeSettingsSheet"},
    {"&Setup|Tavro Drive|Setup Digital Inputs...", "CQvxGuiSetupTavroDigitalInputDlg"},
    {"&Setup|Tavro Drive|Setup Digital Outputs...", "CQvxGuiSetupTavroDigitalOutputDlg"},
    {"&Setup|Tavro Drive|Setup Analog Outputs...", "CQvxGuiTavroAnalogOutputDlg", true},
    {"OPENGUI(\"DEDICATED_IO_SETTINGS\")", "CQvxDedicatedIoSettingsDlg", true},
    {"&Tools|Profile Generator", "CQvxGuiMoveBuilderDlg"},
};

// Written by a window but not a setting: recalling a stored profile into the
// working table, which the backup holds cell by cell.
const std::set<std::string> kNotSettings = {"RC"};

// Copies of the frames the link writes to one drive, as the settings they set.
class WriteRecorder : public CCommManagerTraceClient {
public:
    explicit WriteRecorder(int address) : m_address(address) {}
    // Takes the frames traced so far; true when one of them set a setting
    // (a window's reads of an indexed register write only its index).
    bool Collect()
    {
        bool any = false;
        CAmpMsg message;
        DWORD tag = 0;
        while (GetNextItem(message, tag)) {
            if (tag != 1 || !message.HasValue() || message.m_address != m_address)
                continue;
            BackupSetting setting;
            if (!m_drive.Take(CodeToMnemonic(message.m_code).GetString(), message.GetValue(), setting))
                continue;
            any = true;
            m_settings.insert(setting.Key());
            m_recent.insert(setting.Key());
        }
        return any;
    }
    // The settings set since the last call.
    std::set<std::string> TakeRecent() { return std::exchange(m_recent, {}); }
    const std::set<std::string>& Settings() const { return m_settings; }

private:
    int m_address;
    DriveIndexState m_drive;
    std::set<std::string> m_settings, m_recent;
};

std::string ReadBackupFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class BackupCoverageTest : public DemoAppFixture {
protected:
    CGuiUpdateItem* Open(int drive, const SetupWindow& window)
    {
        AfxWriteProfileInt("GENERAL", "DFLTDRV", drive);
        if (CString(window.menu).Left(7) == "OPENGUI") {
            CString reply;
            m_app->ExecuteCommandLine(window.menu, reply);
            if (reply != "SUCCESS")
                return nullptr;
        } else {
            if (!Wait([&] { return kvtest::MenuItemState(Frame(), window.menu) == 1; }) ||
                !kvtest::ChooseMenuItem(Frame(), window.menu))
                return nullptr;
        }
        CGuiUpdateItem* item = nullptr;
        Wait([&] { return (item = Frame()->GetUpdateList()->FindItem(window.className, drive)) != nullptr; });
        return item;
    }

    // Nothing changes any more: the window's stages are done and what it
    // shows, and what the link writes, has stayed the same for a second.
    bool Settled(CGuiUpdateItem* item, WriteRecorder& recorder)
    {
        using Clock = std::chrono::steady_clock;
        std::string last;
        Clock::time_point changed = Clock::now();
        return Wait([&] {
            std::string now;
            AppendTexts(item->GetWnd(), now);
            if (now != last || !item->AreStagesDone() || recorder.Collect())
                changed = Clock::now();
            last = std::move(now);
            return Clock::now() - changed > std::chrono::milliseconds(1000);
        }, 30000);
    }
    static void AppendTexts(CWnd* window, std::string& texts)
    {
        for (CWnd* child = window->GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
            CString text;
            child->GetWindowText(text);
            texts += std::string(text.GetString()) + "|";
            AppendTexts(child, texts);
        }
    }
    // The visible, enabled buttons whose text begins with "Send".
    static void SendButtons(CWnd* window, std::vector<CWnd*>& buttons)
    {
        for (CWnd* child = window->GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
            if (!child->IsWindowVisible())
                continue;
            CString text;
            child->GetWindowText(text);
            if (dynamic_cast<CButton*>(child) && child->IsWindowEnabled() && text.Left(4) == "Send")
                buttons.push_back(child);
            SendButtons(child, buttons);
        }
    }

    // The visible, enabled fields: those bound to a drive register, or every one.
    static void Fields(CWnd* window, bool everyField, std::vector<CEdit*>& fields)
    {
        for (CWnd* child = window->GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
            if (!child->IsWindowVisible())
                continue;
            auto* field = dynamic_cast<CEdit*>(child);
            if (field && child->IsWindowEnabled() && (everyField || dynamic_cast<CQvxGuiEditCtrl*>(child)))
                fields.push_back(field);
            Fields(child, everyField, fields);
        }
    }
    // The visible, enabled lists to choose from.
    static void Choices(CWnd* window, std::vector<CComboBox*>& lists)
    {
        for (CWnd* child = window->GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
            if (!child->IsWindowVisible())
                continue;
            if (auto* list = dynamic_cast<CComboBox*>(child); list && child->IsWindowEnabled())
                lists.push_back(list);
            Choices(child, lists);
        }
    }
    // The visible, enabled check boxes.
    static void CheckBoxes(CWnd* window, std::vector<CWnd*>& boxes)
    {
        for (CWnd* child = window->GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
            if (!child->IsWindowVisible())
                continue;
            const UINT kind = child->GetStyle() & BS_TYPEMASK;
            if (dynamic_cast<CButton*>(child) && child->IsWindowEnabled() && (kind == BS_AUTOCHECKBOX || kind == BS_CHECKBOX))
                boxes.push_back(child);
            CheckBoxes(child, boxes);
        }
    }

    // A number one step of its last shown digit above the text's, or the text.
    static CString NextValue(const CString& text)
    {
        CString digits = text;
        digits.Remove(',');
        char* end = nullptr;
        const double value = std::strtod(digits, &end);
        if (digits.IsEmpty() || *end != '\0')
            return text;
        const int point = digits.Find('.');
        const int decimals = point < 0 ? 0 : digits.GetLength() - point - 1;
        CString next;
        next.Format("%.*f", decimals, value + std::pow(10.0, -decimals));
        return next;
    }

    // What a user sends from the page or tab shown: each field entered again
    // as it stands (or changed by a step, for a window that writes only what
    // changed), every bound setting (as a script's SENDTOAMP does), then
    // each Send button.
    void SendShown(CGuiUpdateItem* item, WriteRecorder& recorder, bool change)
    {
        ASSERT_TRUE(Settled(item, recorder));
        std::vector<CEdit*> fields;
        Fields(item->GetWnd(), change, fields);
        for (CEdit* field : fields) {
            CString text;
            field->GetWindowText(text);
            field->SetFocus();
            kvtest::PressKey(field, 'A', true);
            kvtest::TypeText(field, change ? NextValue(text) : text);
            kvtest::PressKey(field, VK_RETURN);
        }
        std::vector<CWnd*> boxes;
        std::vector<CComboBox*> lists;
        if (change) {
            CheckBoxes(item->GetWnd(), boxes);
            Choices(item->GetWnd(), lists);
        }
        for (CComboBox* list : lists)
            if (list->GetCount() > 1)
                kvtest::PickItem(list, (list->GetCurSel() + 1) % list->GetCount());
        for (CWnd* box : boxes)
            kvtest::Click(box);
        CString reply;
        item->ExecuteCommand("SENDTOAMP(-1)", reply);
        std::vector<CWnd*> buttons;
        SendButtons(item->GetWnd(), buttons);
        for (CWnd* button : buttons)
            kvtest::Click(button);
        ASSERT_TRUE(Settled(item, recorder));
    }

    // Sends what the window sends from each of its pages or tabs.
    void SendEverything(CGuiUpdateItem* item, WriteRecorder& recorder, bool change)
    {
        auto* sheet = dynamic_cast<CGuiUpdatePropSheet*>(item);
        CTabCtrl* tabs = sheet ? sheet->GetTabControl() : dynamic_cast<CTabCtrl*>(item->GetWnd()->GetDlgItem(IDC_FILTERS_TAB));
        SendShown(item, recorder, change);
        for (int page = 1; tabs && page < tabs->GetItemCount(); ++page) {
            CRect tab;
            tabs->GetItemRect(page, &tab);
            kvtest::ClickAt(tabs, tab.CenterPoint());
            ASSERT_TRUE(Wait([&] { return tabs->GetCurSel() == page; })) << "tab " << page;
            SendShown(item, recorder, change);
        }
    }

    void CloseWindows()
    {
        ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&Window|Close All Setup Windows"));
        ASSERT_TRUE(Wait([&] { return Frame()->GetUpdateList()->IsEmpty(); }));
    }

    // A filter register as the simulated drive holds it: a coefficient by its
    // address (item), or the type word.
    // Borrows the drive's index register for the look and puts it back, all
    // under the model's lock: a sent index and its value still in flight meet
    // the index they were sent with.
    LONG FilterRegister(int drive, const char* mnemonic, int item = -1)
    {
        CDemoRegisterModel& model = m_ports.m_simulator->Model();
        CSingleLock hold(&model.Lock(), TRUE);
        LONG index = 0;
        if (item >= 0) {
            model.GetRegister(drive, demo_codes::WFI, index);
            model.SetRegister(drive, demo_codes::WFI, item, 0);
        }
        LONG value = 0;
        model.GetRegister(drive, MnemonicToCode(mnemonic), value);
        if (item >= 0)
            model.SetRegister(drive, demo_codes::WFI, index, 0);
        return value;
    }

};

}  // namespace

TEST_F(BackupCoverageTest, EverySettingASetupWindowSendsIsInTheDrivesBackup)
{
    struct Family {
        int drive;
        const char* name;
        std::vector<SetupWindow> windows;
    };
    const Family families[] = {
        {kKrelnAddress, "Kreln", {std::begin(kKrelnWindows), std::end(kKrelnWindows)}},
        {kTavroAddress, "Tavro", {std::begin(kTavroWindows), std::end(kTavroWindows)}},
    };
    for (const Family& family : families) {
        SCOPED_TRACE(family.name);
        WriteRecorder recorder(family.drive);
        Frame()->GetCommManager().AddClient(&recorder);
        std::map<std::string, std::string> sentBy;
        for (const SetupWindow& window : family.windows) {
            SCOPED_TRACE(window.className);
            CDemoRegisterModel& model = m_ports.m_simulator->Model();
            LONG mode = 0;
            model.GetRegister(family.drive, demo_codes::MOD, mode);
            if (window.mode >= 0)
                model.SetRegister(family.drive, demo_codes::MOD, window.mode, 0);
            CGuiUpdateItem* item = Open(family.drive, window);
            ASSERT_NE(item, nullptr);
            recorder.Collect();
            recorder.TakeRecent();
            SendEverything(item, recorder, window.changeFirst);
            const std::set<std::string> sent = recorder.TakeRecent();
            EXPECT_FALSE(sent.empty()) << "the window sent nothing";
            for (const std::string& setting : sent)
                sentBy.emplace(setting, window.className);
            CloseWindows();
            model.SetRegister(family.drive, demo_codes::MOD, mode, 0);
        }
        Frame()->GetCommManager().RemoveClient(&recorder);

        const std::string path = m_home.File(std::string(family.name) + ".bk");
        RunBackupDialog("&Backup|&Backup Drive...", family.name, path);
        std::set<std::string> backedUp;
        for (const BackupSetting& setting : BackupSettings(ReadBackupFile(path)))
            backedUp.insert(setting.Key());
        std::string missing;
        for (const auto& [setting, window] : sentBy)
            if (!backedUp.count(setting) && !kNotSettings.count(setting))
                missing += setting + " (" + window + ") ";
        EXPECT_EQ(missing, "");
    }
}

TEST_F(BackupCoverageTest, ANotchSentAndBackedUpComesBackWithTheRestore)
{
    for (const auto& family : {std::pair{kKrelnAddress, "Kreln"}, std::pair{kTavroAddress, "Tavro"}}) {
        const int drive = family.first;  // a lambda below takes it, which a structured binding cannot give
        const char* name = family.second;
        SCOPED_TRACE(name);
        CGuiUpdateItem* item = Open(drive, {"&Setup|&Filters...", "CQvxGuiSetupFilters"});
        ASSERT_NE(item, nullptr);
        CWnd* window = item->GetWnd();
        ASSERT_TRUE(Wait([&] { return item->AreStagesDone(); }, 30000));
        ASSERT_TRUE(kvtest::PickItem(static_cast<CComboBox*>(window->GetDlgItem(IDC_FILTERS_WORK_TYPE)), 6));
        CWnd* frequency = window->GetDlgItem(IDC_FILTERS_WORK_ARG1);
        frequency->SetFocus();
        kvtest::PressKey(frequency, 'A', true);
        kvtest::TypeText(frequency, "300");
        kvtest::Click(window->GetDlgItem(IDC_FILTERS_GENERATE_WORK));
        std::vector<LONG> notch;
        for (int i = 0; i < 6; ++i) {
            CString text;
            window->GetDlgItemText(IDC_FILTERS_WORK_ITEM0 + i, text);
            notch.push_back(atol(text));
        }
        WriteRecorder recorder(drive);
        Frame()->GetCommManager().AddClient(&recorder);
        kvtest::Click(window->GetDlgItem(IDC_FILTERS_SEND));
        // The Kreln keeps no type word; the Tavro takes the notch's type in its first byte.
        const bool typed = drive == kTavroAddress;
        const std::set<std::string> written = {"WFC[0]", "WFC[1]", "WFC[2]", "WFC[3]", "WFC[4]", "WFC[5]"};
        ASSERT_TRUE(Wait([&] {
            recorder.Collect();
            const std::set<std::string>& sent = recorder.Settings();
            return std::includes(sent.begin(), sent.end(), written.begin(), written.end()) &&
                   (!typed || sent.count("WFT"));
        }));
        Frame()->GetCommManager().RemoveClient(&recorder);
        EXPECT_EQ(recorder.Settings().count("WFT"), typed ? 1u : 0u);
        // Read from the drive once the window no longer reads it (a read moves the index).
        CloseWindows();
        const auto onDrive = [&] {
            std::vector<LONG> block;
            for (int i = 0; i < 6; ++i)
                block.push_back(FilterRegister(drive, "WFC", i));
            return block;
        };
        const auto notchType = [&] { return FilterRegister(drive, "WFT") & 0xFF; };
        // The simulated drive takes the frames a moment after they are written.
        ASSERT_TRUE(Wait([&] { return onDrive() == notch && (!typed || notchType() == 6); }))
            << ::testing::PrintToString(onDrive());

        const std::string path = m_home.File(std::string(name) + "-notch.bk");
        RunBackupDialog("&Backup|&Backup Drive...", name, path);
        CDemoRegisterModel& model = m_ports.m_simulator->Model();
        for (int i = 0; i < 6; ++i) {
            model.SetRegister(drive, demo_codes::WFI, i, 0);
            model.SetRegister(drive, demo_codes::WFC, 0, 0);
        }
        model.SetRegister(drive, demo_codes::WFT, 0, 0);
        RunBackupDialog("&Backup|&Restore Backup...", name, path);
        EXPECT_EQ(onDrive(), notch);
        if (typed) {
            EXPECT_EQ(notchType(), 6);
        }
    }
}

// A backup restarts every open window's queries when it ends: the Filters
// window keeps the notch the drive holds, so a new frequency sent after it is
// still a notch.
TEST_F(BackupCoverageTest, AfterABackupTheFiltersWindowStillSendsTheNotch)
{
    CGuiUpdateItem* item = Open(kTavroAddress, {"&Setup|&Filters...", "CQvxGuiSetupFilters"});
    ASSERT_NE(item, nullptr);
    CWnd* window = item->GetWnd();
    ASSERT_TRUE(Wait([&] { return item->AreStagesDone(); }, 30000));
    const auto typeFrequency = [&](const char* hertz) {
        CWnd* frequency = window->GetDlgItem(IDC_FILTERS_WORK_ARG1);
        frequency->SetFocus();
        kvtest::PressKey(frequency, 'A', true);
        kvtest::TypeText(frequency, hertz);
        kvtest::Click(window->GetDlgItem(IDC_FILTERS_GENERATE_WORK));
        kvtest::Click(window->GetDlgItem(IDC_FILTERS_SEND));
    };
    ASSERT_TRUE(kvtest::PickItem(static_cast<CComboBox*>(window->GetDlgItem(IDC_FILTERS_WORK_TYPE)), 6));
    typeFrequency("450");
    ASSERT_TRUE(Wait([&] { return (FilterRegister(kTavroAddress, "WFT") & 0xFF) == 6; }));

    RunBackupDialog("&Backup|&Backup Drive...", "Tavro", m_home.File("Tavro-notch.bk"));
    ASSERT_TRUE(Wait([&] { return item->AreStagesDone(); }, 30000));
    CString shown;
    window->GetDlgItemText(IDC_FILTERS_DRIVE_DESC, shown);
    EXPECT_EQ(shown, "Notch, 2nd Order A");
    const LONG b0At450 = FilterRegister(kTavroAddress, "WFC", 4);
    typeFrequency("600");
    // Read once the window no longer reads the block (a read moves the index).
    EXPECT_TRUE(Wait([&] {
        CString b0;
        window->GetDlgItemText(IDC_FILTERS_DRIVE_ITEM0 + 4, b0);
        return atol(b0) != b0At450;
    }));
    CloseWindows();
    EXPECT_EQ(FilterRegister(kTavroAddress, "WFT") & 0xFF, 6) << "the notch's type stays";
    EXPECT_NE(FilterRegister(kTavroAddress, "WFC", 4), 32767) << "the block is no NONE filter";
}
