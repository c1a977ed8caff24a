/*
 * Spreads the items of a stage over the calling thread and the helper threads. Run publishes the
 * task under the mutex, raises the stage number to wake the helpers and returns once they are idle
 * again. Within a stage, the threads claim item numbers from one atomic counter. Settle belongs
 * between one Run and the next, which discards the outcomes.
 */
#include "analysis/detect/sweep_workers.h"

#include <algorithm>
#include <utility>

#include "lib/interrupts_held.h"
#include "lib/output_route.h"

namespace Duskmar {

SweepWorkers::SweepWorkers(int threads)
{
    // The helpers inherit the mask: the interrupts go to the thread that
    // answers them, which then knows that workers run.
    const InterruptsHeld held;
    for (int slot = 1; slot < threads; ++slot)
        helpers.emplace_back(&SweepWorkers::Help, this, slot);
}

SweepWorkers::~SweepWorkers()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    for (std::thread& helper : helpers)
        helper.join();
}

void SweepWorkers::Run(size_t items, const Task& work)
{
    outcomes.clear();
    outcomes.resize(items);
    for (Outcome& outcome : outcomes)
        outcome.output = std::make_unique<OrderedOutput>();
    next = 0;
    firstFailure = kNoFailure;
    {
        std::lock_guard<std::mutex> lock(mutex);
        task = &work;
        count = items;
        busy = static_cast<int>(helpers.size());
        ++stage;
    }
    wake.notify_all();
    WorkOnItems(0);
    std::unique_lock<std::mutex> lock(mutex);
    // The helpers reach the caller's task through a pointer, so Run must not return while one may
    // still use it.
    idle.wait(lock, [this] { return busy == 0; });
    task = nullptr;
}

void SweepWorkers::Settle(size_t item)
{
    Outcome& outcome = outcomes[item];
    outcome.output->PassOn();
    if (outcome.failure)
        std::rethrow_exception(outcome.failure);
}

// A helper waits for each stage, works on its items and reports itself
// idle again.
void SweepWorkers::Help(int slot)
{
    // Run raises stage to 1 first, so a helper that starts late still sees a stage it has not
    // taken.
    unsigned long long seen = 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex);
            wake.wait(lock, [this, seen] { return stopping || stage != seen; });
            if (stopping)
                return;
            seen = stage;
        }
        WorkOnItems(slot);
        {
            std::lock_guard<std::mutex> lock(mutex);
            --busy;
        }
        idle.notify_one();
    }
}

void SweepWorkers::WorkOnItems(int slot)
{
    for (size_t item = next++; item < count; item = next++) {
        // Items below the lowest failure still run, so that Settle, called in order, has their
        // output before it throws.
        if (item > firstFailure)
            continue;
        RunItem(item, slot);
    }
}

void SweepWorkers::RunItem(size_t item, int slot)
{
    Outcome& outcome = outcomes[item];
    try {
        OutputRoute::Scope route(*outcome.output);
        (*task)(item, slot);
    } catch (...) {
        outcome.failure = std::current_exception();
        size_t failed = firstFailure;
        // Keeps the lowest failed item: with 7 stored, a failure of 4 replaces it. A lost exchange
        // reloads failed and compares again.
        while (item < failed && !firstFailure.compare_exchange_weak(failed, item)) { }
    }
}

}  // namespace Duskmar
