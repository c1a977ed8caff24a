// The staging of Contig::FindSnpsWindowed: how many reads each pass loads,
// which reads it processes and normalises, how far it scores and which
// reads it releases. Within these rules every stage reads only what the
// stage before has finished, so where a pass stops does not show in the
// sites, genotypes or coverage; it shows in the verbosity-3 lines of every
// pass, which these tests read back pass by pass. Each layout is also
// analysed in memory, on a consensus that the reads' bases revote and with
// strand corrections that are not 0, and must give the same results.
//
// In the layouts below rNNN is the read of index NNN in start order, named
// by ReadName.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/detect/contig_project.h"
#include "analysis/detect/indel_test_reads.h"
#include "analysis/model/contig.h"

namespace Duskmar {
namespace {

using Testing::ContigProject;
using Testing::PlantedRead;

// The consensus of every layout: no base equals one of the two before it,
// so the repeat finder leaves the planted sites alone.
std::string PlainConsensus(int length)
{
    return IndelTest::PlainConsensus(length, 2024u);
}

char Other(char base)
{
    return base == 'A' ? 'C' : 'A';
}

// Reads come in pairs, forward and reverse, of one sample: s000f, s000r,
// s001f, ...
std::string ReadName(int index)
{
    char name[16];
    std::snprintf(name, sizeof name, "s%03d%c", index / 2, index % 2 == 0 ? 'f' : 'r');
    return name;
}

const int kSampleNameLength = 4;

// Reads of `count` equal placements.
struct ReadGroup {
    int count;
    int start;
    int length;
    int startStep;  // between the starts of consecutive reads of the group
};

// The reads in the order of their starts, in pairs of one sample. Every
// read covering a position of `revoted` calls another base there than the
// ACE consensus; the reads of every third sample are heterozygous at the
// positions of `heterozygous` they cover.
void PlantReads(ContigProject& project, const std::vector<ReadGroup>& groups,
    const std::set<int>& revoted, const std::set<int>& heterozygous)
{
    int index = 0;
    for (const ReadGroup& group : groups) {
        for (int k = 0; k < group.count; ++k, ++index) {
            const int start = group.start + k * group.startStep;
            PlantedRead& read =
                project.AddRead(ReadName(index), start, group.length, index % 2 == 1);
            for (int p = start; p < start + group.length; ++p) {
                const char ace = project.consensus[static_cast<size_t>(p)];
                if (revoted.count(p))
                    read.homozygous[p] = Other(ace);
                else if (heterozygous.count(p) && index / 2 % 3 == 0)
                    read.heterozygous[p] = Other(ace);
            }
        }
    }
}

// What one pass of the sweep wrote at verbosity 3.
struct Pass {
    std::string voted;  // "from - to" of the consensus vote
    std::vector<std::string> searched;  // reads processed (searched for indels)
    std::string scored;  // "from - to" of the positions scored
    std::vector<std::string> released;
};

std::string After(const std::string& line, const std::string& head)
{
    return line.compare(0, head.size(), head) == 0 ? line.substr(head.size()) : std::string();
}

std::string FirstWord(const std::string& text)
{
    return text.substr(0, text.find(' '));
}

// The passes of a verbosity-3 log; the releases at the end of the contig
// count to the last pass.
std::vector<Pass> Passes(const std::string& log)
{
    const std::string voting = "Building consensus for sites ";
    const std::string searching = "DEBUG: Searching sequence ";
    const std::string scoring = "Processing sites ";
    const std::string releasing = "Releasing sequence ";
    std::vector<Pass> passes;
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, voting.size(), voting) == 0) {
            passes.push_back(Pass());
            passes.back().voted = After(line, voting);
            continue;
        }
        if (passes.empty())
            continue;
        Pass& pass = passes.back();
        if (!After(line, searching).empty())
            pass.searched.push_back(FirstWord(After(line, searching)));
        else if (!After(line, scoring).empty())
            pass.scored = After(line, scoring);
        else if (!After(line, releasing).empty())
            pass.released.push_back(After(line, releasing));
    }
    return passes;
}

std::vector<std::string> Names(int first, int last)
{
    std::vector<std::string> names;
    for (int i = first; i <= last; ++i)
        names.push_back(ReadName(i));
    return names;
}

// Everything the two analyses record per position: sites with their
// calls, coverage and the revoted consensus.
std::string Results(const Contig& contig)
{
    std::ostringstream out;
    for (const auto& entry : contig.snpSites) {
        const SnpSite& s = entry.second;
        out << s.position << " " << s.score << " " << s.allele1 << s.allele2
            << (s.reported ? " R" : "") << ":";
        for (const GenotypeCall& c : s.calls)
            out << " " << contig.readNames[static_cast<size_t>(c.readIndex)] << "=" << c.base1
                << c.base2 << "/" << c.scorePercent;
        out << "\n";
    }
    out << "coverage";
    for (int c : contig.coverage)
        out << " " << c;
    out << "\nconsensus " << contig.consensus.GetBaseText() << "\n";
    return out.str();
}

bool HasStrandCorrection(const Contig& contig)
{
    for (const std::vector<double>& means : contig.strandMean)
        for (double mean : means)
            if (mean != 0.0)
                return true;
    return false;
}

// Analyses the layout windowed at verbosity 3 (with the indel search, so
// that processing shows) and checks it against the in-memory analysis;
// returns the windowed passes.
std::vector<Pass> WindowedPasses(ContigProject& project)
{
    project.options.sourceIdLength = kSampleNameLength;
    project.options.sourceIdStart = 0;
    project.options.indelDetection = true;
    project.options.verbosity = 3;
    auto windowed = project.Analyse(true);
    const std::string log = project.log;
    auto inMemory = project.Analyse(false);
    const std::string results = Results(*windowed);
    EXPECT_EQ(results, Results(*inMemory));
    EXPECT_NE(results.find(" R:"), std::string::npos) << "no site was reported";
    EXPECT_NE(windowed->consensus.GetBaseText(), project.consensus)
        << "the reads do not revote the consensus";
    EXPECT_TRUE(HasStrandCorrection(*windowed));
    return Passes(log);
}

// A read is processed once its end lies more than 20 positions before the
// load frontier, and normalised once its end lies more than 20 positions
// before the strand means' frontier; the positions are scored up to the
// start of the first read not normalised. The first batch is r000..r049;
// r050 starts at 120, the load frontier.
//   r000..r045  0..29
//   r046        5..38   ends 39: normalised (means frontier 60 - 21)
//   r047       10..39   ends 40: waits for normalising (60 - 20)
//   r048       50..98   ends 99: processed (load frontier 120 - 21)
//   r049       60..99   ends 100: waits for processing (120 - 20)
// so the strand means reach r049's start, 60, and the positions r047's
// start, 10.
ContigProject& PlantMargins(ContigProject& project)
{
    PlantReads(project,
        {{46, 0, 30, 0}, {1, 5, 34, 0}, {1, 10, 30, 0}, {1, 50, 49, 0}, {1, 60, 40, 0},
            {6, 120, 60, 4}},
        {8, 33, 70, 130, 150}, {20, 75, 140, 160});
    return project;
}

TEST(WindowedStaging, AReadIsProcessedWhenItEndsMoreThan20BeforeTheLoadFrontier)
{
    ContigProject project(PlainConsensus(200));
    const std::vector<Pass> passes = WindowedPasses(PlantMargins(project));
    ASSERT_EQ(passes.size(), 2u);
    EXPECT_EQ(passes[0].voted, "0 - 120");
    EXPECT_EQ(passes[0].searched, Names(0, 48));
    EXPECT_EQ(passes[1].voted, "120 - 200");
    EXPECT_EQ(passes[1].searched, Names(49, 55));
}

TEST(WindowedStaging, PositionsAreScoredUpToTheFirstReadNotEnding20BeforeTheMeans)
{
    ContigProject project(PlainConsensus(200));
    const std::vector<Pass> passes = WindowedPasses(PlantMargins(project));
    ASSERT_EQ(passes.size(), 2u);
    EXPECT_EQ(passes[0].scored, "0 - 10");
    EXPECT_TRUE(passes[0].released.empty());
    EXPECT_EQ(passes[1].scored, "10 - 200");
    EXPECT_EQ(passes[1].released, Names(0, 55));
}

// A read is released once the scored positions have passed its end:
// after a pass that scored 0..39, r000 (0..38, ends 39) goes, r001 (0..39,
// ends 40) waits for the next pass although it covers no position left.
// An unusable read ahead of them (no PHD file) goes at once, wherever it
// ends, and holds back neither processing nor normalising.
//   unusable    0..199
//   r000        0..38
//   r001..r046  0..39
//   r047       40..99   ends 100: waits for normalising (means 70 - 20)
//   r048       70..169  waits for processing (load frontier 150 - 20)
TEST(WindowedStaging, AReadIsReleasedInThePassThatScoresBeyondItsEnd)
{
    ContigProject project(PlainConsensus(240));
    const std::string unusable = "u000f";
    project.AddRead(unusable, 0, 200, false).withPhd = false;
    PlantReads(project,
        {{1, 0, 39, 0}, {46, 0, 40, 0}, {1, 40, 60, 0}, {1, 70, 100, 0}, {5, 150, 80, 2}},
        {12, 35, 90, 160, 200}, {20, 60, 120, 180});
    const std::vector<Pass> passes = WindowedPasses(project);
    ASSERT_EQ(passes.size(), 2u);
    EXPECT_EQ(passes[0].voted, "0 - 150");
    EXPECT_EQ(passes[0].searched, Names(0, 47));
    EXPECT_EQ(passes[0].scored, "0 - 40");
    EXPECT_EQ(passes[0].released, (std::vector<std::string>{unusable, ReadName(0)}));
    EXPECT_EQ(passes[1].scored, "40 - 240");
    EXPECT_EQ(passes[1].released, Names(1, 53));
}

// A batch is 50 reads, or the most reads held at the start of any pass's
// releases minus those still held, when that is more.
//   r000..r079   0..59    80 short reads
//   r080..r099  90..289   20 long ones
//   r100..r219  200..259 onwards, one start per position
// Pass 1 loads 50 reads and holds them all (the load frontier is 0). Pass
// 2 loads 50 more, scores up to r080's start and releases the 80 short
// reads of the 100 it held; pass 3 loads as many (r100..r179, up to
// r180's start, 280), pass 4 the 40 left.
TEST(WindowedStaging, ABatchRefillsTheReadsReleasedBeyondFifty)
{
    ContigProject project(PlainConsensus(400));
    PlantReads(project, {{80, 0, 60, 0}, {20, 90, 200, 0}, {120, 200, 60, 1}},
        {15, 50, 120, 230, 300}, {30, 100, 250, 340});
    const std::vector<Pass> passes = WindowedPasses(project);
    ASSERT_EQ(passes.size(), 4u);
    EXPECT_EQ(passes[0].voted, "0 - 0");
    EXPECT_TRUE(passes[0].searched.empty());
    EXPECT_EQ(passes[1].voted, "0 - 200");
    EXPECT_EQ(passes[1].searched, Names(0, 79));
    EXPECT_EQ(passes[1].scored, "0 - 90");
    EXPECT_EQ(passes[1].released, Names(0, 79));
    EXPECT_EQ(passes[2].voted, "200 - 280");
    EXPECT_EQ(passes[3].voted, "280 - 400");
}

// On several threads the sweep loads, processes and normalises batches of
// reads side by side and scores stretches of deep positions side by side;
// its results and every line it writes (verbosity 3, so that each pass
// shows) are those of one thread, for staggered reads, for a deep contig
// whose positions are scored side by side, with and without sample
// grouping and with a column tag and a repeat region that the stretches
// must each find.
TEST(WindowedStaging, SideBySideTheSweepWritesWhatOneThreadWrites)
{
    struct Layout {
        const char* name;
        std::vector<ReadGroup> groups;
        bool grouped;
    };
    const std::vector<Layout> layouts = {
        {"staggered", {{80, 0, 60, 0}, {20, 90, 200, 0}, {120, 200, 60, 1}}, true},
        {"deep", {{300, 0, 400, 0}}, true},
        {"deep, one sample per read", {{300, 0, 400, 0}}, false},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        std::string consensus = PlainConsensus(400);
        consensus.replace(300, 12, "ACACACACACAC");
        ContigProject project(consensus);
        PlantReads(project, layout.groups, {15, 50, 120, 230, 350}, {30, 100, 250, 340});
        project.AddTag("column", 180);
        project.options.sourceIdLength = layout.grouped ? kSampleNameLength : 0;
        project.options.sourceIdStart = 0;
        project.options.microsatelliteMode = 2;
        project.options.verbosity = 3;
        auto one = project.Analyse(true, 1);
        const std::string oneLog = project.log;
        auto four = project.Analyse(true, 4);
        EXPECT_EQ(Results(*four), Results(*one));
        EXPECT_EQ(project.log, oneLog);
        if (layout.grouped) {
            EXPECT_NE(Results(*one).find(" R:"), std::string::npos) << "no site was reported";
        }
    }
}

}  // namespace
}  // namespace Duskmar
