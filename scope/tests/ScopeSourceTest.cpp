/*
 * Pins down the behaviour of the scope's source and trace settings under GoogleTest. It covers
 * unit names by code, how a source's label is built from its four flags, how source IDs are handed
 * out and removed, and how sources and traces round-trip through a CDIniFile. It also checks how
 * CScopeSampler::FindSettingsFault names the key whose value the scope cannot take, and how
 * CDIniFile reads whole numbers past an int. Each test builds its own lists and stores, so no test
 * depends on another's state.
 */
#include <gtest/gtest.h>

#include <climits>

#include "scope/DIniFile.h"
#include "scope/ScopeSampler.h"
#include "scope/ScopeSourceDataList.h"
#include "scope/ScopeTraceDataArray.h"

namespace {

TEST(ScopeSource, UnitsNames)
{
    // Codes 0 to 5 have names, 0 an empty one; a code past the end (6) or below zero (-1) falls
    // back to "Unknown units".
    const std::pair<int, const char*> cases[] = {{0, ""},     {1, "A"},  {2, "rpm"}, {3, "V"},
                                                 {4, "degs"}, {5, "%"},  {6, "Unknown units"},
                                                 {-1, "Unknown units"}};
    for (const auto& [code, name] : cases)
        EXPECT_STREQ(GetUnitsName(code), name) << code;
}

TEST(ScopeSource, LabelsByFlags)
{
    // One row per expected label: the source's fields, the four flags passed to GetLabel in order,
    // and the text. AmpAddr is fixed at 3 and LastIntervalMs at 20 below, so every label starts
    // "@3:" and an interval shows as "20ms".
    struct Case {
        const char* command;
        const char* description;
        double scale;
        double offset;
        int lastError;
        int flags[4];  // interval, scale, offset, error
        const char* label;
    };
    // Read with the flags: a scale of 1 and an offset of 0 add nothing even with their flags set
    // (row four), and a negative offset is written without "+" (row three). LastError 32 with the
    // error flag set replaces the whole bracket with "Invalid drive address" (row six), while with
    // that flag clear the other parts show (row seven). An empty description falls back to the
    // command (CMD_PSC), and the commands CMD_ and X_V1 add " (Invalid command)".
    const Case cases[] = {
        {"VEL", "Speed", 2.0, 5.0, 0, {1, 1, 1, 1}, "@3:Speed (x2+5,20ms)"},
        {"VEL", "Speed", 2.5, 15.0, 0, {0, 1, 1, 0}, "@3:Speed (x2.5+15)"},
        {"VEL", "Speed", 1.0, -0.25, 0, {0, 1, 1, 0}, "@3:Speed (-0.25)"},
        {"VEL", "Speed", 1.0, 0.0, 0, {0, 1, 1, 1}, "@3:Speed"},
        {"VEL", "Speed", 1.0, 0.0, 0, {1, 0, 0, 0}, "@3:Speed (20ms)"},
        {"VEL", "Speed", 2.0, 0.0, 32, {1, 1, 1, 1}, "@3:Speed (Invalid drive address)"},
        {"VEL", "Speed", 2.0, 0.0, 32, {1, 1, 1, 0}, "@3:Speed (x2,20ms)"},
        {"CMD_PSC", "", 1.0, 0.0, 0, {0, 0, 0, 0}, "@3:CMD_PSC"},
        {"X_SIC", "Current", 1.0, 0.0, 0, {0, 0, 0, 0}, "@3:Current"},
        {"CMD_", "Nothing", 1.0, 0.0, 0, {0, 0, 0, 0}, "@3:Nothing (Invalid command)"},
        {"X_V1", "Digit", 1.0, 0.0, 0, {0, 0, 0, 0}, "@3:Digit (Invalid command)"},
    };
    for (const Case& c : cases) {
        CScopeSourceData source;
        source.AmpAddr = 3;
        source.Command = c.command;
        source.Description = c.description;
        source.Scale = c.scale;
        source.Offset = c.offset;
        source.LastError = c.lastError;
        source.LastIntervalMs = 20;
        EXPECT_STREQ(source.GetLabel(c.flags[0], c.flags[1], c.flags[2], c.flags[3]), c.label) << c.label;
    }
}

// IDs come from a counter that only grows: removing the newest source does not free its ID, so the
// third AddNew gets 3, not 2.
TEST(ScopeSource, IdsAreNeverReused)
{
    CScopeSourceDataList list;
    EXPECT_EQ(list.AddNew()->SourceID, 1);
    EXPECT_EQ(list.AddNew()->SourceID, 2);
    list.RemoveById(2);
    EXPECT_EQ(list.AddNew()->SourceID, 3);
    EXPECT_EQ(list.FindById(2, 0), nullptr);
    ASSERT_NE(list.FindById(3, 0), nullptr);
    list.FindById(1, 0)->SourceID = 3;  // two sources with one id
    // RemoveById removes both sources carrying ID 3, leaving an empty list; the counter still
    // stands at 3, so the next ID is 4.
    list.RemoveById(3);
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.AddNew()->SourceID, 4);
}

// Save writes Scope.LastSourceID as its first key; Load reads it back together with each source's
// fields.
TEST(ScopeSource, SourcesRoundTripAndAMapWithoutCountChangesNothing)
{
    CScopeSourceDataList list;
    CScopeSourceData* source = list.AddNew();
    source->AmpAddr = 2;
    source->Command = "CMD_SVC";
    source->UnitsCode = 5;
    source->Scale = 0.1;
    source->Enabled = 1;
    source->MinUpdateMs = 4;
    CDIniFile settings;
    list.Save(settings);
    EXPECT_STREQ(settings.GetKeyOrder().GetHead(), "Scope.LastSourceID");

    CScopeSourceDataList loaded;
    loaded.Load(settings);
    ASSERT_EQ(loaded.GetCount(), 1);
    const CScopeSourceData* back = loaded.FindById(1, 0);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->AmpAddr, 2);
    EXPECT_STREQ(back->Command, "CMD_SVC");
    EXPECT_EQ(back->UnitsCode, 5);
    EXPECT_EQ(back->Scale, 0.1);
    EXPECT_EQ(back->MinUpdateMs, 4);
    EXPECT_EQ(loaded.LastSourceID, 1);

    // The empty store holds no Scope.SourceCount, so Load keeps the one source and LastSourceID 9
    // instead of clearing them.
    CDIniFile empty;
    loaded.LastSourceID = 9;
    loaded.Load(empty);
    EXPECT_EQ(loaded.GetCount(), 1);
    EXPECT_EQ(loaded.LastSourceID, 9);

    // CopyTo carries the counter over and builds new source objects, so the two lists' pointers to
    // source 1 differ.
    CScopeSourceDataList copy;
    loaded.CopyTo(copy);
    EXPECT_EQ(copy.GetCount(), 1);
    EXPECT_EQ(copy.LastSourceID, 9);
    EXPECT_NE(copy.FindById(1, 0), loaded.FindById(1, 0));
}

TEST(ScopeTraces, AlwaysTwelveWithDefaultColoursByPosition)
{
    CDIniFile settings;
    // Trace keys are numbered from 1 while the array is indexed from 0: Scope.Trace2 fills
    // traces[1], and Scope.Trace40 names no trace and is ignored.
    settings.LoadText("Scope.Trace2.Enabled=1\nScope.Trace2.YSourceID=4\nScope.Trace3.Color=255\n"
                      "Scope.Trace40.Enabled=1\n");
    CScopeTraceDataArray traces;
    traces.Load(settings);
    ASSERT_EQ(traces.GetSize(), 12);
    // A trace with no Color key gets CScopeTraceDataArray::DefaultColor by its position.
    EXPECT_EQ(traces[0].Color, 0x00FF00u);
    EXPECT_EQ(traces[1].Color, 0xFF0000u);  // blue
    EXPECT_EQ(traces[1].Enabled, 1);
    EXPECT_EQ(traces[1].YSourceID, 4);
    EXPECT_EQ(traces[2].Color, 255u);
    EXPECT_EQ(traces[11].Color, CScopeTraceDataArray::DefaultColor(11));
    // A trace that no key names keeps XSourceID -1.
    EXPECT_EQ(traces[11].XSourceID, -1);

    // Save writes five keys for each of the twelve traces, 60 in all, starting with trace 1's
    // Color.
    CDIniFile saved;
    traces.Save(saved);
    EXPECT_STREQ(saved.GetKeyOrder().GetHead(), "Scope.Trace1.Color");
    EXPECT_EQ(saved.GetKeyOrder().GetCount(), 60);
}
}  // namespace

namespace {

// Settings a file could hold, each with one value the scope cannot take: the
// check names the key, and a list asked to load them anyway builds nothing.
TEST(ScopeSettingsCheck, ValuesTheScopeCannotHoldAreFoundByKey)
{
    // The good text passes; each case then appends one line, and the test expects that appended
    // line's key to be the one reported. A SourceCount of 2 with only Source1's keys is reported
    // as "source 2", and a count far beyond what the file holds as "sources".
    const char* good = "Scope.PlotMode=1\nScope.ScaleMinY=-5\nScope.ScaleMaxY=5\nScope.SourceCount=1\n"
                       "Scope.Source1.SourceID=1\nScope.Source1.Command=SVC\nScope.Trace1.YSourceID=1\n";
    CDIniFile fit;
    fit.LoadText(good);
    EXPECT_STREQ(CScopeSampler::FindSettingsFault(fit), "");
    const struct {
        const char* line;
        const char* key;
    } cases[] = {
        {"Scope.ScaleMinY=nan", "Scope.ScaleMinY"},
        {"Scope.ScaleMaxY=inf", "Scope.ScaleMaxY"},
        {"Scope.SweepRange=-1", "Scope.SweepRange"},
        {"Scope.TraceTailPoints=2000000000", "Scope.TraceTailPoints"},
        {"Scope.PlotMode=7", "Scope.PlotMode"},
        {"Scope.GridStyle=99999999999", "Scope.GridStyle"},
        {"Scope.AdvancedRecordingSecs=6", "Scope.AdvancedRecordingSecs"},
        {"Scope.Trace3.Enabled=abc", "Scope.Trace3.Enabled"},
        {"Scope.Source1.Scale=nan", "Scope.Source1.Scale"},
        {"Scope.Source1.MinUpdateMs=-2", "Scope.Source1.MinUpdateMs"},
        {"Scope.SourceCount=2000000000", "sources"},
        {"Scope.SourceCount=2", "source 2"},
        {"Scope.SourceCount=-1", "Scope.SourceCount"},
    };
    for (const auto& c : cases) {
        CDIniFile settings;
        settings.LoadText(std::string(good) + c.line + "\n");
        const CString fault = CScopeSampler::FindSettingsFault(settings);
        EXPECT_NE(fault.Find(c.key), -1) << c.line << ": " << fault;
    }
}

// A number out of range is called so, with its value; only a text that is no number is called that.
TEST(ScopeSettingsCheck, TheFaultSaysWhetherAValueIsOutOfRangeOrNoNumber)
{
    // Every fault starts with key=value as written. An out-of-range int names its bounds
    // (UnitsCode -128 to 255, counts and intervals 0 to 2147483647), and a text that is no number
    // is told apart from one out of range.
    const struct {
        const char* line;
        const char* fault;
    } cases[] = {
        {"Scope.SourceCount=-5", "Scope.SourceCount=-5 is out of range (0 to 2147483647)"},
        {"Scope.LastSourceID=99999999999999999999", "Scope.LastSourceID=99999999999999999999 is out of range"},
        {"Scope.Trace3.Enabled=abc", "Scope.Trace3.Enabled=abc is not a whole number"},
        {"Scope.Source1.UnitsCode=300", "Scope.Source1.UnitsCode=300 is out of range (-128 to 255)"},
        {"Scope.Source1.MinUpdateMs=-2", "Scope.Source1.MinUpdateMs=-2 is out of range (0 to 2147483647)"},
        {"Scope.PlotMode=7", "Scope.PlotMode=7 is out of range"},
        {"Scope.SweepRange=-1", "Scope.SweepRange=-1 is out of range"},
        {"Scope.ScaleMinY=nan", "Scope.ScaleMinY=nan is not a finite number"},
    };
    for (const auto& c : cases) {
        CDIniFile settings;
        settings.LoadText(std::string("Scope.SourceCount=1\nScope.Source1.SourceID=1\n") + c.line + "\n");
        const CString fault = CScopeSampler::FindSettingsFault(settings);
        EXPECT_EQ(0, fault.Find(c.fault)) << c.line << ": " << fault;
    }
}

// A count of two billion that the store cannot back makes Load return false before it touches the
// list, so the list's one "PSC" source survives.
TEST(ScopeSettingsCheck, ACountTheFileDoesNotHoldLoadsNothing)
{
    CDIniFile settings;
    settings.LoadText("Scope.SourceCount=2000000000\nScope.Source1.Command=SVC\n");
    CScopeSourceDataList list;
    list.AddNew()->Command = "PSC";
    EXPECT_FALSE(list.Load(settings));
    ASSERT_EQ(list.GetCount(), 1) << "the list is left as it was";
    EXPECT_EQ(list.GetHead()->Command, "PSC");
}

// GetInt clamps to INT_MAX and INT_MIN and reads the leading digits of "12abc" as 12. IsIntWithin
// rejects that same text and accepts a key that is missing.
TEST(DIniFile, AWholeNumberPastAnIntStopsAtItsBound)
{
    CDIniFile store;
    store.LoadText("Big=99999999999\nSmall=-99999999999\nLead=12abc\n");
    int value = 0;
    EXPECT_TRUE(store.GetInt("Big", value));
    EXPECT_EQ(value, INT_MAX);
    EXPECT_TRUE(store.GetInt("Small", value));
    EXPECT_EQ(value, INT_MIN);
    EXPECT_TRUE(store.GetInt("Lead", value));
    EXPECT_EQ(value, 12);
    EXPECT_FALSE(store.IsIntWithin("Lead", 0, 100)) << "not a whole number";
    EXPECT_TRUE(store.IsIntWithin("Missing", 0, 1));
}

}  // namespace
