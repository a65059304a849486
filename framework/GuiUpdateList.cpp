/*
 * Keeps the open drive windows in registration order, along with a count of open windows per class
 * and the class each item was counted under. Counts go up in AddItem and down in RemoveItem.
 * UpdateAll is one guarded tick: queued command lines, the list's own item, due delayed messages,
 * a tick of every window, own responses, then drive-state polling for the drives the windows show.
 * Text commands are sent either to every window of a named window or to the global interpreter.
 * Message boxes go through one gate that answers on its own when not interactive.
 */
#include "GuiUpdateList.h"

#include <climits>
#include <cstdlib>
#include <set>

#include "GuiCommandInterpreter.h"
#include "GuiFrameServices.h"
#include "GuiLayoutFile.h"
#include "GuiUpdateDlgIdMap.h"
#include "comm/link/CommAppServices.h"
#include "foundation/WindowHelpers.h"
#include "foundation/SystemHelpers.h"
#include "platform/core/Rand.h"
#include "platform/core/TypedNumber.h"
#include "platform/ui/HelpContext.h"
#include "platform/ui/MsgBox.h"

namespace {
const char kErrorPrefix[] = "ERROR:";

// Compares only the first six characters, so a reply shorter than the prefix never counts as an
// error.
bool IsErrorReply(const CString& reply) { return reply.Left(6) == kErrorPrefix; }

CGuiUpdateDlgIdMap* Registry()
{
    CGuiFrameServices* frame = CGuiFrameServices::Get();
    // Null when there is no frame; callers then treat every name lookup or compatibility test as
    // failed.
    return frame ? frame->GetDlgIdMap() : nullptr;
}
}  // namespace

// ---------------------------------------------------------------------------
CGuiUpdateList::COwnItem::COwnItem(CGuiUpdateList& list) : m_list(list)
{
    m_pList = &list;
    m_statusFlags = kStatusWord;
}

int CGuiUpdateList::COwnItem::CanExit()
{
    // One window that refuses blocks the exit; with no windows open the answer is 1.
    for (POSITION pos = m_list.GetHeadPosition(); pos;)
        if (!m_list.GetNext(pos)->CanExit())
            return 0;
    return 1;
}

void CGuiUpdateList::COwnItem::RandomExercise(int flags)
{
    // Walks a copy because an exercised window may close itself or others; FindPosition skips
    // those already gone, and Rand() % 2 exercises about half of the rest.
    CList<CGuiUpdateItem*, CGuiUpdateItem*> open(m_list);
    for (POSITION pos = open.GetHeadPosition(); pos;) {
        CGuiUpdateItem* item = open.GetNext(pos);
        if (Rand() % 2 == 0 && m_list.FindPosition(item))
            item->RandomExercise(flags);
    }
}

void CGuiUpdateList::COwnItem::OnStatusResponse(const CAmpResponseToGui& response)
{
    if (CGuiFrameServices* frame = CGuiFrameServices::Get())
        frame->OnDriveStatusResponse(response);
}

void CGuiUpdateList::COwnItem::OnDriveChanged()
{
    for (POSITION pos = m_list.GetHeadPosition(); pos;)
        m_list.GetNext(pos)->OnDriveChanged();
}

// ---------------------------------------------------------------------------
CGuiUpdateList::CGuiUpdateList() : m_ownItem(*this) {}

CGuiUpdateList::~CGuiUpdateList()
{
    // Windows outlive nothing here: they must not reach back into a list that is gone.
    for (POSITION pos = GetHeadPosition(); pos;) {
        CGuiUpdateItem* item = GetNext(pos);
        // Only items that still point at this list are cut loose; an item already handed to
        // another list keeps that one.
        if (item->GetUpdateList() == this)
            item->SetUpdateList(nullptr);
    }
}

void CGuiUpdateList::Initialise(CGlobalParameterTable* table)
{
    m_pParameterTable = table;
    m_layoutFolder = GetUserFilesFolder();
}

POSITION CGuiUpdateList::FindPosition(const CGuiUpdateItem* item) const
{
    for (POSITION pos = GetHeadPosition(); pos;) {
        const POSITION current = pos;
        if (GetNext(pos) == item)
            return current;
    }
    return nullptr;
}

int CGuiUpdateList::AddItem(CGuiUpdateItem* item)
{
    // A null or already listed item is refused with 0, so one item never raises its class count
    // twice.
    if (!item || FindPosition(item))
        return 0;
    const CString className = item->GetGuiName();
    int count = 0;
    // A class not yet in the map starts from 0, so the first "X" window stores 1 and a second
    // stores 2.
    m_openCounts.Lookup(className, count);
    m_openCounts.SetAt(className, count + 1);
    // Remembers the name used here, so RemoveItem lowers this same count even if GetGuiName would
    // now answer differently.
    m_countedClass.SetAt(item, className);
    AddTail(item);
    item->SetUpdateList(this);
    return 1;
}

int CGuiUpdateList::RemoveItem(CGuiUpdateItem* item)
{
    const POSITION pos = FindPosition(item);
    if (!pos)
        return 0;
    RemoveAt(pos);
    CString className;
    m_countedClass.Lookup(item, className);
    m_countedClass.RemoveKey(item);
    int count = 0;
    // The count never goes below zero.
    if (m_openCounts.Lookup(className, count) && count > 0)
        m_openCounts.SetAt(className, count - 1);
    // Tells a running TickOpenWindows that its walk position may be stale.
    m_listChanged = 1;
    return 1;
}

int CGuiUpdateList::GetOpenCount(const char* className) const
{
    int count = 0;
    m_openCounts.Lookup(className, count);
    return count;
}

CGuiUpdateItem* CGuiUpdateList::FindItem(const char* className, int drive) const
{
    for (POSITION pos = GetHeadPosition(); pos;) {
        CGuiUpdateItem* item = GetNext(pos);
        // Needs both the class and the drive to match; the first match in registration order wins.
        if (item->GetGuiName() == className && item->GetDrive() == drive)
            return item;
    }
    return nullptr;
}

CGuiUpdateItem* CGuiUpdateList::FindLastItemOfClass(const char* className) const
{
    // Walks from the tail, so the most recently added window of the class is found.
    for (POSITION pos = GetTailPosition(); pos;) {
        CGuiUpdateItem* item = GetPrev(pos);
        if (item->GetGuiName() == className)
            return item;
    }
    return nullptr;
}

int CGuiUpdateList::CollectItemsByClass(CList<CGuiUpdateItem*, CGuiUpdateItem*>& items, const char* className) const
{
    // The output list is cleared first, and the return is its new length.
    items.RemoveAll();
    for (POSITION pos = GetHeadPosition(); pos;) {
        CGuiUpdateItem* item = GetNext(pos);
        if (item->GetGuiName() == className)
            items.AddTail(item);
    }
    return items.GetCount();
}

int CGuiUpdateList::CollectItemsByGuiName(CList<CGuiUpdateItem*, CGuiUpdateItem*>& items, const char* windowName) const
{
    items.RemoveAll();
    CString className;
    CGuiUpdateDlgIdMap* registry = Registry();
    // The window name is turned into a class through the frame's registry; with no registry or an
    // unknown name the result is 0 with an empty list.
    if (!registry || !registry->GetClassNameOfWindowName(windowName, className))
        return 0;
    return CollectItemsByClass(items, className);
}

int CGuiUpdateList::GetDrivesForGui(CList<CAmplifierData>* drives, const char* className, int unusedOnly,
                                    int compatibleOnly) const
{
    // drives may be null to get only the count.
    if (drives)
        drives->RemoveAll();
    CCommAppServices* app = CCommAppServices::Get();
    if (!app)
        return 0;
    CList<CAmplifierData> connected;
    app->GetConnectedDrives(connected);
    CGuiUpdateDlgIdMap* registry = Registry();
    int count = 0;
    for (POSITION pos = connected.GetHeadPosition(); pos;) {
        const CAmplifierData& drive = connected.GetNext(pos);
        // With unusedOnly, a drive that already has a window of this class is skipped: three
        // connected drives, one already shown, give 2.
        if (unusedOnly && FindItem(className, drive.m_address))
            continue;
        // Without a registry, compatibleOnly rejects every drive.
        if (compatibleOnly &&
            !(registry && registry->IsCompatible(className, drive.m_family, static_cast<int>(drive.m_data))))
            continue;
        ++count;
        if (drives)
            drives->AddTail(drive);
    }
    return count;
}

// ---------------------------------------------------------------------------
void CGuiUpdateList::UpdateAll()
{
    // A window's modal box runs a message loop that fires the frame's timer
    // again: a nested tick would walk the list under the outer walk's feet.
    if (m_closingAll || m_loadingLayout || m_inUpdateAll)
        return;
    // The flag stays set through every step below, so a nested call from a modal loop returns at
    // once.
    m_inUpdateAll = 1;
    RunQueuedCommands();
    m_ownItem.UpdateCycle();
    DeliverDueMessages();
    TickOpenWindows();
    HandOwnResponses();
    FollowDriveStates();
    m_inUpdateAll = 0;
}

void CGuiUpdateList::RunQueuedCommands()
{
    while (!m_commandQueue.IsEmpty()) {
        const CString line = m_commandQueue.RemoveHead();
        CString reply;
        // runNow 1 makes the interpreter act at once instead of queueing the line again.
        ExecuteCommand(line, reply, 1);
        // Through the gate like every other box, so an unattended script never
        // stops on a modal box.
        if (IsErrorReply(reply))
            MessageBox(reply, MB_OK, 0, IDOK);
    }
}

void CGuiUpdateList::DeliverDueMessages()
{
    // TakeDueMessage gives up each due message, and it is deleted here once its class's windows
    // have seen it.
    while (QvxGuiItemMessage* message = m_messageQueue.TakeDueMessage()) {
        CList<CGuiUpdateItem*, CGuiUpdateItem*> targets;
        CollectItemsByClass(targets, message->m_targetClass);
        for (POSITION pos = targets.GetHeadPosition(); pos;) {
            CGuiUpdateItem* item = targets.GetNext(pos);
            if (FindPosition(item))  // an earlier one may have closed it
                item->OnDelayedMessage(message->m_text);
        }
        delete message;
    }
}

void CGuiUpdateList::TickOpenWindows()
{
    // m_updating lets others see through IsUpdating that the walk is running.
    m_updating = 1;
    m_listChanged = 0;
    POSITION pos = GetHeadPosition();
    while (pos) {
        CGuiUpdateItem* item = GetNext(pos);
        item->UpdateCycle();
        // A removal during a tick restarts the walk from the head, so with A, B, C and B closing
        // C, A and B tick again. Additions land at the tail and are reached without a restart.
        if (m_listChanged) {
            m_listChanged = 0;
            pos = GetHeadPosition();
        }
    }
    m_updating = 0;
}

void CGuiUpdateList::HandOwnResponses()
{
    CAmpResponseToGui response;
    // Drains every response waiting for the list's own item.
    while (m_ownItem.GetNextResponse(response))
        m_ownItem.TakeResponse(response);
}

void CGuiUpdateList::FollowDriveStates()
{
    std::set<int> drives;
    for (POSITION pos = GetHeadPosition(); pos;)
        drives.insert(GetNext(pos)->GetDrive());
    // The set removes duplicate drives; -1 is dropped so windows with that drive number start no
    // polling.
    drives.erase(-1);
    m_driveStates.Follow(drives);
    // Windows hear of a state change only when the source has taken responses this tick.
    if (!m_driveStates.TakeResponses())
        return;
    for (POSITION pos = GetHeadPosition(); pos;)
        GetNext(pos)->OnDriveStateChanged();
}

void CGuiUpdateList::RestartAllItems()
{
    // Polling restarts before every window's query stages are reset.
    m_driveStates.Restart();
    for (POSITION pos = GetHeadPosition(); pos;)
        GetNext(pos)->ResetQueryStages(1, 1, 1);
}

void CGuiUpdateList::RefreshAll()
{
    // A window may close another (or itself) in its refresh: walk a copy, skip the gone
    // and those whose window is already destroyed (their controls are gone with it).
    CList<CGuiUpdateItem*, CGuiUpdateItem*> open(*this);
    for (POSITION pos = open.GetHeadPosition(); pos;) {
        CGuiUpdateItem* item = open.GetNext(pos);
        if (!Contains(item))
            continue;
        // An item with no window object is still refreshed; only a window object whose HWND is
        // gone is skipped.
        if (CWnd* window = item->GetWnd(); window && !window->GetSafeHwnd())
            continue;
        item->Refresh();
    }
}

void CGuiUpdateList::CloseAllItems()
{
    // Blocks UpdateAll while windows close, so no tick walks the list meanwhile.
    m_closingAll = 1;
    CList<CGuiUpdateItem*, CGuiUpdateItem*> open(*this);
    for (POSITION pos = open.GetHeadPosition(); pos;) {
        CGuiUpdateItem* item = open.GetNext(pos);
        // Windows that ask to stay open are left in the list.
        if (!FindPosition(item) || item->GetKeepOpen())
            continue;
        item->DetachFromUpdateList(kDetachClose);
        item->SetUpdateList(nullptr);
    }
    // The link may close next and take the polls with it; windows opened later poll afresh.
    m_driveStates.Restart();
    m_closingAll = 0;
}

void CGuiUpdateList::CloseAllItemsWithoutAsking()
{
    // Every window, including those that will stay open, is marked closing before the close pass.
    for (POSITION pos = GetHeadPosition(); pos;)
        GetNext(pos)->SetClosing(1);
    CloseAllItems();
}

int CGuiUpdateList::SaveLayout(const char* path, int ask, int keepFolder, CString* whyNot)
{
    return CGuiLayoutFile(*this).Save(path, ask, keepFolder, whyNot);
}

int CGuiUpdateList::LoadLayout(const char* path) { return CGuiLayoutFile(*this).Load(path); }

int CGuiUpdateList::ListUnsentChanges(CString* text)
{
    int pending = 0;
    for (POSITION pos = GetHeadPosition(); pos;) {
        CGuiUpdateItem* item = GetNext(pos);
        // Items that report 2 are skipped; any other value counts as unsent changes.
        if (item->GetPendingChangesState(1) == 2)
            continue;
        // With no text wanted, the first pending window answers 1 at once.
        if (!text)
            return 1;
        pending = 1;
        const CString name = item->GetItemName();
        // Windows with the placeholder names still count as pending but are not listed.
        if (name != "<NO-DLGNAME>" && name != "<NO-ITEMNAME>")
            *text += "-" + name + "\r\n";
    }
    return pending;
}

void CGuiUpdateList::KeepWindowsOnScreen()
{
    for (POSITION pos = GetHeadPosition(); pos;) {
        CGuiUpdateItem* item = GetNext(pos);
        if (item->IsMovableWindow() && item->GetWnd())
            MoveWindowOntoScreen(item->GetWnd());
    }
}

int CGuiUpdateList::MessageBox(const char* text, UINT type, int helpId, int scriptedAnswer)
{
    // When not interactive, the text is logged to the debug output and scriptedAnswer is returned
    // without showing a box.
    if (!m_interactive) {
        if (CCommAppServices* app = CCommAppServices::Get())
            app->AddDebugMessage(CString("MSGBOX:") + (text ? text : ""));
        return scriptedAnswer;
    }
    // The help context stays set while the box is shown, and helpId also goes to the box.
    CHelpContextScope help(static_cast<SHORT>(helpId));
    return AfxMessageBox(text, type, static_cast<UINT>(helpId));
}

void CGuiUpdateList::QueueDelayedMessage(const char* targetClass, const char* text, double delaySeconds)
{
    m_messageQueue.Queue(targetClass, text, delaySeconds);
}

int CGuiUpdateList::ExecuteCommand(const CString& command, CString& reply, int runNow)
{
    const int point = command.Find('.');
    const int quote = command.Find('"');
    // A window command needs a point before any quote and at least two characters after it. So
    // "Gain.Set 5" goes to window "Gain" with "Set 5", while "A.b" and a point inside quotes go to
    // the interpreter.
    const bool windowCommand = point >= 0 && (quote < 0 || point < quote) && point + 2 < command.GetLength();
    if (!windowCommand)
        return CGuiCommandInterpreter(*this).Execute(command, reply, runNow);
    CString windowName = command.Left(point);
    windowName.Trim();
    CString windowCommandText = command.Mid(point + 1);
    windowCommandText.Trim();
    CList<CGuiUpdateItem*, CGuiUpdateItem*> windows;
    if (CollectItemsByGuiName(windows, windowName) == 0) {
        reply = CString(kErrorPrefix) + " GUI unavailable";
        return 0;
    }
    int taken = 0;
    for (POSITION pos = windows.GetHeadPosition(); pos;) {
        CGuiUpdateItem* item = windows.GetNext(pos);
        // Each window of that name still listed gets the command; one acceptance is enough for
        // success.
        if (FindPosition(item) && item->ExecuteCommand(windowCommandText, reply))
            taken = 1;
    }
    if (!taken)
        reply = CString(kErrorPrefix) + " Unrecognized command";
    return taken;
}

// ---------------------------------------------------------------------------
namespace {
// The first drive assignment of the current link that matches.
template <class Match>
bool FindDriveAssignment(Match matches, CDriveAssignment& found)
{
    // No app services means no match.
    CCommAppServices* app = CCommAppServices::Get();
    if (!app)
        return false;
    CList<CDriveAssignment> assignments;
    app->GetDriveAssignments(assignments);
    for (POSITION pos = assignments.GetHeadPosition(); pos;) {
        const CDriveAssignment& entry = assignments.GetNext(pos);
        // Only the first matching assignment is copied out.
        if (matches(entry)) {
            found = entry;
            return true;
        }
    }
    return false;
}
}  // namespace

int FindDriveNameByNumber(int drive, CString& name)
{
    CDriveAssignment found;
    if (!FindDriveAssignment([drive](const CDriveAssignment& a) { return a.m_address == drive; }, found))
        return 0;
    name = found.m_name;
    return 1;
}

int ParseDriveReference(const char* text, int& drive)
{
    // Null or empty text names no drive.
    if (!text || !*text)
        return 0;
    // A number as a whole, so that a slip ("1O") names no drive rather than that of its digits.
    long long number = 0;
    // Text led by a digit that reads as a whole number is a drive number, and values above INT_MAX
    // are refused. Text that is not led by a digit, or fails to read as a number, is looked up as
    // a drive name.
    if (*text >= '0' && *text <= '9' && ReadTypedInteger(text, number)) {
        if (number > INT_MAX)
            return 0;
        drive = static_cast<int>(number);
        return 1;
    }
    CDriveAssignment found;
    // The name must match an assignment's name exactly.
    if (!FindDriveAssignment([text](const CDriveAssignment& a) { return a.m_name == text; }, found))
        return 0;
    drive = found.m_address;
    return 1;
}
