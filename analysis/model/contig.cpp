#include "analysis/model/contig.h"

#include <algorithm>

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

Sequence* Contig::FindSequence(const String& name) const
{
    const std::string key(name.data ? name.data : "", static_cast<size_t>(name.length));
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
    int last = -1;
    for (int p = reversed ? positions - 1 : 0; p >= 0 && p < positions; p += step) {
        if (!activeSequence->IsAlignedPosition(p) || coverage[p] == last)
            continue;
        out.Append(static_cast<long>(activeSequence->GetCurrentPosition()));
        out.Append(static_cast<long>(coverage[p]));
        last = coverage[p];
    }
    out.Append(static_cast<long>(activeSequence->unpaddedLength));
}

void Contig::SortSequencesByName()
{
    this->sort(Sequence::LessByName);
}

}  // namespace Duskmar
