/*
 * Tests the popup choice list of an edit box. Each test creates the edit under a recording parent,
 * fills its choices with five words, registers COwner as the callback with id 7 and gives the edit
 * the focus. Typing, keys and clicks go through kvtest helpers; the tests then read the popup's
 * rows, the edit's text and what COwner recorded. edit.GetPopup() is non-null while a popup exists
 * and null once it is destroyed, which several tests wait for by pumping messages.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ControlsTestKit.h"
#include "controls/DPopupSelectListDlg.h"
#include "controls/DPopupSelectListEditCtrl.h"
#include "controls/GlobalMouseHook.h"
#include "testing/UiPrinters.h"

using namespace kvcontrolstest;

namespace {

// Records each callback in call order: selections as (id, text), closes by id, and every typed
// character, so a test checks both what was reported and how often.
class COwner : public CDPopupSelectListEditCtrlCallback {
public:
    std::vector<std::pair<int, CString>> selections;
    std::vector<int> closes;
    std::vector<UINT> typed;
    void OnPopupSelection(int id, CString text) override { selections.emplace_back(id, text); }
    void OnPopupClosed(int id) override { closes.push_back(id); }
    void OnCharTyped(int, UINT ch) override { typed.push_back(ch); }
};

class PopupSelectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(10, 10, 160, 32), &parent, 501));
        for (const char* choice : {"Abacus", "absolute", "Baby", "Cab", "Drab"})
            edit.GetChoices().AddTail(choice);
        edit.SetCallback(&owner, 7);
        edit.SetFocus();
        AfxPumpMessages();
    }
    // Pumping after each test lets pending close and destroy messages run before the windows go.
    void TearDown() override { AfxPumpMessages(); }
    // Reads column 0 of each list row in list order; with no popup it returns an empty vector.
    std::vector<CString> Listed()
    {
        std::vector<CString> rows;
        if (CDPopupSelectListDlg* popup = edit.GetPopup())
            for (int row = 0; row < popup->GetList().GetItemCount(); ++row)
                rows.push_back(popup->GetList().GetItemText(row, 0));
        return rows;
    }
    CRecordingParent parent;
    CDPopupSelectListEditCtrl edit;
    COwner owner;
};

}  // namespace

TEST_F(PopupSelectTest, TypingFiltersByPrefixInAnyCaseOrAnywhereAfterAStar)
{
    // "ab" matches by prefix with case ignored: "Abacus" and "absolute", not "Baby" or "Cab" where
    // "ab" is inside the word.
    kvtest::TypeText(&edit, "ab");
    ASSERT_NE(edit.GetPopup(), nullptr);
    EXPECT_EQ(Listed(), (std::vector<CString>{"Abacus", "absolute"}));
    EXPECT_TRUE(edit.GetPopup()->IsWindowVisible());
    // A leading star makes the filter a substring match with case ignored: every choice contains
    // "ab", "Baby" from its second letter.
    edit.SetWindowText("*ab");
    EXPECT_EQ(Listed(), (std::vector<CString>{"Abacus", "absolute", "Baby", "Cab", "Drab"}));
    edit.SetWindowText("*rab");
    EXPECT_EQ(Listed(), (std::vector<CString>{"Drab"}));
    // A star alone matches every choice.
    edit.SetWindowText("*");
    EXPECT_EQ(Listed().size(), 5u);
    // No match empties the list but keeps the popup object: it is hidden, not destroyed, as the
    // next check reads it.
    edit.SetWindowText("zz");
    EXPECT_TRUE(Listed().empty());
    EXPECT_FALSE(edit.GetPopup()->IsWindowVisible()) << "nothing matching hides the popup";
    EXPECT_EQ(CWnd::GetFocus(), &edit) << "and leaves the focus in the edit box";
    // Only the two characters typed by TypeText count; the text set through SetWindowText is not
    // reported to OnCharTyped.
    EXPECT_EQ(owner.typed.size(), 2u) << "typed characters are reported";
}

TEST_F(PopupSelectTest, EnterTakesTheSelectedRowOrWithThePopupClosedTheTypedText)
{
    // By prefix "b" leaves only "Baby"; the other words with a b start with other letters.
    kvtest::TypeText(&edit, "b");
    ASSERT_NE(edit.GetPopup(), nullptr);
    EXPECT_EQ(Listed(), (std::vector<CString>{"Baby"}));
    // Enter in the list takes its selected row; the popup goes through messages, hence the wait
    // for GetPopup to turn null.
    kvtest::PressKey(&edit.GetPopup()->GetList(), VK_RETURN);
    ASSERT_TRUE(AfxPumpMessagesUntil([&] { return edit.GetPopup() == nullptr; }));
    CString text;
    edit.GetWindowText(text);
    EXPECT_EQ(text, "Baby");
    ASSERT_EQ(owner.selections.size(), 1u);
    // The callback carries the id given to SetCallback, 7, and the chosen text.
    EXPECT_EQ(owner.selections[0], std::make_pair(7, CString("Baby")));
    AfxPumpMessages();
    // The choice itself refilled the popup; close it and type on with it closed.
    if (edit.GetPopup())
        edit.ClosePopup();
    owner.selections.clear();
    edit.SetFocus();
    // With no popup open, Enter in the edit reports the edit's own text as the selection.
    kvtest::PressKey(&edit, VK_RETURN);
    ASSERT_EQ(owner.selections.size(), 1u);
    EXPECT_EQ(owner.selections[0].second, "Baby");
}

TEST_F(PopupSelectTest, SpaceOnAClosedPopupOpensEveryChoiceWithoutTypingIt)
{
    // Space in an empty edit opens the full list and is not inserted into the text.
    kvtest::PressKey(&edit, VK_SPACE);
    ASSERT_NE(edit.GetPopup(), nullptr);
    EXPECT_EQ(Listed().size(), 5u);
    CString text;
    edit.GetWindowText(text);
    EXPECT_EQ(text, "");
    // Escape in the list closes the popup at once, with no wait, and reports OnPopupClosed with id
    // 7 and no selection.
    kvtest::PressKey(&edit.GetPopup()->GetList(), VK_ESCAPE);
    EXPECT_EQ(edit.GetPopup(), nullptr);
    EXPECT_EQ(owner.closes, std::vector<int>{7});
}

// A desktop that does not activate the list's window leaves the keys in the box:
// Esc typed there closes the list and keeps the typed text.
TEST_F(PopupSelectTest, EscTypedInTheBoxClosesTheList)
{
    kvtest::TypeText(&edit, "ab");
    ASSERT_NE(edit.GetPopup(), nullptr);
    // Taking the focus back into the edit leaves the popup open.
    edit.SetFocus();
    ASSERT_NE(edit.GetPopup(), nullptr);
    kvtest::PressKey(&edit, VK_ESCAPE);
    EXPECT_EQ(edit.GetPopup(), nullptr);
    EXPECT_EQ(owner.closes, std::vector<int>{7});
    EXPECT_EQ(CWnd::GetFocus(), &edit);
    CString text;
    edit.GetWindowText(text);
    EXPECT_EQ(text, "ab");
    EXPECT_TRUE(owner.selections.empty());
}

// Tab through an empty box moves on and Shift+Tab goes back: an empty box opens no list and a
// list shown closes with nothing chosen, so the keyboard never holds a user in the box.
TEST_F(PopupSelectTest, TabThroughAnEmptyBoxAndShiftTabChooseNothingAndOpenNoList)
{
    // Run once with Tab and once with Shift+Tab; the focus is put back into the edit after each
    // press so the next press starts from it.
    for (bool shift : {false, true}) {
        kvtest::PressKey(&edit, VK_TAB, false, shift);
        EXPECT_EQ(edit.GetPopup(), nullptr) << shift;
        edit.SetFocus();
    }
    edit.SetFocus();
    kvtest::TypeText(&edit, "ab");
    ASSERT_NE(edit.GetPopup(), nullptr);
    edit.SetFocus();
    // Shift+Tab with the list open closes it, once messages are pumped, and takes none of its
    // rows.
    kvtest::PressKey(&edit, VK_TAB, false, true);
    AfxPumpMessages();
    EXPECT_EQ(edit.GetPopup(), nullptr);
    EXPECT_TRUE(owner.selections.empty());
}

TEST_F(PopupSelectTest, AClickOnARowTakesItAClickBesideTheRowsKeepsItOpenAClickElsewhereClosesIt)
{
    // Fails early when the global mouse hook is not installed, before any click is made.
    ASSERT_TRUE(CGlobalMouseHook::Instance().IsInstalled());
    kvtest::TypeText(&edit, "a");
    CDPopupSelectListDlg* popup = edit.GetPopup();
    ASSERT_NE(popup, nullptr);
    CRect rect;
    popup->GetWindowRect(&rect);
    EXPECT_LE(rect.Height(), 200);
    // Below the last row: no choice, the list stays.
    CListCtrl& list = popup->GetList();
    CRect last;
    list.GetItemRect(list.GetItemCount() - 1, &last, LVIR_BOUNDS);
    CRect client;
    list.GetClientRect(&client);
    // The point two pixels below the last row must still be inside the list's client area, or the
    // click would land outside the list.
    ASSERT_LT(last.bottom + 2, client.bottom);
    kvtest::ClickAt(&list, CPoint(5, last.bottom + 2));
    AfxPumpMessages();
    EXPECT_EQ(edit.GetPopup(), popup);
    EXPECT_TRUE(owner.selections.empty());
    // (300, 250) in parent coordinates lies outside both the edit and the popup.
    kvtest::ClickAt(&parent, CPoint(300, 250));
    ASSERT_TRUE(AfxPumpMessagesUntil([&] { return edit.GetPopup() == nullptr; }));
    EXPECT_EQ(owner.closes, std::vector<int>{7});

    // A click on a row takes it, once, even as the first click of a double click.
    kvtest::TypeText(&edit, "b");
    // The edit still holds "a", so typing "b" makes "ab" and the list shows "Abacus" and
    // "absolute"; row 1 is "absolute".
    popup = edit.GetPopup();
    ASSERT_NE(popup, nullptr);
    const CString second = popup->GetList().GetItemText(1, 0);
    CRect row;
    popup->GetList().GetItemRect(1, &row, LVIR_BOUNDS);
    // Both clicks of the double click land on the row; the first takes it and the second must not
    // make a second selection.
    kvtest::DoubleClick(&popup->GetList(), row.CenterPoint());
    ASSERT_TRUE(AfxPumpMessagesUntil([&] { return edit.GetPopup() == nullptr; }));
    AfxPumpMessages();
    ASSERT_EQ(owner.selections.size(), 1u);
    EXPECT_EQ(owner.selections[0].second, second);
    CString shown;
    edit.GetWindowText(shown);
    EXPECT_EQ(shown, second);
}

TEST_F(PopupSelectTest, ThePopupIsNeverTallerThanTwoHundredPixels)
{
    // Sixty more choices, all starting with "Axis", make a list far taller than the popup may be.
    for (int i = 0; i < 60; ++i) {
        CString choice;
        choice.Format("Axis %d", i);
        edit.GetChoices().AddTail(choice);
    }
    // An empty filter lists every choice; the second argument names the row to preselect.
    edit.ShowPopupList("", "Axis 30");
    ASSERT_NE(edit.GetPopup(), nullptr);
    CRect rect;
    edit.GetPopup()->GetWindowRect(&rect);
    // Exactly 200: a long list grows the popup to the cap and no further.
    EXPECT_EQ(rect.Height(), 200);
    CListCtrl& list = edit.GetPopup()->GetList();
    POSITION pos = list.GetFirstSelectedItemPosition();
    ASSERT_NE(pos, nullptr);
    EXPECT_EQ(list.GetItemText(list.GetNextSelectedItem(pos), 0), "Axis 30") << "the preselected text is chosen";
}

TEST_F(PopupSelectTest, TheTemplateInMemoryIsTheOriginalsLayout)
{
    edit.ShowPopupList("", "");
    ASSERT_NE(edit.GetPopup(), nullptr);
    // GetTemplate returns, as bytes, the dialog template the popup was created from.
    const std::vector<BYTE>& t = edit.GetPopup()->GetTemplate();
    ASSERT_EQ(t.size(), 156u);
    DWORD style = 0, exStyle = 0;
    // A dialog template begins with the window style and then the extended style; memcpy reads
    // each DWORD without assuming alignment.
    std::memcpy(&style, &t[0], 4);
    std::memcpy(&exStyle, &t[4], 4);
    EXPECT_EQ(style, 0x80000040u);
    EXPECT_EQ(exStyle, 0x188u);
    EXPECT_EQ(t[22], 'D');
    EXPECT_EQ(t[138], 0) << "the title ends at 140";
    EXPECT_EQ(t[140], 11);
    EXPECT_EQ(t[142], 'A');
    EXPECT_EQ(t[152], 0);
    EXPECT_EQ(t[154], 0);
    CString caption;
    edit.GetPopup()->GetWindowText(caption);
    EXPECT_EQ(caption, "Choices - press Esc to close") << "the template's sample title is not shown";
}

TEST_F(PopupSelectTest, UpAndDownInTheEditBoxMoveThePopupsSelection)
{
    // "a" lists "Abacus" then "absolute"; the first row is selected when the popup opens, so one
    // Down reaches the second.
    kvtest::TypeText(&edit, "a");
    ASSERT_NE(edit.GetPopup(), nullptr);
    edit.SetFocus();
    // Down pressed in the edit moves the list's selection while the keyboard focus stays in the
    // edit.
    kvtest::PressKey(&edit, VK_DOWN);
    AfxPumpMessages();
    kvtest::PressKey(&edit, VK_RETURN);
    ASSERT_TRUE(AfxPumpMessagesUntil([&] { return !owner.selections.empty(); }));
    EXPECT_EQ(owner.selections[0].second, "absolute");
}

TEST_F(PopupSelectTest, TypingInThePopupsListGoesOnInTheEditBox)
{
    kvtest::TypeText(&edit, "a");
    ASSERT_NE(edit.GetPopup(), nullptr);
    CListCtrl& list = edit.GetPopup()->GetList();
    // The focus moves into the popup's list, as after a user clicks in it.
    list.SetFocus();
    // The "b" typed in the list is appended to the edit's text, which refilters the list; the
    // edit's update comes through messages, hence the wait.
    kvtest::TypeText(&list, "b");
    ASSERT_TRUE(AfxPumpMessagesUntil([&] {
        CString text;
        edit.GetWindowText(text);
        return text == "ab";
    }));
    EXPECT_EQ(Listed(), (std::vector<CString>{"Abacus", "absolute"}));
    EXPECT_EQ(CWnd::GetFocus(), &list) << "the refilled popup takes the keyboard again";
}

// The popup opens right under its edit box and shows five short choices whole, without scroll bars.
TEST_F(PopupSelectTest, ThePopupSitsUnderItsEditBoxAndShowsFiveRowsWhole)
{
    // Shown with no filter, so all five choices are listed.
    edit.ShowPopupList("", "");
    CDPopupSelectListDlg* popup = edit.GetPopup();
    ASSERT_NE(popup, nullptr);
    // Pumped before measuring so the popup's positioning and sizing have run.
    AfxPumpMessages();
    CRect box, at;
    edit.GetWindowRect(&box);
    popup->GetWindowRect(&at);
    // Same left edge, and the popup's top on the edit's bottom, both in screen coordinates.
    EXPECT_EQ(at.left, box.left);
    EXPECT_EQ(at.top, box.bottom);
    CListCtrl& list = popup->GetList();
    ASSERT_EQ(list.GetItemCount(), 5);
    CRect client, last;
    list.GetClientRect(&client);
    list.GetItemRect(4, &last, LVIR_BOUNDS);
    EXPECT_LE(last.bottom, client.bottom) << "the fifth row is whole";
    EXPECT_FALSE(kvtest::ScrollBarShown(&list, true));
    EXPECT_FALSE(kvtest::ScrollBarShown(&list, false));
}

TEST_F(PopupSelectTest, AChoiceMadeWhileAnotherControlHadTheFocusEndsThePopupOnce)
{
    // The window's focus was last on another control: the popup going must not
    // be taken for the user leaving it, which destroyed it a second time.
    CEdit other;
    // A second edit in the same parent, id 502, takes the focus so the popup is opened while
    // another control has it.
    ASSERT_TRUE(other.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(10, 40, 160, 62), &parent, 502));
    other.SetFocus();
    AfxPumpMessages();
    // "Cab" is preselected; row 3 of the unfiltered list is "Cab" too, so the SetItemState below
    // keeps that row.
    edit.ShowPopupList("", "Cab");
    ASSERT_NE(edit.GetPopup(), nullptr);
    CListCtrl& list = edit.GetPopup()->GetList();
    list.SetItemState(3, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    kvtest::PressKey(&list, VK_RETURN);
    ASSERT_TRUE(AfxPumpMessagesUntil([&] { return edit.GetPopup() == nullptr; }));
    AfxPumpMessages();
    ASSERT_EQ(owner.selections.size(), 1u);
    // Exactly one selection, carrying the row's text: the popup ended once.
    EXPECT_EQ(owner.selections[0].second, "Cab");
}
