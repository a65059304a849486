/*
 * Edits and sends a drive's filter coefficient blocks, one block per tab slot, with per-slot
 * arrays holding the working block, the last drive block seen, the preset record and the state
 * flags. PrepareQueries asks for the sample frequency and the filter type word, then either clears
 * the slot state on a drive change or marks which slots may follow the drive.
 * SubscribeStatusQueries then binds one polled query per coefficient of the current slot, and
 * OnStatusResponse files each reply. Once every coefficient and the sample frequency are in,
 * InitialUpdate fills the working panel from a preset or the drive and fits the drive panel;
 * ProcessResponses keeps both columns current. Presets live in an ini file, and the current set's
 * name lives in the user ini.
 */
#include "setup/tuning/windows/QvxGuiSetupFilters.h"

#include <utility>

#include "distribution/parameters/GlobalParameterKinds.h"
#include "distribution/parameters/GlobalParameterTable.h"
#include "framework/GuiUpdateList.h"
#include "framework/NumberField.h"
#include "platform/core/Archive.h"
#include "platform/core/IniFile.h"
#include "platform/core/Profile.h"
#include "platform/core/TypedNumber.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/TabCtrl.h"
#include "setup/tuning/windows/FilterParameterToolDlg.h"
#include "setup/tuning/windows/FilterWindowTexts.h"
#include "setup/tuning/windows/SaveLoadFilterPresetDlg.h"
#include "setup/tuning/windows/TuningWindowFiles.h"

IMPLEMENT_DYNCREATE(CQvxGuiSetupFilters, CGuiUpdateDlg)

BEGIN_MESSAGE_MAP(CQvxGuiSetupFilters, CGuiUpdateDlg)
    ON_NOTIFY(TCN_SELCHANGE, IDC_FILTERS_TAB, &CQvxGuiSetupFilters::OnTabChanged)
    ON_CBN_SELCHANGE(IDC_FILTERS_WORK_TYPE, &CQvxGuiSetupFilters::OnWorkTypeChanged)
    ON_CBN_SELCHANGE(IDC_FILTERS_DRIVE_TYPE, &CQvxGuiSetupFilters::OnDriveTypeChanged)
    ON_EN_CHANGE(IDC_FILTERS_WORK_ARG1, &CQvxGuiSetupFilters::OnArgumentEdited)
    ON_EN_CHANGE(IDC_FILTERS_WORK_ARG2, &CQvxGuiSetupFilters::OnArgumentEdited)
    ON_EN_CHANGE(IDC_FILTERS_WORK_ARG3, &CQvxGuiSetupFilters::OnArgumentEdited)
    ON_EN_CHANGE(IDC_FILTERS_WORK_ARG4, &CQvxGuiSetupFilters::OnArgumentEdited)
    ON_BN_CLICKED(IDC_FILTERS_GENERATE_WORK, &CQvxGuiSetupFilters::OnGenerateWorking)
    ON_BN_CLICKED(IDC_FILTERS_GENERATE_DRIVE, &CQvxGuiSetupFilters::OnGenerateDrive)
    ON_BN_CLICKED(IDC_FILTERS_INV_TEST, &CQvxGuiSetupFilters::OnInvTest)
    ON_BN_CLICKED(IDC_FILTERS_SEND, &CQvxGuiSetupFilters::OnSend)
    ON_BN_CLICKED(IDC_FILTERS_PRESET_SAVE, &CQvxGuiSetupFilters::OnSavePreset)
    ON_BN_CLICKED(IDC_FILTERS_PRESET_LOAD, &CQvxGuiSetupFilters::OnLoadPreset)
    ON_BN_CLICKED(IDC_FILTERS_PRESET_DELETE, &CQvxGuiSetupFilters::OnDeletePreset)
    ON_BN_CLICKED(IDC_FILTERS_TOOL, &CQvxGuiSetupFilters::OnFilterTool)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {
constexpr const char* kCouldNotReceive = "Could not receive values. Please try again";
constexpr const char* kNotAvailable = "Filter coefficients not avaliable at this time.  Please try again.";
constexpr const char* kCouldNotCalculate = "Filter arguments could not be calculated.";
constexpr const char* kBadPresetName = "A preset name cannot hold brackets or line breaks.";
constexpr const char* kNamePreset = "Please type a name for the preset in the Filter Presets box.";
// Poll period in milliseconds for each coefficient query.
constexpr WORD kItemPollMs = 500;
// Coefficients per slot; slot s uses drive addresses s*kItems through s*kItems+kItems-1.
constexpr int kItems = FilterCoefficientBlock::kItemCount;

// Returns the address argument of a reply, or -1 when it carries none; OnStatusResponse drops -1
// because it maps outside every slot's range.
int ItemAddressOf(const CAmpResponseToGui& response)
{
    for (const CAmpCommand& sub : response.m_subCommands)
        if (sub.m_code == kFilterAddressParameter)
            return static_cast<int>(sub.GetValue());
    return -1;
}

// A notch of type A is designed from its frequency alone; its other arguments follow from it.
bool TakesArgument(int type, int argument)
{
    // An argument with no short label is never taken; for example, notch type A with argument 2
    // gives false even when that argument has a label, so its field stays disabled.
    return !FilterArgumentLabel(type, argument, false).IsEmpty() && !(type == kFilterNTCH2A && argument > 0);
}

// Any nonzero decimals value gives two places; zero gives a whole number through %.0f.
CString FormatArgument(double value, int decimals)
{
    // Two decimals round as the filter tool rounds them, so both show the same damping.
    CString text;
    if (decimals)
        text.Format("%.2f", RoundTwoDecimalsAway(value));
    else
        text.Format("%.0f", value);
    return text;
}
}  // namespace

CQvxGuiSetupFilters::CQvxGuiSetupFilters() : CGuiUpdateDlg(IDD)
{
    // The base is asked for the status word and the fault status along with this window's own
    // queries.
    m_statusFlags = kStatusWord | kStatusFault;
}

CComboBox* CQvxGuiSetupFilters::Combo(int id) const { return static_cast<CComboBox*>(GetDlgItem(id)); }
CTabCtrl* CQvxGuiSetupFilters::Tabs() const { return static_cast<CTabCtrl*>(GetDlgItem(IDC_FILTERS_TAB)); }
CString CQvxGuiSetupFilters::FiltersIniPath() const { return TuningFiltersIniPath(); }

BOOL CQvxGuiSetupFilters::OnInitDialog()
{
    // The tab and both type lists are filled in type order, so a combo index is used directly as a
    // type number everywhere below.
    CGuiUpdateDlg::OnInitDialog();
    SetEnableButton(GetDlgItem(IDC_FILTERS_ENABLE));
    for (int slot = 0; slot < kFilterSlots; ++slot)
        Tabs()->InsertItem(slot, FilterTabName(slot));
    for (int type = 0; type < kFilterTypeCodeCount; ++type) {
        Combo(IDC_FILTERS_WORK_TYPE)->AddString(FilterTypeCodeAt(type));
        Combo(IDC_FILTERS_DRIVE_TYPE)->AddString(FilterTypeCodeAt(type));
    }
    // The tab saved by OnDestroy is restored, clamped to the valid slots.
    m_slot = ClampSlot(static_cast<int>(AfxGetProfileInt("TABSAVE", "Filters", 0)));
    Tabs()->SetCurSel(m_slot);
    // "NULL" is the sentinel for no current set; a factory default set, if one is configured,
    // replaces it.
    if (CurrentSet() == "NULL") {
        char buffer[64];
        GetPrivateProfileString("FILTERS", "DefaultSet", "NULL", buffer, sizeof buffer, TuningFactoryIniPath());
        // Names are cut to 31 characters here, as in CurrentSet and SetCurrentSet.
        SetCurrentSet(CString(buffer).Left(31));
    }
    // The drive panel stays empty ("Not Available") until InitialUpdate has a block to fit.
    ShowWorkingType(0);
    ShowDrivePanel(-1, nullptr);
    ResetUpdateTimer();
    return TRUE;
}

CString CQvxGuiSetupFilters::CurrentSet() const
{
    char buffer[64];
    GetPrivateProfileString("FILTERS", "Current_Set", "NULL", buffer, sizeof buffer, TuningUserIniPath());
    return CString(buffer).Left(31);
}

void CQvxGuiSetupFilters::SetCurrentSet(const CString& name)
{
    WritePrivateProfileString("FILTERS", "Current_Set", name.Left(31), TuningUserIniPath());
}

// Fails when the parameter is unavailable or not positive; !(value > 0) also rejects NaN. fs is
// left untouched on failure.
bool CQvxGuiSetupFilters::ReadSampleFrequency(double& fs)
{
    double value = 0;
    if (!GetGlobalParameterValue(-1, GPD_SERVO_FREQ_I, value) || !(value > 0))
        return false;
    fs = value;
    return true;
}

// All-or-nothing: block is written only after every coefficient of the current slot has answered
// since the last bind.
bool CQvxGuiSetupFilters::GetDriveBlock(FilterCoefficientBlock& block) const
{
    for (bool have : m_haveItem)
        if (!have)
            return false;
    block = m_driveItems;
    return true;
}

// Run when another drive is shown, so no state of the previous drive's slots carries over.
// m_panelSlot of -1 makes the next InitialUpdate reshow the preset panel. m_generatedSinceOpen is
// not cleared here, so the quiet design runs once per open, not once per drive.
void CQvxGuiSetupFilters::ClearSlotFlags()
{
    for (int slot = 0; slot < kFilterSlots; ++slot)
        m_takenFromDrive[slot] = m_presetShown[slot] = m_notGenerated[slot] = m_differsFromDrive[slot] =
            m_driveArgsShown[slot] = m_haveSeenDrive[slot] = m_followDrive[slot] = m_refreshDrivePanel[slot] = false;
    m_panelSlot = -1;
}

// Run on a restart for the same drive.
void CQvxGuiSetupFilters::MarkSlotsToFollowDrive()
{
    for (int slot = 0; slot < kFilterSlots; ++slot) {
        // A design the user has not sent stays what the window proposes to send.
        m_followDrive[slot] = m_takenFromDrive[slot] && m_haveSeenDrive[slot] && !m_notGenerated[slot] &&
                              m_work[slot] == m_seenDrive[slot];
        // Any slot whose drive block was seen gets its drive panel refitted, in case the drive
        // changed while the window was not polling.
        m_refreshDrivePanel[slot] = m_haveSeenDrive[slot];
    }
}

void CQvxGuiSetupFilters::RememberDriveBlock(const FilterCoefficientBlock& drive)
{
    m_seenDrive[m_slot] = drive;
    m_haveSeenDrive[m_slot] = true;
}

int CQvxGuiSetupFilters::PrepareQueries()
{
    // Returns 0 (not ready) until a parameter table exists, a drive is chosen and the type word is
    // valid; only then are the slot flags updated and 1 returned.
    CGlobalParameterTable* table = m_pList ? m_pList->GetParameterTable() : nullptr;
    if (!table || GetDrive() < 0)
        return 0;
    table->RequestParameterQuery(GetDrive(), GPD_SERVO_FREQ_I);
    table->RequestParameterQuery(GetDrive(), GPD_WFT);
    if (!table->IsParameterValid(GetDrive(), GPD_WFT))
        return 0;
    if (GetDrive() != m_slotsDrive) {
        ClearSlotFlags();
        m_slotsDrive = GetDrive();
    } else {
        MarkSlotsToFollowDrive();
    }
    return 1;
}

int CQvxGuiSetupFilters::SubscribeStatusQueries()
{
    // The coefficient queries are bound only after the base has subscribed its own.
    const int done = CGuiUpdateDlg::SubscribeStatusQueries();
    if (done)
        BindDriveItems();
    return done;
}

void CQvxGuiSetupFilters::BindDriveItems()
{
    // Cleared first so coefficients of a previously shown slot are never taken as this slot's.
    for (bool& have : m_haveItem)
        have = false;
    // With the six coefficients ListedCoefficients names, slot 2 polls addresses 12 through 17.
    for (int i = 0; i < kItems; ++i)
        SendQueryWithArgument(static_cast<BYTE>(GetDrive()), kFilterItemParameter, kFilterAddressParameter,
                              static_cast<WORD>(m_slot * kItems + i), kItemPollMs);
}

void CQvxGuiSetupFilters::OnStatusResponse(const CAmpResponseToGui& response)
{
    // Only successful read replies of the coefficient parameter are kept here; errors, write
    // echoes and other codes go to the base.
    if (response.m_code != kFilterItemParameter || response.m_error || response.m_write) {
        CGuiUpdateDlg::OnStatusResponse(response);
        return;
    }
    // A reply still arriving for a slot left after a tab change falls outside 0..kItems-1 and is
    // dropped.
    const int item = ItemAddressOf(response) - m_slot * kItems;
    if (item < 0 || item >= kItems)
        return;
    m_driveItems[item] = static_cast<int>(response.GetValue());
    m_haveItem[item] = true;
}

// Returns 0 until the sample frequency and a full drive block are in, so the first full update
// runs exactly when both exist; the steps below run in this order because each later step reads
// what the earlier one set.
int CQvxGuiSetupFilters::InitialUpdate()
{
    double fs = 0;
    FilterCoefficientBlock drive;
    if (!ReadSampleFrequency(fs) || !GetDriveBlock(drive))
        return 0;
    RefreshPresetList();
    // A restart on the same slot leaves the panel as the user left it.
    const bool panelKept = m_panelSlot == m_slot && m_presetShown[m_slot];
    // The preset is read from the current set once per slot until ClearSlotFlags, so edits survive
    // restarts.
    if (!m_presetShown[m_slot]) {
        m_preset[m_slot] = CFilterPresetFile(FiltersIniPath()).Read(CurrentSet(), m_slot);
        m_presetShown[m_slot] = true;
    }
    if (!panelKept) {
        ShowPresetRecord(m_preset[m_slot]);
        m_panelSlot = m_slot;
    }
    // The first full block seen becomes the working block, unless a preset design below replaces
    // it.
    if (!m_takenFromDrive[m_slot]) {
        m_work[m_slot] = drive;
        m_takenFromDrive[m_slot] = true;
    }
    // Quiet generation shows no message; failure sets m_notGenerated, and then the send and close
    // paths ask first.
    if (!m_generatedSinceOpen[m_slot]) {
        // A preset the design refuses leaves the drive's block, to be generated before it is sent.
        m_notGenerated[m_slot] = !GenerateWorking(fs, kShownQuietly);
        m_generatedSinceOpen[m_slot] = true;
    }
    // Runs after the design, so a drive change while not polling overrides the working block of an
    // unchanged slot.
    if (m_followDrive[m_slot])
        FollowDrive(drive);
    // std::exchange clears the flag as it tests it. The refit is skipped when the panel already
    // shows a fit of this same block.
    if (std::exchange(m_refreshDrivePanel[m_slot], false) &&
        !(m_driveArgsShown[m_slot] && drive == m_drivePanelBlock[m_slot])) {
        int type = kFilterUnknown;
        FilterArguments args;
        m_driveArgsShown[m_slot] = false;
        if (FitDriveBlock(drive, type, args))
            ShowDriveFilter(type, args, drive);
    }
    if (m_driveArgsShown[m_slot]) {
        ShowDrivePanel(m_drivePanelType[m_slot], &m_drivePanelArgs[m_slot]);
    } else {
        ShowDrivePanel(-1, nullptr);
    }
    m_lastShownDrive = drive;
    RememberDriveBlock(drive);
    ShowBlocks();
    CompareWithDrive();
    return 1;
}

// Clears the follow flag first, so a slot follows the drive at most once per restart.
void CQvxGuiSetupFilters::FollowDrive(const FilterCoefficientBlock& drive)
{
    m_followDrive[m_slot] = false;
    if (drive == m_work[m_slot])
        return;
    // The drive holds another filter now (a restore): the window proposes what it holds.
    m_work[m_slot] = drive;
    // The adopted block is the drive's own, so nothing remains to generate or send.
    m_notGenerated[m_slot] = false;
    int type = kFilterUnknown;
    FilterArguments args;
    if (!FitDriveBlock(drive, type, args))
        return;
    m_preset[m_slot] = RecordOf(type, args);
    ShowPresetRecord(m_preset[m_slot]);
    m_panelSlot = m_slot;
}

// First trusts the type word without guessing; when that word is unknown or its fit fails, lets
// the fit guess the type. type and args change only on success.
bool CQvxGuiSetupFilters::FitDriveBlock(const FilterCoefficientBlock& drive, int& type, FilterArguments& args)
{
    double fs = 0;
    if (!ReadSampleFrequency(fs))
        return false;
    // A type word read before the block changed may name the old type: the block decides then.
    int t = DriveTypeWord();
    if (t != kFilterUnknown && CalcFilterArgsFromBlock(t, drive, false, fs, args)) {
        type = t;
        return true;
    }
    t = kFilterUnknown;
    if (!CalcFilterArgsFromBlock(t, drive, true, fs, args))
        return false;
    type = t;
    return true;
}

int CQvxGuiSetupFilters::DriveTypeWord()
{
    int type = kFilterUnknown;
    CGlobalParameterTable* table = m_pList ? m_pList->GetParameterTable() : nullptr;
    // Unknown when there is no table, the read fails, or the word is kFilterUnknown or above.
    if (!table || !GetDriveFilterType(*table, m_slot, GetDrive(), type) || type >= kFilterUnknown)
        return kFilterUnknown;
    return type;
}

FilterPresetRecord CQvxGuiSetupFilters::RecordOf(int type, const FilterArguments& args)
{
    FilterPresetRecord record;
    record.type = FilterTypeCodeAt(type);
    for (int i = 0; i < 4; ++i)
        record.args[i] = FilterArgumentLabel(type, i, true).IsEmpty() ? CString() : FormatArgument(args.arg[i], 2);
    return record;
}

// Keeps type, shown arguments and block per slot, so InitialUpdate can redraw the panel without
// refitting and can tell when the block is unchanged.
void CQvxGuiSetupFilters::ShowDriveFilter(int type, const FilterArguments& args, const FilterCoefficientBlock& block)
{
    m_drivePanelType[m_slot] = type;
    // Held as the panel shows them, so showing them again shows the same.
    for (int i = 0; i < 4; ++i)
        m_drivePanelArgs[m_slot].arg[i] = RoundTwoDecimalsAway(args.arg[i]);
    m_drivePanelBlock[m_slot] = block;
    m_driveArgsShown[m_slot] = true;
    ShowDrivePanel(type, &args);
}

void CQvxGuiSetupFilters::ProcessResponses()
{
    CGuiUpdateDlg::ProcessResponses();
    FilterCoefficientBlock drive;
    if (!GetDriveBlock(drive))
        return;
    // A block that changed since the last update becomes the working block only while the slot has
    // not taken one.
    if (!(drive == m_lastShownDrive) && !m_takenFromDrive[m_slot]) {
        m_work[m_slot] = drive;
        m_takenFromDrive[m_slot] = true;
    }
    m_lastShownDrive = drive;
    RememberDriveBlock(drive);
    ShowBlocks();
    CompareWithDrive();
}

void CQvxGuiSetupFilters::CompareWithDrive()
{
    FilterCoefficientBlock drive;
    // When the drive block is incomplete, the flag keeps its last value.
    if (GetDriveBlock(drive))
        m_differsFromDrive[m_slot] = !(m_work[m_slot] == drive);
}

// Text is written only where it differs, so unchanged fields are not rewritten at every poll;
// drive fields for coefficients not yet answered show empty.
void CQvxGuiSetupFilters::ShowBlocks()
{
    for (int i = 0; i < kItems; ++i) {
        CString text;
        text.Format("%d", m_work[m_slot][i]);
        CString shown;
        GetDlgItemText(IDC_FILTERS_WORK_ITEM0 + i, shown);
        if (shown != text)
            SetDlgItemText(IDC_FILTERS_WORK_ITEM0 + i, text);
        text.Empty();
        if (m_haveItem[i])
            text.Format("%d", m_driveItems[i]);
        GetDlgItemText(IDC_FILTERS_DRIVE_ITEM0 + i, shown);
        if (shown != text)
            SetDlgItemText(IDC_FILTERS_DRIVE_ITEM0 + i, text);
    }
}

void CQvxGuiSetupFilters::ShowWorkingType(int type)
{
    SetDlgItemText(IDC_FILTERS_WORK_DESC, FilterTypeDescription(type));
    for (int i = 0; i < 4; ++i) {
        const CString label = FilterArgumentLabel(type, i, true);
        SetDlgItemText(IDC_FILTERS_WORK_LABEL1 + i, label);
        CWnd* field = GetDlgItem(IDC_FILTERS_WORK_ARG1 + i);
        // Unlabelled fields are hidden; labelled ones are enabled only when the design takes them.
        field->ShowWindow(label.IsEmpty() ? SW_HIDE : SW_SHOW);
        field->EnableWindow(label.IsEmpty() || TakesArgument(type, i));
    }
}

void CQvxGuiSetupFilters::ShowPresetRecord(const FilterPresetRecord& record)
{
    const int type = FilterTypeFromCode(record.type);
    // m_suppress keeps the EN_CHANGE notifications these writes raise from marking the slot as not
    // generated; SetCurSel raises no CBN_SELCHANGE.
    m_suppress = true;
    Combo(IDC_FILTERS_WORK_TYPE)->SetCurSel(type);
    for (int i = 0; i < 4; ++i)
        SetDlgItemText(IDC_FILTERS_WORK_ARG1 + i, record.args[i]);
    m_suppress = false;
    ShowWorkingType(type);
}

FilterPresetRecord CQvxGuiSetupFilters::WorkingPanelRecord() const
{
    FilterPresetRecord record;
    // With no type selected, type 0 is recorded; each argument is cut to 31 characters.
    record.type = FilterTypeCodeAt(std::max(0, Combo(IDC_FILTERS_WORK_TYPE)->GetCurSel()));
    for (int i = 0; i < 4; ++i) {
        GetDlgItemText(IDC_FILTERS_WORK_ARG1 + i, record.args[i]);
        record.args[i] = record.args[i].Left(31);
    }
    return record;
}

void CQvxGuiSetupFilters::ShowDrivePanel(int type, const FilterArguments* args)
{
    CComboBox* list = Combo(IDC_FILTERS_DRIVE_TYPE);
    // A negative type disables the list and clears its selection.
    list->EnableWindow(type >= 0);
    list->SetCurSel(type);
    SetDlgItemText(IDC_FILTERS_DRIVE_DESC, type < 0 ? CString("Not Available") : FilterTypeDescription(type));
    // The second argument shows two decimals for LP2 and both notches; the fourth does so for the
    // notches only. Every other argument shows whole numbers.
    const bool secondHasDecimals = type == kFilterLP2 || type == kFilterNTCH2A || type == kFilterNTCH2B;
    const bool fourthHasDecimals = type == kFilterNTCH2A || type == kFilterNTCH2B;
    const int decimals[4] = {0, secondHasDecimals ? 2 : 0, 0, fourthHasDecimals ? 2 : 0};
    for (int i = 0; i < 4; ++i) {
        const CString label = type < 0 ? CString() : FilterArgumentLabel(type, i, true);
        SetDlgItemText(IDC_FILTERS_DRIVE_LABEL1 + i, label);
        SetDlgItemText(IDC_FILTERS_DRIVE_ARG1 + i, args && !label.IsEmpty() ? FormatArgument(args->arg[i], decimals[i])
                                                                            : CString());
        GetDlgItem(IDC_FILTERS_DRIVE_ARG1 + i)->ShowWindow(label.IsEmpty() ? SW_HIDE : SW_SHOW);
    }
}

void CQvxGuiSetupFilters::SelectSlot(int slot)
{
    m_slot = ClampSlot(slot);
    if (Tabs() && Tabs()->GetCurSel() != m_slot)
        Tabs()->SetCurSel(m_slot);
    // Restarts the query stages, so the new slot's coefficients are rebound and InitialUpdate runs
    // for it.
    ResetQueryStages(0, 1, 1);
}

void CQvxGuiSetupFilters::OnTabChanged(NMHDR* /*header*/, LRESULT* result)
{
    SelectSlot(Tabs()->GetCurSel());
    if (result)
        *result = 0;
}

void CQvxGuiSetupFilters::OnWorkTypeChanged()
{
    ShowWorkingType(Combo(IDC_FILTERS_WORK_TYPE)->GetCurSel());
    // A new type invalidates the working block until Generate is pressed.
    m_notGenerated[m_slot] = true;
}

void CQvxGuiSetupFilters::OnArgumentEdited()
{
    if (!m_suppress)
        m_notGenerated[m_slot] = true;
}

// The arguments the design takes. Typed, a slip is refused naming its field; shown from a
// preset file or the window's own fit, an argument that is no number is an invalid argument.
bool CQvxGuiSetupFilters::ReadWorkingArguments(int type, ArgumentSource source, FilterArguments& args)
{
    const CNumberField field(*this);
    for (int i = 0; i < 4; ++i) {
        if (!TakesArgument(type, i))
            continue;
        const int id = IDC_FILTERS_WORK_ARG1 + i;
        // Typed arguments go through CNumberField, which names the field on failure; preset and
        // fitted text is parsed directly. Untaken arguments keep their default values.
        if (source == kTypedArguments) {
            if (!field.Read(this, id, FilterArgumentLabel(type, i, false), args.arg[i], CNumberField::kNothingKept))
                return false;
            continue;
        }
        CString text;
        GetDlgItemText(id, text);
        if (!ReadTypedNumber(text, args.arg[i]))
            return ReportInvalidArgument(source);
    }
    return true;
}

// Always returns false; the message is shown for every source except the quiet one.
bool CQvxGuiSetupFilters::ReportInvalidArgument(ArgumentSource source)
{
    if (source != kShownQuietly)
        CGuiUpdateItem::MessageBox(kInvalidFilterArgument, MB_OK, 0, IDOK);
    return false;
}

bool CQvxGuiSetupFilters::GenerateWorking(double fs, ArgumentSource source)
{
    // The combo index is the type number, as set up in OnInitDialog.
    const int type = Combo(IDC_FILTERS_WORK_TYPE)->GetCurSel();
    FilterArguments args;
    if (type < 0)
        return ReportInvalidArgument(source);
    if (!ReadWorkingArguments(type, source, args))
        return false;
    CString error;
    if (!GenerateFilterCoefficients(type, args, fs, m_work[m_slot], &error))
        return ReportInvalidArgument(source);
    // On success the panel's type and arguments become the slot's preset record, so a later Save
    // stores what was designed.
    m_preset[m_slot] = WorkingPanelRecord();
    if (source != kShownQuietly)
        GetDlgItem(IDC_FILTERS_WORK_ARG1)->SetFocus();
    m_notGenerated[m_slot] = false;
    return true;
}

void CQvxGuiSetupFilters::OnGenerateWorking()
{
    double fs = 0;
    if (!ReadSampleFrequency(fs)) {
        CGuiUpdateItem::MessageBox(kCouldNotReceive, MB_OK, 0, IDOK);
        return;
    }
    // A failed design has already shown its message; the columns are refreshed either way.
    GenerateWorking(fs, kTypedArguments);
    ShowBlocks();
    CompareWithDrive();
}

// With guess set, the fit picks the type itself. On failure the panel keeps its previous type and
// shows zeros.
bool CQvxGuiSetupFilters::CalculateDriveArguments(int type, bool guess)
{
    FilterCoefficientBlock drive;
    if (!GetDriveBlock(drive)) {
        CGuiUpdateItem::MessageBox(kNotAvailable, MB_OK, 0, IDOK);
        return false;
    }
    double fs = 0;
    if (!ReadSampleFrequency(fs)) {
        CGuiUpdateItem::MessageBox(kCouldNotReceive, MB_OK, 0, IDOK);
        return false;
    }
    FilterArguments args;
    int resultType = guess ? kFilterUnknown : type;
    if (!CalcFilterArgsFromBlock(resultType, drive, guess, fs, args)) {
        CGuiUpdateItem::MessageBox(kCouldNotCalculate, MB_OK, 0, IDOK);
        const FilterArguments zero;
        ShowDrivePanel(m_drivePanelType[m_slot], &zero);
        return false;
    }
    ShowDriveFilter(resultType, args, drive);
    return true;
}

void CQvxGuiSetupFilters::OnGenerateDrive()
{
    const int type = DriveTypeWord();
    // Guesses only when the type word names no known type.
    CalculateDriveArguments(type, type == kFilterUnknown);
}

void CQvxGuiSetupFilters::OnDriveTypeChanged()
{
    const int type = Combo(IDC_FILTERS_DRIVE_TYPE)->GetCurSel();
    // A cleared selection (-1) does nothing.
    if (type >= 0)
        CalculateDriveArguments(type, false);
}

// Fits the working block with a guessed type and shows the guess with three decimals, without
// touching either panel.
void CQvxGuiSetupFilters::OnInvTest()
{
    double fs = 0;
    FilterArguments args;
    int type = kFilterUnknown;
    if (!ReadSampleFrequency(fs) || !CalcFilterArgsFromBlock(type, m_work[m_slot], true, fs, args)) {
        CGuiUpdateItem::MessageBox("Could not calculate arguments.", MB_OK, 0, IDOK);
        return;
    }
    CString text;
    text.Format("Guess: %s\r\nArg1: %0.3f\r\nArg2: %0.3f\r\nArg3: %0.3f\r\nArg4: %0.3f",
                static_cast<const char*>(GetFilterTypeCode(type)), args.arg[0], args.arg[1], args.arg[2], args.arg[3]);
    CGuiUpdateItem::MessageBox(text, MB_OK, 0, IDOK);
}

// What the send writes: the filter's type and its coefficients as the working column shows them.
CString CQvxGuiSetupFilters::ListedCoefficients() const
{
    // Labels for the coefficients in block order, used only in the confirmation text.
    static const char* const kNames[kItems] = {"A2", "A1", "B2", "B1", "B0", "Scale"};
    const CString filter = FilterTabName(m_slot);
    CString listed;
    const int type = Combo(IDC_FILTERS_WORK_TYPE)->GetCurSel();
    if (type >= 0)
        listed += filter + " Type = " + FilterTypeDescription(type) + "\r\n";
    for (int i = 0; i < kItems; ++i) {
        CString line;
        line.Format("%s %s = %d\r\n", filter.GetString(), kNames[i], m_work[m_slot][i]);
        listed += line;
    }
    return listed;
}

void CQvxGuiSetupFilters::OnSend()
{
    // Nothing is sent while the motor is enabled.
    if (GetEnableBit()) {
        CGuiUpdateItem::MessageBox("Motor is Enabled.\nFilter values not sent to drive.", MB_OK, 0, IDOK);
        return;
    }
    if (m_notGenerated[m_slot] &&
        CGuiUpdateItem::MessageBox("Coefficients have not been generated.  Send anyway?", MB_YESNO, 0, IDYES) != IDYES)
        return;
    if (AskToSend(ListedCoefficients()) != IDOK)
        return;
    const BYTE drive = static_cast<BYTE>(GetDrive());
    const int base = m_slot * kItems;
    // The slot's base address is sent first, then each coefficient with its own address argument.
    SendCommand(drive, kFilterAddressParameter, base);
    for (int i = 0; i < kItems; ++i)
        SendCommandWithArgument(drive, kFilterItemParameter, m_work[m_slot][i], kFilterAddressParameter,
                                static_cast<WORD>(base + i));
    const int type = Combo(IDC_FILTERS_WORK_TYPE)->GetCurSel();
    // The drive holds the coefficients now, whether or not it keeps a type word.
    if (!m_notGenerated[m_slot] && type >= 0)
        ShowSentAsDriveFilter(type);
    double word = 0;
    // The type word is updated only when a type is selected and the word has been read.
    if (type < 0 || !GetGlobalParameterValue(-1, GPD_WFT, word) || word == -1)
        return;
    // Each slot owns one byte of the word: for slot 1, shift is 8, bits 8 to 15 are cleared, and
    // type 3 is or-ed in as 0x300, leaving the other bytes as read.
    const int shift = 8 * m_slot;
    auto value = static_cast<DWORD>(static_cast<long long>(word));
    value = (value & ~(0xFFu << shift)) | (static_cast<DWORD>(type) << shift);
    SendCommand(drive, kFilterTypeWordParameter, static_cast<LONG>(value));
    // Re-reads the word so DriveTypeWord sees the new type.
    if (CGlobalParameterTable* table = m_pList ? m_pList->GetParameterTable() : nullptr)
        table->RequestParameterQuery(GetDrive(), GPD_WFT);
}

void CQvxGuiSetupFilters::ShowSentAsDriveFilter(int type)
{
    // The drive holds the block sent: the panel shows it fitted as Generate Drive
    // Parameters fits it, with the arguments a notch derives, which the working
    // panel leaves empty; a block the fit cannot read shows what it was designed from.
    const FilterCoefficientBlock& sent = m_work[m_slot];
    FilterArguments args;
    double fs = 0;
    if (!ReadSampleFrequency(fs) || !CalcFilterArgsFromBlock(type, sent, false, fs, args)) {
        // Only a design generated is shown this way: its arguments were read as numbers then.
        const FilterPresetRecord typed = WorkingPanelRecord();
        for (int i = 0; i < 4; ++i)
            if (!ReadTypedNumber(typed.args[i], args.arg[i]))
                args.arg[i] = 0;
    }
    ShowDriveFilter(type, args, sent);
}

CString CQvxGuiSetupFilters::PresetName() const
{
    CString name;
    Combo(IDC_FILTERS_PRESET)->GetWindowText(name);
    name.Trim();
    // An empty box means "NULL", the no-current-set value, which OnSavePreset refuses.
    return name.IsEmpty() ? CString("NULL") : name;
}

bool CQvxGuiSetupFilters::PresetFileUsable(const char* notDone)
{
    // Looked at once: the message says what was found.
    const CString refusal = CFilterPresetFile(FiltersIniPath()).RefusalMessage(notDone);
    if (refusal.IsEmpty())
        return true;
    CGuiUpdateItem::MessageBox(refusal, MB_OK | MB_ICONEXCLAMATION, 0, IDOK);
    return false;
}

void CQvxGuiSetupFilters::RefreshPresetList()
{
    // Told once a window: the list is refreshed at every restart of its queries.
    if (!m_toldPresetFileRefused)
        m_toldPresetFileRefused = !PresetFileUsable("no preset is offered");
    CComboBox* list = Combo(IDC_FILTERS_PRESET);
    const CString current = CurrentSet();
    list->ResetContent();
    for (const CString& name : CFilterPresetFile(FiltersIniPath()).Names())
        list->AddString(name);
    // A current set missing from the file gives CB_ERR, which clears the selection.
    const int index = list->FindStringExact(-1, current);
    list->SetCurSel(index);
}

void CQvxGuiSetupFilters::OnSavePreset()
{
    // Checks run in order: a name, a valid name, a usable file, then the user's choice of this
    // filter or all filters.
    const CString name = PresetName();
    // "NULL" stands for no current set: a preset stored under it would never come back as one.
    if (name == "NULL") {
        CGuiUpdateItem::MessageBox(kNamePreset, MB_OK | MB_ICONEXCLAMATION, 0, IDOK);
        GotoDlgCtrl(GetDlgItem(IDC_FILTERS_PRESET));
        return;
    }
    if (!CFilterPresetFile::IsValidName(name)) {
        CGuiUpdateItem::MessageBox(kBadPresetName, MB_OK, 0, IDOK);
        return;
    }
    if (!PresetFileUsable("the preset is not saved"))
        return;
    CSaveLoadFilterPresetDlg dlg(CSaveLoadFilterPresetDlg::kSave, FilterTabName(m_slot), name, 0, this);
    if (dlg.DoModal() != IDOK)
        return;
    CFilterPresetFile file(FiltersIniPath());
    // The current slot stores what its panel shows, designed or not.
    m_preset[m_slot] = WorkingPanelRecord();
    m_presetShown[m_slot] = true;
    for (int slot = 0; slot < kFilterSlots; ++slot) {
        if (slot != m_slot && dlg.GetChoice() != CSaveLoadFilterPresetDlg::kAllFilters)
            continue;
        // A filter never shown holds what the current preset gave it.
        if (!m_presetShown[slot]) {
            m_preset[slot] = file.Read(CurrentSet(), slot);
            m_presetShown[slot] = true;
        }
        // The settings layer has told a failed write; the preset is not made current unsaved.
        if (!file.Write(name, slot, m_preset[slot]))
            return;
    }
    // The set becomes current only after every chosen slot was written.
    SetCurrentSet(name);
    RefreshPresetList();
}

void CQvxGuiSetupFilters::OnLoadPreset()
{
    const CString name = PresetName();
    // The name is not checked; reading a name absent from the file is left to CFilterPresetFile.
    if (!PresetFileUsable("no preset is loaded"))
        return;
    CSaveLoadFilterPresetDlg dlg(CSaveLoadFilterPresetDlg::kLoad, FilterTabName(m_slot), name, 0, this);
    if (dlg.DoModal() != IDOK)
        return;
    CFilterPresetFile file(FiltersIniPath());
    for (int slot = 0; slot < kFilterSlots; ++slot) {
        if (slot != m_slot && dlg.GetChoice() != CSaveLoadFilterPresetDlg::kAllFilters)
            continue;
        m_preset[slot] = file.Read(name, slot);
        m_presetShown[slot] = true;
        // The other filters design theirs when they are shown.
        if (slot != m_slot)
            m_generatedSinceOpen[slot] = false;
    }
    ShowPresetRecord(m_preset[m_slot]);
    // A loaded preset counts as not generated until GenerateWorking below succeeds.
    m_notGenerated[m_slot] = true;
    double fs = 0;
    if (!ReadSampleFrequency(fs)) {
        // The previous design stays; the slot asks before it is sent.
        CGuiUpdateItem::MessageBox(kCouldNotReceive, MB_OK, 0, IDOK);
        return;
    }
    // Failure reports an invalid argument and leaves m_notGenerated set.
    GenerateWorking(fs, kLoadedPreset);
    ShowBlocks();
    CompareWithDrive();
}

void CQvxGuiSetupFilters::OnDeletePreset()
{
    const CString name = PresetName();
    if (!PresetFileUsable("no preset is deleted"))
        return;
    CString question;
    // Deletes by the name in the box, after confirmation.
    question.Format("Delete Filter Preset\"%s\"?", static_cast<const char*>(name));
    if (CGuiUpdateItem::MessageBox(question, MB_YESNO, 0, IDYES) != IDYES)
        return;
    CFilterPresetFile(FiltersIniPath()).Delete(name);
    RefreshPresetList();
}

void CQvxGuiSetupFilters::OnFilterTool()
{
    FilterCoefficientBlock block;
    // When not every coefficient has answered, the tool gets the block as constructed; the sample
    // frequency is read on demand through the callback.
    GetDriveBlock(block);
    CFilterParameterToolDlg tool(block, [this](double& fs) { return ReadSampleFrequency(fs); }, this);
    tool.DoModal();
}

// Slots not yet generated are reported alone; otherwise the slots whose working block differs from
// the drive are listed, current slot first. Only the current slot is compared afresh, while others
// keep the flag from when they were last shown. Empty means nothing is pending.
CString CQvxGuiSetupFilters::PendingChangesQuestion()
{
    CString list;
    const auto addLine = [&list](int slot) { list += "\t-" + FilterTabName(slot) + "\r\n"; };
    for (int slot = 0; slot < kFilterSlots; ++slot)
        if (m_notGenerated[slot])
            addLine(slot);
    CString question;
    if (!list.IsEmpty()) {
        question.Format("The following need coefficients generated:\r\n%s\r\nAbandon changes?",
                        static_cast<const char*>(list));
        return question;
    }
    CompareWithDrive();
    if (m_differsFromDrive[m_slot])
        addLine(m_slot);
    for (int slot = 0; slot < kFilterSlots; ++slot)
        if (slot != m_slot && m_differsFromDrive[slot])
            addLine(slot);
    if (list.IsEmpty())
        return CString();
    question.Format("Generated coefficients have not been sent to drive for the following:\r\n%s\r\nAbandon changes?",
                    static_cast<const char*>(list));
    return question;
}

// 2 when nothing is pending, 1 otherwise.
int CQvxGuiSetupFilters::GetPendingChangesState(int /*ignored*/) { return PendingChangesQuestion().IsEmpty() ? 2 : 1; }

int CQvxGuiSetupFilters::CanClose()
{
    // While m_closing is set the window closes without asking.
    if (m_closing)
        return 1;
    const CString question = PendingChangesQuestion();
    if (question.IsEmpty())
        return 1;
    // Closes only on Yes.
    return CGuiUpdateItem::MessageBox(question, MB_YESNO, 0, IDYES) == IDYES;
}

void CQvxGuiSetupFilters::SerializeLayout(CArchive& ar, int version)
{
    // Stored before the base writes the properties and read back after the base has loaded them,
    // so the slot saved is the slot restored.
    if (ar.IsStoring())
        m_properties.SetInt("m_nFilterIndex", m_slot);
    CGuiUpdateDlg::SerializeLayout(ar, version);
    if (ar.IsLoading()) {
        int slot = 0;
        m_properties.GetInt("m_nFilterIndex", slot);
        SelectSlot(slot);
    }
}

void CQvxGuiSetupFilters::OnDestroy()
{
    // OnInitDialog reads this value back the next time the window opens.
    AfxWriteProfileInt("TABSAVE", "Filters", m_slot);
    CGuiUpdateDlg::OnDestroy();
}
