#ifndef DUSKMAR_ANALYSIS_APP_CONTIG_PIPELINE_H
#define DUSKMAR_ANALYSIS_APP_CONTIG_PIPELINE_H

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "analysis/model/ace_file.h"
#include "analysis/project/run_context.h"
#include "lib/ordered_output.h"
#include "lib/run_shutdown.h"

namespace Duskmar {

class Contig;
class Options;

// The contigs of a run analysed side by side. Worker threads read and
// analyse contigs in index order, each with a RunContext and an ACE reader
// of its own; the calling thread hands every finished contig to the emit
// function strictly in that order, after its messages, tables and PHD
// renames (OrderedOutput), so that everything the run writes is what a
// serial run writes. The first contig whose analysis fails ends the run
// there: Run rethrows its failure once the workers have stopped, and
// nothing of the contigs after it is reported or renamed into place.
//
// A contig that names a PHD file which an earlier contig still being
// worked on also names (or that names one PHD file twice) is analysed only
// once every contig before it is written, as the serial run would: its
// loads must see the earlier rewrites.
class ContigPipeline {
public:
    using Emit = std::function<void(Contig&)>;

    ContigPipeline(const Options& options, const RunContext& run, const AceFile& aceFile,
        const std::vector<ContigIndexEntry>& index, int threads);
    ~ContigPipeline();
    ContigPipeline(const ContigPipeline&) = delete;
    ContigPipeline& operator=(const ContigPipeline&) = delete;

    void Run(const Emit& emit);

private:
    // One contig's way from the index entry to the writer.
    struct Unit {
        size_t position = 0;  // in the index
        OrderedOutput output;
        std::unique_ptr<Contig> contig;
        std::exception_ptr failure;
        std::vector<std::string> phdFiles;
        bool phdFilesRepeat = false;  // or are not all known
        bool named = false;  // phdFiles is final
        bool done = false;
        bool live = false;  // every contig before it is written
    };

    // What one thread needs of its own.
    struct Worker {
        Worker(const RunContext& run, const AceFile& aceFile);
        RunContext context;
        AceFile ace;
        std::thread thread;
    };

    // Worker side, in the order a contig goes through them.
    void Work(Worker& worker);
    Unit* TakeNext();
    void Analyse(Worker& worker, Unit& unit, const ContigIndexEntry& entry);
    void NoteNames(Worker& worker, Unit& unit);
    bool AwaitTurnIfShared(const Unit& unit);
    enum class Verdict { kFree, kShared, kUnknown };
    Verdict Compare(const Unit& unit) const;
    void Finish(Unit& unit);

    // Writer side.
    void OpenWindow();
    void AwaitDone(const Unit& unit);
    void Stop();

    const Options& options;
    const std::vector<ContigIndexEntry>& index;
    std::vector<std::unique_ptr<Worker>> workers;
    std::unique_ptr<RunShutdown::WorkersAlive> alive;

    std::mutex mutex;
    std::condition_variable changed;
    // units[i] exists for head <= i < opened; the workers take next.
    std::vector<std::unique_ptr<Unit>> units;
    size_t head = 0;
    size_t opened = 0;
    size_t next = 0;
    size_t window;
    bool stopping = false;
};

}  // namespace Duskmar

#endif  // DUSKMAR_ANALYSIS_APP_CONTIG_PIPELINE_H
