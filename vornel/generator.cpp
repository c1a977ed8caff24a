#include "vornel/generator.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <malloc.h>
#include <map>
#include <sstream>
#include <sys/resource.h>
#include <unistd.h>

#include "analysis/project/phd_format.h"
#include "analysis/project/poly_format.h"
#include "lib/available_cores.h"
#include "lib/base_letters.h"
#include "lib/char_class.h"
#include "lib/directory.h"
#include "lib/file_reader.h"
#include "lib/file_writer.h"
#include "lib/long_vector.h"
#include "lib/progress_meter.h"
#include "lib/text_suffix.h"
#include "vornel/file_size_signal_held.h"
#include "vornel/generator_options.h"
#include "vornel/live_temporary_files.h"
#include "vornel/ordered_work.h"
#include "vornel/peak_analysis.h"
#include "vornel/trace_file.h"
#include "vornel/trace_job.h"

namespace Vornel {

using Duskmar::EndsWith;
using Duskmar::String;

namespace {

// The calls at 0-based indexes 40 to 59 that are not N must carry a
// quality from 1 to 99.
bool QualitiesUsable(const std::string& bases, const std::string& quality)
{
    for (std::size_t i = 40; i < 60 && i < bases.size(); ++i) {
        if (Duskmar::UpperCase(bases[i]) == 'N')
            continue;
        unsigned char q = static_cast<unsigned char>(quality[i]);
        if (q < 1 || q > 99)
            return false;
    }
    return true;
}

// Decompressed traces go to TMPDIR when it is set, else beside the
// outputs: never into the working directory, which may hold no files.
std::string TemporaryDirectory(const std::string& phdDir)
{
    const char* tmp = std::getenv("TMPDIR");
    if (!tmp || !*tmp)
        return phdDir;
    std::string dir(tmp);
    return dir.back() == '/' ? dir : dir + "/";
}

// Traces converted ahead of the one whose turn it is, per worker: enough
// that a slow trace does not leave the workers idle, few enough that the
// texts waiting for their turn stay small.
constexpr int kTracesInFlightPerThread = 4;

// Threads that free a trace's memory and take as much for the next one
// would otherwise hand it back to the system and fault it in again, each
// step taking the lock of the address space that the others' faults need.
void KeepFreedMemoryForReuse()
{
    constexpr int kTrimThreshold = 256 << 20;
    constexpr int kMmapThreshold = 32 << 20;  // the largest glibc accepts
    constexpr int kTopPad = 16 << 20;
    mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
    mallopt(M_MMAP_THRESHOLD, kMmapThreshold);
    mallopt(M_TOP_PAD, kTopPad);
}

// Under a limit on its memory the run goes one by one: the threads'
// stacks and memory pools would take from the limit what the run one by
// one has for its traces, and a trace could fail for want of it.
bool MemoryLimited()
{
    for (int resource : {RLIMIT_AS, RLIMIT_DATA}) {
        struct rlimit limit;
        if (getrlimit(resource, &limit) != 0 || limit.rlim_cur != RLIM_INFINITY)
            return true;
    }
    return false;
}

// Whether the listed trace's path may name a file that the run writes:
// every output file ends in one of these.
bool MayBeAnOutput(const std::string& listed)
{
    return EndsWith(listed, Duskmar::PhdFormat::kFileSuffix) ||
        EndsWith(listed, Duskmar::PolyFormat::kFileSuffix);
}

}  // namespace

Generator::Generator(GeneratorOptions* options)
    : options(options),
      currentDir(Duskmar::CurrentDirectory()),
      timeText(date.CTime()),
      writeFailed(false)
{
}

void Generator::SetupDirectories()
{
    const std::string current = currentDir.AsStdString();
    const std::string& edit = options->editDir;
    std::string project = options->projectDir;
    if (project.empty() || project[0] != '/') {
        project = current + project;
        // Started inside the assembly directory: the project is its parent.
        if (!edit.empty() && edit[0] != '/' && project.size() > edit.size() &&
            EndsWith(project, edit))
            project.erase(project.size() - edit.size());
    }
    auto below = [&project](const std::string& dir) {
        return !dir.empty() && dir[0] == '/' ? dir : project + dir;
    };
    std::string chromat = below(options->chromatDir);
    std::string phd = below(options->phdDir);
    std::string poly = below(options->polyDir);
    try {
        Duskmar::Directory::Check(project.c_str(), true, false);
        Duskmar::Directory::Check(chromat.c_str(), true, false);
        Duskmar::Directory::Check(phd.c_str(), true, true);
        Duskmar::Directory::Check(poly.c_str(), true, true);
    } catch (const Duskmar::Directory::Exception& e) {
        std::cerr << "ERROR: " << e.Message() << " " << e.Path() << std::endl;
        throw 1;
    }
    projectDir.Assign(project.c_str());
    chromatDir.Assign(chromat.c_str());
    phdDir.Assign(phd.c_str());
    polyDir.Assign(poly.c_str());
    temporaryDir.Assign(TemporaryDirectory(phd).c_str());
}

std::vector<std::string> Generator::TraceNames() const
{
    std::vector<std::string> names;
    String list;
    if (!options->HasListFile(list)) {
        Duskmar::Directory listing(chromatDir.data);
        return listing.files;
    }
    std::ifstream file;
    std::istream* in = &std::cin;
    if (list.AsStdString() != "-") {
        // A directory would open and read as an empty list.
        if (!Duskmar::IsDirectory(list.data))
            file.open(list.data);
        if (!file.is_open()) {
            std::cerr << "ERROR: can not open the file " << list.data;
            throw 1;
        }
        in = &file;
    }
    std::string line;
    while (std::getline(*in, line)) {
        std::istringstream words(line);
        std::string first;
        if (words >> first)
            names.push_back(first);
    }
    return names;
}

// Gives the base name of both output files, or an empty text if the listed name has none, as in
// "a/b/". For "run/x.ab1.gz" it is "x.ab1", or "x" when endings are stripped.
std::string Generator::OutputName(const std::string& listed) const
{
    // Only the last component: a listed path names the trace to read, not
    // where the output goes.
    std::string name = listed.substr(listed.rfind('/') + 1);
    if (name.empty() || name == "." || name == "..")
        return "";
    if (EndsWith(name, ".gz") && name.size() > 3)
        name.erase(name.size() - 3);
    if (options->strip) {
        std::string::size_type dot = name.rfind('.');
        if (dot != std::string::npos &&
            std::string(" .abi .ab1 .scf ").find(name.substr(dot)) != std::string::npos)
            name.erase(dot);
    }
    return name;
}

std::string Generator::PhdPath(const std::string& name) const
{
    return phdDir.AsStdString() + name + Duskmar::PhdFormat::kFileSuffix;
}

std::string Generator::PolyPath(const std::string& name) const
{
    return polyDir.AsStdString() + name + Duskmar::PolyFormat::kFileSuffix;
}

void Generator::ProcessTraces()
{
    std::vector<std::string> names = TraceNames();
    Duskmar::ProgressMeter meter(static_cast<int>(names.size()));
    const int cores = Duskmar::AvailableCores::Count();
    // A run that may read a file it writes reads it when the traces before
    // have written theirs, which only the run one by one ensures.
    if (cores > 1 && names.size() > 1 && !ReadsOwnOutputs(names) && !MemoryLimited()) {
        ProcessTracesInParallel(names, meter, cores);
    } else {
        Workspace space;
        space.sums.assign(PeakAnalysis::kWorkSize, 0);
        for (const std::string& name : names) {
            meter.Advance(nullptr);
            ProcessTrace(name, space);
        }
    }
    // Each failed write has been reported; the run as a whole has failed.
    if (writeFailed)
        throw 1;
}

void Generator::ProcessTrace(const std::string& listed, Workspace& space)
{
    const std::string name = OutputName(listed);
    if (name.empty()) {
        std::cerr << "ERROR: invalid trace file name " << listed << " - skipping." << std::endl;
        return;
    }
    const std::string phdPath = PhdPath(name);
    if (!options->overwrite && Duskmar::FileExists(phdPath.c_str()))
        return;

    TraceFile trace;
    std::vector<int> peaks;
    const Reading reading = ReadTrace(listed, trace, space, peaks, std::cerr, std::cout);
    if (reading == Reading::DecompressionFailed)
        writeFailed = true;
    if (reading != Reading::Usable)
        return;

    // One writer for both files. Each file's text is complete before it is
    // written, so it goes to the stream whole rather than through a
    // buffer of its own.
    Duskmar::FileWriter writer(0);
    PhdText(name, trace, space.text, space.part);
    if (!WriteFile(writer, phdPath, space.text)) {
        writeFailed = true;
        return;
    }
    PeakAnalysis analysis(space.channels, trace.bases, peaks);
    analysis.Run(space.sums);
    const std::string polyPath = PolyPath(name);
    // Without its POLY file the trace is not done: its PHD file would make
    // the next run pass it over.
    PolyText(name, trace, analysis, space.text, space.part);
    if (!WriteFile(writer, polyPath, space.text)) {
        unlink(phdPath.c_str());
        writeFailed = true;
    }
}

Generator::Reading Generator::ReadTrace(const std::string& listed, TraceFile& trace,
    Workspace& space, std::vector<int>& peaks, std::ostream& errors, std::ostream& output) const
{
    String tracePath(chromatDir);
    tracePath.Append(listed.c_str());
    trace.SetTemporaryDirectory(temporaryDir);
    if (!trace.Read(tracePath))
        return ReportUnread(trace, errors);
    std::vector<std::uint16_t>* channels = space.channels;
    int points = 0;
    trace.GetTraces(channels[0], channels[1], channels[2], channels[3], points);
    String calls, qualities;
    Duskmar::Vector<long> peakList;
    // The trace's own arrays for the test: a quality byte may be 0, where a
    // text would end.
    bool usable = trace.GetBaseCalls(calls, qualities, peakList) &&
        QualitiesUsable(trace.bases, trace.quality);
    if (!usable) {
        output << "Warning: missing quality values in trace file " << trace.ReadPath()
               << " - skipping." << std::endl;
        return Reading::Skipped;
    }
    peaks.assign(peakList.data, peakList.data + peakList.size);
    return Reading::Usable;
}

Generator::Reading Generator::ReportUnread(const TraceFile& trace, std::ostream& errors) const
{
    if (trace.WriteError() == 0) {
        errors << "ERROR: invalid trace file " << trace.ReadPath() << " - skipping." << std::endl;
        return Reading::Skipped;
    }
    // The trace may be sound: the disk did not take its decompressed copy.
    errors << "ERROR: can not write the decompressed trace file " << trace.ReadPath() << " into "
           << temporaryDir.data << ": " << std::strerror(trace.WriteError()) << " - skipping."
           << std::endl;
    return Reading::DecompressionFailed;
}

// ---- Converting side by side ----

void Generator::ProcessTracesInParallel(
    const std::vector<std::string>& names, Duskmar::ProgressMeter& meter, int cores)
{
    const int count = static_cast<int>(names.size());
    const std::vector<char> atTurn = LeftForTheirTurn(names);
    const int threads = std::min(cores, count);
    KeepFreedMemoryForReuse();
    // Declared first, so that it watches until the jobs are gone.
    LiveTemporaryFiles watch;
    sigset_t watched;
    LiveTemporaryFiles::Watched(watched);
    OrderedWork work(threads, kTracesInFlightPerThread * threads, watched);
    // One workspace per worker, and one for the traces converted at their
    // turn.
    std::vector<Workspace> spaces(static_cast<std::size_t>(threads) + 1);
    for (Workspace& space : spaces)
        space.sums.assign(PeakAnalysis::kWorkSize, 0);
    std::vector<TraceJob> jobs(static_cast<std::size_t>(work.Window()));
    auto jobOf = [&jobs](int number) -> TraceJob& {
        return jobs[static_cast<std::size_t>(number) % jobs.size()];
    };
    work.Run(
        count,
        [&](int number, int worker) {
            TraceJob& job = jobOf(number);
            job.Clear();
            if (!atTurn[static_cast<std::size_t>(number)])
                PrepareTrace(names[static_cast<std::size_t>(number)],
                    spaces[static_cast<std::size_t>(worker)], job);
        },
        // The meter moves when the trace's turn comes, as it moves before
        // a trace is begun one by one.
        [&meter](int) { meter.Advance(nullptr); },
        [&](int number) {
            FinishTrace(names[static_cast<std::size_t>(number)], spaces.back(), jobOf(number));
        });
}

bool Generator::ReadsOwnOutputs(const std::vector<std::string>& names) const
{
    return std::any_of(names.begin(), names.end(), MayBeAnOutput);
}

// Whether a trace is passed over as done, and what its writes meet, depend
// on the traces before it only when they share its output name; those
// traces, and the ones whose name is reported, wait for their turn.
std::vector<char> Generator::LeftForTheirTurn(const std::vector<std::string>& names) const
{
    std::vector<std::string> outputs;
    outputs.reserve(names.size());
    std::map<std::string, int> uses;
    for (const std::string& listed : names) {
        outputs.push_back(OutputName(listed));
        ++uses[outputs.back()];
    }
    std::vector<char> atTurn(names.size(), 0);
    for (std::size_t i = 0; i < names.size(); ++i)
        atTurn[i] = outputs[i].empty() || uses[outputs[i]] > 1;
    return atTurn;
}

void Generator::PrepareTrace(const std::string& listed, Workspace& space, TraceJob& job) const
{
    const std::string name = OutputName(listed);
    if (!options->overwrite && Duskmar::FileExists(PhdPath(name).c_str()))
        return;
    ConvertTrace(listed, name, space, job);
    if (job.polyReady && !job.failure)
        WriteAhead(name, job);
}

void Generator::ConvertTrace(
    const std::string& listed, const std::string& name, Workspace& space, TraceJob& job) const
{
    job.converted = true;
    try {
        TraceFile trace;
        std::vector<int> peaks;
        const Reading reading =
            ReadTrace(listed, trace, space, peaks, job.log.Errors(), job.log.Output());
        job.decompressionFailed = reading == Reading::DecompressionFailed;
        if (reading != Reading::Usable)
            return;
        PhdText(name, trace, job.phd, space.part);
        job.phdReady = true;
        PeakAnalysis analysis(space.channels, trace.bases, peaks);
        analysis.Run(space.sums);
        PolyText(name, trace, analysis, job.poly, space.part);
        job.polyReady = true;
    } catch (...) {
        // Raised again at the trace's turn, unless a failed write of its
        // PHD file ends the trace before the step that raised it.
        job.failure = std::current_exception();
    }
}

// Only new files are written ahead: one that exists is replaced at the
// turn, so that what the replacing meets (its permissions, its kind, its
// links) is met as then. A write that fails leaves nothing and the whole
// trace to its turn, where it fails, is reported or ends the program as it
// would there.
void Generator::WriteAhead(const std::string& name, TraceJob& job) const
{
    const std::string phdPath = PhdPath(name);
    const std::string polyPath = PolyPath(name);
    if (Duskmar::FileExists(phdPath.c_str()) || Duskmar::FileExists(polyPath.c_str()))
        return;
    FileSizeSignalHeld sizeLimitAsFailure;
    Duskmar::FileWriter writer(0);
    const int phdKnown = job.AddProvisionalFile(phdPath);
    const int polyKnown = job.AddProvisionalFile(polyPath);
    auto write = [&](const std::string& path, int known, const OutputText& text) {
        LiveTemporaryFiles::Creating(known);
        const bool written = WriteWhole(writer, path, text);
        LiveTemporaryFiles::Created(known);
        return written;
    };
    if (write(phdPath, phdKnown, job.phd) && write(polyPath, polyKnown, job.poly)) {
        job.written = true;
        return;
    }
    job.RemoveFiles();
    job.Clear();
}

void Generator::FinishTrace(const std::string& listed, Workspace& space, TraceJob& job)
{
    if (job.written) {
        job.KeepFiles();
        return;
    }
    if (!job.converted) {
        ProcessTrace(listed, space);
        return;
    }
    const std::string name = OutputName(listed);
    const std::string phdPath = PhdPath(name);
    if (!options->overwrite && Duskmar::FileExists(phdPath.c_str()))
        return;
    job.log.Replay();
    if (job.decompressionFailed)
        writeFailed = true;
    if (!job.phdReady) {
        if (job.failure)
            std::rethrow_exception(job.failure);
        return;
    }
    Duskmar::FileWriter writer(0);
    if (!WriteFile(writer, phdPath, job.phd)) {
        writeFailed = true;
        return;
    }
    if (!job.polyReady) {
        if (job.failure)
            std::rethrow_exception(job.failure);
        return;
    }
    if (!WriteFile(writer, PolyPath(name), job.poly)) {
        unlink(phdPath.c_str());
        writeFailed = true;
    }
}

void Generator::PhdText(
    const std::string& name, const TraceFile& trace, OutputText& text, std::string& part) const
{
    Duskmar::PhdFormat::Header header;
    header.sequenceName = name;
    header.chromatFile = name;
    header.phredVersion = "vornel";
    header.callMethod = trace.callMethod.AsStdString();
    header.time = timeText.AsStdString();
    header.traceSamples = trace.pointCount;
    header.chem = "term";
    header.dye = "big";
    text.Clear();
    part.clear();
    Duskmar::PhdFormat::AppendHeader(part, header);
    text.Append(part);
    for (int i = 0; i < trace.baseCount; ++i)
        text.AppendPhdRow(
            trace.bases[i], static_cast<signed char>(trace.quality[i]), trace.peaks[i]);
    part.clear();
    Duskmar::PhdFormat::AppendEnd(part, true);
    text.Append(part);
}

void Generator::PolyText(const std::string& name, const TraceFile& trace,
    const PeakAnalysis& analysis, OutputText& text, std::string& part) const
{
    text.Clear();
    part.clear();
    Duskmar::PolyFormat::AppendHeader(part, name);
    text.Append(part);
    for (int i = 0; i < trace.baseCount; ++i) {
        const char base = trace.bases[i];
        const int called = Duskmar::BaseIndex(base);
        const char second = analysis.secondBase[i];
        const int other = Duskmar::BaseIndex(second);
        long long amplitudes[4];
        for (int c = 0; c < 4; ++c)
            amplitudes[c] = analysis.amplitude[c][i];
        text.AppendPolyRow(base, trace.peaks[i], called < 0 ? 0 : analysis.area[called][i], second,
            analysis.secondPosition[i], other < 0 ? 0 : analysis.area[other][i], amplitudes);
    }
}

bool Generator::WriteFile(
    Duskmar::FileWriter& writer, const std::string& path, const OutputText& text) const
{
    if (WriteWhole(writer, path, text))
        return true;
    std::cerr << "ERROR: can not write the file " << path << std::endl;
    return false;
}

bool Generator::WriteWhole(
    Duskmar::FileWriter& writer, const std::string& path, const OutputText& text) const
{
    if (!writer.Open(path.c_str()))
        return false;
    bool written = writer.stream.good();
    writer.WriteBytes(text.Data(), static_cast<int>(text.Size()));
    written = written && writer.stream.good();
    writer.Close();
    if (written && !writer.stream.fail())
        return true;
    // A partial file would pass for a finished one.
    unlink(path.c_str());
    return false;
}

}  // namespace Vornel
