/*
 * Edits when a recording starts and stops: start by button or on a condition of a chosen source,
 * stop by button, on a condition or after a time, plus an optional advanced time in seconds. The
 * source lists are built from the channels page's Sources, so they are rebuilt each time the page
 * becomes active, and a choice is kept as the source's ID rather than its list position. The mode
 * radios are read straight from the buttons on each click or selection change to enable the
 * matching controls. The exchange with the members, with its range checks, runs when the page is
 * left.
 */
#include "scope/windows/ScopeSettingsRecordTriggersPpg.h"

#include "platform/ui/Button.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/PropertySheet.h"
#include "resources/ids/ScopeSettingsIds.h"
#include "scope/windows/ScopeSettingsChannelsPpg.h"

namespace {
// The order sets the combo indices kept in StartCondition and StopCondition: 0 and 1 are edges, 2
// and 3 are levels, as LevelCaption expects.
const char* const kConditions[] = {"Rising Edge", "Falling Edge", "Level Greater Than", "Level Less Than"};

bool Checked(CWnd* page, int id) { return static_cast<CButton*>(page->GetDlgItem(id))->GetCheck() == BST_CHECKED; }

const char* LevelCaption(int condition)
{
    // An edge fires when the signal crosses the value, so its field is a threshold; with no
    // selection GetCurSel gives -1 and the caption is empty.
    if (condition == 0 || condition == 1)
        return "Threshold:";
    return condition == 2 || condition == 3 ? "Level:" : "";
}
}  // namespace

CScopeSettingsRecordTriggersPpg::CScopeSettingsRecordTriggersPpg(CScopeSettingsChannelsPpg& channels)
    : CDialog(IDD_SCOPE_SETTINGS_TRIGGERS), m_channels(channels)
{
}

BOOL CScopeSettingsRecordTriggersPpg::OnInitDialog()
{
    // The start and stop condition lists are filled alike and before CDialog::OnInitDialog, so the
    // loaded indices have items to select.
    for (int id : {IDC_SST_START_ON, IDC_SST_STOP_ON}) {
        auto* combo = static_cast<CComboBox*>(GetDlgItem(id));
        for (const char* text : kConditions)
            combo->AddString(text);
    }
    // Also before the base call, so the source lists already exist; they have no exchange of their
    // own and get their selection from StartSourceID and StopSourceID.
    FillSources();
    CDialog::OnInitDialog();
    EnableControls();
    return TRUE;
}

void CScopeSettingsRecordTriggersPpg::DoDataExchange(CDataExchange* dx)
{
    // The modes are radio groups of their own; DDX_Radio reads the first of each group.
    DDX_Radio(dx, IDC_SST_START_BUTTON, StartMode);
    DDX_Radio(dx, IDC_SST_STOP_BUTTON, StopMode);
    DDX_CBIndex(dx, IDC_SST_START_ON, StartCondition);
    DDX_CBIndex(dx, IDC_SST_STOP_ON, StopCondition);
    DDX_Text(dx, IDC_SST_START_LEVEL, StartLevel);
    DDX_Text(dx, IDC_SST_STOP_LEVEL, StopLevel);
    DDX_Text(dx, IDC_SST_STOP_TIME, StopTime);
    DDV_MinMaxDouble(dx, StopTime, 0.0, kMaxStopTime);
    DDX_Check(dx, IDC_SST_ADVANCED, AdvancedRecording);
    DDX_Text(dx, IDC_SST_ADVANCED_SECS, AdvancedSeconds);
    DDV_MinMaxDouble(dx, AdvancedSeconds, 0.0, kMaxAdvancedSeconds);
    // Only when reading: the chosen sources are taken from the combos' item data after the range
    // checks have passed.
    if (dx->m_bSaveAndValidate)
        ReadChoices();
}

void CScopeSettingsRecordTriggersPpg::FillSources()
{
    const struct {
        int id;
        int chosen;
    } combos[] = {{IDC_SST_START_SOURCE, StartSourceID}, {IDC_SST_STOP_SOURCE, StopSourceID}};
    for (const auto& c : combos) {
        auto* combo = static_cast<CComboBox*>(GetDlgItem(c.id));
        // The list is emptied first because this runs again on each activation and would otherwise
        // repeat every source.
        combo->ResetContent();
        for (CScopeSourceData* source : m_channels.Sources) {
            // Sources turned off on the channels page are not offered.
            if (!source->Enabled)
                continue;
            const int item = combo->AddString(source->GetLabel(0, 1, 1, 0));
            // The index AddString returns is used, so the item data stays with its label wherever
            // the combo places it.
            combo->SetItemData(item, static_cast<DWORD_PTR>(source->SourceID));
            // If the chosen ID is no longer among the enabled sources, nothing is selected and the
            // stored ID is kept by ReadChoices.
            if (source->SourceID == c.chosen)
                combo->SetCurSel(item);
        }
    }
}

void CScopeSettingsRecordTriggersPpg::ReadChoices()
{
    auto chosen = [this](int id, int previous) {
        auto* combo = static_cast<CComboBox*>(GetDlgItem(id));
        const int item = combo->GetCurSel();
        // With no selection the previous ID stays; for example StartSourceID 3 stays 3 when source
        // 3 was disabled and so not listed.
        return item < 0 ? previous : static_cast<int>(combo->GetItemData(item));
    };
    StartSourceID = chosen(IDC_SST_START_SOURCE, StartSourceID);
    StopSourceID = chosen(IDC_SST_STOP_SOURCE, StopSourceID);
}

void CScopeSettingsRecordTriggersPpg::ReadModes()
{
    // Read from the buttons, not the exchange, so the enabling follows a click at once; StartMode
    // is 1 for a level start and 0 otherwise.
    StartMode = Checked(this, IDC_SST_START_LEVEL_MODE) ? 1 : 0;
    // StopMode is 1 for a level stop, 2 for a timed stop and 0 for a button stop.
    StopMode = Checked(this, IDC_SST_STOP_LEVEL_MODE) ? 1 : Checked(this, IDC_SST_STOP_TIME_MODE) ? 2 : 0;
}

void CScopeSettingsRecordTriggersPpg::EnableControls()
{
    // Each call updates StartMode and StopMode first, so the enabling below uses the radios as
    // they now stand.
    ReadModes();
    for (int id : {IDC_SST_START_SOURCE, IDC_SST_START_ON, IDC_SST_START_LEVEL, IDC_SST_START_LEVEL_CAPTION,
                   IDC_SST_START_SOURCE_CAPTION, IDC_SST_START_ON_CAPTION})
        GetDlgItem(id)->EnableWindow(StartMode == 1);
    for (int id : {IDC_SST_STOP_SOURCE, IDC_SST_STOP_ON, IDC_SST_STOP_LEVEL, IDC_SST_STOP_LEVEL_CAPTION,
                   IDC_SST_STOP_SOURCE_CAPTION, IDC_SST_STOP_ON_CAPTION})
        GetDlgItem(id)->EnableWindow(StopMode == 1);
    GetDlgItem(IDC_SST_STOP_TIME)->EnableWindow(StopMode == 2);
    GetDlgItem(IDC_SST_ADVANCED_SECS)->EnableWindow(Checked(this, IDC_SST_ADVANCED));
    // The level captions follow the condition now shown in each combo.
    GetDlgItem(IDC_SST_START_LEVEL_CAPTION)
        ->SetWindowText(LevelCaption(static_cast<CComboBox*>(GetDlgItem(IDC_SST_START_ON))->GetCurSel()));
    GetDlgItem(IDC_SST_STOP_LEVEL_CAPTION)
        ->SetWindowText(LevelCaption(static_cast<CComboBox*>(GetDlgItem(IDC_SST_STOP_ON))->GetCurSel()));
}

BOOL CScopeSettingsRecordTriggersPpg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT code = HIWORD(static_cast<DWORD>(wParam));
    if (code == BN_CLICKED || code == CBN_SELCHANGE) {
        // The base runs first so a click is fully handled before the enabling reads the controls
        // again; its result is passed on.
        const BOOL handled = CDialog::OnCommand(wParam, lParam);
        EnableControls();
        return handled;
    }
    return CDialog::OnCommand(wParam, lParam);
}

BOOL CScopeSettingsRecordTriggersPpg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    switch (header->code) {
    case PSN_SETACTIVE:
        // Rebuilt on each activation because the Sources on the channels page may have been
        // enabled, disabled or changed since the last visit.
        FillSources();
        EnableControls();
        *result = 0;
        return TRUE;
    // A result of 1 keeps the page open when a value fails its check, such as StopTime above
    // kMaxStopTime.
    case PSN_KILLACTIVE: *result = UpdateData(TRUE) ? 0 : 1; return TRUE;
    case PSN_APPLY:
    case PSN_RESET: *result = 0; return TRUE;
    default: return CDialog::OnNotify(wParam, lParam, result);
    }
}
