/*
 * Tests the function generator's step timing on a frozen clock, the tuning modes' labels, scaling
 * and entry ranges, and StepResponseRecord's INI round trip. The GeneratorTest fixture freezes the
 * clock when it is built and thaws it when destroyed. Start fills the mode set's settings and the
 * velocity mode's base and target, then starts the generator. ValuesAt advances the clock by the
 * gap between successive times and samples GetValue at each, so the times must rise.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/IniFile.h"
#include "setup/tuning/FunctionGeneratorProfileGen.h"
#include "testing/TempDir.h"

namespace {

// A generator on a frozen clock the test moves.
struct GeneratorTest : ::testing::Test {
    // Frozen so that GetValue sees only the time the test adds.
    GeneratorTest() { kvtest::FreezeClock(1000000); }
    ~GeneratorTest() override { kvtest::ThawClock(); }

    void Start(int direction, int testMode, int steps = 3)
    {
        // Duration 0.5 plus dwell 0.25 gives a 0.75 s period for one-way steps; a bidirectional
        // step takes both halves twice, 1.5 s.
        modes.m_settings.Duration = 0.5;
        modes.m_settings.Dwell = 0.25;
        modes.m_settings.Direction = direction;
        modes.m_settings.TestMode = testMode;
        modes.m_settings.StepsPerTest = steps;
        modes.Mode(1).m_base = 10;
        modes.Mode(1).m_target = 100;
        // The velocity flag makes Mode(1) active, so base 10 and target 100 are what gets stepped.
        context.driveModeFlags = kTuningVelocityMode;
        generator.Start(context);
    }
    // The value at each of these milliseconds after the start; NAN once over.
    std::vector<double> ValuesAt(std::initializer_list<int> times)
    {
        std::vector<double> values;
        int now = 0;
        for (int t : times) {
            // Only the difference is added since the clock accumulates; a time below the previous
            // one would wrap to a huge unsigned step.
            kvtest::AdvanceClock(static_cast<ULONGLONG>(t - now));
            now = t;
            double value = 0;
            // -999 marks a false return, that is, a sample test that has ended.
            values.push_back(generator.GetValue(value) ? value : -999);
        }
        return values;
    }

    CTuningModeSet modes;
    TuningContext context;
    CFunctionGeneratorProfileGen generator{modes};
};

}  // namespace

// Each 0.75 s period is 0.5 s at base plus target (110), then 0.25 s at base (10). At 1400 ms the
// second period is in its dwell and 1600 ms is in the third step. Three periods end at 2250 ms, so
// 2249 still reads 10 and 2251 is over with nothing left.
TEST_F(GeneratorTest, ASampleTestStepsItsCountThenEnds)
{
    Start(1, 1, 3);
    EXPECT_EQ(generator.m_period, 0.75);
    EXPECT_EQ(ValuesAt({0, 499, 501, 749, 751, 1400, 1600, 2249, 2251}),
              (std::vector<double>{110, 110, 10, 10, 110, 10, 110, 10, -999}));
    EXPECT_EQ(generator.m_remaining, 0);
}

// Direction -1 steps down to base minus target (-90), and 600 ms is in the dwell at base.
// Direction 0 runs up 0–500, base to 750, down to 1250, base to 1500, so one sample ends just
// after 1500 ms.
TEST_F(GeneratorTest, ReverseAndBidirectionalSteps)
{
    Start(-1, 0);
    EXPECT_EQ(ValuesAt({0, 600}), (std::vector<double>{-90, 10}));
    Start(0, 1, 1);
    EXPECT_EQ(generator.m_period, 1.5) << "up, base, down, base";
    EXPECT_EQ(ValuesAt({0, 600, 800, 1300, 1499, 1501}), (std::vector<double>{110, 10, -90, 10, 10, -999}));
}

// 3600 s is a whole number of 0.75 s periods (4800), so the value is back on the step at 110. The
// count keeps falling past -1000 without ending the test.
TEST_F(GeneratorTest, AContinuousTestNeverEndsAndCountsBelowZero)
{
    Start(1, 0);
    EXPECT_EQ(generator.m_steps, -1);
    EXPECT_EQ(ValuesAt({0, 3600 * 1000}), (std::vector<double>{110, 110}));
    EXPECT_LT(generator.m_remaining, -1000);
}

// Before a start the text follows the settings' test mode; once the generator runs it reads Stop.
TEST_F(GeneratorTest, StartTextFollowsTheTestMode)
{
    modes.m_settings.TestMode = 1;
    EXPECT_EQ(std::string(generator.GetStartText()), "Start (Sample)");
    modes.m_settings.TestMode = 0;
    EXPECT_EQ(std::string(generator.GetStartText()), "Start (Continuous)");
    generator.Start(context);
    EXPECT_EQ(std::string(generator.GetStartText()), "Stop");
}

// With no mode flags the current mode is active, and base 300 plus target 100 at gain 0.01 is
// 40000 counts, beyond 32767. In position mode a 4e9 base clamps to the 32-bit maximum.
TEST_F(GeneratorTest, DriveValuesStayWithinTheirRegister)
{
    context.currentGain = 0.01;
    context.driveModeFlags = 0;
    modes.Mode(0).m_base = 300;  // past 32767 counts of current
    modes.Mode(0).m_target = 100;
    modes.m_settings.TestMode = 0;
    modes.m_settings.Direction = 1;
    generator.Start(context);
    int value = 0;
    ASSERT_TRUE(generator.GetDriveValue(context, value));
    EXPECT_EQ(value, 32767) << "held, not wrapped";
    context.driveModeFlags = kTuningPositionMode;
    modes.Mode(2).m_base = 4000000000.0;
    modes.Mode(2).m_target = 1;
    generator.Start(context);
    ASSERT_TRUE(generator.GetDriveValue(context, value));
    EXPECT_EQ(value, 2147483647);
}

// The position flag wins over velocity in ActiveMode, and no flag selects the current mode.
TEST(TuningModesTest, LabelsUnitsAndRanges)
{
    CTuningModeSet modes;
    TuningContext context;
    context.currentGain = 0.002;
    context.velGain = 0.5;
    context.velTachGain = 0.25;
    EXPECT_EQ(&modes.ActiveMode(kTuningPositionMode | kTuningVelocityMode), &modes.Mode(2));
    EXPECT_EQ(&modes.ActiveMode(kTuningVelocityMode), &modes.Mode(1));
    EXPECT_EQ(&modes.ActiveMode(0), &modes.Mode(0));
    EXPECT_EQ(std::string(modes.Mode(1).GetBaseLabel(1)), "Base Velocity (mm/sec):");
    EXPECT_EQ(std::string(modes.Mode(1).GetTargetLabel(0)), "Target Velocity (rpm):");
    EXPECT_EQ(std::string(modes.Mode(0).GetTargetLabel(0)), "Target Current (amps):");
    EXPECT_EQ(std::string(modes.Mode(2).GetBaseLabel(0)), "Base Position");

    // 1 A at gain 0.002 is 500 counts. 10.3 at velGain 0.5 is 20.6, which ToDriveValue rounds to
    // 21. With cs 20 and etf 1 the tach gain 0.25 gives 41.2.
    EXPECT_DOUBLE_EQ(modes.Mode(0).ToDriveUnits(1.0, context), 500);
    EXPECT_DOUBLE_EQ(modes.Mode(1).ToDriveUnits(10.3, context), 20.6) << "rounded only where it is written";
    EXPECT_EQ(modes.Mode(1).ToDriveValue(10.3, context), 21) << "the nearest unit";
    context.cs = 20;
    context.etf = 1.0;
    EXPECT_DOUBLE_EQ(modes.Mode(1).ToDriveUnits(10.3, context), 41.2) << "the tach gain with CS above 15 and ETF 1";
    TuningContext zero;
    // An all-zero context has zero gains, so both modes convert to 0.
    EXPECT_EQ(modes.Mode(0).ToDriveUnits(5, zero), 0);
    EXPECT_EQ(modes.Mode(1).ToDriveUnits(5, zero), 0);

    // Base and target are taken as any field's entry is: the range the register holds, told
    // in the field's format; the target's so that base plus or minus it is within it too.
    context.cs = 0;
    // With cs back to 0, velocity uses velGain again. Current's ±32767 counts at 500 per amp is
    // ±65.534, shown as 65.53. Velocity's is ±16383.5, and position's is the 32-bit count range. A
    // target around base 10000 or -10000 is held to 16383.5 - 10000 = 6383.5.
    const struct {
        int slot;
        double base;  // the target's base; NaN: the value is a base
        double typed;
        const char* told;  // nullptr: taken
    } cases[] = {
        {0, NAN, 65.53, nullptr},
        {0, NAN, 67.0, "\"Base\" must be in the range -65.53 to 65.53."},
        {1, NAN, 16383.5, nullptr},
        {1, NAN, 16384.0, "\"Base\" must be in the range -16383.50 to 16383.50."},
        {2, NAN, 2147483647.0, nullptr},
        {2, NAN, -4294967296.0, "\"Base\" must be in the range -2147483648 to 2147483647."},
        {1, 10000, 6383.5, nullptr},
        {1, 10000, 10000, "\"Target\" must be in the range -6383.50 to 6383.50."},
        {1, -10000, -6384, "\"Target\" must be in the range -6383.50 to 6383.50."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        CTFGAbstractBaseMode& mode = modes.Mode(c.slot);
        const std::optional<CEntryConversion> conversion =
            std::isnan(c.base) ? mode.BaseConversion("Base", context) : mode.TargetConversion("Target", c.base, context);
        ASSERT_TRUE(conversion.has_value());
        // Take says whether the text converted and whether it had to be changed to fit; the
        // message stays empty when it did not.
        const CEntryConversion::Taken taken = conversion->Take(c.typed);
        ASSERT_TRUE(taken.converted);
        EXPECT_EQ(taken.changed, c.told != nullptr);
        EXPECT_EQ(std::string(taken.message), c.told ? c.told + std::string("  Entered value has been automatically adjusted to ") +
                                                           std::string(conversion->Format(taken.shown)) + "."
                                                     : "");
    }
    // Without the drive's conversion there is nothing to take by: the test converts when it runs.
    EXPECT_FALSE(modes.Mode(0).BaseConversion("Base", TuningContext{}).has_value());
}

// Reads defaults when the file has no keys and writes back only the dialog's keys, not the slew
// rate, conversions or window position. Out-of-range stored values read back as the key's default.
TEST(StepResponseRecordTest, ReadsDefaultsAndWritesOnlyTheDialogsKeys)
{
    TempDir home;
    const CString ini = home.File("kvsettings.ini").c_str();
    StepResponseRecord record;
    record.Read(ini);
    EXPECT_EQ(record.TargetCurrent, 5);
    EXPECT_EQ(record.TargetVelocity, 200);
    EXPECT_EQ(record.Duration, 0.5);
    EXPECT_EQ(record.Dwell, 0.1);
    EXPECT_EQ(record.Direction, 1);

    record.TargetCurrent = 2.5;
    record.StepsPerTest = 7;
    record.RiseSlewRate = 9;
    ASSERT_TRUE(record.Write(ini));
    const std::string text = home.Read("kvsettings.ini");
    for (const char* key : {"SR_Base_Current", "SR_Target_Current", "SR_Base_Velocity", "SR_Target_Velocity",
                            "SR_Base_Position", "SR_Target_Position", "SR_Duration", "SR_Steps_Per_Test",
                            "SR_Test_Direction", "SR_Inter_Step_Dwell", "SR_Mode"})
        EXPECT_NE(text.find(key), std::string::npos) << key;
    for (const char* key : {"SR_Rise_Slew_Rate", "RT_Velocity_Conversion", "RT_Current_Conversion", "WindowLeft"})
        EXPECT_EQ(text.find(key), std::string::npos) << key;
    StepResponseRecord back;
    back.Read(ini);
    EXPECT_EQ(back.TargetCurrent, 2.5);
    EXPECT_EQ(back.StepsPerTest, 7);

    // Values outside the dialog's ranges take the key's default: never a zero period.
    for (const auto& [key, value] : {std::pair{"SR_Duration", "0"}, {"SR_Inter_Step_Dwell", "-3"}, {"SR_Duration", "nan"},
                                     {"SR_Inter_Step_Dwell", "61"}}) {
        // A zero, negative, NaN or 61 s duration or dwell is outside the dialog's range; reading
        // falls back to 0.5 and 0.1.
        WritePrivateProfileString("TUNING", key, value, ini);
    }
    // 40000 steps is out of range and reads back as 1.
    WritePrivateProfileString("TUNING", "SR_Steps_Per_Test", "40000", ini);
    back.Read(ini);
    EXPECT_EQ(back.Duration, 0.5);
    EXPECT_EQ(back.Dwell, 0.1);
    EXPECT_EQ(back.StepsPerTest, 1);
}
