// The register-bound controls and the drive-settings list in the gallery, on
// the demo link: the reply states and colours of the edits, a lamp group
// following the status word, and the list in its polled and held states.
#include <gtest/gtest.h>

#include "BoundControlsDlg.h"
#include "GalleryWindows.h"
#include "SettingsListDlg.h"
#include "TestFrame.h"
#include "TestListEngine.h"
#include "comm/demo/DemoRegisterCodes.h"
#include "comm/link/CommManager.h"
#include "distribution/CommManagerLink.h"
#include "distribution/DistManager.h"
#include "platform/core/MessageBox.h"
#include "platform/ui/UserInput.h"
#include "platform/ui/WinApp.h"
#include "testing/DemoPortFactory.h"
#include "testing/TempDir.h"
#include "testing/TestAppServices.h"

namespace {

// The demo link with the frame ticking, for one gallery entry.
struct DemoGround {
    // The steps run in order: INI path and drive assignments, then the port factory before the
    // demo link opens, then distribution, window registration and ticking last.
    DemoGround()
    {
        app.m_iniPath = home.File("kvsettings.ini");
        app.m_assignments = {{1, "Kreln"}, {2, "Tavro"}};
        // Set before OpenDemoCommunications, so the demo link is built through DemoPortFactory.
        comm.SetPortFactory(&factory);
        EXPECT_EQ(comm.OpenDemoCommunications(), 1);
        CDistManager::Install(&dist);
        EXPECT_TRUE(dist.Start());
        CBoundControlsDlg::Register(frame.m_registry);
        CSettingsListDlg::Register(frame.m_registry);
        frame.m_list.SetInteractive(0);
        frame.StartTicking();
    }
    // Undoes the constructor in reverse: ticking stops before windows are destroyed, and
    // distribution stops before the link closes.
    ~DemoGround()
    {
        frame.StopTicking();
        frame.DestroyAllWindows();
        dist.Stop();
        CDistManager::Install(nullptr);
        comm.CloseCommunications();
        // Drains the scripted message log, so boxes from this entry do not show up in the next.
        AfxTakeScriptedMessageLog();
    }
    // Writes drive 1's register in the simulator's model only.
    void SetRegister(int code, LONG value) { factory.m_simulator->Model().SetRegister(1, code, value, 1); }
    static bool Wait(const std::function<bool()>& condition) { return AfxPumpMessagesUntil(condition, 10000); }

    // Members are built in declaration order: link takes comm, dist takes link, so moving a member
    // above what it uses would hand it an object not yet constructed.
    TempDir home;
    TestListEngineScope engines;
    TestAppServices app;
    DemoPortFactory factory;
    CCommManager comm;
    CCommManagerLink link{comm};
    CDistManager dist{&link};
    TestFrame frame;
};

}  // namespace

void ShowBoundControls(GalleryShots& shots)
{
    DemoGround ground;
    ground.SetRegister(demo_codes::MAA, 1234);
    ground.SetRegister(demo_codes::SSF, 0x1);
    auto* window = static_cast<CBoundControlsDlg*>(ground.frame.m_registry.CreateGui(kBoundWindowName, nullptr, 1));
    ASSERT_NE(window, nullptr);
    // Waits for the edit and the lamp group to reach state 3 before the first shot.
    EXPECT_TRUE(DemoGround::Wait([&] { return window->m_edit.GetState() == 3 && window->m_lamps.GetState() == 3; }));
    shots.Take(window, "polled, drive disabled");
    window->m_edit.SetFocus();
    // The "5" is only typed, not sent, for the "entry not yet sent" shot.
    kvtest::TypeText(&window->m_edit, "5");
    shots.Take(window, "entry not yet sent");
    window->SendDriveEnable(1);
    // After enabling, waits for lamp 0 to reach state 1.
    EXPECT_TRUE(DemoGround::Wait([&] { return window->m_lamps.GetLampState(0) == 1; }));
    // Polling stops before the shot, so later replies cannot change the window while it is taken.
    window->GetControlList().StopPollingAll();
    shots.Take(window, "drive enabled, polling stopped");
}

namespace {
// The settings-list window on the demo link: a heading, a number with a range,
// a choice, a read-only row and a register the drive does not have.
CSettingsListDlg* OpenSettingsList(DemoGround& ground)
{
    ground.SetRegister(demo_codes::MAA, 250);
    ground.SetRegister(demo_codes::MCC, 1);
    // Five ADD lines make five rows; RANGE and SELECT add to the row before them, so with MCC set
    // to 1 the Mode row shows "Slow".
    CSettingsListDlg::s_definition =
        "!EXTPROC:ADD:Offsets\n"
        "!EXTPROC:ADD:Offset A\\{MAA}\\MAA {_X}\n"
        "!EXTPROC:RANGE:-1000\\1000\n"
        "!EXTPROC:ADD:Mode\\{MCC}\\MCC {_X}\n"
        "!EXTPROC:SELECT:Off\\0\\Slow\\1\\Fast\\2\n"
        "!EXTPROC:ADD:Version\\{VER}\n"
        "!EXTPROC:ADD:Missing\\{XQZ}\\XQZ {_X}\n";
    // Rows can be edited, and changes are held until sent.
    CSettingsListDlg::s_flags = CQvxGuiUpdateList::kEditRows | CQvxGuiUpdateList::kHoldChanges;
    auto* window = static_cast<CSettingsListDlg*>(ground.frame.m_registry.CreateGui(kSettingsWindowName, nullptr, 1));
    if (!window)
        return nullptr;
    CQvxGuiUpdateList& list = window->m_list;
    // Waits for the five rows and for row 2, column 1 to read "Slow"; the qualified call uses
    // CReportCtrl's GetItemText.
    EXPECT_TRUE(DemoGround::Wait([&] { return list.GetItemCount() == 5 && list.CReportCtrl::GetItemText(2, 1) == "Slow"; }));
    return window;
}
}  // namespace

void ShowSettingsList(GalleryShots& shots)
{
    DemoGround ground;
    CSettingsListDlg* window = OpenSettingsList(ground);
    ASSERT_NE(window, nullptr);
    CQvxGuiUpdateList& list = window->m_list;
    shots.Take(window, "polled");
    // Row 1 has no SELECT list, so the choice command leaves it as it is.
    list.OnContextCommand(1, CQvxGuiUpdateList::kMenuChoice);  // not a choice row: nothing
    // Row 2 is the Mode row; the change made here is held by kHoldChanges until sent, as the
    // caption says.
    list.OnContextCommand(2, CQvxGuiUpdateList::kMenuChoice + 2);
    shots.Take(window, "a change held until sent");
}

void ShowModifyDriveSetting(GalleryShots& shots)
{
    DemoGround ground;
    CSettingsListDlg* window = OpenSettingsList(ground);
    ASSERT_NE(window, nullptr);
    const std::pair<int, const char*> rows[] = {{1, "a number"}, {2, "a choice"}};
    for (const auto& [line, state] : rows) {
        // Copied into a plain variable because lambdas cannot capture structured bindings before
        // C++20.
        const int row = line;
        shots.TakeModal(state, [&] { window->m_list.ModifyRow(row); });
    }
}
