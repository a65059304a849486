/*
 * Binds the drive mode window's edits and checkboxes to registers, colours and conversions, and
 * sends groups of values. A row is subclassed only once, listed, given poll registers, and given
 * write registers only when it is a working row. Registers at an index are reached through
 * kBrakingIndexCode. SendShown commits every shown entry before it sends any, so the send is all
 * or nothing. Other helpers re-bind conversions once a drive exists, query the hardware word, and
 * restart polling after subscribing.
 */
#include "setup/motor/windows/ModeControlBinder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "distribution/parameters/GlobalParameterTable.h"
#include "framework/GuiUpdateDlg.h"
#include "framework/GuiUpdateList.h"

namespace {
constexpr COLORREF kNormal = 0xFFFFFF;
constexpr COLORREF kOffline = 0xD9D9D9;
constexpr COLORREF kModifiedText = 0xFF0000;
constexpr WORD kHardwareCode = 13452;
constexpr WORD kHardwareIndexCode = 13449;
}  // namespace

void CModeControlBinder::BindEdit(CGuiUpdateDlg& owner, CQvxGuiEditCtrl& edit, const ModeEditRow& row)
{
    // A control that already has a window is not subclassed again, so a row can be bound twice.
    if (!edit.GetSafeHwnd())
        edit.SubclassDlgItem(row.id, &owner);
    // Listed first: the conversion bindings find the parameter table through the list.
    owner.GetControlList().AddControl(&edit, row.group);
    edit.m_flags = row.flags;
    if (row.code) {
        if (row.index >= 0)
            edit.SetPollRegisterAt(row.code, kBrakingIndexCode, row.index, kPollMs, kQueryFlags);
        else
            edit.SetPollRegister(row.code, kPollMs, kQueryFlags);
    }
    // Only working rows write, and only those rows get the name that range messages use.
    if (row.working && row.code) {
        if (row.index >= 0)
            edit.SetWriteRegisterAt(row.code, kBrakingIndexCode, row.index);
        else
            edit.SetWriteRegister(row.code);
        edit.SetControlName(row.name);
    }
    edit.SetLimits(row.minimum, row.maximum);
    edit.SetDisplayFormat(row.format, 0);
    if (row.parameter >= 0) {
        // Shown: drive units times the parameter; sent: the entry divided by it.
        edit.BindGlobalParameter(row.parameter, 0, 0);
        edit.BindValueParameter(row.parameter, 1, 0);
    }
    edit.m_absolute = row.magnitude ? 1 : 0;
    edit.SetColour(CQvxGuiEditCtrl::kColourNormal, kNormal);
    edit.SetColour(CQvxGuiEditCtrl::kColourOffline, kOffline);
    edit.SetColour(CQvxGuiEditCtrl::kColourUnavailable, kOffline);
    edit.SetColour(CQvxGuiEditCtrl::kColourModified, CQvxGuiEditCtrl::kUnsentTint);
    // Working rows get the COLORREF 0x0000FF text colour, which is blue; drive rows get black.
    edit.m_textColour = row.working ? kModifiedText : 0;
}

void CModeControlBinder::BindCheck(CGuiUpdateDlg& owner, CQvxGuiCheckboxCtrl& box, int id, WORD code, int index,
                                   DWORD mask, bool working, int group)
{
    if (!box.GetSafeHwnd())
        box.SubclassDlgItem(id, &owner);
    owner.GetControlList().AddControl(&box, group);
    // The two flag sets differ only in the 0x4 bit, which marks the drive box.
    box.m_flags = working ? 0x300 : 0x304;
    box.m_bitMask = mask;
    // Code 0 leaves the box with neither poll nor write register.
    if (!code)
        return;
    if (index >= 0)
        box.SetPollRegisterAt(code, kBrakingIndexCode, index, kPollMs, kQueryFlags);
    else
        box.SetPollRegister(code, kPollMs, kQueryFlags);
    if (!working)
        return;
    if (index >= 0)
        box.SetWriteRegisterAt(code, kBrakingIndexCode, index);
    else
        box.SetWriteRegister(code);
}

void CModeControlBinder::FollowDriveConversions(CGuiUpdateDlg& owner, CQvxGuiEditCtrl* edits, int count,
                                                std::initializer_list<int> parameters)
{
    CGuiUpdateList* list = owner.GetUpdateList();
    CGlobalParameterTable* table = list ? list->GetParameterTable() : nullptr;
    const int drive = owner.GetDrive();
    // Nothing is re-bound without a parameter table or a drive.
    if (!table || drive == -1)
        return;
    for (int i = 0; i < count; ++i) {
        table->RemoveParameterClient(&edits[i]);
        edits[i].Initialise();
    }
    for (int id : parameters)
        table->RequestParameterQuery(drive, id);
}

int CModeControlBinder::SendUnsigned(CGuiUpdateDlg& owner, WORD code, double value)
{
    // !(value >= 0) also rejects NaN. The upper bound is the largest DWORD.
    if (owner.GetDrive() == -1 || !(value >= 0) || value > 4294967295.0)
        return 0;
    // llround rounds halves away from zero, so 2.5 sends 3. Above 2^31 the word reaches the LONG
    // as its negative bit pattern.
    const auto word = static_cast<std::uint32_t>(std::llround(value));
    return owner.SendCommand(static_cast<BYTE>(owner.GetDrive()), code, static_cast<LONG>(word)) > 0;
}

int CModeControlBinder::SendShown(CQvxGuiControlList& controls, int group)
{
    std::vector<CQvxGuiControl*> shown;
    for (POSITION pos = controls.GetHeadPosition(); pos;) {
        CQvxGuiControl* control = controls.GetNext(pos);
        // Group -1 takes every control.
        if (group != -1 && control->GetSendGroup() != group)
            continue;
        if (auto* edit = dynamic_cast<CQvxGuiEditCtrl*>(control)) {
            CString text;
            if (edit->GetSafeHwnd())
                edit->GetWindowText(text);
            text.Trim();
            // Edits left blank are skipped. Controls that are not edits always go.
            if (text.IsEmpty())
                continue;
        }
        shown.push_back(control);
    }
    // The whole group or nothing: a slip stops the send before anything is written. A
    // value the range adjusted goes with the next send, once the user has seen it.
    std::vector<CQvxGuiControl*> adjusted;
    for (CQvxGuiControl* control : shown) {
        const int entry = control->CommitPendingEntry();
        if (entry == kEntryRefused)
            return 0;
        if (entry == kEntryAdjusted)
            adjusted.push_back(control);
    }
    // Adjusted entries stay out of this send, so the user sees the range-changed value before it
    // is written.
    for (CQvxGuiControl* control : shown)
        if (std::find(adjusted.begin(), adjusted.end(), control) == adjusted.end())
            control->SendValue();
    return 1;
}

void CModeControlBinder::QueryHardware(CDmQueryVar& hardware, BYTE address, WORD element, WORD pollMs)
{
    hardware.QueryWithArgument(address, kHardwareCode, kHardwareIndexCode, element, pollMs);
}

int CModeControlBinder::SubscribeAndRestartPolling(CGuiUpdateDlg& page)
{
    // Polling is restarted only once the status queries are subscribed, and 0 tells the caller the
    // subscription failed.
    if (!page.CGuiUpdateItem::SubscribeStatusQueries())
        return 0;
    // Stopping before starting restarts controls that were already polling instead of leaving them
    // as they were.
    page.GetControlList().StopPollingAll();
    page.GetControlList().StartPollingAll();
    return 1;
}
