/*
 * Shows two panels of lamp buttons for a drive's status words, one lamp per bit named in the
 * factory IO definitions. OnInitDialog lays out each panel inside its group box.
 * SubscribeStatusQueries asks once for the hardware flags and the feedback kind, and polls the two
 * panel words. OnStatusResponse only records values and raises change flags; ProcessResponses
 * later repaints just the lamps whose state or caption differs.
 */
#include "setup/io/windows/QvxTavroStatusLampsDlg.h"

#include "platform/core/Rand.h"
#include "platform/core/RuntimeClass.h"
#include "setup/io/windows/IoWindowFiles.h"
#include "setup/io/windows/QvxGuiTavroDedicatedDigitalInputsDlg.h"

IMPLEMENT_DYNCREATE(CQvxTavroStatusLampsDlg, CGuiUpdateDlg)

BEGIN_MESSAGE_MAP(CQvxTavroStatusLampsDlg, CGuiUpdateDlg)
END_MESSAGE_MAP()

namespace {
// Entry i is the word whose bits light panel i's lamps: OnStatusResponse stores a reply to it in
// m_words[i], and ShowWord(i) tests that word against m_lamps[i].
constexpr WORD kPanelParameters[2] = {kFaultWordCode, kLowerLampsParameter};
constexpr WORD kLampPollMs = 200;
// On face, off face, on text, off text.
constexpr COLORREF kPanelColours[2][4] = {
    {0x0000FF, 0x008000, 0xFFFFFF, 0xC8C8C8},
    {0xFF0000, 0x404040, 0xFFFFFF, 0xC8C8C8},
};
// Equals 1u << 11, so FindLamp picks the upper panel lamp built for bit 11.
constexpr DWORD kFeedbackLampMask = 2048;
constexpr UINT kFirstLampId = 3000;
constexpr int kInset = 10;
constexpr int kLampHeight = 20;
constexpr int kLampGap = 4;
}  // namespace

CQvxTavroStatusLampsDlg::CQvxTavroStatusLampsDlg() : CGuiUpdateDlg(IDD) {}

BOOL CQvxTavroStatusLampsDlg::OnInitDialog()
{
    CGuiUpdateDlg::OnInitDialog();
    // The lamps always follow the series section: the panels name status bits, not pins.
    m_definitions.LoadDefinitions(0, IoFactoryIniPath());
    // Function 1 of the definitions fills the upper panel and function 2 the lower one; a missing
    // function or group box leaves that panel empty.
    BuildPanel(kUpper, 1, IDC_TAVRO_LAMPS_UPPER);
    BuildPanel(kLower, 2, IDC_TAVRO_LAMPS_LOWER);
    return TRUE;
}

void CQvxTavroStatusLampsDlg::BuildPanel(int panel, int functionNumber, UINT groupId)
{
    const CTavroIoFunctionDefinition* function = m_definitions.m_functions.Find(functionNumber);
    CWnd* group = GetDlgItem(groupId);
    if (!function || !group)
        return;
    CRect area;
    group->GetWindowRect(&area);
    ScreenToClient(&area);
    area.left += kInset;
    area.top += kInset + 6;
    area.right -= kInset;
    area.bottom -= kInset;
    // Two columns share the inset width with one gap between them. An inset width of 200 gives
    // (200 - 4) / 2 = 98, so place 3 lands in column 1, row 1, at left + 102 and top + 24.
    const int columnWidth = (area.Width() - kLampGap) / 2;
    int place = 0;
    for (int bit : function->m_bitOrder) {
        CString name = "<Unknown>";
        function->m_bitNames.Lookup(bit, name);
        const bool reserved = name.CompareNoCase("RESERVED") == 0;
        // A reserved bit leaves no gap in the upper panel and a blank lamp in the lower one.
        if (reserved && panel == kUpper)
            continue;
        Lamp lamp;
        const int column = place % 2;
        const int row = place / 2;
        ++place;
        if (reserved) {
            // The blank lamp has no button and mask 0, so it takes a place in the grid while
            // FindLamp and ShowWord pass over it.
            m_lamps[panel].push_back(std::move(lamp));
            continue;
        }
        // A bit number outside 0..31 gets mask 0, which no word can light.
        lamp.mask = bit >= 0 && bit < 32 ? (1u << bit) : 0;
        lamp.button = std::make_unique<CLampButton>();
        const CRect rect(area.left + column * (columnWidth + kLampGap), area.top + row * (kLampHeight + kLampGap),
                         area.left + column * (columnWidth + kLampGap) + columnWidth,
                         area.top + row * (kLampHeight + kLampGap) + kLampHeight);
        // Blank lamps count toward the index, so the third entry of panel 1 gets 3000 + 100 + 2 =
        // 3102.
        const UINT id = kFirstLampId + static_cast<UINT>(panel * 100 + m_lamps[panel].size());
        lamp.button->Create(name, WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, rect, this, id);
        lamp.button->m_onFaceColor = kPanelColours[panel][0];
        lamp.button->m_offFaceColor = kPanelColours[panel][1];
        lamp.button->m_onTextColor = kPanelColours[panel][2];
        lamp.button->m_offTextColor = kPanelColours[panel][3];
        lamp.button->SetTexts(name, name, FALSE);
        m_lamps[panel].push_back(std::move(lamp));
    }
}

CLampButton* CQvxTavroStatusLampsDlg::FindLamp(int panel, DWORD mask) const
{
    for (const Lamp& lamp : m_lamps[panel])
        if (lamp.mask == mask && lamp.button)
            return lamp.button.get();
    return nullptr;
}

int CQvxTavroStatusLampsDlg::SubscribeStatusQueries()
{
    const int done = CGuiUpdateDlg::SubscribeStatusQueries();
    if (!done)
        return done;
    const BYTE drive = static_cast<BYTE>(GetDrive());
    SendQueryWithArgument(drive, kHardwareFlagParameter, kHardwareFlagAddressParameter, kHardwareFlagAddress, 0);
    SendQuery(drive, kFeedbackKindParameter, 0, 0x60);
    // Both panel words are re-queried every 200 ms so the lamps follow the drive.
    for (WORD parameter : kPanelParameters)
        SendQuery(drive, parameter, kLampPollMs);
    return done;
}

// The first update counts as ready only once both the hardware flags and the feedback kind have
// been read.
int CQvxTavroStatusLampsDlg::InitialUpdate() { return m_hardwareFlagsValid && m_feedbackKindValid ? 1 : 0; }

void CQvxTavroStatusLampsDlg::OnStatusResponse(const CAmpResponseToGui& response)
{
    const WORD code = response.m_code;
    const DWORD value = static_cast<DWORD>(response.GetValue());
    // Writes and errored replies skip the recording below and go straight to the base handler.
    if (!response.m_write && !response.m_error) {
        if (code == kHardwareFlagParameter) {
            m_hardwareFlags = value;
            m_hardwareFlagsValid = m_feedbackChanged = true;
            return;
        }
        if (code == kFeedbackKindParameter) {
            m_feedbackKind = value;
            m_feedbackKindValid = m_feedbackChanged = true;
            return;
        }
        for (int panel = 0; panel < 2; ++panel) {
            if (code == kPanelParameters[panel]) {
                m_wordChanged[panel] = true;
                m_words[panel] = value;
            }
        }
        // The lower word is consumed here; the fault word is recorded and still passed on to the
        // base handler, as are all other codes.
        if (code == kLowerLampsParameter)
            return;
    }
    CGuiUpdateDlg::OnStatusResponse(response);
}

void CQvxTavroStatusLampsDlg::ProcessResponses()
{
    // The feedback caption is settled before the base processing, and the lamp words are shown
    // after it; a panel whose flag is not raised is left unpainted.
    if (m_feedbackChanged) {
        m_feedbackChanged = false;
        ShowFeedbackLamp();
    }
    CGuiUpdateDlg::ProcessResponses();
    for (int panel = 0; panel < 2; ++panel) {
        if (m_wordChanged[panel]) {
            m_wordChanged[panel] = false;
            ShowWord(panel, m_words[panel]);
        }
    }
}

void CQvxTavroStatusLampsDlg::ShowFeedbackLamp()
{
    CLampButton* lamp = FindLamp(kUpper, kFeedbackLampMask);
    if (!lamp || !m_hardwareFlagsValid || !m_feedbackKindValid)
        return;
    // Resolver is shown only when bit 0x80 of the hardware flags and bit 0x4 of the feedback kind
    // are both set; any other combination reads Encoder.
    const bool resolver = (m_hardwareFlags & 0x80) && (m_feedbackKind & 0x4);
    const char* text = resolver ? "Resolver" : "Encoder";
    if (lamp->m_onText != text) {
        lamp->SetTexts(text, text, TRUE);
        Invalidate();
    }
}

void CQvxTavroStatusLampsDlg::ShowWord(int panel, DWORD word)
{
    for (Lamp& lamp : m_lamps[panel]) {
        if (!lamp.button)
            continue;
        const BOOL on = (word & lamp.mask) != 0;
        // Only lamps whose state flips are invalidated, so a poll that returns an unchanged word
        // repaints nothing.
        if (lamp.button->m_on != on) {
            lamp.button->m_on = on;
            lamp.button->Invalidate();
        }
    }
}

void CQvxTavroStatusLampsDlg::RandomExercise(int)
{
    // Half of the calls do nothing; the rest write a random 16-bit value to each panel word.
    if (Rand() % 2 != 0)
        return;
    for (WORD parameter : kPanelParameters)
        SendCommand(static_cast<BYTE>(GetDrive()), parameter, Rand() & 0xFFFF);
}
