// The Windows List on the demo link: twelve windows in the Window menu and in
// the dialog, Bring to Front, Close Selected with a window that refuses.
#include "app/tests/AppTestFixture.h"
#include "app/tools/QvxEditorFrame.h"
#include "app/tools/QvxEditorFrameList.h"
#include "app/tools/QvxOpenWindowsListDlg.h"
#include "app/tools/QvxTerminalDlg.h"
#include "framework/tests/SampleDriveDlg.h"
#include "platform/ui/MdiFrameWnd.h"
#include "resources/ids/OpenWindowsListIds.h"
#include "testing/WindowShot.h"

namespace {
// Each test runs on the demo link; TearDown restores the factory row that one test replaces.
class WindowsListTest : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        ASSERT_TRUE(Start());
        ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&File|&Demo"));
    }
    void TearDown() override
    {
        // Row 32848 is removed and added back with CQvxGuiCPanelDlg, which undoes the
        // CSampleDriveDlg row registered by CloseSelected.
        CWindowFactory::RemoveRow(32848);
        CWindowFactory::AddRow({32848, "CQvxGuiCPanelDlg", true, kUpdateGeneric, nullptr});
        AppFixture::TearDown();
    }
    int OpenCount() const { return static_cast<int>(Frame()->GetUpdateList()->GetCount()); }
    // The action is armed before the command is sent because the list dialog is modal: SendMessage
    // returns only after the dialog ends, and the action runs inside it.
    void RunList(std::function<void(CQvxOpenWindowsListDlg*)> act)
    {
        kvtest::OnNextModal([act](CWnd* dialog) { act(static_cast<CQvxOpenWindowsListDlg*>(dialog)); });
        Frame()->SendMessage(WM_COMMAND, 16000);
    }
};
}  // namespace

TEST_F(WindowsListTest, TwelveWindowsGiveTenMenuItemsAndTwelveRows)
{
    // Each send of the terminal command opens one more terminal, twelve in all.
    for (int i = 0; i < 12; ++i)
        Frame()->SendMessage(WM_COMMAND, 32799);
    ASSERT_EQ(12, OpenCount());
    EXPECT_EQ(1, kvtest::MenuItemState(Frame(), "&Window|&Windows..."));
    CString first;
    Frame()->GetUpdateList()->GetHead()->GetWnd()->GetWindowText(first);
    EXPECT_EQ(1, kvtest::MenuItemState(Frame(), "&Window|&1 " + first));
    int position = 0;
    for (POSITION pos = Frame()->GetUpdateList()->GetHeadPosition(); pos;) {
        CString title, item;
        Frame()->GetUpdateList()->GetNext(pos)->GetWnd()->GetWindowText(title);
        item.Format("&Window|&%d %s", ++position, title.GetString());
        // The Window menu numbers windows from 1; the first ten items are expected at state 1 and
        // items 11 and 12 at -1.
        EXPECT_EQ(position <= 10 ? 1 : -1, kvtest::MenuItemState(Frame(), item)) << item.GetString();
    }

    RunList([&](CQvxOpenWindowsListDlg* dialog) {
        EXPECT_EQ(12, dialog->GetList().GetItemCount());
        // The dialog's first row is the title of the list head, the same window as menu item 1.
        EXPECT_EQ(first, dialog->GetList().GetItemText(0, 0));
        // With no row selected, Bring to Front and Close Selected are both disabled.
        EXPECT_FALSE(dialog->GetDlgItem(IDC_OPEN_WINDOWS_TO_FRONT)->IsWindowEnabled());
        EXPECT_FALSE(dialog->GetDlgItem(IDC_OPEN_WINDOWS_CLOSE)->IsWindowEnabled());
        Screenshot(dialog, "windows-list");
        kvtest::Click(dialog->GetDlgItem(IDOK));
    });
}

TEST_F(WindowsListTest, CloseSelectedKeepsARefusingWindowDeselected)
{
    CSampleDriveDlg::Register(*Frame()->GetDlgIdMap());
    // The sample dialog gets factory row 32848, so sending that command opens it between the two
    // terminals.
    CWindowFactory::AddRow({32848, "CSampleDriveDlg", true, kUpdateGeneric, nullptr});
    Frame()->SendMessage(WM_COMMAND, 32799);
    Frame()->SendMessage(WM_COMMAND, 32848);
    Frame()->SendMessage(WM_COMMAND, 32799);
    ASSERT_EQ(3, OpenCount());
    CSampleDriveDlg* refusing = nullptr;
    for (POSITION pos = Frame()->GetUpdateList()->GetHeadPosition(); pos;)
        if (auto* sample = dynamic_cast<CSampleDriveDlg*>(Frame()->GetUpdateList()->GetNext(pos)))
            refusing = sample;
    ASSERT_NE(nullptr, refusing);
    // With unsent settings the window asks before it closes; the scripted IDNO below keeps it
    // open.
    refusing->m_unsentSettings = 1;

    RunList([&](CQvxOpenWindowsListDlg* dialog) {
        CListCtrl& list = dialog->GetList();
        ASSERT_EQ(3, list.GetItemCount());
        for (int row = 0; row < 3; ++row)
            list.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
        EXPECT_FALSE(dialog->GetDlgItem(IDC_OPEN_WINDOWS_TO_FRONT)->IsWindowEnabled()) << "two or more selected";
        // A double-click while several rows are selected leaves the dialog up.
        kvtest::DoubleClick(&list, CPoint(20, 8));
        EXPECT_TRUE(dialog->IsWindowVisible());
        // All rows are selected again before Close Selected.
        for (int row = 0; row < 3; ++row)
            list.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
        AfxQueueScriptedAnswer(IDNO);  // keep the unsent settings
        kvtest::Click(dialog->GetDlgItem(IDC_OPEN_WINDOWS_CLOSE));
        // Only the refusing window's row is left, and it is not selected.
        ASSERT_EQ(1, list.GetItemCount()) << "the refusing window stays";
        EXPECT_EQ(0, list.GetSelectedCount()) << "deselected";
        CString title;
        refusing->GetWindowText(title);
        EXPECT_EQ(title, list.GetItemText(0, 0));
        kvtest::Click(dialog->GetDlgItem(IDOK));
    });
    // After OK, only the refusing window is still in the update list.
    EXPECT_TRUE(Wait([&] { return OpenCount() == 1; }));
    // Cleared so the window can close later without asking.
    refusing->m_unsentSettings = 0;
}

TEST_F(WindowsListTest, AWindowGoneSinceTheListWasBuiltIsSkipped)
{
    Frame()->SendMessage(WM_COMMAND, 32799);
    Frame()->SendMessage(WM_COMMAND, 32799);
    RunList([&](CQvxOpenWindowsListDlg* dialog) {
        CListCtrl& list = dialog->GetList();
        ASSERT_EQ(2, list.GetItemCount());
        // The first window closes on its own (a script, the link) while the list is up.
        Frame()->GetUpdateList()->GetHead()->CloseItem(0);
        ASSERT_TRUE(Wait([&] { return OpenCount() == 1; }));
        // Row 0 still names the window that has closed; Bring to Front on it must skip that
        // window.
        list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
        kvtest::Click(dialog->GetDlgItem(IDC_OPEN_WINDOWS_TO_FRONT));
    });
    RunList([&](CQvxOpenWindowsListDlg* dialog) {
        // A list built afterwards shows only the remaining window.
        EXPECT_EQ(1, dialog->GetList().GetItemCount());
        kvtest::Click(dialog->GetDlgItem(IDOK));
    });
}

// Closing an editor rebuilds the menu bar while the list, opened from that bar's
// menu, is still up: the menu must not be freed under its own feet.
TEST_F(WindowsListTest, ClosingAnEditorFromTheListOpenedByTheMenuKeepsTheProgramRunning)
{
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&File|Editor|&New File"));
    ASSERT_EQ(1, Frame()->GetEditors().GetCount());
    bool listed = false;
    kvtest::OnNextModal([&](CWnd* window) {
        auto* dialog = static_cast<CQvxOpenWindowsListDlg*>(window);
        CListCtrl& list = dialog->GetList();
        for (int row = 0; row < list.GetItemCount(); ++row)
            list.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
        // Recorded so the wait below fails if the list came up empty.
        listed = list.GetItemCount() > 0;
        // Scripted NO answers for the prompts the close may raise.
        AfxQueueScriptedAnswer(IDNO);
        AfxQueueScriptedAnswer(IDNO);
        kvtest::Click(dialog->GetDlgItem(IDC_OPEN_WINDOWS_CLOSE));
        // The list stays up a while, as for a user, then is left with Esc.
    });
    // Keeps the modal list up for a set time before it is left, as the comment in the action
    // describes.
    kvtest::SetModalTimeout(300);
    // Opened by keys, so the list comes from the same menu bar that closing the editor rebuilds.
    ASSERT_TRUE(kvtest::ChooseMenuItemByKeys(Frame(), "&Window|&Windows..."));
    const bool closed = Wait([&] { return listed && Frame()->GetEditors().GetCount() == 0; });
    // The timeout is reset before the asserts, so a failure does not leave it set.
    kvtest::SetModalTimeout(0);
    ASSERT_TRUE(closed);
    // The Windows... item still answers after the rebuild.
    EXPECT_EQ(1, kvtest::MenuItemState(Frame(), "&Window|&Windows..."));
}

// Bring to Front on an editor row, as from the Window menu: that editor becomes the active
// child and takes the keyboard, whichever editor was active before.
TEST_F(WindowsListTest, BringToFrontMakesAnEditorTheActiveChildWithTheFocus)
{
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&File|Editor|&New File"));
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&File|Editor|&New File"));
    ASSERT_EQ(2, Frame()->GetEditors().GetCount());
    CQvxEditorFrame* first = Frame()->GetEditors().Snapshot(2).front();
    CQvxEditorFrame* second = Frame()->GetEditors().Snapshot(2).back();
    // The second editor created is the active child at the start.
    ASSERT_EQ(second, Frame()->MDIGetActive());
    const auto focused = [](CQvxEditorFrame* editor) {
        CWnd* focus = CWnd::GetFocus();
        // Focus counts when it is on the editor frame or on any of its child windows.
        return focus && (focus == editor || editor->IsChild(focus));
    };
    ASSERT_TRUE(Wait([&] { return focused(second); }));

    CString title;
    first->GetWindowText(title);
    RunList([&](CQvxOpenWindowsListDlg* dialog) {
        CListCtrl& list = dialog->GetList();
        for (int row = 0; row < list.GetItemCount(); ++row)
            if (list.GetItemText(row, 0) == title)
                list.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
        // Exactly one row must match the first editor's title, so the two editors' titles must
        // differ.
        ASSERT_EQ(1, list.GetSelectedCount());
        kvtest::Click(dialog->GetDlgItem(IDC_OPEN_WINDOWS_TO_FRONT));
    });
    EXPECT_EQ(first, Frame()->MDIGetActive());
    EXPECT_TRUE(Wait([&] { return focused(first); })) << "the editor brought to front has the keyboard";
    EXPECT_TRUE(first->IsWindowVisible());

    // The Window menu's entry does the same for the other editor (editors come first there).
    CString secondTitle;
    second->GetWindowText(secondTitle);
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&Window|&2 " + secondTitle));
    EXPECT_EQ(second, Frame()->MDIGetActive());
    // The editor chosen from the Window menu also takes the keyboard.
    EXPECT_TRUE(Wait([&] { return focused(second); }));
}
