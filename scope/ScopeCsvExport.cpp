/*
 * Exports a closed recording to a CSV file with one row per sample time and one column per source.
 * The recording's 24-byte records are read in chunks of 10000, each chunk sorted by time and
 * written as a run into a temporary file. A heap then merges the runs, 256 records per run at a
 * time, feeding CsvRows, which starts a new row whenever the time changes. Progress is throttled
 * to one report per 500 ms: the sort counts as the first half and the merge as the second, and a
 * cancel stops either phase. Any failure or cancel aborts the CSV file and returns without rows.
 */
#include "ScopeCsvExport.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <queue>
#include <string>
#include <vector>

#include "DIniFile.h"
#include "DataPoint.h"
#include "DataPointBufferedFileArray.h"
#include "ScopeSourceDataList.h"
#include "platform/core/File.h"
#include "platform/core/RegularFile.h"

namespace {
constexpr size_t kChunkRecords = 10000;
constexpr size_t kMergeBlock = 256;

// Orders records by time, then by the low byte of the source id: at equal times, 0x105 sorts after
// 0x003 because 0x05 > 0x03.
bool Earlier(const CDataPoint& a, const CDataPoint& b)
{
    if (a.m_time != b.m_time)
        return a.m_time < b.m_time;
    return (a.m_sourceId & 0xFF) < (b.m_sourceId & 0xFF);
}

class ProgressClock {
public:
    ProgressClock(CScopeCsvProgress* progress, int64_t total) : m_progress(progress), m_total(total) {}
    // False once the user cancelled.
    bool Report(int64_t done)
    {
        // Without a receiver, the export never cancels.
        if (!m_progress)
            return true;
        const auto now = std::chrono::steady_clock::now();
        if (now - m_last < std::chrono::milliseconds(500))
            return true;
        m_last = now;
        // With 20000 records and done = 10000, percent is 50; an empty recording reports 100.
        const int percent = m_total > 0 ? static_cast<int>(done * 100 / m_total) : 100;
        return m_progress->OnCsvProgress(std::clamp(percent, 0, 100));
    }

private:
    CScopeCsvProgress* m_progress;
    int64_t m_total;
    std::chrono::steady_clock::time_point m_last{};  // the first report is at once
};

// One sorted run of the samples, read back a block at a time while merging.
struct Run {
    int64_t m_offset = 0;  // in records, within the run file
    int64_t m_left = 0;
    std::vector<CDataPoint> m_block;
    size_t m_next = 0;
};

// Loads the run's next block of up to kMergeBlock records and advances its offset; an exhausted
// run gets an empty block and still succeeds.
bool Refill(FILE* runs, Run& run)
{
    const size_t want = static_cast<size_t>(std::min<int64_t>(run.m_left, kMergeBlock));
    run.m_block.resize(want);
    run.m_next = 0;
    if (want == 0)
        return true;
    // Records sit at their record index times 24 bytes, because runs are written back to back from
    // offset 0.
    if (fseeko(runs, static_cast<off_t>(run.m_offset * 24), SEEK_SET) != 0 ||
        std::fread(run.m_block.data(), 24, want, runs) != want)
        return false;
    run.m_offset += static_cast<int64_t>(want);
    run.m_left -= static_cast<int64_t>(want);
    return true;
}

class CsvRows {
public:
    CsvRows(CFile& file, int columns) : m_file(file), m_values(static_cast<size_t>(columns), 0.0) {}

    // Values are not cleared between rows, so a column repeats its last value until its source has
    // a new sample, and shows 0 before its first one.
    void Add(const CDataPoint& point, int column)
    {
        if (!m_started) {
            m_rowTime = point.m_time;
            m_started = true;
        } else if (point.m_time != m_rowTime) {
            WriteRow();
            m_rowTime = point.m_time;
        }
        // A sample whose column is outside the header's range still sets the row time but fills no
        // cell.
        if (column >= 0 && column < static_cast<int>(m_values.size()))
            m_values[static_cast<size_t>(column)] = point.m_value;
    }
    void Finish()
    {
        if (m_started)
            WriteRow();
        Flush();
    }

private:
    void WriteRow()
    {
        char number[40];
        std::snprintf(number, sizeof number, "%.10g", m_rowTime);
        m_text += number;
        for (double value : m_values) {
            std::snprintf(number, sizeof number, ",%.10g", value);
            m_text += number;
        }
        m_text += '\n';
        // Output is buffered and written once it passes 1 MiB, or at Finish.
        if (m_text.size() > (1 << 20))
            Flush();
    }
    void Flush()
    {
        m_file.Write(m_text.data(), static_cast<UINT>(m_text.size()));
        m_text.clear();
    }

    CFile& m_file;
    std::vector<double> m_values;
    std::string m_text;
    double m_rowTime = 0.0;
    bool m_started = false;
};

// Sorts each chunk into a run file; the merge then orders records across chunks too.
int WriteRuns(FILE* data, FILE* runs, int64_t records, std::vector<Run>& runList, ProgressClock& clock)
{
    std::vector<CDataPoint> chunk(kChunkRecords);
    if (fseeko(data, CDataPointBufferedFileArray::kDataStart, SEEK_SET) != 0)
        return CScopeCsvExport::kFailed;
    int64_t done = 0;
    while (done < records) {
        const size_t want = static_cast<size_t>(std::min<int64_t>(records - done, kChunkRecords));
        if (std::fread(chunk.data(), 24, want, data) != want)
            return CScopeCsvExport::kFailed;
        std::stable_sort(chunk.begin(), chunk.begin() + static_cast<long>(want), Earlier);
        if (std::fwrite(chunk.data(), 24, want, runs) != want)
            return CScopeCsvExport::kFailed;
        // A run's offset equals the number of records before it, since each chunk is appended in
        // order.
        runList.push_back({done, static_cast<int64_t>(want), {}, 0});
        done += static_cast<int64_t>(want);
        // Sorting reports only half the count, leaving the merge the second half.
        if (!clock.Report(done / 2))
            return CScopeCsvExport::kCancelled;
    }
    return CScopeCsvExport::kDone;
}

int MergeRuns(FILE* runs, std::vector<Run>& runList, int64_t records, const CDataPointBufferedFileArray& data,
              CsvRows& rows, ProgressClock& clock)
{
    // priority_queue keeps the largest on top, so "later" ranking the later record higher puts the
    // earliest record on top.
    auto later = [&runList](size_t a, size_t b) {
        const CDataPoint& pa = runList[a].m_block[runList[a].m_next];
        const CDataPoint& pb = runList[b].m_block[runList[b].m_next];
        if (Earlier(pa, pb))
            return false;
        if (Earlier(pb, pa))
            return true;
        // At equal keys the lower-numbered run wins, and it holds earlier file records, so equal
        // samples keep their recorded order.
        return a > b;  // equal keys keep the file's order
    };
    std::priority_queue<size_t, std::vector<size_t>, decltype(later)> heap(later);
    for (size_t i = 0; i < runList.size(); ++i) {
        if (!Refill(runs, runList[i]))
            return CScopeCsvExport::kFailed;
        if (!runList[i].m_block.empty())
            heap.push(i);
    }
    int64_t done = 0;
    while (!heap.empty()) {
        const size_t i = heap.top();
        heap.pop();
        Run& run = runList[i];
        const CDataPoint& point = run.m_block[run.m_next++];
        int column = -1;
        data.GetSourceMap().Lookup(point.m_sourceId, column);
        // The row must take the point before Refill, since Refill resizes the block and
        // invalidates the reference.
        rows.Add(point, column);
        if (run.m_next == run.m_block.size() && !Refill(runs, run))
            return CScopeCsvExport::kFailed;
        if (run.m_next < run.m_block.size())
            heap.push(i);
        // Progress is checked every 4096 records, counted on top of the finished sort's half.
        if ((++done & 0xFFF) == 0 && !clock.Report(records / 2 + done / 2))
            return CScopeCsvExport::kCancelled;
    }
    return CScopeCsvExport::kDone;
}

CString StartTimeText(int64_t startTime)
{
    // The start time is taken as seconds since the epoch; if localtime_r fails, the text stays
    // empty.
    const std::time_t when = static_cast<std::time_t>(startTime);
    std::tm local{};
    char text[128] = "";
    if (localtime_r(&when, &local))
        std::strftime(text, sizeof text, "%c", &local);
    return text;
}
}  // namespace

CString CScopeCsvExport::ColumnHeader(const CDIniFile& settings, int sourceId)
{
    CScopeSourceDataList sources;
    sources.Load(settings);
    return ColumnHeader(sources, sourceId);
}

// A source missing from the list gets "Source N"; a units code above 0 adds the units name in
// parentheses.
CString CScopeCsvExport::ColumnHeader(CScopeSourceDataList& sources, int sourceId)
{
    const CScopeSourceData* source = sources.FindById(sourceId, 0);
    if (!source) {
        CString header;
        header.Format("Source %d", sourceId);
        return header;
    }
    const CString name = source->GetLabel(0, 1, 1, 0);
    if (source->UnitsCode <= 0)
        return name;
    CString header;
    header.Format("%s (%s)", name.GetString(), GetUnitsName(source->UnitsCode).GetString());
    return header;
}

int CScopeCsvExport::Export(const CDataPointBufferedFileArray& data, const CDIniFile& settings,
                            const char* csvPath, CScopeCsvProgress* progress, CString* whyNot)
{
    // Stores the reason when the caller asked for one, and yields kFailed.
    const auto fail = [whyNot](const CString& reason) {
        if (whyNot)
            *whyNot = reason;
        return kFailed;
    };
    if (!data.IsOpen() || data.IsWriting())
        return fail("no closed recording is open");
    const auto entries = data.GetSourceMap().GetEntries();
    std::vector<CString> headers(entries.size());
    CScopeSourceDataList sources;
    sources.Load(settings);
    // Each source's header goes to the column its map entry gives, so header order follows column
    // order, not id order.
    for (const auto& [id, column] : entries)
        headers[static_cast<size_t>(column)] = ColumnHeader(sources, id);

    CRegularFile::Refusal why;
    std::unique_ptr<FILE, int (*)(FILE*)> source(
        CRegularFile::OpenStream(data.GetFilePath(), CDataPointBufferedFileArray::kMaxPlaybackBytes, why), std::fclose);
    if (!source)
        return fail("the recording cannot be read: " + CRegularFile::Reason(why));
    // The run file is anonymous and closed by the unique_ptr on every return path.
    std::unique_ptr<FILE, int (*)(FILE*)> runs(std::tmpfile(), std::fclose);
    if (!runs)
        return fail(CString("no room to sort the samples: ") + CFileReplacement::ErrorText(errno));
    CFile csv;
    CFileException opened;
    if (!csv.Open(csvPath, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary, &opened))
        return fail(CFileReplacement::ErrorText(opened.m_lOsError));
    // The sample count spans from the data start to the trailer: a trailer at offset 244 gives
    // (244 - 4) / 24 = 10 records.
    const int64_t records = (data.GetTrailerOffset() - CDataPointBufferedFileArray::kDataStart) / 24;
    ProgressClock clock(progress, records);
    int result = kFailed;
    // This reason stands unless a CFileException supplies the OS error text.
    CString reason = "the recording or the sort's temporary file could not be read or written";
    try {
        CString head;
        head.Format("Recorded Scope Data - %s\nTime (secs)", StartTimeText(data.GetStartTime()).GetString());
        for (const CString& header : headers)
            head += "," + header;
        head += "\n";
        csv.Write(head.GetString(), static_cast<UINT>(head.GetLength()));
        std::vector<Run> runList;
        result = WriteRuns(source.get(), runs.get(), records, runList, clock);
        CsvRows rows(csv, static_cast<int>(headers.size()));
        if (result == kDone)
            result = MergeRuns(runs.get(), runList, records, data, rows, clock);
        // The CSV is finished and closed only on success.
        if (result == kDone) {
            rows.Finish();
            csv.Close();
        }
    } catch (const CFileException& e) {
        result = kFailed;
        reason = CFileReplacement::ErrorText(e.m_lOsError);
    } catch (const CException&) {
        result = kFailed;
    }
    // On failure or cancel, the CSV is abandoned without flushing the buffered rows.
    if (result != kDone)
        csv.Abort();
    // A cancel returns kCancelled and leaves whyNot untouched.
    return result == kFailed ? fail(reason) : result;
}
