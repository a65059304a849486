// The Filters window, its presets and the filter parameter tool on the demo Tavro drive.
#include <gtest/gtest.h>
#include <functional>
#include <filesystem>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "TuningDemoFixture.h"
#include "platform/core/FileReplacement.h"
#include "platform/core/IniFile.h"
#include "platform/core/Profile.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/TabCtrl.h"
#include "platform/ui/UserInput.h"
#include "setup/tuning/windows/FilterParameterToolDlg.h"
#include "setup/tuning/windows/FilterPresetFile.h"
#include "setup/tuning/windows/FilterWindowTexts.h"
#include "setup/tuning/windows/QvxGuiSetupFilters.h"
#include "setup/tuning/windows/SaveLoadFilterPresetDlg.h"
#include "testing/WindowShot.h"

namespace {

using namespace demo_codes;

// Sampling rate, in hertz, handed to every coefficient design and fit in this file, so the blocks
// the tests build match the ones the windows compute.
constexpr double kFs = 10000.0;

// Designs a block of the given type from up to four arguments; arguments a type does not use stay
// 0. A failed design is reported as a test failure, but the block is still returned.
FilterCoefficientBlock Design(int type, double a1, double a2 = 0, double a3 = 0, double a4 = 0)
{
    FilterArguments args;
    args.arg[0] = a1;
    args.arg[1] = a2;
    args.arg[2] = a3;
    args.arg[3] = a4;
    FilterCoefficientBlock block;
    // The EXPECT lets the caller go on with whatever block the generator left, so a design failure
    // shows up in the caller's own comparisons as well.
    EXPECT_TRUE(GenerateFilterCoefficients(type, args, kFs, block));
    return block;
}

// A type the block does not fit, or -1.
int FailingType(const FilterCoefficientBlock& b)
{
    // Tries each type from 1 up to, but not including, kFilterUnknown and returns the first one
    // the fit refuses. Type 0 is never tried.
    for (int type = 1; type < kFilterUnknown; ++type) {
        // The type is passed through a copy, so the fit cannot change the loop counter through its
        // first argument.
        int t = type;
        FilterArguments args;
        // The block's items are handed to the fit in the order 1, 0, 4, 3, 2, 5. FittedFirst and
        // the fitting windows use the same order.
        if (!CalcFilterArgsFromCoefficients(t, b[1], b[0], b[4], b[3], b[2], b[5], 0, kFs, args))
            return type;
    }
    // Every type fitted the block. Callers assert a positive result, so that case fails the test
    // rather than picking nothing.
    return -1;
}

// The first argument of the fit as the windows show it.
CString FittedFirst(const FilterCoefficientBlock& b, int type, const char* format)
{
    FilterArguments args;
    // The fit must succeed for this type. The first argument is then rounded with
    // RoundTwoDecimalsAway before formatting, the same rounding the windows use for what they
    // show.
    EXPECT_TRUE(CalcFilterArgsFromCoefficients(type, b[1], b[0], b[4], b[3], b[2], b[5], 0, kFs, args));
    CString text;
    // The format chooses the precision: "%.0f" for the drive panel's first argument, "%.2f" for
    // the filter tool.
    text.Format(format, RoundTwoDecimalsAway(args.arg[0]));
    return text;
}

// Fixture on the demo drive model that opens the Filters window. Derived fixtures change the model
// through m_typeWord and m_firstBlock before PrepareModel runs.
class FilterWindowTest : public TuningDemoTest {
protected:
    void SetUp() override
    {
        TuningDemoTest::SetUp();
        // The window is registered for both drive families, so it can be switched between kTavro
        // and kKreln while it is open.
        m_frame.m_registry.RegisterGui("FILTERS", RUNTIME_CLASS(CQvxGuiSetupFilters), kFamilyKreln | kFamilyTavro, 0);
    }
    void PrepareModel() override
    {
        // The drive holds a NONE block in every slot and the type word 0x05040302.
        for (int slot = 0; slot < 4; ++slot)
            SetDriveBlock(slot, {0, 0, 0, 0, 32767, 0});
        // The type word gets one byte per slot, slot 0 in the lowest byte; the tests later mask
        // with 0xFF to read slot 0's type.
        SetRegister(kTavro, WFT, m_typeWord);
        // Slot 0 is overwritten only when item 4 of m_firstBlock is non-zero. The derived fixtures
        // set that block before calling this method.
        if (m_firstBlock[4])
            SetDriveBlock(0, m_firstBlock);
    }
    // Default type word written to the drive. FilterDriveBlockTest and FilterDriveNotchTest
    // replace it.
    LONG m_typeWord = 0x05040302;
    FilterCoefficientBlock m_firstBlock;
    // Writes the block's six items through the indexed register pair: slot n occupies indices 6n
    // to 6n+5. For example, slot 2 uses indices 12 to 17.
    void SetDriveBlock(int slot, const FilterCoefficientBlock& block)
    {
        for (int i = 0; i < 6; ++i)
            SetIndexed(kTavro, WFC, WFI, slot * 6 + i, block[i]);
    }
    // Reads a slot back from the model using the same 6n+i indexing as SetDriveBlock, so the two
    // round-trip.
    FilterCoefficientBlock DriveBlock(int slot)
    {
        FilterCoefficientBlock block;
        for (int i = 0; i < 6; ++i)
            block[i] = static_cast<int>(Indexed(kTavro, WFC, WFI, slot * 6 + i));
        return block;
    }
    // Creates the window for drive 1 and waits until it has settled on kTavro with all query
    // stages done. It returns null only when creation or the cast fails. A wait that times out is
    // only reported, and the window is still returned.
    CQvxGuiSetupFilters* Open()
    {
        auto* dlg = dynamic_cast<CQvxGuiSetupFilters*>(m_frame.m_registry.CreateGui("FILTERS", nullptr, 1));
        if (!dlg)
            return nullptr;
        EXPECT_TRUE(Wait([&] { return dlg->GetDrive() == kTavro && dlg->AreStagesDone(); }));
        return dlg;
    }
    static CComboBox* Combo(CWnd* dlg, int id) { return static_cast<CComboBox*>(dlg->GetDlgItem(id)); }
    static CString Text(CWnd* dlg, int id)
    {
        CString text;
        dlg->GetDlgItemText(id, text);
        return text;
    }
    // Clears the field first so the typed text replaces what was there instead of being appended.
    // The field is found by offset from IDC_FILTERS_WORK_ARG1, so the argument ids must be
    // consecutive.
    static void TypeArgument(CWnd* dlg, int argument, const char* text)
    {
        CWnd* field = dlg->GetDlgItem(IDC_FILTERS_WORK_ARG1 + argument);
        field->SetWindowText("");
        kvtest::TypeText(field, text);
    }
    // Picks a tab, checks that the window took it as its slot, and waits for the queries the tab
    // change starts.
    void PickTab(CQvxGuiSetupFilters* dlg, int slot)
    {
        auto* tabs = static_cast<CTabCtrl*>(dlg->GetDlgItem(IDC_FILTERS_TAB));
        ASSERT_TRUE(kvtest::PickItem(tabs, slot));
        ASSERT_EQ(dlg->GetSlot(), slot);
        ASSERT_TRUE(Wait([&] { return dlg->AreStagesDone(); }));
    }
    void WriteIni(const char* section, const char* key, const char* value, const std::string& file)
    {
        // Writes straight into an ini file in the test home folder, so the window finds the data
        // already there when it opens.
        WritePrivateProfileString(section, key, value, m_home.File(file).c_str());
    }
};

TEST_F(FilterWindowTest, SendingTheThirdFilterWritesItsItemsAndItsTypeByte)
{
    // Sends a first-order low pass for slot 2 and checks the message box, the drive's six items,
    // its type byte and the drive panel.
    CQvxGuiSetupFilters* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    PickTab(dlg, 2);
    ASSERT_TRUE(kvtest::PickItem(Combo(dlg, IDC_FILTERS_WORK_TYPE), kFilterLP1));
    EXPECT_EQ(Text(dlg, IDC_FILTERS_WORK_DESC), "Low Pass, 1st Order");
    EXPECT_EQ(Text(dlg, IDC_FILTERS_WORK_LABEL1), "BandWidth:");
    // A first-order low pass takes a single argument, so the second field is hidden.
    EXPECT_FALSE(dlg->GetDlgItem(IDC_FILTERS_WORK_ARG2)->IsWindowVisible());
    TypeArgument(dlg, 0, "100");
    // Typing an argument marks the slot as not generated until Generate is pressed.
    EXPECT_TRUE(dlg->IsNotGenerated(2));
    kvtest::Click(dlg->GetDlgItem(IDC_FILTERS_GENERATE_WORK));
    EXPECT_FALSE(dlg->IsNotGenerated(2));
    const FilterCoefficientBlock expected = Design(kFilterLP1, 100);
    EXPECT_EQ(dlg->GetWorkingBlock(2), expected);
    CString b0;
    b0.Format("%d", expected[FilterCoefficientBlock::kB0]);
    // The working item fields are found by offset from IDC_FILTERS_WORK_ITEM0, using the block's
    // kB0 index.
    EXPECT_EQ(Text(dlg, IDC_FILTERS_WORK_ITEM0 + static_cast<int>(FilterCoefficientBlock::kB0)), b0);

    // Drains earlier boxes so that the next Boxes() holds only the send question.
    Boxes();
    kvtest::Click(dlg->GetDlgItem(IDC_FILTERS_SEND));
    const std::vector<CString> question = Boxes();
    EXPECT_TRUE(Shown(question, "Press OK to send the following values to the drive:"));
    EXPECT_TRUE(Shown(question, "Third Filter Type = Low Pass, 1st Order\r\n"));
    EXPECT_TRUE(Shown(question, "Third Filter B0 = " + b0 + "\r\n"));
    // Only the third byte of the type word may change, from 0x04 to 0x03, the code of the type
    // sent. The other bytes stay as PrepareModel wrote them.
    ASSERT_TRUE(Wait([&] { return DriveBlock(2) == expected && Register(kTavro, WFT) == 0x05030302; }))
        << std::hex << Register(kTavro, WFT);
    // Slot 1 must still hold the NONE block written by PrepareModel.
    EXPECT_EQ(DriveBlock(1), FilterCoefficientBlock({0, 0, 0, 0, 32767, 0})) << "other filters stay";
    EXPECT_EQ(Text(dlg, IDC_FILTERS_DRIVE_DESC), "Low Pass, 1st Order") << "the drive now holds the filter sent";
    EXPECT_EQ(Text(dlg, IDC_FILTERS_DRIVE_ARG1), "100");
    Screenshot(dlg, "filters-sent");

    // The close question now has nothing to ask.
    ASSERT_TRUE(Wait([&] { return dlg->PendingChangesQuestion().IsEmpty(); }));
}

// A typed argument is a number or nothing: a slip is refused naming its field,
// the focus goes back to it and the design stays as it was, not generated.
TEST_F(FilterWindowTest, ATypedArgumentThatIsNoNumberIsRefusedAndNothingIsGenerated)
{
    CQvxGuiSetupFilters* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    // A second-order low pass takes two arguments, so both fields can be typed into.
    ASSERT_TRUE(kvtest::PickItem(Combo(dlg, IDC_FILTERS_WORK_TYPE), kFilterLP2));
    const struct {
        const char* first;
        const char* second;
        const char* told;
        int focused;
    } cases[] = {
        {"12abc", "0.7", "\"Natural Frequency\" takes a number; \"12abc\" is not one, and nothing was kept.",
         IDC_FILTERS_WORK_ARG1},
        {"300", "0,7", "\"Damping Ratio\" takes a number; \"0,7\" is not one", IDC_FILTERS_WORK_ARG2},
    };
    // Block held before any typing. Each refused Generate must leave the working block exactly
    // equal to it.
    const FilterCoefficientBlock before = dlg->GetWorkingBlock(0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.told);
        TypeArgument(dlg, 0, c.first);
        TypeArgument(dlg, 1, c.second);
        // Drains the boxes so that exactly one message can be counted for this click.
        Boxes();
        kvtest::Click(dlg->GetDlgItem(IDC_FILTERS_GENERATE_WORK));
        // Lets the refusal's message box and the focus change finish before they are checked.
        Settle();
        const std::vector<CString> boxes = Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].Find(c.told), -1) << boxes[0].GetString();
        EXPECT_EQ(CWnd::GetFocus(), dlg->GetDlgItem(c.focused));
        EXPECT_EQ(dlg->GetWorkingBlock(0), before);
        EXPECT_TRUE(dlg->IsNotGenerated(0));
    }
    // The first field still holds "300" from the second case, so only the damping needs retyping.
    // The result must match Design(kFilterLP2, 300, 0.7).
    TypeArgument(dlg, 1, "0.7");
    kvtest::Click(dlg->GetDlgItem(IDC_FILTERS_GENERATE_WORK));
    EXPECT_EQ(dlg->GetWorkingBlock(0), Design(kFilterLP2, 300, 0.7));
    EXPECT_FALSE(dlg->IsNotGenerated(0));
}

TEST_F(FilterWindowTest, SendIsRefusedWhileEnabledAndAsksWhenNotGenerated)
{
    CQvxGuiSetupFilters* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    TypeArgument(dlg, 0, "5");  // NONE shows no field, so the edit comes from the type list
    ASSERT_TRUE(kvtest::PickItem(Combo(dlg, IDC_FILTERS_WORK_TYPE), kFilterLP2));
    Boxes();
    // The scripted No answers the "Send anyway?" question, so nothing is sent and the slot stays
    // not generated.
    AfxQueueScriptedAnswer(IDNO);
    kvtest::Click(dlg->GetDlgItem(IDC_FILTERS_SEND));
    std::vector<CString> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].Find("Coefficients have not been generated.  Send anyway?"), -1);

    // With slot 0 still not generated, the close question lists it by name and asks whether to
    // abandon the change.
    CString question = dlg->PendingChangesQuestion();
    EXPECT_EQ(question, "The following need coefficients generated:\r\n\t-First Filter\r\n\r\nAbandon changes?");

    // Setting SSA to 0x100 in the model makes the window report its enable bit as 1. The window
    // must see that before Send is tried again.
    SetRegister(kTavro, SSA, 0x100);
    ASSERT_TRUE(Wait([&] { return dlg->GetEnableBit() == 1; }));
    kvtest::Click(dlg->GetDlgItem(IDC_FILTERS_SEND));
    boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].Find("Motor is Enabled.\nFilter values not sent to drive."), -1);
    // Clears the register again so the model left behind shows the drive disabled.
    SetRegister(kTavro, SSA, 0);
}

// A backup or a restore restarts every open window's queries when it ends.
// The window then shows the filter the drive holds, on both panels: a notch
// sent, backed up and changed stays a notch, and a filter put back by a
// restore is what the window proposes to send.
TEST_F(FilterWindowTest, ABackupOrARestoreLeavesTheWindowShowingTheDrivesFilter)
{
    CQvxGuiSetupFilters* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(kvtest::PickItem(Combo(dlg, IDC_FILTERS_WORK_TYPE), kFilterNTCH2A));
    TypeArgument(dlg, 0, "450");
    kvtest::Click(dlg->GetDlgItem(IDC_FILTERS_GENERATE_WORK));
    const FilterCoefficientBlock notch450 = dlg->GetWorkingBlock(0);
    kvtest::Click(dlg->GetDlgItem(IDC_FILTERS_SEND));
    // The drive holds the notch only after its block and slot 0's type byte both match.
    ASSERT_TRUE(Wait([&] { return DriveBlock(0) == notch450 && (Register(kTavro, WFT) & 0xFF) == kFilterNTCH2A; }));

    // Backup Drive, OK.
    m_frame.m_list.RestartAllItems();
    // Restarting every item, as a backup does on completion, reruns the window's query stages.
    ASSERT_TRUE(Wait([&] { return dlg->AreStagesDone(); }));
    EXPECT_EQ(Combo(dlg, IDC_FILTERS_WORK_TYPE)->GetCurSel(), kFilterNTCH2A);
    EXPECT_EQ(Text(dlg, IDC_FILTERS_WORK_ARG1), "450");
    EXPECT_EQ(Text(dlg, IDC_FILTERS_DRIVE_DESC), "Notch, 2nd Order A");
    EXPECT_EQ(Text(dlg, IDC_FILTERS_DRIVE_ARG1), "450");

    // 600 typed, Generate, Send: the drive keeps a notch, now at 600 Hz.
    TypeArgument(dlg, 0, "600");
    kvtest::Click(dlg->GetDlgItem(IDC_FILTERS_GENERATE_WORK));
    const FilterCoefficientBlock notch600 = dlg->GetWorkingBlock(0);
    // The 600 Hz design must differ from both the 450 Hz notch and the NONE block; otherwise the
    // later checks would pass without the send doing anything.
    ASSERT_FALSE(notch600 == notch450);
    ASSERT_FALSE(notch600 == FilterCoefficientBlock({0, 0, 0, 0, 32767, 0}));
    kvtest::Click(dlg->GetDlgItem(IDC_FILTERS_SEND));
    ASSERT_TRUE(Wait([&] { return DriveBlock(0) == notch600; }));
    EXPECT_EQ(Register(kTavro, WFT) & 0xFF, kFilterNTCH2A);

    // A restore puts the 450 Hz notch back: both panels and the design to send follow the drive.
    ASSERT_TRUE(Wait([&] { return dlg->PendingChangesQuestion().IsEmpty(); }));
    // Plays the restore: the drive's slot 0 goes back to the 450 Hz block behind the window's back
    // before the restart.
    SetDriveBlock(0, notch450);
    m_frame.m_list.RestartAllItems();
    ASSERT_TRUE(Wait([&] { return dlg->AreStagesDone(); }));
    EXPECT_EQ(dlg->GetWorkingBlock(0), notch450);
    EXPECT_EQ(Combo(dlg, IDC_FILTERS_WORK_TYPE)->GetCurSel(), kFilterNTCH2A);
    // This argument is fitted back from the restored block, so it is compared after rounding to a
    // whole number instead of as text.
    EXPECT_EQ(std::lround(std::atof(Text(dlg, IDC_FILTERS_WORK_ARG1))), 450) << Text(dlg, IDC_FILTERS_WORK_ARG1);
    EXPECT_EQ(Text(dlg, IDC_FILTERS_DRIVE_DESC), "Notch, 2nd Order A");
    EXPECT_EQ(Text(dlg, IDC_FILTERS_DRIVE_ARG1), "450");
    EXPECT_TRUE(dlg->PendingChangesQuestion().IsEmpty()) << dlg->PendingChangesQuestion().GetString();
}

// A design typed and not sent is what the window proposes: a backup leaves it.
TEST_F(FilterWindowTest, ABackupLeavesADesignNotYetSent)
{
    CQvxGuiSetupFilters* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(kvtest::PickItem(Combo(dlg, IDC_FILTERS_WORK_TYPE), kFilterLP1));
    TypeArgument(dlg, 0, "120");
    m_frame.m_list.RestartAllItems();
    ASSERT_TRUE(Wait([&] { return dlg->AreStagesDone(); }));
    EXPECT_EQ(Combo(dlg, IDC_FILTERS_WORK_TYPE)->GetCurSel(), kFilterLP1);
    EXPECT_EQ(Text(dlg, IDC_FILTERS_WORK_ARG1), "120");
    EXPECT_TRUE(dlg->IsNotGenerated(0));
}

// The Kreln keeps no filter type word: its drive panel shows the filter sent all the same.
TEST_F(FilterWindowTest, AfterASendToTheKrelnTheDrivePanelShowsTheFilterSent)
{
    CQvxGuiSetupFilters* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    // Switches the open window to the other drive family, which reruns its query stages.
    dlg->SetDrive(kKreln, 1);
    ASSERT_TRUE(Wait([&] { return dlg->AreStagesDone(); }));
    ASSERT_TRUE(kvtest::PickItem(Combo(dlg, IDC_FILTERS_WORK_TYPE), kFilterLP1));
    TypeArgument(dlg, 0, "100");
    kvtest::Click(dlg->GetDlgItem(IDC_FILTERS_GENERATE_WORK));
    kvtest::Click(dlg->GetDlgItem(IDC_FILTERS_SEND));
    // Checked straight after the click with no wait, so the panel is expected to be filled by the
    // send itself.
    EXPECT_EQ(Text(dlg, IDC_FILTERS_DRIVE_DESC), "Low Pass, 1st Order");
    EXPECT_EQ(Text(dlg, IDC_FILTERS_DRIVE_ARG1), "100");
}

// A notch is typed as its frequency alone, its other arguments derived. After
// a Send the drive panel shows the notch the drive holds, every argument as
// Generate Drive Parameters fits it from the drive's block, on both drives.
TEST_F(FilterWindowTest, AfterASendTheDrivePanelShowsEveryArgumentOfTheNotchSent)
{
    CQvxGuiSetupFilters* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    // Runs the same notch on both families. Only the first pass skips SetDrive, because Open
    // already waited for kTavro.
    for (int drive : {kTavro, kKreln}) {
        SCOPED_TRACE(drive);
        if (dlg->GetDrive() != drive) {
            dlg->SetDrive(drive, 1);
            ASSERT_TRUE(Wait([&] { return dlg->GetDrive() == drive && dlg->AreStagesDone(); }));
        }
        ASSERT_TRUE(kvtest::PickItem(Combo(dlg, IDC_FILTERS_WORK_TYPE), kFilterNTCH2A));
        TypeArgument(dlg, 0, "450");
        kvtest::Click(dlg->GetDlgItem(IDC_FILTERS_GENERATE_WORK));
        // Block that Generate produced. The drive must later report exactly this block.
        const FilterCoefficientBlock sent = dlg->GetWorkingBlock(0);
        kvtest::Click(dlg->GetDlgItem(IDC_FILTERS_SEND));
        // Panel text captured right after the send. Generate Drive Parameters must reproduce each
        // of the four arguments.
        CString afterSend[4];
        for (int i = 0; i < 4; ++i)
            afterSend[i] = Text(dlg, IDC_FILTERS_DRIVE_ARG1 + i);
        EXPECT_EQ(Text(dlg, IDC_FILTERS_DRIVE_DESC), "Notch, 2nd Order A");
        EXPECT_EQ(std::string(afterSend[0]), "450");
        EXPECT_EQ(std::string(afterSend[2]), "496") << "the denominator frequency, 1.1 times the notch's";

        FilterCoefficientBlock held;
        // GetDriveBlock reports whether the window has a drive block yet. The wait holds until it
        // has one and it equals the block sent.
        ASSERT_TRUE(Wait([&] { return dlg->GetDriveBlock(held) && held == sent; }));
        kvtest::Click(dlg->GetDlgItem(IDC_FILTERS_GENERATE_DRIVE));
        EXPECT_EQ(Text(dlg, IDC_FILTERS_DRIVE_DESC), "Notch, 2nd Order A");
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(std::string(Text(dlg, IDC_FILTERS_DRIVE_ARG1 + i)), std::string(afterSend[i])) << "argument " << i + 1;
        // Nothing may be left pending before the next family is tried on the same window.
        ASSERT_TRUE(Wait([&] { return dlg->PendingChangesQuestion().IsEmpty(); }));
    }
}

// Starts with a second-order low pass in slot 0, so the drive panel has a real block to fit.
class FilterDriveBlockTest : public FilterWindowTest {
protected:
    void PrepareModel() override
    {
        m_typeWord = 0x05040305;
        // The block is designed before the base PrepareModel runs, so that PrepareModel writes it
        // into slot 0.
        m_firstBlock = Design(kFilterLP2, 300, 0.7);
        FilterWindowTest::PrepareModel();
    }
};

TEST_F(FilterDriveBlockTest, DriveParametersAreFittedFromTheDrivesBlock)
{
    CQvxGuiSetupFilters* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    // Before Generate Drive Parameters the panel has no fitted type, and its type list cannot be
    // used.
    EXPECT_EQ(Text(dlg, IDC_FILTERS_DRIVE_DESC), "Not Available");
    EXPECT_FALSE(Combo(dlg, IDC_FILTERS_DRIVE_TYPE)->IsWindowEnabled());
    kvtest::Click(dlg->GetDlgItem(IDC_FILTERS_GENERATE_DRIVE));
    EXPECT_EQ(Text(dlg, IDC_FILTERS_DRIVE_DESC), "Low Pass, 2nd Order");
    EXPECT_EQ(Text(dlg, IDC_FILTERS_DRIVE_ARG1), FittedFirst(m_firstBlock, kFilterLP2, "%.0f"));
    // The damping comes back from the fit as the 0.7 it was designed with.
    EXPECT_EQ(Text(dlg, IDC_FILTERS_DRIVE_ARG2), "0.70");
    EXPECT_FALSE(dlg->GetDlgItem(IDC_FILTERS_DRIVE_ARG3)->IsWindowVisible());
    Screenshot(dlg, "filters-drive-parameters");

    // A type the block does not fit: the message and the previous type with zero arguments.
    Boxes();
    // The type to try is chosen by running the same fit the window uses, not hard-coded, so the
    // test follows the fit's behaviour.
    const int failing = FailingType(m_firstBlock);
    ASSERT_GT(failing, 0);
    ASSERT_TRUE(kvtest::PickItem(Combo(dlg, IDC_FILTERS_DRIVE_TYPE), failing));
    EXPECT_TRUE(Shown(Boxes(), "Filter arguments could not be calculated."));
    // After a refused fit the list goes back to the type that did fit, with its first argument
    // shown as 0.
    EXPECT_EQ(Combo(dlg, IDC_FILTERS_DRIVE_TYPE)->GetCurSel(), kFilterLP2);
    EXPECT_EQ(Text(dlg, IDC_FILTERS_DRIVE_ARG1), "0");

    // Inv Test reads the working record, here the drive's block taken at opening.
    kvtest::Click(dlg->GetDlgItem(IDC_FILTERS_INV_TEST));
    const std::vector<CString> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].Find("Guess: NONE"), -1) << boxes[0];
}

// Starts with a notch designed in slot 0, so the fitted damping on the panel can be compared with
// the tool's guess.
class FilterDriveNotchTest : public FilterWindowTest {
protected:
    void PrepareModel() override
    {
        m_typeWord = 0x05040306;
        m_firstBlock = Design(kFilterNTCH2A, 330.82);
        FilterWindowTest::PrepareModel();
    }
};

TEST_F(FilterDriveNotchTest, DrivePanelAndFilterToolShowTheSameDamping)
{
    CQvxGuiSetupFilters* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    // Fits the drive's block so that arguments 2 and 4 of the panel have values.
    kvtest::Click(dlg->GetDlgItem(IDC_FILTERS_GENERATE_DRIVE));
    const CString panel[2] = {Text(dlg, IDC_FILTERS_DRIVE_ARG2), Text(dlg, IDC_FILTERS_DRIVE_ARG4)};
    // The fitted damping lies just above 0.05: a rounding to nearest would show 0.05.
    EXPECT_EQ(panel[0], "0.06");
    bool opened = false;
    // The handler runs while the modal tool is open: it guesses and compares the same two
    // arguments, then cancels so DoModal returns.
    kvtest::OnNextModal([&](CWnd* tool) {
        opened = true;
        kvtest::Click(tool->GetDlgItem(IDC_FTOOL_GUESS));
        EXPECT_EQ(Text(tool, IDC_FTOOL_ARG2), panel[0]);
        EXPECT_EQ(Text(tool, IDC_FTOOL_ARG4), panel[1]);
        kvtest::Click(tool->GetDlgItem(IDCANCEL));
    });
    kvtest::Click(dlg->GetDlgItem(IDC_FILTERS_TOOL));
    // Fails if the Filters tool button did not open a modal dialog, because then the handler never
    // ran.
    EXPECT_TRUE(opened);
}

TEST_F(FilterWindowTest, PresetsSaveOneOrAllFiltersAndLoadUnknownTypesAsNone)
{
    // Preset Old sets slot 0 to LP1 at 50 and slot 1 to a type name that no type code matches.
    WriteIni("Old", "First", "LP1", "Filters.ini");
    WriteIni("Old", "Arg_1_1", "50", "Filters.ini");
    WriteIni("Old", "Second", "BOGUS", "Filters.ini");
    // The factory ini names Old as the default set. With no current set stored, opening the window
    // adopts it.
    WriteIni("FILTERS", "DefaultSet", "Old", "kvfact.ini");
    CQvxGuiSetupFilters* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    // The factory's default set was taken as the current one, and shown.
    char current[64];
    GetPrivateProfileString("FILTERS", "Current_Set", "", current, sizeof current, m_app.m_iniPath.c_str());
    EXPECT_STREQ(current, "Old");
    EXPECT_EQ(Combo(dlg, IDC_FILTERS_WORK_TYPE)->GetCurSel(), kFilterLP1);
    EXPECT_EQ(Text(dlg, IDC_FILTERS_WORK_ARG1), "50");
    EXPECT_EQ(dlg->GetWorkingBlock(0), Design(kFilterLP1, 50));
    CComboBox* presets = Combo(dlg, IDC_FILTERS_PRESET);
    EXPECT_EQ(presets->GetCurSel(), 0);

    // Save with the preset box empty: a name is asked for, no save dialog opens, nothing is stored.
    // The dialog's action waits for the save under a name.
    CString title;
    kvtest::OnNextModal([&title](CWnd* modal) {
        modal->GetWindowText(title);
        CString first;
        modal->GetDlgItemText(IDC_PRESET_THIS_FILTER, first);
        EXPECT_EQ(first, "Save presets for First Filter only");
        kvtest::Click(modal->GetDlgItem(IDOK));
    });
    // Two spaces count as an empty name.
    presets->SetWindowText("  ");
    Boxes();
    kvtest::Click(dlg->GetDlgItem(IDC_FILTERS_PRESET_SAVE));
    EXPECT_TRUE(Shown(Boxes(), "Please type a name for the preset in the Filter Presets box."));
    EXPECT_EQ(title, "");
    CFilterPresetFile file(m_home.File("Filters.ini").c_str());
    // The refused save left the preset file with only the section written at the start.
    EXPECT_EQ(file.Names(), (std::vector<CString>{"Old"}));

    // Save the first filter alone: the other filters' keys are not written.
    presets->SetWindowText("One");
    // The handler registered above now answers this save's dialog with OK, keeping its default
    // choice of the first filter only.
    kvtest::Click(dlg->GetDlgItem(IDC_FILTERS_PRESET_SAVE));
    EXPECT_EQ(title, "Save Filter Preset: One");
    EXPECT_EQ(file.Read("One", 0).type, "LP1");
    EXPECT_EQ(file.Read("One", 0).args[0], "50");
    char value[64];
    // The return value 7 is the length of the default "missing", so the Second key was not written
    // to section One.
    EXPECT_EQ(GetPrivateProfileString("One", "Second", "missing", value, sizeof value, m_home.File("Filters.ini").c_str()),
              7u);

    // Save all under a new name, then load the second filter: the unknown type is NONE.
    presets->SetWindowText("Mine");
    kvtest::OnNextModal([](CWnd* modal) {
        kvtest::Click(modal->GetDlgItem(IDC_PRESET_ALL_FILTERS));
        kvtest::Click(modal->GetDlgItem(IDOK));
    });
    kvtest::Click(dlg->GetDlgItem(IDC_FILTERS_PRESET_SAVE));
    // Slot 3 of Mine was never set from a file, so it is saved as NONE.
    EXPECT_EQ(file.Read("Mine", 3).type, "NONE");
    const std::vector<CString> names = file.Names();
    EXPECT_EQ(names, (std::vector<CString>{"Old", "One", "Mine"}));
    // The preset list follows the file: one entry per section saved so far.
    EXPECT_EQ(presets->GetCount(), 3);

    // The load applies to the tab that is picked. Tab 1 reads Old's Second key, whose type name is
    // unknown and loads as NONE.
    PickTab(dlg, 1);
    presets->SetWindowText("Old");
    kvtest::OnNextModal([](CWnd* modal) { kvtest::Click(modal->GetDlgItem(IDOK)); });
    kvtest::Click(dlg->GetDlgItem(IDC_FILTERS_PRESET_LOAD));
    EXPECT_EQ(Combo(dlg, IDC_FILTERS_WORK_TYPE)->GetCurSel(), kFilterNone);
    EXPECT_EQ(Text(dlg, IDC_FILTERS_WORK_DESC), "No Filter");
    Screenshot(dlg, "filters-presets");

    // A name the file cannot hold is refused; Delete asks and removes the section.
    Boxes();
    // Square brackets would break the ini section header, so the name is refused before anything
    // is written.
    presets->SetWindowText("a[b]");
    kvtest::Click(dlg->GetDlgItem(IDC_FILTERS_PRESET_SAVE));
    EXPECT_TRUE(Shown(Boxes(), "A preset name cannot hold brackets or line breaks."));
    presets->SetWindowText("Mine");
    kvtest::Click(dlg->GetDlgItem(IDC_FILTERS_PRESET_DELETE));
    EXPECT_TRUE(Shown(Boxes(), "Delete Filter Preset\"Mine\"?"));
    EXPECT_EQ(file.Names(), (std::vector<CString>{"Old", "One"}));
}

// The program's own Filters.ini has held a section that is no preset; a file
// of hundreds of megabytes is no preset file at all and is neither read nor written.
TEST_F(FilterWindowTest, OnlyPresetSectionsAreOfferedAndAFileFarTooLargeIsRefused)
{
    // PRESETS, with no First key, is not offered as a preset. Mine is offered even though its key
    // is written in lower case, first=.
    m_home.Write("Filters.ini", "; Filter presets\r\n[PRESETS]\r\nCount=0\r\n[Mine]\r\nfirst=LP1\r\nArg_1_1=50\r\n");
    CQvxGuiSetupFilters* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    CComboBox* presets = Combo(dlg, IDC_FILTERS_PRESET);
    ASSERT_EQ(presets->GetCount(), 1);
    CString name;
    presets->GetLBText(0, name);
    EXPECT_EQ(name, "Mine");
    // The window is destroyed and the messages settled before the file is replaced, so the next
    // Open reads the large file fresh.
    dlg->DestroyWindow();
    Settle();

    std::string huge = "[Huge]\r\nFirst=LP1\r\n";
    // Pads the file with comment characters to twice the largest size a preset file may have,
    // keeping one otherwise valid section at the front.
    huge.append(2 * CFilterPresetFile::kLargestFile, ';');
    m_home.Write("Filters.ini", huge);
    Boxes();
    dlg = Open();
    ASSERT_NE(dlg, nullptr);
    std::vector<CString> boxes = Boxes();
    // The file is checked again when the window's items restart, but the refusal must be shown
    // only at opening.
    ASSERT_EQ(boxes.size(), 1u) << "told once, not at every restart";
    EXPECT_NE(boxes[0].Find("is far larger than a preset file can be"), -1) << boxes[0];
    EXPECT_EQ(Combo(dlg, IDC_FILTERS_PRESET)->GetCount(), 0);
    // No preset is applied, so slot 0 keeps the drive's NONE block.
    EXPECT_EQ(Combo(dlg, IDC_FILTERS_WORK_TYPE)->GetCurSel(), kFilterNone);
    m_frame.m_list.RestartAllItems();
    ASSERT_TRUE(Wait([&] { return dlg->AreStagesDone(); }));
    EXPECT_TRUE(Boxes().empty());

    Combo(dlg, IDC_FILTERS_PRESET)->SetWindowText("Other");
    // Each preset button must give the same refusal on its own, with one box per click and the
    // file left as it was.
    for (int button : {IDC_FILTERS_PRESET_SAVE, IDC_FILTERS_PRESET_LOAD, IDC_FILTERS_PRESET_DELETE}) {
        kvtest::Click(dlg->GetDlgItem(button));  // refused before any dialog opens
        boxes = Boxes();
        ASSERT_EQ(boxes.size(), 1u) << button;
        EXPECT_NE(boxes[0].Find("is far larger than a preset file can be"), -1) << boxes[0];
    }
    EXPECT_EQ(m_home.Read("Filters.ini"), huge) << "the file is left as it was";
}

// A pipe or an endless device at the preset file's name neither holds the window up nor fills
// memory: the window opens with no presets and the refusal is told, naming the file and why.
TEST_F(FilterWindowTest, APipeOrADeviceAtThePresetFileIsToldAndTheWindowOpens)
{
    const std::string path = m_home.File("Filters.ini");
    // Each entry makes something at the preset file's name that is not a regular file: a named
    // pipe with owner-only access, or a link to the endless zero device.
    const std::pair<const char*, std::function<void()>> places[] = {
        {"pipe", [&] { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }},
        {"endless device", [&] { std::filesystem::create_symlink("/dev/zero", path); }},
    };
    for (const auto& [name, make] : places) {
        SCOPED_TRACE(name);
        // Removes whatever the previous pass left, since both mkfifo and create_symlink fail when
        // the name already exists.
        std::filesystem::remove(path);
        make();
        Boxes();
        CQvxGuiSetupFilters* dlg = Open();
        ASSERT_NE(dlg, nullptr);
        std::vector<CString> told;
        // The message may come after the window opens, so boxes are gathered across the wait until
        // at least one has arrived.
        EXPECT_TRUE(Wait([&] {
            for (const CString& box : Boxes())
                told.push_back(box);
            return !told.empty();
        }));
        ASSERT_FALSE(told.empty());
        EXPECT_NE(told[0].Find("Filters.ini\" cannot be used: it is not a file but a device, pipe or socket; no "
                               "preset is offered."),
                  -1)
            << told[0];
        EXPECT_EQ(Combo(dlg, IDC_FILTERS_PRESET)->GetCount(), 0);
        dlg->DestroyWindow();
        Settle();
    }
}

// A preset saved while Filters.ini cannot be written (a full disk): the user is told once, the
// file stays whole as it was, and the unsaved name is not made the current set.
TEST_F(FilterWindowTest, APresetThatCannotBeWrittenIsToldOnceAndTheFileStaysWhole)
{
    WriteIni("Old", "First", "LP1", "Filters.ini");
    const std::string path = m_home.File("Filters.ini");
    // Copy of the file's bytes before the failed save, compared afterwards to show it was left
    // whole.
    const std::string before = m_home.Read("Filters.ini");
    CQvxGuiSetupFilters* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    CComboBox* presets = Combo(dlg, IDC_FILTERS_PRESET);
    presets->SetWindowText("Full");
    Boxes();
    kvtest::OnNextModal([](CWnd* modal) {
        kvtest::Click(modal->GetDlgItem(IDC_PRESET_ALL_FILTERS));
        kvtest::Click(modal->GetDlgItem(IDOK));
    });
    // The full disk is simulated only around the click, so the write made inside this save fails.
    kvtest::SetDiskFull(true);
    kvtest::Click(dlg->GetDlgItem(IDC_FILTERS_PRESET_SAVE));
    kvtest::SetDiskFull(false);
    std::vector<CString> told;
    EXPECT_TRUE(Wait([&] {
        for (const CString& box : Boxes())
            if (box.Find("Filters.ini") >= 0)
                told.push_back(box);
        return !told.empty();
    }));
    // Gathers any late boxes after settling, so a second report of the same failure would show up
    // in told.
    Settle();
    for (const CString& box : Boxes())
        if (box.Find("Filters.ini") >= 0)
            told.push_back(box);
    EXPECT_EQ(told, std::vector<CString>{("MSGBOX:ERROR: Settings not saved: cannot write \"" + path +
                                          "\" (No space left on device). Changes to the settings are lost until it "
                                          "can be written again.").c_str()});
    EXPECT_EQ(m_home.Read("Filters.ini"), before);
    char current[64];
    GetPrivateProfileString("FILTERS", "Current_Set", "", current, sizeof current, m_app.m_iniPath.c_str());
    // Current_Set must not name the preset whose save failed.
    EXPECT_STRNE(current, "Full");
    dlg->DestroyWindow();
    Settle();
}

TEST_F(FilterWindowTest, TabAndLayoutSlotsOutsideTheFourGiveTheFirst)
{
    // Stores a tab index outside the window's four slots as the saved tab.
    AfxWriteProfileInt("TABSAVE", "Filters", 9);
    CQvxGuiSetupFilters* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->GetSlot(), 0);
    PickTab(dlg, 3);
    dlg->DestroyWindow();
    Settle();
    // Destroying the window stored the tab picked last.
    EXPECT_EQ(AfxGetProfileInt("TABSAVE", "Filters", 0), 3u);
    EXPECT_EQ(CQvxGuiSetupFilters::ClampSlot(-1), 0);
    EXPECT_EQ(CQvxGuiSetupFilters::ClampSlot(4), 0);
    // Puts the saved tab back to the first, so later tests open on slot 0.
    AfxWriteProfileInt("TABSAVE", "Filters", 0);
}

TEST(FilterWindowTexts, TwoDecimalRoundingIsDecimal)
{
    const struct {
        double in;
        const char* shown;
    } cases[] = {{0.05, "0.05"}, {1.1, "1.10"}, {12.341, "12.35"}, {-12.341, "-12.35"}, {0.0, "0.00"}, {2.0, "2.00"},
                 {-1e-9, "0.00"}, {-0.0, "0.00"}};
    for (const auto& c : cases) {
        CString text;
        text.Format("%.2f", RoundTwoDecimalsAway(c.in));
        EXPECT_EQ(text, c.shown) << c.in;
    }
    EXPECT_EQ(FilterTypeFromCode("NTCH2B"), kFilterNTCH2B);
    // Type codes are matched case-sensitively, and a code with no match gives kFilterNone.
    EXPECT_EQ(FilterTypeFromCode("ntch2b"), kFilterNone);
    EXPECT_EQ(FilterTypeDescription(8), "Unknown Filter Type");
    EXPECT_EQ(FilterArgumentLabel(kFilterNTCH2A, 3, true), "Denominator Damp Ratio:");
}

class FilterToolTest : public ::testing::Test {
protected:
    // Sampling-rate callback handed to the tool. It always succeeds with kFs, so fits in the tool
    // match Design and FittedFirst.
    static bool Fs(double& fs)
    {
        fs = kFs;
        return true;
    }
    static CString Text(CWnd* dlg, int id)
    {
        CString text;
        dlg->GetDlgItemText(id, text);
        return text;
    }
};

TEST_F(FilterToolTest, GuessOnNoneAndTheListReturningToTheLastGoodType)
{
    // Drains the scripted message log so that later counts cover only the tool's own boxes.
    AfxTakeScriptedMessageLog();
    const FilterCoefficientBlock none{{0, 0, 0, 0, 32767, 0}};
    CFilterParameterToolDlg tool(none, &Fs);
    kvtest::OnNextModal([](CWnd* modal) {
        auto* dlg = static_cast<CFilterParameterToolDlg*>(modal);
        auto* types = static_cast<CComboBox*>(dlg->GetDlgItem(IDC_FTOOL_TYPE));
        // A tool opened on a block chooses no type until Guess is pressed.
        EXPECT_EQ(types->GetCurSel(), -1);
        EXPECT_EQ(Text(dlg, IDC_FTOOL_DESC), "Unknown Filter Type");
        EXPECT_FALSE(dlg->GetDlgItem(IDC_FTOOL_ARG1)->IsWindowVisible());
        kvtest::Click(dlg->GetDlgItem(IDC_FTOOL_GUESS));
        EXPECT_EQ(types->GetCurSel(), kFilterNone);
        EXPECT_EQ(Text(dlg, IDC_FTOOL_DESC), "No Filter");
        EXPECT_EQ(Text(dlg, IDC_FTOOL_ARG1), "0.00");

        // An LP2 typed in; LP2 fits, NTCH2A does not and the list goes back.
        const FilterCoefficientBlock lp2 = Design(kFilterLP2, 250, 0.5);
        for (int i = 0; i < 6; ++i)
            dlg->SetDlgItemInt(IDC_FTOOL_ITEM0 + i, static_cast<UINT>(lp2[i]), TRUE);
        ASSERT_TRUE(kvtest::PickItem(types, kFilterLP2));
        const CString fitted = FittedFirst(lp2, kFilterLP2, "%.2f");
        EXPECT_EQ(Text(dlg, IDC_FTOOL_ARG1), fitted);
        EXPECT_EQ(Text(dlg, IDC_FTOOL_LABEL2), "Damping Ratio");
        Screenshot(dlg, "filter-tool");
        // Drains the log again so that exactly one box can be counted for the refused type.
        AfxTakeScriptedMessageLog();
        const int failing = FailingType(lp2);
        ASSERT_GT(failing, 0);
        ASSERT_TRUE(kvtest::PickItem(types, failing));
        const std::vector<CString> boxes = AfxTakeScriptedMessageLog();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].Find("Filter arguments could not be calculated."), -1);
        EXPECT_EQ(types->GetCurSel(), kFilterLP2);
        EXPECT_EQ(Text(dlg, IDC_FTOOL_ARG1), fitted) << "arguments stay as they were";

        // A block the drive cannot hold is never converted.
        dlg->SetDlgItemInt(IDC_FTOOL_ITEM5, 16, TRUE);
        kvtest::Click(dlg->GetDlgItem(IDC_FTOOL_GUESS));
        EXPECT_EQ(AfxTakeScriptedMessageLog().size(), 1u);
        // An item that is no whole number is refused naming it; nothing is converted.
        for (const char* slip : {"x", "1,5", "2.5"}) {
            dlg->SetDlgItemText(IDC_FTOOL_ITEM5, slip);
            kvtest::Click(dlg->GetDlgItem(IDC_FTOOL_GUESS));
            const std::vector<CString> told = AfxTakeScriptedMessageLog();
            ASSERT_EQ(told.size(), 1u) << slip;
            EXPECT_NE(told[0].Find("\"Scale\" takes a number; \"" + CString(slip) + "\" is not one"), -1) << told[0].GetString();
            EXPECT_EQ(types->GetCurSel(), kFilterLP2);
            EXPECT_EQ(Text(dlg, IDC_FTOOL_ARG1), fitted);
        }
        kvtest::Click(dlg->GetDlgItem(IDCANCEL));
    });
    // DoModal runs the handler above, which cancels the tool and so ends the call.
    tool.DoModal();
}

}  // namespace
