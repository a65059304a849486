/*
 * Checks how BuildDriveScopeSourceList fills a scope source list from a factory settings file, and
 * how CScopeSourceCatalogues reads each drive's list over time. CatalogueServices stands in for
 * the drives: it holds the connected addresses, answers conversion parameter 6 with `type`, can
 * fail a set number of asks, and keeps the watchers it calls when a drive's type arrives. The
 * fixture writes a small ini file, points the services at it and freezes the test clock, so
 * give-up deadlines move only through AdvanceClock. Each test then compares the listed names,
 * commands, units codes and update periods.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

#include "platform/core/Clock.h"
#include "scope/ScopeDriveServices.h"
#include "scope/ScopeSourceCatalogue.h"
#include "scope/ScopeSourceCatalogues.h"
#include "testing/TempDir.h"

namespace {

class CatalogueServices : public CScopeDriveServices {
public:
    bool IsDriveConnected(int address) override { return connected.count(address) != 0; }
    // Only parameter 6 can be reported missing; with hasType false the builder does not ask at
    // all, which the fourth test checks through `asked` staying 0.
    bool HasConversionParameter(int, int id) override { return id != 6 || hasType; }
    bool GetConversionParameter(int address, int id, double& value) override
    {
        ++asked;
        // Every call is counted before it can fail. It fails for any id but 6, while
        // askedBeforeKnown is still positive (it is only decremented on id-6 calls), and for an
        // address still in typeless.
        if (id != 6 || askedBeforeKnown-- > 0 || typeless.count(address))
            return false;
        value = type;
        return true;
    }
    bool WatchConversionParameter(int address, int id, CGlobalParameterDataClient* client) override
    {
        if (id == 6)
            watchers[address] = client;
        return true;
    }
    // Clears every watcher whatever client is passed, so the catalogues test sees an empty map
    // once watching stops.
    void StopWatching(CGlobalParameterDataClient*) override { watchers.clear(); }
    // The drive's type arrives: its table tells whoever watches it.
    void TypeArrives(int address)
    {
        // Erased before the callback runs, so a read made from inside the callback already finds
        // the type.
        typeless.erase(address);
        if (watchers.count(address))
            watchers[address]->OnGlobalParameterChanged();
    }
    void ShowMessage(const char*) override {}
    CString GetFactorySettingsPath() override { return path.c_str(); }

    std::set<int> connected;
    bool hasType = true;
    int askedBeforeKnown = 0;
    int asked = 0;
    double type = 30;
    std::string path;
    std::map<int, CGlobalParameterDataClient*> watchers;
    std::set<int> typeless;  // drives whose type has not come
};

const char* kFixture =
    "[CS SCOPECOUNT]\r\n"
    "IS_CS 21=3\r\n"
    "IS_CS 30=2\r\n"
    "IS_CS 40=0\r\n"
    "[IS_CS 21]\r\n"
    "Scope 1=Velocity\r\n"
    "Scope 2=Position\r\n"
    "[IS_CS 30]\r\n"
    "Scope 1=Current\r\n"
    "Scope 2=Bus Volts\r\n"
    "[AMP SCOPECOMMAND]\r\n"
    "Velocity=CMD_SVC\r\n"
    "Position=PSC\r\n"
    "Current=CMD_SIC\r\n"
    "[AMP UNITSCODE]\r\n"
    "Velocity=2\r\n"
    "Current=1\r\n"
    "[AMP UPDATEMS]\r\n"
    "Velocity=5\r\n";

struct Entry {
    const char* name;
    const char* command;
    int units;
    int updateMs;
};

// The name and command pointers come from the list's own items, so the entries are read before the
// list is rebuilt.
std::vector<Entry> Listed(const CScopeSourceQueryDataList& list)
{
    std::vector<Entry> entries;
    for (const CScopeSourceQueryDataItem& item : list)
        entries.push_back({item.m_name, item.m_command, item.m_unitsCode, item.m_updateMs});
    return entries;
}

class ScopeCatalogueTest : public ::testing::Test {
protected:
    ScopeCatalogueTest()
    {
        dir.Write("kvfact.ini", kFixture);
        services.path = dir.File("kvfact.ini");
        // Frozen here so that CScopeSourceCatalogues measures its give-up bound only by the test's
        // AdvanceClock steps.
        kvtest::FreezeClock(5'000'000);
    }
    ~ScopeCatalogueTest() override { kvtest::ThawClock(); }

    TempDir dir;
    CatalogueServices services;
    CScopeSourceQueryDataList list;
};

TEST_F(ScopeCatalogueTest, ADriveNotConnectedGetsTheDemoTypesSignals)
{
    list.AddTail(CScopeSourceQueryDataItem("old", "OLD", 0, 1));
    // Address 3 is not connected, so no type is asked for (asked stays 0) and section IS_CS 21 is
    // listed; the earlier "old" item is replaced, not kept.
    ASSERT_EQ(BuildDriveScopeSourceList(list, 3, services), 1);
    const auto entries = Listed(list);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_STREQ(entries[0].name, "Velocity");
    EXPECT_STREQ(entries[0].command, "SVC");  // "CMD_" dropped
    EXPECT_EQ(entries[0].units, 2);
    EXPECT_EQ(entries[0].updateMs, 5);
    EXPECT_STREQ(entries[1].command, "PSC");
    EXPECT_EQ(entries[1].units, 0);     // no units entry: the name, which reads as 0
    EXPECT_EQ(entries[1].updateMs, 2);  // no update entry: 2 ms
    // IS_CS 21 claims 3 signals but names only two, so the third falls back to its key.
    EXPECT_STREQ(entries[2].name, "Scope 3");  // no name: the key itself
    EXPECT_STREQ(entries[2].command, "Scope 3");
    EXPECT_EQ(services.asked, 0);
}

TEST_F(ScopeCatalogueTest, ACountTheFileClaimsBeyondReasonIsBounded)
{
    // Overwrites the fixture's file; the builder reads the file at call time, so the new count
    // applies.
    dir.Write("kvfact.ini", "[CS SCOPECOUNT]\nIS_CS 21=2147483647\n[IS_CS 21]\nScope 1=Velocity\n");
    ASSERT_EQ(BuildDriveScopeSourceList(list, 3, services), 1);
    const auto entries = Listed(list);
    // The claimed count is cut to 256 entries. Only Scope 1 has a name, so the rest take their
    // keys, up to "Scope 256".
    ASSERT_EQ(entries.size(), 256u);
    EXPECT_STREQ(entries[0].name, "Velocity");
    EXPECT_STREQ(entries[255].name, "Scope 256");
}

TEST_F(ScopeCatalogueTest, AConnectedDriveIsListedByItsType)
{
    services.connected = {1};
    // Drive 1 is connected and reports type 30, so section IS_CS 30 is read; Current's command
    // loses its CMD_ prefix and takes units code 1.
    ASSERT_EQ(BuildDriveScopeSourceList(list, 1, services), 1);
    const auto entries = Listed(list);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_STREQ(entries[0].name, "Current");
    EXPECT_STREQ(entries[0].command, "SIC");
    EXPECT_EQ(entries[0].units, 1);
    EXPECT_STREQ(entries[1].name, "Bus Volts");

    services.type = 40;  // a type with no signals
    // Type 40 has a count of 0: the call still returns 1 and leaves the previous list empty.
    EXPECT_EQ(BuildDriveScopeSourceList(list, 1, services), 1);
    EXPECT_TRUE(list.IsEmpty());
    services.type = 99;  // a type the file does not know
    EXPECT_EQ(BuildDriveScopeSourceList(list, 1, services), 1);
    EXPECT_TRUE(list.IsEmpty());
}

// The type is never waited for: a drive whose type has not come is asked once.
TEST_F(ScopeCatalogueTest, ATypeNotKnownYetOrNoTypeParameterLeavesTheListEmptyAtOnce)
{
    services.connected = {1};
    services.askedBeforeKnown = 1000;
    list.AddTail(CScopeSourceQueryDataItem("old", "OLD", 0, 1));
    // With 1000 failing asks left, one call asks once, returns kScopeTypeNotKnownYet and still
    // clears the old item.
    EXPECT_EQ(BuildDriveScopeSourceList(list, 1, services), kScopeTypeNotKnownYet);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(services.asked, 1);

    services.asked = 0;
    services.hasType = false;
    // With no type parameter the builder returns 0 without asking.
    EXPECT_EQ(BuildDriveScopeSourceList(list, 1, services), 0);
    EXPECT_EQ(services.asked, 0);
}

// Drive 1's type comes while drive 2's never does: drive 1's list is read when its
// table tells, once; drive 2's is given up empty after the 5 s bound.
TEST_F(ScopeCatalogueTest, ListsWaitingForTheirTypeAreFilledWhenItComesOrGivenUpAfterFiveSeconds)
{
    services.connected = {1, 2};
    services.typeless = {1, 2};
    int told = 0;
    {
        // The callback runs each time a watched drive's type arrives; the test only counts the
        // calls.
        CScopeSourceCatalogues catalogues(services, [&] { ++told; });
        // Reading of drive 1 begins at the frozen time; drive 2's begins 1000 ms later.
        EXPECT_TRUE(catalogues.Of(1).IsEmpty());
        kvtest::AdvanceClock(1000);
        EXPECT_TRUE(catalogues.Of(2).IsEmpty());
        EXPECT_TRUE(catalogues.IsReading(1) && catalogues.IsReading(2));
        // 4000 ms is drive 1's 5000 ms bound minus the 1000 ms already passed; drive 2's deadline
        // is later.
        EXPECT_EQ(catalogues.MsToNextGiveUp(), 4000u);
        EXPECT_TRUE(catalogues.Refresh().empty()) << "nothing came, nothing given up";

        services.TypeArrives(1);
        EXPECT_EQ(told, 1);
        // The arrival only marked drive 1; Refresh does the reading and returns the drives it
        // finished.
        EXPECT_EQ(catalogues.Refresh(), std::vector<int>{1});
        EXPECT_EQ(Listed(catalogues.Of(1)).size(), 2u);
        EXPECT_TRUE(catalogues.Refresh().empty());
        EXPECT_EQ(Listed(catalogues.Of(1)).size(), 2u) << "not read twice";
        EXPECT_EQ(services.watchers.count(2), 1u) << "still told about drive 2";

        // 5999 ms after drive 1 began is 4999 ms after drive 2 did, so 1 ms of its bound remains.
        kvtest::AdvanceClock(4999);  // drive 2 began a second after drive 1
        EXPECT_EQ(catalogues.MsToNextGiveUp(), 1u);
        EXPECT_TRUE(catalogues.Refresh().empty());
        kvtest::AdvanceClock(1);
        EXPECT_EQ(catalogues.Refresh(), std::vector<int>{2});
        EXPECT_TRUE(catalogues.Of(2).IsEmpty());
        EXPECT_FALSE(catalogues.IsReading(2));
        EXPECT_EQ(catalogues.MsToNextGiveUp(), 0u);
        EXPECT_TRUE(services.watchers.empty()) << "no longer told once nothing is read";

        services.typeless = {3};
        services.connected = {1, 2, 3};
        // A newly connected drive with no type is read and watched again, even though the earlier
        // watch was stopped.
        EXPECT_TRUE(catalogues.Of(3).IsEmpty());
        EXPECT_EQ(services.watchers.count(3), 1u);
    }
    EXPECT_TRUE(services.watchers.empty()) << "told nothing after it is gone";
}

TEST_F(ScopeCatalogueTest, TheShippedFactoryFileListsTheDemoDrivesSignals)
{
    // Address 7 is not connected, so the shipped file's demo-type section is listed in file order.
    services.path = std::string(KV_SCOPE_RESOURCES) + "/kvfact.ini";
    ASSERT_EQ(BuildDriveScopeSourceList(list, 7, services), 1);
    std::vector<std::string> commands;
    for (const CScopeSourceQueryDataItem& item : list) {
        commands.push_back(item.m_command.GetString());
        EXPECT_GT(item.m_updateMs, 0);
        EXPECT_GE(item.m_unitsCode, 0);
    }
    EXPECT_EQ(commands, (std::vector<std::string>{"SVC", "PSC", "SIC", "SVS", "PSF", "SIA", "SPE"}));
}
}  // namespace
