// The ACE tag update: the run's findings written into the ACE file as
// consensus tags, replacing the tags of earlier runs.

#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "analysis/model/options.h"
#include "analysis/model/sites.h"
#include "analysis/project/ace_format.h"
#include "analysis/project/contig_update.h"
#include "analysis/project/file_rewrite.h"
#include "analysis/project/run_context.h"
#include "analysis/project/streams_closer.h"
#include "lib/char_class.h"
#include "lib/file_names.h"

namespace Duskmar {

namespace {

// Writes lines through the writer but holds back the white space at the
// end of what has been written, so that Finish can end the copy in exactly
// one line end however the file ended (the writer's FinishLine sees only
// its own buffer).
class TrimmedCopy {
public:
    explicit TrimmedCopy(FileWriter& writer) : writer(writer) { }

    // Splits the line after its last non-white character. The text goes out at once, preceded by
    // whatever was held; the tail and a line end join held. A blank line therefore reaches the
    // writer only once later text shows that it is not at the end of the file.
    void Line(const String& line)
    {
        int last = line.length - 1;
        while (last >= 0 && IsWhiteSpace(line.data[last]))
            --last;
        if (last >= 0) {
            Flush();
            writer.WriteBytes(line.data, last + 1);
        }
        held.append(line.data + last + 1, static_cast<size_t>(line.length - last - 1));
        held += '\n';
    }

    // Keeps of the held white space what precedes its first line end, and
    // that line end.
    void Finish()
    {
        // Line leaves a line end in held each time, so npos means that it was never called, and an
        // empty input stays empty.
        const size_t newline = held.find('\n');
        if (newline != std::string::npos)
            writer.WriteBytes(held.data(), static_cast<int>(newline + 1));
        held.clear();
    }

private:
    void Flush()
    {
        if (!held.empty())
            writer.WriteBytes(held.data(), static_cast<int>(held.size()));
        held.clear();
    }

    FileWriter& writer;
    std::string held;
};

// Copies the ACE file line by line, leaving out the tag blocks whose header names this run's tag
// source. A block is judged on its second line, so the opening line waits in lineBuffer while the
// header is read into workBuffer; the rest of a kept block passes through as plain lines.
void CopyWithoutOwnTags(RunContext& context)
{
    // The blanks make the source match as a whole word, as WriteConsensusTag writes it: source abc
    // is found in "Contig1 repeat abc 5 9" but not where the header says abcd.
    const String ownMark = String(" ") + String(context.options->tagSource) + String(" ");
    const bool dropOwn = !context.options->inhibitClearTags;
    TrimmedCopy out(context.writer);
    String& line = context.lineBuffer;
    String& header = context.workBuffer;
    // False only for the line after a dropped block. WriteConsensusTag starts each tag with an
    // empty line, and without this those lines would pile up where blocks were dropped.
    bool allowEmpty = true;
    while (context.reader.ReadLine(line)) {
        if (!allowEmpty && !line.HasText()) {
            allowEmpty = true;
            continue;
        }
        allowEmpty = true;
        if (!line.StartsWith("CT{")) {
            out.Line(line);
            continue;
        }
        if (!context.reader.ReadLine(header)) {
            out.Line(line);
            continue;
        }
        if (dropOwn && header.Contains(ownMark)) {
            bool closed = false;
            // Only a lone brace ends the block, so the "C}" that closes a comment inside it does
            // not. If the input runs out first, the rest of the file has been skipped, hence the
            // exception.
            while (!closed && context.reader.ReadLine(line))
                closed = AceFormat::IsTagBlockEnd(line);
            if (!closed)
                throw std::runtime_error("the ACE file " + context.aceFilePath +
                    " ends inside a tag of " + context.options->tagSource +
                    "; it was left unchanged");
            allowEmpty = false;
            continue;
        }
        out.Line(line);
        out.Line(header);
    }
    out.Finish();
}

// Tags each reported site at a single position. Sites count from 0 and tags from 1, so a site at
// 99 is tagged 100 100.
void WriteSnpTags(RunContext& context, const ContigUpdate& record)
{
    const bool polymorphism = context.tagKind.StartsWith('p');
    for (const auto& entry : record.snpSites) {
        const SnpSite& site = entry.second;
        if (!site.reported)
            continue;
        const int s = site.ScorePercent();
        if (polymorphism)
            context.tagType = String(" polymorphism");
        else
            context.tagType = String(" duskMarRank" + std::to_string(context.ScoreToRank(s, true)));
        context.tagComment = String(std::to_string(context.ScoreToRank(s, false)));
        context.WriteConsensusTag(site.position + 1, site.position + 1);
    }
}

void WriteRepeatTags(RunContext& context, const ContigUpdate& record)
{
    context.tagType = String(" repeat");
    for (const auto& entry : record.microsatellites) {
        const RepeatSite& region = entry.second;
        context.tagComment = String(std::to_string(region.period) + "-mer");
        // Counted from 0, end is one past the region, so it needs no added 1: position 10 and end
        // 16 tag 11 to 16, six positions.
        context.WriteConsensusTag(region.position + 1, region.end);
    }
}

void WriteIndelTags(RunContext& context, const ContigUpdate& record)
{
    context.tagType = String(" indelSite");
    for (const IndelSite& site : record.indelSites) {
        if (site.suppressed)
            continue;
        context.tagComment =
            String(std::to_string(site.position) + " Score: " + std::to_string(site.scorePercent) +
                " Length: " + std::to_string(site.indelLength));
        context.WriteConsensusTag(site.alignedPosition + 1, site.alignedPosition + 1);
    }
}

void RewriteAceFile(RunContext& context, const std::vector<ContigUpdate>& updates)
{
    const std::string& path = context.aceFilePath;
    FileRewrite rewrite(path, context.tempPath.AsStdString());
    // Declared after rewrite and so destroyed before it: on an exception closer acts before the
    // temporary file is removed.
    StreamsCloser closer(context);
    if (!IsRegularFile(path) || !context.reader.Open(path.c_str()))
        throw std::runtime_error("Unable to open " + path + " for reading");
    if (!rewrite.Create() || !context.writer.Open(rewrite.TempPath().c_str()))
        throw std::runtime_error("Unable to open temp file " + rewrite.TempPath() + " for writing");

    CopyWithoutOwnTags(context);
    // ReadLine also ends the copy loop on a read error; without this test a cut-off copy would
    // replace the ACE file.
    if (context.reader.stream.bad())
        throw std::runtime_error("Unable to read " + path);
    for (const ContigUpdate& record : updates) {
        context.tagName = String(record.contigName);
        WriteSnpTags(context, record);
        WriteRepeatTags(context, record);
        WriteIndelTags(context, record);
    }

    // Closing flushes the writer, so its state is tested only afterwards. KeepTargetMode needs the
    // descriptor that Finish closes, and the backup must be made before Commit, while path still
    // names the old content.
    context.reader.stream.close();
    context.writer.Close();
    if (context.writer.stream.fail() || !rewrite.KeepTargetMode() || !rewrite.Finish())
        throw std::runtime_error("Unable to write temp file " + rewrite.TempPath());
    const std::string backup = path + ".bak";
    if (context.options->keepBackups && !rewrite.KeepBackup(backup))
        throw std::runtime_error("ERROR: cannot rename " + path + " to " + backup);
    if (!rewrite.Commit())
        throw std::runtime_error("ERROR: cannot rename file " + rewrite.TempPath() + " to " + path);
}

}  // namespace

// Writes one block from tagName, tagType, tagComment and tagDate, which the callers set
// beforehand. Type and date bring their own leading blank, so no separator is written before them.
void RunContext::WriteConsensusTag(int start, int end)
{
    writer.Write("\nCT{\n");
    writer.Write(tagName);
    writer.Write(tagType);
    writer.Write(' ');
    writer.Write(options->tagSource.c_str());
    writer.Write(' ');
    writer.Write(start);
    writer.Write(' ');
    writer.Write(end);
    writer.Write(tagDate);
    if (tagComment.HasText()) {
        writer.Write("\nCOMMENT{\n");
        writer.Write(tagComment);
        writer.Write("\nC}");
    }
    writer.Write("\n}\n");
}

// Returns false only for a failed rewrite; with updating switched off the result is true. Each
// throw in RewriteAceFile comes before a successful rename, so the ACE file then keeps its old
// content.
bool RunContext::UpdateAceFile(const std::vector<ContigUpdate>& updates)
{
    if (!update) {
        std::cerr << "Not updating the ACE file." << std::endl;
        return true;
    }
    std::cerr << "Updating the ACE file " << aceFilePath << std::endl;
    tagDate = runDate.Format(" %y%M%D:%h%m%s");
    try {
        RewriteAceFile(*this, updates);
    } catch (const std::exception& e) {
        std::cerr << "Warning: An error occurred while updating the ACE file: " << e.what()
                  << std::endl;
        return false;
    }
    return true;
}

}  // namespace Duskmar
