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
    std::vector<std::string> words(1);
    for (std::size_t i = 0; i < size; ++i) {
        char c = static_cast<char>(data[i]);
        if (c == '\n' || c == '\0')
            words.emplace_back();
        else
            words.back() += c;
    }
    Vornel::GeneratorOptions options;
    try {
        options.ParseFlags(words, "COMMAND LINE");
    } catch (const Duskmar::ParseError&) {
    }
    return 0;
}
