#ifndef DUSKMAR_LIB_FILE_READER_H
#define DUSKMAR_LIB_FILE_READER_H

#include <cstring>
#include <fstream>

#include "lib/text_string.h"

namespace Duskmar {

// Buffered input file read in blocks of bufsize bytes. Sequential reads load
// the next block by themselves; positioned reads load the block that holds
// their offset. No operation throws: every read tells by its result whether
// there was data. `lines` counts the line ends passed by the text reads
// since Open.
class FileReader {
public:
    FileReader();
    explicit FileReader(int size);
    ~FileReader();
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    void SetBufferSize(int n);
    // Fails on a reader whose stream is still open.
    bool Open(const String& name);
    bool Open(const char* name);
    int Tell() const;
    bool Seek(int offset);
    bool Exists(const String& path) const;
    bool Exists(const char* path) const;

    // One line of text where it lies in the buffer, without its "\n" and
    // cut at its first NUL, as the copy that ReadLine makes is. Valid until
    // the next read.
    struct LineView {
        const char* begin;
        const char* end;
        int Length() const { return static_cast<int>(end - begin); }
        template <int N>
        bool StartsWith(const char (&prefix)[N]) const
        {
            return end - begin >= N - 1 && std::memcmp(begin, prefix, N - 1) == 0;
        }
    };

    // Text reads
    bool ReadLine(String& line);
    // The next line as ReadLine gives it, counted in `lines` alike, but in
    // place; only a line that crosses the end of the loaded block is
    // gathered into spill, and then viewed there.
    bool ReadLineInPlace(LineView& line, String& spill);
    FileReader& operator>>(String& line);
    bool ReadNonBlankLine(String& line);
    void SkipLines(int n);
    void SkipPast(char c, int n);
    bool ReadUntil(String& out, char c);
    bool ReadWord(String& out);
    void SkipWords(int n);
    bool NextNonSpace(char& c);
    void SkipSpaces();
    bool ReadChar(char& c);
    bool ReadChar(unsigned char& c);

    // Byte and number reads
    bool Read(char* out, int n);
    bool Read(String& out, int n);
    int ReadBytes(void* out, int n);
    int ReadBytes(char* out, int n);
    bool ReadCString(String& out);
    bool ReadBE(short& v);
    bool ReadBE(unsigned short& v);
    int ReadBE(short* values, int n);
    int ReadBE(unsigned short* values, int n);
    bool ReadBE(int& v);
    bool ReadBE(unsigned int& v);
    int ReadBE(unsigned int* values, int n);
    int ReadBE(int* values, int n);
    bool ReadNative(int& v);
    int ReadNative(int* values, int n);
    bool ReadNative(double& v);
    int ReadNative(double* values, int n);

    // Positioned reads: each positions the reader at offset first, then
    // reads as its sequential form.
    bool ReadAt(int offset, char* out, int n);
    bool ReadAt(int offset, String& out, int n);
    bool ReadCStringAt(int offset, String& out);
    bool ReadBEAt(int offset, unsigned short& v);
    bool ReadBEAt(int offset, short& v);
    bool ReadBEAt(int offset, unsigned int& v);
    bool ReadBEAt(int offset, int& v);
    bool ReadNativeAt(int offset, int& v);
    bool ReadNativeAt(int offset, double& v);
    bool ReadCharAt(int offset, char& c);
    bool ReadCharAt(int offset, unsigned char& c);

    std::ifstream stream;
    char* buf;
    char* pos;
    char* end;
    int bufsize;
    int block;
    int lastRead;
    int lines;
    bool eof;

private:
    void Allocate(int n);
    void Deliver(int count);
    void LoadNext();
    bool HaveData();
    int Take(char* out, int n);
    unsigned int TakeBE(int bytes, bool& ok);
    template <typename V>
    int ReadBEArray(V* values, int n);
    template <typename V>
    bool ReadNativeValue(V& v);
    template <typename V>
    int ReadNativeArray(V* values, int n);
    void AppendSpan(String& out, char* from, char* to);
    template <typename Stop>
    bool Gather(String& out, Stop stop);
    template <typename Skip>
    void SkipWhile(Skip skip);
    bool ReadCStringChecked(String& out, bool needNul);
    const char* CutAtNul(const char* from, const char* to);

    // Whether the stream holds a file that Open accepted: after a failed
    // Open no read may report data, positioned ones included.
    bool ready;
    // Whether the buffer holds the block `block`.
    bool loaded;
    // The buffer holds no NUL from nulSearchedFrom to nextNul (a NUL or
    // the end of the data), when nulKnown: lines are cut with one search
    // per NUL instead of one per line.
    bool nulKnown;
    const char* nulSearchedFrom;
    const char* nextNul;
};

// True when the file system has an entry at path.
bool FileExists(const String& path);
bool FileExists(const char* path);

}  // namespace Duskmar

#endif  // DUSKMAR_LIB_FILE_READER_H
