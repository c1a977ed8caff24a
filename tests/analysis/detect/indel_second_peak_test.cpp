#include <gtest/gtest.h>

#include <cstddef>

#include "analysis/detect/indel_detector.h"
#include "analysis/detect/indel_record.h"
#include "analysis/detect/indel_second_peak.h"
#include "analysis/detect/indel_test_reads.h"

namespace Duskmar {
namespace {

using IndelTest::TestContig;

struct HeightCase {
    long called;
    long second;
    bool real;
};

// A second peak counts from a twentieth of the called peak's height on.
TEST(IndelSecondPeak, IsRealFromATwentiethOfTheCalledPeak)
{
    const HeightCase cases[] = {
        {1000, 50, true},
        {1000, 49, false},
        {1000, 51, true},
        {20, 1, true},
        {21, 1, false},
        {1000, 1000, true},
        {1000, 0, false},
        {0, 0, false},
        {0, 500, false},
    };
    for (const HeightCase& c : cases)
        EXPECT_EQ(IndelSecondPeak::IsReal(c.called, c.second), c.real)
            << c.called << " " << c.second;
}

TEST(IndelSecondPeak, SecondBaseAtKeepsOnlyRealSecondPeaks)
{
    TestContig t(IndelTest::PlainConsensus(100));
    Sequence& read = t.AddPlainRead("r1", 1, 100);
    read.loadedSecondBase[10] = 'G';
    read.height1[10] = 1000;
    read.height2[10] = 50;
    read.loadedSecondBase[11] = 'G';
    read.height1[11] = 1000;
    read.height2[11] = 49;
    read.height1[12] = 1000;
    read.height2[12] = 900;  // no second base loaded: nothing to keep
    EXPECT_EQ(IndelSecondPeak::SecondBaseAt(read, 10), 'G');
    EXPECT_EQ(IndelSecondPeak::SecondBaseAt(read, 11), 'N');
    EXPECT_EQ(IndelSecondPeak::SecondBaseAt(read, 12), 'N');
    // Indexes outside the read have no second base.
    EXPECT_EQ(IndelSecondPeak::SecondBaseAt(read, 0), 'N');
    EXPECT_EQ(IndelSecondPeak::SecondBaseAt(read, 101), 'N');
    EXPECT_EQ(IndelSecondPeak::SecondBaseAt(read, 100000), 'N');
}

// A trace converter reports a small noise peak under every clean base. With
// those counted as second bases the clean part before the indel looks mixed
// and the fit is vetoed; below the rule's height they leave it clean.
TEST(IndelSecondPeak, NoisePeaksUnderCleanBasesDoNotHideAnIndel)
{
    for (long noise : {30L, 49L}) {
        TestContig t(IndelTest::PlainConsensus(500));
        Sequence& read = t.AddPlainRead("r1", 20, 420);
        for (int k = 1; k <= read.unpaddedLength; ++k) {
            const char called = read.base1[k];
            read.loadedSecondBase[static_cast<size_t>(k)] = called == 'A' ? 'C' : 'A';
            read.height2[k] = noise;
        }
        t.PlantIndel(read, 200, 3);
        IndelDetector detector(false, t.options.minRepeatCopies);
        IndelRecord r;
        read.ScoreIndel(40, 380, t.contig.consensus, r, detector, 15, 15, 20, 0.05);
        EXPECT_EQ(r.indelLen, 3) << noise;
        EXPECT_NEAR(r.indelPosn, 201, 3) << noise;
        EXPECT_GT(r.llr, -1.0) << noise;
    }
}

}  // namespace
}  // namespace Duskmar
