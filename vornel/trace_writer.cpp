/*
 * The constructor fills the header fields shared by every output; each write then sets only the
 * point count before sending header and samples.
 */
#include "vornel/trace_writer.h"

#include <cstring>

namespace Vornel {

namespace {

// Shifting puts the high byte first whatever the host's byte order: 128 becomes 00 00 00 80.
void PutBE32(unsigned char* at, std::uint32_t v)
{
    at[0] = static_cast<unsigned char>(v >> 24);
    at[1] = static_cast<unsigned char>(v >> 16);
    at[2] = static_cast<unsigned char>(v >> 8);
    at[3] = static_cast<unsigned char>(v);
}

}  // namespace

TraceWriter::TraceWriter() : Duskmar::FileWriter(1024)
{
    std::memset(header, 0, sizeof header);
    std::memcpy(header, ".scf", 4);
    // Samples follow the header directly, so this offset must equal its size.
    PutBE32(header + 8, 128);
    std::memcpy(header + 36, "2.00", 4);
    PutBE32(header + 40, 2);
}

TraceWriter::~TraceWriter() = default;

void TraceWriter::WriteScf(Duskmar::String& path, const std::uint16_t* a, const std::uint16_t* c,
    const std::uint16_t* g, const std::uint16_t* t, int points)
{
    path.Append(".scf");
    PutBE32(header + 4, static_cast<std::uint32_t>(points));
    Open(path);
    WriteBytes(header, static_cast<int>(sizeof header));
    const std::uint16_t* channel[4] = {a, c, g, t};
    // Channels are interleaved, so point i starts at byte 128 + 8 * i.
    for (int i = 0; i < points; ++i)
        for (const std::uint16_t* samples : channel)
            WriteBE(static_cast<unsigned short>(samples[i]));
    Close();
}

}  // namespace Vornel
