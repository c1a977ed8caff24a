#ifndef DUSKMAR_ANALYSIS_DETECT_ALLELE_SHIFT_ALIGNER_H
#define DUSKMAR_ANALYSIS_DETECT_ALLELE_SHIFT_ALIGNER_H

#include <vector>

#include "lib/text_string.h"

namespace Duskmar {

// Measures how far the two alleles of a mixed read are displaced against
// each other along a text. The read is given as a pair of equal-length
// allele texts (position by position the called and the second candidate
// character). The text is aligned locally to the pair; the allele that the
// text did not follow is spelled out from that alignment and aligned to the
// text again; the most frequent offset between the two alignments after the
// point where they part is the displacement.
//
// The caller keeps the limits: a primary text of 1 to 80 characters (L), a
// text of at least L + 10 characters (only its first L + 10 are read) and a
// secondary text of at least L characters.
class AlleleShiftAligner {
public:
    AlleleShiftAligner();
    // cells points into the object's own matrix.
    AlleleShiftAligner(const AlleleShiftAligner&) = delete;
    AlleleShiftAligner& operator=(const AlleleShiftAligner&) = delete;

    // The absolute displacement, or 0 when the text does not fit the pair
    // well enough to tell (an alignment ending too early, more than three
    // mismatches, a weak second alignment, or two alignments that never
    // part). Also sets divergence, otherAllele, firstPath and secondPath.
    int Align(const String& text, const String& primary, const String& secondary);

    // Local-alignment scores; row 0 and column 0 are a zero border, so the
    // cell of text position i and allele position j is cells[i * rowLength + j].
    std::vector<int> scores;
    int* cells;
    // Per allele position the text position paired with it (0 when none).
    std::vector<int> firstPath;
    std::vector<int> secondPath;
    // Counts of second-path minus first-path offsets, offset 0 at index
    // maxAlleleLength.
    std::vector<int> shiftCounts;
    int maxTextLength;
    int maxAlleleLength;
    int rowLength;
    int shiftBinCount;
    // The first allele position where the two paths differ (the length of
    // the second allele when they never do).
    int divergence;
    // The allele the text did not follow, as built by the first alignment.
    String otherAllele;

private:
    int& Cell(int i, int j) { return cells[i * rowLength + j]; }
    // Rows and columns before the first count as 0.
    int CellValue(int i, int j) const { return i < 0 || j < 0 ? 0 : cells[i * rowLength + j]; }

    // Scores rows 0..rows-1 against allele (a text character also matches
    // alternative's character at the position when alternative is given);
    // a gap of k costs 4 + gapStep * (k - 1). Returns the end row.
    int Fill(const String& text, int rows, const String& allele, const String* alternative,
        int columns, int gapStep);
    // Pairs allele positions with text positions from the end cell back.
    // With the pair given, also spells otherAllele; returns the number of
    // pairs whose text character matches neither allele.
    int Trace(const String& text, int endRow, int columns, std::vector<int>& path,
        const String* primary, const String* secondary);
    int MostFrequentShift();
};

}  // namespace Duskmar

#endif  // DUSKMAR_ANALYSIS_DETECT_ALLELE_SHIFT_ALIGNER_H
