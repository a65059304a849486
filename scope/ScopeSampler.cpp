/*
 * Polls drive registers, turns each answer into an engineering value for its scope source, and
 * feeds the value to the live plot, the recording file and the record triggers. It also plays
 * recorded files back against a display clock, and loads, checks and saves the scope settings.
 * StartQueries fills m_codeMap, which maps (address << 16) | code to source IDs, and then sends
 * the queries. A thread started by StartSampler drains the receiver through HandleResponse,
 * StoreSample and then StoreMonitored or StoreRecorded. Record starts and stops pass through
 * m_recordState, and TakeRecordRequest consumes them. Queued errors are read through TakeError.
 */
#include "ScopeSampler.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <vector>

#include "ScopeDriveServices.h"
#include "distribution/DistMngrResponseReceiver.h"
#include "platform/core/Exception.h"
#include "platform/core/File.h"
#include "platform/core/SingleLock.h"
#include "platform/core/WinThread.h"

namespace {
constexpr WORD kFirstChannelCode = 0x3E61;  // OSA .. OSD
constexpr WORD kLastChannelCode = 0x3E64;
constexpr int kInvalidDriveAddress = 32;
// Errors that come in while this many are queued are dropped until TakeError or ClearErrors makes
// room.
constexpr size_t kMaxQueuedErrors = 64;

// Sign-extends the low byte or word of a raw answer; for example 0xFF at width 1 gives -1, 0x8000
// at width 2 gives -32768, and width 0 gives 0.
LONG RawByWidth(LONG value, int width)
{
    switch (width) {
    case 0: return 0;
    case 1: return static_cast<signed char>(value & 0xFF);
    case 2: return static_cast<short>(value & 0xFFFF);
    default: return value;
    }
}
}  // namespace

CScopeSampler::CScopeSampler(CDistMngrResponseReceiver& receiver, CScopeDriveServices& services)
    : m_receiver(receiver), m_services(services)
{
}

CScopeSampler::~CScopeSampler()
{
    // The sampling thread is stopped before the recording closes, because that thread writes
    // points into m_recording.
    StopSampler();
    m_recording.Close();
}

// Fails, and the sample is dropped, until the drive has reported parameters 6 and 18; every case
// reads them first, even cases that use neither. Cases 4 and 5 are fixed scales, so a raw 32767
// becomes 180 or 100.
bool CScopeSampler::UnitsFactor(CScopeDriveServices& services, int address, int unitsCode, double& factor)
{
    double cs = 0.0;
    double flags = 0.0;
    if (!services.GetConversionParameter(address, 6, cs) || !services.GetConversionParameter(address, 18, flags))
        return false;
    switch (unitsCode) {
    case 0: factor = 1.0; return true;
    case 1: return services.GetConversionParameter(address, 9, factor);
    // The parameter is chosen by cs: exactly 1.0 reads parameter 1, and any other value reads 0.
    case 2: return services.GetConversionParameter(address, cs == 1.0 ? 1 : 0, factor);
    case 3: return services.GetConversionParameter(address, 8, factor);
    case 4: factor = 180.0 / 32767.0; return true;
    case 5: factor = 100.0 / 32767.0; return true;
    // Bit value 2 of the flags picks parameter 0; for example flags 3.0 gives 3 & 2 = 2, so
    // parameter 0 is read, while flags 1.0 reads parameter 9.
    case 6: return services.GetConversionParameter(address, (static_cast<long>(flags) & 2) ? 0 : 9, factor);
    default: return false;
    }
}

void CScopeSampler::StartQueries()
{
    // Old queries and their map entries go first, so no answer to an earlier query is routed to a
    // source by a stale key.
    ClearErrors();
    m_receiver.CancelAllQueries();
    {
        CSingleLock lock(&m_codeMapLock, TRUE);
        m_codeMap.DeleteAllLists();
        m_codeMap.RemoveAll();
    }
    struct PlannedQuery {
        int address;
        int code;
        int sourceId;
        int periodMs;
    };
    std::vector<PlannedQuery> planned;
    std::vector<CString> messages;
    {
        m_sources.Lock();
        // perDrive counts every enabled, unsuspended source on each drive, including X channels
        // skipped below in plot mode 1. That count is the shortest period allowed: three such
        // sources on one drive give at least 3 ms each.
        std::map<int, int> perDrive;
        for (CScopeSourceData* source : m_sources)
            if (source->Enabled && !source->SuspendQuery)
                ++perDrive[source->AmpAddr];
        std::map<int, int> queried;
        for (CScopeSourceData* source : m_sources) {
            if (!source->Enabled || source->SuspendQuery || (m_plotMode == 1 && source->IsXChannel))
                continue;
            if (!m_services.IsDriveConnected(source->AmpAddr)) {
                source->LastError = kInvalidDriveAddress;
                continue;
            }
            const int code = source->GetCommandCode();
            if (code == 0) {
                source->Enabled = 0;
                CString text;
                text.Format("Invalid command specified for trace \"%s\".  Trace has been disabled.",
                            source->Description.GetString());
                messages.push_back(text);
                continue;
            }
            // The -1 sentinel makes StoreSample skip its interval calculation on the first sample
            // after the restart. It is set even for sources dropped by the per-drive cap below.
            source->LastSampleTime = -1.0;
            if (++queried[source->AmpAddr] > kMaxQueriesPerDrive)
                continue;
            const int period = std::max(source->MinUpdateMs, perDrive[source->AmpAddr]);
            // The period is clamped to 0..0xFFFF so the WORD cast when the query is sent cannot
            // wrap.
            planned.push_back({source->AmpAddr, code, source->SourceID, std::clamp(period, 0, 0xFFFF)});
        }
        m_sources.Unlock();
    }
    // The sampling thread takes the code map's lock before the sources', so the map is filled apart.
    {
        // The map is filled before any query is sent, so the first answers already find their
        // sources.
        CSingleLock lock(&m_codeMapLock, TRUE);
        for (const PlannedQuery& query : planned)
            m_codeMap.AddValue((query.address << 16) | query.code, query.sourceId);
    }
    for (const PlannedQuery& query : planned)
        m_receiver.SendBlockQuery(static_cast<BYTE>(query.address), static_cast<WORD>(query.code),
                                  static_cast<WORD>(query.periodMs));
    {
        CSingleLock lock(&m_scopeLock, TRUE);
        m_queriesRunning = 1;
    }
    // Messages are shown only after every lock is released, since showing one may wait on the
    // user.
    for (const CString& text : messages)
        m_services.ShowMessage(text);
}

// The sampler state runs Stopped, Starting, Running, StopRequested and back to Stopped. A call in
// any state but Stopped returns true without starting a second thread.
bool CScopeSampler::StartSampler()
{
    {
        std::lock_guard lock(m_samplerLock);
        if (m_samplerState != kSamplerStopped)
            return true;
        m_samplerState = kSamplerStarting;
    }
    delete m_samplerThread;  // the previous run's thread has ended; this joins it
    // The thread is created suspended so that m_bAutoDelete can be cleared before it runs. This
    // keeps the object alive for the delete in StopSampler or in the next start.
    m_samplerThread = AfxBeginThread(SamplingThreadProc, this, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    if (!m_samplerThread) {
        // Resetting to Stopped also wakes any StopSampler already waiting on this start.
        SetSamplerState(kSamplerStopped);
        return false;
    }
    m_samplerThread->m_bAutoDelete = FALSE;
    m_samplerThread->ResumeThread();
    return true;
}

// Blocks until SamplingLoop publishes Stopped; when the sampler is already stopped the wait
// returns at once. Called on the sampling thread itself, it would wait forever, because only that
// thread sets Stopped.
void CScopeSampler::StopSampler()
{
    {
        std::unique_lock lock(m_samplerLock);
        if (m_samplerState != kSamplerStopped)
            m_samplerState = kSamplerStopRequested;
        m_samplerChanged.notify_all();
        m_samplerChanged.wait(lock, [this] { return m_samplerState == kSamplerStopped; });
    }
    delete m_samplerThread;
    m_samplerThread = nullptr;
}

int CScopeSampler::GetSamplerState() const
{
    std::lock_guard lock(m_samplerLock);
    return m_samplerState;
}

void CScopeSampler::SetSamplerState(int state)
{
    {
        std::lock_guard lock(m_samplerLock);
        m_samplerState = state;
    }
    m_samplerChanged.notify_all();
}

UINT CScopeSampler::SamplingThreadProc(LPVOID param)
{
    static_cast<CScopeSampler*>(param)->SamplingLoop();
    return 0;
}

void CScopeSampler::SamplingLoop()
{
    {
        std::lock_guard lock(m_samplerLock);
        // When a stop was requested before the thread ran, the state stays StopRequested, and the
        // loop leaves after one drain.
        if (m_samplerState == kSamplerStarting)
            m_samplerState = kSamplerRunning;
    }
    // Sleeps until an answer is queued or the state changes, not in polls.
    // While answers keep coming it takes them a batch at a time, one batch
    // each time the window draws, unwoken by those that come in between.
    m_receiver.SetResponseSignal([this] {
        bool wake;
        {
            std::lock_guard signalLock(m_samplerLock);
            // The flag is set under the sampler lock, so an answer queued between an empty drain
            // and the wait below still ends that wait and is not missed.
            m_responseQueued = true;
            wake = m_awaitingSignal;
        }
        if (wake)
            m_samplerChanged.notify_all();
    });
    for (;;) {
        bool got = false;
        CAmpResponseToGui response;
        while (m_receiver.GetNextResponse(response)) {
            HandleResponse(response);
            got = true;
        }
        if (got)
            ++m_batchCount;
        std::unique_lock lock(m_samplerLock);
        const auto stopping = [this] { return m_samplerState != kSamplerRunning; };
        if (got) {
            // After a batch, the loop pauses for kBatchMs, or less if a stop is requested, and
            // then drains again. Answers that came during the pause are picked up by that drain.
            m_samplerChanged.wait_for(lock, std::chrono::milliseconds(kBatchMs), stopping);
        } else {
            m_awaitingSignal = true;
            m_samplerChanged.wait(lock, [&] { return m_responseQueued || stopping(); });
            m_awaitingSignal = false;
        }
        // The flag is cleared after every wait, because the next drain takes whatever raised it.
        m_responseQueued = false;
        if (stopping())
            break;
    }
    // The signal is removed before Stopped is published, so once StopSampler returns no callback
    // still touches this object.
    m_receiver.SetResponseSignal(nullptr);
    SetSamplerState(kSamplerStopped);
}

void CScopeSampler::HandleResponse(const CAmpResponseToGui& response)
{
    // Answers without a valid timestamp are dropped unless they carry an error.
    if (!response.m_timeStampValid && response.m_error == 0)
        return;
    WORD code = response.m_code;
    LONG value = response.m_value;
    int width = response.m_width;
    if (response.m_error != 0 && code >= kFirstChannelCode && code <= kLastChannelCode) {
        // A failing channel names the register it streams, byte-swapped, in its value.
        const WORD swapped = static_cast<WORD>(value & 0xFFFF);
        // For example, a value whose low word is 0x3412 becomes code 0x1234. The error is then
        // stored for that register's sources, as a zero of width 1.
        code = static_cast<WORD>((swapped >> 8) | (swapped << 8));
        value = 0;
        width = 1;
    }
    const int key = (response.m_address << 16) | code;
    // The timestamp is in milliseconds: 2500 gives 2.5 s.
    const double time = response.m_timeStamp / 1000.0;
    {
        // The code map lock stays held through every StoreSample, which takes the scope, source
        // and record locks inside it, in the order that StartQueries keeps apart.
        CSingleLock lock(&m_codeMapLock, TRUE);
        CList<int, int>* ids = m_codeMap.GetList(key);
        if (ids)
            for (int id : *ids)
                StoreSample(id, response.m_error, time, RawByWidth(value, width));
    }
    if (response.m_error != 0) {
        // The queued copy carries the rewritten code, value and width, so SuspendFailingSource
        // matches it against the register that failed.
        CAmpResponseToGui error = response;
        error.m_code = code;
        error.m_value = value;
        error.m_width = static_cast<BYTE>(width);
        CSingleLock lock(&m_errorLock, TRUE);
        if (m_errors.size() < kMaxQueuedErrors)
            m_errors.push_back(error);
    }
}

void CScopeSampler::StoreSample(int sourceId, int errorCode, double time, LONG rawValue)
{
    {
        CSingleLock lock(&m_scopeLock, TRUE);
        if (m_ignoreSamples)
            return;
    }
    double engineering = 0.0;
    {
        // Every way out of this block calls Unlock on the source list, because the lookup with 1
        // leaves it locked.
        CScopeSourceData* source = m_sources.FindById(sourceId, 1);
        if (!source) {
            m_sources.Unlock();
            return;
        }
        // An error sample keeps the source's previous value and needs no units factor.
        double value = source->LastValue;
        double factor = 1.0;
        if (errorCode == 0) {
            if (!UnitsFactor(m_services, source->AmpAddr, source->UnitsCode, factor)) {
                m_sources.Unlock();
                return;
            }
            value = rawValue * factor;
        }
        // At most once a second, the gap to the previous sample is stored in milliseconds; for
        // example 10.000 s then 10.020 s gives 20.
        if (source->ActivityTimer.GetElapsedSeconds() >= 1.0) {
            source->ActivityTimer.Restart();
            if (source->LastSampleTime != -1.0)
                source->LastIntervalMs = static_cast<int>((time - source->LastSampleTime) * 1000.0);
        }
        source->LastSampleTime = time;
        source->LastError = errorCode;
        source->LastValue = value;
        // For example, raw 100 with factor 0.5, Scale 2 and Offset 1 gives an engineering value of
        // 101.
        engineering = source->Scale * value + source->Offset;
        m_sources.Unlock();
    }
    // Samples that come in while the mode is neither monitoring nor recording are dropped.
    CSingleLock lock(&m_scopeLock, TRUE);
    if (m_scopeMode == kMonitoring)
        StoreMonitored(sourceId, time, engineering);
    else if (m_scopeMode == kRecording)
        StoreRecorded(sourceId, time, engineering);
}

void CScopeSampler::StoreMonitored(int sourceId, double time, double value)
{
    // State 0 is set by StartMonitorMode; the first sample after it becomes time zero of the plot
    // and of the pre-trigger history.
    if (m_monitoringState == 0) {
        m_preTrigger.Clear();
        m_monitorStart = time;
        m_monitoringState = 1;
        m_displayClock.Restart(0.0);
    }
    m_newData = 1;
    const double relative = time - m_monitorStart;
    m_latestDataTime = relative;
    // In state 2, plotting, history and triggers stop, while m_newData and m_latestDataTime still
    // follow the data for FollowDataClock.
    if (m_monitoringState != 2) {
        if (m_enaAdvancedRecording) {
            m_preTrigger.Append({sourceId, 0, relative, value});
            // Only the last m_advancedRecordingSecs of samples are kept, ready to become the head
            // of a recording.
            m_preTrigger.TrimOlderThan(m_advancedRecordingSecs);
        }
        PlotSample(sourceId, relative, value);
        CheckRecordTriggers(relative, value, kMonitoring, sourceId);
    }
    AutoScaleIfLocked();
}

void CScopeSampler::StoreRecorded(int sourceId, double time, double value)
{
    // State 1 is set by BeginRecording; the first sample then starts the recording clock at scale
    // 1 and clears the plot.
    if (m_recordingState == 1) {
        m_recordingState = 2;
        m_displayClock.SetScale(1.0);
        m_recordingClock.SetScale(1.0);
        m_recordingClock.Restart(0.0);
        m_displayClock.Restart(0.0);
        ClearPlot();
        if (m_enaAdvancedRecording)
            StartRecordingFromHistory(time);
        else
            m_recordStart = time;
    }
    m_newData = 1;
    const double relative = time - m_recordStart;
    m_latestDataTime = relative;
    // Recorded points are written to the file only; they are not plotted here.
    m_recording.AddPoint(sourceId, relative, value);
    CheckRecordTriggers(relative, value, kRecording, sourceId);
}

// The history goes first, its oldest point at time 0; the recording's start is
// that point's time, so the first live sample keeps its own distance to the history.
void CScopeSampler::StartRecordingFromHistory(double sampleTime)
{
    // For example, with m_monitorStart 100, history from 3.0 to 5.0 and a sample at 105.2, the
    // history is written at 0 to 2.0 and m_recordStart becomes 103. Both clocks then restart at
    // 2.2.
    std::vector<CDataPoint> history;
    m_preTrigger.Snapshot(history);
    if (history.empty()) {
        m_recordStart = sampleTime;
        return;
    }
    const double oldest = history.front().m_time;
    for (const CDataPoint& point : history)
        m_recording.AddPoint(point.m_sourceId, point.m_time - oldest, point.m_value);
    m_recordStart = m_monitorStart + oldest;
    const double now = sampleTime - m_recordStart;
    m_recordingClock.Restart(now);
    m_displayClock.Restart(now);
}

// Rising needs the previous value strictly below the level and the new one at or above it. With
// level 5, previous 4.9 and value 5 it fires; with previous 5 it does not. Above and Below use no
// history.
bool CScopeSampler::Fires(int condition, double level, double value, int previousSeen, double previous)
{
    switch (condition) {
    case kRising: return previousSeen && level > previous && value >= level;
    case kFalling: return previousSeen && level < previous && value <= level;
    case kAbove: return value > level;
    case kBelow: return value < level;
    default: return false;
    }
}

void CScopeSampler::CheckRecordTriggers(double time, double value, int mode, int sourceId)
{
    CSingleLock lock(&m_recordLock, TRUE);
    switch (m_recordState) {
    // The first sample of the trigger source only arms the comparison; it is never compared,
    // because no previous value is known yet.
    case kStartArmed:
        if (m_recordStartTrigger == 1 && sourceId == m_startTrigSourceId) {
            m_startPrevSeen = 0;
            m_stopPrevSeen = 0;
            m_recordState = kWaitStartLevel;
        }
        break;
    case kWaitStartLevel:
        if (m_recordStartTrigger == 1 && sourceId == m_startTrigSourceId) {
            if (Fires(m_startTrigOn, m_startTrigLevel, value, m_startPrevSeen, m_startPrev)) {
                m_recordState = kStartRequested;
                OnRecordRequested();
            }
            // The previous value is updated after every check, so a level crossing fires once and
            // not again while the value stays past the level.
            m_startPrev = value;
            m_startPrevSeen = 1;
        }
        break;
    case kRecordingNow:
        if (m_recordStopTrigger == 1 && sourceId == m_stopTrigSourceId) {
            if (Fires(m_stopTrigOn, m_stopTrigLevel, value, m_stopPrevSeen, m_stopPrev)) {
                m_recordState = kStopRequested;
                OnRecordRequested();
            }
            m_stopPrev = value;
            m_stopPrevSeen = 1;
        } else if (m_recordStopTrigger == 2 && mode == kRecording && m_recordTime <= time) {
            m_recordState = kStopRequested;
            OnRecordRequested();
        }
        break;
    default: break;
    }
}

void CScopeSampler::OnRecord(bool start)
{
    CSingleLock lock(&m_recordLock, TRUE);
    if (start) {
        if (m_recordState == kRecordIdle) {
            // With a start trigger the request waits for the level; without one, the start is
            // requested at once.
            m_recordState = m_recordStartTrigger == 1 ? kStartArmed : kStartRequested;
            if (m_recordState == kStartRequested)
                OnRecordRequested();
            // A level stop compares with values of this recording only.
            m_stopPrevSeen = 0;
        } else if (m_recordStartTrigger == 1) {
            // A second start while a start trigger is armed or waiting disarms it. Without a start
            // trigger, a start in any state but idle is ignored.
            m_recordState = kRecordIdle;
        }
        return;
    }
    // m_recordLock is still held here, so CancelRecordRequest takes it a second time on the same
    // thread.
    CancelRecordRequest();
}

void CScopeSampler::CancelRecordRequest()
{
    CSingleLock lock(&m_recordLock, TRUE);
    // A start that is waiting or requested is simply dropped. A running recording turns into a
    // stop request, and other states are left as they are.
    if (m_recordState == kWaitStartLevel || m_recordState == kStartRequested)
        m_recordState = kRecordIdle;
    else if (m_recordState == kRecordingNow) {
        m_recordState = kStopRequested;
        OnRecordRequested();
    }
}

// Consumes a pending request: the state found is returned for the caller to act on, and a start
// request moves on to RecordingNow, a stop request to idle.
int CScopeSampler::TakeRecordRequest()
{
    CSingleLock lock(&m_recordLock, TRUE);
    const int found = m_recordState;
    if (found == kStartRequested)
        m_recordState = kRecordingNow;
    else if (found == kStopRequested)
        m_recordState = kRecordIdle;
    return found;
}

void CScopeSampler::FollowDataClock()
{
    CSingleLock lock(&m_scopeLock, TRUE);
    double rate;
    if (m_scopeMode == kIdle || m_scopeMode == kPlayback || m_latestDataTime == 0.0) {
        rate = 1.0;
    } else if ((m_scopeMode == kMonitoring && m_monitoringState == 1) ||
               (m_scopeMode == kRecording && m_recordingState == 2)) {
        const double clock =
            (m_scopeMode == kMonitoring ? m_displayClock : m_recordingClock).GetElapsedSeconds();
        const double data = m_latestDataTime;
        // For example, a clock at 10 s with data at 9.95 gives 0.995 - 0.5 = 0.495. Data at 9.8
        // gives -1.02, clamped to 0, so the clocks stop until data catches up. A clock at 0 runs
        // at double speed.
        rate = clock > 0.0 ? data / clock - (clock - data) * 10.0 : 2.0;
        rate = std::isnan(rate) ? 1.0 : std::clamp(rate, 0.0, 2.0);
        m_newData = 0;
    } else {
        // In other states both clocks keep their current scale.
        return;
    }
    m_displayClock.SetScale(rate);
    m_recordingClock.SetScale(rate);
}

void CScopeSampler::StartMonitorMode()
{
    ClearPlot();
    bool running;
    {
        CSingleLock lock(&m_scopeLock, TRUE);
        m_scopeMode = kMonitoring;
        m_latestDataTime = 0.0;
        m_displayClock.Restart(0.0);
        // Monitoring state 0 makes StoreMonitored take the next sample as time zero.
        m_monitoringState = 0;
        m_newData = 0;
        running = m_queriesRunning != 0;
    }
    OnMonitorModeStarted();
    // Queries are sent only when none are running, so existing queries and code map entries are
    // kept.
    if (!running)
        StartQueries();
}

BOOL CScopeSampler::BeginRecording()
{
    bool running;
    {
        CSingleLock lock(&m_scopeLock, TRUE);
        running = m_queriesRunning != 0;
    }
    if (!running)
        StartQueries();
    WriteSettings();  // the recording carries the scope's own settings
    // When the file cannot be opened, the queries started above keep running and the mode is left
    // unchanged.
    if (!m_recording.OpenForRecording(&m_settings))
        return FALSE;
    CSingleLock lock(&m_scopeLock, TRUE);
    // Recording state 1 defers the clock restart and plot clear to the first sample, in
    // StoreRecorded.
    m_recordingState = 1;
    m_recordingClock.Restart(0.0);
    m_latestDataTime = 0.0;
    m_scopeMode = kRecording;
    return TRUE;
}

BOOL CScopeSampler::StopRecording()
{
    {
        CSingleLock lock(&m_scopeLock, TRUE);
        // Recording state 0 is set before the file closes; the scope mode itself is left unchanged
        // here.
        m_recordingState = 0;
        m_newData = 0;
    }
    m_recordingClock.Pause();
    const BOOL written = m_recording.Close();
    CSingleLock lock(&m_scopeLock, TRUE);
    // The display clock is paused only when a display clock state other than 0 is set.
    if (m_displayClockState != 0) {
        m_displayClock.Pause();
        m_displayClockState = 2;
    }
    return written;
}

bool CScopeSampler::TakeError(CAmpResponseToGui& response)
{
    CSingleLock lock(&m_errorLock, TRUE);
    if (m_errors.empty())
        return false;
    response = m_errors.front();
    m_errors.pop_front();
    return true;
}

void CScopeSampler::ClearErrors()
{
    CSingleLock lock(&m_errorLock, TRUE);
    m_errors.clear();
}

std::vector<int> CScopeSampler::GetSourcesOfRegister(int address, int code) const
{
    CSingleLock lock(&m_codeMapLock, TRUE);
    std::vector<int> ids;
    // The IDs are copied out under the lock, so the caller holds a snapshot that later
    // StartQueries calls cannot change.
    if (CList<int, int>* list = m_codeMap.GetList((address << 16) | code))
        for (int id : *list)
            ids.push_back(id);
    return ids;
}

void CScopeSampler::SetDataFolder(const char* folder)
{
    m_dataFolder = folder;
    // A separator is added unless the name already ends in one, so "scope" becomes "scope/". An
    // empty folder stays empty.
    if (!m_dataFolder.IsEmpty() && m_dataFolder[m_dataFolder.GetLength() - 1] != '/' &&
        m_dataFolder[m_dataFolder.GetLength() - 1] != '\\')
        m_dataFolder += '/';
    m_recording.SetFolder(m_dataFolder);
}

CString CScopeSampler::ResolveSettingsPath(const char* path)
{
    if (path && *path)
        return path;
    // The default path is built once from the data folder; a later SetDataFolder does not change
    // it.
    if (m_settingsPath.IsEmpty())
        m_settingsPath = m_dataFolder + kDefaultSettingsName;
    return m_settingsPath;
}

BOOL CScopeSampler::LoadSettings(const char* path, CString* fault)
{
    // "$$$" checks the settings already held in m_settings instead of reading a file.
    const bool storeOnly = path && CString(path) == "$$$";
    CDIniFile loaded;
    CString refused;
    if (!storeOnly && !loaded.LoadFile(ResolveSettingsPath(path), &refused)) {
        // A pipe or a device at the name is told as a damaged file is, and the scope goes on as it is.
        if (fault)
            *fault = refused;
        return FALSE;
    }
    // A loaded file that has a fault is discarded, leaving m_settings and the members as they
    // were.
    const CString found = storeOnly ? FindSettingsFault(m_settings) : FindFileFault(loaded);
    if (!found.IsEmpty()) {
        if (fault)
            *fault = found;
        if (storeOnly)
            WriteSettings();  // the store back to what the scope has
        return FALSE;
    }
    if (!storeOnly)
        m_settings = loaded;
    ReadSettings();
    return TRUE;
}

BOOL CScopeSampler::LoadCurrentSettings()
{
    CString fault;
    if (LoadSettings("", &fault))
        return TRUE;
    // A load that fails with no reason leaves the file where it is and shows nothing.
    if (fault.IsEmpty())
        return FALSE;
    const CString path = ResolveSettingsPath("");
    const CString aside = path + ".damaged";
    CString message;
    try {
        // An older set-aside copy is removed first, so the rename has a free name to take.
        if (CFile::Exists(aside))
            CFile::Remove(aside);
        CFile::Rename(path, aside);
        message.Format("The scope settings file \"%s\" is damaged: %s.\n\nIt was set aside as \"%s\"; the "
                       "oscilloscope goes on with the settings it has.",
                       path.GetString(), fault.GetString(), aside.GetString());
    } catch (const CException&) {
        message.Format("The scope settings file \"%s\" is damaged: %s.\n\nIt could not be set aside; the "
                       "oscilloscope goes on with the settings it has.",
                       path.GetString(), fault.GetString());
    }
    m_services.ShowMessage(message);
    return FALSE;
}

namespace {
struct IntRange {
    const char* key;
    long long low;
    long long high;
};
struct DoubleRange {
    const char* key;
    double low;
    double high;
};

// The bounds a value can take and the window still work with it: the settings
// sheet's own where it has them, else what the value's use can hold.
constexpr long long kAnyInt = 0x7FFFFFFF;
constexpr double kAnyFinite = 1e300;
constexpr IntRange kIntRanges[] = {
    {"Scope.ShowXLabel", -kAnyInt - 1, kAnyInt},
    {"Scope.ShowYLabel", -kAnyInt - 1, kAnyInt},
    {"Scope.PlotMode", 0, 2},
    {"Scope.TimeFormat", 0, 2},
    {"Scope.TraceTailPoints", 100, 10000},
    {"Scope.ShowPlotKey", -kAnyInt - 1, kAnyInt},
    {"Scope.PlotBgColor", -kAnyInt - 1, 0xFFFFFFFFLL},
    {"Scope.GridStyle", 0, 2},
    {"Scope.RecordStartTrigger", 0, 1},
    {"Scope.RecordStopTrigger", 0, 2},
    {"Scope.RecordStartTrigSourceID", -kAnyInt - 1, kAnyInt},
    {"Scope.RecordStopTrigSourceID", -kAnyInt - 1, kAnyInt},
    {"Scope.RecordStartTrigOn", 0, 3},
    {"Scope.RecordStopTrigOn", 0, 3},
    {"Scope.EnaAdvancedRecording", -kAnyInt - 1, kAnyInt},
    {"Scope.LastActiveSettingsPage", 0, 2},
};
constexpr DoubleRange kDoubleRanges[] = {
    {"Scope.SaveXYPlotMinX", -kAnyFinite, kAnyFinite},
    {"Scope.SaveXYPlotMaxX", -kAnyFinite, kAnyFinite},
    {"Scope.SweepRange", 0.0, 1e9},
    {"Scope.RecordStartTrigLevel", -kAnyFinite, kAnyFinite},
    {"Scope.RecordStopTrigLevel", -kAnyFinite, kAnyFinite},
    {"Scope.RecordTime", 0.0, 99999.0},
    {"Scope.AdvancedRecordingSecs", 0.0, 5.0},
    {"Scope.ScaleMinY", -kAnyFinite, kAnyFinite},
    {"Scope.ScaleMaxY", -kAnyFinite, kAnyFinite},
};
}  // namespace

// The checks run in order and the first fault found is returned as a phrase; an empty string means
// the file can be taken.
CString CScopeSampler::FindFileFault(const CDIniFile& loaded)
{
    if (loaded.HoldsBinary())
        return "it holds binary data, not settings";
    // An empty file would leave every setting as it is while seeming to load.
    if (loaded.IsEmpty())
        return "it holds no settings";
    // What a cut file lost cannot be told from what it kept: it is refused whole.
    if (loaded.EndsInsideALine())
        return "it ends inside a line (the file is cut short)";
    return FindSettingsFault(loaded);
}

// Checks the keys in table order, then the traces, then the sources, and returns only the first
// fault. A key must be added to the tables above to be checked at all.
CString CScopeSampler::FindSettingsFault(const CDIniFile& settings)
{
    CString fault;
    for (const IntRange& range : kIntRanges)
        if (!(fault = settings.FindIntFault(range.key, range.low, range.high)).IsEmpty())
            return fault;
    for (const DoubleRange& range : kDoubleRanges)
        if (!(fault = settings.FindDoubleFault(range.key, range.low, range.high)).IsEmpty())
            return fault;
    fault = CScopeTraceDataArray::FindFault(settings);
    if (fault.IsEmpty())
        fault = CScopeSourceDataList::FindFault(settings);
    return fault;
}

BOOL CScopeSampler::SaveSettings(const char* path, CString* whyNot)
{
    WriteSettings();
    // "$$$" stops after the members are written into m_settings, so no file is touched.
    if (path && CString(path) == "$$$")
        return TRUE;
    return m_settings.SaveFile(ResolveSettingsPath(path), whyNot);
}

// The keys here must match those in WriteSettings and the range tables. The labels are read
// without any range check.
void CScopeSampler::ReadSettings()
{
    const CDIniFile& s = m_settings;
    s.GetInt("Scope.ShowXLabel", m_showXLabel);
    s.GetInt("Scope.ShowYLabel", m_showYLabel);
    s.GetString("Scope.XLabel", m_xLabel);
    s.GetString("Scope.YLabel", m_yLabel);
    s.GetShort("Scope.PlotMode", m_plotMode);
    s.GetInt("Scope.TimeFormat", m_timeFormat);
    s.GetDouble("Scope.SaveXYPlotMinX", m_saveXYPlotMinX);
    s.GetDouble("Scope.SaveXYPlotMaxX", m_saveXYPlotMaxX);
    s.GetDouble("Scope.SweepRange", m_sweepRange);
    s.GetInt("Scope.TraceTailPoints", m_traceTailPoints);
    s.GetInt("Scope.ShowPlotKey", m_showPlotKey);
    s.GetColor("Scope.PlotBgColor", m_plotBgColor);
    s.GetInt("Scope.GridStyle", m_gridStyle);
    s.GetInt("Scope.RecordStartTrigger", m_recordStartTrigger);
    s.GetInt("Scope.RecordStopTrigger", m_recordStopTrigger);
    s.GetInt("Scope.RecordStartTrigSourceID", m_startTrigSourceId);
    s.GetInt("Scope.RecordStopTrigSourceID", m_stopTrigSourceId);
    s.GetInt("Scope.RecordStartTrigOn", m_startTrigOn);
    s.GetInt("Scope.RecordStopTrigOn", m_stopTrigOn);
    s.GetDouble("Scope.RecordStartTrigLevel", m_startTrigLevel);
    s.GetDouble("Scope.RecordStopTrigLevel", m_stopTrigLevel);
    s.GetDouble("Scope.RecordTime", m_recordTime);
    s.GetInt("Scope.EnaAdvancedRecording", m_enaAdvancedRecording);
    s.GetDouble("Scope.AdvancedRecordingSecs", m_advancedRecordingSecs);
    s.GetDouble("Scope.ScaleMinY", m_scaleMinY);
    s.GetDouble("Scope.ScaleMaxY", m_scaleMaxY);
    s.GetInt("Scope.LastActiveSettingsPage", m_lastActiveSettingsPage);
    m_traces.Load(s);
    m_sources.Load(s);
}

void CScopeSampler::WriteSettings()
{
    CDIniFile& s = m_settings;
    s.SetInt("Scope.ShowXLabel", m_showXLabel);
    s.SetInt("Scope.ShowYLabel", m_showYLabel);
    s.SetString("Scope.XLabel", m_xLabel);
    s.SetString("Scope.YLabel", m_yLabel);
    s.SetShort("Scope.PlotMode", m_plotMode);
    s.SetInt("Scope.TimeFormat", m_timeFormat);
    s.SetDouble("Scope.SaveXYPlotMinX", m_saveXYPlotMinX);
    s.SetDouble("Scope.SaveXYPlotMaxX", m_saveXYPlotMaxX);
    s.SetDouble("Scope.SweepRange", m_sweepRange);
    s.SetInt("Scope.TraceTailPoints", m_traceTailPoints);
    s.SetInt("Scope.ShowPlotKey", m_showPlotKey);
    // The colour is written as an int and read back with GetColor.
    s.SetInt("Scope.PlotBgColor", static_cast<int>(m_plotBgColor));
    s.SetInt("Scope.GridStyle", m_gridStyle);
    s.SetInt("Scope.RecordStartTrigger", m_recordStartTrigger);
    s.SetInt("Scope.RecordStopTrigger", m_recordStopTrigger);
    s.SetInt("Scope.RecordStartTrigSourceID", m_startTrigSourceId);
    s.SetInt("Scope.RecordStopTrigSourceID", m_stopTrigSourceId);
    s.SetInt("Scope.RecordStartTrigOn", m_startTrigOn);
    s.SetInt("Scope.RecordStopTrigOn", m_stopTrigOn);
    s.SetDouble("Scope.RecordStartTrigLevel", m_startTrigLevel);
    s.SetDouble("Scope.RecordStopTrigLevel", m_stopTrigLevel);
    s.SetDouble("Scope.RecordTime", m_recordTime);
    s.SetInt("Scope.EnaAdvancedRecording", m_enaAdvancedRecording);
    s.SetDouble("Scope.AdvancedRecordingSecs", m_advancedRecordingSecs);
    s.SetDouble("Scope.ScaleMinY", m_scaleMinY);
    s.SetDouble("Scope.ScaleMaxY", m_scaleMaxY);
    s.SetInt("Scope.LastActiveSettingsPage", m_lastActiveSettingsPage);
    m_traces.Save(s);
    m_sources.Save(s);
}

BOOL CScopeSampler::OpenDataFile(const char* path, CString* whyNot)
{
    {
        CSingleLock lock(&m_scopeLock, TRUE);
        // Opening a file is refused while recording, since the same m_recording object holds the
        // open file.
        if (m_scopeMode == kRecording)
            return FALSE;
    }
    // OpenForPlayback replaces m_settings with the file's settings, so this copy restores the
    // scope's own settings if the open or its checks fail.
    const CDIniFile kept = m_settings;
    if (!m_recording.OpenForPlayback(path, &m_settings)) {
        if (whyNot)
            *whyNot = m_recording.GetOpenError();
        return FALSE;
    }
    const CString fault = FindSettingsFault(m_settings);
    if (!fault.IsEmpty()) {
        m_recording.Close();
        m_settings = kept;
        if (whyNot)
            whyNot->Format("\"%s\" holds settings the scope cannot take: %s.", CRegularFile::ShowableName(path).GetString(),
                           fault.GetString());
        return FALSE;
    }
    ReadSettings();
    {
        CSingleLock lock(&m_scopeLock, TRUE);
        m_scopeMode = kPlayback;
        // Display clock state 0 makes StartDisplayClock restart playback from time 0.
        m_displayClockState = 0;
    }
    ClearPlot();
    return StartDisplayClock();
}

// Display clock states are 0 reset, 1 running and 2 paused. A running clock is left as it is, and
// the call returns FALSE only when no file is open.
BOOL CScopeSampler::StartDisplayClock()
{
    if (!m_recording.IsOpen())
        return FALSE;
    CSingleLock lock(&m_scopeLock, TRUE);
    if (m_displayClockState == 0) {
        m_displayClock.Restart(0.0);
        m_displayClockState = 1;
    } else if (m_displayClockState == 2) {
        m_displayClock.Resume();
        m_displayClockState = 1;
    }
    return TRUE;
}

void CScopeSampler::StopPlayback()
{
    {
        CSingleLock lock(&m_scopeLock, TRUE);
        // State 0 means nothing is playing, so there is nothing to close or reload.
        if (m_displayClockState == 0)
            return;
        m_displayClock.Pause();
        m_displayClockState = 0;
    }
    m_recording.Close();
    LoadCurrentSettings();  // a played-back file brought its own settings
}

// Reads points up to the display clock's time, plots those inside the window and drops older ones.
// For example, at 12 s with a window of 5, a point at 6 is dropped, one at 8 is plotted and one at
// 12 ends the pass.
bool CScopeSampler::DrawFromBuffer(double window, bool& plotted)
{
    plotted = false;
    const double now = m_displayClock.GetElapsedSeconds();
    for (;;) {
        int id = 0;
        double time = 0.0;
        double value = 0.0;
        const int result = m_recording.ReadNext(1, id, time, value);
        if (result == CDataPointBufferedFileArray::kReadPoint) {
            if (time >= now) {
                // The point not yet due is passed back to ReadNext with 0 before returning.
                m_recording.ReadNext(0, id, time, value);
                return false;
            }
            if (time >= now - window) {
                PlotSample(id, time, value);
                plotted = true;
            }
            continue;
        }
        // The file counts as ended only when no writer is adding to it and no seek is pending. Any
        // other read result returns false and is tried again on the next call.
        const bool ended = result == CDataPointBufferedFileArray::kReadEnd && !m_recording.IsWriting() &&
                           !m_recording.IsSeekPending();
        if (ended) {
            CSingleLock lock(&m_scopeLock, TRUE);
            m_displayClock.Pause();
            m_displayClockState = 2;
        }
        return ended;
    }
}

// The code in the error is compared with each source's command code, including the code that
// HandleResponse rewrote for a failing channel. Suspended sources are skipped by the next
// StartQueries.
void CScopeSampler::SuspendFailingSource(const CAmpResponseToGui& error)
{
    std::vector<int> ids;
    m_sources.Lock();
    for (CScopeSourceData* source : m_sources)
        if (source->AmpAddr == error.m_address && source->GetCommandCode() == error.m_code) {
            source->SuspendQuery = 1;
            ids.push_back(source->SourceID);
        }
    m_sources.Unlock();
    // The source list is unlocked before the trace lock is taken, so the two locks are never held
    // together here.
    CSingleLock lock(&m_traces.m_lock, TRUE);
    for (int i = 0; i < m_traces.GetSize(); ++i)
        for (int id : ids)
            if (m_traces[i].XSourceID == id || m_traces[i].YSourceID == id)
                m_traces[i].Enabled = 0;
}
