// A project made by the suite's own programs: pelstrom writes synthetic
// traces, PHD and POLY files for a few FASTA records (and the reference
// read with -r); the traces, given the base calls that a base caller would
// have added, go through vornel; an ACE file written here places the reads;
// duskmar analyses the result.

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "end_to_end/project_run.h"
#include "vornel/trace_builder.h"

namespace EndToEnd {
namespace {

// 200 bases (more than 1501 trace points, so that vornel computes peak
// areas), without runs of three equal bases.
const std::string kAmplicon =
    "GCTAAGACAATTACATAACATACACGTCAGCACGAACTTGTTGGCCAGTGTGAATCGCTTAAGGTTAAGTAAGTGTGATGCATACGCC"
    "TTACTTGCTGTGTCCACCATCGGACTGGCATTATTACACTCAGAACAGAACTCGGTAATTGACAGGTCACGCAGAGGCGCGCCTCCTGA"
    "AGTGCGTGGACACTCGCTATGAA";
const std::vector<std::string> kReads = {"S1-a", "S1-b", "S2-a", "S2-b", "S3-a", "S3-b"};
const int kQuality = 40;

std::uint32_t Big32(const std::string& bytes, std::size_t at)
{
    std::uint32_t v = 0;
    for (int k = 0; k < 4; ++k)
        v = (v << 8) | static_cast<unsigned char>(bytes[at + k]);
    return v;
}

// pelstrom's SCF trace holds samples only; a base caller's output would
// add the calls. The calls given here are the record's bases at pelstrom's
// peak positions (12, 24, ...), all of one quality. pelstrom's peaks are
// all of one height, which leaves the analysis nothing to compare (every
// peak is exactly as tall as its neighbours' mean); each base's peak is
// therefore scaled by a factor of its own between 0.6 and 1.4, the same in
// every read, as peaks of one chemistry vary along a trace.
double PeakFactor(std::uint32_t base)
{
    return 0.6 + 0.8 * static_cast<double>((base * 7919) % 97) / 97.0;
}

VornelTest::Bytes WithBaseCalls(const std::string& scf, const std::string& bases, int quality)
{
    VornelTest::TraceData d;
    const std::uint32_t points = Big32(scf, 4);
    for (auto& channel : d.channel)
        channel.resize(points);
    for (std::uint32_t i = 0; i < points; ++i)
        for (int c = 0; c < 4; ++c) {
            std::size_t at = 128 + 8 * i + 2 * c;
            const int sample = (static_cast<unsigned char>(scf[at]) << 8) |
                static_cast<unsigned char>(scf[at + 1]);
            d.channel[c][i] = static_cast<std::int32_t>(sample * PeakFactor((i + 6) / 12));
        }
    d.bases = bases;
    for (std::size_t k = 0; k < bases.size(); ++k) {
        d.peaks.push_back(static_cast<std::uint32_t>(12 * (k + 1)));
        d.quality.push_back(static_cast<char>(quality));
    }
    return VornelTest::BuildScf(d, 2, 2, "");
}

// The lines of text from the one beginning with first to the one beginning
// with last, both included.
std::string Section(const std::string& text, const std::string& first, const std::string& last)
{
    std::size_t from = text.find(first);
    std::size_t to = text.find("\n" + last, from);
    if (from == std::string::npos || to == std::string::npos)
        return "(missing " + first + ")";
    return text.substr(from, to + 1 + last.size() - from);
}

std::vector<std::vector<std::string>> Rows(const std::string& text)
{
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::vector<std::string> row;
        for (std::string w; words >> w;)
            row.push_back(w);
        rows.push_back(row);
    }
    return rows;
}

// The S2 reads carry A where the others have C (at base 102): a
// homozygous SNP of one sample out of three.
const std::size_t kSnpIndex = 101;
std::string ReadFile(const std::string& name)
{
    std::string text = kAmplicon;
    if (name.compare(0, 2, "S2") == 0)
        text[kSnpIndex] = 'A';
    return text;
}

// One contig on the amplicon, every read placed uncomplemented at its
// start, the reference read with them.
std::string AceFile(const std::vector<std::string>& reads)
{
    std::vector<std::string> names = reads;
    names.push_back("amp.REF");
    const std::string length = std::to_string(kAmplicon.size());
    std::string ace = "AS 1 " + std::to_string(names.size()) + "\n\nCO Contig1 " + length + " " +
        std::to_string(names.size()) + " 1 U\n" + kAmplicon + "\n\nBQ\n";
    for (std::size_t k = 0; k < kAmplicon.size(); ++k)
        ace += k ? " 40" : "40";
    ace += "\n\n";
    for (const std::string& name : names)
        ace += "AF " + name + " U 1\n";
    ace += "BS 1 " + length + " " + reads.front() + "\n\n";
    for (const std::string& name : names)
        ace += "RD " + name + " " + length + " 0 0\n" +
            (name == "amp.REF" ? kAmplicon : ReadFile(name)) + "\n\nQA 1 " + length + " 1 " +
            length + "\nDS CHROMAT_FILE: " + name + " PHD_FILE: " + name +
            ".phd.1 TIME: Mon Dec 21 12:00:00 2026\n\n";
    return ace;
}

std::string Progress(int total)
{
    std::string text;
    for (int k = 1; k <= total; ++k) {
        int percent = (100 * k + total - 1) / total;
        std::string number = std::to_string(percent);
        text += std::string(4 - number.size(), ' ') + number + "% done\n";
    }
    return text;
}

// pelstrom writes the reference read and the reads; vornel converts the
// reads' traces (with their base calls) in a project of its own.
class GeneratedReads : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(kAmplicon.size(), 200u);
        ASSERT_EQ(kAmplicon[kSnpIndex], 'C');
        synthetic.Write("ref.fa", ">amp\n" + kAmplicon + "\n");
        std::string fasta;
        for (const std::string& name : kReads) {
            const std::string text = ReadFile(name);
            fasta += ">" + name + " read of the amplicon\n" + text.substr(0, 120) + "\n\n" +
                text.substr(120) + "\n";
        }
        synthetic.Write("reads.fa", fasta);
        ref = synthetic.Run(PELSTROM_BIN, {"ref.fa", "-r"});
        reads = synthetic.Run(PELSTROM_BIN, {"reads.fa", "-q", std::to_string(kQuality)});
        for (const std::string& name : kReads)
            VornelTest::WriteBytes(converted.Path("chromat_dir/" + name + ".scf"),
                WithBaseCalls(
                    synthetic.Read("chromat_dir/" + name + ".scf"), ReadFile(name), kQuality));
        vornel = converted.Run(VORNEL_BIN, {"-dir", converted.dir});
    }

    // An analysis project of the given reads: vornel's read files,
    // pelstrom's reference read, and the ACE file.
    void MakeProject(const std::vector<std::string>& names)
    {
        for (const std::string& name : names) {
            project.Write(
                "phd_dir/" + name + ".phd.1", converted.Read("phd_dir/" + name + ".phd.1"));
            project.Write(
                "poly_dir/" + name + ".poly", converted.Read("poly_dir/" + name + ".poly"));
        }
        project.Write("phd_dir/amp.REF.phd.1", synthetic.Read("phd_dir/amp.REF.phd.1"));
        project.Write("edit_dir/amplicon.ace", AceFile(names));
    }

    // The read's vornel PHD file as the update leaves it: its head, the
    // tags given, END_SEQUENCE.
    std::string UpdatedPhd(const std::string& name, const std::string& tags) const
    {
        const std::string before = converted.Read("phd_dir/" + name + ".phd.1");
        return before.substr(0, before.find("END_DNA\n") + 8) + tags + "\nEND_SEQUENCE\n";
    }

    ScratchProject synthetic, converted, project;
    RunResult ref, reads, vornel;
};

TEST_F(GeneratedReads, PelstromAndVornelAgreeOnTheReads)
{
    ASSERT_EQ(ref.status, 0);
    EXPECT_EQ(ref.err, "");
    EXPECT_EQ(ref.out,
        "\nWriting chromat file " + synthetic.dir + "chromat_dir/amp.REF.scf\nWriting " +
            synthetic.dir + "phd_dir/amp.REF.phd.1\n\n");
    EXPECT_FALSE(synthetic.Has("poly_dir/amp.REF.poly"));
    ASSERT_EQ(reads.status, 0);
    EXPECT_EQ(reads.err, "");

    ASSERT_EQ(vornel.status, 0) << vornel.err;
    EXPECT_EQ(vornel.out, "");
    EXPECT_EQ(vornel.err, "\nVORNEL   Version 6.18\n" + std::string(62, '-') + "\n" + Progress(6));

    // Both programs call the same bases at the same peaks with the same
    // quality; the POLY files agree on every called peak and see no second
    // one, each with its own amplitude scale.
    for (const std::string& name : kReads) {
        SCOPED_TRACE(name);
        const std::string own = synthetic.Read("phd_dir/" + name + ".phd.1");
        const std::string phd = converted.Read("phd_dir/" + name + ".phd.1");
        EXPECT_EQ(Section(phd, "BEGIN_DNA", "END_DNA"), Section(own, "BEGIN_DNA", "END_DNA"));
        EXPECT_EQ(LinesStartingWith(phd, "BEGIN_SEQUENCE"), "BEGIN_SEQUENCE " + name + "\n");
        EXPECT_EQ(LinesStartingWith(phd, "TRACE_ARRAY_MAX_INDEX"),
            LinesStartingWith(own, "TRACE_ARRAY_MAX_INDEX"));
        EXPECT_EQ(LinesStartingWith(phd, "CHROMAT_FILE"), "CHROMAT_FILE: " + name + "\n");
        EXPECT_EQ(LinesStartingWith(own, "CHROMAT_FILE"), "CHROMAT_FILE: " + name + ".scf\n");

        auto poly = Rows(converted.Read("poly_dir/" + name + ".poly"));
        auto ownPoly = Rows(synthetic.Read("poly_dir/" + name + ".poly"));
        ASSERT_EQ(poly.size(), kAmplicon.size() + 1);
        ASSERT_EQ(ownPoly.size(), poly.size());
        EXPECT_EQ(poly[0], ownPoly[0]);
        for (std::size_t k = 1; k < poly.size(); ++k) {
            SCOPED_TRACE(k);
            ASSERT_EQ(poly[k].size(), 12u);
            EXPECT_EQ(poly[k][0], ownPoly[k][0]);  // letter
            EXPECT_EQ(poly[k][1], ownPoly[k][1]);  // peak position
            EXPECT_EQ(poly[k][4], "N");  // no second peak
            EXPECT_EQ(ownPoly[k][4], "N");
            EXPECT_NE(poly[k][2], "0");  // a called area, as the trace is long enough
            const std::size_t channel = std::string("ACGT").find(poly[k][0]);
            for (std::size_t c = 0; c < 4; ++c) {
                EXPECT_EQ(poly[k][8 + c] != "0", c == channel);
                EXPECT_EQ(ownPoly[k][8 + c] != "0", c == channel);
            }
        }
    }
}

TEST_F(GeneratedReads, DuskmarFindsThePlantedSnp)
{
    ASSERT_EQ(vornel.status, 0) << vornel.err;
    MakeProject(kReads);
    RunResult run = project.Run(DUSKMAR_BIN, {"-source", "1", "2", "-verbosity", "1"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Every read loaded and valid (no "invalid sequence" warning), the
    // reference read recognised by its suffix.
    EXPECT_EQ(run.err.find("invalid sequence"), std::string::npos) << run.err;
    EXPECT_NE(
        run.err.find("Reading contig `Contig1'\nWarning: skipping reference sequence amp.REF\n"),
        std::string::npos);
    EXPECT_NE(run.err.find("\n\nUpdated the PHD files.\nUpdating the ACE file " + project.dir +
                  "edit_dir/amplicon.ace\n"),
        std::string::npos);

    // One site, at 102: the S2 reads homozygous A, the others C.
    const std::string polyLine =
        LinesStartingWith(run.out, "102       CTTGCTGTGT  A  C  CACCATCGGA  ");
    ASSERT_FALSE(polyLine.empty()) << run.out;
    const int score = std::stoi(polyLine.substr(40));
    EXPECT_GE(score, 70);
    EXPECT_LE(score, 99);
    EXPECT_EQ(Section(run.out, "BEGIN_POLY", "END_POLY"), "BEGIN_POLY\n" + polyLine + "END_POLY");
    std::string genotypes;
    for (const auto& row : Rows(Section(run.out, "BEGIN_GENOTYPE", "END_GENOTYPE"))) {
        if (row.size() == 6)
            genotypes += row[0] + " " + row[1] + " " + row[2] + " " + row[3] + row[4] + "\n";
    }
    EXPECT_EQ(genotypes,
        "102 102 S1-a CC\n102 102 S1-b CC\n102 102 S2-a AA\n102 102 S2-b AA\n"
        "102 102 S3-a CC\n102 102 S3-b CC\n");
    EXPECT_NE(run.out.find("\nBEGIN_SAMPLE\n"
                           "S1-a   1         200       40\n"
                           "S1-b   1         200       40\n"
                           "S2-a   1         200       40\n"
                           "S2-b   1         200       40\n"
                           "S3-a   1         200       40\n"
                           "S3-b   1         200       40\n"
                           "END_SAMPLE\n"
                           "\nBEGIN_COVERAGE\n1         200       3\nEND_COVERAGE\n"
                           "END_CONTIG\nEND_MESSAGE\n"),
        std::string::npos);

    // The genotype tag in every read; the whole read is its window, so no
    // low-quality end gets a tag.
    for (const std::string& name : kReads) {
        SCOPED_TRACE(name);
        const bool variant = name.compare(0, 2, "S2") == 0;
        std::string phd = project.Read("phd_dir/" + name + ".phd.1");
        phd = MaskLines(phd, "DATE: ");
        EXPECT_EQ(phd,
            UpdatedPhd(name,
                std::string("\nBEGIN_TAG\nTYPE: homozygote") + (variant ? "AA" : "CC") +
                    "\nSOURCE: duskMar\nUNPADDED_READ_POS: 102 102\nDATE: *\n" +
                    (variant ? "BEGIN_COMMENT\nminor allele\nEND_COMMENT\n" : "") + "END_TAG\n"));
    }
    const std::string ace = project.Read("edit_dir/amplicon.ace");
    const std::string original = AceFile(kReads);
    const std::string kept = original.substr(0, original.size() - 1);
    ASSERT_EQ(ace.compare(0, kept.size(), kept), 0);
    // The rank of the score by the default thresholds 99, 95, 90, 70, 50.
    const int rank = score >= 99 ? 1 : score >= 95 ? 2 : score >= 90 ? 3 : 4;
    const std::string header = "Contig1 duskMarRank" + std::to_string(rank) + " duskMar 102 102 ";
    EXPECT_EQ(MaskLines(ace.substr(kept.size()), header),
        "\nCT{\n" + header + "*\nCOMMENT{\n" + std::to_string(score) + "\nC}\n}\n");
}

// The reads of the samples without the SNP: identical sequences give no
// site, and the files come out without tags.
TEST_F(GeneratedReads, IdenticalReadsGiveNoSite)
{
    ASSERT_EQ(vornel.status, 0) << vornel.err;
    const std::vector<std::string> names = {"S1-a", "S1-b", "S3-a", "S3-b"};
    MakeProject(names);
    RunResult run = project.Run(DUSKMAR_BIN, {"-source", "1", "2", "-verbosity", "1"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.find("invalid sequence"), std::string::npos) << run.err;
    const std::size_t contig = run.out.find("\nBEGIN_CONTIG\n");
    ASSERT_NE(contig, std::string::npos);
    EXPECT_EQ(run.out.substr(contig),
        "\nBEGIN_CONTIG\nContig1\n"
        "\nBEGIN_POLY\nEND_POLY\n"
        "\nBEGIN_GENOTYPE\nEND_GENOTYPE\n"
        "\nBEGIN_COLUMNGENOTYPE\nEND_COLUMNGENOTYPE\n"
        "\nBEGIN_POLYINDEL\nEND_POLYINDEL\n"
        "\nBEGIN_COLUMNINDEL\nEND_COLUMNINDEL\n"
        "\nBEGIN_MANUALGENOTYPE\nEND_MANUALGENOTYPE\n"
        "\nBEGIN_VERIFIED\nEND_VERIFIED\n"
        "\nBEGIN_SAMPLE\n"
        "S1-a   1         200       40\n"
        "S1-b   1         200       40\n"
        "S3-a   1         200       40\n"
        "S3-b   1         200       40\n"
        "END_SAMPLE\n"
        "\nBEGIN_COVERAGE\n1         200       2\nEND_COVERAGE\n"
        "END_CONTIG\nEND_MESSAGE\n");
    for (const std::string& name : names)
        EXPECT_EQ(project.Read("phd_dir/" + name + ".phd.1"), UpdatedPhd(name, "")) << name;
    const std::string original = AceFile(names);
    EXPECT_EQ(project.Read("edit_dir/amplicon.ace"), original.substr(0, original.size() - 1));
}

}  // namespace
}  // namespace EndToEnd
