#ifndef DUSKMAR_ANALYSIS_DETECT_INDEL_LOCUS_MODEL_H
#define DUSKMAR_ANALYSIS_DETECT_INDEL_LOCUS_MODEL_H

#include "analysis/detect/indel_region_stats.h"

namespace Duskmar {

// The fitted models of the loci analysis: the score of a locus and the two
// scores of how the assembler aligned a read without a hit of its own.
// All are fixed quadratic forms; nothing is fitted at run time.
class IndelLocusModel {
public:
    // Log-odds of a locus from its best read's llr and the share of the
    // reads near it that hit it.
    static double LocusLogOdds(double bestLlr, double hitShare);
    // scoreA: the read's extra bases (Sequence::GetExtraBaseStats) agree
    // with an indel of this length.
    static double ExtraBaseScore(const IndelRegionStats& stats, int indelLen);
    // scoreB: the read's discontinuities (Sequence::GetIndelRegionStats)
    // agree with no indel of this length.
    static double DiscontinuityScore(const IndelRegionStats& stats, int indelLen);

    // A score above this counts for the letter it stands for.
    static constexpr double kScoreLimit = 0.2;
};

}  // namespace Duskmar

#endif  // DUSKMAR_ANALYSIS_DETECT_INDEL_LOCUS_MODEL_H
