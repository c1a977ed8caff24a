// The indel search's fitted constants, pinned by value: a read's fit and
// its two models, the thresholds of the read scan. A changed coefficient,
// threshold or divisor changes a printed digit somewhere, so each of these
// fails on the smallest such change.
#include <gtest/gtest.h>

#include <string>

#include "analysis/detect/indel_detector.h"
#include "analysis/detect/indel_record.h"
#include "analysis/detect/indel_test_reads.h"
#include "support/captured_output.h"

namespace Duskmar {
namespace {

using IndelTest::TestContig;

// A read over 20..420 of a plain 500-base contig with an indel planted
// behind consensus 200, and optionally a weak second peak on every
// noiseEvery-th base that has none; scored over 40..380.
struct PinnedFit {
    int length;  // negative: insertion
    bool complemented;
    int noiseEvery;  // 0: no second peaks but the planted ones
    double pIndel;
    double pNonIndel;
    double pIndelIR;
    double llr;
    double htRatio;
    double htDrop;
    double upstreamQ;
    double upHtRatio;
    double nsallr;
    int indelPosn;
    int downstreamLen;
};

IndelRecord ScorePlanted(const PinnedFit& c)
{
    TestContig t(IndelTest::PlainConsensus(500));
    Sequence& read = t.AddPlainRead("r1", 20, 420, c.complemented);
    t.PlantIndel(read, 200, c.length);
    if (c.noiseEvery)
        for (int k = 1; k <= read.unpaddedLength; ++k)
            if (k % c.noiseEvery == 0 && read.loadedSecondBase[static_cast<size_t>(k)] == 'N') {
                read.loadedSecondBase[static_cast<size_t>(k)] = read.base1[k] == 'A' ? 'C' : 'A';
                read.height2[k] = 150 + 7 * (k % 11);
            }
    IndelDetector detector(false, t.options.minRepeatCopies);
    IndelRecord r;
    read.ScoreIndel(40, 380, t.contig.consensus, r, detector, 15, 15, 20, 0.05);
    return r;
}

TEST(IndelModelPins, ReadFitsByValue)
{
    // Every feature of these fits is far from zero, so each coefficient
    // of both models moves llr or nsallr far beyond the tolerance.
    const PinnedFit cases[] = {
        {3, false, 0, -131.40533257355412, -393.48221830000023, -118.43007217355409,
            4.7773200915534062, 0.87500000001562495, 0.22289383224685788, 39.756097560975611, -1,
            4.8318917315242302, 203, 177},
        {-2, true, 0, -196.10143262066183, -603.00631520000059, -179.8874368206618,
            6.318981240721314, 0.87500000001562495, 0.22289383224686077, 39.780219780219781, -1,
            4.8273775381775268, 199, 159},
        {1, false, 4, -356.12891987355374, -823.64904870000078, -200.98268227355379,
            6.9484542774384863, 0.87500000001562495, 0.221655533178819, 39.75, 0.1850000000815,
            4.7691194726151727, 199, 181},
        {-4, false, 7, -283.08962476776981, -588.82096570000067, -183.57861656776979,
            4.907854167163805, 0.87500000001562495, 0.20600793586452038, 39.753086419753089,
            0.1850000000815, 4.7564695809913786, 201, 179},
    };
    const double tolerance = 1e-9;
    for (const PinnedFit& c : cases) {
        const IndelRecord r = ScorePlanted(c);
        SCOPED_TRACE(testing::Message() << "length " << c.length << (c.complemented ? " rev" : "")
                                        << " noise " << c.noiseEvery);
        EXPECT_NEAR(r.pIndel, c.pIndel, tolerance);
        EXPECT_NEAR(r.pNonIndel, c.pNonIndel, tolerance);
        EXPECT_NEAR(r.pIndelIR, c.pIndelIR, tolerance);
        EXPECT_NEAR(r.llr, c.llr, tolerance);
        EXPECT_NEAR(r.htRatio, c.htRatio, tolerance);
        EXPECT_NEAR(r.htDrop, c.htDrop, tolerance);
        EXPECT_NEAR(r.upstreamQ, c.upstreamQ, tolerance);
        EXPECT_NEAR(r.upHtRatio, c.upHtRatio, tolerance);
        EXPECT_NEAR(r.nsallr, c.nsallr, tolerance);
        EXPECT_EQ(r.indelPosn, c.indelPosn);
        EXPECT_EQ(r.downstreamLen, c.downstreamLen);
        EXPECT_EQ(r.indelLen, std::abs(c.length));
        EXPECT_EQ(r.nSites, 339);
        // The quality sum before the breakpoint is divided by one more
        // than the number of bases walked there.
        const int before = r.nSites + 1 - r.downstreamLen;
        EXPECT_DOUBLE_EQ(r.upstreamQ, 40.0 * before / (before + 1));
    }
}

// The contig of the read scan tests: 700 bases with a homopolymer at
// 401..412; a forward read over 1..650 has the search region 3..629 and
// the first repeat-free interval 3..400.
std::string ScanConsensus()
{
    std::string text = IndelTest::PlainConsensus(700);
    text.replace(400, 12, "AAAAAAAAAAAA");
    return text;
}

// The read scan's record of read, with the detector's tables as they are.
IndelRecord Scan(TestContig& t, Sequence& read, IndelDetector& detector)
{
    Testing::CapturedOutput capturedErr(Testing::CapturedOutput::kStderr);
    detector.PrepareContig(t.contig);
    detector.ScanSequence(t.contig, read, t.contig.consensus);
    capturedErr.Finish();
    const auto found = detector.records.find(String(read.name));
    EXPECT_NE(found, detector.records.end());
    return found == detector.records.end() ? IndelRecord() : found->second;
}

IndelRecord Scan(TestContig& t, Sequence& read)
{
    IndelDetector detector(false, t.options.minRepeatCopies);
    return Scan(t, read, detector);
}

// A read with an indel planted behind 300 scored against tables that
// cost nothing but one pair: its second peak at base 380, given a quality
// bin of its own. The best fit then lies over the last 14 bases of the
// first interval with no cost at all, so that its gain over the
// homozygous fit is exactly minus that one cost, and the first interval's
// llr follows the cost in steps far finer than those of an llr near -1.5.
class FirstIntervalThreshold : public ::testing::Test {
protected:
    static const int kCostedBase = 380;

    FirstIntervalThreshold() : t(ScanConsensus()), read(t.AddPlainRead("r1", 1, 650)) { }

    void Plant(int secondHeight)
    {
        t.PlantIndel(read, 300, 2, secondHeight / 1000.0);
        read.quality[kCostedBase] = 3;
    }

    void SetTables(IndelDetector& detector, double cost) const
    {
        const char expected[3] = {read.base1[kCostedBase], 'N', 0};
        const char observed[3] = {read.base1[kCostedBase], read.loadedSecondBase[kCostedBase], 0};
        detector.hetTable = LikelihoodTable();
        detector.homTable = LikelihoodTable();
        detector.homTable.Set(5, expected, observed, cost);
    }

    double FirstIntervalLlr(double cost)
    {
        IndelDetector scorer(false, t.options.minRepeatCopies);
        SetTables(scorer, cost);
        IndelRecord r;
        read.ScoreIndel(3, 400, t.contig.consensus, r, scorer, 15, 15, 20, 0.05);
        return r.llr;
    }

    IndelRecord ScanWithCost(double cost)
    {
        IndelDetector detector(false, t.options.minRepeatCopies);
        SetTables(detector, cost);
        return Scan(t, read, detector);
    }

    // The neighbouring costs whose llr lies on either side of -1.5.
    void Bisect(double& above, double& below)
    {
        above = -1.0;  // llr > -1.5
        below = -1e-9;  // llr <= -1.5
        for (;;) {
            const double middle = (above + below) / 2;
            if (middle == above || middle == below)
                return;
            (FirstIntervalLlr(middle) > -1.5 ? above : below) = middle;
        }
    }

    TestContig t;
    Sequence& read;
};

TEST_F(FirstIntervalThreshold, LlrOfExactlyMinusOneAndAHalfIsNotAccepted)
{
    // Some heights of the second peaks let a cost give llr -1.5 exactly.
    double above = 0.0;
    double exact = 0.0;
    bool found = false;
    for (int height = 610; height <= 640 && !found; ++height) {
        Plant(height);
        double below = 0.0;
        Bisect(above, below);
        found = FirstIntervalLlr(below) == -1.5;
        exact = below;
    }
    ASSERT_TRUE(found);
    const double llrAbove = FirstIntervalLlr(above);
    ASSERT_GT(llrAbove, -1.5);
    EXPECT_LT(llrAbove, -1.5 + 1e-15);

    // Just above: the first interval's hit is taken as it is.
    IndelRecord r = ScanWithCost(above);
    EXPECT_EQ(r.llr, llrAbove);
    EXPECT_EQ(r.start, 3);
    EXPECT_EQ(r.end, 400);
    EXPECT_EQ(r.msDist, 0);

    // Exactly -1.5: the whole region is scored instead.
    r = ScanWithCost(exact);
    EXPECT_EQ(r.start, 3);
    EXPECT_EQ(r.end, 629);
    EXPECT_NE(r.msDist, 0);
}

TEST(ScanThresholds, WholeRegionHitNeedsMoreThanSixtyBasesToTheRepeat)
{
    // Hits behind the homopolymer (ending at 412) at distances around 60.
    bool sawSixty = false;
    bool sawSixtyOne = false;
    for (int after = 466; after <= 478; ++after) {
        TestContig t(ScanConsensus());
        Sequence& read = t.AddPlainRead("r1", 1, 650);
        t.PlantIndel(read, after, 2);
        const IndelRecord r = Scan(t, read);
        SCOPED_TRACE(testing::Message() << "planted after " << after << ", distance " << r.msDist);
        sawSixty = sawSixty || r.msDist == 60;
        sawSixtyOne = sawSixtyOne || r.msDist == 61;
        if (r.msDist > 60) {
            EXPECT_GT(r.llr, -1.0);
            EXPECT_GT(r.indelPosn, 412);
        } else {
            EXPECT_EQ(r.llr, -7.0);
            EXPECT_EQ(r.indelPosn, 0);
        }
    }
    EXPECT_TRUE(sawSixty);
    EXPECT_TRUE(sawSixtyOne);
}

}  // namespace
}  // namespace Duskmar
