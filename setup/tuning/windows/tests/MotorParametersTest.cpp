// The setup motor parameters window on the demo link's Kreln drive.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>

#include "TuningWindowFixture.h"
#include "comm/protocol/AmpCommand.h"
#include "distribution/parameters/GlobalParameterKinds.h"
#include "platform/core/IniFile.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/Edit.h"
#include "platform/ui/UserInput.h"
#include "resources/ids/SetupAutoManualTuningIds.h"
#include "FakeGuiAppServices.h"
#include "database/QvxDatabaseRecordset.h"
#include "testing/TempDir.h"
#include "testing/TypingOver.h"

// The commutation window as the motor parameters window finds it: by class name.
class CQvxGuiCommutat : public CGuiUpdateDlg {
    // DECLARE_DYNCREATE, with IMPLEMENT_DYNCREATE below, lets RUNTIME_CLASS in SetUp hand the
    // registry a class it can build. The tests look the open window up by the class name
    // "CQvxGuiCommutat", so the name must stay as it is.
    DECLARE_DYNCREATE(CQvxGuiCommutat)

public:
    // 9700 must match the DIALOG number that SetUp registers with AfxRegisterDialogTemplates,
    // because that template is the only one this class is built from.
    CQvxGuiCommutat() : CGuiUpdateDlg(9700) {}
};
// Pairs with DECLARE_DYNCREATE above; without it, RUNTIME_CLASS(CQvxGuiCommutat) in SetUp has no
// class information to point at.
IMPLEMENT_DYNCREATE(CQvxGuiCommutat, CGuiUpdateDlg)

namespace {

using Self = CQvxGuiSetupAutoManualTuningDlg;

// A motor table of two motors, with the program's two motor recordsets.
class MotorTableFixture {
public:
    // Each row lists its part number, model number, resistance and inductance as strings, in the
    // field order of the tabledef written below. The default has two motors; tests that need one
    // known motor pass a single row instead.
    explicit MotorTableFixture(const char* motors = "{\"M-100\", \"QX-100\", \"0.85\", \"1.20\"}\n"
                                                    "{\"M-200\", \"QX-200\", \"2.40\", \"6.75\"}\n")
    {
        // The tabledef header and the rows go into one file in the temporary home, which must
        // exist before LoadTable reads it.
        m_home.Write("QvxMotorDB.txt", std::string("<tabledef>\n"
                                                   "<fieldname=\"PartNum\", type=STRING>\n"
                                                   "<fieldname=\"ModelNum\", type=STRING>\n"
                                                   "<fieldname=\"Resistance\", type=STRING>\n"
                                                   "<fieldname=\"Inductance\", type=STRING>\n"
                                                   "</tabledef>\n") +
                                           motors);
        CString error;
        // EXPECT rather than ASSERT, since a constructor cannot return from the test. A failed
        // load is recorded with the loader's error text, and the test carries on.
        EXPECT_TRUE(m_database.LoadTable(m_home.File("QvxMotorDB.txt").c_str(), &error)) << error.GetString();
        // Two recordsets over the same table, keyed by PartNum and by ModelNum. The part-number
        // test later sees both keys offered as choices and reads this recordset by name, so the
        // names matter.
        EXPECT_TRUE(m_database.OpenRecordset("MotorByPartNum", "QvxMotorDB", "PartNum", "", "", -1));
        EXPECT_TRUE(m_database.OpenRecordset("MotorByModelNum", "QvxMotorDB", "ModelNum", "", "", -1));
        // The fake services now point at this database, which is how the opened window reaches the
        // table. Members are destroyed in reverse order of declaration, so m_services goes before
        // the m_database it points to.
        m_services.m_database = &m_database;
    }
    // Public so a test can read where the window left the MotorByPartNum recordset after a load.
    CQvxDatabase m_database;

private:
    // The temporary directory holds the table file for as long as the fixture lives.
    TempDir m_home;
    FakeGuiAppServices m_services;
};

class MotorParametersTest : public TuningWindowFixture {
protected:
    void SetUp() override
    {
        // The base fixture's frame, engine and model must exist before anything below registers
        // with them or sets values in them.
        TuningWindowFixture::SetUp();
        // The one-button template gives CQvxGuiCommutat something to build from when a part-number
        // load opens it.
        AfxRegisterDialogTemplates(R"(
DIALOG 9700 0 0 120 40 "Commutation"
PUSHBUTTON IDCANCEL 60 20 50 14 "Close"
END
)");
        // The window's "COMMUTATION" request resolves through this registration to
        // CQvxGuiCommutat.
        m_frame.m_registry.RegisterGui("COMMUTATION", RUNTIME_CLASS(CQvxGuiCommutat), 2, 0);
        // Model values are in drive units. Resistance 150 shows as "1.50" and inductance 250 as
        // "2.50", in hundredths. The proportional gain 1000 shows as 3.05 %, because GainPercent
        // gives two decimals.
        SetModel(1, Self::kResistance, 150);
        SetModel(1, Self::kInductance, 250);
        SetModel(1, Self::kBusVolts, 320);
        SetModel(1, Self::kProportionalGain, 1000);
        SetModel(1, Self::kIntegralGain, 100);
        SetModel(1, Self::kMasterGain, 10);
        // 174 starts at 0. The send test checks that no write ever goes to this code.
        SetModel(1, 174, 0);
    }
    // Opening alone is not enough, since the window's fields arrive by query. This waits until the
    // bus field shows busShown, the table holds all three current-loop conversion parameters, and
    // the working proportional gain equals the one expected. The defaults fit SetUp's model.
    Self* OpenReady(const char* busShown = "320", int proportionalGain = 1000)
    {
        auto* window = Open<Self>("MOTOR_PARAMS");
        // A failed Open returns null to the caller. A timed-out wait only records a failure and
        // still returns the window.
        if (!window)
            return nullptr;
        EXPECT_TRUE(Until([&] {
            // Only an out-parameter. Each GetParameterValue is tested for true, meaning the
            // parameter is known.
            double value = 0;
            CString bus;
            window->GetDlgItemText(IDC_MP_BUS, bus);
            return bus == busShown && m_table.GetParameterValue(1, GPD_CS, value) &&
                   m_table.GetParameterValue(1, GPD_SERVO_FREQ_I, value) &&
                   m_table.GetParameterValue(1, GPD_A2E_CURRENT_GAIN, value) &&
                   window->GetWorkingGains().ProportionalGain == proportionalGain;
        }));
        return window;
    }
    // The demo library's Kreln (a 20 A drive, 10 kHz servo clock, the 1 ohm 2 mH motor with its tuned gains).
    Self* OpenDemoKreln()
    {
        // Applied in the listed order through MnemonicToCode, so the repeated mnemonics are
        // written in turn, each followed by its own MDL value.
        const std::pair<const char*, LONG> demo[] = {{"PWM", 1000}, {"MDI", 6},     {"MDL", 2000},
                                                     {"MDI", 11},   {"MDL", 40},    {"BV", 48},
                                                     {"GIP", 16110}, {"GII", 1518}, {"GIM", 8}};
        for (const auto& [mnemonic, value] : demo)
            SetModel(1, static_cast<WORD>(MnemonicToCode(mnemonic)), value);
        // 100 and 200 hundredths give a 1.00 ohm, 2.00 mH motor.
        SetModel(1, Self::kResistance, 100);
        SetModel(1, Self::kInductance, 200);
        // The demo's bus of 48 and its GIP of 16110 are what must show before the window counts as
        // ready.
        return OpenReady("48", 16110);
    }
    static CString Text(CWnd* window, int id)
    {
        CString text;
        window->GetDlgItemText(id, text);
        return text;
    }
    // Clearing first makes the typed string the field's whole text. OnOK is called directly, so
    // the window handles the value as it would handle Enter.
    static void Enter(Self* window, int id, const char* text)
    {
        window->SetDlgItemText(id, "");
        kvtest::TypeText(window->GetDlgItem(id), text);
        window->OnOK();
    }
    // The three parameters OpenReady waited for. Call this only after OpenReady, so that each read
    // finds a value.
    CurrentLoopConversions Conversions()
    {
        CurrentLoopConversions c;
        m_table.GetParameterValue(1, GPD_CS, c.cs);
        m_table.GetParameterValue(1, GPD_SERVO_FREQ_I, c.servoFreq);
        m_table.GetParameterValue(1, GPD_A2E_CURRENT_GAIN, c.currentGain);
        return c;
    }
};

}  // namespace

TEST(MotorParametersPercentTest, GainsShowAsPercentOfFullScale)
{
    // Full scale is 32767. 1000 gives 100·1000/32767 = 3.0518, which is kept as 3.05. 40000 is
    // held at 100, and negatives keep their sign.
    const std::pair<int, double> cases[] = {{0, 0.0}, {32767, 100.0}, {-32767, -100.0}, {40000, 100.0}, {1000, 3.05}};
    for (const auto& [value, percent] : cases)
        EXPECT_DOUBLE_EQ(Self::GainPercent(value), percent) << value;
}

TEST_F(MotorParametersTest, FieldsInUnitsAndAManualFitToATypedBandwidth)
{
    Self* window = OpenReady();
    ASSERT_NE(window, nullptr);
    // The model's 150 hundredths shown with two decimals.
    EXPECT_EQ(Text(window, IDC_MP_RESISTANCE), "1.50");
    EXPECT_EQ(Text(window, IDC_MP_INDUCTANCE_DRIVE), "2.50");
    // The drive column shows GainPercent(1000) = 3.05 with three decimals.
    EXPECT_EQ(Text(window, IDC_MP_GIP_DRIVE), "3.050");
    EXPECT_EQ(Text(window, IDC_MP_GIM), "10");
    EXPECT_EQ(Text(window, IDC_MP_BANDWIDTH_LABEL), "Current Loop Bandwidth (Hz):");

    Enter(window, IDC_MP_BANDWIDTH, "1000");
    CurrentLoopMotorValues fitted = window->GetWorkingGains();
    // Pinning the motor to SetUp's values makes the bandwidth check depend only on the gains the
    // window fitted.
    fitted.Resistance = 150;
    fitted.Inductance = 250;
    fitted.BusVolts = 320;
    EXPECT_GT(fitted.ProportionalGain, 0);
    // The fit must come within 20 Hz, or 2 %, of the typed 1000 Hz.
    EXPECT_NEAR(BandwidthFromProportionalGain(fitted, Conversions()), 1000.0, 20.0);

    // 5000 is above the field's maximum of 4000, so the value is clamped and the clamp is
    // reported.
    Enter(window, IDC_MP_BANDWIDTH, "5000");
    EXPECT_TRUE(Logged(AfxTakeScriptedMessageLog(), "\"Current Loop Bandwidth\" must be in the range 0 to 4000.  "
                                                    "Entered value has been automatically adjusted to 4000."));
    EXPECT_EQ(Text(window, IDC_MP_BANDWIDTH), "4000");
    // Moving to drive 2 and closing exercises the queries that change drive and close down, before
    // the writes are checked.
    window->SetDrive(2, 1);
    Until([&] { return window->GetDrive() == 2; });
    window->SendMessage(WM_CLOSE);
    Until([&] { return m_frame.m_list.IsEmpty(); });
    // Only the conversion table's index selections go out.
    const WORD moving[] = {3, 16995, 174, Self::kResistance, Self::kInductance, Self::kBusVolts,
                           Self::kProportionalGain, Self::kIntegralGain, Self::kMasterGain};
    // Every write since the test began is checked. None may go to a register the window shows or
    // sends.
    for (const CAmpMsg& write : TakeWrites())
        EXPECT_EQ(std::count(std::begin(moving), std::end(moving), write.m_code), 0) << write.m_code;
}

TEST_F(MotorParametersTest, FineTuningThePhaseKeyAndAutoTuning)
{
    Self* window = OpenReady();
    ASSERT_NE(window, nullptr);
    // Fine Tuning relabels the gain field and shows the raw GIP 1000 instead of its percentage.
    kvtest::Click(window->GetDlgItem(IDC_MP_FINE));
    ASSERT_TRUE(window->IsFine());
    EXPECT_EQ(Text(window, IDC_MP_GIP_LABEL), "Proportional Gain (GIP):");
    EXPECT_EQ(Text(window, IDC_MP_BANDWIDTH_LABEL), "Effective Bandwidth(Hz):");
    EXPECT_EQ(Text(window, IDC_MP_GIP), "1000");
    EXPECT_TRUE(window->GetDlgItem(IDC_MP_AUTO)->IsWindowVisible());
    // The phase choice is stored in the ini file under "SETUP MOTOR PARAMETERS", key "Phase", as
    // soon as it is clicked.
    kvtest::Click(window->GetDlgItem(IDC_MP_THREE_PHASE));
    const CString ini = m_engine.m_app.m_iniPath.c_str();
    EXPECT_EQ(GetPrivateProfileInt("SETUP MOTOR PARAMETERS", "Phase", 0, ini), 3u);
    EXPECT_EQ(window->GetPhase(), 3);

    // With Manual Tuning checked the button is off; a script gets the reminder and nothing is tuned.
    EXPECT_FALSE(window->GetDlgItem(IDC_MP_AUTO)->IsWindowEnabled());
    // Called directly, since the disabled button cannot be clicked. This is how a script reaches
    // it.
    window->OnAutoTune();
    EXPECT_TRUE(Logged(AfxTakeScriptedMessageLog(), "Please uncheck the Manual Tuning check box"));
    EXPECT_EQ(window->GetTypedGains().ProportionalGain, 1000);

    // Below 0.1 mH automatic tuning is refused.
    kvtest::Click(window->GetDlgItem(IDC_MP_MANUAL));
    ASSERT_TRUE(window->GetDlgItem(IDC_MP_AUTO)->IsWindowEnabled());
    // 0.05 mH is below the 0.1 mH floor that automatic tuning requires.
    window->SetDlgItemText(IDC_MP_INDUCTANCE, "0.05");
    kvtest::Click(window->GetDlgItem(IDC_MP_AUTO));
    EXPECT_TRUE(Logged(AfxTakeScriptedMessageLog(), "Please Use Manual Tuning for Motor Inductance less than 0.1mH"));
    EXPECT_EQ(window->GetTypedGains().ProportionalGain, 1000);

    // With 2.50 mH, tuning runs without a message and replaces the proportional gain. The
    // bandwidth field then shows the current bandwidth truncated to whole hertz.
    window->SetDlgItemText(IDC_MP_INDUCTANCE, "2.50");
    kvtest::Click(window->GetDlgItem(IDC_MP_AUTO));
    EXPECT_TRUE(AfxTakeScriptedMessageLog().empty());
    EXPECT_NE(window->GetTypedGains().ProportionalGain, 1000);
    EXPECT_EQ(Text(window, IDC_MP_BANDWIDTH), CString(std::to_string(static_cast<int>(window->GetCurrentBandwidth())).c_str()));
}

// Fine Tuning's gains typed beyond 0 ... 32767 and left for another field are
// held to the limit they passed, with a message naming the field; one that is
// no number is refused.
TEST_F(MotorParametersTest, FineTuningGainsAreHeldToTheirLimitsWhenLeft)
{
    Self* window = OpenReady();
    ASSERT_NE(window, nullptr);
    kvtest::Click(window->GetDlgItem(IDC_MP_FINE));
    ASSERT_TRUE(window->IsFine());
    // Drains the log so that each case below sees only its own messages.
    AfxTakeScriptedMessageLog();
    struct Case {
        int id;
        const char* typed;
        const char* shown;
        const char* label;
    };
    const Case cases[] = {{IDC_MP_GIP, "40000", "32767", "Proportional Gain"},
                          {IDC_MP_GII, "-5", "0", "Integral Gain"},
                          {IDC_MP_GIM, "99999", "32767", "Master Gain"},
                          // A slip is no gain at all: refused, and the gain stays as it was.
                          {IDC_MP_GIP, "4o0", "4o0", "\"Proportional Gain\" takes a number; \"4o0\" is not one, and nothing was kept."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        CWnd* edit = window->GetDlgItem(c.id);
        edit->SetFocus();
        // With its text chosen by this key, the typed value replaces the old gain, as the expected
        // texts require.
        kvtest::PressKey(edit, 'A', true);
        kvtest::TypeText(edit, c.typed);
        // Clicking another field leaves this one, and leaving is when the limit is applied.
        kvtest::ClickAt(window->GetDlgItem(IDC_MP_RESISTANCE), CPoint(5, 5));
        EXPECT_EQ(Text(window, c.id), c.shown);
        // The label is matched inside the logged message. For the refused slip, the whole refusal
        // text is matched.
        EXPECT_TRUE(Logged(AfxTakeScriptedMessageLog(), c.label));
    }
    // GIP is still 32767 from the first case, because the refused "4o0" changed nothing. GII is 0
    // from "-5", and GIM is 32767 from "99999".
    EXPECT_EQ(window->GetTypedGains().ProportionalGain, 32767);
    EXPECT_EQ(window->GetTypedGains().IntegralGain, 0);
    EXPECT_EQ(window->GetTypedGains().MasterGain, 32767);
}

TEST_F(MotorParametersTest, SendingIsRefusedWhileEnabledAndListsTheValues)
{
    Self* window = OpenReady();
    ASSERT_NE(window, nullptr);
    // The window's enable bit comes from the drive, so the test waits for it to read back before
    // trying to send.
    window->SendDriveEnable(1);
    ASSERT_TRUE(Until([&] { return window->GetEnableBit() == 1; }));
    // Drops the enable writes, so that only what a send does gets checked afterwards.
    ClearWrites();
    kvtest::Click(window->GetDlgItem(IDC_MP_SEND));
    EXPECT_TRUE(Logged(AfxTakeScriptedMessageLog(), "Motor is Enabled.\nTuning values not sent to drive."));
    window->SendDriveEnable(0);
    ASSERT_TRUE(Until([&] { return window->GetEnableBit() == 0; }));
    ClearWrites();

    window->GetDlgItem(IDC_MP_RESISTANCE)->SetFocus();
    kvtest::PressKey(window->GetDlgItem(IDC_MP_RESISTANCE), 'A', true);
    kvtest::TypeText(window->GetDlgItem(IDC_MP_RESISTANCE), "1.20");
    // Cancel answers the confirmation question that lists the values.
    AfxQueueScriptedAnswer(IDCANCEL);
    kvtest::Click(window->GetDlgItem(IDC_MP_SEND));
    auto log = AfxTakeScriptedMessageLog();
    EXPECT_TRUE(Logged(log, "Press OK to send the following values to the drive:\r\n\r\nMotor Resistance = 1.20\r\nMotor Inductance = 2.50"));
    // Gives a write that should not happen 200 ms to land before the check.
    AfxPumpMessagesUntil([] { return false; }, 200);
    EXPECT_TRUE(Writes(1, Self::kResistance).empty());

    AfxQueueScriptedAnswer(IDOK);
    kvtest::Click(window->GetDlgItem(IDC_MP_SEND));
    // The typed 1.20 is written as 120 hundredths.
    ASSERT_TRUE(Until([&] { return m_engine.Model(1, Self::kResistance) == 120; }));
    EXPECT_EQ(m_engine.Model(1, Self::kInductance), 250);
    // Fields that were not edited are still sent, at the values the window read.
    EXPECT_EQ(m_engine.Model(1, Self::kBusVolts), 320);
    for (const CAmpMsg& write : TakeWrites())
        EXPECT_NE(write.m_code, 174) << "sending never enables";
}

// A slip refused when its field was left stays refused at Send, told once by the
// click: no question lists the other values, nothing is written, and the focus
// stays in the field.
TEST_F(MotorParametersTest, ASendAfterARefusedEntryWritesNothingAndLeavesTheFocusInTheField)
{
    Self* window = OpenReady();
    ASSERT_NE(window, nullptr);
    CWnd* resistance = window->GetDlgItem(IDC_MP_RESISTANCE);
    resistance->SetFocus();
    kvtest::PressKey(resistance, 'A', true);
    // "53s0" is no number, so leaving the field refuses it.
    kvtest::TypeText(resistance, "53s0");
    AfxTakeScriptedMessageLog();
    kvtest::PressKey(resistance, VK_TAB);
    AfxPumpMessagesUntil([] { return false; }, 200);
    const char* refused = "\"Motor Resistance\" takes a number; \"53s0\" is not one, and nothing was sent.";
    EXPECT_TRUE(Logged(AfxTakeScriptedMessageLog(), refused));
    EXPECT_EQ(CWnd::GetFocus(), resistance);

    ClearWrites();
    // Three OK answers are ready, so any question to send would be answered yes and its writes
    // would show up.
    for (int i = 0; i < 3; ++i)
        AfxQueueScriptedAnswer(IDOK);  // what a question to send would be answered
    kvtest::Click(window->GetDlgItem(IDC_MP_SEND));
    AfxPumpMessagesUntil([] { return false; }, 300);  // time for a wrong write to land
    // Leftover answers are dropped so they cannot answer a later box.
    AfxDropScriptedAnswers();
    const auto log = AfxTakeScriptedMessageLog();
    // Exactly one copy of the refusal: the click repeats it once and asks nothing more.
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [&](const CString& line) { return line.Find(refused) >= 0; }), 1);
    EXPECT_FALSE(Logged(log, "Press OK to send"));
    EXPECT_EQ(CWnd::GetFocus(), resistance);
    // The refused text stays in the field for correction.
    EXPECT_EQ(Text(window, IDC_MP_RESISTANCE), "53s0");
    const WORD sent[] = {Self::kResistance, Self::kInductance, Self::kBusVolts, Self::kProportionalGain,
                         Self::kIntegralGain, Self::kMasterGain};
    for (const CAmpMsg& write : TakeWrites())
        EXPECT_EQ(std::count(std::begin(sent), std::end(sent), write.m_code), 0) << write.m_code;
}

// A box at entry, a bound field's range box or the window's own about its bandwidth, leaves
// the focus in the field it is about with its text chosen: the next key changes no other field.
// A bandwidth is whole hertz: one within 1 % of them is taken as them, one further is told, and
// the gains are fitted to the bandwidth the field shows.
TEST_F(MotorParametersTest, AfterABoxAtEntryTheNextKeyGoesIntoTheFieldTheBoxIsAbout)
{
    Self* window = OpenReady();
    ASSERT_NE(window, nullptr);
    // The fields watched for a key that lands in the wrong place.
    const int fields[] = {IDC_MP_RESISTANCE, IDC_MP_INDUCTANCE, IDC_MP_BUS, IDC_MP_BANDWIDTH};
    const struct {
        int id;
        const char* typed;
        const char* told;  // nullptr: taken without a word
        const char* kept;
    } cases[] = {
        {IDC_MP_BANDWIDTH, "1000.4", nullptr, "1000"},
        {IDC_MP_BANDWIDTH, "1.5", "\"Current Loop Bandwidth\" takes 1.5 as 2, the nearest value the drive holds.", "2"},
        {IDC_MP_BANDWIDTH, "-1", "\"Current Loop Bandwidth\" must be in the range 0 to 4000.", "0"},
        {IDC_MP_BUS, "5000", "\"Nominal DC Bus\" must be in the range 1 to 1000.", "1000"},
    };
    // 1000.4 is 0.04 % from 1000, so it is taken silently. 1.5 becomes 2, which is 33 % off, so
    // that is told. -1 is clamped to the bandwidth minimum 0, and bus 5000 to its maximum 1000.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        auto* field = static_cast<CEdit*>(window->GetDlgItem(c.id));
        AfxTakeScriptedMessageLog();
        // Types over the field's text, then presses Tab to leave it.
        kvtest::TypeOverAndPress(field, c.typed, VK_TAB);
        const std::vector<CString> told = AfxTakeScriptedMessageLog();
        EXPECT_EQ(Text(window, c.id), c.kept);
        if (!c.told) {
            EXPECT_TRUE(told.empty());
            CurrentLoopMotorValues fitted = window->GetWorkingGains();
            fitted.Resistance = 150;
            fitted.Inductance = 250;
            fitted.BusVolts = 320;
            // The gains are refitted to the kept 1000 Hz, not to the typed 1000.4 Hz.
            EXPECT_NEAR(BandwidthFromProportionalGain(fitted, Conversions()), 1000.0, 20.0);
            continue;
        }
        EXPECT_TRUE(Logged(told, c.told));
        // The box returns the focus to the field with its text chosen, which can take a moment, so
        // the test waits up to 3000 ms.
        EXPECT_TRUE(Until([&] { return kvtest::HasFocusWithTextChosen(field); }, 3000));
        std::vector<CString> before;
        for (int id : fields)
            before.push_back(id == c.id ? CString("9") : Text(window, id));
        kvtest::TypeText(CWnd::GetFocus(), "9");
        for (size_t i = 0; i < std::size(fields); ++i)
            EXPECT_EQ(Text(window, fields[i]), before[i]) << fields[i];
    }
}

// A restore puts the drive's values back and restarts the window's queries:
// the bandwidth columns are those of the drive's values, as at opening.
TEST_F(MotorParametersTest, AfterASentResistanceAndARestoreTheBandwidthIsAsAtOpening)
{
    // About 1.5 kHz, where the resistance moves the bandwidth by a hertz or so.
    SetModel(1, Self::kProportionalGain, 28000);
    // Opened directly, since OpenReady waits for the default GIP of 1000, not 28000.
    Self* window = Open<Self>("MOTOR_PARAMS");
    ASSERT_NE(window, nullptr);
    // Waits for the drive's bandwidth column to hold a real value computed from the model, not an
    // empty or zero one.
    ASSERT_TRUE(Until([&] {
        return Text(window, IDC_MP_RESISTANCE) == "1.50" && window->GetWorkingGains().ProportionalGain == 28000 && Text(window, IDC_MP_BANDWIDTH_DRIVE) != "" &&
               Text(window, IDC_MP_BANDWIDTH_DRIVE) != "0";
    })) << Text(window, IDC_MP_BANDWIDTH).GetString() << " " << Text(window, IDC_MP_BANDWIDTH_DRIVE).GetString() << " "
        << window->GetWorkingGains().ProportionalGain;
    // Both bandwidth columns at opening: the typed one and the drive's.
    const CString atOpening[2] = {Text(window, IDC_MP_BANDWIDTH), Text(window, IDC_MP_BANDWIDTH_DRIVE)};

    CWnd* resistance = window->GetDlgItem(IDC_MP_RESISTANCE);
    resistance->SetFocus();
    kvtest::PressKey(resistance, 'A', true);
    kvtest::TypeText(resistance, "1.20");
    // Return commits the typed resistance before the send.
    kvtest::PressKey(resistance, VK_RETURN);
    AfxQueueScriptedAnswer(IDOK);
    kvtest::Click(window->GetDlgItem(IDC_MP_SEND));
    ASSERT_TRUE(Until([&] { return m_engine.Model(1, Self::kResistance) == 120; }));
    // The drive column shows 1.20 once the window has read back the written value.
    ASSERT_TRUE(Until([&] { return Text(window, IDC_MP_RESISTANCE_DRIVE) == "1.20"; }));
    // At this gain the new resistance moves the drive's bandwidth, so the column must change.
    EXPECT_NE(Text(window, IDC_MP_BANDWIDTH_DRIVE), atOpening[1]);

    // The old resistance goes back straight into the model, bypassing the window. Restarting the
    // list's items makes the window query everything again.
    SetModel(1, Self::kResistance, 150);
    m_frame.m_list.RestartAllItems();
    EXPECT_TRUE(Until([&] {
        return Text(window, IDC_MP_RESISTANCE) == "1.50" && Text(window, IDC_MP_BANDWIDTH_DRIVE) == atOpening[1] &&
               Text(window, IDC_MP_BANDWIDTH) == atOpening[0];
    })) << atOpening[0].GetString() << " " << atOpening[1].GetString() << " now "
        << Text(window, IDC_MP_BANDWIDTH).GetString() << " " << Text(window, IDC_MP_BANDWIDTH_DRIVE).GetString();
}

TEST_F(MotorParametersTest, SaturationAtTheHighestBandwidth)
{
    Self* window = OpenReady();
    ASSERT_NE(window, nullptr);
    // A large inductance on a low bus cannot reach 4000 Hz.
    window->SetDlgItemText(IDC_MP_INDUCTANCE, "300.00");
    window->SetDlgItemText(IDC_MP_BUS, "1");
    // Asks for the maximum bandwidth, which this motor cannot reach.
    Enter(window, IDC_MP_BANDWIDTH, "4000");
    EXPECT_TRUE(Logged(AfxTakeScriptedMessageLog(), "You have reached proportional gain saturation!"));
}

TEST_F(MotorParametersTest, APartNumberFillsTheMotorAndOpensTheCommutationWindow)
{
    MotorTableFixture table;
    Self* window = OpenReady();
    ASSERT_NE(window, nullptr);
    // An empty part number is refused before any lookup.
    kvtest::Click(window->GetDlgItem(IDC_MP_LOAD_DEFAULTS));
    EXPECT_TRUE(Logged(AfxTakeScriptedMessageLog(), "Please provide a valid Quorvex part or model number."));
    window->SetDlgItemText(IDC_MP_PART_NUMBER, "M-999");
    kvtest::Click(window->GetDlgItem(IDC_MP_LOAD_DEFAULTS));
    EXPECT_TRUE(Logged(AfxTakeScriptedMessageLog(), "Could not find match for M-999."));
    // A failed lookup opens no commutation window.
    EXPECT_EQ(m_frame.m_list.FindLastItemOfClass("CQvxGuiCommutat"), nullptr);

    // The list offers the part numbers, then the model numbers.
    const CStringList& choices = window->GetPartNumberEdit().GetChoices();
    // Two part numbers followed by two model numbers: M-100 comes first and QX-200 last.
    ASSERT_EQ(choices.GetCount(), 4);
    EXPECT_EQ(choices.GetHead(), "M-100");
    EXPECT_EQ(choices.GetTail(), "QX-200");
    // The button's "6" is the drop-down arrow only in the font its template names.
    EXPECT_STREQ(window->GetDlgItem(IDC_MP_PART_LIST)->GetFont()->GetLogFontRef().lfFaceName, "Marlett");
    kvtest::Click(window->GetDlgItem(IDC_MP_PART_LIST));
    // The arrow button opens the choices popup. It is closed again before the fields are set.
    EXPECT_NE(window->GetPartNumberEdit().GetPopup(), nullptr);
    window->GetPartNumberEdit().ClosePopup();

    window->SetDlgItemText(IDC_MP_PART_NUMBER, "QX-200");
    kvtest::Click(window->GetDlgItem(IDC_MP_LOAD_DEFAULTS));
    // The row's strings are shown as stored.
    EXPECT_EQ(Text(window, IDC_MP_RESISTANCE), "2.40");
    EXPECT_EQ(Text(window, IDC_MP_INDUCTANCE), "6.75");
    CGuiUpdateItem* commutation = m_frame.m_list.FindLastItemOfClass("CQvxGuiCommutat");
    ASSERT_NE(commutation, nullptr);
    // The commutation window opens on the same drive as this window.
    EXPECT_EQ(commutation->GetDrive(), 1);
    // A second load finds the open one.
    kvtest::Click(window->GetDlgItem(IDC_MP_LOAD_DEFAULTS));
    // Loading again reuses the open commutation window instead of adding a second one.
    EXPECT_EQ(m_frame.m_list.GetOpenCount("CQvxGuiCommutat"), 1);
    // The table's motor moved to the one loaded, for every window that reads it.
    CString part;
    table.m_database.FindRecordset("MotorByPartNum")->GetFieldValue("PartNum", FALSE, part);
    // The part-number recordset now sits on M-200, the row whose model number QX-200 was loaded.
    EXPECT_EQ(part, "M-200");
    window->SendMessage(WM_CLOSE);
    Until([&] { return m_frame.m_list.IsEmpty(); });
}

// The demo Kreln with the shipped table's QX17-24-1000 loaded in its motor's place is
// sent with gains fitted to it, not with the demo motor's.
TEST_F(MotorParametersTest, AMotorLoadedFromTheTableIsSentWithGainsFittedToIt)
{
    // A single row, so the part number names exactly one motor.
    MotorTableFixture table("{\"QX17-24-1000\", \"QMBM-17A2410\", \"2.40\", \"3.10\"}\n");
    Self* window = OpenDemoKreln();
    ASSERT_NE(window, nullptr);
    // The demo's GII of 1518 is 100·1518/32767 = 4.63 %.
    ASSERT_EQ(Text(window, IDC_MP_GII), "4.63");

    window->SetDlgItemText(IDC_MP_PART_NUMBER, "QX17-24-1000");
    kvtest::Click(window->GetDlgItem(IDC_MP_LOAD_DEFAULTS));
    ASSERT_EQ(Text(window, IDC_MP_RESISTANCE) + " " + Text(window, IDC_MP_INDUCTANCE), "2.40 3.10");
    // Loading refits the integral gain to the new motor, moving it from 4.63 to 5.94.
    EXPECT_EQ(Text(window, IDC_MP_GII), "5.94");
    ClearWrites();
    AfxQueueScriptedAnswer(IDOK);
    kvtest::Click(window->GetDlgItem(IDC_MP_SEND));
    ASSERT_TRUE(Until([&] { return !Writes(1, Self::kIntegralGain).empty(); }));
    // The written GII converts back to the 5.94 % that the field showed, so what is sent is what
    // was shown.
    EXPECT_DOUBLE_EQ(Self::GainPercent(Writes(1, Self::kIntegralGain).back()), 5.94);
}

// The demo Kreln's window Tabbed through untouched shows what it showed at opening
// and writes nothing; a motor loaded from the table is sent with every write named
// in the question, at the value the question names.
TEST_F(MotorParametersTest, TabbingThroughChangesNothingAndASendNamesEveryWrite)
{
    MotorTableFixture table("{\"QX17-24-1000\", \"QMBM-17A2410\", \"2.40\", \"3.10\"}\n");
    Self* window = OpenDemoKreln();
    ASSERT_NE(window, nullptr);
    const auto setting = [&] {
        return Text(window, IDC_MP_GIP) + " " + Text(window, IDC_MP_GII) + " " + Text(window, IDC_MP_GIM) + " " +
               Text(window, IDC_MP_BANDWIDTH);
    };
    const CString atOpening = setting();
    // GIP 16110 gives 49.17 %, shown as "49.170", and GII 1518 gives "4.63". Together they make
    // the first 12 characters.
    ASSERT_EQ(atOpening.Left(12), "49.170 4.63 ") << atOpening.GetString();

    ClearWrites();
    AfxTakeScriptedMessageLog();
    CWnd* first = window->GetDlgItem(IDC_MP_RESISTANCE);
    first->SetFocus();
    // At most 40 presses. The loop stops when the focus comes back to the first field, waiting
    // each time for the focus to move.
    for (int i = 0; i < 40; ++i) {
        CWnd* from = CWnd::GetFocus();
        kvtest::PressKey(from, VK_TAB);
        ASSERT_TRUE(Until([&] { return CWnd::GetFocus() != from; }, 2000)) << i;
        // Leaving each control untouched must leave all the gains and the bandwidth as they were
        // at opening.
        EXPECT_EQ(setting(), atOpening) << "after leaving " << from->GetDlgCtrlID();
        if (CWnd::GetFocus() == first)
            break;
    }
    EXPECT_EQ(CWnd::GetFocus(), first) << "the Tab order comes round";
    EXPECT_TRUE(AfxTakeScriptedMessageLog().empty());
    const WORD sent[] = {Self::kResistance, Self::kInductance, Self::kBusVolts, Self::kProportionalGain,
                         Self::kIntegralGain, Self::kMasterGain};
    for (const CAmpMsg& write : TakeWrites())
        EXPECT_EQ(std::count(std::begin(sent), std::end(sent), write.m_code), 0) << write.m_code;

    window->SetDlgItemText(IDC_MP_PART_NUMBER, "QX17-24-1000");
    kvtest::Click(window->GetDlgItem(IDC_MP_LOAD_DEFAULTS));
    ASSERT_EQ(Text(window, IDC_MP_RESISTANCE) + " " + Text(window, IDC_MP_INDUCTANCE), "2.40 3.10");
    ClearWrites();
    AfxTakeScriptedMessageLog();
    AfxQueueScriptedAnswer(IDOK);
    kvtest::Click(window->GetDlgItem(IDC_MP_SEND));
    // 2.40 ohm is written as 240 hundredths.
    ASSERT_TRUE(Until([&] { return m_engine.Model(1, Self::kResistance) == 240; }));
    ASSERT_TRUE(Until([&] { return !Writes(1, Self::kIntegralGain).empty(); }));
    const std::vector<CString> log = AfxTakeScriptedMessageLog();
    ASSERT_FALSE(log.empty());
    // The question is the last message logged before the writes.
    const CString question = log.back();
    // What each register's line in the question shows for the value written.
    const auto named = [](WORD code, LONG value) {
        CString line;
        switch (code) {
        case Self::kResistance: line.Format("Motor Resistance = %0.2f\r\n", value * 0.01); break;
        case Self::kInductance: line.Format("Motor Inductance = %0.2f\r\n", value * 0.01); break;
        case Self::kBusVolts: line.Format("Nominal DC Bus = %ld\r\n", static_cast<long>(value)); break;
        case Self::kMasterGain: line.Format("Master Gain = %ld\r\n", static_cast<long>(value)); break;
        case Self::kProportionalGain: line.Format("Proportional Gain = %0.3f %% (GIP %ld)\r\n", Self::GainPercent(value), static_cast<long>(value)); break;
        case Self::kIntegralGain: line.Format("Integral Gain = %0.2f %% (GII %ld)\r\n", Self::GainPercent(value), static_cast<long>(value)); break;
        default: break;
        }
        return line;
    };
    int checked = 0;
    for (const CAmpMsg& write : TakeWrites()) {
        const CString line = named(write.m_code, write.m_value);
        if (line.IsEmpty())
            continue;
        ++checked;
        EXPECT_GE(question.Find(line), 0) << line.GetString() << " not in " << question.GetString();
    }
    // At least six writes matched a line in the question, one for each register a send covers.
    EXPECT_GE(checked, 6) << question.GetString();
}

TEST_F(MotorParametersTest, TheLayoutRestoresFineTuningAndItsChecks)
{
    Self* window = OpenReady();
    ASSERT_NE(window, nullptr);
    kvtest::Click(window->GetDlgItem(IDC_MP_FINE));
    // Manual Tuning starts checked, so this click unchecks it. The restored window must then show
    // it unchecked.
    kvtest::Click(window->GetDlgItem(IDC_MP_MANUAL));
    kvtest::Click(window->GetDlgItem(IDC_MP_THREE_PHASE));
    const CString path = m_engine.m_home.File("motor.lay").c_str();
    // Saves the open window into a layout file, which is expected to hold exactly one window.
    ASSERT_EQ(m_frame.m_list.SaveLayout(path, 0, 0), 1);
    m_frame.DestroyAllWindows();
    ASSERT_TRUE(Until([&] { return m_frame.m_list.IsEmpty(); }));
    // Loading the layout recreates the window from the file; the earlier window is already gone.
    ASSERT_EQ(m_frame.m_list.LoadLayout(path), 1);
    ASSERT_FALSE(m_frame.m_list.IsEmpty());
    // The restored window is the list's only item, so it can be cast to the window class.
    auto* restored = static_cast<Self*>(m_frame.m_list.GetHead());
    // Fine Tuning is applied after the restored window opens, hence the wait.
    ASSERT_TRUE(Until([&] { return restored->IsFine(); }));
    EXPECT_FALSE(restored->IsManual());
    EXPECT_EQ(restored->GetPhase(), 3);
    EXPECT_EQ(restored->IsDlgButtonChecked(IDC_MP_THREE_PHASE), static_cast<UINT>(BST_CHECKED));
}
