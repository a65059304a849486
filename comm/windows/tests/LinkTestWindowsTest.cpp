// The two link test windows headless: the communication test window on the
// demo link, the multi-drop test against a simulated serial line on a pty.
#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "comm/link/CommManager.h"
#include "comm/protocol/AmpCommand.h"
#include "comm/windows/MultiDropCommTestDlg.h"
#include "comm/windows/QvxCommTestDlg.h"
#include "distribution/CommManagerLink.h"
#include "distribution/DistManager.h"
#include "framework/tests/TestFrame.h"
#include "platform/core/IniFile.h"
#include "platform/core/MessageBox.h"
#include "platform/io/SerialPortEnum.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/UserInput.h"
#include "platform/ui/WinApp.h"
#include "testing/DemoEngine.h"
#include "testing/FakeTtyTree.h"
#include "testing/SimulatedSerialDrive.h"
#include "testing/TempDir.h"
#include "testing/TestAppServices.h"
#include "testing/WaitFor.h"
#include "testing/WindowShot.h"

namespace {

constexpr const char* kCommTestName = "COMMTEST";

CString Text(CWnd* dlg, int id)
{
    CString text;
    dlg->GetDlgItemText(id, text);
    return text;
}

// Empties the box first, so the typed text replaces whatever was there instead of being appended.
void Type(CWnd* dlg, int id, const char* text)
{
    dlg->SetDlgItemText(id, "");
    kvtest::TypeText(dlg->GetDlgItem(id), text);
}

class CommTestDlgTest : public ::testing::Test, protected DemoEngine {
protected:
    void SetUp() override
    {
        Open();
        // The manager is registered before any window exists, so PrepareQueries can show the
        // demo's port name.
        CQvxCommTestDlg::SetCommManager(&m_comm);
        m_frame.m_registry.RegisterGui(kCommTestName, RUNTIME_CLASS(CQvxCommTestDlg), kFamilyKreln | kFamilyTavro, 0);
        m_frame.StartTicking();
        // Discards message boxes left over from earlier tests, so each test counts only its own.
        AfxTakeScriptedMessageLog();
    }
    void TearDown() override
    {
        m_frame.StopTicking();
        m_frame.DestroyAllWindows();
        // Clears the process-wide pointer so it does not outlive m_comm.
        CQvxCommTestDlg::SetCommManager(nullptr);
        Close();
    }
    // Reads the demo's stored value for a drive and mnemonic, to check what actually reached the
    // drive.
    LONG Model(int address, const char* mnemonic) { return DemoEngine::Model(address, static_cast<WORD>(MnemonicToCode(mnemonic))); }
    // Pumps messages for up to 10 seconds until the condition holds.
    static bool Wait(const std::function<bool()>& condition) { return AfxPumpMessagesUntil(condition, 10000); }
    static bool LogHas(CQvxCommTestDlg* dlg, const char* text) { return dlg->GetLog().Find(text) >= 0; }

    TestFrame m_frame;
};

}  // namespace

TEST(CommTestSplit, MnemonicEndsAtTheFirstValueCharacter)
{
    const struct {
        const char* text;
        const char* mnemonic;
        LONG value;
        bool number;
    } cases[] = {{"VRM2", "VRM", 2, true},  {"EN", "EN", 0, true},      {"CS -5", "CS", -5, true},
                 {"PTA 12", "PTA", 12, true}, {"GVP 15x", "GVP", 99, false}, {"GVP1,5", "GVP", 99, false},
                 {"GVP 1,500", "GVP", 1500, true}};
    for (const auto& c : cases) {
        CString mnemonic;
        LONG value = 99;
        EXPECT_EQ(CQvxCommTestDlg::SplitMnemonicValue(c.text, "-0123456789 ", mnemonic, value), c.number) << c.text;
        EXPECT_EQ(mnemonic, c.mnemonic) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

TEST_F(CommTestDlgTest, SendsReadsWritesAndBlocksAndLogsTheReplies)
{
    auto* dlg = static_cast<CQvxCommTestDlg*>(m_frame.m_registry.CreateGui(kCommTestName, nullptr, 1));
    ASSERT_NE(dlg, nullptr);
    // The link text only changes after PrepareQueries has run against the demo manager.
    ASSERT_TRUE(Wait([&] { return Text(dlg, CQvxCommTestDlg::kLinkTextId) == "DEMO Drive"; }));
    ASSERT_EQ(dlg->GetDrive(), 1);

    Type(dlg, CQvxCommTestDlg::kMnemonicEditId, "ver");
    kvtest::Click(dlg->GetDlgItem(CQvxCommTestDlg::kGetId));
    ASSERT_TRUE(Wait([&] { return LogHas(dlg, "Cmd = VER; adr = 1; param = 416; time Sent = "); }));
    EXPECT_TRUE(LogHas(dlg, "System time Sent "));
    // The line must end with a whole number of milliseconds followed by CRLF.
    EXPECT_TRUE(std::regex_search(dlg->GetLog().GetString(), std::regex("CMtimeStamp = \\d+ \\r\\n")));

    Type(dlg, CQvxCommTestDlg::kSetEditId, "vrm2");
    kvtest::Click(dlg->GetDlgItem(CQvxCommTestDlg::kSetId));
    // The drive's echo carries the value that went out.
    ASSERT_TRUE(Wait([&] { return LogHas(dlg, "Cmd = VRM; adr = 1; param = 2;"); }));
    Type(dlg, CQvxCommTestDlg::kSetEditId, "en");
    kvtest::Click(dlg->GetDlgItem(CQvxCommTestDlg::kSetId));
    ASSERT_TRUE(Wait([&] { return LogHas(dlg, "Cmd = EN; adr = 1; param = 0;"); }));
    // A slip after the mnemonic is told in the log and nothing goes out.
    const LONG vrm = Model(1, "VRM");
    Type(dlg, CQvxCommTestDlg::kSetEditId, "vrm 7x");
    kvtest::Click(dlg->GetDlgItem(CQvxCommTestDlg::kSetId));
    EXPECT_TRUE(LogHas(dlg, "ERROR: \"Set\" takes a number; \"VRM 7X\" is not one, and nothing was sent."));
    EXPECT_EQ(Model(1, "VRM"), vrm);

    Type(dlg, CQvxCommTestDlg::kAddressEditId, "2");
    kvtest::Click(dlg->GetDlgItem(CQvxCommTestDlg::kGetFromAddressId));
    ASSERT_TRUE(Wait([&] { return LogHas(dlg, "Cmd = VER; adr = 2; param = 510;"); }));
    // 26 is one past the allowed range, so exactly one message box is expected and nothing is
    // sent.
    Type(dlg, CQvxCommTestDlg::kAddressEditId, "26");
    kvtest::Click(dlg->GetDlgItem(CQvxCommTestDlg::kGetFromAddressId));
    const auto boxes = AfxTakeScriptedMessageLog();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].Find("between 0 and 25"), -1);

    // A combined read: CS read with a sub-command; the log gets its line.
    Type(dlg, CQvxCommTestDlg::kMnemonicEditId, "CS");
    Type(dlg, CQvxCommTestDlg::kSetEditId, "VRM 2");
    const int before = dlg->GetLog().GetLength();
    kvtest::Click(dlg->GetDlgItem(CQvxCommTestDlg::kSendComboId));
    // The combined read is checked only by the log growing.
    ASSERT_TRUE(Wait([&] { return dlg->GetLog().GetLength() > before; }));

    // A raw block writes CS = 5 on drive 2 verbatim.
    const int cs = MnemonicToCode("CS");
    CString block;
    // The mnemonic's code is written high byte first as two lower-case hex pairs between the fixed
    // leading and trailing bytes.
    block.Format("22%02x%02x05dd", cs >> 8, cs & 0xFF);
    Type(dlg, CQvxCommTestDlg::kBlockEditId, block);
    kvtest::Click(dlg->GetDlgItem(CQvxCommTestDlg::kSendBlockId));
    ASSERT_TRUE(Wait([&] { return Model(2, "CS") == 5; }));
    // Bad hex is logged at once, so no waiting is needed.
    Type(dlg, CQvxCommTestDlg::kBlockEditId, "zz");
    kvtest::Click(dlg->GetDlgItem(CQvxCommTestDlg::kSendBlockId));
    EXPECT_TRUE(LogHas(dlg, "ERROR: The outgoing block is not hexadecimal text."));
    Screenshot(dlg, "comm-test");

    kvtest::Click(dlg->GetDlgItem(CQvxCommTestDlg::kClearId));
    EXPECT_TRUE(dlg->GetLog().IsEmpty());
    EXPECT_EQ(Text(dlg, CQvxCommTestDlg::kLogEditId), "");
}

namespace {

// Its two bytes appear as 35 e4 in the default request.
constexpr int kRegister = 0x35E4;

class MultiDropTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(line.ok());
        app.m_iniPath = home.File("kvsettings.ini");
        // The fake tree makes the simulated line the only enumerated serial port, so COM1 maps to
        // it.
        tree.AddPort("ttyUSB0", line.portPath());
        CSerialPortEnumerator::SetRoots(tree.classFolder().c_str(), tree.deviceFolder().c_str());
        line.AddDrive(1, 416);
        // Sets drive 1's answer so it matches the default expected reply. The mismatch test
        // changes this to 2.
        line.SetRegister(1, kRegister, 1, 1);
        line.Start();
        AfxTakeScriptedMessageLog();
        ASSERT_TRUE(dlg.Create(CMultiDropCommTestDlg::IDD, nullptr));
        dlg.ShowWindow(SW_SHOW);
    }
    void TearDown() override
    {
        if (dlg.GetSafeHwnd())
            dlg.DestroyWindow();
        line.Stop();
        // Empty roots turn the redirection off for later tests.
        CSerialPortEnumerator::SetRoots("", "");
    }
    // Clicks a button of the window from a helper thread once the line has seen enough requests.
    std::thread ClickWhen(int requests, UINT message, int id)
    {
        // Waits up to 20 seconds for the request count, then posts the message. The window handles
        // it on its own thread through the message queue.
        return std::thread([this, requests, message, id] {
            WaitFor([&] { return line.RequestCount() >= requests; }, std::chrono::seconds(20));
            dlg.PostMessage(message, id, 0);
        });
    }
    bool Ended() { return AfxPumpMessagesUntil([&] { return !dlg.IsTestRunning(); }, 20000); }
    CString Setting(const char* key)
    {
        char text[300] = {};
        GetPrivateProfileString("SerialTest", key, "<none>", text, sizeof text, app.m_iniPath.c_str());
        return text;
    }

    TempDir home;
    TestAppServices app;
    FakeTtyTree tree{home.path() + "/sys"};
    SimulatedSerialDrive line;
    CMultiDropCommTestDlg dlg;
};

}  // namespace

TEST(MultiDropFrames, TheCheckByteGoesWhereTheHeadersWidthPutsIt)
{
    std::vector<BYTE> request = {0x03, 0x35, 0xE4, 0xFC, 0xFF, 0xFF, 0xFF, 0xFF};
    // With address 1, the header 0x03 becomes 0x01 and the check byte rises by the same 2, from
    // 0xFC to 0xFE. The reply below changes in the same way, 0x23 to 0x21 and 0xDC to 0xDE.
    CMultiDropCommTestDlg::SetFrameAddress(request, 1, false);
    EXPECT_EQ(request, (std::vector<BYTE>{0x01, 0x35, 0xE4, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF}));
    std::vector<BYTE> answer = {0x23, 0x67, 0x01, 0xDC};
    CMultiDropCommTestDlg::SetFrameAddress(answer, 1, true);
    EXPECT_EQ(answer, (std::vector<BYTE>{0x21, 0x67, 0x01, 0xDE}));
    std::vector<BYTE> shortOne = {0x83, 0x01};  // width 4 but two bytes: the last byte
    CMultiDropCommTestDlg::SetFrameAddress(shortOne, 2, false);
    EXPECT_EQ(shortOne, (std::vector<BYTE>{0x82, 0x7D}));
    // Lower-case, with no separators between bytes.
    EXPECT_EQ(FormatHexBytes(answer.data(), 4), "216701de");
}

TEST_F(MultiDropTest, OpensWithTheDefaultsAndComEntriesMapToTheEnumeratedPorts)
{
    auto* com = static_cast<CComboBox*>(dlg.GetDlgItem(CMultiDropCommTestDlg::kComComboId));
    // 256 entries, COM1 to COM256, with COM1 selected and the second drive entry chosen.
    ASSERT_EQ(com->GetCount(), 256);
    CString text;
    com->GetLBText(255, text);
    EXPECT_EQ(text, "COM256");
    EXPECT_EQ(com->GetCurSel(), 0);
    EXPECT_EQ(static_cast<CComboBox*>(dlg.GetDlgItem(CMultiDropCommTestDlg::kDriveComboId))->GetCurSel(), 1);
    EXPECT_EQ(Text(&dlg, CMultiDropCommTestDlg::kTxEditId), "0335e4fcffffffff");
    EXPECT_EQ(Text(&dlg, CMultiDropCommTestDlg::kRxEditId), "236701dc");
    EXPECT_EQ(CMultiDropCommTestDlg::DevicePathOf(1), (tree.deviceFolder() + "/ttyUSB0").c_str());
    // COM3 is past the single enumerated port, so it falls back to /dev/ttyS2, the number less
    // one.
    EXPECT_EQ(CMultiDropCommTestDlg::DevicePathOf(3), "/dev/ttyS2");
}

// The requests go out while the window goes on handling its messages.
TEST_F(MultiDropTest, RunsCountsAndStopsOnTheStopButton)
{
    std::thread stopper = ClickWhen(25, WM_COMMAND, CMultiDropCommTestDlg::kStopId);
    kvtest::Click(dlg.GetDlgItem(CMultiDropCommTestDlg::kStartId));
    // Start returning while the test still runs shows the requests go out from the worker thread.
    EXPECT_TRUE(dlg.IsTestRunning()) << "Start came back while the test runs";
    stopper.join();
    ASSERT_TRUE(Ended());
    const CString log = Text(&dlg, CMultiDropCommTestDlg::kLogId);
    EXPECT_EQ(log.Find("*** Test Started\r\n"), 0);
    EXPECT_NE(log.Find("*** Test Stopped\r\n"), -1);
    EXPECT_EQ(log.Find("Failed"), -1);
    // The count pattern accepts only multiples of ten from 10 upward.
    EXPECT_TRUE(std::regex_match(Text(&dlg, CMultiDropCommTestDlg::kCounterId).GetString(),
                                 std::regex("Count=[1-9][0-9]*0, Avg MS=[0-9]+, Max MS=[0-9]+")))
        << Text(&dlg, CMultiDropCommTestDlg::kCounterId);
    const auto requests = line.TakeRequests();
    ASSERT_FALSE(requests.empty());
    // The first request already carries drive 1's address as SetFrameAddress computes it.
    EXPECT_EQ(requests[0], (std::vector<uint8_t>{0x01, 0x35, 0xE4, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(Setting("TXData"), "0335e4fcffffffff") << "the settings were saved at the start";
    Screenshot(&dlg, "multi-drop-running");
}

TEST_F(MultiDropTest, MismatchAndTimeoutAreLoggedAndTallied)
{
    // A register value of 2 makes the answer 216702de. Without Run continuously, the first failure
    // ends the test after one cycle.
    line.SetRegister(1, kRegister, 2, 1);
    kvtest::Click(dlg.GetDlgItem(CMultiDropCommTestDlg::kStartId));
    ASSERT_TRUE(Ended());
    CString log = Text(&dlg, CMultiDropCommTestDlg::kLogId);
    EXPECT_NE(log.Find("#001 ("), -1);
    EXPECT_NE(log.Find("ms): [TX=0135e4feffffffff] Failed after 1 cycles- Mismatch Error\r\n"
                       "RX Expected:216701de(4 bytes) Rx Actual:216702de(4 bytes) (t="),
              -1)
        << log;
    EXPECT_NE(log.Find("-------------------------\r\n*** Test Stopped\r\n"), -1);
    // After a failure the counter shows only the count, with no averages.
    EXPECT_EQ(Text(&dlg, CMultiDropCommTestDlg::kCounterId), "Count=1");

    // A silent drive gives a timeout. The failure number continues at #002 because failures carry
    // over between runs.
    line.drive(1).silent = true;
    kvtest::Click(dlg.GetDlgItem(CMultiDropCommTestDlg::kStartId));
    ASSERT_TRUE(Ended());
    log = Text(&dlg, CMultiDropCommTestDlg::kLogId);
    std::cmatch match;
    ASSERT_TRUE(std::regex_search(log.GetString(), match,
                                  std::regex("#002 \\(\\d+ ms\\): \\[TX=0135e4feffffffff\\] Failed after 1 cycles- "
                                             "Timeout Error\\r\\nRX Expected:216701de\\(4 bytes\\) Rx Actual:\\(0 "
                                             "bytes\\) \\(t=(\\d+) ms")))
        << log;
    // The reported time must be at least the timeout, which shows the wait itself was measured.
    EXPECT_GE(std::stoi(match[1].str()), CMultiDropCommTestDlg::kTimeoutMs) << "the wait, not a stale time";
    // The tally lists each received answer once under its request and expected reply: the empty
    // answer with 1 and 216702de with 1.
    EXPECT_EQ(Text(&dlg, CMultiDropCommTestDlg::kFailureListId),
              "TX=0135e4feffffffff, RXExpected=216701de:\r\n - 1\r\n216702de - 1\r\n-----------------------------\r\n");
    Screenshot(&dlg, "multi-drop-failures");
}

TEST_F(MultiDropTest, InvalidHexStopsBeforeAnythingIsSent)
{
    // Empty text, non-hex text and an odd digit count are each refused. A 510-digit (255-byte)
    // expected reply below is refused too, making four log lines and no requests.
    for (const char* bad : {"", "zz01", "123"}) {
        dlg.SetDlgItemText(CMultiDropCommTestDlg::kTxEditId, bad);
        kvtest::Click(dlg.GetDlgItem(CMultiDropCommTestDlg::kStartId));
    }
    dlg.SetDlgItemText(CMultiDropCommTestDlg::kTxEditId, "0335e4fcffffffff");
    dlg.SetDlgItemText(CMultiDropCommTestDlg::kRxEditId, CString('a', 510));
    kvtest::Click(dlg.GetDlgItem(CMultiDropCommTestDlg::kStartId));
    const CString log = Text(&dlg, CMultiDropCommTestDlg::kLogId);
    EXPECT_EQ(log, "*** Invalid hexadecimal data in TX or Expected RX\r\n"
                   "*** Invalid hexadecimal data in TX or Expected RX\r\n"
                   "*** Invalid hexadecimal data in TX or Expected RX\r\n"
                   "*** Invalid hexadecimal data in TX or Expected RX\r\n");
    EXPECT_EQ(line.RequestCount(), 0);
}

TEST_F(MultiDropTest, ClosingDuringATestStopsItAndKeepsTheSettings)
{
    dlg.SetDlgItemText(CMultiDropCommTestDlg::kRxEditId, "236701dc");
    kvtest::PickItem(dlg.GetDlgItem(CMultiDropCommTestDlg::kDriveComboId), 1);
    // With Run continuously on, the close arrives after five requests. The window must end the
    // test and save the settings before it is destroyed.
    dlg.CheckDlgButton(CMultiDropCommTestDlg::kContinuousId, 1);
    std::thread closer = ClickWhen(5, WM_CLOSE, 0);
    kvtest::Click(dlg.GetDlgItem(CMultiDropCommTestDlg::kStartId));
    closer.join();
    EXPECT_TRUE(AfxPumpMessagesUntil([&] { return !dlg.GetSafeHwnd(); }, 20000)) << "closed once the test had ended";
    EXPECT_EQ(Setting("ExpectedRXData"), "236701dc");
    EXPECT_EQ(Setting("RunContinuously"), "1");
    EXPECT_EQ(Setting("DriveAddr"), "1");
    EXPECT_EQ(Setting("COMPort"), "1");
}
