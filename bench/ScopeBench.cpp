// The scope's recording buffer: samples a second it takes in, what a recorded
// sample costs on disk and in memory, and playback and CSV export speed.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "scope/DIniFile.h"
#include "scope/DataPointBufferedFileArray.h"
#include "comm/protocol/AmpCommand.h"
#include "distribution/DistMngrResponseReceiver.h"
#include "scope/ScopeCsvExport.h"
#include "scope/ScopeDriveServices.h"
#include "scope/ScopeSampler.h"

namespace {
// Makes one temporary folder on the first call and hands every later call the same path, because
// the static is set only once; main deletes the folder and everything in it after the runs.
std::string BenchFolder()
{
    static const std::string folder = [] {
        char pattern[] = "/tmp/kvscopebenchXXXXXX";
        return std::string(mkdtemp(pattern));
    }();
    return folder;
}

// Reads the process's resident set from /proc/self/statm and returns it in bytes, or 0 when the
// file cannot be read or parsed. For example, 2000 resident pages of 4096 bytes give 8 192 000.
long ResidentBytes()
{
    // The first field, total pages, is read only so that the second can be reached.
    long pages = 0;
    long resident = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * sysconf(_SC_PAGESIZE);
}

// Records `count` samples as the sampling thread would, retrying a point the full buffer refused.
int64_t RecordSamples(CDataPointBufferedFileArray& buffer, int64_t count, int64_t& refused)
{
    // The low three bits cycle the source id 0..7, and each point advances time by 0.125 ms, so
    // each source gets one sample per millisecond. A refused point is offered again until it is
    // taken, and every refusal is counted.
    for (int64_t i = 0; i < count; ++i) {
        while (!buffer.AddPoint(static_cast<int>(i & 7), i * 0.000125, static_cast<double>(i)))
            ++refused;
    }
    return count;
}

// 8 sources at 1 kHz each; bytes on disk and memory growth per recorded sample.
void BM_RecordSamples(benchmark::State& state)
{
    const int64_t count = state.range(0);
    // The refusals add up over all iterations, which is why their counter divides by iterations
    // times count. The disk and RAM figures keep only the last iteration's value.
    int64_t refused = 0;
    double diskPerSample = 0.0;
    double ramGrowth = 0.0;
    CDIniFile settings;
    settings.SetString("Scope.XLabel", "Time");
    for (auto _ : state) {
        CDataPointBufferedFileArray buffer;
        buffer.SetFolder(BenchFolder().c_str());
        buffer.OpenForRecording(&settings);
        // The snapshot is taken after the buffer is opened, so the growth covers only the
        // recording.
        const long before = ResidentBytes();
        RecordSamples(buffer, count, refused);
        buffer.Close();
        ramGrowth = static_cast<double>(ResidentBytes() - before);
        // The file is measured after Close and before it is deleted. For example, a 160 000
        // 000-byte file for 10 000 000 samples gives 16 bytes a sample.
        diskPerSample = static_cast<double>(std::filesystem::file_size(buffer.GetTempPath().str())) / count;
        buffer.DeleteTempFile();
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["disk_bytes_per_sample"] = diskPerSample;
    state.counters["ram_growth_bytes"] = ramGrowth;
    state.counters["refused_per_sample"] = static_cast<double>(refused) / (state.iterations() * count);
}
BENCHMARK(BM_RecordSamples)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlaybackRead(benchmark::State& state)
{
    // The recording is made and saved once, outside the timed loop; each iteration only plays it
    // back.
    const int64_t count = 2'000'000;
    int64_t refused = 0;
    CDataPointBufferedFileArray recorder;
    recorder.SetFolder(BenchFolder().c_str());
    recorder.OpenForRecording(nullptr);
    RecordSamples(recorder, count, refused);
    recorder.Close();
    const std::string path = BenchFolder() + "/play.qsd";
    recorder.SaveAs(path.c_str());
    for (auto _ : state) {
        CDataPointBufferedFileArray buffer;
        buffer.OpenForPlayback(path.c_str(), nullptr);
        int id;
        double time;
        double value;
        int64_t read = 0;
        for (;;) {
            // A kReadNotLoaded result is simply asked again, and any result other than it or a
            // point ends the pass, so the loop runs until playback yields something else.
            const int result = buffer.ReadNext(1, id, time, value);
            if (result == CDataPointBufferedFileArray::kReadPoint)
                ++read;
            else if (result != CDataPointBufferedFileArray::kReadNotLoaded)
                break;
        }
        benchmark::DoNotOptimize(read);
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_PlaybackRead)->Unit(benchmark::kMillisecond)->UseRealTime();

// Opening a file whose source map holds state.range(0) sources (one sample);
// wall time, so the file thread's start is in it. Twice the sources should cost twice the time.
void BM_OpenManySources(benchmark::State& state)
{
    const int32_t sources = static_cast<int32_t>(state.range(0));
    // The buffer is a 4-byte value, 24 zero bytes, two 4-byte values, 8 bytes per source and 16
    // zero bytes. With 100 000 sources that is 800 052 bytes.
    std::string bytes(4 + 24 + 4 + 4 + 8 * static_cast<size_t>(sources) + 16, '\0');
    auto put = [&bytes](size_t at, int32_t value) { std::memcpy(bytes.data() + at, &value, 4); };
    put(0, 28);
    put(32, sources);
    for (int32_t i = 0; i < sources; ++i) {
        // Each source gets the pair i*7+1 and i; for example, source 2 writes 15 at offset 52 and
        // 2 at offset 56.
        put(36 + 8 * static_cast<size_t>(i), i * 7 + 1);
        put(40 + 8 * static_cast<size_t>(i), i);
    }
    const std::string path = BenchFolder() + "/sources.qsd";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    for (auto _ : state) {
        CDataPointBufferedFileArray buffer;
        if (!buffer.OpenForPlayback(path.c_str(), nullptr))
            state.SkipWithError("the file did not open");
        buffer.Close();
    }
    state.SetItemsProcessed(state.iterations() * sources);
}
BENCHMARK(BM_OpenManySources)->Arg(100'000)->Arg(200'000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CsvExport(benchmark::State& state)
{
    const int64_t count = 1'000'000;
    int64_t refused = 0;
    CDataPointBufferedFileArray recorder;
    recorder.SetFolder(BenchFolder().c_str());
    recorder.OpenForRecording(nullptr);
    RecordSamples(recorder, count, refused);
    recorder.Close();
    const std::string path = BenchFolder() + "/csv.qsd";
    recorder.SaveAs(path.c_str());
    CDIniFile settings;
    // The file is opened for playback once, and every iteration exports the whole of it to the
    // same CSV path.
    CDataPointBufferedFileArray buffer;
    buffer.OpenForPlayback(path.c_str(), &settings);
    const std::string csv = BenchFolder() + "/out.csv";
    for (auto _ : state)
        CScopeCsvExport::Export(buffer, settings, csv.c_str(), nullptr);
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_CsvExport)->Unit(benchmark::kMillisecond)->UseRealTime();
// Stubbed drive services: every drive reports connected, every conversion parameter exists, id 6
// yields 21.0 and every other id 1.0, and messages are dropped.
class BenchServices : public CScopeDriveServices {
public:
    bool IsDriveConnected(int) override { return true; }
    bool GetConversionParameter(int, int id, double& value) override
    {
        value = id == 6 ? 21.0 : 1.0;
        return true;
    }
    void ShowMessage(const char*) override {}
    bool HasConversionParameter(int, int) override { return true; }
    CString GetFactorySettingsPath() override { return "kvfact.ini"; }
};

// The sampling thread fed directly: 8 sources on two drives, monitoring with
// the pre-trigger history on; the rate at which it empties the response list.
void BM_SamplingThread(benchmark::State& state)
{
    const int batch = 100'000;
    BenchServices services;
    CDistMngrResponseReceiver receiver;
    CScopeSampler sampler(receiver, services);
    const char* commands[] = {"SVC", "PSC", "SIC", "VEL"};
    // Two drives times four commands make the 8 sources.
    for (int drive = 1; drive <= 2; ++drive)
        for (const char* command : commands) {
            CScopeSourceData* source = sampler.m_sources.AddNew();
            source->AmpAddr = drive;
            source->Command = command;
            source->UnitsCode = 2;
            source->Enabled = 1;
        }
    sampler.m_enaAdvancedRecording = 1;
    // Queries, monitor mode and then the sampler are started in that order, after the sources
    // exist.
    sampler.StartQueries();
    sampler.StartMonitorMode();
    sampler.StartSampler();
    DWORD stamp = 0;
    for (auto _ : state) {
        for (int i = 0; i < batch; ++i) {
            CAmpResponseToGui response;
            // The address alternates 1, 2 and the command advances every two responses, so all 8
            // pairs repeat every 8 responses; for example, i = 5 gives drive 2 and "SIC".
            response.m_address = static_cast<BYTE>(1 + (i & 1));
            response.m_code = static_cast<WORD>(MnemonicToCode(commands[(i >> 1) & 3]));
            response.m_value = i;
            response.m_width = 4;
            response.m_timeStamp = stamp;
            response.m_timeStampValid = 1;
            // The stamp moves on once every 8 responses, so one round of all sources shares a time
            // stamp. Because 100 000 is a multiple of 8, rounds stay aligned across batches.
            stamp += (i & 7) == 7;
            receiver.OnResponse(response);
        }
        // The timed iteration waits, yielding, until the sampling thread has emptied the response
        // list, so the consumer's work is inside the measurement.
        while (receiver.GetResponseCount() > 0)
            std::this_thread::yield();
    }
    sampler.StopSampler();
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_SamplingThread)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // This runs after every benchmark, since all of them put their files in this one folder.
    std::filesystem::remove_all(BenchFolder());
    return 0;
}
