#ifndef DUSKMAR_LIB_LINE_BUFFER_H
#define DUSKMAR_LIB_LINE_BUFFER_H

#include <csignal>
#include <cstddef>
#include <ostream>
#include <streambuf>

namespace Duskmar {

// A stream buffer that hands its text to a file descriptor in whole lines:
// a line made of many insertions goes out in one write when the stream
// flushes after its newline (std::cerr flushes after every insertion), and
// an unfinished line stays until its newline comes, the buffer fills or
// the buffer is destroyed. The bytes and their order are those of an
// unbuffered stream; only the number of writes changes.
class LineBuffer : public std::streambuf {
public:
    explicit LineBuffer(int fd);
    ~LineBuffer() override;
    LineBuffer(const LineBuffer&) = delete;
    LineBuffer& operator=(const LineBuffer&) = delete;

    // Makes stream write through this buffer until the buffer is
    // destroyed, which gives the stream its own buffer back. A buffer
    // serves one stream; later calls change nothing.
    void Attach(std::ostream& stream);

    // For a signal handler that writes to the same descriptor itself: the
    // unfinished line of the attached buffer goes out first, so that the
    // handler's text comes after it as it would without buffering. Safe in
    // a handler: no allocation, no lock; it leaves alone a line that is
    // being written at that moment.
    static void WritePendingForSignal();

protected:
    int overflow(int c) override;
    int sync() override;

private:
    static const std::size_t kCapacity = 4096;

    // Writes [from, to) to the descriptor; false when a write fails.
    bool WriteOut(const char* from, const char* to);
    // Keeps [from, pptr()) as the new start of the buffer.
    void KeepFrom(char* from);

    int fd;
    char text[kCapacity];
    std::ostream* stream = nullptr;
    std::streambuf* previous = nullptr;
    volatile std::sig_atomic_t writing = 0;

    static LineBuffer* attached;
};

}  // namespace Duskmar

#endif  // DUSKMAR_LIB_LINE_BUFFER_H
