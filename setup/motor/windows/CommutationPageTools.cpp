/*
 * Helpers shared by the commutation sheet's pages. They colour and bind edits, make a field write
 * nothing and drop out of send lists, and read a query as an int. Once a page has a drive, its
 * edits are re-bound to that drive's conversions and its parameters are queried. Edits are shown
 * again once their conversion gain changes. All state lives in the page and controls passed in,
 * and the last gain seen is kept in a variable the caller owns.
 */
#include "setup/motor/windows/CommutationPageTools.h"

#include <algorithm>
#include <cmath>

#include "distribution/parameters/GlobalParameterTable.h"
#include "framework/GuiUpdateDlg.h"
#include "framework/GuiUpdateItem.h"
#include "framework/GuiUpdateList.h"

namespace {
constexpr COLORREF kOffColour = 0xFFFFFF;
constexpr COLORREF kReadOnlyColour = 0xD9D9D9;
// A COLORREF is 0x00BBGGRR, so this text colour is blue and the read-only colour is light grey.
constexpr COLORREF kTextColour = 0xFF0000;
}  // namespace

void CCommutationPageTools::SetColours(CQvxGuiEditCtrl& edit)
{
    edit.SetColour(CQvxGuiEditCtrl::kColourUnavailable, kOffColour);
    edit.SetColour(CQvxGuiEditCtrl::kColourOffline, kReadOnlyColour);
    edit.SetColour(CQvxGuiEditCtrl::kColourModified, CQvxGuiEditCtrl::kUnsentTint);
    edit.SetColour(CQvxGuiEditCtrl::kColourNormal, kOffColour);
    edit.m_textColour = kTextColour;
}

CQvxGuiEditCtrl& CCommutationPageTools::BindEdit(CGuiUpdateDlg& page, CQvxGuiEditCtrl& edit, int id, const char* name,
                                                 unsigned flags)
{
    edit.SubclassDlgItem(id, &page);
    // Group -1 puts the edit in no particular send group.
    page.GetControlList().AddControl(&edit, -1);
    edit.m_flags = flags;
    edit.SetControlName(name);
    SetColours(edit);
    return edit;
}

void CCommutationPageTools::SetWritable(CQvxGuiControl& control, bool writable, int noSendId, bool listed)
{
    // A read-only field gets the caller's id in place of its register, so a send does not write
    // it. It is listed only when it is both writable and meant to be listed.
    control.m_customSendId = writable ? -1 : noSendId;
    if (writable && listed)
        control.m_flags &= ~kCtrlNotListed;
    else
        control.m_flags |= kCtrlNotListed;
}

std::optional<int> CCommutationPageTools::QueryValue(const CDmQueryVar& query)
{
    // The LONG is narrowed to int, and a query with no value yet gives nothing.
    LONG value = 0;
    if (!query.GetValue(value))
        return std::nullopt;
    return static_cast<int>(value);
}

int CCommutationPageTools::PrepareQueries(CGuiUpdateItem& page, std::span<CQvxGuiEditCtrl> edits,
                                          std::initializer_list<int> parameterIds)
{
    const int drive = page.GetDrive();
    CGuiUpdateList* list = page.GetUpdateList();
    // Without a drive or an update list nothing is bound and 0 is returned. A list with no
    // parameter table still returns 1 while doing nothing.
    if (drive == -1 || !list)
        return 0;
    if (CGlobalParameterTable* table = list->GetParameterTable()) {
        for (CQvxGuiEditCtrl& edit : edits) {
            // Each edit is dropped as a parameter client before Initialise, so it binds afresh to
            // the conversions of the drive the page now has.
            table->RemoveParameterClient(&edit);
            edit.Initialise();
        }
        for (int id : parameterIds)
            table->RequestParameterQuery(drive, id);
    }
    return 1;
}

void CCommutationPageTools::RefreshOnNewGain(CGuiUpdateItem& page, int gainId, double& lastGain,
                                             std::initializer_list<CQvxGuiEditCtrl*> edits, const char* format)
{
    double gain = 0;
    page.GetGlobalParameterValue(-1, gainId, gain);
    // An unread gain stays 0, so it matches a last gain of 0 and nothing is redrawn until a real
    // gain arrives.
    if (gain == lastGain)
        return;
    lastGain = gain;
    for (CQvxGuiEditCtrl* edit : edits)
        if (!edit->IsModified())
            edit->SetDisplayFormat(format, 1);
}

CString CCommutationPageTools::EvenPolesMessage(const char* name, double entered, double kept)
{
    CString message;
    // %.15g shows the entry as typed, for example 7.5; %.0f shows the kept whole count, such as 6.
    message.Format("\"%s\" takes %.15g as %.0f: a rotary motor has an even number of poles.", name, entered, kept);
    return message;
}
