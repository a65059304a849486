/*
 * Gives the framework's tests a drive window whose overrides record each call, such as responses,
 * ticks and entered fields, in counters and lists before passing it to the CGuiUpdateDlg base.
 * Register must run before the registry can make the window by name, since it loads the dialog
 * template that the constructor's id refers to.
 */
#include "SampleDriveDlg.h"

#include "framework/GuiUpdateDlgIdMap.h"
#include "platform/ui/DialogTemplate.h"

IMPLEMENT_DYNCREATE(CSampleDriveDlg, CGuiUpdateDlg)

int CSampleDriveDlg::s_alive = 0;
int CSampleDriveDlg::s_opened = 0;

namespace {
// The dialog and control ids here must stay equal to kSampleTemplateId and the button and edit
// constants in the header.
const char kTemplate[] = R"(
DIALOG 9100 0 0 200 80 "Sample"
FONT 8 "MS Sans Serif"
LTEXT IDC_STATIC 7 7 120 10 "Drive state"
PUSHBUTTON 9101 7 25 80 14 "ENABLE DRIVE"
EDITTEXT 9102 100 7 40 12 ""
EDITTEXT 9103 100 25 40 12 ""
PUSHBUTTON IDCANCEL 140 60 50 14 "Close"
END
)";
}  // namespace

CSampleDriveDlg::CSampleDriveDlg() : CGuiUpdateDlg(kSampleTemplateId)
{
    m_statusFlags = kStatusMode | kStatusWord | kStatusFault;
    // Balanced by the destructor's decrement, so s_alive counts live instances.
    ++s_alive;
}

void CSampleDriveDlg::Register(CGuiUpdateDlgIdMap& registry)
{
    AfxRegisterDialogTemplates(kTemplate);
    registry.RegisterGui(kSampleWindowName, RUNTIME_CLASS(CSampleDriveDlg), kFamilyKreln | kFamilyTavro, 0);
}

BOOL CSampleDriveDlg::OnInitDialog()
{
    ++s_opened;
    CGuiUpdateDlg::OnInitDialog();
    SetRestorePlacement(0);
    SetEnableButton(GetDlgItem(kSampleEnableButtonId));
    ResetUpdateTimer();
    return TRUE;
}

void CSampleDriveDlg::ProcessResponses()
{
    ++m_processRounds;
    CGuiUpdateDlg::ProcessResponses();
}

void CSampleDriveDlg::OnStatusResponse(const CAmpResponseToGui& response)
{
    m_seen.push_back(response);
    // Kept in step with m_seen, one thread id per response.
    m_seenOnThreads.push_back(std::this_thread::get_id());
    CGuiUpdateDlg::OnStatusResponse(response);
}

void CSampleDriveDlg::UpdateCycle()
{
    ++m_ticks;
    // The flag is cleared first, so it closes only one tick. The base cycle is skipped after the
    // window is taken off the update list.
    if (m_closeDuringTick) {
        m_closeDuringTick = false;
        DetachFromUpdateList(kDetachUnregister);
        return;
    }
    CGuiUpdateDlg::UpdateCycle();
}

void CSampleDriveDlg::OnFieldEntered(int id)
{
    CString text;
    GetDlgItemText(id, text);
    m_entered.emplace_back(id, text);
    if (m_boxOnEntry)
        CGuiUpdateItem::MessageBox("Entered.", MB_OK, 0, IDOK);
}
