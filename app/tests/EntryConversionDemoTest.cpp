// What a user types in a drive window on the demo drives becomes what the drive gets: a value
// the drive holds to within 1 % is written by the user's own act with no box, one changed by
// more or held to the range is told, and the field shows no sign on nothing.
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "AppTestFixture.h"
#include "platform/ui/MsgBoxTesting.h"
#include "resources/ids/SetupAnalogIoIds.h"
#include "resources/ids/SetupServoTuningIds.h"
#include "resources/ids/TrajectoryGenIds.h"
#include "setup/motor/windows/QvxGuiTrajectoryGen.h"

// Named: the test files of this program are compiled together.
namespace entry_conversion_demo {

constexpr int kKreln = 1, kTavro = 2;
constexpr WORD kAccel = 44, kVelocityLimit = 716;
enum class Act { kEnter, kTab, kSend };

struct Window {
    const char* menu;
    const char* className;
    int send;  // the window's Send button; 0: it has none
};
const Window kAnalogIo{"&Setup|Kreln Drive|&Analog I/O...", "CQvxSetupAnalogIoDlg", 0};
const Window kTrajectory{"&Setup|&Trajectory Generator...", "CQvxGuiTrajectoryGen", IDC_TRAJ_SEND};
const Window kServoTuning{"&Setup|Servo T&uning...", "CQvxGuiSetupServoTuningDlg", 0};

struct Entry {
    int drive;
    const Window* window;
    int field, driveColumn;
    WORD code;  // the register the field writes
    const char* typed;
    Act act;
    const char* told;  // nullptr: written by the act with no box
};

class EntryConversionDemoTest : public DemoAppFixture {
protected:
    CWnd* Open(const Entry& e)
    {
        if (IsDriveWindowOpen(e.window->className, e.drive))
            return Frame()->GetUpdateList()->FindItem(e.window->className, e.drive)->GetWnd();
        return OpenDriveWindow(e.drive, e.window->menu, e.window->className, [&](CWnd* window) {
            return IsNumber(FieldText(window, e.field)) && IsNumber(FieldText(window, e.driveColumn));
        });
    }
    static bool IsNumber(const CString& text)
    {
        const char first = text.IsEmpty() ? ' ' : text[0];
        return std::isdigit(static_cast<unsigned char>(first)) || first == '-';
    }
    static double Number(CString text)
    {
        text.Replace(",", "");
        return std::atof(text);
    }
    // The user's act after typing; the boxes it brought.
    std::vector<CString> Act(CWnd* window, const Entry& e)
    {
        Messages();
        CWnd* field = TypeInto(window, e.field, e.typed);
        switch (e.act) {
        case Act::kEnter: kvtest::PressKey(field, VK_RETURN); break;
        case Act::kTab: kvtest::PressKey(field, VK_TAB); break;
        case Act::kSend:
            AfxQueueScriptedAnswer(IDOK);
            kvtest::Click(window->GetDlgItem(e.window->send));
            break;
        }
        std::vector<CString> boxes = Messages();
        // The send's question may come a moment after the click on a loaded machine; its
        // answer must not be dropped before it is asked.
        if (e.act == Act::kSend && boxes.empty())
            Wait([&] {
                boxes = Messages();
                return !boxes.empty();
            });
        AfxDropScriptedAnswers();
        return boxes;
    }
};

// Plain values on both demo drives: the drive holds each to within 1 %, and the act that
// typed it writes it, with no box, the field then showing the value held. A fraction in a
// whole-count gain is still told, and that act writes nothing.
TEST_F(EntryConversionDemoTest, AValueTheDriveHoldsToAHairIsWrittenByTheFirstAct)
{
    const Entry entries[] = {
        {kKreln, &kAnalogIo, IDC_AIO_OUT_GAIN_WORK, IDC_AIO_OUT_GAIN_DRIVE, 15411, "60", Act::kEnter, nullptr},
        {kKreln, &kAnalogIo, IDC_AIO_OUT_OFFSET_WORK, IDC_AIO_OUT_OFFSET_DRIVE, 15407, "1", Act::kEnter, nullptr},
        {kKreln, &kTrajectory, IDC_TRAJ_VEL_LIMIT_WORK, IDC_TRAJ_VEL_LIMIT_DRIVE, kVelocityLimit, "1000", Act::kSend, nullptr},
        {kKreln, &kTrajectory, IDC_TRAJ_VEL_LIMIT_WORK, IDC_TRAJ_VEL_LIMIT_DRIVE, kVelocityLimit, "2000", Act::kSend, nullptr},
        {kKreln, &kTrajectory, IDC_TRAJ_VEL_LIMIT_WORK, IDC_TRAJ_VEL_LIMIT_DRIVE, kVelocityLimit, "500", Act::kSend, nullptr},
        {kKreln, &kTrajectory, IDC_TRAJ_ACCEL_WORK, IDC_TRAJ_ACCEL_DRIVE, kAccel, "10000", Act::kSend, nullptr},
        {kKreln, &kTrajectory, IDC_TRAJ_ACCEL_WORK, IDC_TRAJ_ACCEL_DRIVE, kAccel, "5000", Act::kSend, nullptr},
        {kTavro, &kTrajectory, IDC_TRAJ_VEL_LIMIT_WORK, IDC_TRAJ_VEL_LIMIT_DRIVE, kVelocityLimit, "1000", Act::kSend, nullptr},
        {kTavro, &kTrajectory, IDC_TRAJ_VEL_LIMIT_WORK, IDC_TRAJ_VEL_LIMIT_DRIVE, kVelocityLimit, "2000", Act::kSend, nullptr},
        {kTavro, &kTrajectory, IDC_TRAJ_VEL_LIMIT_WORK, IDC_TRAJ_VEL_LIMIT_DRIVE, kVelocityLimit, "500", Act::kSend, nullptr},
        {kTavro, &kTrajectory, IDC_TRAJ_ACCEL_WORK, IDC_TRAJ_ACCEL_DRIVE, kAccel, "10000", Act::kSend, nullptr},
        {kTavro, &kTrajectory, IDC_TRAJ_ACCEL_WORK, IDC_TRAJ_ACCEL_DRIVE, kAccel, "5000", Act::kSend, nullptr},
        {kKreln, &kServoTuning, IDC_ST_VEL_I, IDC_ST_VEL_I_DRIVE, 0, "1.5", Act::kTab,
         "\"Integral\" takes 1.5 as 2, the nearest value the drive holds."},
    };
    for (const Entry& e : entries) {
        SCOPED_TRACE(std::string(e.window->className) + " " + std::to_string(e.drive) + " " + e.typed);
        CWnd* window = Open(e);
        ASSERT_NE(window, nullptr);
        const CString before = FieldText(window, e.driveColumn);
        // A mark the write must replace, also where the value typed is the one the drive held.
        const LONG mark = e.code ? DriveRegister(e.drive, e.code) + 1 : 0;
        if (e.code)
            SetDriveRegister(e.drive, e.code, mark);
        const std::vector<CString> boxes = Act(window, e);
        const CString shown = FieldText(window, e.field);
        if (e.told) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_GE(boxes[0].Find(e.told), 0) << boxes[0].GetString();
            EXPECT_FALSE(Wait([&] { return FieldText(window, e.driveColumn) != before; }, 1000)) << "nothing written";
            continue;
        }
        for (const CString& box : boxes)
            EXPECT_EQ(box.Find("takes"), -1) << box.GetString();
        EXPECT_LE(std::fabs(Number(shown) - std::atof(e.typed)), 0.01 * Number(shown)) << shown.GetString();
        EXPECT_TRUE(Wait([&] { return DriveRegister(e.drive, e.code) != mark; })) << "written by the act that typed it";
    }
}

// An acceleration below the range that starts at zero is held to its least step with the range told
// from that step (zero apart), and
// a positive one the drive's step makes zero keeps the least step, told: the drive never gets
// zero, and no field or question shows "-0.00".
TEST_F(EntryConversionDemoTest, AnAccelerationIsNeverRoundedToZeroNorShownAsMinusZero)
{
    const Entry entries[] = {
        {kKreln, &kTrajectory, IDC_TRAJ_ACCEL_WORK, IDC_TRAJ_ACCEL_DRIVE, kAccel, "-1", Act::kTab,
         "\"Acceleration\" must be 0.00 or in the range "},
        {kKreln, &kTrajectory, IDC_TRAJ_ACCEL_WORK, IDC_TRAJ_ACCEL_DRIVE, kAccel, "0.01", Act::kTab,
         "\"Acceleration\" takes 0.01 as "},
        {kTavro, &kTrajectory, IDC_TRAJ_ACCEL_WORK, IDC_TRAJ_ACCEL_DRIVE, kAccel, "-1", Act::kTab,
         "\"Acceleration\" must be 0.00 or in the range "},
        {kTavro, &kTrajectory, IDC_TRAJ_ACCEL_WORK, IDC_TRAJ_ACCEL_DRIVE, kAccel, "1.5", Act::kTab,
         "\"Acceleration\" takes 1.5 as "},
    };
    for (const Entry& e : entries) {
        SCOPED_TRACE(std::to_string(e.drive) + " " + e.typed);
        CWnd* window = Open(e);
        ASSERT_NE(window, nullptr);
        const std::vector<CString> told = Act(window, e);
        ASSERT_EQ(told.size(), 1u);
        EXPECT_GE(told[0].Find(e.told), 0) << told[0].GetString();
        EXPECT_EQ(told[0].Find("-0.00"), -1) << told[0].GetString();
        const CString kept = FieldText(window, e.field);
        EXPECT_GT(Number(kept), 0.0) << kept.GetString();
        // The range told holds what it keeps: zero, or from the least step up.
        if (std::string(e.typed) == "-1") {
            EXPECT_GE(told[0].Find("in the range " + kept + " to "), 0) << told[0].GetString();
        }
        Messages();
        AfxQueueScriptedAnswer(IDOK);
        kvtest::Click(window->GetDlgItem(IDC_TRAJ_SEND));
        const std::vector<CString> asked = Messages();
        ASSERT_FALSE(asked.empty());
        EXPECT_GE(asked.back().Find("Acceleration = " + kept + "\r\n"), 0) << asked.back().GetString();
        EXPECT_TRUE(Wait([&] { return FieldText(window, e.driveColumn) == kept; }))
            << FieldText(window, e.driveColumn).GetString() << " for " << kept.GetString();
        EXPECT_GT(DriveRegister(e.drive, CQvxGuiTrajectoryGen::kAccelCode), 0);
    }
}

}  // namespace entry_conversion_demo
