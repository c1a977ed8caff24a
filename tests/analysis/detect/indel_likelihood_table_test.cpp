/*
 * Checks the built-in log-likelihood numbers and the table class that serves them. Constructing a
 * detector spreads one flat array over a het table and a hom table, and the tests read cells back
 * through Get to compare them with given values or with array offsets. These comparisons are
 * exact, so a changed digit or a shifted row fails. A table filled by hand then shows what a
 * lookup returns for cells and bins that hold nothing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "analysis/detect/indel_detector.h"
#include "analysis/detect/indel_likelihood_data.h"
#include "analysis/detect/indel_likelihood_table.h"

namespace Duskmar {
namespace {

const char* const kObserved[] = {"AC", "AG", "AN", "AT", "CA", "CG", "CN", "CT", "GA", "GC", "GN",
    "GT", "NN", "TA", "TC", "TG", "TN"};

// One expected pair with its 17 values in the order of kObserved; het picks the table. Reordering
// kObserved alone would compare values with the wrong cells.
struct GivenRow {
    bool het;
    const char* expected;
    double values[17];
};

// The rows that the built-in data must reproduce exactly.
const GivenRow kGivenRows[] = {
    {true, "AC",
        {-9.46655, -9.46655, -9.46655, -9.46655, -1.3873, -9.46655, -0.694309, -9.46655, -9.46655,
            -9.46655, -9.46655, -9.46655, -9.21034, -9.46655, -1.3873, -9.46655, -9.46655}},
    {true, "AB",
        {-3.78832, -4.94803, -1.53187, -2.10469, -2.77334, -10.2486, -2.08047, -10.2486, -1.54103,
            -3.33197, -10.2486, -10.2486, -9.21034, -2.42766, -2.77334, -10.2486, -3.1204}},
    {false, "AN",
        {-3.37937, -3.60132, -0.0840777, -3.96435, -13.6297, -13.0235, -9.86851, -14.3228, -11.6603,
            -12.0542, -8.84779, -12.7134, -6.90776, -13.0235, -13.2242, -12.8565, -9.44006}},
};

TEST(LikelihoodData, ReproducesTheGivenValues)
{
    const IndelDetector detector(false, {});
    for (const GivenRow& row : kGivenRows) {
        const LikelihoodTable& table = row.het ? detector.hetTable : detector.homTable;
        for (int o = 0; o < 17; ++o)
            EXPECT_EQ(table.Get(60, row.expected, kObserved[o]), row.values[o])
                << row.expected << ' ' << kObserved[o];
    }
    EXPECT_EQ(kIndelLikelihoodData[0], -6.31009);
    EXPECT_EQ(detector.hetTable.Get(5, "AB", "AC"), -6.31009);
    EXPECT_EQ(kIndelLikelihoodData[kIndelLikelihoodCount - 1], -0.102594);
    EXPECT_EQ(detector.homTable.Get(60, "TN", "TN"), -0.102594);
}

TEST(LikelihoodData, EveryValueIsTheLogOfAProbability)
{
    const std::vector<double> values(
        kIndelLikelihoodData, kIndelLikelihoodData + kIndelLikelihoodCount);
    // The bound is strict because Get returns 0.0 for a cell that was never filled: a stored 0.0
    // could not be told from a gap.
    EXPECT_LT(*std::max_element(values.begin(), values.end()), 0.0);
    EXPECT_GT(*std::min_element(values.begin(), values.end()), -30.0);
}

TEST(LikelihoodData, LayoutOfTheBlock)
{
    const IndelDetector detector(false, {});
    // het: bin, then 15 expected pairs, then 17 observed pairs.
    EXPECT_EQ(detector.hetTable.Get(5, "AB", "AG"), kIndelLikelihoodData[1]);
    EXPECT_EQ(detector.hetTable.Get(5, "AC", "AC"), kIndelLikelihoodData[17]);
    EXPECT_EQ(detector.hetTable.Get(10, "AB", "AC"), kIndelLikelihoodData[15 * 17]);
    // 12 quality bins of 15 * 17 = 255 values make 3060, so the het part ends at index 3059 and
    // the hom part starts right behind it.
    EXPECT_EQ(detector.hetTable.Get(60, "TB", "TN"), kIndelLikelihoodData[3059]);
    EXPECT_EQ(detector.homTable.Get(5, "AN", "AC"), kIndelLikelihoodData[3060]);
    EXPECT_EQ(detector.homTable.Get(5, "CN", "AC"), kIndelLikelihoodData[3060 + 17]);
}

TEST(LikelihoodTable, BinsCodesAndMissingCells)
{
    // Qualities round up to a multiple of 5, with 0 joining the first bin, and the index is bin /
    // 5 - 1: quality 59 goes to bin 60, index 11.
    EXPECT_EQ(LikelihoodTable::BinOfQuality(0), 5);
    EXPECT_EQ(LikelihoodTable::BinOfQuality(5), 5);
    EXPECT_EQ(LikelihoodTable::BinOfQuality(6), 10);
    EXPECT_EQ(LikelihoodTable::BinOfQuality(59), 60);
    EXPECT_EQ(LikelihoodTable::BinIndex(5), 0);
    EXPECT_EQ(LikelihoodTable::BinIndex(60), 11);
    EXPECT_EQ(LikelihoodTable::BinIndex(65), -1);
    EXPECT_EQ(LikelihoodTable::BinIndex(7), -1);
    // Characters outside the alphabet count as N.
    EXPECT_EQ(LikelihoodTable::PairCode('A', 'x'), LikelihoodTable::PairCode("AN"));

    LikelihoodTable table;
    table.Set(30, "CG", "CT", -2.5);
    EXPECT_EQ(table.Get(30, "CG", "CT"), -2.5);
    EXPECT_EQ(table.Get(30, "CG", "CG"), 0.0);  // never filled
    EXPECT_EQ(table.Get(30, "GC", "CT"), 0.0);  // an unsorted pair is another cell
    EXPECT_EQ(table.Get(65, "CG", "CT"), 0.0);  // no such bin
    // Row is selected by the observed pair and then indexed by the expected one, the reverse of
    // the argument order of Get.
    EXPECT_EQ(table.Row(LikelihoodTable::BinIndex(30),
                  LikelihoodTable::PairCode("CT"))[LikelihoodTable::PairCode("CG")],
        -2.5);
}

}  // namespace
}  // namespace Duskmar
