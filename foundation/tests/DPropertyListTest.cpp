/*
 * Tests for CDPropertyList, an ordered list of named string values with typed setters and getters
 * that can be saved to and loaded from a CArchive. The helpers Names, Store and Load let each test
 * compare the list's order and values as one string and push it through a file in a temporary
 * folder. The tests check where set names go, how text converts to numbers, the exact archive
 * bytes, and that a load which fails or meets odd input leaves the list as it was or keeps its
 * order.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/DPropertyList.h"
#include "testing/TempDir.h"

namespace {

// Walks from the head and appends "name=value;" for each property, so a single string comparison
// checks both order and values.
std::string Names(const CDPropertyList& list)
{
    std::string names;
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        const CDProperty* p = list.GetNext(pos);
        names += p->m_name.str() + "=" + p->m_value.str() + ";";
    }
    return names;
}

void Store(const TempDir& dir, CDPropertyList& list)
{
    CFile file(dir.File("bag.bin").c_str(), CFile::modeCreate | CFile::modeWrite);
    // The archive is closed before the file so that its buffered bytes reach the file before the
    // file is closed.
    CArchive ar(&file, CArchive::store);
    list.Serialize(ar);
    ar.Close();
    file.Close();
}

void Load(const TempDir& dir, CDPropertyList& list)
{
    CFile file(dir.File("bag.bin").c_str(), CFile::modeRead);
    // Nothing is closed here: the archive and file close when they leave scope, after Serialize
    // has thrown or returned.
    CArchive ar(&file, CArchive::load);
    list.Serialize(ar);
}

}  // namespace

TEST(DPropertyListTest, SettersKeepFirstPositionAndFormatValues)
{
    CDPropertyList list;
    // The expected text below shows 1/3 written to fifteen significant digits and 0.1 with no
    // trailing zeros.
    EXPECT_EQ(list.SetDouble("third", 1.0 / 3.0), 1);
    list.SetDouble("tenth", 0.1);
    list.SetInt("i", -12);
    list.SetLong("l", 1234567L);
    list.SetString("Name", "x");
    // Names are case-sensitive, so "name" is a second entry; setting "Name" again changes the
    // value in place and keeps its first position.
    list.SetString("name", "lower");
    list.SetString("Name", "y");
    EXPECT_EQ(Names(list), "third=0.333333333333333;tenth=0.1;i=-12;l=1234567;Name=y;name=lower;");
}

TEST(DPropertyListTest, GettersConvertAndMissingNamesLeaveTheValue)
{
    CDPropertyList list;
    list.SetString("mixed", "12abc");
    list.SetString("word", "abc");
    list.SetString("exp3", "1.5e+003");
    list.SetString("exp2", "1.5e+03");
    int i = 99;
    EXPECT_EQ(list.GetInt("mixed", i), 1);
    EXPECT_EQ(i, 12);
    // A name that is found counts as success even when its text holds no digits: the value becomes
    // 0 and the call still returns 1.
    EXPECT_EQ(list.GetInt("word", i), 1);
    EXPECT_EQ(i, 0);
    double d = 0;
    list.GetDouble("exp3", d);
    EXPECT_DOUBLE_EQ(d, 1500);
    list.GetDouble("exp2", d);
    EXPECT_DOUBLE_EQ(d, 1500);

    int untouchedInt = 7;
    long untouchedLong = 8;
    double untouchedDouble = 9;
    CString untouchedText = "keep";
    // A differently cased name is missing like any other, so the getter returns 0 and leaves the
    // caller's variable unchanged.
    EXPECT_EQ(list.GetInt("MIXED", untouchedInt), 0);
    EXPECT_EQ(list.GetLong("none", untouchedLong), 0);
    EXPECT_EQ(list.GetDouble("none", untouchedDouble), 0);
    EXPECT_EQ(list.GetString("none", untouchedText), 0);
    EXPECT_EQ(untouchedInt, 7);
    EXPECT_EQ(untouchedLong, 8);
    EXPECT_EQ(untouchedDouble, 9);
    EXPECT_EQ(untouchedText, "keep");

    // Removing a name that is already gone returns 0 and changes nothing.
    EXPECT_EQ(list.Remove("word"), 1);
    EXPECT_EQ(list.Remove("word"), 0);
    EXPECT_EQ(list.GetCount(), 3);
}

TEST(DPropertyListTest, ArchiveLayoutAndRoundTrip)
{
    TempDir dir;
    CDPropertyList list;
    list.SetString("a", "1");
    list.SetString("bc", "");
    Store(dir, list);
    const std::string bytes = dir.Read("bag.bin");
    const std::string expected = std::string("\x02\x00\xFF\xFF\x01\x00\x0A\x00", 8) + "CDProperty" + "\x01" "a" "\x01" "1" +
                                 std::string("\x01\x80\x02", 3) + "bc" + std::string("\x00", 1);
    EXPECT_EQ(bytes, expected);

    CDPropertyList loaded;
    // This entry must vanish after the load, which shows that Serialize replaces the list rather
    // than adding to it.
    loaded.SetString("old", "gone");
    Load(dir, loaded);
    EXPECT_EQ(Names(loaded), "a=1;bc=;");
    // Storing the loaded list again must give the same bytes, so a load keeps everything a store
    // writes.
    Store(dir, loaded);
    EXPECT_EQ(dir.Read("bag.bin"), expected);
}

TEST(DPropertyListTest, BadArchiveLeavesTheListAsItWas)
{
    const std::string good = std::string("\x02\x00\xFF\xFF\x01\x00\x0A\x00", 8) + "CDProperty" + "\x01" "a" "\x01" "1";
    const std::string cases[] = {
        good,                                            // second element missing
        good + std::string("\x01\x80\x05" "ab", 5),      // second element cut short
        good + std::string("\x00\x00", 2),               // null element
        good + std::string("\x02\x00", 2),               // the first element again
        good + std::string("\x07\x80", 2),               // class index never written
    };
    TempDir dir;
    for (const std::string& bytes : cases) {
        dir.Write("bag.bin", bytes);
        CDPropertyList list;
        list.SetString("keep", "me");
        // The byte count streamed with a failure tells which case broke. The list must keep its
        // entry after the throw, so a load may only replace the list once the whole record has
        // been read.
        EXPECT_THROW(Load(dir, list), CArchiveException) << bytes.size();
        EXPECT_EQ(Names(list), "keep=me;");
    }
}

// Bags of several windows share one archive: a bag naming another bag's element
// would give it two owners, each deleting it.
TEST(DPropertyListTest, AnElementOfAnEarlierListInTheSameArchiveIsRefused)
{
    const std::string first = std::string("\x01\x00\xFF\xFF\x01\x00\x0A\x00", 8) + "CDProperty" + "\x01" "a" "\x01" "1";
    TempDir dir;
    // Both lists are read through one CArchive, so the later list can name an object that the
    // earlier read has already made.
    dir.Write("bag.bin", first + std::string("\x01\x00\x02\x00", 4));
    CFile file(dir.File("bag.bin").c_str(), CFile::modeRead);
    CArchive ar(&file, CArchive::load);
    CDPropertyList earlier;
    earlier.Serialize(ar);
    EXPECT_EQ(Names(earlier), "a=1;");
    CDPropertyList later;
    later.SetString("keep", "me");
    EXPECT_THROW(later.Serialize(ar), CArchiveException);
    EXPECT_EQ(Names(later), "keep=me;");
}

// An archive may name a property twice: look-ups find the first, as a walk from the head
// does, and once it is removed the second comes forward.
TEST(DPropertyListTest, ANameArchivedTwiceIsFoundFirstThenSecond)
{
    TempDir dir;
    {
        // The inner block closes the archive and file and destroys these properties before the
        // list reads the file.
        CDProperty first(CString("x")), other(CString("y")), second(CString("x"));
        first.m_value = "1";
        other.m_value = "2";
        second.m_value = "3";
        CFile file(dir.File("bag.bin").c_str(), CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&file, CArchive::store);
        // The count and then the three objects are written by hand, because SetString would never
        // put a second "x" into a list.
        ar.WriteCount(3);
        ar << &first << &other << &second;
        ar.Close();
        file.Close();
    }
    CDPropertyList list;
    list.SetInt("stale", 9);
    Load(dir, list);
    int value = 0;
    EXPECT_FALSE(list.GetInt("stale", value)) << "the loaded list replaced the earlier names";
    ASSERT_TRUE(list.GetInt("x", value));
    EXPECT_EQ(value, 1);
    // Only the first "x" changes. The printed order shows the second "x" stays where it was.
    list.SetInt("x", 4);
    EXPECT_EQ(Names(list), "x=4;y=2;x=3;");
    EXPECT_EQ(list.Remove("x"), 1);
    ASSERT_TRUE(list.GetInt("x", value));
    EXPECT_EQ(value, 3);
    EXPECT_EQ(list.Remove("x"), 1);
    EXPECT_EQ(list.Remove("x"), 0);
    // Once both "x" entries are gone, the name is new and goes to the end of the list.
    list.SetInt("x", 5);
    EXPECT_EQ(Names(list), "y=2;x=5;");
}
