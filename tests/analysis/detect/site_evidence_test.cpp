/*
 * Checks the heterozygous and homozygous log-odds that ScoreSite leaves in a read. The fixture
 * tests set qualities, residuals, bases and peak states by hand, score one site and compare the
 * results, with -6 in both values standing for no evidence. The last test takes the longer path
 * instead: peak heights go through the peak statistics, the strand means and the residuals before
 * scoring. It must then arrive at the numbers that hand-set arrays give.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "analysis/detect/read_fixture.h"
#include "analysis/model/contig.h"
#include "analysis/model/sequence.h"

namespace Duskmar {
namespace {

using Testing::ReadFixture;

const int kSite = 4;  // aligned position of base 5
// The read starts at position 0 and has no pads, so a base index is the position plus one:
// per-base arrays count from 1, strand vectors from 0.
const int kBase = 5;

// A read of nine bases agreeing with an all-A consensus, quality 30
// everywhere, normalised against a non-zero called-peak mean at the site.
class SiteEvidenceTest : public testing::Test {
protected:
    SiteEvidenceTest() : fixture("AAAAAAAAA"), read(fixture.AddRead("AAAAAAAAA"))
    {
        for (int k = 0; k < 9; ++k)
            fixture.contig.strandMean[Contig::FORWARD_CALLED][k] = 0.125;
        // The read holds pointers into the contig's vectors, so a test that changes a mean
        // afterwards changes what ScoreSite sees. The second-peak vector keeps the zeros the
        // fixture gave it.
        read.strandMeans = {&fixture.contig.strandMean[Contig::FORWARD_CALLED],
            &fixture.contig.strandMean[Contig::FORWARD_SECOND]};
    }

    void SetQualities(int site, int neighbours)
    {
        for (int k = 1; k <= 9; ++k)
            read.quality[k] = static_cast<char>(neighbours);
        read.quality[kBase] = static_cast<char>(site);
    }

    void SetResiduals(
        float major1, float minor1, float major2, float minor2, float noise1, float noise2)
    {
        read.resMajor1[kBase] = major1;
        read.resMinor1[kBase] = minor1;
        read.resMajor2[kBase] = major2;
        read.resMinor2[kBase] = minor2;
        read.average1[kBase] = noise1;
        read.average2[kBase] = noise2;
    }

    float Het() const { return read.hetLogOdds(); }
    float Hom() const { return read.homLogOdds(); }

    ReadFixture fixture;
    Sequence& read;
};

TEST_F(SiteEvidenceTest, NoCalledPeakMeanMeansNoEvidence)
{
    read.base1[kBase] = 'C';  // would be strong evidence otherwise
    fixture.contig.strandMean[Contig::FORWARD_CALLED][kSite] = 0.0;
    read.ScoreSite(kSite);
    EXPECT_EQ(-6.0f, Het());
    EXPECT_EQ(-6.0f, Hom());
}

TEST_F(SiteEvidenceTest, UnnormalisedReadGivesNoEvidence)
{
    read.strandMeans = {nullptr, nullptr};
    read.base1[kBase] = 'C';
    read.ScoreSite(kSite);
    EXPECT_EQ(-6.0f, Het());
    EXPECT_EQ(-6.0f, Hom());
}

TEST_F(SiteEvidenceTest, AgreeingBaseWithoutSecondPeak)
{
    SetResiduals(-0.5f, -1.2f, -0.3f, 0.4f, 0.05f, 0.08f);
    read.ScoreSite(kSite);
    EXPECT_FLOAT_EQ(-4.86f, Het());
    EXPECT_EQ(-6.0f, Hom());
}

TEST_F(SiteEvidenceTest, DisagreeingBaseWithoutSecondPeak)
{
    struct Case {
        int quality;
        float hom;
    };
    // Quality moves only the homozygous value here: going from 30 to 12 lowers it from about 8.19
    // to 2.58, while the heterozygous one stays at exactly 2.4816334.
    const Case cases[] = {{30, 8.18768692f}, {12, 2.57675529f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quality);
        SetQualities(c.quality, c.quality);
        read.base1[kBase] = 'C';
        read.ScoreSite(kSite);
        EXPECT_EQ(2.4816334f, Het());
        EXPECT_NEAR(c.hom, Hom(), 1e-5);
    }
}

// The peak statistics swap a disagreeing base that has a second peak, so
// this case is reached only by arrays set like this.
TEST_F(SiteEvidenceTest, DisagreeingBaseWithSecondPeak)
{
    read.base1[kBase] = 'C';
    read.base2[kBase] = 'G';
    read.ScoreSite(kSite);
    EXPECT_NEAR(3.99109983, Het(), 1e-5);
    EXPECT_NEAR(8.80848694, Hom(), 1e-5);
}

TEST_F(SiteEvidenceTest, PeakFeatureModels)
{
    struct Case {
        int state;
        char second;
        float het;
        float hom;
    };
    // The states with bit 4 or 8 set (6 is 4|2) share one pair of results and the states without
    // either share the other. The letter case of the second base makes no difference within a
    // pair.
    const Case cases[] = {
        {0, 'G', -5.60093546f, -6.0f},
        {0, 'g', -5.60093546f, -6.0f},  // a removed shoulder still counts
        {1 | 2, 'G', -5.60093546f, -6.0f},
        {6, 'G', -4.56513214f, 3.70069885f},
        {8, 'G', -4.56513214f, 3.70069885f},
        {16 | 4, 'g', -4.56513214f, 3.70069885f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.state << " " << c.second);
        SetQualities(30, 25);
        SetResiduals(-0.5f, -1.2f, -0.3f, 0.4f, 0.05f, 0.08f);
        read.base2[kBase] = c.second;
        read.state[kBase] = c.state;
        read.ScoreSite(kSite);
        EXPECT_NEAR(c.het, Het(), 1e-5);
        EXPECT_NEAR(c.hom, Hom(), 1e-5);
    }
}

TEST_F(SiteEvidenceTest, FeaturesBeyondFiftyAreDropped)
{
    struct Case {
        float major2;
        float noise1;
        float het;
    };
    // The first two rows sit on either side of the limit: raising major2 by 0.0005 drops f4 and
    // takes the result from about 106.6 to -8.06. The third shows that the limit applies to the
    // magnitude, as a large negative feature goes too. A modelled value may lie below -6.
    const Case cases[] = {
        {3.0985f, 1e-4f, 106.607185f},  // f4 = 49.99956 stays
        {3.099f, 1e-4f, -8.06490135f},  // f4 = 50.00069 becomes 0
        {0.5f, 1e-9f, 51.61269f},  // f1 = -63.7 becomes 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.major2);
        SetResiduals(0.0f, 0.0f, c.major2, 0.0f, c.noise1, 1e-6f);
        read.base2[kBase] = 'G';
        read.ScoreSite(kSite);
        EXPECT_NEAR(c.het, Het(), 1e-5);
        EXPECT_EQ(-6.0f, Hom());
    }
}

TEST_F(SiteEvidenceTest, NeighbourQualityAtTheReadStartIsStillDividedBySix)
{
    // Base 1 is scored, and bases 3 to 5 make up the sum. The 50 at base 2 and the 40s from base 6
    // on would shift the result if they were counted.
    const int qualities[] = {30, 50, 20, 21, 22, 40, 40, 40, 40};
    for (int k = 1; k <= 9; ++k)
        read.quality[k] = static_cast<char>(qualities[k - 1]);
    read.base1[1] = 'C';
    read.ScoreSite(0);
    // (20 + 21 + 22) / 6 = 10.5
    EXPECT_NEAR(5.57975626, Hom(), 1e-5);
}

TEST_F(SiteEvidenceTest, PositionBeyondTheMeansThrows)
{
    EXPECT_THROW(read.ScoreSite(9), std::out_of_range);
}

TEST_F(SiteEvidenceTest, UnusableReadKeepsItsLogOdds)
{
    // An unusable read is left as it was, unlike a read without evidence, which gets -6 written to
    // both values.
    read.hetLogOdds() = 1.5f;
    read.homLogOdds() = 2.5f;
    read.valid = false;
    read.ScoreSite(kSite);
    EXPECT_EQ(1.5f, Het());
    EXPECT_EQ(2.5f, Hom());
}

TEST(SiteEvidencePipelineTest, DisagreeingReadWithoutConsensusPeakIsAVariantCall)
{
    ReadFixture f("AAAAAAAAA");
    Sequence& agreeing = f.AddRead("AAAAAAAAA");
    Sequence& variant = f.AddRead("AAAACAAAA");
    for (int i = 1; i <= 9; ++i) {
        ReadFixture::SetPeaks(agreeing, i, 1000 + 50 * i, 0, 0, 0);
        ReadFixture::SetPeaks(variant, i, i == kBase ? 100 : 1000, i == kBase ? 1000 : 0, 0, 0);
    }
    // Every read must finish the peak statistics before the means are taken, because the means
    // divide sums collected over all reads; the residuals in turn need the finished means.
    for (auto& read : f.reads)
        read->ComputePeakStatistics();
    f.ComputeStrandMeans();
    for (auto& read : f.reads)
        read->NormalizeResiduals();
    ASSERT_NE(0.0, f.contig.strandMean[Contig::FORWARD_CALLED][kSite]);
    ASSERT_TRUE(variant.HasGoodBaseAt(kSite));
    variant.ScoreSite(kSite);
    EXPECT_EQ(8 | 1, variant.state[kBase]);
    // These match the hand-set disagreeing base of quality 30 without a second peak.
    EXPECT_EQ(2.4816334f, variant.hetLogOdds());
    EXPECT_NEAR(8.18768692, variant.homLogOdds(), 1e-5);
}

}  // namespace
}  // namespace Duskmar
