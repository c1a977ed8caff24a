#ifndef DUSKMAR_TESTS_SUPPORT_CAPTURED_OUTPUT_H
#define DUSKMAR_TESTS_SUPPORT_CAPTURED_OUTPUT_H

// What the code under test writes to standard output or standard error
// while the object lives, kept for the test to compare instead of shown.
//
// By default the descriptor itself (1 or 2) is pointed at a hidden
// temporary file, so that everything reaches the text: std::cout and
// std::cerr, C stdio, write(2) of the code's own, and isatty() answers
// false as for a run with its output in a file. The stream-buffer level
// takes only what goes through std::cout or std::cerr, leaving the
// descriptor (and so C stdio and write(2)) as it was; the tests of code
// that writes only to the C++ streams use it.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace Duskmar {
namespace Testing {

class CapturedOutput {
public:
    enum Stream { kStdout = STDOUT_FILENO, kStderr = STDERR_FILENO };
    enum Level { kDescriptor, kStreamBuffer };

    explicit CapturedOutput(Stream stream, Level level = kDescriptor)
        : stream_(stream), level_(level)
    {
        if (level_ == kStreamBuffer)
            saved_ = Cpp().rdbuf(buffered_.rdbuf());
        else
            RedirectDescriptor();
    }
    ~CapturedOutput() { Finish(); }
    CapturedOutput(const CapturedOutput&) = delete;
    CapturedOutput& operator=(const CapturedOutput&) = delete;

    // Everything written so far; the capture goes on.
    std::string Text()
    {
        if (!capturing_)
            return text_;
        return level_ == kStreamBuffer ? buffered_.str() : FileText();
    }

    // Ends the capture (output is shown again from here on) and gives what
    // it took; later calls give the same text.
    std::string Finish()
    {
        if (!capturing_)
            return text_;
        text_ = Text();
        capturing_ = false;
        if (level_ == kStreamBuffer) {
            Cpp().rdbuf(saved_);
        } else {
            FlushAll();
            dup2(original_, stream_);
            close(original_);
            close(file_);
        }
        return text_;
    }

private:
    std::ostream& Cpp() const { return stream_ == kStdout ? std::cout : std::cerr; }

    // Text buffered before the switch belongs to the old target, text
    // buffered after it to the new one.
    static void FlushAll()
    {
        std::cout.flush();
        std::cerr.flush();
        std::fflush(nullptr);
    }

    // The file is unlinked at once and read through its own descriptor,
    // so that nothing is left behind however the test ends.
    void RedirectDescriptor()
    {
        const char* base = std::getenv("TMPDIR");
        std::string name = std::string(base && *base ? base : "/tmp") + "/duskmar-output-XXXXXX";
        file_ = mkstemp(&name[0]);
        if (file_ < 0)
            throw std::runtime_error("cannot make a file to capture output in " + name);
        unlink(name.c_str());
        FlushAll();
        original_ = dup(stream_);
        dup2(file_, stream_);
    }

    std::string FileText() const
    {
        FlushAll();
        std::string text;
        char block[4096];
        off_t at = 0;
        for (ssize_t got; (got = pread(file_, block, sizeof block, at)) > 0; at += got)
            text.append(block, static_cast<std::size_t>(got));
        return text;
    }

    Stream stream_;
    Level level_;
    bool capturing_ = true;
    std::string text_;  // the text taken, once finished
    std::ostringstream buffered_;  // the stream-buffer level's target
    std::streambuf* saved_ = nullptr;
    int file_ = -1;
    int original_ = -1;
};

}  // namespace Testing
}  // namespace Duskmar

#endif  // DUSKMAR_TESTS_SUPPORT_CAPTURED_OUTPUT_H
