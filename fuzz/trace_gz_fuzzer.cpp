// vornel's trace reader on any bytes: a gzip-compressed trace, read through gunzip.

#include <cstddef>
#include <cstdint>

#include "fuzz/trace_reading.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzSupport::ReadTrace("trace.gz", data, size);
    return 0;
}
