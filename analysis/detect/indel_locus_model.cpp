// The fitted models of the loci analysis, kept as tables of the
// coefficients of their terms. Each form is summed in the order of its
// table: a changed order of addition may change a printed digit.
#include "analysis/detect/indel_locus_model.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Duskmar {

namespace {

// Over the best read's llr (s) and the share of hitting reads (f); the
// prior share of carriers enters as -ln(prior).
struct LocusModel {
    double constant;
    double s, f, ss, ff, sf;
};

const LocusModel kLocus = {0.060773, 0.1379427, 1.2477933, -0.0047538, -1.7787847, -0.0364597};
constexpr double kLocusPrior = 0.3;

// Over the mean quality of the extra bases (q), their net number (x) and
// whether that number is the indel length (k).
struct ExtraBaseModel {
    double constant, offset;
    double q, negQ, x, k, qk, xk;
};

const ExtraBaseModel kExtraBase = {-0.0385576993420154, -0.25, 0.00272437450100015,
    -0.000172154501403896, 0.00854006152856924, -0.281148848138874, 0.0187640495225078,
    0.0288422749313078};

// Over the mean quality (a), the quality around the discontinuities (b),
// their number (c), its distance from the indel length (d), whether it is
// the indel length (k) and the peak-spacing ratio there (t).
struct DiscontinuityModel {
    double constant, offset;
    double a, b, t, c, k, d;
    double ba, ac, ka, ad, cb, kb, bd, tc, kt, td, kc, dc;
};

const DiscontinuityModel kDiscontinuity = {0.0506030245420493, -0.25, -0.00156758524951692,
    0.00113618396912132, -0.203681459025255, -0.0212198670471427, -0.486202252566915,
    0.000708493021432151, 6.53748071090512e-05, 0.000954681944173997, 0.0137668025870029,
    -3.53178205337549e-05, -0.000430013497653583, 0.00801777130628981, -7.81197469274188e-05,
    0.022937829431908, 0.119481352342635, 0.00455517543391641, 0.00831485687223078,
    -9.7597660122546e-05};

// The spacing ratio is read only within these bounds.
constexpr double kSpacingRatioLow = 0.0;
constexpr double kSpacingRatioHigh = 0.9;

double MatchesLength(const IndelRegionStats& stats, int indelLen)
{
    return std::abs(indelLen) == std::abs(stats.eventCount) ? 1.0 : 0.0;
}

}  // namespace

double IndelLocusModel::LocusLogOdds(double s, double f)
{
    const LocusModel& m = kLocus;
    return m.constant + m.s * s + m.f * f + m.ss * s * s + m.ff * f * f + m.sf * s * f -
        std::log(kLocusPrior);
}

double IndelLocusModel::ExtraBaseScore(const IndelRegionStats& stats, int indelLen)
{
    const ExtraBaseModel& m = kExtraBase;
    const double q = stats.extraBaseQuality;
    const double x = stats.eventCount;
    const double k = MatchesLength(stats, indelLen);
    return m.constant + m.offset + m.q * q + m.negQ * -q + m.x * x + m.k * k + m.qk * q * k +
        m.xk * x * k;
}

double IndelLocusModel::DiscontinuityScore(const IndelRegionStats& stats, int indelLen)
{
    const DiscontinuityModel& m = kDiscontinuity;
    const double a = stats.meanQuality;
    const double b = stats.localQuality;
    const double c = stats.eventCount;
    const double t = std::min(kSpacingRatioHigh, std::max(kSpacingRatioLow, stats.spacingRatio));
    const double d = std::abs(stats.eventCount - std::abs(indelLen));
    const double k = MatchesLength(stats, indelLen);
    return m.constant + m.offset + m.a * a + m.b * b + m.t * t + m.c * c + m.k * k + m.d * d +
        m.ba * b * a + m.ac * a * c + m.ka * k * a + m.ad * a * d + m.cb * c * b + m.kb * k * b +
        m.bd * b * d + m.tc * t * c + m.kt * k * t + m.td * t * d + m.kc * k * c + m.dc * d * c;
}

}  // namespace Duskmar
