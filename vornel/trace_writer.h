#ifndef DUSKMAR_VORNEL_TRACE_WRITER_H
#define DUSKMAR_VORNEL_TRACE_WRITER_H

#include <cstdint>

#include "lib/file_writer.h"
#include "lib/text_string.h"

namespace Vornel {

// Writes four channels as an SCF version 2 file with two-byte samples and
// no bases or comments.
class TraceWriter : public Duskmar::FileWriter {
public:
    TraceWriter();
    ~TraceWriter() override;

    // Appends ".scf" to path, then writes the header and, point by point,
    // the samples of A, C, G and T.
    void WriteScf(Duskmar::String& path, const std::uint16_t* a, const std::uint16_t* c,
        const std::uint16_t* g, const std::uint16_t* t, int points);

    unsigned char header[128];
};

}  // namespace Vornel

#endif  // DUSKMAR_VORNEL_TRACE_WRITER_H
