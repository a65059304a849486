// The servo tuning window, its function generator dialog and the GVS
// calculator on the demo link's Kreln drive (velocity mode).
#include <algorithm>
#include <cmath>

#include "TuningWindowFixture.h"
#include "comm/demo/DemoRegisterCodes.h"
#include "distribution/parameters/GlobalParameterKinds.h"
#include "platform/core/IniFile.h"
#include "scope/DIniFile.h"
#include "scope/ScopeSourceData.h"
#include "scope/ScopeSourceDataList.h"
#include "scope/ScopeTraceDataArray.h"
#include "testing/TempDir.h"
#include "testing/TypingOver.h"
#include "testing/WindowShot.h"
#include "platform/ui/Edit.h"
#include "platform/ui/SpinButtonCtrl.h"
#include "platform/ui/UserInput.h"
#include "resources/ids/CalculateGvsIds.h"
#include "resources/ids/SetupServoTuningIds.h"
#include "resources/ids/TuneFunctionGenIds.h"
#include "framework/QvxGuiEditCtrl.h"
#include "setup/tuning/windows/CalculateGvsDlg.h"
#include "setup/tuning/windows/QvxGuiTuneFunctionGenDlg.h"
#include "setup/tuning/windows/ServoScopeHost.h"

namespace {

constexpr WORD kEnable = 174;
constexpr WORD kFault = 20070;

class ScopeStandIn : public CServoScopeHost {
public:
    // A test that fails while it is installed leaves no dangling host to the next.
    ~ScopeStandIn() override
    {
        if (CServoScopeHost::Get() == this)
            CServoScopeHost::Install(nullptr);
    }
    CString GetDataFolder() override { return m_folder.path().c_str(); }
    void OpenScope(const CString& file) override { m_opened.push_back(file); }
    void RestartSweep() override { ++m_restarts; }
    void HoldSweep() override { ++m_holds; }
    TempDir m_folder;
    std::vector<CString> m_opened;
    int m_restarts = 0;
    int m_holds = 0;
};

// The sources the enabled traces of a scope settings file show, with their colours.
struct ShownSignal {
    CScopeSourceData source;
    DWORD colour;
};
std::vector<ShownSignal> ShownSignals(const CDIniFile& settings)
{
    CScopeSourceDataList sources;
    sources.Load(settings);
    CScopeTraceDataArray traces;
    traces.Load(settings);
    std::vector<ShownSignal> shown;
    for (int i = 0; i < traces.GetSize(); ++i)
        if (traces[i].Enabled)
            if (CScopeSourceData* source = sources.FindById(traces[i].YSourceID, 0))
                shown.push_back({*source, traces[i].Color});
    return shown;
}

class ServoTuningTest : public TuningWindowFixture {
protected:
    // An enabled drive in position mode with its axis at `at`, the window showing both.
    void OpenEnabledInPositionModeAt(LONG at, CQvxGuiSetupServoTuningDlg*& window)
    {
        SetModel(1, demo_codes::MOD, 4);
        SetModel(1, 16995, at);
        window = OpenReady();
        ASSERT_NE(window, nullptr);
        Until([&] { return window->GetModeWord() == 4; });
        LONG position = 0;
        ASSERT_TRUE(Until([&] { return window->GetDriveValue(16995, position) && position == at; }));
        Enable(window);
    }
    // The position step from `base` to `target` with the test's settings.
    static void SetPositionStep(CQvxGuiSetupServoTuningDlg* window, double base, double target,
                                const TuningStepSettings& settings)
    {
        window->GetModes().Mode(2).m_base = base;
        window->GetModes().Mode(2).m_target = target;
        window->GetModes().m_settings = settings;
    }
    // The window with its drive's mode, conversions and polled values in.
    static CString FieldText(CWnd* window, int id)
    {
        CString text;
        window->GetDlgItemText(id, text);
        return text;
    }
    CQvxGuiSetupServoTuningDlg* OpenReady()
    {
        auto* window = Open<CQvxGuiSetupServoTuningDlg>("SERVO_TUNING");
        if (!window)
            return nullptr;
        EXPECT_TRUE(Until([&] {
            double value = 0;
            LONG gvs = 0;
            return window->GetDlgItem(IDC_ST_START)->IsWindowEnabled() && window->IsModeKnown() &&
                   window->GetDriveValue(7891, gvs) &&
                   m_table.GetParameterValue(1, GPD_A2E_VEL_GAIN, value) &&
                   m_table.GetParameterValue(1, GPD_A2E_VEL_TACH_GAIN, value) &&
                   m_table.GetParameterValue(1, GPD_A2E_CURRENT_GAIN, value) &&
                   m_table.GetParameterValue(1, GPD_ETF, value) && m_table.GetParameterValue(1, GPD_CS, value);
        }));
        return window;
    }
    void Enable(CQvxGuiSetupServoTuningDlg* window)
    {
        window->SendDriveEnable(1);
        ASSERT_TRUE(Until([&] { return window->GetEnableBit() == 1; }));
    }
    // A step of `counts` drive units in the velocity loop, whatever the demo's conversions.
    void SetVelocityStep(CQvxGuiSetupServoTuningDlg* window, int counts, double duration, double dwell, int steps)
    {
        TuningContext context;
        m_table.GetParameterValue(1, GPD_CS, context.cs);
        m_table.GetParameterValue(1, GPD_A2E_VEL_GAIN, context.velGain);
        m_table.GetParameterValue(1, GPD_A2E_VEL_TACH_GAIN, context.velTachGain);
        m_table.GetParameterValue(1, GPD_ETF, context.etf);
        CTFGAbstractBaseMode& velocity = window->GetModes().Mode(1);
        const double k = (context.cs > 15 && context.etf == 1.0) ? context.velTachGain : context.velGain;
        velocity.m_base = 0;
        velocity.m_target = (counts + 0.5) * k;
        TuningStepSettings& settings = window->GetModes().m_settings;
        settings.Duration = duration;
        settings.Dwell = dwell;
        settings.StepsPerTest = steps;
        settings.TestMode = steps > 0 ? 1 : 0;
        settings.Direction = 1;
    }
    void Start(CQvxGuiSetupServoTuningDlg* window)
    {
        AfxQueueScriptedAnswer(IDYES);
        kvtest::Click(window->GetDlgItem(IDC_ST_START));
        if (!window->IsTestRunning()) {
            CString lines;
            for (const CString& line : AfxTakeScriptedMessageLog())
                lines += line + "|";
            FAIL() << "not started: " << static_cast<const char*>(lines);
        }
    }
};

}  // namespace

TEST_F(ServoTuningTest, StartIsRefusedOnADisabledDriveAndOpeningWritesNothingThatMoves)
{
    auto* window = OpenReady();
    ASSERT_NE(window, nullptr);
    kvtest::Click(window->GetDlgItem(IDC_ST_START));
    EXPECT_FALSE(window->IsTestRunning());
    EXPECT_TRUE(Logged(AfxTakeScriptedMessageLog(), "Motor must be enabled to execute a step response."));
    window->SetDrive(2, 1);
    Until([&] { return window->GetDrive() == 2; });
    window->SendMessage(WM_CLOSE);
    Until([&] { return m_frame.m_list.IsEmpty(); });
    for (const CAmpMsg& write : TakeWrites())
        EXPECT_TRUE(write.m_code != 3 && write.m_code != 16995 && write.m_code != kEnable) << write.m_code;
}

TEST_F(ServoTuningTest, SampleTestWritesOncePerEdgeAndTheVelocityOvershoots)
{
    auto* window = OpenReady();
    ASSERT_NE(window, nullptr);
    Enable(window);
    SetVelocityStep(window, 1000, 0.5, 0.3, 2);
    ClearWrites();
    Start(window);
    EXPECT_TRUE(window->GetDlgItem(IDC_ST_REMAINING)->IsWindowVisible());
    CString text;
    window->GetDlgItemText(IDC_ST_REMAINING_LABEL, text);
    EXPECT_EQ(text, "Remaining:");
    EXPECT_FALSE(window->GetDlgItem(IDC_ST_SETUP_PARAMS)->IsWindowEnabled());
    // Closing is refused while the test runs.
    window->SendMessage(WM_CLOSE);
    EXPECT_TRUE(Logged(AfxTakeScriptedMessageLog(), "Please stop the function generator before closing this window"));
    EXPECT_TRUE(m_frame.m_list.Contains(window));
    LONG peak = 0;
    ASSERT_TRUE(Until(
        [&] {
            peak = std::max(peak, m_engine.Model(1, demo_codes::SVS));
            return !window->IsTestRunning();
        },
        15000));
    Until([&] { return Writes(1, 3).size() >= 5; });
    // 1000 rpm is 1000.9 of the drive's units: the nearest whole unit is written.
    EXPECT_EQ(Writes(1, 3), (std::vector<LONG>{1001, 0, 1001, 0, 0}));
    EXPECT_TRUE(Writes(1, 16995).empty());
    EXPECT_GT(peak, 1100);  // the demo loop overshoots the step
    EXPECT_TRUE(Logged(AfxTakeScriptedMessageLog(), "Step response test finished."));
    EXPECT_FALSE(window->GetDlgItem(IDC_ST_REMAINING)->IsWindowVisible());
    EXPECT_TRUE(window->GetDlgItem(IDC_ST_SETUP_PARAMS)->IsWindowEnabled());
}

TEST_F(ServoTuningTest, PositionModeStepsPscAndStopsWithZeroToCurrent)
{
    CQvxGuiSetupServoTuningDlg* window = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenEnabledInPositionModeAt(120, window));
    SetPositionStep(window, 100, 50, TuningStepSettings{0.2, 0.2, 1, 1, 1});
    ClearWrites();
    Start(window);
    ASSERT_TRUE(Until([&] { return !window->IsTestRunning(); }));
    Until([&] { return Writes(1, 16995).size() >= 2 && !Writes(1, 3).empty(); });
    EXPECT_EQ(Writes(1, 16995), (std::vector<LONG>{150, 100}));
    EXPECT_EQ(Writes(1, 3), (std::vector<LONG>{0}));
}

TEST_F(ServoTuningTest, AFirstMoveLongerThanTheStepWaitsForTheEngineerNamingTheDistance)
{
    CQvxGuiSetupServoTuningDlg* window = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenEnabledInPositionModeAt(196036, window));
    SetPositionStep(window, 0, 200, TuningStepSettings{0.2, 0.2, 1, 0, 1});
    ClearWrites();
    AfxTakeScriptedMessageLog();
    // "Start step response?" Yes; the long move is not confirmed.
    AfxQueueScriptedAnswer(IDYES);
    kvtest::Click(window->GetDlgItem(IDC_ST_START));
    EXPECT_FALSE(window->IsTestRunning());
    EXPECT_TRUE(Logged(AfxTakeScriptedMessageLog(), "The first step moves the axis 195836 counts, from 196036 to 200"));
    EXPECT_TRUE(Writes(1, 16995).empty());

    AfxQueueScriptedAnswer(IDYES);
    AfxQueueScriptedAnswer(IDYES);
    kvtest::Click(window->GetDlgItem(IDC_ST_START));
    EXPECT_TRUE(window->IsTestRunning());
    ASSERT_TRUE(Until([&] { return !Writes(1, 16995).empty(); }));
    EXPECT_EQ(Writes(1, 16995).front(), 200);
    kvtest::Click(window->GetDlgItem(IDC_ST_START));
}

TEST_F(ServoTuningTest, AFaultDisablingOrTheDriveChangingStopsTheTestForGood)
{
    auto* window = OpenReady();
    ASSERT_NE(window, nullptr);
    Enable(window);
    SetVelocityStep(window, 500, 0.2, 0.2, 0);

    // A fault during the test, seen through the 200 ms status poll.
    Start(window);
    ASSERT_TRUE(Until([&] { return !Writes(1, 3).empty(); }));
    SetModel(1, kFault, 8);
    ASSERT_TRUE(Until([&] { return !window->IsTestRunning(); }));
    EXPECT_TRUE(Logged(AfxTakeScriptedMessageLog(), "Step response cycle stopped due to motor fault."));
    EXPECT_TRUE(Until([&] { return Writes(1, 3).back() == 0; }));
    SetModel(1, kFault, 0);
    ASSERT_TRUE(Until([&] { return window->GetFaultWord() == 0; }));

    // Disabling the drive.
    ClearWrites();
    Start(window);
    ASSERT_TRUE(Until([&] { return !Writes(1, 3).empty(); }));
    window->SendDriveEnable(0);
    ASSERT_TRUE(Until([&] { return !window->IsTestRunning(); }));
    ASSERT_TRUE(Until([&] { return Writes(1, 3).back() == 0; }));

    // Changing the window's drive: the old drive gets its 0, the new one nothing.
    Enable(window);
    ClearWrites();
    Start(window);
    ASSERT_TRUE(Until([&] { return !Writes(1, 3).empty(); }));
    window->SetDrive(2, 1);
    EXPECT_FALSE(window->IsTestRunning());
    EXPECT_TRUE(Until([&] { return Writes(1, 3).back() == 0; }));
    AfxPumpMessagesUntil([] { return false; }, 300);  // time for any wrong write to the new drive
    EXPECT_TRUE(Writes(2, 3).empty());
    EXPECT_TRUE(Writes(2, 16995).empty());
}

TEST_F(ServoTuningTest, ExitQuestionAndErrorRepliesStopTheTest)
{
    auto* window = OpenReady();
    ASSERT_NE(window, nullptr);
    Enable(window);
    SetVelocityStep(window, 300, 0.2, 0.2, 0);
    Start(window);
    AfxQueueScriptedAnswer(IDCANCEL);
    EXPECT_EQ(window->CanExit(), 0);
    EXPECT_TRUE(window->IsTestRunning());
    AfxQueueScriptedAnswer(IDNO);
    EXPECT_EQ(window->CanExit(), 1);
    EXPECT_TRUE(window->IsTestRunning());
    AfxQueueScriptedAnswer(IDYES);
    EXPECT_EQ(window->CanExit(), 1);
    EXPECT_FALSE(window->IsTestRunning());

    // The link closing answers every write with an error: the test ends and nothing resumes.
    Start(window);
    m_engine.m_comm.CloseCommunications();
    ASSERT_TRUE(Until([&] { return !window->IsTestRunning(); }));
}

// The window has no Send button: a gain is sent when it is entered, by Enter
// or by leaving its field. Typed and not yet entered, it shows as unsent and
// the unsaved-data question names the window. A restore puts the drive's
// values back in the tuning column.
TEST_F(ServoTuningTest, AGainLeftWithTabIsSentAndARestoreRefreshesTheTuningColumn)
{
    constexpr WORD kVelocityP = 7888, kMasterGain = 7875;
    SetModel(1, kVelocityP, 2000);
    SetModel(1, kMasterGain, 50);
    auto* window = OpenReady();
    ASSERT_NE(window, nullptr);
    const auto shown = [&](int id) { return FieldText(window, id); };
    ASSERT_TRUE(Until([&] { return shown(IDC_ST_VEL_P) == "2000" && shown(IDC_ST_MASTER_GAIN) == "50"; }));
    ASSERT_TRUE(window->GetDlgItem(IDC_ST_VEL_P)->IsWindowEnabled());

    auto* velocityP = dynamic_cast<CQvxGuiEditCtrl*>(window->GetDlgItem(IDC_ST_VEL_P));
    ASSERT_NE(velocityP, nullptr);
    velocityP->SetFocus();
    kvtest::PressKey(velocityP, 'A', true);
    kvtest::TypeText(velocityP, "1800");
    EXPECT_EQ(velocityP->GetColourState(), CQvxGuiEditCtrl::kColourModified);
    CString unsent;
    EXPECT_EQ(m_frame.m_list.ListUnsentChanges(&unsent), 1);
    EXPECT_EQ(unsent, "-Servo Tuning\r\n");

    window->GetDlgItem(IDC_ST_VEL_I)->SetFocus();  // Tab
    ASSERT_TRUE(Until([&] { return m_engine.Model(1, kVelocityP) == 1800; }));
    EXPECT_EQ(shown(IDC_ST_VEL_P), "1800");
    ASSERT_TRUE(Until([&] { return shown(IDC_ST_VEL_P_DRIVE) == "1800"; }));
    EXPECT_EQ(m_frame.m_list.ListUnsentChanges(nullptr), 0);

    CWnd* masterGain = window->GetDlgItem(IDC_ST_MASTER_GAIN);
    masterGain->SetFocus();
    kvtest::PressKey(masterGain, 'A', true);
    kvtest::TypeText(masterGain, "58");
    kvtest::PressKey(masterGain, VK_RETURN);
    ASSERT_TRUE(Until([&] { return m_engine.Model(1, kMasterGain) == 58; }));

    // The restore writes the backup's values, then restarts every window's queries.
    SetModel(1, kVelocityP, 2400);
    SetModel(1, kMasterGain, 64);
    m_frame.m_list.RestartAllItems();
    EXPECT_TRUE(Until([&] { return shown(IDC_ST_VEL_P) == "2400" && shown(IDC_ST_MASTER_GAIN) == "64"; }))
        << shown(IDC_ST_VEL_P).GetString() << " " << shown(IDC_ST_MASTER_GAIN).GetString();
    EXPECT_EQ(m_frame.m_list.ListUnsentChanges(nullptr), 0) << "nothing is marked unsent";
}

// Each gain has its spin; an arrow steps the gain by one and sends it as a typed gain is
// sent, and a loop's spins follow its fields as the drive's mode switches the loop.
TEST_F(ServoTuningTest, TheSpinBesideAGainStepsItByOneAndSendsIt)
{
    constexpr WORD kVelocityP = 7888;
    SetModel(1, kVelocityP, 2000);
    auto* window = OpenReady();
    ASSERT_NE(window, nullptr);
    const int spins[] = {IDC_ST_LOOP_GAIN_SPIN, IDC_ST_MASTER_GAIN_SPIN, IDC_ST_VEL_P_SPIN,
                         IDC_ST_VEL_I_SPIN,     IDC_ST_VEL_D_SPIN,       IDC_ST_TACH_SPIN,
                         IDC_ST_POS_P_SPIN,     IDC_ST_POS_I_SPIN,       IDC_ST_POS_D_SPIN};
    for (int id : spins) {
        auto* spin = dynamic_cast<CSpinButtonCtrl*>(window->GetDlgItem(id));
        ASSERT_NE(spin, nullptr) << id;
        int low = 0, high = 0;
        spin->GetRange32(low, high);
        EXPECT_EQ(low, -32768) << id;
        EXPECT_EQ(high, 32767) << id;
    }
    const auto shown = [&](int id) { return FieldText(window, id); };
    const auto click = [&](int spinId, bool up) {
        CWnd* spin = window->GetDlgItem(spinId);
        CRect arrows;
        spin->GetClientRect(&arrows);
        kvtest::ClickAt(spin, CPoint(arrows.Width() / 2, up ? 1 : arrows.Height() - 2));
    };
    ASSERT_TRUE(Until([&] { return shown(IDC_ST_VEL_P) == "2000"; }));
    EXPECT_TRUE(window->GetDlgItem(IDC_ST_VEL_P_SPIN)->IsWindowEnabled());
    EXPECT_FALSE(window->GetDlgItem(IDC_ST_POS_P_SPIN)->IsWindowEnabled());
    Screenshot(window, "servo-tuning-spins");

    ClearWrites();
    click(IDC_ST_VEL_P_SPIN, true);
    EXPECT_EQ(shown(IDC_ST_VEL_P), "2001");
    ASSERT_TRUE(Until([&] { return m_engine.Model(1, kVelocityP) == 2001; }));
    click(IDC_ST_VEL_P_SPIN, false);
    click(IDC_ST_VEL_P_SPIN, false);
    EXPECT_EQ(shown(IDC_ST_VEL_P), "1999");
    ASSERT_TRUE(Until([&] { return m_engine.Model(1, kVelocityP) == 1999; }));
    EXPECT_EQ(Writes(1, kVelocityP), (std::vector<LONG>{2001, 2000, 1999}));
    EXPECT_TRUE(AfxTakeScriptedMessageLog().empty());

    SetModel(1, demo_codes::MOD, 4);
    ASSERT_TRUE(Until([&] { return window->GetModeWord() == 4; }));
    EXPECT_FALSE(window->GetDlgItem(IDC_ST_VEL_P_SPIN)->IsWindowEnabled());
    EXPECT_TRUE(window->GetDlgItem(IDC_ST_POS_P_SPIN)->IsWindowEnabled());
}

// A keyboard user steps a gain as the spin beside it would: Up and Down in the field
// step it by one and send it.
TEST_F(ServoTuningTest, UpAndDownInAGainFieldStepItAndSendItAsItsSpinDoes)
{
    constexpr WORD kVelocityI = 7881;
    SetModel(1, kVelocityI, 300);
    auto* window = OpenReady();
    ASSERT_NE(window, nullptr);
    const auto shown = [&](int id) { return FieldText(window, id); };
    ASSERT_TRUE(Until([&] { return shown(IDC_ST_VEL_I) == "300"; }));
    ClearWrites();
    CWnd* integral = window->GetDlgItem(IDC_ST_VEL_I);
    integral->SetFocus();
    kvtest::PressKey(integral, VK_UP);
    EXPECT_EQ(shown(IDC_ST_VEL_I), "301");
    ASSERT_TRUE(Until([&] { return m_engine.Model(1, kVelocityI) == 301; }));
    kvtest::PressKey(integral, VK_DOWN);
    kvtest::PressKey(integral, VK_DOWN);
    EXPECT_EQ(shown(IDC_ST_VEL_I), "299");
    ASSERT_TRUE(Until([&] { return m_engine.Model(1, kVelocityI) == 299; }));
    EXPECT_EQ(Writes(1, kVelocityI), (std::vector<LONG>{301, 300, 299}));
    EXPECT_EQ(CWnd::GetFocus(), integral) << "the keys stay in the field";
    EXPECT_TRUE(AfxTakeScriptedMessageLog().empty());
}

// A comma in a gain groups its thousands, as the window shows them; any other
// comma is a slip, refused out loud with nothing written, never read as the
// digits around it ("1,5" is not 15).
TEST_F(ServoTuningTest, ACommaInAGainGroupsItsThousandsOrTheGainIsRefused)
{
    constexpr WORD kVelocityP = 7888;
    SetModel(1, kVelocityP, 2000);
    auto* window = OpenReady();
    ASSERT_NE(window, nullptr);
    CWnd* velocityP = window->GetDlgItem(IDC_ST_VEL_P);
    const auto shown = [&] {
        CString text;
        velocityP->GetWindowText(text);
        return text;
    };
    ASSERT_TRUE(Until([&] { return shown() == "2000"; }));
    const struct {
        const char* typed;
        LONG held;
        const char* told;
    } cases[] = {
        {"1,5", 2000, "\"Proportional\" takes a number; \"1,5\" is not one, and nothing was sent."},
        {"1,500", 1500, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        velocityP->SetFocus();
        kvtest::PressKey(velocityP, 'A', true);
        kvtest::TypeText(velocityP, c.typed);
        AfxTakeScriptedMessageLog();
        ClearWrites();
        kvtest::PressKey(velocityP, VK_TAB);
        AfxPumpMessagesUntil([] { return false; }, 300);  // time for a wrong write to land
        const std::vector<CString> log = AfxTakeScriptedMessageLog();
        if (c.told) {
            EXPECT_TRUE(Logged(log, c.told));
            EXPECT_EQ(CWnd::GetFocus(), velocityP);
            EXPECT_TRUE(Writes(1, kVelocityP).empty());
        } else {
            EXPECT_TRUE(log.empty());
            ASSERT_TRUE(Until([&] { return m_engine.Model(1, kVelocityP) == c.held; }));
            EXPECT_EQ(Writes(1, kVelocityP), std::vector<LONG>{c.held});
        }
        EXPECT_EQ(m_engine.Model(1, kVelocityP), c.held);
    }

    // A fraction in a whole-number gain is rounded as every such field rounds, and told: the
    // field shows what the user's next Enter writes.
    velocityP->SetFocus();
    kvtest::PressKey(velocityP, 'A', true);
    kvtest::TypeText(velocityP, "1.5");
    AfxTakeScriptedMessageLog();
    ClearWrites();
    kvtest::PressKey(velocityP, VK_TAB);
    AfxPumpMessagesUntil([] { return false; }, 300);
    EXPECT_TRUE(Logged(AfxTakeScriptedMessageLog(), "\"Proportional\" takes 1.5 as 2, the nearest value the drive holds."));
    EXPECT_EQ(shown(), "2");
    EXPECT_TRUE(Writes(1, kVelocityP).empty());
    velocityP->SetFocus();
    kvtest::PressKey(velocityP, VK_RETURN);
    ASSERT_TRUE(Until([&] { return m_engine.Model(1, kVelocityP) == 2; })) << m_engine.Model(1, kVelocityP);
    EXPECT_TRUE(AfxTakeScriptedMessageLog().empty());
}

// After a box at entry the focus is back in the field the box is about with its whole text
// chosen: the next key replaces that entry and reaches no other field, whether the box came
// at Tab or at Enter, for a rounding or for the range.
TEST_F(ServoTuningTest, AfterABoxAtEntryTheNextKeyGoesIntoTheFieldTheBoxIsAbout)
{
    constexpr WORD kIntegral = 7881, kDerivative = 7876;
    SetModel(1, kIntegral, 100);
    SetModel(1, kDerivative, 0);
    auto* window = OpenReady();
    ASSERT_NE(window, nullptr);
    auto* integral = static_cast<CEdit*>(window->GetDlgItem(IDC_ST_VEL_I));
    CWnd* derivative = window->GetDlgItem(IDC_ST_VEL_D);
    const auto shown = [](CWnd* field) {
        CString text;
        field->GetWindowText(text);
        return text;
    };
    ASSERT_TRUE(Until([&] { return shown(integral) == "100" && shown(derivative) == "0"; }));
    const struct {
        const char* typed;
        UINT key;
        const char* told;
        const char* kept;
    } cases[] = {
        {"1.5", VK_TAB, "\"Integral\" takes 1.5 as 2, the nearest value the drive holds.", "2"},
        {"99999", VK_TAB, "\"Integral\" must be in the range 0 to 32767.", "32767"},
        {"1.5", VK_RETURN, "\"Integral\" takes 1.5 as 2", "2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + (c.key == VK_TAB ? " Tab" : " Enter"));
        AfxTakeScriptedMessageLog();
        ClearWrites();
        kvtest::TypeOverAndPress(integral, c.typed, c.key);
        EXPECT_TRUE(Logged(AfxTakeScriptedMessageLog(), c.told));
        EXPECT_TRUE(Until([&] { return kvtest::HasFocusWithTextChosen(integral); }, 3000));
        EXPECT_EQ(shown(integral), c.kept);
        // The user's next key, wherever the focus is.
        kvtest::TypeText(CWnd::GetFocus(), "5");
        EXPECT_EQ(shown(integral), "5");
        EXPECT_EQ(shown(derivative), "0") << "the key went into another field";
        EXPECT_TRUE(Writes(1, kIntegral).empty()) << "the act that showed the box sent nothing";
    }
}

// The loop gain's register is finer than the hundredths it shows: what is written is what
// typing the field's own text writes, and a percent within 1 % of a step is taken at once.
TEST_F(ServoTuningTest, TheLoopGainWrittenIsTheOneItsFieldShows)
{
    auto* window = OpenReady();
    ASSERT_NE(window, nullptr);
    CWnd* edit = window->GetDlgItem(IDC_ST_LOOP_GAIN);
    const auto enter = [&](const char* typed) {
        edit->SetFocus();
        kvtest::PressKey(edit, 'A', true);
        kvtest::TypeText(edit, typed);
        ClearWrites();
        kvtest::PressKey(edit, VK_RETURN);
        std::vector<LONG> written;
        Until([&] { return !(written = Writes(1, 236)).empty(); }, 3000);
        CString shown;
        edit->GetWindowText(shown);
        return std::pair{shown, written};
    };
    AfxTakeScriptedMessageLog();
    const auto [fifty, fiftyWritten] = enter("50.00");
    EXPECT_EQ(fifty, "50.00");
    EXPECT_EQ(fiftyWritten, std::vector<LONG>{16384});
    const auto [typed, typedWritten] = enter("50.005");
    EXPECT_TRUE(AfxTakeScriptedMessageLog().empty()) << "within 1 %: taken by the Enter that typed it";
    ASSERT_EQ(typedWritten.size(), 1u);
    const auto [again, againWritten] = enter(typed);
    EXPECT_EQ(again, typed);
    EXPECT_EQ(againWritten, typedWritten) << "the field showed " << typed.GetString();
}

TEST_F(ServoTuningTest, LoopGainPercentBothWaysAndTheScopeFile)
{
    EXPECT_EQ(CQvxGuiSetupServoTuningDlg::LoopGainToDrive(50), 16384);
    EXPECT_EQ(CQvxGuiSetupServoTuningDlg::LoopGainToDrive(150), 32767);
    EXPECT_EQ(CQvxGuiSetupServoTuningDlg::LoopGainToDrive(-3), 0);
    EXPECT_DOUBLE_EQ(CQvxGuiSetupServoTuningDlg::LoopGainFromDrive(16384), 50.0);
    EXPECT_DOUBLE_EQ(CQvxGuiSetupServoTuningDlg::LoopGainFromDrive(-5), 0.0);
    EXPECT_DOUBLE_EQ(CQvxGuiSetupServoTuningDlg::LoopGainFromDrive(40000), 100.0);

    SetModel(1, 236, 8192);
    auto* window = OpenReady();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Until([&] {
        CString shown;
        window->GetDlgItemText(IDC_ST_LOOP_GAIN_DRIVE, shown);
        return shown == "25.00";
    }));
    CWnd* edit = window->GetDlgItem(IDC_ST_LOOP_GAIN);
    edit->SetFocus();
    kvtest::PressKey(edit, 'A', true);
    kvtest::TypeText(edit, "75");
    kvtest::PressKey(edit, VK_RETURN);
    ASSERT_TRUE(Until([&] { return m_engine.Model(1, 236) == 24575; }));

    ScopeStandIn scope;
    CServoScopeHost::Install(&scope);
    kvtest::Click(window->GetDlgItem(IDC_ST_SCOPE));
    CServoScopeHost::Install(nullptr);
    ASSERT_EQ(scope.m_opened.size(), 1u);
    const CString file = scope.GetDataFolder() + "/ServoScope_" + window->GetDriveName() + ".dat";
    EXPECT_EQ(scope.m_opened[0], file);
}

// A drive tuned for the first time has no scope settings: the scope opens with
// the command and the response of the loop, on that drive, in the general look.
// Settings the engineer already has are left as they are.
TEST_F(ServoTuningTest, TheFirstScopeOfADriveShowsTheStepsSignals)
{
    SetModel(1, kModeWordCode, 2);
    auto* window = OpenReady();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Until([&] { return window->GetModeWord() == 2; }));
    ScopeStandIn scope;
    scope.m_folder.Write("ScopeSettingsV2.dat", "Scope.SweepRange=7\nScope.SourceCount=1\nScope.Source1.AmpAddr=9\n"
                                                "Scope.Source1.Command=CMD_SIC\nScope.Trace1.YSourceID=1\n"
                                                "Scope.Trace2.Color=255\n");
    CServoScopeHost::Install(&scope);
    kvtest::Click(window->GetDlgItem(IDC_ST_SCOPE));
    ASSERT_EQ(scope.m_opened.size(), 1u);
    CDIniFile settings;
    ASSERT_TRUE(settings.LoadFile(scope.m_opened[0]));
    std::vector<CString> shown;
    std::vector<DWORD> colours;
    for (const ShownSignal& signal : ShownSignals(settings)) {
        EXPECT_EQ(signal.source.AmpAddr, 1);
        EXPECT_TRUE(signal.source.Enabled);
        shown.push_back(signal.source.Command);
        colours.push_back(signal.colour);
    }
    EXPECT_EQ(shown, (std::vector<CString>{"CMD_SVS", "CMD_SVC"}));
    // Command and response told apart: the general look's colour where it has one, else the line's own.
    EXPECT_EQ(colours, (std::vector<DWORD>{CScopeTraceDataArray::DefaultColor(0), 255}));

    // The engineer's own signals and look stay; only the scales follow the step.
    scope.m_folder.Write(("ServoScope_" + window->GetDriveName() + ".dat").GetString(),
                         "Scope.SweepRange=3\nScope.Trace1.Color=255\n");
    kvtest::Click(window->GetDlgItem(IDC_ST_SCOPE));
    CServoScopeHost::Install(nullptr);
    CDIniFile kept;
    ASSERT_TRUE(kept.LoadFile(scope.m_opened.back()));
    CString colour;
    EXPECT_TRUE(kept.GetString("Scope.Trace1.Color", colour) && colour == "255");
    EXPECT_EQ(kept.GetCount(), 4) << "the sweep and the y scale besides";
}

// Position steps as a tuner sets them one after the other: the scope shows what
// the step commands and what the axis did, the whole test at once: the response
// overshooting by a third and undershooting on return, from the test's start
// to its end and a period on for the settling after the last step.
TEST_F(ServoTuningTest, APositionStepsScopeShowsCommandAndResponseOnTheStepsScale)
{
    CQvxGuiSetupServoTuningDlg* window = nullptr;
    OpenEnabledInPositionModeAt(0, window);
    struct Case {
        double base, target, duration, dwell;
        int steps, direction;
        double seconds, low, high;  // the sweep, and what the test spans with a 35 % overshoot
    };
    const Case cases[] = {
        {0, 2000, 0.5, 0.1, 2, 1, 1.8, -700, 2700},
        {0, 200, 0.3, 0.2, 1, 0, 2.0, -270, 270},
        {1000, 100, 0.5, 0.5, 3, -1, 4.0, 865, 1035},
    };
    ScopeStandIn scope;
    CServoScopeHost::Install(&scope);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        TuningStepSettings settings;
        settings.TestMode = 1;
        settings.Duration = c.duration;
        settings.Dwell = c.dwell;
        settings.StepsPerTest = c.steps;
        settings.Direction = c.direction;
        SetPositionStep(window, c.base, c.target, settings);
        kvtest::Click(window->GetDlgItem(IDC_ST_SCOPE));
        CDIniFile opened;
        ASSERT_TRUE(opened.LoadFile(scope.m_opened.back()));
        std::vector<CString> shown;
        for (const ShownSignal& signal : ShownSignals(opened)) {
            shown.push_back(signal.source.Command);
            EXPECT_EQ(signal.source.Scale, 1.0) << "counts as the step gives them";
        }
        EXPECT_EQ(shown, (std::vector<CString>{"CMD_PSC", "CMD_PSF"})) << "the command written and the axis's answer";
        double low = 0, high = 0, sweep = 0;
        ASSERT_TRUE(opened.GetDouble("Scope.ScaleMinY", low));
        ASSERT_TRUE(opened.GetDouble("Scope.ScaleMaxY", high));
        ASSERT_TRUE(opened.GetDouble("Scope.SweepRange", sweep));
        EXPECT_LE(low, c.low);
        EXPECT_GE(high, c.high);
        EXPECT_LT(high - low, (c.high - c.low) * 1.5) << "the step still fills the plot";
        EXPECT_NEAR(sweep, c.seconds, 1e-9);
    }
    CServoScopeHost::Install(nullptr);
}

// The scope starts a new sweep as a test starts; a sample test, run out or
// stopped, then asks it to hold that sweep; a continuous one does not, as its
// sweep shows one period of many.
TEST_F(ServoTuningTest, ASampleTestAsksTheScopeToHoldItsSweepAContinuousOneDoesNot)
{
    auto* window = OpenReady();
    ASSERT_NE(window, nullptr);
    Enable(window);
    ScopeStandIn scope;
    CServoScopeHost::Install(&scope);
    struct Case {
        int steps;
        bool stopped;
        int holds;
        const char* what;
    };
    const Case cases[] = {{2, false, 1, "a sample test run out"},
                          {3, true, 1, "a sample test stopped"},
                          {0, true, 0, "a continuous test stopped"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetVelocityStep(window, 300, 0.2, 0.1, c.steps);
        scope.m_restarts = scope.m_holds = 0;
        ASSERT_NO_FATAL_FAILURE(Start(window));
        EXPECT_EQ(scope.m_restarts, 1);
        EXPECT_EQ(scope.m_holds, 0) << "nothing is held while the test runs";
        if (c.stopped)
            kvtest::Click(window->GetDlgItem(IDC_ST_START));
        ASSERT_TRUE(Until([&] { return !window->IsTestRunning(); }, 15000));
        EXPECT_EQ(scope.m_holds, c.holds);
        AfxTakeScriptedMessageLog();
    }
    CServoScopeHost::Install(nullptr);
}

TEST_F(ServoTuningTest, FunctionGeneratorDialogValidatesAndKeepsTheTuningSection)
{
    auto* window = OpenReady();
    ASSERT_NE(window, nullptr);
    kvtest::Click(window->GetDlgItem(IDC_ST_SETUP_PARAMS));
    CQvxGuiTuneFunctionGenDlg* dialog = window->GetFunctionGenDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(window->GetDlgItem(IDC_ST_START)->IsWindowEnabled());
    CString label;
    dialog->GetDlgItemText(IDC_TFG_TARGET_LABEL, label);
    EXPECT_EQ(label, "Target Velocity (rpm):");

    // A step the drive commands as typed. A time outside its range is told as every field's
    // range is, the field shows the time kept and the OK that showed it stays; a time within
    // 1 % of what its field shows is taken as shown.
    dialog->SetDlgItemText(IDC_TFG_BASE, "0");
    dialog->SetDlgItemText(IDC_TFG_TARGET, "0");
    const struct {
        int id;
        const char* typed;
        const char* told;  // nullptr: taken without a word
        const char* shown;  // in the field, or kept once the dialog closed
    } times[] = {
        {IDC_TFG_DURATION, "0.005",
         "\"Step Duration (secs)\" must be in the range 0.01 to 60.00.  Entered value has been automatically "
         "adjusted to 0.01.",
         "0.01"},
        {IDC_TFG_DURATION, "61", "\"Step Duration (secs)\" must be in the range 0.01 to 60.00.", "60.00"},
        {IDC_TFG_DWELL, "-1", "\"Inter-Step Dwell (secs)\" must be in the range 0.01 to 60.00.", "0.01"},
        {IDC_TFG_DWELL, "0.015", "\"Inter-Step Dwell (secs)\" takes 0.015 as 0.02", "0.02"},
        {IDC_TFG_DWELL, "1.234", nullptr, "1.23"},
    };
    for (const auto& c : times) {
        SCOPED_TRACE(c.typed);
        dialog->SetDlgItemText(IDC_TFG_DURATION, "1");
        dialog->SetDlgItemText(IDC_TFG_DWELL, "1");
        dialog->SetDlgItemText(c.id, c.typed);
        kvtest::Click(dialog->GetDlgItem(IDOK));
        AfxPumpMessagesUntil([] { return false; }, 100);
        const std::vector<CString> log = AfxTakeScriptedMessageLog();
        if (c.told) {
            ASSERT_EQ(window->GetFunctionGenDialog(), dialog);
            ASSERT_EQ(log.size(), 1u);
            EXPECT_NE(log[0].Find(c.told), -1) << log[0].GetString();
            EXPECT_EQ(CWnd::GetFocus(), dialog->GetDlgItem(c.id));
            CString shown;
            dialog->GetDlgItemText(c.id, shown);
            EXPECT_EQ(shown, c.shown);
        } else {
            EXPECT_TRUE(log.empty());
            ASSERT_TRUE(Until([&] { return window->GetFunctionGenDialog() == nullptr; }));
            EXPECT_DOUBLE_EQ(window->GetModes().m_settings.Dwell, std::atof(c.shown));
            kvtest::Click(window->GetDlgItem(IDC_ST_SETUP_PARAMS));
            dialog = window->GetFunctionGenDialog();
            ASSERT_NE(dialog, nullptr);
        }
    }
    // A field that is no number is refused naming it, before any range is checked, and nothing is kept.
    const TuningStepSettings before = window->GetModes().m_settings;
    ASSERT_NE(before.Duration, 0.75);
    const double baseBefore = window->GetModes().Mode(1).m_base;
    const struct {
        int id;
        const char* typed;
        const char* told;
    } slips[] = {{IDC_TFG_BASE, "12abc", "\"Base Velocity (rpm)\" takes a number; \"12abc\" is not one, and nothing was kept."},
                 {IDC_TFG_DWELL, "1,5", "\"Inter-Step Dwell (secs)\" takes a number; \"1,5\" is not one"},
                 {IDC_TFG_STEPS, "2.5", "\"Steps Per Test\" takes a number; \"2.5\" is not one"}};
    dialog->SetDlgItemText(IDC_TFG_DURATION, "0.75");
    dialog->SetDlgItemText(IDC_TFG_DWELL, "0.1");
    kvtest::Click(dialog->GetDlgItem(IDC_TFG_SAMPLE));
    for (const auto& c : slips) {
        SCOPED_TRACE(c.typed);
        CString kept;
        dialog->GetDlgItemText(c.id, kept);
        // The slip is typed in its field: OK takes that field as it is left.
        dialog->GetDlgItem(c.id)->SetFocus();
        AfxTakeScriptedMessageLog();
        dialog->SetDlgItemText(IDC_TFG_BASE, "7");
        dialog->SetDlgItemText(c.id, c.typed);
        kvtest::Click(dialog->GetDlgItem(IDOK));
        AfxPumpMessagesUntil([] { return false; }, 100);
        const auto log = AfxTakeScriptedMessageLog();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_NE(log[0].Find(c.told), -1) << log[0].GetString();
        EXPECT_EQ(CWnd::GetFocus(), dialog->GetDlgItem(c.id));
        ASSERT_EQ(window->GetFunctionGenDialog(), dialog);
        EXPECT_DOUBLE_EQ(window->GetModes().Mode(1).m_base, baseBefore);
        EXPECT_DOUBLE_EQ(window->GetModes().m_settings.Duration, before.Duration);
        EXPECT_EQ(window->GetModes().m_settings.StepsPerTest, before.StepsPerTest);
        dialog->SetDlgItemText(c.id, kept);
    }
    // A field left by Tab is taken then, not at the OK: told at once, the focus back in it.
    auto* dwell = static_cast<CEdit*>(dialog->GetDlgItem(IDC_TFG_DWELL));
    dwell->SetFocus();
    AfxTakeScriptedMessageLog();
    kvtest::TypeOverAndPress(dwell, "0.015", VK_TAB);
    AfxPumpMessagesUntil([] { return false; }, 100);
    const auto told = AfxTakeScriptedMessageLog();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].Find("\"Inter-Step Dwell (secs)\" takes 0.015 as 0.02"), -1) << told[0].GetString();
    EXPECT_EQ(CWnd::GetFocus(), dwell);
    CString dwellShown;
    dialog->GetDlgItemText(IDC_TFG_DWELL, dwellShown);
    EXPECT_EQ(dwellShown, "0.02");

    // A velocity target beyond the register's 32767 counts.
    TuningContext context;
    m_table.GetParameterValue(1, GPD_A2E_VEL_GAIN, context.velGain);
    dialog->SetDlgItemText(IDC_TFG_DURATION, "0.25");
    dialog->SetDlgItemText(IDC_TFG_DWELL, "0.5");
    dialog->SetDlgItemText(IDC_TFG_BASE, "0");
    dialog->SetDlgItemText(IDC_TFG_TARGET, "1e12");
    kvtest::Click(dialog->GetDlgItem(IDOK));
    EXPECT_TRUE(Logged(AfxTakeScriptedMessageLog(), "\"Target Velocity (rpm)\" must be in the range "));

    dialog->SetDlgItemText(IDC_TFG_TARGET, "0");
    kvtest::Click(dialog->GetDlgItem(IDC_TFG_SAMPLE));
    dialog->SetDlgItemText(IDC_TFG_STEPS, "40000");
    kvtest::Click(dialog->GetDlgItem(IDC_TFG_BIDIRECTIONAL));
    kvtest::Click(dialog->GetDlgItem(IDOK));
    EXPECT_TRUE(AfxTakeScriptedMessageLog().empty());
    ASSERT_TRUE(Until([&] { return window->GetFunctionGenDialog() == nullptr; }));
    EXPECT_TRUE(window->GetDlgItem(IDC_ST_START)->IsWindowEnabled());
    EXPECT_EQ(window->GetModes().m_settings.StepsPerTest, 32767);
    const CString ini = m_engine.m_app.m_iniPath.c_str();
    EXPECT_EQ(GetPrivateProfileInt("TUNING", "SR_Steps_Per_Test", 0, ini), 32767u);
    EXPECT_EQ(GetPrivateProfileInt("TUNING", "SR_Test_Direction", 5, ini), 0u);
    EXPECT_EQ(GetPrivateProfileInt("TUNING", "SR_Mode", 5, ini), 1u);
    char text[64] = {};
    GetPrivateProfileString("TUNING", "SR_Duration", "", text, sizeof text, ini);
    EXPECT_DOUBLE_EQ(std::atof(text), 0.25);
    GetPrivateProfileString("TUNING", "SR_Rise_Slew_Rate", "unwritten", text, sizeof text, ini);
    EXPECT_STREQ(text, "unwritten");
}

// The step's target is commanded in the drive's units: a value the drive holds to within 1 %
// is taken as held, one further is told like any field's and kept only at the next OK.
TEST_F(ServoTuningTest, TheFunctionGeneratorsTargetIsToldWhereTheDriveChangesIt)
{
    SetModel(1, demo_codes::MOD, 4);
    auto* window = OpenReady();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Until([&] { return window->GetModeWord() == 4; }));
    kvtest::Click(window->GetDlgItem(IDC_ST_SETUP_PARAMS));
    CQvxGuiTuneFunctionGenDlg* dialog = window->GetFunctionGenDialog();
    ASSERT_NE(dialog, nullptr);
    const struct {
        const char* typed;
        const char* told;  // nullptr: taken by the OK that typed it
        const char* shown;
        double kept;
    } cases[] = {
        {"1.5", "\"Target Position\" takes 1.5 as 2, the nearest value the drive holds.", "2", 0},
        {"1000.4", nullptr, "1000", 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        ASSERT_EQ(window->GetFunctionGenDialog(), dialog);
        window->GetModes().Mode(2).m_target = 0;
        dialog->SetDlgItemText(IDC_TFG_DURATION, "0.25");
        dialog->SetDlgItemText(IDC_TFG_DWELL, "0.5");
        dialog->SetDlgItemText(IDC_TFG_BASE, "0");
        dialog->SetDlgItemText(IDC_TFG_TARGET, c.typed);
        AfxTakeScriptedMessageLog();
        kvtest::Click(dialog->GetDlgItem(IDOK));
        const std::vector<CString> told = AfxTakeScriptedMessageLog();
        EXPECT_EQ(window->GetModes().Mode(2).m_target, c.kept);
        if (c.told) {
            EXPECT_TRUE(Logged(told, c.told));
            CString shown;
            dialog->GetDlgItemText(IDC_TFG_TARGET, shown);
            EXPECT_EQ(shown, c.shown);
        } else {
            EXPECT_TRUE(told.empty());
        }
    }
}

TEST_F(ServoTuningTest, GvsSendOnAnEnabledDriveDisablesItThenCompletes)
{
    SetModel(1, 210, 4000);
    SetModel(1, 7878, 32768);
    SetModel(1, 419, 0);
    SetModel(1, 7891, 5);
    auto* window = OpenReady();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Until([&] {
        LONG tach = 0;
        return window->GetDriveValue(7878, tach) && tach == 32768;
    }));
    Enable(window);
    kvtest::Click(window->GetDlgItem(IDC_ST_GVS));
    CCalculateGvsDlg* gvs = window->GetGvsDialog();
    ASSERT_NE(gvs, nullptr);
    EXPECT_FALSE(window->GetDlgItem(IDC_ST_GVS)->IsWindowEnabled());
    EXPECT_EQ(gvs->GetWorkingGvs(), 5);
    AfxTakeScriptedMessageLog();

    // 16 kHz servo frequency: 3000 rpm gives GVS 9, whose maximum is 3840 rpm.
    gvs->SetDlgItemText(IDC_GVS_VELOCITY, "3000");
    gvs->OnOK();
    EXPECT_EQ(gvs->GetWorkingGvs(), 9);
    EXPECT_TRUE(Logged(AfxTakeScriptedMessageLog(), "adjusted to 3840 in order to reflect the max velocity for a calculated GVS of 9."));
    AfxQueueScriptedAnswer(IDYES);  // disable the drive now
    AfxQueueScriptedAnswer(IDYES);  // the warning
    kvtest::Click(gvs->GetDlgItem(IDC_GVS_SEND));
    ASSERT_TRUE(Until([&] { return m_engine.Model(1, 7891) == 9; }));
    EXPECT_EQ(window->GetEnableBit(), 0);
    EXPECT_FALSE(gvs->IsSendPending());
    const auto log = AfxTakeScriptedMessageLog();
    EXPECT_TRUE(Logged(log, "Drive must be disabled before GVS can be set.  Disable drive now?"));
    EXPECT_TRUE(Logged(log, "Send GVS=9 value to the drive?"));

    // Sending again: unchanged.
    ClearWrites();
    kvtest::Click(gvs->GetDlgItem(IDC_GVS_SEND));
    EXPECT_TRUE(Logged(AfxTakeScriptedMessageLog(), "GVS value has not changed"));
    AfxPumpMessagesUntil([] { return false; }, 200);
    EXPECT_TRUE(Writes(1, 7891).empty());
    kvtest::Click(gvs->GetDlgItem(IDCANCEL));
    ASSERT_TRUE(Until([&] { return window->GetGvsDialog() == nullptr; }));
    EXPECT_TRUE(window->GetDlgItem(IDC_ST_GVS)->IsWindowEnabled());
}

TEST_F(ServoTuningTest, GvsSendOfAVelocityWithoutAScaleSaysTheRangeAndLimitsTheEdit)
{
    SetModel(1, 210, 4000);
    SetModel(1, 7878, 32768);
    SetModel(1, 419, 0);
    SetModel(1, 7891, 5);
    auto* window = OpenReady();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Until([&] {
        LONG tach = 0;
        return window->GetDriveValue(7878, tach) && tach == 32768;
    }));
    kvtest::Click(window->GetDlgItem(IDC_ST_GVS));
    CCalculateGvsDlg* gvs = window->GetGvsDialog();
    ASSERT_NE(gvs, nullptr);
    // 16 kHz servo frequency, 4000 counts, k = 1: GVS 12 allows 480 rpm, GVS 0 allows 1966080.
    // A text that is no number is refused as such and stays to be mended.
    const struct {
        const char* typed;
        const char* shown;
        const char* told;
    } cases[] = {{"0", "480",
                  "\"Max Scaled Velocity\" must be in the range 480 to 1966080.  Entered value has been automatically "
                  "adjusted to 480."},
                 {"-50", "480", "adjusted to 480."},
                 {"1.5", "480", "adjusted to 480."},
                 {"5000000", "1966080", "adjusted to 1966080."},
                 {"abc", "abc", "\"Max Scaled Velocity\" takes a number; \"abc\" is not one, and nothing was sent."},
                 {"nan", "nan", "\"Max Scaled Velocity\" takes a number; \"nan\" is not one"},
                 {"1,5", "1,5", "\"Max Scaled Velocity\" takes a number; \"1,5\" is not one"}};
    ClearWrites();
    for (const auto& c : cases) {
        AfxTakeScriptedMessageLog();
        gvs->SetDlgItemText(IDC_GVS_VELOCITY, c.typed);
        kvtest::Click(gvs->GetDlgItem(IDC_GVS_SEND));
        const auto told = AfxTakeScriptedMessageLog();
        EXPECT_TRUE(Logged(told, c.told)) << c.typed;
        EXPECT_EQ(told.size(), 1u) << "one answer, not two: " << c.typed;
        CString shown;
        gvs->GetDlgItemText(IDC_GVS_VELOCITY, shown);
        EXPECT_EQ(shown, c.shown) << c.typed;
    }
    AfxPumpMessagesUntil([] { return false; }, 200);
    EXPECT_TRUE(Writes(1, 7891).empty());

    // Without encoder counts there is no range: the message names what is missing.
    SetModel(1, 210, 0);
    ASSERT_TRUE(Until([&] {
        LONG counts = 1;
        return window->GetDriveValue(210, counts) && counts == 0;
    }));
    AfxTakeScriptedMessageLog();
    gvs->SetDlgItemText(IDC_GVS_VELOCITY, "3000");
    kvtest::Click(gvs->GetDlgItem(IDC_GVS_SEND));
    const auto log = AfxTakeScriptedMessageLog();
    EXPECT_TRUE(Logged(log, "lacks encoder counts.")) << (log.empty() ? CString() : log.back()).GetString();
    EXPECT_FALSE(Logged(log, "between"));
    EXPECT_TRUE(Writes(1, 7891).empty());
    AfxQueueScriptedAnswer(IDYES);
    kvtest::Click(gvs->GetDlgItem(IDCANCEL));
}

TEST_F(ServoTuningTest, TheLayoutKeepsTheStepSettings)
{
    auto* window = OpenReady();
    ASSERT_NE(window, nullptr);
    window->GetModes().Mode(1).m_base = 12.5;
    window->GetModes().m_settings = TuningStepSettings{0.3, 0.2, 4, -1, 1};
    const CString path = m_engine.m_home.File("tuning.lay").c_str();
    ASSERT_EQ(m_frame.m_list.SaveLayout(path, 0, 0), 1);
    m_frame.DestroyAllWindows();
    ASSERT_TRUE(Until([&] { return m_frame.m_list.IsEmpty(); }));
    ASSERT_EQ(m_frame.m_list.LoadLayout(path), 1);
    ASSERT_FALSE(m_frame.m_list.IsEmpty());
    auto* restored = static_cast<CQvxGuiSetupServoTuningDlg*>(m_frame.m_list.GetHead());
    ASSERT_TRUE(Until([&] { return restored->GetGenerator() != nullptr; }));
    EXPECT_DOUBLE_EQ(restored->GetModes().Mode(1).m_base, 12.5);
    const TuningStepSettings& settings = restored->GetModes().m_settings;
    EXPECT_DOUBLE_EQ(settings.Duration, 0.3);
    EXPECT_DOUBLE_EQ(settings.Dwell, 0.2);
    EXPECT_EQ(settings.StepsPerTest, 4);
    EXPECT_EQ(settings.Direction, -1);
    EXPECT_EQ(settings.TestMode, 1);
}
