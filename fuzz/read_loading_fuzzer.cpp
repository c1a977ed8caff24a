// The PHD and POLY loaders on any bytes, laid out as ReaderCases::LoadRead
// describes: a choice byte, the PHD file, a line "~~poly~~", the POLY file.

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "fuzz/fuzz_support.h"
#include "fuzz/reader_cases.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzSupport::ScratchDir& dir = FuzzSupport::Scratch();
    static const ReaderCases::ProjectDirs dirs{
        dir.root, dir.MakeDir("phd_dir"), dir.MakeDir("poly_dir")};
    FuzzSupport::QuietStreams quiet;
    ReaderCases::LoadRead(dirs, data, size, [](const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    });
    return 0;
}
