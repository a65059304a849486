/*
 * A modal dialog that edits a copy of one watch, m_watch, in three modes: adding, editing one
 * watch, or editing several at once. OnInitDialog fills the controls from m_watch, setting
 * m_filling meanwhile. OnOK reads the period and the set value, checks the query except in
 * edit-many mode, then writes the drive, display form and padding back and closes. The caller
 * reads its results from the public fields m_watch, m_periodMs, m_setValueChecked and
 * m_expressions. In edit-many mode the query and description are blank and disabled, and a blank
 * period leaves m_periodMs at 0.
 */
#include "setup/io/windows/SetupRegisterWatchDlg.h"

#include <cctype>
#include <cmath>

#include "framework/NumberField.h"
#include "platform/ui/Button.h"
#include "platform/ui/ColorDialog.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/MsgBox.h"
#include "setup/io/WatchQueryCheck.h"

BEGIN_MESSAGE_MAP(CSetupRegisterWatchDlg, CDialog)
    ON_BN_CLICKED(IDC_WATCH_SIGNED, &CSetupRegisterWatchDlg::OnDisplayAsClicked)
    ON_BN_CLICKED(IDC_WATCH_UNSIGNED, &CSetupRegisterWatchDlg::OnDisplayAsClicked)
    ON_BN_CLICKED(IDC_WATCH_HEX, &CSetupRegisterWatchDlg::OnDisplayAsClicked)
    ON_BN_CLICKED(IDC_WATCH_BINARY, &CSetupRegisterWatchDlg::OnDisplayAsClicked)
    ON_BN_CLICKED(IDC_WATCH_HIGH_BITS, &CSetupRegisterWatchDlg::OnDisplayAsClicked)
    ON_EN_KILLFOCUS(IDC_WATCH_QUERY, &CSetupRegisterWatchDlg::OnQueryKillFocus)
    ON_BN_CLICKED(IDC_WATCH_SET_VALUE, &CSetupRegisterWatchDlg::OnSetValueClicked)
    ON_EN_CHANGE(IDC_WATCH_SET_VALUE_TEXT, &CSetupRegisterWatchDlg::OnSetValueEdited)
    ON_BN_CLICKED(IDC_WATCH_ROW_COLOUR, &CSetupRegisterWatchDlg::OnRowColour)
    ON_BN_CLICKED(IDC_WATCH_TEXT_COLOUR, &CSetupRegisterWatchDlg::OnTextColour)
END_MESSAGE_MAP()

namespace {
// The radio buttons in the order of the display forms 0 to 4.
const int kDisplayIds[] = {IDC_WATCH_SIGNED, IDC_WATCH_UNSIGNED, IDC_WATCH_HEX, IDC_WATCH_BINARY,
                           IDC_WATCH_HIGH_BITS};

// The drive command's own "$" form of a value, whole: "$1F".
bool IsDollarHex(const CString& text)
{
    // Accepts '$' followed by 1 to 8 hex digits, so at most 32 bits: "$1F" passes, while "$"
    // alone, "$1G" and "$123456789" fail.
    if (text.GetLength() < 2 || text.GetLength() > 9 || text[0] != '$')
        return false;
    for (int i = 1; i < text.GetLength(); ++i)
        if (!std::isxdigit(static_cast<unsigned char>(text[i])))
            return false;
    return true;
}
}  // namespace

CSetupRegisterWatchDlg::CSetupRegisterWatchDlg(const CWatchRegisterItem& watch, Mode mode,
                                               const std::vector<CAmplifierData>& drives, CWnd* parent)
    : CDialog(IDD, parent), m_watch(watch), m_mode(mode), m_drives(drives)
{
}

BOOL CSetupRegisterWatchDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // While m_filling is 1, OnSetValueEdited does not tick "Set value" for text that the code
    // itself puts into the value field.
    m_filling = 1;
    auto* drives = static_cast<CComboBox*>(GetDlgItem(IDC_WATCH_DRIVE));
    int selected = 0;
    // Each row's item data holds the drive's address. The row whose address matches
    // m_watch.m_drive is preselected, and the first row is chosen when none matches.
    for (const CAmplifierData& drive : m_drives) {
        const int row = drives->AddString(drive.m_name);
        drives->SetItemData(row, static_cast<DWORD_PTR>(drive.m_address));
        if (drive.m_address == m_watch.m_drive)
            selected = row;
    }
    // With no drives nothing is selected, and OnOK then stores -1 as the drive.
    drives->SetCurSel(m_drives.empty() ? -1 : selected);
    auto* padding = static_cast<CComboBox*>(GetDlgItem(IDC_WATCH_PADDING));
    for (const char* text : {"8-bit", "16-bit", "32-bit"})
        padding->AddString(text);
    // A padding index outside 0 to 2 falls back to 2, the 32-bit entry.
    padding->SetCurSel(m_watch.m_padAs >= 0 && m_watch.m_padAs <= 2 ? m_watch.m_padAs : 2);
    const bool many = m_mode == kEditMany;
    // The cast gives both branches of the conditional the type const char*. Several edited watches
    // share no single query or description to show.
    SetDlgItemText(IDC_WATCH_QUERY, many ? "" : static_cast<const char*>(m_watch.m_queryExpression));
    SetDlgItemText(IDC_WATCH_DESCRIPTION, many ? "" : static_cast<const char*>(m_watch.m_description));
    GetDlgItem(IDC_WATCH_QUERY)->EnableWindow(!many);
    GetDlgItem(IDC_WATCH_DESCRIPTION)->EnableWindow(!many);
    CString period;
    if (!many)
        period.Format("%d", static_cast<int>(std::trunc(m_watch.m_updateSecs * 1000.0 + 1e-9)));
    SetDlgItemText(IDC_WATCH_PERIOD, period);
    CheckRadioButton(IDC_WATCH_SIGNED, IDC_WATCH_HEX,
                     kDisplayIds[m_watch.m_displayAs >= 0 && m_watch.m_displayAs <= 4 ? m_watch.m_displayAs : 0]);
    // Set value is offered only for existing watches, never while adding.
    GetDlgItem(IDC_WATCH_SET_VALUE)->EnableWindow(m_mode != kAdd);
    GetDlgItem(IDC_WATCH_SET_VALUE_TEXT)->EnableWindow(m_mode != kAdd);
    EnablePadding();
    m_filling = 0;
    return TRUE;
}

int CSetupRegisterWatchDlg::SelectedDisplayAs() const
{
    // Returns the first checked radio button of the five, or form 0 when none is checked.
    for (int form = 0; form < 5; ++form)
        if (IsDlgButtonChecked(kDisplayIds[form]))
            return form;
    return 0;
}

void CSetupRegisterWatchDlg::EnablePadding()
{
    const int form = SelectedDisplayAs();
    // Padding applies only to the hex and binary forms, so it is disabled for the others.
    GetDlgItem(IDC_WATCH_PADDING)->EnableWindow(form == kWatchHex || form == kWatchBinary);
}

void CSetupRegisterWatchDlg::OnDisplayAsClicked() { EnablePadding(); }

void CSetupRegisterWatchDlg::OnQueryKillFocus()
{
    CString description;
    GetDlgItemText(IDC_WATCH_DESCRIPTION, description);
    // A description the user typed is kept; only an empty one is filled with the query text.
    if (!description.IsEmpty())
        return;
    CString query;
    GetDlgItemText(IDC_WATCH_QUERY, query);
    SetDlgItemText(IDC_WATCH_DESCRIPTION, query);
}

void CSetupRegisterWatchDlg::OnSetValueClicked()
{
    CString text;
    GetDlgItemText(IDC_WATCH_SET_VALUE_TEXT, text);
    // Ticking the box with an empty value field puts "0" in it, so the checked box always has
    // something to send.
    if (IsDlgButtonChecked(IDC_WATCH_SET_VALUE) && text.IsEmpty()) {
        m_filling = 1;
        SetDlgItemText(IDC_WATCH_SET_VALUE_TEXT, "0");
        m_filling = 0;
    }
}

void CSetupRegisterWatchDlg::OnSetValueEdited()
{
    if (!m_filling)
        CheckDlgButton(IDC_WATCH_SET_VALUE, BST_CHECKED);
}

// A cancelled choice gives -1: the watches keep their colours.
void CSetupRegisterWatchDlg::OnRowColour()
{
    CColorDialog dialog(RGB(255, 255, 255), 0, this);
    m_watch.m_rowColour = dialog.DoModal() == IDOK ? static_cast<int>(dialog.GetColor()) : -1;
}

void CSetupRegisterWatchDlg::OnTextColour()
{
    CColorDialog dialog(RGB(0, 0, 0), 0, this);
    m_watch.m_textColour = dialog.DoModal() == IDOK ? static_cast<int>(dialog.GetColor()) : -1;
}

void CSetupRegisterWatchDlg::Tell(const char* text) { AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION); }

int CSetupRegisterWatchDlg::ReadPeriod()
{
    CString text;
    GetDlgItemText(IDC_WATCH_PERIOD, text);
    text.Trim();
    // In edit-many mode a blank period means that each watch keeps its own.
    if (m_mode == kEditMany && text.IsEmpty()) {
        m_periodMs = 0;
        return 1;
    }
    long long ms = 0;
    // ReadInteger shows its own message through Tell when the text is not a whole number.
    if (!Reader().ReadInteger(this, IDC_WATCH_PERIOD, "Update period (ms)", ms, CNumberField::kNothingKept))
        return 0;
    // Accepted range is 1 to 99999 ms: 0, 100000 and any negative number are refused and the
    // dialog stays open.
    if (ms < 1 || ms > 99999) {
        Tell("Please enter a value between 1 and 99999.");
        return 0;
    }
    m_periodMs = static_cast<int>(ms);
    return 1;
}

// The value is written after the register's name: read by its leading digits, a slip such as
// "53s0" would go on to name a second register and write it.
int CSetupRegisterWatchDlg::ReadSetValue()
{
    m_setValueChecked = IsDlgButtonChecked(IDC_WATCH_SET_VALUE) ? 1 : 0;
    if (!m_setValueChecked)
        return 1;
    CString text;
    GetDlgItemText(IDC_WATCH_SET_VALUE_TEXT, text);
    text.Trim();
    // The '$' form is kept as typed, with a leading space: "$1F" becomes " $1F". A decimal value
    // is written the same way, so "-5" becomes " -5".
    if (IsDollarHex(text)) {
        m_watch.m_setValue = " " + text;
        return 1;
    }
    long long value = 0;
    if (!Reader().ReadInteger(this, IDC_WATCH_SET_VALUE_TEXT, "Set value", value))
        return 0;
    m_watch.m_setValue.Format(" %lld", value);
    return 1;
}

CNumberField CSetupRegisterWatchDlg::Reader()
{
    return CNumberField([this](const CString& message) { Tell(message); });
}

void CSetupRegisterWatchDlg::OnOK()
{
    // The period is read first, then the set value. The first failure returns with the dialog
    // still open, and m_periodMs or m_setValue may already have been updated.
    if (!ReadPeriod() || !ReadSetValue())
        return;
    CString query;
    CString description;
    GetDlgItemText(IDC_WATCH_QUERY, query);
    GetDlgItemText(IDC_WATCH_DESCRIPTION, description);
    if (m_mode != kEditMany) {
        CString error;
        // The second argument is true only when adding; the check fills m_expressions for the
        // caller. On failure, focus goes back to the query field.
        if (!CWatchQueryCheck::Check(query, m_mode == kAdd, m_expressions, error)) {
            Tell(error);
            GotoDlgCtrl(GetDlgItem(IDC_WATCH_QUERY));
            return;
        }
        m_watch.m_queryExpression = query;
        m_watch.m_description = description.IsEmpty() ? query : description;
    }
    // m_periodMs is 0 only when a blank period was given in edit-many mode, and then the watch's
    // period is left unchanged.
    if (m_periodMs > 0)
        m_watch.m_updateSecs = m_periodMs / 1000.0;
    auto* drives = static_cast<CComboBox*>(GetDlgItem(IDC_WATCH_DRIVE));
    const int row = drives->GetCurSel();
    m_watch.m_drive = row < 0 ? -1 : static_cast<int>(drives->GetItemData(row));
    m_watch.m_displayAs = SelectedDisplayAs();
    // The padding combo's selection is stored even when the combo is disabled for the chosen
    // display form.
    m_watch.m_padAs = static_cast<CComboBox*>(GetDlgItem(IDC_WATCH_PADDING))->GetCurSel();
    EndDialog(IDOK);
}
