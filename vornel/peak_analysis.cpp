#include "vornel/peak_analysis.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "lib/base_letters.h"

namespace Vornel {

namespace {

const char kLetters[] = "ACGT";

// How far twice a peak sample must rise above the sum of its neighbours.
constexpr int kPeakRise = 3;

// Every sample s becomes floor(s x factor / divisor), by multiplications
// and a shift instead of a division per sample. With factor = w x divisor
// + r (0 <= r < divisor) the quotient is s x w + floor(s x r / divisor),
// and for the second term m = floor(r x 2^32 / divisor) + 1, which fits 32
// bits: s x m / 2^32 exceeds s x r / divisor by at most s / 2^32, below
// 1 / divisor while s and divisor are below 2^16, so the fraction never
// reaches the next integer and the floor is exact. The callers' quotients
// fit 16 bits (s <= divisor when scaling, factor <= divisor when
// equalising).
void Rescale(std::vector<std::uint16_t>& samples, std::uint32_t factor, std::uint32_t divisor)
{
    const std::uint32_t whole = factor / divisor;
    const auto part =
        static_cast<std::uint32_t>((std::uint64_t(factor % divisor) << 32) / divisor + 1);
    for (std::uint16_t& s : samples)
        s = static_cast<std::uint16_t>(s * whole + ((std::uint64_t(s) * part) >> 32));
}

// The scans for the ends of runs of zeros and of non-zero samples test
// kScanBlock samples at a time, side by side in one vector, while the run
// goes on past the block.
using SampleBlock = std::uint16_t __attribute__((vector_size(16)));
using PairSums = std::uint32_t __attribute__((vector_size(16)));
constexpr int kScanBlock = sizeof(SampleBlock) / sizeof(std::uint16_t);

SampleBlock LoadBlock(const std::uint16_t* s)
{
    SampleBlock block;
    std::memcpy(&block, s, sizeof block);
    return block;
}

template <typename Vector>
bool AnyLaneSet(const Vector& v)
{
    std::uint64_t words[sizeof v / sizeof(std::uint64_t)];
    std::memcpy(words, &v, sizeof v);
    std::uint64_t any = 0;
    for (std::uint64_t w : words)
        any |= w;
    return any != 0;
}

// The first lane of a block that is not 0; the block must have one. Both
// halves are looked at, so that the choice between them is a selection
// rather than a jump whose way no predictor could learn.
int FirstSetLane(const SampleBlock& v)
{
    constexpr int kLaneBits = 16;
    constexpr int kLanesPerWord = 4;
    std::uint64_t words[2];
    std::memcpy(words, &v, sizeof v);
    const int inLow = __builtin_ctzll(words[0] | (1ULL << 63)) / kLaneBits;
    const int inHigh = kLanesPerWord + __builtin_ctzll(words[1] | (1ULL << 63)) / kLaneBits;
    return words[0] != 0 ? inLow : inHigh;
}

// The lanes before lane i, for i = 0 to kScanBlock.
const SampleBlock kLanesBefore[kScanBlock + 1] = {
    {0, 0, 0, 0, 0, 0, 0, 0},
    {0xFFFF, 0, 0, 0, 0, 0, 0, 0},
    {0xFFFF, 0xFFFF, 0, 0, 0, 0, 0, 0},
    {0xFFFF, 0xFFFF, 0xFFFF, 0, 0, 0, 0, 0},
    {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0, 0, 0, 0},
    {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0, 0, 0},
    {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0, 0},
    {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0},
    {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF},
};

// The samples of a block added into four 32-bit lanes, two to a lane.
void AddPairs(PairSums& sums, const SampleBlock& block)
{
    PairSums pairs;
    std::memcpy(&pairs, &block, sizeof pairs);
    sums += (pairs & 0xFFFF) + (pairs >> 16);
}

// The first sample from k on that is not 0, or end. The block that ends
// the gap gives the sample's lane directly; only the last samples of the
// trace, fewer than a block, are looked at one by one.
int SkipZeros(const std::uint16_t* s, int k, int end)
{
    for (; k + kScanBlock <= end; k += kScanBlock) {
        const SampleBlock block = LoadBlock(s + k);
        if (AnyLaneSet(block))
            return k + FirstSetLane(block);
    }
    while (k < end && s[k] == 0)
        ++k;
    return k;
}

// The first sample from k on that is 0, or end; total gets the sum of the
// samples before it. The sum is of integers, so any grouping gives it:
// each 32-bit lane of the block sums gathers two samples per block, and is
// emptied into total before it could overflow. The block that ends the
// run adds its lanes before the zero at once.
int SumRun(const std::uint16_t* s, int k, int end, long long& total)
{
    constexpr int kBlocksPerFlush = 16384;  // 16384 x 2 x 65535 < 2^32
    PairSums sums = {0, 0, 0, 0};
    int blocks = 0;
    auto flush = [&sums, &total]() {
        for (int lane = 0; lane < 4; ++lane)
            total += sums[lane];
        sums = PairSums{0, 0, 0, 0};
    };
    for (; k + kScanBlock <= end; k += kScanBlock) {
        const SampleBlock block = LoadBlock(s + k);
        const SampleBlock zeros = static_cast<SampleBlock>(block == 0);
        if (AnyLaneSet(zeros)) {
            const int before = FirstSetLane(zeros);
            AddPairs(sums, block & kLanesBefore[before]);
            flush();
            return k + before;
        }
        AddPairs(sums, block);
        if (++blocks == kBlocksPerFlush) {
            flush();
            blocks = 0;
        }
    }
    flush();
    while (k < end && s[k] != 0)
        total += s[k++];
    return k;
}

// Truncation toward zero that stays defined for any double.
long long TruncateToInteger(double v)
{
    const double limit = 9.2e18;
    if (std::isnan(v))
        return 0;
    if (v >= limit)
        return std::numeric_limits<long long>::max();
    if (v <= -limit)
        return std::numeric_limits<long long>::min();
    return static_cast<long long>(v);
}

}  // namespace

PeakAnalysis::PeakAnalysis(
    std::vector<std::uint16_t> channels[4], const std::string& calls, const std::vector<int>& peaks)
    : mean(4, 0),
      samples(channels),
      bases(calls),
      peaks(peaks),
      points(static_cast<int>(channels[0].size())),
      count(static_cast<int>(calls.size()))
{
    for (int c = 0; c < 4; ++c) {
        position[c].assign(count, 0);
        amplitude[c].assign(count, 0);
        area[c].assign(count, 0);
    }
    secondBase.assign(count, 'N');
    secondPosition.assign(count, 0);
}

void PeakAnalysis::Run(std::vector<std::uint16_t>& work)
{
    Scale();
    Equalise(work);
    FindPeaks();
    for (int c = 0; c < 4; ++c)
        FindAreas(c);
    for (int i = 0; i < count; ++i)
        FindSecondBase(i);
}

// The largest sample of all channels becomes 65280.
void PeakAnalysis::Scale()
{
    std::uint16_t largest = 0;
    for (int c = 0; c < 4; ++c)
        for (std::uint16_t s : samples[c])
            largest = std::max(largest, s);
    // At 65280 already, every sample would stay as it is.
    if (largest == 0 || largest == 65280)
        return;
    for (int c = 0; c < 4; ++c)
        Rescale(samples[c], 65280, largest);
}

// Brings the channels to one height, judged by the dominant channel after
// each local maximum of the summed signal in samples 1499 to 2499.
void PeakAnalysis::Equalise(std::vector<std::uint16_t>& work)
{
    const int limit = std::min(points, kWorkSize);
    if (limit > 1498)
        for (int k = 1499; k < limit; ++k)
            work[k] = static_cast<std::uint16_t>(
                samples[0][k] + samples[1][k] + samples[2][k] + samples[3][k]);

    long long sum[4] = {0, 0, 0, 0};
    long long hits[4] = {0, 0, 0, 0};
    if (limit > 1501) {
        for (int k = 1501; k < limit; ++k) {
            if (!(work[k - 2] < work[k - 1] && work[k] < work[k - 1]))
                continue;
            int dominant = 0;
            for (int c = 1; c < 4; ++c)
                if (samples[c][k] > samples[dominant][k])
                    dominant = c;
            if (samples[dominant][k] > 0) {
                ++hits[dominant];
                sum[dominant] += samples[dominant][k];
            }
        }
    }

    long long smallest = -1;
    for (int c = 0; c < 4; ++c) {
        mean[c] = hits[c] ? static_cast<int>(sum[c] / hits[c]) : 0;
        if (hits[c] && (smallest < 0 || mean[c] < smallest))
            smallest = mean[c];
    }
    if (smallest < 0)
        return;
    for (int c = 0; c < 4; ++c) {
        // The channel with the smallest mean keeps its samples exactly.
        if (mean[c] == 0 || mean[c] == smallest)
            continue;
        Rescale(
            samples[c], static_cast<std::uint32_t>(smallest), static_cast<std::uint32_t>(mean[c]));
    }
}

// A sample of a channel can be a base's peak only where it stands above
// its two neighbours by the peak test. Those samples keep their value in
// the channel's marks and every other sample becomes 0, which no peak
// search takes: its best starts at 0 and only grows.
void PeakAnalysis::MarkPeakSamples()
{
    marks.resize(static_cast<std::size_t>(4) * points);
    for (int c = 0; c < 4; ++c) {
        const std::uint16_t* s = samples[c].data();
        std::uint16_t* mark = marks.data() + static_cast<std::size_t>(c) * points;
        for (int m = 1; m < points - 1; ++m) {
            const int v = s[m];
            mark[m] = static_cast<std::uint16_t>(2 * v - s[m - 1] - s[m + 1] > kPeakRise ? v : 0);
        }
    }
}

// Each base's window is searched once for all four channels; each keeps
// its first largest mark.
void PeakAnalysis::FindPeaks()
{
    MarkPeakSamples();
    const std::uint16_t* mark[4];
    for (int c = 0; c < 4; ++c)
        mark[c] = marks.data() + static_cast<std::size_t>(c) * points;
    for (int i = 0; i < count; ++i) {
        int before = i > 0 ? peaks[i - 1] : 0;
        int lo = (before + peaks[i]) / 2;
        int hi = (peaks[i] + peaks[i + 1]) / 2;
        // Only where both neighbours are samples of the channel.
        int from = std::max(lo + 1, 1);
        int to = std::min(hi - 1, points - 2);
        int best[4] = {0, 0, 0, 0};
        int at[4] = {-1, -1, -1, -1};
        for (int m = from; m <= to; ++m) {
            for (int c = 0; c < 4; ++c) {
                const int v = mark[c][m];
                const bool larger = v > best[c];
                best[c] = larger ? v : best[c];
                at[c] = larger ? m + 1 : at[c];
            }
        }
        // Without a peak, a channel falls back to the call's own peak when
        // the call is its letter, else to nothing. Both are chosen by
        // masks rather than jumps: which channels have a peak follows the
        // trace, not a pattern.
        for (int c = 0; c < 4; ++c) {
            const int own = -static_cast<int>(bases[i] == kLetters[c]);
            const int none = -static_cast<int>(at[c] < 0);
            position[c][i] = (at[c] & ~none) | (peaks[i] & own & none);
            amplitude[c][i] = (best[c] & ~none) | (samples[c][peaks[i]] & own & none);
        }
    }
}

// Each run of non-zero samples shares its total among the peaks inside it
// in proportion to their amplitudes. The runs are taken in order with one
// cursor over the bases; a run that ends before the cursor's position does
// nothing, so the walk goes straight to the first run that reaches it, and
// only the runs that hold or pass bases are summed.
void PeakAnalysis::FindAreas(int c)
{
    const std::uint16_t* ch = samples[c].data();
    const int* at = position[c].data();
    int base = 0;
    int k = 0;  // every run before k has been taken or had nothing to do
    while (base < count) {
        const int start = NextRunReaching(ch, k, at[base]);
        if (start >= points)
            break;
        long long total = 0;
        k = SumRun(ch, start, points, total);
        const int last = k - 1;

        while (base < count && at[base] < start)
            area[c][base++] = 0;
        const int first = base;
        unsigned int heights = 0;
        while (base < count && at[base] <= last)
            heights += static_cast<unsigned int>(amplitude[c][base++]);
        if (first == base)
            continue;
        heights &= 0xFFFF;
        double factor =
            heights != 0 ? double(total) * mean[c] / heights / 16384 : mean[c] / 16384.0;
        for (int b = first; b < base; ++b)
            area[c][b] = TruncateToInteger(amplitude[c][b] * factor);
    }
}

// The start of the first run at or after k whose last sample is at or
// after target, or points when there is none.
int PeakAnalysis::NextRunReaching(const std::uint16_t* ch, int k, int target) const
{
    if (target <= k || target >= points)
        return target >= points ? points : SkipZeros(ch, k, points);
    if (ch[target] == 0)
        return SkipZeros(ch, target, points);
    int start = target;
    while (start > k && ch[start - 1] != 0)
        --start;
    return start;
}

void PeakAnalysis::FindSecondBase(int i)
{
    int called = Duskmar::BaseIndex(bases[i]);
    secondBase[i] = 'N';
    secondPosition[i] = 0;
    if (called < 0)
        return;
    // The strongest other channel above 0, the earlier winning ties; the
    // choice is made by masks rather than jumps, as the amplitudes follow
    // no pattern.
    int best = -1;
    int bestAmplitude = 0;
    for (int c = 0; c < 4; ++c) {
        const int a = amplitude[c][i] & -static_cast<int>(c != called);
        const int stronger = -static_cast<int>(a > bestAmplitude);
        best = (c & stronger) | (best & ~stronger);
        bestAmplitude = (a & stronger) | (bestAmplitude & ~stronger);
    }
    if (best < 0)
        return;
    secondBase[i] = kLetters[best];
    secondPosition[i] = position[best][i];
}

}  // namespace Vornel
