/*
 * Keeps a user-edited list of drive registers, each polled by its own query, and shows their
 * latest values in a report list. Watches live in m_watches and the list rows mirror them index
 * for index. Submit and Cancel tie each enabled watch to one query job, ProcessResponses writes
 * replies into the watches, and a 100 ms timer copies changed value text into the rows. m_filling
 * marks list changes made by the code so check-box notifications are not taken as user edits. Rows
 * can be added, edited, removed, enabled, dragged into a new order, and stored in a file, the
 * profile or the layout archive.
 */
#include "setup/io/windows/QvxWatchRegistersDlg.h"

#include <algorithm>
#include <cmath>

#include "distribution/AmpCommandText.h"
#include "foundation/DPropertyList.h"
#include "foundation/SystemHelpers.h"
#include "framework/GuiUpdateList.h"
#include "platform/core/Archive.h"
#include "platform/core/Rand.h"
#include "platform/ui/DC.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/Hook.h"
#include "platform/ui/Menu.h"
#include "setup/io/WatchListFile.h"
#include "setup/io/windows/SetupRegisterWatchDlg.h"
#include "setup/io/windows/WatchRegisterSettingsDlg.h"

IMPLEMENT_DYNCREATE(CQvxWatchRegistersDlg, CGuiUpdateDlg)

BEGIN_MESSAGE_MAP(CQvxWatchRegistersDlg, CGuiUpdateDlg)
    ON_BN_CLICKED(IDC_WATCH_ADD, &CQvxWatchRegistersDlg::OnAddWatch)
    ON_BN_CLICKED(IDC_WATCH_EDIT, &CQvxWatchRegistersDlg::OnEditWatch)
    ON_BN_CLICKED(IDC_WATCH_REMOVE, &CQvxWatchRegistersDlg::OnRemoveWatch)
    ON_BN_CLICKED(IDC_WATCH_SETTINGS_MENU, &CQvxWatchRegistersDlg::OnSettingsMenu)
    ON_BN_CLICKED(IDC_WATCH_PAUSE, &CQvxWatchRegistersDlg::OnPause)
    ON_COMMAND(ID_WATCH_LOAD, &CQvxWatchRegistersDlg::OnLoad)
    ON_COMMAND(ID_WATCH_SAVE, &CQvxWatchRegistersDlg::OnSave)
    ON_COMMAND(ID_WATCH_LIST_SETTINGS, &CQvxWatchRegistersDlg::OnListSettings)
    ON_COMMAND(ID_WATCH_EDIT_PROPERTIES, &CQvxWatchRegistersDlg::OnEditWatch)
    ON_COMMAND(ID_WATCH_REMOVE, &CQvxWatchRegistersDlg::OnRemoveWatch)
    ON_MESSAGE(WM_REPORT_CHECKCHANGED, &CQvxWatchRegistersDlg::OnCheckChanged)
    ON_NOTIFY(LVN_ITEMCHANGED, IDC_WATCH_LIST, &CQvxWatchRegistersDlg::OnListItemChanged)
    ON_NOTIFY(HDN_ITEMCHANGED, IDC_WATCH_LIST, &CQvxWatchRegistersDlg::OnColumnResized)
    ON_NOTIFY(NM_DBLCLK, IDC_WATCH_LIST, &CQvxWatchRegistersDlg::OnListDoubleClick)
    ON_NOTIFY(NM_RCLICK, IDC_WATCH_LIST, &CQvxWatchRegistersDlg::OnListRightClick)
    ON_WM_TIMER()
    ON_WM_SIZE()
    ON_WM_GETMINMAXINFO()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {
constexpr const char* kFilter = "Watchlist Settings File (*.wls)|*.wls||";
// OnTimer checks for this id; MoveRowsTo also calls OnTimer with it directly.
constexpr UINT_PTR kRefreshTimer = 0;
constexpr int kMargin = 10;
constexpr COLORREF kDropTargetText = RGB(255, 255, 255);
constexpr COLORREF kDropTargetBack = RGB(0, 120, 215);
}  // namespace

CQvxWatchRegistersDlg::CQvxWatchRegistersDlg() : CGuiUpdateDlg(IDD) {}

CQvxWatchRegistersDlg::~CQvxWatchRegistersDlg() = default;

BOOL CQvxWatchRegistersDlg::OnInitDialog()
{
    CGuiUpdateDlg::OnInitDialog();
    SetUpList();
    // Routes the list's mouse messages through HandleWindowMessage, which the drag and drop
    // depends on.
    AttachToWindow(m_list.GetSafeHwnd());
    // New watches start on the window's drive.
    m_template.m_drive = GetDrive();
    m_settings.LoadFromProfile(kWatchWindowSection);
    m_watches.LoadFromProfile(kWatchListSection);
    ApplyLook();
    m_paused = false;  // new controls: the box unticked, the buttons as their template has them
    // -1 matches neither 0 nor 1, so the FollowSelection call in Rebuild always sets the Remove
    // and Edit buttons once.
    m_selectionShown = -1;
    Rebuild();
    SetTimer(kRefreshTimer, 100);
    CRect window;
    GetWindowRect(&window);
    // The size the dialog opens at becomes the smallest it can be dragged to; OnGetMinMaxInfo
    // ignores it while it is still zero.
    m_minSize = window.Size();
    return TRUE;
}

void CQvxWatchRegistersDlg::OnGetMinMaxInfo(MINMAXINFO* info)
{
    CGuiUpdateDlg::OnGetMinMaxInfo(info);
    if (info && m_minSize.cx > 0) {
        info->ptMinTrackSize.x = m_minSize.cx;
        info->ptMinTrackSize.y = m_minSize.cy;
    }
}

void CQvxWatchRegistersDlg::SetUpList()
{
    CWnd* holder = GetDlgItem(IDC_WATCH_LIST);
    CRect rect;
    holder->GetWindowRect(&rect);
    ScreenToClient(&rect);
    // The report list reuses the placeholder's rectangle and id, so the placeholder is destroyed
    // first and the dialog keeps one child with that id.
    holder->DestroyWindow();
    m_list.CreateReport(this, IDC_WATCH_LIST, &rect);
    m_list.InsertColumn(0, "Register", LVCFMT_LEFT, 150);
    int width = 120;
    if (CDC* dc = m_list.GetDC()) {
        dc->SelectObject(m_list.GetFont());
        // The Value column starts as wide as thirteen M's in the list font, or 120 pixels when no
        // device context is available.
        width = dc->GetTextExtent(CString("MMMMMMMMMMMMM")).cx;
        m_list.ReleaseDC(dc);
    }
    m_list.InsertColumn(1, "Value", LVCFMT_LEFT, width);
}

void CQvxWatchRegistersDlg::ApplyLook()
{
    m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT | (m_settings.m_showEnableCheckboxes ? LVS_EX_CHECKBOXES : 0));
    // The previous font is released so it can be created again each time the settings change.
    m_listFont.DeleteObject();
    // The size is in tenths of a point, as CreatePointFont expects: 100 gives a 10-point font.
    m_listFont.CreatePointFont(m_settings.m_fontPts10, "Arial");
    m_list.SetFont(&m_listFont);
    // A saved width of zero or less keeps the current width, and FillValueColumn can only widen
    // the column.
    if (m_settings.m_valueColWidth > 0)
        m_list.SetColumnWidth(1, m_settings.m_valueColWidth);
    FillValueColumn();
}

std::vector<CAmplifierData> CQvxWatchRegistersDlg::Drives()
{
    CList<CAmplifierData> drives;
    int current = 0;
    // Only the drive list is used; the current drive index is discarded.
    GetToolbarInfo(drives, current);
    return std::vector<CAmplifierData>(drives.begin(), drives.end());
}

CString CQvxWatchRegistersDlg::RegisterText(const CWatchRegisterItem& watch)
{
    const std::vector<CAmplifierData> drives = Drives();
    // With fewer than two drives the drive name is left off. Otherwise a known drive prefixes it,
    // as Name:description, and an unknown address falls back to the bare description.
    if (drives.size() < 2)
        return watch.m_description;
    for (const CAmplifierData& drive : drives)
        if (drive.m_address == watch.m_drive)
            return drive.m_name + ":" + watch.m_description;
    return watch.m_description;
}

void CQvxWatchRegistersDlg::Cancel(CWatchRegisterItem* watch)
{
    // A job id of 0 marks a watch with no running query.
    if (!watch->m_jobId)
        return;
    CancelQuery(static_cast<int>(watch->m_jobId));
    m_watches.SetJob(watch, 0);
}

int CQvxWatchRegistersDlg::Submit(CWatchRegisterItem* watch)
{
    // Cancelling first keeps at most one query per watch; when parsing fails the watch is left
    // with none and 0 is returned.
    Cancel(watch);
    CAmpQryCmdFromGui query;
    if (!ParseAmpCommandText(query, watch->m_queryExpression))
        return 0;
    query.m_address = static_cast<BYTE>(watch->m_drive);
    // The distribution layer keeps periods in 16 bits.
    const double ms = std::trunc(watch->m_updateSecs * 1000.0 + 1e-9);
    query.m_time = static_cast<WORD>(std::clamp(ms, 1.0, 65535.0));
    query.m_flags = kQryDefault;
    const int id = SubmitQuery(query);
    if (id <= 0)
        return 0;
    m_watches.SetJob(watch, static_cast<DWORD>(id));
    return 1;
}

int CQvxWatchRegistersDlg::SendSetValue(const CWatchRegisterItem& watch)
{
    CAmpQryCmdFromGui command;
    // The set value is appended to the watch's expression text and sent once as a command with no
    // period; the return value tells whether it was accepted.
    if (!ParseAmpCommandText(command, watch.m_queryExpression + watch.m_setValue))
        return 0;
    command.m_address = static_cast<BYTE>(watch.m_drive);
    command.m_time = 0;
    command.m_flags = kQryCommand;
    return SubmitQuery(command) > 0;
}

void CQvxWatchRegistersDlg::Rebuild()
{
    // Every row is recreated, so any drag in progress is dropped first.
    EndDrag();
    m_filling = 1;
    m_list.DeleteAllItems();
    for (int i = 0; i < m_watches.GetCount(); ++i) {
        CWatchRegisterItem* watch = m_watches.GetAt(i);
        // Disabled watches get no query and show N/A.
        if (watch->m_enabled)
            Submit(watch);
        else
            watch->m_valueText = "N/A";
        AddRow(i);
    }
    m_filling = 0;
    FollowSelection();
}

void CQvxWatchRegistersDlg::AddRow(int index)
{
    m_filling = 1;
    m_list.InsertItem(index, "");
    m_list.SetItemText(index, 1, m_watches.GetAt(index)->m_valueText);
    RefreshRow(index);
    m_filling = 0;
}

void CQvxWatchRegistersDlg::RefreshRow(int index)
{
    const CWatchRegisterItem& watch = *m_watches.GetAt(index);
    // The previous m_filling is restored rather than cleared, so a refresh inside a fill keeps the
    // fill marked.
    const int filling = m_filling;
    m_filling = 1;
    m_list.SetItemColors(index, static_cast<COLORREF>(watch.m_textColour), static_cast<COLORREF>(watch.m_rowColour));
    m_list.SetItemText(index, 0, RegisterText(watch));
    if (m_settings.m_showEnableCheckboxes)
        m_list.SetCheck(index, watch.m_enabled);
    m_filling = filling;
}

void CQvxWatchRegistersDlg::ProcessResponses()
{
    CAmpResponseToGui response;
    // Drains every waiting reply into the watches; the rows pick up the new text on the next timer
    // tick, not here.
    while (GetNextResponse(response))
        m_watches.ApplyReply(response, m_settings.m_showValueFormat, m_settings.m_showUpdateTime);
}

void CQvxWatchRegistersDlg::OnTimer(UINT_PTR id)
{
    // m_refreshing stops re-entry if a call below leads back here. While paused the rows keep
    // their last text, although ProcessResponses does not check the pause.
    if (id != kRefreshTimer || m_refreshing || m_paused)
        return;
    m_refreshing = 1;
    bool changed = false;
    // The loop stops at the shorter of the list and the watch list.
    for (int row = 0; row < m_list.GetItemCount() && row < m_watches.GetCount(); ++row) {
        const CString& text = m_watches.GetAt(row)->m_valueText;
        if (m_list.GetItemText(row, 1) != text) {
            m_list.SetItemText(row, 1, text);
            changed = true;
        }
    }
    // The Value column is checked for overflow only when some text changed.
    if (changed)
        ShowWholeValues();
    FollowSelection();
    m_refreshing = 0;
}

// Asked at every refresh tick as well: the buttons are looked up only when the answer changes.
void CQvxWatchRegistersDlg::FollowSelection()
{
    const int any = m_list.GetSelectedCount() > 0 ? 1 : 0;
    if (any == m_selectionShown)
        return;
    m_selectionShown = any;
    GetDlgItem(IDC_WATCH_REMOVE)->EnableWindow(any);
    GetDlgItem(IDC_WATCH_EDIT)->EnableWindow(any);
}

void CQvxWatchRegistersDlg::OnPause() { m_paused = IsDlgButtonChecked(IDC_WATCH_PAUSE) != 0; }

std::vector<int> CQvxWatchRegistersDlg::SelectedRows() const
{
    std::vector<int> rows;
    POSITION pos = m_list.GetFirstSelectedItemPosition();
    while (pos)
        rows.push_back(m_list.GetNextSelectedItem(pos));
    return rows;
}

void CQvxWatchRegistersDlg::OnAddWatch()
{
    // A new watch starts from the last one added, with its expression and description cleared.
    CWatchRegisterItem start = m_template;
    start.m_queryExpression.Empty();
    start.m_description.Empty();
    CSetupRegisterWatchDlg dlg(start, CSetupRegisterWatchDlg::kAdd, Drives(), this);
    if (dlg.DoModal() != IDOK)
        return;
    CWatchRegisterItem watch = dlg.m_watch;
    // Colours of -1 fall back to a white row with black text, and the result becomes the template
    // for the next add.
    watch.m_rowColour = watch.m_rowColour == -1 ? 0xFFFFFF : watch.m_rowColour;
    watch.m_textColour = watch.m_textColour == -1 ? 0 : watch.m_textColour;
    watch.m_jobId = 0;
    watch.m_setValueRequested = 0;
    m_template = watch;
    const int count = dlg.m_expressions.GetSize();
    // Several expanded expressions are confirmed first, and No adds nothing; when the dialog
    // returns no expressions the loop adds nothing either.
    if (count > 1) {
        CString question = "Would you like to add the following watches?\r\n\r\n";
        for (int i = 0; i < count; ++i)
            question += dlg.m_expressions[i] + "\r\n";
        if (CGuiUpdateItem::MessageBox(question, MB_YESNO | MB_ICONQUESTION, 0, IDYES) != IDYES)
            return;
    }
    // A range of one number is one watch too: it asks the expanded name, never the range.
    const CString typedQuery = watch.m_queryExpression;
    const CString typedDescription = watch.m_description;
    for (int i = 0; i < count; ++i) {
        watch.m_queryExpression = dlg.m_expressions[i];
        // Each expanded entry names itself. A single watch keeps a typed description unless it
        // merely repeats the typed query.
        watch.m_description = count > 1 || typedDescription == typedQuery ? dlg.m_expressions[i] : typedDescription;
        AppendWatch(watch);
        m_list.EnsureVisible(m_watches.GetCount() - 1, FALSE);
    }
}

void CQvxWatchRegistersDlg::OnEditWatch()
{
    const std::vector<int> rows = SelectedRows();
    if (rows.empty())
        return;
    const bool many = rows.size() > 1;
    // The dialog opens on the first selected watch, and uses the many-rows mode when several rows
    // are selected.
    CSetupRegisterWatchDlg dlg(*m_watches.GetAt(rows.front()),
                               many ? CSetupRegisterWatchDlg::kEditMany : CSetupRegisterWatchDlg::kEditOne, Drives(),
                               this);
    if (dlg.DoModal() != IDOK)
        return;
    const CWatchRegisterItem& edited = dlg.m_watch;
    bool failed = false;
    for (int row : rows) {
        CWatchRegisterItem* watch = m_watches.GetAt(row);
        // A period of zero or less leaves each watch's period unchanged.
        if (dlg.m_periodMs > 0)
            watch->m_updateSecs = dlg.m_periodMs / 1000.0;
        // A field that the dialog returns as -1 is left as it is on every watch; any other value
        // is copied to all selected watches.
        for (auto [from, to] : {std::pair{edited.m_drive, &watch->m_drive}, std::pair{edited.m_displayAs, &watch->m_displayAs},
                                std::pair{edited.m_padAs, &watch->m_padAs}, std::pair{edited.m_rowColour, &watch->m_rowColour},
                                std::pair{edited.m_textColour, &watch->m_textColour}})
            if (from != -1)
                *to = from;
        // Description and expression change only when a single row is edited.
        if (!many) {
            watch->m_description = edited.m_description;
            watch->m_queryExpression = edited.m_queryExpression;
        }
        if (dlg.m_setValueChecked) {
            watch->m_setValueRequested = 1;
            watch->m_setValue = edited.m_setValue;
            // SendSetValue runs before failed is read, so every watch is sent its value even after
            // an earlier one failed.
            failed = !SendSetValue(*watch) || failed;
        }
        // Enabled watches are resubmitted so a new drive, period or expression takes effect.
        if (watch->m_enabled)
            Submit(watch);
        else
            watch->m_valueText = "N/A";
        RefreshRow(row);
    }
    if (failed)
        CGuiUpdateItem::MessageBox("ERROR: Could not send all commands", MB_OK | MB_ICONEXCLAMATION, 0, IDOK);
}

void CQvxWatchRegistersDlg::OnRemoveWatch()
{
    std::vector<int> rows = SelectedRows();
    if (rows.empty() || CGuiUpdateItem::MessageBox("Remove selected watches?", MB_YESNO | MB_ICONQUESTION, 0, IDYES) != IDYES)
        return;
    // Rows are removed from highest to lowest so each deletion leaves the remaining indexes valid:
    // with rows 1 and 3, deleting row 1 first would move row 3 to row 2.
    std::sort(rows.rbegin(), rows.rend());
    for (int row : rows)
        RemoveRow(row);
    FollowSelection();
}

void CQvxWatchRegistersDlg::SetEnabled(int row, int enabled)
{
    CWatchRegisterItem* watch = m_watches.GetAt(row);
    watch->m_enabled = enabled;
    if (enabled) {
        Submit(watch);
    } else {
        Cancel(watch);
        watch->m_valueText = "N/A";
    }
}

LRESULT CQvxWatchRegistersDlg::OnCheckChanged(WPARAM row, LPARAM)
{
    const int index = static_cast<int>(row);
    // Check changes made by the code itself arrive while m_filling is set and are ignored, as are
    // rows with no watch.
    if (m_filling || index < 0 || index >= m_watches.GetCount())
        return 0;
    const int checked = m_list.GetCheck(index) ? 1 : 0;
    if (checked != m_watches.GetAt(index)->m_enabled)
        SetEnabled(index, checked);
    return 0;
}

void CQvxWatchRegistersDlg::CheckSelected(int check)
{
    for (int row : SelectedRows()) {
        // The box is set under m_filling so OnCheckChanged does not act on it too; the watch is
        // then changed only if its state differs.
        m_filling = 1;
        m_list.SetCheck(row, check);
        m_filling = 0;
        if (m_watches.GetAt(row)->m_enabled != check)
            SetEnabled(row, check);
    }
}

void CQvxWatchRegistersDlg::MoveSelectionTo(int target) { MoveRowsTo(SelectedRows(), target); }

void CQvxWatchRegistersDlg::MoveRowsTo(const std::vector<int>& rows, int target)
{
    if (rows.empty())
        return;
    // Watches are remembered by address before the move, so their rows can be found and reselected
    // after the list is refilled.
    std::vector<const CWatchRegisterItem*> moved;
    for (int row : rows)
        if (row >= 0 && row < m_watches.GetCount())
            moved.push_back(m_watches.GetAt(row));
    m_watches.MoveTo(rows, target);
    m_filling = 1;
    m_list.DeleteAllItems();
    for (int i = 0; i < m_watches.GetCount(); ++i) {
        AddRow(i);
        // The moved rows stay selected in their new places.
        if (std::find(moved.begin(), moved.end(), m_watches.GetAt(i)) != moved.end())
            m_list.SetItemState(i, LVIS_SELECTED, LVIS_SELECTED);
    }
    OnTimer(kRefreshTimer);
    m_filling = 0;
    FollowSelection();
}

LRESULT CQvxWatchRegistersDlg::HandleWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_list.GetSafeHwnd() && window == m_list.GetSafeHwnd() &&
        (message == WM_LBUTTONDOWN || message == WM_MOUSEMOVE || message == WM_LBUTTONUP))
        OnListMouse(message, CPoint(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))));
    return CGuiUpdateDlg::HandleWindowMessage(window, message, wParam, lParam);
}

// A press on a selected row starts a drag; the rows drop before the row under
// the release (after it when it lies below them), past the last row at the end.
void CQvxWatchRegistersDlg::OnListMouse(UINT message, CPoint point)
{
    const int row = m_list.HitTest(point);
    if (message == WM_LBUTTONDOWN) {
        EndDrag();
        const std::vector<int> selected = SelectedRows();
        // A press outside the selection starts no drag.
        if (row >= 0 && std::find(selected.begin(), selected.end(), row) != selected.end()) {
            m_dragRows = selected;
            m_pressRow = row;
        }
        return;
    }
    if (m_dragRows.empty())
        return;
    // A release below the last row targets the end of the list.
    const int target = row < 0 ? m_list.GetItemCount() : row;
    if (message == WM_MOUSEMOVE) {
        // Moving onto any other row, or off the rows, turns the press into a drag.
        if (row != m_pressRow)
            m_dragging = 1;
        if (m_dragging)
            ShowDropTarget(row);
        return;
    }
    const std::vector<int> rows = m_dragRows;
    // A release on the pressed row that never left it is a plain click and moves nothing.
    const bool drop = m_dragging || row != m_pressRow;
    EndDrag();
    if (!drop)
        return;
    const int last = *std::max_element(rows.begin(), rows.end());
    // Dropping below the dragged rows goes after the target row. Rows 1 and 2 dropped on row 4
    // pass 4 + 1 = 5 to MoveTo; dropped on row 0 they pass 0.
    MoveRowsTo(rows, row > last ? target + 1 : target);
}

// The drop target shows in the selection's colours; leaving it gives the row its watch's colours back.
void CQvxWatchRegistersDlg::ShowDropTarget(int row)
{
    if (row == m_dropTarget)
        return;
    // The previous target is checked against both counts, because its row may have been deleted
    // since it was lit.
    if (m_dropTarget >= 0 && m_dropTarget < m_list.GetItemCount() && m_dropTarget < m_watches.GetCount()) {
        const CWatchRegisterItem& watch = *m_watches.GetAt(m_dropTarget);
        m_list.SetItemColors(m_dropTarget, static_cast<COLORREF>(watch.m_textColour),
                             static_cast<COLORREF>(watch.m_rowColour));
    }
    m_dropTarget = row;
    if (row >= 0)
        m_list.SetItemColors(row, kDropTargetText, kDropTargetBack);
}

void CQvxWatchRegistersDlg::EndDrag()
{
    ShowDropTarget(-1);
    m_dragRows.clear();
    m_pressRow = -1;
    m_dragging = 0;
}

void CQvxWatchRegistersDlg::RemoveRow(int row)
{
    // Rows taken out under a drag: the dragged rows are no longer the ones pressed.
    EndDrag();
    CWatchRegisterItem* watch = m_watches.GetAt(row);
    // The query is cancelled before the watch is removed, so no job stays tied to a removed watch.
    Cancel(watch);
    m_watches.Remove(watch);
    m_list.DeleteItem(row);
}

void CQvxWatchRegistersDlg::AppendWatch(const CWatchRegisterItem& watch)
{
    CWatchRegisterItem* added = m_watches.Add(watch);
    if (added->m_enabled)
        Submit(added);
    else
        added->m_valueText = "N/A";
    // The new watch always becomes the last row.
    AddRow(m_watches.GetCount() - 1);
}

void CQvxWatchRegistersDlg::RandomExercise(int flags)
{
    CGuiUpdateDlg::RandomExercise(flags);
    // Acts at most once a second, and only when watches exist.
    if (m_exerciseClock.GetElapsedSeconds() < 1.0 || m_watches.GetCount() == 0)
        return;
    m_exerciseClock.Restart();
    const int count = m_watches.GetCount();
    const int row = Rand() % count;
    // With check boxes shown, a random watch's enabled state is flipped through its box as a click
    // would flip it. m_filling is set so OnCheckChanged does not act as well.
    if (m_settings.m_showEnableCheckboxes) {
        const int check = m_watches.GetAt(row)->m_enabled ? 0 : 1;
        m_filling = 1;
        m_list.SetCheck(row, check);
        m_filling = 0;
        SetEnabled(row, check);
    }
    const int victim = Rand() % count;
    CWatchRegisterItem copy = *m_watches.GetAt(victim);
    // The copy's job id is cleared because RemoveRow cancels the original's query; appending the
    // copy moves that watch to the end of the list.
    copy.m_jobId = 0;
    RemoveRow(victim);
    AppendWatch(copy);
    FollowSelection();
}

void CQvxWatchRegistersDlg::OnListItemChanged(NMHDR*, LRESULT* result)
{
    FollowSelection();
    *result = 0;
}

void CQvxWatchRegistersDlg::OnListDoubleClick(NMHDR*, LRESULT* result)
{
    OnEditWatch();
    *result = 0;
}

void CQvxWatchRegistersDlg::OnListRightClick(NMHDR*, LRESULT* result)
{
    *result = 0;
    const std::vector<int> rows = SelectedRows();
    if (rows.empty())
        return;
    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, ID_WATCH_EDIT_PROPERTIES, "Edit Properties...");
    menu.AppendMenu(MF_STRING, ID_WATCH_REMOVE, rows.size() > 1 ? "Remove Selected Watches" : "Remove Watch");
    // Check and Uncheck are offered only for several rows with boxes shown, and each is greyed
    // when it would change nothing.
    if (m_settings.m_showEnableCheckboxes && rows.size() > 1) {
        int checked = 0;
        for (int row : rows)
            checked += m_watches.GetAt(row)->m_enabled;
        menu.AppendMenu(MF_SEPARATOR);
        menu.AppendMenu(checked == static_cast<int>(rows.size()) ? MF_GRAYED : MF_STRING, ID_WATCH_CHECK_SELECTED,
                        "Check Selected");
        menu.AppendMenu(checked == 0 ? MF_GRAYED : MF_STRING, ID_WATCH_UNCHECK_SELECTED, "Uncheck Selected");
    }
    CPoint point;
    GetCursorPos(&point);
    const UINT chosen = menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD, point.x, point.y, this);
    // TPM_RETURNCMD hands back the chosen id. The check items are handled here, and the rest are
    // sent as commands to the message map.
    if (chosen == ID_WATCH_CHECK_SELECTED || chosen == ID_WATCH_UNCHECK_SELECTED)
        CheckSelected(chosen == ID_WATCH_CHECK_SELECTED);
    else if (chosen)
        SendMessage(WM_COMMAND, chosen, 0);
}

void CQvxWatchRegistersDlg::OnSettingsMenu()
{
    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, ID_WATCH_LOAD, "Load...");
    menu.AppendMenu(MF_STRING, ID_WATCH_SAVE, "Save...");
    menu.AppendMenu(MF_STRING, ID_WATCH_LIST_SETTINGS, "List Settings...");
    CRect rect;
    GetDlgItem(IDC_WATCH_SETTINGS_MENU)->GetWindowRect(&rect);
    // The menu opens below the settings button.
    const UINT chosen = menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RETURNCMD, rect.left, rect.bottom, this);
    if (chosen)
        SendMessage(WM_COMMAND, chosen, 0);
}

void CQvxWatchRegistersDlg::OnListSettings()
{
    CWatchRegisterSettingsDlg dlg(m_settings, this);
    if (dlg.DoModal() != IDOK)
        return;
    // Turning check boxes off enables and resubmits every watch, so none stays disabled with no
    // box left to tick.
    const bool boxesOff = m_settings.m_showEnableCheckboxes && !dlg.m_settings.m_showEnableCheckboxes;
    m_settings = dlg.m_settings;
    if (boxesOff)
        for (int i = 0; i < m_watches.GetCount(); ++i) {
            m_watches.GetAt(i)->m_enabled = 1;
            Submit(m_watches.GetAt(i));
        }
    ApplyLook();
    for (int i = 0; i < m_watches.GetCount(); ++i)
        RefreshRow(i);
}

void CQvxWatchRegistersDlg::OnLoad()
{
    const CString start = m_lastFile.IsEmpty() ? GetUserFilesFolder() + "*.wls" : m_lastFile;
    CFileDialog dlg(TRUE, "wls", start, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, kFilter, this);
    dlg.m_ofn.lpstrTitle = "Load Watchlist Settings";
    if (dlg.DoModal() != IDOK)
        return;
    // The file is read into copies, so a failed load leaves the current watches and settings
    // untouched.
    CWatchRegisterList loaded = m_watches;
    CWatchDisplaySettings settings = m_settings;
    CString error;
    if (!CWatchListFile::Load(dlg.GetPathName(), loaded, settings, error)) {
        CGuiUpdateItem::MessageBox(error, MB_OK | MB_ICONEXCLAMATION, 0, IDOK);
        return;
    }
    m_lastFile = dlg.GetPathName();
    // Current queries are cancelled before the lists are swapped. The loaded list began as a copy
    // of the old one and may carry its job ids, so those are cleared and Rebuild submits fresh
    // queries.
    for (int i = 0; i < m_watches.GetCount(); ++i)
        Cancel(m_watches.GetAt(i));
    m_watches = loaded;
    for (int i = 0; i < m_watches.GetCount(); ++i)
        m_watches.SetJob(m_watches.GetAt(i), 0);
    m_settings = settings;
    ApplyLook();
    Rebuild();
}

void CQvxWatchRegistersDlg::OnSave()
{
    const CString start = m_lastFile.IsEmpty() ? GetUserFilesFolder() + "WatchlistSettings.wls" : m_lastFile;
    CFileDialog dlg(FALSE, "wls", start, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kFilter, this);
    dlg.m_ofn.lpstrTitle = "Save Watchlist Settings";
    if (dlg.DoModal() != IDOK)
        return;
    CString error;
    // The current Value column width is saved with the file.
    m_settings.m_valueColWidth = m_list.GetColumnWidth(1);
    if (!CWatchListFile::Save(dlg.GetPathName(), m_watches, m_settings, error)) {
        CGuiUpdateItem::MessageBox(error, MB_OK | MB_ICONEXCLAMATION, 0, IDOK);
        return;
    }
    m_lastFile = dlg.GetPathName();
}

void CQvxWatchRegistersDlg::SerializeLayout(CArchive& ar, int version)
{
    CDPropertyList& bag = GetProperties();
    if (ar.IsStoring()) {
        // The record carries the bag: it must hold the watches before it is written.
        if (m_list.GetSafeHwnd())
            m_settings.m_valueColWidth = m_list.GetColumnWidth(1);
        m_settings.SaveToBag(bag);
        m_watches.SaveToBag(bag);
        CGuiUpdateDlg::SerializeLayout(ar, version);
        return;
    }
    // The base handler reads the record before the watch list is taken from the bag; when the bag
    // holds no watch list, the current watches and settings stay as they are.
    CGuiUpdateDlg::SerializeLayout(ar, version);
    CWatchRegisterList loaded;
    if (!loaded.LoadFromBag(bag))
        return;
    for (int i = 0; i < m_watches.GetCount(); ++i)
        Cancel(m_watches.GetAt(i));
    m_watches = loaded;
    m_settings.LoadFromBag(bag);
    // Without the list window no rows are rebuilt here.
    if (m_list.GetSafeHwnd()) {
        ApplyLook();
        Rebuild();
    }
}

void CQvxWatchRegistersDlg::OnSize(UINT type, int cx, int cy)
{
    CGuiUpdateDlg::OnSize(type, cx, cy);
    if (!m_list.GetSafeHwnd() || cx <= 0 || cy <= 0)
        return;
    CRect button;
    GetDlgItem(IDC_WATCH_ADD)->GetWindowRect(&button);
    ScreenToClient(&button);
    CRect list;
    m_list.GetWindowRect(&list);
    ScreenToClient(&list);
    // The list ends one button height plus 5 pixels above the bottom margin and stays at least 20
    // pixels tall. For example, cy 400 with 24-pixel buttons gives a bottom of 361 when the list's
    // top is above 341.
    const int listBottom = std::max(list.top + 20, cy - kMargin - button.Height() - 5);
    m_list.MoveWindow(kMargin, list.top, std::max(20, cx - 2 * kMargin), listBottom - list.top);
    FillValueColumn();
    for (int id : {IDC_WATCH_ADD, IDC_WATCH_REMOVE, IDC_WATCH_EDIT, IDC_WATCH_PAUSE, IDC_WATCH_SETTINGS_MENU}) {
        CWnd* control = GetDlgItem(id);
        CRect rect;
        control->GetWindowRect(&rect);
        ScreenToClient(&rect);
        // The buttons keep their x positions and sit 5 pixels below the list.
        control->MoveWindow(rect.left, listBottom + 5, rect.Width(), rect.Height());
    }
}

void CQvxWatchRegistersDlg::ShowWholeValues()
{
    const int width = m_list.GetColumnWidth(1);
    // Auto-sizing measures the width the longest value needs, and the old width is put back before
    // the comparison.
    m_list.SetColumnWidth(1, LVSCW_AUTOSIZE);
    const int needed = m_list.GetColumnWidth(1);
    m_list.SetColumnWidth(1, width);
    if (needed <= width)
        return;
    GrowWidthBy(needed - width);  // the Value column fills the wider list
    // If growing the window did not widen the column enough, the column is set to the needed width
    // directly.
    if (m_list.GetColumnWidth(1) < needed)
        m_list.SetColumnWidth(1, needed);
}

void CQvxWatchRegistersDlg::FillValueColumn()
{
    CRect client;
    m_list.GetClientRect(&client);
    const int rest = client.Width() - m_list.GetColumnWidth(0);
    // The column is only widened: a column already wider than the free space is kept.
    if (rest > m_list.GetColumnWidth(1))
        m_list.SetColumnWidth(1, rest);
}

// The Register column resized: the Value column takes the rest, narrower too.
void CQvxWatchRegistersDlg::OnColumnResized(NMHDR* header, LRESULT* result)
{
    *result = 0;
    // Resizes of the Value column are ignored, which also keeps the width set below from running
    // this handler again.
    if (reinterpret_cast<const NMHEADER*>(header)->iItem != 0 || !m_list.GetSafeHwnd())
        return;
    CRect client;
    m_list.GetClientRect(&client);
    constexpr int kNarrowest = 20;
    // The Value column takes the rest of the client width, but no less than 20 pixels.
    const int rest = std::max(kNarrowest, client.Width() - m_list.GetColumnWidth(0));
    if (rest != m_list.GetColumnWidth(1))
        m_list.SetColumnWidth(1, rest);
}

void CQvxWatchRegistersDlg::OnDestroy()
{
    // The timer stops first so no refresh runs while the window is torn down. The column width,
    // settings and watches are then saved to the profile sections that OnInitDialog reads.
    KillTimer(kRefreshTimer);
    if (m_list.GetSafeHwnd())
        m_settings.m_valueColWidth = m_list.GetColumnWidth(1);
    m_settings.SaveToProfile(kWatchWindowSection);
    m_watches.SaveToProfile(kWatchListSection);
    CGuiUpdateDlg::OnDestroy();
}
