// The Kreln drive's Setup Analog I/O window on the demo link: the signal lists
// per model, the tach binding, the input scale rule, the sources and the aux
// output's own test level.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "IoWindowsFixture.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/UserInput.h"
#include "setup/io/windows/QvxSetupAnalogIoDlg.h"
#include "testing/WindowShot.h"

namespace {

using namespace demo_codes;

// The window's registry name; it is also the prefix of the script calls that Run sends, such as
// ANALOGIO.SENDTOAMP.
constexpr const char* kName = "ANALOGIO";
// Register codes the window reads and writes; the tests preset them and read them back from the
// model.
constexpr WORD kOutputSource = 15401;
constexpr WORD kAuxOutputSource = 15433;
constexpr WORD kTestLevel = 15414;
constexpr WORD kOutputGain = 15411;
constexpr WORD kOutputOffset = 15407;
constexpr WORD kAuxTestLevel = 15446;
constexpr WORD kTachGain = 21091;
// ETF's code is looked up from its mnemonic once, when the static is initialised.
const WORD kEtf = MnemonicToCode("ETF");

class SetupAnalogIoTest : public IoWindowsTest {
protected:
    // Set in the constructor, so it is already in place when SetUp runs.
    SetupAnalogIoTest() { m_useTable = true; }
    void SetUp() override
    {
        IoWindowsTest::SetUp();
        // The Kreln drive is written as the default drive after the base SetUp.
        AfxWriteProfileInt("GENERAL", "DFLTDRV", kKreln);
    }
    void RegisterIoWindows() override
    {
        m_frame.m_registry.RegisterGui(kName, RUNTIME_CLASS(CQvxSetupAnalogIoDlg), kFamilyKreln, 0);
    }
    void PrepareModel() override
    {
        // Seeds the model from the fields that subclasses change before SetUp: the model code
        // m_cs, the tach flag m_etf, and the input scale at MDI index 10. The test levels 1000 and
        // 6554 read as 0.3052 and 2.0002.
        SetRegister(kKreln, CS, m_cs);
        SetRegister(kKreln, kEtf, m_etf);
        SetIndexed(kKreln, MDL, MDI, 10, m_inputScale);
        SetRegister(kKreln, 3373, 0);
        SetRegister(kKreln, kOutputSource, 0);
        SetRegister(kKreln, kAuxOutputSource, 0);
        SetRegister(kKreln, kTestLevel, 1000);
        SetRegister(kKreln, kAuxTestLevel, 6554);
        SetRegister(kKreln, kTachGain, 1234);
    }
    CQvxSetupAnalogIoDlg* Open()
    {
        auto* dlg = dynamic_cast<CQvxSetupAnalogIoDlg*>(m_frame.m_registry.CreateGui(kName, nullptr, 1));
        if (dlg) {
            EXPECT_TRUE(Wait([&] { return dlg->GetDrive() == kKreln && dlg->AreStagesDone(); }));
        }
        return dlg;
    }
    // Open, and wait for the periodic update's rules (the gain's unit label is empty until then).
    CQvxSetupAnalogIoDlg* OpenReady()
    {
        auto* dlg = Open();
        if (dlg) {
            EXPECT_TRUE(Wait([&] {
                return !Text(dlg, IDC_AIO_IN_GAIN_UNIT).IsEmpty();
            }));
        }
        // Settle lets the remaining queued work run, so the test reads fields that have stopped
        // changing.
        Settle();
        return dlg;
    }
    void UseFactoryFile(const char* text)
    {
        // Writes the factory file into the test home and points the I/O reader at it, so the
        // signal lists come from this text.
        m_home.Write("kvfact.ini", text);
        SetIoFactoryIniPath(m_home.File("kvfact.ini").c_str());
    }
    static CComboBox* Combo(CWnd* dlg, int id) { return static_cast<CComboBox*>(dlg->GetDlgItem(id)); }
    static CString Text(CWnd* dlg, int id)
    {
        CString text;
        dlg->GetDlgItemText(id, text);
        return text;
    }
    static bool Enabled(CWnd* dlg, int id) { return dlg->GetDlgItem(id)->IsWindowEnabled() != 0; }
    // The field is cleared first so the typed text replaces the old value rather than adding to
    // it, and Enter takes the entry.
    static void Enter(CWnd* dlg, int id, const char* text)
    {
        CWnd* edit = dlg->GetDlgItem(id);
        edit->SetWindowText("");
        kvtest::TypeText(edit, text);
        kvtest::PressKey(edit, VK_RETURN);
    }

    // Defaults: CS 21 uses the Kreln lists, ETF 0 gives no tach, and an input scale of 3277 is
    // non-zero, so no warning box appears.
    LONG m_cs = 21;
    LONG m_etf = 0;
    LONG m_inputScale = 3277;
};

// Each count is the highest source number, so a list holds count + 1 entries, Source 0 to Source
// count. The FW3 section names only Source 1.
constexpr const char* kListsFile =
    "[AO_SIGNAL_COUNT]\r\nAnalog_Out_SIGNALS_TWO_PH=1\r\nAnalog_Out_SIGNALS_Kreln=2\r\nAnalog_Out_SIGNALS_FW3=3\r\n"
    "[Analog_Out_SIGNALS_FW3]\r\nSource 1=Velocity\r\n";

struct ListCase {
    LONG cs;
    int outputCount;
    int auxCount;
    bool auxOutputEnabled;
    bool auxInputEnabled;
};

class SetupAnalogIoListsTest : public SetupAnalogIoTest, public ::testing::WithParamInterface<ListCase> {
protected:
    void SetUp() override
    {
        // The case's model code is set before the base SetUp, so everything prepared from m_cs
        // uses it.
        m_cs = GetParam().cs;
        SetupAnalogIoTest::SetUp();
    }
};

TEST_P(SetupAnalogIoListsTest, ListsFollowTheModel)
{
    UseFactoryFile(kListsFile);
    auto* dlg = OpenReady();
    ASSERT_NE(dlg, nullptr);
    const ListCase& c = GetParam();
    EXPECT_EQ(Combo(dlg, IDC_AIO_OUT_SOURCE)->GetCount(), c.outputCount);
    EXPECT_EQ(Combo(dlg, IDC_AIO_AUX_OUT_SOURCE)->GetCount(), c.auxCount);
    for (int id : {IDC_AIO_AUX_OUT_SOURCE, IDC_AIO_AUX_OUT_GAIN_WORK, IDC_AIO_AUX_OUT_TEST_WORK})
        EXPECT_EQ(Enabled(dlg, id), c.auxOutputEnabled) << id;
    EXPECT_EQ(Enabled(dlg, IDC_AIO_AUX_IN_GAIN_WORK), c.auxInputEnabled);
    // Only the FW3 list has four entries; its names are checked one by one.
    if (c.outputCount == 4) {
        // Count 3 with only source 1 given: the key names around its text.
        const char* expected[] = {"Source 0", "Velocity", "Source 2", "Source 3"};
        for (int i = 0; i < 4; ++i) {
            CString text;
            Combo(dlg, IDC_AIO_OUT_SOURCE)->GetLBText(i, text);
            EXPECT_EQ(text, expected[i]) << i;
        }
    }
}

// TWO_PH=1 gives two entries, Kreln=2 gives three, and FW3=3 gives four, one more than each count.
INSTANTIATE_TEST_SUITE_P(Models, SetupAnalogIoListsTest,
                         ::testing::Values(ListCase{9, 2, 0, true, true},    // two-phase list, no aux list
                                           ListCase{21, 3, 3, true, false},  // both from the Kreln list
                                           ListCase{13, 4, 4, false, false},  // FW3; aux output greyed
                                           ListCase{5, 4, 0, true, false}));  // FW3 output only

TEST_F(SetupAnalogIoTest, ASourceChangeIsWrittenAndTheTestFieldFollowsIt)
{
    // With source 2 preset, the window opens with entry 2 selected and the main test field greyed.
    // The aux source stays 0, so the aux test field is enabled.
    SetRegister(kKreln, kOutputSource, 2);
    auto* dlg = OpenReady();
    ASSERT_NE(dlg, nullptr);
    CComboBox* combo = Combo(dlg, IDC_AIO_OUT_SOURCE);
    ASSERT_TRUE(Wait([&] { return combo->GetCurSel() == 2; }));
    EXPECT_FALSE(Enabled(dlg, IDC_AIO_OUT_TEST_WORK));
    EXPECT_TRUE(Enabled(dlg, IDC_AIO_AUX_OUT_TEST_WORK));
    ASSERT_TRUE(kvtest::PickItem(combo, 0));
    // Picking entry 0 writes 0, and the test field becomes enabled once the window reads the drive
    // again.
    EXPECT_TRUE(Wait([&] { return Register(kKreln, kOutputSource) == 0; }));
    EXPECT_TRUE(Wait([&] { return Enabled(dlg, IDC_AIO_OUT_TEST_WORK); })) << "after the next reading";
    // Back to the entry the window started with: the drive no longer holds it, so it is written.
    ASSERT_TRUE(kvtest::PickItem(combo, 2));
    EXPECT_TRUE(Wait([&] { return Register(kKreln, kOutputSource) == 2; }));
    EXPECT_TRUE(Wait([&] { return !Enabled(dlg, IDC_AIO_OUT_TEST_WORK); }));
    // The same again with the drive held, so no reading comes in between; it then holds another
    // value, so only the window's second write can bring back the 2.
    {
        CSingleLock hold(&Model().Lock(), TRUE);
        ASSERT_TRUE(kvtest::PickItem(combo, 0));
        ASSERT_TRUE(kvtest::PickItem(combo, 2));
        SetRegister(kKreln, kOutputSource, 5);
    }
    EXPECT_TRUE(Wait([&] { return Register(kKreln, kOutputSource) == 2 && combo->GetCurSel() == 2; }));
    // Picking a non-zero aux source writes it and greys the aux test field, as source 2 did for
    // the main output.
    ASSERT_TRUE(kvtest::PickItem(Combo(dlg, IDC_AIO_AUX_OUT_SOURCE), 1));
    EXPECT_TRUE(Wait([&] { return Register(kKreln, kAuxOutputSource) == 1; }));
    EXPECT_TRUE(Wait([&] { return !Enabled(dlg, IDC_AIO_AUX_OUT_TEST_WORK); }));
    // None of these writes may raise a message box; the first one is printed if any does.
    const auto boxes = Boxes();
    EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? CString() : boxes[0]);
}

TEST_F(SetupAnalogIoTest, TheAuxOutputTestPairIsTheAuxOutputsOwnTestLevel)
{
    auto* dlg = OpenReady();
    ASSERT_NE(dlg, nullptr);
    // 6554 shows as 2.0002 and 1000 as 0.3052.
    ASSERT_TRUE(Wait([&] { return Text(dlg, IDC_AIO_AUX_OUT_TEST_DRIVE) == "2.0002"; }));
    EXPECT_EQ(Text(dlg, IDC_AIO_OUT_TEST_DRIVE), "0.3052");
    // Typing 1.0 into the aux pair and sending must write 3277 to the aux test level and leave the
    // main test level at 1000.
    Enter(dlg, IDC_AIO_AUX_OUT_TEST_WORK, "1.0");
    EXPECT_EQ(Run("ANALOGIO.SENDTOAMP(-1)"), "SUCCESS");
    EXPECT_TRUE(Wait([&] { return Register(kKreln, kAuxTestLevel) == 3277; }));
    EXPECT_EQ(Register(kKreln, kTestLevel), 1000);
}

// The window has no Send button: a typed value reaches the drive when the field
// is left with Tab or entered with Enter, and closing asks about nothing sent.
TEST_F(SetupAnalogIoTest, ATypedValueReachesTheDriveOnTabOrEnter)
{
    SetRegister(kKreln, kOutputGain, 100);
    auto* dlg = OpenReady();
    ASSERT_NE(dlg, nullptr);
    CQvxGuiEditCtrl& gain = dlg->WorkingEdit(CQvxSetupAnalogIoDlg::kOutputGain);
    ASSERT_TRUE(Wait([&] { return !Text(dlg, IDC_AIO_OUT_GAIN_DRIVE).IsEmpty(); }));
    // Converts a shown value into drive units with ConvertValue direction 0, rounded to the
    // nearest integer.
    const auto driveUnits = [&](double shown) {
        double drive = 0;
        EXPECT_TRUE(gain.ConvertValue(drive, shown, 0));
        return static_cast<LONG>(std::lround(drive));
    };
    const struct {
        const char* typed;
        UINT key;
    } entries[] = {{"50", VK_TAB}, {"60.16", VK_RETURN}};  // values the drive holds: nothing to tell
    for (const auto& entry : entries) {
        SCOPED_TRACE(entry.typed);
        const LONG expected = driveUnits(std::atof(entry.typed));
        // The register must differ beforehand, or the written value could not be told apart from
        // the old one.
        ASSERT_NE(Register(kKreln, kOutputGain), expected);
        gain.SetFocus();
        gain.SetSel(0, -1);
        kvtest::TypeText(&gain, entry.typed);
        kvtest::PressKey(&gain, entry.key);
        EXPECT_TRUE(Wait([&] { return Register(kKreln, kOutputGain) == expected; })) << Register(kKreln, kOutputGain);
        EXPECT_NE(1, dlg->GetPendingChangesState(0)) << "the drive holds what was typed";
    }
    // Boxes raised so far are drained, so the final check sees only boxes raised by closing.
    Boxes();
    kvtest::CloseWindow(dlg);
    // Closing is finished when the frame's window list is empty.
    EXPECT_TRUE(Wait([&] { return m_frame.m_list.IsEmpty(); }));
    EXPECT_EQ(Boxes(), std::vector<CString>{});
}

// A value the drive holds to within 1 % of what was typed is written by the act that typed it,
// with no box, and the field shows the value held; one changed by more is told, and that act
// writes nothing.
TEST_F(SetupAnalogIoTest, AValueTheDriveHoldsToAHairIsWrittenByTheFirstAct)
{
    SetRegister(kKreln, kOutputGain, 100);
    SetRegister(kKreln, kOutputOffset, 7);
    auto* dlg = OpenReady();
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(Wait([&] { return !Text(dlg, IDC_AIO_OUT_OFFSET_DRIVE).IsEmpty(); }));
    const struct {
        CQvxSetupAnalogIoDlg::Row row;
        int id;
        WORD reg;
        const char* typed;
        const char* told;  // nullptr: written at once
    } cases[] = {
        {CQvxSetupAnalogIoDlg::kOutputGain, IDC_AIO_OUT_GAIN_WORK, kOutputGain, "60", nullptr},
        {CQvxSetupAnalogIoDlg::kOutputOffset, IDC_AIO_OUT_OFFSET_WORK, kOutputOffset, "1", nullptr},
        {CQvxSetupAnalogIoDlg::kOutputOffset, IDC_AIO_OUT_OFFSET_WORK, kOutputOffset, "0.0001",
         "\"Analog Output Signal offset\" takes 0.0001 as 0.0000, the nearest value the drive holds."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        CQvxGuiEditCtrl& edit = dlg->WorkingEdit(c.row);
        double drive = 0, held = 0;
        ASSERT_TRUE(edit.ConvertValue(drive, std::atof(c.typed), 0));
        // Drive values are integers, so the typed value is rounded, and converting it back with
        // direction 1 gives what the field should show. Example: 0.0001 rounds to 0 drive units
        // and is held as 0.0000, which is more than 1 % away, so a box is shown and nothing is
        // written.
        drive = std::round(drive);
        ASSERT_TRUE(edit.ConvertValue(held, drive, 1));
        const LONG before = Register(kKreln, c.reg);
        // The old register value must differ, so a write can be seen.
        ASSERT_NE(before, static_cast<LONG>(drive));
        edit.SetFocus();
        edit.SetSel(0, -1);
        kvtest::TypeText(&edit, c.typed);
        // Boxes are drained before Enter, so only boxes from this act are counted.
        Boxes();
        kvtest::PressKey(&edit, VK_RETURN);
        const std::vector<CString> boxes = Boxes();
        CString shown;
        // Gain shows two decimals and offset four.
        shown.Format(c.row == CQvxSetupAnalogIoDlg::kOutputGain ? "%0.2f" : "%0.4f", held);
        EXPECT_EQ(Text(dlg, c.id), shown);
        if (c.told) {
            EXPECT_TRUE(Shown(boxes, c.told));
            // Settle gives any write time to land before the register is checked.
            Settle();
            EXPECT_EQ(Register(kKreln, c.reg), before) << "the act that showed the box wrote nothing";
            continue;
        }
        EXPECT_TRUE(boxes.empty());
        EXPECT_TRUE(Wait([&] { return Register(kKreln, c.reg) == static_cast<LONG>(drive); })) << Register(kKreln, c.reg);
    }
}

struct InputScaleCase {
    LONG cs;
    LONG inputScale;
    bool warned;
    bool primaryEnabled;
};

class SetupAnalogIoScaleTest : public SetupAnalogIoTest, public ::testing::WithParamInterface<InputScaleCase> {
protected:
    void SetUp() override
    {
        m_cs = GetParam().cs;
        m_inputScale = GetParam().inputScale;
        SetupAnalogIoTest::SetUp();
    }
};

TEST_P(SetupAnalogIoScaleTest, AZeroInputScaleIsToldUnlessTheDriveHasNoScaledInput)
{
    auto* dlg = OpenReady();
    ASSERT_NE(dlg, nullptr);
    const InputScaleCase& c = GetParam();
    EXPECT_EQ(Shown(Boxes(), "Analog Input Scale = 0.\nTherefore you can not alter Signal Gain!"), c.warned);
    for (int id : {IDC_AIO_IN_GAIN_WORK, IDC_AIO_IN_OFFSET_DRIVE, IDC_AIO_DEAD_BAND_WORK})
        EXPECT_EQ(Enabled(dlg, id), c.primaryEnabled) << id;
}

// CS 21 warns on a zero scale and keeps the primary fields enabled, and 3277 gives no warning. CS
// 10 and 11 give no warning even at zero and grey the primary fields.
INSTANTIATE_TEST_SUITE_P(Cases, SetupAnalogIoScaleTest,
                         ::testing::Values(InputScaleCase{21, 0, true, true}, InputScaleCase{21, 3277, false, true},
                                           InputScaleCase{10, 0, false, false}, InputScaleCase{11, 0, false, false}));

class SetupAnalogIoTachTest : public SetupAnalogIoTest {
protected:
    void SetUp() override
    {
        // ETF is set to 1 before the base SetUp, so the model starts with the tach on.
        m_etf = 1;
        SetupAnalogIoTest::SetUp();
    }
};

TEST_F(SetupAnalogIoTachTest, TheAuxGainIsTheTachGainInHundredths)
{
    auto* dlg = OpenReady();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(Text(dlg, IDC_AIO_AUX_IN_GAIN_LABEL), "Tach Scale:");
    EXPECT_EQ(Text(dlg, IDC_AIO_AUX_IN_GAIN_UNIT), "volt/krpm");
    EXPECT_EQ(Text(dlg, IDC_AIO_AUX_IN_OFFSET_LABEL), "Tach Offset:");
    EXPECT_EQ(Text(dlg, IDC_AIO_AUX_IN_OFFSET_UNIT), "volts");
    EXPECT_TRUE(Enabled(dlg, IDC_AIO_AUX_IN_GAIN_WORK)) << "ETF 1 gives the aux input";
    // Tach gain 1234 shows in hundredths as 12.34, so typing 5.5 later writes 550, and the spin
    // steps by 0.01.
    ASSERT_TRUE(Wait([&] { return Text(dlg, IDC_AIO_AUX_IN_GAIN_DRIVE) == "12.34"; }));
    EXPECT_EQ(Run("ANALOGIO.CONTROL(\"Tach Gain\").GETVALUE"), "12.34");
    EXPECT_EQ(Run("ANALOGIO.CONTROL(\"Tach Offset\").GETVALUE"), Text(dlg, IDC_AIO_AUX_IN_OFFSET_WORK));
    EXPECT_DOUBLE_EQ(dlg->SpinStepOf(CQvxSetupAnalogIoDlg::kAuxInputGain), 0.01);
    Screenshot(dlg, "io_setup_analog_io_tach");
    Enter(dlg, IDC_AIO_AUX_IN_GAIN_WORK, "5.5");
    EXPECT_EQ(Run("ANALOGIO.SENDTOAMP(-1)"), "SUCCESS");
    EXPECT_TRUE(Wait([&] { return Register(kKreln, kTachGain) == 550; }));
}

TEST_F(SetupAnalogIoTest, WithoutTachTheAuxGainIsScaledByTheInputConversion)
{
    auto* dlg = OpenReady();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(Text(dlg, IDC_AIO_AUX_IN_GAIN_LABEL), "Signal Gain:");
    EXPECT_EQ(Text(dlg, IDC_AIO_AUX_IN_GAIN_UNIT), "amps/volt");
    EXPECT_TRUE(Wait([&] { return Text(dlg, IDC_AIO_IN_GAIN_UNIT) == "rpm/volt"; }))
        << "the demo drive is in velocity mode, once its mode has come";
    EXPECT_TRUE(Run("ANALOGIO.CONTROL(\"Aux Analog Input Signal Gain\").GETVALUE").Find("ERROR") < 0);
    EXPECT_TRUE(Run("ANALOGIO.CONTROL(\"Tach Gain\").GETVALUE").Find("ERROR") == 0);
    // Velocity mode: the input gain steps by one drive unit of its conversion.
    double perUnit = 0.0;
    ASSERT_TRUE(dlg->WorkingEdit(CQvxSetupAnalogIoDlg::kInputGain).ConvertValue(perUnit, 1.0, 1));
    EXPECT_DOUBLE_EQ(dlg->SpinStepOf(CQvxSetupAnalogIoDlg::kInputGain), std::max(std::fabs(perUnit), 0.01));
    Screenshot(dlg, "io_setup_analog_io");
}

}  // namespace

// Tab out of the window's last field moves to the toolbar's drive box: the field is left,
// so its entry is taken and written, as Tab out of any other field does.
TEST_F(SetupAnalogIoTest, TabOutOfTheLastFieldIntoTheToolbarTakesTheEntry)
{
    auto* dlg = OpenReady();
    ASSERT_NE(dlg, nullptr);
    CQvxGuiEditCtrl* last = nullptr;
    CQvxGuiEditCtrl* lastDrive = nullptr;
    // Walks the rows from last to first, skipping disabled fields. The first field whose Tab puts
    // focus in the toolbar is the last field in tab order, and its drive column is kept.
    for (int row = CQvxSetupAnalogIoDlg::kRowCount - 1; row >= 0 && !last; --row) {
        CQvxGuiEditCtrl& edit = dlg->WorkingEdit(row);
        if (!edit.IsWindowEnabled())
            continue;
        edit.SetFocus();
        kvtest::PressKey(&edit, VK_TAB);
        if (dlg->GetToolbar().IsChild(CWnd::GetFocus())) {
            last = &edit;
            lastDrive = &dlg->DriveEdit(row);
        }
    }
    ASSERT_NE(last, nullptr) << "Tab from some field reaches the drive box";
    CQvxGuiEditCtrl& drive = *lastDrive;
    // The drive column's text is recorded before typing, so a change after the Tab shows that the
    // entry was written.
    ASSERT_TRUE(Wait([&] { return !Text(dlg, drive.GetDlgCtrlID()).IsEmpty(); }));
    const CString before = Text(dlg, drive.GetDlgCtrlID());
    last->SetFocus();
    last->SetSel(0, -1);
    kvtest::TypeText(last, "1");
    const CString typed = Text(dlg, last->GetDlgCtrlID());
    // Tab here moves focus out of the window into the toolbar, and the entry must still be taken
    // and written.
    kvtest::PressKey(last, VK_TAB);
    ASSERT_TRUE(dlg->GetToolbar().IsChild(CWnd::GetFocus()));
    EXPECT_TRUE(Wait([&] { return Text(dlg, drive.GetDlgCtrlID()) != before; }))
        << "the drive still shows " << before.GetString() << ", the field " << typed.GetString();
    // The pending-changes state must not report something left unsent after the Tab.
    EXPECT_NE(1, dlg->GetPendingChangesState(0)) << "nothing left unsent";
    Boxes();
}
