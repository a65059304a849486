/*
 * Drives the standard controls both as a user and as the program would, and checks what they keep,
 * what they show and which notifications reach their parent. Each test builds a CHostWnd, a popup
 * top-level window that records the WM_COMMAND and WM_NOTIFY codes its children send, answers list
 * custom draw with a cell colour and keeps the last vertical scroll position. User input goes
 * through the kvtest helpers, and waiting is done by pumping messages until a condition holds.
 * Many checks rest on the program's own changes sending nothing while the user's do, and a paint
 * observer counting paints per window backs the repaint tests.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "testing/UiPrinters.h"
#include "testing/WindowPixels.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/Button.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/DC.h"
#include "platform/ui/Edit.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/Menu.h"
#include "platform/ui/PaintObserver.h"
#include "platform/ui/ProgressCtrl.h"
#include "platform/ui/RichEditCtrl.h"
#include "platform/ui/SpinButtonCtrl.h"
#include "platform/ui/Static.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/TabCtrl.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/UserInput.h"
#include "platform/ui/WinApp.h"

namespace {

// One notification as the host saw it; item and the states are filled only for LVN_ITEMCHANGED and
// LVN_BEGINDRAG, else they stay -1 and 0.
struct Note {
    UINT message;
    int id;
    UINT code;
    int item = -1;
    UINT newState = 0;
    UINT oldState = 0;
};

// A window that records every notification its children send.
class CHostWnd : public CWnd {
public:
    std::vector<Note> notes;
    // The text background handed to row 1, column 1 whenever a list asks the host during custom
    // draw.
    COLORREF cellBack = 0xFFFFFFFFu;
    int cellsDrawn = 0;  // cells a list asked the host about while painting
    // -1 until a WM_VSCROLL reaches the host.
    int vscrollPos = -1;

    CHostWnd() { CreateEx(0, nullptr, "Host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 300), nullptr, 0); }
    // The codes sent by the child with this id, in the order they came, WM_COMMAND and WM_NOTIFY
    // alike.
    std::vector<UINT> Codes(int id) const
    {
        std::vector<UINT> codes;
        for (const auto& n : notes)
            if (n.id == id)
                codes.push_back(n.code);
        return codes;
    }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        // The control id is the low word of wParam and the code the high word; the DWORD cast
        // takes the low 32 bits of a wider WPARAM first.
        notes.push_back({WM_COMMAND, LOWORD(static_cast<DWORD>(wParam)), HIWORD(static_cast<DWORD>(wParam))});
        return CWnd::OnCommand(wParam, lParam);
    }
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        // Custom draw is answered but not recorded, so painting adds no notes and the tests that
        // count notes see only real notifications.
        if (header->code == NM_CUSTOMDRAW) {
            auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(lParam);
            ++cellsDrawn;
            // dwItemSpec is the row: only row 1, sub-item 1 gets cellBack; the other cells keep
            // the list's colours.
            if (draw->nmcd.dwItemSpec == 1 && draw->iSubItem == 1)
                draw->clrTextBk = cellBack;
            return TRUE;
        }
        Note note{WM_NOTIFY, static_cast<int>(header->idFrom), header->code};
        // Only these two codes carry an NMLISTVIEW after the header, so only they are read as one.
        if (header->code == LVN_ITEMCHANGED || header->code == LVN_BEGINDRAG) {
            auto* list = reinterpret_cast<NMLISTVIEW*>(lParam);
            note.item = list->iItem;
            note.newState = list->uNewState;
            note.oldState = list->uOldState;
        }
        notes.push_back(note);
        return CWnd::OnNotify(wParam, lParam, result);
    }
    // pos is the position the up-down reports to its parent, read by the spin checks.
    void OnVScroll(UINT, UINT pos, CWnd*) { vscrollPos = static_cast<int>(pos); }
    DECLARE_MESSAGE_MAP()
};

// Routes WM_VSCROLL to OnVScroll, which the message map reaches rather than a virtual call.
BEGIN_MESSAGE_MAP(CHostWnd, CWnd)
    ON_WM_VSCROLL()
END_MESSAGE_MAP()

// A report list of two columns and two rows, "x" and "y", filling 300 x 200 of its host.
bool CreateTwoRowList(CListCtrl& list, CWnd& host, int id)
{
    if (!list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 300, 200), &host, id))
        return false;
    list.InsertColumn(0, "A", LVCFMT_LEFT, 100);
    list.InsertColumn(1, "B", LVCFMT_LEFT, 100);
    list.InsertItem(0, "x");
    list.InsertItem(1, "y");
    return true;
}
}  // namespace

TEST(ControlsTest, ComboFindsExactlySelectsAndTellsOnlyTheUsersPicks)
{
    CHostWnd host;
    CComboBox combo;
    ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, CRect(10, 10, 150, 200), &host, 40));
    EXPECT_EQ(combo.AddString("Kreln"), 0);
    EXPECT_EQ(combo.AddString("Tavro"), 1);
    EXPECT_EQ(combo.AddString("Tavro II"), 2);
    combo.SetItemData(1, 0xABCD);
    EXPECT_EQ(combo.GetCurSel(), CB_ERR) << "adding selects nothing";
    // The exact search ignores case: "tavro" finds index 1.
    EXPECT_EQ(combo.FindStringExact(-1, "tavro"), 1);
    // Starting after index 1 the search goes on to 2, wraps to 0 and reaches 1 last.
    EXPECT_EQ(combo.FindStringExact(1, "Tavro"), 1) << "the search wraps past the end";
    // An exact search refuses a prefix; the prefix search from after index 1 finds "Tavro II" at
    // 2.
    EXPECT_EQ(combo.FindStringExact(-1, "Tav"), CB_ERR);
    EXPECT_EQ(combo.FindString(1, "Tav"), 2);
    // The raw message gives the same answer; a wParam of -1 searches from the start.
    EXPECT_EQ(combo.SendMessage(CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("Kreln")), 0);
    combo.SetCurSel(1);
    EXPECT_EQ(combo.GetItemData(combo.GetCurSel()), 0xABCDu);
    EXPECT_TRUE(host.Codes(40).empty()) << "the program's own selection sends nothing";
    EXPECT_EQ(combo.SetEditSel(0, 2), CB_ERR) << "a drop-down list has no edit";
    // A user's pick may send more than one code, so the check only asks that CBN_SELCHANGE is
    // among them.
    ASSERT_TRUE(kvtest::PickItem(&combo, 2));
    EXPECT_EQ(combo.GetCurSel(), 2);
    const auto codes = host.Codes(40);
    EXPECT_NE(std::find(codes.begin(), codes.end(), CBN_SELCHANGE), codes.end());
    // -1 clears the selection and with it the text the list shows.
    combo.SetCurSel(-1);
    CString text;
    combo.GetWindowText(text);
    EXPECT_EQ(text, "");
}

TEST(ControlsTest, EditableComboTakesTypingAndEditSelection)
{
    CHostWnd host;
    CComboBox combo;
    ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWN, CRect(10, 10, 150, 200), &host, 41));
    combo.AddString("100");
    kvtest::TypeText(&combo, "250");
    CString text;
    combo.GetWindowText(text);
    EXPECT_EQ(text, "250");
    EXPECT_TRUE(combo.SetEditSel(1, 3));
    // GetEditSel packs the start in the low word and the end in the high word: 1 and 3.
    EXPECT_EQ(combo.GetEditSel(), MAKELONG(1, 3));
    const auto codes = host.Codes(41);
    // One CBN_EDITCHANGE per typed character: three for "250".
    EXPECT_EQ(std::count(codes.begin(), codes.end(), CBN_EDITCHANGE), 3);
}

TEST(ControlsTest, EditNotifiesChangesAndFollowsItsStyles)
{
    CHostWnd host;
    CEdit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | ES_UPPERCASE, CRect(10, 10, 150, 30), &host, 50));
    kvtest::TypeText(&edit, "ab");
    CString text;
    edit.GetWindowText(text);
    EXPECT_EQ(text, "AB");
    edit.SetSel(0, 1);
    edit.ReplaceSel("X");
    edit.GetWindowText(text);
    EXPECT_EQ(text, "XB");
    const auto codes = host.Codes(50);
    // At least one EN_CHANGE per typed key plus one for the replacement; more are allowed.
    EXPECT_GE(std::count(codes.begin(), codes.end(), EN_CHANGE), 3);
    edit.SetReadOnly(TRUE);
    kvtest::TypeText(&edit, "zz");
    edit.GetWindowText(text);
    EXPECT_EQ(text, "XB") << "a read-only edit takes no typing";
    // A text set wider than the box shows from its start (an address reads from "https").
    edit.SetWindowText("https://cloud.example.com/a/long/path/to/the/settings/of/this/account");
    // GetSel packs start and end; 0 is a caret at the start with nothing selected, so the view
    // begins at the text's first character.
    EXPECT_EQ(edit.GetSel(), 0u);

    CEdit lines;
    ASSERT_TRUE(lines.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE, CRect(10, 40, 150, 100), &host, 51));
    lines.SetWindowText("one\r\ntwo");
    lines.GetWindowText(text);
    EXPECT_EQ(text, "one\r\ntwo");
    EXPECT_EQ(lines.GetLineCount(), 2);
    lines.SetSel(5, 8);  // "two", counting the line end as two characters
    lines.ReplaceSel("2");
    lines.GetWindowText(text);
    EXPECT_EQ(text, "one\r\n2");
}

TEST(ControlsTest, ListViewKeepsRowsDataStatesAndChecks)
{
    CHostWnd host;
    CListCtrl list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 300, 200), &host, 60));
    list.SetExtendedStyle(LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    EXPECT_EQ(list.InsertColumn(0, "Name", LVCFMT_LEFT, 100), 0);
    EXPECT_EQ(list.InsertColumn(1, "Value", LVCFMT_RIGHT, 80), 1);
    EXPECT_EQ(list.GetHeaderCtrl()->GetItemCount(), 2);
    for (int i = 0; i < 3; ++i) {
        CString name;
        name.Format("row%d", i);
        EXPECT_EQ(list.InsertItem(i, name), i);
        list.SetItemText(i, 1, "0");
        list.SetItemData(i, static_cast<DWORD_PTR>(100 + i));
    }
    // Inserting a column at 1 pushes the old column 1 to index 2 in every row; the new column's
    // cells start empty.
    EXPECT_EQ(list.InsertColumn(1, "Unit", LVCFMT_LEFT, 40), 1);
    EXPECT_EQ(list.GetItemText(2, 0), "row2");
    EXPECT_EQ(list.GetItemText(2, 2), "0") << "cells move right with an inserted column";
    EXPECT_EQ(list.GetItemText(2, 1), "");
    // Deleting the inserted column brings the old cells back to index 1.
    list.DeleteColumn(1);
    EXPECT_EQ(list.GetItemText(2, 1), "0");

    host.notes.clear();
    list.SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 1);
    EXPECT_EQ(list.GetItemState(1, LVIS_FOCUSED), LVIS_FOCUSED);
    POSITION pos = list.GetFirstSelectedItemPosition();
    EXPECT_EQ(list.GetNextSelectedItem(pos), 1);
    // With one selected row the position runs out right after it.
    EXPECT_EQ(pos, nullptr);
    ASSERT_FALSE(host.notes.empty());
    EXPECT_EQ(host.notes.back().code, LVN_ITEMCHANGED);
    EXPECT_EQ(host.notes.back().item, 1);
    EXPECT_EQ(host.notes.back().newState & LVIS_SELECTED, LVIS_SELECTED);

    host.notes.clear();
    // SetCheck changes the state image from index 1, unchecked, to 2, checked, and sends exactly
    // one LVN_ITEMCHANGED carrying both masks.
    list.SetCheck(2, TRUE);
    EXPECT_TRUE(list.GetCheck(2));
    EXPECT_FALSE(list.GetCheck(0));
    ASSERT_EQ(host.notes.size(), 1u);
    EXPECT_EQ(host.notes[0].newState, INDEXTOSTATEIMAGEMASK(2));
    EXPECT_EQ(host.notes[0].oldState, INDEXTOSTATEIMAGEMASK(1));

    // The compare function gets each row's item data; b - a sorts descending, so 102, 101, 100.
    list.SortItems([](LPARAM a, LPARAM b, LPARAM) { return static_cast<int>(b - a); }, 0);
    EXPECT_EQ(list.GetItemData(0), 102u);
    EXPECT_EQ(list.GetItemText(0, 0), "row2");
    EXPECT_TRUE(list.GetCheck(0)) << "a row keeps its check when sorted";

    EXPECT_TRUE(list.DeleteItem(0));
    EXPECT_EQ(list.GetItemCount(), 2);
    list.DeleteAllItems();
    EXPECT_EQ(list.GetItemCount(), 0);
}

// A sort moves whole rows: rows with equal keys keep their order, and the selected and focused
// rows are still selected and focused where they land. Nothing changed for the user, so the
// parent is told of nothing.
TEST(ControlsTest, ListSortKeepsEqualRowsInOrderAndTheSelectionWithItsRows)
{
    CHostWnd host;
    CListCtrl list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 300, 200), &host, 63));
    list.InsertColumn(0, "Name", LVCFMT_LEFT, 100);
    // Each row's data is key * 10 + its first index, so the sort key is data / 10. Trace: key 0
    // gives r3; key 1 gives r1, r4; key 2 gives r0, r2, r5, each in insertion order.
    const int keys[] = {2, 1, 2, 0, 1, 2};
    for (int i = 0; i < 6; ++i) {
        CString name;
        name.Format("r%d", i);
        list.InsertItem(i, name);
        list.SetItemData(i, static_cast<DWORD_PTR>(keys[i] * 10 + i));
    }
    // r0 and r4 are selected and r4 focused; after the sort they sit at 3 and 2.
    list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    list.SetItemState(4, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    host.notes.clear();
    ASSERT_TRUE(list.SortItems([](LPARAM a, LPARAM b, LPARAM) { return static_cast<int>(a / 10 - b / 10); }, 0));

    std::vector<CString> order;
    for (int i = 0; i < list.GetItemCount(); ++i)
        order.push_back(list.GetItemText(i, 0));
    EXPECT_EQ(order, (std::vector<CString>{"r3", "r1", "r4", "r0", "r2", "r5"}));
    std::vector<int> selected;
    for (POSITION pos = list.GetFirstSelectedItemPosition(); pos;)
        selected.push_back(list.GetNextSelectedItem(pos));
    EXPECT_EQ(selected, (std::vector<int>{2, 3})) << "r4 and r0";
    EXPECT_EQ(list.GetNextItem(-1, LVNI_FOCUSED), 2) << "r4";
    EXPECT_TRUE(host.notes.empty());
}

// Check boxes turned on for a list that already has rows give every row an unchecked box, as
// the rows inserted after get; nothing was checked, so the parent is told of nothing.
TEST(ControlsTest, CheckBoxesTurnedOnLateGiveEveryRowAnUncheckedBox)
{
    CHostWnd host;
    CListCtrl list;
    ASSERT_TRUE(CreateTwoRowList(list, host, 65));
    // Before LVS_EX_CHECKBOXES a row has no state image at all.
    EXPECT_EQ(list.GetItemState(0, LVIS_STATEIMAGEMASK), 0u) << "no box yet";
    host.notes.clear();
    list.SetExtendedStyle(LVS_EX_CHECKBOXES);
    // A row added after the style change gets the same unchecked box as the earlier rows.
    list.InsertItem(2, "z");
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(list.GetItemState(row, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(1)) << "row " << row;
    EXPECT_TRUE(host.notes.empty());
    list.SetCheck(0, TRUE);
    EXPECT_TRUE(list.GetCheck(0));
    EXPECT_FALSE(list.GetCheck(2));
    ASSERT_EQ(host.notes.size(), 1u);
    EXPECT_EQ(host.notes[0].item, 0);
}

TEST(ControlsTest, ListViewCellColoursComeFromTheParent)
{
    CHostWnd host;
    host.cellBack = RGB(255, 0, 0);
    CListCtrl list;
    ASSERT_TRUE(CreateTwoRowList(list, host, 61));
    CRect cell;
    ASSERT_TRUE(list.GetSubItemRect(1, 1, LVIR_BOUNDS, cell));
    CBitmap image;
    ASSERT_TRUE(image.CreateCompatibleBitmap(nullptr, 300, 200));
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    dc.SelectObject(&image);
    ASSERT_TRUE(list.PrintWindow(&dc, PW_CLIENTONLY));
    dc.SelectObject(static_cast<CBitmap*>(nullptr));
    // Three pixels in from the right edge of row 1, column 1, away from its text, the host's red
    // shows; the same spot in row 0 keeps the list's colour.
    EXPECT_EQ(image.GetPixel(cell.right - 3, cell.CenterPoint().y), RGB(255, 0, 0));
    ASSERT_TRUE(list.GetSubItemRect(0, 1, LVIR_BOUNDS, cell));
    EXPECT_NE(image.GetPixel(cell.right - 3, cell.CenterPoint().y), RGB(255, 0, 0));
}

// Pressing a row and moving the mouse past the drag distance is a drag start the parent
// hears once, with the pressed row; the rows between are not swept into the selection.
TEST(ControlsTest, ListTellsADragStartFromAPressedRowAndShowsADropMark)
{
    CHostWnd host;
    CListCtrl list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 300, 200), &host, 63));
    list.InsertColumn(0, "A", LVCFMT_LEFT, 100);
    list.InsertColumn(1, "B", LVCFMT_LEFT, 100);
    for (const char* text : {"x", "y", "z"})
        list.InsertItem(list.GetItemCount(), text);
    CRect first, last;
    ASSERT_TRUE(list.GetItemRect(0, &first, LVIR_BOUNDS));
    ASSERT_TRUE(list.GetItemRect(2, &last, LVIR_BOUNDS));
    auto dragStarts = [&] {
        std::vector<int> rows;
        for (const Note& n : host.notes)
            if (n.code == LVN_BEGINDRAG)
                rows.push_back(n.item);
        return rows;
    };
    const CPoint press(40, first.CenterPoint().y);
    kvtest::MouseDown(&list, press);
    // A one-pixel move with the button held stays within the drag distance.
    kvtest::MouseMove(&list, press + CPoint(1, 1), true);
    EXPECT_TRUE(dragStarts().empty()) << "within the drag distance";
    // Moving to the last row passes the drag distance: one LVN_BEGINDRAG for row 0, and the
    // further move does not send another.
    kvtest::MouseMove(&list, CPoint(40, last.CenterPoint().y), true);
    kvtest::MouseMove(&list, CPoint(45, last.CenterPoint().y), true);
    kvtest::MouseUp(&list, CPoint(45, last.CenterPoint().y));
    EXPECT_EQ(std::vector<int>{0}, dragStarts());
    EXPECT_EQ(1, list.GetSelectedCount());
    EXPECT_FALSE(list.GetItemState(2, LVIS_SELECTED)) << "no sweep over the rows";

    kvtest::MouseMove(&list, CPoint(40, first.CenterPoint().y), false);
    EXPECT_EQ(std::vector<int>{0}, dragStarts()) << "a move without the button starts nothing";

    // A press on one row of several selected keeps them for a drag; a click without one selects it alone.
    list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    // The press keeps both selected rows; the release without a drag leaves row 0 selected alone.
    kvtest::MouseDown(&list, press);
    EXPECT_EQ(2, list.GetSelectedCount());
    kvtest::MouseUp(&list, press);
    EXPECT_EQ(1, list.GetSelectedCount());
    EXPECT_TRUE(list.GetItemState(0, LVIS_SELECTED));

    // The drop mark is a state of its own, drawn apart from the selection.
    ASSERT_TRUE(list.SetItemState(1, LVIS_DROPHILITED, LVIS_DROPHILITED));
    EXPECT_EQ(LVIS_DROPHILITED, list.GetItemState(1, LVIS_DROPHILITED | LVIS_SELECTED));
    CRect marked, plain;
    list.GetItemRect(1, &marked, LVIR_BOUNDS);
    list.GetItemRect(2, &plain, LVIR_BOUNDS);
    CBitmap image;
    Render(list, image);
    const int x = marked.left + 150;
    // 150 pixels in, in column B, the marked row's top edge must differ from a plain row's
    // background just below its top.
    EXPECT_FALSE(Near(image.GetPixel(x, marked.top), image.GetPixel(x, plain.top + 1), 40)) << "the mark's edge";
    // A mask with a zero state clears only the drop mark.
    list.SetItemState(1, 0, LVIS_DROPHILITED);
    EXPECT_EQ(0u, list.GetItemState(1, LVIS_DROPHILITED));
}

// A list whose cell colours changed is invalidated: its rows are drawn again,
// so the new colours show without waiting for something else to repaint it.
TEST(ControlsTest, AnInvalidatedListRedrawsItsCells)
{
    CHostWnd host;
    CListCtrl list;
    ASSERT_TRUE(CreateTwoRowList(list, host, 62));
    ASSERT_TRUE(AfxPumpMessagesUntil([&] { return host.cellsDrawn > 0; })) << "shown, the cells are drawn";
    // The paints of showing the window may come in more than one pass: let them end.
    for (int drawn = -1; drawn != host.cellsDrawn;) {
        drawn = host.cellsDrawn;
        // A predicate that never holds makes this pump for the given time; the loop ends when a
        // whole pass adds no drawn cells.
        AfxPumpMessagesUntil([] { return false; }, 200);
    }
    host.cellsDrawn = 0;
    host.cellBack = RGB(0, 0, 255);
    // Invalidating the whole list must bring custom draw back within three seconds.
    list.Invalidate();
    EXPECT_TRUE(AfxPumpMessagesUntil([&] { return host.cellsDrawn > 0; }, 3000)) << "Invalidate";
    host.cellsDrawn = 0;
    CRect cell;
    ASSERT_TRUE(list.GetSubItemRect(1, 1, LVIR_BOUNDS, cell));
    // Invalidating one cell's rectangle must do the same.
    list.InvalidateRect(&cell);
    EXPECT_TRUE(AfxPumpMessagesUntil([&] { return host.cellsDrawn > 0; }, 3000)) << "InvalidateRect";
}

TEST(ControlsTest, ListBoxProgressTabAndSpin)
{
    CHostWnd host;
    CListBox box;
    // LBS_SORT places "a" before "b" whatever the order they were added in.
    ASSERT_TRUE(box.Create(WS_CHILD | WS_VISIBLE | LBS_SORT | LBS_NOTIFY, CRect(0, 0, 100, 100), &host, 70));
    box.AddString("b");
    box.AddString("a");
    CString text;
    box.GetText(0, text);
    EXPECT_EQ(text, "a");
    box.SetCurSel(1);
    EXPECT_TRUE(host.Codes(70).empty());
    // The user's pick sends exactly one LBN_SELCHANGE, where the program's SetCurSel above sent
    // none.
    kvtest::PickItem(&box, 0);
    EXPECT_EQ(box.GetCurSel(), 0);
    EXPECT_EQ(host.Codes(70), std::vector<UINT>{LBN_SELCHANGE});

    CProgressCtrl bar;
    ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE, CRect(0, 110, 100, 120), &host, 71));
    bar.SetRange(0, 100);
    // A position past the range is clamped to its top, 100.
    bar.SetPos(150);
    EXPECT_EQ(bar.GetPos(), 100);

    CTabCtrl tabs;
    ASSERT_TRUE(tabs.Create(WS_CHILD | WS_VISIBLE, CRect(0, 130, 200, 150), &host, 72));
    tabs.InsertItem(0, "Motor");
    tabs.InsertItem(1, "Feedback");
    tabs.SetCurSel(1);
    EXPECT_TRUE(host.Codes(72).empty());
    kvtest::PickItem(&tabs, 0);
    EXPECT_EQ(host.Codes(72), std::vector<UINT>{TCN_SELCHANGE});

    CEdit buddy;
    ASSERT_TRUE(buddy.Create(WS_CHILD | WS_VISIBLE, CRect(0, 160, 60, 180), &host, 73));
    CSpinButtonCtrl spin;
    // UDS_SETBUDDYINT writes each position into the buddy's text, so SetPos(2) shows "2".
    ASSERT_TRUE(spin.Create(WS_CHILD | WS_VISIBLE | UDS_SETBUDDYINT, CRect(60, 160, 76, 180), &host, 74));
    spin.SetBuddy(&buddy);
    spin.SetRange(0, 3);
    spin.SetPos(2);
    buddy.GetWindowText(text);
    EXPECT_EQ(text, "2");
    kvtest::ClickAt(&spin, CPoint(8, 3));  // upper half: up
    // From 2 the first click goes to 3 and the second is clamped there; the parent's WM_VSCROLL
    // reports 3.
    kvtest::ClickAt(&spin, CPoint(8, 3));
    EXPECT_EQ(spin.GetPos(), 3) << "stops at the top of its range";
    EXPECT_EQ(host.vscrollPos, 3);
    kvtest::PressKey(&buddy, VK_DOWN);
    EXPECT_EQ(spin.GetPos(), 3) << "without UDS_ARROWKEYS the buddy's arrow keys are its own";
    CSpinButtonCtrl keyed;
    // A second up-down with UDS_ARROWKEYS takes the same buddy; each Down there steps it one lower
    // and each Up one higher.
    ASSERT_TRUE(keyed.Create(WS_CHILD | WS_VISIBLE | UDS_SETBUDDYINT | UDS_ARROWKEYS, CRect(60, 160, 76, 180), &host, 75));
    keyed.SetRange(0, 3);
    keyed.SetBuddy(&buddy);
    kvtest::PressKey(&buddy, VK_DOWN);
    kvtest::PressKey(&buddy, VK_DOWN);
    EXPECT_EQ(keyed.GetPos(), 1) << "Down in the buddy steps as the lower arrow";
    kvtest::PressKey(&buddy, VK_UP);
    EXPECT_EQ(keyed.GetPos(), 2);
}

TEST(ControlsTest, RichEditKeepsProtectedTextFromTheUser)
{
    CHostWnd host;
    CRichEditCtrl rich;
    ASSERT_TRUE(rich.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 100), &host, 80));
    CHARFORMAT format{};
    format.cbSize = sizeof format;
    // The prompt is inserted protected and in blue.
    format.dwMask = CFM_PROTECTED | CFM_COLOR;
    format.dwEffects = CFE_PROTECTED;
    format.crTextColor = RGB(0, 0, 255);
    // -1, -1 puts the caret at the end with nothing selected, so the format applies to the text
    // inserted next.
    rich.SetSel(-1, -1);
    rich.SetSelectionCharFormat(format);
    rich.ReplaceSel("> ");
    kvtest::TypeText(&rich, "go");
    // Three backspaces: two erase "go", the third would reach the protected prompt and is refused.
    kvtest::PressKey(&rich, VK_BACK);
    kvtest::PressKey(&rich, VK_BACK);
    kvtest::PressKey(&rich, VK_BACK);
    CString text;
    rich.GetWindowText(text);
    EXPECT_EQ(text, "> ") << "backspace stops at the protected prompt";
    rich.SetSel(0, 1);
    rich.ReplaceSel("#");  // the program may change it
    rich.GetWindowText(text);
    EXPECT_EQ(text, "# ");
}

TEST(ControlsTest, PopupMenuToolbarAndStatusBar)
{
    CHostWnd host;
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    menu.AppendMenu(MF_STRING, 501, "Copy");
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(MF_STRING | MF_GRAYED, 502, "Paste");
    EXPECT_EQ(menu.GetMenuItemCount(), 3);
    EXPECT_EQ(menu.GetMenuState(502, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);
    // The popup takes the queued choice; with TPM_RETURNCMD it returns 501 and the host is not
    // told.
    kvtest::QueuePopupMenuChoice(501);
    EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, 10, 10, &host), 501);
    kvtest::QueuePopupMenuChoice(501);
    // Without TPM_RETURNCMD the choice reaches the host as WM_COMMAND 501, which the pump waits
    // for.
    menu.TrackPopupMenu(0, 10, 10, &host);
    ASSERT_TRUE(AfxPumpMessagesUntil([&] { return !host.Codes(501).empty(); }));

    CToolBar bar;
    ASSERT_TRUE(bar.Create(&host));
    const UINT ids[] = {601, ID_SEPARATOR, 602};
    const char* captions[] = {"Run", "", "Stop"};
    bar.SetButtons(ids, captions, 3);
    // Slot 1 becomes a 120-pixel separator with id 650, and the combo is created in its rectangle
    // as a child of the bar.
    bar.SetButtonInfo(1, 650, TBBS_SEPARATOR, 120);
    CRect slot;
    bar.GetItemRect(1, &slot);
    EXPECT_EQ(slot.Width(), 120) << "room for an embedded combo";
    CComboBox embedded;
    ASSERT_TRUE(embedded.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, slot, &bar, 650));
    EXPECT_EQ(embedded.GetParent(), &bar);

    CStatusBar status;
    ASSERT_TRUE(status.Create(&host));
    const UINT panes[] = {0, 701};
    status.SetIndicators(panes, 2);
    // The second pane's id 701 maps to index 1.
    status.SetPaneText(status.CommandToIndex(701), "Connected");
    EXPECT_EQ(status.GetPaneText(1), "Connected");
}

TEST(ControlsTest, FileDialogFiltersAndScriptedAnswers)
{
    // A name that shows its patterns already is not followed by them a second time.
    EXPECT_EQ(CFileDialog::TranslateFilter("PNG Image File (*.png)|*.png||"), "PNG Image File (*.png)");
    // Pairs are "name|patterns"; semicolons in patterns become spaces, and a name already ending
    // in that exact bracket is left alone.
    EXPECT_EQ(CFileDialog::TranslateFilter("Logs (*.txt *.log)|*.txt;*.log||"), "Logs (*.txt *.log)");
    // "(*.txt;*.log)" differs from the space form "(*.txt *.log)", so the patterns are appended.
    EXPECT_EQ(CFileDialog::TranslateFilter("Logs (*.txt;*.log)|*.txt;*.log||"), "Logs (*.txt;*.log) (*.txt *.log)");
    EXPECT_EQ(CFileDialog::TranslateFilter("Backup (old)|*.bk||"), "Backup (old) (*.bk)");
    // Several pairs are joined by ";;".
    EXPECT_EQ(CFileDialog::TranslateFilter("Tables|*.tbl;*.csv|All files|*.*||"), "Tables (*.tbl *.csv);;All files (*.*)");
    EXPECT_EQ(CFileDialog::TranslateFilter(""), "");
    // The queued path answers the next dialog; the name, extension and title are split from it.
    kvtest::QueueFileDialogAnswer("/tmp/out/axis.png");
    CFileDialog save(FALSE, "png", nullptr, OFN_HIDEREADONLY, "PNG|*.png||");
    ASSERT_EQ(save.DoModal(), IDOK);
    EXPECT_EQ(save.GetPathName(), "/tmp/out/axis.png");
    EXPECT_EQ(save.GetFileName(), "axis.png");
    EXPECT_EQ(save.GetFileExt(), "png");
    EXPECT_EQ(save.GetFileTitle(), "axis");
    // An empty answer makes DoModal return IDCANCEL.
    kvtest::QueueFileDialogAnswer("");
    EXPECT_EQ(save.DoModal(), IDCANCEL);
}

// A name typed with accented letters reads back in the UTF-8 the file system holds,
// from an edit and from a file dialog alike, whatever range its letters lie in.
TEST(ControlsTest, TypedNamesReadBackAsUtf8)
{
    CHostWnd host;
    CEdit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 250, 30), &host, 50));
    // Each name holds non-ASCII bytes; the bytes typed must come back unchanged from the edit and
    // through a file dialog.
    for (const char* name : {"L\xC3\xA4ufe", "Stra\xC3\x9F" "e \xC3\xA9t\xC3\xA9", "\xE2\x82\xAC und \xC3\xB6"}) {
        SCOPED_TRACE(name);
        edit.SetWindowText("");
        kvtest::TypeText(&edit, name);
        CString text;
        edit.GetWindowText(text);
        EXPECT_EQ(text, name);
        const CString path = CString("/tmp/") + name + ".kvl";
        kvtest::QueueFileDialogAnswer(path);
        CFileDialog save(FALSE, "kvl", nullptr, 0, "Layouts|*.kvl||");
        ASSERT_EQ(save.DoModal(), IDOK);
        EXPECT_EQ(save.GetPathName(), path);
    }
}

TEST(ControlsTest, ClipboardKeepsItsOwnCopyOfAnImage)
{
    CHostWnd host;
    {
        CBitmap bitmap;
        ASSERT_TRUE(bitmap.CreateCompatibleBitmap(nullptr, 4, 3));
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        dc.SelectObject(&bitmap);
        dc.FillSolidRect(CRect(0, 0, 4, 3), RGB(10, 20, 30));
        dc.SelectObject(static_cast<CBitmap*>(nullptr));
        ASSERT_TRUE(OpenClipboard(&host));
        // While the clipboard is open, a second open is refused, even by the same window.
        EXPECT_FALSE(OpenClipboard(&host)) << "one opener at a time";
        EmptyClipboard();
        EXPECT_TRUE(SetClipboardImage(bitmap));
        CloseClipboard();
        bitmap.DeleteObject();
    }
    CBitmap back;
    ASSERT_TRUE(GetClipboardImage(back));
    EXPECT_EQ(back.GetBitmapDimension(), CSize(4, 3));
    EXPECT_EQ(back.GetPixel(2, 1), RGB(10, 20, 30));
    // Makes exactly the next open fail; the one after it succeeds.
    kvtest::FailNextClipboardOpen();
    EXPECT_FALSE(OpenClipboard(&host));
    EXPECT_TRUE(OpenClipboard(&host));
    CloseClipboard();
}

namespace {
// A grid that opens its own editor on a click instead of selecting, and forces report view.
class CGrid : public CListCtrl {
public:
    int clickedRow = -2;
    int clickedColumn = -2;

protected:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override
    {
        // Drops LVS_SINGLESEL and forces report view with LVS_SHOWSELALWAYS whatever the caller
        // asked for; returning TRUE lets creation go on.
        cs.style = (cs.style & ~LVS_SINGLESEL) | LVS_REPORT | LVS_SHOWSELALWAYS;
        return TRUE;
    }
    // Handles the press itself without calling the base, so the list never selects on it; point is
    // in the list's client coordinates.
    void OnLButtonDown(UINT, CPoint point)
    {
        LVHITTESTINFO hit{};
        hit.pt = point;
        SubItemHitTest(&hit);
        clickedRow = hit.iItem;
        clickedColumn = hit.iSubItem;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CGrid, CListCtrl)
    ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()
}  // namespace

TEST(ControlsTest, ClicksOnListRowsReachTheListsOwnHandlerInItsCoordinates)
{
    CHostWnd host;
    CGrid grid;
    ASSERT_TRUE(grid.Create(WS_CHILD | WS_VISIBLE | LVS_SINGLESEL, CRect(0, 0, 300, 200), &host, 62));
    EXPECT_EQ(grid.GetStyle() & (LVS_SHOWSELALWAYS | LVS_SINGLESEL), LVS_SHOWSELALWAYS) << "the style it forced";
    grid.InsertColumn(0, "Name", LVCFMT_LEFT, 100);
    grid.InsertColumn(1, "Value", LVCFMT_LEFT, 100);
    for (int i = 0; i < 3; ++i)
        grid.InsertItem(i, "row");
    CRect cell;
    ASSERT_TRUE(grid.GetSubItemRect(2, 1, LVIR_BOUNDS, cell));
    kvtest::ClickAt(&grid, cell.CenterPoint());
    EXPECT_EQ(grid.clickedRow, 2);
    EXPECT_EQ(grid.clickedColumn, 1);
    EXPECT_EQ(grid.GetSelectedCount(), 0) << "the handler kept the click from selecting";
}

namespace {
// Paints per window, counted by the observer; each phase clears it before counting.
std::map<CWnd*, int> g_paints;
void CountPaint(CWnd* wnd) { ++g_paints[wnd]; }
}  // namespace

// A benchmark times a message with the repaints it causes: flushing paints
// the marked windows at once and runs nothing else that waits in the queue.
TEST(ControlsTest, FlushingPaintsPaintsTheMarkedWindowsAndNothingElse)
{
    CHostWnd host;
    CStatic label;
    ASSERT_TRUE(label.Create("1", WS_CHILD | WS_VISIBLE, CRect(10, 10, 110, 30), &host, 90));
    // AfxSetPaintObserver returns the observer it replaces, put back at the end.
    const PaintObserver previous = AfxSetPaintObserver(&CountPaint);
    ASSERT_TRUE(AfxPumpMessagesUntil([&] { return g_paints[&label] > 0; }));
    AfxPumpMessages();
    g_paints.clear();
    // The posted WM_COMMAND 77 waits in the queue while the label's text change marks it for
    // painting.
    host.PostMessage(WM_COMMAND, MAKEWPARAM(77, 0));
    label.SetWindowText("2");
    // The flush paints the label once and leaves the command waiting; a second flush finds nothing
    // to paint.
    AfxFlushPaints();
    EXPECT_EQ(g_paints[&label], 1);
    EXPECT_TRUE(host.Codes(77).empty()) << "only the paints ran";
    AfxFlushPaints();
    EXPECT_EQ(g_paints[&label], 1) << "nothing was left to paint";
    AfxSetPaintObserver(previous);
    AfxPumpMessages();
    // Once pumped, the waiting command arrives exactly once.
    EXPECT_EQ(host.Codes(77).size(), 1u);
}

// Windows refresh their fields with what they already show many times a
// second: that must not repaint them, while a real change still does.
TEST(ControlsTest, SettingTheTextAControlShowsDoesNotRepaintIt)
{
    CHostWnd host;
    CStatic label;
    CEdit edit;
    CButton button;
    CStatic sentinel;
    ASSERT_TRUE(label.Create("12.50", WS_CHILD | WS_VISIBLE, CRect(10, 10, 110, 30), &host, 90));
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, CRect(10, 40, 110, 60), &host, 91));
    ASSERT_TRUE(button.Create("Enable", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(10, 70, 110, 90), &host, 92));
    ASSERT_TRUE(sentinel.Create("0", WS_CHILD | WS_VISIBLE, CRect(10, 100, 110, 120), &host, 93));
    // The edit shows "-3" before counting starts, so the same text set later is no change.
    edit.SetWindowText("-3");
    const PaintObserver previous = AfxSetPaintObserver(&CountPaint);
    g_paints.clear();
    CWnd* controls[] = {&label, &edit, &button};
    ASSERT_TRUE(AfxPumpMessagesUntil([&] {
        for (CWnd* c : controls)
            if (g_paints[c] == 0)
                return false;
        return g_paints[&sentinel] > 0;
    }));

    // Paints of showing the window may come in more than one pass: let them end.
    int sentinelValue = 0;
    // Sets a number the sentinel has never shown, so it always repaints, and waits for that paint
    // as the sign that a paint pass ran.
    auto paintSentinel = [&] {
        CString next;
        next.Format("%d", ++sentinelValue);
        g_paints[&sentinel] = 0;
        sentinel.SetWindowText(next);
        return AfxPumpMessagesUntil([&] { return g_paints[&sentinel] > 0; });
    };
    auto othersPainted = [&] {
        int n = 0;
        for (CWnd* c : controls)
            n += g_paints[c];
        return n;
    };
    // Up to ten passes, until one paints none of the three controls and the paints of showing have
    // ended.
    for (int pass = 0; pass < 10; ++pass) {
        g_paints.clear();
        ASSERT_TRUE(paintSentinel());
        if (othersPainted() == 0)
            break;
    }

    g_paints.clear();
    // Marked as modified, so setting the same text must still clear the mark, checked below.
    edit.SetModify(TRUE);
    // Each control gets exactly the text it already shows.
    label.SetWindowText("12.50");
    edit.SetWindowText("-3");
    button.SetWindowText("Enable");
    // One paint pass serves every dirty control: once the sentinel's change
    // is on screen, any control marked dirty above has been painted too.
    ASSERT_TRUE(paintSentinel());
    for (CWnd* c : controls)
        EXPECT_EQ(g_paints[c], 0) << "control " << c->GetDlgCtrlID();
    EXPECT_FALSE(edit.GetModify()) << "setting the text clears the mark of a change, as ever";

    g_paints.clear();
    // Real changes, each of which must repaint its control.
    label.SetWindowText("12.75");
    edit.SetWindowText("-4");
    button.SetWindowText("Disable");
    ASSERT_TRUE(AfxPumpMessagesUntil([&] {
        for (CWnd* c : controls)
            if (g_paints[c] == 0)
                return false;
        return true;
    }));
    CString text;
    label.GetWindowText(text);
    EXPECT_EQ(text, "12.75");
    AfxSetPaintObserver(previous);
}
