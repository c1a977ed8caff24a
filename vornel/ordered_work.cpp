#include "vornel/ordered_work.h"

#include <pthread.h>

#include <system_error>
#include <thread>

namespace Vornel {

OrderedWork::OrderedWork(int threads, int window, const sigset_t& held)
    : threads(threads < 1 ? 1 : threads),
      window(window < 1 ? 1 : window),
      held(held),
      next(0),
      taken(0),
      stopped(false)
{
}

void OrderedWork::Run(int count, const std::function<void(int, int)>& make,
    const std::function<void(int)>& begin, const std::function<void(int)>& take)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        made.assign(static_cast<std::size_t>(window), 0);
        next = 0;
        taken = 0;
        stopped = false;
    }
    std::vector<std::thread> workers;
    workers.reserve(static_cast<std::size_t>(threads));
    // A thread starts with the signal mask of the thread that starts it.
    sigset_t saved;
    const bool masked = pthread_sigmask(SIG_BLOCK, &held, &saved) == 0;
    // Fewer threads than asked for still do all the work; with none at all,
    // the calling thread makes each item itself.
    try {
        for (int w = 0; w < threads; ++w)
            workers.emplace_back([this, w, count, &make] { Work(w, count, make); });
    } catch (const std::system_error&) {
    }
    if (masked)
        pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    if (workers.empty()) {
        for (int number = 0; number < count; ++number) {
            begin(number);
            make(number, 0);
            take(number);
        }
        return;
    }
    // The workers are joined on every way out, so that nothing they use is
    // gone while they run.
    auto joinAll = [&workers] {
        for (std::thread& t : workers)
            t.join();
    };
    try {
        for (int number = 0; number < count; ++number) {
            begin(number);
            WaitUntilMade(number);
            take(number);
            Taken(number);
        }
    } catch (...) {
        Stop();
        joinAll();
        throw;
    }
    Stop();
    joinAll();
}

void OrderedWork::Work(int worker, int count, const std::function<void(int, int)>& make)
{
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        roomForMore.wait(lock, [&] { return stopped || next >= count || next < taken + window; });
        if (stopped || next >= count)
            return;
        const int number = next++;
        lock.unlock();
        make(number, worker);
        lock.lock();
        made[static_cast<std::size_t>(number % window)] = 1;
        itemMade.notify_one();
    }
}

void OrderedWork::WaitUntilMade(int number)
{
    std::unique_lock<std::mutex> lock(mutex);
    char& slot = made[static_cast<std::size_t>(number % window)];
    itemMade.wait(lock, [&slot] { return slot != 0; });
    slot = 0;
}

void OrderedWork::Taken(int number)
{
    std::lock_guard<std::mutex> lock(mutex);
    taken = number + 1;
    // One number more may be begun: one waiting worker is enough.
    roomForMore.notify_one();
}

void OrderedWork::Stop()
{
    std::lock_guard<std::mutex> lock(mutex);
    stopped = true;
    roomForMore.notify_all();
}

}  // namespace Vornel
