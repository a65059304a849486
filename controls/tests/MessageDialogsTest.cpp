/*
 * Tests the warning dialog, the modeless progress box and the file dialog wrapper by driving them
 * as a user would. The warning tests point the user-settings INI at a file in a temporary
 * directory and queue a callback with kvtest::OnNextModal that reads and answers the next modal
 * dialog. They then check both the answer ShowWarning returns and what the INI holds under [WARN
 * MSGS]. The modeless box tests open, update and close a live window, pumping messages until it is
 * gone. The file dialog test queues a path and checks that the help context override comes back as
 * it was.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "controls/ModelessMsgDlg.h"
#include "controls/QvxFileDialog.h"
#include "controls/WarningMessageDlg.h"
#include "platform/core/IniFile.h"
#include "platform/core/UserSettings.h"
#include "platform/ui/HelpContext.h"
#include "platform/ui/ProgressCtrl.h"
#include "platform/ui/UserInput.h"
#include "platform/ui/WinApp.h"
#include "testing/TempDir.h"

namespace {

// Gives each warning test its own empty settings file, so answers stored by one test cannot
// suppress a warning in another.
class WarningTest : public ::testing::Test {
protected:
    void SetUp() override { AfxSetUserSettingsIniPath(m_dir.File("kvsettings.ini").c_str()); }
    // Clearing the path after each test stops later tests from reading or writing this fixture's
    // temporary file.
    void TearDown() override { AfxSetUserSettingsIniPath(nullptr); }
    std::string Settings() const { return m_dir.Read("kvsettings.ini"); }
    TempDir m_dir;
};

// What the answering callback saw in the dialog before pressing anything: the caption, the message
// text and which of the OK, Yes and No buttons were visible.
struct SeenBox {
    CString title;
    CString text;
    bool ok = false, yes = false, no = false;
};

// Builds the callback for kvtest::OnNextModal. It captures the SeenBox pointer by value, so the
// SeenBox must outlive the ShowWarning call. The dialog is read first, then the box is ticked, and
// only then answered, because the answer ends the dialog.
std::function<void(CWnd*)> Answer(SeenBox* seen, int buttonId, bool tick)
{
    return [=](CWnd* d) {
        d->GetWindowText(seen->title);
        d->GetDlgItemText(IDC_WARN_TEXT, seen->text);
        seen->ok = d->GetDlgItem(IDOK)->IsWindowVisible();
        seen->yes = d->GetDlgItem(IDC_WARN_YES)->IsWindowVisible();
        seen->no = d->GetDlgItem(IDC_WARN_NO)->IsWindowVisible();
        if (tick)
            kvtest::Click(d->GetDlgItem(IDC_WARN_DONT_SHOW));
        // Cancel is given as Escape pressed in the check box rather than a button click; the
        // escape tests rely on a tick set just before being ignored.
        if (buttonId == IDCANCEL)
            kvtest::PressKey(d->GetDlgItem(IDC_WARN_DONT_SHOW), VK_ESCAPE);
        else
            kvtest::Click(d->GetDlgItem(buttonId));
    };
}
}  // namespace

TEST_F(WarningTest, TickedWarningIsRememberedAndNeverShownAgain)
{
    SeenBox seen;
    kvtest::OnNextModal(Answer(&seen, IDOK, true));
    CWarningMessageDlg first;
    // FALSE asks for a plain warning: only OK is shown and the caption is "Warning". The last
    // argument, IDYES, is what a suppressed call returns, as the second call below shows.
    EXPECT_EQ(first.ShowWarning("OVERWRITE_TABLE", FALSE, "The table will be replaced.", IDYES), IDOK);
    EXPECT_EQ(seen.title, "Warning");
    EXPECT_EQ(seen.text, "The table will be replaced.");
    EXPECT_TRUE(seen.ok);
    EXPECT_FALSE(seen.yes || seen.no);
    // A ticked answer adds one entry: Count goes to 1 and MSG0 holds the key, a tilde and 1; in
    // the question test an unticked answer is stored with 0 there.
    EXPECT_EQ(GetPrivateProfileInt("WARN MSGS", "Count", 0, AfxGetUserSettingsIniPath()), 1u);
    char value[64];
    GetPrivateProfileString("WARN MSGS", "MSG0", "", value, sizeof value, AfxGetUserSettingsIniPath());
    EXPECT_STREQ(value, "OVERWRITE_TABLE~1");

    CWarningMessageDlg second;  // no dialog may open now
    // Suppressed, the call returns the default IDYES passed in, not the IDOK the user chose
    // before.
    EXPECT_EQ(second.ShowWarning("OVERWRITE_TABLE", FALSE, "The table will be replaced.", IDYES), IDYES);
}

TEST_F(WarningTest, QuestionShowsYesAndNoAndAnUntickedAnswerAsksAgain)
{
    SeenBox seen;
    kvtest::OnNextModal([&](CWnd* d) {
        kvtest::PressKey(d->GetDlgItem(IDC_WARN_DONT_SHOW), VK_RETURN);  // the hidden OK cannot be pressed
        Answer(&seen, IDC_WARN_NO, false)(d);
    });
    CWarningMessageDlg dlg;
    // TRUE makes it a question: caption "Confirm Action", Yes and No shown and OK hidden; the
    // callback answers No without ticking.
    EXPECT_EQ(dlg.ShowWarning("SEND_ALL", TRUE, "Send all settings?", IDYES), IDNO);
    EXPECT_EQ(seen.title, "Confirm Action");
    EXPECT_FALSE(seen.ok);
    EXPECT_TRUE(seen.yes && seen.no);
    // Asked again because the first answer was not ticked; Yes is pressed this time, so the
    // default IDNO passed in is not what comes back.
    kvtest::OnNextModal(Answer(&seen, IDC_WARN_YES, false));
    EXPECT_EQ(dlg.ShowWarning("SEND_ALL", TRUE, "Send all settings?", IDNO), IDYES);
    // Even an unticked answer is written, as MSG0 with 0 after the tilde, yet it does not suppress
    // the next call.
    EXPECT_NE(Settings().find("MSG0=SEND_ALL~0"), std::string::npos);
}

TEST_F(WarningTest, EscapeStoresNothingEvenForANewKey)
{
    SeenBox seen;
    kvtest::OnNextModal(Answer(&seen, IDCANCEL, true));
    CWarningMessageDlg dlg;
    // Escape returns IDCANCEL even with the box ticked, and the key is not remembered.
    EXPECT_EQ(dlg.ShowWarning("NEW_KEY", FALSE, "x", IDOK), IDCANCEL);
    // Not even an empty settings file appears: the temporary directory holds no entries at all.
    EXPECT_EQ(m_dir.CountEntries(), 0) << "no settings file was written";

    kvtest::OnNextModal(Answer(&seen, IDOK, false));
    dlg.ShowWarning("OTHER", FALSE, "y", IDOK);
    // Taken once a stored entry exists, so the second Escape is checked against a real file and
    // not only against a missing one.
    const std::string before = Settings();
    kvtest::OnNextModal(Answer(&seen, IDCANCEL, true));
    EXPECT_EQ(dlg.ShowWarning("NEW_KEY", FALSE, "x", IDOK), IDCANCEL);
    EXPECT_EQ(Settings(), before);
}

TEST_F(WarningTest, DamagedEntriesAreSkippedAndKeysMayHoldTheSeparator)
{
    // Three entries: one without a tilde, one whose key itself holds a tilde, and one with an
    // empty key, each on a CRLF line.
    m_dir.Write("kvsettings.ini", "[WARN MSGS]\r\nCount=3\r\nMSG0=no separator\r\nMSG1=a~b~1\r\nMSG2=~1\r\n");
    CWarningMessageDlg dlg;
    // "a~b~1" matches the key "a~b", so the key is everything before the last tilde; the call
    // returns the given default IDNO.
    EXPECT_EQ(dlg.ShowWarning("a~b", FALSE, "x", IDNO), IDNO) << "suppressed, so answered without a dialog";
    // Of the three entries only "a~b~1" is loaded: the one with no separator and the one with an
    // empty key are skipped.
    EXPECT_EQ(dlg.m_answers.GetCount(), 1);
}

TEST(ModelessMsgDlgTest, OpenProgressCancelAndClose)
{
    CModelessMsgDlg never;
    // Close before any Open leaves m_hWnd null and creates nothing.
    never.Close();  // never opened: nothing happens
    EXPECT_EQ(never.m_hWnd, nullptr);

    CModelessMsgDlg box;
    // TRUE shows the Cancel button; the box opened with FALSE further down hides it.
    ASSERT_TRUE(box.Open("Reading drive", "Reading the parameters...", TRUE));
    EXPECT_TRUE(box.IsWindowVisible());
    CString text;
    box.GetWindowText(text);
    EXPECT_EQ(text, "Reading drive");
    box.GetDlgItemText(IDC_MODELESS_TEXT, text);
    EXPECT_EQ(text, "Reading the parameters...");
    auto* bar = static_cast<CProgressCtrl*>(box.GetDlgItem(IDC_MODELESS_PROGRESS));
    EXPECT_EQ(bar->GetPos(), 0);
    // SetProgress sets the bar's position directly: 40 reads back as 40, and a newly opened box
    // starts at 0.
    box.SetProgress(40);
    EXPECT_EQ(bar->GetPos(), 40);
    EXPECT_TRUE(box.GetDlgItem(IDCANCEL)->IsWindowVisible());
    // Pressing Cancel records the request in m_cancelled.
    kvtest::Click(box.GetDlgItem(IDCANCEL));
    EXPECT_TRUE(box.m_cancelled);
    box.Close();
    // Close does not destroy the window at once; pumping messages for up to 5000 ms lets the
    // delayed destruction run and null m_hWnd.
    EXPECT_TRUE(AfxPumpMessagesUntil([&] { return box.m_hWnd == nullptr; }, 5000));

    CModelessMsgDlg quiet;
    // With FALSE the Cancel button is hidden, so m_cancelled stays false.
    ASSERT_TRUE(quiet.Open("Saving", "Saving...", FALSE));
    EXPECT_FALSE(quiet.GetDlgItem(IDCANCEL)->IsWindowVisible());
    EXPECT_FALSE(quiet.m_cancelled);
    quiet.Close();
}

// The end of the work is seen: Close shows the bar full for a tenth of a second before the
// box goes, and returns at once, so the GUI thread runs on meanwhile.
TEST(ModelessMsgDlgTest, CloseShowsTheBarFullForAMomentBeforeTheBoxGoes)
{
    CModelessMsgDlg box;
    ASSERT_TRUE(box.Open("Exporting", "Exporting...", TRUE));
    auto* bar = static_cast<CProgressCtrl*>(box.GetDlgItem(IDC_MODELESS_PROGRESS));
    box.SetProgress(30);
    const auto start = std::chrono::steady_clock::now();
    // The bar stands at 30 here; Close itself moves it to 100.
    box.Close();
    ASSERT_NE(box.m_hWnd, nullptr) << "Close did not wait on the GUI thread";
    EXPECT_TRUE(box.IsWindowVisible());
    EXPECT_EQ(bar->GetPos(), 100);
    ASSERT_TRUE(AfxPumpMessagesUntil([&] { return box.m_hWnd == nullptr; }, 5000));
    // At least 100 ms from Close to the window's end shows the full bar was held for the tenth of
    // a second.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));

    // Opened again in that moment, the box starts afresh and stays.
    ASSERT_TRUE(box.Open("Exporting", "Exporting...", TRUE));
    box.Close();
    ASSERT_TRUE(box.Open("Importing", "Importing...", FALSE));
    bar = static_cast<CProgressCtrl*>(box.GetDlgItem(IDC_MODELESS_PROGRESS));
    EXPECT_EQ(bar->GetPos(), 0);
    // Pumping for 300 ms, well past the 100 ms hold, shows the pending close from the earlier
    // Close no longer ends the reopened box.
    EXPECT_FALSE(AfxPumpMessagesUntil([&] { return box.m_hWnd == nullptr; }, 300)) << "the new box stays open";
    CString title;
    box.GetWindowText(title);
    EXPECT_EQ(title, "Importing");
    box.Close();
}

TEST(QvxFileDialogTest, HelpContextIsPutBackAfterTheDialog)
{
    // -1 is the value the override must hold again once the dialog has run; m_nIDHelp of 1234
    // gives the dialog its own context meanwhile.
    AfxSetHelpContextOverride(-1);
    CQvxFileDialog dialog(TRUE, "tbl", nullptr, OFN_FILEMUSTEXIST, "Tables|*.tbl||");
    dialog.m_nIDHelp = 1234;
    // The queued path answers the file dialog without user input, so DoModal returns IDOK with
    // that path.
    kvtest::QueueFileDialogAnswer("/data/motor.tbl");
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetPathName(), "/data/motor.tbl");
    EXPECT_EQ(AfxGetHelpContextOverride(), -1);
}
