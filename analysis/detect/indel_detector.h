#ifndef DUSKMAR_ANALYSIS_DETECT_INDEL_DETECTOR_H
#define DUSKMAR_ANALYSIS_DETECT_INDEL_DETECTOR_H

#include <cstring>
#include <iosfwd>
#include <map>
#include <utility>
#include <vector>

#include "analysis/detect/indel_likelihood_table.h"
#include "analysis/detect/indel_locus.h"
#include "analysis/detect/indel_record.h"
#include "lib/text_string.h"

namespace Duskmar {

class Contig;
class Sequence;
class TextSequence;

// The tandem repeat nearest to a hit: the base beside it on the side the
// read comes from, and its distance; (-1, -1) when none qualifies.
struct RepeatHit {
    int position = -1;
    int distance = -1;
};

// Orders read names byte-wise.
struct ReadNameLess {
    bool operator()(const String& a, const String& b) const
    {
        return std::strcmp(a.data ? a.data : "", b.data ? b.data : "") < 0;
    }
};

// The heterozygous-indel search of one contig. Calling order: constructor,
// PrepareContig, ScanSequence for every usable read, AnalyzeLoci (or Run
// for all three), destructor. It writes into the contig's tandem repeats
// and indel results but owns neither the contig nor its reads.
class IndelDetector {
public:
    using RecordMap = std::multimap<String, IndelRecord, ReadNameLess>;

    // repeatMinimums is the "-md" list (minimum copies per repeat period).
    IndelDetector(bool writeData, const std::vector<unsigned long>& repeatMinimums);
    IndelDetector(const IndelDetector&) = delete;
    IndelDetector& operator=(const IndelDetector&) = delete;
    ~IndelDetector();

    // --- Contig preparation and the read scan ---
    void PrepareContig(Contig& contig);
    // Adds a freshly loaded read to the read-depth map ("-idat" only), for
    // the windowed analysis, whose reads are not loaded yet when the
    // contig is prepared.
    void AddLoadedRead(Contig& contig, Sequence& read);
    // Stores one record for the read, or nothing.
    void ScanSequence(Contig& contig, Sequence& read, const TextSequence& active);
    std::vector<std::pair<int, int>> GetRepeatFreeIntervals(
        const Contig& contig, int start, int end, bool complemented) const;
    RepeatHit FindNearestRepeat(const Contig& contig, const IndelRecord& record) const;
    void SetNearestRepeat(const Contig& contig, IndelRecord& record) const;
    void SetDebugRepeatPosition(const Contig& contig, IndelRecord& record) const;
    int CountReadsWithBase(int position, Contig& contig) const;
    int CountReadsNear(int position, Contig& contig, int halfWidth) const;

    // Clustering of hit positions (analysis/detect/indel_clustering.cpp):
    // no detector state.
    static std::vector<IndelLocus> BuildLoci(std::vector<int> positions, int gap, int span);
    static std::vector<std::vector<int>> ClusterByGap(std::vector<int>& positions, int gap);
    static std::vector<int> RandomSample(const std::vector<int>& values, int k);
    static std::vector<int> KMedians(
        const std::vector<int>& values, int k, std::vector<int>& centres, int& totalDistance);
    static double Median(std::vector<int>& values);

    // Loci analysis (analysis/detect/indel_loci.cpp).
    void AnalyzeLoci(Contig& contig);

    // The whole indel pass of the in-memory analysis.
    void Run(Contig& contig);

    // Data tables (analysis/detect/indel_tables.cpp): the "-idat" output.
    static std::ostream& PrintRecordHeader(std::ostream& out);
    static std::ostream& PrintRecord(std::ostream& out, const IndelRecord& record);
    static std::ostream& PrintLoci(std::ostream& out, const std::vector<IndelLocus>& loci);

    LikelihoodTable hetTable;
    LikelihoodTable homTable;
    RecordMap records;
    int maxInsertion;
    int maxDeletion;
    std::vector<unsigned long> repeatMinimums;
    bool writeData;
    std::map<int, int> readDepth;

private:
    void FindRepeats(Contig& contig) const;
    void PrintRepeats(const Contig& contig) const;

    // Loci analysis (analysis/detect/indel_loci.cpp).
    void AnalyzeLocus(Contig& contig, IndelLocus& locus);
};

}  // namespace Duskmar

#endif  // DUSKMAR_ANALYSIS_DETECT_INDEL_DETECTOR_H
