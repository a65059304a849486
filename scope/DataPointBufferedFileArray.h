// CDataPointBufferedFileArray: the recording buffer. Samples stream through a
// double buffer into a data file written by a file thread of its own; the same
// object reads a closed file back in blocks, seeking by time.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>

#include "BufferOpQueue.h"
#include "DataPointArrayEx.h"
#include "DataPointTimeIndex.h"
#include "MapSourceIDToIndex.h"
#include "platform/core/Event.h"
#include "platform/core/Mutex.h"
#include "platform/core/String.h"

class CDIniFile;
class CWinThread;

class CDataPointBufferedFileArray {
public:
    enum ReadResult { kReadPoint = 0, kReadEnd = 1, kReadNotLoaded = 2, kReadNone = -1 };
    static constexpr const char* kTempName = "__DPBFA.$$$";
    // The recording buffer's name: what a program killed while it held one leaves in its folder.
    static bool IsBufferName(const char* name);
    static constexpr int kRecordSize = 24;
    static constexpr int kDataStart = 4;
    // Far past any recording a scope makes, yet no device or endless stream passes for one.
    static constexpr size_t kMaxPlaybackBytes = size_t{1} << 40;

    CDataPointBufferedFileArray();
    ~CDataPointBufferedFileArray();
    CDataPointBufferedFileArray(const CDataPointBufferedFileArray&) = delete;
    CDataPointBufferedFileArray& operator=(const CDataPointBufferedFileArray&) = delete;

    void SetFolder(const char* folder);
    CString GetTempPath() const;

    // FALSE also while another program's live buffer holds the folder's buffer file.
    BOOL OpenForRecording(CDIniFile* settings);
    // Why the last OpenForRecording failed, as a phrase about the buffer file
    // ("Is a directory"), or empty.
    const CString& GetRecordError() const { return m_recordError; }
    // The file is checked whole before anything changes: a damaged file leaves
    // the attached settings untouched and nothing open.
    BOOL OpenForPlayback(const char* path, CDIniFile* settings);
    // Why the last OpenForPlayback refused its file: the file named and the reason, or empty.
    const CString& GetOpenError() const { return m_openError; }
    // FALSE when a sample or the trailer could not be written.
    BOOL Close();
    // Removes the recording buffer; never one that another program's live buffer holds.
    BOOL DeleteTempFile();
    // Puts the closed recording at `path` in one step; on failure the old file and the recording stay.
    // A recording whose writes failed puts there what was written before the failure, made whole.
    BOOL SaveAs(const char* path);
    // Why the last SaveAs failed, as a phrase ("No space left on device"), or empty.
    const CString& GetSaveError() const { return m_saveError; }

    // A sample that is no finite number (a channel's scale overflowing) is left out, counted:
    // scope data holds numbers only, so what is saved loads back.
    int AddPoint(int sourceId, double time, double value);
    int64_t GetLeftOutCount() const { return m_leftOut; }
    int ReadNext(int forward, int& sourceId, double& time, double& value);
    void SeekTime(double time);
    BOOL GetTimeSpan(double& first, double& last) const;
    int64_t GetBytesWritten() const;

    BOOL IsOpen() const;
    BOOL IsWriting() const;
    BOOL IsSeekPending() const;
    BOOL HasWriteFailed() const;
    // The errno value of the recording's failed write, or 0.
    int GetWriteError() const;
    CString GetFilePath() const;
    int64_t GetStartTime() const { return m_startTime; }
    int64_t GetTrailerOffset() const { return m_trailerOffset; }
    const CMapSourceIDToIndex& GetSourceMap() const { return m_sourceMap; }
    const CDataPointTimeIndex& GetTimeIndex() const { return m_timeIndex; }

    // For tests: the file thread takes no job until released, as when the disk stalls.
    void HoldFileThread(bool hold);

private:
    static UINT FileThreadProc(LPVOID param);
    void FileThreadLoop();
    // While a test holds the thread: also an operation taken before the hold waits.
    void WaitWhileHeld();
    bool StartFileThread();
    void StopFileThread();
    void DoWriteAndSwap();
    void DoPrefetchNext();
    void DoPrefetchPrevious();
    void DoSeek(double time);
    void DoReloadAfterGap();
    bool LoadBlock(int buffer, int64_t offset);
    BOOL WriteTrailer();
    // The trailer at the end of `file` and its offset in the header; the offset, or -1.
    int64_t WriteTrailerTo(FILE* file) const;
    // 0, or the errno value of the failure.
    int SaveWrittenPartAs(const char* path) const;
    void SetUpBuffers(int capacity, int threshold);
    void FreeBuffers();
    void SetReadOnly(int readOnly);
    // Takes the buffer file, made when `create`, and its lock; false when another holds it.
    bool HoldBufferFile(bool create, int* error = nullptr);
    BOOL RefuseRecording(int osError);
    void ReleaseBufferFile();

    CBufferOpQueue m_ops;
    CDataPointTimeIndex m_timeIndex;
    CMapSourceIDToIndex m_sourceMap;
    CString m_folder;
    CDIniFile* m_settings = nullptr;

    mutable CMutex m_arrayLock;
    CDataPointArrayEx m_write[2];
    CDataPointArrayEx m_read[2];
    int m_currentWrite = 0;
    int m_currentRead = 0;
    int m_writeCount = 0;
    int m_cursor = -1;
    int m_endReached = 0;
    bool m_swapQueued = false;

    int64_t m_dataEnd = kDataStart;
    int64_t m_trailerOffset = 0;

    mutable CMutex m_threadLock;
    int m_threadState = 0;  // 0 not started, 1 running, 2 stopping, 3 ended
    CWinThread* m_thread = nullptr;
    bool m_holdThread = false;
    CEvent m_released{FALSE, TRUE};  // manual reset: set while the thread is not held

    mutable CMutex m_sizeLock;
    int64_t m_bytesWritten = 0;
    bool m_writeFailed = false;
    int m_writeError = 0;

    FILE* m_file = nullptr;
    // The buffer file, locked from the recording's start until it is saved or deleted, so a
    // sweep of dead writers' files at another program's start leaves it alone.
    int m_bufferLockFd = -1;
    int64_t m_startTime = 0;
    int m_readThreshold = 0;
    int m_writeThreshold = 0;
    double m_firstTime = 0.0;
    double m_lastTime = 0.0;
    CString m_path;
    CString m_openError;
    CString m_recordError;
    CString m_saveError;
    std::atomic<int64_t> m_leftOut{0};
    int m_readOnly = 0;
    int m_seekPending = 0;
};
