#ifndef DUSKMAR_ANALYSIS_PROJECT_POLY_FORMAT_H
#define DUSKMAR_ANALYSIS_PROJECT_POLY_FORMAT_H

// The POLY peak file as this system writes it, and the numbers its reader
// relies on. Header-only so that the trace converter and the
// synthetic-trace writer, which link only the foundation library, write
// exactly the rows that the analysis program reads.
//
// Every function appends text to a byte buffer; the caller decides where
// the buffer goes.

#include <charconv>
#include <string>

namespace Duskmar {
namespace PolyFormat {

// Decimal digits appended without a temporary string: the writers append
// many numbers per file.
inline void AppendNumber(std::string& out, long long value)
{
    char digits[24];
    auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr);
}

// File name: the base name followed by this suffix.
inline constexpr char kFileSuffix[] = ".poly";

// The header's divisor and its four scales (A, C, G, T), all 1.
inline constexpr char kHeaderNumbers[] = " 1 1 1 1 1";

// Words of a row: called base, position, area, a number; second base,
// position, area, a number; the amplitudes of A, C, G and T.
inline constexpr int kRowWords = 12;
inline constexpr int kHeaderWords = 6;

// Letter of a row's second base when the base has none.
inline constexpr char kNoSecondBase = 'N';

// Line 1: the sequence name, the divisor and the four scales.
inline void AppendHeader(std::string& out, const std::string& name)
{
    out += name;
    out += kHeaderNumbers;
    out += '\n';
}

inline void AppendAmplitudes(std::string& out, const long long amplitude[4])
{
    for (int c = 0; c < 4; ++c) {
        if (c > 0)
            out += ' ';
        AppendNumber(out, amplitude[c]);
    }
    out += '\n';
}

// A row of the trace converter: the called peak and the second peak found
// in the trace, each followed by the number 0.
inline void AppendRow(std::string& out, char base, long long position, long long area,
    char secondBase, long long secondPosition, long long secondArea, const long long amplitude[4])
{
    out += base;
    out += ' ';
    AppendNumber(out, position);
    out += ' ';
    AppendNumber(out, area);
    out += " 0 ";
    out += secondBase;
    out += ' ';
    AppendNumber(out, secondPosition);
    out += ' ';
    AppendNumber(out, secondArea);
    out += " 0 ";
    AppendAmplitudes(out, amplitude);
}

// A row of the synthetic-trace writer: one ideal peak and no second base.
inline void AppendIdealRow(
    std::string& out, char base, long long position, const long long amplitude[4])
{
    out += base;
    out += ' ';
    AppendNumber(out, position);
    out += " 300000 1 N  -1  -1 -1 ";
    AppendAmplitudes(out, amplitude);
}

// A scale of the header as the reader applies it: divided by the divisor
// when that is not 0, and 1 in place of a quotient of 0.
inline double HeaderScale(double scale, double divisor)
{
    if (divisor == 0)
        return 1;
    double q = scale / divisor;
    return q == 0 ? 1 : q;
}

}  // namespace PolyFormat
}  // namespace Duskmar

#endif  // DUSKMAR_ANALYSIS_PROJECT_POLY_FORMAT_H
