/*
 * Checks the program from outside and its start-up object from inside. The fixture's tests start
 * the real binary in an empty temporary directory and compare exit status, standard output and
 * standard error with exact text, so a changed blank line or dash count fails them. They follow
 * the start-up order: help and version words first, then option errors, then the project set-up.
 * The last test builds an Application in the test process and checks the defaults it holds before
 * any option is read.
 */
#include "analysis/app/application.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/program_run.h"

namespace Duskmar {
namespace {

using Testing::RunProgram;
using Testing::RunResult;

// Every test runs the program in a fresh empty directory.
class ApplicationProgramTest : public ::testing::Test {
protected:
    // Passes words as the arguments after the program name and makes the fixture's directory the
    // working directory, so a file the test puts there first, such as an rc file, is in place when
    // the program starts.
    RunResult Run(const std::vector<std::string>& words)
    {
        return RunProgram(DUSKMAR_BIN, words, {directory_.path});
    }

    Testing::TempDir directory_;
};

const char kVersionBanner[] = "\nDUSKMAR  Version 6.18\nBuild Apr 29 2009 15:42:54\n";
// Heads the runs that get past the help and version words. It has a rule of 62 dashes where the
// banner has the build line.
const std::string kVersionLine = "\nDUSKMAR  Version 6.18\n" + std::string(62, '-') + "\n";
const char kTerminating[] = "\n\nDUSKMAR is terminating.\n\n";

// Takes the expected text from a fresh Application, so the tests compare the program with its
// built-in defaults and need no copy of the usage.
std::string DefaultUsage()
{
    return Application().Usage();
}

TEST_F(ApplicationProgramTest, HelpWordsPrintTheUsageOnly)
{
    // Help wins even where option parsing would see something else: "-h" after "-group" could be
    // its argument, and 99 is out of range for "-f", yet neither matters.
    const std::vector<std::vector<std::string>> commandLines = {{"-h"}, {"--help"}, {"-help"},
        {"-group", "-h"}, {"-f", "99", "-help"}, {"-h", "-version"},
        {"-xml", "--help", "-version"}};
    for (const auto& words : commandLines) {
        RunResult result = Run(words);
        EXPECT_EQ(result.status, 0) << words[0];
        EXPECT_EQ(result.out, "") << words[0];
        EXPECT_EQ(result.err, DefaultUsage()) << words[0];
    }
}

TEST_F(ApplicationProgramTest, UsageShowsBuiltInDefaultsDespiteAnRcFile)
{
    directory_.Write(".duskmarrc", "flag -f 20 -q 30\n");
    RunResult result = Run({"-h"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, DefaultUsage());
    EXPECT_NE(
        result.err.find(" -flanking  (-f)    set site flanking length    0 - 50             10\n"),
        std::string::npos);
}

TEST_F(ApplicationProgramTest, VersionWordsPrintTheBanner)
{
    // The first help or version word decides: "-version" before "-h" gives the banner here, while
    // "-h" before "-version" gives the usage in the help test.
    const std::vector<std::vector<std::string>> commandLines = {
        {"-version"}, {"--version"}, {"-dir", "x", "-version", "-h"}, {"-w", "1", "--version"}};
    for (const auto& words : commandLines) {
        RunResult result = Run(words);
        EXPECT_EQ(result.status, 0) << words[0];
        EXPECT_EQ(result.out, "") << words[0];
        EXPECT_EQ(result.err, kVersionBanner) << words[0];
    }
}

// Accepted options let the run go on to the project set-up, which finds no
// project in the empty directory.
TEST_F(ApplicationProgramTest, AcceptedOptionsReachTheProjectSetUp)
{
    for (const auto& words : std::vector<std::vector<std::string>>{
             {}, {"-o", "-xml", "-block", "+poly", "-GENOTYPE"}, {"-s", "3", "5", "-r"}}) {
        RunResult result = Run(words);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err,
            kVersionLine + "ERROR: no such file or directory: " + directory_.Path("edit_dir/") +
                "\n" + kTerminating);
    }
}

TEST_F(ApplicationProgramTest, OptionErrorsEndWithTerminating)
{
    // Option names are matched with their case, so "-HELP" is no help word. The argument of "-xml"
    // is reported in upper case, hence `X' for "x".
    const struct {
        std::vector<std::string> words;
        std::string report;
    } cases[] = {
        {{"-HELP"}, "ERROR in COMMAND LINE : invalid option -HELP\n"},
        {{"--Version"}, "ERROR in COMMAND LINE : invalid option --Version\n"},
        {{"-xml", "x"}, "ERROR in COMMAND LINE : invalid parameter to option -xml: `X'\n\n"},
        {{"-f", "51"},
            "ERROR in COMMAND LINE : invalid parameter to option -f: `51'\n"
            "  Must be a number from 0 to 50.\n"},
        {{"-keep", "-a"},
            "ERROR in COMMAND LINE : invalid parameter to option -a: `'\n"
            "  Flag requires a single argument.\n"},
    };
    for (const auto& c : cases) {
        RunResult result = Run(c.words);
        EXPECT_EQ(result.status, 1) << c.words[0];
        EXPECT_EQ(result.out, "") << c.words[0];
        EXPECT_EQ(result.err, kVersionLine + c.report + kTerminating) << c.words[0];
    }
}

TEST(ApplicationTest, VersionTextAndProgramDefaults)
{
    Application application;
    EXPECT_EQ(application.VersionText(), kVersionBanner);
    EXPECT_EQ(application.aceDir, "edit_dir/");
    EXPECT_EQ(application.phdDir, "phd_dir/");
    EXPECT_EQ(application.polyDir, "poly_dir/");
    EXPECT_EQ(application.outputFile, "duskmar.out");
    EXPECT_EQ(application.navFile, "duskmar.nav");
    EXPECT_EQ(application.indelNavFile, "indel.nav");
    EXPECT_EQ(application.refId, ".REF");
    EXPECT_EQ(application.tagType, "genotype");
    EXPECT_EQ(application.qualityLimit, 25);
    EXPECT_EQ(application.qualityWindow, 20);
    EXPECT_EQ(application.flankingLength, 10);
    EXPECT_FLOAT_EQ(application.scoreLimit, 70.0f);
    // The record's own defaults stay where the program sets none.
    EXPECT_EQ(application.maxIndelLength, 15);
    EXPECT_EQ(application.tagSource, "duskMar");
    EXPECT_TRUE(application.update);
    EXPECT_FALSE(application.writeNav);
}

}  // namespace
}  // namespace Duskmar
