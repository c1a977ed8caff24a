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

struct IndelRunCase {
    std::vector<std::string> args;
    std::string blocks;
};

TEST(IndelTraces, FindsThePlantedDeletionAndItsCarriers)
{
    const IndelRunCase cases[] = {
        {{"-indel"},
            "BEGIN_INDELPOLY\n"
            "160       154       160       3    87   \n"
            "END_INDELPOLY\n"
            "\n"
            "BEGIN_INDELGENOTYPE\n"
            "160       160       0    S01-fwd       0     ++ \n"
            "160       160       0    S01-rev       0     ++ \n"
            "160       160       3    S02-fwd       99    +- \n"
            "160       154       3    S02-rev       98    +- \n"
            "160       160       3    S03-fwd       98    +- \n"
            "160       154       3    S03-rev       86    +- \n"
            "160       160       0    S04-fwd       0     ++ \n"
            "160       160       0    S04-rev       0     ++ \n"
            "END_INDELGENOTYPE\n"},
        {{"-indel", "15"},
            "BEGIN_INDELPOLY\n"
            "160       154       160       3    87   \n"
            "END_INDELPOLY\n"
            "\n"
            "BEGIN_INDELGENOTYPE\n"
            "160       160       0    S01-fwd       0     ++ \n"
            "160       160       0    S01-rev       0     ++ \n"
            "160       160       3    S02-fwd       99    +- \n"
            "160       154       3    S02-rev       97    +- \n"
            "160       160       3    S03-fwd       98    +- \n"
            "160       154       3    S03-rev       79    +- \n"
            "160       160       0    S04-fwd       0     ++ \n"
            "160       160       0    S04-rev       0     ++ \n"
            "END_INDELGENOTYPE\n"},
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
