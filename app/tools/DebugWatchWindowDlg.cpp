/*
 * Collects named watch values, named stopwatches and log lines from any thread and shows them in a
 * dialog with a two-column list and a message pane. Writers only change member containers, each
 * under its own lock: RowOf gives each new name the next row number and queues it, SetRowValue
 * stores values by row, and AddMessage appends to a capped text buffer and the log file. A 100 ms
 * timer runs only while the window is shown. Each tick drains the queued names, copies the values
 * and moves the buffered text into the pane. Messages are dropped until Show has displayed the
 * window once.
 */
#include "DebugWatchWindowDlg.h"

#include <algorithm>
#include <utility>

#include "platform/core/RegularFile.h"
#include "platform/core/SingleLock.h"
#include "resources/ids/DebugWatchIds.h"

BEGIN_MESSAGE_MAP(CDebugWatchWindowDlg, CDialog)
    ON_WM_TIMER()
END_MESSAGE_MAP()

namespace {
// Only '\n' bytes count, so "a\r\nb\r\n" gives 2 and a lone '\r' is no line end here.
int CountLines(const CString& text) { return static_cast<int>(std::count(text.GetString(), text.GetString() + text.GetLength(), '\n')); }

// The position after the n-th line end, or the length when there are fewer.
int AfterLines(const CString& text, int lines)
{
    int at = 0;
    while (lines-- > 0) {
        const int end = text.Find('\n', at);
        if (end < 0)
            return text.GetLength();
        at = end + 1;
    }
    return at;
}
}  // namespace

CDebugWatchWindowDlg::CDebugWatchWindowDlg() : CDialog(IDD_DEBUG_WATCH) {}

CDebugWatchWindowDlg::~CDebugWatchWindowDlg()
{
    if (GetSafeHwnd())
        DestroyWindow();
    // A log still open when the object ends is closed here under its lock.
    CloseLogFile();
}

int CDebugWatchWindowDlg::RowOf(const char* name)
{
    // Rows are numbered by first sighting: the first name gets 0, the next new name 1, and so on.
    // A repeated name returns its row and is not queued again. m_rowsLock is still held while the
    // name is queued, so names enter m_pendingNames in row order.
    CSingleLock lock(&m_rowsLock, TRUE);
    const auto known = m_rows.find(std::string_view(name));
    if (known != m_rows.end())
        return known->second;
    const int row = static_cast<int>(m_rows.size());
    m_rows.emplace(name, row);
    // Locks are taken as rows then pending. RefreshList takes the pending lock alone, so the two
    // are never waited on in reverse order.
    CSingleLock pending(&m_pendingLock, TRUE);
    m_pendingNames.emplace_back(name);
    return row;
}

void CDebugWatchWindowDlg::SetRowValue(int row, double value)
{
    CSingleLock lock(&m_valuesLock, TRUE);
    // The vector grows on demand and fills gaps with 0.0. Setting row 5 on an empty vector makes
    // six entries, and only the last is set.
    if (static_cast<int>(m_values.size()) <= row)
        m_values.resize(static_cast<size_t>(row) + 1, 0.0);
    m_values[static_cast<size_t>(row)] = value;
}

void CDebugWatchWindowDlg::SetWatchValue(const char* name, double value) { SetRowValue(RowOf(name), value); }

CHPTimer& CDebugWatchWindowDlg::FindOrMakeStopwatch(const char* name)
{
    // Callers hold m_stopwatchLock; this helper takes no lock of its own.
    const auto known = m_stopwatches.find(std::string_view(name));
    if (known != m_stopwatches.end())
        return *known->second;
    auto stopwatch = std::make_unique<CHPTimer>();
    // A new stopwatch starts at once, so a first LapTimer for an unknown name reports only the
    // time since this call.
    stopwatch->Restart();
    return *m_stopwatches.emplace(name, std::move(stopwatch)).first->second;
}

void CDebugWatchWindowDlg::StartTimer(const char* name)
{
    CSingleLock lock(&m_stopwatchLock, TRUE);
    FindOrMakeStopwatch(name).Restart();
}

double CDebugWatchWindowDlg::LapTimer(const char* name)
{
    CSingleLock lock(&m_stopwatchLock, TRUE);
    CHPTimer& stopwatch = FindOrMakeStopwatch(name);
    const double seconds = stopwatch.GetElapsedSeconds();
    // The lap is also published as a watch value under the same name. This takes the row, pending
    // and values locks while the stopwatch lock is held.
    SetWatchValue(name, seconds);
    stopwatch.Restart();
    return seconds;
}

double CDebugWatchWindowDlg::ReadTimer(const char* name)
{
    CSingleLock lock(&m_stopwatchLock, TRUE);
    auto found = m_stopwatches.find(std::string_view(name));
    // An unknown name yields 0.0 and creates neither a stopwatch nor a watch row.
    if (found == m_stopwatches.end())
        return 0.0;
    const double seconds = found->second->GetElapsedSeconds();
    SetWatchValue(name, seconds);
    return seconds;
}

void CDebugWatchWindowDlg::AddMessage(const char* text)
{
    // Nothing is logged before the first show; the flag, not the window, says so,
    // so a writer never looks at a window another thread may be destroying.
    if (!HasBeenShown() || !text)
        return;
    CString line = text;
    // Callers that end their text with a line end still get one line end.
    line.TrimRight("\r\n");
    line += "\r\n";
    {
        CSingleLock lock(&m_bufferLock, TRUE);
        m_buffer += line;
        // Line ends inside the text count too, so a message with one embedded line end adds 2.
        m_bufferLines += CountLines(line);
        TrimBuffer();
    }
    // The file is written after the buffer lock is released, so file output does not hold up the
    // timer's drain. Each line is flushed, so the file holds every message written so far.
    CSingleLock lock(&m_fileLock, TRUE);
    if (m_logFile) {
        std::fputs(line, m_logFile);
        std::fflush(m_logFile);
    }
}

void CDebugWatchWindowDlg::TrimBuffer()
{
    // A hidden window takes nothing from the buffer, so it is trimmed as the view is.
    if (m_bufferLines <= kTrimAboveLines)
        return;
    m_buffer = m_buffer.Mid(AfterLines(m_buffer, m_bufferLines - kKeepLines));
    m_bufferLines = kKeepLines;
}

BOOL CDebugWatchWindowDlg::OpenLogFile(const char* path)
{
    CSingleLock lock(&m_fileLock, TRUE);
    CRegularFile::Refusal why;
    // Only the first successful open takes effect. Later calls return TRUE without using the new
    // path, and the refusal reason is not passed on.
    if (!m_logFile)
        m_logFile = CRegularFile::OpenLog(path, true, why);
    return m_logFile != nullptr;
}

void CDebugWatchWindowDlg::CloseLogFile()
{
    CSingleLock lock(&m_fileLock, TRUE);
    if (m_logFile)
        std::fclose(m_logFile);
    m_logFile = nullptr;
}

void CDebugWatchWindowDlg::Show(CWnd* parent, int show)
{
    if (!GetSafeHwnd()) {
        // Hiding a window that was never created does nothing. A failed Create leaves the object
        // without a window.
        if (!show || !Create(IDD_DEBUG_WATCH, parent))
            return;
    }
    if (show) {
        // The flag is set before the window appears, with release order so AddMessage on other
        // threads sees it through its acquire load.
        m_shownOnce.store(true, std::memory_order_release);
        ShowWindow(SW_SHOW);
        // While hidden there are no ticks, so the buffer keeps collecting, capped by TrimBuffer.
        SetTimer(kRefreshTimer, 100);
    } else {
        KillTimer(kRefreshTimer);
        ShowWindow(SW_HIDE);
    }
}

bool CDebugWatchWindowDlg::IsShown() const { return GetSafeHwnd() && IsWindowVisible(); }

// Visibility decides, so a created but hidden window is shown again.
void CDebugWatchWindowDlg::Toggle(CWnd* parent) { Show(parent, IsShown() ? 0 : 1); }

BOOL CDebugWatchWindowDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_list.SubclassDlgItem(IDC_DEBUG_WATCH_LIST, this);
    m_messages.SubclassDlgItem(IDC_DEBUG_WATCH_MESSAGES, this);
    m_list.SetExtendedStyle(0x21);
    CRect client;
    m_list.GetClientRect(&client);
    m_list.InsertColumn(0, "Watch", LVCFMT_LEFT, client.Width() / 2);
    m_list.InsertColumn(1, "Value", LVCFMT_LEFT, client.Width() / 2);
    return TRUE;
}

void CDebugWatchWindowDlg::OnTimer(UINT_PTR id)
{
    if (id == kRefreshTimer)
        Refresh();
}

void CDebugWatchWindowDlg::Refresh()
{
    RefreshList();
    ShowMessages();
}

void CDebugWatchWindowDlg::RefreshList()
{
    if (!m_list.GetSafeHwnd())
        return;
    bool added = false;
    {
        CSingleLock lock(&m_pendingLock, TRUE);
        // Names are appended in queue order, which is row order, so list item i is row i.
        for (const CString& name : m_pendingNames)
            m_list.InsertItem(m_list.GetItemCount(), name);
        added = !m_pendingNames.empty();
        m_pendingNames.clear();
    }
    if (added)
        FitColumns();
    std::vector<double> values;
    {
        CSingleLock lock(&m_valuesLock, TRUE);
        // The values are copied under the lock, so the slower list updates run without blocking
        // writers.
        values = m_values;
    }
    // Either side can be ahead of the other for a moment. Only rows present in both are written;
    // the rest are written on a later tick.
    const int rows = std::min(static_cast<int>(values.size()), m_list.GetItemCount());
    for (int row = 0; row < rows; ++row) {
        CString text;
        // "%f" gives six decimals, so 0.25 shows as 0.250000.
        text.Format("%f", values[static_cast<size_t>(row)]);
        m_list.SetItemText(row, 1, text);
    }
}

void CDebugWatchWindowDlg::FitColumns()
{
    CRect client;
    m_list.GetClientRect(&client);
    m_list.SetColumnWidth(0, client.Width() / 2);
    // The second column takes the remainder, so a width of 301 pixels splits into 150 and 151.
    m_list.SetColumnWidth(1, client.Width() - client.Width() / 2);
}

CString CDebugWatchWindowDlg::GetPendingMessages()
{
    CSingleLock lock(&m_bufferLock, TRUE);
    // The text is taken and the count zeroed under one lock, so m_bufferLines keeps matching
    // m_buffer for TrimBuffer.
    CString text = m_buffer;
    m_buffer.Empty();
    m_bufferLines = 0;
    return text;
}

void CDebugWatchWindowDlg::ShowMessages()
{
    if (!m_messages.GetSafeHwnd())
        return;
    const CString text = GetPendingMessages();
    // The pane is cut with the same limits as the buffer. At 2100 lines its first 766 lines are
    // dropped, leaving 1334.
    if (m_messages.GetLineCount() > kTrimAboveLines) {
        CString all;
        m_messages.GetWindowText(all);
        m_messages.SetWindowText(all.Mid(AfterLines(all, m_messages.GetLineCount() - kKeepLines)));
    }
    if (text.IsEmpty())
        return;
    // The caret is put at the end so ReplaceSel appends rather than replacing whatever the user
    // selected.
    const long end = m_messages.GetTextLength();
    m_messages.SetSel(end, end);
    m_messages.ReplaceSel(text);
    // Scrolling by the whole line count brings the last lines into view.
    m_messages.LineScroll(m_messages.GetLineCount());
}

int CDebugWatchWindowDlg::GetRowCount() const { return m_list.GetSafeHwnd() ? m_list.GetItemCount() : 0; }

CString CDebugWatchWindowDlg::GetRowName(int row) const { return m_list.GetItemText(row, 0); }

CString CDebugWatchWindowDlg::GetRowValue(int row) const { return m_list.GetItemText(row, 1); }

CString CDebugWatchWindowDlg::GetMessagesText() const
{
    CString text;
    // A pane that was never created reads as empty text.
    if (m_messages.GetSafeHwnd())
        m_messages.GetWindowText(text);
    return text;
}
