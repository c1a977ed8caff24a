// Interoperability with a real assembler: MIRA (Debian's mira-assembler)
// maps the example project's reads onto its reference read, and duskmar
// analyses the ACE file that MIRA writes. MIRA's DS lines name each read's
// PHD file, and through them duskmar finds the example's PHD and POLY files.
// Then "-clear" takes duskmar's tags out again. The test is skipped where
// no "mira" is on PATH.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/program_run.h"

namespace Duskmar {
namespace {

namespace fs = std::filesystem;

const std::string kExample = std::string(TEST_DATA_DIR) + "/../../examples/project/";
// The manifest that docs/assembly.md gives users, so the recipe they follow
// is the one tested here.
const std::string kManifest = std::string(TEST_DATA_DIR) + "/../../docs/mira.manifest";
// Where MIRA puts the ACE file of the manifest's project "sanger".
const std::string kMiraAce = "sanger_assembly/sanger_d_results/sanger_out.ace";
// duskmar's default reference identifier: the read whose name holds it is
// the reference, for MIRA (the backbone it maps onto) as for duskmar.
const std::string kRefId = ".REF";

// The variants that examples/make_project plants, at unpadded consensus
// positions, with the genotype of each sample that carries them.
struct PlantedSnp {
    int position;
    char reference;
    char variant;
    std::map<std::string, std::string> genotypes;  // sample -> "het" or "hom"
};
const std::vector<PlantedSnp> kPlantedSnps = {
    {131, 'C', 'T', {{"S2", "het"}, {"S5", "het"}}},
    {187, 'A', 'G', {{"S3", "hom"}, {"S2", "het"}}},
    {318, 'G', 'A', {{"S1", "het"}}},
};

using Testing::ReadFile;
using Testing::RunResult;
using Testing::WriteFile;

std::vector<std::string> Words(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Runs program in workDir with HOME set to home and no DUSKMAR_PATH, so
// that no settings file of the machine takes part.
RunResult Run(const std::string& program, const std::vector<std::string>& args,
    const std::string& workDir, const std::string& home)
{
    return Testing::RunProgram(program, args, {workDir, "", {{"HOME", home}}});
}

// The called bases and qualities of a PHD file, in trace order.
struct PhdCalls {
    std::string bases;
    std::vector<std::string> qualities;
};

PhdCalls ReadPhdCalls(const std::string& path)
{
    PhdCalls calls;
    bool inDna = false;
    for (const std::string& line : Lines(ReadFile(path))) {
        if (line.rfind("BEGIN_DNA", 0) == 0) {
            inDna = true;
        } else if (line.rfind("END_DNA", 0) == 0) {
            break;
        } else if (inDna) {
            const std::vector<std::string> words = Words(line);
            if (words.size() < 2)
                continue;
            calls.bases += words[0][0];
            calls.qualities.push_back(words[1]);
        }
    }
    return calls;
}

// What the test needs to know of an ACE file: its contigs with their
// padded consensus, and per read its contig, orientation, padded text and
// the PHD file that its DS line names.
struct AceRead {
    std::string contig;
    bool complemented = false;
    std::string paddedText;
    std::string phdFile;
};

struct AceSummary {
    std::vector<std::string> contigs;
    std::map<std::string, std::string> consensus;  // contig -> padded consensus
    std::map<std::string, AceRead> reads;
};

AceSummary ReadAce(const std::string& path)
{
    AceSummary ace;
    const std::vector<std::string> lines = Lines(ReadFile(path));
    std::string contig;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::vector<std::string> words = Words(lines[i]);
        if (words.size() >= 2 && words[0] == "CO") {
            contig = words[1];
            ace.contigs.push_back(contig);
            while (i + 1 < lines.size() && !Words(lines[i + 1]).empty())
                for (const std::string& word : Words(lines[++i]))
                    ace.consensus[contig] += word;
        } else if (words.size() >= 3 && words[0] == "AF") {
            ace.reads[words[1]].contig = contig;
            ace.reads[words[1]].complemented = words[2] == "C" || words[2] == "c";
        } else if (words.size() >= 2 && words[0] == "RD") {
            AceRead& read = ace.reads[words[1]];
            while (i + 1 < lines.size() &&
                (Words(lines[i + 1]).empty() || Words(lines[i + 1])[0] != "QA"))
                for (const std::string& word : Words(lines[++i]))
                    read.paddedText += word;
            // The DS line follows the QA line; MIRA leaves a blank line between.
            std::size_t d = i + 2;
            while (d < lines.size() && Words(lines[d]).empty())
                ++d;
            const std::vector<std::string> ds = d < lines.size() ? Words(lines[d]) : Words("");
            auto entry = std::find(ds.begin(), ds.end(), "PHD_FILE:");
            if (!ds.empty() && ds[0] == "DS" && entry != ds.end() && entry + 1 != ds.end())
                read.phdFile = *(entry + 1);
        }
    }
    return ace;
}

std::string UnpaddedInOwnOrientation(const AceRead& read)
{
    std::string bases;
    for (char c : read.paddedText)
        if (c != '*')
            bases += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (!read.complemented)
        return bases;
    std::string own(bases.rbegin(), bases.rend());
    for (char& c : own) {
        switch (c) {
        case 'A': c = 'T'; break;
        case 'C': c = 'G'; break;
        case 'G': c = 'C'; break;
        case 'T': c = 'A'; break;
        default: break;
        }
    }
    return own;
}

// The 1-based padded position of the unpadded position k of a consensus.
int PaddedPosition(const std::string& consensus, int k)
{
    int unpadded = 0;
    for (std::size_t i = 0; i < consensus.size(); ++i)
        if (consensus[i] != '*' && ++unpadded == k)
            return static_cast<int>(i) + 1;
    return 0;
}

// The word rows of every block of the given name in a plain report.
std::vector<std::vector<std::string>> BlockRows(const std::string& report, const std::string& name)
{
    std::vector<std::vector<std::string>> rows;
    bool inside = false;
    for (const std::string& line : Lines(report)) {
        if (line == "BEGIN_" + name)
            inside = true;
        else if (line == "END_" + name)
            inside = false;
        else if (inside && !Words(line).empty())
            rows.push_back(Words(line));
    }
    return rows;
}

std::string SortedPair(char a, char b)
{
    return a < b ? std::string{a, b} : std::string{b, a};
}

std::string SampleOf(const std::string& read)
{
    return read.substr(0, read.find('-'));
}

// The two bases that a read's genotype call at a planted SNP must show.
std::string PlantedCall(const PlantedSnp& snp, const std::string& read)
{
    auto genotype = snp.genotypes.find(SampleOf(read));
    if (genotype == snp.genotypes.end())
        return SortedPair(snp.reference, snp.reference);
    if (genotype->second == "hom")
        return SortedPair(snp.variant, snp.variant);
    return SortedPair(snp.reference, snp.variant);
}

// The consensus tags of an ACE file: how many MIRA wrote, and the single
// positions of a contig that duskmar tagged.
struct ConsensusTags {
    std::size_t mira = 0;
    std::set<int> duskmar;
};

ConsensusTags ReadConsensusTags(const std::string& aceText, const std::string& contig)
{
    ConsensusTags tags;
    const std::vector<std::string> lines = Lines(aceText);
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i].rfind("CT{", 0) != 0)
            continue;
        const std::vector<std::string> header = Words(lines[i + 1]);
        if (header.size() < 5)
            continue;
        if (header[2] == "MIRA")
            ++tags.mira;
        if (header[0] == contig && header[2] == "duskMar" && header[3] == header[4])
            tags.duskmar.insert(std::atoi(header[3].c_str()));
    }
    return tags;
}

// One MIRA assembly of the example's reads and one duskmar run on it.
struct Session {
    std::string skipReason;  // MIRA is absent
    std::string failure;  // the set-up went wrong before duskmar ran
    std::unique_ptr<Testing::TempDir> scratch;  // made once MIRA is found
    std::string root;
    std::string project;  // ends in "/"
    std::string work;  // MIRA's working directory, beside the project
    std::string referenceName;
    std::set<std::string> readNames;
    std::map<std::string, PhdCalls> phdCalls;
    std::string miraAce;  // the file as MIRA wrote it
    AceSummary ace;
    RunResult duskmar;
};

bool HasSuffix(const std::string& text, const std::string& suffix)
{
    return text.size() > suffix.size() &&
        text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Copies the example's PHD and POLY files into the project and writes the
// reads, and the reference read apart, as FASTA with quality files for
// MIRA. MIRA reads no PHD files; its DS lines give every read the PHD file
// name "<FASTA name>.phd.1". With the read names as FASTA names that is the
// name the example's files have (the one vornel and pelstrom write), so
// nothing needs renaming, and the ACE read names find the POLY files.
void PrepareReads(Session& s)
{
    std::ostringstream reads, readQualities, reference, referenceQualities;
    for (const auto& entry : fs::directory_iterator(kExample + "phd_dir")) {
        const std::string file = entry.path().filename().string();
        if (!HasSuffix(file, ".phd.1"))
            continue;
        const std::string name = file.substr(0, file.size() - 6);
        fs::copy_file(entry.path(), s.project + "phd_dir/" + file);
        const PhdCalls calls = ReadPhdCalls(entry.path().string());
        std::string qualities;
        for (const std::string& q : calls.qualities)
            qualities += (qualities.empty() ? "" : " ") + q;
        const bool isReference = name.find(kRefId) != std::string::npos;
        (isReference ? reference : reads) << '>' << name << '\n' << calls.bases << '\n';
        (isReference ? referenceQualities : readQualities) << '>' << name << '\n'
                                                           << qualities << '\n';
        if (isReference) {
            s.referenceName = name;
            continue;
        }
        s.readNames.insert(name);
        s.phdCalls[name] = calls;
        fs::copy_file(
            kExample + "poly_dir/" + name + ".poly", s.project + "poly_dir/" + name + ".poly");
    }
    WriteFile(s.work + "/reads.fasta", reads.str());
    WriteFile(s.work + "/reads.fasta.qual", readQualities.str());
    WriteFile(s.work + "/reference.fasta", reference.str());
    WriteFile(s.work + "/reference.fasta.qual", referenceQualities.str());
}

void MakeSession(Session& s)
{
    const std::string mira = Testing::FindOnPath("mira");
    if (mira.empty()) {
        s.skipReason =
            "MIRA is not installed (no \"mira\" on PATH; Debian package mira-assembler): "
            "duskmar is not tried on the ACE file of a real assembler";
        return;
    }
    s.scratch.reset(new Testing::TempDir("duskmar-mira"));
    s.root = s.scratch->path;
    s.project = s.root + "/project/";
    s.work = s.root + "/mira";
    for (const std::string& dir : {s.project, s.project + "edit_dir", s.project + "phd_dir",
             s.project + "poly_dir", s.work, s.root + "/home"})
        fs::create_directories(dir);

    PrepareReads(s);
    if (s.readNames.empty() || s.referenceName.empty()) {
        s.failure = "no reads, or no reference read (" + kRefId + "), in " + kExample +
            "phd_dir; examples/make_project writes them";
        return;
    }
    fs::copy_file(kManifest, s.work + "/mira.manifest");
    const RunResult assembly = Run(mira, {"mira.manifest"}, s.work, s.root + "/home");
    s.miraAce = s.work + "/" + kMiraAce;
    if (assembly.status != 0 || !fs::exists(s.miraAce)) {
        const std::size_t tail = assembly.out.size() > 3000 ? assembly.out.size() - 3000 : 0;
        s.failure = "MIRA failed (status " + std::to_string(assembly.status) +
            "); the end of its output:\n" + assembly.out.substr(tail) + assembly.err;
        return;
    }
    s.ace = ReadAce(s.miraAce);
    fs::copy_file(s.miraAce, s.project + "edit_dir/sanger_out.ace");
    s.duskmar =
        Run(DUSKMAR_BIN, {"-dir", s.project, "-source", "1", "2"}, s.root, s.root + "/home");
}

// What duskmar relies on in MIRA's file: every read placed, its DS line
// naming its PHD file, and its bases those of the PHD file (duskmar pairs
// the PHD rows with the read's unpadded bases).
void ExpectMiraPlacedEveryReadUnedited(const Session& s)
{
    ASSERT_FALSE(s.ace.contigs.empty()) << "MIRA wrote no contig to " << s.miraAce;
    std::set<std::string> placed, expected = s.readNames;
    for (const auto& read : s.ace.reads)
        placed.insert(read.first);
    expected.insert(s.referenceName);
    ASSERT_EQ(placed, expected) << "MIRA left reads out of its assembly (see its debris list)";
    for (const std::string& name : expected) {
        SCOPED_TRACE(name);
        const AceRead& read = s.ace.reads.at(name);
        EXPECT_EQ(read.phdFile, name + ".phd.1");
        if (name != s.referenceName) {
            EXPECT_EQ(UnpaddedInOwnOrientation(read), s.phdCalls.at(name).bases)
                << "MIRA edited the read";
        }
    }
}

// The run reads MIRA's file, takes its reference read apart, finds every
// read's PHD and POLY file, and reports every contig and read.
void ExpectEveryContigAndReadReported(const Session& s)
{
    const RunResult& run = s.duskmar;
    EXPECT_NE(run.err.find("\nReading the ACE file " + s.project + "edit_dir/sanger_out.ace\n"),
        std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("\nWarning: skipping reference sequence " + s.referenceName + "\n"),
        std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("Unable to open file"), std::string::npos) << run.err;
    for (const std::string& contig : s.ace.contigs) {
        EXPECT_NE(run.err.find("\nReading contig `" + contig + "'\n"), std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find("\nProcessing the contig " + contig + "\n"), std::string::npos)
            << run.err;
        EXPECT_NE(run.out.find("\nBEGIN_CONTIG\n" + contig + "\n"), std::string::npos) << run.out;
    }
    std::set<std::string> sampled;
    for (const auto& row : BlockRows(run.out, "SAMPLE"))
        sampled.insert(row[0]);
    EXPECT_EQ(sampled, s.readNames) << run.out;
}

// The planted SNPs are the sites, and every read shows its sample's
// genotype there (the reads are grouped by sample, as the example is
// meant to be analysed).
void ExpectThePlantedSnps(const Session& s)
{
    const RunResult& run = s.duskmar;
    std::map<int, std::string> sites, plantedSites;
    for (const auto& row : BlockRows(run.out, "POLY"))
        if (row.size() >= 5)
            sites[std::atoi(row[0].c_str())] = SortedPair(row[2][0], row[3][0]);
    for (const PlantedSnp& snp : kPlantedSnps)
        plantedSites[snp.position] = SortedPair(snp.reference, snp.variant);
    EXPECT_EQ(sites, plantedSites) << run.out;

    std::map<std::pair<int, std::string>, std::string> calls, plantedCalls;
    for (const auto& row : BlockRows(run.out, "GENOTYPE"))
        if (row.size() >= 5)
            calls[{std::atoi(row[0].c_str()), row[2]}] = SortedPair(row[3][0], row[4][0]);
    for (const PlantedSnp& snp : kPlantedSnps)
        for (const std::string& name : s.readNames)
            plantedCalls[{snp.position, name}] = PlantedCall(snp, name);
    EXPECT_EQ(calls, plantedCalls) << run.out;
}

// MIRA's file keeps MIRA's own tags and gets one of duskmar's at each site,
// at its padded position in MIRA's consensus (which has pads of its own);
// the PHD file that each read's DS line names gets duskmar's tags.
void ExpectTagsInMirasAceFileAndThePhdFilesItNames(const Session& s)
{
    const std::string contig = s.ace.reads.at(*s.readNames.begin()).contig;
    const ConsensusTags before = ReadConsensusTags(ReadFile(s.miraAce), contig);
    const std::string updated = ReadFile(s.project + "edit_dir/sanger_out.ace");
    const ConsensusTags after = ReadConsensusTags(updated, contig);
    std::set<int> paddedSites;
    for (const PlantedSnp& snp : kPlantedSnps)
        paddedSites.insert(PaddedPosition(s.ace.consensus.at(contig), snp.position));
    EXPECT_EQ(after.duskmar, paddedSites) << updated;
    EXPECT_GT(before.mira, 0u);
    EXPECT_EQ(after.mira, before.mira) << updated;
    for (const std::string& name : s.readNames) {
        const std::string phd = ReadFile(s.project + "phd_dir/" + s.ace.reads.at(name).phdFile);
        EXPECT_NE(phd.find("\nSOURCE: duskMar\n"), std::string::npos) << name;
    }
}

// "-clear" finds the PHD files through MIRA's DS lines too, and leaves
// MIRA's own tags.
void ExpectClearingRemovesDuskmarsTags(const Session& s)
{
    const RunResult clear =
        Run(DUSKMAR_BIN, {"-dir", s.project, "-clear"}, s.root, s.root + "/home");
    ASSERT_EQ(clear.status, 0) << clear.err;
    const std::string contig = s.ace.reads.at(*s.readNames.begin()).contig;
    const std::string cleared = ReadFile(s.project + "edit_dir/sanger_out.ace");
    const ConsensusTags after = ReadConsensusTags(cleared, contig);
    EXPECT_TRUE(after.duskmar.empty()) << cleared;
    EXPECT_EQ(after.mira, ReadConsensusTags(ReadFile(s.miraAce), contig).mira) << cleared;
    for (const std::string& name : s.readNames) {
        const std::string phd = ReadFile(s.project + "phd_dir/" + s.ace.reads.at(name).phdFile);
        EXPECT_EQ(phd.find("\nSOURCE: duskMar\n"), std::string::npos) << name;
    }
}

// One test, so that MIRA (a few seconds, mostly its own pauses) runs once.
TEST(MiraInteroperability, DuskmarAnalysesMirasAssemblyOfTheExampleReads)
{
    Session s;
    try {
        MakeSession(s);
    } catch (const std::exception& error) {
        FAIL() << "cannot set up the project: " << error.what();
    }
    if (!s.skipReason.empty())
        GTEST_SKIP() << s.skipReason;
    ASSERT_TRUE(s.failure.empty()) << s.failure;

    ASSERT_NO_FATAL_FAILURE(ExpectMiraPlacedEveryReadUnedited(s));
    ASSERT_EQ(s.duskmar.status, 0) << s.duskmar.err;
    ExpectEveryContigAndReadReported(s);
    ExpectThePlantedSnps(s);
    ExpectTagsInMirasAceFileAndThePhdFilesItNames(s);
    ExpectClearingRemovesDuskmarsTags(s);
}

}  // namespace
}  // namespace Duskmar
