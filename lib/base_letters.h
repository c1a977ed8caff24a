#ifndef DUSKMAR_LIB_BASE_LETTERS_H
#define DUSKMAR_LIB_BASE_LETTERS_H

namespace Duskmar {

// The four base letters in upper case, in the order of the trace channels
// and of the per-base counts: A, C, G, T. A lower-case letter is no base
// letter here. The functions stand in the header so that the loops over
// every base and every trace sample keep them inline.

// The index BaseIndex gives every char that is not a base letter.
const int kNoBaseIndex = -1;

// 0 for 'A', 1 for 'C', 2 for 'G', 3 for 'T', kNoBaseIndex for every other char.
inline int BaseIndex(char c)
{
    switch (c) {
    case 'A': return 0;
    case 'C': return 1;
    case 'G': return 2;
    case 'T': return 3;
    default: return kNoBaseIndex;
    }
}

inline bool IsBaseLetter(char c)
{
    return BaseIndex(c) != kNoBaseIndex;
}

// c itself for a base letter, 'N' for every other char.
inline char BaseLetterOrN(char c)
{
    return IsBaseLetter(c) ? c : 'N';
}

}  // namespace Duskmar

#endif  // DUSKMAR_LIB_BASE_LETTERS_H
