/*
 * Drives the absolute-encoder selection dialog against a four-row encoder table and checks the
 * manufacturer and model it hands back. SetUp writes the table to a temporary file, loads it into
 * a CQvxDatabase, opens a recordset on it ordered by Model and gives that recordset to the dialog.
 * Each test registers a callback with OnNextModal, which runs while DoModal's loop is live and
 * works the window's controls. After DoModal returns, the test reads the dialog's m_manufacturer
 * and m_model. Choose opens a popup with its arrow button, selects a row by its text and presses
 * Enter, then pumps messages until the popup is gone.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "controls/DPopupSelectListDlg.h"
#include "database/QvxDatabase.h"
#include "database/windows/SelectAbsEncFromDbDlg.h"
#include "platform/core/MessageBox.h"
#include "platform/ui/UserInput.h"
#include "platform/ui/WinApp.h"
#include "resources/ids/SelectAbsEncFromDbIds.h"
#include "testing/TempDir.h"
#include "testing/WindowShot.h"

namespace {

// A table definition with four fields, then four rows. Two rows share "Heidenhain", so the
// manufacturer list has three distinct names, and picking Heidenhain leaves two part numbers.
const char* const kEncoders =
    "<tabledef>\n"
    "<fieldname=\"ID\", type=AUTOINCID>\n"
    "<fieldname=\"Manufacturer\", type=STRING>\n"
    "<fieldname=\"Model\", type=STRING>\n"
    "<fieldname=\"Bits\", type=NUMERIC, decdigits=0>\n"
    "</tabledef>\n"
    "{\"1\", \"Heidenhain\", \"EQN1325\", \"25\"}\n"
    "{\"2\", \"Renishaw\", \"Resolute\", \"32\"}\n"
    "{\"3\", \"Heidenhain\", \"ECN1313\", \"13\"}\n"
    "{\"4\", \"Hengstler\", \"AD36\", \"19\"}\n";

// The choices in alphabetical order (the popup sorts them itself).
std::vector<CString> Strings(CStringList& list)
{
    std::vector<CString> out;
    for (POSITION pos = list.GetHeadPosition(); pos;)
        out.push_back(list.GetNext(pos));
    // Sorting makes each comparison independent of the order the control stores its choices in.
    // Duplicates are kept, so a repeated manufacturer would show up twice and fail the equality
    // checks.
    std::sort(out.begin(), out.end());
    return out;
}

class SelectAbsEncTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        home.Write("AbsEncDB.txt", kEncoders);
        CString error;
        // An ASSERT in SetUp ends the test when the table fails to load, and the loader's error
        // text is streamed with the failure.
        ASSERT_TRUE(db.LoadTable(home.File("AbsEncDB.txt").c_str(), &error)) << error.GetString();
        ASSERT_TRUE(db.OpenRecordset("AbsEncByModel", "AbsEncDB", "Model", "", "", 0));
        rs = db.FindRecordset("AbsEncByModel");
        dialog.m_recordset = rs;
        // Drains anything logged so far, so a test that counts message boxes sees only the ones
        // its own actions raised.
        AfxTakeScriptedMessageLog();
    }
    static CDPopupSelectListEditCtrl* Edit(CWnd* d, int id)
    {
        // dynamic_cast yields null when the control with this id is not a popup-select edit.
        return dynamic_cast<CDPopupSelectListEditCtrl*>(d->GetDlgItem(id));
    }
    // Opens the edit's popup with its arrow and takes the row showing `text`.
    static void Choose(CWnd* d, int arrow, int edit, const char* text)
    {
        kvtest::Click(d->GetDlgItem(arrow));
        CDPopupSelectListEditCtrl* box = Edit(d, edit);
        ASSERT_NE(box->GetPopup(), nullptr);
        CListCtrl& list = box->GetPopup()->GetList();
        // row stays -1 when no row carries the text, and the last matching row wins.
        int row = -1;
        for (int i = 0; i < list.GetItemCount(); ++i)
            if (list.GetItemText(i, 0) == text)
                row = i;
        ASSERT_GE(row, 0) << text;
        // The row is both selected and focused so that the Enter key takes this row.
        list.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        kvtest::PressKey(&list, VK_RETURN);
        // Waits until the popup has been destroyed, then pumps once more so anything queued by the
        // close is handled before the caller checks the dialog.
        ASSERT_TRUE(AfxPumpMessagesUntil([&] { return box->GetPopup() == nullptr; }));
        AfxPumpMessages();
    }

    TempDir home;
    CQvxDatabase db;
    CQvxDatabaseRecordset* rs = nullptr;
    CSelectAbsEncFromDbDlg dialog;
};

}  // namespace

TEST_F(SelectAbsEncTest, AManufacturerNarrowsThePartNumbersAndOkReturnsBothChoices)
{
    int result = 0;
    kvtest::OnNextModal([&](CWnd* d) {
        EXPECT_EQ(Strings(Edit(d, IDC_SAE_MANUFACTURER)->GetChoices()),
                  (std::vector<CString>{"Heidenhain", "Hengstler", "Renishaw"}));

        Choose(d, IDC_SAE_MANUFACTURER_ARROW, IDC_SAE_MANUFACTURER, "Heidenhain");
        EXPECT_EQ(dialog.m_manufacturer, "Heidenhain");
        EXPECT_EQ(Strings(Edit(d, IDC_SAE_PART_NUMBER)->GetChoices()), (std::vector<CString>{"ECN1313", "EQN1325"}));
        // Narrowing the part numbers must not leave a filter on the shared recordset: all four
        // rows still count.
        EXPECT_TRUE(rs->filterField.IsEmpty()) << "the recordset is not left filtered";
        EXPECT_EQ(rs->GetCount(), 4);

        Choose(d, IDC_SAE_PART_NUMBER_ARROW, IDC_SAE_PART_NUMBER, "EQN1325");
        EXPECT_EQ(dialog.m_model, "EQN1325");
        Screenshot(d, "database_select_abs_enc");

        // Another manufacturer replaces the choices and empties the part number.
        Choose(d, IDC_SAE_MANUFACTURER_ARROW, IDC_SAE_MANUFACTURER, "Renishaw");
        EXPECT_EQ(Strings(Edit(d, IDC_SAE_PART_NUMBER)->GetChoices()), (std::vector<CString>{"Resolute"}));
        CString shown;
        d->GetDlgItemText(IDC_SAE_PART_NUMBER, shown);
        EXPECT_EQ(shown, "");
        EXPECT_EQ(dialog.m_model, "EQN1325") << "only a new part-number choice changes the model";

        // Enter with an empty part number keeps the dialog open.
        d->SendMessage(WM_COMMAND, IDOK);
        EXPECT_TRUE(d->IsWindowVisible());
        // The OK button closes the dialog even though the part-number field is empty, because
        // m_model still holds the earlier EQN1325.
        kvtest::Click(d->GetDlgItem(IDC_SAE_OK));
    });
    result = dialog.DoModal();
    EXPECT_EQ(result, IDOK);
    // The returned pair need not be a row of the table: Renishaw with EQN1325 comes back because
    // each member keeps its last choice.
    EXPECT_EQ(dialog.m_manufacturer, "Renishaw");
    EXPECT_EQ(dialog.m_model, "EQN1325");
    EXPECT_TRUE(rs->filterField.IsEmpty());
}

TEST_F(SelectAbsEncTest, ThePartNumberArrowAsksForAManufacturerFirstAndEnterClosesWithBoth)
{
    int result = 0;
    kvtest::OnNextModal([&](CWnd* d) {
        kvtest::Click(d->GetDlgItem(IDC_SAE_PART_NUMBER_ARROW));
        // The early arrow click must raise exactly one message box and open no popup.
        const auto boxes = AfxTakeScriptedMessageLog();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].Find("Please select an available Encoder Manufacturer."), -1) << boxes[0].GetString();
        EXPECT_EQ(Edit(d, IDC_SAE_PART_NUMBER)->GetPopup(), nullptr);

        Choose(d, IDC_SAE_MANUFACTURER_ARROW, IDC_SAE_MANUFACTURER, "Hengstler");
        Choose(d, IDC_SAE_PART_NUMBER_ARROW, IDC_SAE_PART_NUMBER, "AD36");
        d->SendMessage(WM_COMMAND, IDOK);
    });
    result = dialog.DoModal();
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dialog.m_manufacturer, "Hengstler");
    EXPECT_EQ(dialog.m_model, "AD36");
}

TEST_F(SelectAbsEncTest, CancelLeavesTheChoicesEmpty)
{
    kvtest::OnNextModal([&](CWnd* d) {
        kvtest::TypeText(d->GetDlgItem(IDC_SAE_MANUFACTURER), "Zeiss");
        // Typing may or may not have opened a popup, so it is closed only if one is up.
        if (Edit(d, IDC_SAE_MANUFACTURER)->GetPopup())
            Edit(d, IDC_SAE_MANUFACTURER)->ClosePopup();
        kvtest::Click(d->GetDlgItem(IDCANCEL));
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // Cancel returns empty members, even though "Zeiss" was typed into the field.
    EXPECT_EQ(dialog.m_manufacturer, "");
    EXPECT_EQ(dialog.m_model, "");
}

// As a mouse user picks: the arrow beside an empty field lists every choice and
// keeps the list up; one click on a row takes it, as Down and Enter would.
TEST_F(SelectAbsEncTest, TheArrowListsAllAndAClickOnARowTakesIt)
{
    kvtest::OnNextModal([&](CWnd* d) {
        CDPopupSelectListEditCtrl* manufacturer = Edit(d, IDC_SAE_MANUFACTURER);
        kvtest::Click(d->GetDlgItem(IDC_SAE_MANUFACTURER_ARROW));
        // The predicate is never true, so this is a fixed 300 ms wait that shows the list does not
        // close on the same press that opened it.
        AfxPumpMessagesUntil([] { return false; }, 300);
        ASSERT_NE(manufacturer->GetPopup(), nullptr) << "the list stays up after the press that opened it";
        CListCtrl& list = manufacturer->GetPopup()->GetList();
        ASSERT_EQ(list.GetItemCount(), 3);
        int row = -1;
        for (int i = 0; i < list.GetItemCount(); ++i)
            if (list.GetItemText(i, 0) == "Hengstler")
                row = i;
        ASSERT_GE(row, 0);
        CRect cell;
        list.GetItemRect(row, &cell, LVIR_BOUNDS);
        // A click at the row's centre stands in for a mouse pick instead of Enter. The 5000 ms
        // wait below bounds how long the close may take.
        kvtest::ClickAt(&list, cell.CenterPoint());
        ASSERT_TRUE(AfxPumpMessagesUntil([&] { return manufacturer->GetPopup() == nullptr; }, 5000));
        AfxPumpMessages();
        EXPECT_EQ(dialog.m_manufacturer, "Hengstler");
        CString shown;
        d->GetDlgItemText(IDC_SAE_MANUFACTURER, shown);
        EXPECT_EQ(shown, "Hengstler");

        // The part-number arrow now lists the manufacturer's part numbers.
        kvtest::Click(d->GetDlgItem(IDC_SAE_PART_NUMBER_ARROW));
        EXPECT_TRUE(AfxTakeScriptedMessageLog().empty());
        ASSERT_NE(Edit(d, IDC_SAE_PART_NUMBER)->GetPopup(), nullptr);
        CListCtrl& models = Edit(d, IDC_SAE_PART_NUMBER)->GetPopup()->GetList();
        // Hengstler has only AD36, so its list has one row, at index 0.
        ASSERT_EQ(models.GetItemCount(), 1);
        models.GetItemRect(0, &cell, LVIR_BOUNDS);
        kvtest::ClickAt(&models, cell.CenterPoint());
        ASSERT_TRUE(AfxPumpMessagesUntil([&] { return Edit(d, IDC_SAE_PART_NUMBER)->GetPopup() == nullptr; }, 5000));
        AfxPumpMessages();
        EXPECT_EQ(dialog.m_model, "AD36");
        kvtest::Click(d->GetDlgItem(IDC_SAE_OK));
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_manufacturer, "Hengstler");
    EXPECT_EQ(dialog.m_model, "AD36");
}
