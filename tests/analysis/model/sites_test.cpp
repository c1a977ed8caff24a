/*
 * Checks that site records expose their position as the key and that a map of them stays ordered
 * by it. Maps are filled through Add or Replace and then flattened to strings, so order and
 * content are compared in one step. Add keeps records that share a key, whereas Replace drops one
 * of them first. The map also carries a scan cursor, which must belong to the map's own elements
 * after a copy and must not outlive a removed record.
 */
#include "analysis/model/sites.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Duskmar {
namespace {

ManualSite Tag(int start, const char* type)
{
    return ManualSite(start, start + 1, String(type), String(""));
}

// Renders each record as key:type in iteration order, so Tag(30, "first") becomes 30:first and a
// wrong order among equal keys shows up in the comparison.
std::vector<std::string> Types(const SiteMap<ManualSite>& map)
{
    std::vector<std::string> types;
    for (const auto& entry : map)
        types.push_back(std::to_string(entry.first) + ":" + entry.second.type.data);
    return types;
}

TEST(SiteRecords, PositionIsTheKeyOfEveryRecord)
{
    RepeatSite repeat(12, 20, 2);
    ManualGenotype genotype(33, 5, String("r1"), String("manual"), String("note"));
    SnpSite snp;
    snp.position = 44;
    const std::vector<const MarkedSite*> sites = {&repeat, &genotype, &snp};
    EXPECT_EQ(sites[0]->Position(), 12);
    EXPECT_EQ(sites[1]->Position(), 33);
    EXPECT_EQ(sites[2]->Position(), 44);
    EXPECT_EQ(repeat.end, 20);
    EXPECT_EQ(repeat.period, 2);
    EXPECT_STREQ(genotype.comment.data, "note");
    EXPECT_EQ(genotype.readPosition, 5);
}

TEST(SiteRecords, NewSnpSiteIsEmpty)
{
    SnpSite site;
    EXPECT_EQ(site.position, 0);
    EXPECT_EQ(site.referencePosition, 0);
    EXPECT_FALSE(site.reported);
    EXPECT_FALSE(site.columnTag);
    EXPECT_EQ(site.columnIndelSite, nullptr);
    EXPECT_TRUE(site.calls.empty());
}

TEST(SiteMap, AddKeepsFileOrderForEqualKeysAndSortsByPosition)
{
    SiteMap<ManualSite> verified;
    verified.Add(Tag(30, "first"));
    verified.Add(Tag(10, "second"));
    verified.Add(Tag(30, "third"));
    verified.Add(Tag(20, "fourth"));
    EXPECT_EQ(Types(verified),
        (std::vector<std::string>{"10:second", "20:fourth", "30:first", "30:third"}));
}

TEST(SiteMap, ReplaceSwapsTheRecordWithTheSameKeyOrAdds)
{
    SiteMap<ManualSite> column;
    column.Replace(Tag(30, "old"));
    column.Replace(Tag(10, "other"));
    column.Replace(Tag(30, "new"));
    EXPECT_EQ(Types(column), (std::vector<std::string>{"10:other", "30:new"}));

    // Only the first record of a key goes.
    SiteMap<ManualSite> mixed;
    // Replace drops a and puts c behind the remaining b, since a new record goes after those that
    // already share its key.
    mixed.Add(Tag(5, "a"));
    mixed.Add(Tag(5, "b"));
    mixed.Replace(Tag(5, "c"));
    EXPECT_EQ(Types(mixed), (std::vector<std::string>{"5:b", "5:c"}));
}

TEST(SiteMap, CopiesAreDeepAndOutliveTheOriginal)
{
    std::unique_ptr<SiteMap<SnpSite>> original(new SiteMap<SnpSite>);
    SnpSite site;
    site.position = 7;
    site.allele1 = 'A';
    site.allele2 = 'G';
    GenotypeCall call;
    call.readIndex = 3;
    call.base1 = 'A';
    call.base2 = 'G';
    site.calls.push_back(call);
    original->Add(site);
    // Puts the original's cursor on a record, so the next check shows that the copy does not take
    // over an iterator into another map.
    original->StartScan();

    SiteMap<SnpSite> copy(*original);
    EXPECT_EQ(copy.cursor, copy.end());
    // Changing a nested call and then destroying the original would show through if the copy
    // shared the calls vector.
    original->begin()->second.calls[0].base1 = 'T';
    original.reset();

    ASSERT_EQ(copy.size(), 1u);
    const SnpSite& kept = copy.begin()->second;
    EXPECT_EQ(kept.position, 7);
    ASSERT_EQ(kept.calls.size(), 1u);
    EXPECT_EQ(kept.calls[0].base1, 'A');
    EXPECT_EQ(kept.calls[0].readIndex, 3);

    SiteMap<SnpSite> assigned;
    assigned = copy;
    EXPECT_EQ(assigned.size(), 1u);
    EXPECT_EQ(assigned.cursor, assigned.end());
}

TEST(SiteMap, ScanCursorStartsAtTheFirstRecord)
{
    SiteMap<RepeatSite> repeats;
    repeats.StartScan();
    EXPECT_EQ(repeats.cursor, repeats.end());
    repeats.Add(RepeatSite(40, 50, 1));
    repeats.Add(RepeatSite(4, 9, 3));
    repeats.StartScan();
    // ASSERT rather than EXPECT, because dereferencing the end iterator below would be undefined.
    ASSERT_NE(repeats.cursor, repeats.end());
    EXPECT_EQ(repeats.cursor->second.position, 4);
}

TEST(SiteMap, ReplacingTheRecordUnderTheCursorUnsetsIt)
{
    SiteMap<ManualSite> tags;
    tags.Add(Tag(3, "a"));
    tags.StartScan();
    // Removing the old record invalidates iterators to it, so the cursor falls back to end()
    // instead of moving to the new record.
    tags.Replace(Tag(3, "b"));
    EXPECT_EQ(tags.cursor, tags.end());
    EXPECT_EQ(Types(tags), (std::vector<std::string>{"3:b"}));
}

}  // namespace
}  // namespace Duskmar
