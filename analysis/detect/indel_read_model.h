#ifndef DUSKMAR_ANALYSIS_DETECT_INDEL_READ_MODEL_H
#define DUSKMAR_ANALYSIS_DETECT_INDEL_READ_MODEL_H

namespace Duskmar {

// The features of one read's best heterozygous-indel fit that its two
// models read.
struct IndelFitFeatures {
    double htRatio;  // median second/called peak ratio behind the breakpoint
    double pIndelIR;  // heterozygous part of the fit, behind the breakpoint
    double gain;  // the fit's gain over the homozygous fit (L0)
    double downstreamLen;  // scored bases behind the breakpoint (D)
    double htDrop;  // drop of the mean log peak height at the breakpoint (H)
};

// The features of the trace before the breakpoint that tell a noisy trace
// from an indel.
struct IndelNoiseFeatures {
    double fitPerBase;  // (pIndel - pIndelIR) per base before the breakpoint (X)
    double upHtRatio;  // median second/called peak ratio before it (U)
    double upstreamQ;  // mean quality before it (Q)
    double htDrop;  // as above (H)
};

// The two fitted models of one read's indel evidence. Both are fixed
// quadratic forms; nothing is fitted at run time.
class IndelReadModel {
public:
    // Log-odds that the read carries a heterozygous indel.
    static double CarrierLogOdds(const IndelFitFeatures& f);
    // How much the trace looks like noise rather than an indel.
    static double NoiseLogOdds(const IndelNoiseFeatures& f);
    // A noise value above this vetoes the read, whatever the first model says.
    static bool VetoesCarrier(double noiseLogOdds) { return noiseLogOdds > kNoiseLimit; }

    static constexpr double kNoiseLimit = 4.9;
};

}  // namespace Duskmar

#endif  // DUSKMAR_ANALYSIS_DETECT_INDEL_READ_MODEL_H
