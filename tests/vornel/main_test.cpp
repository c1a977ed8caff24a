// Program tests of vornel: each runs the built program in a fresh
// temporary project and checks its files, output streams and exit status.

#include <csignal>
#include <cstdio>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "support/program_run.h"
#include "vornel/program_texts.h"
#include "vornel/trace_builder.h"

namespace Vornel {
namespace {

using namespace VornelTest;
using Duskmar::Testing::RunProgram;
using Duskmar::Testing::RunResult;

// What the progress meter prints over n traces on a stream that is no
// terminal.
std::string Progress(int n)
{
    // Works out the percentages from the number of traces, so a test states only how many the run
    // should go through, skipped and refused ones included.
    std::string text;
    int shown = 0;
    for (int k = 1; k <= n; ++k) {
        // Rounds up, so the last trace gives exactly 100 and the first never 0: for n = 3 the
        // steps are 34, 67 and 100.
        int p = (100 * k + n - 1) / n;
        // A percentage is printed once only. With n = 200 the first two traces both come to 1%,
        // and the second prints nothing.
        if (p > shown) {
            char line[32];
            std::snprintf(line, sizeof line, "%4d%% done\n", p);
            text += line;
            shown = p;
        }
    }
    return text;
}

// The TIME line differs from run to run, so it is replaced by the placeholder that the expected
// PHD files carry. Everything else in the file is still compared byte for byte.
std::string WithoutTime(const std::string& phd)
{
    return std::regex_replace(phd, std::regex("\nTIME: [^\n]*\n"), "\nTIME: @TIME@\n");
}

// The rows of a PHD file (between BEGIN_DNA and END_DNA).
std::string PhdRows(const std::string& phd)
{
    // Gives "" when either marker is missing. The 10 below is the length of "BEGIN_DNA" and its
    // newline, so the result starts at the first row and keeps the newline of the last.
    std::size_t from = phd.find("BEGIN_DNA\n");
    std::size_t to = phd.find("END_DNA\n");
    if (from == std::string::npos || to == std::string::npos)
        return "";
    return phd.substr(from + 10, to - from - 10);
}

// The first line of a POLY file starts with the trace's name. Cutting it lets the outputs of one
// read under two names be compared.
std::string WithoutFirstLine(const std::string& text)
{
    std::size_t eol = text.find('\n');
    return eol == std::string::npos ? "" : text.substr(eol + 1);
}

// Gives each test its own project directory, with the traces put in by Copy or Put, the program
// started by Run, and the results read back through Phd, Poly and Files. Nothing carries over from
// one test to the next, but several runs inside one test do share the outputs already written.
class VornelRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        // "home" lies beside the project's directories and starts empty, so a run finds an rc file
        // there only if the test wrote one. A failed assertion here keeps the test body from
        // running.
        for (const char* d : {"chromat_dir", "phd_dir", "poly_dir", "home"})
            ASSERT_EQ(mkdir((dir / d).c_str(), 0700), 0);
    }

    RunResult Run(const std::vector<std::string>& args, const std::string& input = "",
        std::map<std::string, std::string> env = {}, const std::string& cwd = "")
    {
        // HOME is filled in only when the caller gave none; env is taken by value so that this
        // does not reach the caller's map.
        if (!env.count("HOME"))
            env["HOME"] = dir / "home";
        return RunProgram(VORNEL_BIN, args, {cwd.empty() ? dir.path : cwd, input, env});
    }

    void Copy(const std::string& fixture, const std::string& name)
    {
        // An empty fixture is refused here, where its name can be shown. The assertion leaves only
        // this helper, though: the test itself goes on without the trace.
        std::string text = ReadFile(kData + fixture);
        ASSERT_FALSE(text.empty()) << fixture;
        WriteFile(dir / ("chromat_dir/" + name), text);
    }

    void Put(const std::string& name, const Bytes& bytes)
    {
        WriteBytes(dir / ("chromat_dir/" + name), bytes);
    }

    std::string Phd(const std::string& name)
    {
        return ReadFile(dir / ("phd_dir/" + name + ".phd.1"));
    }
    std::string Poly(const std::string& name)
    {
        return ReadFile(dir / ("poly_dir/" + name + ".poly"));
    }
    std::vector<std::string> Files(const std::string& sub) { return ListDir(dir / sub); }
    std::string Chromat(const std::string& name) { return dir / ("chromat_dir/" + name); }

    TempDir dir;
};

// A trace of 60 calls with a good quality everywhere.
TraceData Sixty(int q = 30)
{
    // The sequence is ACGT followed by 56 As. The 700 is used again by the test of invalid traces,
    // which moves a peak to that very position and expects a refusal.
    return TraceData::Simple(700, std::string(60, 'A').replace(0, 4, "ACGT"), q);
}

// ---- the conversion ----

TEST_F(VornelRun, HandMadeScfGivesTheWorkedOutPhdAndPolyFiles)
{
    // The copy is named small.scf because the expected files carry the name "small" in their text;
    // under another name they would not match.
    Copy("small#v2.scf", "small.scf");
    RunResult r = Run({});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, kBanner + Progress(1));
    std::string phd = Phd("small");
    // The shape of the time is checked on the untouched file, before WithoutTime blanks it. A day
    // below 10 is padded with a space, hence the space in the day's first place.
    EXPECT_TRUE(std::regex_search(phd,
        std::regex("\nTIME: [A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]\\d \\d\\d:\\d\\d:\\d\\d \\d{4}\n")))
        << phd;
    EXPECT_EQ(WithoutTime(phd), ReadFile(kData + "small.phd.1"));
    EXPECT_EQ(Poly("small"), ReadFile(kData + "small.poly"));
}

TEST_F(VornelRun, ScfVersionsAndGzipGiveTheSameFilesAndLeaveNoTemporaryFile)
{
    for (const char* fixture : {"small#v2.scf", "small#v3.scf", "small#v3.scf.gz"}) {
        // Takes what follows the "#" and drops the two version characters: "small#v3.scf.gz" gives
        // "v3.scf.gz", then ".scf.gz". All three fixtures thus lead to the same output name.
        std::string name = std::string(fixture).substr(std::string(fixture).find('#') + 1);
        name = "small" + name.substr(2);  // small.scf or small.scf.gz
        // The trace of the round before has to go: small.scf and small.scf.gz side by side would
        // be two traces for one output, and the progress would no longer be that of one.
        for (const std::string& f : Files("chromat_dir"))
            unlink(Chromat(f).c_str());
        Copy(fixture, name);
        // The outputs of the round before are still there; without -overwrite the trace would be
        // skipped and the old files compared again.
        RunResult r = Run({"-overwrite"});
        EXPECT_EQ(r.status, 0) << fixture;
        EXPECT_EQ(r.err, kBanner + Progress(1)) << fixture;
        EXPECT_EQ(WithoutTime(Phd("small")), ReadFile(kData + "small.phd.1")) << fixture;
        EXPECT_EQ(Poly("small"), ReadFile(kData + "small.poly")) << fixture;
        // Lists the project directory itself, where a decompressed copy left behind would show up
        // as a fifth entry.
        EXPECT_EQ(
            Files(""), (std::vector<std::string>{"chromat_dir", "home", "phd_dir", "poly_dir"}))
            << fixture;
    }
}

TEST_F(VornelRun, RealAbifTracesAndTheirScfConversionsAgree)
{
    // The "v2" and "v3" parts keep the outputs apart: 3100.ab1.gz becomes 3100, while
    // 3100.v3.scf.gz loses only .scf.gz and becomes 3100.v3.
    for (const char* f :
        {"3100.ab1.gz", "3100.v2.scf", "3100.v3.scf.gz", "3730.ab1.gz", "3730.v3.scf"})
        Copy(f, f);
    RunResult r = Run({});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, kBanner + Progress(5));
    EXPECT_EQ(Files("phd_dir"),
        (std::vector<std::string>{
            "3100.phd.1", "3100.v2.phd.1", "3100.v3.phd.1", "3730.phd.1", "3730.v3.phd.1"}));
    std::string rows3100 = PhdRows(Phd("3100"));
    // Pinning the row count also keeps the comparisons with rows3100 below from passing on empty
    // text.
    EXPECT_EQ(std::count(rows3100.begin(), rows3100.end(), '\n'), 795);
    // A row holds the base, its quality and its peak position. The 30 characters cover four whole
    // rows and the start of the fifth.
    EXPECT_EQ(rows3100.substr(0, 30), "C 5 3\nA 3 17\nA 4 26\nG 4 44\nA 4");
    // The newlines at both ends make these matches of whole lines, not of a part of a longer
    // value.
    EXPECT_NE(Phd("3100").find("\nCALL_METHOD: KB.bcp\nQUALITY_LEVELS: 99\n"), std::string::npos);
    EXPECT_NE(Phd("3100").find("\nTRACE_ARRAY_MAX_INDEX: 10302\n"), std::string::npos);
    for (const char* scf : {"3100.v2", "3100.v3"}) {
        EXPECT_EQ(PhdRows(Phd(scf)), rows3100) << scf;
        EXPECT_EQ(WithoutFirstLine(Poly(scf)), WithoutFirstLine(Poly("3100"))) << scf;
    }
    EXPECT_EQ(PhdRows(Phd("3730.v3")), PhdRows(Phd("3730")));
    EXPECT_EQ(WithoutFirstLine(Poly("3730.v3")), WithoutFirstLine(Poly("3730")));
    // The name, five numbers and newline take 15 characters; the 16th is the first base of the
    // next line.
    EXPECT_EQ(Poly("3730").substr(0, 16), "3730 1 1 1 1 1\nG");
    EXPECT_EQ(Files(""), (std::vector<std::string>{"chromat_dir", "home", "phd_dir", "poly_dir"}));
}

// An independent reader (io_lib's convert_trace and scf_dump) must find the
// same calls, qualities and peak positions in the same files.
TEST_F(VornelRun, CallsQualitiesAndPeaksMatchAnIndependentReader)
{
    if (Duskmar::Testing::FindOnPath("convert_trace").empty() ||
        Duskmar::Testing::FindOnPath("scf_dump").empty())
        GTEST_SKIP()
            << "convert_trace and scf_dump (Debian package staden-io-lib-utils) are not installed: "
               "the check against an independent reader is skipped";
    for (const char* f : {"3100.ab1.gz", "3730.ab1.gz", "3730.v3.scf"})
        Copy(f, f);
    ASSERT_EQ(Run({}).status, 0);
    struct Pair {
        const char* trace;
        const char* output;
        // Compressed traces are unpacked and converted to SCF for the reader; a plain SCF file is
        // dumped as it is.
        bool compressed;
    } pairs[] = {{"3100.ab1.gz", "3100", true}, {"3730.ab1.gz", "3730", true},
        {"3730.v3.scf", "3730.v3", false}};
    for (const Pair& p : pairs) {
        std::string scf = dir / "peer.scf";
        std::string command = p.compressed
            ? "gzip -dc '" + Chromat(p.trace) + "' | convert_trace -out_format scf > '" + scf + "'"
            : "cp '" + Chromat(p.trace) + "' '" + scf + "'";
        // Joined with "&&" so that a failed conversion or copy gives a nonzero status instead of a
        // dump of the file left by the previous trace.
        command += " && scf_dump '" + scf + "' > '" + (dir / "peer.txt") + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        std::istringstream dump(ReadFile(dir / "peer.txt"));
        std::string line, expected;
        bool inBases = false;
        while (std::getline(dump, line)) {
            // The dump is divided by headings in brackets, and only rows under [Bases] are wanted;
            // any other heading switches the reading off again.
            if (line.rfind("[", 0) == 0) {
                inBases = line == "[Bases]";
                continue;
            }
            std::istringstream words(line);
            std::string base;
            long peak = 0;
            int prob[4] = {0, 0, 0, 0};
            // A row counts only if it yields a base, a peak and all four values, which passes over
            // blank lines in the section.
            if (!inBases || !(words >> base >> peak >> prob[0] >> prob[1] >> prob[2] >> prob[3]))
                continue;
            // The four values stand in the order A, C, G, T, and the quality is the one of the
            // called base: a "C" takes prob[1]. A call such as N has no column of its own, so the
            // highest of the four is expected.
            std::size_t c = std::string("ACGT").find(base[0]);
            int q = c != std::string::npos ? prob[c] : *std::max_element(prob, prob + 4);
            expected += base + " " + std::to_string(q) + " " + std::to_string(peak) + "\n";
        }
        // Makes sure that the dump was really understood: a format the loop cannot read would
        // leave expected empty or short.
        EXPECT_GT(expected.size(), 3000u) << p.trace;
        EXPECT_EQ(PhdRows(Phd(p.output)), expected) << p.trace;
    }
}

// ---- which traces are converted ----

TEST_F(VornelRun, ExistingPhdFileIsSkippedSilentlyUnlessOverwrite)
{
    Copy("small#v2.scf", "small.scf");
    // The text "old" marks the file, so it can be told whether the run left it alone or rewrote
    // it.
    WriteFile(dir / "phd_dir/small.phd.1", "old");
    RunResult r = Run({});
    EXPECT_EQ(r.status, 0);
    // A skipped trace still counts in the progress, and no message tells of it.
    EXPECT_EQ(r.err, kBanner + Progress(1));
    EXPECT_EQ(Phd("small"), "old");
    // The PHD file alone decides: the trace is passed over as a whole, although its POLY file does
    // not exist.
    EXPECT_TRUE(Files("poly_dir").empty());

    for (const char* flag : {"-overwrite", "-o"}) {
        // Put back for each flag, or the second would be checked against what the first had
        // written.
        WriteFile(dir / "phd_dir/small.phd.1", "old");
        r = Run({flag});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(WithoutTime(Phd("small")), ReadFile(kData + "small.phd.1")) << flag;
        EXPECT_EQ(Poly("small"), ReadFile(kData + "small.poly")) << flag;
    }
}

TEST_F(VornelRun, OutputNamesLoseGzAndKnownExtensionsUnlessNostrip)
{
    // The suffix .gz goes in both modes, so r3.scf.gz is kept as r3.scf. The match is
    // case-sensitive (r4.SCF stays), a bare final dot counts as an extension, and an unknown one
    // such as .x1 is left alone.
    struct Case {
        const char* trace;
        const char* stripped;
        const char* kept;
    } cases[] = {
        {"r1.ab1", "r1", "r1.ab1"},
        {"r2.abi", "r2", "r2.abi"},
        {"r3.scf.gz", "r3", "r3.scf"},
        {"r4.SCF", "r4.SCF", "r4.SCF"},
        {"r5.ab", "r5", "r5.ab"},
        {"r6.x1", "r6.x1", "r6.x1"},
        {"r7.", "r7", "r7."},
        {"r8", "r8", "r8"},
    };
    Bytes scf = BuildScf(Sixty(), 2, 2, "");
    for (const Case& c : cases)
        Put(c.trace, scf);
    // Put wrote plain bytes under the .gz name. The -f makes gzip take a file that already has its
    // suffix; the result, r3.scf.gz.gz, is then moved back to the name wanted.
    ASSERT_EQ(std::system(("gzip -n -f '" + Chromat("r3.scf.gz") + "' && mv '" +
                  Chromat("r3.scf.gz.gz") + "' '" + Chromat("r3.scf.gz") + "'")
                              .c_str()),
        0);
    for (bool strip : {true, false}) {
        // Cleared for each mode because names such as r8 are the same in both: without -overwrite
        // they would be skipped, and files of the first mode would spoil the count.
        for (const char* d : {"phd_dir", "poly_dir"})
            for (const std::string& f : Files(d))
                unlink((dir / (std::string(d) + "/" + f)).c_str());
        RunResult r =
            Run(strip ? std::vector<std::string>{} : std::vector<std::string>{"-nostrip"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, kBanner + Progress(8));
        for (const Case& c : cases) {
            std::string name = strip ? c.stripped : c.kept;
            // "BEGIN_SEQUENCE " has 15 characters and the newline is one more, so the whole first
            // line is compared and a longer name cannot pass.
            EXPECT_EQ(Phd(name).substr(0, 15 + name.size() + 1), "BEGIN_SEQUENCE " + name + "\n")
                << c.trace;
            // The 11 characters after the name are five times " 1" and the newline.
            EXPECT_EQ(Poly(name).substr(0, name.size() + 11), name + " 1 1 1 1 1\n") << c.trace;
        }
        EXPECT_EQ(Files("phd_dir").size(), 8u);
    }
    // "-s" is the short form.
    RunResult r = Run({"-s", "-o"});
    EXPECT_EQ(r.status, 0);
    // The files of the -nostrip run are still there. Had -s not meant the same, new names such as
    // r1.phd.1 would have raised the count above 8.
    EXPECT_EQ(Files("phd_dir").size(), 8u);
}

TEST_F(VornelRun, ListFileAndStandardInputNameTheTraces)
{
    Copy("small#v2.scf", "small.scf");
    Copy("small#v3.scf", "other.scf");
    Copy("small#v3.scf", "third.scf");
    // Blank lines and leading spaces are passed over, and only the first word of a line is the
    // name. The progress of two traces shows that the blank lines are not counted either.
    WriteFile(dir / "list", "\n  other.scf  ignored words\n\nsmall.scf\n");
    for (const char* flag : {"-list", "-l"}) {
        for (const char* d : {"phd_dir", "poly_dir"})
            for (const std::string& f : Files(d))
                unlink((dir / (std::string(d) + "/" + f)).c_str());
        RunResult r = Run({flag, dir / "list"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, kBanner + Progress(2));
        // third.scf lies in chromat_dir but is not listed, so its absence shows that the list
        // replaces the search of the directory.
        EXPECT_EQ(Files("phd_dir"), (std::vector<std::string>{"other.phd.1", "small.phd.1"}))
            << flag;
    }
    // "-" reads the names from standard input. The other two POLY files in the check below are
    // left from the run before.
    RunResult r = Run({"-list", "-", "-overwrite"}, "third.scf\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, kBanner + Progress(1));
    EXPECT_EQ(
        Files("poly_dir"), (std::vector<std::string>{"other.poly", "small.poly", "third.poly"}));
}

TEST_F(VornelRun, ListedPathsWriteOnlyIntoThePhdAndPolyDirectories)
{
    ASSERT_EQ(mkdir((dir / "chromat_dir/sub").c_str(), 0700), 0);
    Copy("small#v2.scf", "sub/deep.scf");
    // The first entry has a file name behind its directory; the other four end in nothing, "." or
    // "..", from which no output name can be made.
    WriteFile(dir / "list", "sub/deep.scf\nsub/\n.\n..\nsub/..\n");
    RunResult r = Run({"-list", "list"});
    // A refused name does not fail the run.
    EXPECT_EQ(r.status, 0);
    // Five entries move the meter by 20% each, and the message on an entry follows that entry's
    // own progress line.
    EXPECT_EQ(r.err,
        kBanner +
            "  20% done\n  40% done\nERROR: invalid trace file name sub/ - skipping.\n"
            "  60% done\nERROR: invalid trace file name . - skipping.\n"
            "  80% done\nERROR: invalid trace file name .. - skipping.\n"
            " 100% done\nERROR: invalid trace file name sub/.. - skipping.\n");
    // Only the last part of the listed path goes into the output name, so no "sub" is needed below
    // phd_dir.
    EXPECT_EQ(Files("phd_dir"), std::vector<std::string>{"deep.phd.1"});
    EXPECT_EQ(Files("poly_dir"), std::vector<std::string>{"deep.poly"});
    EXPECT_EQ(Phd("deep").substr(0, 20), "BEGIN_SEQUENCE deep\n");
    EXPECT_EQ(Files("chromat_dir/sub"), std::vector<std::string>{"deep.scf"});
}

TEST_F(VornelRun, ListFileThatCannotBeOpenedEndsTheRun)
{
    RunResult r = Run({"-list", "nolist"});
    EXPECT_EQ(r.status, 1);
    // No progress line is expected, as the run ends before any trace. The message has no newline
    // of its own ahead of kTerminating, unlike the other errors that end a run.
    EXPECT_EQ(r.err, kBanner + "ERROR: can not open the file nolist" + kTerminating);
}

// ---- bad traces ----

TEST_F(VornelRun, InvalidTracesAreReportedAndSkipped)
{
    TraceData good = Sixty();
    AbifBuilder repeated(good);
    // The base order names G twice and C not at all, so the four channels cannot be told apart.
    repeated.Find("FWO_", 1)->data = {'G', 'A', 'T', 'G'};
    AbifBuilder peakBeyond(good);
    // The position is stored with its high byte first: 700 is 0x02BC, so data[0] becomes 0x02 and
    // data[1] 0xBC. This changes the first peak only.
    peakBeyond.Find("PLOC", 1)->data[1] = static_cast<std::uint8_t>(700 & 0xff);
    peakBeyond.Find("PLOC", 1)->data[0] = static_cast<std::uint8_t>(700 >> 8);
    Bytes truncated = AbifBuilder(good).Build();
    truncated.resize(truncated.size() - 10);
    Bytes scfCut = BuildScf(good, 3, 2, "");
    scfCut.resize(600);
    // The leading letters fix the order in which the run takes the traces, on which the expected
    // text below depends.
    Put("a_repeated.ab1", repeated.Build());
    Put("b_peak.ab1", peakBeyond.Build());
    Put("c_truncated.ab1", truncated);
    Put("d_cut.scf", scfCut);
    Put("e_noise", Bytes(500, 7));
    Put("f_bad.scf.gz", Bytes(50, 0x1f));
    Put("g_good.scf", BuildScf(good, 2, 2, ""));
    RunResult r = Run({});
    // Unlike an output that could not be written, an invalid trace leaves the exit status at 0.
    EXPECT_EQ(r.status, 0);
    std::string expected = kBanner;
    const char* bad[] = {
        "a_repeated.ab1", "b_peak.ab1", "c_truncated.ab1", "d_cut.scf", "e_noise", "f_bad.scf.gz"};
    // With seven traces the steps are 15, 29, 43, 58, 72, 86 and 100. Each trace therefore has a
    // line of its own, which the loop takes one by one and follows with that trace's error.
    std::string progress = Progress(7);
    std::istringstream lines(progress);
    std::string line;
    for (const char* b : bad) {
        std::getline(lines, line);
        expected += line + "\nERROR: invalid trace file " + Chromat(b) + " - skipping.\n";
    }
    std::getline(lines, line);
    expected += line + "\n";
    EXPECT_EQ(r.err, expected);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(Files("phd_dir"), std::vector<std::string>{"g_good.phd.1"});
    EXPECT_EQ(Files("poly_dir"), std::vector<std::string>{"g_good.poly"});
    EXPECT_EQ(Files(""), (std::vector<std::string>{"chromat_dir", "home", "phd_dir", "poly_dir"}));
}

TEST_F(VornelRun, MissingQualitiesAreWarnedOnStandardOutput)
{
    // Each case moves one thing across a limit. A bad quality refuses the trace at call 45 or 59
    // but not at 39 or 60; 0 and 100 are bad while 99 is accepted; an N or n may have 0. The trace
    // of 40 calls passes with a 0 at call 30, whereas one with 9 throughout, or with no calls, is
    // refused.
    struct Case {
        const char* name;
        int index;  // call changed, -1 for none
        char base;
        int quality;
        int all;  // quality of every other call
        int calls;
        bool converted;
    } cases[] = {
        {"q_a45", 45, 'A', 0, 30, 60, false},
        {"q_n45", 45, 'N', 0, 30, 60, true},
        {"q_n45low", 45, 'n', 0, 30, 60, true},
        {"q_a59", 59, 'C', 100, 30, 60, false},
        {"q_a60", 60, 'A', 0, 30, 61, true},
        {"q_a39", 39, 'A', 0, 30, 60, true},
        {"q_short", 30, 'A', 0, 30, 40, true},
        {"q_low", -1, 'A', 0, 9, 60, false},
        {"q_none", -1, 'A', 0, 30, 0, false},
        {"q_a40", 40, 'G', 99, 30, 60, true},
    };
    for (const Case& c : cases) {
        TraceData d = TraceData::Simple(800, std::string(c.calls, 'A'), c.all);
        // An index of -1 leaves all calls alike, and keeps the case without calls from writing
        // into an empty sequence.
        if (c.index >= 0) {
            d.bases[c.index] = c.base;
            d.quality[c.index] = static_cast<char>(c.quality);
        }
        Put(std::string(c.name) + ".ab1", AbifBuilder(d).Build());
    }
    RunResult r = Run({});
    EXPECT_EQ(r.status, 0);
    std::string out;
    std::vector<std::string> names;
    for (const Case& c : cases)
        names.push_back(c.name);
    // The run takes the traces by name, while the table is ordered by what it shows; the warnings
    // have to be expected in the run's order.
    std::sort(names.begin(), names.end());
    for (const std::string& n : names)
        for (const Case& c : cases)
            if (n == c.name && !c.converted)
                out += "Warning: missing quality values in trace file " + Chromat(n + ".ab1") +
                    " - skipping.\n";
    EXPECT_EQ(r.out, out);
    // The warnings go to standard output only, so the error stream holds just the banner and the
    // progress.
    EXPECT_EQ(r.err, kBanner + Progress(10));
    for (const Case& c : cases)
        EXPECT_EQ(Exists(dir / ("phd_dir/" + std::string(c.name) + ".phd.1")), c.converted)
            << c.name;
}

// ---- output that cannot be written ----

TEST_F(VornelRun, UnwritableOutputIsReportedAndLeavesNoPartialFile)
{
    Put("a.scf", BuildScf(Sixty(), 2, 2, ""));
    Put("b.scf", BuildScf(Sixty(), 2, 2, ""));
    Put("c.scf", BuildScf(Sixty(), 2, 2, ""));
    // a: its POLY path is a directory; b: its PHD file is a device that
    // takes no data; c is fine.
    ASSERT_EQ(mkdir((dir / "poly_dir/a.poly").c_str(), 0700), 0);
    // Opening the link works, but each write to /dev/full fails for lack of space, so the error
    // arises in the writing and not in the opening.
    ASSERT_EQ(symlink("/dev/full", (dir / "phd_dir/b.phd.1").c_str()), 0);
    // Needed for b: its link already stands at the PHD path, and without -overwrite the trace
    // would be skipped unwritten.
    RunResult r = Run({"-overwrite"});
    // The pass goes on, but a run that lost files has failed.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
        kBanner + "  34% done\nERROR: can not write the file " + (dir / "poly_dir/a.poly") +
            "\n  67% done\nERROR: can not write the file " + (dir / "phd_dir/b.phd.1") +
            "\n 100% done\n" + kTerminating);
    // A trace gets both files or neither: a has lost its PHD file because its POLY file failed,
    // and b has no POLY file and its link is gone.
    EXPECT_EQ(Files("phd_dir"), std::vector<std::string>{"c.phd.1"});
    EXPECT_EQ(Files("poly_dir"), (std::vector<std::string>{"a.poly", "c.poly"}));
    // The directory in the way is neither removed nor written into.
    EXPECT_TRUE(Files("poly_dir/a.poly").empty());
}

// ---- settings ----

TEST_F(VornelRun, UsageAndVersion)
{
    const std::string usage = " flag               function\n"
                              " ---------------    ----------------------------\n"
                              " -dir       (-d)    set the data directory\n"
                              " -help      (-h)    print this information\n"
                              " -list      (-l)    set the chromat list file\n"
                              " -overwrite (-o)    overwrite existing files\n"
                              " -nostrip   (-s)    leave extensions intact\n"
                              " -version           print VorNel version\n" +
        kRule + "\n\n";
    for (const char* flag : {"-h", "-help", "--help"}) {
        // -bogus alone would be an error with status 1. After a help flag it goes unreported, so
        // the usage text takes precedence over bad words that follow.
        RunResult r = Run({"-o", flag, "-bogus"});
        EXPECT_EQ(r.status, 0) << flag;
        EXPECT_EQ(r.err, kBanner + usage) << flag;
        EXPECT_EQ(r.out, "");
    }
    // The build stamp is matched by its shape, as its value varies. Since regex_match has to cover
    // the whole stream, nothing may stand before or after the version text.
    std::regex version(
        "\nVORNEL   Version 6\\.18\nBuild [A-Z][a-z]{2} [ 0-9]\\d \\d{4} \\d\\d:\\d\\d:\\d\\d\n\n");
    // The last case shows the version taking precedence over help, even when help is asked for
    // first.
    for (std::vector<std::string> args :
        {std::vector<std::string>{"-version"}, {"--version"}, {"-h", "-version"}}) {
        RunResult r = Run(args);
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(std::regex_match(r.err, version)) << r.err;
    }
}

TEST_F(VornelRun, FlagErrors)
{
    // A word without a dash is an invalid flag too, since the program takes no plain arguments.
    // Command-line errors name their source but no line.
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"-d"}, "in COMMAND LINE: `-d' requires an argument."},
        {{"-o", "-list"}, "in COMMAND LINE: `-list' requires an argument."},
        {{"-x"}, "in COMMAND LINE: invalid flag `-x'"},
        {{"chromat"}, "in COMMAND LINE: invalid flag `chromat'"},
    };
    for (const Case& c : cases) {
        RunResult r = Run(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, kBanner + "ERROR: " + c.message + "\n" + kTerminating);
    }
}

TEST_F(VornelRun, RcFileSettingsAndErrors)
{
    ASSERT_EQ(mkdir((dir / "traces").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((dir / "out").c_str(), 0700), 0);
    WriteFile(dir / "traces/t.scf", ReadFile(kData + "small#v2.scf"));
    // Covers the forms a directory may take: a relative name with a further word that is ignored,
    // an absolute path, and one that already ends in a slash.
    WriteFile(dir / ".vornelrc",
        "\nchromatdir traces extra\nphddir " + (dir / "out") +
            "\npolydir out/\n"
            "flag -o\nflag -nostrip\n");
    // Without the -o from the rc file this would make the run skip the trace, and the POLY file
    // expected below would be absent.
    WriteFile(dir / "out/t.scf.phd.1", "old");
    // Would end the run over a directory that does not exist, if it were read as well.
    WriteFile(dir / "home/.vornelrc", "chromatdir nowhere\n");
    RunResult r = Run({});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, kBanner + "Reading file " + (dir / ".vornelrc") + "\n" + Progress(1));
    EXPECT_EQ(Files("out"), (std::vector<std::string>{"t.scf.phd.1", "t.scf.poly"}));
    EXPECT_EQ(WithoutFirstLine(ReadFile(dir / "out/t.scf.poly")),
        WithoutFirstLine(ReadFile(kData + "small.poly")));

    struct Case {
        std::string rc;
        std::string message;
    } cases[] = {
        {"# a comment\n", "line 1: invalid option: #"},
        {"\nphddir\n", "line 2: `phddir' requires an argument"},
        {"chromatdir\n", "line 1: `chromatdir' requires an argument"},
        {"polydir  \n", "line 1: `polydir' requires an argument"},
        {"flags -o\n", "line 1: invalid option: flags"},
    };
    for (const Case& c : cases) {
        WriteFile(dir / ".vornelrc", c.rc);
        r = Run({});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err,
            kBanner + "Reading file " + (dir / ".vornelrc") + "\nERROR: in " + (dir / ".vornelrc") +
                c.message + "\n" + kTerminating);
    }
    // Bad flags are reported under a fixed name for the file, without its directory or a line
    // number.
    WriteFile(dir / ".vornelrc", "flag -o -zap\n");
    r = Run({});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
        kBanner + "Reading file " + (dir / ".vornelrc") +
            "\nERROR: in .vornelrc file: invalid flag `-zap'\n" + kTerminating);
}

TEST_F(VornelRun, RcFileFromHomeAndFromDuskmarPath)
{
    Copy("small#v2.scf", "small.scf");
    ASSERT_EQ(mkdir((dir / "shared").c_str(), 0700), 0);
    WriteFile(dir / "home/.vornelrc", "flag -s\n");
    RunResult r = Run({});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, kBanner + "Reading file " + (dir / "home/.vornelrc") + "\n" + Progress(1));
    // The .scf left in the name shows that the -s from the home file took effect.
    EXPECT_EQ(Files("phd_dir"), std::vector<std::string>{"small.scf.phd.1"});

    // The home file has to go first, as it would hide the one in the shared directory.
    unlink((dir / "home/.vornelrc").c_str());
    WriteFile(dir / "shared/.vornelrc", "flag -o\n");
    r = Run({}, "", {{"DUSKMAR_PATH", dir / "shared"}});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, kBanner + "Reading file " + (dir / "shared/.vornelrc") + "\n" + Progress(1));
    // The new output has lost its .scf, so the home file's -s no longer applies. The longer name
    // is from the first run.
    EXPECT_EQ(Files("phd_dir"), (std::vector<std::string>{"small.phd.1", "small.scf.phd.1"}));
}

// ---- directories ----

TEST_F(VornelRun, ProjectDirectoryFromDirFlagAndFromEditDir)
{
    Copy("small#v2.scf", "small.scf");
    ASSERT_EQ(mkdir((dir / "edit_dir").c_str(), 0700), 0);
    // Started inside edit_dir with no -dir, the run has to find the project one level up.
    RunResult r = Run({}, "", {}, dir / "edit_dir");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, kBanner + Progress(1));
    EXPECT_EQ(Files("phd_dir"), std::vector<std::string>{"small.phd.1"});

    r = Run({"-d", "edit_dir", "-o"});  // relative: cut back to the project
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, kBanner + Progress(1));

    // Started from the root directory, so the traces can be found only through the absolute path
    // given.
    r = Run({"-dir", dir.path, "-o"}, "", {}, "/");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, kBanner + Progress(1));

    // An absolute directory is never cut.
    r = Run({"-dir", dir / "edit_dir"});
    EXPECT_EQ(r.status, 1);
    // chromat_dir is looked for below edit_dir itself, which has none.
    EXPECT_EQ(r.err,
        kBanner + "ERROR: no such file or directory: " + (dir / "edit_dir/chromat_dir/") + "\n" +
            kTerminating);
}

TEST_F(VornelRun, DirectoryThatFailsItsCheckEndsTheRun)
{
    Copy("small#v2.scf", "small.scf");
    ASSERT_EQ(chmod((dir / "poly_dir").c_str(), 0500), 0);
    RunResult r = Run({});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
        kBanner + "ERROR: could not write to directory: " + (dir / "poly_dir/") + "\n" +
            kTerminating);
    // The trace could have been converted, so an empty phd_dir shows that the directories are
    // checked before any work is done.
    EXPECT_TRUE(Files("phd_dir").empty());

    // Removing a directory takes write permission on its parent, not on itself, so the mode set
    // above does not prevent it.
    ASSERT_EQ(rmdir((dir / "poly_dir").c_str()), 0);
    r = Run({});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
        kBanner + "ERROR: no such file or directory: " + (dir / "poly_dir/") + "\n" + kTerminating);
}

// ---- critical signals ----

TEST_F(VornelRun, CriticalSignalPrintsTheBannerAndExitsWithItsNumber)
{
    for (int signalNumber : {SIGSEGV, SIGBUS}) {
        // The program waits for its trace list on a pipe that stays open,
        // so the signal finds it inside its run.
        int input[2], errors[2];
        ASSERT_EQ(pipe(input), 0);
        ASSERT_EQ(pipe(errors), 0);
        pid_t child = fork();
        if (child == 0) {
            dup2(input[0], 0);
            dup2(errors[1], 2);
            // The child must not keep the ends that belong to the parent: holding the write end of
            // its own input, it could never see that input end.
            close(input[1]);
            close(errors[0]);
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            if (chdir(dir.path.c_str()) != 0)
                _exit(127);
            // chdir does not change PWD, so the variable is set to agree with the new directory.
            setenv("PWD", dir.path.c_str(), 1);
            setenv("HOME", (dir / "home").c_str(), 1);
            unsetenv("DUSKMAR_PATH");
            execl(VORNEL_BIN, VORNEL_BIN, "-list", "-", static_cast<char*>(nullptr));
            // Reached only when execl fails. _exit leaves without running the exit handlers and
            // flushing the buffers that the child copied from the test program.
            _exit(127);
        }
        ASSERT_GT(child, 0);
        close(input[0]);
        // As long as the parent held this write end open, reading errors[0] would never come to an
        // end, even after the child had gone.
        close(errors[1]);
        std::string err;
        char buf[512];
        // A read may bring only part of the banner, so the loop goes on until its closing rule has
        // arrived. It also stops at the end of the stream, so that a child that died early cannot
        // hang the test.
        while (err.find(kRule + "\n") == std::string::npos) {
            ssize_t n = read(errors[0], buf, sizeof buf);
            if (n <= 0)
                break;
            err.append(buf, static_cast<std::size_t>(n));
        }
        // The signal must not be sent sooner: the finished banner is the sign that the program is
        // up and running.
        ASSERT_EQ(err, kBanner);
        kill(child, signalNumber);
        ssize_t n;
        // Collects the rest until the stream ends, which happens when the child has exited.
        while ((n = read(errors[0], buf, sizeof buf)) > 0)
            err.append(buf, static_cast<std::size_t>(n));
        close(errors[0]);
        // Kept open until now: closing it before the signal would end the trace list and let the
        // program finish by itself.
        close(input[1]);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // The program has to leave by an ordinary exit with the signal's number as its status, 11
        // for SIGSEGV, and not be ended by the signal itself.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), signalNumber);
        const std::string rule68(68, '-');
        std::string headline = " A critical error has occurred.";
        // The headline has 31 characters and is filled with 37 spaces to the width of the rules.
        headline.resize(68, ' ');
        std::regex banner("\n" + rule68 + "\n" + headline + "\n [^\n]+\n" + rule68 + "\n\n");
        // The startup banner is cut off first. The line under the headline may hold any text, so
        // the same pattern serves both signals.
        EXPECT_TRUE(std::regex_match(err.substr(kBanner.size()), banner)) << err;
    }
}

}  // namespace
}  // namespace Vornel
