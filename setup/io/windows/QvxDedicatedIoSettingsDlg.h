// CQvxDedicatedIoSettingsDlg: the enable and polarity bits of a Tavro drive's
// fixed-purpose inputs and outputs, each a working box beside the drive's.
#pragma once

#include "framework/GuiUpdateDlg.h"
#include "framework/QvxGuiCheckboxCtrl.h"
#include "framework/QvxGuiCheckboxCtrlGroup.h"
#include "resources/ids/DedicatedIoSettingsIds.h"

constexpr WORD kDedicatedEnableParameter = 4229;
constexpr WORD kDedicatedPolarityParameter = 4225;

class CQvxDedicatedIoSettingsDlg : public CGuiUpdateDlg {
    DECLARE_DYNCREATE(CQvxDedicatedIoSettingsDlg)

public:
    enum { IDD = IDD_DEDICATED_IO_SETTINGS };
    static constexpr int kSettingCount = 7;
    static constexpr int kGroupCount = 2;

    struct Setting {
        UINT workId;
        UINT driveId;
        int group;  // 0: the enable parameter, 1: the polarity parameter
        DWORD mask;
        const char* name;
    };

    CQvxDedicatedIoSettingsDlg();

    CString GetItemName() const override { return "Dedicated I/O Settings"; }
    BOOL OnInitDialog() override;

protected:
    void BindControls();

    CQvxGuiCheckboxCtrl m_work[kSettingCount];
    CQvxGuiCheckboxCtrl m_drive[kSettingCount];
    CQvxGuiCheckboxCtrlGroup m_groups[kGroupCount];

    DECLARE_MESSAGE_MAP()
};
