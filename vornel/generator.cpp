#include "vornel/generator.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <unistd.h>

#include "analysis/project/phd_format.h"
#include "analysis/project/poly_format.h"
#include "lib/directory.h"
#include "lib/file_reader.h"
#include "lib/file_writer.h"
#include "lib/long_vector.h"
#include "lib/progress_meter.h"
#include "vornel/generator_options.h"
#include "vornel/peak_analysis.h"
#include "vornel/trace_file.h"

namespace Vornel {

using Duskmar::String;

namespace {

std::string ToStd(const String& s)
{
    return std::string(s.data, s.length);
}

bool EndsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() &&
        text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The calls at 0-based indexes 40 to 59 that are not N must carry a
// quality from 1 to 99.
bool QualitiesUsable(const std::string& bases, const std::string& quality)
{
    for (std::size_t i = 40; i < 60 && i < bases.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(bases[i])) == 'N')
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

int ChannelOf(char letter)
{
    switch (letter) {
    case 'A': return 0;
    case 'C': return 1;
    case 'G': return 2;
    case 'T': return 3;
    default: return -1;
    }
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
    const std::string current = ToStd(currentDir);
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
    if (ToStd(list) != "-") {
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

void Generator::ProcessTraces()
{
    std::vector<std::string> names = TraceNames();
    Duskmar::ProgressMeter meter(static_cast<int>(names.size()));
    Workspace space;
    space.sums.assign(PeakAnalysis::kWorkSize, 0);
    for (const std::string& name : names) {
        meter.Advance(nullptr);
        ProcessTrace(name, space);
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
    const std::string phdPath = ToStd(phdDir) + name + Duskmar::PhdFormat::kFileSuffix;
    if (!options->overwrite && Duskmar::FileExists(phdPath.c_str()))
        return;

    String tracePath(chromatDir);
    tracePath.Append(listed.c_str());
    TraceFile trace;
    trace.SetTemporaryDirectory(temporaryDir);
    if (!trace.Read(tracePath)) {
        ReportUnread(trace);
        return;
    }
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
        std::cout << "Warning: missing quality values in trace file " << trace.ReadPath()
                  << " - skipping." << std::endl;
        return;
    }

    // One writer for both files. Each file's text is complete before it is
    // written, so it goes to the stream whole rather than through a
    // buffer of its own.
    Duskmar::FileWriter writer(0);
    PhdText(name, trace, space);
    if (!WriteFile(writer, phdPath, space.text)) {
        writeFailed = true;
        return;
    }
    std::vector<int> peaks(peakList.data, peakList.data + peakList.size);
    PeakAnalysis analysis(channels, trace.bases, peaks);
    analysis.Run(space.sums);
    const std::string polyPath = ToStd(polyDir) + name + Duskmar::PolyFormat::kFileSuffix;
    // Without its POLY file the trace is not done: its PHD file would make
    // the next run pass it over.
    PolyText(name, trace, analysis, space);
    if (!WriteFile(writer, polyPath, space.text)) {
        unlink(phdPath.c_str());
        writeFailed = true;
    }
}

void Generator::ReportUnread(const TraceFile& trace)
{
    if (trace.WriteError() == 0) {
        std::cerr << "ERROR: invalid trace file " << trace.ReadPath() << " - skipping."
                  << std::endl;
        return;
    }
    // The trace may be sound: the disk did not take its decompressed copy.
    std::cerr << "ERROR: can not write the decompressed trace file " << trace.ReadPath() << " into "
              << temporaryDir.data << ": " << std::strerror(trace.WriteError()) << " - skipping."
              << std::endl;
    writeFailed = true;
}

void Generator::PhdText(const std::string& name, const TraceFile& trace, Workspace& space) const
{
    Duskmar::PhdFormat::Header header;
    header.sequenceName = name;
    header.chromatFile = name;
    header.phredVersion = "vornel";
    header.callMethod = ToStd(trace.callMethod);
    header.time = ToStd(timeText);
    header.traceSamples = trace.pointCount;
    header.chem = "term";
    header.dye = "big";
    OutputText& text = space.text;
    text.Clear();
    space.part.clear();
    Duskmar::PhdFormat::AppendHeader(space.part, header);
    text.Append(space.part);
    for (int i = 0; i < trace.baseCount; ++i)
        text.AppendPhdRow(
            trace.bases[i], static_cast<signed char>(trace.quality[i]), trace.peaks[i]);
    space.part.clear();
    Duskmar::PhdFormat::AppendEnd(space.part, true);
    text.Append(space.part);
}

void Generator::PolyText(const std::string& name, const TraceFile& trace,
    const PeakAnalysis& analysis, Workspace& space) const
{
    OutputText& text = space.text;
    text.Clear();
    space.part.clear();
    Duskmar::PolyFormat::AppendHeader(space.part, name);
    text.Append(space.part);
    for (int i = 0; i < trace.baseCount; ++i) {
        const char base = trace.bases[i];
        const int called = ChannelOf(base);
        const char second = analysis.secondBase[i];
        const int other = ChannelOf(second);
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
    if (!writer.Open(path.c_str())) {
        std::cerr << "ERROR: can not write the file " << path << std::endl;
        return false;
    }
    bool written = writer.stream.good();
    writer.WriteBytes(text.Data(), static_cast<int>(text.Size()));
    written = written && writer.stream.good();
    writer.Close();
    if (written && !writer.stream.fail())
        return true;
    // A partial file would pass for a finished one.
    unlink(path.c_str());
    std::cerr << "ERROR: can not write the file " << path << std::endl;
    return false;
}

}  // namespace Vornel
