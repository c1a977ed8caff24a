/*
 * Looks for insertions and deletions in each read of a contig by scoring the read against the
 * contig's active sequence, and keeps one record per scored read. Preparation must come first,
 * because it fills the tandem repeats, the indel length limits and the read depths that the scan
 * then uses. Each scan maps the readable part of a read to consensus positions, cuts it at long
 * repeats, scores the first piece and falls back to the whole region. The records gather in a map
 * keyed by read name, which the loci analysis follows.
 */
#include "analysis/detect/indel_detector.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <stdexcept>

#include "analysis/detect/indel_likelihood_data.h"
#include "analysis/model/contig.h"
#include "analysis/model/sequence.h"
#include "analysis/model/text_sequence.h"
#include "lib/progress_meter.h"
#include "lib/output_route.h"

namespace Duskmar {

namespace {

// The constructor passes the length of this list to Fill as a literal 15, and that of the next as
// 5, so a list and its count must change together.
const char* const kHetExpected[] = {
    "AB", "AC", "AG", "AN", "AT", "CB", "CG", "CN", "CT", "GB", "GN", "GT", "NN", "NT", "TB"};
const char* const kHomExpected[] = {"AN", "CN", "GN", "NN", "TN"};

// The read scan's alignment settings.
const int kBand = 20;
const double kGapProbability = 0.05;
// A first-interval hit above this is taken as it is.
const double kAcceptedLlr = -1.5;
// A whole-region hit needs the nearest repeat farther away than this.
const int kRepeatDistance = 60;
// Must stay above kRepeatDistance, so that a whole-region hit with no repeat in its range passes
// the distance test.
const int kNoRepeatDistance = 999;

int ConsensusPosition(const TextSequence& active, int aligned)
{
    return active.GetUnpaddedPositionClamped(aligned);
}

// A repeat splits a read's region when it is a homopolymer or has at least
// nine copies. Both ends of a repeat count as inside it, so its length is
// |re - rs| + 1: a period-2 repeat of 9 copies (rs .. rs + 18) splits, one
// of 8 does not.
bool Splits(int rs, int re, int period)
{
    // The small addition pushes exact multiples just below the whole number: at period 2 a length
    // of 18 gives slightly under 9 and does not split, while 19 gives about 9.5 and does. Periods
    // of 1 or less return before the division.
    return period <= 1 || std::trunc((std::abs(re - rs) + 1) / (period + 0.00001)) >= 9;
}

}  // namespace

IndelDetector::IndelDetector(bool writeData, const std::vector<unsigned long>& repeatMinimums)
    : maxInsertion(0), maxDeletion(0), repeatMinimums(repeatMinimums), writeData(writeData)
{
    // Both tables come from one array: the value returned by the first Fill is the offset at which
    // the homozygous data starts, so this call has to run first.
    const int het = hetTable.Fill(kIndelLikelihoodData, kHetExpected, 15);
    homTable.Fill(kIndelLikelihoodData + het, kHomExpected, 5);
}

IndelDetector::~IndelDetector() = default;

void IndelDetector::FindRepeats(Contig& contig) const
{
    contig.tandemRepeats.clear();
    // The cursor is reset with the clear, so that it cannot keep pointing at an entry that has
    // gone.
    contig.tandemRepeats.cursor = contig.tandemRepeats.end();
    contig.activeSequence->FindTandemRepeats(contig.tandemRepeats, repeatMinimums);
}

void IndelDetector::PrintRepeats(const Contig& contig) const
{
    for (const auto& entry : contig.tandemRepeats)
        OutputRoute::Out() << std::setw(10) << entry.second.position << ' ' << std::setw(10)
                           << entry.second.end << ' ' << std::setw(10) << entry.second.period
                           << '\n';
}

void IndelDetector::PrepareContig(Contig& contig)
{
    FindRepeats(contig);
    if (writeData)
        PrintRepeats(contig);
    // Both limits are zero until this runs, and ScanSequence derives its minimum region length
    // from them.
    maxInsertion = maxDeletion = contig.maxIndelLength;
    OutputRoute::Err() << "Searching for indel sites with insertion/deletion lengths up to "
                       << maxInsertion << "/" << maxDeletion << "\n";
    const int m = contig.activeSequence->unpaddedLength;
    if (writeData && m > 20)
        for (int p = 10; p <= m - 11; ++p)
            readDepth[p] = CountReadsWithBase(p, contig);
}

// Adds to the counts PrepareContig stored, within the same range of 10 to m - 11. A read already
// in the contig at that time was counted there, and would count twice if passed here.
void IndelDetector::AddLoadedRead(Contig& contig, Sequence& read)
{
    const TextSequence& active = *contig.activeSequence;
    const int m = active.unpaddedLength;
    if (!writeData || m <= 20 || read.paddedLength == 0)
        return;
    const int first = std::max(10, ConsensusPosition(active, read.alignStart));
    const int last =
        std::min(m - 11, ConsensusPosition(active, read.alignStart + read.paddedLength - 1) + 1);
    for (int p = first; p <= last; ++p)
        if (read.HasCalledBaseAt(active.GetAlignedPosition(p)))
            ++readDepth[p];
}

// A read whose lookup throws out_of_range counts as having no base at the position, and the loop
// goes on to the next read. Reads are counted whether or not they are marked valid.
int IndelDetector::CountReadsWithBase(int position, Contig& contig) const
{
    int count = 0;
    for (Sequence* read : contig) {
        try {
            if (read->HasCalledBaseAt(contig.activeSequence->GetAlignedPosition(position)))
                ++count;
        } catch (const std::out_of_range&) {
        }
    }
    return count;
}

// Counts a read once, however many bases it has in the window, which holds 2 * halfWidth positions
// and leans left: position 100 with halfWidth 5 covers 95 to 104.
int IndelDetector::CountReadsNear(int position, Contig& contig, int halfWidth) const
{
    int count = 0;
    const int m = contig.activeSequence->unpaddedLength;
    for (Sequence* read : contig) {
        for (int x = position - halfWidth; x <= position + halfWidth - 1; ++x) {
            if (x > m)
                break;
            if (read->HasCalledBaseAt(contig.activeSequence->GetAlignedPosition(x))) {
                ++count;
                break;
            }
        }
    }
    return count;
}

// Considers just the repeats lying wholly inside record.start to record.end, so those fields,
// complement and indelPosn must be set beforehand. For a hit at 300 and a repeat at 200 to 220, a
// forward read gets distance 80 and position 199, a complemented one distance 100 and position
// 221. On a tie the earlier map entry stays.
RepeatHit IndelDetector::FindNearestRepeat(const Contig& contig, const IndelRecord& record) const
{
    RepeatHit hit;
    const TextSequence& active = *contig.activeSequence;
    for (const auto& entry : contig.tandemRepeats) {
        const int rs = ConsensusPosition(active, entry.second.position);
        const int re = ConsensusPosition(active, entry.second.end);
        if (rs < record.start || re > record.end)
            continue;
        const int distance = std::abs((record.complement ? rs : re) - record.indelPosn);
        if (hit.position == -1 || distance < hit.distance) {
            hit.distance = distance;
            hit.position = record.complement ? re + 1 : rs - 1;
        }
    }
    return hit;
}

// With no qualifying repeat both positions become -1 and msDist keeps the caller's value, which is
// why ScanSequence presets it.
void IndelDetector::SetNearestRepeat(const Contig& contig, IndelRecord& record) const
{
    const RepeatHit hit = FindNearestRepeat(contig, record);
    record.msatPosn = record.dbmsatPosn = hit.position;
    if (hit.position != -1)
        record.msDist = hit.distance;
}

void IndelDetector::SetDebugRepeatPosition(const Contig& contig, IndelRecord& record) const
{
    record.dbmsatPosn = FindNearestRepeat(contig, record).position;
}

// Returns at least one interval, and together they cover start to end without gaps. The repeat
// goes to the piece a read reaches later: with a homopolymer at 200 to 220 in 100 to 500, a
// forward read gets 100-199 and 200-500, a complemented one 100-220 and 221-500.
std::vector<std::pair<int, int>> IndelDetector::GetRepeatFreeIntervals(
    const Contig& contig, int start, int end, bool complemented) const
{
    std::vector<std::pair<int, int>> intervals;
    const TextSequence& active = *contig.activeSequence;
    int current = start;
    for (const auto& entry : contig.tandemRepeats) {
        const int rs = ConsensusPosition(active, entry.second.position);
        const int re = ConsensusPosition(active, entry.second.end);
        if (!Splits(rs, re, entry.second.period))
            continue;
        if (!complemented && rs > current && re <= end) {
            intervals.emplace_back(current, rs - 1);
            current = rs;
        } else if (complemented && rs >= current && re < end) {
            intervals.emplace_back(current, re);
            current = re + 1;
        }
    }
    intervals.emplace_back(current, end);
    return intervals;
}

void IndelDetector::ScanSequence(Contig& contig, Sequence& read, const TextSequence& active)
{
    const int n = read.unpaddedLength;
    const int m = active.unpaddedLength;
    auto consensusOf = [&](int i) { return ConsensusPosition(active, read.GetAlignedPosition(i)); };

    // The search region: from the start of good quality as far as the read
    // is readable.
    const int s = std::max(3, read.GetQualityStart());
    // A complemented read is entered from its far end, so the start is mirrored: with n = 500 and
    // s = 20 it begins at base 481.
    const int p = read.complemented ? n + 1 - s : s;
    const int length = read.GetReadableLength(p);
    // Nothing readable: the region would start before the read's map.
    if (length < 1)
        return;
    const int regionStart = read.complemented ? consensusOf(p - length) : consensusOf(p);
    const int regionEnd = read.complemented ? consensusOf(p) : consensusOf(p + length - 1);

    // The region split at the tandem repeats it crosses.
    const std::vector<std::pair<int, int>> intervals =
        GetRepeatFreeIntervals(contig, regionStart, regionEnd, read.complemented);
    const bool split = intervals.size() >= 2;
    IndelRecord record;
    record.scanStart = regionStart;
    record.scanEnd = regionEnd;
    record.llr = IndelRecord::kRejected;
    const int shortest = maxInsertion + maxDeletion;

    // The first repeat-free interval in the read direction.
    if (split) {
        // A complemented read runs down the consensus, so the interval it meets first is the last
        // in the list.
        const std::pair<int, int>& first = read.complemented ? intervals.back() : intervals.front();
        record.scanStart = first.first;
        record.scanEnd = first.second;
        if (std::abs(first.second - first.first) >= shortest) {
            read.ScoreIndel(first.first, first.second, active, record, *this, maxInsertion,
                maxDeletion, kBand, kGapProbability);
            record.complement = read.complemented;
            record.start = first.first;
            record.end = first.second;
        }
    }
    // Without an accepted hit there, the whole region is scored.
    if (!(split && record.llr > kAcceptedLlr)) {
        // Clears any score left by the first interval. If the whole region is too short as well,
        // the read leaves no record.
        record.llr = IndelRecord::kRejected;
        if (std::abs(regionEnd - regionStart) < shortest)
            return;
        read.ScoreIndel(regionStart, regionEnd, active, record, *this, maxInsertion, maxDeletion,
            kBand, kGapProbability);
        record.complement = read.complemented;
        record.msDist = kNoRepeatDistance;
        record.start = regionStart;
        record.end = regionEnd;
        SetNearestRepeat(contig, record);
        // A hit near a repeat, or one the first interval already saw, is
        // rejected.
        const bool nearFirst = split &&
            (read.complemented ? record.indelPosn > record.scanStart - 20
                               : record.indelPosn < record.scanEnd + 20);
        // scanStart and scanEnd still hold the first interval here. If that was 100 to 199 on a
        // forward read, a hit at 218 is rejected and one at 219 passes this test; a repeat
        // distance of 60 is rejected and 61 passes. A rejected read is still recorded, with
        // position 0.
        if (!(record.msDist > kRepeatDistance && !nearFirst)) {
            record.llr = IndelRecord::kRejected;
            record.indelPosn = 0;
        }
    }
    // The read depth at the hit, for the data tables.
    if (writeData) {
        record.nAlnReads = 1;
        if (record.indelPosn > 10 && record.indelPosn < m - 10) {
            // Looked up with find, so that a missing position does not add an entry to the map.
            const auto depth = readDepth.find(record.indelPosn);
            record.nAlnReads = std::max(1, depth == readDepth.end() ? 0 : depth->second);
        }
    }
    // One record per read, kept by its name.
    records.emplace(String(read.name), record);
}

void IndelDetector::Run(Contig& contig)
{
    PrepareContig(contig);
    ProgressMeter meter(static_cast<int>(contig.size()));
    for (Sequence* read : contig) {
        if (read->valid)
            ScanSequence(contig, *read, *contig.activeSequence);
        // Advances for skipped reads too, since the meter was sized for all reads in the contig.
        meter.Advance(nullptr);
    }
    AnalyzeLoci(contig);
}

}  // namespace Duskmar
