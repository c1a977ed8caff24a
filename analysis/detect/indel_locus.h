#ifndef DUSKMAR_ANALYSIS_DETECT_INDEL_LOCUS_H
#define DUSKMAR_ANALYSIS_DETECT_INDEL_LOCUS_H

namespace Duskmar {

// A group of nearby hit positions that is scored as one indel. Clustering
// sets start and end; the loci analysis fills the rest.
struct IndelLocus {
    int posn = 0;
    int indelLen = 0;
    int msatPosn = 0;
    int start = 0;
    int end = 0;
    int cardinality = 0;
    int dbmsatPosn = -1;
    double llr = 0.0;
    double seqllr = 0.0;
    double fracNR = 0.0;
};

}  // namespace Duskmar

#endif  // DUSKMAR_ANALYSIS_DETECT_INDEL_LOCUS_H
