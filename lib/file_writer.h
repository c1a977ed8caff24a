#ifndef DUSKMAR_LIB_FILE_WRITER_H
#define DUSKMAR_LIB_FILE_WRITER_H

#include <fstream>

#include "lib/text_string.h"

namespace Duskmar {

// Buffered output file. Bytes gather in an own buffer and reach the stream a
// full buffer at a time; what is still pending reaches the file only through
// Close, never through destruction or a new Open. No operation throws: open
// and close failures show in the stream's state, writes to a stream that is
// not open are lost. With a buffer size of 0 every write goes straight to
// the stream.
class FileWriter {
public:
    FileWriter();
    explicit FileWriter(int size);
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    // Drops the pending bytes and takes a new buffer of n bytes.
    void SetBufferSize(int n);
    void Fill(char c, int n);
    // Trims the white space at the end of the pending bytes, keeping one
    // line end.
    void FinishLine();

    virtual ~FileWriter();

    virtual bool Open(const String& name);
    virtual bool Open(const char* name);
    virtual bool OpenAppend(const String& name);
    virtual bool OpenAppend(const char* name);
    virtual void Close();
    virtual bool Exists(const String& path);
    virtual bool Exists(const char* path);

    virtual void Write(const String& s);
    virtual void Write(const char* s);
    virtual void Write(char c);
    virtual void Write(int v);
    virtual void Write(double v);

    virtual void WriteLine();
    virtual void WriteLine(const String& s);
    virtual void WriteLine(const char* s);
    virtual void WriteLine(char c);
    virtual void WriteLine(int v);
    virtual void WriteLine(double v);

    virtual void WriteWord(const String& s);
    virtual void WriteWord(const char* s);
    virtual void WriteWord(char c);
    virtual void WriteWord(int v);
    virtual void WriteWord(double v);

    virtual void WriteWith(const String& s, char sep);
    virtual void WriteWith(const char* s, char sep);
    virtual void WriteWith(char c, char sep);
    virtual void WriteWith(int v, char sep);
    virtual void WriteWith(double v, char sep);

    virtual void WriteByte(char c);
    virtual void WriteBytes(const char* data, int n);
    virtual void WriteByte(unsigned char c);
    virtual void WriteBytes(const unsigned char* data, int n);

    // Big-endian: most significant byte first.
    virtual void WriteBE(short v);
    virtual void WriteBE(const short* values, int n);
    virtual void WriteBE(unsigned short v);
    virtual void WriteBE(const unsigned short* values, int n);
    virtual void WriteBE(int v);
    virtual void WriteBE(const int* values, int n);
    virtual void WriteBE(unsigned int v);
    virtual void WriteBE(const unsigned int* values, int n);

    // The value's bytes as the machine holds them.
    virtual void WriteNative(int v);
    virtual void WriteNative(const int* values, int n);
    virtual void WriteNative(double v);
    virtual void WriteNative(const double* values, int n);

    // The text and its terminating NUL.
    virtual void WriteCString(const String& s);
    virtual void WriteCString(const char* s);

    // Exactly width bytes: s cut or blank-filled on the right.
    virtual void WriteField(const String& s, int width);
    virtual void WriteField(const char* s, int width);

    // At least width bytes: blanks before the text when right, after it
    // otherwise.
    virtual void WriteJustified(const String& s, int width, bool right);
    virtual void WriteJustified(const char* s, int width, bool right);
    virtual void WriteJustified(char c, int width, bool right);
    virtual void WriteJustified(int v, int width, bool right);
    virtual void WriteJustified(double v, int width, bool right);

    virtual FileWriter& operator<<(const String& s);
    virtual FileWriter& operator<<(const char* s);
    virtual FileWriter& operator<<(char c);
    virtual FileWriter& operator<<(int v);
    virtual FileWriter& operator<<(double v);

    std::ofstream stream;
    char* buf;
    char* pos;
    char* end;
    int bufsize;

private:
    bool OpenWith(const char* name, std::ios::openmode mode);
    void Put(const char* bytes, int n);
    void PutRepeated(char c, int n);
    void PutInt(int v);
    void PutDouble(double v);
    void PutJustified(const char* s, int length, int width, bool right);
    void PutBE(unsigned int v, int bytes);
};

}  // namespace Duskmar

#endif  // DUSKMAR_LIB_FILE_WRITER_H
