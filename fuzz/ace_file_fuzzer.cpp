// The ACE reader on any bytes: the index pass, every contig pass, and the
// ACE part of each read's loading (its PHD file is never there, so the
// loader stops after the read's record).

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "fuzz/reader_cases.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzSupport::ScratchDir& dir = FuzzSupport::Scratch();
    static const ReaderCases::ProjectDirs dirs{
        dir.root, dir.MakeDir("phd_dir"), dir.MakeDir("poly_dir")};
    FuzzSupport::QuietStreams quiet;
    ReaderCases::ReadAceFile(dirs, dir.Write("input.ace", data, size));
    return 0;
}
