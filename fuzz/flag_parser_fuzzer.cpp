// duskmar's option words on any bytes: one word per line (a NUL ends a
// word too), parsed as a command line.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/model/options.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzSupport::QuietStreams quiet;
    std::vector<std::string> words = FuzzSupport::Words(data, size);
    Duskmar::Options options;
    try {
        options.ParseFlags("COMMAND LINE ", words);
    } catch (int) {
    }
    return 0;
}
