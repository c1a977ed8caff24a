#ifndef DUSKMAR_ANALYSIS_MODEL_SEQUENCE_H
#define DUSKMAR_ANALYSIS_MODEL_SEQUENCE_H

#include <algorithm>
#include <array>
#include <ios>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "analysis/model/containers.h"
#include "lib/text_string.h"

namespace Duskmar {

class Contig;
class IndelDetector;
class Options;
class RunContext;
class TextSequence;
struct IndelRecord;
struct IndelRegionStats;

// The values of one POLY row for one base (heights in contig orientation).
struct PolyRecord {
    PolyRecord() = default;

    char secondBase = 'N';
    int secondPosition = 0;
    float calledArea = 0.0f;
    float secondArea = 0.0f;
    int heightA = 0;
    int heightC = 0;
    int heightG = 0;
    int heightT = 0;
};

// The indexes k = 1..n of the bases A, C, G and T in a per-base array,
// each letter's ascending: letter c (0..3) holds index[first[c]] up to
// index[first[c + 1] - 1].
struct LetterPositions {
    void Collect(const OffsetArray<char>& bases, int n);
    const int* Begin(int c) const { return index.data() + first[c]; }
    long Count(int c) const { return first[c + 1] - first[c]; }

    std::vector<int> index;
    std::array<int, 5> first{};
};

// One row of a PHD file.
struct PhdCall {
    char base = 'N';
    int peakPosition = 0;
    int quality = 0;
};

// One read of a contig. Unpadded indexes k = 1..n count its bases in contig
// direction; its own orientation counts from the other end when it is
// complemented (n + 1 - k). The PHD arrays are in PHD file order.
class Sequence {
public:
    explicit Sequence(const Options* options);
    Sequence(const Sequence&) = delete;
    Sequence& operator=(const Sequence&) = delete;
    ~Sequence();

    // --- Construction and loading ---
    void Setup(const String& name, int alignStart, bool complemented, RunContext* runContext);
    void SetPaddedSequence(const String& padded);
    // The ACE quality clip as padded 1-based positions.
    void SetQualityRegion(int first, int last);
    // The per-base arrays of a load; the analysis arrays (residuals,
    // averages, states, genotypes, scores) too unless deferAnalysisArrays.
    void AllocateTraceData();
    void AllocateAnalysisArrays();
    void SetBaseCall(int i, const PhdCall& call);
    void SetPolyData(int k, const PolyRecord& record);
    // The called and second heights are the channels of base1 and base2 as
    // loaded; a read that defers its analysis arrays takes them from there
    // when its peak statistics begin, and holds them no earlier.
    void DeriveCalledAndSecondHeights();

    // Read loading (analysis/project/read_loading.cpp): loads the read
    // through RunContext::ReadSequenceData and then applies
    // ApplyQualityWindow.
    void Read(Contig* contig, int minQuality, int window);
    // Read through context instead of the read's own, without adding the
    // base counts: true when they are still to be added (AddBaseCounts).
    // Threads that load reads of one contig at once each use a context of
    // their own; the -inhibitcleartags genotypes go where context holds
    // them (RunContext::heldManualGenotypes).
    bool Load(RunContext& context, Contig* contig, int minQuality, int window);

    // The part of Read after the loader: the clipped span, the high-quality
    // window, the mean quality and the base counts added to the contig.
    void ApplyQualityWindow(int minQuality, int window);
    // The same without the base counts; false when the read turned out
    // not valid.
    bool SettleQualityWindow(int minQuality, int window);
    // The read's bases of its high-quality window, counted into the
    // contig's base counts.
    void AddBaseCounts();
    // The same at the positions from..to - 1 alone, which the contig's
    // working vectors already hold: threads may count the reads of a batch
    // side by side, each over positions of its own.
    void AddBaseCounts(int from, int to);

    // PHD tag update (analysis/project/phd_tag_update.cpp): writes the PHD
    // tags first when updating is on and indel detection off
    // (UpdatePhdFile) and then DiscardTraceArrays(that same condition).
    void ReleaseTraceData();

    // Gives back the trace arrays that a released read no longer needs;
    // with withGenotypes the genotypes and their posteriors too.
    void DiscardTraceArrays(bool withGenotypes);
    // The loaded trace values that only the peak statistics read: channel
    // and called heights, area ratios, PHD calls, loaded second bases; and
    // the same-base averages, which only the residuals read before the
    // noise estimate replaces them. Normalisation still tests height2.
    void DiscardPeakInputs();
    // Every per-base array, for a read that nothing reads any more.
    void DiscardReadArrays();

    // PHD tag update (analysis/project/phd_tag_update.cpp):
    // RunContext::UpdatePhdTags for this read.
    void UpdatePhdFile();

    // --- Site tests (aligned position p; they set the current site) ---
    bool HasGoodBaseAt(int p);
    bool HasCalledBaseAt(int p);
    bool HasBaseAt(int p);
    void MoveToPosition(int p);

    // --- Position queries ---
    int GetUnpaddedIndex(int p) const;
    int GetReadPosition(int p) const;
    int GetAlignedPosition(int k) const;
    int GetSitePosition() const;
    int GetQualityStart() const;
    int GetQualityEnd() const;
    int GetPeakPosition(int k) const;
    void GetBaseCall(int i, char& base, int& quality, int& peak) const;
    int ClipAtAlignedPosition(int k, const TextSequence& seq);

    // --- Per-site queries (on the current site) ---
    void GetBases(char& b1, char& b2) const;
    char GetVariantBase();
    int GetGenotypeScorePercent() const;
    void GetSiteLogOdds(float& het, float& hom) const;
    double GetNeighbourQuality() const;

    // Genotype codes: 0 homozygous allele1, 1 homozygous allele2, 2 both.
    void SetGenotype(char allele1, char allele2, int code, float posterior);

    // --- For the analyses and the column grouping ---
    void ComputeSameBaseAverages(OffsetArray<float>& out, const OffsetArray<float>& in,
        const OffsetArray<char>& bases, char c, int count) const;
    // The same over the positions of one letter collected beforehand.
    void ComputeSameBaseAverages(OffsetArray<float>& out, const OffsetArray<float>& in,
        const int* positions, long total, int count) const;
    bool MatchesSourceId(const String& id, int start) const;
    // start < 0: the text from the first through the second occurrence of
    // the delimiter; otherwise lengthOrDelimiter characters from start.
    String GetSourceId(char lengthOrDelimiter, int start) const;
    std::string GetSourceIdString(char lengthOrDelimiter, int start) const;
    static bool LessByName(const Sequence* a, const Sequence* b);
    static bool LessByStart(const Sequence* a, const Sequence* b);

    bool GetBaseString(String& out, int p, int count, bool backwards) const;
    bool GetBaseStrings(String& calls, String& seconds, int p, int count) const;
    void Dump(std::ostream& out) const;

    // --- Trace statistics and evidence ---
    // Peak statistics (analysis/detect/peak_statistics.cpp): called and
    // second peaks, residuals and strand sums of the read.
    void ComputePeakStatistics();
    // Its two parts: what touches only the read (and reads the contig's
    // consensus), which reads of one contig may compute side by side; and
    // the read's residuals added to the contig's strand sums, which must
    // come in the reads' order to keep every sum the same.
    void ComputeReadPeaks();
    void AddStrandSums();
    // The part of AddStrandSums at the positions from..to - 1, after
    // ComputeReadPeaks: threads may add the reads of a batch side by side,
    // each over positions of its own and the reads in their order, so that
    // every position's sums are taken in the same order.
    void AddStrandSums(int from, int to);
    // Residuals against the contig's strand means, local noise estimates.
    void NormalizeResiduals();

    // Site evidence (analysis/detect/site_evidence.cpp): sets hetLogOdds
    // and homLogOdds for aligned position p.
    void ScoreSite(int p);

    // Indel alignment statistics (analysis/detect/indel_alignment_stats.cpp):
    // how far from read index p the read is worth scanning for indels.
    int GetReadableLength(int p);
    // Alignment statistics over consensus positions start.. (length).
    IndelRegionStats GetIndelRegionStats(int start, int length, const TextSequence& consensus);
    IndelRegionStats GetExtraBaseStats(int start, int length, const TextSequence& consensus);
    // Whether the read has a called base at a consensus position of the
    // contig's active sequence in [from, to); moves the current site.
    bool HasBaseBetween(int from, int to);

    // Indel evidence (analysis/detect/indel_evidence.cpp): fits the
    // heterozygous-indel model over consensus positions start..end.
    void ScoreIndel(int start, int end, const TextSequence& consensus, IndelRecord& record,
        IndelDetector& detector, int maxInsertion, int maxDeletion, int band,
        double gapProbability);

    const Options* options;
    RunContext* runContext;  // not owned
    int nameIndex;
    std::string name;
    std::streampos acePosition;
    String phdFile;
    int unpaddedLength;
    int paddedLength;
    std::vector<int> alignMap;
    OffsetArray<char> base1;
    OffsetArray<char> base2;
    std::vector<char> quality;  // capped, indexes 1..n, contig orientation
    // Heights as the loader reads them, 0..INT_MAX (ScaledHeight).
    OffsetArray<int> heightA;
    OffsetArray<int> heightC;
    OffsetArray<int> heightG;
    OffsetArray<int> heightT;
    // Until the peak statistics: the channels of base1 and base2.
    OffsetArray<int> height1;
    OffsetArray<int> height2;
    OffsetArray<float> resMajor1;
    OffsetArray<float> resMinor1;
    OffsetArray<float> resMajor2;
    OffsetArray<float> resMinor2;
    OffsetArray<float> average1;
    OffsetArray<float> average2;
    OffsetArray<float> score;
    OffsetArray<float> areaRatio;
    // Flag bits, all below 32.
    OffsetArray<unsigned char> state;
    // The genotype codes of SetGenotype, 0..2.
    OffsetArray<signed char> genotype;
    std::vector<char> phdBases;  // 0..n+1, PHD order
    std::vector<char> phdQualities;  // 0..n+1, PHD order, as read
    std::vector<int> peakPositions;  // 0..n+1, PHD order, with sentinels
    int alignStart;
    int spanStart;
    int spanEnd;  // exclusive
    int qualityStart;
    int qualityEnd;  // 0: no window
    signed char meanQuality;
    bool complemented;
    bool valid;
    bool indelFlag;
    // The windowed analysis loads many reads before it processes the first
    // (all of them where every read spans the contig); without indel
    // detection nothing before the peak statistics reads the analysis
    // arrays, which then wait for them.
    bool deferAnalysisArrays;
    Contig* contig;  // not owned
    // The contig's strand vectors of this read's strand (called, second).
    std::array<std::vector<double>*, 2> strandMeans;
    // --- The current site, one for each thread slot ---
    // The positions of one contig may be scored on several threads at once,
    // each thread in a slot of its own (siteSlot, 0 unless set): the site
    // that the site tests set, the odds of ScoreSite and the column's
    // record of the read's sample IDs are kept per slot.
    static constexpr int kSiteSlots = 16;
    inline static thread_local int siteSlot = 0;
    // Room for the slots 1..slots - 1 (kSiteSlots at most).
    void HoldSiteSlots(int slots);
    int& siteAligned() { return Site().aligned; }
    int siteAligned() const { return Site().aligned; }
    int& siteIndex() { return Site().index; }
    int siteIndex() const { return Site().index; }
    float& hetLogOdds() { return Site().het; }
    float hetLogOdds() const { return Site().het; }
    float& homLogOdds() { return Site().hom; }
    float homLogOdds() const { return Site().hom; }
    // The column's record of the read's sample IDs (-1: none).
    int& sampleEntry() { return Site().sampleEntry; }
    std::vector<char> loadedSecondBase;  // indexes 1..n, contig orientation

private:
    // A slot's state on a cache line of its own, so that threads of
    // neighbouring slots do not contend for it.
    struct alignas(64) SiteState {
        int aligned = 0;
        int index = 0;
        float het = 0.0f;
        float hom = 0.0f;
        int sampleEntry = -1;
    };
    SiteState& Site() { return siteSlot == 0 ? site : extraSites[siteSlot - 1]; }
    const SiteState& Site() const { return siteSlot == 0 ? site : extraSites[siteSlot - 1]; }

    SiteState site;
    std::unique_ptr<SiteState[]> extraSites;

    // Against the map itself, which a read that gave back its arrays lacks.
    bool Inside(int i) const { return i >= 0 && static_cast<size_t>(i) < alignMap.size(); }
    int QualityAt(int k) const;
    int QualitySum(int first, int last) const;
    void MarkInvalid();
    void SetCalledAndSecondHeights(int k);
};

// The site tests, the index lookup, the site's odds and genotype run for
// every read at every position, the peak lookup for every loaded base:
// they are inline.

inline bool Sequence::HasGoodBaseAt(int p)
{
    SiteState& current = Site();
    current.aligned = p;
    const int i = p - alignStart;
    if (!Inside(i))
        return false;
    const int m = alignMap[i];
    if (m <= 0) {
        current.index = -m;
        return false;
    }
    current.index = m;
    return m >= qualityStart && m <= qualityEnd && base1[m] != 'N';
}

inline bool Sequence::HasBaseAt(int p)
{
    SiteState& current = Site();
    current.aligned = p;
    const int i = p - alignStart;
    if (!Inside(i))
        return false;
    const int m = alignMap[i];
    current.index = m;
    return m > 0 && base1[m] != 'N';
}

inline void Sequence::SetGenotype(char allele1, char allele2, int code, float posterior)
{
    const int k = Site().index;
    if (!genotype.Covers(k) || !score.Covers(k))
        return;
    genotype[k] = static_cast<signed char>(code);
    score[k] = posterior;
    char& b1 = base1[k];
    char& b2 = base2[k];
    switch (code) {
    case 0: b1 = b2 = allele1; break;
    case 1: b1 = b2 = allele2; break;
    case 2:
        b1 = std::min(allele1, allele2);
        b2 = std::max(allele1, allele2);
        break;
    default: break;
    }
}

inline int Sequence::GetPeakPosition(int k) const
{
    const int j = complemented ? unpaddedLength + 1 - k : k;
    if (j < 0 || static_cast<size_t>(j) >= peakPositions.size())
        return 0;
    return peakPositions[j];
}

inline void Sequence::GetSiteLogOdds(float& het, float& hom) const
{
    const SiteState& current = Site();
    het = current.het;
    hom = current.hom;
}

inline int Sequence::GetUnpaddedIndex(int p) const
{
    const int i = p - alignStart;
    if (!Inside(i))
        return -1;
    const int m = alignMap[i];
    return m > 0 ? m : 1 - m;
}

}  // namespace Duskmar

#endif  // DUSKMAR_ANALYSIS_MODEL_SEQUENCE_H
