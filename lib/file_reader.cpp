/*
 * Serves text, byte and number reads from one buffered block of a file. The unread bytes lie
 * between pos and end, and HaveData loads the next block once they are used up. Gather and
 * SkipWhile walk text and count the line ends they pass; Take copies raw bytes without counting.
 * Positioned reads call Seek first and so move the same position that sequential reads use. Open
 * has to succeed before there is anything to read.
 */
#include "lib/file_reader.h"

#include <sys/stat.h>

#include <cstring>
#include <vector>

#include "lib/char_class.h"

namespace Duskmar {

namespace {

const int kDefaultBufferSize = 1024;

}  // namespace

bool FileExists(const char* path)
{
    struct stat status;
    return path && stat(path, &status) == 0;
}

bool FileExists(const String& path)
{
    return FileExists(path.data);
}

FileReader::FileReader() : FileReader(kDefaultBufferSize) { }

FileReader::FileReader(int size)
    : buf(nullptr),
      pos(nullptr),
      end(nullptr),
      bufsize(0),
      block(0),
      lastRead(0),
      lines(0),
      eof(false),
      ready(false),
      loaded(false),
      nulKnown(false),
      nulSearchedFrom(nullptr),
      nextNul(nullptr)
{
    Allocate(size);
}

FileReader::~FileReader()
{
    delete[] buf;
}

void FileReader::Allocate(int n)
{
    delete[] buf;
    buf = nullptr;
    bufsize = n > 0 ? n : 0;
    // One byte more than a block, so that a span of text that ends at the
    // end of the loaded data can still be terminated in place.
    if (bufsize > 0)
        buf = new char[bufsize + 1];
    pos = end = buf;
    loaded = false;
    nulKnown = false;
}

void FileReader::SetBufferSize(int n)
{
    Allocate(n);
    eof = false;
}

void FileReader::Deliver(int count)
{
    lastRead = count;
    // A block that comes up short marks the end of the file. With 2048 bytes and blocks of 1024
    // the second block is still full, so it takes a third, empty load to set eof.
    eof = count < bufsize;
    pos = buf;
    end = buf + count;
    // A line viewed in place ends, like a copied one, at a terminator.
    if (buf)
        *end = '\0';
    loaded = true;
    // The new bytes lie at the same addresses, so a remembered NUL position would be wrong from
    // here on.
    nulKnown = false;
    // A short read sets the stream's eof and fail bits, which would make a later seek or read
    // fail.
    stream.clear();
}

void FileReader::LoadNext()
{
    // Without a file or a buffer no block can ever arrive; saying so ends
    // every read instead of letting it wait for one.
    if (!ready || bufsize == 0) {
        eof = true;
        pos = end = buf;
        return;
    }
    stream.read(buf, bufsize);
    ++block;
    Deliver(static_cast<int>(stream.gcount()));
}

// Loading overwrites buf, so pointers into it, those of a LineView included, do not outlast a call
// that loads.
bool FileReader::HaveData()
{
    while (pos >= end) {
        if (eof)
            return false;
        LoadNext();
    }
    return true;
}

bool FileReader::Open(const char* name)
{
    lines = 0;
    ready = false;
    loaded = false;
    eof = true;
    pos = end = buf;
    if (!name || stream.is_open())
        return false;
    stream.open(name, std::ios::in | std::ios::binary);
    if (!stream.is_open()) {
        stream.clear();
        return false;
    }
    ready = true;
    block = 0;
    if (bufsize == 0) {
        Deliver(0);
        return true;
    }
    stream.read(buf, bufsize);
    Deliver(static_cast<int>(stream.gcount()));
    return true;
}

bool FileReader::Open(const String& name)
{
    return Open(name.data);
}

int FileReader::Tell() const
{
    // Block 2 of 1024 bytes with pos 10 bytes in gives 2058, which Seek splits back into 2 and 10.
    long long offset = static_cast<long long>(block) * bufsize + (pos - buf);
    return static_cast<int>(offset);
}

bool FileReader::Seek(int offset)
{
    if (offset < 0 || !ready || bufsize == 0)
        return false;
    int index = offset / bufsize;
    if (!loaded || index != block) {
        stream.clear();
        stream.seekg(static_cast<std::streamoff>(index) * bufsize);
        if (stream.fail()) {
            stream.clear();
            return false;
        }
        stream.read(buf, bufsize);
        block = index;
        Deliver(static_cast<int>(stream.gcount()));
    }
    // The offset may lie behind end in a short last block; the call still returns true, and as eof
    // is set there, HaveData then reports no data.
    pos = buf + offset % bufsize;
    return true;
}

bool FileReader::Exists(const String& path) const
{
    return FileExists(path.data);
}

bool FileReader::Exists(const char* path) const
{
    return FileExists(path);
}

// Appends the chars from..to of the buffer, terminating them in place for
// the moment instead of copying them once more.
void FileReader::AppendSpan(String& out, char* from, char* to)
{
    if (to <= from)
        return;
    char kept = *to;
    *to = '\0';
    // Append reads up to a NUL, so one inside the span cuts it: "ab", NUL, "cd" adds "ab", though
    // the caller passes over the rest as well.
    out.Append(from);
    *to = kept;
}

// Appends text to out until stop accepts a char, over as many blocks as needed. True leaves pos on
// that char, which the caller has to pass and, if it is a line end, count; false means the data
// ran out first.
template <typename Stop>
bool FileReader::Gather(String& out, Stop stop)
{
    while (HaveData()) {
        char* p = pos;
        while (p < end && !stop(*p)) {
            if (*p == '\n')
                ++lines;
            ++p;
        }
        AppendSpan(out, pos, p);
        pos = p;
        if (p < end)
            return true;
    }
    return false;
}

template <typename Skip>
void FileReader::SkipWhile(Skip skip)
{
    while (HaveData() && skip(*pos)) {
        if (*pos == '\n')
            ++lines;
        ++pos;
    }
}

// False means no char was left, with line unchanged. A last line without "\n" still counts as
// read: "a\nb" gives "a", then "b", then false.
bool FileReader::ReadLine(String& line)
{
    if (!HaveData())
        return false;
    line.Clear();
    if (Gather(line, [](char c) { return c == '\n'; })) {
        ++lines;
        ++pos;
    }
    return true;
}

const char* FileReader::CutAtNul(const char* from, const char* to)
{
    // The last search is reused while from lies between its start and the NUL it found. With a NUL
    // at 50, lines starting at 0, 20 and 40 share one search, and a line at 60 needs a new one.
    if (!nulKnown || from < nulSearchedFrom || from > nextNul) {
        const void* nul = std::memchr(from, '\0', static_cast<size_t>(end - from));
        nextNul = nul ? static_cast<const char*>(nul) : end;
        nulSearchedFrom = from;
        nulKnown = true;
    }
    return nextNul < to ? nextNul : to;
}

bool FileReader::ReadLineInPlace(LineView& line, String& spill)
{
    if (!HaveData())
        return false;
    char* newline = static_cast<char*>(std::memchr(pos, '\n', static_cast<size_t>(end - pos)));
    // No line end in the block and more may follow, so the line has to be put together in spill;
    // at eof the rest of the block is the last line and can stay in place.
    if (!newline && !eof) {
        ReadLine(spill);
        line.begin = spill.data;
        line.end = spill.data + spill.length;
        return true;
    }
    char* stop = newline ? newline : end;
    line.begin = pos;
    line.end = CutAtNul(pos, stop);
    if (newline) {
        ++lines;
        pos = newline + 1;
    } else {
        pos = end;
    }
    return true;
}

FileReader& FileReader::operator>>(String& line)
{
    if (!ReadLine(line))
        line.Clear();
    return *this;
}

bool FileReader::ReadNonBlankLine(String& line)
{
    while (ReadLine(line)) {
        for (int i = 0; i < line.length; ++i) {
            if (!IsWhiteSpace(line.data[i]))
                return true;
        }
    }
    return false;
}

void FileReader::SkipLines(int n)
{
    SkipPast('\n', n);
}

void FileReader::SkipPast(char c, int n)
{
    for (int i = 0; i < n; ++i) {
        SkipWhile([c](char x) { return x != c; });
        if (!HaveData())
            return;
        // SkipWhile has counted the line ends it passed; this adds the one it stopped at when c is
        // itself "\n".
        if (*pos == '\n')
            ++lines;
        ++pos;
    }
}

bool FileReader::ReadUntil(String& out, char c)
{
    if (!HaveData())
        return false;
    out.Clear();
    if (Gather(out, [c](char x) { return x == c || x == '\n'; })) {
        if (*pos == '\n')
            ++lines;
        ++pos;
    }
    return true;
}

bool FileReader::ReadWord(String& out)
{
    SkipSpaces();
    if (!HaveData())
        return false;
    out.Clear();
    Gather(out, IsWhiteSpace);
    return true;
}

void FileReader::SkipWords(int n)
{
    for (int i = 0; i < n; ++i) {
        SkipSpaces();
        SkipWhile([](char c) { return !IsWhiteSpace(c); });
        if (!HaveData())
            return;
        // Unlike ReadWord, this passes the char after the word: skipping 2 words of "a b c" leaves
        // pos on "c".
        if (*pos == '\n')
            ++lines;
        ++pos;
    }
}

bool FileReader::NextNonSpace(char& c)
{
    SkipSpaces();
    if (!HaveData())
        return false;
    c = *pos++;
    return true;
}

void FileReader::SkipSpaces()
{
    SkipWhile(IsWhiteSpace);
}

bool FileReader::ReadChar(char& c)
{
    if (!HaveData())
        return false;
    c = *pos++;
    return true;
}

bool FileReader::ReadChar(unsigned char& c)
{
    char byte;
    if (!ReadChar(byte))
        return false;
    c = static_cast<unsigned char>(byte);
    return true;
}

int FileReader::Take(char* out, int n)
{
    int copied = 0;
    while (copied < n && HaveData()) {
        // One round copies what the block still holds: with 4 bytes left, a request for 10 takes
        // 4, then 6 from the next block. Fewer than n come back only when the data ends.
        int available = static_cast<int>(end - pos);
        int k = n - copied < available ? n - copied : available;
        std::memcpy(out + copied, pos, k);
        pos += k;
        copied += k;
    }
    return copied;
}

bool FileReader::Read(char* out, int n)
{
    if (!HaveData())
        return false;
    int got = n > 0 ? Take(out, n) : 0;
    // out needs room for n + 1 bytes; the terminator goes behind the bytes that came, which may be
    // fewer than n.
    out[got] = '\0';
    return true;
}

bool FileReader::Read(String& out, int n)
{
    if (!HaveData())
        return false;
    if (n < 1) {
        out.Clear();
        return true;
    }
    if (out.capacity <= n)
        out.SetCapacity(n + 1);
    std::vector<char> bytes(n);
    int got = Take(bytes.data(), n);
    out.Assign(bytes.data(), got);
    return true;
}

int FileReader::ReadBytes(void* out, int n)
{
    return n > 0 ? Take(static_cast<char*>(out), n) : 0;
}

int FileReader::ReadBytes(char* out, int n)
{
    return n > 0 ? Take(out, n) : 0;
}

bool FileReader::ReadCStringChecked(String& out, bool needNul)
{
    if (!HaveData())
        return false;
    out.Clear();
    bool found = Gather(out, [](char c) { return c == '\0'; });
    if (found)
        ++pos;
    // A string that ends with the data instead of a NUL is refused under needNul, though out holds
    // its text by then.
    return found || !needNul;
}

bool FileReader::ReadCString(String& out)
{
    return ReadCStringChecked(out, false);
}

unsigned int FileReader::TakeBE(int bytes, bool& ok)
{
    // Room for 4 bytes, so bytes may not exceed 4. The first byte read is the highest: 1 and 2
    // give 1 * 256 + 2 = 258.
    unsigned char raw[4];
    ok = Take(reinterpret_cast<char*>(raw), bytes) == bytes;
    unsigned int v = 0;
    for (int i = 0; ok && i < bytes; ++i)
        v = (v << 8) | raw[i];
    return v;
}

bool FileReader::ReadBE(short& v)
{
    bool ok;
    unsigned int raw = TakeBE(2, ok);
    // The step through unsigned short keeps the 16 bits: 0xFFFE is 65534 and becomes -2.
    if (ok)
        v = static_cast<short>(static_cast<unsigned short>(raw));
    return ok;
}

bool FileReader::ReadBE(unsigned short& v)
{
    bool ok;
    unsigned int raw = TakeBE(2, ok);
    if (ok)
        v = static_cast<unsigned short>(raw);
    return ok;
}

bool FileReader::ReadBE(int& v)
{
    bool ok;
    unsigned int raw = TakeBE(4, ok);
    if (ok)
        v = static_cast<int>(raw);
    return ok;
}

bool FileReader::ReadBE(unsigned int& v)
{
    bool ok;
    unsigned int raw = TakeBE(4, ok);
    if (ok)
        v = raw;
    return ok;
}

template <typename V>
int FileReader::ReadBEArray(V* values, int n)
{
    int count = 0;
    while (count < n && ReadBE(values[count]))
        ++count;
    return count;
}

int FileReader::ReadBE(short* values, int n)
{
    return ReadBEArray(values, n);
}
int FileReader::ReadBE(unsigned short* values, int n)
{
    return ReadBEArray(values, n);
}
int FileReader::ReadBE(unsigned int* values, int n)
{
    return ReadBEArray(values, n);
}
int FileReader::ReadBE(int* values, int n)
{
    return ReadBEArray(values, n);
}

template <typename V>
bool FileReader::ReadNativeValue(V& v)
{
    // Read into a local first, so a value cut off by the end of the data leaves v unchanged. The
    // bytes are taken in the machine's own order and size.
    V value;
    if (Take(reinterpret_cast<char*>(&value), sizeof value) != static_cast<int>(sizeof value))
        return false;
    v = value;
    return true;
}

template <typename V>
int FileReader::ReadNativeArray(V* values, int n)
{
    int count = 0;
    while (count < n && ReadNativeValue(values[count]))
        ++count;
    return count;
}

bool FileReader::ReadNative(int& v)
{
    return ReadNativeValue(v);
}
int FileReader::ReadNative(int* values, int n)
{
    return ReadNativeArray(values, n);
}
bool FileReader::ReadNative(double& v)
{
    return ReadNativeValue(v);
}
int FileReader::ReadNative(double* values, int n)
{
    return ReadNativeArray(values, n);
}

bool FileReader::ReadAt(int offset, char* out, int n)
{
    if (!Seek(offset))
        return false;
    int got = n > 0 ? Take(out, n) : 0;
    out[got] = '\0';
    return true;
}

bool FileReader::ReadAt(int offset, String& out, int n)
{
    out.Clear();
    return Seek(offset) && Read(out, n);
}

bool FileReader::ReadCStringAt(int offset, String& out)
{
    return Seek(offset) && ReadCStringChecked(out, true);
}

bool FileReader::ReadBEAt(int offset, unsigned short& v)
{
    // The read runs only after a successful seek, and v is left alone if either fails.
    return Seek(offset) && ReadBE(v);
}
bool FileReader::ReadBEAt(int offset, short& v)
{
    return Seek(offset) && ReadBE(v);
}
bool FileReader::ReadBEAt(int offset, unsigned int& v)
{
    return Seek(offset) && ReadBE(v);
}
bool FileReader::ReadBEAt(int offset, int& v)
{
    return Seek(offset) && ReadBE(v);
}
bool FileReader::ReadNativeAt(int offset, int& v)
{
    return Seek(offset) && ReadNative(v);
}
bool FileReader::ReadNativeAt(int offset, double& v)
{
    return Seek(offset) && ReadNative(v);
}
bool FileReader::ReadCharAt(int offset, char& c)
{
    // Sequential reading goes on from offset + 1 afterwards; the earlier position is not restored.
    return Seek(offset) && ReadChar(c);
}
bool FileReader::ReadCharAt(int offset, unsigned char& c)
{
    return Seek(offset) && ReadChar(c);
}

}  // namespace Duskmar
