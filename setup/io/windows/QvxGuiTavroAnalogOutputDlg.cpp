/*
 * Sets up a Tavro drive's main and aux analog outputs through two source combos and six gain,
 * offset and test rows, each row being a working edit, a spin and a drive-value edit. OnInitDialog
 * binds the controls, PrepareQueries rebinds the edits to this drive's conversions and requests
 * the global parameters, and SubscribeStatusQueries starts the register polls. InitialUpdate gives
 * 1 only once the conversions, flags and feedback replies have arrived and the combos are filled.
 * From then on, ProcessResponses follows the polled source registers and refills the lists when
 * flag 12 or parameter 115 changes, and UpdateEnables enables or greys out rows according to the
 * sources chosen and whether an aux output is present.
 */
#include "setup/io/windows/QvxGuiTavroAnalogOutputDlg.h"

#include "distribution/parameters/GlobalParameterKinds.h"
#include "distribution/parameters/GlobalParameterTable.h"
#include "framework/GuiUpdateList.h"
#include "platform/core/RuntimeClass.h"
#include "setup/io/AnalogIoRules.h"
#include "setup/io/AnalogSignalLists.h"
#include "setup/io/windows/IoWindowFiles.h"

IMPLEMENT_DYNCREATE(CQvxGuiTavroAnalogOutputDlg, CGuiUpdateDlg)

BEGIN_MESSAGE_MAP(CQvxGuiTavroAnalogOutputDlg, CGuiUpdateDlg)
    ON_CBN_SELCHANGE(IDC_TAO_OUT_SOURCE, &CQvxGuiTavroAnalogOutputDlg::OnOutputSource)
    ON_CBN_SELCHANGE(IDC_TAO_AUX_SOURCE, &CQvxGuiTavroAnalogOutputDlg::OnAuxSource)
END_MESSAGE_MAP()

namespace {
// One editable row: the ids of its working edit, spin and drive-value controls, the register it
// writes, the global parameter that converts its value, its display format and its name.
struct EditRow {
    int work, spin, drive;
    WORD reg;
    int conversion;
    const char* format;
    const char* name;
};
// Table order is the row index used everywhere else: rows 0 to 2 are the main output's gain,
// offset and test, and rows 3 to 5 are the aux output's. m_spins[row] and WorkingEdit(row) follow
// this order.
const EditRow kRows[CQvxGuiTavroAnalogOutputDlg::kEditRows] = {
    {IDC_TAO_OUT_GAIN_WORK, IDC_TAO_OUT_GAIN_SPIN, IDC_TAO_OUT_GAIN_DRIVE, 15411, GPD_AMPDASCLTO_DAPRCNT_OUTPUT,
     "%0.2f", "Analog Output Signal Gain"},
    {IDC_TAO_OUT_OFFSET_WORK, IDC_TAO_OUT_OFFSET_SPIN, IDC_TAO_OUT_OFFSET_DRIVE, 15407, GPD_AMPTOENGIOVOLTS_OUTPUT,
     "%0.4f", "Analog Output Signal offset"},
    {IDC_TAO_OUT_TEST_WORK, IDC_TAO_OUT_TEST_SPIN, IDC_TAO_OUT_TEST_DRIVE, kAnalogOutputTestLevel,
     GPD_AMPTOENGIOVOLTS_OUTPUT, "%0.4f", "Analog Output Signal Test"},
    {IDC_TAO_AUX_GAIN_WORK, IDC_TAO_AUX_GAIN_SPIN, IDC_TAO_AUX_GAIN_DRIVE, 15443, GPD_AMPDASCLTO_DAPRCNT_OUTPUT,
     "%0.2f", "Aux Analog Output Signal Gain"},
    {IDC_TAO_AUX_OFFSET_WORK, IDC_TAO_AUX_OFFSET_SPIN, IDC_TAO_AUX_OFFSET_DRIVE, 15439, GPD_AMPTOENGIOVOLTS_OUTPUT,
     "%0.4f", "Aux Analog Output Signal Offset"},
    {IDC_TAO_AUX_TEST_WORK, IDC_TAO_AUX_TEST_SPIN, IDC_TAO_AUX_TEST_DRIVE, kAuxOutputTestLevel,
     GPD_AMPTOENGIOVOLTS_OUTPUT, "%0.4f", "Aux Analog Output Signal Test"},
};
// Indices into kRows of the two gain rows, which step by 0.01 in InitialUpdate instead of 0.0001.
constexpr int kGainRows[] = {0, 3};
// One flag word, read twice through kFlagIndex with the arguments 10 and 12 into m_flags10 and
// m_flags12.
constexpr WORD kFlagWord = 13452;
constexpr WORD kFlagIndex = 13449;
constexpr WORD kFeedback = 3373;
constexpr WORD kParameter115 = 115;
// Poll period in milliseconds given to every status query in SubscribeStatusQueries.
constexpr WORD kStatusMs = 200;
constexpr BYTE kOneShot = 0x60;
// Range given to each of the six spins in OnInitDialog.
constexpr int kSpinLow = -100;
constexpr int kSpinHigh = 100;
}  // namespace

CQvxGuiTavroAnalogOutputDlg::CQvxGuiTavroAnalogOutputDlg() : CGuiUpdateDlg(IDD) {}

BOOL CQvxGuiTavroAnalogOutputDlg::OnInitDialog()
{
    CGuiUpdateDlg::OnInitDialog();
    BindControls();
    for (CSpinButtonCtrl& spin : m_spins)
        spin.SetRange32(kSpinLow, kSpinHigh);
    // Runs while both combos are still empty, so UpdateEnables sees a selection of -1 for each.
    UpdateEnables();
    return TRUE;
}

void CQvxGuiTavroAnalogOutputDlg::BindControls()
{
    m_outputCombo.SubclassDlgItem(IDC_TAO_OUT_SOURCE, this);
    m_auxCombo.SubclassDlgItem(IDC_TAO_AUX_SOURCE, this);
    for (int row = 0; row < kEditRows; ++row) {
        const EditRow& r = kRows[row];
        WorkingEdit(row).m_flags |= kCtrlTabOnEnter;
        // The window has no Send button: Enter, Tab or a spin step writes the field at once.
        WorkingEdit(row).m_sendOnEntry = 1;
        // The edit at row*2+1 is paired with WorkingEdit(row) and shares the row's register,
        // conversion, format and name.
        CAnalogEditFields::BindRow(*this, WorkingEdit(row), m_edits[row * 2 + 1],
                                   {r.work, r.drive, r.reg, r.conversion, r.format, r.name});
        m_spins[row].SubclassDlgItem(r.spin, this);
        // The step {0.1, 0, 0.0} only lasts until InitialUpdate replaces it through SetStep.
        m_fields.Add(r.spin, &WorkingEdit(row), r.format, {0.1, 0, 0.0});
    }
}

int CQvxGuiTavroAnalogOutputDlg::PrepareQueries()
{
    const int drive = GetDrive();
    // With no drive, nothing is requested and 0 is returned. With a drive, 1 is returned even when
    // no parameter table can be reached.
    if (drive == -1)
        return 0;
    if (CGlobalParameterTable* table = m_pList ? m_pList->GetParameterTable() : nullptr) {
        // The edits were bound before the window had its drive: follow this drive's conversions.
        for (CQvxGuiEditCtrl& edit : m_edits) {
            table->RemoveParameterClient(&edit);
            edit.Initialise();
        }
        // 10, 7 and 19 decide the lists; the edits show their values through 16 and 17.
        for (int id : {GPD_ETF, GPD_CS_SF, GPD_VER, GPD_AMPDASCLTO_DAPRCNT_OUTPUT, GPD_AMPTOENGIOVOLTS_OUTPUT})
            table->RequestParameterQuery(drive, id);
    }
    return 1;
}

int CQvxGuiTavroAnalogOutputDlg::SubscribeStatusQueries()
{
    const int drive = GetDrive();
    if (drive == -1)
        return 0;
    // The drive number is sent as a one-byte address.
    const BYTE address = static_cast<BYTE>(drive);
    // FillCombos needs replies to both flag reads, while IsAuxPresent uses only the one read with
    // argument 12.
    m_flags10.QueryWithArgument(address, kFlagWord, kFlagIndex, 10, kStatusMs);
    m_feedback.Query(address, kFeedback, kStatusMs, kOneShot);
    m_outputSource.Query(address, kAnalogOutputSource, kStatusMs, kOneShot);
    m_auxSource.Query(address, kAuxOutputSource, kStatusMs, kOneShot);
    m_parameter115.Query(address, kParameter115, kStatusMs, kOneShot);
    m_flags12.QueryWithArgument(address, kFlagWord, kFlagIndex, 12, kStatusMs);
    return CGuiUpdateDlg::SubscribeStatusQueries();
}

int CQvxGuiTavroAnalogOutputDlg::InitialUpdate()
{
    CGuiUpdateDlg::InitialUpdate();
    double inputScale = 0.0;
    // Needs the input scale and both output conversions; otherwise it returns 0 with no step set
    // and the combos left unfilled.
    if (!GetGlobalParameterValue(-1, GPD_AMPTOENGIOVOLTS_INPUT, inputScale) || !ConversionsReady())
        return 0;
    for (int row = 0; row < kEditRows; ++row) {
        // For example, row 3 (aux gain) gets {1.0, 1, 0.01} and row 4 (aux offset) gets {1.0, 1,
        // 0.0001}.
        const bool gain = row == kGainRows[0] || row == kGainRows[1];
        m_fields.SetStep(&WorkingEdit(row), {1.0, 1, gain ? 0.01 : 0.0001});
    }
    return FillCombos() ? 1 : 0;
}

bool CQvxGuiTavroAnalogOutputDlg::ConversionsReady()
{
    double value = 0.0;
    // Both output conversions must be known; value only receives each lookup, and the second read
    // overwrites the first.
    if (!GetGlobalParameterValue(-1, GPD_AMPDASCLTO_DAPRCNT_OUTPUT, value) ||
        !GetGlobalParameterValue(-1, GPD_AMPTOENGIOVOLTS_OUTPUT, value))
        return false;
    // A value that came before its conversion showed as unavailable: show it again.
    for (CQvxGuiEditCtrl& edit : m_edits)
        edit.ShowReplyAgain();
    return true;
}

bool CQvxGuiTavroAnalogOutputDlg::IsAuxPresent()
{
    LONG flags = 0;
    WORD error = 0;
    // A failed read and an error code both count as flags not read.
    const bool flagsRead = m_flags12.GetValue(flags, &error) && error == 0;
    double version = 0.0;
    const bool versionKnown = GetGlobalParameterValue(-1, GPD_VER, version);
    // Each value is passed together with whether it is valid, so the rule decides with either one
    // missing.
    return CAnalogIoRules::TavroAuxPresent(flagsRead, flags, versionKnown, version);
}

bool CQvxGuiTavroAnalogOutputDlg::FillCombos()
{
    LONG flags10 = 0;
    double etf = 0.0;
    // Refuses to fill until the flag-12 and feedback replies have arrived, ETF is known and flag
    // 10 can be read.
    if (!m_flags12.HasResponse() || !GetGlobalParameterValue(-1, GPD_ETF, etf) || !m_flags10.GetValue(flags10) ||
        !m_feedback.HasResponse())
        return false;
    // Both combos are cleared first so that a refill never repeats entries. With no aux output
    // present, the aux combo stays empty.
    m_outputCombo.ResetContent();
    m_auxCombo.ResetContent();
    CStringArray entries;
    // Both combos are fed from the same factory-ini list, so a list position is the source value
    // for either output.
    CAnalogSignalLists::ReadList(IoFactoryIniPath(), kSignalSection, entries);
    for (int i = 0; i < entries.GetSize(); ++i)
        m_outputCombo.AddString(entries[i]);
    if (IsAuxPresent())
        for (int i = 0; i < entries.GetSize(); ++i)
            m_auxCombo.AddString(entries[i]);
    // ResetContent dropped the selections, so each combo is set again from its polled source
    // register.
    SelectSource(0);
    SelectSource(1);
    UpdateEnables();
    return true;
}

void CQvxGuiTavroAnalogOutputDlg::SelectSource(int output)
{
    // Output 0 is the main output, and any other value is the aux output.
    CAnalogEditFields::ShowSource(output == 0 ? m_outputCombo : m_auxCombo, output == 0 ? m_outputSource : m_auxSource);
}

void CQvxGuiTavroAnalogOutputDlg::ProcessResponses()
{
    CGuiUpdateDlg::ProcessResponses();
    bool changed = false;
    // HasChanged(1) takes the change flag, and the combo moves to the drive's new source.
    if (m_outputSource.HasChanged(1)) {
        SelectSource(0);
        changed = true;
    }
    if (m_auxSource.HasChanged(1)) {
        SelectSource(1);
        changed = true;
    }
    // Both flags are taken, so neither change is seen twice.
    const bool refill = m_parameter115.HasChanged(1) | m_flags12.HasChanged(1);
    // FillCombos selects both sources itself. A refill that fails because replies are missing does
    // not set changed.
    if (refill && FillCombos())
        changed = true;
    if (changed)
        UpdateEnables();
}

void CQvxGuiTavroAnalogOutputDlg::OnSourceChosen(int output)
{
    const int drive = GetDrive();
    CComboBox& combo = output == 0 ? m_outputCombo : m_auxCombo;
    // The combo index is the source value written to the register.
    const int source = combo.GetCurSel();
    if (drive == -1 || source < 0)
        return;
    const WORD reg = output == 0 ? kAnalogOutputSource : kAuxOutputSource;
    // Armed before the send: the echo can come before SendCommand returns.
    CDmQueryVar& reading = output == 0 ? m_outputSource : m_auxSource;
    reading.AwaitWritten(source);
    // When the send result is 0 or less, the expected value set up on this register is cancelled.
    if (SendCommand(static_cast<BYTE>(drive), reg, source) <= 0)
        reading.StopAwaiting();
    UpdateEnables();
}

void CQvxGuiTavroAnalogOutputDlg::EnableIds(std::initializer_list<int> ids, bool enable)
{
    CAnalogEditFields::EnableIds(*this, ids, enable);
}

void CQvxGuiTavroAnalogOutputDlg::UpdateEnables()
{
    const bool auxPresent = IsAuxPresent();
    // Reads the combos' current selections each time, so it must run after any SelectSource or
    // refill to keep the rows in step.
    const TavroAnalogEnables enables =
        CAnalogIoRules::TavroEnables(m_outputCombo.GetCurSel(), auxPresent, m_auxCombo.GetCurSel());
    // Three groups are each enabled or disabled as a whole: the main output's test row, the aux
    // source with its gain and offset rows, and the aux test row.
    EnableIds({IDC_TAO_OUT_TEST_LABEL, IDC_TAO_OUT_TEST_WORK, IDC_TAO_OUT_TEST_SPIN, IDC_TAO_OUT_TEST_DRIVE,
               IDC_TAO_OUT_TEST_UNIT},
              enables.outputTest);
    EnableIds({IDC_TAO_AUX_SOURCE_LABEL, IDC_TAO_AUX_SOURCE, IDC_TAO_AUX_GAIN_LABEL, IDC_TAO_AUX_GAIN_WORK,
               IDC_TAO_AUX_GAIN_SPIN, IDC_TAO_AUX_GAIN_DRIVE, IDC_TAO_AUX_GAIN_UNIT, IDC_TAO_AUX_OFFSET_LABEL,
               IDC_TAO_AUX_OFFSET_WORK, IDC_TAO_AUX_OFFSET_SPIN, IDC_TAO_AUX_OFFSET_DRIVE, IDC_TAO_AUX_OFFSET_UNIT},
              enables.aux);
    EnableIds({IDC_TAO_AUX_TEST_LABEL, IDC_TAO_AUX_TEST_WORK, IDC_TAO_AUX_TEST_SPIN, IDC_TAO_AUX_TEST_DRIVE,
               IDC_TAO_AUX_TEST_UNIT},
              enables.auxTest);
}

BOOL CQvxGuiTavroAnalogOutputDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // m_fields, which holds the six spins, sees each notification first; anything it does not
    // handle goes to the base.
    if (m_fields.OnNotify(lParam, result))
        return TRUE;
    return CGuiUpdateDlg::OnNotify(wParam, lParam, result);
}
