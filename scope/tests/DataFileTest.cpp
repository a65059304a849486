/*
 * Tests CDataPointBufferedFileArray, the file that holds a scope recording, together with its time
 * index and point queue. A recording is made with SetFolder, OpenForRecording, AddPoint and Close
 * into a buffer file named kTempName, which is then kept with SaveAs or removed with
 * DeleteTempFile. Playback opens a path with OpenForPlayback and drains it through ReadNext,
 * optionally after a SeekTime. The tests check the file's layout and size, settings round trips,
 * refusal of damaged or non-regular files without disturbing the file already open, replacement of
 * a save target, that a live buffer is left alone by sweeps and by other scopes, and that write
 * failures are reported.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>

#include "DataFileFixture.h"
#include "testing/FileSizeLimit.h"
#include "scope/DataPointQueue.h"
#include "scope/DataPointTimeIndex.h"
#include "platform/core/FileReplacement.h"

using namespace scopetest;

namespace {

// One string, one int and one double, so the settings round trip covers each kind of value.
CDIniFile SampleSettings()
{
    CDIniFile settings;
    settings.SetString("Scope.XLabel", "Time");
    settings.SetInt("Scope.PlotMode", 1);
    settings.SetDouble("Scope.SweepRange", 2.5);
    return settings;
}

// Exact equality on every field, stopping at the first point that differs and reporting its index.
void ExpectSamePoints(const std::vector<CDataPoint>& got, const std::vector<CDataPoint>& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        ASSERT_EQ(got[i].m_sourceId, want[i].m_sourceId) << i;
        ASSERT_EQ(got[i].m_time, want[i].m_time) << i;
        ASSERT_EQ(got[i].m_value, want[i].m_value) << i;
    }
}

TEST(ScopeDataFile, RecordingPlaysBackWithIndexSourcesAndSettings)
{
    TempDir dir;
    CDIniFile settings = SampleSettings();
    const auto points = MakeSamples(3000, 2, 0.002);  // 3 s of two sources
    const std::string path = dir.File("ScopeData.qsd");
    Record(dir, points, &settings, path);
    // Once the recording has been saved to its path, no buffer file may remain in the folder.
    EXPECT_FALSE(std::filesystem::exists(dir.File(CDataPointBufferedFileArray::kTempName)));

    CDIniFile loaded;
    // A key set before the open must be gone afterwards: the file's settings replace the store's
    // contents instead of merging into them.
    loaded.SetString("Stale", "1");
    CDataPointBufferedFileArray buffer;
    ASSERT_TRUE(buffer.OpenForPlayback(path.c_str(), &loaded));
    EXPECT_STREQ(loaded.SaveText(), settings.SaveText());
    ExpectSamePoints(PlayAll(buffer), points);

    double first = -1.0;
    double last = -1.0;
    ASSERT_TRUE(buffer.GetTimeSpan(first, last));
    EXPECT_EQ(first, 0.0);
    EXPECT_EQ(last, points.back().m_time);
    const auto items = buffer.GetTimeIndex().GetItems();
    ASSERT_EQ(items.size(), 2u);  // at 1 s and 2 s
    EXPECT_DOUBLE_EQ(items[0].m_time, 1.0);
    EXPECT_DOUBLE_EQ(items[1].m_time, 2.0);
    const auto sources = buffer.GetSourceMap().GetEntries();
    ASSERT_EQ(sources.size(), 2u);
    // Each pair is a source id and its column: source 1 in column 0, source 2 in column 1.
    EXPECT_EQ(sources[0], std::make_pair(1, 0));
    EXPECT_EQ(sources[1], std::make_pair(2, 1));
    // The start time is wall-clock seconds, so it must lie within a minute of now.
    EXPECT_LT(std::abs(buffer.GetStartTime() - static_cast<int64_t>(std::time(nullptr))), 60);
}

// One scope records again and again: each recording is as good as the first, whether the
// last was saved or dropped, and the file it leaves is exactly its own.
TEST(ScopeDataFile, RecordingsInARowEachPlayBackWhole)
{
    TempDir dir;
    CDataPointBufferedFileArray recorder;
    recorder.SetFolder(dir.path().c_str());
    const std::string temp = dir.File(CDataPointBufferedFileArray::kTempName);
    // Even rounds are played back straight from the buffer file and odd rounds from a SaveAs copy.
    // Each round is 100 points longer than the last, so playing back an earlier round's data would
    // fail the comparison.
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        const auto points = MakeSamples(600 + 100 * round, 2, 0.002);
        ASSERT_TRUE(recorder.OpenForRecording(nullptr));
        for (const CDataPoint& p : points)
            ASSERT_TRUE(WaitFor([&] { return recorder.AddPoint(p.m_sourceId, p.m_time, p.m_value) == 1; }));
        ASSERT_TRUE(recorder.Close());
        const bool save = round % 2 == 1;
        const std::string path = save ? dir.File("saved" + std::to_string(round) + ".qsd") : temp;
        if (save) {
            ASSERT_TRUE(recorder.SaveAs(path.c_str()));
        }
        CDataPointBufferedFileArray player;
        ASSERT_TRUE(player.OpenForPlayback(path.c_str(), nullptr));
        ExpectSamePoints(PlayAll(player), points);
    }
}

// Load File given a pipe, a device or a folder answers at once, saying what it refused.
TEST(ScopeDataFile, APipeADeviceOrAFolderIsRefusedAtOnceWithTheReason)
{
    TempDir dir;
    // A named pipe and a link to /dev/zero, where an open or read could block or never end.
    ASSERT_EQ(mkfifo(dir.File("pipe.qsd").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", dir.File("zero.qsd"));
    const struct {
        std::string path;
        const char* told;
    } cases[] = {
        {dir.File("pipe.qsd"), "pipe.qsd\" is not a file but a device, pipe or socket: it cannot be scope data."},
        {dir.File("zero.qsd"), "zero.qsd\" is not a file but a device, pipe or socket"},
        {dir.path(), "\" is a folder, not scope data."},
    };
    for (const auto& c : cases) {
        CDataPointBufferedFileArray buffer;
        EXPECT_FALSE(buffer.OpenForPlayback(c.path.c_str(), nullptr)) << c.path;
        // The message names the refused path, so only the text after the file name is matched.
        EXPECT_NE(buffer.GetOpenError().Find(c.told), -1) << buffer.GetOpenError().GetString();
    }
}

TEST(ScopeDataFile, LongRecordingCrossesEveryBufferAndBlock)
{
    TempDir dir;
    const auto points = MakeSamples(130000, 3, 0.001);
    const std::string path = dir.File("long.qsd");
    Record(dir, points, nullptr, path);
    // The size traced part by part: a 4-byte header and 130000 samples of 24 bytes. Next comes a
    // 4-byte index count with 16 bytes per item; 130000 points over 3 sources at 0.001 s a step
    // reach about 43.3 s, which gives 43 whole-second items. Then a 4-byte source count with 8
    // bytes for each of the 3 sources, and two closing 8-byte fields.
    EXPECT_EQ(std::filesystem::file_size(path), 4 + 130000 * 24 + 4 + 16 * 43 + 4 + 3 * 8 + 8 + 8);
    CDataPointBufferedFileArray buffer;
    ASSERT_TRUE(buffer.OpenForPlayback(path.c_str(), nullptr));
    ExpectSamePoints(PlayAll(buffer), points);
}

TEST(ScopeDataFile, FullWriteBufferDropsPointsUntilTheSwap)
{
    TempDir dir;
    CDataPointBufferedFileArray buffer;
    buffer.SetFolder(dir.path().c_str());
    ASSERT_TRUE(buffer.OpenForRecording(nullptr));
    // With the file thread held, nothing drains the write buffer, so the buffer fills.
    buffer.HoldFileThread(true);
    for (int i = 0; i < 60000; ++i)
        ASSERT_EQ(buffer.AddPoint(1, i * 0.001, i), 1);
    // 60000 points were accepted; the next one returns 0 and is dropped, not queued.
    EXPECT_EQ(buffer.AddPoint(1, 60.0, 0.0), 0);
    buffer.HoldFileThread(false);
    // Once the thread runs again, a point is accepted as soon as the swap frees room.
    ASSERT_TRUE(WaitFor([&] { return buffer.AddPoint(1, 60.0, 1.0) == 1; }));
    // GetBytesWritten counts sample records alone, 24 bytes each, here the 60000 points written
    // before the swap.
    EXPECT_TRUE(WaitFor([&] { return buffer.GetBytesWritten() == 60000 * 24; }));
    ASSERT_TRUE(buffer.Close());
    // AddPoint after Close also returns 0.
    EXPECT_EQ(buffer.AddPoint(1, 61.0, 0.0), 0);  // closed
}

namespace {

// Wake-ups of every thread of the process but the caller's: each ended sleep or wait is one.
long OtherThreadsWakeups()
{
    long total = 0;
    // The caller's own thread is skipped, so the sleep in the test itself is not counted.
    const std::string self = std::to_string(gettid());
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        if (task.path().filename() == self)
            continue;
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                total += std::stol(line.substr(line.find(':') + 1));
    }
    return total;
}

}  // namespace

// A recording open with nothing to write costs its file thread nothing; it still writes and
// ends at the close.
TEST(ScopeDataFile, AnOpenRecordingAtRestLeavesItsFileThreadAsleep)
{
    TempDir dir;
    CDataPointBufferedFileArray buffer;
    buffer.SetFolder(dir.path().c_str());
    ASSERT_TRUE(buffer.OpenForRecording(nullptr));
    ASSERT_EQ(buffer.AddPoint(1, 0.0, 1.0), 1);
    const long before = OtherThreadsWakeups();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // at rest, not waiting for a thread
    EXPECT_LT(OtherThreadsWakeups() - before, 5) << "a look every 10 ms would be 30";
    ASSERT_TRUE(buffer.Close());
    // The single 24-byte point is written by the Close.
    EXPECT_EQ(buffer.GetBytesWritten(), 24);
}

TEST(ScopeDataFile, ReadingWhileRecordingFollowsTheWriter)
{
    TempDir dir;
    CDataPointBufferedFileArray buffer;
    buffer.SetFolder(dir.path().c_str());
    ASSERT_TRUE(buffer.OpenForRecording(nullptr));
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(buffer.AddPoint(7, i * 0.01, i), 1);
    std::vector<double> values;
    // ReadNext returns kReadPoint while written points are ready. The loop drains what has arrived
    // and tries again until all 100 have been read, in order.
    ASSERT_TRUE(WaitFor([&] {
        int id;
        double time;
        double value;
        while (buffer.ReadNext(1, id, time, value) == CDataPointBufferedFileArray::kReadPoint)
            values.push_back(value);
        return values.size() == 100;
    }));
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(values[static_cast<size_t>(i)], i);
    EXPECT_TRUE(buffer.Close());
}

TEST(ScopeDataFile, SeeksStartAtTheIndexItemAtOrBeforeTheTime)
{
    TempDir dir;
    struct Case {
        double length;  // seconds of recording
        double seek;
        double firstTime;  // of the first point read after the seek
    };
    // An index item falls at each whole second. Trace: with 10 s of recording, a seek to 5.3
    // starts at the item at 5.0; a seek before the first item, or a negative one, starts at the
    // beginning; a seek past the end starts at the last item, 9.0. With 1.5 s there is only the
    // item at 1.0.
    const Case cases[] = {
        {10.0, 5.3, 5.0}, {10.0, 0.5, 0.0}, {10.0, -3.0, 0.0}, {10.0, 99.0, 9.0},
        {1.5, 1.2, 1.0},  {1.5, 0.3, 0.0},  {1.5, 1.0, 1.0},
    };
    for (const Case& c : cases) {
        // Points every 0.01 s: 1000 points for 10 s.
        const auto points = MakeSamples(static_cast<int>(c.length / 0.01), 1, 0.01);
        const std::string path = dir.File("seek.qsd");
        Record(dir, points, nullptr, path);
        CDataPointBufferedFileArray buffer;
        ASSERT_TRUE(buffer.OpenForPlayback(path.c_str(), nullptr));
        buffer.SeekTime(c.seek);
        const auto played = PlayAll(buffer);
        ASSERT_FALSE(played.empty()) << c.length << " " << c.seek;
        EXPECT_NEAR(played.front().m_time, c.firstTime, 1e-9) << c.length << " " << c.seek;
        EXPECT_EQ(played.back().m_time, points.back().m_time);
    }
}

TEST(ScopeDataFile, FindOffsetNeverDividesByAZeroSpan)
{
    struct Case {
        std::vector<CDataPointTimeIndexItem> items;
        double time;
        int64_t offset;
    };
    // Each item is given as time, offset and a third field. An offset of 0 is returned for an
    // empty index, for a time before the first item and for NaN. Otherwise the result is the
    // offset of the last item at or before the time, or of the first of several items sharing that
    // time: 3.5 among 3, 3, 3, 4 gives 100, and 1e300 gives the last item.
    const Case cases[] = {
        {{}, 3.0, 0},
        {{{1.0, 28, 0}}, 0.5, 0},
        {{{1.0, 28, 0}}, 1.0, 28},
        {{{1.0, 28, 0}}, 7.0, 28},
        // Items of the same time: a seek to that time starts at the first, wherever the guess lands.
        {{{2.0, 28, 0}, {2.0, 52, 0}}, 2.0, 28},
        {{{1.0, 28, 0}, {3.0, 52, 0}, {3.0, 76, 0}, {3.0, 100, 0}, {4.0, 124, 0}}, 3.0, 52},
        {{{0.0, 28, 0}, {3.0, 52, 0}, {3.0, 76, 0}, {3.0, 100, 0}, {9.0, 124, 0}}, 3.0, 52},
        {{{1.0, 28, 0}, {3.0, 52, 0}, {3.0, 76, 0}, {3.0, 100, 0}, {4.0, 124, 0}}, 3.5, 100},
        {{{2.0, 28, 0}, {2.0, 52, 0}}, 1.0, 0},
        {{{1.0, 28, 0}, {2.0, 52, 0}, {3.0, 76, 0}, {4.0, 100, 0}}, 3.5, 76},
        {{{1.0, 28, 0}, {2.0, 52, 0}, {3.0, 76, 0}, {4.0, 100, 0}}, 0.99, 0},
        {{{1.0, 28, 0}, {2.0, 52, 0}, {3.0, 76, 0}, {4.0, 100, 0}}, 1e300, 100},
        {{{1.0, 28, 0}, {2.0, 52, 0}}, std::nan(""), 0},
    };
    for (const Case& c : cases) {
        CDataPointTimeIndex index;
        index.SetItems(c.items);
        EXPECT_EQ(index.FindOffset(c.time), c.offset) << c.items.size() << " " << c.time;
    }
}

// A good file and the positions of its trailer's parts, to damage one at a time.
struct GoodFile {
    std::string bytes;
    size_t trailer = 0;
    size_t sourceCount = 0;
    size_t settingsEnd = 0;
};

// Records 600 points with settings and returns the bytes along with the positions of the trailer's
// parts.
GoodFile MakeGoodFile(const TempDir& dir)
{
    CDIniFile settings = SampleSettings();
    const std::string path = dir.File("good.qsd");
    Record(dir, MakeSamples(600, 2, 0.01), &settings, path);
    GoodFile file;
    file.bytes = ReadFile(path);
    // The first 4 bytes of a closed file hold the trailer's offset.
    file.trailer = static_cast<size_t>(GetInt32(file.bytes, 0));
    const int32_t items = GetInt32(file.bytes, file.trailer);
    // The source count follows the 4-byte index count and its 16-byte items.
    file.sourceCount = file.trailer + 4 + 16 * static_cast<size_t>(items);
    // The last 8 bytes hold the closing start time.
    file.settingsEnd = file.bytes.size() - 8;
    return file;
}

TEST(ScopeDataFile, DamagedFilesAreRefusedAndChangeNothing)
{
    TempDir dir;
    const GoodFile good = MakeGoodFile(dir);
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        std::function<void(std::string&)> damage;
    };
    // Offsets in use: a sample is 24 bytes from byte 4, with its time 8 bytes in and its value in
    // the last 8 bytes. So 4 + 24 * 3 + 8 is the fourth sample's time, and trailer - 8 is the last
    // sample's value. The first index item's time is at trailer + 4 and its offset at trailer +
    // 12. The first source entry's column is at sourceCount + 8.
    const Case cases[] = {
        {"empty", [](std::string& b) { b.clear(); }},
        {"three bytes", [](std::string& b) { b.resize(3); }},
        {"cut in the samples", [](std::string& b) { b.resize(100); }},
        {"cut in the trailer", [&](std::string& b) { b.resize(good.trailer + 10); }},
        {"last byte cut", [](std::string& b) { b.pop_back(); }},
        {"not closed", [](std::string& b) { PutInt32(b, 0, 0); }},
        {"trailer past the end", [&](std::string& b) { PutInt32(b, 0, static_cast<int32_t>(b.size() + 240)); }},
        {"trailer negative", [](std::string& b) { PutInt32(b, 0, -24); }},
        {"trailer off a record", [&](std::string& b) { PutInt32(b, 0, static_cast<int32_t>(good.trailer - 1)); }},
        {"no samples", [](std::string& b) { PutInt32(b, 0, 4); }},
        {"index count beyond the file", [&](std::string& b) { PutInt32(b, good.trailer, 1000000); }},
        {"index count negative", [&](std::string& b) { PutInt32(b, good.trailer, -1); }},
        {"source count beyond the file", [&](std::string& b) { PutInt32(b, good.sourceCount, 1 << 30); }},
        {"source column out of range", [&](std::string& b) { PutInt32(b, good.sourceCount + 8, 5); }},
        {"sample time not finite", [](std::string& b) { PutDouble(b, 4 + 24 * 3 + 8, nan); }},
        {"sample value not finite", [&](std::string& b) { PutDouble(b, good.trailer - 8, inf); }},
        {"index time not finite", [&](std::string& b) { PutDouble(b, good.trailer + 4, nan); }},
        {"index offset past the samples", [&](std::string& b) { PutInt32(b, good.trailer + 12, 1 << 28); }},
        {"closing start time differs", [&](std::string& b) { b[good.settingsEnd] ^= 1; }},
    };
    // Each case damages a fresh copy of the good bytes, so only one fault is present at a time.
    for (const Case& c : cases) {
        std::string bytes = good.bytes;
        c.damage(bytes);
        WriteFile(dir.File("bad.qsd"), bytes);

        CDataPointBufferedFileArray buffer;
        // The good file is opened first: a refused open must leave that file open, readable and
        // still the current path.
        ASSERT_TRUE(buffer.OpenForPlayback(dir.File("good.qsd").c_str(), nullptr));
        CDIniFile settings;
        settings.SetString("Keep", "1");
        EXPECT_FALSE(buffer.OpenForPlayback(dir.File("bad.qsd").c_str(), &settings)) << c.name;
        EXPECT_STREQ(settings.SaveText(), "Keep=1\n") << c.name;
        // The file that was open stays open and readable.
        EXPECT_STREQ(buffer.GetFilePath(), dir.File("good.qsd").c_str()) << c.name;
        EXPECT_EQ(PlayAll(buffer).size(), 600u) << c.name;
    }
}

TEST(ScopeDataFile, SaveAsReplacesTheTargetOrKeepsEverything)
{
    TempDir dir;
    CDataPointBufferedFileArray buffer;
    buffer.SetFolder(dir.path().c_str());
    ASSERT_TRUE(buffer.OpenForRecording(nullptr));
    buffer.AddPoint(1, 0.0, 1.0);
    ASSERT_TRUE(buffer.Close());
    const std::string temp = dir.File(CDataPointBufferedFileArray::kTempName);
    const std::string recorded = ReadFile(temp);

    // A save to a folder that does not exist fails and leaves the buffer file unchanged.
    EXPECT_FALSE(buffer.SaveAs(dir.File("missing/ScopeData.qsd").c_str()));
    EXPECT_EQ(ReadFile(temp), recorded);

    WriteFile(dir.File("old.qsd"), "old");
    // Mode 0600 on the target, which the replacement must keep.
    std::filesystem::permissions(dir.File("old.qsd"), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    ASSERT_TRUE(buffer.SaveAs(dir.File("old.qsd").c_str()));
    EXPECT_EQ(ReadFile(dir.File("old.qsd")), recorded);
    EXPECT_EQ(std::filesystem::status(dir.File("old.qsd")).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write) << "the old file's mode";
    // A successful save moves the recording away, so the buffer file is gone and a second SaveAs
    // has nothing to save.
    EXPECT_FALSE(std::filesystem::exists(temp));
    EXPECT_FALSE(buffer.SaveAs(dir.File("again.qsd").c_str()));  // nothing left to save
}

TEST(ScopeDataFile, SaveAsThroughALinkWritesTheFileItNames)
{
    TempDir dir;
    // One link names a file there is, one a file still to be made.
    const struct {
        const char* name;
        bool targetExists;
    } cases[] = {{"present", true}, {"absent", false}};
    for (const auto& c : cases) {
        const std::string target = dir.File(std::string(c.name) + ".qsd");
        const std::string link = dir.File(std::string(c.name) + "-link.qsd");
        if (c.targetExists)
            WriteFile(target, "old");
        // The link is made before the recording, in both cases, the existing target and the absent
        // one.
        std::filesystem::create_symlink(target, link);
        CDataPointBufferedFileArray buffer;
        buffer.SetFolder(dir.path().c_str());
        ASSERT_TRUE(buffer.OpenForRecording(nullptr)) << c.name;
        buffer.AddPoint(1, 0.0, 1.0);
        ASSERT_TRUE(buffer.Close()) << c.name;
        const std::string recorded = ReadFile(dir.File(CDataPointBufferedFileArray::kTempName));
        ASSERT_TRUE(buffer.SaveAs(link.c_str())) << c.name;
        // The link itself survives, and the recording lands in the file it names.
        EXPECT_TRUE(std::filesystem::is_symlink(link)) << c.name;
        EXPECT_EQ(ReadFile(target), recorded) << c.name;
    }
}

TEST(ScopeDataFile, DeleteTempFileRemovesTheUnsavedRecording)
{
    TempDir dir;
    CDataPointBufferedFileArray buffer;
    buffer.SetFolder(dir.path().c_str());
    ASSERT_TRUE(buffer.OpenForRecording(nullptr));
    buffer.AddPoint(1, 0.0, 1.0);
    // Deleting the buffer file also closes the recording; a second call finds nothing to delete
    // and returns false.
    EXPECT_TRUE(buffer.DeleteTempFile());
    EXPECT_FALSE(buffer.IsOpen());
    EXPECT_FALSE(std::filesystem::exists(dir.File(CDataPointBufferedFileArray::kTempName)));
    EXPECT_FALSE(buffer.DeleteTempFile());
}

// Another program's start sweeps the data folder of what dead writers left: a recording not yet
// saved stays while its scope lives, and no other scope records over it, saves it or deletes it.
TEST(ScopeDataFile, ARecordingBufferIsLeftAloneWhileItsScopeLives)
{
    TempDir dir;
    const std::string path = dir.File(CDataPointBufferedFileArray::kTempName);
    const auto sweep = [&] {
        // Backdates the buffer file by 60 s so it looks old enough to sweep, then sweeps only
        // names that IsBufferName accepts.
        const timeval past[2] = {{std::time(nullptr) - 60, 0}, {std::time(nullptr) - 60, 0}};
        ASSERT_EQ(0, utimes(path.c_str(), past));
        CFileReplacement::RemoveStaleFiles(dir.path().c_str(), CDataPointBufferedFileArray::IsBufferName);
    };
    auto live = std::make_unique<CDataPointBufferedFileArray>();
    live->SetFolder(dir.path().c_str());
    ASSERT_TRUE(live->OpenForRecording(nullptr));
    for (int i = 0; i < 10; ++i)
        live->AddPoint(1, i * 0.01, i);
    ASSERT_TRUE(live->Close());
    const std::string recorded = dir.Read(CDataPointBufferedFileArray::kTempName);
    sweep();
    EXPECT_EQ(dir.Read(CDataPointBufferedFileArray::kTempName), recorded);

    CDataPointBufferedFileArray other;
    other.SetFolder(dir.path().c_str());
    // While the live scope holds the buffer, a second instance cannot record to it, save it or
    // delete it.
    EXPECT_FALSE(other.OpenForRecording(nullptr));
    EXPECT_FALSE(other.SaveAs(dir.File("theirs.qsd").c_str()));
    EXPECT_FALSE(other.DeleteTempFile());
    EXPECT_EQ(dir.Read(CDataPointBufferedFileArray::kTempName), recorded);

    // Removed from outside while held, the next recording goes to the name again, for its save.
    std::filesystem::remove(path);
    // The live instance still holds the name, so it records into a new file under that name.
    ASSERT_TRUE(live->OpenForRecording(nullptr));
    live->AddPoint(1, 0.0, 1);
    ASSERT_TRUE(live->Close());
    EXPECT_TRUE(std::filesystem::exists(path));

    live.reset();  // as the system lets go of a killed program's lock
    sweep();
    // With the holder gone, the sweep removes the file and the name is free for the other
    // instance.
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(other.OpenForRecording(nullptr));
}

TEST(ScopeDataFile, AFailedWriteIsReportedNeverSuccess)
{
    TempDir dir;
    CDataPointBufferedFileArray buffer;
    buffer.SetFolder(dir.path().c_str());
    CDIniFile settings = SampleSettings();
    // The file size limit is zero while full is in scope, so the recording's writes cannot succeed
    // and Close must return false.
    const FileSizeLimit full(0);
    ASSERT_TRUE(buffer.OpenForRecording(&settings));
    for (int i = 0; i < 1000; ++i)
        buffer.AddPoint(1, i * 0.01, i);
    EXPECT_FALSE(buffer.Close());
}

// In a folder others can write to, a link planted at the recording's file name: the
// recording goes to a file of its own, and the file the link named keeps its text.
TEST(ScopeDataFile, ARecordingNeverWritesThroughALinkAtItsFileName)
{
    TempDir dir;
    WriteFile(dir.File("mine.txt"), "the user's own file\n");
    const std::string temp = dir.File(CDataPointBufferedFileArray::kTempName);
    std::filesystem::create_symlink(dir.File("mine.txt"), temp);
    CDataPointBufferedFileArray buffer;
    buffer.SetFolder(dir.path().c_str());
    ASSERT_TRUE(buffer.OpenForRecording(nullptr));
    buffer.AddPoint(1, 0.0, 1.0);
    ASSERT_TRUE(buffer.Close());
    EXPECT_EQ(ReadFile(dir.File("mine.txt")), "the user's own file\n");
    // symlink_status does not follow links: the buffer name is now a regular file, not the planted
    // link.
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(temp)));
    ASSERT_TRUE(buffer.SaveAs(dir.File("ScopeData.qsd").c_str()));
    ASSERT_TRUE(buffer.OpenForPlayback(dir.File("ScopeData.qsd").c_str(), nullptr));
    EXPECT_EQ(PlayAll(buffer).size(), 1u);
}

TEST(ScopeDataFile, MissingFolderOrFileOpensNothing)
{
    TempDir dir;
    CDataPointBufferedFileArray buffer;
    buffer.SetFolder(dir.File("missing").c_str());
    // A recording cannot open in a folder that does not exist.
    EXPECT_FALSE(buffer.OpenForRecording(nullptr));
    EXPECT_FALSE(buffer.OpenForPlayback(dir.File("none.qsd").c_str(), nullptr));
    EXPECT_FALSE(buffer.IsOpen());
    int id;
    double time;
    double value;
    // With nothing open, ReadNext returns kReadNone.
    EXPECT_EQ(buffer.ReadNext(1, id, time, value), CDataPointBufferedFileArray::kReadNone);
}

TEST(ScopeDataPointQueue, KeepsTheNewestSpanOfHistory)
{
    CDataPointQueue queue;
    for (int i = 0; i <= 100; ++i)
        queue.Append({1, 0, i * 0.1, static_cast<double>(i)});
    // 101 points from 0.0 to 10.0 s; trimming keeps the last 2 s, so the oldest kept point is at
    // 8.0.
    queue.TrimOlderThan(2.0);
    std::vector<CDataPoint> points;
    const double span = queue.Snapshot(points);
    EXPECT_NEAR(span, 2.0, 1e-9);
    ASSERT_FALSE(points.empty());
    EXPECT_NEAR(points.front().m_time, 8.0, 1e-9);
    EXPECT_NEAR(queue.GetOldestTime(), 8.0, 1e-9);
    queue.Clear();
    // An empty queue has a span of 0 and leaves the snapshot empty.
    EXPECT_EQ(queue.Snapshot(points), 0.0);
    EXPECT_TRUE(points.empty());
}
}  // namespace

namespace {
TEST(ScopeDataFile, FuzzSeedsAreGoodFiles)
{
    const std::string corpus = KV_SCOPE_CORPUS;
    CDIniFile settings;
    CDataPointBufferedFileArray buffer;
    // Both seeds are opened into the same settings store.
    ASSERT_TRUE(buffer.OpenForPlayback((corpus + "two_sources").c_str(), &settings));
    EXPECT_EQ(PlayAll(buffer).size(), 60u);
    CString label;
    EXPECT_TRUE(settings.GetString("Scope.XLabel", label));
    ASSERT_TRUE(buffer.OpenForPlayback((corpus + "one_point").c_str(), &settings));
    EXPECT_EQ(PlayAll(buffer).size(), 1u);
    // one_point carries no settings, and opening it replaces the earlier file's settings, so the
    // store ends empty.
    EXPECT_EQ(settings.GetCount(), 0);
}

// Damaged files the fuzzer kept: each is refused, and none makes the checks
// themselves overflow (an index entry at the largest offset a file can name).
TEST(ScopeDataFile, DamagedFuzzSeedsAreRefused)
{
    const std::string corpus = KV_SCOPE_CORPUS;
    // Each damaged seed must be refused without any crash.
    for (const char* name : {"source_map_count_past_file", "index_offset_at_int_max"}) {
        CDIniFile settings;
        CDataPointBufferedFileArray buffer;
        EXPECT_FALSE(buffer.OpenForPlayback((corpus + name).c_str(), &settings)) << name;
    }
}
}  // namespace

namespace {
TEST(ScopeDataFile, SaveAsCrossesFileSystemsInOneStep)
{
    std::error_code error;
    // /dev/shm is used as a second file system; the test is skipped when it is missing or cannot
    // be written.
    if (!std::filesystem::is_directory("/dev/shm", error) || ::access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "no second file system to save to";
    TempDir dir;
    char pattern[] = "/dev/shm/kvscopetestXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string other = pattern;
    const std::string target = other + "/ScopeData.qsd";
    WriteFile(target, "old");

    CDataPointBufferedFileArray buffer;
    buffer.SetFolder(dir.path().c_str());
    ASSERT_TRUE(buffer.OpenForRecording(nullptr));
    buffer.AddPoint(1, 0.0, 1.0);
    ASSERT_TRUE(buffer.Close());
    const std::string recorded = ReadFile(dir.File(CDataPointBufferedFileArray::kTempName));
    EXPECT_TRUE(buffer.SaveAs(target.c_str()));
    EXPECT_EQ(ReadFile(target), recorded);
    EXPECT_FALSE(std::filesystem::exists(dir.File(CDataPointBufferedFileArray::kTempName)));
    // Counts every entry in the target folder, whatever its name.
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(other)) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 1u);  // no copy left beside the target
    std::filesystem::remove_all(other, error);
}
}  // namespace

namespace {
// A closed file of one sample whose source map holds `ids` in columns 0, 1, ...
std::string FileWithSources(const std::vector<int32_t>& ids)
{
    // Layout traced: the trailer offset (4 bytes), one 24-byte sample, the index count (zero), the
    // source count, 8 bytes per id and column, then two 8-byte closing fields left at zero.
    std::string bytes(4 + 24 + 4 + 4 + 8 * ids.size() + 8 + 8, '\0');
    scopetest::PutInt32(bytes, 0, 28);
    // The one sample belongs to the first id, so that id is in the map.
    scopetest::PutInt32(bytes, 4, ids.empty() ? 0 : ids[0]);
    scopetest::PutDouble(bytes, 12, 0.5);
    // The trailer starts at 28 with an index count of 0, which puts the source count at 32.
    scopetest::PutInt32(bytes, 32, static_cast<int32_t>(ids.size()));
    for (size_t i = 0; i < ids.size(); ++i) {
        scopetest::PutInt32(bytes, 36 + 8 * i, ids[i]);
        scopetest::PutInt32(bytes, 40 + 8 * i, static_cast<int32_t>(i));
    }
    return bytes;
}
}  // namespace

TEST(ScopeDataFile, AManySourcedMapOpensAndARepeatedIdAmongThemIsRefused)
{
    TempDir dir;
    std::vector<int32_t> ids(200000);
    // Ids 1, 8, 15, ... are all distinct.
    for (size_t i = 0; i < ids.size(); ++i)
        ids[i] = static_cast<int32_t>(i * 7 + 1);
    scopetest::WriteFile(dir.File("many.qsd"), FileWithSources(ids));
    CDataPointBufferedFileArray buffer;
    ASSERT_TRUE(buffer.OpenForPlayback(dir.File("many.qsd").c_str(), nullptr));
    EXPECT_EQ(buffer.GetSourceMap().GetCount(), 200000);
    buffer.Close();
    // The last id now repeats the middle one, which must make the whole file be refused.
    ids.back() = ids[ids.size() / 2];
    scopetest::WriteFile(dir.File("repeated.qsd"), FileWithSources(ids));
    EXPECT_FALSE(buffer.OpenForPlayback(dir.File("repeated.qsd").c_str(), nullptr));
}
