// CQvxGuiModelInfo: the drive's model data (model number, board revisions,
// current feedback and limits, bus voltages, thermal constant, serial and
// part numbers) as the customer sees it, and in the factory configuration as
// working values sent to the drive; the current-sense offsets and their
// balancing; saving to the drive's memory.
#pragma once

#include <initializer_list>

#include <map>
#include <optional>
#include <vector>

#include "distribution/DmQueryVar.h"
#include "framework/GuiUpdateDlg.h"
#include "framework/QvxGuiEditCtrl.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Rect.h"
#include "resources/ids/ModelInfoIds.h"

class CQvxGuiModelInfo : public CGuiUpdateDlg {
    DECLARE_DYNCREATE(CQvxGuiModelInfo)

public:
    enum { IDD = IDD_MODEL_INFO };
    // Only a file name, with no folder; the models the window lists are kept in m_models and
    // returned by GetModelList.
    static constexpr const char* kModelListFile = "ModelNumber.ini";

    CQvxGuiModelInfo();

    CString GetItemName() const override { return "Model Info"; }
    BOOL OnInitDialog() override;
    int PrepareQueries() override;
    int InitialUpdate() override;
    void ProcessResponses() override;
    int ExecuteCommand(const CString& command, CString& reply) override;
    int SendGroup(int group) override;
    int CustomPoll(int id, double& value, CWnd* control) override;
    int CustomSend(int id, double value, CWnd* control) override;

    bool IsBalancing() const { return m_balancing; }
    bool IsNvmUnsaved() const { return m_nvmUnsaved; }
    const std::vector<CString>& GetModelList() const { return m_models; }
    int GetSelectedModel() const { return m_selectedModel; }

protected:
    void OnFieldEntered(int id) override;
    void OnSendValues();
    void OnSaveModel();
    void OnSaveActivity();
    void OnBalance();
    void OnSaveOffsets();
    void OnOverTemp();
    void OnModelSelected();
    void OnOffsetFocus();
    void OnClose();
    void OnDestroy();
    HBRUSH OnCtlColor(CDC* dc, CWnd* child, UINT kind);
    DECLARE_MESSAGE_MAP()

private:
    // kRows comes after the last real row and only counts the rows; it is never a row itself.
    enum Row { kModel, kPower, kLogic, kFeedback, kContinuous, kPeak, kAnalog, kBusOver, kBusUnder, kBusScale,
               kThermal, kVoltAmp, kSerial, kDrivePn, kRows };

    void BindControls();
    void BindRow(int row);
    CQvxGuiEditCtrl* Bind(int id, unsigned flags);
    // The three tests split m_flags by its 0x1 and 0x8 bits. With 1, IsFactory and
    // IsBalanceDisplay are both true. With 8, only IsBalanceDisplay is true. With 0, only
    // IsCustomer is true. IsCustomer is always the exact opposite of IsBalanceDisplay, so the
    // factory view also counts as a balance view.
    bool IsFactory() const { return (m_flags & 1) != 0; }
    bool IsBalanceDisplay() const { return (m_flags & (1 | 8)) != 0; }
    bool IsCustomer() const { return (m_flags & (1 | 8)) == 0; }
    int Cs();
    std::optional<long> Reply(const CDmQueryVar& query) const;
    std::optional<double> Working(int id);
    std::optional<long> WorkingCount(int id);
    // What converts by the field `id` follows its entry.
    void FollowField(int id, std::initializer_list<int> followers);
    void LoadModelList();
    void ApplyBusScale(double scale);
    void HoldBusVoltages(bool held);
    void ApplyLayout();
    void ApplyRowVisibility();
    void ShowRow(int row, bool shown, bool workingColumns);
    void PlaceCustomerLayout();
    void UpdateBoards();
    void UpdateBalancing();
    void UpdateDacPolling(int model);
    bool RefuseWhileEnabled();
    int Write(WORD code, LONG value);
    int WriteModel(int sub, LONG value);
    void SaveModel();
    bool WorkingRowsModified();
    void LeaveFactoryAccess();

    // A fixed array, so at most 48 edits exist; m_editCount starts at 0.
    CQvxGuiEditCtrl m_edits[48];
    int m_editCount = 0;
    CComboBox m_modelList;
    CDmQueryVar m_thermal;
    CDmQueryVar m_overTemp;
    CDmQueryVar m_powerBoard;
    CDmQueryVar m_logicBoard;
    CDmQueryVar m_balancingQuery;
    std::vector<CString> m_models;
    // Starts at 0, which IsCustomer reads as the customer view until other bits are set.
    int m_flags = 0;
    int m_selectedModel = 0;
    // Both start at -1, so a first model or Cs reading of 0 or more differs from them.
    int m_lastModel = -1;
    int m_lastCs = -1;
    // m_busScale also starts at 0, so its value alone cannot show whether it was set;
    // m_busScaleRead starts false beside it.
    double m_busScale = 0;
    bool m_busScaleRead = false;
    bool m_listLoaded = false;
    bool m_balancing = false;
    bool m_balanceSeen = false;
    bool m_nvmUnsaved = false;
    bool m_overTempErrorShown = false;
    bool m_dacPolling = false;
    bool m_left = false;
    std::map<int, CRect> m_templateRects;
    double m_shownGain = 0;
};
