/*
 * Sorts the reads at one scored position into samples, reusing the objects and list nodes of
 * earlier positions. SetOptions fixes the grouping; then, for each position, DeleteAll empties the
 * column and AddSequence takes the reads one by one. A read's name is turned into integer keys,
 * and each key has a slot that can lead to the source started under it. The stamp, raised when the
 * first read arrives, tells current slots from those of earlier positions.
 */
#include "analysis/model/column.h"

#include <iterator>
#include <memory>
#include <string_view>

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
    if (idLength == 0)
        Restart(first, "", 0);
    else
        Restart(first, first->GetSourceIdString(idLength, idStart).c_str(), idStart);
}

// The reads belong to the contig; only the ID and the nodes go.
Source::~Source() = default;

void Source::Restart(Sequence* first, const char* sourceId, int idStart)
{
    // Moving the nodes out first lets the Append below take one back without allocating. The
    // cursor must then be reset, since it may still point into a moved node.
    spareNodes.splice(spareNodes.end(), *this);
    cursor = end();
    this->idStart = idStart;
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
    id.Assign(sourceId);
}

bool Source::Accept(Sequence* read)
{
    if (id.length == 0 || !read->MatchesSourceId(id, idStart))
        return false;
    Append(read);
    return true;
}

void Source::Append(Sequence* read)
{
    if (spareNodes.empty()) {
        push_back(read);
    } else {
        splice(end(), spareNodes, spareNodes.begin());
        back() = read;
    }
    cursor = std::prev(end());
}

Column::Column()
    : sourceIdLength(0),
      sourceIdStart(0),
      snpMode(0),
      hetOnly(false),
      stamp(0),
      keyedLength(0),
      keyedStart(0)
{
}

Column::~Column()
{
    // The override would only move the sources to spare, so the base version is named to delete
    // those in use; the kept ones follow.
    AutoPtrList<Source>::DeleteAll();
    for (Source* source : spare)
        delete source;
}

void Column::DeleteAll()
{
    // The sources go to the front in unchanged order: with A and B in use and C spare, the list
    // becomes A, B, C, and the next position starts with A.
    spare.splice(spare.begin(), *this);
    cursor = end();
}

void Column::SetOptions(const Options& options)
{
    options.GetSourceId(sourceIdLength, sourceIdStart);
    snpMode = options.snpMode;
    hetOnly = snpMode == 2;
    ForgetKeys();
}

void Column::AddSequence(Sequence* read)
{
    // Raising the stamp outdates every slot at once, with no need to clear them. New slots carry
    // 0, which the stamp of a filled column is past.
    if (empty())
        ++stamp;
    if (sourceIdLength == 0) {
        AddSource(read, -1);
        return;
    }
    const ReadKeys& keys = KeysOf(*read);
    Source* source = SourceOf(keys);
    if (source != nullptr) {
        source->Append(read);
        return;
    }
    const int own = keys.own;
    AddSource(read, own);
    // The first source with an ID keeps its slot.
    if (own >= 0 && slots[static_cast<size_t>(own)].stamp != stamp)
        slots[static_cast<size_t>(own)] = KeySlot{stamp, back(), size()};
}

void Column::AddSource(Sequence* read, int own)
{
    const char* id = own >= 0 ? keyTexts[static_cast<size_t>(own)].c_str() : "";
    const int idStart = sourceIdLength != 0 ? sourceIdStart : 0;
    if (spare.empty()) {
        // Built without an ID, because Restart sets the one already worked out; the unique_ptr
        // holds the source until Append has its node.
        std::unique_ptr<Source> source(new Source(read, 0, 0));
        source->Restart(read, id, idStart);
        Append(source);
        return;
    }
    splice(end(), spare, spare.begin());
    cursor = std::prev(end());
    back()->Restart(read, id, idStart);
}

const Column::ReadKeys& Column::KeysOf(Sequence& read)
{
    if (keyedLength != sourceIdLength || keyedStart != sourceIdStart)
        ForgetKeys();
    const int entry = read.sampleEntry();
    // The entry may date from before ForgetKeys, so both its range and the read it names are
    // checked. The reference returned holds only until readKeys next grows.
    if (entry >= 0 && static_cast<size_t>(entry) < readKeys.size() &&
        readKeys[static_cast<size_t>(entry)].read == &read)
        return readKeys[static_cast<size_t>(entry)];
    read.sampleEntry() = static_cast<int>(readKeys.size());
    readKeys.push_back(MakeKeys(read));
    return readKeys.back();
}

Column::ReadKeys Column::MakeKeys(const Sequence& read)
{
    ReadKeys keys{&read, static_cast<int>(candidateKeys.size()), 0, -1};
    const std::string& name = read.name;
    if (sourceIdStart >= 0) {
        // The ID is the same number of chars at the same place in every name.
        const size_t length = static_cast<unsigned char>(sourceIdLength);
        const size_t start = static_cast<size_t>(sourceIdStart);
        // With start 2 and length 4, a name of 5 characters is too short: the read gets no key and
        // a source of its own that no other read joins.
        if (start + length > name.size())
            return keys;
        const std::string text = name.substr(start, length);
        candidateKeys.push_back(KeyOf(text));
        keys.count = 1;
        keys.own = OwnKeyOf(text);
        return keys;
    }
    // An ID runs from one delimiter through the next, and a source takes a
    // read whose name contains its ID anywhere: each such piece of the name
    // may name a source. A source that the read starts takes the first.
    const char delimiter = sourceIdLength;
    size_t from = name.find(delimiter);
    while (from != std::string::npos) {
        const size_t to = name.find(delimiter, from + 1);
        if (to == std::string::npos)
            break;
        const std::string text = name.substr(from, to - from + 1);
        candidateKeys.push_back(KeyOf(text));
        if (keys.count == 0)
            keys.own = OwnKeyOf(text);
        ++keys.count;
        // The closing delimiter also opens the next piece: with '_', "a_12_x_" gives "_12_" and
        // "_x_", and a source started by this read takes "_12_".
        from = to;
    }
    return keys;
}

int Column::KeyOf(const std::string& text)
{
    const auto found = keyIndex.find(text);
    if (found != keyIndex.end())
        return found->second;
    const int key = static_cast<int>(keyTexts.size());
    keyTexts.push_back(text);
    keyIndex.emplace(text, key);
    slots.push_back(KeySlot{0, nullptr, 0});
    return key;
}

int Column::OwnKeyOf(const std::string& text)
{
    const size_t end = text.find('\0');
    if (end == 0)
        return -1;
    return KeyOf(end == std::string::npos ? text : text.substr(0, end));
}

Source* Column::SourceOf(const ReadKeys& keys) const
{
    // The earliest source wins.
    const KeySlot* first = nullptr;
    // If two keys have current slots with orders 3 and 1, the source of order 1 is chosen; a read
    // without keys yields null.
    for (int k = keys.first; k < keys.first + keys.count; ++k) {
        const KeySlot& slot = slots[static_cast<size_t>(candidateKeys[static_cast<size_t>(k)])];
        if (slot.stamp == stamp && (first == nullptr || slot.order < first->order))
            first = &slot;
    }
    return first == nullptr ? nullptr : first->source;
}

void Column::ForgetKeys()
{
    // These hold indexes into one another, so they are cleared together. Reads keep their old
    // entry numbers, which KeysOf checks before use.
    readKeys.clear();
    candidateKeys.clear();
    keyTexts.clear();
    keyIndex.clear();
    slots.clear();
    keyedLength = sourceIdLength;
    keyedStart = sourceIdStart;
}

}  // namespace Duskmar
