/*
 * Pins the exact text of the detector's two tables, one with a row per read record and one with a
 * row per locus. The print functions first run on string streams with hand-filled values.
 * AnalyzeLoci then runs on a small contig with records planted in the detector, and its captured
 * standard output is compared. Both kinds of test share the header and fresh-row constants, so a
 * changed column or default value has to be changed there too.
 */
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>

#include "analysis/detect/indel_detector.h"
#include "analysis/detect/indel_random_source.h"
#include "analysis/detect/indel_test_reads.h"
#include "support/captured_output.h"

namespace Duskmar {
namespace {

using IndelTest::TestContig;

const char* const kHeader = "                       seqName           start             end        "
                            "msatPosn      dbmsatPosn             llr"
                            "          pIndel       pNonIndel        pIndelIR       indelPosn      "
                            "  indelLen   downstreamLen          nSites"
                            "         htRatio          htDrop       nAlnReads       upstreamQ      "
                            "complement       upHtRatio          nsallr"
                            "          msDist\n";

// The first value is 15 wide and the later ones 16, because the row is printed after the read name
// and one space, which brings every value under its heading.
const char* const kFreshRow = "             -1              -1              -1              -1     "
                              "         -7          -1e+20               0"
                              "               0              -1               0              -1    "
                              "           0               0               0"
                              "               0               0               0               0    "
                              "          -7               0\n";

TEST(RecordTable, HeaderAndRowLayout)
{
    std::ostringstream out;
    EXPECT_EQ(&IndelDetector::PrintRecordHeader(out), &out);
    EXPECT_EQ(out.str(), kHeader);

    std::ostringstream row;
    EXPECT_EQ(&IndelDetector::PrintRecord(row, IndelRecord()), &row);
    EXPECT_EQ(row.str(), kFreshRow);
}

TEST(RecordTable, ValuesInTheStreamsDefaultFormat)
{
    IndelRecord r;
    r.start = 3;
    r.end = 629;
    r.llr = 2.123456789;
    r.pIndel = -215.64612;
    r.htRatio = 0.875;
    r.upstreamQ = 1234567.0;
    r.complement = true;
    std::ostringstream row;
    IndelDetector::PrintRecord(row, r);
    std::istringstream fields(row.str());
    std::string word;
    std::vector<std::string> words;
    // Splitting at blanks drops the padding, so this test depends on the order and the digits but
    // not on the widths.
    while (fields >> word)
        words.push_back(word);
    ASSERT_EQ(words.size(), 20u);
    EXPECT_EQ(words[0], "3");
    EXPECT_EQ(words[1], "629");
    // Six significant digits are kept: 2.123456789 is rounded to 2.12346, and 1234567 has seven
    // digits before the point, so it turns to exponent form.
    EXPECT_EQ(words[4], "2.12346");
    EXPECT_EQ(words[5], "-215.646");
    EXPECT_EQ(words[12], "0.875");
    EXPECT_EQ(words[15], "1.23457e+06");
    EXPECT_EQ(words[16], "1");
}

TEST(RecordTable, LeftJustifiedStream)
{
    std::ostringstream out;
    out.setf(std::ios::left, std::ios::adjustfield);
    IndelDetector::PrintRecord(out, IndelRecord());
    // Each value is padded to 15 and followed by one space, so the second starts at offset 16. The
    // stream's own adjustment has to survive the call.
    EXPECT_EQ(out.str().substr(0, 32), "-1              -1              ");
}

TEST(LocusTable, PlainFieldsWithoutWidths)
{
    IndelLocus a;
    a.posn = 200;
    a.indelLen = 2;
    a.msatPosn = -1;
    a.start = 199;
    a.end = 201;
    a.cardinality = 4;
    a.dbmsatPosn = 77;
    a.llr = 1.40812345;
    a.seqllr = 3;
    a.fracNR = 0.79998;
    // Apart from the two scores, b keeps its constructed values, so its row also pins the
    // defaults, such as -1 for dbmsatPosn.
    IndelLocus b;
    b.llr = b.seqllr = -1e20;
    std::ostringstream out;
    EXPECT_EQ(&IndelDetector::PrintLoci(out, {a, b}), &out);
    EXPECT_EQ(out.str(),
        "posn indelLen msatPosn start end cardinality dbmsatPosn llr seqllr fracNR\n"
        "200 2 -1 199 201 4 77 1.40812 3 0.79998\n"
        "0 0 0 0 0 0 -1 -1e+20 -1e+20 0\n");
}

void NoSeed() { }
int ZeroDraw()
{
    return 0;
}

TEST(DataTables, WrittenByTheLociAnalysis)
{
    IndelRandomSource::seed = &NoSeed;
    IndelRandomSource::draw = &ZeroDraw;
    TestContig t(IndelTest::PlainConsensus(400));
    t.AddPlainRead("r1", 1, 380);
    const std::string longName(34, 'q');
    t.AddPlainRead(longName, 1, 380);
    IndelDetector detector(true, t.options.minRepeatCopies);
    IndelRecord hit;
    // indelLen is left at its default, which is why the locus row below shows 200 with length 0.
    hit.indelPosn = 200;
    hit.llr = 3.0;
    detector.records.emplace(String("r1"), hit);
    detector.records.emplace(String(longName.c_str()), IndelRecord());

    Testing::CapturedOutput capturedOut(Testing::CapturedOutput::kStdout);
    Testing::CapturedOutput capturedErr(Testing::CapturedOutput::kStderr);
    detector.AnalyzeLoci(t.contig);
    // Finish comes before the first expectation, so that a failure message is not swallowed by the
    // capture.
    const std::string out = capturedOut.Finish();
    capturedErr.Finish();
    // The hooks are static and would otherwise stay replaced for later tests.
    IndelRandomSource::Restore();

    std::istringstream lines(out);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line + "\n", kHeader);
    // A long name is written in full and shifts its row.
    std::getline(lines, line);
    // The q name was added second but comes out before r1. With 34 characters it overflows the
    // 30-wide name column.
    EXPECT_EQ(line + "\n", longName + " " + kFreshRow);
    std::getline(lines, line);
    EXPECT_EQ(line.substr(0, 31), std::string(28, ' ') + "r1 ");
    std::getline(lines, line);
    EXPECT_EQ(line, "posn indelLen msatPosn start end cardinality dbmsatPosn llr seqllr fracNR");
    std::getline(lines, line);
    // One hit gives a locus that starts and ends at 200 with cardinality 1. The scores behind
    // these 22 characters are not compared.
    EXPECT_EQ(line.substr(0, 22), "200 0 -1 200 200 1 -1 ");
    EXPECT_FALSE(std::getline(lines, line));
}

TEST(DataTables, NoLocusTableWithoutHits)
{
    TestContig t(IndelTest::PlainConsensus(400));
    t.AddPlainRead("r1", 1, 380);
    IndelDetector detector(true, t.options.minRepeatCopies);
    detector.records.emplace(String("r1"), IndelRecord());
    Testing::CapturedOutput capturedOut(Testing::CapturedOutput::kStdout);
    detector.AnalyzeLoci(t.contig);
    const std::string out = capturedOut.Finish();
    // The whole output is compared, so even a lone locus heading would fail.
    EXPECT_EQ(out, std::string(kHeader) + std::string(28, ' ') + "r1 " + kFreshRow);
}

}  // namespace
}  // namespace Duskmar
