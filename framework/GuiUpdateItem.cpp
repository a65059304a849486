/*
 * Implements the drive-window side of the open-window list. Each item registers with its own list,
 * or else with the main frame's. UpdateCycle runs a staged start-up once the item has a drive:
 * PrepareQueries, then SubscribeStatusQueries, then it drains the queued answers and calls
 * InitialUpdate. After that it calls ProcessResponses at most once per update period. Every answer
 * passes TakeStatusWords, NoteAnswer and OnStatusResponse in that order, so the status words are
 * current before a window uses the answer. Questions go through the list, which can answer them
 * itself when not interactive.
 */
#include "GuiUpdateItem.h"

#include <algorithm>
#include <cmath>

#include "FieldEntryFocus.h"
#include "GuiFrameServices.h"
#include "GuiUpdateList.h"
#include "comm/protocol/AmpErrors.h"
#include "distribution/parameters/GlobalParameterTable.h"
#include "platform/core/Archive.h"
#include "platform/core/Profile.h"
#include "platform/ui/HelpContext.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Wnd.h"

CGuiUpdateItem::~CGuiUpdateItem()
{
    // Only m_pList is consulted, not the main frame's list that ListForRegistration falls back on.
    if (m_pList)
        m_pList->RemoveItem(this);
}

CString CGuiUpdateItem::GetReceiverName() const { return GetItemName(); }

CGuiUpdateList* CGuiUpdateItem::ListForRegistration() const
{
    if (m_pList)
        return m_pList;
    CGuiFrameServices* frame = CGuiFrameServices::Get();
    return frame ? frame->GetUpdateList() : nullptr;
}

void CGuiUpdateItem::AttachToUpdateList()
{
    // Zeroed stages make the next UpdateCycle rerun the whole start-up. Status, enable bit and
    // fault are compared against zero again, so the next readings that differ fire their change
    // callbacks.
    m_stage1Done = m_stage2Done = m_stage3Done = 0;
    m_enableBit = 0;
    m_statusWord = 0;
    m_statusAsk = 0;
    m_offlineAsk = 0;
    m_faultWord = 0;
    if (CGuiUpdateList* list = ListForRegistration())
        list->AddItem(this);
}

void CGuiUpdateItem::DetachFromUpdateList(int flags)
{
    // Only kDetachUnregister removes the item here; the other flags do nothing at this level.
    if (flags & kDetachUnregister)
        if (CGuiUpdateList* list = ListForRegistration())
            list->RemoveItem(this);
}

int CGuiUpdateItem::IsWindowItem()
{
    CWnd* wnd = GetWnd();
    return wnd && wnd->GetSafeHwnd() ? 1 : 0;
}

int CGuiUpdateItem::CloseItem(int ask)
{
    CWnd* wnd = GetWnd();
    if (!wnd)
        return 0;
    // With ask, CanClose may keep the window open (returns 0). m_closing is set before WM_CLOSE so
    // the close skips the unsent-settings question.
    if (ask && !CanClose())
        return 0;
    m_closing = 1;
    wnd->SendMessage(WM_CLOSE);
    return 1;
}

void CGuiUpdateItem::SetDrive(int drive, int restart)
{
    // The same drive changes nothing, even with restart set.
    if (drive == m_drive)
        return;
    m_drive = drive;
    if (restart)
        ResetQueryStages(1, 1, 1);
}

void CGuiUpdateItem::ResetQueryStages(int stage1, int stage2, int stage3)
{
    // A nonzero argument means redo that stage, so its done flag becomes 0. Redoing stage 1 or 2
    // cancels the read queries first. For example, (0,0,1) keeps the queries and leaves only stage
    // 3 to run.
    if (stage1 || stage2)
        CancelQueries();
    m_stage1Done = !stage1;
    m_stage2Done = !stage2;
    m_stage3Done = !stage3;
}

void CGuiUpdateItem::UpdateCycle()
{
    // -1 means no drive, so no stage runs.
    if (GetDrive() == -1)
        return;
    if (!m_stage1Done)
        m_stage1Done = PrepareQueries();
    // The status polls wait for the window's own queries, so a window that is
    // not ready yet polls nothing.
    if (m_stage1Done && !m_stage2Done)
        m_stage2Done = SubscribeStatusQueries();
    if (!m_stage1Done || !m_stage2Done)
        return;
    // Stage 3 takes the queued answers before InitialUpdate so it sees current status words. That
    // tick then skips ProcessResponses.
    if (!m_stage3Done) {
        ProcessQueuedResponses();
        m_stage3Done = InitialUpdate();
        return;
    }
    // With the initial period of 0.0, every tick processes; after ResetUpdateTimer, every 0.2 s.
    if (m_updateTimer.GetElapsedSeconds() >= m_updatePeriod) {
        m_updateTimer.Restart();
        ProcessResponses();
    }
}

int CGuiUpdateItem::SubscribeStatusQueries()
{
    const int drive = GetDrive();
    if (drive == -1)
        return 0;
    // The drive number is truncated to a byte address. The call returns 1 even when no status flag
    // is set.
    const BYTE address = static_cast<BYTE>(drive);
    if (m_statusFlags & kStatusWord)
        SendQuery(address, kStatusWordCode, 200, 0);
    if (m_statusFlags & kStatusFault)
        SendQuery(address, kFaultWordCode, 200, 0);
    if (m_statusFlags & kStatusMode)
        SendQuery(address, kModeWordCode, 1000, 0);
    return 1;
}

void CGuiUpdateItem::ProcessQueuedResponses()
{
    CAmpResponseToGui response;
    while (GetNextResponse(response))
        TakeResponse(response);
}

void CGuiUpdateItem::TakeResponse(const CAmpResponseToGui& response)
{
    TakeStatusWords(response);
    NoteAnswer(response);
    OnStatusResponse(response);
}

void CGuiUpdateItem::TakeStatusWords(const CAmpResponseToGui& response)
{
    // An answer that carries an error (a time-out) read nothing: the words keep their last reading.
    if (response.m_error != 0) {
        if (response.m_code == kStatusWordCode && response.m_error == AMP_ERR_DRIVE_OFFLINE)
            m_offlineAsk = std::max(m_offlineAsk, response.m_askSerial);
        return;
    }
    const int value = static_cast<int>(response.m_value);
    switch (response.m_code) {
    case kModeWordCode:
        if (value != m_modeWord) {
            m_modeWord = value;
            OnModeWordChanged(value);
        }
        break;
    case kStatusWordCode: {
        m_statusAsk = std::max(m_statusAsk, response.m_askSerial);
        if (value != m_statusWord) {
            m_statusWord = value;
            OnStatusWordChanged(value);
        }
        // Bit 8 is the enable bit. A word of 0x0100 gives 1; a change to 0x0300 fires
        // OnStatusWordChanged but not OnEnableBitChanged.
        const int bit = (m_statusWord >> 8) & 1;
        if (bit != m_enableBit) {
            m_enableBit = bit;
            OnEnableBitChanged(bit);
        }
        break;
    }
    case kFaultWordCode:
        if (value != m_faultWord) {
            m_faultWord = value;
            OnFaultWordChanged(value);
        }
        break;
    default:
        break;
    }
}

void CGuiUpdateItem::SerializeLayout(CArchive& ar, int /*version*/)
{
    if (ar.IsLoading())
        m_properties.RemoveAll();
    m_properties.Serialize(ar);
}

int CGuiUpdateItem::GetDefaultDrive()
{
    // The profile's DFLTDRV (default 1) wins if it is among the offered drives; otherwise the
    // first drive is used. For example, with preferred 1 and drives {3,5}, the result is 3.
    const int preferred = static_cast<int>(AfxGetProfileInt("GENERAL", "DFLTDRV", 1));
    CGuiUpdateList* list = ListForRegistration();
    if (!list)
        return -1;
    CList<CAmplifierData> drives;
    // With every drive already served by a window of this class, another one still gets a drive.
    if (list->GetDrivesForGui(&drives, GetGuiName(), 1, 1) == 0 && list->GetDrivesForGui(&drives, GetGuiName(), 0, 1) == 0)
        return -1;
    for (POSITION pos = drives.GetHeadPosition(); pos;)
        if (drives.GetNext(pos).m_address == preferred)
            return preferred;
    return drives.GetHead().m_address;
}

void CGuiUpdateItem::ResetUpdateTimer()
{
    m_updatePeriod = 0.2;
    m_updateTimer.Restart();
}

std::optional<CGlobalParameterSnapshot> CGuiUpdateItem::GetGlobalParameter(int id)
{
    if (!m_pList || !m_pList->GetParameterTable())
        return std::nullopt;
    CGlobalParameterSnapshot snapshot;
    snapshot.id = id;
    // Drive -1 means the item's own drive. An unknown value is stored as 0.0 with valid false.
    snapshot.valid = GetGlobalParameterValue(-1, id, snapshot.value);
    if (!snapshot.valid)
        snapshot.value = 0.0;
    return snapshot;
}

bool CGuiUpdateItem::GetGlobalParameterValue(int drive, int id, double& value)
{
    if (!m_pList || !m_pList->GetParameterTable())
        return false;
    return m_pList->GetParameterTable()->GetParameterValue(drive == -1 ? GetDrive() : drive, id, value);
}

int CGuiUpdateItem::GetGlobalParameterInt(int id, int& value)
{
    double raw = 0.0;
    if (!GetGlobalParameterValue(-1, id, raw))
        return 0;
    // Rounds half away from zero: 2.5 gives 3, and -2.5 gives -3.
    value = static_cast<int>(raw >= 0 ? std::floor(raw + 0.5) : std::ceil(raw - 0.5));
    return 1;
}

bool CGuiUpdateItem::FormatConverted(int id, double raw, const char* format, CString& text)
{
    double factor = 1.0;
    // Id -1 keeps a factor of 1.0. For example, raw 100 with factor 0.5 and "%.1f" gives "50.0".
    if (id != -1 && !GetGlobalParameterValue(-1, id, factor)) {
        text.Empty();
        return false;
    }
    text.Format(format, raw * factor);
    return true;
}

int CGuiUpdateItem::AskToSend(const CString& listed, int helpId)
{
    return MessageBox("Press OK to send the following values to the drive:\r\n\r\n" + listed, MB_OKCANCEL, helpId, IDOK);
}

int CGuiUpdateItem::MessageBox(const char* text, UINT type, int helpId, int scriptedAnswer, const char* caption)
{
    return MessageBoxThrough(m_pList, text, type, helpId, scriptedAnswer, caption);
}

int CGuiUpdateItem::MessageBoxThrough(CGuiUpdateList* list, const char* text, UINT type, int helpId,
                                      int scriptedAnswer, const char* caption)
{
    if (!list)
        return -1;
    const int answer = AskThrough(list, text, type, helpId, scriptedAnswer, caption);
    // Runs after every answered box, so focus can return to a field whose entry was being taken.
    CFieldEntryFocus::AfterBox();
    return answer;
}

int CGuiUpdateItem::AskThrough(CGuiUpdateList* list, const char* text, UINT type, int helpId, int scriptedAnswer,
                               const char* caption)
{
    CWnd* asking = GetWnd();
    // A non-interactive list, or a window with no live handle, lets the list answer, possibly with
    // scriptedAnswer. The help id is narrowed to SHORT for the scope of the box.
    if (!list->IsInteractive() || !asking || !asking->GetSafeHwnd())
        return list->MessageBox(text, type, helpId, scriptedAnswer);
    // Owned by the asking window: centred on it and kept in front of it.
    CHelpContextScope help(static_cast<SHORT>(helpId));
    return AfxWndMessageBox(asking, text, caption, type);
}

void CGuiUpdateItem::PostDelayedMessage(const char* targetClass, const char* text, double delaySeconds)
{
    // Without a list, the message is dropped.
    if (m_pList)
        m_pList->QueueDelayedMessage(targetClass, text, delaySeconds);
}
