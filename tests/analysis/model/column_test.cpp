#include "analysis/model/column.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "analysis/model/options.h"
#include "analysis/model/sequence.h"

namespace Duskmar {
namespace {

// Reads that the test owns, as the contig owns them in the program.
class Reads {
public:
    Sequence* Add(const char* name)
    {
        reads.emplace_back(new Sequence(nullptr));
        reads.back()->Setup(String(name), 0, false, nullptr);
        return reads.back().get();
    }

private:
    std::vector<std::unique_ptr<Sequence>> reads;
};

// The sources of the column as "id:read,read|id:read".
std::string Groups(const Column& column)
{
    std::string out;
    for (const Source* source : column) {
        if (!out.empty())
            out += "|";
        out += source->id.AsStdString() + ":";
        bool first = true;
        for (const Sequence* read : *source) {
            out += (first ? "" : ",") + read->name;
            first = false;
        }
    }
    return out;
}

Options Grouping(char length, int start)
{
    Options options;
    options.sourceIdLength = length;
    options.sourceIdStart = start;
    return options;
}

TEST(Column, NewColumnIsEmpty)
{
    Column column;
    EXPECT_TRUE(column.empty());
    EXPECT_EQ(column.cursor, column.end());
    EXPECT_EQ(column.sourceIdLength, 0);
    EXPECT_EQ(column.sourceIdStart, 0);
    EXPECT_FALSE(column.hetOnly);
    EXPECT_EQ(column.size(), 0u);  // an empty column has coverage 0
}

TEST(Column, SetOptionsCopiesTheSettings)
{
    struct Case {
        int snpMode;
        bool hetOnly;
    };
    for (const Case c : {Case{0, false}, Case{1, false}, Case{2, true}, Case{3, false}}) {
        Options options = Grouping('_', -1);
        options.snpMode = c.snpMode;
        Column column;
        column.SetOptions(options);
        options.snpMode = 1;  // a copy: later changes do not reach it
        EXPECT_EQ(column.snpMode, c.snpMode);
        EXPECT_EQ(column.hetOnly, c.hetOnly);
        EXPECT_EQ(column.sourceIdLength, '_');
        EXPECT_EQ(column.sourceIdStart, -1);
    }
}

// Reads join the first source whose ID their name carries, in the order
// of arrival; a read without a matching source starts a new one.
TEST(Column, ReadsGroupIntoSourcesByTheIdsInTheirNames)
{
    struct Case {
        const char* grouping;
        Options options;
        std::vector<const char*> names;
        std::string groups;
        size_t sources;
    };
    const Case cases[] = {
        {"off: every read its own source", Options(), {"s1a", "s1b", "s1c", "s2a", "s2b"},
            ":s1a|:s1b|:s1c|:s2a|:s2b", 5},
        {"a fixed ID place", Grouping(2, 0), {"s1x", "s2y", "s1z"}, "s1:s1x,s1z|s2:s2y", 2},
        // A read whose name gives no ID forms a source of its own.
        {"delimiters", Grouping('_', -1),
            {"r1_A_f", "r2_B_f", "r3_A_r", "plain", "plain2", "r4_B_r"},
            "_A_:r1_A_f,r3_A_r|_B_:r2_B_f,r4_B_r|:plain|:plain2", 4},
        // r3's own ID is _A_, but it carries _B_ too, whose source came first;
        // r4's pieces _C_ and _x_ name no source, so it starts one with _C_.
        {"several delimited IDs in a name", Grouping('_', -1),
            {"r1_B_f", "r2_A_f", "r3_A_B_", "r4_C_x_", "r5_x_C_"},
            "_B_:r1_B_f,r3_A_B_|_A_:r2_A_f|_C_:r4_C_x_,r5_x_C_", 3},
        // A name too short for the ID place yields an empty ID.
        {"the first matching source", Grouping(1, 0), {"a1", "b1", "a2", "c1", "b2", "a3", ""},
            "a:a1,a2,a3|b:b1,b2|c:c1|:", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.grouping);
        Reads reads;
        Column column;
        column.SetOptions(c.options);
        for (const char* name : c.names)
            column.AddSequence(reads.Add(name));
        EXPECT_EQ(Groups(column), c.groups);
        EXPECT_EQ(column.size(), c.sources);
    }
}

TEST(Column, AnEmptiedColumnForgetsItsSources)
{
    Reads reads;
    Column column;
    column.SetOptions(Grouping(2, 0));
    column.AddSequence(reads.Add("s1x"));
    column.AddSequence(reads.Add("s2x"));
    column.DeleteAll();  // the next position
    for (const char* name : {"s2y", "s1y", "s2z"})
        column.AddSequence(reads.Add(name));
    EXPECT_EQ(Groups(column), "s2:s2y,s2z|s1:s1y");
}

TEST(Column, AReusedSourceStartsAfresh)
{
    Reads reads;
    Column column;
    column.SetOptions(Grouping(2, 0));
    for (const char* name : {"s1x", "s1y", "s2x"})
        column.AddSequence(reads.Add(name));
    column.front()->genotype = 2;
    column.front()->posterior = 0.5f;
    column.DeleteAll();
    // The next contig groups nothing: no source keeps an ID, a read or a
    // genotype from before.
    column.SetOptions(Options());
    for (const char* name : {"s1z", "s2z", "s3z"})
        column.AddSequence(reads.Add(name));
    EXPECT_EQ(Groups(column), ":s1z|:s2z|:s3z");
    for (const Source* source : column) {
        EXPECT_EQ(source->idStart, 0);
        EXPECT_EQ(source->genotype, 0);
        EXPECT_EQ(source->posterior, 0.0f);
        EXPECT_EQ(*source->cursor, source->front());
    }
    EXPECT_EQ(*column.cursor, column.back());
}

TEST(Column, EachPositionGroupsItsOwnReadsAndANewGroupingRegroupsThem)
{
    Reads reads;
    Sequence* a = reads.Add("p_A_1");
    Sequence* b = reads.Add("q_B_1");
    Sequence* c = reads.Add("p_A_2");
    Sequence* d = reads.Add("q_A_3");
    Column column;
    column.SetOptions(Grouping('_', -1));
    for (Sequence* read : {a, b, c})
        column.AddSequence(read);
    EXPECT_EQ(Groups(column), "_A_:p_A_1,p_A_2|_B_:q_B_1");
    column.DeleteAll();
    // The next position: the sources of the last one are gone.
    for (Sequence* read : {b, d, a})
        column.AddSequence(read);
    EXPECT_EQ(Groups(column), "_B_:q_B_1|_A_:q_A_3,p_A_1");
    column.DeleteAll();
    column.SetOptions(Grouping(1, 0));
    for (Sequence* read : {a, b, c, d})
        column.AddSequence(read);
    EXPECT_EQ(Groups(column), "p:p_A_1,p_A_2|q:q_B_1,q_A_3");
    column.DeleteAll();
    column.sourceIdStart = 4;  // set by hand, without SetOptions
    for (Sequence* read : {a, b, c, d})
        column.AddSequence(read);
    EXPECT_EQ(Groups(column), "1:p_A_1,q_B_1|2:p_A_2|3:q_A_3");
}

TEST(Column, AReadInTwoColumnsIsGroupedByEach)
{
    Reads reads;
    Sequence* a = reads.Add("s1a");
    Sequence* b = reads.Add("s1b");
    Column byTwo;
    byTwo.SetOptions(Grouping(2, 0));
    Column byThree;
    byThree.SetOptions(Grouping(3, 0));
    for (Sequence* read : {a, b}) {
        byTwo.AddSequence(read);
        byThree.AddSequence(read);
    }
    EXPECT_EQ(Groups(byTwo), "s1:s1a,s1b");
    EXPECT_EQ(Groups(byThree), "s1a:s1a|s1b:s1b");
}

TEST(Column, AnIdCutByANulCharacterNamesNoOtherRead)
{
    // The source keeps its ID up to the NUL; a read finds a source by the
    // whole text, so no read joins it.
    Reads reads;
    Column column;
    column.SetOptions(Grouping(3, 0));
    for (const std::string& name : {std::string("s\0xa", 4), std::string("s\0xb", 4)}) {
        Sequence* read = reads.Add("");
        read->name = name;
        column.AddSequence(read);
    }
    EXPECT_EQ(column.size(), 2u);
    EXPECT_STREQ(column.front()->id.data, "s");
}

TEST(Source, ConstructionAndAccept)
{
    Reads reads;
    Sequence* first = reads.Add("s1x");
    Source source(first, 2, 0);
    EXPECT_EQ(source.size(), 1u);
    EXPECT_EQ(*source.cursor, first);
    EXPECT_STREQ(source.id.data, "s1");
    EXPECT_EQ(source.idStart, 0);
    EXPECT_EQ(source.posterior, 0.0f);
    EXPECT_EQ(source.genotype, 0);
    EXPECT_EQ(source.allele, 0);

    Sequence* other = reads.Add("s2y");
    EXPECT_FALSE(source.Accept(other));
    EXPECT_EQ(source.size(), 1u);
    Sequence* same = reads.Add("s1z");
    EXPECT_TRUE(source.Accept(same));
    EXPECT_EQ(source.size(), 2u);
    EXPECT_EQ(*source.cursor, same);

    Source ungrouped(reads.Add("s1q"), 0, 5);
    EXPECT_EQ(ungrouped.id.length, 0);
    EXPECT_EQ(ungrouped.idStart, 0);
    EXPECT_FALSE(ungrouped.Accept(same));
}

TEST(Source, DestroyingSourcesLeavesTheReads)
{
    Reads reads;
    Sequence* read = reads.Add("s1x");
    {
        Column column;
        column.SetOptions(Grouping(2, 0));
        column.AddSequence(read);
        column.AddSequence(reads.Add("s1y"));
        column.DeleteAll();  // as the analysis empties it for the next position
        EXPECT_TRUE(column.empty());
        column.AddSequence(read);
    }
    // The column deleted its sources; the reads survive (the sanitizer run
    // checks that nothing is freed twice).
    EXPECT_EQ(read->name, "s1x");
}

}  // namespace
}  // namespace Duskmar
