// The PHD tag update: a read's findings written into its PHD file as tags,
// replacing the tags that earlier runs wrote there.

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <istream>
#include <memory>
#include <ostream>
#include <string>

#include "analysis/model/contig.h"
#include "analysis/model/options.h"
#include "analysis/model/sequence.h"
#include "analysis/model/sites.h"
#include "analysis/project/file_rewrite.h"
#include "analysis/project/phd_format.h"
#include "analysis/project/run_context.h"
#include "lib/char_class.h"
#include "lib/file_names.h"
#include "lib/output_route.h"

namespace Duskmar {

namespace {

// The white-space-delimited word of line that starts at or after from;
// from is left just past it. Empty when there is none.
std::string NextWord(const std::string& line, size_t& from)
{
    // Both loops test from against the size first, so a line that is empty or already used up
    // gives an empty word and leaves from at the end.
    while (from < line.size() && IsWhiteSpace(line[from]))
        ++from;
    const size_t start = from;
    while (from < line.size() && !IsWhiteSpace(line[from]))
        ++from;
    return line.substr(start, from - start);
}

// Keywords are compared as whole words, so an indented "END_DNA" still matches while "END_DNAX"
// does not.
std::string FirstWord(const std::string& line)
{
    size_t from = 0;
    return NextWord(line, from);
}

// The tag writers of one read: each sets the tag fields and writes a block.
class ReadTagWriter {
public:
    ReadTagWriter(RunContext& context, std::ostream& out) : context(context), out(out) { }

    // The texts travel through the context's tagType and tagComment, the same fields that the PHD
    // reader fills, so whatever they held before is lost.
    void Tag(const std::string& type, const std::string& comment, int start, int end)
    {
        context.tagType = String(type);
        context.tagComment = String(comment);
        context.WriteReadTag(out, start, end);
    }

private:
    RunContext& context;
    std::ostream& out;
};

// Writes at most one tag per SNP site under the read. The map is ordered by position, so the walk
// starts at the first site not left of the read and stops at the first one beyond it.
void WriteGenotypeTags(RunContext& context, Contig& contig, Sequence& read, ReadTagWriter& tags)
{
    const int first = read.alignStart;
    const int last = read.alignStart + read.paddedLength;
    const bool rankTags = context.tagKind.StartsWith('r');
    for (auto it = contig.snpSites.lower_bound(first);
         it != contig.snpSites.end() && it->first <= last; ++it) {
        const SnpSite& site = it->second;
        // The read calls below take no site argument, so this test with the site's position has to
        // come before them on each pass.
        if (!read.HasGoodBaseAt(site.position))
            continue;
        // A released read that lost its genotypes has nothing to tell here.
        if (!read.genotype.Covers(read.siteIndex()) || !read.score.Covers(read.siteIndex()))
            continue;
        const int at = read.GetSitePosition();
        char b1 = 'N';
        char b2 = 'N';
        read.GetBases(b1, b2);
        const int percent = read.GetGenotypeScorePercent();
        // With b1 'C' and b2 'T', code 0 gives the type "homozygoteCC", code 1 "homozygoteTT" and
        // code 2 a heterozygote. Any other code writes no tag.
        switch (read.genotype[read.siteIndex()]) {
        case 0: tags.Tag(std::string("homozygote") + b1 + b1, "", at, at); break;
        case 1: tags.Tag(std::string("homozygote") + b2 + b2, "minor allele", at, at); break;
        case 2:
            // Rank tags carry the rank in the type and the bases in the comment, such as
            // "duskMarRank3" with "genotype CT". Otherwise it is the other way round:
            // "heterozygoteCT" with the comment "3".
            if (rankTags)
                tags.Tag("duskMarRank" + std::to_string(context.ScoreToRank(percent, true)),
                    std::string("genotype ") + b1 + b2, at, at);
            else
                tags.Tag(std::string("heterozygote") + b1 + b2,
                    std::to_string(context.ScoreToRank(percent, false)), at, at);
            break;
        default: break;
        }
    }
}

void WriteIndelTags(const Contig& contig, const Sequence& read, ReadTagWriter& tags)
{
    for (const auto& locus : contig.indelReadCalls) {
        // The calls of a locus are keyed by read name, so a locus without an entry for this read
        // adds no tag.
        const auto found = locus.second.find(read.name);
        if (found == locus.second.end())
            continue;
        const IndelReadCall& call = found->second;
        const std::string position = std::to_string(call.position);
        // A call at position 1200 with percent 87 and length 5 in state 'H' gets the comment "1200
        // +- Score: 87 Length: 5". The comment names call.position, while the tag itself is placed
        // at call.readPosition.
        const std::string measures = " Score: " + std::to_string(call.percent) +
            " Length: " + std::to_string(call.hitLength);
        const int at = call.readPosition;
        switch (call.state) {
        case 'H': tags.Tag("heterozygoteIndel", position + " +-" + measures, at, at); break;
        case 'L': tags.Tag("homozygoteIndel", position + " ++" + measures, at, at); break;
        case 'S': tags.Tag("homozygoteIndel", position + " --" + measures, at, at); break;
        // This state reports the position alone, without score and length; 'X' below writes
        // nothing, and an unlisted state becomes an "NN" tag.
        case 'w': tags.Tag("homozygoteIndel", position, at, at); break;
        case 'X': break;
        default: tags.Tag("NN", "", at, at); break;
        }
    }
}

void WriteColumnIndelTags(const Contig& contig, Sequence& read, ReadTagWriter& tags)
{
    for (const auto& entry : contig.columnIndelTags) {
        const ManualSite& tag = entry.second;
        if (read.HasGoodBaseAt(tag.position)) {
            const int at = read.GetSitePosition();
            tags.Tag(tag.type.AsStdString(), "", at, at);
        }
    }
}

void WriteLowQualityTags(const Sequence& read, ReadTagWriter& tags)
{
    const int n = read.unpaddedLength;
    // Tag positions count from 1. A quality start of 10 gives the tag 1 to 9; a start of 2 or less
    // gives none, because head must exceed 1.
    const int head = read.GetQualityStart() - 1;
    if (head > 1)
        tags.Tag("dataNeeded", "", 1, head);
    // For a read of 500 bases with quality end 480 the tag covers 481 to 500. An end of 0 gives
    // tail 1 and no tag, and an end at the last base gives 501, which is past n.
    const int tail = read.GetQualityEnd() + 1;
    if (tail > 1 && tail <= n && !read.indelFlag)
        tags.Tag("dataNeeded", "", tail, n);
}

bool IsOwnSourceLine(const std::string& line, const std::string& tagSource)
{
    size_t from = 0;
    // Both calls advance the same from, and && runs them left to right, so the second one yields
    // the word after "SOURCE:".
    return NextWord(line, from) == PhdFormat::kSourceKey && NextWord(line, from) == tagSource;
}

// A PHD file that cannot be written ends the run: what failed, the
// system's reason (error, the errno of the failing call) and the file that
// keeps its old content.
[[noreturn]] void NotWritten(const std::string& what, int error, const std::string& path)
{
    OutputRoute::Err() << "ERROR: " << what << " (" << std::strerror(error) << ") - PHD file "
                       << path << " not updated" << std::endl;
    throw 1;
}

// Called right after a step of writing the temporary file, so that errno
// is still the failing call's.
void CheckWritten(bool written, const FileRewrite& rewrite, const std::string& path)
{
    if (written)
        return;
    // Saved before the message is put together, since building strings and writing output may
    // change errno.
    const int error = errno;
    NotWritten("Could not write file `" + rewrite.TempPath() + "'", error, path);
}

// The written file takes the old one's place (after its backup, when one
// is kept). In a parallel run this waits for the read's turn, so that a
// failure before it leaves the file as a serial run would.
void PutInPlace(FileRewrite& rewrite, const std::string& path, bool keepBackup)
{
    const std::string backup = path + ".bak";
    // The backup comes first: if it fails, the throw leaves before Commit, so the new file does
    // not replace the old one.
    if (keepBackup && !rewrite.KeepBackup(backup)) {
        OutputRoute::Err() << "ERROR: can not rename " << path << " to " << backup << std::endl;
        throw 1;
    }
    if (!rewrite.Commit()) {
        OutputRoute::Err() << "ERROR: can not rename file " << rewrite.TempPath() << " to " << path
                           << std::endl;
        throw 1;
    }
}

// Unlike NotWritten this lets the run go on: the read merely keeps its PHD file as it was, and at
// verbosity 0 nothing is said.
void NotUpdated(const RunContext& context, const std::string& why)
{
    if (context.verbosity >= 1)
        OutputRoute::Err() << "Warning: " << why << " - PHD file not updated" << std::endl;
}

}  // namespace

void Sequence::UpdatePhdFile()
{
    if (runContext != nullptr && contig != nullptr)
        runContext->UpdatePhdTags(*contig, *this);
}

void Sequence::ReleaseTraceData()
{
    // With indel detection the update is not made here. Otherwise it must run before the discards
    // below, because the genotype tags are read from the read's own arrays.
    const bool writeTags = options->update && !options->indelDetection;
    if (writeTags)
        UpdatePhdFile();
    DiscardTraceArrays(writeTags);
    // Only the indel analysis and its PHD update come back to a released
    // read.
    if (!options->indelDetection)
        DiscardReadArrays();
}

void RunContext::WriteReadTag(std::ostream& out, int start, int end)
{
    // tagType, tagComment and tagDate must be set beforehand. tagDate supplies the line feed that
    // ends the position line, so the block relies on it having been formatted with kTagDateFormat.
    std::string block;
    PhdFormat::AppendTag(block, tagType.AsStdString(), options->tagSource, start, end,
        tagDate.AsStdString(), tagComment.AsStdString());
    out << block;
}

void RunContext::WriteReadTag(FileWriter& out, int start, int end)
{
    std::string block;
    PhdFormat::AppendTag(block, tagType.AsStdString(), options->tagSource, start, end,
        tagDate.AsStdString(), tagComment.AsStdString());
    out.WriteBytes(block.data(), static_cast<int>(block.size()));
}

// Copies everything up to the END_DNA line unchanged, then goes on block by block, leaving out the
// run's own tags. The END_SEQUENCE line is left out too, so the caller must write it after adding
// the new tags.
RunContext::PhdCopy RunContext::CopyPhdWithoutOwnTags(std::istream& in, std::ostream& out)
{
    std::string line;
    bool dnaEnded = false;
    // A failed write ends the copy at once; the caller reports it.
    while (out && !dnaEnded && std::getline(in, line)) {
        out << line << '\n';
        dnaEnded = FirstWord(line) == PhdFormat::kEndDna;
    }
    // A failed write also ends up here, so the caller has to test the output stream before it
    // trusts this result.
    if (!dnaEnded)
        return PhdCopy::kEndsBeforeEndDna;

    // With inhibitClearTags set, no block counts as own, and the new tags are added after the
    // earlier ones.
    const bool dropOwn = !options->inhibitClearTags;
    // Blank lines are held back until a kept block follows. A run of them shrinks to one, and
    // those around a dropped tag merge: blank, own tag, blank, other tag comes out as one blank
    // and the other tag. Blanks at the end are not written.
    bool pendingBlank = false;
    while (out && std::getline(in, line)) {
        const std::string word = FirstWord(line);
        if (word.empty()) {
            pendingBlank = true;
            continue;
        }
        if (word == PhdFormat::kEndSequence)
            continue;
        // The block is collected before anything is written, because its SOURCE line, which
        // decides whether it stays, comes after BEGIN_TAG.
        std::string block = line + '\n';
        if (word == PhdFormat::kBeginTag) {
            bool own = false;
            bool ended = false;
            while (!ended && std::getline(in, line)) {
                block += line;
                block += '\n';
                own = own || (dropOwn && IsOwnSourceLine(line, options->tagSource));
                ended = FirstWord(line) == PhdFormat::kEndTag;
            }
            if (own) {
                // Dropping an own block that never ends would drop the rest
                // of the file with it.
                if (!ended)
                    return PhdCopy::kEndsInsideOwnTag;
                continue;
            }
        }
        if (pendingBlank)
            out << '\n';
        out << block;
        pendingBlank = false;
    }
    return PhdCopy::kComplete;
}

void RunContext::UpdatePhdTags(Contig& contig, Sequence& read)
{
    if (!options->update)
        return;
    // Set before any tag is written, since WriteReadTag puts this date into each block.
    tagDate = runDate.Format(PhdFormat::kTagDateFormat);

    const std::string name = read.phdFile.AsStdString();
    if (!IsPlainFileName(name)) {
        NotUpdated(*this, "sequence " + read.name + " has no usable PHD file");
        return;
    }
    const std::string path = phdDir.AsStdString() + name;
    std::ifstream in;
    if (IsRegularFile(path))
        in.open(path, std::ios::in | std::ios::binary);
    if (!in.is_open()) {
        NotUpdated(*this, "Could not open file `" + path + "' for reading");
        return;
    }

    // Shared ownership lets the step handed to WhenDue at the end keep the rewrite alive after
    // this function has returned. On the early returns below, Commit is not reached and the PHD
    // file keeps its content.
    const auto rewrite = std::make_shared<FileRewrite>(path, tempPath.AsStdString());
    std::ofstream out;
    if (rewrite->Create())
        out.open(rewrite->TempPath(), std::ios::out | std::ios::trunc | std::ios::binary);
    if (!out.is_open()) {
        const int error = errno;
        NotWritten("Could not open file `" + rewrite->TempPath() + "' for writing", error, path);
    }
    if (verbosity >= 2)
        OutputRoute::Err() << "    Updating the file " << path << std::endl;

    const PhdCopy copy = CopyPhdWithoutOwnTags(in, out);
    // Tested before the copy's result, as a full disk would otherwise be reported as a PHD file
    // that ends too early.
    CheckWritten(static_cast<bool>(out), *rewrite, path);
    switch (copy) {
    case PhdCopy::kComplete: break;
    case PhdCopy::kEndsBeforeEndDna:
        OutputRoute::Err() << "Warning: the PHD file " << path << " ends before "
                           << PhdFormat::kEndDna << " - PHD file not updated" << std::endl;
        return;
    case PhdCopy::kEndsInsideOwnTag:
        OutputRoute::Err() << "Warning: the PHD file " << path << " ends inside a tag of "
                           << options->tagSource << " - PHD file not updated" << std::endl;
        return;
    }
    // A read error ends getline just as the end of the file does, so even a copy reported complete
    // may lack the rest of the tags.
    if (in.bad()) {
        OutputRoute::Err() << "Warning: Could not read file `" << path << "' - PHD file not updated"
                           << std::endl;
        return;
    }
    in.close();

    ReadTagWriter tags(*this, out);
    // A read that is not valid has no findings to report; one tag marks it as needing data from
    // its first base to its last.
    if (!read.valid) {
        tags.Tag("dataNeeded", "", 1, read.unpaddedLength);
    } else {
        WriteGenotypeTags(*this, contig, read, tags);
        WriteIndelTags(contig, read, tags);
        WriteColumnIndelTags(contig, read, tags);
        WriteLowQualityTags(read, tags);
    }
    out << "\n" << PhdFormat::kEndSequence << "\n";
    // Buffered bytes may fail only when they reach the system, so the flush and the close are each
    // checked before the file may replace the old one.
    CheckWritten(static_cast<bool>(out.flush()), *rewrite, path);
    out.close();
    CheckWritten(!out.fail(), *rewrite, path);
    CheckWritten(rewrite->KeepTargetMode() && rewrite->Finish(), *rewrite, path);
    // The step below captures copies, so it needs neither the options nor the read when its turn
    // comes.
    const bool keepBackup = options->keepBackups;
    OutputRoute::WhenDue([rewrite, path, keepBackup] { PutInPlace(*rewrite, path, keepBackup); });
}

}  // namespace Duskmar
