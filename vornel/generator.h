#ifndef DUSKMAR_VORNEL_GENERATOR_H
#define DUSKMAR_VORNEL_GENERATOR_H

#include <cstdint>
#include <string>
#include <vector>

#include "lib/date.h"
#include "lib/file_writer.h"
#include "lib/text_string.h"
#include "vornel/output_text.h"

namespace Vornel {

class GeneratorOptions;
class PeakAnalysis;
class TraceFile;

// The converter's work: resolves the project's directories, then turns
// every trace of the chromat directory (or of a list) into a PHD file and
// a POLY file.
class Generator {
public:
    explicit Generator(GeneratorOptions* options);

    // Resolves and checks the project, chromat, PHD and POLY directories;
    // reports a failed check and throws the int 1.
    void SetupDirectories();
    // One pass over the traces; a trace that cannot be used is reported and
    // skipped. Throws the int 1 when a list file cannot be opened, and
    // after the pass when any file could not be written.
    void ProcessTraces();

    Duskmar::Date date;
    GeneratorOptions* options;
    Duskmar::String currentDir;
    Duskmar::String projectDir;
    Duskmar::String chromatDir;
    Duskmar::String phdDir;
    Duskmar::String polyDir;
    // Where a compressed trace is decompressed to.
    Duskmar::String temporaryDir;
    Duskmar::String timeText;

private:
    // What the traces of a run work in, kept from one trace to the next so
    // that each reuses the memory of the one before.
    struct Workspace {
        std::vector<std::uint16_t> sums;  // the peak analysis's work array
        std::vector<std::uint16_t> channels[4];
        OutputText text;  // one output file's text
        std::string part;  // a header or an end before it joins the text
    };

    std::vector<std::string> TraceNames() const;
    // The name the output files get, or "" when the listed name has no
    // usable last component.
    std::string OutputName(const std::string& listed) const;
    void ProcessTrace(const std::string& listed, Workspace& space);
    // Reports a trace that Read could not deliver: an invalid trace, or a
    // decompressed copy that could not be written.
    void ReportUnread(const TraceFile& trace);
    // Each replaces the workspace's text with the whole file.
    void PhdText(const std::string& name, const TraceFile& trace, Workspace& space) const;
    void PolyText(const std::string& name, const TraceFile& trace, const PeakAnalysis& analysis,
        Workspace& space) const;
    // Writes text to path, removing what it wrote when the file could not
    // be written whole; false after reporting the failure.
    bool WriteFile(
        Duskmar::FileWriter& writer, const std::string& path, const OutputText& text) const;

    bool writeFailed;  // some file of the pass could not be written
};

}  // namespace Vornel

#endif  // DUSKMAR_VORNEL_GENERATOR_H
