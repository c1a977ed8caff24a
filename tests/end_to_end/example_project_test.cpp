// The shipped example project through duskmar: five samples, three planted
// SNPs (C/T at 131 in S2 and S5, A/G at 187 with S3 homozygous G and S2
// heterozygous, G/A at 318 in S1) and a heterozygous two-base deletion in
// both reads of S4. The analysis must find exactly these, write them back
// into the ACE and PHD files and the navigation files, and "-clear" must
// take every one of its tags out again.

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "end_to_end/project_run.h"

namespace EndToEnd {
namespace {

const std::string kExample = std::string(TEST_DATA_DIR) + "/../../examples/project";
const std::string kAce = "edit_dir/amplicon1.fasta.screen.ace.1";
const std::vector<std::string> kReads = {"S1-fwd", "S1-rev", "S2-fwd", "S2-rev", "S3-fwd", "S3-rev",
    "S4-fwd", "S4-rev", "S5-fwd", "S5-rev"};
const std::string kReference = "amplicon1.REF";

std::string Original(const std::string& relative)
{
    return ReadFile(kExample + "/" + relative);
}

std::string PhdPath(const std::string& read)
{
    return "phd_dir/" + read + ".phd.1";
}
std::string PolyPath(const std::string& read)
{
    return "poly_dir/" + read + ".poly";
}

// The report with the values of the moment masked and the project path
// made a placeholder.
std::string StableReport(const std::string& report, const std::string& project)
{
    std::string text = MaskLines(report, "DUSKMAR_THUMBPRINT    ");
    text = MaskLines(text, "TIME                  ");
    return ReplaceAll(text, project, "@PROJECT@");
}

std::string StableXmlReport(std::string report, const std::string& project)
{
    for (const std::string element : {"thumbprint", "time"}) {
        const std::string open = "<" + element + ">", close = "</" + element + ">";
        std::size_t from = report.find(open);
        std::size_t to = report.find(close);
        if (from != std::string::npos && to != std::string::npos && to > from)
            report.replace(from + open.size(), to - from - open.size(), "*");
    }
    return ReplaceAll(report, project, "@PROJECT@");
}

// The last word of each ACE tag header is the run's date.
std::string MaskAceTagDates(const std::string& tags)
{
    return EachLine(tags, [](const std::string& line) {
        return line.compare(0, 8, "Contig1 ") == 0 ? line.substr(0, line.rfind(' ')) + " *" : line;
    });
}

// A PHD file's text up to and including its END_DNA line.
std::string PhdHead(const std::string& phd)
{
    std::size_t at = phd.find("END_DNA\n");
    return at == std::string::npos ? phd : phd.substr(0, at + 8);
}

// What tag clearing makes of a PHD file without tags of its own: the head
// through END_DNA, a blank line and END_SEQUENCE with a line end.
std::string ClearedPhd(const std::string& original)
{
    return PhdHead(original) + "\nEND_SEQUENCE\n";
}

class ExampleProject : public ::testing::Test {
protected:
    void SetUp() override { project.CopyTree(kExample); }

    RunResult Analyse(std::vector<std::string> extra = {})
    {
        std::vector<std::string> args = {
            "-dir", project.dir, "-indel", "-source", "1", "2", "-nav", "-inav"};
        args.insert(args.end(), extra.begin(), extra.end());
        return project.Run(DUSKMAR_BIN, args);
    }

    // The ACE file keeps every byte it had; the consensus tags follow.
    void ExpectAceTagsBehindTheOriginal()
    {
        const std::string original = Original(kAce);
        const std::string updated = project.Read(kAce);
        ASSERT_EQ(updated.compare(0, original.size(), original), 0);
        EXPECT_EQ(MaskAceTagDates(updated.substr(original.size())), Expected("example#ace_tags"));
    }

    ScratchProject project;
};

TEST_F(ExampleProject, ReportsThePlantedSitesGenotypesAndIndel)
{
    RunResult run = Analyse();
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(StableReport(run.out, project.dir), Expected("example#report"));
    EXPECT_EQ(ReplaceAll(run.err, project.dir, "@PROJECT@"), Expected("example#stderr"));

    // The heart of the report, spelled out: the three planted sites and no
    // other, and the deletion's carrier called heterozygous in both reads.
    EXPECT_NE(run.out.find("BEGIN_POLY\n"
                           "131       CCCTAATGGA  C  T  ATATGAGGGT  99\n"
                           "187       ATCTACGTTC  A  G  CACAGAGAAC  99\n"
                           "318       GAATATTCTC  A  G  TCTGCCCATA  99\n"
                           "END_POLY\n"),
        std::string::npos);
    // Every read's genotype at every site, from the planted variants:
    // position, consensus base, then the genotype of each carrier sample.
    const std::map<std::string, std::map<std::string, std::string>> planted = {
        {"131", {{"", "CC"}, {"S2", "CT"}, {"S5", "CT"}}},
        {"187", {{"", "AA"}, {"S3", "GG"}, {"S2", "AG"}}},
        {"318", {{"", "GG"}, {"S1", "AG"}}},
    };
    const std::size_t from = run.out.find("BEGIN_GENOTYPE\n"), to = run.out.find("END_GENOTYPE\n");
    ASSERT_LT(from, to);
    std::istringstream rows(run.out.substr(from + 15, to - from - 15));
    int calls = 0;
    for (std::string position, readPosition, read, base1, base2, score;
         rows >> position >> readPosition >> read >> base1 >> base2 >> score; ++calls) {
        SCOPED_TRACE(position + " " + read);
        const auto& site = planted.at(position);
        auto carrier = site.find(read.substr(0, 2));
        EXPECT_EQ(base1 + base2, carrier == site.end() ? site.at("") : carrier->second);
    }
    EXPECT_EQ(calls, 30);
    EXPECT_NE(run.out.find("245       245       2    S4-fwd       99    +- \n"
                           "245       245       2    S4-rev       99    +- \n"),
        std::string::npos);
}

TEST_F(ExampleProject, WritesTagsIntoTheAceAndPhdFilesAndTheNavigationFiles)
{
    RunResult run = Analyse();
    ASSERT_EQ(run.status, 0) << run.err;

    ASSERT_NO_FATAL_FAILURE(ExpectAceTagsBehindTheOriginal());

    // Every read's PHD file: its head unchanged, the new tags, END_SEQUENCE.
    for (const std::string& read : kReads) {
        SCOPED_TRACE(read);
        const std::string phd = project.Read(PhdPath(read));
        const std::string head = PhdHead(Original(PhdPath(read)));
        ASSERT_EQ(phd.compare(0, head.size(), head), 0);
        const std::string tail = "\nEND_SEQUENCE\n";
        ASSERT_GE(phd.size(), head.size() + tail.size());
        EXPECT_EQ(phd.substr(phd.size() - tail.size()), tail);
        EXPECT_EQ(
            MaskLines(phd.substr(head.size(), phd.size() - head.size() - tail.size()), "DATE: "),
            Expected("example#" + read + ".phd_tags"));
        EXPECT_EQ(project.Read(PolyPath(read)), Original(PolyPath(read)));
    }
    // The reference read is no read of the analysis: its file is untouched.
    EXPECT_EQ(project.Read(PhdPath(kReference)), Original(PhdPath(kReference)));

    EXPECT_EQ(MaskLines(project.Read("edit_dir/duskmar.nav"), "TITLE: DUSKMAR  "),
        Expected("example#duskmar.nav"));
    EXPECT_EQ(MaskLines(project.Read("edit_dir/indel.nav"), "TITLE: DUSKMAR  "),
        Expected("example#indel.nav"));

    // No backup and no temporary file stays behind.
    EXPECT_EQ(project.List("edit_dir"),
        (std::vector<std::string>{"amplicon1.fasta.screen.ace.1", "duskmar.nav", "indel.nav"}));
    EXPECT_EQ(project.List("phd_dir").size(), kReads.size() + 1);
}

TEST_F(ExampleProject, XmlReportShowsTheSameFindings)
{
    RunResult run = Analyse({"-xml"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(StableXmlReport(run.out, project.dir), Expected("example#report.xml"));
    EXPECT_EQ(ReplaceAll(run.err, project.dir, "@PROJECT@"), Expected("example#stderr"));
}

TEST_F(ExampleProject, SecondRunReplacesTheTagsOfTheFirst)
{
    ASSERT_EQ(Analyse().status, 0);
    RunResult again = Analyse();
    ASSERT_EQ(again.status, 0) << again.err;
    ASSERT_NO_FATAL_FAILURE(ExpectAceTagsBehindTheOriginal());
    for (const std::string& read : kReads) {
        SCOPED_TRACE(read);
        const std::string phd = project.Read(PhdPath(read));
        const std::string head = PhdHead(Original(PhdPath(read)));
        EXPECT_EQ(MaskLines(phd.substr(head.size()), "DATE: "),
            Expected("example#" + read + ".phd_tags") + "\nEND_SEQUENCE\n");
    }
}

// Clearing removes the tags of the analysis again; what it leaves differs
// from the shipped files only where clearing itself rewrites: the blank
// line before the first consensus tag stays in the ACE file, and every PHD
// file ends in a blank line and END_SEQUENCE with a line end.
TEST_F(ExampleProject, ClearRestoresTheFilesOfTheProject)
{
    ASSERT_EQ(Analyse().status, 0);
    RunResult clear = project.Run(DUSKMAR_BIN, {"-dir", project.dir, "-clear"});
    EXPECT_EQ(clear.status, 0);
    EXPECT_EQ(clear.out, "");
    EXPECT_EQ(clear.err,
        kVersionLines +
            "Writing output to standard output.\n\n"
            "Clearing DuskMar tags\n\n"
            "   0% done\n  10% done\n  19% done\n  28% done\n  37% done\n  46% done\n"
            "  55% done\n  64% done\n  73% done\n  82% done\n  91% done\n 100% done\n");

    EXPECT_EQ(project.Read(kAce), Original(kAce) + "\n");
    EXPECT_EQ(Mode(project.Path(kAce)), 0660u);
    std::vector<std::string> all = kReads;
    all.push_back(kReference);
    for (const std::string& read : all) {
        SCOPED_TRACE(read);
        EXPECT_EQ(project.Read(PhdPath(read)), ClearedPhd(Original(PhdPath(read))));
        EXPECT_EQ(Mode(project.Path(PhdPath(read))), 0660u);
    }
    for (const std::string& read : kReads)
        EXPECT_EQ(project.Read(PolyPath(read)), Original(PolyPath(read)));
    // No backups; the navigation files of the analysis are left alone.
    EXPECT_EQ(project.List("edit_dir"),
        (std::vector<std::string>{"amplicon1.fasta.screen.ace.1", "duskmar.nav", "indel.nav"}));
    EXPECT_EQ(project.List("phd_dir").size(), kReads.size() + 1);
}

// Tags of other sources survive an analysis and a clearing, in place.
TEST_F(ExampleProject, ForeignTagsSurviveAnalysisAndClearing)
{
    const std::string foreignCt =
        "\nCT{\nContig1 comment editor 100 105 261201:120000\nCOMMENT{\nchecked\nC}\n}\n";
    const std::string foreignTag = "\nBEGIN_TAG\nTYPE: comment\nSOURCE: editor\nUNPADDED_READ_POS: "
                                   "5 9\nDATE: 12/01/26 12:00:00\nEND_TAG\n";
    project.Write(kAce, Original(kAce) + foreignCt);
    const std::string phd = Original(PhdPath("S2-fwd"));
    const std::string phdWithTag = PhdHead(phd) + foreignTag + "\nEND_SEQUENCE\n";
    project.Write(PhdPath("S2-fwd"), phdWithTag);

    ASSERT_EQ(Analyse().status, 0);
    const std::string updated = project.Read(kAce);
    const std::string before = Original(kAce) + foreignCt;
    ASSERT_EQ(updated.compare(0, before.size(), before), 0);
    EXPECT_EQ(MaskAceTagDates(updated.substr(before.size())), Expected("example#ace_tags"));
    const std::string updatedPhd = project.Read(PhdPath("S2-fwd"));
    EXPECT_EQ(
        updatedPhd.compare(0, PhdHead(phd).size() + foreignTag.size(), PhdHead(phd) + foreignTag),
        0);

    RunResult clear = project.Run(DUSKMAR_BIN, {"-dir", project.dir, "-clear"});
    EXPECT_EQ(clear.status, 0);
    EXPECT_EQ(project.Read(kAce), before + "\n");
    EXPECT_EQ(project.Read(PhdPath("S2-fwd")), phdWithTag);
}

// A pristine project holds no tags of duskmar: clearing leaves its ACE file
// exactly as it was.
TEST_F(ExampleProject, ClearOnAnUntaggedProjectKeepsTheAceFile)
{
    RunResult clear = project.Run(DUSKMAR_BIN, {"-dir", project.dir, "-clear"});
    EXPECT_EQ(clear.status, 0);
    EXPECT_EQ(project.Read(kAce), Original(kAce));
    EXPECT_EQ(project.Read(PhdPath("S1-fwd")), ClearedPhd(Original(PhdPath("S1-fwd"))));
    EXPECT_FALSE(project.Has("edit_dir/duskmar.out"));
}

}  // namespace
}  // namespace EndToEnd
