#ifndef DUSKMAR_ANALYSIS_PROJECT_STREAMS_CLOSER_H
#define DUSKMAR_ANALYSIS_PROJECT_STREAMS_CLOSER_H

#include "analysis/project/run_context.h"

namespace Duskmar {

// Closes the run context's shared reader and writer when a rewrite is
// left, also by an exception or the int of a failure, so that the next
// file finds them idle; the temporary file itself is removed by its
// FileRewrite.
class StreamsCloser {
public:
    explicit StreamsCloser(RunContext& context) : context(context) { }
    ~StreamsCloser()
    {
        context.reader.stream.close();
        if (context.writer.stream.is_open())
            context.writer.stream.close();
    }
    StreamsCloser(const StreamsCloser&) = delete;
    StreamsCloser& operator=(const StreamsCloser&) = delete;

private:
    RunContext& context;
};

}  // namespace Duskmar

#endif  // DUSKMAR_ANALYSIS_PROJECT_STREAMS_CLOSER_H
