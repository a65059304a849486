/*
 * Drives the absolute-encoder database dialog through its buttons, report cells, menus and message
 * boxes, against a table loaded from a temporary file and a local test HTTP server that plays the
 * cloud. SetUp writes a four-record table, loads it, points a cloud interface at the test server,
 * and installs the database, the cloud interface and a scriptable network hook where the dialog
 * looks for them; TearDown removes them again. Each test calls Open, then acts as a user would and
 * queues answers for the message boxes it expects. Results are checked in three places: the
 * recordset's current record, the table's stored rows and the saved file.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <filesystem>

#include <cstdlib>
#include <string>
#include <vector>

#include "CloudWindowsBench.h"
#include "database/QvxCloudDatabaseInterface.h"
#include "database/QvxDatabase.h"
#include "database/windows/DatabaseAppServices.h"
#include "database/windows/EditAbsEncDbDlg.h"
#include "platform/core/MessageBox.h"
#include "platform/core/Profile.h"
#include "platform/io/NetworkStatus.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Button.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Edit.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MdiFrameWnd.h"
#include "platform/ui/UserInput.h"
#include "platform/ui/WinApp.h"
#include "resources/ids/AddManufacturerIds.h"
#include "resources/ids/EditAbsEncDbIds.h"
#include "resources/ids/EditSubmitterIds.h"
#include "testing/TempDir.h"
#include "testing/TestHttpServer.h"
#include "testing/WindowShot.h"

namespace {

using Mode = TestHttpServer::Mode;
using cloudbench::Boxes;

// One record for each of the four statuses. Bits is numeric with no decimals and Status defaults
// to "Local". The dialog browses the records sorted by manufacturer, then model: Heid - ECN, Heid
// - EQN, Ren - Res, Sick - AFS.
const char* const kEncoders =
    "<tabledef>\n"
    "<fieldname=\"Manufacturer\", type=STRING>\n"
    "<fieldname=\"Model\", type=STRING>\n"
    "<fieldname=\"Bits\", type=NUMERIC, decdigits=0, default=\"0\">\n"
    "<fieldname=\"Status\", type=STRING, default=\"Local\">\n"
    "</tabledef>\n"
    "{\"Sick\", \"AFS\", \"18\", \"Ready To Submit\"}\n"
    "{\"Heid\", \"EQN\", \"25\", \"Approved\"}\n"
    "{\"Ren\", \"Res\", \"26\", \"Submitted\"}\n"
    "{\"Heid\", \"ECN\", \"13\", \"Local\"}\n";

// Path prefix on the test server. It is joined to the server URL for the cloud URL, and also
// prefixes every endpoint given to SetReply and SetMode, so the dialog's requests reach those
// replies.
const std::string kCloud = "/4F2A/";

// Hands the dialog the fixture's database and cloud interface through the installed services. Both
// pointers stay null until SetUp fills them.
class EditAbsEncDbServices : public CDatabaseAppServices {
public:
    CQvxDatabase* GetTableDatabase() override { return database; }
    CQvxCloudDatabaseInterface* GetCloudInterface() override { return cloud; }
    CQvxDatabase* database = nullptr;
    CQvxCloudDatabaseInterface* cloud = nullptr;
};

// Scriptable network check. IsNetworkAlive returns `alive` and PingHost returns `answers`, so a
// test can simulate a dead network (alive FALSE) or a silent host (answers 0).
class EditAbsEncDbNetwork : public CNetworkStatusHook {
public:
    BOOL IsNetworkAlive(DWORD*) override { return alive; }
    int PingHost(const char* host) override
    {
        // Recorded so a test can check which host the dialog pinged before submitting; it should
        // be the cloudHost set in SetUp.
        pinged = host;
        return answers;
    }
    BOOL alive = TRUE;
    int answers = 1;
    std::string pinged;
};

class EditAbsEncDbDlgTest : public ::testing::Test {
protected:
    // The table file must exist before LoadTable reads it. Services and the hook are installed
    // here, before any test calls Open, so the dialog finds the database and cloud interface when
    // it is created.
    void SetUp() override
    {
        home.Write("AbsEncDB.txt", kEncoders);
        CString error;
        // Because ASSERT is used inside SetUp, a load failure stops the test before any dialog is
        // made, and the loader's error text is printed.
        ASSERT_TRUE(db.LoadTable(home.File("AbsEncDB.txt").c_str(), &error)) << error.GetString();
        // Tests read rows straight from this table to see what the dialog actually stored, as
        // opposed to what the recordset shows.
        table = db.FindTable("AbsEncDB");
        // Built from the running test server's address plus kCloud, so the submit and retrieve
        // requests land on endpoints the tests configure.
        cloud.loginData.cloudUrl = server.Url(kCloud).c_str();
        // The host the dialog pings through the network hook; the submit test expects it back in
        // `pinged`.
        cloud.loginData.cloudHost = "127.0.0.1";
        services.database = &db;
        services.cloud = &cloud;
        CDatabaseAppServices::Install(&services);
        AfxSetNetworkStatusHook(&network);
        setenv("VISUAL", "true", 1);
        // Empties the scripted message log so each test sees only the boxes its own actions raise.
        AfxTakeScriptedMessageLog();
    }
    // Undoes SetUp. The dialog is destroyed first, while the services it uses are still installed.
    // HTTP timeouts changed by the slow-server tests are reset, and the log is emptied for the
    // next test.
    void TearDown() override
    {
        dialog.DestroyWindow();
        CDatabaseAppServices::Install(nullptr);
        AfxSetNetworkStatusHook(nullptr);
        CHttpClient::SetTimeouts(0, 0);
        unsetenv("VISUAL");
        AfxTakeScriptedMessageLog();
    }

    // Creates the dialog from its resource, shows it, and pumps pending messages so its startup
    // work is done before the recordset is read. ASSERT here only leaves Open, so after a failure
    // rs may be null for the rest of the test.
    void Open()
    {
        ASSERT_TRUE(dialog.Create(IDD_EDIT_ABS_ENC_DB));
        dialog.ShowWindow(SW_SHOW);
        AfxPumpMessages();
        rs = dialog.GetRecordset();
        ASSERT_NE(rs, nullptr);
    }
    // Looks up a dialog child by control id; the cast is needed because the resource ids are
    // unsigned.
    CWnd* Item(UINT id) { return dialog.GetDlgItem(static_cast<int>(id)); }
    bool Enabled(UINT id) { return Item(id)->IsWindowEnabled() != FALSE; }
    CString Text(UINT id)
    {
        CString text;
        Item(id)->GetWindowText(text);
        return text;
    }
    // Reads the recordset's current record as text, including edits not yet written. Row and
    // Status instead read the table's stored rows.
    CString Field(const char* name)
    {
        CString text;
        rs->GetFieldValue(name, FALSE, text);
        return text;
    }
    // Picks the record in the selector as a user would.
    void Select(const char* manufacturerAndModel)
    {
        // The cast yields null if the selector is not a combo box; the ASSERT then ends this
        // helper.
        auto* combo = dynamic_cast<CComboBox*>(Item(IDC_AED_RECORD_SELECTOR));
        ASSERT_NE(combo, nullptr);
        // Entries read "Manufacturer - Model" and must match exactly. The first match is picked
        // through the list as a user click would pick it.
        for (int i = 0; i < combo->GetCount(); ++i) {
            CString text;
            combo->GetLBText(i, text);
            if (text == manufacturerAndModel) {
                ASSERT_TRUE(kvtest::PickItem(combo, i));
                return;
            }
        }
        // Reached only when no entry matched, so a misspelled record fails loudly instead of
        // silently keeping the old selection.
        FAIL() << "no record " << manufacturerAndModel;
    }
    // Report lines are one per field. Column 0 holds the field name and column 1 its value, which
    // is why Cell and TypeInCell use column 1.
    int Line(const char* field) { return dialog.LineOfField(field); }
    // The qualified call runs CReportCtrl's GetItemText directly, without virtual dispatch, so it
    // returns the text the list control holds.
    CString Cell(const char* field) { return dialog.m_list.CReportCtrl::GetItemText(Line(field), 1); }
    // Opens the in-place editor on the field's value, clears it and types. Tests end the text with
    // "\r" to commit the cell. EditSubItem failing, for example on a read-only record, ends the
    // helper through the ASSERT.
    void TypeInCell(const char* field, const char* text)
    {
        ASSERT_TRUE(dialog.m_list.EditSubItem(1, Line(field)));
        dialog.m_list.GetEditBox()->SetWindowText("");
        kvtest::TypeText(dialog.m_list.GetEditBox(), text);
    }
    // Menu paths separate levels with "|", as in "File|Save". Returns whether the item was found
    // and chosen.
    bool Menu(const char* path) { return kvtest::ChooseMenuItem(&dialog, path) != FALSE; }
    // Substring match, so a test only needs part of a box's text, such as the first line of a
    // longer report.
    static bool Shown(const std::vector<CString>& boxes, const char* text)
    {
        for (const CString& box : boxes)
            if (box.Find(text) >= 0)
                return true;
        return false;
    }
    // The table file as it is on disk; it changes only when the dialog saves.
    std::string Saved() { return home.Read("AbsEncDB.txt"); }
    std::string Status(const char* model)
    {
        const int column = table->fields.FindField("Model");
        const int status = table->fields.FindField("Status");
        for (POSITION pos = table->rows.GetHeadPosition(); pos;) {
            const CQvxDatabaseTableDataRow* row = table->rows.GetNext(pos);
            if (row->values[column] == model)
                return row->values[status].str();
        }
        return "<none>";
    }
    // Returns the stored row itself, so tests can set its syncFlags directly. Returns null when
    // the model is gone, as after a delete or a merge that dropped it.
    CQvxDatabaseTableDataRow* Row(const char* model)
    {
        const int column = table->fields.FindField("Model");
        for (POSITION pos = table->rows.GetHeadPosition(); pos;) {
            CQvxDatabaseTableDataRow* row = table->rows.GetNext(pos);
            if (row->values[column] == model)
                return row;
        }
        return nullptr;
    }

    // Members are destroyed in reverse order: the dialog goes before the network hook, the cloud
    // interface, the database and the server, and the temporary directory goes last.
    TempDir home;
    TestHttpServer server;
    CQvxDatabase db;
    CQvxDatabaseTable* table = nullptr;
    CQvxCloudDatabaseInterface cloud;
    EditAbsEncDbServices services;
    EditAbsEncDbNetwork network;
    CEditAbsEncDbDlg dialog;
    CQvxDatabaseRecordset* rs = nullptr;
};

}  // namespace

// Checks which buttons and edits each status and sync-flag combination allows, the menu bar, and
// the navigation buttons at both ends of the sorted records.
TEST_F(EditAbsEncDbDlgTest, ButtonsAndEditingFollowTheStatusAndTheSyncFlags)
{
    Open();
    CString caption;
    dialog.GetWindowText(caption);
    EXPECT_EQ(caption, "Edit Absolute Encoder Database");
    EXPECT_EQ(kvtest::MenuBarTexts(&dialog), (std::vector<CString>{"File", "Cloud", "View"}));
    // The write button is hidden when the dialog first opens; the cases below still check whether
    // it is enabled.
    EXPECT_FALSE(Item(IDC_AED_WRITE)->IsWindowVisible());

    // del, edit and submit are the expected enabled states of Delete, Write and Submit; submitText
    // is the label Submit should show.
    struct Case {
        const char* record;
        DWORD flags;
        bool del;
        bool edit;
        bool submit;
        const char* submitText;
    };
    const Case cases[] = {
        {"Heid - ECN", 0, true, true, true, "Submit"},          // Local
        {"Heid - EQN", 0, false, false, false, "Submit"},       // Approved
        {"Ren - Res", 0, true, false, true, "Submit"},          // Submitted
        {"Sick - AFS", 0, true, true, true, "Un-Submit"},       // Ready To Submit
        {"Heid - ECN", 0x4, true, false, true, "Submit"},       // synchronised: no edit
        {"Heid - ECN", 0x8, false, true, true, "Submit"},       // synchronised: no delete
        {"Sick - AFS", 0xC, false, false, true, "Un-Submit"},
    };
    // Both trace lines are printed with any failure, so a failing row shows its record and flags.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        SCOPED_TRACE(c.flags);
        // ECN and AFS are the only records whose flags a case changes, so they are cleared first
        // and no earlier case carries over.
        for (const char* model : {"ECN", "AFS"})
            Row(model)->syncFlags = 0;
        // Moving to a different record first makes the next Select a real change of record. The
        // dialog therefore reevaluates its controls after the flags below are set.
        Select("Heid - EQN");
        // Takes the model after " - ". For "Heid - ECN", Find returns 4, so Mid(7) gives "ECN".
        const CString model = CString(c.record).Mid(CString(c.record).Find(" - ") + 3);
        Row(model)->syncFlags = c.flags;
        Select(c.record);
        EXPECT_EQ(Enabled(IDC_AED_DELETE), c.del);
        EXPECT_EQ(Enabled(IDC_AED_WRITE), c.edit);
        // The list's read-only flag is 0 exactly when the record can be edited.
        EXPECT_EQ(dialog.m_list.m_readOnly, c.edit ? 0 : 1);
        EXPECT_EQ(dialog.m_list.CanEditSubItem(Line("Bits"), 1) != FALSE, c.edit);
        EXPECT_EQ(Enabled(IDC_AED_SUBMIT), c.submit);
        EXPECT_EQ(Text(IDC_AED_SUBMIT), c.submitText);
        EXPECT_TRUE(Enabled(IDC_AED_ADD));
    }

    // The ends of the sorted records.
    kvtest::Click(Item(IDC_AED_FIRST));
    // ECN sorts first (Heid before Ren and Sick, ECN before EQN), so First and Previous are greyed
    // there. Last lands on Sick - AFS, and one step back is Ren - Res.
    EXPECT_EQ(Field("Model"), "ECN");
    EXPECT_FALSE(Enabled(IDC_AED_FIRST));
    EXPECT_FALSE(Enabled(IDC_AED_PREVIOUS));
    EXPECT_TRUE(Enabled(IDC_AED_NEXT));
    kvtest::Click(Item(IDC_AED_NEXT));
    EXPECT_EQ(Field("Model"), "EQN");
    kvtest::Click(Item(IDC_AED_LAST));
    EXPECT_EQ(Field("Model"), "AFS");
    EXPECT_TRUE(Enabled(IDC_AED_PREVIOUS));
    EXPECT_FALSE(Enabled(IDC_AED_NEXT));
    EXPECT_FALSE(Enabled(IDC_AED_LAST));
    kvtest::Click(Item(IDC_AED_PREVIOUS));
    EXPECT_EQ(Field("Model"), "Res");
    // Saves an image of the dialog under the given name.
    Screenshot(&dialog, "database_edit_abs_enc_db");
}

// Submit flips a Local record to Ready To Submit and back without asking. On a Submitted record it
// asks first, on an Approved record it refuses, and Delete asks with the model name.
TEST_F(EditAbsEncDbDlgTest, SubmitTogglesTheMarkAndAsksBeforeSubmittingAgain)
{
    Open();
    Select("Heid - ECN");
    kvtest::Click(Item(IDC_AED_SUBMIT));
    EXPECT_EQ(Status("ECN"), "Ready To Submit");
    EXPECT_EQ(Text(IDC_AED_SUBMIT), "Un-Submit");
    kvtest::Click(Item(IDC_AED_SUBMIT));
    EXPECT_EQ(Status("ECN"), "Local");
    EXPECT_EQ(Text(IDC_AED_SUBMIT), "Submit");
    // Neither toggle on the Local record raised a box.
    EXPECT_TRUE(Boxes().empty());

    Select("Ren - Res");
    // The queued answer is consumed by the re-submit question. No leaves the status at Submitted.
    AfxQueueScriptedAnswer(IDNO);
    kvtest::Click(Item(IDC_AED_SUBMIT));
    auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(Shown(boxes, "Re-submit model \"Res\"?"));
    EXPECT_EQ(Status("Res"), "Submitted");
    AfxQueueScriptedAnswer(IDYES);
    kvtest::Click(Item(IDC_AED_SUBMIT));
    EXPECT_EQ(Status("Res"), "Ready To Submit");
    EXPECT_EQ(Text(IDC_AED_SUBMIT), "Un-Submit");
    // A status change through Submit marks the table as modified, which is what makes Save
    // available.
    EXPECT_TRUE(table->modified);

    // The button is greyed on an approved record; a script pressing it gets the refusal.
    Select("Heid - EQN");
    // The greyed button cannot be clicked, so the click is sent as a command message straight to
    // the dialog, and the dialog still checks the status.
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_AED_SUBMIT, BN_CLICKED));
    boxes = Boxes();
    EXPECT_TRUE(Shown(boxes, "Cannot submit and approved model."));
    EXPECT_EQ(Status("EQN"), "Approved");

    // Delete asks with the model.
    Select("Heid - ECN");
    // No keeps the row; the second try answers Yes and the row disappears from both the table and
    // the recordset.
    AfxQueueScriptedAnswer(IDNO);
    kvtest::Click(Item(IDC_AED_DELETE));
    EXPECT_TRUE(Shown(Boxes(), "Delete model \"ECN\" from database?"));
    EXPECT_NE(Row("ECN"), nullptr);
    AfxQueueScriptedAnswer(IDYES);
    kvtest::Click(Item(IDC_AED_DELETE));
    EXPECT_EQ(Row("ECN"), nullptr);
    // Four records minus the deleted one leaves three in the recordset.
    EXPECT_EQ(rs->GetCount(), 3);
}

// The manufacturer cell offers the known manufacturers sorted, plus a last entry that opens a
// dialog. A name taken from that dialog creates a new record rather than renaming the shown one.
TEST_F(EditAbsEncDbDlgTest, AddManufacturerInTheManufacturerCellAddsARecord)
{
    Open();
    Select("Heid - ECN");
    CQvxGuiUpdateList& list = dialog.m_list;
    const int line = Line("Manufacturer");
    ASSERT_GE(line, 0);
    // Choices are kept per report line; the manufacturer line has its own list.
    const CSortableStringArray* choices = list.GetCustomSelections().Find(line);
    ASSERT_NE(choices, nullptr);
    std::vector<CString> offered;
    for (INT_PTR i = 0; i < choices->GetSize(); ++i)
        offered.push_back(choices->GetAt(i));
    EXPECT_EQ(offered, (std::vector<CString>{"Heid", "Ren", "Sick", "Add Manufacturer..."}));

    // Runs when the add-manufacturer dialog opens. It checks the default text, replaces it with a
    // new name and confirms with OK.
    kvtest::OnNextModal([](CWnd* d) {
        CString shown;
        d->GetDlgItemText(IDC_ADD_MANUFACTURER_NAME, shown);
        EXPECT_EQ(shown, "New Manufacturer");
        d->SetDlgItemText(IDC_ADD_MANUFACTURER_NAME, "");
        kvtest::TypeText(d->GetDlgItem(IDC_ADD_MANUFACTURER_NAME), "Tamagawa");
        kvtest::Click(d->GetDlgItem(IDOK));
    });
    // The user opens the cell's drop-down and takes its last entry.
    CRect cell;
    list.GetSubItemRect(line, 1, LVIR_LABEL, cell);
    // Clicking the value cell twice brings up the in-place combo box that is looked up next.
    kvtest::ClickAt(&list, cell.CenterPoint());
    kvtest::ClickAt(&list, cell.CenterPoint());
    auto* editor = dynamic_cast<CComboBox*>(list.GetDlgItem(IDC_INPLACE_LIST));
    ASSERT_NE(editor, nullptr);
    // The last entry is "Add Manufacturer...", the one that opens the modal dialog.
    ASSERT_TRUE(kvtest::PickItem(editor, editor->GetCount() - 1));
    kvtest::PressKey(editor, VK_RETURN);
    // Waits until ECN still exists, a fifth row is present and the current record carries the new
    // manufacturer. The ASSERT fails if the wait gives up.
    ASSERT_TRUE(AfxPumpMessagesUntil([&] { return Row("ECN") && table->rows.GetCount() == 5 && Field("Manufacturer") == "Tamagawa"; }));
    // Lets any messages the add queued finish before the checks below.
    AfxPumpMessages();

    EXPECT_EQ(Field("Manufacturer"), "Tamagawa");
    // The new record takes the table default for Status.
    EXPECT_EQ(Field("Status"), "Local");
    EXPECT_EQ(Cell("Manufacturer"), "Tamagawa");
    const int column = table->fields.FindField("Manufacturer");
    // The previously shown record is untouched, so the name went into a new record.
    EXPECT_EQ(Row("ECN")->values[column], "Heid") << "the shown record keeps its manufacturer";
    EXPECT_TRUE(Enabled(IDC_AED_WRITE)) << "the new record can be edited";

    // A new model name re-sorts the record and renames it in the selector.
    TypeInCell("Model", "AAA\r");
    EXPECT_EQ(Field("Model"), "AAA");
    auto* selector = dynamic_cast<CComboBox*>(Item(IDC_AED_RECORD_SELECTOR));
    CString shown;
    selector->GetWindowText(shown);
    EXPECT_EQ(shown, "Tamagawa - AAA");
    // A pointer comparison: the recordset's current record is the very row whose model now reads
    // "AAA".
    EXPECT_EQ(Row("AAA"), rs->GetCurrentRecord()) << "written and kept current";

    // Cancelled: nothing is added.
    kvtest::OnNextModal([](CWnd* d) { kvtest::Click(d->GetDlgItem(IDCANCEL)); });
    // Sent as a command rather than through the cell. The cancelled dialog leaves the row count at
    // the five from the add above.
    dialog.SendMessage(WM_COMMAND, ID_AED_ADD_MANUFACTURER);
    EXPECT_EQ(table->rows.GetCount(), 5);
}

// After Add has made a blank record, choosing a new manufacturer fills that record instead of
// making a second one. The table stays at five rows and no row has an empty manufacturer.
TEST_F(EditAbsEncDbDlgTest, OneAddThenANewManufacturerMakesOneRecord)
{
    Open();
    Select("Heid - ECN");
    kvtest::Click(Item(IDC_AED_ADD));
    // Add alone creates the fifth record, before any manufacturer is chosen.
    ASSERT_EQ(table->rows.GetCount(), 5);
    kvtest::OnNextModal([](CWnd* d) {
        d->SetDlgItemText(IDC_ADD_MANUFACTURER_NAME, "");
        kvtest::TypeText(d->GetDlgItem(IDC_ADD_MANUFACTURER_NAME), "Tamagawa");
        kvtest::Click(d->GetDlgItem(IDOK));
    });
    CQvxGuiUpdateList& list = dialog.m_list;
    const int line = Line("Manufacturer");
    CRect cell;
    list.GetSubItemRect(line, 1, LVIR_LABEL, cell);
    kvtest::ClickAt(&list, cell.CenterPoint());
    kvtest::ClickAt(&list, cell.CenterPoint());
    auto* editor = dynamic_cast<CComboBox*>(list.GetDlgItem(IDC_INPLACE_LIST));
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(kvtest::PickItem(editor, editor->GetCount() - 1));
    kvtest::PressKey(editor, VK_RETURN);
    // Only the manufacturer is awaited here. The row count check afterwards is what shows that no
    // extra record was created.
    ASSERT_TRUE(AfxPumpMessagesUntil([&] { return Field("Manufacturer") == "Tamagawa"; }));
    AfxPumpMessages();
    EXPECT_EQ(table->rows.GetCount(), 5) << "the added record took the manufacturer";
    const int column = table->fields.FindField("Manufacturer");
    for (POSITION pos = table->rows.GetHeadPosition(); pos;)
        EXPECT_FALSE(table->rows.GetNext(pos)->values[column].IsEmpty()) << "no blank record";
}

// Text that is not a number is refused in the numeric Bits cell with a message, and both the cell
// and the field keep 13. Digit-grouping commas are accepted and removed.
TEST_F(EditAbsEncDbDlgTest, ANumericFieldRefusesTextThatIsNoNumber)
{
    Open();
    Select("Heid - ECN");
    const std::string before = Saved();
    // Refused forms: letters, trailing junk, "nan", a hex prefix, and a comma that does not group
    // three digits ("1,5").
    for (const char* typed : {"abc\r", "12x\r", "nan\r", "0x10\r", "1,5\r"}) {
        SCOPED_TRACE(typed);
        // Clears the log so Shown checks only the boxes raised by this attempt.
        AfxTakeScriptedMessageLog();
        TypeInCell("Bits", typed);
        EXPECT_TRUE(Shown(AfxTakeScriptedMessageLog(), "\"Bits\" must be a number.")) << typed;
        EXPECT_EQ(Field("Bits"), "13");
        EXPECT_EQ(Cell("Bits"), "13");
    }
    // Writing after the refusals stores nothing new; the stored row still has 13.
    kvtest::Click(Item(IDC_AED_WRITE));
    EXPECT_EQ(Row("ECN")->values[table->fields.FindField("Bits")], "13");
    TypeInCell("Bits", "17\r");
    EXPECT_EQ(Field("Bits"), "17") << "a number is taken";
    TypeInCell("Bits", "1,024\r");
    // "1,024" is taken as 1024.
    EXPECT_EQ(Field("Bits"), "1024") << "kept without the commas that group its digits";
    TypeInCell("Bits", "17\r");
    // Typing and writing change the table only. The file matches its earlier content because
    // nothing here chose Save.
    EXPECT_EQ(Saved(), before);
}

// Each View item limits the recordset to the records of one status, or all four, and only the
// chosen item carries the check mark.
TEST_F(EditAbsEncDbDlgTest, ViewsBrowseOneStatusWithTheirCheckMark)
{
    Open();
    struct Case {
        const char* item;
        int count;
    };
    const Case cases[] = {{"Approved", 1}, {"Local", 1}, {"Ready To Submit", 1}, {"Submitted", 1}, {"All", 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        ASSERT_TRUE(Menu((CString("View|") + c.item).GetString()));
        // Each status has exactly one record in the table, and "All" gives 4.
        EXPECT_EQ(rs->GetCount(), c.count);
        if (c.count == 1) {
            EXPECT_EQ(Field("Status"), c.item);
        }
        for (const Case& other : cases) {
            int checked = -1;
            // MenuItemState returns 1 for every View item (0 marks a greyed item elsewhere in
            // these tests) and reports the check mark through `checked`.
            EXPECT_EQ(kvtest::MenuItemState(&dialog, (CString("View|") + other.item).GetString(), &checked), 1);
            // The two cases are compared by address, so only the entry just chosen should be
            // checked.
            EXPECT_EQ(checked, &other == &c ? 1 : 0) << other.item;
        }
    }
}

// Save is enabled only with a pending change. Restore reloads the last saved file. Closing with
// changes asks a question: Cancel keeps the window, No reloads from the file, Yes saves. The
// frame's CanClose asks the same question without reloading.
TEST_F(EditAbsEncDbDlgTest, SaveRestoreAndTheCloseQuestion)
{
    Open();
    const std::string original = Saved();
    Select("Heid - ECN");
    EXPECT_EQ(kvtest::MenuItemState(&dialog, "File|Save"), 0) << "nothing to save";
    TypeInCell("Bits", "17\r");
    EXPECT_EQ(kvtest::MenuItemState(&dialog, "File|Save"), 1) << "a pending edit";
    ASSERT_TRUE(Menu("File|Save"));
    // The saved record line now carries 17 instead of 13.
    EXPECT_NE(Saved().find("\"Heid\", \"ECN\", \"17\""), std::string::npos) << Saved();
    EXPECT_EQ(kvtest::MenuItemState(&dialog, "File|Save"), 0);

    // 99 is typed but not saved, so restoring goes back to the saved 17, not the first 13.
    TypeInCell("Bits", "99\r");
    AfxQueueScriptedAnswer(IDYES);
    ASSERT_TRUE(Menu("File|Restore Last Saved"));
    EXPECT_TRUE(Shown(Boxes(), "Restore last saved database?"));
    Select("Heid - ECN");
    EXPECT_EQ(Field("Bits"), "17");
    // The file is put back to the original text and restored again, so the close cases start from
    // Bits 13. The extra Boxes call drops that restore's question.
    home.Write("AbsEncDB.txt", original);
    AfxQueueScriptedAnswer(IDYES);
    ASSERT_TRUE(Menu("File|Restore Last Saved"));
    Boxes();

    // Closing: Cancel stays, No reloads the file, Yes saves; without changes no question.
    struct Case {
        int answer;
        bool hidden;
        const char* bits;  // shown afterwards
        bool savedChange;
    };
    // Cancel: still shown, 55 kept, not saved. No: hidden, reloaded to 13, not saved. Yes: hidden,
    // 55 saved.
    const Case cases[] = {{IDCANCEL, false, "55", false}, {IDNO, true, "13", false}, {IDYES, true, "55", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        dialog.ShowWindow(SW_SHOW);
        Select("Heid - ECN");
        TypeInCell("Bits", "55\r");
        AfxQueueScriptedAnswer(c.answer);
        kvtest::CloseWindow(&dialog);
        EXPECT_TRUE(Shown(Boxes(), "Save changes to absolute encoder database?"));
        EXPECT_EQ(!dialog.IsWindowVisible(), c.hidden);
        Select("Heid - ECN");
        EXPECT_EQ(Field("Bits"), c.bits);
        EXPECT_EQ(Saved().find("\"55\"") != std::string::npos, c.savedChange);
        // After Cancel the 55 is still pending in the recordset; it is dropped so the next case
        // starts from the stored value.
        if (c.answer == IDCANCEL)
            rs->CancelUpdate();
    }
    // With nothing changed, closing hides the dialog without any question.
    dialog.ShowWindow(SW_SHOW);
    kvtest::CloseWindow(&dialog);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_FALSE(dialog.IsWindowVisible());

    // The main frame's question does not reload.
    dialog.ShowWindow(SW_SHOW);
    Select("Heid - ECN");
    TypeInCell("Bits", "77\r");
    AfxQueueScriptedAnswer(IDCANCEL);
    // Cancel refuses the close. No allows it but, unlike closing the window, leaves the unsaved 77
    // in place.
    EXPECT_FALSE(dialog.CanClose());
    AfxQueueScriptedAnswer(IDNO);
    EXPECT_TRUE(dialog.CanClose());
    EXPECT_EQ(Field("Bits"), "77");
}

// When saving on close fails, the dialog stays open and keeps the unsaved edit.
TEST_F(EditAbsEncDbDlgTest, ASaveThatFailsKeepsTheWindowAndTheChanges)
{
    Open();
    Select("Heid - ECN");
    TypeInCell("Bits", "61\r");
    // Points the table's path into a folder that does not exist, so the save triggered by
    // answering Yes cannot open the file.
    table->path = home.File("no such folder/AbsEncDB.txt").c_str();
    AfxQueueScriptedAnswer(IDYES);
    kvtest::CloseWindow(&dialog);
    const auto boxes = Boxes();
    // The two boxes are the close question and the file error.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(Shown(boxes, "Could not open file"));
    EXPECT_TRUE(dialog.IsWindowVisible());
    EXPECT_EQ(Field("Bits"), "61");
}

// Submit sends every Ready To Submit record, even those hidden by the current view. It pre-fills
// and stores the submitter name, marks the sent records Submitted, saves, and keeps the view.
TEST_F(EditAbsEncDbDlgTest, SubmitToServerSendsEveryReadyRecordWhateverTheView)
{
    // Success reply for the submit endpoint.
    server.SetReply(kCloud + "submit_absenc_data.php", "status:success");
    Open();
    Select("Heid - ECN");
    // ECN goes from Local to Ready To Submit. AFS already was, so two records are ready, while the
    // Approved view shows only EQN.
    kvtest::Click(Item(IDC_AED_SUBMIT));  // two records ready now
    ASSERT_TRUE(Menu("View|Approved"));
    // The stored submitter name that the name dialog should show pre-filled.
    AfxWriteProfileString("QVXDATABASE", "Submitter", "Bob");

    AfxQueueScriptedAnswer(IDYES);
    // Checks the pre-filled name, replaces it and confirms; the replacement should then be stored
    // back in the profile.
    kvtest::OnNextModal([](CWnd* d) {
        CString shown;
        d->GetDlgItemText(IDC_SUBMITTER_NAME, shown);
        EXPECT_EQ(shown, "Bob");
        d->SetDlgItemText(IDC_SUBMITTER_NAME, "");
        kvtest::TypeText(d->GetDlgItem(IDC_SUBMITTER_NAME), "Ann");
        kvtest::Click(d->GetDlgItem(IDOK));
    });
    ASSERT_TRUE(Menu("Cloud|Submit To Server"));
    const auto boxes = Boxes();
    EXPECT_TRUE(Shown(boxes, "Submit 2 encoder record(s) to the Quorvex server now?"));
    EXPECT_TRUE(Shown(boxes, "2 encoder record(s) successfully submitted"));
    // The host was pinged before anything was sent.
    EXPECT_EQ(network.pinged, "127.0.0.1");
    EXPECT_EQ(AfxGetProfileString("QVXDATABASE", "Submitter", ""), "Ann");
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const std::string& body = requests[0].body;
    // Each sent record already carries Submitted. Res, which is Submitted rather than Ready, is
    // not sent at all.
    EXPECT_NE(body.find("\"Heid\",\"ECN\",\"13\",\"Submitted\",\""), std::string::npos) << body;
    EXPECT_NE(body.find("\"Sick\",\"AFS\",\"18\",\"Submitted\",\""), std::string::npos) << body;
    EXPECT_NE(body.find(",\"Ann\",0\r\n"), std::string::npos) << body;
    EXPECT_EQ(body.find("\"Res\""), std::string::npos);
    EXPECT_EQ(Status("ECN"), "Submitted");
    EXPECT_NE(Saved().find("\"Heid\", \"ECN\", \"13\", \"Submitted\""), std::string::npos) << Saved();
    // After a successful submit the table is saved to disk and no longer counts as modified.
    EXPECT_FALSE(table->modified);
    // The Approved view set before the submit still applies, so the recordset holds only EQN.
    EXPECT_EQ(rs->GetCount(), 1) << "the view is kept";

    // Nothing marked now.
    ASSERT_TRUE(Menu("Cloud|Submit To Server"));
    EXPECT_TRUE(Shown(Boxes(), "No records have been marked for submission."));
    EXPECT_EQ(server.RequestCount(), 1u);
}

// None of these failures changes a status, the file or the modified flag: no network, a silent
// host, No to the question, a cancelled name dialog, an HTTP 500 reply and a silent server.
TEST_F(EditAbsEncDbDlgTest, SubmitToServerFailuresChangeNothing)
{
    Open();
    const std::string saved = Saved();
    struct Case {
        const char* name;
        BOOL alive;
        int answers;
        Mode mode;
        int answer;  // to "Submit ... now?"
        bool asksName;
        const char* message;
    };
    const Case cases[] = {
        {"network down", FALSE, 1, Mode::normal, IDYES, false, "Not connected to network."},
        {"host silent", TRUE, 0, Mode::normal, IDYES, false, "Cloud server not available."},
        {"user says no", TRUE, 1, Mode::normal, IDNO, false, "Submit cancelled."},
        {"no name given", TRUE, 1, Mode::normal, IDYES, true, nullptr},
        {"server error", TRUE, 1, Mode::html500, IDYES, true,
         "Could not submit records because of the following error:\nFailed: The server answered with HTTP status 500."},
        {"server stopped answering", TRUE, 1, Mode::silent, IDYES, true,
         "Could not submit records because of the following error:\nFailed: Could not connect to server."},
    };
    // The slow-server case relies on these client timeouts to end its request; TearDown resets
    // them.
    CHttpClient::SetTimeouts(300, 600);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        network.alive = c.alive;
        network.answers = c.answers;
        server.SetDefaultMode(c.mode);
        AfxQueueScriptedAnswer(c.answer);
        // When a message is expected the name dialog is confirmed with OK, so the request reaches
        // the server. In the "no name given" case it is cancelled, and the question stays the only
        // box and no request is made.
        const UINT button = c.message ? IDOK : IDCANCEL;
        if (c.asksName)
            kvtest::OnNextModal([button](CWnd* d) { kvtest::Click(d->GetDlgItem(static_cast<int>(button))); });
        ASSERT_TRUE(Menu("Cloud|Submit To Server"));
        const auto boxes = Boxes();
        if (c.message) {
            EXPECT_TRUE(Shown(boxes, c.message)) << (boxes.empty() ? "" : boxes.back().GetString());
        } else {
            EXPECT_EQ(boxes.size(), 1u) << "the question only";
            EXPECT_EQ(server.RequestCount(), 0u);
        }
        // AFS, ready from the start, is still Ready To Submit after each failure.
        EXPECT_EQ(Status("AFS"), "Ready To Submit");
        EXPECT_EQ(Saved(), saved);
        EXPECT_FALSE(table->modified);
    }
}

// Refresh asks first, then merges the server's list and saves. Here N1 is added, EQN (Approved but
// not on the server) is deleted, Res is updated to 27 and Approved, and the Local ECN and Ready
// AFS stay. That leaves four records.
TEST_F(EditAbsEncDbDlgTest, RefreshFromServerMergesTheServersTableAndSaves)
{
    server.SetReply(kCloud + "retrieve_absenc_data.php",
                    "\"Ren\",\"Res\",\"27\",\"Approved\"\r\n"
                    "\"New\",\"N1\",\"17\",\"Approved\"\r\n");
    Open();
    AfxQueueScriptedAnswer(IDYES);
    ASSERT_TRUE(Menu("Cloud|Refresh From Server"));
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(Shown(boxes, "Refresh database from server?"));
    EXPECT_TRUE(Shown(boxes, "Encoders Added:\r\n\tNew - N1\r\n"
                             "Encoders Deleted:\r\n\tHeid - EQN\r\n"
                             "Encoders Updated:\r\n\tRen - Res\r\n"));
    EXPECT_EQ(Row("EQN"), nullptr);
    EXPECT_EQ(Status("N1"), "Approved");
    EXPECT_EQ(Status("Res"), "Approved");
    EXPECT_NE(Saved().find("\"New\", \"N1\""), std::string::npos);
    // ECN, AFS, Res and N1.
    EXPECT_EQ(rs->GetCount(), 4);
    Select("New - N1");
    // Records arriving from the server are synchronised, and Delete is greyed for them.
    EXPECT_FALSE(Enabled(IDC_AED_DELETE)) << "a synchronised record";

    // No: nothing happens.
    AfxQueueScriptedAnswer(IDNO);
    ASSERT_TRUE(Menu("Cloud|Refresh From Server"));
    EXPECT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(server.RequestCount(), 1u);
}

// With unsaved edits, Refresh first asks whether to save. Each call queues two answers: the
// refresh question, then the save-first question. A failed refresh leaves everything as it was.
// After a No, a good refresh merges in memory only; after a Yes, the table is saved before and
// after.
TEST_F(EditAbsEncDbDlgTest, RefreshFromServerLeavesUnsavedChangesTheUserKeptUnsaved)
{
    server.SetReply(kCloud + "retrieve_absenc_data.php", "\"Heid\",\"EQN\",\"25\",\"Approved\"\r\n");
    Open();
    const std::string saved = Saved();
    Select("Heid - ECN");
    TypeInCell("Bits", "44\r");

    // A failed sync: the message, the table and its file as they were.
    server.SetMode(kCloud + "retrieve_absenc_data.php", Mode::html500);
    AfxQueueScriptedAnswer(IDYES);
    AfxQueueScriptedAnswer(IDNO);
    ASSERT_TRUE(Menu("Cloud|Refresh From Server"));
    auto boxes = Boxes();
    EXPECT_TRUE(Shown(boxes, "Save changes to database first?"));
    EXPECT_TRUE(Shown(boxes, "Could not refresh from server due to the following error:\r\n"
                             "Failed: The server answered with HTTP status 500."));
    EXPECT_EQ(Saved(), saved);
    // The failed refresh left the four rows alone.
    EXPECT_EQ(table->rows.GetCount(), 4);

    // A good sync after No: merged in memory, the file untouched, the table still to be saved.
    server.SetMode(kCloud + "retrieve_absenc_data.php", Mode::normal);
    AfxQueueScriptedAnswer(IDYES);
    AfxQueueScriptedAnswer(IDNO);
    ASSERT_TRUE(Menu("Cloud|Refresh From Server"));
    boxes = Boxes();
    EXPECT_TRUE(Shown(boxes, "Encoders Updated:\r\n\tHeid - EQN\r\n"));
    EXPECT_EQ(Saved(), saved);
    // The merge took place in memory and the file is unchanged, so Save is offered again.
    EXPECT_TRUE(table->modified);
    EXPECT_EQ(kvtest::MenuItemState(&dialog, "File|Save"), 1);

    // Yes saves first and after.
    AfxQueueScriptedAnswer(IDYES);
    AfxQueueScriptedAnswer(IDYES);
    ASSERT_TRUE(Menu("Cloud|Refresh From Server"));
    Boxes();
    // Saving first wrote the pending 44, and the save after the merge left the table unmodified.
    EXPECT_NE(Saved().find("\"Heid\", \"ECN\", \"44\""), std::string::npos) << Saved();
    EXPECT_FALSE(table->modified);
}

// Each failing refresh (HTTP 500, a reply that is no record list, a silent server and a stopped
// server) shows the error after the question and leaves the rows, the recordset and the file
// unchanged. A dead network stops it before any request.
TEST_F(EditAbsEncDbDlgTest, RefreshFailuresAreReportedAndLeaveTheTableAndItsFile)
{
    Open();
    const std::string saved = Saved();
    const std::string endpoint = kCloud + "retrieve_absenc_data.php";
    const std::string prefix = "Could not refresh from server due to the following error:\r\n";
    struct Case {
        const char* name;
        Mode mode;
        const char* reply;
        bool stop;
        const char* error;
    };
    const Case cases[] = {
        {"server error", Mode::html500, "", false, "Failed: The server answered with HTTP status 500."},
        {"garbage", Mode::normal, "<html><body>Sorry</body></html>", false,
         "Error importing encoder data: Line 1: the record holds 1 values for 4 fields"},
        {"slow", Mode::silent, "", false, "Failed: Could not connect to server."},
        {"stopped", Mode::normal, "", true, "Failed: Could not connect to server."},
    };
    // Lets the silent and stopped cases fail within the client timeouts.
    CHttpClient::SetTimeouts(300, 600);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.SetMode(endpoint, c.mode);
        server.SetReply(endpoint, c.reply);
        if (c.stop)
            server.Stop();
        AfxQueueScriptedAnswer(IDYES);
        ASSERT_TRUE(Menu("Cloud|Refresh From Server"));
        const auto boxes = Boxes();
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_TRUE(Shown(boxes, (prefix + c.error).c_str())) << boxes.back().GetString();
        EXPECT_EQ(table->rows.GetCount(), 4);
        EXPECT_EQ(Status("EQN"), "Approved");
        EXPECT_EQ(rs->GetCount(), 4);
        EXPECT_EQ(Saved(), saved);
    }

    // Without the network nothing is asked of the server.
    network.alive = FALSE;
    AfxQueueScriptedAnswer(IDYES);
    ASSERT_TRUE(Menu("Cloud|Refresh From Server"));
    EXPECT_TRUE(Shown(Boxes(), "Not connected to network."));
}

// Export writes every record that is not Approved, whatever view is chosen. Cancelling the file
// dialog does nothing, and a path in a missing folder gives the system's error text.
TEST_F(EditAbsEncDbDlgTest, ExportWritesEveryRecordThatIsNotApprovedWhateverTheView)
{
    Open();
    // The Local view shows only ECN, yet AFS and Res must also appear in the file.
    ASSERT_TRUE(Menu("View|Local"));
    kvtest::QueueFileDialogAnswer(home.File("out.json").c_str());
    ASSERT_TRUE(Menu("File|Export..."));
    EXPECT_TRUE(Shown(Boxes(), "Records successfully exported."));
    const std::string text = home.Read("out.json");
    for (const char* model : {"\"AFS\"", "\"Res\"", "\"ECN\""})
        EXPECT_NE(text.find(model), std::string::npos) << model;
    EXPECT_EQ(text.find("\"EQN\""), std::string::npos);

    // Cancelled: no file, no message; an unwritable path: the message.
    kvtest::QueueFileDialogAnswer("");
    ASSERT_TRUE(Menu("File|Export..."));
    EXPECT_TRUE(Boxes().empty());
    kvtest::QueueFileDialogAnswer(home.File("missing/out.json").c_str());
    ASSERT_TRUE(Menu("File|Export..."));
    EXPECT_TRUE(Shown(Boxes(), ("Could not export records to \"" + home.File("missing/out.json") +
                                "\" (No such file or directory).")
                                   .c_str()));
}

// Import merges a JSON file after asking whether to overwrite matching encoders: Cancel adds
// nothing, No adds only new models, Yes also replaces matches. Incoming Ready To Submit records
// arrive as Local. Unreadable or non-file inputs are reported by name and reason.
TEST_F(EditAbsEncDbDlgTest, ImportMergesTheFileAndReportsWhatChanged)
{
    home.Write("enc.json", "{\"AbsEncDB\": [\n"
                           "{\"Manufacturer\": \"Heid\", \"Model\": \"ECN\", \"Bits\": \"14\", \"Status\": \"Ready To Submit\"},\n"
                           "{\"Manufacturer\": \"Tama\", \"Model\": \"T1\", \"Bits\": \"23\", \"Status\": \"Ready To Submit\"}\n"
                           "]}");
    // JSON cut off in the middle of a record, so it cannot be parsed as a table.
    home.Write("bad.json", "{\"AbsEncDB\": [ {\"Manufacturer\": }");
    Open();
    const int bits = table->fields.FindField("Bits");
    struct Case {
        int answer;
        const char* report;  // null: cancelled, no report
        const char* ecnBits;
        const char* ecnStatus;
    };
    // On Yes, ECN's Bits becomes the file's 14, but its status stays Local although the file says
    // Ready To Submit.
    const Case cases[] = {
        {IDCANCEL, nullptr, "13", "Local"},
        {IDNO, "Encoders Added:\r\n\tTama - T1\r\n", "13", "Local"},
        {IDYES, "Encoders Added:\r\n\tTama - T1\r\nEncoders Replaced:\r\n\tHeid - ECN\r\n", "14", "Local"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // Deletes T1 through the recordset if an earlier case added it, so each case starts from
        // the four original records.
        if (CQvxDatabaseTableDataRow* added = Row("T1")) {  // each case starts without it
            rs->FindFirst("Model", "T1");
            rs->Delete();
            (void)added;
        }
        kvtest::QueueFileDialogAnswer(home.File("enc.json").c_str());
        AfxQueueScriptedAnswer(c.answer);
        ASSERT_TRUE(Menu("File|Import..."));
        const auto boxes = Boxes();
        EXPECT_TRUE(Shown(boxes, "Overwrite matching encoders?"));
        if (c.report) {
            EXPECT_TRUE(Shown(boxes, c.report)) << boxes.back().GetString();
            EXPECT_EQ(Status("T1"), "Local") << "marked records arrive unmarked";
        } else {
            EXPECT_EQ(boxes.size(), 1u);
            EXPECT_EQ(Row("T1"), nullptr);
        }
        EXPECT_EQ(Row("ECN")->values[bits], c.ecnBits);
        EXPECT_EQ(Status("ECN"), c.ecnStatus);
    }

    // A file that is no table: the message, the table as it was.
    const int before = static_cast<int>(table->rows.GetCount());
    kvtest::QueueFileDialogAnswer(home.File("bad.json").c_str());
    AfxQueueScriptedAnswer(IDYES);
    ASSERT_TRUE(Menu("File|Import..."));
    const auto boxes = Boxes();
    // The message names the file by its base name, without folder or extension.
    EXPECT_TRUE(Shown(boxes, "Could not import \"bad\" due to the following error:\r\n\t")) << boxes.back().GetString();
    EXPECT_EQ(table->rows.GetCount(), before);

    // What is no file: the message names it and says why.
    ASSERT_EQ(mkfifo(home.File("pipe.json").c_str(), 0600), 0);
    std::filesystem::create_directory(home.File("folder.json"));
    const std::pair<const char*, const char*> refused[] = {
        {"pipe.json", "Not a file but a device, pipe or socket"},
        {"folder.json", "Is a directory"},
    };
    for (const auto& [name, why] : refused) {
        kvtest::QueueFileDialogAnswer(home.File(name).c_str());
        AfxQueueScriptedAnswer(IDYES);
        ASSERT_TRUE(Menu("File|Import..."));
        const CString said = "Cannot read file \"" + CString(home.File(name).c_str()) + "\" (" + why + ").";
        EXPECT_TRUE(Shown(Boxes(), said)) << said.GetString();
    }

    // Nothing new: "No changes".
    kvtest::QueueFileDialogAnswer(home.File("enc.json").c_str());
    AfxQueueScriptedAnswer(IDNO);
    ASSERT_TRUE(Menu("File|Import..."));
    EXPECT_TRUE(Shown(Boxes(), "No changes"));
}

// When the table is missing, the dialog gets no recordset: every navigation and edit button is
// greyed, the cloud and file commands each show one error box, Save is greyed, and closing needs
// no question.
TEST_F(EditAbsEncDbDlgTest, WithoutTheEncoderTableEverythingIsGreyAndCommandsSaySo)
{
    // Removed before Create, so the dialog never finds the table it edits.
    db.RemoveTable("AbsEncDB");
    ASSERT_TRUE(dialog.Create(IDD_EDIT_ABS_ENC_DB));
    dialog.ShowWindow(SW_SHOW);
    EXPECT_EQ(dialog.GetRecordset(), nullptr);
    for (UINT id : {IDC_AED_FIRST, IDC_AED_PREVIOUS, IDC_AED_NEXT, IDC_AED_LAST, IDC_AED_ADD, IDC_AED_DELETE,
                    IDC_AED_WRITE, IDC_AED_SUBMIT})
        EXPECT_FALSE(Enabled(id)) << id;
    for (const char* path : {"Cloud|Submit To Server", "Cloud|Refresh From Server", "File|Import...",
                             "File|Export..."}) {
        ASSERT_TRUE(Menu(path)) << path;
        const auto boxes = Boxes();
        ASSERT_EQ(boxes.size(), 1u) << path;
        EXPECT_TRUE(Shown(boxes, "No recordset found (223).  Please contact Quorvex.")) << path;
    }
    EXPECT_EQ(kvtest::MenuItemState(&dialog, "File|Save"), 0);
    EXPECT_TRUE(dialog.CanClose());
}

// While a submit waits on a silent server, the dialog keeps handling messages with its controls
// and cloud, file and view commands greyed. Commands sent meanwhile start nothing, and closing is
// refused. Once the request fails, the normal rules apply again.
TEST_F(EditAbsEncDbDlgTest, ASlowServerLeavesTheWindowWorkingAndRefusesASecondRequest)
{
    CHttpClient::SetTimeouts(300, 600);
    server.SetDefaultMode(Mode::silent);
    Open();
    Select("Heid - ECN");
    const std::string saved = Saved();
    const UINT controls[] = {IDC_AED_FIRST,  IDC_AED_PREVIOUS, IDC_AED_NEXT,           IDC_AED_LAST,
                             IDC_AED_ADD,    IDC_AED_DELETE,   IDC_AED_SUBMIT,         IDC_AED_RECORD_SELECTOR,
                             IDC_AED_RECORD_LIST};
    cloudbench::Ticker ticker;
    std::vector<bool> enabled;
    std::vector<int> menus;
    bool mayClose = true;
    // Runs repeatedly while the dialog is pumping messages. It captures the controls and menus
    // only once, on the first run during which the dialog is busy, guarded by `enabled` still
    // being empty.
    ticker.action = [&] {
        if (!dialog.IsBusy() || !enabled.empty())
            return;
        for (UINT id : controls)
            enabled.push_back(Enabled(id));
        for (const char* path : {"Cloud|Submit To Server", "Cloud|Refresh From Server", "File|Import...",
                                 "File|Restore Last Saved", "View|All"})
            menus.push_back(kvtest::MenuItemState(&dialog, path));
        // What a script could still send meanwhile starts nothing and asks nothing.
        dialog.SendMessage(WM_COMMAND, ID_AED_CLOUD_REFRESH);
        dialog.SendMessage(WM_COMMAND, ID_AED_CLOUD_SUBMIT);
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_AED_ADD, BN_CLICKED));
        mayClose = dialog.CanClose();
    };
    AfxQueueScriptedAnswer(IDYES);
    kvtest::OnNextModal([](CWnd* d) { kvtest::Click(d->GetDlgItem(IDOK)); });
    ASSERT_TRUE(Menu("Cloud|Submit To Server"));

    // More than five runs of the ticker show the message loop kept turning during the wait.
    EXPECT_GT(ticker.ticks, 5) << "the window handled its messages while the request waited";
    EXPECT_EQ(enabled, std::vector<bool>(std::size(controls), false));
    EXPECT_EQ(menus, std::vector<int>(5, 0)) << "the menu commands are greyed meanwhile";
    EXPECT_FALSE(mayClose) << "the program does not close under a waiting request";
    const auto boxes = Boxes();
    // One question and one failure; the refused commands added nothing.
    ASSERT_EQ(boxes.size(), 2u) << "the question and the failure; nothing from the refused commands";
    // Only AFS is ready here, since nothing was toggled in this test.
    EXPECT_TRUE(Shown(boxes, "Submit 1 encoder record(s) to the Quorvex server now?"));
    EXPECT_TRUE(Shown(boxes, "Could not submit records because of the following error:\n"
                             "Failed: Could not connect to server."));
    EXPECT_EQ(server.RequestCount(), 1u);
    EXPECT_EQ(table->rows.GetCount(), 4);
    EXPECT_EQ(Status("AFS"), "Ready To Submit");
    EXPECT_EQ(Saved(), saved);

    // Afterwards the usual rules hold again.
    EXPECT_FALSE(dialog.IsBusy());
    EXPECT_TRUE(Enabled(IDC_AED_ADD));
    EXPECT_TRUE(Enabled(IDC_AED_RECORD_SELECTOR));
    EXPECT_TRUE(Enabled(IDC_AED_RECORD_LIST));
    // ECN is still shown and is the first sorted record, so First stays greyed by the usual rule.
    EXPECT_FALSE(Enabled(IDC_AED_FIRST)) << "the first record is still shown";
    EXPECT_EQ(kvtest::MenuItemState(&dialog, "Cloud|Refresh From Server"), 1);
    EXPECT_TRUE(dialog.CanClose());
}

// A close requested while a refresh waits takes effect only after the request has ended. The close
// question then comes last, and No drops the unsaved edit.
TEST_F(EditAbsEncDbDlgTest, ClosingWhileARequestWaitsClosesOnceItHasEnded)
{
    CHttpClient::SetTimeouts(300, 600);
    server.SetDefaultMode(Mode::silent);
    Open();
    const std::string saved = Saved();
    Select("Heid - ECN");
    TypeInCell("Bits", "44\r");
    cloudbench::Ticker ticker;
    bool closeAsked = false;
    bool shownAfterClose = false;
    // Asks to close once, during the wait, and records whether the dialog is still visible right
    // after. It should be, because the close waits.
    ticker.action = [&] {
        if (!dialog.IsBusy() || closeAsked)
            return;
        closeAsked = true;
        kvtest::CloseWindow(&dialog);
        shownAfterClose = dialog.IsWindowVisible() != FALSE;
    };
    // Answers are used in the order the boxes appear: refresh, save first, the failure, and
    // finally the close question.
    AfxQueueScriptedAnswer(IDYES);  // refresh
    AfxQueueScriptedAnswer(IDNO);   // do not save first
    AfxQueueScriptedAnswer(IDOK);   // the failure
    AfxQueueScriptedAnswer(IDNO);   // closing: do not save
    ASSERT_TRUE(Menu("Cloud|Refresh From Server"));

    EXPECT_TRUE(closeAsked);
    EXPECT_TRUE(shownAfterClose) << "the close waited for the request";
    EXPECT_FALSE(dialog.IsWindowVisible());
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 4u);
    // The third box is the refresh failure and the fourth the close question, which shows the
    // close ran after the request ended.
    EXPECT_NE(boxes[2].Find("Could not refresh from server due to the following error:"), -1) << boxes[2].GetString();
    EXPECT_NE(boxes[3].Find("Save changes to absolute encoder database?"), -1) << "asked after the request ended";
    EXPECT_EQ(Saved(), saved);
    dialog.ShowWindow(SW_SHOW);
    Select("Heid - ECN");
    // Answering No on close reloaded the file, so Bits is back to 13.
    EXPECT_EQ(Field("Bits"), "13") << "the unsaved change went with the close";
}
