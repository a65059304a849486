// Script sections and the ".kvs" file: what a file holds, how it reads back,
// and what a file that is no script does.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/ScriptSectionList.h"
#include "foundation/DPropertyList.h"
#include "platform/core/Archive.h"
#include "platform/core/File.h"
#include "platform/core/FileReplacement.h"
#include "testing/TempDir.h"

namespace {

// Tests for reading and writing script sections through a property bag, and for the ".kvs" file
// that holds such a bag. Small helpers list a section list's titles or a bag's property names in
// stored order, build the expected archive bytes of one text property, and serialize any bag
// straight to a file so a test can make well-formed files that are no script. The tests go from a
// bag to sections, from a section's text to lines and back, from sections to a bag, and from a
// list to file bytes and back. They then check the error text that failed loads and saves give.
std::vector<std::string> Titles(const CScriptSectionList& list)
{
    std::vector<std::string> titles;
    for (POSITION pos = list.GetHeadPosition(); pos;)
        titles.push_back(list.GetNext(pos)->m_title.str());
    return titles;
}

// Walks the bag in its stored order, so a test can check the position of each property as well as
// its presence.
std::vector<std::string> Names(const CDPropertyList& bag)
{
    std::vector<std::string> names;
    for (POSITION pos = bag.GetHeadPosition(); pos;)
        names.push_back(bag.GetNext(pos)->m_name.str());
    return names;
}

// Archive bytes of one text property after the first (the class is known by then).
std::string Text(const std::string& s) { return std::string(1, static_cast<char>(s.size())) + s; }
// The head, then the name, then the value, each text written as one length byte followed by its
// characters. Only the first property of a file carries the head with the class name, so the
// caller says which one it is building.
std::string Property(const std::string& name, const std::string& value, bool first)
{
    const std::string head = first ? std::string("\xFF\xFF\x01\x00\x0A\x00", 6) + "CDProperty"
                                   : std::string("\x01\x80", 2);
    return head + Text(name) + Text(value);
}

// Serializes any bag the way a script file is written, so the load tests can meet a well-formed
// bag that simply lacks a section count.
void WriteBag(const TempDir& dir, const char* name, CDPropertyList& bag)
{
    CFile file(dir.File(name).c_str(), CFile::modeCreate | CFile::modeWrite);
    CArchive ar(&file, CArchive::store);
    bag.Serialize(ar);
    ar.Close();
    file.Close();
}

}  // namespace

TEST(ScriptFileTest, ReadingABagGivesTheSectionsItHolds)
{
    // what names the case in failure output; result is ReadProperties' expected return, 1 for a
    // read that succeeds and 0 for one that fails; titles are the sections the list holds
    // afterwards.
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> properties;
        int result;
        std::vector<std::string> titles;
    };
    // A missing title falls back to "New Script Section". Names must match exactly, so "sttitle0"
    // is not read. Sections past the count are ignored. A count larger than the bag could hold, or
    // a counted section with no properties, fails the read.
    const Case cases[] = {
        {"count 0", {{"nSectionCount", "0"}}, 1, {}},
        {"negative count", {{"nSectionCount", "-3"}}, 1, {}},
        {"missing title", {{"nSectionCount", "2"}, {"stTitle0", "One"}, {"stScript1", "X"}}, 1,
         {"One", "New Script Section"}},
        {"names compare exactly", {{"nSectionCount", "1"}, {"sttitle0", "lower"}, {"stDetail0", "d"}}, 1,
         {"New Script Section"}},
        {"extra sections ignored", {{"nSectionCount", "1"}, {"stTitle0", "A"}, {"stTitle1", "B"}}, 1, {"A"}},
        {"no count: another bag", {{"WatchName0", "x"}}, 0, {}},
        {"count beyond the bag", {{"nSectionCount", "99999999"}}, 0, {}},
        {"a counted section absent", {{"nSectionCount", "3"}, {"stTitle0", "A"}, {"stTitle2", "C"}}, 0, {}},
    };
    for (const Case& c : cases) {
        CDPropertyList bag;
        for (const auto& [name, value] : c.properties)
            bag.SetString(name, value);
        CScriptSectionList list;
        // The list starts with one section, so each case also shows that reading drops what the
        // list held before: no expected titles list has it, whether the read succeeds or fails.
        list.AddCopy(CScriptSection());
        EXPECT_EQ(c.result, list.ReadProperties(bag)) << c.what;
        EXPECT_EQ(c.titles, Titles(list)) << c.what;
    }
}

TEST(ScriptFileTest, LinesAreTrimmedAndEmptyOnesDropped)
{
    CScriptSection section;
    // A CRLF line, an empty line and a padded line ending in a bare LF. GetLines trims the padding
    // and drops the empty line, giving two lines.
    section.m_script = "A\r\n\r\n  B  \n";
    CStringList lines;
    section.GetLines(lines);
    ASSERT_EQ(2, lines.GetCount());
    EXPECT_EQ("A", lines.GetHead());
    EXPECT_EQ("B", lines.GetTail());
    lines.AddTail("C");
    // SetLines ends every line with CRLF, the last one too.
    section.SetLines(lines);
    EXPECT_EQ("A\r\nB\r\nC\r\n", section.m_script);
}

TEST(ScriptFileTest, SectionsAreStoredInOrderWithPlainIndices)
{
    CScriptSectionList list;
    for (int i = 0; i < 11; ++i) {
        CScriptSection section;
        section.m_title.Format("S%d", i);
        list.AddCopy(section);
    }
    CDPropertyList bag;
    list.WriteProperties(bag);
    const std::vector<std::string> names = Names(bag);
    // One count plus five properties for each of the 11 sections gives 56. Section i sits at 1 +
    // 5i to 5 + 5i, so stLayoutName9 is at 1 + 45 + 4 = 50 and section 10 fills 51 to 55, its
    // index written as 10 with no padding.
    ASSERT_EQ(56u, names.size());
    EXPECT_EQ("nSectionCount", names[0]);
    EXPECT_EQ("stLayoutName9", names[50]);
    EXPECT_EQ("stTitle10", names[51]);
    EXPECT_EQ("stLayoutName10", names[55]);
    CString count;
    bag.GetString("nSectionCount", count);
    EXPECT_EQ("11", count);
}

TEST(ScriptFileTest, OneSmallFileByteByByteAndBack)
{
    TempDir dir;
    CScriptSectionList list;
    CScriptSection section;
    section.m_title = "T";
    section.m_script = "OPENGUI(\"x\")\r\n";
    list.AddCopy(section);
    CString error;
    ASSERT_EQ(1, list.SaveFile(dir.File("a.kvs").c_str(), error)) << error.str();
    // A two-byte head, then the count and the section's five properties in the order
    // WriteProperties uses. The empty description, detail and layout name are still written.
    const std::string expected = std::string("\x06\x00", 2) + Property("nSectionCount", "1", true) +
                                 Property("stTitle0", "T", false) + Property("stDescription0", "", false) +
                                 Property("stDetail0", "", false) +
                                 Property("stScript0", "OPENGUI(\"x\")\r\n", false) +
                                 Property("stLayoutName0", "", false);
    EXPECT_EQ(expected, dir.Read("a.kvs"));

    CScriptSectionList loaded;
    ASSERT_EQ(1, loaded.LoadFile(dir.File("a.kvs").c_str(), error));
    ASSERT_EQ(1, loaded.GetCount());
    EXPECT_EQ("T", loaded.GetHead()->m_title);
    EXPECT_EQ("OPENGUI(\"x\")\r\n", loaded.GetHead()->m_script);
}

TEST(ScriptFileTest, AFileThatIsNoScriptGivesAClearErrorAndNoSections)
{
    TempDir dir;
    CDPropertyList watch;
    watch.SetString("WatchName0", "speed");
    WriteBag(dir, "watch.kvs", watch);
    // A single property claiming 99999999 sections. Its size is 2 leading bytes + 16 for the head
    // with the ten-letter class name + 1 + 13 for the name + 1 + 8 for the value = 41.
    const std::string huge = std::string("\x01\x00", 2) + Property("nSectionCount", "99999999", true);
    ASSERT_EQ(41u, huge.size());
    dir.Write("huge.kvs", huge);
    // Two zero bytes give the same reason as the watch bag: no section count.
    dir.Write("zeros.kvs", std::string("\x00\x00", 2));
    dir.Write("text.kvs", "OPENGUI(\"x\")\n");
    CScriptSectionList list;
    CScriptSection one;
    list.AddCopy(one);
    CString error;
    ASSERT_EQ(1, list.SaveFile(dir.File("good.kvs").c_str(), error));
    const std::string good = dir.Read("good.kvs");
    // Dropping the last five bytes of a valid file cuts its final property short. That gives the
    // "ends too early" reason rather than the damaged one.
    dir.Write("cut.kvs", good.substr(0, good.size() - 5));
    // The message names the file and why it could not be loaded.
    const struct {
        const char* name;
        const char* why;
    } cases[] = {
        {"watch.kvs", "it holds no section count, so it is no script file."},
        {"huge.kvs", "it names more sections than it holds."},
        {"zeros.kvs", "it holds no section count, so it is no script file."},
        {"text.kvs", "it is damaged or not a script file."},
        {"cut.kvs", "it ends too early (the file is cut short)."},
    };
    for (const auto& c : cases) {
        CScriptSectionList loaded;
        // The error is emptied before each load, so each check sees only that load's message.
        error.Empty();
        EXPECT_EQ(0, loaded.LoadFile(dir.File(c.name).c_str(), error)) << c.name;
        EXPECT_EQ("Could not load script file \"" + dir.File(c.name) + "\": " + c.why, error.str()) << c.name;
        EXPECT_EQ(0, loaded.GetCount()) << c.name;
    }
    // A file that cannot be opened gives a message of its own, starting "Could not open", with the
    // system's reason in parentheses.
    CScriptSectionList missing;
    EXPECT_EQ(0, missing.LoadFile(dir.File("none.kvs").c_str(), error));
    EXPECT_EQ("Could not open script file: \"" + dir.File("none.kvs") + "\" cannot be opened (No such file or directory).",
              error.str());
}

// A save that fails names the file and why, as a load does, and leaves the old file.
TEST(ScriptFileTest, ASaveThatFailsNamesTheFileAndWhy)
{
    TempDir dir;
    // A directory bearing a script's name, so a save to that name cannot open it as a file.
    std::filesystem::create_directory(dir.File("folder.kvs"));
    dir.Write("old.kvs", "the old script");
    CScriptSectionList list;
    CScriptSection one;
    list.AddCopy(one);
    const struct {
        const char* name;
        bool diskFull;
        const char* why;
    } cases[] = {
        {"no/such/folder.kvs", false, "No such file or directory"},
        {"folder.kvs", false, "Is a directory"},
        {"old.kvs", true, "No space left on device"},
    };
    for (const auto& c : cases) {
        // SetDiskFull makes the write fail for lack of space. It is cleared right after the save,
        // so the later cases and tests write normally.
        kvtest::SetDiskFull(c.diskFull);
        CString error;
        EXPECT_EQ(0, list.SaveFile(dir.File(c.name).c_str(), error)) << c.name;
        kvtest::SetDiskFull(false);
        EXPECT_EQ("Could not save script file \"" + dir.File(c.name) + "\": " + c.why + ".", error.str()) << c.name;
    }
    EXPECT_EQ("the old script", dir.Read("old.kvs"));
}
