// pelstrom's FASTA reader on any bytes: every record of the file.

#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "pelstrom/fasta_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string path = FuzzSupport::Scratch().Write("input.fasta", data, size);
    Duskmar::FastaReader reader;
    if (!reader.Open(Duskmar::String(path)))
        __builtin_trap();
    Duskmar::String name, sequence;
    // Each record takes at least one byte of the file.
    for (std::size_t records = 0; reader.Next(name, sequence); ++records)
        if (records > size)
            __builtin_trap();
    return 0;
}
