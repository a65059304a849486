/*
 * Tests CReportCtrl, a report-view list that edits cells in place and keeps a per-row record
 * (REPORTITEMDATA) with the owner's value and per-cell colours. It also manages check boxes by
 * check style and sorts columns by the kind of value they hold. CReportSortOrder, which picks that
 * kind and compares cells, is tested on its own, and so is the CTestReportCtrl demo dialog. The
 * ReportTest fixture builds a three-column, five-row report under a recording parent whose
 * messages the tests compare, with CTracedReport recording each end of an edit and able to refuse
 * a column. Other tests build their own report, some under a parent that counts LVN_ITEMCHANGED,
 * and check states, colours and pixels after sorts, moves and fills.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include <algorithm>
#include <vector>

#include "ControlsTestKit.h"
#include "controls/ReportCtrl.h"
#include "controls/ReportSortOrder.h"
#include "controls/TestReportCtrl.h"
#include "platform/core/Rand.h"
#include "testing/ListCellText.h"
#include "testing/UiPrinters.h"
#include "testing/WindowShot.h"

using namespace kvcontrolstest;

namespace {

// One OnEndEdit call: the cell, the text the editor held and whether the control counted it as a
// change.
struct EndEditCall {
    int row, column;
    CString text;
    BOOL changed;
};

// CReportCtrl with its two edit hooks overridden: CanEditSubItem refuses only refusedColumn, -1 by
// default so every column is allowed, and OnEndEdit appends every call, committed or cancelled, to
// ends.
class CTracedReport : public CReportCtrl {
public:
    std::vector<EndEditCall> ends;
    int refusedColumn = -1;
    BOOL CanEditSubItem(int, int column) override { return column != refusedColumn; }
    void OnEndEdit(int row, int column, CString text, BOOL changed) override
    {
        ends.push_back({row, column, text, changed});
    }
};

class ReportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // 2268 is the control id; the rectangle makes the report 400 by 300 pixels in the parent's
        // client area.
        ASSERT_TRUE(report.CreateReport(&parent, 2268, CRect(5, 5, 405, 305)));
        report.InsertColumn(0, "Name", LVCFMT_LEFT, 120);
        report.InsertColumn(1, "Value", LVCFMT_RIGHT, 90);
        report.InsertColumn(2, "Unit", LVCFMT_LEFT, 80);
        for (int row = 0; row < 5; ++row) {
            CString name;
            name.Format("Row %d", row);
            report.InsertItem(row, name);
            // Column 1 holds row * 10 as text, so row 2 reads "20", as the edit test expects.
            report.SetItemInt(row, 1, row * 10);
            report.SetItemText(row, 2, "mm");
        }
        // Set so that clicks can open the cell editor in the tests below.
        report.m_bEditable = TRUE;
        AfxPumpMessages();
    }

    // A first click selects the row, a second opens the editor on the cell.
    void OpenEditor(int row, int column)
    {
        // A click on an unselected row only selects it, so a second click opens the editor; the
        // second click is skipped when the first already opened it because the row was selected
        // before.
        kvtest::ClickAt(&report, CellCentre(report, row, column));
        if (!report.IsEditing())
            kvtest::ClickAt(&report, CellCentre(report, row, column));
        ASSERT_TRUE(report.IsEditing());
        ASSERT_EQ(report.GetEditRow(), row);
        ASSERT_EQ(report.GetEditColumn(), column);
    }

    // Finds a row's check box by hit testing: it walks each x across column 0 at the row's
    // vertical centre until SubItemHitTest reports LVHT_ONITEMSTATEICON. With none found the test
    // fails and the cell centre is returned so the caller still has a point.
    CPoint CheckBoxOf(int row)
    {
        CRect cell;
        report.GetSubItemRect(row, 0, LVIR_BOUNDS, cell);
        for (int x = cell.left; x < cell.right; ++x) {
            LVHITTESTINFO hit{};
            hit.pt = CPoint(x, cell.CenterPoint().y);
            report.SubItemHitTest(&hit);
            if (hit.flags & LVHT_ONITEMSTATEICON)
                return hit.pt;
        }
        ADD_FAILURE() << "no check box found in row " << row;
        return cell.CenterPoint();
    }

    CRecordingParent parent;
    CTracedReport report;
};

}  // namespace

TEST_F(ReportTest, StylesAreForcedWhateverTheCallerAsks)
{
    CReportCtrl other;
    // The requested LVS_SMALLICON, LVS_EDITLABELS and LVS_NOSCROLL are overridden; the masks below
    // compare fixed sets of style bits as they stand.
    ASSERT_TRUE(other.CreateReport(&parent, 7, CRect(0, 0, 100, 100), LVS_SMALLICON | LVS_EDITLABELS | LVS_NOSCROLL));
    EXPECT_EQ(other.GetStyle() & 0x2202u, 0u);
    EXPECT_EQ(other.GetStyle() & 0x50300001u, 0x50300001u);
    EXPECT_EQ(other.GetExtendedStyle() & 0x22u, 0x22u);
}

TEST_F(ReportTest, FirstClickSelectsSecondEditsAndEnterCommitsWithOneMessage)
{
    kvtest::ClickAt(&report, CellCentre(report, 2, 1));
    EXPECT_FALSE(report.IsEditing()) << "a click on an unselected row only selects it";
    // Selecting by click also focuses the row, and GetItemStates reports both bits.
    EXPECT_EQ(report.GetItemStates(2) & (RC_ITEM_SELECTED | RC_ITEM_FOCUSED), RC_ITEM_SELECTED | RC_ITEM_FOCUSED);
    kvtest::ClickAt(&report, CellCentre(report, 2, 1));
    ASSERT_TRUE(report.IsEditing());
    CString shown;
    report.GetEditBox()->GetWindowText(shown);
    EXPECT_EQ(shown, "20");
    // The editor opens with its text selected, so typing "42" replaces "20" rather than adding to
    // it.
    kvtest::TypeText(report.GetEditBox(), "42");
    kvtest::PressKey(report.GetEditBox(), VK_RETURN);
    EXPECT_FALSE(report.IsEditing());
    EXPECT_EQ(report.GetItemText(2, 1), "42");
    // Exactly one message reaches the parent for the commit, carrying row 2 and column 1.
    EXPECT_EQ(parent.messages, (std::vector<Message>{{0xA712, 2, 1}}));
    ASSERT_EQ(report.ends.size(), 1u);
    EXPECT_EQ(report.ends[0].text, "42");
    EXPECT_TRUE(report.ends[0].changed);
    // After Enter the edit box is hidden but kept, so GetEditBox stays usable.
    EXPECT_FALSE(report.GetEditBox()->IsWindowVisible());
}

// The grid's own edit box covers the cell it edits, in the first column too: rows without a
// check box reserve no room for one.
TEST_F(ReportTest, TheEditBoxSitsOnItsCellInEveryColumn)
{
    // Column 0 holds the item label and column 2 a subitem; both must put the box on the label
    // rectangle.
    for (int column : {0, 2}) {
        SCOPED_TRACE(column);
        OpenEditor(1, column);
        CRect cell, box, row;
        report.GetSubItemRect(1, column, LVIR_LABEL, cell);
        report.GetItemRect(1, &row, LVIR_BOUNDS);
        // The column's left edge is the row's left plus the widths of the columns before it; a
        // label starting more than 4 pixels in would mean room kept for a check box.
        int left = row.left;
        for (int c = 0; c < column; ++c)
            left += report.GetColumnWidth(c);
        EXPECT_LE(cell.left - left, 4) << "the label starts at the column's edge";
        report.GetEditBox()->GetWindowRect(&box);
        report.ScreenToClient(&box);
        // The box may sit up to 4 pixels across and 2 down from the label rectangle.
        EXPECT_LE(std::abs(box.left - cell.left), 4);
        EXPECT_LE(std::abs(box.top - cell.top), 2);
        kvtest::PressKey(report.GetEditBox(), VK_ESCAPE);
        ASSERT_FALSE(report.IsEditing());
    }
}

TEST_F(ReportTest, EscapeAndUnchangedCommitsSendNothingButStillEndTheEdit)
{
    // Escape discards "km": the cell keeps "mm", but OnEndEdit still runs with the typed text and
    // changed FALSE.
    OpenEditor(1, 2);
    kvtest::TypeText(report.GetEditBox(), "km");
    kvtest::PressKey(report.GetEditBox(), VK_ESCAPE);
    EXPECT_EQ(report.GetItemText(1, 2), "mm");
    OpenEditor(1, 2);
    // Enter with the text untouched commits nothing: no parent message and changed FALSE.
    kvtest::PressKey(report.GetEditBox(), VK_RETURN);
    EXPECT_TRUE(parent.messages.empty());
    ASSERT_EQ(report.ends.size(), 2u);
    EXPECT_EQ(report.ends[0].text, "km");
    EXPECT_FALSE(report.ends[0].changed);
    EXPECT_EQ(report.ends[1].text, "mm");
    EXPECT_FALSE(report.ends[1].changed);
}

TEST_F(ReportTest, TabWalksTheRowAndWrapsArrowsMoveRowsAndStopAtTheEnds)
{
    // Row 3, column 1 of three: Tab moves right, then from the last column wraps to column 0 of
    // the same row.
    OpenEditor(3, 1);
    kvtest::PressKey(report.GetEditBox(), VK_TAB);
    EXPECT_EQ(report.GetEditColumn(), 2);
    kvtest::PressKey(report.GetEditBox(), VK_TAB);
    EXPECT_EQ(report.GetEditColumn(), 0) << "after the last column comes column 0 of the same row";
    EXPECT_EQ(report.GetEditRow(), 3);
    kvtest::PressKey(report.GetEditBox(), VK_DOWN);
    EXPECT_EQ(report.GetEditRow(), 4);
    kvtest::PressKey(report.GetEditBox(), VK_DOWN);
    EXPECT_TRUE(report.IsEditing()) << "Down in the last row leaves the edit open";
    EXPECT_EQ(report.GetEditRow(), 4);
    // From row 4, five presses of Up pass row 0: four move, and the fifth is ignored with the edit
    // still open.
    for (int i = 0; i < 5; ++i)
        kvtest::PressKey(report.GetEditBox(), VK_UP);
    EXPECT_TRUE(report.IsEditing());
    EXPECT_EQ(report.GetEditRow(), 0) << "Up in row 0 leaves the edit open";
    // The editor sits in column 0 of row 0; the next Tab would go to column 1, now read-only.
    report.SetColumnReadOnly(1);
    kvtest::PressKey(report.GetEditBox(), VK_TAB);
    EXPECT_FALSE(report.IsEditing()) << "a read-only next column simply ends editing";
    report.refusedColumn = 2;
    // EditSubItem takes the column first, then the row: (2, 0) is refused by CanEditSubItem, (1,
    // 0) by the read-only column, and (0, 9) names a row that does not exist.
    EXPECT_FALSE(report.EditSubItem(2, 0)) << "the derived class may refuse a cell";
    EXPECT_FALSE(report.EditSubItem(1, 0));
    EXPECT_FALSE(report.EditSubItem(0, 9));
}

// A cell's text reads back as the edit box shows it, letters outside ASCII too: opening the
// editor on such a cell and leaving it untouched is no edit.
TEST_F(ReportTest, ACellOfAccentedTextLeftAsItWasIsNoEdit)
{
    report.SetItemText(1, 2, "\xC2\xB0" "C");  // a degree sign, as the source files write it
    report.SetItemText(2, 2, "\xB5m");  // a micro sign, as the drive's own tables write it
    // For each row the editor must show the cell's text exactly, so leaving it untouched compares
    // equal.
    for (const int row : {1, 2}) {
        OpenEditor(row, 2);
        CString shown;
        report.GetEditBox()->GetWindowText(shown);
        EXPECT_EQ(report.GetItemText(row, 2), shown) << "row " << row;
        parent.messages.clear();
        // EndEdit(TRUE) commits; it returns FALSE when the text is unchanged, and then sends the
        // parent nothing.
        EXPECT_FALSE(report.EndEdit(TRUE)) << "row " << row;
        EXPECT_TRUE(parent.messages.empty()) << "row " << row;
        ASSERT_FALSE(report.ends.empty());
        EXPECT_FALSE(report.ends.back().changed) << "row " << row;
    }
}

TEST_F(ReportTest, ContentChangesCommitAnOpenEditFirst)
{
    OpenEditor(0, 2);
    kvtest::TypeText(report.GetEditBox(), "in");
    // Inserting a row while editing commits the open edit first, so "in" lands in row 0.
    report.InsertItem(5, "Row 5");
    EXPECT_FALSE(report.IsEditing());
    EXPECT_EQ(report.GetItemText(0, 2), "in");
    OpenEditor(1, 2);
    kvtest::TypeText(report.GetEditBox(), "lost");
    // Deleting the row under edit cancels its edit rather than committing the text into another
    // row.
    report.DeleteItem(1);
    EXPECT_EQ(report.GetItemText(1, 0), "Row 2") << "the edited row itself is gone: its edit was cancelled";
    EXPECT_EQ(report.ends.back().changed, FALSE);
    // Five rows again: six after the insert, minus the one deleted.
    EXPECT_EQ(report.GetItemCount(), 5);
    report.SetItemDateTime(0, 1, COleDateTime(2026, 12, 10, 13, 5, 9));
    EXPECT_EQ(report.GetItemText(0, 1), "12/10/2026 1:05:09 PM");
    // A default COleDateTime marked invalid writes an empty cell.
    COleDateTime invalid;
    invalid.SetStatus(COleDateTime::invalid);
    report.SetItemDateTime(0, 1, invalid);
    EXPECT_EQ(report.GetItemText(0, 1), "") << "an invalid date shows as an empty cell";
}

TEST_F(ReportTest, SpaceNeverTogglesACheckBoxFromTheKeyboard)
{
    report.SetExtendedStyle(report.GetExtendedStyle() | LVS_EX_CHECKBOXES);
    // The click selects row 1 and gives the control the focus, so Space is delivered to it.
    kvtest::ClickAt(&report, CellCentre(report, 1, 1));
    kvtest::PressKey(&report, VK_SPACE);
    EXPECT_FALSE(report.GetCheck(1));
}

TEST_F(ReportTest, CheckStylesDecideWhatAClickOnACheckBoxDoes)
{
    report.SetExtendedStyle(report.GetExtendedStyle() | LVS_EX_CHECKBOXES);
    // Under RC_CHKSTYLE_NORMAL a click on the box toggles it.
    report.m_checkStyle = RC_CHKSTYLE_NORMAL;
    kvtest::ClickAt(&report, CellCentre(report, 1, 1));
    kvtest::ClickAt(&report, CheckBoxOf(1));
    EXPECT_TRUE(report.GetCheck(1));
    EXPECT_FALSE(report.IsEditing()) << "a click that toggles a check box never opens an edit";
    // One message reaches the parent, carrying row 1 and the mouse message that toggled it.
    EXPECT_EQ(parent.messages, (std::vector<Message>{{0xA710, 1, WM_LBUTTONDOWN}}));

    // Under RC_CHKSTYLE_SINGLE checking row 2 unchecks row 3, leaving one check in the list, and
    // the clicked row is selected.
    report.m_checkStyle = RC_CHKSTYLE_SINGLE;
    report.SetCheck(3, TRUE);
    kvtest::ClickAt(&report, CheckBoxOf(2));
    for (int row = 0; row < report.GetItemCount(); ++row)
        EXPECT_EQ(report.GetCheck(row), row == 2) << "row " << row;
    EXPECT_EQ(report.GetItemStates(2) & RC_ITEM_SELECTED, RC_ITEM_SELECTED);

    // Under RC_CHKSTYLE_LOCKED clicks change no box, checked or not, and send nothing.
    report.m_checkStyle = RC_CHKSTYLE_LOCKED;
    parent.messages.clear();
    kvtest::ClickAt(&report, CheckBoxOf(2));
    kvtest::ClickAt(&report, CheckBoxOf(4));
    EXPECT_TRUE(report.GetCheck(2));
    EXPECT_FALSE(report.GetCheck(4));
    EXPECT_TRUE(parent.messages.empty());

    report.m_checkStyle = RC_CHKSTYLE_IGNORE;
    kvtest::ClickAt(&report, CheckBoxOf(4));
    EXPECT_TRUE(report.GetCheck(4)) << "style 0 lets the box change";
    EXPECT_TRUE(parent.messages.empty()) << "but tells nobody";
}

namespace {
// A click on a row with the keys held, or (row -1) a key pressed.
struct SelectStep {
    int row;
    UINT key;
    bool control, shift;
};
}  // namespace

// Several rows are chosen as in any list: Ctrl adds or removes a row, Shift takes the rows from
// the one last clicked (or moved to by a key) without Shift, by the mouse and by the arrows alike.
// Such clicks choose rows only; they never open the editor.
TEST_F(ReportTest, CtrlAndShiftClicksChooseSeveralRowsFromTheRowClickedLast)
{
    struct Case {
        const char* what;
        std::vector<SelectStep> steps;
        std::vector<int> selected;
    };
    // The cases run one after another on the same report; each begins with a plain click, which
    // resets the selection and the anchor. In the first: 1 gives {1}, Ctrl+3 {1,3}, Ctrl+4
    // {1,3,4}, Ctrl+1 {3,4}, Ctrl+4 {3}.
    const Case cases[] = {
        {"Ctrl adds rows and takes one away, the focused one too",
         {{1, 0, false, false}, {3, 0, true, false}, {4, 0, true, false}, {1, 0, true, false}, {4, 0, true, false}},
         {3}},
        {"Shift takes the range from the row clicked last without Shift",
         {{1, 0, false, false}, {3, 0, false, true}, {0, 0, false, true}},
         {0, 1}},
        {"Ctrl and Shift add the range to the rows chosen",
         {{0, 0, false, false}, {3, 0, true, false}, {4, 0, true, true}},
         {0, 3, 4}},
        {"Shift and the arrows start at the row just clicked",
         {{0, 0, false, false}, {-1, VK_DOWN, false, false}, {3, 0, false, false}, {-1, VK_UP, false, true}},
         {2, 3}},
        {"Shift and a click go on from where the arrows began",
         {{2, 0, false, false}, {-1, VK_DOWN, false, true}, {0, 0, false, true}},
         {0, 1, 2}},
    };
    for (const Case& c : cases) {
        for (const SelectStep& step : c.steps) {
            // A row of -1 means a key press instead of a click; clicks land in column 1 of their
            // row.
            if (step.row >= 0)
                kvtest::ClickAt(&report, CellCentre(report, step.row, 1), step.control, step.shift);
            else
                kvtest::PressKey(&report, step.key, step.control, step.shift);
        }
        // In case 4: click 0, Down to 1, click 3 sets the anchor there, Shift+Up gives {2,3}. In
        // case 5: click 2 anchors there, Shift+Down gives {2,3}, Shift-click on 0 gives {0,1,2}.
        EXPECT_EQ(SelectedRows(report), c.selected) << c.what;
        EXPECT_FALSE(report.IsEditing()) << c.what;
    }

    // A list of one row at a time takes each click for that row alone.
    report.ModifyStyle(0, LVS_SINGLESEL);
    kvtest::ClickAt(&report, CellCentre(report, 1, 1));
    kvtest::ClickAt(&report, CellCentre(report, 3, 1), true, false);
    EXPECT_EQ(SelectedRows(report), std::vector<int>{3});
    kvtest::ClickAt(&report, CellCentre(report, 0, 1), false, true);
    EXPECT_EQ(SelectedRows(report), std::vector<int>{0});
}

TEST_F(ReportTest, StateWordsHaveOneBitOfEachPairAndBulkChangesFollowTheFilter)
{
    report.SetExtendedStyle(report.GetExtendedStyle() | LVS_EX_CHECKBOXES);
    // A fresh row reports the clear bit of each pair, never zero.
    EXPECT_EQ(report.GetItemStates(2), RC_ITEM_UNSELECTED | RC_ITEM_UNCHECKED | RC_ITEM_UNFOCUSED);
    EXPECT_TRUE(report.SetItemStates(0, RC_ITEM_SELECTED | RC_ITEM_CHECKED | RC_ITEM_FOCUSED));
    EXPECT_EQ(report.GetItemStates(0), RC_ITEM_SELECTED | RC_ITEM_CHECKED | RC_ITEM_FOCUSED);
    // Row 9 does not exist, so setting fails.
    EXPECT_FALSE(report.SetItemStates(9, RC_ITEM_SELECTED));
    // SetAllItemStates(filter, state) returns the number of rows it applied to; a filter of 0
    // matches none.
    EXPECT_EQ(report.SetAllItemStates(0, RC_ITEM_CHECKED), 0);
    EXPECT_EQ(report.SetAllItemStates(1, RC_ITEM_CHECKED), 5) << "an odd filter means every row";
    // A filter of CHECKED | SELECTED takes rows with both bits: all five are checked now but only
    // row 0 is selected, so one row is unchecked.
    EXPECT_EQ(report.SetAllItemStates(RC_ITEM_CHECKED | RC_ITEM_SELECTED, RC_ITEM_UNCHECKED), 1);
    // Row 0 was just unchecked, so the first checked row is 1.
    EXPECT_EQ(report.FindFirstCheckedItem(), 1);
    report.m_checkStyle = RC_CHKSTYLE_SINGLE;
    // Under the single check style, checking every row leaves only row 0 checked.
    report.SetAllItemStates(1, RC_ITEM_CHECKED);
    EXPECT_EQ(report.FindFirstCheckedItem(), 0);
    for (int row = 1; row < 5; ++row)
        EXPECT_FALSE(report.GetCheck(row)) << "single check style keeps the first only";
}

// CReportSortOrder is built from all of a column's cells, picks one kind for them, and Compare
// takes two cell indexes.
TEST(ReportSortOrderTest, EachColumnSortsAsTheKindAllItsCellsShare)
{
    struct Case {
        std::vector<CString> cells;
        CReportSortOrder::Kind kind;
        std::vector<CString> ascending;
    };
    // "A" is not a number, so the first case is hexadecimal: 9, A = 10, 10 = 16. Every cell of
    // "9e0", "10", "1e3" also reads as hexadecimal, yet the kind is Number: 9, 10, 1000. Empty
    // cells do not decide the kind and come first, a bare time sorts before full dates, and text
    // compares by byte, so "10" precedes letters and "Alpha" precedes "alpha".
    const std::vector<Case> cases = {
        {{"10", "9", "A"}, CReportSortOrder::Hexadecimal, {"9", "A", "10"}},
        {{"FF", "100", "0A"}, CReportSortOrder::Hexadecimal, {"0A", "FF", "100"}},
        {{"12.5", "5%", "-3", "0"}, CReportSortOrder::Number, {"-3", "0", "5%", "12.5"}},
        {{"-5", "3", "-20"}, CReportSortOrder::Number, {"-20", "-5", "3"}},
        {{"12345678901", "99999999999", "12345678900"}, CReportSortOrder::Number,
         {"12345678900", "12345678901", "99999999999"}},
        {{"9e0", "10", "1e3"}, CReportSortOrder::Number, {"9e0", "10", "1e3"}},
        {{"12/10/2026", "2026-01-05 13:00", "1/2/2024 9:30 PM", "12:00:01"}, CReportSortOrder::Date,
         {"12:00:01", "1/2/2024 9:30 PM", "2026-01-05 13:00", "12/10/2026"}},
        {{"beta", "Alpha", "", "alpha", "10"}, CReportSortOrder::Text, {"", "10", "Alpha", "alpha", "beta"}},
        {{"Bad", "Zebra", "Add"}, CReportSortOrder::Text, {"Add", "Bad", "Zebra"}},
        {{"", "7", ""}, CReportSortOrder::Number, {"", "", "7"}},
    };
    for (const Case& c : cases) {
        const CReportSortOrder order(c.cells);
        // A failure names the case by its first cell.
        EXPECT_EQ(order.GetKind(), c.kind) << c.cells[0].GetString();
        std::vector<size_t> index(c.cells.size());
        for (size_t i = 0; i < index.size(); ++i)
            index[i] = i;
        // Indexes are ordered by Compare, with equal cells kept in input order.
        std::stable_sort(index.begin(), index.end(), [&](size_t a, size_t b) { return order.Compare(a, b) < 0; });
        std::vector<CString> sorted;
        for (size_t i : index)
            sorted.push_back(c.cells[i]);
        EXPECT_EQ(sorted, c.ascending) << c.cells[0].GetString();
    }
}

TEST(ReportSortOrderTest, SignsAndOverflowAreNotHexadecimalNaNIsNotANumber)
{
    unsigned value = 0;
    // A sign is never hexadecimal, and nine digits exceed 32 bits; eight F digits give the largest
    // value, 0xFFFFFFFF.
    EXPECT_FALSE(CReportSortOrder::ParseHexadecimal("-5", value));
    EXPECT_FALSE(CReportSortOrder::ParseHexadecimal("123456789", value));
    EXPECT_TRUE(CReportSortOrder::ParseHexadecimal("FFFFFFFF", value));
    EXPECT_EQ(value, 0xFFFFFFFFu);
    double number = 0;
    // "nan" is refused as a number; one trailing percent sign is allowed, two are not.
    EXPECT_FALSE(CReportSortOrder::ParseNumber("nan", number));
    EXPECT_FALSE(CReportSortOrder::ParseNumber("5%%", number));
    EXPECT_TRUE(CReportSortOrder::ParseNumber("5%", number));
    EXPECT_EQ(number, 5.0);
}

TEST_F(ReportTest, HeaderClicksSortBothWaysAndTellTheParentBeforeAndAfter)
{
    // Column 2 gets an empty cell, two equal cells and a capital, to check text order.
    report.SetItemText(0, 2, "beta");
    report.SetItemText(1, 2, "");
    report.SetItemText(2, 2, "alpha");
    report.SetItemText(3, 2, "Charlie");
    report.SetItemText(4, 2, "alpha");
    // SetItemData stores the owner's value inside the row's record, reached through GetItemData as
    // REPORTITEMDATA.
    ASSERT_TRUE(report.SetItemData(0, 1234));
    EXPECT_EQ(reinterpret_cast<REPORTITEMDATA*>(report.GetItemData(0))->dwData, 1234u)
        << "the owner's value goes into the record, which stays";
    // Row 3, "Charlie", is selected so the selection can be followed through the sort.
    report.SetItemStates(3, RC_ITEM_SELECTED | RC_ITEM_FOCUSED);
    CRect first;
    report.GetItemRect(0, &first, LVIR_BOUNDS);
    // Half the first row's top lies inside the header above it; x = 250 falls in the Unit column,
    // which spans 210 to 290.
    const int headerY = first.top / 2;
    const int unitX = 120 + 90 + 40;
    kvtest::ClickAt(&report, CPoint(unitX, headerY));
    std::vector<CString> column;
    for (int row = 0; row < 5; ++row)
        column.push_back(report.GetItemText(row, 2));
    // Ascending text puts the empty cell first and compares bytes, so "Charlie" comes before
    // "alpha".
    EXPECT_EQ(column, (std::vector<CString>{"", "Charlie", "alpha", "alpha", "beta"}));
    // Two messages: the first carries the column sorted before, -1 when none, and the second the
    // column now sorted, 2, with TRUE for ascending.
    EXPECT_EQ(parent.messages,
              (std::vector<Message>{{0xA712, static_cast<WPARAM>(-1), TRUE}, {0xA711, 2, TRUE}}));
    EXPECT_EQ(report.GetItemText(1, 0), "Row 3") << "whole rows move";
    EXPECT_EQ(report.GetItemStates(1) & RC_ITEM_SELECTED, RC_ITEM_SELECTED) << "selection moves with its row";
    parent.messages.clear();
    // Clicking the same header again reverses: descending puts "beta" first and the empty cell
    // last, and both messages now name column 2, with FALSE in the second.
    kvtest::ClickAt(&report, CPoint(unitX, headerY));
    EXPECT_EQ(report.GetItemText(0, 2), "beta");
    EXPECT_EQ(report.GetItemText(4, 2), "");
    EXPECT_EQ(parent.messages, (std::vector<Message>{{0xA712, 2, TRUE}, {0xA711, 2, FALSE}}));
    report.InsertItem(5, "Row 5");
    EXPECT_EQ(report.GetSortColumn(), -1) << "a content change clears the sort mark";
    kvtest::ClickAt(&report, CPoint(unitX, headerY));
    EXPECT_TRUE(report.IsSortAscending()) << "so the next click sorts ascending again";
}

TEST_F(ReportTest, NumbersSortAsNumbersAndListsWithoutButtonsDoNotSort)
{
    const char* values[] = {"10", "-2", "7.5", "100", "-30"};
    for (int row = 0; row < 5; ++row)
        report.SetItemText(row, 1, values[row]);
    // Column 1 as numbers: "-30" before "-2" and "100" after "10", which text order would not
    // give.
    ASSERT_TRUE(report.SortItems(1, TRUE));
    std::vector<CString> column;
    for (int row = 0; row < 5; ++row)
        column.push_back(report.GetItemText(row, 1));
    EXPECT_EQ(column, (std::vector<CString>{"-30", "-2", "7.5", "10", "100"}));
    // LVS_NOSORTHEADER, and then a report with no column headers, both make SortItems return
    // FALSE; so does column 7, which does not exist.
    report.ModifyStyle(0, LVS_NOSORTHEADER);
    EXPECT_FALSE(report.SortItems(1, FALSE));
    report.ModifyStyle(LVS_NOSORTHEADER, LVS_NOCOLUMNHEADER);
    EXPECT_FALSE(report.SortItems(1, FALSE));
    EXPECT_FALSE(report.SortItems(7, TRUE));
}

TEST_F(ReportTest, MoveKeepsTheRowWholeAndClampsTheTarget)
{
    // Check, owner value and colour all belong to row 0; colour calls take the column first, so
    // (1, 0) is column 1 of row 0.
    report.SetExtendedStyle(report.GetExtendedStyle() | LVS_EX_CHECKBOXES);
    report.SetCheck(0, TRUE);
    reinterpret_cast<REPORTITEMDATA*>(report.GetItemData(0))->dwData = 77;
    report.SetItemBkColor(1, 0, RGB(1, 2, 3), FALSE);
    // Target 99 is past the end, so the row lands at 4, the last index, and MoveItem returns that
    // index.
    EXPECT_EQ(report.MoveItem(0, 99), 4);
    EXPECT_EQ(report.GetItemText(4, 0), "Row 0");
    EXPECT_EQ(report.GetItemText(4, 1), "0");
    EXPECT_TRUE(report.GetCheck(4));
    EXPECT_EQ(reinterpret_cast<REPORTITEMDATA*>(report.GetItemData(4))->dwData, 77u);
    EXPECT_EQ(report.GetItemBkColor(1, 4), RGB(1, 2, 3));
    // Moving a row onto itself returns its index; an invalid source returns -1.
    EXPECT_EQ(report.MoveItem(2, 2), 2);
    EXPECT_EQ(report.MoveItem(-1, 2), -1);
}

TEST_F(ReportTest, ColoursAddressCellsRowsColumnsOrAllAndFollowColumnChanges)
{
    // (1, 2) is column 1 of row 2; cells never set report the system colours.
    report.SetItemTextColor(1, 2, RGB(9, 9, 9), FALSE);
    EXPECT_EQ(report.GetItemTextColor(1, 2), RGB(9, 9, 9));
    EXPECT_EQ(report.GetItemTextColor(0, 2), GetSysColor(COLOR_WINDOWTEXT));
    // -1 as the column sets all of row 3, and -1 as the row below sets all of column 2.
    report.SetItemBkColor(-1, 3, RGB(1, 1, 1), FALSE);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(report.GetItemBkColor(c, 3), RGB(1, 1, 1));
    report.SetItemBkColor(2, -1, RGB(2, 2, 2), FALSE);
    for (int r = 0; r < 5; ++r)
        EXPECT_EQ(report.GetItemBkColor(2, r), RGB(2, 2, 2));
    // -1 for both resets every cell; the colour -1 restores the system default, as the read below
    // shows.
    report.SetItemTextColor(-1, -1, static_cast<COLORREF>(-1), FALSE);
    EXPECT_EQ(report.GetItemTextColor(1, 2), GetSysColor(COLOR_WINDOWTEXT));
    // A column (5) or a row (9) that does not exist reads back as -1.
    EXPECT_EQ(report.GetItemTextColor(5, 0), static_cast<COLORREF>(-1));
    EXPECT_EQ(report.GetItemBkColor(0, 9), static_cast<COLORREF>(-1));
    // Inserting a column at 1 moves the old column 2, set to RGB(2, 2, 2), to 3; deleting it moves
    // it back to 2.
    report.InsertColumn(1, "New", LVCFMT_LEFT, 40);
    EXPECT_EQ(report.GetItemBkColor(1, 0), GetSysColor(COLOR_WINDOW)) << "a new column starts with defaults";
    EXPECT_EQ(report.GetItemBkColor(3, 0), RGB(2, 2, 2)) << "the others move over";
    report.DeleteColumn(1);
    EXPECT_EQ(report.GetItemBkColor(2, 4), RGB(2, 2, 2));
    // Row -1 is not taken as every row here, unlike in SetItemBkColor.
    report.SetItemColors(-1, RGB(5, 5, 5), RGB(6, 6, 6));
    EXPECT_EQ(report.GetItemBkColor(0, 0), GetSysColor(COLOR_WINDOW)) << "no row means no change";
    // DeleteAllColumns empties each row's colour arrays while the rows and their records stay.
    EXPECT_TRUE(report.DeleteAllColumns());
    EXPECT_EQ(report.GetColumnCount(), 0);
    EXPECT_EQ(reinterpret_cast<REPORTITEMDATA*>(report.GetItemData(0))->aBkColors.GetSize(), 0);
}

// A row put in through the plain list has no colour record until one is attached: its
// own item data is no record to read colours from, and once attached it keeps it as the
// owner's value; attaching again keeps the colours set meanwhile.
TEST_F(ReportTest, AttachedColoursComeToARowThatHadNone)
{
    // A plain CListCtrl reference bypasses CReportCtrl's InsertItem and SetItemData, so the row
    // gets no record and 0x51 is stored as raw item data.
    CListCtrl& plain = report;
    const int row = plain.InsertItem(5, "plain");
    ASSERT_EQ(row, 5);
    plain.SetItemData(row, 0x51);
    EXPECT_EQ(report.GetItemBkColor(0, row), static_cast<COLORREF>(-1)) << "no record yet";
    report.SetItemBkColor(0, row, RGB(9, 9, 9), FALSE);
    EXPECT_EQ(plain.GetItemData(row), 0x51u) << "colours set on a row without a record write nothing";

    // Attaching creates the record, moves the former item data 0x51 into its dwData, and gives
    // every cell the system colours.
    ASSERT_TRUE(report.AttachItemColors(row));
    EXPECT_EQ(reinterpret_cast<REPORTITEMDATA*>(plain.GetItemData(row))->dwData, 0x51u);
    for (int c = 0; c < report.GetColumnCount(); ++c) {
        EXPECT_EQ(report.GetItemTextColor(c, row), GetSysColor(COLOR_WINDOWTEXT));
        EXPECT_EQ(report.GetItemBkColor(c, row), GetSysColor(COLOR_WINDOW));
    }
    report.SetItemBkColor(1, row, RGB(9, 9, 9), FALSE);
    // Attaching again, or attaching row 0 that got a record from InsertItem, keeps the colours
    // already set.
    ASSERT_TRUE(report.AttachItemColors(row));
    ASSERT_TRUE(report.AttachItemColors(0));
    EXPECT_EQ(report.GetItemBkColor(1, row), RGB(9, 9, 9)) << "a row keeps the record it has";
    // Indexes past the last row or below 0 fail.
    EXPECT_FALSE(report.AttachItemColors(row + 1));
    EXPECT_FALSE(report.AttachItemColors(-1));
    EXPECT_TRUE(report.DeleteItem(row));
}

TEST_F(ReportTest, CellColoursStripesAndHighlightAreWhatTheScreenShows)
{
    // StripeRows colours even rows with 0xF0FAF0 and leaves odd rows white.
    report.StripeRows();
    EXPECT_EQ(report.GetItemBkColor(0, 0), 0xF0FAF0u);
    EXPECT_EQ(report.GetItemBkColor(0, 1), 0xFFFFFFu);
    report.SetItemBkColor(1, 2, RGB(200, 30, 40), FALSE);
    // The second highlight undoes the first: row 3 returns to the window colour and row 4 takes
    // the highlight colours.
    report.HighlightItem(3);
    report.HighlightItem(4);
    EXPECT_EQ(report.GetItemBkColor(2, 3), GetSysColor(COLOR_WINDOW)) << "the former highlight is undone";
    EXPECT_EQ(report.GetItemTextColor(1, 4), 0x00FF00u);
    AfxPumpMessages();
    CBitmap image;
    Render(report, image);
    // pixelIn takes the row first, unlike the colour getters, and samples near the top-right
    // corner of the cell's label.
    auto pixelIn = [&](int row, int column) {
        CRect cell;
        report.GetSubItemRect(row, column, LVIR_LABEL, cell);
        return image.GetPixel(cell.right - 4, cell.top + 2);
    };
    // Cell (row 2, column 1) was given RGB(200, 30, 40) through SetItemBkColor(1, 2); row 2's
    // other cells keep the stripe, and row 1, odd, is white.
    EXPECT_TRUE(Near(pixelIn(2, 1), RGB(200, 30, 40))) << std::hex << pixelIn(2, 1);
    EXPECT_TRUE(Near(pixelIn(2, 0), 0xF0FAF0)) << std::hex << pixelIn(2, 0);
    // Row 4's highlight background is drawn as 0x0000FF even though its text colour reads
    // 0x00FF00.
    EXPECT_TRUE(Near(pixelIn(4, 2), 0x0000FF)) << std::hex << pixelIn(4, 2);
    EXPECT_TRUE(Near(pixelIn(1, 1), 0xFFFFFF)) << std::hex << pixelIn(1, 1);
}

TEST_F(ReportTest, CentringBringsAFarRowToMidHeightAndTheFirstColumnFills)
{
    // 195 more rows make the list scroll.
    for (int row = 5; row < 200; ++row)
        report.InsertItem(row, "more");
    EXPECT_TRUE(report.EnsureVisibleCentered(150));
    CRect bounds, client;
    report.GetItemRect(150, &bounds, LVIR_BOUNDS);
    report.GetClientRect(&client);
    // Row 150's top must sit within two row heights of the client's mid-height.
    EXPECT_NEAR(bounds.top, client.Height() / 2, bounds.Height() * 2);
    // 500 is past the last row, 199.
    EXPECT_FALSE(report.EnsureVisibleCentered(500));
    report.FitFirstColumn();
    // FitFirstColumn gives column 0 the client width the other columns leave, after their 90 + 80
    // = 170 pixels.
    EXPECT_EQ(report.GetColumnWidth(0), client.Width() - 170);
    report.SetColumnWidth(1, 600);
    report.FitFirstColumn();
    // When the other columns leave less, column 0 gets 100 pixels.
    EXPECT_EQ(report.GetColumnWidth(0), 100);
}

TEST_F(ReportTest, ACellWithAnImageMovesTheEditBoxPastIt)
{
    CBitmap strip;
    // A 32 by 16 bitmap becomes two 16 by 16 images; Add returns the first index, 0, so image 1 is
    // the second half.
    ASSERT_TRUE(strip.CreateCompatibleBitmap(nullptr, 32, 16));
    ASSERT_TRUE(report.m_imageSmall.Create(16, 16, ILC_COLOR32, 2, 1));
    EXPECT_EQ(report.m_imageSmall.Add(&strip, RGB(255, 0, 255)), 0);
    report.SetImageList(&report.m_imageSmall, LVSIL_SMALL);
    LVITEM item{};
    item.mask = LVIF_IMAGE;
    item.iItem = 1;
    item.iSubItem = 2;
    // The image goes on a subitem, column 2 of row 1.
    item.iImage = 1;
    ASSERT_TRUE(report.SetItem(&item));
    OpenEditor(1, 2);
    CRect cell, edit;
    report.GetSubItemRect(1, 2, LVIR_LABEL, cell);
    report.GetEditBox()->GetWindowRect(&edit);
    report.ScreenToClient(&edit);
    // The editor starts 16 pixels into the cell, just past the image.
    EXPECT_EQ(edit.left, cell.left + 16);
    report.EndEdit(FALSE);
    EXPECT_EQ(report.MoveItem(1, 0), 0);
    item.iItem = 0;
    // -7 is preset so GetItem must overwrite it with the index it reads.
    item.iImage = -7;
    ASSERT_TRUE(report.GetItem(&item));
    EXPECT_EQ(item.iImage, 1) << "the image moves with its row";
}

TEST(TestReportCtrlTest, TwentyNumberedLinesAndARandomHighlightBroughtToTheMiddle)
{
    CTestReportCtrl dialog;
    ASSERT_TRUE(dialog.Create(IDD_TEST_REPORTCTRL));
    CString title;
    dialog.GetWindowText(title);
    EXPECT_EQ(title, "ReportCtrl Test");
    ASSERT_EQ(dialog.m_report.GetItemCount(), 20);
    EXPECT_EQ(dialog.m_report.GetItemText(19, 0), "Report Line #19");
    EXPECT_EQ(dialog.m_report.GetItemText(7, 1), "7");
    EXPECT_GE(dialog.m_report.GetColumnWidth(0), 100);
    // Seeding with 1 both before computing and before the click makes the dialog draw the same
    // Rand value the test drew; 19 * Rand() / 0x7FFF is the row the click is expected to
    // highlight.
    SRand(1);
    const int expected = 19 * Rand() / 0x7FFF;
    SRand(1);
    kvtest::Click(dialog.GetDlgItem(IDC_TEST_REPORT_HILIGHT));
    EXPECT_EQ(dialog.m_report.GetHighlightedItem(), expected);
    // The highlighted row's column 0 background reads 0x0000FF.
    EXPECT_EQ(dialog.m_report.GetItemBkColor(0, expected), 0x0000FFu);
    dialog.DestroyWindow();
}

TEST(TestReportCtrlTest, TheColumnsFitBesideTheVerticalScrollBar)
{
    CTestReportCtrl dialog;
    ASSERT_TRUE(dialog.Create(IDD_TEST_REPORTCTRL));
    dialog.ShowWindow(SW_SHOW);
    AfxPumpMessages();
    EXPECT_TRUE(kvtest::ScrollBarShown(&dialog.m_report, true)) << "twenty lines need the vertical bar";
    EXPECT_FALSE(kvtest::ScrollBarShown(&dialog.m_report, false)) << "the first column fills what is left, no more";
    dialog.DestroyWindow();
}

TEST(ReportSortingTest, EachColumnKindSortsBothWaysAndRowsStayWhole)
{
    CRecordingParent parent;
    CReportCtrl report;
    ASSERT_TRUE(report.CreateReport(&parent, 9, CRect(0, 0, 400, 300)));
    const char* headings[] = {"Number", "Hex", "Text", "Date"};
    for (int c = 0; c < 4; ++c)
        report.InsertColumn(c, headings[c], LVCFMT_LEFT, 90);
    // One column per kind: numbers with a percent, hexadecimal cells, mixed-case text and dates
    // written in two forms.
    const char* rows[][4] = {
        {"-1.5", "1F", "delta", "3/1/2025"},
        {"10", "A", "Alpha", "12/31/2024 11:00 PM"},
        {"2%", "100", "charlie", "2025-01-01"},
        {"-20", "9", "Bravo", "1/15/2025"},
    };
    for (int r = 0; r < 4; ++r) {
        report.InsertItem(r, rows[r][0]);
        for (int c = 1; c < 4; ++c)
            report.SetItemText(r, c, rows[r][c]);
    }
    struct Expect {
        int column;
        std::vector<CString> ascending;
    };
    const Expect expected[] = {
        {0, {"-20", "-1.5", "2%", "10"}},
        {1, {"9", "A", "1F", "100"}},
        {2, {"Alpha", "Bravo", "charlie", "delta"}},
        {3, {"12/31/2024 11:00 PM", "2025-01-01", "1/15/2025", "3/1/2025"}},
    };
    // Each column is sorted up and then down on the same report, so every sort starts from the
    // order the last one left.
    for (const Expect& e : expected) {
        for (BOOL ascending : {TRUE, FALSE}) {
            ASSERT_TRUE(report.SortItems(e.column, ascending));
            std::vector<CString> got;
            for (int r = 0; r < 4; ++r)
                got.push_back(report.GetItemText(r, e.column));
            std::vector<CString> want = e.ascending;
            if (!ascending)
                std::reverse(want.begin(), want.end());
            EXPECT_EQ(got, want) << "column " << e.column << (ascending ? " ascending" : " descending");
            // A row is whole when its column 0 and column 2 still match one of the input rows.
            for (int r = 0; r < 4; ++r) {
                const CString first = report.GetItemText(r, 0);
                bool whole = false;
                for (const auto& row : rows)
                    whole = whole || (first == row[0] && report.GetItemText(r, 2) == row[2]);
                EXPECT_TRUE(whole) << "row " << r << " was torn apart";
            }
        }
    }
}

namespace {

// Counts the list-view notifications a report sends its parent.
class CNotifyCountingParent : public CRecordingParent {
public:
    // Counts only LVN_ITEMCHANGED; every notification still goes on to CRecordingParent so its
    // recording continues.
    int itemChanged = 0;

protected:
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header->code == LVN_ITEMCHANGED)
            ++itemChanged;
        return CRecordingParent::OnNotify(wParam, lParam, result);
    }
};

}  // namespace

// Filling rows and cells, with and without check boxes, changes no row's
// state: the parent hears nothing of it. A click on a box still tells it.
TEST(ReportFillTest, FillingRowsSendsTheParentNoNotification)
{
    for (const bool checkBoxes : {false, true}) {
        CNotifyCountingParent parent;
        CReportCtrl report;
        ASSERT_TRUE(report.CreateReport(&parent, 2269, CRect(5, 5, 405, 305)));
        if (checkBoxes)
            report.SetExtendedStyle(report.GetExtendedStyle() | LVS_EX_CHECKBOXES);
        report.InsertColumn(0, "Name", LVCFMT_LEFT, 120);
        report.InsertColumn(1, "Value", LVCFMT_RIGHT, 90);
        report.InsertColumn(2, "Unit", LVCFMT_CENTER, 80);
        for (int row = 0; row < 50; ++row) {
            CString name;
            // 37 and 50 have no common factor, so (row * 37) % 50 gives each of 0 to 49 once,
            // scrambled: row 1 gets "Row 37", row 2 "Row 24".
            name.Format("Row %d", (row * 37) % 50);
            report.InsertItem(row, name);
            report.SetItemInt(row, 1, row * 10);
            report.SetItemText(row, 2, "mm");
            report.SetItemData(row, static_cast<DWORD_PTR>(row));
        }
        // Sorting by name and then by value moves rows without a single LVN_ITEMCHANGED.
        report.SortItems(0, TRUE);
        report.SortItems(1, FALSE);
        AfxPumpMessages();
        EXPECT_EQ(parent.itemChanged, 0) << (checkBoxes ? "with" : "without") << " check boxes";
        EXPECT_EQ(report.GetItemCount(), 50);
        // Descending by value puts row 49's value, 490, first.
        EXPECT_EQ(report.GetItemText(0, 1), "490");
        if (checkBoxes)
            report.SetCheck(2, TRUE);
        report.StripeRows();
        AfxPumpMessages();
        Screenshot(&parent, checkBoxes ? "report_filled_with_check_boxes" : "report_filled");

        parent.itemChanged = 0;
        // Clearing the rows sends no LVN_ITEMCHANGED either.
        report.DeleteAllItems();
        EXPECT_EQ(parent.itemChanged, 0);
        EXPECT_EQ(report.GetItemCount(), 0);
    }
}

// A sort moves whole rows: selection, focus, check box, a cell's image, the row's colours and
// the highlight all land with their row, the window draws the new order, and the parent hears
// of no row change since the user changed none.
TEST(ReportSortingTest, EverythingARowCarriesLandsWithItAndTheWindowShowsIt)
{
    CNotifyCountingParent parent;
    CReportCtrl report;
    ASSERT_TRUE(report.CreateReport(&parent, 2271, CRect(5, 5, 405, 305)));
    report.SetExtendedStyle(report.GetExtendedStyle() | LVS_EX_CHECKBOXES);
    report.InsertColumn(0, "Name", LVCFMT_LEFT, 120);
    report.InsertColumn(1, "Value", LVCFMT_RIGHT, 90);
    // Sorting ascending by these values orders the original rows 3, 1, 5, 0, 4, 2.
    const int values[] = {30, 10, 50, 0, 40, 20};
    for (int row = 0; row < 6; ++row) {
        CString name;
        name.Format("Row %d", row);
        report.InsertItem(row, name);
        report.SetItemInt(row, 1, values[row]);
        // Each row's original index is kept as its owner value, read back through REPORTITEMDATA's
        // dwData.
        report.SetItemData(row, static_cast<DWORD_PTR>(row));
    }
    CBitmap strip;
    ASSERT_TRUE(strip.CreateCompatibleBitmap(nullptr, 32, 16));
    ASSERT_TRUE(report.m_imageSmall.Create(16, 16, ILC_COLOR32, 2, 1));
    report.m_imageSmall.Add(&strip, RGB(255, 0, 255));
    report.SetImageList(&report.m_imageSmall, LVSIL_SMALL);
    LVITEM image{};
    image.mask = LVIF_IMAGE;
    image.iItem = 1;
    image.iSubItem = 1;
    image.iImage = 1;
    ASSERT_TRUE(report.SetItem(&image));
    report.SetItemStates(0, RC_ITEM_SELECTED);
    report.SetItemStates(5, RC_ITEM_SELECTED | RC_ITEM_FOCUSED);
    report.SetCheck(2, TRUE);
    // Column -1 colours all of row 2, value 50, which goes last; the highlight on row 3, value 0,
    // goes first.
    report.SetItemBkColor(-1, 2, RGB(200, 30, 40), FALSE);
    report.HighlightItem(3);
    AfxPumpMessages();
    // The counter is reset after setup so only the sort is counted.
    parent.itemChanged = 0;

    ASSERT_TRUE(report.SortItems(1, TRUE));
    auto origin = [&](int row) { return reinterpret_cast<REPORTITEMDATA*>(report.GetItemData(row))->dwData; };
    std::vector<DWORD> order;
    for (int row = 0; row < 6; ++row)
        order.push_back(origin(row));
    ASSERT_EQ(order, (std::vector<DWORD>{3, 1, 5, 0, 4, 2})) << "by value: 0, 10, 20, 30, 40, 50";
    for (int row = 0; row < 6; ++row) {
        const DWORD from = origin(row);
        const DWORD states = report.GetItemStates(row);
        // Rows 0 and 5 were selected, row 5 focused, row 2 checked, and only row 1 had an image in
        // column 1; each must follow its row, and every other row reads image -1.
        EXPECT_EQ((states & RC_ITEM_SELECTED) != 0, from == 0 || from == 5) << "row " << row;
        EXPECT_EQ((states & RC_ITEM_FOCUSED) != 0, from == 5) << "row " << row;
        EXPECT_EQ((states & RC_ITEM_CHECKED) != 0, from == 2) << "row " << row;
        LVITEM read{};
        read.mask = LVIF_IMAGE;
        read.iItem = row;
        read.iSubItem = 1;
        ASSERT_TRUE(report.GetItem(&read));
        EXPECT_EQ(read.iImage, from == 1 ? 1 : -1) << "row " << row;
    }
    // The highlight was on row 3, value 0, which now comes first.
    EXPECT_EQ(report.GetHighlightedItem(), 0);
    EXPECT_EQ(parent.itemChanged, 0);

    AfxPumpMessages();
    CBitmap shown;
    Render(report, shown);
    // back samples near the left edge of column 1's label in the given row.
    auto back = [&](int row) {
        CRect cell;
        report.GetSubItemRect(row, 1, LVIR_LABEL, cell);
        return shown.GetPixel(cell.left + 4, cell.top + 2);
    };
    EXPECT_TRUE(Near(back(0), 0x0000FF)) << "the highlight drawn where its row went: " << std::hex << back(0);
    // Row 2's colour, now in row 5 since its value is 50.
    EXPECT_TRUE(Near(back(5), RGB(200, 30, 40))) << std::hex << back(5);
    // The old places, rows 3 and 2, no longer show the highlight or the colour.
    EXPECT_FALSE(Near(back(3), 0x0000FF)) << "nor where it was: " << std::hex << back(3);
    EXPECT_FALSE(Near(back(2), RGB(200, 30, 40))) << std::hex << back(2);
}

// A large random grid sorts as the grid always has: every column's order is the one its kind
// gives, whatever the rows, and each row keeps its own cells.
TEST(ReportSortingTest, ManyRandomRowsSortByTheColumnsKindAndStayWhole)
{
    CRecordingParent parent;
    CReportCtrl report;
    ASSERT_TRUE(report.CreateReport(&parent, 2272, CRect(5, 5, 405, 305)));
    report.InsertColumn(0, "Name", LVCFMT_LEFT, 120);
    report.InsertColumn(1, "Number", LVCFMT_RIGHT, 90);
    report.InsertColumn(2, "Key", LVCFMT_LEFT, 90);
    // A fixed seed builds the same grid on every run.
    SRand(11);
    constexpr int kRows = 2000;
    for (int row = 0; row < kRows; ++row) {
        CString text;
        // %03d pads the number so strcmp order matches numeric order for these names.
        text.Format("Register %03d", Rand() % 300);  // many equal names
        report.InsertItem(row, text);
        // Signed values with two decimals, so the Number column mixes signs.
        text.Format("%.2f", (Rand() - 16384) / 7.0);
        report.SetItemText(row, 1, text);
        text.Format("%d", row);
        // Column 2 keeps each row's insertion index as a key; it is never sorted, only used to
        // check that rows stayed whole.
        report.SetItemText(row, 2, text);
    }
    auto key = [&](int row) { return std::atoi(report.GetItemText(row, 2)); };
    std::vector<CString> names(kRows), numbers(kRows);
    for (int row = 0; row < kRows; ++row) {
        // names and numbers are indexed by key, so after any sort a row's cells can be checked
        // against what it was given.
        names[static_cast<size_t>(key(row))] = report.GetItemText(row, 0);
        numbers[static_cast<size_t>(key(row))] = report.GetItemText(row, 1);
    }
    for (const int column : {0, 1}) {
        for (const BOOL ascending : {TRUE, FALSE}) {
            ASSERT_TRUE(report.SortItems(column, ascending));
            for (int row = 0; row < kRows; ++row) {
                const auto k = static_cast<size_t>(key(row));
                ASSERT_EQ(report.GetItemText(row, 0), names[k]) << "row " << row << " was torn apart";
                ASSERT_EQ(report.GetItemText(row, 1), numbers[k]) << "row " << row << " was torn apart";
            }
            for (int row = 1; row < kRows; ++row) {
                const CString a = report.GetItemText(row - 1, column);
                const CString b = report.GetItemText(row, column);
                const double x = std::atof(a);
                const double y = std::atof(b);
                // Neighbours must not be out of order; equal values, order 0, pass both ways.
                // Column 0 uses strcmp, column 1 compares atof values.
                const int order = column == 0 ? std::strcmp(a, b) : (x < y ? -1 : (x > y ? 1 : 0));
                EXPECT_LE(ascending ? order : -order, 0) << "column " << column << " row " << row;
            }
        }
    }
}

TEST_F(ReportTest, ACheckBoxClickIsTheOneChangeTheParentHearsOf)
{
    // This test builds its own report under a counting parent instead of using the fixture's.
    CNotifyCountingParent counting;
    CReportCtrl list;
    ASSERT_TRUE(list.CreateReport(&counting, 2270, CRect(5, 5, 405, 305)));
    list.SetExtendedStyle(list.GetExtendedStyle() | LVS_EX_CHECKBOXES);
    list.InsertColumn(0, "Name", LVCFMT_LEFT, 120);
    list.InsertColumn(1, "Value", LVCFMT_RIGHT, 90);
    for (int row = 0; row < 3; ++row) {
        list.InsertItem(row, "Row");
        list.SetItemText(row, 1, "1");
    }
    AfxPumpMessages();
    ASSERT_EQ(counting.itemChanged, 0);
    // SetCheck on one row raises exactly one LVN_ITEMCHANGED, unlike the fills and sorts above,
    // which raise none; the other rows stay unchecked.
    list.SetCheck(1, TRUE);
    EXPECT_EQ(counting.itemChanged, 1);
    EXPECT_TRUE(list.GetCheck(1));
    EXPECT_FALSE(list.GetCheck(0));
}
