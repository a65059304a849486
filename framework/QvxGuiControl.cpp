/*
 * Holds the machinery shared by register-bound controls. It builds the write command and the poll
 * query, and it starts, stops and restarts polling through the response receiver. It sends the
 * current value with its offset, in a byte width chosen from its size, and it drains queued
 * replies into StoreResponse. Ids of sent commands stay in m_sentCommands until their echo removes
 * them or they are forgotten. m_polling, m_pollQueryId and m_customPollId together decide whether
 * a query of the control's own is live or the window feeds it through a custom id.
 */
#include "QvxGuiControl.h"

#include <cstdlib>

#include "GuiUpdateDlg.h"
#include "QvxGuiControlList.h"
#include "database/QvxDatabaseRecordset.h"
#include "database/QvxDatabaseTable.h"
#include "foundation/ParamParse.h"
#include "platform/core/MessageBox.h"

// With an owner window the name is prefixed by that window's item name and a colon.
CString CQvxGuiControl::GetReceiverName() const
{
    const CGuiUpdateDlg* owner = GetOwnerWindow();
    if (!owner)
        return m_name;
    return owner->GetItemName() + ":" + m_name;
}

CGuiUpdateDlg* CQvxGuiControl::GetOwnerWindow() const
{
    return m_ownerList ? m_ownerList->GetOwner() : nullptr;
}

int CQvxGuiControl::MessageBox(const char* text, unsigned type, int scriptedAnswer)
{
    if (!m_ownerList)
        return -1;
    return m_ownerList->MessageBox(text, type, scriptedAnswer, 0);
}

CAmpQryCmdFromGui CQvxGuiControl::MakeWindowQuery(WORD code)
{
    // The result is a command with a one-byte zero value and address 0, and SendValue fills in the
    // real address and value on each send.
    CAmpQryCmdFromGui query;
    query.m_code = code;
    query.SetValue(0, 1);
    query.m_address = 0;
    query.m_time = kCommandTimeHint;
    query.m_flags = kQryCommand;
    return query;
}

void CQvxGuiControl::SetWriteCommand(const CAmpQryCmdFromGui& query)
{
    m_writeCommand = query;
    m_hasWriteRegister = 1;
    // A write register replaces any custom send id, so SendValue takes the register path.
    m_customSendId = -1;
}

void CQvxGuiControl::SetWriteRegister(WORD code)
{
    SetWriteCommand(MakeWindowQuery(code));
}

void CQvxGuiControl::SetWriteRegisterAt(WORD code, WORD subCode, LONG subValue)
{
    CAmpQryCmdFromGui query = MakeWindowQuery(code);
    query.AddCommand(subCode, subValue);
    SetWriteCommand(query);
}

void CQvxGuiControl::SetPollRegister(WORD code, WORD periodMs, BYTE queryFlags)
{
    CAmpQryCmdFromGui query;
    query.m_code = code;
    query.SetRead();
    query.m_time = periodMs;
    query.m_flags = static_cast<BYTE>(kQryDefault | queryFlags);
    query.m_receiver = this;
    SetPollQuery(query);
}

void CQvxGuiControl::SetPollRegisterAt(WORD code, WORD subCode, LONG subValue, WORD periodMs, BYTE queryFlags)
{
    CAmpQryCmdFromGui query;
    query.m_code = code;
    query.SetRead();
    query.AddCommand(subCode, subValue);
    query.m_time = periodMs;
    query.m_flags = static_cast<BYTE>(kQryDefault | queryFlags);
    query.m_receiver = this;
    SetPollQuery(query);
}

void CQvxGuiControl::SetPollQuery(const CAmpQryCmdFromGui& query)
{
    // The same value read by a new query: an entry the user has not sent stays.
    const int wasPolling = m_polling;
    // Polling is stopped and restarted around the swap so that the old query is cancelled and the
    // new one submitted, and a control that was not polling stays off.
    if (wasPolling)
        SwitchPolling(0);
    // Clearing the custom id makes the new query, not the window, feed the control.
    m_customPollId = -1;
    m_pollQuery = query;
    m_hasPollRegister = 1;
    if (wasPolling)
        SwitchPolling(1);
}

void CQvxGuiControl::SetCustomPollId(int id)
{
    // Any query of the control's own is cancelled before the window starts feeding it through the
    // id.
    StopPolling();
    m_customPollId = id;
}

int CQvxGuiControl::GetDriveAddress() const
{
    if (!m_ownerList)
        return -1;
    // The override wins over the window's drive, and without an owner list there is no drive at
    // all (-1).
    if (m_driveOverride != -1)
        return m_driveOverride;
    const CGuiUpdateDlg* owner = GetOwnerWindow();
    return owner ? owner->GetDrive() : -1;
}

int CQvxGuiControl::EnablePolling(int on)
{
    // Unlike SwitchPolling, this drops the modified mark first, so a change the user has not sent
    // is discarded.
    SetModified(0);
    SwitchPolling(on);
    return 1;
}

void CQvxGuiControl::SwitchPolling(int on)
{
    if (on == m_polling)
        return;
    OnPollingChanged(on);
    if (m_customPollId == -1) {
        if (on)
            StartPolling();
        else
            StopPolling();
    } else {
        // With a custom poll id there is no query to submit or cancel, so only the flag changes.
        m_polling = on;
    }
}

// ---------------------------------------------------------------------------
bool CQvxGuiControl::MayWriteNow()
{
    const CGuiUpdateDlg* owner = GetOwnerWindow();
    bool refused = false;
    // kCtrlSendWhileDisabled refuses while the enable bit is set, and kCtrlSendWhileEnabled
    // refuses while it is clear. Each flag also refuses when there is no owner, and with both
    // flags set every send is refused.
    if ((m_flags & kCtrlSendWhileDisabled) && (!owner || owner->GetEnableBit()))
        refused = true;
    if ((m_flags & kCtrlSendWhileEnabled) && (!owner || !owner->GetEnableBit()))
        refused = true;
    if (refused)
        MessageBox(m_refusalText, MB_OK, IDOK);
    return !refused;
}

int CQvxGuiControl::SendValue()
{
    if (!m_ownerList)
        return 0;
    // Only an explicit IDNO cancels.
    if ((m_flags & kCtrlConfirmSend) && MessageBox(m_confirmText, MB_YESNO, IDYES) == IDNO)
        return 0;
    if (!MayWriteNow())
        return 0;
    // A custom send id takes priority over the write register and sends the double value through
    // the window.
    if (m_customSendId != -1) {
        double value = 0.0;
        if (!GetDoubleValue(value))
            return 0;
        CGuiUpdateDlg* owner = GetOwnerWindow();
        if (!owner || !owner->CustomSend(m_customSendId, value, GetWnd()))
            return 0;
        SetModified(0);
        return 1;
    }
    if (!m_hasWriteRegister)
        return 0;
    int value = 0;
    if (!GetIntValue(value))
        return 0;
    CAmpQryCmdFromGui query = m_writeCommand;
    query.m_address = static_cast<BYTE>(GetDriveAddress());
    const LONG sent = static_cast<LONG>(static_cast<unsigned>(value) + static_cast<unsigned>(m_sendOffset));
    // Computing 0u minus the value gives the magnitude even for the most negative LONG.
    const unsigned magnitude = sent < 0 ? 0u - static_cast<unsigned>(sent) : static_cast<unsigned>(sent);
    // Example widths: 100 takes 1 byte, 300 takes 2, 40000 takes 4, and -128 has magnitude 128, so
    // it takes 2 bytes.
    BYTE width = 2;
    if (magnitude <= 127)
        width = 1;
    else if (magnitude & ~0x7FFFu)
        width = 4;
    query.SetValue(sent, width);
    const int id = SubmitQuery(query);
    // A non-positive id means the query was not taken, so the mark stays and the user's change is
    // kept.
    if (id <= 0)
        return 0;
    // The id is kept so that its echo can be matched and removed on reply, or dropped by
    // ForgetSentCommands.
    m_sentCommands.AddTail(id);
    // Sent: the drive's value shows again from the next reply on.
    SetModified(0);
    return 1;
}

// ---------------------------------------------------------------------------
int CQvxGuiControl::StartPolling()
{
    // Without an owner list or a poll register nothing is submitted, and the state goes back to 0.
    if (!m_ownerList || !m_hasPollRegister) {
        m_polling = 0;
        m_state = 0;
        return 0;
    }
    CAmpQryCmdFromGui query = m_pollQuery;
    const int drive = GetDriveAddress();
    // An unknown drive (-1) is sent as address 255.
    query.m_address = static_cast<BYTE>(drive == -1 ? 255 : drive);
    const int id = SubmitQuery(query);
    m_pollQueryId = id;
    m_polling = id > 0;
    // State 2 means a query is live and -1 means submitting it failed; a stored reply later sets
    // 3.
    m_state = m_polling ? 2 : -1;
    return m_polling;
}

int CQvxGuiControl::StopPolling()
{
    // Cleared even without a query, or a control fed by its window would
    // count as polling after a switch back to its own query.
    m_polling = 0;
    if (!m_hasPollRegister || m_pollQueryId == 0)
        return 1;
    // Only a positive id is a live query to cancel, and any other non-zero id is just reset.
    if (m_pollQueryId > 0)
        CancelQuery(m_pollQueryId);
    m_pollQueryId = 0;
    return 1;
}

void CQvxGuiControl::RestartPolling()
{
    // Controls on an overridden drive keep their polling as it is, and a manually polled control
    // is restarted only if it is already polling.
    if (!m_ownerList || m_driveOverride != -1)
        return;
    if ((m_flags & kCtrlManualPolling) && !m_polling)
        return;
    // What the user changed and has not sent stays through a restart (a restore, a
    // backup, a report, the drive found again): only an answered question throws it away.
    if (m_pollQueryId != 0 || m_customPollId != -1) {
        // A running poll is stopped first so that the restart submits the query again with the
        // current drive address.
        if (m_polling) {
            OnPollingChanged(0);
            if (m_customPollId == -1)
                StopPolling();
            else
                m_polling = 0;
        }
    }
    if (!m_polling) {
        OnPollingChanged(1);
        if (m_customPollId == -1)
            StartPolling();
        else
            m_polling = 1;
    }
}

int CQvxGuiControl::ForgetSentCommands()
{
    // Without a write register nothing was ever sent, so there is nothing to forget.
    if (!m_hasWriteRegister)
        return 1;
    // Their echoes are no longer wanted, but a value the user sent still reaches the drive,
    // even when its window closes in the same turn. The receiver's lock and then the
    // manager's are taken one after the other.
    while (!m_sentCommands.IsEmpty())
        ForgetQuery(m_sentCommands.RemoveHead());
    return 1;
}

int CQvxGuiControl::RemoveSentCommand(int queryId)
{
    // Only the first matching id is removed, and an id that is not in the list returns 0.
    POSITION pos = m_sentCommands.Find(queryId);
    if (!pos)
        return 0;
    m_sentCommands.RemoveAt(pos);
    return 1;
}

void CQvxGuiControl::Shutdown()
{
    // Echoes are forgotten first, then the mark is dropped and polling stops. EnablePolling clears
    // the mark once more.
    ForgetSentCommands();
    SetModified(0);
    EnablePolling(0);
}

void CQvxGuiControl::StoreResponse(const CAmpResponseToGui& /*response*/)
{
    m_state = 3;
}

void CQvxGuiControl::ProcessResponses()
{
    CAmpResponseToGui response;
    while (GetNextResponse(response))
        StoreResponse(response);
    // The conversion refresh runs once, after every queued reply has been stored.
    if (m_refreshPending) {
        OnConversionChanged();
        m_refreshPending = 0;
    }
}

// ---------------------------------------------------------------------------
int CQvxGuiControl::BindRecordsetField(CQvxDatabaseRecordset* recordset, const char* fieldName)
{
    if (!recordset || !recordset->table)
        return 0;
    const int column = recordset->table->fields.FindField(fieldName);
    // An unknown field name returns 0 and leaves any earlier binding in place.
    if (column < 0)
        return 0;
    return BindRecordsetFieldAt(recordset, column);
}

int CQvxGuiControl::BindRecordsetFieldAt(CQvxDatabaseRecordset* recordset, int column)
{
    SetRecordset(recordset);
    m_recordsetField = column;
    return 1;
}

void CQvxGuiControl::UnbindRecordset()
{
    SetRecordset(nullptr);
}

void CQvxGuiControl::RandomExercise(int flags)
{
    // Sends on about 5 of 11 calls, only with flag 0x4 set and a write register bound.
    if (m_hasWriteRegister && (flags & 0x4) && std::rand() % 11 < 5)
        SendValue();
}

// ---------------------------------------------------------------------------
int CQvxGuiControl::ExecuteCommand(const CString& command, CString& reply)
{
    // Only the first eight characters are compared, without regard to case, so the keyword may
    // carry parameters after it.
    const CString head = command.Left(8);
    if (head.CompareNoCase("GETVALUE") == 0) {
        GetValueText(reply);
        return 1;
    }
    if (head.CompareNoCase("SETVALUE") != 0)
        return 0;
    double value = 0.0;
    const int result = CParamParse::ParseParams(command, {value});
    // A malformed SETVALUE still counts as handled (returns 1), with the error in the reply.
    if (result != CParamParse::ok) {
        reply = "ERROR:" + CParamParse::GetErrorString(result);
        return 1;
    }
    // All significant digits: a one-digit rendering would turn 1234 into 1e+03.
    CString text;
    text.Format("%.15g", value);
    SetValueText(text);
    reply = "SUCCESS";
    return 1;
}
