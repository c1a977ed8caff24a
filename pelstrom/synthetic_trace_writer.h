#ifndef DUSKMAR_PELSTROM_SYNTHETIC_TRACE_WRITER_H
#define DUSKMAR_PELSTROM_SYNTHETIC_TRACE_WRITER_H

#include <cstdint>
#include <string>

#include "lib/file_writer.h"
#include "lib/text_string.h"

namespace Duskmar {

// Turns one sequence into the files a sequenced read would have: a
// synthetic chromatogram with one ideal peak per base (SCF, or ABIF on
// request), a PHD file calling every base with one fixed quality and,
// except for a reference read, a POLY file reporting clean single peaks.
class SyntheticTraceWriter {
public:
    // Fixes the output directories below the project (the current directory
    // without a trailing "edit_dir/"); a directory that is missing or lacks
    // the access it needs is replaced by the project directory itself.
    SyntheticTraceWriter(const String& quality, const String& refSuffix, bool reference, bool abi);

    // Writes the files of one record. Returns false when a failure was
    // reported on standard error: the record was refused (a name that would
    // leave the project's directories, or too long for the trace format) or
    // one of its files could not be written; its other files are still
    // written then.
    bool WriteSequence(const String& name, const String& sequence);

private:
    bool WriteChromat(const String& path, const String& bases, std::uint64_t npoints);
    bool WritePhd(const String& path, const String& fileName, const String& chromatName,
        const String& bases, std::uint64_t npoints);
    bool WritePoly(const String& path, const String& fileName, const String& bases);
    void WriteScf(const String& bases, std::uint64_t npoints);
    void WriteAbif(const String& bases, std::uint64_t npoints);
    bool Open(const String& path);
    void Put(const std::string& text);
    bool Finish(const String& path);

    FileWriter writer;
    String chromatDir;
    String phdDir;
    String polyDir;
    String quality;
    String refSuffix;
    bool reference;
    bool abi;
};

}  // namespace Duskmar

#endif  // DUSKMAR_PELSTROM_SYNTHETIC_TRACE_WRITER_H
