#include <gtest/gtest.h>

#include <vector>

#include "analysis/detect/indel_detector.h"
#include "analysis/detect/indel_random_source.h"

namespace Duskmar {
namespace {

using Groups = std::vector<std::vector<int>>;
using Ints = std::vector<int>;

// Scripted random numbers: the draws repeat a fixed list.
std::vector<int> scriptedDraws;
size_t nextDraw = 0;
int seedCalls = 0;

int ScriptedDraw()
{
    const int value = scriptedDraws[nextDraw % scriptedDraws.size()];
    ++nextDraw;
    return value;
}

void CountSeed()
{
    ++seedCalls;
}

class Clustering : public ::testing::Test {
protected:
    void SetUp() override
    {
        scriptedDraws = {0};
        nextDraw = 0;
        seedCalls = 0;
        IndelRandomSource::seed = &CountSeed;
        IndelRandomSource::draw = &ScriptedDraw;
    }
    void TearDown() override { IndelRandomSource::Restore(); }

    static std::vector<std::pair<int, int>> Ranges(const std::vector<IndelLocus>& loci)
    {
        std::vector<std::pair<int, int>> out;
        for (const IndelLocus& l : loci)
            out.emplace_back(l.start, l.end);
        return out;
    }
};

TEST_F(Clustering, GapRule)
{
    Ints positions{300, 100, 150, 201, 120};
    EXPECT_EQ(IndelDetector::ClusterByGap(positions, 50), (Groups{{100, 120, 150}, {201}, {300}}));
    EXPECT_EQ(positions, (Ints{100, 120, 150, 201, 300, 1300}));  // sorted, with the sentinel

    Ints single{7};
    EXPECT_EQ(IndelDetector::ClusterByGap(single, 50), (Groups{{7}}));
    Ints none;
    EXPECT_TRUE(IndelDetector::ClusterByGap(none, 50).empty());
}

TEST_F(Clustering, MedianOfIntegers)
{
    Ints odd{9, 1, 5};
    EXPECT_EQ(IndelDetector::Median(odd), 5.0);
    EXPECT_EQ(odd, (Ints{1, 5, 9}));
    Ints even{4, 1, 2, 9};
    EXPECT_EQ(IndelDetector::Median(even), 3.0);
    Ints half{1, 2};
    EXPECT_EQ(IndelDetector::Median(half), 1.5);
    Ints big{2147483647, 2147483645};
    EXPECT_EQ(IndelDetector::Median(big), 2147483646.0);
    Ints none;
    EXPECT_EQ(IndelDetector::Median(none), 0.0);
}

TEST_F(Clustering, KMediansConvergesFromGivenCentres)
{
    Ints centres{1, 2};
    int total = -1;
    const Ints labels = IndelDetector::KMedians({1, 2, 3, 10, 11, 12}, 2, centres, total);
    EXPECT_EQ(labels, (Ints{0, 0, 0, 1, 1, 1}));
    EXPECT_EQ(centres, (Ints{2, 11}));
    EXPECT_EQ(total, 4);
}

TEST_F(Clustering, KMediansStopsWhenACentreAttractsNothing)
{
    Ints centres{1, 100, 2};
    int total = -1;
    EXPECT_EQ(IndelDetector::KMedians({1, 2, 3}, 3, centres, total), (Ints{0, 2, 2}));
    EXPECT_EQ(total, 1);
    EXPECT_EQ(centres, (Ints{1, 100, 2}));

    // Of two equal centres the higher-indexed one never wins a value.
    Ints same{5, 5};
    EXPECT_EQ(IndelDetector::KMedians({1, 9}, 2, same, total), (Ints{0, 0}));
    EXPECT_EQ(total, 8);
    EXPECT_EQ(same, (Ints{5, 5}));

    Ints unused{3};
    total = 17;
    EXPECT_TRUE(IndelDetector::KMedians({}, 1, unused, total).empty());
    EXPECT_EQ(total, 17);
}

TEST_F(Clustering, RandomSampleShufflesFromTheTop)
{
    const Ints values{10, 20, 30, 40};
    // Draws of 0 swap every entry with the first one.
    EXPECT_EQ(IndelDetector::RandomSample(values, 2), (Ints{20, 30}));
    EXPECT_EQ(nextDraw, 4u);
    // The largest draw picks m itself, limited to m - 1: no swaps.
    scriptedDraws = {2147483647};
    EXPECT_EQ(IndelDetector::RandomSample(values, 4), values);
    scriptedDraws = {1073741824};  // half way: j = trunc(m / 2)
    EXPECT_EQ(IndelDetector::RandomSample(values, 4), (Ints{10, 40, 20, 30}));
}

TEST_F(Clustering, NarrowGroupsAreOneLocusEach)
{
    EXPECT_EQ(Ranges(IndelDetector::BuildLoci({100, 120, 300}, 50, 50)),
        (std::vector<std::pair<int, int>>{{100, 120}, {300, 300}}));
    EXPECT_EQ(Ranges(IndelDetector::BuildLoci({250}, 50, 50)),
        (std::vector<std::pair<int, int>>{{250, 250}}));
    EXPECT_EQ(seedCalls, 2);  // reseeded at every call
    EXPECT_TRUE(IndelDetector::BuildLoci({}, 50, 50).empty());
    EXPECT_EQ(nextDraw, 0u);
}

TEST_F(Clustering, WideGroupIsSplitByKMedians)
{
    // Every 40 over 200 bases: one gap group of width 200, k = 4.
    const Ints positions{100, 140, 180, 220, 260, 300};
    scriptedDraws = {1500000000, 12345678, 800000000, 2000000000, 300000000, 1900000000, 700000000};
    const std::vector<IndelLocus> loci = IndelDetector::BuildLoci(positions, 50, 50);
    // The seven values (300 twice) fall into at most four runs of equal
    // labels (a run whose centre attracted nothing competes too).
    ASSERT_GE(loci.size(), 2u);
    ASSERT_LE(loci.size(), 4u);
    EXPECT_EQ(loci.front().start, 100);
    EXPECT_EQ(loci.back().end, 300);
    for (size_t i = 1; i < loci.size(); ++i)
        EXPECT_EQ(loci[i].start, loci[i - 1].end + 40);
    // One draw of the first sample and seven restarts, each drawing 7.
    EXPECT_EQ(nextDraw, 8u * 7u);

    // The same draws give the same loci.
    nextDraw = 0;
    EXPECT_EQ(Ranges(IndelDetector::BuildLoci(positions, 50, 50)), Ranges(loci));
}

TEST_F(Clustering, RestartWithSmallerTotalWins)
{
    // Width 51 gives k = 2 over {100, 151, 151}. Draws of 0 sample
    // {151, 151}: equal centres, stopped at once with total 51; draws of
    // 2^31 - 1 sample {100, 151}: total 0. The restarts keep the better one.
    scriptedDraws = {0, 0, 0, 2147483647, 2147483647, 2147483647};
    const std::vector<IndelLocus> loci = IndelDetector::BuildLoci({151, 100}, 50, 50);
    EXPECT_EQ(Ranges(loci), (std::vector<std::pair<int, int>>{{100, 100}, {151, 151}}));
}

}  // namespace
}  // namespace Duskmar
