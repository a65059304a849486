/*
 * Shows the distribution manager's jobs and their receivers from snapshots that the manager pushes
 * into a queue owned by this window. OnInitDialog hands the queue to the manager. A 10 ms timer
 * drains the queue, keeps only the newest snapshot and redraws at most once per kRefreshSeconds.
 * RefreshQueries keys each row of the upper list by job id in its item data, and RefreshSinks then
 * gathers the receivers of the chosen jobs into the lower list keyed by query id. The last drawn
 * snapshot stays in m_shown, so a radio or selection change can redraw the receivers at once.
 * OnDestroy and the destructor both withdraw the queue from the manager.
 */
#include "distribution/windows/MonitorDistributionCenterDlg.h"

#include "comm/protocol/AmpCommand.h"
#include "distribution/DistManager.h"
#include "foundation/WindowBoundHelpers.h"
#include "platform/ui/ListCtrl.h"

#include <cstdarg>

// Both radio buttons share one handler, because either choice only needs the receivers list
// redrawn from the kept snapshot.
BEGIN_MESSAGE_MAP(CMonitorDistributionCenterDlg, CDialog)
    ON_WM_TIMER()
    ON_WM_DESTROY()
    ON_BN_CLICKED(CMonitorDistributionCenterDlg::kSelectedRadioId, &CMonitorDistributionCenterDlg::OnShowChoice)
    ON_BN_CLICKED(CMonitorDistributionCenterDlg::kAllRadioId, &CMonitorDistributionCenterDlg::OnShowChoice)
    ON_NOTIFY(LVN_ITEMCHANGED, CMonitorDistributionCenterDlg::kQueriesListId,
              &CMonitorDistributionCenterDlg::OnQuerySelectionChanged)
END_MESSAGE_MAP()

namespace {

// Linear search over every row, returning -1 when no row carries the data. Each refresh calls it
// once per map entry, so a refresh costs rows times entries.
int FindRowByData(CListCtrl& list, DWORD_PTR data)
{
    for (int row = 0; row < list.GetItemCount(); ++row)
        if (list.GetItemData(row) == data)
            return row;
    return -1;
}

void SetText(CListCtrl& list, int row, int column, const CString& text)
{
    // Rewriting an unchanged cell would only make the list flicker.
    if (list.GetItemText(row, column) != text)
        list.SetItemText(row, column, text);
}

CString Format(const char* format, ...) KV_PRINTF(1, 2);
// FormatV consumes the argument list, so va_end must follow it before the text is returned.
CString Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    CString text;
    text.FormatV(format, args);
    va_end(args);
    return text;
}

// Until a second answer or delivery there is no interval to show, only the wait for the first.
CString IntervalText(bool measured, DWORD ms)
{
    // For example, measured with 205 ms gives "205", and not measured gives kNoInterval whatever
    // ms holds.
    return measured ? Format("%u", static_cast<unsigned>(ms)) : CString(CMonitorDistributionCenterDlg::kNoInterval);
}

}  // namespace

CMonitorDistributionCenterDlg::CMonitorDistributionCenterDlg(CDistManager& manager, CWnd* parent)
    : CDialog(IDD, parent), m_manager(manager)
{
}

CMonitorDistributionCenterDlg::~CMonitorDistributionCenterDlg()
{
    // Also runs when the window was never created or OnDestroy never ran, so the manager does not
    // keep a pointer to m_queue, which dies with this object.
    m_manager.SetMonitorQueue(nullptr);
    if (GetSafeHwnd())
        DestroyWindow();
}

BOOL CMonitorDistributionCenterDlg::ShowMonitor()
{
    // Create runs only on the first call and triggers OnInitDialog, which registers the queue.
    // Later calls just show the existing window again.
    if (!GetSafeHwnd() && !Create(IDD, m_pParentWnd))
        return FALSE;
    ShowWindow(SW_SHOW);
    return TRUE;
}

CListCtrl* CMonitorDistributionCenterDlg::QueriesList() { return static_cast<CListCtrl*>(GetDlgItem(kQueriesListId)); }
CListCtrl* CMonitorDistributionCenterDlg::SinksList() { return static_cast<CListCtrl*>(GetDlgItem(kSinksListId)); }

BOOL CMonitorDistributionCenterDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CListCtrl* queries = QueriesList();
    CListCtrl* sinks = SinksList();
    for (CListCtrl* list : {queries, sinks})
        list->SetExtendedStyle(list->GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    // FillQueryRow writes columns 0 to 4 by index, so this order must match it.
    queries->InsertColumn(0, "Adr", LVCFMT_LEFT, 35);
    queries->InsertColumn(1, "Command", LVCFMT_LEFT, 110);
    queries->InsertColumn(2, "Upd/Act ms", LVCFMT_LEFT, 80);
    queries->InsertColumn(3, "Cm/OvrHd ms", LVCFMT_LEFT, 85);
    queries->InsertColumn(4, "Upd value", LVCFMT_LEFT, 80);
    sinks->InsertColumn(0, "Adr", LVCFMT_LEFT, 35);
    sinks->InsertColumn(1, "QCId", LVCFMT_LEFT, 50);
    sinks->InsertColumn(2, "Source", LVCFMT_LEFT, 150);
    sinks->InsertColumn(3, "UpdMS", LVCFMT_LEFT, 55);
    sinks->InsertColumn(4, "ActUpdMs", LVCFMT_LEFT, 65);
    // Starts in Selected mode, so the receivers list stays empty until a job row is selected.
    CheckRadioButton(kSelectedRadioId, kAllRadioId, kSelectedRadioId);
    m_manager.SetMonitorQueue(&m_queue);
    // The watch starts here, so the first snapshot is drawn only after kRefreshSeconds have passed
    // since initialisation.
    m_refreshWatch.Restart();
    SetTimer(kTimerId, kTimerMs);
    return TRUE;
}

void CMonitorDistributionCenterDlg::OnDestroy()
{
    // Stops the ticks before the queue is withdrawn, so no tick drains a queue the manager no
    // longer fills.
    KillTimer(kTimerId);
    m_manager.SetMonitorQueue(nullptr);
    CDialog::OnDestroy();
}

void CMonitorDistributionCenterDlg::OnTimer(UINT_PTR id)
{
    // Guards against a timer message delivered while a tick is still running.
    if (id != kTimerId || m_inTick)
        return;
    m_inTick = true;
    std::unique_ptr<CMonitorDistCenterQueryDataMap> newest;
    // Pop hands over ownership. Each reset deletes the previous snapshot, so with three queued
    // only the third survives the loop.
    while (CMonitorDistCenterQueryDataMap* snapshot = m_queue.Pop())
        newest.reset(snapshot);
    // A snapshot popped before the refresh time is deleted when newest leaves scope rather than
    // kept, and a later publication replaces it.
    if (newest && m_refreshWatch.GetElapsedSeconds() > kRefreshSeconds) {
        ShowSnapshot(*newest);
        // Kept so OnShowChoice and OnQuerySelectionChanged can redraw the receivers without a new
        // snapshot.
        m_shown = std::move(newest);
        m_refreshWatch.Restart();
    }
    m_inTick = false;
}

void CMonitorDistributionCenterDlg::ShowSnapshot(const CMonitorDistCenterQueryDataMap& snapshot)
{
    // Queries come first because RefreshSinks reads the rows and the selection of the queries
    // list.
    RefreshQueries(snapshot);
    RefreshSinks(snapshot);
}

void CMonitorDistributionCenterDlg::ClearLists()
{
    // The queue is drained even when the window has no handle, so snapshots are dropped in every
    // case.
    while (CMonitorDistCenterQueryDataMap* snapshot = m_queue.Pop())
        delete snapshot;
    m_shown.reset();
    if (!GetSafeHwnd())
        return;
    QueriesList()->DeleteAllItems();
    SinksList()->DeleteAllItems();
}

CString CMonitorDistributionCenterDlg::CommandText(const CMonitorDistCenterQueryData& job)
{
    // The command key holds the code in its low 16 bits and a sub-command in the high bits. For a
    // key of 0x00050012 with m_subValue 3, the text is the mnemonic of 5, then "3+", then the
    // mnemonic of 0x12.
    const int code = static_cast<int>(job.m_commandKey & 0xFFFF);
    const int sub = static_cast<int>(job.m_commandKey >> 16);
    if (!sub)
        return CodeToMnemonic(code);
    return Format("%s%d+%s", CodeToMnemonic(sub).GetString(), static_cast<int>(job.m_subValue),
                  CodeToMnemonic(code).GetString());
}

void CMonitorDistributionCenterDlg::FillQueryRow(int row, const CMonitorDistCenterQueryData& job)
{
    CListCtrl& list = *QueriesList();
    SetText(list, row, 0, Format("%u", static_cast<unsigned>(job.m_address)));
    SetText(list, row, 1, CommandText(job));
    // For example, period 200 with a measured 205 shows "200 / 205", and the same period before a
    // second answer shows "200 / -".
    SetText(list, row, 2, Format("%u / %s", job.m_period, IntervalText(job.m_hasInterval, job.m_interval).GetString()));
    // The values are cast to int before subtracting, so an answer time below the round trip shows
    // as a negative overhead instead of wrapping.
    SetText(list, row, 3,
            Format("%d / %d", static_cast<int>(job.m_roundTrip),
                   static_cast<int>(job.m_answerTime) - static_cast<int>(job.m_roundTrip)));
    SetText(list, row, 4, Format("%d", static_cast<int>(job.m_lastValue)));
}

void CMonitorDistributionCenterDlg::RefreshQueries(const CMonitorDistCenterQueryDataMap& snapshot)
{
    CListCtrl& list = *QueriesList();
    // Walks backwards so that deleting a row does not shift rows not yet visited.
    for (int row = list.GetItemCount() - 1; row >= 0; --row) {
        CMonitorDistCenterQueryData* job = nullptr;
        if (!snapshot.Lookup(static_cast<DWORD>(list.GetItemData(row)), job))
            list.DeleteItem(row);
    }
    // Rows whose job is new are appended at the end. Rows that remain keep their place, so row
    // order is not map order.
    POSITION pos = snapshot.GetStartPosition();
    while (pos) {
        DWORD jobId = 0;
        CMonitorDistCenterQueryData* job = nullptr;
        snapshot.GetNextAssoc(pos, jobId, job);
        int row = FindRowByData(list, jobId);
        if (row < 0) {
            row = list.InsertItem(list.GetItemCount(), "");
            list.SetItemData(row, jobId);
        }
        FillQueryRow(row, *job);
    }
}

void CMonitorDistributionCenterDlg::RefreshSinks(const CMonitorDistCenterQueryDataMap& snapshot)
{
    CListCtrl& queries = *QueriesList();
    const bool all = IsDlgButtonChecked(kAllRadioId) != 0;
    // A set removes duplicate job ids and visits them in ascending order.
    std::set<DWORD> chosenJobs;
    for (int row = 0; row < queries.GetItemCount(); ++row)
        if (all || (queries.GetItemState(row, LVIS_SELECTED) & LVIS_SELECTED))
            chosenJobs.insert(static_cast<DWORD>(queries.GetItemData(row)));
    // Keyed by query id. When two chosen jobs hold the same query id, SetAt keeps the data of the
    // job visited last, which is the higher job id.
    CMonitorDistCenterRcvrDataMap shown;
    for (DWORD jobId : chosenJobs) {
        CMonitorDistCenterQueryData* job = nullptr;
        // Skips a row whose job is missing from the snapshot being drawn.
        if (!snapshot.Lookup(jobId, job))
            continue;
        POSITION pos = job->m_receivers.GetStartPosition();
        while (pos) {
            DWORD queryId = 0;
            CMonitorDistCenterRcvrData data;
            job->m_receivers.GetNextAssoc(pos, queryId, data);
            shown.SetAt(queryId, data);
        }
    }
    CListCtrl& sinks = *SinksList();
    for (int row = sinks.GetItemCount() - 1; row >= 0; --row) {
        CMonitorDistCenterRcvrData data;
        if (!shown.Lookup(static_cast<DWORD>(sinks.GetItemData(row)), data))
            sinks.DeleteItem(row);
    }
    POSITION pos = shown.GetStartPosition();
    while (pos) {
        DWORD queryId = 0;
        CMonitorDistCenterRcvrData data;
        shown.GetNextAssoc(pos, queryId, data);
        int row = FindRowByData(sinks, queryId);
        if (row < 0) {
            // The placeholder "New" is overwritten in the same pass by column 0's address.
            row = sinks.InsertItem(sinks.GetItemCount(), "New");
            sinks.SetItemData(row, queryId);
        }
        SetText(sinks, row, 0, Format("%u", static_cast<unsigned>(data.m_address)));
        SetText(sinks, row, 1, Format("%u", data.m_queryId));
        SetText(sinks, row, 2, data.m_receiverName);
        SetText(sinks, row, 3, Format("%u", data.m_time));
        SetText(sinks, row, 4, IntervalText(data.m_hasInterval, data.m_lastInterval));
    }
    // Resizes the Source column after its texts change.
    FitListColumnWidth(sinks, 2, 10);
}

void CMonitorDistributionCenterDlg::OnShowChoice()
{
    // Before the first snapshot is drawn there is nothing to redraw.
    if (m_shown)
        RefreshSinks(*m_shown);
}

void CMonitorDistributionCenterDlg::OnQuerySelectionChanged(NMHDR* /*header*/, LRESULT* result)
{
    // In All mode the selection does not change what is shown, so selection changes are ignored
    // there.
    if (m_shown && IsDlgButtonChecked(kSelectedRadioId))
        RefreshSinks(*m_shown);
    *result = 0;
}
