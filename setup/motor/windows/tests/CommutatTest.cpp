#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "DialogReadings.h"
#include "comm/trace/CommManagerTraceClient.h"
#include "database/QvxDatabase.h"
#include "database/QvxDatabaseRecordset.h"
#include "framework/tests/DriveWindowDemoTest.h"
#include "framework/tests/FakeGuiAppServices.h"
#include "platform/ui/Edit.h"
#include "platform/ui/UserInput.h"
#include "setup/motor/windows/CommutationWindowClasses.h"
#include "setup/motor/windows/QvxGuiCommutat.h"
#include "testing/TypingOver.h"
#include "testing/WindowShot.h"

namespace {

const char* const kMotors =
    "<tabledef>\n"
    "<fieldname=\"ID\", type=AUTOINCID>\n"
    "<fieldname=\"PartNum\", type=STRING>\n"
    "<fieldname=\"MotorType\", type=STRING>\n"
    "<fieldname=\"LinOrRot\", type=STRING>\n"
    "<fieldname=\"NumPoles\", type=NUMERIC, decdigits=0>\n"
    "<fieldname=\"LinesPerRev\", type=NUMERIC, decdigits=0>\n"
    "</tabledef>\n"
    "{\"1\", \"BR-6\", \"Brush\", \"Rotary\", \"6\", \"2000\"}\n"
    "{\"2\", \"BL-4\", \"Brushless\", \"Rotary\", \"4\", \"500\"}\n";

enum Code : WORD {
    MC = 419, MP = 432, FR = 210, CCR = 3186, CCC = 3171, CES = 3251, CIM = 3373, CCM = 3181, FT = 212,
    ETF = 5766, FER = 6322, CPL = 3596, GVS = 7891, CTT = 3732, CIR = 3378, FHR = 6418, PGAIN = 3591,
    CII = 3369, CIF = 3366, SSA = 20065,
};

}  // namespace

// The Kreln drive (address 1) holds a rotary motor of 8 poles and 1000 lines,
// Hall initialisation with Hall Edge correction, tach feedback, encoder reversed.
class CommutatWindowTest : public DriveWindowDemoTest, protected MotorDialogReadings {
protected:
    void PrepareDrives() override
    {
        SetServoFrequency(kKreln);
        const std::pair<WORD, LONG> seeds[] = {
            {MC, 0},   {MP, 8},    {FR, 1000}, {CCR, 1000}, {CCC, 1},  {CIM, 3},     {CCM, 1},
            {FT, 0},   {ETF, 1},   {FER, 1},   {CPL, 100},  {GVS, 5},  {CTT, 125},   {CIR, 1000},
            {FHR, 0},  {CII, 1000}, {CIF, 4000}, {SSA, 0},
        };
        for (const auto& [code, value] : seeds)
            SetRegister(kKreln, code, value);
        // Hardware flags: two-phase allowed (bit 3), no resolver.
        SetIndexed(kKreln, demo_codes::MDL, demo_codes::MDI, 14, 0x8);
    }
    void RegisterWindows(CGuiUpdateDlgIdMap& registry) override { RegisterCommutationWindows(registry); }
    void SetUp() override
    {
        DriveWindowDemoTest::SetUp();
        m_comm.AddClient(&m_trace);
    }
    void TearDown() override
    {
        m_comm.RemoveClient(&m_trace);
        DriveWindowDemoTest::TearDown();
    }

    CQvxGuiCommutat* Open()
    {
        AfxWriteProfileInt("GENERAL", "DFLTDRV", kKreln);
        auto* dlg = dynamic_cast<CQvxGuiCommutat*>(m_frame.m_registry.CreateGui("COMMUTATION", nullptr, 1));
        if (dlg) {
            EXPECT_TRUE(Wait([&] { return dlg->GetDrive() == kKreln && dlg->AreStagesDone(); }));
            EXPECT_TRUE(Wait([&] { return Text(dlg, IDC_COMMUTAT_ROLLOVER) == "1000"; })) << Text(dlg, IDC_COMMUTAT_ROLLOVER).GetString();
            EXPECT_TRUE(Wait([&] { return Text(dlg, IDC_COMMUTAT_RAMP_TIME) != "Waiting..."; }));
        }
        return dlg;
    }
    // Codes written to the drive since the last call, in the order they went out.
    std::vector<WORD> Writes()
    {
        CAmpMsg message;
        DWORD tag = 0;
        while (m_trace.GetNextItem(message, tag))
            if (tag == 1 && message.m_width > 0 && message.m_address == kKreln) {
                m_written.push_back(message.m_code);
            }
        return m_written;
    }
    // Send pressed with the writes and boxes before it forgotten: true once the last
    // setting (CCM) went out, with the boxes it raised.
    bool SendAndTakeBoxes(CWnd* dlg, std::vector<CString>& boxes)
    {
        Writes();
        m_written.clear();
        Boxes();
        kvtest::Click(dlg->GetDlgItem(IDC_COMMUTAT_SEND));
        const bool sent = Wait([&] {
            const std::vector<WORD> w = Writes();
            return std::find(w.begin(), w.end(), CCM) != w.end();
        });
        boxes = Boxes();
        return sent;
    }
    static void Enter(CWnd* dlg, int id, const char* text)
    {
        CWnd* edit = dlg->GetDlgItem(id);
        // A window not yet active takes no focus, so the move below would commit nothing.
        dlg->SetForegroundWindow();
        edit->SetFocus();
        EXPECT_TRUE(Wait([&] { return CWnd::GetFocus() == edit; })) << "the window never took the focus";
        edit->SetWindowText("");
        kvtest::TypeText(edit, text);
        dlg->GetDlgItem(IDC_COMMUTAT_SEND)->SetFocus();
    }

    CCommManagerTraceClient m_trace;
    std::vector<WORD> m_written;
};

TEST_F(CommutatWindowTest, ShowsTheDriveAndSendsTheValuesThenTheSettingsInOrder)
{
    CQvxGuiCommutat* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    // Both columns: 8 poles, 1000 lines: 1000 counts, one cycle, scaling 4294967.
    for (int id : {IDC_COMMUTAT_POLES, IDC_COMMUTAT_POLES_DRIVE})
        EXPECT_TRUE(Wait([&] { return Text(dlg, id) == "8"; })) << id;
    EXPECT_EQ(Text(dlg, IDC_COMMUTAT_LINES_DRIVE), "1000");
    EXPECT_EQ(Text(dlg, IDC_COMMUTAT_COUNTS_PER_CYCLE), "1000.00");
    EXPECT_EQ(Text(dlg, IDC_COMMUTAT_SCALING), "4294967");
    EXPECT_EQ(Text(dlg, IDC_COMMUTAT_CYCLES), "1");
    EXPECT_EQ(Text(dlg, IDC_COMMUTAT_TIMER_TICKS_DRIVE), "1.28");
    EXPECT_TRUE(Checked(dlg, IDC_COMMUTAT_ROTARY) && Checked(dlg, IDC_COMMUTAT_ROTARY_DRIVE));
    EXPECT_TRUE(Checked(dlg, IDC_COMMUTAT_INIT_HALL) && Checked(dlg, IDC_COMMUTAT_INIT_HALL_DRIVE));
    EXPECT_TRUE(Checked(dlg, IDC_COMMUTAT_CORR_HALL_EDGE) && Checked(dlg, IDC_COMMUTAT_FB_TACH));
    EXPECT_TRUE(Checked(dlg, IDC_COMMUTAT_ENCODER_REVERSE));
    EXPECT_EQ(dlg->GetPendingChangesState(0), 2);
    Screenshot(dlg, "commutat_rotary");

    // The user picks a trapezoidal waveform and changes a gain; nothing is written yet.
    kvtest::Click(dlg->GetDlgItem(IDC_COMMUTAT_WAVE_TRAP));
    EXPECT_TRUE(Checked(dlg, IDC_COMMUTAT_WAVE_TRAP) && !Checked(dlg, IDC_COMMUTAT_WAVE_SINE));
    EXPECT_TRUE(Checked(dlg, IDC_COMMUTAT_WAVE_SINE_DRIVE));
    // Smart commutation opens its gains to entry.
    EXPECT_FALSE(Enabled(dlg, IDC_COMMUTAT_PROP_GAIN));
    kvtest::Click(dlg->GetDlgItem(IDC_COMMUTAT_INIT_SMART));
    EXPECT_TRUE(Checked(dlg, IDC_COMMUTAT_INIT_SMART) && !Checked(dlg, IDC_COMMUTAT_INIT_HALL));
    EXPECT_TRUE(Enabled(dlg, IDC_COMMUTAT_PROP_GAIN));
    Enter(dlg, IDC_COMMUTAT_PROP_GAIN, "1500");
    Enter(dlg, IDC_COMMUTAT_POLES, "6");
    EXPECT_EQ(dlg->GetPendingChangesState(0), 1);

    std::vector<CString> boxes;
    ASSERT_TRUE(SendAndTakeBoxes(dlg, boxes));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_GE(boxes[0].Find("Press OK to send the following values to the drive:"), 0);
    EXPECT_GE(boxes[0].Find("Proportional Gain = 1500"), 0) << boxes[0].GetString();
    // The choices the send writes after the fields are listed too, as picked.
    for (const char* choice : {"Commutation Initialization = Smart Comm\r\n", "Waveform = Trapezoidal\r\n",
                               "Correction Method = Hall Edge\r\n", "Feedback = Tach\r\n", "Motor = Rotary\r\n"})
        EXPECT_GE(boxes[0].Find(choice), 0) << choice << " in " << boxes[0].GetString();
    // An unchanged phase lead is listed and goes back as the drive holds it.
    EXPECT_GE(boxes[0].Find("Phase Lead = "), 0) << boxes[0].GetString();

    const std::vector<WORD> w = Writes();
    for (WORD code : {MP, FR, CES, PGAIN, CCR, CCC, CPL})
        EXPECT_NE(std::find(w.begin(), w.end(), code), w.end()) << code;
    const std::vector<WORD> settings = {FER, CIM, FT, ETF, MC, CCM};
    const auto first = std::find(w.begin(), w.end(), FER);
    ASSERT_NE(first, w.end());
    EXPECT_EQ(std::vector<WORD>(first, w.end()), settings);
    // Every value of the group went out before the settings.
    for (auto it = w.begin(); it != first; ++it)
        EXPECT_EQ(std::find(settings.begin(), settings.end(), *it), settings.end()) << *it;
    // Unchanged settings go back as the drive had them, not as zeros.
    EXPECT_TRUE(Wait([&] { return Register(kKreln, FT) == 1 && Register(kKreln, PGAIN) == 1500; }));
    EXPECT_EQ(Register(kKreln, FER), 1);
    EXPECT_EQ(Register(kKreln, ETF), 1);
    EXPECT_EQ(Register(kKreln, CIM), 1);
    EXPECT_EQ(Register(kKreln, CTT), 125) << "a shown timer tick sent back unchanged";
    EXPECT_EQ(Register(kKreln, CIR), 1000) << "a shown ramp sent back unchanged";
    EXPECT_EQ(Register(kKreln, CPL), 100) << "a shown phase lead sent back unchanged";
    EXPECT_EQ(Register(kKreln, CES), 1073742);
    EXPECT_EQ(Register(kKreln, MP), 6);
    EXPECT_EQ(Register(kKreln, CCR), 4000);
    EXPECT_EQ(Register(kKreln, CCC), 3);
    // Both columns follow the drive after the send.
    EXPECT_TRUE(Wait([&] { return Text(dlg, IDC_COMMUTAT_POLES_DRIVE) == "6"; }));
    EXPECT_TRUE(Wait([&] { return Text(dlg, IDC_COMMUTAT_ROLLOVER_DRIVE) == "4000"; }));
    EXPECT_TRUE(Wait([&] { return dlg->GetPendingChangesState(0) == 2; }));
}

// The confirmation list names every register the Send writes, the phase lead
// too: the lead shown is kept when the encoder lines change, and the drive gets
// it converted with the working lines, as it gets one the user typed.
TEST_F(CommutatWindowTest, TheListNamesThePhaseLeadTheSendWrites)
{
    CQvxGuiCommutat* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(Wait([&] { return Text(dlg, IDC_COMMUTAT_PHASE_LEAD) == "0.004"; }));
    const struct {
        const char* name;
        int field;
        const char* typed;
        const char* shown;
        LONG cpl;
    } cases[] = {
        {"lines changed", IDC_COMMUTAT_LINES, "2000", "0.004", 56},
        {"phase lead typed", IDC_COMMUTAT_PHASE_LEAD, "0.5", "0.500", 6991},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A send has the window read its factors again; a lead typed before they are back
        // would wait for the next Send to be taken.
        ASSERT_TRUE(Wait([&] { return dlg->AreStagesDone() && dlg->GetPendingChangesState(0) == 2; }));
        Enter(dlg, c.field, c.typed);
        Settle();
        // On a loaded machine the entry's conversion may still wait for the drive's factors.
        EXPECT_TRUE(Wait([&] { return Text(dlg, IDC_COMMUTAT_PHASE_LEAD) == c.shown; }))
            << Text(dlg, IDC_COMMUTAT_PHASE_LEAD).GetString();
        const CString shown = Text(dlg, IDC_COMMUTAT_PHASE_LEAD);
        std::vector<CString> boxes;
        ASSERT_TRUE(SendAndTakeBoxes(dlg, boxes));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_GE(boxes[0].Find("Phase Lead = " + shown + "\r\n"), 0) << boxes[0].GetString();
        const std::vector<WORD> w = Writes();
        EXPECT_EQ(std::count(w.begin(), w.end(), CPL), 1);
        EXPECT_TRUE(Wait([&] { return Register(kKreln, CPL) == c.cpl; })) << Register(kKreln, CPL);
        EXPECT_TRUE(Wait([&] { return Text(dlg, IDC_COMMUTAT_PHASE_LEAD_DRIVE) == shown; }))
            << "the drive holds the phase lead listed: " << Text(dlg, IDC_COMMUTAT_PHASE_LEAD_DRIVE).GetString();
    }
}

TEST_F(CommutatWindowTest, AnEnabledDriveOrAFlatRampRefusesEverySend)
{
    CQvxGuiCommutat* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    SetRegister(kKreln, SSA, 0x100);
    ASSERT_TRUE(Wait([&] { return dlg->GetEnableBit() != 0; }));
    Writes();
    m_written.clear();
    Boxes();
    CString reply;
    kvtest::Click(dlg->GetDlgItem(IDC_COMMUTAT_SEND));
    ASSERT_EQ(dlg->ExecuteCommand("SENDTOAMP(-1)", reply), 1);
    kvtest::Click(dlg->GetDlgItem(IDC_COMMUTAT_ENCODER_REVERSE));
    Settle();
    const std::vector<CString> boxes = Boxes();
    EXPECT_EQ(std::count_if(boxes.begin(), boxes.end(),
                            [](const CString& b) {
                                return b.Find("Motor is Enabled.\nCommutation values not sent to drive.") >= 0;
                            }),
              3);
    EXPECT_TRUE(Checked(dlg, IDC_COMMUTAT_ENCODER_REVERSE));
    EXPECT_TRUE(Writes().empty());
    EXPECT_EQ(Register(kKreln, FER), 1);

    // Disabled again, the immediate write goes through.
    SetRegister(kKreln, SSA, 0);
    ASSERT_TRUE(Wait([&] { return dlg->GetEnableBit() == 0; }));
    kvtest::Click(dlg->GetDlgItem(IDC_COMMUTAT_ENCODER_REVERSE));
    EXPECT_TRUE(Wait([&] { return Register(kKreln, FER) == 0; }));
    EXPECT_FALSE(Checked(dlg, IDC_COMMUTAT_ENCODER_REVERSE));

    // Final current not above the initial one: nothing is sent. The currents are typed
    // where a user can type them, under smart commutation.
    kvtest::Click(dlg->GetDlgItem(IDC_COMMUTAT_INIT_SMART));
    ASSERT_TRUE(Enabled(dlg, IDC_COMMUTAT_FINAL_CURRENT));
    Enter(dlg, IDC_COMMUTAT_FINAL_CURRENT, Text(dlg, IDC_COMMUTAT_INITIAL_CURRENT));
    Writes();
    m_written.clear();
    Boxes();
    kvtest::Click(dlg->GetDlgItem(IDC_COMMUTAT_SEND));
    ASSERT_EQ(dlg->ExecuteCommand("SENDTOAMP(-1)", reply), 1);
    Settle();
    const std::vector<CString> flat = Boxes();
    EXPECT_EQ(std::count_if(flat.begin(), flat.end(),
                            [](const CString& b) { return b.Find("Final Current must be greater than Initial Current") >= 0; }),
              2);
    EXPECT_TRUE(Writes().empty());
}

// Timer ticks and ramp times read 5 ms past their steps; an entry loses the
// 5 ms again, so a value shown and sent back keeps the register it came from.
TEST_F(CommutatWindowTest, TimerTicksAndRampTimeShowTheirStepsAndFiveMilliseconds)
{
    SetRegister(kKreln, CTT, 100);
    CQvxGuiCommutat* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    for (int id : {IDC_COMMUTAT_TIMER_TICKS, IDC_COMMUTAT_TIMER_TICKS_DRIVE})
        EXPECT_TRUE(Wait([&] { return Text(dlg, id) == "1.03"; })) << id << " " << Text(dlg, id).GetString();
    const CString ramp = Text(dlg, IDC_COMMUTAT_RAMP_TIME);
    EXPECT_EQ(ramp, "120.005");  // 1000 steps of 120 ms
    EXPECT_EQ(Text(dlg, IDC_COMMUTAT_RAMP_TIME_DRIVE), ramp);

    kvtest::Click(dlg->GetDlgItem(IDC_COMMUTAT_INIT_SMART));
    const struct {
        const char* ticks;
        LONG ctt;
        bool outOfRange;
    } cases[] = {{"1.03", 100, false}, {"0.52", 50, false}, {"-1.02", -100, false}, {"400", 32714, true}};
    for (const auto& c : cases) {
        Boxes();
        Enter(dlg, IDC_COMMUTAT_TIMER_TICKS, c.ticks);
        EXPECT_EQ(Shown(Boxes(), "\"Timer Ticks\" must be in the range -335.00 to 335.00"), c.outOfRange) << c.ticks;
        Enter(dlg, IDC_COMMUTAT_RAMP_TIME, ramp);
        // Until the drive has answered the reads of the last send, a send is refused: pressed again, as a user would.
        EXPECT_TRUE(Wait([&] {
            kvtest::Click(dlg->GetDlgItem(IDC_COMMUTAT_SEND));
            return !Shown(Boxes(), "Please try again");
        })) << c.ticks;
        EXPECT_TRUE(Wait([&] { return Register(kKreln, CTT) == c.ctt; })) << c.ticks << " " << Register(kKreln, CTT);
        EXPECT_EQ(Register(kKreln, CIR), 1000) << c.ticks;
    }
}

TEST_F(CommutatWindowTest, PolesAndLinesEntries)
{
    CQvxGuiCommutat* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    const struct {
        const char* poles;
        const char* shown;
        const char* rollover;
    } cases[] = {
        {"9", "8", "1000"},   // odd counts lose one
        {"6", "6", "4000"},   // pairs 3 share nothing with 4000 counts
        {"120", "98", "4000"},   // more than the motor takes: held to what it takes, with the range message
        {"1", "2", "4000"},      // below the limit: clamped, with the range message
    };
    for (const auto& c : cases) {
        Enter(dlg, IDC_COMMUTAT_POLES, c.poles);
        EXPECT_TRUE(Wait([&] { return Text(dlg, IDC_COMMUTAT_ROLLOVER) == c.rollover; }))
            << c.poles << " " << Text(dlg, IDC_COMMUTAT_ROLLOVER).GetString();
        EXPECT_EQ(Text(dlg, IDC_COMMUTAT_POLES), c.shown) << c.poles;
    }
    EXPECT_TRUE(Shown(Boxes(), "Number of Poles"));
    EXPECT_TRUE(Wait([&] { return Text(dlg, IDC_COMMUTAT_CYCLES) == "1"; }));
    Enter(dlg, IDC_COMMUTAT_LINES, "2000");
    EXPECT_TRUE(Wait([&] { return Text(dlg, IDC_COMMUTAT_ROLLOVER) == "8000"; }));
    // The drive column keeps what the drive holds.
    EXPECT_EQ(Text(dlg, IDC_COMMUTAT_ROLLOVER_DRIVE), "1000");
    EXPECT_EQ(Text(dlg, IDC_COMMUTAT_POLES_DRIVE), "8");
}

TEST_F(CommutatWindowTest, KindRadiosWaitASecondThenAMotorPickApplies)
{
    CQvxDatabase db;
    m_home.Write("QvxMotorDB.txt", kMotors);
    CString error;
    ASSERT_TRUE(db.LoadTable(m_home.File("QvxMotorDB.txt").c_str(), &error)) << error.GetString();
    ASSERT_TRUE(db.OpenRecordset("MotorByPartNum", "QvxMotorDB", "PartNum", "", "", 0));
    FakeGuiAppServices services;
    services.m_database = &db;
    m_app.m_seconds = 100.0;

    CQvxGuiCommutat* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    Settle();
    EXPECT_FALSE(Enabled(dlg, IDC_COMMUTAT_LINEAR));
    EXPECT_FALSE(Enabled(dlg, IDC_COMMUTAT_ROTARY));
    CQvxDatabaseRecordset* rs = db.FindRecordset("MotorByPartNum");
    ASSERT_TRUE(rs->FindFirst("PartNum", "BR-6"));
    Settle();
    // Within the first second the pick waits.
    EXPECT_TRUE(Checked(dlg, IDC_COMMUTAT_INIT_HALL));
    EXPECT_EQ(Text(dlg, IDC_COMMUTAT_ROLLOVER), "1000");

    m_app.m_seconds = 101.5;
    EXPECT_TRUE(Wait([&] { return Enabled(dlg, IDC_COMMUTAT_LINEAR) && Enabled(dlg, IDC_COMMUTAT_ROTARY); }));
    EXPECT_TRUE(Wait([&] { return Checked(dlg, IDC_COMMUTAT_INIT_BRUSH); }));
    EXPECT_FALSE(Checked(dlg, IDC_COMMUTAT_INIT_HALL));
    EXPECT_FALSE(Enabled(dlg, IDC_COMMUTAT_ENABLE_AUTOPHASE));
    EXPECT_TRUE(Wait([&] { return Text(dlg, IDC_COMMUTAT_ROLLOVER) == "8000"; }))
        << Text(dlg, IDC_COMMUTAT_ROLLOVER).GetString();
    EXPECT_EQ(Text(dlg, IDC_COMMUTAT_POLES), "6");
    EXPECT_EQ(Text(dlg, IDC_COMMUTAT_LINES), "2000");
    EXPECT_EQ(Text(dlg, IDC_COMMUTAT_CYCLES), "3");
    EXPECT_EQ(dlg->GetPendingChangesState(0), 1);

    ASSERT_TRUE(rs->FindFirst("PartNum", "BL-4"));
    EXPECT_TRUE(Wait([&] { return Checked(dlg, IDC_COMMUTAT_INIT_HALL) && !Checked(dlg, IDC_COMMUTAT_INIT_BRUSH); }));
    EXPECT_TRUE(Enabled(dlg, IDC_COMMUTAT_ENABLE_AUTOPHASE));
    EXPECT_TRUE(Wait([&] { return Text(dlg, IDC_COMMUTAT_ROLLOVER) == "1000"; }));

    // Linear and back: the rotary values come back.
    kvtest::Click(dlg->GetDlgItem(IDC_COMMUTAT_LINEAR));
    EXPECT_TRUE(Checked(dlg, IDC_COMMUTAT_LINEAR) && !Checked(dlg, IDC_COMMUTAT_ROTARY));
    EXPECT_TRUE(Checked(dlg, IDC_COMMUTAT_ROTARY_DRIVE));
    EXPECT_EQ(Text(dlg, IDC_COMMUTAT_LINES_LABEL), "Resolution (um):");
    EXPECT_TRUE(Wait([&] { return Text(dlg, IDC_COMMUTAT_ROLLOVER) == "10000"; }))
        << Text(dlg, IDC_COMMUTAT_ROLLOVER).GetString();
    Screenshot(dlg, "commutat_linear");
    kvtest::Click(dlg->GetDlgItem(IDC_COMMUTAT_ROTARY));
    EXPECT_EQ(Text(dlg, IDC_COMMUTAT_LINES_LABEL), "Lines per Revolution:");
    EXPECT_TRUE(Wait([&] { return Text(dlg, IDC_COMMUTAT_ROLLOVER) == "1000"; }));
}

TEST_F(CommutatWindowTest, ReverseRotationNeedsCurrentModeAndAutoPhasingNeedsHallEdge)
{
    CQvxGuiCommutat* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    kvtest::Click(dlg->GetDlgItem(IDC_COMMUTAT_ENABLE_AUTOPHASE));
    ASSERT_TRUE(Checked(dlg, IDC_COMMUTAT_ENABLE_AUTOPHASE));
    ASSERT_TRUE(Enabled(dlg, IDC_COMMUTAT_REVERSE_ROTATION));
    // Velocity mode: the warning answers by itself in a script.
    SetRegister(kKreln, kModeWordCode, 2);
    ASSERT_TRUE(Wait([&] { return dlg->GetModeWord() == 2; }));
    Boxes();
    kvtest::Click(dlg->GetDlgItem(IDC_COMMUTAT_REVERSE_ROTATION));
    Settle();
    EXPECT_TRUE(Shown(Boxes(), "Warning: Please switch the drive to Current Mode before changing this setting."));
    EXPECT_FALSE(Checked(dlg, IDC_COMMUTAT_REVERSE_ROTATION));
    EXPECT_EQ(Register(kKreln, FHR), 0);

    SetRegister(kKreln, kModeWordCode, 0);
    ASSERT_TRUE(Wait([&] { return dlg->GetModeWord() == 0; }));
    kvtest::Click(dlg->GetDlgItem(IDC_COMMUTAT_REVERSE_ROTATION));
    EXPECT_TRUE(Wait([&] { return Register(kKreln, FHR) == -1; }));
    EXPECT_TRUE(Checked(dlg, IDC_COMMUTAT_REVERSE_ROTATION));

    // A disabled drive cannot auto-phase; reverse rotation is taken back first.
    Boxes();
    ASSERT_TRUE(Checked(dlg, IDC_COMMUTAT_ENABLE_AUTOPHASE));
    ASSERT_TRUE(Enabled(dlg, IDC_COMMUTAT_EXECUTE_AUTOPHASE));
    kvtest::Click(dlg->GetDlgItem(IDC_COMMUTAT_EXECUTE_AUTOPHASE));
    EXPECT_TRUE(Wait([&] { return Register(kKreln, FHR) == 0; }));
    Settle();
    const std::vector<CString> boxes = Boxes();
    EXPECT_TRUE(Shown(boxes, "Drive must be enabled to execute auto-phasing!"));
    EXPECT_FALSE(Checked(dlg, IDC_COMMUTAT_REVERSE_ROTATION));
}

// A slip in a count is refused once, by the field, not again by the window taking the count in;
// a click on Send after it tells it once more, and writes nothing.
TEST_F(CommutatWindowTest, ASlipInACountIsRefusedOnce)
{
    CQvxGuiCommutat* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    const auto refusals = [](const std::vector<CString>& boxes) {
        return std::count_if(boxes.begin(), boxes.end(), [](const CString& b) { return b.Find("\"2x\" is not one") >= 0; });
    };
    for (const auto& [id, good] : {std::pair{IDC_COMMUTAT_POLES, "8"}, std::pair{IDC_COMMUTAT_LINES, "2000"}}) {
        Boxes();
        Enter(dlg, id, "2x");
        Settle();
        EXPECT_EQ(refusals(Boxes()), 1) << id;
        Writes();
        m_written.clear();
        kvtest::Click(dlg->GetDlgItem(IDC_COMMUTAT_SEND));
        Settle();
        const std::vector<CString> boxes = Boxes();
        EXPECT_EQ(refusals(boxes), 1) << id;
        EXPECT_FALSE(Shown(boxes, "Press OK to send")) << id;
        EXPECT_TRUE(Writes().empty()) << id;
        EXPECT_EQ(CWnd::GetFocus(), dlg->GetDlgItem(id)) << id;
        Enter(dlg, id, good);
        Settle();
    }
}

// After a box at entry the focus is back in the field the box is about with its text chosen:
// the next key replaces that entry, never the field Tab moved on to, nor a field taken again
// because of it (two lines hold the phase lead to a narrower range, told in a box of its own).
TEST_F(CommutatWindowTest, AfterABoxAtEntryTheNextKeyGoesIntoTheFieldTheBoxIsAbout)
{
    CQvxGuiCommutat* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    Settle();
    const int fields[] = {IDC_COMMUTAT_POLES, IDC_COMMUTAT_LINES, IDC_COMMUTAT_COUNTS_PER_CYCLE, IDC_COMMUTAT_SCALING};
    const struct {
        int id;
        const char* typed;
        const char* told;
        const char* alsoTold;
    } cases[] = {
        {IDC_COMMUTAT_POLES, "1500", "\"Number of Poles\" must be in the range 2 to 98.", nullptr},
        {IDC_COMMUTAT_LINES, "1.5", "\"Lines per Revolution\" must be in the range 2 to 999999.",
         "cannot be held with this \"Lines per Revolution\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        auto* field = static_cast<CEdit*>(dlg->GetDlgItem(c.id));
        Boxes();
        kvtest::TypeOverAndPress(field, c.typed, VK_TAB);
        const std::vector<CString> boxes = Boxes();
        EXPECT_TRUE(Shown(boxes, c.told));
        if (c.alsoTold) {
            EXPECT_TRUE(Shown(boxes, c.alsoTold));
        }
        EXPECT_TRUE(Wait([&] { return kvtest::HasFocusWithTextChosen(field); }));
        Settle();
        std::vector<CString> before;
        for (int id : fields)
            before.push_back(id == c.id ? CString("9") : Text(dlg, id));
        kvtest::TypeText(CWnd::GetFocus(), "9");
        for (size_t i = 0; i < std::size(fields); ++i)
            EXPECT_EQ(Text(dlg, fields[i]), before[i]) << fields[i];
        Enter(dlg, c.id, c.id == IDC_COMMUTAT_POLES ? "8" : "1000");
        Settle();
    }
}

// An entry past what the drive takes is told at entry, naming the field and its range, and the
// field shows what is kept: the send's question lists it and the drive gets it, never a count
// the field showed and the send left out.
TEST_F(CommutatWindowTest, AnEntryPastWhatTheDriveTakesIsToldAtEntryAndWrittenAsTheQuestionListsIt)
{
    CQvxGuiCommutat* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(Wait([&] { return Text(dlg, IDC_COMMUTAT_PHASE_LEAD) != "" && Text(dlg, IDC_COMMUTAT_PHASE_LEAD) != "Waiting..."; }));
    Settle();
    // With 1000 lines and this drive's gain scale, CPL's 16 bits end at a lead of 1.171.
    const struct {
        int id;
        const char* typed;
        const char* kept;
        const char* told;
    } cases[] = {
        {IDC_COMMUTAT_POLES, "1500", "98", "\"Number of Poles\" must be in the range 2 to 98."},
        {IDC_COMMUTAT_POLES, "1,500", "98", "range 2 to 98"},
        {IDC_COMMUTAT_POLES, "1e3", "98", "range 2 to 98"},
        {IDC_COMMUTAT_POLES, "100", "98", "range 2 to 98"},
        {IDC_COMMUTAT_POLES, "123456789012345678901234567890", "98", "range 2 to 98"},
        {IDC_COMMUTAT_POLES, "9", "8", "\"Number of Poles\" takes 9 as 8"},
        {IDC_COMMUTAT_PHASE_LEAD, "20", "1.171", "\"Phase Lead\" must be in the range -1.171 to 1.171."},
        {IDC_COMMUTAT_PHASE_LEAD, "-2", "-1.171", "adjusted to -1.171"},
    };
    for (const auto& c : cases) {
        Boxes();
        Enter(dlg, c.id, c.typed);
        Settle();
        const std::vector<CString> boxes = Boxes();
        ASSERT_EQ(boxes.size(), 1u) << c.typed;
        EXPECT_GE(boxes[0].Find(c.told), 0) << c.typed << ": " << boxes[0].GetString();
        EXPECT_EQ(Text(dlg, c.id), c.kept) << c.typed;
    }
    Enter(dlg, IDC_COMMUTAT_POLES, "1500");
    Enter(dlg, IDC_COMMUTAT_PHASE_LEAD, "20");
    Settle();
    std::vector<CString> boxes;
    ASSERT_TRUE(SendAndTakeBoxes(dlg, boxes));
    ASSERT_FALSE(boxes.empty());
    const CString question = boxes.back();
    EXPECT_GE(question.Find("Number of Poles = 98"), 0) << question.GetString();
    EXPECT_GE(question.Find("Phase Lead = 1.171"), 0) << question.GetString();
    EXPECT_TRUE(Wait([&] { return Register(kKreln, MP) == 98; })) << Register(kKreln, MP);
    // What the drive now holds reads back as the lead the question listed.
    EXPECT_TRUE(Wait([&] { return Text(dlg, IDC_COMMUTAT_PHASE_LEAD_DRIVE) == "1.171"; }))
        << Text(dlg, IDC_COMMUTAT_PHASE_LEAD_DRIVE).GetString() << " CPL " << Register(kKreln, CPL);
}

// Lines out of the range the window takes are held to it with the range in the field's own
// format, and the field shows the count kept, not the one before; held to the top, no pole
// count makes a rollover CCR holds, and the field keeps what it had. (No phase lead: a lead
// the fewer lines cannot hold would be told too.)
TEST_F(CommutatWindowTest, LinesOutOfRangeShowTheCountKept)
{
    SetRegister(kKreln, CPL, 0);
    CQvxGuiCommutat* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    const struct {
        const char* typed;
        const char* kept;
        const char* told;
    } cases[] = {
        {"-12,345.6", "2", "\"Lines per Revolution\" must be in the range 2 to 999999."},
        {"123456789012345678901234567890", "2", "\"Lines per Revolution\" keeps 2: with \"Number of Poles\" 8 and "
                                                "\"Lines per Revolution\" 999999, \"CCR\" would be 999999"},
    };
    for (const auto& c : cases) {
        Boxes();
        Enter(dlg, IDC_COMMUTAT_LINES, c.typed);
        Settle();
        const std::vector<CString> boxes = Boxes();
        ASSERT_EQ(boxes.size(), 1u) << c.typed;
        EXPECT_GE(boxes[0].Find(c.told), 0) << boxes[0].GetString();
        EXPECT_EQ(Text(dlg, IDC_COMMUTAT_LINES), c.kept) << c.typed;
    }
}

// A ramp typed in seconds is taken as the whole steps of CIR nearest it, and that ramp is the
// one the question lists and the drive gets; one past what CIR holds is told at entry in the
// field's own format, and the send asks nothing more. With these currents a step is 120 ms.
TEST_F(CommutatWindowTest, TheRampTheQuestionListsIsTheRampWritten)
{
    CQvxGuiCommutat* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    kvtest::Click(dlg->GetDlgItem(IDC_COMMUTAT_INIT_SMART));
    const struct {
        const char* typed;
        const char* kept;
        LONG cir;
        const char* told;  // at entry; nullptr: a rounding, told or not by how far it moved
    } cases[] = {
        {"10", "9.965", 83, nullptr},
        {"100", "99.965", 833, nullptr},
        {"0.5", "0.485", 4, nullptr},
        {"1e9", "3932.045", 32767,
         "\"Ramping Time\" must be in the range 0.005 to 3932.045.  Entered value has been automatically adjusted to "
         "3932.045."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Boxes();
        Enter(dlg, IDC_COMMUTAT_RAMP_TIME, c.typed);
        Settle();
        const std::vector<CString> told = Boxes();
        if (c.told) {
            ASSERT_EQ(told.size(), 1u);
            EXPECT_EQ(told[0], CString("MSGBOX:") + c.told);
        }
        EXPECT_EQ(Text(dlg, IDC_COMMUTAT_RAMP_TIME), c.kept);
        std::vector<CString> boxes;
        ASSERT_TRUE(Wait([&] { return SendAndTakeBoxes(dlg, boxes) && !Shown(boxes, "Please try again"); }));
        ASSERT_EQ(boxes.size(), 1u) << boxes.back().GetString();
        EXPECT_GE(boxes[0].Find(CString("Ramping Time = ") + c.kept + "\r\n"), 0) << boxes[0].GetString();
        EXPECT_TRUE(Wait([&] { return Register(kKreln, CIR) == c.cir; })) << Register(kKreln, CIR);
        EXPECT_TRUE(Wait([&] { return Text(dlg, IDC_COMMUTAT_RAMP_TIME_DRIVE) == c.kept; }))
            << Text(dlg, IDC_COMMUTAT_RAMP_TIME_DRIVE).GetString();
    }
    // Half the current difference halves a step: the ramp shown stays, its steps double.
    Enter(dlg, IDC_COMMUTAT_RAMP_TIME, "9.965");
    Settle();
    Boxes();
    Enter(dlg, IDC_COMMUTAT_FINAL_CURRENT, "14.160");
    Settle();
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(Text(dlg, IDC_COMMUTAT_RAMP_TIME), "9.965");
    std::vector<CString> boxes;
    ASSERT_TRUE(Wait([&] { return SendAndTakeBoxes(dlg, boxes) && !Shown(boxes, "Please try again"); }));
    EXPECT_GE(boxes[0].Find("Ramping Time = 9.965\r\n"), 0) << boxes[0].GetString();
    EXPECT_TRUE(Wait([&] { return Register(kKreln, CIR) == 249 && Register(kKreln, CIF) == 2000; }))
        << Register(kKreln, CIR) << " " << Register(kKreln, CIF);
}

// Scaling and the counts per cycle are computed from poles and lines: shown, never typed into,
// and the scaling listed is the one written. A rollover or cycle count the user typed is written
// as listed and stays in its field after the send, so the next send writes it again.
TEST_F(CommutatWindowTest, NoQuestionListsAValueTheSendDoesNotWrite)
{
    CQvxGuiCommutat* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    for (const auto& [id, shown] : {std::pair{IDC_COMMUTAT_SCALING, "4294967"},
                                    std::pair{IDC_COMMUTAT_COUNTS_PER_CYCLE, "1000.00"}}) {
        auto* edit = static_cast<CEdit*>(dlg->GetDlgItem(id));
        edit->SetFocus();
        edit->SetSel(0, -1);
        kvtest::TypeText(edit, "500");
        dlg->GetDlgItem(IDC_COMMUTAT_SEND)->SetFocus();
        Settle();
        EXPECT_EQ(Text(dlg, id), shown) << id;
    }
    Enter(dlg, IDC_COMMUTAT_POLES, "6");
    Enter(dlg, IDC_COMMUTAT_ROLLOVER, "500");
    Enter(dlg, IDC_COMMUTAT_CYCLES, "2");
    Settle();
    for (int send = 0; send < 2; ++send) {
        SCOPED_TRACE(send);
        std::vector<CString> boxes;
        ASSERT_TRUE(Wait([&] { return SendAndTakeBoxes(dlg, boxes) && !Shown(boxes, "Please try again"); }));
        ASSERT_EQ(boxes.size(), 1u);
        const CString& question = boxes[0];
        EXPECT_GE(question.Find("Scaling = 1073742\r\n"), 0) << question.GetString();
        EXPECT_LT(question.Find("Counts per CommCycle"), 0) << question.GetString();
        EXPECT_GE(question.Find("CCR = 500\r\n"), 0) << question.GetString();
        EXPECT_GE(question.Find("Comm Cycles = 2\r\n"), 0) << question.GetString();
        const std::vector<WORD> w = Writes();
        EXPECT_EQ(std::count(w.begin(), w.end(), FR), 1);
        EXPECT_TRUE(Wait([&] { return Register(kKreln, CCR) == 500 && Register(kKreln, CCC) == 2; }));
        EXPECT_EQ(Register(kKreln, CES), 1073742);
        EXPECT_EQ(Register(kKreln, FR), 1000);
        EXPECT_TRUE(Wait([&] { return Text(dlg, IDC_COMMUTAT_ROLLOVER_DRIVE) == "500"; }));
        Settle();
        EXPECT_EQ(Text(dlg, IDC_COMMUTAT_ROLLOVER), "500");
        EXPECT_EQ(Text(dlg, IDC_COMMUTAT_CYCLES), "2");
    }
}

// Poles and lines whose rollover CCR cannot hold (1 .. 32767) are told at entry: the field keeps
// the count it had, nothing of the pair is listed or written, and no drive field reads "ERROR".
TEST_F(CommutatWindowTest, APolesAndLinesPairTheRolloverCannotHoldIsToldAtEntry)
{
    CQvxGuiCommutat* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    const struct {
        int first;
        const char* firstTyped;
        int second;
        const char* secondTyped;
        const char* kept;
        const char* rollover;  // of the pair kept
        const char* told;
    } cases[] = {
        {IDC_COMMUTAT_POLES, "98", IDC_COMMUTAT_LINES, "92000", "1000", "4000",
         "\"Lines per Revolution\" keeps 1000: with \"Number of Poles\" 98 and \"Lines per Revolution\" 92000, "
         "\"CCR\" would be 368000, and it holds 1 to 32767."},
        {IDC_COMMUTAT_LINES, "32000", IDC_COMMUTAT_POLES, "98", "8", "32000",
         "\"Number of Poles\" keeps 8: with \"Number of Poles\" 98 and \"Lines per Revolution\" 32000, "
         "\"CCR\" would be 128000, and it holds 1 to 32767."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.secondTyped);
        Enter(dlg, IDC_COMMUTAT_POLES, "8");
        Enter(dlg, IDC_COMMUTAT_LINES, "1000");
        Enter(dlg, c.first, c.firstTyped);
        Settle();
        Boxes();
        Enter(dlg, c.second, c.secondTyped);
        Settle();
        const std::vector<CString> told = Boxes();
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0], CString("MSGBOX:") + c.told);
        EXPECT_EQ(Text(dlg, c.second), c.kept);
        const CString rollover = c.rollover;
        EXPECT_TRUE(Wait([&] { return Text(dlg, IDC_COMMUTAT_ROLLOVER) == rollover; }))
            << Text(dlg, IDC_COMMUTAT_ROLLOVER).GetString();
        std::vector<CString> boxes;
        ASSERT_TRUE(Wait([&] { return SendAndTakeBoxes(dlg, boxes) && !Shown(boxes, "Please try again"); }));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_GE(boxes[0].Find("CCR = " + rollover + "\r\n"), 0) << boxes[0].GetString();
        EXPECT_LT(boxes[0].Find(c.secondTyped + CString("\r\n")), 0) << boxes[0].GetString();
        EXPECT_TRUE(Wait([&] { return Text(dlg, IDC_COMMUTAT_ROLLOVER_DRIVE) == rollover; }))
            << Text(dlg, IDC_COMMUTAT_ROLLOVER_DRIVE).GetString();
        EXPECT_LE(Register(kKreln, CCR), 32767);
        Settle();
        for (int id : {IDC_COMMUTAT_POLES_DRIVE, IDC_COMMUTAT_LINES_DRIVE, IDC_COMMUTAT_COUNTS_PER_CYCLE_DRIVE,
                       IDC_COMMUTAT_SCALING_DRIVE, IDC_COMMUTAT_ROLLOVER_DRIVE, IDC_COMMUTAT_CYCLES_DRIVE,
                       IDC_COMMUTAT_PHASE_LEAD_DRIVE})
            EXPECT_NE(Text(dlg, id), "ERROR") << id;
    }
}

// One act, at most one box, naming what is kept; a value the user did not touch keeps what it
// shows when another changes, and what a field shows stays within the range it tells. The drive's
// phase lead here reads 1.000 deg/krpm at 1000 lines (1.171 the most at 1000 lines, 0.585 at 500).
TEST_F(CommutatWindowTest, OneBoxNamesWhatIsKeptAndAnUntouchedValueKeepsWhatItShows)
{
    SetRegister(kKreln, CPL, 27962);
    CQvxGuiCommutat* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(Wait([&] { return Text(dlg, IDC_COMMUTAT_PHASE_LEAD) == "1.000"; }))
        << Text(dlg, IDC_COMMUTAT_PHASE_LEAD).GetString();
    const struct {
        int id;
        const char* typed;
        const char* told;  // the one box, or nullptr for none
        int shownId;
        const char* shown;
    } cases[] = {
        // Whichever way a half is rounded first, the one box names the count kept.
        {IDC_COMMUTAT_POLES, "8.5", "\"Number of Poles\" takes 8.5 as 8", IDC_COMMUTAT_POLES, "8"},
        {IDC_COMMUTAT_POLES, "9", "\"Number of Poles\" takes 9 as 8: a rotary motor has an even number of poles.",
         IDC_COMMUTAT_POLES, "8"},
        {IDC_COMMUTAT_LINES, "2000", nullptr, IDC_COMMUTAT_PHASE_LEAD, "1.000"},
        {IDC_COMMUTAT_LINES, "500",
         "\"Phase Lead\" 1.000 cannot be held with this \"Lines per Revolution\": it is taken as 0.585 until "
         "\"Lines per Revolution\" lets it hold 1.000 again.",
         IDC_COMMUTAT_PHASE_LEAD, "0.585"},
        {IDC_COMMUTAT_LINES, "999999",
         "\"Lines per Revolution\" keeps 500: with \"Number of Poles\" 8 and \"Lines per Revolution\" 999999, \"CCR\" "
         "would be 999999, and it holds 1 to 32767.",
         IDC_COMMUTAT_PHASE_LEAD, "0.585"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Boxes();
        Enter(dlg, c.id, c.typed);
        Settle();
        const std::vector<CString> boxes = Boxes();
        if (c.told) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].Find(CString("MSGBOX:") + c.told), 0) << boxes[0].GetString();
        } else {
            EXPECT_TRUE(boxes.empty()) << boxes.front().GetString();
        }
        EXPECT_EQ(Text(dlg, c.shownId), c.shown);
    }
    std::vector<CString> boxes;
    ASSERT_TRUE(Wait([&] { return SendAndTakeBoxes(dlg, boxes) && !Shown(boxes, "Please try again"); }));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_GE(boxes[0].Find("Phase Lead = 0.585\r\n"), 0) << boxes[0].GetString();
    EXPECT_GE(boxes[0].Find("Lines per Revolution = 500\r\n"), 0) << boxes[0].GetString();
    EXPECT_TRUE(Wait([&] { return Text(dlg, IDC_COMMUTAT_LINES_DRIVE) == "500"; }));
    EXPECT_TRUE(Wait([&] { return Text(dlg, IDC_COMMUTAT_PHASE_LEAD_DRIVE) == "0.585"; }))
        << Text(dlg, IDC_COMMUTAT_PHASE_LEAD_DRIVE).GetString() << " CPL " << Register(kKreln, CPL);
}

// A phase lead held because of a lines entry comes back once the lines are corrected: the send
// writes the lead the user saw, not the one a slip held it to.
TEST_F(CommutatWindowTest, APhaseLeadHeldByALinesEntryComesBackWhenTheLinesAreCorrected)
{
    SetRegister(kKreln, CPL, 27962);
    CQvxGuiCommutat* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(Wait([&] { return Text(dlg, IDC_COMMUTAT_PHASE_LEAD) == "1.000"; }));
    Boxes();
    Enter(dlg, IDC_COMMUTAT_LINES, "20");
    Settle();
    std::vector<CString> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_GE(boxes[0].Find("\"Phase Lead\" 1.000 cannot be held with this \"Lines per Revolution\""), 0)
        << boxes[0].GetString();
    EXPECT_TRUE(Wait([&] { return kvtest::HasFocusWithTextChosen(static_cast<CEdit*>(dlg->GetDlgItem(IDC_COMMUTAT_LINES))); }))
        << "the focus stays in the field typed";
    EXPECT_NE(Text(dlg, IDC_COMMUTAT_PHASE_LEAD), "1.000");
    Enter(dlg, IDC_COMMUTAT_LINES, "1000");
    Settle();
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(Text(dlg, IDC_COMMUTAT_PHASE_LEAD), "1.000");
    SetRegister(kKreln, CPL, 7);  // a mark the send must replace
    ASSERT_TRUE(SendAndTakeBoxes(dlg, boxes));
    ASSERT_FALSE(boxes.empty());
    EXPECT_GE(boxes[0].Find("Phase Lead = 1.000\r\n"), 0) << boxes[0].GetString();
    EXPECT_TRUE(Wait([&] { return Register(kKreln, CPL) == 27962; })) << Register(kKreln, CPL);
}
