/*
 * Writes a three-point trace with TraceWriter, checks the SCF bytes field by field, and reads the
 * file back through TraceFile. WriteScf adds .scf to the path it is given, and that changed path
 * is what the reader gets.
 */
#include "vornel/trace_writer.h"

#include <gtest/gtest.h>

#include "vornel/trace_builder.h"
#include "vornel/trace_file.h"

namespace Vornel {
namespace {

using namespace VornelTest;

TEST(TraceWriter, WritesAnScfFileThatReadsBack)
{
    TempDir dir;
    std::uint16_t a[3] = {1, 2, 65535}, c[3] = {0, 0, 7}, g[3] = {300, 0, 0}, t[3] = {9, 8, 7};
    Duskmar::String path((dir / "out").c_str());
    Vornel::TraceWriter writer;
    writer.WriteScf(path, a, c, g, t, 3);
    EXPECT_EQ(std::string(path.data), dir / "out.scf");
    std::string bytes = ReadFile(dir / "out.scf");
    // The header takes 128 bytes and three points of four two-byte samples take 24.
    ASSERT_EQ(bytes.size(), 128u + 24u);
    EXPECT_EQ(bytes.substr(0, 12), std::string(".scf\0\0\0\x03\0\0\0\x80", 12));
    EXPECT_EQ(bytes.substr(36, 8), std::string("2.00\0\0\0\x02", 8));
    EXPECT_EQ(bytes.substr(12, 24), std::string(24, '\0'));
    // The first point holds A, C, G and T side by side, high byte first: 1, 0, 300 (0x012c) and 9.
    EXPECT_EQ(bytes.substr(128, 8), std::string("\0\x01\0\0\x01\x2c\0\x09", 8));

    Vornel::TraceFile trace;
    Duskmar::String name(path);
    ASSERT_TRUE(trace.Read(name));
    EXPECT_EQ(trace.pointCount, 3);
    EXPECT_EQ(trace.baseCount, 0);
    EXPECT_EQ(trace.channels[0], (std::vector<std::uint16_t>{1, 2, 65535}));
    EXPECT_EQ(trace.channels[2], (std::vector<std::uint16_t>{300, 0, 0}));
    EXPECT_EQ(trace.channels[3], (std::vector<std::uint16_t>{9, 8, 7}));
}

}  // namespace
}  // namespace Vornel
