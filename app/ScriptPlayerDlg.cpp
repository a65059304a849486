/*
 * Plays a script of sections in a modeless, single-instance dialog. Selecting a row arms its
 * section, and the 50 ms play timer runs it once the play delay has passed: first the working
 * folder and the default drive are set, then each non-blank line goes through a router to the
 * application's command interpreter. With the Program box checked, the same list becomes an
 * editor: rows can be added, edited, removed, dragged into a new order and tested, and the layout
 * of open windows can be captured into a section. The sections are owned through m_rowSections,
 * keyed by a number each row keeps as its item data. m_trackSelection is cleared around the
 * dialog's own list changes so that OnItemChanged ignores them.
 */
#include "ScriptPlayerDlg.h"

#include <algorithm>
#include <vector>

#include "KorvaneApp.h"
#include "MainFrame.h"
#include "ScriptPlayerSettingsDlg.h"
#include "controls/QvxFileDialog.h"
#include "foundation/TextHelpers.h"
#include "foundation/WindowPlacement.h"
#include "platform/core/MessageBox.h"
#include "platform/core/RegularFile.h"
#include "platform/core/SingleLock.h"
#include "platform/ui/ClientDC.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MsgBox.h"

namespace {
constexpr const char* kFilter = "Script files (*.kvs)|*.kvs||";
// Pixel spacing: kGap separates stacked areas, and kBottomGap separates the lowest row from the
// client bottom and the list from the play row.
constexpr int kGap = 3;
constexpr int kBottomGap = 6;

// Without an application object the line is not run, 0 is returned and the reply stays as
// RouteLine emptied it.
int DefaultRouter(const CString& line, CString& reply)
{
    CKorvaneApp* app = CKorvaneApp::Get();
    return app ? app->ExecuteCommandLine(line, reply) : 0;
}

// -1 without an application or without a connected drive; RunSection then runs nothing.
int DefaultFirstDrive()
{
    CKorvaneApp* app = CKorvaneApp::Get();
    if (!app)
        return -1;
    CList<CAmplifierData> drives;
    app->GetConnectedDrives(drives);
    return drives.IsEmpty() ? -1 : drives.GetHead().m_address;
}

// Only a reply that starts with "ERROR:", in that exact case, counts as a failure.
bool IsFailure(const CString& reply) { return reply.Left(6) == "ERROR:"; }

// Either separator counts, so "C:\a/b.kvs" gives "b.kvs"; with neither, ReverseFind gives -1 and
// the whole path is kept.
CString FileNameOf(const CString& path)
{
    const int slash = std::max(path.ReverseFind('\\'), path.ReverseFind('/'));
    return path.Mid(slash + 1);
}

// Drops only the last extension, so "run.v2.kvs" gives "run.v2"; a name whose only dot is its
// first character is kept whole.
CString TitleOf(const CString& path)
{
    CString name = FileNameOf(path);
    const int dot = name.ReverseFind('.');
    return dot > 0 ? name.Left(dot) : name;
}
}  // namespace

// The one player; set in OnInitDialog and cleared by OnDestroy and by the destructor.
CScriptPlayerDlg* CScriptPlayerDlg::s_player = nullptr;

BEGIN_MESSAGE_MAP(CScriptPlayerDlg, CDialog)
    ON_WM_TIMER()
    ON_WM_CLOSE()
    ON_WM_DESTROY()
    ON_WM_SIZE()
    ON_WM_GETMINMAXINFO()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_CONTEXTMENU()
    ON_NOTIFY(LVN_ITEMCHANGED, CScriptPlayerDlg::kList, &CScriptPlayerDlg::OnItemChanged)
    ON_NOTIFY(NM_DBLCLK, CScriptPlayerDlg::kList, &CScriptPlayerDlg::OnDoubleClick)
    ON_NOTIFY(LVN_BEGINDRAG, CScriptPlayerDlg::kList, &CScriptPlayerDlg::OnBeginDrag)
    ON_BN_CLICKED(CScriptPlayerDlg::kBack, &CScriptPlayerDlg::OnBack)
    ON_BN_CLICKED(CScriptPlayerDlg::kNext, &CScriptPlayerDlg::OnNext)
    ON_BN_CLICKED(CScriptPlayerDlg::kSkip, &CScriptPlayerDlg::OnSkip)
    ON_BN_CLICKED(CScriptPlayerDlg::kRestart, &CScriptPlayerDlg::OnRestart)
    ON_BN_CLICKED(CScriptPlayerDlg::kOpen, &CScriptPlayerDlg::OnOpenButton)
    ON_BN_CLICKED(CScriptPlayerDlg::kShowDetails, &CScriptPlayerDlg::OnDetailsButton)
    ON_BN_CLICKED(CScriptPlayerDlg::kProgram, &CScriptPlayerDlg::OnProgramButton)
    ON_BN_CLICKED(CScriptPlayerDlg::kAdd, &CScriptPlayerDlg::OnAddButton)
    ON_BN_CLICKED(CScriptPlayerDlg::kRemove, &CScriptPlayerDlg::RemoveSelectedSections)
    ON_BN_CLICKED(CScriptPlayerDlg::kEdit, &CScriptPlayerDlg::OnEditButton)
    ON_BN_CLICKED(CScriptPlayerDlg::kCapture, &CScriptPlayerDlg::CaptureLayout)
    ON_BN_CLICKED(CScriptPlayerDlg::kTest, &CScriptPlayerDlg::TestSection)
    ON_BN_CLICKED(CScriptPlayerDlg::kSave, &CScriptPlayerDlg::OnSaveButton)
    ON_COMMAND(CScriptPlayerDlg::kSaveAsCommand, &CScriptPlayerDlg::OnSaveAs)
    ON_COMMAND(CScriptPlayerDlg::kNewCommand, &CScriptPlayerDlg::NewScript)
    ON_COMMAND(CScriptPlayerDlg::kSettingsCommand, &CScriptPlayerDlg::OnSettingsCommand)
    ON_COMMAND(CScriptPlayerDlg::kTestModeCommand, &CScriptPlayerDlg::OnTestModeCommand)
    ON_COMMAND(CScriptPlayerDlg::kInsertBeforeCommand, &CScriptPlayerDlg::OnInsertBefore)
END_MESSAGE_MAP()

CScriptPlayerDlg::CScriptPlayerDlg() : CDialog(IDD, nullptr), m_router(DefaultRouter), m_firstDrive(DefaultFirstDrive) {}

CScriptPlayerDlg::~CScriptPlayerDlg()
{
    if (s_player == this)
        s_player = nullptr;
}

// Reuses the existing player and creates it only when needed. If Create fails, the object is
// deleted, and its destructor clears s_player, so the next call starts again from scratch.
CScriptPlayerDlg* CScriptPlayerDlg::OpenScriptPlayer(CWnd* parent)
{
    if (!s_player)
        s_player = new CScriptPlayerDlg;
    if (!s_player->GetSafeHwnd() && !s_player->Create(IDD, parent)) {
        delete s_player;
        return nullptr;
    }
    s_player->ShowWindow(SW_SHOW);
    return s_player;
}

// Returns 0 when there is no window, in program mode, for key 0, and for any key other than the
// three configured stepping keys. Those three keys are queued and return 1, meaning the key was
// taken.
int CScriptPlayerDlg::HandleNavigationKey(CScriptPlayerDlg* player, UINT key)
{
    if (!player || !player->GetSafeHwnd() || player->IsProgramMode() || key == 0)
        return 0;
    const CScriptPlayerSettings& s = player->m_settings;
    const int code = static_cast<int>(key);
    if (code != s.m_backKey && code != s.m_nextKey && code != s.m_skipKey)
        return 0;
    // Queued rather than acted on here; TakeKeys runs the key on the next play tick.
    player->m_keys.AddTail(code);
    return 1;
}

// ---- start and end ----

BOOL CScriptPlayerDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    s_player = this;
    m_list.SubclassDlgItem(kList, this);
    m_details.SubclassDlgItem(kDetails, this);
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES |
                            LVS_EX_SUBITEMIMAGES);
    // The title column is as wide as fourteen "M" characters in the list's own font, which is
    // selected into the DC first.
    int titleWidth = 120;
    {
        CClientDC dc(&m_list);
        if (CFont* font = m_list.GetFont())
            dc.SelectObject(font);
        titleWidth = dc.GetTextExtent("MMMMMMMMMMMMMM").cx;
    }
    m_list.InsertColumn(0, "Title", LVCFMT_LEFT, titleWidth);
    m_list.InsertColumn(1, "Description", LVCFMT_LEFT, 100);
    FitDescriptionColumn();
    // Settings are loaded before they are applied, so the fonts, colours and check boxes come from
    // the saved values.
    LoadSettings();
    ApplySettings();
    // The resource's caption becomes the base that UpdateTitle extends with the script's name.
    GetWindowText(m_baseTitle);
    UpdateTitle();
    SetDlgItemText(kRestart, "Start");
    SetTimer(kPlayTimer, 50, nullptr);
    // The check boxes' offsets below the Back button are measured once from the resource layout,
    // before anything is moved. ArrangeControls uses them to keep the boxes stacked relative to
    // the play row.
    m_detailsCheckOffset = TopOf(kShowDetails) - TopOf(kBack);
    m_programCheckOffset = TopOf(kProgram) - TopOf(kBack);
    UpdateControls(false);
    ArrangeControls(false, false);
    // If the user declines, or the open fails, the player starts with no script path: the title
    // shows "<New Script>" and a later save asks for a file.
    if (!m_settings.m_scriptPath.IsEmpty()) {
        const CString last = m_settings.m_scriptPath;
        m_settings.m_scriptPath.Empty();
        if (AfxMessageBox("Open last script?", MB_YESNO) != IDYES || !OpenScript(last))
            m_scriptPath.Empty();
        UpdateTitle();
    }
    // OnSize and OnGetMinMaxInfo do nothing until this is set, because the offsets and minimum
    // sizes they use are not ready before it.
    m_initialised = 1;
    return TRUE;
}

void CScriptPlayerDlg::OnClose()
{
    // Cancel, or a save that fails, keeps the window open.
    if (!QuerySaveModified())
        return;
    DestroyWindow();
}

void CScriptPlayerDlg::OnDestroy()
{
    // Settings are saved while the controls still exist, because the details check box and the
    // window placement are read from them.
    SaveSettings();
    if (s_player == this)
        s_player = nullptr;
    KillTimer(kPlayTimer);
    KillTimer(kTestTimer);
    m_armed = nullptr;
    // m_armed is cleared before the sections are freed, so no pointer to a freed section stays
    // armed.
    DeleteRowSections();
}

// OpenScriptPlayer creates the player with new, so the object frees itself once its window is
// gone.
void CScriptPlayerDlg::PostNcDestroy() { delete this; }

// ---- settings ----

void CScriptPlayerDlg::LoadSettings()
{
    m_settings.Load();
    // The last saved path is kept; OnInitDialog then asks whether to open it again.
    m_scriptPath = m_settings.m_scriptPath;
    CWindowPlacement placement;
    placement.RestoreFromProfile(FALSE, this, CScriptPlayerSettings::kSection, TRUE);
    CheckDlgButton(kShowDetails, m_settings.m_details ? BST_CHECKED : BST_UNCHECKED);
}

void CScriptPlayerDlg::SaveSettings()
{
    m_settings.m_details = IsDlgButtonChecked(kShowDetails) == BST_CHECKED;
    m_settings.m_scriptPath = m_scriptPath;
    m_settings.Save();
    CWindowPlacement placement;
    placement.SaveToProfile(this, CScriptPlayerSettings::kSection);
}

void CScriptPlayerDlg::ApplySettings()
{
    if (m_settings.m_alwaysOnTop) {
        ModifyStyleEx(0, WS_EX_TOPMOST);
    } else {
        // Ends a topmost state, then puts the player above the ordinary windows.
        ModifyStyleEx(WS_EX_TOPMOST, 0);
        SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    }
    DWORD style = m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_SUBITEMIMAGES;
    // Check boxes are added or removed on every apply, so they follow the setting.
    style = ShowsCheckboxes() ? (style | LVS_EX_CHECKBOXES) : (style & ~LVS_EX_CHECKBOXES);
    m_list.SetExtendedStyle(style);
    m_listFont.DeleteObject();
    // The font size is given in tenths of a point, so 9.5 gives 95. The tiny addend keeps a
    // product such as 82.99999 from truncating to 82.
    m_listFont.CreatePointFont(static_cast<int>(m_settings.m_listFontSize * 10.0 + 1e-9), "Arial");
    m_list.SetFont(&m_listFont, TRUE);
    // Every row takes the new colours, and in play mode the current row is highlighted again.
    ColourRows(-1);
    m_list.SetBkColor(m_settings.m_listBg);
    CString text;
    // The details text is set again so that its font, size and colours follow the new settings.
    m_details.GetWindowText(text);
    SetDetailsText(text);
}

// The settings are edited on a copy and nothing changes on Cancel. On OK, the script path and the
// details flag are carried over from the current settings, so the dialog's copies of them never
// replace them. The new settings are then applied, saved and laid out, and 1 is returned.
int CScriptPlayerDlg::EditSettings()
{
    CScriptPlayerSettingsDlg dialog(this);
    dialog.m_settings = m_settings;
    if (dialog.DoModal() != IDOK)
        return 0;
    const CString path = m_settings.m_scriptPath;
    const int details = m_settings.m_details;
    m_settings = dialog.m_settings;
    m_settings.m_scriptPath = path;
    m_settings.m_details = details;
    ApplySettings();
    SaveSettings();
    UpdateControls(true);
    return 1;
}

// ---- playing ----

int CScriptPlayerDlg::RouteLine(const CString& line, CString& reply)
{
    // A line that writes no reply (a "WIZ:" line) must not inherit the last one's.
    reply.Empty();
    return m_router ? m_router(line, reply) : 0;
}

// The order is working folder, default drive, then the section's lines. A failed setup command, or
// no connected drive, ends the section silently before any of its lines run.
void CScriptPlayerDlg::RunSection(CScriptSection* section)
{
    if (!section)
        return;
    CString reply;
    CString command;
    // A folder of "C:\s\" gives SETWORKINGFOLDER("C:\s\", 1); with no saved path the folder is an
    // empty string.
    command.Format("%s(\"%s\", 1)", "SETWORKINGFOLDER", GetScriptFolder().GetString());
    RouteLine(command, reply);
    if (IsFailure(reply))
        return;
    const int drive = m_firstDrive ? m_firstDrive() : -1;
    if (drive == -1)
        return;  // no drive connected: nothing runs
    // Drive address 5 gives SETDEFAULTAMP("5").
    command.Format("%s(\"%u\")", "SETDEFAULTAMP", static_cast<unsigned>(drive));
    RouteLine(command, reply);
    if (IsFailure(reply))
        return;
    // Lines are counted as the section's script shows them, blank ones included,
    // so an error names the line the author sees.
    const std::string script = section->m_script.GetString();
    CString errors;
    int number = 0;
    for (size_t start = 0; start < script.size();) {
        size_t end = script.find('\n', start);
        if (end == std::string::npos)
            end = script.size();
        CString line(script.substr(start, end - start).c_str());
        // A trailing newline moves start past the end and ends the loop without counting an extra
        // line.
        start = end + 1;
        ++number;
        line.Trim();
        if (line.IsEmpty())
            continue;
        RouteLine(line, reply);
        if (IsFailure(reply)) {
            CString where;
            where.Format("Line %d \"%s\": ", number, line.GetString());
            errors += where + reply + "\r\n";
        }
    }
    if (!errors.IsEmpty())
        AfxMessageBox("The following script error occurred:\r\n" + errors, MB_OK);
}

// The details always follow the selected row, but in program mode nothing is armed, so selecting a
// row there only shows it. The stopwatch restarts under its lock, so the play delay counts from
// the latest selection.
void CScriptPlayerDlg::ArmSection(int row)
{
    CScriptSection* section = GetRowSection(row);
    SetDetailsText(section ? section->m_detail : CString());
    if (IsProgramMode())
        return;
    m_armed = section;
    CSingleLock lock(&m_playWatchLock, TRUE);
    m_playWatch.Restart();
}

void CScriptPlayerDlg::OnTimer(UINT_PTR id)
{
    // The 5-second test timer steps to the next row and wraps from the last row back to the first;
    // selecting the row arms it as a user's click would.
    if (id == kTestTimer) {
        const int count = m_list.GetItemCount();
        if (count > 0)
            SelectRow(m_currentRow + 1 < count ? m_currentRow + 1 : 0);
        return;
    }
    if (id != kPlayTimer)
        return;
    PlayArmed();
    TakeKeys();
}

// The section runs once kPlayDelaySeconds have passed since it was armed. m_armed is cleared
// before the run, so no later tick starts the same section again, even one that arrives while
// RunSection shows a message box.
void CScriptPlayerDlg::PlayArmed()
{
    if (!m_armed)
        return;
    double elapsed = 0.0;
    {
        CSingleLock lock(&m_playWatchLock, TRUE);
        elapsed = m_playWatch.GetElapsedSeconds();
    }
    if (elapsed <= kPlayDelaySeconds)
        return;
    CScriptSection* section = m_armed;
    m_armed = nullptr;
    RunSection(section);
    // Focus returns to the player after the run, but only if its window still exists.
    if (GetSafeHwnd())
        SetFocus();
}

// Keys are taken oldest first, and a key that matches none of the three is dropped. The loop stops
// if a handler has destroyed the window.
void CScriptPlayerDlg::TakeKeys()
{
    while (!m_keys.IsEmpty() && GetSafeHwnd()) {
        const int key = m_keys.RemoveHead();
        if (key == m_settings.m_backKey)
            OnBack();
        else if (key == m_settings.m_nextKey)
            OnNext();
        else if (key == m_settings.m_skipKey)
            OnSkip();
    }
}

// Only the first start renames Start to Restart, and OnRestart asks for confirmation only after
// this.
void CScriptPlayerDlg::MarkStarted()
{
    if (m_started)
        return;
    m_started = 1;
    SetDlgItemText(kRestart, "Restart");
}

void CScriptPlayerDlg::OnItemChanged(NMHDR* header, LRESULT* result)
{
    *result = 0;
    const auto* change = reinterpret_cast<const NMLISTVIEW*>(header);
    // Notifications raised while m_trackSelection is 0 come from the dialog's own list changes and
    // are ignored.
    if (!m_trackSelection || change->iItem < 0 || !(change->uChanged & LVIF_STATE))
        return;
    // Only a row that becomes selected is acted on; losing a selection, or a state change with the
    // selection unchanged, just refreshes the buttons.
    if (!(change->uNewState & LVIS_SELECTED) || (change->uOldState & LVIS_SELECTED)) {
        UpdateControls(false);
        return;
    }
    const int row = change->iItem;
    m_currentRow = row;
    // In play mode the row is marked by colour and then deselected, so picking it again arms it
    // again.
    if (!IsProgramMode())
        HighlightRow(row, true, true);
    ArmSection(row);
    MarkStarted();
    UpdateControls(false);
}

void CScriptPlayerDlg::OnDoubleClick(NMHDR* header, LRESULT* result)
{
    *result = 0;
    const auto* click = reinterpret_cast<const NMITEMACTIVATE*>(header);
    // A double-click edits a row only in program mode.
    if (IsProgramMode() && click->iItem >= 0)
        EditSection(click->iItem);
}

void CScriptPlayerDlg::OnBeginDrag(NMHDR* /*header*/, LRESULT* result)
{
    *result = 0;
    // A row drag needs program mode and a selection. The mouse is captured so that OnMouseMove and
    // OnLButtonUp receive the whole drag.
    if (!IsProgramMode() || m_list.GetSelectedCount() == 0)
        return;
    m_rowDrag = 1;
    SetCapture();
}

// Converts a point in dialog client coordinates to list coordinates; -1 means no row is under it.
int CScriptPlayerDlg::RowUnder(CPoint point)
{
    ClientToScreen(&point);
    m_list.ScreenToClient(&point);
    return m_list.HitTest(point);
}

void CScriptPlayerDlg::MarkDropRow(int row)
{
    // Moves the drop highlight from its old row to the new one; -1 removes it.
    if (row == m_dropRow)
        return;
    if (m_dropRow >= 0)
        m_list.SetItemState(m_dropRow, 0, LVIS_DROPHILITED);
    if (row >= 0)
        m_list.SetItemState(row, LVIS_DROPHILITED, LVIS_DROPHILITED);
    m_dropRow = row;
}

void CScriptPlayerDlg::EndRowDrag(CPoint point)
{
    m_rowDrag = 0;
    ReleaseCapture();
    const int target = RowUnder(point);
    MarkDropRow(-1);
    // Releasing outside any row ends the drag without moving anything.
    if (target >= 0)
        MoveSelectedRows(target);
    UpdateControls(false);
}

// ---- stepping ----

void CScriptPlayerDlg::OnBack()
{
    // Does nothing on the first row, or when no row is current.
    if (m_currentRow > 0)
        SelectRow(m_currentRow - 1);
}

void CScriptPlayerDlg::OnNext()
{
    if (m_currentRow < 0 || m_currentRow + 1 >= m_list.GetItemCount())
        return;
    // With auto-checking on, the row being left is ticked first. m_checksDirty then makes Restart
    // ask before it clears the checks.
    if (ShowsCheckboxes() && m_settings.m_autoCheckBoxes)
        SetRowCheck(m_currentRow, true);
    SelectRow(m_currentRow + 1);
    m_checksDirty = 1;
}

// Like Next, but it never ticks the row being left.
void CScriptPlayerDlg::OnSkip()
{
    if (m_currentRow < 0 || m_currentRow + 1 >= m_list.GetItemCount())
        return;
    SelectRow(m_currentRow + 1);
    m_checksDirty = 1;
}

void CScriptPlayerDlg::OnRestart()
{
    // Confirmation is asked only once the script has started.
    if (m_started && AfxMessageBox("Restart Script", MB_YESNO) != IDYES)
        return;
    // Checks are cleared without asking when none have changed since the last clear; selecting the
    // first row afterwards arms it.
    if (ShowsCheckboxes() && (!m_checksDirty || AfxMessageBox("Clear checks?", MB_YESNO) == IDYES)) {
        for (int row = 0; row < m_list.GetItemCount(); ++row)
            SetRowCheck(row, false);
        m_checksDirty = 0;
    }
    if (m_list.GetItemCount() > 0)
        SelectRow(0);
}

void CScriptPlayerDlg::SetRowCheck(int row, bool checked)
{
    // A check change raises an item-changed notification, and tracking is off so that notification
    // cannot arm the row.
    m_trackSelection = 0;
    m_list.SetCheck(row, checked ? TRUE : FALSE);
    m_trackSelection = 1;
}

void CScriptPlayerDlg::SetTestMode(bool on)
{
    m_testMode = on ? 1 : 0;
    // While test mode is on, the player steps one row every 5 seconds.
    if (on)
        SetTimer(kTestTimer, 5000, nullptr);
    else
        KillTimer(kTestTimer);
}

void CScriptPlayerDlg::ShowAddMenu()
{
    CMenu menu;
    menu.CreatePopupMenu();
    // Insert Before is enabled only when exactly one row is selected.
    menu.AppendMenu(MF_STRING | (m_list.GetSelectedCount() == 1 ? 0 : MF_GRAYED), kInsertBeforeCommand,
                    "Insert Before...");
    CRect button;
    GetDlgItem(kAdd)->GetWindowRect(&button);
    menu.TrackPopupMenu(TPM_LEFTALIGN, button.left, button.bottom + 2, this);
}

void CScriptPlayerDlg::ShowSaveMenu()
{
    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, kSaveAsCommand, "Save As...");
    menu.AppendMenu(MF_STRING, kNewCommand, "New...");
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(MF_STRING, kSettingsCommand, "Settings...");
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(MF_STRING | (m_testMode ? MF_CHECKED : 0), kTestModeCommand, "Test");
    CRect button;
    GetDlgItem(kSave)->GetWindowRect(&button);
    menu.TrackPopupMenu(TPM_LEFTALIGN, button.left, button.bottom + 2, this);
}

void CScriptPlayerDlg::OnContextMenu(CWnd* /*wnd*/, CPoint point)
{
    // The menus are only for program mode. The point is in screen coordinates, as are the buttons'
    // window rectangles, so a right-click on Add or Save opens that button's menu and a
    // right-click anywhere else opens nothing.
    if (!IsProgramMode())
        return;
    CRect add;
    CRect save;
    GetDlgItem(kAdd)->GetWindowRect(&add);
    GetDlgItem(kSave)->GetWindowRect(&save);
    if (add.PtInRect(point))
        ShowAddMenu();
    else if (save.PtInRect(point))
        ShowSaveMenu();
}

// ---- rows ----

CScriptSection* CScriptPlayerDlg::GetRowSection(int row) const
{
    // Null for a row out of range, for a row without a record, or for a key that is not in the
    // map.
    if (row < 0 || row >= m_list.GetItemCount())
        return nullptr;
    const auto* record = reinterpret_cast<const REPORTITEMDATA*>(m_list.GetItemData(row));
    if (!record)
        return nullptr;
    const auto found = m_rowSections.find(record->dwData);
    return found == m_rowSections.end() ? nullptr : found->second;
}

// Frees the row's section and its map entry, disarming it first; the list row itself stays for the
// caller to delete.
void CScriptPlayerDlg::DeleteRowSection(int row)
{
    CScriptSection* section = GetRowSection(row);
    if (!section)
        return;
    if (section == m_armed)
        m_armed = nullptr;
    for (auto it = m_rowSections.begin(); it != m_rowSections.end(); ++it)
        if (it->second == section) {
            m_rowSections.erase(it);
            break;
        }
    delete section;
}

int CScriptPlayerDlg::GetCurrentRow()
{
    // In play mode this is the row played last. In program mode it is the single selected row, or
    // -1 when none or several rows are selected.
    if (!IsProgramMode())
        return m_currentRow;
    if (m_list.GetSelectedCount() != 1)
        return -1;
    return m_list.GetNextItem(-1, LVNI_SELECTED);
}

void CScriptPlayerDlg::SelectRow(int row)
{
    // Every row is deselected with tracking off, and then only the chosen row is selected with
    // tracking on. That one notification arms the row; a row out of range leaves nothing selected.
    m_trackSelection = 0;
    for (int i = 0; i < m_list.GetItemCount(); ++i)
        m_list.SetItemState(i, 0, LVIS_SELECTED | LVIS_FOCUSED);
    m_trackSelection = 1;
    if (row >= 0 && row < m_list.GetItemCount()) {
        m_list.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        m_list.EnsureVisible(row, FALSE);
    }
    m_list.SetFocus();
}

void CScriptPlayerDlg::ColourRows(int row)
{
    // Row -1 means every row. Colours are set only where they differ from the settings, and then,
    // in play mode, the current row is highlighted.
    const int first = row < 0 ? 0 : row;
    const int last = row < 0 ? m_list.GetItemCount() - 1 : row;
    for (int i = first; i <= last && i < m_list.GetItemCount(); ++i)
        if (m_list.GetItemTextColor(0, i) != m_settings.m_listText || m_list.GetItemBkColor(0, i) != m_settings.m_listBg)
            m_list.SetItemColors(i, m_settings.m_listText, m_settings.m_listBg);
    if (IsProgramMode())
        return;
    m_trackSelection = 0;
    for (int i = 0; i < m_list.GetItemCount(); ++i)
        m_list.SetItemState(i, 0, LVIS_SELECTED);
    m_trackSelection = 1;
    if (m_currentRow >= 0 && m_currentRow < m_list.GetItemCount())
        m_list.SetItemColors(m_currentRow, m_settings.m_listTextHighlight, m_settings.m_listBgHighlight);
}

void CScriptPlayerDlg::HighlightRow(int row, bool highlighted, bool resetAll)
{
    // With resetAll, every row is painted normally first; a row of -1 then stops after that reset.
    if (resetAll)
        for (int i = 0; i < m_list.GetItemCount(); ++i)
            m_list.SetItemColors(i, m_settings.m_listText, m_settings.m_listBg);
    if (row < 0 || row >= m_list.GetItemCount())
        return;
    if (highlighted)
        m_list.SetItemColors(row, m_settings.m_listTextHighlight, m_settings.m_listBgHighlight);
    else
        m_list.SetItemColors(row, m_settings.m_listText, m_settings.m_listBg);
    // The current row is marked by colour alone, so selecting it again plays it again.
    m_trackSelection = 0;
    m_list.SetItemState(row, 0, LVIS_SELECTED);
    m_trackSelection = 1;
}

void CScriptPlayerDlg::ShowSectionRow(CScriptSection* section, int row)
{
    m_list.SetItemText(row, 0, section->m_title);
    m_list.SetItemText(row, 1, section->m_description);
    DWORD key = 0;
    // A section already in the map keeps its key, found by this search; 0 means it is not there
    // yet and gets the next key. A moved or redrawn row therefore still points at the same
    // section.
    for (const auto& [k, owned] : m_rowSections)
        if (owned == section)
            key = k;
    if (key == 0) {
        key = m_nextSectionKey++;
        m_rowSections[key] = section;
    }
    m_list.SetItemData(row, key);
}

void CScriptPlayerDlg::FillSectionRows(CScriptSectionList& list)
{
    // Tracking is off while the rows are rebuilt, so inserting them arms nothing.
    m_trackSelection = 0;
    m_list.DeleteAllItems();
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        CScriptSection* section = list.GetNext(pos);
        const int row = m_list.InsertItem(m_list.GetItemCount(), "New");
        m_list.SetItemColors(row, m_settings.m_listText, m_settings.m_listBg, FALSE);
        ShowSectionRow(section, row);
    }
    m_trackSelection = 1;
    FitDescriptionColumn();
}

void CScriptPlayerDlg::CollectSections(CScriptSectionList& list)
{
    list.RemoveAll();
    // Sections are collected in row order, and a row without a section adds a null entry.
    for (int row = 0; row < m_list.GetItemCount(); ++row)
        list.AddTail(GetRowSection(row));
}

void CScriptPlayerDlg::DeleteRowSections()
{
    m_armed = nullptr;
    for (auto& entry : m_rowSections)
        delete entry.second;
    m_rowSections.clear();
    m_trackSelection = 0;
    // By the time OnDestroy runs, the list window may already be gone, so the rows are cleared
    // only if it still exists.
    if (m_list.GetSafeHwnd())
        m_list.DeleteAllItems();
    m_trackSelection = 1;
}

void CScriptPlayerDlg::FitDescriptionColumn()
{
    if (!m_list.GetSafeHwnd())
        return;
    CRect client;
    m_list.GetClientRect(&client);
    // The description column takes the rest of the width, at least 100: a client width of 400 with
    // a 150-wide title column gives 250.
    m_list.SetColumnWidth(1, std::max(100, client.Width() - m_list.GetColumnWidth(0)));
}

// ---- editing ----

int CScriptPlayerDlg::AddSection(int position)
{
    auto* section = new CScriptSection;
    // The section comes from its own editor; on Cancel it is deleted and -1 is returned.
    if (!section->Edit()) {
        delete section;
        return -1;
    }
    // A position outside 0..count appends the row.
    const int at = position < 0 || position > m_list.GetItemCount() ? m_list.GetItemCount() : position;
    m_trackSelection = 0;
    const int row = m_list.InsertItem(at, "New");
    m_list.SetItemColors(row, m_settings.m_listText, m_settings.m_listBg);
    ShowSectionRow(section, row);
    m_trackSelection = 1;
    // The current row moves down when the insert lands at or above it: current 3 and an insert at
    // 2 give current 4.
    if (m_currentRow >= row)
        ++m_currentRow;
    SetDetailsText(section->m_detail);
    FitDescriptionColumn();
    SelectRow(row);
    m_modified = 1;
    UpdateControls(false);
    return row;
}

int CScriptPlayerDlg::EditSection(int row)
{
    CScriptSection* section = GetRowSection(row);
    // Returns 0 when the row has no section or the user cancels the edit.
    if (!section || !section->Edit())
        return 0;
    ShowSectionRow(section, row);
    SetDetailsText(section->m_detail);
    m_modified = 1;
    return 1;
}

void CScriptPlayerDlg::OnEditButton()
{
    const int row = GetCurrentRow();
    if (row >= 0)
        EditSection(row);
}

void CScriptPlayerDlg::OnInsertBefore()
{
    if (m_list.GetSelectedCount() == 1)
        AddSection(m_list.GetNextItem(-1, LVNI_SELECTED));
}

void CScriptPlayerDlg::RemoveSelectedSections()
{
    if (AfxMessageBox("Delete selected sections?", MB_YESNO) != IDYES)
        return;
    m_trackSelection = 0;
    // Rows are deleted from the bottom up, so the indexes still to be visited do not shift. The
    // current row is cleared if it is removed, and moves up one for each removed row above it.
    for (int row = m_list.GetItemCount() - 1; row >= 0; --row) {
        if (!(m_list.GetItemState(row, LVIS_SELECTED) & LVIS_SELECTED))
            continue;
        DeleteRowSection(row);
        m_list.DeleteItem(row);
        if (m_currentRow == row)
            m_currentRow = -1;
        else if (m_currentRow > row)
            --m_currentRow;
    }
    m_trackSelection = 1;
    FitDescriptionColumn();
    m_modified = 1;
    UpdateControls(false);
}

void CScriptPlayerDlg::MoveSelectedRows(int target)
{
    const int count = m_list.GetItemCount();
    // A drop outside the rows, or with nothing selected, changes nothing.
    if (target < 0 || target >= count || m_list.GetSelectedCount() == 0)
        return;
    struct Row {
        CScriptSection* section;
        BOOL checked;
        bool selected;
        int from;
    };
    // Each row's section and check travel with it; moved rows keep their list order.
    std::vector<Row> moved;
    std::vector<Row> rest;
    for (int row = 0; row < count; ++row) {
        const bool selected = (m_list.GetItemState(row, LVIS_SELECTED) & LVIS_SELECTED) != 0;
        const Row entry{GetRowSection(row), m_list.GetCheck(row), selected, row};
        (selected ? moved : rest).push_back(entry);
    }
    // The moved rows start at the target row, so a drop on the last row reaches the end;
    // a block too long to start there ends at the last row.
    const int insertAt = std::min(target, static_cast<int>(rest.size()));
    // With five rows, rows 1 and 2 selected and a drop on row 4, rest holds three rows and
    // insertAt = min(4, 3) = 3, so the pair becomes rows 3 and 4; a drop on row 0 makes them rows
    // 0 and 1.
    rest.insert(rest.begin() + insertAt, moved.begin(), moved.end());
    m_trackSelection = 0;
    const int focusedBefore = m_list.GetNextItem(-1, LVNI_FOCUSED);
    int current = m_currentRow;
    int focused = -1;
    // Every row is rewritten from its new entry, and the current and focused rows are found again
    // by their original index.
    for (int row = 0; row < count; ++row) {
        if (rest[row].section)
            ShowSectionRow(rest[row].section, row);
        m_list.SetCheck(row, rest[row].checked);
        m_list.SetItemState(row, rest[row].selected ? LVIS_SELECTED : 0, LVIS_SELECTED);
        if (rest[row].from == m_currentRow)
            current = row;
        if (rest[row].from == focusedBefore)
            focused = row;
    }
    // Back, Next and the arrow keys go on from the rows where they are now.
    if (focused >= 0) {
        m_list.SetItemState(focused, LVIS_FOCUSED, LVIS_FOCUSED);
        m_list.SetSelectionMark(focused);
    }
    m_trackSelection = 1;
    m_currentRow = current;
    m_modified = 1;
}

void CScriptPlayerDlg::CaptureLayout()
{
    // The layout file goes into the script's folder, so a new script must be saved first.
    if (m_scriptPath.IsEmpty()) {
        if (AfxMessageBox("You must save new script before capturing a layout.  Save now?", MB_YESNO) != IDYES) {
            AfxMessageBox("Script not saved.", MB_OK);
            return;
        }
        if (!SaveScript(CString()))
            return;
    }
    CScriptSection* section = GetRowSection(GetCurrentRow());
    CMainFrame* frame = CKorvaneApp::Get() ? CKorvaneApp::Get()->GetMainFrame() : nullptr;
    if (!section || !frame)
        return;
    CString name = section->m_layoutName;
    // A name of "demo_" followed by MakeIdentifier of the section's title, for a script
    // "demo.kvs".
    if (name.IsEmpty())
        name = TitleOf(m_scriptPath) + "_" + MakeIdentifier(section->m_title);
    CGuiUpdateList& windows = *frame->GetUpdateList();
    const CString layout = GetScriptFolder() + name + ".kvl";
    CString whyNot;
    // In this code, 0 means the save failed, with the reason in whyNot, and 2 means it was
    // cancelled; any other value goes on.
    const int saved = windows.SaveLayout(layout, 0, 1, &whyNot);
    if (saved == 0) {
        AfxMessageBox("ERROR: Could not save layout file \"" + CRegularFile::ShowableName(layout) + "\" (" + whyNot + ").",
                      MB_OK);
        return;
    }
    if (saved == 2) {
        AfxMessageBox("Layout save cancelled.", MB_OK);
        return;
    }
    // The name is taken from the path actually written; when that path is empty, the requested
    // name is kept.
    const CString written = windows.GetLayoutPath();
    section->m_layoutName = written.IsEmpty() ? name : TitleOf(written);
    CString command;
    command.Format("%s(\"%s\")", "LOADLAYOUT", section->m_layoutName.GetString());
    CStringList lines;
    section->GetLines(lines);
    POSITION found = nullptr;
    // The first line that starts with LOADLAYOUT, in any case, is replaced; without one, the
    // command is appended.
    for (POSITION pos = lines.GetHeadPosition(); pos && !found;) {
        const POSITION at = pos;
        if (lines.GetNext(pos).Left(10).CompareNoCase("LOADLAYOUT") == 0)
            found = at;
    }
    if (found)
        lines.SetAt(found, command);
    else
        lines.AddTail(command);
    section->SetLines(lines);
    // The captured line would be lost on close unless the script counts as changed.
    m_modified = 1;
}

void CScriptPlayerDlg::TestSection()
{
    // The working folder comes from the script's path, so a section cannot be tested before the
    // script is saved.
    if (m_scriptPath.IsEmpty()) {
        AfxMessageBox("You must save new script before testing.", MB_OK);
        return;
    }
    RunSection(GetRowSection(GetCurrentRow()));
    if (GetSafeHwnd())
        SetFocus();
}

// ---- files ----

int CScriptPlayerDlg::SaveScript(const CString& path)
{
    CString target = path;
    // An empty path asks for a file; cancelling returns 0 and changes nothing.
    if (target.IsEmpty()) {
        CQvxFileDialog dialog(FALSE, "kvs", "KVScript.kvs", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kFilter, this);
        dialog.m_ofn.lpstrTitle = "Save Korvane Script";
        dialog.m_nIDHelp = m_nIDHelp;
        if (dialog.DoModal() != IDOK)
            return 0;
        target = dialog.GetPathName();
    }
    CScriptSectionList list(false);
    CollectSections(list);
    CString error;
    if (!list.SaveFile(target, error)) {
        AfxMessageBox(error, MB_OK);
        return 0;
    }
    // The path and the cleared modified flag change only after a successful write.
    m_scriptPath = target;
    m_modified = 0;
    UpdateTitle();
    return 1;
}

int CScriptPlayerDlg::OpenScript(const CString& path)
{
    // Cancel, or a failed save of the current script, keeps it open.
    if (!QuerySaveModified())
        return 0;
    CString source = path;
    if (source.IsEmpty()) {
        CQvxFileDialog dialog(TRUE, "kvs", nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, kFilter, this);
        dialog.m_ofn.lpstrTitle = "Open Korvane Script";
        dialog.m_nIDHelp = m_nIDHelp;
        if (dialog.DoModal() != IDOK)
            return 0;
        source = dialog.GetPathName();
    }
    CScriptSectionList list;
    CString error;
    // A load that fails leaves the current script and its rows as they were.
    if (!list.LoadFile(source, error)) {
        AfxMessageBox(error, MB_OK);
        return 0;
    }
    m_armed = nullptr;
    // The old sections are freed before the new rows are built; FillSectionRows puts the loaded
    // sections into m_rowSections, which owns them from then on.
    DeleteRowSections();
    FillSectionRows(list);
    list.Release();
    m_scriptPath = source;
    m_started = 0;
    m_modified = 0;
    SetDlgItemText(kRestart, "Start");
    m_currentRow = -1;
    UpdateControls(true);
    UpdateTitle();
    ApplySettings();
    m_checksDirty = 0;
    return 1;
}

int CScriptPlayerDlg::QuerySaveModified()
{
    // Returns 1 to go on when nothing is modified, on Yes with a successful save, or on No; Cancel
    // or a failed save gives 0. A script without a path asks for a file through SaveScript.
    if (!m_modified)
        return 1;
    CString question = "Save Script?";
    if (!m_scriptPath.IsEmpty())
        question.Format("Save Script \"%s\"?", FileNameOf(m_scriptPath).GetString());
    const int answer = AfxMessageBox(question, MB_YESNOCANCEL);
    if (answer == IDYES)
        return SaveScript(m_scriptPath) ? 1 : 0;
    return answer == IDNO ? 1 : 0;
}

void CScriptPlayerDlg::NewScript()
{
    if (!QuerySaveModified())
        return;
    // Disarms and frees every section, then resets the player's state as OpenScript does for a
    // loaded script.
    m_armed = nullptr;
    DeleteRowSections();
    SetDetailsText(CString());
    m_started = 0;
    m_modified = 0;
    SetDlgItemText(kRestart, "Start");
    m_currentRow = -1;
    UpdateControls(false);
    m_checksDirty = 0;
    m_scriptPath.Empty();
    UpdateTitle();
}

CString CScriptPlayerDlg::GetScriptFolder() const
{
    // "C:\s\demo.kvs" gives "C:\s\"; with no path, or no separator, the folder is empty.
    const int slash = std::max(m_scriptPath.ReverseFind('\\'), m_scriptPath.ReverseFind('/'));
    return slash < 0 ? CString() : m_scriptPath.Left(slash + 1);
}

// ---- look ----

void CScriptPlayerDlg::UpdateTitle()
{
    // The title is the base title, then " - ", then the script's file name, or "<New Script>" when
    // there is no path.
    const CString name =
        m_scriptPath.IsEmpty() ? CString("<New Script>") : CRegularFile::ShowableName(FileNameOf(m_scriptPath));
    SetWindowText(m_baseTitle + " - " + name);
}

void CScriptPlayerDlg::SetDetailsText(const CString& text)
{
    if (!m_details.GetSafeHwnd())
        return;
    // Read-only is lifted only while the text is set.
    m_details.SetReadOnly(FALSE);
    m_details.SetWindowText(text);
    m_details.SetReadOnly(TRUE);
    CHARFORMAT format{};
    format.cbSize = sizeof(format);
    format.dwMask = CFM_FACE | CFM_SIZE | CFM_COLOR;
    // The height is in twentieths of a point, so a size of 10 gives 200. The format is applied to
    // all the text and also set as the default, so new text gets it too.
    format.yHeight = static_cast<LONG>(m_settings.m_detailsFontSize * 20.0);
    format.crTextColor = m_settings.m_detailsText;
    strncpy(format.szFaceName, "Arial", sizeof(format.szFaceName) - 1);
    m_details.SetSel(0, -1);
    m_details.SetSelectionCharFormat(format);
    m_details.SetDefaultCharFormat(format);
    m_details.SetSel(0, 0);
    m_details.SetBackgroundColor(FALSE, m_settings.m_detailsBg);
}

bool CScriptPlayerDlg::IsProgramMode()
{
    // Program mode is the Program check box's state; it is false while there is no window.
    return GetSafeHwnd() && IsDlgButtonChecked(kProgram) == BST_CHECKED;
}

void CScriptPlayerDlg::OnProgramButton()
{
    // The mode follows the check box's current state, and the layout then grows or shrinks to
    // match.
    SetProgramMode(IsProgramMode());
    UpdateControls(true);
}

void CScriptPlayerDlg::SetProgramMode(bool on)
{
    // Program mode allows several rows to be selected and drops the highlight. Play mode clears
    // the selection, allows one row at a time, and highlights the current row again.
    if (on) {
        m_list.ModifyStyle(LVS_SINGLESEL, 0);
        HighlightRow(-1, false, true);
    } else {
        m_trackSelection = 0;
        for (int i = 0; i < m_list.GetItemCount(); ++i)
            m_list.SetItemState(i, 0, LVIS_SELECTED);
        m_trackSelection = 1;
        m_list.ModifyStyle(0, LVS_SINGLESEL);
        HighlightRow(m_currentRow, true, true);
    }
}

void CScriptPlayerDlg::UpdateControls(bool rearrange)
{
    if (!GetSafeHwnd())
        return;
    const bool program = IsProgramMode();
    const bool details = IsDlgButtonChecked(kShowDetails) == BST_CHECKED;
    // The editing buttons show only in program mode. Buttons are enabled by the selection count
    // and by where the current row lies.
    for (int id : {kAdd, kRemove, kEdit, kCapture, kTest, kSave})
        GetDlgItem(id)->ShowWindow(program ? SW_SHOW : SW_HIDE);
    m_details.ShowWindow(details ? SW_SHOW : SW_HIDE);
    const int selected = m_list.GetSelectedCount();
    const int rows = m_list.GetItemCount();
    const bool hasNext = m_currentRow >= 0 && m_currentRow + 1 < rows;
    GetDlgItem(kEdit)->EnableWindow(selected == 1);
    GetDlgItem(kTest)->EnableWindow(selected == 1);
    GetDlgItem(kCapture)->EnableWindow(selected == 1);
    GetDlgItem(kRemove)->EnableWindow(selected >= 1);
    GetDlgItem(kRestart)->EnableWindow(rows > 0);
    GetDlgItem(kNext)->EnableWindow(hasNext);
    // Skip is enabled only where it differs from Next, that is, when Next would tick the row's
    // check box.
    GetDlgItem(kSkip)->EnableWindow(hasNext && ShowsCheckboxes() && m_settings.m_autoCheckBoxes);
    GetDlgItem(kBack)->EnableWindow(m_currentRow > 0);
    // The window is resized only when the mode or the details view has changed since the last
    // arrangement.
    if (rearrange && (program != m_programShown || details != m_detailsShown))
        ArrangeControls(program != m_programShown, details != m_detailsShown);
}

int CScriptPlayerDlg::TopOf(int id)
{
    CRect rect;
    GetDlgItem(id)->GetWindowRect(&rect);
    ScreenToClient(&rect);
    return rect.top;
}

int CScriptPlayerDlg::ControlHeight(int id)
{
    CRect rect;
    GetDlgItem(id)->GetWindowRect(&rect);
    return rect.Height();
}

void CScriptPlayerDlg::MoveControlY(int id, int top)
{
    CWnd* control = GetDlgItem(id);
    CRect rect;
    control->GetWindowRect(&rect);
    ScreenToClient(&rect);
    control->MoveWindow(rect.left, top, rect.Width(), rect.Height(), FALSE);
}

void CScriptPlayerDlg::ArrangeControls(bool programToggled, bool detailsToggled)
{
    const bool program = IsProgramMode();
    const bool details = IsDlgButtonChecked(kShowDetails) == BST_CHECKED;
    const int buttonHeight = ControlHeight(kSave);
    // The window grows or shrinks by the area toggled: a button height of 23 gives 26 for program
    // mode, and details add their stored height plus kGap.
    if (programToggled || detailsToggled) {
        CRect window;
        GetWindowRect(&window);
        int height = window.Height();
        if (programToggled)
            height += (program ? 1 : -1) * (buttonHeight + kGap);
        if (detailsToggled)
            height += (details ? 1 : -1) * (m_settings.m_detailsHeight + kGap);
        SetWindowPos(nullptr, 0, 0, window.Width(), height, SWP_NOMOVE | SWP_NOZORDER);
    }
    m_programShown = program;
    m_detailsShown = details;
    CRect client;
    GetClientRect(&client);
    int bottom = client.bottom;
    // The layout is built upward from the client bottom: editing buttons, play row, details, and
    // then the list, which fills the rest and is at least 20 high.
    if (program) {
        for (int id : {kAdd, kRemove, kEdit, kCapture, kTest, kSave})
            MoveControlY(id, bottom - kBottomGap - buttonHeight);
        bottom -= kBottomGap + buttonHeight;
    }
    // The row is as tall as its buttons or its two stacked check boxes, whichever reaches lower.
    const int rowHeight = std::max(ControlHeight(kBack), m_programCheckOffset + ControlHeight(kProgram));
    // The play row sits kGap above the editing buttons when they show, and kBottomGap above the
    // client bottom when they do not.
    const int playTop = bottom - (program ? kGap : kBottomGap) - rowHeight;
    for (int id : {kBack, kNext, kSkip, kRestart, kOpen})
        MoveControlY(id, playTop);
    MoveControlY(kShowDetails, playTop + m_detailsCheckOffset);
    MoveControlY(kProgram, playTop + m_programCheckOffset);
    CRect listRect;
    m_list.GetWindowRect(&listRect);
    ScreenToClient(&listRect);
    // This gives equal left and right margins: a client right of 400 and a list left of 8 give
    // 392, so the list is 384 wide.
    const int right = client.right - listRect.left;
    int listBottom = playTop - kBottomGap;
    if (details) {
        const int top = listBottom - m_settings.m_detailsHeight;
        m_details.MoveWindow(listRect.left, top, right - listRect.left, m_settings.m_detailsHeight, FALSE);
        listBottom = top - kGap;
    }
    m_list.MoveWindow(listRect.left, listRect.top, right - listRect.left, std::max(20, listBottom - listRect.top), FALSE);
    FitDescriptionColumn();
    CRect save;
    GetDlgItem(kSave)->GetWindowRect(&save);
    ScreenToClient(&save);
    CRect window;
    GetWindowRect(&window);
    const int frameX = window.Width() - client.Width();
    const int frameY = window.Height() - client.Height();
    // The minimum width reaches the Save button's right edge plus a margin; the minimum height
    // leaves the list 40 pixels.
    m_minTrackWidth = save.right + listRect.left + frameX;
    m_minTrackHeight = frameY + listRect.top + 40 + (client.bottom - listBottom);
    // The sizing cursor shows over the list-to-details gap only while the details show.
    SetCursorArea(details ? SplitterRect() : CRect(), IDC_SIZENS);
    Invalidate();
}

void CScriptPlayerDlg::OnSize(UINT /*type*/, int /*cx*/, int /*cy*/)
{
    if (!m_initialised)
        return;
    ArrangeControls(false, false);
}

void CScriptPlayerDlg::OnGetMinMaxInfo(MINMAXINFO* info)
{
    if (!m_initialised)
        return;
    info->ptMinTrackSize.x = m_minTrackWidth;
    info->ptMinTrackSize.y = m_minTrackHeight;
}

// ---- the details splitter ----

CRect CScriptPlayerDlg::SplitterRect()
{
    CRect list;
    CRect details;
    m_list.GetWindowRect(&list);
    m_details.GetWindowRect(&details);
    ScreenToClient(&list);
    ScreenToClient(&details);
    // The gap between the list's bottom and the details' top, as wide as the list.
    return CRect(list.left, list.bottom, list.right, details.top);
}

void CScriptPlayerDlg::OnLButtonDown(UINT /*flags*/, CPoint point)
{
    // A splitter drag starts only inside that gap, and only while the details show.
    if (!m_detailsShown || !SplitterRect().PtInRect(point))
        return;
    m_splitterDrag = 1;
    m_dragStart = point;
    SetCapture();
}

void CScriptPlayerDlg::OnMouseMove(UINT /*flags*/, CPoint point)
{
    // During a row drag, the row under the pointer gets the drop highlight.
    if (m_rowDrag) {
        MarkDropRow(RowUnder(point));
        return;
    }
    if (!m_splitterDrag)
        return;
    CRect details;
    m_details.GetWindowRect(&details);
    ScreenToClient(&details);
    // The details reach from the pointer to their own bottom, at least 10: a bottom of 300 and a
    // pointer at 220 give 80. The height is stored in the settings, so it is saved with them.
    m_settings.m_detailsHeight = std::max(10, static_cast<int>(details.bottom - point.y));
    ArrangeControls(false, false);
}

void CScriptPlayerDlg::OnLButtonUp(UINT /*flags*/, CPoint point)
{
    if (m_rowDrag) {
        EndRowDrag(point);
        return;
    }
    if (!m_splitterDrag)
        return;
    // Ends the splitter drag and releases the mouse captured when it started.
    m_splitterDrag = 0;
    ReleaseCapture();
}
