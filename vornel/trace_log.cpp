#include "vornel/trace_log.h"

#include <iostream>

namespace Vornel {

TraceLog::Capture::Capture(TraceLog& log, Target target) : log(log), target(target) { }

// No put area is ever set, so single characters arrive here at once and none waits in a buffer.
TraceLog::Capture::int_type TraceLog::Capture::overflow(int_type c)
{
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    log.Append(target, &byte, 1);
    return c;
}

std::streamsize TraceLog::Capture::xsputn(const char* data, std::streamsize n)
{
    log.Append(target, data, static_cast<std::size_t>(n));
    return n;
}

int TraceLog::Capture::sync()
{
    log.Flush(target);
    return 0;
}

TraceLog::TraceLog()
    : errorCapture(*this, Target::Errors),
      outputCapture(*this, Target::Output),
      errors(&errorCapture),
      output(&outputCapture)
{
}

// Consecutive writes to one stream between flushes become one part: the
// real stream gets the same bytes and the same flushes, in fewer calls.
void TraceLog::Append(Target target, const char* data, std::size_t n)
{
    if (parts.empty() || parts.back().target != target || parts.back().flushed)
        parts.push_back(Part{target, std::string(), false});
    parts.back().text.append(data, n);
}

void TraceLog::Flush(Target target)
{
    // A flush with no open part of its own stream gets an empty one: two flushes in a row replay
    // as two.
    if (parts.empty() || parts.back().target != target || parts.back().flushed)
        parts.push_back(Part{target, std::string(), false});
    parts.back().flushed = true;
}

void TraceLog::Replay()
{
    for (const Part& part : parts) {
        std::ostream& stream = part.target == Target::Errors ? std::cerr : std::cout;
        stream.write(part.text.data(), static_cast<std::streamsize>(part.text.size()));
        if (part.flushed)
            stream.flush();
    }
    Clear();
}

void TraceLog::Clear()
{
    parts.clear();
    // This clear resets the stream's error state, not its text; a stream left failed would drop
    // the next trace's messages.
    errors.clear();
    output.clear();
}

}  // namespace Vornel
