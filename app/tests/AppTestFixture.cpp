/*
 * Builds the application object with a counting database aimed at the local test HTTP server,
 * starts it, and drives its frame through menus, modal dialogs and keys as a user would. SetUp
 * fixes the network and screen state and drains the scripted message log. TearDown destroys the
 * application before it puts that state back. Start calls MakeApp itself when no object exists, so
 * a test calls MakeApp first only to change options before start. The demo helpers read and write
 * the simulator's register model only while holding the model's lock.
 */
#include "AppTestFixture.h"

#include "backup/windows/BackupAmplifierDlg.h"
#include "comm/demo/DemoRegisterModel.h"
#include "framework/GuiUpdateItem.h"
#include "framework/GuiUpdateList.h"
#include "platform/core/Profile.h"
#include "platform/core/SingleLock.h"
#include "platform/ui/ComboBox.h"

#include "platform/ui/Bitmap.h"
#include "platform/ui/DC.h"

void AppFixture::SetUp()
{
    kvtest::SetNetworkAlive(0);
    kvtest::OverrideScreen(1280, 1024);
    // Taking the log here throws away messages left over from earlier work, so Messages() sees
    // only this test's boxes.
    AfxTakeScriptedMessageLog();
}

void AppFixture::TearDown()
{
    // The application is destroyed first, so the network and screen values change back only after
    // nothing of it runs any more.
    m_app.reset();
    kvtest::SetNetworkAlive(-1);
    kvtest::OverrideScreen(0, 0);
    AfxTakeScriptedMessageLog();
    AfxDropScriptedAnswers();
}

CKorvaneApp& AppFixture::MakeApp()
{
    m_app = std::make_unique<CKorvaneApp>();
    auto database = std::make_unique<CountingDatabase>();
    // The raw pointer is kept before ownership moves into the application; it stays valid until
    // TearDown resets m_app.
    m_database = database.get();
    // Start-up synchronisation talks only to the local test server under kCloudPath.
    m_database->GetCloud().loginData.cloudUrl = m_cloud.Url(kCloudPath).c_str();
    m_database->SetSyncRequestLimitMs(3000);
    m_app->SetDatabase(std::move(database));
    // No splash and no splash wait, with a one-second ping and a four-second network deadline, so
    // start-up finishes quickly under test.
    m_app->GetStartupOptions().splashWaitMs = 0;
    m_app->GetStartupOptions().showSplash = false;
    m_app->GetStartupOptions().pingSeconds = 1;
    m_app->GetStartupOptions().networkDeadlineMs = 4000;
    return *m_app;
}

void AppFixture::StartOnSerialLine(const std::string& port)
{
    // An empty settings file in the fresh home gives the program default settings.
    m_home.Write("common/Korvane/kvsettings.ini", "");
    ASSERT_TRUE(Start());
    // Assignments are cleared first so drive 1 ends up with the only name, "Axis".
    Frame()->GetDriveAssignments().RemoveAll();
    Frame()->GetDriveAssignments().Set("Axis", 1);
    CCommLinkSettings settings;
    settings.m_linkType = kLinkSerial;
    settings.m_comPort = port.c_str();
    settings.m_description = "Serial line";
    ASSERT_NE(0, Frame()->OpenCommunication(settings));
}

BOOL AppFixture::Start()
{
    if (!m_app)
        MakeApp();
    const BOOL started = m_app->InitInstance();
    // The link and scope settle at once in the simulator: the demo restore needs no pauses here.
    if (started && Frame())
        Frame()->GetBackupTool().SetPauses(0);
    return started;
}

void AppFixture::CloseFrame()
{
    if (CMainFrame* frame = Frame())
        kvtest::CloseWindow(frame);
}

COLORREF AppFixture::PixelOf(CWnd* window, int x, int y)
{
    CRect client;
    window->GetClientRect(&client);
    CDC screen;
    CDC memory;
    // The bitmap matches the client size, so (x, y) are client coordinates; the old bitmap is
    // selected back before GetPixel reads the image.
    memory.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&memory, client.Width(), client.Height());
    CBitmap* old = memory.SelectObject(&bitmap);
    window->PrintWindow(&memory, PW_CLIENTONLY);
    memory.SelectObject(old);
    return bitmap.GetPixel(x, y);
}

std::vector<CFaultLogItem> AppFixture::Alerts()
{
    CFaultManager& faults = Frame()->GetFaultManager();
    // A timeout here is a non-fatal failure, and the history is still copied as it stands.
    EXPECT_TRUE(Wait([&] { return faults.GetPendingCount() == 0; }));
    return std::vector<CFaultLogItem>(faults.GetHistory().begin(), faults.GetHistory().end());
}

int AppFixture::CountAlerts(const char* key)
{
    int count = 0;
    for (const CFaultLogItem& alert : Alerts())
        count += alert.m_key == key ? 1 : 0;
    return count;
}

void AppFixture::AnswerCloudSync()
{
    m_cloud.SetReply(std::string(kCloudPath) + "retrieve_motor_data.php",
                     "<NewDataSet><IDO diffgr:id=\"IDO1\" msdata:rowOrder=\"0\"><Item>P-100</Item>"
                     "<ItemDescription>QMBM-0123456</ItemDescription><Resistance>1.25</Resistance>"
                     "<Inductance>3</Inductance><MaxRPM>6000</MaxRPM><QMBPoles>8</QMBPoles></IDO></NewDataSet>");
    m_cloud.SetReply(std::string(kCloudPath) + "retrieve_absenc_data.php",
                     "\"Heid\",\"ECN\",\"25\",\"1\",\"2M\",\"0\",\"0\",\"EnDat\",\"Approved\"\r\n");
}

void DemoAppFixture::RunBackupDialog(const char* menu, const char* driveName, const std::string& path)
{
    // The handler is registered before the menu is chosen because the modal dialog blocks until it
    // is answered.
    kvtest::OnNextModal([&](CWnd* dialog) {
        auto* combo = static_cast<CComboBox*>(dialog->GetDlgItem(CBackupAmplifierDlg::kDriveCombo));
        for (int i = 0; i < combo->GetCount(); ++i) {
            CString text;
            combo->GetLBText(i, text);
            // Every item holding the name is picked in turn, so the last match stays selected;
            // with matches at items 0 and 2, item 2 is used.
            if (text.Find(driveName) >= 0)
                kvtest::PickItem(combo, i);
        }
        dialog->SetDlgItemText(CBackupAmplifierDlg::kPathEdit, path.c_str());
        kvtest::Click(dialog->GetDlgItem(IDOK));
    });
    ASSERT_TRUE(kvtest::ChooseMenuItem(Frame(), menu));
    // A backup or restore may take up to a minute before the frame is idle again.
    ASSERT_TRUE(Wait([&] { return !Frame()->IsBackupBusy(); }, 60000));
    ASSERT_TRUE(Wait([&] { return Frame()->GetBackupTool().GetOperationStatus() == 0; }));
    EXPECT_EQ(-1, Frame()->GetBackupTool().GetErrorLog().Find("ERROR")) << Frame()->GetBackupTool().GetErrorLog().GetString();
}

CWnd* AppFixture::OpenDriveWindow(int drive, const char* menu, const char* className,
                                      const std::function<bool(CWnd*)>& ready)
{
    // The default drive in the profile decides which drive the menu's window opens for.
    AfxWriteProfileInt("GENERAL", "DFLTDRV", drive);
    if (!kvtest::ChooseMenuItem(Frame(), menu))
        return nullptr;
    CGuiUpdateItem* item = nullptr;
    if (!Wait([&] {
            // The item is looked up again on each poll because the window is created after the
            // menu returns; `ready` runs only once its stages are done.
            item = Frame()->GetUpdateList()->FindItem(className, drive);
            return item && item->AreStagesDone() && (!ready || ready(item->GetWnd()));
        }, 30000))
        return nullptr;
    return item->GetWnd();
}

CWnd* DemoAppFixture::TypeInto(CWnd* window, int id, const char* text)
{
    CWnd* edit = window->GetDlgItem(id);
    edit->SetFocus();
    kvtest::PressKey(edit, 'A', true);
    kvtest::TypeText(edit, text);
    return edit;
}

LONG DemoAppFixture::DriveRegister(int drive, WORD code)
{
    CDemoRegisterModel& model = m_ports.m_simulator->Model();
    // The lock keeps the simulator from changing the register while it is read; value stays 0 if
    // GetRegister does not set it.
    CSingleLock hold(&model.Lock(), TRUE);
    LONG value = 0;
    model.GetRegister(drive, code, value);
    return value;
}

void DemoAppFixture::SetDriveRegister(int drive, WORD code, LONG value)
{
    CDemoRegisterModel& model = m_ports.m_simulator->Model();
    CSingleLock hold(&model.Lock(), TRUE);
    model.SetRegister(drive, code, value, 0);
}
