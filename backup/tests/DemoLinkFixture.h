// The demo link opened for the backup engine: simulator, communication
// manager and distribution manager, with the source tree's resources as the
// program folder.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "backup/tests/BackupSettings.h"
#include "backup/tests/BackupTestSupport.h"
#include "comm/link/CommManager.h"
#include "distribution/CommManagerLink.h"
#include "testing/DemoPortFactory.h"
#include "testing/TestAppServices.h"

class DemoLink {
public:
    // With a maker, the link runs on the simulator it makes.
    explicit DemoLink(std::function<CCommunicationsModuleSimulator*()> make = nullptr)
    {
        if (make)
            m_factory.m_make = std::move(make);
        m_app.m_iniPath = m_home.File("kvsettings.ini");
        m_app.m_assignments = {{1, "Kreln"}, {2, "Tavro"}};
        m_comm.SetPortFactory(&m_factory);
        AfxTakeScriptedMessageLog();
        m_open = m_comm.OpenDemoCommunications() == 1;
        CDistManager::Install(&m_dist);
        m_open = m_open && m_dist.Start();
    }
    ~DemoLink()
    {
        m_dist.Stop();
        CDistManager::Install(nullptr);
        m_comm.CloseCommunications();
    }
    DemoLink(const DemoLink&) = delete;
    DemoLink& operator=(const DemoLink&) = delete;

    CDemoRegisterModel& Model() { return m_factory.m_simulator->Model(); }
    LONG Register(int address, const char* mnemonic)
    {
        LONG value = 0;
        Model().GetRegister(address, MnemonicToCode(mnemonic), value);
        return value;
    }
    // A backup's setting as the simulated drive holds it, its entry selected by its index registers.
    LONG Setting(int drive, const BackupSetting& setting)
    {
        SelectEntry(drive, setting);
        return Register(drive, setting.mnemonic.c_str());
    }
    void SetSetting(int drive, const BackupSetting& setting, LONG value)
    {
        SelectEntry(drive, setting);
        Model().SetRegister(drive, MnemonicToCode(setting.mnemonic.c_str()), value, 0);
    }

    TempDir m_home;
    TestAppServices m_app;
    DemoPortFactory m_factory;
    CCommManager m_comm;
    CCommManagerLink m_link{m_comm};
    CDistManager m_dist{&m_link};
    bool m_open = false;

private:
    void SelectEntry(int drive, const BackupSetting& setting)
    {
        for (const auto& [index, entry] : setting.indexes)
            Model().SetRegister(drive, MnemonicToCode(index.c_str()), entry, 0);
    }
};

inline std::string SourceResources()
{
    return std::string(KV_SOURCE_DIR) + "/resources";
}
