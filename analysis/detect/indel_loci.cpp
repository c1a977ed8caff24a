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
#include "analysis/detect/indel_logistic.h"
#include "analysis/detect/indel_region_stats.h"
#include "analysis/model/contig.h"
#include "analysis/model/sequence.h"
#include "analysis/model/text_sequence.h"
#include "lib/progress_meter.h"

namespace Duskmar {

namespace {

const int kLocusGap = 50;
const int kLocusSpan = 50;
// Lies below kScoreLimit, so a read whose region could not be scored does not pass the limit.
const double kNoScore = -100.0;
const double kScoreLimit = 0.2;

// One read's working state at one locus.
struct ReadState {
    // Drives steps 5 to 12: 'a' is undecided, 'p' positive through its own or its sample's hit,
    // 'z' impossible to score, and 'l', 's' and 'w' sort the reads of a sample in step 11. Only
    // reads still at 'a' in step 8 are scored.
    char letter = 'a';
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

std::string ToStdString(const String& id)
{
    return std::string(id.data ? id.data : "", static_cast<size_t>(id.length));
}

double ScoreA(const IndelRegionStats& r, int indelLen)
{
    const double q = r.extraBaseQuality;
    const double x = r.eventCount;
    // Switches on the terms for an event count that equals the indel length in size; the sign of
    // either is ignored.
    const double k = std::abs(indelLen) == std::abs(r.eventCount) ? 1.0 : 0.0;
    return -0.0385576993420154 - 0.25 + 0.00272437450100015 * q + -0.000172154501403896 * -q +
        0.00854006152856924 * x - 0.281148848138874 * k + 0.0187640495225078 * q * k +
        0.0288422749313078 * x * k;
}

double ScoreB(const IndelRegionStats& r, int indelLen)
{
    const double a = r.meanQuality;
    const double b = r.localQuality;
    const double c = r.eventCount;
    // Held within 0..0.9, so an extreme spacing ratio cannot dominate the sum.
    const double t = std::min(0.9, std::max(0.0, r.spacingRatio));
    // Distance between the event count and the indel length: 5 events for a length of 3 give d = 2
    // and k = 0, and equal values give d = 0 and k = 1.
    const double d = std::abs(r.eventCount - std::abs(indelLen));
    const double k = std::abs(indelLen) == std::abs(r.eventCount) ? 1.0 : 0.0;
    return 0.0506030245420493 - 0.25 - 0.00156758524951692 * a + 0.00113618396912132 * b -
        0.203681459025255 * t - 0.0212198670471427 * c - 0.486202252566915 * k +
        0.000708493021432151 * d + 6.53748071090512e-05 * b * a + 0.000954681944173997 * a * c +
        0.0137668025870029 * k * a - 3.53178205337549e-05 * a * d - 0.000430013497653583 * c * b +
        0.00801777130628981 * k * b - 7.81197469274188e-05 * b * d + 0.022937829431908 * t * c +
        0.119481352342635 * k * t + 0.00455517543391641 * t * d + 0.00831485687223078 * k * c -
        9.7597660122546e-05 * d * c;
}

// Combines the best read score s with the share f of covering reads that have a record; s = 2 and
// f = 0.5 give about 1.66. More records do not always help: for s near 0 the value rises with f
// only up to about 0.35 and falls beyond it.
double LocusLlr(double s, double f)
{
    return 0.060773 + 0.1379427 * s + 1.2477933 * f - 0.0047538 * s * s - 1.7787847 * f * f -
        0.0364597 * s * f - std::log(0.3);
}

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

}  // namespace

void IndelDetector::AnalyzeLoci(Contig& contig)
{
    // Hit positions; complemented reads report the far end of the indel.
    std::vector<int> hits;
    for (auto& entry : records) {
        IndelRecord& record = entry.second;
        const Sequence* read = contig.FindSequence(entry.first);
        // Changes the stored record, for example from position 200 with length 4 to 196, so a
        // second call on the same records would move them again. It must come before the tables
        // and the clustering, which both use the new position. The length is subtracted as it
        // stands because ScoreIndel leaves it without a sign.
        if (read && read->complemented)
            record.indelPosn = std::max(1, record.indelPosn - record.indelLen);
        // Only these records can found a locus. Weaker ones, down to the -7.0 of a rejected fit,
        // still count in AnalyzeLocus if they fall inside it.
        if (record.llr > -1.0)
            hits.push_back(record.indelPosn);
    }

    if (writeData) {
        FindRepeats(contig);
        PrintRecordHeader(std::cout);
        for (auto& entry : records) {
            SetDebugRepeatPosition(contig, entry.second);
            std::cout << std::setw(30) << (entry.first.data ? entry.first.data : "") << ' ';
            PrintRecord(std::cout, entry.second);
        }
    }

    if (!hits.empty()) {
        std::vector<IndelLocus> loci = BuildLoci(hits, kLocusGap, kLocusSpan);
        std::cerr << "Analyzing " << loci.size() << " indel loci.\n";
        ProgressMeter meter(static_cast<int>(loci.size()));
        for (IndelLocus& locus : loci) {
            AnalyzeLocus(contig, locus);
            meter.Advance(nullptr);
        }
        if (writeData)
            PrintLoci(std::cout, loci);
    }
    // Done even when there were no hits. The cursor is reset with the list so that it does not
    // point at a removed entry.
    contig.tandemRepeats.clear();
    contig.tandemRepeats.cursor = contig.tandemRepeats.end();
}

// Gathers the records inside the locus, scores it, and finds the reads that cover it. Reads with a
// hit are called first, and the others are then judged by their alignment around the locus. Each
// return before step 7 is complete leaves the contig without a site, navigation entry or read
// calls for this locus, though the scores already written to the locus remain for PrintLoci.
void IndelDetector::AnalyzeLocus(Contig& contig, IndelLocus& locus)
{
    const TextSequence& active = *contig.activeSequence;
    const int m = active.unpaddedLength;
    const bool grouping = contig.sourceIdLength != 0;
    auto inLocus = [&](const IndelRecord& r) {
        return r.indelPosn >= locus.start && r.indelPosn <= locus.end;
    };

    // 1. The locus's evidence and its best hit.
    locus.llr = locus.seqllr = -1e20;
    locus.dbmsatPosn = -1;
    locus.cardinality = 0;
    std::string bestName;
    int bestPercent = 0;
    for (const auto& entry : records) {
        const IndelRecord& r = entry.second;
        if (!inLocus(r))
            continue;
        // Counts every record in the locus, whatever its score.
        ++locus.cardinality;
        if (locus.dbmsatPosn == -1 && r.dbmsatPosn != -1)
            locus.dbmsatPosn = r.dbmsatPosn;
        // Strictly greater, so the first of equally good records supplies the position, length and
        // read name of the locus.
        if (r.llr > locus.seqllr) {
            locus.seqllr = r.llr;
            locus.posn = r.indelPosn;
            locus.indelLen = r.indelLen;
            locus.msatPosn = r.msatPosn;
            bestName = ToStdString(entry.first);
            bestPercent = Percent(Logistic(r.llr));
        }
    }
    // 2. The locus score.
    if (locus.cardinality == 0)
        return;
    const int covering = CountReadsNear(locus.posn, contig, 3);
    // The small term avoids a division by zero when no read covers the position; 8 records over 16
    // reads give almost exactly 0.5.
    locus.fracNR = locus.cardinality / (covering + 0.0001);
    locus.llr = LocusLlr(locus.seqllr, locus.fracNR);
    const int percent = Percent(Logistic(locus.llr));
    if (percent < contig.indelScoreLimit)
        return;
    // 3.
    IndelSite site;
    // Filled in now but stored only in step 7, once a positive read is found.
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

    // 4. The reads that cover the locus.
    StateMap states;
    // Ten bases to either side, kept within 10..m - 10: posn = 15 and m = 500 give 10..25.
    const int lo = std::max(10, locus.posn - 10);
    const int hi = std::min(m - 10, locus.posn + 10);
    for (Sequence* read : contig) {
        if (!read->HasBaseBetween(lo, hi))
            continue;
        // Keyed by name, so reads that share a name share one state, and the later one in the
        // contig takes its place.
        ReadState& state = states[read->name];
        state.read = read;
        if (grouping)
            state.sample = read->GetSourceId(contig.sourceIdLength, contig.sourceIdStart);
    }

    SampleMap samples;
    if (!grouping) {
        // 5. Each read is called from its own hit.
        for (const auto& entry : records) {
            const IndelRecord& r = entry.second;
            if (!inLocus(r))
                continue;
            // The shift lets a hit slightly below zero count as positive: llr = -0.4 gives 0.1 and
            // letter 'p', while -0.7 gives -0.2 and only a posterior, so the read is still judged
            // by its alignment.
            const double x = r.llr + 0.5;
            const std::string name = ToStdString(entry.first);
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
                state.letter = 'p';
            } else {
                state.hitPosition = state.hitLength = 0;
            }
        }
    } else {
        // 6.1 Each sample's best hit.
        for (const auto& entry : states) {
            const auto record = records.find(String(entry.first));
            // A read without a record in this locus takes -7.0, the score ScoreIndel gives a
            // rejected fit, so each sample has a best hit even if none of its reads shows an
            // indel.
            const double llr =
                record != records.end() && inLocus(record->second) ? record->second.llr : -7.0;
            SampleState& sample = samples[ToStdString(entry.second.sample)];
            if (!sample.hasHit || llr > sample.hitLlr) {
                sample.hasHit = true;
                sample.hitLlr = llr;
                sample.bestHitRead = entry.first;
            }
        }
        // 6.2 Two passes of the prior over the samples.
        double prior = 0.05;
        // The first pass uses a prior of 0.05, log odds of about -2.94; the mean posterior it
        // yields, if higher, is the prior of the second. The posteriors kept are those of the
        // second pass, so a hit found in many samples strengthens each of them.
        for (int pass = 0; pass < 2; ++pass) {
            const double logOdds = std::log(prior / (1.0 - prior));
            double sum = 0.0;
            for (auto& entry : samples) {
                entry.second.posterior = Logistic(entry.second.hitLlr + logOdds);
                sum += entry.second.posterior;
            }
            const double mean = samples.empty() ? 0.0 : sum / samples.size();
            prior = mean > 0.05 ? mean : 0.05;
        }
        // 6.3 and 6.4 Every read of a sample takes the sample's call.
        for (auto& entry : samples) {
            const SampleState& sample = entry.second;
            int hitPosition = 0;
            int hitLength = 0;
            const auto best = records.find(String(sample.bestHitRead));
            if (best != records.end()) {
                hitPosition = best->second.indelPosn;
                hitLength = best->second.indelLen;
            }
            for (auto& read : states) {
                ReadState& state = read.second;
                if (state.letter != 'a' || ToStdString(state.sample) != entry.first)
                    continue;
                state.hasPosterior = true;
                state.posterior = sample.posterior;
                state.percent = Percent(sample.posterior);
                // One strong read makes all covering reads of its sample positive, with the
                // position and length of that read. In a sample below 0.5 the reads stay at 'a'
                // and go on to the alignment steps.
                if (sample.posterior >= 0.5) {
                    state.letter = 'p';
                    state.hitPosition = hitPosition;
                    state.hitLength = hitLength;
                } else {
                    state.hitPosition = state.hitLength = 0;
                }
            }
        }
    }

    // 7. A called locus needs a positive read.
    bool positive = false;
    for (const auto& entry : states)
        positive = positive || entry.second.letter == 'p';
    if (!positive)
        return;
    // From here on the locus is final: the site, its navigation entry and the read calls at the
    // end belong together.
    contig.indelSites.push_back(site);
    IndelNavEntry nav;
    nav.readName = String(bestName);
    nav.scorePercent = percent;
    nav.readPercent = bestPercent;
    nav.position = locus.posn;
    nav.indelLength = locus.indelLen;
    nav.msatPosn = locus.msatPosn;
    contig.indelNavEntries.push_back(nav);

    // 8. The alignment window.
    const int w = std::min(6 * std::abs(locus.indelLen) + 50, 120);
    const int s = std::max(10, locus.posn - w / 2);
    const int e = std::min(m - 10, locus.posn + w / 2);
    // Positive reads are left out, as their call already rests on the trace.
    for (auto& entry : states)
        if (entry.second.letter == 'a')
            entry.second.hasScores = true;

    // 9. Extra read bases.
    int alignedEvidence = 0;
    for (auto& entry : states) {
        ReadState& state = entry.second;
        if (!state.hasScores)
            continue;
        Sequence* read = state.read ? state.read : contig.FindSequence(String(entry.first));
        if (!read || !read->valid) {
            // Becomes 'N' in step 12, whatever the scores say.
            state.letter = 'z';
            continue;
        }
        const IndelRegionStats r = read->GetExtraBaseStats(s, e - s, active);
        state.scoreA = ScoreA(r, locus.indelLen);
        if (!r.valid) {
            state.letter = 'z';
            continue;
        }
        if (grouping) {
            SampleState& sample = samples[ToStdString(state.sample)];
            sample.byExtraBaseQuality.Offer(r.extraBaseQuality, entry.first);
            sample.byMeanQuality.Offer(r.meanQuality, entry.first);
        }
        if (state.scoreA > kScoreLimit)
            ++alignedEvidence;
    }
    // 10. Discontinuities, unless the extra bases already told.
    const bool discontinuityMode = alignedEvidence <= 1;
    if (discontinuityMode) {
        for (auto& entry : states) {
            ReadState& state = entry.second;
            if (!state.hasScores || state.letter == 'z')
                continue;
            Sequence* read = state.read ? state.read : contig.FindSequence(String(entry.first));
            const IndelRegionStats r = read->GetIndelRegionStats(s, e - s, active);
            // scoreB stays at kNoScore, so a read that reaches the score test in step 12 falls on
            // the 'L' side.
            if (!r.valid)
                continue;
            state.scoreB = ScoreB(r, locus.indelLen);
            if (grouping)
                samples[ToStdString(state.sample)].byLocalQuality.Offer(
                    r.localQuality, entry.first);
        }
    }
    // 11. With samples, only chosen reads of a sample are called.
    if (grouping) {
        for (const auto& sampleEntry : samples) {
            const SampleState& sample = sampleEntry.second;
            for (auto& entry : states) {
                ReadState& state = entry.second;
                if (state.letter != 'a' || ToStdString(state.sample) != sampleEntry.first)
                    continue;
                // Both 'l' and 's' only mark a read as chosen, because step 12 treats them alike
                // and goes by the score. 'w' is what keeps the other reads of the sample from
                // being called.
                if (!discontinuityMode)
                    state.letter =
                        sample.byExtraBaseQuality.Is(entry.first) && state.scoreA > kScoreLimit
                        ? 'l'
                        : sample.byMeanQuality.Is(entry.first) ? 's'
                                                               : 'w';
                else
                    state.letter =
                        sample.byLocalQuality.Is(entry.first) && state.scoreB > kScoreLimit ? 's'
                        : sample.byMeanQuality.Is(entry.first)                              ? 'l'
                                                                                            : 'w';
            }
        }
    }
    // 12. The final calls.
    std::map<std::string, IndelReadCall> calls;
    const int aligned = AlignedPositionOf(active, locus.posn);
    for (auto& entry : states) {
        ReadState& state = entry.second;
        IndelReadCall call;
        call.position = locus.posn;
        call.msatPosn = locus.msatPosn;
        call.percent = -1;
        if (state.letter == 'z' || (grouping && !state.hasPosterior)) {
            call.state = 'N';
        } else if (state.letter == 'p') {
            call.state = 'H';
            call.posterior = state.posterior;
            call.percent = state.percent;
            call.hitPosition = state.hitPosition;
            call.hitLength = state.hitLength;
        } else if (state.letter == 'w') {
            call.state = 'w';
        } else {
            call.posterior = state.hasPosterior ? state.posterior : 0.0;
            call.percent = state.hasPosterior ? state.percent : 0;
            // The two modes mirror each other: a scoreB above the limit means 'S', but a scoreA
            // above it means 'L'.
            if (discontinuityMode)
                call.state = state.scoreB > kScoreLimit ? 'S' : 'L';
            else
                call.state = state.scoreA > kScoreLimit ? 'L' : 'S';
        }
        // A read brought in by its hit alone has no pointer yet and is looked up by name.
        Sequence* read = state.read ? state.read : contig.FindSequence(String(entry.first));
        // Comes before the test for a base at the locus, so a positive read keeps its flag even if
        // its call turns into 'X' below.
        if (read && call.state == 'H')
            read->indelFlag = true;
        if (read && read->HasBaseAt(aligned)) {
            call.readPosition = read->GetReadPosition(aligned);
        } else {
            // A fixed position stands in because the read has no base there; the posterior,
            // percent and hit fields keep what was set above.
            call.readPosition = 10;
            call.state = 'X';
        }
        calls.emplace(entry.first, call);
    }
    // 13.
    contig.indelReadCalls.emplace(locus.posn, calls);
}

}  // namespace Duskmar
