// The windowed contig analysis: the reads are loaded in order of their
// start, in batches, and each read gives its trace data back as soon as
// the sweep over the positions has passed it, so that only the reads
// around the sweep hold per-base data.
//
// Every stage trails the one before it along the start-ordered reads:
// loading, processing (indel scan, peak statistics), normalising, scoring
// the positions, releasing. The position marks only move forward and never
// leave 0..paddedLength, also for reads that start left of the consensus;
// a read that was never loaded is never processed, released or updated.
// The stages themselves never go beyond the end of the consensus.
//
// Given more than one thread, the sweep loads a batch of reads, computes
// their peak statistics and normalises them side by side, each helper
// with a run context of its own; what each read adds to the contig (base
// counts, manual genotypes, strand sums, quality records, the detector's
// view, the progress) is added afterwards on the sweep's thread in the
// reads' order, so every sum is taken in the same order as with one
// thread and every message lands where one thread writes it. Deep
// positions are scored in stretches side by side, and their sites,
// coverages and messages added in position order. (With indel detection
// the reads are processed in turn: the scan shares the detector.)

#include <algorithm>
#include <cstddef>
#include <exception>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "analysis/detect/contig_steps.h"
#include "analysis/detect/indel_detector.h"
#include "analysis/detect/sweep_workers.h"
#include "analysis/model/contig.h"
#include "analysis/model/options.h"
#include "analysis/model/sites.h"
#include "analysis/project/run_context.h"
#include "lib/progress_meter.h"
#include "lib/output_route.h"

namespace Duskmar {

namespace {

// Reads are held back from a stage while they end this close to the
// frontier of the stage before it.
const int kStageMargin = 20;
const int kMinimumBatch = 50;
// Positions are scored side by side only when there are at least this
// many reads to test at them all told: below that, the workers would cost
// more than they save.
const long long kSideBySideWork = 20000;
// Stretches per thread, so that stretches of cheap positions even out.
const int kStretchesPerThread = 4;

class WindowedSweep {
public:
    WindowedSweep(Contig& contig, const Options& options, int threads);

    void Run();

private:
    void SetUp();
    bool MoreToLoad() const { return loadNext < order.size(); }
    // One past the read's last padded position: a read that starts at 100 with a padded length of
    // 50 covers 100..149 and ends at 150.
    int End(const Sequence* read) const { return read->alignStart + read->paddedLength; }
    // Marks never go below the first position.
    static int Held(int value) { return std::max(value, 0); }

    // The first position that a stage will still reach.
    int Behind() const;
    void Load();
    void LoadSideBySide(size_t count);
    void CountBasesSideBySide(size_t first, const std::vector<char>& counted);
    void SumStrandsSideBySide(size_t first, size_t end);
    void OverPositions(int from, int to, const std::function<void(int, int)>& part);
    void AddLoadedRead(Sequence* read);
    void Process();
    void ProcessInTurn();
    void ProcessSideBySide();
    void Normalise();
    void NormaliseInTurn();
    void NormaliseSideBySide();
    void StartWorkers();
    // Where the scoring of the positions stands: the first read that may
    // still cover a position, the next column tags and the repeat region.
    struct ScoreWalk {
        size_t siteFirst = 0;
        SiteMap<ManualSite>::const_iterator nextColumnTag;
        SiteMap<ManualSite>::const_iterator nextColumnIndelTag;
        int columnTagAt = -1;
        int columnIndelTagAt = -1;
        const ManualSite* columnIndelTag = nullptr;
        SiteMap<RepeatSite>::const_iterator repeatWalk;
        int repeatStart = -1;
        int repeatEnd = -1;
    };
    // What scoring one position gives the contig.
    struct ScoredPosition {
        int coverage = -1;  // -1: the coverage is left alone
        bool reached = false;  // the column was scored
        int count = 0;
        float score = 0.0f;
        bool hasSite = false;
        SnpSite site;
    };
    // A stretch of positions scored on one thread, as far as it got.
    struct ScoredStretch {
        int from = 0;
        int done = 0;
        std::vector<ScoredPosition> positions;
        ScoreWalk walk;
        std::exception_ptr failure;
    };

    void ScorePositions(int to);
    void ScoreSideBySide(int end);
    ScoreWalk FreshWalk(size_t siteFirst) const;
    void ScorePosition(int p, ScoreWalk& at, Column& column, ScoredPosition& scored) const;
    void AddScored(int p, ScoredPosition& scored);
    void UpdateMicrosatellite(int p, ScoreWalk& at) const;
    void WalkColumnTags(int p, ScoreWalk& at) const;
    void Release(bool all);
    void ReleaseRead(Sequence* read);
    void Finish();

    Contig& contig;
    const Options& options;
    ContigSteps::ReferenceMode reference;
    float threshold;
    std::vector<Sequence*> order;
    size_t loadNext = 0;
    size_t processNext = 0;
    size_t normalizeNext = 0;
    size_t releaseNext = 0;
    int loaded = 0;
    int peak = 0;
    int frontier = 0;
    int votedTo = 0;
    int meansTo = 0;
    int site = 0;
    ScoreWalk walk;
    bool capRepeats = false;
    std::unique_ptr<IndelDetector> detector;
    ProgressMeter meter;
    int threads;
    // With more than one thread: the helpers, and a run context for each
    // slot, as a read loads through the context's reader and buffers.
    std::unique_ptr<SweepWorkers> workers;
    std::vector<std::unique_ptr<RunContext>> contexts;
    std::vector<std::unique_ptr<Column>> columns;
};

WindowedSweep::WindowedSweep(Contig& contig, const Options& options, int threads)
    : contig(contig),
      options(options),
      threshold(options.scoreLimit / 100.0f),
      meter(4 * static_cast<int>(contig.size()) + contig.paddedLength),
      threads(threads)
{
    walk.nextColumnTag = contig.columnTags.begin();
    walk.nextColumnIndelTag = contig.columnIndelTags.begin();
}

void WindowedSweep::SetUp()
{
    ContigSteps::CopySourceSettings(contig, options);
    reference = ContigSteps::SetUpReference(contig, options);
    contig.column.SetOptions(options);
    order.assign(contig.begin(), contig.end());
    std::stable_sort(order.begin(), order.end(), Sequence::LessByStart);
    contig.StartWorkingWindow();

    contig.maxIndelLength = options.maxIndelLength;
    contig.indelScoreLimit = options.indelScoreLimit;
    if (options.indelDetection && !contig.empty()) {
        detector.reset(new IndelDetector(options.indelData, options.minRepeatCopies));
        detector->PrepareContig(contig);
    }
    if (options.microsatelliteMode != 0) {
        contig.microsatellites.clear();
        contig.consensus.FindRepeatRegions(contig.microsatellites);
        capRepeats = options.microsatelliteMode == 2;
        walk.repeatWalk = contig.microsatellites.begin();
    }
    meter.Start();
    contig.readQualities.reserve(contig.size());
    StartWorkers();
}

void WindowedSweep::StartWorkers()
{
    const int useful = std::min({threads, static_cast<int>(order.size()), Sequence::kSiteSlots});
    if (useful <= 1 || order.front()->runContext == nullptr)
        return;
    const RunContext& run = *order.front()->runContext;
    for (int slot = 0; slot < useful; ++slot) {
        contexts.push_back(std::make_unique<RunContext>());
        contexts.back()->ShareSettingsOf(run);
        // Slot 0 scores with the contig's own column.
        columns.push_back(std::make_unique<Column>());
        columns.back()->SetOptions(options);
    }
    for (Sequence* read : order)
        read->HoldSiteSlots(useful);
    workers = std::make_unique<SweepWorkers>(useful);
}

void WindowedSweep::Run()
{
    SetUp();
    while (site < contig.paddedLength) {
        Load();
        if (options.verbosity >= 3)
            OutputRoute::Err() << "Building consensus for sites " << votedTo << " - " << frontier
                               << '\n';
        ContigSteps::VoteConsensus(contig, votedTo, frontier, false);
        votedTo = std::max(votedTo, Held(frontier));
        Process();
        Normalise();
        const int heldBefore = loaded;
        Release(false);
        contig.DropWorkingVectorsBefore(Behind());
        if (site < contig.paddedLength)
            peak = std::max(peak, heldBefore);
    }
    Finish();
}

int WindowedSweep::Behind() const
{
    int behind = std::min({site, votedTo, meansTo});
    if (normalizeNext < order.size())
        behind = std::min(behind, Held(order[normalizeNext]->alignStart));
    return behind;
}

void WindowedSweep::Load()
{
    const int batch = peak - loaded >= kMinimumBatch ? peak - loaded : kMinimumBatch;
    if (workers) {
        LoadSideBySide(std::min(static_cast<size_t>(batch), order.size() - loadNext));
    } else {
        for (int i = 0; i < batch && MoreToLoad(); ++i) {
            Sequence* read = order[loadNext];
            read->deferAnalysisArrays = !detector;
            read->Read(&contig, options.qualityLimit, options.qualityWindow);
            AddLoadedRead(read);
        }
    }
    frontier = MoreToLoad() ? std::max(order[loadNext]->alignStart, 0) : contig.paddedLength;
    contig.ExtendWorkingVectors(frontier);
}

// Everything of a load that the contig shares, for a read just loaded.
void WindowedSweep::AddLoadedRead(Sequence* read)
{
    ++loadNext;
    ++loaded;
    if (detector)
        detector->AddLoadedRead(contig, *read);
    ReadQualityRecord record;
    record.readIndex = read->nameIndex;
    record.qualityStart = read->GetQualityStart();
    record.qualityEnd = read->GetQualityEnd();
    record.meanQuality = read->meanQuality;
    contig.readQualities.push_back(record);
    meter.Advance("reading sequences");
}

// The reads are read side by side; their manual genotypes and base counts
// join the contig in their order, where a failed load ends the run with
// the messages of the reads before it and its own.
void WindowedSweep::LoadSideBySide(size_t count)
{
    std::vector<std::vector<ManualGenotype>> genotypes(count);
    std::vector<char> counted(count, 0);
    workers->Run(count, [this, &genotypes, &counted](size_t item, int slot) {
        Sequence* read = order[loadNext + item];
        RunContext& context = *contexts[static_cast<size_t>(slot)];
        context.heldManualGenotypes = &genotypes[item];
        read->deferAnalysisArrays = !detector;
        counted[item] =
            read->Load(context, &contig, options.qualityLimit, options.qualityWindow) ? 1 : 0;
        context.heldManualGenotypes = nullptr;
    });
    // Nothing else of the contig reads the base counts before the batch is
    // in, unless the detector takes each read as it comes.
    const bool countTogether = !detector && !workers->AnyFailed();
    const size_t first = loadNext;
    for (size_t item = 0; item < count; ++item) {
        Sequence* read = order[loadNext];
        workers->Settle(item);
        for (const ManualGenotype& genotype : genotypes[item])
            contig.manualGenotypes.Add(genotype);
        if (counted[item] != 0 && !countTogether)
            read->AddBaseCounts();
        AddLoadedRead(read);
    }
    // After the batch's outcomes are taken: the workers start afresh.
    if (countTogether)
        CountBasesSideBySide(first, counted);
}

// The base counts of the reads of a batch from first on, over stretches of
// the positions side by side.
void WindowedSweep::CountBasesSideBySide(size_t first, const std::vector<char>& counted)
{
    int from = contig.paddedLength;
    int to = 0;
    for (size_t item = 0; item < counted.size(); ++item) {
        if (counted[item] == 0)
            continue;
        const Sequence* read = order[first + item];
        from = std::min(from, read->spanStart);
        to = std::max(to, read->spanEnd);
    }
    if (from >= to)
        return;
    contig.ExtendWorkingVectors(to);
    OverPositions(from, to, [this, first, &counted](int a, int b) {
        for (size_t item = 0; item < counted.size(); ++item)
            if (counted[item] != 0)
                order[first + item]->AddBaseCounts(a, b);
    });
}

// Runs part over stretches of the positions from..to - 1 side by side,
// each thread in its own slot of the reads' site state.
void WindowedSweep::OverPositions(int from, int to, const std::function<void(int, int)>& part)
{
    const long long count = to - from;
    const int stretches = workers->Threads();
    workers->Run(static_cast<size_t>(stretches), [&](size_t item, int slot) {
        Sequence::siteSlot = slot;
        part(from + static_cast<int>(count * static_cast<long long>(item) / stretches),
            from + static_cast<int>(count * static_cast<long long>(item + 1) / stretches));
    });
    for (int item = 0; item < stretches; ++item)
        workers->Settle(static_cast<size_t>(item));
}

void WindowedSweep::Process()
{
    if (workers && !detector)
        ProcessSideBySide();
    else
        ProcessInTurn();
    const int target =
        processNext < order.size() ? order[processNext]->alignStart : contig.paddedLength;
    ContigSteps::ComputeStrandMeans(contig, meansTo, target);
    meansTo = std::max(meansTo, Held(target));
}

void WindowedSweep::ProcessInTurn()
{
    while (processNext < loadNext) {
        Sequence* read = order[processNext];
        if (read->valid) {
            if (MoreToLoad() && End(read) >= frontier - kStageMargin)
                break;
            if (detector) {
                if (options.verbosity >= 3)
                    OutputRoute::Err()
                        << "DEBUG: Searching sequence " << read->name << " for indels.\n";
                detector->ScanSequence(contig, *read, *contig.activeSequence);
            }
            read->ComputePeakStatistics();
            if (!detector)
                read->DiscardPeakInputs();
            meter.Advance("processing");
        }
        ++processNext;
    }
}

// The reads that Process would take, worked on side by side; their strand
// sums are added in their order.
void WindowedSweep::ProcessSideBySide()
{
    size_t end = processNext;
    while (end < loadNext &&
        !(order[end]->valid && MoreToLoad() && End(order[end]) >= frontier - kStageMargin))
        ++end;
    const size_t first = processNext;
    workers->Run(end - first, [this, first](size_t item, int) {
        Sequence* read = order[first + item];
        if (!read->valid)
            return;
        read->ComputeReadPeaks();
        read->DiscardPeakInputs();
    });
    // The strand sums of every position are taken in the reads' order, by
    // one thread; a failed read leaves them to the reads' own turn.
    const bool sumTogether = !workers->AnyFailed();
    for (size_t item = 0; item < end - first; ++item) {
        Sequence* read = order[processNext];
        workers->Settle(item);
        if (read->valid) {
            if (!sumTogether)
                read->AddStrandSums();
            meter.Advance("processing");
        }
        ++processNext;
    }
    // After the batch's outcomes are taken: the workers start afresh.
    if (sumTogether)
        SumStrandsSideBySide(first, end);
}

void WindowedSweep::Normalise()
{
    if (workers && !detector)
        NormaliseSideBySide();
    else
        NormaliseInTurn();
    const int target = normalizeNext < order.size()
        ? std::min(order[normalizeNext]->alignStart, contig.paddedLength)
        : contig.paddedLength;
    if (options.verbosity >= 3)
        OutputRoute::Err() << "Processing sites " << site << " - " << Held(target) << '\n';
    ScorePositions(Held(target));
}

void WindowedSweep::NormaliseInTurn()
{
    const bool unprocessed = processNext < order.size();
    while (normalizeNext < processNext) {
        Sequence* read = order[normalizeNext];
        if (read->valid) {
            if (unprocessed && End(read) >= meansTo - kStageMargin)
                break;
            read->NormalizeResiduals();
            if (!detector)
                read->height2.Release();
            meter.Advance("processing");
        }
        ++normalizeNext;
    }
}

void WindowedSweep::SumStrandsSideBySide(size_t first, size_t end)
{
    int from = contig.paddedLength;
    int to = 0;
    for (size_t i = first; i < end; ++i) {
        if (!order[i]->valid)
            continue;
        from = std::min(from, order[i]->spanStart);
        to = std::max(to, order[i]->spanEnd);
    }
    if (from >= to)
        return;
    OverPositions(from, to, [this, first, end](int a, int b) {
        for (size_t i = first; i < end; ++i)
            order[i]->AddStrandSums(a, b);
    });
}

void WindowedSweep::NormaliseSideBySide()
{
    const bool unprocessed = processNext < order.size();
    size_t end = normalizeNext;
    while (end < processNext &&
        !(order[end]->valid && unprocessed && End(order[end]) >= meansTo - kStageMargin))
        ++end;
    const size_t first = normalizeNext;
    workers->Run(end - first, [this, first](size_t item, int) {
        Sequence* read = order[first + item];
        if (!read->valid)
            return;
        read->NormalizeResiduals();
        read->height2.Release();
    });
    for (size_t item = 0; item < end - first; ++item) {
        workers->Settle(item);
        if (order[normalizeNext]->valid)
            meter.Advance("processing");
        ++normalizeNext;
    }
}

void WindowedSweep::ScorePositions(int to)
{
    const int end = std::min(to, contig.paddedLength);
    const long long work =
        static_cast<long long>(end - site) * static_cast<long long>(normalizeNext - walk.siteFirst);
    if (workers && end - site > 1 && work >= kSideBySideWork) {
        ScoreSideBySide(end);
    } else {
        for (int p = site; p < end; ++p) {
            // The meter's step comes first, also when scoring fails.
            meter.Advance("searching for SNPs");
            ScoredPosition scored;
            ScorePosition(p, walk, contig.column, scored);
            AddScored(p, scored);
        }
    }
    site = std::max(site, to);
}

// Stretches of the positions are scored side by side, each from walks of
// its own that start afresh at its first position (the walks only move
// forward, so they reach every position in the same state), each thread
// with a column of its own and its own slot of the reads' site state. The
// sites, coverages, meter steps and messages are added in position order.
void WindowedSweep::ScoreSideBySide(int end)
{
    const int count = end - site;
    const int stretches = std::min(count, kStretchesPerThread * workers->Threads());
    std::vector<ScoredStretch> scored(static_cast<size_t>(stretches));
    const int first = site;
    const size_t siteFirst = walk.siteFirst;
    workers->Run(scored.size(), [&](size_t item, int slot) {
        Sequence::siteSlot = slot;
        Column& column = slot == 0 ? contig.column : *columns[static_cast<size_t>(slot)];
        ScoredStretch& stretch = scored[item];
        stretch.walk = FreshWalk(siteFirst);
        const int from = first + static_cast<int>(count * static_cast<long long>(item) / stretches);
        const int to =
            first + static_cast<int>(count * static_cast<long long>(item + 1) / stretches);
        stretch.positions.resize(static_cast<size_t>(to - from));
        stretch.from = from;
        try {
            for (int p = from; p < to; ++p, ++stretch.done)
                ScorePosition(
                    p, stretch.walk, column, stretch.positions[static_cast<size_t>(p - from)]);
        } catch (...) {
            stretch.failure = std::current_exception();
        }
    });
    for (size_t item = 0; item < scored.size(); ++item) {
        ScoredStretch& stretch = scored[item];
        workers->Settle(item);
        for (int i = 0; i < stretch.done; ++i) {
            meter.Advance("searching for SNPs");
            AddScored(stretch.from + i, stretch.positions[static_cast<size_t>(i)]);
        }
        if (stretch.failure) {
            meter.Advance("searching for SNPs");
            std::rethrow_exception(stretch.failure);
        }
    }
    walk = scored.back().walk;
}

WindowedSweep::ScoreWalk WindowedSweep::FreshWalk(size_t siteFirst) const
{
    ScoreWalk fresh;
    fresh.siteFirst = siteFirst;
    fresh.nextColumnTag = contig.columnTags.begin();
    fresh.nextColumnIndelTag = contig.columnIndelTags.begin();
    fresh.repeatWalk = contig.microsatellites.begin();
    return fresh;
}

// Everything of position p that only reads the contig, on the walks and
// the column given; the results in scored.
void WindowedSweep::ScorePosition(
    int p, ScoreWalk& at, Column& column, ScoredPosition& scored) const
{
    if (capRepeats)
        UpdateMicrosatellite(p, at);
    const bool inside = capRepeats && at.repeatStart <= p && p <= at.repeatEnd;
    column.DeleteAll();
    if (contig.consensus.BaseAt(p) == 0) {
        scored.coverage = 0;
        return;
    }
    if (reference.hasReference && !contig.reference.IsAlignedAt(p))
        return;

    const char cons = ContigSteps::ConsensusBase(contig, p);
    while (at.siteFirst < normalizeNext &&
        (!order[at.siteFirst]->valid || End(order[at.siteFirst]) < p))
        ++at.siteFirst;
    const bool unnormalised = normalizeNext < order.size();
    int count = 0;
    for (size_t i = at.siteFirst; i < normalizeNext; ++i) {
        Sequence* read = order[i];
        if (!read->valid)
            continue;
        if (unnormalised && read->alignStart > p)
            break;
        if (read->HasGoodBaseAt(p)) {
            read->ScoreSite(p);
            ++count;
            column.AddSequence(read);
        }
    }

    float score = column.ComputeScore();
    if (inside && score > threshold)
        score = threshold;
    char allele = cons;
    if (reference.compareWithReference && score < threshold &&
        ContigSteps::ReferenceDiffers(contig, p, cons)) {
        score = 1 - score;
        column.SetHomozygous(cons);
    } else {
        allele = column.ApplyGenotypes(cons);
    }
    scored.reached = true;
    scored.count = count;
    scored.score = score;

    WalkColumnTags(p, at);
    const bool tagged = p == at.columnTagAt;
    const bool indelTagged = p == at.columnIndelTagAt;
    if (score >= threshold || tagged || indelTagged) {
        SnpSite& snp = scored.site;
        snp = ContigSteps::MakeSite(contig, p, score, cons, allele);
        snp.reported = score >= threshold;
        snp.columnTag = tagged;
        snp.columnIndelTag = indelTagged;
        snp.columnIndelSite = indelTagged ? at.columnIndelTag : nullptr;
        ContigSteps::AddCalls(contig, column, snp);
        scored.hasSite = true;
    }
    scored.coverage = static_cast<int>(column.size());
}

void WindowedSweep::AddScored(int p, ScoredPosition& scored)
{
    if (scored.reached && options.verbosity >= 3)
        OutputRoute::Err() << "Phase4: posn " << p << " " << scored.count << " sequences. score "
                           << scored.score << '\n';
    if (scored.hasSite)
        contig.snpSites.Add(scored.site);
    if (scored.coverage >= 0)
        contig.coverage[p] = scored.coverage;
}

void WindowedSweep::UpdateMicrosatellite(int p, ScoreWalk& at) const
{
    if (at.repeatEnd >= p)
        return;
    while (at.repeatWalk != contig.microsatellites.end() && at.repeatWalk->second.end < p)
        ++at.repeatWalk;
    if (at.repeatWalk == contig.microsatellites.end()) {
        at.repeatStart = at.repeatEnd = contig.paddedLength;
    } else {
        at.repeatStart = at.repeatWalk->second.position;
        at.repeatEnd = at.repeatWalk->second.end;
    }
}

void WindowedSweep::WalkColumnTags(int p, ScoreWalk& at) const
{
    while (at.columnTagAt < p && at.nextColumnTag != contig.columnTags.end()) {
        at.columnTagAt = at.nextColumnTag->first;
        ++at.nextColumnTag;
    }
    while (at.columnIndelTagAt < p && at.nextColumnIndelTag != contig.columnIndelTags.end()) {
        at.columnIndelTagAt = at.nextColumnIndelTag->first;
        at.columnIndelTag = &at.nextColumnIndelTag->second;
        ++at.nextColumnIndelTag;
    }
}

// Only loaded reads are released: the walk never passes loadNext.
void WindowedSweep::Release(bool all)
{
    while (releaseNext < loadNext) {
        Sequence* read = order[releaseNext];
        // Invalid reads do not stop the walk; they were loaded and counted like the others.
        if (!all && read->valid && End(read) >= site)
            break;
        ReleaseRead(read);
        ++releaseNext;
    }
}

void WindowedSweep::ReleaseRead(Sequence* read)
{
    if (options.verbosity >= 3)
        OutputRoute::Err() << "Releasing sequence " << read->name << '\n';
    meter.Advance(options.update ? "updating PHD files" : "processing");
    read->ReleaseTraceData();
    --loaded;
}

void WindowedSweep::Finish()
{
    Release(true);
    OutputRoute::Err() << "\n\n"
                       << (options.update ? "Updated the PHD files."
                                          : "Not updating the PHD files.")
                       << '\n';
    if (detector) {
        detector->AnalyzeLoci(contig);
        detector.reset();
        for (size_t i = 0; i < loadNext; ++i)
            order[i]->UpdatePhdFile();
    }
    const Contig& named = contig;
    std::stable_sort(contig.readQualities.begin(), contig.readQualities.end(),
        [&named](const ReadQualityRecord& a, const ReadQualityRecord& b) {
            return ContigSteps::ReadName(named, a.readIndex) <
                ContigSteps::ReadName(named, b.readIndex);
        });
}

}  // namespace

void Contig::FindSnpsWindowed(const Options& options, int threads)
{
    WindowedSweep(*this, options, threads).Run();
}

}  // namespace Duskmar
