// The general digital input status window on the demo Tavro drive: its tabs,
// its status cells read from the drive's state word, and its reload after the
// input setup window sent new assignments.
#include <gtest/gtest.h>

#include "IoWindowsFixture.h"
#include "platform/core/Clock.h"
#include "platform/ui/TabCtrl.h"
#include "platform/ui/UserInput.h"
#include "setup/io/windows/QvxGuiSetupTavroDigitalInputDlg.h"
#include "setup/io/windows/QvxGuiTavroDedicatedDigitalInputsDlg.h"
#include "setup/io/windows/QvxGuiTavroGeneralDigitalInputsDlg.h"
#include "setup/io/windows/QvxTavroStatusLampsDlg.h"
#include "setup/io/windows/StatusCells.h"
#include "testing/ListCellText.h"
#include "testing/WindowPixels.h"
#include "testing/WindowShot.h"

namespace {

using namespace demo_codes;

// Clicks a row as the user would and tells whether any row stays selected or focused.
bool ClickedRowStaysMarked(CListCtrl& list, int row)
{
    // Returning true when the row's rectangle cannot be read makes a missing row fail the caller's
    // EXPECT_FALSE, so an absent row never passes.
    CRect cell;
    if (!list.GetSubItemRect(row, 0, LVIR_BOUNDS, cell))
        return true;
    kvtest::ClickAt(&list, cell.CenterPoint());
    // Messages are pumped so the list has handled the click before its row states are read.
    AfxPumpMessages();
    // Every row is checked for a selected or focused state, and the list's selected count is
    // checked last.
    for (int i = 0; i < list.GetItemCount(); ++i)
        if (list.GetItemState(i, LVIS_SELECTED | LVIS_FOCUSED) != 0)
            return true;
    return list.GetSelectedCount() != 0;
}

// Registry names for the two windows: the status window is opened by every general test, and the
// setup window only by the send test.
constexpr const char* kStatusName = "TAVRO_GENERAL_DIGITAL_INPUTS";
constexpr const char* kSetupName = "TAVRO_SETUP_GENERAL_DIGITAL_INPUTS";

class GeneralInputsTest : public IoWindowsTest {
protected:
    // Both windows are registered for the Tavro family, so the send test can open the setup window
    // beside the status window.
    void RegisterIoWindows() override
    {
        m_frame.m_registry.RegisterGui(kStatusName, RUNTIME_CLASS(CQvxGuiTavroGeneralDigitalInputsDlg), kFamilyTavro,
                                       0);
        m_frame.m_registry.RegisterGui(kSetupName, RUNTIME_CLASS(CQvxGuiSetupTavroDigitalInputDlg), kFamilyTavro, 0);
    }
    void PrepareModel() override
    {
        // Pin 1 Home Switch active low (G20), pin 2 Drive Inhibit active high (G19), pin 4 Jog Positive (G26).
        SetIndexed(kTavro, DIC, DII, 1, 0x0500);
        SetIndexed(kTavro, DIC, DII, 2, 0x0401);
        SetIndexed(kTavro, DIC, DII, 4, 0x0B01);
        // The state word starts at 0, so every status cell starts off.
        SetRegister(kTavro, SDI, 0);
    }
    void TearDown() override
    {
        // The send test moves the clock 1100 ms ahead; the offset goes back to 0 here so later
        // tests run on the unshifted clock.
        kvtest::SetClockOffset(0);
        IoWindowsTest::TearDown();
    }
    CQvxGuiTavroGeneralDigitalInputsDlg* OpenStatus()
    {
        // The status window is created through the registry. The wait holds until it is bound to
        // kTavro and its rows have come in, because the list fills after creation. A failed create
        // or cast returns null, which each caller asserts.
        auto* dlg =
            dynamic_cast<CQvxGuiTavroGeneralDigitalInputsDlg*>(m_frame.m_registry.CreateGui(kStatusName, nullptr, 1));
        if (dlg) {
            EXPECT_TRUE(Wait([&] { return dlg->GetDrive() == kTavro && dlg->List().GetItemCount() > 0; }));
        }
        return dlg;
    }
    // Checks the rendered pixels rather than a stored colour: it renders the list, samples the
    // centre of the last column's label in the row, and compares within Near's tolerance.
    static bool CellIs(CReportCtrl& list, int row, COLORREF colour)
    {
        CBitmap image;
        Render(list, image);
        CRect cell;
        list.GetSubItemRect(row, list.GetColumnCount() - 1, LVIR_LABEL, cell);
        return Near(image.GetPixel(cell.CenterPoint().x, cell.CenterPoint().y), colour);
    }
};

TEST_F(GeneralInputsTest, EachTabListsWhatItShouldWithBlueCellsForSetBits)
{
    auto* dlg = OpenStatus();
    ASSERT_NE(dlg, nullptr);
    CReportCtrl& list = dlg->List();
    // The Pins tab is the first tab when no other tab was saved; the tab-keeping test writes the
    // saved tab back to 0 so this holds.
    ASSERT_EQ(dlg->GetTab(), CQvxGuiTavroGeneralDigitalInputsDlg::kPinsTab);
    // Three rows for pins 1, 2 and 4, the only pins PrepareModel assigns; pin 3 has no function
    // and gets no row.
    ASSERT_EQ(list.GetItemCount(), 3);
    const char* functions[] = {"Home Switch (Active LOW)", "Drive Inhibit (Active HIGH)", "Jog Positive (Active HIGH)"};
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(list.GetItemText(row, 2), functions[row]);
    EXPECT_EQ(list.GetItemText(0, 0), "J1-31");
    EXPECT_EQ(list.GetItemText(0, 1), "General Input 1");
    // With SDI at 0 the pin 1 cell renders in the off colour.
    EXPECT_TRUE(CellIs(list, 0, kStatusOffColour));

    // Pin numbers are state-word bits on the Pins tab.
    SetRegister(kTavro, SDI, 1 << 2);
    // Writing 1 << 2 (value 4) should light row 1, which is pin 2. The wait polls that cell's
    // stored colour until the window's next reading has applied it.
    ASSERT_TRUE(Wait([&] { return list.GetItemBkColor(3, 1) == kStatusOnColour; }));
    EXPECT_TRUE(CellIs(list, 1, kStatusOnColour));
    // Pin 1's bit is clear, so row 0 must stay off.
    EXPECT_TRUE(CellIs(list, 0, kStatusOffColour));
    Screenshot(dlg, "io_general_inputs_pins");

    // Status bits of the functions on the Functions tab, in the file's order.
    auto* tabs = static_cast<CTabCtrl*>(dlg->GetDlgItem(IDC_GENERAL_INPUTS_TAB));
    // Picks the second tab as a user would; the list is then refilled with one row per assigned
    // function.
    ASSERT_TRUE(kvtest::PickItem(tabs, 1));
    ASSERT_EQ(dlg->GetTab(), CQvxGuiTavroGeneralDigitalInputsDlg::kFunctionsTab);
    ASSERT_EQ(list.GetItemCount(), 3);
    EXPECT_EQ(list.GetItemText(0, 0), "Drive Inhibit");
    EXPECT_EQ(list.GetItemText(1, 0), "Home Switch");
    EXPECT_EQ(list.GetItemText(2, 0), "Jog Positive");
    // Bit 20 is Home Switch (G20 in PrepareModel's note), so row 1 lights. Writing the register
    // clears the earlier bit 2, and Drive Inhibit's own bit 19 is clear, so row 0 stays off.
    SetRegister(kTavro, SDI, 1 << 20);
    ASSERT_TRUE(Wait([&] { return list.GetItemBkColor(1, 1) == kStatusOnColour; }));
    EXPECT_TRUE(CellIs(list, 1, kStatusOnColour));
    EXPECT_TRUE(CellIs(list, 0, kStatusOffColour));
    Screenshot(dlg, "io_general_inputs_functions");
}

TEST_F(GeneralInputsTest, AClickedRowDoesNotStaySelected)
{
    auto* dlg = OpenStatus();
    ASSERT_NE(dlg, nullptr);
    // Both row 1 and then row 0 are clicked; neither may stay marked.
    EXPECT_FALSE(ClickedRowStaysMarked(dlg->List(), 1));
    EXPECT_FALSE(ClickedRowStaysMarked(dlg->List(), 0));
}

TEST_F(GeneralInputsTest, ALongFunctionWithItsLevelShowsWhole)
{
    // Pin 3 is assigned before the window opens, so the list is built with four rows.
    SetIndexed(kTavro, DIC, DII, 3, 0x0301);  // Negative Limit Inhibit, active high
    auto* dlg = OpenStatus();
    ASSERT_NE(dlg, nullptr);
    CReportCtrl& list = dlg->List();
    ASSERT_EQ(list.GetItemCount(), 4);
    // Rows follow pin order 1, 2, 3, 4, so row 2 is pin 3.
    EXPECT_EQ(list.GetItemText(2, 2), "Negative Limit Inhibit (Active HIGH)");
    for (int row = 0; row < list.GetItemCount(); ++row)
        EXPECT_TRUE(CellShowsWhole(list, row, 2));
    CRect listRect, client;
    list.GetWindowRect(&listRect);
    dlg->ScreenToClient(&listRect);
    dlg->GetClientRect(&client);
    // The list's right edge must lie inside the client area, so widening the function column
    // cannot push the list past the window.
    EXPECT_LE(listRect.right, client.right) << "the list within the window";
}

TEST_F(GeneralInputsTest, TheTabIsKeptForTheNextWindow)
{
    auto* dlg = OpenStatus();
    ASSERT_NE(dlg, nullptr);
    dlg->SelectTab(1);
    // The window is marked as closing before it is destroyed; after that the chosen tab, index 1,
    // is expected in the profile under TABSAVE.
    dlg->SetClosing(1);
    dlg->DestroyWindow();
    EXPECT_EQ(AfxGetProfileInt("TABSAVE", "DigitalInputs", 0), 1);
    // A second window is opened after the first is gone, and it must start on the saved Functions
    // tab.
    dlg = OpenStatus();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->GetTab(), 1);
    EXPECT_EQ(dlg->List().GetItemText(0, 0), "Drive Inhibit");
    // Puts the saved tab back to 0 so the other tests open on the Pins tab.
    AfxWriteProfileInt("TABSAVE", "DigitalInputs", 0);
}

TEST_F(GeneralInputsTest, ASendFromTheSetupWindowMakesItReadAgainASecondLater)
{
    auto* status = OpenStatus();
    ASSERT_NE(status, nullptr);
    auto* setup =
        dynamic_cast<CQvxGuiSetupTavroDigitalInputDlg*>(m_frame.m_registry.CreateGui(kSetupName, nullptr, 1));
    ASSERT_NE(setup, nullptr);
    // The setup window's 13 rows must be loaded before a script command can act on a pin.
    ASSERT_TRUE(Wait([&] { return setup->List().GetItemCount() == 13; }));
    CString reply;
    // The command clears pin 4's assignment in the setup window only; the drive keeps it until the
    // send.
    ASSERT_TRUE(setup->ExecuteCommand("DISCONNECTPIN(\"General Input 4\")", reply));
    // The status window's receive count is taken before the send, so its one later re-read can be
    // counted.
    const int receives = status->GetReceiveCount();
    // The queued IDYES answers the box that the send raises, so the click does not stay waiting
    // for a user.
    AfxQueueScriptedAnswer(IDYES);
    kvtest::Click(setup->GetDlgItem(IDC_TAVRO_INPUT_SEND));
    // DII index 4 reading 0 shows that the send reached the drive.
    ASSERT_TRUE(Wait([&] { return Indexed(kTavro, DIC, DII, 4) == 0; }));
    AfxPumpMessages();
    // The clock has not moved, so the status window has not read again and still lists three rows.
    EXPECT_EQ(status->GetReceiveCount(), receives) << "not before the second has passed";
    EXPECT_EQ(status->List().GetItemCount(), 3);
    // Moving the clock 1100 ms ahead passes the one-second delay; the window then reads exactly
    // once more and drops pin 4's row, leaving 2.
    kvtest::SetClockOffset(1100);
    ASSERT_TRUE(Wait([&] { return status->GetReceiveCount() == receives + 1 && status->List().GetItemCount() == 2; }));
}

}  // namespace

namespace {

class DedicatedInputsTest : public IoWindowsTest {
protected:
    void RegisterIoWindows() override
    {
        m_frame.m_registry.RegisterGui("TAVRO_DEDICATED_DIGITAL_INPUTS",
                                       RUNTIME_CLASS(CQvxGuiTavroDedicatedDigitalInputsDlg), kFamilyTavro, 0);
    }
    void PrepareModel() override
    {
        // SIO starts at 0, so every dedicated cell starts off.
        SetRegister(kTavro, SIO, 0);
        // The hardware flags and feedback kind come from fields. With the defaults 0x80 and 0x4,
        // both bits the feedback test checks are set, so the fault row reads Resolver Fault.
        SetIndexed(kTavro, MDL, MDI, 14, m_hardwareFlags);
        SetRegister(kTavro, MFT, m_feedbackKind);
    }
    CQvxGuiTavroDedicatedDigitalInputsDlg* Open()
    {
        auto* dlg = dynamic_cast<CQvxGuiTavroDedicatedDigitalInputsDlg*>(
            m_frame.m_registry.CreateGui("TAVRO_DEDICATED_DIGITAL_INPUTS", nullptr, 1));
        if (dlg) {
            // The wait holds until the window's staged reads are done, not just until rows exist,
            // because the fault row's text comes from a later stage.
            EXPECT_TRUE(Wait([&] { return dlg->GetDrive() == kTavro && dlg->AreStagesDone(); }));
        }
        return dlg;
    }
    LONG m_hardwareFlags = 0x80;
    LONG m_feedbackKind = 0x4;
};

TEST_F(DedicatedInputsTest, SetBitsTurnTheirCellsBlueAndAResolverNamesItsFault)
{
    auto* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    CReportCtrl& list = dlg->List();
    ASSERT_EQ(list.GetItemCount(), 11);
    EXPECT_EQ(list.GetItemText(0, 0), "STO Feedback AE");
    // Row 9's text depends on the feedback reading, so the test waits for it.
    ASSERT_TRUE(Wait([&] { return list.GetItemText(9, 0) == "Resolver Fault"; }));
    // Setting bits 2 and 12 should light row 0 and row 10 and leave row 9 and row 5 off.
    SetRegister(kTavro, SIO, (1 << 2) | (1 << 12));
    ASSERT_TRUE(Wait([&] { return list.GetItemBkColor(1, 10) == kStatusOnColour; }));
    EXPECT_EQ(list.GetItemBkColor(1, 0), kStatusOnColour);
    EXPECT_EQ(list.GetItemBkColor(1, 9), kStatusOffColour);
    // The stored colours are then confirmed by rendered pixels at the status column's centre.
    CBitmap image;
    Render(list, image);
    CRect cell;
    list.GetSubItemRect(10, 1, LVIR_LABEL, cell);
    EXPECT_TRUE(Near(image.GetPixel(cell.CenterPoint().x, cell.CenterPoint().y), kStatusOnColour));
    list.GetSubItemRect(5, 1, LVIR_LABEL, cell);
    EXPECT_TRUE(Near(image.GetPixel(cell.CenterPoint().x, cell.CenterPoint().y), kStatusOffColour));
    Screenshot(dlg, "io_dedicated_inputs");
}

TEST_F(DedicatedInputsTest, AClickedRowDoesNotStaySelected)
{
    auto* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    EXPECT_FALSE(ClickedRowStaysMarked(dlg->List(), 3));
    EXPECT_FALSE(ClickedRowStaysMarked(dlg->List(), 10));
}

TEST(FeedbackFaultTextTest, ResolverOnlyWhenBothBitsAreSet)
{
    struct Case {
        DWORD flags, kind;
        const char* text;
    };
    // Resolver is chosen only when flags has 0x80 and kind has 0x4. Cases 0x7F and 0xFB carry
    // every other bit but those, so other bits cannot make it Resolver. Case 0xFF/0xFF shows that
    // extra bits do not stop it.
    const Case cases[] = {
        {0x80, 0x4, "Resolver Fault"}, {0x80, 0x0, "Encoder Fault"}, {0x00, 0x4, "Encoder Fault"},
        {0x7F, 0xFB, "Encoder Fault"}, {0xFF, 0xFF, "Resolver Fault"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CQvxGuiTavroDedicatedDigitalInputsDlg::FeedbackFaultText(c.flags, c.kind), c.text);
}

}  // namespace

namespace {

class TavroStatusLampsTest : public IoWindowsTest {
protected:
    void RegisterIoWindows() override
    {
        m_frame.m_registry.RegisterGui("TAVRO_STATUS", RUNTIME_CLASS(CQvxTavroStatusLampsDlg), kFamilyTavro, 0);
    }
    void PrepareModel() override
    {
        // SSF feeds the upper panel and kLowerLampsParameter the lower one; both start at 0 so
        // every lamp is off. MDL and MFT are set as in the dedicated tests, so the feedback lamp
        // reads Resolver.
        SetRegister(kTavro, SSF, 0);
        SetRegister(kTavro, kLowerLampsParameter, 0);
        SetIndexed(kTavro, MDL, MDI, 14, 0x80);
        SetRegister(kTavro, MFT, 0x4);
    }
    CQvxTavroStatusLampsDlg* Open()
    {
        auto* dlg = dynamic_cast<CQvxTavroStatusLampsDlg*>(m_frame.m_registry.CreateGui("TAVRO_STATUS", nullptr, 1));
        if (dlg) {
            EXPECT_TRUE(Wait([&] { return dlg->GetDrive() == kTavro && dlg->AreStagesDone(); }));
        }
        return dlg;
    }
    // Samples one pixel of the rendered lamp, two rows from the top at the horizontal centre, as
    // the colour of its face.
    static COLORREF Face(CLampButton* lamp)
    {
        CBitmap image;
        Render(*lamp, image);
        CRect r;
        lamp->GetClientRect(&r);
        return image.GetPixel(r.Width() / 2, 2);
    }
};

TEST_F(TavroStatusLampsTest, ReservedBitsFollowTheirPanelsRuleAndLampsLightFromTheirWords)
{
    auto* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    // Drive Status names twelve bits, one of them Reserved; Motion Status six, one Reserved.
    const auto& upper = dlg->Lamps(CQvxTavroStatusLampsDlg::kUpper);
    const auto& lower = dlg->Lamps(CQvxTavroStatusLampsDlg::kLower);
    // Eleven lamps are the twelve named bits less Reserved, with no gap left where it was dropped.
    ASSERT_EQ(upper.size(), 11u) << "no gap for a reserved bit in the upper panel";
    for (const auto& lamp : upper)
        EXPECT_NE(lamp.button, nullptr);
    ASSERT_EQ(lower.size(), 6u) << "a blank place for it in the lower panel";
    // The lower panel keeps the reserved bit's place as an entry with no button and mask 0, so
    // entry 4 still carries 1 << 4: place i holds bit i.
    EXPECT_EQ(lower[3].button, nullptr);
    EXPECT_EQ(lower[3].mask, 0u);
    EXPECT_EQ(lower[4].mask, 1u << 4);

    // 2048 is 1 << 11. The lamp's on-text is set from the feedback reading, so the test waits for
    // it.
    CLampButton* feedback = dlg->FindLamp(CQvxTavroStatusLampsDlg::kUpper, 2048);
    ASSERT_NE(feedback, nullptr);
    ASSERT_TRUE(Wait([&] { return feedback->m_onText == "Resolver"; }));

    CLampButton* overTemp = dlg->FindLamp(CQvxTavroStatusLampsDlg::kUpper, 1u << 1);
    CLampButton* atHome = dlg->FindLamp(CQvxTavroStatusLampsDlg::kLower, 1u << 0);
    ASSERT_NE(overTemp, nullptr);
    ASSERT_NE(atHome, nullptr);
    // COLORREF is 0x00BBGGRR, so the off faces are green (0x008000) for the over-temperature lamp
    // and dark grey (0x404040) for the at-home lamp, each within 12.
    EXPECT_TRUE(Near(Face(overTemp), 0x008000, 12));
    EXPECT_TRUE(Near(Face(atHome), 0x404040, 12));
    // Bit 1 of SSF and bit 0 of the lower word should light these two lamps, which turn red
    // (0x0000FF) and blue (0xFF0000).
    SetRegister(kTavro, SSF, 1 << 1);
    SetRegister(kTavro, kLowerLampsParameter, 1 << 0);
    ASSERT_TRUE(Wait([&] { return overTemp->m_on && atHome->m_on; }));
    // Pumps messages so the lamps have repainted before their faces are rendered.
    AfxPumpMessages();
    EXPECT_TRUE(Near(Face(overTemp), 0x0000FF, 12));
    EXPECT_TRUE(Near(Face(atHome), 0xFF0000, 12));
    Screenshot(dlg, "io_tavro_status_lamps");
}

}  // namespace
