// vornel's trace reader on any bytes: an ABIF or SCF file as it stands.

#include <cstddef>
#include <cstdint>

#include "fuzz/trace_reading.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzSupport::ReadTrace("trace", data, size);
    return 0;
}
