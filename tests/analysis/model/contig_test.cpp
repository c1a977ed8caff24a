/*
 * Checks how a contig stores its consensus and reads, finds and sorts reads by name, and condenses
 * per-position coverage into runs. Run tests call SetConsensus first, which sizes the coverage to
 * the padded length, and then put in their own counts. GetCoverageRuns walks the sequence that
 * activeSequence points to, which is the consensus until a test selects the reference. Reads
 * belong to the contig once appended; the lookup map and the column merely refer to them.
 */
#include "analysis/model/contig.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "analysis/model/options.h"
#include "lib/long_vector.h"
#include "support/captured_output.h"

namespace Duskmar {
namespace {

std::vector<long> Runs(const Contig& contig)
{
    Vector<long> out;
    contig.GetCoverageRuns(out);
    return std::vector<long>(out.data, out.data + out.size);
}

// Adds a read as the ACE reader does: name table, lookup map, read list.
Sequence* AddRead(Contig& contig, const char* name, int alignStart = 0)
{
    std::unique_ptr<Sequence> read(new Sequence(contig.options));
    read->Setup(String(name), alignStart, false, nullptr);
    // Taken before the push_back, so it is the index the name is about to get: 0 for the first
    // read.
    read->nameIndex = static_cast<int>(contig.readNames.size());
    contig.readNames.push_back(name);
    // The raw pointer is fetched before Append takes over the object, because the smart pointer
    // can't be relied on afterwards. For a repeated name the map entry is replaced by the later
    // read.
    Sequence* raw = read.get();
    contig.readsByName[name] = raw;
    contig.Append(read);
    return raw;
}

TEST(Contig, NewContig)
{
    Options options;
    Contig contig(&options);
    EXPECT_EQ(contig.options, &options);
    EXPECT_EQ(contig.activeSequence, &contig.consensus);
    EXPECT_EQ(contig.paddedLength, 0);
    EXPECT_TRUE(contig.coverage.empty());
    EXPECT_FLOAT_EQ(contig.indelScoreLimit, 80.0f);
    EXPECT_EQ(contig.longestNameLength, 0u);
    EXPECT_TRUE(contig.column.empty());
    EXPECT_TRUE(contig.snpSites.empty());
    EXPECT_TRUE(contig.indelSites.empty());
    EXPECT_TRUE(contig.readQualities.empty());
    EXPECT_EQ(contig.reference.paddedLength, 0);
}

TEST(Contig, SetConsensusUpperCasesAndSizesACleanCoverage)
{
    Options options;
    Contig contig(&options);
    contig.consensus.Init(String("Contig1"), 0, false);
    // Six characters give a padded length of 6 but five bases: the pad is left out of the base
    // text and x is read as N. The name given to Init survives.
    contig.SetConsensus("ac*gtx");
    EXPECT_EQ(contig.paddedLength, 6);
    EXPECT_STREQ(contig.consensus.GetBaseText(), "ACGTN");
    EXPECT_EQ(contig.consensus.name, "Contig1");
    EXPECT_EQ(contig.coverage, std::vector<int>(6, 0));
}

TEST(Contig, FindSequenceByExactName)
{
    Options options;
    Contig contig(&options);
    Sequence* read = AddRead(contig, "Read7");
    EXPECT_EQ(contig.FindSequence(String("Read7")), read);
    EXPECT_EQ(contig.FindSequence(String("read7")), nullptr);
    EXPECT_EQ(contig.FindSequence(String("Read")), nullptr);
    EXPECT_EQ(contig.FindSequence(String("")), nullptr);
}

TEST(Contig, SortByNameIsByteOrderAndStable)
{
    Options options;
    Contig contig(&options);
    AddRead(contig, "r9", 1);
    AddRead(contig, "r10", 2);
    AddRead(contig, "R2", 3);
    AddRead(contig, "r10", 4);
    // Bytes are compared, so R sorts before r and r10 before r9, as 1 is less than 9. The two r10
    // reads keep the order in which they were added, with starts 2 and 4.
    contig.SortSequencesByName();
    std::vector<std::string> names;
    std::vector<int> starts;
    for (const Sequence* read : contig) {
        names.push_back(read->name);
        starts.push_back(read->alignStart);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"R2", "r10", "r10", "r9"}));
    EXPECT_EQ(starts, (std::vector<int>{3, 2, 4, 1}));
}

TEST(Contig, DestroyingTheContigDeletesItsReads)
{
    // The sanitizer run reports a leak or a double free if this goes wrong.
    Options options;
    std::unique_ptr<Contig> contig(new Contig(&options));
    Sequence* read = AddRead(*contig, "a");
    AddRead(*contig, "b");
    contig->column.SetOptions(options);
    contig->column.AddSequence(read);  // the column refers to the read only
    contig.reset();
    SUCCEED();
}

TEST(Contig, CoverageRunsOverTheConsensus)
{
    struct Case {
        const char* consensus;
        std::vector<int> coverage;
        // The first position, then for each run its depth and the start of the next run; the last
        // run is closed by the last position instead. Depths 2 2 3 3 3 2 give 1, then 2 3, then 3
        // 6, then 2 6. Positions count bases from 1 without pads.
        std::vector<long> runs;
    };
    const Case cases[] = {
        {"ACGTAC", {2, 2, 3, 3, 3, 2}, {1, 2, 3, 3, 6, 2, 6}},
        {"ACGT", {4, 4, 4, 4}, {1, 4, 4}},
        // Pads contribute nothing and do not break a run.
        {"AC**GT", {1, 1, 0, 7, 1, 5}, {1, 1, 4, 5, 4}},
        {"*A*C", {9, 2, 9, 3}, {1, 2, 2, 3, 2}},
        // An N is still an aligned base.
        {"ANA", {0, 0, 1}, {1, 0, 3, 1, 3}},
        {"", {}, {0}},
    };
    for (const Case& c : cases) {
        Options options;
        Contig contig(&options);
        contig.SetConsensus(c.consensus);
        // Has to follow SetConsensus, which resets the coverage to zeroes.
        contig.coverage = c.coverage;
        EXPECT_EQ(Runs(contig), c.runs) << c.consensus;
    }
}

TEST(Contig, CoverageRunsFollowTheReferenceInReferenceMode)
{
    Options options;
    Contig contig(&options);
    contig.SetConsensus("ACGTACGT");
    contig.reference.Init(String("ref"), 2, false);
    contig.reference.SetSequence(std::string("GT*CG"));  // positions 2..6, a pad at 4
    contig.activeSequence = &contig.reference;
    // The reference bases lie at contig positions 2, 3, 5 and 6 with depths 1, 1, 2 and 2.
    // Numbered 1 to 4, they form one run up to 3 and a second that ends at 4; depths outside the
    // reference don't appear.
    contig.coverage = {5, 5, 1, 1, 2, 2, 2, 3};
    EXPECT_EQ(Runs(contig), (std::vector<long>{1, 1, 3, 2, 4}));

    // Complemented: the runs go up the reference's own positions, which
    // begin at the contig's right end.
    contig.reference.Init(String("ref"), 2, true);
    // Position 6 is now base 1, so the depths read 2, 2, 1, 1.
    EXPECT_EQ(Runs(contig), (std::vector<long>{1, 2, 3, 1, 4}));
}

}  // namespace
}  // namespace Duskmar
