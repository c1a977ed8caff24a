/*
 * Exercises a padded sequence: text in which * marks a gap becomes a list of bases plus a map from
 * padded index to base number. The tests convert positions in both directions, cut out
 * subsequences and flanks, and search for repeats. Base numbers count from 1, padded positions
 * from 0 plus the offset. Some position queries also move a cursor that later calls read, so their
 * order matters. The repeat searches write into a site map owned by the caller, which may already
 * hold records.
 */
#include "analysis/model/text_sequence.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "support/captured_output.h"

namespace Duskmar {
namespace {

// Two pads, A, C, a pad, G and T.
const char* const kPadded = "**AC*GT";

// Sets offset and complement through Init before loading the text. With the defaults, a padded
// position equals the index into the text.
struct Fixture {
    explicit Fixture(const std::string& text, int offset = 0, bool complemented = false)
    {
        seq.Init(String("seq"), offset, complemented);
        seq.SetSequence(text);
    }
    TextSequence seq;
};

// Prints the map key beside the record's own position, so a record filed under the wrong key is
// visible.
std::string Repeats(const SiteMap<RepeatSite>& repeats)
{
    std::string out;
    for (const auto& entry : repeats) {
        out += "[" + std::to_string(entry.first) + " " + std::to_string(entry.second.position) +
            ".." + std::to_string(entry.second.end) + " p" + std::to_string(entry.second.period) +
            "]";
    }
    return out;
}

TEST(TextSequence, NewSequenceIsEmpty)
{
    TextSequence seq;
    EXPECT_EQ(seq.unpaddedLength, 0);
    EXPECT_EQ(seq.paddedLength, 0);
    EXPECT_EQ(seq.offset, 0);
    EXPECT_FALSE(seq.complemented);
    EXPECT_STREQ(seq.GetBaseText(), "");
    EXPECT_FALSE(seq.IsAlignedPosition(0));
    EXPECT_EQ(seq.GetUnpaddedPositionClamped(3), 0);
    EXPECT_THROW(seq.GetAlignedPosition(1), std::out_of_range);
}

TEST(TextSequence, AlignMapCountsBasesAndPads)
{
    Fixture f(kPadded);
    EXPECT_EQ(f.seq.unpaddedLength, 4);
    EXPECT_EQ(f.seq.paddedLength, 7);
    // A base stores its number and a pad stores the negated number of the base before it. Leading
    // pads have none before them and store 0; the pad after C, base 2, stores -2.
    EXPECT_EQ(f.seq.alignMap, (std::vector<int>{0, 0, 1, 2, -2, 3, 4}));
    EXPECT_STREQ(f.seq.GetBaseText(), "ACGT");
    EXPECT_EQ(f.seq.name, "seq");
}

TEST(TextSequence, UnpaddedPositionsForwardAndComplemented)
{
    Fixture forward(kPadded);
    Fixture reverse(kPadded, 0, true);
    struct Case {
        int p;
        int forward;
        int complemented;
    };
    // Complementing counts bases from the other end: with 4 bases, base n becomes 5 - n, so C at
    // index 3 goes from 2 to 3. A pad takes the lower-numbered neighbour in the direction in use:
    // index 4 holds -2, giving 2 forward and 4 - 2 = 2 complemented. Leading pads give 4 - 0 = 4.
    // Outside the text both answer 0.
    const Case cases[] = {
        {-1, 0, 0},
        {0, 0, 4},
        {1, 0, 4},
        {2, 1, 4},
        {3, 2, 3},
        {4, 2, 2},
        {5, 3, 2},
        {6, 4, 1},
        {7, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(forward.seq.GetUnpaddedPosition(c.p), c.forward) << "p " << c.p;
        EXPECT_EQ(reverse.seq.GetUnpaddedPosition(c.p), c.complemented) << "p " << c.p;
    }
    EXPECT_EQ(forward.seq.GetUnpaddedPositionClamped(-5), 0);
    EXPECT_EQ(forward.seq.GetUnpaddedPositionClamped(99), 4);
    EXPECT_EQ(reverse.seq.GetUnpaddedPositionClamped(99), 1);
}

TEST(TextSequence, OffsetShiftsEveryAlignedPosition)
{
    Fixture f(kPadded, 10);
    EXPECT_EQ(f.seq.GetUnpaddedPosition(9), 0);
    EXPECT_EQ(f.seq.GetUnpaddedPosition(12), 1);
    EXPECT_EQ(f.seq.GetUnpaddedPosition(16), 4);
    EXPECT_EQ(f.seq.GetUnpaddedPosition(17), 0);
    EXPECT_EQ(f.seq.GetAlignedPosition(1), 12);
    EXPECT_EQ(f.seq.GetAlignedPosition(3), 15);
    // The query leaves the base number in current: 15 - 10 = 5, and alignMap[5] is 3. bases[3] is
    // G because bases is indexed by base number, counting from 1.
    EXPECT_TRUE(f.seq.HasBaseAt(15));
    EXPECT_EQ(f.seq.bases[f.seq.current], 'G');
}

TEST(TextSequence, AlignedPositionOfEachBase)
{
    Fixture f(kPadded);
    EXPECT_EQ(f.seq.GetAlignedPosition(0), 2);  // below 1 counts as 1
    EXPECT_EQ(f.seq.GetAlignedPosition(-3), 2);
    EXPECT_EQ(f.seq.GetAlignedPosition(1), 2);
    EXPECT_EQ(f.seq.GetAlignedPosition(2), 3);
    EXPECT_EQ(f.seq.GetAlignedPosition(3), 5);
    EXPECT_EQ(f.seq.GetAlignedPosition(4), 6);
    try {
        f.seq.GetAlignedPosition(5);
        FAIL() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "Position out of range in TextSequence::GetAlignedPosition()");
    }
}

TEST(TextSequence, CursorQueries)
{
    Fixture f("A*CN");
    EXPECT_TRUE(f.seq.IsAlignedPosition(0));
    EXPECT_EQ(f.seq.GetCurrentPosition(), 1);
    EXPECT_FALSE(f.seq.IsAlignedPosition(1));  // a pad
    EXPECT_EQ(f.seq.current, -1);  // its entry stays in the cursor
    EXPECT_FALSE(f.seq.IsAlignedPosition(9));
    EXPECT_EQ(f.seq.current, -1);  // outside leaves it
    EXPECT_TRUE(f.seq.IsAlignedPosition(3));
    EXPECT_FALSE(f.seq.HasBaseAt(3));  // an N
    EXPECT_TRUE(f.seq.HasBaseAt(2));

    Fixture reverse("A*CN", 0, true);
    EXPECT_TRUE(reverse.seq.IsAlignedPosition(0));
    EXPECT_EQ(reverse.seq.GetCurrentPosition(), 3);
}

TEST(TextSequence, TheThreeTextForms)
{
    TextSequence seq;
    // Only * is a pad here. The std::string form upper-cases first, and characters such as X and -
    // become N, so five bases remain of six characters.
    seq.SetSequence(std::string("ac*X-g"));
    EXPECT_STREQ(seq.GetBaseText(), "ACNNG");
    EXPECT_EQ(seq.unpaddedLength, 5);

    // The pointer-and-length form does not upper-case, so a and c are not recognised and become N
    // as well.
    seq.SetSequence("ac*X-G", 6);
    EXPECT_STREQ(seq.GetBaseText(), "NNNNG");
    EXPECT_EQ(seq.paddedLength, 6);

    String text("ga*t");
    seq.SetSequence(text);
    EXPECT_STREQ(text.data, "GA*T");  // upper-cased in place
    EXPECT_STREQ(seq.GetBaseText(), "GAT");
    EXPECT_EQ(seq.alignMap, (std::vector<int>{1, 2, -2, 3}));

    // The text comes in an array that the caller must release with delete[].
    char* copy = seq.GetUnpaddedText();
    EXPECT_STREQ(copy, "GAT");
    delete[] copy;
}

TEST(TextSequence, OffsetAlignedPosition)
{
    Fixture forward("AC*GTA");
    EXPECT_EQ(forward.seq.OffsetAlignedPosition(0, 1), 1);  // base 1 + 1
    EXPECT_EQ(forward.seq.OffsetAlignedPosition(0, 3), 4);  // base 4 at index 4
    // The target number has to stay below the base count: 1 + 4 = 5 equals the 5 bases, so the
    // answer is 0, as it is for a start outside the text.
    EXPECT_EQ(forward.seq.OffsetAlignedPosition(0, 4), 0);  // base 5 is the last
    EXPECT_EQ(forward.seq.OffsetAlignedPosition(2, 1), 3);  // pad: base 2 + 1
    EXPECT_EQ(forward.seq.OffsetAlignedPosition(9, 1), 0);
    Fixture reverse("AC*GTA", 0, true);
    EXPECT_EQ(reverse.seq.OffsetAlignedPosition(2, 1), 4);  // pad: base 3 + 1
}

TEST(TextSequence, SubsequenceOfTagRanges)
{
    Fixture f("**AC*GT*");  // bases at 2, 3, 5, 6
    struct Case {
        int from;
        int to;
        const char* text;
    };
    // The map entry of a pad settles its range: index 4 stores -2, so as a start it means base 3
    // and as an end base 2. Hence 4..4 asks for bases 3 to 2 and yields nothing, while 4..6 asks
    // for 3 to 4, GT.
    const Case cases[] = {
        {2, 6, "ACGT"}, {3, 5, "CG"}, {5, 5, "G"},
        {4, 4, ""},  // a lone pad: next base after previous one
        {4, 6, "GT"},  // a pad at the start counts as the next base
        {2, 4, "AC"},  // a pad at the end counts as the previous base
        {0, 3, "AC"},  // leading pads
        {6, 7, "T"},  // trailing pad
        {-5, 3, "AC"},  // clamped at the start
        {5, 40, "GT"},  // clamped at the end
        {-9, 99, "ACGT"}, {6, 2, ""},  // reversed
        {8, 12, ""},  // beyond the end
        {-4, -1, ""},  // before the start
        {0, 1, ""},  // only leading pads
    };
    for (const Case& c : cases) {
        String out("old");
        f.seq.GetSubsequence(out, c.from, c.to);
        EXPECT_EQ(out.AsStdString(), c.text) << c.from << ".." << c.to;
    }
}

TEST(TextSequence, FlanksBesideASite)
{
    Fixture f("ACGTACGTACGTAC");  // 14 bases
    String left, right;
    // Both strings get the requested width, with dashes for missing bases on the side away from
    // the site. Base 3 has only bases 1 and 2 on its left, hence eight dashes and AC.
    f.seq.GetFlanks(left, right, 2, 2, 10);  // base 3
    EXPECT_EQ(left.AsStdString(), "--------AC");
    EXPECT_EQ(right.AsStdString(), "TACGTACGTA");

    f.seq.GetFlanks(left, right, 13, 13, 10);  // the last base
    EXPECT_EQ(left.AsStdString(), "TACGTACGTA");
    EXPECT_EQ(right.AsStdString(), "----------");

    f.seq.GetFlanks(left, right, 10, 11, 4);  // bases 11 and 12
    EXPECT_EQ(left.AsStdString(), "GTAC");
    EXPECT_EQ(right.AsStdString(), "AC--");

    f.seq.GetFlanks(left, right, 0, 0, 3);  // the first base has no left flank
    EXPECT_EQ(left.AsStdString(), "---");
    EXPECT_EQ(right.AsStdString(), "CGT");

    f.seq.GetFlanks(left, right, 3, 20, 3);  // outside: only the dashes
    EXPECT_EQ(left.AsStdString(), "---");
    EXPECT_EQ(right.AsStdString(), "---");
}

TEST(TextSequence, FlanksTreatAPadAsTheBaseAfterIt)
{
    Fixture f("AC*GT");
    String left, right;
    // The pad stands for G itself, so G appears in neither flank.
    f.seq.GetFlanks(left, right, 2, 2, 3);  // pad before base 3 (G)
    EXPECT_EQ(left.AsStdString(), "-AC");
    EXPECT_EQ(right.AsStdString(), "T--");
}

TEST(TextSequence, FlankOf200Bases)
{
    std::string text;
    for (int i = 0; i < 250; ++i)
        text += "ACGT"[i % 4];
    Fixture f(text);
    String out("unchanged");
    EXPECT_TRUE(f.seq.GetFlank(out, 10, false));  // base 11
    EXPECT_EQ(out.AsStdString(), text.substr(10, 200));
    EXPECT_FALSE(f.seq.GetFlank(out, 49, false));  // base 50: 250 is not above 250
    EXPECT_TRUE(f.seq.GetFlank(out, 48, false));
    // Backward, the flank runs from the given base down, so base 200 is the first with enough
    // bases and base 199 fails. The text is reversed but not complemented: skipping 50 characters
    // of the reversed text starts at base 200.
    EXPECT_TRUE(f.seq.GetFlank(out, 199, true));  // base 200: bases 1..200 reversed
    EXPECT_EQ(out.AsStdString(), std::string(text.rbegin() + 50, text.rend()));
    out.Assign("unchanged");
    EXPECT_FALSE(f.seq.GetFlank(out, 198, true));
    EXPECT_FALSE(f.seq.GetFlank(out, 300, true));
    EXPECT_EQ(out.AsStdString(), "unchanged");
}

TEST(TandemRepeats, AlternatingTextNeedsEnoughCopies)
{
    Fixture f("ACACACACAC");
    SiteMap<RepeatSite> repeats;
    // Entry k - 1 of the list is the minimum number of copies for unit length k. The parentheses
    // make eight entries of 8; braces would make just two.
    f.seq.FindTandemRepeats(repeats, std::vector<unsigned long>(8, 8));
    EXPECT_TRUE(repeats.empty());  // 4 copies: the last base is never compared

    // Nine compared bases hold 4 whole copies of AC, enough for the 3 asked of unit length 2. The
    // end is one past the last copy.
    f.seq.FindTandemRepeats(repeats, {8, 3});
    EXPECT_EQ(Repeats(repeats), "[0 0..8 p2]");  // from base 1, end at base 9
}

TEST(TandemRepeats, MinimumCopiesTable)
{
    // A run of five A's: 5 copies of unit length 1.
    const std::string text = "AAAAACGTTGCA";
    struct Case {
        std::vector<unsigned long> minCopies;
        bool found;
    };
    const Case cases[] = {
        {{5}, true}, {{6}, false}, {{0}, true},  // below 3 counts as 3
        {{2}, true}, {{}, false},  // none given: 8
    };
    for (const Case& c : cases) {
        Fixture f(text);
        SiteMap<RepeatSite> repeats;
        f.seq.FindTandemRepeats(repeats, c.minCopies);
        EXPECT_EQ(!repeats.empty(), c.found) << (c.minCopies.empty() ? 0 : c.minCopies[0]);
    }
    // Three copies are always required.
    Fixture f("AACGTTGCAT");
    SiteMap<RepeatSite> repeats;
    f.seq.FindTandemRepeats(repeats, {0});
    EXPECT_TRUE(repeats.empty());
}

TEST(TandemRepeats, HomopolymerWithDefaults)
{
    Fixture f("AAAAAAAAAAAACCC");
    SiteMap<RepeatSite> repeats;
    f.seq.FindTandemRepeats(repeats, std::vector<unsigned long>(8, 8));
    EXPECT_EQ(Repeats(repeats), "[0 0..12 p1]");
}

TEST(TandemRepeats, UnitLengthsBeyondTheListNeedEightCopies)
{
    Fixture f("ACACACACACACG");  // 6 copies of AC before the last bases
    SiteMap<RepeatSite> repeats;
    f.seq.FindTandemRepeats(repeats, {3});
    EXPECT_TRUE(repeats.empty());
    f.seq.FindTandemRepeats(repeats, {3, 3});
    EXPECT_EQ(Repeats(repeats), "[0 0..12 p2]");
}

TEST(TandemRepeats, MergingDistanceIsMeasuredFromTheLastAddedRepeat)
{
    // AAA at bases 1-3 (end at index 3), GGG at 14-16, TTT at 21-23.
    Fixture f("AAACTCTGCTGACGGGCACATTTGC");
    SiteMap<RepeatSite> repeats;
    f.seq.FindTandemRepeats(repeats, {3});
    // GGG starts at 13 <= 3 + 10 and is merged; TTT at 20 is compared with
    // 3 + 10, not with the merged end, and is added. A merge does not move
    // the start.
    EXPECT_EQ(Repeats(repeats), "[0 0..16 p1][20 20..23 p1]");

    // One more base than above moves GGG from index 13 to 14, just past the limit, so it stays a
    // record of its own.
    Fixture apart("AAACTCTGCTGACTGGGCA");  // GGG at 15-17: 14 > 3 + 10
    SiteMap<RepeatSite> separate;
    apart.seq.FindTandemRepeats(separate, {3});
    EXPECT_EQ(Repeats(separate), "[0 0..3 p1][14 14..17 p1]");
}

TEST(TandemRepeats, PositionsArePaddedAndOffset)
{
    // Pads between the copies do not break the run. It starts at index 1 and ends before G at
    // index 7, so the offset of 100 gives 101 and 107.
    Fixture f("CA*AA*AGT", 100);  // AAAA at bases 2-5, padded 1..6
    SiteMap<RepeatSite> repeats;
    f.seq.FindTandemRepeats(repeats, {3});
    EXPECT_EQ(Repeats(repeats), "[101 101..107 p1]");
}

TEST(TandemRepeats, NBasesMatchInsideButNeverStartARepeat)
{
    Fixture f("NNNNNNCAGT");
    SiteMap<RepeatSite> repeats;
    f.seq.FindTandemRepeats(repeats, {3});
    EXPECT_TRUE(repeats.empty());

    // Bases 3 to 10 are four copies of AN, and the N's match one another; the end is base 11,
    // index 10. The map can be reused because the first search left it empty.
    Fixture inside("CGANANANANAT");  // unit AN from base 3
    inside.seq.FindTandemRepeats(repeats, {8, 3});
    EXPECT_EQ(Repeats(repeats), "[2 2..10 p2]");
}

TEST(TandemRepeats, ExistingElementsAreKept)
{
    Fixture f("CGTCAGTCGTGAAAAC");  // AAAA at bases 12-15
    SiteMap<RepeatSite> repeats;
    repeats.Add(RepeatSite(50, 60, 4));
    f.seq.FindTandemRepeats(repeats, {3});
    EXPECT_EQ(Repeats(repeats), "[11 11..15 p1][50 50..60 p4]");
}

TEST(RepeatRegions, ShortTextsFileNothing)
{
    // Twelve A's alone give no region, although eight are enough inside the longer text of
    // RegionMustBeLongerThanTheUnitThreshold.
    for (const char* text : {"", "AAAAAAAAAAAA", "ACACACACACAC"}) {
        Fixture f(text);
        SiteMap<RepeatSite> regions;
        f.seq.FindRepeatRegions(regions);
        EXPECT_TRUE(regions.empty()) << text;
    }
}

TEST(RepeatRegions, DinucleotideRepeatKeepsItsBasesFromLongerUnits)
{
    const std::string left = "GATTCGCATGGTCAGTTGCAAGTCCG";  // 26 bases
    const std::string right = "TGCGGATCAATGCTTCAGGCTTAG";
    std::string text = left;
    for (int i = 0; i < 10; ++i)
        text += "AC";
    text += right;
    Fixture f(text);
    SiteMap<RepeatSite> regions;
    f.seq.FindRepeatRegions(regions);
    ASSERT_EQ(regions.size(), 1u) << Repeats(regions);
    const RepeatSite& region = regions.begin()->second;
    // Ten AC copies would also read as ACAC or ACACAC, but the shorter unit claims the bases, so a
    // single region remains. It covers 20 bases from index 26, which puts the end at 46.
    EXPECT_EQ(region.period, 2);
    EXPECT_EQ(region.position, 26);  // the first A
    EXPECT_EQ(region.end, 46);  // the base after the last C
}

TEST(RepeatRegions, HomopolymerGoesToUnitLengthOne)
{
    const std::string text = "GATTCGCATGGTC" + std::string(16, 'A') + "CAGTTGCAAGTCCG";
    Fixture f(text);
    SiteMap<RepeatSite> regions;
    // The search replaces a record with the same position; had it added one, two records would
    // share key 13 and the size check would fail.
    regions.Add(RepeatSite(13, 99, 5));  // replaced: same key
    f.seq.FindRepeatRegions(regions);
    ASSERT_EQ(regions.size(), 1u) << Repeats(regions);
    EXPECT_EQ(regions.begin()->second.period, 1);
    EXPECT_EQ(regions.begin()->second.position, 13);
    EXPECT_EQ(regions.begin()->second.end, 29);
}

TEST(RepeatRegions, RegionMustBeLongerThanTheUnitThreshold)
{
    // Unit length 1 needs a run scoring 7 and more than 7 bases.
    struct Case {
        int run;
        size_t regions;
    };
    for (const Case c : {Case{7, 0}, Case{8, 1}, Case{9, 1}}) {
        const std::string text =
            "GATTCGCATGGTC" + std::string(static_cast<size_t>(c.run), 'A') + "CAGTTGCAAGTCCG";
        Fixture f(text);
        SiteMap<RepeatSite> regions;
        f.seq.FindRepeatRegions(regions);
        EXPECT_EQ(regions.size(), c.regions) << c.run << " " << Repeats(regions);
        if (c.regions == 1) {
            EXPECT_EQ(regions.begin()->second.position, 13) << c.run;
            EXPECT_EQ(regions.begin()->second.end, 13 + c.run) << c.run;
        }
    }
}

TEST(RepeatRegions, PadsMapTheRegionToPaddedPositions)
{
    const std::string text =
        "GATTCGCATGGTC" + std::string(5, 'A') + "**" + std::string(7, 'A') + "*CAGTTGCAAGTCCG";
    Fixture f(text);
    SiteMap<RepeatSite> regions;
    f.seq.FindRepeatRegions(regions);
    ASSERT_EQ(regions.size(), 1u) << Repeats(regions);
    EXPECT_EQ(regions.begin()->second.position, 13);
    // Indexes 13 to 17 are A, 18 and 19 pads, 20 to 26 A, 27 a pad. The twelve A's form one
    // region, and its end is the next base, not the next index.
    EXPECT_EQ(regions.begin()->second.end, 28);  // the C after the trailing pad
}

TEST(RepeatRegions, DumpOfTheScoreTables)
{
    const char text[] = " AC";
    std::vector<std::vector<int>> forward(6, std::vector<int>(3, 0));
    std::vector<std::vector<int>> backward(6, std::vector<int>(3, 0));
    // The first index picks a printed column, the second the base, counted from 1 as in text. The
    // dump has one line per base, with six forward scores and then six backward, so backward[1][1]
    // lands in the second column of the right-hand block on the A line.
    forward[0][1] = 5;
    forward[5][2] = 12;
    backward[1][1] = 7;
    Testing::CapturedOutput capturedOut(Testing::CapturedOutput::kStdout);
    TextSequence::DumpRepeatScores(text, 2, forward, backward, "consensus");
    const std::string out = capturedOut.Finish();
    EXPECT_EQ(out,
        "BEGIN DEBUG: consensus\n"
        "A   5   0   0   0   0   0       0   7   0   0   0   0 \n"
        "C   0   0   0   0   0  12       0   0   0   0   0   0 \n"
        "END DEBUG: consensus\n\n");
}

}  // namespace
}  // namespace Duskmar
