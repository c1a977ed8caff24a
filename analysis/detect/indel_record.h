#ifndef DUSKMAR_ANALYSIS_DETECT_INDEL_RECORD_H
#define DUSKMAR_ANALYSIS_DETECT_INDEL_RECORD_H

namespace Duskmar {

// One read's heterozygous-indel evidence: the best fit of the read scan and
// the features that its two logistic models were given. Positions are
// consensus positions of the contig's active sequence.
struct IndelRecord {
    // The llr of a read without a hit, and the noise value of a read whose
    // second model was not evaluated.
    static constexpr double kRejected = -7.0;

    double pIndel = -1e20;  // best log-likelihood of the heterozygous fit
    double pNonIndel = 0.0;  // log-likelihood of the homozygous fit
    double pIndelIR = 0.0;  // heterozygous part of the best fit
    double llr = kRejected;
    double htRatio = 0.0;  // -1.0 when no second peak behind the breakpoint
    double htDrop = 0.0;
    double upstreamQ = 0.0;
    double upHtRatio = 0.0;  // -1.0 when no second peak before the breakpoint
    double nsallr = kRejected;
    int start = -1;
    int end = -1;
    int indelPosn = -1;
    int downstreamLen = -1;
    int msatPosn = -1;
    int dbmsatPosn = -1;
    int nSites = 0;
    int indelLen = 0;
    int msDist = 0;
    int scanStart = 0;
    int scanEnd = 0;
    int nAlnReads = 0;
    bool complement = false;
};

}  // namespace Duskmar

#endif  // DUSKMAR_ANALYSIS_DETECT_INDEL_RECORD_H
