// Settings files and the failures of a run, observed from outside: which
// settings file is read, how its keys, its "flag" lines and the command
// line override one another (seen through the report's command-line echo),
// every rejected settings line with its message and exit status, and the
// ways a run stops before or while reading the assembly.

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "end_to_end/project_run.h"

namespace EndToEnd {
namespace {

const std::string kTerminating = "\n\nDUSKMAR is terminating.\n\n";
const std::string kToStdout = "Writing output to standard output.\n\n";

// The report's command-line block, without its BEGIN_ and END_ lines.
std::string CommandLineEcho(const std::string& report)
{
    const std::string begin = "BEGIN_COMMAND_LINE\n", end = "END_COMMAND_LINE\n";
    std::size_t from = report.find(begin);
    std::size_t to = report.find(end);
    if (from == std::string::npos || to == std::string::npos || to < from)
        return "(no command-line block)";
    return report.substr(from + begin.size(), to - from - begin.size());
}

// The echo of the default settings, with the lines given in between (each
// with its own line end) standing after "-tag".
std::string Echo(const std::string& dir, const std::string& quality = "25",
    const std::string& window = "20", const std::string& extra = "")
{
    return " -dir      " + dir + "\n -ace      empty.ace\n -score    70\n -quality  " + quality +
        "\n -window   " + window + "\n -tag      genotype\n" + extra;
}

// A project whose assembly holds no contig: a run reads the settings, sets
// the project up, writes the report's header and footer and ends.
class SettingsRun : public ::testing::Test {
protected:
    void SetUp() override { project.Write("edit_dir/empty.ace", "AS 0 0\n"); }

    RunResult Duskmar(const std::vector<std::string>& args,
        const std::map<std::string, std::string>& env = {}, const std::string& workDir = "")
    {
        return project.Run(DUSKMAR_BIN, args, workDir, env);
    }

    // What a run with the settings file at path prints on standard error.
    std::string LoadedErr(const std::string& path) const
    {
        return kVersionLines + "Loading options from " + path + "\n" + kToStdout +
            "Reading the ACE file " + project.dir + "edit_dir/empty.ace\nUpdating the ACE file " +
            project.dir + "edit_dir/empty.ace\n";
    }

    ScratchProject project;
};

TEST_F(SettingsRun, AssemblyWithoutContigsGivesHeaderAndFooterOnly)
{
    RunResult run = Duskmar({});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err,
        kVersionLines + kToStdout + "Reading the ACE file " + project.dir +
            "edit_dir/empty.ace\nUpdating the ACE file " + project.dir + "edit_dir/empty.ace\n");
    const std::string rule(57, '-');
    EXPECT_EQ(MaskLines(MaskLines(run.out, "DUSKMAR_THUMBPRINT    "), "TIME                  "),
        "BEGIN_MESSAGE\n\nBEGIN_HEADER\n" + rule +
            "\nDUSKMAR Version 6.18    Build Apr 29 2009 15:42:54\n" + rule +
            "\nDUSKMAR_THUMBPRINT    *\nTIME                  *\nCURRENT_DIRECTORY     " +
            project.dir + "\nEND_HEADER\n\nBEGIN_COMMAND_LINE\n" + Echo(project.dir) +
            "END_COMMAND_LINE\nEND_MESSAGE\n");
    // The ACE update ran and found nothing to add.
    EXPECT_EQ(project.Read("edit_dir/empty.ace"), "AS 0 0\n");
}

// defaults < keys of the settings file < its "flag" lines < command line.
TEST_F(SettingsRun, LaterLayersOverrideEarlierOnes)
{
    struct Case {
        const char* name;
        std::string rc;  // empty: no settings file
        std::vector<std::string> args;
        std::string quality, window, extra;
    };
    const std::vector<Case> cases = {
        {"defaults", "", {"-ref", "-nav"}, "25", "20", " -ref      .REF\n -nav      duskmar.nav\n"},
        {"keys over defaults", "refID KEYREF\nnavfile sites\n", {"-ref", "-nav"}, "25", "20",
            " -ref      KEYREF\n -nav      sites.nav\n"},
        // The flag line comes first in the file and still wins over the key.
        {"flag lines over keys", "flag -ref FLAGREF -window 30\nrefID KEYREF\nnavfile sites\n",
            {"-nav"}, "25", "30", " -ref      FLAGREF\n -nav      sites.nav\n"},
        {"command line over flag lines", "flag -ref FLAGREF -window 30 -quality 30\nrefID KEYREF\n",
            {"-quality", "35", "-ref", "CMDREF"}, "35", "30", " -ref      CMDREF\n"},
        {"command line switches a flag line's setting off", "flag -ref FLAGREF -nav\n",
            {"-ref", "off", "-nav", "off"}, "25", "20", ""},
        // The key names the file; only "-output" sends the report there.
        {"outputfile alone does not redirect", "outputfile report.txt\n", {}, "25", "20", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.rc.empty())
            std::remove(project.Path(".duskmarrc").c_str());
        else
            project.Write(".duskmarrc", c.rc);
        RunResult run = Duskmar(c.args);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(CommandLineEcho(run.out), Echo(project.dir, c.quality, c.window, c.extra));
        EXPECT_EQ(LinesStartingWith(run.out, "RC_FILE"),
            c.rc.empty() ? "" : "RC_FILE               " + project.dir + ".duskmarrc\n");
    }
    EXPECT_FALSE(project.Has("edit_dir/report.txt"));
}

TEST_F(SettingsRun, OutputFileKeyNamesTheReportThatOutputWrites)
{
    project.Write(".duskmarrc", "outputfile report.txt\nflag -output\n");
    RunResult run = Duskmar({});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("Writing output to file " + project.dir + "edit_dir/report.txt\n\n"),
        std::string::npos);
    EXPECT_NE(project.Read("edit_dir/report.txt").find("END_COMMAND_LINE\nEND_MESSAGE\n"),
        std::string::npos);
}

// The directory keys move the project's layout; a "flag" line's -ace
// still wins over the ACE file that the assembly directory offers.
TEST_F(SettingsRun, DirectoryKeysMoveTheLayout)
{
    project.MakeDirectory("alt");
    project.Write("alt/second.ace.3", "AS 0 0\n");
    const std::string path = project.dir + ".duskmarrc";
    project.Write(".duskmarrc", "acedir alt\n");
    RunResult run = Duskmar({});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err,
        kVersionLines + "Loading options from " + path + "\n" + kToStdout +
            "Reading the ACE file " + project.dir + "alt/second.ace.3\nUpdating the ACE file " +
            project.dir + "alt/second.ace.3\n");
    EXPECT_EQ(LinesStartingWith(run.out, " -ace"), " -ace      second.ace.3\n");

    project.Write(".duskmarrc", "flag -ace empty.ace\nacedir alt\n");
    project.Write("alt/empty.ace", "AS 0 0\n");
    run = Duskmar({});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(
        run.err.find("Reading the ACE file " + project.dir + "alt/empty.ace\n"), std::string::npos);

    // A PHD directory that does not exist stops the set-up.
    project.Write(".duskmarrc", "phddir nowhere\n");
    run = Duskmar({});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
        kVersionLines + "Loading options from " + path +
            "\nERROR: no such file or directory: " + project.dir + "nowhere/\n" + kTerminating);
}

TEST_F(SettingsRun, DateKeyChoosesTheHeaderTimeFormat)
{
    // Each pattern as a shape: digits become 9.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"yymd", "9999/99/99 99:99:99"},
        {"YMD", "99/99/99 99:99:99"},
        {"mdyy", "99/99/9999 99:99:99"},
        {"MDY", "99/99/99 99:99:99"},
        {"DMYY", "99/99/9999 99:99:99"},
        {"dmy", "99/99/99 99:99:99"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        project.Write(".duskmarrc", "date " + c.first + "\n");
        RunResult run = Duskmar({});
        ASSERT_EQ(run.status, 0) << run.err;
        std::string time = LinesStartingWith(run.out, "TIME                  ");
        ASSERT_FALSE(time.empty());
        time = time.substr(22, time.size() - 23);
        for (char& ch : time)
            if (ch >= '0' && ch <= '9')
                ch = '9';
        EXPECT_EQ(time, c.second);
    }
    // With yymd the year leads with its four digits.
    project.Write(".duskmarrc", "date yymd\n");
    RunResult run = Duskmar({});
    const std::string time = LinesStartingWith(run.out, "TIME                  ");
    EXPECT_EQ(time.substr(22, 2), "20");
}

// Where the settings file comes from: "-rcfile", else the current
// directory, then HOME, then DUSKMAR_PATH.
TEST_F(SettingsRun, SettingsFileIsFoundInItsOrder)
{
    project.MakeDirectory("work");
    project.MakeDirectory("dpath");
    project.MakeDirectory("other");
    const std::string home = project.home + ".duskmarrc";
    const std::string here = project.dir + "work/.duskmarrc";
    const std::string dpath = project.dir + "dpath/.duskmarrc";
    const std::string named = project.dir + "other/named.rc";
    WriteFile(home, "refID HOMEREF\n");
    WriteFile(here, "refID HEREREF\n");
    WriteFile(dpath, "refID PATHREF\n");
    WriteFile(named, "refID NAMEDREF\n");
    const std::map<std::string, std::string> withPath = {{"DUSKMAR_PATH", project.dir + "dpath"}};
    const std::vector<std::string> args = {"-dir", project.dir, "-ref"};

    struct Case {
        const char* name;
        std::vector<std::string> extra;
        std::string remove;  // a file taken away before the run
        std::string path, ref;
    };
    const std::vector<Case> cases = {
        {"named file first", {"-rcfile", named}, "", named, "NAMEDREF"},
        {"-rcfile anywhere, the second one wins", {"-rcfile", here, "-ref", "-rcfile", named}, "",
            named, "NAMEDREF"},
        {"current directory", {}, "", here, "HEREREF"},
        {"home directory", {}, here, home, "HOMEREF"},
        {"DUSKMAR_PATH", {}, home, dpath, "PATHREF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.remove.empty())
            std::remove(c.remove.c_str());
        std::vector<std::string> words = args;
        words.insert(words.end(), c.extra.begin(), c.extra.end());
        RunResult run = Duskmar(words, withPath, "work");
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, LoadedErr(c.path));
        EXPECT_EQ(LinesStartingWith(run.out, "RC_FILE"), "RC_FILE               " + c.path + "\n");
        EXPECT_EQ(LinesStartingWith(run.out, " -ref"), " -ref      " + c.ref + "\n");
    }
    // DUSKMAR_PATH with a trailing slash gives the same path.
    RunResult slash = Duskmar(args, {{"DUSKMAR_PATH", project.dir + "dpath/"}}, "work");
    EXPECT_EQ(slash.status, 0);
    EXPECT_EQ(slash.err, LoadedErr(dpath));

    // No file anywhere and DUSKMAR_PATH unset: the defaults, no RC_FILE.
    std::remove(dpath.c_str());
    RunResult none = Duskmar(args, {}, "work");
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(LinesStartingWith(none.out, "RC_FILE"), "");
    EXPECT_EQ(LinesStartingWith(none.out, " -ref"), " -ref      .REF\n");
}

TEST_F(SettingsRun, CommentsAndBlankLinesLoadNothingButTheFileIsNamed)
{
    project.Write(".duskmarrc", "# settings\n\n   \n#refID X\n");
    RunResult run = Duskmar({});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, LoadedErr(project.dir + ".duskmarrc"));
    EXPECT_EQ(LinesStartingWith(run.out, "RC_FILE"),
        "RC_FILE               " + project.dir + ".duskmarrc\n");
    EXPECT_EQ(CommandLineEcho(run.out), Echo(project.dir));
}

TEST_F(SettingsRun, SettingsFileThatCannotBeFoundStopsTheRun)
{
    // A named file that does not open, even with a .duskmarrc at hand.
    project.Write(".duskmarrc", "refID HEREREF\n");
    const std::string missing = project.dir + "missing.rc";
    RunResult named = Duskmar({"-rcfile", missing});
    EXPECT_EQ(named.status, 1);
    EXPECT_EQ(named.out, "");
    EXPECT_EQ(named.err,
        kVersionLines + "Error: cannot open `" + missing + "' for reading\n" + kTerminating);

    RunResult last = Duskmar({"-ref", "-rcfile"});
    EXPECT_EQ(last.status, 1);
    EXPECT_EQ(last.out, "");
    EXPECT_EQ(
        last.err, kVersionLines + "Error: `-rcfile' requires a single argument\n" + kTerminating);

    // DUSKMAR_PATH set, but its directory holds no settings file.
    std::remove(project.Path(".duskmarrc").c_str());
    project.MakeDirectory("empty");
    RunResult path = Duskmar({}, {{"DUSKMAR_PATH", project.dir + "empty"}});
    EXPECT_EQ(path.status, 1);
    EXPECT_EQ(path.out, "");
    EXPECT_EQ(path.err,
        kVersionLines + "ERROR: $DUSKMAR_PATH is set, but I cannot open the .duskmarrc file:\n" +
            project.dir + "empty/.duskmarrc\n" + kTerminating);

    // ... which does not matter when the current directory has one.
    project.Write(".duskmarrc", "refID HEREREF\n");
    RunResult found = Duskmar({}, {{"DUSKMAR_PATH", project.dir + "empty"}});
    EXPECT_EQ(found.status, 0);
    EXPECT_EQ(found.err, LoadedErr(project.dir + ".duskmarrc"));
}

TEST_F(SettingsRun, EachRejectedLineStopsWithItsMessage)
{
    struct Case {
        std::string text;
        std::string message;  // after "in <path>"; empty: accepted
    };
    const std::vector<Case> cases = {
        {"acedir\n", "line 1: `acedir' requires a single argument"},
        {"phddir\n", "line 1: `phddir' requires a single argument"},
        {"polydir a b\n", "line 1: `polydir' requires a single argument"},
        {"outputfile\n", "line 1: `outputfile' requires a single argument"},
        {"navfile a b\n", "line 1: `navfile' requires a single argument"},
        {"refID\n", "line 1: `refID' requires a single argument"},
        {"columntag\n", "line 1: `columntag' requires a single argument"},
        {"columnindeltag a b\n", "line 1: `columnindeltag' requires a single argument"},
        {"indelhettag\n", "line 1: `indelhettag' requires a single argument"},
        {"verifiedtag a b\n", "line 1: `verifiedtag' requires a single argument"},
        {"manualtag\n", "line 1: `manualtag' requires a single argument"},
        {"date\n", "line 1: `date' requires a single argument"},
        {"# two comments\n\nphddir phd_dir/ #note\n",
            "line 3: `phddir' requires a single argument"},
        {"acedir edit_dir/ #note\n", ""},
        {"flag\n", "line 1: `flag' requires one or more arguments"},
        {"ranks 90 80 70 60\n", "line 1: `ranks' requires exactly 5 values between 0 and 99"},
        {"ranks 90 80 70 60 50 40\n", "line 1: `ranks' requires exactly 5 values between 0 and 99"},
        {"ranks 100 80 70 60 50\n", "line 1: `ranks' requires exactly 5 values between 0 and 99"},
        {"ranks 90 80 x 60 50\n", "line 1: `ranks' requires exactly 5 values between 0 and 99"},
        {"ranks 90 80 70 60 -1\n", "line 1: `ranks' requires exactly 5 values between 0 and 99"},
        {"ranks 99 95 90 70 50\n", ""},
        {"date ymdy\n", "line 1: invalid argument to `date' flag"},
        {"refID A\nrefid B\n", "line 2: unknown option `refid'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        project.Write(".duskmarrc", c.text);
        const std::string path = project.dir + ".duskmarrc";
        RunResult run = Duskmar({});
        if (c.message.empty()) {
            EXPECT_EQ(run.status, 0);
            EXPECT_EQ(run.err, LoadedErr(path));
            continue;
        }
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err,
            kVersionLines + "Loading options from " + path + "\nin " + path + c.message + "\n");
    }

    // The acedir comment word followed by one more word: a message without
    // file or line.
    project.Write(".duskmarrc", "acedir edit_dir/ #note more\n");
    RunResult run = Duskmar({});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
        kVersionLines + "Loading options from " + project.dir +
            ".duskmarrc\ntoo many arguments to `more'\n");
}

// The words of "flag" lines go through the option parser with the file's
// path as the source (no blank before the colon, unlike "COMMAND LINE ").
TEST_F(SettingsRun, FlagLineErrorsNameTheFile)
{
    const std::string path = project.dir + ".duskmarrc";
    struct Case {
        std::string text, error;
    };
    const std::vector<Case> cases = {
        {"flag -quality 51\n",
            "ERROR in " + path +
                ": invalid parameter to option -quality: `51'\n"
                "  Must be a number from 0 to 50.\n"},
        {"flag -h\n", "ERROR in " + path + ": invalid option -h\n"},
        {"flag -rcfile other\n", "ERROR in " + path + ": invalid option -rcfile\n"},
        {"flag -window\n", "ERROR in " + path + ": invalid parameter to option -window: `'\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        project.Write(".duskmarrc", c.text);
        RunResult run = Duskmar({});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err,
            kVersionLines + "Loading options from " + path + "\n" + c.error + kTerminating);
    }
    // On the command line the source is "COMMAND LINE ".
    std::remove(path.c_str());
    RunResult run = Duskmar({"-quality", "51"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
        kVersionLines +
            "ERROR in COMMAND LINE : invalid parameter to option -quality: `51'\n"
            "  Must be a number from 0 to 50.\n" +
            kTerminating);
}

TEST_F(SettingsRun, BadGroupPatternStopsBeforeTheAssemblyIsRead)
{
    RunResult run = Duskmar({"-group", "(ab"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
        kVersionLines + kToStdout +
            "error: invalid regular expression `(ab' as argument to -group flag\n" + kTerminating);
}

TEST_F(SettingsRun, MalformedAssemblyStopsTheRun)
{
    struct Case {
        std::string ace, message;
    };
    const std::string path = project.dir + "edit_dir/empty.ace";
    const std::vector<Case> cases = {
        {"XX 1 1\n", "in " + path + "line 1: expecting `AS' line"},
        {"\n\nAS 1 1\nCO\n", "invalid `CO' line"},
        {"\n\n", "in " + path + "line 2: unexpected EOF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ace);
        project.Write("edit_dir/empty.ace", c.ace);
        RunResult run = Duskmar({});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err,
            kVersionLines + kToStdout + "Reading the ACE file " + path +
                "\nError while reading the ace file:" + c.message + "\n" + kTerminating);
        EXPECT_EQ(project.Read("edit_dir/empty.ace"), c.ace);
    }
}

TEST_F(SettingsRun, ContigWithoutReadsIsSkipped)
{
    const std::string ace = "AS 1 0\n\nCO Lonely 4 0 0 U\nACGT\n\nBQ\n 9 9 9 9\n";
    project.Write("edit_dir/empty.ace", ace);
    RunResult run = Duskmar({"-nav"});
    EXPECT_EQ(run.status, 0);
    const std::string path = project.dir + "edit_dir/empty.ace";
    EXPECT_EQ(run.err,
        kVersionLines + kToStdout + "Reading the ACE file " + path +
            "\nReading contig `Lonely'\nwarning: contig `Lonely' contains no reads - skipping.\n"
            "Updating the ACE file " +
            path + "\n");
    EXPECT_EQ(run.out.find("BEGIN_CONTIG"), std::string::npos);
    const std::string end = " -nav      duskmar.nav\nEND_COMMAND_LINE\nEND_MESSAGE\n";
    ASSERT_GE(run.out.size(), end.size());
    EXPECT_EQ(run.out.substr(run.out.size() - end.size()), end);
    // A navigation file of a run without sites is its title line alone.
    const std::string nav = project.Read("edit_dir/duskmar.nav");
    EXPECT_EQ(MaskLines(nav, "TITLE: DUSKMAR  "), "TITLE: DUSKMAR  *\n");
    EXPECT_EQ(project.Read("edit_dir/empty.ace"), ace);
}

// Every read of the example filtered out by -group: the contig is skipped
// the same way, and the ACE update still runs without adding a tag.
TEST_F(SettingsRun, GroupThatSelectsNoReadEmptiesTheContig)
{
    const std::string example = std::string(TEST_DATA_DIR) + "/../../examples/project";
    std::remove(project.Path("edit_dir/empty.ace").c_str());
    project.CopyTree(example);
    const std::string ace = "edit_dir/amplicon1.fasta.screen.ace.1";
    RunResult run = Duskmar({"-group", "^X"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err,
        kVersionLines + kToStdout + "Reading the ACE file " + project.dir + ace +
            "\nReading contig `Contig1'\nWarning: skipping reference sequence amplicon1.REF\n"
            "warning: contig `Contig1' contains no reads - skipping.\nUpdating the ACE file " +
            project.dir + ace + "\n");
    EXPECT_EQ(LinesStartingWith(run.out, " -group"), " -group    ^X\n");
    EXPECT_EQ(run.out.find("BEGIN_CONTIG"), std::string::npos);
    EXPECT_EQ(project.Read(ace), ReadFile(example + "/" + ace));
}

}  // namespace
}  // namespace EndToEnd
