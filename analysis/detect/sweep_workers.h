#ifndef DUSKMAR_ANALYSIS_DETECT_SWEEP_WORKERS_H
#define DUSKMAR_ANALYSIS_DETECT_SWEEP_WORKERS_H

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "lib/ordered_output.h"
#include "lib/run_shutdown.h"

namespace Duskmar {

// The threads with which one contig's analysis works through the items of
// a stage (a batch of reads to load, reads to process) side by side. They
// are started once for the contig, as starting threads for every batch
// would cost more than the batch. The thread that asks for a stage works
// on its items too, as slot 0; each helper has its own slot, so that a
// task can keep per-thread state (a run context) by slot.
//
// Every item runs with its output held in an OrderedOutput of its own, and
// what it throws is kept: the caller then takes the items in their order
// with Settle, which passes each item's output on where the caller's own
// output goes and throws what the item threw, so that the streams read as
// if the items had run one after the other on the caller's thread. Items
// after one that failed are not started.
class SweepWorkers {
public:
    using Task = std::function<void(size_t item, int slot)>;

    explicit SweepWorkers(int threads);
    ~SweepWorkers();
    SweepWorkers(const SweepWorkers&) = delete;
    SweepWorkers& operator=(const SweepWorkers&) = delete;

    int Threads() const { return static_cast<int>(helpers.size()) + 1; }

    // Runs task for the items 0..count - 1 and returns when all are done.
    void Run(size_t count, const Task& task);
    // Passes the output of an item of the last Run on and throws what it
    // threw.
    void Settle(size_t item);
    // Whether an item of the last stage threw.
    bool AnyFailed() const { return firstFailure != kNoFailure; }

private:
    static constexpr size_t kNoFailure = static_cast<size_t>(-1);

    // One item's held output and failure.
    struct Outcome {
        std::unique_ptr<OrderedOutput> output;
        std::exception_ptr failure;
    };

    void Help(int slot);
    void WorkOnItems(int slot);
    void RunItem(size_t item, int slot);

    RunShutdown::WorkersAlive alive;
    std::vector<std::thread> helpers;
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    // Counts the stages started, so that a helper takes each stage once.
    unsigned long long stage = 0;
    int busy = 0;
    bool stopping = false;
    const Task* task = nullptr;
    size_t count = 0;
    std::atomic<size_t> next{0};
    std::atomic<size_t> firstFailure{0};
    std::vector<Outcome> outcomes;
};

}  // namespace Duskmar

#endif  // DUSKMAR_ANALYSIS_DETECT_SWEEP_WORKERS_H
