/*
 * Checks the text that NormalOutFile writes for a header, a contig and a footer, and what it does
 * when the output stream has failed. The fixture owns the settings and one string stream; its
 * helpers build a writer over both, write one piece and hand back the text, so a test changes its
 * options first and asks for the report afterwards. Whole layouts are compared with stored report
 * files, and several variants are derived from the stored default by cutting out blocks or
 * inserting a line. Tables of cases with their own settings and streams cover option forms and
 * score values.
 */
#include "analysis/app/normal_out_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "analysis/app/report_fixture.h"
#include "support/captured_output.h"

namespace Duskmar {
namespace {

using Testing::CapturedOutput;
using Testing::ExpectReport;
using Testing::ReadReportFile;
using Testing::ReportSettings;
using Testing::SampleContig;

// The report stream as the project set-up leaves it: left-justified.
class NormalOutFileTest : public ::testing::Test {
protected:
    // The flag belongs to this one stream, so tests that write to another stream have to set it
    // again.
    NormalOutFileTest() { stream.setf(std::ios::left, std::ios::adjustfield); }

    std::string Header()
    {
        NormalOutFile writer(&stream, &settings.options, &settings.context);
        writer.WriteHeader();
        return Take();
    }

    // The sample contig is built inside the call, so it is made under the options as the test has
    // just changed them.
    std::string ContigReport(bool withReference = false)
    {
        SampleContig sample(&settings.options, withReference);
        return ContigReport(sample.contig);
    }

    std::string ContigReport(const Contig& contig)
    {
        NormalOutFile writer(&stream, &settings.options, &settings.context);
        writer.WriteContig(contig);
        return Take();
    }

    // Emptying the stream lets one test ask for several reports without the earlier text in front.
    // Replacing the string leaves the format flags alone, so the next report is still
    // left-justified.
    std::string Take()
    {
        const std::string text = stream.str();
        stream.str(std::string());
        return text;
    }

    ReportSettings settings;
    std::ostringstream stream;
};

// The text without the block from "\nBEGIN_<name>\n" to "END_<name>\n".
std::string WithoutBlock(const std::string& report, const std::string& name)
{
    // The newlines around the name keep POLY from matching BEGIN_POLYINDEL or BEGIN_INDELPOLY. The
    // leading one is the blank line before the block, so it is cut too and the line above keeps
    // its own ending.
    const std::size_t begin = report.find("\nBEGIN_" + name + "\n");
    const std::string endLine = "END_" + name + "\n";
    const std::size_t end = report.find(endLine, begin);
    // A block that is not there leaves the text unchanged, so a misspelt name goes unnoticed here;
    // EachBlockSwitch therefore asserts that the block exists before cutting it.
    if (begin == std::string::npos || end == std::string::npos)
        return report;
    return report.substr(0, begin) + report.substr(end + endLine.size());
}

TEST_F(NormalOutFileTest, HeaderWithTheUsualSettings)
{
    ExpectReport("header#default.txt", Header());
}

TEST_F(NormalOutFileTest, HeaderEchoesEveryOptionThatIsSet)
{
    settings.SetEveryEchoedOption(1, 3, 1);
    ExpectReport("header#all_options.txt", Header());
}

// The other forms of the lines that have several.
TEST_F(NormalOutFileTest, HeaderLineForms)
{
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*set)(ReportSettings&);
        const char* present;
        // Text that must not occur, or null when there is nothing to rule out.
        const char* absent;
    };
    // Cases about a missing line still name some text that must be present, such as the -tag line,
    // so an empty header cannot pass them.
    const std::vector<Case> cases = {
        {"fractional score limit", [](ReportSettings& s) { s.options.scoreLimit = 72.5f; },
            "\n -score    72.5\n", "-rank"},
        {"rank mode", [](ReportSettings& s) { s.SetRankLimit(6); }, "\n -rank     6\n", "-score"},
        {"snp off", [](ReportSettings& s) { s.options.snpMode = 0; }, "\n -snp      off\n",
            nullptr},
        {"snp het", [](ReportSettings& s) { s.options.snpMode = 2; }, "\n -snp      het\n",
            nullptr},
        {"snp on is not echoed", [](ReportSettings& s) { s.options.snpMode = 3; },
            "\n -score    70\n", "-snp"},
        {"source by delimiter",
            [](ReportSettings& s) {
                // With a start of -1 the length field carries the delimiter character itself, and
                // the line shows it after a slash.
                s.options.sourceIdStart = -1;
                s.options.sourceIdLength = '_';
            },
            "\n -source   /_\n", nullptr},
        {"source from the first character",
            [](ReportSettings& s) {
                // The start is counted from zero in the options and from one in the report, so 0
                // and 3 are written as "1 3".
                s.options.sourceIdStart = 0;
                s.options.sourceIdLength = 3;
            },
            "\n -source   1 3\n", nullptr},
        {"indel score truncated", [](ReportSettings& s) { s.options.indelScoreLimit = 79.99f; },
            "\n -indel    15\n -iscore   79\n", nullptr},
        {"no indel detection", [](ReportSettings& s) { s.options.indelDetection = false; },
            "\n -tag      genotype\n", "-indel"},
        {"refcomp",
            [](ReportSettings& s) {
                // The blank in the absent text "-ref " matters: without it the expected -refcomp
                // line would match as well.
                s.options.refMode = 2;
                s.options.refId = "REF";
            },
            "\n -refcomp  REF\n", "-ref "},
        {"microsatellites on", [](ReportSettings& s) { s.options.microsatelliteMode = 1; },
            "\n -ms       on\n", nullptr},
        {"microsatellites off", [](ReportSettings& s) { s.options.microsatelliteMode = 0; },
            "\n -tag      ", "-ms"},
        {"blank group expression", [](ReportSettings& s) { s.options.groupRegex = " \t"; },
            "\n -tag      ", "-group"},
        {"blank rc file path", [](ReportSettings& s) { s.context.rcFilePath = String("  "); },
            "CURRENT_DIRECTORY", "RC_FILE"},
        {"navigation off keeps the name out",
            [](ReportSettings& s) {
                // The file name is set on purpose, to show that the switch decides and not the
                // name.
                s.options.writeNav = false;
                s.options.navFile = "x.nav";
            },
            "\n -tag      ", "-nav"},
    };
    for (const Case& c : cases) {
        // Fresh settings for each case keep one change from leaking into the next.
        ReportSettings local;
        c.set(local);
        std::ostringstream out;
        out.setf(std::ios::left, std::ios::adjustfield);
        NormalOutFile writer(&out, &local.options, &local.context);
        writer.WriteHeader();
        const std::string text = out.str();
        EXPECT_NE(text.find(c.present), std::string::npos) << c.name << ":\n" << text;
        if (c.absent != nullptr) {
            EXPECT_EQ(text.find(c.absent), std::string::npos) << c.name << ":\n" << text;
        }
    }
}

TEST_F(NormalOutFileTest, ContigWithEveryBlock)
{
    // This stored report is also the baseline from which other tests derive their expected text,
    // so a change to it reaches them too.
    ExpectReport("contig#default.txt", ContigReport());
}

TEST_F(NormalOutFileTest, ContigWithTheReferenceShown)
{
    // The mode alone is not enough for a reference column; the sample must also hold a reference
    // read, hence the true below.
    settings.options.refMode = 1;
    ExpectReport("contig#reference.txt", ContigReport(true));
}

// With "-ref" but no reference read in the contig, the report says so and
// has no reference column: apart from that line it is the plain report.
TEST_F(NormalOutFileTest, ReferenceModeWithoutAReferenceRead)
{
    std::string expected = ReadReportFile("contig#default.txt");
    const std::string nameLine = "\nBEGIN_CONTIG\nContig7\n";
    // The name line is used for its length only: the report starts with these 22 characters, so
    // the new line lands directly below the contig name.
    expected.insert(nameLine.size(), "REFERENCE  None\n");
    settings.options.refMode = 1;
    EXPECT_EQ(expected, ContigReport());
}

TEST_F(NormalOutFileTest, ExtendedGenotypeLines)
{
    settings.options.extendedGenotype = true;
    ExpectReport("contig#extended.txt", ContigReport());
}

TEST_F(NormalOutFileTest, RankModeWritesRanksForScores)
{
    settings.SetRankLimit(2);
    ExpectReport("contig#rank.txt", ContigReport());
}

TEST_F(NormalOutFileTest, IndelDataColumns)
{
    settings.options.indelData = true;
    ExpectReport("contig#indel_data.txt", ContigReport());
}

TEST_F(NormalOutFileTest, FlankingOfTen)
{
    settings.options.flankingLength = 10;
    ExpectReport("contig#flanking10.txt", ContigReport());
}

// Each switch removes its own block and nothing else.
TEST_F(NormalOutFileTest, EachBlockSwitch)
{
    const std::string full = ReadReportFile("contig#default.txt");
    // One switch can govern two blocks: INDEL_BLOCK removes both INDELPOLY and INDELGENOTYPE.
    const std::vector<std::pair<Options::ReportBlock, std::vector<std::string>>> switches = {
        {Options::POLY_BLOCK, {"POLY"}},
        {Options::GENOTYPE_BLOCK, {"GENOTYPE"}},
        {Options::COLUMNGENOTYPE_BLOCK, {"COLUMNGENOTYPE"}},
        {Options::INDEL_BLOCK, {"INDELPOLY", "INDELGENOTYPE"}},
        {Options::POLYINDEL_BLOCK, {"POLYINDEL"}},
        {Options::COLUMNINDEL_BLOCK, {"COLUMNINDEL"}},
        {Options::MANUALGENOTYPE_BLOCK, {"MANUALGENOTYPE"}},
        {Options::VERIFIED_BLOCK, {"VERIFIED"}},
        {Options::MICROSATELLITE_BLOCK, {"MICROSATELLITE"}},
        {Options::SAMPLE_BLOCK, {"SAMPLE"}},
        {Options::COVERAGE_BLOCK, {"COVERAGE"}},
    };
    for (const auto& entry : switches) {
        // The settings live through the whole loop, so the switch turned off in the previous round
        // has to be turned on again.
        settings.options.blockEnabled.fill(true);
        settings.options.blockEnabled[entry.first] = false;
        std::string expected = full;
        for (const std::string& name : entry.second) {
            // Without this check a wrong name would leave the expected text whole, and the failure
            // below would point at the writer instead.
            ASSERT_NE(full.find("\nBEGIN_" + name + "\n"), std::string::npos) << name;
            expected = WithoutBlock(expected, name);
        }
        EXPECT_EQ(expected, ContigReport()) << "switch of " << entry.second.front();
    }
}

TEST_F(NormalOutFileTest, AllBlocksOffLeavesTheNameOnly)
{
    settings.options.blockEnabled.fill(false);
    EXPECT_EQ("\nBEGIN_CONTIG\nContig7\nEND_CONTIG\n", ContigReport());
    // The REFERENCE line follows the reference mode and not a block switch, so it appears even
    // with all blocks off.
    settings.options.refMode = 2;
    EXPECT_EQ("\nBEGIN_CONTIG\nContig7\nREFERENCE  ref_read\nEND_CONTIG\n", ContigReport(true));
}

TEST_F(NormalOutFileTest, IndelBlocksNeedIndelDetection)
{
    const std::string full = ReadReportFile("contig#default.txt");
    // The block switches stay as they are; turning detection off removes these two blocks, while
    // POLYINDEL and COLUMNINDEL remain.
    settings.options.indelDetection = false;
    EXPECT_EQ(WithoutBlock(WithoutBlock(full, "INDELPOLY"), "INDELGENOTYPE"), ContigReport());
}

TEST_F(NormalOutFileTest, MicrosatelliteBlockNeedsTheMicrosatelliteMode)
{
    const std::string full = ReadReportFile("contig#default.txt");
    settings.options.microsatelliteMode = 0;
    EXPECT_EQ(WithoutBlock(full, "MICROSATELLITE"), ContigReport());
    // Mode 2 must bring the block back with the same text as the default report.
    settings.options.microsatelliteMode = 2;
    EXPECT_EQ(full, ContigReport());
}

TEST_F(NormalOutFileTest, ContigWithoutReadsWritesNothing)
{
    SampleContig sample(&settings.options);
    // An emptied contig gives no text at all, not even the BEGIN_CONTIG and END_CONTIG lines.
    sample.contig.DeleteAll();
    EXPECT_EQ("", ContigReport(sample.contig));
}

// Nothing found and nothing tagged: every block is there, empty.
TEST_F(NormalOutFileTest, ContigWithoutSites)
{
    SampleContig sample(&settings.options);
    Contig& contig = sample.contig;
    // Only the findings and tags are cleared. The reads stay, because a contig emptied of them
    // would write nothing.
    contig.snpSites.clear();
    contig.columnIndelTags.clear();
    contig.verifiedTags.clear();
    contig.manualGenotypes.clear();
    contig.microsatellites.clear();
    contig.indelSites.clear();
    contig.indelReadCalls.clear();
    contig.readQualities.clear();
    ExpectReport("contig#no_sites.txt", ContigReport(contig));
}

TEST_F(NormalOutFileTest, PolyLineAtPosition123WithFlankingTen)
{
    Contig contig(&settings.options);
    contig.consensus.Init(String("long"), 0, false);
    // Index 122 counts from zero, so the C is base 123. There are more than ten A's on both sides
    // of it, enough for full flanks.
    contig.SetConsensus(std::string(200, 'A').replace(122, 1, "C"));
    // The read has no bases of its own; it is there so that the contig is not one without reads.
    std::unique_ptr<Sequence> read(new Sequence(&settings.options));
    contig.Append(read);
    contig.readNames.push_back("r");
    // Kept in step by hand with the name list: "r" has one character.
    contig.longestNameLength = 1;
    SnpSite site;
    site.position = 122;
    site.consensusPosition = 123;
    // Chosen to tell truncation from rounding: 85.5 percent must come out as 85, not 86.
    site.score = 0.855f;
    site.allele1 = 'C';
    site.allele2 = 'T';
    contig.snpSites.Add(site);
    settings.options.flankingLength = 10;
    settings.options.blockEnabled.fill(false);
    settings.options.blockEnabled[Options::POLY_BLOCK] = true;
    EXPECT_EQ("\nBEGIN_CONTIG\nlong\n\nBEGIN_POLY\n"
              "123       AAAAAAAAAA  C  T  AAAAAAAAAA  85\n"
              "END_POLY\nEND_CONTIG\n",
        ContigReport(contig));
}

// The score column: percent truncated and held below 100, or its rank.
TEST_F(NormalOutFileTest, SiteScoreValues)
{
    struct Case {
        float score;
        // Zero selects the percent form; any other value here selects ranks.
        int rankLimit;
        const char* value;
    };
    // In percent form 0.129 gives 12 and 1.0 is held at 99. In rank form 0.95 gives 2 and 0.949
    // gives 3, which pins that boundary, and ranks 5 and 6 are written although the limit is 3. As
    // floats, 0.7f and 0.95f lie slightly below their decimal values, so doing the same arithmetic
    // or comparison in double could turn 70 into 69 or rank 2 into 3.
    const std::vector<Case> cases = {
        {0.0f, 0, "0"},
        {0.129f, 0, "12"},
        {0.7f, 0, "70"},
        {0.999f, 0, "99"},
        {1.0f, 0, "99"},
        {1.0f, 3, "1"},
        {0.949f, 3, "3"},
        {0.95f, 3, "2"},
        {0.5f, 3, "5"},
        {0.499f, 3, "6"},
        {0.9f, 3, "3"},
    };
    for (const Case& c : cases) {
        ReportSettings local;
        local.SetRankLimit(c.rankLimit);
        local.options.blockEnabled.fill(false);
        local.options.blockEnabled[Options::POLY_BLOCK] = true;
        // No flanks leaves those two columns empty, which is why the expected line has wide gaps
        // around the alleles.
        local.options.flankingLength = 0;
        SampleContig sample(&local.options);
        sample.contig.snpSites.clear();
        // Position 3 counts from zero and is written as 4.
        sample.contig.snpSites.Add(sample.Site(3, c.score, 'C', 'T'));
        std::ostringstream out;
        out.setf(std::ios::left, std::ios::adjustfield);
        NormalOutFile writer(&out, &local.options, &local.context);
        writer.WriteContig(sample.contig);
        // Matching through to END_POLY pins the whole number, so an expected 9 could not pass on
        // the start of 99.
        EXPECT_NE(out.str().find("\n4           C  T    " + std::string(c.value) + "\nEND_POLY"),
            std::string::npos)
            << "score " << c.score << " rank limit " << c.rankLimit << ":\n"
            << out.str();
    }
}

TEST(FirstCommentLineTest, ThreeBlanksAndTheFirstLine)
{
    // An empty comment gives no blanks at all, whereas a comment whose first line is empty still
    // gives the three blanks, as the last case shows.
    EXPECT_EQ("", FirstCommentLine(String()));
    EXPECT_EQ("   one line", FirstCommentLine(String("one line")));
    EXPECT_EQ("   first", FirstCommentLine(String("first\nsecond\n")));
    EXPECT_EQ("   ", FirstCommentLine(String("\nafter an empty line")));
}

TEST_F(NormalOutFileTest, CoverageThatNeverChangesIsOneRun)
{
    settings.options.blockEnabled.fill(false);
    settings.options.blockEnabled[Options::COVERAGE_BLOCK] = true;
    SampleContig sample(&settings.options);
    // With the same depth of 4 in all 38 columns, the run-length listing collapses to one line:
    // first position, last position, depth.
    sample.contig.coverage.assign(sample.contig.coverage.size(), 4);
    EXPECT_EQ("\nBEGIN_CONTIG\nContig7\n\nBEGIN_COVERAGE\n1         38        "
              "4\nEND_COVERAGE\nEND_CONTIG\n",
        ContigReport(sample.contig));
}

TEST_F(NormalOutFileTest, WholeReport)
{
    // One writer produces all the pieces here, and the text is read from the stream directly, so
    // nothing is cleared between them.
    NormalOutFile writer(&stream, &settings.options, &settings.context);
    SampleContig first(&settings.options);
    SampleContig empty(&settings.options);
    empty.contig.DeleteAll();
    writer.WriteHeader();
    writer.WriteContig(first.contig);
    writer.WriteContig(empty.contig);
    writer.WriteFooter();
    // The pieces join without separators, and the emptied contig leaves no trace between the first
    // contig and the footer.
    EXPECT_EQ(ReadReportFile("header#default.txt") + ReadReportFile("contig#default.txt") +
            "END_MESSAGE\n",
        stream.str());
}

// A stream buffer whose device takes nothing, as on a full disk.
class RefusingBuffer : public std::streambuf {
protected:
    // Single characters arrive here and strings in xsputn; end-of-file from the one and a short
    // count from the other both make the ostream set its badbit.
    int_type overflow(int_type) override { return traits_type::eof(); }
    std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

// The devices a report goes to; a full one only fails when the buffered
// report reaches it, so the check must flush before it looks.
enum class ReportDevice { kGood, kRefusingStandardOutput, kFullFile };

struct ReportStreamCase {
    // Becomes the last part of the test name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    ReportDevice device;
    int status;  // what the check throws; 0 for nothing
    const char* errors;
};

class CheckReportStreamTest : public NormalOutFileTest,
                              public ::testing::WithParamInterface<ReportStreamCase> { };

TEST_P(CheckReportStreamTest, SaysWhereTheReportCouldNotBeWritten)
{
    const ReportStreamCase& c = GetParam();
    RefusingBuffer refusing;
    // Declared after its buffer so that it is destroyed first and does not outlive what it points
    // to.
    std::ostream failing(&refusing);
    std::ofstream full;
    std::ostream* report = &stream;
    if (c.device == ReportDevice::kRefusingStandardOutput) {
        report = &failing;
    } else if (c.device == ReportDevice::kFullFile) {
        // This Linux device opens normally but refuses written data with a "no space" error, so
        // the failure shows up at a write or flush and not at the open.
        full.open("/dev/full");
        if (!full.is_open())
            GTEST_SKIP() << "no /dev/full on this system";
        // These settings make the error message name the path; without them it speaks of standard
        // output.
        settings.options.outputToFile = true;
        settings.context.reportPath = String("/dev/full");
        report = &full;
    }
    // The fixture set the flag on its own stream only, and the report may be going to another one.
    report->setf(std::ios::left, std::ios::adjustfield);
    NormalOutFile writer(report, &settings.options, &settings.context);
    writer.WriteHeader();
    writer.WriteFooter();
    // Capture starts after the report is written, so the expected text covers just what the check
    // prints.
    CapturedOutput err(CapturedOutput::kStderr, CapturedOutput::kStreamBuffer);
    int thrown = 0;
    try {
        // A failed report is signalled by throwing the exit status as a plain int, so thrown stays
        // 0 when the stream is good.
        writer.CheckReportStream();
    } catch (int status) {
        thrown = status;
    }
    EXPECT_EQ(c.status, thrown);
    EXPECT_EQ(c.errors, err.Text());
}

INSTANTIATE_TEST_SUITE_P(Devices, CheckReportStreamTest,
    ::testing::Values(ReportStreamCase{"GoodStreamPasses", ReportDevice::kGood, 0, ""},
        ReportStreamCase{"FailedWriteToStandardOutput", ReportDevice::kRefusingStandardOutput, 1,
            "ERROR: cannot write the report to standard output\n"},
        ReportStreamCase{"FullDevice", ReportDevice::kFullFile, 1,
            "ERROR: cannot write the report to `/dev/full'\n"}),
    [](const ::testing::TestParamInfo<ReportStreamCase>& info) {
        // Without this function the cases would be numbered instead of named in the test output.
        return std::string(info.param.name);
    });

}  // namespace
}  // namespace Duskmar
