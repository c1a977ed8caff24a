#ifndef DUSKMAR_ANALYSIS_MODEL_TEXT_SEQUENCE_H
#define DUSKMAR_ANALYSIS_MODEL_TEXT_SEQUENCE_H

#include <string>
#include <vector>

#include "analysis/model/sites.h"
#include "lib/text_string.h"

namespace Duskmar {

// A named base sequence placed in a contig's padded coordinates: the
// unpadded bases (numbered from 1 in contig direction) and, for every padded
// index, the base it belongs to. An alignMap entry is the base's index, or
// for a pad minus the index of the base before it (0 before every base).
// Aligned positions are padded contig positions: offset + padded index.
class TextSequence {
public:
    TextSequence();
    TextSequence(const TextSequence&) = delete;
    TextSequence& operator=(const TextSequence&) = delete;
    ~TextSequence();

    void Init(const String& name, int offset, bool complemented);

    // Each form replaces the earlier contents. The std::string form
    // upper-cases the text; the char-pointer form does not, so a lower-case
    // letter becomes 'N' there; the String form upper-cases the caller's
    // String in place first.
    void SetSequence(const std::string& padded);
    void SetSequence(const char* padded, int length);
    void SetSequence(String& padded);

    // Queries on an aligned position p (outside the sequence: false or 0).
    // IsAlignedPosition and HasBaseAt leave the alignMap entry in current,
    // also when it is a pad's.
    bool IsAlignedPosition(int p);
    bool HasBaseAt(int p);
    // The base at p, or 0 where HasBaseAt is false; it leaves current
    // alone, so that threads may ask at once.
    char BaseAt(int p) const;
    // IsAlignedPosition, leaving current alone.
    bool IsAlignedAt(int p) const;
    int GetCurrentPosition() const;
    int GetUnpaddedPosition(int p) const;
    int GetUnpaddedPositionClamped(int p) const;
    int OffsetAlignedPosition(int p, int delta) const;
    // Throws std::out_of_range beyond the last base; k below 1 counts as 1.
    int GetAlignedPosition(int k) const;
    const char* GetBaseText() const;
    char* GetUnpaddedText() const;  // the caller releases it with delete[]

    // The forward bases from..to (aligned positions). A pad at from counts
    // as the next base and one at to as the previous base; the range is
    // clamped to the sequence, and a reversed or outside range gives "".
    void GetSubsequence(String& out, int from, int to) const;
    void GetFlanks(String& left, String& right, int from, int to, int width) const;
    bool GetFlank(String& out, int p, bool left) const;

    // Repeat finders: file RepeatSite records into out (which they do not
    // empty first).
    void FindTandemRepeats(
        SiteMap<RepeatSite>& out, const std::vector<unsigned long>& minCopies) const;
    void FindRepeatRegions(SiteMap<RepeatSite>& out) const;
    // Writes the score tables of FindRepeatRegions (row d - 1 for unit
    // length d, text indexed from 1) to standard output.
    static void DumpRepeatScores(const char* text, int n,
        const std::vector<std::vector<int>>& forward, const std::vector<std::vector<int>>& backward,
        const char* label);

    std::string name;
    std::vector<char> bases;  // index 0 unused, 1..unpaddedLength, then a NUL
    std::vector<int> alignMap;  // paddedLength entries
    int unpaddedLength;
    int paddedLength;
    int offset;
    bool complemented;
    int current;

private:
    void Fill(const char* padded, int length, bool upperCase);
    // The padded index of each base, indexed 1..unpaddedLength.
    std::vector<int> BasePaddedIndexes() const;
    int PaddedIndex(int p) const { return p - offset; }
    bool Inside(int i) const { return i >= 0 && i < paddedLength; }
};

// The consensus is asked at every position of every read: inline.

inline bool TextSequence::IsAlignedPosition(int p)
{
    const int i = PaddedIndex(p);
    if (!Inside(i))
        return false;
    current = alignMap[i];
    return current > 0;
}

inline bool TextSequence::HasBaseAt(int p)
{
    return IsAlignedPosition(p) && bases[current] != 'N';
}

inline bool TextSequence::IsAlignedAt(int p) const
{
    const int i = PaddedIndex(p);
    return Inside(i) && alignMap[i] > 0;
}

inline char TextSequence::BaseAt(int p) const
{
    const int i = PaddedIndex(p);
    if (!Inside(i) || alignMap[i] <= 0)
        return 0;
    const char base = bases[alignMap[i]];
    return base != 'N' ? base : 0;
}

}  // namespace Duskmar

#endif  // DUSKMAR_ANALYSIS_MODEL_TEXT_SEQUENCE_H
