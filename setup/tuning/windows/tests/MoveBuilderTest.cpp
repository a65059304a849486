// The Profile Generator on the demo drives: profile lists, editing, the
// exchange with the drive's profile tables, run control and backups.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "TuningDemoFixture.h"
#include "comm/trace/CommManagerTraceClient.h"
#include "controls/DListComboCtrl.h"
#include "platform/core/Archive.h"
#include "platform/core/File.h"
#include "platform/core/SpecialFolders.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/Menu.h"
#include "platform/ui/UserInput.h"
#include "setup/tuning/windows/ProfileBackupEngine.h"
#include "setup/tuning/windows/ProfileQuickBackup.h"
#include "setup/tuning/windows/QvxGuiMoveBuilderDlg.h"
#include "platform/ui/Bitmap.h"
#include "testing/WindowPixels.h"
#include "testing/WindowShot.h"
#include "foundation/NumberHelpers.h"

namespace {

using namespace demo_codes;

struct Step {
    int control, trigger, action, controlValue, triggerValue;
};

CQvxMoveBuilderStepArray MakeProfile(const std::vector<Step>& steps)
{
    CQvxMoveBuilderStepArray profile;
    for (const Step& s : steps) {
        CQvxMoveBuilderStep step(&profile);
        step.m_controlType = s.control;
        step.m_triggerType = s.trigger;
        step.m_action = s.action;
        step.m_controlValue = s.controlValue;
        step.m_triggerValue = s.triggerValue;
        profile.AddStep(step);
    }
    return profile;
}

bool SameSteps(const CQvxMoveBuilderStepArray& a, const CQvxMoveBuilderStepArray& b)
{
    if (a.GetSize() != b.GetSize())
        return false;
    for (int i = 0; i < a.GetSize(); ++i) {
        const CQvxMoveBuilderStep &x = a.GetAt(i), &y = b.GetAt(i);
        if (x.PackedWord() != y.PackedWord() || x.m_controlValue != y.m_controlValue ||
            x.m_triggerValue != y.m_triggerValue)
            return false;
    }
    return true;
}

// Records what the window asks of the engine; starts every run, or refuses each with a reason.
class RecordingBackupEngine : public CProfileBackupEngine {
public:
    int BackupDrive(int drive, const CString& name, const CString& templateName, const CString& path,
                    const CString& success, CString& whyNot) override
    {
        CString call;
        call.Format("backup %d %s %s %s | %s", drive, static_cast<const char*>(name),
                    static_cast<const char*>(templateName), static_cast<const char*>(path),
                    static_cast<const char*>(success));
        return Record(call, whyNot);
    }
    int RestoreDrive(int drive, const CString& name, const CString& path, const CString& success,
                     CString& whyNot) override
    {
        CString call;
        call.Format("restore %d %s %s | %s", drive, static_cast<const char*>(name), static_cast<const char*>(path),
                    static_cast<const char*>(success));
        return Record(call, whyNot);
    }
    RestoreEnd LastRestoreEnd() override { return kDriveReached; }
    int Record(const CString& call, CString& whyNot)
    {
        m_calls.push_back(call);
        whyNot = m_refusal;
        return m_refusal.IsEmpty() ? 1 : 0;
    }
    std::vector<CString> m_calls;
    CString m_refusal;
};

class MoveBuilderTest : public TuningDemoTest {
protected:
    void SetUp() override
    {
        TuningDemoTest::SetUp();
        m_frame.m_registry.RegisterGui("MOVE_MAKER", RUNTIME_CLASS(CQvxGuiMoveBuilderDlg), kFamilyKreln | kFamilyTavro,
                                       0);
    }
    void PrepareModel() override
    {
        // Saved profile 0: three chained steps; saved profile 3: one step.
        WriteSavedProfile(kTavro, 0, m_profile0);
        WriteSavedProfile(kTavro, 3, m_profile3);
    }
    void WriteSavedProfile(int drive, int n, const CQvxMoveBuilderStepArray& steps)
    {
        CSingleLock lock(&Model().Lock(), TRUE);
        for (int i = 0; i < steps.GetSize(); ++i) {
            const CQvxMoveBuilderStep& step = steps.GetAt(i);
            SetRegister(drive, PPI, i);
            const LONG cells[] = {step.m_controlValue, step.m_triggerValue, static_cast<LONG>(step.PackedWord())};
            for (int column = 0; column < 3; ++column) {
                SetRegister(drive, PTI, column);
                SetRegister(drive, PTA, cells[column]);
            }
        }
        SetRegister(drive, SC, 32 + n);
    }
    // The drive's working table as steps, up to the first that does not chain.
    CQvxMoveBuilderStepArray DriveTable(int drive)
    {
        CSingleLock lock(&Model().Lock(), TRUE);
        CQvxMoveBuilderStepArray steps;
        for (int i = 0; i < 16; ++i) {
            SetRegister(drive, PPI, i);
            LONG cells[3];
            for (int column = 0; column < 3; ++column) {
                SetRegister(drive, PTI, column);
                cells[column] = Register(drive, PTA);
            }
            CQvxMoveBuilderStep step(&steps);
            step.m_controlValue = cells[0];
            step.m_triggerValue = cells[1];
            step.Unpack(static_cast<DWORD>(cells[2]));
            steps.AddStep(step);
            if (step.m_action != kActionNextStep)
                break;
        }
        return steps;
    }
    CQvxGuiMoveBuilderDlg* Open(int drive = kTavro)
    {
        AfxWriteProfileInt("GENERAL", "DFLTDRV", drive);
        auto* dlg = dynamic_cast<CQvxGuiMoveBuilderDlg*>(m_frame.m_registry.CreateGui("MOVE_MAKER", nullptr, 1));
        if (!dlg)
            return nullptr;
        EXPECT_TRUE(Wait([&] { return dlg->GetDrive() == drive && dlg->AreStagesDone() && Idle(dlg); }));
        return dlg;
    }
    static bool Idle(CQvxGuiMoveBuilderDlg* dlg)
    {
        return !dlg->IsBusy() && dlg->GetSelectedProfile() >= 0;
    }
    static CDListComboCtrl* WorkList(CWnd* dlg) { return static_cast<CDListComboCtrl*>(dlg->GetDlgItem(IDC_MOVE_WORK_LIST)); }
    static CComboBox* Combo(CWnd* dlg, int id) { return static_cast<CComboBox*>(dlg->GetDlgItem(id)); }
    static CPoint CellCentre(CListCtrl* list, int row, int column)
    {
        CRect cell;
        list->GetSubItemRect(row, column, LVIR_LABEL, cell);
        return cell.CenterPoint();
    }
    // Types a value into a cell of the working list as a user would.
    static void EditCell(CDListComboCtrl* list, int row, int column, const char* text)
    {
        list->SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
        kvtest::ClickAt(list, CellCentre(list, row, column));
        kvtest::ClickAt(list, CellCentre(list, row, column));
        CWnd* edit = list->GetDlgItem(IDC_INPLACE_EDIT);
        ASSERT_NE(edit, nullptr);
        edit->SetWindowText("");
        kvtest::TypeText(edit, text);
        kvtest::PressKey(edit, VK_RETURN);
        // A value told about opens the cell again (AfterASlipInAStepCellTheNextKeyLandsInThatCell): Esc leaves it.
        AfxPumpMessagesUntil([&] { return list->GetDlgItem(IDC_INPLACE_EDIT) != edit; }, 5000);
        if (CWnd* again = list->GetDlgItem(IDC_INPLACE_EDIT)) {
            kvtest::PressKey(again, VK_ESCAPE);
            AfxPumpMessagesUntil([&] { return list->GetDlgItem(IDC_INPLACE_EDIT) == nullptr; }, 5000);
        }
    }

    CQvxMoveBuilderStepArray m_profile0 = MakeProfile({{kControlVelocity, kTriggerTime, kActionNextStep, 100, 50},
                                                       {kControlCurrent, kTriggerPositionInc, kActionNextStep, -5, 4000},
                                                       {kControlVelocity, kTriggerTime, kActionStopHoldPosition, 0, 10}});
    CQvxMoveBuilderStepArray m_profile3 = MakeProfile({{kControlPosition, kTriggerPositionAbs, kActionStopDisable, 7, 8}});
};

TEST_F(MoveBuilderTest, ProfileListsFollowTheDriveFamilyAndTheSelectedProfileIsRead)
{
    CQvxGuiMoveBuilderDlg* tavro = Open(kTavro);
    ASSERT_NE(tavro, nullptr);
    EXPECT_EQ(tavro->GetProfileCount(), 16);
    EXPECT_EQ(Combo(tavro, IDC_MOVE_PROFILE)->GetCount(), 16);
    EXPECT_EQ(tavro->GetSelectedProfile(), 0);
    ASSERT_TRUE(SameSteps(tavro->DriveProfile(0), m_profile0));
    EXPECT_EQ(Register(kTavro, RC), 32);
    auto* driveList = static_cast<CReportCtrl*>(tavro->GetDlgItem(IDC_MOVE_DRIVE_LIST));
    ASSERT_EQ(driveList->GetItemCount(), 3);
    EXPECT_EQ(driveList->GetItemText(2, 0), "03");
    EXPECT_EQ(driveList->GetItemText(1, 3), "Position (inc)");
    EXPECT_EQ(driveList->GetItemText(1, 4), "4000 cts");
    EXPECT_EQ(driveList->GetItemText(0, 4), "0.500 s");
    EXPECT_EQ(driveList->GetItemText(2, 5), "Stop-Hold Pos");
    Screenshot(tavro, "profile-generator");

    // A one-step profile is read as one step.
    ASSERT_TRUE(kvtest::PickItem(Combo(tavro, IDC_MOVE_PROFILE), 3));
    ASSERT_TRUE(Wait([&] { return Idle(tavro) && SameSteps(tavro->DriveProfile(3), m_profile3); }));
    EXPECT_EQ(Register(kTavro, RC), 35);
    tavro->DestroyWindow();

    CQvxGuiMoveBuilderDlg* kreln = Open(1);
    ASSERT_NE(kreln, nullptr);
    EXPECT_EQ(Combo(kreln, IDC_MOVE_PROFILE)->GetCount(), 8);
}

TEST_F(MoveBuilderTest, EditingSendingAndSavingTheWorkingProfile)
{
    CQvxGuiMoveBuilderDlg* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    CDListComboCtrl* list = WorkList(dlg);
    ASSERT_EQ(list->GetItemCount(), 1);
    EXPECT_EQ(list->GetItemText(0, 1), "Velocity");
    kvtest::Click(dlg->GetDlgItem(IDC_MOVE_ADD_STEP));
    ASSERT_EQ(list->GetItemCount(), 2);
    CString total;
    dlg->GetDlgItemText(IDC_MOVE_TOTAL_STEPS, total);
    EXPECT_EQ(total, "Total steps: 2");

    // Values are typed in engineering units (how each is told: the table test below).
    EditCell(list, 0, 4, "1.5 s");
    EXPECT_EQ(dlg->Working().GetAt(0).m_triggerValue, 150);
    EXPECT_EQ(list->GetItemText(0, 4), "1.500 s");
    EXPECT_TRUE(dlg->IsWorkChanged());
    // Chaining: the first step goes on to the second; a third after a stop is unreachable.
    dlg->Working().ElementAt(0).m_action = kActionNextStep;
    dlg->Working().ElementAt(1).m_triggerValue = 20;
    kvtest::Click(dlg->GetDlgItem(IDC_MOVE_ADD_STEP));
    EXPECT_EQ(list->GetItemBkColor(0, 0), 0xF0FAF0u);
    EXPECT_EQ(list->GetItemBkColor(0, 1), 0xFFFFFFu);
    EXPECT_EQ(list->GetItemBkColor(0, 2), 0x8080FFu);
    dlg->Working().RemoveAt(2);
    dlg->RefreshLists();

    // Send after a scripted Yes fills the drive's table and reads it back.
    const CQvxMoveBuilderStepArray sent = dlg->Working();
    kvtest::Click(dlg->GetDlgItem(IDC_MOVE_SEND));
    const std::vector<CString> question = Boxes();
    EXPECT_TRUE(Shown(question, "Press OK to send the following values to the drive:"));
    EXPECT_TRUE(Shown(question, "Step 01 = " + list->GetItemText(0, 1) + ", " + list->GetItemText(0, 2)));
    EXPECT_TRUE(Shown(question, "Step 02 = ")) << "every step the send writes";
    EXPECT_FALSE(dlg->AreStagesDone()) << "the window's polls start again with the send";
    ASSERT_TRUE(Wait([&] { return Idle(dlg) && SameSteps(dlg->DriveProfile(0), sent); }));
    ASSERT_TRUE(Wait([&] { return dlg->AreStagesDone(); }));
    EXPECT_TRUE(SameSteps(DriveTable(kTavro), sent));
    EXPECT_FALSE(dlg->IsWorkChanged());
    EXPECT_TRUE(dlg->NeedsNvmSave());
    Screenshot(dlg, "profile-generator-sent");

    // A profile change first asks about the unsaved profile.
    AfxQueueScriptedAnswer(IDNO);
    ASSERT_TRUE(kvtest::PickItem(Combo(dlg, IDC_MOVE_PROFILE), 3));
    EXPECT_TRUE(Shown(Boxes(), "Profile #0 needs to be saved to NVM.  Abandon changes?"));
    EXPECT_EQ(dlg->GetSelectedProfile(), 0);

    // Save to NVM fills the saved slot.
    kvtest::Click(dlg->GetDlgItem(IDC_MOVE_SAVE_NVM));
    EXPECT_TRUE(Shown(Boxes(), "Save Profile #0 to NVM on Drive"));
    EXPECT_FALSE(dlg->NeedsNvmSave());
    ASSERT_TRUE(Wait([&] { return Register(kTavro, SC) == 32; }));
    WriteSavedProfile(kTavro, 5, m_profile3);  // disturbs the working table
    SetRegister(kTavro, RC, 32);
    EXPECT_TRUE(SameSteps(DriveTable(kTavro), sent)) << "the saved slot holds the sent profile";

    // The close question.
    dlg->Working().ElementAt(0).m_controlValue = 1;
    kvtest::Click(dlg->GetDlgItem(IDC_MOVE_ADD_STEP));
    AfxQueueScriptedAnswer(IDNO);
    EXPECT_EQ(dlg->CanClose(), 0);
    EXPECT_TRUE(Shown(Boxes(), "Profile needs to be sent to the drive.  Abandon changes?"));
}

// A step's value cell takes a typed value as every field of the program does: held to
// the range its column tells, in the column's own format, or rounded to the nearest
// unit the drive holds, told naming the column, and the cell shows what the drive will get.
// The Kreln with the demo library's velocity scaling: a velocity count is 0.24 rpm.
class ProfileStepEntryTest : public MoveBuilderTest {
protected:
    void PrepareDrives() override
    {
        MoveBuilderTest::PrepareDrives();
        using namespace demo_codes;
        for (const auto& [name, value] : {std::pair{"FR", 2000}, {"GVF", 20000}, {"GVS", 9}, {"ETF", 0}, {"MC", 0}})
            SetRegister(kKreln, MnemonicToCode(name), value);
    }
};

TEST_F(ProfileStepEntryTest, AStepValueIsHeldOrRoundedAndToldNamingItsColumn)
{
    CQvxGuiMoveBuilderDlg* dlg = Open(kKreln);
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(Wait([&] { return dlg->UnitContext(false).haveVelocityGain; }));
    CDListComboCtrl* list = WorkList(dlg);
    ASSERT_EQ(list->GetItemCount(), 1);
    ASSERT_EQ(dlg->Working().GetAt(0).m_triggerType, kTriggerTime);
    const struct {
        int control;
        int column;
        const char* typed;
        const char* told;  // nullptr: taken as typed, no box
        const char* shown;
        int held;          // what the step keeps for the drive
    } cases[] = {
        {kControlVelocity, 2, "1e9",
         "\"Control Value\" must be in the range -515396075.280 to 515396075.280.  "
         "Entered value has been automatically adjusted to 515396075.280.",
         "515396075.280 rpm", 2147483647},
        {kControlVelocity, 2, "2.5", "\"Control Value\" takes 2.5 as 2.400, the nearest value the drive holds.",
         "2.400 rpm", 10},
        {kControlVelocity, 2, "-4.8 rpm", nullptr, "-4.800 rpm", -20},
        {kControlPosition, 2, "1000", nullptr, "1000 cts", 1000},
        {kControlPosition, 2, "1.5", "\"Control Value\" takes 1.5 as 2, the nearest value the drive holds.", "2 cts", 2},
        {kControlVelocity, 4, "400",
         "\"Trigger Value\" must be in the range 0.000 to 327.670.  "
         "Entered value has been automatically adjusted to 327.670.",
         "327.670 s", 32767},
        {kControlVelocity, 4, "-1",
         "\"Trigger Value\" must be in the range 0.000 to 327.670.  "
         "Entered value has been automatically adjusted to 0.000.",
         "0.000 s", 0},
        // Its unit aside, a value is a number or nothing: a slip is not read by its leading digits.
        {kControlVelocity, 4, "2x5 s", "\"Trigger Value\" takes a number; \"2x5 s\" is not one, and nothing was kept.",
         "0.000 s", 0},
    };
    for (const auto& c : cases) {
        dlg->Working().ElementAt(0).m_controlType = c.control;
        dlg->RefreshLists();
        Boxes();
        EditCell(list, 0, c.column, c.typed);
        const std::vector<CString> boxes = Boxes();
        const char* first = boxes.empty() ? "(none)" : boxes[0].GetString();
        EXPECT_EQ(boxes.size(), c.told ? 1u : 0u) << c.typed << ": " << first;
        EXPECT_TRUE(!c.told || Shown(boxes, c.told)) << c.typed << ": " << first;
        EXPECT_EQ(list->GetItemText(0, c.column), c.shown) << c.typed;
        const CQvxMoveBuilderStep& step = dlg->Working().GetAt(0);
        EXPECT_EQ(c.column == 2 ? step.m_controlValue : step.m_triggerValue, c.held) << c.typed;
    }
}

// A step edited without the mouse: chosen with the arrows, opened with F2 on its
// first editable cell (the control type), a letter typed picks the type, Enter keeps it.
TEST_F(MoveBuilderTest, AStepIsEditedFromTheKeyboard)
{
    CQvxGuiMoveBuilderDlg* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    kvtest::Click(dlg->GetDlgItem(IDC_MOVE_ADD_STEP));
    CDListComboCtrl* list = WorkList(dlg);
    ASSERT_EQ(list->GetItemCount(), 2);
    ASSERT_NE(dlg->Working().GetAt(1).m_controlType, kControlPosition);
    list->SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    list->SetFocus();
    kvtest::PressKey(list, VK_DOWN);
    kvtest::PressKey(list, VK_DOWN);
    ASSERT_EQ(list->GetItemState(1, LVIS_SELECTED), static_cast<UINT>(LVIS_SELECTED));
    kvtest::PressKey(list, VK_F2);
    CWnd* editor = list->GetDlgItem(IDC_INPLACE_LIST);
    ASSERT_NE(editor, nullptr);
    kvtest::TypeText(editor, "P");
    kvtest::PressKey(editor, VK_RETURN);
    ASSERT_TRUE(Wait([&] { return list->GetDlgItem(IDC_INPLACE_LIST) == nullptr; }));
    EXPECT_EQ(dlg->Working().GetAt(1).m_controlType, kControlPosition);
    EXPECT_EQ(list->GetItemText(1, 1), "Position");
    EXPECT_TRUE(dlg->IsWorkChanged());
}

// Points of the row's top edge in the colour of a selected row's text: its focus frame.
static int FramePoints(CListCtrl* list, int row)
{
    CBitmap image;
    Render(*list, image);
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    dc.SelectObject(&image);
    CRect bounds;
    list->GetItemRect(row, &bounds, LVIR_BOUNDS);
    int points = 0;
    for (int x = bounds.left + 2; x < bounds.right - 2; ++x)
        points += Near(dc.GetPixel(x, bounds.top), GetSysColor(COLOR_HIGHLIGHTTEXT), 40) ? 1 : 0;
    return points;
}

// A step finished without the mouse: Tab lands on the list with a selected row framed;
// F2 opens the step's first cell, and Tab in an open editor commits it and opens the
// row's next editable cell (Shift+Tab the previous); Enter commits and closes.
TEST_F(MoveBuilderTest, AStepIsFinishedCellByCellFromTheKeyboard)
{
    CQvxGuiMoveBuilderDlg* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    kvtest::Click(dlg->GetDlgItem(IDC_MOVE_ADD_STEP));
    dlg->Working().ElementAt(1).m_controlType = kControlCurrent;
    dlg->RefreshLists();
    CDListComboCtrl* list = WorkList(dlg);
    ASSERT_EQ(list->GetItemCount(), 2);
    list->SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    dlg->GetDlgItem(IDC_MOVE_ADD_STEP)->SetFocus();
    for (int presses = 0; presses < 60 && CWnd::GetFocus() != list; ++presses)
        kvtest::PressKey(CWnd::GetFocus(), VK_TAB);
    ASSERT_EQ(CWnd::GetFocus(), list) << "Tab reaches the step list";
    const int landed = list->GetNextItem(-1, LVNI_FOCUSED);
    ASSERT_EQ(landed, 0);
    EXPECT_EQ(list->GetItemState(0, LVIS_SELECTED), static_cast<UINT>(LVIS_SELECTED));
    EXPECT_GT(FramePoints(list, 0), 20) << "the row with the keyboard is framed";
    Screenshot(dlg, "profile-generator-tab-on-steps");

    kvtest::PressKey(list, VK_DOWN);
    kvtest::PressKey(list, VK_F2);
    CWnd* type = list->GetDlgItem(IDC_INPLACE_LIST);
    ASSERT_NE(type, nullptr);
    kvtest::TypeText(type, "V");
    kvtest::PressKey(type, VK_TAB);
    ASSERT_TRUE(Wait([&] { return list->GetDlgItem(IDC_INPLACE_LIST) == nullptr && list->GetDlgItem(IDC_INPLACE_EDIT); }))
        << "Tab took the control type in and opened the control value";
    EXPECT_EQ(dlg->Working().GetAt(1).m_controlType, kControlVelocity);
    CWnd* value = list->GetDlgItem(IDC_INPLACE_EDIT);
    Boxes();
    kvtest::TypeText(value, "1000");
    kvtest::PressKey(value, VK_RETURN);
    // Told, the cell opens again on the value kept, for the next key; Enter keeps it and closes the cell.
    EXPECT_TRUE(Shown(Boxes(), "\"Control Value\" takes 1000 as "));
    CWnd* again = nullptr;
    ASSERT_TRUE(Wait([&] {
        again = list->GetDlgItem(IDC_INPLACE_EDIT);
        return again && again != value && CWnd::GetFocus() == again;
    }));
    kvtest::PressKey(again, VK_RETURN);
    ASSERT_TRUE(Wait([&] { return list->GetDlgItem(IDC_INPLACE_EDIT) == nullptr; }));
    EXPECT_TRUE(Boxes().empty());
    // 1000 rpm as the nearest whole count of the drive's velocity.
    const ProfileUnitContext units = dlg->UnitContext(false);
    ASSERT_TRUE(units.haveVelocityGain);
    const int thousandRpm = static_cast<int>(RoundToNearestUnit(1000 / units.velocityGain));
    EXPECT_EQ(dlg->Working().GetAt(1).m_controlValue, thousandRpm);
    const CString shown = FormatUnitValue(kUnitVelocity, thousandRpm, units, true);
    EXPECT_EQ(list->GetItemText(1, 2), shown);
    EXPECT_EQ(CWnd::GetFocus(), list) << "Enter closed the editor, the keyboard stays with the steps";

    // Back from the value to the type; past the row's first editable cell the editing ends.
    kvtest::PressKey(list, VK_F2);
    ASSERT_NE(list->GetDlgItem(IDC_INPLACE_LIST), nullptr);
    kvtest::PressKey(list->GetDlgItem(IDC_INPLACE_LIST), VK_TAB);
    ASSERT_TRUE(Wait([&] { return list->GetDlgItem(IDC_INPLACE_LIST) == nullptr && list->GetDlgItem(IDC_INPLACE_EDIT); }));
    kvtest::PressKey(list->GetDlgItem(IDC_INPLACE_EDIT), VK_TAB, false, true);
    ASSERT_TRUE(Wait([&] { return list->GetDlgItem(IDC_INPLACE_EDIT) == nullptr && list->GetDlgItem(IDC_INPLACE_LIST); }));
    kvtest::PressKey(list->GetDlgItem(IDC_INPLACE_LIST), VK_TAB, false, true);
    ASSERT_TRUE(Wait([&] { return !list->GetDlgItem(IDC_INPLACE_LIST) && !list->GetDlgItem(IDC_INPLACE_EDIT); }));
    EXPECT_EQ(CWnd::GetFocus(), list);
    EXPECT_EQ(dlg->Working().GetAt(1).m_controlType, kControlVelocity);
    EXPECT_EQ(dlg->Working().GetAt(1).m_controlValue, thousandRpm);
}

// A slip in a step's value cell is told, and the box hands the keyboard back to that cell with
// its text chosen, as every field's box does: the key after it lands there, not in the cell the
// Tab was going to, and the Tab after a good value goes on from there.
TEST_F(MoveBuilderTest, AfterASlipInAStepCellTheNextKeyLandsInThatCell)
{
    CQvxGuiMoveBuilderDlg* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    dlg->Working().ElementAt(0).m_controlType = kControlPosition;
    dlg->Working().ElementAt(0).m_controlValue = 7;
    dlg->RefreshLists();
    CDListComboCtrl* list = WorkList(dlg);
    list->SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    list->SetFocus();
    kvtest::PressKey(list, VK_F2);
    ASSERT_NE(list->GetDlgItem(IDC_INPLACE_LIST), nullptr);
    kvtest::PressKey(list->GetDlgItem(IDC_INPLACE_LIST), VK_TAB);
    ASSERT_TRUE(Wait([&] { return !list->GetDlgItem(IDC_INPLACE_LIST) && list->GetDlgItem(IDC_INPLACE_EDIT); }));
    CWnd* value = list->GetDlgItem(IDC_INPLACE_EDIT);
    Boxes();
    kvtest::TypeText(value, "2x5");
    kvtest::PressKey(value, VK_TAB);
    const std::vector<CString> told = Boxes();
    EXPECT_EQ(told.size(), 1u);
    EXPECT_TRUE(Shown(told, "\"Control Value\" takes a number; \"2x5\" is not one, and nothing was kept."));
    const auto editing = [&](int id) {
        CWnd* focus = CWnd::GetFocus();
        return focus && focus->GetParent() == list && focus->GetDlgCtrlID() == id;
    };
    EXPECT_TRUE(AfxPumpMessagesUntil([&] { return editing(IDC_INPLACE_EDIT) && !list->GetDlgItem(IDC_INPLACE_LIST); }, 3000))
        << "the keyboard is back in Control Value";
    CWnd* focus = CWnd::GetFocus();
    ASSERT_NE(focus, nullptr);
    if (editing(IDC_INPLACE_EDIT)) {
        CString kept;
        focus->GetWindowText(kept);
        EXPECT_EQ(kept, "7");
        int start = -1, end = -1;
        static_cast<CEdit*>(focus)->GetSel(start, end);
        EXPECT_EQ(start, 0);
        EXPECT_EQ(end, kept.GetLength()) << "its whole text chosen";
    }
    kvtest::TypeText(focus, "5");
    kvtest::PressKey(focus, VK_TAB);
    EXPECT_EQ(dlg->Working().GetAt(0).m_controlValue, 5);
    EXPECT_EQ(list->GetItemText(0, 2), "5 cts");
    EXPECT_TRUE(Boxes().empty());
    EXPECT_TRUE(Wait([&] { return editing(IDC_INPLACE_LIST); })) << "Tab goes on to Action Trigger";
}

// An emptied Torque Constant is no value: leaving it writes nothing over the
// drive's constant, and Send To Drive is refused naming the field.
TEST_F(MoveBuilderTest, AnEmptyTorqueConstantIsNeitherWrittenNorSent)
{
    SetRegister(kTavro, kTorqueWordParameter, 100);
    CQvxGuiMoveBuilderDlg* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    CString shown;
    ASSERT_TRUE(Wait([&] {
        dlg->GetDlgItemText(IDC_MOVE_DRIVE_TORQUE_CONST, shown);
        return shown == "1.00";
    })) << shown.GetString();
    CWnd* constant = dlg->GetDlgItem(IDC_MOVE_TORQUE_CONST);
    kvtest::ClickAt(constant, CPoint(5, 5));
    kvtest::TypeText(constant, "2");
    kvtest::PressKey(constant, VK_BACK);
    constant->GetWindowText(shown);
    ASSERT_EQ(shown, "");
    Boxes();
    kvtest::Click(dlg->GetDlgItem(IDC_MOVE_SEND));
    const std::vector<CString> boxes = Boxes();
    EXPECT_TRUE(Shown(boxes, "The Torque Constant is empty and is not sent."));
    EXPECT_FALSE(Shown(boxes, "Send Profile to Drive"));
    EXPECT_TRUE(Idle(dlg));
    AfxPumpMessagesUntil([] { return false; }, 500);  // time for a wrong write to land
    EXPECT_EQ(Register(kTavro, kTorqueWordParameter), 100);
}

// The Torque Constant reaches the drive by the user's own act in the window:
// Enter in the field, or Tab or a click to another of its controls. The focus
// going to another window (the Terminal, say) leaves it unsent, and a slip is
// refused out loud with the focus back in the field.
TEST_F(MoveBuilderTest, TheTorqueConstantIsWrittenOnlyByTheUsersOwnActAndOnlyAsANumber)
{
    AfxRegisterDialogTemplates(R"(
DIALOG 9702 0 0 120 40 "Terminal"
EDITTEXT 9703 10 10 100 12 ""
END
)");
    SetRegister(kTavro, kTorqueWordParameter, 100);
    CCommManagerTraceClient trace;
    m_comm.AddClient(&trace);
    CQvxGuiMoveBuilderDlg* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    CDialog terminal;
    ASSERT_TRUE(terminal.Create(9702));
    terminal.ShowWindow(SW_SHOW);
    CWnd* constant = dlg->GetDlgItem(IDC_MOVE_TORQUE_CONST);
    CDListComboCtrl* list = WorkList(dlg);  // below its one row, a click only takes the focus
    CRect listArea;
    list->GetClientRect(&listArea);
    const auto torqueWrites = [&] {
        std::vector<LONG> values;
        CAmpMsg message;
        DWORD tag = 0;
        while (trace.GetNextItem(message, tag))
            if (tag == 1 && message.m_width > 0 && message.m_code == kTorqueWordParameter)
                values.push_back(message.m_value);
        return values;
    };
    enum Act { kOtherWindow, kTab, kEnter, kClickOwnControl };
    const struct {
        const char* typed;
        Act act;
        std::vector<LONG> written;
        const char* told;
    } cases[] = {
        {"3", kOtherWindow, {}, nullptr},
        {"2x5", kTab, {}, "\"Torque Constant\" takes a number; \"2x5\" is not one, and nothing was sent."},
        {"1,5", kClickOwnControl, {}, "\"Torque Constant\" takes a number; \"1,5\" is not one"},
        {"2.5", kTab, {250}, nullptr},
        {"4", kEnter, {400}, nullptr},
        // The hundredth typed is the hundredth written, not its binary neighbour's cut.
        {"2.01", kTab, {201}, nullptr},
        {"0.29", kEnter, {29}, nullptr},
        {"1.15", kClickOwnControl, {115}, nullptr},
        // What the word holds to within 1 % is written at once, as the hundredth the field shows;
        // a change further than that is told, shown as kept and written by the next Enter.
        {"2.015", kTab, {202}, nullptr},
        {"0.015", kTab, {}, "\"Torque Constant\" takes 0.015 as 0.02, the nearest value the drive holds."},
        {"0.02", kEnter, {2}, nullptr},
        {"700", kEnter, {}, "\"Torque Constant\" must be in the range 0.00 to 655.35.  Entered value has been automatically adjusted to 655.35."},
        {"1.25", kClickOwnControl, {125}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        kvtest::ClickAt(constant, CPoint(5, 5));
        kvtest::PressKey(constant, 'A', true);
        kvtest::TypeText(constant, c.typed);
        Boxes();
        torqueWrites();
        switch (c.act) {
        case kOtherWindow: kvtest::ClickAt(terminal.GetDlgItem(9703), CPoint(5, 5)); break;
        case kTab: kvtest::PressKey(constant, VK_TAB); break;
        case kEnter: kvtest::PressKey(constant, VK_RETURN); break;
        case kClickOwnControl: kvtest::ClickAt(list, CPoint(5, listArea.bottom - 5)); break;
        }
        if (!c.written.empty()) {
            EXPECT_TRUE(Wait([&] { return Register(kTavro, kTorqueWordParameter) == c.written.back(); }));
        }
        AfxPumpMessagesUntil([] { return false; }, 300);  // time for a wrong write to land
        EXPECT_EQ(torqueWrites(), c.written);
        const std::vector<CString> boxes = Boxes();
        if (c.told) {
            EXPECT_TRUE(Shown(boxes, c.told));
            EXPECT_EQ(CWnd::GetFocus(), constant) << "the slip is mended where it was made";
        } else {
            EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes.front().GetString());
        }
    }
    EXPECT_EQ(Register(kTavro, kTorqueWordParameter), 125);
    m_comm.RemoveClient(&trace);
    terminal.DestroyWindow();
}

TEST_F(MoveBuilderTest, StepLimitsAndRemovals)
{
    CQvxGuiMoveBuilderDlg* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    for (int i = 1; i < 16; ++i)
        kvtest::Click(dlg->GetDlgItem(IDC_MOVE_ADD_STEP));
    EXPECT_EQ(dlg->Working().GetSize(), 16);
    Boxes();
    kvtest::Click(dlg->GetDlgItem(IDC_MOVE_ADD_STEP));
    EXPECT_TRUE(Shown(Boxes(), "The maximum number of steps has been reached."));
    EXPECT_EQ(dlg->Working().GetSize(), 16);

    kvtest::Click(dlg->GetDlgItem(IDC_MOVE_REMOVE_STEP));
    EXPECT_TRUE(Shown(Boxes(), "No steps selected."));
    WorkList(dlg)->SetItemState(3, LVIS_SELECTED, LVIS_SELECTED);
    kvtest::Click(dlg->GetDlgItem(IDC_MOVE_REMOVE_STEP));
    EXPECT_TRUE(Shown(Boxes(), "Remove selected step(s)?"));
    EXPECT_EQ(dlg->Working().GetSize(), 15);
    // "Remove All Steps" is the one item of a menu that opens under its button: dismissed, nothing is asked.
    CRect button;
    dlg->GetDlgItem(IDC_MOVE_REMOVE_ALL)->GetWindowRect(&button);
    kvtest::QueuePopupMenuChoice(0);
    kvtest::Click(dlg->GetDlgItem(IDC_MOVE_REMOVE_ALL));
    const kvtest::TrackedPopupMenu menu = kvtest::LastTrackedPopupMenu();
    EXPECT_EQ(menu.texts, std::vector<CString>{"Remove All Steps"});
    EXPECT_EQ(menu.at.x, button.left);
    EXPECT_GE(menu.at.y, button.bottom);
    Settle();
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(dlg->Working().GetSize(), 15);
    kvtest::QueuePopupMenuChoice(ID_MOVE_REMOVE_ALL_STEPS);
    kvtest::Click(dlg->GetDlgItem(IDC_MOVE_REMOVE_ALL));
    EXPECT_TRUE(Wait([&] { return Shown(Boxes(), "Remove all steps?"); }));
    EXPECT_EQ(dlg->Working().GetSize(), 1);
    EXPECT_EQ(WorkList(dlg)->GetItemCount(), 1);

    kvtest::Click(dlg->GetDlgItem(IDC_MOVE_CLEAR_PROGRAMS));
    EXPECT_TRUE(Shown(Boxes(), "Clear programs 1-16?"));
    EXPECT_EQ(dlg->DriveProfile(0).GetSize(), 0);
}

TEST_F(MoveBuilderTest, TriggerChoicesFollowTheControlType)
{
    CQvxGuiMoveBuilderDlg* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    CQvxMoveBuilderStep& step = dlg->Working().ElementAt(0);
    const struct {
        int control;
        std::vector<int> triggers;
    } cases[] = {
        {kControlPosition, {kTriggerPositionAbs, kTriggerPositionInc}},
        // The demo Tavro runs firmware 5.1: torque triggers stay for a torque step.
        {kControlTorque,
         {kTriggerTime, kTriggerTorque, kTriggerTorqueSensV, kTriggerVelocity, kTriggerPositionAbs,
          kTriggerPositionInc, kTriggerDigitalInput}},
        {kControlVelocity,
         {kTriggerTime, kTriggerTorque, kTriggerTorqueSensV, kTriggerVelocity, kTriggerPositionAbs,
          kTriggerPositionInc, kTriggerDigitalInput}},
    };
    for (const auto& c : cases) {
        step.m_controlType = c.control;
        EXPECT_EQ(dlg->CellCodes(0, 3), c.triggers) << c.control;
    }
    EXPECT_EQ(dlg->CellCodes(0, 5).size(), 5u);
    EXPECT_EQ(dlg->CellCodes(0, 1).size(), 4u);
    EXPECT_TRUE(dlg->CellCodes(0, 2).empty());

    // The list a user opens on the trigger cell of a position step.
    step.m_controlType = kControlPosition;
    step.m_triggerType = kTriggerPositionInc;
    dlg->RefreshLists();
    CDListComboCtrl* list = WorkList(dlg);
    list->SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    kvtest::ClickAt(list, CellCentre(list, 0, 3));
    kvtest::ClickAt(list, CellCentre(list, 0, 3));
    auto* editor = static_cast<CComboBox*>(list->GetDlgItem(IDC_INPLACE_LIST));
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(editor->GetCount(), 2);
    CString first;
    editor->GetLBText(0, first);
    EXPECT_EQ(first, "Position (abs)");
    EXPECT_EQ(editor->GetCurSel(), 1);
    list->SetFocus();
}

TEST_F(MoveBuilderTest, ExecuteNeedsAnEnabledDriveAndAbortStopsIt)
{
    CQvxGuiMoveBuilderDlg* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    Boxes();
    kvtest::Click(dlg->GetDlgItem(IDC_MOVE_EXECUTE));
    EXPECT_TRUE(Shown(Boxes(), "Please enable drive before running profile."));
    Settle();
    EXPECT_EQ(Register(kTavro, PPE), 0);

    SetRegister(kTavro, SSA, 0x100);
    ASSERT_TRUE(Wait([&] { return dlg->GetEnableBit() == 1; }));
    kvtest::Click(dlg->GetDlgItem(IDC_MOVE_EXECUTE));
    EXPECT_TRUE(Shown(Boxes(), "Execute Profile on Drive"));
    ASSERT_TRUE(Wait([&] { return Register(kTavro, PPE) == 1 && dlg->IsProfileRunning(); }));
    CString text;
    ASSERT_TRUE(Wait([&] {
        dlg->GetDlgItemText(IDC_MOVE_EXECUTE, text);
        return text == "Abort Profile";
    }));
    kvtest::Click(dlg->GetDlgItem(IDC_MOVE_SEND));
    EXPECT_TRUE(Shown(Boxes(), "Profile is in process. Please wait for completion"));
    kvtest::Click(dlg->GetDlgItem(IDC_MOVE_EXECUTE));
    ASSERT_TRUE(Wait([&] { return Register(kTavro, PPE) == 0; }));
    SetRegister(kTavro, SSA, 0);
}

// The demo drive runs a profile sent to it: its motion follows the steps, and
// the final Stop-Disable ends the run and disables the drive, so the button
// reads Execute again.
TEST_F(MoveBuilderTest, TheDemoDriveRunsASentProfileToItsEnd)
{
    CQvxGuiMoveBuilderDlg* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    dlg->Working() = MakeProfile({{kControlVelocity, kTriggerTime, kActionNextStep, 1000, 30},
                                  {kControlVelocity, kTriggerTime, kActionNextStep, -1000, 30},
                                  {kControlVelocity, kTriggerTime, kActionStopDisable, 0, 20}});
    dlg->Working().m_window = dlg;
    dlg->RefreshLists();
    const CQvxMoveBuilderStepArray sent = dlg->Working();
    kvtest::Click(dlg->GetDlgItem(IDC_MOVE_SEND));
    ASSERT_TRUE(Wait([&] { return Idle(dlg) && SameSteps(dlg->DriveProfile(0), sent); }));
    kvtest::Click(dlg->GetDlgItem(IDC_MOVE_ENABLE));
    ASSERT_TRUE(Wait([&] { return dlg->GetEnableBit() == 1; }));
    const auto button = [&] {
        CString text;
        dlg->GetDlgItemText(IDC_MOVE_EXECUTE, text);
        return text;
    };
    // The position is followed from before the click: on a busy machine the
    // button may show the run only once its first step is over.
    const LONG start = Register(kTavro, PSF);
    LONG highest = start;
    const auto follow = [&](const char* text) {
        highest = std::max(highest, Register(kTavro, PSF));
        return button() == text;
    };
    Boxes();
    kvtest::Click(dlg->GetDlgItem(IDC_MOVE_EXECUTE));
    EXPECT_TRUE(Shown(Boxes(), "Execute Profile on Drive"));
    ASSERT_TRUE(Wait([&] { return follow("Abort Profile"); }));
    EXPECT_TRUE(Wait([&] { return follow("Execute Profile"); })) << "the run ends";
    EXPECT_EQ(Register(kTavro, PPE) & 1, 0);
    EXPECT_TRUE(Wait([&] { return dlg->GetEnableBit() == 0; })) << "Stop-Disable disabled the drive";
    EXPECT_GT(highest - start, 300) << "forward at +1000";
    EXPECT_LT(std::abs(Register(kTavro, PSF) - start), highest - start) << "and back at -1000";
}

TEST_F(MoveBuilderTest, AHardwareSelectorChangeLoadsItsProfileAndSaysOnceWhatWasLost)
{
    CQvxGuiMoveBuilderDlg* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    kvtest::Click(dlg->GetDlgItem(IDC_MOVE_SEND));
    ASSERT_TRUE(Wait([&] { return Idle(dlg) && dlg->NeedsNvmSave(); }));
    Boxes();
    SetRegister(kTavro, PPS, 3);
    ASSERT_TRUE(Wait([&] { return dlg->GetSelectedProfile() == 3 && Idle(dlg) && dlg->DriveProfile(3).GetSize() == 1; }));
    Settle();
    int told = 0;
    for (const CString& box : Boxes())
        told += box.Find("Hardware selector changed the currently selected profile.  Changes to Profile #0") >= 0;
    EXPECT_EQ(told, 1);
    EXPECT_FALSE(dlg->NeedsNvmSave());
    EXPECT_EQ(Register(kTavro, RC), 35);
}

TEST_F(MoveBuilderTest, QuickBackupRoundTripAndADamagedFileLoadsNothing)
{
    CQvxGuiMoveBuilderDlg* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    dlg->Working().ElementAt(0).m_controlValue = 1234;
    kvtest::Click(dlg->GetDlgItem(IDC_MOVE_QUICK_BACKUP));
    const CString path = dlg->QuickBackupPath();
    ASSERT_FALSE(path.IsEmpty());
    EXPECT_NE(path.Find("Profile Backup for Drive "), -1);
    EXPECT_EQ(path.Right(3), ".bk");

    dlg->Working().ElementAt(0).m_controlValue = 0;
    AfxQueueScriptedAnswer(IDNO);  // "Save changes first?"
    kvtest::QueueFileDialogAnswer(path);
    kvtest::Click(dlg->GetDlgItem(IDC_MOVE_QUICK_RESTORE));
    EXPECT_EQ(dlg->Working().GetAt(0).m_controlValue, 1234);
    EXPECT_TRUE(SameSteps(dlg->DriveProfile(0), m_profile0));

    // A count above 16, a code outside its table, a cut file: nothing changes.
    const std::string damaged = m_home.File("damaged.bk");
    const auto writeFile = [&](const std::vector<unsigned char>& bytes) {
        std::ofstream(damaged, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                       static_cast<std::streamsize>(bytes.size()));
    };
    std::vector<unsigned char> good;
    {
        CString error;
        ASSERT_TRUE(CProfileQuickBackup::Write(damaged.c_str(), dlg->Working(), {&m_profile3}, error));
        std::ifstream in(damaged, std::ios::binary);
        good.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::vector<unsigned char> tooMany = good;
    tooMany[0] = 17;
    std::vector<unsigned char> badCode = good;
    badCode[4 + 2] = 9;  // the working profile's first control type
    std::vector<unsigned char> cut(good.begin(), good.end() - 5);
    for (const auto& bytes : {tooMany, badCode, cut}) {
        writeFile(bytes);
        dlg->Working().ElementAt(0).m_controlValue = 77;
        Boxes();
        AfxQueueScriptedAnswer(IDNO);
        kvtest::QueueFileDialogAnswer(damaged.c_str());
        kvtest::Click(dlg->GetDlgItem(IDC_MOVE_QUICK_RESTORE));
        EXPECT_TRUE(Shown(Boxes(), "is not a profile backup; nothing was loaded."));
        EXPECT_EQ(dlg->Working().GetAt(0).m_controlValue, 77);
        EXPECT_TRUE(SameSteps(dlg->DriveProfile(0), m_profile0));
    }
    EXPECT_EQ(CProfileQuickBackup::SafeFileName("a/b:c"), "a_b_c");

    SetRegister(kTavro, SSA, 0x100);
    ASSERT_TRUE(Wait([&] { return dlg->GetEnableBit() == 1; }));
    kvtest::Click(dlg->GetDlgItem(IDC_MOVE_QUICK_BACKUP));
    EXPECT_TRUE(Shown(Boxes(), "Please disable drive before backing-up profiles."));
    SetRegister(kTavro, SSA, 0);
}

// Quick Restore of what is no profile backup loads nothing, and says which file and why.
TEST_F(MoveBuilderTest, QuickRestoreOfWhatIsNoFileNamesItAndTheReason)
{
    CQvxGuiMoveBuilderDlg* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    ASSERT_EQ(mkfifo(m_home.File("pipe.bk").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", m_home.File("zero.bk"));
    std::filesystem::create_directory(m_home.File("folder.bk"));
    std::filesystem::create_symlink(m_home.File("loop.bk"), m_home.File("loop.bk"));
    m_home.Write("huge.bk", std::string(CProfileQuickBackup::kMaxBytes + 1, '\x01'));
    m_home.Write("locked.bk", "x");
    std::filesystem::permissions(m_home.File("locked.bk"), std::filesystem::perms::none);
    const struct {
        const char* file;
        const char* reason;
    } cases[] = {
        {"pipe.bk", "is not a file but a device, pipe or socket: it cannot be a profile backup."},
        {"zero.bk", "is not a file but a device, pipe or socket: it cannot be a profile backup."},
        {"folder.bk", "is a folder, not a profile backup."},
        {"loop.bk", "cannot be opened (Too many levels of symbolic links)."},
        {"huge.bk", "is larger than a profile backup can be (64 KiB): it is not one."},
        {"locked.bk", "cannot be opened (Permission denied)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        if (geteuid() == 0 && std::string(c.file) == "locked.bk")
            continue;  // the superuser reads a file of mode 000
        dlg->Working().ElementAt(0).m_controlValue = 77;
        Boxes();
        AfxQueueScriptedAnswer(IDNO);  // "Save changes first?"
        kvtest::QueueFileDialogAnswer(m_home.File(c.file).c_str());
        kvtest::Click(dlg->GetDlgItem(IDC_MOVE_QUICK_RESTORE));
        const std::string told = "\"" + m_home.File(c.file) + "\" " + c.reason;
        EXPECT_TRUE(Shown(Boxes(), told.c_str())) << told;
        EXPECT_EQ(dlg->Working().GetAt(0).m_controlValue, 77);
    }
}

// The window starts the runs; the engine tells their end with the window's success
// messages, so the window says nothing of a run it started, and why it was not started.
TEST_F(MoveBuilderTest, BackupAndRestoreGoThroughTheBackupEngine)
{
    RecordingBackupEngine engine;
    CProfileBackupEngine::Install(&engine);
    CQvxGuiMoveBuilderDlg* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    const std::string file = m_home.File("all.bk");
    Boxes();
    const auto both = [&] {
        kvtest::QueueFileDialogAnswer(file.c_str());
        kvtest::Click(dlg->GetDlgItem(IDC_MOVE_BACKUP));
        kvtest::QueueFileDialogAnswer(file.c_str());
        kvtest::Click(dlg->GetDlgItem(IDC_MOVE_RESTORE));
    };
    both();
    ASSERT_EQ(engine.m_calls.size(), 2u);
    EXPECT_NE(engine.m_calls[0].Find("backup 2 "), -1);
    EXPECT_NE(engine.m_calls[0].Find(" MoveMakerBU.dat " + CString(file.c_str()) +
                                     " | All profiles successfully backed-up"),
              -1)
        << engine.m_calls[0];
    EXPECT_NE(engine.m_calls[1].Find("restore 2 "), -1);
    EXPECT_NE(engine.m_calls[1].Find(" | All profiles successfully restored"), -1) << engine.m_calls[1];
    EXPECT_TRUE(Boxes().empty());

    engine.m_refusal = "another backup, restore or report is running";
    both();
    const std::vector<CString> boxes = Boxes();
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(Shown(boxes, "The profiles could not be backed up: another backup, restore or report is running."));
    EXPECT_TRUE(Shown(boxes, "The profiles could not be restored: another backup, restore or report is running."));
    engine.m_refusal.Empty();
    engine.m_calls.clear();

    // A profile sent and not saved would be replaced by the backup's recall of each stored one:
    // the backup asks first, and No leaves it.
    kvtest::Click(dlg->GetDlgItem(IDC_MOVE_SEND));
    ASSERT_TRUE(Wait([&] { return Idle(dlg) && dlg->NeedsNvmSave(); }));
    Boxes();
    AfxQueueScriptedAnswer(IDNO);
    kvtest::Click(dlg->GetDlgItem(IDC_MOVE_BACKUP));
    EXPECT_TRUE(Shown(Boxes(), "Profile #0 needs to be saved to NVM.  Abandon changes?"));
    EXPECT_TRUE(engine.m_calls.empty()) << "nothing recalled over the profile sent";
    EXPECT_TRUE(dlg->NeedsNvmSave());
    AfxQueueScriptedAnswer(IDYES);
    kvtest::QueueFileDialogAnswer(file.c_str());
    kvtest::Click(dlg->GetDlgItem(IDC_MOVE_BACKUP));
    EXPECT_EQ(engine.m_calls.size(), 1u);
    EXPECT_FALSE(dlg->NeedsNvmSave());
    CProfileBackupEngine::Install(nullptr);
}

}  // namespace
