/*
 * Writes the analysis report as one XML document, piece by piece, to the stream held by the base
 * class. WriteHeader must come first and leaves the report element open, WriteContig adds one
 * element per contig, and WriteFooter closes the document. Inside a contig, the block methods run
 * in a fixed order, each behind its own option, and put a row's values into one element separated
 * by spaces. Text from the input passes through Escaped, which keeps markup characters and bytes
 * XML does not allow from breaking the document.
 */
#include "analysis/app/xml_out_file.h"

#include <ios>
#include <string>

#include "analysis/model/contig.h"
#include "analysis/model/options.h"
#include "analysis/project/run_context.h"

namespace Duskmar {

namespace {

const char kField[] = "    ";
const char kNested[] = "      ";

// Any value other than 0 and 1 comes out as "het", 3 included, which is why WriteCommandLine tests
// for 3 before calling this.
const char* SnpModeWord(int mode)
{
    switch (mode) {
    case 0: return "off";
    case 1: return "hom";
    default: return "het";
    }
}

// Also catches what DecodeUtf8 lets through: the bytes ED A0 80 decode to the surrogate D800, and
// F4 90 80 80 to 110000, one past the last code point. Both are refused here.
bool IsXmlChar(unsigned long c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
        (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Continuation bytes have the top bits 10, so A9 qualifies while 41 and C3 do not.
bool IsContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// The length of the UTF-8 sequence at text[i] and its code point; 0 when
// the bytes there are not a well-formed sequence (overlong forms included).
std::size_t DecodeUtf8(const std::string& text, std::size_t i, unsigned long& code)
{
    // Plain char may be signed; without the cast a byte such as C3 would be negative and pass the
    // ASCII test below. The caller must keep i inside the text.
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    unsigned long minimum = 0;
    if (lead < 0x80) {
        code = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        code = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        code = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        code = lead & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is refused before its missing bytes are read.
    if (i + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const unsigned char next = static_cast<unsigned char>(text[i + k]);
        if (!IsContinuation(next))
            return 0;
        // Each continuation byte adds six bits. For C3 A9 the lead gives 3, and 3 shifted by six
        // plus 29 hex makes E9, with length 2.
        code = (code << 6) | (next & 0x3F);
    }
    // A value below the minimum had a shorter encoding: C0 AF decodes to 2F, under 80 hex, and is
    // refused. After a result of 0 the code may hold a partial value and must not be used.
    return code < minimum ? 0 : length;
}

// The text as XML character data, or with attribute as the value of a
// double-quoted attribute. Bytes that are not an allowed XML character in
// UTF-8 are dropped.
std::string Escaped(const std::string& text, bool attribute = false)
{
    std::string result;
    result.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        unsigned long code = 0;
        const std::size_t length = DecodeUtf8(text, i, code);
        // Only one byte is skipped, so decoding picks up again at the next possible start: in C3
        // 41 the first byte is dropped and the A survives.
        if (length == 0) {
            ++i;
            continue;
        }
        // A well-formed but disallowed character is dropped whole, since the advance below still
        // covers its full length.
        if (IsXmlChar(code)) {
            switch (code) {
            case '&': result += "&amp;"; break;
            case '<': result += "&lt;"; break;
            case '>': result += "&gt;"; break;
            // Quotes need escaping only where they could end an attribute value; in character data
            // they stay as they are.
            case '"': result += attribute ? "&quot;" : "\""; break;
            case '\'': result += attribute ? "&apos;" : "'"; break;
            default: result.append(text, i, length);
            }
        }
        i += length;
    }
    return result;
}

// A lone byte of 80 hex or above is never a complete UTF-8 sequence, so such a base gives an empty
// string and its field is blank.
std::string Escaped(char c)
{
    return Escaped(std::string(1, c));
}

}  // namespace

XMLOutFile::XMLOutFile(std::ostream* out, const Options* options, RunContext* context)
    : OutFile<char>(out, options, context)
{
}

// Destruction does not finish the document; the closing report tag comes only from WriteFooter.
XMLOutFile::~XMLOutFile() { }

// Only the text is escaped; indent and name go out as given and must be valid markup already. The
// line break comes before the element, so the output is left at the end of an unfinished line.
void XMLOutFile::WriteElement(const char* indent, const char* name, const std::string& text)
{
    *out << "\n" << indent << "<" << name << ">" << Escaped(text) << "</" << name << ">";
}

void XMLOutFile::WriteHeader()
{
    std::ostream& o = *out;
    o.setf(std::ios::left, std::ios::adjustfield);
    // The XML declaration has to be the very first thing in the document, so no line break
    // precedes it. It names no encoding, which makes readers assume UTF-8, the form that Escaped
    // lets through.
    o << "<?xml version=\"1.0\" standalone=\"yes\"?>";
    o << "\n<report program=\"DuskMar\" version=\"" << Escaped(options->version, true)
      << "\" build=\"" << Escaped(options->build, true) << "\">";
    o << "\n  <header>";
    WriteElement(kField, "thumbprint", std::to_string(context->runDate.time));
    WriteElement(kField, "time", context->dateText);
    WriteElement(kField, "current_dir", context->currentDir.AsStdString());
    // The path has text only when a settings file was chosen, so a run without one has no such
    // element.
    if (context->rcFilePath.HasText())
        WriteElement(kField, "rc_file", context->rcFilePath.AsStdString());
    o << "\n  </header>\n  <command_line>";
    WriteCommandLine();
    o << "\n  </command_line>";
}

// Reports the settings in force, not the words typed: flags from the rc file went into the same
// options and show up here as well.
void XMLOutFile::WriteCommandLine()
{
    std::ostream& o = *out;
    const Options& opt = *options;
    WriteElement(kField, "work_dir", context->projectDir.AsStdString());
    WriteElement(kField, "ace_file", opt.aceFile);
    if (opt.snpMode != 3)
        WriteElement(kField, "snp_type", SnpModeWord(opt.snpMode));
    // Exactly one of the two limits is written; a rank limit other than 0 takes the place of the
    // score limit.
    if (context->rankLimit != 0) {
        o << "\n    <rank_limit>" << context->rankLimit << "</rank_limit>";
    } else {
        o << "\n    <score_limit>" << opt.scoreLimit << "</score_limit>";
    }
    o << "\n    <quality_limit>" << opt.qualityLimit << "</quality_limit>";
    o << "\n    <quality_window>" << opt.qualityWindow << "</quality_window>";
    WriteElement(kField, "tag_type", context->tagKind.AsStdString());
    if (opt.sourceIdLength != 0) {
        // The start is stored from zero and shown from one, with an inclusive end: start 2 and
        // length 5 print as "3 7".
        if (opt.sourceIdStart >= 0)
            o << "\n    <source_id>" << opt.sourceIdStart + 1 << ' '
              << opt.sourceIdStart + opt.sourceIdLength << "</source_id>";
        else
            WriteElement(kField, "source_id", std::string("/") + opt.sourceIdLength);
    }
    if (opt.indelDetection) {
        o << "\n      <indel_search_length>" << opt.maxIndelLength << "</indel_search_length>";
        o << "\n      <indel_score>" << opt.indelScoreLimit << "</indel_score>";
    }
    if (opt.indelData)
        o << "\n      <show_indel_data>true</show_indel_data>";
    if (String(opt.groupRegex).HasText())
        WriteElement(kField, "group_regex", opt.groupRegex);
    // Both modes keep their value in refId; the element name alone tells a reader which one was
    // used.
    if (opt.refMode == 1)
        WriteElement(kField, "ref_id", opt.refId);
    if (opt.refMode == 2)
        WriteElement(kField, "refcomp", opt.refId);
    if (opt.writeNav)
        WriteElement(kNested, "nav_file", opt.navFile);
    if (opt.microsatelliteMode == 2)
        WriteElement(kNested, "microsatellite", "x");
    if (opt.microsatelliteMode == 1)
        WriteElement(kNested, "microsatellite", "on");
}

// An enabled block with no rows still writes its opening and closing tags, so a reader can tell
// "nothing found" from "not asked for". Block order is part of the output format.
void XMLOutFile::WriteContig(const Contig& contig)
{
    if (contig.empty())
        return;
    std::ostream& o = *out;
    o << "\n\n  <contig>\n"
      << "    <contig_name>" << Escaped(contig.consensus.name) << "</contig_name>";
    // With a reference mode set, the element is present for each contig written, holding "None"
    // where no reference is shown.
    if (options->refMode != 0)
        WriteElement(kField, "reference_name",
            ReferenceShown(contig) ? contig.reference.name : std::string("None"));
    if (BlockOn(Options::POLY_BLOCK))
        WriteSnpSiteBlock(contig);
    if (BlockOn(Options::GENOTYPE_BLOCK))
        WriteGenotypeBlock(contig, false);
    if (BlockOn(Options::COLUMNGENOTYPE_BLOCK))
        WriteGenotypeBlock(contig, true);
    // The called indels are listed in the plain report only; here the block
    // just records that indel detection ran.
    if (BlockOn(Options::INDEL_BLOCK) && options->indelDetection)
        o << "\n    <block-marked_indel>\n    </block-marked_indel>";
    if (BlockOn(Options::POLYINDEL_BLOCK))
        WriteIndelSiteBlock(contig);
    if (BlockOn(Options::COLUMNINDEL_BLOCK))
        WriteManualIndelBlock(contig);
    if (BlockOn(Options::MANUALGENOTYPE_BLOCK))
        WriteManualGenotypeBlock(contig);
    if (BlockOn(Options::VERIFIED_BLOCK))
        WriteVerifiedBlock(contig);
    // The block needs both its own switch and one of the two search modes.
    if (BlockOn(Options::MICROSATELLITE_BLOCK) &&
        (options->microsatelliteMode == 1 || options->microsatelliteMode == 2))
        WriteMicrosatelliteBlock(contig);
    if (BlockOn(Options::SAMPLE_BLOCK))
        WriteSampleBlock(contig);
    if (BlockOn(Options::COVERAGE_BLOCK))
        WriteCoverageBlock(contig);
    o << "\n  </contig>";
}

// Goes out once, after the last contig: anything written later would fall outside the root
// element. It also supplies the final line break, which the pieces before it leave out.
void XMLOutFile::WriteFooter()
{
    *out << "\n</report>\n";
}

// Writes one number or two, depending on whether the contig shows a reference, so the later fields
// of a row shift by one place. A reader has to look at reference_name before counting fields.
void XMLOutFile::WritePositions(const Contig& contig, int position)
{
    *out << ConsensusPosition(contig, position);
    if (ReferenceShown(contig))
        *out << ' ' << ReferencePosition(contig, position);
}

void XMLOutFile::WriteSnpSiteBlock(const Contig& contig)
{
    std::ostream& o = *out;
    o << "\n    <block-snp_site>";
    // Goes through all entries of snpSites without a filter, whereas the genotype and indel blocks
    // pick theirs by flag.
    for (const auto& entry : contig.snpSites) {
        const SnpSite& site = entry.second;
        std::string left;
        std::string right;
        // The same position as start and end makes the flanks surround a single base.
        Flanks(contig, site.position, site.position, left, right);
        o << "\n      <snp_site>";
        WritePositions(contig, site.position);
        o << ' ' << Escaped(left) << ' ' << Escaped(site.allele1) << ' ' << Escaped(site.allele2)
          << ' ' << Escaped(right) << ' ' << SiteScoreValue(site) << "</snp_site>";
    }
    o << "\n    </block-snp_site>";
}

// Serves two blocks: column chooses the sites tagged by column, otherwise those marked as
// reported. Rows are named snp_genotype in both, so only the enclosing block tells them apart.
// Positions come from the values stored in the site, not from WritePositions.
void XMLOutFile::WriteGenotypeBlock(const Contig& contig, bool column)
{
    std::ostream& o = *out;
    const char* block = column ? "block-manual_snp" : "block-snp_genotype";
    const bool shown = ReferenceShown(contig);
    // Rows here end with a line break instead of starting with one, so this tag must supply the
    // first.
    o << "\n    <" << block << ">\n";
    for (const auto& entry : contig.snpSites) {
        const SnpSite& site = entry.second;
        if (!(column ? site.columnTag : site.reported))
            continue;
        for (const GenotypeCall& call : site.calls) {
            o << "      <snp_genotype>" << site.consensusPosition;
            if (shown)
                o << ' ' << site.referencePosition;
            o << ' ' << call.readPosition << ' ' << Escaped(ReadName(contig, call.readIndex)) << ' '
              << Escaped(call.base1) << ' ' << Escaped(call.base2) << ' ' << CallScoreValue(call);
            // The two extra fields go at the end, leaving the places of the earlier ones
            // unchanged.
            if (options->extendedGenotype)
                o << ' ' << (call.complemented ? 'C' : 'U') << ' ' << call.peakPosition;
            o << "</snp_genotype>\n";
        }
    }
    o << "    </" << block << ">";
}

void XMLOutFile::WriteIndelSiteBlock(const Contig& contig)
{
    std::ostream& o = *out;
    o << "\n    <block-indel_site>";
    for (const auto& entry : contig.snpSites) {
        const SnpSite& site = entry.second;
        // The flag alone is not enough, as the tag is dereferenced just below.
        if (!site.columnIndelTag || site.columnIndelSite == nullptr)
            continue;
        const ManualSite& tag = *site.columnIndelSite;
        std::string left;
        std::string right;
        // An indel tag can span several positions, so the flanks lie outside its whole range, and
        // the text between them is the tagged stretch itself.
        Flanks(contig, tag.position, tag.end, left, right);
        o << "\n      <indel_site>";
        WritePositions(contig, tag.position);
        o << ' ' << Escaped(left) << ' ' << Escaped(Subsequence(contig, tag.position, tag.end))
          << ' ' << Escaped(right) << Escaped(FirstCommentLine(tag.comment)) << "</indel_site>";
    }
    o << "\n    </block-indel_site>";
}

// Uses the same site filter as WriteIndelSiteBlock but writes one row per genotype call, so a
// tagged site without calls appears there and not here.
void XMLOutFile::WriteManualIndelBlock(const Contig& contig)
{
    std::ostream& o = *out;
    o << "\n    <block-manual_indel>";
    for (const auto& entry : contig.snpSites) {
        const SnpSite& site = entry.second;
        if (!site.columnIndelTag || site.columnIndelSite == nullptr)
            continue;
        const ManualSite& tag = *site.columnIndelSite;
        for (const GenotypeCall& call : site.calls) {
            o << "\n      <indel_genotype>";
            // The position is the tag's own, repeated for each call so that every row can be read
            // by itself.
            WritePositions(contig, tag.position);
            o << ' ' << call.readPosition << ' ' << Escaped(ReadName(contig, call.readIndex)) << ' '
              << Escaped(tag.type.AsStdString()) << "</indel_genotype>";
        }
    }
    o << "\n    </block-manual_indel>";
}

void XMLOutFile::WriteManualGenotypeBlock(const Contig& contig)
{
    std::ostream& o = *out;
    o << "\n    <block-manual_genotype>";
    // These rows come from their own collection, so a manual genotype is listed whether or not
    // snpSites has an entry at that position.
    for (const auto& entry : contig.manualGenotypes) {
        const ManualGenotype& tag = entry.second;
        o << "\n      <manual_genotype>";
        WritePositions(contig, tag.position);
        o << ' ' << tag.readPosition << ' ' << Escaped(tag.readName.AsStdString()) << ' '
          << Escaped(tag.type.AsStdString()) << Escaped(FirstCommentLine(tag.comment))
          << "</manual_genotype>";
    }
    o << "\n    </block-manual_genotype>";
}

void XMLOutFile::WriteVerifiedBlock(const Contig& contig)
{
    std::ostream& o = *out;
    o << "\n    <block-verified_site>";
    for (const auto& entry : contig.verifiedTags) {
        const ManualSite& tag = entry.second;
        o << "\n      <verified_site>";
        WritePositions(contig, tag.position);
        o << ' ' << Escaped(tag.type.AsStdString()) << Escaped(FirstCommentLine(tag.comment))
          << "</verified_site>";
    }
    o << "\n    </block-verified_site>";
}

void XMLOutFile::WriteMicrosatelliteBlock(const Contig& contig)
{
    std::ostream& o = *out;
    o << "\n    <block-microsatellite>";
    for (const auto& entry : contig.microsatellites) {
        const RepeatSite& repeat = entry.second;
        o << "\n      <microsatellite>";
        // After the position come a length and the repeat's period. The length is the difference
        // of the two converted consensus positions: 101 and 113 give 12.
        WritePositions(contig, repeat.position);
        o << "  "
          << ConsensusPosition(contig, repeat.end) - ConsensusPosition(contig, repeat.position)
          << ' ' << repeat.period << "</microsatellite>";
    }
    o << "\n    </block-microsatellite>";
}

void XMLOutFile::WriteSampleBlock(const Contig& contig)
{
    std::ostream& o = *out;
    o << "\n    <block-sample_quality>\n";
    for (const ReadQualityRecord& record : contig.readQualities) {
        o << "      <sample_quality>" << Escaped(ReadName(contig, record.readIndex)) << ' '
          << record.qualityStart << ' ' << record.qualityEnd << ' '
          << static_cast<int>(record.meanQuality) << "</sample_quality>\n";
    }
    o << "    </block-sample_quality>";
}

void XMLOutFile::WriteCoverageBlock(const Contig& contig)
{
    std::ostream& o = *out;
    o << "\n    <block-coverage>";
    // One row covers a whole run with its start, end and coverage, so the block grows with the
    // changes in coverage and not with the contig's length.
    for (const CoverageRun& run : CoverageRuns(contig))
        o << "\n      <coverage>" << run.start << ' ' << run.end << ' ' << run.coverage
          << "</coverage>";
    o << "\n    </block-coverage>";
}

}  // namespace Duskmar
