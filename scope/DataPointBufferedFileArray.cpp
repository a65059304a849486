/*
 * Records timed samples into a locked buffer file and plays data files back. Samples move between
 * caller and disk through pairs of in-memory blocks and a worker thread that runs queued jobs.
 * While recording, AddPoint fills one write block, and near full it queues a write-and-swap, so
 * the thread appends that block while the other one fills. During playback, ReadNext walks one
 * read block and queues prefetches, seeks and reloads for the thread. The file starts with a
 * 4-byte trailer offset, which stays 0 until Close appends the trailer.
 */
#include "DataPointBufferedFileArray.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
#include <filesystem>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "DIniFile.h"
#include "platform/core/File.h"
#include "platform/core/FileReplacement.h"
#include "platform/core/RegularFile.h"
#include "platform/core/SingleLock.h"
#include "platform/core/WinThread.h"

// Records and trailer values go to disk as their bytes lie in memory, so the host byte order must
// match the file's.
static_assert(std::endian::native == std::endian::little, "the data file is little-endian, written as in memory");

namespace {
// Recording blocks hold 60000 samples and queue their swap 6000 samples before full; playback
// blocks hold 10000 and queue a prefetch 1000 before the end.
constexpr int kRecordCapacity = 60000;
constexpr int kRecordThreshold = 6000;
constexpr int kPlayCapacity = 10000;
constexpr int kPlayThreshold = 1000;
// Offsets in the file are 32-bit: samples beyond this are not written.
constexpr int64_t kMaxDataEnd = 0x7FFFFFFF - (1 << 24);

bool SeekTo(FILE* file, int64_t offset, int whence = SEEK_SET)
{
    return fseeko(file, static_cast<off_t>(offset), whence) == 0;
}

template <class T>
bool ReadValue(FILE* file, T& value)
{
    return std::fread(&value, sizeof value, 1, file) == 1;
}

// The one test for a sample: AddPoint uses it to accept a sample, and CheckSamples uses it to
// accept a file.
bool IsGoodRecord(const CDataPoint& point)
{
    return std::isfinite(point.m_time) && std::isfinite(point.m_value);
}

// What a data file holds beside its samples, read whole before anything is kept.
struct ParsedFile {
    int64_t m_size = 0;
    int64_t m_trailerOffset = 0;
    double m_firstTime = 0.0;
    double m_lastTime = 0.0;
    std::vector<CDataPointTimeIndexItem> m_index;
    std::vector<std::pair<int32_t, int32_t>> m_sources;
    int64_t m_startTime = 0;
    std::string m_settingsText;
};

// Reads every record between the data start and the trailer in chunks, failing on a short read or
// any non-finite sample. It also notes the first and last sample times that GetTimeSpan reports.
// ParseDataFile has already required at least one record, so chunk[0] exists on the first pass.
bool CheckSamples(FILE* file, ParsedFile& parsed)
{
    if (!SeekTo(file, CDataPointBufferedFileArray::kDataStart))
        return false;
    std::vector<CDataPoint> chunk(kPlayCapacity);
    // Each record takes 24 bytes: a trailer at kDataStart + 48 leaves two records.
    int64_t left = (parsed.m_trailerOffset - CDataPointBufferedFileArray::kDataStart) / 24;
    bool first = true;
    while (left > 0) {
        const size_t want = static_cast<size_t>(std::min<int64_t>(left, kPlayCapacity));
        if (std::fread(chunk.data(), sizeof(CDataPoint), want, file) != want)
            return false;
        for (size_t i = 0; i < want; ++i)
            if (!IsGoodRecord(chunk[i]))
                return false;
        if (first)
            parsed.m_firstTime = chunk[0].m_time;
        first = false;
        parsed.m_lastTime = chunk[want - 1].m_time;
        left -= static_cast<int64_t>(want);
    }
    return true;
}

bool ReadIndex(FILE* file, ParsedFile& parsed)
{
    int32_t count = 0;
    // The count is checked against the file size before any allocation, so a damaged count cannot
    // make the resize ask for gigabytes.
    if (!ReadValue(file, count) || count < 0 ||
        ftello(file) + int64_t{count} * 16 > parsed.m_size)
        return false;
    parsed.m_index.resize(static_cast<size_t>(count));
    if (count > 0 && std::fread(parsed.m_index.data(), 16, parsed.m_index.size(), file) != parsed.m_index.size())
        return false;
    double previous = -INFINITY;
    for (const CDataPointTimeIndexItem& item : parsed.m_index) {
        // Every entry must point at a whole record inside the sample area, and times must not
        // decrease, so the index only leads to stored samples, in time order.
        const bool offsetGood = item.m_offset >= CDataPointBufferedFileArray::kDataStart &&
                                int64_t{item.m_offset} + 24 <= parsed.m_trailerOffset && (item.m_offset - 4) % 24 == 0;
        if (!std::isfinite(item.m_time) || item.m_time < previous || !offsetGood)
            return false;
        previous = item.m_time;
    }
    return true;
}

bool ReadSourceMap(FILE* file, ParsedFile& parsed)
{
    int32_t count = 0;
    if (!ReadValue(file, count) || count < 0 || ftello(file) + int64_t{count} * 8 > parsed.m_size)
        return false;
    std::vector<bool> columnUsed(static_cast<size_t>(count), false);
    std::unordered_set<int32_t> idsSeen;
    idsSeen.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        int32_t pair[2];
        // The columns must form a permutation of 0..count-1 and the ids must be unique. With count
        // 2, the pairs (7,1),(3,0) pass, but (7,1),(3,1) fail on the reused column.
        if (std::fread(pair, 4, 2, file) != 2 || pair[1] < 0 || pair[1] >= count || columnUsed[pair[1]] ||
            !idsSeen.insert(pair[0]).second)
            return false;
        columnUsed[static_cast<size_t>(pair[1])] = true;
        parsed.m_sources.emplace_back(pair[0], pair[1]);
    }
    return true;
}

// The settings text runs up to the closing copy of the start time, which must match the first.
bool ReadTrailerEnd(FILE* file, ParsedFile& parsed)
{
    if (!ReadValue(file, parsed.m_startTime))
        return false;
    const int64_t textStart = ftello(file);
    // The settings text is whatever lies between here and the final 8 bytes. A negative length
    // means the earlier sections already run past the file.
    const int64_t textLength = parsed.m_size - 8 - textStart;
    if (textLength < 0)
        return false;
    parsed.m_settingsText.resize(static_cast<size_t>(textLength));
    if (textLength > 0 &&
        std::fread(parsed.m_settingsText.data(), 1, parsed.m_settingsText.size(), file) != parsed.m_settingsText.size())
        return false;
    int64_t closingStart = 0;
    return ReadValue(file, closingStart) && closingStart == parsed.m_startTime;
}

bool ParseDataFile(FILE* file, ParsedFile& parsed)
{
    if (!SeekTo(file, 0, SEEK_END))
        return false;
    parsed.m_size = ftello(file);
    int32_t trailer = 0;
    if (!SeekTo(file, 0) || !ReadValue(file, trailer))
        return false;
    parsed.m_trailerOffset = trailer;
    // Not closed (0), no first sample, not on a record boundary, or past the end.
    if (trailer < CDataPointBufferedFileArray::kDataStart + 24 || (trailer - 4) % 24 != 0 ||
        int64_t{trailer} + 4 + 4 + 8 + 8 > parsed.m_size)
        return false;
    if (!CheckSamples(file, parsed) || !SeekTo(file, trailer))
        return false;
    // Order matters: each reader carries on from the stream position where the previous one
    // stopped.
    return ReadIndex(file, parsed) && ReadSourceMap(file, parsed) && ReadTrailerEnd(file, parsed);
}

// Copies the first `length` bytes of a file (all of it when negative) to `to`, then lets `finish`
// complete the copy's stream (0, or an errno value); the target is replaced only once whole.
// 0, or the errno value of the failure.
int CopyWhole(const std::string& from, const std::string& to, int64_t length, const std::function<int(FILE*)>& finish)
{
    CRegularFile::Refusal why;
    // The source passes the same size-capped regular-file check as playback, and a refusal comes
    // back as its errno.
    FILE* source = CRegularFile::OpenStream(from.c_str(), CDataPointBufferedFileArray::kMaxPlaybackBytes, why);
    if (!source)
        return CRegularFile::ErrnoOf(why);
    int err = 0;
    CFile target;
    CFileException opened;
    if (!target.Open(to.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::typeBinary, &opened)) {
        std::fclose(source);
        return opened.m_lOsError ? opened.m_lOsError : EIO;
    }
    try {
        std::vector<char> buffer(1 << 20);
        // A negative length copies to end of file. Otherwise reading stops after length bytes or
        // at end of file, whichever comes first.
        for (int64_t left = length < 0 ? INT64_MAX : length; left > 0;) {
            const size_t got = std::fread(buffer.data(), 1, static_cast<size_t>(std::min<int64_t>(left, 1 << 20)), source);
            if (got == 0)
                break;
            target.Write(buffer.data(), static_cast<UINT>(got));
            left -= static_cast<int64_t>(got);
        }
        // A source that ends before length bytes counts as an I/O error, not as a partial success.
        err = std::ferror(source) || (length >= 0 && ftello(source) < length) ? EIO : 0;
        if (err == 0 && finish) {
            // Buffered bytes are flushed first, so whatever finish does through the stream
            // (WriteTrailerTo seeks both ways) sees all of them.
            target.Flush();
            err = finish(target.GetStream());
        }
        // Any failure, including one reported by finish, ends in Abort rather than Close.
        if (err == 0)
            target.Close();
        else
            target.Abort();
    } catch (const CFileException& e) {
        target.Abort();
        err = e.m_lOsError ? e.m_lOsError : EIO;
    } catch (const CException&) {
        target.Abort();
        err = EIO;
    }
    std::fclose(source);
    return err;
}
}  // namespace

CDataPointBufferedFileArray::CDataPointBufferedFileArray() = default;

CDataPointBufferedFileArray::~CDataPointBufferedFileArray()
{
    // Close runs first, so the thread stops and a recording gets its trailer before the flock is
    // dropped.
    Close();
    ReleaseBufferFile();
}

bool CDataPointBufferedFileArray::IsBufferName(const char* name)
{
    return name && std::strcmp(name, kTempName) == 0;
}

void CDataPointBufferedFileArray::SetFolder(const char* folder)
{
    // The hold on the old buffer is dropped, because its path no longer matches GetTempPath.
    ReleaseBufferFile();
    m_folder = folder;
    // Adds a separator unless the folder already ends in one, so "data" becomes "data/" and
    // GetTempPath can append kTempName directly. An empty folder stays empty.
    if (!m_folder.IsEmpty() && m_folder[m_folder.GetLength() - 1] != '/' &&
        m_folder[m_folder.GetLength() - 1] != '\\')
        m_folder += '/';
}

CString CDataPointBufferedFileArray::GetTempPath() const
{
    return m_folder + kTempName;
}

void CDataPointBufferedFileArray::SetUpBuffers(int capacity, int threshold)
{
    CSingleLock lock(&m_arrayLock, TRUE);
    for (int i = 0; i < 2; ++i) {
        // In read-only mode the write blocks get capacity 0, so AddPoint can store nothing.
        m_write[i].SetCapacity(m_readOnly ? 0 : capacity);
        m_read[i].SetCapacity(capacity);
    }
    m_readThreshold = threshold;
    m_writeThreshold = threshold;
    m_currentWrite = m_currentRead = 0;
    m_writeCount = 0;
    // -1 puts the cursor before the first sample, so the first forward ReadNext lands on index 0.
    m_cursor = -1;
    m_endReached = 0;
    m_swapQueued = false;
    m_seekPending = 0;
}

void CDataPointBufferedFileArray::SetReadOnly(int readOnly)
{
    CSingleLock lock(&m_arrayLock, TRUE);
    m_readOnly = readOnly;
}

void CDataPointBufferedFileArray::FreeBuffers()
{
    CSingleLock lock(&m_arrayLock, TRUE);
    for (int i = 0; i < 2; ++i) {
        m_write[i].Free();
        m_read[i].Free();
    }
}

BOOL CDataPointBufferedFileArray::OpenForRecording(CDIniFile* settings)
{
    Close();
    m_recordError.Empty();
    int err = 0;
    // Emptied only once held, so another program's live recording is never cut under it;
    // only a file of its own is ever written (see HoldBufferFile).
    if (!HoldBufferFile(true, &err) || ftruncate(m_bufferLockFd, 0) != 0)
        return RefuseRecording(err ? err : errno);
    // The duplicate shares the held descriptor's offset, which the last recording left at its
    // trailer's end: each recording starts at the file's first byte.
    const int fd = lseek(m_bufferLockFd, 0, SEEK_SET) == 0 ? dup(m_bufferLockFd) : -1;
    // The stream wraps a duplicate descriptor, so the fclose in Close leaves m_bufferLockFd and
    // its flock open for SaveAs.
    FILE* file = fd < 0 ? nullptr : fdopen(fd, "w+b");
    if (!file) {
        err = errno;
        if (fd >= 0)
            close(fd);
        return RefuseRecording(err);
    }
    // 0 in the trailer slot marks the recording as not closed until Close overwrites it, so
    // ParseDataFile refuses a file left behind by a crash.
    const int32_t notClosed = 0;
    if (std::fwrite(&notClosed, 4, 1, file) != 1) {
        err = errno;
        std::fclose(file);
        return RefuseRecording(err);
    }
    m_settings = settings;
    // Cleared before SetUpBuffers, which sizes the write blocks by this flag.
    SetReadOnly(0);
    SetUpBuffers(kRecordCapacity, kRecordThreshold);
    {
        CSingleLock lock(&m_arrayLock, TRUE);
        m_file = file;
        m_dataEnd = kDataStart;
        m_trailerOffset = 0;
        m_path = GetTempPath();
        m_firstTime = m_lastTime = 0.0;
    }
    m_timeIndex.Clear();
    m_sourceMap.Clear();
    m_leftOut = 0;
    {
        CSingleLock lock(&m_sizeLock, TRUE);
        m_bytesWritten = 0;
        m_writeFailed = false;
        m_writeError = 0;
    }
    // Seconds since the epoch, written twice into the trailer.
    m_startTime = static_cast<int64_t>(std::time(nullptr));
    if (StartFileThread())
        return TRUE;
    // Close still writes a trailer for the empty recording before the refusal is returned.
    Close();
    m_recordError = "no thread could be started to write it";
    return FALSE;
}

BOOL CDataPointBufferedFileArray::RefuseRecording(int osError)
{
    // EWOULDBLOCK comes from the non-blocking flock in HoldBufferFile when another process holds
    // the buffer.
    if (osError == EWOULDBLOCK)
        m_recordError = "another program is recording into it";
    else
        m_recordError = CFileReplacement::ErrorText(osError);
    return FALSE;
}

BOOL CDataPointBufferedFileArray::OpenForPlayback(const char* path, CDIniFile* settings)
{
    CRegularFile::Refusal why;
    FILE* file = CRegularFile::OpenStream(path, kMaxPlaybackBytes, why);
    m_openError = file ? CString() : CRegularFile::Describe(path, why, "scope data");
    if (!file)
        return FALSE;
    ParsedFile parsed;
    // The file is parsed in full before Close runs, so a bad file leaves any open recording or
    // playback untouched.
    if (!ParseDataFile(file, parsed)) {
        std::fclose(file);
        m_openError.Format("\"%s\" is damaged or is not scope data.", CRegularFile::ShowableName(path).GetString());
        return FALSE;
    }
    Close();
    SetReadOnly(1);
    SetUpBuffers(kPlayCapacity, kPlayThreshold);
    {
        CSingleLock lock(&m_arrayLock, TRUE);
        m_file = file;
        m_dataEnd = parsed.m_trailerOffset;
        m_trailerOffset = parsed.m_trailerOffset;
        m_path = path;
        m_firstTime = parsed.m_firstTime;
        m_lastTime = parsed.m_lastTime;
        // Filled here on the caller's thread, since the file thread starts only later; block 1
        // continues where block 0 ends.
        LoadBlock(0, kDataStart);
        LoadBlock(1, m_read[0].m_lastOffset + 1);
    }
    m_timeIndex.SetItems(std::move(parsed.m_index));
    m_sourceMap.SetEntries(std::move(parsed.m_sources));
    m_startTime = parsed.m_startTime;
    if (!StartFileThread()) {
        Close();
        return FALSE;
    }
    // The trailer's settings are loaded only once the thread has started.
    m_settings = settings;
    if (m_settings)
        m_settings->LoadText(parsed.m_settingsText);
    return TRUE;
}

bool CDataPointBufferedFileArray::StartFileThread()
{
    // Jobs left from an earlier run are dropped, so the new thread starts with an empty queue.
    m_ops.Clear();
    {
        CSingleLock lock(&m_threadLock, TRUE);
        m_threadState = 0;
    }
    // Created suspended so m_bAutoDelete is cleared before the thread can run and end;
    // StopFileThread then owns the object.
    m_thread = AfxBeginThread(FileThreadProc, this, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    if (!m_thread)
        return false;
    m_thread->m_bAutoDelete = FALSE;
    m_thread->ResumeThread();
    return true;
}

void CDataPointBufferedFileArray::StopFileThread()
{
    if (!m_thread)
        return;
    if (!m_readOnly)
        m_ops.Add(CBufferOpQueue::kWriteAndSwap);
    m_ops.Add(CBufferOpQueue::kStop);
    delete m_thread;  // joins: the thread ends once it has done every queued job
    m_thread = nullptr;
}

UINT CDataPointBufferedFileArray::FileThreadProc(LPVOID param)
{
    static_cast<CDataPointBufferedFileArray*>(param)->FileThreadLoop();
    return 0;
}

void CDataPointBufferedFileArray::FileThreadLoop()
{
    {
        CSingleLock lock(&m_threadLock, TRUE);
        m_threadState = 1;
    }
    bool stopping = false;
    for (;;) {
        // Checked before and after each wait, so a hold set while the thread slept also stops the
        // job it woke for.
        WaitWhileHeld();
        CBufferOpQueue::Item item;
        // Rests until a job comes; once told to stop, ends with the last job queued.
        if (!m_ops.Take(item, stopping ? 0 : CBufferOpQueue::kUntilAdded))
            break;
        WaitWhileHeld();
        switch (item.m_op) {
        case CBufferOpQueue::kWriteAndSwap: DoWriteAndSwap(); break;
        case CBufferOpQueue::kPrefetchNext: DoPrefetchNext(); break;
        case CBufferOpQueue::kPrefetchPrevious: DoPrefetchPrevious(); break;
        case CBufferOpQueue::kSeekTime: DoSeek(item.m_arg); break;
        case CBufferOpQueue::kReloadAfterGap: DoReloadAfterGap(); break;
        // After this, Take waits 0 ms: jobs already queued still run, and the loop ends once the
        // queue is empty.
        case CBufferOpQueue::kStop: {
            CSingleLock lock(&m_threadLock, TRUE);
            m_threadState = 2;
            stopping = true;
            break;
        }
        default: break;
        }
    }
    CSingleLock lock(&m_threadLock, TRUE);
    // m_threadState goes 0 (set before start), 1 (running), 2 (kStop taken), 3 (loop ended).
    m_threadState = 3;
}

void CDataPointBufferedFileArray::WaitWhileHeld()
{
    // The flag is read under m_threadLock, but the event is waited on outside it, so
    // HoldFileThread can take the lock to release the thread.
    for (;;) {
        {
            CSingleLock lock(&m_threadLock, TRUE);
            if (!m_holdThread)
                return;
        }
        m_released.Lock();
    }
}

void CDataPointBufferedFileArray::HoldFileThread(bool hold)
{
    CSingleLock lock(&m_threadLock, TRUE);
    m_holdThread = hold;
    if (hold)
        m_released.ResetEvent();
    else
        m_released.SetEvent();
}

void CDataPointBufferedFileArray::DoWriteAndSwap()
{
    int full;
    int count;
    {
        CSingleLock lock(&m_arrayLock, TRUE);
        if (m_readOnly || !m_file)
            return;
        // The swap happens under m_arrayLock. AddPoint then fills the other block while this one
        // is written, guarded only by its own buffer lock.
        full = m_currentWrite;
        count = m_writeCount;
        m_currentWrite = 1 - full;
        m_writeCount = 0;
        m_swapQueued = false;
    }
    // After a failed write the file ends where its good samples do, and stays so: what is
    // written can still be saved elsewhere.
    if (count == 0 || HasWriteFailed())
        return;
    // Writing at the current end keeps the samples already in the file. A failed seek marks the
    // recording failed, just like a failed write.
    if (!SeekTo(m_file, 0, SEEK_END)) {
        const int err = errno;
        CSingleLock lock(&m_sizeLock, TRUE);
        m_writeFailed = true;
        m_writeError = err ? err : EIO;
        return;
    }
    int64_t position = ftello(m_file);
    CDataPointArrayEx& buffer = m_write[full];
    CSingleLock bufferLock(&buffer.m_lock, TRUE);
    // Samples that would pass kMaxDataEnd are dropped from this block. With 48 bytes left before
    // the limit, only 2 samples are written.
    count = static_cast<int>(std::clamp<int64_t>((kMaxDataEnd - position) / 24, 0, count));
    const int64_t first = position;
    for (int i = 0; i < count; ++i, position += 24)
        m_timeIndex.AddIfDue(position, buffer.m_points[static_cast<size_t>(i)].m_time);
    errno = 0;
    // A disk found full by kvtest::IsDiskFull counts as a failed write with ENOSPC.
    bool written = !kvtest::IsDiskFull() &&
                   (count == 0 || std::fwrite(buffer.m_points.data(), sizeof(CDataPoint), static_cast<size_t>(count),
                                              m_file) == static_cast<size_t>(count));
    if (written && count > 0)
        written = std::fflush(m_file) == 0;
    const int err = written ? 0 : (kvtest::IsDiskFull() ? ENOSPC : errno ? errno : EIO);
    bufferLock.Unlock();
    // On failure, the data end and the byte count both stay at this block's start.
    const int64_t end = written ? position : first;
    {
        CSingleLock lock(&m_arrayLock, TRUE);
        m_dataEnd = end;
    }
    CSingleLock lock(&m_sizeLock, TRUE);
    // Counts sample bytes only, without the leading 4-byte trailer slot: two written records give
    // 48.
    m_bytesWritten = end - kDataStart;
    if (!written) {
        m_writeFailed = true;
        m_writeError = err;
        lock.Unlock();
        // The index leads only to samples the file holds.
        std::vector<CDataPointTimeIndexItem> items = m_timeIndex.GetItems();
        items.erase(std::remove_if(items.begin(), items.end(), [first](const auto& item) { return item.m_offset >= first; }),
                    items.end());
        m_timeIndex.SetItems(std::move(items));
    }
}

bool CDataPointBufferedFileArray::LoadBlock(int index, int64_t offset)
{
    CDataPointArrayEx& buffer = m_read[index];
    CSingleLock lock(&buffer.m_lock, TRUE);
    // Reads at most one block's worth and never past m_dataEnd: with 10000 slots and 48 bytes
    // left, only 2 records are read.
    const int64_t length = std::min<int64_t>(int64_t{buffer.GetCapacity()} * 24, m_dataEnd - offset);
    buffer.m_firstOffset = offset;
    buffer.m_count = 0;
    // An empty block keeps m_lastOffset = m_firstOffset - 1, so m_lastOffset + 1 is always where
    // the following stretch starts.
    buffer.m_lastOffset = offset - 1;
    if (length <= 0 || !SeekTo(m_file, offset))
        return false;
    const size_t got = std::fread(buffer.m_points.data(), 1, static_cast<size_t>(length), m_file);
    // A partial record left by a short read is dropped by the division.
    buffer.m_count = static_cast<int>(got / 24);
    buffer.m_lastOffset = offset + int64_t{buffer.m_count} * 24 - 1;
    return buffer.m_count > 0;
}

void CDataPointBufferedFileArray::DoPrefetchNext()
{
    CSingleLock lock(&m_arrayLock, TRUE);
    if (!m_file)
        return;
    const CDataPointArrayEx& current = m_read[m_currentRead];
    const CDataPointArrayEx& other = m_read[1 - m_currentRead];
    const int64_t next = current.m_lastOffset + 1;
    // There is nothing to do when the other block already holds exactly the stretch that follows.
    if (other.m_count > 0 && other.m_firstOffset == next)
        return;
    LoadBlock(1 - m_currentRead, next);
}

void CDataPointBufferedFileArray::DoPrefetchPrevious()
{
    CSingleLock lock(&m_arrayLock, TRUE);
    if (!m_file)
        return;
    const CDataPointArrayEx& current = m_read[m_currentRead];
    CDataPointArrayEx& other = m_read[1 - m_currentRead];
    // Nothing lies before the first sample, so the other block is marked empty.
    if (current.m_firstOffset <= kDataStart) {
        other.m_count = 0;
        return;
    }
    // Loads the stretch that ends at the current block's start, clamped at kDataStart. Near the
    // start it can overlap the current block.
    const int64_t from = std::max<int64_t>(kDataStart, current.m_firstOffset - int64_t{other.GetCapacity()} * 24);
    LoadBlock(1 - m_currentRead, from);
}

void CDataPointBufferedFileArray::DoSeek(double time)
{
    int64_t offset = m_timeIndex.FindOffset(time);
    // An offset of 0 is taken as no index entry, so the seek starts from the first sample.
    if (offset == 0)
        offset = kDataStart;
    CSingleLock lock(&m_arrayLock, TRUE);
    if (m_file) {
        LoadBlock(0, offset);
        LoadBlock(1, m_read[0].m_lastOffset + 1);
        m_currentRead = 0;
        m_cursor = -1;
        m_endReached = 0;
    }
    // Cleared even with no file open, so ReadNext stops reporting end.
    m_seekPending = 0;
}

void CDataPointBufferedFileArray::DoReloadAfterGap()
{
    CSingleLock lock(&m_arrayLock, TRUE);
    if (!m_file)
        return;
    CDataPointArrayEx& current = m_read[m_currentRead];
    // Reloads the current block from just past what it holds and resets the cursor, so the next
    // forward read returns the first newly written sample. If nothing new has been written, only
    // m_endReached is cleared.
    const int64_t from = current.m_firstOffset + int64_t{current.m_count} * 24;
    m_endReached = 0;
    if (from < m_dataEnd && LoadBlock(m_currentRead, from))
        m_cursor = -1;
}

int CDataPointBufferedFileArray::AddPoint(int sourceId, double time, double value)
{
    // A non-finite sample is counted in m_leftOut and still returns 1. A 0 return means nothing
    // was stored, because no recording is open or the block is full.
    if (!IsGoodRecord(CDataPoint{sourceId, 0, time, value})) {
        ++m_leftOut;
        return 1;
    }
    {
        CSingleLock lock(&m_arrayLock, TRUE);
        if (!m_file || m_readOnly)
            return 0;
        CDataPointArrayEx& buffer = m_write[m_currentWrite];
        CSingleLock bufferLock(&buffer.m_lock, TRUE);
        if (m_writeCount >= buffer.GetCapacity())
            return 0;
        buffer.m_points[static_cast<size_t>(m_writeCount++)] = CDataPoint{sourceId, 0, time, value};
        // Once fewer than m_writeThreshold slots remain, one swap is queued, and m_swapQueued
        // blocks another until the thread swaps. With 60000 slots and a threshold of 6000, that
        // happens on the 54001st sample.
        if (m_writeCount > buffer.GetCapacity() - m_writeThreshold && !m_swapQueued) {
            m_ops.Add(CBufferOpQueue::kWriteAndSwap);
            m_swapQueued = true;
        }
    }
    m_sourceMap.Add(sourceId);
    return 1;
}

int CDataPointBufferedFileArray::ReadNext(int forward, int& sourceId, double& time, double& value)
{
    CSingleLock lock(&m_arrayLock, TRUE);
    if (!m_file)
        return kReadNone;
    // While a seek is pending, or a recording's reader has caught up with the newest sample, no
    // sample is returned.
    if (m_endReached || m_seekPending)
        return kReadEnd;
    // Backward only steps the cursor, never below -1, and does not fill the outputs or change
    // blocks.
    if (!forward) {
        if (m_cursor >= 0)
            --m_cursor;
        return kReadPoint;
    }
    CDataPointArrayEx* buffer = &m_read[m_currentRead];
    ++m_cursor;
    // At capacity minus threshold (cursor 9000 with 10000 and 1000), the next stretch is
    // prefetched. While recording, a write is queued first so that stretch is on disk.
    if (m_cursor == buffer->GetCapacity() - m_readThreshold) {
        if (!m_readOnly)
            m_ops.Add(CBufferOpQueue::kWriteAndSwap);
        m_ops.Add(CBufferOpQueue::kPrefetchNext);
    }
    if (m_cursor >= buffer->m_count) {
        const CDataPointArrayEx& other = m_read[1 - m_currentRead];
        // Blocks switch only when the other one holds the stretch right after this one; otherwise
        // the cursor stays on the last sample.
        if (buffer->m_count > 0 && other.m_count > 0 && other.m_firstOffset == buffer->m_lastOffset + 1) {
            m_currentRead = 1 - m_currentRead;
            buffer = &m_read[m_currentRead];
            m_cursor = 0;
        } else if (m_readOnly) {
            m_cursor = buffer->m_count - 1;
            // In playback, the end of the data ends the read. Otherwise the next stretch is not
            // loaded yet, so a prefetch is queued and the caller can try again.
            if (buffer->m_lastOffset + 1 >= m_dataEnd)
                return kReadEnd;
            m_ops.Add(CBufferOpQueue::kPrefetchNext);
            return kReadNotLoaded;
        } else {
            // While recording, reaching the newest sample writes out the write block and then
            // reloads after it. m_endReached keeps ReadNext at end until that reload runs.
            m_cursor = buffer->m_count - 1;
            m_endReached = 1;
            m_ops.Add(CBufferOpQueue::kWriteAndSwap);
            m_ops.Add(CBufferOpQueue::kReloadAfterGap);
            return kReadEnd;
        }
    }
    CSingleLock bufferLock(&buffer->m_lock, TRUE);
    const CDataPoint& point = buffer->m_points[static_cast<size_t>(m_cursor)];
    // Only the low 8 bits of the stored source id are returned.
    sourceId = point.m_sourceId & 0xFF;
    time = point.m_time;
    value = point.m_value;
    return kReadPoint;
}

void CDataPointBufferedFileArray::SeekTime(double time)
{
    {
        CSingleLock lock(&m_arrayLock, TRUE);
        if (!m_file)
            return;
        // Set before the job is queued, so ReadNext reports end until DoSeek has loaded the new
        // position.
        m_seekPending = 1;
    }
    m_ops.Add(CBufferOpQueue::kSeekTime, time);
}

BOOL CDataPointBufferedFileArray::GetTimeSpan(double& first, double& last) const
{
    CSingleLock lock(&m_arrayLock, TRUE);
    // Only playback knows its time span; a recording returns FALSE.
    if (!m_file || !m_readOnly)
        return FALSE;
    first = m_firstTime;
    last = m_lastTime;
    return TRUE;
}

int64_t CDataPointBufferedFileArray::GetBytesWritten() const
{
    CSingleLock lock(&m_sizeLock, TRUE);
    return m_bytesWritten;
}

BOOL CDataPointBufferedFileArray::IsOpen() const
{
    CSingleLock lock(&m_arrayLock, TRUE);
    return m_file != nullptr;
}

BOOL CDataPointBufferedFileArray::IsWriting() const
{
    CSingleLock lock(&m_arrayLock, TRUE);
    return m_file != nullptr && !m_readOnly;
}

BOOL CDataPointBufferedFileArray::IsSeekPending() const
{
    CSingleLock lock(&m_arrayLock, TRUE);
    return m_seekPending;
}

BOOL CDataPointBufferedFileArray::HasWriteFailed() const
{
    CSingleLock lock(&m_sizeLock, TRUE);
    return m_writeFailed;
}

int CDataPointBufferedFileArray::GetWriteError() const
{
    CSingleLock lock(&m_sizeLock, TRUE);
    return m_writeError;
}

CString CDataPointBufferedFileArray::GetFilePath() const
{
    CSingleLock lock(&m_arrayLock, TRUE);
    return m_path;
}

int64_t CDataPointBufferedFileArray::WriteTrailerTo(FILE* file) const
{
    if (!SeekTo(file, 0, SEEK_END))
        return -1;
    const int64_t trailer = ftello(file);
    // The offset goes into 4 bytes, so a trailer past the int32 range fails instead of being cut
    // down.
    if (trailer > 0x7FFFFFFF)
        return -1;
    // Written in the order ParseDataFile reads it. The offset goes into the first 4 bytes last, so
    // the file counts as closed only once everything else is written.
    bool good = m_timeIndex.Write(file) && m_sourceMap.Write(file);
    good = good && std::fwrite(&m_startTime, 8, 1, file) == 1;
    if (good && m_settings)
        good = m_settings->SaveStream(file);
    good = good && std::fwrite(&m_startTime, 8, 1, file) == 1;
    const int32_t offset = static_cast<int32_t>(trailer);
    good = good && SeekTo(file, 0) && std::fwrite(&offset, 4, 1, file) == 1;
    return good ? trailer : -1;
}

BOOL CDataPointBufferedFileArray::WriteTrailer()
{
    const int64_t trailer = WriteTrailerTo(m_file);
    // trailer > 0 rejects the -1 failure. fsync puts the closed file on disk before
    // m_trailerOffset records it.
    const bool good = trailer > 0 && std::fflush(m_file) == 0 && ::fsync(fileno(m_file)) == 0;
    if (good)
        m_trailerOffset = trailer;
    return good;
}

int CDataPointBufferedFileArray::SaveWrittenPartAs(const char* path) const
{
    // Copies only the bytes up to m_dataEnd, which after a failed write ends where the good
    // samples do, then appends a fresh trailer to the copy.
    return CopyWhole(GetTempPath().str(), path, m_dataEnd,
                     [this](FILE* copy) { return WriteTrailerTo(copy) < 0 ? (errno ? errno : EIO) : 0; });
}

BOOL CDataPointBufferedFileArray::Close()
{
    // An array that is already closed returns TRUE at once.
    if (!IsOpen())
        return TRUE;
    // The thread is stopped first, so its last write lands before the trailer.
    StopFileThread();
    BOOL good = TRUE;
    if (!m_readOnly) {
        errno = 0;
        // A recording whose writes failed gets no trailer, and Close returns FALSE. errno is
        // cleared so that a trailer failure's own cause can be kept.
        good = !HasWriteFailed() && WriteTrailer();
        CSingleLock lock(&m_sizeLock, TRUE);
        if (!good && m_writeError == 0)
            m_writeError = errno ? errno : EIO;
    }
    FILE* file;
    {
        CSingleLock lock(&m_arrayLock, TRUE);
        file = m_file;
        m_file = nullptr;
    }
    // A failed fclose counts only against a recording.
    if (std::fclose(file) != 0 && !m_readOnly)
        good = FALSE;
    FreeBuffers();
    // Reset, so the next open starts writable.
    SetReadOnly(0);
    return good;
}

BOOL CDataPointBufferedFileArray::DeleteTempFile()
{
    Close();
    // The buffer is removed only while this process holds it, so a file another program is
    // recording into is left alone.
    if (!HoldBufferFile(false))
        return FALSE;
    const bool removed = std::remove(GetTempPath()) == 0;
    ReleaseBufferFile();
    return removed;
}

namespace {
// The file open at `fd` is the one the name leads to now.
bool IsAtName(int fd, const CString& path)
{
    struct stat held {}, named {};
    return fstat(fd, &held) == 0 && stat(path, &named) == 0 && named.st_dev == held.st_dev &&
           named.st_ino == held.st_ino;
}
}  // namespace

bool CDataPointBufferedFileArray::HoldBufferFile(bool create, int* error)
{
    int ignored = 0;
    int& err = error ? *error : ignored;
    err = 0;
    // Held from an earlier recording, the name may have been removed since: the file held
    // then is of no name, and the next recording would go nowhere a save could find.
    if (m_bufferLockFd >= 0) {
        // The held file is still the one at the name, so the existing hold is kept.
        if (IsAtName(m_bufferLockFd, GetTempPath()))
            return true;
        ReleaseBufferFile();
    }
    // Never opened through a link at its name: in a folder others can write to, one put
    // there would send the recording into the file it names. The link itself goes.
    struct stat at {};
    if (create && lstat(GetTempPath(), &at) == 0 && S_ISLNK(at.st_mode))
        std::remove(GetTempPath());
    // Another program's start may clear a leftover buffer between our open and our lock:
    // held, the name must still be this file, or the recording would go to one of no name.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // O_NOFOLLOW refuses a link that appears after the removal above. Without create, a
        // missing buffer fails with ENOENT.
        const int fd = ::open(GetTempPath(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0), 0666);
        if (fd < 0) {
            err = errno;
            return false;
        }
        struct stat held {};
        // Only a file of its own is ever written: never a device or a pipe put at the name.
        if (fstat(fd, &held) != 0)
            err = errno;
        else if (!S_ISREG(held.st_mode))
            err = CFileReplacement::kNotRegular;
        else if (flock(fd, LOCK_EX | LOCK_NB) != 0)
            err = errno;
        if (err) {
            close(fd);
            return false;
        }
        if (IsAtName(fd, GetTempPath())) {
            m_bufferLockFd = fd;
            return true;
        }
        // The name was replaced between the open and the lock, so the open is tried once more.
        close(fd);
    }
    err = EBUSY;  // the name went on changing under us
    return false;
}

void CDataPointBufferedFileArray::ReleaseBufferFile()
{
    if (m_bufferLockFd < 0)
        return;
    close(m_bufferLockFd);
    m_bufferLockFd = -1;
}

BOOL CDataPointBufferedFileArray::SaveAs(const char* path)
{
    m_saveError.Empty();
    // A live recording is closed first so its trailer is in the buffer; if that close fails, the
    // save stops.
    if (IsWriting() && !Close()) {
        m_saveError = "the recording could not be written whole";
        return FALSE;
    }
    // The buffer must still be the file at the name and held by this process, which also keeps
    // another program from starting a recording during the move.
    if (!HoldBufferFile(false)) {
        m_saveError.Format("the recording's buffer \"%s\" is gone or held by another program",
                           CRegularFile::ShowableName(GetTempPath()).GetString());
        return FALSE;
    }
    // A recording whose writes failed keeps what was written before: that part goes, made whole.
    if (HasWriteFailed()) {
        const int err = SaveWrittenPartAs(path);
        if (err != 0)
            m_saveError = CFileReplacement::ErrorText(err);
        return err == 0;
    }
    const std::string from = GetTempPath().str();
    // A symbolic link at path stays: the file it names gets the data.
    const std::string to = CFileReplacement::ResolveLinks(path).GetString();
    // A rename is tried first. Across file systems (EXDEV), the whole buffer is copied instead and
    // then removed.
    const int moved = CFileReplacement::MoveOver(from.c_str(), to.c_str());
    const int err = moved == EXDEV ? CopyWhole(from, to, -1, nullptr) : moved;
    if (err != 0) {
        m_saveError = CFileReplacement::ErrorText(err);
        return FALSE;
    }
    // Nonzero here only on the EXDEV path, since any other failure has already returned.
    if (moved != 0)
        std::remove(from.c_str());
    // After a move the buffer name is gone, so the hold is dropped and the next recording opens a
    // fresh file.
    ReleaseBufferFile();
    return TRUE;
}
