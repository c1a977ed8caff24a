#include "vornel/peak_analysis.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace Vornel {

namespace {

const char kLetters[] = "ACGT";

int ChannelOf(char letter)
{
    const char* p = letter ? std::strchr(kLetters, letter) : nullptr;
    return p ? static_cast<int>(p - kLetters) : -1;
}

// The values floor(s x factor / divisor) for s = 0 .. largest, built by
// additions alone: a lookup per sample instead of a division per sample.
// Exact: s x factor = q x divisor + r with 0 <= r < divisor at every step.
std::vector<std::uint16_t> QuotientTable(std::uint32_t factor, std::uint32_t divisor, std::uint16_t largest)
{
    std::vector<std::uint16_t> table(std::size_t(largest) + 1);
    const std::uint32_t qstep = factor / divisor;
    const std::uint32_t rstep = factor % divisor;
    std::uint32_t q = 0, r = 0;
    for (std::size_t v = 0; v < table.size(); ++v) {
        table[v] = static_cast<std::uint16_t>(q);
        q += qstep;
        r += rstep;
        if (r >= divisor) {
            r -= divisor;
            ++q;
        }
    }
    return table;
}

// floor(x / d) for every 32-bit x: a floating-point estimate corrected by
// one either way, for where a table would be longer than the samples.
std::uint32_t Quotient(std::uint32_t x, std::uint32_t d, double inverse)
{
    auto q = static_cast<std::uint32_t>(static_cast<double>(x) * inverse);
    std::uint64_t product = std::uint64_t(q) * d;
    if (product > x)
        --q;
    else if (product + d <= x)
        ++q;
    return q;
}

// Every sample s becomes floor(s x factor / divisor); factor <= divisor.
void Rescale(std::vector<std::uint16_t>& samples, std::uint32_t factor, std::uint32_t divisor);

void ApplyTable(std::vector<std::uint16_t>& samples, const std::vector<std::uint16_t>& table)
{
    for (std::uint16_t& s : samples)
        s = table[s];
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

void Rescale(std::vector<std::uint16_t>& samples, std::uint32_t factor, std::uint32_t divisor)
{
    if (samples.empty())
        return;
    const std::uint16_t top = *std::max_element(samples.begin(), samples.end());
    if (std::size_t(top) < samples.size()) {
        ApplyTable(samples, QuotientTable(factor, divisor, top));
        return;
    }
    // A sample times a mean can pass 2^31 but not 2^32.
    const double inverse = 1.0 / divisor;
    for (std::uint16_t& s : samples)
        s = static_cast<std::uint16_t>(Quotient(std::uint32_t(s) * factor, divisor, inverse));
}

}  // namespace

PeakAnalysis::PeakAnalysis(std::vector<std::uint16_t> channels[4], const std::string& calls,
                           const std::vector<int>& peaks)
    : mean(4, 0), samples(channels), bases(calls), peaks(peaks),
      points(static_cast<int>(channels[0].size())), count(static_cast<int>(calls.size()))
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
    for (int c = 0; c < 4; ++c)
        FindPeaks(c);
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
    // Real traces peak far below 65280: one short table serves all samples.
    const std::vector<std::uint16_t> table = QuotientTable(65280, largest, largest);
    for (int c = 0; c < 4; ++c)
        ApplyTable(samples[c], table);
}

// Brings the channels to one height, judged by the dominant channel after
// each local maximum of the summed signal in samples 1499 to 2499.
void PeakAnalysis::Equalise(std::vector<std::uint16_t>& work)
{
    const int limit = std::min(points, kWorkSize);
    if (limit > 1498)
        for (int k = 1499; k < limit; ++k)
            work[k] = static_cast<std::uint16_t>(samples[0][k] + samples[1][k] + samples[2][k] + samples[3][k]);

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
        Rescale(samples[c], static_cast<std::uint32_t>(smallest), static_cast<std::uint32_t>(mean[c]));
    }
}

void PeakAnalysis::FindPeaks(int c)
{
    const std::vector<std::uint16_t>& ch = samples[c];
    for (int i = 0; i < count; ++i) {
        int before = i > 0 ? peaks[i - 1] : 0;
        int lo = (before + peaks[i]) / 2;
        int hi = (peaks[i] + peaks[i + 1]) / 2;
        // Only where both neighbours are samples of the channel.
        int from = std::max(lo + 1, 1);
        int to = std::min(hi - 1, points - 2);
        int best = 0;
        int at = -1;
        for (int m = from; m <= to; ++m) {
            int v = ch[m];
            if (v > best && 2 * v - ch[m - 1] - ch[m + 1] > 3) {
                best = v;
                at = m + 1;
            }
        }
        if (at < 0) {
            if (bases[i] == kLetters[c]) {
                at = peaks[i];
                best = ch[peaks[i]];
            } else {
                at = 0;
                best = 0;
            }
        }
        position[c][i] = at;
        amplitude[c][i] = best;
    }
}

// Each run of non-zero samples shares its total among the peaks inside it
// in proportion to their amplitudes.
void PeakAnalysis::FindAreas(int c)
{
    const std::vector<std::uint16_t>& ch = samples[c];
    int base = 0;
    int k = 0;
    while (base < count) {
        while (k < points && ch[k] == 0)
            ++k;
        if (k >= points)
            break;
        const int start = k;
        long long total = 0;
        while (k < points && ch[k] != 0)
            total += ch[k++];
        const int last = k - 1;

        while (base < count && position[c][base] < start)
            area[c][base++] = 0;
        const int first = base;
        unsigned int heights = 0;
        while (base < count && position[c][base] <= last)
            heights += static_cast<unsigned int>(amplitude[c][base++]);
        heights &= 0xFFFF;
        double factor = heights != 0 ? double(total) * mean[c] / heights / 16384 : mean[c] / 16384.0;
        for (int b = first; b < base; ++b)
            area[c][b] = TruncateToInteger(amplitude[c][b] * factor);
    }
}

void PeakAnalysis::FindSecondBase(int i)
{
    int called = ChannelOf(bases[i]);
    secondBase[i] = 'N';
    secondPosition[i] = 0;
    if (called < 0)
        return;
    int best = -1;
    for (int c = 0; c < 4; ++c)
        if (c != called && amplitude[c][i] > 0 && (best < 0 || amplitude[c][i] > amplitude[best][i]))
            best = c;
    if (best < 0)
        return;
    secondBase[i] = kLetters[best];
    secondPosition[i] = position[best][i];
}

}  // namespace Vornel
