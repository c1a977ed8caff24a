/*
 * Watches through a pipe what a LineBuffer passes on to a descriptor, and when. The tests insert
 * into a stream whose buffer has been replaced by a LineBuffer: finished lines must arrive in the
 * pipe at once, while an unfinished one waits until the buffer is destroyed or a signal handler
 * asks for it. A failing write must show in the stream's state.
 */
#include "lib/line_buffer.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <sstream>
#include <string>

namespace Duskmar {
namespace {

// The read end of a pipe that a LineBuffer writes into; reads never wait,
// so that what has not been written yet shows as nothing.
class Pipe {
public:
    Pipe()
    {
        EXPECT_EQ(pipe(ends), 0);
        fcntl(ends[0], F_SETFL, O_NONBLOCK);
    }
    ~Pipe()
    {
        close(ends[0]);
        close(ends[1]);
    }

    int WriteEnd() const { return ends[1]; }

    // Everything written so far.
    std::string Drain()
    {
        std::string text;
        char chunk[65536];
        ssize_t n;
        // An empty pipe makes read return -1 instead of waiting, which ends the loop.
        while ((n = read(ends[0], chunk, sizeof chunk)) > 0)
            text.append(chunk, static_cast<size_t>(n));
        return text;
    }

private:
    int ends[2] = {-1, -1};
};

// A stream that flushes after every insertion, as std::cerr does.
struct ErrorLikeStream {
    explicit ErrorLikeStream(int fd) : buffer(new LineBuffer(fd))
    {
        stream.setf(std::ios_base::unitbuf);
        buffer->Attach(stream);
    }
    // Declared before buffer and so destroyed after it, because the LineBuffer hands the stream
    // its own buffer back when it goes.
    std::ostringstream stream;
    std::unique_ptr<LineBuffer> buffer;
};

TEST(LineBufferTest, ALineOfManyInsertionsLeavesAtItsNewline)
{
    Pipe pipe;
    ErrorLikeStream error(pipe.WriteEnd());
    error.stream << "Processing sites " << 10 << " - " << 200;
    EXPECT_EQ(pipe.Drain(), "");
    error.stream << '\n' << "Releasing sequence ";
    EXPECT_EQ(pipe.Drain(), "Processing sites 10 - 200\n");
    error.stream << "s000f" << std::endl;
    EXPECT_EQ(pipe.Drain(), "Releasing sequence s000f\n");
    error.stream << "\n\nTwo lines\nand a half";
    EXPECT_EQ(pipe.Drain(), "\n\nTwo lines\n");
}

TEST(LineBufferTest, TheUnfinishedLineLeavesWhenTheBufferGoesAndTheStreamGetsItsOwnBack)
{
    Pipe pipe;
    ErrorLikeStream error(pipe.WriteEnd());
    error.stream << "ERROR: invalid PHD file p";
    EXPECT_EQ(pipe.Drain(), "");
    error.buffer.reset();
    EXPECT_EQ(pipe.Drain(), "ERROR: invalid PHD file p");
    error.stream << "after";
    EXPECT_EQ(error.stream.str(), "after");
}

TEST(LineBufferTest, ALineLongerThanTheBufferKeepsEveryByteInOrder)
{
    Pipe pipe;
    ErrorLikeStream error(pipe.WriteEnd());
    std::string line;
    // The repeating alphabet makes lost or swapped bytes visible. The 20,002 bytes must fit in the
    // pipe, as nothing reads until they are all written.
    for (int i = 0; i < 10000; ++i)
        line += static_cast<char>('a' + i % 26);
    error.stream << line << "|" << line << '\n';
    EXPECT_EQ(pipe.Drain(), line + "|" + line + "\n");
}

TEST(LineBufferTest, ASignalHandlerWritesTheUnfinishedLineBeforeItsOwnText)
{
    Pipe pipe;
    ErrorLikeStream error(pipe.WriteEnd());
    error.stream << "half a line";
    LineBuffer::WritePendingForSignal();
    ASSERT_EQ(write(pipe.WriteEnd(), "\nCaught signal 2\n", 17), 17);
    // The buffer must have forgotten the text already written, or it would appear twice.
    error.buffer.reset();
    EXPECT_EQ(pipe.Drain(), "half a line\nCaught signal 2\n");
}

TEST(LineBufferTest, AFailedWriteFailsTheStream)
{
    Pipe pipe;
    // A duplicate gives a number that can be closed without touching the pipe's own ends.
    const int closed = dup(pipe.WriteEnd());
    close(closed);
    ErrorLikeStream error(closed);
    error.stream << "lost\n";
    EXPECT_TRUE(error.stream.bad());
}

}  // namespace
}  // namespace Duskmar
