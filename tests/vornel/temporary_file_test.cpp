/*
 * Checks how a TemporaryFile makes, names and deletes its file on disk, both through Remove and
 * when the object goes out of scope, and what state a failed Create leaves behind.
 */
#include "vornel/temporary_file.h"

#include <gtest/gtest.h>

#include "vornel/trace_builder.h"

namespace Vornel {
namespace {

using namespace VornelTest;

TEST(TemporaryFile, MadeWithThePrefixAndRemovedOnEveryPath)
{
    TempDir dir;
    std::string first, second;
    {
        TemporaryFile t;
        EXPECT_FALSE(t.IsOpen());
        ASSERT_TRUE(t.Create(dir / "temp0912"));
        first = t.Path();
        // A path is the given prefix plus six more characters, which let two files made from one
        // prefix coexist.
        EXPECT_EQ(first.substr(0, first.size() - 6), dir / "temp0912");
        EXPECT_TRUE(Exists(first));
        TemporaryFile other;
        ASSERT_TRUE(other.Create(dir / "temp0912"));
        second = other.Path();
        EXPECT_NE(first, second);
        other.Remove();
        EXPECT_FALSE(Exists(second));
        EXPECT_EQ(other.Descriptor(), -1);
        other.Remove();  // twice is harmless
    }
    EXPECT_FALSE(Exists(first));
    EXPECT_TRUE(ListDir(dir.path).empty());
}

TEST(TemporaryFile, CreateFailsWhereNoFileCanBeMade)
{
    TemporaryFile t;
    EXPECT_FALSE(t.Create("/nonexistent-dir/temp"));
    EXPECT_FALSE(t.IsOpen());
    EXPECT_EQ(t.Path(), "");
}

}  // namespace
}  // namespace Vornel
