// RunContext::ReadSequenceData and Sequence::Read: a read's data from its
// ACE record, PHD file and POLY file.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <iterator>

#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "analysis/model/ace_file.h"
#include "analysis/model/contig.h"
#include "analysis/model/options.h"
#include "analysis/model/predicates.h"
#include "analysis/model/sequence.h"
#include "analysis/project/run_context.h"
#include "support/captured_output.h"
#include "support/temp_dir.h"

namespace Duskmar {
namespace {

using Testing::TempDir;

// The defaults describe a forward read of five padded positions and four bases. An empty `qa` or
// `ds` asks AceText for its default line, so a test cannot use them to write an empty line.
struct AceRead {
    std::string name = "r";
    char orientation = 'U';
    std::string padded = "AC*GT";
    std::string qa;  // default: the whole read
    // Each line must bring its own newline, because AceText puts the DS line directly behind this
    // text.
    std::string between;  // lines between the QA and the DS line
    std::string ds;  // default: names <name>.phd.1
};

// An ACE file with one contig holding one read.
std::string AceText(const AceRead& r)
{
    // The padded length, 5 for AC*GT, serves the contig, the BS line, the read and the default QA
    // line alike. The contig's consensus is the read's own text, so the read covers the whole
    // contig from position 1.
    std::string length = std::to_string(r.padded.size());
    std::string qa = r.qa.empty() ? "QA 1 " + length + " 1 " + length : r.qa;
    std::string ds = r.ds.empty() ? "DS CHROMAT_FILE: " + r.name + " PHD_FILE: " + r.name +
            ".phd.1 TIME: Thu Jan  1 00:00:00 2009"
                                  : r.ds;
    return "AS 1 1\n\nCO c " + length + " 1 1 U\n" + r.padded + "\n\nAF " + r.name + " " +
        r.orientation + " 1\nBS 1 " + length + " " + r.name + "\n\nRD " + r.name + " " + length +
        " 0 0\n" + r.padded + "\n\n" + qa + "\n" + r.between + ds + "\n\nWA{\nx\n}\n";
}

// A PHD file whose rows start on line 4.
std::string PhdText(const std::vector<std::string>& rows, const std::string& tags = "")
{
    std::string text = "BEGIN_SEQUENCE r\n\nBEGIN_DNA\n";
    for (const std::string& row : rows)
        text += row + "\n";
    return text + "END_DNA\n" + tags + "\nEND_SEQUENCE\n";
}

std::string PolyText(
    const std::vector<std::string>& rows, const std::string& header = "r 1 1 1 1 1")
{
    std::string text = header + "\n";
    for (const std::string& row : rows)
        text += row + "\n";
    return text;
}

const std::vector<std::string> kPhdRows = {"A 30 10", "C 40 20", "G 61 30", "T 95 40"};
// A POLY row for the first of kPhdRows: without one the read has no peak
// data.
const std::vector<std::string> kFirstPolyRow = {"A 10 100 0 N 0 0 0 1 1 1 1"};

class LoadTest : public ::testing::Test {
protected:
    LoadTest()
    {
        dir.MakeDir("edit_dir");
        phdDir = dir.MakeDir("phd_dir");
        polyDir = dir.MakeDir("poly_dir");
        context.options = &options;
        // Used twice: Prepare parses the contig from this path, and ReadSequenceData seeks in the
        // same file for the read's record.
        context.aceFilePath = dir.Path("edit_dir/p.ace");
        context.phdDir = String(phdDir);
        context.polyDir = String(polyDir);
    }

    // Builds the contig of an ACE file holding that read.
    Sequence& Prepare(const AceRead& read)
    {
        dir.Write("edit_dir/p.ace", AceText(read));
        AceFile ace(context.aceFilePath.c_str(), &options, &context, &all);
        Testing::CapturedOutput capturedErr(Testing::CapturedOutput::kStderr);
        auto index = ace.ReadContigIndex();
        contig = ace.ReadContig(index->front());
        capturedErr.Finish();
        EXPECT_EQ(contig->size(), 1u);
        return *contig->front();
    }

    // Loads the read, returns what went to standard error and leaves the
    // thrown int (0 for none) in `code`.
    std::string Load(Sequence& read)
    {
        code = 0;
        Testing::CapturedOutput capturedErr(Testing::CapturedOutput::kStderr);
        try {
            context.ReadSequenceData(*contig, read);
        } catch (int thrown) {
            code = thrown;
        }
        return capturedErr.Finish();
    }

    void WritePhd(const std::string& name, const std::string& text)
    {
        dir.Write("phd_dir/" + name, text);
    }
    void WritePoly(const std::string& name, const std::string& text)
    {
        dir.Write("poly_dir/" + name, text);
    }

    // The read "r" (AC*GT) with PHD rows kPhdRows and a POLY file.
    Sequence& Standard(const std::vector<std::string>& polyRows)
    {
        WritePhd("r.phd.1", PhdText(kPhdRows));
        WritePoly("r.poly", PolyText(polyRows));
        return Prepare(AceRead());
    }

    TempDir dir;
    // Ends in a separator: the tests append a file name to it directly. The same holds for
    // `polyDir`.
    std::string phdDir;
    std::string polyDir;
    // The context keeps a pointer to this, so a test can change an option at any time before Load.
    // It is declared before the context and thus outlives it.
    Options options;
    RunContext context;
    StringTrue all;
    std::unique_ptr<Contig> contig;
    int code = 0;
};

TEST_F(LoadTest, ForwardReadGetsBasesCallsAndPeaks)
{
    Sequence& read = Standard({
        "A 10 100 0 G 12 50 0 1.5 2.5 3.5 4.5",
        "C 20 200 0 N -1 -1 -1 5 6 7 8",
        "G 25 1 0 T 26 1 0 9 9 9 9",  // between two peaks: ignored
        "T 40 300 0 c 41 30 0 -9 10 11 99.9",
    });
    EXPECT_EQ(Load(read), "");
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(read.valid);
    EXPECT_EQ(read.phdFile.AsStdString(), "r.phd.1");
    EXPECT_EQ(read.unpaddedLength, 4);
    EXPECT_EQ(read.paddedLength, 5);
    EXPECT_EQ(std::string(&read.base1[1], 4), "ACGT");
    EXPECT_EQ(read.qualityStart, 1);
    EXPECT_EQ(read.qualityEnd, 4);

    EXPECT_EQ((std::vector<int>(read.peakPositions.begin() + 1, read.peakPositions.begin() + 5)),
        (std::vector<int>{10, 20, 30, 40}));
    EXPECT_EQ((std::vector<int>(read.quality.begin() + 1, read.quality.begin() + 5)),
        (std::vector<int>{30, 40, 59, 0}));
    EXPECT_EQ(std::string(&read.phdBases[1], 4), "ACGT");

    std::vector<long> a, c, g, t;
    for (int k = 1; k <= 4; ++k) {
        a.push_back(read.heightA[k]);
        c.push_back(read.heightC[k]);
        g.push_back(read.heightG[k]);
        t.push_back(read.heightT[k]);
    }
    // Base 3 has no row at its peak: no second base, no amplitudes. A
    // negative amplitude is read as 0, a fraction is cut off.
    EXPECT_EQ(a, (std::vector<long>{1, 5, 0, 0}));
    EXPECT_EQ(c, (std::vector<long>{2, 6, 0, 10}));
    EXPECT_EQ(g, (std::vector<long>{3, 7, 0, 11}));
    EXPECT_EQ(t, (std::vector<long>{4, 8, 0, 99}));
    EXPECT_EQ(std::string(&read.base2[1], 4), "GNNC");
    EXPECT_FLOAT_EQ(read.areaRatio[1], 0.5f);
    EXPECT_FLOAT_EQ(read.areaRatio[4], 0.1f);
}

TEST_F(LoadTest, AreaRatiosTakeTheLeadingDigitsOfAreasOfAnySize)
{
    struct Case {
        const char* why;
        std::vector<std::string> polyRows;
        std::vector<float> ratios;  // of bases 1, 2, ...
    };
    const Case cases[] = {
        // Real traces give areas past 2^31; clamping them would flatten the
        // ratio of the second peak to the called one.
        {"areas beyond the int range",
            {"A 10 8000000000 0 G 12 4000000000 0 1 1 1 1", "C 20 100 0 N 0 0 0 1 1 1 1"}, {0.5f}},
        // Only the leading digits count: a fraction or an exponent is not
        // part of the area.
        {"areas with a fraction or an exponent",
            {"A 10 100.9 0 G 12 50.9 0 1 1 1 1", "C 20 4e2 0 T 21 2e1 0 1 1 1 1"}, {0.5f, 0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Sequence& read = Standard(c.polyRows);
        EXPECT_EQ(Load(read), "");
        for (size_t i = 0; i < c.ratios.size(); ++i)
            EXPECT_FLOAT_EQ(read.areaRatio[i + 1], c.ratios[i]) << "base " << i + 1;
    }
}

TEST_F(LoadTest, NumbersAreReadAsTheCLibraryReadsThem)
{
    // Row words in the forms the C library accepts: integers as strtol
    // reads them from the start of the word, amplitudes as strtod does.
    struct Case {
        const char* phdRow;  // quality and peak in other spellings
        const char* peak;  // the same peak as the POLY row writes it
        const char* amplitude;  // channel A, scale 1
        int quality;
        long height;
    };
    // Case i becomes base i + 1 and must have its peak at 10 * (i + 1), which the loop below
    // checks; a new case therefore goes at the end with the next multiple of 10. Integers are read
    // in base ten, so 036 is 36 and not octal 30, whereas the amplitude 0x1A is read as
    // hexadecimal 26. Amplitudes past the int range become INT_MAX, and nan becomes 0.
    const std::vector<Case> cases = {
        {"A +35 +10", "10", "+7", 35, 7},
        {"A 036 020", "+20", "0012", 36, 12},
        {"A 30 30x", "30", "12.9", 30, 12},
        {"A 30 40", "0040", "1e3", 30, 1000},
        {"A 30 50", "50", "0000000000000000042", 30, 42},
        {"A 30 60", "60", "0x1A", 30, 26},
        {"A 30 70", "70", "inf", 30, INT_MAX},
        {"A 30 80", "80", "2147483647.5", 30, INT_MAX},
        {"A 30 90", "90", "-0", 30, 0},
        {"A 30 100", "100", ".5e1", 30, 5},
        {"A 30 110", "110", "12e", 30, 12},
        {"A 30 120", "120", "nan", 30, 0},
    };
    std::vector<std::string> phdRows;
    std::vector<std::string> polyRows;
    for (const Case& c : cases) {
        phdRows.push_back(c.phdRow);
        polyRows.push_back(std::string("A ") + c.peak + " 100 0 N 0 0 0 " + c.amplitude + " 1 1 1");
    }
    WritePhd("r.phd.1", PhdText(phdRows));
    WritePoly("r.poly", PolyText(polyRows));
    AceRead ace;
    // One A for each case and no pads, so base, PHD row and POLY row share the same number.
    ace.padded = std::string(cases.size(), 'A');
    Sequence& read = Prepare(ace);
    EXPECT_EQ(Load(read), "");
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].phdRow);
        const int k = static_cast<int>(i) + 1;
        EXPECT_EQ(read.GetPeakPosition(k), 10 * k);
        EXPECT_EQ(read.quality[k], cases[i].quality);
        EXPECT_EQ(read.heightA[k], cases[i].height);
        // The other channels hold a plain 1, which shows that an odd spelling does not shift the
        // words behind it.
        EXPECT_EQ(read.heightC[k], 1);
    }
}

TEST_F(LoadTest, IntegersBeyondTheirRangeAreHeldAtItsEnds)
{
    // Peaks and positions are held to the int range, areas to that of a
    // long long, as strtoll holds them: two such areas have the ratio 1.
    WritePhd("r.phd.1", PhdText({"A 30 10", "C 30 20", "G 30 30", "T 30 99999999999999999999"}));
    WritePoly("r.poly",
        PolyText({
            "A 10 100 0 N 0 0 0 1 1 1 1",
            "C 20 99999999999999999999 0 G 21 9223372036854775807 0 1 1 1 1",
            "G 30 -99999999999999999999 0 T 31 -9223372036854775808 0 1 1 1 1",
            "T 2147483648 100 0 N 0 0 0 5 5 5 5",
        }));
    AceRead ace;
    ace.padded = "ACGT";
    Sequence& read = Prepare(ace);
    EXPECT_EQ(Load(read), "");
    // The PHD file writes this peak as 99999999999999999999 and the POLY file as 2147483648. Both
    // are held to INT_MAX, so the two still match and the row's amplitudes reach base 4.
    EXPECT_EQ(read.GetPeakPosition(4), INT_MAX);
    EXPECT_EQ(read.heightT[4], 5);
    EXPECT_EQ(std::string(&read.base2[1], 4), "NGTN");
    EXPECT_FLOAT_EQ(read.areaRatio[2], 1.0f);
    // Both areas are held to the lowest long long, and a negative value over itself is again 1.
    EXPECT_FLOAT_EQ(read.areaRatio[3], 1.0f);
}

// The white space of the C locale, and the chars that are not: those
// beside it in the code table, and those that other locales count as space.
const struct {
    char c;
    bool parts;
} kRowSeparators[] = {
    {' ', true},
    {'\t', true},
    {'\v', true},
    {'\f', true},
    {'\r', true},
    {'\b', false},
    {'\x0e', false},
    {'\x1c', false},
    {'\x1f', false},
    {'!', false},
    {'\x7f', false},
    {'\x85', false},
    {'\xa0', false},
};

// The words of a row are parted by the white space of the C locale and by
// nothing else.
TEST_F(LoadTest, RowWordsArePartedByCLocaleWhiteSpaceOnly)
{
    const std::string path = phdDir + "r.phd.1";
    for (const auto& c : kRowSeparators) {
        std::vector<std::string> rows = kPhdRows;
        rows[0] = std::string("A") + c.c + "30" + c.c + "10";
        WritePhd("r.phd.1", PhdText(rows));
        WritePoly("r.poly", PolyText(kFirstPolyRow));
        Sequence& read = Prepare(AceRead());
        const std::string messages = Load(read);
        if (c.parts) {
            EXPECT_EQ(messages, "") << static_cast<int>(c.c);
            EXPECT_EQ(read.peakPositions[1], 10) << static_cast<int>(c.c);
        } else {
            EXPECT_EQ(messages,
                "ERROR: Missing data in PHD file " + path + "ERROR: invalid PHD file " + path +
                    ", line 4")
                << static_cast<int>(c.c);
        }
    }
}

// A POLY row is parted by the same white space, also where a number ends
// against the char: one that belongs to a word leaves the row short.
TEST_F(LoadTest, PolyRowWordsArePartedByCLocaleWhiteSpaceOnly)
{
    const std::string path = polyDir + "r.poly";
    const char* const words[] = {"100", "0", "G", "13", "40", "0", "2", "3", "4", "5"};
    for (const auto& c : kRowSeparators) {
        std::string row = "A 10";
        for (const char* word : words)
            row += c.c + std::string(word);
        Sequence& read = Standard({row});
        const std::string messages = Load(read);
        if (c.parts) {
            EXPECT_EQ(messages, "") << static_cast<int>(c.c);
            EXPECT_EQ(read.base2[1], 'G') << static_cast<int>(c.c);
            EXPECT_EQ(read.heightT[1], 5) << static_cast<int>(c.c);
        } else {
            EXPECT_EQ(messages,
                "ERROR: missing data in POLY file " + path + "ERROR: invalid poly file " + path +
                    ", line 2")
                << static_cast<int>(c.c);
        }
    }
}

// Runs of digits of any length give the value that strtoll gives, held to
// the int range: leading zeros count for nothing, and a value past 2^64
// does not wrap around.
TEST_F(LoadTest, LongDigitRunsReadAsStrtollReadsThem)
{
    const struct {
        std::string word;
        int peak;
    } cases[] = {
        {"000000000000000000000000000042", 42},
        {"+00000000000000000000000000007x", 7},
        {"-0000000000000000000000000000009", -9},
        {"000000000000000002147483647", INT_MAX},
        {"999999999999999999", INT_MAX},
        {"9223372036854775808", INT_MAX},
        {"18446744073709551617", INT_MAX},
        {"-18446744073709551617", INT_MIN},
        {"36893488147419103233", INT_MAX},
    };
    std::vector<std::string> rows = {"A 30 10"};
    for (const auto& c : cases)
        rows.push_back("C 30 " + c.word);
    WritePhd("r.phd.1", PhdText(rows));
    WritePoly("r.poly", PolyText(kFirstPolyRow));
    AceRead ace;
    ace.padded = "A" + std::string(std::size(cases), 'C');
    Sequence& read = Prepare(ace);
    EXPECT_EQ(Load(read), "");
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(read.GetPeakPosition(static_cast<int>(i) + 2), cases[i].peak) << cases[i].word;
}

TEST_F(LoadTest, ComplementedReadIsMatchedInTraceOrder)
{
    // In contig orientation the read is ACGT; its PHD and POLY files run
    // the other way.
    WritePhd("r.phd.1", PhdText({"A 30 10", "C 31 20", "G 32 30", "T 33 40"}));
    // The row at peak 10 belongs to the first PHD row, which is the last base in contig
    // orientation. Its bases are complemented too: the second base G becomes C, and the amplitudes
    // 1 2 3 4 for A C G T land in T, G, C and A.
    WritePoly("r.poly", PolyText({"A 10 100 0 G 13 40 0 1 2 3 4", "C 20 100 0 N 0 0 0 5 6 7 8"}));
    AceRead ace;
    ace.orientation = 'C';
    ace.padded = "ACGT";
    Sequence& read = Prepare(ace);
    EXPECT_EQ(Load(read), "");
    EXPECT_TRUE(read.complemented);
    EXPECT_EQ(read.base2[4], 'C');
    EXPECT_EQ(read.heightT[4], 1);
    EXPECT_EQ(read.heightG[4], 2);
    EXPECT_EQ(read.heightC[4], 3);
    EXPECT_EQ(read.heightA[4], 4);
    EXPECT_EQ(read.heightT[3], 5);
    EXPECT_EQ(read.heightA[3], 8);
    // No POLY row has the peaks 30 and 40, which belong to bases 2 and 1, so their amplitudes stay
    // 0.
    EXPECT_EQ(read.heightA[1] + read.heightA[2], 0);
    // Qualities are turned round with the bases: the first PHD row gives 30 to base 4, the last
    // gives 33 to base 1.
    EXPECT_EQ(read.quality[4], 30);
    EXPECT_EQ(read.quality[1], 33);
    EXPECT_EQ(read.GetPeakPosition(4), 10);
}

TEST_F(LoadTest, QualityClipIsLimitedToTheAlignedRange)
{
    struct Case {
        std::string qa;
        int start, end;
        bool valid;
    };
    const std::vector<Case> cases = {
        {"QA 1 5 1 5", 1, 4, true},
        {"QA 2 5 1 4", 2, 3, true},
        {"QA 1 5 3 5", 2, 4, true},  // the aligned start is a pad
        {"QA -1 -1 1 5", 1, 3, true},  // no clip
        {"QA 0 5 1 5", 0, 0, false},
        {"QA 1 9 1 9", 0, 0, false},
    };
    for (const Case& c : cases) {
        WritePhd("r.phd.1", PhdText(kPhdRows));
        WritePoly("r.poly", PolyText(kFirstPolyRow));
        AceRead ace;
        ace.qa = c.qa;
        Sequence& read = Prepare(ace);
        Load(read);
        EXPECT_EQ(read.qualityStart, c.start) << c.qa;
        EXPECT_EQ(read.qualityEnd, c.end) << c.qa;
        EXPECT_EQ(read.valid, c.valid) << c.qa;
        EXPECT_EQ(read.peakPositions[4], 40) << c.qa;  // loaded all the same
    }
}

TEST_F(LoadTest, ShortPhdFileLoadsQuietly)
{
    WritePhd("r.phd.1", PhdText({"A 30 10", "C 40 20"}));
    // The PHD file gives peaks for two of the four bases. The POLY row at peak 30 thus has no base
    // to go to, and bases 3 and 4 keep amplitudes of 0 without any message.
    WritePoly("r.poly",
        PolyText({"A 10 100 0 N 0 0 0 1 1 1 1", "C 20 100 0 N 0 0 0 2 2 2 2",
            "G 30 100 0 N 0 0 0 3 3 3 3"}));
    Sequence& read = Prepare(AceRead());
    EXPECT_EQ(Load(read), "");
    EXPECT_TRUE(read.valid);
    EXPECT_EQ(read.heightA[2], 2);
    EXPECT_EQ(read.heightA[3], 0);
    EXPECT_EQ(read.heightA[4], 0);
}

TEST_F(LoadTest, MalformedPhdFilesEndTheRun)
{
    struct Case {
        std::string text;
        std::string specific;  // before the generic message
        int line;
    };
    const std::string path = phdDir + "r.phd.1";
    const std::vector<Case> cases = {
        {"BEGIN_SEQUENCE r\n\nEND_SEQUENCE\n", "ERROR: invalid PHD file " + path, 3},
        {"BEGIN_SEQUENCE r\nBEGIN_DNA\n", "ERROR: invalid PHD file " + path, 2},
        {"BEGIN_SEQUENCE r\nBEGIN_DNA", "ERROR: invalid PHD file " + path, 1},
        {PhdText({"A 1 1", "C 1 2", "", "G 1 3", "T 1 4", "A 1 5"}),
            "ERROR: sequence in PHD file " + path + " is longer than in ACE file.", 9},
        {PhdText({"A 1 1", "C 1"}), "ERROR: Missing data in PHD file " + path, 5},
        {PhdText({"A"}), "ERROR: Missing data in PHD file " + path, 4},
    };
    for (const Case& c : cases) {
        WritePhd("r.phd.1", c.text);
        WritePoly("r.poly", PolyText({}));
        Sequence& read = Prepare(AceRead());
        EXPECT_EQ(Load(read),
            c.specific + "ERROR: invalid PHD file " + path + ", line " + std::to_string(c.line))
            << c.text;
        EXPECT_EQ(code, 1);
        // The shared reader was closed: the next file opens.
        EXPECT_FALSE(context.reader.stream.is_open());
    }
    WritePhd("r.phd.1", PhdText(kPhdRows));
    WritePoly("r.poly", PolyText(kFirstPolyRow));
    Sequence& read = Prepare(AceRead());
    EXPECT_EQ(Load(read), "");
    EXPECT_EQ(read.peakPositions[4], 40);
}

TEST_F(LoadTest, PhdRowsMayCarryMoreWordsAndBlankLines)
{
    WritePhd("r.phd.1", "junk\nBEGIN_DNA here\n\n  \nA 40 123 extra\nc 7 130\nEND_DNA\n");
    WritePoly("r.poly", PolyText({"A 123 100 0 N 0 0 0 1 1 1 1"}));
    Sequence& read = Prepare(AceRead());
    EXPECT_EQ(Load(read), "");
    EXPECT_EQ(read.phdBases[1], 'A');
    EXPECT_EQ(read.phdQualities[1], 40);
    EXPECT_EQ(read.peakPositions[1], 123);
    EXPECT_EQ(read.phdBases[2], 'c');
    EXPECT_EQ(read.peakPositions[3], 0);
}

TEST_F(LoadTest, MissingFilesMakeTheReadInvalid)
{
    Sequence& read = Prepare(AceRead());
    // The POLY file does not exist either, but the PHD file comes first and loading stops there,
    // so only one message appears.
    EXPECT_EQ(Load(read), "    Unable to open file " + phdDir + "r.phd.1 - skipping.\n");
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(read.valid);

    WritePhd("r.phd.1", PhdText(kPhdRows));
    Sequence& second = Prepare(AceRead());
    EXPECT_EQ(Load(second), "    Unable to open file " + polyDir + "r.poly - skipping.\n");
    EXPECT_FALSE(second.valid);
    // A missing POLY file makes the read invalid after the PHD data has been stored, and that data
    // is kept.
    EXPECT_EQ(second.peakPositions[4], 40);
}

TEST_F(LoadTest, PolyFileWithoutPeakRowsMakesTheReadInvalid)
{
    const std::string path = polyDir + "r.poly";
    const std::string skipped =
        "    No peak row for the read's bases in file " + path + " - skipping.\n";
    const char binary[] = "\x1f\x8b\x08\0\0\0\xff\xfe\n\x03\0ABIF\x80 \x02\n";
    struct Case {
        const char* what;
        std::string poly;
        bool directory;
    };
    const Case cases[] = {
        {"empty", "", false},
        {"header only", PolyText({}), false},
        {"blank lines", "\n \t\n\n", false},
        {"garbage text", "this is not\na poly file at all\n", false},
        {"binary", std::string(binary, sizeof binary - 1), false},
        // Rows of another trace: none at one of this read's peaks.
        {"other trace",
            PolyText({"A 11 100 0 N 0 0 0 1 1 1 1", "C 25 100 0 N 0 0 0 1 1 1 1",
                "G 99 100 0 N 0 0 0 1 1 1 1"}),
            false},
        {"directory", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WritePhd("r.phd.1", PhdText(kPhdRows));
        if (c.directory)
            dir.MakeDir("poly_dir/r.poly");
        else
            WritePoly("r.poly", c.poly);
        Sequence& read = Prepare(AceRead());
        EXPECT_EQ(Load(read), skipped);
        EXPECT_EQ(code, 0);
        EXPECT_FALSE(read.valid);
        EXPECT_EQ(read.peakPositions[4], 40);  // the PHD rows stay loaded
        EXPECT_FALSE(context.reader.stream.is_open());
        if (c.directory)
            rmdir(path.c_str());
    }

    // One matching row is enough: a file shorter than the read, or one
    // that skips bases, is read as far as it goes.
    for (const std::vector<std::string>& rows :
        {std::vector<std::string>{"A 10 100 0 G 13 40 0 1 2 3 4"},
            std::vector<std::string>{"junk", "T 40 300 0 N 0 0 0 1 2 3 4"}}) {
        SCOPED_TRACE(rows.back());
        Sequence& read = Standard(rows);
        EXPECT_EQ(Load(read), "");
        EXPECT_TRUE(read.valid);
    }
}

TEST_F(LoadTest, MalformedPolyRowsEndTheRunOnlyWhenMatched)
{
    const std::string path = polyDir + "r.poly";
    Sequence& read = Standard({"A 10 100 0 N 0 0 0 1 1 1"});
    EXPECT_EQ(Load(read),
        "ERROR: missing data in POLY file " + path + "ERROR: invalid poly file " + path +
            ", line 2");
    EXPECT_EQ(code, 1);
    EXPECT_FALSE(context.reader.stream.is_open());

    // Unmatched rows and rows past the last base are not read.
    Sequence& quiet = Standard({"A 15 short", "T 40 300 0 N x y z 1 2 3 4", "T 50 short"});
    EXPECT_EQ(Load(quiet), "");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(quiet.heightT[4], 4);
    EXPECT_EQ(quiet.base2[4], 'N');
}

TEST_F(LoadTest, PolyHeaderScalesTheAmplitudes)
{
    struct Case {
        std::string header;
        std::vector<long> heights;  // A, C, G, T of base 1
    };
    // The header's first number divides and the next four scale A, C, G and T. With 2 and 2 4 0 2,
    // an amplitude of 10 becomes 10, 20, 10 and 10, as the scale 0 counts as 1. A divisor of 0 or
    // a header without numbers leaves the amplitudes as they are, and a negative product is held
    // at 0.
    const std::vector<Case> cases = {
        {"r 2 2 4 0 2", {10, 20, 10, 10}},
        {"r 0 5 5 5 5", {10, 10, 10, 10}},
        {"r 1 0.5 1 3 -1", {5, 10, 30, 0}},
        {"r", {10, 10, 10, 10}},
    };
    for (const Case& c : cases) {
        WritePhd("r.phd.1", PhdText(kPhdRows));
        // Blank lines before the header are skipped.
        WritePoly("r.poly", "\n  \n" + PolyText({"A 10 100 0 N 0 0 0 10 10 10 10"}, c.header));
        Sequence& read = Prepare(AceRead());
        EXPECT_EQ(Load(read), "");
        EXPECT_EQ(
            (std::vector<long>{read.heightA[1], read.heightC[1], read.heightG[1], read.heightT[1]}),
            c.heights)
            << c.header;
    }
}

TEST_F(LoadTest, AceRecordErrors)
{
    struct Case {
        std::string qa;
        std::string between;
        std::string ds;
        std::string message;
    };
    const std::string ace = dir.Path("edit_dir/p.ace");
    const std::string badDs = "ERROR: invalid DS line for sequence r in ACE file " + ace;
    const std::vector<Case> cases = {
        {"QA 1 5 1", "", "", "Error reading quality limits\n"},
        {"QA", "", "", "Error reading quality limits\n"},
        {"", "RD other 1\n", "", badDs},
        {"", "", "XX no description", badDs},
        {"", "", "DS CHROMAT_FILE: r PHD_FILE:", badDs},
    };
    WritePhd("r.phd.1", PhdText(kPhdRows));
    WritePoly("r.poly", PolyText({}));
    for (const Case& c : cases) {
        AceRead read;
        read.qa = c.qa;
        read.between = c.between;
        read.ds = c.ds;
        Sequence& sequence = Prepare(read);
        EXPECT_EQ(Load(sequence), c.message) << c.qa << c.between << c.ds;
        EXPECT_EQ(code, 1);
    }

    // A read text that runs to the end of the file has no QA line.
    dir.Write("edit_dir/p.ace", "AS 1 1\n\nCO c 4\nACGT\n\nAF r U 1\nRD r 4\nACGT\n");
    AceFile file(context.aceFilePath.c_str(), &options, &context, &all);
    Testing::CapturedOutput capturedErr(Testing::CapturedOutput::kStderr);
    contig = file.ReadContig(file.ReadContigIndex()->front());
    capturedErr.Finish();
    EXPECT_EQ(Load(*contig->front()), "Error reading QA line\n");
    EXPECT_EQ(code, 1);
}

// What loading gives for every read of an ACE file's first contig: its
// messages, its thrown int and the parts of the read that its record sets.
struct RecordLoad {
    std::string messages;
    int code = 0;
    bool valid = false;
    std::vector<int> alignMap;
    std::string bases;
    int qualityStart = 0;
    int qualityEnd = 0;
    std::string phdFile;

    bool operator==(const RecordLoad& o) const
    {
        return messages == o.messages && code == o.code && valid == o.valid &&
            alignMap == o.alignMap && bases == o.bases && qualityStart == o.qualityStart &&
            qualityEnd == o.qualityEnd && phdFile == o.phdFile;
    }
};

std::ostream& operator<<(std::ostream& out, const RecordLoad& l)
{
    return out << "{" << l.messages << "|" << l.code << "|" << l.bases << "|" << l.qualityStart
               << "-" << l.qualityEnd << "|" << l.phdFile << "}";
}

class RecordTest : public LoadTest {
protected:
    // The loads of the contig's reads, each from the record that the contig
    // pass took, or with fromFile from the file itself; taken tells which
    // records the pass took.
    std::vector<RecordLoad> LoadAll(const std::string& ace, bool fromFile, std::string& taken)
    {
        dir.Write("edit_dir/p.ace", ace);
        AceFile file(context.aceFilePath.c_str(), &options, &context, &all);
        Testing::CapturedOutput capturedErr(Testing::CapturedOutput::kStderr);
        contig = file.ReadContig(file.ReadContigIndex()->front());
        capturedErr.Finish();
        taken.clear();
        for (const AceReadText& text : contig->aceTexts)
            taken += text.complete ? 'y' : 'n';
        if (fromFile)
            contig->aceTexts.clear();
        std::vector<RecordLoad> loads;
        for (Sequence* read : *contig) {
            RecordLoad load;
            load.messages = Load(*read);
            load.code = code;
            load.valid = read->valid;
            load.alignMap = read->alignMap;
            for (int k = 1; k <= read->unpaddedLength; ++k)
                load.bases += read->base1[k];
            load.qualityStart = read->GetQualityStart();
            load.qualityEnd = read->GetQualityEnd();
            load.phdFile = read->phdFile.AsStdString();
            loads.push_back(load);
        }
        return loads;
    }
};

// A record that the contig pass takes loads as the same record read from
// the file; a record it cannot take whole is left to the file.
TEST_F(RecordTest, TakenRecordsLoadAsTheFileReadsThem)
{
    using namespace std::string_literals;
    const std::string head = "AS 2 2\n\nCO c 4 2 1 U\nACGT\n\nAF r U 1\nAF s C 1\n\n";
    const std::string ds = "DS CHROMAT_FILE: x PHD_FILE: r.phd.1 TIME: x\n";
    const struct {
        std::string body;
        std::string taken;
    } cases[] = {
        {"RD r 4 0 0\nACGT\n\nQA 1 4 1 4\n" + ds + "\nRD s 4 0 0\nAC\nGT\nQA 2 3 1 4\n\n\n" + ds,
            "yy"},
        {"RD r 4 0 0\r\nA C\tG T\r\n\r\nQA 1 4 1 4\r\n \r\n" + ds, "y"},
        {"RD r 4 0 0\nACGT QA 1 3 1 4 extra\n" + ds + "RD s 2 0 0\nac\n QA  -1 9 1 2\n" + ds, "yy"},
        {"RD r 4 0 0\nAC\0GT\nQA 1 4 1 4\n"s + ds, "y"},
        // Without QA the first text runs on into the next record.
        {"RD r 4 0 0\nACGT\n\nRD s 4 0 0\nTTTT\nQA 1 4 1 4\n" + ds, "ny"},
        // A second record of the same read replaces the first.
        {"RD r 4 0 0\nAAAA\nQA 1 4 1 4\nRD r 4 0 0\nCCCC\nQA 1 4 1 4\n" + ds, "y"},
        // The DS line is the next line with a word, whatever it is.
        {"RD r 4 0 0\nACGT\nQA 1 4 1 4\n\nCO d 4 0 0 U\nACGT\n", "y"},
        {"RD r 4 0 0\nACGT\nQA 1 4 1 4\nWA{\n", "y"},
        {"RD r 4 0 0\nACGT\nQA 1 4\n" + ds, "y"},
        // Ends of the file inside a record.
        {"RD r 4 0 0\nACGT\nQA", "n"},
        {"RD r 4 0 0\nACGT\nQA\n" + ds, "y"},
        {"RD r 4 0 0\nACGT\nQA 1 4 1 4", "n"},
        {"RD r 4 0 0\nACGT\nQA 1 4 1 4\n\n", "n"},
        {"RD r 4 0 0\nACGT\n", "n"},
        {"RD r 4 0 0\nACGT\nQA 1 4 1 4\n" + ds.substr(0, ds.size() - 1), "y"},
    };
    for (const auto& c : cases) {
        std::string taken;
        std::string fromFile;
        const std::vector<RecordLoad> viaPass = LoadAll(head + c.body, false, taken);
        const std::vector<RecordLoad> viaFile = LoadAll(head + c.body, true, fromFile);
        EXPECT_EQ(taken, c.taken) << c.body;
        EXPECT_EQ(viaPass, viaFile) << c.body;
    }
}

TEST_F(LoadTest, DsLineMayFollowBlankLines)
{
    WritePhd("r.phd.1", PhdText(kPhdRows));
    WritePoly("r.poly", PolyText(kFirstPolyRow));
    AceRead ace;
    ace.between = "\n  \n\n";
    Sequence& read = Prepare(ace);
    EXPECT_EQ(Load(read), "");
    EXPECT_TRUE(read.valid);
    EXPECT_EQ(read.phdFile.AsStdString(), "r.phd.1");
}

TEST_F(LoadTest, PhdFileNameMustStayInsideThePhdDirectory)
{
    dir.Write("outside.phd.1", PhdText(kPhdRows));
    WritePoly("r.poly", PolyText({}));
    for (const std::string& name : {std::string("../outside.phd.1"), dir.Path("outside.phd.1"),
             std::string("."), std::string(".."), std::string("sub/r.phd.1")}) {
        AceRead ace;
        ace.ds = "DS CHROMAT_FILE: r PHD_FILE: " + name + " TIME: x";
        Sequence& read = Prepare(ace);
        EXPECT_EQ(
            Load(read), "    Invalid PHD file name `" + name + "' for sequence r - skipping.\n");
        EXPECT_EQ(code, 0);
        EXPECT_FALSE(read.valid);
        EXPECT_EQ(read.phdFile.AsStdString(), "");
    }

    AceRead unnamed;
    unnamed.ds = "DS CHROMAT_FILE: r TIME: x";
    Sequence& read = Prepare(unnamed);
    EXPECT_EQ(Load(read), "    No PHD file named for sequence r - skipping.\n");
    EXPECT_FALSE(read.valid);
    EXPECT_EQ(read.phdFile.AsStdString(), "");
}

TEST_F(LoadTest, ReadNameWithSlashHasNoPolyFile)
{
    dir.MakeDir("poly_dir/a");
    WritePhd("x.phd.1", PhdText(kPhdRows));
    // The file is there, so the read is refused for the slash in its name and not for want of a
    // file.
    WritePoly("a/b.poly", PolyText({}));
    AceRead ace;
    ace.name = "a/b";
    // The default DS line would name a/b.phd.1, which is refused as a PHD file name, and loading
    // would stop before it got to the POLY file.
    ace.ds = "DS PHD_FILE: x.phd.1";
    Sequence& read = Prepare(ace);
    EXPECT_EQ(Load(read), "    Invalid POLY file name for sequence a/b - skipping.\n");
    EXPECT_FALSE(read.valid);
    EXPECT_EQ(read.peakPositions[4], 40);
}

TEST_F(LoadTest, UnreadableAceFileRaisesARuntimeError)
{
    Sequence& read = Standard({});
    context.aceFilePath = dir.Path("gone.ace");
    Testing::CapturedOutput capturedErr(Testing::CapturedOutput::kStderr);
    try {
        context.ReadSequenceData(*contig, read);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "unable to seek in ACE file " + dir.Path("gone.ace"));
    }
    EXPECT_EQ(capturedErr.Finish(), "While loading sequence r:\n");
}

TEST_F(LoadTest, VerboseLoadingNamesEachFile)
{
    options.verbosity = 2;
    context.verbosity = 2;
    Sequence& read = Standard(kFirstPolyRow);
    EXPECT_EQ(Load(read),
        "    Reading sequence r from ACE file\n    Reading file " + phdDir +
            "r.phd.1\n    Reading file " + polyDir + "r.poly\n");
}

// A complemented read of 100 bases with a pad after base 50 and PHD tags.
class ManualTagTest : public LoadTest {
protected:
    Sequence& TaggedRead(const std::string& tags)
    {
        std::vector<std::string> rows;
        for (int i = 1; i <= 100; ++i)
            rows.push_back("A 30 " + std::to_string(10 * i));
        WritePhd("r.phd.1", PhdText(rows, tags));
        WritePoly("r.poly", PolyText(kFirstPolyRow));
        AceRead ace;
        ace.orientation = 'C';
        ace.padded = std::string(50, 'T') + "*" + std::string(50, 'T');
        return Prepare(ace);
    }

    // Gives six lines when `extra` is empty, the first of them blank and the position on the
    // fifth. `extra` goes in behind the position and must end with a newline. The one position
    // serves as both start and end.
    static std::string Tag(
        const std::string& type, const std::string& position, const std::string& extra = "")
    {
        return "\nBEGIN_TAG\nTYPE: " + type + "\nSOURCE: viewer\nUNPADDED_READ_POS: " + position +
            " " + position + "\n" + extra + "END_TAG\n";
    }
};

TEST_F(ManualTagTest, ManualTypesAreCollectedWithInhibitClearTags)
{
    options.inhibitClearTags = true;
    context.manualTagTypes = {"het"};
    Sequence& read =
        TaggedRead(Tag("het", "5", "DATE: 01/01/09\nBEGIN_COMMENT\nA/G\nsure\nEND_COMMENT\n") +
            Tag("other", "7"));
    EXPECT_EQ(Load(read), "");
    ASSERT_EQ(contig->manualGenotypes.size(), 1u);
    const ManualGenotype& tag = contig->manualGenotypes.begin()->second;
    // Own position 5 is base 96 in contig orientation, behind the pad.
    EXPECT_EQ(tag.position, read.GetAlignedPosition(96));
    EXPECT_EQ(tag.position, 96);
    EXPECT_EQ(tag.readPosition, 5);
    EXPECT_EQ(tag.readName.AsStdString(), "r");
    EXPECT_EQ(tag.type.AsStdString(), "het");
    EXPECT_EQ(tag.comment.AsStdString(), "A/Gsure");
}

TEST_F(ManualTagTest, OutOfRangePositionIsReportedWithItsLine)
{
    options.inhibitClearTags = true;
    context.manualTagTypes = {"het"};
    // Rows are lines 4 to 103, END_DNA is 104; the first tag starts at 105.
    Sequence& read = TaggedRead(Tag("het", "0") + Tag("het", "101") +
        "\nBEGIN_TAG\nTYPE: het\nSOURCE: s\nUNPADDED_READ_POS: 0 0\n"
        "UNPADDED_READ_POS: 100 100\nEND_TAG\n");
    const std::string path = phdDir + "r.phd.1";
    // The position is the fifth line of each tag, hence 109, 115 and 121. Own positions run from 1
    // to 100, so both 0 and 101 are outside.
    EXPECT_EQ(Load(read),
        "Warning: UNPADDED_READ_POS out of range in `" + path +
            "', line 109  - skipping this tag.\n"
            "Warning: UNPADDED_READ_POS out of range in `" +
            path +
            "', line 115  - skipping this tag.\n"
            "Warning: UNPADDED_READ_POS out of range in `" +
            path + "', line 121  - skipping this tag.\n");
    // The third tag is kept despite its warning, because its second position line is in range. Own
    // position 100 is base 1, at position 0 of the contig.
    ASSERT_EQ(contig->manualGenotypes.size(), 1u);
    EXPECT_EQ(contig->manualGenotypes.begin()->second.readPosition, 100);
    EXPECT_EQ(contig->manualGenotypes.begin()->second.position, 0);
}

TEST_F(ManualTagTest, NoTagIsCollectedWithoutInhibitClearTags)
{
    context.manualTagTypes = {"het"};
    // The second tag's position is out of range, yet no warning appears: without the option the
    // tags are not checked at all.
    Sequence& read = TaggedRead(Tag("het", "5") + Tag("het", "0"));
    EXPECT_EQ(Load(read), "");
    EXPECT_TRUE(contig->manualGenotypes.empty());
}

TEST_F(ManualTagTest, TagWithoutEndIsNotCollected)
{
    options.inhibitClearTags = true;
    context.manualTagTypes = {"het"};
    Sequence& read = TaggedRead("");
    WritePhd("r.phd.1",
        "BEGIN_DNA\nA 30 10\nEND_DNA\nBEGIN_TAG\nTYPE: het\nSOURCE: s\n"
        "UNPADDED_READ_POS: 5 5\n");
    EXPECT_EQ(Load(read), "");
    EXPECT_TRUE(contig->manualGenotypes.empty());
}

TEST_F(LoadTest, RealPhdFileIsRead)
{
    // The bases of the fixture's 180 rows, with two pads.
    std::ifstream in(std::string(TEST_DATA_DIR) + "/project/ML4924R.phd.1");
    std::string line, bases;
    bool rows = false;
    std::vector<int> peaks;
    while (std::getline(in, line)) {
        // END_DNA is tested before a row is taken and BEGIN_DNA after, so neither marker line is
        // collected as a row.
        if (line == "END_DNA")
            rows = false;
        if (rows) {
            bases += line[0];
            peaks.push_back(std::stoi(line.substr(line.rfind(' ') + 1)));
        }
        if (line == "BEGIN_DNA")
            rows = true;
    }
    ASSERT_EQ(bases.size(), 180u);
    WritePhd(
        "ML4924R.phd.1", Testing::ReadFile(std::string(TEST_DATA_DIR) + "/project/ML4924R.phd.1"));
    // The peaks 1 and 20 are those of the fixture's first two rows; the amplitudes checked below
    // arrive only if they match.
    WritePoly("ML4924R.poly",
        PolyText({"a 1 10 0 c 3 5 0 100 20 30 40", "c 20 10 0 N -1 -1 -1 10 200 30 40"},
            "ML4924R 1 1 1 1 1"));
    AceRead ace;
    ace.name = "ML4924R";
    ace.padded = bases.substr(0, 90) + "**" + bases.substr(90);
    Sequence& read = Prepare(ace);
    EXPECT_EQ(Load(read), "");
    EXPECT_TRUE(read.valid);
    EXPECT_EQ(read.unpaddedLength, 180);
    EXPECT_EQ((std::vector<int>(read.peakPositions.begin() + 1, read.peakPositions.begin() + 181)),
        peaks);
    // The entry behind the last base holds the largest int.
    EXPECT_EQ(read.peakPositions[181], 2147483647);
    EXPECT_EQ(read.phdBases[1], 'a');
    EXPECT_EQ(read.base1[1], 'A');
    EXPECT_EQ(read.heightA[1], 100);
    EXPECT_EQ(read.heightC[2], 200);
    EXPECT_EQ(read.base2[1], 'C');
    EXPECT_EQ(read.heightA[3], 0);
}

TEST_F(LoadTest, EditorSampleRecordsAreLoaded)
{
    context.aceFilePath = std::string(TEST_DATA_DIR) + "/ace/editor_sample.ace";
    AceFile ace(context.aceFilePath.c_str(), &options, &context, &all);
    Testing::CapturedOutput capturedErr(Testing::CapturedOutput::kStderr);
    contig = ace.ReadContig(ace.ReadContigIndex()->front());
    capturedErr.Finish();
    ASSERT_EQ(contig->size(), 8u);
    Sequence& read = *contig->front();
    EXPECT_EQ(Load(read), "    Unable to open file " + phdDir + "K26-217c.phd.1 - skipping.\n");
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(read.valid);
    EXPECT_EQ(read.paddedLength, 563);
    EXPECT_EQ(read.phdFile.AsStdString(), "K26-217c.phd.1");
    EXPECT_EQ(std::string(&read.base1[1], 5), "TCCCC");

    Sequence& last = *contig->back();
    Load(last);
    EXPECT_EQ(last.name, "K26-766c");
    EXPECT_EQ(last.paddedLength, 603);
    EXPECT_EQ(last.phdFile.AsStdString(), "K26-766c.phd.1");
}

TEST_F(LoadTest, ContigAndReadBeyondFourGibibytes)
{
    // A sparse file: the contig starts 5 GiB into it.
    const std::streamoff offset = std::streamoff(5) << 30;
    {
        std::ofstream out(context.aceFilePath, std::ios::binary);
        out << "AS 1 1\n";
        out.seekp(offset);
        out << "CO c 5\nAC*GT\n\nAF r U 1\nRD r 5\nAC*GT\nQA 1 5 1 5\nDS PHD_FILE: r.phd.1\n";
    }
    struct stat status;
    ASSERT_EQ(stat(context.aceFilePath.c_str(), &status), 0);
    ASSERT_GT(status.st_size, offset);
    if (static_cast<long long>(status.st_blocks) * 512 > (1LL << 24))
        GTEST_SKIP() << "the file system holds no sparse files";

    WritePhd("r.phd.1", PhdText(kPhdRows));
    WritePoly("r.poly", PolyText({"A 10 100 0 N 0 0 0 7 7 7 7"}));
    AceFile ace(context.aceFilePath.c_str(), &options, &context, &all);
    Testing::CapturedOutput capturedErr(Testing::CapturedOutput::kStderr);
    contig = ace.ReadContig(ContigIndexEntry{"c", offset, 3});
    capturedErr.Finish();
    ASSERT_EQ(contig->size(), 1u);
    Sequence& read = *contig->front();
    EXPECT_EQ(static_cast<std::streamoff>(read.acePosition), offset + 30);
    EXPECT_EQ(Load(read), "");
    EXPECT_TRUE(read.valid);
    EXPECT_EQ(std::string(&read.base1[1], 4), "ACGT");
    EXPECT_EQ(read.heightA[1], 7);
    remove(context.aceFilePath.c_str());
}

TEST_F(LoadTest, SequenceReadLoadsAndCounts)
{
    WritePhd("r.phd.1", PhdText({"A 40 10", "C 40 20", "G 40 30", "T 40 40"}));
    WritePoly("r.poly", PolyText(kFirstPolyRow));
    Sequence& read = Prepare(AceRead());
    // The analysis sizes the counts before it loads the reads.
    for (std::vector<int>& counts : contig->baseCounts)
        counts.assign(static_cast<size_t>(contig->paddedLength), 0);
    Testing::CapturedOutput capturedErr(Testing::CapturedOutput::kStderr);
    read.Read(contig.get(), 20, 2);
    EXPECT_EQ(capturedErr.Finish(), "");
    EXPECT_EQ(read.contig, contig.get());
    EXPECT_TRUE(read.valid);
    EXPECT_EQ(read.spanStart, 0);
    EXPECT_EQ(read.spanEnd, 5);
    EXPECT_EQ(contig->baseCounts[0][0], 2);  // A at position 0
    EXPECT_EQ(contig->baseCounts[3][4], 2);  // T at position 4
    EXPECT_EQ(read.peakPositions[2], 20);

    // A read whose PHD file is gone loads as not valid and counts nothing.
    remove((phdDir + "r.phd.1").c_str());
    Sequence& gone = Prepare(AceRead());
    for (std::vector<int>& counts : contig->baseCounts)
        counts.assign(static_cast<size_t>(contig->paddedLength), 0);
    Testing::CapturedOutput goneErr(Testing::CapturedOutput::kStderr);
    gone.Read(contig.get(), 20, 2);
    goneErr.Finish();
    EXPECT_FALSE(gone.valid);
    EXPECT_EQ(contig->baseCounts[0][0], 0);
}

}  // namespace
}  // namespace Duskmar
