// Contig::Process with its two analyses, Contig::FindSnpsWindowed (the
// default) and Contig::FindSnps with Contig::AddManualSites ("-lomem" off),
// on small projects with planted heterozygous and homozygous sites.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/detect/contig_project.h"
#include "analysis/model/contig.h"
#include "support/captured_output.h"

namespace Duskmar {
namespace {

using Testing::ContigProject;
using Testing::PlantedRead;

// The values go to the analysis as its low-memory switch, so true selects the windowed sweep.
const bool kWindowed = true;
const bool kInMemory = false;

// 80 bases without repeats long enough to count as microsatellites.
const std::string kConsensus =
    "ACGTTGCAAGCTTAGCCATGGATCCTAGGCTAACGTGCATCGATTCGAGCTAGTCCAGTTACGGATCAGCTTGACCATGA";

// A consensus of the given length from a fixed pseudo-random walk.
std::string RandomConsensus(int length)
{
    // The seed is fixed and unsigned arithmetic wraps around, so the same length gives the same
    // text on each run and the planted sites stay where they are.
    static const char letters[] = "ACGT";
    std::string text;
    unsigned state = 12345u;
    while (static_cast<int>(text.size()) < length) {
        state = state * 1103515245u + 12345u;
        // The letter comes from the upper bits because the lowest bits of such a generator repeat
        // after a few steps.
        const char c = letters[(state >> 16) % 4];
        // No base three times in a row: keeps the text free of repeats.
        const size_t n = text.size();
        // The state has already moved on, so the retry draws a new letter instead of looping on
        // the rejected one.
        if (n >= 2 && text[n - 1] == c && text[n - 2] == c)
            continue;
        text += c;
    }
    return text;
}

int Count(const std::string& text, const std::string& what)
{
    int count = 0;
    // The search resumes one character after each match, so overlapping matches count too: "AA"
    // occurs twice in "AAA".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

std::string Name(const Contig& contig, const GenotypeCall& call)
{
    // Calls hold an index into the contig's name list rather than a read, so a name can be looked
    // up after the windowed sweep has released the read's data.
    return contig.readNames[static_cast<size_t>(call.readIndex)];
}

// Everything the analyses record per site, one line per site.
std::string Dump(const Contig& contig)
{
    // The stream prints scores with six significant digits, so two analyses compare as equal when
    // they differ only beyond that.
    std::ostringstream out;
    for (const auto& entry : contig.snpSites) {
        const SnpSite& s = entry.second;
        out << s.position << " cons " << s.consensusPosition << " ref " << s.referencePosition
            << " score " << s.score << " " << s.allele1 << s.allele2 << (s.reported ? " R" : "")
            << (s.columnTag ? " T" : "") << (s.columnIndelTag ? " I" : "") << " :";
        for (const GenotypeCall& c : s.calls)
            out << " " << Name(contig, c) << "@" << c.readPosition << "=" << c.base1 << c.base2
                << "/" << c.scorePercent << (c.complemented ? "c" : "") << "p" << c.peakPosition;
        out << "\n";
    }
    return out.str();
}

std::vector<int> ReportedPositions(const Contig& contig)
{
    std::vector<int> positions;
    for (const auto& entry : contig.snpSites)
        if (entry.second.reported)
            positions.push_back(entry.first);
    return positions;
}

// The genotype bases of every call at a site, by read name.
std::map<std::string, std::string> Genotypes(const Contig& contig, int position)
{
    // Calls are keyed by read name: two calls with the same name would leave only the later one.
    std::map<std::string, std::string> genotypes;
    const auto found = contig.snpSites.find(position);
    // A position without a site gives an empty map, which then fails the comparison with the
    // expected calls instead of reading past the end.
    if (found == contig.snpSites.end())
        return genotypes;
    for (const GenotypeCall& c : found->second.calls)
        genotypes[Name(contig, c)] = std::string(1, c.base1) + c.base2;
    return genotypes;
}

// Four samples of two reads each (forward, reverse), grouped by the first
// two characters of the read name: s1 heterozygous A/G at 20 (consensus G),
// s2 homozygous G at 40 (consensus C), s3 and s4 clean.
void PlantFourSamples(ContigProject& project)
{
    // s1f and s1r share their first two characters and so count as one sample, seen on both
    // strands.
    project.options.sourceIdLength = 2;
    project.options.sourceIdStart = 0;
    // The second argument lists the homozygous variants and the third the heterozygous ones, each
    // as a position and a base.
    project.AddSample("s1", {}, {{20, 'A'}});
    project.AddSample("s2", {{40, 'G'}}, {});
    project.AddSample("s3");
    project.AddSample("s4");
}

class BothModes : public ::testing::TestWithParam<bool> { };

INSTANTIATE_TEST_SUITE_P(Modes, BothModes, ::testing::Values(kWindowed, kInMemory),
    [](const ::testing::TestParamInfo<bool>& info) {
        // The suffix replaces the running number in the test name, so a failure shows which
        // analysis it belongs to.
        return std::string(info.param ? "Windowed" : "InMemory");
    });

TEST_P(BothModes, FindsThePlantedSitesWithTheirGenotypes)
{
    ContigProject project(kConsensus);
    PlantFourSamples(project);
    auto contig = project.Analyse(GetParam());

    // This has to hold before the lookups below, which use the result of find without testing it
    // for the end.
    ASSERT_EQ(ReportedPositions(*contig), (std::vector<int>{20, 40}));
    EXPECT_EQ(contig->snpSites.size(), 2u);

    const SnpSite& het = contig->snpSites.find(20)->second;
    EXPECT_EQ(het.allele1, 'A');
    EXPECT_EQ(het.allele2, 'G');
    // The map is keyed from 0, the recorded consensus position counts from 1: key 20 is position
    // 21. Without a reference read the reference position stays 0.
    EXPECT_EQ(het.consensusPosition, 21);
    EXPECT_EQ(het.referencePosition, 0);
    EXPECT_GT(het.score, 0.9f);
    EXPECT_FALSE(het.columnTag);
    // Samples without the variant are called as well, with the consensus base twice, so a site
    // lists all eight reads.
    const std::map<std::string, std::string> hetCalls = {{"s1f", "AG"}, {"s1r", "AG"},
        {"s2f", "GG"}, {"s2r", "GG"}, {"s3f", "GG"}, {"s3r", "GG"}, {"s4f", "GG"}, {"s4r", "GG"}};
    EXPECT_EQ(Genotypes(*contig, 20), hetCalls);

    const SnpSite& hom = contig->snpSites.find(40)->second;
    EXPECT_EQ(hom.allele1, 'C');
    EXPECT_EQ(hom.allele2, 'G');
    EXPECT_GT(hom.score, 0.9f);
    const std::map<std::string, std::string> homCalls = {{"s1f", "CC"}, {"s1r", "CC"},
        {"s2f", "GG"}, {"s2r", "GG"}, {"s3f", "CC"}, {"s3r", "CC"}, {"s4f", "CC"}, {"s4r", "CC"}};
    EXPECT_EQ(Genotypes(*contig, 40), homCalls);

    // Calls are in name order, positions in each read's own orientation.
    ASSERT_EQ(het.calls.size(), 8u);
    EXPECT_EQ(Name(*contig, het.calls[0]), "s1f");
    EXPECT_EQ(het.calls[0].readPosition, 21);
    EXPECT_FALSE(het.calls[0].complemented);
    // Peaks lie 12 apart and start at 10, so the base with index 20 has its peak at 250.
    EXPECT_EQ(het.calls[0].peakPosition, 10 + 12 * 20);
    EXPECT_EQ(Name(*contig, het.calls[1]), "s1r");
    // A reverse read counts from its other end: consensus position 21 of 80 is its base 60. That
    // base has index 59 in the read's own direction, so its peak is at 10 + 12 * 59 = 718.
    EXPECT_EQ(het.calls[1].readPosition, 80 + 1 - 21);
    EXPECT_TRUE(het.calls[1].complemented);
    EXPECT_EQ(het.calls[1].peakPosition, 10 + 12 * (80 - 21));
    EXPECT_EQ(het.calls[0].scorePercent, 99);

    // Coverage counts samples, not reads.
    EXPECT_EQ(contig->coverage[0], 4);
    // Eight reads cover this position, but the two reads of a sample count once.
    EXPECT_EQ(contig->coverage[20], 4);
    EXPECT_EQ(contig->coverage[79], 4);
}

TEST(ContigAnalysisTest, BothModesRecordTheSameSites)
{
    ContigProject project(kConsensus);
    PlantFourSamples(project);
    // The contig returned here lives until the end of the statement, so its content is kept as
    // text for the comparison.
    const std::string windowed = Dump(*project.Analyse(kWindowed));
    const std::string inMemory = Dump(*project.Analyse(kInMemory));
    EXPECT_EQ(windowed, inMemory);
}

TEST(ContigAnalysisTest, WithoutGroupingEveryReadIsASample)
{
    ContigProject project(kConsensus);
    project.AddSample("s1", {}, {{20, 'A'}});
    project.AddSample("s2", {{40, 'G'}}, {});
    project.AddSample("s3");
    for (bool windowed : {kWindowed, kInMemory}) {
        auto contig = project.Analyse(windowed);
        // The grouping options keep their defaults here, so the forward and reverse reads of a
        // sample count separately: 3 * 2 = 6.
        EXPECT_EQ(contig->coverage[20], 6);
        ASSERT_EQ(contig->snpSites.count(40), 1u);
        EXPECT_EQ(contig->snpSites.find(40)->second.calls.size(), 6u);
    }
}

TEST(ContigAnalysisTest, ProcessAnnouncesTheContigAndSortsTheReadsByName)
{
    ContigProject project(kConsensus);
    project.AddRead("r9", 0, 80, false);
    // Names sort as text, not by number: r10 comes before r9 because '1' is less than '9'.
    project.AddRead("r10", 0, 80, true);
    project.AddRead("b", 0, 80, false);
    for (bool windowed : {kWindowed, kInMemory}) {
        auto contig = project.Analyse(windowed);
        // Searching backwards from index 0 can match only at the very start, so this tests that
        // the log begins with the line. It also relies on the log starting afresh for each
        // analysis.
        EXPECT_EQ(project.log.rfind("Processing the contig c1\n", 0), 0u) << project.log;
        std::vector<std::string> names;
        for (const Sequence* read : *contig)
            names.push_back(read->name);
        EXPECT_EQ(names, (std::vector<std::string>{"b", "r10", "r9"}));
        if (windowed) {
            EXPECT_NE(project.log.find("\n\nNot updating the PHD files.\n"), std::string::npos);
            EXPECT_EQ(project.log.find("Searching for SNPs"), std::string::npos);
        } else {
            EXPECT_NE(project.log.find("Searching for SNPs\n"), std::string::npos);
            EXPECT_EQ(project.log.find("PHD files"), std::string::npos);
        }
    }
}

TEST(ContigAnalysisTest, WindowedModeKeepsOneQualityRecordPerReadInNameOrder)
{
    ContigProject project(kConsensus);
    project.AddRead("s2", 10, 60, true);
    project.AddRead("s1", 0, 80, false);
    // The names run against the order of adding and of the starts, so the records can come out as
    // s0, s1, s2 only by sorting on the name.
    PlantedRead& missing = project.AddRead("s0", 5, 50, false);
    missing.withPhd = false;

    auto windowed = project.Analyse(kWindowed);
    ASSERT_EQ(windowed->readQualities.size(), 3u);
    std::vector<std::string> names;
    for (const ReadQualityRecord& r : windowed->readQualities)
        names.push_back(windowed->readNames[static_cast<size_t>(r.readIndex)]);
    EXPECT_EQ(names, (std::vector<std::string>{"s0", "s1", "s2"}));
    // The read without a PHD file is unusable but still listed.
    EXPECT_EQ(windowed->readQualities[0].qualityEnd, 0);
    // The quality range counts from 1 and includes its end, so a fully usable read of 80 bases has
    // 1 to 80, while an end of 0 marks a read with no usable range.
    EXPECT_EQ(windowed->readQualities[1].qualityStart, 1);
    EXPECT_EQ(windowed->readQualities[1].qualityEnd, 80);
    EXPECT_EQ(windowed->readQualities[1].meanQuality, 40);
    EXPECT_EQ(windowed->readQualities[2].meanQuality, 40);

    auto inMemory = project.Analyse(kInMemory);
    EXPECT_TRUE(inMemory->readQualities.empty());
}

TEST(ContigAnalysisTest, AnUnusableReadChangesNothing)
{
    ContigProject with(kConsensus);
    PlantFourSamples(with);
    PlantedRead& broken = with.AddRead("s5f", 0, 80, false);
    // The variant at 60 would add a site if the read were used, so equal dumps show that it was
    // left out and did not merely agree with the consensus.
    broken.heterozygous = {{60, 'T'}};
    broken.withPhd = false;
    ContigProject without(kConsensus);
    PlantFourSamples(without);
    for (bool windowed : {kWindowed, kInMemory}) {
        auto a = with.Analyse(windowed);
        auto b = without.Analyse(windowed);
        EXPECT_EQ(Dump(*a), Dump(*b));
        EXPECT_FALSE(a->FindSequence(String("s5f"))->valid);
    }
}

// Layouts of many reads: the batches of 50 reads against the number of
// reads that overlap the sweep at one time.
struct Layout {
    // The name becomes part of the test name, so it may hold only letters, digits and underscores
    // and must be unique among the layouts.
    const char* name;
    int reads;
    int length;  // of each read
    // A step of 0 puts all reads at the same start.
    int step;  // between the starts of consecutive reads
    int consensus;
    // A negative start lets reads begin left of the consensus.
    int first;  // start of the first read
};

class ManyReads : public ::testing::TestWithParam<Layout> { };

// Overlap is roughly length divided by step. The first layout has about 30 reads over a position,
// fewer than a batch of 50; the third has about 90, and the second stacks all 130, so later
// batches must load before the sweep can move.
INSTANTIATE_TEST_SUITE_P(Layouts, ManyReads,
    ::testing::Values(Layout{"BatchWiderThanWindow", 180, 60, 2, 420, 0},
        Layout{"WindowWiderThanBatch", 130, 100, 0, 100, 0},
        Layout{"ManyOverlapping", 150, 90, 1, 240, 0},
        Layout{"StartingLeftOfTheConsensus", 120, 100, 1, 200, -60},
        // Long enough for the windowed analysis to drop the positions
        // behind its stages more than once.
        Layout{"LongerThanTheDroppedPositions", 700, 150, 15, 10650, 0}),
    [](const ::testing::TestParamInfo<Layout>& info) { return std::string(info.param.name); });

// Every seventh read heterozygous, every eleventh homozygous variant, at
// positions that each read covers.
ContigProject& PlantLayout(ContigProject& project, const Layout& layout)
{
    const std::string& consensus = project.consensus;
    for (int i = 0; i < layout.reads; ++i) {
        char name[16];
        // The zero padding makes name order equal to start order: r002 sorts before r010, where r2
        // would sort after r10. It holds up to 1000 reads.
        std::snprintf(name, sizeof name, "r%03d", i);
        // Keeps a read from running past the end of the consensus. In the first layout the last
        // read starts at 179 * 2 = 358, within the limit of 420 - 60 = 360.
        const int start =
            std::min(layout.first + i * layout.step, layout.consensus - layout.length);
        PlantedRead& read = project.AddRead(name, start, layout.length, i % 2 == 1);
        // The offset into the read is 15 to 43, inside even the shortest read of 60 bases. Read 3
        // of the first layout starts at 6 and gets its variant at 6 + 15 + 21 = 42.
        const int p = start + 15 + (i % 5) * 7;
        // A read that starts far to the left may have its variant before the consensus, where
        // there is no base to differ from. Such a read is kept without a variant; with a start of
        // -60 the first one would fall at -45.
        if (p < 0)
            continue;
        const char c = consensus[static_cast<size_t>(p)];
        // The planted base must differ from the consensus, or there would be no variant: C where
        // the consensus has an A, and A elsewhere.
        const char other = c == 'A' ? 'C' : 'A';
        // A read that meets both conditions, such as number 38, gets the heterozygous variant
        // only.
        if (i % 7 == 3)
            read.heterozygous[p] = other;
        else if (i % 11 == 5)
            read.homozygous[p] = other;
    }
    return project;
}

TEST_P(ManyReads, WindowedAndInMemoryAgree)
{
    const Layout layout = GetParam();
    ContigProject project(RandomConsensus(layout.consensus));
    PlantLayout(project, layout);
    auto windowed = project.Analyse(kWindowed);
    auto inMemory = project.Analyse(kInMemory);
    // Two empty results would also agree, so the comparison below means something only when sites
    // were found.
    EXPECT_FALSE(windowed->snpSites.empty());
    EXPECT_EQ(Dump(*windowed), Dump(*inMemory));
    EXPECT_EQ(windowed->coverage, inMemory->coverage);
    // Each analysis rebuilds the consensus from the reads, so the bases have to agree as well as
    // the sites.
    EXPECT_EQ(windowed->consensus.bases, inMemory->consensus.bases);
    // Every read was loaded once and has given its per-base data back:
    // without indel detection nothing comes back to a released read.
    EXPECT_EQ(windowed->readQualities.size(), static_cast<size_t>(layout.reads));
    for (const Sequence* read : *windowed) {
        // An upper bound of 0 is what an emptied array reports, so these checks fail if a read
        // keeps its base data after release.
        EXPECT_EQ(read->state.UpperBound(), 0) << read->name;
        EXPECT_EQ(read->base1.UpperBound(), 0) << read->name;
        EXPECT_TRUE(read->alignMap.empty()) << read->name;
    }
}

TEST(ContigAnalysisTest, ReadsAreReleasedOnceTheSweepHasPassedThem)
{
    const Layout layout{"", 180, 60, 2, 420, 0};
    ContigProject project(RandomConsensus(layout.consensus));
    PlantLayout(project, layout);
    // The lines on batches and releases checked below appear in the log at this verbosity.
    project.options.verbosity = 3;
    project.Analyse(kWindowed);
    const std::string& log = project.log;
    // 50 reads first, then refills: the first read goes before the last
    // batch is loaded, and each read is released once.
    const size_t firstRelease = log.find("Releasing sequence r000\n");
    ASSERT_NE(firstRelease, std::string::npos);
    // The last such line belongs to the last batch, so a release before it shows that memory is
    // given back during the sweep and not at its end.
    EXPECT_LT(firstRelease, log.rfind("Building consensus for sites "));
    EXPECT_EQ(Count(log, "Releasing sequence "), 180);
    EXPECT_EQ(Count(log, "Releasing sequence r179\n"), 1);
    // The first batch holds r000 to r049. The next read starts at 50 * 2 = 100, and the first
    // range ends there because later positions may still gain reads. Equal search results mean
    // that this line is the first of its kind.
    EXPECT_EQ(log.find("Building consensus for sites 0 - 100\n"), log.find("Building consensus"));
    EXPECT_NE(log.find("Phase4: posn 0 "), std::string::npos);
}

TEST(ContigAnalysisTest, ReadsThatAllStartAtZeroAreProcessedOnceAllAreLoaded)
{
    const Layout layout{"", 120, 100, 0, 100, 0};
    ContigProject project(RandomConsensus(layout.consensus));
    PlantLayout(project, layout);
    project.options.verbosity = 3;
    project.Analyse(kWindowed);
    const std::string& log = project.log;
    // The 120 reads come in batches of 50, 50 and 20. After the first two the next read still
    // starts at 0, so the range stays empty; only the third batch opens it up to 100.
    EXPECT_EQ(Count(log, "Building consensus for sites 0 - 0\n"), 2);
    EXPECT_EQ(Count(log, "Building consensus for sites 0 - 100\n"), 1);
    EXPECT_EQ(Count(log, "Processing sites 0 - 0\n"), 2);
    EXPECT_EQ(Count(log, "Processing sites 0 - 100\n"), 1);
    // Scoring must not begin while reads that cover position 0 are still to be loaded.
    EXPECT_LT(log.rfind("Building consensus for sites 0 - 0\n"), log.find("Phase4: posn 0 "));
}

TEST(ContigAnalysisTest, ReadsStartingLeftOfTheConsensus)
{
    ContigProject project(kConsensus);
    // With one letter as the sample name, pa and pb are the two strands of sample p; the other
    // reads are samples of their own.
    project.options.sourceIdLength = 1;
    // AF starts 1, 0 and -6: aligned starts 0, -1 and -7. Sample p is
    // heterozygous at 5 on both strands.
    project.AddRead("pa", -7, 60, false).heterozygous[5] = 'T';
    // The read covers -1 to 79, so 5 is its seventh base: positions are given on the consensus,
    // not within the read.
    project.AddRead("pb", -1, 81, true).heterozygous[5] = 'T';
    project.AddRead("qc", 0, 80, false);
    project.AddRead("rd", -30, 110, true);
    project.AddRead("se", -25, 20, false);  // wholly left of the consensus
    project.AddRead("tf", 20, 60, true);
    auto windowed = project.Analyse(kWindowed);
    auto inMemory = project.Analyse(kInMemory);
    EXPECT_EQ(Dump(*windowed), Dump(*inMemory));
    EXPECT_EQ(windowed->coverage, inMemory->coverage);
    EXPECT_EQ(ReportedPositions(*windowed), std::vector<int>{5});
    EXPECT_EQ(Genotypes(*windowed, 5)["pa"], "GT");
    EXPECT_EQ(Genotypes(*windowed, 5)["rd"], "GG");
    // Position 0 is covered by p, q and r: se ends at -6 and tf begins at 20.
    EXPECT_EQ(windowed->coverage[0], 3);
    // At the last position pa has already ended at 52, but pb still covers it, so p counts along
    // with q, r and t.
    EXPECT_EQ(windowed->coverage[79], 4);
    // The read that lies wholly left of the consensus still gets a quality record.
    EXPECT_EQ(windowed->readQualities.size(), 6u);
    for (const Sequence* read : *windowed)
        EXPECT_EQ(read->state.UpperBound(), 0) << read->name;
}

TEST(ContigAnalysisTest, APositionWithoutReadsBecomesNAndIsNotScored)
{
    ContigProject project(kConsensus);
    project.AddRead("a", 0, 30, false);
    // The first read ends at 29 and this one starts at 50, which leaves the 20 positions from 30
    // to 49 uncovered.
    project.AddRead("b", 50, 30, true);
    for (bool windowed : {kWindowed, kInMemory}) {
        project.options.scoreLimit = 0.0f;
        auto contig = project.Analyse(windowed);
        const std::string bases = contig->consensus.GetBaseText();
        EXPECT_EQ(bases.substr(0, 30), kConsensus.substr(0, 30));
        EXPECT_EQ(bases.substr(30, 20), std::string(20, 'N'));
        EXPECT_EQ(bases.substr(50), kConsensus.substr(50));
        EXPECT_EQ(contig->coverage[29], 1);
        EXPECT_EQ(contig->coverage[30], 0);
        EXPECT_EQ(contig->coverage[49], 0);
        // With "-score" 0 every scored position is a reported site.
        EXPECT_EQ(contig->snpSites.size(), 60u);
        EXPECT_EQ(contig->snpSites.count(35), 0u);
        ASSERT_EQ(contig->snpSites.count(10), 1u);
        EXPECT_TRUE(contig->snpSites.find(10)->second.reported);
    }
}

// Reference mode: the reference read follows the consensus but has a pad
// at 30 (where s1 is heterozygous) and an A at 50 (consensus T).
ContigProject& PlantReference(ContigProject& project)
{
    // The grouping is needed for the coverage of 3 expected from six reads.
    project.options.sourceIdLength = 2;
    project.AddSample("s1", {}, {{30, 'C'}, {20, 'A'}});
    project.AddSample("s2");
    project.AddSample("s3");
    std::string reference = kConsensus;
    // The pad sits where s1 is heterozygous, so a missing site at 30 comes from the pad and not
    // from a lack of evidence.
    reference[30] = '*';
    reference[50] = 'A';
    project.SetReference(reference, 0);
    // The tag at the same position separates the analyses: one records a site for it and the other
    // does not.
    project.AddTag("column", 30);
    return project;
}

TEST_P(BothModes, ReferenceModeSkipsTheReferencePadsAndNumbersByTheReference)
{
    ContigProject project(kConsensus);
    PlantReference(project);
    project.options.refMode = 1;
    auto contig = project.Analyse(GetParam());
    // The position numbers and the pad test go by the active sequence, which has to be the
    // reference in this mode.
    EXPECT_EQ(contig->activeSequence, &contig->reference);
    ASSERT_EQ(ReportedPositions(*contig), std::vector<int>{20});
    // The only pad lies further right, so here the reference and consensus numbers still agree.
    EXPECT_EQ(contig->snpSites.find(20)->second.referencePosition, 21);
    EXPECT_EQ(contig->snpSites.find(20)->second.consensusPosition, 21);
    // A pad position counts no samples although the reads of all three cover it; the next position
    // counts them again.
    EXPECT_EQ(contig->coverage[30], 0);
    EXPECT_EQ(contig->coverage[31], 3);
    const auto tagged = contig->snpSites.find(30);
    if (GetParam() == kWindowed) {
        // Nothing at all is scored or recorded at a reference pad.
        EXPECT_EQ(tagged, contig->snpSites.end());
    } else {
        // The column tag is filled in after the scan, without the pad test.
        ASSERT_NE(tagged, contig->snpSites.end());
        EXPECT_FALSE(tagged->second.reported);
        EXPECT_TRUE(tagged->second.columnTag);
        EXPECT_EQ(tagged->second.referencePosition, 0);
    }
}

TEST_P(BothModes, RefcompReportsAReferenceDifferenceAsHomozygous)
{
    ContigProject project(kConsensus);
    PlantReference(project);
    project.options.refMode = 2;
    auto contig = project.Analyse(GetParam());
    // Position 30 stays unreported in this mode too, because the pad is still there.
    ASSERT_EQ(ReportedPositions(*contig), (std::vector<int>{20, 50}));
    const SnpSite& site = contig->snpSites.find(50)->second;
    // Both alleles are the base of the reads. They agree with each other and differ only from the
    // A of the reference, so this is a site only when compared with the reference.
    EXPECT_EQ(site.allele1, 'T');
    EXPECT_EQ(site.allele2, 'T');
    EXPECT_GT(site.score, 0.9f);
    // Key 50 is the 51st column, and the pad at 30 has no number of its own, so 51 - 1 = 50.
    EXPECT_EQ(site.referencePosition, 50);
    const std::map<std::string, std::string> calls = {
        {"s1f", "TT"}, {"s1r", "TT"}, {"s2f", "TT"}, {"s2r", "TT"}, {"s3f", "TT"}, {"s3r", "TT"}};
    EXPECT_EQ(Genotypes(*contig, 50), calls);
}

TEST(ContigAnalysisTest, WithoutAReferenceReadReferenceModeIsOff)
{
    ContigProject project(kConsensus);
    PlantFourSamples(project);
    project.options.refMode = 2;
    for (bool windowed : {kWindowed, kInMemory}) {
        auto contig = project.Analyse(windowed);
        // The setting alone is not enough: without a reference read the consensus stays active,
        // and the same sites are found as with the mode off.
        EXPECT_EQ(contig->activeSequence, &contig->consensus);
        EXPECT_EQ(ReportedPositions(*contig), (std::vector<int>{20, 40}));
    }
}

// A dinucleotide microsatellite at 20..47 with s1 heterozygous inside it.
ContigProject& PlantMicrosatellite(ContigProject& project)
{
    std::string consensus = kConsensus;
    // Even positions get A and odd ones C, which makes 14 units of AC. Position 30 is therefore an
    // A, and the planted G gives the genotype AG.
    for (int p = 20; p < 48; ++p)
        consensus[static_cast<size_t>(p)] = p % 2 == 0 ? 'A' : 'C';
    project.consensus = consensus;
    project.options.sourceIdLength = 2;
    project.AddSample("s1", {}, {{30, 'G'}});
    project.AddSample("s2");
    project.AddSample("s3");
    return project;
}

TEST_P(BothModes, MicrosatelliteModeXCapsTheScoreAtTheThreshold)
{
    ContigProject project(kConsensus);
    PlantMicrosatellite(project);
    // Inside the repeat the site scores about 0.45.
    project.options.scoreLimit = 40.0f;
    // Mode 1 finds the repeat but leaves the score inside it alone; it is the baseline for the
    // capped run below.
    project.options.microsatelliteMode = 1;
    auto uncapped = project.Analyse(GetParam());
    // Checked before the first entry is used, since begin of an empty collection must not be read.
    ASSERT_EQ(uncapped->microsatellites.size(), 1u);
    EXPECT_EQ(uncapped->microsatellites.begin()->second.period, 2);
    ASSERT_EQ(ReportedPositions(*uncapped), std::vector<int>{30});
    EXPECT_GT(uncapped->snpSites.find(30)->second.score, 0.4f);

    project.options.microsatelliteMode = 2;
    auto capped = project.Analyse(GetParam());
    ASSERT_EQ(ReportedPositions(*capped), std::vector<int>{30});
    // The limit of 40 percent becomes 0.4, and the score is exactly that. The site is still
    // reported, so a score equal to the threshold passes.
    EXPECT_EQ(capped->snpSites.find(30)->second.score, 0.4f);
    EXPECT_EQ(Genotypes(*capped, 30)["s1f"], "AG");
}

TEST(ContigAnalysisTest, OnlyTheWindowedModeEmptiesTheMicrosatellitesFirst)
{
    ContigProject project(kConsensus);
    PlantMicrosatellite(project);
    project.options.microsatelliteMode = 1;
    for (bool windowed : {kWindowed, kInMemory}) {
        // Building and running are separate steps here so that a repeat can be put into the contig
        // before the analysis starts.
        auto contig = project.Build();
        contig->microsatellites.Add(RepeatSite(2, 5, 1));
        project.Run(*contig, windowed);
        // Both modes find the planted repeat. The windowed one drops the added entry first and
        // ends with 1; the other keeps it and ends with 2.
        EXPECT_EQ(contig->microsatellites.size(), windowed ? 1u : 2u);
    }
}

TEST_P(BothModes, ColumnTagsGetSitesWithEveryReadsCall)
{
    ContigProject project(kConsensus);
    PlantFourSamples(project);
    project.AddTag("column", 10);
    project.AddTag("column", 20);
    project.AddTag("columnIndel", 60);
    auto contig = project.Analyse(GetParam());
    // The columnIndel tag is kept in a collection of its own and does not count here.
    ASSERT_EQ(contig->columnTags.size(), 2u);

    // A tag at a clean position: an unreported site with all calls.
    const auto clean = contig->snpSites.find(10);
    ASSERT_NE(clean, contig->snpSites.end());
    EXPECT_FALSE(clean->second.reported);
    EXPECT_TRUE(clean->second.columnTag);
    EXPECT_FALSE(clean->second.columnIndelTag);
    // At a position without a variant both alleles are the consensus base.
    EXPECT_EQ(clean->second.allele1, 'C');
    EXPECT_EQ(clean->second.allele2, 'C');
    EXPECT_EQ(clean->second.calls.size(), 8u);
    EXPECT_LT(clean->second.score, 0.7f);

    // A tag at a reported site only flags it.
    ASSERT_EQ(contig->snpSites.count(20), 1u);
    ASSERT_EQ(contig->snpSites.count(40), 1u);
    EXPECT_TRUE(contig->snpSites.find(20)->second.reported);
    EXPECT_TRUE(contig->snpSites.find(20)->second.columnTag);
    EXPECT_FALSE(contig->snpSites.find(40)->second.columnTag);

    const auto indel = contig->snpSites.find(60);
    if (GetParam() == kWindowed) {
        ASSERT_NE(indel, contig->snpSites.end());
        EXPECT_FALSE(indel->second.reported);
        EXPECT_FALSE(indel->second.columnTag);
        EXPECT_TRUE(indel->second.columnIndelTag);
        ASSERT_NE(indel->second.columnIndelSite, nullptr);
        // The site points into the contig's own tag collection rather than at a copy, so the
        // pointer is good only as long as the contig and that entry exist.
        EXPECT_EQ(indel->second.columnIndelSite, &contig->columnIndelTags.begin()->second);
        EXPECT_EQ(indel->second.calls.size(), 8u);
    } else {
        // The in-memory analysis makes sites for column tags but not for columnIndel tags.
        EXPECT_EQ(indel, contig->snpSites.end());
    }
    // The windowed analysis has sites at 10, 20, 40 and 60, the other one lacks 60.
    EXPECT_EQ(contig->snpSites.size(), GetParam() == kWindowed ? 4u : 3u);
}

TEST(ContigAnalysisTest, ColumnTagSitesAgreeBetweenTheModes)
{
    ContigProject project(kConsensus);
    PlantFourSamples(project);
    // Only column tags are used, because the two analyses treat columnIndel tags differently. The
    // positions carry no variant, so the tags alone create these sites.
    project.AddTag("column", 10);
    project.AddTag("column", 77);
    EXPECT_EQ(Dump(*project.Analyse(kWindowed)), Dump(*project.Analyse(kInMemory)));
}

TEST_P(BothModes, TheIndelSettingsReachTheContig)
{
    ContigProject project(kConsensus);
    PlantFourSamples(project);
    project.options.indelScoreLimit = 55.0f;
    project.options.maxIndelLength = 7;
    project.options.indelDetection = true;
    auto contig = project.Analyse(GetParam());
    // The limit reaches the contig in percent, without being divided by 100.
    EXPECT_EQ(contig->indelScoreLimit, 55.0f);
    EXPECT_EQ(contig->maxIndelLength, 7);
    EXPECT_EQ(contig->sourceIdLength, 2);
    EXPECT_NE(
        project.log.find("Searching for indel sites with insertion/deletion lengths up to 7/7\n"),
        std::string::npos);
    // The SNP sites do not depend on the indel search.
    EXPECT_EQ(ReportedPositions(*contig), (std::vector<int>{20, 40}));
}

// The PHD updates of one run: which files were rewritten and how often.
struct UpdateCase {
    const char* name;
    bool windowed;
    bool update;
    bool indel;
    // True only where the analysis is windowed and updating is on; the indel search affects when a
    // file is written, not whether.
    bool expectUpdates;
};

class PhdUpdates : public ::testing::TestWithParam<UpdateCase> { };

INSTANTIATE_TEST_SUITE_P(Cases, PhdUpdates,
    ::testing::Values(UpdateCase{"WindowedOnRelease", true, true, false, true},
        UpdateCase{"WindowedAfterIndels", true, true, true, true},
        UpdateCase{"WindowedOff", true, false, false, false},
        UpdateCase{"WindowedOffWithIndels", true, false, true, false},
        UpdateCase{"InMemory", false, true, false, false},
        UpdateCase{"InMemoryWithIndels", false, true, true, false}),
    [](const ::testing::TestParamInfo<UpdateCase>& info) { return std::string(info.param.name); });

TEST_P(PhdUpdates, EveryLoadedReadIsUpdatedExactlyOnce)
{
    const UpdateCase c = GetParam();
    ContigProject project(kConsensus);
    PlantFourSamples(project);
    // With the eight planted reads this makes exactly 50, one full batch, and u9 sorts behind them
    // as the 51st.
    for (int i = 0; i < 42; ++i)
        project.AddRead("t" + std::to_string(i), 0, 80, i % 2 == 1);
    // Starts beyond the end of the consensus, just after the first batch of
    // 50 reads: the sweep is over before it would be loaded.
    project.AddRead("u9", 110, 40, false);
    project.options.update = c.update;
    project.options.indelDetection = c.indel;
    project.options.verbosity = 3;
    project.context.verbosity = 2;
    auto contig = project.Analyse(c.windowed);

    const std::string& log = project.log;
    for (const char* name : {"s1f", "s1r", "s2f", "s2r", "s3f", "s3r", "s4f", "s4r"}) {
        const std::string line = "    Updating the file " + project.PhdPath(name) + "\n";
        EXPECT_EQ(Count(log, line), c.expectUpdates ? 1 : 0) << name;
        const std::string phd = Testing::ReadFile(project.PhdPath(name));
        // A read gets one tag for each of the two sites, also where it matches the consensus: s1f
        // is heterozygous AG at 20 and homozygous CC at 40.
        EXPECT_EQ(Count(phd, "BEGIN_TAG"), c.expectUpdates ? 2 : 0) << name << "\n" << phd;
    }
    if (c.expectUpdates) {
        const std::string phd = Testing::ReadFile(project.PhdPath("s1f"));
        EXPECT_NE(phd.find("TYPE: heterozygoteAG\n"), std::string::npos) << phd;
        EXPECT_NE(phd.find("TYPE: homozygoteCC\n"), std::string::npos) << phd;
    }
    // All 50 loaded reads are written, the t reads included, though they carry no variant.
    EXPECT_EQ(Count(log, "Updating the file "), c.expectUpdates ? 50 : 0);
    if (c.windowed) {
        EXPECT_NE(log.find(c.update ? "\n\nUpdated the PHD files.\n"
                                    : "\n\nNot updating the PHD files.\n"),
            std::string::npos);
    }

    // The read that was never loaded is never released or updated.
    const Sequence* late = contig->FindSequence(String("u9"));
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(Count(log, "Releasing sequence "), c.windowed ? 50 : 0);
    EXPECT_EQ(Count(log, "Releasing sequence u9"), 0);
    EXPECT_EQ(
        Count(log, project.PhdPath("u9")), c.windowed ? 0 : 1);  // in memory: read, not written
    // A read is tied to its contig when it is loaded, so a null pointer shows that the windowed
    // sweep never reached u9.
    EXPECT_EQ(late->contig != nullptr, !c.windowed);
    EXPECT_EQ(Testing::ReadFile(project.PhdPath("u9")).find("BEGIN_TAG"), std::string::npos);
    if (c.windowed) {
        // There are 51 reads but 50 records, because a record is made on loading.
        EXPECT_EQ(contig->readQualities.size(), 50u);
    }
}

// The sites of a contig without their scores: what the analysis decides
// rather than how its models weigh the evidence.
std::string Decisions(const Contig& contig)
{
    // Leaving out the scores keeps the stored expectation valid when a model changes its numbers
    // but not its calls.
    std::ostringstream out;
    for (const auto& entry : contig.snpSites) {
        const SnpSite& s = entry.second;
        out << s.position << " " << s.consensusPosition << " " << s.allele1 << s.allele2
            << (s.reported ? " reported" : "") << (s.columnTag ? " column" : "") << "\n";
        for (const GenotypeCall& c : s.calls)
            out << "  " << Name(contig, c) << " " << c.readPosition << " " << c.base1 << c.base2
                << "\n";
    }
    out << "coverage";
    for (int c : contig.coverage)
        out << " " << c;
    out << "\n";
    return out.str();
}

// A hand-made project kept in the test data: three planted sites (s1
// heterozygous at 20, s2 homozygous at 40, s3 heterozygous at 55), a read
// that starts left of the consensus, a partial read and a column tag at 10.
TEST_P(BothModes, PlantedProjectFixture)
{
    const std::string root = std::string(TEST_DATA_DIR) + "/contig/";
    Options options;
    options.qualityLimit = 20;
    options.qualityWindow = 10;
    // The project lies in the test data, and an update would write tags into its PHD files and
    // change the input of later runs.
    options.update = false;
    options.sourceIdLength = 2;
    options.lowMemory = GetParam();
    RunContext context;
    context.options = &options;
    context.aceFilePath = root + "planted/edit_dir/project.ace";
    context.phdDir = String(root + "planted/phd_dir/");
    context.polyDir = String(root + "planted/poly_dir/");
    // The tag type has to be registered before the file is read for the column tag at 10 to become
    // a site.
    context.columnTagTypes.insert("column");
    StringTrue all;
    // The reader is given pointers to the options, the context and the filter, so these are
    // declared first and outlive it.
    AceFile ace(context.aceFilePath.c_str(), &options, &context, &all);
    Testing::CapturedOutput capturedErr(Testing::CapturedOutput::kStderr);
    auto index = ace.ReadContigIndex();
    std::unique_ptr<Contig> contig = ace.ReadContig(index->front());
    contig->Process(options);
    capturedErr.Finish();
    // The two analyses have separate expected files, so a difference between them is recorded
    // rather than hidden.
    const std::string expected = Testing::ReadFile(
        root + (GetParam() == kWindowed ? "planted#windowed.sites" : "planted#in_memory.sites"));
    EXPECT_EQ(Decisions(*contig), expected);
}

TEST(ContigAnalysisTest, AContigWithoutReads)
{
    ContigProject project(kConsensus);
    for (bool windowed : {kWindowed, kInMemory}) {
        auto contig = project.Analyse(windowed);
        EXPECT_TRUE(contig->snpSites.empty());
        // The coverage still has one entry for each consensus position, all of them 0, rather than
        // being empty.
        EXPECT_EQ(contig->coverage, std::vector<int>(80, 0));
        EXPECT_EQ(contig->consensus.GetBaseText(), std::string(80, 'N'));
    }
}

}  // namespace
}  // namespace Duskmar
