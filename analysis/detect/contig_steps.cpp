/*
 * Turns what the reads have added to a contig into a voted consensus, per-strand means and
 * finished site records. The data passes through the contig's own arrays: the vote reads
 * baseCounts and the means read strandSum and strandCount, so the reads must have contributed
 * before either step runs. MakeSite and AddCalls come last, once a column has been scored at the
 * position, because the calls are taken from the state its reads hold at that moment.
 */
#include "analysis/detect/contig_steps.h"

#include <algorithm>
#include <string>

#include "analysis/model/contig.h"
#include "analysis/model/options.h"

namespace Duskmar {
namespace ContigSteps {

namespace {

// The order ties each index k of baseCounts to its letter and also decides tied votes.
const char kBaseLetters[4] = {'A', 'C', 'G', 'T'};

// from..to - 1 held to the positions of the contig's arrays.
void Clamp(const Contig& contig, int& from, int& to)
{
    // With 500 positions, -7..900 becomes 0..500; a range lying wholly outside ends with from >=
    // to, so the callers' loops do nothing.
    from = std::max(from, 0);
    to = std::min(to, contig.paddedLength);
}

}  // namespace

const std::string& ReadName(const Contig& contig, int index)
{
    // Static because a reference to it is returned and must outlive the call.
    static const std::string none;
    const size_t i = static_cast<size_t>(index);
    return index >= 0 && i < contig.readNames.size() ? contig.readNames[i] : none;
}

ReferenceMode SetUpReference(Contig& contig, const Options& options)
{
    ReferenceMode mode;
    // An empty reference counts as none, whatever refMode says, and both flags then stay false.
    if (options.refMode != 0 && contig.reference.paddedLength > 0) {
        contig.activeSequence = &contig.reference;
        mode.hasReference = true;
        mode.compareWithReference = options.refMode == 2;
    } else {
        contig.activeSequence = &contig.consensus;
    }
    return mode;
}

void CopySourceSettings(Contig& contig, const Options& options)
{
    options.GetSourceId(contig.sourceIdLength, contig.sourceIdStart);
}

void SizeWorkingVectors(Contig& contig)
{
    // A negative length would turn into a huge size_t, so it is held to 0 first.
    const size_t n = static_cast<size_t>(std::max(contig.paddedLength, 0));
    for (int k = 0; k < 4; ++k) {
        contig.baseCounts[k].assign(n, 0);
        contig.strandSum[k].assign(n, 0.0);
        contig.strandCount[k].assign(n, 0.0);
        contig.strandMean[k].assign(n, 0.0);
    }
}

void VoteConsensus(Contig& contig, int from, int to, bool keepN)
{
    Clamp(contig, from, to);
    TextSequence& consensus = contig.consensus;
    for (int p = from; p < to; ++p) {
        // Either lookup also places consensus.current, which the write below relies on.
        const bool voted = keepN ? consensus.HasBaseAt(p) : consensus.IsAlignedPosition(p);
        if (!voted)
            continue;
        char best = 'N';
        int bestCount = 0;
        for (int k = 0; k < 4; ++k) {
            const int count = contig.baseCounts[k][contig.WorkingIndex(p)];
            // Strictly greater, so the earlier letter wins a tie: counts 3, 5, 5, 0 give 'C', and
            // four zeros leave 'N'.
            if (count > bestCount) {
                bestCount = count;
                best = kBaseLetters[k];
            }
        }
        consensus.bases[consensus.current] = best;
    }
}

void ComputeStrandMeans(Contig& contig, int from, int to)
{
    Clamp(contig, from, to);
    for (int p = from; p < to; ++p) {
        if (!contig.consensus.HasBaseAt(p))
            continue;
        const size_t at = contig.WorkingIndex(p);
        for (int k = 0; k < 4; ++k)
            if (contig.strandCount[k][at] != 0)
                contig.strandMean[k][at] = contig.strandSum[k][at] / contig.strandCount[k][at];
    }
}

char ConsensusBase(const Contig& contig, int p)
{
    return contig.consensus.BaseAt(p);
}

bool ReferenceDiffers(const Contig& contig, int p, char cons)
{
    const char base = contig.reference.BaseAt(p);
    return base != 0 && base != cons;
}

SnpSite MakeSite(const Contig& contig, int p, float score, char cons, char allele)
{
    SnpSite site;
    site.position = p;
    site.consensusPosition = contig.consensus.GetUnpaddedPosition(p);
    site.referencePosition =
        contig.reference.IsAlignedAt(p) ? contig.reference.GetUnpaddedPosition(p) : 0;
    site.score = score;
    // Consensus 'T' with allele 'C' is stored as C, T, so allele1 is not necessarily the consensus
    // base.
    site.allele1 = std::min(cons, allele);
    site.allele2 = std::max(cons, allele);
    return site;
}

void AddCalls(const Contig& contig, SnpSite& site)
{
    AddCalls(contig, contig.column, site);
}

void AddCalls(const Contig& contig, const Column& column, SnpSite& site)
{
    for (const Source* source : column) {
        for (const Sequence* read : *source) {
            GenotypeCall call;
            call.readIndex = read->nameIndex;
            call.readPosition = read->GetSitePosition();
            read->GetBases(call.base1, call.base2);
            call.scorePercent = read->GetGenotypeScorePercent();
            call.complemented = read->complemented;
            call.peakPosition = read->GetPeakPosition(read->siteIndex());
            site.calls.push_back(call);
        }
    }
    // Stable, so reads with equal names keep their column order.
    std::stable_sort(site.calls.begin(), site.calls.end(),
        [&contig](const GenotypeCall& a, const GenotypeCall& b) {
            return ReadName(contig, a.readIndex) < ReadName(contig, b.readIndex);
        });
}

}  // namespace ContigSteps
}  // namespace Duskmar
