/*
 * Holds a window's register-bound controls and applies operations across them in list order:
 * starting, stopping and restarting polling, discarding and clearing, sending a group, and listing
 * values. Typed entries are taken through each control's CommitPendingEntry, and a refused entry
 * stops the walk before anything further happens. A text command starting with CONTROL names a
 * control before the first dot, and the text after that dot is passed to that control's
 * ExecuteCommand. LISTCONTROLS lists the names, and message boxes go to the owner window.
 */
#include "QvxGuiControlList.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "GuiUpdateDlg.h"
#include "QvxGuiControl.h"
#include "foundation/ParamParse.h"

POSITION CQvxGuiControlList::AddControl(CQvxGuiControl* control, int sendGroup)
{
    // A control that is already listed is returned as it is, without being initialised again or
    // given a new send group.
    if (POSITION existing = Find(control))
        return existing;
    // The owner list and send group are set before Initialise runs, so it already sees them.
    control->SetOwnerList(this);
    control->SetSendGroup(sendGroup);
    control->Initialise();
    return AddTail(control);
}

void CQvxGuiControlList::DiscardAllEntries()
{
    ForEach([](CQvxGuiControl* c) { c->DiscardEntry(); });
}

void CQvxGuiControlList::RestartPollingAll()
{
    ForEach([](CQvxGuiControl* c) { c->RestartPolling(); });
}

void CQvxGuiControlList::StartPollingAll()
{
    ForEach([](CQvxGuiControl* c) {
        // Controls marked for manual polling are skipped here, though stopping below reaches every
        // control.
        if (!(c->m_flags & kCtrlManualPolling))
            c->EnablePolling(1);
    });
}

void CQvxGuiControlList::StopPollingAll()
{
    ForEach([](CQvxGuiControl* c) { c->EnablePolling(0); });
}

// A send is the whole group or nothing: an entry refused stops it before anything is
// written. A value the range adjusted goes with the next send, once the user has seen it.
int CQvxGuiControlList::SendGroup(int group)
{
    // Group -1 selects every control.
    const auto inGroup = [group](CQvxGuiControl* c) { return group == -1 || c->GetSendGroup() == group; };
    std::vector<CQvxGuiControl*> adjusted;
    // The first pass only takes entries, so a refusal found late still stops the send before any
    // control has written.
    for (POSITION pos = GetHeadPosition(); pos;) {
        CQvxGuiControl* c = GetNext(pos);
        if (!inGroup(c))
            continue;
        const int entry = c->CommitPendingEntry();
        if (entry == kEntryRefused)
            return 0;
        if (entry == kEntryAdjusted)
            adjusted.push_back(c);
    }
    // The second pass sends every control of the group except the adjusted ones, which wait so the
    // user sees the limit first.
    ForEach([&](CQvxGuiControl* c) {
        if (inGroup(c) && std::find(adjusted.begin(), adjusted.end(), c) == adjusted.end())
            c->SendValue();
    });
    return 1;
}

CQvxGuiControl* CQvxGuiControlList::FindSlip(int group)
{
    for (POSITION pos = GetHeadPosition(); pos;) {
        CQvxGuiControl* c = GetNext(pos);
        if ((group == -1 || c->GetSendGroup() == group) && c->HoldsSlip())
            return c;
    }
    return nullptr;
}

int CQvxGuiControlList::AcceptPendingEntry()
{
    // Stops at the first control that accepts, so at most one acts per call.
    for (POSITION pos = GetHeadPosition(); pos;)
        if (GetNext(pos)->AcceptEntry())
            return 1;
    return 0;
}

void CQvxGuiControlList::ClearAll()
{
    ForEach([](CQvxGuiControl* c) { c->ClearValue(); });
}

int CQvxGuiControlList::AnyModified()
{
    for (POSITION pos = GetHeadPosition(); pos;) {
        CQvxGuiControl* control = GetNext(pos);
        // Controls without a write register are ignored, since their changes could never be sent.
        if (control->HasWriteRegister() && control->IsModified())
            return 1;
    }
    return 0;
}

bool CQvxGuiControlList::TakePendingEntries(const std::function<void(int id)>& entered)
{
    for (POSITION pos = GetHeadPosition(); pos;) {
        CQvxGuiControl* c = GetNext(pos);
        const int entry = c->CommitPendingEntry();
        if (entry == kEntryRefused)
            return false;
        CWnd* wnd = c->GetWnd();
        // Only entries taken, as typed or adjusted, on a control with a live window are reported,
        // by dialog control id.
        if ((entry == kEntryTaken || entry == kEntryAdjusted) && wnd && wnd->GetSafeHwnd())
            entered(wnd->GetDlgCtrlID());
    }
    return true;
}

// A refused entry ends the listing: a question listing the rest would send them with the
// slip unmended, and the refusal has left the focus in that field for the user to mend it.
bool CQvxGuiControlList::ListValues(CString& text, int group)
{
    text.Empty();
    for (POSITION pos = GetHeadPosition(); pos;) {
        CQvxGuiControl* c = GetNext(pos);
        if (group != -1 && c->GetSendGroup() != group)
            continue;
        // Pending entries are taken even for controls that are then left out of the listing.
        if (c->CommitPendingEntry() == kEntryRefused) {
            text.Empty();
            return false;
        }
        double value = 0.0;
        // Left out: controls marked not listed, those without a write register and those with no
        // value.
        if ((c->m_flags & kCtrlNotListed) || !c->HasWriteRegister() || !c->GetDoubleValue(value))
            continue;
        CString shown;
        c->GetValueText(shown);
        text += (c->GetControlName().IsEmpty() ? CString("???") : c->GetControlName()) + " = " + shown + "\r\n";
    }
    return true;
}

CQvxGuiControl* CQvxGuiControlList::FindControl(const char* name)
{
    for (POSITION pos = GetHeadPosition(); pos;) {
        CQvxGuiControl* control = GetNext(pos);
        if (control->GetControlName() == name)
            return control;
    }
    return nullptr;
}

int CQvxGuiControlList::ExecuteControlCommand(const CString& command, CString& reply)
{
    // Splits at the first dot; with no dot the tail is empty.
    const int point = command.Find('.');
    const CString head = point < 0 ? command : command.Left(point);
    const CString tail = point < 0 ? CString() : command.Mid(point + 1);
    if (head.Left(7).CompareNoCase("CONTROL") == 0) {
        CString name;
        const int result = CParamParse::ParseParams(head, {name});
        if (result != CParamParse::ok) {
            reply = "ERROR:" + CParamParse::GetErrorString(result);
            return 1;
        }
        CQvxGuiControl* control = FindControl(name);
        // Every outcome in this branch returns 1, so the caller treats the command as handled and
        // finds any error in the reply.
        if (!control)
            reply.Format("%s Unknown control \"%s\".", "ERROR:", name.GetString());
        else if (tail.IsEmpty())
            reply.Format("%s Missing control command.", "ERROR:");
        else if (!control->ExecuteCommand(tail, reply))
            reply.Format("%s Invalid control command \"%s\".", "ERROR:", tail.GetString());
        return 1;
    }
    if (head.Left(12).CompareNoCase("LISTCONTROLS") == 0) {
        reply.Empty();
        for (POSITION pos = GetHeadPosition(); pos;) {
            reply += GetNext(pos)->GetControlName();
            // A line break goes between names only, not after the last one.
            if (pos)
                reply += "\r\n";
        }
        if (IsEmpty())
            reply = "No controls.";
        return 1;
    }
    return 0;
}

int CQvxGuiControlList::MessageBox(const char* text, unsigned type, int scriptedAnswer, int helpId)
{
    if (!m_owner)
        return -1;
    // A help id of 0 falls back to the owner window's m_nIDHelp.
    return m_owner->CGuiUpdateItem::MessageBox(text, type, helpId ? helpId : static_cast<int>(m_owner->m_nIDHelp),
                                               scriptedAnswer);
}

void CQvxGuiControlList::RandomExercise(int flags)
{
    ForEach([flags](CQvxGuiControl* c) {
        // Each control is exercised on about half the calls, and then applies its own odds.
        if (std::rand() % 2 == 0)
            c->RandomExercise(flags);
    });
}
