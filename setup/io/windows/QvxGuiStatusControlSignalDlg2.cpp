/*
 * Shows live drive signals (current, velocity and position commands, measurements and errors),
 * each under a box that turns its reading on or off. A checked field polls its register, while the
 * velocity error has no register and is the difference of two separate velocity queries. Radio
 * buttons choose amps or raw for current and rpm or counts for velocity, converted through global
 * parameters requested at subscribe time. Each update pass redraws the fields, and
 * CControlSignalRules then uses the mode word and the drive configuration to decide which boxes
 * are enabled, disabled or blanked. The pattern of checked boxes is saved and restored with the
 * window layout as a bit map.
 */
#include "setup/io/windows/QvxGuiStatusControlSignalDlg2.h"

#include "distribution/parameters/GlobalParameterTable.h"
#include "foundation/DPropertyList.h"
#include "foundation/TextHelpers.h"
#include "framework/GuiUpdateList.h"
#include "platform/core/Archive.h"
#include "setup/io/ControlSignalRules.h"

IMPLEMENT_DYNCREATE(CQvxGuiStatusControlSignalDlg2, CGuiUpdateDlg)

BEGIN_MESSAGE_MAP(CQvxGuiStatusControlSignalDlg2, CGuiUpdateDlg)
    ON_BN_CLICKED(IDC_SIGNALS_AMPS, &CQvxGuiStatusControlSignalDlg2::OnUnitsClicked)
    ON_BN_CLICKED(IDC_SIGNALS_RAW, &CQvxGuiStatusControlSignalDlg2::OnUnitsClicked)
    ON_BN_CLICKED(IDC_SIGNALS_RPM, &CQvxGuiStatusControlSignalDlg2::OnUnitsClicked)
    ON_BN_CLICKED(IDC_SIGNALS_COUNTS, &CQvxGuiStatusControlSignalDlg2::OnUnitsClicked)
    ON_BN_CLICKED(IDC_SIGNALS_CURRENT_CMD_BOX, &CQvxGuiStatusControlSignalDlg2::OnFieldBox)
    ON_BN_CLICKED(IDC_SIGNALS_CURRENT_MEAS_BOX, &CQvxGuiStatusControlSignalDlg2::OnFieldBox)
    ON_BN_CLICKED(IDC_SIGNALS_CURRENT_LIMIT_BOX, &CQvxGuiStatusControlSignalDlg2::OnFieldBox)
    ON_BN_CLICKED(IDC_SIGNALS_R_CMD_BOX, &CQvxGuiStatusControlSignalDlg2::OnFieldBox)
    ON_BN_CLICKED(IDC_SIGNALS_S_CMD_BOX, &CQvxGuiStatusControlSignalDlg2::OnFieldBox)
    ON_BN_CLICKED(IDC_SIGNALS_T_CMD_BOX, &CQvxGuiStatusControlSignalDlg2::OnFieldBox)
    ON_BN_CLICKED(IDC_SIGNALS_VELOCITY_CMD_BOX, &CQvxGuiStatusControlSignalDlg2::OnFieldBox)
    ON_BN_CLICKED(IDC_SIGNALS_VELOCITY_MEAS_BOX, &CQvxGuiStatusControlSignalDlg2::OnFieldBox)
    ON_BN_CLICKED(IDC_SIGNALS_VELOCITY_ERR_BOX, &CQvxGuiStatusControlSignalDlg2::OnFieldBox)
    ON_BN_CLICKED(IDC_SIGNALS_POSITION_CMD_BOX, &CQvxGuiStatusControlSignalDlg2::OnFieldBox)
    ON_BN_CLICKED(IDC_SIGNALS_POSITION_MEAS_BOX, &CQvxGuiStatusControlSignalDlg2::OnFieldBox)
    ON_BN_CLICKED(IDC_SIGNALS_POSITION_ERR_BOX, &CQvxGuiStatusControlSignalDlg2::OnFieldBox)
END_MESSAGE_MAP()

namespace {
enum Group { kCurrent, kVelocity, kPosition };
// A reg of 0 marks the computed velocity error field, which never gets a register query of its
// own.
struct Field {
    int edit;
    WORD reg;  // 0: computed
    int box;
    Group group;
};
const Field kFields[CQvxGuiStatusControlSignalDlg2::kFieldCount] = {
    {IDC_SIGNALS_CURRENT_CMD, 19747, IDC_SIGNALS_CURRENT_CMD_BOX, kCurrent},
    {IDC_SIGNALS_CURRENT_MEAS, 19745, IDC_SIGNALS_CURRENT_MEAS_BOX, kCurrent},
    {IDC_SIGNALS_CURRENT_LIMIT, 9601, IDC_SIGNALS_CURRENT_LIMIT_BOX, kCurrent},
    {IDC_SIGNALS_R_CMD, 20114, IDC_SIGNALS_R_CMD_BOX, kCurrent},
    {IDC_SIGNALS_S_CMD, 20115, IDC_SIGNALS_S_CMD_BOX, kCurrent},
    {IDC_SIGNALS_T_CMD, 20116, IDC_SIGNALS_T_CMD_BOX, kCurrent},
    {IDC_SIGNALS_VELOCITY_CMD, 20163, IDC_SIGNALS_VELOCITY_CMD_BOX, kVelocity},
    {IDC_SIGNALS_VELOCITY_MEAS, 20179, IDC_SIGNALS_VELOCITY_MEAS_BOX, kVelocity},
    {IDC_SIGNALS_VELOCITY_ERR, 0, IDC_SIGNALS_VELOCITY_ERR_BOX, kVelocity},
    {IDC_SIGNALS_POSITION_CMD, 16995, IDC_SIGNALS_POSITION_CMD_BOX, kPosition},
    {IDC_SIGNALS_POSITION_MEAS, 16998, IDC_SIGNALS_POSITION_MEAS_BOX, kPosition},
    {IDC_SIGNALS_POSITION_ERR, 19973, IDC_SIGNALS_POSITION_ERR_BOX, kPosition},
};
// The index in kFields of the computed velocity error entry.
constexpr int kVelocityErrorField = 8;
// Conversion parameters: the velocity and current gains, the motor kind, the configuration.
constexpr int kVelocityGain = 0, kLinearMotor = 5, kCs = 6, kCurrentGain = 9;
constexpr WORD kPeriodMs = 500;
}  // namespace

CQvxGuiStatusControlSignalDlg2::CQvxGuiStatusControlSignalDlg2() : CGuiUpdateDlg(IDD)
{
    m_statusFlags = kStatusMode;
}

BOOL CQvxGuiStatusControlSignalDlg2::OnInitDialog()
{
    CGuiUpdateDlg::OnInitDialog();
    // The units start converted: amps for current and rpm for velocity.
    CheckRadioButton(IDC_SIGNALS_AMPS, IDC_SIGNALS_RAW, IDC_SIGNALS_AMPS);
    CheckRadioButton(IDC_SIGNALS_RPM, IDC_SIGNALS_COUNTS, IDC_SIGNALS_RPM);
    // (1 << kFieldCount) - 1 sets one bit per field, so every box starts checked.
    SetCheckMap((1 << kFieldCount) - 1);
    return TRUE;
}

int CQvxGuiStatusControlSignalDlg2::SubscribeStatusQueries()
{
    const int drive = GetDrive();
    // A drive of -1 means there is none, so nothing is subscribed.
    if (drive == -1)
        return 0;
    // The restart cancelled every query of the window.
    for (int& query : m_fieldQueries)
        query = 0;
    UpdateFieldQueries();
    if (CGuiUpdateList* list = GetUpdateList())
        if (CGlobalParameterTable* table = list->GetParameterTable())
            for (int id : {kVelocityGain, kLinearMotor, kCs, kCurrentGain})
                table->RequestParameterQuery(drive, id);
    // Zeroing the flag makes UpdateErrorQueries start the velocity queries again, even though the
    // box state is unchanged.
    m_errorQueries = 0;
    UpdateErrorQueries();
    return CGuiUpdateDlg::SubscribeStatusQueries();
}

bool CQvxGuiStatusControlSignalDlg2::IsFieldChecked(int field) const
{
    return IsDlgButtonChecked(kFields[field].box) == BST_CHECKED;
}

// A field reads its register only while its box is checked; cleared, it shows nothing.
void CQvxGuiStatusControlSignalDlg2::UpdateFieldQueries()
{
    const int drive = GetDrive();
    for (int field = 0; field < kFieldCount; ++field) {
        const bool wanted = IsFieldChecked(field) && drive != -1;
        int& query = m_fieldQueries[field];
        // A field with no register (the velocity error) stays wanted without a query; its value
        // comes from the queries UpdateErrorQueries runs.
        if (wanted && query <= 0 && kFields[field].reg)
            query = SendQuery(static_cast<BYTE>(drive), kFields[field].reg, kPeriodMs, 0);
        if (wanted)
            continue;
        // A cleared field cancels its query, forgets its value, and blanks its edit only when the
        // edit shows something.
        if (query > 0)
            CancelQuery(query);
        query = 0;
        m_have[field] = false;
        CString shown;
        GetDlgItemText(kFields[field].edit, shown);
        if (!shown.IsEmpty())
            SetDlgItemText(kFields[field].edit, "");
    }
}

void CQvxGuiStatusControlSignalDlg2::OnFieldBox()
{
    UpdateFieldQueries();
    UpdateErrorQueries();
}

// Both velocity queries run together while the error box is checked. A change of state cancels
// both and then, if they are wanted, starts them again.
void CQvxGuiStatusControlSignalDlg2::UpdateErrorQueries()
{
    const int wanted = IsDlgButtonChecked(IDC_SIGNALS_VELOCITY_ERR_BOX) && GetDrive() != -1;
    if (wanted == m_errorQueries)
        return;
    m_velocityCommanded.Cancel();
    m_velocityMeasured.Cancel();
    if (wanted) {
        const BYTE address = static_cast<BYTE>(GetDrive());
        m_velocityCommanded.Query(address, 20163, kPeriodMs, kQryNotify);
        m_velocityMeasured.Query(address, 20179, kPeriodMs, kQryNotify);
    }
    m_errorQueries = wanted;
}

// Position fields have no conversion here; -1 is returned whenever the chosen unit is not a
// converted one.
int CQvxGuiStatusControlSignalDlg2::ConversionOf(int field) const
{
    const Group group = kFields[field].group;
    if (group == kCurrent && IsDlgButtonChecked(IDC_SIGNALS_AMPS))
        return kCurrentGain;
    if (group == kVelocity && IsDlgButtonChecked(IDC_SIGNALS_RPM))
        return kVelocityGain;
    return -1;
}

const char* CQvxGuiStatusControlSignalDlg2::FormatOf(int field) const
{
    const Group group = kFields[field].group;
    if ((group == kCurrent && IsDlgButtonChecked(IDC_SIGNALS_AMPS)) ||
        (group == kVelocity && IsDlgButtonChecked(IDC_SIGNALS_RPM)))
        return "%2.2f";
    return "%0.0f";
}

// A field with no value yet is left as it is.
void CQvxGuiStatusControlSignalDlg2::ShowField(int field)
{
    if (!m_have[field])
        return;
    CString text;
    FormatConverted(ConversionOf(field), m_raw[field], FormatOf(field), text);
    // The fields are written here, not by a bound control, so they group their digits themselves.
    text = InsertDigitGroupSeparators(text, ",", 3);
    CString shown;
    GetDlgItemText(kFields[field].edit, shown);
    if (shown != text)
        SetDlgItemText(kFields[field].edit, text);
}

// Needs both velocity readings. Example: commanded 1200 and measured 1150 give 50, which is
// converted like any other velocity field.
void CQvxGuiStatusControlSignalDlg2::ShowVelocityError()
{
    LONG commanded = 0;
    LONG measured = 0;
    if (!m_errorQueries || !m_velocityCommanded.GetValue(commanded) || !m_velocityMeasured.GetValue(measured))
        return;
    m_raw[kVelocityErrorField] = commanded - measured;
    m_have[kVelocityErrorField] = true;
    ShowField(kVelocityErrorField);
}

void CQvxGuiStatusControlSignalDlg2::OnUnitsClicked()
{
    for (int field = 0; field < kFieldCount; ++field)
        ShowField(field);
}

// A reply fills a field only while that field's query is live, so a reply arriving after its box
// was cleared does not refill it. Every reply still goes on to the base.
void CQvxGuiStatusControlSignalDlg2::OnStatusResponse(const CAmpResponseToGui& response)
{
    if (!response.m_write && !response.m_error)
        for (int field = 0; field < kFieldCount; ++field)
            if (kFields[field].reg && kFields[field].reg == response.m_code && m_fieldQueries[field] > 0) {
                m_raw[field] = response.GetValue();
                m_have[field] = true;
                ShowField(field);
            }
    CGuiUpdateDlg::OnStatusResponse(response);
}

// Redrawing on each pass also picks up unit changes and conversions that have arrived since the
// reply.
void CQvxGuiStatusControlSignalDlg2::ProcessResponses()
{
    CGuiUpdateDlg::ProcessResponses();
    // A field held back for its conversion shows once the conversion has come.
    for (int field = 0; field < kFieldCount; ++field)
        ShowField(field);
    ShowVelocityError();
    ApplyRules();
}

// A blanked box gets a single-space caption. Any state other than kBoxEnabled disables the box.
void CQvxGuiStatusControlSignalDlg2::SetBox(int id, int state)
{
    CWnd* box = GetDlgItem(id);
    if (state == kBoxBlanked) {
        CString caption;
        box->GetWindowText(caption);
        if (caption != " ")
            box->SetWindowText(" ");
    }
    box->EnableWindow(state == kBoxEnabled);
}

// Waits for the velocity gain, the motor kind and the configuration; the current gain is not used
// by the rules.
void CQvxGuiStatusControlSignalDlg2::ApplyRules()
{
    double velocityGain = 0;
    double linear = 0;
    double cs = 0;
    if (!GetGlobalParameterValue(-1, kVelocityGain, velocityGain) ||
        !GetGlobalParameterValue(-1, kLinearMotor, linear) || !GetGlobalParameterValue(-1, kCs, cs))
        return;
    const ControlSignalBoxes boxes = CControlSignalRules::Apply(GetModeWord(), static_cast<int>(cs), static_cast<int>(linear));
    SetBox(IDC_SIGNALS_POSITION_CMD_BOX, boxes.positionCommanded);
    SetBox(IDC_SIGNALS_POSITION_ERR_BOX, boxes.positionError);
    SetBox(IDC_SIGNALS_VELOCITY_CMD_BOX, boxes.velocityCommanded);
    SetBox(IDC_SIGNALS_VELOCITY_ERR_BOX, boxes.velocityError);
    SetBox(IDC_SIGNALS_VELOCITY_MEAS_BOX, boxes.velocityMeasured);
    SetBox(IDC_SIGNALS_CURRENT_CMD_BOX, boxes.currentCommanded);
    SetBox(IDC_SIGNALS_POSITION_MEAS_BOX, boxes.positionMeasured);
    CString rpm;
    GetDlgItemText(IDC_SIGNALS_RPM, rpm);
    if (rpm != boxes.rpmCaption)
        SetDlgItemText(IDC_SIGNALS_RPM, boxes.rpmCaption);
    GetDlgItem(IDC_SIGNALS_RPM)->EnableWindow(boxes.rpmEnabled);
}

// One bit per field, in kFields order; for example, with only the first two current boxes checked
// the map is 3.
int CQvxGuiStatusControlSignalDlg2::GetCheckMap() const
{
    int map = 0;
    for (int field = 0; field < kFieldCount; ++field)
        if (IsDlgButtonChecked(kFields[field].box))
            map |= 1 << field;
    return map;
}

void CQvxGuiStatusControlSignalDlg2::SetCheckMap(int map)
{
    for (int field = 0; field < kFieldCount; ++field)
        CheckDlgButton(kFields[field].box, (map >> field) & 1 ? BST_CHECKED : BST_UNCHECKED);
    UpdateFieldQueries();
    UpdateErrorQueries();
}

// The map is put into the properties before the base writes them, and read only after the base has
// loaded them. SetCheckMap then starts or cancels the matching queries.
void CQvxGuiStatusControlSignalDlg2::SerializeLayout(CArchive& ar, int version)
{
    if (ar.IsStoring())
        GetProperties().SetInt("nCheckMap", GetCheckMap());
    CGuiUpdateDlg::SerializeLayout(ar, version);
    if (ar.IsLoading()) {
        int map = 0;
        GetProperties().GetInt("nCheckMap", map);
        SetCheckMap(map);
    }
}
