#include "pelstrom/synthetic_trace_writer.h"

#include <cstring>
#include <iostream>
#include <string>

#include "analysis/project/phd_format.h"
#include "analysis/project/poly_format.h"
#include "lib/base_letters.h"
#include "lib/char_class.h"
#include "lib/date.h"
#include "lib/directory.h"

namespace Duskmar {

namespace {

const int kWriterBufferSize = 262144;

// Run from the assembly directory, the program still writes into the
// project around it.
const char kEditDir[] = "edit_dir/";

// Bases stand this many samples apart; base k (from 1) is centred on 12 k.
const std::uint64_t kSpacing = 12;

// The ideal peak, centred on its seventh sample.
const unsigned short kPeak[13] = {32, 128, 320, 464, 576, 624, 640, 624, 576, 464, 320, 128, 32};
const int kHalfWidth = 6;

const unsigned int kScfHeaderSize = 128;
const unsigned int kAbifHeaderSize = 296;
const unsigned short kAbifEntrySize = 28;
const unsigned int kAbifEntryCount = 6;
const unsigned int kAbifDirectoryOffset = 128;
// Both formats hold counts and offsets in unsigned 32-bit fields.
const std::uint64_t kMaxField = 0xFFFFFFFFu;

// The word that names this writer in a PHD file's PHRED_VERSION and
// CALL_METHOD lines.
const char* const kWriterWord = "pelStrom";

// A clean single peak: all of its amplitude in the channel of its letter,
// none for a letter other than A, C, G and T.
const long long kAmplitudes[5][4] = {
    {60000, 0, 0, 0}, {0, 60000, 0, 0}, {0, 0, 60000, 0}, {0, 0, 0, 60000}, {0, 0, 0, 0}};

// Sample i of one channel when base k's apex lies on sample 12 k. Peaks
// are set, not added: two neighbouring peaks of a channel meet on their
// outermost sample, which keeps the outermost value.
unsigned short SampleAt(const String& bases, int channel, std::uint64_t i)
{
    const std::uint64_t n = static_cast<std::uint64_t>(bases.length);
    // Base k lies 6 samples before to 5 samples after i; only base k - 1
    // can reach i as well, with its last sample.
    const std::uint64_t k = (i + kHalfWidth) / kSpacing;
    const long long offset = static_cast<long long>(i) - static_cast<long long>(k * kSpacing);
    if (k >= 1 && k <= n && BaseIndex(bases.data[k - 1]) == channel)
        return kPeak[offset + kHalfWidth];
    if (offset == -kHalfWidth && k >= 2 && k - 1 <= n && BaseIndex(bases.data[k - 2]) == channel)
        return kPeak[2 * kHalfWidth];
    return 0;
}

// Only the letters of a record's text are bases, upper-cased.
String BasesOf(const String& sequence)
{
    std::string bases;
    bases.reserve(static_cast<size_t>(sequence.length));
    for (int i = 0; i < sequence.length; ++i) {
        const char c = UpperCase(sequence.data[i]);
        if (c >= 'A' && c <= 'Z')
            bases += c;
    }
    return String(bases);
}

// A file name that would put a record's files outside the output directories.
bool LeavesDirectory(const String& fileName)
{
    return fileName.Contains('/') || std::strcmp(fileName.data, ".") == 0 ||
        std::strcmp(fileName.data, "..") == 0;
}

bool FitsTraceFormat(std::uint64_t npoints, bool abi)
{
    if (abi)
        return kAbifHeaderSize + 6 * npoints <= kMaxField;
    return npoints <= kMaxField;
}

// The sample on which base k's apex lies in the SCF trace, as the PHD and
// POLY rows give it.
long long PeakOf(int k)
{
    return static_cast<long long>(kSpacing) * k;
}

String CheckedDirectory(const String& project, const char* name, bool mustWrite)
{
    String path = project + name;
    try {
        Directory::Check(path.data, true, mustWrite);
    } catch (const Directory::Exception&) {
        return project;
    }
    return path;
}

void Report(const String& message)
{
    std::cerr << message << '\n';
}

}  // namespace

SyntheticTraceWriter::SyntheticTraceWriter(
    const String& quality, const String& refSuffix, bool reference, bool abi)
    : writer(kWriterBufferSize),
      quality(quality),
      refSuffix(refSuffix),
      reference(reference),
      abi(abi)
{
    String project = CurrentDirectory();
    if (project.EndsWith(kEditDir))
        project.Chop(static_cast<int>(sizeof kEditDir) - 1);
    chromatDir = CheckedDirectory(project, "chromat_dir/", true);
    phdDir = CheckedDirectory(project, "phd_dir/", true);
    polyDir = CheckedDirectory(project, "poly_dir/", false);
}

bool SyntheticTraceWriter::WriteSequence(const String& name, const String& sequence)
{
    const String bases = BasesOf(sequence);
    String fileName = name;
    if (reference)
        fileName.Append(refSuffix);
    if (LeavesDirectory(fileName)) {
        Report("\nERROR: invalid sequence name " + fileName);
        return false;
    }
    const std::uint64_t npoints = kSpacing * static_cast<std::uint64_t>(bases.length) + kSpacing;
    if (!FitsTraceFormat(npoints, abi)) {
        Report("\nERROR: sequence " + fileName + " is too long for the chromat file");
        return false;
    }

    const String chromatName = abi ? fileName : fileName + ".scf";
    const String phdPath = phdDir + fileName + PhdFormat::kFileSuffix;
    bool written = WriteChromat(chromatDir + chromatName, bases, npoints);
    written = WritePhd(phdPath, fileName, chromatName, bases, npoints) && written;
    if (!reference) {
        const String polyPath = polyDir + fileName + PolyFormat::kFileSuffix;
        written = WritePoly(polyPath, fileName, bases) && written;
    }
    return written;
}

bool SyntheticTraceWriter::WriteChromat(
    const String& path, const String& bases, std::uint64_t npoints)
{
    std::cout << "\nWriting chromat file " << path << '\n';
    if (!Open(path))
        return false;
    if (abi)
        WriteAbif(bases, npoints);
    else
        WriteScf(bases, npoints);
    return Finish(path);
}

void SyntheticTraceWriter::WriteScf(const String& bases, std::uint64_t npoints)
{
    writer.Write(".scf");
    writer.WriteBE(static_cast<unsigned int>(npoints));
    writer.WriteBE(kScfHeaderSize);  // samples offset
    writer.Fill('\0', 24);  // bases, clips, bases offset, comments size and offset
    writer.Write("2.00");
    writer.WriteBE(static_cast<unsigned int>(2));  // sample size
    writer.Fill('\0', 12 + 72);  // code set, private size and offset, spare
    for (std::uint64_t i = 0; i < npoints; ++i)
        for (int channel = 0; channel < 4; ++channel)
            writer.WriteBE(SampleAt(bases, channel, i));
}

void SyntheticTraceWriter::WriteAbif(const String& bases, std::uint64_t npoints)
{
    const unsigned int points = static_cast<unsigned int>(npoints);
    writer.Write("ABIF");
    writer.WriteBE(static_cast<unsigned short>(0));  // version
    // The root entry that points at the directory.
    writer.Fill('\0', 4 + 4 + 2);  // name, number, element type
    writer.WriteBE(kAbifEntrySize);
    writer.WriteBE(kAbifEntryCount);
    writer.WriteBE(static_cast<unsigned int>(0));  // data size
    writer.WriteBE(kAbifDirectoryOffset);
    writer.WriteBE(static_cast<unsigned int>(0));  // data handle
    writer.Fill('\xFF', 94);

    auto entry = [this](const char* tag, unsigned int number, unsigned short type,
                     unsigned short size, unsigned int elements, unsigned int dataSize) {
        writer.Write(tag);
        writer.WriteBE(number);
        writer.WriteBE(type);
        writer.WriteBE(size);
        writer.WriteBE(elements);
        writer.WriteBE(dataSize);
    };
    const unsigned int noHandle = 0;
    entry("FWO_", 1, 2, 1, 4, 4);
    writer.Write("ACGT");
    writer.WriteBE(noHandle);
    entry("LANE", 1, 4, 2, 1, 2);
    writer.WriteBE(static_cast<unsigned short>(80));
    writer.WriteBE(static_cast<unsigned short>(0));
    writer.WriteBE(noHandle);
    for (unsigned int channel = 0; channel < 4; ++channel) {
        entry("DATA", 9 + channel, 4, 2, points, 2 * points);
        writer.WriteBE(kAbifHeaderSize + 2 * channel * points);
        writer.WriteBE(noHandle);
    }
    // This layout puts each apex one sample before the SCF layout's.
    for (int channel = 0; channel < 4; ++channel)
        for (std::uint64_t i = 0; i < npoints; ++i)
            writer.WriteBE(SampleAt(bases, channel, i + 1));
}

bool SyntheticTraceWriter::WritePhd(const String& path, const String& fileName,
    const String& chromatName, const String& bases, std::uint64_t npoints)
{
    std::cout << "Writing " << path << '\n';
    if (!Open(path))
        return false;
    PhdFormat::Header header;
    header.sequenceName = fileName.data;
    header.chromatFile = chromatName.data;
    header.phredVersion = kWriterWord;
    header.callMethod = kWriterWord;
    header.time = Date().CTime().data;
    header.traceSamples = static_cast<long long>(npoints);
    header.chem = "unknown";
    header.dye = "unknown";
    std::string text;
    PhdFormat::AppendHeader(text, header);
    Put(text);
    for (int k = 1; k <= bases.length; ++k) {
        text.clear();
        PhdFormat::AppendRow(text, bases.data[k - 1], quality.data, PeakOf(k));
        Put(text);
    }
    text.clear();
    PhdFormat::AppendEnd(text, false);
    Put(text);
    return Finish(path);
}

bool SyntheticTraceWriter::WritePoly(
    const String& path, const String& fileName, const String& bases)
{
    std::cout << "Writing " << path << '\n';
    if (!Open(path))
        return false;
    std::string text;
    PolyFormat::AppendHeader(text, fileName.data);
    Put(text);
    for (int k = 1; k <= bases.length; ++k) {
        const char base = bases.data[k - 1];
        const int channel = BaseIndex(base);
        text.clear();
        PolyFormat::AppendIdealRow(text, base, PeakOf(k), kAmplitudes[channel < 0 ? 4 : channel]);
        Put(text);
    }
    return Finish(path);
}

void SyntheticTraceWriter::Put(const std::string& text)
{
    writer.WriteBytes(text.data(), static_cast<int>(text.size()));
}

bool SyntheticTraceWriter::Open(const String& path)
{
    if (writer.Open(path))
        return true;
    Report("\nERROR: can not open file " + path);
    return false;
}

bool SyntheticTraceWriter::Finish(const String& path)
{
    writer.Close();
    if (writer.stream.fail()) {
        Report("\nERROR: can not write file " + path);
        return false;
    }
    return true;
}

}  // namespace Duskmar
