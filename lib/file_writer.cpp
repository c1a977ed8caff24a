#include "lib/file_writer.h"

#include <sys/stat.h>

#include <cstring>
#include <memory>

#include "lib/char_class.h"

namespace Duskmar {

namespace {

const int kDefaultBufferSize = 1024;

// Array from IntToText or DoubleToText, released when it goes out of scope.
using Text = std::unique_ptr<char[]>;

// Gives 0 for null, so a null text is written as an empty one.
int TextLength(const char* s)
{
    return s ? static_cast<int>(std::strlen(s)) : 0;
}

}  // namespace

FileWriter::FileWriter() : FileWriter(kDefaultBufferSize) { }

FileWriter::FileWriter(int size) : buf(nullptr), pos(nullptr), end(nullptr), bufsize(0)
{
    SetBufferSize(size);
}

FileWriter::~FileWriter()
{
    // The pending bytes are dropped on purpose: only Close delivers them.
    delete[] buf;
}

// Bytes pending in the old buffer go with it, so the size belongs before the first write.
void FileWriter::SetBufferSize(int n)
{
    delete[] buf;
    buf = nullptr;
    bufsize = n > 0 ? n : 0;
    if (bufsize > 0)
        buf = new char[bufsize];
    pos = buf;
    end = buf + bufsize;
}

// Flushes as soon as the buffer is full, so there is room for at least one byte on entry. With
// bufsize 4, "abcdef" writes "abcd" to the stream and leaves "ef" pending.
void FileWriter::Put(const char* bytes, int n)
{
    if (n <= 0)
        return;
    if (bufsize == 0) {
        stream.write(bytes, n);
        return;
    }
    while (n > 0) {
        int room = static_cast<int>(end - pos);
        int k = n < room ? n : room;
        std::memcpy(pos, bytes, k);
        pos += k;
        bytes += k;
        n -= k;
        if (pos == end) {
            stream.write(buf, bufsize);
            pos = buf;
        }
    }
}

// Works in runs of up to 64 chars: n = 150 puts 64, 64 and 22.
void FileWriter::PutRepeated(char c, int n)
{
    char run[64];
    std::memset(run, c, sizeof run);
    while (n > 0) {
        int k = n < static_cast<int>(sizeof run) ? n : static_cast<int>(sizeof run);
        Put(run, k);
        n -= k;
    }
}

void FileWriter::PutInt(int v)
{
    Text text(IntToText(v));
    Put(text.get(), TextLength(text.get()));
}

void FileWriter::PutDouble(double v)
{
    Text text(DoubleToText(v));
    Put(text.get(), TextLength(text.get()));
}

// Text longer than width is written whole with no blanks; nothing is cut, unlike in WriteField.
void FileWriter::PutJustified(const char* s, int length, int width, bool right)
{
    int blanks = width > length ? width - length : 0;
    if (right)
        PutRepeated(' ', blanks);
    Put(s, length);
    if (!right)
        PutRepeated(' ', blanks);
}

// Fills out from the back, lowest byte last: 0x1234 in 2 bytes becomes 0x12 0x34. bytes may be at
// most 4, the size of out.
void FileWriter::PutBE(unsigned int v, int bytes)
{
    char out[4];
    for (int i = bytes - 1; i >= 0; --i) {
        out[i] = static_cast<char>(v & 0xFF);
        v >>= 8;
    }
    Put(out, bytes);
}

void FileWriter::Fill(char c, int n)
{
    PutRepeated(c, n);
}

void FileWriter::FinishLine()
{
    if (pos == buf)
        return;
    char* pending = pos;
    while (pos > buf && IsWhiteSpace(pos[-1]))
        --pos;
    if (pos < pending && *pos == '\n') {
        ++pos;
        return;
    }
    // The first line end among the trimmed white space, if there is one.
    char* newline = static_cast<char*>(std::memchr(pos, '\n', pending - pos));
    if (newline)
        pos = newline + 1;
}

bool FileWriter::OpenWith(const char* name, std::ios::openmode mode)
{
    // Bytes never delivered by Close must not end up in the next file.
    pos = buf;
    if (stream.is_open())
        stream.close();
    stream.clear();
    if (name)
        stream.open(name, mode);
    // After clear, a null name would leave the stream looking good; the fail bit makes the result
    // false.
    if (!stream.is_open())
        stream.setstate(std::ios::failbit);
    return !stream.fail() && !stream.bad();
}

bool FileWriter::Open(const String& name)
{
    return OpenWith(name.data, std::ios::out | std::ios::trunc | std::ios::binary);
}

bool FileWriter::Open(const char* name)
{
    return OpenWith(name, std::ios::out | std::ios::trunc | std::ios::binary);
}

bool FileWriter::OpenAppend(const String& name)
{
    return OpenWith(name.data, std::ios::out | std::ios::app | std::ios::binary);
}

bool FileWriter::OpenAppend(const char* name)
{
    return OpenWith(name, std::ios::out | std::ios::app | std::ios::binary);
}

// The buffer must be written before the stream closes, and resetting pos keeps the same bytes from
// being written again.
void FileWriter::Close()
{
    if (pos > buf)
        stream.write(buf, static_cast<std::streamsize>(pos - buf));
    pos = buf;
    stream.close();
}

bool FileWriter::Exists(const String& path)
{
    return Exists(path.data);
}

bool FileWriter::Exists(const char* path)
{
    struct stat status;
    return path && stat(path, &status) == 0;
}

// Uses the stored length, so a zero byte inside s does not end the output.
void FileWriter::Write(const String& s)
{
    Put(s.data, s.length);
}
void FileWriter::Write(const char* s)
{
    Put(s, TextLength(s));
}
void FileWriter::Write(char c)
{
    Put(&c, 1);
}
void FileWriter::Write(int v)
{
    PutInt(v);
}
void FileWriter::Write(double v)
{
    PutDouble(v);
}

// Files are opened in binary mode, so the line end is the single byte '\n' on every platform.
void FileWriter::WriteLine()
{
    Write('\n');
}
void FileWriter::WriteLine(const String& s)
{
    Write(s);
    Write('\n');
}
void FileWriter::WriteLine(const char* s)
{
    Write(s);
    Write('\n');
}
void FileWriter::WriteLine(char c)
{
    Write(c);
    Write('\n');
}
void FileWriter::WriteLine(int v)
{
    Write(v);
    Write('\n');
}
void FileWriter::WriteLine(double v)
{
    Write(v);
    Write('\n');
}

// The blank follows the last word of a line too; FinishLine can remove it while it is still
// buffered.
void FileWriter::WriteWord(const String& s)
{
    Write(s);
    Write(' ');
}
void FileWriter::WriteWord(const char* s)
{
    Write(s);
    Write(' ');
}
void FileWriter::WriteWord(char c)
{
    Write(c);
    Write(' ');
}
void FileWriter::WriteWord(int v)
{
    Write(v);
    Write(' ');
}
void FileWriter::WriteWord(double v)
{
    Write(v);
    Write(' ');
}

void FileWriter::WriteWith(const String& s, char sep)
{
    Write(s);
    Write(sep);
}
void FileWriter::WriteWith(const char* s, char sep)
{
    Write(s);
    Write(sep);
}
void FileWriter::WriteWith(char c, char sep)
{
    Write(c);
    Write(sep);
}
void FileWriter::WriteWith(int v, char sep)
{
    Write(v);
    Write(sep);
}
void FileWriter::WriteWith(double v, char sep)
{
    Write(v);
    Write(sep);
}

void FileWriter::WriteByte(char c)
{
    Put(&c, 1);
}
void FileWriter::WriteBytes(const char* data, int n)
{
    Put(data, n);
}

void FileWriter::WriteByte(unsigned char c)
{
    char byte = static_cast<char>(c);
    Put(&byte, 1);
}

void FileWriter::WriteBytes(const unsigned char* data, int n)
{
    Put(reinterpret_cast<const char*>(data), n);
}

// Negative values keep their 16-bit pattern: -2 is written as 0xFF 0xFE.
void FileWriter::WriteBE(short v)
{
    PutBE(static_cast<unsigned short>(v), 2);
}

void FileWriter::WriteBE(const short* values, int n)
{
    for (int i = 0; i < n; ++i)
        WriteBE(values[i]);
}

void FileWriter::WriteBE(unsigned short v)
{
    PutBE(v, 2);
}

void FileWriter::WriteBE(const unsigned short* values, int n)
{
    for (int i = 0; i < n; ++i)
        WriteBE(values[i]);
}

void FileWriter::WriteBE(int v)
{
    PutBE(static_cast<unsigned int>(v), 4);
}

void FileWriter::WriteBE(const int* values, int n)
{
    for (int i = 0; i < n; ++i)
        WriteBE(values[i]);
}

void FileWriter::WriteBE(unsigned int v)
{
    PutBE(v, 4);
}

void FileWriter::WriteBE(const unsigned int* values, int n)
{
    for (int i = 0; i < n; ++i)
        WriteBE(values[i]);
}

// Copies the value's bytes as they lie in memory, so a reader needs the same byte order and int
// size.
void FileWriter::WriteNative(int v)
{
    Put(reinterpret_cast<const char*>(&v), sizeof v);
}

void FileWriter::WriteNative(const int* values, int n)
{
    if (n > 0)
        Put(reinterpret_cast<const char*>(values), n * static_cast<int>(sizeof *values));
}

void FileWriter::WriteNative(double v)
{
    Put(reinterpret_cast<const char*>(&v), sizeof v);
}

void FileWriter::WriteNative(const double* values, int n)
{
    for (int i = 0; i < n; ++i)
        WriteNative(values[i]);
}

// The terminator is what FileReader::ReadCString stops at, so a zero byte inside s would end the
// text early when read back.
void FileWriter::WriteCString(const String& s)
{
    Put(s.data, s.length);
    Write('\0');
}

void FileWriter::WriteCString(const char* s)
{
    Put(s, TextLength(s));
    Write('\0');
}

void FileWriter::WriteField(const String& s, int width)
{
    WriteField(s.data, width);
}

// Fills exactly width chars: with width 5, "abcdefg" gives "abcde" and "ab" gives "ab" plus 3
// blanks. A width of zero or less writes nothing.
void FileWriter::WriteField(const char* s, int width)
{
    int length = TextLength(s);
    int shown = length < width ? length : width;
    Put(s, shown);
    PutRepeated(' ', width - shown);
}

void FileWriter::WriteJustified(const String& s, int width, bool right)
{
    PutJustified(s.data, s.length, width, right);
}

void FileWriter::WriteJustified(const char* s, int width, bool right)
{
    PutJustified(s, TextLength(s), width, right);
}

void FileWriter::WriteJustified(char c, int width, bool right)
{
    PutJustified(&c, 1, width, right);
}

// The text is converted first because its length decides the number of blanks.
void FileWriter::WriteJustified(int v, int width, bool right)
{
    Text text(IntToText(v));
    PutJustified(text.get(), TextLength(text.get()), width, right);
}

void FileWriter::WriteJustified(double v, int width, bool right)
{
    Text text(DoubleToText(v));
    PutJustified(text.get(), TextLength(text.get()), width, right);
}

// Returns the writer for chaining and adds no separator: << 1 << 2 writes "12".
FileWriter& FileWriter::operator<<(const String& s)
{
    Write(s);
    return *this;
}
FileWriter& FileWriter::operator<<(const char* s)
{
    Write(s);
    return *this;
}
FileWriter& FileWriter::operator<<(char c)
{
    Write(c);
    return *this;
}
FileWriter& FileWriter::operator<<(int v)
{
    Write(v);
    return *this;
}
FileWriter& FileWriter::operator<<(double v)
{
    Write(v);
    return *this;
}

}  // namespace Duskmar
