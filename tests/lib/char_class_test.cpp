/*
 * Checks the character predicates and the upper-case conversion over all 256 char values, with the
 * C library as reference, and adds a hand-written table for the edges of the a to z range.
 */
#include "lib/char_class.h"

#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <cstring>
#include <string>

namespace Duskmar {
namespace {

// Every char of a class, and the C library's test for it in the C locale,
// which the parsers used before and whose answers stay.
struct ClassCase {
    const char* name;
    bool (*inClass)(char);
    const char* members;
    int (*reference)(int);
};

const ClassCase kClasses[] = {
    {"white space", IsWhiteSpace, " \t\n\v\f\r", [](int c) { return std::isspace(c); }},
    {"decimal digit", IsDecimalDigit, "0123456789", [](int c) { return std::isdigit(c); }},
};

TEST(CharClassTest, EveryCharIsInItsClassExactlyWhenTheCLocaleSaysSo)
{
    for (const ClassCase& c : kClasses) {
        // The counter is an int because an unsigned char would wrap from 255 to 0 and never end
        // the loop.
        for (int value = 0; value <= UCHAR_MAX; ++value) {
            const char ch = static_cast<char>(value);
            SCOPED_TRACE(std::string(c.name) + ", char " + std::to_string(value));
            // strchr also finds the terminating NUL of the list, so without the test for 0 the NUL
            // char would count as a member of both classes.
            const bool member = value != 0 && std::strchr(c.members, ch) != nullptr;
            EXPECT_EQ(c.inClass(ch), member);
            // The reference gets the value from 0 to 255, since a negative char is undefined for
            // the ctype functions; they return any nonzero int for yes, hence the comparison with
            // 0.
            EXPECT_EQ(c.inClass(ch), c.reference(value) != 0);
        }
    }
}

struct UpperCaseCase {
    char c;
    char upper;
};

const UpperCaseCase kUpperCases[] = {
    {'a', 'A'},
    {'m', 'M'},
    {'z', 'Z'},
    {'A', 'A'},
    {'`', '`'},  // just below 'a'
    {'{', '{'},  // just above 'z'
    {'1', '1'},
    {'\0', '\0'},
    {static_cast<char>('a' + 128), static_cast<char>('a' + 128)},
};

TEST(CharClassTest, UpperCaseChangesOnlyTheLettersAToZ)
{
    for (const UpperCaseCase& c : kUpperCases) {
        SCOPED_TRACE(std::to_string(static_cast<unsigned char>(c.c)));
        EXPECT_EQ(UpperCase(c.c), c.upper);
    }
}

TEST(CharClassTest, UpperCaseOfEveryCharIsTheCLocaleUpperCase)
{
    for (int value = 0; value <= UCHAR_MAX; ++value) {
        SCOPED_TRACE(value);
        // Where char is signed, 0xE1 would compare as -31 against 225 without the outer cast.
        EXPECT_EQ(
            static_cast<unsigned char>(UpperCase(static_cast<char>(value))), std::toupper(value));
    }
}

}  // namespace
}  // namespace Duskmar
