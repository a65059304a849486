/*
 * Tests CDIniFile, the key=value settings store, from text and from files. They cover how LoadText
 * splits and trims a line, and how an overlong line is read in pieces. They check that a load,
 * edit and save keeps the file's key order and appends new keys, and that the typed getters leave
 * the caller's value alone when a key is missing and narrow when it is not. They also check that
 * doubles survive SaveText and LoadText unchanged, and that a failed load or save returns false
 * and leaves the old file as it was.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "scope/DIniFile.h"
#include "testing/TempDir.h"

namespace {
// Binary mode, so saved line endings are compared byte for byte.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// One line of input, the key looked up in it and the value expected for that key.
struct LineCase {
    const char* text;
    const char* key;
    const char* value;  // null: no key is stored
};

TEST(DIniFile, LinesSplitAtTheFirstEqualsAndTrimOnlyTheWholeLine)
{
    // Only the whole line is trimmed, so "Key = value" stores the key "Key " and the value "
    // value". A line with an empty key or with no "=" stores nothing, which is why GetCount must
    // then be 0.
    const LineCase cases[] = {
        {"Scope.XLabel=Time", "Scope.XLabel", "Time"},
        {"Key=a=b=c", "Key", "a=b=c"},
        {"Key = value", "Key ", " value"},
        {"   Padded=both   \r", "Padded", "both"},
        {"=NoKey", "", nullptr},
        {"NoEquals", "NoEquals", nullptr},
        {"Empty=", "Empty", ""},
        {"\xEF\xBB\xBF" "Marked=1", "Marked", "1"},  // an editor's byte-order mark before the first key
    };
    for (const LineCase& c : cases) {
        CDIniFile store;
        // The "\n" makes each case a complete line, as in a file.
        store.LoadText(std::string(c.text) + "\n");
        CString value;
        EXPECT_EQ(store.GetString(c.key, value), c.value != nullptr) << c.text;
        if (c.value) {
            EXPECT_STREQ(value, c.value) << c.text;
        } else {
            EXPECT_EQ(store.GetCount(), 0) << c.text;
        }
    }
}

TEST(DIniFile, LongLinesAreReadInPiecesOf999)
{
    // The second piece starts 999 characters in and carries its own "=".
    const std::string line = "Long=" + std::string(994, 'a') + "Tail=end";
    // Trace: "Long=" is 5 characters and the 994 'a' bring the line to 999. The first piece is
    // therefore key "Long" with 994 characters of value, and "Tail=end" is read as a line of its
    // own.
    CDIniFile store;
    store.LoadText(line + "\nNext=1\n");
    CString value;
    ASSERT_TRUE(store.GetString("Long", value));
    EXPECT_EQ(value.GetLength(), 994);
    EXPECT_TRUE(store.GetString("Tail", value));
    EXPECT_STREQ(value, "end");
    int next = 0;
    EXPECT_TRUE(store.GetInt("Next", next));
    EXPECT_EQ(next, 1);
}

TEST(DIniFile, ReloadKeepsTheFileOrderAndAppendsNewKeys)
{
    TempDir dir;
    const std::string path = dir.File("ScopeSettingsV2.dat");
    // The first line ends in "\r\n", so the save must write it back with "\n" alone.
    dir.Write("ScopeSettingsV2.dat", "B=2\r\nA=1\nC=3\n");
    CDIniFile store;
    ASSERT_TRUE(store.LoadFile(path.c_str()));
    store.SetInt("A", 10);
    store.SetString("D", "new");
    ASSERT_TRUE(store.SaveFile(path.c_str()));
    // A keeps its place with its new value, the new key D goes last, and the "\r" is gone.
    EXPECT_EQ(ReadAll(path), "B=2\nA=10\nC=3\nD=new\n");
}

TEST(DIniFile, MissingKeysLeaveTheCallersDefault)
{
    CDIniFile store;
    store.LoadText("Byte=300\nShort=70000\nNeg=-5\nColor=6316064\nD=2.5\n");
    int whole = 42;
    EXPECT_FALSE(store.GetInt("Missing", whole));
    EXPECT_EQ(whole, 42);
    double d = 7.0;
    EXPECT_FALSE(store.GetDouble("Missing", d));
    EXPECT_EQ(d, 7.0);
    BYTE byte = 0;
    EXPECT_TRUE(store.GetByte("Byte", byte));
    // GetByte keeps the low byte: 300 & 0xFF is 44.
    EXPECT_EQ(byte, 300 & 0xFF);
    short s = 0;
    EXPECT_TRUE(store.GetShort("Short", s));
    // 70000 does not fit a short, and the expected result is the value cast to short, 4464.
    EXPECT_EQ(s, static_cast<short>(70000));
    store.SetShort("S", -2);
    EXPECT_TRUE(store.GetInt("S", whole));
    EXPECT_EQ(whole, -2);
    DWORD color = 0;
    EXPECT_TRUE(store.GetColor("Color", color));
    // 6316064 written in hex is 0x606020.
    EXPECT_EQ(color, 0x606020u);
    EXPECT_TRUE(store.GetDouble("D", d));
    EXPECT_EQ(d, 2.5);
}

TEST(DIniFile, DoublesKeepEveryDigitAndStayShort)
{
    // Each value must read back bit for bit, small, large, negative and zero alike.
    const double values[] = {0.1, 10.0, -100.0, 1.2345678901234, 1e-9, 123456789.125, 0.0};
    for (double v : values) {
        CDIniFile store;
        store.SetDouble("V", v);
        CDIniFile reloaded;
        reloaded.LoadText(store.SaveText().str());
        double back = -1.0;
        ASSERT_TRUE(reloaded.GetDouble("V", back));
        EXPECT_EQ(back, v);
    }
    CDIniFile store;
    store.SetDouble("A", 0.1);
    store.SetDouble("B", 10.0);
    // The shortest text that reads back exactly: "0.1", not a 17-digit form, and "10" with no
    // decimal point.
    EXPECT_STREQ(store.SaveText(), "A=0.1\nB=10\n");
}

TEST(DIniFile, UnreadableOrUnwritablePathsFailAndKeepTheOldFile)
{
    TempDir dir;
    CDIniFile store;
    EXPECT_FALSE(store.LoadFile(dir.File("none.dat").c_str()));
    store.SetInt("A", 1);
    EXPECT_FALSE(store.SaveFile(dir.File("no/such/folder.dat").c_str()));

    dir.Write("old.dat", "Old=1\n");
    // The folder is made read-only, so no file can be created, removed or renamed in it until the
    // permissions are restored on the next line.
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    const bool saved = store.SaveFile(dir.File("old.dat").c_str());
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all);
    // Root ignores the folder's permissions, so the save is required to fail only for other users.
    if (geteuid() != 0) {
        EXPECT_FALSE(saved);
    }
    // Whenever the save did fail, old.dat must still hold its original text.
    if (!saved) {
        EXPECT_EQ(ReadAll(dir.File("old.dat")), "Old=1\n");
    }
}
}  // namespace
