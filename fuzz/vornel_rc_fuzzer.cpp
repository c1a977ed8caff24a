// vornel's rc file on any bytes, found in the home directory as the
// program finds it (the fuzzer's current directory must hold none).

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/fuzz_support.h"
#include "lib/parse_error.h"
#include "vornel/generator_options.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzSupport::ScratchDir& dir = FuzzSupport::Scratch();
    // The current directory is left alone: libFuzzer names its corpus
    // relative to it.
    static const bool atHome = [&dir]() {
        unsetenv("DUSKMAR_PATH");
        return setenv("HOME", dir.root.c_str(), 1) == 0;
    }();
    if (!atHome)
        __builtin_trap();
    dir.Write(".vornelrc", data, size);
    FuzzSupport::QuietStreams quiet;
    Vornel::GeneratorOptions options;
    try {
        options.ReadRcFile();
    } catch (const Duskmar::ParseError&) {
    }
    return 0;
}
