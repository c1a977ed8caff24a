#include "vornel/trace_file.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "lib/base_letters.h"
#include "lib/date.h"
#include "lib/file_names.h"
#include "vornel/file_size_signal_held.h"
#include "vornel/temporary_file.h"

extern char** environ;

namespace Vornel {

using Duskmar::String;

namespace {

// The bytes of an ABIF directory entry that are read.
const std::int64_t kAbifEntryRead = 24;

// No trace larger than this is read (the offsets are ints), so a
// compressed one is not unpacked beyond it either.
const std::int64_t kLargestTrace = INT_MAX;
// The bytes moved from gunzip to the temporary file at a time.
const std::size_t kCopyBlock = 65536;

// What the child of a decompression runs, all made before the fork: in a
// program with threads the child may make only async-signal-safe calls,
// so the search along PATH that execvp would make (it may allocate) is
// done beforehand.
struct GunzipLaunch {
    explicit GunzipLaunch(std::string& file);

    std::vector<std::string> programs;  // the candidates, in PATH order
    char program[7] = "gunzip";
    char toStdout[3] = "-c";
    char force[3] = "-f";
    char endOfOptions[3] = "--";
    char shell[8] = "/bin/sh";
    char* argv[6];
    // A candidate that is no binary and has no "#!" line runs through the
    // shell, as execvp runs it.
    char* shellArgv[7];
    struct rlimit noCore;
    bool limitCore;
};

GunzipLaunch::GunzipLaunch(std::string& file)
    : argv{program, toStdout, force, endOfOptions, &file[0], nullptr},
      shellArgv{shell, nullptr, toStdout, force, endOfOptions, &file[0], nullptr}
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/bin:/usr/bin";
    std::string::size_type from = 0;
    for (;;) {
        const std::string::size_type colon = dirs.find(':', from);
        const std::string dir =
            dirs.substr(from, colon == std::string::npos ? colon : colon - from);
        programs.push_back(dir.empty() ? std::string(program) : dir + "/" + program);
        if (colon == std::string::npos)
            break;
        from = colon + 1;
    }
    limitCore = getrlimit(RLIMIT_CORE, &noCore) == 0;
    noCore.rlim_cur = 0;
}

// In the child: gunzip writes the trace to output (a pipe to the parent,
// which writes the file itself and so knows a failed write from a bad
// archive), reads nothing and says nothing. No core file is left behind.
[[noreturn]] void RunGunzip(GunzipLaunch& launch, int output)
{
    const int input = open("/dev/null", O_RDONLY);
    const int errors = open("/dev/null", O_WRONLY);
    if (input < 0 || errors < 0 || dup2(input, 0) < 0 || dup2(output, 1) < 0 || dup2(errors, 2) < 0)
        _exit(127);
    if (launch.limitCore)
        setrlimit(RLIMIT_CORE, &launch.noCore);
    for (std::string& candidate : launch.programs) {
        execve(candidate.c_str(), launch.argv, environ);
        if (errno == ENOEXEC) {
            launch.shellArgv[1] = &candidate[0];
            execve(launch.shell, launch.shellArgv, environ);
        }
    }
    _exit(127);
}

// Writes all n bytes; false, with errno set, when the file takes no more.
bool WriteAll(int fd, const char* data, std::size_t n)
{
    while (n > 0) {
        const ssize_t done = write(fd, data, n);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0) {
            if (done == 0)
                errno = ENOSPC;
            return false;
        }
        data += done;
        n -= static_cast<std::size_t>(done);
    }
    return true;
}

// The child's wait status; false when it could not be had.
bool WaitFor(pid_t child, int& status)
{
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

std::uint16_t BigEndian16(const unsigned char* p)
{
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

std::uint32_t BigEndian32(const unsigned char* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
        std::uint32_t(p[3]);
}

}  // namespace

struct TraceFile::AbifEntry {
    bool found = false;
    std::int64_t at = 0;  // file position of the entry
    char name[4] = {0, 0, 0, 0};
    std::uint32_t number = 0;
    std::uint32_t count = 0;
    std::uint32_t size = 0;
    std::uint32_t offset = 0;
};

// A trace is read at entries all over the file; with blocks as large as
// a whole trace, the first block read holds every entry, and the file is
// read in one call instead of a seek and a small read per entry.
constexpr int kTraceBlockSize = 512 * 1024;

TraceFile::TraceFile()
    : Duskmar::FileReader(kTraceBlockSize),
      pointCount(0),
      baseCount(0),
      temporaryName(Duskmar::Date().Format("temp%y%M%D%h%m%s")),
      fileSize(0),
      writeError(0)
{
}

TraceFile::~TraceFile() = default;

void TraceFile::SetDirectory(const String& path)
{
    directory = path;
    if (directory.length > 0 && !directory.EndsWith('/'))
        directory.Append('/');
}

void TraceFile::SetTemporaryDirectory(const String& path)
{
    temporaryDirectory = path;
    if (temporaryDirectory.length > 0 && !temporaryDirectory.EndsWith('/'))
        temporaryDirectory.Append('/');
}

void TraceFile::Reset()
{
    pointCount = 0;
    baseCount = 0;
    for (auto& channel : channels)
        channel.clear();
    bases.clear();
    quality.clear();
    peaks.clear();
    callMethod.Assign("");
}

bool TraceFile::Read(String& name)
{
    Reset();
    writeError = 0;
    std::string path = directory.AsStdString() + name.AsStdString();
    readPath = path;
    std::string compressed;
    String gz(".gz");
    if (name.EndsWith(gz)) {
        name.Chop(3);
        compressed = path;
    } else if (!Duskmar::FileExists(path.c_str())) {
        compressed = path + ".gz";
        if (!Duskmar::FileExists(compressed.c_str()))
            return false;
        readPath = compressed;
    }
    if (compressed.empty())
        return ReadFile(path.c_str());

    // The temporary file goes away on every path out of this scope.
    TemporaryFile temporary;
    if (Decompress(String(compressed.c_str()), temporary) != Unpacking::Done)
        return false;
    bool ok = ReadFile(temporary.Path().c_str());
    temporary.Remove();
    return ok;
}

// gunzip runs from an argument vector, never through a shell, so that no
// character of a trace name can change what is run.
TraceFile::Unpacking TraceFile::Decompress(const String& path, TemporaryFile& target)
{
    if (!Duskmar::IsRegularFile(path.data))
        return Unpacking::NotATrace;
    const std::string prefix = temporaryDirectory.AsStdString() + temporaryName.AsStdString();
    if (!target.Create(prefix)) {
        writeError = errno;
        return Unpacking::WriteFailed;
    }
    std::string file = path.AsStdString();
    GunzipLaunch launch(file);
    int channel[2];
    if (pipe2(channel, O_CLOEXEC) != 0)
        return Unpacking::NotATrace;
    const pid_t child = fork();
    if (child == 0)
        RunGunzip(launch, channel[1]);
    close(channel[1]);
    Unpacking result =
        child < 0 ? Unpacking::NotATrace : CopyDecompressed(channel[0], target.Descriptor());
    close(channel[0]);
    if (child < 0)
        return result;
    // An unfinished copy leaves gunzip nothing to write to.
    if (result != Unpacking::Done)
        kill(child, SIGKILL);
    int status = 0;
    if (!WaitFor(child, status))
        return Unpacking::NotATrace;
    if (result == Unpacking::Done && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
        result = Unpacking::NotATrace;
    return result;
}

// Moves what gunzip writes into the temporary file: a failed write is
// recorded, and a trace that grows beyond the largest one read is none.
TraceFile::Unpacking TraceFile::CopyDecompressed(int from, int to)
{
    FileSizeSignalHeld sizeLimitAsError;
    std::vector<char> block(kCopyBlock);
    std::int64_t total = 0;
    for (;;) {
        const ssize_t got = read(from, block.data(), block.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return Unpacking::NotATrace;
        if (got == 0)
            return Unpacking::Done;
        total += got;
        if (total > kLargestTrace)
            return Unpacking::NotATrace;
        if (!WriteAll(to, block.data(), static_cast<std::size_t>(got))) {
            writeError = errno;
            return Unpacking::WriteFailed;
        }
    }
}

bool TraceFile::ReadFile(const char* path)
{
    struct stat st;
    // Only regular files: a pipe or device would block or never end.
    if (stat(path, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > INT_MAX)
        return false;
    if (stream.is_open())
        stream.close();
    if (!Open(path))
        return false;
    fileSize = st.st_size;

    unsigned char magic[4];
    bool ok = false;
    if (ReadBytesAt(0, magic, 4) && std::memcmp(magic, ".scf", 4) == 0)
        ok = ReadScf();
    else if (ReadBytesAt(0, magic, 4) && std::memcmp(magic, "ABIF", 4) == 0)
        ok = ReadAbif(0);
    else if (ReadBytesAt(128, magic, 4) && std::memcmp(magic, "ABIF", 4) == 0)
        ok = ReadAbif(128);
    stream.close();
    if (!ok)
        Reset();
    return ok;
}

bool TraceFile::Holds(std::int64_t offset, std::int64_t length) const
{
    return offset >= 0 && length >= 0 && offset <= fileSize && length <= fileSize - offset;
}

bool TraceFile::ReadBytesAt(std::int64_t offset, void* out, std::int64_t n)
{
    // Nothing to read: the offset is not used, so it is not held to the file.
    if (n == 0)
        return true;
    if (!Holds(offset, n))
        return false;
    return Seek(static_cast<int>(offset)) && ReadBytes(out, static_cast<int>(n)) == n;
}

bool TraceFile::ReadU16At(std::int64_t offset, std::uint16_t& v)
{
    unsigned char b[2];
    if (!ReadBytesAt(offset, b, 2))
        return false;
    v = BigEndian16(b);
    return true;
}

bool TraceFile::ReadU32At(std::int64_t offset, std::uint32_t& v)
{
    unsigned char b[4];
    if (!ReadBytesAt(offset, b, 4))
        return false;
    v = BigEndian32(b);
    return true;
}

bool TraceFile::SetPeaks(const std::vector<std::int64_t>& positions)
{
    peaks.assign(positions.size() + 1, 0);
    for (std::size_t i = 0; i < positions.size(); ++i) {
        // A peak must name a sample of the trace.
        if (positions[i] < 0 || positions[i] >= pointCount)
            return false;
        peaks[i] = static_cast<int>(positions[i]);
    }
    peaks.back() = pointCount;
    return true;
}

// ---- ABIF ----

bool TraceFile::ReadAbifEntry(std::int64_t at, AbifEntry& entry)
{
    unsigned char raw[24];
    if (!ReadBytesAt(at, raw, sizeof raw))
        return false;
    entry.found = true;
    entry.at = at;
    std::memcpy(entry.name, raw, 4);
    entry.number = BigEndian32(raw + 4);
    entry.count = BigEndian32(raw + 12);
    entry.size = BigEndian32(raw + 16);
    entry.offset = BigEndian32(raw + 20);
    return true;
}

// Where an entry's count elements of width bytes lie: in the entry itself
// when its data takes at most four bytes, else at its data offset.
bool TraceFile::ReadAbifData(
    std::int64_t base, const AbifEntry& entry, std::int64_t width, std::int64_t& offset)
{
    std::int64_t bytes = std::int64_t(entry.count) * width;
    if (entry.size <= 4) {
        offset = entry.at + 20;
        return bytes <= 4;
    }
    offset = base + entry.offset;
    return Holds(offset, bytes);
}

bool TraceFile::ReadAbifChannel(
    std::int64_t base, const AbifEntry& entry, std::vector<std::uint16_t>& out)
{
    std::int64_t offset = base + entry.offset;
    std::int64_t bytes = std::int64_t(entry.count) * 2;
    if (!Holds(offset, bytes))
        return false;
    // The stored bytes land in the channel itself and become samples in
    // place: each sample's two bytes are read before the sample is set.
    out.resize(entry.count);
    if (!ReadBytesAt(offset, out.data(), bytes))
        return false;
    for (std::uint16_t& stored : out) {
        // Samples are signed; one below zero is no signal at all.
        auto sample =
            static_cast<std::int16_t>(BigEndian16(reinterpret_cast<const unsigned char*>(&stored)));
        stored = sample < 0 ? 0 : static_cast<std::uint16_t>(sample);
    }
    return true;
}

bool TraceFile::ReadAbif(std::int64_t base)
{
    std::uint16_t entrySize = 0;
    std::uint32_t entryCount = 0, directoryOffset = 0;
    if (!ReadU16At(base + 16, entrySize) || !ReadU32At(base + 18, entryCount) ||
        !ReadU32At(base + 26, directoryOffset))
        return false;
    std::int64_t first = base + directoryOffset;
    // An entry is read as 24 bytes: smaller ones would overlap, and the
    // count would no longer be bounded by the file's size.
    if (entryCount == 0 || entrySize < kAbifEntryRead ||
        !Holds(first + std::int64_t(entryCount - 1) * entrySize, kAbifEntryRead))
        return false;

    AbifEntry fwo, pbas, pcon, ploc, spac, data[4];
    for (std::uint32_t i = 0; i < entryCount; ++i) {
        AbifEntry e;
        if (!ReadAbifEntry(first + std::int64_t(i) * entrySize, e))
            return false;
        auto is = [&e](const char* name, std::uint32_t number) {
            return std::memcmp(e.name, name, 4) == 0 && e.number == number;
        };
        if (is("FWO_", 1) && e.size == 4)
            fwo = e;
        else if (is("PBAS", 1))
            pbas = e;
        else if (is("PCON", 1))
            pcon = e;
        else if (is("PLOC", 1))
            ploc = e;
        else if (is("SPAC", 2))
            spac = e;
        else if (std::memcmp(e.name, "DATA", 4) == 0 && e.number >= 9 && e.number <= 12 &&
            e.size > 4)
            data[e.number - 9] = e;
    }

    if (!fwo.found)
        return false;
    char letters[4];
    if (!ReadBytesAt(fwo.at + 20, letters, 4))
        return false;
    bool used[4] = {false, false, false, false};
    for (int k = 0; k < 4; ++k) {
        int c = Duskmar::BaseIndex(letters[k]);
        // A repeated letter would leave one channel without samples.
        if (c < 0 || used[c] || !data[k].found || data[k].count == 0 ||
            data[k].count != data[0].count)
            return false;
        used[c] = true;
    }
    if (data[0].count > INT_MAX)
        return false;
    pointCount = static_cast<int>(data[0].count);
    for (int k = 0; k < 4; ++k)
        if (!ReadAbifChannel(base, data[k], channels[Duskmar::BaseIndex(letters[k])]))
            return false;

    if (!pbas.found || pbas.count == 0) {
        peaks.assign(1, pointCount);
        return true;
    }
    return ReadAbifCalls(base, pbas, pcon, ploc, spac);
}

bool TraceFile::ReadAbifCalls(std::int64_t base, const AbifEntry& pbas, const AbifEntry& pcon,
    const AbifEntry& ploc, const AbifEntry& spac)
{
    if (pcon.count != pbas.count || ploc.count != pbas.count || pbas.count > INT_MAX)
        return false;
    const std::int64_t n = pbas.count;
    std::int64_t basesAt = 0, qualityAt = 0, peaksAt = 0;
    // All three are checked against the file before anything is allocated.
    if (!ReadAbifData(base, pbas, 1, basesAt) || !ReadAbifData(base, pcon, 1, qualityAt) ||
        !ReadAbifData(base, ploc, 2, peaksAt))
        return false;
    bases.assign(static_cast<std::size_t>(n), 'N');
    quality.assign(static_cast<std::size_t>(n), '\0');
    std::vector<unsigned char> raw(static_cast<std::size_t>(2 * n));
    if (!ReadBytesAt(basesAt, &bases[0], n) || !ReadBytesAt(qualityAt, &quality[0], n) ||
        !ReadBytesAt(peaksAt, raw.data(), 2 * n))
        return false;
    baseCount = static_cast<int>(n);
    std::vector<std::int64_t> positions(static_cast<std::size_t>(n));
    for (std::int64_t i = 0; i < n; ++i)
        positions[i] = BigEndian16(&raw[2 * i]);
    if (!SetPeaks(positions))
        return false;
    return !spac.found || ReadAbifCallMethod(base, spac);
}

// A length-prefixed text: the first byte is the length, the characters
// follow it.
bool TraceFile::ReadAbifCallMethod(std::int64_t base, const AbifEntry& spac)
{
    std::int64_t at = 0;
    if (spac.count == 0)
        return true;
    if (!ReadAbifData(base, spac, 1, at))
        return false;
    std::string text(static_cast<std::size_t>(spac.count - 1), '\0');
    if (!ReadBytesAt(at + 1, &text[0], spac.count - 1))
        return false;
    callMethod.Assign(text.c_str());
    return true;
}

// ---- SCF ----

bool TraceFile::ReadScf()
{
    unsigned char header[128];
    if (!ReadBytesAt(0, header, sizeof header))
        return false;
    std::uint32_t samples = BigEndian32(header + 4);
    std::uint32_t samplesOffset = BigEndian32(header + 8);
    std::uint32_t calls = BigEndian32(header + 12);
    std::uint32_t basesOffset = BigEndian32(header + 24);
    std::uint32_t commentsOffset = BigEndian32(header + 32);
    bool v3 = header[36] >= '3';
    int width = BigEndian32(header + 40) == 1 ? 1 : 2;
    if (samples > INT_MAX || calls > INT_MAX)
        return false;
    pointCount = static_cast<int>(samples);
    baseCount = static_cast<int>(calls);
    return ReadScfSamples(samplesOffset, v3, width) && ReadScfBases(basesOffset, v3) &&
        ReadScfCallMethod(commentsOffset);
}

bool TraceFile::ReadScfSamples(std::int64_t offset, bool v3, int width)
{
    const std::int64_t points = pointCount;
    const std::int64_t bytes = 4 * points * width;
    if (points > 0 && !Holds(offset, bytes))
        return false;
    std::vector<unsigned char> raw(static_cast<std::size_t>(bytes));
    if (!ReadBytesAt(offset, raw.data(), bytes))
        return false;
    for (auto& channel : channels)
        channel.assign(static_cast<std::size_t>(points), 0);
    auto sample = [&](std::int64_t index) -> std::uint16_t {
        return width == 1 ? raw[index] : BigEndian16(&raw[2 * index]);
    };
    if (!v3) {
        // Points one after another, each holding A, C, G, T.
        for (std::int64_t i = 0; i < points; ++i)
            for (int c = 0; c < 4; ++c)
                channels[c][i] = sample(4 * i + c);
        return true;
    }
    // Channels one after another, each stored as second differences: two
    // running sums in the samples' own width restore it.
    for (int c = 0; c < 4; ++c) {
        std::uint16_t mask = width == 1 ? 0xFF : 0xFFFF;
        std::uint16_t first = 0, second = 0;
        for (std::int64_t i = 0; i < points; ++i) {
            first = static_cast<std::uint16_t>((first + sample(c * points + i)) & mask);
            second = static_cast<std::uint16_t>((second + first) & mask);
            channels[c][i] = second;
        }
    }
    return true;
}

bool TraceFile::ReadScfBases(std::int64_t offset, bool v3)
{
    const std::int64_t n = baseCount;
    const std::int64_t bytes = (v3 ? 9 : 12) * n;
    // Checked before anything is allocated for the counts.
    if (n > 0 && !Holds(offset, bytes))
        return false;
    std::vector<unsigned char> raw(static_cast<std::size_t>(bytes));
    if (!ReadBytesAt(offset, raw.data(), bytes))
        return false;
    std::vector<std::int64_t> positions(static_cast<std::size_t>(n));
    std::vector<unsigned char> probability(static_cast<std::size_t>(4 * n));
    bases.assign(static_cast<std::size_t>(n), 'N');
    for (std::int64_t i = 0; i < n; ++i) {
        if (v3) {
            positions[i] = BigEndian32(&raw[4 * i]);
            for (int c = 0; c < 4; ++c)
                probability[4 * i + c] = raw[4 * n + c * n + i];
            bases[i] = static_cast<char>(raw[8 * n + i]);
        } else {
            const unsigned char* record = &raw[12 * i];
            positions[i] = BigEndian32(record);
            std::memcpy(&probability[4 * i], record + 4, 4);
            bases[i] = static_cast<char>(record[8]);
        }
    }
    quality.assign(static_cast<std::size_t>(n), '\0');
    for (std::int64_t i = 0; i < n; ++i) {
        const unsigned char* p = &probability[4 * i];
        int c = Duskmar::BaseIndex(bases[i]);
        // An ambiguous or lower-case call has no probability of its own:
        // the best of the four stands for it.
        unsigned char value = c >= 0 ? p[c] : *std::max_element(p, p + 4);
        quality[i] = static_cast<char>(value);
    }
    return SetPeaks(positions);
}

bool TraceFile::ReadScfCallMethod(std::int64_t offset)
{
    if (!Holds(offset, 0))
        return false;
    if (offset == fileSize || !Seek(static_cast<int>(offset)))
        return true;
    String line;
    while (ReadLine(line)) {
        if (line.StartsWith("BCAL=")) {
            // The comment block is a C text: what follows its NUL is not
            // part of it.
            std::string method(line.data + 5, line.length - 5);
            callMethod.Assign(method.c_str());
            break;
        }
    }
    return true;
}

// ---- Results ----

void TraceFile::GetTraces(std::vector<std::uint16_t>& a, std::vector<std::uint16_t>& c,
    std::vector<std::uint16_t>& g, std::vector<std::uint16_t>& t, int& points) const
{
    a = channels[0];
    c = channels[1];
    g = channels[2];
    t = channels[3];
    points = pointCount;
}

bool TraceFile::GetBaseCalls(
    String& calls, String& qualities, Duskmar::Vector<long>& peakList) const
{
    if (baseCount == 0)
        return false;
    calls.Assign(bases.data(), baseCount);
    std::vector<long> wide(peaks.begin(), peaks.end());
    peakList.Assign(wide.data(), static_cast<int>(wide.size()));
    bool anyAboveNine = std::any_of(
        quality.begin(), quality.end(), [](char q) { return static_cast<signed char>(q) > 9; });
    if (!anyAboveNine)
        return false;
    qualities.Assign(quality.data(), baseCount);
    return true;
}

void TraceFile::CopyTraces(
    std::uint16_t* a, std::uint16_t* c, std::uint16_t* g, std::uint16_t* t) const
{
    CopyTrace(a, 0);
    CopyTrace(c, 1);
    CopyTrace(g, 2);
    CopyTrace(t, 3);
}

void TraceFile::CopyTrace(std::uint16_t* out, int channel) const
{
    if (channel < 0 || channel > 3)
        return;
    std::copy(channels[channel].begin(), channels[channel].end(), out);
}

}  // namespace Vornel
