#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "analysis/detect/indel_base_codes.h"
#include "analysis/detect/indel_detector.h"
#include "analysis/detect/indel_record.h"
#include "analysis/detect/indel_region_stats.h"
#include "analysis/detect/indel_test_reads.h"

namespace Duskmar {
namespace {

using IndelTest::TestContig;

// Scores consensus positions 40..380 of a read that covers 20..420.
IndelRecord Score(TestContig& t, Sequence& read, int start = 40, int end = 380)
{
    IndelDetector detector(false, t.options.minRepeatCopies);
    IndelRecord record;
    read.ScoreIndel(start, end, t.contig.consensus, record, detector, 15, 15, 20, 0.05);
    return record;
}

struct PlantedCase {
    int length;  // negative: insertion
    bool complemented;
    int expectedPosn;  // the first base behind the breakpoint in the read direction
};

class PlantedIndel : public ::testing::TestWithParam<PlantedCase> { };

TEST_P(PlantedIndel, FindsLengthAndBreakpoint)
{
    const PlantedCase c = GetParam();
    TestContig t(IndelTest::PlainConsensus(500));
    Sequence& read = t.AddPlainRead("r1", 20, 420, c.complemented);
    t.PlantIndel(read, 200, c.length);
    const IndelRecord r = Score(t, read);
    EXPECT_EQ(r.indelLen, std::abs(c.length));
    EXPECT_NEAR(r.indelPosn, c.expectedPosn, 1);
    EXPECT_GT(r.pIndel, r.pNonIndel);
    EXPECT_GT(r.downstreamLen, 150);
    EXPECT_EQ(r.nSites, 340 - 1);  // every base of the range but the clipped last one
    EXPECT_NEAR(r.htRatio, 0.875, 1e-9);  // 700 / 800
    EXPECT_GT(r.llr, -1.0);
    EXPECT_LE(r.nsallr, 4.9);
}

INSTANTIATE_TEST_SUITE_P(Lengths, PlantedIndel,
    ::testing::Values(PlantedCase{1, false, 201}, PlantedCase{5, false, 201},
        PlantedCase{-1, false, 201}, PlantedCase{-5, false, 201}, PlantedCase{1, true, 199},
        PlantedCase{5, true, 199}, PlantedCase{-1, true, 199}, PlantedCase{-5, true, 199}));

TEST(ScoreIndel, EqualTotalsKeepTheFirstCandidate)
{
    // With empty tables a fit costs only its gaps. Once an insertion is
    // longer than the bases behind the breakpoint, its best cell is taken
    // over the whole row, diagonal included: total 0. The first such
    // candidate is the longest insertion (visited first) with 14 bases
    // behind; the many later ones with total 0 do not replace it.
    TestContig t(IndelTest::PlainConsensus(500));
    Sequence& read = t.AddPlainRead("r1", 20, 420);
    IndelDetector detector(false, t.options.minRepeatCopies);
    detector.hetTable = LikelihoodTable();
    detector.homTable = LikelihoodTable();
    IndelRecord r;
    read.ScoreIndel(40, 380, t.contig.consensus, r, detector, 15, 15, 20, 0.05);
    EXPECT_EQ(r.pNonIndel, 0.0);
    EXPECT_EQ(r.pIndel, 0.0);
    EXPECT_EQ(r.indelLen, 15);
    EXPECT_EQ(r.downstreamLen, 14);
    EXPECT_EQ(r.indelPosn, 380 - 14);  // the first of the last 14 scored bases
    EXPECT_EQ(r.llr, -7.0);  // no better than the homozygous fit
}

TEST(ScoreIndel, CleanReadIsRejected)
{
    TestContig t(IndelTest::PlainConsensus(500));
    Sequence& read = t.AddPlainRead("r1", 20, 420);
    const IndelRecord r = Score(t, read);
    EXPECT_EQ(r.llr, -7.0);
}

TEST(ScoreIndel, FewerThanFiveCallsLeaveLlrAlone)
{
    TestContig t(IndelTest::PlainConsensus(500));
    Sequence& read = t.AddPlainRead("r1", 20, 420);
    for (int k = 1; k <= read.unpaddedLength; ++k)
        if (k % 90 != 0)
            read.base1[k] = 'N';
    IndelDetector detector(false, t.options.minRepeatCopies);
    IndelRecord record;
    record.llr = 3.0;
    record.pIndel = 5.0;
    record.pNonIndel = 6.0;
    read.ScoreIndel(40, 380, t.contig.consensus, record, detector, 15, 15, 20, 0.05);
    EXPECT_EQ(record.llr, 3.0);
    EXPECT_EQ(record.pIndel, -1e20);
    EXPECT_EQ(record.pNonIndel, 0.0);
    EXPECT_EQ(record.downstreamLen, 0);
}

TEST(ScoreIndel, RangeOutsideTheReadLeavesTheResetRecord)
{
    TestContig t(IndelTest::PlainConsensus(500));
    Sequence& read = t.AddPlainRead("r1", 20, 420);
    IndelDetector detector(false, t.options.minRepeatCopies);
    IndelRecord record;
    // The anchor beyond the consensus end fails the range test.
    read.ScoreIndel(500, 500, t.contig.consensus, record, detector, 15, 15, 20, 0.05);
    EXPECT_EQ(record.pIndel, -1e20);
    EXPECT_EQ(record.llr, -7.0);
    EXPECT_EQ(record.indelPosn, -1);
}

TEST(ScoreIndel, NonBaseCallsCountAsN)
{
    TestContig t(IndelTest::PlainConsensus(500));
    Sequence& a = t.AddPlainRead("a", 20, 420);
    Sequence& b = t.AddPlainRead("b", 20, 420);
    t.PlantIndel(a, 200, 2);
    t.PlantIndel(b, 200, 2);
    for (int k = 30; k < 300; k += 37) {
        a.base1[k] = 'X';
        b.base1[k] = 'N';
    }
    const IndelRecord ra = Score(t, a);
    const IndelRecord rb = Score(t, b);
    EXPECT_EQ(ra.nSites, rb.nSites);
    EXPECT_EQ(ra.nSites, 340 - 1 - 8);
    EXPECT_EQ(ra.pIndel, rb.pIndel);
    EXPECT_EQ(ra.llr, rb.llr);
}

TEST(ScoreIndel, BreakpointNearTheEndIsRejected)
{
    // Ten or fewer bases behind the breakpoint are no hit, however good the fit.
    TestContig t(IndelTest::PlainConsensus(500));
    Sequence& read = t.AddPlainRead("r1", 20, 420);
    t.PlantIndel(read, 372, 3);
    const IndelRecord r = Score(t, read);
    EXPECT_GT(r.pIndel, r.pNonIndel);
    EXPECT_LE(r.downstreamLen, 10);
    EXPECT_EQ(r.llr, -7.0);
}

TEST(ScoreIndel, SecondPeaksBeforeTheBreakpointVeto)
{
    // Mixed peaks on both sides look like a noisy trace, not an indel:
    // model 2 rises above 4.9 and overrules model 1.
    TestContig t(IndelTest::PlainConsensus(500));
    Sequence& read = t.AddPlainRead("r1", 20, 420);
    t.PlantIndel(read, 200, 3);
    for (int k = 1; k <= 160; ++k) {
        const char called = read.base1[k];
        const char second = called == 'A' ? 'C' : 'A';
        read.loadedSecondBase[static_cast<size_t>(k)] = second;
        read.height2[k] = 600;
    }
    const IndelRecord r = Score(t, read);
    EXPECT_GT(r.upHtRatio, 0.5);
    EXPECT_GT(r.nsallr, 4.9);
    EXPECT_EQ(r.llr, -7.0);
}

TEST(ReadableLength, WithoutNRunsIsTheDistanceToTheEndLessTwenty)
{
    for (int n : {100, 950, 1200}) {
        TestContig t(IndelTest::PlainConsensus(1300));
        Sequence& fwd = t.AddPlainRead("f", 1, n);
        Sequence& rev = t.AddPlainRead("r", 1, n, true);
        EXPECT_EQ(fwd.GetReadableLength(3), n - 3 - 20) << n;
        EXPECT_EQ(rev.GetReadableLength(n - 2), n - 2 - 20) << n;
    }
}

TEST(ReadableLength, StopsBeforeARunOfEightNs)
{
    TestContig t(IndelTest::PlainConsensus(600));
    Sequence& fwd = t.AddPlainRead("f", 1, 500);
    for (int k = 200; k < 208; ++k)
        fwd.base1[k] = 'N';
    // The run completes at index 207: min(500 - 3 - 20, 207 - 3 - 7).
    EXPECT_EQ(fwd.GetReadableLength(3), 197);
    // A base on the same peak as the one before it is passed over, so it
    // neither extends nor breaks the run.
    fwd.base1[204] = 'C';
    fwd.peakPositions[204] = fwd.peakPositions[203];
    fwd.base1[208] = 'N';
    EXPECT_EQ(fwd.GetReadableLength(3), 208 - 3 - 7);
    // Seven Ns are not a run.
    fwd.base1[200] = 'A';
    EXPECT_EQ(fwd.GetReadableLength(3), 500 - 3 - 20);

    Sequence& rev = t.AddPlainRead("r", 1, 500, true);
    for (int k = 300; k > 292; --k)
        rev.base1[k] = 'N';
    EXPECT_EQ(rev.GetReadableLength(498), 498 - 293 - 7);
}

TEST(ReadableLength, RunsBeyondIndex900AreNotSearched)
{
    TestContig t(IndelTest::PlainConsensus(1300));
    Sequence& fwd = t.AddPlainRead("f", 1, 1200);
    for (int k = 950; k < 958; ++k)
        fwd.base1[k] = 'N';
    EXPECT_EQ(fwd.GetReadableLength(3), 1200 - 3 - 20);
}

TEST(IndelRegionStats, WindowWithoutDiscontinuity)
{
    TestContig t(IndelTest::PlainConsensus(300));
    Sequence& read = t.AddPlainRead("r1", 1, 280);
    const IndelRegionStats r = read.GetIndelRegionStats(100, 60, t.contig.consensus);
    EXPECT_TRUE(r.valid);
    EXPECT_EQ(r.eventCount, 0);
    EXPECT_EQ(r.localQuality, 0);
    EXPECT_EQ(r.spacingRatio, 0.0);
    EXPECT_EQ(r.meanQuality, 40);
}

TEST(IndelRegionStats, ReadMissingABase)
{
    const std::string text = IndelTest::PlainConsensus(300);
    TestContig t(text);
    // The read lacks consensus base 131 (a pad in its place).
    std::string padded = text.substr(0, 280);
    padded[130] = '*';
    Sequence& read = t.AddRead("r1", 0, padded);
    for (int k = 125; k <= 135; ++k)
        read.quality[static_cast<size_t>(k)] = 20;
    read.peakPositions[131] = read.peakPositions[130] + 20;  // one wide spacing
    for (int k = 132; k <= read.unpaddedLength; ++k)
        read.peakPositions[static_cast<size_t>(k)] =
            read.peakPositions[static_cast<size_t>(k - 1)] + 10;
    const IndelRegionStats r = read.GetIndelRegionStats(100, 60, t.contig.consensus);
    ASSERT_TRUE(r.valid);
    EXPECT_EQ(r.eventCount, 1);
    // Read index 130 repeats at consensus 131: local window 125..135.
    EXPECT_EQ(r.localQuality, 20);
    EXPECT_NEAR(r.spacingRatio, 10 / 20.0001, 1e-9);

    const IndelRegionStats x = read.GetExtraBaseStats(100, 60, t.contig.consensus);
    ASSERT_TRUE(x.valid);
    EXPECT_EQ(x.eventCount, 0);  // a missing base is no extra base
    EXPECT_EQ(x.extraBaseQuality, 0);
}

TEST(IndelRegionStats, ReadWithAnExtraBase)
{
    const std::string plain = IndelTest::PlainConsensus(300);
    std::string consensus = plain;
    consensus.insert(150, "*");
    TestContig t(consensus);
    std::string padded = plain;
    padded.insert(150, "A");
    Sequence& read = t.AddRead("r1", 0, padded.substr(0, 281));
    read.quality[151] = 17;
    const IndelRegionStats x = read.GetExtraBaseStats(100, 60, t.contig.consensus);
    ASSERT_TRUE(x.valid);
    EXPECT_EQ(x.eventCount, 1);
    EXPECT_EQ(x.extraBaseQuality, 17);
    const IndelRegionStats r = read.GetIndelRegionStats(100, 60, t.contig.consensus);
    EXPECT_EQ(r.eventCount, 1);  // the read skips its extra base
}

TEST(IndelRegionStats, WindowClippedToTheQualityWindow)
{
    TestContig t(IndelTest::PlainConsensus(300));
    Sequence& read = t.AddPlainRead("r1", 1, 280);
    read.qualityStart = 50;
    read.qualityEnd = 56;
    // Clipped to start 52 and length min(.., 56 - 52 - 2) = 2: too short.
    IndelRegionStats r = read.GetIndelRegionStats(40, 60, t.contig.consensus);
    EXPECT_FALSE(r.valid);
    IndelRegionStats x = read.GetExtraBaseStats(40, 60, t.contig.consensus);
    EXPECT_FALSE(x.valid);
    EXPECT_EQ(x.extraBaseQuality, -1);
    read.qualityEnd = 57;
    r = read.GetIndelRegionStats(40, 60, t.contig.consensus);
    EXPECT_TRUE(r.valid);
}

TEST(HasBaseBetween, HalfOpenWindowOfCalledBases)
{
    TestContig t(IndelTest::PlainConsensus(300));
    Sequence& read = t.AddPlainRead("r1", 101, 200);
    EXPECT_FALSE(read.HasBaseBetween(90, 101));
    EXPECT_TRUE(read.HasBaseBetween(90, 102));
    EXPECT_FALSE(read.HasBaseBetween(150, 150));
    for (int k = 1; k <= 10; ++k)
        read.base1[k] = 'N';
    EXPECT_FALSE(read.HasBaseBetween(90, 111));
    EXPECT_TRUE(read.HasBaseBetween(90, 112));
}

TEST(BaseCodeTable, Codes)
{
    InitBaseCodeTable();
    const unsigned char* table = baseCodeTable;
    ASSERT_NE(table, nullptr);
    InitBaseCodeTable();
    EXPECT_EQ(baseCodeTable, table);  // built once
    EXPECT_EQ(table['A'], 0);
    EXPECT_EQ(table['a'], 0);
    EXPECT_EQ(table['c'], 1);
    EXPECT_EQ(table['G'], 2);
    EXPECT_EQ(table['t'], 3);
    EXPECT_EQ(table['N'], 16);
    EXPECT_EQ(table['n'], 16);
    EXPECT_EQ(table['*'], 32);
    EXPECT_EQ(table['X'], 64);
    EXPECT_EQ(table[0], 64);
    EXPECT_EQ(table[255], 64);
}

}  // namespace
}  // namespace Duskmar
