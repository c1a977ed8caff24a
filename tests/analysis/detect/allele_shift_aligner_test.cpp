#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/detect/allele_shift_aligner.h"
#include "lib/text_string.h"

namespace Duskmar {
namespace {

// A stretch without internal repeats, so that any stretch of it aligns in
// one place only.
const std::string kText =
    "GATTCGACCTAGGCATTGCAACGTTAGCCGATCGGTACATGCTTAGGACCTGAATCGCGTATGCCAGTTACG";

std::string Text(const AlleleShiftAligner& aligner)
{
    return aligner.otherAllele.AsStdString();
}

std::vector<int> Path(const std::vector<int>& path, int n)
{
    return std::vector<int>(path.begin(), path.begin() + n);
}

std::vector<int> Diagonal(int n)
{
    std::vector<int> path;
    for (int i = 0; i < n; ++i)
        path.push_back(i);
    return path;
}

// The pair of a read that carries the text's allele and, on its other
// copy, the text without `length` characters at `at`.
struct MixedRead {
    std::string same;
    std::string deleted;
};

MixedRead HetDeletion(int alleleLength, int at, int length)
{
    return {kText.substr(0, alleleLength),
        kText.substr(0, at) + kText.substr(at + length, alleleLength - at)};
}

TEST(AlleleShiftAligner, StartsWithAZeroMatrixAndTheFixedLimits)
{
    AlleleShiftAligner aligner;
    EXPECT_EQ(aligner.maxTextLength, 200);
    EXPECT_EQ(aligner.maxAlleleLength, 80);
    EXPECT_EQ(aligner.rowLength, 81);
    EXPECT_EQ(aligner.shiftBinCount, 280);
    ASSERT_EQ(aligner.scores.size(), 201u * 81u);
    EXPECT_EQ(aligner.cells, aligner.scores.data() + 82);
    for (int value : aligner.scores)
        ASSERT_EQ(value, 0);
    EXPECT_EQ(aligner.firstPath, std::vector<int>(80, 0));
    EXPECT_EQ(aligner.secondPath, std::vector<int>(80, 0));
    EXPECT_EQ(aligner.shiftCounts, std::vector<int>(280, 0));
}

TEST(AlleleShiftAligner, ATextThatFollowsOneUnmixedAlleleHasNoShift)
{
    AlleleShiftAligner aligner;
    String allele(kText.substr(0, 30));
    EXPECT_EQ(aligner.Align(String(kText), allele, allele), 0);
    EXPECT_EQ(Text(aligner), kText.substr(0, 30));
    EXPECT_EQ(Path(aligner.firstPath, 30), Diagonal(30));
    EXPECT_EQ(Path(aligner.secondPath, 30), Diagonal(30));
}

// Whichever allele the called characters follow, the other allele is the
// deleted one, shifted by the deletion's length behind the deletion.
TEST(AlleleShiftAligner, AHeterozygousDeletionShiftsByItsLength)
{
    struct Case {
        int alleleLength;
        int at;
        int length;
        const char* calls;  // which allele each called character belongs to
    } cases[] = {
        {30, 12, 1, "same"},
        {30, 12, 2, "same"},
        {40, 15, 3, "same"},
        {40, 15, 4, "deleted"},
        {40, 10, 5, "alternate"},
        {60, 25, 7, "alternate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.calls) + " calls, deletion of " + std::to_string(c.length) +
            " at " + std::to_string(c.at));
        MixedRead read = HetDeletion(c.alleleLength, c.at, c.length);
        std::string primary = read.same;
        std::string secondary = read.deleted;
        if (std::string(c.calls) == "deleted")
            std::swap(primary, secondary);
        if (std::string(c.calls) == "alternate")
            for (int j = 0; j < c.alleleLength; j += 2)
                std::swap(primary[j], secondary[j]);

        AlleleShiftAligner aligner;
        EXPECT_EQ(aligner.Align(String(kText), String(primary), String(secondary)), c.length);
        EXPECT_EQ(Text(aligner), read.deleted);
        // The traceback takes the highest cell it can reach, so it may
        // keep a few mismatches at the deletion before it steps over it.
        EXPECT_GE(aligner.divergence, c.at);
        EXPECT_LE(aligner.divergence, c.at + 3);
        EXPECT_EQ(Path(aligner.firstPath, c.alleleLength), Diagonal(c.alleleLength));
        for (int j = 0; j < aligner.divergence; ++j)
            ASSERT_EQ(aligner.secondPath[j], j) << j;
        for (int j = aligner.divergence; j < c.alleleLength - c.length; ++j)
            ASSERT_EQ(aligner.secondPath[j], j + c.length) << j;
    }
}

// An insertion moves the other allele the opposite way; the result is the
// size of the shift either way.
TEST(AlleleShiftAligner, AHeterozygousInsertionShiftsByItsLength)
{
    std::string same = kText.substr(0, 40);
    std::string inserted = kText.substr(0, 15) + "TTT" + kText.substr(15, 22);
    AlleleShiftAligner aligner;
    EXPECT_EQ(aligner.Align(String(kText), String(same), String(inserted)), 3);
    EXPECT_EQ(Text(aligner), inserted);
    EXPECT_GE(aligner.divergence, 15);
    EXPECT_LE(aligner.divergence, 18);
    for (int j = 25; j < 40; ++j)
        ASSERT_EQ(aligner.secondPath[j], j - 3) << j;
}

// Up to three text characters may match neither allele; a fourth makes the
// pair unusable before the second alignment is made.
TEST(AlleleShiftAligner, MoreThanThreeMismatchesGiveNoShift)
{
    MixedRead read = HetDeletion(40, 25, 2);
    const int mismatchAt[] = {3, 8, 13, 18};
    for (int mismatches = 0; mismatches <= 4; ++mismatches) {
        SCOPED_TRACE(mismatches);
        std::string text = kText;
        for (int m = 0; m < mismatches; ++m) {
            int at = mismatchAt[m];
            for (char base : std::string("ACGT"))
                if (base != read.same[at] && base != read.deleted[at]) {
                    text[at] = base;
                    break;
                }
        }
        AlleleShiftAligner aligner;
        int shift = aligner.Align(String(text), String(read.same), String(read.deleted));
        EXPECT_EQ(shift, mismatches > 3 ? 0 : 2);
        EXPECT_EQ(Text(aligner), read.deleted);
        if (mismatches > 3) {
            EXPECT_EQ(aligner.secondPath, std::vector<int>(80, 0));
        }
    }
}

// The pair is only measured when its alignment reaches within ten text
// positions of its own length.
TEST(AlleleShiftAligner, AnAlignmentThatEndsTooEarlyGivesNoShift)
{
    MixedRead read = HetDeletion(40, 25, 2);
    std::string text = kText.substr(10, 40) + std::string(20, 'N');
    AlleleShiftAligner aligner;
    EXPECT_EQ(aligner.Align(String(text), String(read.same), String(read.deleted)), 0);
    EXPECT_EQ(aligner.otherAllele.length, 0);
    EXPECT_EQ(aligner.firstPath, std::vector<int>(80, 0));
}

// The second allele must align with more than two points per character.
TEST(AlleleShiftAligner, AWeakSecondAlignmentGivesNoShift)
{
    // Where the called characters follow the text, the other allele is the
    // second characters: here text that never occurs in the text.
    std::string primary = kText.substr(0, 20);
    std::string secondary(20, 'N');
    AlleleShiftAligner aligner;
    EXPECT_EQ(aligner.Align(String(kText), String(primary), String(secondary)), 0);
    EXPECT_EQ(Text(aligner), secondary);
    EXPECT_EQ(aligner.secondPath, std::vector<int>(80, 0));
}

// Small cases worked by hand. The text "GAAAC" against the allele "GAAC":
// the extra A is skipped where the cell above the diagonal scores higher,
// so the last A of the allele pairs with the second A of the text.
TEST(AlleleShiftAligner, TraceBackTakesAHigherCellAboveTheDiagonal)
{
    AlleleShiftAligner aligner;
    String allele("GAAC");
    EXPECT_EQ(aligner.Align(String("GAAACNNNNNNNNN"), allele, allele), 0);
    EXPECT_EQ(Path(aligner.firstPath, 4), (std::vector<int>{0, 1, 2, 4}));
    EXPECT_EQ(Path(aligner.secondPath, 4), (std::vector<int>{0, 1, 2, 4}));
    EXPECT_EQ(Text(aligner), "GAAC");
    EXPECT_EQ(aligner.divergence, 4);
}

// The text "GAAC" against the allele "GAAAC": the third A of the allele
// is passed over by a step to the left and stays unpaired, so the other
// allele is one character shorter and the two paths part at its last
// position, leaving no position to count: bin 0 wins.
TEST(AlleleShiftAligner, TraceBackTakesAHigherCellToTheLeft)
{
    AlleleShiftAligner aligner;
    String allele("GAAAC");
    EXPECT_EQ(aligner.Align(String("GAACNNNNNNNNNNN"), allele, allele), 80);
    EXPECT_EQ(Path(aligner.firstPath, 5), (std::vector<int>{0, 1, 2, 0, 3}));
    EXPECT_EQ(Text(aligner), "GAAC");
    EXPECT_EQ(Path(aligner.secondPath, 4), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(aligner.divergence, 3);
}

// Only the first L + 10 text characters are read, and one aligner serves
// many calls: every call starts from clean paths.
TEST(AlleleShiftAligner, RepeatedCallsDoNotLeakIntoEachOther)
{
    AlleleShiftAligner aligner;
    MixedRead read = HetDeletion(40, 15, 4);
    EXPECT_EQ(aligner.Align(String(kText), String(read.same), String(read.deleted)), 4);
    String allele(kText.substr(0, 30));
    EXPECT_EQ(aligner.Align(String(kText.substr(0, 40)), allele, allele), 0);
    EXPECT_EQ(Path(aligner.secondPath, 30), Diagonal(30));
    EXPECT_EQ(aligner.Align(String(kText), String(read.same), String(read.deleted)), 4);
}

}  // namespace
}  // namespace Duskmar
