/*
 * Checks the text helpers: number and time formatting, integer list parsing, extraction of tagged
 * values with their attributes, hex decoding, number trimming and checking, string list splitting
 * and joining, and identifier and digit-group rewriting. Each table row holds a call's result
 * beside its expected text. Outputs that begin with content, such as the 9 at a list's head or a
 * leading ">", show whether a helper appends to what it is given or replaces it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/TextHelpers.h"

namespace {

// Renders the list as space-separated numbers with a trailing space, matching the expected
// strings.
std::string Ints(const CList<int, int>& list)
{
    std::string text;
    for (POSITION pos = list.GetHeadPosition(); pos;)
        text += std::to_string(list.GetNext(pos)) + " ";
    return text;
}

}  // namespace

TEST(TextHelpersTest, NumberFormatting)
{
    struct Case {
        CString got;
        const char* expected;
    };
    // Digits of 0 or more give fixed decimals. Negative digits give that many significant digits
    // in %g style, so 2.5 stays "2.5" and 1234.5678 becomes "1.23e+03". 6000 s is 100 minutes and
    // shows as 00:00.00, so only two minute digits are kept. Width codes 0, 1 and 2 give 8, 16 and
    // 32 binary digits or 2, 4 and 8 lowercase hex digits, and any other code gives empty text.
    // FormatBitList lists the set bits in ascending order.
    const Case cases[] = {
        {FormatDouble(1234.5678, 2), "1234.57"},
        {FormatDouble(2.5, -3), "2.5"},
        {FormatDouble(1234.5678, -3), "1.23e+03"},  // glibc writes two exponent digits
        {FormatDouble(-0.5, 0), "-0"},
        {FormatTimeSpan(61.05), "01:01.05"},
        {FormatTimeSpan(6000), "00:00.00"},
        {FormatTimeSpan(-61.05), "-01:01.05"},
        {FormatInt(-42), "-42"},
        {FormatBinary(0x1A5, 0), "10100101"},
        {FormatBinary(5, 1), "0000000000000101"},
        {FormatBinary(0x80000001u, 2), "10000000000000000000000000000001"},
        {FormatBinary(5, 3), ""},
        {FormatBinary(5, -1), ""},
        {FormatHex(0x1A5, 0), "a5"},
        {FormatHex(0xBEEF, 1), "beef"},
        {FormatHex(0x1F, 2), "0000001f"},
        {FormatBitList(0x80000005u), "0,2,31"},
        {FormatBitList(0), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected);
    // Readers take both exponent forms.
    EXPECT_DOUBLE_EQ(std::atof("1.23e+003"), std::atof(FormatDouble(1234.5678, -3)));
}

TEST(TextHelpersTest, IntegerLists)
{
    struct Case {
        const char* text;
        int result;
        const char* values;
    };
    // Ranges are inclusive and expand in place, so "5-7" yields 5 6 7. A reversed range yields
    // nothing, and duplicates are kept. Whitespace may surround numbers and dashes but may not
    // separate two numbers. On any error the call returns 0 and the list keeps only its 9, so
    // nothing is added partway.
    const Case cases[] = {
        {"1, 3, 5-7", 1, "9 1 3 5 6 7 "},
        {"7-5", 1, "9 "},
        {"1,\t2\r\n,", 1, "9 1 2 "},
        {"3,3", 1, "9 3 3 "},
        {"", 1, "9 "},
        {"1,,2", 0, "9 "},
        {"-3", 0, "9 "},
        {"3-", 0, "9 "},
        {"1-2-3", 0, "9 "},
        {"1a", 0, "9 "},
        {"1,2,x", 0, "9 "},
        {"0-2000000000", 0, "9 "},
        {" 2 - 4 ", 1, "9 2 3 4 "},
        {"1 0", 0, "9 "},
        {"1-2 0", 0, "9 "},
        {"99999999999", 0, "9 "},
    };
    for (const Case& c : cases) {
        CList<int, int> values;
        values.AddTail(9);
        EXPECT_EQ(ParseIntegerList(c.text, values), c.result) << c.text;
        EXPECT_EQ(Ints(values), c.values) << c.text;
    }
}

TEST(TextHelpersTest, TaggedValues)
{
    const CString text =
        "<r><Name id=\"7\" kind=a.b id=\"8\">Motor <b>X</b></Name><Empty flag=\"1\"/><NameLong>z</NameLong><Bare/></r>";
    CString value = "old";
    CMapStringToString attributes;
    // The return value is the index just past the closing tag. The value is the raw inner text,
    // with nested tags kept. Attribute values may be quoted or bare, and a repeated name keeps its
    // first value.
    const int end = ExtractTaggedValue("Name", text, value, &attributes, 0);
    EXPECT_EQ(value, "Motor <b>X</b>");
    EXPECT_EQ(end, text.Find("<Empty"));
    CString id;
    EXPECT_TRUE(attributes.Lookup("id", id));
    EXPECT_EQ(id, "7");  // the first occurrence counts
    EXPECT_TRUE(attributes.Lookup("kind", id));
    EXPECT_EQ(id, "a.b");

    CMapStringToString emptyAttributes;
    // A self-closing tag gives an empty value and returns the index just past its "/>".
    EXPECT_EQ(ExtractTaggedValue("Empty", text, value, &emptyAttributes, 0), text.Find("<NameLong"));
    EXPECT_EQ(value, "");
    EXPECT_EQ(emptyAttributes.GetCount(), 1);
    // A null attribute map is accepted.
    EXPECT_EQ(ExtractTaggedValue("Bare", text, value, nullptr, 0), text.Find("</r>"));

    // From an offset past the first element, the prefix match finds the longer name.
    EXPECT_EQ(ExtractTaggedValue("Name", text, value, nullptr, end), -1);
    EXPECT_EQ(ExtractTaggedValue("NameL", text, value, nullptr, end), -1);

    struct Bad {
        const char* text;
    };
    // Each text here lacks something: an attribute value, a closing quote, the closing tag, any
    // tag, or the end of the opening tag.
    const Bad bad[] = {{"<a x>1</a>"}, {"<a x=\"1>1</a>"}, {"<a>1"}, {"no tag"}, {"<a x=>1</a>"}, {"<a"}};
    for (const Bad& b : bad)
        EXPECT_EQ(ExtractTaggedValue("a", b.text, value, nullptr, 0), -1) << b.text;
    // A stray closing tag before the element is not taken for its end.
    EXPECT_EQ(ExtractTaggedValue("a", "</a><a>v</a>", value, nullptr, 0), 12);
    EXPECT_EQ(value, "v");
}

TEST(TextHelpersTest, HexAndNumberChecks)
{
    BYTE bytes[4] = {};
    // Two hex characters make one byte, in either letter case, and the return value is the number
    // of bytes written.
    EXPECT_EQ(HexToBytes("0aFf10", 4, bytes), 3);
    EXPECT_EQ(bytes[0], 0x0A);
    EXPECT_EQ(bytes[1], 0xFF);
    EXPECT_EQ(bytes[2], 0x10);
    EXPECT_EQ(HexToBytes("0102030405", 2, bytes), 2);  // never past the buffer
    // A character that is not a hex digit, or an odd number of digits, gives -1.
    EXPECT_EQ(HexToBytes("01g2", 4, bytes), -1);
    EXPECT_EQ(HexToBytes("012", 4, bytes), -1);

    struct Case {
        const char* text;
        int result;
        const char* trimmed;
    };
    // Whitespace is trimmed in place, and text left as whitespace only becomes empty and fails. A
    // single leading minus and one dot are allowed, and either one alone passes, but a plus sign
    // is refused.
    const Case cases[] = {
        {"-12.5 \t\r\n", 1, "-12.5"}, {"-", 1, "-"}, {".", 1, "."}, {"", 0, ""}, {"  ", 0, ""},
        {"1.2.3", 0, "1.2.3"},       {"1-2", 0, "1-2"}, {"1 2", 0, "1 2"}, {"+1", 0, "+1"},
    };
    for (const Case& c : cases) {
        char buffer[32];
        // The text is copied into a writable buffer because the check trims in place.
        std::snprintf(buffer, sizeof buffer, "%s", c.text);
        EXPECT_EQ(TrimAndCheckNumber(buffer), c.result) << c.text;
        EXPECT_STREQ(buffer, c.trimmed);
    }
}

TEST(TextHelpersTest, StringListsAndIdentifiers)
{
    CStringList list;
    list.AddTail("first");
    // "first" survives, so splitting appends to the list. The joined text keeps its ">" and has a
    // "|" after every item, including the last. The tokens come out trimmed, with one empty item
    // between b and c.
    SplitToStringList(" a ,, b;  ;c ", ",;", list);
    CString joined = ">";
    JoinStringList(list, "|", joined);
    EXPECT_EQ(joined, ">first|a|b||c|");

    CStringArray a;
    CStringArray b;
    a.Add("x");
    b.Add("X");
    // The comparison is case-sensitive, and arrays of different lengths are unequal.
    EXPECT_EQ(StringArraysEqual(a, b), 0);
    b[0] = "x";
    EXPECT_EQ(StringArraysEqual(a, b), 1);
    b.Add("y");
    EXPECT_EQ(StringArraysEqual(a, b), 0);

    struct Case {
        CString got;
        const char* expected;
    };
    // Whitespace becomes "_" and other punctuation is dropped, and text of only spaces gives empty
    // text. Separators go into the integer part only: the sign is kept, grouping stops at the
    // first non-digit, and group size 0 inserts none. Removal repeats until no match is left, so
    // "aabb" loses the inner "ab" and then the "ab" that forms; an empty pattern changes nothing.
    const Case cases[] = {
        {MakeIdentifier(" 3 phase (A)"), "_3_phase_A"},
        {MakeIdentifier("Gain-2\tx"), "Gain2_x"},
        {MakeIdentifier("   "), ""},
        {InsertDigitGroupSeparators("1234567.89", ",", 3), "1,234,567.89"},
        {InsertDigitGroupSeparators("-1234", ",", 3), "-1,234"},
        {InsertDigitGroupSeparators("1234 V", ",", 3), "1,234 V"},
        {InsertDigitGroupSeparators("123", ",", 3), "123"},
        {InsertDigitGroupSeparators("abc", ",", 3), "abc"},
        {InsertDigitGroupSeparators("123456", "'", 0), "123456"},
        {RemoveAllSubstrings("aabb", "ab"), ""},
        {RemoveAllSubstrings("xaby", "ab"), "xy"},
        {RemoveAllSubstrings("abc", ""), "abc"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected);
    // A leading sign or dot counts as the start of a number.
    EXPECT_EQ(StartsLikeNumber("+5"), 1);
    EXPECT_EQ(StartsLikeNumber(".5"), 1);
    EXPECT_EQ(StartsLikeNumber("x5"), 0);
    EXPECT_EQ(StartsLikeNumber(""), 0);
}

