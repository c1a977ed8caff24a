// One read's evidence at one site: the log-odds that it shows a
// heterozygous site and that it shows a homozygous variant, from its base
// quality, the quality around it and the peak residuals. The models are
// fixed quadratic forms; nothing is fitted at run time.

#include <algorithm>
#include <cmath>
#include <vector>

#include "analysis/model/contig.h"
#include "analysis/model/sequence.h"
#include "analysis/model/text_sequence.h"

namespace Duskmar {

namespace {

// The log-odds of a read that carries no evidence either way.
const float kNoEvidence = -6.0f;
// A read agreeing with the consensus without any second peak.
const float kAgreeingHet = -4.86f;
// A read disagreeing with the consensus without any second peak.
const float kDisagreeingHet = 2.4816334f;

const double kLogTwo = 0.6931471806;
const double kFeatureLimit = 50.0;
const double kNoiseFloor = 1e-12;
const int kDisagreementFlags = 12;

// A quadratic form over the four peak features and the two qualities.
struct FeatureModel {
    double constant;
    double f1, f2, f3, f4;
    double f1f1, f2f2, f3f3, f4f4;
    double f1f3, f2f4;
    double q, nq, qq, nqnq, qnq;
};

// Heterozygous, on an ordinary base.
const FeatureModel kHetOrdinary = {-4.1189001678, 0.755, -0.016, 1.59, -0.394, -0.0121, -0.0289,
    -0.0871, 0.0527, -0.0358, 0.0228, 0.211, 0.0572, -0.00187, 0.00304, -0.00493};
// Heterozygous, on a base whose call disagreed with the consensus.
const FeatureModel kHetFlagged = {-7.3189001678, 0.802, -0.294, 2.12, -1.11, -0.0163, 0.0154,
    -0.0574, 0.0162, -0.0235, 0.0, 0.195, 0.314, -0.0042, -0.00332, 0.00105};
// Homozygous variant, on such a base.
const FeatureModel kHomFlagged = {-5.9315135142, 0.545, -0.0945, 0.123, 0.469, -0.077, 0.0247,
    0.0228, -0.0273, 0.0249, 0.0, 0.301, 0.175, -0.0118, -0.0101, 0.0166};

struct Qualities {
    float q;
    float q2;
    float nq;
};

struct Features {
    double f1, f2, f3, f4;
};

double Evaluate(const FeatureModel& m, const Features& f, const Qualities& qs)
{
    const double q = qs.q;
    const double q2 = qs.q2;
    const double nq = qs.nq;
    return m.f1 * f.f1 + m.constant + m.f2 * f.f2 + m.f3 * f.f3 + m.f4 * f.f4 +
        m.f1f1 * f.f1 * f.f1 + m.f3f3 * f.f3 * f.f3 + m.f2f2 * f.f2 * f.f2 + m.f4f4 * f.f4 * f.f4 +
        m.f1f3 * f.f1 * f.f3 + m.f2f4 * f.f2 * f.f4 + m.q * q + m.nq * nq + m.qq * q2 +
        m.nqnq * nq * nq + m.qnq * q * nq;
}

// Log density of a Student t with 6 degrees of freedom and scale D, up to
// a constant that cancels in every feature. The scale term 3 log D is
// shared by every density of one scale, so callers pass it in.
double StudentT(double x, double d, double threeLogD)
{
    return threeLogD - 3.5 * std::log(d + x * x);
}

// A feature beyond the models' range says nothing.
double Bounded(double feature)
{
    return feature < -kFeatureLimit || feature > kFeatureLimit ? 0.0 : feature;
}

Features PeakFeatures(const Sequence& read, int i)
{
    const double d1 = 6.0 * static_cast<double>(read.average1[i]) + kNoiseFloor;
    const double d2 = 6.0 * static_cast<double>(read.average2[i]) + kNoiseFloor;
    const double major1 = read.resMajor1[i];
    const double minor1 = read.resMinor1[i];
    const double major2 = read.resMajor2[i];
    const double minor2 = read.resMinor2[i];
    const double threeLogD1 = 3.0 * std::log(d1);
    const double threeLogD2 = 3.0 * std::log(d2);
    const double calledAsCalled = StudentT(major1, d1, threeLogD1);
    const double secondAsCalled = StudentT(major2, d2, threeLogD2);
    Features f;
    // The called peak looks halved / like a second peak; the second peak
    // looks like a halved / a full called peak.
    f.f1 = Bounded(StudentT(major1 + kLogTwo, d1, threeLogD1) - calledAsCalled);
    f.f2 = Bounded(StudentT(minor1, d2, threeLogD2) - calledAsCalled);
    f.f3 = Bounded(StudentT(minor2 + kLogTwo, d2, threeLogD2) - secondAsCalled);
    f.f4 = Bounded(StudentT(minor2, d2, threeLogD2) - secondAsCalled);
    return f;
}

// The base's quality and the mean quality around it, leaving out the two
// next to it; the divisor stays 6 where the read's ends cut the range.
Qualities SiteQualities(const Sequence& read, int i)
{
    const int n = read.unpaddedLength;
    int sum = 0;
    for (int k = std::max(1, i - 4); k <= i - 2; ++k)
        sum += static_cast<signed char>(read.quality[k]);
    for (int k = i + 2; k <= std::min(i + 4, n); ++k)
        sum += static_cast<signed char>(read.quality[k]);
    Qualities qs;
    qs.q = static_cast<signed char>(read.quality[i]);
    qs.q2 = qs.q * qs.q;
    qs.nq = static_cast<float>(sum / 6.0);
    return qs;
}

// A read that disagrees with the consensus.
void ScoreDisagreement(const Qualities& qs, bool hasSecondBase, float& het, float& hom)
{
    const double q = qs.q;
    const double q2 = qs.q2;
    const double nq = qs.nq;
    if (!hasSecondBase) {
        hom = static_cast<float>(0.58 * q - 5.3315135142 - 0.00877 * q2 + 0.27 * nq -
            0.00888 * q * nq + 0.0001446 * q2 * nq);
        het = kDisagreeingHet;
    } else {
        hom = static_cast<float>(0.3 * q - 1.1515135142 - 0.0036 * q2 + 0.14 * nq);
        het = static_cast<float>(0.27 * q - 3.4789001678 - 0.0077 * q2 + 0.21 * nq);
    }
}

}  // namespace

void Sequence::ScoreSite(int p)
{
    if (!valid)
        return;
    hetLogOdds() = kNoEvidence;
    homLogOdds() = kNoEvidence;
    // Without a strand mean the read has not been normalised against its
    // strand; with a mean of exactly 0 no clean agreeing read of its strand
    // covers p. Either way the read says nothing here.
    const int origin = contig != nullptr ? contig->workingOrigin : 0;
    if (strandMeans[0] == nullptr || strandMeans[0]->at(static_cast<size_t>(p - origin)) == 0.0)
        return;
    const int i = GetUnpaddedIndex(p);
    if (i < 1 || i > unpaddedLength)
        return;

    const bool hasSecondBase = base2[i] != 'N';
    // Positions of one contig may be scored side by side: the consensus is
    // only read.
    const char consensusBase = contig != nullptr ? contig->consensus.BaseAt(p) : 0;
    if (consensusBase != 0 && base1[i] != consensusBase) {
        ScoreDisagreement(SiteQualities(*this, i), hasSecondBase, hetLogOdds(), homLogOdds());
        return;
    }
    // Most reads agree without a second peak: their odds need no qualities.
    if (!hasSecondBase) {
        hetLogOdds() = kAgreeingHet;
        homLogOdds() = kNoEvidence;
        return;
    }
    const Qualities qs = SiteQualities(*this, i);
    const Features f = PeakFeatures(*this, i);
    if ((state[i] & kDisagreementFlags) == 0) {
        hetLogOdds() = static_cast<float>(Evaluate(kHetOrdinary, f, qs));
        homLogOdds() = kNoEvidence;
    } else {
        hetLogOdds() = static_cast<float>(Evaluate(kHetFlagged, f, qs));
        homLogOdds() = static_cast<float>(Evaluate(kHomFlagged, f, qs));
    }
}

}  // namespace Duskmar
