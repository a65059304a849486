// The control panel's Options dialog, as a child of a drive window on the demo link.
#include <gtest/gtest.h>

#include "IoDemoFixture.h"
#include "platform/ui/UserInput.h"
#include "setup/io/PanelOptionsModeList.h"
#include "setup/io/windows/QvxCPanelOptionsDlg.h"
#include "setup/io/windows/QvxRegisterFlagTool.h"
#include "testing/WindowShot.h"

namespace {

class CPanelOptionsDlgTest : public IoDemoTest {
protected:
    // The options dialog is a child of a CGuiUpdateDlg, so a flag-tool window is created to serve
    // as its owner.
    void SetUp() override
    {
        IoDemoTest::SetUp();
        m_frame.m_registry.RegisterGui("FLAG_TOOL", RUNTIME_CLASS(CQvxRegisterFlagTool), 6, 0);
        m_owner = dynamic_cast<CGuiUpdateDlg*>(m_frame.m_registry.CreateGui("FLAG_TOOL", nullptr, 1));
        ASSERT_NE(m_owner, nullptr);
        // Gives the mode list its defaults before any dialog loads the settings file over them.
        m_modes.BuildDefaults();
    }
    CQvxCPanelOptionsDlg* OpenOptions()
    {
        // Not deleted by the test. After OK, the owner's child-dialog count is checked to be back
        // at 0.
        auto* dlg = new CQvxCPanelOptionsDlg(&m_modes, m_owner, m_home.File("kvsettings.ini").c_str());
        EXPECT_GE(m_owner->AddChildDialog(dlg), 0);
        return dlg;
    }
    // Clears the field first so the typed text replaces the old contents instead of adding to
    // them.
    static void Type(CWnd* dlg, int id, const char* text)
    {
        dlg->SetDlgItemText(id, "");
        kvtest::TypeText(dlg->GetDlgItem(id), text);
    }

    CGuiUpdateDlg* m_owner = nullptr;
    CPanelOptionsModeList m_modes;
};

TEST_F(CPanelOptionsDlgTest, ShowsTheLimitsAndWritesOnlyWhatChanged)
{
    m_home.Write("kvsettings.ini", "[CONTROL PANEL OPTIONS]\r\nMaximumCurrent=3.5\r\n");
    CQvxCPanelOptionsDlg* dlg = OpenOptions();
    // The constructor has already read MaximumCurrent from the file into the mode list, before the
    // window is shown.
    EXPECT_EQ(m_modes.GetMode(kPanelCurrent)->Max(), 3.5) << "the constructor loads";
    CString text;
    dlg->GetDlgItemText(IDC_CPANEL_MAX_CURRENT, text);
    EXPECT_EQ(std::string(text), "3.500");
    dlg->GetDlgItemText(IDC_CPANEL_POSITION_STEP, text);
    EXPECT_EQ(std::string(text), "250");
    EXPECT_TRUE(dlg->GetDlgItem(IDC_CPANEL_MIN_VELOCITY)->IsWindowVisible());
    Screenshot(dlg, "cpanel_options");

    // A refused value keeps the dialog open and writes nothing.
    Type(dlg, IDC_CPANEL_MIN_VELOCITY, "10");
    kvtest::Click(dlg->GetDlgItem(IDOK));
    EXPECT_TRUE(Shown(Boxes(), "Velocity Min/Max must include zero within the range."));
    ASSERT_TRUE(dlg->GetSafeHwnd());
    EXPECT_EQ(m_home.Read("kvsettings.ini").find("MinimumVelocity"), std::string::npos);

    // A slip of the keyboard is named in its own field, which takes the focus back; nothing is kept.
    Type(dlg, IDC_CPANEL_MIN_VELOCITY, "-2000");
    // Ends in the letter O, not the digit 0. The whole entry is refused rather than read by its
    // leading digits.
    Type(dlg, IDC_CPANEL_VELOCITY_STEP, "15O");
    kvtest::Click(dlg->GetDlgItem(IDOK));
    EXPECT_TRUE(Shown(Boxes(), "\"Velocity Step\" takes a number; \"15O\" is not one, and nothing was kept."));
    ASSERT_TRUE(dlg->GetSafeHwnd());
    EXPECT_TRUE(Wait([&] { return CWnd::GetFocus() == dlg->GetDlgItem(IDC_CPANEL_VELOCITY_STEP); }));
    EXPECT_EQ(m_home.Read("kvsettings.ini").find("Velocity"), std::string::npos);
    EXPECT_EQ(m_modes.GetMode(kPanelVelocity)->Step(), 100.0);

    // The leading space is accepted, and the ini line keeps the text exactly as typed.
    Type(dlg, IDC_CPANEL_VELOCITY_STEP, " 150");
    kvtest::Click(dlg->GetDlgItem(IDOK));
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(m_modes.GetMode(kPanelVelocity)->Step(), 150.0);
    const std::string ini = m_home.Read("kvsettings.ini");
    EXPECT_NE(ini.find("VelocityStep= 150"), std::string::npos) << ini;
    // The typed minimum of -2000 is not written, so it equals the value already held; only the
    // changed step reaches the file.
    EXPECT_EQ(ini.find("MinimumVelocity"), std::string::npos) << ini;
    EXPECT_EQ(m_owner->GetChildDialogCount(), 0);
}

}  // namespace
