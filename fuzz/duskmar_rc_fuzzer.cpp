// duskmar's rc file on any bytes: its keys line by line, then its "flag"
// lines.

#include <cstddef>
#include <cstdint>
#include <string>

#include "analysis/model/options.h"
#include "analysis/project/run_context.h"
#include "fuzz/fuzz_support.h"
#include "lib/parse_error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string path = FuzzSupport::Scratch().Write(".duskmarrc", data, size);
    FuzzSupport::QuietStreams quiet;
    Duskmar::Options options;
    Duskmar::RunContext context;
    context.options = &options;
    try {
        context.LoadOptionsFile(path);
    } catch (const Duskmar::ParseError&) {
    } catch (int) {
    }
    return 0;
}
