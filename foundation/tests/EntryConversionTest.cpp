#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "foundation/EntryConversion.h"

// What a typed value becomes on its way to the register, and what the field is told: a value
// the drive holds to within 1 % is taken as held without a word; one held to the range or
// changed by more is told.
TEST(EntryConversionTest, ScalesRoundsAndHoldsToTheRangeTellingWhatNoEngineerWouldMiss)
{
    const CEntryConversion hundredths = CEntryConversion("Torque Constant", "%0.2f").ScaledBy(100).ShownRange(0, 655.35);
    const CEntryConversion counts = CEntryConversion("Position", "%0.0f").DriveRange(-2147483648.0, 2147483647.0);
    const CEntryConversion angle =
        CEntryConversion("Index Offset", "%0.3f").ScaledBy(65534.0 / 360.0).DriveRange(-32767, 32767);
    // A gain of 60 % lies between two of the register's steps of 0.16 %.
    const CEntryConversion gain = CEntryConversion("Gain", "%0.2f").ScaledBy(32767.0 / 5300.0).DriveRange(-32767, 32767);
    // Finer than the field shows: 3.28 units to a hundredth of a percent.
    const CEntryConversion loop =
        CEntryConversion("Loop Gain", "%0.2f").ScaledBy(32767.0 / 100.0).ShownRange(0, 100).DriveRange(0, 32767);
    const CEntryConversion acceleration =
        CEntryConversion("Acceleration", "%0.2f").ScaledBy(1.0 / 18.31).DriveRange(0, 32767).NonZero();
    // A rate of 12.21 / count, the least held (0.0016) taken for anything less.
    const CEntryConversion rate = CEntryConversion("Fold Back Rate", "%0.2f")
                                      .ScaledBy([](double& value, bool toDrive) {
                                          value = toDrive && !(value > 12.21 / 7629) ? 7629 : 12.21 / value;
                                          return true;
                                      })
                                      .DriveRange(1, 7629);
    const CEntryConversion offset = CEntryConversion("Analog Offset", "%0.4f").ScaledBy(1000).DriveRange(-32767, 32767);
    const struct {
        const CEntryConversion& conversion;
        double entered;
        double drive;
        const char* told;  // nullptr: taken without a word
    } cases[] = {
        {hundredths, 2.01, 201, nullptr},
        {hundredths, 1.15, 115, nullptr},
        {hundredths, 2.015, 202, nullptr},  // the field shows 2.02, and that is what is written
        {hundredths, 0.015, 2, "\"Torque Constant\" takes 0.015 as 0.02, the nearest value the drive holds."},
        {hundredths, 700, 65535,
         "\"Torque Constant\" must be in the range 0.00 to 655.35.  Entered value has been automatically adjusted to "
         "655.35."},
        {hundredths, -1, 0, "adjusted to 0.00."},
        {hundredths, -0.001, 0, "\"Torque Constant\" must be in the range 0.00 to 655.35.  Entered value has been "
                                "automatically adjusted to 0.00."},
        {counts, 1.5, 2, "\"Position\" takes 1.5 as 2, the nearest value the drive holds."},
        {counts, -1.5, -2, "takes -1.5 as -2"},
        {counts, 53, 53, nullptr},
        {counts, 1000.4, 1000, nullptr},
        {counts, 1e30, 2147483647.0, "\"Position\" must be in the range -2147483648 to 2147483647."},
        // An angle unit is 0.0055 degrees: 10 is held as 9.998, a rounding no one notices.
        {angle, 9.998, 1820, nullptr},
        {angle, 10.0, 1820, nullptr},
        {angle, 0.003, 1, "\"Index Offset\" takes 0.003 as 0.005, the nearest value the drive holds."},
        {angle, 400, 32767, "\"Index Offset\" must be in the range -180.000 to 180.000."},
        {gain, 60, 371, nullptr},
        {gain, 1, 6, "takes 1 as 0.97"},
        {loop, 50, 16384, nullptr},
        {loop, 50.005, 16387, nullptr},  // as the field shows it: 50.01
        {loop, 50.01, 16387, nullptr},
        {loop, -1, 0, "\"Loop Gain\" must be in the range 0.00 to 100.00."},
        // Zero means something else to an acceleration: a nonzero entry keeps the least step.
        {acceleration, 10000, 546, nullptr},
        {acceleration, 1.5, 1, "\"Acceleration\" takes 1.5 as 18.31, the nearest value other than zero the drive holds."},
        {acceleration, -1, 1, "\"Acceleration\" must be 0.00 or in the range 18.31 to "},
        {acceleration, 0, 0, nullptr},
        // Held more than 1 % away, and still shown as typed: nothing to tell.
        {rate, 0, 7629, nullptr},
        {rate, 4.07, 3, nullptr},
        {rate, 2.5, 5, "\"Fold Back Rate\" takes 2.5 as 2.44"},
        // Told as typed, never in exponent form.
        {offset, 0.00005, 0, "\"Analog Offset\" takes 0.00005 as 0.0000, the nearest value the drive holds."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.conversion.Name().GetString()) + " " + std::to_string(c.entered));
        const CEntryConversion::Taken taken = c.conversion.Take(c.entered);
        ASSERT_TRUE(taken.converted);
        EXPECT_EQ(taken.drive, c.drive);
        EXPECT_EQ(taken.changed, c.told != nullptr);
        EXPECT_EQ(c.conversion.Format(taken.shown).Find('-') == 0, c.drive < 0) << "no sign on nothing";
        if (c.told)
            EXPECT_GE(taken.message.Find(c.told), 0) << taken.message.GetString();
        else
            EXPECT_TRUE(taken.message.IsEmpty()) << taken.message.GetString();
        // What the field shows, typed again, writes the same.
        EXPECT_EQ(c.conversion.Take(std::atof(c.conversion.Format(taken.shown))).drive, taken.drive);
    }
}

// A register that holds a fraction keeps what the field shows; a conversion not known yet takes nothing.
TEST(EntryConversionTest, AFractionalRegisterKeepsWhatTheFieldShowsAndAnUnknownConversionTakesNothing)
{
    const CEntryConversion::Taken kept = CEntryConversion("Gain", "%0.3f").Fractional().Take(1.2345);
    EXPECT_TRUE(kept.converted);
    EXPECT_DOUBLE_EQ(kept.drive, 1.235);
    EXPECT_FALSE(kept.changed) << "a rounding within 1 % is taken without a word";
    EXPECT_EQ(CEntryConversion("Gain", "%g").Fractional().Take(1.2345).drive, 1.2345);

    const CEntryConversion unknown =
        CEntryConversion("Current", "%0.3f").ScaledBy([](double&, bool) { return false; });
    EXPECT_FALSE(unknown.Take(1.0).converted);
}

// Each end of the range told is taken as typed: a register's limit that the field's decimals
// would show past it is told one shown step inward (seconds = 104857.6 / MT, MT 4 .. 100000:
// 1 s would be MT 104858).
TEST(EntryConversionTest, EachEndOfTheRangeToldIsTakenAsTyped)
{
    const auto reciprocal = [](double factor) {
        return [factor](double& value, bool) {
            value = factor / value;
            return true;
        };
    };
    const CEntryConversion thermal =
        CEntryConversion("Thermal Time Constant", "%0.0f").ScaledBy(reciprocal(104857.6)).DriveRange(4, 100000);
    const CEntryConversion thermalTenths =
        CEntryConversion("Thermal Time Constant", "%0.1f").ScaledBy(reciprocal(104857.6)).DriveRange(4, 100000);
    const CEntryConversion current = CEntryConversion("Current", "%0.3f").ScaledBy(1000.0 / 3.0).DriveRange(-32767, 32767);
    const CEntryConversion counts = CEntryConversion("Position", "%0.0f").DriveRange(-2147483648.0, 2147483647.0);
    const CEntryConversion trip =
        CEntryConversion("Low Speed Trip Time", "%0.3f").ScaledBy(1 / 0.0219).ShownRange(0, 15).DriveRange(0, 32767);
    const struct {
        const CEntryConversion& conversion;
        const char* told;
    } cases[] = {
        {thermal, "\"Thermal Time Constant\" must be in the range 2 to 26214."},
        {thermalTenths, "must be in the range 1.1 to 26214.4."},
        {current, "must be in the range -98.301 to 98.301."},
        // A field's own limit no unit shows is told as the unit kept: 15 s in steps of 0.0219 s.
        {trip, "\"Low Speed Trip Time\" must be in the range 0.000 to 14.980."},
        {counts, "must be in the range -2147483648 to 2147483647."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.told);
        for (double past : {-1e30, 1e30}) {
            const CEntryConversion::Taken held = c.conversion.Take(past);
            ASSERT_TRUE(held.converted);
            EXPECT_GE(held.message.Find(c.told), 0) << held.message.GetString();
            const CString end = c.conversion.Format(held.shown);
            const CEntryConversion::Taken taken = c.conversion.Take(std::atof(end));
            EXPECT_FALSE(taken.changed) << end.GetString() << ": " << taken.message.GetString();
            EXPECT_EQ(taken.drive, held.drive) << end.GetString();
        }
    }
    // Inside the ends, the nearest count: 30 s and 60 s, one about half the other.
    EXPECT_EQ(thermal.Take(30).drive, 3495);
    EXPECT_EQ(thermal.Take(60).drive, 1748);
    EXPECT_FALSE(thermal.Take(30).changed);
}
