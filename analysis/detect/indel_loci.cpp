// IndelDetector::AnalyzeLoci: from per-read hits to called loci and a call
// for every read that covers one.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>

#include "analysis/detect/indel_detector.h"
#include "analysis/detect/indel_locus_model.h"
#include "analysis/detect/indel_logistic.h"
#include "analysis/detect/indel_region_stats.h"
#include "analysis/model/contig.h"
#include "analysis/model/sequence.h"
#include "analysis/model/text_sequence.h"
#include "lib/progress_meter.h"
#include "lib/output_route.h"

namespace Duskmar {

namespace {

const int kLocusGap = 50;
const int kLocusSpan = 50;
const double kNoScore = -100.0;
// A read's hit counts towards the loci above this llr.
const double kHitLlr = -1.0;
const double kScoreLimit = IndelLocusModel::kScoreLimit;
// The llr and the best hit llr of a locus before its evidence is gathered.
const double kNoLlr = -1e20;
// Reads near a locus are counted this far on either side of it; the
// share of them that hit it stays finite without any.
const int kNearbyHalfWidth = 3;
const double kShareFloor = 0.0001;
// A read covers a locus when it has a called base this close to it, and
// only this far from the contig's ends.
const int kCoverHalfWidth = 10;
const int kContigMargin = 10;
// The read position stored for a read without a base at the locus.
const int kNoReadPosition = 10;
// A hit calls its read when llr + kHitShift is not negative.
const double kHitShift = 0.5;
// The carrier prior of the sample passes, and its floor.
const double kSamplePrior = 0.05;
const int kSamplePasses = 2;
// A sample whose posterior reaches this is called.
const double kSampleCall = 0.5;
// The alignment window: 6 per indel base and 50 more, at most 120.
const int kWindowPerBase = 6;
const int kWindowBase = 50;
const int kWindowMost = 120;

// The letters of a read while one locus is analysed.
enum class ReadLetter : char {
    kCovering = 'a',  // covers the locus window, not called yet
    kPositive = 'p',  // called from its hit or its sample's
    kUnusable = 'z',  // cannot be evaluated
    // A sample's chosen reads; the letter tells which rule chose the read,
    // its call follows its alignment score either way.
    kChosenLong = 'l',
    kChosenShort = 's',
    kNotChosen = 'w',  // not one of its sample's chosen reads
};

// The letters of the final calls (IndelReadCall::state).
enum class Call : char {
    kHeterozygous = 'H',
    kLong = 'L',
    kShort = 'S',
    kNotChosen = 'w',
    kNoCall = 'N',
    kNoBase = 'X',
};

// One read's working state at one locus.
struct ReadState {
    ReadLetter letter = ReadLetter::kCovering;
    Sequence* read = nullptr;
    String sample;
    bool hasPosterior = false;
    double posterior = 0.0;
    int percent = 0;
    int hitPosition = 0;
    int hitLength = 0;
    bool hasScores = false;
    double scoreA = kNoScore;
    double scoreB = kNoScore;
};

// The read with the best value of one alignment statistic in a sample; a
// strictly larger value replaces, so the first read in name order keeps a tie.
struct BestRead {
    bool known = false;
    int value = 0;
    std::string name;

    void Offer(int candidate, const std::string& readName)
    {
        // Without known, a first candidate of 0 or less would not be taken, as value starts at 0.
        if (!known || candidate > value) {
            known = true;
            value = candidate;
            name = readName;
        }
    }
    bool Is(const std::string& readName) const { return known && name == readName; }
};

// The hit fields and the posterior are settled in step 6; the three best reads are collected in
// steps 9 and 10 and consulted in step 11. All of it is used only when reads are grouped by
// sample.
struct SampleState {
    bool hasHit = false;
    double hitLlr = 0.0;
    std::string bestHitRead;
    double posterior = 0.0;
    BestRead byExtraBaseQuality;
    BestRead byMeanQuality;
    BestRead byLocalQuality;
};

using StateMap = std::map<std::string, ReadState>;
using SampleMap = std::map<std::string, SampleState>;

int AlignedPositionOf(const TextSequence& active, int position)
{
    try {
        return active.GetAlignedPosition(position);
    } catch (const std::out_of_range&) {
        // A position the sequence cannot map is placed at its padded end, so a locus near the edge
        // still gets an aligned position and does not end the analysis with an exception.
        return active.offset + active.paddedLength;
    }
}

// The analysis of one locus: its evidence and score, the calls of the
// reads that cover it, from their hits or their samples', and from how
// the assembler aligned them.
class LocusAnalysis {
public:
    LocusAnalysis(const IndelDetector& detector, Contig& contig, IndelLocus& locus)
        : detector(detector),
          contig(contig),
          locus(locus),
          active(*contig.activeSequence),
          m(active.unpaddedLength),
          grouping(contig.sourceIdLength != 0)
    {
    }

    void Run();

private:
    bool InLocus(const IndelRecord& r) const
    {
        return r.indelPosn >= locus.start && r.indelPosn <= locus.end;
    }
    Sequence* ReadOf(const std::string& name, const ReadState& state) const
    {
        return state.read ? state.read : contig.FindSequence(String(name));
    }

    bool GatherEvidence();
    bool Score();
    IndelSite SiteValues() const;
    void FindCoveringReads();
    void CallFromOwnHits();
    void FindSampleBestHits();
    void WeighSamples();
    void CallSampleReads();
    bool HasPositiveRead() const;
    void StoreSite(const IndelSite& site);
    void SetAlignmentWindow();
    int ScoreExtraBases();
    void ScoreDiscontinuities();
    void ChooseSampleReads(bool discontinuityMode);
    IndelReadCall FinalCall(
        const std::string& name, ReadState& state, bool discontinuityMode, int aligned) const;
    void StoreReadCalls(bool discontinuityMode);

    const IndelDetector& detector;
    Contig& contig;
    IndelLocus& locus;
    const TextSequence& active;
    const int m;
    const bool grouping;

    std::string bestName;
    int bestPercent = 0;
    int percent = 0;
    StateMap states;
    SampleMap samples;
    int windowStart = 0;
    int windowEnd = 0;
};

void LocusAnalysis::Run()
{
    if (!GatherEvidence() || !Score())
        return;
    const IndelSite site = SiteValues();
    FindCoveringReads();
    if (!grouping) {
        CallFromOwnHits();
    } else {
        FindSampleBestHits();
        WeighSamples();
        CallSampleReads();
    }
    if (!HasPositiveRead())
        return;
    StoreSite(site);
    SetAlignmentWindow();
    // The discontinuities are looked at unless the extra bases already told.
    const bool discontinuityMode = ScoreExtraBases() <= 1;
    if (discontinuityMode)
        ScoreDiscontinuities();
    if (grouping)
        ChooseSampleReads(discontinuityMode);
    StoreReadCalls(discontinuityMode);
}

// The locus's evidence: the hits inside it and the best of them; false
// when it holds none.
bool LocusAnalysis::GatherEvidence()
{
    locus.llr = locus.seqllr = kNoLlr;
    locus.dbmsatPosn = -1;
    locus.cardinality = 0;
    for (const auto& entry : detector.records) {
        const IndelRecord& r = entry.second;
        if (!InLocus(r))
            continue;
        ++locus.cardinality;
        if (locus.dbmsatPosn == -1 && r.dbmsatPosn != -1)
            locus.dbmsatPosn = r.dbmsatPosn;
        if (r.llr > locus.seqllr) {
            locus.seqllr = r.llr;
            locus.posn = r.indelPosn;
            locus.indelLen = r.indelLen;
            locus.msatPosn = r.msatPosn;
            bestName = entry.first.AsStdString();
            bestPercent = Percent(Logistic(r.llr));
        }
    }
    return locus.cardinality != 0;
}

// The locus score, from its best hit and the share of nearby reads that
// hit it; true when the locus is called.
bool LocusAnalysis::Score()
{
    const int covering = detector.CountReadsNear(locus.posn, contig, kNearbyHalfWidth);
    locus.fracNR = locus.cardinality / (covering + kShareFloor);
    locus.llr = IndelLocusModel::LocusLogOdds(locus.seqllr, locus.fracNR);
    percent = Percent(Logistic(locus.llr));
    return percent >= contig.indelScoreLimit;
}

IndelSite LocusAnalysis::SiteValues() const
{
    IndelSite site;
    site.position = locus.posn;
    site.alignedPosition = AlignedPositionOf(active, locus.posn);
    site.indelLength = locus.indelLen;
    site.scorePercent = percent;
    site.start = locus.start;
    site.end = locus.end;
    site.msatPosn = locus.msatPosn;
    site.dbmsatPosn = locus.dbmsatPosn;
    site.suppressed = false;
    site.llr = locus.llr;
    return site;
}

// Every read with a called base near the locus, with its sample.
void LocusAnalysis::FindCoveringReads()
{
    const int lo = std::max(kContigMargin, locus.posn - kCoverHalfWidth);
    const int hi = std::min(m - kContigMargin, locus.posn + kCoverHalfWidth);
    for (Sequence* read : contig) {
        if (!read->HasBaseBetween(lo, hi))
            continue;
        ReadState& state = states[read->name];
        state.read = read;
        if (grouping)
            state.sample = read->GetSourceId(contig.sourceIdLength, contig.sourceIdStart);
    }
}

// Without samples, each read is called from its own hit.
void LocusAnalysis::CallFromOwnHits()
{
    for (const auto& entry : detector.records) {
        const IndelRecord& r = entry.second;
        if (!InLocus(r))
            continue;
        const double x = r.llr + kHitShift;
        const std::string name = entry.first.AsStdString();
        // Only a positive hit brings in a read that does not cover the
        // locus window.
        if (x < 0 && states.find(name) == states.end())
            continue;
        ReadState& state = states[name];
        state.hasPosterior = true;
        state.posterior = Logistic(x);
        state.percent = Percent(state.posterior);
        if (x >= 0) {
            state.hitPosition = r.indelPosn;
            state.hitLength = r.indelLen;
            state.letter = ReadLetter::kPositive;
        } else {
            state.hitPosition = state.hitLength = 0;
        }
    }
}

// Each sample's best hit among its covering reads; a read without a hit
// in the locus counts as rejected.
void LocusAnalysis::FindSampleBestHits()
{
    for (const auto& entry : states) {
        const auto record = detector.records.find(String(entry.first));
        const double llr = record != detector.records.end() && InLocus(record->second)
            ? record->second.llr
            : IndelRecord::kRejected;
        SampleState& sample = samples[entry.second.sample.AsStdString()];
        if (!sample.hasHit || llr > sample.hitLlr) {
            sample.hasHit = true;
            sample.hitLlr = llr;
            sample.bestHitRead = entry.first;
        }
    }
}

// The samples' posteriors, in passes that each take the mean posterior of
// the last as the prior (never below the first prior).
void LocusAnalysis::WeighSamples()
{
    double prior = kSamplePrior;
    for (int pass = 0; pass < kSamplePasses; ++pass) {
        const double logOdds = std::log(prior / (1.0 - prior));
        double sum = 0.0;
        for (auto& entry : samples) {
            entry.second.posterior = Logistic(entry.second.hitLlr + logOdds);
            sum += entry.second.posterior;
        }
        const double mean = samples.empty() ? 0.0 : sum / samples.size();
        prior = mean > kSamplePrior ? mean : kSamplePrior;
    }
}

// Every covering read of a sample takes the sample's call.
void LocusAnalysis::CallSampleReads()
{
    for (auto& entry : samples) {
        const SampleState& sample = entry.second;
        int hitPosition = 0;
        int hitLength = 0;
        const auto best = detector.records.find(String(sample.bestHitRead));
        if (best != detector.records.end()) {
            hitPosition = best->second.indelPosn;
            hitLength = best->second.indelLen;
        }
        for (auto& read : states) {
            ReadState& state = read.second;
            if (state.letter != ReadLetter::kCovering || state.sample.AsStdString() != entry.first)
                continue;
            state.hasPosterior = true;
            state.posterior = sample.posterior;
            state.percent = Percent(sample.posterior);
            if (sample.posterior >= kSampleCall) {
                state.letter = ReadLetter::kPositive;
                state.hitPosition = hitPosition;
                state.hitLength = hitLength;
            } else {
                state.hitPosition = state.hitLength = 0;
            }
        }
    }
}

bool LocusAnalysis::HasPositiveRead() const
{
    bool positive = false;
    for (const auto& entry : states)
        positive = positive || entry.second.letter == ReadLetter::kPositive;
    return positive;
}

// The called locus and its navigation entry, from its best hit.
void LocusAnalysis::StoreSite(const IndelSite& site)
{
    contig.indelSites.push_back(site);
    IndelNavEntry nav;
    nav.readName = String(bestName);
    nav.scorePercent = percent;
    nav.readPercent = bestPercent;
    nav.position = locus.posn;
    nav.indelLength = locus.indelLen;
    nav.msatPosn = locus.msatPosn;
    contig.indelNavEntries.push_back(nav);
}

// The window over which the reads not called yet show how the assembler
// aligned them; each of them gets alignment scores.
void LocusAnalysis::SetAlignmentWindow()
{
    const int w = std::min(kWindowPerBase * std::abs(locus.indelLen) + kWindowBase, kWindowMost);
    windowStart = std::max(kContigMargin, locus.posn - w / 2);
    windowEnd = std::min(m - kContigMargin, locus.posn + w / 2);
    for (auto& entry : states)
        if (entry.second.letter == ReadLetter::kCovering)
            entry.second.hasScores = true;
}

// scoreA of every read with alignment scores, from its extra bases;
// returns the number of reads whose extra bases show the indel.
int LocusAnalysis::ScoreExtraBases()
{
    int alignedEvidence = 0;
    for (auto& entry : states) {
        ReadState& state = entry.second;
        if (!state.hasScores)
            continue;
        Sequence* read = ReadOf(entry.first, state);
        if (!read || !read->valid) {
            state.letter = ReadLetter::kUnusable;
            continue;
        }
        const IndelRegionStats r =
            read->GetExtraBaseStats(windowStart, windowEnd - windowStart, active);
        state.scoreA = IndelLocusModel::ExtraBaseScore(r, locus.indelLen);
        if (!r.valid) {
            state.letter = ReadLetter::kUnusable;
            continue;
        }
        if (grouping) {
            SampleState& sample = samples[state.sample.AsStdString()];
            sample.byExtraBaseQuality.Offer(r.extraBaseQuality, entry.first);
            sample.byMeanQuality.Offer(r.meanQuality, entry.first);
        }
        if (state.scoreA > kScoreLimit)
            ++alignedEvidence;
    }
    return alignedEvidence;
}

// scoreB of every usable read with alignment scores, from its
// discontinuities.
void LocusAnalysis::ScoreDiscontinuities()
{
    for (auto& entry : states) {
        ReadState& state = entry.second;
        if (!state.hasScores || state.letter == ReadLetter::kUnusable)
            continue;
        Sequence* read = ReadOf(entry.first, state);
        const IndelRegionStats r =
            read->GetIndelRegionStats(windowStart, windowEnd - windowStart, active);
        if (!r.valid)
            continue;
        state.scoreB = IndelLocusModel::DiscontinuityScore(r, locus.indelLen);
        if (grouping)
            samples[state.sample.AsStdString()].byLocalQuality.Offer(r.localQuality, entry.first);
    }
}

// With samples, only a sample's chosen reads are called from their
// alignment.
void LocusAnalysis::ChooseSampleReads(bool discontinuityMode)
{
    for (const auto& sampleEntry : samples) {
        const SampleState& sample = sampleEntry.second;
        for (auto& entry : states) {
            ReadState& state = entry.second;
            if (state.letter != ReadLetter::kCovering ||
                state.sample.AsStdString() != sampleEntry.first)
                continue;
            const std::string& name = entry.first;
            if (!discontinuityMode)
                state.letter = sample.byExtraBaseQuality.Is(name) && state.scoreA > kScoreLimit
                    ? ReadLetter::kChosenLong
                    : sample.byMeanQuality.Is(name) ? ReadLetter::kChosenShort
                                                    : ReadLetter::kNotChosen;
            else
                state.letter = sample.byLocalQuality.Is(name) && state.scoreB > kScoreLimit
                    ? ReadLetter::kChosenShort
                    : sample.byMeanQuality.Is(name) ? ReadLetter::kChosenLong
                                                    : ReadLetter::kNotChosen;
        }
    }
}

// A read's final call at the locus; a read without a base at the locus
// itself shows nothing there.
IndelReadCall LocusAnalysis::FinalCall(
    const std::string& name, ReadState& state, bool discontinuityMode, int aligned) const
{
    IndelReadCall call;
    call.position = locus.posn;
    call.msatPosn = locus.msatPosn;
    call.percent = -1;
    if (state.letter == ReadLetter::kUnusable || (grouping && !state.hasPosterior)) {
        call.state = static_cast<char>(Call::kNoCall);
    } else if (state.letter == ReadLetter::kPositive) {
        call.state = static_cast<char>(Call::kHeterozygous);
        call.posterior = state.posterior;
        call.percent = state.percent;
        call.hitPosition = state.hitPosition;
        call.hitLength = state.hitLength;
    } else if (state.letter == ReadLetter::kNotChosen) {
        call.state = static_cast<char>(Call::kNotChosen);
    } else {
        call.posterior = state.hasPosterior ? state.posterior : 0.0;
        call.percent = state.hasPosterior ? state.percent : 0;
        if (discontinuityMode)
            call.state = static_cast<char>(state.scoreB > kScoreLimit ? Call::kShort : Call::kLong);
        else
            call.state = static_cast<char>(state.scoreA > kScoreLimit ? Call::kLong : Call::kShort);
    }
    Sequence* read = ReadOf(name, state);
    if (read && call.state == static_cast<char>(Call::kHeterozygous))
        read->indelFlag = true;
    if (read && read->HasBaseAt(aligned)) {
        call.readPosition = read->GetReadPosition(aligned);
    } else {
        call.readPosition = kNoReadPosition;
        call.state = static_cast<char>(Call::kNoBase);
    }
    return call;
}

// The final calls of every read of the locus, kept under the locus
// position (a position already called keeps its calls).
void LocusAnalysis::StoreReadCalls(bool discontinuityMode)
{
    std::map<std::string, IndelReadCall> calls;
    const int aligned = AlignedPositionOf(active, locus.posn);
    for (auto& entry : states)
        calls.emplace(
            entry.first, FinalCall(entry.first, entry.second, discontinuityMode, aligned));
    contig.indelReadCalls.emplace(locus.posn, calls);
}

}  // namespace

void IndelDetector::AnalyzeLoci(Contig& contig)
{
    // Hit positions; complemented reads report the far end of the indel.
    std::vector<int> hits;
    for (auto& entry : records) {
        IndelRecord& record = entry.second;
        const Sequence* read = contig.FindSequence(entry.first);
        if (read && read->complemented)
            record.indelPosn = std::max(1, record.indelPosn - record.indelLen);
        if (record.llr > kHitLlr)
            hits.push_back(record.indelPosn);
    }

    if (writeData) {
        FindRepeats(contig);
        PrintRecordHeader(OutputRoute::Out());
        for (auto& entry : records) {
            SetDebugRepeatPosition(contig, entry.second);
            OutputRoute::Out() << std::setw(30) << (entry.first.data ? entry.first.data : "")
                               << ' ';
            PrintRecord(OutputRoute::Out(), entry.second);
        }
    }

    if (!hits.empty()) {
        std::vector<IndelLocus> loci = BuildLoci(hits, kLocusGap, kLocusSpan);
        OutputRoute::Err() << "Analyzing " << loci.size() << " indel loci.\n";
        ProgressMeter meter(static_cast<int>(loci.size()));
        for (IndelLocus& locus : loci) {
            AnalyzeLocus(contig, locus);
            meter.Advance(nullptr);
        }
        if (writeData)
            PrintLoci(OutputRoute::Out(), loci);
    }
    contig.tandemRepeats.clear();
    contig.tandemRepeats.cursor = contig.tandemRepeats.end();
}

void IndelDetector::AnalyzeLocus(Contig& contig, IndelLocus& locus)
{
    LocusAnalysis(*this, contig, locus).Run();
}

}  // namespace Duskmar
