/*
 * Writes settings files into a temporary directory tree, lets RunContext load them, and checks the
 * fields they fill, the text on standard error and the way a failure comes out. LoadText hands one
 * file straight to LoadOptionsFile, while LoadRc goes through LoadRcFile, which first has to find
 * the file. A rejected line leaves LoadOptionsFile as a ParseError but makes LoadRcFile end the
 * process, so those cases need a death test. A bad flag, or a file that is required but cannot be
 * opened by LoadRcFile, ends in the int 1 instead. Current directory, HOME and DUSKMAR_PATH belong
 * to the whole process, so the fixture sets them before each test body runs.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "analysis/model/options.h"
#include "analysis/project/run_context.h"
#include "lib/parse_error.h"
#include "support/captured_output.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace Duskmar {
namespace {

using Testing::ScopedDirectory;
using Testing::ScopedEnv;
using Testing::TempDir;

// Every test runs in a fresh directory tree: "work/" is the current
// directory, "home/" is HOME and "shared/" may serve as DUSKMAR_PATH.
class SettingsFileTest : public ::testing::Test {
protected:
    // DUSKMAR_PATH starts out unset, because a value inherited from the developer's shell would
    // add a directory to the search and turn a missing file into an error. Tests that need the
    // variable set it themselves.
    SettingsFileTest() : home_("HOME"), path_("DUSKMAR_PATH")
    {
        home_.Set(root_ + "/home");
        path_.Unset();
    }

    // The tree, made before the test moves into "work/".
    static std::string MakeTree(const TempDir& temp)
    {
        // No test puts a file into "empty"; it serves as a DUSKMAR_PATH that exists but lacks the
        // settings file.
        for (const char* sub : {"work", "home", "shared", "empty"})
            temp.MakeDir(sub);
        return temp.path;
    }

    std::string Write(const std::string& relative, const std::string& text)
    {
        return temp_.Write(relative, text);
    }

    // Loads text as an rc file through LoadOptionsFile and returns what
    // it wrote on standard error.
    std::string LoadText(RunContext& context, Options& options, const std::string& text)
    {
        // LoadOptionsFile takes only the path and fills the settings through this pointer, so it
        // must be set before the call. LoadRcFile gets the Options as an argument and sets the
        // pointer itself.
        context.options = &options;
        std::string path = Write("work/settings", text);
        // The capture starts only after the file is written and ends right after the load, so the
        // returned text is the loader's alone.
        Testing::CapturedOutput capturedErr(Testing::CapturedOutput::kStderr);
        try {
            context.LoadOptionsFile(path);
        } catch (...) {
            // On a throw the captured text is dropped and only the exception reaches the caller. A
            // test that needs both has to do its own capturing, as the flag error test does.
            capturedErr.Finish();
            throw;
        }
        return capturedErr.Finish();
    }

    // LoadRcFile's result: its standard error, and whether it threw the int 1.
    struct Outcome {
        std::string errors;
        bool threw;
    };

    // Turns the int that LoadRcFile throws into a field, so that a test can check the message and
    // the settings after a failure. Other exception types are not caught here and would fail the
    // test.
    Outcome LoadRc(RunContext& context, Options& options)
    {
        Outcome outcome{"", false};
        Testing::CapturedOutput capturedErr(Testing::CapturedOutput::kStderr);
        try {
            context.LoadRcFile(options);
        } catch (int status) {
            // This has to be an EXPECT: the ASSERT macros return without a value and do not
            // compile in a function that returns an Outcome.
            EXPECT_EQ(status, 1);
            outcome.threw = true;
        }
        outcome.errors = capturedErr.Finish();
        return outcome;
    }

    // The order of these members matters. They are initialised from top to bottom: root_ needs
    // temp_, and work_ and the constructor body need root_. They are destroyed in reverse, so
    // work_ and the two variables go before the tree they point into.
    TempDir temp_{"settings_file_test"};
    std::string root_ = MakeTree(temp_);
    ScopedDirectory work_{root_ + "/work"};
    ScopedEnv home_;
    ScopedEnv path_;
};

// Also pins the small rewrites made on the way in: a directory gets a trailing slash only when it
// lacks one ("assembly" becomes "assembly/", "phd/" stays), and a navigator name without the
// suffix gets ".nav".
TEST_F(SettingsFileTest, EveryKeyFillsItsSetting)
{
    RunContext context;
    Options options;
    std::string errors = LoadText(context, options,
        "# project layout\n"
        "\n"
        "acedir   assembly\n"
        "phddir\tphd/\n"
        "polydir /data/poly\n"
        "outputfile report.txt\n"
        "navfile sites\n"
        "refID _ref\n"
        "columntag polymorphism\n"
        "columnindeltag indelSite\n"
        "indelhettag hetIndel\n"
        "verifiedtag verified\n"
        "manualtag manualGenotype\n"
        "ranks 98 90 80 60 30\n"
        "date YYMD\n"
        "   # an indented comment\n");
    EXPECT_EQ(errors, "Loading options from " + root_ + "/work/settings\n");
    EXPECT_EQ(options.aceDir, "assembly/");
    EXPECT_EQ(options.phdDir, "phd/");
    EXPECT_EQ(options.polyDir, "/data/poly/");
    EXPECT_EQ(options.outputFile, "report.txt");
    // Naming an output file does not yet send the report there, and naming a navigator file does
    // not yet write one. Those switches are set by -o and -nav, as the flag line test shows.
    EXPECT_FALSE(options.outputToFile);
    EXPECT_EQ(options.navFile, "sites.nav");
    EXPECT_FALSE(options.writeNav);
    EXPECT_EQ(options.refId, "_ref");
    EXPECT_EQ(context.columnTagTypes, (std::set<std::string>{"polymorphism"}));
    EXPECT_EQ(context.columnIndelTagTypes, (std::set<std::string>{"indelSite"}));
    EXPECT_EQ(context.hetIndelTagType, "hetIndel");
    EXPECT_EQ(context.verifiedTagTypes, (std::set<std::string>{"verified"}));
    EXPECT_EQ(context.manualTagTypes, (std::set<std::string>{"manualGenotype"}));
    EXPECT_EQ(std::vector<int>(context.rankThresholds, context.rankThresholds + 5),
        (std::vector<int>{98, 90, 80, 60, 30}));
    // Both sides format the same runDate, so the comparison holds whatever time the context was
    // created with.
    EXPECT_EQ(context.dateText, context.runDate.Format("%Y/%M/%D %h:%m:%s").AsStdString());
}

TEST_F(SettingsFileTest, TagSetsCollectAndOtherKeysKeepTheLastLine)
{
    RunContext context;
    Options options;
    // The second ranks line replaces all five values of the first. Its words are read as decimal
    // numbers with an optional plus sign and leading zeros, so 0099 gives 99.
    LoadText(context, options,
        "refID first\nverifiedtag a\nrefID second\nverifiedtag b\nverifiedtag a\n"
        "navfile x.nav\nnavfile y\nranks 1 2 3 4 5\nranks 0 +0 00 0 0099\n");
    EXPECT_EQ(options.refId, "second");
    // Three verifiedtag lines leave two entries, because the repeated "a" falls together with the
    // first one in the set.
    EXPECT_EQ(context.verifiedTagTypes, (std::set<std::string>{"a", "b"}));
    EXPECT_EQ(options.navFile, "y.nav");
    EXPECT_EQ(std::vector<int>(context.rankThresholds, context.rankThresholds + 5),
        (std::vector<int>{0, 0, 0, 0, 99}));
    // No indelhettag line was given, so this is the value a fresh context starts with.
    EXPECT_EQ(context.hetIndelTagType, "heterozygoteIndel");
}

TEST_F(SettingsFileTest, DateWordsChooseTheirPatternInAnyCase)
{
    // A doubled Y selects the four-digit year and a single one the two-digit year; the order of
    // the letters gives the order of the fields. The time part is the same in all six patterns.
    const std::pair<const char*, const char*> cases[] = {
        {"YYMD", "%Y/%M/%D %h:%m:%s"},
        {"ymd", "%y/%M/%D %h:%m:%s"},
        {"MdYy", "%M/%D/%Y %h:%m:%s"},
        {"MDY", "%M/%D/%y %h:%m:%s"},
        {"DMYY", "%D/%M/%Y %h:%m:%s"},
        {"dmy", "%D/%M/%y %h:%m:%s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        RunContext context;
        Options options;
        LoadText(context, options, std::string("date ") + c.first + "\n");
        EXPECT_EQ(context.dateText, context.runDate.Format(c.second).AsStdString());
    }
}

// The flag lines are applied after the last key, whatever their place in
// the file, and '#' means nothing in them.
TEST_F(SettingsFileTest, FlagLinesOverrideKeysAndRunAfterTheWholeFile)
{
    RunContext context;
    Options options;
    // The first line sets other.nav although "navfile sites" comes later in the file. If flags
    // were applied where they stand, the result would be sites.nav.
    LoadText(context, options,
        "flag -nav other.nav -tagsource #mine\n"
        "navfile sites\n"
        "outputfile report.txt\n"
        "flag -o\n"
        "flag -score 40\n");
    EXPECT_EQ(options.navFile, "other.nav");
    EXPECT_TRUE(options.writeNav);
    EXPECT_EQ(options.tagSource, "#mine");
    // The name comes from the key and the switch from the bare -o, so the two kinds of line add up
    // to one setting.
    EXPECT_EQ(options.outputFile, "report.txt");
    EXPECT_TRUE(options.outputToFile);
    EXPECT_FLOAT_EQ(options.scoreLimit, 40.0f);
}

TEST_F(SettingsFileTest, AFlagErrorNamesTheFileAndEndsInTheInt1)
{
    RunContext context;
    Options options;
    context.options = &options;
    // The bad option stands last, behind a key line and a valid flag, so that the checks below can
    // show what was applied before the error.
    std::string path = Write("work/settings", "refID keep\nflag -tagsource x -nosuch\n");
    Testing::CapturedOutput capturedErr(Testing::CapturedOutput::kStderr);
    int status = 0;
    try {
        context.LoadOptionsFile(path);
    } catch (int thrown) {
        status = thrown;
    }
    std::string errors = capturedErr.Finish();
    EXPECT_EQ(status, 1);
    EXPECT_EQ(errors,
        "Loading options from " + path + "\nERROR in " + path + ": invalid option -nosuch\n");
    // Nothing is rolled back: the key line and the flag to the left of the bad one keep their
    // effect after the throw.
    EXPECT_EQ(options.refId, "keep");
    EXPECT_EQ(options.tagSource, "x");
}

TEST_F(SettingsFileTest, RejectedLinesNameTheFileAndLine)
{
    const std::string ranks = "`ranks' requires exactly 5 values between 0 and 99";
    // Several rows mark a border of the rules. A trailing comment word counts as a second argument
    // for phddir, and keys are case-sensitive, so refid and Flag are unknown. For ranks, 100 and
    // -1 lie just outside the range, 7x shows that the whole word must be a number, and the
    // twenty-digit value must be refused instead of wrapping round into the range.
    const std::pair<const char*, std::string> cases[] = {
        {"acedir", "`acedir' requires a single argument"},
        {"acedir a b", "`acedir' requires a single argument"},
        {"phddir", "`phddir' requires a single argument"},
        {"phddir a #comment", "`phddir' requires a single argument"},
        {"polydir a b", "`polydir' requires a single argument"},
        {"outputfile", "`outputfile' requires a single argument"},
        {"navfile a b", "`navfile' requires a single argument"},
        {"refID", "`refID' requires a single argument"},
        {"columntag a b", "`columntag' requires a single argument"},
        {"columnindeltag", "`columnindeltag' requires a single argument"},
        {"indelhettag a b", "`indelhettag' requires a single argument"},
        {"verifiedtag", "`verifiedtag' requires a single argument"},
        {"manualtag a b", "`manualtag' requires a single argument"},
        {"date", "`date' requires a single argument"},
        {"date ymd dmy", "`date' requires a single argument"},
        {"date YYYY", "invalid argument to `date' flag"},
        {"flag", "`flag' requires one or more arguments"},
        {"ranks 99 95 90 70", ranks},
        {"ranks 99 95 90 70 50 10", ranks},
        {"ranks 99 95 90 70 100", ranks},
        {"ranks 99 95 90 70 -1", ranks},
        {"ranks 99 95 90 x 50", ranks},
        {"ranks 99 95 90 7x 50", ranks},
        {"ranks", ranks},
        {"ranks 99 95 90 70 99999999999999999999", ranks},
        {"refid x", "unknown option `refid'"},
        {"Flag -xml", "unknown option `Flag'"},
        {"-score 50", "unknown option `-score'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        RunContext context;
        Options options;
        try {
            LoadText(context, options, std::string("# settings\n\n") + c.first + "\nrefID late\n");
            ADD_FAILURE() << "accepted";
        } catch (const ParseError& e) {
            EXPECT_EQ(e.message, c.second);
            EXPECT_EQ(e.source, root_ + "/work/settings");
            EXPECT_EQ(e.line, 3);
        }
        // Loading stops at the rejected line, so "late" must not have arrived.
        EXPECT_EQ(options.refId, "");
    }
}

// The assembly directory alone may carry a trailing comment word; a word
// after that comment is named in an error of its own, without file or line.
TEST_F(SettingsFileTest, AnAceDirLineMayEndInAComment)
{
    RunContext context;
    Options options;
    LoadText(context, options, "acedir edit #the-assembly\n");
    EXPECT_EQ(options.aceDir, "edit/");

    // A lone # is enough to count as the comment word, and a slash already present is not doubled.
    Options other;
    LoadText(context, other, "acedir edit/ #\n");
    EXPECT_EQ(other.aceDir, "edit/");

    try {
        LoadText(context, options, "\nacedir edit #the assembly\n");
        ADD_FAILURE() << "accepted";
    } catch (const ParseError& e) {
        // The words after the key are "edit", "#the" and "assembly". The second is taken as the
        // comment, so the third is the one too many, and the message quotes it where other errors
        // quote the key.
        EXPECT_EQ(e.message, "too many arguments to `assembly'");
        EXPECT_EQ(e.source, "");
        EXPECT_EQ(e.line, 0);
        EXPECT_STREQ(e.what(), "too many arguments to `assembly'");
    }
}

TEST_F(SettingsFileTest, AFileOfCommentsLoadsNothingButIsStillAnnounced)
{
    RunContext context;
    Options options;
    // Untouched settings serve as the yardstick, so the test does not depend on what the default
    // directory is.
    Options defaults;
    std::string errors = LoadText(context, options, "# nothing\n\n   \n#flag -xml\n");
    EXPECT_EQ(errors, "Loading options from " + root_ + "/work/settings\n");
    EXPECT_EQ(options.aceDir, defaults.aceDir);
    // The last line would switch XML on if the # in front of it were overlooked.
    EXPECT_FALSE(options.xml);
}

TEST_F(SettingsFileTest, AFileThatCannotBeOpenedIsARuntimeError)
{
    RunContext context;
    Options options;
    context.options = &options;
    try {
        context.LoadOptionsFile(root_ + "/missing");
        ADD_FAILURE() << "opened";
    } catch (const std::runtime_error& e) {
        // Called directly, LoadOptionsFile reports a missing file by this exception. Through
        // LoadRcFile a missing named file gives a message on standard error and the int 1, as a
        // later test shows.
        EXPECT_EQ(std::string(e.what()), "unable to open " + root_ + "/missing for reading");
    }
}

// --- Finding the settings file ---

TEST_F(SettingsFileTest, WithoutAnyFileNothingIsLoadedOrSaid)
{
    RunContext context;
    Options options;
    Outcome outcome = LoadRc(context, options);
    EXPECT_FALSE(outcome.threw);
    EXPECT_EQ(outcome.errors, "");
    // The context is tied to the settings even when no file was found, so later code can rely on
    // the pointer.
    EXPECT_EQ(context.options, &options);
    EXPECT_EQ(context.rcFilePath.AsStdString(), "");

    path_.Set("");
    outcome = LoadRc(context, options);
    EXPECT_FALSE(outcome.threw);
    EXPECT_EQ(outcome.errors, "");
}

// The search takes the first of the current directory, HOME and
// DUSKMAR_PATH that holds the file; each step removes the file that won
// the step before.
TEST_F(SettingsFileTest, TheFirstDirectoryHoldingTheFileWins)
{
    const std::vector<std::string> order = {"work", "home", "shared"};
    // Each file stores the name of its own directory as refID, so the loaded value tells which one
    // was read.
    for (const std::string& dir : order)
        Write(dir + "/.duskmarrc", "refID " + dir + "\n");
    path_.Set(root_ + "/shared");
    for (const std::string& winner : order) {
        SCOPED_TRACE(winner);
        RunContext context;
        Options options;
        Outcome outcome = LoadRc(context, options);
        EXPECT_FALSE(outcome.threw);
        const std::string expected = root_ + "/" + winner + "/.duskmarrc";
        EXPECT_EQ(context.rcFilePath.AsStdString(), expected);
        EXPECT_EQ(outcome.errors, "Loading options from " + expected + "\n");
        EXPECT_EQ(options.refId, winner);
        // An ASSERT, because if the file stayed, the next rounds would find it again and fail for
        // a misleading reason.
        ASSERT_EQ(std::remove(expected.c_str()), 0);
    }
}

TEST_F(SettingsFileTest, DuskmarPathGetsASlashWhenItHasNone)
{
    Write("shared/.duskmarrc", "refID shared\n");
    // Both spellings must lead to the same path, with exactly one slash before the file name.
    for (const std::string& value : {root_ + "/shared", root_ + "/shared/"}) {
        SCOPED_TRACE(value);
        path_.Set(value);
        RunContext context;
        Options options;
        Outcome outcome = LoadRc(context, options);
        EXPECT_FALSE(outcome.threw);
        EXPECT_EQ(context.rcFilePath.AsStdString(), root_ + "/shared/.duskmarrc");
        EXPECT_EQ(options.refId, "shared");
    }
}

TEST_F(SettingsFileTest, ADuskmarPathWithoutTheFileIsAnError)
{
    // The current directory and HOME hold no settings file here, so the search gets as far as
    // DUSKMAR_PATH. A directory named there must hold the file, whereas the other two may lack it
    // without a word.
    path_.Set(root_ + "/empty");
    RunContext context;
    Options options;
    Outcome outcome = LoadRc(context, options);
    EXPECT_TRUE(outcome.threw);
    EXPECT_EQ(outcome.errors,
        "ERROR: $DUSKMAR_PATH is set, but I cannot open the .duskmarrc file:\n" + root_ +
            "/empty/.duskmarrc\n");
    EXPECT_EQ(context.rcFilePath.AsStdString(), "");
}

TEST_F(SettingsFileTest, ANamedFileIsTheOnlyOneTried)
{
    // This file would win an ordinary search. It stays in place for both halves of the test, so
    // reading it by mistake would show up as refID "work".
    Write("work/.duskmarrc", "refID work\n");
    std::string named = Write("my.rc", "refID named\n");
    RunContext context;
    Options options;
    options.rcFile = named;
    Outcome outcome = LoadRc(context, options);
    EXPECT_FALSE(outcome.threw);
    EXPECT_EQ(context.rcFilePath.AsStdString(), named);
    EXPECT_EQ(outcome.errors, "Loading options from " + named + "\n");
    EXPECT_EQ(options.refId, "named");

    RunContext second;
    Options missing;
    // A missing named file is an error and does not fall back to the search. The message repeats
    // the name as it was given, without making it absolute.
    missing.rcFile = "nosuch.rc";
    outcome = LoadRc(second, missing);
    EXPECT_TRUE(outcome.threw);
    EXPECT_EQ(outcome.errors, "Error: cannot open `nosuch.rc' for reading\n");
    EXPECT_EQ(missing.refId, "");
    EXPECT_EQ(second.options, &missing);
}

// What a ParseError composes is printed, and the program ends at once.
TEST_F(SettingsFileTest, ARejectedLineEndsTheProgramWithStatus1)
{
    Write("work/.duskmarrc", "refID x\nrefid y\n");
    // EXPECT_EXIT runs the block in a child process and matches the child's standard error, so the
    // exit does not end the test program. The pattern has no ^ because the announcement and the
    // file name come before the matched part.
    EXPECT_EXIT(
        {
            RunContext context;
            Options options;
            context.LoadRcFile(options);
        },
        testing::ExitedWithCode(1), "line 2: unknown option `refid'\n$");

    // Of the words a, #b and c the last is the surplus one. Here ^ and $ enclose the whole output,
    // which shows that no file or line is printed with this message; [^\n]* stands for the path,
    // which depends on the temporary directory.
    Write("work/.duskmarrc", "acedir a #b c\n");
    EXPECT_EXIT(
        {
            RunContext context;
            Options options;
            context.LoadRcFile(options);
        },
        testing::ExitedWithCode(1), "^Loading options from [^\n]*\ntoo many arguments to `c'\n$");
}

}  // namespace
}  // namespace Duskmar
