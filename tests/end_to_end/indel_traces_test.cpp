// Projects made from a real capillary trace by bench/make_indel_project.py
// (tests/data/indel/README.md): four samples, two of them heterozygous for
// a three-base deletion behind consensus position 159, their mixtures
// converted by vornel, so that every good base carries the small noise peak
// that the converter reports under it; and a project of two samples without
// any indel. duskmar -indel must find the one deletion, call exactly the
// carriers' reads heterozygous, and find nothing in the other project.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "end_to_end/project_run.h"

namespace EndToEnd {
namespace {

const std::string kIndelData = std::string(TEST_DATA_DIR) + "/indel/";

// The report's indel blocks, from BEGIN_INDELPOLY to END_INDELGENOTYPE.
std::string IndelBlocks(const std::string& report)
{
    const std::size_t from = report.find("BEGIN_INDELPOLY\n");
    const std::string last = "END_INDELGENOTYPE\n";
    const std::size_t to = report.find(last, from);
    if (from == std::string::npos || to == std::string::npos)
        return "(no indel blocks)";
    return report.substr(from, to + last.size() - from);
}

RunResult RunOn(const std::string& project, const std::vector<std::string>& args)
{
    ScratchProject p;
    p.CopyTree(kIndelData + project);
    return p.Run(DUSKMAR_BIN, args);
}

// The blocks of the planted deletion: one locus, the reads of S02 and S03
// heterozygous. The runs differ only in the scores of those two samples'
// reverse reads.
std::string HetDeletionBlocks(const std::string& s02RevScore, const std::string& s03RevScore)
{
    const std::string rows[] = {
        "BEGIN_INDELPOLY",
        "160       154       160       3    87   ",
        "END_INDELPOLY",
        "",
        "BEGIN_INDELGENOTYPE",
        "160       160       0    S01-fwd       0     ++ ",
        "160       160       0    S01-rev       0     ++ ",
        "160       160       3    S02-fwd       99    +- ",
        "160       154       3    S02-rev       " + s02RevScore + "    +- ",
        "160       160       3    S03-fwd       98    +- ",
        "160       154       3    S03-rev       " + s03RevScore + "    +- ",
        "160       160       0    S04-fwd       0     ++ ",
        "160       160       0    S04-rev       0     ++ ",
        "END_INDELGENOTYPE",
    };
    std::string blocks;
    for (const std::string& row : rows)
        blocks += row + "\n";
    return blocks;
}

struct IndelRunCase {
    std::vector<std::string> args;
    std::string blocks;
};

TEST(IndelTraces, FindsThePlantedDeletionAndItsCarriers)
{
    const IndelRunCase cases[] = {
        {{"-indel"}, HetDeletionBlocks("98", "86")},
        {{"-indel", "15"}, HetDeletionBlocks("97", "79")},
    };
    for (const IndelRunCase& c : cases) {
        const RunResult r = RunOn("het_deletion#3100", c.args);
        EXPECT_EQ(r.status, 0) << c.args.size();
        EXPECT_EQ(IndelBlocks(r.out), c.blocks) << c.args.size();
        EXPECT_NE(r.err.find("\nAnalyzing 1 indel loci.\n"), std::string::npos) << r.err;
    }
}

TEST(IndelTraces, FindsNothingWithoutAnIndel)
{
    for (const std::vector<std::string>& args :
        {std::vector<std::string>{"-indel"}, std::vector<std::string>{"-indel", "15"}}) {
        const RunResult r = RunOn("no_indel#3100", args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(IndelBlocks(r.out),
            "BEGIN_INDELPOLY\nEND_INDELPOLY\n\nBEGIN_INDELGENOTYPE\nEND_INDELGENOTYPE\n");
        EXPECT_EQ(r.err.find("Analyzing"), std::string::npos) << r.err;
    }
}

}  // namespace
}  // namespace EndToEnd
