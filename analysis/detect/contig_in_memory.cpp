// The in-memory contig analysis ("-lomem" off): every read is loaded first
// and keeps its data until the contig is deleted; each stage then runs
// over all reads or all positions in turn. No PHD file is rewritten here.

#include <algorithm>
#include <iostream>
#include <map>
#include <vector>

#include "analysis/detect/contig_steps.h"
#include "analysis/detect/indel_detector.h"
#include "analysis/model/contig.h"
#include "analysis/model/options.h"
#include "lib/progress_meter.h"
#include "lib/output_route.h"

namespace Duskmar {

namespace {

// The "-ms" "X" walk over the microsatellites: which region a position
// lies in. A position past the current region moves the walk to the next
// one and counts as outside, whatever that region covers.
class RepeatWalk {
public:
    RepeatWalk(const SiteMap<RepeatSite>& regions, int paddedLength)
        : regions(regions), current(regions.begin()), paddedLength(paddedLength)
    {
        while (current != regions.end() && current->second.position < 0)
            ++current;
        Take();
    }

    bool Inside(int p)
    {
        if (p > end) {
            if (current != regions.end())
                ++current;
            Take();
            return false;
        }
        return start <= p && p <= end;
    }

private:
    void Take()
    {
        if (current == regions.end()) {
            start = end = paddedLength;
        } else {
            start = current->second.position;
            end = current->second.end;
        }
    }

    const SiteMap<RepeatSite>& regions;
    SiteMap<RepeatSite>::const_iterator current;
    int paddedLength;
    int start = 0;
    int end = 0;
};

// The reads that may have a base at each position of a sweep from 0
// upward, in list order: a read joins at its first padded position and
// leaves after its last, so that no position looks at every read.
class CoveringReads {
public:
    explicit CoveringReads(Contig& contig)
    {
        size_t index = 0;
        for (Sequence* read : contig) {
            if (read->paddedLength > 0)
                byStart.push_back(Entry{read, index});
            ++index;
        }
        std::stable_sort(byStart.begin(), byStart.end(),
            [](const Entry& a, const Entry& b) { return a.read->alignStart < b.read->alignStart; });
    }

    // The reads whose padded range holds p; p never decreases between calls.
    const std::map<size_t, Sequence*>& At(int p)
    {
        for (; next < byStart.size() && byStart[next].read->alignStart <= p; ++next)
            active.emplace(byStart[next].index, byStart[next].read);
        for (auto it = active.begin(); it != active.end();) {
            const Sequence& read = *it->second;
            if (static_cast<long long>(read.alignStart) + read.paddedLength <= p)
                it = active.erase(it);
            else
                ++it;
        }
        return active;
    }

private:
    struct Entry {
        Sequence* read;
        size_t index;  // place in the contig's list
    };

    std::vector<Entry> byStart;
    size_t next = 0;
    std::map<size_t, Sequence*> active;
};

}  // namespace

void Contig::FindSnps(const Options& options)
{
    const float threshold = options.scoreLimit / 100.0f;
    indelScoreLimit = options.indelScoreLimit;
    maxIndelLength = options.maxIndelLength;
    indelDetection = options.indelDetection;
    ContigSteps::CopySourceSettings(*this, options);
    const ContigSteps::ReferenceMode mode = ContigSteps::SetUpReference(*this, options);
    column.SetOptions(options);
    ContigSteps::SizeWorkingVectors(*this);

    ProgressMeter meter(3 * static_cast<int>(size()));
    meter.Start();
    for (Sequence* read : *this) {
        meter.Advance(nullptr);
        read->Read(this, options.qualityLimit, options.qualityWindow);
    }
    ContigSteps::VoteConsensus(*this, 0, paddedLength, true);

    if (indelDetection && !empty()) {
        IndelDetector detector(options.indelData, options.minRepeatCopies);
        detector.Run(*this);
    }

    for (int k = 0; k < 4; ++k) {
        strandSum[k].assign(strandSum[k].size(), 0.0);
        strandCount[k].assign(strandCount[k].size(), 0.0);
    }
    for (Sequence* read : *this) {
        meter.Advance(nullptr);
        read->ComputePeakStatistics();
    }
    ContigSteps::ComputeStrandMeans(*this, 0, paddedLength);
    for (Sequence* read : *this) {
        meter.Advance(nullptr);
        read->NormalizeResiduals();
    }

    const bool capRepeats = options.microsatelliteMode == 2;
    if (options.microsatelliteMode != 0)
        consensus.FindRepeatRegions(microsatellites);
    RepeatWalk repeats(microsatellites, paddedLength);
    CoveringReads covering(*this);

    OutputRoute::Err() << "Searching for SNPs\n";
    ProgressMeter positions(paddedLength);
    positions.Start();
    for (int p = 0; p < paddedLength; ++p) {
        positions.Advance(nullptr);
        const bool inside = capRepeats && repeats.Inside(p);
        column.DeleteAll();
        if (!consensus.HasBaseAt(p)) {
            coverage[p] = 0;
            continue;
        }
        if (mode.hasReference && !reference.IsAlignedPosition(p))
            continue;
        const char cons = ContigSteps::ConsensusBase(*this, p);
        for (const auto& entry : covering.At(p)) {
            Sequence* read = entry.second;
            if (read->HasGoodBaseAt(p)) {
                read->ScoreSite(p);
                column.AddSequence(read);
            }
        }
        float score = column.ComputeScore();
        if (inside && score > threshold)
            score = threshold;
        if (score >= threshold) {
            const char allele = column.ApplyGenotypes(cons);
            SnpSite site = ContigSteps::MakeSite(*this, p, score, cons, allele);
            site.reported = true;
            ContigSteps::AddCalls(*this, site);
            snpSites.Add(site);
        } else if (mode.compareWithReference && ContigSteps::ReferenceDiffers(*this, p, cons) &&
            1 - score >= threshold) {
            column.SetHomozygous(cons);
            SnpSite site = ContigSteps::MakeSite(*this, p, 1 - score, cons, cons);
            site.reported = true;
            ContigSteps::AddCalls(*this, site);
            snpSites.Add(site);
        }
        coverage[p] = static_cast<int>(column.size());
    }
    AddManualSites();
}

// A column-tag site that the scan did not find is scored as it stands:
// no microsatellite capping, no threshold, no reference comparison. It
// carries every read's call, as in the windowed analysis.
void Contig::AddManualSites()
{
    for (const auto& tag : columnTags) {
        const int pos = tag.first;
        const auto found = snpSites.find(pos);
        if (found != snpSites.end()) {
            found->second.reported = true;
            found->second.columnTag = true;
            continue;
        }
        if (!consensus.HasBaseAt(pos))
            continue;
        const char cons = ContigSteps::ConsensusBase(*this, pos);
        column.DeleteAll();
        for (Sequence* read : *this) {
            if (read->HasGoodBaseAt(pos)) {
                read->ScoreSite(pos);
                column.AddSequence(read);
            }
        }
        const float score = column.ComputeScore();
        const char allele = column.ApplyGenotypes(cons);
        SnpSite site = ContigSteps::MakeSite(*this, pos, score, cons, allele);
        site.reported = false;
        site.columnTag = true;
        ContigSteps::AddCalls(*this, site);
        snpSites.Add(site);
    }
}

}  // namespace Duskmar
