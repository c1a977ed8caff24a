// vornel's flag words on any bytes: one word per line (a NUL ends a word
// too), applied as a command line.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "lib/parse_error.h"
#include "vornel/generator_options.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzSupport::QuietStreams quiet;
    std::vector<std::string> words = FuzzSupport::Words(data, size);
    Vornel::GeneratorOptions options;
    try {
        options.ParseFlags(words, "COMMAND LINE");
    } catch (const Duskmar::ParseError&) {
    }
    return 0;
}
