/*
 * Shows three lamp grids for a drive: its input pins, its faults and its drive state. The input
 * and state grids light straight from their words. The fault grid is drawn by ShowFaults from two
 * words, the fault word and the second status word, once both have arrived. A one-shot model data
 * read names the encoder fault lamp Resolver or Encoder.
 */
#include "setup/io/windows/QvxStatusLampsDlg.h"

#include "setup/io/windows/QvxRegisterFlagTool.h"

IMPLEMENT_DYNCREATE(CQvxStatusLampsDlg, CGuiUpdateDlg)

BEGIN_MESSAGE_MAP(CQvxStatusLampsDlg, CGuiUpdateDlg)
    ON_WM_GETMINMAXINFO()
END_MESSAGE_MAP()

namespace {
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kPaleGrey = RGB(200, 200, 200);
// The four colours of each scheme go to every lamp that uses it; kWhite and kPaleGrey fill the
// last two places of all of them.
const StatusLampColours kBlue{RGB(0, 0, 255), RGB(64, 64, 64), kWhite, kPaleGrey};
const StatusLampColours kRedOnGrey{RGB(255, 0, 0), RGB(64, 64, 64), kWhite, kPaleGrey};
const StatusLampColours kFault{RGB(255, 0, 0), RGB(0, 128, 0), kWhite, kPaleGrey};
const StatusLampColours kNotice{RGB(196, 196, 0), RGB(0, 128, 0), kWhite, kPaleGrey};

struct Lamp {
    DWORD mask;
    const char* text;
    const StatusLampColours* colours;
};
const Lamp kInputLamps[] = {{0x1, "Limit+", &kBlue},           {0x8, "Limit-", &kBlue},
                            {0x2, "Fault In", &kRedOnGrey},    {0x4, "Hardware Inhibit", &kBlue},
                            {0x40, "Motor Temp", &kBlue},      {0x80, "Drive Temp", &kBlue},
                            {0x800, "External Reset", &kBlue}, {0x100, "Hall U", &kBlue},
                            {0x200, "Hall V", &kBlue},         {0x400, "Hall W", &kBlue}};
// Masks of 0x10000 and above test the second status word shifted down 16 bits: Power On Reset
// tests its 0x1, Commutation Init 0x4 and Foldback 0x400.
const Lamp kFaultLamps[] = {{0x8000, "HS ECB", &kFault},       {0x4000, "LS ECB", &kFault},
                            {0x2000, "Bus Over Volt", &kFault}, {0x1000, "Drive Over Temp", &kFault},
                            {0x40, "Motor Temp", &kFault},     {0x800, "Encoder", &kFault},
                            {0x20, "Hall", &kFault},           {0x2, "Commutation", &kFault},
                            {0x1, "Bus Under Volt", &kFault},  {0x4, "CPLD", &kFault},
                            {0x10, "NV RAM", &kFault},         {0x200, "Pos Follow Err", &kFault},
                            {0x400, "Over Speed", &kFault},    {0x10000, "Power On Reset", &kNotice},
                            {0x40000, "Commutation Init", &kNotice}, {0x4000000, "Foldback", &kNotice}};
// Its first two colours are equal, so the blank mask-0 state lamp that uses it looks the same
// either way.
const StatusLampColours kNeverOn{RGB(0, 128, 0), RGB(0, 128, 0), kWhite, kPaleGrey};
const Lamp kStateLamps[] = {{0x80, "Enc. Index Sensed", &kBlue}, {0x100, "Drive Enabled", &kBlue},
                            {0x200, "HW Inhibit", &kBlue},       {0x8, "Soft Inhibit", &kBlue},
                            {0x800, "Balancing", &kBlue},        {0x40, "Commutated", &kBlue},
                            {0x2, "Fault", &kBlue},              {0x20, "At Speed", &kBlue},
                            {0x10, "At Zero", &kBlue},           {0, "", &kNeverOn}};
constexpr WORD kStatusWordRegister = 20065;
constexpr WORD kFaultWordRegister = 20070;
}  // namespace

CQvxStatusLampsDlg::CQvxStatusLampsDlg() : CGuiUpdateDlg(IDD) {}

BOOL CQvxStatusLampsDlg::OnInitDialog()
{
    CGuiUpdateDlg::OnInitDialog();
    for (const Lamp& lamp : kInputLamps)
        m_inputs.Add(lamp.mask, lamp.text, *lamp.colours);
    for (const Lamp& lamp : kFaultLamps)
        m_faults.Add(lamp.mask, lamp.text, *lamp.colours);
    for (const Lamp& lamp : kStateLamps)
        m_state.Add(lamp.mask, lamp.text, *lamp.colours);
    m_inputs.Create(this, IDC_STATUS_INPUTS_FRAME, 1, IDC_STATUS_INPUT_LAMP0);
    m_faults.Create(this, IDC_STATUS_FAULTS_FRAME, 2, IDC_STATUS_FAULT_LAMP0);
    m_state.Create(this, IDC_STATUS_STATE_FRAME, 1, IDC_STATUS_STATE_LAMP0);
    // Kept for renaming when model data arrives, where it is checked for null first.
    m_encoder = m_faults.Find(0x800);
    return TRUE;
}

int CQvxStatusLampsDlg::SubscribeStatusQueries()
{
    const int drive = GetDrive();
    if (drive == -1)
        return 0;
    const BYTE address = static_cast<BYTE>(drive);
    // The four word queries go out without kQryOneShot; only the hardware flag read is one-shot.
    SendQuery(address, kFaultWordRegister, 200, 0);
    SendQuery(address, kSecondStatusWordCode, 200, 0);
    SendQueryWithArgument(address, kModelDataCode, kModelIndexCode, kHardwareFlagIndex, 0, kQryOneShot);
    SendQuery(address, kInputWordCode, 200, 0);
    SendQuery(address, kStatusWordRegister, 200, 0);
    return CGuiUpdateDlg::SubscribeStatusQueries();
}

// Returns -2 for any kind but 1, and 0 with known left at 0 until both words have arrived.
// Otherwise known is 1 and the result is 1.0 or 0.0: mask 0x200 tests 0x200 of the fault word, and
// mask 0x40000 tests 0x4 of the second word.
double CQvxStatusLampsDlg::CustomValue(int kind, DWORD mask, int& known) const
{
    known = 0;
    if (kind != 1)
        return -2;
    if (!m_haveFault || !m_haveSecond)
        return 0;
    known = 1;
    const DWORD word = mask < 0x10000 ? m_faultWord : m_secondWord;
    const DWORD bits = mask < 0x10000 ? mask : mask >> 16;
    return (word & bits) ? 1.0 : 0.0;
}

void CQvxStatusLampsDlg::ShowFaults()
{
    // Lamp i is kFaultLamps[i] because they were added in table order; only lamps whose state
    // changes are repainted, and all stay off until both words are in.
    for (int i = 0; i < m_faults.GetCount(); ++i) {
        int known = 0;
        const DWORD mask = kFaultLamps[i].mask;
        const BOOL on = CustomValue(1, mask, known) == 1.0;
        CLampButton& lamp = m_faults.GetLamp(i);
        if (lamp.m_on != on) {
            lamp.m_on = on;
            lamp.Invalidate(FALSE);
        }
    }
}

void CQvxStatusLampsDlg::OnStatusResponse(const CAmpResponseToGui& response)
{
    if (response.m_write || response.m_error) {
        CGuiUpdateDlg::OnStatusResponse(response);
        return;
    }
    const DWORD value = static_cast<DWORD>(response.m_value);
    switch (response.m_code) {
    case kInputWordCode:
        m_inputs.ShowWord(value);
        break;
    // Fault and status word replies also go on to the base class after the lamps are updated;
    // input and second word replies do not.
    case kFaultWordRegister:
        m_faultWord = value;
        m_haveFault = 1;
        ShowFaults();
        CGuiUpdateDlg::OnStatusResponse(response);
        break;
    case kSecondStatusWordCode:
        m_secondWord = value;
        m_haveSecond = 1;
        ShowFaults();
        break;
    case kStatusWordRegister:
        m_state.ShowWord(value);
        CGuiUpdateDlg::OnStatusResponse(response);
        break;
    case kModelDataCode:
        if (m_encoder) {
            // Here bit 0x80 of the hardware flags alone picks the Resolver name.
            const char* text = (value & 0x80) ? "Resolver" : "Encoder";
            m_encoder->SetTexts(text, text, TRUE);
            Invalidate(TRUE);
        }
        break;
    default:
        CGuiUpdateDlg::OnStatusResponse(response);
    }
}

void CQvxStatusLampsDlg::OnGetMinMaxInfo(MINMAXINFO* info)
{
    CGuiUpdateDlg::OnGetMinMaxInfo(info);
    // The window cannot be dragged smaller than 200 by 200 pixels.
    info->ptMinTrackSize.x = 200;
    info->ptMinTrackSize.y = 200;
}
