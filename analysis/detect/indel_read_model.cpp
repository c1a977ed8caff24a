// The fitted models of one read's indel evidence, kept as tables of the
// coefficients of their terms. Each form is summed in the order of its
// table: a changed order of addition may change a printed digit.
#include "analysis/detect/indel_read_model.h"

#include <cmath>

namespace Duskmar {

namespace {

// A quadratic form over the htRatio's distance from its fitted centre (A),
// the heterozygous part of the fit less ln D (B), the gain per base (C),
// B per root of D (E), the heterozygous part per base (F), the gain (L0),
// D and the height drop (H).
struct CarrierModel {
    double centre;  // of htRatio
    double constant, offset;
    double h, a, l0, b, d, c, e, f;
    double dd, bb, l0l0, cc, ee;
    double l0h, hb, hc, he, hf;
    double l0a, ab, ad;
    double l0b, cl0, l0e;
    double bd, be, bf, ed, fd;
};

const CarrierModel kCarrier = {0.728, -16.3769333384104, 1.49767, 2.95459812695633,
    -5.24804242403114, 0.00775195601067079, -5.78305635717803, -0.114276770632939, 3.10340165578011,
    -4.49345744924959, -7.35305027706051, 0.000108611190394452, 7.17410237957874e-05,
    -1.06303837479548e-05, -1.16658712473827, -8.117003438317, -0.00309606471812224,
    0.00261457582256316, 0.97995661560246, -0.188458058403185, 3.34314902364967,
    -0.0161442155237181, -0.0104465312047725, -0.0136518028720495, -2.87071649772409e-05,
    0.00714544901347996, 0.0006637580721742, 0.000470453790819956, -0.00245020913852042,
    8.13068613745065, -0.0204871621984395, 6.10459145100207};

// A quadratic form over the fit per base before the breakpoint (X), the
// peak ratio there (U), the quality there (Q) and the height drop (H).
struct NoiseModel {
    double constant, offset;
    double x, u, q, h;
    double xx, uu, qq, hh;
    double xu, xq, xh, uq, uh, qh;
};

const NoiseModel kNoise = {-0.163198517519373, 4.766585, 0.012831533844691, -0.329840658603281,
    0.0063775361171149, 0.0693316097841828, 0.0344332968577561, -0.0235927967934839,
    -5.26943907844938e-05, -0.0012616363345873, -0.361397046571159, 0.0018438700950746,
    0.00629749718640547, 0.00550284763746928, -0.00965023048147807, -0.00124544101993887};

}  // namespace

double IndelReadModel::CarrierLogOdds(const IndelFitFeatures& features)
{
    const CarrierModel& m = kCarrier;
    const double H = features.htDrop;
    const double L0 = features.gain;
    const double D = features.downstreamLen;
    const double A = std::fabs(features.htRatio - m.centre);
    const double B = features.pIndelIR - std::log(D);
    const double C = L0 / D;
    const double E = B / std::sqrt(D);
    const double F = features.pIndelIR / D;
    return m.constant + m.offset + m.h * H + m.a * A + m.l0 * L0 + m.b * B + m.d * D + m.c * C +
        m.e * E + m.f * F + m.dd * D * D + m.bb * B * B + m.l0l0 * L0 * L0 + m.cc * C * C +
        m.ee * E * E + m.l0h * L0 * H + m.hb * H * B + m.hc * H * C + m.he * H * E + m.hf * H * F +
        m.l0a * L0 * A + m.ab * A * B + m.ad * A * D + m.l0b * L0 * B + m.cl0 * C * L0 +
        m.l0e * L0 * E + m.bd * B * D + m.be * B * E + m.bf * B * F + m.ed * E * D + m.fd * F * D;
}

double IndelReadModel::NoiseLogOdds(const IndelNoiseFeatures& features)
{
    const NoiseModel& m = kNoise;
    const double X = features.fitPerBase;
    const double U = features.upHtRatio;
    const double Q = features.upstreamQ;
    const double H = features.htDrop;
    return m.constant + m.offset + m.x * X + m.u * U + m.q * Q + m.h * H + m.xx * X * X +
        m.uu * U * U + m.qq * Q * Q + m.hh * H * H + m.xu * X * U + m.xq * X * Q + m.xh * X * H +
        m.uq * U * Q + m.uh * U * H + m.qh * Q * H;
}

}  // namespace Duskmar
