/*
 * Exercises the watch list's pieces: how a watch value is formatted, how a drive reply is routed
 * to its watch by job number, how rows move, and how the list and its display settings persist to
 * the profile, a property bag and a list file. It also covers the check that turns a typed
 * register query into expressions. Helpers build drive replies and a two-watch list, and serialize
 * a bag into raw file bytes. Each persistence test first creates a TempDir. The damaged-file cases
 * show that a failed load changes neither the list nor the settings passed in.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "distribution/AmpResponseToGui.h"
#include "foundation/DPropertyList.h"
#include "platform/core/Archive.h"
#include "platform/core/File.h"
#include "platform/core/Profile.h"
#include "setup/io/WatchDisplaySettings.h"
#include "setup/io/WatchListFile.h"
#include "setup/io/WatchQueryCheck.h"
#include "setup/io/WatchRegisterList.h"
#include "testing/TempDir.h"

namespace {

// One formatting case: the raw value, its width in bytes, the display and pad modes, the
// format-suffix flag, and the text expected back.
struct FormCase {
    DWORD value;
    int width;
    int displayAs;
    int padAs;
    int showFormat;
    const char* text;
};

TEST(WatchRegisterItem, DisplayForms)
{
    // Worked examples: 0x12 shown as high bits is "1,4" because bits 1 and 4 are set. A signed
    // 0xFF of width 1 is -1, but a signed 0xFFFF of width 4 is 65535, since bit 31 is clear. A
    // width of 0 gives "0". The suffix flag adds " (hex)", " (bin)" or " (bits)" but nothing for
    // signed or unsigned, and an empty bit list with the flag is just " (bits)".
    const FormCase cases[] = {
        {0x1A, 4, kWatchHex, 0, 0, "1a"},
        {0x1A, 4, kWatchHex, 2, 0, "0000001a"},
        {0x1A, 4, kWatchHex, 2, 1, "0000001a (hex)"},
        {0x12345, 4, kWatchHex, 0, 0, "12345"},
        {5, 1, kWatchBinary, 0, 0, "00000101"},
        {5, 1, kWatchBinary, 1, 1, "0000000000000101 (bin)"},
        {0x80000000u, 4, kWatchBinary, 2, 0, "10000000000000000000000000000000"},
        {0x12, 4, kWatchHighBits, 2, 0, "1,4"},
        {0, 4, kWatchHighBits, 2, 0, ""},
        {0, 4, kWatchHighBits, 2, 1, " (bits)"},
        {0xFF, 1, kWatchSigned, 2, 1, "-1"},
        {0xFF, 1, kWatchUnsigned, 2, 1, "255"},
        {0xFFFF, 2, kWatchSigned, 2, 0, "-1"},
        {0xFFFF, 4, kWatchSigned, 2, 0, "65535"},
        {0xFF, 0, kWatchSigned, 2, 0, "0"},
        {0xFFFFFFFFu, 4, kWatchUnsigned, 2, 0, "4294967295"},
    };
    // On failure the message names the value, display mode and pad mode, so one broken row can be
    // told apart from the others.
    for (const FormCase& c : cases)
        EXPECT_EQ(std::string(CWatchRegisterItem::FormatValue(c.value, c.width, c.displayAs, c.padAs, c.showFormat)),
                  c.text)
            << c.value << " as " << c.displayAs << " pad " << c.padAs;
}

// Builds a drive reply, with the reply time given in seconds; 0.012 shows as "(12ms)".
CAmpResponseToGui Reply(DWORD queryId, LONG value, BYTE width, WORD error, double seconds)
{
    CAmpResponseToGui reply;
    reply.m_queryId = queryId;
    reply.m_value = value;
    reply.m_width = width;
    reply.m_error = error;
    reply.m_replyTime = seconds;
    return reply;
}

// ApplyReply returns how many watches took the reply. Error 37 turns the text into "Off-line" and
// fills the error text, error 1 gives "ERROR", and an unknown job (9) updates nothing.
TEST(WatchRegisterList, ApplyReplyFindsTheWatchByItsJob)
{
    CWatchRegisterList list;
    CWatchRegisterItem item;
    item.m_displayAs = kWatchHex;
    CWatchRegisterItem* hex = list.Add(item);
    CWatchRegisterItem* plain = list.Add(CWatchRegisterItem());
    list.SetJob(hex, 7);
    list.SetJob(plain, 8);

    EXPECT_EQ(list.ApplyReply(Reply(7, 0x1A, 2, 0, 0.012), 1, 1), 1);
    EXPECT_EQ(std::string(hex->m_valueText), "0000001a (hex) (12ms)");
    EXPECT_EQ(list.ApplyReply(Reply(8, 3, 1, 37, 0.5), 1, 1), 1);
    EXPECT_EQ(std::string(plain->m_valueText), "Off-line");
    EXPECT_FALSE(plain->m_errorText.IsEmpty());
    EXPECT_EQ(list.ApplyReply(Reply(8, 3, 1, 1, 0.004), 0, 1), 1);
    EXPECT_EQ(std::string(plain->m_valueText), "ERROR (4ms)");
    EXPECT_EQ(list.ApplyReply(Reply(9, 3, 1, 0, 0), 1, 1), 0);

    // A new job replaces the old mapping; a removed watch no longer answers.
    list.SetJob(hex, 10);
    // After SetJob(hex, 10), job 7 no longer reaches that watch.
    EXPECT_EQ(list.ApplyReply(Reply(7, 1, 1, 0, 0), 0, 0), 0);
    list.Remove(hex);
    // The removed watch's job 10 answers nothing, and one watch is left.
    EXPECT_EQ(list.ApplyReply(Reply(10, 1, 1, 0, 0), 0, 0), 0);
    EXPECT_EQ(list.GetCount(), 1);
}

TEST(WatchRegisterList, MoveKeepsTheOrderOfTheMovedRows)
{
    CWatchRegisterList list;
    for (const char* name : {"A", "B", "C", "D", "E"}) {
        CWatchRegisterItem item;
        item.m_queryExpression = name;
        list.Add(item);
    }
    // Rows 1 and 3 (B, D) go to index 0 in their old order: BDACE. An index equal to the count (5)
    // appends them at the end.
    list.MoveTo({1, 3}, 0);
    std::string order;
    for (int i = 0; i < list.GetCount(); ++i)
        order += list.GetAt(i)->m_queryExpression;
    EXPECT_EQ(order, "BDACE");
    list.MoveTo({0, 1}, 5);
    order.clear();
    for (int i = 0; i < list.GetCount(); ++i)
        order += list.GetAt(i)->m_queryExpression;
    EXPECT_EQ(order, "ACEBD");
}

TEST(WatchRegisterList, ProfileTakesDefaultsForMissingValues)
{
    TempDir home;
    // The count claims two watches, but only the first has an expression, so the second must come
    // back with every default.
    AfxWriteProfileString(kWatchListSection, "nWatchCount", "2");
    AfxWriteProfileString(kWatchListSection, "stQueryExpression0", "ABC");
    CWatchRegisterList list;
    list.LoadFromProfile(kWatchListSection);
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(std::string(list.GetAt(0)->m_queryExpression), "ABC");
    const CWatchRegisterItem& second = *list.GetAt(1);
    EXPECT_TRUE(second.m_queryExpression.IsEmpty());
    EXPECT_EQ(second.m_enabled, 1);
    // Defaults for a missing watch: enabled, 0.2 s period, pad mode 2, white row and black text.
    EXPECT_DOUBLE_EQ(second.m_updateSecs, 0.2);
    EXPECT_EQ(second.m_padAs, 2);
    EXPECT_EQ(second.m_rowColour, 0xFFFFFF);
    EXPECT_EQ(second.m_textColour, 0);
}

TEST(WatchRegisterList, ProfileSaveWorksFirstAndDropsALongerEarlierList)
{
    TempDir home;
    CWatchRegisterList list;
    CWatchRegisterItem item;
    item.m_queryExpression = "XYZ";
    item.m_updateSecs = 1.5;
    item.m_displayAs = kWatchBinary;
    list.Add(item);
    list.Add(item);
    ASSERT_TRUE(list.SaveToProfile(kWatchListSection));
    // The period is stored as fixed six-decimal text.
    EXPECT_EQ(std::string(AfxGetProfileString(kWatchListSection, "fUpdateSecs0")), "1.500000");
    list.Remove(list.GetAt(1));
    ASSERT_TRUE(list.SaveToProfile(kWatchListSection));
    // Saving one watch after two must clear the second watch's keys, or a later load could find a
    // stale entry.
    EXPECT_TRUE(AfxGetProfileString(kWatchListSection, "stQueryExpression1").IsEmpty());

    CWatchRegisterList loaded;
    loaded.LoadFromProfile(kWatchListSection);
    ASSERT_EQ(loaded.GetCount(), 1);
    EXPECT_EQ(loaded.GetAt(0)->m_displayAs, kWatchBinary);
    EXPECT_DOUBLE_EQ(loaded.GetAt(0)->m_updateSecs, 1.5);
}

// The second watch is copied from the first, so it keeps the first's description, drive, pad mode
// and row colour and changes only its expression, enabled flag and period.
CWatchRegisterList TwoWatches()
{
    CWatchRegisterList list;
    CWatchRegisterItem item;
    item.m_queryExpression = "ABC";
    item.m_description = "first";
    item.m_drive = 3;
    item.m_padAs = 1;
    item.m_rowColour = 0x00FF00;
    list.Add(item);
    item.m_queryExpression = "XYZ";
    item.m_enabled = 0;
    item.m_updateSecs = 0.05;
    list.Add(item);
    return list;
}

TEST(WatchRegisterList, BagRoundTripRemovesTheEarlierWatches)
{
    CDPropertyList bag;
    CWatchRegisterList three = TwoWatches();
    three.Add(CWatchRegisterItem());
    three.SaveToBag(bag);
    // Saving two watches over a bag that held three must remove the third's keys.
    TwoWatches().SaveToBag(bag);
    CString ignored;
    EXPECT_FALSE(bag.GetString("stQueryExpression2", ignored));

    CWatchRegisterList loaded;
    ASSERT_TRUE(loaded.LoadFromBag(bag));
    ASSERT_EQ(loaded.GetCount(), 2);
    EXPECT_EQ(std::string(loaded.GetAt(1)->m_queryExpression), "XYZ");
    EXPECT_EQ(loaded.GetAt(1)->m_enabled, 0);
    EXPECT_DOUBLE_EQ(loaded.GetAt(1)->m_updateSecs, 0.05);
    EXPECT_EQ(loaded.GetAt(0)->m_rowColour, 0x00FF00);
    EXPECT_EQ(loaded.GetAt(0)->m_drive, 3);

    CDPropertyList empty;
    // An empty bag is a valid empty list: the load succeeds and clears the earlier watches.
    EXPECT_TRUE(loaded.LoadFromBag(empty));
    EXPECT_EQ(loaded.GetCount(), 0);
}

TEST(WatchListFile, RoundTripsListAndSettings)
{
    TempDir home;
    CWatchDisplaySettings settings;
    settings.m_showUpdateTime = 0;
    settings.m_fontPts10 = 120;
    settings.m_valueColWidth = 140;
    CString error;
    ASSERT_TRUE(CWatchListFile::Save(home.File("a.wls").c_str(), TwoWatches(), settings, error));

    CWatchRegisterList list;
    CWatchDisplaySettings loaded;
    ASSERT_TRUE(CWatchListFile::Load(home.File("a.wls").c_str(), list, loaded, error)) << error;
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(loaded.m_showUpdateTime, 0);
    // m_showValueFormat was never set on save, yet it comes back as 1.
    EXPECT_EQ(loaded.m_showValueFormat, 1);
    EXPECT_EQ(loaded.m_fontPts10, 120);
    EXPECT_EQ(loaded.m_valueColWidth, 140);
}

// Returns the bytes of a two-watch bag after change is applied, written through an archive; the
// inner scope closes the archive and file before they are read back.
std::string SavedBag(void (*change)(CDPropertyList&))
{
    CDPropertyList bag;
    TwoWatches().SaveToBag(bag);
    change(bag);
    TempDir folder;
    {
        CFile file(folder.File("bag").c_str(), CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&file, CArchive::store);
        bag.Serialize(ar);
        ar.Close();
        file.Close();
    }
    return folder.Read("bag");
}

// Every damaged file must fail with a message and leave the caller's one "KEPT" watch and font
// size 77 as they were. Refused cases include display mode 5, pad mode -1, periods of 0 and 100
// seconds, a huge count, and counts larger than the entries present.
TEST(WatchListFile, DamagedFilesLoadNothing)
{
    TempDir home;
    const std::string good = SavedBag([](CDPropertyList&) {});
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"text", "this is not an archive"},
        {"truncated", good.substr(0, good.size() / 2)},
        {"empty", ""},
        {"displayAs", SavedBag([](CDPropertyList& b) { b.SetInt("nDisplayAs1", 5); })},
        {"padAs", SavedBag([](CDPropertyList& b) { b.SetInt("nPadAs0", -1); })},
        {"period0", SavedBag([](CDPropertyList& b) { b.SetString("fUpdateSecs1", "0.000000"); })},
        {"period100000", SavedBag([](CDPropertyList& b) { b.SetString("fUpdateSecs0", "100.000000"); })},
        {"count", SavedBag([](CDPropertyList& b) { b.SetInt("nWatchCount", 2000000000); })},
        {"count beyond the entries", SavedBag([](CDPropertyList& b) { b.SetInt("nWatchCount", 65280); })},
        {"one watch without entries", SavedBag([](CDPropertyList& b) { b.SetInt("nWatchCount", 3); })},
    };
    for (const auto& c : cases) {
        home.Write("bad.wls", c.bytes);
        CWatchRegisterList list;
        CWatchRegisterItem kept;
        kept.m_queryExpression = "KEPT";
        list.Add(kept);
        CWatchDisplaySettings settings;
        settings.m_fontPts10 = 77;
        CString error;
        EXPECT_FALSE(CWatchListFile::Load(home.File("bad.wls").c_str(), list, settings, error)) << c.name;
        EXPECT_FALSE(error.IsEmpty()) << c.name;
        ASSERT_EQ(list.GetCount(), 1) << c.name;
        EXPECT_EQ(std::string(list.GetAt(0)->m_queryExpression), "KEPT") << c.name;
        EXPECT_EQ(settings.m_fontPts10, 77) << c.name;
    }
    CWatchRegisterList list;
    CWatchDisplaySettings settings;
    CString error;
    // A missing file also fails.
    EXPECT_FALSE(CWatchListFile::Load(home.File("missing.wls").c_str(), list, settings, error));
}

// A save into a folder that does not exist must fail with a message, and a.wls must keep the bytes
// it had before.
TEST(WatchListFile, FailedSaveLeavesThePreviousFile)
{
    TempDir home;
    CString error;
    ASSERT_TRUE(CWatchListFile::Save(home.File("a.wls").c_str(), TwoWatches(), CWatchDisplaySettings(), error));
    const std::string before = home.Read("a.wls");
    EXPECT_FALSE(
        CWatchListFile::Save((home.path() + "/no/such/folder/a.wls").c_str(), TwoWatches(), CWatchDisplaySettings(), error));
    EXPECT_FALSE(error.IsEmpty());
    EXPECT_EQ(home.Read("a.wls"), before);
}

}  // namespace

namespace {

// Brackets expand into one expression per register: "[1-3]" gives three, and commas and ranges
// mix. Add mode 0 refuses any range, and a value after a space is refused as setting a register.
// Spaces around the numbers are allowed, but "1 0" is not a list. 0-5000 names 5001 registers,
// above the 1000 limit.
TEST(WatchQueryCheck, RangesAndRefusals)
{
    const struct {
        const char* text;
        int addMode;
        const char* result;  // expressions joined by "|", or the message
    } cases[] = {
        {"ABC", 1, "ABC"},
        {"ABC[1-3]", 1, "ABC1|ABC2|ABC3"},
        {"AB[1,3,5-6]", 1, "AB1|AB3|AB5|AB6"},
        {"ABC[1]", 0, "Cannot use ranges here."},
        {"ABC 100", 1, "Cannot set register value here."},
        {"ABC 1[1-2]", 1, "Cannot set register value here."},
        {"abc def ghi", 1, "Invalid register query entered."},
        {"[1-3]", 1, "Invalid register query entered."},
        {"ABC]1[", 1, "Invalid register query entered."},
        {"ABC[1-3", 1, "Invalid register query entered."},
        {"ABC[x]", 1, "\"Register query\" takes register numbers such as 1,3,5-7 between its brackets; \"x\" is not such a list, and nothing was added."},
        {"ABC[1 0]", 1, "\"Register query\" takes register numbers such as 1,3,5-7 between its brackets; \"1 0\" is not such a list, and nothing was added."},
        {"ABC[ 1, 3 ]", 1, "ABC1|ABC3"},
        {"ABC[0-5000]", 1, "A range may name at most 1000 registers."},
    };
    for (const auto& c : cases) {
        CStringArray expressions;
        CString error;
        std::string result;
        // On success the expressions are joined with "|"; otherwise the error text is what gets
        // compared.
        if (CWatchQueryCheck::Check(c.text, c.addMode, expressions, error)) {
            for (int i = 0; i < expressions.GetSize(); ++i)
                result += (i ? "|" : "") + std::string(expressions[i]);
        } else {
            result = error;
        }
        EXPECT_EQ(result, c.result) << c.text;
    }
}

}  // namespace
