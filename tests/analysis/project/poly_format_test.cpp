#include "analysis/project/poly_format.h"

#include <gtest/gtest.h>

namespace Duskmar {
namespace {

TEST(PolyFormat, ConverterRows)
{
    std::string text;
    PolyFormat::AppendHeader(text, "r1");
    // The last amplitude is above 2^31, so it has to be printed at its full width.
    const long long amplitudes[4] = {10880, 0, 217, 3000000000LL};
    PolyFormat::AppendRow(text, 'A', 1510, 14450, 'G', 1531, 0, amplitudes);
    const long long none[4] = {0, 0, 0, 0};
    PolyFormat::AppendRow(text, 'N', 0, 0, PolyFormat::kNoSecondBase, 0, 0, none);
    EXPECT_EQ(text,
        "r1 1 1 1 1 1\nA 1510 14450 0 G 1531 0 0 10880 0 217 3000000000\nN 0 0 0 N 0 0 0 0 0 0 "
        "0\n");
}

TEST(PolyFormat, SyntheticRowHasTwoBlanksBeforeTheFirstTwoMinusOnes)
{
    std::string text;
    const long long g[4] = {0, 0, 60000, 0};
    PolyFormat::AppendIdealRow(text, 'G', 24, g);
    EXPECT_EQ(text, "G 24 300000 1 N  -1  -1 -1 0 0 60000 0\n");
}

TEST(PolyFormat, HeaderScales)
{
    // Divisor 2 and scales 2 4 0 2 give 1, 2, 1 and 1.
    EXPECT_DOUBLE_EQ(PolyFormat::HeaderScale(2, 2), 1);
    EXPECT_DOUBLE_EQ(PolyFormat::HeaderScale(4, 2), 2);
    // A scale of 0 counts as 1, and so does a divisor of 0.
    EXPECT_DOUBLE_EQ(PolyFormat::HeaderScale(0, 2), 1);
    EXPECT_DOUBLE_EQ(PolyFormat::HeaderScale(7, 0), 1);
    EXPECT_DOUBLE_EQ(PolyFormat::HeaderScale(1, 4), 0.25);
    EXPECT_EQ(PolyFormat::kRowWords, 12);
    EXPECT_STREQ(PolyFormat::kFileSuffix, ".poly");
}

}  // namespace
}  // namespace Duskmar
