/*
 * Copies an oscilloscope's settings into three page objects with TakeFrom, shows them in a
 * property sheet that DoModal runs through its own message pump, and puts them back with GiveTo.
 * Messages reach the sheet through DefWindowProc, which records the page last shown and whether
 * the sheet closed with OK. A one-shot action stored by OnNextOpen runs once the next sheet is
 * showing. A sheet the action leaves open is cancelled.
 */
#include "scope/windows/ScopeSettingSheet.h"

#include <climits>
#include <vector>

#include "platform/core/SingleLock.h"

#include "platform/ui/DialogTemplate.h"
#include "platform/ui/WinApp.h"
#include "resources/ids/ScopeSettingsIds.h"
#include "scope/ScopeSampler.h"

namespace {
// One-shot action shared by all sheets: set by OnNextOpen and taken by whichever sheet's DoModal
// runs next.
std::function<void(CScopeSettingSheet&)> g_onOpen;

// Wraps a page dialog in a property page built from its template, or gives null when the template
// id is not found.
CPropertyPage* PageOf(CDialog& page, UINT id)
{
    const DialogTemplate* dialog = AfxFindDialogTemplate(id);
    return dialog ? new CPropertyPage(&page, *dialog) : nullptr;
}
}  // namespace

CScopeSettingSheet::CScopeSettingSheet(CWnd* parent, CScopeDriveServices& services)
    : Channels(services), General(Channels), Triggers(Channels), m_parent(parent)
{
}

CScopeSettingSheet::~CScopeSettingSheet()
{
    if (GetSafeHwnd())
        DestroyWindow();
}

void CScopeSettingSheet::OnNextOpen(std::function<void(CScopeSettingSheet&)> action) { g_onOpen = std::move(action); }

void CScopeSettingSheet::TakeFrom(CScopeSampler& scope)
{
    General.ShowXLabel = scope.m_showXLabel;
    General.XLabel = scope.m_xLabel;
    General.ShowYLabel = scope.m_showYLabel;
    General.YLabel = scope.m_yLabel;
    // Plot mode 2 gives ScopeMode 1 and any other plot mode gives 0; GiveTo maps back 1 to 2 and 0
    // to 1, so a plot mode other than 1 or 2 comes back as 1.
    General.ScopeMode = scope.m_plotMode == 2 ? 1 : 0;
    General.TimeFormat = scope.m_timeFormat;
    General.TailPoints = scope.m_traceTailPoints;
    General.ShowPlotKey = scope.m_showPlotKey;
    General.ShowGrid = scope.m_gridStyle;
    General.BackgroundColour = scope.m_plotBgColor;
    // The channels page starts in the same mode as the General page.
    Channels.XYMode = General.ScopeMode;
    scope.m_traces.CopyTo(Channels.Traces);
    scope.m_sources.CopyTo(Channels.Sources);
    Triggers.StartMode = scope.m_recordStartTrigger;
    Triggers.StartSourceID = scope.m_startTrigSourceId;
    Triggers.StartCondition = scope.m_startTrigOn;
    Triggers.StartLevel = scope.m_startTrigLevel;
    Triggers.StopMode = scope.m_recordStopTrigger;
    Triggers.StopTime = scope.m_recordTime;
    Triggers.StopSourceID = scope.m_stopTrigSourceId;
    Triggers.StopCondition = scope.m_stopTrigOn;
    Triggers.StopLevel = scope.m_stopTrigLevel;
    Triggers.AdvancedRecording = scope.m_enaAdvancedRecording;
    Triggers.AdvancedSeconds = scope.m_advancedRecordingSecs;
    LastPage = scope.m_lastActiveSettingsPage;
}

void CScopeSettingSheet::GiveTo(CScopeSampler& scope)
{
    scope.m_showXLabel = General.ShowXLabel;
    scope.m_xLabel = General.XLabel;
    scope.m_showYLabel = General.ShowYLabel;
    scope.m_yLabel = General.YLabel;
    scope.m_timeFormat = General.TimeFormat;
    scope.m_traceTailPoints = General.TailPoints;
    scope.m_showPlotKey = General.ShowPlotKey;
    scope.m_gridStyle = General.ShowGrid;
    scope.m_plotBgColor = General.BackgroundColour;
    {
        // The sampling thread reads the plot mode with the traces, under their lock.
        CSingleLock lock(&scope.m_traces.m_lock, TRUE);
        scope.m_plotMode = static_cast<short>(General.ScopeMode == 1 ? 2 : 1);
        Channels.Traces.CopyTo(scope.m_traces);
    }
    // The window's list is locked first, as when the sheet took its copy.
    scope.m_sources.Lock();
    Channels.Sources.CopyTo(scope.m_sources);
    scope.m_sources.Unlock();
    scope.m_recordStartTrigger = Triggers.StartMode;
    scope.m_startTrigSourceId = Triggers.StartSourceID;
    scope.m_startTrigOn = Triggers.StartCondition;
    scope.m_startTrigLevel = Triggers.StartLevel;
    scope.m_recordStopTrigger = Triggers.StopMode;
    scope.m_recordTime = Triggers.StopTime;
    scope.m_stopTrigSourceId = Triggers.StopSourceID;
    scope.m_stopTrigOn = Triggers.StopCondition;
    scope.m_stopTrigLevel = Triggers.StopLevel;
    scope.m_enaAdvancedRecording = Triggers.AdvancedRecording;
    scope.m_advancedRecordingSecs = Triggers.AdvancedSeconds;
}

INT_PTR CScopeSettingSheet::DoModal()
{
    PROPSHEETHEADER header;
    header.caption = "Oscilloscope Settings";
    header.hwndParent = m_parent;
    // A stored page outside 0..2 opens the first page; for example 3, or -1 from a sheet that had
    // no selection, both give page 0.
    header.nStartPage = static_cast<UINT>(LastPage < 0 || LastPage > 2 ? 0 : LastPage);
    header.pages = {PageOf(General, IDD_SCOPE_SETTINGS_GENERAL), PageOf(Channels, IDD_SCOPE_SETTINGS_CHANNELS),
                    PageOf(Triggers, IDD_SCOPE_SETTINGS_TRIGGERS)};
    // If any template is missing, every page made so far is deleted and nothing is shown; deleting
    // the null entries does nothing.
    for (CPropertyPage* page : header.pages)
        if (!page) {
            for (CPropertyPage* made : header.pages)
                delete made;
            return -1;
        }
    if (!m_sheet.Create(this, header))
        return -1;
    ModifyStyle(WS_SYSMENU, 0);
    ShowWindow(SW_SHOW);
    // The owner's controls rest while the sheet is open (disabling the owner itself would
    // disable the sheet, its child in the toolkit).
    std::vector<CWnd*> rested;
    // Only controls enabled at this moment are recorded, so controls that were already disabled
    // stay disabled afterwards.
    if (m_parent && m_parent->GetSafeHwnd())
        for (CWnd* w = m_parent->GetWindow(GW_CHILD); w; w = w->GetWindow(GW_HWNDNEXT))
            if (w != this && w->IsWindowEnabled()) {
                w->EnableWindow(FALSE);
                rested.push_back(w);
            }
    // The action is moved out and the global cleared before it runs, so a sheet opened from inside
    // the action does not run it again.
    if (auto action = std::move(g_onOpen)) {
        g_onOpen = nullptr;
        action(*this);
        // An act that stopped before closing the sheet (a failed check) leaves nobody to close it.
        if (!m_sheet.IsClosed() && GetSafeHwnd())
            SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    }
    // DefWindowProc sets m_result and LastPage as the sheet closes inside this loop; the loop also
    // ends if the window is destroyed.
    AfxPumpMessagesUntil([this] { return m_sheet.IsClosed() || !GetSafeHwnd(); }, INT_MAX);
    for (CWnd* w : rested)
        w->EnableWindow(TRUE);
    // The window is gone before returning, so the destructor's check finds no handle.
    DestroyWindow();
    // IDCANCEL unless a closing command carried IDOK.
    return m_result;
}

BOOL CScopeSettingSheet::OnInitDialog()
{
    // The sheet sets up its pages before the base dialog initialisation runs.
    m_sheet.InitDialog();
    return CDialog::OnInitDialog();
}

LRESULT CScopeSettingSheet::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Read before handling, because the message that closes the sheet may change the selection.
    const int before = m_sheet.GetCurSel();
    LRESULT result = 0;
    // When the sheet does not handle the message, the base dialog's default processing gets it.
    if (m_sheet.DefSheetProc(message, wParam, lParam, &result)) {
        if (message == WM_COMMAND && m_sheet.IsClosed()) {
            // The page that was shown is where the sheet opens next time.
            LastPage = before;
            // Any closing command other than IDOK counts as a cancel.
            m_result = LOWORD(static_cast<DWORD>(wParam)) == IDOK ? IDOK : IDCANCEL;
        }
        return result;
    }
    return CDialog::DefWindowProc(message, wParam, lParam);
}

BOOL CScopeSettingSheet::PreTranslateMessage(MSG* msg)
{
    // Key presses go first to the sheet's own dialog-message handling, which takes the keys it
    // navigates with; the rest go to the base dialog.
    if (msg->message == WM_KEYDOWN && SendMessage(PSM_ISDIALOGMESSAGE, 0, reinterpret_cast<LPARAM>(msg)))
        return TRUE;
    return CDialog::PreTranslateMessage(msg);
}
