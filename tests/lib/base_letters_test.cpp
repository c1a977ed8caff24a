#include "lib/base_letters.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

namespace Duskmar {
namespace {

struct LetterCase {
    char c;
    int index;
    char letterOrN;
};

// The base letters and the chars next to them that a careless test would
// take for one: lower case, the other IUPAC letters, the gap, NUL, and 'A'
// with the high bit set.
const LetterCase kLetters[] = {
    {'A', 0, 'A'},
    {'C', 1, 'C'},
    {'G', 2, 'G'},
    {'T', 3, 'T'},
    {'a', kNoBaseIndex, 'N'},
    {'t', kNoBaseIndex, 'N'},
    {'N', kNoBaseIndex, 'N'},
    {'U', kNoBaseIndex, 'N'},
    {'R', kNoBaseIndex, 'N'},
    {'*', kNoBaseIndex, 'N'},
    {'-', kNoBaseIndex, 'N'},
    {'\0', kNoBaseIndex, 'N'},
    {static_cast<char>('A' + 128), kNoBaseIndex, 'N'},
};

TEST(BaseLettersTest, OnlyUpperCaseACGTAreBaseLetters)
{
    for (const LetterCase& c : kLetters) {
        SCOPED_TRACE(std::to_string(static_cast<unsigned char>(c.c)));
        EXPECT_EQ(BaseIndex(c.c), c.index);
        EXPECT_EQ(IsBaseLetter(c.c), c.index != kNoBaseIndex);
        EXPECT_EQ(BaseLetterOrN(c.c), c.letterOrN);
    }
}

// The trace channels were found by the letter's place in "ACGT"; every
// char keeps the answer it had.
TEST(BaseLettersTest, EveryCharHasItsPlaceInACGT)
{
    const char* const order = "ACGT";
    for (int value = 0; value <= UCHAR_MAX; ++value) {
        const char c = static_cast<char>(value);
        SCOPED_TRACE(value);
        const char* place = c != '\0' ? std::strchr(order, c) : nullptr;
        const int expected = place ? static_cast<int>(place - order) : kNoBaseIndex;
        EXPECT_EQ(BaseIndex(c), expected);
        EXPECT_EQ(IsBaseLetter(c), place != nullptr);
        EXPECT_EQ(BaseLetterOrN(c), place ? c : 'N');
    }
}

}  // namespace
}  // namespace Duskmar
