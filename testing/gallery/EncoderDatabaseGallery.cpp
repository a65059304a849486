// The absolute-encoder database window over a copy of the encoder table the
// program ships: a shipped record, approved and so shown read only, one the user
// adds and may edit, the same marked for submission, a view of one status, and
// the window while a refresh waits on a server that does not answer.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "GalleryWindows.h"
#include "controls/DListComboCtrl.h"
#include "database/QvxCloudDatabaseInterface.h"
#include "database/QvxDatabase.h"
#include "database/windows/EditAbsEncDbDlg.h"
#include "database/windows/DatabaseAppServices.h"
#include "platform/core/MessageBox.h"
#include "platform/io/NetworkStatus.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Edit.h"
#include "platform/ui/MdiFrameWnd.h"
#include "platform/ui/MessageMap.h"
#include "platform/ui/UserInput.h"
#include "platform/ui/WinApp.h"
#include "resources/ids/EditAbsEncDbIds.h"
#include "testing/TempDir.h"
#include "testing/TestHttpServer.h"

namespace {
class GalleryEncoderServices : public CDatabaseAppServices {
public:
    CQvxDatabase* GetTableDatabase() override { return database; }
    CQvxCloudDatabaseInterface* GetCloudInterface() override { return &cloud; }
    CQvxDatabase* database = nullptr;
    CQvxCloudDatabaseInterface cloud;
};

class GalleryEncoderNetwork : public CNetworkStatusHook {
public:
    BOOL IsNetworkAlive(DWORD*) override { return TRUE; }
    int PingHost(const char*) override { return 1; }
};

// Takes one shot of the window from a timer while a request of the window waits.
class GalleryEncoderBusyShot : public CWnd {
public:
    GalleryEncoderBusyShot(GalleryShots& shots, CEditAbsEncDbDlg& dialog) : m_shots(shots), m_dialog(dialog)
    {
        CreateEx(0, nullptr, "BusyShot", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0);
        SetTimer(1, 20, nullptr);
    }
    ~GalleryEncoderBusyShot() override
    {
        KillTimer(1);
        DestroyWindow();
    }
    bool taken = false;

protected:
    void OnTimer(UINT_PTR)
    {
        if (taken || !m_dialog.IsBusy())
            return;
        taken = true;
        m_shots.Take(&m_dialog, "waiting for the server");
    }
    DECLARE_MESSAGE_MAP()

private:
    GalleryShots& m_shots;
    CEditAbsEncDbDlg& m_dialog;
};

BEGIN_MESSAGE_MAP(GalleryEncoderBusyShot, CWnd)
    ON_WM_TIMER()
END_MESSAGE_MAP()

// Refresh From Server against a silent server, shot while it waits.
void ShowWaiting(GalleryShots& shots, CEditAbsEncDbDlg& dialog)
{
    TestHttpServer server;
    server.SetDefaultMode(TestHttpServer::Mode::silent);
    GalleryEncoderNetwork network;
    AfxSetNetworkStatusHook(&network);
    CHttpClient::SetTimeouts(300, 600);
    CDatabaseAppServices::Get()->GetCloudInterface()->loginData.cloudUrl = server.Url("/cloud/").c_str();
    {
        GalleryEncoderBusyShot shot(shots, dialog);
        AfxQueueScriptedAnswer(IDYES);
        kvtest::ChooseMenuItem(&dialog, "Cloud|Refresh From Server");
        EXPECT_TRUE(shot.taken);
    }
    AfxTakeScriptedMessageLog();
    CHttpClient::SetTimeouts(0, 0);
    AfxSetNetworkStatusHook(nullptr);
}

void SelectRecord(CWnd* dialog, int index)
{
    auto* selector = dynamic_cast<CComboBox*>(dialog->GetDlgItem(IDC_AED_RECORD_SELECTOR));
    if (selector)
        kvtest::PickItem(selector, index);
    AfxPumpMessages();
}

// An encoder of the user's own added as a user adds one: Add, the manufacturer
// chosen from its list, the other values typed, Write; with `submit` also marked
// for submission.
void AddOwnEncoder(CEditAbsEncDbDlg& dialog, bool submit)
{
    kvtest::Click(dialog.GetDlgItem(IDC_AED_ADD));
    CQvxGuiUpdateList& list = dialog.m_list;
    CRect cell;
    list.GetSubItemRect(dialog.LineOfField("Manufacturer"), 1, LVIR_LABEL, cell);
    kvtest::ClickAt(&list, cell.CenterPoint());
    kvtest::ClickAt(&list, cell.CenterPoint());
    if (auto* manufacturers = dynamic_cast<CComboBox*>(list.GetDlgItem(IDC_INPLACE_LIST))) {
        kvtest::PickItem(manufacturers, 0);
        kvtest::PressKey(manufacturers, VK_RETURN);
    }
    const std::pair<const char*, const char*> typed[] = {
        {"Model", "ECN 1325"}, {"SingleTurn", "25"}, {"Frequency", "2M"},
        {"AlignBits", "0"},    {"CDSBits", "0"},     {"Protocol", "EnDat"}};
    for (const auto& [field, text] : typed) {
        if (!list.EditSubItem(1, dialog.LineOfField(field)))
            continue;
        list.GetEditBox()->SetWindowText("");
        kvtest::TypeText(list.GetEditBox(), text);
        kvtest::PressKey(list.GetEditBox(), VK_RETURN);
    }
    kvtest::Click(dialog.GetDlgItem(IDC_AED_WRITE));
    if (submit)
        kvtest::Click(dialog.GetDlgItem(IDC_AED_SUBMIT));
    AfxPumpMessages();
}

// The window over a copy of the shipped table, shown, handed to `use`.
void WithEncoderWindow(const std::function<void(CEditAbsEncDbDlg&)>& use)
{
    TempDir home;
    // The starting table as the program installs it, to show what ships.
    std::filesystem::copy_file(std::string(KV_RESOURCES) + "/program/QvxDatabase/AbsEncDB.txt", home.File("AbsEncDB.txt"));
    CQvxDatabase db;
    CString error;
    ASSERT_TRUE(db.LoadTable(home.File("AbsEncDB.txt").c_str(), &error)) << error.GetString();
    GalleryEncoderServices services;
    services.database = &db;
    CDatabaseAppServices::Install(&services);
    {
        CEditAbsEncDbDlg dialog;
        ASSERT_TRUE(dialog.Create(IDD_EDIT_ABS_ENC_DB));
        dialog.ShowWindow(SW_SHOW);
        AfxPumpMessages();
        use(dialog);
        dialog.DestroyWindow();
    }
    CDatabaseAppServices::Install(nullptr);
}

}  // namespace

void ShowEditAbsEncDb(GalleryShots& shots)
{
    WithEncoderWindow([&](CEditAbsEncDbDlg& dialog) {
        SelectRecord(&dialog, 0);
        shots.Take(&dialog, "approved record");
        AddOwnEncoder(dialog, false);
        shots.Take(&dialog, "local record");
        kvtest::Click(dialog.GetDlgItem(IDC_AED_SUBMIT));
        dialog.MoveWindow(0, 0, 520, 420);
        AfxPumpMessages();
        shots.Take(&dialog, "ready to submit, enlarged");
        kvtest::ChooseMenuItem(&dialog, "View|Approved");
        AfxPumpMessages();
        shots.Take(&dialog, "approved view");
        kvtest::ChooseMenuItem(&dialog, "View|All");
        ShowWaiting(shots, dialog);
    });
}

void ShowAddManufacturer(GalleryShots& shots)
{
    WithEncoderWindow([&](CEditAbsEncDbDlg& dialog) {
        SelectRecord(&dialog, 0);
        shots.TakeModal("new record", [&] { dialog.SendMessage(WM_COMMAND, ID_AED_ADD_MANUFACTURER); });
    });
}

void ShowEditSubmitter(GalleryShots& shots)
{
    GalleryEncoderNetwork network;
    AfxSetNetworkStatusHook(&network);
    WithEncoderWindow([&](CEditAbsEncDbDlg& dialog) {
        AddOwnEncoder(dialog, true);
        AfxQueueScriptedAnswer(IDYES);
        shots.TakeModal("before a submission", [&] { kvtest::ChooseMenuItem(&dialog, "Cloud|Submit To Server"); });
        AfxTakeScriptedMessageLog();
    });
    AfxSetNetworkStatusHook(nullptr);
}
