/*
 * Moves a drive's configuration between the drive and text files on a worker thread. The GUI
 * thread starts a run: it shows the host's dialog, resets the run state, prepares the macros and
 * starts the thread. OnStart then takes the link, reads the drive's identity and opens the
 * template, or checks the restore file. Each Step handles one template or restore line, and OnEnd
 * releases the link and files and sets kFinished. Drive commands are sent over the held link or
 * queued and awaited on m_arrival; status and progress are shared between the threads under
 * m_statusLock.
 */
#include "backup/AmpBackupTool.h"

#include <cstdlib>
#include <ctime>
#include <utility>

#include "backup/AmpBackupEditor.h"
#include "backup/AmpBackupToolComputations.h"
#include "backup/AmpBackupToolHost.h"
#include "backup/BackupFileFormat.h"
#include "comm/link/SynchronousMode.h"
#include "comm/protocol/AmpErrors.h"
#include "distribution/AmpCommandText.h"
#include "distribution/parameters/GlobalParameterTable.h"
#include "foundation/FileHelpers.h"
#include "foundation/SystemHelpers.h"
#include "platform/core/Clock.h"
#include "platform/core/MessageBox.h"
#include "platform/core/RegularFile.h"
#include "platform/core/SingleLock.h"
#include "platform/core/SpecialFolders.h"
#include "platform/core/StdioFile.h"

namespace {

// File name of the exchange file in the user files folder. IsEditorFile recognises an editor
// upload by this name alone, whatever folder it is in.
constexpr const char* kEditorExchangeName = "$$ULDLTEMP.txt";
// Only the oscilloscope streams, and a stream never leaves the link free by itself.
constexpr const char* kLinkBusyText =
    "The drive link is busy with the oscilloscope's sampling; stop the oscilloscope and try again";
// Reads still queued past their own time-outs: the link's cycle has fallen behind.
constexpr const char* kLinkUnansweredText =
    "The drive link is still waiting for answers to earlier requests; try again";

// Formats the current local time with strftime, as in "%c" for the locale's date and time.
// localtime_r keeps the conversion reentrant when it is called from the worker thread.
CString LocalTimeText(const char* format)
{
    char text[128] = "";
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(text, sizeof(text), format, &local);
    return text;
}

// Turns backslashes into slashes and adds one trailing slash, so "C:\Prog" becomes "C:/Prog/"
// while "C:/Prog/" is left as it is. An empty folder stays empty.
CString WithSlash(CString folder)
{
    folder.Replace('\\', '/');
    if (!folder.IsEmpty() && folder.Right(1) != "/")
        folder += "/";
    return folder;
}

}  // namespace

CAmpBackupTool::CAmpBackupTool(CAmpBackupToolHost* host) : m_host(host)
{
    // Each answer the receiver queues wakes SendAndWait's wait at once instead of at its deadline.
    SetResponseSignal([this] { m_arrival.SetEvent(); });
}

CAmpBackupTool::~CAmpBackupTool()
{
    // m_leaving and the event are set before StopThread so the worker leaves any wait quickly. The
    // thread is stopped before the response signal and queries go, so it no longer touches them.
    m_leaving = true;
    m_arrival.SetEvent();  // a wait under way ends now, not at its deadline
    StopThread(1);
    SetResponseSignal(nullptr);  // the event goes before the receiver's queue does
    CancelAllQueries();
}

// ---- starting a run ----------------------------------------------------------

bool CAmpBackupTool::IsBusy()
{
    // A run whose thread has ended still counts as busy until its status is back at kIdleStatus.
    if (GetState() != kIdle)
        return true;
    CSingleLock lock(&m_statusLock, TRUE);
    return m_status != kIdleStatus;
}

int CAmpBackupTool::GetOperationStatus()
{
    CSingleLock lock(&m_statusLock, TRUE);
    return m_status;
}

void CAmpBackupTool::SetStatus(int status)
{
    {
        CSingleLock lock(&m_statusLock, TRUE);
        m_status = status;
    }
    // A cancel also wakes any wait in progress, so the worker sees it without running out the
    // wait's deadline.
    if (status == kCancelRequested)
        m_arrival.SetEvent();
}

void CAmpBackupTool::SetProgress(DWORD done, DWORD total)
{
    CSingleLock lock(&m_statusLock, TRUE);
    m_progressDone = done;
    m_progressTotal = total;
}

double CAmpBackupTool::GetProgressPercent()
{
    CSingleLock lock(&m_statusLock, TRUE);
    // Progress is done over total, for example 300 of 1200 gives 25.0. A zero total gives 0 rather
    // than a division by zero.
    return m_progressTotal == 0 ? 0.0 : static_cast<double>(m_progressDone) / m_progressTotal * 100.0;
}

void CAmpBackupTool::ResetRunState(int mode, int drive)
{
    m_cancel = 0;
    m_drive = drive;
    m_mode = mode;
    m_skip = 0;
    m_fatal = 0;
    m_errors = 0;
    m_signed = 1;
    m_digits = 0;  // a restore starts clean too: nothing of the last run carries over
    m_restoreLine = 0;
    m_restoredLines = m_lastRestoredLine = 0;
    m_maybeRestoredLines = m_lastMaybeRestoredLine = 0;
    m_lineFailuresInARow = m_unansweredInARow = m_otherAddressInARow = 0;
    // The setting is copied for each run, so a change made while a run is active only affects the
    // next run.
    m_synchronous = m_synchronousRuns;
    m_errorLog.Empty();
    m_lastError.Empty();
    m_fatalError.Empty();
    m_firmwareVersion = m_partNumber = m_configuration = 0;
    m_identityRead = 0;
    m_outputFailed = false;
    m_output.Discard();
    SetProgress(0, 0);
    // The I/O-list state has its own lock, separate from m_statusLock.
    CSingleLock lock(&m_ioListLock, TRUE);
    m_ioListState = kIoIdle;
}

void CAmpBackupTool::DefineRunMacros()
{
    // DATETIME is defined first, so a user macro of that name replaces it.
    m_macros.AddMacro("DATETIME", LocalTimeText("%c"));
    POSITION pos = m_userMacros.GetStartPosition();
    while (pos) {
        CString name, value;
        m_userMacros.GetNextAssoc(pos, name, value);
        // Removed before it is added, so the user's value replaces any earlier definition of that
        // name.
        m_macros.RemoveMacro(name);
        m_macros.AddMacro(name, value);
    }
}

void CAmpBackupTool::PrepareRun()
{
    if (!m_silent && m_host)
        m_host->SetOperationRunning(1);
    // The scope is stopped here on the GUI thread; OnStart's pause gives it time to settle before
    // the link is used.
    if (m_host && m_host->IsScopeVisible())
        m_host->StopScope();
}

int CAmpBackupTool::BeginThread(DWORD pauseMs)
{
    // Stored for OnStart, which sleeps this long when pauses are on.
    m_startPauseMs = pauseMs;
    if (GetState() == kIdle && StartThread(-2, 0))
        return 1;
    // The thread did not start, so the running indicator set by PrepareRun is cleared again.
    if (!m_silent && m_host)
        m_host->SetOperationRunning(0);
    return 0;
}

int CAmpBackupTool::StartOperation(int report, int drive, const char* outputPath, const char* templatesFolder,
                                   int quiet)
{
    if (IsBusy())
        return 0;
    // A non-zero report selects kReport, otherwise kBackup. A null output path becomes empty, and
    // OpenTemplateRun then opens no output file.
    ResetRunState(report ? kReport : kBackup, drive);
    m_templatesFolder = templatesFolder ? templatesFolder : "";
    m_outputPath = outputPath ? outputPath : "";
    m_quiet = quiet;
    m_macros.Init();
    m_macros.ResetDatabase();
    m_macros.SetCommentToken(';');
    // Template variables of the last run are dropped; a restore does not clear them or define the
    // run macros.
    m_variables.RemoveAll();
    DefineRunMacros();
    PrepareRun();
    return BeginThread(200);
}

int CAmpBackupTool::StartRestore(int drive, const char* path, const char* successMessage)
{
    if (IsBusy())
        return 0;
    ResetRunState(kRestore, drive);
    m_outputPath = path ? path : "";
    m_successMessage = successMessage ? successMessage : "";
    m_macros.Init();
    m_macros.ResetDatabase();
    m_macros.SetCommentToken(';');
    PrepareRun();
    // A restore pauses 1000 ms before its first step, a backup or report 200 ms.
    return BeginThread(1000);
}

// ---- entry points ------------------------------------------------------------

CString CAmpBackupTool::GetTemplateFolder(int kind)
{
    // Kind 1 gives the backup templates folder and kind 2 the report templates folder. Any other
    // kind gives "<ERROR>", which names no real folder.
    if (kind != 1 && kind != 2)
        return "<ERROR>";
    const CString program = m_host ? m_host->GetProgramFolder() : WithSlash(AfxGetModuleFolder());
    return WithSlash(program) + (kind == 1 ? "Backup Templates" : "Report Templates");
}

CString CAmpBackupTool::GetEditorExchangeFile()
{
    return GetUserFilesFolder() + kEditorExchangeName;
}

bool CAmpBackupTool::IsEditorFile(const CString& path)
{
    // Only the name part is compared, so the exchange file is recognised in any folder.
    return GetFileNameFromPath(path, TRUE) == kEditorExchangeName;
}

int CAmpBackupTool::BackupDrive()
{
    if (IsBusy() || !m_host)
        return 0;
    m_openWhenDone = 0;
    BackupDialogChoice choice;
    if (m_host->ShowBackupDialog(0, -1761, choice) != IDOK)
        return 0;
    m_driveName = choice.driveName;
    // No editor is set, so the end of the run leaves every editor alone.
    m_editor = nullptr;
    m_successMessage.Empty();
    return StartOperation(0, choice.drive, choice.path, GetTemplateFolder(1), 0);
}

int CAmpBackupTool::RestoreDrive()
{
    if (IsBusy() || !m_host)
        return 0;
    m_openWhenDone = 0;
    BackupDialogChoice choice;
    if (m_host->ShowBackupDialog(1, -1762, choice) != IDOK)
        return 0;
    m_driveName = choice.driveName;
    m_editor = nullptr;
    m_quiet = 0;
    return StartRestore(choice.drive, choice.path, "");
}

int CAmpBackupTool::CreateDriveReport()
{
    if (IsBusy() || !m_host)
        return 0;
    BackupDialogChoice choice;
    // The dialog opens with the last choice, and the user's new choice is kept for the next
    // report.
    choice.flag = m_openWhenDone;
    if (m_host->ShowReportDialog(m_helpId, choice) != IDOK)
        return 0;
    m_openWhenDone = choice.flag;
    m_driveName = choice.driveName;
    m_editor = nullptr;
    m_successMessage.Empty();
    return StartOperation(1, choice.drive, choice.path, GetTemplateFolder(2), 0);
}

int CAmpBackupTool::DownloadToEditor(CAmpBackupEditor* editor) { return ReadIntoEditor(editor, 0); }

int CAmpBackupTool::ReportToEditor(CAmpBackupEditor* editor) { return ReadIntoEditor(editor, 1); }

// A backup (report 0) or a report (1) of the chosen drive, written to the exchange file the editor loads.
int CAmpBackupTool::ReadIntoEditor(CAmpBackupEditor* editor, int report)
{
    if (IsBusy() || !m_host || !editor)
        return 0;
    m_openWhenDone = 0;
    BackupDialogChoice choice;
    // Kind 2 asks for a report to the editor and kind 0 for a download. The template folder below
    // maps report 0 to kind 1 and report 1 to kind 2.
    if (m_host->ShowEditorTransferDialog(report ? 2 : 0, choice) != IDOK)
        return 0;
    m_clearEditor = choice.flag;
    m_driveName = choice.driveName;
    m_successMessage.Empty();
    m_editor = editor;
    // The editor is marked busy before the start. If the run cannot start, the mark and m_editor
    // are undone so the editor is not left locked.
    m_editor->SetTransferBusy(1);
    if (StartOperation(report, choice.drive, GetEditorExchangeFile(), GetTemplateFolder(report + 1), 0))
        return 1;
    m_editor->SetTransferBusy(0);
    m_editor = nullptr;
    return 0;
}

int CAmpBackupTool::UploadFromEditor(CAmpBackupEditor* editor)
{
    if (IsBusy() || !m_host || !editor)
        return 0;
    m_openWhenDone = 0;
    BackupDialogChoice choice;
    if (m_host->ShowEditorTransferDialog(1, choice) != IDOK)
        return 0;
    m_clearEditor = choice.flag;
    m_driveName = choice.driveName;
    m_editor = editor;
    m_editor->SetTransferBusy(1);
    const CString exchange = GetEditorExchangeFile();
    // The editor's text is written to the exchange file first, and the restore then reads that
    // file. If the save or the start fails, the editor is released again.
    if (m_editor->SaveExchangeFile(exchange)) {
        m_host->RestartStopwatch();
        m_quiet = 0;
        if (StartRestore(choice.drive, exchange, ""))
            return 1;
    }
    m_editor->SetTransferBusy(0);
    m_editor = nullptr;
    return 0;
}

int CAmpBackupTool::BackupToFile(int drive, const char* outputPath, int quiet, const char* successMessage)
{
    if (IsBusy())
        return 0;
    m_editor = nullptr;
    m_successMessage = successMessage ? successMessage : "";
    // An empty templates folder is passed. A template set earlier with SetTemplateFile takes the
    // place of the folder's template in OpenTemplateRun.
    return StartOperation(0, drive, outputPath, "", quiet);
}

int CAmpBackupTool::RestoreFromFile(int drive, const char* driveName, const char* path, int quiet,
                                    const char* successMessage)
{
    if (IsBusy())
        return 0;
    m_driveName = driveName ? driveName : "";
    m_editor = nullptr;
    m_quiet = quiet;
    return StartRestore(drive, path, successMessage);
}

void CAmpBackupTool::SetTemplateFile(const char* path)
{
    // The flag is used once: the next OpenTemplateRun reads it and clears it.
    m_explicitTemplatePath = path ? path : "";
    m_explicitTemplate = 1;
    // Any held text is dropped, so by default the file at the path is read.
    m_explicitTemplateText.reset();
}

int CAmpBackupTool::RunTemplate(int drive, const char* templatePath)
{
    return RunExplicitTemplate(drive, templatePath, std::nullopt);
}

int CAmpBackupTool::RunTemplateText(int drive, const char* path, const char* text)
{
    return RunExplicitTemplate(drive, path, CString(text ? text : ""));
}

int CAmpBackupTool::RunExplicitTemplate(int drive, const char* path, std::optional<CString> text)
{
    if (IsBusy())
        return 0;
    // SetTemplateFile clears the held text, so the text must be moved in after that call; in the
    // other order it would be lost. The run is a quiet report with no output file.
    SetTemplateFile(path);
    m_explicitTemplateText = std::move(text);
    m_editor = nullptr;
    m_successMessage.Empty();
    return StartOperation(1, drive, "", "", 1);
}

void CAmpBackupTool::SetMacro(const char* name, const char* value)
{
    // The preprocessor belongs to the run while one is active.
    if (IsBusy())
        return;
    m_macros.RemoveMacro(name);
    m_macros.AddMacro(name, value);
}

void CAmpBackupTool::SetUserMacro(const char* name, const char* value)
{
    m_userMacros.SetAt(name, value);
}

int CAmpBackupTool::ExpandText(const char* text, CString& out, int digits, int isSigned)
{
    // A run owns the preprocessor and the flags on its own thread.
    if (IsBusy())
        return 0;
    // While m_expanding is set, SendDriveCommand asks the external processor, or queues and waits,
    // and never uses the synchronous link.
    m_expanding = 1;
    const int savedDigits = m_digits;
    const int savedSigned = m_signed;
    // A failed expansion tells its caller (last error, the processor's error line)
    // but stays out of the run's log: a window asks many times a second. The log
    // only grows meanwhile, so it is cut back to its length, not copied whole.
    const size_t savedLog = m_errorLog.str().size();
    const int savedErrors = m_errors;
    m_digits = digits;
    m_signed = isSigned;
    CString line = text ? text : "";
    int result = 0;
    // Fields are expanded only when PreprocessLine returns 1; otherwise the result is 0 and out is
    // left untouched.
    if (PreprocessLine(line) == 1)
        result = ExpandFields(line, out);
    m_digits = savedDigits;
    m_signed = savedSigned;
    m_errorLog.str().resize(savedLog);
    m_errors = savedErrors;
    m_expanding = 0;
    return result;
}

// ---- the worker thread -------------------------------------------------------

void CAmpBackupTool::OnStart()
{
    // Cleared first, so OnEnd only releases a link this run actually took.
    m_synchronousHeld = 0;
    // A backup that cannot be restored is told at once, not after the pause and the wait for the link.
    if (m_mode == kRestore && !OpenRestoreRun())
        return;
    if (m_pauses)
        Sleep(m_startPauseMs);  // the scope just stopped settles here, off the GUI thread
    if (m_synchronous) {
        if (!TakeLink())
            return;
        if (m_pauses)
            Sleep(200);
    }
    if (m_mode == kRestore) {
        SetStatus(kRestoreRunning);
        return;
    }
    if (!ReadDriveIdentity()) {
        ReportError("Communications fault", 1);
        return;
    }
    if (OpenTemplateRun())
        SetStatus(m_mode == kReport ? kReportRunning : kBackupRunning);
}

bool CAmpBackupTool::TakeLink()
{
    int refusal = 0;
    m_synchronousHeld = BeginSynchronousDriveAccess(&refusal) ? 1 : 0;
    if (m_synchronousHeld)
        return true;
    // Named after what holds the link: the oscilloscope only when its stream does.
    if (refusal == kSyncLinkBusy)
        ReportError(kLinkBusyText, 1);
    else if (refusal == kSyncLinkUnanswered)
        ReportError(kLinkUnansweredText, 1);
    else
        ReportError("Communications fault", 1);
    return false;
}

// Four queries in a fixed order; the first one that fails stops the read, and the identity values
// stay at the zero that ResetRunState gave them.
bool CAmpBackupTool::ReadDriveIdentity()
{
    CAmpResponseToGui version, configuration, partNumber, model;
    if (!SendDriveCommand(&version, "VER") || !SendDriveCommand(&configuration, "CS") ||
        !SendDriveCommand(&partNumber, "FPN") || !SendDriveCommand(&model, "MDI 0 MDL"))
        return false;
    m_firmwareVersion = version.GetValue();
    m_configuration = configuration.GetValue();
    // The part number is the part number plus 10000 times the model, for example 1234 and model 5
    // give 51234. The sum is done in DWORD, which wraps rather than overflowing as a signed value
    // would.
    m_partNumber = static_cast<LONG>(static_cast<DWORD>(partNumber.GetValue()) +
                                     10000u * static_cast<DWORD>(model.GetValue()));
    m_identityRead = 1;
    return true;
}

bool CAmpBackupTool::OpenTemplateRun()
{
    const bool report = m_mode == kReport;
    std::optional<CString> text;
    if (m_explicitTemplate) {
        m_templatePath = m_explicitTemplatePath;
        // The held text is swapped out, so it is used for this run only.
        text.swap(m_explicitTemplateText);
        m_explicitTemplate = 0;
    } else {
        // For example, folder "C:/T/" with configuration 12 for a report gives "C:/T/RPT_12.dat".
        // TrimRight removes the slash that WithSlash added, and the format puts one back.
        m_templatePath.Format("%s/%s%d.dat", WithSlash(m_templatesFolder).TrimRight('/').GetString(),
                              report ? "RPT_" : "CDBU_", static_cast<int>(m_configuration));
    }
    const int size = text ? text->GetLength() : GetFileSizeByName(m_templatePath);
    // The progress total is the size in characters or bytes; a negative size, such as for a
    // missing file, gives 0.
    SetProgress(0, size > 0 ? static_cast<DWORD>(size) : 0);
    CRegularFile::Refusal why;
    if (!(text ? m_templates.PushText(m_templatePath, std::move(*text))
                   : m_templates.Push(m_templatePath, &why))) {
        // The whole path: where the program looked for it, with the system's reason.
        CString text;
        text.Format(report ? "Cannot find report template file \"%s\"" : "Cannot open backup template file \"%s\"",
                    CRegularFile::ShowableName(m_templatePath).GetString());
        if (why.fault != CRegularFile::Fault::None)
            text += ": " + CRegularFile::Reason(why);
        ReportError(text, 1);
        return false;
    }
    // With no output path (explicit templates), the lines are interpreted but nothing is written.
    if (!m_outputPath.IsEmpty()) {
        if (!m_output.Open(m_outputPath)) {
            m_outputFailed = true;
            CString text;
            text.Format(report ? "Cannot open report file \"%s\" (%s)" : "Cannot open backup file \"%s\" (%s)",
                        CRegularFile::ShowableName(m_outputPath).GetString(), m_output.GetFailureText().GetString());
            ReportError(text, 1);
            return false;
        }
        m_errorLog.Format(report ? "Error log for report template file \"%s\":\r\n\r\n"
                                 : "Error log for backup template file \"%s\":\r\n\r\n",
                          GetFileNameFromPath(m_templatePath, TRUE).GetString());
        if (!report) {
            // Written as they are: the date keeps its case, unlike the template's lines.
            for (const CString& line : {CBackupFileFormat::HeaderLine(LocalTimeText("%c")),
                                        CString(CBackupFileFormat::kFormatLine)}) {
                // The !m_fatal check reports only the first write failure; later failed lines add
                // nothing to the log.
                if (!m_output.WriteLine(line) && !m_fatal)
                    ReportOutputNotWritten(m_outputPath);
            }
        }
    }
    return true;
}

bool CAmpBackupTool::OpenRestoreRun()
{
    const bool editor = IsEditorFile(m_outputPath);
    const CString name = CRegularFile::ShowableName(GetFileNameFromPath(m_outputPath, TRUE));
    if (editor)
        m_errorLog = "Error log for uploading editor to drive:\r\n\r\n";
    else
        m_errorLog.Format("Error log for restoring file \"%s\":\r\n\r\n", name.GetString());
    CString error;
    // An open failure is fatal and comes before any pause or link is taken, so nothing is sent.
    if (!m_restoreFile.Open(m_outputPath, error)) {
        ReportError(error, 1);
        return false;
    }
    SetProgress(0, static_cast<DWORD>(m_restoreFile.GetSize()));
    FILE* file = m_restoreFile.Stream();
    // Any UTF-8 byte order mark is skipped, so it does not become part of the first line.
    SkipUtf8ByteOrderMark(file);
    // The editor's text is the user's own, not a stored backup: it goes as typed.
    if (editor)
        return true;
    // The whole file is judged before its first command goes: a cut or damaged copy would
    // set part of the drive.
    CBackupFileFormat::Fault fault;
    if (!CBackupFileFormat::Check(file, name, fault, kMaxLine)) {
        // The fault's line is set only while the error is reported, so the message names it. It is
        // then cleared, so the replay's own line count starts from zero.
        m_restoreLine = fault.line;
        ReportError(fault.text, 1);
        m_restoreLine = 0;
        return false;
    }
    return true;
}

int CAmpBackupTool::Step()
{
    // A fatal error returns 3; a cancel returns 1, the same value as a run that has read all its
    // lines.
    if (m_fatal)
        return 3;
    if (GetOperationStatus() == kCancelRequested)
        return 1;
    return m_mode == kRestore ? StepRestore() : StepTemplate();
}

int CAmpBackupTool::StepTemplate()
{
    for (;;) {
        CFileQueueItem* head = m_templates.Head();
        // The queue is empty: every template file, including the included ones, has been read.
        if (!head) {
            if (m_mode == kBackup)
                WriteOutputLine(kWriteOutput, CBackupFileFormat::kEndLine);
            CSingleLock lock(&m_statusLock, TRUE);
            // The progress shows complete even when the file positions did not reach the total.
            m_progressDone = m_progressTotal;
            return 1;
        }
        CString line;
        TemplateLineFault fault = TemplateLineFault::kNone;
        if (!ReadTemplateLine(head->m_file, line, fault, kMaxLine)) {
            // The file at the head is finished, so it is popped and its includer continues with
            // its next line. A call only returns once a line has been handled or the queue is
            // empty.
            m_templates.Pop();
            continue;
        }
        ++head->m_line;
        CString out;
        int code;
        if (fault != TemplateLineFault::kNone) {
            // A faulty line logs a non-fatal error and is written to the output as a failed-line
            // comment.
            ReportError(TemplateLineFaultText(fault), 0);
            out = m_lastError;
            code = kLineFailed;
        } else {
            code = InterpretLine(line, out);
        }
        WriteOutputLine(code, out);
        // Only the outer file's position is counted; an included file's position does not relate
        // to the total taken from the outer file's size.
        if (m_templates.GetCount() == 1) {
            const long position = ftell(m_templates.Head()->m_file);
            CSingleLock lock(&m_statusLock, TRUE);
            m_progressDone = position > 0 ? static_cast<DWORD>(position) : 0;
        }
        return 0;
    }
}

int CAmpBackupTool::StepRestore()
{
    CString line;
    TemplateLineFault fault = TemplateLineFault::kNone;
    FILE* file = m_restoreFile.Stream();
    // The end of the file, or no open stream, ends the restore with 1.
    if (!file || !ReadTemplateLine(file, line, fault, kMaxLine))
        return 1;
    // Counts every line read, comments included; error messages and NoteRestoredLine use this
    // number.
    ++m_restoreLine;
    CString out;
    if (fault != TemplateLineFault::kNone)
        ReportError(TemplateLineFaultText(fault), 0);
    else
        InterpretLine(line, out);
    const long position = ftell(file);
    CSingleLock lock(&m_statusLock, TRUE);
    m_progressDone = position > 0 ? static_cast<DWORD>(position) : 0;
    return 0;
}

void CAmpBackupTool::WriteOutputLine(int code, const CString& text)
{
    if (code == kWriteNothing)
        return;
    // A failed line becomes a comment, for example "ERROR: x" becomes ";*** ERROR: x", so a
    // restore of the backup skips it.
    CString line = code == kLineFailed ? ";*** " + text : text;
    if (code == kLineFailed) {
        // A restore reads the line as one comment: no line break may split it.
        line.Replace('\r', ' ');
        line.Replace('\n', ' ');
    }
    // Backup lines are written in upper case, including the failed-line comments.
    if (m_mode == kBackup)
        line.MakeUpper();
    // A file that cannot take a line will not be put in place: the run ends here.
    if (m_output.IsOpen() && !m_output.WriteLine(line) && !m_fatal)
        ReportOutputNotWritten(m_outputPath);
}

void CAmpBackupTool::ReportOutputNotWritten(const CString& path)
{
    CString text;
    text.Format("ERROR: %s not written: cannot write \"%s\" (%s).", OperationWord().GetString(), path.GetString(),
                m_output.GetFailureText().GetString());
    // RecordError is used rather than ReportError, so the message gets no template-line prefix of
    // its own.
    RecordError(text, 1);
}

void CAmpBackupTool::OnEnd(int /*reason*/)
{
    // The link is released only if OnStart took it.
    if (m_synchronousHeld) {
        EndSynchronousDriveAccess();
        m_synchronousHeld = 0;
    }
    m_templates.RemoveAll();
    m_output.Close();
    m_restoreFile.Close();
    // kFinished is set after the files are closed, so the GUI side sees finished output files.
    SetStatus(kFinished);
}

// ---- drive commands and errors -----------------------------------------------

namespace {
// The text after an optional "@<address>:" prefix; false when a prefix is there but malformed.
bool WithoutAddressPrefix(const CString& command, CString& body)
{
    // For example, "@12:VER" gives "VER". "@:VER" fails because the colon is at 1. "@256:VER"
    // fails because the value is over 255, and "@0012:VER" fails because the address has four
    // digits.
    body = command;
    if (body.Left(1) != "@")
        return true;
    const int colon = body.Find(':');
    if (colon < 2)
        return false;
    const CString address = body.Mid(1, colon - 1);
    for (int i = 0; i < address.GetLength(); ++i)
        if (address[i] < '0' || address[i] > '9')
            return false;
    if (address.GetLength() > 3 || std::atoi(address) > 255)
        return false;
    body = body.Mid(colon + 1);
    return true;
}
}  // namespace

int CAmpBackupTool::SendDriveCommand(CAmpResponseToGui* out, const CString& text)
{
    CString command = text;
    // Everything from the first ';' on is a comment and is not sent.
    const int semicolon = command.Find(';');
    if (semicolon >= 0)
        command = command.Left(semicolon);
    command.Trim();
    CString body;
    CAmpQryCmdFromGui query;
    if (!WithoutAddressPrefix(command, body) || !ParseAmpCommandText(query, body)) {
        CString error;
        error.Format("Invalid drive command: \"%s\"", command.GetString());
        ReportError(error, 0);
        return 0;
    }
    // The command always goes to the run's drive.
    query.m_address = static_cast<BYTE>(m_drive);
    CAmpResponseToGui response;
    if (m_expanding && m_extProcessor) {
        // The caller's processor answers in place of the drive.
        if (!m_extProcessor->SendCommand(query, response))
            return 0;
        if (out)
            *out = response;
        return 1;
    }
    // A run that holds the link sends over it directly. A failure with no error code of its own
    // counts as a response time-out.
    if (m_synchronous && !m_expanding) {
        CAmpResponseMsg answer;
        if (!SendSynchronousMessage(query, answer) && answer.m_error == 0)
            answer.m_error = AMP_ERR_RESPONSE_TIMEOUT;
        static_cast<CAmpResponseMsg&>(response) = answer;
    } else if (!SendAndWait(query, response)) {
        response.m_error = AMP_ERR_RESPONSE_TIMEOUT;
    }
    if (response.m_error != 0) {
        // A damaged answer, or one from another address, shows the drive heard the line, so the
        // restore may have changed it.
        if (IsHeardByDrive(response.m_error))
            NoteRestoredLine(true);
        ReportDriveError(response.m_error, command);
        return 0;
    }
    // A good answer ends any run of line failures.
    m_lineFailuresInARow = m_unansweredInARow = m_otherAddressInARow = 0;
    NoteRestoredLine();
    if (out)
        *out = response;
    return 1;
}

// A line of a restore that reached the drive: a restore stopped later leaves it there.
void CAmpBackupTool::NoteRestoredLine(bool maybe)
{
    if (m_mode != kRestore || m_restoreLine == 0 || m_lastRestoredLine == m_restoreLine ||
        m_lastMaybeRestoredLine == m_restoreLine)
        return;
    if (maybe) {
        m_lastMaybeRestoredLine = m_restoreLine;
        ++m_maybeRestoredLines;
        return;
    }
    m_lastRestoredLine = m_restoreLine;
    ++m_restoredLines;
}

// An answer came back, though damaged or from another address: the drive heard the request.
bool CAmpBackupTool::IsHeardByDrive(WORD error)
{
    return error == AMP_ERR_CRC || error == AMP_ERR_INVALID_MESSAGE || error == AMP_ERR_OTHER_ADDRESS;
}

// A port that has gone (its adapter pulled) would fail every later line at once, and a
// drive that has stopped answering, or a line that damages every answer, would make each
// line fail after its own tries: both end the run.
void CAmpBackupTool::ReportDriveError(WORD error, const CString& command)
{
    CString text;
    text.Format(" %s \"%s\"", GetAmpErrorString(error).GetString(), command.GetString());
    CString operation = OperationWord();
    operation.MakeLower();
    // Counted for every error before the branches, so the counters stay current even when the port
    // has gone.
    const bool runEnds = CountLineFailure(error);
    if (error == AMP_ERR_COMM_WRITE || error == AMP_ERR_COMM_READ) {
        text.AppendFormat("; the port of the drive link has gone, so the %s stopped", operation.GetString());
        ReportError(text, 1);
    } else if (runEnds) {
        ReportError(text + LineFailuresText(operation), 1);
    } else {
        // A response time-out alone is fatal; other single errors are logged, and the run goes on.
        ReportError(text, error == AMP_ERR_RESPONSE_TIMEOUT);
    }
}

bool CAmpBackupTool::CountLineFailure(WORD error)
{
    const bool unanswered = error == AMP_ERR_COMM_TIMEOUT || error == AMP_ERR_DRIVE_OFFLINE;
    // A check that failed at either end: the answer, or the request as the drive heard it.
    const bool damaged = error == AMP_ERR_CRC || error == AMP_ERR_INVALID_MESSAGE;
    // Whole answers, but from another address: most often a drive set to another address.
    const bool otherAddress = error == AMP_ERR_OTHER_ADDRESS;
    // The drive's own errors reset the counts, like a good answer.
    if (!unanswered && !damaged && !otherAddress) {
        m_lineFailuresInARow = m_unansweredInARow = m_otherAddressInARow = 0;  // a drive's own error is an answer
        return false;
    }
    ++m_lineFailuresInARow;
    if (unanswered)
        ++m_unansweredInARow;
    if (otherAddress)
        ++m_otherAddressInARow;
    // For example, a time-out, a CRC error and another time-out give 3 failures with 2 unanswered,
    // which reaches kLineFailuresThatEndARun and ends the run.
    return m_lineFailuresInARow >= kLineFailuresThatEndARun;
}

CString CAmpBackupTool::LineFailuresText(const CString& operation) const
{
    CString text;
    // The message follows which kind makes up the whole run. If none of them went unanswered or
    // came from another address, all were damaged; any other combination is mixed.
    if (m_unansweredInARow == m_lineFailuresInARow)
        text.Format("; the drive left %d requests in a row unanswered", m_lineFailuresInARow);
    else if (m_otherAddressInARow == m_lineFailuresInARow)
        text.Format("; %d requests in a row were answered by a drive at another address (is the drive set to "
                    "this address?)",
                    m_lineFailuresInARow);
    else if (m_unansweredInARow == 0 && m_otherAddressInARow == 0)
        text.Format("; %d requests in a row came back damaged", m_lineFailuresInARow);
    else
        text.Format("; %d requests in a row went unanswered or came back damaged", m_lineFailuresInARow);
    text.AppendFormat(", so the %s stopped", operation.GetString());
    return text;
}

bool CAmpBackupTool::SendAndWait(CAmpQryCmdFromGui& query, CAmpResponseToGui& response)
{
    query.m_flags |= 0xB4;
    query.m_time = kCommandTimeHint;
    query.m_receiver = this;
    // A negative id means the query was not queued.
    const int id = SubmitQuery(query);
    if (id < 0)
        return false;
    // The wait is twice the command's time hint.
    const ULONGLONG deadline = GetTickCount64() + 2 * kCommandTimeHint;
    do {
        // The queue is drained before each wait, so an answer that arrived before the wait is not
        // missed. Answers to other ids are read and dropped.
        while (GetNextResponse(response)) {
            if (static_cast<int>(response.m_queryId) == id)
                return true;
        }
    } while (AwaitArrival(deadline));
    // On time-out the query is cancelled, so a late answer is not left queued for it.
    CancelQuery(id);
    return false;
}

bool CAmpBackupTool::AwaitArrival(ULONGLONG deadline)
{
    const ULONGLONG now = GetTickCount64();
    if (now >= deadline)
        return false;
    // Waits only for the time that remains. It returns true however it woke (an answer, a
    // parameter, a cancel), so the caller checks again what it waits for.
    m_arrival.Lock(static_cast<DWORD>(deadline - now));
    return true;
}

void CAmpBackupTool::ReportError(const CString& text, int fatal)
{
    CString detail = text;
    // Line breaks become blanks, so each logged error stays on one line.
    detail.Replace("\r\n", " ");
    detail.Replace('\r', ' ');
    detail.Replace('\n', ' ');
    detail.Trim();  // most texts bring their own leading blank, some none: the log shows one
    CString message;
    CFileQueueItem* head = m_templates.Head();
    if (m_mode != kRestore && head && head->m_line > 0) {
        // The file that holds the line, an included one too, with its own line number.
        message.Format("ERROR in line %u of template file \"%s\": %s.", head->m_line,
                       head->m_name.GetString(), detail.GetString());
    } else if (m_mode == kRestore && m_restoreLine > 0) {
        if (IsEditorFile(m_outputPath))
            message.Format("ERROR in line %u of editor: %s.", m_restoreLine, detail.GetString());
        else
            message.Format("ERROR in line %u of backup file \"%s\": %s.", m_restoreLine,
                           CRegularFile::ShowableName(GetFileNameFromPath(m_outputPath, TRUE)).GetString(),
                           detail.GetString());
    } else {
        // An error with no line, such as an open failure, gets only the plain prefix.
        message.Format("ERROR: %s.", detail.GetString());
    }
    RecordError(message, fatal);
}

void CAmpBackupTool::RecordError(const CString& message, int fatal)
{
    m_errors = 1;
    // Not reset by ResetRunState, so callers compare it before and after a step.
    ++m_errorCount;
    // Only the first fatal message is kept; it is the one that ended the run.
    if (fatal && !m_fatal)
        m_fatalError = message;
    if (fatal)
        m_fatal = 1;
    if (m_extProcessor)
        m_extProcessor->OnErrorLine(message);
    m_errorLog += message + "\r\n";
    m_lastError = message;
}
