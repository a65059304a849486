/*
 * Checks that ReadTypedNumber and ReadTypedInteger accept a typed text only when the whole of it
 * is a number, and leave the output alone otherwise. Each table row pairs a text with whether it
 * must read and the value it must give. Each loop seeds the output with a sentinel, so a refused
 * text that still wrote something fails.
 */
#include "platform/core/TypedNumber.h"

#include <gtest/gtest.h>

namespace {

// One row: the text typed, whether it must read as a number, and its value when it does (0 and
// unused when it must not).
struct Case {
    const char* text;
    bool number;
    double value;
};

// What a user may type into a number field, and what each reads as: a slip's leading digits
// are never a value, and a comma is taken only where it groups digits as the program shows them.
const Case kCases[] = {
    {" 1403 ", true, 1403},    {"-2.5", true, -2.5},       {"+.5", true, 0.5},        {"1e3", true, 1000},
    {"5.", true, 5},           {"1,500", true, 1500},      {"-12,345.6", true, -12345.6},
    {"1,234,567.89", true, 1234567.89},                    {"123,456", true, 123456}, {"2.5E-3", true, 0.0025},
    {"53s0", false, 0},        {"71q", false, 0},          {"12abc", false, 0},       {"2x5", false, 0},
    {"27a0", false, 0},        {"", false, 0},             {"  ", false, 0},          {"1e", false, 0},
    {"inf", false, 0},         {"nan", false, 0},          {"0x10", false, 0},        {"1.2.3", false, 0},
    {"1 2", false, 0},         {"-", false, 0},            {".", false, 0},           {"1e999", false, 0},
    {"1,5", false, 0},         {",5", false, 0},           {"1,,0", false, 0},        {"1,5000", false, 0},
    {"1234,567", false, 0},    {"1,500,", false, 0},       {"1.500,5", false, 0},     {"1,500.5,5", false, 0},
    {"1e1,000", false, 0},     {"--1", false, 0},          {"1-", false, 0},
};

}  // namespace

TEST(TypedNumberTest, ReadsTheWholeTextOrNothing)
{
    for (const Case& c : kCases) {
        // -99 is the sentinel: a refused text must leave value untouched, so the expectation below
        // falls back to -99 whenever c.number is false.
        double value = -99.0;
        EXPECT_EQ(ReadTypedNumber(c.text, value), c.number) << c.text;
        // EXPECT_DOUBLE_EQ allows a few ulps, so "2.5E-3" need only come close to 0.0025 and
        // "-12,345.6" close to -12345.6.
        EXPECT_DOUBLE_EQ(value, c.number ? c.value : -99.0) << c.text;
    }
}

TEST(TypedNumberTest, AWholeNumberFieldTakesOnlyWholeNumbers)
{
    // A fraction is refused ("2.5"), an exponent that yields a whole number is taken ("2e3" gives
    // 2000), and "1e300", far beyond long long, is refused.
    const struct {
        const char* text;
        bool number;
        long long value;
    } cases[] = {
        {"12", true, 12},  {"1,000", true, 1000}, {"-7", true, -7},     {"2e3", true, 2000},
        {"2.5", false, 0}, {"12abc", false, 0},   {"", false, 0},       {"1e300", false, 0},
    };
    for (const auto& c : cases) {
        long long value = -99;
        EXPECT_EQ(ReadTypedInteger(c.text, value), c.number) << c.text;
        EXPECT_EQ(value, c.number ? c.value : -99) << c.text;
    }
}
