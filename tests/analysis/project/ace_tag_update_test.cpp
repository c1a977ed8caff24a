// RunContext::UpdateAceFile and WriteConsensusTag.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "analysis/project/contig_update.h"
#include "analysis/project/tag_fixture.h"
#include "support/captured_output.h"

namespace Duskmar {
namespace {

// Runs UpdateAceFile on a one-contig ACE file in a temporary project and compares the whole
// resulting file byte for byte. A test writes the file with WriteAce and puts its findings into
// the shared `record` with AddSite or FillRecord. Update() then hands a copy of that record to the
// context and returns what went to standard error. Expected files are put together from kAceHead,
// the sample tags and AceTag, so the line feeds at the start and end of each piece matter. The
// last test calls WriteConsensusTag on a context of its own, without the fixture.
const char kAceHead[] =
    "AS 1 1\n\nCO Contig1 10 1 1 U\nACGTACGTAC\n\nBQ\n30 30 30 30 30 30 30 30 30 30\n\n"
    "AF r1 U 1\nBS 1 10 r1\n\nRD r1 10 0 0\nACGTACGTAC\n\nQA 1 10 1 10\n"
    "DS CHROMAT_FILE: r1 PHD_FILE: r1.phd.1 TIME: Thu Jan  1 00:00:00 2009\n";

// The source word is phrap, so an update must keep this block, including the empty line inside its
// comment.
const char kForeign[] =
    "\nCT{\nContig1 comment phrap 3 4 090102:101112\nCOMMENT{\nkeep me\n\nC}\n}\n";
// An earlier tag of this system: the third word is the tag source. Its date differs from the run
// dates used here, so a leftover copy can be told from a new tag.
const char kOwnOld[] =
    "\nCT{\nContig1 polymorphism duskMar 5 5 200101:000000\nCOMMENT{\nold\nC}\n}\n";
// The tag source only as part of a longer word: not this system's tag.
const char kLonger[] = "\nCT{\nContig1 repeat duskMarX 1 2 200101:000000\n}\n";

// Builds the exact text expected for one tag, from the empty line before it to the line feed after
// its brace. AceTag("repeat", 3, 5, "2-mer") gives the line "Contig1 repeat duskMar 3 5
// 261221:090807" and then a COMMENT block. The default date is the fixture's run time, 12/21/26
// 09:08:07, written year first.
std::string AceTag(const std::string& type, int start, int end, const std::string& comment,
    const std::string& date = "261221:090807", const std::string& source = "duskMar")
{
    std::string block = "\nCT{\nContig1 " + type + " " + source + " " + std::to_string(start) +
        " " + std::to_string(end) + " " + date;
    // No line feed after "C}", because the closing text below begins with one for both forms.
    if (!comment.empty())
        block += "\nCOMMENT{\n" + comment + "\nC}";
    return block + "\n}\n";
}

class AceUpdateTest : public ::testing::Test, public Testing::TagProject {
protected:
    AceUpdateTest()
    {
        // The same ten bases as the contig in kAceHead, with no pad, so padded and unpadded
        // positions agree.
        SetConsensus("ACGTACGTAC");
        record.contigName = "Contig1";
    }

    std::string Update()
    {
        // The record is copied here, so a test must finish filling it before the call. The bool
        // that UpdateAceFile returns is dropped; SaysWhetherTheFileWasUpdated calls the method
        // directly for that reason.
        std::vector<ContigUpdate> updates{record};
        Testing::CapturedOutput capturedErr(Testing::CapturedOutput::kStderr);
        context.UpdateAceFile(updates);
        return capturedErr.Finish();
    }

    std::string Ace() const { return Read(context.aceFilePath); }
    void WriteAce(const std::string& text) const { dir.Write("edit_dir/p.ace", text); }

    // Hides the AddSite of TagProject and fills the record instead of the contig. The position
    // counts from 0 and the tag from 1, so position 4 is tagged as 5 5.
    void AddSite(int position, float score, bool reported)
    {
        SnpSite site;
        site.position = position;
        site.score = score;
        site.reported = reported;
        record.snpSites.Add(site);
    }

    // Sites, a repeat and indel sites: the tags of one full update.
    void FillRecord()
    {
        AddSite(4, 0.95f, true);
        AddSite(6, 0.40f, false);
        // Expected as a tag over 3 to 5 with the comment "2-mer": the start 2 counts from 0, while
        // the end 5 appears unchanged.
        record.microsatellites.Add(RepeatSite(2, 5, 2));
        IndelSite indel;
        indel.position = 7;
        indel.alignedPosition = 6;
        indel.scorePercent = 88;
        indel.indelLength = -2;
        record.indelSites.push_back(indel);
        // push_back copied the first site, so this changes only the second one. UpdatedTags lists
        // a single indel tag: a suppressed site gets none.
        indel.suppressed = true;
        record.indelSites.push_back(indel);
    }

    // The tags that FillRecord must lead to, in file order: sites, then repeats, then indels. The
    // score 0.95 gives rank 2 and the comment 95; the site at position 6 is not reported and so
    // has no tag.
    std::string UpdatedTags(const std::string& date = "261221:090807") const
    {
        return AceTag("duskMarRank2", 5, 5, "95", date) + AceTag("repeat", 3, 5, "2-mer", date) +
            AceTag("indelSite", 7, 7, "7 Score: 88 Length: -2", date);
    }

    // This line comes out before the file is opened for reading, so it precedes every warning text
    // too.
    std::string Updating() const { return "Updating the ACE file " + context.aceFilePath + "\n"; }
    std::string Warning(const std::string& text) const
    {
        return Updating() + "Warning: An error occurred while updating the ACE file: " + text +
            "\n";
    }

    ContigUpdate record;
};

TEST_F(AceUpdateTest, OwnTagsAreReplacedAndForeignOnesKept)
{
    WriteAce(std::string(kAceHead) + kForeign + kOwnOld + "\n" + kLonger + "\n\n  \n");
    FillRecord();
    EXPECT_EQ(Update(), Updating());
    // The dropped tag takes the empty line after it along (the one before
    // it stays); the white space at the end gives way to the new tags.
    EXPECT_EQ(Ace(), std::string(kAceHead) + kForeign + "\n" + kLonger + UpdatedTags());
    // Neither a temporary file nor a backup stays behind, since keepBackups is not set.
    EXPECT_EQ(Testing::Entries(editDir), std::set<std::string>{"p.ace"});
}

TEST_F(AceUpdateTest, SecondRunReplacesTheFirstRunsTags)
{
    WriteAce(std::string(kAceHead) + kForeign);
    FillRecord();
    Update();
    // With a later date the tags of the two runs differ, so the comparison shows that the first
    // set is gone and not merely that nothing was added.
    context.runDate = Testing::UtcDate(Testing::kLaterRunTime);
    Update();
    EXPECT_EQ(Ace(), std::string(kAceHead) + kForeign + UpdatedTags("270102:030405"));
}

TEST_F(AceUpdateTest, TagKindsAndScoreModes)
{
    // The kind selects the tag type, and a rank limit other than 0 turns the comment from a
    // percentage into a rank.
    struct Case {
        const char* kind;
        int rankLimit;
        float score;
        std::string tag;
    };
    // A score of 0.5 has rank 5 and the comment 50, or 5 in rank mode. 0.9995 gives 99, not 100,
    // so the percentage is not rounded up. The limit 4 does not hold back the rank 5 tag, because
    // the test itself marks the site as reported.
    const Case cases[] = {
        {"genotype", 0, 0.5f, AceTag("duskMarRank5", 5, 5, "50")},
        {"rank", 0, 0.5f, AceTag("duskMarRank5", 5, 5, "50")},
        {"genotype", 4, 0.5f, AceTag("duskMarRank5", 5, 5, "5")},
        {"polymorphism", 0, 0.9995f, AceTag("polymorphism", 5, 5, "99")},
        {"polymorphism", 2, 0.90f, AceTag("polymorphism", 5, 5, "3")},
        {"genotype", 0, 0.2f, AceTag("duskMarRank6", 5, 5, "20")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.score));
        WriteAce(kAceHead);
        // Without this the sites of earlier cases would add their tags again; WriteAce above
        // resets the file in the same way.
        record.snpSites.clear();
        AddSite(4, c.score, true);
        context.tagKind = String(c.kind);
        context.rankLimit = c.rankLimit;
        Update();
        EXPECT_EQ(Ace(), std::string(kAceHead) + c.tag);
    }
}

TEST_F(AceUpdateTest, InhibitClearTagsAppendsAfterOldOwnTags)
{
    WriteAce(std::string(kAceHead) + kOwnOld);
    options.inhibitClearTags = true;
    AddSite(4, 0.95f, true);
    Update();
    // Both tags mark position 5, and both stay: new tags are not merged with old ones at the same
    // place.
    EXPECT_EQ(Ace(), std::string(kAceHead) + kOwnOld + AceTag("duskMarRank2", 5, 5, "95"));
}

TEST_F(AceUpdateTest, NotUpdatingLeavesTheFile)
{
    WriteAce(std::string(kAceHead) + kOwnOld);
    // The switch is set on the context here, while the PHD tests set options.update.
    context.update = false;
    EXPECT_EQ(Update(), "Not updating the ACE file.\n");
    EXPECT_EQ(Ace(), std::string(kAceHead) + kOwnOld);
}

// The run ends with status 1 when the file does not carry the run's tags.
TEST_F(AceUpdateTest, SaysWhetherTheFileWasUpdated)
{
    AddSite(4, 0.95f, true);
    std::vector<ContigUpdate> updates{record};
    Testing::CapturedOutput capturedErr(Testing::CapturedOutput::kStderr);
    // No ACE file exists yet, so this call must come before WriteAce to return false.
    const bool missing = context.UpdateAceFile(updates);
    WriteAce(kAceHead);
    const bool updated = context.UpdateAceFile(updates);
    // With updating off there is nothing that could be missing, so the call counts as a success.
    context.update = false;
    const bool notAsked = context.UpdateAceFile(updates);
    capturedErr.Finish();
    EXPECT_FALSE(missing);
    EXPECT_TRUE(updated);
    EXPECT_TRUE(notAsked);
}

TEST_F(AceUpdateTest, BackupOnlyWithKeep)
{
    WriteAce(kAceHead);
    dir.Write("edit_dir/p.ace.bak", "older\n");
    // The record is still empty, so this run leaves the text equal to kAceHead. The second run
    // therefore has to back up exactly kAceHead over the "older" file.
    Update();
    EXPECT_EQ(Read(context.aceFilePath + ".bak"), "older\n");
    options.keepBackups = true;
    AddSite(4, 0.95f, true);
    Update();
    EXPECT_EQ(Read(context.aceFilePath + ".bak"), kAceHead);
    EXPECT_EQ(Ace(), std::string(kAceHead) + AceTag("duskMarRank2", 5, 5, "95"));
    EXPECT_EQ(Testing::Entries(editDir), (std::set<std::string>{"p.ace", "p.ace.bak"}));
}

TEST_F(AceUpdateTest, PermissionBitsAreKept)
{
    WriteAce(kAceHead);
    // 0604 differs from the usual 0644 and from 0600, so the bits can only match if they were
    // carried over from the old file.
    chmod(context.aceFilePath.c_str(), 0604);
    Update();
    EXPECT_EQ(Testing::Mode(context.aceFilePath), 0604u);
}

TEST_F(AceUpdateTest, CrlfFileKeepsItsBytes)
{
    const std::string head = "AS 1 1\r\n\r\nCO Contig1 10 1 1 U\r\nACGTACGTAC\r\n\r\n";
    const std::string foreign = "CT{\r\nContig1 comment phrap 3 4 090102:101112\r\n}\r\n\r\n";
    const std::string own = "CT{\r\nContig1 repeat duskMar 1 2 200101:000000\r\n}\r\n\r\n";
    // The own tag stands first, so its removal must take its empty CR LF line along and leave the
    // foreign tag's bytes as they are. The empty line at the end of the file gives way to the new
    // tag, which is written with plain line feeds.
    WriteAce(head + own + foreign);
    AddSite(4, 0.95f, true);
    Update();
    EXPECT_EQ(Ace(),
        head + "CT{\r\nContig1 comment phrap 3 4 090102:101112\r\n}\r\n" +
            AceTag("duskMarRank2", 5, 5, "95"));
}

TEST_F(AceUpdateTest, OwnTagWithoutEndLeavesFileUntouched)
{
    // The comment is closed by "C}" but the tag has no "}" of its own. Dropping text up to the
    // next brace or the end would take Contig2 with it, so the whole update is refused.
    const std::string text = std::string(kAceHead) +
        "\nCT{\nContig1 repeat duskMar 1 2 200101:000000\nCOMMENT{\nx\nC}\n"
        "\nCO Contig2 4 0 0 U\nACGT\n";
    WriteAce(text);
    AddSite(4, 0.95f, true);
    EXPECT_EQ(Update(),
        Warning("the ACE file " + context.aceFilePath +
            " ends inside a tag of duskMar; it was left unchanged"));
    EXPECT_EQ(Ace(), text);
    EXPECT_EQ(Testing::Entries(editDir), std::set<std::string>{"p.ace"});
}

TEST_F(AceUpdateTest, MissingFileGivesOnlyAWarning)
{
    EXPECT_EQ(Update(), Warning("Unable to open " + context.aceFilePath + " for reading"));
    EXPECT_TRUE(Testing::Entries(editDir).empty());
}

TEST_F(AceUpdateTest, FullDiskLeavesTheOriginal)
{
    // More than 200000 bytes against a limit of 100000, so the write fails partway through the
    // temporary file.
    const std::string text = std::string(kAceHead) +
        "\nCT{\nContig1 comment phrap 1 1 x\nCOMMENT{\n" + std::string(200000, 'c') + "\nC}\n}\n";
    WriteAce(text);
    std::string err;
    {
        Testing::FileSizeLimit limit(100000);
        err = Update();
    }
    const std::string expected = Updating() +
        "Warning: An error occurred while updating the ACE file: "
        "Unable to write temp file " +
        editDir + "temp261221090807";
    // rfind with position 0 tests for a prefix. The name goes on after the date with characters
    // that differ from run to run, so the rest is not compared.
    EXPECT_EQ(err.rfind(expected, 0), 0u) << err;
    EXPECT_EQ(Ace(), text);
    EXPECT_EQ(Testing::Entries(editDir), std::set<std::string>{"p.ace"});
}

TEST_F(AceUpdateTest, BackupThatCannotBeMadeLeavesTheOriginal)
{
    WriteAce(kAceHead);
    options.keepBackups = true;
    // A directory that is not empty stands where the backup should go. A file cannot be renamed
    // onto it, whoever runs the test.
    dir.MakeDir("edit_dir/p.ace.bak/inside");
    AddSite(4, 0.95f, true);
    EXPECT_EQ(Update(),
        Warning(
            "ERROR: cannot rename " + context.aceFilePath + " to " + context.aceFilePath + ".bak"));
    EXPECT_EQ(Ace(), kAceHead);
    EXPECT_EQ(Testing::Entries(editDir), (std::set<std::string>{"p.ace", "p.ace.bak"}));
}

TEST_F(AceUpdateTest, ReadOnlyDirectoryLeavesTheOriginal)
{
    if (!Testing::PermissionsApply())
        GTEST_SKIP() << "running as the super-user: directory permissions do not apply";
    WriteAce(kAceHead);
    chmod(editDir.c_str(), 0555);
    const std::string err = Update();
    // Permissions come back before the checks, so that the directory can be listed and later
    // removed whatever they find.
    chmod(editDir.c_str(), 0755);
    EXPECT_EQ(
        err, Warning("Unable to open temp file " + editDir + "temp261221090807XXXXXX for writing"));
    EXPECT_EQ(Ace(), kAceHead);
    EXPECT_EQ(Testing::Entries(editDir), std::set<std::string>{"p.ace"});
}

TEST(WriteConsensusTag, LayoutWithAndWithoutComment)
{
    Testing::TempDir dir;
    Options options;
    // The context holds only a pointer to the options, so they must outlive it.
    options.tagSource = "duskMar";
    RunContext context;
    context.options = &options;
    context.tagName = String("Contig1");
    // Type and date bring their own leading blank, and the finished line still has single blanks
    // between its words.
    context.tagType = String(" repeat");
    context.tagDate = String(" 261221:090807");
    // A comment of blanks alone counts as none: the first block has no COMMENT part.
    context.tagComment = String("  ");
    const std::string path = dir.Path("tags");
    context.writer.Open(path.c_str());
    context.WriteConsensusTag(3, 5);
    context.tagComment = String("2-mer");
    context.WriteConsensusTag(3, 5);
    // The file is read back below, so the writer has to be closed first.
    context.writer.Close();
    EXPECT_EQ(
        Testing::ReadFile(path), AceTag("repeat", 3, 5, "") + AceTag("repeat", 3, 5, "2-mer"));
}

}  // namespace
}  // namespace Duskmar
