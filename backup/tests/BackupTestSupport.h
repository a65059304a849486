// Stand-ins for the backup engine's tests: a drive whose registers sit in a
// map, a host that records what the engine asks of the windows, and an editor.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "backup/AmpBackupEditor.h"
#include "backup/AmpBackupTool.h"
#include "backup/AmpBackupToolHost.h"
#include "distribution/DistCommLink.h"
#include "distribution/DistManager.h"
#include "platform/core/Clock.h"
#include "platform/core/File.h"
#include "platform/core/MessageBox.h"
#include "testing/TempDir.h"
#include "testing/WaitFor.h"

// One drive: reads answer from the map with the register's width, writes store.
class FakeDriveLink : public CDistCommLink {
public:
    // One register of the fake drive: width is the byte count a synchronous read answers with, and
    // a nonzero error is answered in place of the value.
    struct Register {
        LONG value = 0;
        BYTE width = 4;
        WORD error = 0;
    };

    // Answers a distribution-manager job only while m_answerJobs is set. The answer copies the job
    // and gets error 1 for an unknown code. Only a read (width 0) gets the value, always as 4
    // bytes. Answers queue in m_answers until PopResponse takes them.
    void SubmitJob(const CAmpQryCmdFromDistMngr& job) override
    {
        // Counted before the lock and before the m_answerJobs check, so a test sees every
        // submitted job, even one that gets no answer.
        ++m_jobsSubmitted;
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_answerJobs)
            return;
        CAmpResponseToDistMngr answer;
        // The job's message fields go into the answer through the shared base, then the job id, so
        // the answer can be matched to its job.
        static_cast<CCompoundAmpMsg&>(answer) = job;
        answer.m_jobId = job.m_jobId;
        auto it = m_registers.find(job.m_code);
        if (it == m_registers.end())
            answer.m_error = 1;
        else if (job.m_width == 0)
            answer.SetValue(it->second.value, 4);
        m_answers.push_back(answer);
    }
    int CancelJob(DWORD) override { return 1; }
    // Hands back queued answers oldest first. While m_holdAnswers is set it reports none, so a
    // test can keep jobs outstanding and release them later by clearing it.
    bool PopResponse(CAmpResponseToDistMngr& out) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_answers.empty() || m_holdAnswers)
            return false;
        out = m_answers.front();
        m_answers.erase(m_answers.begin());
        return true;
    }
    void AddQueryOvertimeSample(int, DWORD) override {}
    int EnterSynchronousMode() override { return m_enterAnswer; }
    void LeaveSynchronousMode() override {}
    // Serves the engine's synchronous reads and writes. Outside synchronous mode it answers 512
    // and returns 0. An unknown register gets error 1. A register's own error is answered as it
    // is, but the call fails (returns 0) only for 512. A read masks the value to the register's
    // width: a width-1 register holding 0x1234 reads 0x34. A write stores the value and records
    // "MNEMONIC value" in m_writes.
    int SendReceiveSynchronous(const CAmpMsg& message, CAmpResponseMsg& response, int) override
    {
        // Sleeps before taking the lock, so a delayed send does not hold up Set, Get or the record
        // readers while it waits.
        if (m_delayMs)
            Sleep(m_delayMs);
        std::lock_guard<std::mutex> lock(m_mutex);
        // The response starts as a copy of the message, so its code and width come back unchanged
        // before an error or value is set.
        static_cast<CAmpMsg&>(response) = message;
        if (m_enterAnswer != 1) {  // as the link: only in synchronous mode
            response.m_error = 512;
            return 0;
        }
        // Only sends made in synchronous mode reach m_sent and SentCount.
        m_sent.push_back(message);
        auto it = m_registers.find(message.m_code);
        if (it == m_registers.end()) {
            response.m_error = 1;
            return 1;
        }
        if (it->second.error) {
            response.m_error = it->second.error;
            return it->second.error == 512 ? 0 : 1;
        }
        if (message.m_width == 0) {
            const BYTE width = it->second.width;
            LONG value = it->second.value;
            if (width == 1)
                value &= 0xFF;
            else if (width == 2)
                value &= 0xFFFF;
            response.SetValue(value, width);
        } else {
            // The written value replaces the stored one, so a later read or Get returns it.
            it->second.value = message.GetValue();
            m_writes.push_back(CodeToMnemonic(message.m_code) + " " + std::to_string(message.GetValue()).c_str());
        }
        return 1;
    }

    // kSyncLinkBusy: a stream keeps the link from being lent.
    std::atomic<int> m_enterAnswer{1};

    // Replaces the whole register, so setting it again also clears an earlier error or width.
    void Set(const char* mnemonic, LONG value, BYTE width = 4, WORD error = 0)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_registers[MnemonicToCode(mnemonic)] = Register{value, width, error};
    }
    LONG Get(const char* mnemonic)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // operator[] inserts a zero register for a mnemonic never set, so Get returns 0 for it.
        return m_registers[MnemonicToCode(mnemonic)].value;
    }
    std::vector<CString> Writes()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_writes;
    }
    size_t SentCount()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_sent.size();
    }
    // Drops the record of what was sent and written, and every register.
    void Forget()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sent.clear();
        m_writes.clear();
        m_registers.clear();
    }
    // A drive of configuration 21, firmware 2.10, part number 10-123.
    void SetIdentity(LONG version = 210, LONG configuration = 21, LONG fpn = 123, LONG model = 10)
    {
        // MDI and MDL are plain registers here, so MDL answers the model whatever MDI holds.
        Set("VER", version);
        Set("CS", configuration);
        Set("FPN", fpn);
        Set("MDI", 0);
        Set("MDL", model);
    }

    // Off by default: jobs then go unanswered, and only m_jobsSubmitted records them.
    bool m_answerJobs = false;  // answer the distribution manager's jobs too
    std::atomic<bool> m_holdAnswers{false};  // those answers wait until it is cleared
    std::atomic<int> m_jobsSubmitted{0};
    std::atomic<DWORD> m_delayMs{0};

private:
    std::mutex m_mutex;
    std::vector<CAmpResponseToDistMngr> m_answers;
    std::map<int, Register> m_registers;
    std::vector<CAmpMsg> m_sent;
    std::vector<CString> m_writes;
};

// The file's bytes as they are; false when it cannot be opened.
inline bool ReadFileBytes(const std::string& path, std::string& text)
{
    // Binary mode keeps CR LF pairs and NUL bytes as they are in the file. The result is appended
    // to text, which is not cleared first.
    FILE* file = fopen(path.c_str(), "rb");
    if (!file)
        return false;
    char buffer[4096];
    size_t count;
    // Reads in 4096-byte blocks until fread returns 0, which happens at end of file and on a read
    // error alike.
    while ((count = fread(buffer, 1, sizeof(buffer), file)) > 0)
        text.append(buffer, count);
    fclose(file);
    return true;
}

class FakeEditor : public CAmpBackupEditor {
public:
    // Reads the file whole. With replace 0 it appends to the text already loaded. It returns 0
    // without counting a load when the file cannot be opened.
    int LoadTextFile(const char* path, int replace) override
    {
        std::string text;
        if (!ReadFileBytes(path, text))
            return 0;
        m_text = replace ? text : m_text + text;
        ++m_loads;
        return 1;
    }
    int SaveExchangeFile(const char* path) override
    {
        // A CFileException thrown while opening or writing makes the save return 0 and leaves no
        // exception for the caller.
        try {
            CFile file(path, CFile::modeCreate | CFile::modeWrite | CFile::modeNoFollow);
            file.Write(m_text.data(), static_cast<UINT>(m_text.size()));
            file.Close();
            return 1;
        } catch (const CFileException&) {
            return 0;
        }
    }
    void SetTransferBusy(int busy) override { m_busy = busy; }

    std::string m_text;
    int m_busy = 0;
    int m_loads = 0;
};

// Records each request the engine makes of the windows and answers from fields the test sets
// beforehand. Every dialog returns m_dialogAnswer and hands back m_choice.
class FakeHost : public CAmpBackupToolHost {
public:
    int ShowBackupDialog(int restore, int helpId, BackupDialogChoice& choice) override
    {
        m_dialogs.push_back(restore ? "restore" : "backup");
        m_lastHelpId = helpId;
        choice = m_choice;
        return m_dialogAnswer;
    }
    int ShowReportDialog(int, BackupDialogChoice& choice) override
    {
        m_dialogs.push_back("report");
        // Records the flag the engine passes in before choice is overwritten with the preset one.
        m_reportFlagIn = choice.flag;
        choice = m_choice;
        return m_dialogAnswer;
    }
    int ShowEditorTransferDialog(int mode, BackupDialogChoice& choice) override
    {
        m_dialogs.push_back("editor" + std::to_string(mode));
        choice = m_choice;
        return m_dialogAnswer;
    }
    void OpenProgress(const char* title, const char* text) override
    {
        m_progressTitle = title;
        m_progressText = text;
        ++m_progressOpened;
    }
    void SetProgress(double percent) override { m_percents.push_back(percent); }
    int IsProgressCancelled() override { return m_cancelPressed; }
    void CloseProgress() override { ++m_progressClosed; }
    // Records each text and answers from m_answers in order. Once those are used up, a yes/no box
    // gets IDNO and any other box gets IDOK, so an unplanned question is declined.
    int MessageBox(const char* text, unsigned type, int) override
    {
        m_boxes.push_back(text);
        if (!m_answers.empty()) {
            const int answer = m_answers.front();
            m_answers.erase(m_answers.begin());
            return answer;
        }
        // MB_TYPEMASK separates the button set from the icon and default-button flags that type
        // may also carry.
        return (type & MB_TYPEMASK) == MB_YESNO ? IDNO : IDOK;
    }
    void ShowLog(const char* title, const char* text) override
    {
        m_logTitle = title;
        m_logText = text;
    }
    void SetStatusText(const char* text) override { m_statusTexts.push_back(text); }
    void SetOperationRunning(int running) override { m_running = running; }
    void OpenInNotepad(const char* path) override { m_notepad.push_back(path); }
    void RestartWindowQueries() override { ++m_queryRestarts; }
    int IsScopeVisible() override { return m_scopeVisible; }
    void StopScope() override { ++m_scopeStops; }
    void RestartScopeMonitoring() override { ++m_scopeRestarts; }
    CGlobalParameterTable* GetParameterTable() override
    {
        ++m_parameterTableAsked;
        return m_parameters;
    }
    void RestartStopwatch() override { ++m_stopwatchRestarts; }
    CString GetProgramFolder() override { return m_programFolder; }

    BackupDialogChoice m_choice;
    int m_dialogAnswer = IDOK;
    int m_reportFlagIn = -1;
    int m_lastHelpId = 0;
    std::vector<std::string> m_dialogs;
    CString m_progressTitle, m_progressText;
    int m_progressOpened = 0, m_progressClosed = 0;
    std::vector<double> m_percents;
    int m_cancelPressed = 0;
    std::vector<CString> m_boxes;
    std::vector<int> m_answers;
    CString m_logTitle, m_logText;
    std::vector<CString> m_statusTexts;
    int m_running = 0;
    std::vector<CString> m_notepad;
    int m_queryRestarts = 0;
    int m_scopeVisible = 0, m_scopeStops = 0, m_scopeRestarts = 0;
    CGlobalParameterTable* m_parameters = nullptr;
    std::atomic<int> m_parameterTableAsked{0};  // asked from a run's own thread too
    int m_stopwatchRestarts = 0;
    CString m_programFolder;
};

// Steps the engine as the main frame's timer would until the run has ended.
inline bool RunToEnd(CAmpBackupTool& engine, std::chrono::milliseconds limit = std::chrono::seconds(20))
{
    // Each poll calls UpdateStatus as the timer would, so the engine moves on only while this
    // waits. The run has ended once both the operation status and the thread state are idle. The
    // result is false if limit passes first.
    const bool ended = WaitFor(
        [&] {
            engine.UpdateStatus();
            return engine.GetOperationStatus() == CAmpBackupTool::kIdleStatus &&
                   engine.GetState() == CDThread::kIdle;
        },
        limit);
    return ended;
}

// A backup file as written before backups closed with an end line: its header
// line, then the lines given.
inline std::string OldBackupFile(const std::string& lines)
{
    // The header has no format line after it, and the given lines are appended as they are, so the
    // caller supplies their line ends.
    return "; KORVANE BACKUP FILE - Fri Dec 11 03:30:00 2026\n" + lines;
}

inline std::string ReadFileText(const std::string& path)
{
    std::string text;
    // A file that cannot be opened reads as "<missing>", which differs from the empty text of an
    // empty file.
    return ReadFileBytes(path, text) ? text : "<missing>";
}
