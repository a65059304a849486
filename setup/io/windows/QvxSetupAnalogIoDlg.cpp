/*
 * Sets up a drive's analog input, aux input and two analog outputs, one row per setting, each row
 * a working edit, a drive edit and a spin button described by kRows. PrepareQueries reads the
 * source registers, model data entries, pfm and feedback once and re-registers the edits with the
 * global parameter table; InitialUpdate waits for the conversions and fills the signal lists;
 * ProcessResponses then reapplies the drive's rules whenever the mode, a parameter or a source
 * reading changes. Choosing a signal in either combo writes that output's source register, and its
 * reading is held to the written value until the drive shows it.
 */
#include "setup/io/windows/QvxSetupAnalogIoDlg.h"

#include "distribution/parameters/GlobalParameterKinds.h"
#include "distribution/parameters/GlobalParameterTable.h"
#include "framework/GuiUpdateList.h"
#include "platform/core/MessageBox.h"
#include "platform/core/RuntimeClass.h"
#include "setup/io/AnalogIoRules.h"
#include "setup/io/AnalogSignalLists.h"
#include "setup/io/windows/IoWindowFiles.h"

IMPLEMENT_DYNCREATE(CQvxSetupAnalogIoDlg, CGuiUpdateDlg)

BEGIN_MESSAGE_MAP(CQvxSetupAnalogIoDlg, CGuiUpdateDlg)
    ON_CBN_SELCHANGE(IDC_AIO_OUT_SOURCE, &CQvxSetupAnalogIoDlg::OnOutputSource)
    ON_CBN_SELCHANGE(IDC_AIO_AUX_OUT_SOURCE, &CQvxSetupAnalogIoDlg::OnAuxSource)
END_MESSAGE_MAP()

namespace {
// One row: IDs of the working edit, drive edit and spin, the register and conversion parameter
// handed to BindRow, the printf format, the control name and the working edit's flags.
struct FieldRow {
    int work, drive, spin;
    WORD reg;
    int conversion;
    const char* format;
    const char* name;
    unsigned workFlags;
};
constexpr unsigned kWorkFlags = 0x2328;
constexpr unsigned kDriveFlags = 0x324;
// Indexed by Row, so entries must follow the enum's order; input gain and the two test rows carry
// their own working-edit flags, the rest kWorkFlags.
const FieldRow kRows[CQvxSetupAnalogIoDlg::kRowCount] = {
    {IDC_AIO_IN_GAIN_WORK, IDC_AIO_IN_GAIN_DRIVE, IDC_AIO_IN_GAIN_SPIN, 9267, GPD_PRIMARY_ANAIN_SCALE, "%0.2f",
     "Analog Input Signal Gain", 0x2320},
    {IDC_AIO_IN_OFFSET_WORK, IDC_AIO_IN_OFFSET_DRIVE, IDC_AIO_IN_OFFSET_SPIN, 9263, GPD_AMPTOENGIOVOLTS_INPUT,
     "%0.4f", "Analog Input Signal Offset", kWorkFlags},
    {IDC_AIO_DEAD_BAND_WORK, IDC_AIO_DEAD_BAND_DRIVE, IDC_AIO_DEAD_BAND_SPIN, 9252, GPD_AMPTOENGIOVOLTS_INPUT, "%0.4f",
     "Analog Input Dead Band", kWorkFlags},
    {IDC_AIO_AUX_IN_GAIN_WORK, IDC_AIO_AUX_IN_GAIN_DRIVE, IDC_AIO_AUX_IN_GAIN_SPIN, 1075, GPD_PRIMARY_ANAIN_SCALE,
     "%0.2f", "Aux Analog Input Signal Gain", kWorkFlags},
    {IDC_AIO_AUX_IN_OFFSET_WORK, IDC_AIO_AUX_IN_OFFSET_DRIVE, IDC_AIO_AUX_IN_OFFSET_SPIN, 1071,
     GPD_AMPTOENGIOVOLTS_INPUT, "%0.4f", "Aux Analog Input Signal Offset", kWorkFlags},
    {IDC_AIO_OUT_GAIN_WORK, IDC_AIO_OUT_GAIN_DRIVE, IDC_AIO_OUT_GAIN_SPIN, 15411, GPD_AMPDASCLTO_DAPRCNT_OUTPUT,
     "%0.2f", "Analog Output Signal Gain", kWorkFlags},
    {IDC_AIO_OUT_OFFSET_WORK, IDC_AIO_OUT_OFFSET_DRIVE, IDC_AIO_OUT_OFFSET_SPIN, 15407, GPD_AMPTOENGIOVOLTS_OUTPUT,
     "%0.4f", "Analog Output Signal offset", kWorkFlags},
    {IDC_AIO_OUT_TEST_WORK, IDC_AIO_OUT_TEST_DRIVE, IDC_AIO_OUT_TEST_SPIN, kAnalogOutputTestLevel,
     GPD_AMPTOENGIOVOLTS_OUTPUT, "%0.4f", "Analog Output Signal Test", 0x2308},
    {IDC_AIO_AUX_OUT_GAIN_WORK, IDC_AIO_AUX_OUT_GAIN_DRIVE, IDC_AIO_AUX_OUT_GAIN_SPIN, 15443,
     GPD_AMPDASCLTO_DAPRCNT_OUTPUT, "%0.2f", "Aux Analog Output Signal Gain", kWorkFlags},
    {IDC_AIO_AUX_OUT_OFFSET_WORK, IDC_AIO_AUX_OUT_OFFSET_DRIVE, IDC_AIO_AUX_OUT_OFFSET_SPIN, 15439,
     GPD_AMPTOENGIOVOLTS_OUTPUT, "%0.4f", "Aux Analog Output Signal Offset", kWorkFlags},
    {IDC_AIO_AUX_OUT_TEST_WORK, IDC_AIO_AUX_OUT_TEST_DRIVE, IDC_AIO_AUX_OUT_TEST_SPIN, kAuxOutputTestLevel,
     GPD_AMPTOENGIOVOLTS_OUTPUT, "%0.4f", "Aux Analog Output Signal Test", 0x2308},
};
// Index 0 is the main output and 1 the aux output, as in the output argument of SelectSource and
// OnSourceChosen.
constexpr WORD kSourceRegisters[2] = {kAnalogOutputSource, kAuxOutputSource};
constexpr WORD kModelData = 13452;
constexpr WORD kModelIndex = 13449;
constexpr WORD kPfm = 16589;
constexpr WORD kFeedback = 3373;
constexpr WORD kReadMs = 600;
constexpr WORD kStartMs = 200;
constexpr BYTE kOneShot = 0x60;
constexpr int kSpinLow = -100;
constexpr int kSpinHigh = 100;
// A reciprocal pair, set on the aux gain edits only while they are bound to a tach register.
constexpr double kTachDisplayScale = 0.01;
constexpr double kTachEntryFactor = 100.0;
// Fixed steps given by ApplySpinSteps to the gain rows other than input gain and to the offset,
// dead band and test rows.
const SpinStepSetting kUnitStepGain{1.0, 1, 0.01};
const SpinStepSetting kUnitStepVolts{1.0, 1, 0.0001};
}  // namespace

CQvxSetupAnalogIoDlg::CQvxSetupAnalogIoDlg() : CGuiUpdateDlg(IDD)
{
    m_statusFlags = kStatusMode;
}

BOOL CQvxSetupAnalogIoDlg::OnInitDialog()
{
    CGuiUpdateDlg::OnInitDialog();
    BindControls();
    for (CSpinButtonCtrl& spin : m_spins)
        spin.SetRange32(kSpinLow, kSpinHigh);
    if (CWnd* label = GetDlgItem(IDC_AIO_IN_GAIN_LABEL))
        label->SetFocus();
    // FALSE because focus was set by hand; TRUE would let the dialog move it to its first control.
    return FALSE;
}

void CQvxSetupAnalogIoDlg::BindControls()
{
    m_outputCombo.SubclassDlgItem(IDC_AIO_OUT_SOURCE, this);
    m_auxCombo.SubclassDlgItem(IDC_AIO_AUX_OUT_SOURCE, this);
    for (int row = 0; row < kRowCount; ++row) {
        const FieldRow& r = kRows[row];
        WorkingEdit(row).m_flags = r.workFlags;
        DriveEdit(row).m_flags = kDriveFlags;
        // The window has no Send button: Enter, Tab or a spin step writes the field at once.
        WorkingEdit(row).m_sendOnEntry = 1;
        DriveEdit(row).m_sendOnEntry = 1;
        CAnalogEditFields::BindRow(*this, WorkingEdit(row), DriveEdit(row),
                                   {r.work, r.drive, r.reg, r.conversion, r.format, r.name});
        m_spins[row].SubclassDlgItem(r.spin, this);
        // Until the first update knows the conversions, a fixed step.
        m_fields.Add(r.spin, &WorkingEdit(row), r.format, {row == kInputGain ? 0.01 : 0.1, 0, 0.0});
    }
}

int CQvxSetupAnalogIoDlg::PrepareQueries()
{
    const int drive = GetDrive();
    if (drive == -1)
        return 0;
    const BYTE address = static_cast<BYTE>(drive);
    m_pfm.Query(address, kPfm, kStartMs, kOneShot);
    m_auxSource.Query(address, kSourceRegisters[1], kStartMs, kOneShot);
    m_outputSource.Query(address, kSourceRegisters[0], kStartMs, kOneShot);
    // Model data entries 10, 13 and 14 are read through the index register; 10 gives the input
    // scale InitialUpdate checks, and a change in 14 retriggers the rules.
    m_model10.QueryWithArgument(address, kModelData, kModelIndex, 10, kStartMs);
    m_model13.QueryWithArgument(address, kModelData, kModelIndex, 13, kStartMs);
    m_feedback.Query(address, kFeedback, kStartMs, kOneShot);
    m_model14.QueryWithArgument(address, kModelData, kModelIndex, 14, kStartMs);
    // With no update list or no table the edits keep their earlier binding and no conversions are
    // requested, though 1 is still returned.
    if (CGlobalParameterTable* table = m_pList ? m_pList->GetParameterTable() : nullptr) {
        // The edits were bound before the window had its drive: follow this drive's conversions.
        for (CQvxGuiEditCtrl& edit : m_edits) {
            table->RemoveParameterClient(&edit);
            edit.Initialise();
        }
        // 6, 10, 5 and 7 rule the window; the edits show their values through the rest.
        for (int id : {GPD_CS, GPD_ETF, GPD_MC, GPD_CS_SF, GPD_PRIMARY_ANAIN_SCALE, GPD_AMPTOENGIOVOLTS_INPUT,
                       GPD_AMPDASCLTO_DAPRCNT_OUTPUT, GPD_AMPTOENGIOVOLTS_OUTPUT})
            table->RequestParameterQuery(drive, id);
    }
    return 1;
}

int CQvxSetupAnalogIoDlg::InitialUpdate()
{
    CGuiUpdateDlg::InitialUpdate();
    int ch = 0, param7 = 0, param10 = 0;
    LONG inputScale = 0, feedback = 0;
    double value = 0.0;
    // Returns 0 until the drive's CS, CS_SF and ETF values, the model 10 and feedback readings and
    // all four conversions are known.
    if (!GetGlobalParameterInt(GPD_CS, ch) || !GetGlobalParameterInt(GPD_CS_SF, param7) ||
        !GetGlobalParameterInt(GPD_ETF, param10) || !m_model10.GetValue(inputScale) || !m_feedback.GetValue(feedback))
        return 0;
    for (int id : {GPD_PRIMARY_ANAIN_SCALE, GPD_AMPTOENGIOVOLTS_INPUT, GPD_AMPDASCLTO_DAPRCNT_OUTPUT,
                   GPD_AMPTOENGIOVOLTS_OUTPUT})
        if (!GetGlobalParameterValue(-1, id, value))
            return 0;
    // A value that came before its conversion showed as unavailable: show it again.
    for (CQvxGuiEditCtrl& edit : m_edits)
        edit.ShowReplyAgain();
    FillLists(ch, param7, param10);
    // Zeroed so the next ProcessResponses counts any nonzero mode, param5 or param10 as a change
    // and applies the rules.
    m_lastMode = m_lastParam5 = m_lastParam10 = 0;
    // Shown once for each successful initial update in which the rules flag a zero input scale.
    if (CAnalogIoRules::WarnsOfZeroInputScale(ch, inputScale))
        CGuiUpdateItem::MessageBox(kInputScaleZero, MB_OK | MB_ICONWARNING, 0, IDOK);
    return 1;
}

void CQvxSetupAnalogIoDlg::FillList(CComboBox& combo, const CString& section)
{
    // An empty section leaves the combo as it is; entries come from that section of the IO factory
    // ini file.
    if (section.IsEmpty())
        return;
    CStringArray entries;
    CAnalogSignalLists::ReadList(IoFactoryIniPath(), section, entries);
    for (int i = 0; i < entries.GetSize(); ++i)
        combo.AddString(entries[i]);
}

void CQvxSetupAnalogIoDlg::FillLists(int ch, int param7, int param10)
{
    // Both combos are emptied first so that a refill does not add entries twice.
    m_outputCombo.ResetContent();
    m_auxCombo.ResetContent();
    const AnalogListSections sections = CAnalogSignalLists::SectionsFor(ch, param7);
    m_auxOutputDisabled = sections.disableAuxOutput;
    // Set both ways: the window may have shown another drive before.
    EnableIds({IDC_AIO_AUX_OUT_SOURCE}, !m_auxOutputDisabled);
    EnableRows({kAuxOutputGain, kAuxOutputOffset, kAuxOutputTest}, !m_auxOutputDisabled);
    FillList(m_outputCombo, sections.output);
    FillList(m_auxCombo, sections.aux);
    SetAuxLabels(ch, param10);
}

void CQvxSetupAnalogIoDlg::SetAuxLabels(int ch, int param10)
{
    // The aux offset unit is always volts; the other three texts depend on ch and param10.
    const AuxInputLabels labels = CAnalogSignalLists::AuxLabels(ch, param10);
    SetDlgItemText(IDC_AIO_AUX_IN_GAIN_LABEL, labels.gain);
    SetDlgItemText(IDC_AIO_AUX_IN_GAIN_UNIT, labels.gainUnit);
    SetDlgItemText(IDC_AIO_AUX_IN_OFFSET_LABEL, labels.offset);
    SetDlgItemText(IDC_AIO_AUX_IN_OFFSET_UNIT, "volts");
}

bool CQvxSetupAnalogIoDlg::ReadingsReady()
{
    double value = 0.0;
    // Ready only once these five global parameters and these six readings have values; m_model14
    // is not among them.
    for (int id : {GPD_CS, GPD_ETF, GPD_AMPTOENGIOVOLTS_INPUT, GPD_CS_SF, GPD_MC})
        if (!GetGlobalParameterValue(-1, id, value))
            return false;
    LONG reading = 0;
    for (CDmQueryVar* var : {&m_outputSource, &m_auxSource, &m_model10, &m_model13, &m_pfm, &m_feedback})
        if (!var->GetValue(reading))
            return false;
    return true;
}

void CQvxSetupAnalogIoDlg::ProcessResponses()
{
    CGuiUpdateDlg::ProcessResponses();
    // Nothing happens until the base class reports its stages done and every reading is ready.
    if (!AreStagesDone() || !ReadingsReady())
        return;
    int ch = 0, param5 = 0, param7 = 0, param10 = 0;
    GetGlobalParameterInt(GPD_CS, ch);
    GetGlobalParameterInt(GPD_MC, param5);
    GetGlobalParameterInt(GPD_CS_SF, param7);
    GetGlobalParameterInt(GPD_ETF, param10);
    // Every flag is taken, so no reading's change is seen twice.
    const bool outputRead = m_outputSource.HasChanged(1);
    const bool auxRead = m_auxSource.HasChanged(1);
    const bool modelRead = m_model14.HasChanged(1);
    const int mode = GetModeWord();
    // E.g. mode and parameters unchanged but the output source reading changed: the rules are
    // reapplied with the same values.
    if (mode == m_lastMode && param5 == m_lastParam5 && param10 == m_lastParam10 && !outputRead && !auxRead &&
        !modelRead)
        return;
    m_lastMode = mode;
    m_lastParam5 = param5;
    m_lastParam10 = param10;
    ApplyRules(ch, param7, param10);
}

// Relies on ProcessResponses setting m_lastMode first, since both KrelnInputs and ApplySpinSteps
// read it. Each test row is enabled only while its combo shows entry 0, and the aux source is
// shown only when ch is 13 or param7 is 1.
void CQvxSetupAnalogIoDlg::ApplyRules(int ch, int param7, int param10)
{
    LONG feedback = 0;
    m_feedback.GetValue(feedback);
    const KrelnInputEnables inputs = CAnalogIoRules::KrelnInputs(ch, m_lastMode, param10, feedback);
    EnableRows({kInputGain, kInputOffset, kDeadBand}, inputs.primary);
    SetDlgItemText(IDC_AIO_IN_GAIN_UNIT, inputs.gainUnit);
    EnableRows({kAuxInputGain, kAuxInputOffset}, inputs.aux);
    SetAuxLabels(ch, param10);
    ApplyAuxBinding(param10);
    ApplySpinSteps();
    SelectSource(0);
    EnableRows({kOutputTest}, m_outputCombo.GetCurSel() == 0);
    if (ch == 13 || param7 == 1) {
        SelectSource(1);
        // An aux output greyed for this drive keeps its test row grey as well.
        EnableRows({kAuxOutputTest}, !m_auxOutputDisabled && m_auxCombo.GetCurSel() == 0);
    }
}

void CQvxSetupAnalogIoDlg::ApplyAuxBinding(int param10)
{
    // m_auxTach starts at -1, so the first call always rebinds; later calls rebind only when the
    // tach choice flips.
    const AuxGainBinding binding = CAnalogIoRules::AuxBinding(param10);
    if (binding.tach == m_auxTach)
        return;
    m_auxTach = binding.tach;
    CQvxGuiEditCtrl& work = WorkingEdit(kAuxInputGain);
    CQvxGuiEditCtrl& drive = DriveEdit(kAuxInputGain);
    work.SetWriteRegister(binding.reg);
    work.SetControlName(binding.gainName);
    WorkingEdit(kAuxInputOffset).SetControlName(binding.offsetName);
    // With a tach binding, values are scaled on the way in and out by the reciprocal pair;
    // otherwise the edits go back to the common working flags and the primary input scale
    // conversion.
    if (binding.tach) {
        work.SetDisplayScale(kTachDisplayScale);
        work.SetValueScale(kTachEntryFactor);
        drive.SetDisplayScale(kTachDisplayScale);
    } else {
        work.m_flags = kWorkFlags;
        for (CQvxGuiEditCtrl* edit : {&work, &drive}) {
            edit->BindGlobalParameter(GPD_PRIMARY_ANAIN_SCALE, 0, 0);
            edit->BindValueParameter(GPD_PRIMARY_ANAIN_SCALE, 1, 0);
        }
    }
    // Blank until the other register answers: the old one's value means nothing in the new units.
    for (CQvxGuiEditCtrl* edit : {&work, &drive}) {
        edit->SetPollRegister(binding.reg, kReadMs, kOneShot);
        edit->ClearValue();
    }
}

void CQvxSetupAnalogIoDlg::ApplySpinSteps()
{
    // Input gain's step follows the mode; every other row gets a fixed step.
    m_fields.SetStep(&WorkingEdit(kInputGain), CAnalogIoRules::InputGainStep(m_lastMode));
    for (int row : {kAuxInputGain, kOutputGain, kAuxOutputGain})
        m_fields.SetStep(&WorkingEdit(row), kUnitStepGain);
    for (int row : {kInputOffset, kDeadBand, kAuxInputOffset, kOutputOffset, kOutputTest, kAuxOutputOffset,
                    kAuxOutputTest})
        m_fields.SetStep(&WorkingEdit(row), kUnitStepVolts);
}

void CQvxSetupAnalogIoDlg::SelectSource(int output)
{
    // While a write of ours is awaited, the reading gives the value written.
    CAnalogEditFields::ShowSource(output == 0 ? m_outputCombo : m_auxCombo, output == 0 ? m_outputSource : m_auxSource);
}

void CQvxSetupAnalogIoDlg::OnSourceChosen(int output)
{
    CDmQueryVar& reading = output == 0 ? m_outputSource : m_auxSource;
    CComboBox& combo = output == 0 ? m_outputCombo : m_auxCombo;
    // What the drive holds as far as this window knows: the reading gives a write of ours still awaited.
    LONG reference = -1;
    const int drive = GetDrive();
    // With no drive or no reading yet, the user is told and nothing is written.
    if (drive == -1 || !reading.GetValue(reference)) {
        CGuiUpdateItem::MessageBox(kNoValues, MB_OK, 0, IDOK);
        return;
    }
    const int source = combo.GetCurSel();
    // No selection (-1) or the value the drive already holds writes nothing. E.g. reading 2 and
    // the user picks 3: the reading awaits 3 and 3 is sent, and a send result of 0 or less drops
    // the wait.
    if (source < 0 || source == reference)
        return;
    const BYTE address = static_cast<BYTE>(drive);
    // Until a reading shows the write (or the drive refuses it), the write is what the drive holds:
    // a reading taken before it is old news. Armed before the send, as the echo can come at once.
    reading.AwaitWritten(source);
    if (SendCommand(address, kSourceRegisters[output], source) <= 0)
        reading.StopAwaiting();
}

void CQvxSetupAnalogIoDlg::EnableRows(std::initializer_list<int> rows, bool enable)
{
    // Each row's working edit, drive edit and spin are enabled or disabled together.
    for (int row : rows)
        EnableIds({kRows[row].work, kRows[row].drive, kRows[row].spin}, enable);
}

void CQvxSetupAnalogIoDlg::EnableIds(std::initializer_list<int> ids, bool enable)
{
    CAnalogEditFields::EnableIds(*this, ids, enable);
}

BOOL CQvxSetupAnalogIoDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // m_fields, which holds the spins, sees each notification first; anything it does not handle
    // goes to the base class.
    if (m_fields.OnNotify(lParam, result))
        return TRUE;
    return CGuiUpdateDlg::OnNotify(wParam, lParam, result);
}
