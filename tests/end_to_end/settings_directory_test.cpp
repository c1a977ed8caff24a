// Settings files that are directories, observed from outside: one named by
// "-rcfile" cannot be opened and stops the run; one in a place that is
// searched is passed over like a missing file, so the search goes on (and
// at DUSKMAR_PATH, its last place, ends in that variable's error).

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "end_to_end/project_run.h"

namespace EndToEnd {
namespace {

const std::string kTerminating = "\n\nDUSKMAR is terminating.\n\n";
const std::string kEmptyAce = "AS 0 0\n";

// A project whose assembly holds no contig, so that a run that gets past
// its settings ends at once.
class SettingsDirectoryRun : public ::testing::Test {
protected:
    void SetUp() override { project.Write("edit_dir/empty.ace", kEmptyAce); }

    RunResult Duskmar(
        const std::vector<std::string>& args, const std::map<std::string, std::string>& env = {})
    {
        return project.Run(DUSKMAR_BIN, args, "", env);
    }

    // What a run that ends after its settings leaves: the assembly as it was.
    void ExpectProjectUntouched() const
    {
        EXPECT_EQ(project.List("edit_dir"), std::vector<std::string>{"empty.ace"});
        EXPECT_EQ(project.Read("edit_dir/empty.ace"), kEmptyAce);
    }

    ScratchProject project;
};

TEST_F(SettingsDirectoryRun, NamedDirectoryCannotBeOpened)
{
    project.MakeDirectory("settings");
    // A .duskmarrc at hand does not stand in for the named file.
    project.Write(".duskmarrc", "refID HEREREF\n");
    for (const std::string& named : {std::string("settings"), project.Path("settings/")}) {
        SCOPED_TRACE(named);
        RunResult run = Duskmar({"-rcfile", named});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err,
            kVersionLines + "Error: cannot open `" + named + "' for reading\n" + kTerminating);
        ExpectProjectUntouched();
    }
}

TEST_F(SettingsDirectoryRun, SearchedDirectoryIsPassedOver)
{
    const std::string shared = project.root.MakeDir("shared");
    const std::string here = project.Path(".duskmarrc");
    const std::string home = project.home + ".duskmarrc";
    const std::string there = shared + ".duskmarrc";
    ASSERT_EQ(mkdir(here.c_str(), 0755), 0);
    Duskmar::Testing::WriteFile(home, "refID HOMEREF\n");
    RunResult run = Duskmar({});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err.substr(0, kVersionLines.size()), kVersionLines);
    EXPECT_EQ(LinesStartingWith(run.err, "Loading options"), "Loading options from " + home + "\n");
    EXPECT_EQ(LinesStartingWith(run.out, "RC_FILE"), "RC_FILE               " + home + "\n");

    std::remove(home.c_str());
    ASSERT_EQ(mkdir(home.c_str(), 0755), 0);
    Duskmar::Testing::WriteFile(there, "refID SHAREDREF\n");
    run = Duskmar({}, {{"DUSKMAR_PATH", shared}});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(
        LinesStartingWith(run.err, "Loading options"), "Loading options from " + there + "\n");

    // Without DUSKMAR_PATH nothing is loaded; with it, its place is the last.
    std::remove(there.c_str());
    run = Duskmar({});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(LinesStartingWith(run.err, "Loading options"), "");
    EXPECT_EQ(LinesStartingWith(run.out, "RC_FILE"), "");
    ASSERT_EQ(mkdir(there.c_str(), 0755), 0);
    run = Duskmar({}, {{"DUSKMAR_PATH", shared}});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
        kVersionLines + "ERROR: $DUSKMAR_PATH is set, but I cannot open the .duskmarrc file:\n" +
            there + "\n" + kTerminating);
    ExpectProjectUntouched();
}

}  // namespace
}  // namespace EndToEnd
