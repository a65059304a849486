#include <gtest/gtest.h>

#include "foundation/EntryConversion.h"

// What a typed value becomes on its way to the register, and what the field is told.
TEST(EntryConversionTest, ScalesRoundsAndHoldsToTheRangeTellingEveryChange)
{
    const CEntryConversion hundredths = CEntryConversion("Torque Constant", "%0.2f").ScaledBy(100).ShownRange(0, 655.35);
    const CEntryConversion counts = CEntryConversion("Position", "%0.0f").DriveRange(-2147483648.0, 2147483647.0);
    const CEntryConversion angle =
        CEntryConversion("Index Offset", "%0.3f").ScaledBy(65534.0 / 360.0).DriveRange(-32767, 32767);
    const struct {
        const CEntryConversion& conversion;
        double entered;
        double drive;
        const char* told;  // nullptr: taken as typed
    } cases[] = {
        {hundredths, 2.01, 201, nullptr},
        {hundredths, 1.15, 115, nullptr},
        {hundredths, 2.015, 202, "\"Torque Constant\" takes 2.015 as 2.02, the nearest value the drive holds."},
        {hundredths, 700, 65535,
         "\"Torque Constant\" must be in the range 0.00 to 655.35.  Entered value has been automatically adjusted to "
         "655.35."},
        {hundredths, -1, 0, "adjusted to 0.00."},
        {counts, 1.5, 2, "\"Position\" takes 1.5 as 2, the nearest value the drive holds."},
        {counts, -1.5, -2, "takes -1.5 as -2"},
        {counts, 53, 53, nullptr},
        {counts, 1e30, 2147483647.0, "\"Position\" must be in the range -2147483648 to 2147483647."},
        // An angle unit is 0.0055 degrees: 9.998 shows as typed, 10 cannot be held.
        {angle, 9.998, 1820, nullptr},
        {angle, 10.0, 1820, "\"Index Offset\" takes 10 as 9.998, the nearest value the drive holds."},
        {angle, 400, 32767, "\"Index Offset\" must be in the range -180.000 to 180.000."},
    };
    for (const auto& c : cases) {
        const CEntryConversion::Taken taken = c.conversion.Take(c.entered);
        ASSERT_TRUE(taken.converted) << c.entered;
        EXPECT_EQ(taken.drive, c.drive) << c.entered;
        EXPECT_EQ(taken.changed, c.told != nullptr) << c.entered;
        if (c.told)
            EXPECT_GE(taken.message.Find(c.told), 0) << taken.message.GetString();
        else
            EXPECT_TRUE(taken.message.IsEmpty()) << taken.message.GetString();
    }
}

// A register that holds a fraction keeps what was typed; a conversion not known yet takes nothing.
TEST(EntryConversionTest, AFractionalRegisterKeepsTheValueAndAnUnknownConversionTakesNothing)
{
    const CEntryConversion::Taken kept = CEntryConversion("Gain", "%0.3f").Fractional().Take(1.2345);
    EXPECT_TRUE(kept.converted);
    EXPECT_EQ(kept.drive, 1.2345);
    EXPECT_FALSE(kept.changed) << "more decimals than shown are no change when the register holds them";

    const CEntryConversion unknown =
        CEntryConversion("Current", "%0.3f").ScaledBy([](double&, bool) { return false; });
    EXPECT_FALSE(unknown.Take(1.0).converted);
}
