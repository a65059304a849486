// The link's windows in the gallery: the statistics, the interface chooser
// over two serial ports and a network module, and both link tests.
#include <gtest/gtest.h>

#include <cstdlib>

#include "DemoProgram.h"
#include "GalleryWindows.h"
#include "comm/windows/CommInterfaceHost.h"
#include "comm/windows/MultiDropCommTestDlg.h"
#include "comm/windows/QvxCommTestDlg.h"
#include "comm/windows/SelectCommInterfaceDlg.h"
#include "platform/core/IniFile.h"
#include "platform/io/SerialPortEnum.h"
#include "platform/ui/UserInput.h"
#include "testing/FakeTtyTree.h"
#include "testing/PtyPair.h"
#include "testing/SimulatedNetworkModule.h"
#include "comm/link/CommManager.h"
#include "comm/link/LinkPortFactory.h"
#include "comm/windows/CommunicationsStatisticsDlg.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/WinApp.h"
#include "testing/TempDir.h"
#include "testing/TestAppServices.h"

// Opens the demo link on a manager of its own, shows the statistics window over that manager's
// statistics, and takes the shot once traffic has been counted.
void ShowCommunicationsStatistics(GalleryShots& shots)
{
    TempDir home;
    TestAppServices app;
    // The settings file is placed in the temporary folder, so the shot reads and writes no
    // settings outside it.
    app.m_iniPath = home.File("kvsettings.ini");
    // Drives 1 and 2 get the same two names that LoadDemoLibraryDrives gives the demo drives.
    app.m_assignments = {{1, "Kreln"}, {2, "Tavro"}};
    CCommManager manager;
    CLinkPortFactory factory(manager);
    // The manager is given only the factory's address, so the factory must stay alive while the
    // manager opens ports; here both are locals of this function.
    manager.SetPortFactory(&factory);
    CCommunicationsStatisticsDlg dlg(manager.GetStatistics());
    // The test goes on only when OpenDemoCommunications returns exactly 1.
    ASSERT_EQ(manager.OpenDemoCommunications(), 1);
    ASSERT_TRUE(dlg.ShowStatistics());
    auto* list = static_cast<CListCtrl*>(dlg.GetDlgItem(CCommunicationsStatisticsDlg::kListId));
    ASSERT_NE(list, nullptr);
    // atoi gives 0 for empty or non-numeric text. So the wait of up to 10000 ms ends only when row
    // 0, column 1 holds a positive count: "" or "0" keep it waiting, "12" ends it.
    EXPECT_TRUE(AfxPumpMessagesUntil([&] { return std::atoi(list->GetItemText(0, 1)) > 0; }, 10000));
    shots.Take(&dlg, "demo link running");
    // The link is closed first, and then the messages are pumped until the window is hidden; the
    // result of that wait is not checked.
    manager.CloseCommunications();
    AfxPumpMessagesUntil([&] { return !dlg.IsWindowVisible(); }, 10000);
}

namespace {
// The main window as the chooser sees it; the chooser is shown, never used to open a link.
class GalleryChooserHost : public CCommInterfaceHost {
public:
    void CloseCommunication() override {}
    // Returns 0 and opens nothing; none of these overrides has any effect.
    int OpenCommunication(const CCommLinkSettings&) override { return 0; }
    void SetInterfaceChooserOpen(bool) override {}
    void AddManageCloudDatabaseMenu() override {}
};
}  // namespace

// Builds a fake port tree with two pseudo-terminal ports and starts a simulated network module. It
// then shoots the chooser on its serial list, after a pick, and on its network list.
void ShowSelectCommInterface(GalleryShots& shots)
{
    TempDir home;
    TestAppServices app;
    app.m_iniPath = home.File("kvsettings.ini");
    FakeTtyTree tree{home.path() + "/sys"};
    PtyPair usb, builtIn;
    ASSERT_TRUE(usb.ok() && builtIn.ok());
    usb.ReleaseSlave();
    builtIn.ReleaseSlave();
    // The USB port gets a description, a flag and a driver name, while ttyS0 gets only its path,
    // so the two rows differ in the list.
    tree.AddPort("ttyUSB0", usb.slavePath(), "USB Serial Port", true, "ftdi_sio");
    tree.AddPort("ttyS0", builtIn.slavePath());
    // Port enumeration now walks the fake tree until the SetRoots call with empty roots at the
    // end.
    CSerialPortEnumerator::SetRoots(tree.classFolder().c_str(), tree.deviceFolder().c_str());
    SimulatedNetworkModule module("127.0.0.2", "QvxModule");
    ASSERT_TRUE(module.Start(0));
    // The discovery address and port are written under NETWORK DISCOVERY, using the loopback
    // broadcast address and the port the module reports, so the chooser's network search can reach
    // the module.
    WritePrivateProfileString("NETWORK DISCOVERY", "Address", "127.255.255.255", app.m_iniPath.c_str());
    WritePrivateProfileString("NETWORK DISCOVERY", "Port", std::to_string(module.PollPort()).c_str(),
                              app.m_iniPath.c_str());
    GalleryChooserHost host;
    auto* chooser = new CSelectCommInterfaceDlg(&host);
    ASSERT_TRUE(chooser->ShowChooser());
    auto* list = static_cast<CListCtrl*>(chooser->GetDlgItem(CSelectCommInterfaceDlg::kListId));
    shots.Take(chooser, "serial ports");
    // Row 0 is the first serial port listed.
    kvtest::PickItem(list, 0);
    shots.Take(chooser, "serial port picked");
    kvtest::Click(chooser->GetDlgItem(CSelectCommInterfaceDlg::kNetworkRadioId));
    // The network list fills only after the module answers, so the shot waits up to 10000 ms for a
    // first row.
    EXPECT_TRUE(AfxPumpMessagesUntil([&] { return list->GetItemCount() > 0; }, 10000));
    shots.Take(chooser, "network module");
    kvtest::Click(chooser->GetDlgItem(IDCANCEL));
    // Pumping lets the Cancel click's close run before the roots are cleared.
    AfxPumpMessages();
    CSerialPortEnumerator::SetRoots("", "");
}

// Opens the test window from the demo program's frame and waits until it shows up in the frame's
// update list. It then sends a mnemonic read and an address read, and shoots once the log holds
// the address read.
void ShowCommTest(GalleryShots& shots)
{
    DemoProgram program;
    ASSERT_TRUE(program.Started());
    program.Command(32889);
    CQvxCommTestDlg* test = nullptr;
    ASSERT_TRUE(AfxPumpMessagesUntil([&] { return (test = program.OpenWindowOf<CQvxCommTestDlg>()) != nullptr; }, 10000));
    shots.Take(test, "opened");
    // Each edit is emptied before typing, so the typed text replaces what the window put there
    // instead of adding to it.
    test->SetDlgItemText(CQvxCommTestDlg::kMnemonicEditId, "");
    kvtest::TypeText(test->GetDlgItem(CQvxCommTestDlg::kMnemonicEditId), "VER");
    kvtest::Click(test->GetDlgItem(CQvxCommTestDlg::kGetId));
    test->SetDlgItemText(CQvxCommTestDlg::kAddressEditId, "");
    kvtest::TypeText(test->GetDlgItem(CQvxCommTestDlg::kAddressEditId), "2");
    kvtest::Click(test->GetDlgItem(CQvxCommTestDlg::kGetFromAddressId));
    // The wait ends on the log text "adr = 2;", which the read of address 2 is expected to log.
    EXPECT_TRUE(AfxPumpMessagesUntil([&] { return test->GetLog().Find("adr = 2;") >= 0; }, 10000));
    shots.Take(test, "two reads logged");
}

// Shows the multi-drop test window on a single fake USB port and closes it from inside its modal
// loop.
void ShowMultiDropCommTest(GalleryShots& shots)
{
    TempDir home;
    TestAppServices app;
    app.m_iniPath = home.File("kvsettings.ini");
    FakeTtyTree tree{home.path() + "/sys"};
    PtyPair line;
    ASSERT_TRUE(line.ok());
    line.ReleaseSlave();
    tree.AddPort("ttyUSB0", line.slavePath(), "USB Serial Port", true, "ftdi_sio");
    CSerialPortEnumerator::SetRoots(tree.classFolder().c_str(), tree.deviceFolder().c_str());
    // The hook must be set before DoModal, because DoModal returns only after the window closes.
    // The hook shoots the window without its dialog frame and then cancels it.
    kvtest::OnNextModal([&shots](CWnd* dialog) {
        shots.TakeOpen(dialog, "opened");
        dialog->SendMessage(WM_COMMAND, IDCANCEL);
    });
    CMultiDropCommTestDlg dialog;
    dialog.DoModal();
    CSerialPortEnumerator::SetRoots("", "");
}
