// ContigUpdate: the copy of a contig's results that outlives the contig.

#include <gtest/gtest.h>

#include <memory>

#include "analysis/model/contig.h"
#include "analysis/model/options.h"
#include "analysis/project/contig_update.h"

namespace Duskmar {
namespace {

// The contig is destroyed before the first check, so a record that merely referred to its lists
// would be reading freed memory.
TEST(ContigUpdate, CopiesOutliveTheContig)
{
    Options options;
    std::unique_ptr<Contig> contig(new Contig(&options));
    contig->SetConsensus("ACGT");
    contig->consensus.name = "Contig7";
    SnpSite site;
    site.position = 2;
    site.score = 0.75f;
    // A nested list element, which shows that the copy also reaches the calls inside a site.
    site.calls.push_back(GenotypeCall());
    contig->snpSites.Add(site);
    contig->microsatellites.Add(RepeatSite(1, 3, 2));
    IndelSite indel;
    indel.position = 3;
    contig->indelSites.push_back(indel);

    // Everything must be taken over here; the name comes from consensus.name and ends up in
    // contigName.
    const ContigUpdate record(*contig);
    contig.reset();

    EXPECT_EQ(record.contigName, "Contig7");
    ASSERT_EQ(record.snpSites.size(), 1u);
    EXPECT_EQ(record.snpSites.begin()->second.position, 2);
    EXPECT_FLOAT_EQ(record.snpSites.begin()->second.score, 0.75f);
    EXPECT_EQ(record.snpSites.begin()->second.calls.size(), 1u);
    ASSERT_EQ(record.microsatellites.size(), 1u);
    // Sites are held as key and value pairs, hence the second.
    EXPECT_EQ(record.microsatellites.begin()->second.end, 3);
    ASSERT_EQ(record.indelSites.size(), 1u);
    EXPECT_EQ(record.indelSites[0].position, 3);
}

}  // namespace
}  // namespace Duskmar
