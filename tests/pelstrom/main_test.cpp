// The pelstrom program, run in fresh temporary projects: command line,
// FASTA reading, output files byte for byte, messages and exit statuses.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "pelstrom/trace_bytes.h"
#include "support/temp_project.h"

namespace Duskmar {
namespace {

using Testing::ReadFile;
using Testing::RunResult;
using Testing::TempProject;

using pelstrom_test::ExpectedAbif;
using pelstrom_test::ExpectedScf;
using pelstrom_test::FromHex;
using pelstrom_test::MaskedTime;

const std::string kBin = PELSTROM_BIN;
const std::string kData = std::string(TEST_DATA_DIR) + "/pelstrom/";

// The program prints one more line end after this text, so the comparisons append "\n" to it.
const char* const kUsage = "\nUsage:\n"
                           "pelstrom [filename] [arguments]\n"
                           "\n"
                           "  [filename]  is the file containing sequences in FASTA format.\n"
                           "  [arguments] can be one or more of the following:\n"
                           "     -q [number]  to set the quality value for the phd file\n"
                           "     -r [string]  write a reference phd file; [string] is optional\n"
                           "     -abi         write the chromat file in ABI format.\n"
                           "\n"
                           "pelstrom -h (or --help)     print this help message\n"
                           "pelstrom -v (or --version)  print the version\n";

// The PHD rows between BEGIN_DNA and END_DNA.
std::string PhdRows(const std::string& phd)
{
    const size_t begin = phd.find("BEGIN_DNA\n");
    const size_t end = phd.find("END_DNA\n");
    // A missing marker must not look like an empty block: the test of a record without letters
    // expects "" and would otherwise pass on a file that has no rows section at all.
    if (begin == std::string::npos || end == std::string::npos)
        return "<no rows>";
    // The 10 is the length of "BEGIN_DNA" with its line end, so the result starts at the first row
    // and keeps the line end of the last one.
    return phd.substr(begin + 10, end - begin - 10);
}

// The progress lines of one record; no POLY line when poly is empty.
std::string Progress(
    const std::string& chromat, const std::string& phd, const std::string& poly = "")
{
    // Each record starts with a blank line. The single line end that closes the whole run is not
    // included, because it comes once however many records there are; callers add it.
    std::string lines = "\nWriting chromat file " + chromat + "\nWriting " + phd + "\n";
    if (!poly.empty())
        lines += "Writing " + poly + "\n";
    return lines;
}

// gtest builds a new fixture for each test, so tests never see each other's files. Runs within one
// test do share the project, and a later run finds what an earlier one left there.
class PelstromProgram : public ::testing::Test {
protected:
    RunResult Run(const std::vector<std::string>& args, const std::string& workDir = "")
    {
        return project.Run(kBin, args, workDir);
    }
    // Writes a FASTA file into the project and runs pelstrom on it.
    RunResult RunOn(const std::string& fasta, std::vector<std::string> options = {})
    {
        project.Write("in.fa", fasta);
        // The file name has to come first: the program takes its first argument as the file and
        // refuses a file name among the options. The list is passed by value, so the caller's copy
        // stays as it was.
        options.insert(options.begin(), "in.fa");
        return Run(options);
    }
    std::string Dir(const char* subdirectory) const { return project.Path(subdirectory); }

    TempProject project;
};

// --- the trace, PHD and POLY files of one record --------------------------

TEST_F(PelstromProgram, SingleBaseScfIsLaidOutByteForByte)
{
    RunResult run = RunOn(">one\nA\n");
    ASSERT_EQ(0, run.status) << run.err;
    // 128-byte header for 24 points, then 24 records of A, C, G, T.
    std::string expected =
        FromHex("2e736366 00000018 00000080 00000000 00000000 00000000 00000000 00000000 00000000"
                "322e3030 00000002");
    // The fields above take 11 x 4 = 44 bytes; 84 zero bytes fill the header up to 128, the offset
    // given in its third field.
    expected += std::string(84, '\0');
    // One base gives 12 x (1 + 1) = 24 points. Its peak is centred on sample 12 with 640 and falls
    // away evenly to 32 at samples 6 and 18.
    const unsigned a[24] = {0, 0, 0, 0, 0, 0, 32, 128, 320, 464, 576, 624, 640, 624, 576, 464, 320,
        128, 32, 0, 0, 0, 0, 0};
    // A record holds four 16-bit samples, high byte first: 640 becomes 02 80. Only the first
    // channel has a signal, so the other three add six zero bytes, and the file has 128 + 24 x 8 =
    // 320 bytes.
    for (unsigned sample : a) {
        expected += static_cast<char>(sample >> 8);
        expected += static_cast<char>(sample & 0xFF);
        expected += std::string(6, '\0');
    }
    const std::string scf = project.Read("chromat_dir/one.scf");
    EXPECT_EQ(320u, scf.size());
    EXPECT_EQ(expected, scf);
}

TEST_F(PelstromProgram, SingleBaseAbifIsLaidOutByteForByte)
{
    RunResult run = RunOn(">one\nA\n", {"-abi"});
    ASSERT_EQ(0, run.status) << run.err;
    std::string expected =
        FromHex("41424946 0000 00000000 00000000 0000 001c 00000006 00000000 00000080 00000000");
    // The fields above take 34 bytes, and 94 filler bytes, FF here and not zero as in the SCF
    // header, bring the directory to offset 128.
    expected += std::string(94, '\xFF');
    // Six entries of 28 bytes end at 128 + 168 = 296 (hex 128), where the first channel starts.
    // Each channel has 24 samples in 48 bytes, so the offsets go up by 48: 296, 344, 392, 440.
    expected += FromHex("46574f5f 00000001 0002 0001 00000004 00000004 41434754 00000000"
                        "4c414e45 00000001 0004 0002 00000001 00000002 00500000 00000000"
                        "44415441 00000009 0004 0002 00000018 00000030 00000128 00000000"
                        "44415441 0000000a 0004 0002 00000018 00000030 00000158 00000000"
                        "44415441 0000000b 0004 0002 00000018 00000030 00000188 00000000"
                        "44415441 0000000c 0004 0002 00000018 00000030 000001b8 00000000");
    ASSERT_EQ(296u, expected.size());
    // The same peak as in the SCF file but one sample earlier: 640 stands at sample 11, not 12.
    // The channels are stored one after another here, not interleaved by point.
    const unsigned a[24] = {0, 0, 0, 0, 0, 32, 128, 320, 464, 576, 624, 640, 624, 576, 464, 320,
        128, 32, 0, 0, 0, 0, 0, 0};
    for (unsigned sample : a) {
        expected += static_cast<char>(sample >> 8);
        expected += static_cast<char>(sample & 0xFF);
    }
    expected += std::string(3 * 48, '\0');  // C, G and T stay flat
    const std::string abif = project.Read("chromat_dir/one");
    EXPECT_EQ(488u, abif.size());
    EXPECT_EQ(expected, abif);
}

TEST_F(PelstromProgram, MixedCaseRecordGivesExactScfPhdAndPoly)
{
    RunResult run = Run({kData + "acgtn.fasta"});
    ASSERT_EQ(0, run.status) << run.err;
    EXPECT_EQ("", run.err);
    EXPECT_EQ(Progress(Dir("chromat_dir/acgtn.scf"), Dir("phd_dir/acgtn.phd.1"),
                  Dir("poly_dir/acgtn.poly")) +
            "\n",
        run.out);
    const std::string scf = project.Read("chromat_dir/acgtn.scf");
    // Five bases give 12 x (5 + 1) = 72 points of 8 bytes each. The N counts like the other
    // letters, though it has no channel of its own.
    EXPECT_EQ(128u + 8 * 72, scf.size());
    EXPECT_EQ(ExpectedScf("ACGTN"), scf);
    EXPECT_EQ(ReadFile(kData + "acgtn#scf.phd.1"), MaskedTime(project.Read("phd_dir/acgtn.phd.1")));
    EXPECT_EQ(ReadFile(kData + "acgtn.poly"), project.Read("poly_dir/acgtn.poly"));
}

TEST_F(PelstromProgram, MixedCaseRecordGivesExactAbifAndNamesItWithoutExtension)
{
    RunResult run = Run({kData + "acgtn.fasta", "-abi"});
    ASSERT_EQ(0, run.status) << run.err;
    EXPECT_EQ(
        Progress(Dir("chromat_dir/acgtn"), Dir("phd_dir/acgtn.phd.1"), Dir("poly_dir/acgtn.poly")) +
            "\n",
        run.out);
    const std::string abif = project.Read("chromat_dir/acgtn");
    EXPECT_EQ(296u + 8 * 72, abif.size());
    EXPECT_EQ(ExpectedAbif("ACGTN"), abif);
    // The format decides the name as well as the content, so an ABI run must not leave an SCF file
    // beside its own.
    EXPECT_FALSE(project.Has("chromat_dir/acgtn.scf"));
    // The expected PHD text differs between the two formats, so each has its own data file; the
    // POLY text is the same for both.
    EXPECT_EQ(ReadFile(kData + "acgtn#abi.phd.1"), MaskedTime(project.Read("phd_dir/acgtn.phd.1")));
    EXPECT_EQ(ReadFile(kData + "acgtn.poly"), project.Read("poly_dir/acgtn.poly"));
}

TEST_F(PelstromProgram, NeighbouringPeaksOfOneChannelShareTheirOutermostSample)
{
    ASSERT_EQ(0, RunOn(">aa\nAA\n").status);
    const std::string scf = project.Read("chromat_dir/aa.scf");
    EXPECT_EQ(ExpectedScf("AA"), scf);
    // Sample 18 lies under both peaks; A is the first sample of its record.
    const size_t at = 128 + 8 * 18;
    // The peaks are centred on samples 12 and 24, and each gives 32 (hex 20) at sample 18. The
    // expected value is 32 and not 64, so overlapping samples of a channel are not added up. The
    // length 2 is needed because the literal begins with a null byte, which would otherwise end
    // the string.
    EXPECT_EQ(std::string("\x00\x20", 2), scf.substr(at, 2));
    ASSERT_EQ(0, RunOn(">aa\nAA\n", {"-abi"}).status);
    EXPECT_EQ(ExpectedAbif("AA"), project.Read("chromat_dir/aa"));
}

TEST_F(PelstromProgram, HeaderFieldsFollowThePointCount)
{
    // 100 bases: 1212 points.
    ASSERT_EQ(
        0, RunOn(">long\n" + std::string(50, 'G') + "\n" + std::string(50, 't') + "\n").status);
    const std::string scf = project.Read("chromat_dir/long.scf");
    EXPECT_EQ(128u + 8 * 1212, scf.size());
    // Hex 4bc is 1212, that is 12 x (100 + 1). Both sequence lines count towards it, and the
    // lower-case half is painted like upper case.
    EXPECT_EQ(FromHex("000004bc"), scf.substr(4, 4));
    EXPECT_EQ(ExpectedScf(std::string(50, 'G') + std::string(50, 'T')), scf);
    EXPECT_NE(std::string::npos,
        project.Read("phd_dir/long.phd.1").find("\nTRACE_ARRAY_MAX_INDEX: 1211\n"));

    ASSERT_EQ(0, RunOn(">long\n" + std::string(100, 'c') + "\n", {"-abi"}).status);
    const std::string abif = project.Read("chromat_dir/long");
    EXPECT_EQ(296u + 8 * 1212, abif.size());
    // DATA 9: elements, data size, offset; DATA 12's offset.
    EXPECT_EQ(FromHex("000004bc 00000978 00000128"), abif.substr(184 + 12, 12));
    // The sixth entry is at 128 + 5 x 28 = 268, with its offset 20 bytes in. Three channels lie
    // before the last one: 296 + 3 x 2424 = 7568, hex 1d90.
    EXPECT_EQ(FromHex("00001d90"), abif.substr(268 + 20, 4));
    EXPECT_EQ(ExpectedAbif(std::string(100, 'C')), abif);
}

TEST_F(PelstromProgram, RecordWithoutLettersGivesFlatTraceAndEmptyRows)
{
    RunResult run = RunOn(">empty\n12 *-.\n");
    ASSERT_EQ(0, run.status) << run.err;
    // Digits, blanks and signs are not bases. With none left, the trace still has 12 x (0 + 1) =
    // 12 points, so the highest index is 11 and the file is never without samples.
    EXPECT_EQ(ExpectedScf(""), project.Read("chromat_dir/empty.scf"));
    EXPECT_EQ(128u + 96, project.Read("chromat_dir/empty.scf").size());
    const std::string phd = project.Read("phd_dir/empty.phd.1");
    EXPECT_NE(std::string::npos, phd.find("\nTRACE_ARRAY_MAX_INDEX: 11\n"));
    EXPECT_EQ("", PhdRows(phd));
    EXPECT_EQ("empty 1 1 1 1 1\n", project.Read("poly_dir/empty.poly"));
}

TEST_F(PelstromProgram, OtherLettersKeepTheirSlotAndRowsButGetNoPeak)
{
    ASSERT_EQ(0, RunOn(">iupac\nRyA\n").status);
    EXPECT_EQ(ExpectedScf("RYA"), project.Read("chromat_dir/iupac.scf"));
    // The A stays at 36, its place as third letter, although R and Y paint nothing. Rows carry the
    // letters in upper case and the default quality of 59.
    EXPECT_EQ("R 59 12\nY 59 24\nA 59 36\n", PhdRows(project.Read("phd_dir/iupac.phd.1")));
    EXPECT_EQ("iupac 1 1 1 1 1\n"
              "R 12 300000 1 N  -1  -1 -1 0 0 0 0\n"
              "Y 24 300000 1 N  -1  -1 -1 0 0 0 0\n"
              "A 36 300000 1 N  -1  -1 -1 60000 0 0 0\n",
        project.Read("poly_dir/iupac.poly"));
}

// --- FASTA reading -----------------------------------------------------------

TEST_F(PelstromProgram, WritesEveryRecordInFileOrder)
{
    RunResult run = Run({kData + "three#unterminated.fasta"});
    ASSERT_EQ(0, run.status) << run.err;
    std::string expected;
    for (const char* name : {"seq1", "seq2", "seq3"})
        expected += Progress(Dir("chromat_dir/") + name + ".scf", Dir("phd_dir/") + name + ".phd.1",
            Dir("poly_dir/") + name + ".poly");
    // The closing line end appears once after the last record, not once for each.
    EXPECT_EQ(expected + "\n", run.out);
    EXPECT_EQ("", run.err);
    // The text before the first header starts the first record; its lines
    // and blank lines join; the last line needs no line end.
    EXPECT_EQ(ExpectedScf("ACACGT"), project.Read("chromat_dir/seq1.scf"));
    EXPECT_EQ(ExpectedScf("GGCC"), project.Read("chromat_dir/seq2.scf"));
    EXPECT_EQ(ExpectedScf("TTAA"), project.Read("chromat_dir/seq3.scf"));
    EXPECT_EQ("T 59 12\nT 59 24\nA 59 36\nA 59 48\n", PhdRows(project.Read("phd_dir/seq3.phd.1")));
    // A find result of 0 means that the file begins with this line.
    EXPECT_EQ(0u, project.Read("poly_dir/seq1.poly").find("seq1 1 1 1 1 1\n"));
}

TEST_F(PelstromProgram, RecordNamesAreTheFirstWordAfterTheMarker)
{
    struct Case {
        const char* header;
        const char* name;
    } cases[] = {
        {"  >seq1 a description", "seq1"},
        {">  spaced\tname", "spaced"},
        {">tabbed\tdescription", "tabbed"},
        {">crlf\r", "crlf"},
        {">", ""},
    };
    // Each header gets a project of its own, so a file left by one case cannot satisfy the check
    // of the next. The empty name is accepted too and gives a file called just ".scf".
    for (const Case& c : cases) {
        TempProject fresh;
        fresh.Write("in.fa", std::string(c.header) + "\nACGT\n");
        RunResult run = fresh.Run(kBin, {"in.fa"});
        EXPECT_EQ(0, run.status) << c.header << run.err;
        EXPECT_TRUE(fresh.Has(std::string("chromat_dir/") + c.name + ".scf")) << c.header;
        // "BEGIN_SEQUENCE " has 15 characters and the line end is one more, so 16 plus the name's
        // length cuts out exactly the first line.
        EXPECT_EQ(std::string("BEGIN_SEQUENCE ") + c.name + "\n",
            fresh.Read(std::string("phd_dir/") + c.name + ".phd.1").substr(0, 16 + strlen(c.name)))
            << c.header;
    }
}

TEST_F(PelstromProgram, FileWithoutHeaderWritesNothing)
{
    for (const char* text : {"", "ACGT\nACGT\n", "\n  \n"}) {
        TempProject fresh;
        fresh.Write("in.fa", text);
        RunResult run = fresh.Run(kBin, {"in.fa"});
        // A file without records is not an error: the status is 0 and the output is only the line
        // end that closes a run.
        EXPECT_EQ(0, run.status);
        EXPECT_EQ("\n", run.out);
        EXPECT_EQ("", run.err);
        EXPECT_TRUE(std::filesystem::is_empty(fresh.Path("chromat_dir")));
        EXPECT_TRUE(std::filesystem::is_empty(fresh.Path("phd_dir")));
    }
}

TEST_F(PelstromProgram, LastLineWithoutLineEndBelongsToItsRecord)
{
    ASSERT_EQ(0, RunOn(">tail\nAC\nGT").status);
    EXPECT_EQ(ExpectedScf("ACGT"), project.Read("chromat_dir/tail.scf"));
    // A header that ends the file without a line end still makes a record, with an empty sequence
    // and a flat trace.
    ASSERT_EQ(0, RunOn(">only").status);
    EXPECT_EQ(ExpectedScf(""), project.Read("chromat_dir/only.scf"));
}

// --- options -------------------------------------------------------------------

TEST_F(PelstromProgram, QualityIsWrittenAsTyped)
{
    // The value is checked as a number but written as text, so "+7" keeps its sign and "12.5" its
    // fraction. When the option is repeated, the last value counts.
    struct Case {
        std::vector<std::string> options;
        const char* rows;
    } cases[] = {
        {{}, "A 59 12\nC 59 24\n"}, {{"-q", "0"}, "A 0 12\nC 0 24\n"},
        {{"-q", "12.5"}, "A 12.5 12\nC 12.5 24\n"}, {{"-q", "+7"}, "A +7 12\nC +7 24\n"},
        {{"-q", "10", "-q", "20"}, "A 20 12\nC 20 24\n"},
        {{"-q 30"}, "A 30 12\nC 30 24\n"},  // an argument with a blank is two words
    };
    for (const Case& c : cases) {
        RunResult run = RunOn(">q\nac\n", c.options);
        EXPECT_EQ(0, run.status) << run.err;
        // Every pass writes the same q.phd.1, so this also shows that an existing file is replaced
        // and not appended to.
        EXPECT_EQ(c.rows, PhdRows(project.Read("phd_dir/q.phd.1")));
    }
}

TEST_F(PelstromProgram, ArgumentErrorsAreReportedAndWriteNothing)
{
    // A number outside the range, such as -1, gets another message than text that is no number,
    // such as "5.". The word after -q is always taken as its value, so "-q -r" complains about -r.
    // Help is known only as the first argument, and a first argument that is not a help or version
    // word is taken as the file, even "-abi".
    struct Case {
        std::vector<std::string> args;
        const char* err;
    } cases[] = {
        {{"in.fa", "-q", "60"}, "\nERROR: quality value must be from 0 to 59.\n\n"},
        {{"in.fa", "-q", "-1"}, "\nERROR: quality value must be from 0 to 59.\n\n"},
        {{"in.fa", "-q", "abc"}, "\nERROR: invalid quality value abc\n\n"},
        {{"in.fa", "-q", "5."}, "\nERROR: invalid quality value 5.\n\n"},
        {{"in.fa", "-q"}, "\nERROR: invalid quality value \n\n"},
        {{"in.fa", "-q", "-r"}, "\nERROR: invalid quality value -r\n\n"},
        {{"in.fa", "-x"}, "\nERROR: invalid command line argument -x\n\n"},
        {{"in.fa", "-abi", "-h"}, "\nERROR: invalid command line argument -h\n\n"},
        {{"-abi", "in.fa"}, "\nERROR: invalid command line argument in.fa\n\n"},
        {{"-abi"}, "\nERROR: can not open file -abi\n"},
        {{"missing.fa", "-r"}, "\nERROR: can not open file missing.fa\n"},
    };
    // The file has to exist, so that the cases naming it fail because of their arguments and not
    // because of a missing input.
    project.Write("in.fa", ">s\nACGT\n");
    for (const Case& c : cases) {
        RunResult run = Run(c.args);
        EXPECT_EQ(1, run.status) << c.err;
        EXPECT_EQ(c.err, run.err);
        // Not even the line end that closes a normal run is printed.
        EXPECT_EQ("", run.out) << c.err;
        EXPECT_TRUE(std::filesystem::is_empty(Dir("chromat_dir"))) << c.err;
        EXPECT_TRUE(std::filesystem::is_empty(Dir("phd_dir"))) << c.err;
    }
}

TEST_F(PelstromProgram, UsageAndVersion)
{
    RunResult none = Run({});
    // The same usage text goes to the error stream in both cases, but the status tells them apart:
    // 1 when arguments are missing, 0 when help was asked for.
    EXPECT_EQ(1, none.status);
    EXPECT_EQ(std::string(kUsage) + "\n", none.err);
    EXPECT_EQ("", none.out);
    for (const char* word : {"-h", "-help", "--help"}) {
        // The arguments after the help word are not checked: a quality of 99 would be refused in a
        // normal run.
        RunResult help = Run({word, "-q", "99"});
        EXPECT_EQ(0, help.status) << word;
        EXPECT_EQ(std::string(kUsage) + "\n", help.err) << word;
        EXPECT_EQ("", help.out);
    }
    // The date and time vary, so only their form is checked. The day may be padded with a blank,
    // and regex_match demands that nothing else is printed.
    const std::regex banner("\npelstrom Version 6\\.18 \\([A-Z][a-z]{2} [ 0-9][0-9] [0-9]{4} "
                            "[0-9]{2}:[0-9]{2}:[0-9]{2}\\)\n\n");
    for (const char* word : {"-v", "-version", "--version"}) {
        RunResult version = Run({word});
        EXPECT_EQ(0, version.status) << word;
        EXPECT_TRUE(std::regex_match(version.err, banner)) << version.err;
        EXPECT_EQ("", version.out);
    }
}

// --- reference mode ------------------------------------------------------------

TEST_F(PelstromProgram, ReferenceModeWritesTheFirstRecordWithTheSuffixAndNoPoly)
{
    const std::string fasta = ">seq1\nACGT\n>seq2\nGG\n>seq3\nTT\n";
    RunResult run = RunOn(fasta, {"-r"});
    ASSERT_EQ(0, run.status) << run.err;
    EXPECT_EQ(
        Progress(Dir("chromat_dir/seq1.REF.scf"), Dir("phd_dir/seq1.REF.phd.1")) + "\n", run.out);
    EXPECT_EQ(ExpectedScf("ACGT"), project.Read("chromat_dir/seq1.REF.scf"));
    const std::string phd = project.Read("phd_dir/seq1.REF.phd.1");
    // The suffix becomes part of the sequence name inside the PHD file as well as of the file
    // names, and the find result of 0 ties this text to the start of the file.
    EXPECT_EQ(
        0u, phd.find("BEGIN_SEQUENCE seq1.REF\n\nBEGIN_COMMENT\nCHROMAT_FILE: seq1.REF.scf\n"));
    EXPECT_TRUE(std::filesystem::is_empty(Dir("poly_dir")));
    EXPECT_FALSE(project.Has("chromat_dir/seq2.REF.scf"));
    EXPECT_FALSE(project.Has("chromat_dir/seq2.scf"));
}

TEST_F(PelstromProgram, ReferenceSuffixAndSwitches)
{
    // The word after -r is the suffix unless it is an option: in "-r -abi" the suffix stays .REF
    // and -abi still selects the format, seen in the missing extension. This differs from -q,
    // which takes any next word. Of two suffixes the last one counts.
    struct Case {
        std::vector<std::string> options;
        const char* chromat;
        const char* phd;
    } cases[] = {
        {{"-r", "_ref"}, "chromat_dir/seq1_ref.scf", "phd_dir/seq1_ref.phd.1"},
        {{"-r", "-abi"}, "chromat_dir/seq1.REF", "phd_dir/seq1.REF.phd.1"},
        {{"-abi", "-r", "-q", "20"}, "chromat_dir/seq1.REF", "phd_dir/seq1.REF.phd.1"},
        {{"-r", "_a", "-r", "_b"}, "chromat_dir/seq1_b.scf", "phd_dir/seq1_b.phd.1"},
    };
    for (const Case& c : cases) {
        TempProject fresh;
        fresh.Write("in.fa", ">seq1\nAC\n>seq2\nGT\n");
        // The case is const, so the lambda, called on the spot, copies its options and puts the
        // file name in front.
        RunResult run = fresh.Run(kBin, [&] {
            std::vector<std::string> args = c.options;
            args.insert(args.begin(), "in.fa");
            return args;
        }());
        EXPECT_EQ(0, run.status) << c.chromat << run.err;
        EXPECT_TRUE(fresh.Has(c.chromat)) << c.chromat;
        EXPECT_TRUE(fresh.Has(c.phd)) << c.phd;
        EXPECT_TRUE(std::filesystem::is_empty(fresh.Path("poly_dir"))) << c.chromat;
        // One chromat file and one PHD file make 2. A larger count would mean that the second
        // record was written too.
        EXPECT_EQ(2u,
            std::distance(std::filesystem::directory_iterator(fresh.Path("chromat_dir")),
                std::filesystem::directory_iterator()) +
                std::distance(std::filesystem::directory_iterator(fresh.Path("phd_dir")),
                    std::filesystem::directory_iterator()));
    }
}

// --- project directories -------------------------------------------------------

TEST_F(PelstromProgram, RunInsideEditDirWritesIntoTheProject)
{
    project.MakeDirectory("edit_dir");
    project.Write("edit_dir/in.fa", ">s\nA\n");
    // The input name is resolved in edit_dir, where the program runs, while the output goes to the
    // directories beside it, one level up.
    RunResult run = Run({"in.fa"}, "edit_dir");
    ASSERT_EQ(0, run.status) << run.err;
    EXPECT_EQ(
        Progress(Dir("chromat_dir/s.scf"), Dir("phd_dir/s.phd.1"), Dir("poly_dir/s.poly")) + "\n",
        run.out);
    EXPECT_EQ(ExpectedScf("A"), project.Read("chromat_dir/s.scf"));
}

TEST_F(PelstromProgram, MissingOrUnusableDirectoriesFallBackToTheProject)
{
    // Two ways to be unusable are tested together: poly_dir does not exist, and chromat_dir exists
    // but has no write bit. Both kinds of file land in the project directory itself, while the PHD
    // file still goes to phd_dir.
    TempProject partial({"phd_dir"});
    partial.MakeDirectory("edit_dir");
    partial.MakeDirectory("chromat_dir");
    chmod(partial.Path("chromat_dir").c_str(), 0500);  // the owner may not write
    partial.Write("edit_dir/in.fa", ">s\nA\n");
    RunResult run = partial.Run(kBin, {"in.fa"}, "edit_dir");
    ASSERT_EQ(0, run.status) << run.err;
    EXPECT_EQ(
        Progress(partial.Path("s.scf"), partial.Path("phd_dir/s.phd.1"), partial.Path("s.poly")) +
            "\n",
        run.out);
    EXPECT_EQ(ExpectedScf("A"), partial.Read("s.scf"));
    EXPECT_EQ("s 1 1 1 1 1\nA 12 300000 1 N  -1  -1 -1 60000 0 0 0\n", partial.Read("s.poly"));
}

TEST_F(PelstromProgram, PolyDirectoryThatCannotBeWrittenStaysInUse)
{
    // The owner's write bit only matters to the other two directories.
    chmod(Dir("poly_dir").c_str(), 0500);
    // The status is left unchecked because it depends on who runs the test: mode bits do not stop
    // root from writing. What has to hold for everyone is the path that is announced and that no
    // file falls back to the project directory.
    RunResult run = RunOn(">s\nA\n");
    EXPECT_NE(std::string::npos, run.out.find("Writing " + Dir("poly_dir/s.poly") + "\n"));
    EXPECT_FALSE(project.Has("s.poly"));
}

// --- decisions: failures are reported and end with status 1 -------------------

TEST_F(PelstromProgram, FileThatCannotBeOpenedIsReportedAndTheOthersStillWritten)
{
    project.MakeDirectory("phd_dir/s.phd.1");  // a directory where the file should go
    RunResult run = RunOn(">s\nAC\n>t\nGT\n");
    // The failure is remembered to the end: the files written after it do not turn the status back
    // to 0.
    EXPECT_EQ(1, run.status);
    EXPECT_EQ("\nERROR: can not open file " + Dir("phd_dir/s.phd.1") + "\n", run.err);
    EXPECT_EQ(ExpectedScf("AC"), project.Read("chromat_dir/s.scf"));
    EXPECT_TRUE(project.Has("poly_dir/s.poly"));
    EXPECT_EQ(ExpectedScf("GT"), project.Read("chromat_dir/t.scf"));
    EXPECT_TRUE(project.Has("phd_dir/t.phd.1"));
    EXPECT_EQ(std::string::npos, run.out.find("ERROR"));
}

TEST_F(PelstromProgram, FileThatCannotBeWrittenIsReported)
{
    // Opening /dev/full succeeds and writing to it fails for lack of space, which reaches the "can
    // not write" message instead of "can not open". The link below puts it where the chromat file
    // should go.
    if (!Duskmar::Testing::Exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full on this machine";
    ASSERT_EQ(0, symlink("/dev/full", Dir("chromat_dir/s.scf").c_str()));
    RunResult run = RunOn(">s\nAC\n");
    EXPECT_EQ(1, run.status);
    EXPECT_EQ("\nERROR: can not write file " + Dir("chromat_dir/s.scf") + "\n", run.err);
    EXPECT_TRUE(project.Has("phd_dir/s.phd.1"));
    EXPECT_TRUE(project.Has("poly_dir/s.poly"));
}

TEST_F(PelstromProgram, NamesThatWouldLeaveTheDirectoriesAreRefused)
{
    // A name is refused if it contains a slash or is "." or "..", and nothing is written for that
    // record. The loop over the records goes on, so "fine" still gets its three files.
    RunResult run = RunOn(">../escape\nAC\n>.\nAC\n>..\nAC\n>a/b\nAC\n>fine\nAC\n");
    EXPECT_EQ(1, run.status);
    EXPECT_EQ("\nERROR: invalid sequence name ../escape\n"
              "\nERROR: invalid sequence name .\n"
              "\nERROR: invalid sequence name ..\n"
              "\nERROR: invalid sequence name a/b\n",
        run.err);
    EXPECT_EQ(Progress(Dir("chromat_dir/fine.scf"), Dir("phd_dir/fine.phd.1"),
                  Dir("poly_dir/fine.poly")) +
            "\n",
        run.out);
    EXPECT_FALSE(project.Has("escape.scf"));
    EXPECT_FALSE(project.Has("escape.phd.1"));
    // This is the file that the name "." would give with its extension added.
    EXPECT_FALSE(project.Has("chromat_dir/..scf"));
    EXPECT_FALSE(project.Has("chromat_dir/a"));

    // The reference suffix is part of the name.
    RunResult suffixed = RunOn(">s\nAC\n", {"-r", "/../x"});
    // The check is made on the name with the suffix joined to it: "s" alone would pass, "s/../x"
    // does not.
    EXPECT_EQ(1, suffixed.status);
    EXPECT_EQ("\nERROR: invalid sequence name s/../x\n", suffixed.err);
    EXPECT_EQ("\n", suffixed.out);
}

TEST_F(PelstromProgram, RecordTooLongForTheAbifOffsetsIsRefused)
{
    // 59652319 bases: the last DATA offset, 296 + 6 x (12 n + 12), would
    // pass the 32-bit field.
    const size_t bases = 59652319;
    std::string fasta = ">big\n" + std::string(bases, 'g') + "\n>small\nAC\n";
    RunResult run = RunOn(fasta, {"-abi"});
    fasta.clear();
    std::filesystem::remove(project.Path("in.fa"));
    EXPECT_EQ(1, run.status);
    EXPECT_EQ("\nERROR: sequence big is too long for the chromat file\n", run.err);
    EXPECT_FALSE(project.Has("chromat_dir/big"));
    // The refusal covers the whole record, so no PHD file is left without its chromat file, and
    // the next record is written as usual.
    EXPECT_FALSE(project.Has("phd_dir/big.phd.1"));
    EXPECT_EQ(ExpectedAbif("AC"), project.Read("chromat_dir/small"));
}

// --- an independent reader -----------------------------------------------------

bool HavePeer(const char* program)
{
    return !Duskmar::Testing::FindOnPath(program).empty();
}

// The four channels of scf_dump's [A_Trace] ... [T_Trace] sections, one
// "value<TAB># index" line per sample.
pelstrom_test::Channels DumpedChannels(const std::string& dump)
{
    pelstrom_test::Channels channels(4);
    const std::string sections[4] = {"[A_Trace]", "[C_Trace]", "[G_Trace]", "[T_Trace]"};
    for (int c = 0; c < 4; ++c) {
        size_t at = dump.find(sections[c] + "\n");
        // A section that is not found leaves its channel empty, so the comparison with the painted
        // samples fails instead of the parser.
        if (at == std::string::npos)
            continue;
        at += sections[c].size() + 1;
        // A section ends at a blank line, at the bracket of the next title or at the end of the
        // dump. The length is tested first, so that no character past the end is read.
        while (at < dump.size() && dump[at] != '[' && dump[at] != '\n') {
            // stoul stops at the tab, so the index after it is ignored.
            channels[c].push_back(static_cast<unsigned>(std::stoul(dump.substr(at))));
            at = dump.find('\n', at);
            if (at == std::string::npos)
                break;
            ++at;
        }
    }
    return channels;
}

class IndependentReader : public PelstromProgram {
protected:
    // A skip in SetUp keeps gtest from running the test body, so neither test needs a check of its
    // own. Both tools are demanded for both tests.
    void SetUp() override
    {
        if (!HavePeer("scf_dump") || !HavePeer("convert_trace"))
            GTEST_SKIP()
                << "scf_dump and convert_trace (Debian's staden-io-lib-utils) are not installed";
    }
};

TEST_F(IndependentReader, ReadsTheScfSamples)
{
    ASSERT_EQ(0, RunOn(">s\nACGTNA\n").status);
    RunResult dump = project.Run("scf_dump", {Dir("chromat_dir/s.scf")});
    ASSERT_EQ(0, dump.status) << dump.err;
    // Six bases give 12 x (6 + 1) = 84 points; the N has its slot here too.
    EXPECT_NE(std::string::npos, dump.out.find("84\t\t# samples\n")) << dump.out;
    EXPECT_NE(std::string::npos, dump.out.find("2.00\t\t# version\n")) << dump.out;
    EXPECT_EQ(pelstrom_test::PaintedChannels("ACGTNA", 0), DumpedChannels(dump.out));
}

TEST_F(IndependentReader, ReadsTheAbifSamples)
{
    ASSERT_EQ(0, RunOn(">s\nACGTNA\n", {"-abi"}).status);
    // A shell is needed for the redirections, and its relative paths are those of the project
    // directory. Turning the ABI file into SCF lets the same dump parser serve both formats.
    RunResult converted = project.Run(
        "sh", {"-c", "convert_trace -in_format abi -out_format scf <chromat_dir/s >converted.scf"});
    ASSERT_EQ(0, converted.status) << converted.err;
    RunResult dump = project.Run("scf_dump", {Dir("converted.scf")});
    ASSERT_EQ(0, dump.status) << dump.err;
    // The shift of -1 stands for the ABI peaks lying one sample earlier than the SCF ones, which
    // are compared with a shift of 0.
    EXPECT_EQ(pelstrom_test::PaintedChannels("ACGTNA", -1), DumpedChannels(dump.out));
}

}  // namespace
}  // namespace Duskmar
