/*
 * Renders hand-filled contigs and settings through XMLOutFile and checks the resulting XML in two
 * ways. The text is compared with expected reports or fragments, and xmllint, where installed,
 * checks that a whole document is well-formed and fits the report's DTD. Header, ContigReport and
 * Document each use a writer and stream of their own, so a test can look at one piece or join
 * several. They read the fixture's settings at the moment of the call, so a test changes the
 * settings first and renders afterwards.
 */
#include "analysis/app/xml_out_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/app/report_fixture.h"
#include "support/program_run.h"

namespace Duskmar {
namespace {

using Testing::ExpectReport;
using Testing::ReadReportFile;
using Testing::ReportDataPath;
using Testing::ReportSettings;
using Testing::SampleContig;

bool HaveXmllint()
{
    return !Testing::FindOnPath("xmllint").empty();
}

// Runs libxml2's xmllint on documents in a directory of its own.
class Xmllint {
public:
    // xmllint's complaints about the document; empty when it is well-formed
    // and valid against the report's structure. The structure is checked on
    // a copy without the standalone declaration: a standalone document may
    // not lean on an external DTD for its white space between elements, so
    // the declaration would make every element a complaint of its own.
    std::string Problems(const std::string& document)
    {
        // Parsing comes first and its complaints are returned alone, since checking the structure
        // of a broken document would only add follow-on errors.
        const std::string wellFormed = Run({"--noout", directory_.Write("report.xml", document)});
        if (!wellFormed.empty())
            return wellFormed;
        std::string copy = document;
        const std::string standalone = " standalone=\"yes\"";
        const std::size_t at = copy.find(standalone);
        // The declaration is removed only when it stands before the first "?>", that is, inside
        // the XML declaration. The same words further down would be report content and have to
        // stay.
        if (at != std::string::npos && at < copy.find("?>"))
            copy.erase(at, standalone.size());
        return Run({"--noout", "--dtdvalid", ReportDataPath("report.dtd"),
            directory_.Write("structure.xml", copy)});
    }

    // The string value of an XPath expression over the parsed document.
    std::string XPathString(const std::string& document, const std::string& expression)
    {
        const std::string path = directory_.Write("report.xml", document);
        // The string() around the expression reduces a set of nodes to the text of the first one,
        // with entities such as &amp; already resolved by the parser.
        std::string text =
            Testing::RunProgram("xmllint", {"--xpath", "string(" + expression + ")", path}).out;
        // Only the one line end that xmllint puts after the value is taken off; further ones would
        // belong to the text.
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        return text;
    }

private:
    // xmllint's messages, or "" when it succeeds.
    std::string Run(const std::vector<std::string>& args)
    {
        const Testing::RunResult run = Testing::RunProgram("xmllint", args);
        if (run.status == 0)
            return "";
        const std::string text = run.out + run.err;
        // Callers read an empty result as success, so a failure without any output is reported as
        // the command that was run.
        std::string command = "xmllint";
        for (const std::string& arg : args)
            command += " " + arg;
        return text.empty() ? command + ": failed without a message" : text;
    }

    Testing::TempDir directory_{"duskmar_xml"};
};

// GTEST_SKIP returns from the function it stands in, so this has to be used directly in a test
// body and not in a helper. Tests place it after their plain text comparisons, which therefore
// still run where xmllint is missing.
#define REQUIRE_XMLLINT()                                                                          \
    if (!HaveXmllint())                                                                            \
    GTEST_SKIP() << "xmllint (Debian package libxml2-utils) is not installed"

class XMLOutFileTest : public ::testing::Test {
protected:
    std::string Header()
    {
        std::ostringstream out;
        XMLOutFile writer(&out, &settings.options, &settings.context);
        writer.WriteHeader();
        return out.str();
    }

    // Builds the sample from the current options. Without the argument the contig has no reference
    // read, whatever refMode says, and the two are set independently by the tests.
    std::string ContigReport(bool withReference = false)
    {
        SampleContig sample(&settings.options, withReference);
        return ContigReport(sample.contig);
    }

    std::string ContigReport(const Contig& contig)
    {
        std::ostringstream out;
        XMLOutFile writer(&out, &settings.options, &settings.context);
        writer.WriteContig(contig);
        return out.str();
    }

    // A whole document around the given contig elements.
    std::string Document(const std::string& contigs)
    {
        std::ostringstream out;
        XMLOutFile writer(&out, &settings.options, &settings.context);
        writer.WriteFooter();
        // The header is rendered here, not when the contigs were, so settings should not change
        // between the two calls if the parts are meant to belong together.
        return Header() + contigs + out.str();
    }

    ReportSettings settings;
    Xmllint xmllint;
};

// The text without the element from "\n    <name>" to "</name>".
std::string WithoutElement(const std::string& report, const std::string& name)
{
    // The match starts at the line break before the opening tag and ends with the closing tag, so
    // the next element keeps its own line break and the result looks as if the element had never
    // been written. A report without the element comes back unchanged, which callers must rule out
    // themselves.
    const std::size_t begin = report.find("\n    <" + name + ">");
    const std::string endTag = "</" + name + ">";
    const std::size_t end = report.find(endTag, begin);
    if (begin == std::string::npos || end == std::string::npos)
        return report;
    return report.substr(0, begin) + report.substr(end + endTag.size());
}

TEST_F(XMLOutFileTest, HeaderWithTheUsualSettings)
{
    ExpectReport("header#default.xml", Header());
}

TEST_F(XMLOutFileTest, HeaderWithEveryOptionThatIsSet)
{
    // Sets SNP mode 2, rank limit 4 and reference mode 2, the three echoed options that have more
    // than two settings.
    settings.SetEveryEchoedOption(2, 4, 2);
    ExpectReport("header#all_options.xml", Header());
}

// An ACE file without contigs.
TEST_F(XMLOutFileTest, EmptyIndexGivesHeaderAndFooterOnly)
{
    const std::string document = Document("");
    // The header ends without a line break and the footer brings its own, which is why the two
    // parts join without a blank line.
    EXPECT_EQ(ReadReportFile("header#default.xml") + "\n</report>\n", document);
    REQUIRE_XMLLINT();
    EXPECT_EQ("", xmllint.Problems(document));
}

TEST_F(XMLOutFileTest, HeaderSetsTheStreamLeftJustified)
{
    std::ostringstream out;
    // Starts from the opposite alignment, so the flag found afterwards must come from WriteHeader.
    out.setf(std::ios::right, std::ios::adjustfield);
    XMLOutFile writer(&out, &settings.options, &settings.context);
    writer.WriteHeader();
    EXPECT_EQ(std::ios::left, out.flags() & std::ios::adjustfield);
}

TEST_F(XMLOutFileTest, CommandLineElementForms)
{
    // Each case changes fresh settings and names a piece of text the header must contain. The
    // absent text is optional, with nullptr for none, and is searched for in the whole header, not
    // just near the element.
    struct Case {
        const char* name;
        std::function<void(ReportSettings&)> set;
        const char* present;
        const char* absent;
    };
    const std::vector<Case> cases = {
        {"source by delimiter",
            [](ReportSettings& s) {
                // With a start of -1 the length field holds the character code of a delimiter, and
                // the element shows a slash followed by that character.
                s.options.sourceIdStart = -1;
                s.options.sourceIdLength = '_';
            },
            "\n    <source_id>/_</source_id>", nullptr},
        {"source delimiter that needs escaping",
            [](ReportSettings& s) {
                s.options.sourceIdStart = -1;
                s.options.sourceIdLength = '&';
            },
            "\n    <source_id>/&amp;</source_id>", nullptr},
        {"group expression with '&'", [](ReportSettings& s) { s.options.groupRegex = "a&b|c<d"; },
            "\n    <group_regex>a&amp;b|c&lt;d</group_regex>", nullptr},
        {"score limit as a float", [](ReportSettings& s) { s.options.scoreLimit = 72.5f; },
            "\n    <score_limit>72.5</score_limit>", "rank_limit"},
        {"indel score not truncated", [](ReportSettings& s) { s.options.indelScoreLimit = 79.99f; },
            "\n      <indel_search_length>15</indel_search_length>\n      "
            "<indel_score>79.99</indel_score>",
            nullptr},
        {"ref",
            [](ReportSettings& s) {
                // Reference mode 1 writes ref_id; the word refcomp must not turn up anywhere in
                // the header.
                s.options.refMode = 1;
                s.options.refId = "R";
            },
            "\n    <ref_id>R</ref_id>", "refcomp"},
        {"microsatellites on", [](ReportSettings& s) { s.options.microsatelliteMode = 1; },
            "\n      <microsatellite>on</microsatellite>", nullptr},
        {"no -lomem element", [](ReportSettings& s) { s.options.lowMemory = false; }, "<tag_type>",
            "lomem"},
        {"snp off", [](ReportSettings& s) { s.options.snpMode = 0; },
            "\n    <snp_type>off</snp_type>", nullptr},
    };
    for (const Case& c : cases) {
        // Settings are made anew for each case, so that changes from one row cannot help or spoil
        // the next.
        ReportSettings local;
        c.set(local);
        std::ostringstream out;
        XMLOutFile writer(&out, &local.options, &local.context);
        writer.WriteHeader();
        const std::string text = out.str();
        EXPECT_NE(text.find(c.present), std::string::npos) << c.name << ":\n" << text;
        if (c.absent != nullptr) {
            EXPECT_EQ(text.find(c.absent), std::string::npos) << c.name << ":\n" << text;
        }
    }
}

TEST_F(XMLOutFileTest, ContigWithEveryBlock)
{
    const std::string contig = ContigReport();
    ExpectReport("contig#default.xml", contig);
    REQUIRE_XMLLINT();
    EXPECT_EQ("", xmllint.Problems(Document(contig)));
}

TEST_F(XMLOutFileTest, ContigWithTheReferenceShown)
{
    // The option and the argument go together: the option makes the writer show a reference, and
    // the argument gives the contig one to show.
    settings.options.refMode = 1;
    const std::string contig = ContigReport(true);
    ExpectReport("contig#reference.xml", contig);
    REQUIRE_XMLLINT();
    EXPECT_EQ("", xmllint.Problems(Document(contig)));
}

TEST_F(XMLOutFileTest, ReferenceModeWithoutAReferenceRead)
{
    std::string expected = ReadReportFile("contig#default.xml");
    const std::string nameLine = "\n\n  <contig>\n    <contig_name>Contig7</contig_name>";
    // The insert below uses the length of this text as its position, which is right only if the
    // text stands at the very start of the expected report.
    ASSERT_EQ(0u, expected.find(nameLine));
    expected.insert(nameLine.size(), "\n    <reference_name>None</reference_name>");
    // A missing reference read is written as None. Everything else, coverage included, must equal
    // the report without reference mode.
    settings.options.refMode = 2;
    EXPECT_EQ(expected, ContigReport());
}

TEST_F(XMLOutFileTest, ExtendedGenotypes)
{
    // Each genotype gains two fields: U or C for an uncomplemented or complemented read, and the
    // peak position. The call of the long read at 498, made with complemented true and peak 5821,
    // thus ends in "88 C 5821".
    settings.options.extendedGenotype = true;
    const std::string contig = ContigReport();
    EXPECT_NE(
        contig.find("\n    <block-snp_genotype>\n"
                    "      <snp_genotype>3 3 a.s1 A G 97 U 40</snp_genotype>\n"
                    "      <snp_genotype>3 498 long_read_name.s2 G G 88 C 5821</snp_genotype>\n"),
        std::string::npos)
        << contig;
    // The site lies at padded index 14. Counted from one that is 15, and the pad at index 7 takes
    // one off, so the report says 14. The 27 is the read's own position from the call.
    EXPECT_NE(
        contig.find(
            "      <snp_genotype>14 27 z9 G G 51 U 333</snp_genotype>\n    </block-manual_snp>"),
        std::string::npos)
        << contig;
}

TEST_F(XMLOutFileTest, RankModeWritesRanks)
{
    settings.SetRankLimit(2);
    const std::string contig = ContigReport();
    // In rank mode the last field is a rank in place of a score. The site is the third base, so
    // its left flank has only AC and is filled with dashes to the flanking length of 5. The right
    // flank steps over the pad at index 7: T, A, C, G, then the T behind it.
    EXPECT_NE(contig.find("<snp_site>3 ---AC A G TACGT 2</snp_site>"), std::string::npos) << contig;
    // The genotype carries a rank of its own, 4 for its score of 88 percent, which is independent
    // of the site's rank 2.
    EXPECT_NE(contig.find("<snp_genotype>3 498 long_read_name.s2 G G 4</snp_genotype>"),
        std::string::npos)
        << contig;
}

// Each switch removes its own element and nothing else.
TEST_F(XMLOutFileTest, EachBlockSwitch)
{
    const std::string full = ReadReportFile("contig#default.xml");
    const std::vector<std::pair<Options::ReportBlock, std::string>> switches = {
        {Options::POLY_BLOCK, "block-snp_site"},
        {Options::GENOTYPE_BLOCK, "block-snp_genotype"},
        {Options::COLUMNGENOTYPE_BLOCK, "block-manual_snp"},
        {Options::INDEL_BLOCK, "block-marked_indel"},
        {Options::POLYINDEL_BLOCK, "block-indel_site"},
        {Options::COLUMNINDEL_BLOCK, "block-manual_indel"},
        {Options::MANUALGENOTYPE_BLOCK, "block-manual_genotype"},
        {Options::VERIFIED_BLOCK, "block-verified_site"},
        {Options::MICROSATELLITE_BLOCK, "block-microsatellite"},
        {Options::SAMPLE_BLOCK, "block-sample_quality"},
        {Options::COVERAGE_BLOCK, "block-coverage"},
    };
    for (const auto& entry : switches) {
        // All blocks are switched on again in each round, so just one is off at a time.
        settings.options.blockEnabled.fill(true);
        settings.options.blockEnabled[entry.first] = false;
        // WithoutElement returns its input when the element is missing. Without this guard a
        // misspelt name would compare two full reports, and a switch without effect would pass.
        ASSERT_NE(full.find("\n    <" + entry.second + ">"), std::string::npos) << entry.second;
        EXPECT_EQ(WithoutElement(full, entry.second), ContigReport())
            << "switch of " << entry.second;
    }
}

TEST_F(XMLOutFileTest, MarkedIndelBlockNeedsIndelDetection)
{
    const std::string full = ReadReportFile("contig#default.xml");
    // The sample has no marked indels, yet the block is written with nothing in it. An empty block
    // therefore means that detection ran and found none, and the check below shows the whole
    // element going away once detection is off.
    EXPECT_NE(
        full.find("\n    <block-marked_indel>\n    </block-marked_indel>"), std::string::npos);
    settings.options.indelDetection = false;
    EXPECT_EQ(WithoutElement(full, "block-marked_indel"), ContigReport());
}

TEST_F(XMLOutFileTest, MicrosatelliteBlockNeedsTheMicrosatelliteMode)
{
    const std::string full = ReadReportFile("contig#default.xml");
    // The sample still holds a repeat site and the block's own switch is untouched, so it is the
    // mode alone that removes the element.
    settings.options.microsatelliteMode = 0;
    EXPECT_EQ(WithoutElement(full, "block-microsatellite"), ContigReport());
}

TEST_F(XMLOutFileTest, AllBlocksOffLeavesTheNames)
{
    settings.options.blockEnabled.fill(false);
    const std::string plain = ContigReport();
    // The contig element and its name belong to no block and cannot be switched off. The reference
    // name below depends on refMode only.
    EXPECT_EQ("\n\n  <contig>\n    <contig_name>Contig7</contig_name>\n  </contig>", plain);
    settings.options.refMode = 1;
    const std::string withReference = ContigReport(true);
    EXPECT_EQ("\n\n  <contig>\n    <contig_name>Contig7</contig_name>"
              "\n    <reference_name>ref_read</reference_name>\n  </contig>",
        withReference);
    REQUIRE_XMLLINT();
    // Joins both contigs in one document, which also checks that the DTD accepts a contig without
    // any block and more than one contig in a report.
    EXPECT_EQ("", xmllint.Problems(Document(plain + withReference)));
}

TEST_F(XMLOutFileTest, ContigWithoutReadsWritesNothing)
{
    SampleContig sample(&settings.options);
    // Without reads not even the contig element appears, unlike the case with all blocks off,
    // where the name remains.
    sample.contig.DeleteAll();
    EXPECT_EQ("", ContigReport(sample.contig));
}

TEST_F(XMLOutFileTest, ContigWithoutSitesHasEmptyBlocks)
{
    SampleContig sample(&settings.options);
    Contig& contig = sample.contig;
    // Three blocks draw on this one container: the sites, their genotypes and the genotypes at
    // column tags. The column tags themselves are left in place, and block-manual_snp still comes
    // out empty.
    contig.snpSites.clear();
    contig.verifiedTags.clear();
    contig.manualGenotypes.clear();
    contig.microsatellites.clear();
    contig.readQualities.clear();
    const std::string text = ContigReport(contig);
    EXPECT_NE(text.find("\n    <block-snp_site>\n    </block-snp_site>"
                        "\n    <block-snp_genotype>\n    </block-snp_genotype>"
                        "\n    <block-manual_snp>\n    </block-manual_snp>"),
        std::string::npos)
        << text;
    EXPECT_NE(
        text.find("\n    <block-sample_quality>\n    </block-sample_quality>"), std::string::npos)
        << text;
    REQUIRE_XMLLINT();
    EXPECT_EQ("", xmllint.Problems(Document(text)));
}

// Every combination of settings gives a document of the report's structure.
TEST_F(XMLOutFileTest, ValidForEachSettingsCase)
{
    // Stands first here because each check in this test needs xmllint.
    REQUIRE_XMLLINT();
    const std::vector<std::pair<const char*, std::function<void(ReportSettings&)>>> cases = {
        {"usual", [](ReportSettings&) {}},
        {"rank mode and extended genotypes",
            [](ReportSettings& s) {
                s.SetRankLimit(1);
                s.options.extendedGenotype = true;
            }},
        {"everything on the command line",
            [](ReportSettings& s) {
                s.options.snpMode = 1;
                s.options.sourceIdStart = -1;
                // Stored as a character code, since the start of -1 above makes this field the
                // delimiter.
                s.options.sourceIdLength = '.';
                s.options.indelData = true;
                s.options.groupRegex = "x";
                s.options.refMode = 2;
                s.options.writeNav = true;
                s.options.navFile = "n.nav";
                s.options.microsatelliteMode = 2;
                s.context.rcFilePath = String("/rc");
            }},
        {"no indel detection, no microsatellites",
            [](ReportSettings& s) {
                s.options.indelDetection = false;
                s.options.microsatelliteMode = 0;
                s.options.flankingLength = 0;
            }},
    };
    for (const auto& c : cases) {
        // Each of the three cases is rendered without and with a reference read, which gives six
        // documents.
        for (bool withReference : {false, true}) {
            ReportSettings local;
            c.second(local);
            // A reference read is shown only in a reference mode, so mode 0 is raised to 1. The
            // case that already asks for mode 2 keeps it, and its round without a reference covers
            // the None entry.
            if (withReference && local.options.refMode == 0)
                local.options.refMode = 1;
            SampleContig first(&local.options, withReference);
            SampleContig second(&local.options, withReference);
            std::ostringstream out;
            XMLOutFile writer(&out, &local.options, &local.context);
            // One writer produces the whole document, as opposed to the pieces joined by Document,
            // so anything it carried over from the first contig to the second would show here.
            writer.WriteHeader();
            writer.WriteContig(first.contig);
            writer.WriteContig(second.contig);
            writer.WriteFooter();
            EXPECT_EQ("", xmllint.Problems(out.str()))
                << c.first << (withReference ? " with reference" : "");
        }
    }
}

// Names and comments come from the project's files: whatever they hold,
// the document stays readable and gives the text back.
TEST_F(XMLOutFileTest, TextIsEscaped)
{
    settings.options.version = "2.4\"beta'<&>";
    settings.options.groupRegex = "a&b";
    // The last letter is a valid two-byte UTF-8 sequence and must come through byte for byte.
    settings.context.currentDir = String("/home/caf\xc3\xa9/");
    SampleContig sample(&settings.options);
    Contig& contig = sample.contig;
    contig.consensus.name = "C&1<\"x'>";
    contig.readNames[Testing::READ_A] = "a&b<1>";
    // Apart from the tab, which XML allows, the special bytes here cannot stand in an XML 1.0
    // document: a control character, a byte that UTF-8 never uses, an encoded surrogate, an
    // overlong form and the noncharacter U+FFFE. They are dropped without a replacement, which
    // leaves "z", the tab, "q" and "!".
    contig.readNames[Testing::READ_Z] = "z\x01\xff\tq\xed\xa0\x80\xc0\xaf\xef\xbf\xbe!";
    // A comment may run over several lines, but the report shows only the first, so "rest" must
    // not appear in the expected element below.
    contig.verifiedTags.Add(
        ManualSite(9, 9, String("ver<ified>"), String("see <b> & \"c\"\nrest")));
    const std::string document = Document(ContigReport(contig));

    // In an attribute both kinds of quotes are escaped as well, because one of them would
    // otherwise end the value. In element text, as in the contig name below, they stay as they
    // are.
    EXPECT_NE(document.find(" version=\"2.4&quot;beta&apos;&lt;&amp;&gt;\" "), std::string::npos)
        << document;
    EXPECT_NE(document.find("<group_regex>a&amp;b</group_regex>"), std::string::npos);
    EXPECT_NE(document.find("<current_dir>/home/caf\xc3\xa9/</current_dir>"), std::string::npos);
    EXPECT_NE(document.find("<contig_name>C&amp;1&lt;\"x'&gt;</contig_name>"), std::string::npos);
    EXPECT_NE(document.find("<snp_genotype>3 3 a&amp;b&lt;1&gt; A G 97</snp_genotype>"),
        std::string::npos);
    EXPECT_NE(document.find("<snp_genotype>3 14 z\tq! A A 100</snp_genotype>"), std::string::npos);
    EXPECT_NE(document.find("<sample_quality>z\tq! 30 402 0</sample_quality>"), std::string::npos);
    EXPECT_NE(document.find(
                  "<verified_site>9 ver&lt;ified&gt;   see &lt;b&gt; &amp; \"c\"</verified_site>"),
        std::string::npos);

    REQUIRE_XMLLINT();
    EXPECT_EQ("", xmllint.Problems(document));
    // Reads the values back through a real parser, which shows that escaping happened exactly
    // once: text escaped twice would come back with a visible &amp; in it.
    EXPECT_EQ("C&1<\"x'>", xmllint.XPathString(document, "/report/contig/contig_name"));
    EXPECT_EQ("2.4\"beta'<&>", xmllint.XPathString(document, "/report/@version"));
    EXPECT_EQ("a&b", xmllint.XPathString(document, "//group_regex"));
    // The first sample_quality element is that of READ_A, whose new name has only escaped
    // characters. The other changed name lost bytes and could not be compared with its original
    // this way.
    EXPECT_EQ("a&b<1> 12 480 38", xmllint.XPathString(document, "//sample_quality[1]"));
}

}  // namespace
}  // namespace Duskmar
