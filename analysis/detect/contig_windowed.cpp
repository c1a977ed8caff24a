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
// thread and every message lands where one thread writes it.

#include <algorithm>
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

class WindowedSweep {
public:
    WindowedSweep(Contig& contig, const Options& options, int threads);

    void Run();

private:
    void SetUp();
    bool MoreToLoad() const { return loadNext < order.size(); }
    int End(const Sequence* read) const { return read->alignStart + read->paddedLength; }
    // Marks never go below the first position.
    static int Held(int value) { return std::max(value, 0); }

    // The first position that a stage will still reach.
    int Behind() const;
    void Load();
    void LoadSideBySide(size_t count);
    void AddLoadedRead(Sequence* read);
    void Process();
    void ProcessInTurn();
    void ProcessSideBySide();
    void Normalise();
    void NormaliseInTurn();
    void NormaliseSideBySide();
    void StartWorkers();
    void ScorePositions(int to);
    void ScorePosition(int p);
    void UpdateMicrosatellite(int p);
    void WalkColumnTags(int p);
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
    size_t siteFirst = 0;
    size_t releaseNext = 0;
    int loaded = 0;
    int peak = 0;
    int frontier = 0;
    int votedTo = 0;
    int meansTo = 0;
    int site = 0;
    SiteMap<ManualSite>::const_iterator nextColumnTag;
    SiteMap<ManualSite>::const_iterator nextColumnIndelTag;
    int columnTagAt = -1;
    int columnIndelTagAt = -1;
    const ManualSite* columnIndelTag = nullptr;
    bool capRepeats = false;
    SiteMap<RepeatSite>::const_iterator repeatWalk;
    int repeatStart = -1;
    int repeatEnd = -1;
    std::unique_ptr<IndelDetector> detector;
    ProgressMeter meter;
    int threads;
    // With more than one thread: the helpers, and a run context for each
    // slot, as a read loads through the context's reader and buffers.
    std::unique_ptr<SweepWorkers> workers;
    std::vector<std::unique_ptr<RunContext>> contexts;
};

WindowedSweep::WindowedSweep(Contig& contig, const Options& options, int threads)
    : contig(contig),
      options(options),
      threshold(options.scoreLimit / 100.0f),
      nextColumnTag(contig.columnTags.begin()),
      nextColumnIndelTag(contig.columnIndelTags.begin()),
      meter(4 * static_cast<int>(contig.size()) + contig.paddedLength),
      threads(threads)
{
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
        repeatWalk = contig.microsatellites.begin();
    }
    meter.Start();
    contig.readQualities.reserve(contig.size());
    StartWorkers();
}

void WindowedSweep::StartWorkers()
{
    const int useful = std::min(threads, static_cast<int>(order.size()));
    if (useful <= 1 || order.front()->runContext == nullptr)
        return;
    const RunContext& run = *order.front()->runContext;
    for (int slot = 0; slot < useful; ++slot) {
        contexts.push_back(std::make_unique<RunContext>());
        contexts.back()->ShareSettingsOf(run);
    }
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
    for (size_t item = 0; item < count; ++item) {
        Sequence* read = order[loadNext];
        workers->Settle(item);
        for (const ManualGenotype& genotype : genotypes[item])
            contig.manualGenotypes.Add(genotype);
        if (counted[item] != 0)
            read->AddBaseCounts();
        AddLoadedRead(read);
    }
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
    for (size_t item = 0; item < end - first; ++item) {
        Sequence* read = order[processNext];
        workers->Settle(item);
        if (read->valid) {
            read->AddStrandSums();
            meter.Advance("processing");
        }
        ++processNext;
    }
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
    for (int p = site; p < std::min(to, contig.paddedLength); ++p)
        ScorePosition(p);
    site = std::max(site, to);
}

void WindowedSweep::ScorePosition(int p)
{
    meter.Advance("searching for SNPs");
    if (capRepeats)
        UpdateMicrosatellite(p);
    const bool inside = capRepeats && repeatStart <= p && p <= repeatEnd;
    contig.column.DeleteAll();
    if (!contig.consensus.HasBaseAt(p)) {
        contig.coverage[p] = 0;
        return;
    }
    if (reference.hasReference && !contig.reference.IsAlignedPosition(p))
        return;

    const char cons = ContigSteps::ConsensusBase(contig, p);
    while (siteFirst < normalizeNext && (!order[siteFirst]->valid || End(order[siteFirst]) < p))
        ++siteFirst;
    const bool unnormalised = normalizeNext < order.size();
    int count = 0;
    for (size_t i = siteFirst; i < normalizeNext; ++i) {
        Sequence* read = order[i];
        if (!read->valid)
            continue;
        if (unnormalised && read->alignStart > p)
            break;
        if (read->HasGoodBaseAt(p)) {
            read->ScoreSite(p);
            ++count;
            contig.column.AddSequence(read);
        }
    }

    float score = contig.column.ComputeScore();
    if (inside && score > threshold)
        score = threshold;
    char allele = cons;
    if (reference.compareWithReference && score < threshold &&
        ContigSteps::ReferenceDiffers(contig, p, cons)) {
        score = 1 - score;
        contig.column.SetHomozygous(cons);
    } else {
        allele = contig.column.ApplyGenotypes(cons);
    }
    if (options.verbosity >= 3)
        OutputRoute::Err() << "Phase4: posn " << p << " " << count << " sequences. score " << score
                           << '\n';

    WalkColumnTags(p);
    const bool tagged = p == columnTagAt;
    const bool indelTagged = p == columnIndelTagAt;
    if (score >= threshold || tagged || indelTagged) {
        SnpSite snp = ContigSteps::MakeSite(contig, p, score, cons, allele);
        snp.reported = score >= threshold;
        snp.columnTag = tagged;
        snp.columnIndelTag = indelTagged;
        snp.columnIndelSite = indelTagged ? columnIndelTag : nullptr;
        ContigSteps::AddCalls(contig, snp);
        contig.snpSites.Add(snp);
    }
    contig.coverage[p] = static_cast<int>(contig.column.size());
}

void WindowedSweep::UpdateMicrosatellite(int p)
{
    if (repeatEnd >= p)
        return;
    while (repeatWalk != contig.microsatellites.end() && repeatWalk->second.end < p)
        ++repeatWalk;
    if (repeatWalk == contig.microsatellites.end()) {
        repeatStart = repeatEnd = contig.paddedLength;
    } else {
        repeatStart = repeatWalk->second.position;
        repeatEnd = repeatWalk->second.end;
    }
}

void WindowedSweep::WalkColumnTags(int p)
{
    while (columnTagAt < p && nextColumnTag != contig.columnTags.end()) {
        columnTagAt = nextColumnTag->first;
        ++nextColumnTag;
    }
    while (columnIndelTagAt < p && nextColumnIndelTag != contig.columnIndelTags.end()) {
        columnIndelTagAt = nextColumnIndelTag->first;
        columnIndelTag = &nextColumnIndelTag->second;
        ++nextColumnIndelTag;
    }
}

// Only loaded reads are released: the walk never passes loadNext.
void WindowedSweep::Release(bool all)
{
    while (releaseNext < loadNext) {
        Sequence* read = order[releaseNext];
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
