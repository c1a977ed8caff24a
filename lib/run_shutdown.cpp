#include "lib/run_shutdown.h"

#include <unistd.h>

#include <atomic>
#include <ctime>

namespace Duskmar {

namespace {

// How long the handler waits for steps under way: far longer than a file
// creation or one write takes, short enough not to be noticed.
const int kWaitRounds = 200;
const long kRoundNanoseconds = 1000000;

std::atomic<bool> begun{false};
std::atomic<int> underWay{0};
std::atomic<int> workerGroups{0};

static_assert(ATOMIC_INT_LOCK_FREE == 2 && ATOMIC_BOOL_LOCK_FREE == 2,
    "the signal handler may only use lock-free atomics");

[[noreturn]] void WaitForTheEnd()
{
    for (;;)
        ::pause();
}

}  // namespace

void RunShutdown::Begin()
{
    begun.store(true);
    const timespec round = {0, kRoundNanoseconds};
    for (int i = 0; i < kWaitRounds && underWay.load() > 0; ++i)
        ::nanosleep(&round, nullptr);
}

RunShutdown::WorkersAlive::WorkersAlive()
{
    workerGroups.fetch_add(1);
}

RunShutdown::WorkersAlive::~WorkersAlive()
{
    workerGroups.fetch_sub(1);
}

bool RunShutdown::AnyWorkers()
{
    return workerGroups.load() > 0;
}

RunShutdown::Step::Step()
{
    // Counted before the flag is read: either the handler sees the step
    // and waits for it, or the step sees the flag and never begins.
    underWay.fetch_add(1);
    if (begun.load()) {
        underWay.fetch_sub(1);
        WaitForTheEnd();
    }
}

RunShutdown::Step::~Step()
{
    underWay.fetch_sub(1);
}

}  // namespace Duskmar
