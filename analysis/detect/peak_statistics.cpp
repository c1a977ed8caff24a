// Per-read peak statistics: which peak is called and which competes with
// it, log-height residuals against peaks of the same base nearby, the
// strand corrections shared by all reads of a strand, and a local noise
// estimate per base. The site evidence reads what is left here.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <vector>

#include "analysis/model/contig.h"
#include "analysis/model/sequence.h"
#include "analysis/model/text_sequence.h"
#include "lib/base_letters.h"

namespace Duskmar {

namespace {

// Per-base state flags.
const int kCleanCalledPeak = 1;
const int kUsableSecondPeak = 2;
const int kSwappedWithConsensus = 6;  // whole value: flags 2 and 4
const int kNoConsensusPeak = 8;  // whole value
const int kDisagreementFlags = 12;  // the flags the evidence models test
const int kShoulderRemoved = 16;

// A peak must reach this height to count as a peak at all.
const long kMinimumPeak = 299;

const double kSmallestAreaRatio = 0.000001;
const float kLargestAreaRatio = 1000000.0f;

// Residuals at or below ln 0.75 belong to called peaks too weak for their
// second peak to say anything about the noise.
const double kLogThreeQuarters = -0.2876820725;

// The read-wide noise weighs as this many local observations.
const int kNoisePseudoCount = 10;
const int kNoiseReach = 12;
const int kNoiseCleanPeaks = 5;

const char kBases[] = {'A', 'C', 'G', 'T'};

long Amplitude(const Sequence& read, char channel, int i)
{
    switch (channel) {
    case 'A': return read.heightA[i];
    case 'C': return read.heightC[i];
    case 'G': return read.heightG[i];
    case 'T': return read.heightT[i];
    default: return 0;
    }
}

bool HasFlag(const Sequence& read, int i, int flag)
{
    return (read.state[i] & flag) != 0;
}

// The strand group of the read's called peak; the second peak's follows it.
int CalledGroup(const Sequence& read)
{
    return read.complemented ? Contig::REVERSE_CALLED : Contig::FORWARD_CALLED;
}

// The consensus base at p, or 0 where the consensus has none.
char ConsensusBaseAt(const Contig& contig, int p)
{
    return contig.consensus.BaseAt(p);
}

// A base called 'N' takes its tallest channel as its called peak.
// Returns false when no channel shows anything.
bool SettleCalledPeak(Sequence& read, int i, char& channel)
{
    channel = read.base1[i];
    if (channel != 'N')
        return true;
    long best = 0;
    for (char c : kBases) {
        if (Amplitude(read, c, i) > best) {
            best = Amplitude(read, c, i);
            channel = c;
        }
    }
    read.height1[i] = best;
    return best > 0;
}

void SettleSecondPeak(Sequence& read, int i)
{
    char called;
    if (!SettleCalledPeak(read, i, called))
        return;
    if (read.base2[i] == 'N') {
        for (char c : kBases) {
            if (c != called && Amplitude(read, c, i) > read.height2[i]) {
                read.height2[i] = Amplitude(read, c, i);
                read.base2[i] = c;
            }
        }
    }
    if (read.height2[i] > kMinimumPeak) {
        read.state[i] |= kUsableSecondPeak;
    } else {
        read.base2[i] = 'N';
        read.height2[i] = 0;
    }
}

// Where the read calls another base than the consensus, the consensus base
// becomes the called peak when the trace shows it; otherwise the base is
// marked and keeps no second peak.
void ResolveDisagreement(Sequence& read, int i, char consensusBase)
{
    const long amplitude = Amplitude(read, consensusBase, i);
    if (IsBaseLetter(consensusBase) && amplitude > kMinimumPeak) {
        read.state[i] = kSwappedWithConsensus;
        read.base2[i] = read.base1[i];
        read.height2[i] = read.height1[i];
        read.base1[i] = consensusBase;
        read.height1[i] = amplitude;
        float& ratio = read.areaRatio[i];
        ratio = ratio <= kSmallestAreaRatio ? kLargestAreaRatio : 1.0f / ratio;
    } else {
        read.state[i] = kNoConsensusPeak;
        read.base2[i] = 'N';
        read.height2[i] = 0;
    }
}

// The neighbour's amplitude in channel s, unless the neighbour is itself
// called s (then its peak is no shoulder evidence).
long NeighbourAmplitude(const Sequence& read, char s, int k)
{
    return read.base1[k] == s ? 0 : Amplitude(read, s, k);
}

// A second peak lower than twice the smaller of its neighbours' peaks in the
// same channel is the flank of those peaks, not a peak of its own.
void RemoveShoulder(Sequence& read, int j)
{
    const char s = read.base2[j];
    if (!IsBaseLetter(s))
        return;
    const long left = NeighbourAmplitude(read, s, j - 1);
    const long right = NeighbourAmplitude(read, s, j + 1);
    if (read.height2[j] < 2 * std::min(left, right)) {
        read.base2[j] = static_cast<char>(std::tolower(static_cast<unsigned char>(s)));
        read.state[j] = (read.state[j] & kDisagreementFlags) | kShoulderRemoved;
        read.height2[j] = 0;
    }
}

float LogHeight(long height)
{
    return static_cast<float>(std::log(static_cast<double>(height) + 1.0));
}

// 0: both neighbours called as the second base, 1: only the left one,
// 2: only the right one, 3: neither.
int ContextClass(const Sequence& read, int j)
{
    const bool left = read.base1[j - 1] == read.base2[j];
    const bool right = read.base1[j + 1] == read.base2[j];
    if (left)
        return right ? 0 : 1;
    return right ? 2 : 3;
}

// A second peak next to peaks of its own base sits on their flanks; each
// context's mean residual is taken out.
void CorrectSecondPeakContext(Sequence& read)
{
    const int n = read.unpaddedLength;
    double sums[4] = {0.0, 0.0, 0.0, 0.0};
    int counts[4] = {0, 0, 0, 0};
    for (int j = 2; j <= n - 1; ++j) {
        if (HasFlag(read, j, kUsableSecondPeak)) {
            const int c = ContextClass(read, j);
            sums[c] += read.resMajor2[j];
            ++counts[c];
        }
    }
    float means[4];
    for (int c = 0; c < 4; ++c)
        means[c] = counts[c] == 0 ? 0.0f : static_cast<float>(sums[c] / counts[c]);
    for (int j = 2; j <= n - 1; ++j) {
        if (HasFlag(read, j, kUsableSecondPeak))
            read.resMajor2[j] -= means[ContextClass(read, j)];
    }
}

void ComputeResiduals(
    Sequence& read, const OffsetArray<float>& called, const OffsetArray<float>& second)
{
    const int n = read.unpaddedLength;
    LetterPositions calledAt;
    LetterPositions secondAt;
    calledAt.Collect(read.base1, n);
    secondAt.Collect(read.base2, n);
    for (int x = 0; x < 4; ++x) {
        const int* calledBases = calledAt.Begin(x);
        const long calledTotal = calledAt.Count(x);
        const int* secondBases = secondAt.Begin(x);
        const long secondTotal = secondAt.Count(x);
        read.ComputeSameBaseAverages(read.average1, called, calledBases, calledTotal, 5);
        read.ComputeSameBaseAverages(read.average2, second, secondBases, secondTotal, 7);
        for (long j = 0; j < calledTotal; ++j) {
            const int i = calledBases[j];
            read.resMajor1[i] = called[i] - read.average1[i];
            read.resMinor1[i] = called[i] - read.average2[i];
        }
        for (long j = 0; j < secondTotal; ++j) {
            const int i = secondBases[j];
            read.resMajor2[i] = second[i] - read.average2[i];
            read.resMinor2[i] = second[i] - read.average1[i];
        }
    }
}

// What one base adds to the noise sums: its squared residuals and whether
// each of them counts. Every base is read by up to 24 neighbours' walks, so
// this is worked out once per base.
struct NoiseTerm {
    double called = 0.0;
    double second = 0.0;
    bool clean = false;
    bool hasSecond = false;
};

NoiseTerm MakeNoiseTerm(const Sequence& read, int k)
{
    NoiseTerm term;
    term.clean = HasFlag(read, k, kCleanCalledPeak);
    if (term.clean)
        term.called = static_cast<double>(read.resMajor1[k]) * read.resMajor1[k];
    term.hasSecond = read.height2[k] != 0 && read.resMajor1[k] > kLogThreeQuarters;
    if (term.hasSecond)
        term.second = static_cast<double>(read.resMajor2[k]) * read.resMajor2[k];
    return term;
}

// Squared residuals of bases, added to the noise sums.
struct NoiseSums {
    double called = 0.0;
    int calledCount = 0;
    double second = 0.0;
    int secondCount = 0;

    // True when the base is a clean called peak.
    bool Add(const NoiseTerm& term)
    {
        if (term.clean) {
            called += term.called;
            ++calledCount;
        }
        if (term.hasSecond) {
            second += term.second;
            ++secondCount;
        }
        return term.clean;
    }
};

void EstimateNoise(Sequence& read)
{
    const int n = read.unpaddedLength;
    std::vector<NoiseTerm> terms(static_cast<size_t>(std::max(n, 0)) + 1);
    for (int k = 1; k <= n; ++k)
        terms[static_cast<size_t>(k)] = MakeNoiseTerm(read, k);

    if (!read.average1.Covers(n) || !read.average2.Covers(n)) {
        read.average1.Resize(1, n);
        read.average2.Resize(1, n);
    }

    NoiseSums wide;
    const int first = std::max(read.qualityStart, 1);
    const int last = std::min(read.qualityEnd, n);
    for (int k = first; k <= last; ++k) {
        if (HasFlag(read, k, kUsableSecondPeak | kShoulderRemoved))
            wide.Add(terms[static_cast<size_t>(k)]);
    }
    const double calledNoise = wide.calledCount == 0 ? wide.called : wide.called / wide.calledCount;
    const double secondNoise = wide.secondCount == 0 ? wide.second : wide.second / wide.secondCount;

    for (int i = 1; i <= n; ++i) {
        NoiseSums local;
        local.called = kNoisePseudoCount * calledNoise;
        local.calledCount = kNoisePseudoCount;
        local.second = kNoisePseudoCount * secondNoise;
        local.secondCount = kNoisePseudoCount;
        int clean = 0;
        for (int k = i - 1; k >= 1 && k >= i - kNoiseReach && clean < kNoiseCleanPeaks; --k)
            clean += local.Add(terms[static_cast<size_t>(k)]) ? 1 : 0;
        clean = 0;
        for (int k = i + 1; k <= n - 1 && k <= i + kNoiseReach && clean < kNoiseCleanPeaks; ++k)
            clean += local.Add(terms[static_cast<size_t>(k)]) ? 1 : 0;
        read.average1[i] = static_cast<float>(local.called / local.calledCount);
        read.average2[i] = static_cast<float>(local.second / local.secondCount);
    }
}

}  // namespace

void Sequence::ComputePeakStatistics()
{
    ComputeReadPeaks();
    AddStrandSums();
}

void Sequence::ComputeReadPeaks()
{
    if (!valid || contig == nullptr)
        return;
    const int n = unpaddedLength;
    DeriveCalledAndSecondHeights();
    if (!state.Covers(n))
        AllocateAnalysisArrays();

    for (int i = 1; i <= n; ++i)
        SettleSecondPeak(*this, i);

    for (int p = spanStart; p < spanEnd; ++p) {
        if (!HasGoodBaseAt(p))
            continue;
        const char consensusBase = ConsensusBaseAt(*contig, p);
        if (consensusBase != 0 && base1[siteIndex()] != consensusBase)
            ResolveDisagreement(*this, siteIndex(), consensusBase);
    }

    for (int j = 2; j <= n - 1; ++j)
        RemoveShoulder(*this, j);

    OffsetArray<float> calledLog(1, n);
    OffsetArray<float> secondLog(1, n);
    for (int i = 1; i <= n; ++i) {
        calledLog[i] = LogHeight(height1[i]);
        secondLog[i] = LogHeight(height2[i]);
        if (height1[i] > 2 * static_cast<long>(height2[i]) && areaRatio[i] < 0.5f)
            state[i] |= kCleanCalledPeak;
    }

    ComputeResiduals(*this, calledLog, secondLog);
    CorrectSecondPeakContext(*this);
    const int group = CalledGroup(*this);
    strandMeans[0] = &contig->strandSum[group];
    strandMeans[1] = &contig->strandSum[group + 1];
}

void Sequence::AddStrandSums()
{
    if (!valid || contig == nullptr)
        return;
    const int group = CalledGroup(*this);
    strandMeans[0] = &contig->strandSum[group];
    strandMeans[1] = &contig->strandSum[group + 1];
    AddStrandSums(spanStart, spanEnd);
}

void Sequence::AddStrandSums(int from, int to)
{
    if (!valid || contig == nullptr)
        return;
    const int group = CalledGroup(*this);
    std::vector<double>& calledCount = contig->strandCount[group];
    std::vector<double>& secondCount = contig->strandCount[group + 1];
    const int end = std::min(to, spanEnd);
    for (int p = std::max(from, spanStart); p < end; ++p) {
        if (!HasGoodBaseAt(p))
            continue;
        const int i = siteIndex();
        const char consensusBase = ConsensusBaseAt(*contig, p);
        if (consensusBase == 0 || base1[i] != consensusBase || !HasFlag(*this, i, kCleanCalledPeak))
            continue;
        const size_t at = contig->WorkingIndex(p);
        strandMeans[0]->at(at) += resMajor1[i];
        calledCount.at(at) += 1.0;
        if (height2[i] != 0) {
            strandMeans[1]->at(at) += resMajor2[i];
            secondCount.at(at) += 1.0;
        }
    }
}

void Sequence::NormalizeResiduals()
{
    if (!valid || contig == nullptr)
        return;
    const int group = CalledGroup(*this);
    strandMeans[0] = &contig->strandMean[group];
    strandMeans[1] = &contig->strandMean[group + 1];

    for (int p = spanStart; p < spanEnd; ++p) {
        if (!HasGoodBaseAt(p))
            continue;
        const size_t at = contig->WorkingIndex(p);
        const double calledMean = strandMeans[0]->at(at);
        // No clean agreeing read of this strand here: nothing to correct.
        if (calledMean == 0.0)
            continue;
        const int i = siteIndex();
        resMajor1[i] -= calledMean;
        if (HasFlag(*this, i, kUsableSecondPeak)) {
            resMajor2[i] -= strandMeans[1]->at(at);
            resMinor2[i] -= calledMean;
        }
    }

    EstimateNoise(*this);
}

}  // namespace Duskmar
