#ifndef DUSKMAR_ANALYSIS_APP_OUT_FILE_H
#define DUSKMAR_ANALYSIS_APP_OUT_FILE_H

#include <algorithm>
#include <iostream>
#include <ostream>
#include <string>
#include <vector>

#include "analysis/model/contig.h"
#include "analysis/model/options.h"
#include "analysis/model/sites.h"
#include "analysis/model/text_sequence.h"
#include "analysis/project/run_context.h"
#include "lib/long_vector.h"
#include "lib/text_string.h"

namespace Duskmar {

// Three blanks and the first line of a tag comment, or "" for an empty
// comment; the report shows no more of a comment than that.
inline std::string FirstCommentLine(const String& comment)
{
    if (comment.length == 0)
        return std::string();
    const std::string text = comment.AsStdString();
    return "   " + text.substr(0, text.find('\n'));
}

// One run of equal coverage, in unpadded positions of the active sequence.
struct CoverageRun {
    long start;
    long end;
    long coverage;
};

// A report writer. The run writes the header once, every contig that has
// reads, and the footer once, then checks the stream. The stream, the
// settings and the run context belong to the run.
template <typename CharT, typename Traits = std::char_traits<CharT>>
class OutFile {
public:
    using Stream = std::basic_ostream<CharT, Traits>;

    OutFile(Stream* out, const Options* options, RunContext* context)
        : out(out), options(options), context(context)
    {
    }
    OutFile(const OutFile&) = delete;
    OutFile& operator=(const OutFile&) = delete;
    virtual ~OutFile() = 0;

    virtual void WriteHeader() = 0;
    virtual void WriteContig(const Contig& contig) = 0;
    virtual void WriteFooter() = 0;

    // The writers themselves never look at the stream's state, so a full disk
    // or a closed pipe would otherwise leave a truncated report behind a run
    // that looks successful. Called once the footer is written: flushes the
    // stream and, when any write failed, reports it on standard error and
    // throws the int 1.
    void CheckReportStream()
    {
        out->flush();
        if (!out->fail())
            return;
        std::cerr << "ERROR: cannot write the report to ";
        if (options->outputToFile)
            std::cerr << "`" << context->reportPath << "'";
        else
            std::cerr << "standard output";
        std::cerr << std::endl;
        throw 1;
    }

    Stream* out;
    const Options* options;
    RunContext* context;

protected:
    bool BlockOn(Options::ReportBlock block) const { return options->blockEnabled[block]; }

    bool ReferenceShown(const Contig& contig) const
    {
        return options->refMode != 0 && contig.reference.paddedLength > 0;
    }

    const TextSequence& DisplaySequence(const Contig& contig) const
    {
        return ReferenceShown(contig) ? contig.reference : contig.consensus;
    }

    static int ConsensusPosition(const Contig& contig, int position)
    {
        return contig.consensus.GetUnpaddedPosition(position);
    }

    static int ReferencePosition(const Contig& contig, int position)
    {
        return contig.reference.GetUnpaddedPosition(position);
    }

    // The left and right flanks of the sites from..to on the display
    // sequence, "-flanking" characters each.
    void Flanks(const Contig& contig, int from, int to, std::string& left, std::string& right) const
    {
        String leftText;
        String rightText;
        DisplaySequence(contig).GetFlanks(leftText, rightText, from, to, options->flankingLength);
        left = leftText.AsStdString();
        right = rightText.AsStdString();
    }

    std::string Subsequence(const Contig& contig, int from, int to) const
    {
        String text;
        DisplaySequence(contig).GetSubsequence(text, from, to);
        return text.AsStdString();
    }

    // The score as a whole percentage below 100, or its rank in rank mode.
    int SiteScoreValue(const SnpSite& site) const
    {
        return context->ScoreToRank(site.ScorePercent(), false);
    }

    int CallScoreValue(const GenotypeCall& call) const
    {
        return context->ScoreToRank(call.scorePercent, false);
    }

    static const std::string& ReadName(const Contig& contig, int readIndex)
    {
        return contig.readNames.at(static_cast<std::size_t>(readIndex));
    }

    // The contig's coverage as runs: the run list holds (start, coverage)
    // pairs and then the active sequence's length, where the last run ends.
    static std::vector<CoverageRun> CoverageRuns(const Contig& contig)
    {
        Vector<long> values;
        contig.GetCoverageRuns(values);
        std::vector<CoverageRun> runs;
        for (int i = 0; i + 2 < values.size; i += 2) {
            const long end = i + 3 < values.size ? values.data[i + 2] - 1 : values.data[i + 2];
            runs.push_back({values.data[i], end, values.data[i + 1]});
        }
        return runs;
    }
};

template <typename CharT, typename Traits>
OutFile<CharT, Traits>::~OutFile()
{
}

}  // namespace Duskmar

#endif  // DUSKMAR_ANALYSIS_APP_OUT_FILE_H
