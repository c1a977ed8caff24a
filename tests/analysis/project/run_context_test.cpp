/*
 * Checks how a RunContext turns user options into resolved directories, file paths, an output
 * stream and a score limit, and how it converts scores to ranks. Fixture tests build a small
 * project tree in a temporary directory, change the options, run SetupFiles through a helper that
 * captures standard error, and then inspect the context. Options are input and output alike:
 * set-up writes the chosen ACE name and the score limit back into them, so tests that run set-up
 * repeatedly work on copies. Failures arrive as a thrown int, 1 for a directory or file that
 * cannot be used and 2 for a missing name or ACE file, with the message on standard error.
 */
#include "analysis/project/run_context.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/model/options.h"
#include "lib/directory.h"
#include "support/captured_output.h"
#include "support/temp_dir.h"

namespace Duskmar {
namespace {

using Testing::TempDir;

// A project below a fresh directory that stands in for the current
// directory: proj/ with its three subdirectories and one ACE file.
class SetupTest : public ::testing::Test {
protected:
    SetupTest()
    {
        dir.MakeDir("proj/edit_dir");
        dir.MakeDir("proj/phd_dir");
        dir.MakeDir("proj/poly_dir");
        dir.Write("proj/edit_dir/p.ace", "AS 0 0\n");
        options.SetAceDir("edit_dir");
        options.SetPhdDir("phd_dir");
        options.SetPolyDir("poly_dir");
        options.outputFile = "duskmar.out";
        options.SetNavFile("duskmar.nav");
        options.SetIndelNavFile("indel.nav");
        options.tagType = "genotype";
        options.projectDir = "proj/";
        // The context holds a pointer, so changes a test makes to options before the run are seen
        // by set-up, and what set-up writes back is visible in options.
        context.options = &options;
        // Replaces the directory the constructor filled in, so relative settings resolve inside
        // the temporary tree and not where the test program was started.
        context.currentDir = String(dir.Path(""));
    }

    // Runs the set-up and returns what it printed on standard error.
    std::string RunSetup() { return RunSetupOf(context); }

    // Runs the set-up of a second context over its own copy of the options,
    // from the same current directory; what it printed on standard error is
    // returned, or left in `error` when it throws.
    std::string RunSetupOf(RunContext& run, Options& own)
    {
        // The context keeps this pointer after the call, so the options must live as long as the
        // context is used with them.
        run.options = &own;
        run.currentDir = String(dir.Path(""));
        return RunSetupOf(run);
    }

    std::string RunSetupOf(RunContext& run)
    {
        Testing::CapturedOutput capturedErr(Testing::CapturedOutput::kStderr);
        try {
            run.SetupFiles();
        } catch (...) {
            // The capture object is local and is destroyed during unwinding, so the text has to be
            // saved before the rethrow. After a run that succeeds, error keeps its previous value.
            error = capturedErr.Finish();
            throw;
        }
        return capturedErr.Finish();
    }

    // Runs the set-up, which must fail with the int thrown; returns that int
    // and leaves the message in `error`.
    int SetupFailure()
    {
        // Only an int is caught. An exception of another type passes through and fails the test in
        // the framework.
        try {
            RunSetup();
        } catch (int code) {
            return code;
        }
        // Records the failure without leaving the function. The 0 returned next equals neither 1
        // nor 2, so the caller's comparison fails as well.
        ADD_FAILURE() << "set-up did not fail";
        return 0;
    }

    // Ends in a slash, which lets tests append names such as edit_dir/ directly.
    std::string Project() const { return dir.Path("proj/"); }

    // Members are destroyed in reverse order, so the context goes before the options it points to
    // and before the directory its report file may be open in.
    TempDir dir;
    Options options;
    RunContext context;
    std::string error;
};

TEST(RunContextTest, ConstructorSetsTheInitialValues)
{
    RunContext context;
    EXPECT_EQ(context.reader.bufsize, 131072);
    EXPECT_EQ(context.lineBuffer.capacity, 1024);
    EXPECT_EQ(context.workBuffer.capacity, 1024);
    EXPECT_EQ(context.lineBuffer.length, 0);
    EXPECT_EQ(context.options, nullptr);
    EXPECT_EQ(context.hetIndelTagType, "heterozygoteIndel");
    // Copied into a vector because comparing plain arrays would compare addresses. The limits run
    // from the best rank down.
    EXPECT_EQ(std::vector<int>(context.rankThresholds, context.rankThresholds + 5),
        (std::vector<int>{99, 95, 90, 70, 50}));
    EXPECT_EQ(context.rankLimit, 0);
    // Formats the stored run date instead of reading the clock again, so the check does not depend
    // on a second passing in between.
    EXPECT_EQ(context.dateText, context.runDate.Format("%D/%M/%y %h:%m:%s").AsStdString());
    EXPECT_TRUE(context.currentDir.EndsWith('/'));
    EXPECT_TRUE(context.aceDir.empty());
}

TEST_F(SetupTest, ResolvesTheProjectBelowTheCurrentDirectory)
{
    // The comparison covers the whole of standard error, so an extra warning during a normal run
    // would also fail here.
    EXPECT_EQ(RunSetup(), "Writing output to standard output.\n\n");
    EXPECT_EQ(context.projectDir.AsStdString(), Project());
    EXPECT_EQ(context.aceDir, Project() + "edit_dir/");
    EXPECT_EQ(context.phdDir.AsStdString(), Project() + "phd_dir/");
    EXPECT_EQ(context.polyDir.AsStdString(), Project() + "poly_dir/");
    // No ACE name was set beforehand; set-up found the file in edit_dir and stored its bare name
    // in the options, while aceFilePath holds the full path.
    EXPECT_EQ(options.aceFile, "p.ace");
    EXPECT_EQ(context.aceFilePath, Project() + "edit_dir/p.ace");
    EXPECT_EQ(context.reportStream, &std::cout);
    EXPECT_TRUE(context.reportStream->flags() & std::ios::left);
    EXPECT_EQ(context.tagKind.AsStdString(), "genotype");
    EXPECT_TRUE(context.update);
}

TEST_F(SetupTest, EmptyProjectSettingIsTheCurrentDirectory)
{
    options.projectDir = "";
    // The current directory is moved to the project itself, because an empty setting adds nothing
    // to it.
    context.currentDir = String(Project());
    RunSetup();
    EXPECT_EQ(context.projectDir.AsStdString(), Project());
    EXPECT_EQ(context.aceDir, Project() + "edit_dir/");
}

// If the trailing edit_dir/ were kept, the assembly directory would resolve to
// proj/edit_dir/edit_dir/, which does not exist.
TEST_F(SetupTest, DirNamingTheAssemblyDirectoryMovesBackToTheProject)
{
    options.projectDir = "proj/edit_dir/";
    RunSetup();
    EXPECT_EQ(context.projectDir.AsStdString(), Project());
    EXPECT_EQ(context.aceDir, Project() + "edit_dir/");
    EXPECT_EQ(context.phdDir.AsStdString(), Project() + "phd_dir/");
}

TEST_F(SetupTest, AbsoluteDirNamingTheAssemblyDirectoryMovesBackToo)
{
    options.projectDir = Project() + "edit_dir/";
    RunSetup();
    EXPECT_EQ(context.projectDir.AsStdString(), Project());
    EXPECT_EQ(context.aceDir, Project() + "edit_dir/");
}

// The path proj/myedit_dir/ ends in the text edit_dir/, but the character before it is not a
// slash. Cutting there would leave proj/my, so the whole path must stay as the project.
TEST_F(SetupTest, AssemblySuffixIsCutOnlyAtADirectoryBoundary)
{
    std::string other = dir.MakeDir("proj/myedit_dir");
    dir.MakeDir("proj/myedit_dir/edit_dir");
    dir.MakeDir("proj/myedit_dir/phd_dir");
    dir.MakeDir("proj/myedit_dir/poly_dir");
    // A name different from p.ace shows which of the two assembly directories was searched.
    dir.Write("proj/myedit_dir/edit_dir/q.ace", "AS 0 0\n");
    options.projectDir = "proj/myedit_dir/";
    RunSetup();
    EXPECT_EQ(context.projectDir.AsStdString(), other);
    EXPECT_EQ(context.aceDir, other + "edit_dir/");
    EXPECT_EQ(options.aceFile, "q.ace");
}

// Each setting is judged on its own: the two absolute ones are taken as they are, while the
// relative poly_dir still goes below the project.
TEST_F(SetupTest, AbsoluteDirectorySettingsAreUsedUnchanged)
{
    std::string elsewhere = dir.MakeDir("elsewhere");
    dir.Write("elsewhere/x.ace", "AS 0 0\n");
    std::string phd = dir.MakeDir("phd");
    options.SetAceDir(elsewhere);
    options.SetPhdDir(phd);
    RunSetup();
    EXPECT_EQ(context.aceDir, elsewhere);
    EXPECT_EQ(context.phdDir.AsStdString(), phd);
    EXPECT_EQ(context.polyDir.AsStdString(), Project() + "poly_dir/");
    EXPECT_EQ(context.aceFilePath, elsewhere + "x.ace");
}

TEST_F(SetupTest, MissingDirectoryIsReported)
{
    for (const char* missing : {"edit_dir", "phd_dir", "poly_dir"}) {
        SCOPED_TRACE(missing);
        TempDir other;
        for (const char* present : {"edit_dir", "phd_dir", "poly_dir"})
            if (std::string(present) != missing)
                other.MakeDir(present);
        // With edit_dir present, an ACE file is supplied so that the missing directory is the only
        // reason to fail.
        if (std::string(missing) != "edit_dir")
            other.Write("edit_dir/a.ace", "AS 0 0\n");
        Options fresh = options;
        // The project path is absolute, so this context can keep the current directory its
        // constructor set.
        fresh.projectDir = other.Path("");
        RunContext run;
        run.options = &fresh;
        std::string path = other.Path("") + missing + "/";
        Testing::CapturedOutput capturedErr(Testing::CapturedOutput::kStderr);
        // The macro checks only the type thrown. The inner handler checks the value and rethrows
        // so that the macro still sees the int.
        EXPECT_THROW(
            {
                try {
                    run.SetupFiles();
                } catch (int code) {
                    EXPECT_EQ(code, 1);
                    throw;
                }
            },
            int);
        // The wording is taken from the exception object itself, so the test fixes the layout of
        // the line and not the text of the message.
        std::string expected =
            std::string("ERROR: ") + Directory::NotFound(path).Message() + " " + path + "\n";
        EXPECT_EQ(capturedErr.Finish(), expected);
    }
}

TEST_F(SetupTest, ReadOnlyDirectoriesFailOnlyWhenUpdating)
{
    std::string phd = Project() + "phd_dir/";
    // Mode 0500 leaves the owner read and search permission but no write. Permission bits do not
    // hold back root, so the expected failure needs an ordinary user.
    chmod(phd.c_str(), 0500);
    EXPECT_EQ(SetupFailure(), 1);
    EXPECT_EQ(
        error, std::string("ERROR: ") + Directory::NotWriteable(phd).Message() + " " + phd + "\n");

    Options readOnly = options;
    // Clearing the name makes set-up search again, so the p.ace expected below comes from this run
    // whatever the failed run left in the copied options.
    readOnly.aceFile.clear();
    readOnly.update = false;
    chmod((Project() + "edit_dir/").c_str(), 0500);
    chmod((Project() + "poly_dir/").c_str(), 0500);
    RunContext run;
    EXPECT_NO_THROW(RunSetupOf(run, readOnly));
    EXPECT_FALSE(run.update);
    EXPECT_EQ(readOnly.aceFile, "p.ace");
}

TEST_F(SetupTest, UnreadableDirectoryFailsEvenWithoutUpdating)
{
    options.update = false;
    std::string poly = Project() + "poly_dir/";
    // Mode 0300 keeps write and search permission and removes only read, so the failure can come
    // from the read check alone.
    chmod(poly.c_str(), 0300);
    EXPECT_EQ(SetupFailure(), 1);
    EXPECT_EQ(
        error, std::string("ERROR: ") + Directory::NotReadable(poly).Message() + " " + poly + "\n");
}

TEST(AceFileChoiceTest, HighestNumberWinsAndTheFirstNameOnATie)
{
    struct Case {
        std::vector<std::string> names;
        // An empty string means that no name qualifies and set-up must throw 2.
        std::string chosen;
    };
    // Numbers are compared by value, so x.ace.10 beats x.ace.9, and text behind the digits does
    // not spoil them: b.ace.4x beats a.ace.3. On a tie the name that sorts first wins, not the one
    // written first, as b.ace and a.ace show. A negative number is never chosen, even when it is
    // the only candidate.
    const std::vector<Case> cases = {
        {{"b.ace", "a.ace"}, "a.ace"},
        {{"a.ace.3", "b.ace.4"}, "b.ace.4"},
        {{"a.ace.3", "b.ace.4x"}, "b.ace.4x"},
        {{"p.fasta.screen.ace.1", "p.fasta.screen.ace.2", "p.fasta.screen.ace.2.bak"},
            "p.fasta.screen.ace.2"},
        {{"x.ace.9", "x.ace.10"}, "x.ace.10"},
        {{"notes.txt", "x.ace", "y.fasta"}, "x.ace"},
        {{"x.ace.2", "x.acefoo.7"}, "x.acefoo.7"},
        {{"old.ace.-3"}, ""},
        {{"a.ace.0", "b.ace"}, "a.ace.0"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        dir.MakeDir("edit_dir");
        dir.MakeDir("phd_dir");
        dir.MakeDir("poly_dir");
        for (const std::string& name : c.names)
            dir.Write("edit_dir/" + name, "AS 0 0\n");
        // Neither hidden files nor subdirectories take part.
        dir.Write("edit_dir/.z.ace.99", "AS 0 0\n");
        // The 98 here and the 99 of the hidden file are higher than the numbers in the cases, so
        // either entry would win if it were counted.
        dir.MakeDir("edit_dir/sub.ace.98");
        Options options;
        options.SetAceDir("edit_dir");
        options.SetPhdDir("phd_dir");
        options.SetPolyDir("poly_dir");
        options.projectDir = dir.Path("");
        RunContext context;
        context.options = &options;
        SCOPED_TRACE(c.chosen);
        Testing::CapturedOutput capturedErr(Testing::CapturedOutput::kStderr);
        // Stays 0 when set-up returns normally, which lets both outcomes be checked after the
        // capture has ended.
        int code = 0;
        try {
            context.SetupFiles();
        } catch (int thrown) {
            code = thrown;
        }
        std::string err = capturedErr.Finish();
        if (c.chosen.empty()) {
            EXPECT_EQ(code, 2);
            // This message ends without a line break, unlike the directory errors.
            EXPECT_EQ(err, "ERROR: no ACE file was found in " + dir.Path("edit_dir/"));
        } else {
            EXPECT_EQ(code, 0);
            EXPECT_EQ(options.aceFile, c.chosen);
            EXPECT_EQ(context.aceFilePath, dir.Path("edit_dir/") + c.chosen);
        }
    }
}

TEST_F(SetupTest, NoAceFileEndsWithTheIntTwo)
{
    remove((Project() + "edit_dir/p.ace").c_str());
    // The directory is not empty, so the failure comes from the name not qualifying.
    dir.Write("proj/edit_dir/readme.txt", "x\n");
    EXPECT_EQ(SetupFailure(), 2);
    EXPECT_EQ(error, "ERROR: no ACE file was found in " + Project() + "edit_dir/");
}

TEST_F(SetupTest, NamedAceFileIsLookedForInTheAssemblyDirectory)
{
    dir.Write("proj/edit_dir/given.ace", "AS 0 0\n");
    options.aceFile = "given.ace";
    RunSetup();
    EXPECT_EQ(context.aceFilePath, Project() + "edit_dir/given.ace");
    EXPECT_EQ(options.aceFile, "given.ace");
}

// A named file that cannot be opened is no error at this stage. The path stays exactly as given,
// without the assembly directory in front, for a relative and an absolute name alike.
TEST_F(SetupTest, NamedAceFileThatOpensNowhereIsKeptAsGiven)
{
    for (const std::string& name : {std::string("absent.ace"), dir.Path("absent.ace")}) {
        Options named = options;
        named.aceFile = name;
        RunContext run;
        RunSetupOf(run, named);
        EXPECT_EQ(run.aceFilePath, name);
    }
}

TEST_F(SetupTest, AbsoluteNamedAceFileIsNotLookedForElsewhere)
{
    options.aceFile = Project() + "edit_dir/p.ace";
    RunSetup();
    EXPECT_EQ(context.aceFilePath, Project() + "edit_dir/p.ace");
}

TEST_F(SetupTest, ReportNameWithoutDirectoryGoesToTheAssemblyDirectory)
{
    options.outputFile = "report.txt";
    options.outputToFile = true;
    std::string path = Project() + "edit_dir/report.txt";
    EXPECT_EQ(RunSetup(), "Writing output to file " + path + "\n\n");
    EXPECT_EQ(context.reportPath.AsStdString(), path);
    // The stream pointer refers to a member of the same context, so it is valid only while that
    // context exists.
    EXPECT_EQ(context.reportStream, &context.reportFile);
    EXPECT_TRUE(context.reportFile.is_open());
    EXPECT_TRUE(context.reportStream->flags() & std::ios::left);
    *context.reportStream << "x";
    // Closing flushes the buffered text; without it the file read next could still be empty.
    context.reportFile.close();
    EXPECT_EQ(Testing::ReadFile(path), "x");
}

// A slash in the name changes the base from the assembly directory to the current directory. The
// path is worked out even though the report itself goes to standard output.
TEST_F(SetupTest, ReportNameWithDirectoryIsBelowTheCurrentDirectory)
{
    dir.MakeDir("out");
    options.outputFile = "out/report.txt";
    RunSetup();
    EXPECT_EQ(context.reportPath.AsStdString(), dir.Path("out/report.txt"));
    EXPECT_EQ(context.reportStream, &std::cout);
}

TEST_F(SetupTest, ReportFileIsTruncated)
{
    std::string path = dir.Write("proj/edit_dir/r.txt", "old contents");
    options.outputFile = "r.txt";
    options.outputToFile = true;
    RunSetup();
    // Nothing was written, so the empty file is the result of opening it alone.
    context.reportFile.close();
    EXPECT_EQ(Testing::ReadFile(path), "");
}

TEST_F(SetupTest, ReportNameEndingInSlashEndsWithTheIntTwo)
{
    // No directory called out exists here, so getting 2 and not 1 shows that the missing file name
    // is noticed before the directory is checked.
    options.outputFile = "out/";
    EXPECT_EQ(SetupFailure(), 2);
    EXPECT_EQ(error, "ERROR: no output file specified in " + dir.Path("out/"));
}

TEST_F(SetupTest, ReportDirectoryMustExistAndBeWritable)
{
    // Output to a file is not switched on, yet the directory is still checked.
    options.outputFile = "missing/report.txt";
    EXPECT_EQ(SetupFailure(), 1);
    std::string path = dir.Path("missing/");
    EXPECT_EQ(
        error, std::string("ERROR: ") + Directory::NotFound(path).Message() + " " + path + "\n");
}

TEST_F(SetupTest, ReportThatCannotBeOpenedIsReported)
{
    // A directory occupies the report's name, so edit_dir passes its checks and it is the opening
    // that fails.
    dir.MakeDir("proj/edit_dir/taken");
    options.outputFile = "taken";
    options.outputToFile = true;
    EXPECT_EQ(SetupFailure(), 1);
    EXPECT_EQ(error, "ERROR: cannot open `" + Project() + "edit_dir/taken' for writing\n");
}

TEST_F(SetupTest, NavigationNamesGetTheirSuffixOnce)
{
    struct Case {
        std::string name;
        std::string path;  // below the root
    };
    // Needed by the last case, because the directory of a navigation file has to exist.
    dir.MakeDir("out");
    // Only the end of the name counts: sites.nav stays as it is, while sites.nav.old has the
    // suffix in the middle and still gets another one.
    const std::vector<Case> cases = {
        {"sites", "proj/edit_dir/sites.nav"},
        {"sites.nav", "proj/edit_dir/sites.nav"},
        {"sites.nav.old", "proj/edit_dir/sites.nav.old.nav"},
        {"out/sites", "out/sites.nav"},
    };
    for (const Case& c : cases) {
        Options named = options;
        named.navFile = c.name;
        // Both settings receive the same name to show that they follow the same rule.
        named.indelNavFile = c.name;
        RunContext run;
        RunSetupOf(run, named);
        EXPECT_EQ(run.navFilePath.AsStdString(), dir.Path("") + c.path) << c.name;
        EXPECT_EQ(run.indelNavFilePath.AsStdString(), dir.Path("") + c.path) << c.name;
    }
}

TEST_F(SetupTest, NavigationNamesEndingInSlashEndWithTheIntTwo)
{
    options.navFile = "out/";
    EXPECT_EQ(SetupFailure(), 2);
    // The report line comes first in the captured text, which shows that the report is settled
    // before the navigation names are examined.
    EXPECT_EQ(error,
        "Writing output to standard output.\n\nERROR: no nav file specified in " +
            dir.Path("out/"));

    Options indel = options;
    // A valid first name lets set-up reach the indel name. That one is absolute, so the message
    // shows it without the current directory in front.
    indel.navFile = "sites.nav";
    indel.indelNavFile = "/abs/";
    RunContext run;
    EXPECT_THROW(RunSetupOf(run, indel), int);
    EXPECT_EQ(
        error, "Writing output to standard output.\n\nERROR: no indel nav file specified in /abs/");
}

TEST_F(SetupTest, NavigationDirectoryIsCheckedEvenWhenSwitchedOff)
{
    options.writeNav = false;
    options.navFile = "missing/sites.nav";
    EXPECT_EQ(SetupFailure(), 1);
    // Searches for the path only, since other text may stand before it in the captured output.
    EXPECT_NE(error.find(dir.Path("missing/")), std::string::npos);
}

TEST_F(SetupTest, TemporaryFileNameCarriesTheRunDate)
{
    RunSetup();
    std::string expected =
        Project() + "edit_dir/" + context.runDate.Format("temp%y%M%D%h%m%s").AsStdString();
    EXPECT_EQ(context.tempPath.AsStdString(), expected);
    // The six date fields add 12 characters, two digits each, so single-digit values must be
    // padded with a zero.
    EXPECT_EQ(expected.size(), Project().size() + std::string("edit_dir/temp").size() + 12);
}

TEST_F(SetupTest, RankLimitSetsTheScoreLimit)
{
    // Rank n takes the n-th threshold as its score limit: rank 2 gives 95, the second entry. Rank
    // 6 lies beyond the five thresholds and gives 0, which lets every score from 0 up pass.
    const std::vector<std::pair<int, float>> cases = {
        {1, 99.0f}, {2, 95.0f}, {3, 90.0f}, {4, 70.0f}, {5, 50.0f}, {6, 0.0f}};
    for (const auto& c : cases) {
        Options ranked = options;
        ranked.rankLimit = c.first;
        RunContext run;
        RunSetupOf(run, ranked);
        EXPECT_EQ(run.rankLimit, c.first);
        EXPECT_FLOAT_EQ(ranked.scoreLimit, c.second) << c.first;
    }
    RunSetup();
    EXPECT_FLOAT_EQ(options.scoreLimit, 70.0f);  // score mode leaves it
}

TEST(ScoreToRankTest, ScoreModeGivesTheScoreUnlessForced)
{
    RunContext context;
    // A new context has rank limit 0, which means score mode, so the score comes back unchanged.
    EXPECT_EQ(context.ScoreToRank(90, false), 90);
    // Forcing ranks overrides score mode; 49 is below the last threshold, 50, and so gets rank 6.
    EXPECT_EQ(context.ScoreToRank(49, true), 6);
    // A rank limit other than 0 turns on ranks without forcing: 90 meets the third threshold and
    // gives 3.
    context.rankLimit = 3;
    EXPECT_EQ(context.ScoreToRank(90, false), 3);
}

TEST(ScoreToRankTest, EachThresholdStartsItsRank)
{
    RunContext context;
    // Thresholds are inclusive lower bounds, so 95 is still rank 2 and 94 is rank 3. Scores below
    // 50, negative ones included, share rank 6.
    const std::vector<std::pair<int, int>> cases = {{100, 1}, {99, 1}, {98, 2}, {95, 2}, {94, 3},
        {90, 3}, {89, 4}, {70, 4}, {69, 5}, {50, 5}, {49, 6}, {0, 6}, {-5, 6}};
    for (const auto& c : cases)
        EXPECT_EQ(context.ScoreToRank(c.first, true), c.second) << c.first;
}

TEST(ScoreToRankTest, FirstThresholdMetDecides)
{
    RunContext context;
    // Deliberately out of order: 90 meets the first entry, 10, and gets rank 1 although 80 is
    // closer. The thresholds are tested in array order and are not sorted, so they must be stored
    // from high to low for the ranks to be meaningful.
    int thresholds[5] = {10, 80, 60, 40, 20};
    std::copy(thresholds, thresholds + 5, context.rankThresholds);
    EXPECT_EQ(context.ScoreToRank(90, true), 1);
    EXPECT_EQ(context.ScoreToRank(9, true), 6);
}

}  // namespace
}  // namespace Duskmar
