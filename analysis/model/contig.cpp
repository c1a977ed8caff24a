/*
 * Keeps a contig's consensus, reads and coverage, and the per-position vectors that the analysis
 * works in. After StartWorkingWindow those vectors cover only a moving stretch:
 * ExtendWorkingVectors adds zeroed positions at the right, DropWorkingVectorsBefore removes
 * finished ones at the left, and workingOrigin ties index 0 to a contig position. SetConsensus has
 * to come before extending, since it sets the padded length that bounds the window.
 */
#include "analysis/model/contig.h"

#include <algorithm>
#include <cstddef>

#include "lib/long_vector.h"

namespace Duskmar {

Contig::Contig(const Options* options)
    : options(options),
      longestNameLength(0),
      activeSequence(&consensus),
      paddedLength(0),
      maxIndelLength(0),
      indelDetection(false),
      sourceIdLength(0),
      sourceIdStart(0),
      indelScoreLimit(80.0f)
{
}

Contig::~Contig()
{
    DeleteAll();
}

void Contig::SetConsensus(const std::string& paddedText)
{
    consensus.SetSequence(paddedText);
    paddedLength = static_cast<int>(paddedText.size());
    coverage.assign(static_cast<size_t>(paddedLength), 0);
}

namespace {

// Positions behind the stages are dropped in chunks at least this long
// and at least as long as what stays, so that each is moved at most a few
// times.
const int kWorkingDropChunk = 4096;

}  // namespace

void Contig::StartWorkingWindow()
{
    workingWindow = true;
    workingOrigin = 0;
    for (int k = 0; k < 4; ++k) {
        // Swapping with an empty temporary gives the memory back, which clear() need not do.
        std::vector<int>().swap(baseCounts[k]);
        std::vector<double>().swap(strandSum[k]);
        std::vector<double>().swap(strandCount[k]);
        std::vector<double>().swap(strandMean[k]);
    }
}

void Contig::ExtendWorkingVectors(int end)
{
    if (!workingWindow)
        return;
    const int last = std::min(end, paddedLength);
    // The origin is tested first because WorkingIndex would wrap to a huge unsigned value for an
    // earlier position. The vectors are resized together, so baseCounts[0] speaks for all.
    if (last <= workingOrigin || WorkingIndex(last) <= baseCounts[0].size())
        return;
    const size_t size = WorkingIndex(last);
    for (int k = 0; k < 4; ++k) {
        baseCounts[k].resize(size, 0);
        strandSum[k].resize(size, 0.0);
        strandCount[k].resize(size, 0.0);
        strandMean[k].resize(size, 0.0);
    }
}

void Contig::DropWorkingVectorsBefore(int position)
{
    if (!workingWindow || position <= workingOrigin)
        return;
    const size_t behind = std::min(WorkingIndex(position), baseCounts[0].size());
    // With 10000 positions held from origin 0, position 4500 drops nothing, as 5500 would stay;
    // position 5000 drops 5000 and moves the origin to 5000.
    if (behind < static_cast<size_t>(kWorkingDropChunk) || behind < baseCounts[0].size() - behind)
        return;
    const auto drop = static_cast<std::ptrdiff_t>(behind);
    for (int k = 0; k < 4; ++k) {
        baseCounts[k].erase(baseCounts[k].begin(), baseCounts[k].begin() + drop);
        strandSum[k].erase(strandSum[k].begin(), strandSum[k].begin() + drop);
        strandCount[k].erase(strandCount[k].begin(), strandCount[k].begin() + drop);
        strandMean[k].erase(strandMean[k].begin(), strandMean[k].begin() + drop);
    }
    workingOrigin += static_cast<int>(behind);
}

Sequence* Contig::FindSequence(const String& name) const
{
    const std::string key = name.AsStdString();
    const auto found = readsByName.find(key);
    return found == readsByName.end() ? nullptr : found->second;
}

void Contig::GetCoverageRuns(Vector<long>& out) const
{
    // The runs count the active sequence's own positions upward, as the
    // report's reference column does; a reference placed complemented
    // begins at the contig's right end.
    const int positions = std::min(paddedLength, static_cast<int>(coverage.size()));
    const bool reversed = activeSequence->complemented;
    const int step = reversed ? -1 : 1;
    // Coverage starts at zero, so -1 makes the first aligned position open a run even when nothing
    // covers it.
    int last = -1;
    for (int p = reversed ? positions - 1 : 0; p >= 0 && p < positions; p += step) {
        if (!activeSequence->IsAlignedPosition(p) || coverage[p] == last)
            continue;
        out.Append(static_cast<long>(activeSequence->GetCurrentPosition()));
        out.Append(static_cast<long>(coverage[p]));
        last = coverage[p];
    }
    // Coverage 2, 2, 5 over three aligned positions gives pairs for the first and third, then this
    // length: five entries.
    out.Append(static_cast<long>(activeSequence->unpaddedLength));
}

void Contig::SortSequencesByName()
{
    // Only the list's order changes; the reads stay where they are, so the pointers in readsByName
    // remain valid.
    this->sort(Sequence::LessByName);
}

}  // namespace Duskmar
