/*
 * Exercises a buffered reader whose sequential reads, positioned reads and count of line ends work
 * on one stream and one block buffer. Many tests load the same bytes with several small block
 * sizes, so that lines, words and numbers are cut at different places, and expect the same result
 * for each size. A sequential read goes on where the one before it stopped, while a positioned
 * read takes an offset from the start of the file. A test that loads again must first close
 * reader.stream, because Open fails on a stream that is still open.
 */
#include "lib/file_reader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lib/file_writer.h"
#include "support/temp_dir.h"

namespace Duskmar {
namespace {

using Lines = std::vector<std::string>;

class FileReaderTest : public testing::Test {
protected:
    void Make(const std::string& contents) { Testing::WriteFile(path, contents); }

    // Opens path holding contents with a block size of size.
    void Load(const std::string& contents, int size)
    {
        Make(contents);
        reader.SetBufferSize(size);
        // A failed ASSERT leaves only this function, so the calling test goes on with the failure
        // recorded.
        ASSERT_TRUE(reader.Open(path.c_str()));
    }

    // Runs the reader to the end of the data, so afterwards reader.lines holds the count for the
    // whole file.
    std::vector<std::string> AllLines()
    {
        std::vector<std::string> lines;
        String line;
        while (reader.ReadLine(line))
            lines.push_back(line.AsStdString());
        return lines;
    }

    Testing::TempDir temp{"reader"};
    std::string dir = temp.path;
    std::string path = temp.Path("in");
    FileReader reader;
};

TEST_F(FileReaderTest, DefaultsBeforeOpen)
{
    FileReader fresh;
    EXPECT_EQ(1024, fresh.bufsize);
    // Equal pointers mean an empty window: there is no byte to hand out before a block is read.
    EXPECT_EQ(fresh.buf, fresh.pos);
    EXPECT_EQ(fresh.buf, fresh.end);
    EXPECT_EQ(0, fresh.block);
    EXPECT_EQ(0, fresh.lastRead);
    EXPECT_EQ(0, fresh.lines);
    EXPECT_FALSE(fresh.eof);
    String line("unchanged");
    EXPECT_FALSE(fresh.ReadLine(line)) << "a reader without a file has no data";
    EXPECT_EQ("unchanged", line.AsStdString());
}

TEST_F(FileReaderTest, ReadLineOverLineEndsAndBlocks)
{
    // lineEnds counts "\n" bytes, not lines, so "ab\ncd" has two lines and a count of 1. Text
    // after the last "\n" is a line of its own, but an empty rest is not, so "ab\n" gives one
    // line.
    const struct {
        std::string contents;
        Lines expected;
        int lineEnds;
    } cases[] = {
        {"ab\ncd", {"ab", "cd"}, 1},
        {"ab\n", {"ab"}, 1},
        {"", {}, 0},
        {"abc\ndefghij\nk", {"abc", "defghij", "k"}, 2},
        {"\n\n", {"", ""}, 2},
        {"a\r\nb\r\n", {"a\r", "b\r"}, 2},
        {"abc\n", {"abc"}, 1},
        {"abcd\nefgh", {"abcd", "efgh"}, 1},
        {std::string(10, 'x') + "\n" + std::string(9, 'y'),
            {std::string(10, 'x'), std::string(9, 'y')}, 1},
    };
    for (const auto& c : cases) {
        // The sizes move the cuts through the text. With 4, "abc\n" fills a block exactly, while
        // in "abcd\nefgh" the "\n" is the first byte of the second block.
        for (int size : {1, 2, 3, 4, 1024}) {
            Load(c.contents, size);
            EXPECT_EQ(c.expected, AllLines()) << "block " << size;
            EXPECT_EQ(c.lineEnds, reader.lines) << "block " << size;
            reader.stream.close();
        }
    }
}

// The lines viewed in place are the lines that ReadLine copies, with the
// same count of line ends after each, over every cut into blocks: a NUL
// ends a line's text in each block it lies in, a last line may lack its
// "\n", and a "\r" stays in the line.
TEST_F(FileReaderTest, LinesInPlaceAreTheCopiedLines)
{
    using namespace std::string_literals;
    // The s suffix keeps the full length of the literals that contain NULs; built from a plain
    // char pointer, such a string would stop at the first NUL.
    const std::string cases[] = {
        "ab\ncd",
        "ab\n",
        "",
        "\n\n",
        "a\r\nb\r\n",
        "abc\ndefghij\nk",
        "ab\0cd\nef\0\0g\nh"s,
        "\0\n\0"s,
        "abcdefgh\0ij\0klmn\nop"s,
        "  12 34\t56\n\n\n7 8 9"s,
    };
    for (const std::string& contents : cases) {
        // The text of a line with a NUL depends on the block size, so no expected lists are
        // written out. With 1024, the line "ab\0cd" gives "ab". With 4, the blocks are "ab\0c" and
        // "d\nef", so it gives "ab" and then "d", which makes "abd".
        for (int size : {1, 2, 3, 4, 5, 7, 1024}) {
            Load(contents, size);
            Lines copied;
            std::vector<int> copiedEnds;
            String line;
            while (reader.ReadLine(line)) {
                copied.push_back(line.AsStdString());
                copiedEnds.push_back(reader.lines);
            }
            reader.stream.close();

            // Loads the file afresh, so that both passes start at the first byte with the count at
            // zero.
            Load(contents, size);
            Lines viewed;
            std::vector<int> viewedEnds;
            FileReader::LineView view;
            String spill;
            while (reader.ReadLineInPlace(view, spill)) {
                // Copies the text out at once, since the next call is handed the same spill and
                // may refill the block.
                viewed.push_back(std::string(view.begin, view.end));
                viewedEnds.push_back(reader.lines);
                // The byte at view.end must be readable even for a last line without "\n", where
                // it is a NUL.
                EXPECT_TRUE(*view.end == '\0' || *view.end == '\n') << "block " << size;
            }
            reader.stream.close();
            EXPECT_EQ(copied, viewed) << "block " << size;
            EXPECT_EQ(copiedEnds, viewedEnds) << "block " << size;
        }
    }
}

// A line viewed in place after a positioned read or a copied line starts
// where that read stopped.
TEST_F(FileReaderTest, LinesInPlaceFollowOtherReads)
{
    using namespace std::string_literals;
    // The seeks below rely on these offsets: the first NUL is at 3, "x" at 4, "two" at 6, "three"
    // at 10 and "four" at 18.
    Load("one\0x\ntwo\nthree\0y\nfour"s, 1024);
    FileReader::LineView view;
    String spill;
    String copied;
    ASSERT_TRUE(reader.ReadLineInPlace(view, spill));
    EXPECT_EQ("one", std::string(view.begin, view.end));
    // The view ended its text at the NUL but used up the line through its "\n", so "two" comes
    // next and not "x".
    ASSERT_TRUE(reader.ReadLine(copied));
    EXPECT_EQ("two", copied.AsStdString());
    ASSERT_TRUE(reader.ReadLineInPlace(view, spill));
    EXPECT_EQ("three", std::string(view.begin, view.end));
    ASSERT_TRUE(reader.Seek(1));
    ASSERT_TRUE(reader.ReadLineInPlace(view, spill));
    EXPECT_EQ("ne", std::string(view.begin, view.end));
    // Lands just past the NUL, so the rest of the first line can be read as text.
    ASSERT_TRUE(reader.Seek(4));
    ASSERT_TRUE(reader.ReadLineInPlace(view, spill));
    EXPECT_EQ("x", std::string(view.begin, view.end));
    ASSERT_TRUE(reader.Seek(18));
    ASSERT_TRUE(reader.ReadLineInPlace(view, spill));
    EXPECT_EQ("four", std::string(view.begin, view.end));
    EXPECT_FALSE(reader.ReadLineInPlace(view, spill));
}

TEST_F(FileReaderTest, LineEndingAtABlockEndGivesNoExtraEmptyLine)
{
    // The three bytes fill the only block, so the end of the data shows only at the next fill,
    // which must not count as one more line.
    Load("ab\n", 3);
    EXPECT_EQ(Lines{"ab"}, AllLines());
}

TEST_F(FileReaderTest, StreamOperatorReadsLinesAndEmptiesAtTheEnd)
{
    Load("one\ntwo", 4);
    String line;
    reader >> line;
    EXPECT_EQ("one", line.AsStdString());
    // The first of these reads takes "two". The second meets the end and empties line instead of
    // leaving "two" in it.
    reader >> line >> line;
    EXPECT_EQ("", line.AsStdString());
}

TEST_F(FileReaderTest, ReadNonBlankLine)
{
    // A line of nothing but spaces and tabs counts as blank, but a line that is kept loses none of
    // its own spaces, as "  a " shows. Blank lines at the end give false, not an empty line.
    const struct {
        std::string contents;
        Lines expected;
    } cases[] = {
        {"  \n\nx y\n", {"x y"}},
        {"\n\nlast", {"last"}},
        {" \t\n  a \n\n b\n \n", {"  a ", " b"}},
        {"\n \n", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        for (int size : {2, 1024}) {
            Load(c.contents, size);
            Lines got;
            String line;
            while (reader.ReadNonBlankLine(line))
                got.push_back(line.AsStdString());
            EXPECT_EQ(c.expected, got) << "block " << size;
            reader.stream.close();
        }
    }
}

TEST_F(FileReaderTest, SkipLinesAndSkipPast)
{
    // The first block is "ab\n", so skipping one line stops exactly at a block edge.
    Load("ab\ncd\n", 3);
    reader.SkipLines(1);
    char c = 0;
    ASSERT_TRUE(reader.ReadChar(c));
    EXPECT_EQ('c', c);
    EXPECT_EQ(1, reader.lines);
    // Only one line end is left after the 'c', so a request for five stops at the end of the data
    // with the count at 2.
    reader.SkipLines(5);
    EXPECT_FALSE(reader.ReadChar(c));
    EXPECT_EQ(2, reader.lines);
    reader.stream.close();

    Load("a:b\n:c:d", 2);
    // A count of 0 moves nothing, so 'a' is still the next character.
    reader.SkipPast(':', 0);
    ASSERT_TRUE(reader.ReadChar(c));
    EXPECT_EQ('a', c);
    // From ":b\n:c:d" this passes the colon before 'b' and the one after the line end, which
    // leaves 'c' next.
    reader.SkipPast(':', 2);
    ASSERT_TRUE(reader.ReadChar(c));
    EXPECT_EQ('c', c);
    EXPECT_EQ(1, reader.lines) << "line ends on the way count";
    // Only one colon remains, so asking for three runs to the end of the data.
    reader.SkipPast(':', 3);
    EXPECT_FALSE(reader.ReadChar(c));
}

TEST_F(FileReaderTest, ReadUntilStopsAtTheCharOrALineEnd)
{
    // The four reads stop in different ways: at the ':', at a "\n", at a "\n" met before any ':',
    // and at the end of the data. The ':' or "\n" that stops a read is used up and not stored.
    Load("key:value\nkey\nvalue", 3);
    String out;
    ASSERT_TRUE(reader.ReadUntil(out, ':'));
    EXPECT_EQ("key", out.AsStdString());
    ASSERT_TRUE(reader.ReadUntil(out, ':'));
    EXPECT_EQ("value", out.AsStdString());
    ASSERT_TRUE(reader.ReadUntil(out, ':'));
    EXPECT_EQ("key", out.AsStdString());
    EXPECT_EQ(2, reader.lines);
    ASSERT_TRUE(reader.ReadUntil(out, ':'));
    EXPECT_EQ("value", out.AsStdString());
    EXPECT_FALSE(reader.ReadUntil(out, ':'));
    // A read that finds no data leaves the earlier text in out.
    EXPECT_EQ("value", out.AsStdString());
}

TEST_F(FileReaderTest, WordsAndSpaces)
{
    Load("  alpha beta\n\n gamma", 3);
    String word;
    ASSERT_TRUE(reader.ReadWord(word));
    EXPECT_EQ("alpha", word.AsStdString());
    char c = 0;
    ASSERT_TRUE(reader.ReadChar(c));
    EXPECT_EQ(' ', c) << "the white space after a word stays";
    ASSERT_TRUE(reader.ReadWord(word));
    EXPECT_EQ("beta", word.AsStdString());
    // Takes the character it returns, so the next word starts at "amma". The two line ends on the
    // way raise the count to 2.
    ASSERT_TRUE(reader.NextNonSpace(c));
    EXPECT_EQ('g', c);
    EXPECT_EQ(2, reader.lines);
    ASSERT_TRUE(reader.ReadWord(word));
    EXPECT_EQ("amma", word.AsStdString());
    EXPECT_FALSE(reader.ReadWord(word));
    EXPECT_FALSE(reader.NextNonSpace(c));
    // The failed call leaves c as it was.
    EXPECT_EQ('g', c);
    reader.stream.close();

    Load("one two\nthree  four", 2);
    // Unlike ReadWord, which leaves the white space after a word, SkipWords takes the "\n" after
    // "two", so the count is 1 before "three" is read.
    reader.SkipWords(2);
    EXPECT_EQ(1, reader.lines) << "the line end after the second word is consumed";
    ASSERT_TRUE(reader.ReadWord(word));
    EXPECT_EQ("three", word.AsStdString());
    // Stops in front of the 'f', which ReadChar can then still take.
    reader.SkipSpaces();
    unsigned char u = 0;
    ASSERT_TRUE(reader.ReadChar(u));
    EXPECT_EQ('f', u);
    reader.SkipWords(3);
    EXPECT_FALSE(reader.ReadChar(u));
}

TEST_F(FileReaderTest, ByteReads)
{
    Load("abcdefg", 3);
    // Read adds a closing NUL, so n bytes need room for n + 1; the largest request here is 7.
    char out[8];
    ASSERT_TRUE(reader.Read(out, 4));
    EXPECT_STREQ("abcd", out);
    // Asking for nothing succeeds with an empty text; only a request that finds no data at all is
    // false.
    ASSERT_TRUE(reader.Read(out, 0));
    EXPECT_STREQ("", out);
    ASSERT_TRUE(reader.Read(out, 7));
    EXPECT_STREQ("efg", out) << "fewer bytes when the data ends";
    EXPECT_FALSE(reader.Read(out, 1));
    reader.stream.close();

    Load("0123456789", 4);
    String s;
    ASSERT_TRUE(reader.Read(s, 6));
    EXPECT_EQ("012345", s.AsStdString());
    EXPECT_EQ(7, s.capacity) << "exactly n + 1 bytes";
    // A String with enough room keeps its buffer: it stays at 101 bytes, where the empty one above
    // was sized to 6 + 1 = 7.
    String roomy(100);
    ASSERT_TRUE(reader.Read(roomy, 3));
    EXPECT_EQ("678", roomy.AsStdString());
    EXPECT_EQ(101, roomy.capacity);
    char bytes[8] = {};
    // Six and three of the ten bytes are used, so one is left, and the result is the number of
    // bytes read, not the number asked for.
    EXPECT_EQ(1, reader.ReadBytes(bytes, 5));
    EXPECT_EQ('9', bytes[0]);
    EXPECT_EQ(0, reader.ReadBytes(static_cast<void*>(bytes), 5));
    EXPECT_EQ(0, reader.ReadBytes(bytes, 0));
}

TEST_F(FileReaderTest, CStrings)
{
    // The explicit length of 11 keeps the NULs, where the literal alone would end at the first
    // one.
    Load(std::string("ab\0c\nd\0tail", 11), 3);
    String s;
    ASSERT_TRUE(reader.ReadCString(s));
    EXPECT_EQ("ab", s.AsStdString());
    ASSERT_TRUE(reader.ReadCString(s));
    // A "\n" does not end the text here, but it still counts in reader.lines.
    EXPECT_EQ("c\nd", s.AsStdString());
    EXPECT_EQ(1, reader.lines);
    ASSERT_TRUE(reader.ReadCString(s)) << "the end of the data ends the last text";
    EXPECT_EQ("tail", s.AsStdString());
    EXPECT_FALSE(reader.ReadCString(s));

    ASSERT_TRUE(reader.ReadCStringAt(3, s));
    EXPECT_EQ("c\nd", s.AsStdString());
    // "tail" starts at 7. The sequential read above accepted it without a NUL, while the
    // positioned form needs one.
    EXPECT_FALSE(reader.ReadCStringAt(7, s)) << "positioned: no NUL before the end";
    EXPECT_FALSE(reader.ReadCStringAt(-1, s));
}

TEST_F(FileReaderTest, BigEndianValuesAcrossBlocks)
{
    // Holds 4 + 2 + 4 bytes: 00 00 01 02 is 256 + 2 = 258, FF FE is 65534 or -2 as a signed short,
    // and the last four have the top bit set. Nothing is left for a fifth value.
    const std::string bytes("\x00\x00\x01\x02\xFF\xFE\x80\x00\x00\x01", 10);
    for (int size : {1, 3, 5, 1024}) {
        Load(bytes, size);
        unsigned int u = 0;
        ASSERT_TRUE(reader.ReadBE(u));
        EXPECT_EQ(258u, u);
        short s = 0;
        ASSERT_TRUE(reader.ReadBE(s));
        EXPECT_EQ(-2, s);
        int i = 0;
        ASSERT_TRUE(reader.ReadBE(i));
        EXPECT_EQ(static_cast<int>(0x80000001u), i);
        unsigned short us = 7;
        EXPECT_FALSE(reader.ReadBE(us));
        // A failed read leaves its target alone, so the 7 set above is still there.
        EXPECT_EQ(7, us);
        reader.stream.close();
    }
}

TEST_F(FileReaderTest, BigEndianArraysOfBothSignsReadAcrossBlocks)
{
    std::string bytes;
    // Stores v - 16 as four big-endian bytes: FF FF FF F1 is -15 for v = 1, and FF FF FF F5 is -11
    // for v = 5.
    for (int v = 1; v <= 5; ++v)
        bytes += std::string("\xFF\xFF\xFF", 3) + static_cast<char>(0xF0 + v);
    for (int size : {3, 6, 7, 1024}) {
        Load(bytes, size);
        int values[5] = {};
        EXPECT_EQ(4, reader.ReadBE(values, 4)) << "block " << size;
        EXPECT_EQ(-15, values[0]);
        EXPECT_EQ(-12, values[3]);
        unsigned int rest[3] = {};
        // Four of the five values are used, so a request for three gives 1, and the same bits now
        // arrive as unsigned.
        EXPECT_EQ(1, reader.ReadBE(rest, 3));
        EXPECT_EQ(0xFFFFFFF5u, rest[0]);
        reader.stream.close();

        Load(bytes, size);
        unsigned short halves[11] = {};
        // The 20 bytes make ten halves, so a request for eleven gives ten. Odd indexes hold the
        // low halves, which is why halves[1] is 0xFFF1.
        EXPECT_EQ(10, reader.ReadBE(halves, 11));
        EXPECT_EQ(0xFFF1, halves[1]);
        reader.stream.close();

        Load(bytes, size);
        short signedHalves[2] = {};
        EXPECT_EQ(2, reader.ReadBE(signedHalves, 2));
        EXPECT_EQ(-15, signedHalves[1]);
        EXPECT_EQ(0, reader.ReadBE(signedHalves, 0));
        reader.stream.close();
    }
}

TEST_F(FileReaderTest, RoundTripOfEveryBinaryForm)
{
    const short shorts[] = {-1, 258, -32768};
    const unsigned short ushorts[] = {65535, 1};
    const int ints[] = {-2, 16909060, 0x7FFFFFFF};
    const unsigned int uints[] = {0xFFFFFFFFu, 0x80000000u};
    const int natives[] = {-7, 123456789};
    const double doubles[] = {0.1, -2.5e-300, 6.02e23};
    {
        FileWriter writer(3);
        ASSERT_TRUE(writer.Open(path.c_str()));
        writer.WriteBE(shorts, 3);
        writer.WriteBE(ushorts, 2);
        writer.WriteBE(ints, 3);
        writer.WriteBE(uints, 2);
        writer.WriteNative(natives, 2);
        writer.WriteNative(doubles, 3);
        writer.WriteNative(42);
        writer.WriteNative(1.5);
        writer.WriteCString("name");
        writer.WriteLine("text line");
        // Must come before the reader opens the same path, so that everything written is in the
        // file.
        writer.Close();
    }
    for (int size : {5, 7, 1024}) {
        reader.SetBufferSize(size);
        ASSERT_TRUE(reader.Open(path.c_str()));
        short s[3];
        unsigned short us[2];
        int i[3];
        unsigned int ui[2];
        int n[2];
        double d[3];
        int one = 0;
        double half = 0;
        // The file holds bare values with no types or counts, so the reads must repeat the order,
        // types and lengths of the writes.
        EXPECT_EQ(3, reader.ReadBE(s, 3));
        EXPECT_EQ(2, reader.ReadBE(us, 2));
        EXPECT_EQ(3, reader.ReadBE(i, 3));
        EXPECT_EQ(2, reader.ReadBE(ui, 2));
        EXPECT_EQ(2, reader.ReadNative(n, 2));
        EXPECT_EQ(3, reader.ReadNative(d, 3));
        EXPECT_TRUE(reader.ReadNative(one));
        EXPECT_TRUE(reader.ReadNative(half));
        // Comparing bytes asks for an exact copy, for the doubles too, with no rounding tolerance.
        EXPECT_EQ(0, std::memcmp(shorts, s, sizeof s));
        EXPECT_EQ(0, std::memcmp(ushorts, us, sizeof us));
        EXPECT_EQ(0, std::memcmp(ints, i, sizeof i));
        EXPECT_EQ(0, std::memcmp(uints, ui, sizeof ui));
        EXPECT_EQ(0, std::memcmp(natives, n, sizeof n));
        EXPECT_EQ(0, std::memcmp(doubles, d, sizeof d));
        EXPECT_EQ(42, one);
        EXPECT_EQ(1.5, half);
        String text;
        // Stops at the NUL that ends "name", so the line read below starts at "text line".
        ASSERT_TRUE(reader.ReadCString(text));
        EXPECT_EQ("name", text.AsStdString());
        ASSERT_TRUE(reader.ReadLine(text));
        EXPECT_EQ("text line", text.AsStdString());
        EXPECT_FALSE(reader.ReadNative(one));
        EXPECT_EQ(42, one);

        // Positioned reads of the same bytes.
        short s1 = 0;
        unsigned short us0 = 0;
        int i1 = 0;
        unsigned int ui0 = 0;
        int n1 = 0;
        double d2 = 0;
        // The offsets add up the sizes written: shorts start at 0, unsigned shorts at 6, ints at
        // 10, unsigned ints at 22, natives at 30 and doubles at 38. The third double is therefore
        // at 38 + 2 * 8 = 54.
        EXPECT_TRUE(reader.ReadBEAt(2, s1));
        EXPECT_TRUE(reader.ReadBEAt(6, us0));
        EXPECT_TRUE(reader.ReadBEAt(14, i1));
        EXPECT_TRUE(reader.ReadBEAt(22, ui0));
        EXPECT_TRUE(reader.ReadNativeAt(34, n1));
        EXPECT_TRUE(reader.ReadNativeAt(54, d2));
        EXPECT_EQ(258, s1);
        EXPECT_EQ(65535, us0);
        EXPECT_EQ(16909060, i1);
        EXPECT_EQ(0xFFFFFFFFu, ui0);
        EXPECT_EQ(123456789, n1);
        EXPECT_EQ(6.02e23, d2);
        reader.stream.close();
    }
}

TEST_F(FileReaderTest, SeekAndTell)
{
    Load(std::string(3000, 'z') + "tail", 1024);
    EXPECT_EQ(0, reader.Tell());
    // Seeking past the 3004 bytes succeeds; only the read that follows fails.
    ASSERT_TRUE(reader.Seek(5000));
    EXPECT_EQ(5000, reader.Tell());
    char c;
    EXPECT_FALSE(reader.ReadChar(c)) << "past the end";
    // Seeking back makes reads work again after the failed one. Byte 3000 is the 't', so the rest
    // of the line is "ail".
    ASSERT_TRUE(reader.Seek(3001));
    EXPECT_EQ(3001, reader.Tell());
    String rest;
    ASSERT_TRUE(reader.ReadLine(rest));
    EXPECT_EQ("ail", rest.AsStdString());
    EXPECT_FALSE(reader.Seek(-1));
    // Byte 1023 is the last of the first block, so reading two bytes crosses into the next one,
    // and Tell gives 1023 + 2.
    ASSERT_TRUE(reader.Seek(1023));
    char two[3];
    ASSERT_TRUE(reader.Read(two, 2));
    EXPECT_EQ(1025, reader.Tell());
}

TEST_F(FileReaderTest, PositionedReadsInTheLastPartialBlock)
{
    // Ten bytes in blocks of four leave a last block of two bytes, "89".
    Load("0123456789", 4);
    char out[8];
    ASSERT_TRUE(reader.ReadAt(8, out, 5));
    EXPECT_STREQ("89", out);
    ASSERT_TRUE(reader.ReadAt(12, out, 3)) << "the char form is true without bytes";
    EXPECT_STREQ("", out);
    String s("x");
    EXPECT_FALSE(reader.ReadAt(12, s, 3)) << "the String form is false without bytes";
    EXPECT_EQ("", s.AsStdString());
    // Starts inside the first block and ends in the second: "123" from one and "45" from the
    // other.
    ASSERT_TRUE(reader.ReadAt(1, s, 5));
    EXPECT_EQ("12345", s.AsStdString());
    char c = 0;
    ASSERT_TRUE(reader.ReadCharAt(9, c));
    EXPECT_EQ('9', c);
    unsigned char u = 0;
    EXPECT_FALSE(reader.ReadCharAt(10, u));
    unsigned int v = 0;
    EXPECT_FALSE(reader.ReadBEAt(8, v)) << "only two bytes are left there";
}

TEST_F(FileReaderTest, NegativeOffsetsGiveFalse)
{
    Load("abcdef", 4);
    char out[4] = "old";
    String s("old");
    unsigned short us;
    short ss;
    unsigned int ui;
    int i;
    double d;
    char c;
    unsigned char uc;
    EXPECT_FALSE(reader.ReadAt(-1, out, 2));
    EXPECT_FALSE(reader.ReadAt(-1, s, 2));
    EXPECT_FALSE(reader.ReadCStringAt(-1, s));
    EXPECT_FALSE(reader.ReadBEAt(-1, us));
    // An offset of minus the value's size ends exactly at byte 0, so a check of the end alone
    // would let it through.
    EXPECT_FALSE(reader.ReadBEAt(-2, ss));
    EXPECT_FALSE(reader.ReadBEAt(-4, ui));
    EXPECT_FALSE(reader.ReadBEAt(-4, i));
    EXPECT_FALSE(reader.ReadNativeAt(-4, i));
    EXPECT_FALSE(reader.ReadNativeAt(-8, d));
    EXPECT_FALSE(reader.ReadCharAt(-1, c));
    EXPECT_FALSE(reader.ReadCharAt(-1, uc));
    ASSERT_TRUE(reader.ReadChar(c));
    EXPECT_EQ('a', c) << "the position is unchanged";
}

TEST_F(FileReaderTest, PositionedReadsWorkAfterTheSequentialEnd)
{
    Load(std::string("abc\0defgh", 9), 4);
    String line;
    // Each positioned form is tried straight after the sequential reads have hit the end. The loop
    // runs again before each one, because the positioned read before it may have left that state.
    while (reader.ReadLine(line)) { }
    char out[4];
    ASSERT_TRUE(reader.ReadAt(0, out, 3));
    EXPECT_STREQ("abc", out);
    while (reader.ReadLine(line)) { }
    String s;
    ASSERT_TRUE(reader.ReadAt(5, s, 2));
    EXPECT_EQ("ef", s.AsStdString());
    while (reader.ReadLine(line)) { }
    ASSERT_TRUE(reader.ReadCStringAt(0, s));
    EXPECT_EQ("abc", s.AsStdString());
    while (reader.ReadLine(line)) { }
    char c = 0;
    ASSERT_TRUE(reader.ReadCharAt(8, c));
    EXPECT_EQ('h', c);
}

TEST_F(FileReaderTest, AfterAFailedOpenNoReadReportsData)
{
    Load("content\n", 4);
    std::string other = dir + "/other";
    std::ofstream(other) << "other\n";
    // A refused Open also gives up the data of the file that was open: none of the reads below
    // gets to "content", not even at offset 0.
    EXPECT_FALSE(reader.Open(other.c_str())) << "the stream is still open";
    String line;
    char c;
    char out[4];
    unsigned int v;
    EXPECT_FALSE(reader.ReadLine(line));
    EXPECT_FALSE(reader.ReadChar(c));
    EXPECT_FALSE(reader.ReadAt(0, out, 2));
    EXPECT_FALSE(reader.ReadAt(0, line, 2));
    EXPECT_FALSE(reader.ReadCharAt(0, c));
    EXPECT_FALSE(reader.ReadBEAt(0, v));
    EXPECT_FALSE(reader.Seek(0));

    reader.stream.close();
    std::string missing = dir + "/missing";
    EXPECT_FALSE(reader.Open(missing.c_str()));
    // A failure flag left on the stream would outlast this Open; with it cleared, the Open of
    // other below starts from a good state.
    EXPECT_FALSE(reader.stream.fail()) << "the state is cleared";
    EXPECT_FALSE(reader.ReadLine(line));
    EXPECT_FALSE(reader.ReadWord(line));
    EXPECT_FALSE(reader.ReadCString(line));
    EXPECT_FALSE(reader.ReadBE(v));
    EXPECT_FALSE(reader.ReadCharAt(0, c));
    EXPECT_FALSE(reader.ReadCStringAt(0, line));
    EXPECT_EQ(0, reader.ReadBytes(out, 3));

    ASSERT_TRUE(reader.Open(other.c_str())) << "a closed stream opens again";
    ASSERT_TRUE(reader.ReadLine(line));
    EXPECT_EQ("other", line.AsStdString());
    EXPECT_EQ(1, reader.lines);
}

TEST_F(FileReaderTest, LinesRestartWithEachOpen)
{
    Load("a\nb\nc\n", 1024);
    EXPECT_EQ(3u, AllLines().size());
    EXPECT_EQ(3, reader.lines);
    reader.stream.close();
    // Goes through the String overload. The counters are zero as soon as Open returns, before any
    // read.
    ASSERT_TRUE(reader.Open(String(path.c_str())));
    EXPECT_EQ(0, reader.lines);
    EXPECT_EQ(0, reader.block);
}

TEST_F(FileReaderTest, NoBufferMeansNoDataAndNoHang)
{
    // A size of 0 leaves no buffer, yet Open itself still succeeds inside Load.
    Load("abc\n", 0);
    EXPECT_EQ(nullptr, reader.buf);
    String line;
    char c;
    EXPECT_FALSE(reader.ReadLine(line));
    EXPECT_FALSE(reader.ReadChar(c));
    EXPECT_FALSE(reader.ReadCharAt(0, c));
    // With no buffer no line end can ever be found, so this must return instead of looping until
    // it has three.
    reader.SkipLines(3);
    EXPECT_EQ(0, reader.Tell());
}

TEST_F(FileReaderTest, ExistsLooksAtTheFileSystem)
{
    // The fixture has only chosen the name so far; Make creates the file further down.
    EXPECT_FALSE(reader.Exists(path.c_str()));
    EXPECT_FALSE(FileExists(String(path.c_str())));
    Make("x");
    EXPECT_TRUE(reader.Exists(String(path.c_str())));
    EXPECT_TRUE(FileExists(path.c_str()));
    // A directory counts as existing too, so true does not mean that the path can be read as a
    // file.
    EXPECT_TRUE(FileExists(dir.c_str()));
}

}  // namespace
}  // namespace Duskmar
