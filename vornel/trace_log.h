#ifndef DUSKMAR_VORNEL_TRACE_LOG_H
#define DUSKMAR_VORNEL_TRACE_LOG_H

#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

namespace Vornel {

// What the conversion of one trace has to say on standard error and
// standard output, held back until the trace's turn comes. The writes and
// flushes of both streams are kept as one sequence and later done on
// std::cerr and std::cout in that same sequence, so that the bytes a
// reader of either stream, or of both joined, sees are those of writing
// to them directly.
class TraceLog {
public:
    TraceLog();
    TraceLog(const TraceLog&) = delete;
    TraceLog& operator=(const TraceLog&) = delete;

    // Stand-ins for std::cerr and std::cout.
    std::ostream& Errors() { return errors; }
    std::ostream& Output() { return output; }

    // Does the kept writes and flushes on the real streams, then forgets them.
    void Replay();
    void Clear();

private:
    enum class Target { Errors, Output };

    // One run of bytes for one stream, and whether the stream was flushed
    // after it.
    struct Part {
        Target target;
        std::string text;
        bool flushed;
    };

    class Capture : public std::streambuf {
    public:
        Capture(TraceLog& log, Target target);

    protected:
        int_type overflow(int_type c) override;
        std::streamsize xsputn(const char* data, std::streamsize n) override;
        int sync() override;

    private:
        TraceLog& log;
        Target target;
    };

    void Append(Target target, const char* data, std::size_t n);
    void Flush(Target target);

    std::vector<Part> parts;
    Capture errorCapture;
    Capture outputCapture;
    std::ostream errors;
    std::ostream output;
};

}  // namespace Vornel

#endif  // DUSKMAR_VORNEL_TRACE_LOG_H
