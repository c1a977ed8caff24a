/*
 * Renders the plain text report as one message that WriteHeader opens, WriteContig fills and
 * WriteFooter closes, so the three must run in that order for the BEGIN_ and END_ lines to pair
 * up. WriteContig picks the blocks from the settings and hands the contig to a function for each.
 * The block functions work from results already stored in the contig and leave it unchanged.
 * Flanks, scores, read names and the conversion from aligned to unpadded positions come from the
 * OutFile base, so the blocks share one reading of a site.
 */
#include "analysis/app/normal_out_file.h"

#include <iomanip>
#include <string>

#include "analysis/model/contig.h"
#include "analysis/model/options.h"
#include "analysis/project/run_context.h"

namespace Duskmar {

namespace {

// The widths are minimums: setw pads a short field but never cuts a long one, so an oversized
// value pushes the rest of its line to the right. DUSKMAR_THUMBPRINT has 18 characters and gets 4
// blanks from the label width of 22.
const int kRuleLength = 57;
const int kLabelWidth = 22;
const int kPositionWidth = 10;
const int kBaseWidth = 3;
const int kNarrowWidth = 5;
const int kExtendedScoreWidth = 4;

// Modes other than 0 and 1 all read as "het", so WriteCommandLine must keep mode 3 away from here.
const char* SnpModeWord(int mode)
{
    switch (mode) {
    case 0: return "off";
    case 1: return "hom";
    default: return "het";
    }
}

// Each text carries its own blanks, because it follows a field written without a separator. States
// other than H, L and S come out as NN.
const char* IndelStateText(char state)
{
    switch (state) {
    case 'H': return " +- ";
    case 'L': return " ++ ";
    case 'S': return " -- ";
    default: return " NN ";
    }
}

// EndBlock must get the same name. A block that is switched on but has no entries still leaves its
// BEGIN_ and END_ lines in the report.
void BeginBlock(std::ostream& out, const char* name)
{
    out << "\nBEGIN_" << name << "\n";
}

void EndBlock(std::ostream& out, const char* name)
{
    out << "END_" << name << "\n";
}

}  // namespace

NormalOutFile::NormalOutFile(std::ostream* out, const Options* options, RunContext* context)
    : OutFile<char>(out, options, context)
{
}

NormalOutFile::~NormalOutFile() { }

void NormalOutFile::WriteHeader()
{
    std::ostream& o = *out;
    const std::string rule(kRuleLength, '-');
    o << "BEGIN_MESSAGE\n\nBEGIN_HEADER\n";
    o << rule << "\n"
      << "DUSKMAR Version " << options->version << "    Build " << options->build << "\n"
      << rule << "\n";
    o << std::setw(kLabelWidth) << "DUSKMAR_THUMBPRINT" << context->runDate.time << "\n";
    o << std::setw(kLabelWidth) << "TIME" << context->dateText << "\n";
    o << std::setw(kLabelWidth) << "CURRENT_DIRECTORY" << context->currentDir.AsStdString() << "\n";
    if (context->rcFilePath.HasText())
        o << std::setw(kLabelWidth) << "RC_FILE" << context->rcFilePath.AsStdString() << "\n";
    // No newline follows BEGIN_COMMAND_LINE because each option starts with its own; the newline
    // before END_COMMAND_LINE ends the last option.
    o << "END_HEADER\n"
      << "\nBEGIN_COMMAND_LINE";
    WriteCommandLine();
    o << "\nEND_COMMAND_LINE\n";
}

// Rebuilds the command line from the settings in effect rather than echoing argv. The directory,
// rank limit and tag kind are taken from the run context, the rest from the options.
void NormalOutFile::WriteCommandLine()
{
    std::ostream& o = *out;
    const Options& opt = *options;
    o << "\n -dir      " << context->projectDir.AsStdString();
    o << "\n -ace      " << opt.aceFile;
    if (opt.snpMode != 3)
        o << "\n -snp      " << SnpModeWord(opt.snpMode);
    // A nonzero rank limit takes the place of the score limit, so exactly one of the two is
    // listed.
    if (context->rankLimit != 0)
        o << "\n -rank     " << context->rankLimit;
    else
        o << "\n -score    " << opt.scoreLimit;
    o << "\n -quality  " << opt.qualityLimit;
    o << "\n -window   " << opt.qualityWindow;
    o << "\n -tag      " << context->tagKind.AsStdString();
    // The start is stored from zero and shown from one, with an inclusive end: start 4 and length
    // 3 print "5 7". A negative start means there is no fixed place, and only the length is shown,
    // as "/3".
    if (opt.sourceIdLength != 0) {
        o << "\n -source   ";
        if (opt.sourceIdStart >= 0)
            o << opt.sourceIdStart + 1 << ' ' << opt.sourceIdStart + opt.sourceIdLength;
        else
            o << '/' << opt.sourceIdLength;
    }
    if (opt.indelDetection) {
        o << "\n -indel    " << opt.maxIndelLength;
        o << "\n -iscore   " << static_cast<int>(opt.indelScoreLimit);
    }
    if (opt.indelData)
        o << "\n -idat";
    if (String(opt.groupRegex).HasText())
        o << "\n -group    " << opt.groupRegex;
    if (opt.refMode == 1)
        o << "\n -ref      " << opt.refId;
    if (opt.refMode == 2)
        o << "\n -refcomp  " << opt.refId;
    if (opt.writeNav)
        o << "\n -nav      " << opt.navFile;
    if (!opt.lowMemory)
        o << "\n -lomem    off";
    if (opt.microsatelliteMode == 2)
        o << "\n -ms       x";
    if (opt.microsatelliteMode == 1)
        o << "\n -ms       on";
}

// A contig without reads leaves no trace, not even an empty BEGIN_CONTIG pair. The order of the
// calls below is the order of the blocks in the report.
void NormalOutFile::WriteContig(const Contig& contig)
{
    if (contig.empty())
        return;
    std::ostream& o = *out;
    o << "\nBEGIN_CONTIG\n" << contig.consensus.name << "\n";
    // "None" marks a contig that has no reference although a reference mode is on. The reference
    // position column is missing from its blocks too, as both depend on ReferenceShown.
    if (options->refMode != 0) {
        if (ReferenceShown(contig))
            o << "REFERENCE  " << contig.reference.name << "\n";
        else
            o << "REFERENCE  None\n";
    }
    if (BlockOn(Options::POLY_BLOCK))
        WritePolyBlock(contig);
    if (BlockOn(Options::GENOTYPE_BLOCK))
        WriteGenotypeBlock(contig, false);
    if (BlockOn(Options::COLUMNGENOTYPE_BLOCK))
        WriteGenotypeBlock(contig, true);
    // One block switch governs both indel blocks, and it has no effect unless indel detection ran
    // as well.
    if (options->indelDetection && BlockOn(Options::INDEL_BLOCK)) {
        WriteIndelPolyBlock(contig);
        WriteIndelGenotypeBlock(contig);
    }
    if (BlockOn(Options::POLYINDEL_BLOCK))
        WritePolyIndelBlock(contig);
    if (BlockOn(Options::COLUMNINDEL_BLOCK))
        WriteColumnIndelBlock(contig);
    if (BlockOn(Options::MANUALGENOTYPE_BLOCK))
        WriteManualGenotypeBlock(contig);
    if (BlockOn(Options::VERIFIED_BLOCK))
        WriteVerifiedBlock(contig);
    if (BlockOn(Options::MICROSATELLITE_BLOCK) &&
        (options->microsatelliteMode == 1 || options->microsatelliteMode == 2))
        WriteMicrosatelliteBlock(contig);
    if (BlockOn(Options::SAMPLE_BLOCK))
        WriteSampleBlock(contig);
    if (BlockOn(Options::COVERAGE_BLOCK))
        WriteCoverageBlock(contig);
    o << "END_CONTIG\n";
}

// Closes the message begun in WriteHeader. Nothing is flushed here; CheckReportStream does that
// afterwards.
void NormalOutFile::WriteFooter()
{
    *out << "END_MESSAGE\n";
}

// Takes an aligned position, pads included, and converts it separately for each sequence, so the
// two columns can differ for the same site.
void NormalOutFile::WritePositions(const Contig& contig, int position)
{
    *out << std::setw(kPositionWidth) << ConsensusPosition(contig, position);
    if (ReferenceShown(contig))
        *out << std::setw(kPositionWidth) << ReferencePosition(contig, position);
}

void NormalOutFile::WritePolyBlock(const Contig& contig)
{
    std::ostream& o = *out;
    // The two extra characters keep a full flank apart from its neighbour: a flanking length of 10
    // gives a column of 12.
    const int flankWidth = options->flankingLength + 2;
    BeginBlock(o, "POLY");
    for (const auto& entry : contig.snpSites) {
        const SnpSite& site = entry.second;
        std::string left;
        std::string right;
        Flanks(contig, site.position, site.position, left, right);
        WritePositions(contig, site.position);
        o << std::setw(flankWidth) << left << std::setw(kBaseWidth) << site.allele1
          << std::setw(kBaseWidth) << site.allele2 << std::setw(flankWidth) << right
          << SiteScoreValue(site) << "\n";
    }
    EndBlock(o, "POLY");
}

// Both blocks walk the same SNP sites and differ only in which flag admits a site, so a site with
// both flags set appears in both blocks.
void NormalOutFile::WriteGenotypeBlock(const Contig& contig, bool column)
{
    std::ostream& o = *out;
    const bool shown = ReferenceShown(contig);
    const int nameWidth = static_cast<int>(contig.longestNameLength) + 3;
    const char* name = column ? "COLUMNGENOTYPE" : "GENOTYPE";
    BeginBlock(o, name);
    for (const auto& entry : contig.snpSites) {
        const SnpSite& site = entry.second;
        if (!(column ? site.columnTag : site.reported))
            continue;
        for (const GenotypeCall& call : site.calls) {
            // The site already holds its unpadded positions, so they are written directly instead
            // of through WritePositions.
            o << std::setw(kPositionWidth) << site.consensusPosition;
            if (shown)
                o << std::setw(kPositionWidth) << site.referencePosition;
            // ReadName checks its index and throws when it is out of range, which would leave the
            // block without its END_ line.
            o << std::setw(kPositionWidth) << call.readPosition << std::setw(nameWidth)
              << ReadName(contig, call.readIndex) << std::setw(kBaseWidth) << call.base1
              << std::setw(kBaseWidth) << call.base2;
            // The score needs a width only in the extended form, where the strand letter and peak
            // position follow it; otherwise it ends the line.
            if (options->extendedGenotype)
                o << std::setw(kExtendedScoreWidth) << CallScoreValue(call) << std::setw(kBaseWidth)
                  << (call.complemented ? 'C' : 'U') << call.peakPosition;
            else
                o << CallScoreValue(call);
            o << "\n";
        }
    }
    EndBlock(o, name);
}

void NormalOutFile::WriteIndelPolyBlock(const Contig& contig)
{
    std::ostream& o = *out;
    BeginBlock(o, "INDELPOLY");
    for (const IndelSite& site : contig.indelSites) {
        if (site.suppressed)
            continue;
        o << std::setw(kPositionWidth) << site.position << std::setw(kPositionWidth) << site.start
          << std::setw(kPositionWidth) << site.end << std::setw(kNarrowWidth) << site.indelLength
          << std::setw(kNarrowWidth) << site.scorePercent;
        // The value before the blank has no fixed width, so the blank is what separates it from
        // the next column.
        if (options->indelData)
            o << site.llr << ' ' << std::setw(kPositionWidth) << site.dbmsatPosn;
        o << "\n";
    }
    EndBlock(o, "INDELPOLY");
}

void NormalOutFile::WriteIndelGenotypeBlock(const Contig& contig)
{
    std::ostream& o = *out;
    const int nameWidth = static_cast<int>(contig.longestNameLength) + 7;
    BeginBlock(o, "INDELGENOTYPE");
    for (const auto& locus : contig.indelReadCalls) {
        for (const auto& read : locus.second) {
            const IndelReadCall& call = read.second;
            // Only state H has a hit position of its own to show; the others repeat the call
            // position to keep the column filled. With position 120 and hit position 118, H prints
            // 120 and 118, while L prints 120 twice.
            o << std::setw(kPositionWidth) << call.position << std::setw(kPositionWidth)
              << (call.state == 'H' ? call.hitPosition : call.position) << std::setw(kNarrowWidth)
              << call.hitLength << std::setw(nameWidth) << read.first << std::setw(kNarrowWidth)
              << call.percent;
            if (options->indelData)
                o << call.posterior << ' ' << std::setw(kPositionWidth) << call.msatPosn;
            o << IndelStateText(call.state) << "\n";
        }
    }
    EndBlock(o, "INDELGENOTYPE");
}

void NormalOutFile::WritePolyIndelBlock(const Contig& contig)
{
    std::ostream& o = *out;
    const int flankWidth = options->flankingLength + 2;
    BeginBlock(o, "POLYINDEL");
    for (const auto& entry : contig.columnIndelTags) {
        const ManualSite& tag = entry.second;
        std::string left;
        std::string right;
        // The flanks lie outside the whole tagged range, so left, the subsequence and right read
        // as one stretch of the displayed sequence.
        Flanks(contig, tag.position, tag.end, left, right);
        WritePositions(contig, tag.position);
        // The tagged stretch varies in length and gets no width, so the fields after it do not
        // line up between lines. FirstCommentLine brings its own leading blanks, or nothing for an
        // empty comment.
        o << std::setw(flankWidth) << left << Subsequence(contig, tag.position, tag.end) << "  "
          << right << FirstCommentLine(tag.comment) << "\n";
    }
    EndBlock(o, "POLYINDEL");
}

void NormalOutFile::WriteColumnIndelBlock(const Contig& contig)
{
    std::ostream& o = *out;
    const int nameWidth = static_cast<int>(contig.longestNameLength);
    BeginBlock(o, "COLUMNINDEL");
    for (const auto& entry : contig.snpSites) {
        const SnpSite& site = entry.second;
        // A site marked without its tag has nothing to show.
        if (!site.columnIndelTag || site.columnIndelSite == nullptr)
            continue;
        // Positions and type come from the tag and repeat on each line of the site; only the read
        // position and name change from call to call.
        const ManualSite& tag = *site.columnIndelSite;
        for (const GenotypeCall& call : site.calls) {
            WritePositions(contig, tag.position);
            o << std::setw(kPositionWidth) << call.readPosition << std::setw(nameWidth)
              << ReadName(contig, call.readIndex) << tag.type.AsStdString() << "\n";
        }
    }
    EndBlock(o, "COLUMNINDEL");
}

void NormalOutFile::WriteManualGenotypeBlock(const Contig& contig)
{
    std::ostream& o = *out;
    const int nameWidth = static_cast<int>(contig.longestNameLength) + 3;
    BeginBlock(o, "MANUALGENOTYPE");
    for (const auto& entry : contig.manualGenotypes) {
        const ManualGenotype& tag = entry.second;
        WritePositions(contig, tag.position);
        // The tag carries the read name itself, so no lookup by read index is needed here.
        o << std::setw(kPositionWidth) << tag.readPosition << std::setw(nameWidth)
          << tag.readName.AsStdString() << tag.type.AsStdString() << FirstCommentLine(tag.comment)
          << "\n";
    }
    EndBlock(o, "MANUALGENOTYPE");
}

void NormalOutFile::WriteVerifiedBlock(const Contig& contig)
{
    std::ostream& o = *out;
    BeginBlock(o, "VERIFIED");
    for (const auto& entry : contig.verifiedTags) {
        const ManualSite& tag = entry.second;
        WritePositions(contig, tag.position);
        o << tag.type.AsStdString() << FirstCommentLine(tag.comment) << "\n";
    }
    EndBlock(o, "VERIFIED");
}

void NormalOutFile::WriteMicrosatelliteBlock(const Contig& contig)
{
    std::ostream& o = *out;
    BeginBlock(o, "MICROSATELLITE");
    for (const auto& entry : contig.microsatellites) {
        const RepeatSite& repeat = entry.second;
        WritePositions(contig, repeat.position);
        // The length is the difference of two unpadded consensus positions, so pads inside the
        // repeat do not count: 100 and 112 give 12. It is measured on the consensus even when the
        // reference is shown.
        o << "  " << std::setw(kNarrowWidth)
          << ConsensusPosition(contig, repeat.end) - ConsensusPosition(contig, repeat.position)
          << ' ' << repeat.period << "\n";
    }
    EndBlock(o, "MICROSATELLITE");
}

void NormalOutFile::WriteSampleBlock(const Contig& contig)
{
    std::ostream& o = *out;
    const int nameWidth = static_cast<int>(contig.longestNameLength) + 3;
    BeginBlock(o, "SAMPLE");
    for (const ReadQualityRecord& record : contig.readQualities) {
        // The cast writes the mean quality as a whole number and drops any fraction, so 31.9
        // appears as 31.
        o << std::setw(nameWidth) << ReadName(contig, record.readIndex) << std::setw(kPositionWidth)
          << record.qualityStart << std::setw(kPositionWidth) << record.qualityEnd
          << static_cast<int>(record.meanQuality) << "\n";
    }
    EndBlock(o, "SAMPLE");
}

void NormalOutFile::WriteCoverageBlock(const Contig& contig)
{
    std::ostream& o = *out;
    BeginBlock(o, "COVERAGE");
    // CoverageRuns turns the flat list into closed ranges: the values 1, 3, 11, 5, 20 become 1 to
    // 10 with coverage 3 and 11 to 20 with coverage 5. Each run ends one before the next start,
    // except the last, which ends at the sequence length.
    for (const CoverageRun& run : CoverageRuns(contig))
        o << std::setw(kPositionWidth) << run.start << std::setw(kPositionWidth) << run.end
          << run.coverage << "\n";
    EndBlock(o, "COVERAGE");
}

}  // namespace Duskmar
