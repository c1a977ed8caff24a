#ifndef DUSKMAR_ANALYSIS_MODEL_SITES_H
#define DUSKMAR_ANALYSIS_MODEL_SITES_H

#include <map>
#include <vector>

#include "lib/text_string.h"

namespace Duskmar {

// The common base of every positioned record of a contig: its key in a
// SiteMap is Position().
class MarkedSite {
public:
    explicit MarkedSite(int position = 0) : position(position) { }
    MarkedSite(const MarkedSite&) = default;
    MarkedSite& operator=(const MarkedSite&) = default;
    virtual ~MarkedSite();

    virtual int Position() const;

    // A padded contig position, or a region's or tag's start.
    int position;
};

// One read's genotype at one SNP site.
struct GenotypeCall {
    int readIndex = 0;  // Sequence::nameIndex
    int readPosition = 0;  // in the read's own orientation
    char base1 = 0;
    char base2 = 0;
    int scorePercent = 0;
    bool complemented = false;
    int peakPosition = 0;
};

class ManualSite;

// A candidate or reported SNP site.
class SnpSite : public MarkedSite {
public:
    SnpSite() = default;
    SnpSite(const SnpSite&) = default;
    SnpSite& operator=(const SnpSite&) = default;
    ~SnpSite() override;

    // The score as a whole percentage, 99 at most: what the reports, the
    // tags and the navigation files show of it.
    int ScorePercent() const;

    int consensusPosition = 0;
    int referencePosition = 0;  // 0 when the reference has no base here
    float score = 0.0f;
    char allele1 = 0;  // the smaller of the two alleles by character code
    char allele2 = 0;
    bool reported = false;
    bool columnTag = false;
    bool columnIndelTag = false;
    const ManualSite* columnIndelSite = nullptr;  // not owned
    std::vector<GenotypeCall> calls;  // in read-name order
};

// A repeat region: positions position..end (both inside, as the analyses
// read it) with a unit of period bases.
class RepeatSite : public MarkedSite {
public:
    RepeatSite() = default;
    RepeatSite(int position, int end, int period) : MarkedSite(position), end(end), period(period)
    {
    }
    RepeatSite(const RepeatSite&) = default;
    RepeatSite& operator=(const RepeatSite&) = default;
    ~RepeatSite() override;

    int end = 0;
    int period = 0;
};

// The comment of a tag-based record.
class CommentedSite {
public:
    String comment;
};

// An ACE consensus tag of one of the configured tag types.
class ManualSite : public MarkedSite, public CommentedSite {
public:
    ManualSite() = default;
    ManualSite(int position, int end, const String& type, const String& comment);
    ManualSite(const ManualSite&) = default;
    ManualSite& operator=(const ManualSite&) = default;
    ~ManualSite() override;

    int end = 0;
    String type;
};

// A genotype tag of a manualtag type from a read's PHD file.
class ManualGenotype : public MarkedSite, public CommentedSite {
public:
    ManualGenotype() = default;
    ManualGenotype(int position, int readPosition, const String& readName, const String& type,
        const String& comment);
    ManualGenotype(const ManualGenotype&) = default;
    ManualGenotype& operator=(const ManualGenotype&) = default;
    ~ManualGenotype() override;

    int readPosition = 0;  // UNPADDED_READ_POS as written in the file
    String readName;
    String type;
};

// A position-ordered collection of site records held by value. Records with
// equal keys keep their insertion order. The cursor belongs to the scan
// that walks the collection in step with a position sweep; a copy gets no
// cursor of its own until its scan sets one.
template <typename T>
class SiteMap : public std::multimap<int, T> {
public:
    using Base = std::multimap<int, T>;

    SiteMap() : cursor(this->end()) { }
    SiteMap(const SiteMap& other) : Base(other), cursor(this->end()) { }
    SiteMap& operator=(const SiteMap& other)
    {
        if (this != &other) {
            Base::operator=(other);
            cursor = this->end();
        }
        return *this;
    }
    ~SiteMap() = default;

    // Files the record behind any records with the same key.
    typename Base::iterator Add(const T& site)
    {
        return this->insert(this->end(), {site.Position(), site});
    }

    // Files the record in place of the first record with the same key.
    typename Base::iterator Replace(const T& site)
    {
        // lower_bound, not find: only it promises the first of equal keys.
        const typename Base::iterator old = this->lower_bound(site.Position());
        if (old != this->end() && old->first == site.Position()) {
            if (cursor == old)
                cursor = this->end();
            this->erase(old);
        }
        return Add(site);
    }

    // Puts the cursor on the first record, as a scan does before it starts.
    void StartScan() { cursor = this->begin(); }

    typename Base::iterator cursor;
};

// One called indel locus of a contig.
struct IndelSite {
    int position = 0;  // consensus position of the locus
    int alignedPosition = 0;
    int indelLength = 0;
    int scorePercent = 0;
    int start = 0;
    int end = 0;
    int msatPosn = 0;
    int dbmsatPosn = 0;
    bool suppressed = false;  // writers skip a suppressed site
    double llr = 0.0;
};

// One called locus as the indel navigation file lists it, from the read
// with the locus's best hit.
struct IndelNavEntry {
    String readName;
    int scorePercent = 0;
    int readPercent = 0;
    int position = 0;
    int indelLength = 0;
    int msatPosn = 0;
};

// One read's indel call at one locus.
struct IndelReadCall {
    char state = 0;  // 'H', 'L', 'S', 'w', 'N' or 'X'
    int position = 0;
    int readPosition = 0;  // own orientation; 10 when the read has no base there
    int hitPosition = 0;
    int hitLength = 0;
    int percent = 0;
    int msatPosn = 0;
    double posterior = 0.0;
};

}  // namespace Duskmar

#endif  // DUSKMAR_ANALYSIS_MODEL_SITES_H
