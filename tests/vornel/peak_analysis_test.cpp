#include "vornel/peak_analysis.h"

#include <random>

#include <gtest/gtest.h>

namespace Vornel {
namespace {

struct Trace {
    std::vector<std::uint16_t> ch[4];
    std::string bases;
    std::vector<int> peaks;  // with the point count last

    explicit Trace(int points)
    {
        for (auto& c : ch)
            c.assign(points, 0);
    }
    void Call(char base, int peak)
    {
        if (!peaks.empty())
            peaks.pop_back();
        bases += base;
        peaks.push_back(peak);
        peaks.push_back(static_cast<int>(ch[0].size()));
    }
};

struct Analysed {
    explicit Analysed(Trace& t) : analysis(t.ch, t.bases, t.peaks) { analysis.Run(work); }
    std::vector<std::uint16_t> work = std::vector<std::uint16_t>(PeakAnalysis::kWorkSize, 0);
    PeakAnalysis analysis;
};

const int A = 0, C = 1, G = 2, T = 3;

TEST(PeakAnalysis, LargestSampleIsScaledTo65280)
{
    Trace t(20);
    t.ch[A][5] = 600;
    t.ch[C][6] = 100;
    t.ch[G][7] = 2;
    t.Call('A', 5);
    Analysed r(t);
    EXPECT_EQ(t.ch[A][5], 65280);
    EXPECT_EQ(t.ch[C][6], 10880);
    EXPECT_EQ(t.ch[G][7], 217);  // 217.6 truncated
}

TEST(PeakAnalysis, ShortTraceIsNotEqualisedAndHasNoAreas)
{
    Trace t(1501);
    t.ch[A][1400] = 65280;
    t.ch[C][1401] = 30000;
    t.Call('A', 1400);
    Analysed r(t);
    EXPECT_EQ(t.ch[C][1401], 30000);
    EXPECT_EQ(r.analysis.mean, (std::vector<int>{0, 0, 0, 0}));
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(r.analysis.area[c][0], 0) << c;
    EXPECT_EQ(r.analysis.amplitude[A][0], 65280);
}

// Equalisation multiplies samples by a mean: 65280 x 40000 passes 2^31,
// and the result must still be the exact quotient.
TEST(PeakAnalysis, RescalingDoesNotOverflow)
{
    Trace t(1700);
    // Maxima of the summed signal at 1600 (A dominant after it: 65000) and
    // 1650 (C dominant after it: 40000).
    t.ch[A][1599] = 1000, t.ch[A][1600] = 65280, t.ch[A][1601] = 65000;
    t.ch[C][1649] = 1000, t.ch[C][1650] = 50000, t.ch[C][1651] = 40000;
    t.Call('A', 1600);
    t.Call('C', 1650);
    Analysed r(t);
    EXPECT_EQ(r.analysis.mean, (std::vector<int>{65000, 40000, 0, 0}));
    EXPECT_EQ(t.ch[A][1600], 40172);  // 65280 x 40000 / 65000
    EXPECT_EQ(t.ch[A][1599], 615);  // 1000 x 40000 / 65000
    EXPECT_EQ(t.ch[C][1650], 50000);
}

TEST(PeakAnalysis, SummedSignalWrapsAt16Bits)
{
    Trace t(1700);
    // At 1600 the four channels sum to 70000, which wraps to 4464: below
    // its neighbours (5000 each), so 1600 is no maximum, while 1599 and
    // 1601 are.
    t.ch[T][1000] = 65280;
    for (int c = 0; c < 4; ++c)
        t.ch[c][1600] = 17500;
    t.ch[G][1598] = 100, t.ch[G][1599] = 5000, t.ch[G][1600] = 17500;
    t.ch[C][1601] = 5000, t.ch[C][1602] = 100;
    t.ch[A][1601] = 0;
    t.ch[G][1601] = 0;
    t.ch[T][1601] = 0;
    // After 1599 (sample 1600): A, C, G, T all 17500: A wins the tie.
    // After 1601 (sample 1602): C 100.
    t.Call('A', 1600);
    Analysed r(t);
    EXPECT_EQ(r.analysis.mean, (std::vector<int>{17500, 100, 0, 0}));
}

TEST(PeakAnalysis, PeakIsTheSampleAfterTheFirstBestQualifyingMaximum)
{
    Trace t(40);
    t.ch[T][39] = 65280;  // keeps the scale at 1
    t.Call('A', 10);  // window 6..14
    t.Call('C', 20);  // window 16..24
    t.Call('G', 30);  // window 26..34
    t.ch[A][8] = 50;
    t.ch[A][12] = 50;  // equal: the first stays
    t.ch[A][13] = 20;
    // A gentle hill: no sample rises 4 above its neighbours' mean twice.
    const int hill[] = {1, 2, 3, 3, 3, 2, 1};
    for (int k = 0; k < 7; ++k)
        t.ch[C][17 + k] = static_cast<std::uint16_t>(hill[k]);
    t.ch[A][28] = 2, t.ch[A][29] = 1;  // 2 x 2 - 0 - 1 = 3: not enough
    t.ch[G][18] = 40, t.ch[G][19] = 0;  // another base's window
    Analysed r(t);
    EXPECT_EQ(r.analysis.position[A][0], 9);
    EXPECT_EQ(r.analysis.amplitude[A][0], 50);
    // Nothing qualifies for C under its own call: its own peak position
    // and the sample there.
    EXPECT_EQ(r.analysis.position[C][1], 20);
    EXPECT_EQ(r.analysis.amplitude[C][1], 3);
    // Nothing under a call of another letter: 0 and 0.
    EXPECT_EQ(r.analysis.position[A][1], 0);
    EXPECT_EQ(r.analysis.amplitude[A][1], 0);
    EXPECT_EQ(r.analysis.position[G][1], 19);
    EXPECT_EQ(r.analysis.amplitude[G][1], 40);
    EXPECT_EQ(r.analysis.position[G][2], 30);  // fallback, sample 0
    EXPECT_EQ(r.analysis.amplitude[G][2], 0);
    EXPECT_EQ(r.analysis.position[A][2], 0);
    EXPECT_EQ(r.analysis.amplitude[A][2], 0);
}

TEST(PeakAnalysis, WindowsStayInsideTheTrace)
{
    Trace t(6);
    t.ch[A][0] = 65280;
    t.ch[C][5] = 500;
    t.Call('A', 0);
    t.Call('C', 5);
    Analysed r(t);
    EXPECT_EQ(r.analysis.position[A][0], 0);
    EXPECT_EQ(r.analysis.amplitude[A][0], 65280);
    EXPECT_EQ(r.analysis.position[C][1], 5);
    EXPECT_EQ(r.analysis.amplitude[C][1], 500 * 65280 / 65280);
}

TEST(PeakAnalysis, SecondBaseIsTheStrongestOtherChannel)
{
    Trace t(60);
    t.ch[T][59] = 65280;
    // base 0 (A, window 1..14): C and G tie at 30: C, the earlier, wins.
    t.ch[A][10] = 100, t.ch[C][8] = 30, t.ch[G][12] = 30;
    t.Call('A', 10);
    // base 1 (C, window 16..24): nothing else: N.
    t.ch[C][20] = 100;
    t.Call('C', 20);
    // base 2 (N): N whatever the channels hold, but amplitudes are kept.
    t.ch[G][30] = 70;
    t.Call('N', 30);
    Analysed r(t);
    EXPECT_EQ(r.analysis.secondBase, "CNN");
    EXPECT_EQ(r.analysis.secondPosition, (std::vector<int>{9, 0, 0}));
    EXPECT_EQ(r.analysis.amplitude[G][2], 70);
}

TEST(PeakAnalysis, AreasShareEachRunByAmplitude)
{
    Trace t(2000);
    // Samples 1499 to 2499 give the means: maxima at 1600 (A after it:
    // 8192) and 1700 (C after it: 8192); A and C keep their scale.
    t.ch[T][1900] = 65280;
    t.ch[A][1599] = 100, t.ch[A][1600] = 9000, t.ch[A][1601] = 8192;
    t.ch[C][1699] = 100, t.ch[C][1700] = 9000, t.ch[C][1701] = 8192;
    // One run of A holding two peaks: 1599..1601 and on through 1612; the
    // second peak is flat on top, so it is no maximum of the sum.
    for (int k = 1602; k <= 1612; ++k)
        t.ch[A][k] = 10;
    t.ch[A][1609] = 4000, t.ch[A][1610] = 4000;
    t.Call('A', 1600);
    t.Call('A', 1609);
    t.Call('C', 1700);
    Analysed r(t);
    ASSERT_EQ(r.analysis.mean[A], 8192);
    ASSERT_EQ(r.analysis.mean[C], 8192);
    const long long run = 100 + 9000 + 8192 + 9 * 10 + 2 * 4000;
    ASSERT_EQ(r.analysis.position[A][0], 1601);
    ASSERT_EQ(r.analysis.position[A][1], 1610);
    const double factor = double(run) * 8192 / (9000 + 4000) / 16384;
    EXPECT_EQ(r.analysis.area[A][0], static_cast<long long>(9000 * factor));
    EXPECT_EQ(r.analysis.area[A][1], static_cast<long long>(4000 * factor));
    // C's run holds the third call only.
    const double cf = double(100 + 9000 + 8192) * 8192 / 9000 / 16384;
    EXPECT_EQ(r.analysis.area[C][2], static_cast<long long>(9000 * cf));
    EXPECT_EQ(r.analysis.area[C][0], 0);
}

TEST(PeakAnalysis, AmplitudeSumOfARunWrapsAt16Bits)
{
    Trace t(2000);
    t.ch[T][1900] = 65280;
    // Mean of A: 1000 (after the maxima at 1600 and 1700).
    t.ch[A][1599] = 10, t.ch[A][1600] = 40000, t.ch[A][1601] = 1000;
    t.ch[A][1602] = 10;
    t.ch[A][1699] = 10, t.ch[A][1700] = 30000, t.ch[A][1701] = 1000;
    for (int k = 1603; k < 1699; ++k)
        t.ch[A][k] = 1;  // one run from 1599 to 1701
    t.Call('A', 1600);
    t.Call('A', 1700);
    Analysed r(t);
    ASSERT_EQ(r.analysis.mean[A], 1000);
    long long run = 10 + 40000 + 1000 + 10 + 96 + 10 + 30000 + 1000;
    unsigned heights = (40000 + 30000) & 0xFFFF;  // 4464
    double factor = double(run) * 1000 / heights / 16384;
    EXPECT_EQ(r.analysis.area[A][0], static_cast<long long>(40000 * factor));
    EXPECT_EQ(r.analysis.area[A][1], static_cast<long long>(30000 * factor));
}

// The scans for the ends of runs of zeros and of non-zero samples must
// stop at the same sample whatever the lengths: a run of A that holds the
// call and goes on for a tail of 10s, behind a gap of zeros that follows a
// lone sample, and a run that ends with the trace.
TEST(PeakAnalysis, RunTotalsHoldForEveryRunAndGapLength)
{
    for (int tail = 0; tail <= 17; ++tail) {
        for (int gap = 1; gap <= 17; ++gap) {
            for (bool toTheEnd : {false, true}) {
                const int points = toTheEnd ? 1602 + tail : 2000;
                Trace t(points);
                t.ch[T][1300] = 65280;
                t.ch[A][1598 - gap] = 5;  // a maximum with nothing after it
                t.ch[A][1599] = 100, t.ch[A][1600] = 9000, t.ch[A][1601] = 8192;
                for (int k = 1602; k < 1602 + tail; ++k)
                    t.ch[A][k] = 10;
                t.Call('A', 1600);
                Analysed r(t);
                ASSERT_EQ(r.analysis.mean[A], 8192) << tail << " " << gap << " " << toTheEnd;
                ASSERT_EQ(r.analysis.position[A][0], 1601);
                const long long run = 100 + 9000 + 8192 + 10 * tail;
                const double factor = double(run) * 8192 / 9000 / 16384;
                EXPECT_EQ(r.analysis.area[A][0], static_cast<long long>(9000 * factor))
                    << tail << " " << gap << " " << toTheEnd;
            }
        }
    }
}

TEST(PeakAnalysis, RescalingOfLowChannelsIsExact)
{
    // Channel A stays below the point count after scaling, so its samples
    // go through a table of quotients rather than one division each.
    Trace t(2000);
    t.ch[T][1000] = 65280;  // outside the window: T gets no count
    t.ch[A][1599] = 7, t.ch[A][1600] = 1500, t.ch[A][1601] = 1201, t.ch[A][1602] = 1;
    t.ch[C][1699] = 5, t.ch[C][1700] = 900, t.ch[C][1701] = 600;
    t.Call('A', 1600);
    t.Call('C', 1700);
    Analysed r(t);
    ASSERT_EQ(r.analysis.mean, (std::vector<int>{1201, 600, 0, 0}));
    // s x 600 / 1201, rounded down.
    EXPECT_EQ(t.ch[A][1599], 3);
    EXPECT_EQ(t.ch[A][1600], 749);
    EXPECT_EQ(t.ch[A][1601], 600);
    EXPECT_EQ(t.ch[A][1602], 0);
    EXPECT_EQ(t.ch[C][1700], 900);
    EXPECT_EQ(t.ch[T][1000], 65280);
}

// Every sample value the scaling can meet, for divisors from the smallest
// to the largest: each result must be the exact quotient, rounded down.
TEST(PeakAnalysis, ScalingIsExactForEverySampleValue)
{
    for (int largest : {1, 3, 255, 1201, 4097, 32767, 65279, 65281, 65535}) {
        Trace t(largest + 1);
        for (int s = 0; s <= largest; ++s)
            t.ch[G][s] = static_cast<std::uint16_t>(s);  // rises throughout: no equalisation
        t.Call('G', 0);
        Analysed r(t);
        for (int s = 0; s <= largest; ++s)
            ASSERT_EQ(t.ch[G][s], static_cast<std::uint16_t>(std::uint64_t(s) * 65280 / largest))
                << "sample " << s << " of largest " << largest;
    }
}

// The same for the equalisation: A's mean is the divisor, C's the factor,
// and A's samples after the window run through every value up to 65280
// (the largest, so that the scaling leaves them alone).
TEST(PeakAnalysis, EqualisationIsExactForEverySampleValue)
{
    const int pairs[][2] = {{1, 3}, {600, 1201}, {12345, 65000}, {65000, 65179}, {4096, 8192}};
    for (const auto& pair : pairs) {
        const int factor = pair[0], divisor = pair[1];
        Trace t(PeakAnalysis::kWorkSize + 65281);
        t.ch[A][1599] = 10, t.ch[A][1600] = static_cast<std::uint16_t>(divisor + 100);
        t.ch[A][1601] = static_cast<std::uint16_t>(divisor);
        t.ch[C][1699] = 10, t.ch[C][1700] = static_cast<std::uint16_t>(factor + 100);
        t.ch[C][1701] = static_cast<std::uint16_t>(factor);
        for (int s = 0; s <= 65280; ++s)
            t.ch[A][PeakAnalysis::kWorkSize + s] = static_cast<std::uint16_t>(s);
        t.Call('A', 1600);
        Analysed r(t);
        ASSERT_EQ(r.analysis.mean, (std::vector<int>{divisor, factor, 0, 0}));
        EXPECT_EQ(t.ch[C][1700], factor + 100);
        for (int s = 0; s <= 65280; ++s)
            ASSERT_EQ(t.ch[A][PeakAnalysis::kWorkSize + s],
                static_cast<std::uint16_t>(std::uint64_t(s) * factor / divisor))
                << "sample " << s << " times " << factor << " / " << divisor;
    }
}

// The equalisation window opens at sample 1499 for the summed signal and at
// 1500 for its maxima (the dominant channel is read one sample later), so a
// trace needs 1502 points before it can be equalised at all. Each case puts
// a hill of A samples at three chosen samples; where a later hill of C (at
// 1600) exists, a counted A hill lowers C to A's height.
struct EqualisationCase {
    const char* name;
    int points;
    int first;  // sample of the hill's first value
    std::uint16_t hill[3];  // A at first, first + 1, first + 2
    bool withC;
    std::vector<int> mean;
};

class EqualisationWindow : public ::testing::TestWithParam<EqualisationCase> { };

INSTANTIATE_TEST_SUITE_P(Cases, EqualisationWindow,
    ::testing::Values(
        // Maximum at 1500, A after it: the first maximum counted.
        EqualisationCase{
            "MaximumAt1500In1502Points", 1502, 1499, {1000, 30000, 20000}, false, {20000, 0, 0, 0}},
        // The same samples one point shorter: no sample after the maximum.
        EqualisationCase{
            "MaximumAt1500In1501Points", 1501, 1499, {1000, 30000, 0}, false, {0, 0, 0, 0}},
        // Maximum at 1499: before the window.
        EqualisationCase{
            "MaximumAt1499In1501Points", 1501, 1498, {1000, 30000, 20000}, false, {0, 0, 0, 0}},
        EqualisationCase{
            "MaximumAt1499In1700Points", 1700, 1498, {1000, 30000, 20000}, true, {0, 40000, 0, 0}},
        // Falling from 1499 on: the sum at 1499 keeps 1500 from being a
        // maximum.
        EqualisationCase{
            "FallingFrom1499", 1700, 1499, {40000, 30000, 20000}, true, {0, 40000, 0, 0}},
        EqualisationCase{"MaximumAt1500BeforeALaterOne", 1700, 1499, {1000, 30000, 20000}, true,
            {20000, 40000, 0, 0}}),
    [](const ::testing::TestParamInfo<EqualisationCase>& info) {
        return std::string(info.param.name);
    });

TEST_P(EqualisationWindow, CountsOnlyMaximaFromSample1500)
{
    const EqualisationCase c = GetParam();
    Trace t(c.points);
    t.ch[T][100] = 65280;  // keeps the scale at 1
    for (int k = 0; k < 3; ++k)
        if (c.first + k < c.points)
            t.ch[A][c.first + k] = c.hill[k];
    if (c.withC)
        t.ch[C][1599] = 1000, t.ch[C][1600] = 50000, t.ch[C][1601] = 40000;
    t.Call('A', c.first + 1);
    if (c.withC)
        t.Call('C', 1600);
    Analysed r(t);
    EXPECT_EQ(r.analysis.mean, c.mean);
    const bool lowered = c.withC && c.mean[A] != 0;
    if (c.withC) {
        EXPECT_EQ(t.ch[C][1600], lowered ? 25000 : 50000);  // 50000 x 20000 / 40000
    }
    // The hill itself belongs to the channel with the smaller mean.
    for (int k = 0; k < 3; ++k) {
        if (c.first + k < c.points) {
            EXPECT_EQ(t.ch[A][c.first + k], c.hill[k]) << k;
        }
    }
}

TEST(PeakAnalysis, SummedSignalStartsAtSample1499)
{
    Trace t(1700);
    t.ch[T][100] = 65280;
    t.ch[A][1498] = 7, t.ch[A][1499] = 9;
    t.ch[C][1499] = 2, t.ch[G][1500] = 5;
    t.Call('A', 1499);
    Analysed r(t);
    EXPECT_EQ(r.work[1498], 0);
    EXPECT_EQ(r.work[1499], 11);
    EXPECT_EQ(r.work[1500], 5);
    EXPECT_EQ(r.work[1699], 0);
}

// The areas by the plain walk: every run of non-zero samples in turn, the
// bases passed with one cursor.
std::vector<long long> AreasByEveryRun(
    const std::vector<std::uint16_t>& ch, const PeakAnalysis& a, int c)
{
    const int points = static_cast<int>(ch.size());
    const int count = static_cast<int>(a.position[c].size());
    std::vector<long long> area(count, 0);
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
        while (base < count && a.position[c][base] < start)
            area[base++] = 0;
        const int first = base;
        unsigned heights = 0;
        while (base < count && a.position[c][base] <= last)
            heights += static_cast<unsigned>(a.amplitude[c][base++]);
        heights &= 0xFFFF;
        const double factor =
            heights != 0 ? double(total) * a.mean[c] / heights / 16384 : a.mean[c] / 16384.0;
        for (int b = first; b < base; ++b)
            area[b] = static_cast<long long>(a.amplitude[c][b] * factor);
    }
    return area;
}

// The second base of every call as the first strongest other channel
// above 0, found by comparing each channel with the best so far.
void ExpectSecondBasesByFirstStrongest(const Trace& t, const PeakAnalysis& a)
{
    const std::string letters = "ACGT";
    for (std::size_t i = 0; i < t.bases.size(); ++i) {
        const std::size_t called = letters.find(t.bases[i]);
        int best = -1;
        for (int c = 0; c < 4 && called != std::string::npos; ++c)
            if (c != static_cast<int>(called) && a.amplitude[c][i] > 0 &&
                (best < 0 || a.amplitude[c][i] > a.amplitude[best][i]))
                best = c;
        ASSERT_EQ(a.secondBase[i], best < 0 ? 'N' : letters[best]) << "call " << i;
        ASSERT_EQ(a.secondPosition[i], best < 0 ? 0 : a.position[best][i]) << "call " << i;
    }
}

// The area walk skips the runs that end before the cursor's base. Traces
// of scattered runs and gaps, with calls of every letter, so that bases
// without a peak in a channel (position 0) come between bases far ahead,
// and runs hold no base, one or several: the areas must be those of the
// walk over every run. The second bases, among amplitudes with ties and
// zeros, are checked on the same traces.
TEST(PeakAnalysis, AreasAreThoseOfTheWalkOverEveryRun)
{
    std::mt19937 random(20);
    const char letters[] = "ACGTN";
    for (int trial = 0; trial < 300; ++trial) {
        const int points = 1600 + static_cast<int>(random() % 1200);
        Trace t(points);
        for (int c = 0; c < 4; ++c) {
            for (int k = 0; k < points;) {
                const int gap = static_cast<int>(random() % 12);
                const int run = static_cast<int>(random() % 30);
                k += gap;
                for (int j = 0; j < run && k < points; ++j, ++k)
                    t.ch[c][k] = static_cast<std::uint16_t>(random() % (trial % 2 ? 60000 : 300));
            }
        }
        for (int peak = static_cast<int>(random() % 8); peak < points;
             peak += 1 + static_cast<int>(random() % 20))
            t.Call(letters[random() % 5], peak);
        Analysed r(t);
        for (int c = 0; c < 4; ++c)
            ASSERT_EQ(r.analysis.area[c], AreasByEveryRun(t.ch[c], r.analysis, c))
                << "trial " << trial << " channel " << c;
        ExpectSecondBasesByFirstStrongest(t, r.analysis);
    }
}

// A run of samples longer than the block sums can hold without being
// emptied, whose total passes 2^32.
TEST(PeakAnalysis, TotalOfARunPastTheBlockSumsIsExact)
{
    Trace t(300000);
    for (auto& s : t.ch[A])
        s = 60000;
    t.ch[A][1600] = 65000;  // the only maximum of the summed signal
    t.Call('A', 1600);
    Analysed r(t);
    ASSERT_EQ(r.analysis.mean[A], 60000LL * 65280 / 65000);
    ASSERT_EQ(r.analysis.position[A][0], 1601);
    ASSERT_GT(r.analysis.area[A][0], 0);
    EXPECT_EQ(r.analysis.area[A], AreasByEveryRun(t.ch[A], r.analysis, A));
}

}  // namespace
}  // namespace Vornel
