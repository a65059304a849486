/*
 * Edits the sheet's copies of the traces and sources: a checkbox list of channels, a drive combo,
 * a signal combo filled from per-drive catalogues read in the background, and fields for command,
 * description, update time, scale and offset. Selecting a row writes the previous channel back
 * with WriteBack and fills the controls for the new one with LoadChannel; EditX chooses whether
 * the X or the Y source is edited. m_loading is raised while controls are filled by code, so the
 * change notifications this causes are ignored. Each drive carries at most kMaxQueriesPerDrive
 * sources of checked channels, enforced when checking a channel and when choosing a drive.
 * Catalogue arrivals and the give-up timer both lead to OnCataloguesChanged.
 */
#include "scope/windows/ScopeSettingsChannelsPpg.h"

#include <algorithm>
#include <climits>

#include "comm/link/CommAppServices.h"
#include "framework/NumberField.h"
#include "platform/core/TypedNumber.h"
#include "platform/core/MessageBox.h"
#include "platform/ui/Button.h"
#include "platform/ui/ColorDialog.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/PropertySheet.h"
#include "resources/ids/ScopeSettingsIds.h"
#include "scope/ScopeDriveServices.h"
#include "scope/ScopeSampler.h"
#include "scope/ScopeSourceCatalogue.h"

namespace {
// The list order is not the code order, so the type combo stores each code as item data and
// selection goes by that data, never by position.
const struct {
    const char* name;
    int code;
} kTypes[] = {{"Current", 1}, {"Velocity", 2}, {"Volts", 3}, {"Degrees", 4},
              {"Percent", 5}, {"Raw", 0},      {"Primary", 6}};

// Text colour that marks a drive unable to take another source.
constexpr COLORREF kGreyedDrive = RGB(196, 196, 196);
// Posted by the catalogue callback so the arrival is handled in this page's message loop.
constexpr UINT WM_SCOPE_TYPE_ARRIVED = WM_USER + 612;
constexpr UINT_PTR kGiveUpTimer = 1;

// Clears the selection, then selects the last item whose data matches; when nothing matches,
// nothing is selected.
void SelectByData(CComboBox* combo, int data)
{
    combo->SetCurSel(-1);
    for (int i = 0; i < combo->GetCount(); ++i)
        if (static_cast<int>(combo->GetItemData(i)) == data)
            combo->SetCurSel(i);
}
}  // namespace

CScopeSettingsChannelsPpg::CScopeSettingsChannelsPpg(CScopeDriveServices& services)
    : CDialog(IDD_SCOPE_SETTINGS_CHANNELS),
      m_services(services),
      m_catalogues(services, [this]() { PostMessage(WM_SCOPE_TYPE_ARRIVED); })
{
}

CListCtrl* CScopeSettingsChannelsPpg::List() { return static_cast<CListCtrl*>(GetDlgItem(IDC_SSC_LIST)); }
CComboBox* CScopeSettingsChannelsPpg::Combo(int id) { return static_cast<CComboBox*>(GetDlgItem(id)); }

BOOL CScopeSettingsChannelsPpg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_driveCombo.SubclassDlgItem(IDC_SSC_DRIVE, this);
    m_driveCombo.ResetColumnWidths();
    // Inserting rows and filling combos below raises notifications that the handlers must ignore.
    m_loading = 1;
    CListCtrl* list = List();
    list->SetExtendedStyle(LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    const int colourWidth = 45;  // five capital Ms
    // The channel names take what the colours leave, so both columns show without a scroll bar.
    CRect client;
    list->GetClientRect(&client);
    // For example, a client width of 200 gives the channel column 155 and the colour column 45; a
    // very narrow list still gets 40.
    list->InsertColumn(0, "Channel", LVCFMT_LEFT, std::max(40, static_cast<int>(client.Width()) - colourWidth));
    list->InsertColumn(1, "Color", LVCFMT_LEFT, colourWidth);
    for (int i = 0; i < CScopeTraceDataArray::kTraceCount; ++i) {
        CString text;
        text.Format("Channel %d", i + 1);
        list->InsertItem(i, text);
    }
    FillDrives();
    for (const auto& type : kTypes) {
        const int item = Combo(IDC_SSC_TYPE)->AddString(type.name);
        Combo(IDC_SSC_TYPE)->SetItemData(item, static_cast<DWORD_PTR>(type.code));
    }
    for (const char* width : {"Thin", "Med", "Fat"})
        Combo(IDC_SSC_WIDTH)->AddString(width);
    // The Y source is edited by default.
    static_cast<CButton*>(GetDlgItem(IDC_SSC_Y))->SetCheck(BST_CHECKED);
    m_loading = 0;
    // Acts only if a mode change was flagged while the page had no window.
    ApplyModeChange();
    ShowChecks();
    EnableControls();
    return TRUE;
}

void CScopeSettingsChannelsPpg::FillDrives()
{
    // The drive list is built once from the app's services; if those are absent, Drives stays
    // empty and the combo has no items.
    if (Drives.empty())
        if (CCommAppServices* app = CCommAppServices::Get()) {
            CList<CDriveAssignment> drives;
            app->BuildScopeDriveList(drives);
            for (POSITION pos = drives.GetHeadPosition(); pos;)
                Drives.push_back(drives.GetNext(pos));
        }
    m_driveCombo.ResetContent();
    for (const CDriveAssignment& drive : Drives)
        AddDrive(drive.m_name, drive.m_address);
}

int CScopeSettingsChannelsPpg::AddDrive(const CString& name, int address)
{
    const int item = m_driveCombo.AddString(name);
    // Each item's record keeps the drive address, which SelectDrive, ChosenDrive and
    // GreyUnusableDrives read back.
    if (COMBOSUPERITEM* record = m_driveCombo.GetItemRecord(item))
        record->dwItemData = static_cast<DWORD_PTR>(address);
    return item;
}

void CScopeSettingsChannelsPpg::SelectDrive(int address)
{
    // Same search as SelectByData but on item records: the last match wins and no match leaves
    // nothing selected.
    m_driveCombo.SetCurSel(-1);
    for (int i = 0; i < m_driveCombo.GetCount(); ++i)
        if (const COMBOSUPERITEM* record = m_driveCombo.GetItemRecord(i))
            if (static_cast<int>(record->dwItemData) == address)
                m_driveCombo.SetCurSel(i);
}

bool CScopeSettingsChannelsPpg::IsDriveItemGreyed(int item)
{
    const COMBOSUPERITEM* record = m_driveCombo.GetItemRecord(item);
    return record && record->crTextColor == kGreyedDrive;
}

void CScopeSettingsChannelsPpg::GreyUnusableDrives()
{
    const CScopeSourceData* source = EditedSource();
    for (int i = 0; i < m_driveCombo.GetCount(); ++i)
        if (COMBOSUPERITEM* record = m_driveCombo.GetItemRecord(i)) {
            const int address = static_cast<int>(record->dwItemData);
            // The drive the edited source already uses is never greyed for its own use of a slot.
            const bool usable = (source && source->AmpAddr == address) || DriveUsable(address);
            record->crTextColor = usable ? 0 : kGreyedDrive;
        }
    m_driveCombo.Invalidate();
}

// An address missing from Drives shows as "@" followed by the number, e.g. 5 gives "@5".
CString CScopeSettingsChannelsPpg::DriveName(int address) const
{
    for (const CDriveAssignment& drive : Drives)
        if (drive.m_address == address)
            return drive.m_name;
    CString name;
    name.Format("@%d", address);
    return name;
}

const CScopeSourceQueryDataList& CScopeSettingsChannelsPpg::CatalogueOf(int address)
{
    const CScopeSourceQueryDataList& catalogue = m_catalogues.Of(address);
    // While the drive is still being read, the give-up timer is armed for the next deadline;
    // setting the same timer id again replaces the earlier one.
    if (Reading(address))
        SetTimer(kGiveUpTimer, m_catalogues.MsToNextGiveUp(), nullptr);
    return catalogue;
}

void CScopeSettingsChannelsPpg::OnCataloguesChanged()
{
    // Refresh gives the addresses whose reading ended; the timer is re-armed for the next
    // deadline, or killed when none is left.
    const std::vector<int> ended = m_catalogues.Refresh();
    if (const DWORD ms = m_catalogues.MsToNextGiveUp())
        SetTimer(kGiveUpTimer, ms, nullptr);
    else
        KillTimer(kGiveUpTimer);
    CScopeSourceData* source = EditedSource();
    // The signal combo is refilled only when the edited source's drive is among those that
    // finished.
    if (!source || std::find(ended.begin(), ended.end(), source->AmpAddr) == ended.end())
        return;
    m_loading = 1;
    FillRegisters(source->AmpAddr);
    // Now that the names are listed, the stored signal index shows again.
    Combo(IDC_SSC_REGISTER)->SetCurSel(source->QvxSourceIndex);
    m_loading = 0;
}

LRESULT CScopeSettingsChannelsPpg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // An arrival and the give-up timer lead to the same refresh.
    if (message == WM_SCOPE_TYPE_ARRIVED || (message == WM_TIMER && wParam == kGiveUpTimer)) {
        OnCataloguesChanged();
        return 0;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

void CScopeSettingsChannelsPpg::ChangeMode(int xyMode)
{
    // Clearing the sources and traces here means every channel must be assigned again in the new
    // mode.
    XYMode = xyMode;
    // A new plot mode starts with every channel unassigned, whether or not this page is shown again.
    Sources.RemoveAllSources();
    for (int i = 0; i < Traces.GetSize(); ++i) {
        Traces[i].XSourceID = -1;
        Traces[i].YSourceID = -1;
        Traces[i].Enabled = 0;
    }
    // Outside XY mode only the Y source can be edited.
    if (!XYMode)
        EditX = 0;
    ModeChanged = 1;
    // Without a window, ModeChanged stays set and the controls catch up in OnInitDialog or on
    // PSN_SETACTIVE.
    if (GetSafeHwnd())
        ApplyModeChange();
}

void CScopeSettingsChannelsPpg::ApplyModeChange()
{
    if (!ModeChanged)
        return;
    // The X/Y buttons are reset only for non-XY mode, matching the EditX reset in ChangeMode.
    if (!XYMode) {
        static_cast<CButton*>(GetDlgItem(IDC_SSC_Y))->SetCheck(BST_CHECKED);
        static_cast<CButton*>(GetDlgItem(IDC_SSC_X))->SetCheck(BST_UNCHECKED);
    }
    ModeChanged = 0;
    ShowChecks();
    LoadChannel();
}

void CScopeSettingsChannelsPpg::ShowChecks()
{
    m_loading = 1;
    // SetCheck raises LVN_ITEMCHANGED; with m_loading set, OnChannelChecked ignores it.
    for (int i = 0; i < Traces.GetSize(); ++i)
        List()->SetCheck(i, Traces[i].Enabled ? TRUE : FALSE);
    m_loading = 0;
}

CScopeSourceData* CScopeSettingsChannelsPpg::EditedSource()
{
    // Null when no channel is selected or the chosen X or Y id finds no source.
    if (m_channel < 0)
        return nullptr;
    const CScopeTraceData& trace = Traces[m_channel];
    return Sources.FindById(EditX ? trace.XSourceID : trace.YSourceID, 0);
}

void CScopeSettingsChannelsPpg::SelectChannel(int channel)
{
    m_channel = channel;
    // The selection notification this raises sees m_channel already equal to the row, so it does
    // not write back or reload a second time.
    List()->SetItemState(channel, LVIS_SELECTED, LVIS_SELECTED);
    LoadChannel();
}

void CScopeSettingsChannelsPpg::LoadChannel()
{
    m_loading = 1;
    CScopeSourceData* source = EditedSource();
    if (source) {
        SelectDrive(source->AmpAddr);
        // A drive absent from the combo, such as one assigned earlier but missing from Drives, is
        // added under its name or "@address" so the choice still shows.
        if (m_driveCombo.GetCurSel() < 0 && source->AmpAddr >= 0)
            m_driveCombo.SetCurSel(AddDrive(DriveName(source->AmpAddr), source->AmpAddr));
        FillRegisters(source->AmpAddr);
        // Until the drive's signals are read, a signal chosen before shows as none.
        const bool unread = Reading(source->AmpAddr) && source->QvxSourceIndex > 0;
        Combo(IDC_SSC_REGISTER)->SetCurSel(unread ? -1 : source->QvxSourceIndex);
        SelectByData(Combo(IDC_SSC_TYPE), source->UnitsCode);
        SetDlgItemText(IDC_SSC_COMMAND, source->Command);
        SetDlgItemText(IDC_SSC_DESCRIPTION, source->Description);
        CString text;
        text.Format("%d", source->MinUpdateMs);
        SetDlgItemText(IDC_SSC_MIN_UPDATE, text);
        text.Format("%g", source->Scale);
        SetDlgItemText(IDC_SSC_SCALE, text);
        text.Format("%g", source->Offset);
        SetDlgItemText(IDC_SSC_OFFSET, text);
    } else {
        m_driveCombo.SetCurSel(-1);
        Combo(IDC_SSC_REGISTER)->ResetContent();
        Combo(IDC_SSC_TYPE)->SetCurSel(-1);
        for (int id : {IDC_SSC_COMMAND, IDC_SSC_DESCRIPTION, IDC_SSC_MIN_UPDATE, IDC_SSC_SCALE, IDC_SSC_OFFSET})
            SetDlgItemText(id, "");
    }
    // The width combo follows the trace even when it has no source.
    Combo(IDC_SSC_WIDTH)->SetCurSel(m_channel >= 0 ? Traces[m_channel].WidthIndex : -1);
    m_loading = 0;
    // Greying runs after loading, since which drive counts as usable depends on the edited source.
    GreyUnusableDrives();
    EnableControls();
}

void CScopeSettingsChannelsPpg::FillRegisters(int address)
{
    // Index 0 is always Custom and catalogue entry n sits at index n + 1, which is how
    // QvxSourceIndex maps to the catalogue; a negative address leaves only Custom.
    CComboBox* combo = Combo(IDC_SSC_REGISTER);
    combo->ResetContent();
    combo->AddString("Custom");
    if (address < 0)
        return;
    const CScopeSourceQueryDataList& catalogue = CatalogueOf(address);
    for (POSITION pos = catalogue.GetHeadPosition(); pos;)
        combo->AddString(catalogue.GetNext(pos).m_name);
    // The reading line comes last, after every real signal, so its index matches no catalogue
    // entry.
    if (Reading(address))
        combo->AddString(kReadingSignals);
}

void CScopeSettingsChannelsPpg::EnableControls()
{
    // Channel controls need a selected row, source fields need a source, and the X button also
    // needs XY mode.
    const bool channel = m_channel >= 0;
    const bool source = EditedSource() != nullptr;
    for (int id : {IDC_SSC_DRIVE, IDC_SSC_Y, IDC_SSC_SET_COLOR, IDC_SSC_WIDTH, IDC_SSC_UNASSIGN})
        GetDlgItem(id)->EnableWindow(channel);
    GetDlgItem(IDC_SSC_X)->EnableWindow(channel && XYMode);
    for (int id : {IDC_SSC_REGISTER, IDC_SSC_TYPE, IDC_SSC_COMMAND, IDC_SSC_DESCRIPTION, IDC_SSC_MIN_UPDATE,
                   IDC_SSC_SCALE, IDC_SSC_OFFSET, IDC_SSC_RESET})
        GetDlgItem(id)->EnableWindow(source);
}

int CScopeSettingsChannelsPpg::ChosenDrive()
{
    // Gives -1 when the current selection has no record.
    const COMBOSUPERITEM* record = m_driveCombo.GetItemRecord(m_driveCombo.GetCurSel());
    return record ? static_cast<int>(record->dwItemData) : -1;
}

int CScopeSettingsChannelsPpg::CheckedChannelsOfDrive(int address, int exceptChannel)
{
    // Counts both sources of each checked channel other than exceptChannel, so an XY channel with
    // both sources on one drive uses two slots.
    int count = 0;
    for (int i = 0; i < Traces.GetSize(); ++i) {
        if (i == exceptChannel || !Traces[i].Enabled)
            continue;
        for (int id : {Traces[i].YSourceID, Traces[i].XSourceID})
            if (CScopeSourceData* source = Sources.FindById(id, 0))
                if (source->AmpAddr == address)
                    ++count;
    }
    return count;
}

bool CScopeSettingsChannelsPpg::DriveUsable(int address)
{
    // A drive is usable when connected and the other checked channels use fewer than
    // kMaxQueriesPerDrive of its slots; for example, with a limit of 4, three used slots still
    // leave room.
    if (!m_services.IsDriveConnected(address))
        return false;
    return CheckedChannelsOfDrive(address, m_channel) < CScopeSampler::kMaxQueriesPerDrive;
}

void CScopeSettingsChannelsPpg::OnDriveChosen()
{
    if (m_loading || m_channel < 0)
        return;
    const int address = ChosenDrive();
    CScopeSourceData* source = EditedSource();
    // The check is skipped when the drive is unchanged or no drive is chosen.
    if (address >= 0 && !(source && source->AmpAddr == address) && !DriveUsable(address)) {
        CString text;
        text.Format("Drive \"%s\" has no available scope channels.  Either uncheck or unassign a channel for this "
                    "drive.",
                    DriveName(address).GetString());
        AfxEngineMessageBox(text, "Oscilloscope Settings", MB_OK | MB_ICONEXCLAMATION);
        LoadChannel();
        return;
    }
    // A channel without a source gets a new one with the remembered custom values, linked as its X
    // or Y source, checked and given its default colour.
    if (!source) {
        source = Sources.AddNew();
        source->Enabled = 1;
        source->AmpAddr = address;
        source->IsXChannel = EditX;
        source->Command = CustomCommand;
        source->Description = CustomDescription;
        source->MinUpdateMs = CustomMinUpdateMs;
        source->UnitsCode = 0;
        CScopeTraceData& trace = Traces[m_channel];
        (EditX ? trace.XSourceID : trace.YSourceID) = source->SourceID;
        trace.Enabled = 1;
        trace.Color = CScopeTraceDataArray::DefaultColor(m_channel);
        ShowChecks();
    } else {
        source->AmpAddr = address;
        // A new drive resets the signal to Custom, since the old index pointed into the previous
        // drive's catalogue.
        source->QvxSourceIndex = 0;
    }
    LoadChannel();
}

bool CScopeSettingsChannelsPpg::RegisterInUse(int address, int index)
{
    for (int i = 0; i < Traces.GetSize(); ++i) {
        // Checked and unchecked channels alike count, but the edited source itself never
        // conflicts.
        for (int id : {Traces[i].YSourceID, Traces[i].XSourceID}) {
            CScopeSourceData* source = Sources.FindById(id, 0);
            if (source && source != EditedSource() && source->AmpAddr == address && source->QvxSourceIndex == index)
                return true;
        }
    }
    return false;
}

void CScopeSettingsChannelsPpg::OnRegisterChosen()
{
    CScopeSourceData* source = EditedSource();
    if (m_loading || !source)
        return;
    const int index = Combo(IDC_SSC_REGISTER)->GetCurSel();
    // Index 0 is Custom and -1 means no choice; both take the custom path below.
    if (index > 0) {
        const CScopeSourceQueryDataList& catalogue = CatalogueOf(source->AmpAddr);
        POSITION pos = catalogue.FindIndex(index - 1);
        if (!pos) {
            LoadChannel();  // the "reading" line is no signal
            return;
        }
        const CScopeSourceQueryDataItem& item = catalogue.GetAt(pos);
        if (RegisterInUse(source->AmpAddr, index)) {
            CString text;
            text.Format("Channel source \"%s:%s\" is currently being used by another channel.  Please select another.",
                        DriveName(source->AmpAddr).GetString(), item.m_name.GetString());
            AfxEngineMessageBox(text, "Oscilloscope Settings", MB_OK | MB_ICONEXCLAMATION);
            LoadChannel();
            return;
        }
        source->QvxSourceIndex = index;
        // Choosing a catalogue signal fills the type, command, description and update time from
        // the catalogue.
        source->UnitsCode = static_cast<signed char>(item.m_unitsCode);
        source->Command = item.m_command;
        source->Description = item.m_name;
        source->MinUpdateMs = item.m_updateMs;
    } else {
        source->QvxSourceIndex = 0;
        source->Command = CustomCommand;
        source->Description = CustomDescription;
        source->MinUpdateMs = CustomMinUpdateMs;
    }
    LoadChannel();
}

bool CScopeSettingsChannelsPpg::WriteBack(int told)
{
    // Returns true when there is nothing to save: while loading or with no channel selected.
    if (m_loading || m_channel < 0)
        return true;
    CScopeTraceData& trace = Traces[m_channel];
    trace.WidthIndex = Combo(IDC_SSC_WIDTH)->GetCurSel();
    CScopeSourceData* source = EditedSource();
    if (!source)
        return true;
    // The source's Enabled follows the row's checkbox.
    source->Enabled = static_cast<BYTE>(List()->GetCheck(m_channel) ? 1 : 0);
    source->AmpAddr = ChosenDrive();
    const int chosen = Combo(IDC_SSC_REGISTER)->GetCurSel();
    // A signal chosen before keeps its place while the drive's signals are still being read.
    if (chosen == 0 || !Reading(source->AmpAddr))
        source->QvxSourceIndex = std::max(0, chosen);
    const int type = Combo(IDC_SSC_TYPE)->GetCurSel();
    // No type chosen is stored as -1.
    source->UnitsCode = static_cast<signed char>(type < 0 ? -1 : static_cast<int>(Combo(IDC_SSC_TYPE)->GetItemData(type)));
    GetDlgItemText(IDC_SSC_COMMAND, source->Command);
    GetDlgItemText(IDC_SSC_DESCRIPTION, source->Description);
    const bool read = ReadNumbers(*source, told);
    // Values typed for a Custom source are remembered, and they seed the next new source or the
    // next switch back to Custom.
    if (source->QvxSourceIndex == 0) {
        CustomCommand = source->Command;
        CustomDescription = source->Description;
        CustomMinUpdateMs = source->MinUpdateMs;
    }
    return read;
}

// A slip in a number field keeps that field's previous value: read by its leading digits
// it would scale the trace by a number never meant. Told only for the field `told` (or
// the first slip, for kEveryField), so that one act of the user brings one refusal.
bool CScopeSettingsChannelsPpg::ReadNumbers(CScopeSourceData& source, int told)
{
    // Each field starts from the source's value, so a failed read leaves that value unchanged.
    struct Field {
        int id;
        const char* name;
        bool whole;
        double value;
    } fields[] = {{IDC_SSC_MIN_UPDATE, "Min update ms", true, static_cast<double>(source.MinUpdateMs)},
                  {IDC_SSC_SCALE, "Scale", false, source.Scale},
                  {IDC_SSC_OFFSET, "Offset", false, source.Offset}};
    bool read = true;
    for (Field& field : fields) {
        // With kEveryField, only the first slip is told: once read is false, later fields are read
        // silently.
        const bool tell = told == field.id || (told == kEveryField && read);
        // ReadNumber comes before && so that every field is read even after a slip.
        read = ReadNumber(field.id, field.name, field.whole, tell, field.value) && read;
    }
    // A whole-number read stays within int range, so the cast keeps its value.
    source.MinUpdateMs = static_cast<int>(fields[0].value);
    source.Scale = fields[1].value;
    source.Offset = fields[2].value;
    return read;
}

// `value` changes only when the field holds a number.
bool CScopeSettingsChannelsPpg::ReadNumber(int id, const char* name, bool whole, bool tell, double& value)
{
    // A told read goes through CNumberField, which shows its message in a message box.
    if (tell) {
        const CNumberField field([](const CString& message) {
            AfxEngineMessageBox(message, "Oscilloscope Settings", MB_OK | MB_ICONEXCLAMATION);
        });
        int integer = 0;
        if (!whole)
            return field.Read(this, id, name, value, CNumberField::kNothingKept);
        if (!field.ReadInteger(this, id, name, integer, CNumberField::kNothingKept))
            return false;
        value = integer;
        return true;
    }
    CString text;
    GetDlgItemText(id, text);
    long long integer = 0;
    if (!whole)
        return ReadTypedNumber(text, value);
    // Whole numbers outside int range fail, e.g. 3000000000 keeps the previous value.
    if (!ReadTypedInteger(text, integer) || integer < INT_MIN || integer > INT_MAX)
        return false;
    value = static_cast<double>(integer);
    return true;
}

void CScopeSettingsChannelsPpg::OnChannelChecked(int channel, bool checked)
{
    if (m_loading || channel < 0 || channel >= Traces.GetSize())
        return;
    CScopeTraceData& trace = Traces[channel];
    // Nothing changes when the box already matches the trace, as after refuse's own uncheck or
    // ShowChecks.
    if (checked == static_cast<bool>(trace.Enabled))
        return;
    auto refuse = [this, channel]() {
        m_loading = 1;
        List()->SetCheck(channel, FALSE);
        m_loading = 0;
    };
    if (checked) {
        CScopeSourceData* y = Sources.FindById(trace.YSourceID, 0);
        if (!y) {
            // Without a source a channel can only be checked when there is one drive to give it.
            refuse();
            // With a single drive, choosing it creates the source and checks the channel through
            // OnDriveChosen and ShowChecks.
            if (Drives.size() == 1) {
                SelectChannel(channel);
                SelectDrive(Drives.front().m_address);
                OnDriveChosen();
            }
            return;
        }
        // The X and Y sources' drives must each still have a free slot.
        for (int id : {trace.YSourceID, trace.XSourceID})
            if (CScopeSourceData* source = Sources.FindById(id, 0))
                if (CheckedChannelsOfDrive(source->AmpAddr, channel) >= CScopeSampler::kMaxQueriesPerDrive) {
                    refuse();
                    AfxEngineMessageBox("Checking this channel would exceed the available scope channels for the "
                                        "associated drive(s).",
                                        "Oscilloscope Settings", MB_OK | MB_ICONEXCLAMATION);
                    return;
                }
    }
    trace.Enabled = checked ? 1 : 0;
    // Both sources follow the trace's Enabled state.
    for (int id : {trace.YSourceID, trace.XSourceID})
        if (CScopeSourceData* source = Sources.FindById(id, 0))
            source->Enabled = static_cast<BYTE>(trace.Enabled);
    GreyUnusableDrives();
}

void CScopeSettingsChannelsPpg::OnUnassign()
{
    if (m_channel < 0)
        return;
    CScopeTraceData& trace = Traces[m_channel];
    // Both the X and Y sources are removed, whichever one is being edited.
    Sources.RemoveById(trace.XSourceID);
    Sources.RemoveById(trace.YSourceID);
    trace.XSourceID = trace.YSourceID = -1;
    trace.Enabled = 0;
    ShowChecks();
    LoadChannel();
}

void CScopeSettingsChannelsPpg::OnSetColor()
{
    if (m_channel < 0)
        return;
    // The dialog starts from the channel's current colour; if it is cancelled, nothing changes.
    CColorDialog dialog(Traces[m_channel].Color, 0, this);
    if (dialog.DoModal() == IDOK) {
        Traces[m_channel].Color = dialog.GetColor();
        List()->Invalidate();
    }
}

void CScopeSettingsChannelsPpg::OnReset()
{
    CScopeSourceData* source = EditedSource();
    // Only catalogue signals have a default to restore; Custom sources are left unchanged.
    if (!source || source->QvxSourceIndex <= 0)
        return;
    POSITION pos = CatalogueOf(source->AmpAddr).FindIndex(source->QvxSourceIndex - 1);
    if (!pos)
        return;
    // Restores only the update time from the catalogue; the other fields stay as edited.
    source->MinUpdateMs = CatalogueOf(source->AmpAddr).GetAt(pos).m_updateMs;
    LoadChannel();
}

BOOL CScopeSettingsChannelsPpg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(static_cast<DWORD>(wParam));
    const UINT code = HIWORD(static_cast<DWORD>(wParam));
    if (code == CBN_SELCHANGE) {
        if (id == IDC_SSC_DRIVE)
            OnDriveChosen();
        else if (id == IDC_SSC_REGISTER)
            OnRegisterChosen();
        else
            WriteBack();
        return TRUE;
    }
    if (code == EN_KILLFOCUS) {
        // Left for another of the page's fields, a slip is told; left for the sheet's
        // buttons or tabs, the page's leaving tells it (Cancel drops it unasked).
        const CWnd* next = CWnd::GetFocus();
        WriteBack(next && IsChild(next) ? static_cast<int>(id) : 0);
        return TRUE;
    }
    if (code == BN_CLICKED) {
        switch (id) {
        case IDC_SSC_Y:
        case IDC_SSC_X:
            // Switching between X and Y reloads the controls for that source.
            EditX = id == IDC_SSC_X ? 1 : 0;
            LoadChannel();
            return TRUE;
        case IDC_SSC_UNASSIGN: OnUnassign(); return TRUE;
        case IDC_SSC_SET_COLOR: OnSetColor(); return TRUE;
        case IDC_SSC_RESET: OnReset(); return TRUE;
        default: break;
        }
    }
    return CDialog::OnCommand(wParam, lParam);
}

BOOL CScopeSettingsChannelsPpg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header->idFrom == static_cast<UINT_PTR>(IDC_SSC_LIST) && header->code == NM_CUSTOMDRAW) {
        // The Color column shows each assigned channel's colour.
        auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(lParam);
        const int row = static_cast<int>(draw->nmcd.dwItemSpec);
        if (draw->iSubItem == 1 && row >= 0 && row < Traces.GetSize() && Traces[row].YSourceID != -1)
            draw->clrTextBk = Traces[row].Color;
        *result = 0;
        return TRUE;
    }
    if (header->idFrom == static_cast<UINT_PTR>(IDC_SSC_LIST) && header->code == LVN_ITEMCHANGED) {
        const auto* change = reinterpret_cast<const NMLISTVIEW*>(lParam);
        // A change in the state image is a checkbox toggle.
        if ((change->uNewState ^ change->uOldState) & LVIS_STATEIMAGEMASK)
            OnChannelChecked(change->iItem, List()->GetCheck(change->iItem) != FALSE);
        // A newly selected row saves the previous channel before loading its own.
        if ((change->uNewState & LVIS_SELECTED) && !(change->uOldState & LVIS_SELECTED) && change->iItem != m_channel) {
            WriteBack();
            m_channel = change->iItem;
            LoadChannel();
        }
        *result = 0;
        return TRUE;
    }
    switch (header->code) {
    case PSN_SETACTIVE:
        // Applies a mode change made while another page was shown.
        ApplyModeChange();
        EnableControls();
        *result = 0;
        return TRUE;
    case PSN_KILLACTIVE:
        // A slip keeps the sheet on the page, the focus in the field, until it is mended.
        *result = WriteBack(kEveryField) ? 0 : 1;
        return TRUE;
    case PSN_APPLY:
    // Apply and reset need no work here; the sheet's owner copies the settings back with GiveTo.
    case PSN_RESET: *result = 0; return TRUE;
    default: return CDialog::OnNotify(wParam, lParam, result);
    }
}
