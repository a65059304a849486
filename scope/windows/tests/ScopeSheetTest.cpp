// The settings sheet opened from the scope window, and the two range dialogs,
// used as a user would.
#include <gtest/gtest.h>

#include "ScopeWindowFixture.h"
#include "platform/ui/Button.h"
#include "platform/ui/ColorDialog.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/SplitButton.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/UserInput.h"
#include "resources/ids/QvxScopeIds.h"
#include "resources/ids/ScopeSettingsIds.h"
#include "resources/ids/SetPlotRangeIds.h"
#include "scope/tests/DataFileFixture.h"
#include "scope/windows/ScopeSettingSheet.h"
#include "scope/windows/SetPlotAxisRangeDlg.h"
#include "scope/windows/SetPlotTimeRangeDlg.h"
#include "testing/WindowShot.h"

namespace {

// Drives the scope window's settings sheet and its two plot-range dialogs through clicks, typed
// text and scripted answers, then checks what reaches the window, its settings file and its
// recordings. A case sets up channels with Assign, opens the window with ShowScope, and passes
// WithSheet a callback that runs while the sheet is open. The checks after WithSheet see only what
// the sheet's OK or Cancel left in m_scope. Answers for message boxes, colour dialogs and file
// dialogs are queued before the click that asks for them. AfxTakeScriptedMessageLog is called
// before an action so that the next call returns only the boxes that action raised.
class ScopeSheetTest : public ScopeWindowTest {
protected:
    // Opens the sheet with the Settings button and runs `act` on it while it is open.
    void WithSheet(std::function<void(CScopeSettingSheet&)> act)
    {
        // ran is set by the open hook; the assert after the click fails the case when the Settings
        // button never opened the sheet, instead of passing with act never run.
        bool ran = false;
        // The hook is set before the click because act has to run inside the open sheet; by the
        // time Click returns, the sheet has closed and its outcome is in m_scope.
        CScopeSettingSheet::OnNextOpen([&](CScopeSettingSheet& sheet) {
            ran = true;
            act(sheet);
        });
        kvtest::Click(m_scope.GetDlgItem(IDC_SCOPE_SETTINGS_SPLIT));
        ASSERT_TRUE(ran);
    }
    // PSM_SETCURSEL goes through the sheet's own page change, so a page with invalid values can
    // refuse it; tests read a refusal back with GetCurSel.
    static void ShowPage(CScopeSettingSheet& sheet, int page) { sheet.SendMessage(PSM_SETCURSEL, page, 0); }
    // OK is clicked like a user would, so page validation runs; a refused OK leaves the sheet
    // open, as the scale case shows.
    static void Ok(CScopeSettingSheet& sheet) { kvtest::Click(sheet.GetDlgItem(IDOK)); }
};

TEST_F(ScopeSheetTest, AChannelsColourAndWidthChangeTheTrace)
{
    // Channel 0 gets a source on drive 1 with the command "SVC"; the sheet should show that
    // command for channel 0.
    Assign(0, 1, "SVC");
    ASSERT_EQ(m_scope.ShowScope(TRUE, ""), 1);
    WithSheet([&](CScopeSettingSheet& sheet) {
        CString caption;
        sheet.GetWindowText(caption);
        EXPECT_EQ(caption, "Oscilloscope Settings");
        // With no system menu the sheet has no close box, so only its buttons end it.
        EXPECT_FALSE(sheet.GetStyle() & WS_SYSMENU);
        // Page 1 is the Channels page; the cases use sheet.Channels once they have shown it.
        ShowPage(sheet, 1);
        CScopeSettingsChannelsPpg& page = sheet.Channels;
        page.SelectChannel(0);
        CString command;
        page.GetDlgItemText(IDC_SSC_COMMAND, command);
        EXPECT_EQ(command, "SVC");
        // The colour answer is queued first because the colour dialog reads it while the click
        // below is still being handled.
        kvtest::QueueColorDialogAnswer(static_cast<long>(RGB(255, 0, 255)));
        kvtest::Click(page.GetDlgItem(IDC_SSC_SET_COLOR));
        // Width item 2 is expected to come back as WidthIndex 2 on the trace after OK.
        EXPECT_TRUE(kvtest::PickItem(page.GetDlgItem(IDC_SSC_WIDTH), 2));
        Screenshot(&sheet, "scope-settings-channels");
        Ok(sheet);
    });
    EXPECT_EQ(m_scope.m_traces[0].Color, RGB(255, 0, 255));
    EXPECT_EQ(m_scope.m_traces[0].WidthIndex, 2);
    // The window records the page the sheet closed on, here 1.
    EXPECT_EQ(m_scope.m_lastActiveSettingsPage, 1);
    // The settings file holds the change.
    CDIniFile stored;
    // Reading the file into a fresh CDIniFile proves that OK wrote the colour to disk and not only
    // into m_traces.
    ASSERT_TRUE(stored.LoadFile(m_scope.GetSettingsPath()));
    CScopeTraceDataArray traces;
    traces.Load(stored);
    EXPECT_EQ(traces[0].Color, RGB(255, 0, 255));

    // The sheet reopens on the page it closed on; Cancel changes nothing.
    WithSheet([&](CScopeSettingSheet& sheet) {
        // The second opening starts on page 1, the page the first one closed on.
        EXPECT_EQ(sheet.GetSheet().GetCurSel(), 1);
        ShowPage(sheet, 2);
        kvtest::Click(sheet.GetDlgItem(IDCANCEL));
    });
    // Cancel still records the page it closed on (2), but keeps the width set by the first OK.
    EXPECT_EQ(m_scope.m_lastActiveSettingsPage, 2);
    EXPECT_EQ(m_scope.m_traces[0].WidthIndex, 2);
}

TEST_F(ScopeSheetTest, ADriveChosenForAnEmptyChannelGivesItACustomSource)
{
    ASSERT_EQ(m_scope.ShowScope(TRUE, ""), 1);
    WithSheet([&](CScopeSettingSheet& sheet) {
        ShowPage(sheet, 1);
        CScopeSettingsChannelsPpg& page = sheet.Channels;
        // Channel 3 has no source, so its command field is disabled until a drive is chosen.
        page.SelectChannel(3);
        EXPECT_FALSE(page.GetDlgItem(IDC_SSC_COMMAND)->IsWindowEnabled()) << "no source yet";
        // Picking drive item 0 for the empty channel creates a custom source, enables the command
        // field with placeholder text and checks the channel in the list.
        ASSERT_TRUE(kvtest::PickItem(page.GetDlgItem(IDC_SSC_DRIVE), 0));
        EXPECT_TRUE(page.GetDlgItem(IDC_SSC_COMMAND)->IsWindowEnabled());
        CString text;
        page.GetDlgItemText(IDC_SSC_COMMAND, text);
        EXPECT_EQ(text, "<Enter custom command>");
        EXPECT_TRUE(static_cast<CListCtrl*>(page.GetDlgItem(IDC_SSC_LIST))->GetCheck(3));
        // The drive's catalogue follows "Custom" in the register list.
        auto* registers = static_cast<CComboBox*>(page.GetDlgItem(IDC_SSC_REGISTER));
        // At least two register items are needed: "Custom" at 0 and at least one catalogue entry
        // after it.
        ASSERT_GT(registers->GetCount(), 1);
        // Picking a catalogue entry replaces the placeholder command with the entry's own.
        ASSERT_TRUE(kvtest::PickItem(registers, 1));
        page.GetDlgItemText(IDC_SSC_COMMAND, text);
        EXPECT_NE(text, "<Enter custom command>");
        Ok(sheet);
    });
    ASSERT_NE(m_scope.m_traces[3].YSourceID, -1);
    EXPECT_EQ(m_scope.m_traces[3].Enabled, 1);
    // The new source takes the default colour for channel index 3.
    EXPECT_EQ(m_scope.m_traces[3].Color, CScopeTraceDataArray::DefaultColor(3));
    CScopeSourceData* source = m_scope.m_sources.FindById(m_scope.m_traces[3].YSourceID, 0);
    ASSERT_NE(source, nullptr);
    // The test expects the new source to hold AmpAddr 1 and QvxSourceIndex 1 from the drive and
    // register picks above.
    EXPECT_EQ(source->AmpAddr, 1);
    EXPECT_EQ(source->QvxSourceIndex, 1);
}

// The page opens at once on a drive whose type has not come yet, says its signals
// are being read, and lists them, with the one the channel had, when the type arrives.
TEST_F(ScopeSheetTest, ADriveWhoseTypeHasNotComeListsItsSignalsWhenItArrives)
{
    // Channel 0's signal is catalogue index 2; the case checks that this index survives the wait
    // for the drive type.
    Assign(0, 1, "SVC")->QvxSourceIndex = 2;
    // With the type held back, the page opens before the drive's catalogue exists.
    m_services.typeKnown = false;
    ASSERT_EQ(m_scope.ShowScope(TRUE, ""), 1);
    WithSheet([&](CScopeSettingSheet& sheet) {
        ShowPage(sheet, 1);
        CScopeSettingsChannelsPpg& page = sheet.Channels;
        page.SelectChannel(0);
        auto* registers = static_cast<CComboBox*>(page.GetDlgItem(IDC_SSC_REGISTER));
        // Only two items at first, the second being the reading placeholder; nothing is selected
        // (-1) because entry 2 is not listed yet.
        ASSERT_EQ(registers->GetCount(), 2);
        CString text;
        registers->GetLBText(1, text);
        EXPECT_EQ(text, CScopeSettingsChannelsPpg::kReadingSignals);
        EXPECT_EQ(registers->GetCurSel(), -1);
        // A change written back meanwhile keeps the channel's signal.
        ASSERT_TRUE(kvtest::PickItem(page.GetDlgItem(IDC_SSC_WIDTH), 1));

        // After TypeArrives, messages are pumped until the list grows past its two items, since it
        // is refilled only while messages are processed.
        m_services.TypeArrives();
        ASSERT_TRUE(AfxPumpMessagesUntil([&] { return registers->GetCount() > 2; }));
        registers->GetLBText(registers->GetCount() - 1, text);
        EXPECT_NE(text, CScopeSettingsChannelsPpg::kReadingSignals);
        // The selection lands on item 2, matching the channel's QvxSourceIndex of 2, and the
        // placeholder is gone from the end of the list.
        EXPECT_EQ(registers->GetCurSel(), 2);
        Ok(sheet);
    });
    CScopeSourceData* source = m_scope.m_sources.FindById(m_scope.m_traces[0].YSourceID, 0);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->QvxSourceIndex, 2);
}

TEST_F(ScopeSheetTest, AFullDriveIsRefusedToOtherChannelsOnly)
{
    // Four checked channels on drive 1 fill it; the message below names that limit.
    for (int i = 0; i < 4; ++i)
        Assign(i, 1, "SVC");
    ASSERT_EQ(m_scope.ShowScope(TRUE, ""), 1);
    WithSheet([&](CScopeSettingSheet& sheet) {
        ShowPage(sheet, 1);
        CScopeSettingsChannelsPpg& page = sheet.Channels;
        // Draining the log here makes the later take count only boxes raised by the pick.
        AfxTakeScriptedMessageLog();
        // Channel 5 does not use drive item 0, so that item is greyed for it; drive item 1 is not.
        page.SelectChannel(5);
        EXPECT_TRUE(page.IsDriveItemGreyed(0)) << "Kreln has four checked channels";
        EXPECT_FALSE(page.IsDriveItemGreyed(1));
        Screenshot(&sheet, "scope-settings-channels-full-drive");
        // Picking the greyed item anyway raises exactly one box and leaves channel 5 unassigned
        // (-1).
        ASSERT_TRUE(kvtest::PickItem(page.GetDlgItem(IDC_SSC_DRIVE), 0));
        std::vector<CString> boxes = AfxTakeScriptedMessageLog();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].Find("Drive \"Kreln\" has no available scope channels."), -1) << boxes[0];
        EXPECT_EQ(page.Traces[5].YSourceID, -1);
        // A channel that already uses the drive may keep choosing it.
        page.SelectChannel(0);
        EXPECT_FALSE(page.IsDriveItemGreyed(0));
        ASSERT_TRUE(kvtest::PickItem(page.GetDlgItem(IDC_SSC_DRIVE), 0));
        EXPECT_TRUE(AfxTakeScriptedMessageLog().empty());
        // Unchecking one frees a place; checking it again is refused once a fifth is checked.
        page.OnChannelChecked(1, false);
        page.SelectChannel(5);
        EXPECT_FALSE(page.IsDriveItemGreyed(0));
        page.SelectChannel(0);
        ASSERT_TRUE(kvtest::PickItem(page.GetDlgItem(IDC_SSC_DRIVE), 0));
        page.SelectChannel(5);
        // Channel 5 takes the freed place and gets a source, bringing the count back to four.
        ASSERT_TRUE(kvtest::PickItem(page.GetDlgItem(IDC_SSC_DRIVE), 0));
        EXPECT_NE(page.Traces[5].YSourceID, -1);
        AfxTakeScriptedMessageLog();
        // Checking channel 1 again would make five; it is refused with one box and stays disabled.
        page.OnChannelChecked(1, true);
        boxes = AfxTakeScriptedMessageLog();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].Find("Checking this channel would exceed"), -1);
        EXPECT_EQ(page.Traces[1].Enabled, 0);
        kvtest::Click(sheet.GetDlgItem(IDCANCEL));
    });
    // The page's Traces are a working copy: after Cancel the window's channel 5 is still
    // unassigned.
    EXPECT_EQ(m_scope.m_traces[5].YSourceID, -1) << "Cancel keeps the window's channels";
}

// A case that stops on a failed check before closing the sheet must not leave the run
// waiting on it: the sheet ends as Cancel, keeping the window's settings.
TEST_F(ScopeSheetTest, ASheetItsActLeavesOpenEndsAsCancel)
{
    Assign(0, 1, "SVC");
    ASSERT_EQ(m_scope.ShowScope(TRUE, ""), 1);
    WithSheet([&](CScopeSettingSheet& sheet) {
        ShowPage(sheet, 1);
        sheet.Channels.SelectChannel(0);
        // act returns without pressing OK or Cancel; the sheet then ends as Cancel, so width stays
        // 0 while the page it was on is still recorded.
        ASSERT_TRUE(kvtest::PickItem(sheet.Channels.GetDlgItem(IDC_SSC_WIDTH), 2));
    });
    EXPECT_EQ(m_scope.m_traces[0].WidthIndex, 0);
    EXPECT_EQ(m_scope.m_lastActiveSettingsPage, 1);
}

// A slip in a channel's scale keeps the scale it had (read by its leading digits it would
// scale the trace by 12), is told naming the field, and holds the sheet until it is mended.
TEST_F(ScopeSheetTest, AChannelsScaleThatIsNoNumberIsRefusedAndTheScaleKept)
{
    // Scale 3 is the value the refused text must leave in place.
    Assign(0, 1, "SVC")->Scale = 3;
    ASSERT_EQ(m_scope.ShowScope(TRUE, ""), 1);
    // The same refusal is expected twice: once when the field loses focus and once on OK.
    const char refusal[] = "\"Scale\" takes a number; \"12abc\" is not one, and nothing was kept.";
    WithSheet([&](CScopeSettingSheet& sheet) {
        ShowPage(sheet, 1);
        CScopeSettingsChannelsPpg& page = sheet.Channels;
        page.SelectChannel(0);
        CWnd* scale = page.GetDlgItem(IDC_SSC_SCALE);
        // The field is cleared first so the typed text is exactly "12abc" and is not added to the
        // old value.
        scale->SetWindowText("");
        kvtest::TypeText(scale, "12abc");
        AfxTakeScriptedMessageLog();
        // Tab moves focus off the field, which is what triggers the check and its single box.
        kvtest::PressKey(scale, VK_TAB);
        std::vector<CString> boxes = AfxTakeScriptedMessageLog();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].Find(refusal), -1) << boxes[0].GetString();
        // Focus goes back to the scale field; it is polled for up to 5000 ms because the focus
        // change happens through queued messages.
        EXPECT_TRUE(AfxPumpMessagesUntil([&] { return CWnd::GetFocus() == scale; }, 5000));
        const CScopeSourceData* source = page.Sources.FindById(page.Traces[0].YSourceID, 0);
        ASSERT_NE(source, nullptr);
        // The source keeps 3, not the 12 that reading the leading digits would give.
        EXPECT_DOUBLE_EQ(source->Scale, 3);

        // OK checks the same text again, shows the box again and keeps the sheet visible on the
        // Channels page.
        Ok(sheet);
        boxes = AfxTakeScriptedMessageLog();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].Find(refusal), -1) << boxes[0].GetString();
        EXPECT_TRUE(sheet.IsWindowVisible());
        EXPECT_EQ(sheet.GetSheet().GetCurSel(), 1);

        scale->SetWindowText("");
        // A valid value lets OK close the sheet with no box, and the source's scale becomes 2.5.
        kvtest::TypeText(scale, "2.5");
        Ok(sheet);
    });
    EXPECT_TRUE(AfxTakeScriptedMessageLog().empty());
    const CScopeSourceData* source = m_scope.m_sources.FindById(m_scope.m_traces[0].YSourceID, 0);
    ASSERT_NE(source, nullptr);
    EXPECT_DOUBLE_EQ(source->Scale, 2.5);
}

TEST_F(ScopeSheetTest, ModeChangeAsksAndUnassignsEveryChannel)
{
    Assign(0, 1, "SVC");
    ASSERT_EQ(m_scope.ShowScope(TRUE, ""), 1);
    WithSheet([&](CScopeSettingSheet& sheet) {
        ShowPage(sheet, 0);
        CScopeSettingsGeneralPpg& general = sheet.General;
        // Answering No to the mode question leaves Sweep checked, XY unchecked and the tail points
        // field disabled.
        AfxQueueScriptedAnswer(IDNO);
        kvtest::Click(general.GetDlgItem(IDC_SSG_XY));
        EXPECT_EQ(static_cast<CButton*>(general.GetDlgItem(IDC_SSG_SWEEP))->GetCheck(), BST_CHECKED);
        EXPECT_EQ(static_cast<CButton*>(general.GetDlgItem(IDC_SSG_XY))->GetCheck(), BST_UNCHECKED);
        EXPECT_FALSE(general.GetDlgItem(IDC_SSG_TAIL_POINTS)->IsWindowEnabled());
        // Answering Yes switches to XY, which enables the tail points field.
        AfxQueueScriptedAnswer(IDYES);
        kvtest::Click(general.GetDlgItem(IDC_SSG_XY));
        EXPECT_TRUE(general.GetDlgItem(IDC_SSG_TAIL_POINTS)->IsWindowEnabled());
        // Tail points out of range keep the user on the page.
        for (const char* bad : {"99", "10001"}) {
            general.SetDlgItemText(IDC_SSG_TAIL_POINTS, bad);
            AfxTakeScriptedMessageLog();
            ShowPage(sheet, 1);
            EXPECT_EQ(sheet.GetSheet().GetCurSel(), 0) << bad;
            EXPECT_EQ(AfxTakeScriptedMessageLog().size(), 1u) << bad;
        }
        // 500 is accepted, so the page change to Channels goes through.
        general.SetDlgItemText(IDC_SSG_TAIL_POINTS, "500");
        ShowPage(sheet, 1);
        EXPECT_EQ(sheet.GetSheet().GetCurSel(), 1);
        // The confirmed mode change has already unassigned every channel on the page's working
        // copy.
        for (int i = 0; i < CScopeTraceDataArray::kTraceCount; ++i)
            EXPECT_EQ(sheet.Channels.Traces[i].YSourceID, -1) << i;
        // In XY mode the X control is enabled whenever a channel is selected.
        EXPECT_TRUE(sheet.Channels.GetDlgItem(IDC_SSC_X)->IsWindowEnabled() || sheet.Channels.GetSelectedChannel() < 0);
        Ok(sheet);
    });
    EXPECT_EQ(m_scope.m_plotMode, 2);
    EXPECT_EQ(m_scope.m_traceTailPoints, 500);
    EXPECT_EQ(m_scope.m_traces[0].YSourceID, -1);
    // UpdateTexts refreshes the window's captions; in XY mode the range caption reads "X-range:".
    m_scope.UpdateTexts();
    CString caption;
    m_scope.GetDlgItem(IDC_SCOPE_RANGE_CAPTION)->GetWindowText(caption);
    EXPECT_EQ(caption, "X-range:");
}

// The answer Yes unassigns at once: OK straight after it, or after a page other than
// Channels, gives the window no channel left.
TEST_F(ScopeSheetTest, AConfirmedModeChangeUnassignsWhicheverPageIsShownNext)
{
    // -1 presses OK straight from General; 2 shows the record triggers page first. Both must end
    // with no channel and no source.
    for (const int nextPage : {-1, 2}) {
        // Setting the last page to 0 makes each opening start on General.
        m_scope.m_lastActiveSettingsPage = 0;
        Assign(0, 1, "SVC");
        Assign(1, 1, "SPC");
        // The window stays open from the first round, so it is only shown once.
        if (!m_scope.GetSafeHwnd()) {
            ASSERT_EQ(m_scope.ShowScope(TRUE, ""), 1);
        }
        WithSheet([&](CScopeSettingSheet& sheet) {
            ASSERT_EQ(sheet.GetSheet().GetCurSel(), 0);
            AfxQueueScriptedAnswer(IDYES);
            // Clicking the mode the window is not in makes each round a real change: to XY first,
            // then back to Sweep.
            kvtest::Click(sheet.General.GetDlgItem(m_scope.m_plotMode == 2 ? IDC_SSG_SWEEP : IDC_SSG_XY));
            if (nextPage >= 0) {
                ShowPage(sheet, nextPage);
                // An empty trigger source list shows that the channels were already dropped when
                // the next page was built.
                EXPECT_EQ(static_cast<CComboBox*>(sheet.Triggers.GetDlgItem(IDC_SST_START_SOURCE))->GetCount(), 0);
            }
            Ok(sheet);
        });
        for (int i = 0; i < CScopeTraceDataArray::kTraceCount; ++i) {
            EXPECT_EQ(m_scope.m_traces[i].YSourceID, -1) << "page " << nextPage << ", channel " << i + 1;
            EXPECT_EQ(m_scope.m_traces[i].XSourceID, -1) << "page " << nextPage << ", channel " << i + 1;
        }
        // With every channel unassigned, no source records are left either.
        EXPECT_EQ(m_scope.m_sources.GetCount(), 0) << "page " << nextPage;
    }
}

// Back in Sweep mode the channel controls edit Y again, and show it.
TEST_F(ScopeSheetTest, SweepModeAgainShowsYChosenAndXUnchecked)
{
    Assign(0, 1, "SVC");
    ASSERT_EQ(m_scope.ShowScope(TRUE, ""), 1);
    WithSheet([&](CScopeSettingSheet& sheet) {
        // Reads a check box's state on the given page.
        auto checked = [](CWnd* page, int id) { return static_cast<CButton*>(page->GetDlgItem(id))->GetCheck(); };
        CScopeSettingsChannelsPpg& channels = sheet.Channels;
        ShowPage(sheet, 0);
        AfxQueueScriptedAnswer(IDYES);
        kvtest::Click(sheet.General.GetDlgItem(IDC_SSG_XY));
        ShowPage(sheet, 1);
        channels.SelectChannel(0);
        // In XY mode, clicking X makes the selected channel edit its X source.
        kvtest::Click(channels.GetDlgItem(IDC_SSC_X));
        ASSERT_EQ(checked(&channels, IDC_SSC_X), BST_CHECKED);
        ShowPage(sheet, 0);
        AfxQueueScriptedAnswer(IDYES);
        // Confirming the return to Sweep resets the channel controls: EditX becomes 0, Y is
        // checked and X is unchecked and disabled.
        kvtest::Click(sheet.General.GetDlgItem(IDC_SSG_SWEEP));
        ShowPage(sheet, 1);
        EXPECT_EQ(channels.EditX, 0);
        EXPECT_EQ(checked(&channels, IDC_SSC_Y), BST_CHECKED);
        EXPECT_EQ(checked(&channels, IDC_SSC_X), BST_UNCHECKED);
        EXPECT_FALSE(channels.GetDlgItem(IDC_SSC_X)->IsWindowEnabled());
        kvtest::Click(sheet.GetDlgItem(IDCANCEL));
    });
}

TEST_F(ScopeSheetTest, RecordTriggersListTheChannelsAndCheckTheirRanges)
{
    // The id is taken before the sheet opens; OK replaces the source records, and the start
    // trigger must still name this same id.
    const int svc = Assign(0, 1, "SVC")->SourceID;  // the sheet's OK replaces the source records
    ASSERT_EQ(m_scope.ShowScope(TRUE, ""), 1);
    WithSheet([&](CScopeSettingSheet& sheet) {
        ShowPage(sheet, 2);
        CScopeSettingsRecordTriggersPpg& page = sheet.Triggers;
        const int startControls[] = {IDC_SST_START_SOURCE, IDC_SST_START_SOURCE_CAPTION, IDC_SST_START_ON,
                                     IDC_SST_START_ON_CAPTION};
        const int stopControls[] = {IDC_SST_STOP_SOURCE, IDC_SST_STOP_SOURCE_CAPTION, IDC_SST_STOP_ON,
                                    IDC_SST_STOP_ON_CAPTION};
        // The start source controls stay disabled until the start is set by level.
        for (int id : startControls)
            EXPECT_FALSE(page.GetDlgItem(id)->IsWindowEnabled()) << id;
        kvtest::Click(page.GetDlgItem(IDC_SST_START_LEVEL_MODE));
        for (int id : startControls)
            EXPECT_TRUE(page.GetDlgItem(id)->IsWindowEnabled()) << id;
        kvtest::Click(page.GetDlgItem(IDC_SST_STOP_LEVEL_MODE));
        for (int id : stopControls)
            EXPECT_TRUE(page.GetDlgItem(id)->IsWindowEnabled()) << id;
        // Choosing the stop button disables the stop level controls again.
        kvtest::Click(page.GetDlgItem(IDC_SST_STOP_BUTTON));
        for (int id : stopControls)
            EXPECT_FALSE(page.GetDlgItem(id)->IsWindowEnabled()) << id;
        auto* source = static_cast<CComboBox*>(page.GetDlgItem(IDC_SST_START_SOURCE));
        // One entry is listed, for the one assigned channel.
        ASSERT_EQ(source->GetCount(), 1);
        ASSERT_TRUE(kvtest::PickItem(source, 0));
        ASSERT_TRUE(kvtest::PickItem(page.GetDlgItem(IDC_SST_START_ON), 0));
        CString label;
        page.GetDlgItem(IDC_SST_START_LEVEL_CAPTION)->GetWindowText(label);
        // Start-on item 0 labels the level field "Threshold:".
        EXPECT_EQ(label, "Threshold:");
        page.SetDlgItemText(IDC_SST_START_LEVEL, "500");
        // Time mode for the stop enables the stop time field.
        kvtest::Click(page.GetDlgItem(IDC_SST_STOP_TIME_MODE));
        EXPECT_TRUE(page.GetDlgItem(IDC_SST_STOP_TIME)->IsWindowEnabled());
        const struct {
            int id;
            const char* text;
        } refused[] = {{IDC_SST_STOP_TIME, "-1"}, {IDC_SST_STOP_TIME, "100000"}, {IDC_SST_ADVANCED_SECS, "5.5"},
                     {IDC_SST_STOP_TIME, "2s0"}, {IDC_SST_ADVANCED_SECS, "1,5"}};
        for (const auto& r : refused) {
            // Both fields are reset to valid values each round, so only r's field holds the bad
            // text.
            page.SetDlgItemText(IDC_SST_STOP_TIME, "3");
            page.SetDlgItemText(IDC_SST_ADVANCED_SECS, "2");
            page.SetDlgItemText(r.id, r.text);
            // The bad value keeps the sheet on page 2 when it tries to move to General.
            ShowPage(sheet, 0);
            EXPECT_EQ(sheet.GetSheet().GetCurSel(), 2) << r.text;
        }
        page.SetDlgItemText(IDC_SST_ADVANCED_SECS, "2");
        page.SetDlgItemText(IDC_SST_STOP_TIME, "3");
        Ok(sheet);
    });
    // Start trigger 1 is level mode and stop trigger 2 is time mode, matching the clicks above;
    // the level and time come from the text.
    EXPECT_EQ(m_scope.m_recordStartTrigger, 1);
    EXPECT_EQ(m_scope.m_startTrigSourceId, svc);
    EXPECT_EQ(m_scope.m_startTrigOn, 0);
    EXPECT_DOUBLE_EQ(m_scope.m_startTrigLevel, 500);
    EXPECT_EQ(m_scope.m_recordStopTrigger, 2);
    EXPECT_DOUBLE_EQ(m_scope.m_recordTime, 3);
}

// The start set in the sheet, by a level or by the button, and recording after
// recording on the demo drive, each stopped by the button and dropped or saved:
// every one plays back whole from its own start, the ones after a triggered one too.
TEST_F(ScopeSheetTest, RecordingsAfterATriggeredOneHoldTheirSamples)
{
    MonitorVelocity();
    // Opens the sheet and sets the start either by level, on the first source and above the level,
    // or by the start button, then presses OK.
    const auto startBy = [&](bool level) {
        WithSheet([&](CScopeSettingSheet& sheet) {
            ShowPage(sheet, 2);
            CScopeSettingsRecordTriggersPpg& page = sheet.Triggers;
            kvtest::Click(page.GetDlgItem(level ? IDC_SST_START_LEVEL_MODE : IDC_SST_START_BUTTON));
            if (level) {
                ASSERT_TRUE(kvtest::PickItem(page.GetDlgItem(IDC_SST_START_SOURCE), 0));
                ASSERT_TRUE(kvtest::PickItem(page.GetDlgItem(IDC_SST_START_ON), CScopeSampler::kAbove));
                page.SetDlgItemText(IDC_SST_START_LEVEL, "-1000000");  // any velocity fires it
            }
            Ok(sheet);
        });
    };
    const struct {
        bool level;
        bool save;
    } rounds[] = {{true, false}, {false, false}, {true, true}, {false, true}, {true, false}};
    for (size_t round = 0; round < std::size(rounds); ++round) {
        SCOPED_TRACE(round);
        startBy(rounds[round].level);
        // 1 records a level start and 0 a button start.
        ASSERT_EQ(m_scope.m_recordStartTrigger, rounds[round].level ? 1 : 0);
        kvtest::Click(m_scope.GetDlgItem(IDC_SCOPE_RECORD));
        // The first Record click starts recording; the case waits up to 5 s for that mode, then up
        // to 10 s for more than a second on the recording clock.
        ASSERT_TRUE(AfxPumpMessagesUntil([&] { return Mode() == CScopeSampler::kRecording; }, 5000));
        ASSERT_TRUE(AfxPumpMessagesUntil([&] { return m_scope.m_recordingClock.GetElapsedSeconds() > 1.0; }, 10000));

        // A dropped recording is read back from its temporary path.
        std::string path = m_scope.m_recording.GetTempPath().GetString();
        if (rounds[round].save) {
            // Saving queues Yes and the file path before the stopping click, which asks for both.
            path = m_engine.m_home.File("round" + std::to_string(round) + ".qsd");
            AfxQueueScriptedAnswer(IDYES);
            kvtest::QueueFileDialogAnswer(path.c_str());
        } else {
            AfxQueueScriptedAnswer(IDNO);
        }
        kvtest::Click(m_scope.GetDlgItem(IDC_SCOPE_RECORD));
        ASSERT_TRUE(AfxPumpMessagesUntil([&] { return Mode() == CScopeSampler::kMonitoring; }, 10000));
        // Boxes raised while stopping are discarded so they do not carry into the next round.
        AfxTakeScriptedMessageLog();

        CDataPointBufferedFileArray playback;
        ASSERT_TRUE(playback.OpenForPlayback(path.c_str(), nullptr)) << playback.GetOpenError().GetString();
        const std::vector<CDataPoint> points = scopetest::PlayAll(playback);
        ASSERT_GT(points.size(), 20u);
        // Each recording starts at time 0 and its times never go back, even after a triggered
        // round.
        EXPECT_EQ(points.front().m_time, 0.0);
        EXPECT_GT(points.back().m_time, 0.8) << "the second of drive time the recording ran";
        for (size_t i = 1; i < points.size(); ++i)
            ASSERT_GE(points[i].m_time, points[i - 1].m_time) << i;
    }
}

TEST_F(ScopeSheetTest, SettingsDropDownSavesAndLoadsAFileBesideTheCurrentOne)
{
    Assign(0, 1, "SVC");
    ASSERT_EQ(m_scope.ShowScope(TRUE, ""), 1);
    CSplitButton& settings = m_scope.GetSettingsSplit();
    // The settings split button has three drop-down items.
    EXPECT_EQ(settings.GetDropDownCount(), 3);
    const CString current = m_scope.GetSettingsPath();
    const std::string other = m_engine.m_home.File("other.dat");
    // The label is set before saving so the file holds it, then changed, so that loading can be
    // seen to restore it.
    m_scope.m_yLabel = "Saved label";
    kvtest::QueueFileDialogAnswer(other.c_str());
    AfxTakeScriptedMessageLog();
    ASSERT_TRUE(kvtest::ChooseDropDownItem(settings, ID_SCOPE_SAVE_SETTINGS));
    std::vector<CString> boxes = AfxTakeScriptedMessageLog();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].Find("Scope settings saved."), -1);

    m_scope.m_yLabel = "Changed";
    kvtest::QueueFileDialogAnswer(other.c_str());
    ASSERT_TRUE(kvtest::ChooseDropDownItem(settings, ID_SCOPE_LOAD_SETTINGS));
    EXPECT_EQ(m_scope.m_yLabel, "Saved label");
    EXPECT_EQ(m_scope.m_strYLabel, "Saved label") << "applied to the plot";
    // Loading from another file applies its values but keeps the current settings path.
    EXPECT_EQ(m_scope.GetSettingsPath(), current) << "not made the current file";

    // A folder that does not exist: the error, nothing written.
    kvtest::QueueFileDialogAnswer(m_engine.m_home.File("no/such/folder.dat").c_str());
    ASSERT_TRUE(kvtest::ChooseDropDownItem(settings, ID_SCOPE_SAVE_SETTINGS));
    boxes = AfxTakeScriptedMessageLog();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].Find(("ERROR: Could not save scope settings to \"" + m_engine.m_home.File("no/such/folder.dat") +
                             "\" (No such file or directory).")
                                .c_str()),
              -1)
        << boxes[0];
}

TEST(PlotRangeDialogs, CaptionsAndTheTimeRangesBounds)
{
    {
        CSetPlotAxisRangeDlg dialog;
        // An empty Title gives the dialog its default caption.
        dialog.Title = "";
        // The hook runs while the dialog is modal; Cancel ends DoModal with IDCANCEL.
        kvtest::OnNextModal([](CWnd* d) {
            CString caption;
            d->GetWindowText(caption);
            EXPECT_EQ(caption, "Set Plot Axis Range");
            kvtest::Click(d->GetDlgItem(IDCANCEL));
        });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    }
    const struct {
        const char* text;
        bool accepted;
    } cases[] = {{"0", true}, {"10", true}, {"1e10", true}, {"-1", false}, {"2e10", false}, {"abc", false},
                   {"12abc", false}, {"1,5", false}, {"1,000", true}};
    for (const auto& c : cases) {
        CSetPlotTimeRangeDlg dialog;
        // TimeRange starts at 5 so each case begins from a valid value.
        dialog.TimeRange = 5;
        bool stayed = false;
        kvtest::OnNextModal([&](CWnd* d) {
            d->SetDlgItemText(IDC_PLOT_TIME_RANGE, c.text);
            kvtest::Click(d->GetDlgItem(IDOK));
            // A dialog still visible after OK refused the text; Cancel then closes it so DoModal
            // can return.
            stayed = d->IsWindowVisible() != FALSE;
            if (stayed)
                kvtest::Click(d->GetDlgItem(IDCANCEL));
        });
        const INT_PTR result = dialog.DoModal();
        // Accepted text ends with IDOK, and refused text keeps the dialog open.
        EXPECT_EQ(result == IDOK, c.accepted) << c.text;
        EXPECT_EQ(stayed, !c.accepted) << c.text;
    }
}

}  // namespace
