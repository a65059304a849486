// The register watch window on the demo link, used as a user would.
#include <sys/stat.h>

#include <cctype>

#include <gtest/gtest.h>

#include "IoDemoFixture.h"
#include "platform/ui/Button.h"
#include "platform/ui/ColorDialog.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/UserInput.h"
#include "setup/io/WatchListFile.h"
#include "setup/io/windows/QvxWatchRegistersDlg.h"
#include "testing/ListCellText.h"
#include "testing/WindowShot.h"

namespace {

class WatchWindowTest : public IoDemoTest {
protected:
    void SetUp() override
    {
        IoDemoTest::SetUp();
        m_frame.m_registry.RegisterGui("WATCH_REGISTERS", RUNTIME_CLASS(CQvxWatchRegistersDlg), 6, 0);
    }
    // Returns null when the cast fails, so each test asserts on it; otherwise it waits until the
    // dialog's stages are done.
    CQvxWatchRegistersDlg* Open()
    {
        auto* dlg = dynamic_cast<CQvxWatchRegistersDlg*>(m_frame.m_registry.CreateGui("WATCH_REGISTERS", nullptr, 1));
        if (dlg) {
            EXPECT_TRUE(Wait([&] { return dlg->AreStagesDone(); }));
        }
        return dlg;
    }
    // Fills the setup dialog as a user would and presses OK.
    static void FillSetup(const char* query, const char* period, int formId = 0, const char* setValue = nullptr)
    {
        // The handler is installed for the next modal window, so it must be queued before the
        // click that opens the setup dialog; a null argument leaves that field as the dialog
        // filled it.
        kvtest::OnNextModal([=](CWnd* modal) {
            if (query) {
                // Typing goes in at the caret, so the field is emptied first to make the typed
                // query replace what is there.
                modal->SetDlgItemText(IDC_WATCH_QUERY, "");
                kvtest::TypeText(modal->GetDlgItem(IDC_WATCH_QUERY), query);
            }
            if (period) {
                modal->SetDlgItemText(IDC_WATCH_PERIOD, "");
                kvtest::TypeText(modal->GetDlgItem(IDC_WATCH_PERIOD), period);
            }
            if (formId)
                kvtest::Click(modal->GetDlgItem(formId));
            // The set value is typed without clearing the field first.
            if (setValue)
                kvtest::TypeText(modal->GetDlgItem(IDC_WATCH_SET_VALUE_TEXT), setValue);
            kvtest::Click(modal->GetDlgItem(IDOK));
            // A refused entry keeps the dialog open: cancel it then.
            if (modal->GetSafeHwnd() && modal->IsWindowVisible())
                kvtest::Click(modal->GetDlgItem(IDCANCEL));
        });
    }
    // The period defaults to "100"; formId picks a display form radio such as IDC_WATCH_HEX.
    static void Add(CQvxWatchRegistersDlg* dlg, const char* query, const char* period = "100", int formId = 0)
    {
        FillSetup(query, period, formId);
        kvtest::Click(dlg->GetDlgItem(IDC_WATCH_ADD));
    }
    // Deselects every row and then selects the given ones; waiting for the Edit button to be
    // enabled exactly when a row is selected lets the dialog handle the selection change before
    // the test goes on.
    static void Select(CQvxWatchRegistersDlg* dlg, std::initializer_list<int> rows)
    {
        CReportCtrl& list = dlg->GetList();
        for (int row = 0; row < list.GetItemCount(); ++row)
            list.SetItemState(row, 0, LVIS_SELECTED);
        for (int row : rows)
            list.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
        EXPECT_TRUE(Wait([&] { return dlg->GetDlgItem(IDC_WATCH_EDIT)->IsWindowEnabled() == (rows.size() > 0); }));
    }
    static CString Value(CQvxWatchRegistersDlg* dlg, int row) { return dlg->GetList().GetItemText(row, 1); }
    // Picks a point 30 pixels into the row's bounds, at its vertical centre, so mouse events land
    // on that row.
    static CPoint RowCentre(CQvxWatchRegistersDlg* dlg, int row)
    {
        CRect rect;
        EXPECT_TRUE(dlg->GetList().GetItemRect(row, &rect, LVIR_BOUNDS));
        return CPoint(rect.left + 30, rect.CenterPoint().y);
    }
    // Joins the watches' queries with commas, for example "MOD,CS,VER,SN", so a test can compare
    // the whole order in one string.
    static std::string Order(CQvxWatchRegistersDlg* dlg)
    {
        std::string order;
        for (int i = 0; i < dlg->GetWatches().GetCount(); ++i)
            order += (i ? "," : "") + std::string(dlg->GetWatches().GetAt(i)->m_queryExpression);
        return order;
    }
    // The rows show the watches, in the same order.
    static void ExpectRowsFollowTheList(CQvxWatchRegistersDlg* dlg)
    {
        ASSERT_EQ(dlg->GetList().GetItemCount(), dlg->GetWatches().GetCount());
        for (int i = 0; i < dlg->GetWatches().GetCount(); ++i)
            EXPECT_EQ(std::string(dlg->GetList().GetItemText(i, 0)),
                      "Tavro:" + std::string(dlg->GetWatches().GetAt(i)->m_description));
    }
};

TEST_F(WatchWindowTest, ARangeAddsOneWatchPerNumberAfterYes)
{
    CQvxWatchRegistersDlg* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    // The answer is queued before Add, because the question is asked while the setup dialog's OK
    // is handled.
    AfxQueueScriptedAnswer(IDYES);
    // "ABC[1-3]" expands to ABC1, ABC2 and ABC3, and the question lists each of them on its own
    // line.
    Add(dlg, "ABC[1-3]");
    ASSERT_EQ(dlg->GetWatches().GetCount(), 3);
    EXPECT_EQ(std::string(dlg->GetWatches().GetAt(2)->m_queryExpression), "ABC3");
    EXPECT_EQ(std::string(dlg->GetList().GetItemText(1, 0)), "Tavro:ABC2");
    EXPECT_TRUE(Shown(Boxes(), "Would you like to add the following watches?\r\n\r\nABC1\r\nABC2\r\nABC3\r\n"));

    // Answering No adds none of ABC4 or ABC5, so the count stays at 3.
    AfxQueueScriptedAnswer(IDNO);
    Add(dlg, "ABC[4-5]");
    EXPECT_EQ(dlg->GetWatches().GetCount(), 3);
}

// A range of one number adds one watch, which asks the register it names.
TEST_F(WatchWindowTest, ARangeOfOneNumberAddsAWatchThatIsAsked)
{
    // Model data entries: the number is the index the watch reads MDL at.
    SetIndexed(kTavro, MnemonicToCode("MDL"), MnemonicToCode("MDI"), 12, 40);
    // Index 13 holds 41, so the second row can only show that value if it reads MDL at 13.
    SetIndexed(kTavro, MnemonicToCode("MDL"), MnemonicToCode("MDI"), 13, 41);
    CQvxWatchRegistersDlg* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    const struct {
        const char* typed;
        const char* named;
        const char* value;
    } cases[] = {{"MDI [12] MDL", "MDI 12 MDL", "40"}, {"MDI [13-13] MDL", "MDI 13 MDL", "41"}};
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(cases[row].typed);
        Add(dlg, cases[row].typed);
        ASSERT_EQ(dlg->GetWatches().GetCount(), row + 1);
        EXPECT_EQ(std::string(dlg->GetWatches().GetAt(row)->m_queryExpression), cases[row].named);
        EXPECT_EQ(std::string(dlg->GetList().GetItemText(row, 0)), std::string("Tavro:") + cases[row].named);
        EXPECT_TRUE(Wait([&] { return Value(dlg, row).Find(cases[row].value) == 0; })) << Value(dlg, row);
    }
    // A single number is added without asking the question that a range of several numbers raises.
    EXPECT_FALSE(Shown(Boxes(), "Would you like to add the following watches?"));
}

// A blank inside a range's number is a slip, not the number its digits would make together.
TEST_F(WatchWindowTest, ARangeWithABlankInsideANumberIsRefusedNamingTheField)
{
    CQvxWatchRegistersDlg* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    Boxes();
    for (int i = 0; i < 3; ++i)
        AfxQueueScriptedAnswer(IDYES);  // what a question to add would be answered
    Add(dlg, "MDI [1 0] MDL");
    // Answers left unused are dropped, so they cannot answer a box in a later step.
    AfxDropScriptedAnswers();
    EXPECT_EQ(dlg->GetWatches().GetCount(), 0);
    EXPECT_TRUE(Shown(Boxes(), "\"Register query\" takes register numbers such as 1,3,5-7 between its brackets; \"1 0\" "
                               "is not such a list, and nothing was added."));
}

// The Register column dragged wider or narrower: the Value column takes the rest.
TEST_F(WatchWindowTest, TheValueColumnFillsWhatTheRegisterColumnLeaves)
{
    CQvxWatchRegistersDlg* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    CReportCtrl& list = dlg->GetList();
    CRect client;
    list.GetClientRect(&client);
    // With a client width of 400, the widths 100 and 200 leave 300 and 200 for the Value column.
    for (int width : {client.Width() / 4, client.Width() / 2}) {
        list.SetColumnWidth(0, width);
        // Lets the dialog handle the width change before the Value column is read.
        AfxPumpMessages();
        EXPECT_EQ(list.GetColumnWidth(1), client.Width() - width) << width;
    }
}

TEST_F(WatchWindowTest, RefusalsKeepTheDialogOpen)
{
    CQvxWatchRegistersDlg* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    // Each bad entry is refused with its own message and adds nothing; 0 and 100000 lie just
    // outside 1 to 99999, and "1OO" holds letters O, not zeros.
    const struct {
        const char* query;
        const char* period;
        const char* message;
    } cases[] = {
        {"ABC 100", "100", "Cannot set register value here."},
        {"abc def ghi", "100", "Invalid register query entered."},
        {"ABC", "0", "Please enter a value between 1 and 99999."},
        {"ABC", "100000", "Please enter a value between 1 and 99999."},
        {"ABC", "1OO", "\"Update period (ms)\" takes a number; \"1OO\" is not one, and nothing was kept."},
    };
    for (const auto& c : cases) {
        Add(dlg, c.query, c.period);
        EXPECT_TRUE(Shown(Boxes(), c.message)) << c.query << " " << c.period;
        EXPECT_EQ(dlg->GetWatches().GetCount(), 0);
    }
    Add(dlg, "ABC", "100");
    ASSERT_EQ(dlg->GetWatches().GetCount(), 1);
    Select(dlg, {0});
    // A null period keeps the one already set; editing the existing watch refuses a range even of
    // one number.
    FillSetup("ABC[1]", nullptr);
    kvtest::Click(dlg->GetDlgItem(IDC_WATCH_EDIT));
    EXPECT_TRUE(Shown(Boxes(), "Cannot use ranges here."));
}

// The description takes the query as the query edit loses the focus; a user who clicks into it
// and types gets the label typed, and a second click places the caret where it lands.
TEST_F(WatchWindowTest, TheLabelReadsTheDescriptionTyped)
{
    CQvxWatchRegistersDlg* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    CString filled, typed;
    kvtest::OnNextModal([&](CWnd* modal) {
        CWnd* query = modal->GetDlgItem(IDC_WATCH_QUERY);
        CWnd* description = modal->GetDlgItem(IDC_WATCH_DESCRIPTION);
        CRect box;
        description->GetClientRect(&box);
        kvtest::ClickAt(query, CPoint(5, 5));
        kvtest::TypeText(query, "PSF");
        // Clicking the description moves the focus off the query, which copies "PSF" into it.
        kvtest::ClickAt(description, CPoint(box.right - 5, box.CenterPoint().y));
        description->GetWindowText(filled);
        // The first typing replaces the copied "PSF"; the click near the left edge then puts the
        // caret before "position", so "my " yields "my position".
        kvtest::TypeText(description, "position");
        kvtest::ClickAt(description, CPoint(1, box.CenterPoint().y));
        kvtest::TypeText(description, "my ");
        description->GetWindowText(typed);
        kvtest::Click(modal->GetDlgItem(IDOK));
    });
    kvtest::Click(dlg->GetDlgItem(IDC_WATCH_ADD));
    EXPECT_EQ(std::string(filled), "PSF") << "the query was copied as the focus left it";
    EXPECT_EQ(std::string(typed), "my position");
    ASSERT_EQ(dlg->GetWatches().GetCount(), 1);
    EXPECT_EQ(std::string(dlg->GetWatches().GetAt(0)->m_queryExpression), "PSF");
    EXPECT_EQ(std::string(dlg->GetList().GetItemText(0, 0)), "Tavro:my position");
}

TEST_F(WatchWindowTest, ValuesFollowTheDriveUnlessPaused)
{
    const int code = MnemonicToCode("ABC");
    SetRegister(kTavro, code, 0x1A);
    CQvxWatchRegistersDlg* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    Add(dlg, "ABC", "50", IDC_WATCH_HEX);
    // 0x1A is shown as eight hex digits, "0000001a", followed by the form name.
    ASSERT_TRUE(Wait([&] { return Value(dlg, 0).Find("0000001a (hex) (") == 0; })) << Value(dlg, 0);

    kvtest::Click(dlg->GetDlgItem(IDC_WATCH_PAUSE));
    const CString paused = Value(dlg, 0);
    SetRegister(kTavro, code, 0x2B);
    // While paused the watch's own text keeps taking new readings, and only the list cell holds
    // the old one.
    ASSERT_TRUE(Wait([&] { return dlg->GetWatches().GetAt(0)->m_valueText.Find("2b") >= 0; }));
    EXPECT_EQ(Value(dlg, 0), paused);
    kvtest::Click(dlg->GetDlgItem(IDC_WATCH_PAUSE));
    EXPECT_TRUE(Wait([&] { return Value(dlg, 0).Find("0000002b") == 0; }));
    Screenshot(dlg, "watch_registers");
}

TEST_F(WatchWindowTest, AThirtyTwoBitBinaryValueShowsWhole)
{
    SetRegister(kTavro, MnemonicToCode("ABC"), 0x1A);
    CQvxWatchRegistersDlg* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    Add(dlg, "ABC", "50", IDC_WATCH_BINARY);
    // 0x1A is 11010 in binary, padded to 32 digits.
    ASSERT_TRUE(Wait([&] { return Value(dlg, 0).Find("00000000000000000000000000011010 (bin) (") == 0; }))
        << Value(dlg, 0);
    EXPECT_TRUE(CellShowsWhole(dlg->GetList(), 0, 1));
}

TEST_F(WatchWindowTest, CheckBoxesRemoveOrderAndSetValue)
{
    CQvxWatchRegistersDlg* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    for (const char* query : {"ABC", "XYZ", "QRS"})
        Add(dlg, query, "50");
    ASSERT_EQ(dlg->GetWatches().GetCount(), 3);

    // Unchecking a row stops its query and shows N/A.
    dlg->GetList().SetCheck(1, FALSE);
    dlg->SendMessage(WM_REPORT_CHECKCHANGED, 1, WM_LBUTTONDOWN);
    EXPECT_EQ(dlg->GetWatches().GetAt(1)->m_enabled, 0);
    EXPECT_EQ(dlg->GetWatches().GetAt(1)->m_jobId, 0u);
    EXPECT_TRUE(Wait([&] { return Value(dlg, 1) == "N/A"; }));

    // The selection moves before the first row, keeping its order.
    Select(dlg, {1, 2});
    // From ABC, XYZ, QRS, moving rows 1 and 2 before row 0 gives XYZ, QRS, ABC.
    dlg->MoveSelectionTo(0);
    EXPECT_EQ(std::string(dlg->GetWatches().GetAt(0)->m_queryExpression), "XYZ");
    EXPECT_EQ(std::string(dlg->GetWatches().GetAt(1)->m_queryExpression), "QRS");
    EXPECT_EQ(std::string(dlg->GetList().GetItemText(2, 0)), "Tavro:ABC");

    // A set value reaches the drive, which has the register.
    SetRegister(kTavro, MnemonicToCode("ABC"), 0);
    Select(dlg, {2});
    // The leading blank in " 1234" is accepted.
    FillSetup(nullptr, nullptr, 0, " 1234");
    kvtest::Click(dlg->GetDlgItem(IDC_WATCH_EDIT));
    EXPECT_TRUE(Wait([&] { return Register(kTavro, MnemonicToCode("ABC")) == 1234; }));

    AfxQueueScriptedAnswer(IDYES);
    Select(dlg, {0});
    // Row 0 is XYZ after the move, so QRS becomes the first watch.
    kvtest::Click(dlg->GetDlgItem(IDC_WATCH_REMOVE));
    EXPECT_TRUE(Shown(Boxes(), "Remove selected watches?"));
    ASSERT_EQ(dlg->GetWatches().GetCount(), 2);
    EXPECT_EQ(dlg->GetList().GetItemCount(), 2);
    EXPECT_EQ(std::string(dlg->GetWatches().GetAt(0)->m_queryExpression), "QRS");
}

// The set value is written after the register's name: a slip such as "12s0" would read as
// a second command. It is one whole number, or the command's own "$" hex, or nothing is sent.
TEST_F(WatchWindowTest, ASetValueThatIsNoNumberWritesNothing)
{
    CQvxWatchRegistersDlg* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    Add(dlg, "ABC", "50");
    const WORD abc = MnemonicToCode("ABC");
    SetRegister(kTavro, abc, 7);
    Select(dlg, {0});
    Boxes();
    // Neither entry is one whole number, so each is refused with a box and the register keeps its
    // 7.
    for (const char* typed : {"12s0", "1,2"}) {
        FillSetup(nullptr, nullptr, 0, typed);
        kvtest::Click(dlg->GetDlgItem(IDC_WATCH_EDIT));
        CString expected;
        expected.Format("\"Set value\" takes a number; \"%s\" is not one, and nothing was sent.", typed);
        EXPECT_TRUE(Shown(Boxes(), expected)) << typed;
        Settle();
        EXPECT_EQ(Register(kTavro, abc), 7) << typed;
    }
    // "1,234" is accepted as 1234, and "$1F" as hex 31.
    for (const auto& entry : {std::pair{"1,234", 1234L}, std::pair{"$1F", 31L}}) {
        FillSetup(nullptr, nullptr, 0, entry.first);
        kvtest::Click(dlg->GetDlgItem(IDC_WATCH_EDIT));
        EXPECT_TRUE(Wait([&] { return Register(kTavro, abc) == entry.second; })) << entry.first;
    }
    // The accepted values raise no box.
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(WatchWindowTest, ARegisterTheDriveLacksShowsError)
{
    CQvxWatchRegistersDlg* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    Add(dlg, "QQQ", "50");
    // QQQ is a register the demo drive lacks, so the cell starts with "ERROR" and the watch keeps
    // the error text.
    ASSERT_TRUE(Wait([&] { return Value(dlg, 0).Find("ERROR") == 0; })) << Value(dlg, 0);
    EXPECT_FALSE(dlg->GetWatches().GetAt(0)->m_errorText.IsEmpty());
}

TEST_F(WatchWindowTest, ListsSurviveClosingAndFiles)
{
    CQvxWatchRegistersDlg* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    Add(dlg, "ABC", "250", IDC_WATCH_BINARY);
    const std::string path = m_home.File("list.wls");
    kvtest::QueueFileDialogAnswer(path.c_str());
    dlg->OnSave();
    // A save that is refused names the file and the reason.
    ASSERT_EQ(mkfifo(m_home.File("pipe.wls").c_str(), 0600), 0);
    Boxes();
    for (const auto& [file, reason] : {std::pair{m_home.File("no/such/list.wls"), "No such file or directory"},
                                       std::pair{m_home.File("pipe.wls"), "Not a file but a device, pipe or socket"}}) {
        kvtest::QueueFileDialogAnswer(file.c_str());
        dlg->OnSave();
        const std::string told = "Cannot write the watch list file " + file + " (" + reason + ").";
        EXPECT_TRUE(Shown(Boxes(), told.c_str())) << told;
    }
    kvtest::CloseWindow(dlg);
    // The frame's window list empties once the closed dialog is gone; the reopened dialog restores
    // the watch with its binary form and 250 ms as 0.25 seconds.
    ASSERT_TRUE(Wait([&] { return m_frame.m_list.IsEmpty(); }));

    dlg = Open();
    ASSERT_NE(dlg, nullptr);
    ASSERT_EQ(dlg->GetWatches().GetCount(), 1);
    EXPECT_EQ(dlg->GetWatches().GetAt(0)->m_displayAs, kWatchBinary);
    EXPECT_DOUBLE_EQ(dlg->GetWatches().GetAt(0)->m_updateSecs, 0.25);

    // A damaged file changes nothing and says so once.
    m_home.Write("bad.wls", "not a list");
    kvtest::QueueFileDialogAnswer(m_home.File("bad.wls").c_str());
    dlg->OnLoad();
    EXPECT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(dlg->GetWatches().GetCount(), 1);

    AfxQueueScriptedAnswer(IDYES);
    Select(dlg, {0});
    kvtest::Click(dlg->GetDlgItem(IDC_WATCH_REMOVE));
    ASSERT_EQ(dlg->GetWatches().GetCount(), 0);
    kvtest::QueueFileDialogAnswer(path.c_str());
    dlg->OnLoad();
    ASSERT_EQ(dlg->GetWatches().GetCount(), 1);
    EXPECT_EQ(dlg->GetList().GetItemCount(), 1);
    // A loaded watch has its query submitted again, so it holds a job id.
    EXPECT_NE(dlg->GetWatches().GetAt(0)->m_jobId, 0u);
}

TEST_F(WatchWindowTest, DraggedRowsDropWhereTheMouseIsReleased)
{
    CQvxWatchRegistersDlg* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    for (const char* query : {"VER", "SN", "MOD", "CS"})
        Add(dlg, query, "50");
    ASSERT_EQ(dlg->GetWatches().GetCount(), 4);
    CReportCtrl& list = dlg->GetList();

    // Upwards: the two selected rows go before the row under the release, in their order.
    Select(dlg, {2, 3});
    // From VER, SN, MOD, CS: rows 2 and 3 dropped on row 0 give MOD, CS, VER, SN.
    kvtest::MouseDown(&list, RowCentre(dlg, 3));
    kvtest::MouseUp(&list, RowCentre(dlg, 0));
    EXPECT_EQ(Order(dlg), "MOD,CS,VER,SN");
    ExpectRowsFollowTheList(dlg);
    EXPECT_EQ(dlg->GetDropTarget(), -1) << "no row stays highlighted";

    // Downwards: the row lands on the row under the release; the row under the mouse is highlighted on the way.
    Select(dlg, {0});
    kvtest::MouseDown(&list, RowCentre(dlg, 0));
    const CPoint over = RowCentre(dlg, 2);
    // The move is passed straight to the dialog's message handler with the left button held, so
    // the row under the mouse becomes the drop target.
    dlg->HandleWindowMessage(list.GetSafeHwnd(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(over.x, over.y));
    EXPECT_EQ(dlg->GetDropTarget(), 2);
    EXPECT_NE(list.GetItemBkColor(0, 2), RGB(255, 255, 255)) << "highlighted";
    // MOD is taken from row 0 and takes row 3: CS, VER, SN, MOD.
    kvtest::MouseUp(&list, RowCentre(dlg, 3));
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(list.GetItemBkColor(0, row), RGB(255, 255, 255)) << "the rows' own colours again: " << row;
    EXPECT_EQ(Order(dlg), "CS,VER,SN,MOD");
    ExpectRowsFollowTheList(dlg);

    // A press and release on the same row moves nothing; the values still follow their watches.
    Select(dlg, {1});
    kvtest::ClickAt(&list, RowCentre(dlg, 1));
    EXPECT_EQ(Order(dlg), "CS,VER,SN,MOD");
    // Registers the demo drive has, so a row shows its own reading, not an error or a blank left by the move.
    EXPECT_TRUE(Wait([&] { const CString v = Value(dlg, 1); return !v.IsEmpty() && std::isdigit(static_cast<unsigned char>(v[0])) != 0; })) << Value(dlg, 1);
}

TEST_F(WatchWindowTest, ACancelledColourKeepsTheWatchesColours)
{
    CQvxWatchRegistersDlg* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    Add(dlg, "ABC", "50");
    Select(dlg, {0});
    // Queues the two colour answers and the OK click inside the setup dialog, then opens it with
    // Edit.
    auto edit = [&](long rowColour, long textColour) {
        kvtest::OnNextModal([=](CWnd* modal) {
            kvtest::QueueColorDialogAnswer(rowColour);
            kvtest::Click(modal->GetDlgItem(IDC_WATCH_ROW_COLOUR));
            kvtest::QueueColorDialogAnswer(textColour);
            kvtest::Click(modal->GetDlgItem(IDC_WATCH_TEXT_COLOUR));
            kvtest::Click(modal->GetDlgItem(IDOK));
        });
        kvtest::Click(dlg->GetDlgItem(IDC_WATCH_EDIT));
    };
    edit(RGB(0, 255, 0), RGB(255, 0, 0));
    EXPECT_EQ(dlg->GetWatches().GetAt(0)->m_rowColour, static_cast<int>(RGB(0, 255, 0)));
    EXPECT_EQ(dlg->GetWatches().GetAt(0)->m_textColour, static_cast<int>(RGB(255, 0, 0)));
    // An answer of -1 stands for a cancelled colour dialog, and the colours set before stay.
    edit(-1, -1);
    EXPECT_EQ(dlg->GetWatches().GetAt(0)->m_rowColour, static_cast<int>(RGB(0, 255, 0)));
    EXPECT_EQ(dlg->GetWatches().GetAt(0)->m_textColour, static_cast<int>(RGB(255, 0, 0)));
}

TEST_F(WatchWindowTest, TheStressHookKeepsListRowsAndQueriesTogether)
{
    CQvxWatchRegistersDlg* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    for (const char* query : {"ABC", "XYZ", "QRS"})
        Add(dlg, query, "50");
    auto enabledCount = [&] {
        int enabled = 0;
        for (int i = 0; i < dlg->GetWatches().GetCount(); ++i)
            enabled += dlg->GetWatches().GetAt(i)->m_enabled;
        return enabled;
    };
    const int before = enabledCount();
    // The test expects this call to leave exactly one more watch disabled than before.
    dlg->RandomExercise(63);
    EXPECT_EQ(enabledCount(), before - 1) << "one check box toggled";
    std::string order = Order(dlg);
    for (const char* query : {"ABC", "XYZ", "QRS"})
        EXPECT_NE(order.find(query), std::string::npos) << "a removed watch comes back: " << order;
    ExpectRowsFollowTheList(dlg);
    // For each watch, a job id is held exactly when it is enabled, and its check box agrees with
    // it.
    for (int i = 0; i < dlg->GetWatches().GetCount(); ++i) {
        const CWatchRegisterItem& watch = *dlg->GetWatches().GetAt(i);
        EXPECT_EQ(watch.m_jobId != 0, watch.m_enabled != 0) << watch.m_queryExpression;
        EXPECT_EQ(dlg->GetList().GetCheck(i) != 0, watch.m_enabled != 0) << watch.m_queryExpression;
    }
    const int disabled = [&] {
        for (int i = 0; i < dlg->GetWatches().GetCount(); ++i)
            if (!dlg->GetWatches().GetAt(i)->m_enabled)
                return i;
        return -1;
    }();
    ASSERT_GE(disabled, 0);
    EXPECT_TRUE(Wait([&] { return Value(dlg, disabled) == "N/A"; }));
}

TEST_F(WatchWindowTest, ResizingKeepsTheLayoutAndTheOpeningSize)
{
    CQvxWatchRegistersDlg* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    CRect opened;
    dlg->GetWindowRect(&opened);
    dlg->MoveWindow(opened.left, opened.top, opened.Width() + 200, opened.Height() + 100);
    CRect client, list, add;
    dlg->GetClientRect(&client);
    dlg->GetList().GetWindowRect(&list);
    dlg->ScreenToClient(&list);
    dlg->GetDlgItem(IDC_WATCH_ADD)->GetWindowRect(&add);
    dlg->ScreenToClient(&add);
    EXPECT_EQ(list.left, 10);
    EXPECT_EQ(client.right - list.right, 10);
    EXPECT_EQ(add.top, list.bottom + 5);
    // The two columns together span the list's width, give or take 30 pixels.
    EXPECT_GE(dlg->GetList().GetColumnWidth(0) + dlg->GetList().GetColumnWidth(1), list.Width() - 30)
        << "the Value column fills the rest";

    // A window dragged down to 40 by 40 is held to at least its opening size.
    dlg->MoveWindow(opened.left, opened.top, 40, 40);
    CRect shrunk;
    dlg->GetWindowRect(&shrunk);
    EXPECT_GE(shrunk.Width(), opened.Width());
    EXPECT_GE(shrunk.Height(), opened.Height());
}

TEST_F(WatchWindowTest, AnUnparsableQueryIsShownButNotSubmitted)
{
    CWatchRegisterList list;
    CWatchRegisterItem good, bad;
    good.m_queryExpression = good.m_description = "ABC";
    good.m_drive = kTavro;
    bad.m_queryExpression = bad.m_description = "abc def ghi";
    bad.m_drive = kTavro;
    list.Add(good);
    list.Add(bad);
    CString error;
    const std::string path = m_home.File("mixed.wls");
    // The file is written directly, so it can hold a query that the setup dialog would refuse.
    ASSERT_TRUE(CWatchListFile::Save(path.c_str(), list, CWatchDisplaySettings(), error)) << error;
    CQvxWatchRegistersDlg* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    kvtest::QueueFileDialogAnswer(path.c_str());
    dlg->OnLoad();
    ASSERT_EQ(dlg->GetWatches().GetCount(), 2);
    EXPECT_EQ(dlg->GetList().GetItemCount(), 2);
    EXPECT_NE(dlg->GetWatches().GetAt(0)->m_jobId, 0u);
    // The unparsable query is listed but gets no job id, and no box is raised.
    EXPECT_EQ(dlg->GetWatches().GetAt(1)->m_jobId, 0u);
    EXPECT_EQ(std::string(dlg->GetList().GetItemText(1, 0)), "Tavro:abc def ghi");
    EXPECT_TRUE(Boxes().empty());
}

}  // namespace
