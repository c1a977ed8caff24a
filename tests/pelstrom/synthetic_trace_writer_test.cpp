// SyntheticTraceWriter used directly: its directories, its result and what
// it writes per record.

#include "pelstrom/synthetic_trace_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "lib/long_vector.h"
#include "pelstrom/trace_bytes.h"
#include "support/captured_output.h"
#include "support/scoped_env.h"
#include "support/temp_project.h"
#include "vornel/trace_file.h"

namespace Duskmar {
namespace {

using Testing::CapturedOutput;
using Testing::ScopedDirectory;
using Testing::TempProject;

using pelstrom_test::ExpectedAbif;
using pelstrom_test::ExpectedScf;
using pelstrom_test::PaintedChannels;

// The writer's project is the current directory, as PWD names it.
class WriterTest : public ::testing::Test {
protected:
    // Writes one record and returns the result with the captured streams.
    bool Write(SyntheticTraceWriter& writer, const char* name, const char* sequence)
    {
        // Both captures work on the descriptor, so output reaches the text whether the writer uses
        // the C++ streams or C stdio. Each call replaces out and err, so the checks after a Write
        // see that record alone.
        CapturedOutput capturedOut(CapturedOutput::kStdout);
        CapturedOutput capturedErr(CapturedOutput::kStderr);
        const bool result = writer.WriteSequence(String(name), String(sequence));
        out = capturedOut.Finish();
        err = capturedErr.Finish();
        return result;
    }

    // The project must be declared before inProject, which is built from its dir. Destruction runs
    // in reverse, so the old working directory and PWD are back before the project object goes.
    TempProject project;
    ScopedDirectory inProject{project.dir};
    std::string out;
    std::string err;
};

TEST_F(WriterTest, WritesTheThreeFilesOfARecord)
{
    SyntheticTraceWriter writer(String("40"), String(".REF"), false, false);
    EXPECT_TRUE(Write(writer, "r1", "gat"));
    EXPECT_EQ("\nWriting chromat file " + project.Path("chromat_dir/r1.scf") + "\nWriting " +
            project.Path("phd_dir/r1.phd.1") + "\nWriting " + project.Path("poly_dir/r1.poly") +
            "\n",
        out);
    EXPECT_EQ("", err);
    EXPECT_EQ(ExpectedScf("GAT"), project.Read("chromat_dir/r1.scf"));
    const std::string phd = project.Read("phd_dir/r1.phd.1");
    // Base k is placed at 12 k, hence 12, 24 and 36 for three bases. The lower-case input comes
    // out in upper case, and each base carries the "40" given to the constructor.
    EXPECT_NE(std::string::npos,
        phd.find("\nBEGIN_DNA\nG 40 12\nA 40 24\nT 40 36\nEND_DNA\nEND_SEQUENCE"));
    // The text ends on the last letter of END_SEQUENCE, with no line end after it.
    EXPECT_EQ('E', phd.back());
    // The last four columns stand for A, C, G and T in that order: the G row has 60000 in the
    // third, the T row in the fourth.
    EXPECT_EQ("r1 1 1 1 1 1\n"
              "G 12 300000 1 N  -1  -1 -1 0 0 60000 0\n"
              "A 24 300000 1 N  -1  -1 -1 60000 0 0 0\n"
              "T 36 300000 1 N  -1  -1 -1 0 0 0 60000\n",
        project.Read("poly_dir/r1.poly"));
}

TEST_F(WriterTest, EachRecordIsLaidOutAnew)
{
    SyntheticTraceWriter writer(String("59"), String(".REF"), false, true);
    EXPECT_TRUE(Write(writer, "same", "ACGTACGTACGT"));
    // The second record reuses the name with far fewer bases: 12 bases take 156 samples per
    // channel, one takes 24. Samples or bytes left from the first would break the whole-file
    // comparisons below.
    EXPECT_TRUE(Write(writer, "same", "c"));
    // With the last constructor argument true the chromat file is ABIF and its name has no .scf
    // extension.
    EXPECT_EQ(ExpectedAbif("C"), project.Read("chromat_dir/same"));
    EXPECT_EQ("same 1 1 1 1 1\nC 12 300000 1 N  -1  -1 -1 0 60000 0 0\n",
        project.Read("poly_dir/same.poly"));
}

TEST_F(WriterTest, ReferenceModeAppendsTheSuffixAndWritesNoPoly)
{
    SyntheticTraceWriter writer(String("59"), String("_ref"), true, false);
    EXPECT_TRUE(Write(writer, "seq1", "A"));
    EXPECT_EQ("\nWriting chromat file " + project.Path("chromat_dir/seq1_ref.scf") + "\nWriting " +
            project.Path("phd_dir/seq1_ref.phd.1") + "\n",
        out);
    // Position 0 means that the PHD text starts with this block; the suffix shows in both the
    // sequence name and the chromat file name.
    EXPECT_EQ(0u,
        project.Read("phd_dir/seq1_ref.phd.1")
            .find("BEGIN_SEQUENCE seq1_ref\n\nBEGIN_COMMENT\nCHROMAT_FILE: seq1_ref.scf\n"));
    EXPECT_TRUE(std::filesystem::is_empty(project.Path("poly_dir")));
}

TEST_F(WriterTest, RefusesNamesThatLeaveTheDirectories)
{
    SyntheticTraceWriter writer(String("59"), String(".REF"), false, false);
    for (const char* name : {"..", ".", "x/y", "/abs"}) {
        EXPECT_FALSE(Write(writer, name, "ACGT")) << name;
        EXPECT_EQ(std::string("\nERROR: invalid sequence name ") + name + "\n", err);
        EXPECT_EQ("", out);
    }
    EXPECT_TRUE(std::filesystem::is_empty(project.Path("chromat_dir")));
    EXPECT_TRUE(std::filesystem::is_empty(project.Path("phd_dir")));
    EXPECT_TRUE(std::filesystem::is_empty(project.Path("poly_dir")));
}

TEST_F(WriterTest, ReportsAFileThatCannotBeOpenedAndWritesTheOthers)
{
    // A directory under the chromat file's own name makes opening that file for writing fail,
    // while its neighbours stay writable.
    project.MakeDirectory("chromat_dir/s.scf");
    SyntheticTraceWriter writer(String("59"), String(".REF"), false, false);
    EXPECT_FALSE(Write(writer, "s", "AC"));
    EXPECT_EQ("\nERROR: can not open file " + project.Path("chromat_dir/s.scf") + "\n", err);
    EXPECT_TRUE(project.Has("phd_dir/s.phd.1"));
    EXPECT_TRUE(project.Has("poly_dir/s.poly"));
    // The failure belongs to its record only: the same writer succeeds with the next name.
    EXPECT_TRUE(Write(writer, "t", "AC"));
}

TEST_F(WriterTest, DirectoriesAreFixedAtConstruction)
{
    SyntheticTraceWriter writer(String("59"), String(".REF"), false, false);
    std::filesystem::remove(project.Path("poly_dir"));
    // The POLY directory was usable when the writer was made: it is still
    // the one asked for, and the file cannot be written now.
    EXPECT_FALSE(Write(writer, "s", "A"));
    EXPECT_EQ("\nERROR: can not open file " + project.Path("poly_dir/s.poly") + "\n", err);
    // A writer made while poly_dir is missing puts its POLY file in the project directory itself,
    // so this one succeeds where the earlier writer failed.
    SyntheticTraceWriter later(String("59"), String(".REF"), false, false);
    EXPECT_TRUE(Write(later, "s", "A"));
    EXPECT_TRUE(project.Has("s.poly"));
}

// The traces as the trace converter's reader sees them: the same channels,
// and no base calls of their own.
pelstrom_test::Channels ReadBack(const std::string& directory, const char* name)
{
    Vornel::TraceFile trace;
    trace.SetDirectory(String(directory.c_str()));
    String traceName(name);
    EXPECT_TRUE(trace.Read(traceName)) << name;
    std::vector<std::uint16_t> a, c, g, t;
    int points = 0;
    trace.GetTraces(a, c, g, t, points);
    String calls;
    String qualities;
    Duskmar::Vector<long> peaks;
    // The reader must report no base calls, since the file holds only traces.
    EXPECT_FALSE(trace.GetBaseCalls(calls, qualities, peaks)) << name;
    pelstrom_test::Channels channels;
    for (const auto* channel : {&a, &c, &g, &t}) {
        EXPECT_EQ(static_cast<size_t>(points), channel->size()) << name;
        // The 16-bit samples are widened to unsigned so that the result compares directly with
        // PaintedChannels.
        channels.emplace_back(channel->begin(), channel->end());
    }
    return channels;
}

TEST_F(WriterTest, TheTraceReaderReadsTheSameChannelsBack)
{
    SyntheticTraceWriter scf(String("59"), String(".REF"), false, false);
    EXPECT_TRUE(Write(scf, "s", "GATTACAnc"));
    // The n, base 8, gets no peak but keeps its 12 samples, so samples 91 to 101 are zero in all
    // four channels and the final C still peaks at 108.
    EXPECT_EQ(PaintedChannels("GATTACANC", 0), ReadBack(project.Path("chromat_dir"), "s.scf"));
    SyntheticTraceWriter abif(String("59"), String(".REF"), false, true);
    EXPECT_TRUE(Write(abif, "a", "GATTACAnc"));
    // ABIF peaks sit one sample earlier than SCF ones: the first G peaks at 11 instead of 12, the
    // final C at 107.
    EXPECT_EQ(PaintedChannels("GATTACANC", -1), ReadBack(project.Path("chromat_dir"), "a"));
}

}  // namespace
}  // namespace Duskmar
