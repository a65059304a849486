/*
 * Drives the model information window on simulated drives. The window shows drive values beside
 * working columns the user edits. The tests check what Send writes into the model data elements,
 * addressed through MDL and MDI, and which registers change on close. PrepareDrives seeds the
 * elements that set the scale of the shown values. Open writes a three-entry model list file,
 * creates the window, and waits until its thermal and part number fields are filled; Number reads
 * a control as a double. Most tests open, wait for the asynchronous fill, edit or click, drain the
 * message boxes, then wait for the register the send should write.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ProcedureDemoFixture.h"
#include "distribution/parameters/GlobalParameterKinds.h"
#include "setup/motor/ModelInfoCalc.h"
#include "setup/motor/windows/QvxGuiModelInfo.h"
#include "testing/WindowPixels.h"
#include "testing/TypingOver.h"
#include "testing/WindowShot.h"

namespace {

using namespace demo_codes;

class ModelInfoTest : public ModelInfoDemoTest {
protected:
    void PrepareDrives() override
    {
        ModelInfoDemoTest::PrepareDrives();
        // Seeded to 7 so a test can see the window move 12395 to 1 on close.
        SetRegister(kTavro, 12395, 7);
        // The scale of 400 is also the second argument to BusVoltsToRaw when a bus voltage is
        // checked below.
        SetIndexed(kTavro, MDL, MDI, 9, 400);     // bus volt scale
        SetIndexed(kTavro, MDL, MDI, 6, 2000);    // I feedback 20.00
        SetIndexed(kTavro, MDL, MDI, 22, 1638);   // thermal value of 2.5, for either configuration
        SetIndexed(kTavro, MDL, MDI, 11, 1638);
        SetIndexed(kTavro, MDL, MDI, 8, 0x80);    // over-temperature input active low
    }
    CQvxGuiModelInfo* Open(const char* display)
    {
        UseConfiguration(display);
        // The model list holds "undefined", 101 and 620, one per CR LF line. Only the Kreln test
        // shows the list.
        std::ofstream(m_home.File("program") + "/ModelNumber.ini") << "undefined\r\n101\r\n620\r\n";
        auto* dlg = OpenByName<CQvxGuiModelInfo>("MODEL_INFO");
        if (dlg) {
            // Both fields fill after creation, so tests start only once they are non-empty.
            EXPECT_TRUE(Wait([&] { return !Text(dlg, IDC_MI_THERMAL).IsEmpty() && !Text(dlg, IDC_MI_PN).IsEmpty(); }));
        }
        return dlg;
    }
    static bool Visible(CWnd* dlg, int id) { return dlg->GetDlgItem(id)->IsWindowVisible(); }
    static double Number(CWnd* dlg, int id)
    {
        CString text = Text(dlg, id);
        // Thousands separators are removed first. atof gives 0 for empty text, so "> 0" checks
        // also wait for a value to appear.
        text.Replace(",", "");
        return std::atof(text);
    }
};

TEST_F(ModelInfoTest, TheFactoryLayoutOfATavroDriveAndItsBalancing)
{
    CQvxGuiModelInfo* dlg = Open("factory configuration");
    ASSERT_NE(dlg, nullptr);
    double cs = 0;
    // GPD_CS from the parameter table decides both the feedback label and, through CModelInfoCalc,
    // whether the thermal row shows.
    ASSERT_TRUE(m_table.GetParameterValue(kTavro, GPD_CS, cs));
    EXPECT_EQ(Text(dlg, IDC_MI_FEEDBACK_LABEL), CString(CModelInfoCalc::FeedbackLabel(static_cast<int>(cs)))) << cs;
    EXPECT_EQ(Text(dlg, IDC_MI_THERMAL), "2") << "3276.8 / 1638, rounded";
    EXPECT_EQ(Text(dlg, IDC_MI_THERMAL_RAW), "1638");
    EXPECT_EQ(Visible(dlg, IDC_MI_THERMAL), CModelInfoCalc::ShowsThermalRow(static_cast<int>(cs)));
    EXPECT_TRUE(Visible(dlg, IDC_MI_PN));
    EXPECT_FALSE(Visible(dlg, IDC_MI_MODEL_LIST)) << "a Tavro drive has no model list";
    EXPECT_TRUE(Visible(dlg, IDC_MI_WORKING_HEADING));
    EXPECT_TRUE(Visible(dlg, IDC_MI_SEND));
    EXPECT_TRUE(Wait([&] { return Checked(dlg, IDC_MI_OVER_TEMP); }));
    // As the tests read it, element 6 is in hundredths: 2000 shows 20.0, 1000 is 10.00, and 2.5 is
    // written as 250.
    EXPECT_DOUBLE_EQ(Number(dlg, IDC_MI_FEEDBACK), 20.0);
    Screenshot(dlg, "model_info_factory");

    Boxes();
    kvtest::Click(dlg->GetDlgItem(IDC_MI_BALANCE));
    EXPECT_TRUE(Shown(Boxes(), "Drive must be enabled to balance!"));
    ASSERT_TRUE(SetEnabled(dlg, true));
    kvtest::Click(dlg->GetDlgItem(IDC_MI_BALANCE));
    // The jumped 3.5 s below covers the 3 s balance, after which IsBalancing turns false.
    ASSERT_TRUE(Wait([&] { return dlg->IsBalancing(); }));
    EXPECT_EQ(Text(dlg, IDC_MI_BALANCING), "balancing");
    Screenshot(dlg, "model_info_balancing");
    JumpClock(3500);  // the drive balances for three seconds
    ASSERT_TRUE(Wait([&] { return !dlg->IsBalancing(); }));
    EXPECT_EQ(Text(dlg, IDC_MI_BALANCING), "balancing") << "now shown green";

    Boxes();
    dlg->SendMessage(WM_CLOSE);
    // No box appears on close, because balancing left nothing unsent or unsaved in this window.
    EXPECT_TRUE(Boxes().empty()) << "nothing unsent, nothing unsaved";
    EXPECT_TRUE(Wait([&] { return Register(kTavro, 12395) == 1; }));
}

// The offsets are read once, as the window opens: a balance changes them on the
// drive, and the boxes show what it found once it has ended.
TEST_F(ModelInfoTest, AfterBalancingTheOffsetBoxesShowWhatTheDriveFound)
{
    // The offset registers for phases R, S and T, each paired with its box.
    const std::pair<WORD, int> offsets[] = {{9807, IDC_MI_OFFSET_R}, {9839, IDC_MI_OFFSET_S}, {9871, IDC_MI_OFFSET_T}};
    for (const auto& [code, id] : offsets)
        SetRegister(kTavro, code, 1234);  // beyond what a balance finds
    CQvxGuiModelInfo* dlg = Open("factory configuration");
    ASSERT_NE(dlg, nullptr);
    for (const auto& [code, id] : offsets)
        ASSERT_TRUE(Wait([&, id = id] { return Number(dlg, id) == 1234; })) << id;
    ASSERT_TRUE(SetEnabled(dlg, true));
    kvtest::Click(dlg->GetDlgItem(IDC_MI_BALANCE));
    ASSERT_TRUE(Wait([&] { return dlg->IsBalancing(); }));
    JumpClock(3500);
    ASSERT_TRUE(Wait([&] { return !dlg->IsBalancing(); }));
    for (const auto& [code, id] : offsets) {
        const LONG found = Register(kTavro, code);
        ASSERT_NE(found, 1234);
        // The boxes showed 1234 at open. Matching the new register values shows the window read
        // the offsets again after the balance ended.
        EXPECT_TRUE(Wait([&, id = id] { return Number(dlg, id) == found; })) << id << ": " << Text(dlg, id) << " / " << found;
    }
    ASSERT_TRUE(SetEnabled(dlg, false));
}

TEST_F(ModelInfoTest, TheCustomerSeesValuesOnly)
{
    CQvxGuiModelInfo* dlg = Open("normal configuration");
    ASSERT_NE(dlg, nullptr);
    // For customers the working column, Send, Balance and the spin control are hidden. The offsets
    // and firmware version still show.
    for (int id : {IDC_MI_THERMAL_WORK, IDC_MI_FEEDBACK_WORK, IDC_MI_WORKING_HEADING, IDC_MI_SEND, IDC_MI_BALANCE,
                   IDC_MI_SPIN_R})
        EXPECT_FALSE(Visible(dlg, id)) << id;
    EXPECT_TRUE(Visible(dlg, IDC_MI_OFFSET_R));
    EXPECT_TRUE(Visible(dlg, IDC_MI_FW_VERSION));
    // The arrangement narrows the window: the toolbar, its drive-state badge on its right end,
    // follows the new right edge instead of running on past it.
    CRect client, bar;
    dlg->GetClientRect(&client);
    dlg->GetToolbar().GetWindowRect(&bar);
    dlg->ScreenToClient(&bar);
    // Both values are in client coordinates: the toolbar ends exactly at the narrowed window's
    // right edge.
    EXPECT_EQ(bar.right, client.right);
    const char* state = "";
    COLORREF fill = 0, text = 0;
    // GetStateLook gives the fill colour for the current enable state. The test samples the pixel
    // 6 in from the right edge and 5 below the toolbar's top.
    ASSERT_TRUE(CQvxGuiToolbar::GetStateLook(dlg->GetDriveEnableState(), state, fill, text));
    CBitmap image;
    // Render paints the window into a bitmap. Selecting the bitmap into a memory DC lets GetPixel
    // read it.
    Render(*dlg, image);
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    dc.SelectObject(&image);
    EXPECT_TRUE(Near(dc.GetPixel(client.right - 6, bar.top + 5), fill)) << "the badge at the window's right edge";
    Screenshot(dlg, "model_info_customer");
    dlg->SendMessage(WM_CLOSE);
    // The customer configuration also moves 12395 to 1 on close.
    EXPECT_TRUE(Wait([&] { return Register(kTavro, 12395) == 1; })) << "every configuration leaves factory access";
}

TEST_F(ModelInfoTest, TheBalanceLayoutMakesTheOffsetsWritable)
{
    CQvxGuiModelInfo* dlg = Open("balance");
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(Visible(dlg, IDC_MI_BALANCE));
    EXPECT_TRUE(Visible(dlg, IDC_MI_SERIAL_WORK));
    EXPECT_FALSE(Visible(dlg, IDC_MI_THERMAL_WORK));
    // In the balance configuration the offset edit lacks ES_READONLY, so it accepts typing.
    EXPECT_FALSE(dlg->GetDlgItem(IDC_MI_OFFSET_R)->GetStyle() & ES_READONLY);
    Screenshot(dlg, "model_info_balance");
    // The arrow beside a phase's offset steps it.
    ASSERT_TRUE(Wait([&] { return !Text(dlg, IDC_MI_OFFSET_S).IsEmpty(); }));
    const double before = Number(dlg, IDC_MI_OFFSET_S);
    CWnd* spin = dlg->GetDlgItem(IDC_MI_SPIN_S);
    CRect rect;
    spin->GetClientRect(rect);
    // A click centred one pixel below the top hits the up arrow, which raises the S offset by
    // exactly 1.
    kvtest::ClickAt(spin, CPoint(rect.Width() / 2, 1));
    EXPECT_EQ(Number(dlg, IDC_MI_OFFSET_S), before + 1);
}

TEST_F(ModelInfoTest, SendingConvertsTheCurrentsAndAsksToSaveOnClose)
{
    CQvxGuiModelInfo* dlg = Open("factory configuration");
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(Wait([&] { return Number(dlg, IDC_MI_FEEDBACK_WORK) == 20.0; }))
        << Text(dlg, IDC_MI_FEEDBACK_WORK) << " / " << Text(dlg, IDC_MI_FEEDBACK) << " / " << Text(dlg, IDC_MI_FEEDBACK_RAW);
    ASSERT_TRUE(Wait([&] { return Number(dlg, IDC_MI_CONT_WORK) > 0; }));
    CString reply;
    // After the script sets the current, amps is read back as displayed; that displayed value is
    // what the send converts.
    ASSERT_EQ(dlg->ExecuteCommand("CONTROL(\"I Continuous\").SETVALUE(10)", reply), 1) << reply.GetString();
    const double amps = Number(dlg, IDC_MI_CONT_WORK);
    ASSERT_GT(amps, 0.0);
    ASSERT_TRUE(SetEnabled(dlg, true));
    Boxes();
    // With the drive enabled, the command still returns 1, but the reply carries ERROR and nothing
    // is written.
    ASSERT_EQ(dlg->ExecuteCommand("SENDTOAMP(-1)", reply), 1);
    EXPECT_NE(reply.Find("ERROR"), -1);
    kvtest::Click(dlg->GetDlgItem(IDC_MI_SEND));
    EXPECT_TRUE(Shown(Boxes(), "Motor is Enabled.\nModel Info values not sent to drive."));
    ASSERT_TRUE(SetEnabled(dlg, false));

    // Without a working feedback nothing divides by it.
    CWnd* feedback = dlg->GetDlgItem(IDC_MI_FEEDBACK_WORK);
    CString kept;
    feedback->GetWindowText(kept);
    // An empty working feedback would be a zero divisor in the current conversion. The send stops
    // with a box and leaves the NVM flag clear.
    feedback->SetWindowText("");
    kvtest::Click(dlg->GetDlgItem(IDC_MI_SEND));
    EXPECT_TRUE(Shown(Boxes(), "Could not send values. Please try again"));
    EXPECT_FALSE(dlg->IsNvmUnsaved());
    feedback->SetWindowText(kept);

    // CANCEL answers the confirmation, so this send writes nothing.
    AfxQueueScriptedAnswer(IDCANCEL);
    kvtest::Click(dlg->GetDlgItem(IDC_MI_SEND));
    EXPECT_TRUE(Shown(Boxes(), "Press OK to send the following values to the drive:"));
    EXPECT_FALSE(dlg->IsNvmUnsaved()) << "a Cancel sent nothing to save";
    kvtest::Click(dlg->GetDlgItem(IDC_MI_SEND));
    EXPECT_TRUE(Shown(Boxes(), "Press OK to send the following values to the drive:"));
    // Element 3 is trunc(amps × 3276700 / 2000 + 0.5), where 2000 is the raw feedback. At the full
    // 20 A this is trunc(32767 + 0.5) = 32767.
    const long expected = static_cast<long>(std::trunc(amps * 3276700.0 / 2000.0 + 0.5));
    EXPECT_TRUE(Wait([&] { return Indexed(kTavro, MDL, MDI, 3) == expected; }))
        << Indexed(kTavro, MDL, MDI, 3) << " " << expected;
    // A completed send marks NVM unsaved, which is why close asks to save.
    EXPECT_TRUE(dlg->IsNvmUnsaved());

    // Clearing 611 first makes the save on close visible as 611 becoming 4.
    SetRegister(kTavro, 611, 0);
    AfxQueueScriptedAnswer(IDYES);
    dlg->SendMessage(WM_CLOSE);
    EXPECT_TRUE(Shown(Boxes(), "You have NOT saved changes to NVM!\nPress YES if you wish changes to be saved!"));
    EXPECT_TRUE(Wait([&] { return Register(kTavro, 611) == 4 && Register(kTavro, 12395) == 1; }));
}

// The thermal count is the reciprocal of the time constant: an entry is taken as the nearest
// count, told where it moves by more than 1 %, and the drive's column then shows what the
// working column showed.
TEST_F(ModelInfoTest, TheThermalTimeConstantWrittenIsTheOneShown)
{
    CQvxGuiModelInfo* dlg = Open("factory configuration");
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(Wait([&] { return Number(dlg, IDC_MI_FEEDBACK_WORK) == 20.0 && Number(dlg, IDC_MI_THERMAL_WORK) > 0; }));
    // The count is the rounded 3276.8 / entry, and the shown value is 3276.8 / count, rounded. 100
    // gives 32.77, count 33, shown 99.3 → 99. 1000 gives 3.28, count 3, shown 1092.3 → 1092, which
    // moves more than 1 %, so a box tells the user. 0 is below the range and is held at 1, count
    // 3277.
    const struct {
        const char* typed;
        const char* shown;
        long count;
        const char* told;
    } cases[] = {
        {"100", "99", 33, nullptr},
        {"1", "1", 3277, nullptr},
        {"30", "30", 109, nullptr},
        {"1000", "1092", 3, "\"Thermal TC\" takes 1000 as 1092"},
        {"0", "1", 3277, "\"Thermal TC\" must be in the range 1 to 3277."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Boxes();
        // Tab leaves the field, and that is when the entry is converted and any box raised.
        kvtest::TypeOverAndPress(dlg->GetDlgItem(IDC_MI_THERMAL_WORK), c.typed, VK_TAB);
        const std::vector<CString> told = Boxes();
        if (c.told)
            EXPECT_TRUE(Shown(told, c.told)) << (told.empty() ? "" : told[0].GetString());
        else
            EXPECT_TRUE(told.empty()) << told[0].GetString();
        EXPECT_EQ(Text(dlg, IDC_MI_THERMAL_WORK), c.shown);
        kvtest::Click(dlg->GetDlgItem(IDC_MI_SEND));
        EXPECT_TRUE(Shown(Boxes(), "Press OK to send the following values to the drive:"));
        // After the send, both the raw count and the drive column match what the working column
        // showed.
        EXPECT_TRUE(Wait([&] { return Number(dlg, IDC_MI_THERMAL_RAW) == c.count; })) << Text(dlg, IDC_MI_THERMAL_RAW);
        EXPECT_TRUE(Wait([&] { return Text(dlg, IDC_MI_THERMAL) == c.shown; })) << Text(dlg, IDC_MI_THERMAL);
    }
}

// A current is written at the working I feedback, within what its register holds: beyond it is
// held and told, also when a new feedback is typed after the current.
TEST_F(ModelInfoTest, ACurrentIsHeldToWhatItsRegisterHoldsAtTheWorkingFeedback)
{
    CQvxGuiModelInfo* dlg = Open("factory configuration");
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(Wait([&] { return Number(dlg, IDC_MI_FEEDBACK_WORK) == 20.0 && Number(dlg, IDC_MI_CONT_WORK) > 0; }));
    // Clicks Send, checks that the confirmation appeared, and returns every box so callers can
    // look for others raised with it.
    const auto send = [&] {
        kvtest::Click(dlg->GetDlgItem(IDC_MI_SEND));
        const std::vector<CString> boxes = Boxes();
        EXPECT_TRUE(Shown(boxes, "Press OK to send the following values to the drive:"));
        return boxes;
    };
    Boxes();
    // 1e9 is held at the top of the range, 20.00 at feedback 20.00, and is written as 32767.
    kvtest::TypeOverAndPress(dlg->GetDlgItem(IDC_MI_CONT_WORK), "1e9", VK_TAB);
    EXPECT_TRUE(Shown(Boxes(), "\"I Continuous\" must be in the range 0.00 to 20.00.  Entered value has been "
                               "automatically adjusted to 20.00."));
    EXPECT_EQ(Text(dlg, IDC_MI_CONT_WORK), "20.00");
    send();
    EXPECT_TRUE(Wait([&] { return Indexed(kTavro, MDL, MDI, 3) == 32767; })) << Indexed(kTavro, MDL, MDI, 3);

    // Half the feedback halves the current the register holds; Send clicked still in the feedback.
    kvtest::TypeOverAndPress(dlg->GetDlgItem(IDC_MI_CONT_WORK), "15", VK_TAB);
    CWnd* feedback = dlg->GetDlgItem(IDC_MI_FEEDBACK_WORK);
    feedback->SetFocus();
    kvtest::PressKey(feedback, 'A', true);
    kvtest::TypeText(feedback, "10.00");
    Boxes();
    const std::vector<CString> boxes = send();
    EXPECT_TRUE(Shown(boxes, "\"I Continuous\" 15.00 cannot be held with this \"I FeedBack\": it is taken as 10.00"))
        << boxes.size();
    // Feedback 10.00 is stored as 1000. The 15 held to 10.00 is full scale at that feedback, so
    // element 3 is again 32767.
    EXPECT_TRUE(Wait([&] { return Indexed(kTavro, MDL, MDI, 6) == 1000 && Indexed(kTavro, MDL, MDI, 3) == 32767; }))
        << Indexed(kTavro, MDL, MDI, 6) << " " << Indexed(kTavro, MDL, MDI, 3);
}

// Values the user did not type keep what they show when what they convert by changes: currents the
// new I feedback cannot hold are held and told, never written past their register; a typed bus
// voltage is the one written, listed by the question and shown after the send.
TEST_F(ModelInfoTest, AFeedbackOrAVoltageEntryWritesWhatTheFieldsShow)
{
    SetIndexed(kTavro, MDL, MDI, 3, 16383);  // 10 A of 20
    SetIndexed(kTavro, MDL, MDI, 4, 32767);  // 20 A
    SetIndexed(kTavro, MDL, MDI, 5, 24000);
    CQvxGuiModelInfo* dlg = Open("factory configuration");
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(Wait([&] {
        return Number(dlg, IDC_MI_FEEDBACK_WORK) == 20.0 && Number(dlg, IDC_MI_PEAK_WORK) > 0 &&
               Number(dlg, IDC_MI_BUS_OVER_WORK) > 0;
    }));
    // I Max as shown before the feedback changes; the box must quote exactly this text.
    const CString peak = Text(dlg, IDC_MI_PEAK_WORK);
    Boxes();
    // At feedback 2.5 the 20 A in element 4 cannot be held. The box comes at Tab, before any send.
    kvtest::TypeOverAndPress(dlg->GetDlgItem(IDC_MI_FEEDBACK_WORK), "2.5", VK_TAB);
    const std::vector<CString> told = Boxes();
    EXPECT_TRUE(Shown(told, ("\"I Max\" " + peak + " cannot be held with this \"I FeedBack\"").GetString()))
        << (told.empty() ? "no box" : told[0].GetString());
    kvtest::TypeOverAndPress(dlg->GetDlgItem(IDC_MI_BUS_OVER_WORK), "70", VK_TAB);
    EXPECT_EQ(Text(dlg, IDC_MI_BUS_OVER_WORK), "70.0");
    Boxes();
    kvtest::Click(dlg->GetDlgItem(IDC_MI_SEND));
    const std::vector<CString> question = Boxes();
    // The question lists each value on its own CR LF line.
    EXPECT_TRUE(Shown(question, "Bus Over Volt = 70.0\r\n"));
    EXPECT_TRUE(Shown(question, "I FeedBack = 2.50\r\n"));
    EXPECT_TRUE(Shown(question, ("I Max = " + Text(dlg, IDC_MI_PEAK_WORK) + "\r\n").GetString()));
    // The expected count is the converter's result for 70 V at scale 400, the element 9 seeded in
    // PrepareDrives, rounded to the nearest integer.
    const long overVolts = std::lround(*CModelInfoCalc::BusVoltsToRaw(70, 400));
    ASSERT_TRUE(Wait([&] { return Indexed(kTavro, MDL, MDI, 5) == overVolts; })) << Indexed(kTavro, MDL, MDI, 5);
    EXPECT_TRUE(Wait([&] { return Text(dlg, IDC_MI_BUS_OVER) == "70.0" && Text(dlg, IDC_MI_BUS_OVER_WORK) == "70.0"; }))
        << Text(dlg, IDC_MI_BUS_OVER).GetString() << " / " << Text(dlg, IDC_MI_BUS_OVER_WORK).GetString();
    // Neither current is written past 32767, the top of its register.
    for (int sub : {3, 4})
        EXPECT_LE(Indexed(kTavro, MDL, MDI, sub), 32767) << sub;
    EXPECT_EQ(Indexed(kTavro, MDL, MDI, 6), 250);
}

// A serial number is a whole number the drive's register holds: beyond it, held and told.
TEST_F(ModelInfoTest, ASerialNumberBeyondItsRegisterIsHeldAndTold)
{
    CQvxGuiModelInfo* dlg = Open("factory configuration");
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(Wait([&] { return Number(dlg, IDC_MI_FEEDBACK_WORK) == 20.0 && !Text(dlg, IDC_MI_SERIAL_WORK).IsEmpty(); }));
    Boxes();
    // 1e12 exceeds what the register holds, so at Tab it is held at 2147483647 and the user is
    // told.
    kvtest::TypeOverAndPress(dlg->GetDlgItem(IDC_MI_SERIAL_WORK), "1e12", VK_TAB);
    const std::vector<CString> told = Boxes();
    EXPECT_TRUE(Shown(told, "\"Serial Number\" must be in the range 0 to 2147483647.")) << (told.empty() ? "" : told[0].GetString());
    kvtest::Click(dlg->GetDlgItem(IDC_MI_SEND));
    EXPECT_TRUE(Shown(Boxes(), "Press OK to send the following values to the drive:"));
    EXPECT_TRUE(Wait([&] { return Register(kTavro, 622) == 2147483647; })) << Register(kTavro, 622);
}

TEST_F(ModelInfoTest, AKrelnDriveShowsItsModelFromTheList)
{
    // Element 0 selects model 620. Element 1 is what the power field shows as "005A". Element 9 is
    // the bus volt scale.
    SetIndexed(kKreln, MDL, MDI, 0, 620);
    SetIndexed(kKreln, MDL, MDI, 1, 0x0405);
    SetIndexed(kKreln, MDL, MDI, 9, 400);
    UseConfiguration("factory configuration");
    std::ofstream(m_home.File("program") + "/ModelNumber.ini") << "undefined\r\n101\r\n620\r\n";
    // Built through the registry instead of Open, then bound to the Kreln drive with SetDrive.
    auto* dlg = dynamic_cast<CQvxGuiModelInfo*>(m_frame.m_registry.CreateGui("MODEL_INFO", nullptr, 1));
    ASSERT_NE(dlg, nullptr);
    dlg->SetDrive(kKreln, 1);
    // The list is ready once all three entries from the model file are loaded.
    ASSERT_TRUE(Wait([&] { return dlg->GetDrive() == kKreln && dlg->AreStagesDone() && dlg->GetModelList().size() == 3; }));
    EXPECT_TRUE(Visible(dlg, IDC_MI_MODEL_LIST));
    EXPECT_FALSE(Visible(dlg, IDC_MI_PN));
    // 620 is the third entry, at index 2.
    EXPECT_EQ(dlg->GetSelectedModel(), 620);
    EXPECT_TRUE(Wait([&] { return Text(dlg, IDC_MI_POWER) == "005A"; })) << Text(dlg, IDC_MI_POWER);
    EXPECT_TRUE(Visible(dlg, IDC_MI_VOLT_AMP)) << "a DAC-offset model";
    Screenshot(dlg, "model_info_kreln");

    auto* list = static_cast<CComboBox*>(dlg->GetDlgItem(IDC_MI_MODEL_LIST));
    list->SetCurSel(0);
    // SetCurSel does not notify the parent, so CBN_SELCHANGE is sent by hand, as a user's pick
    // would send it.
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_MI_MODEL_LIST, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    // Index 0 is "undefined", so the pick is refused with a box and the list returns to 620 at
    // index 2.
    EXPECT_TRUE(Shown(Boxes(), "Undefined Model Number!"));
    EXPECT_EQ(dlg->GetSelectedModel(), 620);
    EXPECT_EQ(list->GetCurSel(), 2);
    dlg->SetClosing(1);
}

}  // namespace
