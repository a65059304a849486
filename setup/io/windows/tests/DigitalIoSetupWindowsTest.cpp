// The Tavro digital input and output setup windows on the demo drive, used
// through their lists, drop-downs, buttons and text commands.
#include <gtest/gtest.h>

#include "IoWindowsFixture.h"
#include "controls/InPlaceTree.h"
#include "platform/core/IniFile.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/UserInput.h"
#include "setup/io/windows/QvxGuiSetupTavroDigitalInputDlg.h"
#include "setup/io/windows/QvxGuiSetupTavroDigitalOutputDlg.h"
#include "testing/WindowShot.h"

namespace {

using namespace demo_codes;

// The registry names that RegisterIoWindows uses and that Open passes to CreateGui.
constexpr const char* kInputsName = "TAVRO_SETUP_GENERAL_DIGITAL_INPUTS";
constexpr const char* kOutputsName = "TAVRO_SETUP_GENERAL_DIGITAL_OUTPUTS";
// The list row counts that Open waits for; each row is one pin.
constexpr int kInputPins = 13;
constexpr int kOutputPins = 6;
// The drive register holding the input pull-up setting. Bit 0 is the one the pull-up boxes show.
constexpr WORD kPullUp = 4225;

// Returns the centre of a cell's label rectangle, which is where a click opens that cell.
CPoint CellCentre(CListCtrl& list, int row, int column)
{
    CRect cell;
    list.GetSubItemRect(row, column, LVIR_LABEL, cell);
    return cell.CenterPoint();
}

class DigitalIoSetupTest : public IoWindowsTest {
protected:
    void RegisterIoWindows() override
    {
        m_frame.m_registry.RegisterGui(kInputsName, RUNTIME_CLASS(CQvxGuiSetupTavroDigitalInputDlg), kFamilyTavro, 0);
        m_frame.m_registry.RegisterGui(kOutputsName, RUNTIME_CLASS(CQvxGuiSetupTavroDigitalOutputDlg), kFamilyTavro,
                                       0);
    }
    void PrepareModel() override
    {
        // Pin 1 carries Home Switch active low, pin 2 Drive Inhibit active high.
        SetIndexed(kTavro, DIC, DII, 1, 0x0500);
        SetIndexed(kTavro, DIC, DII, 2, 0x0401);
        // Output pin 0: Drive Status, its reserved bit 3, active high; pin 2 0x0A07 names an undefined function.
        SetIndexed(kTavro, DOC, DOI, 0, 0x0107);
        SetIndexed(kTavro, DOC, DOI, 2, 0x0A07);
        SetIndexed(kTavro, DOC, DOI, 3, 0x0402);
    }
    // Waits until the window is bound to the Tavro drive and its list holds one row per pin, which
    // is when its table has loaded.
    template <class Dlg>
    Dlg* Open(const char* name, int rows)
    {
        auto* dlg = dynamic_cast<Dlg*>(m_frame.m_registry.CreateGui(name, nullptr, 1));
        if (!dlg)
            return nullptr;
        EXPECT_TRUE(Wait([&] { return dlg->GetDrive() == kTavro && dlg->List().GetItemCount() == rows; }));
        return dlg;
    }
    CQvxGuiSetupTavroDigitalInputDlg* OpenInputs()
    {
        return Open<CQvxGuiSetupTavroDigitalInputDlg>(kInputsName, kInputPins);
    }
    CQvxGuiSetupTavroDigitalOutputDlg* OpenOutputs()
    {
        return Open<CQvxGuiSetupTavroDigitalOutputDlg>(kOutputsName, kOutputPins);
    }
    // The in-place editor exists only while a cell is being edited; nullptr means the editor has
    // closed.
    static CWnd* Editor(CDListComboCtrl& list) { return list.GetDlgItem(IDC_INPLACE_LIST); }
    // Two clicks: the first focuses the row, the second opens the cell's editor.
    static void OpenCell(CDListComboCtrl& list, int row, int column)
    {
        kvtest::ClickAt(&list, CellCentre(list, row, column));
        AfxPumpMessages();
        kvtest::ClickAt(&list, CellCentre(list, row, column));
        AfxPumpMessages();
    }
    // Collects all of the drop-down's texts in their list order.
    static std::vector<CString> Choices(CComboBox* combo)
    {
        std::vector<CString> texts;
        for (int i = 0; i < combo->GetCount(); ++i) {
            CString text;
            combo->GetLBText(i, text);
            texts.push_back(text);
        }
        return texts;
    }
    // Returns the index of the first exact match, or -1 when the text is not offered.
    static int IndexOf(const std::vector<CString>& texts, const char* text)
    {
        for (size_t i = 0; i < texts.size(); ++i)
            if (texts[i] == text)
                return static_cast<int>(i);
        return -1;
    }
    // Opens the drop-down list of a cell and picks the choice by its text.
    static void Choose(CDListComboCtrl& list, int row, int column, const char* text)
    {
        OpenCell(list, row, column);
        auto* combo = static_cast<CComboBox*>(Editor(list));
        ASSERT_NE(combo, nullptr);
        const int index = IndexOf(Choices(combo), text);
        ASSERT_GE(index, 0) << text;
        ASSERT_TRUE(kvtest::PickItem(combo, index));
        kvtest::PressKey(combo, VK_RETURN);
        ASSERT_TRUE(AfxPumpMessagesUntil([&] { return Editor(list) == nullptr; }));
    }
    // Reads the word the drive model holds for the pin's index.
    LONG InputPin(int pin) { return Indexed(kTavro, DIC, DII, pin); }
    LONG OutputPin(int pin) { return Indexed(kTavro, DOC, DOI, pin); }
};

TEST_F(DigitalIoSetupTest, TheInputWindowShowsThePinFunctionsTheDriveHolds)
{
    auto* dlg = OpenInputs();
    ASSERT_NE(dlg, nullptr);
    CDListComboCtrl& list = dlg->List();
    struct Row {
        int row;
        const char* pins;
        const char* description;
        const char* function;
        const char* active;
    };
    // Columns 2 and 3 hold the working and drive functions, and columns 4 and 5 the working and
    // drive levels. They agree because nothing has been edited yet.
    const Row rows[] = {
        {0, "J1-30", "Enable", "<Unassigned>", "N/A"},
        {1, "J1-31", "General Input 1", "Home Switch", "LOW"},
        {2, "J1-32", "General Input 2", "Drive Inhibit", "HIGH"},
        {12, "J1-42", "High Speed Input 2", "<Unassigned>", "N/A"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.row);
        EXPECT_EQ(list.GetItemText(r.row, 0), r.pins);
        EXPECT_EQ(list.GetItemText(r.row, 1), r.description);
        EXPECT_EQ(list.GetItemText(r.row, 2), r.function);
        EXPECT_EQ(list.GetItemText(r.row, 3), r.function);
        EXPECT_EQ(list.GetItemText(r.row, 4), r.active);
        EXPECT_EQ(list.GetItemText(r.row, 5), r.active);
    }
    // The colour calls take the column first. Column 4 of unassigned row 0 shows its "N/A" in the
    // not-applicable colour, while the "LOW" of row 1 stays black.
    EXPECT_EQ(list.GetItemTextColor(4, 0), kNotApplicableColour);
    EXPECT_EQ(list.GetItemTextColor(4, 1), RGB(0, 0, 0));
    EXPECT_EQ(dlg->GetPendingChangesState(0), 2);
    Screenshot(dlg, "io_setup_digital_inputs");
}

TEST_F(DigitalIoSetupTest, AChosenFunctionAndLevelAreSentWhenTheUserSaysYes)
{
    auto* dlg = OpenInputs();
    ASSERT_NE(dlg, nullptr);
    CDListComboCtrl& list = dlg->List();
    OpenCell(list, 3, 2);
    auto* combo = static_cast<CComboBox*>(Editor(list));
    ASSERT_NE(combo, nullptr);
    const std::vector<CString> offered = Choices(combo);
    EXPECT_EQ(offered.front(), "<Unassigned>");
    // A function that is already assigned and cannot be duplicated is left out of other pins'
    // lists; one that can be duplicated is still offered.
    EXPECT_EQ(IndexOf(offered, "Home Switch"), -1) << "taken by pin 1 and not able to duplicate";
    EXPECT_GE(IndexOf(offered, "Drive Inhibit"), 0) << "able to duplicate";
    // Escape closes the editor without choosing anything, so the real choice below starts from an
    // unchanged row.
    kvtest::PressKey(combo, VK_ESCAPE);
    ASSERT_TRUE(AfxPumpMessagesUntil([&] { return Editor(list) == nullptr; }));

    Choose(list, 3, 2, "Jog Positive");
    EXPECT_EQ(list.GetItemText(3, 2), "Jog Positive");
    // The drive column changes only after a send and a fresh read.
    EXPECT_EQ(list.GetItemText(3, 3), "<Unassigned>") << "the drive column waits for the drive";
    // Column 4 of row 3 is marked until a level is chosen for the new function.
    EXPECT_EQ(list.GetItemBkColor(4, 3), kLevelToChooseColour) << "its level is still to be chosen";
    EXPECT_EQ(dlg->GetPendingChangesState(0), 1);
    Choose(list, 3, 4, "LOW");
    EXPECT_EQ(list.GetItemText(3, 4), "LOW");
    EXPECT_NE(list.GetItemBkColor(4, 3), kLevelToChooseColour);
    Screenshot(dlg, "io_setup_digital_inputs_edited");

    // The queued answer is taken by the confirmation box that the Send click raises.
    AfxQueueScriptedAnswer(IDYES);
    kvtest::Click(dlg->GetDlgItem(IDC_TAVRO_INPUT_SEND));
    // 0x0B00 is Jog Positive, active low, on pin 3. The drive column updates once the new word is
    // read back.
    ASSERT_TRUE(Wait([&] { return InputPin(3) == 0x0B00 && list.GetItemText(3, 3) == "Jog Positive"; }));
    EXPECT_EQ(InputPin(1), 0x0500);
    EXPECT_EQ(InputPin(2), 0x0401);
    EXPECT_EQ(InputPin(0), 0) << "an unassigned pin is written as 0";
    const std::vector<CString> boxes = AfxTakeScriptedMessageLog();
    EXPECT_TRUE(Shown(boxes, "Send input pin settings to drive?"));
    // No pull-up notice appears because the working and drive pull-up boxes agree.
    EXPECT_FALSE(Shown(boxes, "input pull-ups")) << "the pull-up boxes agree";
    EXPECT_EQ(dlg->GetPendingChangesState(0), 2);
}

TEST_F(DigitalIoSetupTest, ADifferentPullUpIsSentWithItsNotice)
{
    // Bit 0 clear leaves the drive pull-up box unchecked.
    SetRegister(kTavro, kPullUp, 0x10);
    auto* dlg = OpenInputs();
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(Wait([&] { return dlg->IsDlgButtonChecked(IDC_TAVRO_INPUT_PULLUP_DRIVE) == BST_UNCHECKED; }));
    kvtest::Click(dlg->GetDlgItem(IDC_TAVRO_INPUT_PULLUP_WORK));
    ASSERT_EQ(dlg->IsDlgButtonChecked(IDC_TAVRO_INPUT_PULLUP_WORK), BST_CHECKED);
    EXPECT_EQ(dlg->GetPendingChangesState(0), 1);
    AfxQueueScriptedAnswer(IDYES);
    kvtest::Click(dlg->GetDlgItem(IDC_TAVRO_INPUT_SEND));
    EXPECT_TRUE(Shown(AfxTakeScriptedMessageLog(), CQvxGuiSetupTavroDigitalInputDlg::kPullUpNotice));
    ASSERT_TRUE(Wait([&] { return dlg->IsDlgButtonChecked(IDC_TAVRO_INPUT_PULLUP_DRIVE) == BST_CHECKED; }));
    // 0x10 with bit 0 set is 0x11; the other bits keep the drive's value.
    EXPECT_EQ(Register(kTavro, kPullUp), 0x11) << "only bit 0 changes";
    EXPECT_EQ(dlg->GetPendingChangesState(0), 2);
}

// A pull-up clicked and not sent stays the user's through restores (fresh readings of the
// drive), also one that agrees with it for a while; the Drive box follows the drive.
TEST_F(DigitalIoSetupTest, AnUnsentPullUpClickSurvivesARestore)
{
    SetRegister(kTavro, kPullUp, 0x10);
    auto* dlg = OpenInputs();
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(Wait([&] { return dlg->AreStagesDone(); }));
    const auto box = [dlg](UINT id) { return dlg->IsDlgButtonChecked(id) == BST_CHECKED; };
    ASSERT_TRUE(Wait([&] { return !box(IDC_TAVRO_INPUT_PULLUP_DRIVE); }));
    kvtest::Click(dlg->GetDlgItem(IDC_TAVRO_INPUT_PULLUP_WORK));
    ASSERT_TRUE(box(IDC_TAVRO_INPUT_PULLUP_WORK));
    // The first restore makes the drive agree with the click (bit 0 set); the second makes it
    // differ again. The working box must stay checked through both.
    for (LONG restored : {0x11, 0x10}) {
        SCOPED_TRACE(restored);
        SetRegister(kTavro, kPullUp, restored);
        // Restarting all items makes the window read the drive afresh.
        m_frame.m_list.RestartAllItems();
        // The bool box state compares with restored & 1, which is 1 for 0x11 and 0 for 0x10.
        ASSERT_TRUE(Wait([&] { return dlg->AreStagesDone() && box(IDC_TAVRO_INPUT_PULLUP_DRIVE) == (restored & 1); }));
        Settle();
        EXPECT_TRUE(box(IDC_TAVRO_INPUT_PULLUP_WORK));
    }
    EXPECT_EQ(dlg->GetPendingChangesState(0), 1);

    AfxQueueScriptedAnswer(IDYES);
    kvtest::Click(dlg->GetDlgItem(IDC_TAVRO_INPUT_SEND));
    ASSERT_TRUE(Wait([&] { return Register(kTavro, kPullUp) == 0x11 && box(IDC_TAVRO_INPUT_PULLUP_DRIVE); }));
    // Clears the confirmation and notice so they do not reach later log checks.
    AfxTakeScriptedMessageLog();
    // Sent: the working box follows the drive again.
    SetRegister(kTavro, kPullUp, 0x10);
    m_frame.m_list.RestartAllItems();
    EXPECT_TRUE(Wait([&] { return !box(IDC_TAVRO_INPUT_PULLUP_DRIVE) && !box(IDC_TAVRO_INPUT_PULLUP_WORK); }));
    EXPECT_EQ(dlg->GetPendingChangesState(0), 2);
}

TEST_F(DigitalIoSetupTest, AnEditorLeftUnchangedKeepsTheConnectionAndItsLevel)
{
    auto* dlg = OpenInputs();
    ASSERT_NE(dlg, nullptr);
    CDListComboCtrl& list = dlg->List();
    // Both keys must leave the row as it was, whether the editor is cancelled or confirmed
    // unchanged.
    for (UINT key : {VK_ESCAPE, VK_RETURN}) {
        SCOPED_TRACE(key);
        OpenCell(list, 1, 2);
        CWnd* editor = Editor(list);
        ASSERT_NE(editor, nullptr);
        kvtest::PressKey(editor, key);
        ASSERT_TRUE(AfxPumpMessagesUntil([&] { return Editor(list) == nullptr; }));
        EXPECT_EQ(list.GetItemText(1, 2), "Home Switch");
        EXPECT_EQ(list.GetItemText(1, 4), "LOW");
        // The connection keeps the level 0 (active low) that pin 1's word 0x0500 holds.
        EXPECT_EQ(dlg->Definitions().GetConnectionLevel(5, 1, 0), 0);
        EXPECT_EQ(dlg->GetPendingChangesState(0), 2);
    }
}

TEST_F(DigitalIoSetupTest, UnassigningAConnectedPinIsAnUnsentChange)
{
    auto* dlg = OpenInputs();
    ASSERT_NE(dlg, nullptr);
    // Row 2 held Drive Inhibit. Unassigning it disconnects the pin and its level becomes "N/A",
    // without anything being written.
    Choose(dlg->List(), 2, 2, "<Unassigned>");
    EXPECT_FALSE(dlg->Definitions().IsPinConnected(2));
    EXPECT_EQ(dlg->List().GetItemText(2, 4), "N/A");
    EXPECT_EQ(dlg->GetPendingChangesState(0), 1);
}

TEST_F(DigitalIoSetupTest, TheOutputWindowHidesReservedBitsButShowsOneTheDriveHolds)
{
    auto* dlg = OpenOutputs();
    ASSERT_NE(dlg, nullptr);
    CDListComboCtrl& list = dlg->List();
    EXPECT_EQ(list.GetItemText(0, 2), "Drive Status:Reserved");
    EXPECT_EQ(list.GetItemText(0, 4), "HIGH");
    // 0x0A07 names function 10, which has no definition, so both function columns show "<Invalid>"
    // and the level shows "N/A".
    EXPECT_EQ(list.GetItemText(2, 2), "<Invalid>") << "function 10 is not defined";
    EXPECT_EQ(list.GetItemText(2, 3), "<Invalid>");
    EXPECT_EQ(list.GetItemText(2, 4), "N/A");
    EXPECT_EQ(list.GetItemText(3, 2), "Brake:Out2");
    EXPECT_EQ(list.GetItemText(3, 4), "LOW");
    Screenshot(dlg, "io_setup_digital_outputs");
    // Output function cells open a tree rather than a combo box, so the editor is cast to
    // CInPlaceTree.
    OpenCell(list, 1, 2);
    auto* tree = dynamic_cast<CInPlaceTree*>(list.GetDlgItem(IDC_INPLACE_LIST));
    ASSERT_NE(tree, nullptr);
    bool reserved = false, shortCircuit = false, brakeOut2 = false;
    // The offered choices leave out every "reserved" bit, even though row 0 shows one because the
    // drive holds it.
    for (const CString& choice : *list.GetComboList(2)) {
        reserved |= choice.Right(8).CompareNoCase("reserved") == 0;
        shortCircuit |= choice == "Drive Status:Short Circuit";
        brakeOut2 |= choice == "Brake:Out2";
    }
    EXPECT_FALSE(reserved);
    EXPECT_TRUE(shortCircuit);
    EXPECT_TRUE(brakeOut2) << "output functions may sit on several pins";
    CRect drop;
    tree->GetTree().GetWindowRect(&drop);
    // The drop-down is six fifths of the column width, with integer division; for example, a
    // column of 150 gives 180.
    EXPECT_EQ(drop.Width(), list.GetColumnWidth(2) * 6 / 5);
    // A function without named bits is picked from the tree and connects with bit 0.
    int index = 0;
    // Finds the position of "User Output" in column 2's choice list, so that the matching tree
    // item can be looked up.
    for (const CString& choice : *list.GetComboList(2)) {
        if (choice == "User Output")
            break;
        ++index;
    }
    CTreeCtrl& items = tree->GetTree();
    HTREEITEM item = tree->GetChoiceItem(index);
    ASSERT_NE(item, nullptr);
    items.EnsureVisible(item);
    CRect label;
    ASSERT_TRUE(items.GetItemRect(item, &label, TRUE));
    // Clicking the item's label picks it and closes the editor.
    kvtest::ClickAt(&items, label.CenterPoint());
    ASSERT_TRUE(AfxPumpMessagesUntil([&] { return list.GetDlgItem(IDC_INPLACE_LIST) == nullptr; }));
    EXPECT_EQ(list.GetItemText(1, 2), "User Output");
    std::vector<CFunctionAndBit> functions;
    dlg->Definitions().GetPinFunctions(1, functions);
    ASSERT_EQ(functions.size(), 1u);
    // The pin now holds exactly one connection: function 5 with bit 0.
    EXPECT_EQ(functions.front(), CFunctionAndBit(5, 0));
    EXPECT_EQ(dlg->GetPendingChangesState(0), 1);
}

TEST_F(DigitalIoSetupTest, PinCommandsReplyAsTheyShould)
{
    auto* dlg = OpenOutputs();
    ASSERT_NE(dlg, nullptr);
    struct Case {
        const char* command;
        const char* reply;
    };
    // Command names are matched in any case, while pin and function names must match exactly. A
    // function with named bits also needs its bit, as "Brake" alone is refused. Malformed calls
    // reply with an error.
    const Case cases[] = {
        {"CONNECTPIN(\"General Output 2\", \"Motion Status:At Home\", 0)", "SUCCESS"},
        {"connectpin(\"General Output 2\", \"Motion Status:Zero Velocity\", 1)", "SUCCESS"},
        {"CONNECTPIN(\"No Such Pin\", \"Brake:Out1\", 1)", "ERROR: Invalid pin \"No Such Pin\"."},
        {"CONNECTPIN(\"General Output 3\", \"Brake:out1\", 1)", "ERROR: Invalid function \"Brake:out1\"."},
        {"CONNECTPIN(\"General Output 3\", \"Brake\", 1)", "ERROR: Invalid function \"Brake\"."},
        {"CONNECTPIN(\"General Output 3\", \"User Output\", 2)", "SUCCESS"},
        {"CONNECTPIN(\"Relay Output\", \"Brake:Out1\", 0)", "SUCCESS"},
        {"CONNECTPIN(\"Relay Output\", \"Drive Status:Short Circuit\", 1)", "ERROR: Could not make connection"},
        {"CONNECTPIN(\"General Output 3\", 1)", "ERROR:"},
        {"DISCONNECTPIN(\"General Output 4\")", "SUCCESS"},
        {"DISCONNECTPIN(\"Nope\")", "ERROR: Invalid pin \"Nope\"."},
        {"DISCONNECTPIN(1", "ERROR:"},
    };
    for (const Case& c : cases) {
        CString reply;
        ASSERT_TRUE(dlg->ExecuteCommand(c.command, reply)) << c.command;
        // Only a prefix of the reply is compared, so the bare "ERROR:" cases accept any error
        // text.
        EXPECT_EQ(reply.Left(static_cast<int>(strlen(c.reply))), c.reply) << c.command;
    }
    CDListComboCtrl& list = dlg->List();
    EXPECT_EQ(list.GetItemText(1, 2), "Motion Status:Zero Velocity") << "a second connection replaces the first";
    EXPECT_EQ(list.GetItemText(2, 2), "User Output");
    EXPECT_EQ(list.GetItemText(2, 4), "HIGH") << "a level of 2 is active high";
    EXPECT_EQ(list.GetItemText(5, 2), "Brake:Out1") << "refused, the old connection stays";
    EXPECT_EQ(list.GetItemText(3, 2), "<Unassigned>");
    EXPECT_EQ(dlg->GetPendingChangesState(0), 2) << "commands set no changed flag";
    CString reply;
    // SENDTOAMP(0) writes the connections made by the commands. For example, Zero Velocity with
    // level 1 is written as 0x0203, and User Output with level 2 as 0x0501, active high.
    dlg->ExecuteCommand("SENDTOAMP(0)", reply);
    ASSERT_TRUE(Wait([&] { return OutputPin(1) == 0x0203 && OutputPin(2) == 0x0501 && OutputPin(5) == 0x0400; }));
    EXPECT_EQ(OutputPin(3), 0);
    // The reserved bit in 0x0107 is kept and written back unchanged.
    EXPECT_EQ(OutputPin(0), 0x0107) << "a reserved bit the drive holds is written back";
}

TEST_F(DigitalIoSetupTest, ADriveErrorDuringTheReceiveIsToldOnce)
{
    // An index the model does not hold makes the drive answer with an error.
    auto* dlg = OpenOutputs();
    ASSERT_NE(dlg, nullptr);
    // Empties the log so that only boxes raised by the two responses are counted.
    AfxTakeScriptedMessageLog();
    CAmpResponseToGui failed;
    failed.m_code = CTavroDigitalOutputDefinitions::kPinValueParameter;
    failed.m_error = 1;
    // Receiving is set before each response, so both arrive while the window is receiving; only
    // one message box may result.
    dlg->Definitions().m_transferState = CTavroIoDefinitions::kReceiving;
    dlg->OnStatusResponse(failed);
    dlg->Definitions().m_transferState = CTavroIoDefinitions::kReceiving;
    dlg->OnStatusResponse(failed);
    const std::vector<CString> boxes = AfxTakeScriptedMessageLog();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(Shown(boxes, "Data error occurred while receiving digital output settings from drive.  Please try "
                             "again by clicking refresh button."));
    // The failed receive leaves the rows as they were before.
    EXPECT_EQ(dlg->List().GetItemText(3, 2), "Brake:Out2") << "the list keeps what it showed";
}

TEST_F(DigitalIoSetupTest, NothingIsSentWhileTheDefinitionsFailedToLoad)
{
    // The function section lost its count: the pins load, the functions do not.
    const std::string broken = m_home.File("kvfact.ini");
    // The input pin section is complete with 13 pins, while the function section has an entry but
    // no count.
    WritePrivateProfileString("TAVRO SERIES INPUT PINS", "PinIndexCount", "13", broken.c_str());
    for (int pin = 0; pin < kInputPins; ++pin) {
        CString key, value;
        key.Format("PinIndex%d", pin);
        value.Format("Input %d,%d,PJ1-%d,1-12", pin, pin, pin + 30);
        WritePrivateProfileString("TAVRO SERIES INPUT PINS", key, value, broken.c_str());
    }
    WritePrivateProfileString("TAVRO SERIES INPUT FUNCTIONS", "Function0", "1,Home,NO,SETACTIVE", broken.c_str());
    // Points the window's definitions at the edited file before the window is created.
    SetIoFactoryIniPath(broken.c_str());
    auto* dlg =
        dynamic_cast<CQvxGuiSetupTavroDigitalInputDlg*>(m_frame.m_registry.CreateGui(kInputsName, nullptr, 1));
    ASSERT_NE(dlg, nullptr);
    // The wait is for the load stages rather than a row count, because the list stays empty.
    ASSERT_TRUE(Wait([&] { return dlg->GetDrive() == kTavro && dlg->AreStagesDone(); }));
    EXPECT_EQ(dlg->List().GetItemCount(), 0) << "a failed first load leaves no table to show";
    AfxQueueScriptedAnswer(IDYES);
    kvtest::Click(dlg->GetDlgItem(IDC_TAVRO_INPUT_SEND));
    const std::vector<CString> boxes = AfxTakeScriptedMessageLog();
    EXPECT_TRUE(Shown(boxes, "Pin settings were not sent"));
    // Pumps a few times so that any write the click might have queued would reach the model before
    // the pins are checked.
    for (int settle = 0; settle < 5; ++settle)
        AfxPumpMessages();
    EXPECT_EQ(InputPin(1), 0x0500) << "the drive keeps what the window could not show";
    EXPECT_EQ(InputPin(2), 0x0401);
}

}  // namespace
