// The Tavro drive's analog output window on the demo link: source lists from
// the factory file, the aux output rule, test rows and edits in drive units.
#include <gtest/gtest.h>

#include "IoWindowsFixture.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/UserInput.h"
#include "setup/io/AnalogSignalLists.h"
#include "setup/io/windows/QvxGuiTavroAnalogOutputDlg.h"
#include "testing/WindowShot.h"

namespace {

using namespace demo_codes;

constexpr const char* kName = "TAVRO_ANALOGIO";
// Register codes that the demo code tables do not name, written and read directly by the tests
// below.
constexpr WORD kOutputGain = 15411;
constexpr WORD kOutputOffset = 15407;

class TavroAnalogOutputTest : public IoWindowsTest {
protected:
    TavroAnalogOutputTest() { m_useTable = true; }
    void RegisterIoWindows() override
    {
        m_frame.m_registry.RegisterGui(kName, RUNTIME_CLASS(CQvxGuiTavroAnalogOutputDlg), kFamilyTavro, 0);
    }
    // Seeds the drive's registers for each test. Version and the flags at MDL index 12 come from
    // the fields below, so a derived fixture can change them before the base setup runs.
    void PrepareModel() override
    {
        SetRegister(kTavro, VER, m_version);
        SetIndexed(kTavro, MDL, MDI, 12, m_flags12);
        SetRegister(kTavro, kAnalogOutputSource, m_outputSource);
        SetRegister(kTavro, kAuxOutputSource, 0);
        SetRegister(kTavro, kOutputGain, 256);      // 100 %
        SetRegister(kTavro, kOutputOffset, 3277);   // 1.0001 V
        SetRegister(kTavro, kAnalogOutputTestLevel, 1000);
        SetRegister(kTavro, kAuxOutputTestLevel, 6554);  // 2.0002 V
    }
    // Returns null when the registry creates no window of this class, so each caller asserts on
    // it. Otherwise it waits for the dialog's stages and lets pending messages settle before any
    // control is read.
    CQvxGuiTavroAnalogOutputDlg* Open()
    {
        auto* dlg = dynamic_cast<CQvxGuiTavroAnalogOutputDlg*>(m_frame.m_registry.CreateGui(kName, nullptr, 1));
        if (dlg) {
            EXPECT_TRUE(Wait([&] { return dlg->AreStagesDone(); }));
            Settle();
        }
        return dlg;
    }
    // A static_cast, so it relies on the id naming a combo box.
    static CComboBox* Combo(CWnd* dlg, int id) { return static_cast<CComboBox*>(dlg->GetDlgItem(id)); }
    static CString Text(CWnd* dlg, int id)
    {
        CString text;
        dlg->GetDlgItemText(id, text);
        return text;
    }
    static bool Enabled(CWnd* dlg, int id) { return dlg->GetDlgItem(id)->IsWindowEnabled() != 0; }

    // Defaults in which the aux controls are present, with version 510 and no flags (see the
    // parameterised cases at the end).
    LONG m_version = 510;
    LONG m_flags12 = 0;
    LONG m_outputSource = 0;
};

// A gain of 256 units shows as 100.00 %, so one unit is 100 / 256 = 0.390625 %. Voltages take 10 /
// 32767 V per unit: 3277 units is 1.0001 V, and 1000 units is 0.3052 V.
TEST_F(TavroAnalogOutputTest, EditsShowAndSendDriveUnitsOfTheOutputConversions)
{
    auto* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(Wait([&] { return Text(dlg, IDC_TAO_OUT_GAIN_DRIVE) == "100.00"; }));
    EXPECT_EQ(Text(dlg, IDC_TAO_OUT_OFFSET_WORK), "1.0001");
    EXPECT_EQ(Text(dlg, IDC_TAO_OUT_TEST_DRIVE), "0.3052");
    EXPECT_EQ(Combo(dlg, IDC_TAO_OUT_SOURCE)->GetCount(), 11) << "the program's factory file";
    Screenshot(dlg, "io_tavro_analog_output");
    // One spin step up is one drive unit of each conversion.
    EXPECT_DOUBLE_EQ(dlg->SpinStepOf(0), 0.390625);
    EXPECT_NEAR(dlg->SpinStepOf(1), 10.0 / 32767, 1e-9);
    CWnd* spin = dlg->GetDlgItem(IDC_TAO_OUT_GAIN_SPIN);
    CRect spinRect;
    spin->GetClientRect(spinRect);
    // A click one pixel below the spin's top edge is one step up: gain 256 becomes 257, shown as
    // 100.390625 rounded to 100.39.
    kvtest::ClickAt(spin, CPoint(spinRect.Width() / 2, 1));
    EXPECT_EQ(Text(dlg, IDC_TAO_OUT_GAIN_WORK), "100.39");
    CWnd* offset = dlg->GetDlgItem(IDC_TAO_OUT_OFFSET_WORK);
    offset->SetWindowText("");
    // 2.5 V is 2.5 × 32767 / 10 = 8191.75 units, which the check below expects to reach the drive
    // as 8192.
    kvtest::TypeText(offset, "2.5");
    kvtest::PressKey(offset, VK_RETURN);
    EXPECT_EQ(Run("TAVRO_ANALOGIO.SENDTOAMP(-1)"), "SUCCESS");
    EXPECT_TRUE(Wait([&] { return Register(kTavro, kOutputGain) == 257 && Register(kTavro, kOutputOffset) == 8192; }))
        << Register(kTavro, kOutputGain) << " " << Register(kTavro, kOutputOffset);
}

// The window has no Send button: a gain typed and left with Enter or Tab reaches
// the drive, the Drive column shows it, and nothing is left unsent.
TEST_F(TavroAnalogOutputTest, ATypedGainReachesTheDriveOnEnterOrTab)
{
    constexpr WORD kAuxGain = 15443;
    // 100 units × 0.390625 = 39.0625 %, shown as 39.06 in each row's Drive column.
    SetRegister(kTavro, kOutputGain, 100);  // 39.06 %
    SetRegister(kTavro, kAuxGain, 100);
    auto* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    const struct {
        int work, drive;
        WORD reg;
        UINT key;
    } rows[] = {{IDC_TAO_OUT_GAIN_WORK, IDC_TAO_OUT_GAIN_DRIVE, kOutputGain, VK_RETURN},
                {IDC_TAO_AUX_GAIN_WORK, IDC_TAO_AUX_GAIN_DRIVE, kAuxGain, VK_TAB}};
    // The main gain is left with Enter and the aux gain with Tab, so both ways of leaving a field
    // are covered.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.reg);
        ASSERT_TRUE(Wait([&] { return Text(dlg, row.drive) == "39.06"; })) << Text(dlg, row.drive).GetString();
        auto* edit = dynamic_cast<CQvxGuiEditCtrl*>(dlg->GetDlgItem(row.work));
        ASSERT_NE(edit, nullptr);
        edit->SetFocus();
        edit->SetSel(0, -1);
        kvtest::TypeText(edit, "35.16");  // 90 units: a value the drive holds, so nothing is told
        kvtest::PressKey(edit, row.key);
        // 35.16 / 0.390625 = 90.01 gives 90 units, which reads back as 35.15625 and is shown as
        // 35.16.
        EXPECT_TRUE(Wait([&] { return Register(kTavro, row.reg) == 90; })) << Register(kTavro, row.reg);
        EXPECT_TRUE(Wait([&] { return Text(dlg, row.drive) == "35.16"; })) << Text(dlg, row.drive).GetString();
    }
    // Nothing typed is left waiting to be sent, because each value the drive reads back matches
    // the value typed.
    EXPECT_EQ(m_frame.m_list.ListUnsentChanges(nullptr), 0) << "the drive holds what was typed";
}

TEST_F(TavroAnalogOutputTest, TheAuxTestValueIsTheAuxOutputsOwnTestLevel)
{
    auto* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    // The aux test level of 6554 units is 6554 × 10 / 32767 = 2.0002 V, read from its own register
    // and not from the main test level.
    ASSERT_TRUE(Wait([&] { return Text(dlg, IDC_TAO_AUX_TEST_DRIVE) == "2.0002"; }));
    EXPECT_EQ(Text(dlg, IDC_TAO_OUT_TEST_DRIVE), "0.3052");
    CWnd* auxTest = dlg->GetDlgItem(IDC_TAO_AUX_TEST_WORK);
    auxTest->SetWindowText("");
    kvtest::TypeText(auxTest, "1.0");
    kvtest::PressKey(auxTest, VK_RETURN);
    // 1.0 V is 3276.7 units, expected as 3277. The main test level must stay at its seeded 1000.
    EXPECT_EQ(Run("TAVRO_ANALOGIO.SENDTOAMP(-1)"), "SUCCESS");
    EXPECT_TRUE(Wait([&] { return Register(kTavro, kAuxOutputTestLevel) == 3277; }));
    EXPECT_EQ(Register(kTavro, kAnalogOutputTestLevel), 1000);
}

TEST_F(TavroAnalogOutputTest, ASourceOtherThanZeroDisablesItsTestRow)
{
    // Sources 2 and 5 are picked by index, so the combo selections below match the register
    // values.
    SetRegister(kTavro, kAnalogOutputSource, 2);
    SetRegister(kTavro, kAuxOutputSource, 5);
    auto* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(Wait([&] { return Combo(dlg, IDC_TAO_OUT_SOURCE)->GetCurSel() == 2; }));
    EXPECT_EQ(Combo(dlg, IDC_TAO_AUX_SOURCE)->GetCurSel(), 5);
    // Only the test-row controls go grey. The aux gain below stays enabled, so the source affects
    // nothing but its own test row.
    for (int id : {IDC_TAO_OUT_TEST_WORK, IDC_TAO_OUT_TEST_SPIN, IDC_TAO_OUT_TEST_LABEL, IDC_TAO_AUX_TEST_WORK,
                   IDC_TAO_AUX_TEST_DRIVE})
        EXPECT_FALSE(Enabled(dlg, id)) << id;
    EXPECT_TRUE(Enabled(dlg, IDC_TAO_AUX_GAIN_WORK));
    Screenshot(dlg, "io_tavro_analog_output_sources");
    // Choosing entry 0 writes it at once and brings the test row back.
    ASSERT_TRUE(kvtest::PickItem(Combo(dlg, IDC_TAO_OUT_SOURCE), 0));
    EXPECT_TRUE(Wait([&] { return Register(kTavro, kAnalogOutputSource) == 0; }));
    EXPECT_TRUE(Enabled(dlg, IDC_TAO_OUT_TEST_WORK));
    ASSERT_TRUE(kvtest::PickItem(Combo(dlg, IDC_TAO_AUX_SOURCE), 0));
    EXPECT_TRUE(Wait([&] { return Register(kTavro, kAuxOutputSource) == 0; }));
    EXPECT_TRUE(Enabled(dlg, IDC_TAO_AUX_TEST_WORK));
    // A nonzero source again, to show that the disabling follows each pick and not only the values
    // present when the window opens.
    ASSERT_TRUE(kvtest::PickItem(Combo(dlg, IDC_TAO_OUT_SOURCE), 7));
    EXPECT_TRUE(Wait([&] { return Register(kTavro, kAnalogOutputSource) == 7; }));
    EXPECT_FALSE(Enabled(dlg, IDC_TAO_OUT_TEST_WORK));
    Settle();
    // Read after Settle, so the drive's read-back following the write has had time to arrive and
    // must agree with the pick.
    EXPECT_EQ(Combo(dlg, IDC_TAO_OUT_SOURCE)->GetCurSel(), 7) << "the reading after the write agrees";
}

TEST_F(TavroAnalogOutputTest, AMissingEntryShowsItsKeyName)
{
    // The count is 3 but only Source 1 is named, so each unnamed index falls back to a label built
    // from its key.
    m_home.Write("kvfact.ini", "[AO_SIGNAL_COUNT]\r\nAnalog_Out_SIGNALS_Kreln=3\r\n"
                               "[Analog_Out_SIGNALS_Kreln]\r\nSource 1=Velocity Command\r\n");
    SetIoFactoryIniPath(m_home.File("kvfact.ini").c_str());
    auto* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    CComboBox* combo = Combo(dlg, IDC_TAO_OUT_SOURCE);
    // Four entries for a count of 3, because index 0 is listed as well.
    ASSERT_TRUE(Wait([&] { return combo->GetCount() == 4; }));
    const char* expected[] = {"Source 0", "Velocity Command", "Source 2", "Source 3"};
    for (int i = 0; i < 4; ++i) {
        CString text;
        combo->GetLBText(i, text);
        EXPECT_EQ(text, expected[i]) << i;
    }
    // The aux source list is built from the same factory section and has the same length.
    EXPECT_EQ(Combo(dlg, IDC_TAO_AUX_SOURCE)->GetCount(), 4);
}

struct AuxCase {
    LONG version;
    LONG flags12;
    bool present;
};

// Sets m_version and m_flags12 from the case before the base SetUp, so the registers seeded from
// them hold the case's values.
class TavroAnalogOutputAuxTest : public TavroAnalogOutputTest, public ::testing::WithParamInterface<AuxCase> {
protected:
    void SetUp() override
    {
        m_version = GetParam().version;
        m_flags12 = GetParam().flags12;
        TavroAnalogOutputTest::SetUp();
    }
};

TEST_P(TavroAnalogOutputAuxTest, AuxControlsFollowTheVersionAndFlag)
{
    auto* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(Wait([&] { return Combo(dlg, IDC_TAO_OUT_SOURCE)->GetCount() == 11; }));
    Settle();
    const bool present = GetParam().present;
    // An absent aux output has an empty source list, not a disabled list of 11.
    EXPECT_EQ(Combo(dlg, IDC_TAO_AUX_SOURCE)->GetCount(), present ? 11 : 0);
    for (int id : {IDC_TAO_AUX_SOURCE, IDC_TAO_AUX_SOURCE_LABEL, IDC_TAO_AUX_GAIN_WORK, IDC_TAO_AUX_GAIN_SPIN,
                   IDC_TAO_AUX_OFFSET_WORK, IDC_TAO_AUX_OFFSET_UNIT, IDC_TAO_AUX_TEST_WORK, IDC_TAO_AUX_TEST_LABEL})
        EXPECT_EQ(Enabled(dlg, id), present) << id;
    EXPECT_TRUE(Enabled(dlg, IDC_TAO_OUT_GAIN_WORK));
    if (!present)
        Screenshot(dlg, "io_tavro_analog_output_no_aux");
}

// Versions 510 and 500 have the aux output with no flags. At 416 only 0x0100 in MDL index 12
// brings it back, and 0x00FF, which lacks that bit, does not.
INSTANTIATE_TEST_SUITE_P(Cases, TavroAnalogOutputAuxTest,
                         ::testing::Values(AuxCase{510, 0x0000, true}, AuxCase{500, 0x0000, true},
                                           AuxCase{416, 0x0000, false}, AuxCase{416, 0x0100, true},
                                           AuxCase{416, 0x00FF, false}));

}  // namespace
