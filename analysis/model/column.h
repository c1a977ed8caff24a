#ifndef DUSKMAR_ANALYSIS_MODEL_COLUMN_H
#define DUSKMAR_ANALYSIS_MODEL_COLUMN_H

#include <cstddef>
#include <list>
#include <string_view>
#include <unordered_map>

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

    // Starts the source again as the constructor does, keeping its storage
    // for the next position.
    void Restart(Sequence* first, char idLength, int idStart);

    // Takes read when its name carries this source's ID.
    bool Accept(Sequence* read);

    // --- Genotype and score operations (analysis/detect) ---
    // Combines the reads' log-odds; the posterior mean variant frequency.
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
};

// The samples at the position being scored; the column owns its sources.
// Emptying it for the next position keeps them for reuse: the grouping
// runs at every scored position, and the sources would otherwise be made
// and freed again each time.
class Column : public AutoPtrList<Source> {
public:
    Column();
    ~Column() override;

    // Empties the column; its sources wait for the next position.
    void DeleteAll() override;

    void SetOptions(const Options& options);
    // Puts read into the first source that accepts it, else into a new one.
    void AddSequence(Sequence* read);

    // --- Score operations (analysis/detect) ---
    // The site score in [0, 1).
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
    // A source holding only read: a kept one when there is one.
    void AddSource(Sequence* read);

    struct IndexEntry {
        Source* source;
        size_t order;  // 1 for the first source of the position
    };

    // The first source, in creation order, whose ID read's name carries.
    Source* SourceOf(const Sequence& read) const;

    // The sources that have an ID, by ID, so that a read finds its sample
    // without being offered to every source. The analyses empty the column
    // through the list's DeleteAll; the index goes with the next position's
    // first read.
    std::unordered_map<std::string_view, IndexEntry> sourceIndex;
    // Sources of earlier positions, owned by the column, not in use.
    std::list<Source*> spare;
};

}  // namespace Duskmar

#endif  // DUSKMAR_ANALYSIS_MODEL_COLUMN_H
