#ifndef DUSKMAR_ANALYSIS_DETECT_INDEL_LIKELIHOOD_DATA_H
#define DUSKMAR_ANALYSIS_DETECT_INDEL_LIKELIHOOD_DATA_H

namespace Duskmar {

// The built-in log-likelihoods: 3060 of the het table, then 1020 of the hom
// table (bin outermost, observed pair innermost). Generated, with the error
// model it comes from, by tools/indel_likelihoods.py.
const int kIndelLikelihoodCount = 4080;
extern const double kIndelLikelihoodData[kIndelLikelihoodCount];

}  // namespace Duskmar

#endif  // DUSKMAR_ANALYSIS_DETECT_INDEL_LIKELIHOOD_DATA_H
