#include "analysis/model/column.h"

#include <iterator>
#include <memory>

#include "analysis/model/options.h"
#include "analysis/model/sequence.h"

namespace Duskmar {

namespace {

// The starting value of the strand maxima, below any read's log-odds.
const float kNoLogOdds = -80.0f;

}  // namespace

Source::Source(Sequence* first, char idLength, int idStart)
    : idStart(0),
      homTotal(0.0f),
      hetTotal(0.0f),
      homWeight(0.0f),
      hetWeight(0.0f),
      homOverflows(false),
      hetOverflows(false),
      homMax{kNoLogOdds, kNoLogOdds},
      hetMax{kNoLogOdds, kNoLogOdds},
      homAllele{0, 0},
      hetAllele{0, 0},
      posterior(0.0f),
      genotype(0),
      allele(0)
{
    Restart(first, idLength, idStart);
}

// The reads belong to the contig; only the ID and the nodes go.
Source::~Source() = default;

void Source::Restart(Sequence* first, char idLength, int idStart)
{
    clear();
    cursor = end();
    this->idStart = 0;
    homTotal = 0.0f;
    hetTotal = 0.0f;
    homWeight = 0.0f;
    hetWeight = 0.0f;
    homOverflows = false;
    hetOverflows = false;
    for (int s = 0; s < 2; ++s) {
        homMax[s] = kNoLogOdds;
        hetMax[s] = kNoLogOdds;
        homAllele[s] = 0;
        hetAllele[s] = 0;
    }
    posterior = 0.0f;
    genotype = 0;
    allele = 0;
    Append(first);
    id.Clear();
    if (idLength != 0) {
        this->idStart = idStart;
        id.Assign(first->GetSourceIdString(idLength, idStart).c_str());
    }
}

bool Source::Accept(Sequence* read)
{
    if (id.length == 0 || !read->MatchesSourceId(id, idStart))
        return false;
    Append(read);
    return true;
}

Column::Column() : sourceIdLength(0), sourceIdStart(0), snpMode(0), hetOnly(false) { }

Column::~Column()
{
    AutoPtrList<Source>::DeleteAll();
    for (Source* source : spare)
        delete source;
}

void Column::DeleteAll()
{
    spare.splice(spare.begin(), *this);
    cursor = end();
}

void Column::SetOptions(const Options& options)
{
    options.GetSourceId(sourceIdLength, sourceIdStart);
    snpMode = options.snpMode;
    hetOnly = snpMode == 2;
}

void Column::AddSequence(Sequence* read)
{
    if (empty())
        sourceIndex.clear();
    if (sourceIdLength != 0) {
        Source* source = SourceOf(*read);
        if (source != nullptr && source->Accept(read))
            return;
    }
    AddSource(read);
    Source* added = back();
    if (added->id.length != 0)
        sourceIndex.emplace(std::string_view(added->id.data, static_cast<size_t>(added->id.length)),
            IndexEntry{added, size()});
}

void Column::AddSource(Sequence* read)
{
    if (spare.empty()) {
        std::unique_ptr<Source> source(new Source(read, sourceIdLength, sourceIdStart));
        Append(source);
        return;
    }
    splice(end(), spare, spare.begin());
    cursor = std::prev(end());
    back()->Restart(read, sourceIdLength, sourceIdStart);
}

Source* Column::SourceOf(const Sequence& read) const
{
    const std::string_view name(read.name);
    if (sourceIdStart >= 0) {
        // The ID is the same number of chars at the same place in every name.
        const size_t length = static_cast<unsigned char>(sourceIdLength);
        const size_t start = static_cast<size_t>(sourceIdStart);
        if (start + length > name.size())
            return nullptr;
        const auto found = sourceIndex.find(name.substr(start, length));
        return found == sourceIndex.end() ? nullptr : found->second.source;
    }
    // An ID runs from one delimiter through the next, and a source takes a
    // read whose name contains its ID anywhere: each such piece of the name
    // may name a source, and the earliest source wins.
    const char delimiter = sourceIdLength;
    const IndexEntry* first = nullptr;
    size_t from = name.find(delimiter);
    while (from != std::string_view::npos) {
        const size_t to = name.find(delimiter, from + 1);
        if (to == std::string_view::npos)
            break;
        const auto found = sourceIndex.find(name.substr(from, to - from + 1));
        if (found != sourceIndex.end() && (first == nullptr || found->second.order < first->order))
            first = &found->second;
        from = to;
    }
    return first == nullptr ? nullptr : first->source;
}

}  // namespace Duskmar
