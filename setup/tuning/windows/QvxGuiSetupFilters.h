// CQvxGuiSetupFilters: the drive's four digital filters: design one from its
// type and arguments, compare it with the block the drive holds, send it, and
// keep designs as named presets.
#pragma once

#include "framework/GuiUpdateDlg.h"
#include "resources/ids/SetupFiltersIds.h"
#include "setup/tuning/FilterDesign.h"
#include "setup/tuning/windows/FilterPresetFile.h"

class CComboBox;
class CTabCtrl;

constexpr WORD kFilterItemParameter = 23747;
constexpr WORD kFilterAddressParameter = 23753;
constexpr WORD kFilterTypeWordParameter = 23764;
constexpr int kFilterSlots = 4;

class CQvxGuiSetupFilters : public CGuiUpdateDlg {
    DECLARE_DYNCREATE(CQvxGuiSetupFilters)

public:
    enum { IDD = IDD_SETUP_FILTERS };

    CQvxGuiSetupFilters();

    CString GetItemName() const override { return "Filters"; }
    BOOL OnInitDialog() override;
    int PrepareQueries() override;
    int SubscribeStatusQueries() override;
    int InitialUpdate() override;
    void ProcessResponses() override;
    void OnStatusResponse(const CAmpResponseToGui& response) override;
    int GetPendingChangesState(int ignored) override;
    int CanClose() override;
    void SerializeLayout(CArchive& ar, int version) override;

    // Commands.
    void OnTabChanged(NMHDR* header, LRESULT* result);
    void OnWorkTypeChanged();
    void OnArgumentEdited();
    void OnGenerateWorking();
    void OnGenerateDrive();
    void OnDriveTypeChanged();
    void OnInvTest();
    void OnSend();
    void OnSavePreset();
    void OnLoadPreset();
    void OnDeletePreset();
    void OnFilterTool();
    void OnDestroy();

    // What the window holds, for its callers and tests.
    int GetSlot() const { return m_slot; }
    void SelectSlot(int slot);
    const FilterCoefficientBlock& GetWorkingBlock(int slot) const { return m_work[ClampSlot(slot)]; }
    bool IsNotGenerated(int slot) const { return m_notGenerated[ClampSlot(slot)]; }
    // The six drive items of the current slot; false while one is missing.
    bool GetDriveBlock(FilterCoefficientBlock& block) const;
    bool ReadSampleFrequency(double& fs);
    CString FiltersIniPath() const;
    // The question asked before closing; empty when nothing is pending.
    CString PendingChangesQuestion();
    CString ListedCoefficients() const;
    static int ClampSlot(int slot) { return slot >= 0 && slot < kFilterSlots ? slot : 0; }

protected:
    DECLARE_MESSAGE_MAP()

private:
    void BindDriveItems();
    void ClearSlotFlags();
    // A restart of the queries on the same drive (a backup, a restore): the
    // slots whose design is the drive's follow what the drive holds then.
    void MarkSlotsToFollowDrive();
    void FollowDrive(const FilterCoefficientBlock& drive);
    void RememberDriveBlock(const FilterCoefficientBlock& drive);
    // The type and arguments of a drive block: its type word's type, else the best guess.
    bool FitDriveBlock(const FilterCoefficientBlock& drive, int& type, FilterArguments& args);
    int DriveTypeWord();
    void ShowDriveFilter(int type, const FilterArguments& args, const FilterCoefficientBlock& block);
    void ShowPresetRecord(const FilterPresetRecord& record);
    FilterPresetRecord WorkingPanelRecord() const;
    void ShowSentAsDriveFilter(int type);
    static FilterPresetRecord RecordOf(int type, const FilterArguments& args);
    void ShowWorkingType(int type);
    void ShowDrivePanel(int type, const FilterArguments* args);
    void ShowBlocks();
    // Where the working panel's arguments came from, which says how one that is no number is told.
    enum ArgumentSource { kShownQuietly, kLoadedPreset, kTypedArguments };
    bool GenerateWorking(double fs, ArgumentSource source);
    bool ReadWorkingArguments(int type, ArgumentSource source, FilterArguments& args);
    // False, after saying so unless the source is quiet.
    bool ReportInvalidArgument(ArgumentSource source);
    bool CalculateDriveArguments(int type, bool guess);
    void RefreshPresetList();
    // False, after saying why, when the preset file is too large to be one.
    bool PresetFileUsable(const char* notDone);
    CString PresetName() const;
    CString CurrentSet() const;
    void SetCurrentSet(const CString& name);
    void CompareWithDrive();
    CComboBox* Combo(int id) const;
    CTabCtrl* Tabs() const;

    int m_slot = 0;
    FilterCoefficientBlock m_work[kFilterSlots];
    FilterPresetRecord m_preset[kFilterSlots];
    FilterArguments m_drivePanelArgs[kFilterSlots];
    int m_drivePanelType[kFilterSlots] = {0, 0, 0, 0};
    bool m_takenFromDrive[kFilterSlots] = {};
    bool m_presetShown[kFilterSlots] = {};
    bool m_notGenerated[kFilterSlots] = {};
    bool m_differsFromDrive[kFilterSlots] = {};
    bool m_driveArgsShown[kFilterSlots] = {};
    bool m_generatedSinceOpen[kFilterSlots] = {};
    // The drive the per-slot state belongs to; another drive starts it afresh.
    int m_slotsDrive = -1;
    // The slot whose record the working panel shows, or -1.
    int m_panelSlot = -1;
    // Per slot: the drive's block when the slot was last shown, and the block the drive panel describes.
    FilterCoefficientBlock m_seenDrive[kFilterSlots];
    bool m_haveSeenDrive[kFilterSlots] = {};
    FilterCoefficientBlock m_drivePanelBlock[kFilterSlots];
    bool m_followDrive[kFilterSlots] = {};
    bool m_refreshDrivePanel[kFilterSlots] = {};
    FilterCoefficientBlock m_driveItems;
    bool m_haveItem[FilterCoefficientBlock::kItemCount] = {};
    FilterCoefficientBlock m_lastShownDrive;
    bool m_suppress = false;
    bool m_toldPresetFileRefused = false;
};
