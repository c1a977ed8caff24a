/*
 * Writes traces built in memory to a scratch directory, reads them back through TraceFile and
 * compares the result with the data they were built from. SCF and ABIF files made from the same
 * Small() data must come out alike, which ExpectSmall checks. The tests of inconsistent traces
 * start from that data too, damage one aspect per case, and require Read to fail and leave the
 * trace empty. The tests of compressed traces also list the directory afterwards, since a
 * decompressed copy left behind would show up there.
 */
#include "vornel/trace_file.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <functional>
#include <regex>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include "support/scoped_env.h"
#include "vornel/trace_builder.h"

namespace Vornel {
namespace {

using namespace VornelTest;
using Duskmar::String;

const std::string kData = std::string(TEST_DATA_DIR) + "/vornel/";

// Runs the test body inside a scratch directory (the working directory
// receives the temporary file of a compressed trace).
class TraceFileTest : public ::testing::Test {
protected:
    // Leaves the file in the scratch directory and reads it by its bare name. Read gets a local
    // String because it may rewrite the name it is given, as it does for one ending in .gz.
    bool ReadFrom(const Bytes& bytes, TraceFile& trace, const std::string& name = "t.trace")
    {
        WriteBytes(dir / name, bytes);
        trace.SetDirectory(String(dir.path.c_str()));
        String n(name.c_str());
        return trace.Read(n);
    }

    bool Gzip(const std::string& name)
    {
        // gzip replaces the file with one that has .gz added to its name, and -n keeps the name
        // and time out of its header. The path stands between single quotes, so it must not hold
        // one itself; NamesReachGunzipAsOneArgument therefore compresses under a plain name and
        // renames afterwards.
        std::string command = "gzip -n -f '" + (dir / name) + "'";
        return std::system(command.c_str()) == 0;
    }

    // Must be declared before inDir, which is built from its path. Members are destroyed in
    // reverse order, so inDir is gone before the directory is.
    TempDir dir;
    Duskmar::Testing::ScopedDirectory inDir{dir.path};
};

std::vector<std::uint16_t> Channel(const TraceFile& t, int c)
{
    return t.channels[c];
}

std::vector<std::uint16_t> Samples(std::initializer_list<int> v)
{
    return std::vector<std::uint16_t>(v.begin(), v.end());
}

TraceData Small()
{
    // The 7 sits near the start of the first channel and the 32000 at the last point of the last
    // one, so a reader that is off by a sample or a channel misses them. 32000 still fits the
    // signed samples of ABIF.
    TraceData d = TraceData::Simple(40, "ACGTN", 30);
    d.channel[0][1] = 7;
    d.channel[3][39] = 32000;
    d.quality[4] = 5;
    return d;
}

// The quality is left to the callers because it depends on the format: the N, given 5 in Small(),
// comes back as 5 from ABIF but as 0 from SCF. A failing ASSERT_EQ in here returns from this
// helper, not from the test that called it.
void ExpectSmall(const TraceFile& t)
{
    TraceData d = Small();
    ASSERT_EQ(t.pointCount, 40);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(
            t.channels[c], std::vector<std::uint16_t>(d.channel[c].begin(), d.channel[c].end()))
            << c;
    EXPECT_EQ(t.baseCount, 5);
    EXPECT_EQ(t.bases, "ACGTN");
    // There is one more peak than there are calls: the last entry is the point count, 40, and
    // closes the list.
    EXPECT_EQ(t.peaks, (std::vector<int>{10, 20, 30, 0, 10, 40}));
}

// ---- SCF ----

TEST_F(TraceFileTest, ScfVersionsAndSampleSizesReadTheSameTrace)
{
    for (int version : {1, 2, 3}) {
        TraceData d = Small();
        TraceFile t;
        ASSERT_TRUE(ReadFrom(BuildScf(d, version, 2, "NAME=x\nBCAL=Caller 1.0\n"), t)) << version;
        ExpectSmall(t);
        EXPECT_STREQ(t.callMethod.data, "Caller 1.0");
        // The called base's probability is its quality.
        EXPECT_EQ(t.quality, std::string("\x1e\x1e\x1e\x1e", 4) + '\0') << version;
    }
}

TEST_F(TraceFileTest, ScfOneByteSamples)
{
    TraceData d = TraceData::Simple(6, "A");
    // Version 3 stores differences of differences, here in one byte each, so the sums must wrap at
    // 256. The samples 250, 3 are stored as 250, 15; the first running sum gives 250, 9 and the
    // second 250, 3. Version 2 stores the samples as they are.
    d.channel[1] = {250, 3, 255, 0, 1, 200};
    for (int version : {2, 3}) {
        TraceFile t;
        ASSERT_TRUE(ReadFrom(BuildScf(d, version, 1, ""), t));
        EXPECT_EQ(Channel(t, 1), Samples({250, 3, 255, 0, 1, 200})) << version;
    }
}

TEST_F(TraceFileTest, ScfVersion3TwoByteSamplesAreTwoRunningSums)
{
    TraceData d = TraceData::Simple(3, "");
    Bytes file = BuildScf(d, 3, 2, "");
    // Channel A stored as 5, 0, 0.
    Put16(file, 128, 5);
    TraceFile t;
    ASSERT_TRUE(ReadFrom(file, t));
    // The first running sum turns 5, 0, 0 into 5, 5, 5 and the second turns that into 5, 10, 15.
    EXPECT_EQ(Channel(t, 0), Samples({5, 10, 15}));
}

TEST_F(TraceFileTest, ScfWithoutBcalCommentHasNoCallMethod)
{
    TraceFile t;
    // XBCAL=no contains the text BCAL=no, so a search that did not insist on the whole key would
    // take "no" for the call method.
    ASSERT_TRUE(ReadFrom(BuildScf(Small(), 2, 2, "NAME=x\nXBCAL=no\n"), t));
    EXPECT_EQ(t.callMethod.length, 0);
}

TEST_F(TraceFileTest, ScfAmbiguousCallTakesTheBestProbability)
{
    TraceData d = TraceData::Simple(40, "RA");
    Bytes file = BuildScf(d, 2, 2, "");
    // The header takes 128 bytes and 40 points of four two-byte samples take 320, so this is 448.
    // A record holds the peak in bytes 0 to 3 and the probabilities of A, C, G and T in bytes 4 to
    // 7. The highest, 17, belongs to C although R stands for A or G: the best of all four counts.
    std::size_t record = 128 + 8 * 40;  // first base record
    file[record + 4] = 3;
    file[record + 5] = 17;
    file[record + 6] = 9;
    file[record + 7] = 0;
    TraceFile t;
    ASSERT_TRUE(ReadFrom(file, t));
    EXPECT_EQ(t.quality[0], 17);
    EXPECT_EQ(t.quality[1], 30);
}

// ---- ABIF ----

TEST_F(TraceFileTest, AbifChannelsFollowTheFwoLetters)
{
    // The letters tell which base each of DATA 9 to 12 belongs to, so the same data stored in
    // three orders must end up in the same A, C, G, T channels.
    for (std::string order : {"ACGT", "GATC", "TGCA"}) {
        AbifBuilder b(Small(), order);
        TraceFile t;
        ASSERT_TRUE(ReadFrom(b.Build(), t)) << order;
        ExpectSmall(t);
        EXPECT_STREQ(t.callMethod.data, "Tester");
        EXPECT_EQ(t.quality, std::string("\x1e\x1e\x1e\x1e\x05"));
    }
}

TEST_F(TraceFileTest, AbifFirstDataChannelIsGWhenFwoBeginsWithG)
{
    TraceData d = TraceData::Simple(4, "");
    d.channel[2] = {1, 2, 3, 4};
    AbifBuilder b(d, "GATC");
    TraceFile t;
    ASSERT_TRUE(ReadFrom(b.Build(), t));
    EXPECT_EQ(Channel(t, 2), Samples({1, 2, 3, 4}));
    // From here on the builder itself is checked: DATA 9 must hold the G samples as big-endian
    // pairs. Otherwise a mistake shared by builder and reader would cancel out.
    EXPECT_EQ(b.entries[1].name, "DATA");
    EXPECT_EQ(b.entries[1].number, 9u);
    EXPECT_EQ(b.entries[1].data, (Bytes{0, 1, 0, 2, 0, 3, 0, 4}));
}

TEST_F(TraceFileTest, AbifBehindMacBinaryHeaderReadsLikeWithout)
{
    AbifBuilder b(Small());
    TraceFile t;
    // With 128 bytes in front, the ABIF mark stands at position 128 instead of 0.
    ASSERT_TRUE(ReadFrom(b.Build(128), t));
    ExpectSmall(t);
    EXPECT_STREQ(t.callMethod.data, "Tester");
}

TEST_F(TraceFileTest, AbifNegativeSamplesCountAsZero)
{
    TraceData d = TraceData::Simple(4, "");
    // ABIF samples are signed 16-bit values while the channels are unsigned. Copied bit by bit, -1
    // would become 65535, the highest sample there is. Both ends of the signed range are among the
    // values.
    d.channel[0] = {-1, -32768, 32767, 5};
    AbifBuilder b(d);
    TraceFile t;
    ASSERT_TRUE(ReadFrom(b.Build(), t));
    EXPECT_EQ(Channel(t, 0), Samples({0, 0, 32767, 5}));
}

TEST_F(TraceFileTest, AbifSmallEntriesAreReadFromTheEntryItself)
{
    // Two calls: bases, qualities and peaks all take at most four bytes,
    // and so does the call method "KB" with its length byte.
    TraceData d = TraceData::Simple(40, "GT", 40);
    d.callMethod = "KB";
    AbifBuilder b(d);
    // Guards the premise of the test: ABIF keeps data of up to four bytes in the entry's offset
    // field and longer data elsewhere in the file. SPAC is looked up under number 2, the others
    // under 1.
    for (const char* name : {"PBAS", "PCON", "PLOC", "SPAC"})
        ASSERT_LE(b.Find(name, name[0] == 'S' ? 2 : 1)->data.size(), 4u) << name;
    TraceFile t;
    ASSERT_TRUE(ReadFrom(b.Build(), t));
    EXPECT_EQ(t.bases, "GT");
    // Quality 40 is the character '(' in ASCII.
    EXPECT_EQ(t.quality, "((");
    EXPECT_EQ(t.peaks, (std::vector<int>{10, 20, 40}));
    EXPECT_STREQ(t.callMethod.data, "KB");
}

TEST_F(TraceFileTest, AbifWithoutPbasHasNoCalls)
{
    TraceData d = TraceData::Simple(40, "");
    d.callMethod.clear();
    TraceFile t;
    // A trace without calls is still valid, so Read succeeds; it is GetBaseCalls that refuses, and
    // it leaves the quality text as it was.
    ASSERT_TRUE(ReadFrom(AbifBuilder(d).Build(), t));
    EXPECT_EQ(t.baseCount, 0);
    String calls("keep"), quality("keep");
    Duskmar::Vector<long> peaks;
    EXPECT_FALSE(t.GetBaseCalls(calls, quality, peaks));
    EXPECT_STREQ(quality.data, "keep");
}

// ---- results ----

TEST_F(TraceFileTest, GetBaseCallsNeedsOneQualityAboveNine)
{
    // The explicit length 3 keeps the zero bytes in the strings. The first two cases mark the
    // limit: 9 is not enough, a single 10 is.
    struct Case {
        std::string quality;
        bool usable;
    } cases[] = {
        {std::string("\x09\x09\x00", 3), false},
        {std::string("\x09\x0a\x00", 3), true},
        {std::string("\x09\x09\xff", 3), false},  // 255 is -1 as a signed byte
        {std::string("\x63\x00\x00", 3), true},
    };
    for (const Case& c : cases) {
        TraceData d = TraceData::Simple(40, "ACG");
        d.quality = c.quality;
        TraceFile t;
        ASSERT_TRUE(ReadFrom(AbifBuilder(d).Build(), t));
        String calls, quality("old");
        Duskmar::Vector<long> peaks;
        EXPECT_EQ(t.GetBaseCalls(calls, quality, peaks), c.usable);
        // Calls and peaks are handed out even when the result is false; the quality text alone
        // keeps its old content then. Three calls give four peaks, the last being the point count.
        EXPECT_STREQ(calls.data, "ACG");
        ASSERT_EQ(peaks.size, 4);
        EXPECT_EQ(peaks.data[0], 10);
        EXPECT_EQ(peaks.data[3], 40);
        if (!c.usable)
            EXPECT_STREQ(quality.data, "old");
        else
            EXPECT_EQ(std::memcmp(quality.data, c.quality.data(), 3), 0);
    }
}

TEST_F(TraceFileTest, CopiesOfTheChannels)
{
    TraceFile t;
    ASSERT_TRUE(ReadFrom(AbifBuilder(Small()).Build(), t));
    std::vector<std::uint16_t> a, c, g, tt;
    int points = 0;
    t.GetTraces(a, c, g, tt, points);
    EXPECT_EQ(points, 40);
    EXPECT_EQ(a, t.channels[0]);
    EXPECT_EQ(tt, t.channels[3]);
    std::vector<std::uint16_t> out[4];
    // CopyTraces gets bare pointers and cannot size the buffers, so each must already hold
    // pointCount samples.
    for (auto& o : out)
        o.assign(40, 1);
    t.CopyTraces(out[0].data(), out[1].data(), out[2].data(), out[3].data());
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(out[k], t.channels[k]);
    // The channels are numbered 0 to 3. For 4 and -1 nothing may be written, so the 9s must
    // survive.
    std::vector<std::uint16_t> untouched(40, 9);
    t.CopyTrace(untouched.data(), 4);
    t.CopyTrace(untouched.data(), -1);
    EXPECT_EQ(untouched, std::vector<std::uint16_t>(40, 9));
}

TEST_F(TraceFileTest, TemporaryNameIsTempAndTheDate)
{
    TraceFile t;
    EXPECT_TRUE(std::regex_match(t.temporaryName.data, std::regex("temp[0-9]{12}")));
    // The closing slash is added when it is missing and not doubled when it is there.
    t.SetDirectory(String("a"));
    EXPECT_STREQ(t.directory.data, "a/");
    t.SetDirectory(String("b/"));
    EXPECT_STREQ(t.directory.data, "b/");
}

// ---- invalid traces ----

// File position of the entry named name/number in a built ABIF file.
std::size_t EntryPos(const AbifBuilder& b, const std::string& name, std::uint32_t number)
{
    for (std::size_t i = 0; i < b.entries.size(); ++i)
        if (b.entries[i].name == name && b.entries[i].number == number)
            return AbifBuilder::EntryAt(i);
    // Position 0 is the start of the file and so never an entry. A case must name an entry that
    // exists, or its patch would land in the header.
    return 0;
}

TEST_F(TraceFileTest, InconsistentAbifIsNotATrace)
{
    // A case can change the trace at two stages. edit works on the builder, which then lays out
    // the file around the change; patch overwrites bytes of the finished file, for values the
    // builder would not produce. In the header, position 16 holds the entry size, 18 the entry
    // count and 26 the directory offset; within an entry, 12 is the count, 16 the data size and 20
    // the data offset.
    struct Case {
        const char* what;
        std::function<void(AbifBuilder&)> edit;
        std::function<void(Bytes&, AbifBuilder&)> patch;
    };
    auto none = [](AbifBuilder&) {};
    auto keep = [](Bytes&, AbifBuilder&) {};
    Case cases[] = {
        {"truncated in the last data", none,
            [](Bytes& f, AbifBuilder&) { f.resize(f.size() - 1); }},
        {"directory beyond the file", none,
            [](Bytes& f, AbifBuilder&) { Put32(f, 26, 0x7ffffff0); }},
        {"entry count beyond the file", none,
            [](Bytes& f, AbifBuilder&) { Put32(f, 18, 0xffffffff); }},
        // Entries of size 0 would all stand on one another: a count of
        // hundreds of millions then passes the size check and never ends.
        {"entries smaller than an entry", none,
            [](Bytes& f, AbifBuilder&) {
                Put16(f, 16, 0);
                Put32(f, 18, 0x11000005);
            }},
        {"entries overlapping each other", none, [](Bytes& f, AbifBuilder&) { Put16(f, 16, 23); }},
        {"data offset wraps", none,
            [](Bytes& f, AbifBuilder& b) { Put32(f, EntryPos(b, "DATA", 10) + 20, 0xfffffff0); }},
        {"sample counts beyond the file", none,
            [](Bytes& f, AbifBuilder& b) {
                // All four counts change alike, so that the channels still agree in length and the
                // file size is what they break. At two bytes a sample, 0x40000000 samples take
                // 0x80000000 bytes, which no longer fits a signed 32-bit number.
                for (std::uint32_t k = 9; k <= 12; ++k)
                    Put32(f, EntryPos(b, "DATA", k) + 12, 0x40000000);
            }},
        {"peak count differs", [](AbifBuilder& b) { b.Find("PLOC", 1)->count = 4; }, keep},
        {"quality count differs", [](AbifBuilder& b) { b.Find("PCON", 1)->count = 6; }, keep},
        {"calls beyond the file", none,
            [](Bytes& f, AbifBuilder& b) {
                // The three counts stay equal, or the case would fail for differing counts instead
                // of for the file size.
                for (const char* name : {"PBAS", "PCON", "PLOC"})
                    Put32(f, EntryPos(b, name, 1) + 12, 100000);
            }},
        {"call method beyond the file", none,
            [](Bytes& f, AbifBuilder& b) { Put32(f, EntryPos(b, "SPAC", 2) + 20, 0x7fff0000); }},
        {"small entry claims more than it holds", none,
            [](Bytes& f, AbifBuilder& b) {
                // A size of 4 says that the data sits in the entry itself, where seven characters
                // have no room.
                Put32(f, EntryPos(b, "SPAC", 2) + 16, 4);
                Put32(f, EntryPos(b, "SPAC", 2) + 12, 7);
            }},
        {"repeated channel letter",
            [](AbifBuilder& b) {
                b.Find("FWO_", 1)->data = {'G', 'A', 'G', 'C'};
            },
            keep},
        {"letter other than A C G T",
            [](AbifBuilder& b) {
                b.Find("FWO_", 1)->data = {'G', 'A', 'T', 'N'};
            },
            keep},
        {"no FWO_", [](AbifBuilder& b) { b.Find("FWO_", 1)->name = "FWOX"; }, keep},
        {"DATA 12 missing", [](AbifBuilder& b) { b.Find("DATA", 12)->number = 13; }, keep},
        {"channels of unequal length", [](AbifBuilder& b) { b.Find("DATA", 10)->data.resize(78); },
            keep},
        {"peak at the point count", [](AbifBuilder& b) { b.Find("PLOC", 1)->data[1] = 40; }, keep},
        {"peak beyond the point count", [](AbifBuilder& b) { b.Find("PLOC", 1)->data[0] = 0xff; },
            keep},
    };
    for (const Case& c : cases) {
        AbifBuilder b(Small());
        c.edit(b);
        Bytes file = b.Build();
        // Sample counts follow the data sizes unless a case says otherwise.
        for (std::size_t i = 0; i < b.entries.size(); ++i)
            if (b.entries[i].name == "DATA")
                Put32(file, AbifBuilder::EntryAt(i) + 12,
                    static_cast<std::uint32_t>(b.entries[i].data.size() / 2));
        // Has to follow the loop above, which would otherwise set the patched sample counts back
        // to 40.
        c.patch(file, b);
        TraceFile t;
        EXPECT_FALSE(ReadFrom(file, t)) << c.what;
        // A rejected file must not leave half a trace behind: whatever was read before the error
        // was found has to be gone.
        EXPECT_EQ(t.pointCount, 0) << c.what;
        EXPECT_EQ(t.baseCount, 0) << c.what;
        EXPECT_TRUE(t.channels[0].empty() && t.bases.empty() && t.peaks.empty()) << c.what;
    }
}

TEST_F(TraceFileTest, InconsistentScfIsNotATrace)
{
    struct Case {
        const char* what;
        std::function<void(Bytes&)> patch;
    };
    // Position 4 holds the sample count, 8 the samples offset, 12 the base count, 24 the bases
    // offset and 32 the comments offset. The huge values catch sums done in 32 bits: 0xffffffff
    // points of 8 bytes wrap to 0xfffffff8, which is -8 when signed. A peak of 40 is the first
    // invalid one, as the points run from 0 to 39.
    Case cases[] = {
        {"header cut short", [](Bytes& f) { f.resize(100); }},
        {"cut inside the bases", [](Bytes& f) { f.resize(128 + 8 * 40 + 30); }},
        {"samples beyond the file", [](Bytes& f) { Put32(f, 4, 100000); }},
        {"sample count near 2^32", [](Bytes& f) { Put32(f, 4, 0xffffffff); }},
        {"samples offset beyond the file", [](Bytes& f) { Put32(f, 8, 0xfffffff0); }},
        {"base count beyond the file", [](Bytes& f) { Put32(f, 12, 0x10000000); }},
        {"bases offset beyond the file", [](Bytes& f) { Put32(f, 24, 0x7ffffff0); }},
        {"comments offset beyond the file", [](Bytes& f) { Put32(f, 32, 0x7ffffff0); }},
        {"peak at the point count", [](Bytes& f) { Put32(f, 128 + 8 * 40, 40); }},
        {"peak far beyond the point count",
            [](Bytes& f) { Put32(f, 128 + 8 * 40 + 12, 0xfffffff0); }},
    };
    for (const Case& c : cases) {
        // The patches rely on version 2, which keeps each call in a 12-byte record, so the second
        // peak lies 12 bytes behind the first. Version 3 stores all peaks together.
        Bytes file = BuildScf(Small(), 2, 2, "BCAL=xxxxxxxxxxxxxxxxxxxx\n");
        c.patch(file);
        TraceFile t;
        EXPECT_FALSE(ReadFrom(file, t)) << c.what;
        EXPECT_EQ(t.pointCount, 0) << c.what;
        EXPECT_TRUE(t.bases.empty() && t.peaks.empty() && t.channels[2].empty()) << c.what;
    }
}

TEST_F(TraceFileTest, FilesThatAreNoTraces)
{
    TraceFile t;
    EXPECT_FALSE(ReadFrom(Bytes{}, t, "empty"));
    EXPECT_FALSE(ReadFrom(Bytes(300, 'x'), t, "noise"));
    // The file ends right behind the ABIF mark at 128, so it is recognised but has no header to
    // read.
    Bytes prefixOnly(132, 0);
    std::memcpy(&prefixOnly[128], "ABIF", 4);
    EXPECT_FALSE(ReadFrom(prefixOnly, t, "stub"));
    ASSERT_EQ(mkdir((dir / "folder.scf").c_str(), 0700), 0);
    String folder("folder.scf");
    EXPECT_FALSE(t.Read(folder));
    String missing("missing.ab1");
    EXPECT_FALSE(t.Read(missing));
}

// ---- compressed traces ----

TEST_F(TraceFileTest, GzNameIsReadThroughGunzipAndLosesItsEnding)
{
    WriteBytes(dir / "x.scf", BuildScf(Small(), 3, 2, "BCAL=Z\n"));
    ASSERT_TRUE(Gzip("x.scf"));
    ASSERT_FALSE(Exists(dir / "x.scf"));
    TraceFile t;
    t.SetDirectory(String(dir.path.c_str()));
    String name("x.scf.gz");
    ASSERT_TRUE(t.Read(name));
    // Read changes the caller's name to the one without .gz, while ReadPath keeps the file that
    // was really opened.
    EXPECT_STREQ(name.data, "x.scf");
    EXPECT_EQ(t.ReadPath(), dir / "x.scf.gz");
    ExpectSmall(t);
    EXPECT_STREQ(t.callMethod.data, "Z");
    // The working directory is the scratch directory too, so this listing would also show a
    // temporary copy left there.
    EXPECT_EQ(ListDir(dir.path), std::vector<std::string>{"x.scf.gz"});
}

TEST_F(TraceFileTest, MissingNameIsTriedWithGz)
{
    WriteBytes(dir / "y.ab1", AbifBuilder(Small()).Build());
    ASSERT_TRUE(Gzip("y.ab1"));
    TraceFile t;
    t.SetDirectory(String(dir.path.c_str()));
    // Here the name stays as given, since it had no ending to lose; ReadPath alone tells that the
    // compressed file was used.
    String name("y.ab1");
    ASSERT_TRUE(t.Read(name));
    EXPECT_STREQ(name.data, "y.ab1");
    EXPECT_EQ(t.ReadPath(), dir / "y.ab1.gz");
    ExpectSmall(t);
    EXPECT_EQ(ListDir(dir.path), std::vector<std::string>{"y.ab1.gz"});
}

TEST_F(TraceFileTest, FailedDecompressionIsNotATraceAndLeavesNoTemporaryFile)
{
    WriteBytes(dir / "z.scf", BuildScf(Small(), 2, 2, ""));
    ASSERT_TRUE(Gzip("z.scf"));
    Bytes gz;
    {
        std::string text = ReadFile(dir / "z.scf.gz");
        gz.assign(text.begin(), text.begin() + static_cast<long>(text.size() / 2));
    }
    WriteBytes(dir / "z.scf.gz", gz);  // truncated: gunzip fails
    WriteBytes(dir / "noise.gz", Bytes(200, 'n'));  // passed through, but no trace
    for (const char* n : {"z.scf.gz", "noise.gz"}) {
        TraceFile t;
        t.SetDirectory(String(dir.path.c_str()));
        String name(n);
        EXPECT_FALSE(t.Read(name)) << n;
        EXPECT_EQ(t.pointCount, 0) << n;
        // 0 means that the trace is at fault and not the disk. Generator relies on the difference:
        // it skips such a trace with a message, but counts a write error as a failure of the whole
        // run.
        EXPECT_EQ(t.WriteError(), 0) << n;
    }
    EXPECT_EQ(ListDir(dir.path), (std::vector<std::string>{"noise.gz", "z.scf.gz"}));
}

// A compressed trace may not fill the disk: its copy is held to the file
// size limit, a copy stopped there is a failed write, and nothing is left.
TEST_F(TraceFileTest, DecompressionStoppedAtTheFileSizeLimitIsNotATrace)
{
    Bytes scf = BuildScf(Small(), 2, 2, "");
    scf.resize(scf.size() + (1 << 20), 0);  // bytes behind a trace are allowed
    WriteBytes(dir / "big.scf", scf);
    ASSERT_TRUE(Gzip("big.scf"));

    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // The decompressed trace is a little over 1 MiB, so it fits under the first limit, 2 MiB, and
    // not under the second, 64 KiB. The same file must read in one round and fail in the other.
    for (rlim_t limit : {rlim_t(2) << 20, rlim_t(64) << 10}) {
        SCOPED_TRACE(limit);
        struct rlimit lowered = saved;
        // The soft limit may not exceed the hard one. The hard limit stays as it is, because an
        // unprivileged process could not raise it again.
        lowered.rlim_cur = std::min(saved.rlim_max, limit);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lowered), 0);
        TraceFile t;
        t.SetDirectory(String(dir.path.c_str()));
        String name("big.scf.gz");
        const bool read = t.Read(name);
        // Restored before the expectations, as the limit holds for the whole process and whatever
        // else it writes.
        setrlimit(RLIMIT_FSIZE, &saved);
        EXPECT_EQ(read, limit > scf.size());
        EXPECT_EQ(t.pointCount, read ? 40 : 0);
        // Passing the limit raises SIGXFSZ, whose default action ends the process that wrote. The
        // test has to survive that and find the cause as EFBIG.
        EXPECT_EQ(t.WriteError(), read ? 0 : EFBIG);
        EXPECT_EQ(ListDir(dir.path), std::vector<std::string>{"big.scf.gz"});
    }
}

TEST_F(TraceFileTest, NamesReachGunzipAsOneArgument)
{
    // A shell would run the command in the name, and without "--" gunzip
    // would take a leading dash for an option.
    for (std::string n : {"a;touch pwned;.scf", "$(touch pwned).scf", "-l.scf", "b c'.scf"}) {
        WriteBytes(dir / "plain.scf", BuildScf(Small(), 2, 2, ""));
        ASSERT_TRUE(Gzip("plain.scf"));
        ASSERT_EQ(rename((dir / "plain.scf.gz").c_str(), (dir / (n + ".gz")).c_str()), 0);
        // No directory is set, so the names are read relative to the working directory. With a
        // path in front, "-l.scf.gz" would no longer begin with a dash and the case would test
        // nothing.
        TraceFile t;
        String name((n + ".gz").c_str());
        EXPECT_TRUE(t.Read(name)) << n;
        EXPECT_EQ(t.pointCount, 40) << n;
        EXPECT_FALSE(Exists(dir / "pwned")) << n;
        // Removed in each round so that the listing at the end shows leftovers alone.
        unlink((dir / (n + ".gz")).c_str());
    }
    EXPECT_TRUE(ListDir(dir.path).empty());
}

TEST_F(TraceFileTest, WithoutGunzipACompressedTraceIsInvalid)
{
    WriteBytes(dir / "w.scf", BuildScf(Small(), 2, 2, ""));
    ASSERT_TRUE(Gzip("w.scf"));
    const char* path = std::getenv("PATH");
    std::string saved = path ? path : "";
    // Changed after Gzip has run, which needs PATH to find gzip, and restored before anything is
    // checked.
    setenv("PATH", (dir / "nowhere").c_str(), 1);
    TraceFile t;
    t.SetDirectory(String(dir.path.c_str()));
    String name("w.scf.gz");
    bool read = t.Read(name);
    setenv("PATH", saved.c_str(), 1);
    EXPECT_FALSE(read);
    EXPECT_EQ(ListDir(dir.path), std::vector<std::string>{"w.scf.gz"});
}

TEST_F(TraceFileTest, DecompressedCopyGoesToTheTemporaryDirectory)
{
    WriteBytes(dir / "v.scf", BuildScf(Small(), 2, 2, ""));
    ASSERT_TRUE(Gzip("v.scf"));
    TraceFile t;
    t.SetDirectory(String(dir.path.c_str()));
    String name("v.scf.gz");
    t.SetTemporaryDirectory(String((dir / "none").c_str()));
    EXPECT_STREQ(t.temporaryDirectory.data, (dir / "none/").c_str());
    EXPECT_FALSE(t.Read(name));
    // The missing directory is reported as a write error, since the trace itself was never judged.
    EXPECT_EQ(t.WriteError(), ENOENT);
    EXPECT_EQ(t.ReadPath(), dir / "v.scf.gz");

    const std::string tmp = dir.MakeDir("tmp");
    t.SetTemporaryDirectory(String(tmp.c_str()));
    // Read can rewrite the name it is given, so the second attempt starts from the full one. The
    // same TraceFile is used again, which shows that a good read clears the earlier error.
    name = String("v.scf.gz");
    EXPECT_TRUE(t.Read(name));
    EXPECT_EQ(t.WriteError(), 0);
    EXPECT_EQ(t.pointCount, 40);
    EXPECT_TRUE(ListDir(tmp).empty());
}

// ---- real traces ----

TEST_F(TraceFileTest, RealAbifAndItsScfConversionsAgree)
{
    struct Pair {
        const char* abif;
        const char* scf;
    } pairs[] = {{"3100.ab1.gz", "3100.v2.scf"}, {"3100.ab1.gz", "3100.v3.scf.gz"},
        {"3730.ab1.gz", "3730.v3.scf"}};
    // The pairs mix both SCF versions with plain and compressed files. Point count, calls,
    // qualities, peaks and call method are compared, not the samples.
    for (const Pair& p : pairs) {
        TraceFile a, s;
        a.SetDirectory(String(kData.c_str()));
        s.SetDirectory(String(kData.c_str()));
        String an(p.abif), sn(p.scf);
        ASSERT_TRUE(a.Read(an)) << p.abif;
        ASSERT_TRUE(s.Read(sn)) << p.scf;
        EXPECT_EQ(a.pointCount, s.pointCount) << p.scf;
        EXPECT_GT(a.baseCount, 700) << p.abif;
        EXPECT_EQ(a.bases, s.bases) << p.scf;
        EXPECT_EQ(a.quality, s.quality) << p.scf;
        EXPECT_EQ(a.peaks, s.peaks) << p.scf;
        EXPECT_STREQ(a.callMethod.data, "KB.bcp") << p.abif;
        EXPECT_STREQ(s.callMethod.data, "KB.bcp") << p.scf;
    }
    // The traces lie elsewhere, but their decompressed copies go to the working directory, which
    // must be empty again.
    EXPECT_TRUE(ListDir(dir.path).empty());
}

}  // namespace
}  // namespace Vornel
