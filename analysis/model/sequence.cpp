/*
 * Holds one read of a contig with its base calls, trace values and quality clip, and answers
 * position and per-site questions about it. Arrays indexed by base run from 1 to the unpadded
 * length in contig orientation, while the PHD vectors and peak positions keep the read's own
 * orientation; alignMap and the complemented flag convert between the two. Loading runs from Setup
 * through the padded sequence and the allocation to the base calls and then the poly rows, because
 * later steps read what earlier ones stored. The quality window then settles the clip and feeds
 * the contig's base counts. The Discard methods free arrays in stages.
 */
#include "analysis/model/sequence.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "analysis/model/contig.h"
#include "analysis/model/options.h"
#include "analysis/model/text_sequence.h"
#include "lib/base_letters.h"
#include "lib/char_class.h"
#include "lib/output_route.h"

namespace Duskmar {

namespace {

// Stands after the last peak, so the last base also has a right-hand neighbour to compare with.
const int kPeakSentinel = 0x7fffffff;

// PHD qualities above this are capped; from kQualityInvalid on they mean
// no quality at all.
const int kQualityCap = 59;
const int kQualityInvalid = 91;

// 60 to 90 all become 59, and 91 or more becomes 0.
int CappedQuality(int q)
{
    if (q >= kQualityInvalid)
        return 0;
    return q > kQualityCap ? kQualityCap : q;
}

// Reads an array that may have been released: an index it does not cover gives T() instead of an
// access out of range.
template <typename T>
T ValueAt(const OffsetArray<T>& array, int k)
{
    return array.Covers(k) ? array[k] : T();
}

// Frees a vector's storage, not only its contents.
template <typename T>
void Release(std::vector<T>& v)
{
    // The temporary takes over the buffer and frees it; clear() would keep the capacity.
    std::vector<T>().swap(v);
}

}  // namespace

// The clip starts out empty, as 1..0, and the read counts as valid until a clip step rejects it.
Sequence::Sequence(const Options* options)
    : options(options),
      runContext(nullptr),
      nameIndex(0),
      acePosition(0),
      unpaddedLength(0),
      paddedLength(0),
      base1(0, 0),
      base2(0, 0),
      heightA(0, 0),
      heightC(0, 0),
      heightG(0, 0),
      heightT(0, 0),
      height1(0, 0),
      height2(0, 0),
      resMajor1(0, 0),
      resMinor1(0, 0),
      resMajor2(0, 0),
      resMinor2(0, 0),
      average1(0, 0),
      average2(0, 0),
      score(0, 0),
      areaRatio(0, 0),
      state(0, 0),
      genotype(0, 0),
      alignStart(0),
      spanStart(0),
      spanEnd(0),
      qualityStart(1),
      qualityEnd(0),
      meanQuality(0),
      complemented(false),
      valid(true),
      indelFlag(false),
      deferAnalysisArrays(false),
      contig(nullptr),
      strandMeans{nullptr, nullptr}
{
}

Sequence::~Sequence() = default;

// --- Construction and loading ---

void Sequence::Setup(const String& name, int alignStart, bool complemented, RunContext* runContext)
{
    // Must run before the base calls are stored, since SetBaseCall places qualities according to
    // complemented.
    this->name = name.AsStdString();
    this->alignStart = alignStart;
    this->complemented = complemented;
    this->runContext = runContext;
}

void Sequence::SetPaddedSequence(const String& padded)
{
    // Null data counts as an empty read.
    const int length = padded.data ? padded.length : 0;
    std::vector<int> map(static_cast<size_t>(length));
    // A base maps to its 1-based index, a pad to minus the index of the base before it: "*AC*G"
    // gives 0, 1, 2, -2, 3. A pad before the first base is therefore 0, and a value above 0 is the
    // test for a base.
    int count = 0;
    for (int i = 0; i < length; ++i)
        map[i] = padded.data[i] == '*' ? -count : ++count;
    base1.Resize(1, count);
    for (int i = 0; i < length; ++i) {
        if (map[i] <= 0)
            continue;
        const char c = UpperCase(padded.data[i]);
        // Any letter without a base index is stored as 'N', so base1 holds only the four bases and
        // 'N'.
        base1[map[i]] = BaseIndex(c) >= 0 ? c : 'N';
    }
    alignMap.swap(map);
    paddedLength = length;
    unpaddedLength = count;
    qualityStart = 0;
    qualityEnd = count - 1;
}

void Sequence::SetQualityRegion(int first, int last)
{
    const int n = unpaddedLength;
    // Both bounds are 1-based padded positions. A bound on a pad widens the region to the base
    // outside it: with the map 0, 1, 2, -2, 3, first = 4 gives base 2 and last = 4 gives base 3.
    // The min keeps a pad behind the last base from yielding n + 1.
    if (first >= 1 && first <= paddedLength && last >= 1 && last <= paddedLength) {
        const int a = alignMap[first - 1];
        qualityStart = a > 0 ? a : (a < 0 ? -a : 1);
        const int b = alignMap[last - 1];
        qualityEnd = std::min(b > 0 ? b : 1 - b, n);
    } else if (first < 0 && last < 0) {
        qualityStart = 1;
        qualityEnd = n - 1;
    } else {
        // Bounds that are neither both inside the read nor both negative leave no region, and the
        // later quality window rejects the read.
        qualityEnd = 0;
        valid = false;
    }
}

void Sequence::AllocateTraceData()
{
    const int n = unpaddedLength;
    base2.Resize(1, n);
    for (OffsetArray<int>* heights : {&heightA, &heightC, &heightG, &heightT})
        heights->Resize(1, n);
    areaRatio.Resize(1, n);
    // Deferred arrays are released rather than left at an old size, because Covers() on height1
    // and height2 later decides whether the heights still have to be derived.
    if (deferAnalysisArrays) {
        height1.Release();
        height2.Release();
        for (OffsetArray<float>* values :
            {&resMajor1, &resMinor1, &resMajor2, &resMinor2, &average1, &average2, &score})
            values->Release();
        state.Release();
        genotype.Release();
    } else {
        height1.Resize(1, n);
        height2.Resize(1, n);
        AllocateAnalysisArrays();
    }
    // A PHD file with fewer rows than the read leaves the rest of these
    // defined: no peak, no quality, no call.
    const size_t entries = static_cast<size_t>(n) + 2;
    // Two entries more than bases: index 0 and index n + 1 serve as neighbours of the first and
    // last base in the peak test of SetPolyData.
    peakPositions.assign(entries, 0);
    peakPositions[n + 1] = kPeakSentinel;
    phdBases.assign(entries, 'N');
    phdQualities.assign(entries, 0);
    quality.assign(entries, 0);
    loadedSecondBase.assign(entries, 'N');
}

// Completes a read whose analysis arrays were deferred. The called and second heights are not
// included; DeriveCalledAndSecondHeights supplies those.
void Sequence::AllocateAnalysisArrays()
{
    const int n = unpaddedLength;
    for (OffsetArray<float>* values :
        {&resMajor1, &resMinor1, &resMajor2, &resMinor2, &average1, &average2, &score})
        values->Resize(1, n);
    state.Resize(1, n);
    genotype.Resize(1, n);
}

void Sequence::SetBaseCall(int i, const PhdCall& call)
{
    const int n = unpaddedLength;
    // Rows outside the read are ignored, and so are all rows until AllocateTraceData has sized the
    // vectors for the current length.
    if (i < 1 || i > n || static_cast<size_t>(n) + 2 > peakPositions.size())
        return;
    phdBases[i] = call.base;
    peakPositions[i] = call.peakPosition;
    phdQualities[i] = static_cast<char>(call.quality);
    // Only this copy is turned to contig orientation and capped. In a complemented read of 500
    // bases, row 1 lands in quality[500], while its peak stays at index 1.
    quality[complemented ? n + 1 - i : i] = static_cast<char>(CappedQuality(call.quality));
}

// Takes k in contig orientation. The peaks of the read must already be loaded, as the second-base
// test below compares against them.
void Sequence::SetPolyData(int k, const PolyRecord& record)
{
    const int n = unpaddedLength;
    if (k < 1 || k > n || !heightA.Covers(k) || static_cast<size_t>(n) + 2 > peakPositions.size())
        return;
    heightA[k] = record.heightA;
    heightC[k] = record.heightC;
    heightG[k] = record.heightG;
    heightT[k] = record.heightT;

    // A second peak whose mirror image of the called peak falls on or
    // beyond a neighbouring called peak is no second base.
    char second = record.secondBase;
    if (second == base1[k]) {
        second = 'N';
    } else if (second != 'N') {
        // Peaks are in the read's own orientation, so a complemented read needs the index turned
        // round.
        const int j = complemented ? n + 1 - k : k;
        // With the called peak at 100 and neighbours at 90 and 112, a second peak at 104 mirrors
        // to 108 and is kept; one at 107 mirrors to 114 and is dropped. The wide type keeps the
        // doubling from overflowing.
        const long long mirrored = 2LL * record.secondPosition - peakPositions[j];
        if (!(peakPositions[j - 1] < mirrored && mirrored < peakPositions[j + 1]))
            second = 'N';
    }
    loadedSecondBase[k] = second;
    base2[k] = second;
    // Without a second base, or with a called area of zero that cannot be divided by, the ratio is
    // 0.
    if (second == 'N' || record.calledArea == 0.0f)
        areaRatio[k] = 0.0f;
    else
        areaRatio[k] = record.secondArea / record.calledArea;

    // With deferred arrays this is skipped, and DeriveCalledAndSecondHeights does the same work
    // later from the stored channels.
    if (height1.Covers(k) && height2.Covers(k))
        SetCalledAndSecondHeights(k);
}

void Sequence::SetCalledAndSecondHeights(int k)
{
    // The order must match BaseIndex, which picks the channel.
    const long channels[4] = {heightA[k], heightC[k], heightG[k], heightT[k]};
    const int called = BaseIndex(base1[k]);
    // An 'N' call has no channel of its own, so both heights are 0 even if a second base is
    // recorded.
    if (called < 0) {
        height1[k] = 0;
        height2[k] = 0;
        return;
    }
    height1[k] = channels[called];
    const int other = BaseIndex(base2[k]);
    height2[k] = other < 0 ? 0 : channels[other];
}

// Does nothing when both arrays already cover the read. Otherwise it rebuilds them from the four
// channel heights, so it has to run before those are discarded.
void Sequence::DeriveCalledAndSecondHeights()
{
    const int n = unpaddedLength;
    if (height1.Covers(n) && height2.Covers(n))
        return;
    height1.Resize(1, n);
    height2.Resize(1, n);
    for (int k = 1; k <= n; ++k)
        SetCalledAndSecondHeights(k);
}

int Sequence::QualityAt(int k) const
{
    // Indexes off the read and released qualities count as 0, which lets the sliding windows below
    // step over the ends without checks of their own.
    if (k < 1 || k > unpaddedLength || static_cast<size_t>(k) >= quality.size())
        return 0;
    return quality[k];
}

int Sequence::QualitySum(int first, int last) const
{
    int sum = 0;
    for (int k = std::max(first, 1); k <= last && k <= unpaddedLength; ++k)
        sum += QualityAt(k);
    return sum;
}

// The base counts are added only for a read that keeps a clip; an invalid read contributes
// nothing.
void Sequence::ApplyQualityWindow(int minQuality, int window)
{
    if (SettleQualityWindow(minQuality, window))
        AddBaseCounts();
}

// Narrows the clip to the stretch of sufficient quality and returns whether one is left. It does
// not touch the contig's counts, so a caller can add them separately.
bool Sequence::SettleQualityWindow(int minQuality, int window)
{
    // The span is the half-open range of aligned positions that the read shares with the contig.
    // Without a contig, the read's own end is the limit.
    const int contigLength = contig ? contig->paddedLength : alignStart + paddedLength;
    spanStart = std::max(alignStart, 0);
    spanEnd = std::min(alignStart + paddedLength, contigLength);

    const int n = unpaddedLength;
    // The read must be longer than the window.
    if (!valid || n <= window) {
        MarkInvalid();
        return false;
    }
    // Comparing sums avoids a division per step: window 10 and minimum 20 need a sum of 200.
    // Single bases at the edges are then trimmed below three quarters of the minimum, here 15.
    const long long target = static_cast<long long>(window) * minQuality;
    const int edge = static_cast<int>(minQuality * 0.75);

    // The first window from the clip start that reaches the target.
    int first = qualityStart;
    long long sum = QualitySum(first, first + window - 1);
    while (sum < target && first + window < qualityEnd) {
        // Sliding by one adds the base that enters and drops the one that leaves, so the sum is
        // not recomputed.
        sum += QualityAt(first + window) - QualityAt(first);
        ++first;
    }
    if (sum < target) {
        MarkInvalid();
        return false;
    }
    // A window can reach the target while it starts with poor bases; these are cut off singly.
    while (first < n && QualityAt(first) < edge)
        ++first;
    qualityStart = first;

    // The same from the clip end downward.
    int last = qualityEnd;
    sum = QualitySum(last - window + 1, last);
    // Stops at the new start. If no window qualifies, the comparison of both ends below still
    // decides whether enough remains.
    while (sum < target && last - window > qualityStart) {
        sum += QualityAt(last - window) - QualityAt(last);
        --last;
    }
    while (last > 1 && QualityAt(last) < edge)
        --last;
    qualityEnd = last;

    if (qualityEnd <= qualityStart) {
        MarkInvalid();
        return false;
    }
    // Both ends belong to the clip, hence the + 1. The integer division drops the fraction, and
    // the cap of 59 keeps the mean within a signed char.
    meanQuality = static_cast<signed char>(
        QualitySum(qualityStart, qualityEnd) / (qualityEnd - qualityStart + 1));
    return true;
}

void Sequence::MarkInvalid()
{
    // An end below the start makes the clip empty.
    qualityStart = 1;
    qualityEnd = 0;
    valid = false;
    if (options && options->verbosity >= 1)
        OutputRoute::Err() << "Warning: invalid sequence " << name << '\n';
}

void Sequence::AddBaseCounts()
{
    if (!contig)
        return;
    // The vectors must reach the end of the span first, because the ranged overload skips
    // positions they do not hold.
    contig->ExtendWorkingVectors(spanEnd);
    AddBaseCounts(spanStart, spanEnd);
}

// Counts the aligned positions from..to, with to excluded, cut to the read's span. Repeating a
// range would count it twice.
void Sequence::AddBaseCounts(int from, int to)
{
    if (!contig)
        return;
    const int end = std::min(to, spanEnd);
    for (int p = std::max(from, spanStart); p < end; ++p) {
        // A good base sits on a base: its unpadded index is the site's.
        if (!HasGoodBaseAt(p))
            continue;
        const int k = siteIndex();
        const int called = BaseIndex(base1[k]);
        const int second = base2.Covers(k) ? BaseIndex(base2[k]) : -1;
        const size_t at = contig->WorkingIndex(p);
        std::vector<int>& calledCounts = contig->baseCounts[called];
        // The called base weighs 2 and a second base 1: a C with a second T adds 2 to the C count
        // and 1 to the T count.
        if (at < calledCounts.size())
            calledCounts[at] += 2;
        if (second >= 0) {
            std::vector<int>& secondCounts = contig->baseCounts[second];
            if (at < secondCounts.size())
                secondCounts[at] += 1;
        }
    }
}

// Keeps the bases, the map, the qualities and the peaks, so position queries still work. Genotypes
// and scores go only on request.
void Sequence::DiscardTraceArrays(bool withGenotypes)
{
    if (withGenotypes) {
        genotype.Release();
        score.Release();
    }
    for (OffsetArray<int>* heights : {&heightA, &heightC, &heightG, &heightT, &height1, &height2})
        heights->Release();
    for (OffsetArray<float>* values :
        {&resMajor1, &resMinor1, &resMajor2, &resMinor2, &average1, &average2, &areaRatio})
        values->Release();
    state.Release();
    Release(loadedSecondBase);
    Release(phdQualities);
    Release(phdBases);
}

// For a read whose peak analysis is done: height2, the residual arrays, state, genotype and score
// stay. With the channels gone, the called heights cannot be derived again.
void Sequence::DiscardPeakInputs()
{
    for (OffsetArray<int>* heights : {&heightA, &heightC, &heightG, &heightT, &height1})
        heights->Release();
    areaRatio.Release();
    // The noise estimate writes every average before anything reads one.
    average1.Release();
    average2.Release();
    Release(loadedSecondBase);
    Release(phdQualities);
    Release(phdBases);
}

// After this the lengths and the clip remain, but alignMap is empty, so methods that index it must
// no longer be called.
void Sequence::DiscardReadArrays()
{
    DiscardTraceArrays(true);
    base1.Release();
    base2.Release();
    Release(alignMap);
    Release(quality);
    Release(peakPositions);
}

void Sequence::HoldSiteSlots(int slots)
{
    // One slot needs no allocation, so the array holds one entry fewer than requested, up to the
    // limit of kSiteSlots.
    const int extra = std::min(slots, kSiteSlots) - 1;
    if (extra > 0)
        extraSites.reset(new SiteState[static_cast<size_t>(extra)]);
}

// --- Site tests ---

bool Sequence::HasCalledBaseAt(int p)
{
    // Moves the current site as a side effect. For a position outside the read only the aligned
    // position changes, and siteIndex() keeps its former value.
    siteAligned() = p;
    const int i = p - alignStart;
    if (!Inside(i))
        return false;
    // A pad answers for the base before it; a pad ahead of the first base gives 0 and fails the
    // test.
    siteIndex() = std::abs(alignMap[i]);
    return siteIndex() >= 1 && base1[siteIndex()] != 'N';
}

void Sequence::MoveToPosition(int p)
{
    siteAligned() = p;
    siteIndex() = GetUnpaddedIndex(p);
}

// --- Position queries ---

int Sequence::GetReadPosition(int p) const
{
    // Returns a position in the read's own orientation, or 0 outside it. With the map 0, 1, 2, -2,
    // 3 and a complemented read, the inner pad gives 3 - 2 = 1, which is the own index of contig
    // base 3.
    const int i = p - alignStart;
    if (!Inside(i))
        return 0;
    const int m = alignMap[i];
    if (!complemented)
        return std::abs(m);
    // A pad (also one before the first base) is the base before it in the
    // read's own orientation.
    return m <= 0 ? unpaddedLength + m : unpaddedLength + 1 - m;
}

int Sequence::GetAlignedPosition(int k) const
{
    // Pads only push bases to the right, so base k cannot lie before padded index k - 1 and the
    // scan may start there. A k below 1 is taken as base 1; a k past the last base gives a
    // position at or beyond the read's end.
    int j = std::max(k - 1, 0);
    const int target = std::max(k, 1);
    while (j < paddedLength && alignMap[j] != target)
        ++j;
    return alignStart + j;
}

int Sequence::GetSitePosition() const
{
    return complemented ? unpaddedLength + 1 - siteIndex() : siteIndex();
}

// Reports the clip in the read's own orientation, where a complemented read's start comes from the
// stored end. With 500 bases and a stored clip of 21..450, the start is 51 and GetQualityEnd gives
// 480.
int Sequence::GetQualityStart() const
{
    return complemented && qualityEnd != 0 ? unpaddedLength + 1 - qualityEnd : qualityStart;
}

int Sequence::GetQualityEnd() const
{
    return complemented && qualityStart != 0 ? unpaddedLength + 1 - qualityStart : qualityEnd;
}

void Sequence::GetBaseCall(int i, char& base, int& quality, int& peak) const
{
    // The bases and qualities of a released read are gone; its peaks stay.
    const size_t row = static_cast<size_t>(std::max(i, 0));
    const bool called = i >= 0 && row < phdBases.size() && row < phdQualities.size();
    base = called ? phdBases[row] : 'N';
    quality = called ? phdQualities[row] : 0;
    peak = i >= 0 && row < peakPositions.size() ? peakPositions[row] : 0;
}

int Sequence::ClipAtAlignedPosition(int k, const TextSequence& seq)
{
    const int n = unpaddedLength;
    // Goes from base k of the other sequence to an aligned position and from there to this read's
    // own position.
    const int r = GetReadPosition(seq.GetAlignedPosition(k));
    if (r < 1)
        return r;
    if (r > n)
        return n;
    // The clip is stored in contig orientation, so cutting the tail of a complemented read moves
    // its start: with 500 bases and r = 400, qualityStart becomes 101.
    if (complemented) {
        qualityStart = n + 1 - r;
        return qualityStart;
    }
    qualityEnd = r;
    return n;
}

// --- Per-site queries ---

void Sequence::GetBases(char& b1, char& b2) const
{
    b1 = base1[siteIndex()];
    b2 = base2[siteIndex()];
}

// Returns the called base where it differs from the consensus, otherwise the second base. A
// lower-case second base is also changed in base2 itself, so with consensus A, call A and second g
// both the result and the array become G.
char Sequence::GetVariantBase()
{
    const char called = base1[siteIndex()];
    // Positions of one contig may be scored side by side: the consensus is
    // only read.
    const char consensusBase = contig ? contig->consensus.BaseAt(siteAligned()) : 0;
    if (consensusBase == 0 || consensusBase != called)
        return called;
    char& second = base2[siteIndex()];
    if (std::islower(static_cast<unsigned char>(second)))
        second = static_cast<char>(std::toupper(static_cast<unsigned char>(second)));
    return second;
}

int Sequence::GetGenotypeScorePercent() const
{
    const float v = 100.0f * score[siteIndex()];
    // The fraction is cut off, and the result stays within two digits: 0.956 gives 95 and 1.0
    // gives 99.
    return v > 99.9f ? 99 : static_cast<int>(v);
}

double Sequence::GetNeighbourQuality() const
{
    // Up to six bases on each side, leaving out the two next to the site.
    double sum = 0.0;
    int count = 0;
    for (int k = siteIndex() - 2; k >= 1 && k > siteIndex() - 8; --k) {
        sum += QualityAt(k);
        ++count;
    }
    for (int k = siteIndex() + 2; k <= unpaddedLength && k < siteIndex() + 8; ++k) {
        sum += QualityAt(k);
        ++count;
    }
    // Near an end fewer bases are found, and the mean is taken over those alone.
    return count == 0 ? 0.0 : sum / count;
}

// --- For the analyses and the column grouping ---

void LetterPositions::Collect(const OffsetArray<char>& bases, int n)
{
    // A counting sort by letter: the positions of letter c stand in ascending order in index from
    // first[c] up to, but not including, first[c + 1]. For A C A N G, index is 1, 3, 2, 5 and
    // first is 0, 2, 3, 4, 4; the N is left out.
    std::array<int, 4> counts{};
    for (int k = 1; k <= n; ++k) {
        const int c = BaseIndex(bases[k]);
        if (c >= 0)
            ++counts[c];
    }
    first[0] = 0;
    for (int c = 0; c < 4; ++c)
        first[c + 1] = first[c] + counts[c];
    index.resize(static_cast<size_t>(first[4]));
    std::array<int, 4> next = {first[0], first[1], first[2], first[3]};
    for (int k = 1; k <= n; ++k) {
        const int c = BaseIndex(bases[k]);
        if (c >= 0)
            index[static_cast<size_t>(next[c]++)] = k;
    }
}

void Sequence::ComputeSameBaseAverages(OffsetArray<float>& out, const OffsetArray<float>& in,
    const OffsetArray<char>& bases, char c, int count) const
{
    // Builds the ascending position list that the other overload needs.
    std::vector<int> positions;
    for (int k = 1; k <= unpaddedLength; ++k) {
        if (bases[k] == c)
            positions.push_back(k);
    }
    ComputeSameBaseAverages(out, in, positions.data(), static_cast<long>(positions.size()), count);
}

// The positions must be 1-based and ascending, as the loop fills out from left to right between
// them.
void Sequence::ComputeSameBaseAverages(OffsetArray<float>& out, const OffsetArray<float>& in,
    const int* positions, long total, int count) const
{
    const int n = unpaddedLength;
    if (n < 1)
        return;
    // A base of this kind at position 1 does not count towards the required minimum.
    const long inner = total - (total == 0 || positions[0] != 1 ? 0 : 1);
    if (inner < count) {
        // Too few bases of this kind: every one gets the read's mean.
        double sum = 0.0;
        for (int k = 1; k <= n; ++k)
            sum += in[k];
        const float mean = static_cast<float>(sum / n);
        for (long j = 0; j < total; ++j)
            out[positions[j]] = mean;
        return;
    }
    // The values of those bases side by side. The window changes only at
    // the bases of this kind: the bases before positions[j] take the window
    // of the count bases before it and the count from it on, positions[j]
    // itself the same before and the count after it. Each window is summed
    // from its lowest value up; the part below positions[j] is the same
    // sum for both, so it is added once.
    std::vector<float> values(static_cast<size_t>(total));
    for (long j = 0; j < total; ++j)
        values[static_cast<size_t>(j)] = in[positions[j]];
    int k = 1;
    // With count 2 and positions 3, 7 and 10, bases 4 to 6 get the mean of the values at 3, 7 and
    // 10, while base 7 gets that of 3 and 10. The extra round with j == total fills the stretch
    // after the last position.
    for (long j = 0; j <= total; ++j) {
        const int next = j < total ? positions[j] : n + 1;
        double below = 0.0;
        int belowUsed = 0;
        for (long m = std::max(0L, j - count); m < j; ++m, ++belowUsed)
            below += values[static_cast<size_t>(m)];
        if (k < next) {
            double sum = below;
            int used = belowUsed;
            for (long m = j; m < total && m < j + count; ++m, ++used)
                sum += values[static_cast<size_t>(m)];
            if (used > 0) {
                const float average = static_cast<float>(sum / used);
                for (; k < next; ++k)
                    out[k] = average;
            }
            k = next;
        }
        if (j < total) {
            double sum = below;
            int used = belowUsed;
            for (long m = j + 1; m < total && m <= j + count; ++m, ++used)
                sum += values[static_cast<size_t>(m)];
            if (used > 0)
                out[next] = static_cast<float>(sum / used);
            k = next + 1;
        }
    }
}

bool Sequence::MatchesSourceId(const String& id, int start) const
{
    const std::string text = id.AsStdString();
    // A negative start searches the whole name, where an empty id must not match. Otherwise the id
    // has to stand exactly at start, and an empty one matches there.
    if (start < 0)
        return !text.empty() && name.find(text) != std::string::npos;
    if (static_cast<size_t>(start) >= name.size())
        return false;
    return name.compare(static_cast<size_t>(start), text.size(), text) == 0;
}

std::string Sequence::GetSourceIdString(char lengthOrDelimiter, int start) const
{
    if (start < 0) {
        const size_t first = name.find(lengthOrDelimiter);
        if (first == std::string::npos)
            return std::string();
        const size_t second = name.find(lengthOrDelimiter, first + 1);
        if (second == std::string::npos)
            return std::string();
        // Both delimiters stay in the result: "ab_12_x" with '_' gives "_12_". A search for that
        // text then cannot hit "_112_".
        return name.substr(first, second - first + 1);
    }
    // Read as unsigned, so lengths up to 255 work where char is signed. A name too short for the
    // whole piece gives an empty string, not a shortened one.
    const long long length = static_cast<unsigned char>(lengthOrDelimiter);
    if (start + length - 1 >= static_cast<long long>(name.size()))
        return std::string();
    return name.substr(static_cast<size_t>(start), static_cast<size_t>(length));
}

String Sequence::GetSourceId(char lengthOrDelimiter, int start) const
{
    return String(GetSourceIdString(lengthOrDelimiter, start));
}

bool Sequence::LessByName(const Sequence* a, const Sequence* b)
{
    return std::strcmp(a->name.c_str(), b->name.c_str()) < 0;
}

bool Sequence::LessByStart(const Sequence* a, const Sequence* b)
{
    // Reads with equal starts compare as equivalent, so only a stable sort keeps their order.
    return a->alignStart < b->alignStart;
}

// Appends count bases from p upward, or downward when backwards, to whatever out already holds.
// The range is checked first, so a failure leaves out unchanged.
bool Sequence::GetBaseString(String& out, int p, int count, bool backwards) const
{
    const int i = p - alignStart;
    if (!Inside(i))
        return false;
    const int m = alignMap[i];
    const int n = unpaddedLength;
    if (!backwards) {
        const int from = std::abs(m);  // a pad: the base before it
        if (from < 1 || from + count - 1 > n)
            return false;
        for (int k = from; k < from + count; ++k)
            out.Append(base1[k]);
        return true;
    }
    const int from = m > 0 ? m : 1 - m;  // a pad: the base after it
    if (from > n || from - count + 1 < 1)
        return false;
    for (int k = from; k > from - count; --k)
        out.Append(base1[k]);
    return true;
}

bool Sequence::GetBaseStrings(String& calls, String& seconds, int p, int count) const
{
    const int i = p - alignStart;
    if (!Inside(i))
        return false;
    const int m = alignMap[i];
    const int n = unpaddedLength;
    int from;
    int step;
    // The direction follows the read's own orientation, so a complemented read runs down the
    // contig; the letters are appended as stored.
    if (!complemented) {
        from = std::abs(m);
        step = 1;
        if (from < 1 || from + count - 1 > n)
            return false;
    } else {
        from = m > 0 ? m : 1 - m;
        step = -1;
        if (from > n || from - count + 1 < 1)
            return false;
    }
    for (int j = 0, k = from; j < count; ++j, k += step) {
        const char second = ValueAt(base2, k);
        calls.Append(base1[k]);
        // A second base counts only above a quarter of the called area; elsewhere the call is
        // repeated, which keeps both strings equally long. If the ratios were released they read
        // as 0, and seconds equals calls.
        seconds.Append(second != 'N' && ValueAt(areaRatio, k) > 0.25f ? second : base1[k]);
    }
    return true;
}

void Sequence::Dump(std::ostream& out) const
{
    static const char* const kColumns[] = {"posnC", "baseC", "alignMap", "posnS", "base1", "base2",
        "heightA", "heightC", "heightG", "heightT", "height1", "height2", "areaRatio", "resMajor1",
        "resMinor1", "resMajor2", "resMinor2", "average1", "average2", "state", "genotype",
        "score"};
    const size_t columns = sizeof(kColumns) / sizeof(kColumns[0]);
    for (size_t c = 0; c < columns; ++c)
        out << kColumns[c] << (c + 1 < columns ? '\t' : '\n');

    for (int step = 0; step < paddedLength; ++step) {
        // A complemented read is listed from its last padded position back, so rows follow the
        // read's own direction.
        const int i = complemented ? paddedLength - 1 - step : step;
        const int p = alignStart + i;
        const int m = alignMap[i];
        char consensusBase = '*';
        if (contig && contig->consensus.IsAlignedPosition(p))
            consensusBase = contig->consensus.bases[contig->consensus.current];
        out << p << '\t' << consensusBase << '\t' << m << '\t';
        if (m <= 0) {
            out << -1 << "\t*\t*";
            // Fills the sixteen columns from heightA to score, so pad rows have as many fields as
            // the header; a new column has to be added here too.
            for (int k = 0; k < 16; ++k)
                out << "\t0";
            out << '\n';
            continue;
        }
        out << m << '\t' << ValueAt(base1, m) << '\t' << ValueAt(base2, m);
        for (const OffsetArray<int>* heights :
            {&heightA, &heightC, &heightG, &heightT, &height1, &height2})
            out << '\t' << ValueAt(*heights, m);
        for (const OffsetArray<float>* values :
            {&areaRatio, &resMajor1, &resMinor1, &resMajor2, &resMinor2, &average1, &average2})
            out << '\t' << ValueAt(*values, m);
        out << '\t' << static_cast<int>(ValueAt(state, m)) << '\t'
            << static_cast<int>(ValueAt(genotype, m)) << '\t' << ValueAt(score, m) << '\n';
    }
}

}  // namespace Duskmar
