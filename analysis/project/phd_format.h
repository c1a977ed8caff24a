#ifndef DUSKMAR_ANALYSIS_PROJECT_PHD_FORMAT_H
#define DUSKMAR_ANALYSIS_PROJECT_PHD_FORMAT_H

// The PHD base-call file as this system writes it, and the keywords its
// readers look for. Header-only so that the trace converter and the
// synthetic-trace writer, which link only the foundation library, write
// exactly the lines that the analysis program reads and rewrites.
//
// Every function appends text to a byte buffer; the caller decides where
// the buffer goes (a FileWriter, an output stream).

#include <charconv>
#include <cstring>
#include <string>

#include "lib/line_words.h"

namespace Duskmar {
namespace PhdFormat {

// Decimal digits appended without a temporary string: the writers append
// many numbers per file.
inline void AppendNumber(std::string& out, long long value)
{
    char digits[24];
    auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr);
}

// File name: the base name followed by this suffix.
inline constexpr char kFileSuffix[] = ".phd.1";

// Line keywords. A reader tests whether a line begins with one of them.
inline constexpr char kBeginSequence[] = "BEGIN_SEQUENCE";
inline constexpr char kEndSequence[] = "END_SEQUENCE";
inline constexpr char kBeginComment[] = "BEGIN_COMMENT";
inline constexpr char kEndComment[] = "END_COMMENT";
inline constexpr char kBeginDna[] = "BEGIN_DNA";
inline constexpr char kEndDna[] = "END_DNA";
inline constexpr char kBeginTag[] = "BEGIN_TAG";
inline constexpr char kEndTag[] = "END_TAG";
inline constexpr char kTypeKey[] = "TYPE:";
inline constexpr char kSourceKey[] = "SOURCE:";
inline constexpr char kUnpaddedReadPosKey[] = "UNPADDED_READ_POS:";

// Date format of a tag's DATE line (it begins with its own line feed).
inline constexpr char kTagDateFormat[] = "\nDATE: %M/%D/%y %h:%m:%s";

// The values of the header block that differ between writers.
struct Header {
    std::string sequenceName;  // BEGIN_SEQUENCE line
    std::string chromatFile;  // CHROMAT_FILE line
    std::string phredVersion;  // the writer's word
    std::string callMethod;
    std::string time;  // written as given, line end not included
    long long traceSamples = 0;  // TRACE_ARRAY_MAX_INDEX is one less
    std::string chem;
    std::string dye;
};

inline bool LineStartsWith(const char* line, const char* keyword)
{
    return std::strncmp(line, keyword, std::strlen(keyword)) == 0;
}

// Lines 1 to 16: from "BEGIN_SEQUENCE" up to and including "BEGIN_DNA".
inline void AppendHeader(std::string& out, const Header& h)
{
    out += kBeginSequence;
    out += ' ';
    out += h.sequenceName;
    out += "\n\n";
    out += kBeginComment;
    out += "\nCHROMAT_FILE: ";
    out += h.chromatFile;
    out += "\nABI_THUMBPRINT: 0\nPHRED_VERSION: ";
    out += h.phredVersion;
    out += "\nCALL_METHOD: ";
    out += h.callMethod;
    out += "\nQUALITY_LEVELS: 99\nTIME: ";
    out += h.time;
    out += "\nTRACE_ARRAY_MIN_INDEX: 0\nTRACE_ARRAY_MAX_INDEX: ";
    AppendNumber(out, h.traceSamples - 1);
    out += "\nCHEM: ";
    out += h.chem;
    out += "\nDYE: ";
    out += h.dye;
    out += '\n';
    out += kEndComment;
    out += "\n\n";
    out += kBeginDna;
    out += '\n';
}

// One called base: letter, quality, peak position (trace sample index).
inline void AppendRow(std::string& out, char base, const char* quality, long long peak)
{
    out += base;
    out += ' ';
    out += quality;
    out += ' ';
    AppendNumber(out, peak);
    out += '\n';
}

inline void AppendRow(std::string& out, char base, int quality, long long peak)
{
    out += base;
    out += ' ';
    AppendNumber(out, quality);
    out += ' ';
    AppendNumber(out, peak);
    out += '\n';
}

// "END_DNA" and "END_SEQUENCE"; the synthetic-trace writer leaves the last
// line without its line feed.
inline void AppendEnd(std::string& out, bool finalLineFeed)
{
    out += kEndDna;
    out += '\n';
    out += kEndSequence;
    if (finalLineFeed)
        out += '\n';
}

// One tag block. dateLine is the tag date already formatted with
// kTagDateFormat, so it starts with its own line feed. The comment lines
// appear only when the comment holds something other than white space.
inline void AppendTag(std::string& out, const std::string& type, const std::string& source,
    long long first, long long last, const std::string& dateLine, const std::string& comment)
{
    out += '\n';
    out += kBeginTag;
    out += '\n';
    out += kTypeKey;
    out += ' ';
    out += type;
    out += '\n';
    out += kSourceKey;
    out += ' ';
    out += source;
    out += '\n';
    out += kUnpaddedReadPosKey;
    out += ' ';
    AppendNumber(out, first);
    out += ' ';
    AppendNumber(out, last);
    out += dateLine;
    if (HasWord(comment)) {
        out += '\n';
        out += kBeginComment;
        out += '\n';
        out += comment;
        out += '\n';
        out += kEndComment;
    }
    out += '\n';
    out += kEndTag;
    out += '\n';
}

// What follows the tags of a rewritten file: an empty line and
// "END_SEQUENCE" with its line feed.
inline void AppendEndAfterTags(std::string& out)
{
    out += '\n';
    out += kEndSequence;
    out += '\n';
}

}  // namespace PhdFormat
}  // namespace Duskmar

#endif  // DUSKMAR_ANALYSIS_PROJECT_PHD_FORMAT_H
