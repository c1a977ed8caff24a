#ifndef DUSKMAR_ANALYSIS_DETECT_CONTIG_STEPS_H
#define DUSKMAR_ANALYSIS_DETECT_CONTIG_STEPS_H

// The steps that the windowed and the in-memory contig analyses share: the
// set-up of the contig's working vectors, reference mode, the consensus
// vote, the strand means and the making of SNP site records from the
// contig's scored column.

#include <string>

namespace Duskmar {

class Contig;
class Options;
class SnpSite;
class ManualSite;
class Column;

namespace ContigSteps {

// Whether the analysis follows a reference read, and whether it compares
// the consensus with it ("-refcomp").
struct ReferenceMode {
    bool hasReference = false;
    bool compareWithReference = false;
};

// Points the contig's active sequence at its reference in reference mode
// (and at the consensus otherwise).
ReferenceMode SetUpReference(Contig& contig, const Options& options);

// Copies the "-source" settings into the contig.
void CopySourceSettings(Contig& contig, const Options& options);

// Sizes the base counts and the twelve strand vectors to the contig's
// padded length, all 0.
void SizeWorkingVectors(Contig& contig);

// Revotes the consensus base at every aligned position in from..to - 1
// (held to the consensus) from the base counts; with keepN a position that
// already holds 'N' is left alone.
void VoteConsensus(Contig& contig, int from, int to, bool keepN);

// strandMean := strandSum / strandCount at every position in from..to - 1
// (held to the consensus) where the consensus has a base and the count is
// not 0.
void ComputeStrandMeans(Contig& contig, int from, int to);

// These only read the contig, so that threads may score positions of one
// contig side by side.

// The consensus base at p; the caller has found that there is one.
char ConsensusBase(const Contig& contig, int p);

// Whether the reference has a base at p that differs from cons.
bool ReferenceDiffers(const Contig& contig, int p, char cons);

// A site at p with its positions, score and the two alleles ordered by
// character code; flags and calls are left to the caller.
SnpSite MakeSite(const Contig& contig, int p, float score, char cons, char allele);

// The name-table entry of a read (empty for an index the table lacks).
const std::string& ReadName(const Contig& contig, int index);

// One call per read of the contig's column, in column order, then sorted
// by read name.
void AddCalls(const Contig& contig, SnpSite& site);
// The same from another column of the contig's reads.
void AddCalls(const Contig& contig, const Column& column, SnpSite& site);

}  // namespace ContigSteps
}  // namespace Duskmar

#endif  // DUSKMAR_ANALYSIS_DETECT_CONTIG_STEPS_H
