#include <gtest/gtest.h>

#include "TavroCommutationFixture.h"
#include "comm/demo/DemoRegisterCodes.h"
#include "framework/QvxGuiToolbar.h"
#include "setup/motor/CommutationConfigLayout.h"
#include "framework/tests/FakeGuiAppServices.h"
#include "database/QvxDatabase.h"
#include "database/QvxDatabaseRecordset.h"
#include "database/windows/SelectAbsEncFromDbDlg.h"
#include "resources/ids/SelectAbsEncFromDbIds.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/UserInput.h"
#include "resources/ids/TavroCommutationAddCalcIds.h"
#include "setup/motor/windows/MotorProcedureWindowClasses.h"
#include "setup/motor/windows/QvxAutoPhasingDlg.h"
#include "testing/WindowShot.h"

IMPLEMENT_DYNCREATE(CTavroSheetStandInChild, CGuiUpdateDlg)

BEGIN_MESSAGE_MAP(CTavroSheetStandInChild, CGuiUpdateDlg)
    ON_WM_CLOSE()
END_MESSAGE_MAP()

namespace {
constexpr UINT kTavroSheetStandInTemplate = 9738;
// A small popup with only a Close button, parsed by AfxRegisterDialogTemplates in Register.
const char kTavroSheetStandInTemplates[] = R"(
DIALOG 9738 0 0 140 40 "Procedure"
STYLE POPUP CAPTION SYSMENU
PUSHBUTTON IDCANCEL 80 20 50 14 "Close"
END
)";
}  // namespace

// Built on that template, so Register must have added it before the registry creates the window.
CTavroSheetStandInChild::CTavroSheetStandInChild() : CGuiUpdateDlg(kTavroSheetStandInTemplate) {}

void CTavroSheetStandInChild::OnClose()
{
    // The owning page is told before the base close, while the window still exists; with no owner
    // set the window just closes.
    if (CMotorProcedureOwner* owner = Owner())
        owner->OnProcedureWindowClosed(this);
    CGuiUpdateDlg::OnClose();
}

void CTavroSheetStandInChild::Register(CGuiUpdateDlgIdMap& registry)
{
    AfxRegisterDialogTemplates(kTavroSheetStandInTemplates);
    registry.RegisterGui("TAVRO_AUTOPHASING", RUNTIME_CLASS(CTavroSheetStandInChild), 4, 0);
    registry.RegisterGui("TAVRO_ANAMOTORCALIB", RUNTIME_CLASS(CTavroSheetStandInChild), 4, 0);
}

// ---------------------------------------------------------------------------
void TavroCommutationTest::PrepareDrives()
{
    // Hardware 0x200 is the bit the firmware test calls bit 9, the encoder output divider.
    SetServoFrequency(kTavro);
    SetHardware(0x200);
    // The starting drive: CIM 1 with MFT 0x01 (brushless with quadrature, Smart Comm), 1000 lines,
    // 8 poles, 419 at 0, CPL 3596 at 100 with 7891 at 5, ramp 3378 at 100, output word 0x92, and
    // CCC 1, CCR 1000, CES 4294967.
    const std::pair<WORD, LONG> registers[] = {
        {kCim, 1},     {kMft, 0x01}, {419, 0},       {kLines, 1000}, {kPoles, 8},    {7891, 5},
        {3596, 100},   {3181, 0},    {3378, 100},    {3732, 125},    {9859, 12},     {kOutputWord, 0x92},
        {3171, 1},     {3186, 1000}, {3251, 4294967}, {3343, 0},     {13345, 0},     {6322, 0},
    };
    for (const auto& [code, value] : registers)
        SetRegister(kTavro, code, value);
}

void TavroCommutationTest::SetHardware(LONG word)
{
    using namespace demo_codes;
    // Writes the hardware word at index 14 through MDL and MDI. Tests pass 0x8200 with an absolute
    // encoder, 0x8080 with a resolver and no divider, 0x8280 with a resolver and the divider, and
    // 0x0210 with sin/cos.
    SetIndexed(kTavro, MDL, MDI, 14, word);
}

CQvxGuiTavroCommutationSheet* TavroCommutationTest::Open()
{
    auto* sheet = dynamic_cast<CQvxGuiTavroCommutationSheet*>(
        m_frame.m_registry.CreateGui("TAVRO_COMMUTATION_SETTINGS", nullptr, 1));
    if (!sheet)
        return nullptr;
    // Returns only once the drive is Tavro, every page has read its stages, linear or rotary is
    // known and a motor type is set; acting earlier would meet placeholders.
    EXPECT_TRUE(Wait([&] {
        return sheet->GetDrive() == kTavro && sheet->AreStagesDone() && sheet->GetConfigPage().AreStagesDone() &&
               sheet->GetFeedbackPage().AreStagesDone() && sheet->GetLinearOrRotary() != -1 &&
               sheet->GetSubDlg().GetMotorType() != 0;
    }));
    // The working columns hold the drive's poles and lines.
    EXPECT_TRUE(Wait([&] {
        double poles = 0, lines = 0;
        return sheet->GetConfigPage().GetWorkingPoles(poles) && sheet->GetFeedbackPage().GetWorkingLines(lines);
    }));
    // One more settle so the first update after those reads has run too.
    Settle();
    return sheet;
}

std::vector<WORD> TavroCommutationTest::Written()
{
    CAmpMsg message;
    DWORD tag = 0;
    // Keeps tag-1 messages that carry a value; m_written is only appended to, so each call returns
    // every write collected in the test so far.
    while (m_trace.GetNextItem(message, tag))
        if (tag == 1 && message.HasValue())
            m_written.push_back(message);
    // Index registers are written by every indexed read: they are not settings.
    std::vector<WORD> codes;
    for (const CAmpMsg& written : m_written)
        if (written.m_code != 13449 && written.m_code != 1449 && written.m_code != 1193)
            codes.push_back(written.m_code);
    return codes;
}

// ---------------------------------------------------------------------------
TEST_F(TavroCommutationTest, ShowsTheDriveAndSendsCountsLast)
{
    CQvxGuiTavroCommutationSheet* sheet = Open();
    ASSERT_NE(sheet, nullptr);
    CQvxGuiTavroCommutationSubDlg& sub = sheet->GetSubDlg();
    CQvxGuiTavroCommutationConfigPpg& config = sheet->GetConfigPage();
    CQvxGuiTavroCommutationFeedbackConfigPpg& feedback = sheet->GetFeedbackPage();
    EXPECT_TRUE(Checked(&sub, IDC_CSUB_BRUSHLESS));
    EXPECT_TRUE(Checked(&sub, IDC_CSUB_QUADRATURE));
    EXPECT_TRUE(Checked(&sub, IDC_CSUB_ROTARY_DRIVE));
    EXPECT_TRUE(Wait([&] { return Text(&config, IDC_CCFG_POLES_DRIVE) == "8"; })) << Text(&config, IDC_CCFG_POLES_DRIVE).GetString();
    EXPECT_TRUE(Wait([&] { return Text(&feedback, IDC_CFBK_LINES_DRIVE) == "1000"; }))
        << Text(&feedback, IDC_CFBK_LINES_DRIVE).GetString();
    EXPECT_TRUE(Wait([&] { return Text(&feedback, IDC_CFBK_LINES_WORK) == "1000"; }))
        << Text(&feedback, IDC_CFBK_LINES_WORK).GetString();
    // Brushless with quadrature only: smart commutation, no auto-phase.
    EXPECT_TRUE(config.GetDlgItem(IDC_CCFG_SMART_BOX)->IsWindowVisible());
    EXPECT_FALSE(config.GetDlgItem(IDC_CCFG_AUTOPHASE_BOX)->IsWindowVisible());
    EXPECT_EQ(config.GetSelectedMethod(), 1);
    EXPECT_EQ(Text(&config, IDC_CCFG_INIT_DRIVE_TEXT), "Smart Comm");
    // CPL 100 with 1000 lines, GVS 5 at 10 kHz: 100 x 1000 x 32 x 24000 / (10000 x 2^31) deg/krpm.
    EXPECT_TRUE(Wait([&] { return Text(&config, IDC_CCFG_PHASE_WORK) == "0.004"; }))
        << Text(&config, IDC_CCFG_PHASE_WORK).GetString();
    EXPECT_EQ(Text(&config, IDC_CCFG_PHASE_DRIVE), "0.004");

    // State 2 while working and drive agree; the edit of the poles turns it to 1.
    EXPECT_EQ(sheet->GetPendingChangesState(0), 2);
    config.PolesEdit().SetValueText("6");
    EXPECT_EQ(Text(&config, IDC_CCFG_POLES_WORK), "6");
    EXPECT_EQ(sheet->GetPendingChangesState(0), 1);
    // The trace starts just before Send so Written() holds only the send's writes.
    StartTrace();
    kvtest::Click(&sheet->GetSendButton());
    // 6 poles and 1000 lines are 3 pairs over 4000 counts, so CCC 3 and CCR 4000; 1073742 is 2^32
    // / 4000 rounded, as the prepared 4294967 is 2^32 / 1000.
    ASSERT_TRUE(Wait([&] { return Register(kTavro, 3251) == 1073742; })) << Register(kTavro, 3251);
    EXPECT_EQ(Register(kTavro, 3186), 4000);
    EXPECT_EQ(Register(kTavro, 3171), 3);
    EXPECT_EQ(Register(kTavro, kPoles), 6);
    EXPECT_EQ(Register(kTavro, kMft), 1);
    ASSERT_TRUE(Wait([&] { return IndexOf(Written(), 3251) >= 0; }));
    const std::vector<WORD> codes = Written();
    const int poles = IndexOf(codes, kPoles), mft = IndexOf(codes, kMft), mc = IndexOf(codes, 419),
              ccc = IndexOf(codes, 3171), ccr = IndexOf(codes, 3186), ces = IndexOf(codes, 3251);
    // Poles go first, then MFT, 419, CCC, CCR and CES last, the counts after what they are
    // computed from.
    EXPECT_TRUE(poles >= 0 && poles < mft && mft < mc && mc < ccc && ccc < ccr && ccr < ces)
        << poles << " " << mft << " " << mc << " " << ccc << " " << ccr << " " << ces;
    // CIM is written as well, its value still 1.
    EXPECT_GE(IndexOf(codes, kCim), 0);
    EXPECT_EQ(Register(kTavro, kCim), 1);
}

// The drive's replies come in on another thread at any moment; the window shows
// them at its next tick. Closed before they come, when they are in but not
// shown yet, or once all is shown, a window the user did not touch asks nothing.
TEST_F(TavroCommutationTest, ClosedUntouchedAtAnyPointOfItsStartItAsksNothing)
{
    // The three moments the comment above names, each on a fresh sheet.
    enum Moment { kBeforeReplies, kRepliesNotShown, kAllShown };
    for (const Moment moment : {kBeforeReplies, kRepliesNotShown, kAllShown}) {
        SCOPED_TRACE(moment);
        CQvxGuiTavroCommutationSheet* sheet = nullptr;
        if (moment == kAllShown) {
            sheet = Open();
        } else {
            // With the timer stopped no update pass runs until StartTicking.
            m_frame.StopTicking();
            sheet = dynamic_cast<CQvxGuiTavroCommutationSheet*>(
                m_frame.m_registry.CreateGui("TAVRO_COMMUTATION_SETTINGS", nullptr, 1));
            ASSERT_NE(sheet, nullptr);
            if (moment == kRepliesNotShown) {
                // One tick sends the queries; none follows to show their replies.
                m_frame.m_list.UpdateAll();
                ASSERT_TRUE(Wait([&] { return sheet->GetSubDlg().HasInitialData(); }));
            }
        }
        ASSERT_NE(sheet, nullptr);
        sheet->SendMessage(WM_CLOSE);
        // Ticking resumes so the close can finish and the next moment starts from a running frame.
        m_frame.StartTicking();
        ASSERT_TRUE(Wait([&] { return m_frame.m_list.IsEmpty(); }));
        // No "Abandon changes?" box: replies arriving late did not count as the user's edits.
        EXPECT_FALSE(Shown(Boxes(), "Abandon changes?"));
    }
}

TEST_F(TavroCommutationTest, NothingReachesAnEnabledDrive)
{
    CQvxGuiTavroCommutationSheet* sheet = Open();
    ASSERT_NE(sheet, nullptr);
    CQvxGuiTavroCommutationSubDlg& sub = sheet->GetSubDlg();
    CQvxGuiTavroCommutationConfigPpg& config = sheet->GetConfigPage();
    // An unsent edit of 6 poles, so the refused sends have something they could have written.
    config.PolesEdit().SetValueText("6");
    // SSA 0x100 makes the drive enabled for both the sheet and the page.
    SetRegister(kTavro, demo_codes::SSA, 0x100);
    ASSERT_TRUE(Wait([&] { return sheet->GetEnableBit() && config.GetEnableBit(); }));
    Boxes();
    StartTrace();

    // On an enabled drive Hall cannot be added and quadrature cannot be removed; both clicks leave
    // the boxes as they were.
    kvtest::Click(sub.GetDlgItem(IDC_CSUB_HALL));
    EXPECT_FALSE(Checked(&sub, IDC_CSUB_HALL));
    kvtest::Click(sub.GetDlgItem(IDC_CSUB_QUADRATURE));
    EXPECT_TRUE(Checked(&sub, IDC_CSUB_QUADRATURE));
    std::vector<CString> boxes = Boxes();
    EXPECT_TRUE(Shown(boxes, "Please DISABLE drive before changing the feedback type."));

    kvtest::Click(&sheet->GetSendButton());
    EXPECT_TRUE(Shown(Boxes(), "Please DISABLE drive before sending data."));
    CString reply;
    sheet->ExecuteCommand("SENDTOAMP(-1)", reply);
    EXPECT_TRUE(Shown(Boxes(), "Please DISABLE drive before sending data."));
    // The page alone (a script's send) refuses as a whole as well.
    EXPECT_EQ(config.SendGroup(-1), 0);
    EXPECT_TRUE(Shown(Boxes(), "Please DISABLE drive before changing the commutation init mode."));
    Settle();
    // The trace holds no setting writes, and the poles stay at 8.
    const std::vector<WORD> codes = Written();
    EXPECT_TRUE(codes.empty()) << codes.size() << " " << (codes.empty() ? 0 : codes[0]);
    EXPECT_EQ(Register(kTavro, kPoles), 8);
}

// A slip in the poles: the counts would come from the poles shown before it while the
// poles stayed unsent. The send stops at the slip and writes nothing of either page.
TEST_F(TavroCommutationTest, ASlipInThePolesStopsTheSendBeforeAnyWrite)
{
    CQvxGuiTavroCommutationSheet* sheet = Open();
    ASSERT_NE(sheet, nullptr);
    CWnd* poles = sheet->GetConfigPage().GetDlgItem(IDC_CCFG_POLES_WORK);
    poles->SetWindowText("");
    kvtest::TypeText(poles, "12abc");
    Boxes();
    StartTrace();
    kvtest::Click(&sheet->GetSendButton());
    // The poles are checked before anything is written, so neither page writes.
    EXPECT_TRUE(Shown(Boxes(), "\"Number of Poles\" takes a number; \"12abc\" is not one, and nothing was sent."));
    Settle();
    EXPECT_TRUE(Written().empty()) << Written().size();
    // The slip stays in the field to be corrected.
    EXPECT_EQ(Text(&sheet->GetConfigPage(), IDC_CCFG_POLES_WORK), "12abc");
}

TEST_F(TavroCommutationTest, CountsThatCannotBeComputedStopTheSendBeforeAnyWrite)
{
    CQvxGuiTavroCommutationSheet* sheet = Open();
    ASSERT_NE(sheet, nullptr);
    CQvxGuiTavroCommutationSubDlg& sub = sheet->GetSubDlg();
    // Linear relabels the poles as pole pitch and puts linear defaults in place of the rotary
    // entries.
    kvtest::Click(sub.GetDlgItem(IDC_CSUB_LINEAR_WORK));
    ASSERT_EQ(sheet->GetLinearOrRotary(), 1);
    EXPECT_EQ(Text(&sheet->GetConfigPage(), IDC_CCFG_POLES_LABEL), "Pole Pitch (.01 mm)");
    // The linear defaults take the place of the rotary entries.
    EXPECT_EQ(Text(&sheet->GetConfigPage(), IDC_CCFG_POLES_WORK), "5000");
    EXPECT_EQ(Text(&sheet->GetFeedbackPage(), IDC_CFBK_LINES_WORK), "5.00");
    // A pitch of 0 has no counts.
    sheet->GetConfigPage().PolesEdit().SetValueText("0");
    Boxes();
    StartTrace();
    kvtest::Click(&sheet->GetSendButton());
    EXPECT_TRUE(Shown(Boxes(), "Unable to set CCC, CCR and CES registers"));
    Settle();
    EXPECT_TRUE(Written().empty()) << Written().size();
    // 419 keeps 0 and CCR its 1000: the linear choice was not written either.
    EXPECT_EQ(Register(kTavro, 419), 0);
    EXPECT_EQ(Register(kTavro, 3186), 1000);
    // Back to rotary: the entries it had before.
    kvtest::Click(sub.GetDlgItem(IDC_CSUB_ROTARY_WORK));
    EXPECT_EQ(Text(&sheet->GetConfigPage(), IDC_CCFG_POLES_WORK), "8");
    EXPECT_EQ(Text(&sheet->GetFeedbackPage(), IDC_CFBK_LINES_WORK), "1000");
}

TEST_F(TavroCommutationTest, SwitchingMotorTypeAndBackRestoresItsFeedback)
{
    SetRegister(kTavro, kMft, 0x21);  // quadrature and Hall
    CQvxGuiTavroCommutationSheet* sheet = Open();
    ASSERT_NE(sheet, nullptr);
    CQvxGuiTavroCommutationSubDlg& sub = sheet->GetSubDlg();
    ASSERT_TRUE(Checked(&sub, IDC_CSUB_HALL));
    // The sheet takes a choice on its next tick.
    const auto pick = [&](int id, int method) {
        kvtest::Click(sub.GetDlgItem(id));
        EXPECT_TRUE(Wait([&] { return sheet->GetConfigPage().GetSelectedMethod() == method; }));
    };
    // Brush takes method 2 and cannot keep Hall, which is disabled and cleared.
    pick(IDC_CSUB_BRUSH, 2);
    EXPECT_FALSE(sub.GetDlgItem(IDC_CSUB_HALL)->IsWindowEnabled());
    EXPECT_FALSE(Checked(&sub, IDC_CSUB_HALL));
    // Tach adds 0x10 to quadrature's 0x01, giving 0x11.
    kvtest::Click(sub.GetDlgItem(IDC_CSUB_TACH));
    EXPECT_EQ(sub.GetFeedbackMask(), 0x11);
    // Back to brushless, the mask is again the 0x21 it had, Hall restored, with method 3.
    pick(IDC_CSUB_BRUSHLESS, 3);
    EXPECT_EQ(sub.GetFeedbackMask(), 0x21);
    // Brush again brings back its tach mask of 0x11.
    pick(IDC_CSUB_BRUSH, 2);
    EXPECT_EQ(sub.GetFeedbackMask(), 0x11);
}

// The drive's method and feedback read again (the toolbar's refresh) while the
// user's picks wait to be sent: the drive's side shows them, the picks stay until
// Send, after which the window follows the drive again.
TEST_F(TavroCommutationTest, AReadBackLeavesTheUsersUnsentPicksUntilSend)
{
    CQvxGuiTavroCommutationSheet* sheet = Open();
    ASSERT_NE(sheet, nullptr);
    CQvxGuiTavroCommutationSubDlg& sub = sheet->GetSubDlg();
    CQvxGuiTavroCommutationConfigPpg& config = sheet->GetConfigPage();
    // Writes CIM and MFT as if changed on the drive, sends the toolbar's refresh command and waits
    // until the drive column names the new method and poles and lines read back.
    const auto readBack = [&](LONG cim, LONG mft) {
        SetRegister(kTavro, kCim, cim);
        SetRegister(kTavro, kMft, mft);
        sheet->SendMessage(WM_COMMAND, kToolbarButtonCommand);
        const CString name = CCommutationConfigLayout::MethodName(static_cast<int>(cim));
        EXPECT_TRUE(Wait([&] {
            double poles = 0, lines = 0;
            return Text(&config, IDC_CCFG_INIT_DRIVE_TEXT) == name && config.GetWorkingPoles(poles) &&
                   sheet->GetFeedbackPage().GetWorkingLines(lines);
        }));
        Settle();
    };
    kvtest::Click(sub.GetDlgItem(IDC_CSUB_BRUSH));
    ASSERT_TRUE(Wait([&] { return config.GetSelectedMethod() == 2; }));
    kvtest::Click(sub.GetDlgItem(IDC_CSUB_TACH));
    ASSERT_EQ(sub.GetFeedbackMask(), 0x11);

    // The drive now says induction with no feedback; the unsent brush and tach picks stay, and
    // changes are still pending.
    readBack(5, 0x00);  // induction, no feedback
    EXPECT_TRUE(Checked(&sub, IDC_CSUB_BRUSH));
    EXPECT_EQ(sub.GetMotorType(), 2);
    EXPECT_EQ(sub.GetFeedbackMask(), 0x11);
    EXPECT_EQ(config.GetSelectedMethod(), 2);
    EXPECT_EQ(sheet->GetPendingChangesState(0), 1);

    // Back to brushless, with Hall as well, and sent.
    kvtest::Click(sub.GetDlgItem(IDC_CSUB_BRUSHLESS));
    ASSERT_TRUE(Wait([&] { return config.GetSelectedMethod() != 2; }));
    kvtest::Click(sub.GetDlgItem(IDC_CSUB_HALL));
    Settle();
    const int method = config.GetSelectedMethod();
    readBack(5, 0x00);
    // A second read-back still leaves the brushless with Hall picks and their method.
    EXPECT_EQ(sub.GetFeedbackMask(), 0x21);
    EXPECT_EQ(config.GetSelectedMethod(), method);
    // A loaded machine may still be reading the poles and lines back; a user sends once they show.
    ASSERT_TRUE(Wait([&] {
        double poles = 0, lines = 0;
        return config.GetWorkingPoles(poles) && sheet->GetFeedbackPage().GetWorkingLines(lines);
    }));
    kvtest::Click(&sheet->GetSendButton());
    // The send writes the picked method and mask 0x21.
    ASSERT_TRUE(Wait([&] { return Register(kTavro, kCim) == method && Register(kTavro, kMft) == 0x21; }))
        << Register(kTavro, kCim) << " " << Register(kTavro, kMft) << " " << ::testing::PrintToString(Boxes());
    // After the send the window follows the drive again: reading back brush with quadrature
    // replaces the picks.
    readBack(2, 0x01);  // brush with quadrature
    EXPECT_TRUE(Checked(&sub, IDC_CSUB_BRUSH));
    EXPECT_EQ(sub.GetFeedbackMask(), 0x01);
    EXPECT_EQ(config.GetSelectedMethod(), 2);
}

TEST_F(TavroCommutationTest, OutputWordKeepsTheBitsThePageDoesNotOffer)
{
    CQvxGuiTavroCommutationSheet* sheet = Open();
    ASSERT_NE(sheet, nullptr);
    CQvxGuiTavroCommutationFeedbackConfigPpg& feedback = sheet->GetFeedbackPage();
    CComboBox* divisor = dynamic_cast<CComboBox*>(feedback.GetDlgItem(IDC_CFBK_DIVISOR));
    ASSERT_NE(divisor, nullptr);
    std::vector<CString> offered;
    for (int i = 0; i < divisor->GetCount(); ++i) {
        CString text;
        divisor->GetLBText(i, text);
        offered.push_back(text);
    }
    // The divisor list offers 1, 2, 4, 5 and 8.
    EXPECT_EQ(offered, (std::vector<CString>{"1", "2", "4", "5", "8"}));
    EXPECT_NE(feedback.GetControlList().FindControl("Tach Gain"), nullptr);
    // Tach Gain and Tach Scale are separate controls.
    EXPECT_NE(feedback.GetControlList().FindControl("Tach Scale"), feedback.GetControlList().FindControl("Tach Gain"));
    EXPECT_TRUE(Checked(&feedback, IDC_CFBK_OUTPUT_REVERSE_DRIVE));
    // The drive's 0x92 reads as divisor 2 with the reverse box checked.
    EXPECT_EQ(Text(&feedback, IDC_CFBK_DIVISOR_DRIVE), "2");
    // Index 2 of the list is divisor 4.
    ASSERT_TRUE(kvtest::PickItem(divisor, 2));
    EXPECT_EQ(feedback.GetPendingChangesState(0), 1);
    kvtest::Click(&sheet->GetSendButton());
    // Divisor 4, EZ mode 1 and the reverse bit as read.
    EXPECT_TRUE(Wait([&] { return Register(kTavro, kOutputWord) == 0x94; })) << Register(kTavro, kOutputWord);
}

TEST_F(TavroCommutationTest, AdditionalCalculationsShowZeroCountsPerCycleWithoutCycles)
{
    // CCC 0: the drive holds no commutation cycles.
    SetRegister(kTavro, 3171, 0);
    CQvxGuiTavroCommutationSheet* sheet = Open();
    ASSERT_NE(sheet, nullptr);
    CString working, drive;
    // The additional-calculations dialog is modal; this callback reads its fields when it opens
    // and closes it with OK.
    kvtest::OnNextModal([&](CWnd* dialog) {
        working = Text(dialog, IDC_ADDCALC_COUNTS_PER_CYCLE);
        drive = Text(dialog, IDC_ADDCALC_COUNTS_PER_CYCLE_DRIVE);
        kvtest::Click(dialog->GetDlgItem(IDOK));
    });
    Boxes();
    kvtest::Click(sheet->GetFeedbackPage().GetDlgItem(IDC_CFBK_ADDITIONAL));
    // The box says the drive's figures could not be calculated, and the dialog still opens.
    EXPECT_TRUE(Shown(Boxes(), "Could not calculate additional parameters."));
    // The working side gives 1000: 1000 lines are 4000 counts over 8 poles' 4 pairs. The drive
    // side shows 0 in place of a division by zero.
    EXPECT_EQ(atof(working), 1000.0) << working.GetString();
    EXPECT_EQ(atof(drive), 0.0) << drive.GetString();
}

TEST_F(TavroCommutationTest, AdditionalCalculationsShowSignedFormattedValuesAndNameWhatIsMissing)
{
    // CCR -367 over CCC 4096 is -0.0896 counts per cycle, shown as -0.09, with the sign kept.
    SetRegister(kTavro, 3171, 4096);
    SetRegister(kTavro, 3186, -367);
    CQvxGuiTavroCommutationSheet* sheet = Open();
    ASSERT_NE(sheet, nullptr);
    CString perCycle, rollover, cycles, workingPerCycle;
    kvtest::OnNextModal([&](CWnd* dialog) {
        perCycle = Text(dialog, IDC_ADDCALC_COUNTS_PER_CYCLE_DRIVE);
        rollover = Text(dialog, IDC_ADDCALC_ROLLOVER_DRIVE);
        cycles = Text(dialog, IDC_ADDCALC_CYCLES_DRIVE);
        workingPerCycle = Text(dialog, IDC_ADDCALC_COUNTS_PER_CYCLE);
        kvtest::Click(dialog->GetDlgItem(IDOK));
    });
    Boxes();
    kvtest::Click(sheet->GetFeedbackPage().GetDlgItem(IDC_CFBK_ADDITIONAL));
    // No box: every figure could be calculated.
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(perCycle, "-0.09");
    EXPECT_EQ(rollover, "-367");
    EXPECT_EQ(cycles, "4096");
    EXPECT_EQ(workingPerCycle, "1000.00");

    // Entries that give no counts: the message says which.
    sheet->GetFeedbackPage().GetDlgItem(IDC_CFBK_LINES_WORK)->SetWindowText("");
    kvtest::Click(sheet->GetFeedbackPage().GetDlgItem(IDC_CFBK_ADDITIONAL));
    const std::vector<CString> boxes = Boxes();
    EXPECT_TRUE(Shown(boxes, "Could not calculate additional parameters.")) << boxes.size();
    EXPECT_TRUE(Shown(boxes, "The working Lines per Revolution has no value."))
        << (boxes.empty() ? CString() : boxes.back()).GetString();
}

TEST_F(TavroCommutationTest, AutoPhasingOpensByNameAndHandsBackItsButton)
{
    CQvxGuiTavroCommutationSheet* sheet = OpenAutoPhasing();
    ASSERT_NE(sheet, nullptr);
    CQvxGuiTavroCommutationConfigPpg& config = sheet->GetConfigPage();
    CWnd* button = config.GetDlgItem(IDC_CCFG_AUTOPHASE_BUTTON);
    ASSERT_TRUE(button->IsWindowVisible());
    kvtest::Click(button);
    auto* child = dynamic_cast<CTavroSheetStandInChild*>(config.GetAutoPhasingWindow());
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->GetDrive(), kTavro);
    EXPECT_FALSE(button->IsWindowEnabled());
    ASSERT_EQ(child->Owner(), static_cast<CMotorProcedureOwner*>(&config));
    // While the procedure runs the page stops polling the alignment offset, and it resumes
    // afterwards.
    child->Owner()->OnProcedureRunning(true);
    EXPECT_EQ(config.GetControlList().FindControl("Phase Alignment Offset")->IsPolling(), 0);
    child->Owner()->OnProcedureRunning(false);
    EXPECT_NE(config.GetControlList().FindControl("Phase Alignment Offset")->IsPolling(), 0);
    child->SendMessage(WM_CLOSE);
    EXPECT_TRUE(button->IsWindowEnabled());
    EXPECT_EQ(config.GetAutoPhasingWindow(), nullptr);

    // Quadrature alone takes smart commutation: the auto-phasing window goes.
    kvtest::Click(button);
    ASSERT_NE(config.GetAutoPhasingWindow(), nullptr);
    CGuiUpdateDlg* second = config.GetAutoPhasingWindow();
    // Clicking Hall removes it, leaving quadrature alone; that takes Smart Comm, so the open
    // auto-phasing window is closed and leaves the frame's list.
    kvtest::Click(sheet->GetSubDlg().GetDlgItem(IDC_CSUB_HALL));
    EXPECT_TRUE(Wait([&] { return !m_frame.m_list.Contains(second); }));
    EXPECT_EQ(config.GetAutoPhasingWindow(), nullptr);
}

// ---------------------------------------------------------------------------
namespace {
// Motor table in the database's text format: a brushless rotary motor with 2048 lines and 4 poles,
// and a brush motor whose lines read "n/a".
const char kMotors[] =
    "<tabledef>\n"
    "<fieldname=\"ID\", type=AUTOINCID>\n"
    "<fieldname=\"PartNum\", type=STRING>\n"
    "<fieldname=\"MotorType\", type=STRING>\n"
    "<fieldname=\"LinOrRot\", type=STRING>\n"
    "<fieldname=\"LinesPerRev\", type=STRING>\n"
    "<fieldname=\"NumPoles\", type=STRING>\n"
    "</tabledef>\n"
    "{\"1\", \"BL-2048\", \"Brushless\", \"Rotary\", \"2048\", \"4\"}\n"
    "{\"2\", \"BR-NONE\", \"Brush\", \"Rotary\", \"n/a\", \"2\"}\n";
// Encoder table: two models with their bit counts, the first of protocol "t-format" with 3 align
// bits, the second of another protocol with 4.
const char kEncoders[] =
    "<tabledef>\n"
    "<fieldname=\"ID\", type=AUTOINCID>\n"
    "<fieldname=\"Manufacturer\", type=STRING>\n"
    "<fieldname=\"Model\", type=STRING>\n"
    "<fieldname=\"SingleTurn\", type=STRING>\n"
    "<fieldname=\"MultiTurn\", type=STRING>\n"
    "<fieldname=\"Frequency\", type=STRING>\n"
    "<fieldname=\"AlignBits\", type=STRING>\n"
    "<fieldname=\"CDSBits\", type=STRING>\n"
    "<fieldname=\"Protocol\", type=STRING>\n"
    "</tabledef>\n"
    "{\"1\", \"Tamagawa\", \"TS5700\", \"17\", \"16\", \"2.5\", \"3\", \"0\", \"t-format\"}\n"
    "{\"2\", \"Heidenhain\", \"EQN1325\", \"13\", \"12\", \"2\", \"4\", \"0\", \"EnDat\"}\n";
}  // namespace

class TavroCommutationDatabaseTest : public TavroCommutationTest {
protected:
    // Writes and loads both tables, opens the recordsets the sheet looks up and hands the database
    // to the sheet through the static SetDatabase, all before the base SetUp opens anything.
    void SetUp() override
    {
        m_home.Write("QvxMotorDB.txt", kMotors);
        m_home.Write("AbsEncDB.txt", kEncoders);
        CString error;
        ASSERT_TRUE(m_database.LoadTable(m_home.File("QvxMotorDB.txt").c_str(), &error)) << error.GetString();
        ASSERT_TRUE(m_database.LoadTable(m_home.File("AbsEncDB.txt").c_str(), &error)) << error.GetString();
        ASSERT_TRUE(m_database.OpenRecordset("MotorByPartNum", "QvxMotorDB", "PartNum", "", "", 0));
        ASSERT_TRUE(m_database.OpenRecordset("AbsEncByModel", "AbsEncDB", "Model", "", "", 0));
        CQvxGuiTavroCommutationSheet::SetDatabase(&m_database);
        TavroCommutationTest::SetUp();
    }
    // The base teardown runs first; clearing the static pointer afterwards keeps later tests from
    // reaching this fixture's database once it is destroyed.
    void TearDown() override
    {
        TavroCommutationTest::TearDown();
        CQvxGuiTavroCommutationSheet::SetDatabase(nullptr);
    }
    CQvxDatabaseRecordset* Recordset(const char* name) { return m_database.FindRecordset(name); }

    CQvxDatabase m_database;
};

TEST_F(TavroCommutationDatabaseTest, AMotorPickedFromTheDatabaseSetsTypeFeedbackPolesAndLines)
{
    // Starts as induction with no feedback, so the picked motor must change both type and
    // feedback.
    SetRegister(kTavro, kCim, 5);  // induction
    SetRegister(kTavro, kMft, 0);
    CQvxGuiTavroCommutationSheet* sheet = Open();
    ASSERT_NE(sheet, nullptr);
    CQvxGuiTavroCommutationSubDlg& sub = sheet->GetSubDlg();
    ASSERT_TRUE(Checked(&sub, IDC_CSUB_INDUCTION));
    // Moving the recordset to BL-2048 is all it takes: the sheet follows the record and fills in
    // lines and poles.
    ASSERT_TRUE(Recordset("MotorByPartNum")->FindFirst("PartNum", "BL-2048"));
    EXPECT_TRUE(Wait([&] {
        return Text(&sheet->GetFeedbackPage(), IDC_CFBK_LINES_WORK) == "2048" &&
               Text(&sheet->GetConfigPage(), IDC_CCFG_POLES_WORK) == "4";
    })) << Text(&sheet->GetFeedbackPage(), IDC_CFBK_LINES_WORK).GetString() << " "
        << Text(&sheet->GetConfigPage(), IDC_CCFG_POLES_WORK).GetString();
    // Brushless with quadrature, method 1.
    EXPECT_TRUE(Checked(&sub, IDC_CSUB_BRUSHLESS));
    EXPECT_TRUE(Checked(&sub, IDC_CSUB_QUADRATURE));
    EXPECT_EQ(sheet->GetConfigPage().GetSelectedMethod(), 1);
    // 4 poles and 2048 lines: 8192 counts over 2 pairs, both divisible by 2.
    const std::optional<CommutationCounts> counts = sheet->ComputeWorkingCounts();
    ASSERT_TRUE(counts.has_value());
    // 8192 counts over 2 pairs reduce by 2 to 4096 counts in 1 cycle.
    EXPECT_EQ(counts->counts, 4096);
    EXPECT_EQ(counts->cycles, 1);
    // The picked entries are what the send writes.
    kvtest::Click(&sheet->GetSendButton());
    EXPECT_TRUE(Wait([&] { return Register(kTavro, 3186) == 4096; })) << Register(kTavro, 3186);
    EXPECT_EQ(Register(kTavro, kLines), 2048);
    EXPECT_EQ(Register(kTavro, kPoles), 4);
    EXPECT_EQ(Register(kTavro, kCim), 1);
    // Read back, the drive matches the window again: the sent type has come back from the drive.
    EXPECT_TRUE(Wait([&] {
        return sub.GetDriveValue(sub.DriveCim()) == 1 && !sub.DriveChangesPending() &&
               sheet->GetPendingChangesState(0) == 2 && Checked(&sub, IDC_CSUB_QUADRATURE);
    }));

    // A motor without encoder lines takes the encoder boxes away.
    ASSERT_TRUE(Recordset("MotorByPartNum")->FindFirst("PartNum", "BR-NONE"));
    // BR-NONE's "n/a" lines leave no encoder: brush, with quadrature cleared.
    EXPECT_TRUE(Wait([&] { return Checked(&sub, IDC_CSUB_BRUSH) && !Checked(&sub, IDC_CSUB_QUADRATURE); }));
}

TEST_F(TavroCommutationDatabaseTest, AnEncoderPickedFromTheDatabaseFillsTheAbsoluteEncoderBox)
{
    // Hardware 0x8200 with CIM 9 and MFT 0x08 gives an absolute encoder, so the box shows.
    SetHardware(0x8200);
    SetRegister(kTavro, kCim, 9);
    SetRegister(kTavro, kMft, 0x08);
    CQvxGuiTavroCommutationSheet* sheet = Open();
    ASSERT_NE(sheet, nullptr);
    CQvxGuiTavroCommutationFeedbackConfigPpg& feedback = sheet->GetFeedbackPage();
    sheet->SelectPage(&feedback);
    ASSERT_TRUE(Wait([&] { return feedback.GetDlgItem(IDC_CFBK_ABS_BOX)->IsWindowVisible(); }));
    CQvxDatabaseRecordset* encoders = Recordset("AbsEncByModel");
    // "Populate From Database": the manufacturer, then its model, as picked from the lists.
    kvtest::OnNextModal([](CWnd* dialog) {
        auto* picker = dynamic_cast<CSelectAbsEncFromDbDlg*>(dialog);
        ASSERT_NE(picker, nullptr);
        picker->OnPopupSelection(1, "Tamagawa");
        picker->OnPopupSelection(2, "TS5700");
        kvtest::Click(dialog->GetDlgItem(IDC_SAE_OK));
    });
    kvtest::Click(feedback.GetDlgItem(IDC_CFBK_POPULATE));
    // The picker leaves the recordset with no filter.
    EXPECT_TRUE(encoders->filterField.IsEmpty());
    // The first model's single-turn 17 and protocol show; its protocol carries no alignment bits,
    // so align is 0 and disabled.
    EXPECT_EQ(Text(&feedback, IDC_CFBK_SINGLE_WORK), "17");
    EXPECT_EQ(Text(&feedback, IDC_CFBK_PROTOCOL), "T-format");
    // T-format carries no alignment bits.
    EXPECT_EQ(Text(&feedback, IDC_CFBK_ALIGN_WORK), "0");
    EXPECT_FALSE(feedback.GetDlgItem(IDC_CFBK_ALIGN_WORK)->IsWindowEnabled());

    // Moving the recordset and refreshing its clients fills the box from the second model, with
    // alignment enabled.
    ASSERT_TRUE(encoders->FindFirst("Model", "EQN1325"));
    encoders->NotifyClientsRefresh();
    EXPECT_EQ(Text(&feedback, IDC_CFBK_PROTOCOL), "Endat2.2");
    EXPECT_TRUE(feedback.GetDlgItem(IDC_CFBK_ALIGN_WORK)->IsWindowEnabled());
    Screenshot(sheet, "tavro_commutation_abs_encoder");
    kvtest::Click(&sheet->GetSendButton());
    // Words at indices 3, 0 and 4 through 1200 and 1193: index 0 gets the single-turn 13, and
    // index 4 gets 0x40, the 4 align bits shifted up by 4 as the bit-count test reads them.
    EXPECT_TRUE(Wait([&] { return Indexed(kTavro, 1200, 1193, 3) == 1; })) << Indexed(kTavro, 1200, 1193, 3);
    EXPECT_TRUE(Wait([&] { return Indexed(kTavro, 1200, 1193, 0) == 13; })) << Indexed(kTavro, 1200, 1193, 0);
    EXPECT_EQ(Indexed(kTavro, 1200, 1193, 4), 0x40);
}

// The page sends its bound fields first: an encoder type the drive reports as
// none of the three keeps only the type from being written, and asks nothing.
TEST_F(TavroCommutationDatabaseTest, AnUnchosenEncoderTypeStillLetsTheBoundFieldsGo)
{
    SetHardware(0x8200);
    SetRegister(kTavro, kCim, 9);
    SetRegister(kTavro, kMft, 0x08);
    // Index 3 at 7, which the protocol column shows as ERROR.
    SetIndexed(kTavro, 1200, 1193, 3, 7);
    CQvxGuiTavroCommutationSheet* sheet = Open();
    ASSERT_NE(sheet, nullptr);
    CQvxGuiTavroCommutationFeedbackConfigPpg& feedback = sheet->GetFeedbackPage();
    sheet->SelectPage(&feedback);
    ASSERT_TRUE(Wait([&] { return feedback.GetDlgItem(IDC_CFBK_ABS_BOX)->IsWindowVisible(); }));
    ASSERT_TRUE(Wait([&] { return Text(&feedback, IDC_CFBK_PROTOCOL_DRIVE) == "ERROR"; }))
        << Text(&feedback, IDC_CFBK_PROTOCOL_DRIVE).GetString();
    CWnd* single = feedback.GetDlgItem(IDC_CFBK_SINGLE_WORK);
    single->SetWindowText("");
    single->SetFocus();
    kvtest::TypeText(single, "14");
    Boxes();
    // The send writes the single-turn 14 without asking for a type and leaves index 3 at 7.
    kvtest::Click(&sheet->GetSendButton());
    EXPECT_TRUE(Wait([&] { return Indexed(kTavro, 1200, 1193, 0) == 14; })) << Indexed(kTavro, 1200, 1193, 0);
    EXPECT_FALSE(Shown(Boxes(), "Please select an encoder type"));
    EXPECT_EQ(Indexed(kTavro, 1200, 1193, 3), 7);
}

// ---------------------------------------------------------------------------
// Typed as the user types it, and taken by Tab.
static void TypeAndTab(CWnd* page, int id, const char* text)
{
    // Focus comes first so that Tab leaves the field and commits the entry.
    CWnd* field = page->GetDlgItem(id);
    field->SetFocus();
    field->SetWindowText("");
    kvtest::TypeText(field, text);
    kvtest::PressKey(field, VK_TAB);
}

// An odd count is lowered to the even one below; what the field keeps is told once, naming it.
TEST_F(TavroCommutationTest, PoleEntriesAreEvenAndWithinRangeAndToldWhenChanged)
{
    CQvxGuiTavroCommutationSheet* sheet = Open();
    ASSERT_NE(sheet, nullptr);
    CQvxGuiTavroCommutationConfigPpg& config = sheet->GetConfigPage();
    // Cases run in order on one field. Fractions round to the nearest even count (7.6 up to 8, 8.5
    // down to 8), an odd 7 drops to 6, and values outside 2 to 100 are clamped.
    const struct {
        const char* typed;
        const char* shown;
        const char* told;  // null: nothing told
    } cases[] = {
        {"6", "6", nullptr},
        {"7", "6", "\"Number of Poles\" takes 7 as 6: a rotary motor has an even number of poles."},
        {"8.5", "8", "\"Number of Poles\" takes 8.5 as 8: a rotary motor has an even number of poles."},
        {"7.6", "8", "\"Number of Poles\" takes 7.6 as 8"},
        {"1", "2", "\"Number of Poles\" must be in the range 2 to 100.  Entered value has been automatically adjusted to 2."},
        {"101", "100", "\"Number of Poles\" must be in the range 2 to 100.  Entered value has been automatically adjusted to 100."},
        {"103", "100", "\"Number of Poles\" must be in the range 2 to 100."},
    };
    for (const auto& c : cases) {
        Boxes();
        TypeAndTab(&config, IDC_CCFG_POLES_WORK, c.typed);
        EXPECT_EQ(Text(&config, IDC_CCFG_POLES_WORK), c.shown) << c.typed;
        const std::vector<CString> boxes = Boxes();
        if (c.told) {
            // Exactly one box for each entry whose kept value differs from the typed one.
            EXPECT_EQ(boxes.size(), 1u) << c.typed;
            EXPECT_TRUE(Shown(boxes, c.told)) << c.typed << ": " << (boxes.empty() ? "" : boxes[0].GetString());
        } else {
            EXPECT_TRUE(boxes.empty()) << c.typed;
        }
    }
}

// Lines are a whole count: an entry is taken as the nearest, told, and the range is told in
// the field's own format.
TEST_F(TavroCommutationTest, LinesAreTakenAsTheNearestWholeCountAndTold)
{
    CQvxGuiTavroCommutationSheet* sheet = Open();
    ASSERT_NE(sheet, nullptr);
    CQvxGuiTavroCommutationFeedbackConfigPpg& feedback = sheet->GetFeedbackPage();
    sheet->SelectPage(&feedback);
    Settle();
    // Cases run in order, each from the previous kept value. 2.5 rounds to 3. 0.5 clamps to 1, but
    // 8 poles with 1 line give counts the drive cannot hold, so 3 stays. 1e10 clamps to
    // 2147483647, the largest LONG, and 2000.5 rounds to 2001.
    const struct {
        const char* typed;
        const char* shown;
        const char* told;  // null: not looked at (within a hair of the count kept)
    } cases[] = {
        {"2.5", "3", "\"Lines per Revolution\" takes 2.5 as 3"},
        // Held to the range, one line would give counts the drive cannot hold: the lines are kept.
        {"0.5", "3", "\"Lines per Revolution\" keeps 3: with \"Number of Poles\" 8 and \"Lines per Revolution\" 1, Scaling would be"},
        {"1e10", "2147483647", "\"Lines per Revolution\" must be in the range 1 to 2147483647.  Entered value has been automatically adjusted to 2147483647."},
        {"2000.5", "2001", nullptr},
        {"2000", "2000", nullptr},
    };
    for (const auto& c : cases) {
        Boxes();
        TypeAndTab(&feedback, IDC_CFBK_LINES_WORK, c.typed);
        EXPECT_EQ(Text(&feedback, IDC_CFBK_LINES_WORK), c.shown) << c.typed;
        if (c.told) {
            const std::vector<CString> boxes = Boxes();
            EXPECT_TRUE(Shown(boxes, c.told)) << c.typed << ": " << (boxes.empty() ? "" : boxes[0].GetString());
        }
    }
    kvtest::Click(&sheet->GetSendButton());
    // 8 poles and 2000 lines: 8000 counts over 4 pairs reduce to CCR 2000.
    EXPECT_TRUE(Wait([&] { return Register(kTavro, kLines) == 2000 && Register(kTavro, 3186) == 2000; }))
        << Register(kTavro, kLines) << " " << Register(kTavro, 3186);
}

// Poles and lines whose counts the drive cannot hold (2 poles of 10000 lines: a rollover of 40000)
// are told at the send and nothing is written; every CES the sheet writes is one the register holds.
TEST_F(TavroCommutationTest, CountsTheRegistersCannotHoldAreToldAndNotWritten)
{
    CQvxGuiTavroCommutationSheet* sheet = Open();
    ASSERT_NE(sheet, nullptr);
    CQvxGuiTavroCommutationFeedbackConfigPpg& feedback = sheet->GetFeedbackPage();
    CQvxGuiTavroCommutationConfigPpg& config = sheet->GetConfigPage();
    sheet->SelectPage(&feedback);
    Settle();
    // 10000 lines with 2 poles: 40000 counts over one pair, the rollover the box names.
    TypeAndTab(&feedback, IDC_CFBK_LINES_WORK, "10000");
    sheet->SelectPage(&config);
    Settle();
    TypeAndTab(&config, IDC_CCFG_POLES_WORK, "2");
    Boxes();
    StartTrace();
    kvtest::Click(&sheet->GetSendButton());
    const std::vector<CString> boxes = Boxes();
    EXPECT_TRUE(Shown(boxes, "Unable to set CCC, CCR and CES registers"));
    EXPECT_TRUE(Shown(boxes, "would be 40000")) << (boxes.empty() ? "no box" : boxes[0].GetString());
    Settle();
    EXPECT_TRUE(Written().empty()) << Written().size();
    // CES keeps its prepared 4294967.
    EXPECT_EQ(Register(kTavro, 3251), 4294967);
    // Trace off: the second send is checked by its registers alone.
    m_comm.RemoveClient(&m_trace);
    // Three lines fit with eight poles: the scaling written is positive.
    TypeAndTab(&config, IDC_CCFG_POLES_WORK, "8");
    sheet->SelectPage(&feedback);
    Settle();
    TypeAndTab(&feedback, IDC_CFBK_LINES_WORK, "3");
    kvtest::Click(&sheet->GetSendButton());
    // 8 poles and 3 lines: 12 counts over 4 pairs reduce to CCR 3, and 1431655765 is 2^32 / 3
    // rounded.
    EXPECT_TRUE(Wait([&] { return Register(kTavro, 3251) == 1431655765; })) << Register(kTavro, 3251);
    EXPECT_EQ(Register(kTavro, 3186), 3);
}

// The question names each value the send writes, the computed counts among them, as written.
TEST_F(TavroCommutationTest, TheSendQuestionListsTheValuesItWrites)
{
    CQvxGuiTavroCommutationSheet* sheet = Open();
    ASSERT_NE(sheet, nullptr);
    CQvxGuiTavroCommutationConfigPpg& config = sheet->GetConfigPage();
    CQvxGuiTavroCommutationFeedbackConfigPpg& feedback = sheet->GetFeedbackPage();
    TypeAndTab(&config, IDC_CCFG_POLES_WORK, "6");
    sheet->SelectPage(&feedback);
    Settle();
    TypeAndTab(&feedback, IDC_CFBK_LINES_WORK, "2000");
    Boxes();
    kvtest::Click(&sheet->GetSendButton());
    const std::vector<CString> boxes = Boxes();
    ASSERT_FALSE(boxes.empty());
    const CString& question = boxes[0];
    // The first box is the value list, not a bare yes-or-no question.
    EXPECT_TRUE(question.Find("Send settings to drive?") < 0) << question.GetString();
    // 6 poles and 2000 lines: 8000 counts over 3 pairs, so CCC 3, CCR 8000 and Scaling 536871,
    // 2^32 / 8000 rounded.
    for (const char* line : {"Press OK to send the following values to the drive:", "Number of Poles = 6\r\n",
                             "Lines per Revolution = 2000\r\n", "Comm Cycles/CCR = 3\r\n",
                             "Comm Count Rollover = 8000\r\n", "Scaling = 536871\r\n"})
        EXPECT_GE(question.Find(line), 0) << line << " in " << question.GetString();
    // Fields that do not write are not listed; nor is a line without a name.
    for (const char* line : {"???", "NONE", "Resolver Alignment Offset", "Simulated Encoder Bits"})
        EXPECT_LT(question.Find(line), 0) << line << " in " << question.GetString();
    EXPECT_TRUE(Wait([&] { return Register(kTavro, 3251) == 536871; })) << Register(kTavro, 3251);
    EXPECT_EQ(Register(kTavro, 3186), 8000);
    EXPECT_EQ(Register(kTavro, 3171), 3);
    EXPECT_EQ(Register(kTavro, kPoles), 6);
    EXPECT_EQ(Register(kTavro, kLines), 2000);

    // Cancelled, nothing is written.
    TypeAndTab(&config, IDC_CCFG_POLES_WORK, "4");
    // The next question is answered with Cancel.
    AfxQueueScriptedAnswer(IDCANCEL);
    StartTrace();
    kvtest::Click(&sheet->GetSendButton());
    // The question still lists the new 4 poles, yet nothing is written.
    EXPECT_TRUE(Shown(Boxes(), "Number of Poles = 4\r\n"));
    Settle();
    EXPECT_TRUE(Written().empty()) << Written().size();
}

// The absolute encoder's bit counts pack into shared words: each is a whole count within its
// range, told when it changes, and the word gets what the fields show.
TEST_F(TavroCommutationTest, AbsoluteEncoderBitCountsAreWholeAndWithinTheirRange)
{
    SetHardware(0x8200);
    SetRegister(kTavro, kCim, 9);
    SetRegister(kTavro, kMft, 0x08);
    CQvxGuiTavroCommutationSheet* sheet = Open();
    ASSERT_NE(sheet, nullptr);
    CQvxGuiTavroCommutationFeedbackConfigPpg& feedback = sheet->GetFeedbackPage();
    sheet->SelectPage(&feedback);
    ASSERT_TRUE(Wait([&] { return feedback.GetDlgItem(IDC_CFBK_ABS_BOX)->IsWindowVisible(); }));
    // Each count is set through its control by name: 2.5 rounds to 3, 40 clamps to 31, and 1.4
    // rounds to 1.
    const struct {
        const char* name;
        int id;
        const char* typed;
        const char* shown;
        const char* told;
    } cases[] = {
        {"Align Bits", IDC_CFBK_ALIGN_WORK, "2.5", "3", "\"Align Bits\" takes 2.5 as 3"},
        {"Absolute Encoder Position Shift", IDC_CFBK_POSITION_SHIFT_WORK, "40", "31",
         "\"Absolute Encoder Position Shift\" must be in the range 0 to 31.  Entered value has been automatically adjusted to 31."},
        {"Absolute Encoder Velocity Shift", IDC_CFBK_VELOCITY_SHIFT_WORK, "1.4", "1",
         "\"Absolute Encoder Velocity Shift\" takes 1.4 as 1"},
    };
    for (const auto& c : cases) {
        Boxes();
        feedback.GetControlList().FindControl(c.name)->SetValueText(c.typed);
        EXPECT_EQ(Text(&feedback, c.id), c.shown) << c.typed;
        EXPECT_TRUE(Shown(Boxes(), c.told)) << c.typed;
    }
    kvtest::Click(&sheet->GetSendButton());
    // Index 5 packs the velocity shift from bit 8 up and the position shift below it, 1 << 8 | 31;
    // index 4 holds the align bits from bit 4 up.
    EXPECT_TRUE(Wait([&] { return Indexed(kTavro, 1200, 1193, 5) == (1 << 8 | 31); })) << Indexed(kTavro, 1200, 1193, 5);
    EXPECT_EQ(Indexed(kTavro, 1200, 1193, 4) >> 4, 3);
}

// A phase lead is kept as the nearest the drive holds, shown so at entry and after the send;
// with this velocity scale a CPL step is 0.00229 deg/krpm, coarser than the decimals shown.
TEST_F(TavroCommutationTest, APhaseLeadShowsTheValueWrittenFromEntryOn)
{
    // With 7891 at 11 a CPL step is the 0.00229 deg/krpm of the comment above, so CPL 100 shows
    // 0.229.
    SetRegister(kTavro, 7891, 11);
    CQvxGuiTavroCommutationSheet* sheet = Open();
    ASSERT_NE(sheet, nullptr);
    CQvxGuiTavroCommutationConfigPpg& config = sheet->GetConfigPage();
    ASSERT_TRUE(Wait([&] { return Text(&config, IDC_CCFG_PHASE_DRIVE) == "0.229"; }))
        << Text(&config, IDC_CCFG_PHASE_DRIVE).GetString();
    const struct {
        const char* typed;
        const char* shown;
        LONG cpl;
    } cases[] = {{"2.5", "2.499", 1092}, {"0.750", "0.751", 328}, {"0.229", "0.229", 100}, {"0.001", "0.000", 0}};
    for (const auto& c : cases) {
        TypeAndTab(&config, IDC_CCFG_PHASE_WORK, c.typed);
        EXPECT_EQ(Text(&config, IDC_CCFG_PHASE_WORK), c.shown) << c.typed;
        // CPL 7 before each send so the wait sees the write.
        SetRegister(kTavro, 3596, 7);
        kvtest::Click(&sheet->GetSendButton());
        EXPECT_TRUE(Wait([&] { return Register(kTavro, 3596) == c.cpl; })) << c.typed << ": " << Register(kTavro, 3596);
        EXPECT_TRUE(Wait([&] { return Text(&config, IDC_CCFG_PHASE_DRIVE) == c.shown; }))
            << c.typed << ": " << Text(&config, IDC_CCFG_PHASE_DRIVE).GetString();
        // The working field still shows the value written.
        EXPECT_EQ(Text(&config, IDC_CCFG_PHASE_WORK), c.shown) << c.typed;
    }
}

// A field whose register is finer than the decimals it shows writes the value it shows.
TEST_F(TavroCommutationTest, TheAlignmentOffsetWritesTheValueItShows)
{
    SetRegister(kTavro, 13796, 0);
    CQvxGuiTavroCommutationSheet* sheet = OpenAutoPhasing();
    ASSERT_NE(sheet, nullptr);
    CQvxGuiTavroCommutationConfigPpg& config = sheet->GetConfigPage();
    ASSERT_TRUE(Wait([&] { return Text(&config, IDC_CCFG_ALIGN_WORK) == "0.0"; }))
        << Text(&config, IDC_CCFG_ALIGN_WORK).GetString();
    for (const char* typed : {"0.05", "10.03", "-0.04"}) {
        TypeAndTab(&config, IDC_CCFG_ALIGN_WORK, typed);
        const CString shown = Text(&config, IDC_CCFG_ALIGN_WORK);
        SetRegister(kTavro, 13345, 12345);
        kvtest::Click(&sheet->GetSendButton());
        EXPECT_TRUE(Wait([&] { return Register(kTavro, 13345) != 12345; })) << typed;
        // The count comes from the text shown, not the typed text: shown x 32767 / 180, rounded.
        const LONG expected = static_cast<LONG>(std::lround(atof(shown) * 32767.0 / 180.0));
        EXPECT_EQ(Register(kTavro, 13345), expected) << typed << " shown as " << shown.GetString();
    }
}

// Out of current mode the drive keeps its alignment offset: that is told before the question,
// which neither lists nor writes it, the field going back to the drive's; the rest is sent.
TEST_F(TavroCommutationTest, AnAlignmentOffsetOutOfCurrentModeIsToldBeforeTheQuestionAndLeftOut)
{
    SetRegister(kTavro, 13345, 0);
    // MOD 2 takes the drive out of current mode; the page sees it once its mode word has bit 1 or
    // 2 set.
    SetRegister(kTavro, demo_codes::MOD, 2);
    CQvxGuiTavroCommutationSheet* sheet = OpenAutoPhasing();
    ASSERT_NE(sheet, nullptr);
    CQvxGuiTavroCommutationConfigPpg& config = sheet->GetConfigPage();
    ASSERT_TRUE(Wait([&] { return Text(&config, IDC_CCFG_ALIGN_WORK) == "0.0" && (config.GetModeWord() & 6) != 0; }))
        << Text(&config, IDC_CCFG_ALIGN_WORK).GetString() << " mode " << config.GetModeWord();
    TypeAndTab(&config, IDC_CCFG_ALIGN_WORK, "0.05");
    Boxes();
    // Offset 7 and poles 6 on the drive, so the send shows which it writes: poles back to 8,
    // offset left at 7.
    SetRegister(kTavro, 13345, 7);
    SetRegister(kTavro, kPoles, 6);
    kvtest::Click(&sheet->GetSendButton());
    const std::vector<CString> boxes = Boxes();
    ASSERT_GE(boxes.size(), 2u);
    // The mode box comes first, then the question without the offset.
    EXPECT_GE(boxes[0].Find("Please switch the drive to Current Mode before changing Auto-Phase - Alignment Offset"), 0)
        << boxes[0].GetString();
    EXPECT_GE(boxes[1].Find("Press OK to send the following values to the drive:"), 0) << boxes[1].GetString();
    EXPECT_LT(boxes[1].Find("Phase Alignment Offset"), 0) << boxes[1].GetString();
    EXPECT_TRUE(Wait([&] { return Register(kTavro, kPoles) == 8; })) << "the rest is sent";
    EXPECT_EQ(Register(kTavro, 13345), 7) << "the offset is not written";
    // The field shows the drive's value again.
    EXPECT_EQ(Text(&config, IDC_CCFG_ALIGN_WORK), "0.0");
}

TEST_F(TavroCommutationTest, RampNeedsAFinalCurrentAboveTheInitialOne)
{
    CQvxGuiTavroCommutationSheet* sheet = Open();
    ASSERT_NE(sheet, nullptr);
    CQvxGuiTavroCommutationConfigPpg& config = sheet->GetConfigPage();
    ASSERT_TRUE(Wait([&] { return atof(Text(&config, IDC_CCFG_RAMP_DRIVE)) > 0; }))
        << Text(&config, IDC_CCFG_RAMP_DRIVE).GetString();
    // The time shown, typed back unchanged, keeps its register.
    CString shown = Text(&config, IDC_CCFG_RAMP_WORK);
    config.GetControlList().FindControl("Ramping Time")->SetValueText(shown);
    SetRegister(kTavro, 3378, 7);
    kvtest::Click(&sheet->GetSendButton());
    EXPECT_TRUE(Wait([&] { return Register(kTavro, 3378) == 100; })) << Register(kTavro, 3378);

    // A final current below the initial one has no ramp: nothing is shown or sent.
    config.GetControlList().FindControl("Final Current")->SetValueText("0.001");
    EXPECT_TRUE(Wait([&] { return Text(&config, IDC_CCFG_RAMP_WORK) == "ERROR"; }))
        << Text(&config, IDC_CCFG_RAMP_WORK).GetString();
    SetRegister(kTavro, 3378, 7);
    StartTrace();
    kvtest::Click(&sheet->GetSendButton());
    // The send still goes on, since CES is written; on failure the message lists every box shown.
    ASSERT_TRUE(Wait([&] { return IndexOf(Written(), 3251) >= 0; })) << [] {
        std::string all;
        for (const CString& box : Boxes())
            all += box.GetString() + std::string("|");
        return all;
    }();
    // The ramp register is not written and still reads 7.
    EXPECT_EQ(IndexOf(Written(), 3378), -1);
    EXPECT_EQ(Register(kTavro, 3378), 7);
}

TEST_F(TavroCommutationTest, ARampBeyondTheLongestIsClampedToItsLastStep)
{
    CQvxGuiTavroCommutationSheet* sheet = Open();
    ASSERT_NE(sheet, nullptr);
    CQvxGuiTavroCommutationConfigPpg& config = sheet->GetConfigPage();
    ASSERT_TRUE(Wait([&] { return atof(Text(&config, IDC_CCFG_RAMP_WORK)) > 0; }))
        << Text(&config, IDC_CCFG_RAMP_WORK).GetString();
    Boxes();
    config.GetControlList().FindControl("Ramping Time")->SetValueText("100000");
    // The box names the lower end, 0.005; the upper end depends on the currents.
    EXPECT_TRUE(Shown(Boxes(), "\"Ramping Time\" must be in the range 0.005 to "));
    EXPECT_LT(atof(Text(&config, IDC_CCFG_RAMP_WORK)), 100000);
    SetRegister(kTavro, 3378, 7);
    kvtest::Click(&sheet->GetSendButton());
    // The time shown keeps three decimals: it may lie a step below the last.
    EXPECT_TRUE(Wait([&] { return Register(kTavro, 3378) >= 32766; })) << Register(kTavro, 3378);
    EXPECT_LE(Register(kTavro, 3378), 32767);
}

// A ramp is whole steps (here 0.12 s): a time between two is taken as the nearest, told where it
// moves by more than 1 %, taken silently where it moves less, and the time the field shows is
// the time the drive's ramp shows once written.
TEST_F(TavroCommutationTest, ARampTimeIsTakenAsTheNearestStepAndToldSo)
{
    CQvxGuiTavroCommutationSheet* sheet = Open();
    ASSERT_NE(sheet, nullptr);
    CQvxGuiTavroCommutationConfigPpg& config = sheet->GetConfigPage();
    ASSERT_TRUE(Wait([&] { return atof(Text(&config, IDC_CCFG_RAMP_DRIVE)) > 0; }));
    // Shown times lie 0.12 apart: 0.5 falls between 0.485 and 0.605 and takes 0.485, a 3 % move
    // that is told; 1 takes 0.965, also told; 10 takes 9.965, a 0.35 % move taken without a box.
    const struct {
        const char* typed;
        const char* shown;
        bool told;
    } cases[] = {
        {"0.5", "0.485", true},
        {"1", "0.965", true},
        {"10", "9.965", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Boxes();
        TypeAndTab(&config, IDC_CCFG_RAMP_WORK, c.typed);
        EXPECT_EQ(Text(&config, IDC_CCFG_RAMP_WORK), c.shown);
        const std::vector<CString> boxes = Boxes();
        if (c.told) {
            EXPECT_TRUE(Shown(boxes, CString("\"Ramping Time\" takes ") + c.typed + " as " + c.shown));
        } else {
            EXPECT_FALSE(Shown(boxes, "\"Ramping Time\""));
        }
        SetRegister(kTavro, 3378, 7);
        kvtest::Click(&sheet->GetSendButton());
        EXPECT_TRUE(Wait([&] { return Register(kTavro, 3378) != 7; }));
        // Once written, the drive column shows the same time as the field.
        EXPECT_TRUE(Wait([&] { return Text(&config, IDC_CCFG_RAMP_DRIVE) == c.shown; }))
            << Text(&config, IDC_CCFG_RAMP_DRIVE).GetString();
    }
}

// The sheet with a program settings file of its own.
class TavroCommutationIniTest : public TavroCommutationTest {
protected:
    // The text is held by pointer; subclasses pass string literals.
    explicit TavroCommutationIniTest(const char* ini) : m_ini(ini) {}
    void SetUp() override
    {
        // The settings file and the fake services on it exist before the base SetUp opens the
        // sheet.
        m_home.Write("kvfact.ini", m_ini);
        m_services = std::make_unique<FakeGuiAppServices>(m_home.File("kvfact.ini"));
        TavroCommutationTest::SetUp();
    }
    void TearDown() override
    {
        // Reverse order: the base teardown runs while the services still exist.
        TavroCommutationTest::TearDown();
        m_services.reset();
    }
    const char* m_ini;
    std::unique_ptr<FakeGuiAppServices> m_services;
};

class TavroCommutationFirmwareTest : public TavroCommutationIniTest {
protected:
    // The file names 99.0 as the least firmware for resolver feedback settings and for the
    // absolute encoder; the test below checks that both are off for the demo drive.
    TavroCommutationFirmwareTest()
        : TavroCommutationIniTest("[UNLOCK_TAVRO_FUNCTION_VER]\r\nResolverFeedbackSettings=99.0\r\n"
                                  "CommutationAbsEnc=99.0\r\n")
    {
    }
};

TEST_F(TavroCommutationFirmwareTest, OlderFirmwareHasNoResolverSettingsAndNoAbsoluteEncoder)
{
    // 0x8080 lacks the 0x200 bit, so the divider box is shown on opening.
    SetHardware(0x8080);
    // CIM 8 with MFT 0x04: resolver feedback.
    SetRegister(kTavro, kCim, 8);
    SetRegister(kTavro, kMft, 0x04);
    CQvxGuiTavroCommutationSheet* sheet = Open();
    ASSERT_NE(sheet, nullptr);
    // Without bit 9 the drive has no output divider: told once, answered by the script.
    EXPECT_TRUE(Shown(Boxes(), "This drive does not have Encoder Output Divider."));
    CQvxGuiTavroCommutationSubDlg& sub = sheet->GetSubDlg();
    EXPECT_TRUE(Checked(&sub, IDC_CSUB_RESOLVER));
    EXPECT_FALSE(sub.GetDlgItem(IDC_CSUB_ABS_ENCODER)->IsWindowEnabled());
    // Quadrature and resolver exclude each other.
    kvtest::Click(sub.GetDlgItem(IDC_CSUB_QUADRATURE));
    EXPECT_FALSE(Checked(&sub, IDC_CSUB_RESOLVER));
    kvtest::Click(sub.GetDlgItem(IDC_CSUB_RESOLVER));
    EXPECT_FALSE(Checked(&sub, IDC_CSUB_QUADRATURE));
    CQvxGuiTavroCommutationFeedbackConfigPpg& feedback = sheet->GetFeedbackPage();
    sheet->SelectPage(&feedback);
    Settle();
    EXPECT_FALSE(feedback.GetDlgItem(IDC_CFBK_RESOLVER_BOX)->IsWindowVisible());
    EXPECT_FALSE(feedback.GetDlgItem(IDC_CFBK_RESOLVER_FAULT_BOX)->IsWindowVisible());
    // Neither the simulated bits nor the resolver fault box write.
    SetRegister(kTavro, 9859, 3);
    SetRegister(kTavro, 3186, 0);
    kvtest::Click(&sheet->GetSendButton());
    EXPECT_TRUE(Wait([&] { return Register(kTavro, 3186) == 1000; }));
    Settle();
    EXPECT_EQ(Register(kTavro, 9859), 3);
}

TEST_F(TavroCommutationTest, APhaseLeadBeyondItsRangeIsClampedBeforeItIsSent)
{
    CQvxGuiTavroCommutationSheet* sheet = Open();
    ASSERT_NE(sheet, nullptr);
    CQvxGuiTavroCommutationConfigPpg& config = sheet->GetConfigPage();
    ASSERT_TRUE(Wait([&] { return Text(&config, IDC_CCFG_PHASE_WORK) == "0.004"; }));
    Boxes();
    config.GetControlList().FindControl("Phase Lead")->SetValueText("5000");
    // 32767 raw is the top: 32767 x 1000 x 32 x 24000 / (10000 x 2^31) = 1.17183 deg/krpm. The
    // field's 1.172 would be 32772: the top it tells is 1.171, the register's 32744, taken as typed.
    EXPECT_TRUE(Shown(Boxes(), "\"Phase Lead\" must be in the range 0.000 to 1.171.  Entered value has been "
                               "automatically adjusted to 1.171."));
    EXPECT_EQ(Text(&config, IDC_CCFG_PHASE_WORK), "1.171");
    kvtest::Click(&sheet->GetSendButton());
    EXPECT_TRUE(Wait([&] { return Register(kTavro, 3596) == 32744; })) << Register(kTavro, 3596);
    Boxes();
    // Typed again at the top value, 1.171 is taken with no box.
    config.GetControlList().FindControl("Phase Lead")->SetValueText("1.171");
    EXPECT_EQ(Boxes(), std::vector<CString>{});
}

TEST_F(TavroCommutationTest, APhaseLeadThatCannotBeComputedReadsUnavailable)
{
    // A velocity scale shift past what a double holds makes the conversion infinite.
    SetRegister(kTavro, 7891, 4000);
    CQvxGuiTavroCommutationSheet* sheet = Open();
    ASSERT_NE(sheet, nullptr);
    CQvxGuiTavroCommutationConfigPpg& config = sheet->GetConfigPage();
    EXPECT_TRUE(Wait([&] {
        return Text(&config, IDC_CCFG_PHASE_WORK) == "Unavailable" && Text(&config, IDC_CCFG_PHASE_DRIVE) == "Unavailable";
    })) << Text(&config, IDC_CCFG_PHASE_WORK).GetString() << " / " << Text(&config, IDC_CCFG_PHASE_DRIVE).GetString();
}

class TavroCommutationFactoryTest : public TavroCommutationIniTest {
protected:
    TavroCommutationFactoryTest()
        : TavroCommutationIniTest("[MODEL DISPLAY]\r\nCustomerDisplay=factory configuration\r\n")
    {
    }
};

TEST_F(TavroCommutationFactoryTest, CalibrationOpensForSinCosAndIsRememberedInTheLayout)
{
    // Hardware 0x0210 with MFT 0x02 gives sin/cos feedback.
    SetHardware(0x0210);
    SetRegister(kTavro, kMft, 0x02);
    CQvxGuiTavroCommutationSheet* sheet = Open();
    ASSERT_NE(sheet, nullptr);
    CQvxGuiTavroCommutationFeedbackConfigPpg& feedback = sheet->GetFeedbackPage();
    ASSERT_TRUE(Checked(&sheet->GetSubDlg(), IDC_CSUB_SINCOS));
    sheet->SelectPage(&feedback);
    CWnd* button = feedback.GetDlgItem(IDC_CFBK_CALIBRATION);
    ASSERT_TRUE(Wait([&] { return button->IsWindowVisible(); }));
    kvtest::Click(button);
    ASSERT_NE(feedback.GetCalibrationWindow(), nullptr);
    EXPECT_FALSE(button->IsWindowEnabled());
    CDPropertyList bag;
    // The exchange fills the bag with the layout; bOpenAnaCalibrationDlg is 1 while the window is
    // open and 0 once it has closed.
    feedback.ExchangeSheetProperties(bag, 0);
    int open = 0;
    EXPECT_TRUE(bag.GetInt("bOpenAnaCalibrationDlg", open) && open == 1);
    feedback.GetCalibrationWindow()->SendMessage(WM_CLOSE);
    EXPECT_TRUE(button->IsWindowEnabled());
    feedback.ExchangeSheetProperties(bag, 0);
    EXPECT_TRUE(bag.GetInt("bOpenAnaCalibrationDlg", open) && open == 0);
}

// A factory file that names no least firmware for the absolute encoder: every
// page of the sheet offers it alike.
TEST_F(TavroCommutationFactoryTest, AnAbsoluteEncoderTheFactoryFileDoesNotListIsOfferedOnEveryPage)
{
    SetHardware(0x8200);
    SetRegister(kTavro, kCim, 9);
    SetRegister(kTavro, kMft, 0x08);
    CQvxGuiTavroCommutationSheet* sheet = Open();
    ASSERT_NE(sheet, nullptr);
    CQvxGuiTavroCommutationSubDlg& sub = sheet->GetSubDlg();
    EXPECT_TRUE(sub.GetDlgItem(IDC_CSUB_ABS_ENCODER)->IsWindowEnabled());
    EXPECT_TRUE(Checked(&sub, IDC_CSUB_ABS_ENCODER));
    CQvxGuiTavroCommutationConfigPpg& config = sheet->GetConfigPage();
    sheet->SelectPage(&config);
    auto* methods = static_cast<CComboBox*>(config.GetDlgItem(IDC_CCFG_INIT_METHOD));
    EXPECT_TRUE(Wait([&] { return Text(&config, IDC_CCFG_INIT_METHOD) == "Abs Encoder"; }))
        << Text(&config, IDC_CCFG_INIT_METHOD).GetString();
    std::vector<CString> offered;
    for (int i = 0; i < methods->GetCount(); ++i) {
        CString text;
        methods->GetLBText(i, text);
        offered.push_back(text);
    }
    // Only Abs Encoder and Two-phase are offered with this feedback.
    EXPECT_EQ(offered, (std::vector<CString>{"Abs Encoder", "Two-phase"}));
    CQvxGuiTavroCommutationFeedbackConfigPpg& feedback = sheet->GetFeedbackPage();
    sheet->SelectPage(&feedback);
    EXPECT_TRUE(Wait([&] { return feedback.GetDlgItem(IDC_CFBK_ABS_BOX)->IsWindowVisible(); }));
}

TEST_F(TavroCommutationTest, SpinArrowsStepTheTachometerFieldsWithinTheirRange)
{
    SetRegister(kTavro, kMft, 0x11);  // quadrature and tachometer
    CQvxGuiTavroCommutationSheet* sheet = Open();
    ASSERT_NE(sheet, nullptr);
    CQvxGuiTavroCommutationFeedbackConfigPpg& feedback = sheet->GetFeedbackPage();
    sheet->SelectPage(&feedback);
    CWnd* spin = feedback.GetDlgItem(IDC_CFBK_TACH_GAIN_SPIN);
    ASSERT_TRUE(Wait([&] { return spin->IsWindowVisible(); }));
    CRect area;
    spin->GetClientRect(&area);
    const struct {
        const char* start;
        bool up;
        const char* shown;
    } cases[] = {{"50", true, "51.00"}, {"50", false, "49.00"}, {"100", true, "100.00"}, {"0", false, "0.00"}};
    for (const auto& c : cases) {
        feedback.GetControlList().FindControl("Tach Gain")->SetValueText(c.start);
        // A click one pixel from the top hits the up arrow, and two from the bottom the down
        // arrow.
        kvtest::ClickAt(spin, CPoint(area.Width() / 2, c.up ? 1 : area.Height() - 2));
        EXPECT_EQ(Text(&feedback, IDC_CFBK_TACH_GAIN_WORK), c.shown) << c.start << " " << c.up;
    }
}

// ---------------------------------------------------------------------------
// The real auto-phasing window under the page that opens it.
class TavroCommutationProcedureTest : public TavroCommutationTest {
protected:
    void RegisterWindows(CGuiUpdateDlgIdMap& registry) override
    {
        RegisterCommutationWindows(registry);
        RegisterMotorProcedureWindows(registry);
    }
};

TEST_F(TavroCommutationProcedureTest, TheRealAutoPhasingWindowReportsToThePageThatOpenedIt)
{
    CQvxGuiTavroCommutationSheet* sheet = OpenAutoPhasing();
    ASSERT_NE(sheet, nullptr);
    CQvxGuiTavroCommutationConfigPpg& config = sheet->GetConfigPage();
    CWnd* button = config.GetDlgItem(IDC_CCFG_AUTOPHASE_BUTTON);
    ASSERT_TRUE(button->IsWindowVisible());
    kvtest::Click(button);
    auto* child = dynamic_cast<CQvxAutoPhasingDlg*>(config.GetAutoPhasingWindow());
    ASSERT_NE(child, nullptr);
    EXPECT_FALSE(button->IsWindowEnabled());
    // Picking another method enables the method's controls, but not the button of the open window.
    auto* methods = static_cast<CComboBox*>(config.GetDlgItem(IDC_CCFG_INIT_METHOD));
    ASSERT_GT(methods->GetCount(), 1);
    // Every method, from last to first, leaves the button disabled while the window is open.
    for (int i = methods->GetCount() - 1; i >= 0; --i) {
        ASSERT_TRUE(kvtest::PickItem(methods, i));
        EXPECT_FALSE(button->IsWindowEnabled()) << "method " << i;
    }
    // Closing it hands the button back: the window knew its page.
    child->SendMessage(WM_CLOSE);
    // The real window's close reaches the page as well.
    EXPECT_TRUE(Wait([&] { return button->IsWindowEnabled() && config.GetAutoPhasingWindow() == nullptr; }));
}

// The Drive column only shows what the drive holds: Tab passes its boxes by and
// neither a key nor a click changes one.
TEST_F(TavroCommutationTest, TheDriveColumnsPhaseSequenceBoxTakesNeitherTheFocusNorAChange)
{
    CQvxGuiTavroCommutationSheet* sheet = OpenAutoPhasing();
    ASSERT_NE(sheet, nullptr);
    CQvxGuiTavroCommutationConfigPpg& config = sheet->GetConfigPage();
    CWnd* align = config.GetDlgItem(IDC_CCFG_ALIGN_WORK);
    CWnd* box = config.GetDlgItem(IDC_CCFG_SEQUENCE_DRIVE);
    ASSERT_TRUE(align->IsWindowVisible() && align->IsWindowEnabled());
    ASSERT_TRUE(box->IsWindowVisible());
    ASSERT_FALSE(Checked(&config, IDC_CCFG_SEQUENCE_DRIVE)) << "the drive's sequence is not reversed";

    kvtest::Click(align);
    ASSERT_EQ(CWnd::GetFocus(), align);
    // Four Tabs from the alignment offset never land on the drive column's box.
    for (int press = 0; press < 4; ++press) {
        kvtest::PressKey(CWnd::GetFocus(), VK_TAB);
        EXPECT_NE(CWnd::GetFocus(), box) << "after Tab " << press + 1;
    }
    // Neither Space nor a click changes the box.
    kvtest::PressKey(box, VK_SPACE);
    kvtest::Click(box);
    Settle();
    EXPECT_FALSE(Checked(&config, IDC_CCFG_SEQUENCE_DRIVE));
    EXPECT_FALSE(box->IsWindowEnabled()) << "grey, as the column's other boxes";
}

// A phase lead is degrees of the lines, a ramp time steps of the currents' rise: typed before
// those change, each is taken again with them, told where it moves, and the question lists
// what the drive then holds. The lines are left by Tab, or Send is clicked while still in them.
TEST_F(TavroCommutationTest, APhaseLeadOrRampTypedBeforeWhatItConvertsByChangesIsWrittenAsListed)
{
    CQvxGuiTavroCommutationSheet* sheet = Open();
    ASSERT_NE(sheet, nullptr);
    CQvxGuiTavroCommutationConfigPpg& config = sheet->GetConfigPage();
    CQvxGuiTavroCommutationFeedbackConfigPpg& feedback = sheet->GetFeedbackPage();
    ASSERT_TRUE(Wait([&] { return atof(Text(&config, IDC_CCFG_RAMP_DRIVE)) > 0; }));
    // Returns the text after "Name = " up to the line end, or "(not listed)".
    const auto listed = [](const CString& question, const char* name) {
        const CString key = CString(name) + " = ";
        const int at = question.Find(key);
        return at < 0 ? CString("(not listed)") : question.Mid(at + key.GetLength()).SpanExcluding("\r\n");
    };
    const struct {
        const char* lines;
        bool tabOut;
    } cases[] = {{"500", true}, {"250", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        sheet->SelectPage(&config);
        Settle();
        // 1.171 is the top at 1000 lines, as the clamp test shows, and 3000 s is a long ramp.
        TypeAndTab(&config, IDC_CCFG_PHASE_WORK, "1.171");
        TypeAndTab(&config, IDC_CCFG_RAMP_WORK, "3000");
        // Half the rise halves each step: 3000 s is beyond the longest ramp that is left.
        const double initial = atof(Text(&config, IDC_CCFG_INITIAL_CURRENT_WORK));
        const double final = atof(Text(&config, IDC_CCFG_FINAL_CURRENT_WORK));
        Boxes();
        CString middle;
        // A current halfway between initial and final halves the rise, so each step halves and
        // 3000 s no longer fits.
        middle.Format("%0.3f", (initial + final) / 2);
        TypeAndTab(&config, IDC_CCFG_INITIAL_CURRENT_WORK, middle);
        EXPECT_TRUE(Shown(Boxes(), "cannot be held with this \"Initial Current\""));
        sheet->SelectPage(&feedback);
        Settle();
        CWnd* lines = feedback.GetDlgItem(IDC_CFBK_LINES_WORK);
        lines->SetFocus();
        lines->SetWindowText("");
        kvtest::TypeText(lines, c.lines);
        if (c.tabOut) {
            kvtest::PressKey(lines, VK_TAB);
            // Fewer lines make each CPL step smaller, so 1.171 would need more than CPL's top
            // count.
            EXPECT_TRUE(Shown(Boxes(), "\"Phase Lead\" 1.171 cannot be held with this \"Lines per Revolution\""));
        }
        kvtest::Click(&sheet->GetSendButton());
        const std::vector<CString> boxes = Boxes();
        const auto question = std::find_if(boxes.begin(), boxes.end(),
                                           [](const CString& box) { return box.Find("Press OK to send") >= 0; });
        ASSERT_NE(question, boxes.end());
        const CString phase = listed(*question, "Phase Lead");
        const CString ramp = listed(*question, "Ramping Time");
        // The listed lead is not the typed 1.171, and the drive column later shows exactly the
        // listed values.
        EXPECT_NE(phase, "1.171");
        EXPECT_TRUE(Wait([&] { return Register(kTavro, kLines) == atoi(c.lines); }));
        EXPECT_TRUE(Wait([&] { return Text(&config, IDC_CCFG_PHASE_DRIVE) == phase; }))
            << "listed " << phase.GetString() << ", the drive holds " << Text(&config, IDC_CCFG_PHASE_DRIVE).GetString()
            << " (CPL " << Register(kTavro, 3596) << ")";
        EXPECT_TRUE(Wait([&] { return Text(&config, IDC_CCFG_RAMP_DRIVE) == ramp; }))
            << "listed " << ramp.GetString() << ", the drive holds " << Text(&config, IDC_CCFG_RAMP_DRIVE).GetString()
            << " (CIR " << Register(kTavro, 3378) << ")";
    }
}

// A phase lead the user never typed keeps what it shows when the lines it converts by change (or
// a box says why not, naming both), and the count written is the one for what the question lists.
TEST_F(TavroCommutationTest, AnUntouchedPhaseLeadKeepsWhatItShowsWhenTheLinesChange)
{
    // CPL 4370 at 1000 lines is about 4370 x 0.0000358 = 0.156. At 100 lines the same lead needs
    // CPL 43700, past 32767, so only that case tells; 500 and 10000 lines fit.
    SetRegister(kTavro, 3596, 4370);
    CQvxGuiTavroCommutationSheet* sheet = Open();
    ASSERT_NE(sheet, nullptr);
    CQvxGuiTavroCommutationConfigPpg& config = sheet->GetConfigPage();
    CQvxGuiTavroCommutationFeedbackConfigPpg& feedback = sheet->GetFeedbackPage();
    ASSERT_TRUE(Wait([&] { return atof(Text(&config, IDC_CCFG_PHASE_WORK)) > 0; }));
    const CString before = Text(&config, IDC_CCFG_PHASE_WORK);
    const struct {
        const char* lines;
        bool told;
    } cases[] = {{"500", false}, {"10000", false}, {"100", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        sheet->SelectPage(&feedback);
        Settle();
        Boxes();
        TypeAndTab(&feedback, IDC_CFBK_LINES_WORK, c.lines);
        Settle();
        // Runs the page's update pass directly so its response to the new lines shows now.
        config.ProcessResponses();  // the page's next update pass
        const std::vector<CString> boxes = Boxes();
        EXPECT_EQ(Shown(boxes, ("\"Phase Lead\" " + before + " cannot be held with this \"Lines per Revolution\"").GetString()),
                  c.told);
        if (!c.told) {
            EXPECT_EQ(Text(&config, IDC_CCFG_PHASE_WORK), before);
        }
    }
    // Corrected, the lines let the lead hold what it showed again.
    TypeAndTab(&feedback, IDC_CFBK_LINES_WORK, "500");
    Settle();
    EXPECT_EQ(Text(&config, IDC_CCFG_PHASE_WORK), before);
    Boxes();
    kvtest::Click(&sheet->GetSendButton());
    // The question lists the lead as first shown.
    EXPECT_TRUE(Shown(Boxes(), ("Phase Lead = " + before + "\r\n").GetString()));
    ASSERT_TRUE(Wait([&] { return Register(kTavro, kLines) == 500; }));
    EXPECT_TRUE(Wait([&] { return Text(&config, IDC_CCFG_PHASE_DRIVE) == before; }))
        << "listed " << before.GetString() << ", the drive holds " << Text(&config, IDC_CCFG_PHASE_DRIVE).GetString()
        << " (CPL " << Register(kTavro, 3596) << ")";
}

// A bit count typed with a fraction is told at entry as the whole count kept, as any entry's.
TEST_F(TavroCommutationTest, SimulatedEncoderBitsWithAFractionAreToldAtEntry)
{
    SetHardware(0x8280);  // a resolver input and the output divider
    SetRegister(kTavro, kMft, 0x04);
    CQvxGuiTavroCommutationSheet* sheet = Open();
    ASSERT_NE(sheet, nullptr);
    CQvxGuiTavroCommutationFeedbackConfigPpg& feedback = sheet->GetFeedbackPage();
    sheet->SelectPage(&feedback);
    ASSERT_TRUE(Wait([&] { return feedback.GetDlgItem(IDC_CFBK_SIMBITS_WORK)->IsWindowVisible(); }));
    Boxes();
    // 11.6 rounds to 12, and the entry box says so.
    TypeAndTab(&feedback, IDC_CFBK_SIMBITS_WORK, "11.6");
    const std::vector<CString> boxes = Boxes();
    EXPECT_TRUE(Shown(boxes, "\"Simulated Encoder Bits\" takes 11.6 as 12")) << (boxes.empty() ? "no box" : boxes[0].GetString());
    EXPECT_EQ(Text(&feedback, IDC_CFBK_SIMBITS_WORK), "12");
}

// Lines whose commutation counts the drive cannot hold with the working poles are refused at
// entry, the field keeping its lines, rather than taken and refused at every Send.
TEST_F(TavroCommutationTest, LinesWhoseCountsTheDriveCannotHoldAreRefusedAtEntry)
{
    CQvxGuiTavroCommutationSheet* sheet = Open();
    ASSERT_NE(sheet, nullptr);
    CQvxGuiTavroCommutationFeedbackConfigPpg& feedback = sheet->GetFeedbackPage();
    sheet->SelectPage(&feedback);
    Settle();
    // With 8 poles, 1 or 2 lines give counts the drive cannot hold, so the field keeps 1000.
    for (const char* lines : {"1", "2"}) {
        SCOPED_TRACE(lines);
        Boxes();
        TypeAndTab(&feedback, IDC_CFBK_LINES_WORK, lines);
        const std::vector<CString> boxes = Boxes();
        EXPECT_TRUE(Shown(boxes, ("\"Lines per Revolution\" keeps 1000: with \"Number of Poles\" 8 and "
                                  "\"Lines per Revolution\" " + CString(lines) + ", ").GetString()))
            << (boxes.empty() ? "no box" : boxes[0].GetString());
        EXPECT_EQ(Text(&feedback, IDC_CFBK_LINES_WORK), "1000");
    }
    Boxes();
    // Lines at 7 on the drive so the send's write of 1000 shows.
    SetRegister(kTavro, kLines, 7);
    kvtest::Click(&sheet->GetSendButton());
    EXPECT_TRUE(Wait([&] { return Register(kTavro, kLines) == 1000; })) << "the send goes with the lines kept";
    EXPECT_FALSE(Shown(Boxes(), "Unable to set CCC, CCR and CES registers"));
}

// A linear resolution with a fraction offers the divisors its count of hundredths allows: 0.5 um
// is 50 hundredths, divided by 1, 2 or 5 only.
TEST_F(TavroCommutationTest, ALinearResolutionOffersTheDivisorsItsCountAllows)
{
    // 419 at 1 makes the lines field a linear resolution.
    SetRegister(kTavro, 419, 1);
    CQvxGuiTavroCommutationSheet* sheet = Open();
    ASSERT_NE(sheet, nullptr);
    CQvxGuiTavroCommutationFeedbackConfigPpg& feedback = sheet->GetFeedbackPage();
    sheet->SelectPage(&feedback);
    Settle();
    TypeAndTab(&feedback, IDC_CFBK_LINES_WORK, "0.5");
    auto* divisor = dynamic_cast<CComboBox*>(feedback.GetDlgItem(IDC_CFBK_DIVISOR));
    ASSERT_NE(divisor, nullptr);
    std::vector<int> offered;
    for (int i = 0; i < divisor->GetCount(); ++i)
        offered.push_back(static_cast<int>(divisor->GetItemData(i)));
    // 0.5 um is 50 hundredths; of 1, 2, 4, 5 and 8, only 1, 2 and 5 divide 50.
    EXPECT_EQ(offered, (std::vector<int>{1, 2, 5})) << Text(&feedback, IDC_CFBK_LINES_WORK).GetString();
}

// A divisor the drive holds that its linear resolution does not allow (4 at 0.5 um) is not
// quietly replaced by 1: the working choice stays empty, the Drive column shows 4, and a Send
// asks for a divisor and writes nothing the user did not choose.
TEST_F(TavroCommutationTest, AHeldDivisorTheResolutionDoesNotAllowIsNeverWrittenAsAnother)
{
    SetRegister(kTavro, 419, 1);
    SetRegister(kTavro, kLines, 50);
    // Output word 0x94 holds divisor 4, which 50 hundredths do not allow.
    SetRegister(kTavro, kOutputWord, 0x94);
    CQvxGuiTavroCommutationSheet* sheet = Open();
    ASSERT_NE(sheet, nullptr);
    CQvxGuiTavroCommutationFeedbackConfigPpg& feedback = sheet->GetFeedbackPage();
    sheet->SelectPage(&feedback);
    Settle();
    auto* divisor = dynamic_cast<CComboBox*>(feedback.GetDlgItem(IDC_CFBK_DIVISOR));
    ASSERT_NE(divisor, nullptr);
    EXPECT_EQ(Text(&feedback, IDC_CFBK_DIVISOR_DRIVE), "4");
    for (const char* lines : {"", "0.5"}) {
        SCOPED_TRACE(lines);
        if (*lines)
            TypeAndTab(&feedback, IDC_CFBK_LINES_WORK, lines);
        // No selection, both as opened and after typing 0.5 again.
        EXPECT_EQ(divisor->GetCurSel(), -1) << "shows divisor " << divisor->GetItemData(std::max(0, divisor->GetCurSel()));
    }
    Boxes();
    kvtest::Click(&sheet->GetSendButton());
    // Send asks for a divisor and leaves the word at 0x94.
    EXPECT_TRUE(Shown(Boxes(), "Please select an encoder divisor"));
    Settle();
    EXPECT_EQ(Register(kTavro, kOutputWord), 0x94);
}
