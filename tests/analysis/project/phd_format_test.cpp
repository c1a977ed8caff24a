/*
 * Checks the text that the PhdFormat functions append for a PHD file: header, base rows, tag
 * blocks and the forms of the ending. Each test builds one string in file order and compares it
 * with literal text, so a changed blank or line feed fails. The last test covers the keyword test
 * and the constants that readers share.
 */
#include "analysis/project/phd_format.h"

#include <gtest/gtest.h>

namespace Duskmar {
namespace {

TEST(PhdFormat, HeaderRowsAndEndOfTheConverter)
{
    PhdFormat::Header h;
    h.sequenceName = "r1";
    h.chromatFile = "r1";
    h.phredVersion = "vornel";
    h.callMethod = "KB.bcp";
    h.time = "Tue Dec 15 05:43:25 2026";
    // The header gives the last index, not the count: 10303 samples end at 10302, and 0 samples
    // give -1 in the next test.
    h.traceSamples = 10303;
    h.chem = "term";
    h.dye = "big";
    std::string text;
    PhdFormat::AppendHeader(text, h);
    PhdFormat::AppendRow(text, 'A', 40, 123);
    // The base keeps its case and a negative quality is written as it is.
    PhdFormat::AppendRow(text, 'n', -56, 0);
    // With true the text ends in a line feed; with false, as in the next test, it stops right
    // after END_SEQUENCE.
    PhdFormat::AppendEnd(text, true);
    EXPECT_EQ(text,
        "BEGIN_SEQUENCE r1\n\nBEGIN_COMMENT\nCHROMAT_FILE: r1\nABI_THUMBPRINT: 0\n"
        "PHRED_VERSION: vornel\nCALL_METHOD: KB.bcp\nQUALITY_LEVELS: 99\n"
        "TIME: Tue Dec 15 05:43:25 2026\nTRACE_ARRAY_MIN_INDEX: 0\nTRACE_ARRAY_MAX_INDEX: 10302\n"
        "CHEM: term\nDYE: big\nEND_COMMENT\n\nBEGIN_DNA\nA 40 123\nn -56 "
        "0\nEND_DNA\nEND_SEQUENCE\n");
}

TEST(PhdFormat, SyntheticWriterFormsAndEmptyValues)
{
    PhdFormat::Header h;
    h.sequenceName = "seq1.REF";
    h.chromatFile = "seq1.REF.scf";
    h.phredVersion = "pelStrom";
    h.callMethod = "";
    h.traceSamples = 0;
    std::string text;
    PhdFormat::AppendHeader(text, h);
    // This form takes the quality as text.
    PhdFormat::AppendRow(text, 'G', "59", 24);
    PhdFormat::AppendEnd(text, false);
    // Empty values keep their line, with the blank after the colon.
    EXPECT_NE(text.find("\nCALL_METHOD: \nQUALITY_LEVELS: 99\nTIME: \n"), std::string::npos);
    EXPECT_NE(text.find("\nTRACE_ARRAY_MAX_INDEX: -1\nCHEM: \nDYE: \n"), std::string::npos);
    const std::string tail = "BEGIN_DNA\nG 59 24\nEND_DNA\nEND_SEQUENCE";
    // Without this check the subtraction below would wrap around for a text shorter than the tail.
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

TEST(PhdFormat, TagBlockWithAndWithoutComment)
{
    std::string text;
    // The date argument brings its own line feed and keyword, as kTagDateFormat produces them.
    PhdFormat::AppendTag(
        text, "polymorphism", "duskMar", 12, 12, "\nDATE: 07/03/09 05:07:09", "A/G het");
    // Blanks, a tab and a line feed alone count as no comment, so the comment block is left out.
    PhdFormat::AppendTag(
        text, "dataNeeded", "duskMar", 1, 30, "\nDATE: 07/03/09 05:07:09", " \t\n");
    PhdFormat::AppendEndAfterTags(text);
    EXPECT_EQ(text,
        "\nBEGIN_TAG\nTYPE: polymorphism\nSOURCE: duskMar\nUNPADDED_READ_POS: 12 12\n"
        "DATE: 07/03/09 05:07:09\nBEGIN_COMMENT\nA/G het\nEND_COMMENT\nEND_TAG\n"
        "\nBEGIN_TAG\nTYPE: dataNeeded\nSOURCE: duskMar\nUNPADDED_READ_POS: 1 30\n"
        "DATE: 07/03/09 05:07:09\nEND_TAG\n"
        "\nEND_SEQUENCE\n");
}

TEST(PhdFormat, KeywordsForReaders)
{
    EXPECT_TRUE(PhdFormat::LineStartsWith("BEGIN_DNA", PhdFormat::kBeginDna));
    // Only the beginning of the line counts, so trailing text is accepted, while a leading blank
    // or a shortened keyword is not.
    EXPECT_TRUE(PhdFormat::LineStartsWith("END_DNA trailing", PhdFormat::kEndDna));
    EXPECT_FALSE(PhdFormat::LineStartsWith(" BEGIN_DNA", PhdFormat::kBeginDna));
    EXPECT_FALSE(PhdFormat::LineStartsWith("END_DN", PhdFormat::kEndDna));
    EXPECT_STREQ(PhdFormat::kFileSuffix, ".phd.1");
    EXPECT_STREQ(PhdFormat::kTagDateFormat, "\nDATE: %M/%D/%y %h:%m:%s");
}

}  // namespace
}  // namespace Duskmar
