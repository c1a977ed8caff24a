// vornel's trace reader on any bytes: a gzip-compressed trace, read through gunzip.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "lib/long_vector.h"
#include "lib/text_string.h"
#include "vornel/trace_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzSupport::ScratchDir& dir = FuzzSupport::Scratch();
    dir.Write("trace.gz", data, size);
    FuzzSupport::QuietStreams quiet;
    Vornel::TraceFile trace;
    trace.SetDirectory(Duskmar::String(dir.root));
    trace.temporaryName = Duskmar::String(dir.root + "temp");
    Duskmar::String name("trace.gz");
    if (!trace.Read(name))
        return 0;
    // What the converter takes from a trace that was read.
    std::vector<std::uint16_t> a, c, g, t;
    int points = 0;
    trace.GetTraces(a, c, g, t, points);
    Duskmar::String calls, qualities;
    Duskmar::Vector<long> peaks;
    trace.GetBaseCalls(calls, qualities, peaks);
    return 0;
}
