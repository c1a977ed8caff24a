/*
 * Checks how a Source turns the log-odds of one sample's reads into a genotype.
 * ComputeVariantFrequency comes first: it combines the reads into totals, weights and per-strand
 * maxima, and returns a variant frequency. UpdateGenotype then uses that state and a frequency to
 * choose genotype 0 (reference), 1 (homozygous variant) or 2 (heterozygous) with its posterior and
 * allele, and ApplyGenotype writes the choice back into the reads. The last tests use log-odds
 * whose exponentials a float cannot hold.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "analysis/detect/read_fixture.h"
#include "analysis/model/column.h"
#include "analysis/model/sequence.h"

namespace Duskmar {
namespace {

using Testing::ReadFixture;

const bool kForward = false;
const bool kReverse = true;

struct ReadOdds {
    float het;
    float hom;
    bool complemented;
};

// One sample's reads at the site: agreeing with the consensus A and showing
// a second peak G, unless a test sets them otherwise.
class SourceGenotypeTest : public testing::Test {
protected:
    SourceGenotypeTest() : fixture("A") { }

    // The first read creates the source and later ones are appended, so the list must not be
    // empty. A source left from an earlier call would be extended, which is why tests that loop
    // over cases reset it first.
    Source& MakeSource(const std::vector<ReadOdds>& reads)
    {
        for (const ReadOdds& r : reads) {
            Sequence& read = fixture.AddScoredRead(0, 'A', 'G', r.het, r.hom, r.complemented);
            if (!source)
                source.reset(new Source(&read, 0, 0));
            else
                source->Append(&read);
        }
        return *source;
    }

    ReadFixture fixture;
    // Declared after the fixture and so destroyed before it, since it refers to reads that the
    // fixture owns.
    std::unique_ptr<Source> source;
};

TEST_F(SourceGenotypeTest, ReadsOfOneStrandDoNotAddUp)
{
    struct Case {
        std::vector<ReadOdds> reads;
        float hetTotal;
    };
    // Within one strand, values of equal sign keep the one farther from zero: 3 and 4 give 4, -2
    // and -5 give -5. Values of opposite sign add, 4 and -1 giving 3. Different strands add, 4 and
    // 3 giving 7. In the three-read case the early -2 leaves no trace in the final 4.
    const Case cases[] = {
        {{{3.0f, -6.0f, kForward}, {4.0f, -6.0f, kForward}}, 4.0f},
        {{{4.0f, -6.0f, kForward}, {3.0f, -6.0f, kReverse}}, 7.0f},
        {{{4.0f, -6.0f, kForward}, {-1.0f, -6.0f, kForward}}, 3.0f},
        {{{-2.0f, -6.0f, kForward}, {-5.0f, -6.0f, kForward}}, -5.0f},
        {{{-2.0f, -6.0f, kForward}, {3.0f, -6.0f, kForward}, {4.0f, -6.0f, kForward}}, 4.0f},
        {{{0.0f, -6.0f, kForward}, {-3.0f, -6.0f, kForward}}, -3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hetTotal);
        source.reset();
        Source& s = MakeSource(c.reads);
        s.ComputeVariantFrequency();
        EXPECT_EQ(c.hetTotal, s.hetTotal);
    }
}

TEST_F(SourceGenotypeTest, FrequencyFollowsTheHardyWeinbergPriors)
{
    struct Case {
        float het;
        float hom;
        float frequency;
    };
    // The prior frequency is 0.05, giving genotype priors 0.9025, 0.095 and 0.0025. For het 8 the
    // weighted terms are 0.9025, 0.095 * e^8 = 283.19 and nearly 0; the result is the homozygous
    // term plus half the heterozygous one over the sum, 141.6 / 284.09 = 0.4984.
    const Case cases[] = {
        {-4.86f, -6.0f, 0.0004144455015193671f},
        {8.0f, -6.0f, 0.498411625623703f},
        {-1.64f, -6.0f, 0.010011842474341393f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.het);
        source.reset();
        Source& s = MakeSource({{c.het, c.hom, kForward}});
        EXPECT_FLOAT_EQ(c.frequency, s.ComputeVariantFrequency());
        EXPECT_EQ(std::exp(c.het), s.hetWeight);
        EXPECT_EQ(std::exp(c.hom), s.homWeight);
    }
}

TEST_F(SourceGenotypeTest, StrandMaximaKeepTheirReadsVariantBase)
{
    Sequence& shoulder = fixture.AddScoredRead(0, 'A', 'g', 2.0f, -3.0f, kForward);
    Sequence& variant = fixture.AddScoredRead(0, 'T', 'N', 2.4816334f, 5.0f, kForward);
    Sequence& weak = fixture.AddScoredRead(0, 'A', 'C', -1.0f, -4.0f, kReverse);
    Source s(&shoulder, 0, 0);
    s.Append(&variant);
    s.Append(&weak);
    s.ComputeVariantFrequency();
    // Index 0 is the forward strand and 1 the reverse. A called base that differs from the
    // consensus A is the variant base, here T; otherwise the second peak is, in upper case.
    EXPECT_EQ(5.0f, s.homMax[0]);
    EXPECT_EQ('T', s.homAllele[0]);
    EXPECT_EQ(2.4816334f, s.hetMax[0]);
    EXPECT_EQ('T', s.hetAllele[0]);
    EXPECT_EQ(-4.0f, s.homMax[1]);
    EXPECT_EQ('C', s.homAllele[1]);
    EXPECT_EQ(-1.0f, s.hetMax[1]);
    EXPECT_EQ('C', s.hetAllele[1]);
    // Asking for the variant base clears a shoulder's mark.
    EXPECT_EQ('G', shoulder.base2[1]);
}

TEST_F(SourceGenotypeTest, MaximaStartBelowAnyRead)
{
    Source& s = MakeSource({{-90.0f, -90.0f, kForward}});
    s.ComputeVariantFrequency();
    for (int strand = 0; strand < 2; ++strand) {
        // The maxima start at -80, so a read at -90 never replaces them and no allele is recorded.
        // The reverse strand, which has no reads, ends the same way.
        EXPECT_EQ(-80.0f, s.homMax[strand]);
        EXPECT_EQ(-80.0f, s.hetMax[strand]);
        EXPECT_EQ(0, s.homAllele[strand]);
        EXPECT_EQ(0, s.hetAllele[strand]);
    }
}

TEST_F(SourceGenotypeTest, GenotypePosteriorsAndTies)
{
    struct Case {
        float homWeight;
        float hetWeight;
        float q;
        int genotype;
        float posterior;
        float homPosterior;
        float hetPosterior;
    };
    // With weights 20 and 10 at q = 0.5 the terms are 0.25 for the reference, 0.25 * 20 = 5 and
    // 0.5 * 10 = 5, a tie that goes to the heterozygote. The next two rows show that the reference
    // loses its ties as well.
    const Case cases[] = {
        {1.0f, 1.0f, 0.05f, 0, 0.9025f, 0.0025f, 0.095f},
        {20.0f, 10.0f, 0.5f, 2, 5.0f / 10.25f, 5.0f / 10.25f, 5.0f / 10.25f},  // hom = het
        {1.0f, 0.0f, 0.5f, 1, 0.5f, 0.5f, 0.0f},  // R = hom
        {0.0f, 0.5f, 0.5f, 2, 0.5f, 0.0f, 0.5f},  // R = het
        {1.0f, 1.0f, 0.5f, 2, 0.5f, 0.25f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.homWeight << " " << c.hetWeight << " " << c.q);
        source.reset();
        Source& s = MakeSource({{0.0f, 0.0f, kForward}});
        // Needed for the strand alleles that UpdateGenotype picks from. The weights are replaced
        // only afterwards, because this call sets them too.
        s.ComputeVariantFrequency();
        s.homWeight = c.homWeight;
        s.hetWeight = c.hetWeight;
        float maxHom = 0.0f;
        float maxHet = 0.0f;
        EXPECT_EQ(c.genotype, s.UpdateGenotype(maxHom, maxHet, c.q));
        EXPECT_EQ(c.genotype, s.genotype);
        EXPECT_NEAR(c.posterior, s.posterior, 1e-7);
        // UpdateGenotype overwrites the weights with posteriors, so they must be computed again
        // before another update.
        EXPECT_NEAR(c.homPosterior, s.homWeight, 1e-7);
        EXPECT_NEAR(c.hetPosterior, s.hetWeight, 1e-7);
        EXPECT_EQ(c.genotype == 0 ? 0 : 'G', s.allele);
    }
}

TEST_F(SourceGenotypeTest, UpdateRaisesTheColumnMaxima)
{
    Source& s = MakeSource({{-1.0f, 3.0f, kForward}});
    s.ComputeVariantFrequency();
    float maxHom = 1.0f;
    float maxHet = 0.0f;
    s.UpdateGenotype(maxHom, maxHet, 0.5f);
    EXPECT_EQ(3.0f, maxHom);
    EXPECT_EQ(0.0f, maxHet);
}

TEST_F(SourceGenotypeTest, AlleleComesFromTheStrongerStrandForwardOnTies)
{
    struct Case {
        float forwardHom;
        float reverseHom;
        char allele;
    };
    // The heterozygous values are equal on both strands, so the homozygous ones alone decide
    // between G and T.
    const Case cases[] = {{9.0f, 9.0f, 'G'}, {9.0f, 9.5f, 'T'}, {9.5f, 9.0f, 'G'}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.forwardHom << " " << c.reverseHom);
        Sequence& forward = fixture.AddScoredRead(0, 'G', 'N', 2.4816334f, c.forwardHom, kForward);
        Sequence& reverse = fixture.AddScoredRead(0, 'T', 'N', 2.4816334f, c.reverseHom, kReverse);
        Source s(&forward, 0, 0);
        s.Append(&reverse);
        s.ComputeVariantFrequency();
        float maxHom = 0.0f;
        float maxHet = 0.0f;
        ASSERT_EQ(1, s.UpdateGenotype(maxHom, maxHet, s.ComputeVariantFrequency()));
        EXPECT_EQ(c.allele, s.allele);
    }
}

TEST_F(SourceGenotypeTest, ApplyGenotypeWritesEveryRead)
{
    Source& s = MakeSource({{8.0f, -6.0f, kForward}, {8.0f, -6.0f, kReverse}});
    float maxHom = 0.0f;
    float maxHet = 0.0f;
    ASSERT_EQ(2, s.UpdateGenotype(maxHom, maxHet, s.ComputeVariantFrequency()));
    char allele = 0;
    float posterior = 0.0f;
    EXPECT_EQ(2, s.ApplyGenotype('A', allele, posterior));
    EXPECT_EQ('G', allele);
    EXPECT_EQ(s.posterior, posterior);
    for (auto& read : fixture.reads) {
        EXPECT_EQ(2, read->genotype[1]);
        EXPECT_EQ(s.posterior, read->score[1]);
        EXPECT_EQ('A', read->base1[1]);
        EXPECT_EQ('G', read->base2[1]);
    }
}

TEST_F(SourceGenotypeTest, SetHomozygousKeepsThePosterior)
{
    Source& s = MakeSource({{8.0f, -6.0f, kForward}, {8.0f, -6.0f, kForward}});
    // Set by hand to show that the stored posterior is copied to the reads and not computed anew.
    s.posterior = 0.25f;
    s.SetHomozygous('C');
    for (auto& read : fixture.reads) {
        EXPECT_EQ(0, read->genotype[1]);
        EXPECT_EQ(0.25f, read->score[1]);
        EXPECT_EQ('C', read->base1[1]);
        EXPECT_EQ('C', read->base2[1]);
    }
}

TEST_F(SourceGenotypeTest, SourceWithoutReadsHasNoEvidence)
{
    Source& s = MakeSource({{8.0f, -6.0f, kForward}});
    s.std::list<Sequence*>::clear();
    // With both totals 0 the weights are 1, so the prior comes back: 0.0025 + 0.095 / 2 = 0.05.
    EXPECT_FLOAT_EQ(0.05f, s.ComputeVariantFrequency());
    EXPECT_EQ(0.0f, s.homTotal);
    EXPECT_EQ(0.0f, s.hetTotal);
    float maxHom = 0.0f;
    float maxHet = 0.0f;
    EXPECT_EQ(0, s.UpdateGenotype(maxHom, maxHet, 0.05f));
    EXPECT_NEAR(0.9025f, s.posterior, 1e-6);
    EXPECT_EQ(0, s.allele);
}

// --- Log-odds whose exponentials leave the float range ---

TEST_F(SourceGenotypeTest, OverwhelmingHomozygousEvidenceTendsToCertainty)
{
    // Each e^60 fits a float but e^120 does not, as the limit lies near e^88.7. At frequency 1 the
    // heterozygous prior 2q(1 - q) is 0, hence the exact zero below.
    Source& s = MakeSource({{2.4816334f, 60.0f, kForward}, {2.4816334f, 60.0f, kReverse}});
    const float frequency = s.ComputeVariantFrequency();
    EXPECT_EQ(120.0f, s.homTotal);
    EXPECT_TRUE(std::isfinite(s.homWeight));
    EXPECT_EQ(1.0f, frequency);
    float maxHom = 0.0f;
    float maxHet = 0.0f;
    EXPECT_EQ(1, s.UpdateGenotype(maxHom, maxHet, frequency));
    EXPECT_EQ(1.0f, s.posterior);
    EXPECT_EQ(0.0f, s.hetWeight);
}

TEST_F(SourceGenotypeTest, BothTotalsOverflowingKeepTheirDifference)
{
    Source& s = MakeSource({{55.0f, 60.0f, kForward}, {55.0f, 60.0f, kReverse}});
    const float frequency = s.ComputeVariantFrequency();
    // Only the difference of 10 between the totals 120 and 110 matters: (0.0025 + 0.0475 * e^-10)
    // / (0.0025 + 0.095 * e^-10) = 0.99914, the reference term being negligible.
    EXPECT_NEAR(0.9991388916969299, frequency, 1e-6);
    float maxHom = 0.0f;
    float maxHet = 0.0f;
    EXPECT_EQ(1, s.UpdateGenotype(maxHom, maxHet, frequency));
    EXPECT_NEAR(1.0, s.posterior, 1e-6);
    EXPECT_NEAR(7.825589420917822e-08, s.hetWeight, 1e-12);
    EXPECT_EQ(120.0f, maxHom);
    EXPECT_EQ(110.0f, maxHet);
}

TEST_F(SourceGenotypeTest, VanishingWeightsAtCertainFrequencyGiveNoNaN)
{
    Source& s = MakeSource({{-200.0f, -200.0f, kForward}});
    s.ComputeVariantFrequency();
    ASSERT_EQ(0.0f, s.homWeight);
    float maxHom = 0.0f;
    float maxHet = 0.0f;
    // At q = 1 the reference and heterozygous priors are 0, and e^-200 is 0 as a float. A plain
    // division would be 0 / 0, yet the homozygous genotype must come out with certainty.
    EXPECT_EQ(1, s.UpdateGenotype(maxHom, maxHet, 1.0f));
    EXPECT_EQ(1.0f, s.posterior);
    EXPECT_EQ(1.0f, s.homWeight);
    EXPECT_EQ(0.0f, s.hetWeight);
}

}  // namespace
}  // namespace Duskmar
