// RunContext::UpdatePhdTags, CopyPhdWithoutOwnTags and WriteReadTag, and
// the Sequence operations that reach them.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <exception>
#include <sstream>
#include <string>

#include "analysis/project/tag_fixture.h"

#include "support/captured_output.h"

namespace Duskmar {
namespace {

using Testing::PhdTag;
using Testing::PhdText;
using Testing::Rows;

// Updates the tags of one read's PHD file in a temporary project and compares the full file before
// and after. The copy drops the run's own old tags and the END_SEQUENCE line; new tags and a fresh
// END_SEQUENCE follow. The tags come from the read's calls, its quality window, the contig's sites
// and its indel calls, which a test sets up before calling Update(). Two kinds of failure are kept
// apart: an unusable PHD file is passed over with at most a warning, while a failed write or
// backup throws an int. The tests at the end call the copying, tag-writing and Sequence methods
// directly.
const char kForeignTag[] =
    "\nBEGIN_TAG\nTYPE: comment\nSOURCE: phrap\nUNPADDED_READ_POS: 3 3\n"
    "DATE: 01/02/09 10:11:12\n\nBEGIN_COMMENT\nchecked\nEND_COMMENT\nEND_TAG\n";

class PhdUpdateTest : public ::testing::Test, public Testing::TagProject {
protected:
    // Runs the update of read; returns standard error and leaves the kind
    // of failure in `thrown` ("" none, "int 1", "exception").
    std::string Update(Sequence& read)
    {
        // Some tests call Update several times, so an earlier failure must not linger.
        thrown.clear();
        Testing::CapturedOutput capturedErr(Testing::CapturedOutput::kStderr);
        try {
            context.UpdatePhdTags(contig, read);
        } catch (int code) {
            // The code thrown for a failed write or backup is a plain int, which the
            // std::exception handler would not catch. Either way the capture is still active, so
            // the message can be returned.
            thrown = "int " + std::to_string(code);
        } catch (const std::exception&) {
            thrown = "exception";
        }
        return capturedErr.Finish();
    }

    // The ten-base read r1 with its PHD file.
    Sequence& TenBaseRead(const std::string& tail = "\n", bool complemented = false)
    {
        // The file holds the bases as they were read, so a complemented read needs the reverse
        // complement of its aligned bases: ACGTACGTAC is stored as GTACGTACGT.
        WritePhd("r1", PhdText("r1", Rows(complemented ? "GTACGTACGT" : "ACGTACGTAC"), tail));
        return AddRead("r1", "ACGTACGTAC", 0, complemented);
    }

    // The file up to and including its rows, without the END_SEQUENCE line. An update moves that
    // line behind the tags, so each expected text puts it back at the end after an empty line.
    std::string Head(const std::string& bases = "ACGTACGTAC")
    {
        std::string text = PhdText("r1", Rows(bases), "");
        return text.substr(0, text.size() - std::string("END_SEQUENCE\n").size());
    }

    std::string thrown;
};

TEST_F(PhdUpdateTest, GenotypeTagsReplaceOwnTagsAndKeepForeignOnes)
{
    const std::string old = PhdTag("homozygoteAA", 5, 5, "", "duskMar", "01/01/20 00:00:00");
    Sequence& read = TenBaseRead(std::string("\n\n") + kForeignTag + old + "\n\n\n");
    // The window ends at 8, so the tail 9 to 10 becomes a dataNeeded tag.
    read.qualityEnd = 8;
    // Read positions count from 1 and site columns from 0, so the call at 2 belongs to AddSite(1)
    // below. The fifth argument tells the calls apart in the expected tags: 0 gives no comment, 1
    // "minor allele", and 2 a heterozygote with its score.
    SetCall(read, 2, 'C', 'C', 0, 0.99f);
    SetCall(read, 4, 'G', 'G', 1, 0.90f);
    SetCall(read, 6, 'C', 'T', 2, 0.95f);
    // The site in column 7 falls on this N and gets no tag.
    read.base1[8] = 'N';
    SetCall(read, 9, 'A', 'G', 2, 0.95f);  // outside the window
    AddSite(1, 0.9f);
    AddSite(3, 0.9f, false);  // not reported: still tagged
    AddSite(5, 0.9f);
    AddSite(7, 0.9f);
    AddSite(8, 0.9f);
    AddSite(14, 0.9f);  // beyond the read

    EXPECT_EQ(Update(read), "");
    EXPECT_EQ(thrown, "");
    // The foreign tag comes first, followed by the new tags in read order, with the low-quality
    // tail last. The blank lines at the end of the old file are gone.
    EXPECT_EQ(Read(PhdPath("r1")),
        Head() + kForeignTag + PhdTag("homozygoteCC", 2, 2) +
            PhdTag("homozygoteGG", 4, 4, "minor allele") + PhdTag("heterozygoteCT", 6, 6, "95") +
            PhdTag("dataNeeded", 9, 10) + "\nEND_SEQUENCE\n");
    EXPECT_EQ(Testing::Entries(phdDir), std::set<std::string>{"r1.phd.1"});
}

TEST_F(PhdUpdateTest, ComplementedReadCountsInItsOwnOrientation)
{
    Sequence& read = TenBaseRead("\n", true);
    read.qualityStart = 3;  // own orientation: window 1..8, tail 9..10
    SetCall(read, 2, 'A', 'G', 2, 0.5f);  // outside the window
    // Counted from the other end of ten bases, position 4 becomes 10 + 1 - 4 = 7. The letters are
    // not complemented: the tag says AG, as the call does.
    SetCall(read, 4, 'A', 'G', 2, 0.5f);
    AddSite(1, 0.9f);
    AddSite(3, 0.9f);
    Update(read);
    EXPECT_EQ(Read(PhdPath("r1")),
        Head("GTACGTACGT") + PhdTag("heterozygoteAG", 7, 7, "50") + PhdTag("dataNeeded", 9, 10) +
            "\nEND_SEQUENCE\n");
}

TEST_F(PhdUpdateTest, RankTagsAndRankModeComments)
{
    struct Case {
        const char* kind;
        int rankLimit;
        std::string tag;
    };
    // The rank comes from the read's own call: 0.95 is rank 2, while the site's 0.9 would be rank
    // 3. With the kind "rank" the comment names the genotype whatever the limit; with "genotype" a
    // limit turns the percentage into the rank. The kind "polymorphism" tags reads just as
    // "genotype" does.
    const Case cases[] = {
        {"rank", 0, PhdTag("duskMarRank2", 6, 6, "genotype AG")},
        {"rank", 3, PhdTag("duskMarRank2", 6, 6, "genotype AG")},
        {"genotype", 0, PhdTag("heterozygoteAG", 6, 6, "95")},
        {"genotype", 3, PhdTag("heterozygoteAG", 6, 6, "2")},
        {"polymorphism", 0, PhdTag("heterozygoteAG", 6, 6, "95")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.rankLimit));
        contig.DeleteAll();
        // DeleteAll alone is not relied on for the sites; without an empty list each case would
        // add one more.
        contig.snpSites.clear();
        Sequence& read = TenBaseRead();
        context.tagKind = String(c.kind);
        context.rankLimit = c.rankLimit;
        SetCall(read, 6, 'A', 'G', 2, 0.95f);
        AddSite(5, 0.9f);
        Update(read);
        EXPECT_EQ(Read(PhdPath("r1")), Head() + c.tag + "\nEND_SEQUENCE\n");
    }
}

TEST_F(PhdUpdateTest, IndelCallsColumnIndelTagsAndLowQualityEnds)
{
    Sequence& read = TenBaseRead();
    // The window 3 to 9 leaves a head of two bases and a tail of one, tagged 1 2 and 10 10 at the
    // end of the expected text.
    read.qualityStart = 3;
    read.qualityEnd = 9;
    auto call = [](char state, int position, int readPosition) {
        IndelReadCall c;
        c.state = state;
        c.position = position;
        c.readPosition = readPosition;
        c.percent = 87;
        c.hitLength = -2;
        return c;
    };
    // Calls are filed by contig position and then by read name. The tag stands at readPosition,
    // while its comment begins with the contig position: 4 4 with "40 +- Score: 87 Length: -2".
    contig.indelReadCalls[40]["r1"] = call('H', 40, 4);
    contig.indelReadCalls[41]["r1"] = call('L', 41, 5);
    contig.indelReadCalls[42]["r1"] = call('S', 42, 6);
    // Still a homozygote tag, but its comment holds only the contig position.
    contig.indelReadCalls[43]["r1"] = call('w', 43, 7);
    // This call gets no tag; its read position 10 lies beyond the window's end at 9.
    contig.indelReadCalls[44]["r1"] = call('X', 44, 10);
    // Gives an NN tag without a comment.
    contig.indelReadCalls[45]["r1"] = call('N', 45, 8);
    // Filed under another read, so it must not show up in the file of r1.
    contig.indelReadCalls[46]["other"] = call('H', 46, 2);
    // Column 4 is read position 5. The site's own comment "x" is not carried into the read's tag.
    contig.columnIndelTags.Add(ManualSite(4, 4, String("columnIndel"), String("x")));
    contig.columnIndelTags.Add(
        ManualSite(0, 0, String("columnIndel"), String("")));  // outside the window

    Update(read);
    // The order is fixed: indel calls by contig position, then column tags, then the low-quality
    // ends.
    EXPECT_EQ(Read(PhdPath("r1")),
        Head() + PhdTag("heterozygoteIndel", 4, 4, "40 +- Score: 87 Length: -2") +
            PhdTag("homozygoteIndel", 5, 5, "41 ++ Score: 87 Length: -2") +
            PhdTag("homozygoteIndel", 6, 6, "42 -- Score: 87 Length: -2") +
            PhdTag("homozygoteIndel", 7, 7, "43") + PhdTag("NN", 8, 8) +
            PhdTag("columnIndel", 5, 5) + PhdTag("dataNeeded", 1, 2) +
            PhdTag("dataNeeded", 10, 10) + "\nEND_SEQUENCE\n");
}

TEST_F(PhdUpdateTest, LowQualityEndRules)
{
    struct Case {
        int start, end;
        bool indelFlag;
        std::string tags;
    };
    // With ten bases, the window 2 to 10 leaves a head of one, 1 to 9 a tail of one, and 4 to 7 a
    // head of 1 to 3 and a tail of 8 to 10.
    const Case cases[] = {
        {2, 10, false, ""},  // a head of one base gets no tag
        {1, 9, false, PhdTag("dataNeeded", 10, 10)},  // a tail of one base does
        {4, 7, true, PhdTag("dataNeeded", 1, 3)},  // no tail tag with the indel flag
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        contig.DeleteAll();
        Sequence& read = TenBaseRead();
        read.qualityStart = c.start;
        read.qualityEnd = c.end;
        read.indelFlag = c.indelFlag;
        Update(read);
        EXPECT_EQ(Read(PhdPath("r1")), Head() + c.tags + "\nEND_SEQUENCE\n");
    }
}

TEST_F(PhdUpdateTest, InvalidReadGetsOneDataNeededTag)
{
    Sequence& read = TenBaseRead();
    read.valid = false;
    // A call that would be tagged in a valid read. Here the single tag over all ten bases takes
    // its place.
    SetCall(read, 2, 'C', 'T', 2, 0.9f);
    AddSite(1, 0.9f);
    Update(read);
    EXPECT_EQ(Read(PhdPath("r1")), Head() + PhdTag("dataNeeded", 1, 10) + "\nEND_SEQUENCE\n");
}

TEST_F(PhdUpdateTest, InhibitClearTagsKeepsEarlierOwnTags)
{
    const std::string old = PhdTag("homozygoteAA", 5, 5, "", "duskMar", "01/01/20 00:00:00");
    Sequence& read = TenBaseRead(old);
    options.inhibitClearTags = true;
    AddSite(1, 0.9f);
    SetCall(read, 2, 'C', 'C', 0, 0.9f);
    Update(read);
    // The old tag stays where it was, and the new one follows it.
    EXPECT_EQ(
        Read(PhdPath("r1")), Head() + old + PhdTag("homozygoteCC", 2, 2) + "\nEND_SEQUENCE\n");
}

TEST_F(PhdUpdateTest, OtherTagSourceLeavesDefaultSourceTags)
{
    const std::string ours = PhdTag("homozygoteAA", 5, 5, "", "duskMar", "01/01/20 00:00:00");
    const std::string theirs = PhdTag("homozygoteAA", 5, 5, "", "lab7", "01/01/20 00:00:00");
    Sequence& read = TenBaseRead(ours + theirs);
    // Which tags count as own depends on this option alone. A run for lab7 replaces the lab7 tag
    // and keeps the duskMar one like any foreign tag.
    options.tagSource = "lab7";
    read.valid = false;
    Update(read);
    EXPECT_EQ(Read(PhdPath("r1")),
        Head() + ours + PhdTag("dataNeeded", 1, 10, "", "lab7") + "\nEND_SEQUENCE\n");
}

TEST_F(PhdUpdateTest, SecondRunDiffersOnlyInDates)
{
    Sequence& read = TenBaseRead(kForeignTag);
    read.qualityEnd = 8;
    SetCall(read, 6, 'C', 'T', 2, 0.95f);
    AddSite(5, 0.9f);
    Update(read);
    const std::string first = Read(PhdPath("r1"));
    // The second run has to drop the first run's tags and write the same ones under the new date.
    context.runDate = Testing::UtcDate(Testing::kLaterRunTime);
    Update(read);
    std::string second = Read(PhdPath("r1"));
    // The search string is 23 characters long, and its replacement does not match it. Searching
    // again from the same place therefore moves on to the next date.
    for (size_t at = 0; (at = second.find("DATE: 01/02/27 03:04:05", at)) != std::string::npos;)
        second.replace(at, 23, "DATE: 12/21/26 09:08:07");
    EXPECT_EQ(second, first);
    EXPECT_EQ(first,
        Head() + kForeignTag + PhdTag("heterozygoteCT", 6, 6, "95") + PhdTag("dataNeeded", 9, 10) +
            "\nEND_SEQUENCE\n");
}

TEST_F(PhdUpdateTest, NothingHappensWithUpdatingOff)
{
    Sequence& read = TenBaseRead();
    // An invalid read would get a dataNeeded tag, so an unchanged file shows that the switch was
    // heeded.
    read.valid = false;
    options.update = false;
    const std::string before = Read(PhdPath("r1"));
    // Unlike the ACE update, this one says nothing when it is switched off.
    EXPECT_EQ(Update(read), "");
    EXPECT_EQ(Read(PhdPath("r1")), before);
}

TEST_F(PhdUpdateTest, SyntheticFileWithoutFinalLineFeedAndCrlfFile)
{
    // No line feed after END_SEQUENCE, as the synthetic-trace writer leaves it.
    std::string text = PhdText("r1", Rows("ACGTACGTAC"));
    text.pop_back();
    WritePhd("r1", text);
    // AddRead is used directly because TenBaseRead would write the file anew, with its final line
    // feed.
    Sequence& read = AddRead("r1", "ACGTACGTAC");
    read.valid = false;
    Update(read);
    EXPECT_EQ(Read(PhdPath("r1")), Head() + PhdTag("dataNeeded", 1, 10) + "\nEND_SEQUENCE\n");

    // Lines ended by CR LF: an own block is still recognised and dropped,
    // every other byte stays.
    const std::string crlfForeign = "BEGIN_TAG\r\nTYPE: comment\r\nSOURCE: phrap\r\nEND_TAG\r\n";
    const std::string crlfOwn =
        "BEGIN_TAG\r\nTYPE: homozygoteAA\r\nSOURCE: duskMar\r\nUNPADDED_READ_POS: 1 1\r\n"
        "END_TAG\r\n";
    // Removing the own block brings the empty lines before and after it together, and one of them
    // has to go.
    WritePhd("r1",
        "BEGIN_SEQUENCE r1\r\nBEGIN_DNA\r\nA 30 10\r\nEND_DNA\r\n\r\n" + crlfOwn + "\r\n" +
            crlfForeign + "\r\nEND_SEQUENCE\r\n");
    Update(read);
    // The lines with text keep their CR LF, the remaining empty line comes out as a bare line
    // feed, and the new tag and the ending use plain line feeds.
    EXPECT_EQ(Read(PhdPath("r1")),
        "BEGIN_SEQUENCE r1\r\nBEGIN_DNA\r\nA 30 10\r\nEND_DNA\r\n\n" + crlfForeign +
            PhdTag("dataNeeded", 1, 10) + "\nEND_SEQUENCE\n");
}

TEST_F(PhdUpdateTest, OwnBlockWithoutEndLeavesFileUntouched)
{
    // The own tag has no END_TAG, and a row and a line of text follow it. Dropping everything
    // after BEGIN_TAG would lose them, so the file is left alone with a warning and the run goes
    // on.
    const std::string tail = std::string(kForeignTag) +
        "\nBEGIN_TAG\nTYPE: homozygoteAA\nSOURCE: duskMar\n"
        "UNPADDED_READ_POS: 5 5\n\nA 30 10\nlast words\n";
    Sequence& read = TenBaseRead(tail);
    read.valid = false;
    const std::string before = Read(PhdPath("r1"));
    EXPECT_EQ(Update(read),
        "Warning: the PHD file " + PhdPath("r1") +
            " ends inside a tag of duskMar - PHD file not updated\n");
    EXPECT_EQ(thrown, "");
    EXPECT_EQ(Read(PhdPath("r1")), before);
    EXPECT_EQ(Testing::Entries(phdDir), std::set<std::string>{"r1.phd.1"});
}

TEST_F(PhdUpdateTest, ReadWithoutUsablePhdFileIsPassedOver)
{
    Sequence& missing = AddRead("gone", "ACGT");
    Sequence& rejected = AddRead("bad", "ACGT");
    rejected.phdFile.Clear();  // the loader refused its name
    Sequence& escaping = AddRead("esc", "ACGT");
    // This path leads out of phd_dir to a file that exists, so it must be refused for where it
    // points and not for being absent.
    escaping.phdFile = String("../edit_dir/p.ace");
    dir.Write("edit_dir/p.ace", "AS 1 1\n");

    // At the default verbosity a missing PHD file is passed over in silence; the warnings below
    // need verbosity 1.
    EXPECT_EQ(Update(missing), "");
    EXPECT_EQ(thrown, "");
    context.verbosity = 1;
    EXPECT_EQ(Update(missing),
        "Warning: Could not open file `" + PhdPath("gone") +
            "' for reading - PHD file not updated\n");
    EXPECT_EQ(
        Update(rejected), "Warning: sequence bad has no usable PHD file - PHD file not updated\n");
    EXPECT_EQ(
        Update(escaping), "Warning: sequence esc has no usable PHD file - PHD file not updated\n");
    EXPECT_EQ(thrown, "");
    // The ACE file that the third read pointed to has not been touched.
    EXPECT_EQ(Read(editDir + "p.ace"), "AS 1 1\n");
    EXPECT_TRUE(Testing::Entries(phdDir).empty());
}

TEST_F(PhdUpdateTest, VerboseRunNamesTheFile)
{
    Sequence& read = TenBaseRead();
    context.verbosity = 2;
    EXPECT_EQ(Update(read), "    Updating the file " + PhdPath("r1") + "\n");
}

TEST_F(PhdUpdateTest, BackupsOnlyWithKeep)
{
    Sequence& read = TenBaseRead();
    read.valid = false;
    const std::string original = Read(PhdPath("r1"));
    dir.Write("phd_dir/r1.phd.1.bak", "older backup\n");

    Update(read);
    EXPECT_EQ(Read(PhdPath("r1") + ".bak"), "older backup\n");  // never touched without -keep

    options.keepBackups = true;
    // The backup must hold the file as it stood just before the second update, not the one the
    // test began with.
    const std::string firstUpdate = Read(PhdPath("r1"));
    Update(read);
    EXPECT_EQ(thrown, "");
    EXPECT_EQ(Read(PhdPath("r1") + ".bak"), firstUpdate);
    // Shows that the two states differ; if they did not, the check above could not tell which one
    // was saved.
    EXPECT_NE(firstUpdate, original);
    EXPECT_EQ(Testing::Entries(phdDir), (std::set<std::string>{"r1.phd.1", "r1.phd.1.bak"}));
}

TEST_F(PhdUpdateTest, PermissionBitsAreKept)
{
    Sequence& read = TenBaseRead();
    // 0640 is not the usual mode of a new file, so a match means that the bits were carried over.
    chmod(PhdPath("r1").c_str(), 0640);
    Update(read);
    EXPECT_EQ(Testing::Mode(PhdPath("r1")), 0640u);
}

TEST_F(PhdUpdateTest, BackupThatCannotBeMadeStopsBeforeTheRename)
{
    Sequence& read = TenBaseRead();
    read.valid = false;
    options.keepBackups = true;
    // A file cannot be renamed onto a directory that is not empty, so the backup fails for the
    // super-user too.
    dir.MakeDir("phd_dir/r1.phd.1.bak/inside");
    const std::string before = Read(PhdPath("r1"));
    EXPECT_EQ(
        Update(read), "ERROR: can not rename " + PhdPath("r1") + " to " + PhdPath("r1") + ".bak\n");
    // A backup that fails ends the run here, whereas the ACE update only warns.
    EXPECT_EQ(thrown, "int 1");
    EXPECT_EQ(Read(PhdPath("r1")), before);
    // The .bak entry is the directory made above; the temporary file has been removed.
    EXPECT_EQ(Testing::Entries(phdDir), (std::set<std::string>{"r1.phd.1", "r1.phd.1.bak"}));
}

TEST_F(PhdUpdateTest, FullDiskLeavesTheOriginal)
{
    // Larger than the limit below, which leaves room for the message.
    Sequence& read = TenBaseRead(PhdTag("comment", 1, 1, std::string(6000, 'x'), "phrap"));
    read.valid = false;
    const std::string before = Read(PhdPath("r1"));
    std::string err;
    {
        // The limit holds only within this block, so the checks that follow run without it.
        Testing::FileSizeLimit limit(4096);
        err = Update(read);
    }
    EXPECT_EQ(thrown, "int 1");
    // The beginning and the end of the message are checked separately, because the temporary
    // file's name has a changing part between them.
    EXPECT_EQ(err.rfind("ERROR: Could not write file `" + phdDir + "temp261221090807", 0), 0u)
        << err;
    const std::string reason = "' (File too large) - PHD file " + PhdPath("r1") + " not updated\n";
    // Stops before the subtraction below could wrap around on a short message.
    ASSERT_GT(err.size(), reason.size()) << err;
    EXPECT_EQ(err.substr(err.size() - reason.size()), reason);
    EXPECT_EQ(Read(PhdPath("r1")), before);
    EXPECT_EQ(Testing::Entries(phdDir), std::set<std::string>{"r1.phd.1"});
}

TEST_F(PhdUpdateTest, ReadOnlyDirectoryLeavesTheOriginal)
{
    // The super-user can write to a directory without write permission, so the failure could not
    // be brought about.
    if (!Testing::PermissionsApply())
        GTEST_SKIP() << "running as the super-user: directory permissions do not apply";
    Sequence& read = TenBaseRead();
    const std::string before = Read(PhdPath("r1"));
    chmod(phdDir.c_str(), 0555);
    EXPECT_EQ(Update(read),
        "ERROR: Could not open file `" + phdDir +
            "temp261221090807XXXXXX' for writing (Permission denied) - PHD file " + PhdPath("r1") +
            " not updated\n");
    // Reached even when the check above fails, since EXPECT_EQ lets the test go on. The directory
    // needs its permissions back before it can be cleaned up.
    chmod(phdDir.c_str(), 0755);
    EXPECT_EQ(thrown, "int 1");
    EXPECT_EQ(Read(PhdPath("r1")), before);
    EXPECT_EQ(Testing::Entries(phdDir), std::set<std::string>{"r1.phd.1"});
}

TEST_F(PhdUpdateTest, TemporaryFileThatCannotBeMadeEndsTheRun)
{
    // A name longer than a directory entry may be: the one failure of the
    // temporary file's creation that holds for the super-user too.
    Sequence& read = TenBaseRead();
    const std::string before = Read(PhdPath("r1"));
    // 250 characters and the six X make 256, one more than the usual limit of 255 for a name.
    const std::string prefix(250, 't');
    // The path names edit_dir, yet the message expects the file in phd_dir: only the last part of
    // tempPath is used, beside the PHD file itself.
    context.tempPath = String(editDir + prefix);
    EXPECT_EQ(Update(read),
        "ERROR: Could not open file `" + phdDir + prefix +
            "XXXXXX' for writing (File name too long) - PHD file " + PhdPath("r1") +
            " not updated\n");
    EXPECT_EQ(thrown, "int 1");
    EXPECT_EQ(Read(PhdPath("r1")), before);
    EXPECT_EQ(Testing::Entries(phdDir), std::set<std::string>{"r1.phd.1"});
}

TEST_F(PhdUpdateTest, FileCutBeforeEndDnaIsLeftUntouched)
{
    // Rows to the end and no END_DNA: tags appended there would sit among
    // the rows.
    WritePhd("r1", "BEGIN_SEQUENCE r1\n\nBEGIN_DNA\nA 30 10\nC 30 20\n");
    // The read is added without TenBaseRead, which would replace the cut file by a complete one.
    Sequence& read = AddRead("r1", "ACGTACGTAC");
    const std::string before = Read(PhdPath("r1"));
    EXPECT_EQ(Update(read),
        "Warning: the PHD file " + PhdPath("r1") + " ends before END_DNA - PHD file not updated\n");
    EXPECT_EQ(thrown, "");
    EXPECT_EQ(Read(PhdPath("r1")), before);
    EXPECT_EQ(Testing::Entries(phdDir), std::set<std::string>{"r1.phd.1"});
}

TEST(CopyPhdWithoutOwnTags, BlankLinesAndBlocks)
{
    Options options;
    options.tagSource = "duskMar";
    RunContext context;
    context.options = &options;
    // The empty line among the rows stays, but the two after END_DNA become one. The source of the
    // first block counts as own in spite of the blanks around it; duskMarX is another word, and
    // its block keeps its inner empty line. A line of blanks and a tab comes out empty,
    // END_SEQUENCE is dropped even with text after it, and empty lines at the end vanish.
    const std::string in = "BEGIN_DNA\n\nA 1 1\nEND_DNA\n\n\n"
                           "BEGIN_TAG\nTYPE: x\nSOURCE:   duskMar   \nEND_TAG\n\n"
                           "BEGIN_TAG\nTYPE: y\n\nSOURCE: duskMarX\nEND_TAG\n"
                           "WORD\n \t \nEND_SEQUENCE\nMORE\n\n\n";
    std::istringstream input(in);
    std::ostringstream output;
    EXPECT_EQ(context.CopyPhdWithoutOwnTags(input, output), RunContext::PhdCopy::kComplete);
    EXPECT_EQ(output.str(),
        "BEGIN_DNA\n\nA 1 1\nEND_DNA\n\n"
        "BEGIN_TAG\nTYPE: y\n\nSOURCE: duskMarX\nEND_TAG\nWORD\n\nMORE\n");

    // The block is already known as own by its SOURCE line when the input ends without END_TAG.
    std::istringstream unterminated("END_DNA\nBEGIN_TAG\nSOURCE: duskMar\nrest\n");
    std::ostringstream ignored;
    EXPECT_EQ(context.CopyPhdWithoutOwnTags(unterminated, ignored),
        RunContext::PhdCopy::kEndsInsideOwnTag);

    // A foreign block without its end is kept as it stands.
    std::istringstream foreign("END_DNA\nBEGIN_TAG\nSOURCE: phrap\nrest\n");
    std::ostringstream kept;
    EXPECT_EQ(context.CopyPhdWithoutOwnTags(foreign, kept), RunContext::PhdCopy::kComplete);
    EXPECT_EQ(kept.str(), "END_DNA\nBEGIN_TAG\nSOURCE: phrap\nrest\n");

    // Without END_DNA new tags would land among the rows: the copy says so,
    // also when a word merely begins like it.
    for (const char* cut : {"BEGIN_DNA\nA 1 1\nC 2 2\n", "BEGIN_DNA\nA 1 1\nEND_DN", "",
             "BEGIN_DNA\nA 1 1\nEND_DNAX\nBEGIN_TAG\n"}) {
        SCOPED_TRACE(cut);
        std::istringstream cutInput(cut);
        std::ostringstream cutOutput;
        EXPECT_EQ(context.CopyPhdWithoutOwnTags(cutInput, cutOutput),
            RunContext::PhdCopy::kEndsBeforeEndDna);
    }
}

TEST(WriteReadTag, StreamAndWriterFormsWriteTheSameBlock)
{
    Testing::TempDir dir;
    Options options;
    options.tagSource = "duskMar";
    RunContext context;
    context.options = &options;
    context.tagType = String("heterozygoteAG");
    // The date carries its own line feed and keyword, so the tag writer puts it in as it is.
    context.tagDate = String("\nDATE: 12/21/26 09:08:07");
    // A blank and a tab count as no comment, so this block must have no comment part.
    context.tagComment = String(" \t");
    std::ostringstream out;
    context.WriteReadTag(out, 3, 4);
    EXPECT_EQ(out.str(), PhdTag("heterozygoteAG", 3, 4));

    context.tagComment = String("95");
    const std::string path = dir.Path("tag");
    FileWriter writer(16);
    writer.Open(path.c_str());
    context.WriteReadTag(writer, 3, 4);
    // The block is read back from the file, so the writer must be closed before that.
    writer.Close();
    EXPECT_EQ(Testing::TagProject::Read(path), PhdTag("heterozygoteAG", 3, 4, "95"));
}

TEST_F(PhdUpdateTest, ReleaseTraceDataWritesTagsOnlyWithoutIndelDetection)
{
    Sequence& read = TenBaseRead();
    read.valid = false;
    const std::string before = Read(PhdPath("r1"));
    // With indel detection on, the tags have to wait for the indel calls. The release then frees
    // the trace heights but writes nothing and keeps the genotypes.
    options.indelDetection = true;
    read.ReleaseTraceData();
    EXPECT_EQ(Read(PhdPath("r1")), before);
    EXPECT_TRUE(read.genotype.Covers(10));  // kept for the update after the indel analysis
    EXPECT_FALSE(read.heightA.Covers(1));

    // The later update still finds what it needs, although the heights are gone.
    read.UpdatePhdFile();
    EXPECT_EQ(Read(PhdPath("r1")), Head() + PhdTag("dataNeeded", 1, 10) + "\nEND_SEQUENCE\n");

    // Removes the first read, so `read` must not be used from here on.
    contig.DeleteAll();
    Sequence& other = TenBaseRead();
    other.valid = false;
    options.indelDetection = false;
    WritePhd("r1", before);
    // Without indel detection the release itself writes the tags, and the genotypes can then go
    // too.
    other.ReleaseTraceData();
    EXPECT_EQ(Read(PhdPath("r1")), Head() + PhdTag("dataNeeded", 1, 10) + "\nEND_SEQUENCE\n");
    EXPECT_FALSE(other.genotype.Covers(10));
}

}  // namespace
}  // namespace Duskmar
