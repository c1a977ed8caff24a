#ifndef DUSKMAR_ANALYSIS_DETECT_INDEL_LIKELIHOOD_TABLE_H
#define DUSKMAR_ANALYSIS_DETECT_INDEL_LIKELIHOOD_TABLE_H

#include <cstddef>
#include <vector>

namespace Duskmar {

// Natural-log likelihoods of an observed pair of bases (called base, then
// second-peak base or 'N') given the expected pair at a position, by
// quality bin. Dense: every bin and pair code has a cell, and a cell that
// was never filled reads 0.0. The scoring reads it once per alignment cell,
// so pairs are small integer codes (PairCode) rather than strings.
class LikelihoodTable {
public:
    static const int kBinCount = 12;  // bins 5, 10, ..., 60
    static const int kCodeCount = 36;  // two characters of A, C, G, T, N, B
    static const int kObservedCount = 17;
    // The observed pairs in the order of the built-in data.
    static const char* const kObservedCodes[kObservedCount];

    LikelihoodTable();

    // max(5, 5 * ceil(q / 5)).
    static int BinOfQuality(int quality);
    // 0..11 for a bin of the table, -1 for anything else.
    static int BinIndex(int bin);
    // A character other than A, C, G, T, N and B counts as 'N'.
    static int PairCode(char first, char second);
    static int PairCode(const char* pair) { return PairCode(pair[0], pair[1]); }

    // Stores values in the built-in order: bin outermost, then the given
    // expected pairs, then the 17 observed pairs; returns the values used.
    int Fill(const double* values, const char* const* expectedPairs, int expectedCount);

    double Get(int bin, const char* expected, const char* observed) const;
    void Set(int bin, const char* expected, const char* observed, double value);

    // The cells of one bin index and observed code, indexed by expected code.
    const double* Row(int binIndex, int observedCode) const
    {
        return &cells[static_cast<size_t>((binIndex * kCodeCount + observedCode) * kCodeCount)];
    }

private:
    std::vector<double> cells;
};

}  // namespace Duskmar

#endif  // DUSKMAR_ANALYSIS_DETECT_INDEL_LIKELIHOOD_TABLE_H
