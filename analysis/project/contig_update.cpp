/*
 * Fills a ContigUpdate by copying the contig's name and site lists, so the record can outlive it.
 */
#include "analysis/project/contig_update.h"

#include "analysis/model/contig.h"

namespace Duskmar {

ContigUpdate::ContigUpdate(const Contig& contig)
    : contigName(contig.consensus.name),
      snpSites(contig.snpSites),
      microsatellites(contig.microsatellites),
      indelSites(contig.indelSites)
{
}

}  // namespace Duskmar
