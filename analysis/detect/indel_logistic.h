#ifndef DUSKMAR_ANALYSIS_DETECT_INDEL_LOGISTIC_H
#define DUSKMAR_ANALYSIS_DETECT_INDEL_LOGISTIC_H

#include <cmath>

namespace Duskmar {

// e^x / (1 + e^x) in a form that cannot overflow: the exponential is only
// ever taken of a non-positive number, so large arguments give 1 or 0.
inline double Logistic(double x)
{
    if (std::isnan(x))
        return 0.0;
    if (x >= 0)
        return 1.0 / (1.0 + std::exp(-x));
    const double e = std::exp(x);
    return e / (1.0 + e);
}

// trunc(100 * p) of a probability.
inline int Percent(double probability)
{
    return static_cast<int>(std::trunc(100.0 * probability));
}

}  // namespace Duskmar

#endif  // DUSKMAR_ANALYSIS_DETECT_INDEL_LOGISTIC_H
