// The program itself started headless in a fresh home folder, on the demo link
// when asked: the ground of the windows the frame opens from its menus.
#pragma once

#include <memory>

#include "app/KorvaneApp.h"
#include "app/MainFrame.h"
#include "app/NetworkReachability.h"
#include "framework/GuiUpdateList.h"
#include "platform/core/Profile.h"
#include "platform/ui/MdiFrameWnd.h"
#include "platform/ui/UserInput.h"
#include "testing/TempDir.h"

class DemoProgram {
public:
    explicit DemoProgram(bool demo = true)
    {
        kvtest::SetNetworkAlive(0);
        m_app = std::make_unique<CKorvaneApp>();
        m_app->GetStartupOptions().splashWaitMs = 0;
        m_app->GetStartupOptions().showSplash = false;
        m_app->GetStartupOptions().networkDeadlineMs = 2000;
        m_started = m_app->InitInstance() && (!demo || kvtest::ChooseMenuItem(Frame(), "&File|&Demo"));
    }
    ~DemoProgram()
    {
        m_app.reset();
        kvtest::SetNetworkAlive(-1);
    }
    bool Started() const { return m_started; }
    CMainFrame* Frame() const { return m_app->GetMainFrame(); }
    void Command(UINT id) const { Frame()->SendMessage(WM_COMMAND, id); }
    // The first open window of the frame's list of that class, or null.
    template <class Window>
    Window* OpenWindowOf() const
    {
        for (POSITION pos = Frame()->GetUpdateList()->GetHeadPosition(); pos;)
            if (auto* window = dynamic_cast<Window*>(Frame()->GetUpdateList()->GetNext(pos)))
                return window;
        return nullptr;
    }

    // The drive window a menu item opens on a drive, once it has read the drive; null when none came.
    CGuiUpdateItem* OpenDriveWindow(const char* menu, const char* className, int drive) const
    {
        AfxWriteProfileInt("GENERAL", "DFLTDRV", drive);
        if (!kvtest::ChooseMenuItem(Frame(), menu))
            return nullptr;
        CGuiUpdateItem* item = nullptr;
        AfxPumpMessagesUntil(
            [&] {
                item = Frame()->GetUpdateList()->FindItem(className, drive);
                return item && item->AreStagesDone();
            },
            10000);
        return item && item->AreStagesDone() ? item : nullptr;
    }

private:
    TempDir m_home;
    std::unique_ptr<CKorvaneApp> m_app;
    bool m_started = false;
};
