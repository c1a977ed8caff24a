#ifndef DUSKMAR_ANALYSIS_DETECT_INDEL_SECOND_PEAK_H
#define DUSKMAR_ANALYSIS_DETECT_INDEL_SECOND_PEAK_H

namespace Duskmar {

class Sequence;

// Which second peaks count as a second base in the observed pair of the
// indel evidence.
//
// A trace converter reports a second peak under nearly every base: the
// noise under a clean peak has its own small maximum (vornel finds one
// under 93 to 99 % of the good bases of capillary traces). The indel
// likelihood tables describe bases where a clean call has a second base
// only about 8 % of the time at the top quality, so with every noise peak
// counted each clean base looks like a mixed one, and the read's fit before
// an indel is vetoed. A second base therefore counts only when its peak is
// at least a twentieth of the called peak's height: on the good bases of
// real traces that leaves about 8 % of them a second base, as the tables
// expect, while behind a heterozygous indel, where the two alleles overlap,
// 98 % keep theirs. (The read's second-base strings use an area ratio; the
// areas separate the two kinds of base less well.)
class IndelSecondPeak {
public:
    static constexpr double kMinimumHeightRatio = 0.05;

    // True when a second peak of height secondHeight under a called peak of
    // height calledHeight is a real secondary peak.
    static bool IsReal(long calledHeight, long secondHeight);

    // The second base of read index i as the observed pair sees it: the
    // loaded second base when its peak is real, else 'N'.
    static char SecondBaseAt(const Sequence& read, int i);
};

}  // namespace Duskmar

#endif  // DUSKMAR_ANALYSIS_DETECT_INDEL_SECOND_PEAK_H
