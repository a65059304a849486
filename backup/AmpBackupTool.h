// CAmpBackupTool: moves a drive's configuration between the drive and text
// files. One operation at a time runs on the engine's worker thread, one
// template line a cycle: a backup (mode 0) or report (mode 2) interprets a
// template against the drive, a restore (mode 1) replays a backup's lines as
// drive commands. The main frame owns one and steps it with UpdateStatus.
#pragma once

#include <atomic>
#include <optional>

#include "backup/AmpBackupToolExtProcessorCB.h"
#include "backup/BackupOutputFile.h"
#include "backup/FileQueue.h"
#include "backup/RestoreFile.h"
#include "comm/demo/DemoDriveLoader.h"
#include "distribution/DistMngrResponseReceiver.h"
#include "distribution/parameters/GlobalParameterDataClient.h"
#include "foundation/DThread.h"
#include "platform/core/Event.h"
#include "platform/core/Map.h"
#include "platform/core/Mutex.h"
#include "pragmix/Pragmix.h"

class CAmpBackupEditor;
class CAmpBackupToolComputations;
class CAmpBackupToolHost;
class CGlobalParameterTable;

class CAmpBackupTool : public CDistMngrResponseReceiver,
                       public CDThread,
                       public CExSolverCallBack,
                       public CDemoBackupRestorer,
                       public CGlobalParameterDataClient {
public:
    enum Mode { kBackup = 0, kRestore = 1, kReport = 2 };
    enum Status { kIdleStatus = 0, kBackupRunning = 1, kRestoreRunning = 2, kReportRunning = 3, kFinished = 4,
                  kCancelRequested = 5 };
    enum IoListState { kIoIdle = 0, kIoInputsWanted = 1, kIoOutputsWanted = 2, kIoReceived = 3, kIoFailed = 4 };
    enum LineCode { kWriteOutput = 0, kWriteNothing = 1, kLineFailed = 2 };
    static constexpr int kMaxLine = 999;
    static constexpr DWORD kWaitLimitMs = 5000;  // for a conversion parameter or the I/O lists
    // A serial link has tried each request three times before it reports a time-out or a
    // damaged answer. A drive busy for a moment (saving to its memory) or a burst of noise
    // costs one line, seldom two; three lines in a row unanswered or damaged is a drive that
    // has gone or a line that garbles everything, and every line after them would only fail
    // the same way after its own tries.
    static constexpr int kLineFailuresThatEndARun = 3;

    explicit CAmpBackupTool(CAmpBackupToolHost* host = nullptr);
    ~CAmpBackupTool() override;

    void SetHost(CAmpBackupToolHost* host) { m_host = host; }
    void SetComputations(CAmpBackupToolComputations* computations) { m_computations = computations; }
    void SetExtProcessor(CAmpBackupToolExtProcessorCB* processor) { m_extProcessor = processor; }
    CString GetReceiverName() const override { return "Drive Backup Tool"; }
    // A conversion parameter a run waits for got its value.
    void OnGlobalParameterChanged() override { m_arrival.SetEvent(); }

    // Entry points (GUI thread); non-zero when the run was started.
    int BackupDrive();
    int RestoreDrive();
    int CreateDriveReport();
    int DownloadToEditor(CAmpBackupEditor* editor);
    int UploadFromEditor(CAmpBackupEditor* editor);
    int ReportToEditor(CAmpBackupEditor* editor);
    int BackupToFile(int drive, const char* outputPath, int quiet, const char* successMessage);
    int RestoreFromFile(int drive, const char* driveName, const char* path, int quiet,
                        const char* successMessage) override;
    void SetTemplateFile(const char* path);
    int RunTemplate(int drive, const char* templatePath);
    // A template held in memory, run as the file of that path would be: the
    // path names it in errors and an include is looked for beside it.
    int RunTemplateText(int drive, const char* path, const char* text);
    int ExpandText(const char* text, CString& out, int digits, int isSigned);
    void SetMacro(const char* name, const char* value);
    void SetUserMacro(const char* name, const char* value);
    CString GetTemplateFolder(int kind);
    // The periodic service from the main frame's timer (GUI thread).
    void UpdateStatus();
    void EndFinishedOperation() override;
    long GetOperationsEnded() override { return m_operationsEnded.load(); }

    void SetMessageHelpId(int helpId) override { m_helpId = helpId; }
    // No run active and none waiting for its end to be reported: a new one may start.
    bool IsIdle() { return !IsBusy(); }
    int GetOperationStatus() override;
    double GetProgressPercent();
    CString GetStatusText();
    CString GetCompletionText();
    CString GetErrorLog() const { return m_errorLog; }
    CString GetLastError() const { return m_lastError; }
    // The last restore sent the drive a line that it took, or may have (its answer came back damaged).
    bool RestoreReachedDrive() const { return m_restoredLines + m_maybeRestoredLines > 0; }
    CString GetEditorExchangeFile();

    int ReadIntoEditor(CAmpBackupEditor* editor, int report);
    int StartOperation(int report, int drive, const char* outputPath, const char* templatesFolder, int quiet);
    int StartRestore(int drive, const char* path, const char* successMessage);

    // The template language; public for the drive-settings list and for tests.
    int InterpretLine(const CString& line, CString& out);
    int ExpandFields(const CString& text, CString& out);
    int PreprocessLine(CString& line);
    int EvaluateIfCondition(const CString& text, int& result);
    int SolveExternalFunctionValue(const CString& name, double& value);
    int SolveExternalFunctionArgs(const CString& name, const CString& argument, double& value);
    int SendDriveCommand(CAmpResponseToGui* out, const CString& text);
    void ReportError(const CString& text, int fatal);
    // "Backup", "Download", "Restore", "Upload" or "Report": the run as the user started it.
    CString OperationWord() const;

    // Flags callers set directly.
    int m_silent = 0;
    // Tests, benchmarks and the demo's simulated drives leave out the pauses that let
    // the link and the scope settle.
    void SetPauses(int on) override { m_pauses = on; }
    int GetPauses() const override { return m_pauses; }
    // Runs that hold the link for themselves (on by default). A settings list's runs read
    // beside the other windows instead: the link is never free for them while the scope samples.
    void SetSynchronousRuns(int on) { m_synchronousRuns = on; }
    int m_openWhenDone = 1;
    int m_clearEditor = 1;

protected:
    void OnStart() override;
    void OnEnd(int reason) override;
    int Step() override;

    int SolveExternalFunction(CString name, CString argument, double& value) override;
    int SolveExternalFunction(CString name, double& value) override;

private:
    bool IsBusy();
    void ResetRunState(int mode, int drive);
    void PrepareRun();
    void DefineRunMacros();
    int BeginThread(DWORD pauseMs);
    void SetStatus(int status);
    void SetProgress(DWORD done, DWORD total);

    // Worker side.
    // Takes the link for the run; false, and a fatal error, when it is refused.
    bool TakeLink();
    bool ReadDriveIdentity();
    bool OpenTemplateRun();
    // text: the template held in memory, or none to read the file at path.
    int RunExplicitTemplate(int drive, const char* path, std::optional<CString> text);
    bool OpenRestoreRun();
    int StepTemplate();
    int StepRestore();
    void WriteOutputLine(int code, const CString& text);
    void ReportOutputNotWritten(const CString& path);
    // A drive command's error; the port gone, or a run of time-outs or damaged answers, ends the run.
    void ReportDriveError(WORD error, const CString& command);
    // Counts the error into the run of line failures; true when that run ends the run.
    bool CountLineFailure(WORD error);
    // "; ..., so the <operation> stopped": what the run of line failures was.
    CString LineFailuresText(const CString& operation) const;
    // A line of a restore that reached the drive, or (its answer came back damaged or from
    // another address, so the drive heard it) may have.
    void NoteRestoredLine(bool maybe = false);
    static bool IsHeardByDrive(WORD error);
    // What a failed restore left on the drive; empty when nothing reached it.
    CString PartlyRestoredText() const;
    // Counts, logs and passes on one formatted error message.
    void RecordError(const CString& message, int fatal);
    bool IsEditorFile(const CString& path);
    bool WaitForParameter(CGlobalParameterTable& table, int id, const CString& name, double& value);
    bool EnsureDriveIdentity();
    bool SendAndWait(CAmpQryCmdFromGui& query, CAmpResponseToGui& response);
    int OpenInclude(const CString& name, CString& out);
    int InterpretDirective(const CString& text, CString& out);
    bool WaitForIoList(int state, const char* what);
    bool IsCancelRequested();
    // Sleeps until something a wait may be waiting for happens (an answer, a parameter's value,
    // the I/O lists' end, a cancel); false once the deadline has passed.
    bool AwaitArrival(ULONGLONG deadline);
    void SetIoListState(int state);

    // Directives.
    int DirectiveIf(const CString& rest, CString& out);
    int DirectiveExtProc(const CString& rest, CString& out);
    void DirectiveSolveFilter(const CString& rest);
    void DirectiveCalcCurrentLoopBw(const CString& rest);
    void DirectiveBuildTavroIoList();
    bool ExpandArguments(const CString& rest, CString& out);
    int FormatValue(double value, CString& text) const;

    // GUI side.
    void ServiceIoList();
    void FinishRun();
    void FinishOutputFile(bool keepTarget);
    void ServeEditor(bool deleteExchange);
    void ReportProgress(int status);
    int ShowBox(const CString& text, unsigned type);

    CMutex m_statusLock;
    int m_drive = 0;
    int m_mode = kBackup;
    int m_quiet = 0;
    int m_skip = 0;
    int m_cancel = 0;
    int m_fatal = 0;
    int m_errors = 0;
    LONG m_firmwareVersion = 0;
    LONG m_partNumber = 0;
    LONG m_configuration = 0;
    int m_status = kIdleStatus;
    std::atomic<long> m_operationsEnded{0};
    int m_lastShownStatus = kIdleStatus;
    int m_digits = 0;
    int m_signed = 1;
    unsigned m_restoreLine = 0;
    // A restore's lines that reached the drive, those that may have, and the last of either.
    unsigned m_restoredLines = 0;
    unsigned m_maybeRestoredLines = 0;
    unsigned m_lastRestoredLine = 0;
    unsigned m_lastMaybeRestoredLine = 0;
    // Drive commands since the last good answer or drive's own error: all of them, those
    // that went unanswered and those answered from another address (the others came back damaged).
    int m_lineFailuresInARow = 0;
    int m_unansweredInARow = 0;
    int m_otherAddressInARow = 0;
    DWORD m_progressTotal = 0;
    DWORD m_progressDone = 0;
    CFileQueue m_templates;
    CAmpBackupEditor* m_editor = nullptr;
    CString m_outputPath;
    CString m_templatesFolder;
    CString m_templatePath;
    CString m_explicitTemplatePath;
    CString m_errorLog;
    CString m_lastError;
    CString m_fatalError;  // the error that ended the run, told first when it fails
    CString m_driveName;
    CString m_successMessage;
    int m_explicitTemplate = 0;
    std::optional<CString> m_explicitTemplateText;  // the explicit template when held in memory
    CBackupOutputFile m_output;
    CRestoreFile m_restoreFile;
    int m_synchronous = 1;
    int m_synchronousHeld = 0;
    CMacroDefs m_macros;
    CMap<CString, const char*, double, double> m_variables;
    CString m_unknownName;  // the first name a field's expression could not find a value for
    unsigned m_errorCount = 0;  // errors reported so far: tells whether a step reported its own
    CMapStringToString m_userMacros;
    CMutex m_ioListLock;
    int m_ioListState = kIoIdle;
    CEvent m_arrival;  // auto-reset: each wait re-checks what it waits for
    std::atomic<bool> m_leaving{false};
    CAmpBackupToolExtProcessorCB* m_extProcessor = nullptr;
    int m_expanding = 0;

    CAmpBackupToolHost* m_host = nullptr;
    CAmpBackupToolComputations* m_computations = nullptr;
    int m_helpId = 0;
    bool m_outputFailed = false;  // the output file could not be opened
    int m_identityRead = 0;
    int m_pauses = 1;
    DWORD m_startPauseMs = 0;  // before the run's first step, when pauses are on
    int m_synchronousRuns = 1;
};
