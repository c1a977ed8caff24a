#include "lib/line_buffer.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace Duskmar {

LineBuffer* LineBuffer::attached = nullptr;

LineBuffer::LineBuffer(int fd) : fd(fd)
{
    setp(text, text + kCapacity);
}

// A handler that ends the program in the middle of a write leaves that
// line as far as it got.
LineBuffer::~LineBuffer()
{
    if (!writing)
        WriteOut(pbase(), pptr());
    setp(text, text + kCapacity);
    if (attached == this)
        attached = nullptr;
    if (stream)
        stream->rdbuf(previous);
}

void LineBuffer::Attach(std::ostream& target)
{
    if (stream)
        return;
    stream = &target;
    previous = target.rdbuf(this);
    attached = this;
}

void LineBuffer::WritePendingForSignal()
{
    LineBuffer* buffer = attached;
    if (!buffer || buffer->writing)
        return;
    const char* from = buffer->pbase();
    const char* to = buffer->pptr();
    buffer->setp(buffer->text, buffer->text + kCapacity);
    buffer->WriteOut(from, to);
}

// A full buffer holds a line longer than itself: it goes out in pieces.
int LineBuffer::overflow(int c)
{
    if (!WriteOut(pbase(), pptr()))
        return traits_type::eof();
    setp(text, text + kCapacity);
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
}

// Every finished line goes out; the unfinished one waits for its newline.
int LineBuffer::sync()
{
    char* end = pptr();
    char* lineEnd = end;
    while (lineEnd > pbase() && lineEnd[-1] != '\n')
        --lineEnd;
    if (lineEnd == pbase())
        return 0;
    const bool written = WriteOut(pbase(), lineEnd);
    KeepFrom(lineEnd);
    return written ? 0 : -1;
}

bool LineBuffer::WriteOut(const char* from, const char* to)
{
    writing = 1;
    bool ok = true;
    while (from < to) {
        const ssize_t n = ::write(fd, from, static_cast<std::size_t>(to - from));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        from += n;
    }
    writing = 0;
    return ok;
}

void LineBuffer::KeepFrom(char* from)
{
    const std::size_t kept = static_cast<std::size_t>(pptr() - from);
    std::memmove(text, from, kept);
    setp(text, text + kCapacity);
    pbump(static_cast<int>(kept));
}

}  // namespace Duskmar
