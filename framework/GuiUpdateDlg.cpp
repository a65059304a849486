#include "GuiUpdateDlg.h"

#include "platform/ui/MsgBox.h"

#include "GuiFrameServices.h"
#include "GuiTutorialOpener.h"
#include "FieldEntryFocus.h"
#include "GuiUpdateList.h"
#include "GuiUpdatePpg.h"
#include "QvxGuiEditCtrl.h"
#include "QvxUpdateChildDlg.h"
#include <algorithm>
#include <vector>

#include "comm/protocol/AmpErrors.h"
#include "platform/ui/KeyState.h"
#include "foundation/ParamParse.h"
#include "framework/WindowCascade.h"
#include "platform/core/Archive.h"
#include "platform/core/Array.h"
#include "platform/core/Exception.h"
#include "foundation/WindowPlacement.h"
#include "platform/core/Profile.h"
#include "platform/ui/MsgBox.h"
#include "platform/core/Rand.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/MdiFrameWnd.h"
#include "platform/ui/SpinButtonCtrl.h"
#include "platform/ui/WinApp.h"

IMPLEMENT_DYNAMIC(CGuiUpdateDlg, CObject)

namespace {
constexpr int kSmCyHScroll = 3;
constexpr int kSmCxHScroll = 21;
const char kDefaultAbandonPrompt[] = "Changes have not been sent to the drive.  Abandon changes?";
constexpr double kEnableCheckSeconds = 2.0;
constexpr double kEnableGiveUpSeconds = 12.0;  // beyond the link's time-out of a request
constexpr int kCascadeOffset = 50;
constexpr int kUncoverStep = 25;  // half a cascade step: off the corner, still near where it was meant
constexpr int kUncoverSteps = 8;

// The most recently opened drive window other than `self` that stands on its own.
CWnd* LastOpenedWindow(const CGuiUpdateList& list, const CWnd* self)
{
    for (POSITION pos = list.GetTailPosition(); pos;) {
        CGuiUpdateItem* item = list.GetPrev(pos);
        CWnd* wnd = item->GetWnd();
        if (item->IsMovableWindow() && wnd && wnd != self && wnd->GetSafeHwnd() && wnd->IsWindowVisible() &&
            !(wnd->GetStyle() & WS_CHILD))
            return wnd;
    }
    return nullptr;
}

// A top-level window's rectangle with the frame the desktop puts round it.
CRect FrameOf(const CWnd* window)
{
    CRect rect;
    window->GetWindowRect(&rect);
    AdjustWindowRectEx(&rect, window->GetStyle(), FALSE, window->GetExStyle());
    return rect;
}

CRect WorkArea()
{
    CRect work(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    return work;
}

// Where a cascade starts again: the top left of the main window's work area, so a window
// does not land over the menu bar; the work area's corner when there is no main window.
CPoint CascadeStart(const CWnd* window, const CRect& work)
{
    CWnd* main = AfxGetMainWnd();
    if (!main || main == window || !main->GetSafeHwnd() || !main->IsWindowVisible())
        return work.TopLeft();
    CRect area;
    auto* frame = dynamic_cast<CMDIFrameWnd*>(main);
    CWnd* client = frame ? frame->GetMDIClient() : nullptr;
    if (client && client->GetSafeHwnd()) {
        client->GetWindowRect(&area);
    } else {
        main->GetClientRect(&area);
        main->ClientToScreen(&area);
    }
    return CPoint(std::clamp(area.left, work.left, work.right), std::clamp(area.top, work.top, work.bottom));
}

// The frame moved to `at`, kept whole in the work area (its top left first when it is larger).
CRect FrameAt(const CRect& frame, CPoint at, const CRect& work)
{
    at.x = std::max(work.left, std::min<int>(at.x, work.right - frame.Width()));
    at.y = std::max(work.top, std::min<int>(at.y, work.bottom - frame.Height()));
    return CRect(at, frame.Size());
}

// The frames of the other drive windows standing on their own.
std::vector<CRect> OtherFrames(const CGuiUpdateList& list, const CWnd* self)
{
    std::vector<CRect> frames;
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        CGuiUpdateItem* item = list.GetNext(pos);
        CWnd* wnd = item->GetWnd();
        if (item->IsMovableWindow() && wnd && wnd != self && wnd->GetSafeHwnd() && wnd->IsWindowVisible() &&
            !(wnd->GetStyle() & WS_CHILD))
            frames.push_back(FrameOf(wnd));
    }
    return frames;
}

// Another window's frame that hides this one: it lies wholly inside it, or both open at the
// same corner, where one seems to be the other.
const CRect* HidingFrame(const CRect& frame, const std::vector<CRect>& others)
{
    for (const CRect& other : others)
        if ((other.left <= frame.left && other.top <= frame.top && other.right >= frame.right &&
             other.bottom >= frame.bottom) ||
            other.TopLeft() == frame.TopLeft())
            return &other;
    return nullptr;
}

// A hidden frame tries the places beside the window that hides it, then steps down and right.
CRect Uncovered(const CRect& frame, const CRect& work, const std::vector<CRect>& others)
{
    const CRect* cover = HidingFrame(frame, others);
    if (!cover)
        return frame;
    std::vector<CPoint> places = {{cover->right, frame.top},
                                  {frame.left, cover->bottom},
                                  {cover->left - frame.Width(), frame.top},
                                  {frame.left, cover->top - frame.Height()},
                                  {cover->right - kCascadeOffset, cover->bottom - kCascadeOffset}};
    for (int step = 1; step <= kUncoverSteps; ++step)
        places.emplace_back(frame.left + step * kUncoverStep, frame.top + step * kUncoverStep);
    for (int step = 1; step <= kUncoverSteps; ++step)
        places.emplace_back(frame.left - step * kUncoverStep, frame.top - step * kUncoverStep);
    for (const CPoint& at : places) {
        const CRect moved = FrameAt(frame, at, work);
        if (!HidingFrame(moved, others))
            return moved;
    }
    return frame;
}

// Moves the window so that its frame stands at `frame`'s place.
void MoveFrameTo(CWnd* window, const CRect& frame)
{
    CRect client;
    window->GetWindowRect(&client);
    const CRect current = FrameOf(window);
    window->SetWindowPos(nullptr, frame.left + client.left - current.left, frame.top + client.top - current.top, 0,
                         0, SWP_NOSIZE | SWP_NOZORDER);
}

// A window with no saved place opens down and right of the last opened one; every new window
// opens whole in the work area, and not hidden behind another drive window.
void PlaceNewWindow(CWnd* window, CWnd* previous, const CGuiUpdateList* list)
{
    const CRect work = WorkArea();
    CRect frame = FrameOf(window);
    if (previous)
        frame.MoveToXY(FrameOf(previous).left + kCascadeOffset, FrameOf(previous).top + kCascadeOffset);
    if (frame.left < work.left || frame.top < work.top || frame.right > work.right || frame.bottom > work.bottom)
        frame = FrameAt(frame, CascadeStart(window, work), work);
    if (list)
        frame = Uncovered(frame, work, OtherFrames(*list, window));
    MoveFrameTo(window, frame);
}

// A window a layout put back keeps its place, moved only as far as it takes to show it whole.
void KeepInWorkArea(CWnd* window)
{
    const CRect frame = FrameOf(window);
    const CRect inside = FrameAt(frame, frame.TopLeft(), WorkArea());
    if (inside != frame)
        MoveFrameTo(window, inside);
}
}  // namespace

BEGIN_MESSAGE_MAP(CGuiUpdateDlg, CDialog)
    ON_WM_CLOSE()
    ON_WM_DESTROY()
    ON_COMMAND(kToolbarButtonCommand, &CGuiUpdateDlg::OnToolbarButton)
    ON_MESSAGE(WM_SYSCOMMAND, &CGuiUpdateDlg::OnSysCommand)
    ON_MESSAGE(WM_EXITSIZEMOVE, &CGuiUpdateDlg::OnExitSizeMove)
    ON_WM_SIZE()
    ON_WM_HSCROLL()
    ON_WM_VSCROLL()
    ON_WM_GETMINMAXINFO()
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CGuiUpdateDlg::CGuiUpdateDlg(UINT templateId, CWnd* parent) : CDialog(templateId, parent)
{
    // The toolbar's indicator and the enable button follow the enable and fault words.
    m_statusFlags = kStatusWord | kStatusFault;
    SetDialogFont("Arial", 9);
    m_controls.SetOwner(this);
}

CGuiUpdateDlg::~CGuiUpdateDlg()
{
    DetachFromWindow();
    if (GetSafeHwnd()) {
        m_keepObject = 1;  // being deleted already: the window must not delete us again
        DestroyWindow();
    }
}

void CGuiUpdateDlg::SetDialogFont(const char* name, int size)
{
    m_fontName = name;
    m_fontSize = size;
}

void CGuiUpdateDlg::SetWindowName(const CString& name, int instance)
{
    m_windowName = name;
    m_instance = instance;
}

// ---------------------------------------------------------------------------
BOOL CGuiUpdateDlg::CreateGuiWindow(int show)
{
    if (!GetSafeHwnd()) {
        BOOL created = FALSE;
        if (const DialogTemplate* found = AfxFindDialogTemplate(m_templateId)) {
            DialogTemplate withFont = *found;
            withFont.faceName = m_fontName;
            withFont.pointSize = m_fontSize;
            created = CreateIndirect(withFont, m_pParentWnd);
        } else {
            created = Create(m_templateId, m_pParentWnd);
        }
        if (!created)
            return FALSE;
        ModifyStyleEx(0, WS_EX_CONTEXTHELP);
    }
    if (show) {
        CGuiUpdateList* list = ListForRegistration();
        CGuiUpdateItem* last = list ? list->FindLastItemOfClass(GetGuiName()) : nullptr;
        CWnd* lastOpened = list ? LastOpenedWindow(*list, this) : nullptr;
        AttachToUpdateList();
        ShowWindow(SW_SHOW);
        if (m_cascadePending == kCascadeFromLastOpened) {
            PlaceNewWindow(this, lastOpened, list);
        } else if (m_cascadePending == kCascadeFromSameClass) {
            if (last)
                CascadeFrom(last->GetWnd());
            PlaceNewWindow(this, nullptr, list);
        }
        m_cascadePending = kNoCascade;
    } else {
        DetachFromUpdateList(kDetachUnregister);
        ShowWindow(SW_HIDE);
    }
    return TRUE;
}

BOOL CGuiUpdateDlg::OnInitDialog()
{
    if (CGuiFrameServices* frame = CGuiFrameServices::Get())
        m_pList = frame->GetUpdateList();
    CDialog::OnInitDialog();
    if (m_drive == -1)
        m_drive = GetDefaultDrive();
    if (m_showToolbar && CreateToolbar())
        m_toolbar.ShowWindow(SW_SHOW);
    UpdateTitle();
    UpdateEnableButton();
    if (IsSpecialInit())
        return TRUE;
    const bool scrolling = (GetStyle() & (WS_HSCROLL | WS_VSCROLL)) != 0;
    if (scrolling) {
        SetupScrolling(-1, -1);
        CRect window;
        GetWindowRect(&window);
        SetWindowPos(nullptr, 0, 0, window.Width() + GetSystemMetrics(kSmCyHScroll),
                     window.Height() + GetSystemMetrics(kSmCxHScroll), SWP_NOMOVE | SWP_NOZORDER);
    }
    bool restored = false;
    if (m_restorePlacement) {
        CWindowPlacement placement;
        placement.RestoreFromProfile(KeepsSizeOnRestore(), this, "", TRUE);
        restored = placement.WasApplied();
    }
    // Compared once shown: a window's place is only final then.
    m_cascadePending = CascadeOnShow(restored);
    if (scrolling) {
        UpdateScrollBars();
        ApplyScrollPosition();
    }
    return TRUE;
}

int CGuiUpdateDlg::CascadeOnShow(bool restored) const
{
    // A layout's own windows take their record's place; one a page opens again as the layout
    // comes back has no record, and is placed as any new window.
    const bool placedByLayout = m_pList && m_pList->IsLoadingLayout() && !dynamic_cast<CGuiUpdatePpg*>(m_pOpener);
    if (placedByLayout)
        return kNoCascade;
    return restored ? kCascadeFromSameClass : kCascadeFromLastOpened;
}

void CGuiUpdateDlg::CascadeFrom(CWnd* other)
{
    if (!other || other == this || !other->GetSafeHwnd() || !GetSafeHwnd())
        return;
    CRect mine, theirs;
    GetWindowRect(&mine);
    other->GetWindowRect(&theirs);
    if (mine.left == theirs.left && mine.top == theirs.top)
        SetWindowPos(nullptr, mine.left + kCascadeOffset, mine.top + kCascadeOffset, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER);
}

BOOL CGuiUpdateDlg::CreateToolbar()
{
    if (!m_toolbar.CreateEx(this, this, WS_CHILD | WS_VISIBLE | CBRS_TOP))
        return FALSE;
    CRect bar;
    m_toolbar.GetWindowRect(&bar);
    const int height = bar.Height();
    for (CWnd* child = GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
        if (child == &m_toolbar)
            continue;
        CRect rect;
        child->GetWindowRect(&rect);
        ScreenToClient(&rect);
        child->MoveWindow(rect.left, rect.top + height, rect.Width(), rect.Height(), FALSE);
    }
    CRect window;
    GetWindowRect(&window);
    SetWindowPos(nullptr, 0, 0, window.Width(), window.Height() + height, SWP_NOMOVE | SWP_NOZORDER);
    m_toolbar.FitToParentWidth();
    return TRUE;
}

void CGuiUpdateDlg::GrowWidthBy(int pixels)
{
    if (!GetSafeHwnd() || pixels <= 0)
        return;
    CRect window;
    GetWindowRect(&window);
    const int width = std::min(window.Width() + pixels, std::max(window.Width(), GetSystemMetrics(SM_CXSCREEN)));
    if (width <= window.Width())
        return;
    SetWindowPos(nullptr, 0, 0, width, window.Height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (m_toolbar.GetSafeHwnd())
        m_toolbar.FitToParentWidth();
}

void CGuiUpdateDlg::UpdateTitle()
{
    if (!GetSafeHwnd())
        return;
    CString title = GetItemName();
    // A window with no drive chosen names none, rather than "- Drive " and nothing.
    if (m_showToolbar && !GetDriveName().IsEmpty())
        title.Format("%s - Drive %s", GetItemName().GetString(), GetDriveName().GetString());
    SetWindowText(title);
}

// ---------------------------------------------------------------------------
void CGuiUpdateDlg::AttachToUpdateList()
{
    CGuiUpdateItem::AttachToUpdateList();
    OnAttached();
}

void CGuiUpdateDlg::DetachFromUpdateList(int flags)
{
    if (flags & (kDetachUnregister | kDetachClose))
        CGuiUpdateItem::DetachFromUpdateList(kDetachUnregister);
    CancelQueries();
    ShutdownControls();
    if (flags & kDetachDestroy)
        DestroyWindow();
    else if ((flags & kDetachClose) && GetSafeHwnd())
        PostMessage(WM_CLOSE);
}

int CGuiUpdateDlg::CanClose()
{
    const int pending = GetPendingChangesState(0);
    if (pending == 0)
        return 0;
    if (m_closing || pending == 2)
        return 1;
    SetFocus();
    const CString prompt = m_abandonPrompt.IsEmpty() ? CString(kDefaultAbandonPrompt) : m_abandonPrompt;
    // Through the list's gate even once taken off the list (all windows closing), or it
    // could never be closed; titled with the window's name, so with several windows
    // closing at once each question says whose changes it means.
    return MessageBoxThrough(ListForRegistration(), prompt, MB_YESNO, static_cast<int>(m_nIDHelp), IDYES,
                             QuestionTitle()) == IDYES;
}

// The title the user sees: a page's is its sheet's; a window without a name of its own
// asks in the program's name.
CString CGuiUpdateDlg::QuestionTitle() const
{
    const CWnd* shown = (GetStyle() & WS_CHILD) && GetTopLevelParent() ? GetTopLevelParent() : this;
    CString title;
    shown->GetWindowText(title);
    if (title.IsEmpty() || title.Find("<NO-") == 0)
        title = AfxGetAppTitle();
    return title;
}

void CGuiUpdateDlg::SetDrive(int drive, int restart)
{
    if (drive == m_drive)
        return;
    AfxWriteProfileInt("GENERAL", "DFLTDRV", drive);
    m_drive = drive;
    if (restart) {
        // Values typed for the drive left behind are not this drive's to send.
        m_controls.DiscardAllEntries();
        ResetQueryStages(1, 1, 1);
        m_controls.RestartPollingAll();
    }
    if (m_toolbar.GetSafeHwnd())
        m_toolbar.RefreshDrives();
    UpdateEnableButton();
    UpdateTitle();
}

void CGuiUpdateDlg::RandomExercise(int flags)
{
    if (m_exerciseTimer.GetElapsedSeconds() < 1.0)
        return;
    m_exerciseTimer.Restart();
    if ((flags & 1) && Rand() % 10 == 0)
        ResetQueryStages(1, 1, 1);
    else if ((flags & 2) && Rand() % 2 == 0)
        m_controls.RandomExercise(flags);
}

void CGuiUpdateDlg::ProcessResponses()
{
    ProcessQueuedResponses();
    for (POSITION pos = m_controls.GetHeadPosition(); pos;)
        m_controls.GetNext(pos)->ProcessResponses();
    CheckEnableRequest();
}

void CGuiUpdateDlg::UpdateControls()
{
    for (POSITION pos = m_controls.GetHeadPosition(); pos;)
        m_controls.GetNext(pos)->OnUpdateControls();
}

int CGuiUpdateDlg::SubscribeStatusQueries()
{
    const int result = CGuiUpdateItem::SubscribeStatusQueries();
    m_controls.RestartPollingAll();
    return result;
}

int CGuiUpdateDlg::InitialUpdate()
{
    for (POSITION pos = m_controls.GetHeadPosition(); pos;)
        m_controls.GetNext(pos)->OnFirstUpdate();
    for (POSITION pos = m_controls.GetHeadPosition(); pos;)
        m_controls.GetNext(pos)->ProcessResponses();
    return 1;
}

int CGuiUpdateDlg::GetPendingChangesState(int ignored)
{
    if (m_controls.AnyModified())
        return 1;
    return CGuiUpdateItem::GetPendingChangesState(ignored);
}

void CGuiUpdateDlg::ShutdownControls()
{
    // No control's job may stay at the distribution manager once the window goes;
    // detached, the controls (members of the window) are not touched again.
    for (POSITION pos = m_controls.GetHeadPosition(); pos;)
        m_controls.GetNext(pos)->Shutdown();
    m_controls.RemoveAll();
}

// An entry the listing takes is entered as Tab enters it: what converts by it follows before
// anything is listed.
bool CGuiUpdateDlg::ListControls(CString& listed, int group)
{
    listed.Empty();
    return m_controls.TakePendingEntries([this](int id) { OnFieldEntered(id); }) &&
           m_controls.ListValues(listed, group);
}

BOOL CGuiUpdateDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (CDialog::OnNotify(wParam, lParam, result))
        return TRUE;
    return PassSpinToBoundEdit(lParam, result) ? TRUE : FALSE;
}

bool CGuiUpdateDlg::PassSpinToBoundEdit(LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (!header || header->code != UDN_DELTAPOS)
        return false;
    auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(static_cast<int>(header->idFrom)));
    CWnd* buddy = spin ? spin->GetBuddy() : nullptr;
    // The buddy may be the template's wrapper; the bound edit is whoever took the control over.
    auto* edit = buddy ? dynamic_cast<CQvxGuiEditCtrl*>(GetDlgItem(buddy->GetDlgCtrlID())) : nullptr;
    if (!edit)
        return false;
    const auto* step = reinterpret_cast<const NMUPDOWN*>(lParam);
    edit->OnSpinStep(step->iDelta);
    *result = 1;  // the edit holds the value; the spin's own position stays
    return true;
}

HBRUSH CGuiUpdateDlg::OnCtlColor(CDC* dc, CWnd* child, UINT kind)
{
    if (auto* edit = dynamic_cast<CQvxGuiEditCtrl*>(child))
        return edit->PrepareColours(dc);
    return CDialog::OnCtlColor(dc, child, kind);
}

void CGuiUpdateDlg::NoteAnswer(const CAmpResponseToGui& response)
{
    if (!response.m_write)
        return;
    for (EnableCheck& check : m_enableChecks) {
        if (check.queryId != 0 && response.m_queryId == static_cast<DWORD>(check.queryId)) {
            check.answered = true;
            check.error = static_cast<WORD>(response.m_error);
            check.ask = response.m_askSerial;
        }
    }
}

int CGuiUpdateDlg::GetEnableRequest() const
{
    for (const EnableCheck& check : m_enableChecks)
        if (check.state == 1)
            return 1;
    return 0;
}

// A status reading asked before the command (one a glitch held up) tells nothing
// of what the command did; the outcome waits for one asked after it. A command the
// link could not carry (an off-line drive, the drive's own refusal) is told at once;
// one whose answer the line lost is judged by the first reading after it, as soon as
// it comes, or told once the link finds the drive off-line after it. Every click is
// judged on its own, and one message tells those that failed alike.
void CGuiUpdateDlg::CheckEnableRequest()
{
    CString failed[2];
    for (auto check = m_enableChecks.begin(); check != m_enableChecks.end();) {
        CString why;
        if (!JudgeEnableCheck(*check, why)) {
            ++check;
            continue;
        }
        if (!why.IsEmpty() && failed[check->state].IsEmpty())
            failed[check->state] = why;
        check = m_enableChecks.erase(check);
    }
    for (const CString& message : failed)
        if (!message.IsEmpty())
            CGuiUpdateItem::MessageBox(message, MB_OK, kCouldNotEnableHelpId, 1);
}

// False while the check must wait; else true, with the message when the command failed.
bool CGuiUpdateDlg::JudgeEnableCheck(const EnableCheck& check, CString& why)
{
    const char* const word = check.state ? "enable" : "disable";
    const auto failedFor = [&](int error) {
        why.Format("Could not %s drive: %s", word, GetAmpErrorString(error).GetString());
        return true;
    };
    const bool lost = IsUnansweredError(check.error);
    if (check.answered && check.error != 0 && !lost)
        return failedFor(check.error);
    const bool offlineAfter = check.answered && check.ask != 0 && GetOfflineAsk() > check.ask;
    if (lost && offlineAfter && m_enableBit != check.state)
        return failedFor(AMP_ERR_DRIVE_OFFLINE);
    const double elapsed = check.timer.GetElapsedSeconds();
    const bool readAfter = check.answered && (check.ask == 0 || GetStatusAsk() > check.ask);
    // Without such a reading the drive has not confirmed either, once the link's time-outs are past.
    if (!readAfter && elapsed <= kEnableGiveUpSeconds)
        return false;
    const bool done = m_enableBit == check.state;
    // The drive heard the command and may still be carrying it out; one the line lost it never will.
    if (!done && !lost && readAfter && elapsed <= kEnableCheckSeconds)
        return false;
    if (done)
        return true;
    // The line's silence is the reason for a command it lost; a drive that heard the command
    // and stayed as it was gives none.
    if (lost)
        return failedFor(check.error);
    why.Format("Could not %s drive", word);
    return true;
}

int CGuiUpdateDlg::ExecuteCommand(const CString& command, CString& reply)
{
    if (command.Left(9).CompareNoCase("SENDTOAMP") == 0) {
        int group = 0;
        const int result = CParamParse::ParseParams(command, {group});
        if (result != CParamParse::ok) {
            reply = "ERROR:" + CParamParse::GetErrorString(result);
            return 1;
        }
        // A window that refuses (an enabled drive, a bad entry) has told the user why; the script hears it too.
        reply = SendGroup(group) ? "SUCCESS" : "ERROR: The window refused to send its settings to the drive";
        return 1;
    }
    if (command.Left(5) == "CLOSE") {
        reply = "SUCCESS";
        DetachFromUpdateList(kDetachDestroy);  // may delete this object
        return 1;
    }
    return m_controls.ExecuteControlCommand(command, reply);
}

void CGuiUpdateDlg::OnEnableBitChanged(int /*bit*/)
{
    UpdateEnableButton();
    if (m_toolbar.GetSafeHwnd())
        m_toolbar.Invalidate();
}

void CGuiUpdateDlg::OnFaultWordChanged(int /*value*/)
{
    UpdateEnableButton();
    if (m_toolbar.GetSafeHwnd())
        m_toolbar.Invalidate();
}

void CGuiUpdateDlg::OnDriveStateChanged()
{
    if (m_toolbar.GetSafeHwnd())
        m_toolbar.Invalidate();
}

void CGuiUpdateDlg::OnChildDialogClosed(int code)
{
    if (code != 1)
        return;
    SetFocus();
    ResetQueryStages(1, 1, 1);
}

// ---------------------------------------------------------------------------
void CGuiUpdateDlg::GetToolbarInfo(CList<CAmplifierData>& drives, int& currentDrive)
{
    if (CGuiUpdateList* list = ListForRegistration())
        list->GetDrivesForGui(&drives, GetGuiName(), 0, 1);
    currentDrive = GetDrive();
}

int CGuiUpdateDlg::OnToolbarDriveSelected(const CString& driveText)
{
    int drive = -1;
    if (!ParseDriveReference(driveText, drive) || drive == m_drive)
        return 1;
    if (!CanClose())
        return 0;
    SetDrive(drive, 1);
    return 1;
}

int CGuiUpdateDlg::GetDriveEnableState()
{
    // One source per drive, so that every window on it shows the same state.
    CGuiUpdateList* list = ListForRegistration();
    const int drive = GetDrive();
    return list && drive != -1 ? list->GetDriveState(drive) : kDriveStateUnknown;
}

LRESULT CGuiUpdateDlg::HandleWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!m_pEnableButton || window != m_pEnableButton->GetSafeHwnd())
        return 0;
    if (IsEnableButtonPress(message, wParam, lParam) && m_pEnableButton->IsWindowEnabled())
        SendDriveEnable(m_enableBit ? 0 : 1);
    return 0;
}

// A user who reaches the button by Tab presses it with Space (on its release, after a press
// on it) or Enter, as the mouse does with a release. The toolkit's own click on those keys is
// not heard here, so each press acts once; a held key's repeats act not at all.
bool CGuiUpdateDlg::IsEnableButtonPress(UINT message, WPARAM key, LPARAM flags)
{
    constexpr LPARAM kRepeatFlag = 0x40000000;
    const bool repeat = (flags & kRepeatFlag) != 0;
    switch (message) {
    case WM_LBUTTONUP: return true;
    case WM_KEYDOWN:
        if (key == VK_SPACE && !repeat)
            m_spaceOnEnableButton = true;
        return key == VK_RETURN && !repeat;
    case WM_KEYUP: {
        if (key != VK_SPACE || repeat)
            return false;
        const bool pressed = m_spaceOnEnableButton;
        m_spaceOnEnableButton = false;
        return pressed;
    }
    case WM_KILLFOCUS: m_spaceOnEnableButton = false; return false;
    default: return false;
    }
}

int CGuiUpdateDlg::SendDriveEnable(int state)
{
    // GetDrive: a page of a tabbed window works on its sheet's drive.
    const int drive = GetDrive();
    if (drive == -1)
        return 0;
    EnableCheck check;
    check.state = state ? 1 : 0;
    check.timer.Restart();
    check.queryId = SendCommand(static_cast<BYTE>(drive), kDriveEnableCode, state);
    check.answered = check.queryId == 0;  // refused at once: nothing will answer
    m_enableChecks.push_back(check);
    return check.queryId;
}

int CGuiUpdateDlg::SelectDrive(int drive)
{
    CString name;
    if (!FindDriveNameByNumber(drive, name) || !m_toolbar.GetSafeHwnd())
        return 0;
    CQvxSelectAmpCombo& selector = m_toolbar.GetSelector();
    return selector.SelectString(-1, name) >= 0;
}

void CGuiUpdateDlg::SetEnableButton(CWnd* button)
{
    DetachFromWindow();
    m_pEnableButton = button;
    if (button && button->GetSafeHwnd())
        AttachToWindow(button->GetSafeHwnd());
    UpdateEnableButton();
}

void CGuiUpdateDlg::UpdateEnableButton()
{
    if (!m_pEnableButton || !m_pEnableButton->GetSafeHwnd())
        return;
    const bool hasDrive = GetDrive() != -1;
    m_pEnableButton->EnableWindow(hasDrive);
    const bool enabled = hasDrive && m_enableBit && m_faultWord == 0;
    m_pEnableButton->SetWindowText(enabled ? "DISABLE DRIVE" : "ENABLE DRIVE");
}

// ---------------------------------------------------------------------------
CGuiTutorialOpener* CGuiUpdateDlg::GetTutorialOpener() const
{
    return dynamic_cast<CGuiTutorialOpener*>(m_pOpener);
}

void CGuiUpdateDlg::ReleaseOpener()
{
    if (CGuiTutorialOpener* tutorial = GetTutorialOpener())
        tutorial->OnOpenedWindowClosed(this);
    m_pOpener = nullptr;
}

void CGuiUpdateDlg::AdvanceTutorialPage()
{
    CGuiTutorialOpener* tutorial = GetTutorialOpener();
    if (!tutorial)
        return;
    CGuiUpdateDlg* held = tutorial->GetOpenedWindow();
    if (held && !held->CanCloseNow())
        return;
    const int page = tutorial->GetPageIndex();
    if (page >= tutorial->GetPageCount() - 1)
        return;
    tutorial->GoToPage(page + 1);
}

int CGuiUpdateDlg::AddChildDialog(CQvxUpdateChildDlg* child)
{
    if (!child || !child->Create())
        return -1;
    const int id = m_childCounter++;
    child->SetChildId(id);
    m_childDialogs.SetAt(id, child);
    return id;
}

void CGuiUpdateDlg::CloseChildDialogs()
{
    CArray<CQvxUpdateChildDlg*, CQvxUpdateChildDlg*> children;
    for (POSITION pos = m_childDialogs.GetStartPosition(); pos;) {
        int id = 0;
        CQvxUpdateChildDlg* child = nullptr;
        m_childDialogs.GetNextAssoc(pos, id, child);
        children.Add(child);
    }
    m_childDialogs.RemoveAll();
    for (int i = 0; i < children.GetSize(); ++i)
        if (children[i]->GetSafeHwnd())
            children[i]->DestroyWindow();
}

BOOL CGuiUpdateDlg::RemoveChildDialog(int id, const CQvxUpdateChildDlg* child)
{
    CQvxUpdateChildDlg* found = nullptr;
    if (!m_childDialogs.Lookup(id, found) || found != child)
        return FALSE;
    m_childDialogs.RemoveKey(id);
    return TRUE;
}

void CGuiUpdateDlg::OnClose() { CloseIfAllowed(kDetachDestroy | kDetachUnregister); }

void CGuiUpdateDlg::OnCancel()
{
    // Escape and Close throw away what the title bar's close would: they ask the same. Escape in a
    // page or an embedded window is the outer window's; in a window without a Close button it is the
    // title bar's close, which some windows extend, posted: the command that brought it is not over.
    CloseChildDialogs();
    if (CGuiUpdateDlg* outer = OuterDriveWindow())
        outer->OnCancel();
    else if (GetStyle() & WS_CHILD)
        return;
    else if (const CWnd* close = GetDlgItem(IDCANCEL); close && close->IsWindowVisible())
        CloseIfAllowed(kDetachDestroy);
    else
        PostMessage(WM_CLOSE);
}

CGuiUpdateDlg* CGuiUpdateDlg::OuterDriveWindow() const
{
    for (CWnd* wnd = (GetStyle() & WS_CHILD) ? GetParent() : nullptr; wnd; wnd = wnd->GetParent()) {
        if (auto* outer = dynamic_cast<CGuiUpdateDlg*>(wnd))
            return outer;
        if (!(wnd->GetStyle() & WS_CHILD))
            break;
    }
    return nullptr;
}

void CGuiUpdateDlg::CloseIfAllowed(int detachFlags)
{
    CloseChildDialogs();
    if (!CanClose())
        return;
    ReleaseOpener();
    DetachFromUpdateList(detachFlags);
}

void CGuiUpdateDlg::OnOK()
{
    // Enter belongs to the bound controls; it never closes a drive window.
    CWnd* focus = GetFocus();
    const int id = focus && focus->GetParent() == this ? focus->GetDlgCtrlID() : 0;
    const bool outer = !m_enteringField;
    m_enteringField = true;
    m_controls.AcceptPendingEntry();
    if (outer && id)
        OnFieldEntered(id);
    if (outer)
        m_enteringField = false;
}

BOOL CGuiUpdateDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    CWnd* left = HIWORD(static_cast<DWORD>(wParam)) == EN_KILLFOCUS ? CWnd::FromHandle(reinterpret_cast<HWND>(lParam))
                                                                    : nullptr;
    const bool entered = left && IsMoveToOwnControl(left, GetFocus());
    // Leaving a field or Enter in it takes its entry: a box the window shows meanwhile is about it.
    CWnd* focus = GetFocus();
    CFieldEntryFocus entry(entered ? left
                           : LOWORD(static_cast<DWORD>(wParam)) == IDOK && focus && IsChild(focus) ? focus
                                                                                                  : nullptr);
    const BOOL handled = CDialog::OnCommand(wParam, lParam);
    if (entered)
        EnterField(LOWORD(static_cast<DWORD>(wParam)));
    return handled;
}

bool CGuiUpdateDlg::IsMoveToOwnControl(const CWnd* field, const CWnd* next) const
{
    // A page's field left for its sheet's tabs or buttons stays within the user's window.
    if (const CGuiUpdateDlg* outer = OuterDriveWindow(); outer && next != this)
        return outer->IsMoveToOwnControl(field, next);
    if (!next || next == field || next == this || !GetSafeHwnd() || !IsChild(next))
        return false;
    // The drive box clicked may switch drives, which throws unsent entries away; Tab into it
    // is the user moving on from the field, as to any other control.
    if (m_toolbar.GetSafeHwnd() && (next == &m_toolbar || m_toolbar.IsChild(next)))
        return IsFocusMovingByTab();
    // Close asks about what is unsent; the click that reaches it must not send it first.
    return next->GetDlgCtrlID() != IDCANCEL;
}

// Leaving a field does what Enter in it does.
void CGuiUpdateDlg::EnterField(int id)
{
    // A window going away takes no entries.
    if (m_enteringField || !GetSafeHwnd() || !IsWindowVisible())
        return;
    m_enteringField = true;
    OnFieldEntered(id);
    m_enteringField = false;
}

BOOL CGuiUpdateDlg::PreTranslateMessage(MSG* msg)
{
    if (msg->message == WM_KEYDOWN)
        if (CGuiFrameServices* frame = CGuiFrameServices::Get())
            if (frame->HandleNavigationKey(static_cast<UINT>(msg->wParam)))
                return TRUE;
    return CDialog::PreTranslateMessage(msg);
}

LRESULT CGuiUpdateDlg::OnSysCommand(WPARAM wParam, LPARAM)
{
    if ((wParam & 0xFFF0) == SC_CONTEXTHELP) {
        if (CGuiFrameServices* frame = CGuiFrameServices::Get())
            frame->ShowHelp(m_nIDHelp);
        return 0;
    }
    return Default();
}

LRESULT CGuiUpdateDlg::OnExitSizeMove(WPARAM, LPARAM)
{
    if (m_toolbar.GetSafeHwnd())
        m_toolbar.FitToParentWidth();
    return Default();
}

void CGuiUpdateDlg::SetupScrolling(int widthLimit, int heightLimit)
{
    const DWORD style = GetStyle();
    m_scroller.Setup(this, (style & WS_HSCROLL) != 0, (style & WS_VSCROLL) != 0, widthLimit, heightLimit,
                     m_toolbar.GetSafeHwnd() ? &m_toolbar : nullptr);
    const CSize track = m_scroller.GetMaxTrackSize();
    CRect window;
    GetWindowRect(&window);
    if (window.Width() > track.cx || window.Height() > track.cy)
        SetWindowPos(nullptr, 0, 0, std::min<int>(window.Width(), track.cx), std::min<int>(window.Height(), track.cy),
                     SWP_NOMOVE | SWP_NOZORDER);
    UpdateScrollBars();
}

void CGuiUpdateDlg::UpdateScrollBars()
{
    CRect client;
    GetClientRect(&client);
    m_scroller.UpdateBars(client);
}

void CGuiUpdateDlg::OnSize(UINT, int, int)
{
    Default();
    // A window that sizes itself (a layout that narrows it) keeps its toolbar, and the drive-state
    // badge on its right end, at its own right edge, as after a resize by the user.
    if (m_toolbar.GetSafeHwnd())
        m_toolbar.FitToParentWidth();
    if (!m_scroller.IsScrolling())
        return;
    UpdateScrollBars();
    ApplyScrollPosition();
}

void CGuiUpdateDlg::OnHScroll(UINT code, UINT position, CWnd*)
{
    if (m_scroller.IsHorizontal())
        m_scroller.OnScroll(false, code, position);
    Default();
}

void CGuiUpdateDlg::OnVScroll(UINT code, UINT position, CWnd*)
{
    if (m_scroller.IsVertical())
        m_scroller.OnScroll(true, code, position);
    Default();
}

void CGuiUpdateDlg::OnGetMinMaxInfo(MINMAXINFO* info)
{
    if (info && m_scroller.IsHorizontal())
        info->ptMaxTrackSize.x = m_scroller.GetMaxTrackSize().cx;
    if (info && m_scroller.IsVertical())
        info->ptMaxTrackSize.y = m_scroller.GetMaxTrackSize().cy;
    Default();
}

void CGuiUpdateDlg::SerializeLayout(CArchive& ar, int version)
{
    if (ar.IsStoring()) {
        if (m_scroller.IsScrolling()) {
            m_properties.SetInt("ScrollPosH", m_scroller.GetBar(false).pos);
            m_properties.SetInt("ScrollPosV", m_scroller.GetBar(true).pos);
            m_properties.SetInt("LastScrollPosH", m_scroller.GetLastPosition().x);
            m_properties.SetInt("LastScrollPosV", m_scroller.GetLastPosition().y);
        }
        CGuiUpdateItem::SerializeLayout(ar, version);
        ar << static_cast<int>(GetDrive());
        CWindowPlacement placement;
        if (!placement.SaveToArchive(this, ar))
            throw CArchiveException(CArchiveException::genericException);
        return;
    }
    CGuiUpdateItem::SerializeLayout(ar, version);
    int drive = -1;
    ar >> drive;
    m_drive = drive;
    // The record is read to its end before the window is made: one cut short opens nothing.
    CWindowPlacement placement;
    placement.m_rescale = 1;
    if (!placement.ReadFromArchive(ar, version))
        throw CArchiveException(CArchiveException::endOfFile);
    if (!CreateGuiWindow(1))
        throw CArchiveException(CArchiveException::genericException);
    placement.Apply(KeepsSizeOnRestore(), this);
    KeepInWorkArea(this);  // a record from a larger screen, rescaled by its corner, may reach past the edge
    RestoreLayoutScrollPositions();
}

BOOL CGuiUpdateDlg::KeepsSizeOnRestore() const
{
    // A size the user gave a resizable window is his; a fixed one follows its template.
    return m_keepSize && !(GetStyle() & WS_THICKFRAME);
}

void CGuiUpdateDlg::RestoreLayoutScrollPositions()
{
    if (!m_scroller.IsScrolling())
        return;
    int horizontal = 0;
    int vertical = 0;
    m_properties.GetInt("ScrollPosH", horizontal);
    m_properties.GetInt("ScrollPosV", vertical);
    m_scroller.SetPosition(false, horizontal);
    m_scroller.SetPosition(true, vertical);
    ApplyScrollPosition();
}

void CGuiUpdateDlg::PreSubclassWindow()
{
    if (m_scrollable)
        ModifyStyle(0, WS_VSCROLL | WS_HSCROLL | WS_THICKFRAME);
    CDialog::PreSubclassWindow();
}

void CGuiUpdateDlg::OnDestroy()
{
    CloseChildDialogs();
    if (m_restorePlacement)
        CWindowPlacement().SaveToProfile(this, "");
    DetachFromUpdateList(kDetachUnregister);
    DetachFromWindow();
    Default();
}

void CGuiUpdateDlg::PostNcDestroy()
{
    if (!m_keepObject)
        delete this;
}
