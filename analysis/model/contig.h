#ifndef DUSKMAR_ANALYSIS_MODEL_CONTIG_H
#define DUSKMAR_ANALYSIS_MODEL_CONTIG_H

#include <array>
#include <map>
#include <string>
#include <vector>

#include "analysis/model/column.h"
#include "analysis/model/containers.h"
#include "analysis/model/sequence.h"
#include "analysis/model/sites.h"
#include "analysis/model/text_sequence.h"
#include "lib/text_string.h"

namespace Duskmar {

class Options;
template <typename T>
class Vector;

// One read's high-quality window (own orientation) and mean quality, for
// the report's SAMPLE block.
struct ReadQualityRecord {
    int readIndex = 0;  // into Contig::readNames
    int qualityStart = 0;
    int qualityEnd = 0;
    signed char meanQuality = 0;
};

// A read's record in the ACE file as the contig pass met it: the bases up
// to the word "QA", the rest of that QA line and the DS line after it (the
// next line with a word). Until `complete` the loader reads the record
// from the file itself.
struct AceReadText {
    // Empties the texts and gives their memory back, which an assignment
    // of empty texts would keep.
    void Release()
    {
        complete = false;
        std::string().swap(padded);
        std::string().swap(qualityRest);
        std::string().swap(dsLine);
    }

    bool complete = false;
    std::string padded;
    std::string qualityRest;
    std::string dsLine;
};

// One contig of the ACE file in memory. The list holds the contig's reads,
// which it owns.
class Contig : public AutoPtrList<Sequence> {
public:
    // Indexes of the strand groups in strandSum, strandCount and strandMean.
    enum StrandGroup { FORWARD_CALLED, FORWARD_SECOND, REVERSE_CALLED, REVERSE_SECOND };

    explicit Contig(const Options* options);
    ~Contig() override;

    // Stores the padded consensus (upper-cased) and sizes the coverage.
    void SetConsensus(const std::string& paddedText);
    // The read with exactly that name, or null.
    Sequence* FindSequence(const String& name) const;
    // Pairs (unpadded position of activeSequence, coverage) where the
    // coverage changes, then the active sequence's length.
    void GetCoverageRuns(Vector<long>& out) const;
    void SortSequencesByName();

    // --- The contig analysis ---
    // Analysis (analysis/detect/contig_analysis.cpp): runs FindSnpsWindowed
    // or, with "-lomem" off, FindSnps; then sorts the reads by name.
    // threads: how many threads the windowed analysis may use for the
    // contig (the in-memory one uses one).
    void Process(const Options& options, int threads = 1);

    // Windowed analysis (analysis/detect/contig_windowed.cpp): reads loaded
    // and released in start order, with more than one thread loaded and
    // processed side by side.
    void FindSnpsWindowed(const Options& options, int threads = 1);

    // In-memory analysis (analysis/detect/contig_in_memory.cpp): every read
    // loaded first.
    void FindSnps(const Options& options);
    // Gives every column-tag position a site (after FindSnps).
    void AddManualSites();

    // --- The working vectors (baseCounts and the strand vectors) ---
    // The index of position p in them.
    size_t WorkingIndex(int p) const { return static_cast<size_t>(p - workingOrigin); }
    // Empties them for an analysis that holds only the positions its
    // stages still reach: ExtendWorkingVectors adds zeroes ahead of the
    // stages, DropWorkingVectorsBefore forgets what is behind them.
    void StartWorkingWindow();
    // Holds positions up to end - 1 (within the contig); nothing unless
    // a working window was started.
    void ExtendWorkingVectors(int end);
    void DropWorkingVectorsBefore(int position);

    const Options* options;
    std::vector<std::string> readNames;  // index = Sequence::nameIndex
    std::vector<AceReadText> aceTexts;  // index = Sequence::nameIndex; emptied by the load
    std::string aceTextsFile;  // the ACE file whose pass took them
    unsigned int longestNameLength;
    TextSequence consensus;
    TextSequence reference;  // empty when the contig has none
    TextSequence* activeSequence;  // consensus, or reference in reference mode
    int paddedLength;
    std::array<std::vector<int>, 4> baseCounts;  // A, C, G, T
    std::array<std::vector<double>, 4> strandSum;  // by StrandGroup
    std::array<std::vector<double>, 4> strandCount;
    std::array<std::vector<double>, 4> strandMean;
    // The position at index 0 of the working vectors.
    int workingOrigin = 0;
    bool workingWindow = false;
    Column column;
    SiteMap<SnpSite> snpSites;
    SiteMap<ManualSite> verifiedTags;
    SiteMap<ManualSite> columnTags;
    SiteMap<ManualSite> columnIndelTags;
    SiteMap<ManualGenotype> manualGenotypes;
    SiteMap<RepeatSite> microsatellites;
    SiteMap<RepeatSite> tandemRepeats;
    std::vector<int> coverage;  // paddedLength entries, zero until scored
    int maxIndelLength;
    bool indelDetection;
    char sourceIdLength;
    int sourceIdStart;
    std::vector<IndelSite> indelSites;
    // Locus position -> read name -> call.
    std::map<int, std::map<std::string, IndelReadCall>> indelReadCalls;
    std::vector<IndelNavEntry> indelNavEntries;
    float indelScoreLimit;
    std::vector<ReadQualityRecord> readQualities;
    std::map<std::string, Sequence*> readsByName;  // values not owned
};

}  // namespace Duskmar

#endif  // DUSKMAR_ANALYSIS_MODEL_CONTIG_H
