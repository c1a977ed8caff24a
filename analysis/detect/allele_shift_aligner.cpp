/*
 * Aligns a text to a pair of alleles twice and turns the two alignments into one displacement.
 * Align runs Fill and Trace on the pair, which gives the first path and spells otherAllele, then
 * runs both on otherAllele for the second path. Both passes share one score matrix, so each Trace
 * must follow its own Fill before the cells are overwritten.
 */
#include "analysis/detect/allele_shift_aligner.h"

#include <algorithm>
#include <cstdlib>

namespace Duskmar {

namespace {

const int kMaxTextLength = 200;
const int kMaxAlleleLength = 80;
const int kShiftBinCount = 280;
// The text is read this far past the allele's length, so that the allele
// can end a little later in the text than it begins.
const int kTextOverhang = 10;
const int kMatch = 3;
const int kMismatch = -1;
const int kGapOpen = 4;
const int kMaxMismatches = 3;

}  // namespace

AlleleShiftAligner::AlleleShiftAligner()
    : scores((kMaxTextLength + 1) * (kMaxAlleleLength + 1), 0),
      cells(nullptr),
      firstPath(kMaxAlleleLength, 0),
      secondPath(kMaxAlleleLength, 0),
      shiftCounts(kShiftBinCount, 0),
      maxTextLength(kMaxTextLength),
      maxAlleleLength(kMaxAlleleLength),
      rowLength(kMaxAlleleLength + 1),
      shiftBinCount(kShiftBinCount),
      divergence(0)
{
    // Skips the border row of 81 and one border column, so Cell(0, 0) is scores[82]. This waits
    // for the body because rowLength is declared after cells; resizing scores would leave the
    // pointer dangling.
    cells = scores.data() + rowLength + 1;
}

int AlleleShiftAligner::Align(const String& text, const String& primary, const String& secondary)
{
    const int length = primary.length;
    const int rows = length + kTextOverhang;
    divergence = 0;
    // Trace writes only the positions it pairs, so a position skipped by a gap must already hold
    // 0.
    std::fill(firstPath.begin(), firstPath.begin() + length, 0);
    std::fill(secondPath.begin(), secondPath.begin() + length, 0);

    int end = Fill(text, rows, primary, &secondary, length, 2);
    if (length > end + kTextOverhang)
        return 0;
    if (Trace(text, end, length, firstPath, &primary, &secondary) > kMaxMismatches)
        return 0;

    const int otherLength = otherAllele.length;
    end = Fill(text, rows, otherAllele, nullptr, otherLength, 1);
    // A full match scores 3 per character: 40 characters can reach 120, and a score of 80 or less
    // is rejected.
    if (CellValue(end, otherLength - 1) <= 2 * otherLength)
        return 0;
    Trace(text, end, otherLength, secondPath, nullptr, nullptr);

    while (divergence < otherLength && firstPath[divergence] == secondPath[divergence])
        ++divergence;
    if (divergence == otherLength)
        return 0;

    std::fill(shiftCounts.begin(), shiftCounts.end(), 0);
    // With paths 5, 6, 7, 8 and 5, 6, 9, 10 divergence is 2, so only position 3 is counted: 10 - 8
    // + 80 is bin 82, a displacement of 2.
    for (int k = divergence + 1; k < otherLength; ++k) {
        int a = firstPath[k];
        int b = secondPath[k];
        if (a == 0 || b == 0)
            continue;
        int bin = b - a + maxAlleleLength;
        if (bin >= 0 && bin < shiftBinCount)
            ++shiftCounts[bin];
    }
    return std::abs(maxAlleleLength - MostFrequentShift());
}

int AlleleShiftAligner::Fill(const String& text, int rows, const String& allele,
    const String* alternative, int columns, int gapStep)
{
    int end = 0;
    int best = 0;
    for (int i = 0; i < rows; ++i) {
        const char t = text.data[i];
        for (int j = 0; j < columns; ++j) {
            bool match = t == allele.data[j] || (alternative && t == alternative->data[j]);
            int h = std::max(0, CellValue(i - 1, j - 1) + (match ? kMatch : kMismatch));
            // Trying each gap length directly lets one matrix serve both opening and extension
            // costs. A gap of 3 costs 8 with gapStep 2 and 6 with gapStep 1.
            for (int k = 1; k <= j; ++k)
                h = std::max(h, CellValue(i, j - k) - (kGapOpen + gapStep * (k - 1)));
            for (int k = 1; k <= i; ++k)
                h = std::max(h, CellValue(i - k, j) - (kGapOpen + gapStep * (k - 1)));
            Cell(i, j) = h;
        }
        // Ties keep the earliest row, and end stays 0 when the last column never scores above 0.
        if (CellValue(i, columns - 1) > best) {
            best = CellValue(i, columns - 1);
            end = i;
        }
    }
    return end;
}

int AlleleShiftAligner::Trace(const String& text, int endRow, int columns, std::vector<int>& path,
    const String* primary, const String* secondary)
{
    const bool building = primary != nullptr;
    int mismatches = 0;
    if (building)
        otherAllele.Clear();

    int i = endRow;
    int j = columns - 1;
    for (;;) {
        path[j] = i;
        if (building) {
            const char t = text.data[i];
            const char p = primary->data[j];
            const char q = secondary->data[j];
            if (t == p) {
                // The text followed the primary here, so the other allele gets q: for the pair A
                // and G, a text A appends G.
                otherAllele.Append(q);
            } else if (t == q) {
                otherAllele.Append(p);
            } else {
                ++mismatches;
                otherAllele.Append(p == q ? p : '?');
            }
        }
        i -= 1;
        j -= 1;
        if (i < 0 || j < 0)
            break;
        // The diagonal cell is kept unless a cell above it in its column,
        // or then one to its left in its row, scores strictly higher; text
        // position 0 and allele position 0 are only reached diagonally.
        int bestI = i;
        int bestJ = j;
        int best = Cell(i, j);
        for (int k = 1; k <= i - 1; ++k) {
            if (Cell(i - k, j) > best) {
                best = Cell(i - k, j);
                bestI = i - k;
            }
        }
        for (int k = 1; k <= j - 1; ++k) {
            if (Cell(i, j - k) > best) {
                best = Cell(i, j - k);
                bestI = i;
                bestJ = j - k;
            }
        }
        i = bestI;
        j = bestJ;
    }
    // Characters were appended from the end cell backwards, one per pair. Allele positions jumped
    // by a gap add none, so the result can be shorter than the primary.
    if (building)
        otherAllele.Reverse();
    return mismatches;
}

int AlleleShiftAligner::MostFrequentShift()
{
    int best = 0;
    for (int bin = 1; bin < shiftBinCount; ++bin) {
        // The strict comparison gives a tie to the lower bin.
        if (shiftCounts[bin] > shiftCounts[best])
            best = bin;
    }
    return best;
}

}  // namespace Duskmar
