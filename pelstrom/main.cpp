// pelstrom: writes, for each record of a FASTA file, a synthetic
// chromatogram, a PHD file and a POLY file into the current project, so
// that a reference sequence can be assembled with the reads.

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <vector>

#include "lib/text_string.h"
#include "pelstrom/fasta_reader.h"
#include "pelstrom/synthetic_trace_writer.h"

using Duskmar::FastaReader;
using Duskmar::String;
using Duskmar::StringCursor;
using Duskmar::SyntheticTraceWriter;

namespace {

const char* const kUsage = "\n"
                           "Usage:\n"
                           "pelstrom [filename] [arguments]\n"
                           "\n"
                           "  [filename]  is the file containing sequences in FASTA format.\n"
                           "  [arguments] can be one or more of the following:\n"
                           "     -q [number]  to set the quality value for the phd file\n"
                           "     -r [string]  write a reference phd file; [string] is optional\n"
                           "     -abi         write the chromat file in ABI format.\n"
                           "\n"
                           "pelstrom -h (or --help)     print this help message\n"
                           "pelstrom -v (or --version)  print the version\n";

// The same limit stands as text in Settings::quality, in kUsage and in TakeQuality's message, so a
// change here has to be made there too.
const int kMaxQuality = 59;

// The quality is kept as text because the trace writer takes it as a String; refSuffix stays empty
// unless -r is given.
struct Settings {
    String fastaFile;
    String quality = "59";
    String refSuffix;
    bool reference = false;
    bool abi = false;
};

bool Is(const String& word, const char* text)
{
    return std::strcmp(word.data, text) == 0;
}

// An error message goes to standard error with a line end after it.
bool Fail(const String& message)
{
    std::cerr << message << '\n';
    // The constant false lets a parsing function report and give up in a single return statement.
    return false;
}

// The options are read as the words of all arguments after the file name,
// so an argument holding blanks counts as several words.
std::vector<String> OptionWords(const std::vector<String>& args)
{
    // Index 0 is the program and 1 the file name. A single argument "-q 30" therefore yields the
    // two words "-q" and "30", just as separate arguments would.
    String joined;
    for (size_t i = 2; i < args.size(); ++i)
        joined.AppendWord(args[i]);
    std::vector<String> words;
    StringCursor cursor(joined);
    String word;
    while (cursor.GetWord(word))
        words.push_back(word);
    return words;
}

bool TakeQuality(const String& word, Settings& settings)
{
    if (!word.IsNumber())
        return Fail("\nERROR: invalid quality value " + word + "\n");
    // The number serves only for the range check; the word itself is stored. strtol clamps on
    // overflow, so a huge value is still rejected here.
    const long value = std::strtol(word.data, nullptr, 10);
    if (value < 0 || value > kMaxQuality)
        return Fail("\nERROR: quality value must be from 0 to 59.\n");
    settings.quality = word;
    return true;
}

// Settings may be partly changed when this returns false, so the caller must not go on with them.
bool ParseOptions(const std::vector<String>& args, Settings& settings)
{
    const std::vector<String> words = OptionWords(args);
    const String none;
    for (size_t i = 0; i < words.size(); ++i) {
        const String& word = words[i];
        const bool hasNext = i + 1 < words.size();
        if (Is(word, "-q")) {
            // The increment consumes the value, so the loop does not take it for an option. With
            // -q as the last word, the empty none is passed instead of reading past the end.
            if (!TakeQuality(hasNext ? words[++i] : none, settings))
                return false;
        } else if (Is(word, "-r")) {
            settings.reference = true;
            // A word starting with '-' is left for the next round: "-r -abi" sets the suffix to
            // ".REF" and then turns on ABI output, while "-r .x -abi" takes ".x".
            if (hasNext && !words[i + 1].StartsWith('-'))
                settings.refSuffix = words[++i];
            if (!settings.refSuffix.HasText())
                settings.refSuffix = ".REF";
        } else if (Is(word, "-abi")) {
            settings.abi = true;
        } else {
            return Fail("\nERROR: invalid command line argument " + word + "\n");
        }
    }
    return true;
}

String VersionLine()
{
    // The leading String makes each + a String concatenation; two plain literals could not be
    // added. The date and time are those of this file's compilation.
    return String("\npelstrom Version 6.18 (") + __DATE__ + " " + __TIME__ + ")\n";
}

// Writes the records; false when any of them was not written whole.
bool WriteRecords(FastaReader& fasta, const Settings& settings)
{
    SyntheticTraceWriter writer(
        settings.quality, settings.refSuffix, settings.reference, settings.abi);
    bool allWritten = true;
    String name;
    String sequence;
    while (fasta.Next(name, sequence)) {
        // The call stands left of && so that later records are still written after one has failed.
        allWritten = writer.WriteSequence(name, sequence) && allWritten;
        // A reference run uses only the first record of the file.
        if (settings.reference)
            break;
    }
    return allWritten;
}

int Run(const std::vector<String>& args)
{
    if (args.size() < 2) {
        std::cerr << kUsage << '\n';
        return 1;
    }
    const String& first = args[1];
    if (Is(first, "-h") || Is(first, "-help") || Is(first, "--help")) {
        std::cerr << kUsage << '\n';
        return 0;
    }
    if (Is(first, "-v") || Is(first, "-version") || Is(first, "--version")) {
        std::cerr << VersionLine() << '\n';
        return 0;
    }
    // Options are parsed before the file is opened, so a bad argument ends the run with nothing
    // written.
    Settings settings;
    settings.fastaFile = first;
    if (!ParseOptions(args, settings))
        return 1;

    FastaReader fasta;
    if (!fasta.Open(settings.fastaFile)) {
        Fail("\nERROR: can not open file " + settings.fastaFile);
        return 1;
    }
    const bool allWritten = WriteRecords(fasta, settings);
    fasta.Close();
    std::cout << '\n';
    // One failed record is enough for status 1, even if others were written; a file without
    // records gives 0.
    return allWritten ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<String> args;
    for (int i = 0; i < argc; ++i)
        args.push_back(String(argv[i]));
    return Run(args);
}
