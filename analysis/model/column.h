#ifndef DUSKMAR_ANALYSIS_MODEL_COLUMN_H
#define DUSKMAR_ANALYSIS_MODEL_COLUMN_H

#include <cstddef>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

#include "analysis/model/containers.h"
#include "lib/text_string.h"

namespace Duskmar {

class Options;
class Sequence;

// The reads of one sample at the position being scored. The reads belong to
// the contig: a Source never deletes them.
class Source : public SList<Sequence> {
public:
    // The source starts with first; with idLength not 0 its ID is first's.
    Source(Sequence* first, char idLength, int idStart);
    ~Source() override;

    // Starts the source again with first alone and the ID sourceId (empty:
    // none), as new, but keeping its storage for the next position.
    void Restart(Sequence* first, const char* sourceId, int idStart);

    // Takes read when its name carries this source's ID.
    bool Accept(Sequence* read);
    // Adds read at the end, in a node of an earlier position when one is
    // left.
    void Append(Sequence* read) override;

    // Genotype operations (analysis/detect/source_genotype.cpp): combines
    // the reads' log-odds; the posterior mean variant frequency.
    float ComputeVariantFrequency();
    // Genotype posteriors at allele frequency q; returns the genotype code.
    signed char UpdateGenotype(float& maxHom, float& maxHet, float q);
    // Writes the genotype into every read; returns the genotype code.
    signed char ApplyGenotype(char consensusBase, char& alleleOut, float& posteriorOut);
    // Marks every read homozygous for base.
    void SetHomozygous(char base);

    String id;  // empty when grouping is off or the first read gives none
    int idStart;
    float homTotal;
    float hetTotal;
    float homWeight;
    float hetWeight;
    // Whether e^homTotal / e^hetTotal left the float range; set with the
    // weights, so that the genotype update need not exponentiate again.
    bool homOverflows;
    bool hetOverflows;
    float homMax[2];  // forward strand, reverse strand
    float hetMax[2];
    char homAllele[2];
    char hetAllele[2];
    float posterior;
    int genotype;  // 0 like the consensus, 1 homozygous variant, 2 heterozygous
    char allele;

private:
    // List nodes of earlier positions, holding nothing of use.
    std::list<Sequence*> spareNodes;
};

// The samples at the position being scored; the column owns its sources.
// The grouping runs at every scored position, but a read's sample depends
// only on its name: the column works out each read's sample IDs once, as
// small numbers (keys), and finds a read's source through a slot per key
// that is only valid at the position that set it. Emptying the column for
// the next position keeps the sources and their nodes for reuse.
class Column : public AutoPtrList<Source> {
public:
    Column();
    ~Column() override;

    // Empties the column; its sources wait for the next position.
    void DeleteAll() override;

    void SetOptions(const Options& options);
    // Puts read into the first source that accepts it, else into a new one.
    void AddSequence(Sequence* read);

    // Score operations (analysis/detect/column_score.cpp): the site score
    // in [0, 1).
    float ComputeScore();
    // Writes every sample's genotype into its reads; the site's variant
    // allele (consensusBase when no sample differs).
    char ApplyGenotypes(char consensusBase);
    void SetHomozygous(char base);

    // 0: reads are not grouped; else the ID length, or the delimiter when
    // sourceIdStart is -1.
    char sourceIdLength;
    int sourceIdStart;
    int snpMode;  // mask over genotype codes 1 and 2
    bool hetOnly;

private:
    // One read's sample IDs: the keys of the IDs that may name its source
    // (candidateKeys[first .. first + count)) and the key of the ID that a
    // source started by the read takes (-1: none).
    struct ReadKeys {
        const Sequence* read;
        int first;
        int count;
        int own;
    };

    // The source that has a key's ID, valid while stamp is the position's.
    struct KeySlot {
        unsigned long long stamp;
        Source* source;
        size_t order;  // 1 for the first source of the position
    };

    // A source holding only read, with the ID of key own (-1: none): a
    // kept one when there is one.
    void AddSource(Sequence* read, int own);

    // The read's keys, worked out at its first position.
    const ReadKeys& KeysOf(Sequence& read);
    ReadKeys MakeKeys(const Sequence& read);
    int KeyOf(const std::string& text);
    // The key of the ID that a source started by a read with this ID
    // takes: the text up to a NUL, as the source's String keeps it.
    int OwnKeyOf(const std::string& text);
    // The first source, in creation order, whose ID is one of keys.
    Source* SourceOf(const ReadKeys& keys) const;
    // Drops every key; the grouping changed.
    void ForgetKeys();

    std::vector<ReadKeys> readKeys;
    std::vector<int> candidateKeys;
    std::vector<std::string> keyTexts;
    std::unordered_map<std::string, int> keyIndex;
    std::vector<KeySlot> slots;
    // The position being filled; counts up each time the column is refilled.
    unsigned long long stamp;
    // The grouping that the keys were made for.
    char keyedLength;
    int keyedStart;
    // Sources of earlier positions, owned by the column, not in use.
    std::list<Source*> spare;
};

}  // namespace Duskmar

#endif  // DUSKMAR_ANALYSIS_MODEL_COLUMN_H
