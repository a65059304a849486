// What the real drive windows tell when the line drops what the user sent, on File > Demo
// with a line that can fall silent, and over a serial line to a simulated drive.
#include <functional>
#include <string>

#include "AppTestFixture.h"
#include "comm/demo/DemoRegisterCodes.h"
#include "comm/protocol/AmpMsg.h"
#include "framework/GuiUpdateItem.h"
#include "framework/GuiUpdateList.h"
#include "platform/core/Clock.h"
#include "platform/core/Profile.h"
#include "app/tools/QvxTerminalDlg.h"
#include "resources/ids/SetupServoTuningIds.h"
#include "resources/ids/TerminalIds.h"
#include "testing/FaultyDemoPort.h"
#include "testing/SimulatedSerialDrive.h"

namespace {

constexpr const char* kServoTuning = "CQvxGuiSetupServoTuningDlg";
constexpr const char* kServoTuningMenu = "&Setup|Servo T&uning...";
constexpr WORD kVelocityP = 7888;  // GVP
const WORD kEnableCode = static_cast<WORD>(MnemonicToCode("EN"));

CString ButtonText(CGuiUpdateItem* item)
{
    CString text;
    item->GetWnd()->GetDlgItemText(IDC_ST_ENABLE, text);
    return text;
}

int Count(const std::vector<CString>& messages, const char* text)
{
    int count = 0;
    for (const CString& message : messages)
        count += message.Find(text) == 0;
    return count;
}

void Pump(int ms)
{
    AfxPumpMessagesUntil([] { return false; }, ms);
}

class LineLossDemoTest : public DemoAppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();  // the demo opens on a line that can fall silent
        ASSERT_TRUE(Start());
        m_ports.m_make = [this] { return m_port = new FaultyDemoPort; };
        Frame()->SetPortFactory(&m_ports);
        OpenDemo();
    }
    void TearDown() override
    {
        if (m_port)
            m_port->HearAgain();
        DemoAppFixture::TearDown();
    }
    CGuiUpdateItem* OpenServoTuning(int drive)
    {
        return dynamic_cast<CGuiUpdateItem*>(OpenDriveWindow(drive, kServoTuningMenu, kServoTuning));
    }
    // Clicks the button and waits until the drive shows the state asked.
    bool SetEnabled(CGuiUpdateItem* item, int enabled)
    {
        if (item->GetEnableBit() != enabled)
            kvtest::Click(item->GetWnd()->GetDlgItem(IDC_ST_ENABLE));
        return Wait([&] { return item->GetEnableBit() == enabled; });
    }

    FaultyDemoPort* m_port = nullptr;
};

}  // namespace

// DISABLE or ENABLE DRIVE clicked while the line is silent for a second: the command is lost,
// and the user is told soon after the line answers again, the button showing the drive's state.
TEST_F(LineLossDemoTest, AnEnableOrDisableTheLineLostIsToldSoonAfterItAnswers)
{
    CGuiUpdateItem* tuning = OpenServoTuning(1);
    ASSERT_NE(tuning, nullptr);
    for (const int wanted : {0, 1}) {
        SCOPED_TRACE(wanted ? "ENABLE" : "DISABLE");
        ASSERT_TRUE(SetEnabled(tuning, wanted ? 0 : 1));
        Messages();
        m_port->GoSilent();
        Pump(200);
        kvtest::Click(tuning->GetWnd()->GetDlgItem(IDC_ST_ENABLE));
        Pump(800);
        m_port->HearAgain();
        CHPTimer sinceBack;
        sinceBack.Restart();
        const char* failed = wanted ? "Could not enable drive" : "Could not disable drive";
        std::vector<CString> told;
        ASSERT_TRUE(Wait([&] {
            for (const CString& message : Messages())
                told.push_back(message);
            return Count(told, failed) > 0;
        }, 15000));
        EXPECT_LT(sinceBack.GetElapsedSeconds(), 3.0) << "told soon after the line answered";
        EXPECT_EQ(Count(told, (std::string(failed) + ": ").c_str()), 1) << "once, with the reason";
        EXPECT_EQ(DriveRegister(1, kEnableCode), wanted ? 0 : 1) << "the line lost the command";
        EXPECT_EQ(ButtonText(tuning), wanted ? "ENABLE DRIVE" : "DISABLE DRIVE") << "the button shows the drive";
    }
}

// DISABLE DRIVE clicked on a line that stays silent: told within three seconds, with the reason.
TEST_F(LineLossDemoTest, ADisableOnALineThatStaysSilentIsToldSoonWithItsReason)
{
    CGuiUpdateItem* tuning = OpenServoTuning(1);
    ASSERT_NE(tuning, nullptr);
    ASSERT_TRUE(SetEnabled(tuning, 1));
    Messages();
    m_port->GoSilent();
    Pump(200);
    CHPTimer sinceClick;
    sinceClick.Restart();
    kvtest::Click(tuning->GetWnd()->GetDlgItem(IDC_ST_ENABLE));
    std::vector<CString> told;
    ASSERT_TRUE(Wait([&] {
        for (const CString& message : Messages())
            told.push_back(message);
        return Count(told, "Could not disable drive") > 0;
    }, 15000));
    EXPECT_LT(sinceClick.GetElapsedSeconds(), 3.0);
    EXPECT_EQ(Count(told, "Could not disable drive: Drive off-line"), 1);
    EXPECT_EQ(ButtonText(tuning), "DISABLE DRIVE") << "the drive was last seen enabled";
}

namespace {

// The program on a serial line to a simulated drive whose status word follows its enable.
class LineLossSerialTest : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        ASSERT_TRUE(m_line.ok());
        m_line.AddEnabledDrive(1, 450);
        m_line.Start();
        StartOnSerialLine(m_line.portPath());
        Messages();
    }
    void TearDown() override
    {
        m_line.drive(1).silent = false;
        if (Frame() && Frame()->IsCommOpen())
            Frame()->CloseCommunication(0);
        m_line.Stop();
        AppFixture::TearDown();
    }
    CGuiUpdateItem* OpenServoTuning()
    {
        return dynamic_cast<CGuiUpdateItem*>(OpenDriveWindow(1, kServoTuningMenu, kServoTuning));
    }
    int DriveEnable() { return m_line.GetRegister(1, kEnableCode).first; }
    // The drive says nothing for a second (a cable pulled and put back), then answers again;
    // returns `afterMs` after that.
    void Glitch(int afterMs)
    {
        m_line.drive(1).silent = true;
        Pump(1000);
        m_line.drive(1).silent = false;
        Pump(afterMs);
    }
    // Waits until the drive shows `enabled` and the window has told nothing, or until it told
    // why not: the message, or empty when the command was carried.
    CString Outcome(CGuiUpdateItem* item, int enabled, double& seconds)
    {
        CHPTimer clock;
        clock.Restart();
        CString told;
        const bool ended = Wait([&] {
            for (const CString& message : Messages())
                if (message.Find("Could not") == 0)
                    told = message;
            return !told.IsEmpty() || (item->GetEnableBit() == enabled && DriveEnable() == enabled);
        }, 15000);
        seconds = clock.GetElapsedSeconds();
        return ended ? told : CString("(nothing within 15 s)");
    }

    SimulatedSerialDrive m_line;
};

}  // namespace

// DISABLE DRIVE to a drive that stays silent: told within three seconds, with the reason.
TEST_F(LineLossSerialTest, ADisableToADriveThatStaysSilentIsToldSoonWithItsReason)
{
    CGuiUpdateItem* tuning = OpenServoTuning();
    ASSERT_NE(tuning, nullptr);
    ASSERT_TRUE(Wait([&] { return tuning->GetEnableBit() == 1; }));
    for (const int before : {0, 1500}) {
        SCOPED_TRACE(before ? "clicked once the drive is marked lost" : "clicked as the drive falls silent");
        m_line.drive(1).silent = true;
        Pump(before);
        Messages();
        kvtest::Click(tuning->GetWnd()->GetDlgItem(IDC_ST_ENABLE));
        double seconds = 0;
        const CString told = Outcome(tuning, 0, seconds);
        EXPECT_EQ(told.Find("Could not disable drive: "), 0) << told.GetString();
        EXPECT_LT(seconds, 3.0) << told.GetString();
        EXPECT_EQ(ButtonText(tuning), "DISABLE DRIVE") << "the drive was last seen enabled";
        m_line.drive(1).silent = false;
        ASSERT_TRUE(Wait([&] { return tuning->GetEnableBit() == 1 && Messages().empty(); }));
    }
    EXPECT_EQ(DriveEnable(), 1);
}

// DISABLE DRIVE clicked 30 ms after the drive answers again, ten times: the drive answers, so
// the command is carried, not refused "off-line" for a probe that failed as it came back.
TEST_F(LineLossSerialTest, ADisableRightAfterTheDriveAnswersAgainIsCarried)
{
    CGuiUpdateItem* tuning = OpenServoTuning();
    ASSERT_NE(tuning, nullptr);
    for (int run = 0; run < 10; ++run) {
        SCOPED_TRACE(run);
        m_line.SetRegister(1, kEnableCode, 1, 1);
        m_line.SetRegister(1, kStatusWordCode, 0x100, 2);
        ASSERT_TRUE(Wait([&] { return tuning->GetEnableBit() == 1; }));
        m_line.drive(1).silent = true;
        Pump(1000);
        m_line.drive(1).silent = false;
        Pump(30);
        Messages();
        kvtest::Click(tuning->GetWnd()->GetDlgItem(IDC_ST_ENABLE));
        double seconds = 0;
        const CString told = Outcome(tuning, 0, seconds);
        EXPECT_LT(seconds, 3.0) << told.GetString();
        EXPECT_EQ(told, "") << "the drive answers";
        EXPECT_EQ(DriveEnable(), 0);
    }
}

// A velocity gain typed and entered 0.1 s after the drive answers again, ten times: once the
// drive holds it, the Drive column shows it within three seconds, never a reading asked before.
TEST_F(LineLossSerialTest, AGainEnteredRightAfterTheDriveAnswersAgainIsWhatTheDriveColumnShows)
{
    m_line.SetRegister(1, kVelocityP, 2000, 2);
    m_line.SetRegister(1, kModeWordCode, 2, 2);  // velocity mode: its gains may be typed
    CGuiUpdateItem* tuning = OpenServoTuning();
    ASSERT_NE(tuning, nullptr);
    CWnd* window = tuning->GetWnd();
    const auto shown = [&](int id) {
        CString text;
        window->GetDlgItemText(id, text);
        return text;
    };
    ASSERT_TRUE(Wait([&] { return shown(IDC_ST_VEL_P_DRIVE) == "2000" && window->GetDlgItem(IDC_ST_VEL_P)->IsWindowEnabled(); }));
    for (int run = 0; run < 10; ++run) {
        SCOPED_TRACE(run);
        const std::string typed = std::to_string(2100 + run * 10);
        Glitch(100 + 10 * run);
        CWnd* edit = window->GetDlgItem(IDC_ST_VEL_P);
        edit->SetFocus();
        kvtest::PressKey(edit, 'A', true);
        kvtest::TypeText(edit, typed.c_str());
        kvtest::PressKey(edit, VK_RETURN);
        ASSERT_TRUE(Wait([&] { return m_line.GetRegister(1, kVelocityP).first == std::stoi(typed); }, 5000));
        EXPECT_TRUE(Wait([&] { return shown(IDC_ST_VEL_P_DRIVE) == typed.c_str(); }, 3000))
            << shown(IDC_ST_VEL_P_DRIVE).GetString();
        Messages();
    }
}

// The same for the Terminal, open beside Servo Tuning: its reply to a typed write is the
// drive's answer to that write, never a reading of the register asked before it.
TEST_F(LineLossSerialTest, ATerminalWriteRightAfterTheDriveAnswersAgainIsAnsweredWithItsValue)
{
    m_line.SetRegister(1, kVelocityP, 2000, 2);
    ASSERT_NE(OpenServoTuning(), nullptr);
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&Tools|Terminal &Window..."));
    CQvxTerminalDlg* terminal = nullptr;
    ASSERT_TRUE(Wait([&] {
        for (POSITION pos = Frame()->GetUpdateList()->GetHeadPosition(); pos && !terminal;)
            terminal = dynamic_cast<CQvxTerminalDlg*>(Frame()->GetUpdateList()->GetNext(pos));
        return terminal && terminal->AreStagesDone();
    }));
    for (int run = 0; run < 10; ++run) {
        SCOPED_TRACE(run);
        const std::string value = std::to_string(2300 + run * 10);
        Glitch(100);
        const int before = terminal->GetResponseText().GetLength();
        CWnd* box = terminal->GetDlgItem(IDC_TERMINAL_COMMAND);
        box->SetWindowText("");
        kvtest::TypeText(box, ("GVP " + value).c_str());
        kvtest::Click(terminal->GetDlgItem(IDC_TERMINAL_SEND));
        const auto reply = [&] {
            const std::string text = terminal->GetResponseText().Mid(before).GetString();
            const std::string mark = "\nAxis:GVP ";
            const size_t at = text.find(mark);
            if (at == std::string::npos)
                return std::string();
            const size_t from = at + mark.size();
            return text.substr(from, text.find_first_of("\r\n", from) - from);
        };
        ASSERT_TRUE(Wait([&] { return !reply().empty(); }, 5000)) << terminal->GetResponseText().Mid(before).GetString();
        EXPECT_EQ(reply(), value);
        EXPECT_EQ(m_line.GetRegister(1, kVelocityP).first, std::stoi(value));
    }
}

// Every answer 800 ms late (a slow adapter or a radio link) for 15 s with the drive windows
// open, ten times: a late answer is never taken for the version the link asks of a lost drive,
// so the communications stay open.
TEST_F(LineLossSerialTest, LateAnswersNeverCloseTheCommunications)
{
    ASSERT_NE(OpenServoTuning(), nullptr);
    AfxWriteProfileInt("GENERAL", "DFLTDRV", 1);
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&Setup|Motor &Parameters..."));
    for (int run = 0; run < 10; ++run) {
        SCOPED_TRACE(run);
        m_line.drive(1).lateMs = 800;
        CHPTimer late;
        late.Restart();
        Wait([&] { return !Frame()->IsCommOpen() || late.GetElapsedSeconds() > 15.0; }, 20000);
        m_line.drive(1).lateMs = 0;
        ASSERT_TRUE(Frame()->IsCommOpen()) << "closed after " << late.GetElapsedSeconds() << " s";
        for (const CString& message : Messages())
            EXPECT_NE(message, "Drive type change detected.  Closing communications.");
        Pump(2000);
    }
}
