// RunContext::ClearTags: "-clear" over the ACE file and the PHD files it
// names.

#include <gtest/gtest.h>

#include <string>

#include "analysis/project/tag_fixture.h"

#include "support/captured_output.h"

namespace Duskmar {
namespace {

using Testing::PhdTag;
using Testing::PhdText;
using Testing::Rows;

// Runs ClearTags on small ACE and PHD files in a temporary project and compares the results with
// expected text byte for byte. A test writes its input, calls Clear, then checks the returned
// stderr text, the code in thrown and the files on disk. The ACE file is rewritten first and leads
// to the PHD files through the DS line right after a QA line, so the records built here keep those
// two lines adjacent.
std::string ReadRecord(const std::string& name, const std::string& ds)
{
    return "RD " + name + " 4 0 0\nACGT\n\nQA 1 4 1 4\n" + ds + "\n\n";
}

const char kAceStart[] = "AS 1 4\n\nCO Contig1 4 4 1 U\nACGT\n\nAF r1 U 1\nAF r2 U 1\n\n";
// The tag ends at the line }, not at the C} that closes the nested comment; stopping there would
// leave a stray } behind.
const char kOwnTag[] = "CT{\nContig1 polymorphism duskMar 2 2 261221:090807\nCOMMENT{\n95\nC}\n}\n";
// duskMar is a prefix of this source, so comparing just the first seven characters would take the
// tag for an own one.
const char kLongerSource[] = "CT{\nContig1 repeat duskMarX 1 2 200101:000000\n}\n";
const char kForeignTag[] = "CT{\nContig1 comment phrap 1 1 090102:101112\nCOMMENT{\nkeep\nC}\n}\n";

// A PHD tag whose SOURCE line is not the second after BEGIN_TAG.
const char kLateSource[] = "\nBEGIN_TAG\nTYPE: x\nDATE: y\nSOURCE: duskMar\nEND_TAG\n";

class ClearTest : public ::testing::Test, public Testing::TagProject {
protected:
    // Finish runs after the catch block, so text written before a throw is part of the result. An
    // exception other than int escapes to the test.
    std::string Clear()
    {
        // Some tests call Clear twice; a code left from the first call would hide that the second
        // did not throw.
        thrown = 0;
        Testing::CapturedOutput capturedErr(Testing::CapturedOutput::kStderr);
        try {
            context.ClearTags();
        } catch (int code) {
            thrown = code;
        }
        return capturedErr.Finish();
    }

    std::string Ace() const { return Read(context.aceFilePath); }
    void WriteAce(const std::string& text) const { dir.Write("edit_dir/p.ace", text); }

    // With an empty tail the text closes with END_DNA and END_SEQUENCE. Cutting the 13 characters
    // of the last line leaves it ending right after END_DNA, where a test appends the tail it
    // expects.
    std::string Head(const std::string& name) const
    {
        std::string text = PhdText(name, Rows("ACGT"), "");
        return text.substr(0, text.size() - std::string("END_SEQUENCE\n").size());
    }

    int thrown = 0;
};

TEST_F(ClearTest, RemovesExactlyTheOwnTags)
{
    // r2's DS line begins with another field, as some assemblers write it;
    // r3 names a file outside the PHD directory.
    const std::string reads = ReadRecord("r1", "DS CHROMAT_FILE: r1 PHD_FILE: r1.phd.1 TIME: x") +
        ReadRecord("r2", "DS TEMPLATE: r2 PHD_FILE: r2.phd.1 CHROMAT_FILE: r2") +
        ReadRecord("r3", "DS CHROMAT_FILE: r3 PHD_FILE: ../edit_dir/p.ace");
    WriteAce(kAceStart + reads + kOwnTag + "\n" + kLongerSource + "\n" + kForeignTag +
        "\nWA{\nlast line without a line feed}");
    // The own tag goes, and so does the one with source duskMarX, although the ACE tag with that
    // source stays. The two blank lines before the stray line come out as one.
    WritePhd("r1",
        PhdText("r1", Rows("ACGT"),
            "\n" + PhdTag("homozygoteAA", 1, 1) + PhdTag("comment", 2, 2, "kept", "phrap") +
                kLateSource + PhdTag("heterozygoteAG", 3, 3, "95", "duskMarX") +
                "\n\nstray line\n\n"));
    WritePhd("r2", PhdText("r2", Rows("ACGT"), PhdTag("dataNeeded", 1, 4)));
    // A mode other than 0660, so the later check shows that rewriting sets the mode instead of
    // keeping the old one.
    chmod(PhdPath("r2").c_str(), 0604);

    const std::string err = Clear();
    EXPECT_EQ(thrown, 0);
    EXPECT_EQ(err.rfind("Clearing DuskMar tags\n\n", 0), 0u) << err;
    // From the PHD directory this name leads back to the existing ACE file, so it is refused for
    // its form, not for a failed open.
    EXPECT_NE(
        err.find("    Invalid PHD file name `../edit_dir/p.ace' - skipping.\n"), std::string::npos)
        << err;
    // The blank line after the own tag goes with it, and the unterminated last line gains a line
    // feed.
    EXPECT_EQ(Ace(),
        kAceStart + reads + kLongerSource + "\n" + kForeignTag +
            "\nWA{\nlast line without a line feed}\n");
    EXPECT_EQ(Read(PhdPath("r1")),
        Head("r1") + PhdTag("comment", 2, 2, "kept", "phrap") + kLateSource +
            "\nstray line\n\nEND_SEQUENCE\n");
    EXPECT_EQ(Read(PhdPath("r2")), Head("r2") + "\nEND_SEQUENCE\n");
    for (const std::string& path : {context.aceFilePath, PhdPath("r1"), PhdPath("r2")})
        EXPECT_EQ(Testing::Mode(path), 0660u) << path;
    EXPECT_EQ(Testing::Entries(editDir), std::set<std::string>{"p.ace"});
    EXPECT_EQ(Testing::Entries(phdDir), (std::set<std::string>{"r1.phd.1", "r2.phd.1"}));
}

TEST_F(ClearTest, OtherTagSourceClearsOnlyItsOwnTags)
{
    const std::string lab = "CT{\nContig1 polymorphism lab7 2 2 261221:090807\n}\n";
    WriteAce(kAceStart + ReadRecord("r1", "DS PHD_FILE: r1.phd.1") + kOwnTag + lab);
    WritePhd("r1",
        PhdText("r1", Rows("ACGT"),
            PhdTag("dataNeeded", 1, 4) + PhdTag("dataNeeded", 1, 4, "", "lab7")));
    options.tagSource = "lab7";
    Clear();
    EXPECT_EQ(thrown, 0);
    EXPECT_EQ(Ace(), kAceStart + ReadRecord("r1", "DS PHD_FILE: r1.phd.1") + kOwnTag);
    EXPECT_EQ(Read(PhdPath("r1")), Head("r1") + PhdTag("dataNeeded", 1, 4) + "\nEND_SEQUENCE\n");
}

TEST_F(ClearTest, ReadNamedTwiceAndFileWithoutOwnTags)
{
    // Naming r1.phd.1 twice must give the same result as naming it once, and an ACE file without
    // own tags must come out identical.
    const std::string text = kAceStart + ReadRecord("r1", "DS PHD_FILE: r1.phd.1") +
        ReadRecord("r1", "DS PHD_FILE: r1.phd.1") + kForeignTag;
    WriteAce(text);
    WritePhd("r1", PhdText("r1", Rows("ACGT"), PhdTag("dataNeeded", 1, 4)));
    Clear();
    EXPECT_EQ(thrown, 0);
    EXPECT_EQ(Ace(), text);
    EXPECT_EQ(Read(PhdPath("r1")), Head("r1") + "\nEND_SEQUENCE\n");
}

TEST_F(ClearTest, OnlyTheAceFileWithoutPhdNames)
{
    // x.phd.1 does not exist, so following the second DS line would end in code 1, as in
    // MissingFiles.
    WriteAce(std::string(kAceStart) + "RD r1 4 0 0\nACGT\n\nQA 1 4 1 4\nDS CHROMAT_FILE: r1\n" +
        "DS CHROMAT_FILE: x PHD_FILE: x.phd.1\n" + kOwnTag + "CT{");
    Clear();
    EXPECT_EQ(thrown, 0);
    // Only the DS line right after a QA line names a PHD file; a CT{ line
    // at the very end stays as it is.
    EXPECT_EQ(Ace(),
        std::string(kAceStart) + "RD r1 4 0 0\nACGT\n\nQA 1 4 1 4\n" +
            "DS CHROMAT_FILE: r1\nDS CHROMAT_FILE: x PHD_FILE: x.phd.1\nCT{\n");
    EXPECT_TRUE(Testing::Entries(phdDir).empty());
}

TEST_F(ClearTest, CrlfFiles)
{
    WriteAce("AS 1 1\r\n\r\nRD r1 4 0 0\r\nACGT\r\n\r\nQA 1 4 1 4\r\nDS PHD_FILE: r1.phd.1\r\n\r\n"
             "CT{\r\nContig1 repeat duskMar 1 2 200101:000000\r\n}\r\n\r\n"
             "CT{\r\nContig1 comment phrap 1 1 x\r\n}\r\n");
    WritePhd("r1",
        "BEGIN_DNA\r\nA 1 1\r\nEND_DNA\r\n\r\nBEGIN_TAG\r\nTYPE: a\r\n"
        "SOURCE: duskMar\r\nEND_TAG\r\n\r\nBEGIN_TAG\r\nTYPE: b\r\nSOURCE: phrap\r\n"
        "END_TAG\r\n\r\nEND_SEQUENCE\r\n");
    Clear();
    EXPECT_EQ(thrown, 0);
    EXPECT_EQ(Ace(),
        "AS 1 1\r\n\r\nRD r1 4 0 0\r\nACGT\r\n\r\nQA 1 4 1 4\r\n"
        "DS PHD_FILE: r1.phd.1\r\n\r\nCT{\r\nContig1 comment phrap 1 1 x\r\n}\r\n");
    // Kept lines retain their carriage return, but the blank lines after END_DNA and the
    // END_SEQUENCE line come out with a bare line feed.
    EXPECT_EQ(Read(PhdPath("r1")),
        "BEGIN_DNA\r\nA 1 1\r\nEND_DNA\r\n\nBEGIN_TAG\r\nTYPE: b\r\n"
        "SOURCE: phrap\r\nEND_TAG\r\n\nEND_SEQUENCE\n");
}

TEST_F(ClearTest, MissingFiles)
{
    EXPECT_EQ(Clear(),
        "Clearing DuskMar tags\n\nERROR: can not open the ACE file " + context.aceFilePath);
    EXPECT_EQ(thrown, 1);

    // r1.phd.1 is still missing. The ACE file is replaced before the PHD files are opened, so a
    // failure there does not undo it.
    WriteAce(kAceStart + ReadRecord("r1", "DS PHD_FILE: r1.phd.1") + kOwnTag);
    const std::string err = Clear();
    EXPECT_EQ(thrown, 1);
    EXPECT_NE(err.find("ERROR: can not open the PHD file " + PhdPath("r1")), std::string::npos)
        << err;
    EXPECT_EQ(Ace(), kAceStart + ReadRecord("r1", "DS PHD_FILE: r1.phd.1"));  // stays cleared
}

TEST_F(ClearTest, OwnTagWithoutEndLeavesTheFile)
{
    const std::string ace = kAceStart + ReadRecord("r1", "DS PHD_FILE: r1.phd.1") +
        "CT{\nContig1 repeat duskMar 1 2 x\nCOMMENT{\nno end\n";
    WriteAce(ace);
    EXPECT_EQ(Clear(),
        "Clearing DuskMar tags\n\nERROR: the ACE file " + context.aceFilePath +
            " ends inside a tag of duskMar; it was left unchanged");
    EXPECT_EQ(thrown, 1);
    EXPECT_EQ(Ace(), ace);
    EXPECT_EQ(Testing::Entries(editDir), std::set<std::string>{"p.ace"});

    // The run needs an intact ACE file to get as far as the PHD file. In that file END_SEQUENCE
    // follows without an END_TAG, and it does not close the tag.
    WriteAce(kAceStart + ReadRecord("r1", "DS PHD_FILE: r1.phd.1"));
    const std::string phd = PhdText("r1", Rows("ACGT"), "\nBEGIN_TAG\nTYPE: a\nSOURCE: duskMar\n");
    WritePhd("r1", phd);
    const std::string err = Clear();
    EXPECT_EQ(thrown, 1);
    EXPECT_NE(err.find("ERROR: the PHD file " + PhdPath("r1") +
                  " ends inside a tag of duskMar; it was left unchanged"),
        std::string::npos)
        << err;
    EXPECT_EQ(Read(PhdPath("r1")), phd);
    EXPECT_EQ(Testing::Entries(phdDir), std::set<std::string>{"r1.phd.1"});
}

TEST_F(ClearTest, FullDiskLeavesTheOriginal)
{
    // This line alone exceeds the 100000-byte limit, so writing the temporary copy fails. The
    // original is written before the limit applies.
    const std::string ace = kAceStart + std::string(200000, 'x') + "\n" + kOwnTag;
    WriteAce(ace);
    std::string err;
    {
        Testing::FileSizeLimit limit(100000);
        err = Clear();
    }
    EXPECT_EQ(thrown, 1);
    EXPECT_EQ(err.rfind("Clearing DuskMar tags\n\nERROR: can not write the temporary file " +
                      editDir + "temp261221090807",
                  0),
        0u)
        << err;
    EXPECT_EQ(Ace(), ace);
    EXPECT_EQ(Testing::Entries(editDir), std::set<std::string>{"p.ace"});
}

TEST_F(ClearTest, ReadOnlyDirectoryLeavesTheOriginal)
{
    if (!Testing::PermissionsApply())
        GTEST_SKIP() << "running as the super-user: directory permissions do not apply";
    const std::string ace = kAceStart + std::string(kOwnTag);
    WriteAce(ace);
    // Mode 0555 still lets p.ace be read but allows no new entry, so creating the temporary file
    // fails.
    chmod(editDir.c_str(), 0555);
    const std::string err = Clear();
    chmod(editDir.c_str(), 0755);
    EXPECT_EQ(err,
        "Clearing DuskMar tags\n\nERROR: can not open the temporary file " + editDir +
            "temp261221090807XXXXXX");
    EXPECT_EQ(thrown, 1);
    EXPECT_EQ(Ace(), ace);
}

}  // namespace
}  // namespace Duskmar
