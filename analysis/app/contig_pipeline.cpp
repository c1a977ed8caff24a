#include "analysis/app/contig_pipeline.h"

#include <algorithm>
#include <iostream>

#include "analysis/model/contig.h"
#include "analysis/model/options.h"
#include "lib/interrupts_held.h"
#include "lib/output_route.h"

namespace Duskmar {

namespace {

// Finished contigs wait for the writer at most this many per worker, so
// that one slow contig holds back a bounded amount of work and memory.
const size_t kWindowPerWorker = 4;

// Whether two sorted lists of names have one in common.
bool Overlap(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    auto i = a.begin();
    auto j = b.begin();
    while (i != a.end() && j != b.end()) {
        if (*i < *j)
            ++i;
        else if (*j < *i)
            ++j;
        else
            return true;
    }
    return false;
}

}  // namespace

ContigPipeline::Worker::Worker(const RunContext& run, const AceFile& aceFile)
    : ace(aceFile, &context)
{
    context.ShareSettingsOf(run);
}

ContigPipeline::ContigPipeline(const Options& options, const RunContext& run,
    const AceFile& aceFile, const std::vector<ContigIndexEntry>& index, int threads)
    : options(options),
      index(index),
      units(index.size()),
      window(kWindowPerWorker * static_cast<size_t>(std::max(threads, 1)))
{
    for (int t = 0; t < threads; ++t)
        workers.push_back(std::make_unique<Worker>(run, aceFile));
}

ContigPipeline::~ContigPipeline()
{
    Stop();
}

// --- The writer: each contig in turn goes live, is awaited and emitted ---

void ContigPipeline::Run(const Emit& emit)
{
    {
        // The workers inherit the mask: the interrupts go to this thread,
        // whose handler ends the run the one way it always does.
        const InterruptsHeld held;
        alive = std::make_unique<RunShutdown::WorkersAlive>();
        OpenWindow();
        for (const std::unique_ptr<Worker>& worker : workers) {
            Worker* own = worker.get();
            worker->thread = std::thread([this, own] { Work(*own); });
        }
    }
    for (size_t i = 0; i < index.size(); ++i) {
        OpenWindow();
        Unit& unit = *units[i];
        try {
            unit.output.GoLive();
        } catch (...) {
            Stop();
            throw;
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            unit.live = true;
        }
        changed.notify_all();
        AwaitDone(unit);
        if (unit.failure) {
            Stop();
            std::rethrow_exception(unit.failure);
        }
        if (unit.contig)
            emit(*unit.contig);
        std::unique_ptr<Unit> written;
        {
            std::lock_guard<std::mutex> lock(mutex);
            written = std::move(units[i]);
            head = i + 1;
        }
        changed.notify_all();
        // A large contig is freed while the workers go on.
        written.reset();
    }
    Stop();
}

// Units are made on this thread: their streams copy the formatting of
// std::cerr and std::cout, which no worker writes while no unit is live.
void ContigPipeline::OpenWindow()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        const size_t end = std::min(index.size(), head + window);
        for (; opened < end; ++opened) {
            units[opened] = std::make_unique<Unit>();
            units[opened]->position = opened;
        }
    }
    changed.notify_all();
}

void ContigPipeline::AwaitDone(const Unit& unit)
{
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&unit] { return unit.done; });
}

void ContigPipeline::Stop()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    changed.notify_all();
    for (const std::unique_ptr<Worker>& worker : workers)
        if (worker->thread.joinable())
            worker->thread.join();
    alive.reset();
}

// --- A worker: contigs taken in index order, read, named, analysed ---

void ContigPipeline::Work(Worker& worker)
{
    while (Unit* unit = TakeNext())
        Analyse(worker, *unit, index[unit->position]);
}

ContigPipeline::Unit* ContigPipeline::TakeNext()
{
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [this] { return stopping || next >= index.size() || next < opened; });
    if (stopping || next >= index.size())
        return nullptr;
    return units[next++].get();
}

void ContigPipeline::Analyse(Worker& worker, Unit& unit, const ContigIndexEntry& entry)
{
    {
        OutputRoute::Scope route(unit.output);
        try {
            unit.contig = worker.ace.ReadContig(entry);
            if (unit.contig->empty()) {
                OutputRoute::Err() << "warning: contig `" << unit.contig->consensus.name
                                   << "' contains no reads - skipping." << std::endl;
                unit.contig.reset();
            } else {
                NoteNames(worker, unit);
                if (AwaitTurnIfShared(unit))
                    unit.contig->Process(options);
            }
        } catch (...) {
            unit.failure = std::current_exception();
        }
    }
    Finish(unit);
}

void ContigPipeline::NoteNames(Worker& worker, Unit& unit)
{
    std::vector<std::string> names;
    bool unknown = false;
    std::string name;
    for (const Sequence* read : *unit.contig) {
        if (!worker.context.KnownPhdFile(*unit.contig, *read, name))
            unknown = true;
        else if (!name.empty())
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    const bool repeat = std::adjacent_find(names.begin(), names.end()) != names.end();
    {
        std::lock_guard<std::mutex> lock(mutex);
        unit.phdFiles = std::move(names);
        unit.phdFilesRepeat = unknown || repeat;
        unit.named = true;
    }
    changed.notify_all();
}

// False when the run stops first.
bool ContigPipeline::AwaitTurnIfShared(const Unit& unit)
{
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        if (stopping)
            return false;
        if (unit.live)
            return true;
        if (!unit.phdFilesRepeat) {
            const Verdict verdict = Compare(unit);
            if (verdict == Verdict::kFree)
                return true;
        }
        changed.wait(lock);
    }
}

// With the lock held: whether the contigs before unit that are not yet
// written leave its PHD files to it.
ContigPipeline::Verdict ContigPipeline::Compare(const Unit& unit) const
{
    for (size_t j = head; j < unit.position; ++j) {
        const Unit& earlier = *units[j];
        if (!earlier.named)
            return Verdict::kUnknown;
        if (Overlap(earlier.phdFiles, unit.phdFiles))
            return Verdict::kShared;
    }
    return Verdict::kFree;
}

void ContigPipeline::Finish(Unit& unit)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        unit.named = true;
        unit.done = true;
    }
    changed.notify_all();
}

}  // namespace Duskmar
