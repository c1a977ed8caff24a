#ifndef DUSKMAR_ANALYSIS_PROJECT_CONTIG_UPDATE_H
#define DUSKMAR_ANALYSIS_PROJECT_CONTIG_UPDATE_H

#include <string>
#include <vector>

#include "analysis/model/sites.h"

namespace Duskmar {

class Contig;

// What the ACE update needs of one processed contig, copied out of it before
// the run deletes it: the consensus tags are written only after the last
// contig.
struct ContigUpdate {
    ContigUpdate() = default;
    // Copies the contig's name, SNP sites, microsatellites and indel sites.
    explicit ContigUpdate(const Contig& contig);

    std::string contigName;
    SiteMap<SnpSite> snpSites;
    SiteMap<RepeatSite> microsatellites;
    std::vector<IndelSite> indelSites;
};

}  // namespace Duskmar

#endif  // DUSKMAR_ANALYSIS_PROJECT_CONTIG_UPDATE_H
