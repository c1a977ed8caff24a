#ifndef DUSKMAR_VORNEL_GENERATOR_H
#define DUSKMAR_VORNEL_GENERATOR_H

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "lib/date.h"
#include "lib/file_writer.h"
#include "lib/progress_meter.h"
#include "lib/text_string.h"
#include "vornel/output_text.h"

namespace Vornel {

class GeneratorOptions;
class PeakAnalysis;
class TraceFile;
class TraceJob;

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
    // after the pass when any file could not be written. With more than one
    // core available the traces are converted side by side, with every
    // message, file and failure as the pass one by one gives them.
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

    // How a trace's reading ended.
    enum class Reading { Usable, Skipped, DecompressionFailed };

    std::vector<std::string> TraceNames() const;
    // The name the output files get, or "" when the listed name has no
    // usable last component.
    std::string OutputName(const std::string& listed) const;
    std::string PhdPath(const std::string& name) const;
    std::string PolyPath(const std::string& name) const;
    void ProcessTrace(const std::string& listed, Workspace& space);
    // Reads the listed trace and checks its calls, giving the peak
    // positions of a usable one; a trace that is not converted is reported
    // on errors or output, which stand for std::cerr and std::cout.
    Reading ReadTrace(const std::string& listed, TraceFile& trace, Workspace& space,
        std::vector<int>& peaks, std::ostream& errors, std::ostream& output) const;
    // Reports a trace that Read could not deliver: an invalid trace, or a
    // decompressed copy that could not be written.
    Reading ReportUnread(const TraceFile& trace, std::ostream& errors) const;
    // Each replaces text with the whole file; part is room for a header
    // or an end.
    void PhdText(
        const std::string& name, const TraceFile& trace, OutputText& text, std::string& part) const;
    void PolyText(const std::string& name, const TraceFile& trace, const PeakAnalysis& analysis,
        OutputText& text, std::string& part) const;
    // Writes text to path, removing what it wrote when the file could not
    // be written whole; false after reporting the failure.
    bool WriteFile(
        Duskmar::FileWriter& writer, const std::string& path, const OutputText& text) const;
    // WriteFile without the report.
    bool WriteWhole(
        Duskmar::FileWriter& writer, const std::string& path, const OutputText& text) const;

    // The pass with traces converted on threads, ahead of their turn, and
    // finished (reported, their files kept or written) one by one in the
    // order of names.
    void ProcessTracesInParallel(
        const std::vector<std::string>& names, Duskmar::ProgressMeter& meter, int cores);
    bool ReadsOwnOutputs(const std::vector<std::string>& names) const;
    // Per trace, whether all of it waits for its turn.
    std::vector<char> LeftForTheirTurn(const std::vector<std::string>& names) const;
    // On a worker: converts the trace into job, and writes its files when
    // they are new, unless it is passed over as done.
    void PrepareTrace(const std::string& listed, Workspace& space, TraceJob& job) const;
    // Converts the trace into job without touching the outputs; touches
    // nothing shared, so that workers may run it side by side.
    void ConvertTrace(
        const std::string& listed, const std::string& name, Workspace& space, TraceJob& job) const;
    void WriteAhead(const std::string& name, TraceJob& job) const;
    // At the trace's turn: what ProcessTrace does with it, from job.
    void FinishTrace(const std::string& listed, Workspace& space, TraceJob& job);

    bool writeFailed;  // some file of the pass could not be written
};

}  // namespace Vornel

#endif  // DUSKMAR_VORNEL_GENERATOR_H
