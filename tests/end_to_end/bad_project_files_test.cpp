// Bad project files and project directories that cannot be written,
// through duskmar on a scratch copy of the example project. A file that
// is cut or holds no usable data is named in a message and makes its read
// unusable or is left as it is; a write that fails ends the run with
// status 1 and the system's reason; a reference placed complemented gets
// its coverage runs in its own positions. In every case each project file
// stays whole and readable by an independent parser (Debian's
// python3-biopython: Bio.Sequencing.Ace and Bio.Sequencing.Phd).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "end_to_end/project_run.h"
#include "support/biopython_reader.h"

namespace EndToEnd {
namespace {

const std::string kExample = std::string(TEST_DATA_DIR) + "/../../examples/project";
const std::string kAce = "edit_dir/amplicon1.fasta.screen.ace.1";

// What the parser reads in every ACE file of edit_dir/ and every PHD file
// of phd_dir/ (but those named after the project), one line per file.
const char kParseScript[] = R"(import os, sys
from Bio.Sequencing import Ace, Phd
project, skipped = sys.argv[1], set(sys.argv[2:])
for name in sorted(os.listdir(project + "/edit_dir")):
    if ".ace" in name:
        with open(project + "/edit_dir/" + name) as handle:
            ace = Ace.read(handle)
        print("ACE", name, ace.ncontigs, [len(contig.reads) for contig in ace.contigs])
for name in sorted(os.listdir(project + "/phd_dir")):
    if name not in skipped:
        with open(project + "/phd_dir/" + name) as handle:
            phd = Phd.read(handle)
        print("PHD", name, phd.file_name, len(phd.sites), phd.sites[-1])
)";

std::string Canonical(const std::string& dir)
{
    return std::filesystem::canonical(dir).string() + "/";
}

// A report or a standard error text with the project's own path and the
// values of the moment made placeholders.
std::string Stable(const std::string& text, const ScratchProject& project)
{
    std::string stable = MaskLines(text, "DUSKMAR_THUMBPRINT    ");
    stable = MaskLines(stable, "TIME                  ");
    return ReplaceAll(
        ReplaceAll(stable, Canonical(project.dir), "@PROJECT@/"), project.dir, "@PROJECT@/");
}

// The lines of text between the line begin and the line end, both
// included.
std::string Block(const std::string& text, const std::string& begin, const std::string& end)
{
    const std::size_t from = text.find(begin + "\n");
    const std::size_t to = text.find(end + "\n", from);
    if (from == std::string::npos || to == std::string::npos)
        return "";
    return text.substr(from, to + end.size() + 1 - from);
}

// The XML report's coverage block for the runs of a plain one.
std::string XmlCoverage(const std::string& plain)
{
    std::istringstream lines(plain);
    std::string line, xml = "<block-coverage>";
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string start, end, coverage;
        if (words >> start >> end >> coverage)
            xml += "\n      <coverage>" + start + " " + end + " " + coverage + "</coverage>";
    }
    return xml + "\n    </block-coverage>";
}

class BadProjectFiles : public ::testing::Test {
protected:
    void SetUp() override { project.CopyTree(kExample); }

    RunResult Analyse(const std::vector<std::string>& extra = {},
        const std::map<std::string, std::string>& env = {}) const
    {
        std::vector<std::string> args = {"-dir", Canonical(project.dir)};
        args.insert(args.end(), extra.begin(), extra.end());
        return project.Run(DUSKMAR_BIN, args, "", env);
    }

    // The parser reads every ACE and PHD file of the project (but the
    // skipped ones) as it reads those of the example project.
    void ExpectReadable(const std::vector<std::string>& skipped = {}) const
    {
        ExpectReadable(project, skipped);
    }

    void ExpectReadable(
        const ScratchProject& which, const std::vector<std::string>& skipped = {}) const
    {
        if (!Duskmar::Testing::BiopythonReader::Available())
            return;
        EXPECT_EQ(Parse(which.dir, skipped), Parse(kExample, skipped));
    }

    static std::string Parse(const std::string& dir, const std::vector<std::string>& skipped)
    {
        std::vector<std::string> args{dir};
        args.insert(args.end(), skipped.begin(), skipped.end());
        return Duskmar::Testing::BiopythonReader::Run(kParseScript, args);
    }

    ScratchProject project;
};

TEST_F(BadProjectFiles, PhdFileCutBeforeEndDnaIsNamedAndLeftAsItIs)
{
    ScratchProject intact;
    intact.CopyTree(kExample);
    RunResult baseline = intact.Run(DUSKMAR_BIN, {"-dir", Canonical(intact.dir)});
    ASSERT_EQ(baseline.status, 0) << baseline.err;

    // The first 150 lines: the header and part of the rows.
    const std::string phd = "phd_dir/S1-fwd.phd.1";
    std::string text = project.Read(phd);
    std::size_t at = 0;
    for (int line = 0; line < 150; ++line)
        at = text.find('\n', at) + 1;
    const std::string cut = text.substr(0, at);
    ASSERT_EQ(cut.find("END_DNA"), std::string::npos);
    project.Write(phd, cut);

    const std::string warning =
        "Warning: the PHD file @PROJECT@/" + phd + " ends before END_DNA - PHD file not updated\n";
    // Twice: a second run finds the file as the first left it.
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        RunResult result = Analyse();
        EXPECT_EQ(result.status, 0) << result.err;
        const std::string err = Stable(result.err, project);
        EXPECT_EQ(ReplaceAll(err, warning, ""), Stable(baseline.err, intact)) << err;
        EXPECT_NE(err.find(warning), std::string::npos) << err;
        EXPECT_EQ(project.Read(phd), cut);
    }
    // The other reads' files were tagged.
    EXPECT_NE(project.Read("phd_dir/S1-rev.phd.1").find("SOURCE: duskMar"), std::string::npos);
    ExpectReadable({"S1-fwd.phd.1"});
}

TEST_F(BadProjectFiles, PolyFileWithoutPeakRowsMakesTheReadUnusable)
{
    // The read of a heterozygous sample at 131 and 187: without peak data
    // it must not be genotyped at all.
    const std::string poly = "poly_dir/S2-fwd.poly";
    const std::string missingLine = "    Unable to open file @PROJECT@/" + poly + " - skipping.\n";
    const std::string skippedLine =
        "    No peak row for the read's bases in file @PROJECT@/" + poly + " - skipping.\n";

    // What a run makes of the project when the POLY file is missing.
    ScratchProject missing;
    missing.CopyTree(kExample);
    std::filesystem::remove(missing.Path(poly));
    RunResult reference = missing.Run(DUSKMAR_BIN, {"-dir", Canonical(missing.dir)});
    ASSERT_EQ(reference.status, 0) << reference.err;
    const std::string referenceErr = Stable(reference.err, missing);
    ASSERT_NE(referenceErr.find(missingLine), std::string::npos) << referenceErr;
    EXPECT_EQ(
        Block(reference.out, "BEGIN_GENOTYPE", "END_GENOTYPE").find("S2-fwd"), std::string::npos);
    const Files referenceFiles = WithoutDates(Snapshot(missing));

    std::string binary;
    unsigned state = 12345;
    for (int i = 0; i < 3000; ++i) {
        state = state * 1103515245u + 12345u;
        binary += static_cast<char>(state >> 16);
    }
    struct Case {
        const char* what;
        std::string content;
        bool directory;
    };
    const Case cases[] = {
        {"empty", "", false},
        {"header only", "S2-fwd 1 1 1 1 1\n", false},
        {"garbage", "hello world\nthis is no peak file\n", false},
        {"binary", binary, false},
        {"directory", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchProject bad;
        bad.CopyTree(kExample);
        if (c.directory) {
            std::filesystem::remove(bad.Path(poly));
            bad.MakeDirectory(poly);
        } else {
            bad.Write(poly, c.content);
        }
        RunResult run = bad.Run(DUSKMAR_BIN, {"-dir", Canonical(bad.dir)});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(Stable(run.err, bad), ReplaceAll(referenceErr, missingLine, skippedLine));
        EXPECT_EQ(Stable(run.out, bad), Stable(reference.out, missing));
        EXPECT_EQ(WithoutDates(Snapshot(bad)), referenceFiles);
        ExpectReadable(bad);
    }
}

TEST_F(BadProjectFiles, PhdDirectoryThatCannotBeWrittenEndsTheRun)
{
    const std::string phdDir = Canonical(project.dir) + "phd_dir/";
    // The first PHD file that the analysis rewrites.
    const std::string target = " - PHD file " + phdDir + "S2-fwd.phd.1 not updated\n";
    struct Case {
        const char* failingAs;  // the fault shim's setting that names the directory
        std::string message;  // a pattern
    };
    const Case cases[] = {
        {"DUSKMAR_FAULT_READONLY",
            "ERROR: Could not open file `" + phdDir +
                "temp[0-9]{12}XXXXXX' for writing \\(Read-only file system\\)"},
        {"DUSKMAR_FAULT_FULL",
            "ERROR: Could not write file `" + phdDir +
                "temp[0-9]{12}[A-Za-z0-9]{6}' \\(No space left on device\\)"},
    };
    const Files before = Snapshot(project);
    // The sanitizers' runtime wants to be the first library loaded; the
    // preloaded one comes before it.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string asanOptions =
        std::string(asan && *asan ? std::string(asan) + ":" : "") + "verify_asan_link_order=0";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failingAs);
        RunResult run = Analyse(
            {}, {{"LD_PRELOAD", FAULT_SHIM}, {"ASAN_OPTIONS", asanOptions}, {c.failingAs, phdDir}});
        EXPECT_EQ(run.status, 1) << run.err;
        // The message, then the end of the run; nothing after it.
        const std::string end = target + "\n\nDUSKMAR is terminating.\n\n";
        const std::size_t at = run.err.rfind("ERROR: ");
        ASSERT_NE(at, std::string::npos) << run.err;
        const std::string last = run.err.substr(at);
        ASSERT_GT(last.size(), end.size()) << run.err;
        EXPECT_EQ(last.substr(last.size() - end.size()), end) << run.err;
        EXPECT_TRUE(
            std::regex_match(last.substr(0, last.size() - end.size()), std::regex(c.message)))
            << last;
        EXPECT_EQ(run.err.find("unexpected error"), std::string::npos) << run.err;
        // Every file as it was, no temporary file beside them.
        EXPECT_EQ(Snapshot(project), before);
    }
    ExpectReadable();
}

TEST_F(BadProjectFiles, ComplementedReferenceCoversItsOwnPositions)
{
    // The runs in the reference's own positions 1 to 420: those of the
    // reference placed uncomplemented, and the same seen from the other end
    // when it is placed complemented.
    const std::string forward = "BEGIN_COVERAGE\n"
                                "1         7         0\n"
                                "8         8         1\n"
                                "9         9         2\n"
                                "10        12        3\n"
                                "13        13        4\n"
                                "14        17        5\n"
                                "18        20        6\n"
                                "21        24        7\n"
                                "25        31        8\n"
                                "32        36        9\n"
                                "37        380       10\n"
                                "381       387       9\n"
                                "388       392       8\n"
                                "393       393       7\n"
                                "394       401       6\n"
                                "402       402       5\n"
                                "403       405       4\n"
                                "406       408       3\n"
                                "409       411       2\n"
                                "412       414       1\n"
                                "415       420       0\n"
                                "END_COVERAGE\n";
    const std::string complemented = "BEGIN_COVERAGE\n"
                                     "1         6         0\n"
                                     "7         9         1\n"
                                     "10        12        2\n"
                                     "13        15        3\n"
                                     "16        18        4\n"
                                     "19        19        5\n"
                                     "20        27        6\n"
                                     "28        28        7\n"
                                     "29        33        8\n"
                                     "34        40        9\n"
                                     "41        384       10\n"
                                     "385       389       9\n"
                                     "390       396       8\n"
                                     "397       400       7\n"
                                     "401       403       6\n"
                                     "404       407       5\n"
                                     "408       408       4\n"
                                     "409       411       3\n"
                                     "412       412       2\n"
                                     "413       413       1\n"
                                     "414       420       0\n"
                                     "END_COVERAGE\n";
    const std::string placed = "AF amplicon1.REF U 1\n";
    ASSERT_NE(project.Read(kAce).find(placed), std::string::npos);
    for (const char orientation : {'U', 'C'}) {
        SCOPED_TRACE(std::string(1, orientation));
        project.CopyTree(kExample);
        project.Write(kAce,
            ReplaceAll(project.Read(kAce), placed,
                std::string("AF amplicon1.REF ") + orientation + " 1\n"));
        RunResult run = Analyse({"-ref"});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(Block(run.out, "BEGIN_COVERAGE", "END_COVERAGE"),
            orientation == 'U' ? forward : complemented);
        RunResult xml = Analyse({"-ref", "-xml", "ON", "-update", "OFF"});
        EXPECT_EQ(xml.status, 0) << xml.err;
        EXPECT_NE(xml.out.find(XmlCoverage(orientation == 'U' ? forward : complemented)),
            std::string::npos)
            << xml.out;
        ExpectReadable();
    }
}

}  // namespace
}  // namespace EndToEnd
