/*
 * Runs the commutation sheet: a top panel above a config page and a feedback page. The sheet reads
 * MC, CCC, CCR and CES from the drive, and derives commutation counts from the config page's
 * working poles and the feedback page's working lines. A send runs every refusal check first. It
 * then writes the pages' groups, then the feedback mask and motor kind, then the counts, and
 * re-queries what it wrote. A new motor record only sets pending flags. ProcessResponses applies
 * them once more than a second has passed since PrepareQueries, and applies lines and poles only
 * while their edits are idle.
 */
#include "setup/motor/windows/QvxGuiTavroCommutationSheet.h"

#include "database/QvxDatabase.h"
#include "database/QvxDatabaseRecordset.h"
#include "distribution/parameters/GlobalParameterKinds.h"
#include "distribution/parameters/GlobalParameterTable.h"
#include "foundation/TextHelpers.h"
#include "framework/GuiUpdateList.h"
#include "platform/core/SingleLock.h"
#include "platform/core/TypedNumber.h"
#include "setup/motor/CommutationConfigLayout.h"
#include "setup/motor/windows/QvxGuiTavroCommutationAddCalcDlg.h"

IMPLEMENT_DYNCREATE(CQvxGuiTavroCommutationSheet, CGuiUpdatePropSheet)

namespace {
// Flags passed with every MC, CCC, CCR and CES query on this sheet.
constexpr BYTE kOnceFlags = 0x60;
// Bits 2 and 4 of the config page's mode word: with either set, a change to auto-phase can hold
// back a send.
constexpr int kModeLoopsClosed = 2 | 4;
const char kCouldNotCalculate[] = "Could not calculate additional parameters.";
const char kUnableToSetCounts[] = "Unable to set CCC, CCR and CES registers";
// Shared by every sheet and set through SetDatabase. While it is null, OnInitDialog finds no
// recordsets and database updates are skipped.
CQvxDatabase* g_database = nullptr;

// A control the database may refresh: not waiting for a reply of its own.
bool IsIdle(const CQvxGuiControl& control)
{
    return control.GetState() != 2;
}
}  // namespace

void CQvxGuiTavroCommutationSheet::SetDatabase(CQvxDatabase* database)
{
    g_database = database;
}

CQvxGuiTavroCommutationSheet::CQvxGuiTavroCommutationSheet()
    : CGuiUpdatePropSheet("Commutation Settings"), m_sub(this), m_configPage(this), m_feedbackPage(this)
{
    AddPage(&m_configPage);
    AddPage(&m_feedbackPage);
    SetTopPanel(&m_sub, CQvxGuiTavroCommutationSubDlg::IDD);
    SetButtons(kSheetSendButton | kSheetEnableButton);
}

CQvxGuiTavroCommutationSheet::~CQvxGuiTavroCommutationSheet()
{
    // Detaches the motor recordset and cancels each of the four queries this sheet issues.
    SetRecordset(nullptr);
    for (CDmQueryVar* query : {&m_mc, &m_ccc, &m_ccr, &m_ces})
        query->Cancel();
}

BOOL CQvxGuiTavroCommutationSheet::OnInitDialog()
{
    // Both recordsets are found and bound before the base OnInitDialog creates the pages.
    m_motorRecordset = g_database ? g_database->FindRecordset("MotorByPartNum") : nullptr;
    if (m_motorRecordset)
        SetRecordset(m_motorRecordset);
    m_absEncRecordset = g_database ? g_database->FindRecordset("AbsEncByModel") : nullptr;
    if (m_absEncRecordset)
        m_feedbackPage.BindAbsEncRecordset(m_absEncRecordset);
    CGuiUpdatePropSheet::OnInitDialog();
    return TRUE;
}

// ---------------------------------------------------------------------------
int CQvxGuiTavroCommutationSheet::PrepareQueries()
{
    // -1 means no drive is selected, so nothing is queried and 0 is returned.
    const int drive = GetDrive();
    if (drive == -1)
        return 0;
    {
        // The stopwatch is guarded by the same lock in ProcessResponses. Restarting it here and
        // clearing m_databaseAllowed holds database changes back for another second.
        CSingleLock lock(&m_stopwatchLock, TRUE);
        m_stopwatch.Restart();
    }
    m_databaseAllowed = 0;
    // Requests the firmware version, which InitialUpdate waits for through GetFirmwareVersion.
    if (CGlobalParameterTable* table = m_pList ? m_pList->GetParameterTable() : nullptr)
        table->RequestParameterQuery(drive, GPD_VER);
    return 1;
}

int CQvxGuiTavroCommutationSheet::SubscribeStatusQueries()
{
    const int drive = GetDrive();
    if (drive == -1)
        return 0;
    const BYTE address = static_cast<BYTE>(drive);
    m_mc.Query(address, kMcCode, 0, kOnceFlags);
    m_ccc.Query(address, kCccCode, 0, kOnceFlags);
    m_ccr.Query(address, kCcrCode, 0, kOnceFlags);
    m_ces.Query(address, kCesCode, 0, kOnceFlags);
    // The sheet's own queries go out before the base subscription; the top panel starts its
    // queries last.
    const int result = CGuiUpdatePropSheet::SubscribeStatusQueries();
    m_sub.StartQueries(drive);
    return result;
}

int CQvxGuiTavroCommutationSheet::InitialUpdate()
{
    CGuiUpdatePropSheet::InitialUpdate();
    LONG mc = 0;
    // MC 1 means linear (kind 1), and any other value means rotary (kind 0). Without a value yet,
    // the kind stays as it was.
    if (m_mc.GetValue(mc))
        m_motorKind = mc == 1 ? 1 : 0;
    // Reports 1 only once the top panel has its initial data and the firmware version is known.
    return m_sub.HasInitialData() && GetFirmwareVersion().has_value() ? 1 : 0;
}

std::optional<double> CQvxGuiTavroCommutationSheet::GetFirmwareVersion()
{
    double version = 0;
    if (!GetGlobalParameterValue(-1, GPD_VER, version))
        return std::nullopt;
    return version;
}

void CQvxGuiTavroCommutationSheet::ProcessResponses()
{
    CGuiUpdatePropSheet::ProcessResponses();
    {
        CSingleLock lock(&m_stopwatchLock, TRUE);
        // For example, 0.6 s after PrepareQueries the flag stays 0 and pending record changes
        // wait; past 1.0 s they are applied below.
        if (m_stopwatch.GetElapsedSeconds() > 1.0)
            m_databaseAllowed = 1;
    }
    ApplyDatabaseChanges();
    if (m_sub.GetSafeHwnd())
        m_sub.Update();
}

int CQvxGuiTavroCommutationSheet::GetPendingChangesState(int ignored)
{
    // Answers 2 (nothing pending) until the sheet and both pages have windows.
    if (!GetSafeHwnd() || !m_configPage.GetSafeHwnd() || !m_feedbackPage.GetSafeHwnd())
        return 2;
    if (m_configPage.GetPendingChangesState(ignored) == 1 || m_feedbackPage.GetPendingChangesState(ignored) == 1 ||
        m_sub.DiffersFromDrive())
        return 1;
    return 2;
}

// ---------------------------------------------------------------------------
std::optional<CommutationCounts> CQvxGuiTavroCommutationSheet::ComputeWorkingCounts()
{
    double poles = 0, lines = 0;
    // Without both values, returns no counts; WhyNoWorkingCounts then says which value is missing
    // or out of range.
    if (!m_configPage.GetWorkingPoles(poles) || !m_feedbackPage.GetWorkingLines(lines))
        return std::nullopt;
    return CCommutationSheetCalc::ComputeCounts(m_motorKind, poles, lines);
}

// Every check that can stop the send runs before the first write, so a
// refusal never leaves new poles or lines behind old commutation counts. The
// feedback page's unpicked combos stop only the page's own word, after its fields.
bool CQvxGuiTavroCommutationSheet::ChecksBeforeSend(int group)
{
    // A slip on either page stops the whole send, refused before the checks below would
    // read the counts from the value shown before it.
    if (RefuseFirstSlip(group))
        return false;
    // For example, with mode word 4, a pending auto-phase change refuses the send and responses
    // are refreshed first.
    if ((m_configPage.GetModeWord() & kModeLoopsClosed) && m_configPage.CheckAutoPhaseChanges()) {
        ProcessResponses();
        return false;
    }
    // Refuses while the drive is enabled, before the counts are even checked.
    if (GetEnableBit()) {
        CGuiUpdateItem::MessageBox("Please DISABLE drive before sending data.", MB_OK, 0, IDOK);
        return false;
    }
    if (!SendableCounts())
        return false;
    return m_configPage.CanSend();
}

std::optional<CommutationCounts> CQvxGuiTavroCommutationSheet::SendableCounts()
{
    const std::optional<CommutationCounts> counts = ComputeWorkingCounts();
    // An empty reason means the counts can be sent. Otherwise Unheld explains why the drive cannot
    // hold the computed counts, or WhyNoWorkingCounts explains why there are none.
    const CString why = counts ? CCommutationSheetCalc::Unheld(*counts) : WhyNoWorkingCounts();
    if (why.IsEmpty())
        return counts;
    CGuiUpdateItem::MessageBox(CString(kUnableToSetCounts) + "\n" + why, MB_OK, 0, IDOK);
    return std::nullopt;
}

// Listing takes in what was typed on either page, so the counts are reckoned from the
// entries as kept; a slip or counts the drive cannot hold stop it before the question.
int CQvxGuiTavroCommutationSheet::ConfirmSendSettings()
{
    if (RefuseFirstSlip(-1))
        return 0;
    // Told before the question, which then leaves them out.
    const bool keepAutoPhase =
        m_configPage.GetSafeHwnd() && (m_configPage.GetModeWord() & kModeLoopsClosed) && m_configPage.CheckAutoPhaseChanges();
    // Auto-phase is kept only for the question and the send, and is released whatever AskAndSend
    // returns.
    if (keepAutoPhase)
        m_configPage.KeepDriveAutoPhase(true);
    const int sent = AskAndSend();
    if (keepAutoPhase)
        m_configPage.KeepDriveAutoPhase(false);
    return sent;
}

int CQvxGuiTavroCommutationSheet::AskAndSend()
{
    // The lines first: the phase lead is taken in degrees of the lines as kept.
    CString feedback, config;
    if (m_feedbackPage.GetSafeHwnd() && !m_feedbackPage.ListControls(feedback))
        return 0;
    if (m_configPage.GetSafeHwnd()) {
        // Takes in the entry still being edited, so the listing and counts include it.
        m_configPage.AcceptPendingEntry();
        if (!m_configPage.ListControls(config))
            return 0;
    }
    // The config text comes first in the listing, even though the feedback page is listed first.
    const CString listed = config + feedback;
    const std::optional<CommutationCounts> counts = SendableCounts();
    if (!counts)
        return 0;
    if (AskToSend(listed + CCommutationSheetCalc::Listed(*counts), static_cast<int>(m_nIDHelp)) != IDOK)
        return 0;
    // SendGroup runs ChecksBeforeSend again before anything is written.
    return SendGroup(-1);
}

int CQvxGuiTavroCommutationSheet::SendGroup(int group)
{
    if (!ChecksBeforeSend(group))
        return 0;
    // ChecksBeforeSend already required SendableCounts to succeed, so the counts exist when they
    // are dereferenced below.
    const std::optional<CommutationCounts> counts = ComputeWorkingCounts();
    // Page groups go first, then MFT and MC, then the counts.
    CGuiUpdatePropSheet::SendGroup(group);
    WriteFeedbackAndKind();
    WriteCounts(*counts);
    return 1;
}

void CQvxGuiTavroCommutationSheet::WriteFeedbackAndKind()
{
    const BYTE address = static_cast<BYTE>(GetDrive());
    SendCommand(address, kMftCode, m_sub.GetFeedbackMask());
    // MC gets 1 for linear and 0 for anything else, matching how InitialUpdate reads it back.
    SendCommand(address, kMcCode, m_sub.GetLinearOrRotary() == 1 ? 1 : 0);
    m_sub.ChoicesSent();
    m_sub.RequeryDrive(GetDrive());
    m_mc.Query(address, kMcCode, 0, kOnceFlags);
}

void CQvxGuiTavroCommutationSheet::WriteCounts(const CommutationCounts& counts)
{
    const BYTE address = static_cast<BYTE>(GetDrive());
    SendCommand(address, kCccCode, counts.cycles);
    SendCommand(address, kCcrCode, counts.counts);
    // Counts are re-queried after writing, so ShowAdditionalCalculations later reads the values
    // now in the drive.
    SendCommand(address, kCesCode, static_cast<LONG>(counts.scaling));
    m_ccc.Query(address, kCccCode, 0, kOnceFlags);
    m_ccr.Query(address, kCcrCode, 0, kOnceFlags);
    m_ces.Query(address, kCesCode, 0, kOnceFlags);
}

void CQvxGuiTavroCommutationSheet::ShowAdditionalCalculations()
{
    LONG ccc = 0, ccr = 0, ces = 0;
    m_ccc.GetValue(ccc);
    m_ccr.GetValue(ccr);
    m_ces.GetValue(ces);
    // Only a warning: the dialog still opens with the drive's values.
    if (ccc == 0)
        CGuiUpdateItem::MessageBox(CString(kCouldNotCalculate) + "\nThe drive's Comm Cycles/CCR is 0.", MB_OK, 0, IDOK);
    const std::optional<CommutationCounts> working = ComputeWorkingCounts();
    if (!working) {
        CGuiUpdateItem::MessageBox(CString(kCouldNotCalculate) + "\n" + WhyNoWorkingCounts(), MB_OK, 0, IDOK);
        return;
    }
    CQvxGuiTavroCommutationAddCalcDlg dialog(this);
    dialog.SetWorking(*working);
    // CES is read as unsigned; for example, -1 becomes 4294967295.0.
    dialog.SetDrive(ccr, ccc, static_cast<double>(static_cast<DWORD>(ces)));
    dialog.DoModal();
}

// What keeps the working entries from giving commutation counts, in the fields' own names.
CString CQvxGuiTavroCommutationSheet::WhyNoWorkingCounts()
{
    const bool linear = m_motorKind == 1;
    const char* poles = linear ? "Pole Pitch" : "Number of Poles";
    const char* lines = linear ? "Resolution" : "Lines per Revolution";
    double poleValue = 0, lineValue = 0;
    CString why;
    if (!m_configPage.GetWorkingPoles(poleValue))
        why.Format("The working %s has no value.", poles);
    else if (!m_feedbackPage.GetWorkingLines(lineValue))
        why.Format("The working %s has no value.", lines);
    else if (!(poleValue > 0))
        why.Format("The working %s must be above 0.", poles);
    else if (!(lineValue > 0))
        why.Format("The working %s must be above 0.", lines);
    else
        why.Format("The working %s and %s give no whole count per commutation cycle.", poles, lines);
    return why;
}

void CQvxGuiTavroCommutationSheet::OnMotorKindChosen(int linear)
{
    m_motorKind = linear ? 1 : 0;
    // Both pages relabel their fields for the new kind, with remember set to 1.
    m_configPage.SetMotorKindLabels(1, m_motorKind);
    m_feedbackPage.SetLinesLabels(1, m_motorKind, 0);
}

// ---------------------------------------------------------------------------
void CQvxGuiTavroCommutationSheet::OnRecordChanged()
{
    // Lines are not flagged here: ApplyMotorType flags them, so they are taken after the feedback
    // page is arranged for the new type.
    m_pendingMotorType = 1;
    m_pendingLinOrRot = 1;
    m_pendingPoles = 1;
}

CString CQvxGuiTavroCommutationSheet::RecordField(const char* name) const
{
    CString text;
    // Gives an empty string when there is no recordset, no current record or no such field.
    if (!m_motorRecordset || !m_motorRecordset->GetCurrentRecord() ||
        !m_motorRecordset->GetFieldValue(name, FALSE, text))
        return CString();
    return text;
}

void CQvxGuiTavroCommutationSheet::ApplyDatabaseChanges()
{
    if (!m_databaseAllowed || !m_motorRecordset || !m_sub.GetSafeHwnd())
        return;
    // Each flag is cleared before its field is applied. Lines flagged by ApplyMotorType in this
    // pass are applied further down in the same call.
    if (m_pendingMotorType) {
        m_pendingMotorType = 0;
        ApplyMotorType(RecordField("MotorType"));
    }
    if (m_pendingLinOrRot) {
        m_pendingLinOrRot = 0;
        ApplyLinearOrRotary(RecordField("LinOrRot"));
    }
    // While an edit is in state 2, its flag stays set and is retried on the next ProcessResponses.
    if (m_pendingLines && IsIdle(m_feedbackPage.LinesEdit())) {
        m_pendingLines = 0;
        ApplyLines(RecordField("LinesPerRev"));
    }
    if (m_pendingPoles && IsIdle(m_configPage.PolesEdit())) {
        m_pendingPoles = 0;
        ApplyPoles(RecordField("NumPoles"));
    }
}

void CQvxGuiTavroCommutationSheet::ApplyMotorType(const CString& type)
{
    const std::pair<const char*, int> types[] = {
        {"Brushless", kMotorBrushless}, {"Brush", kMotorBrush}, {"Induction", kMotorInduction}};
    // Names are compared exactly; a type that matches none leaves the panel's pick unchanged, yet
    // both pages are still rearranged.
    for (const auto& [name, code] : types)
        if (type == name)
            m_sub.PickMotorType(code);
    m_pendingLines = 1;
    const int mask = m_sub.GetFeedbackMask();
    m_configPage.ArrangeForMotorAndFeedback(m_sub.GetMotorType(), 1, 0, mask);
    m_feedbackPage.ArrangeFeedbackPage(mask, m_sub.GetMotorType());
}

void CQvxGuiTavroCommutationSheet::ApplyLinearOrRotary(const CString& kind)
{
    if (kind == "Linear")
        m_sub.PickMotorKind(1);
    else if (kind == "Rotary")
        m_sub.PickMotorKind(0);
}

void CQvxGuiTavroCommutationSheet::ApplyLines(const CString& lines)
{
    double ignored = 0;
    // When the text cannot be read as a number, quadrature and SinCos are both unpicked and the
    // field is left alone.
    if (!ReadTypedNumber(lines, ignored)) {
        m_sub.PickFeedback(kFeedbackQuadrature, false);
        m_sub.PickFeedback(kFeedbackSinCos, false);
        return;
    }
    // Quadrature is picked only when neither line-based feedback is chosen; an existing SinCos
    // pick is kept.
    if (!(m_sub.GetFeedbackMask() & (kFeedbackQuadrature | kFeedbackSinCos)))
        m_sub.PickFeedback(kFeedbackQuadrature, true);
    m_feedbackPage.LinesEdit().SetValueText(lines);
    m_sub.ClearTypeChanged();
}

void CQvxGuiTavroCommutationSheet::ApplyPoles(const CString& poles)
{
    double ignored = 0;
    // Unreadable pole text leaves the poles field unchanged.
    if (ReadTypedNumber(poles, ignored))
        m_configPage.PolesEdit().SetValueText(poles);
}
