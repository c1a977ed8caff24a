/*
 * Checks reading ACE files in two steps: an index pass lists the contig entries with byte offset
 * and line number, and a contig pass starts at such an entry and builds the contig with its reads,
 * reference and tags. The helpers run each step on a new AceFile and keep what it wrote to stderr,
 * so tests can compare results, warnings and errors together. The later fixture instead runs
 * several passes on the object that made the index. Those passes must give the same text as passes
 * by new objects, in whatever order the contigs are read.
 */
#include "analysis/model/ace_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "analysis/model/contig.h"
#include "analysis/model/options.h"
#include "analysis/model/predicates.h"
#include "analysis/model/sequence.h"
#include "analysis/project/run_context.h"
#include "lib/parse_error.h"
#include "support/captured_output.h"
#include "support/temp_dir.h"

namespace Duskmar {
namespace {

using Testing::TempDir;

const std::string kDataDir = std::string(TEST_DATA_DIR) + "/ace/";

// Keeps the contig's own list order, so comparisons with it check the order of the reads as well
// as their names.
std::vector<std::string> ReadNames(const Contig& contig)
{
    std::vector<std::string> names;
    for (const Sequence* read : contig)
        names.push_back(read->name);
    return names;
}

// The text of the file from a read's recorded position to the end of that
// line.
std::string LineAt(const std::string& path, std::streampos position)
{
    // Recorded positions are byte offsets; binary mode keeps line-end translation from shifting
    // them.
    std::ifstream in(path, std::ios::binary);
    in.seekg(position);
    std::string line;
    std::getline(in, line);
    return line;
}

// Opens files with settings that a test may change between reads. By default the filter accepts
// all names, and a read whose name contains .REF is taken for the reference. stderrText holds the
// output of the latest Index or Read call only.
class AceFileTest : public ::testing::Test {
protected:
    AceFileTest()
    {
        options.refId = ".REF";
        context.options = &options;
    }

    std::unique_ptr<AceFile> Open(const std::string& path)
    {
        // The filter pointer is taken at each call, so a test can switch filters between reads; a
        // local matcher must live until the read is done.
        return std::unique_ptr<AceFile>(new AceFile(path.c_str(), &options, &context, filter));
    }

    // Returns a copy of the entries and stores what was printed. The output is stored on the
    // failing path too, before the exception goes on, so a test can check the message beside the
    // exception.
    std::vector<ContigIndexEntry> Index(const std::string& path)
    {
        Testing::CapturedOutput capturedErr(Testing::CapturedOutput::kStderr);
        std::unique_ptr<std::vector<ContigIndexEntry>> index;
        try {
            index = Open(path)->ReadContigIndex();
        } catch (...) {
            stderrText = capturedErr.Finish();
            throw;
        }
        stderrText = capturedErr.Finish();
        return *index;
    }

    // Reads the contig of the entry with that name.
    std::unique_ptr<Contig> ReadNamed(const std::string& path, const std::string& name)
    {
        // The index pass runs first and its output is then overwritten by that of Read, so
        // afterwards stderrText describes the contig pass alone. With duplicate names the first
        // entry is read.
        for (const ContigIndexEntry& entry : Index(path))
            if (entry.name == name)
                return Read(path, entry);
        // This records a failure without stopping the test, so the caller receives a null pointer.
        ADD_FAILURE() << "no contig " << name;
        return nullptr;
    }

    // The object that reads the contig is a new one that has made no index, so the entry's offset
    // and line are all it knows of the contig's place.
    std::unique_ptr<Contig> Read(const std::string& path, const ContigIndexEntry& entry)
    {
        Testing::CapturedOutput capturedErr(Testing::CapturedOutput::kStderr);
        std::unique_ptr<Contig> contig;
        try {
            contig = Open(path)->ReadContig(entry);
        } catch (...) {
            stderrText = capturedErr.Finish();
            throw;
        }
        stderrText = capturedErr.Finish();
        return contig;
    }

    // The what() text of the ParseError that reading the first contig of a
    // file holding text throws ("" when none is thrown).
    std::string ContigError(const std::string& text)
    {
        std::string path = dir.Write("case.ace", text);
        // Faults of the index pass are returned as well as those of the contig pass. Failures
        // thrown as int, such as a file that cannot be opened, are not caught here.
        try {
            std::vector<ContigIndexEntry> index = Index(path);
            if (index.empty())
                return "no contig";
            Read(path, index.front());
        } catch (const ParseError& e) {
            return e.what();
        }
        return "";
    }

    TempDir dir;
    Options options;
    RunContext context;
    // Declared before filter, which starts out pointing to it.
    StringTrue all;
    StringPredicate* filter = &all;
    std::string stderrText;
};

TEST_F(AceFileTest, IndexFindsEveryCoLineWithOffsetAndLine)
{
    std::string path = kDataDir + "two_contigs.ace";
    std::vector<ContigIndexEntry> index = Index(path);
    EXPECT_EQ(stderrText, "Reading the ACE file " + path + "\n");
    ASSERT_EQ(index.size(), 3u);
    // The index knows no records: a comment line of a tag that begins with
    // the word CO is an entry too.
    EXPECT_EQ(index[0].name, "Contig1");
    EXPECT_EQ(index[0].line, 3);
    EXPECT_EQ(index[1].name, "Contig2");
    EXPECT_EQ(index[1].line, 40);
    EXPECT_EQ(index[2].name, "fake");
    EXPECT_EQ(index[2].line, 69);
    // Whatever the line number says, the offset must lead to the first byte of the CO line, as the
    // contig pass seeks there.
    for (const ContigIndexEntry& entry : index)
        EXPECT_EQ(LineAt(path, entry.offset).substr(0, 3), "CO ") << entry.name;
}

TEST_F(AceFileTest, IndexOffsetsAreExactWithCarriageReturnsAndNoFinalLineFeed)
{
    std::string path = dir.Write("crlf.ace", "\r\n  \nAS 2 2\r\n\r\nCO a 1\r\nA\r\n\r\nCO b 1");
    std::vector<ContigIndexEntry> index = Index(path);
    ASSERT_EQ(index.size(), 2u);
    EXPECT_EQ(index[0].offset, 15);
    EXPECT_EQ(index[0].line, 5);
    EXPECT_EQ(index[1].offset, 28);
    EXPECT_EQ(index[1].line, 8);
}

TEST_F(AceFileTest, IndexRejectsFilesWithoutAsLine)
{
    struct Case {
        std::string text;
        std::string message;
    };
    const std::string file = dir.Path("bad.ace");
    // The first line that is not blank must have AS as its whole first word, so ASX fails. The
    // line number is that of the last line read; an empty file has none and its message leaves the
    // number out. The bare CO is reported without file or line.
    const std::vector<Case> cases = {
        {"", "in " + file + ": unexpected EOF"},
        {"\n \n\t\n", "in " + file + "line 3: unexpected EOF"},
        {"\n\nCO Contig1 1\n", "in " + file + "line 3: expecting `AS' line"},
        {"ASX 1 1\n", "in " + file + "line 1: expecting `AS' line"},
        {"AS 1 1\n\nCO\n", "invalid `CO' line"},
    };
    for (const Case& c : cases) {
        dir.Write("bad.ace", c.text);
        std::string message;
        try {
            Index(file);
        } catch (const ParseError& e) {
            message = e.what();
        }
        EXPECT_EQ(message, c.message) << c.text;
    }
}

TEST_F(AceFileTest, MissingFileIsReportedByBothPasses)
{
    std::string path = dir.Path("absent.ace");
    // A file that cannot be opened ends in a thrown int, not a ParseError, after the message has
    // gone to stderr. The entry given to Read plays no part, since opening comes before seeking.
    EXPECT_THROW(Index(path), int);
    EXPECT_EQ(stderrText, "ERROR: can not open the ACE file " + path);
    EXPECT_THROW(Read(path, ContigIndexEntry{"c", 0, 1}), int);
    EXPECT_EQ(stderrText, "ERROR: can not open the ACE file " + path);
}

TEST_F(AceFileTest, FailedSeekIsReported)
{
    std::string path = kDataDir + "two_contigs.ace";
    try {
        // A negative offset makes the seek fail although the file itself opens. The contig's name
        // has been announced by then, so that line precedes the error.
        Read(path, ContigIndexEntry{"Contig1", -1, 3});
        ADD_FAILURE() << "no failure";
    } catch (int code) {
        EXPECT_EQ(code, 1);
    }
    EXPECT_EQ(stderrText, "Reading contig `Contig1'\nERROR: cannot seek in ACE file " + path);
}

TEST_F(AceFileTest, ContigHoldsConsensusReadsAndReference)
{
    options.refMode = 1;
    std::string path = kDataDir + "two_contigs.ace";
    std::unique_ptr<Contig> contig = ReadNamed(path, "Contig1");
    EXPECT_EQ(
        stderrText, "Reading contig `Contig1'\nUsing sequence s1.REF as reference sequence.\n");

    EXPECT_EQ(contig->consensus.name, "Contig1");
    EXPECT_EQ(contig->paddedLength, 12);
    // Eleven bases against a padded length of 12: the base text leaves out pads, the length counts
    // them.
    EXPECT_STREQ(contig->consensus.GetBaseText(), "ACGTACGTACG");

    // AF order; the reference read is no read; the RD lines after the next
    // CO line add nothing.
    EXPECT_EQ(ReadNames(*contig), (std::vector<std::string>{"r1", "r2", "x3"}));
    EXPECT_EQ(contig->readNames, (std::vector<std::string>{"r1", "r2", "x3"}));
    // The reference's longer name, s1.REF, does not count towards this length.
    EXPECT_EQ(contig->longestNameLength, 2u);
    std::vector<int> starts, indexes;
    std::vector<bool> complemented;
    for (const Sequence* read : *contig) {
        starts.push_back(read->alignStart);
        indexes.push_back(read->nameIndex);
        complemented.push_back(read->complemented);
        EXPECT_EQ(read->runContext, &context);
        // Lookup by name must lead to the very object in the list, not to a copy.
        EXPECT_EQ(contig->FindSequence(String(read->name)), read);
    }
    EXPECT_EQ(starts, (std::vector<int>{0, 2, 1}));
    EXPECT_EQ(indexes, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(complemented, (std::vector<bool>{false, true, true}));

    // A read's recorded position is the start of its first line of bases, after the RD line, so
    // that the bases can be fetched from the file later.
    EXPECT_EQ(LineAt(path, contig->FindSequence("r1")->acePosition), "ACGT*ACGTA");
    EXPECT_EQ(LineAt(path, contig->FindSequence("r2")->acePosition), "GT*ACG");
    EXPECT_EQ(LineAt(path, contig->FindSequence("x3")->acePosition), "CGT*");

    // The reference text ends at its QA line, across a blank line, without
    // repeating a word.
    EXPECT_EQ(contig->reference.name, "s1.REF");
    EXPECT_EQ(contig->reference.offset, -2);
    EXPECT_FALSE(contig->reference.complemented);
    EXPECT_EQ(contig->reference.paddedLength, 8);
    EXPECT_STREQ(contig->reference.GetBaseText(), "TTACGTA");
}

TEST_F(AceFileTest, LaterContigGetsOnlyItsOwnReads)
{
    std::string path = kDataDir + "two_contigs.ace";
    std::unique_ptr<Contig> contig = ReadNamed(path, "Contig2");
    EXPECT_EQ(ReadNames(*contig), (std::vector<std::string>{"r9", "r1"}));
    // Its r1 is the one whose RD line follows its own CO line.
    EXPECT_EQ(LineAt(path, contig->FindSequence("r1")->acePosition), "GGCC");
    // Both contigs have a read named r1; the offset shows that the record from the later part of
    // the file was used.
    EXPECT_GT(contig->FindSequence("r1")->acePosition, std::streampos(700));
    EXPECT_EQ(contig->reference.name, "");
}

TEST_F(AceFileTest, ReferenceSkippedWithoutReferenceMode)
{
    std::unique_ptr<Contig> contig = ReadNamed(kDataDir + "two_contigs.ace", "Contig1");
    EXPECT_EQ(
        stderrText, "Reading contig `Contig1'\nWarning: skipping reference sequence s1.REF\n");
    EXPECT_EQ(ReadNames(*contig), (std::vector<std::string>{"r1", "r2", "x3"}));
    // The warning concerns the use of the reference only: its name and bases are still stored, and
    // it still does not appear among the reads.
    EXPECT_EQ(contig->reference.name, "s1.REF");
    EXPECT_STREQ(contig->reference.GetBaseText(), "TTACGTA");
}

TEST_F(AceFileTest, MissingReferenceIsReportedInReferenceMode)
{
    options.refMode = 2;
    std::unique_ptr<Contig> contig = ReadNamed(kDataDir + "two_contigs.ace", "Contig2");
    // This contig has no read with the identifier in its name. That gives a warning, and the
    // contig is still returned.
    EXPECT_EQ(stderrText,
        "Reading contig `Contig2'\nWarning: ref sequence requested, but no "
        "sequence containing `.REF' found\n");
}

TEST_F(AceFileTest, EmptyReferenceIdentifierMarksNoRead)
{
    options.refId = "";
    std::unique_ptr<Contig> contig = ReadNamed(kDataDir + "two_contigs.ace", "Contig1");
    EXPECT_EQ(ReadNames(*contig), (std::vector<std::string>{"r1", "s1.REF", "r2", "x3"}));
    EXPECT_EQ(contig->reference.name, "");
}

TEST_F(AceFileTest, ComplementedReferenceWithIndelDetectionEndsTheRun)
{
    options.refMode = 1;
    options.indelDetection = true;
    // The file has no RD records at all: the run ends at the AF line of the reference, so its
    // bases are never needed.
    std::string path = dir.Write("ref.ace", "AS 1 2\n\nCO c 4\nACGT\n\nAF a.REF C 1\nAF r U 1\n");
    EXPECT_THROW(ReadNamed(path, "c"), int);
    EXPECT_EQ(stderrText,
        "Reading contig `c'\nComplemented reference sequences are not currently "
        "supported with indel detection.\n");

    options.indelDetection = false;
    // Written over the same path, so the next read meets this text. The start 2 becomes offset 1,
    // and the bases, split over two lines with a pad, are joined to AC.
    dir.Write("ref.ace",
        "AS 1 2\n\nCO c 4\nACGT\n\nAF a.REF C 2\nAF r U 1\nRD r 4\nACGT\n"
        "QA 1 4 1 4\nDS PHD_FILE: r\nRD a.REF 2\nA*\nC\nQA 1 3 1 3\n");
    std::unique_ptr<Contig> contig = ReadNamed(path, "c");
    EXPECT_TRUE(contig->reference.complemented);
    EXPECT_EQ(contig->reference.offset, 1);
    EXPECT_STREQ(contig->reference.GetBaseText(), "AC");
}

TEST_F(AceFileTest, SecondReferenceLikeReadIsAnOrdinaryRead)
{
    options.refMode = 1;
    std::string path = dir.Write("refs.ace",
        "AS 1 2\n\nCO c 4\nACGT\n\nAF a.REF U 1\nAF b.REF U 1\nRD a.REF 4\nACGT\nQA 1 4 1 4\n"
        "RD b.REF 4\nACGT\nQA 1 4 1 4\nDS PHD_FILE: b\n");
    std::unique_ptr<Contig> contig = ReadNamed(path, "c");
    // The first AF line with the identifier provides the reference. Once that place is taken,
    // b.REF is handled like any other read.
    EXPECT_EQ(contig->reference.name, "a.REF");
    EXPECT_EQ(ReadNames(*contig), (std::vector<std::string>{"b.REF"}));

    // As an ordinary read b.REF is subject to the filter, so excluding it leaves a contig with a
    // reference and no reads.
    ReMatcher onlyA("^a");
    filter = &onlyA;
    contig = ReadNamed(path, "c");
    EXPECT_EQ(contig->reference.name, "a.REF");
    EXPECT_TRUE(contig->empty());
}

TEST_F(AceFileTest, ReadFilterDropsReadsAndTheirRecords)
{
    ReMatcher startsWithR("^r");
    filter = &startsWithR;
    std::unique_ptr<Contig> contig = ReadNamed(kDataDir + "two_contigs.ace", "Contig1");
    EXPECT_EQ(ReadNames(*contig), (std::vector<std::string>{"r1", "r2"}));
    // Dropped names leave no gap: readNames has the same entries as the list, and lookup does not
    // find x3 at all.
    EXPECT_EQ(contig->readNames, (std::vector<std::string>{"r1", "r2"}));
    EXPECT_EQ(contig->FindSequence("x3"), nullptr);

    ReMatcher none("^none$");
    filter = &none;
    contig = ReadNamed(kDataDir + "two_contigs.ace", "Contig1");
    EXPECT_TRUE(contig->empty());
    EXPECT_TRUE(contig->readNames.empty());
}

TEST_F(AceFileTest, ConsensusTagsAreFiledByType)
{
    // The type sets must be filled before the contig is read, because tags are filed during the
    // pass and those whose type is in no set are not kept.
    context.columnTagTypes = {"snpCol"};
    context.verifiedTagTypes = {"verified"};
    context.columnIndelTagTypes = {"indelCol"};
    std::unique_ptr<Contig> contig = ReadNamed(kDataDir + "two_contigs.ace", "Contig1");

    // The later column tag with the same start replaces the earlier one;
    // tags of other contigs (case counts) and of other types are dropped.
    ASSERT_EQ(contig->columnTags.size(), 1u);
    // Column tags are keyed by start position, one for each start. Positions and ends are held
    // counting from 0.
    const ManualSite& column = contig->columnTags.begin()->second;
    EXPECT_EQ(contig->columnTags.begin()->first, 2);
    EXPECT_EQ(column.position, 2);
    EXPECT_EQ(column.end, 3);
    EXPECT_EQ(column.type.AsStdString(), "snpCol");
    EXPECT_EQ(column.comment.AsStdString(), "");

    // Verified tags with the same start are all kept, in file order, each
    // comment line ending in a line feed.
    ASSERT_EQ(contig->verifiedTags.size(), 2u);
    auto verified = contig->verifiedTags.begin();
    EXPECT_EQ(verified->first, 4);
    EXPECT_EQ(verified->second.end, 5);
    EXPECT_EQ(verified->second.comment.AsStdString(), "CO fake line\nsecond line\n");
    // The second entry has the same key, 4, and can be told from the first by its end, 6 instead
    // of 5.
    ++verified;
    EXPECT_EQ(verified->first, 4);
    EXPECT_EQ(verified->second.end, 6);
    EXPECT_EQ(verified->second.comment.AsStdString(), "");

    ASSERT_EQ(contig->columnIndelTags.size(), 1u);
    EXPECT_EQ(contig->columnIndelTags.begin()->second.position, 8);
    EXPECT_EQ(contig->columnIndelTags.begin()->second.end, 9);

    std::unique_ptr<Contig> second = ReadNamed(kDataDir + "two_contigs.ace", "Contig2");
    ASSERT_EQ(second->columnTags.size(), 1u);
    EXPECT_EQ(second->columnTags.begin()->first, 1);
    // No verified tag lies on this contig, so those of Contig1 must not turn up here although both
    // are in the same file.
    EXPECT_TRUE(second->verifiedTags.empty());
}

TEST_F(AceFileTest, TagTypeInSeveralSetsIsFiledInEach)
{
    context.columnTagTypes = {"verified"};
    context.verifiedTagTypes = {"verified"};
    context.columnIndelTagTypes = {"verified"};
    std::unique_ptr<Contig> contig = ReadNamed(kDataDir + "two_contigs.ace", "Contig1");
    EXPECT_EQ(contig->verifiedTags.size(), 2u);
    ASSERT_EQ(contig->columnTags.size(), 1u);
    // Both verified tags start at the same position. The verified container keeps the two, while
    // the column and indel containers keep one, the later tag with end 6.
    EXPECT_EQ(contig->columnTags.begin()->second.end, 6);
    EXPECT_EQ(contig->columnIndelTags.size(), 1u);
}

TEST_F(AceFileTest, TagBlockThirdLineIsConsumedWhateverItHolds)
{
    context.verifiedTagTypes = {"t"};
    std::unique_ptr<Contig> contig;
    // The first block has no comment, and its third line is swallowed even though it looks like an
    // AF line. The second block's comment is kept byte for byte, with its blanks and its empty
    // line, up to the closing C}.
    std::string path = dir.Write("tags.ace",
        "AS 1 0\n\nCO c 4\nACGT\n\nCT{\nc t s 1 2 x\nAF r U 1\n}\n"
        "CT{\nc t s 3 4 x\nCOMMENT{\n  padded  \n\nC}\n}\n");
    contig = ReadNamed(path, "c");
    EXPECT_TRUE(contig->empty());  // the AF line was the tag's third line
    ASSERT_EQ(contig->verifiedTags.size(), 2u);
    EXPECT_EQ(
        (std::next(contig->verifiedTags.begin())->second.comment).AsStdString(), "  padded  \n\n");

    // A comment without its end runs to the end of the file.
    dir.Write("tags.ace", "AS 1 0\n\nCO c 4\nACGT\n\nCT{\nc t s 1 2 x\nCOMMENT{\nopen\nAF r U 1\n");
    contig = ReadNamed(path, "c");
    ASSERT_EQ(contig->verifiedTags.size(), 1u);
    // The AF line belongs to the open comment here, so it becomes tag text and not a read.
    EXPECT_EQ(contig->verifiedTags.begin()->second.comment.AsStdString(), "open\nAF r U 1\n");
}

TEST_F(AceFileTest, EmptyConsensus)
{
    std::unique_ptr<Contig> contig = ReadNamed(dir.Write("e.ace",
                                                   "AS 1 0\n\nCO c 0\n\nAF r U 1\n"
                                                   "RD r 1\nA\nQA 1 1 1 1\n"),
        "c");
    EXPECT_EQ(contig->paddedLength, 0);
    EXPECT_EQ(ReadNames(*contig), (std::vector<std::string>{"r"}));
    // This file ends right after the CO line without a line feed. That is no error: the contig
    // simply has no bases and no reads.
    contig = ReadNamed(dir.Write("e.ace", "AS 1 0\n\nCO c 0"), "c");
    EXPECT_EQ(contig->paddedLength, 0);
    EXPECT_TRUE(contig->empty());
}

TEST_F(AceFileTest, ContigErrorsCarryTheTrueLineNumber)
{
    struct Case {
        std::string text;
        std::string message;  // after "in <file>line "
    };
    const std::vector<Case> cases = {
        {"AS 1 1\n\nCO c 4\nACGT\n\nAF r x 1\n", "6: invalid `AF' line"},
        {"AS 1 1\n\nCO c 4\nACGT\n\nAF r U\n", "6: invalid `AF' line"},
        {"AS 1 1\n\nCO c 4\nACGT\n\nAF r\n", "6: invalid `AF' line"},
        {"AS 1 1\n\nCO c 4\nACGT\n\nAF r U one\n", "6: invalid `AF' line"},
        {"AS 1 1\n\nCO c 4\nACGT\n\nAF r U 1\nRD\n", "7: invalid `RD' line"},
        {"AS 1 1\n\nCO c 4\nACGT\n\nCT{\n", "6: unexpected EOF after `CT{'"},
        {"AS 1 1\n\nCO c 4\nACGT\n\nCT{\nc t s 1\n}\n", "7: invalid CT block"},
        {"AS 1 1\n\nCO c 4\nACGT\n\nCT{\nc t s 1 x 0\n}\n", "7: invalid CT block"},
        {"AS 1 1\n\nCO c 4\nACGT\n\nCT{\nc t s 1 2 0\n", "7: unexpected EOF in CT block."},
        // After the next CO line a malformed AF line is passed over, a
        // malformed tag is not.
        {"AS 1 1\n\nCO c 4\nACGT\n\nCO d 1\nA\n\nAF r x 1\n\nCT{\n\n}\n", "12: invalid CT block"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ContigError(c.text), "in " + dir.Path("case.ace") + "line " + c.message)
            << c.text;
}

TEST_F(AceFileTest, ContigEntryMustPointAtACoLine)
{
    std::string path = dir.Write("entry.ace", "AS 1 1\n\nCO\nACGT\n\n\n");
    struct Case {
        ContigIndexEntry entry;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"c", 0, 1}, "line 1: expecting `CO' line"},
        {{"c", 8, 3}, "line 3: invalid `CO' line"},
        {{"c", 16, 5}, "line 6: unexpected EOF"},
        {{"c", 99, 9}, "line 8: unexpected EOF"},
    };
    for (const Case& c : cases) {
        std::string message;
        try {
            Read(path, c.entry);
        } catch (const ParseError& e) {
            message = e.what();
        }
        EXPECT_EQ(message, "in " + path + c.message) << c.entry.offset;
    }
}

TEST_F(AceFileTest, ReadsWithoutOwnRecordAreLeftOut)
{
    // The first AF line of a wins, with start 1 on the forward strand, and the second is skipped.
    // Reads b and c do have RD records, but only after the next CO line, so they belong to contig
    // d and do not count for c.
    std::string path = dir.Write("dup.ace",
        "AS 1 3\n\nCO c 4\nACGT\n\nAF a U 1\nAF b U 2\nAF a C 3\nAF c U 1\n"
        "RD a 4\nACGT\nQA 1 4 1 4\nDS PHD_FILE: a\n\n"
        "CO d 4\nACGT\n\nAF c U 1\nRD b 3\nCGT\nQA 1 3 1 3\n"
        "RD c 4\nACGT\nQA 1 4 1 4\n");
    std::unique_ptr<Contig> contig = ReadNamed(path, "c");
    // The duplicate is reported when its AF line is met. Missing records come later, because they
    // are certain only once the contig's part of the file has been read.
    EXPECT_EQ(stderrText,
        "Reading contig `c'\n"
        "Warning: second `AF' line for sequence a in contig c - skipping it.\n"
        "Warning: sequence b in contig c has no `RD' record - skipping it.\n"
        "Warning: sequence c in contig c has no `RD' record - skipping it.\n");
    EXPECT_EQ(ReadNames(*contig), (std::vector<std::string>{"a"}));
    EXPECT_EQ(contig->readNames, (std::vector<std::string>{"a"}));
    const Sequence* a = contig->FindSequence("a");
    ASSERT_NE(a, nullptr);
    // Indexes follow the reads that remain, so they still fit readNames after b and c have been
    // removed.
    EXPECT_EQ(a->nameIndex, 0);
    EXPECT_FALSE(a->complemented);
    EXPECT_EQ(a->alignStart, 0);
    EXPECT_EQ(contig->FindSequence("b"), nullptr);
}

// Every position of a read and of its consensus, and the distance between
// any two, must be an int: the read's text (here two lines of four bases)
// and the consensus together may span at most INT_MAX - 1 positions.
TEST_F(AceFileTest, ReadsPlacedBeyondTheIntRangeAreLeftOut)
{
    struct Case {
        const char* start;
        bool kept;
    };
    // Starts count from 1, so 2147483643 is position 2147483642; with four bases the read ends at
    // 2147483646, which is INT_MAX - 1 and the last span allowed. On the other side -2147483641 is
    // position -2147483642, and the distance to the end of the four-base consensus is again
    // 2147483646. One step further in either direction is refused.
    const std::vector<Case> cases = {
        {"2147483643", true},
        {"2147483644", false},
        {"-2147483641", true},
        {"-2147483642", false},
        {"2147483647", false},
        {"-2147483647", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        std::string path = dir.Write("far.ace",
            std::string("AS 1 1\n\nCO c 4\nACGT\n\nAF r U ") + c.start +
                "\nRD r 4\nAC\nGT QA 1 4 1 4\nDS PHD_FILE: r\n");
        std::unique_ptr<Contig> contig = ReadNamed(path, "c");
        EXPECT_EQ(stderrText,
            std::string("Reading contig `c'\n") +
                (c.kept ? ""
                        : "Warning: sequence r in contig c lies too far outside the "
                          "consensus - skipping it.\n"));
        EXPECT_EQ(ReadNames(*contig),
            c.kept ? std::vector<std::string>{"r"} : std::vector<std::string>{});
    }
}

TEST_F(AceFileTest, ReferencePlacedBeyondTheIntRangeIsDropped)
{
    options.refMode = 2;
    const std::string ace =
        "AS 1 2\n\nCO c 4\nACGT\n\nAF s.REF U START\nAF r U 1\n"
        "RD s.REF 4\nACGT\n\nQA 1 4 1 4\nRD r 4\nACGT\n\nQA 1 4 1 4\nDS PHD_FILE: r\n";
    // The same lower limit as for reads: the two starts are the last one kept and the first one
    // refused.
    for (const char* start : {"-2147483641", "-2147483642"}) {
        SCOPED_TRACE(start);
        std::string text = ace;
        text.replace(text.find("START"), 5, start);
        std::unique_ptr<Contig> contig = ReadNamed(dir.Write("ref.ace", text), "c");
        const bool kept = std::string(start) == "-2147483641";
        // The reference is announced at its AF line, before its length is known, so that message
        // appears even when the range check drops it later.
        EXPECT_EQ(stderrText,
            std::string("Reading contig `c'\nUsing sequence s.REF as reference sequence.\n") +
                (kept ? ""
                      : "Warning: reference sequence s.REF in contig c lies too far outside "
                        "the consensus - skipping it.\n"));
        EXPECT_EQ(contig->reference.name, "s.REF");
        // A dropped reference keeps its name but has no bases and length 0. Code that uses the
        // reference cannot rely on the name alone.
        EXPECT_STREQ(contig->reference.GetBaseText(), kept ? "ACGT" : "");
        EXPECT_EQ(contig->reference.paddedLength, kept ? 4 : 0);
        EXPECT_EQ(ReadNames(*contig), (std::vector<std::string>{"r"}));
    }
}

TEST_F(AceFileTest, VerboseReadingNamesReadsAndTagCounts)
{
    options.verbosity = 3;
    context.columnTagTypes = {"snpCol"};
    context.verifiedTagTypes = {"verified"};
    std::unique_ptr<Contig> contig = ReadNamed(kDataDir + "two_contigs.ace", "Contig1");
    // The line about the reference stands where its AF line comes in the order of the reads. The
    // counts are of the tags stored: one manual tag, since a later tag with the same start
    // replaced the earlier one, and no indel tags, since no type was set for them.
    EXPECT_EQ(stderrText,
        "Reading contig `Contig1'\n"
        "Adding sequence r1 to contig Contig1\n"
        "Warning: skipping reference sequence s1.REF\n"
        "Adding sequence r2 to contig Contig1\n"
        "Adding sequence x3 to contig Contig1\n"
        "\ncontig Contig1\n  verified tags: 2\n  manual tags:   1\n  manualindel tags: 0");
}

TEST_F(AceFileTest, EditorSampleIsIndexedAndRead)
{
    std::string path = kDataDir + "editor_sample.ace";
    std::vector<ContigIndexEntry> index = Index(path);
    ASSERT_EQ(index.size(), 1u);
    EXPECT_EQ(index[0].name, "Contig1");
    EXPECT_EQ(index[0].offset, 8);
    EXPECT_EQ(index[0].line, 3);

    context.columnTagTypes = {"repeat"};
    context.verifiedTagTypes = {"comment", "oligo"};
    // Read is called with the entry at hand, so the tag types set just above apply although the
    // index was made before them.
    std::unique_ptr<Contig> contig = Read(path, index[0]);
    EXPECT_EQ(stderrText, "Reading contig `Contig1'\n");
    EXPECT_EQ(contig->paddedLength, 1475);
    EXPECT_EQ(contig->consensus.GetBaseText()[0], 'A');  // upper-cased
    EXPECT_EQ(ReadNames(*contig),
        (std::vector<std::string>{"K26-217c", "K26-526t", "K26-961c", "K26-394c", "K26-291s",
            "K26-822c", "K26-572c", "K26-766c"}));
    std::vector<int> starts;
    for (const Sequence* read : *contig)
        starts.push_back(read->alignStart);
    EXPECT_EQ(starts, (std::vector<int>{497, 509, 576, 796, 827, 882, 0, 407}));
    EXPECT_TRUE(contig->FindSequence("K26-766c")->complemented);
    // The file has lower-case letters here: the recorded position leads to the raw text, whereas
    // the consensus is upper-cased when it is stored.
    EXPECT_EQ(LineAt(path, contig->FindSequence("K26-217c")->acePosition),
        "tcccCgtgagatcatcctgaAGTGGAGGGCATGGGGCTTGGCTGGGCTTA");
    EXPECT_EQ(LineAt(path, contig->FindSequence("K26-766c")->acePosition),
        "gaataattggaatcacggcaaaaatttggggacaaatattatttccaaaa");

    ASSERT_EQ(contig->columnTags.size(), 1u);
    EXPECT_EQ(contig->columnTags.begin()->second.position, 975);
    EXPECT_EQ(contig->columnTags.begin()->second.end, 985);
    ASSERT_EQ(contig->verifiedTags.size(), 2u);
    // The container is ordered by start position, so the tag at 962 comes first whatever its place
    // in the file.
    EXPECT_EQ(contig->verifiedTags.begin()->second.position, 962);
    EXPECT_EQ(contig->verifiedTags.begin()->second.type.AsStdString(), "oligo");
    EXPECT_EQ(std::next(contig->verifiedTags.begin())->second.position, 995);
}

// The tags of one kind as "position-end type [comment]" entries.
template <typename Sites>
std::string TagText(const Sites& sites)
{
    // A template because the containers differ in type: verified tags may share a start and column
    // tags may not. The key is printed as the position, and entries with equal keys appear in
    // stored order, so a change of order shows up in comparisons.
    std::string text;
    for (const auto& entry : sites)
        text += std::to_string(entry.first) + "-" + std::to_string(entry.second.end) + " " +
            entry.second.type.AsStdString() + " [" + entry.second.comment.AsStdString() + "] ";
    return text;
}

// What a contig pass gives, as text: its reads with their record
// positions and its tags, or the error it ends with.
std::string ContigText(const Contig& contig)
{
    std::string text = "reads:";
    // The stream position is converted to an integer type that std::to_string accepts.
    for (const Sequence* read : contig)
        text += " " + read->name + "@" + std::to_string(static_cast<long long>(read->acePosition));
    return text + "\nverified: " + TagText(contig.verifiedTags) +
        "\ncolumn: " + TagText(contig.columnTags) + "\nindel: " + TagText(contig.columnIndelTags) +
        "\n";
}

// Compares passes that know the index with passes that do not, by turning each result into text.
// The three tag types set here are those of the generated files, one for each container, so a tag
// that is lost, doubled or filed wrongly changes the text.
class IndexedPassTest : public AceFileTest {
protected:
    IndexedPassTest()
    {
        context.verifiedTagTypes = {"v"};
        context.columnTagTypes = {"c"};
        context.columnIndelTagTypes = {"i"};
    }

    // Every contig of the file as its pass reads it: with indexed, passes
    // of the file object that made the index, which may stop where the
    // next contig begins; else each by a fresh object, which reads on to
    // the end of the file.
    std::vector<std::string> Passes(const std::string& path, bool indexed)
    {
        std::unique_ptr<AceFile> ace = Open(path);
        // The index pass's output is captured on its own and thrown away, so the texts compared
        // hold only what the contig passes print.
        Testing::CapturedOutput indexErr(Testing::CapturedOutput::kStderr);
        std::vector<ContigIndexEntry> index = *ace->ReadContigIndex();
        indexErr.Finish();
        std::vector<std::string> passes;
        for (const ContigIndexEntry& entry : index) {
            if (!indexed)
                ace = Open(path);
            std::string text;
            Testing::CapturedOutput capturedErr(Testing::CapturedOutput::kStderr);
            try {
                text = ContigText(*ace->ReadContig(entry));
            } catch (const ParseError& e) {
                // The error message takes the place of the contig text, and the warnings printed
                // before the error are still appended below. Two passes therefore agree only if
                // they fail with the same message after the same output.
                text = e.what();
            }
            passes.push_back(text + capturedErr.Finish());
        }
        return passes;
    }
};

// A pass that stops at the next contig takes the tags of the rest of the
// file from the index pass: wherever they stand, whatever the lines before
// them hold, the contig gets the tags and faults that a pass to the end of
// the file meets.
TEST_F(IndexedPassTest, PassesThatStopEarlyMeetWhatPassesToTheEndMeet)
{
    // Ends right after the RD line, so each case decides how the read's text goes on. The record
    // that follows is the ordinary ending, with bases, a QA line and a DS line.
    const std::string head = "AS 3 2\n\nCO a 4 1 0 U\nACGT\n\nAF r U 1\nRD r 4 0 0\n";
    const std::string record = "ACGT\nQA 1 4 1 4\nDS PHD_FILE: r.phd.1\n\n";
    const std::string second = "CO b 4 1 0 U\nACGT\n\nAF s U 1\nRD s 4 0 0\nACGT\nQA 1 4 1 4\n";
    const std::string tag = "CT{\na v x 1 2 t\n}\n";
    // Each case puts tags or faults where stopping at the next CO line might miss them or take
    // them differently. Fragments are shared so that contigs a and b stay the same and only the
    // part under test varies.
    const std::string cases[] = {
        // Tags of the first contig after the last contig, between the two
        // and of other contigs.
        head + record + "CT{\na c x 2 2 t\n}\n" + second + "CT{\nb c x 1 1 t\n}\n" + tag +
            "CT{\na i x 3 4 t\nCOMMENT{\none\n\nCO fake\nC}\n}\n",
        // A tag at the end of the file, its comment left open.
        head + record + second + "CT{\na v x 1 4 t\nCOMMENT{\nopen\nCO c 1\n",
        // The first fault after the contig ends every earlier pass there.
        head + record + second + tag + "CT{\na v x\n}\n" + tag + "CT{\n",
        head + record + second + tag + "CT{\n",
        head + record + second + tag + "CT{\na v x 1 2 t\n",
        // A read's text without QA runs on into the next contig.
        head + "ACGT\n\n" + second + tag,
        head + "ACGT\n" + second + "CT{\na v x 1 2 t\n}\n",
        // A tag's third line is the next contig's CO line.
        head + record + "CT{\na v x 1 1 t\n" + second + tag,
        // Lines that are no tag to the pass of their own contig: its
        // consensus, its reference's text, a block's third line.
        "AS 3 2\n\nCO a 4 1 0 U\nACGT\nCT{\n\nAF r U 1\nRD r 4 0 0\n" + record + second + tag,
        "AS 3 2\n\nCO a 4 1 0 U\nACGT\n\nAF r.REF U 1\nRD r.REF 4 0 0\nAC\nCT{\nGT\n"
        "QA 1 4 1 4\n" +
            second + "CT{\na v x 1 2 t\nCT{\na v x 3 4 t\n}\n",
        head + record + "CT{\na v x 1 1 t\nCT{\n" + second + tag,
        // There the index pass saw a block whose comment runs past the next
        // CO line, over a tag that the pass meets.
        "AS 3 2\n\nCO a 4 1 0 U\nACGT\n\nAF r.REF U 1\nRD r.REF 4 0 0\nACGT\nCT{\n"
        "QA 1 4 1 4\nCOMMENT{\n" +
            second + tag + "C}\n" + tag,
        // Carriage returns and no final line feed.
        "AS 3 2\r\n\r\nCO a 4 1 0 U\r\nACGT\r\n\r\nAF r U 1\r\nRD r 4 0 0\r\nACGT\r\n"
        "QA 1 4 1 4\r\n\r\nCO b 4\r\nACGT\r\n\r\nCT{\r\na v x 1 2 t\r\n}",
    };
    for (const std::string& text : cases) {
        const std::string path = dir.Write("passes.ace", text);
        // Compares one text for each contig in file order, so the later contig's pass is checked
        // too, not just the one that can stop early.
        EXPECT_EQ(Passes(path, true), Passes(path, false)) << text;
    }
}

// The passes of one object share a stream: a pass that ended at the end of
// the file or at a fault leaves nothing to the pass after it, in whatever
// order the contigs are read.
TEST_F(IndexedPassTest, PassesInAnyOrderMeetWhatFreshObjectsMeet)
{
    // The file ends in an unfinished tag block after the last contig. That fault lies ahead of
    // both contigs, so every pass runs into it and leaves the shared stream at the end of the
    // file.
    const std::string path = dir.Write("order.ace",
        "AS 3 2\n\nCO a 4 1 0 U\nACGT\n\nAF r U 1\nRD r 4 0 0\nACGT\nQA 1 4 1 4\n"
        "DS PHD_FILE: r.phd.1\n\nCO b 4 1 0 U\nACGT\n\nAF s U 1\nRD s 4 0 0\nACGT\n"
        "QA 1 4 1 4\nDS PHD_FILE: s.phd.1\n\nCT{\na v x 1 2 t\n}\nCT{\n");
    // Made by new objects, these texts cannot depend on an earlier pass.
    const std::vector<std::string> fresh = Passes(path, false);
    ASSERT_EQ(fresh.size(), 2u);

    std::unique_ptr<AceFile> ace = Open(path);
    Testing::CapturedOutput indexErr(Testing::CapturedOutput::kStderr);
    const std::vector<ContigIndexEntry> index = *ace->ReadContigIndex();
    indexErr.Finish();
    // The order covers going back to an earlier contig, reading the same one twice running and
    // going forward again. Any stream state or line count left over from the pass before would
    // alter a text.
    for (size_t k : {1u, 0u, 0u, 1u, 0u}) {
        std::string text;
        Testing::CapturedOutput capturedErr(Testing::CapturedOutput::kStderr);
        try {
            text = ContigText(*ace->ReadContig(index[k]));
        } catch (const ParseError& e) {
            text = e.what();
        }
        EXPECT_EQ(text + capturedErr.Finish(), fresh[k]) << k;
    }
}

TEST_F(IndexedPassTest, TagsAfterTheLastContigReachTheFirst)
{
    const std::string path = dir.Write("tail.ace",
        "AS 2 1\n\nCO a 4 1 0 U\nACGT\n\nAF r U 1\nRD r 4 0 0\nACGT\nQA 1 4 1 4\n"
        "DS PHD_FILE: r.phd.1\n\nCO b 4\nACGT\n\nCT{\na v x 1 2 t\nCOMMENT{\nlast\nC}\n}\n");
    const std::vector<std::string> passes = Passes(path, true);
    ASSERT_EQ(passes.size(), 2u);
    // The read's bases start at byte 47, after lines of 7, 1, 13, 5, 1, 9 and 11 bytes. The tag's
    // 1 and 2 are held as 0 and 1. It stands after contig b but names contig a, so the first pass
    // must pick it up from beyond its own part of the file.
    EXPECT_EQ(passes[0],
        "reads: r@47\nverified: 0-1 v [last\n] \ncolumn: \nindel: \nReading contig `a'\n");
}

}  // namespace
}  // namespace Duskmar
