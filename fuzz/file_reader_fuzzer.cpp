// lib's FileReader text reads on any bytes. The first byte chooses the
// block size, the second the length of a script of reads (the bytes after
// it) that is run in turn until the file is used up; the rest is the file.
// Every file is also read line by line both copied and in place, which
// must give the same lines.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "lib/file_reader.h"

namespace {

// One text read; false when it reported no data.
bool Step(Duskmar::FileReader& reader, std::uint8_t op)
{
    Duskmar::String out;
    char c = 0;
    const char stop = "\n x>\0"[op % 5];
    switch ((op >> 3) % 11) {
    case 0: return reader.ReadLine(out);
    case 1: return reader.ReadNonBlankLine(out);
    case 2: reader.SkipLines(op % 3); return !reader.eof;
    case 3: reader.SkipPast(stop, op % 3); return !reader.eof;
    case 4: return reader.ReadUntil(out, stop);
    case 5: return reader.ReadWord(out);
    case 6: reader.SkipWords(op % 3); return !reader.eof;
    case 7: return reader.NextNonSpace(c);
    case 8: reader.SkipSpaces(); return !reader.eof;
    case 9: return reader.ReadChar(c);
    default: reader >> out; return !reader.eof;
    }
}

// The lines that ReadLineInPlace views are those that ReadLine copies, with
// the same count of line ends after each.
void CompareLineReads(const std::string& path, int blockSize)
{
    Duskmar::FileReader copying(blockSize);
    Duskmar::FileReader viewing(blockSize);
    if (!copying.Open(path.c_str()) || !viewing.Open(path.c_str()))
        __builtin_trap();
    Duskmar::String copied;
    Duskmar::String spill;
    Duskmar::FileReader::LineView view;
    for (;;) {
        const bool more = copying.ReadLine(copied);
        if (viewing.ReadLineInPlace(view, spill) != more)
            __builtin_trap();
        if (!more)
            return;
        if (copying.lines != viewing.lines || view.Length() != copied.length ||
            std::memcmp(view.begin, copied.data, static_cast<std::size_t>(copied.length)) != 0)
            __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const int blockSize = 1 + data[0] % 64;
    const std::size_t scriptLength = std::min<std::size_t>(1 + data[1] % 16, size - 2);
    const std::vector<std::uint8_t> script(data + 2, data + 2 + scriptLength);
    const std::uint8_t* file = data + 2 + scriptLength;
    const std::size_t fileSize = size - 2 - scriptLength;
    std::string path = FuzzSupport::Scratch().Write("input.txt", file, fileSize);

    CompareLineReads(path, blockSize);
    Duskmar::FileReader reader(blockSize);
    if (!reader.Open(path.c_str()))
        __builtin_trap();
    // Every read that reports data moves on by at least one byte, except
    // the skips that may be asked to skip nothing: so the script ends within
    // a bounded number of rounds, or the reader stands still.
    const std::size_t rounds = (fileSize + 2) * 4;
    for (std::size_t round = 0; round < rounds; ++round) {
        bool any = false;
        for (std::uint8_t op : script)
            any = Step(reader, op) || any;
        if (!any)
            return 0;
    }
    return 0;
}
