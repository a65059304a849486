/*
 * Helpers for the analog windows' register-bound edits. BindRow subclasses and registers a row's
 * working and drive edits. Add records each spin with its edit, printf format and step setting.
 * SetStep and SetFormat change an entry found by its edit. OnNotify passes up-down clicks to
 * OnDeltaPos, which writes the new value text into the edit.
 */
#include "setup/io/windows/AnalogEditFields.h"

#include "framework/GuiUpdateDlg.h"

namespace {
constexpr WORD kReadMs = 600;
constexpr BYTE kOneShot = 0x60;
}  // namespace

void CAnalogEditFields::SetColourSet(CQvxGuiEditCtrl& edit)
{
    edit.SetColour(CQvxGuiEditCtrl::kColourNormal, RGB(255, 255, 255));
    edit.SetColour(CQvxGuiEditCtrl::kColourModified, CQvxGuiEditCtrl::kUnsentTint);
    edit.SetColour(CQvxGuiEditCtrl::kColourOffline, RGB(217, 217, 217));
    edit.SetColour(CQvxGuiEditCtrl::kColourUnavailable, RGB(217, 217, 217));
    edit.m_textColour = RGB(0, 0, 255);
}

void CAnalogEditFields::Add(int spinId, CQvxGuiEditCtrl* edit, const char* format, const SpinStepSetting& setting)
{
    m_entries.push_back({spinId, edit, format, setting});
}

// Linear search that returns the first entry for the edit, or null; so SetStep and SetFormat
// quietly ignore an edit that was never added.
CAnalogEditFields::Entry* CAnalogEditFields::Find(CQvxGuiEditCtrl* edit)
{
    for (Entry& entry : m_entries)
        if (entry.edit == edit)
            return &entry;
    return nullptr;
}

void CAnalogEditFields::SetStep(CQvxGuiEditCtrl* edit, const SpinStepSetting& setting)
{
    if (Entry* entry = Find(edit))
        entry->setting = setting;
}

void CAnalogEditFields::SetFormat(CQvxGuiEditCtrl* edit, const char* format)
{
    if (Entry* entry = Find(edit))
        entry->format = format;
}

double CAnalogEditFields::StepOf(CQvxGuiEditCtrl* edit)
{
    Entry* entry = Find(edit);
    if (!entry)
        return 0.0;
    double perDriveUnit = 0.0;
    // Without the conversion yet, a drive-unit step falls back to its minimum.
    if (entry->setting.inDriveUnits && !edit->ConvertValue(perDriveUnit, 1.0, 1))
        perDriveUnit = 0.0;
    return CAnalogIoRules::SpinStep(entry->setting, perDriveUnit);
}

bool CAnalogEditFields::OnDeltaPos(int spinId, int delta)
{
    // Only the first entry with this spin id acts. It returns true even when the edit is hidden,
    // disabled or has no write register, so the click counts as handled either way.
    for (Entry& entry : m_entries) {
        if (entry.spinId != spinId)
            continue;
        CQvxGuiEditCtrl* edit = entry.edit;
        if (edit->GetSafeHwnd() && edit->IsWindowEnabled() && edit->HasWriteRegister()) {
            CString text;
            // Example: entered 10.0, delta 1, step 0.5 and format "%.2f" give "10.50".
            text.Format(entry.format, edit->GetEnteredValue() + delta * StepOf(edit));
            edit->SetValueText(text);
        }
        return true;
    }
    return false;
}

bool CAnalogEditFields::OnNotify(LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (!header || header->code != UDN_DELTAPOS)
        return false;
    // NMUPDOWN begins with NMHDR, so the same lParam is read again as the fuller record once the
    // code is known.
    const auto* updown = reinterpret_cast<const NMUPDOWN*>(lParam);
    if (!OnDeltaPos(static_cast<int>(header->idFrom), updown->iDelta))
        return false;
    *result = 1;
    return true;
}

void CAnalogEditFields::EnableIds(CWnd& owner, std::initializer_list<int> ids, bool enable)
{
    for (int id : ids) {
        CWnd* control = owner.GetDlgItem(id);
        // Missing controls and controls already in the wanted state are skipped, so only real
        // changes are redrawn; the BOOL is turned into bool first.
        if (!control || (control->IsWindowEnabled() != 0) == enable)
            continue;
        control->EnableWindow(enable);
        control->Invalidate();
    }
}

void CAnalogEditFields::ShowSource(CComboBox& combo, const CDmQueryVar& reading)
{
    LONG source = -1;
    // A failed read or an index outside the list selects -1, which leaves nothing chosen.
    if (!reading.GetValue(source) || source < 0 || source >= combo.GetCount())
        source = -1;
    combo.SetCurSel(static_cast<int>(source));
}

void CAnalogEditFields::BindRow(CGuiUpdateDlg& owner, CQvxGuiEditCtrl& work, CQvxGuiEditCtrl& drive,
                                const AnalogEditRow& row)
{
    for (CQvxGuiEditCtrl* edit : {&work, &drive}) {
        const bool working = edit == &work;
        edit->SubclassDlgItem(working ? row.workId : row.driveId, &owner);
        // Listed first: the conversion bindings find the parameter table through the list.
        owner.GetControlList().AddControl(edit, -1);
        edit->SetPollRegister(row.reg, kReadMs, kOneShot);
        if (working) {
            edit->SetWriteRegister(row.reg);
            edit->SetControlName(row.name);
        }
        edit->SetDisplayFormat(row.format, 0);
        edit->BindGlobalParameter(row.conversion, 0, 0);
        edit->BindValueParameter(row.conversion, 1, 0);
        SetColourSet(*edit);
    }
}
