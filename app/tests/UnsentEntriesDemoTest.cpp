// A value typed in a drive window reaches the drive only by the user's own act
// in that window, and only as typed: never when a question, a dialog, a closing
// window, the drive box, a backup or a restore takes the focus; never as the
// leading digits of a slip; never as the limit the program set in its place.
#include <functional>
#include <string>
#include <vector>

#include "AppTestFixture.h"
#include "comm/protocol/AmpCommand.h"
#include "comm/trace/CommManagerTraceClient.h"
#include "distribution/DistMngrResponseReceiver.h"
#include "framework/GuiUpdateDlg.h"
#include "framework/GuiUpdateItem.h"
#include "framework/GuiUpdateList.h"
#include "framework/GuiUpdatePpg.h"
#include "framework/GuiUpdatePropSheet.h"
#include "framework/QvxGuiEditCtrl.h"
#include "platform/ui/ComboBox.h"
#include "resources/ids/MotorSafetyIds.h"
#include "resources/ids/SetupAnalogIoIds.h"
#include "resources/ids/SetupAutoManualTuningIds.h"
#include "resources/ids/SetupServoTuningIds.h"
#include "resources/ids/SetupTavroDigitalInputIds.h"
#include "resources/ids/TavroAnalogOutputIds.h"
#include "resources/ids/TavroCommutationFeedbackIds.h"
#include "testing/DemoPortFactory.h"

namespace {

constexpr int kKreln = 1, kTavro = 2;
constexpr WORD kVelocityP = 7888, kVelocityI = 7881, kOutputGain = 15411;

struct DriveWindow {
    int drive;
    const char* menu;
    const char* className;
    int field;
    WORD code;
    const char* typed;
};
const DriveWindow kServoTuning{kKreln, "&Setup|Servo T&uning...", "CQvxGuiSetupServoTuningDlg", IDC_ST_VEL_P,
                               kVelocityP, "1403"};
const DriveWindow kKrelnAnalogIo{kKreln, "&Setup|Kreln Drive|&Analog I/O...", "CQvxSetupAnalogIoDlg",
                                 IDC_AIO_OUT_GAIN_WORK, kOutputGain, "8"};
const DriveWindow kTavroAnalogOutputs{kTavro, "&Setup|Tavro Drive|Setup Analog Outputs...",
                                      "CQvxGuiTavroAnalogOutputDlg", IDC_TAO_OUT_GAIN_WORK, kOutputGain, "8"};

class UnsentEntriesDemoTest : public DemoAppFixture {
protected:
    void SetUp() override
    {
        DemoAppFixture::SetUp();
        Frame()->GetCommManager().AddClient(&m_trace);
    }
    void TearDown() override
    {
        Frame()->GetCommManager().RemoveClient(&m_trace);
        DemoAppFixture::TearDown();
    }
    CGuiUpdateDlg* Open(const DriveWindow& w)
    {
        // The drive's value in, before the user types over it.
        const auto valueIn = [&](CWnd* window) {
            return FieldText(window, w.field).SpanIncluding("-0123456789.,").GetLength() > 0;
        };
        return dynamic_cast<CGuiUpdateDlg*>(OpenDriveWindow(w.drive, w.menu, w.className, valueIn));
    }
    bool IsOpen(const DriveWindow& w) { return IsDriveWindowOpen(w.className, w.drive); }
    // The values the link wrote to the register since the last call. A write a window
    // asked for goes ahead of a read asked after it: when the read is answered, no
    // write of the register is still coming.
    std::vector<LONG> WritesUntilOwnRead(int drive, WORD code)
    {
        CDistMngrResponseReceiver reader;
        reader.SetDistManager(&Frame()->GetDistManager());
        EXPECT_GT(reader.SendQuery(static_cast<BYTE>(drive), code, 200, 0x60), 0);
        std::vector<LONG> writes;
        CAmpResponseToGui answer;
        EXPECT_TRUE(Wait([&] { return reader.GetNextResponse(answer); }));
        CAmpMsg message;
        DWORD tag = 0;
        while (m_trace.GetNextItem(message, tag))
            if (message.m_address == drive && message.m_code == code && tag == 1 && message.m_width > 0)
                writes.push_back(message.m_value);
        reader.CancelAllQueries();
        return writes;
    }
    static bool Mentions(const std::vector<CString>& lines, const char* text)
    {
        for (const CString& line : lines)
            if (line.Find(text) >= 0)
                return true;
        return false;
    }

    CCommManagerTraceClient m_trace;
};

}  // namespace

// "Abandon changes?" answered Yes closes without sending, by every way a window
// is left with a value typed in it; answered No, the value stays, unsent and marked.
TEST_F(UnsentEntriesDemoTest, AnAbandonedEntryIsNeverWritten)
{
    const auto titleBarClose = [&](CGuiUpdateDlg* window) { window->SendMessage(WM_CLOSE); };
    const auto closeAll = [&](CGuiUpdateDlg*) {
        ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&Window|Close All Setup Windows"));
    };
    const auto otherDrive = [&](CGuiUpdateDlg* window) {
        CComboBox* box = &window->GetToolbar().GetSelector();
        for (int i = 0; i < box->GetCount(); ++i) {
            CString name;
            box->GetLBText(i, name);
            if (name.Find("Tavro") >= 0) {
                box->SetFocus();
                kvtest::PickItem(box, i);
            }
        }
    };
    const struct {
        const char* how;
        DriveWindow window;
        std::function<void(CGuiUpdateDlg*)> leave;
        bool closes;
    } ways[] = {
        {"title bar", kServoTuning, titleBarClose, true},
        {"close all", kServoTuning, closeAll, true},
        {"drive box", kServoTuning, otherDrive, false},
        {"analog I/O", kKrelnAnalogIo, titleBarClose, true},
        {"analog outputs", kTavroAnalogOutputs, titleBarClose, true},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        const DriveWindow& w = way.window;
        CGuiUpdateDlg* window = Open(w);
        ASSERT_NE(window, nullptr);
        const LONG before = DriveRegister(w.drive, w.code);
        Messages();
        AfxQueueScriptedAnswer(IDYES);
        TypeInto(window, w.field, w.typed);
        way.leave(window);
        EXPECT_TRUE(Mentions(Messages(), "Abandon changes?"));
        EXPECT_EQ(WritesUntilOwnRead(w.drive, w.code), std::vector<LONG>{}) << "nothing is written";
        EXPECT_EQ(DriveRegister(w.drive, w.code), before);
        if (way.closes) {
            EXPECT_TRUE(Wait([&] { return !IsOpen(w); }));
        }
        if (IsOpen(w) || Frame()->GetUpdateList()->FindItem(w.className, kTavro)) {
            ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&Window|Close All Setup Windows"));
        }
        ASSERT_TRUE(Wait([&] { return !IsOpen(w) && !Frame()->GetUpdateList()->FindItem(w.className, kTavro); }));
    }

    // Answered No: the window stays, the value is neither written nor forgotten.
    CGuiUpdateDlg* window = Open(kServoTuning);
    ASSERT_NE(window, nullptr);
    const LONG before = DriveRegister(kKreln, kVelocityP);
    TypeInto(window, IDC_ST_VEL_P, "1403");
    AfxQueueScriptedAnswer(IDNO);
    window->SendMessage(WM_CLOSE);
    ASSERT_TRUE(IsOpen(kServoTuning));
    EXPECT_EQ(WritesUntilOwnRead(kKreln, kVelocityP), std::vector<LONG>{});
    EXPECT_EQ(DriveRegister(kKreln, kVelocityP), before);
    EXPECT_EQ(FieldText(window, IDC_ST_VEL_P), "1403");
    auto* edit = dynamic_cast<CQvxGuiEditCtrl*>(window->GetDlgItem(IDC_ST_VEL_P));
    EXPECT_EQ(edit->GetColourState(), CQvxGuiEditCtrl::kColourModified);
    CString unsent;
    EXPECT_EQ(Frame()->GetUpdateList()->ListUnsentChanges(&unsent), 1);
    EXPECT_EQ(unsent, "-Servo Tuning\r\n");
}

// Backup Drive's question answered Yes: the typed value is neither written nor in the file.
TEST_F(UnsentEntriesDemoTest, BackupDriveWithAValueBeingTypedWritesNothing)
{
    CGuiUpdateDlg* window = Open(kServoTuning);
    ASSERT_NE(window, nullptr);
    SetDriveRegister(kKreln, kVelocityP, 2000);
    ASSERT_TRUE(Wait([&] { return FieldText(window, IDC_ST_VEL_P) == "2000"; }));
    TypeInto(window, IDC_ST_VEL_P, "3");
    Messages();
    AfxQueueScriptedAnswer(IDYES);
    const std::string path = m_home.File("kreln.bk");
    RunBackupDialog("&Backup|&Backup Drive...", "Kreln", path);
    EXPECT_TRUE(Mentions(Messages(), "Servo Tuning"));
    EXPECT_EQ(WritesUntilOwnRead(kKreln, kVelocityP), std::vector<LONG>{});
    EXPECT_EQ(DriveRegister(kKreln, kVelocityP), 2000);
    EXPECT_NE(m_home.Read("kreln.bk").find("GVP 2000"), std::string::npos);
}

// A restore with a value being typed: the backup's value stays at the drive and the
// typed one is never written; the window keeps it, unsent, in every run.
TEST_F(UnsentEntriesDemoTest, ARestoreIsNotUndoneByAValueBeingTyped)
{
    for (const DriveWindow& w : {kServoTuning, kKrelnAnalogIo}) {
        SCOPED_TRACE(w.className);
        CGuiUpdateDlg* window = Open(w);
        ASSERT_NE(window, nullptr);
        const std::string path = m_home.File("before.bk");
        RunBackupDialog("&Backup|&Backup Drive...", "Kreln", path);
        const LONG backedUp = DriveRegister(w.drive, w.code);
        for (int run = 0; run < 3; ++run) {
            SCOPED_TRACE(run);
            TypeInto(window, w.field, w.typed);
            Messages();
            AfxQueueScriptedAnswer(IDYES);
            RunBackupDialog("&Backup|&Restore Backup...", "Kreln", path);
            EXPECT_TRUE(Mentions(Messages(), "Backup successfully restored."));
            const std::vector<LONG> writes = WritesUntilOwnRead(w.drive, w.code);
            for (LONG written : writes)
                EXPECT_EQ(written, backedUp) << "only the backup's value is written";
            EXPECT_EQ(DriveRegister(w.drive, w.code), backedUp);
            EXPECT_EQ(FieldText(window, w.field), w.typed) << "the typed value stays, unsent";
            EXPECT_EQ(Frame()->GetUpdateList()->ListUnsentChanges(nullptr), 1);
        }
        AfxQueueScriptedAnswer(IDYES);
        ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&Window|Close All Setup Windows"));
        ASSERT_TRUE(Wait([&] { return !IsOpen(w); }));
    }
}

// A value typed, left with Tab and not sent stays through a restore, in its field and
// counted, so the next Backup Drive asks about it.
TEST_F(UnsentEntriesDemoTest, ARestoreKeepsAnUnsentValueAndTheNextBackupAsks)
{
    const DriveWindow safety{kKreln, "&Setup|Motor &Safety...", "CQvxGuiMotorSafetyDlg", IDC_MSAFE_OVERSPEED, 0, ""};
    CGuiUpdateDlg* window = Open(safety);
    ASSERT_NE(window, nullptr);
    const std::string path = m_home.File("safety.bk");
    RunBackupDialog("&Backup|&Backup Drive...", "Kreln", path);
    CWnd* edit = TypeInto(window, IDC_MSAFE_OVERSPEED, "3240");
    kvtest::PressKey(edit, VK_TAB);
    const CString typed = FieldText(window, IDC_MSAFE_OVERSPEED);
    RunBackupDialog("&Backup|&Restore Backup...", "Kreln", path);
    ASSERT_TRUE(Wait([&] { return Frame()->GetUpdateList()->FindItem(safety.className, kKreln)->AreStagesDone(); }));
    Messages();
    EXPECT_EQ(FieldText(window, IDC_MSAFE_OVERSPEED), typed);
    CString unsent;
    EXPECT_EQ(Frame()->GetUpdateList()->ListUnsentChanges(&unsent), 1);
    EXPECT_EQ(unsent, "-Motor Safety\r\n");
    Messages();
    AfxQueueScriptedAnswer(IDNO);
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&Backup|&Backup Drive..."));
    EXPECT_TRUE(Mentions(Messages(), "-Motor Safety"));
}

// A slip of the keyboard is refused naming the field; a value past the limit is
// shown at the limit and sent only by the Enter that follows.
TEST_F(UnsentEntriesDemoTest, ASlipIsRefusedAndALimitSetByTheProgramWaitsForEnter)
{
    const DriveWindow tavroTuning{kTavro, "&Setup|Servo T&uning...", "CQvxGuiSetupServoTuningDlg", IDC_ST_VEL_I,
                                  kVelocityI, ""};
    CGuiUpdateDlg* window = Open(tavroTuning);
    ASSERT_NE(window, nullptr);
    const LONG before = DriveRegister(kTavro, kVelocityI);
    Messages();
    CWnd* edit = TypeInto(window, IDC_ST_VEL_I, "53s0");
    kvtest::PressKey(edit, VK_TAB);
    EXPECT_TRUE(Mentions(Messages(), "\"Integral\" takes a number; \"53s0\" is not one"));
    EXPECT_EQ(WritesUntilOwnRead(kTavro, kVelocityI), std::vector<LONG>{});
    EXPECT_EQ(DriveRegister(kTavro, kVelocityI), before);
    EXPECT_EQ(FieldText(window, IDC_ST_VEL_I), "53s0");
    EXPECT_TRUE(Wait([&] { return CWnd::GetFocus() == edit; })) << "the slip is mended where it was made";
    // Typed over with a number, the field goes with the next Tab.
    edit = TypeInto(window, IDC_ST_VEL_I, "53");
    kvtest::PressKey(edit, VK_TAB);
    EXPECT_TRUE(Wait([&] { return DriveRegister(kTavro, kVelocityI) == 53; }));

    // Velocity P 99999: the limit is shown, and only the next Enter sends it.
    const LONG gainBefore = DriveRegister(kTavro, kVelocityP);
    edit = TypeInto(window, IDC_ST_VEL_P, "99999");
    kvtest::PressKey(edit, VK_TAB);
    EXPECT_TRUE(Mentions(Messages(), "must be in the range"));
    EXPECT_EQ(FieldText(window, IDC_ST_VEL_P), "32767");
    EXPECT_EQ(WritesUntilOwnRead(kTavro, kVelocityP), std::vector<LONG>{});
    EXPECT_EQ(DriveRegister(kTavro, kVelocityP), gainBefore);
    edit->SetFocus();
    kvtest::PressKey(edit, VK_RETURN);
    EXPECT_TRUE(Wait([&] { return DriveRegister(kTavro, kVelocityP) == 32767; }));
}

// Escape and the Close button ask as the title bar's close does when a value is unsent.
TEST_F(UnsentEntriesDemoTest, EscapeAndCloseAskAboutAnUnsentValue)
{
    const DriveWindow parameters{kKreln, "&Setup|Motor &Parameters...", "CQvxGuiSetupAutoManualTuningDlg",
                                 IDC_MP_RESISTANCE, 0, ""};
    const std::vector<std::pair<const char*, std::function<void(CWnd*)>>> ways = {
        {"escape", [](CWnd* window) { kvtest::PressKey(window->GetDlgItem(IDC_MP_RESISTANCE), VK_ESCAPE); }},
        {"close", [](CWnd* window) { kvtest::Click(window->GetDlgItem(IDCANCEL)); }},
    };
    for (const auto& [how, leave] : ways) {
        SCOPED_TRACE(how);
        CGuiUpdateDlg* window = Open(parameters);
        ASSERT_NE(window, nullptr);
        CWnd* edit = TypeInto(window, IDC_MP_RESISTANCE, "2.30");
        kvtest::PressKey(edit, VK_TAB);
        Messages();
        AfxQueueScriptedAnswer(IDNO);
        leave(window);
        EXPECT_TRUE(Mentions(Messages(), "Abandon changes?"));
        ASSERT_TRUE(IsOpen(parameters)) << "No keeps the window";
        AfxQueueScriptedAnswer(IDYES);
        leave(window);
        EXPECT_TRUE(Wait([&] { return !IsOpen(parameters); }));
    }
}

// Windows without a Close button close on Escape as by the title bar's close: asking first about a
// change not sent, and leaving the drive as it was whatever the answer.
TEST_F(UnsentEntriesDemoTest, EscapeClosesAWindowWithoutACloseButtonAskingAboutItsChange)
{
    constexpr WORD kLines = 210, kPullUpWord = 4225;
    const auto feedbackPage = [](CWnd* window) {
        auto* sheet = dynamic_cast<CGuiUpdatePropSheet*>(window);
        for (int page = 0; sheet && page < sheet->GetPageCount(); ++page)
            if (sheet->GetPage(page)->GetDlgItem(IDC_CFBK_LINES_WORK)) {
                CRect tab;
                sheet->GetTabControl()->GetItemRect(page, &tab);
                kvtest::ClickAt(sheet->GetTabControl(), tab.CenterPoint());
                return static_cast<CWnd*>(sheet->GetPage(page));
            }
        return static_cast<CWnd*>(nullptr);
    };
    const struct {
        DriveWindow window;
        WORD code;
        std::function<void(CWnd*)> change;
    } cases[] = {
        {{kTavro, "&Setup|Tavro Drive|Commutation...", "CQvxGuiTavroCommutationSheet", 0, 0, ""}, kLines,
         [&](CWnd* window) {
             CWnd* page = feedbackPage(window);
             ASSERT_NE(page, nullptr);
             CWnd* lines = TypeInto(page, IDC_CFBK_LINES_WORK, "1500");
             kvtest::PressKey(lines, VK_TAB);
         }},
        {{kTavro, "&Setup|Tavro Drive|Setup Digital Inputs...", "CQvxGuiSetupTavroDigitalInputDlg", 0, 0, ""},
         kPullUpWord, [](CWnd* window) { kvtest::Click(window->GetDlgItem(IDC_TAVRO_INPUT_PULLUP_WORK)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window.className);
        auto* window = dynamic_cast<CGuiUpdateDlg*>(OpenDriveWindow(c.window.drive, c.window.menu, c.window.className));
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(Wait([&] { return window->AreStagesDone(); }));
        const LONG before = DriveRegister(c.window.drive, c.code);
        c.change(window);
        Messages();
        for (const int answer : {IDNO, IDYES}) {
            AfxQueueScriptedAnswer(answer);
            CWnd* focus = CWnd::GetFocus();
            ASSERT_TRUE(focus && (focus == window || window->IsChild(focus)));
            kvtest::PressKey(focus, VK_ESCAPE);
            std::vector<CString> said;
            EXPECT_TRUE(Wait([&] {
                for (const CString& line : Messages())
                    said.push_back(line);
                return Mentions(said, "Abandon changes?");
            }));
            if (answer == IDNO) {
                EXPECT_TRUE(IsOpen(c.window)) << "No keeps the window";
            }
        }
        EXPECT_TRUE(Wait([&] { return !IsOpen(c.window); }));
        EXPECT_EQ(WritesUntilOwnRead(c.window.drive, c.code), std::vector<LONG>{}) << "nothing is written";
        EXPECT_EQ(DriveRegister(c.window.drive, c.code), before);
    }
}

// The Tavro inputs' pull-up box clicked and not sent stays the user's through Restore Backup,
// counted as a change, so the next Backup Drive asks about it.
TEST_F(UnsentEntriesDemoTest, AnUnsentPullUpClickSurvivesRestoreBackup)
{
    auto* window = dynamic_cast<CGuiUpdateDlg*>(OpenDriveWindow(
        kTavro, "&Setup|Tavro Drive|Setup Digital Inputs...", "CQvxGuiSetupTavroDigitalInputDlg",
        [](CWnd* w) { return w->GetDlgItem(IDC_TAVRO_INPUT_PULLUP_WORK)->IsWindowEnabled() != FALSE; }));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Wait([&] { return window->AreStagesDone(); }));
    const std::string path = m_home.File("inputs.bk");
    RunBackupDialog("&Backup|&Backup Drive...", "Tavro", path);
    const bool before = window->IsDlgButtonChecked(IDC_TAVRO_INPUT_PULLUP_WORK) == BST_CHECKED;
    kvtest::Click(window->GetDlgItem(IDC_TAVRO_INPUT_PULLUP_WORK));
    ASSERT_NE(window->IsDlgButtonChecked(IDC_TAVRO_INPUT_PULLUP_WORK) == BST_CHECKED, before);
    Messages();
    m_trace.DiscardItems();
    RunBackupDialog("&Backup|&Restore Backup...", "Tavro", path);
    EXPECT_TRUE(Mentions(Messages(), "Backup successfully restored."));
    // The drive is found again after a restore and every window reads anew: past the restore's
    // write of the pull-up word, a reading of it and its answer, then the window's stages done.
    constexpr WORD kPullUpWord = 4225;
    enum { kWaitWrite, kWaitRead, kWaitAnswer, kAnswered } step = kWaitWrite;
    ASSERT_TRUE(Wait([&] {
        CAmpMsg message;
        DWORD tag = 0;
        while (step != kAnswered && m_trace.GetNextItem(message, tag)) {
            if (message.m_address != kTavro || message.m_code != kPullUpWord)
                continue;
            const bool sent = tag == 1;
            if (step == kWaitWrite && sent && message.m_width > 0)
                step = kWaitRead;
            else if (step == kWaitRead && sent && message.m_width == 0)
                step = kWaitAnswer;
            else if (step == kWaitAnswer && !sent)
                step = kAnswered;
        }
        return step == kAnswered;
    }));
    ASSERT_TRUE(Wait([&] {
        return Frame()->GetUpdateList()->FindItem("CQvxGuiSetupTavroDigitalInputDlg", kTavro)->AreStagesDone();
    }));
    EXPECT_NE(window->IsDlgButtonChecked(IDC_TAVRO_INPUT_PULLUP_WORK) == BST_CHECKED, before) << "the unsent click stays";
    EXPECT_EQ(Frame()->GetUpdateList()->ListUnsentChanges(nullptr), 1);
    AfxQueueScriptedAnswer(IDNO);
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&Backup|&Backup Drive..."));
    EXPECT_TRUE(Mentions(Messages(), "Setup Digital Inputs"));
}
