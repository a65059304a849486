/*
 * A dialog that edits the Min-to-Step limits of each command mode from kPanelVelocity to
 * kPanelPosition, stored in the shared mode list. The constructor loads these from the ini path,
 * and OnInitDialog puts each value into its edit. OnOK first checks that every field reads as a
 * number, then asks CPanelOptionsSettings to check ranges and order, and only then saves each
 * field. The loops rely on those enum values being contiguous.
 */
#include "setup/io/windows/QvxCPanelOptionsDlg.h"

#include "framework/GuiUpdateDlg.h"
#include "framework/NumberField.h"
#include "setup/io/PanelOptionsModeList.h"
#include "setup/io/PanelOptionsSettings.h"

CQvxCPanelOptionsDlg::CQvxCPanelOptionsDlg(CPanelOptionsModeList* modes, CGuiUpdateDlg* parent, const char* iniPath)
    : CQvxUpdateChildDlg(IDD, parent), m_modes(modes), m_iniPath(iniPath)
{
    CPanelOptionsSettings::Load(*m_modes, m_iniPath);
}

BOOL CQvxCPanelOptionsDlg::OnInitDialog()
{
    CQvxUpdateChildDlg::OnInitDialog();
    for (int entry = kPanelVelocity; entry <= kPanelPosition; ++entry)
        for (int which = kPanelMin; which <= kPanelStep; ++which) {
            const CPanelOption& option = m_modes->GetMode(entry)->Option(which);
            CWnd* edit = GetDlgItem(option.EditId());
            edit->EnableWindow(TRUE);
            edit->SetWindowText(CPanelOptionsSettings::ShowText(option));
            edit->ShowWindow(SW_SHOW);
        }
    return TRUE;
}

// Without an owner dialog the message is dropped.
void CQvxCPanelOptionsDlg::Tell(const CString& message)
{
    if (CGuiUpdateDlg* owner = GetOwnerDlg())
        owner->CGuiUpdateItem::MessageBox(message, MB_OK, 0, IDOK);
}

bool CQvxCPanelOptionsDlg::EveryFieldIsANumber()
{
    // Reading stops at the first field that is no number; CNumberField reports it through Tell.
    const CNumberField reader([this](const CString& message) { Tell(message); });
    for (int entry = kPanelVelocity; entry <= kPanelPosition; ++entry)
        for (int which = kPanelMin; which <= kPanelStep; ++which) {
            double value = 0;
            const CPanelOption& option = m_modes->GetMode(entry)->Option(which);
            if (!reader.Read(this, option.EditId(), CPanelOptionsSettings::FieldName(entry, which), value,
                             CNumberField::kNothingKept))
                return false;
        }
    return true;
}

int CQvxCPanelOptionsDlg::Validate()
{
    // A slip of the keyboard is refused in its own field first, the focus put back there.
    if (!EveryFieldIsANumber())
        return 0;
    CString message;
    const auto textOf = [this](const CPanelOption& option) {
        CString text;
        GetDlgItemText(option.EditId(), text);
        return text;
    };
    if (CPanelOptionsSettings::Validate(*m_modes, textOf, message))
        return 1;
    Tell(message);
    return 0;
}

// Each field's text is passed to SaveOption. m_changed becomes 1 when any save reports a change
// and is never reset here.
void CQvxCPanelOptionsDlg::Save()
{
    for (int entry = kPanelVelocity; entry <= kPanelPosition; ++entry)
        for (int which = kPanelMin; which <= kPanelStep; ++which) {
            CPanelOption& option = m_modes->GetMode(entry)->Option(which);
            CString text;
            GetDlgItemText(option.EditId(), text);
            if (CPanelOptionsSettings::SaveOption(option, text, m_iniPath))
                m_changed = 1;
        }
}

void CQvxCPanelOptionsDlg::OnOK()
{
    if (!Validate())
        return;
    Save();
    // The base OnOK runs only after a successful validation and save.
    CQvxUpdateChildDlg::OnOK();
}
