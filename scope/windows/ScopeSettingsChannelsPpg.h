// CScopeSettingsChannelsPpg: the twelve channels of the oscilloscope settings
// sheet: which drive signal each shows (as Y and, in X-Y mode, X), its units,
// scale and offset, and the trace's colour and width. Works on copies of the
// window's source list and trace array.
#pragma once

#include <map>
#include <vector>

#include "comm/link/DriveAssignment.h"
#include "controls/ComboBoxSuper.h"
#include "platform/ui/Dialog.h"
#include "scope/ScopeSourceCatalogues.h"
#include "scope/ScopeSourceDataList.h"
#include "scope/ScopeSourceQueryDataList.h"
#include "scope/ScopeTraceDataArray.h"

class CComboBox;
class CListCtrl;
class CScopeDriveServices;

class CScopeSettingsChannelsPpg : public CDialog {
public:
    explicit CScopeSettingsChannelsPpg(CScopeDriveServices& services);
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The user's acts, as the controls call them.
    void SelectChannel(int channel);
    void OnChannelChecked(int channel, bool checked);
    void OnDriveChosen();
    void OnRegisterChosen();
    void OnUnassign();
    void OnSetColor();
    void OnReset();
    // The scope mode changed: every channel is unassigned at once, the page shows it when it can.
    void ChangeMode(int xyMode);
    // The shown channel's fields into its source; false when a number field holds no number
    // (that field keeps its value). `told`: the field whose slip is told, or kEveryField.
    static constexpr int kEveryField = -1;
    bool WriteBack(int told = 0);
    int GetSelectedChannel() const { return m_channel; }
    // The sources checked channels of the drive ask for, not counting `exceptChannel`.
    int CheckedChannelsOfDrive(int address, int exceptChannel);
    // Whether the drive list shows the item greyed.
    bool IsDriveItemGreyed(int item);
    // The register list's last item while the drive's signals are being read.
    static constexpr const char* kReadingSignals = "(reading the drive's signals)";

    CScopeTraceDataArray Traces;
    CScopeSourceDataList Sources;
    std::vector<CDriveAssignment> Drives;
    int XYMode = 0;
    int EditX = 0;
    int ModeChanged = 0;
    CString CustomCommand = "<Enter custom command>";
    CString CustomDescription = "Custom Channel";
    int CustomMinUpdateMs = 2;

private:
    CScopeSourceData* EditedSource();
    bool ReadNumbers(CScopeSourceData& source, int told);
    bool ReadNumber(int id, const char* name, bool whole, bool tell, double& value);
    const CScopeSourceQueryDataList& CatalogueOf(int address);
    // A drive's type arrived or the wait for one ended: its signals are shown if it is the edited one.
    void OnCataloguesChanged();
    bool Reading(int address) const { return m_catalogues.IsReading(address); }
    void ApplyModeChange();
    void FillDrives();
    void FillRegisters(int address);
    void LoadChannel();
    void ShowChecks();
    void EnableControls();
    int ChosenDrive();
    void SelectDrive(int address);
    int AddDrive(const CString& name, int address);
    // Greys the drives the selected channel cannot take.
    void GreyUnusableDrives();
    CString DriveName(int address) const;
    bool DriveUsable(int address);
    bool RegisterInUse(int address, int index);
    CListCtrl* List();
    CComboBox* Combo(int id);

    CScopeDriveServices& m_services;
    CComboBoxSuper m_driveCombo;  // each item's record carries the drive address
    CScopeSourceCatalogues m_catalogues;
    int m_channel = -1;
    int m_loading = 0;
};
