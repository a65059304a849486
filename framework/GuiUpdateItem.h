// CGuiUpdateItem: one drive-bound window as the open-window list sees it. It
// talks to its drive through the distribution manager, runs its start-up
// steps on the first ticks after it has a drive, then takes its queued
// responses at most once per update period, and keeps the drive's status
// words (mode, status with its enable bit, fault) for its window.
#pragma once

#include <optional>

#include "distribution/DistMngrResponseReceiver.h"
#include "foundation/DPropertyList.h"
#include "foundation/HPTimer.h"

class CArchive;
class CGuiUpdateList;
class CWnd;

// Status words an item can poll; bits of its status flags.
enum GuiStatusFlag : BYTE {
    kStatusMode = 1,    // 13796 (MOD), every 1000 ms
    kStatusWord = 2,    // 20065 (SSA), every 200 ms
    kStatusFault = 4,   // 20070 (SSF), every 200 ms
};

// A conversion parameter of a drive as it stood when asked. A copy, not the
// parameter itself: the drive's table belongs to its query thread and is
// replaced when the drive reconnects, so a pointer into it could dangle.
struct CGlobalParameterSnapshot {
    int id = -1;
    bool valid = false;  // the value is known
    double value = 0.0;
};

constexpr WORD kModeWordCode = 13796;
constexpr WORD kStatusWordCode = 20065;
constexpr WORD kFaultWordCode = 20070;

// Flags of DetachFromUpdateList.
enum GuiDetachFlag : int {
    kDetachDestroy = 1,
    kDetachUnregister = 2,
    kDetachClose = 4,
};

class CGuiUpdateItem : public CDistMngrResponseReceiver {
public:
    CGuiUpdateItem() = default;
    ~CGuiUpdateItem() override;

    CString GetReceiverName() const override;

    virtual CString GetItemName() const { return "<NO-ITEMNAME>"; }
    virtual void AttachToUpdateList();
    virtual void DetachFromUpdateList(int flags);
    virtual int CanExit() { return 1; }
    virtual CString GetGuiName() const { return "NONAME"; }
    virtual CWnd* GetWnd() { return nullptr; }
    // Whether the item is a window of its own that the user can bring forward (the Window
    // menu and the Windows List name these).
    virtual int IsWindowItem();
    virtual int CloseItem(int ask);
    virtual int CanClose() { return 1; }
    virtual int IsMovableWindow() { return 0; }
    virtual void DeleteItem() { delete this; }
    virtual void SetDrive(int drive, int restart);
    virtual int GetDrive() const { return m_drive; }
    virtual void CancelQueries() { CancelReadQueries(); }
    // 2 = nothing pending; 1 = settings not yet sent to the drive.
    virtual int GetPendingChangesState(int /*ignored*/) { return 2; }
    virtual void UpdateCycle();
    virtual void Refresh() { UpdateControls(); }
    virtual void ResetQueryStages(int stage1, int stage2, int stage3);
    virtual void RandomExercise(int /*flags*/) {}
    virtual void ProcessResponses() { ProcessQueuedResponses(); }
    virtual void UpdateControls() {}
    // 0 asks to be called again on the next tick.
    virtual int PrepareQueries() { return 1; }
    virtual int SubscribeStatusQueries();
    virtual int InitialUpdate() { return 1; }
    // A window's own use of an answer. The status words, and the answers the window
    // waits on to judge a command, are taken before it (TakeResponse), whatever it does.
    virtual void OnStatusResponse(const CAmpResponseToGui& /*response*/) {}
    virtual void OnDelayedMessage(const CString& /*text*/) {}
    virtual int ExecuteCommand(const CString& /*command*/, CString& /*reply*/) { return 0; }
    virtual void OnDriveChanged() {}
    virtual void SerializeLayout(CArchive& ar, int version);
    virtual void OnEnableBitChanged(int /*bit*/) {}
    virtual void OnStatusWordChanged(int /*value*/) {}
    virtual void OnFaultWordChanged(int /*value*/) {}
    virtual void OnModeWordChanged(int /*value*/) {}
    // The list's drive state (the toolbar badge) of some drive changed.
    virtual void OnDriveStateChanged() {}

    int GetDefaultDrive();
    void ResetUpdateTimer();
    // Empty while the item is not registered or the list has no parameter table.
    std::optional<CGlobalParameterSnapshot> GetGlobalParameter(int id);
    bool GetGlobalParameterValue(int drive, int id, double& value);
    int GetGlobalParameterInt(int id, int& value);
    // A drive value shown in engineering units through conversion parameter id
    // (-1: as it is). Without the conversion yet, false and an empty text: an
    // unconverted number would read as a value in the unit shown beside it.
    bool FormatConverted(int id, double raw, const char* format, CString& text);
    // The one send question: it lists what the send writes, a "name = value" line each; IDOK sends.
    int AskToSend(const CString& listed, int helpId = 0);
    // -1 without showing anything while the item is not registered.
    int MessageBox(const char* text, UINT type, int helpId, int scriptedAnswer, const char* caption = nullptr);
    // The same through `list`'s gate: a window already taken off its list still asks. A box
    // answered while a field's entry is taken hands the focus back to that field.
    int MessageBoxThrough(CGuiUpdateList* list, const char* text, UINT type, int helpId, int scriptedAnswer,
                          const char* caption = nullptr);
    void PostDelayedMessage(const char* targetClass, const char* text, double delaySeconds);

    CGuiUpdateList* GetUpdateList() const { return m_pList; }
    void SetUpdateList(CGuiUpdateList* list) { m_pList = list; }
    BYTE GetStatusFlags() const { return m_statusFlags; }
    void SetStatusFlags(BYTE flags) { m_statusFlags = flags; }
    double GetUpdatePeriod() const { return m_updatePeriod; }
    int GetEnableBit() const { return m_enableBit; }
    int GetStatusWord() const { return m_statusWord; }
    int GetFaultWord() const { return m_faultWord; }
    int GetModeWord() const { return m_modeWord; }
    // The link's order of the request behind the status word shown (0: none read yet).
    unsigned long long GetStatusAsk() const { return m_statusAsk; }
    // The same for the last status request the link answered "Drive off-line".
    unsigned long long GetOfflineAsk() const { return m_offlineAsk; }
    // One answer as every queued one is handled: the status words, the commands the
    // item judges, then the window's own use (OnStatusResponse).
    void TakeResponse(const CAmpResponseToGui& response);
    bool AreStagesDone() const { return m_stage1Done && m_stage2Done && m_stage3Done; }
    int IsClosing() const { return m_closing; }
    // A window marked closing is closed without the unsent-settings question.
    void SetClosing(int closing) { m_closing = closing; }
    void SetKeepOpen(int keep) { m_keepOpen = keep; }
    int GetKeepOpen() const { return m_keepOpen; }
    CDPropertyList& GetProperties() { return m_properties; }

protected:
    // Every queued response, oldest first, through TakeResponse.
    void ProcessQueuedResponses();
    // An item that judges its commands by their answers notes them here; no window's
    // handling of an answer can keep it from the judge.
    virtual void NoteAnswer(const CAmpResponseToGui& /*response*/) {}
    // The list the item uses: its own, else the main frame's.
    CGuiUpdateList* ListForRegistration() const;

private:
    void TakeStatusWords(const CAmpResponseToGui& response);
    int AskThrough(CGuiUpdateList* list, const char* text, UINT type, int helpId, int scriptedAnswer,
                   const char* caption);

protected:
    CGuiUpdateList* m_pList = nullptr;
    CDPropertyList m_properties;
    int m_drive = -1;
    BYTE m_statusFlags = 0;
    double m_updatePeriod = 0.0;
    CHPTimer m_updateTimer;
    int m_stage1Done = 0;
    int m_stage2Done = 0;
    int m_stage3Done = 0;
    int m_enableBit = 0;
    int m_statusWord = 0;
    unsigned long long m_statusAsk = 0;
    unsigned long long m_offlineAsk = 0;
    int m_faultWord = 0;
    int m_modeWord = 0;
    int m_closing = 0;
    int m_keepOpen = 0;
};
