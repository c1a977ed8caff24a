#ifndef DUSKMAR_VORNEL_ORDERED_WORK_H
#define DUSKMAR_VORNEL_ORDERED_WORK_H

#include <condition_variable>
#include <csignal>
#include <functional>
#include <mutex>
#include <vector>

namespace Vornel {

// Numbered items made on worker threads and taken, strictly in their
// order, on the thread that runs them. Workers take the next free number
// as they become idle; none runs more than `window` numbers ahead of the
// taker, so that at most `window` made items wait at any time, and an item
// may live in slot number % window.
class OrderedWork {
public:
    // The workers hold back the held signals: those go to the other
    // threads.
    OrderedWork(int threads, int window, const sigset_t& held);

    // make(number, worker) for every number below count, worker being the
    // index of the thread (below threads) that makes it; on the calling
    // thread, in order, begin(number) when the number's turn comes and
    // take(number) once make is done with it. make must not throw. When
    // begin or take throws, no further number is begun, the workers finish
    // what they hold, and the exception leaves Run.
    void Run(int count, const std::function<void(int number, int worker)>& make,
        const std::function<void(int number)>& begin, const std::function<void(int number)>& take);

    int Window() const { return window; }

private:
    void Work(int worker, int count, const std::function<void(int, int)>& make);
    void WaitUntilMade(int number);
    void Taken(int number);
    void Stop();

    const int threads;
    const int window;
    const sigset_t held;

    std::mutex mutex;
    std::condition_variable roomForMore;  // a slot was freed, or the work stopped
    std::condition_variable itemMade;
    std::vector<char> made;  // per slot
    int next;  // the first number no worker has begun
    int taken;  // the numbers below have been taken
    bool stopped;
};

}  // namespace Vornel

#endif  // DUSKMAR_VORNEL_ORDERED_WORK_H
