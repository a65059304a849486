/*
 * Queues posted alerts and later sends each one to a history list, a per-key summary, a popup, the
 * status bar and a CSV log file, as its int switches allow. PostFault stamps the local time, adds
 * the item to m_pending and calls the installed work signal. ProcessPendingFaults drains that
 * queue through ProcessOne unless the manager is paused, then redraws the status bar if a refresh
 * was requested. While a popup is on screen, a mutex-guarded popup key lets PostFault drop the
 * popup flag from repeats of that key. Suppressed keys live both in the summary and in a stored
 * list, which is read and written in one INI section along with the settings.
 */
#include "alerts/FaultManager.h"

#include <vector>

#include "alerts/FaultManagerHost.h"
#include "platform/core/IniFile.h"
#include "platform/core/MessageBox.h"
#include "platform/core/RegularFile.h"
#include "platform/core/SingleLock.h"

namespace {

// The one INI section that LoadSettings, SaveSettings and the suppressed-key load and save all
// read and write.
const char* const kSection = "FAULT MANAGER";
// Default read when SuppressedFaults is absent, so the list then holds one key with this text;
// SaveSuppressedFaults skips that key, so it is never written back.
const char* const kNoKeys = "NONE";

// Pairs an INI key with an int member through a pointer to member, so load and save walk the same
// tables in the same order.
struct IntSetting {
    const char* key;
    int CFaultManager::*member;
};

// In the order the settings are written; the path sits between the switch
// that logs to it and the delete switch.
constexpr IntSetting kIntsBeforePath[] = {
    {"MaxDisplayFaults", &CFaultManager::m_maxDisplayFaults},
    {"ColorCodeFaults", &CFaultManager::m_colorCodeFaults},
    {"EnablePopupFaults", &CFaultManager::m_enablePopupFaults},
    {"SuppressRepeatedPopupFaults", &CFaultManager::m_suppressRepeatedPopupFaults},
    {"EnableStatusBarFaults", &CFaultManager::m_enableStatusBarFaults},
    {"EnableStatusBarFaultSound", &CFaultManager::m_enableStatusBarFaultSound},
    {"EnableFaultFileLogging", &CFaultManager::m_enableFaultFileLogging},
};
// Settings stored after FaultLogFilePath, which LoadSettings and SaveSettings handle by hand
// between the two tables.
constexpr IntSetting kIntsAfterPath[] = {
    {"DeleteLogFileAtStartup", &CFaultManager::m_deleteLogFileAtStartup},
    {"EnableLogFileSizeWarning", &CFaultManager::m_enableLogFileSizeWarning},
    {"MaxLogFileSizeMB", &CFaultManager::m_maxLogFileSizeMB},
};

// Doubled quotes keep a text with quotes one readable field of the CSV line.
CString QuotedForCsv(const CString& text)
{
    // Example: the text He said "hi" becomes He said ""hi"", which LogFault then wraps in quotes.
    CString quoted = text;
    quoted.Replace("\"", "\"\"");
    return quoted;
}

}  // namespace

CFaultManager::CFaultManager() = default;

CFaultManager::~CFaultManager()
{
    // Closes the log FILE handle if one is open, so no stream outlives the manager.
    CloseLogFile();
}

void CFaultManager::PostFault(const CString& key, const CString& text, int level, int flags)
{
    {
        // ShowPopupFor sets and clears m_lastPopupKey around its modal popup under this same
        // mutex; a repeat of the key on screen loses only its popup flag and is still recorded.
        CSingleLock lock(&m_popupKeyMutex, TRUE);
        if (m_lastPopupKey == key)
            flags &= ~kFaultPopup;  // its popup is on screen already
    }
    // The time is taken when the alert is posted, so alerts held in the queue while paused keep
    // the time they were raised.
    SYSTEMTIME now{};
    GetLocalTime(&now);
    // Level and flags are narrowed to BYTE, so only their low eight bits are kept.
    m_pending.AddTail(CFaultItem(static_cast<BYTE>(level), static_cast<BYTE>(flags), key, text, now));
    // With no signal installed, the item waits until something calls ProcessPendingFaults.
    SignalWork();
}

void CFaultManager::SetWorkSignal(std::function<void()> signal)
{
    // Shares a mutex with SignalWork, so the callback cannot be replaced while it is being called.
    CSingleLock lock(&m_signalMutex, TRUE);
    m_workSignal = std::move(signal);
}

void CFaultManager::SignalWork()
{
    CSingleLock lock(&m_signalMutex, TRUE);
    if (m_workSignal)
        m_workSignal();
}

// Ignores m_paused, so while paused with items queued this stays true even though processing does
// nothing.
bool CFaultManager::HasWork() { return m_pending.GetCount() > 0 || m_statusRefresh; }

void CFaultManager::RequestStatusRefresh()
{
    m_statusRefresh = 1;
    SignalWork();
}

void CFaultManager::ProcessPendingFaults()
{
    // While paused, items and any status-bar refresh request stay pending.
    if (m_paused)
        return;
    CFaultItem item;
    // Pops until the queue is empty, so items posted during processing, such as a log-open
    // failure, are handled in the same pass.
    while (m_pending.PopHead(item))
        ProcessOne(item);
    if (m_statusRefresh)
        RefreshStatusBar();
}

void CFaultManager::ProcessOne(const CFaultItem& item)
{
    const int id = m_history.AddItem(item, m_maxDisplayFaults);
    m_summary.AddOrUpdate(item, id);
    // A key from the stored list that the summary has not marked yet, as on its first alert after
    // loading, is marked here before the popup check and so gets no popup.
    if (!m_summary.IsSuppressed(item.m_key) && m_suppressedKeys.Find(item.m_key))
        m_summary.SetSuppressed(item.m_key, 1);
    if (m_enablePopupFaults && (item.m_flags & kFaultPopup) && !m_summary.IsSuppressed(item.m_key))
        ShowPopupFor(item);
    // While the Alert Log window is visible the status bar is skipped, because the user can see
    // the list.
    const bool logWindowShown = m_dialog.GetSafeHwnd() && m_dialog.IsWindowVisible();
    if (m_enableStatusBarFaults && (item.m_flags & kFaultStatusBar) && !logWindowShown)
        QueueForStatusBar(item);
    if (m_enableFaultFileLogging)
        LogFault(item);
}

void CFaultManager::ShowPopupFor(const CFaultItem& item)
{
    {
        // Setting the key before the modal popup makes PostFault strip the popup flag from repeats
        // of this key until the popup closes.
        CSingleLock lock(&m_popupKeyMutex, TRUE);
        m_lastPopupKey = item.m_key;
    }
    // A nonzero answer means the suppress box was ticked, so the key is marked in the summary and
    // added to the stored list.
    if (ShowPopup(item.m_level, item.m_text))
        MarkSuppressed(item.m_key);
    CSingleLock lock(&m_popupKeyMutex, TRUE);
    m_lastPopupKey.Empty();
}

void CFaultManager::QueueForStatusBar(const CFaultItem& item)
{
    // m_sameKey makes the next RefreshStatusBar skip its beep when the same key arrives twice in a
    // row.
    if (item.m_key == m_lastStatusKey)
        m_sameKey = 1;
    else
        m_lastStatusKey = item.m_key;
    m_statusList.AddTail(item, 1);
    m_statusRefresh = 1;
    m_alertShown = 1;
}

void CFaultManager::RefreshStatusBar()
{
    CFaultItem shown;
    const bool haveAlert = m_statusList.PopHead(shown) != 0;
    CString text;
    if (haveAlert) {
        // Example: "[12:34:56.789](3):Could not open serial port.", where 3 is the history's count
        // of unacknowledged entries.
        text.Format("[%s](%u):%s", FormatFaultTime(shown.m_time).GetString(),
                    static_cast<unsigned>(m_history.CountUnacknowledged()), shown.m_text.GetString());
    } else {
        // With nothing queued, the bar reads "No new alerts", or stays blank while status-bar
        // alerts are off.
        text = m_enableStatusBarFaults ? "No new alerts" : "";
        m_alertShown = 0;
    }
    // Beeps only for a shown alert whose key differs from the previous one; m_sameKey is then
    // cleared for the next refresh.
    if (m_enableStatusBarFaultSound && haveAlert && !m_sameKey && m_host)
        m_host->Beep();
    m_sameKey = 0;
    SetStatusText(text);
    m_statusRefresh = 0;
}

int CFaultManager::ShowPopup(int level, const CString& text)
{
    // An installed answerer replaces the modal dialog, and its return value counts as the suppress
    // answer.
    if (m_popupAnswerer)
        return m_popupAnswerer(level, text, m_suppressRepeatedPopupFaults);
    m_popup.m_level = level;
    m_popup.m_text = text;
    // The popup's suppress box starts from the setting, and its state after DoModal is returned,
    // nonzero meaning "suppress this key".
    m_popup.m_suppress = m_suppressRepeatedPopupFaults;
    m_popup.DoModal();
    return m_popup.m_suppress;
}

void CFaultManager::SetStatusText(const CString& text)
{
    if (m_host)
        m_host->SetStatusText(text);
}

void CFaultManager::EmptyLists()
{
    // Leaves the pending queue and the stored suppressed list untouched.
    m_summary.Clear();
    m_history.Clear();
    m_statusList.RemoveAll();
}

void CFaultManager::Reset()
{
    // A failed open posts an OPEN_FAULT_LOG_FILE alert to the queue, which EmptyLists does not
    // clear, so that alert survives the reset.
    if (m_enableFaultFileLogging)
        OpenLogFile();
    EmptyLists();
    RequestStatusRefresh();
    m_sameKey = 0;
    m_lastStatusKey.Empty();
    m_dialog.SetManager(this);
}

void CFaultManager::ClearAll()
{
    EmptyLists();
    RequestStatusRefresh();
    m_dialog.RebuildList();
}

// ---- acknowledgement, removal, suppression

void CFaultManager::SetLogItemAcknowledged(int id, int value)
{
    CFaultLogItem* entry = m_history.FindById(id);
    if (entry && entry->m_acknowledged != value) {
        // m_changed is set only when the value really changes.
        entry->m_changed = 1;
        entry->m_acknowledged = value;
    }
}

void CFaultManager::SetKeyAcknowledged(const CString& key, int value)
{
    for (CFaultLogItem& entry : m_history) {
        if (entry.m_key == key && entry.m_acknowledged != value) {
            entry.m_changed = 1;
            entry.m_acknowledged = value;
        }
    }
    // The summary row follows the key's history entries and is always marked changed.
    if (CConsolidatedFaultItem* item = m_summary.Find(key)) {
        item->m_summaryAcknowledged = value;
        item->m_changed = 1;
    }
}

void CFaultManager::SetSummaryItemAcknowledged(int id, int value)
{
    if (const CConsolidatedFaultItem* item = m_summary.FindById(id)) {
        // The key is copied before SetKeyAcknowledged walks the history and summary with it.
        const CString key = item->m_key;
        SetKeyAcknowledged(key, value);
    }
}

void CFaultManager::RemoveLogItem(int id, int onlyIfAcknowledged)
{
    const CFaultLogItem* entry = m_history.FindById(id);
    if (!entry || (onlyIfAcknowledged && !entry->m_acknowledged))
        return;
    // Release reads the key from the entry, so it must run before RemoveById deletes that entry.
    m_summary.Release(entry->m_key);
    m_history.RemoveById(id);
}

void CFaultManager::RemoveSummaryItem(const CString& keyToRemove, int onlyIfAcknowledged)
{
    const CString key = keyToRemove;  // the caller's text may live in the item removed
    const CConsolidatedFaultItem* item = m_summary.Find(key);
    if (!item || (onlyIfAcknowledged && !item->m_summaryAcknowledged))
        return;
    m_summary.Remove(key);
    // Ids are collected first and removed afterwards, so the history is not changed while it is
    // being iterated.
    std::vector<int> ids;
    for (const CFaultLogItem& entry : m_history) {
        if (entry.m_key == key)
            ids.push_back(entry.m_id);
    }
    for (int id : ids)
        m_history.RemoveById(id);
}

void CFaultManager::ResetSuppressed()
{
    for (CConsolidatedFaultItem& item : m_summary)
        item.m_suppressed = 0;
    // Else a key reset here is suppressed again by the stored list at its next alert.
    m_suppressedKeys.RemoveAll();
}

void CFaultManager::SuppressKey(const CString& key)
{
    // Goes through MarkSuppressed, the same path a ticked popup box takes.
    MarkSuppressed(key);
}

void CFaultManager::MarkSuppressed(const CString& key)
{
    m_summary.SetSuppressed(key, 1);
    // The stored list keeps each key only once.
    if (!m_suppressedKeys.Find(key))
        m_suppressedKeys.AddTail(key);
}

// ---- levels and times

// Blue, amber and red (0x00BBGGRR) as text on the alert log's white rows: deep enough to read
// there, as a bright yellow or red would not be.
void CFaultManager::GetFaultLevelInfo(int level, CString& name, COLORREF& color)
{
    switch (level) {
    case 1:
        name = "Message";
        color = 0xC42020;
        break;
    case 2:
        name = "Warning";
        color = 0x0060A0;
        break;
    case 3:
    case 4:
    case 5:
        name = "Alert";
        color = 0x0000C0;
        break;
    // Levels 3, 4 and 5 all show as "Alert"; any other level shows as "<Unknown level>" in black.
    default:
        name = "<Unknown level>";
        color = 0;
        break;
    }
}

CString CFaultManager::FormatFaultTime(const SYSTEMTIME& time)
{
    CString text;
    // Example: 9:05:03 and 7 ms gives "09:05:03.007"; no date is included.
    text.Format("%02u:%02u:%02u.%03u", static_cast<unsigned>(time.wHour), static_cast<unsigned>(time.wMinute),
                static_cast<unsigned>(time.wSecond), static_cast<unsigned>(time.wMilliseconds));
    return text;
}

// ---- settings

int CFaultManager::LoadSettings(const CString& path)
{
    // The member's current value serves as the default, so a missing key leaves it unchanged.
    for (const IntSetting& setting : kIntsBeforePath)
        this->*setting.member = static_cast<int>(GetPrivateProfileInt(kSection, setting.key, this->*setting.member, path));
    // Paths of 260 characters or more come back truncated to 259 characters.
    char buffer[260] = {};
    GetPrivateProfileString(kSection, "FaultLogFilePath", "", buffer, sizeof buffer, path);
    m_faultLogFilePath = buffer;
    for (const IntSetting& setting : kIntsAfterPath)
        this->*setting.member = static_cast<int>(GetPrivateProfileInt(kSection, setting.key, this->*setting.member, path));
    return 1;
}

int CFaultManager::SaveSettings(const CString& path)
{
    BOOL result = TRUE;
    const auto writeInt = [&](const IntSetting& setting) {
        CString value;
        value.Format("%d", this->*setting.member);
        result = WritePrivateProfileString(kSection, setting.key, value, path);
    };
    for (const IntSetting& setting : kIntsBeforePath)
        writeInt(setting);
    result = WritePrivateProfileString(kSection, "FaultLogFilePath", m_faultLogFilePath, path);
    for (const IntSetting& setting : kIntsAfterPath)
        writeInt(setting);
    return result;
}

int CFaultManager::LoadSuppressedFaults(const CString& path)
{
    char buffer[1000] = {};
    // A zero-length read, which happens when the key is present but empty, returns 0 and keeps the
    // current list.
    if (GetPrivateProfileString(kSection, "SuppressedFaults", kNoKeys, buffer, sizeof buffer, path) == 0)
        return 0;
    const CString text = buffer;
    m_suppressedKeys.RemoveAll();
    int start = 0;
    // Tokenize sets start to -1 once no token remains, which ends the loop; "A|B|" yields A and B.
    for (CString key = text.Tokenize("|", start); start >= 0; key = text.Tokenize("|", start))
        m_suppressedKeys.AddTail(key);
    return 1;
}

int CFaultManager::SaveSuppressedFaults(const CString& path)
{
    CString text;
    // Keys A and B are saved as "A|B|"; an empty list is saved as an empty value.
    for (const CString& key : m_suppressedKeys) {
        if (key != kNoKeys)
            text += key + "|";
    }
    return WritePrivateProfileString(kSection, "SuppressedFaults", text, path);
}

// ---- log file

int CFaultManager::OpenLogFile()
{
    CloseLogFile();
    CRegularFile::Refusal why;
    // With an empty path nothing is opened and why stays None, so the posted message gives no
    // reason.
    if (!m_faultLogFilePath.IsEmpty())
        m_logFile = CRegularFile::OpenLog(m_faultLogFilePath, m_deleteLogFileAtStartup != 0, why);
    if (!m_logFile) {
        const CString reason = why.fault == CRegularFile::Fault::None
                                   ? CString()
                                   : ": " + CRegularFile::Describe(m_faultLogFilePath, why, "an alert log");
        // The failure goes through the queue as a level-2 alert with the popup flag.
        PostFault("OPEN_FAULT_LOG_FILE", "Could not open alert log file" + reason, 2, kFaultPopup);
        return 0;
    }
    return 1;
}

void CFaultManager::CloseLogFile()
{
    if (m_logFile) {
        std::fclose(m_logFile);
        m_logFile = nullptr;
    }
}

int CFaultManager::LogFault(const CFaultItem& item)
{
    if (!m_logFile)
        return 0;
    if (m_enableLogFileSizeWarning && !m_sizeWarningGiven) {
        // A megabyte is counted as 1,000,000 bytes: 3 gives a 3,000,000-byte limit, checked
        // against the file position before each line is written.
        const long long limit = static_cast<long long>(m_maxLogFileSizeMB) * 1000000LL;
        if (static_cast<long long>(std::ftell(m_logFile)) > limit) {
            // Set before the box is shown, so the warning is given once.
            m_sizeWarningGiven = 1;
            CString text;
            text.Format("WARNING: Alert log file has exceeded %dMB.", m_maxLogFileSizeMB);
            if (m_host)
                m_host->MessageBox(text, MB_OK);
        }
    }
    CString level;
    COLORREF color = 0;
    // Only the level name is used here; the colour is ignored.
    GetFaultLevelInfo(item.m_level, level, color);
    // Text mode of the original platform: lines end in CR LF.
    const int written = std::fprintf(m_logFile, "%s, \"%s\", \"%s\"\r\n", FormatFaultTime(item.m_time).GetString(),
                                     QuotedForCsv(item.m_text).GetString(), level.GetString());
    // Flushes after every line; returns 1 only if both the write and the flush succeed.
    return written > 0 && std::fflush(m_logFile) == 0 ? 1 : 0;
}
