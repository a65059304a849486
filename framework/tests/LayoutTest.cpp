// The layout file on the demo link: windows saved with their drives, places,
// tabs and bags and loaded back the same; the file's bytes; dropped windows;
// later versions; damaged files; saves that fail; the file dialogs.
#include <cstdint>
#include <cstring>

#include "DemoFrameFixture.h"
#include "framework/GuiLayoutFile.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/UserInput.h"

namespace {

// Prefixes the text with a single byte holding its length, as the layout file stores class names:
// "CSampleDriveDlg" has 15 characters, so it takes 16 bytes, and "CQvxScopeDlg" or "CSampleSheet"
// takes 13.
std::string Counted(const std::string& text) { return std::string(1, static_cast<char>(text.size())) + text; }

// Builds the file's 4-byte header: the window count in the first two bytes and the version in the
// next two, each copied from a short in the host's byte order.
std::string Header(short count, short version)
{
    std::string bytes(4, '\0');
    std::memcpy(bytes.data(), &count, 2);
    std::memcpy(bytes.data() + 2, &version, 2);
    return bytes;
}

// Bytes of no format, the same every run.
std::string RandomBytes(size_t size)
{
    // Each byte is the top 8 bits of a linear congruential state seeded with a fixed value, so
    // every run writes the same file.
    std::string bytes(size, '\0');
    std::uint32_t state = 9;  // its first bytes read as a count of 6205 and a version of 251
    for (char& byte : bytes) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<char>(state >> 24);
    }
    return bytes;
}

// One window as the list shows it; comparing whole vectors of these checks class, drive, place and
// order together.
struct Placed {
    CString className;
    int drive;
    CRect rect;
    bool operator==(const Placed& other) const
    {
        return className == other.className && drive == other.drive && CRect(rect) == CRect(other.rect);
    }
};

// Adds layout helpers to the demo frame fixture; the paths all lie in the fixture's temporary
// home, so each test starts with no layout file.
class LayoutTest : public DemoFrameTest {
protected:
    std::string Path(const char* name = "layout.kvl") const { return m_home.File(name); }
    // The registered windows of the list, in order, with their drives and places.
    std::vector<Placed> Windows()
    {
        std::vector<Placed> windows;
        for (POSITION pos = m_frame.m_list.GetHeadPosition(); pos;) {
            CGuiUpdateItem* item = m_frame.m_list.GetNext(pos);
            CString name;
            // Skips items whose class the registry can't map to a window name, such as the scope:
            // the first test adds it and still expects three entries.
            if (!m_frame.m_registry.FindWindowNameOfClass(item->GetGuiName(), name))
                continue;
            CRect rect;
            item->GetWnd()->GetWindowRect(&rect);
            windows.push_back({item->GetGuiName(), item->GetDrive(), rect});
        }
        return windows;
    }
    void CloseAll()
    {
        // Windows may delete themselves only after the close returns, so the helper pumps messages
        // until both live counts reach zero.
        m_frame.m_list.CloseAllItemsWithoutAsking();
        ASSERT_TRUE(Wait([] { return CSampleDriveDlg::s_alive == 0 && CSampleSheet::s_alive == 0; }));
    }
    // Returns the first sheet in list order, or null when no sheet is open.
    CSampleSheet* FindSheet()
    {
        for (POSITION pos = m_frame.m_list.GetHeadPosition(); pos;)
            if (auto* sheet = dynamic_cast<CSampleSheet*>(m_frame.m_list.GetNext(pos)))
                return sheet;
        return nullptr;
    }
    // Two sample windows on drives 1 and 2 and the sheet on drive 2, each in its own place.
    void OpenThree()
    {
        CSampleDriveDlg* first = OpenSample();
        first->SetWindowPos(nullptr, 40, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        CSampleSheet* sheet = OpenSheet();
        // Selector item 1 is the second drive by address, which moves the sheet to drive 2.
        ASSERT_TRUE(kvtest::PickItem(&sheet->GetToolbar().GetSelector(), 1));
        sheet->SetWindowPos(nullptr, 120, 90, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        // Picking a tab is only tried once the sheet has no tab pending from the drive switch.
        ASSERT_TRUE(Wait([&] { return sheet->GetPendingTab() == -1; }));
        sheet->SelectPage(&sheet->m_page3);
        // A page value with no default, so the round trip can show that page state was written and
        // read back.
        sheet->m_page2.m_setting = 77;
        CSampleDriveDlg* second = OpenSample("SAMPLEDRIVE:2");
        second->SetWindowPos(nullptr, 300, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        ASSERT_EQ(second->GetDrive(), 2);
    }
    size_t CountMessages(const std::string& line)
    {
        const auto lines = MessageLines();
        return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
    }
};

}  // namespace

TEST_F(LayoutTest, WindowsOnDifferentDrivesPlacesAndTabsComeBackTheSame)
{
    OpenThree();
    m_frame.m_list.AddItem(&m_scope);
    m_scope.GetProperties().SetInt("Zoom", 3);
    const std::vector<Placed> before = Windows();
    ASSERT_EQ(before.size(), 3u);
    // SaveLayout returns 1 on success; the later tests also rely on 0 for a failed save or load
    // and 2 for a cancelled dialog.
    ASSERT_EQ(m_frame.m_list.SaveLayout(Path().c_str(), 0, 0), 1);

    const std::string bytes = m_home.Read("layout.kvl");
    ASSERT_GE(bytes.size(), 4u + 16u);
    // The header count is four because the scope is written although Windows() leaves it out.
    EXPECT_EQ(bytes.substr(0, 4), Header(4, 1)) << "three windows and the scope; no page";
    EXPECT_EQ(bytes.substr(4, 16), Counted("CSampleDriveDlg"));
    EXPECT_NE(bytes.find(Counted("CSampleSheet")), std::string::npos);
    EXPECT_NE(bytes.find(Counted("CQvxScopeDlg")), std::string::npos);

    CloseAll();
    m_scope.GetProperties().RemoveAll();
    // Scripted mode keeps any question the load asks from waiting for a user; an empty message log
    // then proves that none was asked.
    m_frame.m_list.SetInteractive(0);
    ASSERT_EQ(m_frame.m_list.LoadLayout(Path().c_str()), 1);
    EXPECT_EQ(Windows(), before);
    CSampleSheet* sheet = FindSheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(Wait([&] { return sheet->GetActiveIndex() == 2; })) << "the layout's tab";
    EXPECT_EQ(sheet->m_page2.m_setting, 77);
    EXPECT_EQ(sheet->m_page1.GetDrive(), 2);
    // The scope is not closed or recreated, so exactly one read of its record shows that the load
    // gave it its bag back.
    EXPECT_EQ(m_scope.m_reads, 1);
    int zoom = 0;
    EXPECT_TRUE(m_scope.GetProperties().GetInt("Zoom", zoom));
    EXPECT_EQ(zoom, 3);
    EXPECT_TRUE(m_frame.m_list.Contains(&m_scope));
    EXPECT_TRUE(MessageLines().empty());
}

TEST_F(LayoutTest, OnlyRegisteredWindowsAndTheScopeAreWritten)
{
    // A plain item has no registered class, so the save leaves it out entirely.
    CGuiUpdateItem unregistered;  // "NONAME"
    m_frame.m_list.AddItem(&unregistered);
    ASSERT_EQ(m_frame.m_list.SaveLayout(Path().c_str(), 0, 0), 1);
    // With nothing to write, the file is only the header: count 0, version 1, four bytes.
    EXPECT_EQ(m_home.Read("layout.kvl"), Header(0, 1));

    m_frame.m_list.AddItem(&m_scope);
    ASSERT_EQ(m_frame.m_list.SaveLayout(Path().c_str(), 0, 0), 1);
    // The header plus the scope's 13-byte name, which is the first record.
    EXPECT_EQ(m_home.Read("layout.kvl").substr(0, 4 + 13), Header(1, 1) + Counted("CQvxScopeDlg"));
    m_frame.m_list.RemoveItem(&unregistered);
}

TEST_F(LayoutTest, ClassNamesWithAnInstanceSuffixAreReadWithoutIt)
{
    OpenSample();
    m_frame.m_list.AddItem(&m_scope);
    ASSERT_EQ(m_frame.m_list.SaveLayout(Path().c_str(), 0, 0), 1);
    const std::string saved = m_home.Read("layout.kvl");
    const size_t scopeAt = saved.find(Counted("CQvxScopeDlg"));
    ASSERT_NE(scopeAt, std::string::npos);
    // The first window's record body lies between its 16-byte name after the header and the
    // scope's name; both bodies are kept byte for byte so that only the names change.
    const std::string firstBody = saved.substr(4 + 16, scopeAt - 4 - 16);
    const std::string scopeBody = saved.substr(scopeAt + 13);
    // The suffixed names are longer ("CSampleDriveDlg:2" takes 18 bytes), so the load has to strip
    // the ":2" to find each class.
    m_home.Write("suffix.kvl", Header(2, 1) + Counted("CSampleDriveDlg:2") + firstBody + Counted("CQvxScopeDlg:2") +
                                   scopeBody);
    CloseAll();
    m_frame.m_list.SetInteractive(0);
    ASSERT_EQ(m_frame.m_list.LoadLayout(Path("suffix.kvl").c_str()), 1);
    EXPECT_EQ(CSampleDriveDlg::s_alive, 1);
    EXPECT_EQ(m_scope.m_reads, 1);
    EXPECT_TRUE(m_frame.m_list.Contains(&m_scope));
    EXPECT_TRUE(MessageLines().empty());
}

TEST_F(LayoutTest, AWindowOnADriveNotConnectedIsDroppedWithOneMessage)
{
    OpenThree();
    ASSERT_EQ(m_frame.m_list.SaveLayout(Path().c_str(), 0, 0), 1);
    CloseAll();
    // Takes drive 2 off the connected list, which drops both the sheet and the second sample
    // window.
    std::vector<CAmplifierData> connected = m_app.Connected();
    m_app.ClearConnectedDrives();
    for (const CAmplifierData& drive : connected)
        if (drive.m_address != 2)
            m_app.AddConnectedDrive(drive);
    m_frame.m_list.SetInteractive(0);
    ASSERT_EQ(m_frame.m_list.LoadLayout(Path().c_str()), 1);
    Settle();
    EXPECT_EQ(CSampleDriveDlg::s_alive, 1);
    EXPECT_EQ(CSampleSheet::s_alive, 0);
    ASSERT_EQ(Windows().size(), 1u);
    EXPECT_EQ(Windows()[0].drive, 1);
    // Two windows are dropped, yet the load shows a single message.
    EXPECT_EQ(MessageLines(), std::vector<std::string>{std::string("MSGBOX:") + kLayoutDroppedMessage});
}

TEST_F(LayoutTest, ALaterVersionOrAnEmptyFileClosesNothing)
{
    OpenSample();
    m_frame.m_list.SetInteractive(0);
    const struct {
        const char* name;
        std::string bytes;
        CString message;
    } cases[] = {
        {"later.kvl", Header(0, 2), kLayoutLaterVersionMessage},
        {"empty.kvl", "", LayoutDamagedMessage(Path("empty.kvl").c_str())},
        {"short.kvl", "\x01", LayoutDamagedMessage(Path("short.kvl").c_str())},
        {"negative.kvl", Header(-1, 1), LayoutDamagedMessage(Path("negative.kvl").c_str())},
        // Random bytes read as a version no program wrote yet: no layout, not a later one.
        {"random.kvl", RandomBytes(65536), LayoutDamagedMessage(Path("random.kvl").c_str())},
    };
    for (const auto& c : cases) {
        // Cleared on each pass so that every case is judged only by the messages it caused.
        m_app.m_debugLines.clear();
        m_home.Write(c.name, c.bytes);
        EXPECT_EQ(m_frame.m_list.LoadLayout(Path(c.name).c_str()), 0) << c.name;
        EXPECT_EQ(MessageLines(), std::vector<std::string>{std::string("MSGBOX:") + c.message.GetString()}) << c.name;
        Settle();
        EXPECT_EQ(CSampleDriveDlg::s_alive, 1) << c.name;
        EXPECT_EQ(Windows().size(), 1u) << c.name;
    }
    // A missing file also fails; no message is checked for it.
    EXPECT_EQ(m_frame.m_list.LoadLayout(Path("missing.kvl").c_str()), 0);
}

TEST_F(LayoutTest, ADamagedFileLeavesTheWindowsAsTheyWereAndSaysSoOnce)
{
    OpenThree();
    const std::vector<Placed> before = Windows();
    ASSERT_EQ(m_frame.m_list.SaveLayout(Path().c_str(), 0, 0), 1);
    const std::string good = m_home.Read("layout.kvl");
    const size_t sheetAt = good.find(Counted("CSampleSheet"));
    ASSERT_NE(sheetAt, std::string::npos);
    std::string unknown = good;
    // "CNoSuchSheet" has 12 characters, as "CSampleSheet" does, so every later offset in the file
    // stays where it was.
    unknown.replace(sheetAt, 13, Counted("CNoSuchSheet"));
    std::string moreThanThere = good;
    // Three windows were saved with no scope, so a count of four asks for a record past the end.
    moreThanThere.replace(0, 4, Header(4, 1));
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"in the first record", good.substr(0, 4 + 16 + 5)},
        {"in the sheet's record", good.substr(0, sheetAt + 30)},
        {"before the last window's placement ends", good.substr(0, good.size() - 3)},
        {"an unknown class", unknown},
        {"a count beyond the records", moreThanThere},
    };
    m_frame.m_list.SetInteractive(0);
    for (const auto& c : cases) {
        m_app.m_debugLines.clear();
        m_home.Write("damaged.kvl", c.bytes);
        EXPECT_EQ(m_frame.m_list.LoadLayout(Path("damaged.kvl").c_str()), 0) << c.name;
        Settle();
        // The two sample windows and the sheet that were open before are the ones still alive;
        // none is closed and none is added.
        EXPECT_EQ(CSampleDriveDlg::s_alive, 2) << c.name << ": no window the load opened is left";
        EXPECT_EQ(CSampleSheet::s_alive, 1) << c.name;
        EXPECT_TRUE(Windows() == before) << c.name << ": the same windows, on their drives, in their places";
        EXPECT_EQ(MessageLines(), std::vector<std::string>{std::string("MSGBOX:") + LayoutDamagedMessage(Path("damaged.kvl").c_str()).GetString()}) << c.name;
    }
    // The good file still loads whole afterwards, in place of the windows open.
    ASSERT_EQ(m_frame.m_list.LoadLayout(Path().c_str()), 1);
    // A good load replaces the open windows with the file's: three again, two of them sample
    // dialogs.
    Settle();
    EXPECT_EQ(Windows().size(), 3u);
    EXPECT_EQ(CSampleDriveDlg::s_alive, 2);
}

// A record is read to its end before its window is made: one cut short in its
// placement opens no window, not even for a moment.
TEST_F(LayoutTest, AWindowWhoseRecordIsCutShortIsNeverMade)
{
    OpenSample();
    ASSERT_EQ(m_frame.m_list.SaveLayout(Path().c_str(), 0, 0), 1);
    CloseAll();
    const std::string good = m_home.Read("layout.kvl");
    m_home.Write("short.kvl", good.substr(0, good.size() - 3));
    m_frame.m_list.SetInteractive(0);
    // s_opened counts every window ever made, so a window created and closed at once would still
    // raise it.
    const int opened = CSampleDriveDlg::s_opened;
    EXPECT_EQ(m_frame.m_list.LoadLayout(Path("short.kvl").c_str()), 0);
    Settle();
    // Unchanged count: the cut record failed before any window was made.
    EXPECT_EQ(CSampleDriveDlg::s_opened, opened);
    EXPECT_EQ(CSampleDriveDlg::s_alive, 0);
    EXPECT_EQ(m_frame.m_list.LoadLayout(Path().c_str()), 1) << "the whole file still opens its window";
    EXPECT_EQ(CSampleDriveDlg::s_opened, opened + 1);
}

// A stream nobody stops keeps a job queued at the link for ever: the load gives
// up within the link's limit, says why, and leaves the windows as they were.
TEST_F(LayoutTest, ALinkThatStaysBusyRefusesTheLoadInTimeAndLeavesTheWindows)
{
    OpenThree();
    const std::vector<Placed> before = Windows();
    ASSERT_EQ(m_frame.m_list.SaveLayout(Path().c_str(), 0, 0), 1);
    // Limits the wait for the link's job queue to 100 ms so the refusal comes quickly.
    CommSettleLimits limits;
    limits.syncQueueMs = 100;
    m_comm.SetSettleLimits(limits);
    CAmpQryCmdFromDistMngr stream;
    stream.m_jobId = 0x7FFF0001;
    stream.m_address = 1;
    stream.m_code = 500;
    // A block transfer job that runs until it is cancelled, so the queue never empties while it is
    // there.
    stream.m_jobFlags = 0x14 | kJobBlockTransfer;
    m_comm.SubmitJob(stream);
    m_frame.m_list.SetInteractive(0);
    m_app.m_debugLines.clear();
    EXPECT_EQ(m_frame.m_list.LoadLayout(Path().c_str()), 0);
    Settle();
    EXPECT_TRUE(Windows() == before);
    EXPECT_EQ(MessageLines(), std::vector<std::string>{std::string("MSGBOX:") + kLayoutLinkBusyMessage});
    // Once the stream is cancelled the queue can empty, and the same file loads.
    m_comm.CancelJob(stream.m_jobId);
    EXPECT_EQ(m_frame.m_list.LoadLayout(Path().c_str()), 1);
    Settle();
}

// One window's bag naming a property of an earlier window's bag would leave
// both windows owning, and deleting, it.
TEST_F(LayoutTest, ABagNamingAnotherWindowsPropertyIsRefused)
{
    // Each bag gets a property of its own, so the saved file holds one record for each.
    OpenSample()->GetProperties().SetString("P", "1");
    OpenSample("SAMPLEDRIVE:2")->GetProperties().SetString("Q", "2");
    ASSERT_EQ(m_frame.m_list.SaveLayout(Path().c_str(), 0, 0), 1);
    std::string bytes = m_home.Read("layout.kvl");
    const std::string firstClass = std::string("\xFF\xFF\x01\x00\x0A\x00", 6) + "CDProperty";
    const std::string second = std::string("\x01\x80", 2) + Counted("Q") + Counted("2");
    ASSERT_NE(bytes.find(firstClass + Counted("P") + Counted("1")), std::string::npos);
    const size_t at = bytes.find(second);
    ASSERT_NE(at, std::string::npos) << "the property class is the file's first";
    // Swaps the second bag's own property record for two bytes that, as the heading says, name the
    // first bag's property; the load must refuse the file and leave no window open.
    bytes.replace(at, second.size(), std::string("\x02\x00", 2));
    m_home.Write("shared.kvl", bytes);
    CloseAll();
    m_frame.m_list.SetInteractive(0);
    EXPECT_EQ(m_frame.m_list.LoadLayout(Path("shared.kvl").c_str()), 0);
    Settle();
    EXPECT_EQ(CSampleDriveDlg::s_alive, 0);
    EXPECT_EQ(MessageLines(), std::vector<std::string>{std::string("MSGBOX:") + LayoutDamagedMessage(Path("shared.kvl").c_str()).GetString()});
}

TEST_F(LayoutTest, AFailedSaveLeavesThePreviousFileWhole)
{
    OpenSample();
    ASSERT_EQ(m_frame.m_list.SaveLayout(Path().c_str(), 0, 0), 1);
    const std::string previous = m_home.Read("layout.kvl");
    // Counted before the failing save, so a temporary file left in the home would show up as an
    // extra entry.
    const int entries = m_home.CountEntries();
    OpenSample("SAMPLEDRIVE:2");
    m_frame.m_list.AddItem(&m_scope);
    m_scope.m_failSave = true;  // the disk fills while the scope's record is written
    EXPECT_EQ(m_frame.m_list.SaveLayout(Path().c_str(), 0, 0), 0);
    EXPECT_EQ(m_home.Read("layout.kvl"), previous);
    EXPECT_EQ(m_home.CountEntries(), entries) << "no temporary file left behind";
    // A folder that doesn't exist fails the save as well, returning 0.
    EXPECT_EQ(m_frame.m_list.SaveLayout(m_home.File("no/such/folder/layout.kvl").c_str(), 0, 0), 0);
}

TEST_F(LayoutTest, TheSaveAndLoadDialogs)
{
    OpenSample();
    kvtest::QueueFileDialogAnswer(Path("chosen.kvl").c_str());
    // A null path asks for one through the file dialog, and the chosen path is kept as the list's
    // layout path.
    EXPECT_EQ(m_frame.m_list.SaveLayout(nullptr, 0, 0), 1);
    EXPECT_EQ(m_frame.m_list.GetLayoutPath(), Path("chosen.kvl").c_str());
    EXPECT_EQ(m_home.Read("chosen.kvl").substr(0, 4), Header(1, 1));
    kvtest::QueueFileDialogAnswer("");
    // The dialog's empty answer counts as a cancel: the result is 2, not a failure, and nothing is
    // written.
    EXPECT_EQ(m_frame.m_list.SaveLayout(Path("other.kvl").c_str(), 1, 0), 2) << "cancelled";
    kvtest::QueueFileDialogAnswer("");
    // A cancelled load likewise returns 2 and leaves the open window alone.
    EXPECT_EQ(m_frame.m_list.LoadLayout(nullptr), 2);
    EXPECT_EQ(CSampleDriveDlg::s_alive, 1) << "a cancelled load closes nothing";
    kvtest::QueueFileDialogAnswer(Path("chosen.kvl").c_str());
    EXPECT_EQ(m_frame.m_list.LoadLayout(nullptr), 1);
    Settle();
    EXPECT_EQ(CSampleDriveDlg::s_alive, 1);
}
