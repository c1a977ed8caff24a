// Sequence::ScoreIndel: the per-read fit of a heterozygous indel.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "analysis/detect/indel_base_codes.h"
#include "analysis/detect/indel_detector.h"
#include "analysis/detect/indel_likelihood_table.h"
#include "analysis/detect/indel_read_model.h"
#include "analysis/detect/indel_record.h"
#include "analysis/detect/indel_second_peak.h"
#include "analysis/model/sequence.h"
#include "analysis/model/text_sequence.h"
#include "lib/base_letters.h"

namespace Duskmar {

namespace {

const double kImpossible = -1e20;
// A fit needs this many scored bases, and more than kShortestHit behind
// its breakpoint to be a hit.
const int kFewestScoredBases = 5;
const int kShortestHit = 10;
// Added to both heights of a peak ratio, so that a missing peak divides.
const double kRatioFloor = 1e-7;

char ConsensusAt(const TextSequence& consensus, int x)
{
    if (x < 1 || x > consensus.unpaddedLength)
        return 'N';
    return BaseLetterOrN(consensus.bases[static_cast<size_t>(x)]);
}

// The expected pair of a heterozygous position: the consensus base there
// and the one L places further on, equal ones leaving 'N', in byte order.
int HetPairCode(char c1, char c2)
{
    // 'T' twice becomes 'T','N' and then, as 'N' sorts before 'T', the pair "NT"; 'G' and 'A'
    // become "AG". Without the ordering one mixture would have two codes.
    if (c1 == c2)
        c2 = 'N';
    if (c2 < c1)
        std::swap(c1, c2);
    return LikelihoodTable::PairCode(c1, c2);
}

// Room for the distinct expected pairs of two consensus characters (11 of
// them): the likelihoods of a scored base for all of them fit in two
// registers of eight doubles.
const int kExpectedPairSlots = 16;

// The expected pair of every two characters that the scored bases'
// consensus characters can be (A, C, G, T or N), by PairIndex, as a slot:
// slot[a][b] stands for the pair code pairCode[slot[a][b]].
struct HetPairTable {
    unsigned char slot[5][5];
    int pairCode[kExpectedPairSlots] = {};
    int slotCount = 0;

    HetPairTable()
    {
        const char bases[] = "ACGTN";
        for (int a = 0; a < 5; ++a)
            for (int b = 0; b < 5; ++b)
                slot[a][b] = static_cast<unsigned char>(SlotOf(HetPairCode(bases[a], bases[b])));
    }

    int SlotOf(int code)
    {
        for (int s = 0; s < slotCount; ++s)
            if (pairCode[s] == code)
                return s;
        pairCode[slotCount] = code;
        return slotCount++;
    }
};

const HetPairTable& ExpectedPairs()
{
    static const HetPairTable table;
    return table;
}

// The pair expected for a base inside an insertion. The second character 'B' keeps it apart from
// the pairs of HetPairCode, which here hold only A, C, G, T and N; 'A' gives 0 * 6 + 5 = 5.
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

// The candidate lengths are aligned side by side, one lane per length,
// kLanes lanes to a block. Every lane does exactly the additions and
// comparisons of a length aligned on its own, so the results are the same
// bits; the lanes only hide the one dependence from cell to cell.
const int kLanes = 8;
struct LaneBlock {
    double lane[kLanes];
};

LaneBlock Filled(double value)
{
    LaneBlock cells;
    for (double& cell : cells.lane)
        cell = value;
    return cells;
}

// The next cell of a row in every lane of a block: the best of a gap from
// the cell to its left, a gap from the one above and the diagonal step
// with the heterozygous likelihood of the lane's expected pair (by slot),
// in the order and with the ties of std::max.
LaneBlock Advance(const LaneBlock& left, const LaneBlock& up, const LaneBlock& diagonal,
    const double* het, const unsigned char* slots, double gap)
{
    LaneBlock cell;
    for (int t = 0; t < kLanes; ++t) {
        const double vertical = std::max(up.lane[t] + gap, diagonal.lane[t] + het[slots[t]]);
        cell.lane[t] = std::max(left.lane[t] + gap, vertical);
    }
    return cell;
}

LaneBlock Most(const LaneBlock& most, const LaneBlock& cell)
{
    LaneBlock next;
    for (int t = 0; t < kLanes; ++t)
        next.lane[t] = std::max(most.lane[t], cell.lane[t]);
    return next;
}

// Whether this processor holds a block of lanes in one register.
bool HasWideLanes()
{
#if defined(__x86_64__)
    static const bool wide = __builtin_cpu_supports("avx512f");
    return wide;
#else
    return false;
#endif
}

// A base for the expected-pair table: A, C, G, T, or kOtherPairIndex for
// anything else.
const int kOtherPairIndex = 4;

int PairIndex(char c)
{
    const int base = BaseIndex(c);
    return base == kNoBaseIndex ? kOtherPairIndex : base;
}

int QualityAt(const Sequence& read, int i)
{
    return i >= 0 && static_cast<size_t>(i) < read.quality.size()
        ? static_cast<int>(read.quality[static_cast<size_t>(i)])
        : 0;
}

char SecondBaseAt(const Sequence& read, int i)
{
    return i >= 0 && static_cast<size_t>(i) < read.loadedSecondBase.size()
        ? read.loadedSecondBase[static_cast<size_t>(i)]
        : 'N';
}

// The observed pair of a called base: the call and its second-peak base,
// where that peak is a real one (the noise peak under a clean call is not).
int ObservedPair(const Sequence& read, int i)
{
    return LikelihoodTable::PairCode(
        read.base1[i], BaseLetterOrN(IndelSecondPeak::SecondBaseAt(read, i)));
}

double PeakRatio(const Sequence& read, int i)
{
    return (static_cast<double>(read.height2[i]) + kRatioFloor) /
        (static_cast<double>(read.height1[i]) + kRatioFloor);
}

// The stretch of the read that one call scores: from readStart, span
// indices in the read direction, the consensus anchor beside readStart.
struct ReadRange {
    int anchor;
    int readStart;
    int span;
};

// The log peak heights, by base, of the bases on one side of the breakpoint.
struct ChannelSums {
    double log[4] = {0, 0, 0, 0};
    int count[4] = {0, 0, 0, 0};

    void Add(int c, long height)
    {
        log[c] += std::log(static_cast<double>(height) + 1.0);
        ++count[c];
    }
    int Total() const { return count[0] + count[1] + count[2] + count[3]; }
};

// The drop of the mean log height from before to behind the breakpoint,
// weighted by the bases behind it.
double HeightDrop(const ChannelSums& up, const ChannelSums& down)
{
    const int downTotal = down.Total();
    double drop = 0.0;
    for (int c = 0; c < 4 && downTotal > 0; ++c)
        if (down.count[c] > 0 && up.count[c] > 0)
            drop += static_cast<double>(down.count[c]) / downTotal *
                (up.log[c] / up.count[c] - down.log[c] / down.count[c]);
    return drop;
}

// One call of Sequence::ScoreIndel: the read, the consensus and the two
// tables, and what each step of the fit hands on to the next.
class IndelFit {
public:
    IndelFit(const Sequence& read, const TextSequence& consensus, const IndelDetector& detector,
        int maxInsertion, int maxDeletion)
        : read(read),
          consensus(consensus),
          detector(detector),
          maxInsertion(maxInsertion),
          maxDeletion(maxDeletion),
          n(read.unpaddedLength),
          m(consensus.unpaddedLength),
          step(read.complemented ? -1 : 1)
    {
    }

    ReadRange FindReadRange(int start, int end) const;
    bool IsUsable(const ReadRange& range) const;
    int CollectScoredBases(const ReadRange& range, int start, int end);
    void FitHomozygous(IndelRecord& record);
    void SetBand(int band);
    void FitEveryLength(double gap, IndelRecord& record);
    void MeasureTrace(const ReadRange& range, IndelRecord& record) const;

private:
    int ReadIndexAt(int x) const
    {
        const int r = read.GetReadPosition(consensus.GetAlignedPosition(x));
        return read.complemented ? n + 1 - r : r;
    }
    int ConsensusOf(int i) const
    {
        return consensus.GetUnpaddedPosition(read.GetAlignedPosition(i));
    }
    char CharAt(int index) const
    {
        return index >= 0 && static_cast<size_t>(index) < chars.size()
            ? chars[static_cast<size_t>(index)]
            : 'N';
    }
    double Het(int j, int expected) const
    {
        const double* row = hetRows[static_cast<size_t>(j)];
        return row ? row[expected] : 0.0;
    }
    int Count() const { return static_cast<int>(scored.size()); }
    void SetExpectedPairs();
    void SlotLikelihoods(int c, double* het) const;
    void AlignRow(int i, double gap);
    void AlignColumns(
        int first, int kept, int last, const double* het, const unsigned char* slots, double gap);
#if defined(__x86_64__)
    void AlignColumnsWide(
        int first, int kept, int last, const double* het, const unsigned char* slots, double gap);
    template <int Chunk>
    void AlignChunkWide(int q, int first, int kept, int last, __m512d lowHet, __m512d highHet,
        const unsigned char* slots, __m512d gaps);
#endif
    int KeptColumn(int r) const;
    void TakeBreakpoints(int r);
    // The lane blocks of column j in a row of cells.
    LaneBlock* Cells(std::vector<LaneBlock>& cells, int j) const
    {
        return &cells[static_cast<size_t>((j & (ring - 1)) * blocks)];
    }
    bool InRead(int i) const
    {
        return i >= 1 && (step > 0 ? i < n : i <= n);
    }

    const Sequence& read;
    const TextSequence& consensus;
    const IndelDetector& detector;
    const int maxInsertion;
    const int maxDeletion;
    const int n;
    const int m;
    const int step;

    std::vector<ScoredBase> scored;
    // The consensus characters beside the scored bases: chars[maxInsertion
    // + j] belongs to scored base j.
    std::vector<char> chars;
    std::vector<double> cum;  // running sum of the homozygous fit
    int w = 0;
    std::vector<int> lo, hi;
    std::vector<const double*> hetRows;  // by scored base: its bin and observed pair

    // The candidate lengths, insertions (negative) first, by lane; the
    // lanes of the last block beyond them are padding.
    std::vector<int> lengths;
    int blocks = 0;
    int laneCount = 0;
    // The expected pair of scored base c for the length of lane k, as a
    // slot of the expected-pair table: expected[c * laneCount + k].
    std::vector<unsigned char> expected;
    // What an insertion pays for scored base j as an inserted base.
    std::vector<double> inserted;
    // The alignment keeps two rows (the one above and the one being
    // filled) and the running maximum of the row being filled, each in a
    // ring of columns: the blocks of column j are at blocks * (j % ring).
    int ring = 0;
    std::vector<LaneBlock> above, row, rowBest;
    std::vector<double> edge;  // the cells of row 0 and column 0
    // The best breakpoint of each lane so far: its total, the row's
    // maximum it took and its row.
    std::vector<double> laneTotal, laneRowBest;
    std::vector<int> laneRow;
};

// The read range: the read indices at both ends of the consensus range,
// in the read direction, with the span clipped to the read and the
// consensus.
ReadRange IndelFit::FindReadRange(int start, int end) const
{
    ReadRange range;
    range.anchor = read.complemented ? end : start;
    range.readStart = ReadIndexAt(read.complemented ? end : start);
    const int readEnd = ReadIndexAt(read.complemented ? start : end);
    int span = std::abs(readEnd - range.readStart);
    if (!read.complemented) {
        if (span + range.readStart >= n)
            span = n - range.readStart - 2;
        if (m <= span + range.anchor)
            span = m - range.anchor - 2;
    } else {
        if (range.readStart < span)
            span = range.readStart - 2;
        if (range.anchor - span < 3)
            span = range.anchor - 2;
    }
    range.span = span;
    return range;
}

bool IndelFit::IsUsable(const ReadRange& range) const
{
    return range.anchor > 0 && range.anchor < m && range.span > 0 && range.span <= n - 1 &&
        range.readStart > 0 && range.readStart <= n;
}

// The scored bases, every call of the range that is a base, and the
// consensus characters beside them; returns their number. Where the range
// leaves room for the longest insertion before it and the longest deletion
// behind it, the characters there come from the consensus around the range;
// otherwise the range's own first and last steps give them and score no base.
int IndelFit::CollectScoredBases(const ReadRange& range, int start, int end)
{
    const bool wholeSpan = start >= maxInsertion && maxDeletion <= std::abs(m - end);
    scored.reserve(static_cast<size_t>(range.span));
    chars.reserve(static_cast<size_t>(range.span + maxInsertion + maxDeletion));
    if (wholeSpan)
        for (int t = maxInsertion; t >= 1; --t)
            chars.push_back(ConsensusAt(consensus, range.anchor - step * t));
    for (int k = 0; k < range.span; ++k) {
        const int i = range.readStart + step * k;
        const int q = ConsensusOf(i);
        if (!wholeSpan && (k < maxInsertion || k >= range.span - maxDeletion)) {
            chars.push_back(ConsensusAt(consensus, q));
            continue;
        }
        if (BaseLetterOrN(read.base1[i]) == 'N')
            continue;
        const int bin =
            LikelihoodTable::BinIndex(LikelihoodTable::BinOfQuality(QualityAt(read, i)));
        scored.push_back({i, q, bin, ObservedPair(read, i),
            LikelihoodTable::PairCode(ConsensusAt(consensus, q), 'N')});
        chars.push_back(ConsensusAt(consensus, q));
    }
    if (wholeSpan && !scored.empty())
        for (int t = 1; t <= maxDeletion; ++t)
            chars.push_back(ConsensusAt(consensus, scored.back().consensusPosition + step * t));
    return Count();
}

// The homozygous fit: every scored base against the consensus base alone.
void IndelFit::FitHomozygous(IndelRecord& record)
{
    const int count = Count();
    cum.assign(static_cast<size_t>(count), 0.0);
    double total = 0.0;
    for (int j = 0; j < count; ++j) {
        const ScoredBase& s = scored[static_cast<size_t>(j)];
        total += Lookup(detector.homTable, s.binIndex, s.observed, s.homExpected);
        cum[static_cast<size_t>(j)] = total;
    }
    record.pNonIndel = total;
}

// The band of the alignment: row i takes the columns lo[i] .. hi[i].
void IndelFit::SetBand(int band)
{
    const int count = Count();
    w = count < band ? count - 2 : band;
    lo.assign(static_cast<size_t>(count + 1), 0);
    hi.assign(static_cast<size_t>(count + 1), 0);
    for (int i = 1; i <= count; ++i) {
        lo[static_cast<size_t>(i)] = i < w ? 1 : i - (w - 1);
        hi[static_cast<size_t>(i)] = i < count - (w - 1) ? i + w - 1 : count;
    }
}

// Every candidate length, insertions (negative) first, deletions behind
// them: the first best total wins. The alignment of the read against the
// two alleles of one length runs from the far end of the range backwards:
// row i stands for scored base count - i, column j for the expected pair of
// scored base count - j. All lengths are aligned together, one lane each,
// a row at a time; only the rows that end a breakpoint are filled.
void IndelFit::FitEveryLength(double gap, IndelRecord& record)
{
    const int count = Count();
    hetRows.assign(static_cast<size_t>(count), nullptr);
    for (int j = 0; j < count; ++j) {
        const ScoredBase& s = scored[static_cast<size_t>(j)];
        if (s.binIndex >= 0)
            hetRows[static_cast<size_t>(j)] = detector.hetTable.Row(s.binIndex, s.observed);
    }
    for (int L = -maxInsertion; L <= maxDeletion; ++L)
        if (L != 0)
            lengths.push_back(L);
    const int lastRow = count - 1 - maxInsertion;
    if (lengths.empty() || lastRow < 2)
        return;
    blocks = (static_cast<int>(lengths.size()) + kLanes - 1) / kLanes;
    laneCount = blocks * kLanes;
    SetExpectedPairs();
    inserted.assign(static_cast<size_t>(count), 0.0);
    for (int j = 0; j < count; ++j)
        inserted[static_cast<size_t>(j)] = Het(j, InsertedPairCode(CharAt(maxInsertion + j)));

    // A row writes its columns lo - 1 .. hi + 1, at most 2w + 1 of them.
    ring = 1;
    while (ring < 2 * w + 4)
        ring *= 2;
    const size_t cells = static_cast<size_t>(blocks) * static_cast<size_t>(ring);
    above.assign(cells, LaneBlock{});
    row.assign(cells, LaneBlock{});
    rowBest.assign(cells, LaneBlock{});
    edge.assign(static_cast<size_t>(w + 1), 0.0);
    for (int j = 1; j <= w; ++j)
        edge[static_cast<size_t>(j)] = edge[static_cast<size_t>(j - 1)] + gap;
    for (int j = 0; j <= w + 1; ++j) {
        LaneBlock* cells = Cells(above, j);
        for (int q = 0; q < blocks; ++q)
            cells[q] = Filled(j <= w ? edge[static_cast<size_t>(j)] : kImpossible);
    }

    const size_t lanes = lengths.size();
    laneTotal.assign(lanes, -HUGE_VAL);
    laneRowBest.assign(lanes, 0.0);
    laneRow.assign(lanes, -1);
    for (int i = 1; i <= lastRow; ++i) {
        AlignRow(i, gap);
        if (i >= 2)
            TakeBreakpoints(i);
        std::swap(above, row);
    }
    for (size_t k = 0; k < lanes; ++k) {
        if (!(laneTotal[k] > record.pIndel))
            continue;
        const int b = count - 1 - maxInsertion - laneRow[k];
        record.pIndel = laneTotal[k];
        record.indelLen = lengths[k];
        record.pIndelIR = laneRowBest[k];
        record.nSites = count - 1;
        record.downstreamLen = laneRow[k];
        record.indelPosn = scored[static_cast<size_t>(maxInsertion + b + 1)].consensusPosition;
    }
}

// The expected pair of every scored base for every length: its consensus
// character and the one the length further on.
void IndelFit::SetExpectedPairs()
{
    const HetPairTable& table = ExpectedPairs();
    const int count = Count();
    std::vector<unsigned char> bases(static_cast<size_t>(count + maxInsertion + maxDeletion));
    for (size_t x = 0; x < bases.size(); ++x)
        bases[x] = static_cast<unsigned char>(PairIndex(CharAt(static_cast<int>(x))));
    expected.assign(static_cast<size_t>(count) * static_cast<size_t>(laneCount), 0);
    for (int c = 0; c < count; ++c) {
        const unsigned char* here = table.slot[bases[static_cast<size_t>(maxInsertion + c)]];
        unsigned char* slots = &expected[static_cast<size_t>(c) * static_cast<size_t>(laneCount)];
        for (size_t k = 0; k < lengths.size(); ++k)
            slots[k] = here[bases[static_cast<size_t>(maxInsertion + c + lengths[k])]];
    }
}

// The last column of row r whose running maximum a breakpoint reads: the
// one before the diagonal, unless an insertion longer than the band's
// reach there takes the whole row.
int IndelFit::KeptColumn(int r) const
{
    const int rowLo = lo[static_cast<size_t>(r)] - 1;
    return maxInsertion > 0 && r - maxInsertion < rowLo ? hi[static_cast<size_t>(r)] : r - 1;
}

// The heterozygous likelihoods of scored base c by expected-pair slot;
// a base outside the table's bins has none.
void IndelFit::SlotLikelihoods(int c, double* het) const
{
    const HetPairTable& table = ExpectedPairs();
    const double* likelihoods = hetRows[static_cast<size_t>(c)];
    for (int s = 0; s < kExpectedPairSlots; ++s)
        het[s] = likelihoods && s < table.slotCount ? likelihoods[table.pairCode[s]] : 0.0;
}

// Row i of every length, a column at a time: the lanes of a column do
// not depend on each other. Cells outside the band are impossible; the
// running maximum of the row is kept as far as the breakpoints read it.
void IndelFit::AlignRow(int i, double gap)
{
    const int count = Count();
    const int first = lo[static_cast<size_t>(i)];
    const int last = hi[static_cast<size_t>(i)];
    const int kept = std::min(KeptColumn(i), last);
    double het[kExpectedPairSlots];
    SlotLikelihoods(count - i, het);
    const LaneBlock start = Filled(i <= w ? edge[static_cast<size_t>(i)] : kImpossible);
    LaneBlock* cells = Cells(row, first - 1);
    LaneBlock* most = Cells(rowBest, first - 1);
    for (int q = 0; q < blocks; ++q)
        cells[q] = most[q] = start;
    const unsigned char* slots =
        &expected[static_cast<size_t>(count - first) * static_cast<size_t>(laneCount)];
#if defined(__x86_64__)
    if (HasWideLanes())
        AlignColumnsWide(first, kept, last, het, slots, gap);
    else
#endif
        AlignColumns(first, kept, last, het, slots, gap);
    cells = Cells(row, last + 1);
    for (int q = 0; q < blocks; ++q)
        cells[q] = Filled(kImpossible);
}

// The columns first .. last of a row, its running maximum up to kept.
void IndelFit::AlignColumns(
    int first, int kept, int last, const double* het, const unsigned char* slots, double gap)
{
    int j = first;
    for (; j <= kept; ++j, slots -= laneCount) {
        const LaneBlock* up = Cells(above, j);
        const LaneBlock* diagonal = Cells(above, j - 1);
        const LaneBlock* left = Cells(row, j - 1);
        const LaneBlock* leftMost = Cells(rowBest, j - 1);
        LaneBlock* cells = Cells(row, j);
        LaneBlock* most = Cells(rowBest, j);
        for (int q = 0; q < blocks; ++q) {
            cells[q] = Advance(left[q], up[q], diagonal[q], het, slots + q * kLanes, gap);
            most[q] = Most(leftMost[q], cells[q]);
        }
    }
    for (; j <= last; ++j, slots -= laneCount) {
        const LaneBlock* up = Cells(above, j);
        const LaneBlock* diagonal = Cells(above, j - 1);
        const LaneBlock* left = Cells(row, j - 1);
        LaneBlock* cells = Cells(row, j);
        for (int q = 0; q < blocks; ++q)
            cells[q] = Advance(left[q], up[q], diagonal[q], het, slots + q * kLanes, gap);
    }
}

#if defined(__x86_64__)
// AlignColumns with a block of lanes in one register: the likelihoods of
// the row's base for all sixteen slots sit in two registers, from which
// one permutation picks every lane's own. VMAXPD returns its second operand
// unless the first is greater, so std::max(a, b) is WideMax(b, a): the same
// result for ties and NaNs. (The masked forms with every lane set name
// their fallback, which the plain ones leave undefined.)
const __mmask8 kEveryLane = 0xFF;
const int kWideChunk = 4;

__attribute__((target("avx512f"))) inline __m512d WideMax(__m512d a, __m512d b)
{
    return _mm512_mask_max_pd(a, kEveryLane, a, b);
}

__attribute__((target("avx512f"))) inline __m512d WideAdvance(__m512d left, const double* up,
    const double* diagonal, __m512d lowHet, __m512d highHet, const unsigned char* slots,
    __m512d gaps)
{
    const __m512i index = _mm512_mask_cvtepu8_epi64(_mm512_setzero_si512(), kEveryLane,
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(slots)));
    const __m512d het = _mm512_permutex2var_pd(lowHet, index, highHet);
    const __m512d vertical = WideMax(
        _mm512_add_pd(_mm512_loadu_pd(diagonal), het), _mm512_add_pd(_mm512_loadu_pd(up), gaps));
    return WideMax(vertical, _mm512_add_pd(left, gaps));
}

// Chunk blocks of a row from block q on, side by side: the cell to the
// left and the running maximum stay in registers from column to column.
// The rows are reached through locals, since the stores of whole registers
// may alias anything the fit holds.
template <int Chunk>
__attribute__((target("avx512f"))) void IndelFit::AlignChunkWide(int q, int first, int kept,
    int last, __m512d lowHet, __m512d highHet, const unsigned char* slots, __m512d gaps)
{
    const int mask = ring - 1;
    const int stride = blocks;
    const ptrdiff_t slotsPerColumn = laneCount;
    const LaneBlock* const aboveCells = above.data() + q;
    LaneBlock* const rowCells = row.data() + q;
    LaneBlock* const bestCells = rowBest.data() + q;
    auto column = [mask, stride](int j) { return static_cast<ptrdiff_t>((j & mask) * stride); };
    __m512d left[Chunk], most[Chunk];
    for (int t = 0; t < Chunk; ++t) {
        left[t] = _mm512_loadu_pd(rowCells[column(first - 1) + t].lane);
        most[t] = _mm512_loadu_pd(bestCells[column(first - 1) + t].lane);
    }
    slots += q * kLanes;
    int j = first;
    for (; j <= kept; ++j, slots -= slotsPerColumn) {
        const LaneBlock* up = aboveCells + column(j);
        const LaneBlock* diagonal = aboveCells + column(j - 1);
        LaneBlock* cells = rowCells + column(j);
        LaneBlock* mostCells = bestCells + column(j);
        for (int t = 0; t < Chunk; ++t) {
            left[t] = WideAdvance(
                left[t], up[t].lane, diagonal[t].lane, lowHet, highHet, slots + t * kLanes, gaps);
            most[t] = WideMax(left[t], most[t]);
            _mm512_storeu_pd(cells[t].lane, left[t]);
            _mm512_storeu_pd(mostCells[t].lane, most[t]);
        }
    }
    for (; j <= last; ++j, slots -= slotsPerColumn) {
        const LaneBlock* up = aboveCells + column(j);
        const LaneBlock* diagonal = aboveCells + column(j - 1);
        LaneBlock* cells = rowCells + column(j);
        for (int t = 0; t < Chunk; ++t) {
            left[t] = WideAdvance(
                left[t], up[t].lane, diagonal[t].lane, lowHet, highHet, slots + t * kLanes, gaps);
            _mm512_storeu_pd(cells[t].lane, left[t]);
        }
    }
}

// The blocks of a row four at a time, as many as there are registers for
// (the last chunk takes the rest).
__attribute__((target("avx512f"))) void IndelFit::AlignColumnsWide(
    int first, int kept, int last, const double* het, const unsigned char* slots, double gap)
{
    const __m512d lowHet = _mm512_loadu_pd(het);
    const __m512d highHet = _mm512_loadu_pd(het + kLanes);
    const __m512d gaps = _mm512_set1_pd(gap);
    for (int q = 0; q < blocks; q += kWideChunk) {
        switch (std::min(kWideChunk, blocks - q)) {
        case 1: AlignChunkWide<1>(q, first, kept, last, lowHet, highHet, slots, gaps); break;
        case 2: AlignChunkWide<2>(q, first, kept, last, lowHet, highHet, slots, gaps); break;
        case 3: AlignChunkWide<3>(q, first, kept, last, lowHet, highHet, slots, gaps); break;
        default: AlignChunkWide<4>(q, first, kept, last, lowHet, highHet, slots, gaps); break;
        }
    }
}
#endif

// The breakpoint that row r ends, for every length: the homozygous fit
// before it and the best heterozygous alignment behind it, the row's
// maximum up to the diagonal (an insertion: up to its inserted bases, or
// the whole row); an insertion also pays for its inserted bases. Rows are
// filled from the far end, so a later row is an earlier breakpoint, and
// an equal total replaces the one kept.
void IndelFit::TakeBreakpoints(int r)
{
    const int count = Count();
    const int b = count - 1 - maxInsertion - r;
    const int rowLo = lo[static_cast<size_t>(r)] - 1;
    for (size_t k = 0; k < lengths.size(); ++k) {
        const int L = lengths[k];
        int last = r - 1;
        if (L < 0)
            last = r + L >= rowLo ? r + L - 1 : hi[static_cast<size_t>(r)];
        const int q = static_cast<int>(k) / kLanes;
        const double best = Cells(rowBest, std::max(last, rowLo))[q].lane[k % kLanes];
        double candidate;
        if (L > 0) {
            candidate = cum[static_cast<size_t>(maxInsertion + b)] + best;
        } else {
            candidate = cum[static_cast<size_t>(maxInsertion + b + L)] + best;
            for (int t = 1; t <= -L; ++t)
                candidate += inserted[static_cast<size_t>(maxInsertion + b + 1 - t)];
        }
        if (candidate >= laneTotal[k]) {
            laneTotal[k] = candidate;
            laneRowBest[k] = best;
            laneRow[k] = r;
        }
    }
}

// The trace before and behind the breakpoint: heights, qualities and
// second-peak ratios. The walks stop at the read's ends (index n is not
// used going up).
void IndelFit::MeasureTrace(const ReadRange& range, IndelRecord& record) const
{
    const int count = Count();
    const int D = record.downstreamLen;
    const OffsetArray<int>* channels[4] = {
        &read.heightA, &read.heightC, &read.heightG, &read.heightT};
    ChannelSums up, down;
    std::vector<double> upRatios, downRatios;
    double qualitySum = 0.0;
    for (int k = 0, i = range.readStart; k < count - D && InRead(i); ++k, i += step) {
        const int c = baseCodeTable[static_cast<unsigned char>(read.base1[i])];
        if (c >= 4)
            continue;
        up.Add(c, (*channels[c])[i]);
        qualitySum += QualityAt(read, i);
        if (SecondBaseAt(read, i) != 'N')
            upRatios.push_back(PeakRatio(read, i));
    }
    record.upstreamQ = qualitySum / (count - D + 1);
    for (int k = 0, i = ReadIndexAt(record.indelPosn); k < D && InRead(i); ++k, i += step) {
        const int c = baseCodeTable[static_cast<unsigned char>(read.base1[i])];
        if (c >= 4 || SecondBaseAt(read, i) == 'N')
            continue;
        downRatios.push_back(PeakRatio(read, i));
        down.Add(c, (*channels[c])[i]);
    }
    record.htDrop = HeightDrop(up, down);
    record.htRatio = downRatios.empty() ? -1.0 : Median(downRatios);
    if (!std::isfinite(record.htRatio))
        record.htRatio = -1.0;
    record.upHtRatio = upRatios.empty() ? -1.0 : Median(upRatios);
}

// The fields a fit fills, back to their values before any fit.
void ResetFit(IndelRecord& record)
{
    record.pIndel = kImpossible;
    record.pNonIndel = 0.0;
    record.pIndelIR = 0.0;
    record.downstreamLen = 0;
    record.indelLen = 0;
}

// Both models on a fit with a second peak behind its breakpoint: the first
// gives llr, the second may veto it as a noisy trace.
void ApplyModels(double gain, IndelRecord& record)
{
    const double D = record.downstreamLen;
    record.llr =
        IndelReadModel::CarrierLogOdds({record.htRatio, record.pIndelIR, gain, D, record.htDrop});
    record.nsallr = IndelRecord::kRejected;
    if (std::isfinite(record.upHtRatio)) {
        const int behind = record.nSites - record.downstreamLen;
        const double X = behind != 0 ? (record.pIndel - record.pIndelIR) / behind : 0.0;
        if (behind != 0 && std::isfinite(X))
            record.nsallr = IndelReadModel::NoiseLogOdds(
                {X, record.upHtRatio, record.upstreamQ, record.htDrop});
    }
    if (IndelReadModel::VetoesCarrier(record.nsallr))
        record.llr = IndelRecord::kRejected;
}

}  // namespace

void Sequence::ScoreIndel(int start, int end, const TextSequence& consensus, IndelRecord& record,
    IndelDetector& detector, int maxInsertion, int maxDeletion, int band, double gapProbability)
{
    InitBaseCodeTable();
    IndelFit fit(*this, consensus, detector, maxInsertion, maxDeletion);
    const ReadRange range = fit.FindReadRange(start, end);
    ResetFit(record);
    if (!fit.IsUsable(range))
        return;
    if (fit.CollectScoredBases(range, start, end) < kFewestScoredBases)
        return;
    fit.FitHomozygous(record);
    fit.SetBand(band);
    fit.FitEveryLength(std::log(gapProbability), record);

    // Only a fit better than the homozygous one, with enough bases behind
    // its breakpoint, is a hit.
    const double gain = record.pIndel - record.pNonIndel;
    record.indelLen = std::abs(record.indelLen);
    if (!(gain > 0 && record.downstreamLen > kShortestHit)) {
        record.llr = IndelRecord::kRejected;
        return;
    }
    fit.MeasureTrace(range, record);
    // Without a second peak behind the breakpoint there is no second allele.
    if (record.htRatio < 0) {
        record.llr = IndelRecord::kRejected;
        return;
    }
    ApplyModels(gain, record);
}

}  // namespace Duskmar
