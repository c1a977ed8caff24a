#ifndef DUSKMAR_VORNEL_TRACE_FILE_H
#define DUSKMAR_VORNEL_TRACE_FILE_H

#include <cstdint>
#include <string>
#include <vector>

#include "lib/file_reader.h"
#include "lib/long_vector.h"
#include "lib/text_string.h"

namespace Vornel {

class TemporaryFile;

// One chromatogram read from an ABIF file (optionally behind a 128-byte
// MacBinary header) or an SCF file (versions 1 to 3), plain or
// gzip-compressed: the four channels, the called bases with their
// qualities and peak positions, and the name of the calling method.
//
// Every count and offset taken from the file is checked against the
// file's size before it is used; a file that does not hold what it claims
// is not a trace, and a trace that was read holds no unset values.
class TraceFile : public Duskmar::FileReader {
public:
    TraceFile();
    ~TraceFile();

    // Reads directory + name. A name ending in ".gz" loses that ending (so
    // that the caller names its output after the plain name) and is read
    // through gunzip; a name that does not exist is tried with ".gz"
    // appended. False when no trace could be read: WriteError then tells
    // whether the decompressed trace could not be written.
    bool Read(Duskmar::String& name);
    // The file that the last Read read or tried, as it is named on disk
    // (with its ".gz" when it was decompressed).
    const std::string& ReadPath() const { return readPath; }
    // The system's error number when the last Read failed because the
    // decompressed trace could not be written; 0 otherwise.
    int WriteError() const { return writeError; }

    // Copies of the four channels (A, C, G, T) and the samples per channel.
    void GetTraces(std::vector<std::uint16_t>& a, std::vector<std::uint16_t>& c,
        std::vector<std::uint16_t>& g, std::vector<std::uint16_t>& t, int& points) const;
    // The calls, and the base count + 1 peak positions (the point count
    // last). False when the trace has no calls, or when no quality exceeds
    // 9 (then the quality text is left alone).
    bool GetBaseCalls(
        Duskmar::String& calls, Duskmar::String& qualities, Duskmar::Vector<long>& peakList) const;
    // Copies the samples into caller arrays of pointCount entries each.
    void CopyTraces(std::uint16_t* a, std::uint16_t* c, std::uint16_t* g, std::uint16_t* t) const;
    // Channel 0 to 3; any other index copies nothing.
    void CopyTrace(std::uint16_t* out, int channel) const;
    void SetDirectory(const Duskmar::String& path);
    // Where the temporary file of a decompressed trace is made ("/" added
    // when missing); the working directory while it is empty.
    void SetTemporaryDirectory(const Duskmar::String& path);

    int pointCount;
    std::vector<std::uint16_t> channels[4];
    int baseCount;
    std::string bases;
    std::string quality;
    std::vector<int> peaks;
    Duskmar::String directory;
    Duskmar::String temporaryDirectory;
    Duskmar::String temporaryName;
    Duskmar::String callMethod;

private:
    struct AbifEntry;
    // What became of a decompression.
    enum class Unpacking { Done, NotATrace, WriteFailed };

    void Reset();
    Unpacking Decompress(const Duskmar::String& path, TemporaryFile& target);
    Unpacking CopyDecompressed(int from, int to);
    bool ReadFile(const char* path);
    bool ReadAbif(std::int64_t base);
    bool ReadAbifEntry(std::int64_t at, AbifEntry& entry);
    bool ReadAbifData(
        std::int64_t base, const AbifEntry& entry, std::int64_t width, std::int64_t& offset);
    bool ReadAbifChannel(
        std::int64_t base, const AbifEntry& entry, std::vector<std::uint16_t>& out);
    bool ReadAbifCalls(std::int64_t base, const AbifEntry& pbas, const AbifEntry& pcon,
        const AbifEntry& ploc, const AbifEntry& spac);
    bool ReadAbifCallMethod(std::int64_t base, const AbifEntry& spac);
    bool ReadScf();
    bool ReadScfSamples(std::int64_t offset, bool v3, int width);
    bool ReadScfBases(std::int64_t offset, bool v3);
    bool ReadScfCallMethod(std::int64_t offset);
    bool SetPeaks(const std::vector<std::int64_t>& positions);

    // Whether the byte range [offset, offset + length) lies inside the file.
    bool Holds(std::int64_t offset, std::int64_t length) const;
    bool ReadBytesAt(std::int64_t offset, void* out, std::int64_t n);
    bool ReadU16At(std::int64_t offset, std::uint16_t& v);
    bool ReadU32At(std::int64_t offset, std::uint32_t& v);

    std::int64_t fileSize;
    std::string readPath;
    int writeError;
};

}  // namespace Vornel

#endif  // DUSKMAR_VORNEL_TRACE_FILE_H
