// Program tests of vornel with a directory where it looks for a file: a
// list file that is a directory cannot be opened, and a directory in the
// place of a ".vornelrc" is passed over like a missing one.

#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_project.h"
#include "vornel/program_texts.h"

namespace Vornel {
namespace {

using Duskmar::Testing::ReadFile;
using Duskmar::Testing::RunResult;
using Duskmar::Testing::TempProject;

using namespace VornelTest;

const std::vector<std::string> kNothing;

// A project with one trace, "small.scf".
class DirectoryInPlaceOfAFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        project.Write("chromat_dir/small.scf", ReadFile(kData + "small#v2.scf"));
    }

    RunResult Vornel(
        const std::vector<std::string>& args, const std::map<std::string, std::string>& env = {})
    {
        return project.Run(VORNEL_BIN, args, "", env);
    }

    TempProject project;
};

TEST_F(DirectoryInPlaceOfAFile, ListFileCannotBeOpened)
{
    project.MakeDirectory("lists");
    for (const std::string& list : {std::string("lists"), project.Path("lists/")}) {
        SCOPED_TRACE(list);
        RunResult run = Vornel({"-list", list});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, kBanner + "ERROR: can not open the file " + list + kTerminating);
        EXPECT_EQ(project.List("phd_dir"), kNothing);
        EXPECT_EQ(project.List("poly_dir"), kNothing);
    }
}

TEST_F(DirectoryInPlaceOfAFile, RcDirectoryIsPassedOverLikeAMissingFile)
{
    const std::string shared = project.root.MakeDir("shared");
    const std::string here = project.Path(".vornelrc");
    const std::string home = project.home + ".vornelrc";
    const std::string there = shared + ".vornelrc";
    struct Case {
        std::vector<std::string> directories;  // the candidates made directories
        std::string file;  // the candidate that holds "flag -nostrip"; "" for none
        std::string written;  // the PHD file the run writes
    } cases[] = {
        {{here}, home, "small.scf.phd.1"},
        {{here, home}, there, "small.scf.phd.1"},
        {{here, home, there}, "", "small.phd.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        for (const std::string& d : c.directories)
            ASSERT_EQ(mkdir(d.c_str(), 0755), 0) << d;
        if (!c.file.empty())
            Duskmar::Testing::WriteFile(c.file, "flag -nostrip\n");
        RunResult run = Vornel({}, {{"DUSKMAR_PATH", shared}});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err,
            kBanner + (c.file.empty() ? "" : "Reading file " + c.file + "\n") + " 100% done\n");
        EXPECT_EQ(project.List("phd_dir"), std::vector<std::string>{c.written});
        for (const std::string& d : c.directories)
            rmdir(d.c_str());
        std::remove(c.file.c_str());
        std::remove(project.Path("phd_dir/" + c.written).c_str());
    }
}

}  // namespace
}  // namespace Vornel
