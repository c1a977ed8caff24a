// The navigation-file operations of RunContext.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "analysis/project/tag_fixture.h"
#include "lib/file_reader.h"
#include "support/captured_output.h"

namespace Duskmar {
namespace {

// Drives the two navigation files, one for sites and one for indels, through opening, region
// writing and closing, and compares their full text. Run() goes through both files in one pass,
// and the two option switches decide which of them appear. Regions come from the contig's sites
// and indel entries, which a test adds beforehand. The title carries the fixture's run time.
const char kTitle[] = "TITLE: DUSKMAR  12/21/26 09:08:07\n";

class NavTest : public ::testing::Test, public Testing::TagProject {
protected:
    NavTest()
    {
        context.navFilePath = String(editDir + "sites.nav");
        context.indelNavFilePath = String(editDir + "indels.nav");
        // The pad in column 2 separates the two ways of counting. Column 1 is reported as 2, while
        // columns 3 and 5 are reported as 3 and 5, since the pad before them is not counted.
        SetConsensus("AC*GTAC");
        AddRead("r1", "ACGTAC");
    }

    // A second call starts the files afresh: tests that run twice expect one title and only the
    // regions of the last run.
    std::string Run()
    {
        Testing::CapturedOutput capturedErr(Testing::CapturedOutput::kStderr);
        context.OpenNavFile();
        context.OpenIndelNavFile();
        context.WriteNavRegions(contig);
        context.WriteIndelNavRegions(contig);
        context.CloseNavFile();
        context.CloseIndelNavFile();
        return capturedErr.Finish();
    }

    static std::string SnpRegion(int position, int comment)
    {
        return "\nBEGIN_REGION\nTYPE: CONSENSUS\nCONTIG: Contig1\nUNPADDED_CONS_POS: " +
            std::to_string(position) + " " + std::to_string(position) +
            "\nCOMMENT: " + std::to_string(comment) + "\nEND_REGION\n";
    }

    // The region's comment lists length, read percentage and score percentage, here "-3 77 91",
    // and a msatPosn other than 0 adds the word MICROSATELLITE.
    void AddEntry(const std::string& read, int position, int msat)
    {
        IndelNavEntry entry;
        entry.readName = String(read);
        entry.scorePercent = 91;
        entry.readPercent = 77;
        entry.position = position;
        entry.indelLength = -3;
        entry.msatPosn = msat;
        contig.indelNavEntries.push_back(entry);
    }
};

TEST_F(NavTest, NoFileUnlessSwitchedOn)
{
    AddSite(3, 0.9f);
    EXPECT_EQ(Run(), "");
    EXPECT_EQ(Testing::Entries(editDir), std::set<std::string>{});
}

TEST_F(NavTest, SnpRegionsForEverySite)
{
    options.writeNav = true;
    // The sites are added out of order and expected by position. 0.9995 is cut to 99, not rounded
    // to 100.
    AddSite(3, 0.9995f);
    AddSite(1, 0.5f, false);  // below the limit: listed all the same
    AddSite(5, 0.57f);
    EXPECT_EQ(Run(), "");
    EXPECT_EQ(Read(editDir + "sites.nav"),
        kTitle + SnpRegion(2, 50) + SnpRegion(3, 99) + SnpRegion(5, 57));
    EXPECT_FALSE(FileExists(editDir + "indels.nav"));

    // In rank mode the comments become 5, 1 and 5 for the scores 0.5, 0.9995 and 0.57.
    context.rankLimit = 2;
    Run();
    EXPECT_EQ(
        Read(editDir + "sites.nav"), kTitle + SnpRegion(2, 5) + SnpRegion(3, 1) + SnpRegion(5, 5));
}

TEST_F(NavTest, IndelRegions)
{
    options.writeIndelNav = true;
    AddEntry("r1", 40, 0);
    AddEntry("r2", 12, 38);
    EXPECT_EQ(Run(), "Indel navigator file written to " + editDir + "indels.nav\n");
    // Entries keep the order in which they were added, 40 before 12. Without a microsatellite the
    // comment line still ends in a blank.
    const std::string region =
        "\nBEGIN_REGION\nTYPE: READ\nCONTIG: Contig1\nREAD: r1\nUNPADDED_CONS_POS: 40 40\n"
        "COMMENT: -3 77 91 \nEND_REGION\n"
        "\nBEGIN_REGION\nTYPE: READ\nCONTIG: Contig1\nREAD: r2\nUNPADDED_CONS_POS: 12 12\n"
        "COMMENT: -3 77 91 MICROSATELLITE\nEND_REGION\n";
    EXPECT_EQ(Read(editDir + "indels.nav"), kTitle + region);
    EXPECT_FALSE(FileExists(editDir + "sites.nav"));
}

TEST_F(NavTest, TitleOnlyWithoutSitesOrReads)
{
    options.writeNav = true;
    options.writeIndelNav = true;
    Run();
    EXPECT_EQ(Read(editDir + "sites.nav"), kTitle);
    EXPECT_EQ(Read(editDir + "indels.nav"), kTitle);

    // The site and the entry are added after the reads are gone, so only the lack of reads can
    // keep the regions out.
    contig.DeleteAll();  // a contig without reads writes nothing
    AddSite(3, 0.9f);
    AddEntry("r1", 40, 0);
    Run();
    EXPECT_EQ(Read(editDir + "sites.nav"), kTitle);
    EXPECT_EQ(Read(editDir + "indels.nav"), kTitle);
}

TEST_F(NavTest, FilesThatCannotBeOpened)
{
    options.writeNav = true;
    options.writeIndelNav = true;
    // The directory does not exist, so opening fails for the super-user as well.
    context.navFilePath = String(editDir + "missing/sites.nav");
    context.indelNavFilePath = String(editDir + "missing/indels.nav");
    try {
        context.OpenNavFile();
        // FAIL returns from the test at once; it throws nothing that the handler below could
        // catch.
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()),
            "Cannot open nav file " + editDir + "missing/sites.nav for writing");
    }
    try {
        context.OpenIndelNavFile();
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()),
            "unable to open indel navigator file " + editDir + "missing/indels.nav");
    }
}

}  // namespace
}  // namespace Duskmar
