#ifndef DUSKMAR_LIB_CHAR_CLASS_H
#define DUSKMAR_LIB_CHAR_CLASS_H

#include <climits>

namespace Duskmar {

// The classes of single chars that the file parsers split and read by, as
// the C library gives them in the C locale, which the programs never leave.
// They stand in the header so that the loops over every char of a file
// keep them inline.

// White space by char value: one look-up, which the row loops of the PHD
// and POLY readers run measurably faster than two comparisons.
struct WhiteSpaceTable {
    bool white[UCHAR_MAX + 1] = {};
    constexpr WhiteSpaceTable()
    {
        white[static_cast<unsigned char>(' ')] = true;
        for (char c = '\t'; c <= '\r'; ++c)
            white[static_cast<unsigned char>(c)] = true;
    }
};
inline constexpr WhiteSpaceTable kWhiteSpaceTable;

// Blank, tab, line feed, vertical tab, form feed and carriage return.
inline bool IsWhiteSpace(char c)
{
    return kWhiteSpaceTable.white[static_cast<unsigned char>(c)];
}

// '0' to '9'.
inline bool IsDecimalDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The upper case of 'a' to 'z'; every other char as it is.
inline char UpperCase(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace Duskmar

#endif  // DUSKMAR_LIB_CHAR_CLASS_H
