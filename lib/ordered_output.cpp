/*
 * Collects the error text, output text and due actions of one unit of work in a single list, so
 * that they can be replayed in the order they came. Text reaches the list from the two streams
 * through ChannelBuffer and Write, actions through WhenDue. GoLive, Drop and PassOn each take the
 * whole list and leave the unit live or dropped. One mutex guards the state and the list, as the
 * worker and the writing thread both use them.
 */
#include "lib/ordered_output.h"

#include <iostream>
#include <utility>

#include "lib/output_route.h"
#include "lib/run_shutdown.h"

namespace Duskmar {

OrderedOutput::OrderedOutput()
    : errBuffer(*this, kErr), outBuffer(*this, kOut), errStream(&errBuffer), outStream(&outBuffer)
{
    // copyfmt copies the tie along with the flags, so the tie has to be cleared after it; the
    // other order would tie the stream again.
    errStream.copyfmt(OutputRoute::Err());
    errStream.tie(nullptr);
    outStream.copyfmt(OutputRoute::Out());
    outStream.tie(nullptr);
}

OrderedOutput::~OrderedOutput() = default;

void OrderedOutput::WhenDue(std::function<void()> action)
{
    std::unique_lock<std::mutex> lock(mutex);
    if (state == State::kDropped)
        return;
    if (state == State::kHeld) {
        Piece piece;
        piece.action = std::move(action);
        held.push_back(std::move(piece));
        return;
    }
    // Live: what the action writes goes to the real streams on this
    // thread, and no other thread writes them while the unit is live.
    lock.unlock();
    action();
}

void OrderedOutput::GoLive()
{
    // Held through the whole replay: a worker that writes meanwhile waits in Write, and its text
    // then comes after the held pieces.
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<Piece> pieces;
    pieces.swap(held);
    // A throwing action leaves the unit dropped: its failure is the last
    // thing a serial run would have written of it.
    state = State::kDropped;
    for (Piece& piece : pieces) {
        if (piece.action)
            piece.action();
        else
            Pass(piece.channel, piece.text);
    }
    state = State::kLive;
}

void OrderedOutput::Drop()
{
    std::vector<Piece> pieces;
    {
        std::lock_guard<std::mutex> lock(mutex);
        state = State::kDropped;
        pieces.swap(held);
    }
    // The actions are destroyed outside the lock: a dropped rewrite removes
    // its temporary file then.
}

void OrderedOutput::PassOn()
{
    std::vector<Piece> pieces;
    {
        std::lock_guard<std::mutex> lock(mutex);
        state = State::kDropped;
        pieces.swap(held);
    }
    for (Piece& piece : pieces) {
        if (piece.action)
            OutputRoute::WhenDue(std::move(piece.action));
        else
            Route(piece.channel)
                .write(piece.text.data(), static_cast<std::streamsize>(piece.text.size()));
    }
}

void OrderedOutput::Write(Channel channel, const char* text, std::streamsize n)
{
    std::lock_guard<std::mutex> lock(mutex);
    switch (state) {
    case State::kDropped: return;
    case State::kLive: {
        // Taken before the real stream is touched, so that a signal's handler either waits for
        // this write or keeps it from starting.
        const RunShutdown::Step step;
        Target(channel).write(text, n);
        return;
    }
    case State::kHeld: break;
    }
    // Runs of one channel share a piece: error "a", error "b", output "c" become two pieces, "ab"
    // and "c". An action ends a run.
    if (held.empty() || held.back().action || held.back().channel != channel) {
        held.emplace_back();
        held.back().channel = channel;
    }
    held.back().text.append(text, static_cast<size_t>(n));
}

void OrderedOutput::Flush(Channel channel)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (state == State::kLive) {
        const RunShutdown::Step step;
        Target(channel).flush();
    }
}

std::ostream& OrderedOutput::Target(Channel channel)
{
    return channel == kErr ? std::cerr : std::cout;
}

std::ostream& OrderedOutput::Route(Channel channel)
{
    return channel == kErr ? OutputRoute::Err() : OutputRoute::Out();
}

void OrderedOutput::Pass(Channel channel, const std::string& text)
{
    Target(channel).write(text.data(), static_cast<std::streamsize>(text.size()));
}

int OrderedOutput::ChannelBuffer::overflow(int c)
{
    // The buffer has no put area, so a char put singly arrives here at once.
    if (c == traits_type::eof())
        return traits_type::not_eof(c);
    const char one = traits_type::to_char_type(c);
    owner.Write(channel, &one, 1);
    return c;
}

std::streamsize OrderedOutput::ChannelBuffer::xsputn(const char* text, std::streamsize n)
{
    owner.Write(channel, text, n);
    return n;
}

int OrderedOutput::ChannelBuffer::sync()
{
    owner.Flush(channel);
    return 0;
}

}  // namespace Duskmar
