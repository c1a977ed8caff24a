/*
 * Turns a quality bin and two base pairs into one cell of a flat, zero-filled vector. Fill stores
 * through Set, and Set and Get share BinIndex and PairCode, so writes and reads agree on the cell.
 * Row does not check its bin index.
 */
#include "analysis/detect/indel_likelihood_table.h"

#include <cmath>

#include "lib/base_letters.h"

namespace Duskmar {

namespace {

// The codes of the two characters of a pair beside the four base letters:
// 'B' for a blank and one code for every other char, 'N' among them.
const int kOtherCharCode = 4;
const int kBlankCharCode = 5;

int CharCode(char c)
{
    if (c == 'B')
        return kBlankCharCode;
    const int base = BaseIndex(c);
    return base == kNoBaseIndex ? kOtherCharCode : base;
}

}  // namespace

const char* const LikelihoodTable::kObservedCodes[kObservedCount] = {"AC", "AG", "AN", "AT", "CA",
    "CG", "CN", "CT", "GA", "GC", "GN", "GT", "NN", "TA", "TC", "TG", "TN"};

LikelihoodTable::LikelihoodTable()
    : cells(static_cast<size_t>(kBinCount * kCodeCount * kCodeCount), 0.0)
{
}

int LikelihoodTable::BinOfQuality(int quality)
{
    // Quality 21 gives ceil(4.2) = 5, so bin 25. Nothing caps the top: 61 gives 65, which BinIndex
    // rejects.
    const int bin = 5 * static_cast<int>(std::ceil(quality / 5.0));
    return bin < 5 ? 5 : bin;
}

int LikelihoodTable::BinIndex(int bin)
{
    if (bin < 5 || bin > 60 || bin % 5 != 0)
        return -1;
    return bin / 5 - 1;
}

int LikelihoodTable::PairCode(char first, char second)
{
    // A two-digit number in base 6: "BB" gives 5 * 6 + 5 = 35, the highest code.
    return CharCode(first) * 6 + CharCode(second);
}

int LikelihoodTable::Fill(const double* values, const char* const* expectedPairs, int expectedCount)
{
    // values must hold 12 * 17 = 204 numbers per expected pair, so 15 pairs take 3060.
    int used = 0;
    for (int b = 0; b < kBinCount; ++b)
        for (int e = 0; e < expectedCount; ++e)
            for (int o = 0; o < kObservedCount; ++o)
                Set(5 * (b + 1), expectedPairs[e], kObservedCodes[o], values[used++]);
    return used;
}

double LikelihoodTable::Get(int bin, const char* expected, const char* observed) const
{
    const int b = BinIndex(bin);
    // The result for a bad bin looks the same as an unfilled cell.
    if (b < 0)
        return 0.0;
    return Row(b, PairCode(observed))[PairCode(expected)];
}

void LikelihoodTable::Set(int bin, const char* expected, const char* observed, double value)
{
    const int b = BinIndex(bin);
    if (b < 0)
        return;
    // The expected code varies fastest, which keeps the 36 cells of a Row adjacent.
    cells[static_cast<size_t>(
        (b * kCodeCount + PairCode(observed)) * kCodeCount + PairCode(expected))] = value;
}

}  // namespace Duskmar
