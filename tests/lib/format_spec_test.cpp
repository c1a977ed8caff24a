/*
 * Checks how layout texts such as "JRF0P2R" are read, and what the formatting methods then make of
 * a value, a width and such a text. One table is parsed straight into a FormatSpec whose members
 * are compared; the other runs a small action on a String and compares the resulting text. The
 * remaining tests look at storage: when the array is kept, when it is replaced, and how large the
 * new one gets.
 */
#include "lib/text_string.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <limits>
#include <memory>
#include <string>

namespace Duskmar {
namespace {

// ---- parsing layout texts ---------------------------------------------------------

struct ParseCase {
    const char* spec;
    // 0 is left, -1 right and -2 centred; a positive value is the column given with A.
    int align;
    // Digits after the point; 0 also stands for no P at all, so "R" alone leaves 1.25 as it is.
    int precision;
    char sign;
    // A NUL means that no fill was given, which differs from the digit '0' in "F0".
    char fill;
    bool round;
};

void PrintTo(const ParseCase& c, std::ostream* out)
{
    *out << '"' << c.spec << '"';
}

class FormatSpecParse : public ::testing::TestWithParam<ParseCase> { };

TEST_P(FormatSpecParse, Members)
{
    const ParseCase& c = GetParam();
    // An array of exactly the text's size, so that a read past its end is seen.
    const std::size_t size = std::strlen(c.spec) + 1;
    std::unique_ptr<char[]> spec(new char[size]);
    std::memcpy(spec.get(), c.spec, size);
    const FormatSpec f(spec.get());
    EXPECT_EQ(f.align, c.align);
    EXPECT_EQ(f.precision, c.precision);
    EXPECT_EQ(f.sign, c.sign);
    EXPECT_EQ(f.fill, c.fill);
    EXPECT_EQ(f.round, c.round);
}

// The parse goes from left to right, and a later letter overrides an earlier one for the same
// member: "P3P1" gives precision 1, and "A7JR" gives -1 because A and J share align. In "JRF0P2R"
// the first R belongs to J, F takes the 0, P takes the 2, and the last R turns rounding on.
const ParseCase kParseCases[] = {
    {"", 0, 0, 0, 0, false},
    {"JRF0P2R", -1, 2, 0, '0', true},
    {"JC", -2, 0, 0, 0, false},
    {"JX", 0, 0, 0, 0, false},
    {"JJR", 0, 0, 0, 0, true},  // "JJ" is skipped as a pair, then "R"
    {"A12", 12, 0, 0, 0, false},
    {"A", 0, 0, 0, 0, false},
    {"A7JR", -1, 0, 0, 0, false},
    {"JRA3", 3, 0, 0, 0, false},
    {"P", 0, 0, 0, 0, false},
    {"P3P1", 0, 1, 0, 0, false},
    {"S", 0, 0, '+', 0, false},
    {"FR", 0, 0, 0, 'R', false},  // the fill char is taken whatever it is
    {"FJ", 0, 0, 0, 'J', false},
    {"F*F.", 0, 0, 0, '.', false},
    {"xyzS", 0, 0, '+', 0, false},
    // a letter that wants a following char ends the parse when it is last
    {"SF", 0, 0, '+', 0, false},
    {"RJ", 0, 0, 0, 0, true},
    {"P2J", 0, 2, 0, 0, false},
};

INSTANTIATE_TEST_SUITE_P(FormatSpec, FormatSpecParse, ::testing::ValuesIn(kParseCases));

// A plain TEST can use the fixture's name because the table's cases run under the prefixed suite
// FormatSpec/FormatSpecParse. A null pointer has to give the same members as the empty text.
TEST(FormatSpecParse, NullSpecKeepsDefaults)
{
    const FormatSpec f(nullptr);
    EXPECT_EQ(f.align, 0);
    EXPECT_EQ(f.precision, 0);
    EXPECT_EQ(f.sign, 0);
    EXPECT_EQ(f.fill, 0);
    EXPECT_FALSE(f.round);
}

// ---- field layouts -------------------------------------------------------------------

struct LayoutCase {
    // Becomes part of the test's name, so it must be unique in the table and made of letters,
    // digits and underscores only.
    const char* name;
    const char* start;
    std::function<void(String&)> layout;
    const char* expected;
};

void PrintTo(const LayoutCase& c, std::ostream* out)
{
    *out << c.name;
}

class FieldLayouts : public ::testing::TestWithParam<LayoutCase> { };

TEST_P(FieldLayouts, Text)
{
    const LayoutCase& c = GetParam();
    String s(c.start);
    c.layout(s);
    EXPECT_EQ(s.AsStdString(), c.expected);
    // Counting up to the NUL must agree with the stored length, which catches a missing or
    // misplaced terminator. This works because no expected text contains a NUL.
    EXPECT_EQ(static_cast<int>(std::strlen(s.data)), s.length);
}

// A column counts from 1 and is where the last digit before the point goes: "A4" puts the 7 of
// 7.25 after three blanks, and a minus takes one of those. An odd blank left by centring goes to
// the left, so 1.5 in 8 gets three before and two after. Zeros behind a whole number need a point
// to keep its value, hence 5.0 as "5.000", while the text "7" simply becomes "700". On the right,
// a given fill goes between sign and digits, as in "-**2.5".
const LayoutCase kLayoutCases[] = {
    // doubles: justification, precision, rounding
    {"DoubleRightRounded", "", [](String& s) { s.AssignFormatted(3.14159, 8, "JRP2R"); },
        "    3.14"},
    {"DoubleRightRoundedThree", "", [](String& s) { s.AssignFormatted(3.14159, 8, "JRP3R"); },
        "   3.142"},
    {"DoubleCutNotRounded", "", [](String& s) { s.AssignFormatted(3.14159, 8, "P2"); }, "3.14    "},
    {"DoubleRoundsUpCarry", "", [](String& s) { s.AssignFormatted(2.996, 0, "P2R"); }, "3.00"},
    {"DoubleRoundsNegative", "", [](String& s) { s.AssignFormatted(-1.006, 0, "P2R"); }, "-1.01"},
    {"DoubleRoundWithoutPrecision", "", [](String& s) { s.AssignFormatted(1.25, 0, "R"); }, "1.25"},
    {"DoubleFewerDigitsThanPrecision", "", [](String& s) { s.AssignFormatted(0.5, 0, "P3"); },
        "0.5"},
    {"DoubleCentred", "", [](String& s) { s.AssignFormatted(1.5, 8, "JC"); }, "   1.5  "},
    {"DoubleWiderThanField", "", [](String& s) { s.AssignFormatted(1234.5, 2, "JR"); }, "1234.5"},
    // doubles: sign char
    {"NegativeRight", "", [](String& s) { s.AssignFormatted(-2.5, 6, "JR"); }, "  -2.5"},
    {"NegativeRightFilled", "", [](String& s) { s.AssignFormatted(-2.5, 6, "JRF*"); }, "-**2.5"},
    {"NegativeLeft", "", [](String& s) { s.AssignFormatted(-2.5, 6, ""); }, "-2.5  "},
    {"NegativeNoWidth", "", [](String& s) { s.AssignFormatted(-2.5, 0, ""); }, "-2.5"},
    {"PlusSignLeft", "", [](String& s) { s.AssignFormatted(2.5, 6, "S"); }, "+2.5  "},
    {"PlusSignCentred", "", [](String& s) { s.AssignFormatted(2.5, 4, "JCS"); }, "+2.5"},
    {"PlusSignFilledLeft", "", [](String& s) { s.AssignFormatted(2.5, 6, "SF_"); }, "+2.5__"},
    // doubles: column placement and fill
    {"ColumnFour", "", [](String& s) { s.AssignFormatted(7.25, 8, "A4"); }, "   7.25 "},
    {"ColumnNegative", "", [](String& s) { s.AssignFormatted(-7.25, 8, "A4"); }, "  -7.25 "},
    {"ColumnAtFirst", "", [](String& s) { s.AssignFormatted(-7.25, 6, "A1"); }, "-7.25 "},
    {"ColumnWideInteger", "", [](String& s) { s.AssignFormatted(1234.5, 8, "A2"); }, "1234.5  "},
    {"FillZeroAddsPoint", "", [](String& s) { s.AssignFormatted(5.0, 5, "F0"); }, "5.000"},
    {"FillZeroRight", "", [](String& s) { s.AssignFormatted(5.0, 5, "F0JR"); }, "00005"},
    {"FillWithFraction", "", [](String& s) { s.AssignFormatted(2.5, 5, "F0"); }, "2.500"},
    {"FillNoRoomForPoint", "", [](String& s) { s.AssignFormatted(5.0, 1, "F0"); }, "5"},
    {"ExponentFormKeptWhole", "", [](String& s) { s.AssignFormatted(1.5e-9, 0, "P2"); }, "1.5e-09"},
    {"ExponentFormLarge", "", [](String& s) { s.AssignFormatted(-2.5e20, 10, "JR"); },
        "  -2.5e+20"},
    {"Infinity", "",
        [](String& s) { s.AssignFormatted(-std::numeric_limits<double>::infinity(), 6, "JR"); },
        "  -inf"},
    // a column-aligned field narrower than its text grows to hold it
    {"ColumnPastWidth", "", [](String& s) { s.AssignFormatted(123.5, 2, "A6"); }, "   123.5"},
    {"ColumnPastWidthFilled", "", [](String& s) { s.AssignFormatted(1.0, 3, "A5F-"); }, "----1"},
    {"ColumnPastWidthAppended", "ab", [](String& s) { s.AppendFormatted(9.5, 0, "A3"); },
        "ab  9.5"},
    // ints
    {"IntRightPlus", "", [](String& s) { s.AssignFormatted(42, 6, "JRS"); }, "   +42"},
    {"IntCentred", "", [](String& s) { s.AssignFormatted(42, 6, "JC"); }, "  42  "},
    {"IntFillZero", "", [](String& s) { s.AssignFormatted(42, 5, "F0"); }, "42.00"},
    {"IntNegativeRight", "", [](String& s) { s.AssignFormatted(-42, 6, "JR"); }, "   -42"},
    {"IntNegativeFilled", "", [](String& s) { s.AssignFormatted(-42, 6, "JRF0"); }, "-00042"},
    {"IntColumnIsLeft", "", [](String& s) { s.AssignFormatted(42, 6, "A4"); }, "42    "},
    {"IntWiderThanField", "", [](String& s) { s.AssignFormatted(12345, 3, "JR"); }, "12345"},
    {"IntMostNegative", "",
        [](String& s) { s.AssignFormatted(std::numeric_limits<int>::min(), 12, "JR"); },
        " -2147483648"},
    {"AppendIntRight", "n=", [](String& s) { s.AppendFormatted(5, 3, "JR"); }, "n=  5"},
    {"AppendIntLeft", "n=", [](String& s) { s.AppendFormatted(5, 3, ""); }, "n=5  "},
    // chars
    {"CharCentred", "", [](String& s) { s.AssignFormatted('x', 3, "JC"); }, " x "},
    {"CharNoWidth", "", [](String& s) { s.AssignFormatted('x', 0, ""); }, "x"},
    {"CharRight", "", [](String& s) { s.AssignFormatted('x', 3, "JR"); }, "  x"},
    {"CharCentredEven", "", [](String& s) { s.AssignFormatted('x', 4, "JCF."); }, "..x."},
    {"CharColumnIsFirst", "", [](String& s) { s.AssignFormatted('x', 3, "A2S"); }, "x  "},
    {"AppendChar", "a", [](String& s) { s.AppendFormatted('b', 2, "JR"); }, "a b"},
    // texts
    {"TextRight", "", [](String& s) { s.AssignFormatted("ab", 5, "JR"); }, "   ab"},
    {"TextWiderThanField", "", [](String& s) { s.AssignFormatted("abcdef", 3, "JR"); }, "abcdef"},
    {"TextCentred", "", [](String& s) { s.AssignFormatted(String("ab"), 5, "JC"); }, "  ab "},
    {"TextFilledLeft", "", [](String& s) { s.AssignFormatted("ab", 4, "F-S"); }, "ab--"},
    {"TextNoPoint", "", [](String& s) { s.AssignFormatted("7", 3, "F0"); }, "700"},
    {"AppendText", "x", [](String& s) { s.AppendFormatted(String("ab"), 4, "JR"); }, "x  ab"},
    {"AssignReplaces", "old text", [](String& s) { s.AssignFormatted("ab", 3, ""); }, "ab "},
    // padding
    {"PadLeft", "ab", [](String& s) { s.PadTo(5, true); }, "   ab"},
    {"PadRight", "ab", [](String& s) { s.PadTo(5, false); }, "ab   "},
    {"PadShorterWidth", "ab", [](String& s) { s.PadTo(1, false); }, "ab"},
    {"PadNegativeWidth", "ab", [](String& s) { s.PadTo(-3, true); }, "ab"},
};

INSTANTIATE_TEST_SUITE_P(String, FieldLayouts, ::testing::ValuesIn(kLayoutCases),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return info.param.name; });

// ---- storage of the formatted forms ----------------------------------------------------

TEST(FieldStorage, AssignTakesTwiceTheFieldWhenFull)
{
    String s("x");  // capacity 2
    // Six chars and the NUL need 7, more than the 2 there are, so the new array gets 2 * 6 = 12.
    s.AssignFormatted(42, 6, "");
    EXPECT_EQ(s.capacity, 12);
    // 11 chars and the NUL fill the 12 exactly, so the array is kept; the next call needs 13 and
    // gets 2 * 12 = 24.
    s.AssignFormatted(1, 11, "");
    EXPECT_EQ(s.capacity, 12);
    s.AssignFormatted(1, 12, "");
    EXPECT_EQ(s.capacity, 24);
}

TEST(FieldStorage, AppendGrowsByTheGrowingRule)
{
    String s("n=");  // capacity 3
    // The text becomes 5 chars long, which no longer fits, so the capacity goes to twice the new
    // length, 10.
    s.AppendFormatted(5, 3, "JR");
    EXPECT_EQ(s.capacity, 10);
    // Length 9 and the NUL still fit in 10. The single char appended after this brings the length
    // to 10 and the capacity to 20.
    s.AppendFormatted('c', 4, "");
    EXPECT_EQ(s.capacity, 10);
    s.AppendFormatted("d", 1, "");
    EXPECT_EQ(s.capacity, 20);
}

TEST(FieldStorage, PadToSizesItsArray)
{
    struct Case {
        int capacity;
        bool left;
        int expectedCapacity;
        // True when PadTo must leave the old array, which can happen with an unchanged capacity:
        // padding on the left at 20 gives another array of 20.
        bool newArray;
    };
    const Case cases[] = {
        {3, false, 6, true},  // too small: exactly width + 1
        {6, false, 6, false},  // room for width chars and the NUL
        {20, false, 20, false},
        {3, true, 6, true},  // blanks on the left always move the text
        {20, true, 20, true},
    };
    for (const Case& c : cases) {
        String s(c.capacity - 1);
        // "ab" and its NUL need 3, the smallest capacity in the table, so Assign has no need to
        // grow the array before its address is taken.
        s.Assign("ab");
        const char* array = s.data;
        s.PadTo(5, c.left);
        EXPECT_EQ(s.capacity, c.expectedCapacity) << c.capacity << ' ' << c.left;
        EXPECT_EQ(s.data != array, c.newArray) << c.capacity << ' ' << c.left;
        EXPECT_EQ(s.length, 5);
    }
}

TEST(FieldStorage, NegativeWidthChangesNothing)
{
    String s("abc");
    const char* array = s.data;
    for (const char* spec : {"", "JR", "F0"}) {
        // Fresh for each layout, so a call that throws nothing leaves it empty and fails the
        // comparison below.
        std::string message;
        try {
            s.AppendFormatted(1.5, -1, spec);
        } catch (const char* thrown) {
            message = thrown;
        }
        EXPECT_EQ(message, "ERROR: String parameter is invalid");
    }
    EXPECT_EQ(s.AsStdString(), "abc");
    // The same address as before shows that the array was not replaced on the way to the throw.
    EXPECT_EQ(s.data, array);
}

}  // namespace
}  // namespace Duskmar
