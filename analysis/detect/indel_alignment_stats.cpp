// The read operations around an indel that do not fit a model: how far a
// read is worth scanning, and how the assembler aligned it near a locus.
#include <algorithm>
#include <cstdlib>

#include "analysis/detect/indel_region_stats.h"
#include "analysis/model/contig.h"
#include "analysis/model/sequence.h"
#include "analysis/model/text_sequence.h"

namespace Duskmar {

namespace {

// Read index 900, counted from where the read starts, bounds the search for
// runs of N calls (not the length returned).
const int kSearchLimit = 899;
const int kNRun = 8;

}  // namespace

// Counts the bases from p in the read's direction, towards lower indices for a complemented read,
// up to the first run of eight N calls. The result is at most the distance to the read's end less
// 20, so close to that end it can be 0 or negative and callers must check it.
int Sequence::GetReadableLength(int p)
{
    const int n = unpaddedLength;
    auto peak = [&](int i) {
        return i >= 0 && static_cast<size_t>(i) < peakPositions.size()
            ? peakPositions[static_cast<size_t>(i)]
            : -1;
    };
    int run = 0;
    // One step of the walk; true when a run of N calls is complete.
    auto visit = [&](int i, int neighbour) {
        // Neighbouring calls with the same peak position count as one: the second neither
        // lengthens nor breaks the run.
        if (peak(i) == peak(neighbour))
            return false;
        if (base1[i] == 'N')
            ++run;
        else
            run = 0;
        return run >= kNRun;
    };
    if (!complemented) {
        const int fallback = n - p - 20;
        // The loop below tests its bounds only after a visit, so the first index is checked here.
        if (p + 1 >= n - 2 || p + 1 > kSearchLimit)
            return fallback;
        for (int i = p + 1;; ++i) {
            // i is the eighth N of the run, so 7 is taken off to stop before the first: with p =
            // 30 and N calls at 200..207 the result is 207 - 30 - 7 = 170, the bases 30..199.
            if (visit(i, i - 1))
                return std::min(fallback, i - p - 7);
            if (i + 1 >= n - 2 || i + 1 > kSearchLimit)
                return fallback;
        }
    }
    const int fallback = p - 20;
    // The mirror image of the case above: n - p plays the part of the index, as a complemented
    // read starts at its high end.
    if (!(p - 1 > 2 && n - p < kSearchLimit + 1))
        return fallback;
    for (int i = p - 1;; --i) {
        if (visit(i, i + 1))
            return std::min(fallback, p - i - 7);
        if (i - 1 < 3 || n - i > kSearchLimit)
            return fallback;
    }
}

namespace {

// The read's view of consensus positions.
class ReadWindow {
public:
    ReadWindow(Sequence& read, const TextSequence& consensus) : read(read), consensus(consensus) { }

    // For a complemented read the position is mirrored: with 500 bases, 1 becomes 500 and 500
    // becomes 1.
    int ReadIndexAt(int x) const
    {
        const int r = read.GetReadPosition(consensus.GetAlignedPosition(x));
        return read.complemented ? read.unpaddedLength + 1 - r : r;
    }

    int ConsensusOf(int i) const
    {
        return consensus.GetUnpaddedPosition(read.GetAlignedPosition(i));
    }

    // Indices outside the read count as quality 0, so windows that stick out lower a mean instead
    // of failing.
    int Quality(int i) const
    {
        return i >= 0 && static_cast<size_t>(i) < read.quality.size()
            ? read.quality[static_cast<size_t>(i)]
            : 0;
    }

    int Peak(int i) const
    {
        return i >= 0 && static_cast<size_t>(i) < read.peakPositions.size()
            ? read.peakPositions[static_cast<size_t>(i)]
            : 0;
    }

    // Moves the window inside the read's high-quality window; false when
    // too little of it is left.
    bool Clip(int& start, int& length, int minimum) const
    {
        // With a quality window of 100..300, a start of 95 and a length of 50, the start moves to
        // 102 and the length drops by 7 to 43, so the far end stays where it was. The length is
        // then held so that the window ends before qe - 2.
        const int qs = ConsensusOf(read.qualityStart);
        const int qe = ConsensusOf(read.qualityEnd);
        if (start < qs + 2) {
            length -= qs + 2 - start;
            start = qs + 2;
        }
        length = std::min(length, qe - start - 2);
        return length >= minimum;
    }

    // The length must not be 0; the callers make sure of it by clipping to a minimum of 3 first.
    int MeanQuality(int start, int length) const
    {
        int sum = 0;
        for (int x = start; x < start + length; ++x)
            sum += Quality(ReadIndexAt(x));
        return sum / length;
    }

private:
    Sequence& read;
    const TextSequence& consensus;
};

}  // namespace

// Walks the consensus positions and treats each place where the read index does not rise by
// exactly one as an event. Quality and peak spacing around the events are averaged. A window too
// short after clipping returns the stats with valid not set.
IndelRegionStats Sequence::GetIndelRegionStats(int start, int length, const TextSequence& consensus)
{
    IndelRegionStats stats;
    const ReadWindow window(*this, consensus);
    if (!window.Clip(start, length, 3))
        return stats;
    stats.meanQuality = window.MeanQuality(start, length);
    const int n = unpaddedLength;
    int qualitySum = 0;
    double ratioSum = 0.0;
    int previous = window.ReadIndexAt(start);
    for (int x = start + 1; x < start + length; ++x) {
        const int i = window.ReadIndexAt(x);
        // Both directions count: indices 40, 41, 43 skip a read base and 40, 41, 41 repeat one,
        // and each gives one event.
        const bool discontinuity = i != previous + 1;
        previous = i;
        if (!discontinuity)
            continue;
        ++stats.eventCount;
        // Up to five bases on either side, kept inside the read: an event at 43 looks at 38..48.
        const int lo = std::max(1, i - 5);
        int hi = i;
        for (int moved = 0; moved < 5 && hi + 1 < n - 2; ++moved)
            ++hi;
        if (lo > hi) {
            // The same value that the division below gives when no distance is usable, 99999 /
            // 0.0001.
            ratioSum += 999990000.0;
            continue;
        }
        int sum = 0;
        for (int k = lo; k <= hi; ++k)
            sum += window.Quality(k);
        qualitySum += sum / (hi - lo + 1);
        int smallest = 99999;
        int largest = 0;
        for (int k = lo; k < hi; ++k) {
            const int distance = window.Peak(k + 1) - window.Peak(k);
            if (distance < 1)
                continue;
            smallest = std::min(smallest, distance);
            largest = std::max(largest, distance);
        }
        // Close to 1 for evenly spaced peaks and small where one is squeezed: distances 10, 12 and
        // 5 give about 0.42. The small addition keeps the divisor from being 0.
        ratioSum += smallest / (largest + 0.0001);
    }
    if (stats.eventCount > 0) {
        stats.localQuality = qualitySum / stats.eventCount;
        stats.spacingRatio = ratioSum / stats.eventCount;
    }
    stats.valid = true;
    return stats;
}

// Counts read bases beyond the consensus, net of consensus positions for which the read has no
// base of its own. An extraBaseQuality of -1 marks a window that was too short, 0 one without a
// net surplus.
IndelRegionStats Sequence::GetExtraBaseStats(int start, int length, const TextSequence& consensus)
{
    IndelRegionStats stats;
    const ReadWindow window(*this, consensus);
    if (!window.Clip(start, length, 3)) {
        stats.extraBaseQuality = -1;
        return stats;
    }
    stats.meanQuality = window.MeanQuality(start, length);
    int missing = 0;
    int previous = window.ReadIndexAt(start);
    for (int x = start + 1; x < start + length; ++x) {
        const int i = window.ReadIndexAt(x);
        // The read index stands still where the read lacks a base.
        if (i == previous)
            ++missing;
        previous = i;
    }
    int extra = 0;
    int extraQuality = 0;
    const int first = window.ReadIndexAt(start);
    int previousPosition = window.ConsensusOf(first);
    for (int i = first + 1; i < first + length; ++i) {
        const int position = window.ConsensusOf(i);
        // Two read bases at one consensus position: the second is extra.
        if (position == previousPosition) {
            ++extra;
            extraQuality += window.Quality(i);
        }
        previousPosition = position;
    }
    // Three extra and one missing base leave 2. A net count of at least 1 means extra is at least
    // 1, so the division is defined; the quality is the mean over all the extra bases.
    stats.eventCount = std::max(0, extra - missing);
    stats.extraBaseQuality = stats.eventCount >= 1 ? extraQuality / extra : 0;
    stats.valid = true;
    return stats;
}

// Takes unpadded positions of the active sequence, with to left out; an empty range or a read
// without a contig gives false.
bool Sequence::HasBaseBetween(int from, int to)
{
    if (!contig)
        return false;
    const TextSequence& active = *contig->activeSequence;
    for (int x = from; x < to; ++x)
        if (HasCalledBaseAt(active.GetAlignedPosition(x)))
            return true;
    return false;
}

}  // namespace Duskmar
