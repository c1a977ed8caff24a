/*
 * Checks how a column of reads at one site turns per-read log-odds into a score, a genotype for
 * each sample and a variant allele. A typical test fills the column through the fixture, calls
 * ComputeScore, and then reads the genotypes and posteriors left on the samples or lets
 * ApplyGenotypes write them into the reads. ComputeScore has to run first, because ApplyGenotypes
 * picks the allele from those genotypes and posteriors. The reads belong to the fixture and the
 * column only refers to them, so one column can be emptied and refilled for many cases.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "analysis/detect/read_fixture.h"
#include "analysis/model/column.h"
#include "analysis/model/options.h"
#include "analysis/model/sequence.h"

namespace Duskmar {
namespace {

using Testing::ReadFixture;

// The mode changes the reported score, not the genotype: one read with het 8.0 gets code 2 in kOn,
// kHom and kOff alike, but scores 0.603 in kOn and 0 in the other two.
const int kOff = 0;
const int kHom = 1;
const int kHet = 2;
const int kOn = 3;

struct SiteRead {
    char called;
    char second;
    float het;
    float hom;
    bool complemented;
};

// Reads at a site where the consensus has an A.
SiteRead Heterozygous(float het, bool complemented = false, char second = 'G')
{
    // The homozygous log-odds stay at -6, so the score of such a read varies with its heterozygous
    // log-odds alone.
    return {'A', second, het, -6.0f, complemented};
}
SiteRead HomozygousT(bool complemented = false)
{
    return {'T', 'N', 2.4816334f, 9.0f, complemented};
}
SiteRead Agreeing(bool complemented = false)
{
    return {'A', 'N', -4.86f, -6.0f, complemented};
}

using Sample = std::vector<SiteRead>;

// Code 0 is a sample like the consensus, 1 a homozygous variant and 2 a heterozygote; the
// posterior belongs to that code.
struct Genotype {
    int code;
    float posterior;
};

// A column grouped by the first two letters of the read names, filled
// with one sample per entry.
class ColumnScoreTest : public testing::Test {
protected:
    ColumnScoreTest() : fixture("A")
    {
        // Reads s1r1 and s1r2 share the prefix s1 and form one sample. A tenth sample would be
        // named s10 and fall into s1 as well, so a case can hold nine at most.
        column.sourceIdLength = 2;
        column.sourceIdStart = 0;
        SetMode(kOn);
    }

    void SetMode(int mode)
    {
        column.snpMode = mode;
        // hetOnly has to follow the mode; setting snpMode alone would leave the flag of the
        // previous case in place.
        column.hetOnly = mode == kHet;
    }

    void Fill(const std::vector<Sample>& samples)
    {
        for (size_t s = 0; s < samples.size(); ++s) {
            for (size_t r = 0; r < samples[s].size(); ++r) {
                const SiteRead& read = samples[s][r];
                const std::string name = "s" + std::to_string(s + 1) + "r" + std::to_string(r + 1);
                column.AddSequence(&fixture.AddScoredRead(
                    0, read.called, read.second, read.het, read.hom, read.complemented, name));
            }
        }
        // A wrong grouping by name would make the per-sample checks compare the wrong entries, so
        // it stops the test here.
        ASSERT_EQ(samples.size(), column.size());
    }

    // Declared before the column so that it is destroyed after it: the column holds pointers to
    // the fixture's reads.
    ReadFixture fixture;
    Column column;
};

TEST_F(ColumnScoreTest, ScoresGenotypesAndAlleles)
{
    struct Case {
        const char* name;
        std::vector<Sample> samples;
        int mode;
        float score;
        std::vector<Genotype> genotypes;
        char allele;
    };
    // The scores of the heterozygous cases follow 1 - 1 / (1 + e^(het - 7.5811) + e^-8.5685). For
    // het 8.0 that is 1 - 1 / (1 + 1.5203 + 0.0002) = 0.6032. On opposite strands 4 and 3 add to 7
    // and give 0.3588; on one strand only the 4 counts, which gives 0.0273.
    const Case cases[] = {
        {"no evidence", {{Agreeing()}}, kOn, 0.0f, {{0, 0.9991779923439026f}}, 'A'},
        {"one heterozygous read", {{Heterozygous(8.0f)}}, kOn, 0.6032499670982361f,
            {{2, 0.9998308420181274f}}, 'G'},
        {"both strands add", {{Heterozygous(4.0f), Heterozygous(3.0f, true)}}, kOn,
            0.35875770449638367f, {{2, 0.9995363354682922f}}, 'G'},
        {"one strand does not add", {{Heterozygous(4.0f), Heterozygous(3.0f)}}, kOn,
            0.027270525693893433f, {{2, 0.9877893924713135f}}, 'G'},
        {"disagreeing reads cancel", {{Heterozygous(4.0f), Heterozygous(-1.0f)}}, kOn,
            0.010325887240469456f, {{2, 0.9537678956985474f}}, 'G'},
        {"homozygous variant", {{HomozygousT(), HomozygousT(true)}}, kOn, 0.9999198317527771f,
            {{1, 1.0f}}, 'T'},
        {"three samples",
            {{Heterozygous(8.0f)}, {Agreeing(), Agreeing(true)},
                {HomozygousT(), HomozygousT(true)}},
            kOn, 0.9999198317527771f,
            {{2, 0.99983149766922f}, {0, 0.9998739957809448f}, {1, 0.9999955892562866f}}, 'T'},
        // Frequency 0.01 is raised to 0.05 (at 0.01 the posterior would be 0.99609).
        {"frequency floor", {{Heterozygous(-1.64f)}}, kOn, 0.0f, {{0, 0.9799830317497253f}}, 'A'},
        {"strong evidence against", {{{'A', 'G', -30.0f, -30.0f, false}}}, kOn, 0.0f, {{0, 1.0f}},
            'A'},
        {"HOM mode, heterozygous sample", {{Heterozygous(8.0f)}}, kHom, 0.0f,
            {{2, 0.9998308420181274f}}, 'G'},
        // The homozygous sample is not reported but its log-odds count, capped at 4.6.
        {"HET mode, three samples",
            {{Heterozygous(8.0f)}, {Agreeing(), Agreeing(true)},
                {HomozygousT(), HomozygousT(true)}},
            kHet, 0.6061736941337585f,
            {{2, 0.99983149766922f}, {0, 0.9998739957809448f}, {1, 0.9999955892562866f}}, 'T'},
        {"HET mode, homozygous sample", {{HomozygousT(), HomozygousT(true)}}, kHet, 0.0f,
            {{1, 1.0f}}, 'T'},
        {"OFF", {{Heterozygous(8.0f)}}, kOff, 0.0f, {{2, 0.9998308420181274f}}, 'G'},
        {"equal posteriors: the first sample's allele",
            {{Heterozygous(8.0f)}, {Heterozygous(8.0f, true, 'T')}}, kOn, 0.6032499670982361f,
            {{2, 0.9998308420181274f}, {2, 0.9998308420181274f}}, 'G'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        column.DeleteAll();
        SetMode(c.mode);
        Fill(c.samples);
        EXPECT_NEAR(c.score, column.ComputeScore(), 1e-6);
        ASSERT_EQ(c.genotypes.size(), column.size());
        size_t s = 0;
        for (const Source* source : column) {
            EXPECT_EQ(c.genotypes[s].code, source->genotype) << "sample " << s + 1;
            EXPECT_NEAR(c.genotypes[s].posterior, source->posterior, 1e-6) << "sample " << s + 1;
            ++s;
        }
        EXPECT_EQ(c.allele, column.ApplyGenotypes('A'));
    }
}

TEST_F(ColumnScoreTest, EmptyColumnScoresZero)
{
    EXPECT_EQ(0.0f, column.ComputeScore());
    EXPECT_EQ('A', column.ApplyGenotypes('A'));
}

TEST_F(ColumnScoreTest, SampleLikeTheConsensusNeverGivesTheAllele)
{
    // The first sample has the higher posterior, 1.0 against 0.99983, but for genotype 0; its
    // second base must not be taken for the variant allele.
    Fill({{{'A', 'G', -30.0f, -30.0f, false}}, {Heterozygous(8.0f)}});
    column.ComputeScore();
    ASSERT_EQ(0, column.front()->genotype);
    ASSERT_GT(column.front()->posterior, column.back()->posterior);
    EXPECT_EQ('G', column.ApplyGenotypes('A'));
}

TEST_F(ColumnScoreTest, ApplyGenotypesWritesTheReads)
{
    Fill({{Heterozygous(8.0f), Heterozygous(8.0f, true)}, {Agreeing()}});
    column.ComputeScore();
    column.ApplyGenotypes('A');
    const Sequence& het = *fixture.reads[0];
    // The site is position 0, and its values sit at index 1 of the read's arrays.
    EXPECT_EQ(2, het.genotype[1]);
    EXPECT_EQ('A', het.base1[1]);
    EXPECT_EQ('G', het.base2[1]);
    const Sequence& like = *fixture.reads[2];
    EXPECT_EQ(0, like.genotype[1]);
    EXPECT_EQ('A', like.base1[1]);
    EXPECT_EQ('A', like.base2[1]);
    EXPECT_EQ(column.back()->posterior, like.score[1]);
}

TEST_F(ColumnScoreTest, SetHomozygousMarksEverySample)
{
    Fill({{Heterozygous(8.0f)}, {HomozygousT()}});
    column.ComputeScore();
    column.SetHomozygous('C');
    for (auto& read : fixture.reads) {
        EXPECT_EQ(0, read->genotype[1]);
        EXPECT_EQ('C', read->base1[1]);
        EXPECT_EQ('C', read->base2[1]);
    }
}

TEST_F(ColumnScoreTest, DefaultThresholdFallsBetweenNeighbouringLogOdds)
{
    const float threshold = Options().scoreLimit / 100;
    struct Case {
        float het;
        bool reported;
    };
    // The step lies at a score of 0.70: e^(8.4284 - 7.5811) is about 2.3333, and 1 - 1 / 3.3335
    // just reaches it.
    const Case cases[] = {{8.4283f, false}, {8.4284f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.het);
        column.DeleteAll();
        Fill({{Heterozygous(c.het)}});
        EXPECT_EQ(c.reported, column.ComputeScore() >= threshold);
    }
}

TEST_F(ColumnScoreTest, HeterozygousOffsetGivesJustOverOneHalf)
{
    // This log-odds equals the offset, so its term is e^0 = 1 and the score is 1 - 1 / 2.00019,
    // about 0.50005.
    Fill({{Heterozygous(7.5810998322f)}});
    EXPECT_NEAR(1.0 - 1.0 / (2.0 + std::exp(-8.5684864858)), column.ComputeScore(), 1e-6);
}

TEST_F(ColumnScoreTest, OverwhelmingEvidenceScoresOne)
{
    // The two strands add to 800, and e^800 is beyond the range of a double, so a plain
    // exponential would give infinity and a posterior that is not a number.
    Fill({{Heterozygous(400.0f), Heterozygous(400.0f, true)}});
    const float score = column.ComputeScore();
    EXPECT_EQ(1.0f, score);
    EXPECT_EQ(2, column.front()->genotype);
    EXPECT_TRUE(std::isfinite(column.front()->posterior));
}

}  // namespace
}  // namespace Duskmar
