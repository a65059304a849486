// What the user sends from a setup window on the demo drives stays sent: on
// screen while other windows open, and at the drive when the window closes
// right after the send.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "AppTestFixture.h"
#include "comm/protocol/AmpCommand.h"
#include "comm/trace/CommManagerTraceClient.h"
#include "distribution/DistMngrResponseReceiver.h"
#include "framework/GuiUpdateItem.h"
#include "framework/GuiUpdateList.h"
#include "platform/ui/MsgBoxTesting.h"
#include "resources/ids/MotorSafetyIds.h"
#include "resources/ids/SetupAutoManualTuningIds.h"
#include "resources/ids/TrajectoryGenIds.h"
#include "setup/tuning/windows/QvxGuiSetupAutoManualTuningDlg.h"
#include "testing/DemoPortFactory.h"
#include "testing/WindowShot.h"

namespace {

constexpr int kKrelnDrive = 1, kTavroDrive = 2;

class SentValuesDemoTest : public DemoAppFixture {
protected:
    CWnd* Open(int drive, const char* menu, const char* className) { return OpenDriveWindow(drive, menu, className); }
    bool IsOpen(const char* className, int drive) { return IsDriveWindowOpen(className, drive); }
    // Waits until each field shows a number that stays unchanged for a few polling periods.
    bool Settled(CWnd* window, std::initializer_list<int> ids)
    {
        using Clock = std::chrono::steady_clock;
        std::string last;
        Clock::time_point since = Clock::now();
        return Wait([&] {
            std::string now;
            bool numbers = true;
            for (int id : ids) {
                const CString text = FieldText(window, id);
                const char first = text.IsEmpty() ? ' ' : text[0];
                const bool number = std::isdigit(static_cast<unsigned char>(first)) || first == '-';
                numbers = numbers && number;
                now += text.GetString() + std::string("|");
            }
            if (!numbers || now != last)
                since = Clock::now();
            last = now;
            return Clock::now() - since > std::chrono::milliseconds(1500);
        }, 30000);
    }
    // What a user does to replace a field's text and leave it: select all, type, Tab.
    static void TypeAndTab(CWnd* window, int id, const char* text) { kvtest::PressKey(TypeInto(window, id, text), VK_TAB); }
    LONG DriveRegister(int drive, const char* mnemonic)
    {
        return DemoAppFixture::DriveRegister(drive, static_cast<WORD>(MnemonicToCode(mnemonic)));
    }
    // Servo Tuning opened for the drive, the first time: it refreshes the drive's
    // conversions. The fields must not change while it opens and for a while after.
    void OpenServoTuningWatching(int drive, CWnd* window, const std::vector<int>& ids)
    {
        std::vector<CString> before;
        for (int id : ids)
            before.push_back(FieldText(window, id));
        const auto changed = [&] {
            for (size_t i = 0; i < ids.size(); ++i)
                if (FieldText(window, ids[i]) != before[i])
                    return true;
            return false;
        };
        ASSERT_NE(Open(drive, "&Setup|Servo T&uning...", "CQvxGuiSetupServoTuningDlg"), nullptr);
        EXPECT_FALSE(Wait(changed, 3000)) << "a field changed after Servo Tuning opened";
        for (size_t i = 0; i < ids.size(); ++i)
            EXPECT_EQ(FieldText(window, ids[i]), before[i]) << "field " << ids[i];
    }

};

}  // namespace

// Overspeed typed, left with Tab and sent: Servo Tuning's first opening on the
// drive leaves both columns at the sent value, and a second Send lists it.
TEST_F(SentValuesDemoTest, MotorSafetyKeepsASentOverspeedWhenServoTuningOpens)
{
    const struct {
        int drive;
        const char* typed;
    } cases[] = {{kKrelnDrive, "4400"}, {kTavroDrive, "2750"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.drive);
        CWnd* safety = Open(c.drive, "&Setup|Motor &Safety...", "CQvxGuiMotorSafetyDlg");
        ASSERT_NE(safety, nullptr);
        ASSERT_TRUE(Settled(safety, {IDC_MSAFE_OVERSPEED, IDC_MSAFE_OVERSPEED_DRIVE}));
        const CString opened = FieldText(safety, IDC_MSAFE_OVERSPEED);
        TypeAndTab(safety, IDC_MSAFE_OVERSPEED, c.typed);
        Messages();
        AfxQueueScriptedAnswer(IDOK);
        kvtest::Click(safety->GetDlgItem(IDC_MSAFE_SEND));
        const CString sent = FieldText(safety, IDC_MSAFE_OVERSPEED);
        ASSERT_NE(sent, opened);
        ASSERT_NEAR(atof(sent), atof(c.typed), 1.0) << "as near as the drive's units come";
        ASSERT_TRUE(Wait([&] { return FieldText(safety, IDC_MSAFE_OVERSPEED_DRIVE) == sent; }))
            << FieldText(safety, IDC_MSAFE_OVERSPEED_DRIVE).GetString();
        const LONG held = DriveRegister(c.drive, "FSL");
        Messages();

        OpenServoTuningWatching(c.drive, safety, {IDC_MSAFE_OVERSPEED, IDC_MSAFE_OVERSPEED_DRIVE});
        Screenshot(safety, ("sent-overspeed-after-servo-tuning-" + std::to_string(c.drive)).c_str());
        EXPECT_NE(Frame()->GetUpdateList()->FindItem("CQvxGuiMotorSafetyDlg", c.drive)->GetPendingChangesState(0), 1)
            << "nothing unsent to ask about";
        Messages();
        AfxQueueScriptedAnswer(IDOK);
        kvtest::Click(safety->GetDlgItem(IDC_MSAFE_SEND));
        const std::vector<CString> asked = Messages();
        ASSERT_FALSE(asked.empty());
        EXPECT_NE(asked.front().Find("Overspeed Threshold = " + sent), -1) << asked.front().GetString();
        EXPECT_EQ(asked.front().Find("Overspeed Threshold = " + opened), -1) << asked.front().GetString();
        EXPECT_FALSE(Wait([&] { return DriveRegister(c.drive, "FSL") != held; }, 1000)) << "the drive keeps FSL";
        ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&Window|Close All Setup Windows"));
        ASSERT_TRUE(Wait([&] { return Frame()->GetUpdateList()->IsEmpty(); }));
        Messages();
    }
}

// The trajectory limits sent, then Servo Tuning opened: the working fields keep
// the sent values and a second Send writes them again, not those read at opening.
TEST_F(SentValuesDemoTest, TrajectoryGeneratorKeepsItsSentLimitsWhenServoTuningOpens)
{
    struct Field {
        int work, drive;
        const char* mnemonic;
        const char* typed;
    };
    const Field fields[] = {
        {IDC_TRAJ_VEL_LIMIT_WORK, IDC_TRAJ_VEL_LIMIT_DRIVE, "VL", "2970"},
        {IDC_TRAJ_ACCEL_WORK, IDC_TRAJ_ACCEL_DRIVE, "AL", "8000"},
        {IDC_TRAJ_ZERO_SPEED_WORK, IDC_TRAJ_ZERO_SPEED_DRIVE, "ZSW", "9"},
    };
    for (int drive : {kKrelnDrive, kTavroDrive}) {
        SCOPED_TRACE(drive);
        CWnd* trajectory = Open(drive, "&Setup|&Trajectory Generator...", "CQvxGuiTrajectoryGen");
        ASSERT_NE(trajectory, nullptr);
        ASSERT_TRUE(Settled(trajectory, {IDC_TRAJ_VEL_LIMIT_WORK, IDC_TRAJ_ACCEL_WORK, IDC_TRAJ_ZERO_SPEED_WORK}));
        std::vector<int> shown;
        for (const Field& field : fields) {
            TypeAndTab(trajectory, field.work, field.typed);
            shown.push_back(field.work);
            shown.push_back(field.drive);
        }
        Messages();
        AfxQueueScriptedAnswer(IDOK);
        kvtest::Click(trajectory->GetDlgItem(IDC_TRAJ_SEND));
        std::vector<LONG> held;
        for (const Field& field : fields) {
            ASSERT_TRUE(Wait([&] { return FieldText(trajectory, field.drive) == FieldText(trajectory, field.work); }))
                << field.mnemonic << " " << FieldText(trajectory, field.drive).GetString();
            EXPECT_NEAR(atof(FieldText(trajectory, field.work)), atof(field.typed), atof(field.typed) * 0.02)
                << field.mnemonic << ": as near as the drive's units come";
            held.push_back(DriveRegister(drive, field.mnemonic));
        }
        Messages();

        OpenServoTuningWatching(drive, trajectory, shown);
        CCommManagerTraceClient trace;
        Frame()->GetCommManager().AddClient(&trace);
        AfxQueueScriptedAnswer(IDOK);
        kvtest::Click(trajectory->GetDlgItem(IDC_TRAJ_SEND));
        std::vector<LONG> written(std::size(fields), 0);
        std::vector<bool> seen(std::size(fields), false);
        EXPECT_TRUE(Wait([&] {
            CAmpMsg message;
            DWORD tag = 0;
            while (trace.GetNextItem(message, tag))
                for (size_t i = 0; i < std::size(fields); ++i)
                    if (tag == 1 && message.m_width > 0 && message.m_address == drive &&
                        message.m_code == MnemonicToCode(fields[i].mnemonic)) {
                        written[i] = message.m_value;
                        seen[i] = true;
                    }
            return std::find(seen.begin(), seen.end(), false) == seen.end();
        }));
        Frame()->GetCommManager().RemoveClient(&trace);
        EXPECT_EQ(written, held) << "the second Send writes what the first did";
        ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), "&Window|Close All Setup Windows"));
        ASSERT_TRUE(Wait([&] { return Frame()->GetUpdateList()->IsEmpty(); }));
        Messages();
    }
}

// A resistance typed and left with Tab, sent and closed at once: by a script's
// two lines, and by Send and the Close button in one go. Each reaches the drive,
// and the close waits for nothing.
TEST_F(SentValuesDemoTest, AResistanceSentAsMotorParametersClosesReachesTheDrive)
{
    const auto sendByScript = [&](CWnd*) {
        CString reply;
        m_app->ExecuteCommandLine("MOTOR_PARAMS.SENDTOAMP(-1)", reply);
        EXPECT_EQ(reply, "SUCCESS");
        m_app->ExecuteCommandLine("MOTOR_PARAMS.CLOSE", reply);
        EXPECT_EQ(reply, "SUCCESS");
    };
    // With the link busy for a moment (held here as a backup's synchronous run holds
    // it), the write is still queued when the window goes.
    const auto sendByButtons = [&](CWnd* window) {
        AfxQueueScriptedAnswer(IDOK);
        BeginSynchronousDriveAccess();
        kvtest::Click(window->GetDlgItem(IDC_MP_SEND));
        kvtest::Click(window->GetDlgItem(IDCANCEL));
        EndSynchronousDriveAccess();
    };
    const struct {
        const char* how;
        std::function<void(CWnd*)> sendAndClose;
        std::vector<const char*> resistances;
    } ways[] = {
        {"script", sendByScript, {"1.11", "1.12", "1.13"}},
        {"buttons", sendByButtons, {"1.21", "1.22", "1.23"}},
    };
    for (const auto& way : ways)
        for (const char* resistance : way.resistances) {
            SCOPED_TRACE(std::string(way.how) + " " + resistance);
            CWnd* window = Open(kKrelnDrive, "&Setup|Motor &Parameters...", "CQvxGuiSetupAutoManualTuningDlg");
            ASSERT_NE(window, nullptr);
            ASSERT_TRUE(Settled(window, {IDC_MP_RESISTANCE, IDC_MP_RESISTANCE_DRIVE}));
            TypeAndTab(window, IDC_MP_RESISTANCE, resistance);
            Messages();
            way.sendAndClose(window);
            EXPECT_TRUE(Wait([&] { return !IsOpen("CQvxGuiSetupAutoManualTuningDlg", kKrelnDrive); }));
            const LONG expected = std::lround(atof(resistance) * 100);
            EXPECT_TRUE(Wait([&] { return DriveRegister(kKrelnDrive, "MR") == expected; }))
                << DriveRegister(kKrelnDrive, "MR");
            Messages();
        }
}
