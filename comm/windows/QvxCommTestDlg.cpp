/*
 * Runs an engineering window that turns button clicks into single reads, writes, combined reads,
 * an IB command and raw byte blocks, then writes each reply into a running text log. Each send
 * path reads its edit box, upper-cases the mnemonic, stamps the send time with RecordSendTime and
 * hands the request either to the base class's query methods or directly to the communication
 * manager. Replies arrive through OnStatusResponse, which appends one or two lines to m_log.
 * ShowLog then copies the whole log into the edit and moves the caret to its end. The manager
 * pointer is process-wide, so every window of this class shares the one that SetCommManager
 * stored.
 */
#include "comm/windows/QvxCommTestDlg.h"

#include <atomic>
#include <climits>
#include <chrono>
#include <cmath>
#include <ctime>
#include <vector>

#include "comm/link/CommAppServices.h"
#include "comm/link/CommManager.h"
#include "comm/protocol/AmpCommand.h"
#include "distribution/AmpQryCmdFromGui.h"
#include "distribution/AmpResponseToGui.h"
#include "foundation/TextHelpers.h"
#include "platform/core/TypedNumber.h"
#include "platform/ui/Edit.h"
#include "platform/ui/MsgBox.h"

IMPLEMENT_DYNCREATE(CQvxCommTestDlg, CGuiUpdateDlg)

BEGIN_MESSAGE_MAP(CQvxCommTestDlg, CGuiUpdateDlg)
    ON_BN_CLICKED(CQvxCommTestDlg::kSendBlockId, &CQvxCommTestDlg::OnSendBlock)
    ON_BN_CLICKED(CQvxCommTestDlg::kGetId, &CQvxCommTestDlg::OnGet)
    ON_BN_CLICKED(CQvxCommTestDlg::kSetId, &CQvxCommTestDlg::OnSet)
    ON_BN_CLICKED(CQvxCommTestDlg::kSendComboId, &CQvxCommTestDlg::OnSendCombo)
    ON_BN_CLICKED(CQvxCommTestDlg::kGetFromAddressId, &CQvxCommTestDlg::OnGetFromAddress)
    ON_BN_CLICKED(CQvxCommTestDlg::kIbTestId, &CQvxCommTestDlg::OnIbTest)
    ON_BN_CLICKED(CQvxCommTestDlg::kClearId, &CQvxCommTestDlg::OnClear)
END_MESSAGE_MAP()

namespace {

// Shared by all windows of this class. Each user reads it once into a local before testing it, so
// the test and the use see the same pointer.
std::atomic<CCommManager*> g_manager{nullptr};
// The block text is cut to this many characters. At two hex digits a byte that is at most 1249
// whole bytes, which fits the 1250-byte buffer OnSendBlock allocates.
constexpr int kMaxBlockText = 2499;
// Passed as the time argument of every one-shot query this window sends.
constexpr WORD kOneShotTime = 200;

// Reads the low one or two bytes as a signed number. For example, width 1 with 0xFF gives -1, and
// width 2 with 0x8000 gives -32768. Any other width returns the value unchanged.
LONG SignExtend(LONG value, int width)
{
    if (width == 1)
        return static_cast<int8_t>(value & 0xFF);
    if (width == 2)
        return static_cast<int16_t>(value & 0xFFFF);
    return value;
}

}  // namespace

CQvxCommTestDlg::CQvxCommTestDlg() : CGuiUpdateDlg(IDD) {}

void CQvxCommTestDlg::SetCommManager(CCommManager* manager) { g_manager = manager; }
CCommManager* CQvxCommTestDlg::GetCommManager() { return g_manager; }

BOOL CQvxCommTestDlg::OnInitDialog()
{
    CGuiUpdateDlg::OnInitDialog();
    SetDlgItemText(kAddressEditId, "0");
    return TRUE;
}

int CQvxCommTestDlg::PrepareQueries()
{
    if (CCommManager* manager = g_manager)
        SetDlgItemText(kLinkTextId, manager->GetPortName());
    return 1;
}

void CQvxCommTestDlg::RecordSendTime()
{
    CCommAppServices* app = CCommAppServices::Get();
    // The application's global clock in whole milliseconds, or 0 when no services object exists.
    // This is the number logged as "time Sent".
    m_timeSent = app ? static_cast<int>(app->GetGlobalSeconds() * 1000.0) : 0;
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    m_sentHour = local.tm_hour;
    m_sentMinute = local.tm_min;
    m_sentSecond = local.tm_sec;
    // The millisecond part is the epoch count modulo 1000. For example, a count ending in
    // ...123456 gives 456. The hour, minute and second come from local time.
    m_sentMillisecond =
        static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
}

bool CQvxCommTestDlg::SplitMnemonicValue(const CString& text, const char* characters, CString& mnemonic, LONG& value)
{
    const int at = text.FindOneOf(characters);
    // With no split character, the whole text is the mnemonic and the value is 0, and this counts
    // as success: "EN" gives "EN" and 0.
    if (at < 0) {
        mnemonic = text;
        value = 0;
        return true;
    }
    // The value text starts at the split character itself, so a leading space or minus sign
    // reaches ReadTypedInteger. "CS -5" splits at the space and reads " -5" as -5.
    mnemonic = text.Left(at);
    // The value is the rest as typed: "GVP 15x" is refused, not written as 15.
    long long typed = 0;
    // Reads into long long first, so a number outside LONG's range is refused rather than
    // truncated. On refusal the mnemonic is already set but value keeps whatever the caller
    // passed.
    if (!ReadTypedInteger(text.Mid(at), typed) || typed < LONG_MIN || typed > LONG_MAX)
        return false;
    value = static_cast<LONG>(typed);
    return true;
}

void CQvxCommTestDlg::LogNotANumber(const CString& text)
{
    m_log += "ERROR: " + NotANumberText("Set", text) + "\r\n";
    ShowLog();
}

void CQvxCommTestDlg::OnSendBlock()
{
    CString text;
    GetDlgItemText(kBlockEditId, text);
    if (text.GetLength() > kMaxBlockText)
        text = text.Left(kMaxBlockText);
    std::vector<BYTE> bytes(static_cast<size_t>(kMaxBlockText / 2 + 1));
    // The return value is the number of bytes decoded. Anything below 1, for example from "zz" or
    // empty text, means nothing usable.
    const int count = HexToBytes(text, static_cast<int>(bytes.size()), bytes.data());
    CCommManager* manager = g_manager;
    // Bad hex is logged even with no manager. A valid block is dropped without a word when there
    // is no manager or the link state is not 1.
    if (count < 1) {
        m_log += "ERROR: The outgoing block is not hexadecimal text.\r\n";
        ShowLog();
        return;
    }
    if (!manager || CCommManager::GetLinkState() != 1)
        return;
    RecordSendTime();
    manager->AddRawBlock(bytes.data(), count);
}

void CQvxCommTestDlg::OnGet()
{
    CString text;
    GetDlgItemText(kMnemonicEditId, text);
    if (text.IsEmpty())
        return;
    text.MakeUpper();
    RecordSendTime();
    SendQuery(static_cast<BYTE>(GetDrive()), static_cast<WORD>(MnemonicToCode(text)), kOneShotTime, kQryOneShot);
}

void CQvxCommTestDlg::OnSet()
{
    CString text;
    GetDlgItemText(kSetEditId, text);
    // A single character, or an empty box, sends nothing.
    if (text.GetLength() <= 1)
        return;
    text.MakeUpper();
    CString mnemonic;
    LONG value = 0;
    // A minus sign is in the split set here, so "CS-5" splits into "CS" and -5.
    if (!SplitMnemonicValue(text, "-0123456789 ", mnemonic, value)) {
        LogNotANumber(text);
        return;
    }
    // Kept so that an error reply can print the value that was attempted.
    m_setValue = value;
    RecordSendTime();
    SendCommand(static_cast<BYTE>(GetDrive()), static_cast<WORD>(MnemonicToCode(mnemonic)), m_setValue);
}

void CQvxCommTestDlg::OnSendCombo()
{
    CString read, sub;
    GetDlgItemText(kMnemonicEditId, read);
    GetDlgItemText(kSetEditId, sub);
    if (read.IsEmpty() || sub.IsEmpty())
        return;
    read.MakeUpper();
    sub.MakeUpper();
    CString subMnemonic;
    LONG subValue = 0;
    // Unlike Set, the split set has no minus sign, so "VRM-2" gives mnemonic "VRM-" and value 2.
    if (!SplitMnemonicValue(sub, "0123456789 ", subMnemonic, subValue)) {
        LogNotANumber(sub);
        return;
    }
    RecordSendTime();
    SendQueryWithArgument(static_cast<BYTE>(GetDrive()), static_cast<WORD>(MnemonicToCode(read)),
                          static_cast<WORD>(MnemonicToCode(subMnemonic)), static_cast<WORD>(subValue), kOneShotTime,
                          kQryOneShot);
}

void CQvxCommTestDlg::OnGetFromAddress()
{
    BOOL translated = FALSE;
    const int address = static_cast<int>(GetDlgItemInt(kAddressEditId, &translated, TRUE));
    // The range 0 to 25 is checked before the mnemonic is read. An out-of-range address shows the
    // box even when the mnemonic box is empty.
    if (!translated || address < 0 || address > 25) {
        AfxMessageBox("Please enter an integer between 0 and 25.", MB_OK);
        return;
    }
    m_address = address;
    CString text;
    GetDlgItemText(kMnemonicEditId, text);
    if (text.IsEmpty())
        return;
    text.MakeUpper();
    RecordSendTime();
    SendQuery(static_cast<BYTE>(m_address), static_cast<WORD>(MnemonicToCode(text)), kOneShotTime, kQryOneShot);
}

void CQvxCommTestDlg::OnIbTest()
{
    CAmpQryCmdFromGui query;
    query.m_address = static_cast<BYTE>(GetDrive());
    query.m_code = kCodeIB;
    // The IB request carries 1 in its first value slot, is flagged as a command and sends its
    // reply to this window.
    query.SetValue(0, 1);
    query.m_flags = kQryCommand;
    query.m_time = kCommandTimeHint;
    query.m_receiver = this;
    RecordSendTime();
    SubmitQuery(query);
}

void CQvxCommTestDlg::OnClear()
{
    m_log.Empty();
    SetDlgItemText(kLogEditId, "");
}

void CQvxCommTestDlg::OnStatusResponse(const CAmpResponseToGui& response)
{
    CGuiUpdateDlg::OnStatusResponse(response);
    const CString mnemonic = CodeToMnemonic(response.m_code);
    if (response.m_error) {
        // The failed value printed is m_setValue, the value of the last Set, whichever request
        // this reply answers.
        m_log.AppendFormat("ERROR: Failed to set %s %d", mnemonic.GetString(), static_cast<int>(m_setValue));
    } else {
        // The signed value is printed twice, once as param and once as value.
        const LONG value = SignExtend(response.m_value, response.m_width);
        // The reply time is kept in seconds; the log shows whole milliseconds.
        const int replyMs = static_cast<int>(std::lround(response.m_replyTime * 1000.0));
        m_log.AppendFormat(
            "Cmd = %s; adr = %d; param = %d; time Sent = %d; value = %d; KVtimeStamp = %d; CMtimeStamp = %d \r\n",
            mnemonic.GetString(), static_cast<int>(response.m_address), static_cast<int>(value), m_timeSent,
            static_cast<int>(value), static_cast<int>(response.m_timeStamp), replyMs);
    }
    m_log.AppendFormat("System time Sent %d:%d:%d:%d \r\n", m_sentHour, m_sentMinute, m_sentSecond,
                       m_sentMillisecond);
    ShowLog();
}

void CQvxCommTestDlg::ShowLog()
{
    SetDlgItemText(kLogEditId, m_log);
    if (auto* log = static_cast<CEdit*>(GetDlgItem(kLogEditId))) {
        const int end = m_log.GetLength();
        // Putting the caret after the last character scrolls the edit to the newest line.
        log->SetSel(end, end);
    }
}
