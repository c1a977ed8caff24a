#include "analysis/model/column.h"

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
      homMax{kNoLogOdds, kNoLogOdds},
      hetMax{kNoLogOdds, kNoLogOdds},
      homAllele{0, 0},
      hetAllele{0, 0},
      posterior(0.0f),
      genotype(0),
      allele(0)
{
    Append(first);
    if (idLength != 0) {
        this->idStart = idStart;
        id = first->GetSourceId(idLength, idStart);
    }
}

// The reads belong to the contig; only the ID and the nodes go.
Source::~Source() = default;

bool Source::Accept(Sequence* read)
{
    if (id.length == 0 || !read->MatchesSourceId(id, idStart))
        return false;
    Append(read);
    return true;
}

Column::Column() : sourceIdLength(0), sourceIdStart(0), snpMode(0), hetOnly(false) {}

Column::~Column()
{
    DeleteAll();
}

void Column::SetOptions(const Options& options)
{
    options.GetSourceId(sourceIdLength, sourceIdStart);
    snpMode = options.snpMode;
    hetOnly = snpMode == 2;
}

void Column::AddSequence(Sequence* read)
{
    if (sourceIdLength != 0) {
        for (Source* source : *this) {
            if (source->Accept(read))
                return;
        }
    }
    std::unique_ptr<Source> source(new Source(read, sourceIdLength, sourceIdStart));
    Append(source);
}

}  // namespace Duskmar
