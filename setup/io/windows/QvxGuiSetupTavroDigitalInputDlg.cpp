/*
 * Adds the input pull-up to the shared Tavro digital I/O pin window, as a working box and a drive
 * box tied to bit 0 of one drive parameter. The parameter is queried from PrepareQueries. Each
 * read updates the drive box and, until the user clicks it, the working box. When the base sends
 * pin settings it calls BeforePinSend, which writes the pull-up only if the two boxes differ, and
 * then AfterPinSend, which posts a delayed RELOADLIST message to the window class named there.
 * LayoutExtras places the pull-up row level with the Send button and sets the minimum width that
 * OnGetMinMaxInfo enforces.
 */
#include "setup/io/windows/QvxGuiSetupTavroDigitalInputDlg.h"

#include "platform/core/MessageBox.h"
#include "platform/core/RuntimeClass.h"
#include "platform/ui/Button.h"
#include "setup/io/windows/IoWindowFiles.h"

IMPLEMENT_DYNCREATE(CQvxGuiSetupTavroDigitalInputDlg, CTavroDigitalIoSetupDlg)

BEGIN_MESSAGE_MAP(CQvxGuiSetupTavroDigitalInputDlg, CTavroDigitalIoSetupDlg)
    ON_BN_CLICKED(IDC_TAVRO_INPUT_SEND, &CQvxGuiSetupTavroDigitalInputDlg::OnSendButton)
    ON_BN_CLICKED(IDC_TAVRO_INPUT_PULLUP_WORK, &CQvxGuiSetupTavroDigitalInputDlg::OnPullUpClicked)
    ON_WM_GETMINMAXINFO()
END_MESSAGE_MAP()

namespace {
// The texts and settings handed to the shared base window for this input window.
const TavroIoWindowTexts kTexts = {
    "Setup Digital Inputs",
    "Function (Wrk)",
    "Function (Drv)",
    "Send input pin settings to drive?",
    "receiving digital input settings from drive.",
    "sending digital input settings to drive.",
    5,
    22,
    false,
};
constexpr WORD kPullUpPollMs = 600;
constexpr BYTE kPullUpQueryFlags = 0x60;
}  // namespace

CQvxGuiSetupTavroDigitalInputDlg::CQvxGuiSetupTavroDigitalInputDlg()
    : CTavroDigitalIoSetupDlg(IDD, IDC_TAVRO_INPUT_LIST, IDC_TAVRO_INPUT_SEND, kTexts)
{
}

int CQvxGuiSetupTavroDigitalInputDlg::LoadDefinitions(int variant)
{
    return m_definitions.LoadDefinitions(variant, IoFactoryIniPath());
}

int CQvxGuiSetupTavroDigitalInputDlg::PrepareQueries()
{
    SendQuery(static_cast<BYTE>(GetDrive()), kInputPullUpParameter, kPullUpPollMs, kPullUpQueryFlags);
    return CTavroDigitalIoSetupDlg::PrepareQueries();
}

void CQvxGuiSetupTavroDigitalInputDlg::OnStatusResponse(const CAmpResponseToGui& response)
{
    // Failed pull-up reads also go to the base, like replies for every other parameter.
    if (response.m_code != kInputPullUpParameter || response.m_error) {
        CTavroDigitalIoSetupDlg::OnStatusResponse(response);
        return;
    }
    // Write echoes are ignored; the follow-up query brings back the new value.
    if (response.m_write)
        return;
    m_pullUpWord = response.GetValue();
    const int state = (m_pullUpWord & 1) ? BST_CHECKED : BST_UNCHECKED;
    // The working box follows the drive until the user clicks it; then it is the user's until sent.
    if (!m_pullUpTouched)
        CheckDlgButton(IDC_TAVRO_INPUT_PULLUP_WORK, state);
    CheckDlgButton(IDC_TAVRO_INPUT_PULLUP_DRIVE, state);
}

void CQvxGuiSetupTavroDigitalInputDlg::OnPullUpClicked() { m_pullUpTouched = true; }

// m_drive is compared before the base switches to the new drive.
void CQvxGuiSetupTavroDigitalInputDlg::SetDrive(int drive, int restart)
{
    // Another drive: what was clicked for the last one is abandoned.
    if (drive != m_drive)
        m_pullUpTouched = false;
    CTavroDigitalIoSetupDlg::SetDrive(drive, restart);
}

int CQvxGuiSetupTavroDigitalInputDlg::IsBoxChecked(UINT id) const { return IsDlgButtonChecked(id) == BST_CHECKED; }

bool CQvxGuiSetupTavroDigitalInputDlg::PullUpBoxesDiffer() const
{
    return IsBoxChecked(IDC_TAVRO_INPUT_PULLUP_WORK) != IsBoxChecked(IDC_TAVRO_INPUT_PULLUP_DRIVE);
}

// If the boxes agree there is nothing to send, so the user's claim is simply dropped. Otherwise
// only bit 0 of the last word read changes, so 0x06 with the working box checked gives 0x07.
void CQvxGuiSetupTavroDigitalInputDlg::BeforePinSend()
{
    if (!PullUpBoxesDiffer()) {
        m_pullUpTouched = false;
        return;
    }
    const LONG word = (m_pullUpWord & ~1L) | (IsBoxChecked(IDC_TAVRO_INPUT_PULLUP_WORK) ? 1 : 0);
    // m_pullUpTouched stays set if the send is not accepted, so the working box keeps the user's
    // choice.
    if (SendCommand(static_cast<BYTE>(GetDrive()), kInputPullUpParameter, word) > 0)
        m_pullUpTouched = false;
    // Reads the parameter again at once, so the drive box reflects the write.
    SendQuery(static_cast<BYTE>(GetDrive()), kInputPullUpParameter, kPullUpPollMs, kPullUpQueryFlags);
    CGuiUpdateItem::MessageBox(kPullUpNotice, MB_OK | MB_ICONINFORMATION, 0, IDOK);
}

void CQvxGuiSetupTavroDigitalInputDlg::AfterPinSend()
{
    PostDelayedMessage("CQvxGuiTavroGeneralDigitalInputsDlg", "RELOADLIST", 1.0);
}

void CQvxGuiSetupTavroDigitalInputDlg::LayoutExtras(int, int, int buttonTop)
{
    struct Place {
        UINT id;
        int x;
        int width;
    };
    // Below the list, in line with the button.
    const Place places[] = {
        {IDC_TAVRO_INPUT_PULLUP_LABEL, 8, 150},  {IDC_TAVRO_INPUT_PULLUP_WORK, 160, 18},
        {IDC_TAVRO_INPUT_WORK_LABEL, 180, 60},   {IDC_TAVRO_INPUT_PULLUP_DRIVE, 245, 18},
        {IDC_TAVRO_INPUT_DRIVE_LABEL, 265, 60},
    };
    // right ends as 265 + 60 = 325, so the minimum width is max(500, 455) = 500.
    int right = 0;
    for (const Place& place : places) {
        if (CWnd* control = GetDlgItem(place.id))
            control->MoveWindow(place.x, buttonTop + 4, place.width, 18);
        right = place.x + place.width;
    }
    m_minWidth = std::max(500, right + 130);
}

void CQvxGuiSetupTavroDigitalInputDlg::OnGetMinMaxInfo(MINMAXINFO* info)
{
    CGuiUpdateDlg::OnGetMinMaxInfo(info);
    if (!info)
        return;
    // The tracking limits are the computed minimum width, a minimum height of 200, and a maximum
    // of 10000 in both directions.
    info->ptMinTrackSize.x = m_minWidth;
    info->ptMinTrackSize.y = 200;
    info->ptMaxTrackSize.x = 10000;
    info->ptMaxTrackSize.y = 10000;
}
