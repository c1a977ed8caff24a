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
    std::vector<std::string> words(1);
    for (std::size_t i = 0; i < size; ++i) {
        char c = static_cast<char>(data[i]);
        if (c == '\n' || c == '\0')
            words.emplace_back();
        else
            words.back() += c;
    }
    Duskmar::Options options;
    try {
        options.ParseFlags("COMMAND LINE ", words);
    } catch (int) {
    }
    return 0;
}
