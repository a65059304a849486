#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <cstring>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/core/FileReplacement.h"
#include "platform/core/IniFile.h"
#include "platform/core/MessageBox.h"
#include "platform/core/Profile.h"
#include "platform/core/UserSettings.h"
#include "testing/ReplacedFiles.h"
#include "testing/TempDir.h"

namespace {
CString Get(const char* section, const char* key, const char* def, const std::string& file)
{
    char buf[256];
    GetPrivateProfileString(section, key, def, buf, sizeof buf, file.c_str());
    return CString(buf);
}
// Runs write as a user who may write but not read path (root reads any file,
// so under root the write runs in a child that takes another user's id).
bool WriteWithoutReadRights(const std::string& path, const std::function<BOOL()>& write)
{
    chmod(path.c_str(), 0200);
    if (geteuid() != 0)
        return write() != FALSE;
    const uid_t nobody = 65534;
    if (chown(path.c_str(), nobody, nobody) != 0)
        return true;
    const pid_t child = fork();
    if (child == 0)
        _exit(setegid(nobody) == 0 && seteuid(nobody) == 0 && write() == FALSE ? 0 : 1);
    int status = 0;
    waitpid(child, &status, 0);
    return !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}
}  // namespace

TEST(IniFileTest, ReadsWithWindowsRules)
{
    TempDir dir;
    dir.Write("s.ini", "; comment\r\n[Link Type]\r\n  Port = /dev/ttyS0  \r\nQuoted=\"  spaced  \"\r\n"
                       "Count=42\nNeg=-7\nHex=0x1F\n[Other]\nPort=x\n");
    const std::string f = dir.File("s.ini");
    EXPECT_EQ(Get("LINK TYPE", "port", "", f), "/dev/ttyS0");
    EXPECT_EQ(Get("Link Type", "Quoted", "", f), "  spaced  ");
    EXPECT_EQ(Get("Link Type", "Missing", "fallback  ", f), "fallback");
    EXPECT_EQ(Get("No Section", "Port", "d", f), "d");
    EXPECT_EQ(GetPrivateProfileInt("link type", "COUNT", 0, f.c_str()), 42u);
    EXPECT_EQ(static_cast<int>(GetPrivateProfileInt("link type", "Neg", 0, f.c_str())), -7);
    EXPECT_EQ(GetPrivateProfileInt("link type", "Hex", 0, f.c_str()), 31u);
    EXPECT_EQ(GetPrivateProfileInt("link type", "Missing", 9, f.c_str()), 9u);
    EXPECT_EQ(GetPrivateProfileInt("x", "y", 5, dir.File("absent.ini").c_str()), 5u);

    char list[64];
    const DWORD n = GetPrivateProfileString("Link Type", nullptr, "", list, sizeof list, f.c_str());
    EXPECT_EQ(std::string(list, n), std::string("Port\0Quoted\0Count\0Neg\0Hex\0", 26));
}

namespace {
// Dates the file an hour back, as a settings file that has not changed for a while.
void Age(const std::string& path)
{
    timeval times[2]{};
    gettimeofday(&times[0], nullptr);
    times[0].tv_sec -= 3600;
    times[1] = times[0];
    utimes(path.c_str(), times);
}
}  // namespace

// Reads of a file that has not changed may be served from memory, but every
// change of the file shows: ours, another writer's in place with the same
// size and the old date set back, a file replaced, a file removed.
TEST(IniFileTest, AByteOrderMarkBeforeTheFirstSectionIsPassedOver)
{
    TempDir dir;
    const std::string f = dir.File("m.ini");
    dir.Write("m.ini", "\xEF\xBB\xBF[General]\r\nCount=3\r\n");
    EXPECT_EQ(GetPrivateProfileInt("General", "Count", 0, f.c_str()), 3u);
}

TEST(IniFileTest, RepeatedReadsSeeEveryChangeOfTheFile)
{
    TempDir dir;
    dir.Write("f.ini", "[MODEL DISPLAY]\nDebug=TRUE\n");
    const std::string f = dir.File("f.ini");
    Age(f);
    EXPECT_EQ(Get("MODEL DISPLAY", "Debug", "", f), "TRUE");
    EXPECT_EQ(Get("MODEL DISPLAY", "Debug", "", f), "TRUE");

    WritePrivateProfileString("MODEL DISPLAY", "Debug", "true", f.c_str());
    Age(f);
    EXPECT_EQ(Get("MODEL DISPLAY", "Debug", "", f), "true");

    {
        std::FILE* out = std::fopen(f.c_str(), "r+");
        ASSERT_NE(out, nullptr);
        std::fseek(out, 0, SEEK_END);
        const long size = std::ftell(out);
        std::fseek(out, size - 6, SEEK_SET);
        std::fputs("TRUE\r\n", out);  // "true\r\n" becomes "TRUE\r\n": same size
        std::fclose(out);
    }
    Age(f);
    EXPECT_EQ(Get("MODEL DISPLAY", "Debug", "", f), "TRUE");

    dir.Write("f.ini", "[MODEL DISPLAY]\nDebug=FALSE\n");
    Age(f);
    EXPECT_EQ(Get("MODEL DISPLAY", "Debug", "", f), "FALSE");
    std::remove(f.c_str());
    EXPECT_EQ(Get("MODEL DISPLAY", "Debug", "gone", f), "gone");
}

// A file just written is read whole on each look-up, since its times cannot
// tell a second write apart, but parsed once: a reader that asks for every key
// of a large settings file it has just received is linear, and a rewrite in
// place with the same size still shows at once.
TEST(IniFileTest, EveryKeyOfALargeFileJustWrittenReadsFastAndSeesTheNextWrite)
{
    TempDir dir;
    constexpr int kKeys = 4000;
    std::string text = "[Pins]\r\n";
    for (int i = 0; i < kKeys; ++i)
        text += "PinIndex" + std::to_string(i) + "=" + std::to_string(i % 10) + "\r\n";
    dir.Write("big.ini", text);
    const std::string f = dir.File("big.ini");
    const auto start = std::chrono::steady_clock::now();
    int wrong = 0;
    for (int i = 0; i < kKeys; ++i)
        wrong += GetPrivateProfileInt("pins", ("PinIndex" + std::to_string(i)).c_str(), -1, f.c_str()) !=
                 static_cast<UINT>(i % 10);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(wrong, 0);
    EXPECT_LT(seconds, 3.0) << "each look-up parsed the whole file again";

    text[text.find("PinIndex7=7") + 10] = '9';
    dir.Write("big.ini", text);
    EXPECT_EQ(GetPrivateProfileInt("Pins", "PinIndex7", -1, f.c_str()), 9u);
}

// A reader of many keys takes the file's text once: the parse is shared while
// the file stays the same, a write gives a new one, and a text taken before
// the write stays as it was for the reader that holds it.
TEST(IniFileTest, OneParseIsSharedUntilTheFileChanges)
{
    TempDir dir;
    dir.Write("f.ini", "[A]\nx=1\n");
    const std::string f = dir.File("f.ini");
    const std::shared_ptr<const CIniText> first = ReadIniText(f.c_str());
    EXPECT_EQ(ReadIniText(f.c_str()).get(), first.get());
    EXPECT_EQ(first->GetInt("a", "X", -1), 1u);

    ASSERT_TRUE(WritePrivateProfileString("A", "x", "2", f.c_str()));
    EXPECT_EQ(ReadIniText(f.c_str())->GetInt("A", "x", -1), 2u);
    EXPECT_EQ(first->GetInt("A", "x", -1), 1u);

    char names[16] = "?";
    EXPECT_EQ(ReadIniText(dir.File("none.ini").c_str())->GetSectionNames(names, sizeof names), 0u);
    EXPECT_EQ(names[0], '\0');
}

// Names compare as the platform compares them, up to a NUL they may hold: a
// write finds the section and key a read finds.
TEST(IniFileTest, AWriteFindsANameHoldingANulUpToIt)
{
    using namespace std::string_literals;
    TempDir dir;
    dir.Write("n.ini", "[Se\0ct]\nk\0ey=1\n"s);
    const std::string f = dir.File("n.ini");
    EXPECT_EQ(Get("se", "K", "", f), "1");
    ASSERT_TRUE(WritePrivateProfileString("se", "K", "2", f.c_str()));
    EXPECT_EQ(dir.Read("n.ini"), "[Se\0ct]\r\nK=2\r\n"s);
}

TEST(IniFileTest, WritesPreserveOtherLinesAndUseCrLf)
{
    TempDir dir;
    dir.Write("s.ini", "; keep me\n[A]\nx=1\n\n[B]\ny=2\n");
    const std::string f = dir.File("s.ini");
    ASSERT_TRUE(WritePrivateProfileString("a", "X", "10", f.c_str()));
    ASSERT_TRUE(WritePrivateProfileString("A", "z", "3", f.c_str()));
    ASSERT_TRUE(WritePrivateProfileString("C", "w", "4", f.c_str()));
    ASSERT_TRUE(WritePrivateProfileString("B", "y", nullptr, f.c_str()));
    EXPECT_EQ(dir.Read("s.ini"), "; keep me\r\n[A]\r\nX=10\r\nz=3\r\n\r\n[B]\r\n\r\n[C]\r\nw=4\r\n");
    ASSERT_TRUE(WritePrivateProfileString("B", nullptr, nullptr, f.c_str()));
    EXPECT_EQ(Get("C", "w", "", f), "4");
    EXPECT_EQ(dir.Read("s.ini").find("[B]"), std::string::npos);
    EXPECT_EQ(dir.CountEntries(), 1);
}

// A file is replaced only when its bytes change, and several keys of a section
// go in one replacement: a window closed where it was opened rewrites nothing.
TEST(IniFileTest, AFileIsReplacedOnceForAnEditAndNotForOneThatChangesNothing)
{
    const char* const crlf = "[A]\r\nx=1\r\n";
    const struct {
        const char* name;
        const char* before;
        std::function<BOOL(const char*)> write;
        int writes;
        const char* after;
    } cases[] = {
        {"the same value", crlf, [](const char* f) { return WritePrivateProfileString("A", "x", "1", f); }, 0, crlf},
        {"a missing key deleted", crlf, [](const char* f) { return WritePrivateProfileString("A", "y", nullptr, f); },
         0, crlf},
        {"the same section", crlf, [](const char* f) { return WritePrivateProfileSection("A", "x=1\0", f); }, 0, crlf},
        {"the same keys at once", crlf,
         [](const char* f) { return WritePrivateProfileStrings("A", {{"x", "1"}}, f); }, 0, crlf},
        {"a new value", crlf, [](const char* f) { return WritePrivateProfileString("A", "x", "5", f); }, 1,
         "[A]\r\nx=5\r\n"},
        {"several keys at once", crlf,
         [](const char* f) { return WritePrivateProfileStrings("A", {{"x", "2"}, {"y", "3"}, {"x", "4"}}, f); }, 1,
         "[A]\r\nx=4\r\ny=3\r\n"},
        {"several keys of a new section", crlf,
         [](const char* f) { return WritePrivateProfileStrings("B", {{"z", "1"}, {"w", "2"}}, f); }, 1,
         "[A]\r\nx=1\r\n\r\n[B]\r\nz=1\r\nw=2\r\n"},
        {"the same value where lines end in LF alone", "[A]\nx=1\n",
         [](const char* f) { return WritePrivateProfileString("A", "x", "1", f); }, 1, crlf},
    };
    for (const auto& c : cases) {
        TempDir dir;
        dir.Write("s.ini", c.before);
        ReplacedFiles writes(dir.path());
        ASSERT_TRUE(writes.IsWatching());
        EXPECT_TRUE(c.write(dir.File("s.ini").c_str())) << c.name;
        EXPECT_EQ(writes.Take("s.ini"), c.writes) << c.name;
        EXPECT_EQ(dir.Read("s.ini"), c.after) << c.name;
    }
}

TEST(IniFileTest, TruncatesToTheCallersBuffer)
{
    TempDir dir;
    dir.Write("s.ini", "[A]\nk=abcdefgh\n");
    char small[4];
    EXPECT_EQ(GetPrivateProfileString("A", "k", "", small, sizeof small, dir.File("s.ini").c_str()), 3u);
    EXPECT_STREQ(small, "abc");
}

TEST(IniFileTest, ProfileLivesInTheConfigFolder)
{
    TempDir dir;
    AfxSetRegistryKey("Quorvex Korvane");
    EXPECT_EQ(AfxGetProfileInt("GENERAL", "DFLTDRV", 3), 3u);
    ASSERT_TRUE(AfxWriteProfileInt("GENERAL", "DFLTDRV", 2));
    ASSERT_TRUE(AfxWriteProfileString("GENERAL", "Name", "Axis X"));
    EXPECT_EQ(AfxGetProfileInt("general", "dfltdrv", 3), 2u);
    EXPECT_EQ(AfxGetProfileString("GENERAL", "Name"), "Axis X");
    EXPECT_EQ(AfxGetProfilePath(), CString(dir.path().c_str()) + "/config/profile.ini");
    const BYTE blob[] = {0x00, 0x7F, 0xFF};
    ASSERT_TRUE(AfxWriteProfileBinary("WINDOWPOS", "Main", blob, 3));
    BYTE* back = nullptr;
    UINT size = 0;
    ASSERT_TRUE(AfxGetProfileBinary("WINDOWPOS", "Main", &back, &size));
    ASSERT_EQ(size, 3u);
    EXPECT_EQ(std::memcmp(back, blob, 3), 0);
    delete[] back;
}

// A full disk under the settings: each window that closes saves its place, and every such write
// that changes the file fails. The user hears of it once for each settings file (the profile, the
// user's settings or any other the program writes), and again only after a write landed.
TEST(IniFileTest, SettingsThatCannotBeWrittenAreToldOnceUntilAWriteLands)
{
    TempDir dir;
    AfxSetRegistryKey("Quorvex Korvane");
    const std::string userIni = dir.File("kvsettings.ini");
    AfxSetUserSettingsIniPath(userIni.c_str());
    const std::string presetsIni = dir.File("Filters.ini");
    struct FullDisk {
        explicit FullDisk(bool full) { kvtest::SetDiskFull(full); }
        ~FullDisk() { kvtest::SetDiskFull(false); }
    };
    AfxTakeScriptedMessageLog();
    const struct {
        const char* name;
        std::string path;
        std::function<BOOL(int)> write;
        std::function<int()> read;
    } cases[] = {
        {"the profile", AfxGetProfilePath().GetString(),
         [](int i) { return AfxWriteProfileInts("WINDOWPOS.Main", {{"left", i}, {"top", i}}); },
         [] { return static_cast<int>(AfxGetProfileInt("WINDOWPOS.Main", "left", -1)); }},
        {"the user's settings", userIni,
         [&](int i) { return WritePrivateProfileString("LINK TYPE", "Port", std::to_string(i).c_str(), userIni.c_str()); },
         [&] { return static_cast<int>(GetPrivateProfileInt("LINK TYPE", "Port", -1, userIni.c_str())); }},
        // Any other settings file, as the filter presets.
        {"the filter presets", presetsIni,
         [&](int i) { return WritePrivateProfileString("Mine", "First", std::to_string(i).c_str(), presetsIni.c_str()); },
         [&] { return static_cast<int>(GetPrivateProfileInt("Mine", "First", -1, presetsIni.c_str())); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<CString> told = {CString("MSGBOX:ERROR: Settings not saved: cannot write \"") + c.path.c_str() +
                                           "\" (No space left on device). Changes to the settings are lost until it "
                                           "can be written again."};
        ASSERT_TRUE(c.write(0));
        {
            FullDisk full(true);
            for (int i = 1; i <= 50; ++i) {
                EXPECT_FALSE(c.write(i));
                EXPECT_TRUE(c.write(0)) << "what the file holds is not written again";
            }
        }
        EXPECT_EQ(AfxTakeScriptedMessageLog(), told);
        EXPECT_EQ(c.read(), 0) << "nothing landed";
        EXPECT_TRUE(c.write(51));
        {
            FullDisk full(true);
            EXPECT_FALSE(c.write(52));
            EXPECT_FALSE(c.write(53));
        }
        EXPECT_EQ(AfxTakeScriptedMessageLog(), told) << "told again after a write landed";
    }
    AfxSetUserSettingsIniPath("");
}

TEST(IniFileTest, AFileThatCannotBeReadIsNotWritten)
{
    const char* const text = "[A]\r\nx=1\r\n[B]\r\ny=2\r\n";
    const struct {
        const char* name;
        std::function<BOOL(const char*)> write;
    } cases[] = {
        {"a key", [](const char* f) { return WritePrivateProfileString("C", "z", "3", f); }},
        {"a key deleted", [](const char* f) { return WritePrivateProfileString("A", "x", nullptr, f); }},
        {"a section deleted", [](const char* f) { return WritePrivateProfileString("A", nullptr, nullptr, f); }},
        {"a section", [](const char* f) { return WritePrivateProfileSection("C", "z=3\0", f); }},
    };
    for (const auto& c : cases) {
        TempDir dir;
        chmod(dir.path().c_str(), 0777);
        dir.Write("s.ini", text);
        const std::string f = dir.File("s.ini");
        EXPECT_FALSE(WriteWithoutReadRights(f, [&] { return c.write(f.c_str()); })) << c.name;
        EXPECT_EQ(dir.Read("s.ini"), text) << c.name;
    }
}

// A pipe at the profile would hold every reader, /dev/zero or a runaway file would fill memory:
// each reads as empty at once, is told once naming it and why, and is never written through.
TEST(IniFileTest, AProfileThatIsNoFileOrTooLargeReadsAsEmptyIsToldOnceAndIsNotWritten)
{
    const struct {
        const char* name;
        const char* why;
        std::function<void(const std::string&)> make;
    } cases[] = {
        {"a pipe", "is not a file but a device, pipe or socket: it cannot be a settings file.",
         [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
        {"/dev/zero", "is not a file but a device, pipe or socket: it cannot be a settings file.",
         [](const std::string& p) { ASSERT_EQ(symlink("/dev/zero", p.c_str()), 0); }},
        {"too large", "is larger than a settings file can be (16384 KiB): it is not one.",
         [](const std::string& p) {
             std::fclose(std::fopen(p.c_str(), "w"));
             ASSERT_EQ(truncate(p.c_str(), kLargestIniFile + 1), 0);
         }},
    };
    AfxSetRegistryKey("Quorvex Korvane");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir home;
        const std::string path = AfxGetProfilePath().GetString();  // its folder is made
        c.make(path);
        struct stat before {};
        ASSERT_EQ(lstat(path.c_str(), &before), 0);
        AfxTakeScriptedMessageLog();

        alarm(30);  // a reader that waits on the pipe fails the test instead of hanging it
        const UINT first = AfxGetProfileInt("A", "x", 7);
        const UINT second = AfxGetProfileInt("A", "x", 7);
        const BOOL written = AfxWriteProfileInt("A", "x", 1);
        alarm(0);
        EXPECT_EQ(first, 7u);
        EXPECT_EQ(second, 7u);
        EXPECT_FALSE(written);
        const std::vector<CString> told = AfxTakeScriptedMessageLog();
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0], CString("MSGBOX:\"") + path.c_str() + "\" " + c.why + "\r\n" + kSettingsFileLeftAlone);
        struct stat after {};
        ASSERT_EQ(lstat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << "the same file at the name";
        EXPECT_EQ(after.st_size, before.st_size);
    }
}

// A text holds views into its bytes and into the lines its edits made: they
// stay good when the text moves and the text it moved from is gone, short
// texts that fit inside a string object too.
TEST(IniFileTest, ATextReadsItsLinesAfterAMove)
{
    auto first = std::make_unique<CIniText>(std::string("[A]\nk=v\n"));
    ASSERT_TRUE(first->WriteString("A", "n", "1"));
    CIniText moved(std::move(*first));
    first.reset();
    CIniText text;
    text = std::move(moved);
    char value[8];
    text.GetString("a", "K", "", value, sizeof value);
    EXPECT_STREQ(value, "v");
    EXPECT_EQ(text.GetInt("A", "n", 0), 1u);
    EXPECT_EQ(text.Text(), "[A]\r\nk=v\r\nn=1\r\n");
}
