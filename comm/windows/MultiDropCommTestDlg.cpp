/*
 * Runs a repeated request-and-reply check against one drive on a serial line and shows timings and
 * failures in a dialog. OnStartTest saves the settings, converts the TX and expected RX hex,
 * writes the drive address and check byte into both, opens the device at 115200 baud and hands the
 * frames to a worker thread. The worker's RunPass calls Transaction in a loop and reports
 * failures; it never touches controls, but queues updates through Show for OnUpdates to apply on
 * the window's thread. Its last update, kEnded, makes EndTest join it, close the device and
 * destroy the window if a close was asked for meanwhile.
 */
#include "comm/windows/MultiDropCommTestDlg.h"

#include "comm/link/CommAppServices.h"
#include "foundation/TextHelpers.h"
#include "platform/core/Clock.h"
#include "platform/core/IniFile.h"
#include "platform/core/UserSettings.h"
#include "platform/io/SerialPortEnum.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/WinApp.h"

namespace {
// Carries no data of its own: the updates ride in m_updates.
constexpr UINT WM_MULTIDROP_UPDATES = WM_USER + 391;
}  // namespace

BEGIN_MESSAGE_MAP(CMultiDropCommTestDlg, CDialog)
    ON_BN_CLICKED(CMultiDropCommTestDlg::kStartId, &CMultiDropCommTestDlg::OnStartTest)
    ON_BN_CLICKED(CMultiDropCommTestDlg::kStopId, &CMultiDropCommTestDlg::OnStopTest)
    ON_BN_CLICKED(CMultiDropCommTestDlg::kClearId, &CMultiDropCommTestDlg::OnClear)
    ON_BN_CLICKED(CMultiDropCommTestDlg::kContinuousId, &CMultiDropCommTestDlg::OnContinuousClicked)
    ON_MESSAGE(WM_MULTIDROP_UPDATES, &CMultiDropCommTestDlg::OnUpdates)
    ON_WM_CLOSE()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {

constexpr const char* kSection = "SerialTest";
// Used only when the settings file has no value; the address and check bytes are written over at
// start.
constexpr const char* kDefaultTx = "0335e4fcffffffff";
constexpr const char* kDefaultRx = "236701dc";
constexpr int kMaxHexBytes = 254;

const char* FailureText(int outcome)
{
    switch (outcome) {
    case -1: return "Write Error";
    case -2: return "Read Error";
    case -3: return "Mismatch Error";
    case -4: return "Timeout Error";
    default: return "Unknown Error";
    }
}

// -1 for a text that is empty, too long or not hexadecimal.
int ConvertHex(const CString& text, std::vector<BYTE>& bytes)
{
    bytes.assign(kMaxHexBytes, 0);
    // A text of 510 or more characters is refused before conversion; 509 characters pass here and
    // HexToBytes stops at kMaxHexBytes.
    if (text.GetLength() / 2 >= 255)
        return -1;
    const int count = HexToBytes(text, kMaxHexBytes, bytes.data());
    bytes.resize(static_cast<size_t>(std::max(count, 0)));
    return count > 0 ? count : -1;
}

// Unsigned subtraction stays right across the millisecond counter's wrap: since 0xFFFFFFF0 and now
// 0x10 give 32.
DWORD ElapsedMs(DWORD since) { return timeGetTime() - since; }

}  // namespace

// Two lowercase hex digits per byte with no separator, so {0x0A, 0xFF} gives "0aff"; the same text
// keys the failure tally.
CString FormatHexBytes(const BYTE* bytes, int count)
{
    CString text;
    for (int i = 0; i < count; ++i)
        text.AppendFormat("%02x", bytes[i]);
    return text;
}

CMultiDropCommTestDlg::CMultiDropCommTestDlg(CWnd* parent) : CDialog(IDD, parent) {}

// Stops and joins the worker before members go, since the worker uses this object.
CMultiDropCommTestDlg::~CMultiDropCommTestDlg() { StopRunning(); }

// COM n is the nth enumerated port counting from 1; past the list it falls back to /dev/ttyS(n-1),
// so COM3 with two ports found gives /dev/ttyS2, and n of 0 or less gives /dev/ttyS0.
CString CMultiDropCommTestDlg::DevicePathOf(int comNumber)
{
    const auto ports = CSerialPortEnumerator::Enumerate();
    if (comNumber >= 1 && comNumber <= static_cast<int>(ports.size()))
        return ports[static_cast<size_t>(comNumber - 1)].devicePath;
    CString path;
    path.Format("/dev/ttyS%d", std::max(comNumber - 1, 0));
    return path;
}

// Keeps the top three bits of byte 0, which also give the width, and puts the address in the low
// five; the check byte, the complement of the new byte 0, goes at width + 3 in a request and width
// + 2 in a reply, clamped to the last byte. Byte 0x81 with address 5 becomes 0x85, width 4, and a
// request gets 0x7A at index 7.
void CMultiDropCommTestDlg::SetFrameAddress(std::vector<BYTE>& bytes, int address, bool reply)
{
    if (bytes.empty())
        return;
    bytes[0] = static_cast<BYTE>((bytes[0] & 0xE0) | (address & 0x1F));
    const size_t width = bytes[0] >> 5;
    size_t check = reply ? width + 2 : width + 3;
    if (check >= bytes.size())
        check = bytes.size() - 1;
    // A one-byte frame clamps the check to index 0; this skips it so byte 0 is not complemented.
    if (check > 0)
        bytes[check] = static_cast<BYTE>(~bytes[0]);
}

CString CMultiDropCommTestDlg::SettingsPath() const
{
    CCommAppServices* app = CCommAppServices::Get();
    return app ? app->GetUserSettingsIniPath() : AfxGetUserSettingsIniPath();
}

BOOL CMultiDropCommTestDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    auto* com = static_cast<CComboBox*>(GetDlgItem(kComComboId));
    auto* drive = static_cast<CComboBox*>(GetDlgItem(kDriveComboId));
    // Item i of the COM list is COM(i+1), and a drive item's index equals its address, which
    // LoadSettings and SaveSettings rely on.
    for (unsigned n = 1; n <= 256; ++n) {
        CString text;
        text.Format("COM%u", n);
        com->AddString(text);
    }
    for (int n = 0; n <= 15; ++n) {
        CString text;
        text.Format("%d", n);
        drive->AddString(text);
    }
    SetDlgItemText(kLogId, "");
    SetDlgItemText(kFailureListId, "");
    SetDlgItemText(kCounterId, "");
    LoadSettings();
    return TRUE;
}

void CMultiDropCommTestDlg::LoadSettings()
{
    const CString ini = SettingsPath();
    char text[600] = {};
    GetPrivateProfileString(kSection, "TXData", kDefaultTx, text, sizeof text, ini);
    SetDlgItemText(kTxEditId, text);
    GetPrivateProfileString(kSection, "ExpectedRXData", kDefaultRx, text, sizeof text, ini);
    SetDlgItemText(kRxEditId, text);
    const int com = static_cast<int>(GetPrivateProfileInt(kSection, "COMPort", 1, ini));
    // Out-of-range stored values are clamped so the selection index is always valid.
    static_cast<CComboBox*>(GetDlgItem(kComComboId))->SetCurSel(std::clamp(com, 1, 256) - 1);
    CheckDlgButton(kContinuousId, GetPrivateProfileInt(kSection, "RunContinuously", 0, ini) ? 1 : 0);
    const int drive = static_cast<int>(GetPrivateProfileInt(kSection, "DriveAddr", 1, ini));
    static_cast<CComboBox*>(GetDlgItem(kDriveComboId))->SetCurSel(std::clamp(drive, 0, 15));
}

void CMultiDropCommTestDlg::SaveSettings()
{
    const CString ini = SettingsPath();
    CString text;
    GetDlgItemText(kTxEditId, text);
    WritePrivateProfileString(kSection, "TXData", text, ini);
    GetDlgItemText(kRxEditId, text);
    WritePrivateProfileString(kSection, "ExpectedRXData", text, ini);
    text.Format("%d", static_cast<CComboBox*>(GetDlgItem(kComComboId))->GetCurSel() + 1);
    WritePrivateProfileString(kSection, "COMPort", text, ini);
    text.Format("%d", IsDlgButtonChecked(kContinuousId) ? 1 : 0);
    WritePrivateProfileString(kSection, "RunContinuously", text, ini);
    // With nothing selected GetCurSel is negative; the drive is stored as 0 then.
    text.Format("%d", std::max(static_cast<CComboBox*>(GetDlgItem(kDriveComboId))->GetCurSel(), 0));
    WritePrivateProfileString(kSection, "DriveAddr", text, ini);
}

void CMultiDropCommTestDlg::AppendLog(const CString& text)
{
    m_log += text;
    SetDlgItemText(kLogId, m_log);
}

void CMultiDropCommTestDlg::OnClear()
{
    m_log.Empty();
    SetDlgItemText(kLogId, "");
    SetDlgItemText(kFailureListId, "");
    SetDlgItemText(kCounterId, "");
}

void CMultiDropCommTestDlg::OnStartTest()
{
    if (m_running)
        return;
    // Saving first keeps the entries even when the hex below is refused.
    SaveSettings();
    const int comNumber = static_cast<CComboBox*>(GetDlgItem(kComComboId))->GetCurSel() + 1;
    // The device is closed before its port name and rate change.
    m_device.Close();
    m_device.m_portName = DevicePathOf(comNumber);
    m_device.m_baudRate = 115200;
    const int address = std::max(static_cast<CComboBox*>(GetDlgItem(kDriveComboId))->GetCurSel(), 0);

    CString txText, rxText;
    GetDlgItemText(kTxEditId, txText);
    GetDlgItemText(kRxEditId, rxText);
    std::vector<BYTE> tx, expected;
    if (ConvertHex(txText, tx) < 0 || ConvertHex(rxText, expected) < 0) {
        // Nothing to send or to compare with: no byte is patched and nothing goes out.
        AppendLog("*** Invalid hexadecimal data in TX or Expected RX\r\n");
        return;
    }
    // Cleared before the worker starts, since closing or stopping sets it.
    m_stop = 0;
    m_continuous = IsDlgButtonChecked(kContinuousId) != 0;
    AppendLog("*** Test Started\r\n");
    if (!m_device.OpenDevice(TRUE)) {
        AppendLog("*** Test Stopped\r\n");
        m_device.Close();
        return;
    }
    m_running = true;
    m_testStartMs = timeGetTime();
    // Patched only after the device opens; the worker gets the frames moved in as its own copies.
    SetFrameAddress(tx, address, false);
    SetFrameAddress(expected, address, true);
    m_worker = std::thread(&CMultiDropCommTestDlg::RunTest, this, std::move(tx), std::move(expected));
}

// The worker reads m_continuous at each failure, so the box takes effect during a run.
void CMultiDropCommTestDlg::OnContinuousClicked() { m_continuous = IsDlgButtonChecked(kContinuousId) != 0; }

void CMultiDropCommTestDlg::RunTest(std::vector<BYTE> tx, std::vector<BYTE> expected)
{
    // Each pass that returns true starts again with its counters at zero; the loop ends when a
    // pass returns false.
    while (RunPass(tx, expected)) {
    }
    Show(Update::kEnded, 0, "");
}

void CMultiDropCommTestDlg::Show(Update::Kind kind, int id, const CString& text)
{
    bool first = false;
    {
        std::lock_guard<std::mutex> lock(m_updatesLock);
        first = m_updates.empty();
        m_updates.push_back({kind, id, text});
    }
    // One message carries every update queued before the window gets to it.
    if (first)
        PostMessage(WM_MULTIDROP_UPDATES);
}

LRESULT CMultiDropCommTestDlg::OnUpdates(WPARAM, LPARAM)
{
    std::deque<Update> updates;
    {
        std::lock_guard<std::mutex> lock(m_updatesLock);
        // Swapped out under the lock and applied without it, so the worker never waits on a
        // control update.
        updates.swap(m_updates);
    }
    for (const Update& update : updates) {
        switch (update.kind) {
        case Update::kSetText: SetDlgItemText(update.id, update.text); break;
        case Update::kAppendLog: AppendLog(update.text); break;
        // kEnded is the worker's last update, so returning here skips nothing queued after it.
        case Update::kEnded: EndTest(); return 0;
        }
    }
    return 0;
}

void CMultiDropCommTestDlg::StopRunning()
{
    // The worker checks m_stop only after each transaction, so join can wait for one transaction
    // and its 2 ms rest.
    m_stop = 1;
    if (m_worker.joinable())
        m_worker.join();
    m_running = false;
    m_device.Close();
}

void CMultiDropCommTestDlg::EndTest()
{
    StopRunning();
    if (m_closePending) {
        m_closePending = false;
        DestroyWindow();
    }
}

bool CMultiDropCommTestDlg::RunPass(const std::vector<BYTE>& tx, const std::vector<BYTE>& expected)
{
    DWORD sum = 0, max = 0, cycles = 0;
    std::vector<BYTE> received;
    for (;;) {
        ++cycles;
        // Every tenth cycle the counter is shown, before that cycle's transaction runs.
        if (cycles % 10 == 0) {
            CString counter;
            counter.Format("Count=%u, Avg MS=%u, Max MS=%u", cycles, sum / cycles, max);
            Show(Update::kSetText, kCounterId, counter);
        }
        DWORD t = 0;
        const int outcome = Transaction(tx, expected, received, t);
        // The line's rest between requests, on this thread, not the window's.
        Sleep(2);
        sum += t;
        max = std::max(max, t);
        // A stop request wins over the result of the transaction just done, which then goes
        // unreported.
        if (m_stop) {
            Log("*** Test Stopped\r\n");
            return false;
        }
        if (outcome != kPass) {
            ReportFailure(outcome, cycles, tx, expected, received, t, sum, max);
            // Continuous mode starts a fresh pass, with its cycle count, sum and maximum at zero.
            if (m_continuous)
                return true;
            Log("*** Test Stopped\r\n");
            return false;
        }
    }
}

int CMultiDropCommTestDlg::Transaction(const std::vector<BYTE>& tx, const std::vector<BYTE>& expected,
                                       std::vector<BYTE>& received, DWORD& replyMs)
{
    // Sized to the full buffer so reads land in place; it is cut to the bytes received before
    // every return but the write failure, which empties it.
    received.assign(kReadBufferSize, 0);
    if (!m_device.WriteBytes(tx.data(), static_cast<int>(tx.size()))) {
        received.clear();
        return kWriteError;
    }
    const DWORD start = timeGetTime();
    int count = 0;
    for (;;) {
        // Non-blocking reads add to what came before; replyMs moves to each chunk's arrival, so it
        // times the last byte received.
        const int got = m_device.ReadBytes(received.data() + count, kReadBufferSize - count, FALSE);
        if (got < 0) {
            received.resize(static_cast<size_t>(count));
            replyMs = ElapsedMs(start);
            return kReadError;
        }
        if (got > 0) {
            count += got;
            replyMs = ElapsedMs(start);
        }
        const size_t n = static_cast<size_t>(count);
        // Done as soon as at least the expected count is in, and extra bytes count as a mismatch:
        // expected 4 with arrivals of 3 then 2 gives a 5-byte mismatch.
        if (n >= expected.size() && n > 0) {
            received.resize(n);
            return n == expected.size() && std::equal(expected.begin(), expected.end(), received.begin()) ? kPass
                                                                                                            : kMismatch;
        }
        const DWORD waited = ElapsedMs(start);
        // Checking waited first keeps kTimeoutMs - waited from wrapping below zero; the remaining
        // time bounds the wait for more input.
        if (waited >= static_cast<DWORD>(kTimeoutMs) || !m_device.WaitForInput(kTimeoutMs - waited)) {
            received.resize(n);
            // A transaction without an answer took the whole wait, not an earlier one's time.
            if (count == 0)
                replyMs = ElapsedMs(start);
            return kTimeout;
        }
    }
}

void CMultiDropCommTestDlg::ReportFailure(int outcome, DWORD cycles, const std::vector<BYTE>& tx,
                                          const std::vector<BYTE>& expected, const std::vector<BYTE>& received,
                                          DWORD replyMs, DWORD sum, DWORD max)
{
    CString counter;
    counter.Format("Count=%u", cycles);
    Show(Update::kSetText, kCounterId, counter);
    // Failures number the log lines across passes, and m_tally, keyed by the received hex, counts
    // how often each wrong answer came; the map lists them in text order.
    ++m_failures;
    const CString txHex = FormatHexBytes(tx.data(), static_cast<int>(tx.size()));
    const CString expectedHex = FormatHexBytes(expected.data(), static_cast<int>(expected.size()));
    const CString receivedHex = FormatHexBytes(received.data(), static_cast<int>(received.size()));
    CString line;
    line.Format("#%03u (%u ms): [TX=%s] Failed after %u cycles- %s\r\nRX Expected:%s(%u bytes) Rx Actual:%s(%u bytes) "
                "(t=%u ms, avg=%u ms, max=%u ms)\r\n",
                m_failures, ElapsedMs(m_testStartMs), txHex.GetString(), cycles, FailureText(outcome),
                expectedHex.GetString(), static_cast<unsigned>(expected.size()), receivedHex.GetString(),
                static_cast<unsigned>(received.size()), replyMs, sum / cycles, max);
    Log(line + "-------------------------\r\n");

    ++m_tally[receivedHex.GetString()];
    CString list = CString("TX=") + txHex + ", RXExpected=" + expectedHex + ":\r\n";
    if (m_tally.empty())
        list += "None\r\n";
    for (const auto& [answer, count] : m_tally) {
        CString entry;
        entry.Format("%s - %d\r\n", answer.c_str(), count);
        list += entry;
    }
    list += "-----------------------------\r\n";
    Show(Update::kSetText, kFailureListId, list);
}

void CMultiDropCommTestDlg::OnClose()
{
    // Setting m_stop first lets the worker end after its current transaction; the window then
    // closes through EndTest when kEnded arrives.
    m_stop = 1;
    SaveSettings();
    if (m_running) {
        // The test's thread closes the window when it has ended.
        m_closePending = true;
        return;
    }
    DestroyWindow();
}

void CMultiDropCommTestDlg::OnDestroy()
{
    // Destroyed while a test runs: its thread must not post to the window any more.
    StopRunning();
    {
        // The worker is joined before the queue is cleared, so nothing it queued survives to reach
        // a destroyed window.
        std::lock_guard<std::mutex> lock(m_updatesLock);
        m_updates.clear();
    }
    CDialog::OnDestroy();
}

// Escape and Cancel take the same path, so a running test defers the close too.
void CMultiDropCommTestDlg::OnCancel() { OnClose(); }
