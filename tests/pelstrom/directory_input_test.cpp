// Program test of pelstrom given a directory for its FASTA file: it
// cannot be opened, which is reported as for any such file, and nothing
// is written.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_project.h"

namespace Duskmar {
namespace {

using Testing::RunResult;
using Testing::TempProject;

TEST(PelstromDirectoryInput, DirectoryForTheFastaFileCannotBeOpened)
{
    TempProject project;
    project.MakeDirectory("sequences.fa");
    struct Case {
        std::vector<std::string> args;
        std::string named;
    } cases[] = {
        {{"sequences.fa"}, "sequences.fa"},
        {{project.Path("sequences.fa/"), "-r"}, project.Path("sequences.fa/")},
        {{".", "-abi", "-q", "20"}, "."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        RunResult run = project.Run(PELSTROM_BIN, c.args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "\nERROR: can not open file " + c.named + "\n");
        EXPECT_EQ(run.out, "");
        for (const char* sub : {"chromat_dir", "phd_dir", "poly_dir"})
            EXPECT_TRUE(std::filesystem::is_empty(project.Path(sub))) << sub;
    }
}

}  // namespace
}  // namespace Duskmar
