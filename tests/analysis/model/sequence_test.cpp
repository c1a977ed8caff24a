/*
 * Checks how a read relates padded text, called bases and contig positions, and how trace data,
 * the quality window and site results build on that. Most tests fill a read with Load.
 * SetQualityRegion then gives a clip in padded positions, and ApplyQualityWindow narrows it and
 * adds the bases of a valid read to its contig's counts. Site queries store the position last
 * asked for, and calls such as SetGenotype act on that stored site. Aligned positions count from 0
 * and bases from 1 in contig direction, while PHD rows follow the read's own direction.
 */
#include "analysis/model/sequence.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/model/contig.h"
#include "analysis/model/options.h"
#include "analysis/model/text_sequence.h"
#include "support/captured_output.h"

namespace Duskmar {
namespace {

// Gives a read its bases and PHD rows by hand: quality q[i] and peak
// position 10 * i for row i.
void Load(Sequence& read, const char* padded, const std::vector<int>& q, int alignStart = 0,
    bool complemented = false, const char* name = "read")
{
    // The order matters: the text gives the number of bases, AllocateTraceData sizes the per-base
    // arrays from it, and only then is there room for the rows.
    read.Setup(String(name), alignStart, complemented, nullptr);
    read.SetPaddedSequence(String(padded));
    read.AllocateTraceData();
    // For a complemented read of four bases, row 1 belongs to base 4. There may be fewer rows than
    // bases; the remaining bases keep the values set by the allocation.
    for (size_t i = 0; i < q.size(); ++i) {
        PhdCall call;
        call.base = 'A';
        call.quality = q[i];
        call.peakPosition = 10 * static_cast<int>(i + 1);
        read.SetBaseCall(static_cast<int>(i + 1), call);
    }
}

std::vector<int> Repeat(int value, int count)
{
    return std::vector<int>(static_cast<size_t>(count), value);
}

std::vector<int> Join(std::initializer_list<std::vector<int>> parts)
{
    std::vector<int> all;
    for (const std::vector<int>& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Repeats ACGT up to n letters, so Bases(10) is ACGTACGTAC. The text has neither pads nor N, which
// makes padded positions and base numbers equal.
std::string Bases(int n)
{
    std::string text;
    for (int i = 0; i < n; ++i)
        text += "ACGT"[i % 4];
    return text;
}

TEST(Sequence, PaddedTextGivesTheMapAndTheCalledBases)
{
    Sequence read(nullptr);
    read.Setup(String("r1"), 4, true, nullptr);
    read.SetPaddedSequence(String("a*Cx*"));
    EXPECT_EQ(read.name, "r1");
    EXPECT_EQ(read.alignStart, 4);
    EXPECT_TRUE(read.complemented);
    EXPECT_EQ(read.paddedLength, 5);
    EXPECT_EQ(read.unpaddedLength, 3);
    // A base holds its own number, and a pad holds the negated number of the last base before it.
    // The pad after a is therefore -1 and the one after x is -3.
    EXPECT_EQ(read.alignMap, (std::vector<int>{1, -1, 2, 3, -3}));
    EXPECT_EQ(read.base1[1], 'A');
    EXPECT_EQ(read.base1[2], 'C');
    EXPECT_EQ(read.base1[3], 'N');
    // Without a clip the window ends one base before the last one, here 3 - 1 = 2.
    EXPECT_EQ(read.qualityStart, 0);
    EXPECT_EQ(read.qualityEnd, 2);
}

TEST(Sequence, PositionMaps)
{
    // A, pad, C, G, pad placed at aligned position 10.
    Sequence forward(nullptr);
    Load(forward, "A*CG*", {}, 10, false);
    Sequence reverse(nullptr);
    Load(reverse, "A*CG*", {}, 10, true);
    struct Case {
        int p;
        int unpaddedIndex;
        int readForward;
        int readComplemented;
    };
    // At a pad the two queries look in opposite directions. Position 11 lies between bases 1 and
    // 2: the unpadded index is 2, the base after it, while the forward read position is 1, the
    // base before it. A complemented read gives 3 + 1 - index, so 3 + 1 - 2 = 2 there and 0 at the
    // trailing pad, whose index is 4. Outside the read the answers are -1 and 0.
    const Case cases[] = {
        {10, 1, 1, 3},
        {11, 2, 1, 2},
        {12, 2, 2, 2},
        {13, 3, 3, 1},
        {14, 4, 3, 0},
        {9, -1, 0, 0},
        {15, -1, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(forward.GetUnpaddedIndex(c.p), c.unpaddedIndex) << "p " << c.p;
        EXPECT_EQ(reverse.GetUnpaddedIndex(c.p), c.unpaddedIndex) << "p " << c.p;
        EXPECT_EQ(forward.GetReadPosition(c.p), c.readForward) << "p " << c.p;
        EXPECT_EQ(reverse.GetReadPosition(c.p), c.readComplemented) << "p " << c.p;
    }
}

TEST(Sequence, LeadingPadOfAComplementedReadIsItsLastOwnBase)
{
    Sequence reverse(nullptr);
    Load(reverse, "*AC", {}, 0, true);
    // The pad takes the index of the base after it, 1, and the complement is 2 + 1 - 1 = 2. A
    // forward read looks for the base before the pad, finds none and answers 0.
    EXPECT_EQ(reverse.GetReadPosition(0), 2);
    EXPECT_EQ(reverse.GetReadPosition(1), 2);
    EXPECT_EQ(reverse.GetReadPosition(2), 1);
    Sequence forward(nullptr);
    Load(forward, "*AC", {}, 0, false);
    EXPECT_EQ(forward.GetReadPosition(0), 0);
}

TEST(Sequence, AlignedPositionOfABase)
{
    Sequence read(nullptr);
    Load(read, "**A*CG", {}, 5);
    // The map offset of the base is added to the start. A has two pads before it, so 5 + 2 = 7,
    // and C stands at offset 4, so 5 + 4 = 9.
    EXPECT_EQ(read.GetAlignedPosition(1), 7);
    EXPECT_EQ(read.GetAlignedPosition(2), 9);
    EXPECT_EQ(read.GetAlignedPosition(3), 10);
    // Below the first base: never before the map, the first base's place.
    EXPECT_EQ(read.GetAlignedPosition(0), 7);
    EXPECT_EQ(read.GetAlignedPosition(-4), 7);
    // Beyond the read: at or past its end.
    EXPECT_GE(read.GetAlignedPosition(4), 11);
    // Only a lower limit is required: 5 + 6 = 11 is the first position behind the six padded
    // characters.
    EXPECT_GE(read.GetAlignedPosition(40), 11);
}

TEST(Sequence, QualityClipTable)
{
    struct Case {
        const char* text;
        int first;
        int last;
        int start;
        int end;
        bool valid;
    };
    // Clip positions count padded characters from 1. In A*CG* the clip 3..4 covers C and G, which
    // are bases 2 and 3. A clip that begins or ends on a pad is widened to the next base outside
    // it. A first position of 0, a last one beyond the length of 5, or a -1 for the first alone
    // makes the read invalid.
    const Case cases[] = {
        {"A*CG*", 3, 4, 2, 3, true},
        {"A*CG*", 2, 4, 1, 3, true},  // starts on a pad: the base before it
        {"*ACG", 1, 3, 1, 2, true},  // a pad before the first base: 1
        {"A*CG*", 1, 2, 1, 2, true},  // ends on a pad: the base after it
        {"A*CG*", 1, 5, 1, 3, true},  // the base after the last pad is clamped to n
        {"A*CG*", -1, -1, 1, 2, true},  // no clip: 1..n - 1
        {"A*CG*", 0, 4, 0, 0, false},
        {"A*CG*", 1, 6, 0, 0, false},
        {"A*CG*", -1, 3, 0, 0, false},
    };
    for (const Case& c : cases) {
        Sequence read(nullptr);
        Load(read, c.text, {});
        read.SetQualityRegion(c.first, c.last);
        EXPECT_EQ(read.valid, c.valid) << c.text << " " << c.first << ".." << c.last;
        EXPECT_EQ(read.qualityEnd, c.end) << c.text << " " << c.first << ".." << c.last;
        // The start column of a rejected clip is not compared. The end of 0 is what marks its
        // window as empty.
        if (c.valid) {
            EXPECT_EQ(read.qualityStart, c.start) << c.text << " " << c.first << ".." << c.last;
        }
    }
}

TEST(Sequence, QualitiesAreCappedAndFollowTheOrientation)
{
    Sequence forward(nullptr);
    // Values from 60 to 90 are stored as 59, but 91 is out of range and becomes 0. phdQualities
    // keeps the 60 as it was given, so the two arrays can differ for one base.
    Load(forward, "ACGT", {59, 60, 90, 91});
    EXPECT_EQ(forward.quality[1], 59);
    EXPECT_EQ(forward.quality[2], 59);
    EXPECT_EQ(forward.quality[3], 59);
    EXPECT_EQ(forward.quality[4], 0);
    EXPECT_EQ(forward.phdQualities[2], 60);  // as read
    EXPECT_EQ(forward.peakPositions[3], 30);

    Sequence reverse(nullptr);
    // Base k takes its quality from row 4 + 1 - k. phdQualities and peakPositions stay in row
    // order, whereas GetPeakPosition takes a base number and converts it.
    Load(reverse, "ACGT", {10, 20, 30, 40}, 0, true);
    EXPECT_EQ(reverse.quality[1], 40);  // PHD row 4 is the first base in contig direction
    EXPECT_EQ(reverse.quality[4], 10);
    EXPECT_EQ(reverse.phdQualities[1], 10);
    EXPECT_EQ(reverse.GetPeakPosition(1), 40);
    EXPECT_EQ(reverse.GetPeakPosition(4), 10);
}

TEST(Sequence, ShortPhdFileLeavesDefinedData)
{
    Sequence read(nullptr);
    Load(read, "ACGTACGT", {30, 31});  // two rows for eight bases
    // Eight bases plus one extra slot at each end. The outer slots hold 0 and the largest int, so
    // the first and the last row also have neighbouring peaks to compare with.
    ASSERT_EQ(read.peakPositions.size(), 10u);
    EXPECT_EQ(read.peakPositions[0], 0);
    EXPECT_EQ(read.peakPositions[9], 0x7fffffff);
    for (int i = 3; i <= 8; ++i) {
        EXPECT_EQ(read.peakPositions[i], 0) << i;
        EXPECT_EQ(read.phdBases[i], 'N') << i;
        EXPECT_EQ(read.phdQualities[i], 0) << i;
        EXPECT_EQ(read.quality[i], 0) << i;
        EXPECT_EQ(read.loadedSecondBase[i], 'N') << i;
        EXPECT_EQ(read.height1[i], 0) << i;
        EXPECT_EQ(read.state[i], 0) << i;
    }
    char base;
    int quality, peak;
    read.GetBaseCall(2, base, quality, peak);
    EXPECT_EQ(base, 'A');
    EXPECT_EQ(quality, 31);
    EXPECT_EQ(peak, 20);
    // A row beyond the read is not stored.
    PhdCall call;
    call.quality = 50;
    // Row 9 would fall on the upper extra slot. Storing it would overwrite the limit that the last
    // base is compared with.
    read.SetBaseCall(9, call);
    EXPECT_EQ(read.peakPositions[9], 0x7fffffff);
}

// A POLY row at a called base with its A, C, G and T heights.
PolyRecord PolyRow(char secondBase, int secondPosition, float calledArea, float secondArea,
    std::array<int, 4> heights)
{
    PolyRecord row;
    row.secondBase = secondBase;
    row.secondPosition = secondPosition;
    row.calledArea = calledArea;
    row.secondArea = secondArea;
    row.heightA = heights[0];
    row.heightC = heights[1];
    row.heightG = heights[2];
    row.heightT = heights[3];
    return row;
}

TEST(Sequence, PolyDataFiltersTheSecondBase)
{
    // The called peak is mirrored at the second peak, 2 * second - called, and the result must lie
    // strictly between the neighbouring called peaks. For base 2 that is 2 * 22 - 20 = 24, between
    // 10 and 30, so G is kept. For base 3 it is 2 * 35 - 30 = 40, which equals the next peak, so T
    // is dropped. A second base equal to the called one is dropped whatever its position.
    const struct {
        const char* what;
        int position;
        PolyRecord row;
        char base2;
        char loadedSecondBase;
        float areaRatio;
        int height1;
        int height2;
        int heightT;
    } cases[] = {
        {"same base as the called one", 1, PolyRow('A', 11, 100, 50, {900, 80, 0, 0}), 'N', 'N',
            0.0f, 900, 0, 0},
        {"mirrored called peak at 24, between 10 and 30", 2,
            PolyRow('G', 22, 200, 50, {1, 700, 300, 4}), 'G', 'G', 0.25f, 700, 300, 4},
        {"mirrored at 40, the next called peak", 3, PolyRow('T', 35, 100, 60, {0, 0, 0, 500}), 'N',
            'N', 0.0f, 0, 0, 500},
        {"the last base: its right neighbour is the sentinel", 4,
            PolyRow('A', 40, 0, 60, {250, 0, 0, 0}), 'A', 'A', 0.0f, 0, 250, 0},
    };
    Sequence read(nullptr);
    Load(read, "ACGT", {30, 30, 30, 30});  // peaks 10, 20, 30, 40
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Needs the peak positions in place, because the second base is judged by them; hence Load
        // comes first.
        read.SetPolyData(c.position, c.row);
        EXPECT_EQ(read.base2[c.position], c.base2);
        EXPECT_EQ(read.loadedSecondBase[c.position], c.loadedSecondBase);
        // Second area over called area, 50 / 200 = 0.25 for base 2. The ratio is 0 when the second
        // base was dropped, and also when the called area is 0, where a division would fail.
        EXPECT_FLOAT_EQ(read.areaRatio[c.position], c.areaRatio);
        EXPECT_EQ(read.height1[c.position], c.height1);
        EXPECT_EQ(read.height2[c.position], c.height2);
        // The four channel heights are stored even when the second base is dropped: T keeps its
        // 500 at base 3 while height2 is 0.
        EXPECT_EQ(read.heightT[c.position], c.heightT);
    }
}

TEST(Sequence, PolyDataOfComplementedReadsAndUncalledBases)
{
    Sequence read(nullptr);
    Load(read, "ANGT", {30, 30, 30, 30}, 0, true);  // PHD rows are reversed
    // Base 1 is PHD row 4 (peak 40, neighbours 30 and the sentinel).
    read.SetPolyData(1, PolyRow('C', 38, 10, 5, {0, 77, 0, 0}));
    // Mirroring gives 2 * 38 - 40 = 36, which lies above the neighbour at 30 and below the upper
    // limit, so C is kept.
    EXPECT_EQ(read.base2[1], 'C');
    EXPECT_EQ(read.height2[1], 77);

    read.SetPolyData(2, PolyRow('G', 30, 10, 5, {0, 0, 300, 0}));  // base 'N': no channel
    // The second base passes the position test and heightG holds 300, yet both derived heights
    // stay 0 because the called base is N.
    EXPECT_EQ(read.base2[2], 'G');
    EXPECT_EQ(read.height1[2], 0);
    EXPECT_EQ(read.height2[2], 0);
    EXPECT_EQ(read.heightG[2], 300);
}

TEST(Sequence, DeferredReadDerivesTheLoadedCalledAndSecondHeights)
{
    const PolyRecord sameAsCalled = PolyRow('A', 11, 100, 50, {900, 80, 0, 0});
    const PolyRecord kept = PolyRow('G', 22, 200, 50, {0, 700, 300, 0});
    const PolyRecord onNeighbour = PolyRow('T', 35, 0, 0, {0, 0, 40, 500});
    // The loader's largest height.
    const PolyRecord largest = PolyRow('C', 31, 0, 0, {0, INT_MAX, 0, INT_MAX - 1});
    const std::vector<PolyRecord> records = {sameAsCalled, kept, onNeighbour, largest};

    for (bool complemented : {false, true}) {
        Sequence loaded(nullptr);
        Sequence deferred(nullptr);
        // Must be set before Load, since the allocation in there reads the flag and then leaves
        // out height1 and height2.
        deferred.deferAnalysisArrays = true;
        Load(loaded, "ACNT", {30, 30, 30, 30}, 0, complemented);
        Load(deferred, "ACNT", {30, 30, 30, 30}, 0, complemented);
        EXPECT_FALSE(deferred.height1.Covers(1));
        EXPECT_FALSE(deferred.height2.Covers(1));
        for (int k = 1; k <= 4; ++k) {
            loaded.SetPolyData(k, records[static_cast<size_t>(k - 1)]);
            deferred.SetPolyData(k, records[static_cast<size_t>(k - 1)]);
        }
        // Fills both arrays later from the channel heights and the second bases that were kept,
        // and must agree with the values a normal load stores at once. Base 4 checks exactness:
        // its called height is INT_MAX - 1, which a detour through float would round.
        deferred.DeriveCalledAndSecondHeights();
        for (int k = 1; k <= 4; ++k) {
            EXPECT_EQ(deferred.height1[k], loaded.height1[k]) << complemented << " base " << k;
            EXPECT_EQ(deferred.height2[k], loaded.height2[k]) << complemented << " base " << k;
        }
    }
}

TEST(QualityWindow, WindowRuleTable)
{
    struct Case {
        const char* label;
        std::vector<int> qualities;
        int clipFirst;  // padded, 0: no SetQualityRegion call
        int clipLast;
        bool valid;
        // A read that fails gets start 1 and end 0, so a loop from start to end visits nothing.
        int start;
        int end;
        // The integer mean over start..end, cut off and not rounded. In the edge threshold row,
        // bases 2..23 add up to 18 + 600 + 18 = 636 over 22 bases, about 28.9, and 28 is stored.
        // It is compared for valid reads only.
        int mean;
    };
    // The calls use a target mean of 25 and a window of 20, and a read needs more bases than the
    // window. In the sliding row, a window with five tens and fifteen thirties has the mean 500 /
    // 20 = 25. Tens at its edge lie below the edge threshold of 18 and are trimmed, so the good
    // part starts at base 16.
    const Case cases[] = {
        {"low edges trimmed", Join({Repeat(10, 5), Repeat(30, 30), Repeat(10, 5)}), 1, 40, true, 6,
            35, 30},
        {"edge threshold 18 stays, 17 goes", Join({{17, 18}, Repeat(30, 20), {18, 17}}), 1, 24,
            true, 2, 23, 28},
        {"window slides up to the target", Join({Repeat(10, 15), Repeat(30, 25)}), 1, 40, true, 16,
            40, 30},
        {"21 bases suffice", Repeat(30, 21), 1, 21, true, 1, 21, 30},
        {"20 bases never do", Repeat(59, 20), 1, 20, false, 1, 0, 0},
        {"target never reached", Repeat(20, 30), 1, 30, false, 1, 0, 0},
        {"QA clip inside the read", Repeat(30, 40), 5, 30, true, 5, 30, 30},
        {"no clip: 1..n-1", Repeat(30, 40), -1, -1, true, 1, 39, 30},
        {"clip near the end: no bases past n", Repeat(30, 30), 25, 30, false, 1, 0, 0},
        {"clip end below the window: no bases before 1", Repeat(30, 30), 1, 15, true, 1, 15, 30},
        {"clip beyond the padded length", Repeat(30, 30), 1, 31, false, 1, 0, 0},
    };
    for (const Case& c : cases) {
        Options options;
        Sequence read(&options);
        const std::string text = Bases(static_cast<int>(c.qualities.size()));
        Load(read, text.c_str(), c.qualities);
        if (c.clipFirst != 0)
            read.SetQualityRegion(c.clipFirst, c.clipLast);
        read.ApplyQualityWindow(25, 20);
        EXPECT_EQ(read.valid, c.valid) << c.label;
        EXPECT_EQ(read.qualityStart, c.start) << c.label;
        EXPECT_EQ(read.qualityEnd, c.end) << c.label;
        if (c.valid) {
            EXPECT_EQ(read.meanQuality, c.mean) << c.label;
        }
    }
}

TEST(QualityWindow, InvalidReadWarnsAtVerbosityOne)
{
    Options options;
    options.verbosity = 1;
    Sequence read(&options);
    // Eight bases are fewer than the window of 20, so the read is invalid however good its
    // qualities are.
    Load(read, "ACGTACGT", Repeat(30, 8), 0, false, "shorty");
    // Started after Load, so that only output of the window step is captured.
    Testing::CapturedOutput verbose(Testing::CapturedOutput::kStderr);
    read.ApplyQualityWindow(25, 20);
    EXPECT_EQ(verbose.Finish(), "Warning: invalid sequence shorty\n");

    options.verbosity = 0;
    Sequence quiet(&options);
    Load(quiet, "ACGTACGT", Repeat(30, 8));
    Testing::CapturedOutput silent(Testing::CapturedOutput::kStderr);
    quiet.ApplyQualityWindow(25, 20);
    EXPECT_EQ(silent.Finish(), "");
    EXPECT_FALSE(quiet.valid);
}

TEST(QualityWindow, ReadNotValidBeforeTheWindowStaysInvalid)
{
    Options options;
    Sequence read(&options);
    Load(read, Bases(40).c_str(), Repeat(40, 40));
    // Forty bases of quality 40 would pass the window on their own, so the flag alone decides the
    // result.
    read.SetQualityRegion(1, 40);
    // Has to come after SetQualityRegion, which sets the flag itself for an accepted clip.
    read.valid = false;  // as the loader leaves a read without its PHD file
    read.ApplyQualityWindow(25, 20);
    EXPECT_FALSE(read.valid);
    EXPECT_EQ(read.qualityStart, 1);
    EXPECT_EQ(read.qualityEnd, 0);
}

// Gives the tests a contig of eight positions with one zeroed count array per base, in the order
// A, C, G, T. The arrays are sized here by hand, because ApplyQualityWindow adds to them by contig
// position.
class BaseCounts : public testing::Test {
protected:
    BaseCounts() : contig(&options)
    {
        contig.SetConsensus("ACGTACGT");
        for (std::vector<int>& counts : contig.baseCounts)
            counts.assign(8, 0);
    }

    std::vector<int> Counts(int base) const { return contig.baseCounts[base]; }

    // Declared before the contig that keeps its address, and so destroyed after it.
    Options options;
    Contig contig;
};

TEST_F(BaseCounts, CalledBasesCountTwiceAndSecondBasesOnce)
{
    Sequence read(&options);
    // Placed at 2, the bases A, C, G and T fall on contig positions 2, 3, 5 and 6. The pad at 4
    // adds nothing.
    Load(read, "AC*GT", {30, 30, 30, 30}, 2);
    read.SetQualityRegion(1, 5);
    // Position 3 thus gets 2 for its called C and 1 for the second base T. The N at base 3 is no
    // base and leaves the counts unchanged.
    read.base2[2] = 'T';
    read.base2[3] = 'N';
    read.contig = &contig;
    read.ApplyQualityWindow(10, 2);
    ASSERT_TRUE(read.valid);
    EXPECT_EQ(read.spanStart, 2);
    // One past the last aligned position: 2 + 5 padded characters = 7.
    EXPECT_EQ(read.spanEnd, 7);
    EXPECT_EQ(Counts(0), (std::vector<int>{0, 0, 2, 0, 0, 0, 0, 0}));  // A
    EXPECT_EQ(Counts(1), (std::vector<int>{0, 0, 0, 2, 0, 0, 0, 0}));  // C
    EXPECT_EQ(Counts(2), (std::vector<int>{0, 0, 0, 0, 0, 2, 0, 0}));  // G
    EXPECT_EQ(Counts(3), (std::vector<int>{0, 0, 0, 1, 0, 0, 2, 0}));  // T
}

TEST_F(BaseCounts, OnlyBasesInsideTheWindowAndTheContigCount)
{
    Sequence read(&options);
    // Placed from -2: only its bases 3..5 lie on the contig.
    Load(read, "ANGTAC", {5, 30, 30, 30, 30, 5}, -2);
    read.SetQualityRegion(1, 6);
    read.contig = &contig;
    read.ApplyQualityWindow(20, 2);
    ASSERT_TRUE(read.valid);
    EXPECT_EQ(read.qualityStart, 2);
    // The two edge bases of quality 5 are trimmed. Base 2 stays in the window, but it is an N at
    // position -1 and is not counted.
    EXPECT_EQ(read.qualityEnd, 5);
    EXPECT_EQ(read.spanStart, 0);
    // The span begins at 0, as the placement at -2 is cut to the contig. Its end is that of the
    // read, -2 + 6 = 4, and does not shrink with the quality window.
    EXPECT_EQ(read.spanEnd, 4);
    EXPECT_EQ(Counts(2), (std::vector<int>{2, 0, 0, 0, 0, 0, 0, 0}));  // G at 0
    EXPECT_EQ(Counts(3), (std::vector<int>{0, 2, 0, 0, 0, 0, 0, 0}));  // T at 1
    EXPECT_EQ(Counts(0), (std::vector<int>{0, 0, 2, 0, 0, 0, 0, 0}));  // A at 2
    EXPECT_EQ(Counts(1), (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0}));  // C at 3 is outside
}

TEST_F(BaseCounts, InvalidReadAddsNothing)
{
    Sequence read(&options);
    Load(read, "ACGT", {30, 30, 30, 30}, 0);
    // The qualities are well above the target, so the length is the sole reason for the rejection.
    read.SetQualityRegion(1, 4);
    read.contig = &contig;
    read.ApplyQualityWindow(10, 4);  // n <= window
    EXPECT_FALSE(read.valid);
    for (int base = 0; base < 4; ++base)
        EXPECT_EQ(Counts(base), std::vector<int>(8, 0));
}

TEST(Sequence, SiteTests)
{
    Sequence read(nullptr);
    Load(read, "AN*CGT", {}, 10);  // bases 1..5 at 10, 11, 13, 14, 15
    read.qualityStart = 1;
    read.qualityEnd = 4;

    // A site query has a side effect: it stores the site even when the answer is false. The index
    // checks below depend on the query made just before them.
    EXPECT_TRUE(read.HasGoodBaseAt(10));
    EXPECT_EQ(read.siteIndex(), 1);
    EXPECT_EQ(read.siteAligned(), 10);
    EXPECT_FALSE(read.HasGoodBaseAt(11));  // N
    EXPECT_FALSE(read.HasGoodBaseAt(12));  // pad: the base before it
    EXPECT_EQ(read.siteIndex(), 2);
    EXPECT_TRUE(read.HasGoodBaseAt(14));
    EXPECT_FALSE(read.HasGoodBaseAt(15));  // outside the window
    EXPECT_EQ(read.siteIndex(), 5);
    EXPECT_FALSE(read.HasGoodBaseAt(16));  // outside the read
    EXPECT_EQ(read.siteAligned(), 16);
    // A position outside the read has no base, so the index keeps its old value of 5 while the
    // aligned position moves on to 16. After such a query the two don't describe the same place.
    EXPECT_EQ(read.siteIndex(), 5);

    EXPECT_TRUE(read.HasCalledBaseAt(15));  // no window test
    EXPECT_FALSE(read.HasCalledBaseAt(11));
    EXPECT_FALSE(read.HasCalledBaseAt(12));  // the base before the pad is N
    EXPECT_EQ(read.siteIndex(), 2);

    EXPECT_TRUE(read.HasBaseAt(15));
    EXPECT_FALSE(read.HasBaseAt(12));
    EXPECT_FALSE(read.HasBaseAt(9));

    // On a pad this goes to the base after it, 3, whereas the queries above chose the base before
    // it, 2.
    read.MoveToPosition(12);
    EXPECT_EQ(read.siteIndex(), 3);
    EXPECT_EQ(read.siteAligned(), 12);

    Sequence leading(nullptr);
    Load(leading, "*AC", {});
    // No base precedes the leading pad, so the index becomes 0, which is no valid base number.
    EXPECT_FALSE(leading.HasCalledBaseAt(0));
    EXPECT_EQ(leading.siteIndex(), 0);
}

TEST(Sequence, OwnOrientationQueries)
{
    Sequence read(nullptr);
    Load(read, Bases(10).c_str(), {}, 0, true);
    read.qualityStart = 2;
    read.qualityEnd = 8;
    // Start and end swap roles in the read's own direction: 10 + 1 - 8 = 3 and 10 + 1 - 2 = 9.
    EXPECT_EQ(read.GetQualityStart(), 3);
    EXPECT_EQ(read.GetQualityEnd(), 9);
    read.HasBaseAt(2);  // base 3
    EXPECT_EQ(read.GetSitePosition(), 8);
    // An end of 0 means an empty window. Converting it would give 11, past the last base, so the
    // stored start is returned as it is.
    read.qualityEnd = 0;
    EXPECT_EQ(read.GetQualityStart(), 2);

    // The conversion is done at the time of the call, so changing the flag alone changes the
    // answers. The stored window and site stay in contig direction.
    read.complemented = false;
    read.qualityEnd = 8;
    EXPECT_EQ(read.GetQualityStart(), 2);
    EXPECT_EQ(read.GetQualityEnd(), 8);
    EXPECT_EQ(read.GetSitePosition(), 3);
}

TEST(Sequence, VariantBaseAgainstTheConsensus)
{
    Options options;
    Contig contig(&options);
    contig.SetConsensus("ACTT");
    Sequence read(&options);
    Load(read, "ACGT", {30, 30, 30, 30});
    read.contig = &contig;
    // A lower-case second base is a mark. Asking for the variant returns it in upper case and also
    // writes it back that way.
    read.base2[2] = 'g';  // marked by the peak statistics
    read.base2[3] = 'A';

    ASSERT_TRUE(read.HasBaseAt(1));  // C, as the consensus
    EXPECT_EQ(read.GetVariantBase(), 'G');
    EXPECT_EQ(read.base2[2], 'G');  // the mark is cleared
    // The called base already differs from the consensus, so it is the variant itself and the
    // second base A is neither used nor changed.
    ASSERT_TRUE(read.HasBaseAt(2));  // G where the consensus has T
    EXPECT_EQ(read.GetVariantBase(), 'G');
    EXPECT_EQ(read.base2[3], 'A');
}

TEST(Sequence, GenotypeWriteBack)
{
    struct Case {
        char allele1;
        char allele2;
        int code;
        char base1;
        char base2;
    };
    // Code 0 writes the first allele to both bases and code 1 the second allele. Code 2 writes one
    // of each, and C with T comes out the same in either allele order. An unknown code such as 7
    // is still stored with its score.
    const Case cases[] = {
        {'A', 'G', 0, 'A', 'A'}, {'A', 'G', 1, 'G', 'G'}, {'T', 'C', 2, 'C', 'T'},
        {'C', 'T', 2, 'C', 'T'}, {'A', 'G', 7, 'C', 'N'},  // other codes change no base
    };
    for (const Case& c : cases) {
        Sequence read(nullptr);
        Load(read, "ACGT", {30, 30, 30, 30});
        read.base2[2] = 'N';
        ASSERT_TRUE(read.HasBaseAt(1));
        read.SetGenotype(c.allele1, c.allele2, c.code, 0.75f);
        char b1, b2;
        read.GetBases(b1, b2);
        EXPECT_EQ(b1, c.base1) << c.code;
        EXPECT_EQ(b2, c.base2) << c.code;
        EXPECT_EQ(read.genotype[2], c.code);
        EXPECT_FLOAT_EQ(read.score[2], 0.75f);
    }
}

TEST(Sequence, GenotypeScorePercent)
{
    struct Case {
        float posterior;
        int percent;
    };
    // The percentage is cut off, not rounded, so 0.126 gives 12, and it is limited to 99, so 1.0
    // does not give 100.
    const Case cases[] = {
        {1.0f, 99}, {0.995f, 99}, {0.5f, 50}, {0.999f, 99}, {0.126f, 12}, {0.0f, 0}};
    Sequence read(nullptr);
    Load(read, "ACGT", {});
    ASSERT_TRUE(read.HasBaseAt(0));
    for (const Case& c : cases) {
        read.SetGenotype('A', 'A', 0, c.posterior);
        EXPECT_EQ(read.GetGenotypeScorePercent(), c.percent) << c.posterior;
    }
    // These calls return references into the arrays at the current site, so assigning to them
    // stores the value for base 1.
    read.hetLogOdds() = 1.5f;
    read.homLogOdds() = -2.0f;
    float het, hom;
    read.GetSiteLogOdds(het, hom);
    EXPECT_EQ(het, 1.5f);
    EXPECT_EQ(hom, -2.0f);
}

TEST(Sequence, SourceIds)
{
    struct Case {
        const char* name;
        // A number of characters when start is 0 or more, as in the numeric rows, where 2 is the
        // value and not the digit. With start -1 it is a delimiter character.
        char lengthOrDelimiter;
        int start;
        const char* id;
    };
    // In delimiter mode the id runs from the first delimiter to the next one and includes both, so
    // a_b_c_d gives _b_. In length mode the full length must fit: two characters from offset 2 of
    // s1x would pass the end, and the result is empty, not shortened.
    const Case cases[] = {
        {"abc_S1_x", '_', -1, "_S1_"},
        {"a_b_c_d", '_', -1, "_b_"},
        {"abc", '_', -1, ""},
        {"abc_S1", '_', -1, ""},
        {"s1x", 2, 0, "s1"},
        {"s1x", 2, 1, "1x"},
        {"s1x", 2, 2, ""},
        {"s1x", 2, 7, ""},
        {"s1x", 3, 0, "s1x"},
    };
    for (const Case& c : cases) {
        Sequence read(nullptr);
        read.Setup(String(c.name), 0, false, nullptr);
        EXPECT_EQ(read.GetSourceId(c.lengthOrDelimiter, c.start).AsStdString(), c.id) << c.name;
        EXPECT_EQ(read.GetSourceIdString(c.lengthOrDelimiter, c.start), c.id) << c.name;
    }
}

TEST(Sequence, MatchingASourceId)
{
    struct Case {
        const char* name;
        const char* id;
        int start;
        bool matches;
    };
    // With a start of 0 or more, the id must stand exactly at that offset: xs1 matches s1 at 1 but
    // not at 0. With -1 the offset is not fixed, and _S1_ is recognised inside r_S1_3.
    const Case cases[] = {
        {"s1z", "s1", 0, true},
        {"s2y", "s1", 0, false},
        {"xs1", "s1", 1, true},
        {"xs1", "s1", 0, false},
        {"s1", "s1", 2, false},
        {"s", "s1", 0, false},
        {"r_S1_3", "_S1_", -1, true},
        {"r_S2_3", "_S1_", -1, false},
        {"r_S1_3", "", -1, false},
    };
    for (const Case& c : cases) {
        Sequence read(nullptr);
        read.Setup(String(c.name), 0, false, nullptr);
        EXPECT_EQ(read.MatchesSourceId(String(c.id), c.start), c.matches) << c.name << " " << c.id;
    }
}

TEST(Sequence, Comparators)
{
    Sequence r9(nullptr), r10(nullptr);
    r9.Setup(String("r9"), 5, false, nullptr);
    r10.Setup(String("r10"), 3, false, nullptr);
    // Names are compared as text, not by number: r10 comes before r9 because 1 is less than 9.
    EXPECT_TRUE(Sequence::LessByName(&r10, &r9));
    EXPECT_FALSE(Sequence::LessByName(&r9, &r10));
    EXPECT_TRUE(Sequence::LessByStart(&r10, &r9));
    // An element is not less than itself. Sorting needs such a strict order.
    EXPECT_FALSE(Sequence::LessByStart(&r9, &r9));
}

TEST(Sequence, DiscardingTraceArrays)
{
    Sequence read(nullptr);
    Load(read, "ACGT", {30, 30, 30, 30});
    // With false, the genotype results survive and the peak and height data go; the call with true
    // further down drops the results too.
    read.DiscardTraceArrays(false);
    EXPECT_TRUE(read.genotype.Covers(4));
    EXPECT_TRUE(read.score.Covers(4));
    for (const OffsetArray<int>* a : {&read.heightA, &read.heightT, &read.height1, &read.height2})
        EXPECT_FALSE(a->Covers(1));
    for (const OffsetArray<float>* a : {&read.resMajor1, &read.average2, &read.areaRatio})
        EXPECT_FALSE(a->Covers(1));
    EXPECT_FALSE(read.state.Covers(1));
    EXPECT_TRUE(read.loadedSecondBase.empty());
    EXPECT_TRUE(read.phdBases.empty());
    EXPECT_TRUE(read.phdQualities.empty());
    // What the reports and the PHD tags still need stays.
    EXPECT_TRUE(read.base1.Covers(4));
    EXPECT_TRUE(read.base2.Covers(4));
    EXPECT_EQ(read.quality.size(), 6u);
    EXPECT_EQ(read.GetPeakPosition(3), 30);
    EXPECT_EQ(read.alignMap.size(), 4u);
    char base;
    int quality, peak;
    read.GetBaseCall(3, base, quality, peak);
    // The row's base came from phdBases, which is gone, so N stands in for it. The peak position
    // is still the stored one.
    EXPECT_EQ(base, 'N');
    EXPECT_EQ(peak, 30);

    read.DiscardTraceArrays(true);
    EXPECT_FALSE(read.genotype.Covers(1));
    EXPECT_FALSE(read.score.Covers(1));
    read.HasBaseAt(0);
    read.SetGenotype('A', 'C', 2, 0.5f);  // nothing left to write into
    EXPECT_EQ(read.base1[1], 'A');

    // A later load allocates afresh; destruction frees each array once.
    read.AllocateTraceData();
    EXPECT_TRUE(read.heightA.Covers(4));
    EXPECT_EQ(read.phdBases.size(), 6u);
    read.DiscardTraceArrays(true);
    // A second call in a row meets arrays that are already empty and must leave them so.
    read.DiscardTraceArrays(true);
}

TEST(Sequence, SameBaseAverages)
{
    Sequence read(nullptr);
    Load(read, "ACAAC", {});
    OffsetArray<float> in(1, 5);
    for (int k = 1; k <= 5; ++k)
        in[k] = static_cast<float>(k);

    OffsetArray<float> out(1, 5);
    read.ComputeSameBaseAverages(out, in, read.base1, 'A', 1);
    // The average takes the nearest A on each side and leaves out the base itself. The A's stand
    // at 1, 3 and 4, so base 3 gets (1 + 4) / 2 = 2.5. Base 1 has an A on its right only and gets
    // 3. Positions with other bases are filled as well.
    const float nearest[] = {3.0f, 2.0f, 2.5f, 3.0f, 4.0f};
    for (int k = 1; k <= 5; ++k)
        EXPECT_FLOAT_EQ(out[k], nearest[k - 1]) << k;

    // Two A's among bases 2..5 are fewer than three: every A gets the mean.
    OffsetArray<float> few(1, 5);
    for (int k = 1; k <= 5; ++k)
        few[k] = -1.0f;
    read.ComputeSameBaseAverages(few, in, read.base1, 'A', 3);
    // The mean is that of the five input values, 15 / 5 = 3, and not that of the A's, 8 / 3. The C
    // positions keep the -1 they were filled with.
    const float mean[] = {3.0f, -1.0f, 3.0f, 3.0f, -1.0f};
    for (int k = 1; k <= 5; ++k)
        EXPECT_FLOAT_EQ(few[k], mean[k - 1]) << k;

    // Two A's among bases 2..5 are enough for a width of 2, so the neighbours are averaged again.
    OffsetArray<float> two(1, 5);
    read.ComputeSameBaseAverages(two, in, read.base1, 'A', 2);
    EXPECT_FLOAT_EQ(two[2], (1.0f + 3.0f + 4.0f) / 3);  // left 1, right 3 and 4
    EXPECT_FLOAT_EQ(two[5], (3.0f + 4.0f) / 2);
}

TEST(Sequence, NeighbourQualityLeavesOutTheAdjacentBases)
{
    Sequence read(nullptr);
    Load(read, Bases(20).c_str(),
        {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20});
    read.HasBaseAt(4);  // base 5
    // Each side contributes up to six bases, beginning two away from the site. Base 5 skips 4 and
    // 6 and takes 3, 2, 1 on the left and 7..12 on the right, nine values in all.
    EXPECT_DOUBLE_EQ(read.GetNeighbourQuality(), (3 + 2 + 1 + 7 + 8 + 9 + 10 + 11 + 12) / 9.0);
    read.HasBaseAt(9);  // base 10
    EXPECT_DOUBLE_EQ(
        read.GetNeighbourQuality(), (8 + 7 + 6 + 5 + 4 + 3 + 12 + 13 + 14 + 15 + 16 + 17) / 12.0);
    Sequence tiny(nullptr);
    Load(tiny, "AC", {30, 30});
    tiny.HasBaseAt(0);
    // Neither side has a base two away, so the result is 0 and no division by a count of 0 takes
    // place.
    EXPECT_EQ(tiny.GetNeighbourQuality(), 0.0);
}

TEST(Sequence, BaseStrings)
{
    Sequence read(nullptr);
    Load(read, "AC*GT", {30, 30, 30, 30});
    String out;
    EXPECT_TRUE(read.GetBaseString(out, 2, 2, false));  // pad: from the base before it
    EXPECT_EQ(out.AsStdString(), "CG");
    out.Clear();
    // Runs towards lower base numbers, G and then C. The letters are not complemented.
    EXPECT_TRUE(read.GetBaseString(out, 2, 2, true));  // pad: from the base after it
    EXPECT_EQ(out.AsStdString(), "GC");
    // Three bases are wanted, but only G and T remain from base 3 on; a string that can't be
    // filled is reported as false.
    EXPECT_FALSE(read.GetBaseString(out, 3, 3, false));
    EXPECT_FALSE(read.GetBaseString(out, 1, 3, true));
    EXPECT_FALSE(read.GetBaseString(out, 7, 1, false));

    // A second base counts only if its area ratio is above 0.25. Base 4 misses this by being
    // equal, so the second string repeats its called T.
    read.base2[3] = 'A';
    read.areaRatio[3] = 0.3f;
    read.base2[4] = 'C';
    read.areaRatio[4] = 0.25f;  // not above 0.25
    String calls, seconds;
    EXPECT_TRUE(read.GetBaseStrings(calls, seconds, 3, 2));
    EXPECT_EQ(calls.AsStdString(), "GT");
    EXPECT_EQ(seconds.AsStdString(), "AT");
}

TEST(Sequence, ClipAtAlignedPosition)
{
    TextSequence consensus;
    consensus.SetSequence(std::string("ACGTACGT"));
    Sequence forward(nullptr);
    Load(forward, "ACGTACGT", {});
    // The orientation decides which end of the window moves: the forward read gets a new end, the
    // complemented one below a new start.
    EXPECT_EQ(forward.ClipAtAlignedPosition(5, consensus), 8);
    EXPECT_EQ(forward.qualityEnd, 5);
    Sequence reverse(nullptr);
    Load(reverse, "ACGTACGT", {}, 0, true);
    EXPECT_EQ(reverse.ClipAtAlignedPosition(5, consensus), 5);
    EXPECT_EQ(reverse.qualityStart, 5);
}

TEST(Sequence, DumpTable)
{
    Options options;
    Contig contig(&options);
    contig.SetConsensus("A*C");
    Sequence read(&options);
    Load(read, "A*C", {30, 30});
    // The consensus column is read through this pointer, so it must be set before the dump.
    read.contig = &contig;
    read.base2[1] = 'N';
    read.base2[2] = 'G';
    // Base 2 stands behind the pad, at contig position 2, so its values belong in the last row.
    read.heightC[2] = 400;
    std::ostringstream out;
    read.Dump(out);
    // One row for each aligned position, pads included. A pad row shows * for the bases and 0 in
    // the number columns after them, since no array element belongs to it.
    EXPECT_EQ(out.str(),
        "posnC\tbaseC\talignMap\tposnS\tbase1\tbase2\theightA\theightC\theightG\theightT\theight1\t"
        "height2\tareaRatio\tresMajor1\tresMinor1\tresMajor2\tresMinor2\taverage1\taverage2\tstate"
        "\t"
        "genotype\tscore\n"
        "0\tA\t1\t1\tA\tN\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\n"
        "1\t*\t-1\t-1\t*\t*\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\n"
        "2\tC\t2\t2\tC\tG\t0\t400\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\n");
}

}  // namespace
}  // namespace Duskmar
