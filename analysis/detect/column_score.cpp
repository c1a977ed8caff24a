// The site score of one position from its samples' genotypes, and the
// write-back of those genotypes into the samples' reads.

#include <algorithm>
#include <cmath>

#include "analysis/model/column.h"

namespace Duskmar {

namespace {

// Below this the site's variant frequency is not believed.
const float kLowestFrequency = 0.05f;
// With only heterozygous sites reported, homozygous evidence counts up to
// this much.
const float kHetOnlyHomCap = 4.6f;

const double kHetScoreOffset = 7.5810998322;
const double kHomScoreOffset = 8.5684864858;

}  // namespace

float Column::ComputeScore()
{
    if (empty())
        return 0.0f;
    float sum = 0.0f;
    for (Source* source : *this)
        sum += source->ComputeVariantFrequency();
    float frequency = sum / static_cast<float>(size());
    if (frequency < kLowestFrequency)
        frequency = kLowestFrequency;

    float maxHom = 0.0f;
    float maxHet = 0.0f;
    int match = 0;
    // Every source gets its genotype, reported by the mode or not.
    for (Source* source : *this) {
        const int g = source->UpdateGenotype(maxHom, maxHet, frequency);
        match = std::max(match, g & snpMode);
    }
    if (match == 0)
        return 0.0f;
    if (hetOnly && maxHom > kHetOnlyHomCap)
        maxHom = kHetOnlyHomCap;
    const double odds = 1.0 + std::exp(static_cast<double>(maxHet) - kHetScoreOffset) +
        std::exp(static_cast<double>(maxHom) - kHomScoreOffset);
    return static_cast<float>(1.0 - 1.0 / odds);
}

char Column::ApplyGenotypes(char consensusBase)
{
    float best = 0.0f;
    char result = consensusBase;
    for (Source* source : *this) {
        char allele;
        float posterior;
        const signed char g = source->ApplyGenotype(consensusBase, allele, posterior);
        if (g != 0 && posterior > best) {
            result = allele;
            best = posterior;
        }
    }
    return result;
}

void Column::SetHomozygous(char base)
{
    for (Source* source : *this)
        source->SetHomozygous(base);
}

}  // namespace Duskmar
