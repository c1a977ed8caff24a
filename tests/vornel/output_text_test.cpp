#include "vornel/output_text.h"

#include <climits>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "analysis/project/phd_format.h"
#include "analysis/project/poly_format.h"

namespace Vornel {
namespace {

std::string TextOf(const OutputText& text)
{
    return std::string(text.Data(), text.Size());
}

// Every digit count, both signs, and the ends of the range: the
// formatter writes its digits from the back, two at a time.
const long long kNumbers[] = {0, 1, -1, 9, 10, -10, 99, 100, -100, 101, 999, 1000, 65280, 99999,
    100000, 1234567, 98765432, 999999999, 1000000000, 4294967295LL, 4294967296LL, -4294967296LL,
    99999999999999LL, 1000000000000000000LL, 999999999999999999LL, LLONG_MAX, LLONG_MIN,
    LLONG_MIN + 1};

TEST(OutputTextTest, NumbersAreThoseOfTheStandardConversion)
{
    for (long long n : kNumbers) {
        char digits[OutputText::kNumberRoom];
        char* end = OutputText::PutNumber(digits, n);
        EXPECT_EQ(std::string(digits, end), std::to_string(n)) << n;
    }
}

// The digit count comes from the bit length and a table of powers of ten:
// every power and its neighbours, in 32 and in 64 bits.
TEST(OutputTextTest, NumbersNextToEveryPowerOfTenAreThoseOfTheStandardConversion)
{
    for (unsigned long long power = 1; power <= 1000000000000000000ULL; power *= 10) {
        for (long long n : {static_cast<long long>(power) - 1, static_cast<long long>(power),
                 static_cast<long long>(power) + 1}) {
            for (long long number : {n, -n}) {
                char digits[OutputText::kNumberRoom];
                char* end = OutputText::PutNumber(digits, number);
                EXPECT_EQ(std::string(digits, end), std::to_string(number)) << number;
            }
        }
    }
}

// Below 10^8 the digits are split in the lanes of one word: numbers of
// every length with every digit at every place.
TEST(OutputTextTest, ShortNumbersOfEveryDigitPatternAreThoseOfTheStandardConversion)
{
    std::mt19937 random(8);
    for (int i = 0; i < 200000; ++i) {
        const long long n = static_cast<long long>(random() % 100000000) >> (random() % 27);
        char digits[OutputText::kNumberRoom];
        char* end = OutputText::PutNumber(digits, n);
        ASSERT_EQ(std::string(digits, end), std::to_string(n)) << n;
    }
    for (long long n = 0; n < 100000; ++n) {
        char digits[OutputText::kNumberRoom];
        char* end = OutputText::PutNumber(digits, n * 1000 + 999 - n % 1000);
        ASSERT_EQ(std::string(digits, end), std::to_string(n * 1000 + 999 - n % 1000));
    }
}

TEST(OutputTextTest, RowsAreThoseOfTheFileFormats)
{
    OutputText text;
    std::string expected;
    for (long long n : kNumbers) {
        const int quality = static_cast<int>(n % 200);
        const long long amplitudes[4] = {n, -(n / 3), n / 7, 0};
        text.AppendPhdRow('A', quality, n);
        Duskmar::PhdFormat::AppendRow(expected, 'A', quality, n);
        text.AppendPolyRow('T', n / 2, n, 'N', -(n / 5), n - n / 9, amplitudes);
        Duskmar::PolyFormat::AppendRow(
            expected, 'T', n / 2, n, 'N', -(n / 5), n - n / 9, amplitudes);
    }
    EXPECT_EQ(TextOf(text), expected);
}

TEST(OutputTextTest, ClearKeepsNothingOfTheLastFileAndGrowsPastItsFirstSize)
{
    OutputText text;
    const long long amplitudes[4] = {LLONG_MIN, LLONG_MIN, LLONG_MIN, LLONG_MIN};
    std::string expected;
    for (int i = 0; i < 5000; ++i) {
        text.AppendPolyRow('C', LLONG_MIN, LLONG_MIN, 'G', LLONG_MIN, LLONG_MIN, amplitudes);
        Duskmar::PolyFormat::AppendRow(
            expected, 'C', LLONG_MIN, LLONG_MIN, 'G', LLONG_MIN, LLONG_MIN, amplitudes);
    }
    EXPECT_EQ(TextOf(text), expected);

    text.Clear();
    EXPECT_EQ(text.Size(), 0u);
    text.Append("head\n");
    text.Append("");
    text.AppendPhdRow('G', -3, 7);
    EXPECT_EQ(TextOf(text), "head\nG -3 7\n");
}

}  // namespace
}  // namespace Vornel
