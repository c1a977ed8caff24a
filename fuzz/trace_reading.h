#ifndef DUSKMAR_FUZZ_TRACE_READING_H
#define DUSKMAR_FUZZ_TRACE_READING_H

// The body of the trace fuzz targets: vornel's trace reader on a file of
// the given name holding the fuzzer's bytes, and what the converter takes
// from a trace that was read.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "lib/long_vector.h"
#include "lib/text_string.h"
#include "vornel/trace_file.h"

namespace FuzzSupport {

inline void ReadTrace(const char* fileName, const std::uint8_t* data, std::size_t size)
{
    ScratchDir& dir = Scratch();
    dir.Write(fileName, data, size);
    QuietStreams quiet;
    Vornel::TraceFile trace;
    trace.SetDirectory(Duskmar::String(dir.root));
    trace.temporaryName = Duskmar::String(dir.root + "temp");
    Duskmar::String name(fileName);
    if (!trace.Read(name))
        return;
    std::vector<std::uint16_t> a, c, g, t;
    int points = 0;
    trace.GetTraces(a, c, g, t, points);
    Duskmar::String calls, qualities;
    Duskmar::Vector<long> peaks;
    trace.GetBaseCalls(calls, qualities, peaks);
}

}  // namespace FuzzSupport

#endif  // DUSKMAR_FUZZ_TRACE_READING_H
