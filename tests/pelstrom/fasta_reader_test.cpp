// FastaReader: records, names and raw sequence texts as the lines give them.

#include "pelstrom/fasta_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/temp_dir.h"

namespace Duskmar {
namespace {

using Records = std::vector<std::pair<std::string, std::string>>;

Records ReadAll(FastaReader& reader)
{
    Records records;
    String name;
    String sequence;
    while (reader.Next(name, sequence))
        records.emplace_back(name.data, sequence.data);
    return records;
}

// A failed open is checked with EXPECT, since gtest's ASSERT macros cannot be used in a function
// that returns a value.
Records RecordsOf(const std::string& text)
{
    Duskmar::Testing::TempDir project;
    project.Write("in.fa", text);
    FastaReader reader;
    EXPECT_TRUE(reader.Open(project.Path("in.fa").c_str()));
    Records records = ReadAll(reader);
    reader.Close();
    return records;
}

TEST(FastaReader, ReadsTheRecordsOfAFileInOrder)
{
    FastaReader reader;
    ASSERT_TRUE(reader.Open(String(TEST_DATA_DIR "/pelstrom/three#unterminated.fasta")));
    // The text before the first header starts the first record; blank
    // lines are passed over; the last line has no line end.
    EXPECT_EQ((Records{{"seq1", "acACGT"}, {"seq2", "ggcc"}, {"seq3", "TTAA"}}), ReadAll(reader));
    String name;
    String sequence;
    // Asking again after the end is allowed and still yields no record.
    EXPECT_FALSE(reader.Next(name, sequence));
}

TEST(FastaReader, KeepsTheSequenceLinesRaw)
{
    // Only the line feeds go: the carriage return, digits, signs and blanks stay in the text, and
    // the empty line adds nothing.
    EXPECT_EQ((Records{{"s", "ac gt\r12*-  n"}}), RecordsOf(">s desc\nac gt\r\n\n12*-  n\n"));
}

TEST(FastaReader, NamesHeadersByTheirFirstWord)
{
    // Blanks may stand before the marker. A marker with no word gives an empty name, and x has an
    // empty sequence because the next header follows at once.
    EXPECT_EQ((Records{{"seq1", "A"}, {"", "C"}, {"x", ""}, {"", "G"}}),
        RecordsOf("  >seq1 description\nA\n>\nC\n> x  y\n>\t\nG\n"));
}

TEST(FastaReader, FileWithoutHeaderHasNoRecord)
{
    // Text with no header after it is dropped, but a header alone makes a record.
    EXPECT_EQ(Records{}, RecordsOf("ACGT\nACGT\n"));
    EXPECT_EQ(Records{}, RecordsOf(""));
    EXPECT_EQ((Records{{"a", ""}, {"b", ""}}), RecordsOf(">a\n>b"));
}

TEST(FastaReader, FileThatCannotBeOpenedHasNoRecord)
{
    FastaReader reader;
    EXPECT_FALSE(reader.Open(String("/nonexistent/in.fa")));
    String name;
    String sequence;
    EXPECT_FALSE(reader.Next(name, sequence));
}

}  // namespace
}  // namespace Duskmar
