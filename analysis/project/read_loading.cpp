// Loading one read's data from the project files: its bases and quality
// clip from the ACE file, its calls from its PHD file and its second peaks
// and amplitudes from its POLY file.

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "analysis/model/contig.h"
#include "analysis/model/options.h"
#include "analysis/model/sequence.h"
#include "analysis/model/sites.h"
#include "analysis/project/phd_format.h"
#include "analysis/project/poly_format.h"
#include "analysis/project/run_context.h"
#include "lib/char_class.h"
#include "lib/file_names.h"
#include "lib/line_words.h"
#include "lib/output_route.h"

namespace Duskmar {

namespace {

// Raised inside the loader for a malformed file or record; the loader's
// handler turns each into its generic message and the int 1.
struct InvalidPhdFile { };
struct InvalidPolyFile { };
struct InvalidDsLine { };

// Closes the shared reader's file when the part that opened it is left,
// also by an exception, so that the next Open finds the reader idle.
class ReaderCloser {
public:
    explicit ReaderCloser(FileReader& reader) : reader(reader) { }
    ~ReaderCloser() { reader.stream.close(); }
    ReaderCloser(const ReaderCloser&) = delete;
    ReaderCloser& operator=(const ReaderCloser&) = delete;

private:
    FileReader& reader;
};

// Digits that a long long holds whatever they are.
constexpr int kDigitsBelowLimit = 18;

// The starts of the first `most` words of line (runs of chars other than
// white space); their count. The rows are read in place, word by word,
// without a copy of any word.
int WordStarts(const char* p, const char* end, const char* starts[], int most)
{
    int count = 0;
    while (count < most) {
        while (p < end && IsWhiteSpace(*p))
            ++p;
        if (p == end)
            break;
        starts[count++] = p;
        while (p < end && !IsWhiteSpace(*p))
            ++p;
    }
    return count;
}

int WordStarts(const FileReader::LineView& line, const char* starts[], int most)
{
    return WordStarts(line.begin, line.end, starts, most);
}

// The magnitude of the digits from text on, after those that gave
// magnitude, held to limit; text is left past them.
unsigned long long HeldMagnitude(const char*& text, unsigned long long magnitude)
{
    const unsigned long long limit = static_cast<unsigned long long>(LLONG_MAX) + 1;
    for (; IsDecimalDigit(*text); ++text) {
        const unsigned digit = static_cast<unsigned>(*text - '0');
        magnitude = magnitude > (limit - digit) / 10 ? limit : magnitude * 10 + digit;
    }
    return magnitude;
}

// A number read from a row and the first char after it.
template <typename T>
struct Reading {
    T value;
    const char* stop;
};

// The decimal integer at the start of text, read as strtoll reads it: an
// optional sign and the digits up to the first other char (0 without
// digits), held to the range of a long long.
Reading<long long> LeadingInteger(const char* text)
{
    const bool negative = *text == '-';
    if (*text == '-' || *text == '+')
        ++text;
    // Below 10^18 no digit can carry the value to the limit, so the usual
    // numbers are read without the test.
    unsigned long long magnitude = 0;
    int digits = 0;
    for (; digits < kDigitsBelowLimit && IsDecimalDigit(*text); ++digits, ++text)
        magnitude = magnitude * 10 + static_cast<unsigned>(*text - '0');
    if (digits < kDigitsBelowLimit) {
        const long long value = static_cast<long long>(magnitude);
        return {negative ? -value : value, text};
    }
    magnitude = HeldMagnitude(text, magnitude);
    const unsigned long long limit = static_cast<unsigned long long>(LLONG_MAX) + 1;
    if (negative)
        return {magnitude >= limit ? LLONG_MIN : -static_cast<long long>(magnitude), text};
    return {magnitude >= limit ? LLONG_MAX : static_cast<long long>(magnitude), text};
}

// A long long held to the range of an int.
int HeldInt(long long value)
{
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

// The decimal integer at the start of text (0 when there is none), held to
// the range of an int.
int ToInt(const char* text)
{
    return HeldInt(LeadingInteger(text).value);
}

Reading<int> LeadingInt(const char* text)
{
    const Reading<long long> integer = LeadingInteger(text);
    return {HeldInt(integer.value), integer.stop};
}

// The decimal integer at the start of text (a fractional part ignored),
// of any size that a trace gives.
Reading<float> LeadingWhole(const char* text)
{
    const Reading<long long> integer = LeadingInteger(text);
    return {static_cast<float>(integer.value), integer.stop};
}

// The real number at the start of text, as strtod reads it. A word of at
// most 15 digits, the usual amplitude, is exact in a double and is read
// here, and its end is the stop; every other form is left to strtod, and
// the stop is text.
Reading<double> LeadingReal(const char* text)
{
    const char* p = text;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    double value = 0;
    int digits = 0;
    for (; IsDecimalDigit(*p) && digits <= 15; ++p, ++digits)
        value = value * 10 + (*p - '0');
    if (digits == 0 || digits > 15 || !(*p == '\0' || IsWhiteSpace(*p)))
        return {std::strtod(text, nullptr), text};
    return {negative ? -value : value, p};
}

// An amplitude times its column's scale, truncated toward zero. The
// heights feed logarithms, so a negative one is read as 0.
int ScaledHeight(double amplitude, double scale)
{
    double value = amplitude * scale;
    if (!(value > 0))
        return 0;
    if (value >= static_cast<double>(INT_MAX))
        return INT_MAX;
    return static_cast<int>(value);
}

char Complement(char base)
{
    switch (base) {
    case 'A': return 'T';
    case 'T': return 'A';
    case 'C': return 'G';
    case 'G': return 'C';
    default: return base;
    }
}

// The amplitude scales of a POLY header: name, divisor, A, C, G, T.
struct PolyScales {
    double channel[4] = {1, 1, 1, 1};
};

// The header's words as they are; a missing number reads as 0.
PolyScales ReadPolyScales(const FileReader::LineView& header)
{
    const char* word[PolyFormat::kHeaderWords];
    const int count = WordStarts(header, word, PolyFormat::kHeaderWords);
    for (int i = count; i < PolyFormat::kHeaderWords; ++i)
        word[i] = "";
    const double divisor = std::strtod(word[1], nullptr);
    PolyScales scales;
    for (int c = 0; c < 4; ++c)
        scales.channel[c] = PolyFormat::HeaderScale(std::strtod(word[2 + c], nullptr), divisor);
    return scales;
}

// The words of a row taken in turn, each number read where its word lies
// and the rest of the word passed over in the same pass, so that every
// char of the row is looked at once. Each take is false when the row has
// no more words. The place in the row is kept in a local pointer by each
// take, where it stays in a register.
class RowCursor {
public:
    explicit RowCursor(const FileReader::LineView& line) : p(line.begin), end(line.end) { }

    bool Skip()
    {
        const char* q = ToWord(p, end);
        p = PastWord(q, end);
        return q < end;
    }
    bool Letter(char& first)
    {
        const char* q = ToWord(p, end);
        if (q >= end)
            return false;
        first = *q;
        p = PastWord(q, end);
        return true;
    }
    bool Int(int& value) { return Take(LeadingInt, value); }
    bool Whole(float& value) { return Take(LeadingWhole, value); }
    bool Real(double& value) { return Take(LeadingReal, value); }

private:
    static const char* ToWord(const char* q, const char* end)
    {
        while (q < end && IsWhiteSpace(*q))
            ++q;
        return q;
    }
    static const char* PastWord(const char* q, const char* end)
    {
        while (q < end && !IsWhiteSpace(*q))
            ++q;
        return q;
    }
    template <typename Reader, typename T>
    bool Take(Reader reader, T& value)
    {
        const char* q = ToWord(p, end);
        if (q >= end) {
            p = q;
            return false;
        }
        const auto reading = reader(q);
        value = reading.value;
        p = PastWord(reading.stop, end);
        return true;
    }

    const char* p;
    const char* end;
};

// The words of a POLY row after its position as the record of its base;
// the heights go to the channels of contig orientation. False when the
// row ends before its twelfth word.
bool ReadPolyRow(RowCursor& row, const PolyScales& scales, bool complemented, PolyRecord& record)
{
    // Areas of real traces pass the int range, so they are read whole.
    char second = 0;
    if (!(row.Whole(record.calledArea) && row.Skip() && row.Letter(second)))
        return false;
    second = UpperCase(second);
    record.secondBase = complemented ? Complement(second) : second;
    const bool secondRead = record.secondBase != PolyFormat::kNoSecondBase
        ? row.Int(record.secondPosition) && row.Whole(record.secondArea)
        : row.Skip() && row.Skip();
    double amplitude[4];
    if (!(secondRead && row.Skip() && row.Real(amplitude[0]) && row.Real(amplitude[1]) &&
            row.Real(amplitude[2]) && row.Real(amplitude[3])))
        return false;
    int height[4];
    for (int c = 0; c < 4; ++c)
        height[c] = ScaledHeight(amplitude[c], scales.channel[c]);
    record.heightA = height[complemented ? 3 : 0];
    record.heightC = height[complemented ? 2 : 1];
    record.heightG = height[complemented ? 1 : 2];
    record.heightT = height[complemented ? 0 : 3];
    return true;
}

// The quality clip from the rest of the QA line, limited to the aligned
// range.
void SetQualityClip(const std::string& rest, Sequence& read)
{
    std::istringstream limits(rest);
    int qualityFirst = 0, qualityLast = 0, alignFirst = 0, alignLast = 0;
    if (!(limits >> qualityFirst >> qualityLast >> alignFirst >> alignLast)) {
        OutputRoute::Err() << "Error reading quality limits" << std::endl;
        throw 1;
    }
    if (qualityFirst > 0 && qualityLast > 0) {
        qualityFirst = std::max(qualityFirst, alignFirst);
        qualityLast = std::min(qualityLast, alignLast);
    }
    read.SetQualityRegion(qualityFirst, qualityLast);
}

// The rest of the QA line: the quality clip.
void ReadQualityClip(std::istream& in, Sequence& read)
{
    std::string rest;
    if (!std::getline(in, rest)) {
        OutputRoute::Err() << "Error reading QA line" << std::endl;
        throw 1;
    }
    SetQualityClip(rest, read);
}

// The word after "PHD_FILE:" on a DS line; false when the line names none.
bool ParsePhdFileName(const std::string& line, std::string& name)
{
    std::istringstream entries(line);
    std::string word;
    if (!(entries >> word) || word != "DS")
        throw InvalidDsLine();
    bool named = false;
    while (!named && entries >> word)
        named = word == "PHD_FILE:";
    if (named && !(entries >> name))
        throw InvalidDsLine();
    return named;
}

// The PHD file name of the DS line that follows the QA line.
bool ReadPhdFileName(std::istream& in, std::string& name)
{
    // Assemblers write a blank line between the QA and DS records; any
    // other record there is an error.
    std::string line;
    do {
        if (!std::getline(in, line))
            throw InvalidDsLine();
    } while (!HasWord(line));
    return ParsePhdFileName(line, name);
}

// The record from the read's position in the ACE file, for a read whose
// record the contig pass did not take whole.
bool ReadAceRecord(const std::string& aceFilePath, Sequence& read, std::string& phdFile)
{
    std::ifstream in(aceFilePath, std::ios::in | std::ios::binary);
    if (!in.is_open() || !in.seekg(read.acePosition))
        throw std::runtime_error("unable to seek in ACE file " + aceFilePath);

    std::string word;
    std::string padded;
    while (in >> word && word != "QA")
        padded += word;
    read.SetPaddedSequence(String(padded));
    ReadQualityClip(in, read);
    return ReadPhdFileName(in, phdFile);
}

// The record as the contig pass took it; its text is given up, as every
// read is loaded once.
bool TakeAceRecord(AceReadText& text, Sequence& read, std::string& phdFile)
{
    read.SetPaddedSequence(String(text.padded));
    SetQualityClip(text.qualityRest, read);
    const bool named = ParsePhdFileName(text.dsLine, phdFile);
    text.Release();
    return named;
}

void SkipUnreadable(const String& path, Sequence& read)
{
    OutputRoute::Err() << "    Unable to open file " << path << " - skipping.\n";
    read.valid = false;
}

void SkipWithoutPeakData(const String& path, Sequence& read)
{
    OutputRoute::Err() << "    No peak row for the read's bases in file " << path
                       << " - skipping.\n";
    read.valid = false;
}

}  // namespace

void Sequence::Read(Contig* contig, int minQuality, int window)
{
    if (Load(*runContext, contig, minQuality, window))
        AddBaseCounts();
}

bool Sequence::Load(RunContext& context, Contig* contig, int minQuality, int window)
{
    this->contig = contig;
    context.ReadSequenceData(*contig, *this);
    return SettleQualityWindow(minQuality, window);
}

void RunContext::ReadSequenceData(Contig& contig, Sequence& read)
{
    String path;
    try {
        try {
            if (!ReadAcePart(contig, read))
                return;
            if (ReadPhdPart(contig, read, path))
                ReadPolyPart(read, path);
        } catch (const InvalidPhdFile&) {
            OutputRoute::Err() << "ERROR: invalid PHD file " << path << ", line " << reader.lines;
            throw 1;
        } catch (const InvalidPolyFile&) {
            OutputRoute::Err() << "ERROR: invalid poly file " << path << ", line " << reader.lines;
            throw 1;
        } catch (const InvalidDsLine&) {
            OutputRoute::Err() << "ERROR: invalid DS line for sequence " << read.name
                               << " in ACE file " << aceFilePath;
            throw 1;
        }
    } catch (const std::runtime_error&) {
        OutputRoute::Err() << "While loading sequence " << read.name << ":" << std::endl;
        throw;
    }
}

bool RunContext::KnownPhdFile(const Contig& contig, const Sequence& read, std::string& name) const
{
    name.clear();
    const size_t index = static_cast<size_t>(read.nameIndex);
    if (contig.aceTextsFile != aceFilePath || read.nameIndex < 0 ||
        index >= contig.aceTexts.size() || !contig.aceTexts[index].complete)
        return false;
    try {
        if (ParsePhdFileName(contig.aceTexts[index].dsLine, name) && IsPlainFileName(name))
            return true;
    } catch (const InvalidDsLine&) {
        return false;
    }
    name.clear();
    return true;
}

// The read's text, quality clip and PHD file name from its ACE record.
// False when the record names no usable PHD file: the read is then not
// valid and nothing else is read for it.
bool RunContext::ReadAcePart(Contig& contig, Sequence& read)
{
    if (options->verbosity >= 2)
        OutputRoute::Err() << "    Reading sequence " << contig.readNames[read.nameIndex]
                           << " from ACE file" << std::endl;
    // The pass's text stands for the record only in the file it read.
    const size_t index = static_cast<size_t>(read.nameIndex);
    const bool taken = contig.aceTextsFile == aceFilePath && read.nameIndex >= 0 &&
        index < contig.aceTexts.size() && contig.aceTexts[index].complete;
    std::string phdFile;
    const bool named = taken ? TakeAceRecord(contig.aceTexts[index], read, phdFile)
                             : ReadAceRecord(aceFilePath, read, phdFile);
    read.AllocateTraceData();
    if (!named) {
        OutputRoute::Err() << "    No PHD file named for sequence " << read.name
                           << " - skipping.\n";
        read.valid = false;
        return false;
    }
    // A PHD file named by the ACE file must lie inside the PHD directory.
    if (!IsPlainFileName(phdFile)) {
        OutputRoute::Err() << "    Invalid PHD file name `" << phdFile << "' for sequence "
                           << read.name << " - skipping.\n";
        read.valid = false;
        return false;
    }
    read.phdFile = String(phdFile);
    return true;
}

// False when the PHD file cannot be opened: the read is then not valid and
// its POLY file is not read.
bool RunContext::ReadPhdPart(Contig& contig, Sequence& read, String& path)
{
    path = phdDir + read.phdFile;
    if (!reader.Open(path)) {
        SkipUnreadable(path, read);
        return false;
    }
    ReaderCloser closer(reader);
    if (verbosity >= 2)
        OutputRoute::Err() << "    Reading file " << path << std::endl;
    ReadPhdRows(read, path);
    ReadPhdTags(contig, read, path);
    return true;
}

// The rows from the line after "BEGIN_DNA" to the line "END_DNA" (or the
// end of the file).
void RunContext::ReadPhdRows(Sequence& read, const String& path)
{
    FileReader::LineView line;
    bool found = false;
    while (!found && reader.ReadLineInPlace(line, lineBuffer))
        found = line.StartsWith(PhdFormat::kBeginDna);
    if (!found || !reader.ReadLineInPlace(line, lineBuffer)) {
        OutputRoute::Err() << "ERROR: invalid PHD file " << path;
        throw InvalidPhdFile();
    }

    const int n = read.unpaddedLength;
    int row = 1;
    do {
        if (line.StartsWith(PhdFormat::kEndDna))
            return;
        RowCursor words(line);
        PhdCall call;
        if (!words.Letter(call.base))
            continue;
        if (row > n) {
            OutputRoute::Err() << "ERROR: sequence in PHD file " << path
                               << " is longer than in ACE file.";
            throw InvalidPhdFile();
        }
        if (!(words.Int(call.quality) && words.Int(call.peakPosition))) {
            OutputRoute::Err() << "ERROR: Missing data in PHD file " << path;
            throw InvalidPhdFile();
        }
        read.SetBaseCall(row, call);
        ++row;
    } while (reader.ReadLineInPlace(line, lineBuffer));
}

// The tags after the rows. Only with "-inhibitcleartags" are the manual
// genotype tags collected; the run's own tags are passed over in any case.
void RunContext::ReadPhdTags(Contig& contig, Sequence& read, const String& path)
{
    const String ownSource = String("SOURCE: ") + String(options->tagSource);
    String source;
    FileReader::LineView line;
    while (reader.ReadLineInPlace(line, lineBuffer)) {
        if (!line.StartsWith(PhdFormat::kBeginTag))
            continue;
        if (!reader.ReadLine(lineBuffer))
            return;
        lineCursor.Attach(lineBuffer);
        lineCursor.SkipWords(1);
        if (!lineCursor.GetWord(tagType))
            tagType.Clear();
        if (!reader.ReadLine(source))
            return;
        if (options->inhibitClearTags)
            ReadManualTag(contig, read, path);
        else if (source.StartsWith(ownSource))
            while (reader.ReadLine(lineBuffer) && !lineBuffer.StartsWith(PhdFormat::kEndTag)) { }
    }
}

// The rest of a tag whose TYPE is in tagType, up to its END_TAG line; a tag
// of a manual type with a position inside the read becomes a manual
// genotype of the contig.
void RunContext::ReadManualTag(Contig& contig, Sequence& read, const String& path)
{
    tagComment.Clear();
    const int n = read.unpaddedLength;
    bool positioned = false;
    int readPosition = 0;
    int aligned = 0;
    while (reader.ReadLine(lineBuffer)) {
        if (lineBuffer.StartsWith(PhdFormat::kEndTag)) {
            const std::string type = tagType.AsStdString();
            if (positioned && manualTagTypes.count(type) != 0) {
                const ManualGenotype genotype(
                    aligned, readPosition, String(read.name), tagType, tagComment);
                if (heldManualGenotypes != nullptr)
                    heldManualGenotypes->push_back(genotype);
                else
                    contig.manualGenotypes.Add(genotype);
            }
            return;
        }
        if (lineBuffer.StartsWith(PhdFormat::kUnpaddedReadPosKey)) {
            lineCursor.Attach(lineBuffer);
            lineCursor.SkipWords(1);
            lineCursor.GetWord(workBuffer);
            readPosition = ToInt(workBuffer.data);
            // The range is tested before the position is turned to contig
            // orientation, where a far-off value would overflow.
            positioned = readPosition > 0 && readPosition <= n;
            if (positioned)
                aligned = read.GetAlignedPosition(
                    read.complemented ? n + 1 - readPosition : readPosition);
            else
                OutputRoute::Err()
                    << "Warning: UNPADDED_READ_POS out of range in `" << path << "', line "
                    << reader.lines << "  - skipping this tag." << std::endl;
        } else if (lineBuffer.StartsWith(PhdFormat::kBeginComment)) {
            while (reader.ReadLine(lineBuffer) && !lineBuffer.StartsWith(PhdFormat::kEndComment))
                tagComment.Append(lineBuffer);
        }
    }
}

void RunContext::ReadPolyPart(Sequence& read, String& path)
{
    // The POLY file is named after the read, inside the POLY directory.
    if (read.name.find('/') != std::string::npos) {
        OutputRoute::Err() << "    Invalid POLY file name for sequence " << read.name
                           << " - skipping.\n";
        read.valid = false;
        return;
    }
    path = polyDir + String(read.name) + PolyFormat::kFileSuffix;
    if (!reader.Open(path)) {
        SkipUnreadable(path, read);
        return;
    }
    ReaderCloser closer(reader);
    if (verbosity >= 2)
        OutputRoute::Err() << "    Reading file " << path << std::endl;

    PolyScales scales;
    FileReader::LineView line;
    while (reader.ReadLineInPlace(line, lineBuffer)) {
        const char* first;
        if (WordStarts(line, &first, 1) != 0) {
            scales = ReadPolyScales(line);
            break;
        }
    }

    // The rows are in trace order: from the read's last base in contig
    // orientation when it is complemented.
    const int n = read.unpaddedLength;
    const int step = read.complemented ? -1 : 1;
    int k = read.complemented ? n : 1;
    auto pastEnd = [&]() { return k < 1 || k > n; };
    int matched = 0;
    while (!pastEnd() && reader.ReadLineInPlace(line, lineBuffer)) {
        RowCursor row(line);
        if (!row.Skip())
            continue;
        int position = 0;
        row.Int(position);
        while (!pastEnd() && position > read.GetPeakPosition(k)) {
            read.SetPolyData(k, PolyRecord());
            k += step;
        }
        if (pastEnd() || position < read.GetPeakPosition(k))
            continue;
        PolyRecord record;
        if (!ReadPolyRow(row, scales, read.complemented, record)) {
            OutputRoute::Err() << "ERROR: missing data in POLY file " << path;
            throw InvalidPolyFile();
        }
        read.SetPolyData(k, record);
        ++matched;
        k += step;
    }
    for (; !pastEnd(); k += step)
        read.SetPolyData(k, PolyRecord());
    // An empty or foreign file, or one that is no text at all, would leave
    // every base without peak data, and the read would be genotyped from
    // nothing; it is as good as missing.
    if (matched == 0 && n > 0)
        SkipWithoutPeakData(path, read);
}

}  // namespace Duskmar
