// The GUI-thread side of CAmpBackupTool: status and completion texts, the
// periodic service and the end of a run.
#include "backup/AmpBackupEditor.h"
#include "backup/AmpBackupTool.h"
#include "backup/AmpBackupToolComputations.h"
#include "backup/AmpBackupToolHost.h"
#include "distribution/parameters/GlobalParameterTable.h"
#include "foundation/FileHelpers.h"
#include "platform/core/File.h"
#include "platform/core/MessageBox.h"
#include "platform/core/SingleLock.h"

#include <cmath>

namespace {

// Builds the sibling path that a backup with non-fatal errors is written under, with " - CONTAINS
// ERRORS" between the name and the extension; a dot is put back in front of the extension when the
// helper returns it without one, and a path with no extension gets none.
CString ErrorsFileName(const CString& path)
{
    CString folder = GetFolderFromPath(path);
    CString name = GetFileNameFromPath(path, FALSE);
    CString extension = GetFileExtension(path);
    if (!extension.IsEmpty() && extension.Left(1) != ".")
        extension = "." + extension;
    CString result;
    result.Format("%s/%s - CONTAINS ERRORS%s", folder.GetString(), name.GetString(), extension.GetString());
    return result;
}

}  // namespace

// The text depends only on the operation status and on whether an editor is the target; any status
// other than the three running ones gives an empty string.
CString CAmpBackupTool::GetStatusText()
{
    const int status = GetOperationStatus();
    const CString file = GetFileNameFromPath(m_outputPath, TRUE);
    const char* name = m_driveName.GetString();
    CString text;
    switch (status) {
    case kBackupRunning:
        if (m_editor)
            text.Format("Downloading configuration for drive \"%s\" to editor.", name);
        else
            text.Format("Backing-up drive \"%s\" settings to file \"%s\".", name, file.GetString());
        break;
    case kRestoreRunning:
        if (m_editor)
            text.Format("Uploading editor to drive \"%s\"", name);
        else
            text.Format("Restoring drive \"%s\" settings from file \"%s\".", name, file.GetString());
        break;
    case kReportRunning:
        if (m_editor)
            text.Format("Generating report for drive \"%s\" .", name);
        else
            text.Format("Exporting report for drive \"%s\" settings to file \"%s\".", name, file.GetString());
        break;
    default:
        break;
    }
    // A silent run has no progress dialog, so the percentage rides in the status text: 42.46 gives
    // ".. (42.5% complete)". An empty text stays empty, so idle or finished statuses show nothing.
    if (m_silent && !text.IsEmpty())
        text.AppendFormat(".. (%0.1f%% complete)", GetProgressPercent());
    return text;
}

// Any mode that is neither backup nor restore is named "Report", with or without an editor.
CString CAmpBackupTool::OperationWord() const
{
    const bool editor = m_editor != nullptr;
    if (m_mode == kBackup)
        return editor ? "Download" : "Backup";
    if (m_mode == kRestore)
        return editor ? "Upload" : "Restore";
    return "Report";
}

// Cancellation wins over errors and errors win over success, so a cancelled run that also logged
// errors is reported only as cancelled.
CString CAmpBackupTool::GetCompletionText()
{
    const bool editor = m_editor != nullptr;
    if (m_cancel) {
        if (m_mode == kBackup)
            return editor ? "Download cancelled." : "Backup cancelled.";
        if (m_mode == kRestore)
            return editor ? "Upload cancelled." : "Restore cancelled.";
        return "Report cancelled.";
    }
    if (m_errors) {
        const CString word = OperationWord();
        if (m_fatal) {
            // The reason first; the whole log only when it holds more than that one error.
            CString text = word + " failed. " + m_fatalError + PartlyRestoredText();
            // The log is left out when it holds nothing but the fatal line, either whole or after
            // its first blank line. For example, fatal "Timeout" with the log
            // "Head\r\n\r\nTimeout\r\n" finds the blank line at 4, so Mid(8) is "Timeout\r\n" and
            // nothing is appended.
            const CString alone = m_fatalError + "\r\n";
            const int body = m_errorLog.Find("\r\n\r\n");
            if (m_errorLog != alone && (body < 0 || m_errorLog.Mid(body + 4) != alone))
                text += "\r\n\r\n" + m_errorLog;
            return text;
        }
        return word + " completed with errors.  View error log?";
    }
    if (m_mode == kBackup)
        return editor ? "Drive configuration successfully downloaded to editor." : "Backup successfully created.";
    if (m_mode == kRestore)
        return editor ? "Editor successfully uploaded to drive" : "Backup successfully restored.";
    return "Report successfully created.";
}

// A restore that stops half-way has changed the drive already: the user must know it
// holds part of the file now, and how far it got. A line whose answer came back damaged
// or from another address was heard by the drive, so it may hold that line too.
CString CAmpBackupTool::PartlyRestoredText() const
{
    // Empty for backups and reports, and for a restore that stopped before any line was counted as
    // sent.
    if (m_mode != kRestore || m_restoredLines + m_maybeRestoredLines == 0)
        return CString();
    const CString file = m_editor ? "the editor's text" : "the backup";
    const CString operation = OperationWord().MakeLower();
    const char* const why = "their answers came back damaged or from another address";
    const auto lines = [](unsigned count) { return count == 1 ? "line" : "lines"; };
    CString text;
    // With no line known to have arrived, only the uncertain count is told.
    if (m_restoredLines == 0) {
        text.Format("\r\nThe drive may now hold part of %s: %u %s up to line %u may have reached it before the %s "
                    "stopped (%s); the lines after that did not.",
                    file.GetString(), m_maybeRestoredLines, lines(m_maybeRestoredLines), m_lastMaybeRestoredLine,
                    operation.GetString(), why);
        return text;
    }
    text.Format("\r\nThe drive now holds part of %s: %u %s up to line %u reached it before the %s stopped",
                file.GetString(), m_restoredLines, lines(m_restoredLines), m_lastRestoredLine, operation.GetString());
    if (m_maybeRestoredLines > 0)
        text.AppendFormat(", and %u more up to line %u may have (%s)", m_maybeRestoredLines, m_lastMaybeRestoredLine,
                          why);
    text += "; the lines after that did not.";
    return text;
}

// Returns the button pressed. Returning IDNO with an external processor means a yes/no prompt
// never goes on to open the error log.
int CAmpBackupTool::ShowBox(const CString& text, unsigned type)
{
    // An external processor hears the outcome through its own callback instead: no box.
    if (m_extProcessor)
        return IDNO;
    if (m_host)
        return m_host->MessageBox(text, type, m_helpId);
    return AfxEngineMessageBox(text, "Korvane", type, static_cast<UINT>(m_helpId));
}

// Called periodically on the GUI thread. The I/O list is serviced on every tick whatever the
// status. A finished run is ended here and the remembered status reset to idle, so the next run's
// first running status counts as a change and opens its progress again.
void CAmpBackupTool::UpdateStatus()
{
    const int status = GetOperationStatus();
    ServiceIoList();
    if (status == kIdleStatus) {
        m_lastShownStatus = status;
        return;
    }
    if (status == kFinished) {
        FinishRun();
        m_lastShownStatus = kIdleStatus;
        return;
    }
    // An unchanged running status only updates progress; a newly entered one opens the dialog or
    // status text once.
    if (status == m_lastShownStatus)
        ReportProgress(status);
    else if (status >= kBackupRunning && status <= kReportRunning) {
        // Indexed by the status itself, so the three running statuses must be 1 to 3; entry 0 is
        // never shown.
        static const char* const titles[] = {"", "Backup Drive Settings", "Restoring Drive Settings",
                                             "Creating Drive Report"};
        if (m_silent) {
            if (m_host)
                m_host->SetStatusText(GetStatusText());
        } else if (m_extProcessor) {
            m_extProcessor->OnStatusText(GetStatusText());
        } else if (m_host) {
            m_host->OpenProgress(titles[status], GetStatusText());
        }
    }
    m_lastShownStatus = status;
}

// Ends a finished run only when the worker thread has also gone idle.
void CAmpBackupTool::EndFinishedOperation()
{
    // Only once the worker has left too: a run started right after must find the thread idle.
    if (GetState() == kIdle && GetOperationStatus() == kFinished)
        UpdateStatus();
}

void CAmpBackupTool::ReportProgress(int status)
{
    if (status < kBackupRunning || status > kReportRunning)
        return;
    // Cancellation is read only from the host's progress dialog, which exists only when the run is
    // neither silent nor served to an external processor. On cancel, progress is not updated for
    // that tick.
    if (!m_silent && !m_extProcessor && m_host && m_host->IsProgressCancelled()) {
        m_cancel = 1;
        SetStatus(kCancelRequested);
        return;
    }
    const double percent = GetProgressPercent();
    if (m_silent) {
        if (m_host)
            m_host->SetStatusText(GetStatusText());
    } else if (m_extProcessor) {
        m_extProcessor->OnProgress(percent);
    } else if (m_host) {
        m_host->SetProgress(percent);
    }
}

// Under m_ioListLock.
void CAmpBackupTool::SetIoListState(int state)
{
    // The caller holds m_ioListLock. The event is raised only on the two final states, so a thread
    // waiting on m_arrival wakes when the list has arrived or has failed.
    m_ioListState = state;
    if (state == kIoReceived || state == kIoFailed)
        m_arrival.SetEvent();
}

// The worker asks for the inputs or the outputs list through m_ioListState; this answers on the
// GUI thread under the lock. The request is started once, then queued responses are drained. If
// responses run out before the list is complete, the state stays "wanted" and the next tick
// resumes.
void CAmpBackupTool::ServiceIoList()
{
    CSingleLock lock(&m_ioListLock, TRUE);
    if (m_ioListState != kIoInputsWanted && m_ioListState != kIoOutputsWanted)
        return;
    const int side = m_ioListState == kIoInputsWanted ? CAmpBackupToolComputations::kInputs
                                                      : CAmpBackupToolComputations::kOutputs;
    if (!m_computations) {
        SetIoListState(kIoFailed);
        return;
    }
    if (!m_computations->IsIoReceiving(side)) {
        // The drive's parameter value from the table, rounded to the nearest integer (2.6 gives
        // 3), or 0 when there is no table or no value.
        double variant = 0;
        CGlobalParameterTable* table = m_host ? m_host->GetParameterTable() : nullptr;
        if (!table || !table->GetParameterValue(m_drive, 21, variant))
            variant = 0;
        if (!m_computations->StartIoDefinitions(side, m_drive, static_cast<int>(std::lround(variant)), *this)) {
            SetIoListState(kIoFailed);
            return;
        }
    }
    CAmpResponseToGui response;
    while (m_computations->IsIoReceiving(side) && GetNextResponse(response)) {
        const int result = m_computations->HandleIoResponse(side, response);
        // Negative results fail the list and 2 completes it; any other result keeps reading.
        if (result == -2 || result == -1) {
            SetIoListState(kIoFailed);
            return;
        }
        if (result == 2) {
            SetIoListState(kIoReceived);
            return;
        }
    }
}

// Does nothing when no temporary file is pending. When keepTarget is false the temporary file is
// dropped, so the old target is left as it was.
void CAmpBackupTool::FinishOutputFile(bool keepTarget)
{
    if (!m_output.HasPending())
        return;
    if (!keepTarget) {
        m_output.Discard();
        return;
    }
    // Non-fatal errors in a finished backup or report to a file go to the errors name instead of
    // the target; an older file under that name is removed first.
    const bool toErrorsName = m_errors && !m_fatal && !m_cancel && !m_editor;
    const CString path = toErrorsName ? ErrorsFileName(m_outputPath) : m_outputPath;
    if (toErrorsName && CFile::Exists(path))
        remove(path);
    // The editor's exchange file has the program's own name: a link planted there is replaced.
    // Nothing reached the file: the run failed, whatever its lines did.
    if (!m_output.Commit(path, m_editor == nullptr))
        ReportOutputNotWritten(path);
}

// Gives the downloaded text to the editor, unless this is a restore, and frees it. m_editor is
// cleared, so a second call does nothing. Error paths pass false, which leaves the exchange file
// on disk.
void CAmpBackupTool::ServeEditor(bool deleteExchange)
{
    if (!m_editor)
        return;
    if (m_mode != kRestore && CFile::Exists(m_outputPath))
        m_editor->LoadTextFile(m_outputPath, m_clearEditor);
    m_editor->SetTransferBusy(0);
    m_editor = nullptr;
    if (deleteExchange && m_mode != kRestore)
        remove(m_outputPath);
}

// Settles the run in order: monitoring and requests resume, the status goes idle and the end is
// counted, the progress dialog closes, and then the output file is kept or dropped before any
// message box.
void CAmpBackupTool::FinishRun()
{
    if (m_host && m_host->IsScopeVisible())
        m_host->RestartScopeMonitoring();
    if (m_host) {
        if (CGlobalParameterTable* table = m_host->GetParameterTable())
            table->ResubmitOneShotRequests(m_drive);
    }
    SetStatus(kIdleStatus);
    ++m_operationsEnded;
    if (!m_silent && !m_extProcessor && m_host)
        m_host->CloseProgress();

    const bool writes = m_mode != kRestore;
    // A cancelled or failed backup, or a failed report, leaves the file that was there.
    const bool keep = writes && !m_fatal && !(m_cancel && m_mode == kBackup);
    FinishOutputFile(keep);
    // Built after the output file is settled, so it reads the run's flags as they stand then.
    const CString completion = GetCompletionText();

    if (!m_errors || m_cancel) {
        // A cancelled run did not end well: it is told as cancelled, never as the success.
        if (!m_successMessage.IsEmpty() && m_cancel) {
            ShowBox(completion, MB_OK);
            ServeEditor(true);
        } else if (!m_successMessage.IsEmpty()) {
            ShowBox(m_successMessage, MB_OK);
            ServeEditor(true);
        } else if (!m_quiet) {
            ServeEditor(true);
            // Notepad opens only for a non-silent, uncancelled run that wrote a file and asked for
            // it; every other case gets the box.
            if (m_silent || !m_openWhenDone || m_cancel || !writes)
                ShowBox(completion, MB_OK);
            else if (m_host)
                m_host->OpenInNotepad(m_outputPath);
        } else {
            ServeEditor(true);
        }
    } else if (m_fatal) {
        ShowBox(completion, MB_OK);
        ServeEditor(false);
    } else {
        // The log opens only when the user answers yes and a host can show it.
        if (ShowBox(completion, MB_YESNO) == IDYES && m_host) {
            const char* title = m_mode == kBackup    ? "Backup Errors"
                                : m_mode == kRestore ? "Restore Backup Errors"
                                                     : "Report Errors";
            m_host->ShowLog(title, m_errorLog);
        }
        ServeEditor(false);
    }

    // A silent run only clears its status text, plus the window queries after a restore; it never
    // touched the operation-running flag.
    if (m_silent) {
        if (m_host)
            m_host->SetStatusText("");
        if (m_mode == kRestore && m_host)
            m_host->RestartWindowQueries();
        return;
    }
    if (!m_extProcessor) {
        if (m_host) {
            m_host->RestartWindowQueries();
            m_host->SetOperationRunning(0);
        }
    } else {
        if (m_host)
            m_host->SetOperationRunning(0);
        m_extProcessor->OnOperationComplete(!m_errors, completion);
    }
}
