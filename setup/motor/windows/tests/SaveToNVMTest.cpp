/*
 * Tests the save-to-NVM confirmation window on the demo Tavro drive. Yes writes kSaveCode and
 * reports the result, a failed write reports a timeout, and No writes nothing and shows no box.
 * Open creates the window by name and waits for its staged reads. BoxesAfterClose gathers the
 * scripted message log on every poll until the window is gone.
 */
#include <gtest/gtest.h>

#include "MotorDemoFixture.h"
#include "platform/ui/UserInput.h"
#include "setup/motor/windows/QvxGuiSaveToNVMDlg.h"
#include "testing/WindowShot.h"

namespace {
// The window's class name, which IsOpen uses to tell whether it still exists.
constexpr const char* kClass = "CQvxGuiSaveToNVMDlg";

bool Logged(const std::vector<CString>& boxes, const char* text)
{
    // Matches a fragment anywhere in any box; an empty list gives false.
    for (const CString& box : boxes)
        if (box.Find(text) >= 0)
            return true;
    return false;
}
}  // namespace

class SaveToNVMTest : public MotorDemoTest {
protected:
    CQvxGuiSaveToNVMDlg* Open()
    {
        auto* dlg = dynamic_cast<CQvxGuiSaveToNVMDlg*>(m_frame.m_registry.CreateGui("SAVE_NVM", nullptr, 1));
        if (dlg) {
            EXPECT_TRUE(Wait([&] { return dlg->GetDrive() == kTavro && dlg->AreStagesDone(); }));
        }
        return dlg;
    }
    // Waits for the window to close and returns the boxes it showed.
    std::vector<CString> BoxesAfterClose()
    {
        std::vector<CString> boxes;
        EXPECT_TRUE(Wait([&] {
            // Each poll takes the boxes logged so far; they are collected here because entries
            // taken from the log are gone from it.
            for (CString& box : AfxTakeScriptedMessageLog())
                boxes.push_back(box);
            return !IsOpen(kClass);
        }));
        return boxes;
    }
};

TEST_F(SaveToNVMTest, YesSavesReportsAndCloses)
{
    CQvxGuiSaveToNVMDlg* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    Screenshot(dlg, "save_to_nvm");
    // No wait cursor before the click.
    EXPECT_FALSE(dlg->HasWaitCursor());
    kvtest::Click(dlg->GetDlgItem(IDOK));
    // The drive's answer comes through the message loop, not pumped yet: the save is outstanding.
    EXPECT_TRUE(dlg->HasWaitCursor()) << "the window shows the wait cursor while the save is outstanding";
    const std::vector<CString> boxes = BoxesAfterClose();
    EXPECT_TRUE(Logged(boxes, "Successfully saved to NVM.")) << (boxes.empty() ? "" : boxes.front().GetString());
    // The save code register reads 1 once the save is done.
    EXPECT_EQ(Register(kTavro, CQvxGuiSaveToNVMDlg::kSaveCode), 1);
}

TEST_F(SaveToNVMTest, DriveErrorIsReportedAndTheWindowStillCloses)
{
    // The simulator fails Tavro's writes of kSaveCode with error 36, which the window reports as a
    // timeout.
    m_factory.m_simulator->FailWrites(kTavro, CQvxGuiSaveToNVMDlg::kSaveCode, 36);
    CQvxGuiSaveToNVMDlg* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    kvtest::Click(dlg->GetDlgItem(IDOK));
    const std::vector<CString> boxes = BoxesAfterClose();
    EXPECT_TRUE(Logged(boxes, "Communications timed-out.  Could not save to NVM."));
    EXPECT_FALSE(Logged(boxes, "Successfully"));
    // The failed write leaves the register at 0.
    EXPECT_EQ(Register(kTavro, CQvxGuiSaveToNVMDlg::kSaveCode), 0);
}

TEST_F(SaveToNVMTest, NoWritesNothing)
{
    CQvxGuiSaveToNVMDlg* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    kvtest::Click(dlg->GetDlgItem(IDCANCEL));
    // Cancel closes the window.
    ASSERT_TRUE(Wait([&] { return !IsOpen(kClass); }));
    Settle();
    EXPECT_EQ(Register(kTavro, CQvxGuiSaveToNVMDlg::kSaveCode), 0);
    // No box at all after Cancel.
    EXPECT_TRUE(AfxTakeScriptedMessageLog().empty());
}
