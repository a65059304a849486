/*
 * Holds the general settings of the oscilloscope sheet (the axis labels and whether they show,
 * sweep or X-Y mode, time format, tail points, plot key, grid and background colour) and exchanges
 * them with the page's controls. The members are put into the controls when the dialog initialises
 * and read back, with a range check on the tail points, when the page is left. The background
 * colour is kept only in its member, set straight from the colour dialog. A change of mode also
 * goes to the channels page, which unassigns all its channels once the user agrees.
 */
#include "scope/windows/ScopeSettingsGeneralPpg.h"

#include "platform/core/MessageBox.h"
#include "platform/ui/Button.h"
#include "platform/ui/ColorDialog.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/PropertySheet.h"
#include "resources/ids/ScopeSettingsIds.h"
#include "scope/windows/ScopeSettingsChannelsPpg.h"

CScopeSettingsGeneralPpg::CScopeSettingsGeneralPpg(CScopeSettingsChannelsPpg& channels)
    : CDialog(IDD_SCOPE_SETTINGS_GENERAL), m_channels(channels)
{
}

BOOL CScopeSettingsGeneralPpg::OnInitDialog()
{
    // The combo boxes get their items before CDialog::OnInitDialog, so the index exchange that
    // loads TimeFormat and ShowGrid has items to select; on an empty combo it would select
    // nothing.
    auto* format = static_cast<CComboBox*>(GetDlgItem(IDC_SSG_TIME_FORMAT));
    for (const char* text : {"Seconds", "Mins:Secs", "Hours:Mins:Secs"})
        format->AddString(text);
    auto* grid = static_cast<CComboBox*>(GetDlgItem(IDC_SSG_GRID));
    for (const char* text : {"Off", "Fine", "Coarse"})
        grid->AddString(text);
    CDialog::OnInitDialog();
    // Runs after the base call so the enabling follows the check boxes and mode just loaded from
    // the members.
    EnableControls();
    return TRUE;
}

void CScopeSettingsGeneralPpg::DoDataExchange(CDataExchange* dx)
{
    DDX_Check(dx, IDC_SSG_SHOW_XLABEL, ShowXLabel);
    DDX_Text(dx, IDC_SSG_XLABEL, XLabel);
    DDX_Check(dx, IDC_SSG_SHOW_YLABEL, ShowYLabel);
    DDX_Text(dx, IDC_SSG_YLABEL, YLabel);
    DDX_Radio(dx, IDC_SSG_SWEEP, ScopeMode);
    DDX_CBIndex(dx, IDC_SSG_TIME_FORMAT, TimeFormat);
    DDX_Text(dx, IDC_SSG_TAIL_POINTS, TailPoints);
    DDV_MinMaxInt(dx, TailPoints, kMinTailPoints, kMaxTailPoints);
    DDX_Check(dx, IDC_SSG_SHOW_KEY, ShowPlotKey);
    DDX_CBIndex(dx, IDC_SSG_GRID, ShowGrid);
}

void CScopeSettingsGeneralPpg::EnableControls()
{
    // The label fields follow the live check state, not ShowXLabel or ShowYLabel, which are only
    // read when the page is left.
    auto checked = [this](int id) { return static_cast<CButton*>(GetDlgItem(id))->GetCheck() == BST_CHECKED; };
    GetDlgItem(IDC_SSG_XLABEL)->EnableWindow(checked(IDC_SSG_SHOW_XLABEL));
    GetDlgItem(IDC_SSG_YLABEL)->EnableWindow(checked(IDC_SSG_SHOW_YLABEL));
    // ScopeMode is kept up to date by OnModeClicked, so the member can be used here; 1 is X-Y
    // mode, the only one with a tail to set.
    GetDlgItem(IDC_SSG_TAIL_POINTS)->EnableWindow(ScopeMode == 1);
    GetDlgItem(IDC_SSG_TAIL_CAPTION)->EnableWindow(ScopeMode == 1);
}

BOOL CScopeSettingsGeneralPpg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(static_cast<DWORD>(wParam)) == BN_CLICKED) {
        switch (LOWORD(static_cast<DWORD>(wParam))) {
        case IDC_SSG_SHOW_XLABEL:
        case IDC_SSG_SHOW_YLABEL: EnableControls(); return TRUE;
        case IDC_SSG_SWEEP: OnModeClicked(0); return TRUE;
        case IDC_SSG_XY: OnModeClicked(1); return TRUE;
        case IDC_SSG_BACKGROUND: OnBackground(); return TRUE;
        default: break;
        }
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CScopeSettingsGeneralPpg::OnModeClicked(int mode)
{
    // Clicking the mode that is already set asks nothing and unassigns nothing.
    if (mode == ScopeMode)
        return;
    if (AfxEngineMessageBox("Changing the scope mode will unassign all channels. Continue?", "Oscilloscope Settings",
                            MB_YESNO | MB_ICONQUESTION) == IDYES) {
        ScopeMode = mode;
        m_channels.ChangeMode(mode);
    }
    // Both radios are set from ScopeMode whatever the answer, so after a No the check returns to
    // the mode that stays.
    static_cast<CButton*>(GetDlgItem(IDC_SSG_SWEEP))->SetCheck(ScopeMode == 0 ? BST_CHECKED : BST_UNCHECKED);
    static_cast<CButton*>(GetDlgItem(IDC_SSG_XY))->SetCheck(ScopeMode == 1 ? BST_CHECKED : BST_UNCHECKED);
    EnableControls();
}

void CScopeSettingsGeneralPpg::OnBackground()
{
    // On cancel BackgroundColour is left as it was.
    CColorDialog dialog(BackgroundColour, 0, this);
    if (dialog.DoModal() == IDOK)
        BackgroundColour = dialog.GetColor();
}

BOOL CScopeSettingsGeneralPpg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header->code == PSN_KILLACTIVE) {
        *result = UpdateData(TRUE) ? 0 : 1;
        return TRUE;
    }
    // These are answered with 0 and nothing is read, so the members hold what the last kill-active
    // exchange took.
    if (header->code == PSN_SETACTIVE || header->code == PSN_APPLY || header->code == PSN_RESET) {
        *result = 0;
        return TRUE;
    }
    return CDialog::OnNotify(wParam, lParam, result);
}
