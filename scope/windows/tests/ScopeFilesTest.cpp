// The oscilloscope's files as a user meets them: damaged settings or data files
// are refused at once and the scope goes on, an export says what became of it
// and can be cancelled, and a recording whose save failed is offered again.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "ScopeWindowFixture.h"
#include "platform/core/Archive.h"
#include "platform/core/File.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/UserInput.h"
#include "resources/ids/QvxScopeIds.h"
#include "scope/DataPointBufferedFileArray.h"
#include "testing/FaultyDemoPort.h"

namespace {

// Values no scope could hold, each alone in an otherwise good file.
const struct {
    const char* key;
    const char* value;
} kDamage[] = {
    {"Scope.SourceCount", "2000000000"},
    {"Scope.SourceCount", "5"},  // one source held
    {"Scope.ScaleMinY", "nan"},
    {"Scope.TraceTailPoints", "2000000000"},
};

std::string SettingsText(const char* key, const char* value)
{
    // One good source and a Y label of "Damaged", so a test can see whether anything of a refused
    // file was taken; the damaging line comes last.
    return std::string("Scope.YLabel=Damaged\nScope.Source1.Command=SVC\nScope.Source1.SourceID=1\n") + key + "=" +
           value + "\n";
}

class ScopeFilesTest : public ScopeWindowTest {
protected:
    // A closed data file of two sources with `settings` in its trailer.
    void WriteDataFile(const std::string& path, CDIniFile& settings)
    {
        // The recording buffer is made under "rec" in the test home, and the closed result is then
        // saved to `path`.
        std::filesystem::create_directories(m_engine.m_home.File("rec"));
        CDataPointBufferedFileArray buffer;
        buffer.SetFolder((m_engine.m_home.File("rec") + "/").c_str());
        ASSERT_TRUE(buffer.OpenForRecording(&settings));
        // 4000 points alternate between sources 1 and 2, each source getting 2000 samples 1 ms
        // apart; for example i = 5 adds to source 2 at time 0.002 with value 5.
        for (int i = 0; i < 4000; ++i)
            ASSERT_EQ(buffer.AddPoint(1 + i % 2, (i / 2) * 0.001, i), 1);
        ASSERT_TRUE(buffer.Close());
        ASSERT_TRUE(buffer.SaveAs(path.c_str()));
    }
    std::vector<CString> LoadFile(const std::string& path)
    {
        // Empties the message log first, so the returned boxes are only those this load raised.
        AfxTakeScriptedMessageLog();
        // The scripted file dialog answer must be queued before the click that opens the dialog.
        kvtest::QueueFileDialogAnswer(path.c_str());
        kvtest::Click(m_scope.GetDlgItem(IDC_SCOPE_LOAD_FILE));
        return AfxTakeScriptedMessageLog();
    }
    std::vector<CString> ChooseSettingsItem(UINT id, const std::string& path)
    {
        AfxTakeScriptedMessageLog();
        kvtest::QueueFileDialogAnswer(path.c_str());
        // EXPECT rather than ASSERT, since gtest's ASSERT macros can only be used in functions
        // returning void.
        EXPECT_TRUE(kvtest::ChooseDropDownItem(m_scope.GetSettingsSplit(), id));
        return AfxTakeScriptedMessageLog();
    }
    // Recording on the demo drive, with samples written to its buffer.
    void StartRecording()
    {
        EnableDrive1();
        Assign(0, 1, "SVC");
        ASSERT_EQ(m_scope.ShowScope(TRUE, ""), 1);
        kvtest::Click(m_scope.GetDlgItem(IDC_SCOPE_RECORD));
        // First the mode must switch, then the buffer must hold written bytes, so callers start
        // with a recording that has data.
        ASSERT_TRUE(AfxPumpMessagesUntil([&] { return Mode() == CScopeSampler::kRecording; }, 5000));
        ASSERT_TRUE(AfxPumpMessagesUntil([&] { return m_scope.m_recording.GetBytesWritten() > 0; }, 10000));
    }
    std::vector<CString> Export(const std::string& path)
    {
        AfxTakeScriptedMessageLog();
        kvtest::QueueFileDialogAnswer(path.c_str());
        kvtest::Click(m_scope.GetDlgItem(IDC_SCOPE_EXPORT_CSV));
        return AfxTakeScriptedMessageLog();
    }
};

TEST_F(ScopeFilesTest, ADamagedSettingsFileIsSetAsideAndTheScopeOpensWithoutIt)
{
    const std::string path = m_engine.m_home.File(CScopeSampler::kDefaultSettingsName);
    // Each damaging value is tried alone, starting from a freshly written settings file.
    for (const auto& damage : kDamage) {
        SCOPED_TRACE(std::string(damage.key) + "=" + damage.value);
        m_engine.m_home.Write(CScopeSampler::kDefaultSettingsName, SettingsText(damage.key, damage.value));
        AfxTakeScriptedMessageLog();
        ASSERT_EQ(m_scope.ShowScope(TRUE, ""), 1);
        const std::vector<CString> boxes = AfxTakeScriptedMessageLog();
        // Exactly one box, naming the damage and the key that caused it.
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].Find("is damaged"), -1) << boxes[0];
        EXPECT_NE(boxes[0].Find(damage.key), -1) << boxes[0];
        EXPECT_NE(m_scope.m_yLabel, "Damaged") << "nothing of the refused file is taken";
        // The refused file is set aside under the same name with ".damaged" added.
        EXPECT_TRUE(std::filesystem::exists(path + ".damaged"));
        EXPECT_TRUE(AfxPumpMessagesUntil([&] { return Mode() == CScopeSampler::kMonitoring; }, 5000));
        // The next opening meets no damaged file.
        m_scope.ShowScope(FALSE, nullptr);
        ASSERT_EQ(m_scope.ShowScope(TRUE, ""), 1);
        // Because the file was moved away, a second opening finds no damaged file and shows no
        // box.
        EXPECT_TRUE(AfxTakeScriptedMessageLog().empty());
        m_scope.ShowScope(FALSE, nullptr);
        std::filesystem::remove(path);
    }
}

// A pipe, a device or a folder at the settings file's name is refused at once as a damaged file
// is: set aside, told, and the scope opens with the settings it has.
TEST_F(ScopeFilesTest, APipeOrADeviceAtTheSettingsFileIsToldAndSetAside)
{
    const std::string path = m_engine.m_home.File(CScopeSampler::kDefaultSettingsName);
    const std::pair<const char*, std::function<void()>> places[] = {
        {"pipe", [&] { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }},
        {"endless device", [&] { std::filesystem::create_symlink("/dev/zero", path); }},
        {"folder", [&] { std::filesystem::create_directory(path); }},
    };
    for (const auto& [name, make] : places) {
        SCOPED_TRACE(name);
        // Whatever an earlier case set aside is removed first, so the check below sees this case's
        // own; a folder needs remove_all.
        std::filesystem::remove_all(path + ".damaged");
        make();
        AfxTakeScriptedMessageLog();
        ASSERT_EQ(m_scope.ShowScope(TRUE, ""), 1);
        const std::vector<CString> boxes = AfxTakeScriptedMessageLog();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].Find(CString("The scope settings file \"") + path.c_str() + "\" is damaged: it "), -1)
            << boxes[0];
        // symlink_status checks the entry itself, so the set-aside link counts as it is without
        // being followed.
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(path + ".damaged")));
        EXPECT_TRUE(AfxPumpMessagesUntil([&] { return Mode() == CScopeSampler::kMonitoring; }, 5000));
        m_scope.ShowScope(FALSE, nullptr);
        // remove_all clears whatever kind of entry this case left at the settings name.
        std::filesystem::remove_all(path);
    }
}

// A settings file cut short is refused whole and set aside wherever the cut lies: the lines it
// lost may have been the user's, also where what is left reads as the program's own.
TEST_F(ScopeFilesTest, ASettingsFileCutShortIsSetAsideWhereverTheCutLies)
{
    const std::string path = m_engine.m_home.File(CScopeSampler::kDefaultSettingsName);
    const std::string whole = "Scope.XLabel=Time\nScope.PlotMode=1\nScope.YLabel=Mine\nScope.SweepRange=10\n";
    const struct {
        const char* name;
        size_t length;
    } cuts[] = {
        {"before the user's line", whole.find("PlotMode")},
        {"after the user's line", whole.find("Range")},
    };
    for (const auto& cut : cuts) {
        SCOPED_TRACE(cut.name);
        m_engine.m_home.Write(CScopeSampler::kDefaultSettingsName, whole.substr(0, cut.length));
        AfxTakeScriptedMessageLog();
        ASSERT_EQ(m_scope.ShowScope(TRUE, ""), 1);
        EXPECT_EQ(AfxTakeScriptedMessageLog(),
                  std::vector<CString>{CString("MSGBOX:The scope settings file \"") + path.c_str() +
                                       "\" is damaged: it ends inside a line (the file is cut short).\n\nIt was set "
                                       "aside as \"" + path.c_str() + ".damaged\"; the oscilloscope goes on with the "
                                       "settings it has."});
        EXPECT_NE(m_scope.m_yLabel, "Mine");
        // The set-aside file holds exactly the cut text, unchanged.
        EXPECT_EQ(m_engine.m_home.Read(std::string(CScopeSampler::kDefaultSettingsName) + ".damaged"),
                  whole.substr(0, cut.length));
        m_scope.ShowScope(FALSE, nullptr);
    }
}

// Settings ▾ > Load Settings… of what is no settings file: each is refused naming the file and
// why, the scope keeps the settings it has, and the next Save Settings… offers the last file that
// did load rather than the refused one.
TEST_F(ScopeFilesTest, LoadSettingsOfWhatIsNoSettingsFileSaysWhichAndWhy)
{
    Assign(0, 1, "SVC");
    ASSERT_EQ(m_scope.ShowScope(TRUE, ""), 1);
    const std::string good = m_engine.m_home.File("good.dat");
    m_scope.m_yLabel = "Kept";
    // Saving the good file raises one box and loading it raises none, so good.dat is the last file
    // that loaded.
    ASSERT_EQ(ChooseSettingsItem(ID_SCOPE_SAVE_SETTINGS, good).size(), 1u);
    ASSERT_TRUE(ChooseSettingsItem(ID_SCOPE_LOAD_SETTINGS, good).empty());

    const auto file = [&](const char* name) { return m_engine.m_home.File(name); };
    // 64 KiB filled from a fixed arithmetic pattern, so the content is the same on every run.
    std::string binary(65536, '\0');
    for (size_t i = 0; i < binary.size(); ++i)
        binary[i] = static_cast<char>((i * 2654435761u) >> 13);
    const struct {
        const char* name;
        std::function<void()> make;
        const char* reason;
    } cases[] = {
        {"cut.dat", [&] { m_engine.m_home.Write("cut.dat", "Scope.YLabel=Cut\nScope.Plot"); },
         "it ends inside a line (the file is cut short)"},
        {"empty.dat", [&] { m_engine.m_home.Write("empty.dat", ""); }, "it holds no settings"},
        {"binary.dat", [&] { m_engine.m_home.Write("binary.dat", binary); }, "it holds binary data, not settings"},
        {"huge.dat", [&] { std::filesystem::resize_file((m_engine.m_home.Write("huge.dat", ""), file("huge.dat")), 200u << 20); },
         "it is larger than such a file can be (16384 KiB)"},
        {"pipe.dat", [&] { ASSERT_EQ(mkfifo(file("pipe.dat").c_str(), 0600), 0); },
         "it is not a file but a device, pipe or socket"},
        {"zero.dat", [&] { std::filesystem::create_symlink("/dev/zero", file("zero.dat")); },
         "it is not a file but a device, pipe or socket"},
        {"folder.dat", [&] { std::filesystem::create_directory(file("folder.dat")); }, "it is a folder"},
        {"loop.dat", [&] {
             // Two links pointing at each other, so opening either fails with the system's text
             // for too many symbolic links.
             std::filesystem::create_symlink(file("loop2.dat"), file("loop.dat"));
             std::filesystem::create_symlink(file("loop.dat"), file("loop2.dat"));
         }, "it cannot be opened (Too many levels of symbolic links)"},
    };
    for (const auto& bad : cases) {
        SCOPED_TRACE(bad.name);
        bad.make();
        const std::string path = file(bad.name);
        // Reset on each case, so the check below shows that this refusal in particular left the
        // label as it was.
        m_scope.m_yLabel = "Kept";
        EXPECT_EQ(ChooseSettingsItem(ID_SCOPE_LOAD_SETTINGS, path),
                  std::vector<CString>{("MSGBOX:The scope settings file \"" + path + "\" was not loaded: " + bad.reason +
                                        ".\n\nThe oscilloscope goes on with the settings it has.").c_str()});
        EXPECT_EQ(m_scope.m_yLabel, "Kept");
        // An empty answer cancels the save dialog, which must raise no box; the name that dialog
        // was last opened with is checked next.
        EXPECT_TRUE(ChooseSettingsItem(ID_SCOPE_SAVE_SETTINGS, "").empty()) << "cancelled";
        EXPECT_EQ(kvtest::LastFileDialogName(), CString(good.c_str()));
    }
}

// Load File of what is no scope data: the message names the file and why, and monitoring goes on.
TEST_F(ScopeFilesTest, LoadFileOfWhatIsNoScopeDataSaysWhichAndWhy)
{
    EnableDrive1();
    Assign(0, 1, "SVC");
    ASSERT_EQ(m_scope.ShowScope(TRUE, ""), 1);
    const auto file = [&](const char* name) { return m_engine.m_home.File(name); };
    ASSERT_EQ(mkfifo(file("pipe.qsd").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", file("zero.qsd"));
    std::filesystem::create_symlink(file("loop2.qsd"), file("loop.qsd"));
    std::filesystem::create_symlink(file("loop.qsd"), file("loop2.qsd"));
    std::string bytes(65536, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
    m_engine.m_home.Write("random.qsd", bytes);
    const std::pair<const char*, const char*> cases[] = {
        {"pipe.qsd", "is not a file but a device, pipe or socket: it cannot be scope data."},
        {"zero.qsd", "is not a file but a device, pipe or socket: it cannot be scope data."},
        {"loop.qsd", "cannot be opened (Too many levels of symbolic links)."},
        {"random.qsd", "is damaged or is not scope data."},
    };
    for (const auto& [name, why] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(LoadFile(file(name)),
                  std::vector<CString>{("MSGBOX:Could not open scope data. \"" + file(name) + "\" " + why).c_str()});
        // A refused file leaves the scope monitoring rather than in playback.
        EXPECT_EQ(Mode(), CScopeSampler::kMonitoring);
    }
}

TEST_F(ScopeFilesTest, ADataFileWithDamagedSettingsIsRefusedAndMonitoringGoesOn)
{
    EnableDrive1();
    Assign(0, 1, "SVC");
    ASSERT_EQ(m_scope.ShowScope(TRUE, ""), 1);
    for (const auto& damage : kDamage) {
        SCOPED_TRACE(std::string(damage.key) + "=" + damage.value);
        CDIniFile settings;
        ASSERT_TRUE(settings.LoadText(SettingsText(damage.key, damage.value)));
        const std::string path = m_engine.m_home.File("damaged.qsd");
        // The damaged settings go into the data file's trailer, and the same path is overwritten
        // on each case.
        WriteDataFile(path, settings);
        const std::vector<CString> boxes = LoadFile(path);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].Find(("Could not open scope data. \"" + path + "\" holds settings the scope cannot take: ").c_str()),
                  -1)
            << boxes[0];
        EXPECT_EQ(Mode(), CScopeSampler::kMonitoring);
        EXPECT_NE(m_scope.m_yLabel, "Damaged");
        // A refused file's sources do not replace the one source assigned at the start.
        ASSERT_EQ(m_scope.m_sources.GetCount(), 1) << "the scope's own sources stay";
    }
}

TEST_F(ScopeFilesTest, ALayoutRecordWithADamagedCountIsRefusedAndTheScopeKeepsItsSettings)
{
    Assign(0, 1, "SVC");
    m_scope.m_yLabel = "Speed";
    ASSERT_EQ(m_scope.ShowScope(TRUE, ""), 1);
    const std::string path = m_engine.m_home.File("layout.bin");
    StoreLayout(path);
    // The record's count of one source becomes two thousand million, as a damaged file may hold.
    std::string bytes = m_engine.m_home.Read("layout.bin");
    // The stored count of one is found in the record's bytes and replaced, so the record claims
    // 2000000000 sources.
    const std::string count = std::string("Scope.SourceCount") + '\x01' + '1';
    const size_t at = bytes.find(count);
    // Makes sure the search hit, so the replacement really changed the record.
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, count.size(), std::string("Scope.SourceCount") + '\x0a' + "2000000000");
    m_engine.m_home.Write("layout.bin", bytes);

    // Changed after the record was stored, so the label would go back to "Speed" if the damaged
    // record were taken.
    m_scope.m_yLabel = "Other";
    AfxTakeScriptedMessageLog();
    RestoreLayout(path);
    const std::vector<CString> boxes = AfxTakeScriptedMessageLog();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].Find("Scope.SourceCount"), -1) << boxes[0];
    EXPECT_EQ(m_scope.m_yLabel, "Other") << "the damaged record is not taken";
    ASSERT_EQ(m_scope.m_sources.GetCount(), 1);
    CString stored;
    // The scope's own settings still hold the count of one.
    ASSERT_TRUE(m_scope.m_settings.GetString("Scope.SourceCount", stored));
    EXPECT_EQ(stored, "1");
}

TEST_F(ScopeFilesTest, AnExportSaysWhatBecameOfItAndCanBeCancelled)
{
    Assign(0, 1, "SVC");
    m_scope.SaveSettings("$$$");
    // The data file gets the scope's own settings in its trailer, so it loads and the scope enters
    // playback.
    CDIniFile settings = m_scope.m_settings;
    const std::string data = m_engine.m_home.File("run.qsd");
    WriteDataFile(data, settings);
    ASSERT_EQ(m_scope.ShowScope(TRUE, ""), 1);
    ASSERT_TRUE(LoadFile(data).empty());
    ASSERT_EQ(Mode(), CScopeSampler::kPlayback);

    const std::string csv = m_engine.m_home.File("run.csv");
    std::vector<CString> boxes = Export(csv);
    EXPECT_EQ(kvtest::LastFileDialogTitle(), "Export Scope Data File");
    EXPECT_EQ(m_scope.progressTitle, "Export Scope Data");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].Find("Scope data successfully exported."), -1) << boxes[0];
    EXPECT_TRUE(std::filesystem::exists(csv));

    // A folder that does not exist gives a box with the path and the system's reason.
    const std::string nowhere = m_engine.m_home.File("no-such-folder/run.csv");
    EXPECT_EQ(Export(nowhere), std::vector<CString>{("MSGBOX:Could not export scope data to \"" + nowhere +
                                                     "\" (No such file or directory).").c_str()});

    // With cancelExport set the export is cancelled, no file is left at the path and the progress
    // window closes.
    m_scope.cancelExport = true;
    const std::string cancelled = m_engine.m_home.File("cancelled.csv");
    boxes = Export(cancelled);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].Find("Scope data export cancelled."), -1) << boxes[0];
    EXPECT_FALSE(std::filesystem::exists(cancelled));
    EXPECT_TRUE(AfxPumpMessagesUntil([&] { return !m_scope.GetExportProgress().GetSafeHwnd(); }, 5000))
        << "the progress window went";
}

TEST_F(ScopeFilesTest, ARecordingWhoseSaveFailedOnCloseIsOfferedAgain)
{
    ASSERT_NO_FATAL_FAILURE(StartRecording());
    AfxTakeScriptedMessageLog();
    // Yes, a path that cannot be written; then Yes again and a good one.
    const std::string saved = m_engine.m_home.File("kept.qsd");
    // The answers are taken in order: Yes to saving, an unwritable path, OK on the error box, Yes
    // again, then a good path.
    AfxQueueScriptedAnswer(IDYES);
    kvtest::QueueFileDialogAnswer(m_engine.m_home.File("no-such-folder/run.qsd").c_str());
    AfxQueueScriptedAnswer(IDOK);
    AfxQueueScriptedAnswer(IDYES);
    kvtest::QueueFileDialogAnswer(saved.c_str());
    kvtest::CloseWindow(&m_scope);
    // Any answer left unused is dropped so it cannot answer a later test's box.
    AfxDropScriptedAnswers();
    const std::vector<CString> boxes = AfxTakeScriptedMessageLog();
    // Four boxes: the question, the failure, the question again and the success.
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_NE(boxes[0].Find("Save recorded data?"), -1);
    EXPECT_NE(boxes[1].Find(("Could not save scope data to \"" + m_engine.m_home.File("no-such-folder/run.qsd") +
                             "\" (No such file or directory).").c_str()),
              -1)
        << boxes[1];
    EXPECT_NE(boxes[2].Find("Save recorded data?"), -1) << boxes[2];
    EXPECT_NE(boxes[3].Find("Scope data successfully saved."), -1) << boxes[3];
    // The recording was still there for the second save, and it plays back with a time span.
    ASSERT_TRUE(std::filesystem::exists(saved)) << "the recording was kept until it was saved";
    CDataPointBufferedFileArray played;
    ASSERT_TRUE(played.OpenForPlayback(saved.c_str(), nullptr));
    double first = 0, last = 0;
    EXPECT_TRUE(played.GetTimeSpan(first, last));
    played.Close();
    EXPECT_FALSE(m_scope.IsWindowVisible());
}

// A recording that cannot be written to a full disk: Stop tells which file and why and offers
// what was recorded until then for another place, where it is saved whole and plays back.
TEST_F(ScopeFilesTest, ARecordingThatCannotBeWrittenIsOfferedForAnotherPlace)
{
    // Clears the full-disk setting when the test ends, even when an assertion leaves it early.
    struct FullDisk {
        ~FullDisk() { kvtest::SetDiskFull(false); }
    } restore;
    ASSERT_NO_FATAL_FAILURE(StartRecording());
    // Taken before the disk fills, as a lower bound for what the rescued file must hold.
    const int64_t written = m_scope.m_recording.GetBytesWritten();
    kvtest::SetDiskFull(true);
    // Waits until the recording notices the write failure, then the buffer's path is taken for the
    // message check.
    ASSERT_TRUE(AfxPumpMessagesUntil([&] { return m_scope.m_recording.HasWriteFailed() != FALSE; }, 10000));
    const CString buffer = m_scope.m_recording.GetTempPath();
    kvtest::SetDiskFull(false);  // the other place has room

    const std::string saved = m_engine.m_home.File("rescued.qsd");
    AfxTakeScriptedMessageLog();
    AfxQueueScriptedAnswer(IDYES);
    kvtest::QueueFileDialogAnswer(saved.c_str());
    kvtest::Click(m_scope.GetDlgItem(IDC_SCOPE_RECORD));
    ASSERT_TRUE(AfxPumpMessagesUntil([&] { return Mode() == CScopeSampler::kMonitoring; }, 10000));
    AfxDropScriptedAnswers();
    const std::vector<CString> boxes = AfxTakeScriptedMessageLog();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], "MSGBOX:Could not write the recording to \"" + buffer +
                            "\" (No space left on device).\n\nSave what was recorded until then in another place?");
    EXPECT_NE(boxes[1].Find("Scope data successfully saved."), -1) << boxes[1];
    CDataPointBufferedFileArray played;
    ASSERT_TRUE(played.OpenForPlayback(saved.c_str(), nullptr)) << played.GetOpenError().GetString();
    // The saved data section, from kDataStart to the trailer, is at least as large as what had
    // been written before the disk filled.
    EXPECT_GE(played.GetTrailerOffset() - CDataPointBufferedFileArray::kDataStart, written);
    double first = 0, last = 0;
    EXPECT_TRUE(played.GetTimeSpan(first, last));
    played.Close();
}

// A disk full from the start: Stop says that nothing was recorded and why, and offers
// nothing to save; the scope monitors on.
TEST_F(ScopeFilesTest, ARecordingOfWhichNothingCouldBeWrittenSaysSoAndOffersNothing)
{
    struct FullDisk {
        ~FullDisk() { kvtest::SetDiskFull(false); }
    } restore;
    EnableDrive1();
    Assign(0, 1, "SVC");
    ASSERT_EQ(m_scope.ShowScope(TRUE, ""), 1);
    // Waits for monitoring before filling the disk, so only the recording is affected.
    ASSERT_TRUE(AfxPumpMessagesUntil([&] { return Text(IDC_SCOPE_STATUS) == " Monitoring..."; }, 10000));
    kvtest::SetDiskFull(true);
    kvtest::Click(m_scope.GetDlgItem(IDC_SCOPE_RECORD));
    ASSERT_TRUE(AfxPumpMessagesUntil([&] { return Mode() == CScopeSampler::kRecording; }, 5000));
    // Half a second of recording gives the sampler time to try and fail to write.
    ASSERT_TRUE(AfxPumpMessagesUntil([&] { return m_scope.m_recordingClock.GetElapsedSeconds() > 0.5; }, 10000));
    const CString buffer = m_scope.m_recording.GetTempPath();

    AfxTakeScriptedMessageLog();
    // Were a save question asked, this Yes would answer it; the expected log of one box shows none
    // was asked.
    AfxQueueScriptedAnswer(IDYES);  // what a question to save would take
    kvtest::Click(m_scope.GetDlgItem(IDC_SCOPE_RECORD));
    ASSERT_TRUE(AfxPumpMessagesUntil([&] { return Mode() == CScopeSampler::kMonitoring; }, 10000));
    AfxDropScriptedAnswers();
    EXPECT_EQ(AfxTakeScriptedMessageLog(),
              std::vector<CString>{"MSGBOX:Nothing was recorded: the recording could not be written to \"" + buffer +
                                   "\" (No space left on device)."});
}

// Record that cannot write the recording's buffer says which file and why, leaves what
// is at the name as it is, and the scope monitors on, ready to record.
TEST_F(ScopeFilesTest, ARecordThatCannotStartSaysWhichFileAndWhy)
{
    EnableDrive1();
    Assign(0, 1, "SVC");
    // The buffer is always kTempName in the data folder; each case puts something in its way or
    // sets a missing folder.
    const std::string folder = m_engine.m_home.path() + "/";
    const std::string buffer = folder + CDataPointBufferedFileArray::kTempName;
    int heldFd = -1;
    const struct {
        const char* label;
        std::string dataFolder;
        std::function<void()> make;
        const char* why;
    } cases[] = {
        {"a folder at the name", folder, [&] { std::filesystem::create_directory(buffer); }, "Is a directory"},
        {"a pipe at the name", folder, [&] { ASSERT_EQ(mkfifo(buffer.c_str(), 0600), 0); },
         "Not a file but a device, pipe or socket"},
        {"another program recording into it", folder,
         [&] {
             // The test holds an exclusive, non-blocking flock on the buffer, as a second recorder
             // would.
             heldFd = ::open(buffer.c_str(), O_RDWR | O_CREAT, 0600);
             ASSERT_EQ(flock(heldFd, LOCK_EX | LOCK_NB), 0);
         },
         "another program is recording into it"},
        {"a data folder that is not there", folder + "gone/", [] {}, "No such file or directory"},
    };
    ASSERT_EQ(m_scope.ShowScope(TRUE, ""), 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case sets its data folder before making its obstacle, and the scope is back to
        // monitoring before Record is clicked.
        m_scope.SetDataFolder(c.dataFolder.c_str());
        c.make();
        ASSERT_TRUE(AfxPumpMessagesUntil([&] { return Text(IDC_SCOPE_STATUS) == " Monitoring..."; }, 10000));
        AfxTakeScriptedMessageLog();
        kvtest::Click(m_scope.GetDlgItem(IDC_SCOPE_RECORD));
        std::vector<CString> boxes;
        // Collects boxes until at least one has come.
        ASSERT_TRUE(AfxPumpMessagesUntil(
            [&] {
                for (const CString& box : AfxTakeScriptedMessageLog())
                    boxes.push_back(box);
                return !boxes.empty();
            },
            5000));
        // A predicate that never holds just pumps for 200 ms, so a late second box would also be
        // caught and fail the exact check.
        AfxPumpMessagesUntil([] { return false; }, 200);
        for (const CString& box : AfxTakeScriptedMessageLog())
            boxes.push_back(box);
        const std::string name = c.dataFolder + CDataPointBufferedFileArray::kTempName;
        EXPECT_EQ(boxes, std::vector<CString>{("MSGBOX:Could not write the recording to \"" + name + "\" (" + c.why +
                                               ").\n\nNothing is recorded; the oscilloscope goes on monitoring.")
                                                  .c_str()});
        EXPECT_EQ(Mode(), CScopeSampler::kMonitoring);
        EXPECT_EQ(Text(IDC_SCOPE_RECORD), "Record") << "ready to record again";
        // The obstacle is removed and the held lock released, so the next case starts from a free
        // name.
        std::filesystem::remove(buffer);
        if (heldFd >= 0) {
            ::close(heldFd);
            heldFd = -1;
        }
    }
    // Once the name is free, Record records.
    m_scope.SetDataFolder(folder.c_str());
    // With the data folder back and nothing at the name, Record starts a recording.
    kvtest::Click(m_scope.GetDlgItem(IDC_SCOPE_RECORD));
    EXPECT_TRUE(AfxPumpMessagesUntil([&] { return Mode() == CScopeSampler::kRecording; }, 5000));
}

// The demo line can go silent, so a recording can end before its first sample.
class ScopeSilentLineTest : public ScopeFilesTest {
protected:
    void SetUp() override
    {
        // Set before ScopeFilesTest::SetUp, so any port the fixture makes from then on is a
        // FaultyDemoPort, kept in m_port for the test.
        m_engine.m_factory.m_make = [this] { return m_port = new FaultyDemoPort; };
        ScopeFilesTest::SetUp();
    }
    FaultyDemoPort* m_port = nullptr;
};

// A recording stopped before its first sample holds nothing a file could keep: Stop says so
// and offers nothing to save, rather than a file the scope would then refuse to load.
TEST_F(ScopeSilentLineTest, ARecordingStoppedBeforeItsFirstSampleSaysSoAndOffersNothing)
{
    MonitorVelocity();
    // Silenced once velocity is being monitored, so the recording that follows gets no samples.
    m_port->GoSilent();
    kvtest::Click(m_scope.GetDlgItem(IDC_SCOPE_RECORD));
    ASSERT_TRUE(AfxPumpMessagesUntil([&] { return Mode() == CScopeSampler::kRecording; }, 5000));
    AfxTakeScriptedMessageLog();
    AfxQueueScriptedAnswer(IDYES);  // what a question to save would take
    // A file answer is queued too, so a save offer would write empty.qsd; its absence shows none
    // was made.
    kvtest::QueueFileDialogAnswer(m_engine.m_home.File("empty.qsd").c_str());
    kvtest::Click(m_scope.GetDlgItem(IDC_SCOPE_RECORD));
    ASSERT_TRUE(AfxPumpMessagesUntil([&] { return Mode() == CScopeSampler::kMonitoring; }, 10000));
    AfxDropScriptedAnswers();
    EXPECT_EQ(AfxTakeScriptedMessageLog(),
              std::vector<CString>{"MSGBOX:Nothing was recorded: the recording was stopped before its first sample."});
    EXPECT_FALSE(std::filesystem::exists(m_engine.m_home.File("empty.qsd")));
    // Lets the line speak again for whatever runs after the test.
    m_port->HearAgain();
}

}  // namespace
