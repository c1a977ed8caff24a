// Sequence::ScoreIndel: the per-read fit of a heterozygous indel.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "analysis/detect/indel_base_codes.h"
#include "analysis/detect/indel_detector.h"
#include "analysis/detect/indel_likelihood_table.h"
#include "analysis/detect/indel_record.h"
#include "analysis/detect/indel_second_peak.h"
#include "analysis/model/sequence.h"
#include "analysis/model/text_sequence.h"

namespace Duskmar {

namespace {

const double kImpossible = -1e20;

char PairBase(char c)
{
    return c == 'A' || c == 'C' || c == 'G' || c == 'T' ? c : 'N';
}

char ConsensusAt(const TextSequence& consensus, int x)
{
    if (x < 1 || x > consensus.unpaddedLength)
        return 'N';
    return PairBase(consensus.bases[static_cast<size_t>(x)]);
}

// The expected pair of a heterozygous position: the consensus base there
// and the one L places further on, equal ones leaving 'N', in byte order.
int HetPairCode(char c1, char c2)
{
    if (c1 == c2)
        c2 = 'N';
    if (c2 < c1)
        std::swap(c1, c2);
    return LikelihoodTable::PairCode(c1, c2);
}

int InsertedPairCode(char c)
{
    return c == 'N' ? LikelihoodTable::PairCode('N', 'N') : LikelihoodTable::PairCode(c, 'B');
}

// One base of the read that takes part in the fit.
struct ScoredBase {
    int readIndex;
    int consensusPosition;
    int binIndex;  // -1: a quality outside the table's bins
    int observed;
    int homExpected;
};

double Lookup(const LikelihoodTable& table, int binIndex, int observed, int expected)
{
    return binIndex < 0 ? 0.0 : table.Row(binIndex, observed)[expected];
}

double Median(std::vector<double>& values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) * 0.5;
}

// The alignment matrix of one candidate length, kept only inside the band:
// row i holds the columns First(i) .. First(i) + width - 1, which take in
// lo[i] - 1 .. hi[i]; every other cell is impossible.
class BandedMatrix {
public:
    BandedMatrix(const std::vector<int>& lo, const std::vector<int>& hi, int w)
        : first(lo.size()), width(w + 1)
    {
        first[0] = 0;
        for (size_t i = 1; i < lo.size(); ++i) {
            first[i] = std::max(0, lo[i] - 1);
            width = std::max(width, hi[i] - first[i] + 1);
        }
        cells.assign(lo.size() * static_cast<size_t>(width), kImpossible);
    }

    void Reset() { std::fill(cells.begin(), cells.end(), kImpossible); }

    int First(int i) const { return first[static_cast<size_t>(i)]; }
    int Width() const { return width; }
    double* Row(int i) { return &cells[static_cast<size_t>(i) * static_cast<size_t>(width)]; }

    double Get(int i, int j) const
    {
        const int c = j - first[static_cast<size_t>(i)];
        if (c < 0 || c >= width)
            return kImpossible;
        return cells[static_cast<size_t>(i) * static_cast<size_t>(width) + static_cast<size_t>(c)];
    }

    bool Holds(int i, int j) const
    {
        const int c = j - first[static_cast<size_t>(i)];
        return c >= 0 && c < width;
    }

    double& At(int i, int j) { return Row(i)[j - first[static_cast<size_t>(i)]]; }

private:
    std::vector<int> first;
    int width;
    std::vector<double> cells;
};

double ModelOne(double htRatio, double pIndelIR, double L0, double D, double H)
{
    const double A = std::fabs(htRatio - 0.728);
    const double B = pIndelIR - std::log(D);
    const double C = L0 / D;
    const double E = B / std::sqrt(D);
    const double F = pIndelIR / D;
    return -16.3769333384104 + 1.49767 + 2.95459812695633 * H - 5.24804242403114 * A +
        0.00775195601067079 * L0 - 5.78305635717803 * B - 0.114276770632939 * D +
        3.10340165578011 * C - 4.49345744924959 * E - 7.35305027706051 * F +
        0.000108611190394452 * D * D + 7.17410237957874e-05 * B * B -
        1.06303837479548e-05 * L0 * L0 - 1.16658712473827 * C * C - 8.117003438317 * E * E -
        0.00309606471812224 * L0 * H + 0.00261457582256316 * H * B + 0.97995661560246 * H * C -
        0.188458058403185 * H * E + 3.34314902364967 * H * F - 0.0161442155237181 * L0 * A -
        0.0104465312047725 * A * B - 0.0136518028720495 * A * D - 2.87071649772409e-05 * L0 * B +
        0.00714544901347996 * C * L0 + 0.0006637580721742 * L0 * E + 0.000470453790819956 * B * D -
        0.00245020913852042 * B * E + 8.13068613745065 * B * F - 0.0204871621984395 * E * D +
        6.10459145100207 * F * D;
}

double ModelTwo(double X, double U, double Q, double H)
{
    return -0.163198517519373 + 4.766585 + 0.012831533844691 * X - 0.329840658603281 * U +
        0.0063775361171149 * Q + 0.0693316097841828 * H + 0.0344332968577561 * X * X -
        0.0235927967934839 * U * U - 5.26943907844938e-05 * Q * Q - 0.0012616363345873 * H * H -
        0.361397046571159 * X * U + 0.0018438700950746 * X * Q + 0.00629749718640547 * X * H +
        0.00550284763746928 * U * Q - 0.00965023048147807 * U * H - 0.00124544101993887 * Q * H;
}

}  // namespace

void Sequence::ScoreIndel(int start, int end, const TextSequence& consensus, IndelRecord& record,
    IndelDetector& detector, int maxInsertion, int maxDeletion, int band, double gapProbability)
{
    InitBaseCodeTable();
    const int n = unpaddedLength;
    const int m = consensus.unpaddedLength;
    const int step = complemented ? -1 : 1;
    auto readIndexAt = [&](int x) {
        const int r = GetReadPosition(consensus.GetAlignedPosition(x));
        return complemented ? n + 1 - r : r;
    };
    auto consensusOf = [&](int i) { return consensus.GetUnpaddedPosition(GetAlignedPosition(i)); };
    auto qualityOf = [&](int i) {
        return i >= 0 && static_cast<size_t>(i) < quality.size()
            ? static_cast<int>(quality[static_cast<size_t>(i)])
            : 0;
    };
    auto secondOf = [&](int i) {
        return i >= 0 && static_cast<size_t>(i) < loadedSecondBase.size()
            ? loadedSecondBase[static_cast<size_t>(i)]
            : 'N';
    };

    // 1. The read range.
    const int anchor = complemented ? end : start;
    const int readStart = readIndexAt(complemented ? end : start);
    const int readEnd = readIndexAt(complemented ? start : end);
    int span = std::abs(readEnd - readStart);

    // 2.
    record.pIndel = kImpossible;
    record.pNonIndel = 0.0;
    record.pIndelIR = 0.0;
    record.downstreamLen = 0;
    record.indelLen = 0;

    // 3. Clip the span to the read and the consensus.
    if (!complemented) {
        if (span + readStart >= n)
            span = n - readStart - 2;
        if (m <= span + anchor)
            span = m - anchor - 2;
    } else {
        if (readStart < span)
            span = readStart - 2;
        if (anchor - span < 3)
            span = anchor - 2;
    }
    // 4.
    if (!(anchor > 0 && anchor < m && span > 0 && span <= n - 1 && readStart > 0 && readStart <= n))
        return;

    // 5. The scored bases and the consensus characters beside them.
    const bool wholeSpan = start >= maxInsertion && maxDeletion <= std::abs(m - end);
    std::vector<ScoredBase> scored;
    scored.reserve(static_cast<size_t>(span));
    std::vector<char> chars;
    chars.reserve(static_cast<size_t>(span + maxInsertion + maxDeletion));
    if (wholeSpan)
        for (int t = maxInsertion; t >= 1; --t)
            chars.push_back(ConsensusAt(consensus, anchor - step * t));
    for (int k = 0; k < span; ++k) {
        const int i = readStart + step * k;
        const int q = consensusOf(i);
        if (!wholeSpan && (k < maxInsertion || k >= span - maxDeletion)) {
            chars.push_back(ConsensusAt(consensus, q));
            continue;
        }
        const char call = base1[i];
        if (PairBase(call) == 'N')
            continue;
        const int bin = LikelihoodTable::BinIndex(LikelihoodTable::BinOfQuality(qualityOf(i)));
        scored.push_back({i, q, bin,
            LikelihoodTable::PairCode(call, PairBase(IndelSecondPeak::SecondBaseAt(*this, i))),
            LikelihoodTable::PairCode(ConsensusAt(consensus, q), 'N')});
        chars.push_back(ConsensusAt(consensus, q));
    }
    if (wholeSpan && !scored.empty())
        for (int t = 1; t <= maxDeletion; ++t)
            chars.push_back(ConsensusAt(consensus, scored.back().consensusPosition + step * t));
    const int count = static_cast<int>(scored.size());
    if (count < 5)
        return;
    auto charAt = [&](int index) {
        return index >= 0 && static_cast<size_t>(index) < chars.size()
            ? chars[static_cast<size_t>(index)]
            : 'N';
    };

    // 6. The homozygous fit.
    std::vector<double> cum(static_cast<size_t>(count));
    double total = 0.0;
    for (int j = 0; j < count; ++j) {
        const ScoredBase& s = scored[static_cast<size_t>(j)];
        total += Lookup(detector.homTable, s.binIndex, s.observed, s.homExpected);
        cum[static_cast<size_t>(j)] = total;
    }
    record.pNonIndel = total;

    // 7. The band.
    const double g = std::log(gapProbability);
    const int w = count < band ? count - 2 : band;
    std::vector<int> lo(static_cast<size_t>(count + 1)), hi(static_cast<size_t>(count + 1));
    for (int i = 1; i <= count; ++i) {
        lo[static_cast<size_t>(i)] = i < w ? 1 : i - (w - 1);
        hi[static_cast<size_t>(i)] = i < count - (w - 1) ? i + w - 1 : count;
    }
    BandedMatrix matrix(lo, hi, w);

    // Rows of the het table per scored base (its bin and observed pair).
    std::vector<const double*> hetRows(static_cast<size_t>(count), nullptr);
    for (int j = 0; j < count; ++j) {
        const ScoredBase& s = scored[static_cast<size_t>(j)];
        if (s.binIndex >= 0)
            hetRows[static_cast<size_t>(j)] = detector.hetTable.Row(s.binIndex, s.observed);
    }
    auto het = [&](int j, int expected) {
        const double* row = hetRows[static_cast<size_t>(j)];
        return row ? row[expected] : 0.0;
    };

    // 8. Every candidate length.
    std::vector<int> hetExpected(static_cast<size_t>(count));
    for (int L = -maxInsertion; L <= maxDeletion; ++L) {
        if (L == 0)
            continue;
        for (int j = 0; j < count; ++j)
            hetExpected[static_cast<size_t>(j)] =
                HetPairCode(charAt(maxInsertion + j), charAt(maxInsertion + j + L));

        matrix.Reset();
        matrix.At(0, 0) = 0.0;
        for (int j = 1; j <= w; ++j) {
            if (matrix.Holds(0, j))
                matrix.At(0, j) = matrix.Get(0, j - 1) + g;
            if (matrix.Holds(j, 0))
                matrix.At(j, 0) = matrix.Get(j - 1, 0) + g;
        }
        // Row i stands for scored base count - i, column j for the
        // expected pair of scored base count - j.
        const int width = matrix.Width();
        for (int i = 1; i <= count; ++i) {
            const double* hetRow = hetRows[static_cast<size_t>(count - i)];
            double* row = matrix.Row(i);
            const double* above = matrix.Row(i - 1);
            const int first = matrix.First(i);
            const int aboveFirst = matrix.First(i - 1);
            const int last = hi[static_cast<size_t>(i)];
            // The cell to the left is carried in a register: it is the one
            // dependence from cell to cell.
            double left = row[lo[static_cast<size_t>(i)] - 1 - first];
            for (int j = lo[static_cast<size_t>(i)]; j <= last; ++j) {
                const double e = hetRow ? hetRow[hetExpected[static_cast<size_t>(count - j)]] : 0.0;
                const int up = j - aboveFirst;
                const double fromAbove = up < width ? above[up] : kImpossible;
                const double vertical = std::max(fromAbove + g, above[up - 1] + e);
                left = std::max(left + g, vertical);
                row[j - first] = left;
            }
        }

        for (int b = 0; maxInsertion + 1 + b < count - 1; ++b) {
            const int r = count - 1 - maxInsertion - b;
            const int rowLo = lo[static_cast<size_t>(r)] - 1;
            int last = r - 1;
            if (L < 0)
                last = r + L >= rowLo ? r + L - 1 : hi[static_cast<size_t>(r)];
            const double* row = matrix.Row(r);
            const int first = matrix.First(r);
            double best = matrix.Get(r, rowLo);
            for (int c = rowLo + 1; c <= last && c - first < width; ++c)
                best = std::max(best, row[c - first]);
            double candidate;
            if (L > 0) {
                candidate = cum[static_cast<size_t>(maxInsertion + b)] + best;
            } else {
                candidate = cum[static_cast<size_t>(maxInsertion + b + L)] + best;
                for (int t = 1; t <= -L; ++t) {
                    const int j = maxInsertion + b + 1 - t;
                    candidate += het(j, InsertedPairCode(charAt(maxInsertion + j)));
                }
            }
            if (candidate > record.pIndel) {
                record.pIndel = candidate;
                record.indelLen = L;
                record.pIndelIR = best;
                record.nSites = count - 1;
                record.downstreamLen = r;
                record.indelPosn =
                    scored[static_cast<size_t>(maxInsertion + b + 1)].consensusPosition;
            }
        }
    }

    // 9.
    const double L0 = record.pIndel - record.pNonIndel;
    record.indelLen = std::abs(record.indelLen);
    if (!(L0 > 0 && record.downstreamLen > 10)) {
        record.llr = -7.0;
        return;
    }

    // 10. Trace features before and behind the breakpoint.
    const int D = record.downstreamLen;
    const OffsetArray<long>* channels[4] = {&heightA, &heightC, &heightG, &heightT};
    double upLog[4] = {0, 0, 0, 0}, downLog[4] = {0, 0, 0, 0};
    int upCount[4] = {0, 0, 0, 0}, downCount[4] = {0, 0, 0, 0};
    std::vector<double> upRatios, downRatios;
    // The walks stop at the read's ends (index n is not used going up).
    auto inRead = [&](int i) { return i >= 1 && (step > 0 ? i < n : i <= n); };
    auto ratioAt = [&](int i) {
        return (static_cast<double>(height2[i]) + 1e-7) / (static_cast<double>(height1[i]) + 1e-7);
    };
    double qualitySum = 0.0;
    for (int k = 0, i = readStart; k < count - D && inRead(i); ++k, i += step) {
        const int c = baseCodeTable[static_cast<unsigned char>(base1[i])];
        if (c >= 4)
            continue;
        upLog[c] += std::log(static_cast<double>((*channels[c])[i]) + 1.0);
        ++upCount[c];
        qualitySum += qualityOf(i);
        if (secondOf(i) != 'N')
            upRatios.push_back(ratioAt(i));
    }
    record.upstreamQ = qualitySum / (count - D + 1);
    for (int k = 0, i = readIndexAt(record.indelPosn); k < D && inRead(i); ++k, i += step) {
        const int c = baseCodeTable[static_cast<unsigned char>(base1[i])];
        if (c >= 4 || secondOf(i) == 'N')
            continue;
        downRatios.push_back(ratioAt(i));
        downLog[c] += std::log(static_cast<double>((*channels[c])[i]) + 1.0);
        ++downCount[c];
    }
    const int downTotal = downCount[0] + downCount[1] + downCount[2] + downCount[3];
    double drop = 0.0;
    for (int c = 0; c < 4 && downTotal > 0; ++c)
        if (downCount[c] > 0 && upCount[c] > 0)
            drop += static_cast<double>(downCount[c]) / downTotal *
                (upLog[c] / upCount[c] - downLog[c] / downCount[c]);
    record.htDrop = drop;
    record.htRatio = downRatios.empty() ? -1.0 : Median(downRatios);
    if (!std::isfinite(record.htRatio))
        record.htRatio = -1.0;
    record.upHtRatio = upRatios.empty() ? -1.0 : Median(upRatios);

    // 11.
    if (record.htRatio < 0) {
        record.llr = -7.0;
        return;
    }
    // 12. Model 1.
    record.llr = ModelOne(record.htRatio, record.pIndelIR, L0, D, record.htDrop);
    // 13. Model 2.
    record.nsallr = -7.0;
    if (std::isfinite(record.upHtRatio)) {
        const int behind = record.nSites - D;
        const double X = behind != 0 ? (record.pIndel - record.pIndelIR) / behind : 0.0;
        if (behind != 0 && std::isfinite(X))
            record.nsallr = ModelTwo(X, record.upHtRatio, record.upstreamQ, record.htDrop);
    }
    // 14.
    if (record.nsallr > 4.9)
        record.llr = -7.0;
}

}  // namespace Duskmar
