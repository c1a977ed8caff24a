/*
 * Checks how a read's trace peaks become called and second peaks, residuals and noise estimates,
 * using tiny reads whose channel heights are set by hand. ComputePeakStatistics picks the two
 * peaks, settles disagreement with the consensus, drops shoulders, records the outcome as bits in
 * state, and adds the residuals to sums kept per strand in the contig. Once all reads have done
 * so, the strand means are formed, and NormalizeResiduals subtracts them and fills average1 and
 * average2. The later tests skip the first step and write residuals, state bits and means
 * directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "analysis/detect/read_fixture.h"
#include "analysis/model/contig.h"
#include "analysis/model/sequence.h"

namespace Duskmar {
namespace {

using Testing::ReadFixture;

// Bits of Sequence::state. The tests write the others as plain numbers: 4 for a call swapped with
// the consensus peak, 8 for a disagreeing call without such a peak, 16 for a removed shoulder.
const int kClean = 1;
const int kUsableSecond = 2;

// --- Called and second peaks ---

TEST(PeakStatisticsTest, BaseCalledNWithoutSignalKeepsNothing)
{
    ReadFixture f("ACA");
    Sequence& read = f.AddRead("ANA");
    // The four heights are given in the order A, C, G, T, and read positions count from 1.
    ReadFixture::SetPeaks(read, 1, 1000, 0, 0, 0);
    ReadFixture::SetPeaks(read, 2, 0, 0, 0, 0);
    ReadFixture::SetPeaks(read, 3, 1000, 0, 0, 0);
    read.ComputePeakStatistics();
    EXPECT_EQ('N', read.base1[2]);
    EXPECT_EQ(0, read.height1[2]);
    EXPECT_EQ('N', read.base2[2]);
    EXPECT_EQ(0, read.height2[2]);
    EXPECT_EQ(0, read.state[2] & kUsableSecond);
}

TEST(PeakStatisticsTest, BaseCalledNTakesItsTallestChannels)
{
    ReadFixture f("A");
    Sequence& read = f.AddRead("N");
    ReadFixture::SetPeaks(read, 1, 500, 800, 0, 500);
    read.ComputePeakStatistics();
    // The letter stays N although C is the tallest channel; just the height is taken from it.
    EXPECT_EQ('N', read.base1[1]);
    EXPECT_EQ(800, read.height1[1]);
    // A and T tie at 500: only a strictly taller channel replaces A.
    EXPECT_EQ('A', read.base2[1]);
    EXPECT_EQ(500, read.height2[1]);
    EXPECT_NE(0, read.state[1] & kUsableSecond);
}

TEST(PeakStatisticsTest, SecondPeakMustExceed299)
{
    struct Case {
        long secondChannel;
        char polySecond;  // the second base as loaded, 'N' for none
        char base2;
        long height2;
        bool usable;
    };
    // The limit holds whether the second base was loaded with the read or has to be found among
    // the channels: 299 loses even a loaded G, and 300 finds G without one.
    const Case cases[] = {
        {299, 'N', 'N', 0, false},
        {300, 'N', 'G', 300, true},
        {299, 'G', 'N', 0, false},
        {300, 'G', 'G', 300, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.secondChannel << " " << c.polySecond);
        ReadFixture f("A");
        Sequence& read = f.AddRead("A");
        ReadFixture::SetPeaks(read, 1, 2000, 100, c.secondChannel, 50, c.polySecond, 0.1f);
        read.ComputePeakStatistics();
        EXPECT_EQ(c.base2, read.base2[1]);
        EXPECT_EQ(c.height2, read.height2[1]);
        EXPECT_EQ(c.usable, (read.state[1] & kUsableSecond) != 0);
    }
}

// --- Disagreement with the consensus ---

TEST(PeakStatisticsTest, DisagreeingCallSwapsWithAVisibleConsensusPeak)
{
    struct Case {
        float areaRatio;
        float swappedRatio;
    };
    // The swap turns the area ratio round, so 0.25 becomes 4. A ratio of 0 cannot be inverted and
    // gives the same 1000000 as 0.000001.
    const Case cases[] = {{0.0f, 1000000.0f}, {0.000001f, 1000000.0f}, {0.25f, 4.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.areaRatio);
        ReadFixture f("A");
        Sequence& read = f.AddRead("C");
        ReadFixture::SetPeaks(read, 1, 300, 1000, 0, 0, 'N', c.areaRatio);
        read.ComputePeakStatistics();
        // 6 is 4 for the swap plus 2 for the usable second peak. The clean bit is missing because
        // the new second peak, 1000, towers over the called 300.
        EXPECT_EQ(6, read.state[1]);
        EXPECT_EQ('A', read.base1[1]);
        EXPECT_EQ(300, read.height1[1]);
        EXPECT_EQ('C', read.base2[1]);
        EXPECT_EQ(1000, read.height2[1]);
        EXPECT_FLOAT_EQ(c.swappedRatio, read.areaRatio[1]);
    }
}

TEST(PeakStatisticsTest, DisagreeingCallWithoutConsensusPeakLosesItsSecondPeak)
{
    ReadFixture f("A");
    Sequence& read = f.AddRead("C");
    // The consensus channel A is one short of the 300 that allowed the swap above. The G peak of
    // 400 would pass as a second peak, but is dropped along with the disagreement.
    ReadFixture::SetPeaks(read, 1, 299, 1000, 400, 0, 'G', 0.2f);
    read.ComputePeakStatistics();
    // 8, and the clean-peak flag of the remaining called peak.
    EXPECT_EQ(8 | kClean, read.state[1]);
    EXPECT_EQ('C', read.base1[1]);
    EXPECT_EQ(1000, read.height1[1]);
    EXPECT_EQ('N', read.base2[1]);
    EXPECT_EQ(0, read.height2[1]);
}

TEST(PeakStatisticsTest, DisagreementOutsideTheWindowIsLeftAlone)
{
    ReadFixture f("AA");
    Sequence& read = f.AddRead("AC");
    // Base 2 now lies behind the quality window. Its heights are those that lead to a swap inside
    // the window, so an untouched C shows that the window was respected.
    read.qualityEnd = 1;
    ReadFixture::SetPeaks(read, 1, 1000, 0, 0, 0);
    ReadFixture::SetPeaks(read, 2, 300, 1000, 0, 0);
    read.ComputePeakStatistics();
    EXPECT_EQ('C', read.base1[2]);
    // 12 covers both disagreement bits, 4 and 8.
    EXPECT_EQ(0, read.state[2] & 12);
}

// --- Shoulders ---

TEST(PeakStatisticsTest, SecondPeakBelowTwiceItsNeighboursIsAShoulder)
{
    struct Case {
        long left;
        long right;
        char rightCall;
        bool removed;
    };
    // The limit is twice the lower neighbour in the channel of the second base. The left one is
    // never the lower before the called-G rule applies, so the right one decides: 2 * 210 = 420
    // removes a peak of 400, while 2 * 190 = 380 keeps it.
    const Case cases[] = {
        {300, 210, 'A', true},  // 400 < 420
        {300, 190, 'A', false},  // 400 >= 380
        {300, 200, 'A', false},  // 400 is not below 400
        {300, 300, 'G', false},  // a neighbour called G counts as 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << " " << c.right << " " << c.rightCall);
        const std::string text = std::string("AC") + c.rightCall;
        ReadFixture f(text);
        Sequence& read = f.AddRead(text);
        ReadFixture::SetPeaks(read, 1, 1000, 0, c.left, 0);
        ReadFixture::SetPeaks(read, 2, 0, 1000, 400, 0, 'G', 0.3f);
        ReadFixture::SetPeaks(
            read, 3, c.rightCall == 'A' ? 1000 : 0, 0, c.rightCall == 'G' ? 1000 : c.right, 0);
        read.ComputePeakStatistics();
        if (c.removed) {
            // The lower-case letter still tells which base was removed, while the height of 0 and
            // the cleared usable bit keep it out of later sums.
            EXPECT_EQ('g', read.base2[2]);
            EXPECT_EQ(0, read.height2[2]);
            EXPECT_EQ(16 | kClean, read.state[2]);
        } else {
            EXPECT_EQ('G', read.base2[2]);
            EXPECT_EQ(400, read.height2[2]);
            // Still clean with a second peak present, since 2 * 400 = 800 stays below the called
            // 1000.
            EXPECT_EQ(kUsableSecond | kClean, read.state[2]);
        }
    }
}

TEST(PeakStatisticsTest, ShoulderKeepsTheDisagreementFlags)
{
    ReadFixture f("ACA");
    Sequence& read = f.AddRead("AGA");
    ReadFixture::SetPeaks(read, 1, 1000, 0, 600, 0);
    // The consensus C (400) takes over; the called G (1000) becomes the
    // second peak, too low beside the neighbours' G channel (600, 700).
    ReadFixture::SetPeaks(read, 2, 0, 400, 1000, 0);
    ReadFixture::SetPeaks(read, 3, 1000, 0, 700, 0);
    read.ComputePeakStatistics();
    EXPECT_EQ('C', read.base1[2]);
    EXPECT_EQ('g', read.base2[2]);
    EXPECT_EQ(0, read.height2[2]);
    // The swap has to come before the shoulder check: as a second peak the G of 1000 is held
    // against 2 * 600 = 1200 and falls. Bit 4 survives, so the swap can still be seen afterwards.
    EXPECT_EQ(4 | 16, read.state[2]);
}

// The loader holds heights to the int range; twice a second peak beyond
// half of it still counts against the called peak.
TEST(PeakStatisticsTest, CleanCalledPeakRuleHoldsForHeightsNearTheIntLimit)
{
    struct Case {
        long second;
        int state;
    };
    // Twice 1000000000 is just below the called 2000000001, and one more makes 2000000002, which
    // is above it. From 1100000000 on, the doubled value no longer fits a 32-bit int, so the
    // comparison needs a wider type.
    const Case cases[] = {
        {1000000000L, kUsableSecond | kClean},
        {1000000001L, kUsableSecond},
        {1100000000L, kUsableSecond},
        {2147483647L, kUsableSecond},
    };
    for (const Case& c : cases) {
        ReadFixture f("A");
        Sequence& read = f.AddRead("A");
        ReadFixture::SetPeaks(read, 1, 2000000001L, c.second, 0, 0, 'C');
        read.ComputePeakStatistics();
        EXPECT_EQ(c.state, read.state[1]) << c.second;
    }
}

// --- Residuals ---

TEST(PeakStatisticsTest, FewSameBasePeaksAreMeasuredAgainstTheReadMean)
{
    ReadFixture f("ACGT");
    Sequence& read = f.AddRead("ACGT");
    ReadFixture::SetPeaks(read, 1, 100, 0, 0, 0);
    ReadFixture::SetPeaks(read, 2, 0, 200, 0, 0);
    ReadFixture::SetPeaks(read, 3, 0, 0, 300, 0);
    ReadFixture::SetPeaks(read, 4, 0, 0, 0, 400);
    read.ComputePeakStatistics();
    // Each residual is ln(height + 1) less the mean of that logarithm over the read, here about
    // 5.405. For the first base ln 101 = 4.615, which leaves -0.790.
    const float expected[] = {-0.789753914f, -0.101569653f, 0.30223608f, 0.589087009f};
    for (int i = 1; i <= 4; ++i) {
        EXPECT_NEAR(expected[i - 1], read.resMajor1[i], 1e-6) << i;
        EXPECT_EQ(kClean, read.state[i]) << i;
    }
}

TEST(PeakStatisticsTest, SecondPeakResidualsLoseTheirContextMean)
{
    // Second peaks at 2..7: 2 and 7 have both neighbours called with their
    // second base, 3 only the left one, 4 only the right one, 5 neither.
    ReadFixture f("ACAGTTGT");
    Sequence& read = f.AddRead("ACAGTTGT");
    const char seconds[] = {'C', 'A', 'C', 'T', 'C', 'N', 'T', 'A'};
    const long heights[] = {900, 400, 500, 600, 700, 0, 800, 900};
    // None of the second peaks at 2 to 5 and 7 is lost as a shoulder, because at least one
    // neighbour has no signal in that channel or is called with that base, which counts as 0.
    for (int i = 1; i <= 8; ++i) {
        const char called = read.base1[i];
        long channels[4] = {0, 0, 0, 0};
        channels[std::string("ACGT").find(called)] = 3000;
        if (seconds[i - 1] != 'N')
            channels[std::string("ACGT").find(seconds[i - 1])] = heights[i - 1];
        ReadFixture::SetPeaks(
            read, i, channels[0], channels[1], channels[2], channels[3], seconds[i - 1], 0.1f);
    }
    read.ComputePeakStatistics();
    for (int j : {3, 4, 5})
        EXPECT_EQ(0.0f, read.resMajor2[j]) << j;  // sole members of their class
    // Bases 2 and 7 form a class of two. Taking away their common mean leaves two residuals of
    // equal size and opposite sign, so the sum is 0 though neither is.
    EXPECT_NE(0.0f, read.resMajor2[2]);
    EXPECT_NEAR(0.0, read.resMajor2[2] + read.resMajor2[7], 1e-6);
    // The ends take no part.
    EXPECT_NE(0.0f, read.resMajor2[1]);
    EXPECT_NE(0.0f, read.resMajor2[8]);
}

TEST(PeakStatisticsTest, TwoBaseReadGetsNoContextCorrection)
{
    // Both bases are ends, so the residual of base 1 stays as first computed: ln 401 = 5.994 less
    // the mean 2.997 leaves 2.997.
    ReadFixture f("AC");
    Sequence& read = f.AddRead("AC");
    ReadFixture::SetPeaks(read, 1, 3000, 0, 0, 400, 'T', 0.1f);
    ReadFixture::SetPeaks(read, 2, 0, 3000, 0, 0);
    read.ComputePeakStatistics();
    // With a single T second peak the same-base average is the read's
    // mean second-peak log height: (ln 401 + ln 1) / 2.
    EXPECT_NEAR(std::log(401.0) / 2, read.resMajor2[1], 1e-6);
}

// --- Strand sums and means ---

TEST(PeakStatisticsTest, CleanAgreeingBasesFeedTheirStrandsSums)
{
    ReadFixture f("AAC");
    Sequence& forward = f.AddRead("AAC");
    Sequence& reverse = f.AddRead("AAC", 0, true);
    for (Sequence* read : {&forward, &reverse}) {
        ReadFixture::SetPeaks(*read, 1, 1000, 0, 0, 0);
        ReadFixture::SetPeaks(*read, 2, 1000, 0, 400, 0, 'G', 0.1f);
        ReadFixture::SetPeaks(*read, 3, 0, 1000, 0, 0, 'N', 0.6f);  // not clean
        read->ComputePeakStatistics();
    }
    // strandMeans points into the contig's own vectors, at this stage those holding the sums. The
    // contig therefore has to outlive the pointers.
    EXPECT_EQ(&f.contig.strandSum[Contig::FORWARD_CALLED], forward.strandMeans[0]);
    EXPECT_EQ(&f.contig.strandSum[Contig::REVERSE_SECOND], reverse.strandMeans[1]);
    // Base 3 has no second peak, but its area ratio of 0.6 keeps it from being clean, so it adds
    // nothing. Base 2 counts for both its peaks.
    const std::vector<double> called = {1.0, 1.0, 0.0};
    const std::vector<double> second = {0.0, 1.0, 0.0};
    EXPECT_EQ(called, f.contig.strandCount[Contig::FORWARD_CALLED]);
    EXPECT_EQ(second, f.contig.strandCount[Contig::FORWARD_SECOND]);
    EXPECT_EQ(called, f.contig.strandCount[Contig::REVERSE_CALLED]);
    EXPECT_EQ(second, f.contig.strandCount[Contig::REVERSE_SECOND]);
    // A single read has contributed on each strand, so the sum equals its residual exactly. The
    // contig's vectors count from 0 and the read's arrays from 1.
    EXPECT_EQ(forward.resMajor1[1], f.contig.strandSum[Contig::FORWARD_CALLED][0]);
    EXPECT_EQ(reverse.resMajor2[2], f.contig.strandSum[Contig::REVERSE_SECOND][1]);
}

TEST(PeakStatisticsTest, IdenticalReadsNormaliseToExactZero)
{
    ReadFixture f("ACGTTGCAACGT");
    const std::string text = "ACGTTGCAACGT";
    for (int r = 0; r < 3; ++r) {
        Sequence& read = f.AddRead(text);
        for (int i = 1; i <= 12; ++i) {
            long channels[4] = {0, 0, 0, 0};
            channels[std::string("ACGT").find(text[i - 1])] = 500 + 37 * i;
            ReadFixture::SetPeaks(read, i, channels[0], channels[1], channels[2], channels[3]);
        }
        read.ComputePeakStatistics();
    }
    // The means need the sums of all three reads, so this call stands between the two loops.
    // Normalising inside the first loop would use unfinished means.
    f.ComputeStrandMeans();
    for (auto& read : f.reads) {
        read->NormalizeResiduals();
        // After normalising, the pointers have moved from the sums to the means.
        EXPECT_EQ(&f.contig.strandMean[Contig::FORWARD_CALLED], read->strandMeans[0]);
        for (int i = 1; i <= 12; ++i)
            EXPECT_EQ(0.0f, read->resMajor1[i]) << i;
    }
}

TEST(PeakStatisticsTest, StrandCorrectionNeedsACalledPeakMean)
{
    ReadFixture f("AAA");
    Sequence& read = f.AddRead("AAA");
    for (int i = 1; i <= 3; ++i) {
        read.resMajor1[i] = 1.0f;
        read.resMajor2[i] = 2.0f;
        read.resMinor2[i] = 3.0f;
    }
    read.state[1] = kUsableSecond;
    read.state[2] = kUsableSecond;
    read.state[3] = 0;
    // A mean of 0 stands for no mean at this position. The other values are exact in binary, which
    // allows comparison without a tolerance.
    f.contig.strandMean[Contig::FORWARD_CALLED] = {0.0, 0.25, 0.25};
    f.contig.strandMean[Contig::FORWARD_SECOND] = {0.5, 0.5, 0.5};
    read.NormalizeResiduals();
    // No called-peak mean: unchanged, whatever the second-peak mean.
    EXPECT_EQ(1.0f, read.resMajor1[1]);
    EXPECT_EQ(2.0f, read.resMajor2[1]);
    EXPECT_EQ(3.0f, read.resMinor2[1]);
    EXPECT_EQ(0.75f, read.resMajor1[2]);
    EXPECT_EQ(1.5f, read.resMajor2[2]);
    // resMinor2 loses the called-peak mean, 3 - 0.25, and not the 0.5 of the second peaks that
    // resMajor2 loses.
    EXPECT_EQ(2.75f, read.resMinor2[2]);
    // Without a usable second peak only the called peak is corrected.
    EXPECT_EQ(0.75f, read.resMajor1[3]);
    EXPECT_EQ(2.0f, read.resMajor2[3]);
    EXPECT_EQ(3.0f, read.resMinor2[3]);
}

TEST(PeakStatisticsTest, ComplementedReadUsesTheReverseMeans)
{
    ReadFixture f("A");
    Sequence& read = f.AddRead("A", 0, true);
    read.resMajor1[1] = 1.0f;
    // The forward mean is there to be noticed if it is picked by mistake: it would give 0.5
    // instead of 0.75.
    f.contig.strandMean[Contig::FORWARD_CALLED] = {0.5};
    f.contig.strandMean[Contig::REVERSE_CALLED] = {0.25};
    read.NormalizeResiduals();
    EXPECT_EQ(&f.contig.strandMean[Contig::REVERSE_CALLED], read.strandMeans[0]);
    EXPECT_EQ(&f.contig.strandMean[Contig::REVERSE_SECOND], read.strandMeans[1]);
    EXPECT_EQ(0.75f, read.resMajor1[1]);
}

// --- Noise ---

// A read with its residuals set by hand; the strand means stay 0, so
// NormalizeResiduals only estimates the noise.
class NoiseTest : public testing::Test {
protected:
    // Makes a fresh read of n bases A. Each call destroys the previous fixture and the read it
    // owns, so an earlier reference must not be used afterwards.
    Sequence& Read(int n)
    {
        fixture.reset(new ReadFixture(std::string(static_cast<size_t>(n), 'A')));
        return fixture->AddRead(std::string(static_cast<size_t>(n), 'A'));
    }

    std::unique_ptr<ReadFixture> fixture;
};

TEST_F(NoiseTest, ReadWideValuesWeighAsTenObservations)
{
    Sequence& read = Read(3);
    read.state[1] = kClean;
    // Base 2 is the sole base with a usable second peak, so the read-wide values g1 and g2 come
    // from it alone; the other clean bases enter just the local sums.
    read.state[2] = kClean | kUsableSecond;
    read.state[3] = kClean;
    read.resMajor1[1] = 0.1f;
    read.resMajor1[2] = 0.4f;
    read.resMajor1[3] = 0.2f;
    read.height2[2] = 400;
    read.resMajor2[2] = 0.6f;
    read.NormalizeResiduals();
    const double g1 = 0.4f * 0.4f;
    const double g2 = 0.6f * 0.6f;
    const double b1 = 0.1f * 0.1f;
    // Base 1 sees base 2 on its right; base 3 never takes part on the right.
    EXPECT_NEAR(g1, read.average1[1], 1e-7);
    EXPECT_NEAR(g2, read.average2[1], 1e-7);
    // A base leaves its own residual out. Base 2 sees base 1 on the left and nothing on the right:
    // (10 * 0.16 + 0.01) / 11 = 0.146.
    EXPECT_NEAR((10 * g1 + b1) / 11, read.average1[2], 1e-7);
    // Base 1 has no second peak and is not counted as an observation of 0, so the read-wide value
    // stands unchanged.
    EXPECT_NEAR(g2, read.average2[2], 1e-7);
    EXPECT_NEAR((10 * g1 + g1 + b1) / 12, read.average1[3], 1e-7);
    EXPECT_NEAR(g2, read.average2[3], 1e-7);
}

TEST_F(NoiseTest, EmptyWindowGivesNoReadWideNoise)
{
    Sequence& read = Read(3);
    // An end before the start leaves no base for the read-wide values. They become 0 but still
    // weigh as ten, hence 0.16 / 11 for base 1.
    read.qualityStart = 1;
    read.qualityEnd = 0;
    read.state[1] = kClean | kUsableSecond;
    read.state[2] = kClean | kUsableSecond;
    read.resMajor1[1] = 0.5f;
    read.resMajor1[2] = 0.4f;
    read.NormalizeResiduals();
    EXPECT_NEAR(0.4f * 0.4f / 11.0, read.average1[1], 1e-7);
    EXPECT_NEAR(0.5f * 0.5f / 11.0, read.average1[2], 1e-7);
    EXPECT_EQ(0.0f, read.average2[1]);
}

TEST_F(NoiseTest, TwoBaseReadHasNoRightSideForItsFirstBase)
{
    Sequence& read = Read(2);
    read.state[1] = kClean;
    read.state[2] = kClean;
    read.resMajor1[1] = 0.5f;
    read.resMajor1[2] = 0.3f;
    read.NormalizeResiduals();
    // The one base to the right is the last of the read, which is left out on that side, so no
    // observation is added to the read-wide 0.
    EXPECT_EQ(0.0f, read.average1[1]);
    EXPECT_NEAR(0.25 / 11, read.average1[2], 1e-7);
}

TEST_F(NoiseTest, EachSideStopsAfterItsFifthCleanPeak)
{
    Sequence& read = Read(40);
    // No base has a usable second peak, so the read-wide value is 0 with weight ten. Five ones
    // from each side give 10 / (10 + 10) = 0.5; counting the sixth peaks would add 100 apiece.
    for (int k : {15, 16, 17, 18, 19, 21, 22, 23, 24, 25}) {
        read.state[k] = kClean;
        read.resMajor1[k] = 1.0f;
    }
    for (int k : {14, 26}) {  // a sixth clean peak on either side
        read.state[k] = kClean;
        read.resMajor1[k] = 10.0f;
    }
    read.NormalizeResiduals();
    EXPECT_NEAR(10.0 / 20, read.average1[20], 1e-7);
}

TEST_F(NoiseTest, EachSideReachesTwelveBases)
{
    Sequence& read = Read(40);
    for (int k : {8, 32}) {  // twelve bases away
        read.state[k] = kClean;
        read.resMajor1[k] = 2.0f;
    }
    for (int k : {7, 33}) {  // thirteen
        read.state[k] = kClean;
        read.resMajor1[k] = 10.0f;
    }
    read.NormalizeResiduals();
    // Two squares of 4 over ten plus two observations. The peaks thirteen bases away would lift
    // this to 208 / 14.
    EXPECT_NEAR(8.0 / 12, read.average1[20], 1e-7);
}

TEST_F(NoiseTest, WeakCalledPeaksSayNothingAboutSecondPeaks)
{
    struct Case {
        float resMajor1;
        double average2;
    };
    // ln 0.75 = -0.2876820725
    const Case cases[] = {{-0.2876820564f, 1.0 / 11}, {-0.2876820862f, 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resMajor1);
        Sequence& read = Read(3);
        // The usable bit stays unset: the local sum goes by the height, while the read-wide value
        // remains 0, giving (0 + 1) / 11.
        read.height2[2] = 400;
        read.resMajor1[2] = c.resMajor1;
        read.resMajor2[2] = 1.0f;
        read.NormalizeResiduals();
        EXPECT_NEAR(c.average2, read.average2[1], 1e-7);
    }
}

TEST(PeakStatisticsTest, UnusableReadIsSkipped)
{
    ReadFixture f("A");
    Sequence& read = f.AddRead("C");
    // In a valid read these heights would swap the called C with the consensus A, so the unchanged
    // letter and the null strand pointer show that both calls returned without work.
    ReadFixture::SetPeaks(read, 1, 1000, 500, 0, 0);
    read.valid = false;
    read.ComputePeakStatistics();
    read.NormalizeResiduals();
    EXPECT_EQ('C', read.base1[1]);
    EXPECT_EQ(0, read.state[1]);
    EXPECT_EQ(nullptr, read.strandMeans[0]);
    EXPECT_EQ(0.0, f.contig.strandCount[Contig::FORWARD_CALLED][0]);
}

}  // namespace
}  // namespace Duskmar
