/*
 * Edits a working step profile in an editable report list and moves profiles between it and the
 * drive. m_exchange gates the transfers: while a profile is sent (m_working) or received
 * (m_drive[profile]), step responses go to that array through OnExchangeResponse, and the editing
 * and transfer controls are disabled. Poll answers land in OnStatusResponse. ProcessResponses then
 * redraws, follows the hardware profile selector and starts a load that was deferred while a
 * profile ran. PrepareQueries resets the per-drive state, and InitialUpdate does the first load
 * once the run word and selector are known. m_needsNvmSave marks a profile sent but not yet saved
 * to NVM; profile changes, backups and restores ask before giving it up.
 */
#include "setup/tuning/windows/QvxGuiMoveBuilderDlg.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "comm/link/CommAppServices.h"
#include "distribution/parameters/GlobalParameterKinds.h"
#include "distribution/parameters/GlobalParameterTable.h"
#include "foundation/EntryConversion.h"
#include "foundation/TextHelpers.h"
#include "foundation/SystemHelpers.h"
#include "framework/GuiUpdateList.h"
#include "framework/NumberField.h"
#include "platform/core/DebugLog.h"
#include "platform/core/TypedNumber.h"
#include "platform/ui/ClientDC.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Edit.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/Menu.h"
#include "setup/tuning/windows/ProfileBackupEngine.h"
#include "setup/tuning/windows/ProfileQuickBackup.h"

IMPLEMENT_DYNCREATE(CQvxGuiMoveBuilderDlg, CGuiUpdateDlg)

BEGIN_MESSAGE_MAP(CQvxGuiMoveBuilderDlg, CGuiUpdateDlg)
    ON_BN_CLICKED(IDC_MOVE_ADD_STEP, &CQvxGuiMoveBuilderDlg::OnAddStep)
    ON_BN_CLICKED(IDC_MOVE_REMOVE_STEP, &CQvxGuiMoveBuilderDlg::OnRemoveStep)
    ON_BN_CLICKED(IDC_MOVE_REMOVE_ALL, &CQvxGuiMoveBuilderDlg::OnRemoveAllMenu)
    ON_BN_CLICKED(IDC_MOVE_CLEAR_PROGRAMS, &CQvxGuiMoveBuilderDlg::OnClearPrograms)
    ON_BN_CLICKED(IDC_MOVE_COPY_FROM_DRIVE, &CQvxGuiMoveBuilderDlg::OnCopyFromDrive)
    ON_BN_CLICKED(IDC_MOVE_SEND, &CQvxGuiMoveBuilderDlg::OnSendToDrive)
    ON_CBN_SELCHANGE(IDC_MOVE_PROFILE, &CQvxGuiMoveBuilderDlg::OnProfileChanged)
    ON_BN_CLICKED(IDC_MOVE_SAVE_NVM, &CQvxGuiMoveBuilderDlg::OnSaveToNvm)
    ON_BN_CLICKED(IDC_MOVE_EXECUTE, &CQvxGuiMoveBuilderDlg::OnExecute)
    ON_BN_CLICKED(IDC_MOVE_BACKUP, &CQvxGuiMoveBuilderDlg::OnBackupProfiles)
    ON_BN_CLICKED(IDC_MOVE_RESTORE, &CQvxGuiMoveBuilderDlg::OnRestoreProfiles)
    ON_BN_CLICKED(IDC_MOVE_QUICK_BACKUP, &CQvxGuiMoveBuilderDlg::OnQuickBackup)
    ON_BN_CLICKED(IDC_MOVE_QUICK_RESTORE, &CQvxGuiMoveBuilderDlg::OnQuickRestore)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {
constexpr const char* kProfileRunning =
    "Profile is in process. Please wait for completion or abort the profile before changing profiles.";
constexpr const char* kBackupFilter = "Korvane Backup Files (*.bk)|*.bk||";
// COLORREF is 0x00BBGGRR, so rows alternate white and a pale green, and rows no step chain reaches
// are tinted red.
constexpr COLORREF kOddRow = 0xFFFFFF;
constexpr COLORREF kEvenRow = 0xF0FAF0;
constexpr COLORREF kUnreachableRow = 0x8080FF;
const char* const kColumns[] = {"Step", "Control Type", "Control Value", "Action Trigger", "Trigger Value", "Action"};

// Column numbers follow the order of kColumns.
enum Column { kStepColumn = 0, kControlColumn, kControlValueColumn, kTriggerColumn, kTriggerValueColumn, kActionColumn };

constexpr const char* kTorqueConstantName = "Torque Constant";
// The drive holds the constant in 16 bits, in hundredths.
constexpr double kMaxTorqueConstant = 655.35;

void Trace(const char* text) { AfxDebugLog("%s", text); }

// A cell's typed value may carry the unit the cell shows with it ("1.5 s"): the
// number is what is left once that unit is taken off, and it must be the whole of it.
bool ReadCellNumber(CString text, int kind, const ProfileUnitContext& context, double& value)
{
    // The unit is what formatting 0 with the unit adds over formatting it without. If a time cell
    // shows "0 s" against "0", the unit is "s", and a typed "1.5s" is read as 1.5. A text that is
    // only the unit is left whole.
    CString unit = FormatUnitValue(kind, 0, context, true).Mid(FormatUnitValue(kind, 0, context, false).GetLength());
    unit.Trim();
    text.Trim();
    if (!unit.IsEmpty() && text.GetLength() > unit.GetLength() && text.Right(unit.GetLength()).CompareNoCase(unit) == 0)
        text = text.Left(text.GetLength() - unit.GetLength());
    return ReadTypedNumber(text, value);
}
}  // namespace

CQvxGuiMoveBuilderDlg::CQvxGuiMoveBuilderDlg() : CGuiUpdateDlg(IDD), m_working(this)
{
    m_statusFlags = kStatusWord | kStatusFault;
    // Each drive profile points back to this window through m_window, as m_working does through
    // its constructor argument.
    for (CQvxMoveBuilderStepArray& profile : m_drive)
        profile.m_window = this;
}

CQvxGuiMoveBuilderDlg::~CQvxGuiMoveBuilderDlg() = default;

CComboBox* CQvxGuiMoveBuilderDlg::Combo(int id) const { return static_cast<CComboBox*>(GetDlgItem(id)); }

int CQvxGuiMoveBuilderDlg::Ask(const CString& text, UINT type, int scripted)
{
    return CGuiUpdateItem::MessageBox(text, type, 0, scripted);
}

CString CQvxGuiMoveBuilderDlg::DriveName()
{
    // An unnamed drive is named by its number.
    CString name = GetDriveName();
    if (name.IsEmpty())
        name.Format("%d", GetDrive());
    return name;
}

BOOL CQvxGuiMoveBuilderDlg::OnInitDialog()
{
    CGuiUpdateDlg::OnInitDialog();
    SetEnableButton(GetDlgItem(IDC_MOVE_ENABLE));
    SetUpLists();
    // Both unit lists offer the same two choices; the selected index is the unit sent in the
    // torque word's high 16 bits.
    for (CComboBox* units : {Combo(IDC_MOVE_TORQUE_UNITS), Combo(IDC_MOVE_DRIVE_TORQUE_UNITS)}) {
        units->AddString("Lb-in/A");
        units->AddString("Nm/A");
        units->SetCurSel(0);
    }
    // The working profile starts with one default step.
    m_working.AddStep(CQvxMoveBuilderStep(&m_working));
    ResetUpdateTimer();
    return TRUE;
}

void CQvxGuiMoveBuilderDlg::SetUpLists()
{
    // The lists take the places the template keeps for them.
    const auto place = [this](CReportCtrl& list, int id) {
        // The template's control at each id only marks the place: it is destroyed, and the report
        // list is created with the same id and rectangle.
        CWnd* holder = GetDlgItem(id);
        CRect rect;
        holder->GetWindowRect(&rect);
        ScreenToClient(&rect);
        holder->DestroyWindow();
        list.CreateReport(this, static_cast<UINT>(id), &rect);
        for (int column = 0; column < 6; ++column)
            list.InsertColumn(column, kColumns[column], LVCFMT_LEFT, column == 0 ? 40 : 88);
        // A column of choices is as wide as its longest choice and the drop-down's button.
        for (int column : {kControlColumn, kTriggerColumn, kActionColumn})
            list.SetColumnWidth(column, std::max(list.GetColumnWidth(column), ChoicesWidth(list, column)));
    };
    place(m_workList, IDC_MOVE_WORK_LIST);
    place(m_driveList, IDC_MOVE_DRIVE_LIST);
    // Only the working list is editable, and this window answers its edit callbacks:
    // GetColumnEditType, GetItemSelection, GetItemText and the change handlers.
    m_workList.SetCallback(this);
    m_workList.m_bEditable = TRUE;
    for (int column : {kControlColumn, kTriggerColumn, kActionColumn})
        m_workList.SetComboCell(column, -1);
}

int CQvxGuiMoveBuilderDlg::ChoicesWidth(CReportCtrl& list, int column)
{
    CClientDC dc(&list);
    if (CFont* font = list.GetFont())
        dc.SelectObject(font);
    constexpr int kMargins = 12, kDropButton = 20;
    int widest = dc.GetTextExtent(kColumns[column]).cx;
    // Codes are counted from 0 to the last entry of each table, so each choice is measured once.
    // The torque choice is measured with the flag FillStepList passes as TorqueSensor() set.
    const int choices = column == kControlColumn ? kControlPosition + 1
                        : column == kTriggerColumn ? kTriggerDigitalInput + 1
                                                   : kActionNextStep + 1;
    for (int code = 0; code < choices; ++code) {
        CQvxMoveBuilderStep probe;
        probe.m_controlType = probe.m_triggerType = probe.m_action = code;
        const CString text = column == kControlColumn   ? probe.ControlTypeText(code == kControlTorque)
                             : column == kTriggerColumn ? probe.TriggerTypeText()
                                                        : probe.ActionText();
        widest = std::max(widest, dc.GetTextExtent(text).cx);
    }
    // 12 for margins and 20 for the drop-down button are added to the widest text.
    return widest + kMargins + kDropButton;
}

void CQvxGuiMoveBuilderDlg::FillProfileList()
{
    CComboBox* list = Combo(IDC_MOVE_PROFILE);
    list->ResetContent();
    m_profileCount = 0;
    int family = -1;
    if (CCommAppServices* app = CCommAppServices::Get())
        family = app->GetDriveFamily(GetDrive());
    // Kreln drives offer 8 profiles and Tavro drives 16. Any other family, or no application
    // services, leaves no profiles and says so.
    if (family == kFamilyKreln)
        m_profileCount = 8;
    else if (family == kFamilyTavro)
        m_profileCount = 16;
    else
        Ask("Invalid drive type.  Cannot setup program selection.", MB_OK, IDOK);
    for (int n = 0; n < m_profileCount; ++n) {
        CString text;
        text.Format("%d", n);
        list->AddString(text);
    }
}

int CQvxGuiMoveBuilderDlg::GetSelectedProfile() const
{
    const int selected = Combo(IDC_MOVE_PROFILE)->GetCurSel();
    // No selection, or one beyond this drive's profiles, gives -1.
    return selected >= 0 && selected < m_profileCount ? selected : -1;
}

int CQvxGuiMoveBuilderDlg::PrepareQueries()
{
    // Without a drive nothing is prepared.
    if (GetDrive() < 0)
        return 0;
    if (CGlobalParameterTable* table = m_pList ? m_pList->GetParameterTable() : nullptr)
        for (int id : {GPD_A2E_CURRENT_GAIN, GPD_A2E_VEL_GAIN, GPD_MDL13, GPD_VER})
            table->RequestParameterQuery(GetDrive(), id);
    FillProfileList();
    // Done before the drive check below, so a restore that reached the drive has already dropped
    // m_needsNvmSave.
    TakeRestoreEnd();
    // The profile sent to the drive left behind is not this drive's to save.
    if (GetDrive() != m_unsavedDrive)
        m_needsNvmSave = false;
    // Another drive, or the same one again: what was read of its profiles is read anew.
    for (CQvxMoveBuilderStepArray& profile : m_drive)
        profile.RemoveAll();
    m_exchange = kNoExchange;
    m_pendingLoad = 0;
    m_shownProfile = -1;
    m_handledSelector = -1;
    m_haveRunWord = m_haveSelector = m_haveTorqueWord = false;
    // Clearing these makes InitialUpdate wait for fresh run word and selector readings and load
    // once more.
    m_startupLoadDone = false;
    return 1;
}

int CQvxGuiMoveBuilderDlg::SubscribeStatusQueries()
{
    const int done = CGuiUpdateDlg::SubscribeStatusQueries();
    // The profile polls are bound only after the base's subscriptions succeed.
    if (done)
        BindPolls();
    return done;
}

void CQvxGuiMoveBuilderDlg::BindPolls()
{
    const BYTE drive = static_cast<BYTE>(GetDrive());
    // Each answer lands in OnStatusResponse, which keeps the value; the run word, selector and
    // torque word are also marked as received.
    SendQuery(drive, kProfileSelectorParameter, 200);
    SendQuery(drive, kProfileRunParameter, 200);
    SendQuery(drive, kMotorTypeParameter, 1000);
    SendQuery(drive, kTorqueWordParameter, 500);
    SendQuery(drive, kTorqueOffsetParameter, 600);
    SendQueryWithArgument(drive, kHardwareFlagsParameter, kHardwareFlagsIndexParameter, 14, 1000);
}

int CQvxGuiMoveBuilderDlg::InitialUpdate()
{
    // Returns 0 until both the run word and the selector have been read, so the startup load waits
    // for them.
    if (!m_haveRunWord || !m_haveSelector)
        return 0;
    if (!m_startupLoadDone) {
        m_startupLoadDone = true;
        // A running profile defers the load; ProcessResponses starts it when the run word shows
        // the run is over.
        if (IsProfileRunning()) {
            CString text;
            text.Format("Profile is in process. Will automatically load Profile #%d when drive profile has been "
                        "completed or aborted.",
                        static_cast<int>(m_selector));
            Ask(text, MB_OK, IDOK);
            m_waitForRunEnd = true;
        } else {
            Trace("Loading the Hardware Selector profile");
            // The selector is marked as handled so that CheckHardwareSelector does not load it a
            // second time.
            m_handledSelector = m_selector;
            // Started again (a backup engine's run has ended): a profile sent and not saved is
            // read where it is, in the drive's table in use, which a recall would replace.
            if (m_needsNvmSave && m_unsavedProfile >= 0 && m_unsavedProfile < m_profileCount)
                ReadProfileInUse(m_unsavedProfile);
            else
                StartLoad(m_selector >= 0 && m_selector < m_profileCount ? m_selector : 0);
        }
    }
    RefreshLists();
    return 1;
}

void CQvxGuiMoveBuilderDlg::StartLoad(int profile)
{
    // A profile outside this drive's range is ignored.
    if (profile < 0 || profile >= m_profileCount)
        return;
    Combo(IDC_MOVE_PROFILE)->SetCurSel(profile);
    // m_shownProfile is set before the load command goes out, because the command's
    // acknowledgement in OnStatusResponse reads that profile.
    m_shownProfile = profile;
    WriteProfileLoad(profile);
}

void CQvxGuiMoveBuilderDlg::ReadProfileInUse(int profile)
{
    Combo(IDC_MOVE_PROFILE)->SetCurSel(profile);
    m_shownProfile = profile;
    // No load command is sent, so the drive's table in use is read as it stands.
    BeginReceiveProfile(profile);
}

// A restore this window started ends by starting every window again: one that reached the
// drive has recalled stored profiles over the one sent; one refused before any line left it there.
void CQvxGuiMoveBuilderDlg::TakeRestoreEnd()
{
    CProfileBackupEngine* engine = CProfileBackupEngine::Get();
    // Without an engine, the restore counts as having ended with the drive untouched.
    const CProfileBackupEngine::RestoreEnd end =
        engine ? engine->LastRestoreEnd() : CProfileBackupEngine::kDriveUntouched;
    if (!m_restoreStarted || end == CProfileBackupEngine::kRestoreRunning)
        return;
    m_restoreStarted = false;
    // Only a restore that reached the drive drops the unsaved flag; one refused before any line
    // went out leaves the sent profile unsaved.
    if (end == CProfileBackupEngine::kDriveReached)
        m_needsNvmSave = false;
}

bool CQvxGuiMoveBuilderDlg::WriteProfileLoad(int profile)
{
    // m_pendingLoad is set whether or not the command could be sent; a false return only informs
    // the caller.
    m_pendingLoad = 1;
    // Profile slots are numbered from kProfileSlotBase, so profile 3 is written as
    // kProfileSlotBase + 3.
    return SendCommand(static_cast<BYTE>(GetDrive()), kProfileLoadParameter, kProfileSlotBase + profile) >= 0;
}

bool CQvxGuiMoveBuilderDlg::BeginReceiveProfile(int profile)
{
    // Refused while another exchange runs or when the profile is outside the drive's range; the
    // trace records the refusal.
    if (m_exchange != kNoExchange || profile < 0 || profile >= m_profileCount) {
        Trace("********** Could not RequestMoveData()");
        return false;
    }
    Trace("********** RequestMoveData()");
    m_exchange = kReceivingProfile;
    m_exchangeProfile = profile;
    m_drive[profile].m_window = this;
    // A receive that cannot start ends at once as failed and shows "Profile loaded with errors.",
    // yet the call still returns true.
    if (!m_drive[profile].BeginReceive(GetDrive()))
        EndExchange(CQvxMoveBuilderStepArray::kFailed);
    UpdateEnabling();
    return true;
}

void CQvxGuiMoveBuilderDlg::OnStatusResponse(const CAmpResponseToGui& response)
{
    const LONG value = response.GetValue();
    switch (response.m_code) {
    // Step select and step data answers, including errors and write acknowledgements, belong to
    // the running exchange.
    case kStepSelectParameter:
    case kStepDataParameter:
        OnExchangeResponse(response);
        return;
    case kProfileLoadParameter:
        // Only a successful write of a load this window asked for starts reading the loaded
        // profile back.
        if (response.m_write && !response.m_error && m_pendingLoad) {
            m_pendingLoad = 0;
            BeginReceiveProfile(m_shownProfile);
        }
        return;
    default:
        break;
    }
    // Other errors and write acknowledgements go to the base unchanged; only read values are kept
    // below.
    if (response.m_error || response.m_write) {
        CGuiUpdateDlg::OnStatusResponse(response);
        return;
    }
    switch (response.m_code) {
    case kProfileRunParameter:
        m_runWord = value;
        m_haveRunWord = true;
        break;
    case kProfileSelectorParameter:
        m_selector = value;
        m_haveSelector = true;
        break;
    case kTorqueWordParameter:
        m_torqueWord = value;
        m_haveTorqueWord = true;
        break;
    case kMotorTypeParameter:
        m_motorType = value;
        break;
    case kHardwareFlagsParameter:
        m_hardwareFlags = value;
        break;
    case kTorqueOffsetParameter:
        m_torqueOffset = value;
        break;
    default:
        CGuiUpdateDlg::OnStatusResponse(response);
    }
}

void CQvxGuiMoveBuilderDlg::OnExchangeResponse(const CAmpResponseToGui& response)
{
    if (m_exchange == kNoExchange)
        return;
    // A send's answers are for m_working, a receive's for the drive profile being read.
    CQvxMoveBuilderStepArray& steps = m_exchange == kSendingProfile ? m_working : m_drive[m_exchangeProfile];
    int result = steps.OnStepResponse(response, GetDrive());
    // A last step that chains into nothing was still written whole.
    if (result == CQvxMoveBuilderStepArray::kFailed && !response.m_error && m_exchange == kSendingProfile &&
        steps.m_current >= steps.GetSize())
        result = CQvxMoveBuilderStepArray::kFinished;
    if (result == CQvxMoveBuilderStepArray::kFinished || result == CQvxMoveBuilderStepArray::kFailed)
        EndExchange(result);
}

void CQvxGuiMoveBuilderDlg::EndExchange(int result)
{
    // m_exchange is cleared first so that the read-back below can start, because
    // BeginReceiveProfile refuses while an exchange runs.
    const int exchange = m_exchange;
    m_exchange = kNoExchange;
    const bool failed = result == CQvxMoveBuilderStepArray::kFailed;
    if (exchange == kReceivingProfile) {
        Trace("********** Last Input Data Received.");
        if (failed)
            Ask("Profile loaded with errors.", MB_OK, IDOK);
    } else if (exchange == kSendingProfile) {
        Trace("********** Last Output Data Received.");
        if (failed) {
            Ask("Error sending data to drive.  Please try again", MB_OK, IDOK);
        } else {
            m_workChanged = false;
            // A successful send leaves the profile unsaved for this drive and the selected
            // profile. That profile is then read back so the drive list shows what the drive now
            // holds.
            m_needsNvmSave = true;
            m_unsavedDrive = GetDrive();
            m_unsavedProfile = GetSelectedProfile();
            BeginReceiveProfile(GetSelectedProfile());
        }
    }
    RefreshLists();
    UpdateEnabling();
}

void CQvxGuiMoveBuilderDlg::ProcessResponses()
{
    CGuiUpdateDlg::ProcessResponses();
    // The run state and torque word are updated first, so the context comparison below sees the
    // newest torque word.
    UpdateRunState();
    UpdateTorqueWord();
    // A conversion or the motor type come after the rows were drawn: they are drawn again.
    if (UnitContext(false) != m_drawnWork || UnitContext(true) != m_drawnDrive)
        RefreshLists();
    CheckHardwareSelector();
    // A load deferred by InitialUpdate starts once a run word shows no profile running, taking the
    // selector's profile or profile 0.
    if (m_waitForRunEnd && m_haveRunWord && !IsProfileRunning()) {
        m_waitForRunEnd = false;
        m_handledSelector = m_selector;
        StartLoad(m_selector >= 0 && m_selector < m_profileCount ? m_selector : 0);
    }
    UpdateEnabling();
}

void CQvxGuiMoveBuilderDlg::UpdateRunState()
{
    const CString text = IsProfileRunning() ? "Abort Profile" : "Execute Profile";
    CString shown;
    GetDlgItemText(IDC_MOVE_EXECUTE, shown);
    // The button text is set only when it changes.
    if (shown != text)
        SetDlgItemText(IDC_MOVE_EXECUTE, text);
}

void CQvxGuiMoveBuilderDlg::UpdateTorqueWord()
{
    if (!m_haveTorqueWord || m_torqueWord == m_shownTorqueWord)
        return;
    m_shownTorqueWord = m_torqueWord;
    CString text;
    // The low 16 bits hold hundredths and the high bits the unit: a word of 0x000101A9 shows 4.25
    // with unit 1, Nm/A. A unit outside 0 and 1 leaves the list's selection as it was.
    text.Format("%.2f", static_cast<double>(m_torqueWord & 0xFFFF) / 100.0);
    SetDlgItemText(IDC_MOVE_DRIVE_TORQUE_CONST, text);
    const int unit = static_cast<int>(static_cast<DWORD>(m_torqueWord) >> 16);
    if (unit >= 0 && unit < 2)
        Combo(IDC_MOVE_DRIVE_TORQUE_UNITS)->SetCurSel(unit);
    RefreshLists();
}

void CQvxGuiMoveBuilderDlg::CheckHardwareSelector()
{
    // Nothing is done before the startup load, while an exchange or a deferred load is running, or
    // when this selector value was already handled.
    if (!m_haveSelector || m_exchange != kNoExchange || !m_startupLoadDone || m_waitForRunEnd ||
        m_selector == m_handledSelector)
        return;
    m_handledSelector = m_selector;
    // Each new selector value is handled once. A value that is already shown, or outside the
    // drive's range, is only marked as handled.
    if (m_selector == m_shownProfile || m_selector < 0 || m_selector >= m_profileCount)
        return;
    // The user is not asked here: the unsaved profile is reported lost, and its flag is dropped
    // before loading.
    if (m_needsNvmSave) {
        CString text;
        text.Format("Hardware selector changed the currently selected profile.  Changes to Profile #%d not saved to "
                    "NVM have been lost.",
                    m_shownProfile);
        Ask(text, MB_OK, IDOK);
        m_needsNvmSave = false;
    }
    StartLoad(m_selector);
}

void CQvxGuiMoveBuilderDlg::UpdateEnabling()
{
    // Every editing and transfer control is disabled while an exchange runs and enabled again when
    // it ends; a control that does not exist is skipped.
    const BOOL idle = m_exchange == kNoExchange;
    for (int id : {IDC_MOVE_ADD_STEP, IDC_MOVE_REMOVE_STEP, IDC_MOVE_REMOVE_ALL, IDC_MOVE_CLEAR_PROGRAMS,
                   IDC_MOVE_COPY_FROM_DRIVE, IDC_MOVE_SEND, IDC_MOVE_SAVE_NVM, IDC_MOVE_PROFILE, IDC_MOVE_BACKUP,
                   IDC_MOVE_RESTORE, IDC_MOVE_QUICK_BACKUP, IDC_MOVE_QUICK_RESTORE}) {
        CWnd* control = GetDlgItem(id);
        if (control && control->IsWindowEnabled() != idle)
            control->EnableWindow(idle);
    }
    // Both bits of 0x3000 must be set: 0x3000 enables the offset fields, while 0x1000 alone does
    // not.
    const BOOL offset = (m_hardwareFlags & 0x3000) == 0x3000;
    for (int id : {IDC_MOVE_TORQUE_OFFSET, IDC_MOVE_TORQUE_OFFSET_SPIN})
        if (GetDlgItem(id)->IsWindowEnabled() != offset)
            GetDlgItem(id)->EnableWindow(offset);
    CString text;
    text.Format("%.1f", static_cast<double>(m_torqueOffset));
    CString shown;
    GetDlgItemText(IDC_MOVE_TORQUE_OFFSET, shown);
    // The polled offset is not written into the field while the field has the focus, so the user's
    // typing is not overwritten.
    if (shown != text && GetFocus() != GetDlgItem(IDC_MOVE_TORQUE_OFFSET))
        SetDlgItemText(IDC_MOVE_TORQUE_OFFSET, text);
}

ProfileUnitContext CQvxGuiMoveBuilderDlg::UnitContext(bool forDrive) const
{
    ProfileUnitContext context;
    auto* self = const_cast<CQvxGuiMoveBuilderDlg*>(this);
    // Each value is taken only when the global table has it, and the have flags record which ones
    // were found.
    context.haveCurrentGain = self->GetGlobalParameterValue(-1, GPD_A2E_CURRENT_GAIN, context.currentGain);
    context.haveVelocityGain = self->GetGlobalParameterValue(-1, GPD_A2E_VEL_GAIN, context.velocityGain);
    context.haveMdl13 = self->GetGlobalParameterValue(-1, GPD_MDL13, context.mdl13);
    double version = 0;
    if (self->GetGlobalParameterValue(-1, GPD_VER, version))
        context.firmwareVersion = version;
    context.motorType = static_cast<int>(m_motorType);
    if (forDrive) {
        // The drive list converts with the drive's torque word; the working list converts with the
        // typed constant and chosen unit.
        context.SetTorqueWord(static_cast<DWORD>(m_torqueWord));
    } else {
        // A constant half typed or mistyped converts nothing, as an empty one does.
        CString text;
        GetDlgItemText(IDC_MOVE_TORQUE_CONST, text);
        if (!ReadTypedNumber(text, context.torqueConstant))
            context.torqueConstant = 0;
        context.torqueUnit = Combo(IDC_MOVE_TORQUE_UNITS)->GetCurSel();
    }
    return context;
}

void CQvxGuiMoveBuilderDlg::SetCell(CReportCtrl& list, int row, int column, const CString& text)
{
    // A cell is written only when its text differs, so unchanged rows are left alone.
    if (list.GetItemText(row, column) != text)
        list.SetItemText(row, column, text);
}

void CQvxGuiMoveBuilderDlg::FillStepList(CReportCtrl& list, const CQvxMoveBuilderStepArray& steps,
                                         const ProfileUnitContext& context)
{
    // Rows are removed or added at the end until the list matches the step count.
    while (list.GetItemCount() > steps.GetSize())
        list.DeleteItem(list.GetItemCount() - 1);
    while (list.GetItemCount() < steps.GetSize())
        list.InsertItem(list.GetItemCount(), "Step");
    bool reachable = true;
    for (int row = 0; row < steps.GetSize(); ++row) {
        const CQvxMoveBuilderStep& step = steps.GetAt(row);
        CString number;
        // Rows are numbered from 01.
        number.Format("%02u", static_cast<unsigned>(row + 1));
        SetCell(list, row, kStepColumn, number);
        SetCell(list, row, kControlColumn, step.ControlTypeText(context.TorqueSensor()));
        SetCell(list, row, kControlValueColumn,
                FormatUnitValue(ControlUnitKind(step, context), step.m_controlValue, context, true));
        SetCell(list, row, kTriggerColumn, step.TriggerTypeText());
        SetCell(list, row, kTriggerValueColumn, FormatUnitValue(TriggerUnitKind(step), step.m_triggerValue, context, true));
        SetCell(list, row, kActionColumn, step.ActionText());
        // A step is drawn as unreachable once any earlier step's action is something other than
        // Next Step. If step 2 stops, steps 3 onward are tinted; the first step is always
        // reachable.
        const COLORREF background = !reachable ? kUnreachableRow : (row % 2 ? kOddRow : kEvenRow);
        if (list.GetItemBkColor(0, row) != background)
            list.SetItemColors(row, 0, background);
        reachable = reachable && step.m_action == kActionNextStep;
    }
}

void CQvxGuiMoveBuilderDlg::RefreshLists()
{
    // Does nothing before the lists exist.
    if (!m_workList.GetSafeHwnd())
        return;
    // The contexts used for drawing are kept so that ProcessResponses can tell when a conversion
    // has changed.
    m_drawnWork = UnitContext(false);
    m_drawnDrive = UnitContext(true);
    FillStepList(m_workList, m_working, m_drawnWork);
    const int profile = GetSelectedProfile();
    static const CQvxMoveBuilderStepArray kNone;
    // Without a selected profile, the drive list is emptied through a static empty array.
    FillStepList(m_driveList, profile >= 0 ? m_drive[profile] : kNone, m_drawnDrive);
    CString total;
    total.Format("Total steps: %u", static_cast<unsigned>(m_working.GetSize()));
    CString shown;
    GetDlgItemText(IDC_MOVE_TOTAL_STEPS, shown);
    if (shown != total)
        SetDlgItemText(IDC_MOVE_TOTAL_STEPS, total);
}

// The choices a cell offers, in the order its drop-down lists them, so a list index is a position
// in this vector.
std::vector<int> CQvxGuiMoveBuilderDlg::CellCodes(int row, int column) const
{
    std::vector<int> codes;
    if (row < 0 || row >= m_working.GetSize())
        return codes;
    const CQvxMoveBuilderStep& step = m_working.GetAt(row);
    switch (column) {
    case kControlColumn:
        codes = {kControlCurrent, kControlTorque, kControlVelocity, kControlPosition};
        break;
    case kActionColumn:
        codes = {kActionStopDisable, kActionStopZeroCurrent, kActionStopZeroVelocity, kActionStopHoldPosition,
                 kActionNextStep};
        break;
    case kTriggerColumn:
        // A position step triggers only on position, and a torque step with a torque sensor offers
        // no torque triggers. Any other step offers the seven codes from kTriggerTime to
        // kTriggerDigitalInput.
        if (step.m_controlType == kControlPosition) {
            codes = {kTriggerPositionAbs, kTriggerPositionInc};
            break;
        }
        codes = {kTriggerTime};
        if (!(step.m_controlType == kControlTorque && UnitContext(false).TorqueSensor()))
            codes.insert(codes.end(), {kTriggerTorque, kTriggerTorqueSensV});
        codes.insert(codes.end(), {kTriggerVelocity, kTriggerPositionAbs, kTriggerPositionInc, kTriggerDigitalInput});
        break;
    default:
        break;
    }
    return codes;
}

int CQvxGuiMoveBuilderDlg::GetColumnEditType(CDListComboCtrl* list, int row, int column)
{
    // The value columns are edited as text. Columns with choices use a list built for this row,
    // and the step column is not edited (-1).
    if (column == kControlValueColumn || column == kTriggerValueColumn)
        return LCC_EDIT_TEXT;
    const std::vector<int> codes = CellCodes(row, column);
    if (codes.empty())
        return -1;
    // The choices depend on the row, so the column's list is made for it now.
    list->AddComboList(column);
    const bool sensor = UnitContext(false).TorqueSensor();
    for (int code : codes) {
        CQvxMoveBuilderStep probe;
        probe.m_controlType = probe.m_triggerType = probe.m_action = code;
        list->AddComboString(column == kControlColumn ? probe.ControlTypeText(sensor)
                             : column == kTriggerColumn ? probe.TriggerTypeText()
                                                        : probe.ActionText());
    }
    return LCC_EDIT_LIST;
}

int CQvxGuiMoveBuilderDlg::GetItemSelection(CDListComboCtrl* /*list*/, int row, int column)
{
    const std::vector<int> codes = CellCodes(row, column);
    if (codes.empty())
        return -1;
    const CQvxMoveBuilderStep& step = m_working.GetAt(row);
    const int current = column == kControlColumn ? step.m_controlType
                        : column == kTriggerColumn ? step.m_triggerType
                                                   : step.m_action;
    const auto at = std::find(codes.begin(), codes.end(), current);
    // The step's code as a list position, or -1 when it is not among the choices, such as a time
    // trigger left on a position step.
    return at == codes.end() ? -1 : static_cast<int>(at - codes.begin());
}

void CQvxGuiMoveBuilderDlg::OnItemSelectionChanged(CDListComboCtrl* /*list*/, int row, int column, int index,
                                                   BOOL unchanged)
{
    const std::vector<int> codes = CellCodes(row, column);
    // The index is mapped back through the same CellCodes, so it gives the code the user saw.
    if (unchanged || index < 0 || index >= static_cast<int>(codes.size()))
        return;
    CQvxMoveBuilderStep& step = m_working.ElementAt(row);
    int& field = column == kControlColumn ? step.m_controlType
                 : column == kTriggerColumn ? step.m_triggerType
                                            : step.m_action;
    field = codes[static_cast<size_t>(index)];
    m_workChanged = true;
    RefreshLists();
}

CString CQvxGuiMoveBuilderDlg::GetItemText(CDListComboCtrl* /*list*/, int row, int column)
{
    if (row < 0 || row >= m_working.GetSize())
        return CString();
    const CQvxMoveBuilderStep& step = m_working.GetAt(row);
    const ProfileUnitContext context = UnitContext(false);
    // Editing starts from the value without its unit.
    return column == kControlValueColumn
               ? FormatUnitValue(ControlUnitKind(step, context), step.m_controlValue, context, false)
               : FormatUnitValue(TriggerUnitKind(step), step.m_triggerValue, context, false);
}

void CQvxGuiMoveBuilderDlg::OnItemTextChanged(CDListComboCtrl* list, int row, int column, CString text,
                                              BOOL unchanged)
{
    // A cell left as it showed ("N/A", "<Unavailable>", a rounded value) keeps what the step holds.
    if (unchanged || row < 0 || row >= m_working.GetSize() ||
        (column != kControlValueColumn && column != kTriggerValueColumn)) {
        RefreshLists();
        return;
    }
    CQvxMoveBuilderStep& step = m_working.ElementAt(row);
    const ProfileUnitContext context = UnitContext(false);
    const int kind = column == kControlValueColumn ? ControlUnitKind(step, context) : TriggerUnitKind(step);
    // The step is changed here; a message means the value was held, rounded or not taken.
    CString told = TakeCellValue(step, column, kind, text, context);
    RefreshLists();
    // Told once the cell shows what the step keeps; the next key then belongs to that cell.
    if (!told.IsEmpty()) {
        Ask(told, MB_OK, IDOK);
        list->EditCellAgain(row, column);
    }
}

// Held or rounded, the step keeps what the drive will get; what the user is told, if anything.
CString CQvxGuiMoveBuilderDlg::TakeCellValue(CQvxMoveBuilderStep& step, int column, int kind, const CString& text,
                                             const ProfileUnitContext& context)
{
    const char* name = kColumns[column];
    double engineering = 0;
    if (!ReadCellNumber(text, kind, context, engineering))
        return NotANumberText(name, text, CNumberField::kNothingKept);
    const std::optional<CEntryConversion> conversion = UnitConversion(kind, context, name);
    const CEntryConversion::Taken taken = conversion ? conversion->Take(engineering) : CEntryConversion::Taken();
    // Without a conversion for this kind, the step is left unchanged.
    if (!taken.converted)
        return "This value cannot be entered: its conversion factor is not available.";
    (column == kControlValueColumn ? step.m_controlValue : step.m_triggerValue) = static_cast<int>(taken.drive);
    m_workChanged = true;
    return taken.changed ? taken.message : CString();
}

void CQvxGuiMoveBuilderDlg::OnAddStep()
{
    // At kProfileMaxSteps no step is added.
    if (m_working.GetSize() >= kProfileMaxSteps) {
        Ask("The maximum number of steps has been reached.", MB_OK, IDOK);
        return;
    }
    m_working.AddStep(CQvxMoveBuilderStep(&m_working));
    m_workChanged = true;
    RefreshLists();
}

void CQvxGuiMoveBuilderDlg::OnRemoveStep()
{
    std::vector<int> rows;
    for (POSITION pos = m_workList.GetFirstSelectedItemPosition(); pos;)
        rows.push_back(m_workList.GetNextSelectedItem(pos));
    if (rows.empty()) {
        Ask("No steps selected.", MB_OK, IDOK);
        return;
    }
    if (Ask("Remove selected step(s)?", MB_YESNO, IDYES) != IDYES)
        return;
    // Rows are removed from the highest down so the lower indexes stay valid: for rows 1 and 3,
    // row 3 goes first, then row 1.
    std::sort(rows.rbegin(), rows.rend());
    for (int row : rows)
        if (row < m_working.GetSize())
            m_working.RemoveAt(row);
    m_workChanged = true;
    RefreshLists();
}

void CQvxGuiMoveBuilderDlg::OnRemoveAllMenu()
{
    // Emptying the profile sits one step further than a click.
    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, ID_MOVE_REMOVE_ALL_STEPS, "Remove All Steps");
    CRect button;
    GetDlgItem(IDC_MOVE_REMOVE_ALL)->GetWindowRect(&button);
    // TPM_RETURNCMD returns the chosen command instead of posting it, and the menu opens just
    // below the button.
    if (menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RETURNCMD, button.left, button.bottom + 2, this) ==
        ID_MOVE_REMOVE_ALL_STEPS)
        OnRemoveAllSteps();
}

void CQvxGuiMoveBuilderDlg::OnRemoveAllSteps()
{
    if (m_working.GetSize() == 0) {
        Ask("No steps to remove.", MB_OK, IDOK);
        return;
    }
    if (Ask("Remove all steps?", MB_YESNO, IDYES) != IDYES)
        return;
    m_working.RemoveAll();
    // A default step takes the place of the removed ones, as at start-up.
    m_working.AddStep(CQvxMoveBuilderStep(&m_working));
    m_workChanged = true;
    RefreshLists();
}

void CQvxGuiMoveBuilderDlg::OnClearPrograms()
{
    CString question;
    question.Format("Clear programs 1-%u?", static_cast<unsigned>(m_profileCount));
    if (Ask(question, MB_YESNO, IDYES) != IDYES)
        return;
    // Only the copies read from the drive are cleared; nothing is sent to the drive.
    for (CQvxMoveBuilderStepArray& profile : m_drive)
        profile.RemoveAll();
    Combo(IDC_MOVE_PROFILE)->SetCurSel(0);
    m_shownProfile = 0;
    m_workChanged = true;
    RefreshLists();
}

void CQvxGuiMoveBuilderDlg::OnCopyFromDrive()
{
    const int profile = GetSelectedProfile();
    // First asks whether to copy, then, if the working profile has changes, whether to abandon
    // them.
    if (profile < 0 || Ask("Copy Drive Profile to Working Profile?", MB_YESNO, IDYES) != IDYES)
        return;
    if (m_workChanged && Ask("Abandon current working changes?", MB_YESNO, IDYES) != IDYES)
        return;
    m_working = m_drive[profile];
    // m_window is set again after the assignment.
    m_working.m_window = this;
    CString constant;
    GetDlgItemText(IDC_MOVE_DRIVE_TORQUE_CONST, constant);
    // The drive's torque constant and unit are copied as well, so the copied steps convert as the
    // drive list shows them.
    SetDlgItemText(IDC_MOVE_TORQUE_CONST, constant);
    Combo(IDC_MOVE_TORQUE_UNITS)->SetCurSel(Combo(IDC_MOVE_DRIVE_TORQUE_UNITS)->GetCurSel());
    m_workChanged = false;
    RefreshLists();
}

// The steps the send writes, each as the working list shows it.
CString CQvxGuiMoveBuilderDlg::ListedSteps()
{
    // Redrawn first so the listed text matches what the send writes.
    RefreshLists();
    CString listed;
    for (int row = 0; row < m_workList.GetItemCount(); ++row) {
        listed += "Step " + m_workList.GetItemText(row, kStepColumn) + " = " + m_workList.GetItemText(row, kControlColumn);
        for (int column : {kControlValueColumn, kTriggerColumn, kTriggerValueColumn, kActionColumn})
            listed += ", " + m_workList.GetItemText(row, column);
        listed += "\r\n";
    }
    return listed;
}

void CQvxGuiMoveBuilderDlg::OnSendToDrive()
{
    // The checks run in this order: a running profile, an emptied torque constant, the user's
    // confirmation, then a running exchange.
    if (IsProfileRunning()) {
        Ask(kProfileRunning, MB_OK, IDOK);
        return;
    }
    if (TorqueConstantEmptied()) {
        // The engineer cleared the constant: say it is not sent rather than send the profile past it.
        Ask("The Torque Constant is empty and is not sent.  Please enter a Torque Constant before sending the profile.",
            MB_OK, IDOK);
        GotoDlgCtrl(GetDlgItem(IDC_MOVE_TORQUE_CONST));
        return;
    }
    if (AskToSend(ListedSteps()) != IDOK)
        return;
    if (m_exchange != kNoExchange) {
        Trace("********** Could not SendMoveData()");
        return;
    }
    Trace("********** SendMoveData()");
    // Polls begin again after the send starts, so no reading taken before it is
    // shown as the drive's state; the window's start-up is not run again, as it
    // would read a profile over the one being sent.
    ResetQueryStages(0, 1, 0);
    m_exchange = kSendingProfile;
    m_working.m_window = this;
    // A send that cannot start ends at once as failed, with its message.
    if (!m_working.BeginSend(GetDrive()))
        EndExchange(CQvxMoveBuilderStepArray::kFailed);
    UpdateEnabling();
}

void CQvxGuiMoveBuilderDlg::OnProfileChanged()
{
    CComboBox* list = Combo(IDC_MOVE_PROFILE);
    const int profile = list->GetCurSel();
    if (IsProfileRunning()) {
        Ask("Profile is in process. Wait for the Profile completion or abort the Profile to make the change.", MB_OK,
            IDOK);
        list->SetCurSel(m_shownProfile);
        return;
    }
    // Reselecting the shown profile, or clearing the selection, does nothing.
    if (profile == m_shownProfile || profile < 0)
        return;
    if (!MayAbandonUnsavedProfile()) {
        list->SetCurSel(m_shownProfile);
        return;
    }
    // The unsaved profile is given up and the selected one is loaded; it is read back when the
    // drive acknowledges the load.
    m_needsNvmSave = false;
    m_shownProfile = profile;
    WriteProfileLoad(profile);
    RefreshLists();
}

// A profile sent and not saved to NVM is given up only when the user says so.
bool CQvxGuiMoveBuilderDlg::MayAbandonUnsavedProfile()
{
    if (!m_needsNvmSave)
        return true;
    CString question;
    question.Format("Profile #%u needs to be saved to NVM.  Abandon changes?", static_cast<unsigned>(m_shownProfile));
    return Ask(question, MB_YESNO, IDYES) == IDYES;
}

void CQvxGuiMoveBuilderDlg::OnSaveToNvm()
{
    const int profile = GetSelectedProfile();
    if (profile < 0)
        return;
    CString question;
    question.Format("Save Profile #%u to NVM on Drive %s?", static_cast<unsigned>(profile),
                    static_cast<const char*>(DriveName()));
    if (Ask(question, MB_YESNO, IDYES) != IDYES)
        return;
    // The profile is saved to the same slot number the load uses. The unsaved flag drops only when
    // the command went out.
    if (SendCommand(static_cast<BYTE>(GetDrive()), kProfileSaveParameter, kProfileSlotBase + profile) < 0) {
        Ask("Could not save to NVM.", MB_OK, IDOK);
        return;
    }
    m_needsNvmSave = false;
}

void CQvxGuiMoveBuilderDlg::OnExecute()
{
    const BYTE drive = static_cast<BYTE>(GetDrive());
    if (IsProfileRunning()) {
        // While a profile runs, the button aborts it by sending 0; otherwise it starts a run by
        // sending 1.
        if (SendCommand(drive, kProfileRunParameter, 0) < 0)
            Ask("Operation failed.  Please try again", MB_OK, IDOK);
        return;
    }
    // Running needs the drive to be enabled, unless bit 0x200 of the run word is set.
    if (!DriveEnabled() && !(m_runWord & 0x200)) {
        Ask("Please enable drive before running profile.", MB_OK, IDOK);
        return;
    }
    CString question;
    question.Format("Execute Profile on Drive %s?", static_cast<const char*>(DriveName()));
    if (Ask(question, MB_YESNO, IDYES) != IDYES)
        return;
    if (SendCommand(drive, kProfileRunParameter, 1) < 0)
        Ask("Operation failed.  Please try again", MB_OK, IDOK);
}

bool CQvxGuiMoveBuilderDlg::TorqueConstantEmpty() const
{
    CString text;
    GetDlgItemText(IDC_MOVE_TORQUE_CONST, text);
    text.Trim();
    return text.IsEmpty();
}

bool CQvxGuiMoveBuilderDlg::TorqueConstantEmptied() const
{
    const auto* edit = static_cast<const CEdit*>(GetDlgItem(IDC_MOVE_TORQUE_CONST));
    // Only a field the user changed and left empty blocks a send; an empty field that was never
    // touched does not.
    return edit && edit->GetModify() && TorqueConstantEmpty();
}

// Enter in the field, or the user's own Tab or click to another control of the
// window; the focus another window takes leaves the constant unsent.
void CQvxGuiMoveBuilderDlg::OnFieldEntered(int id)
{
    if (id == IDC_MOVE_TORQUE_CONST)
        OnTorqueConstantCommitted();
}

void CQvxGuiMoveBuilderDlg::OnTorqueConstantCommitted()
{
    const int unit = Combo(IDC_MOVE_TORQUE_UNITS)->GetCurSel();
    // Nothing is sent unless the unit is 0 or 1 and there is a drive.
    if (unit < 0 || unit > 1 || GetDrive() < 0)
        return;
    // An empty field is no constant: the drive keeps its own (Send To Drive says so).
    if (TorqueConstantEmpty())
        return;
    // Held in hundredths in the word's low 16 bits.
    const CEntryConversion conversion =
        CEntryConversion(kTorqueConstantName, "%0.2f").ScaledBy(100).ShownRange(0, kMaxTorqueConstant);
    double hundredths = 0;
    if (!CNumberField(*this).ReadForDrive(this, IDC_MOVE_TORQUE_CONST, conversion, hundredths))
        return;
    // Hundredths go in the low 16 bits with the unit above them: 4.25 Nm/A gives 425 | 1 << 16 =
    // 0x000101A9.
    const LONG word = static_cast<LONG>(static_cast<int>(hundredths) | (unit << 16));
    SendCommand(static_cast<BYTE>(GetDrive()), kTorqueWordParameter, word);
    // Redrawn because the working list converts with the constant.
    RefreshLists();
}

CString CQvxGuiMoveBuilderDlg::DocumentsFolder() const
{
    CString folder = GetUserFilesFolder();
    // A trailing slash is dropped so that callers can append "/" and a name.
    folder.TrimRight('/');
    return folder;
}

void CQvxGuiMoveBuilderDlg::OnBackupProfiles()
{
    CString pending;
    if (m_pList)
        for (POSITION pos = m_pList->GetHeadPosition(); pos;) {
            CGuiUpdateItem* item = m_pList->GetNext(pos);
            // Other windows whose pending-changes state is 1 are listed by name.
            if (item != this && item->GetPendingChangesState(0) == 1)
                pending += item->GetItemName() + "\r\n";
        }
    if (!pending.IsEmpty() &&
        Ask("The following windows have data that needs to be saved: \r\n\r\n" + pending +
                "\r\nDo you wish to abandon all changes? (Click 'No' to abort backup)",
            MB_YESNO, IDYES) != IDYES)
        return;
    // The backup recalls each stored profile into the table in use, which replaces a profile
    // sent but not saved: asked as a change of profile asks.
    if (!MayAbandonUnsavedProfile())
        return;
    CFileDialog dialog(FALSE, "bk", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kBackupFilter, this);
    dialog.m_ofn.lpstrTitle = "Backup All Profiles";
    if (dialog.DoModal() != IDOK)
        return;
    CProfileBackupEngine* engine = CProfileBackupEngine::Get();
    CString why;
    if (!engine || !engine->BackupDrive(GetDrive(), DriveName(), "MoveMakerBU.dat", dialog.GetPathName(),
                                        "All profiles successfully backed-up", why)) {
        Ask(NotStartedText("The profiles could not be backed up", why), MB_OK, IDOK);
        return;
    }
    // A backup that started clears the unsaved flag, since the backup recalls stored profiles over
    // the one sent; the engine reports the backup's end.
    m_needsNvmSave = false;
}

CString CQvxGuiMoveBuilderDlg::NotStartedText(const char* what, const CString& why)
{
    // Gives "The profiles could not be restored." when there is no reason, or the same text with
    // the reason after a colon.
    return why.IsEmpty() ? CString(what) + "." : CString(what) + ": " + why + ".";
}

void CQvxGuiMoveBuilderDlg::OnRestoreProfiles()
{
    // The restore recalls each stored profile into the table in use, as the backup does.
    if (!MayAbandonUnsavedProfile())
        return;
    CFileDialog dialog(TRUE, "bk", nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, kBackupFilter, this);
    dialog.m_ofn.lpstrTitle = "Restore Profiles";
    if (dialog.DoModal() != IDOK)
        return;
    CProfileBackupEngine* engine = CProfileBackupEngine::Get();
    CString why;
    if (!engine ||
        !engine->RestoreDrive(GetDrive(), DriveName(), dialog.GetPathName(), "All profiles successfully restored", why)) {
        Ask(NotStartedText("The profiles could not be restored", why), MB_OK, IDOK);
        return;
    }
    // Whether the profile sent is given up is known at the end: a file refused leaves it on the drive.
    m_restoreStarted = true;
}

void CQvxGuiMoveBuilderDlg::OnQuickBackup()
{
    if (DriveEnabled()) {
        Ask("Please disable drive before backing-up profiles.", MB_OK, IDOK);
        return;
    }
    char stamp[40] = "";
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The stamp is month-day-year, two dashes, then hour-minute-second, all characters a file name
    // can hold.
    std::strftime(stamp, sizeof stamp, "%m-%d-%Y--%H-%M-%S", &local);
    CString name;
    name.Format("Profile Backup for Drive %s - %s.bk",
                static_cast<const char*>(CProfileQuickBackup::SafeFileName(DriveName())),
                stamp);
    const CString path = DocumentsFolder() + "/" + name;
    std::vector<const CQvxMoveBuilderStepArray*> drives;
    // Each of this drive's profiles is written as m_drive holds it; a profile not read since the
    // drive was prepared is written empty.
    for (int n = 0; n < m_profileCount; ++n)
        drives.push_back(&m_drive[n]);
    CString error;
    if (!CProfileQuickBackup::Write(path, m_working, drives, error)) {
        Ask(error, MB_OK, IDOK);
        return;
    }
    m_lastQuickBackup = path;
}

void CQvxGuiMoveBuilderDlg::OnQuickRestore()
{
    if (DriveEnabled()) {
        Ask("Please disable drive before restoring profiles to drive.", MB_OK, IDOK);
        return;
    }
    if (m_workChanged) {
        // Yes writes a quick backup of the current state before the file is chosen; Cancel stops,
        // and No goes on.
        const int answer = Ask("Save changes first?", MB_YESNOCANCEL, IDNO);
        if (answer == IDCANCEL)
            return;
        if (answer == IDYES)
            OnQuickBackup();
    }
    // The file dialog opens in the folder last restored from, or else in the documents folder.
    const CString folder = m_moveFolder.IsEmpty() ? DocumentsFolder() : m_moveFolder;
    CFileDialog dialog(TRUE, "bk", folder + "/ProfileBackup.bk", OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, kBackupFilter,
                       this);
    if (dialog.DoModal() != IDOK)
        return;
    std::vector<CQvxMoveBuilderStepArray> drives;
    CString error;
    // m_working is replaced only when the whole file was read and checked.
    if (!CProfileQuickBackup::Read(dialog.GetPathName(), m_working, drives, m_profileCount, error)) {
        Ask(error, MB_OK, IDOK);
        return;
    }
    m_moveFolder = dialog.GetFolderPath();
    m_working.m_window = this;
    // The file's copies of the drive's profiles are what the drive held then: the Drive Profile
    // list goes on showing what it holds now, and the restored profile is the working one, to send.
    m_workChanged = true;
    RefreshLists();
}

int CQvxGuiMoveBuilderDlg::CanClose()
{
    // Closing asks only while the working profile has unsent changes, and never once m_closing is
    // set.
    if (m_closing || !m_workChanged)
        return 1;
    return Ask("Profile needs to be sent to the drive.  Abandon changes?", MB_YESNO, IDYES) == IDYES;
}

void CQvxGuiMoveBuilderDlg::SerializeLayout(CArchive& ar, int version)
{
    // The folder is put into m_properties before the base stores them, and taken back out after
    // the base loads them.
    if (ar.IsStoring())
        m_properties.SetString("DefaultMoveFilePath", m_moveFolder);
    CGuiUpdateDlg::SerializeLayout(ar, version);
    if (ar.IsLoading()) {
        m_moveFolder.Empty();
        m_properties.GetString("DefaultMoveFilePath", m_moveFolder);
    }
}

void CQvxGuiMoveBuilderDlg::OnDestroy()
{
    // Unsent working changes only produce a warning here; the window is destroyed either way.
    if (m_workChanged)
        Ask("Modified Profile will be lost after GUI is Closed!", MB_OK, IDOK);
    CGuiUpdateDlg::OnDestroy();
}
