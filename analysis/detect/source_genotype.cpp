// A sample's genotype at one site: its reads' log-odds combined per strand,
// the posterior mean frequency of the variant allele, and the genotype
// posteriors under Hardy-Weinberg proportions at the site's frequency.

#include <algorithm>
#include <cmath>
#include <limits>

#include "analysis/model/column.h"
#include "analysis/model/sequence.h"

namespace Duskmar {

namespace {

const float kNoLogOdds = -80.0f;

// Hardy-Weinberg priors at variant frequency 0.05.
const float kPriorLikeConsensus = 0.9025f;
const float kPriorHeterozygous = 0.095f;
const float kPriorHomozygousVariant = 0.0025f;

// A weight whose exponential would overflow is held at e to this power; the
// genotype arithmetic then works from the log-odds themselves.
const float kLargestWeightExponent = 88.0f;

// Evidence of one sign on one strand does not add up; only reads that
// disagree cancel.
float Combine(float a, float v)
{
    if (a > 0.0f && v > 0.0f)
        return std::max(a, v);
    if (a < 0.0f && v < 0.0f)
        return std::min(a, v);
    return a + v;
}

// The weight e^exponent, held at e^88 when it overflows; overflows says
// which. One exponential in the usual case.
float Weight(float exponent, bool& overflows)
{
    const float weight = std::exp(exponent);
    overflows = !std::isfinite(weight);
    return overflows ? std::exp(kLargestWeightExponent) : weight;
}

// The shares of terms given by their logarithms, scaled by the largest so
// that no term overflows; a term of log -infinity has no share.
template <int N>
void Shares(const double (&logs)[N], double (&shares)[N])
{
    double largest = -std::numeric_limits<double>::infinity();
    for (double l : logs)
        largest = std::max(largest, l);
    double total = 0.0;
    for (int k = 0; k < N; ++k) {
        shares[k] = std::exp(logs[k] - largest);
        total += shares[k];
    }
    for (int k = 0; k < N; ++k)
        shares[k] /= total;
}

double LogOf(double v)
{
    return v > 0.0 ? std::log(v) : -std::numeric_limits<double>::infinity();
}

// The variant frequency for log-odds totals whose weights overflow.
float LimitFrequency(float homTotal, float hetTotal)
{
    const double logs[3] = {std::log(static_cast<double>(kPriorHomozygousVariant)) + homTotal,
        std::log(static_cast<double>(kPriorHeterozygous)) + hetTotal,
        std::log(static_cast<double>(kPriorLikeConsensus))};
    double shares[3];
    Shares(logs, shares);
    return static_cast<float>(0.5 * shares[1] + shares[0]);
}

// The homozygous-variant and heterozygous posteriors at frequency q for
// log-odds totals whose weights overflow or underflow.
void LimitPosteriors(float homTotal, float hetTotal, float q, float& hom, float& het)
{
    const double variant = q;
    const double reference = std::max(1.0 - variant, 0.0);
    const double logs[3] = {2.0 * LogOf(variant) + homTotal,
        LogOf(2.0 * variant * reference) + hetTotal, 2.0 * LogOf(reference)};
    double shares[3];
    Shares(logs, shares);
    hom = static_cast<float>(shares[0]);
    het = static_cast<float>(shares[1]);
}

// The allele of the strand whose best read is the stronger (forward on ties).
char StrandAllele(const float (&best)[2], const char (&allele)[2])
{
    return best[1] > best[0] ? allele[1] : allele[0];
}

}  // namespace

float Source::ComputeVariantFrequency()
{
    float hom[2] = {0.0f, 0.0f};
    float het[2] = {0.0f, 0.0f};
    for (int s = 0; s < 2; ++s) {
        homMax[s] = kNoLogOdds;
        hetMax[s] = kNoLogOdds;
        homAllele[s] = 0;
        hetAllele[s] = 0;
    }
    for (Sequence* read : *this) {
        const int s = read->complemented ? 1 : 0;
        float readHet;
        float readHom;
        read->GetSiteLogOdds(readHet, readHom);
        if (readHom > homMax[s]) {
            homMax[s] = readHom;
            homAllele[s] = read->GetVariantBase();
        }
        hom[s] = Combine(hom[s], readHom);
        if (readHet > hetMax[s]) {
            hetMax[s] = readHet;
            hetAllele[s] = read->GetVariantBase();
        }
        het[s] = Combine(het[s], readHet);
    }
    homTotal = hom[0] + hom[1];
    hetTotal = het[0] + het[1];
    homWeight = Weight(homTotal, homOverflows);
    hetWeight = Weight(hetTotal, hetOverflows);
    if (homOverflows || hetOverflows)
        return LimitFrequency(homTotal, hetTotal);
    const float a = kPriorHomozygousVariant * homWeight;
    const float b = kPriorHeterozygous * hetWeight;
    return (0.5f * b + a) / (a + kPriorLikeConsensus + b);
}

signed char Source::UpdateGenotype(float& maxHom, float& maxHet, float q)
{
    if (homTotal > maxHom)
        maxHom = homTotal;
    if (hetTotal > maxHet)
        maxHet = hetTotal;

    const float p = 1.0f - q;
    const float a = q * q * homWeight;
    const float b = 2.0f * q * p * hetWeight;
    const float z = p * p + a + b;
    float homPosterior;
    float hetPosterior;
    if (homOverflows || hetOverflows || !std::isfinite(z) || !(z > 0.0f)) {
        LimitPosteriors(homTotal, hetTotal, q, homPosterior, hetPosterior);
    } else {
        homPosterior = a / z;
        hetPosterior = b / z;
    }
    homWeight = homPosterior;
    hetWeight = hetPosterior;
    const float likeConsensus = 1.0f - homPosterior - hetPosterior;

    if (likeConsensus > homPosterior && likeConsensus > hetPosterior) {
        genotype = 0;
        posterior = likeConsensus;
        allele = 0;
    } else if (homPosterior > hetPosterior) {
        genotype = 1;
        posterior = homPosterior;
        allele = StrandAllele(homMax, homAllele);
    } else {
        genotype = 2;
        posterior = hetPosterior;
        allele = StrandAllele(hetMax, hetAllele);
    }
    return static_cast<signed char>(genotype);
}

signed char Source::ApplyGenotype(char consensusBase, char& alleleOut, float& posteriorOut)
{
    for (Sequence* read : *this)
        read->SetGenotype(consensusBase, allele, genotype, posterior);
    alleleOut = allele;
    posteriorOut = posterior;
    return static_cast<signed char>(genotype);
}

void Source::SetHomozygous(char base)
{
    for (Sequence* read : *this)
        read->SetGenotype(base, base, 0, posterior);
}

}  // namespace Duskmar
