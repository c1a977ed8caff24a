/*
 * Writes through a buffered file writer to a file in a temporary directory and compares the bytes
 * that end up on disk. The usual path is Written: it opens the fixture's path, hands the writer to
 * a callable, closes it and reads the file back. Small buffers make values straddle the point
 * where the buffer empties, and several tables repeat their cases with a large one. Closing is
 * part of the contract under test, because bytes still in the buffer are lost without it. Other
 * tests look directly at the writer's public buffer pointers and stream.
 */
#include "lib/file_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace Duskmar {
namespace {

// Several tests count on path naming no file when they start: it is only a name inside the
// temporary directory until a writer opens it.
class FileWriterTest : public testing::Test {
protected:
    std::string Contents(const std::string& file) const { return Testing::ReadFile(file); }
    std::string Contents() const { return Contents(path); }

    // The bytes that write gives, through a writer with the given buffer.
    template <typename Action>
    std::string Written(int bufferSize, Action write)
    {
        FileWriter writer(bufferSize);
        // EXPECT is needed here, since a failed ASSERT returns without a value and would not
        // compile in a function that returns a string.
        EXPECT_TRUE(writer.Open(path.c_str()));
        write(writer);
        // Must come before the file is read, as the writer's destructor does not hand on what is
        // pending.
        writer.Close();
        return Contents();
    }

    // Has to stay the first member: dir and path are initialised from it, and members are
    // initialised in the order they are declared.
    Testing::TempDir temp{"writer"};
    std::string dir = temp.path;
    std::string path = temp.Path("out");
};

// Takes ints so that values such as 0xFF can stand in the braces without a narrowing error. Zero
// bytes are kept, because they are added one char at a time and not read as a C string.
std::string Bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        s += static_cast<char>(v);
    return s;
}

TEST_F(FileWriterTest, OnlyCloseWritesThePendingBytes)
{
    EXPECT_EQ("abcdefghij", Written(4, [](FileWriter& w) { w.Write("abcdefghij"); }));
    {
        FileWriter writer(4);
        ASSERT_TRUE(writer.Open(path.c_str()));
        // With a buffer of 4 the ten bytes leave as "abcd" and "efgh", while "ij" stays pending
        // and is gone once the scope ends.
        writer.Write("abcdefghij");
    }
    EXPECT_EQ("abcdefgh", Contents()) << "destruction drops what is still buffered";
}

TEST_F(FileWriterTest, DefaultsAndMembers)
{
    FileWriter writer;
    EXPECT_EQ(1024, writer.bufsize);
    // An empty buffer has pos at its start; end is one past the last byte, so it must move
    // whenever the size changes.
    EXPECT_EQ(writer.buf, writer.pos);
    EXPECT_EQ(writer.buf + 1024, writer.end);
    EXPECT_FALSE(writer.stream.is_open());
    writer.SetBufferSize(16);
    EXPECT_EQ(16, writer.bufsize);
    EXPECT_EQ(writer.buf + 16, writer.end);
}

TEST_F(FileWriterTest, ReopeningOrResizingDropsPendingBytes)
{
    FileWriter writer(64);
    ASSERT_TRUE(writer.Open(path.c_str()));
    // Four bytes in a buffer of 64 stay pending, so the next Open finds something to drop.
    writer.Write("lost");
    std::string second = dir + "/second";
    ASSERT_TRUE(writer.Open(second.c_str()));
    writer.Write("kept");
    // Drops "kept" but leaves the file open: "new" still arrives in the second file.
    writer.SetBufferSize(8);
    writer.Write("new");
    writer.Close();
    EXPECT_EQ("", Contents());
    EXPECT_EQ("new", Contents(second));
}

TEST_F(FileWriterTest, OpenTruncatesOpenAppendKeeps)
{
    Written(8, [](FileWriter& w) { w.Write("first line\n"); });
    // Opening the same path again cuts off "first line\n" before 'x' is written.
    EXPECT_EQ("x", Written(8, [](FileWriter& w) { w.Write('x'); }));
    FileWriter writer(8);
    ASSERT_TRUE(writer.OpenAppend(String(path.c_str())));
    writer.Write("yz");
    writer.Close();
    EXPECT_EQ("xyz", Contents());
    EXPECT_FALSE(writer.stream.fail());
}

TEST_F(FileWriterTest, OpenInAMissingDirectoryFailsAndLeavesNoFile)
{
    FileWriter writer;
    std::string missing = dir + "/missing/out";
    EXPECT_FALSE(writer.Open(missing.c_str()));
    EXPECT_TRUE(writer.stream.fail());
    // Writing and closing after a failed open must do no harm, and must not create the file later
    // on.
    writer.Write("text");
    writer.Close();
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_FALSE(writer.OpenAppend(missing.c_str()));
}

TEST_F(FileWriterTest, ExistsLooksAtTheFileSystem)
{
    FileWriter writer;
    // A directory counts as existing too, and the writer needs no open file to be asked.
    EXPECT_TRUE(writer.Exists(dir.c_str()));
    EXPECT_FALSE(writer.Exists(path.c_str()));
    Written(8, [](FileWriter& w) { w.Write("a"); });
    EXPECT_TRUE(writer.Exists(String(path.c_str())));
}

TEST_F(FileWriterTest, TextsOfValues)
{
    String s("str");
    // The buffer of 5 is shorter than several of the texts, so they are spread over more than one
    // bufferful. WriteWith puts the given char after the value and WriteWord puts a blank there.
    std::string out = Written(5, [&](FileWriter& w) {
        w.Write(s);
        w.Write(" ");
        w.Write('c');
        w.Write(-12);
        w.Write(1234.5);
        w.WriteLine();
        w.WriteLine(-12);
        w.WriteLine(s);
        w.WriteLine("cs");
        w.WriteLine('x');
        w.WriteLine(0.001);
        w.WriteWith(7, ',');
        w.WriteWith(s, ';');
        w.WriteWith("t", ':');
        w.WriteWith('u', '|');
        w.WriteWith(2.5, '/');
        w.WriteWord(1);
        w.WriteWord(s);
        w.WriteWord("w");
        w.WriteWord('v');
        // Comes out as "1.e-07 ": the mantissa carries a point even though no digits follow it.
        w.WriteWord(1e-7);
        w << s << "<<" << 'k' << 42 << 0.5;
    });
    EXPECT_EQ(
        "str c-121234.5\n-12\nstr\ncs\nx\n0.001\n7,str;t:u|2.5/1 str w v 1.e-07 str<<k420.5", out);
}

TEST_F(FileWriterTest, StreamOperatorReturnsTheWriter)
{
    FileWriter writer;
    ASSERT_TRUE(writer.Open(path.c_str()));
    // Compares addresses, because a returned copy would send the rest of a chain of << to another
    // writer.
    EXPECT_EQ(&writer, &(writer << 1));
    writer.Close();
}

TEST_F(FileWriterTest, BigEndianIntegers)
{
    const struct {
        const char* what;
        // A std::string and not a C string, as many of the expected byte runs start with or
        // contain zeros.
        std::string bytes;
        std::function<void(FileWriter&)> write;
    } cases[] = {
        {"int 1", Bytes({0, 0, 0, 1}), [](FileWriter& w) { w.WriteBE(1); }},
        {"int 258", Bytes({0, 0, 1, 2}), [](FileWriter& w) { w.WriteBE(258); }},
        {"int -2", Bytes({0xFF, 0xFF, 0xFF, 0xFE}), [](FileWriter& w) { w.WriteBE(-2); }},
        {"short 258", Bytes({1, 2}), [](FileWriter& w) { w.WriteBE(static_cast<short>(258)); }},
        {"short -2", Bytes({0xFF, 0xFE}), [](FileWriter& w) { w.WriteBE(static_cast<short>(-2)); }},
        {"ushort", Bytes({0xAB, 0xCD}),
            [](FileWriter& w) { w.WriteBE(static_cast<unsigned short>(0xABCD)); }},
        {"uint", Bytes({0xDE, 0xAD, 0xBE, 0xEF}), [](FileWriter& w) { w.WriteBE(0xDEADBEEFu); }},
        {"short array", Bytes({0, 1, 0xFF, 0xFF}),
            [](FileWriter& w) {
                const short v[] = {1, -1};
                w.WriteBE(v, 2);
            }},
        {"ushort array", Bytes({0x12, 0x34}),
            [](FileWriter& w) {
                const unsigned short v[] = {0x1234, 0x5678};
                // The count of 1 leaves 0x5678 out, so just two bytes are expected.
                w.WriteBE(v, 1);
            }},
        {"int array", Bytes({0, 0, 0, 5, 0x80, 0, 0, 0}),
            [](FileWriter& w) {
                const int v[] = {5, static_cast<int>(0x80000000u)};
                w.WriteBE(v, 2);
            }},
        {"uint array, n 0", "",
            [](FileWriter& w) {
                const unsigned int v[] = {1};
                // A count of zero or below writes nothing and is no error.
                w.WriteBE(v, 0);
                w.WriteBE(v, -3);
            }},
    };
    for (const auto& c : cases) {
        // A four-byte value cannot fit whole in a buffer of 1 or 3, while 1024 holds each case
        // entirely; the bytes must be the same.
        for (int size : {1, 3, 1024})
            EXPECT_EQ(c.bytes, Written(size, c.write)) << c.what << ", buffer " << size;
    }
}

TEST_F(FileWriterTest, ValueSplitOverTheBufferBoundaryArrivesWhole)
{
    std::string out = Written(5, [](FileWriter& w) {
        // Leaves one free byte of the five, too little for the integer that follows.
        w.Write("abcd");
        w.WriteBE(0x01020304);
        w.WriteBE(static_cast<short>(0x0506));
    });
    EXPECT_EQ("abcd" + Bytes({1, 2, 3, 4, 5, 6}), out);
}

TEST_F(FileWriterTest, HostOrderIntegersAndDoubles)
{
    const int ints[] = {1, -2, 0x7FFFFFFF};
    const double doubles[] = {0.1, -3.5e300};
    std::string out = Written(3, [&](FileWriter& w) {
        w.WriteNative(ints[0]);
        // The count is in elements, not bytes: 3 ints give 12 bytes.
        w.WriteNative(ints, 3);
        w.WriteNative(doubles[0]);
        w.WriteNative(doubles, 2);
    });
    std::string expected;
    // The expected bytes are taken from the values' own memory, so the test holds for either byte
    // order. The 4 and 8 rely on the usual sizes of int and double.
    expected.append(reinterpret_cast<const char*>(ints), 4);
    expected.append(reinterpret_cast<const char*>(ints), sizeof ints);
    expected.append(reinterpret_cast<const char*>(doubles), 8);
    expected.append(reinterpret_cast<const char*>(doubles), sizeof doubles);
    EXPECT_EQ(expected, out);
}

TEST_F(FileWriterTest, RawBytesAndCStrings)
{
    const unsigned char raw[] = {0, 200, 7};
    std::string out = Written(2, [&](FileWriter& w) {
        w.WriteByte('a');
        w.WriteByte(static_cast<unsigned char>(255));
        // The length is given, so the NUL in the middle is written like other bytes; WriteCString
        // stops at the NUL but writes it too, which makes "" a single zero byte.
        w.WriteBytes("x\0y", 3);
        w.WriteBytes(raw, 3);
        w.WriteCString("ab");
        w.WriteCString(String("cd"));
        w.WriteCString("");
    });
    // The literal is split after \x07 because the hex escape would otherwise swallow the "ab". The
    // length of 15 is needed to keep the zeros: 8 raw bytes, then 3, 3 and 1 for the C strings.
    EXPECT_EQ(std::string("a\xFFx\0y\0\xC8\x07"
                          "ab\0cd\0\0",
                  15),
        out);
}

TEST_F(FileWriterTest, FieldsAndJustifiedValues)
{
    // WriteField gives exactly the width, cutting "abcdef" to "abcd", whereas WriteJustified
    // treats the width as a minimum and leaves "abcdef" whole in 3. True puts the blanks in front.
    // The sum 0.1 + 0.2 is not exactly 0.3 but prints as "0.3".
    const struct {
        std::string expected;
        std::function<void(FileWriter&)> write;
    } cases[] = {
        {"abcd", [](FileWriter& w) { w.WriteField("abcdef", 4); }},
        {"ab  ", [](FileWriter& w) { w.WriteField(String("ab"), 4); }},
        {"", [](FileWriter& w) { w.WriteField("ab", 0); }},
        {"   ab", [](FileWriter& w) { w.WriteJustified("ab", 5, true); }},
        {"ab   ", [](FileWriter& w) { w.WriteJustified(String("ab"), 5, false); }},
        {"abcdef", [](FileWriter& w) { w.WriteJustified("abcdef", 3, true); }},
        {"x", [](FileWriter& w) { w.WriteJustified('x', 0, true); }},
        {"  x", [](FileWriter& w) { w.WriteJustified('x', 3, true); }},
        {"x  ", [](FileWriter& w) { w.WriteJustified('x', 3, false); }},
        {"  -12", [](FileWriter& w) { w.WriteJustified(-12, 5, true); }},
        {"-12  ", [](FileWriter& w) { w.WriteJustified(-12, 5, false); }},
        {"   2.5", [](FileWriter& w) { w.WriteJustified(2.5, 6, true); }},
        {"0.3", [](FileWriter& w) { w.WriteJustified(0.1 + 0.2, 1, false); }},
        {"----", [](FileWriter& w) { w.Fill('-', 4); }},
        {"", [](FileWriter& w) { w.Fill('-', 0); }},
    };
    for (const auto& c : cases) {
        for (int size : {2, 1024})
            EXPECT_EQ(c.expected, Written(size, c.write)) << "buffer " << size;
    }
}

TEST_F(FileWriterTest, LongTextsCrossManyBoundariesInOrder)
{
    std::string text;
    // The letters repeat every 26 and the buffer holds 7, so a lost or doubled bufferful shifts
    // the letters and shows.
    for (int i = 0; i < 500; ++i)
        text += static_cast<char>('a' + i % 26);
    std::string out = Written(7, [&](FileWriter& w) {
        w.Write(text.c_str());
        w.WriteJustified("end", 30, true);
        w.Fill('.', 100);
        w.WriteField(text.c_str(), 40);
    });
    EXPECT_EQ(
        text + std::string(27, ' ') + "end" + std::string(100, '.') + text.substr(0, 40), out);
}

TEST_F(FileWriterTest, UnbufferedWhenTheBufferSizeIsZero)
{
    EXPECT_EQ("abc\n" + Bytes({0, 0, 1, 2}), Written(0, [](FileWriter& w) {
        // Size 0 means no array at all, so FinishLine below has nothing pending to trim and adds
        // nothing.
        EXPECT_EQ(nullptr, w.buf);
        w.WriteLine("abc");
        w.WriteBE(258);
        w.FinishLine();
    }));
    FileWriter writer(0);
    ASSERT_TRUE(writer.Open(path.c_str()));
    writer.Write("direct");
    // The text has already gone to the stream, which may still hold it in its own buffer; flushing
    // that makes it readable before Close.
    writer.stream.flush();
    EXPECT_EQ("direct", Contents()) << "nothing waits in a buffer of its own";
    writer.Close();
}

// The white space at the end of the pending text is cut back to its first line end. In "ab \t\n
// \n" the blank and tab before that line end stay, and the " \n" after it goes.
TEST_F(FileWriterTest, FinishLineTrimsPendingWhiteSpaceToOneLineEnd)
{
    const struct {
        const char* pending;
        const char* expected;
    } cases[] = {
        {"ab  \n\n\n", "ab  \n"},
        {"ab\n \n", "ab\n"},
        {"ab\n", "ab\n"},
        {"ab \t\n \n", "ab \t\n"},
        {" \n \n", " \n"},
        {"\n\n", "\n"},
    };
    for (const auto& c : cases) {
        // The buffer of 64 keeps the whole text pending, so the trimming can reach all of it.
        EXPECT_EQ(c.expected,
            Written(64,
                [&](FileWriter& w) {
                    w.Write(c.pending);
                    w.FinishLine();
                }))
            << "pending '" << c.pending << "'";
    }
    // With nothing pending no line end is made up.
    EXPECT_EQ("", Written(64, [](FileWriter& w) { w.FinishLine(); }));
}

TEST_F(FileWriterTest, FinishLineNeverTrimsBytesAlreadyHandedOn)
{
    // With a buffer of 4, "ab\n\n" has left the buffer; "\n\n" is pending.
    EXPECT_EQ("ab\n\n\n", Written(4, [](FileWriter& w) {
        // One of the two pending line ends is trimmed, which leaves three in the file.
        w.Write("ab\n\n\n\n");
        w.FinishLine();
    }));
    EXPECT_EQ("abcd", Written(4, [](FileWriter& w) {
        // Four bytes fill the buffer exactly; FinishLine must not add a line end to text that has
        // none.
        w.Write("abcd");
        w.FinishLine();
    }));
}

TEST_F(FileWriterTest, FinishLineThenMoreText)
{
    EXPECT_EQ("x\nCT{\n", Written(64, [](FileWriter& w) {
        // Trimmed to "x\n"; the next text must continue right there, not after the dropped bytes.
        w.Write("x\n\n  \n");
        w.FinishLine();
        w.WriteLine("CT{");
    }));
}

}  // namespace
}  // namespace Duskmar
