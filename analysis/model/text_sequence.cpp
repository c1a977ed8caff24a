/*
 * Keeps one aligned text in two coordinate systems, padded columns and unpadded bases, and
 * searches it for short repeats. Fill builds the column map and the base array that the lookups,
 * flank extraction and both repeat finders read, so a text has to be set before they yield
 * anything useful. Bases are numbered from 1 in contig direction; only some queries turn that into
 * the text's own orientation when it is complemented. The repeat finders work on bases alone and
 * translate to columns when they file a record.
 */
#include "analysis/model/text_sequence.h"
#include "lib/base_letters.h"
#include "lib/char_class.h"
#include "lib/output_route.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <stdexcept>

namespace Duskmar {

namespace {

// Folds case only on request; the String overload of SetSequence has already upper-cased its
// argument.
char BaseLetter(char c, bool upperCase)
{
    return BaseLetterOrN(upperCase ? UpperCase(c) : c);
}

// Minimum score a repeat region's run must reach, per unit length 1..6.
const std::array<int, 7> kRegionThreshold = {0, 7, 9, 11, 12, 14, 17};
// FindRepeatRegions has loop bounds written for units up to 6, and kRegionThreshold has one entry
// per unit, so all of these must change together.
const int kRegionUnits = 6;
const int kTandemUnits = 10;
const int kTandemDefaultCopies = 8;
const int kTandemMergeDistance = 10;
const int kFlankLength = 200;

// Zeroes every maximal run of non-zero scores in first..last whose largest
// score stays below threshold.
void ClearWeakRuns(std::vector<int>& scores, int first, int last, int threshold)
{
    int i = first;
    while (i <= last) {
        if (scores[i] == 0) {
            ++i;
            continue;
        }
        const int runStart = i;
        int best = 0;
        while (i <= last && scores[i] != 0) {
            best = std::max(best, scores[i]);
            ++i;
        }
        // A kept run keeps its low scores too: 1 2 3 4 5 6 7 survives whole at threshold 7, while
        // 1 2 3 is zeroed.
        if (best < threshold)
            std::fill(scores.begin() + runStart, scores.begin() + i, 0);
    }
}

}  // namespace

TextSequence::TextSequence()
    : unpaddedLength(0), paddedLength(0), offset(0), complemented(false), current(0)
{
}

TextSequence::~TextSequence() = default;

// Leaves the text alone, and Fill does not use these values, so Init may come before or after
// SetSequence.
void TextSequence::Init(const String& name, int offset, bool complemented)
{
    this->name = name.AsStdString();
    this->offset = offset;
    this->complemented = complemented;
}

void TextSequence::SetSequence(const std::string& padded)
{
    Fill(padded.data(), static_cast<int>(padded.size()), true);
}

// A null pointer gives an empty text whatever the length says.
void TextSequence::SetSequence(const char* padded, int length)
{
    Fill(padded, padded ? length : 0, false);
}

// Upper-cases the caller's string as a side effect, then reads from a copy of it.
void TextSequence::SetSequence(String& padded)
{
    padded.ToUpper();
    const std::string copy = padded.AsStdString();
    Fill(copy.data(), static_cast<int>(copy.size()), false);
}

// Maps a base to its number and a pad to minus the number of bases before it: "A*CG" gives 1, -1,
// 2, 3. A pad before the first base maps to 0, which is why readers of the map test for > 0 and
// not for >= 0.
void TextSequence::Fill(const char* padded, int length, bool upperCase)
{
    std::vector<int> map(static_cast<size_t>(std::max(length, 0)));
    // The leading NUL shifts the bases to indexes 1..n; the one appended after the loop ends the
    // text for GetBaseText.
    std::vector<char> text(1, '\0');
    text.reserve(static_cast<size_t>(std::max(length, 0)) + 2);
    int count = 0;
    for (int i = 0; i < length; ++i) {
        if (padded[i] == '*') {
            map[i] = -count;
        } else {
            map[i] = ++count;
            text.push_back(BaseLetter(padded[i], upperCase));
        }
    }
    text.push_back('\0');
    // Swapped in only once complete, so a failed allocation leaves the previous text and map in
    // place.
    alignMap.swap(map);
    bases.swap(text);
    unpaddedLength = count;
    paddedLength = std::max(length, 0);
}

int TextSequence::GetCurrentPosition() const
{
    return complemented ? unpaddedLength + 1 - current : current;
}

// Numbers the base in the text's own orientation, 0 outside the text. A pad takes the base
// preceding it in that orientation: in "A*CG" the pad gives 1, but 2 when complemented, the same
// as C, since C then comes before it.
int TextSequence::GetUnpaddedPosition(int p) const
{
    const int i = PaddedIndex(p);
    if (!Inside(i))
        return 0;
    const int m = alignMap[i];
    if (!complemented)
        return std::abs(m);
    return m > 0 ? unpaddedLength + 1 - m : unpaddedLength - std::abs(m);
}

// Columns beyond either end answer as the first or last column does.
int TextSequence::GetUnpaddedPositionClamped(int p) const
{
    if (paddedLength == 0)
        return 0;
    const int i = std::min(std::max(PaddedIndex(p), 0), paddedLength - 1);
    return GetUnpaddedPosition(i + offset);
}

// Steps delta bases in contig direction, even for a complemented text, and returns the column
// reached. The result is 0 when p lies outside or the target falls outside 1..unpaddedLength - 1.
int TextSequence::OffsetAlignedPosition(int p, int delta) const
{
    const int i = PaddedIndex(p);
    if (!Inside(i))
        return 0;
    int m = alignMap[i];
    if (m <= 0)
        m = complemented ? 1 - m : -m;  // a pad: the base after it, resp. before it
    const int k = m + delta;
    if (k < 1 || k >= unpaddedLength)
        return 0;
    return GetAlignedPosition(k);
}

// Treats k below 1 as 1 but throws above the last base, so an empty text throws for every k.
int TextSequence::GetAlignedPosition(int k) const
{
    if (k < 1)
        k = 1;
    if (k > unpaddedLength)
        throw std::out_of_range("Position out of range in TextSequence::GetAlignedPosition()");
    // Base k has k - 1 bases before it and cannot sit in an earlier column, so the search starts
    // there and steps only over pads.
    int j = k - 1;
    while (j < paddedLength && alignMap[j] != k)
        ++j;
    return j + offset;
}

// The pointer goes into bases and does not outlive the next SetSequence.
const char* TextSequence::GetBaseText() const
{
    return bases.empty() ? "" : bases.data() + 1;
}

// The caller owns the array and must release it with delete[].
char* TextSequence::GetUnpaddedText() const
{
    char* text = new char[static_cast<size_t>(unpaddedLength) + 1];
    std::memcpy(text, GetBaseText(), static_cast<size_t>(unpaddedLength));
    text[unpaddedLength] = '\0';
    return text;
}

// Ends that fall on pads shrink inwards, from to the next base and to to the previous one, so a
// range of pads alone gives first > last and an empty result. Ends beyond the text are clipped to
// it.
void TextSequence::GetSubsequence(String& out, int from, int to) const
{
    out.Clear();
    const int i = PaddedIndex(from);
    const int j = PaddedIndex(to);
    if (from > to || paddedLength == 0 || i >= paddedLength || j < 0)
        return;
    int first = 1;
    if (i >= 0) {
        const int m = alignMap[i];
        first = m > 0 ? m : 1 - m;
    }
    int last = unpaddedLength;
    if (j < paddedLength) {
        const int m = alignMap[j];
        last = m > 0 ? m : -m;
    }
    first = std::max(first, 1);
    last = std::min(last, unpaddedLength);
    if (first > last)
        return;
    out.AssignLeft(bases.data() + first, last - first + 1);
}

// Both results are width characters long, with '-' where the text has no base. The left flank is
// right-aligned: with from on base 3 and width 5, bases 1 and 2 go to offsets 3 and 4.
void TextSequence::GetFlanks(String& left, String& right, int from, int to, int width) const
{
    width = std::max(width, 0);
    left.Fill('-', width);
    right.Fill('-', width);
    const int i = PaddedIndex(from);
    const int j = PaddedIndex(to);
    if (!Inside(i) || !Inside(j) || width == 0)
        return;
    const int u = alignMap[i] > 0 ? alignMap[i] : 1 - alignMap[i];
    if (u > width)
        left.Overwrite(bases.data() + u - width, 0, width);
    else if (u > 1)
        left.Overwrite(bases.data() + 1, width + 1 - u, u - 1);
    const int v = alignMap[j] > 0 ? alignMap[j] : 1 - alignMap[j];
    const int remaining = unpaddedLength - v;
    if (remaining > 0)
        right.Overwrite(bases.data() + v + 1, 0, std::min(remaining, width));
}

// Gives kFlankLength bases including the one at p, or false with out untouched when the text is
// too short on that side. The left flank is reversed so that it too starts at p and reads
// outwards; it needs p at base 200 or later.
bool TextSequence::GetFlank(String& out, int p, bool left) const
{
    const int i = PaddedIndex(p);
    if (!Inside(i))
        return false;
    int u = alignMap[i];
    if (u <= 0)
        u = complemented ? 1 - u : -u;
    if (u < 1)
        return false;
    if (!left) {
        if (u + kFlankLength >= unpaddedLength)
            return false;
        out.AssignLeft(bases.data() + u, kFlankLength);
        return true;
    }
    if (u - (kFlankLength - 1) <= 0)
        return false;
    out.AssignLeft(bases.data() + u - (kFlankLength - 1), kFlankLength);
    out.Reverse();
    return true;
}

// The inverse of alignMap for bases. Entries 0 and unpaddedLength + 1 belong to no base and hold
// paddedLength.
std::vector<int> TextSequence::BasePaddedIndexes() const
{
    std::vector<int> indexes(static_cast<size_t>(unpaddedLength) + 2, paddedLength);
    for (int i = 0; i < paddedLength; ++i) {
        if (alignMap[i] > 0)
            indexes[alignMap[i]] = i;
    }
    return indexes;
}

// Tries a single unit length at each base, the distance to its next equal base. In "CACACAT" base
// 1 has distance 2, both offsets of the unit run 3 times, and with 3 copies required the repeat
// covers bases 1..6.
void TextSequence::FindTandemRepeats(
    SiteMap<RepeatSite>& out, const std::vector<unsigned long>& minCopies) const
{
    // Minimum copies per unit length 1..10: at least 3, 8 where none is set.
    std::array<unsigned long, kTandemUnits + 1> needed;
    needed.fill(kTandemDefaultCopies);
    for (size_t i = 0; i < kTandemUnits && i < minCopies.size(); ++i)
        needed[i + 1] = minCopies[i] > 2 ? minCopies[i] : 3;

    const int n = unpaddedLength;
    const char* text = bases.data();  // indexed 1..n

    // Distance from each base to the next equal base, 0 for none.
    std::vector<int> next(static_cast<size_t>(n) + 1, 0);
    std::array<int, 256> lastSeen;
    lastSeen.fill(0);
    // Runs from the right so that lastSeen holds the nearest equal base further on. Characters
    // that are not base letters keep 0 and cannot start a repeat.
    for (int p = n; p >= 1; --p) {
        const unsigned char c = static_cast<unsigned char>(text[p]);
        if (!IsBaseLetter(text[p]))
            continue;
        if (lastSeen[c] != 0)
            next[p] = lastSeen[c] - p;
        lastSeen[c] = p;
    }

    const std::vector<int> padded = BasePaddedIndexes();
    int lastEnd = 0;
    int p = 1;
    while (p <= n) {
        const int d = next[p];
        if (d == 0 || d > kTandemUnits) {
            ++p;
            continue;
        }
        // Copies: the shortest run over the unit's offsets; the last base is
        // never compared.
        int copies = 0;
        for (int k = 0; k < d; ++k) {
            int run = 1;
            for (int idx = p + k; idx + d < n && text[idx + d] == text[idx]; idx += d)
                ++run;
            if (k == 0 || run < copies)
                copies = run;
            // Every entry of needed is at least 3, so this unit has already failed.
            if (run < 3)
                break;
        }
        if (static_cast<unsigned long>(copies) < needed[d]) {
            ++p;
            continue;
        }
        const int length = copies * d;
        const int start = offset + padded[p];
        // The end is the column of the base after the last counted copy.
        const int end = offset + padded[p + length];
        // A repeat starting close behind extends the last record, which keeps its start and
        // period.
        if (!out.empty() && start <= lastEnd + kTandemMergeDistance) {
            std::prev(out.end())->second.end = end;
        } else {
            out.Add(RepeatSite(start, end, d));
            lastEnd = end;
        }
        p += length + 1;
    }
}

// Scores each base per unit length, +1 for a match d bases away, -2 for a mismatch and -1 for N,
// never below 0. Forward scores trail off past a repeat's end and backward scores past its start,
// so keeping bases where both are non-zero trims the tails. With A at 20..30 amid unlike bases and
// d = 1, forward is non-zero at 20..33 and backward at 17..30, leaving 20..30.
void TextSequence::FindRepeatRegions(SiteMap<RepeatSite>& out) const
{
    const int n = unpaddedLength;
    const char* text = bases.data();  // indexed 1..n
    std::vector<std::vector<int>> forward(
        kRegionUnits, std::vector<int>(static_cast<size_t>(n) + 1, 0));
    std::vector<std::vector<int>> backward(
        kRegionUnits, std::vector<int>(static_cast<size_t>(n) + 1, 0));

    // Stops at n - 6 so that text[i + 6] is still a base; the backward loop stops at 7 for the
    // same reason.
    for (int i = 1; i < n - 5; ++i) {
        for (int d = 1; d <= kRegionUnits; ++d) {
            const int previous = forward[d - 1][i - 1];
            int step;
            if (text[i] == 'N')
                step = -1;
            else
                step = text[i + d] == text[i] ? 1 : -2;
            forward[d - 1][i] = std::max(0, previous + step);
        }
    }
    for (int i = n - 1; i >= 7; --i) {
        for (int d = 1; d <= kRegionUnits; ++d) {
            const int previous = backward[d - 1][i + 1];
            int step;
            if (text[i] == 'N')
                step = -1;
            else
                step = text[i - d] == text[i] ? 1 : -2;
            backward[d - 1][i] = std::max(0, previous + step);
        }
    }

    const std::vector<int> padded = BasePaddedIndexes();
    const int last = n - 6;  // the last index both tables can cover
    for (int d = 1; d <= kRegionUnits; ++d) {
        // The forward table doubles as the mask; shorter units have already zeroed the bases they
        // took in it, so what remains must reach the threshold by itself.
        std::vector<int>& mask = forward[d - 1];
        ClearWeakRuns(mask, 1, last, kRegionThreshold[d]);
        ClearWeakRuns(backward[d - 1], 7, n - 1, kRegionThreshold[d]);
        if (n - 5 <= 1)
            continue;
        for (int i = 1; i <= last; ++i)
            mask[i] = (mask[i] != 0 && backward[d - 1][i] != 0) ? 1 : 0;
        int i = 1;
        while (i <= last) {
            if (mask[i] != 1) {
                ++i;
                continue;
            }
            const int s = i;
            while (i <= last && mask[i] == 1)
                ++i;
            const int e = i;
            // A shorter unit keeps the bases it covers.
            for (int longer = d + 1; longer <= kRegionUnits; ++longer)
                std::fill(forward[longer - 1].begin() + s, forward[longer - 1].begin() + e, 0);
            // In the example s = 20 and e = 31, and 11 exceeds 7. A run that is too short has
            // still been taken from the longer units. Replace keeps a second call on the same map
            // from doubling a record.
            if (e > s + kRegionThreshold[d])
                out.Replace(RepeatSite(padded[s], padded[e], d));
        }
    }
}

// Expects text indexed from 1 and tables with kRegionUnits rows that reach index n.
void TextSequence::DumpRepeatScores(const char* text, int n,
    const std::vector<std::vector<int>>& forward, const std::vector<std::vector<int>>& backward,
    const char* label)
{
    std::ostream& out = OutputRoute::Out();
    const std::ios::fmtflags flags = out.flags();
    out << "BEGIN DEBUG: " << label << '\n';
    for (int i = 1; i <= n; ++i) {
        out << text[i] << ' ';
        for (int d = 0; d < kRegionUnits; ++d)
            out << std::right << std::setw(3) << forward[d][i] << ' ';
        out << "    ";
        for (int d = 0; d < kRegionUnits; ++d)
            out << std::right << std::setw(3) << backward[d][i] << ' ';
        out << '\n';
    }
    out << "END DEBUG: " << label << '\n' << '\n';
    // The stream outlives this call, so the alignment set by std::right is undone; setw lasts for
    // one value only.
    out.flags(flags);
}

}  // namespace Duskmar
