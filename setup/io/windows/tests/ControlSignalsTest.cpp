// The Control Loop Signals window on the demo link.
#include <gtest/gtest.h>

#include "IoDemoFixture.h"
#include "platform/core/Archive.h"
#include "platform/core/File.h"
#include "platform/ui/UserInput.h"
#include "setup/io/windows/QvxGuiStatusControlSignalDlg2.h"
#include "testing/WindowShot.h"

namespace {

class ControlSignalsTest : public IoDemoTest {
protected:
    void SetUp() override
    {
        IoDemoTest::SetUp();
        // Registers the window class under the name that Open passes to CreateGui, so every test
        // in this file creates the window through the registry.
        m_frame.m_registry.RegisterGui("STATUS_CONTROL_SIGNALS", RUNTIME_CLASS(CQvxGuiStatusControlSignalDlg2), 6, 0);
        // Seeds the values the first test reads back. Register 19747 feeds the current command
        // field, which shows "100" in Raw Units. The velocity error field is expected to read "20"
        // in Counts.
        SetRegister(kTavro, 19747, 100);
        SetRegister(kTavro, 20163, 50);
        SetRegister(kTavro, 20179, 30);
    }
    // Creates the window by its registered name and returns nullptr when the created object is not
    // this dialog class. It waits for AreStagesDone so that a test starts only after the window's
    // first reads. EXPECT_TRUE is used here because an ASSERT cannot stand in a function that
    // returns a value.
    CQvxGuiStatusControlSignalDlg2* Open()
    {
        auto* dlg = dynamic_cast<CQvxGuiStatusControlSignalDlg2*>(
            m_frame.m_registry.CreateGui("STATUS_CONTROL_SIGNALS", nullptr, 1));
        if (dlg) {
            EXPECT_TRUE(Wait([&] { return dlg->AreStagesDone(); }));
        }
        return dlg;
    }
    // Reads a control's current text by its id; an empty CString means the field is blank.
    static CString Text(CWnd* dlg, int id)
    {
        CString text;
        dlg->GetDlgItemText(id, text);
        return text;
    }
};

TEST_F(ControlSignalsTest, UnitsVelocityErrorAndCheckMap)
{
    CQvxGuiStatusControlSignalDlg2* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    // Amps and RPM are the unit choices the window starts with.
    EXPECT_TRUE(dlg->IsDlgButtonChecked(IDC_SIGNALS_AMPS));
    EXPECT_TRUE(dlg->IsDlgButtonChecked(IDC_SIGNALS_RPM));
    double gain = 0;
    // Waits until parameter 9 (the current gain) can be read from the table and the command field
    // holds a value, so the gain used below is the one the window converts with.
    ASSERT_TRUE(Wait([&] { return m_table.GetParameterValue(kTavro, 9, gain) && !Text(dlg, IDC_SIGNALS_CURRENT_CMD).IsEmpty(); }));
    CString amps;
    // The expected amps text is the raw 100 times the gain, with two decimals. For example, a gain
    // of 0.05 gives "5.00".
    amps.Format("%2.2f", 100 * gain);
    EXPECT_TRUE(Wait([&] { return Text(dlg, IDC_SIGNALS_CURRENT_CMD) == amps; })) << Text(dlg, IDC_SIGNALS_CURRENT_CMD);
    Screenshot(dlg, "control_signals");

    // Raw Units shows the register value unconverted, so the field reads "100" at once and needs
    // no wait.
    kvtest::Click(dlg->GetDlgItem(IDC_SIGNALS_RAW));
    EXPECT_EQ(std::string(Text(dlg, IDC_SIGNALS_CURRENT_CMD)), "100");
    kvtest::Click(dlg->GetDlgItem(IDC_SIGNALS_COUNTS));
    EXPECT_TRUE(Wait([&] { return Text(dlg, IDC_SIGNALS_VELOCITY_ERR) == "20"; })) << Text(dlg, IDC_SIGNALS_VELOCITY_ERR);

    // Unchecking the error box stops both of its reads; the map keeps it unchecked.
    ASSERT_EQ(dlg->AreErrorQueriesRunning(), 1);
    // Bit 8 of the check map is the error box; clearing it through the map has the same effect as
    // unchecking the box.
    dlg->SetCheckMap(dlg->GetCheckMap() & ~(1 << 8));
    EXPECT_EQ(dlg->AreErrorQueriesRunning(), 0);
    // The block scopes the file and the archive, so both are closed before the same path is opened
    // again for reading.
    const std::string path = m_home.File("layout.bin");
    {
        CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&file, CArchive::store);
        dlg->SerializeLayout(ar, 1);
        ar.Close();
        file.Close();
    }
    // 0xFFF sets all twelve map bits, which restarts the error reads. This proves that the load
    // below really changes the state back.
    dlg->SetCheckMap(0xFFF);
    EXPECT_EQ(dlg->AreErrorQueriesRunning(), 1);
    {
        CFile file(path.c_str(), CFile::modeRead);
        CArchive ar(&file, CArchive::load);
        // Loading restores the saved map. The archive and file are closed when the block ends.
        dlg->SerializeLayout(ar, 1);
    }
    // 0xFFF & ~0x100 is 0xEFF: every box is checked except the error box.
    EXPECT_EQ(dlg->GetCheckMap(), 0xFFF & ~(1 << 8));
    EXPECT_EQ(dlg->AreErrorQueriesRunning(), 0);
}

// A cleared box blanks its field and stops its reads: a new value of the
// register does not show until the box is checked again.
TEST_F(ControlSignalsTest, AClearedBoxBlanksItsFieldAndStopsItsReads)
{
    CQvxGuiStatusControlSignalDlg2* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    // Raw Units makes each field show its register value unconverted, so the checks compare
    // against the plain numbers 100 and 250.
    kvtest::Click(dlg->GetDlgItem(IDC_SIGNALS_RAW));
    const struct {
        int box, edit;
        WORD reg;
    } fields[] = {{IDC_SIGNALS_CURRENT_CMD_BOX, IDC_SIGNALS_CURRENT_CMD, 19747},
                  {IDC_SIGNALS_POSITION_MEAS_BOX, IDC_SIGNALS_POSITION_MEAS, 16998}};
    for (const auto& field : fields) {
        SCOPED_TRACE(field.reg);
        SetRegister(kTavro, field.reg, 100);
        ASSERT_TRUE(Wait([&] { return Text(dlg, field.edit) == "100"; })) << Text(dlg, field.edit);
        // The box is clicked only once it is enabled; a click on a disabled box would change
        // nothing.
        ASSERT_TRUE(Wait([&] { return dlg->GetDlgItem(field.box)->IsWindowEnabled() != 0; }));
        kvtest::Click(dlg->GetDlgItem(field.box));
        ASSERT_FALSE(dlg->IsDlgButtonChecked(field.box));
        // The field blanks at once on the click, without waiting for a poll.
        EXPECT_EQ(Text(dlg, field.edit), "");
        // The new value must not reach the field while the box is cleared.
        SetRegister(kTavro, field.reg, 250);
        // Three of the field's poll periods: nothing is to come.
        AfxPumpMessagesUntil([] { return false; }, 1500);
        EXPECT_EQ(Text(dlg, field.edit), "");
        kvtest::Click(dlg->GetDlgItem(field.box));
        // Checking the box again restarts the reads, and the value written while the box was
        // cleared appears.
        EXPECT_TRUE(Wait([&] { return Text(dlg, field.edit) == "250"; })) << Text(dlg, field.edit);
    }
}

// The fields group their digits by three, as the window's other number fields do.
TEST_F(ControlSignalsTest, FieldsGroupTheirDigitsByThree)
{
    // The values are set before the window opens, so its first reads already carry them.
    SetRegister(kTavro, 9601, 12345);
    SetRegister(kTavro, 16995, -1234567);
    CQvxGuiStatusControlSignalDlg2* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    // Raw Units keeps the numbers unconverted, so only the digit grouping is under test.
    kvtest::Click(dlg->GetDlgItem(IDC_SIGNALS_RAW));
    EXPECT_TRUE(Wait([&] { return Text(dlg, IDC_SIGNALS_CURRENT_LIMIT) == "12,345"; }))
        << Text(dlg, IDC_SIGNALS_CURRENT_LIMIT);
    // The minus sign stays in front of the grouped digits.
    EXPECT_TRUE(Wait([&] { return Text(dlg, IDC_SIGNALS_POSITION_CMD) == "-1,234,567"; }))
        << Text(dlg, IDC_SIGNALS_POSITION_CMD);
}

}  // namespace

// While the current gain cannot be read the amps fields show nothing, never the
// drive's counts beside the word Amps; the counts show once Raw Units is chosen.
TEST_F(ControlSignalsTest, AFieldWhoseConversionHasNotComeShowsNothing)
{
    constexpr int kModelIndex = 13449, kCurrentLimit = 9601;
    // Sets up the test's premise by having the simulator fail writes to the model index register.
    m_factory.m_simulator->FailWrites(kTavro, kModelIndex, 36);
    // 16384 is expected later as "16,384" once Raw Units is chosen.
    SetRegister(kTavro, kCurrentLimit, 16384);
    SetRegister(kTavro, 16995, 1234);
    CQvxGuiStatusControlSignalDlg2* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    std::vector<std::string> shown;
    // Samples the current-limit text on every poll until the position command shows "1,234". That
    // shows the window's reads have arrived while the amps field is still being watched.
    ASSERT_TRUE(Wait([&] {
        shown.emplace_back(Text(dlg, IDC_SIGNALS_CURRENT_LIMIT).GetString());
        return Text(dlg, IDC_SIGNALS_POSITION_CMD) == "1,234";
    }));
    // Every sample taken before that point must be blank, never a count.
    for (const std::string& text : shown)
        EXPECT_EQ(text, "");
    kvtest::Click(dlg->GetDlgItem(IDC_SIGNALS_RAW));
    // With Raw Units chosen, the field no longer needs the gain and shows the drive's counts with
    // grouping.
    EXPECT_TRUE(Wait([&] { return Text(dlg, IDC_SIGNALS_CURRENT_LIMIT) == "16,384"; }));
}
