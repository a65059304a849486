/*
 * Runs a drive control panel: it reads command, enable, fault, inhibit and tach registers plus a
 * set of global parameters, and shows them in edit boxes, labels, painted lamps and one or two
 * command bars with a red marker. SubscribeStatusQueries starts the reads. InitialUpdate waits
 * until the mode and every needed parameter are known, then loads the mode limits and sets
 * m_ready. After that, each ProcessResponses pass refreshes readings, shows or hides bar 2,
 * handles mode changes and repeats a held jog. Commands come from jog buttons, bar clicks, typed
 * values and the stop, fault reset, zero position and tach buttons, and every path ends a held jog
 * before a box or a drive change. Markers are redrawn by a 30 ms timer that stops after one draw;
 * WakeBarTimer restarts it.
 */
#include "setup/io/windows/QvxGuiCPanelDlg.h"

#include <cmath>
#include <cstdlib>
#include <tuple>
#include <utility>

#include "comm/link/CommAppServices.h"
#include "distribution/parameters/GlobalParameterTable.h"
#include "foundation/EntryConversion.h"
#include "foundation/TextHelpers.h"
#include "framework/GuiUpdateList.h"
#include "framework/NumberField.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/PaintDC.h"
#include "setup/io/PanelBarMath.h"
#include "setup/io/PanelOptionsSettings.h"
#include "setup/io/windows/QvxCPanelOptionsDlg.h"

IMPLEMENT_DYNCREATE(CQvxGuiCPanelDlg, CGuiUpdateDlg)

BEGIN_MESSAGE_MAP(CQvxGuiCPanelDlg, CGuiUpdateDlg)
    ON_BN_CLICKED(IDC_CPANEL_STOP, &CQvxGuiCPanelDlg::OnStop)
    ON_BN_CLICKED(IDC_CPANEL_FAULT_RESET, &CQvxGuiCPanelDlg::OnFaultReset)
    ON_BN_CLICKED(IDC_CPANEL_ZERO_POS, &CQvxGuiCPanelDlg::OnSetZeroPos)
    ON_BN_CLICKED(IDC_CPANEL_OPTIONS, &CQvxGuiCPanelDlg::OnOptions)
    ON_BN_CLICKED(IDC_CPANEL_TACH_REVERSE, &CQvxGuiCPanelDlg::OnTachReverse)
    ON_MESSAGE(WM_LBUTTONDOWN, &CQvxGuiCPanelDlg::OnMouseDown)
    ON_MESSAGE(WM_LBUTTONUP, &CQvxGuiCPanelDlg::OnMouseUp)
    ON_WM_PAINT()
    ON_WM_TIMER()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {
constexpr const char* kNoValues = "Could not receive values. Please try again.";
// Register codes. kCommand and kBar2Command are bar 1's and bar 2's command registers, and
// kPositionCommand takes the place of either in position mode (see SendBar).
constexpr WORD kTach = 658, kPositionCommand = 16995, kCommand = 3, kBar2Command = 35, kEnable = 174;
constexpr WORD kFaultWord = 20070, kCurrentMode = 3373, kInhibit = 20087, kMotorFeatures = 13524;
constexpr WORD kActualPosition = 16998, kFaultReset = 19060, kActualVelocity = 20179;
constexpr WORD kModeRegister = 13796;
// Timer id for the bar redraw; it is set with a 30 ms period both here and in WakeBarTimer.
constexpr UINT_PTR kBarTimer = 4;
// Time since the press before RepeatHeldJog steps again. m_heldTimer is restarted only on a press,
// so once 0.15 s has passed, every later pass steps while the button is held.
constexpr double kJogRepeatSeconds = 0.15;
// Global parameter ids that InitialUpdate requires before the panel is ready; they are the same
// set that SubscribeStatusQueries requests.
const int kNeededParameters[] = {6, 5, 15, 0, 10, 2, 1, 9};
// The lamp frames in the order PaintLamps fills them: state, HW inhibit, SW inhibit.
const int kLampIds[] = {IDC_CPANEL_LAMP_STATE, IDC_CPANEL_LAMP_HW, IDC_CPANEL_LAMP_SW};
// The jog buttons: bar 1's, then bar 2's, each fine down, step down, step up, fine up.
const int kJogIds[] = {IDC_CPANEL_FINE_DOWN,      IDC_CPANEL_STEP_DOWN,      IDC_CPANEL_STEP_UP,
                       IDC_CPANEL_FINE_UP,        IDC_CPANEL_BAR2_FINE_DOWN, IDC_CPANEL_BAR2_STEP_DOWN,
                       IDC_CPANEL_BAR2_STEP_UP,   IDC_CPANEL_BAR2_FINE_UP};
// Shown only while bar 2 is shown; kBar1OnlyControls are the reverse and are hidden while it is
// shown.
const int kBar2Controls[] = {IDC_CPANEL_BAR2_EDIT,      IDC_CPANEL_BAR2_FINE_DOWN, IDC_CPANEL_BAR2_STEP_DOWN,
                             IDC_CPANEL_BAR2_STEP_UP,   IDC_CPANEL_BAR2_FINE_UP,   IDC_CPANEL_PHASE_R,
                             IDC_CPANEL_PHASE_S};
const int kBar1OnlyControls[] = {IDC_CPANEL_TACH_REVERSE, IDC_CPANEL_VELOCITY_LABEL, IDC_CPANEL_VELOCITY};

// A lamp's caption, fill colour and text colour.
struct LampLook {
    const char* text;
    COLORREF face;
    COLORREF ink;
};
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr LampLook kFaultLamp{"Fault", RGB(190, 0, 0), kBlack};
constexpr LampLook kEnabledLamp{"Enabled", RGB(0, 128, 0), kBlack};
constexpr LampLook kDisabledLamp{"Disabled", RGB(255, 255, 0), kBlack};
constexpr COLORREF kLitFace = RGB(0, 0, 255), kLitInk = RGB(255, 255, 255);
constexpr COLORREF kUnlitFace = RGB(64, 64, 64), kUnlitInk = RGB(200, 200, 200);

// Gives the button's index in kJogIds, or -1 if it is not a jog. Indexes 4 to 7 belong to bar 2,
// and index % 4 picks the action: IDC_CPANEL_BAR2_STEP_UP gives 6, so bar 2 with 6 % 4 = 2, a step
// up.
int JogIndex(int id)
{
    for (int i = 0; i < 8; ++i)
        if (kJogIds[i] == id)
            return i;
    return -1;
}
}  // namespace

CQvxGuiCPanelDlg::CQvxGuiCPanelDlg()
    : CGuiUpdateDlg(IDD), m_bar1(std::make_unique<CPanelCommandBar>()), m_bar2(std::make_unique<CPanelCommandBar>())
{
    m_statusFlags = kStatusMode | kStatusWord | kStatusFault;
}

CQvxGuiCPanelDlg::~CQvxGuiCPanelDlg() = default;

BOOL CQvxGuiCPanelDlg::OnInitDialog()
{
    CGuiUpdateDlg::OnInitDialog();
    m_shownTexts.Forget();
    // RefreshTachBox produces states 0 to 6 and never -1, so the first refresh always applies.
    m_tachBoxState = -1;
    m_markerPen.CreatePen(PS_SOLID, 0, RGB(255, 0, 0));
    // If the timer fails, m_barTimerRunning stays 0 and WakeBarTimer will try to start it again
    // later.
    if (SetTimer(kBarTimer, 30)) {
        m_barTimerRunning = 1;
    } else {
        MessageBeep(0);
        Ask("ERROR: Cannot set ControlPanel timer.");
    }
    // Subclassed in kJogIds order, so that m_jogs[JogIndex(id)] is the button with that id.
    for (int i = 0; i < 8; ++i)
        m_jogs[i].SubclassDlgItem(static_cast<UINT>(kJogIds[i]), this);
    // Binds each bar to its picture frame, its edit box and the command register that SendBar
    // writes outside position mode.
    for (auto [bar, picture, edit, reg] : {std::tuple{m_bar1.get(), IDC_CPANEL_BAR1, IDC_CPANEL_BAR1_EDIT, kCommand},
                                           std::tuple{m_bar2.get(), IDC_CPANEL_BAR2, IDC_CPANEL_BAR2_EDIT, kBar2Command}}) {
        bar->m_picture = GetDlgItem(picture);
        bar->m_edit = GetDlgItem(edit);
        bar->m_register = reg;
    }
    // Only bar 1's picture is shown here; bar 2's is shown by ShowBar2.
    m_bar1->m_picture->ShowWindow(SW_SHOW);
    MeasureBar(*m_bar1);
    // The lamps are painted by the panel; the frames only give their places.
    for (int id : kLampIds)
        SetDlgItemText(id, "");
    SetEnableButton(GetDlgItem(IDC_CPANEL_ENABLE));
    UpdateLamps();
    return TRUE;
}

// Every prompt from the panel goes through here, so no box can come up while a jog keeps stepping.
int CQvxGuiCPanelDlg::Ask(const char* text, UINT type, int scriptedAnswer)
{
    // The user turns to the box: a held jog never goes on behind it.
    EndJog();
    return CGuiUpdateItem::MessageBox(text, type, 0, scriptedAnswer);
}

CString CQvxGuiCPanelDlg::IniPath() const
{
    // With no application services, the path is empty.
    CCommAppServices* app = CCommAppServices::Get();
    return app ? app->GetUserSettingsIniPath() : CString();
}

// ---- Queries and readings ---------------------------------------------------

int CQvxGuiCPanelDlg::SubscribeStatusQueries()
{
    // Without a drive (-1) nothing is subscribed and 0 is returned.
    const int drive = GetDrive();
    if (drive == -1)
        return 0;
    const BYTE address = static_cast<BYTE>(drive);
    // Tach and motor features are read once with notification; OnTachReverse and OnSetZeroPos
    // issue such reads again after they write.
    m_tach.Query(address, kTach, 0, kQryOneShot | kQryNotify);
    m_motorFeatures.Query(address, kMotorFeatures, 0, kQryOneShot | kQryNotify);
    // These seven registers are queried with 200 in place of the 0 that the one-shot reads pass,
    // and with no flags.
    for (auto [query, code] : {std::pair{&m_positionCommand, kPositionCommand}, std::pair{&m_bar2Command, kBar2Command},
                               std::pair{&m_command, kCommand}, std::pair{&m_enable, kEnable},
                               std::pair{&m_faults, kFaultWord}, std::pair{&m_currentMode, kCurrentMode},
                               std::pair{&m_inhibit, kInhibit}})
        query->Query(address, code, 200, 0);
    // Requests only when a list and its parameter table exist; these are the ids that
    // kNeededParameters requires.
    if (m_pList && m_pList->GetParameterTable())
        for (int id : {1, 9, 6, 5, 15, 2, 10, 0})
            m_pList->GetParameterTable()->RequestParameterQuery(drive, id);
    // The actual-value fields stand in for the framework's bound edits.
    SendQuery(address, kActualVelocity, 500, 0);
    SendQuery(address, kActualPosition, 100, 0);
    return CGuiUpdateDlg::SubscribeStatusQueries();
}

void CQvxGuiCPanelDlg::SetText(int id, const CString& text) { m_shownTexts.Set(*this, id, text); }

// Looks only at successful reads and always passes the response on to the base. Velocity is scaled
// by global parameter 0: raw 1500 with gain 0.1 shows "150.00". Position shows as a whole number.
void CQvxGuiCPanelDlg::OnStatusResponse(const CAmpResponseToGui& response)
{
    if (!response.m_error && !response.m_write) {
        CString text;
        double gain = 0;
        if (response.m_code == kModeRegister && !m_modeKnown) {
            // The first report is a mode change too, whatever value the framework assumed before it.
            m_modeKnown = 1;
            m_modeChanged = 1;
        } else if (response.m_code == kActualVelocity && GetGlobalParameterValue(-1, 0, gain)) {
            text.Format("%2.2f", response.GetValue() * gain);
            SetText(IDC_CPANEL_VELOCITY, text);
        } else if (response.m_code == kActualPosition) {
            text.Format("%0.0f", static_cast<double>(response.GetValue()));
            SetText(IDC_CPANEL_POSITION, text);
        }
    }
    CGuiUpdateDlg::OnStatusResponse(response);
}

// Any later change of the mode word is left for the next ProcessResponses pass to handle.
void CQvxGuiCPanelDlg::OnModeWordChanged(int) { m_modeChanged = 1; }

bool CQvxGuiCPanelDlg::HaveParameter(int id)
{
    double value = 0;
    return GetGlobalParameterValue(-1, id, value);
}

// Returns 0 when the parameter is not known; callers that must tell the difference use
// HaveParameter.
double CQvxGuiCPanelDlg::Parameter(int id)
{
    double value = 0;
    GetGlobalParameterValue(-1, id, value);
    return value;
}

// The mode value stays -1 until the mode register has answered. The result is false unless all six
// parameters are known, and the chain stops at the first missing one.
bool CQvxGuiCPanelDlg::BuildScaling(CPanelScaling& scaling)
{
    scaling.m_modeValue = m_modeKnown ? GetModeWord() : -1;
    return GetGlobalParameterValue(-1, 6, scaling.m_cs) && GetGlobalParameterValue(-1, 1, scaling.m_velInduction) &&
           GetGlobalParameterValue(-1, 9, scaling.m_currentGain) && GetGlobalParameterValue(-1, 0, scaling.m_velGain) &&
           GetGlobalParameterValue(-1, 2, scaling.m_tachGain) && GetGlobalParameterValue(-1, 10, scaling.m_etf);
}

// True when parameter 6 is above 15, the current mode reads 4 and bit 0x8 of parameter 15 is set;
// for example cs 16, mode 4 and hardware 9 give 9 & 8 = 8, so true. A missing value gives 0, with
// a box unless quiet.
int CQvxGuiCPanelDlg::TwoPhase(int quiet)
{
    double cs = 0, hardware = 0;
    LONG currentMode = 0;
    if (!GetGlobalParameterValue(-1, 6, cs) || !m_currentMode.GetValue(currentMode) ||
        !GetGlobalParameterValue(-1, 15, hardware)) {
        if (!quiet)
            Ask(kNoValues);
        return 0;
    }
    return cs > 15 && currentMode == 4 && (static_cast<long>(hardware) & 0x8);
}

// Bar 2 is in use when parameter 6 equals 9 or when TwoPhase holds; that check is quiet.
int CQvxGuiCPanelDlg::Bar2InUse() { return Parameter(6) == 9 || TwoPhase(1); }

// Chooses the limits entry for the drive's mode and the matching format, unit and digits.
void CQvxGuiCPanelDlg::SetBarMode(CPanelCommandBar& bar, int motorKind)
{
    const int mode = CPanelScaling::ModeOf(GetModeWord());
    bar.m_mode = m_modes.GetMode(CPanelScaling::EntryOf(mode));
    if (mode == kPanelModePosition) {
        bar.m_format = "%4.0f";
        bar.m_unit.Empty();
        bar.m_digits = 0;
    } else if (mode == kPanelModeVelocity) {
        bar.m_format = "%8.2lf";
        // Kind 1 is a linear motor; every other kind turns.
        bar.m_unit = motorKind == 1 ? "mm/sec" : "rpm";
        bar.m_digits = 2;
    } else {
        bar.m_format = "%2.3lf";
        bar.m_unit = "amps";
        bar.m_digits = 3;
    }
    // OnPaint treats -1 as nothing drawn, and DrawBars sees any new marker position as a move.
    bar.m_drawnX = -1;
}

// Returns 0 and retries until the base is done, the mode and current mode have answered and every
// needed parameter is known. Bar 1 is set with motor kind 0 here, so a velocity bar reads rpm
// until the first mode-change pass uses parameter 5.
int CQvxGuiCPanelDlg::InitialUpdate()
{
    const BarChange change(*this);
    if (!CGuiUpdateDlg::InitialUpdate() || !m_modeKnown || !m_currentMode.HasResponse() || !HaveParameter(6))
        return 0;
    for (int id : kNeededParameters)
        if (!HaveParameter(id))
            return 0;
    // Cleared before m_modes is rebuilt; the SetBarMode calls below assign the new entries.
    m_bar1->m_mode = m_bar2->m_mode = nullptr;
    m_modes.BuildDefaults();
    CPanelOptionsSettings::Load(m_modes, IniPath());
    m_ready = 1;
    const int mode = CPanelScaling::ModeOf(GetModeWord());
    // A two-phase drive outside current mode is told so, and 1 is written to its mode register.
    if (TwoPhase(1) && mode != kPanelModeCurrent && GetDrive() != -1) {
        Ask("Mode has been changed to 'Current Loop Closed'!");
        SendCommand(static_cast<BYTE>(GetDrive()), kModeRegister, 1);
    }
    SetBarMode(*m_bar2, 0);
    UpdateLabels(*m_bar2);
    SetBarMode(*m_bar1, 0);
    UpdateLamps();
    return 1;
}

// Does nothing until the panel is ready and the mode, parameters 5 and 6 and the enable, fault and
// tach reads have all answered.
void CQvxGuiCPanelDlg::ProcessResponses()
{
    const BarChange change(*this);
    CGuiUpdateDlg::ProcessResponses();
    if (!m_ready || !m_modeKnown || !HaveParameter(6) || !HaveParameter(5) || !m_enable.HasResponse() ||
        !m_faults.HasResponse() || !m_tach.HasResponse())
        return;
    CPanelScaling scaling;
    if (!BuildScaling(scaling))
        return;
    // Bar 1 reads the position command in position mode and the command register otherwise.
    CDmQueryVar& bar1Query = scaling.Mode() == kPanelModePosition ? m_positionCommand : m_command;
    ShowReading(bar1Query, *m_bar1, 1);
    if (Bar2InUse()) {
        // Bar 2's controls are switched only when its state differs from m_twoPhaseShown.
        if (!m_twoPhaseShown)
            ShowBar2(1);
        ShowReading(m_bar2Command, *m_bar2, 1);
        UpdateLabels(*m_bar2);
    } else {
        if (m_twoPhaseShown)
            ShowBar2(0);
        UpdateLabels(*m_bar1);
    }
    // The zero commands are skipped on the first mode seen after a restart (SetDrive sets
    // m_firstMode); later mode changes zero the commands first.
    if (m_modeChanged) {
        SetBarMode(*m_bar1, static_cast<int>(Parameter(5)));
        UpdateLabels(*m_bar1);
        if (!m_firstMode)
            SendZeroCommands();
        RefreshTachBox();
        ShowReading(bar1Query, *m_bar1, 0);
        m_modeChanged = 0;
        m_firstMode = 0;
    }
    // A repeated call costs little: RefreshTachBox returns early when its state is unchanged.
    RefreshTachBox();
    RepeatHeldJog();
    if (m_inhibit.HasChanged(1))
        UpdateLamps();
}

// Bar 2 is measured again each time, because its frame may have been hidden when it was last
// measured.
void CQvxGuiCPanelDlg::ShowBar2(int show)
{
    const BarChange change(*this);
    m_twoPhaseShown = show;
    for (int id : kBar2Controls)
        GetDlgItem(id)->ShowWindow(show ? SW_SHOW : SW_HIDE);
    GetDlgItem(IDC_CPANEL_BAR2_EDIT)->EnableWindow(show);
    for (int id : kBar1OnlyControls)
        GetDlgItem(id)->ShowWindow(show ? SW_HIDE : SW_SHOW);
    m_bar2->m_picture->ShowWindow(show ? SW_SHOW : SW_HIDE);
    MeasureBar(*m_bar2);
    m_bar2->m_drawnX = -1;
    InvalidateRect(&m_bar2->m_rect, FALSE);
}

// SendBar clears the query's change flag and sets m_awaitingReading, so this bar ignores readings
// until the query changes again after the send.
void CQvxGuiCPanelDlg::ShowReading(CDmQueryVar& query, CPanelCommandBar& bar, int forced)
{
    CPanelScaling scaling;
    LONG raw = 0;
    if (bar.m_awaitingReading) {
        if (!query.HasChanged(0))
            return;
        bar.m_awaitingReading = false;
    }
    if (!query.HasChanged(1) && !forced)
        return;
    if (!query.GetValue(raw) || !BuildScaling(scaling) || !bar.m_mode)
        return;
    const double value = scaling.EngineeringFromDrive(raw);
    // A zero reading clears the previous value too.
    if (raw == 0)
        bar.m_value = bar.m_previous = 0;
    // The edit is not rewritten while it has the focus, so the user's typing stays, and it is not
    // rewritten when the text is already the same.
    if (GetFocus() != bar.m_edit) {
        const CString text = InsertDigitGroupSeparators(FormatDouble(value, bar.m_digits), ",", 3);
        CString shown;
        bar.m_edit->GetWindowText(shown);
        if (shown != text)
            bar.m_edit->SetWindowText(text);
    }
    // The range test uses whole parts. With limits 0 to 100, 100.4 truncates to 100 and is kept,
    // while 101 is out of range and the bar falls back to Min.
    const double whole = std::trunc(value);
    const bool inside = whole >= std::trunc(bar.m_mode->Min()) && whole <= std::trunc(bar.m_mode->Max());
    bar.m_value = inside ? value : bar.m_mode->Min();
}

// Bar 2 never uses the linear unit. Parameter 6 equal to 1 forces the rpm label, and the min and
// max are formatted as typed values are.
void CQvxGuiCPanelDlg::UpdateLabels(const CPanelCommandBar& bar)
{
    double cs = 0, linearValue = 0;
    if (!bar.m_mode || !GetGlobalParameterValue(-1, 6, cs) || !GetGlobalParameterValue(-1, 5, linearValue))
        return;
    const int wholeCs = static_cast<int>(cs);
    const int linear = &bar == m_bar2.get() ? 0 : static_cast<int>(linearValue);
    const int mode = CPanelScaling::ModeOf(GetModeWord());
    CString command;
    if (wholeCs == 1)
        command = "Velocity (rpm):";
    else if (mode == kPanelModePosition)
        command = "Position (cts):";
    else
        command.Format(mode == kPanelModeVelocity ? "Velocity (%s):" : "Current (%s):",
                       static_cast<const char*>(bar.m_unit));
    const char* format = CommandFormat(bar, wholeCs);
    CString min, max;
    min.Format(format, bar.m_mode->Min());
    max.Format(format, bar.m_mode->Max());
    min.Trim();
    max.Trim();
    SetText(IDC_CPANEL_COMMAND_LABEL, command);
    SetText(IDC_CPANEL_VELOCITY_LABEL,
            (wholeCs == 1 || linear != 1) ? "Actual Velocity (rpm):" : "Actual Velocity (mm/sec):");
    SetText(IDC_CPANEL_MIN_LABEL, InsertDigitGroupSeparators(min, ",", 3));
    SetText(IDC_CPANEL_MAX_LABEL, InsertDigitGroupSeparators(max, ",", 3));
}

// The box is enabled only in current mode when motor features bit 0x8 is clear. The state packs
// enable and check: enabled and checked gives 4 + 1 + 1 = 6, and a disabled box with an unknown
// tach gives 0.
void CQvxGuiCPanelDlg::RefreshTachBox()
{
    const int mode = CPanelScaling::ModeOf(GetModeWord());
    LONG features = 0;
    const bool locked = m_motorFeatures.GetValue(features) && (features & 0x8);
    const bool enable = mode == kPanelModeCurrent && !locked;
    LONG tach = 0;
    const int check = m_tach.GetValue(tach) ? (tach ? BST_CHECKED : BST_UNCHECKED) : -1;
    const int state = (enable ? 4 : 0) + check + 1;
    if (state == m_tachBoxState)
        return;
    m_tachBoxState = state;
    GetDlgItem(IDC_CPANEL_TACH_REVERSE)->EnableWindow(enable);
    if (check >= 0)
        CheckDlgButton(IDC_CPANEL_TACH_REVERSE, static_cast<UINT>(check));
}

// ---- Lamps and bars -----------------------------------------------------------

void CQvxGuiCPanelDlg::UpdateLamps()
{
    // Before the window exists there is nothing to invalidate; the union of the three frames is
    // redrawn without erasing.
    if (!GetSafeHwnd())
        return;
    CRect all = ItemRect(kLampIds[0]);
    for (int id : kLampIds)
        all.UnionRect(all, ItemRect(id));
    InvalidateRect(&all, FALSE);
}

void CQvxGuiCPanelDlg::OnEnableBitChanged(int bit)
{
    CGuiUpdateDlg::OnEnableBitChanged(bit);
    UpdateLamps();
}

void CQvxGuiCPanelDlg::OnFaultWordChanged(int value)
{
    CGuiUpdateDlg::OnFaultWordChanged(value);
    UpdateLamps();
}

// Returns the control's rectangle in this dialog's client coordinates.
CRect CQvxGuiCPanelDlg::ItemRect(int id)
{
    CRect rect;
    GetDlgItem(id)->GetWindowRect(&rect);
    ScreenToClient(&rect);
    return rect;
}

// The cached rectangle and size feed MarkerX, ClickTarget and the hit test in OnBarClick.
void CQvxGuiCPanelDlg::MeasureBar(CPanelCommandBar& bar)
{
    bar.m_rect = ItemRect(bar.m_picture->GetDlgCtrlID());
    bar.m_width = bar.m_rect.Width();
    bar.m_height = bar.m_rect.Height();
}

void CQvxGuiCPanelDlg::PaintLamps(CDC& dc)
{
    // Fault outranks enabled, and status bit 0x100 picks enabled over disabled.
    const LampLook state = GetFaultWord() != 0 ? kFaultLamp : (GetStatusWord() & 0x100) ? kEnabledLamp : kDisabledLamp;
    LONG inhibit = 0;
    CCommAppServices* app = CCommAppServices::Get();
    // Drive family 4 takes the inhibit bits from its own register; if that has no value, inhibit
    // stays 0 and both lamps stay unlit. Other families use the status word.
    if (app && app->GetDriveFamily(GetDrive()) == 4)
        m_inhibit.GetValue(inhibit);
    else
        inhibit = GetStatusWord();
    const LampLook hw{"HW Inhibit", (inhibit & 0x200) ? kLitFace : kUnlitFace, (inhibit & 0x200) ? kLitInk : kUnlitInk};
    const LampLook sw{"SW Inhibit", (inhibit & 0x8) ? kLitFace : kUnlitFace, (inhibit & 0x8) ? kLitInk : kUnlitInk};
    dc.SetBkMode(TRANSPARENT);
    dc.SelectObject(GetFont());
    const LampLook* looks[] = {&state, &hw, &sw};
    for (int i = 0; i < 3; ++i) {
        CRect rect = ItemRect(kLampIds[i]);
        dc.FillSolidRect(&rect, looks[i]->face);
        dc.SetTextColor(looks[i]->ink);
        dc.DrawText(looks[i]->text, &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
}

// Fills the bar black and draws a red marker three pixels wide at the bar's left edge plus
// m_drawnX, then restores the pen.
void CQvxGuiCPanelDlg::PaintBar(CDC& dc, const CPanelCommandBar& bar)
{
    const CRect& rect = bar.m_rect;
    dc.FillSolidRect(&rect, RGB(0, 0, 0));
    CPen* old = dc.SelectObject(&m_markerPen);
    const int x = rect.left + bar.m_drawnX;
    for (int dx = -1; dx <= 1; ++dx) {
        dc.MoveTo(x + dx, rect.top);
        dc.LineTo(x + dx, rect.bottom);
    }
    dc.SelectObject(old);
}

void CQvxGuiCPanelDlg::OnPaint()
{
    CPaintDC dc(this);
    PaintLamps(dc);
    if (m_bar1->m_mode && m_bar1->m_drawnX >= 0)
        PaintBar(dc, *m_bar1);
    if (m_twoPhaseShown && m_bar2->m_mode && m_bar2->m_drawnX >= 0)
        PaintBar(dc, *m_bar2);
}

// Each bar is repainted only when its marker moved.
void CQvxGuiCPanelDlg::DrawBars()
{
    for (CPanelCommandBar* bar : {m_bar1.get(), m_bar2.get()}) {
        if (!bar->m_mode || (bar == m_bar2.get() && !m_twoPhaseShown))
            continue;
        const int x = CPanelBarMath::MarkerX(*bar->m_mode, bar->m_value, 0, bar->m_width);
        if (x == bar->m_drawnX)
            continue;
        bar->m_drawnX = x;
        InvalidateRect(&bar->m_rect, FALSE);
    }
}

// m_inTimer stops re-entry. The timer keeps firing until parameter 6 is known, then it draws once
// and stops.
void CQvxGuiCPanelDlg::OnTimer(UINT_PTR id)
{
    if (id != kBarTimer || m_inTimer)
        return;
    m_inTimer = 1;
    if (HaveParameter(6)) {
        DrawBars();
        // At rest the timer sleeps; a step that moves a marker wakes it (BarChange).
        KillTimer(kBarTimer);
        m_barTimerRunning = 0;
    }
    m_inTimer = 0;
}

// Skips bars by the same rules as DrawBars, so the two agree on what a move is.
bool CQvxGuiCPanelDlg::AnyMarkerMoved() const
{
    for (const CPanelCommandBar* bar : {m_bar1.get(), m_bar2.get()}) {
        if (!bar->m_mode || (bar == m_bar2.get() && !m_twoPhaseShown))
            continue;
        if (CPanelBarMath::MarkerX(*bar->m_mode, bar->m_value, 0, bar->m_width) != bar->m_drawnX)
            return true;
    }
    return false;
}

// Does nothing if the timer is running, the window is gone or no marker would move.
void CQvxGuiCPanelDlg::WakeBarTimer()
{
    if (m_barTimerRunning || !GetSafeHwnd() || !AnyMarkerMoved())
        return;
    if (SetTimer(kBarTimer, 30))
        m_barTimerRunning = 1;
}

void CQvxGuiCPanelDlg::OnDestroy()
{
    EndJog();
    KillTimer(kBarTimer);
    CGuiUpdateDlg::OnDestroy();
}

// ---- Commands -----------------------------------------------------------------

void CQvxGuiCPanelDlg::SendBar(CPanelCommandBar& bar, double amount, int up)
{
    const BarChange change(*this);
    CPanelScaling scaling;
    if (!bar.m_mode || !BuildScaling(scaling) || GetDrive() == -1)
        return;
    bar.m_previous = bar.m_value;
    bar.m_value = CPanelBarMath::Stepped(*bar.m_mode, bar.m_value, amount, up);
    const LONG drive = scaling.DriveFromEngineering(bar.m_value);
    const WORD reg = scaling.Mode() == kPanelModePosition ? kPositionCommand : bar.m_register;
    if (SendCommand(static_cast<BYTE>(GetDrive()), reg, PanelRegisterValue(reg, drive)) <= 0) {
        EndJog();
        return;
    }
    // Bar 2 has its own register; bar 1's reading follows the mode, as in ProcessResponses.
    CDmQueryVar& reading = &bar == m_bar2.get() ? m_bar2Command
                           : scaling.Mode() == kPanelModePosition ? m_positionCommand
                                                                  : m_command;
    reading.HasChanged(1);
    bar.m_awaitingReading = true;
}

CJogBtn* CQvxGuiCPanelDlg::Jog(int id)
{
    const int index = JogIndex(id);
    return index < 0 ? nullptr : &m_jogs[index];
}

// The fine step comes from the scaling, or is 1.0 when the scaling cannot be built; the other
// steps use the mode's Step.
void CQvxGuiCPanelDlg::StepJog(int id)
{
    const int index = JogIndex(id);
    CPanelCommandBar& bar = index >= 4 ? *m_bar2 : *m_bar1;
    if (index < 0 || !bar.m_mode)
        return;
    CPanelScaling scaling;
    const double fine = BuildScaling(scaling) ? scaling.FineIncrement() : 1.0;
    switch (index % 4) {
    case 0: SendBar(bar, fine, 0); break;
    case 1: SendBar(bar, bar.m_mode->Step(), 0); break;
    case 2: SendBar(bar, bar.m_mode->Step(), 1); break;
    default: SendBar(bar, fine, 1); break;
    }
}

void CQvxGuiCPanelDlg::OnJogPress(int id)
{
    // Focus moves to the stop button. Whether the button is held is taken before the step, and the
    // message box serial is saved for JogStillHeld.
    GetDlgItem(IDC_CPANEL_STOP)->SetFocus();
    CJogBtn* jog = Jog(id);
    if (!jog)
        return;
    // A press whose release came first (a quick click) steps once and holds nothing.
    const bool held = jog->m_pressed && CWnd::GetCapture() == jog;
    m_heldJog = id;
    m_heldBoxSerial = AfxGetMessageBoxSerial();
    m_heldTimer.Restart();
    StepJog(id);
    if (!held)
        EndJog();
}

// The button must still hold the mouse, with no box come up since the press,
// on a drive still there: a release that never arrives never keeps the motor stepping.
int CQvxGuiCPanelDlg::JogStillHeld()
{
    CJogBtn* jog = Jog(m_heldJog);
    return jog && jog->m_pressed && CWnd::GetCapture() == jog && jog->IsWindowVisible() &&
           AfxGetMessageBoxSerial() == m_heldBoxSerial && GetDrive() != -1;
}

void CQvxGuiCPanelDlg::RepeatHeldJog()
{
    if (!m_heldJog)
        return;
    if (!JogStillHeld()) {
        EndJog();
        return;
    }
    // The first repeat waits a moment after the press, so a click is one step.
    if (m_heldTimer.GetElapsedSeconds() >= kJogRepeatSeconds)
        StepJog(m_heldJog);
}

// Any other press counts as a click in client coordinates; the signed casts keep negative
// positions.
LRESULT CQvxGuiCPanelDlg::OnMouseDown(WPARAM wParam, LPARAM lParam)
{
    // A jog button posts its press with its id and no position.
    if (lParam == 0) {
        OnJogPress(static_cast<int>(wParam));
        return 0;
    }
    OnBarClick(CPoint(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))));
    return 0;
}

// Only jog releases (lParam 0) are handled.
LRESULT CQvxGuiCPanelDlg::OnMouseUp(WPARAM, LPARAM lParam)
{
    if (lParam == 0)
        EndJog();
    return 0;
}

// Bar 2 is clickable only while it is shown and in use. The value moves only after a confirmed
// box, and is then sent with an amount of 0.
void CQvxGuiCPanelDlg::OnBarClick(CPoint point)
{
    CPanelCommandBar* bar = nullptr;
    if (m_bar1->m_rect.PtInRect(point))
        bar = m_bar1.get();
    else if (m_twoPhaseShown && m_bar2->m_rect.PtInRect(point) && Bar2InUse())
        bar = m_bar2.get();
    if (!bar)
        return;
    CPanelScaling scaling;
    if (!HaveParameter(6) || !BuildScaling(scaling)) {
        Ask(kNoValues);
        return;
    }
    if (!bar->m_mode || !CPanelBarMath::LimitsUsable(*bar->m_mode))
        return;
    const double target = CPanelBarMath::ClickTarget(*bar->m_mode, scaling, point.x, bar->m_rect.left, bar->m_width);
    CString text;
    if (bar->m_unit.IsEmpty())
        text.Format("WARNING: You've requested a change to %10.2lf.\n\n", target);
    else
        text.Format("WARNING: You've requested a change to %10.2lf (%s).\n\n", target,
                    static_cast<const char*>(bar->m_unit));
    text += "YES - Change position\n";
    text += "NO  - Don't Change position.";
    // A script that answers boxes unseen never moves the motor.
    if (Ask(text, MB_YESNO | MB_ICONEXCLAMATION, IDNO) != IDYES)
        return;
    bar->m_previous = bar->m_value;
    bar->m_value = target;
    SendBar(*bar, 0, 1);
}

// The dialog is not closed here. A typed value in either bar's edit is read, checked and sent; a
// bad entry returns the focus to the edit.
void CQvxGuiCPanelDlg::OnOK()
{
    CWnd* focus = GetFocus();
    GetDlgItem(IDC_CPANEL_STOP)->SetFocus();
    CPanelCommandBar* bar = focus == m_bar1->m_edit ? m_bar1.get() : focus == m_bar2->m_edit ? m_bar2.get() : nullptr;
    if (!bar)
        return;
    CPanelScaling scaling;
    if (!bar->m_mode || !BuildScaling(scaling))
        return;
    // Entry errors go through Ask, which ends any jog.
    const CNumberField field([this](const CString& message) { Ask(message, MB_OK | MB_ICONEXCLAMATION); });
    double drive = 0;
    if (!field.ReadForDrive(this, bar->m_edit->GetDlgCtrlID(), CommandConversion(*bar, scaling), drive)) {
        bar->m_edit->SetFocus();
        return;
    }
    bar->m_previous = bar->m_value;
    bar->m_value = scaling.EngineeringFromDrive(drive);
    SendBar(*bar, 0, 1);
}

// The command's limits and its typed value show alike: an induction drive's rpm to a tenth.
const char* CQvxGuiCPanelDlg::CommandFormat(const CPanelCommandBar& bar, int cs)
{
    return cs == 1 ? "%4.1lf" : static_cast<const char*>(bar.m_format);
}

// A typed command: held to the mode's range, to the nearest unit and to what its register takes.
CEntryConversion CQvxGuiCPanelDlg::CommandConversion(const CPanelCommandBar& bar, const CPanelScaling& scaling)
{
    // The range comes from the position command register in position mode, as in SendBar.
    const WORD reg = scaling.Mode() == kPanelModePosition ? kPositionCommand : bar.m_register;
    double low = 0, high = 0;
    scaling.CommandRange(reg, low, high);
    double cs = 0;
    GetGlobalParameterValue(-1, 6, cs);
    CEntryConversion conversion(BarFieldName(bar), CommandFormat(bar, static_cast<int>(cs)));
    // Toward the drive the value may fail the conversion in DriveUnits; back from the drive it
    // always succeeds.
    conversion.ScaledBy([scaling](double& value, bool toDrive) {
        if (toDrive)
            return scaling.DriveUnits(value, value);
        value = scaling.EngineeringFromDrive(value);
        return true;
    });
    conversion.ShownRange(bar.m_mode->Min(), bar.m_mode->Max()).DriveRange(low, high);
    return conversion;
}

// The command label names the field; with two phases shown, the phase's letter tells the bars apart.
CString CQvxGuiCPanelDlg::BarFieldName(const CPanelCommandBar& bar)
{
    // The label text minus its colon, for example "Velocity (rpm), phase S".
    CString name;
    GetDlgItemText(IDC_CPANEL_COMMAND_LABEL, name);
    name.TrimRight(':');
    if (m_twoPhaseShown)
        name += &bar == m_bar2.get() ? ", phase S" : ", phase R";
    return name;
}

// Zeroes bar 2's register when it is in use, then bar 1's. In position mode the enable is also
// written 0 and then restored.
void CQvxGuiCPanelDlg::SendZeroCommands()
{
    const BYTE address = static_cast<BYTE>(GetDrive());
    if (Bar2InUse())
        SendCommand(address, kBar2Command, 0);
    SendCommand(address, kCommand, 0);
    if (CPanelScaling::ModeOf(GetModeWord()) != kPanelModePosition)
        return;
    // Enabled again only when both the status word and the panel's own read of the
    // enable say so: a stale state never re-enables a drive that was switched off.
    LONG enable = 0;
    const int enabled = GetEnableBit() && m_enable.GetValue(enable) && enable != 0;
    SendCommand(address, kEnable, 0);
    SendCommand(address, kEnable, enabled ? 1 : 0);
}

// Sends nothing and shows a box when parameter 6 or the drive is missing.
void CQvxGuiCPanelDlg::OnStop()
{
    EndJog();
    GetDlgItem(IDC_CPANEL_STOP)->SetFocus();
    if (!HaveParameter(6) || GetDrive() == -1) {
        Ask(kNoValues);
        return;
    }
    SendZeroCommands();
}

void CQvxGuiCPanelDlg::OnFaultReset()
{
    EndJog();
    GetDlgItem(IDC_CPANEL_STOP)->SetFocus();
    if (!HaveParameter(6) || GetDrive() == -1) {
        Ask(kNoValues);
        return;
    }
    // The commands are zeroed before the reset is written.
    SendZeroCommands();
    SendCommand(static_cast<BYTE>(GetDrive()), kFaultReset, 0);
}

void CQvxGuiCPanelDlg::OnSetZeroPos()
{
    const BarChange change(*this);
    // Taken before OnStop, which has already shown the box when this is false.
    const bool canStop = HaveParameter(6) && GetDrive() != -1;
    OnStop();
    if (!canStop)
        return;
    for (CPanelCommandBar* bar : {m_bar1.get(), m_bar2.get()}) {
        bar->m_edit->SetWindowText("0");
        bar->m_value = bar->m_previous = 0;
    }
    // After the stop, the edits and values are zeroed, 0 is written to the actual position and the
    // position command is read again once.
    SendCommand(static_cast<BYTE>(GetDrive()), kActualPosition, 0);
    m_positionCommand.Query(static_cast<BYTE>(GetDrive()), kPositionCommand, 0, kQryOneShot | kQryNotify);
}

void CQvxGuiCPanelDlg::OnTachReverse()
{
    LONG tach = 0;
    if (GetDrive() == -1 || !m_tach.GetValue(tach)) {
        Ask(kNoValues);
        return;
    }
    const BYTE address = static_cast<BYTE>(GetDrive());
    // Writes the opposite of the last tach read: 1 when it read 0, 0 otherwise.
    SendCommand(address, kTach, tach ? 0 : 1);
    m_tachBoxState = -1;  // the click checked the box; the drive's answer decides it
    // Read back, so the box and the next click follow the drive.
    m_tach.Query(address, kTach, 0, kQryOneShot | kQryNotify);
}

// Opens at most one options dialog, and only when the panel is ready; if adding it fails, the
// pointer is dropped.
void CQvxGuiCPanelDlg::OnOptions()
{
    if (!m_ready || m_options || !m_modeKnown || !HaveParameter(6) || !HaveParameter(5))
        return;
    m_options = new CQvxCPanelOptionsDlg(&m_modes, this, IniPath());
    if (AddChildDialog(m_options) < 0)
        m_options = nullptr;
}

// Only a close with code 1 that changed something resets both bars and refits the bar in use.
void CQvxGuiCPanelDlg::OnChildNotify(CWnd* child, int code)
{
    const BarChange change(*this);
    if (!m_options || child != m_options)
        return;
    // The dialog is going away: what it changed is read now, and it is forgotten.
    const int changed = m_options->IsChanged();
    m_options = nullptr;
    if (code != 1 || !changed || !m_modeKnown || !HaveParameter(6) || !HaveParameter(5))
        return;
    for (CPanelCommandBar* bar : {m_bar1.get(), m_bar2.get()})
        bar->m_value = bar->m_previous = 0;
    CPanelCommandBar& inUse = Bar2InUse() ? *m_bar2 : *m_bar1;
    SetBarMode(inUse, static_cast<int>(Parameter(5)));
    UpdateLabels(inUse);
}

// A new drive ends any jog. On a restart the mode and readiness flags are cleared so that
// InitialUpdate runs its checks again, and m_firstMode keeps the first mode change from sending
// zero commands.
void CQvxGuiCPanelDlg::SetDrive(int drive, int restart)
{
    if (drive != m_drive)
        EndJog();
    if (drive != m_drive && restart) {
        m_modeKnown = 0;
        m_modeChanged = 0;
        m_firstMode = 1;
        m_ready = 0;
        m_bar1->m_awaitingReading = m_bar2->m_awaitingReading = false;
    }
    CGuiUpdateDlg::SetDrive(drive, restart);
}

void CQvxGuiCPanelDlg::OnDriveChanged()
{
    // A drive change never leaves a jog stepping.
    EndJog();
    CGuiUpdateDlg::OnDriveChanged();
}
