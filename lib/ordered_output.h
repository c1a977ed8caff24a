#ifndef DUSKMAR_LIB_ORDERED_OUTPUT_H
#define DUSKMAR_LIB_ORDERED_OUTPUT_H

#include <functional>
#include <mutex>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

namespace Duskmar {

// The standard error, standard output and due actions (OutputRoute::WhenDue)
// of one unit of work that a worker thread does while earlier units are
// still being written. Until the unit's turn comes everything is held in
// the order it came; GoLive, called by the one thread that writes the
// units in order, hands the held text to std::cerr and std::cout and runs
// the held actions in that same order, and from then on the worker writes
// straight through. Drop discards what is held and all that follows, for a
// unit that a failure before it keeps from being reported.
//
// The streams start with the formatting of the streams that the
// constructing thread writes to (OutputRoute: std::cerr and std::cout, or
// those of the unit it works on), so that a worker never reads the state of
// std::cout while the writer uses it; they are tied to nothing, as a worker
// must not flush std::cout behind the writer's back.
class OrderedOutput {
public:
    OrderedOutput();
    ~OrderedOutput();
    OrderedOutput(const OrderedOutput&) = delete;
    OrderedOutput& operator=(const OrderedOutput&) = delete;

    std::ostream& Err() { return errStream; }
    std::ostream& Out() { return outStream; }
    void WhenDue(std::function<void()> action);

    // May throw what a held action throws: the unit then fails there, and
    // what was held after that action is dropped.
    void GoLive();
    void Drop();
    // Hands what is held, in its order, to the route of the calling thread
    // (text to OutputRoute::Err() and Out(), actions to WhenDue), for a
    // part of a unit that a helper thread worked on while the unit's own
    // thread, itself perhaps held, writes the part where it belongs. What
    // comes after is dropped. May throw what an action run at once throws.
    void PassOn();

private:
    enum class State { kHeld, kLive, kDropped };
    enum Channel { kErr, kOut };

    // Passes a stream's characters to the owner, tagged with the channel.
    class ChannelBuffer : public std::streambuf {
    public:
        ChannelBuffer(OrderedOutput& owner, Channel channel) : owner(owner), channel(channel) { }

    protected:
        int overflow(int c) override;
        std::streamsize xsputn(const char* text, std::streamsize n) override;
        int sync() override;

    private:
        OrderedOutput& owner;
        Channel channel;
    };

    // A stretch of one channel's text, or an action.
    struct Piece {
        Channel channel = kErr;
        std::string text;
        std::function<void()> action;
    };

    void Write(Channel channel, const char* text, std::streamsize n);
    void Flush(Channel channel);
    static std::ostream& Target(Channel channel);
    static void Pass(Channel channel, const std::string& text);
    static std::ostream& Route(Channel channel);

    std::mutex mutex;
    State state = State::kHeld;
    std::vector<Piece> held;
    ChannelBuffer errBuffer;
    ChannelBuffer outBuffer;
    std::ostream errStream;
    std::ostream outStream;
};

}  // namespace Duskmar

#endif  // DUSKMAR_LIB_ORDERED_OUTPUT_H
