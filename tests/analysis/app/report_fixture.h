#ifndef DUSKMAR_TESTS_ANALYSIS_APP_REPORT_FIXTURE_H
#define DUSKMAR_TESTS_ANALYSIS_APP_REPORT_FIXTURE_H

// Settings, a run context and hand-filled contigs for the report writers,
// filled the way the ACE reader and the analyses leave them, and the
// expected reports in tests/data/report/.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/model/contig.h"
#include "analysis/model/options.h"
#include "analysis/model/sequence.h"
#include "analysis/model/sites.h"
#include "analysis/project/run_context.h"
#include "lib/date.h"
#include "lib/text_string.h"
#include "support/temp_dir.h"

namespace Duskmar {
namespace Testing {

inline std::string ReportDataPath(const std::string& name)
{
    return std::string(TEST_DATA_DIR) + "/report/" + name;
}

inline std::string ReadReportFile(const std::string& name)
{
    return ReadFile(ReportDataPath(name));
}

// Compares with an expected report; on a difference the actual text is
// left in the test's working directory as <name>.actual for a diff.
inline void ExpectReport(const std::string& name, const std::string& actual)
{
    const std::string expected = ReadReportFile(name);
    if (expected != actual) {
        std::ofstream(name + ".actual", std::ios::binary) << actual;
        ADD_FAILURE() << "report differs from " << name << " (actual output in " << name
                      << ".actual)";
    }
}

// The settings of a run with the program's usual report settings, and a
// run context whose header values do not depend on the clock or the
// directory the test runs in.
class ReportSettings {
public:
    ReportSettings()
    {
        options.version = "2.4.1";
        options.build = "Dec 21 2026 12:00:00";
        options.aceFile = "sample.fasta.screen.ace.1";
        options.tagType = "genotype";
        options.qualityLimit = 20;
        options.qualityWindow = 10;
        options.flankingLength = 5;
        options.microsatelliteMode = 1;
        options.indelDetection = true;
        context.options = &options;
        context.runDate = Date(1234567890);
        context.dateText = "13/02/09 23:31:30";
        context.currentDir = String("/home/lab/");
        context.projectDir = String("/home/lab/project/");
        context.tagKind = String("genotype");
        context.rankLimit = 0;
    }

    // Rank mode as the project set-up leaves it.
    void SetRankLimit(int rank)
    {
        options.rankLimit = rank;
        context.rankLimit = rank;
    }

    // Every option that the header echoes set away from its default; the
    // three with several settings as given.
    void SetEveryEchoedOption(int snpMode, int rank, int refMode)
    {
        options.snpMode = snpMode;
        SetRankLimit(rank);
        options.sourceIdStart = 1;
        options.sourceIdLength = 4;
        options.maxIndelLength = 20;
        options.indelScoreLimit = 80.7f;
        options.indelData = true;
        options.groupRegex = "^r[0-9]+";
        options.refMode = refMode;
        options.refId = "ref_";
        options.writeNav = true;
        options.navFile = "sites.nav";
        options.lowMemory = false;
        options.microsatelliteMode = 2;
        context.rcFilePath = String("/home/lab/project/.duskmarrc");
    }

    Options options;
    RunContext context;
};

// The read names of the sample contig, in name order; index = nameIndex.
enum SampleRead { READ_A, READ_LONG, READ_Z };

// A contig of three reads with every kind of record the report shows.
// Consensus (padded index: base): 0-6 ACGTACG, 7 pad, 8-29 TTAGCATGCACACACAGTCAGT,
// 30 pad, 31-39 CCATGGATC: 38 unpadded bases.
class SampleContig {
public:
    static const char* Consensus() { return "ACGTACG*TTAGCATGCACACACAGTCAGT*CCATGGATC"; }
    // The reference read lies from aligned position 2 on; its pads differ.
    static const char* ReferenceText() { return "GTACGATT*AGCATGCACACACAGTCAGTACC*ATGG"; }

    // withReference: the contig has a reference read, and the coverage
    // follows it as in the reference modes.
    explicit SampleContig(const Options* options, bool withReference = false) : contig(options)
    {
        contig.consensus.Init(String("Contig7"), 0, false);
        contig.SetConsensus(Consensus());
        if (withReference) {
            contig.reference.Init(String("ref_read"), 2, false);
            contig.reference.SetSequence(std::string(ReferenceText()));
            contig.activeSequence = &contig.reference;
        }
        AddRead(options, "a.s1");
        AddRead(options, "long_read_name.s2");
        AddRead(options, "z9");
        FillSnpSites();
        FillTags();
        FillIndels();
        contig.microsatellites.Add(RepeatSite(16, 24, 2));
        contig.readQualities = {
            {READ_A, 12, 480, 38}, {READ_LONG, 1, 515, 41}, {READ_Z, 30, 402, 0}};
        // Two samples up to position 20, three after it; the pads in between
        // neither break a run nor start one.
        for (int p = 0; p < contig.paddedLength; ++p)
            contig.coverage[static_cast<std::size_t>(p)] = p < 20 ? 2 : 3;
        contig.coverage[7] = 9;
        contig.coverage[30] = 9;
    }

    void AddRead(const Options* options, const std::string& name)
    {
        std::unique_ptr<Sequence> read(new Sequence(options));
        read->nameIndex = static_cast<int>(contig.readNames.size());
        contig.Append(read);
        contig.readNames.push_back(name);
        if (name.size() > contig.longestNameLength)
            contig.longestNameLength = static_cast<unsigned int>(name.size());
    }

    static GenotypeCall Call(int read, int readPosition, char base1, char base2, int percent,
        bool complemented, int peak)
    {
        GenotypeCall call;
        call.readIndex = read;
        call.readPosition = readPosition;
        call.base1 = base1;
        call.base2 = base2;
        call.scorePercent = percent;
        call.complemented = complemented;
        call.peakPosition = peak;
        return call;
    }

    SnpSite Site(int position, float score, char allele1, char allele2) const
    {
        SnpSite site;
        site.position = position;
        site.consensusPosition = contig.consensus.GetUnpaddedPosition(position);
        site.referencePosition = contig.reference.GetUnpaddedPosition(position);
        site.score = score;
        site.allele1 = allele1;
        site.allele2 = allele2;
        return site;
    }

    void FillSnpSites()
    {
        // A reported site at the third base: short left flank.
        SnpSite first = Site(2, 0.987f, 'A', 'G');
        first.reported = true;
        first.calls = {Call(READ_A, 3, 'A', 'G', 97, false, 40),
            Call(READ_LONG, 498, 'G', 'G', 88, true, 5821),
            Call(READ_Z, 14, 'A', 'A', 100, false, 170)};
        contig.snpSites.Add(first);
        // Below the threshold and untagged: only in POLY.
        contig.snpSites.Add(Site(12, 0.42f, 'C', 'T'));
        // Below the threshold, but at a column tag.
        SnpSite tagged = Site(14, 0.7f, 'G', 'G');
        tagged.columnTag = true;
        tagged.calls = {
            Call(READ_A, 15, 'G', 'G', 65, false, 201), Call(READ_Z, 27, 'G', 'G', 51, false, 333)};
        contig.snpSites.Add(tagged);
        // A sure site near the end: short right flank, score capped.
        SnpSite last = Site(37, 1.0f, 'C', 'T');
        last.reported = true;
        last.calls = {Call(READ_LONG, 462, 'C', 'T', 99, true, 5400)};
        contig.snpSites.Add(last);
    }

    void FillTags()
    {
        contig.columnTags.Add(ManualSite(14, 14, String("polymorphism"), String()));
        // The column-indel tags: the first has a site with genotypes (as the
        // analyses make one at every such tag), the second has none.
        contig.columnIndelTags.Add(
            ManualSite(26, 31, String("columnIndel"), String("two bases\nsecond line")));
        contig.columnIndelTags.Add(ManualSite(33, 33, String("columnIndel"), String()));
        SnpSite indelSite = Site(26, 0.1f, 'A', 'A');
        indelSite.columnIndelTag = true;
        indelSite.columnIndelSite = &contig.columnIndelTags.begin()->second;
        indelSite.calls = {Call(READ_A, 27, 'A', 'A', 90, false, 400),
            Call(READ_LONG, 470, 'A', 'A', 80, true, 5300)};
        contig.snpSites.Add(indelSite);
        contig.verifiedTags.Add(ManualSite(9, 9, String("verified"), String("checked by hand")));
        contig.verifiedTags.Add(ManualSite(9, 11, String("verifiedHom"), String()));
        contig.manualGenotypes.Add(
            ManualGenotype(5, 6, String("a.s1"), String("het"), String("C/T\nmore")));
        contig.manualGenotypes.Add(
            ManualGenotype(22, 505, String("long_read_name.s2"), String("hom"), String()));
    }

    void FillIndels()
    {
        IndelSite called;
        called.position = 18;
        called.alignedPosition = 19;
        called.indelLength = -2;
        called.scorePercent = 93;
        called.start = 16;
        called.end = 21;
        called.msatPosn = 17;
        called.dbmsatPosn = 15;
        called.llr = 4.25;
        contig.indelSites.push_back(called);
        IndelSite suppressed = called;
        suppressed.position = 30;
        suppressed.suppressed = true;
        contig.indelSites.push_back(suppressed);
        IndelSite second = called;
        second.position = 25;
        second.indelLength = 3;
        second.scorePercent = 81;
        second.start = 24;
        second.end = 27;
        second.dbmsatPosn = 0;
        second.llr = -0.125;
        contig.indelSites.push_back(second);

        contig.indelReadCalls[25]["z9"] = ReadCall('X', 25, 0, 0, 0, 0.0);
        contig.indelReadCalls[25]["a.s1"] = ReadCall('w', 25, 0, 0, 12, 0.125);
        contig.indelReadCalls[18]["long_read_name.s2"] = ReadCall('S', 18, 0, 0, 3, 0.03125);
        contig.indelReadCalls[18]["a.s1"] = ReadCall('H', 18, 19, -2, 98, 0.984375);
        contig.indelReadCalls[18]["z9"] = ReadCall('L', 18, 0, 0, 77, 0.775);
        contig.indelReadCalls[18]["a.s1"].msatPosn = 17;
    }

    static IndelReadCall ReadCall(
        char state, int position, int hitPosition, int hitLength, int percent, double posterior)
    {
        IndelReadCall call;
        call.state = state;
        call.position = position;
        call.readPosition = 10;
        call.hitPosition = hitPosition;
        call.hitLength = hitLength;
        call.percent = percent;
        call.posterior = posterior;
        return call;
    }

    Contig contig;
};

}  // namespace Testing
}  // namespace Duskmar

#endif  // DUSKMAR_TESTS_ANALYSIS_APP_REPORT_FIXTURE_H
