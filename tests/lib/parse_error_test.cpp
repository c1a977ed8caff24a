/*
 * Checks the text that a ParseError builds from its message, source and line, and how that text
 * follows the object afterwards. A table covers the combinations of empty and filled parts, a
 * throw shows that the type can be caught as a standard exception, and the last test changes a
 * member between two calls of what().
 */
#include "lib/parse_error.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace Duskmar {
namespace {

// An empty source drops the "in" part and a line of 0 drops the line part, but a negative line
// such as -2 is still printed.
struct ParseErrorCase {
    const char* message;
    const char* source;
    int line;
    const char* expected;
};

TEST(ParseErrorTest, ComposesSourceLineAndMessage)
{
    const ParseErrorCase cases[] = {
        {"bad tag", "x.ace", 12, "in x.aceline 12: bad tag"},
        {"bad tag", "", 12, "line 12: bad tag"},
        {"bad flag", "COMMAND LINE", 0, "in COMMAND LINE: bad flag"},
        {"bad key", "", 3, "line 3: bad key"},
        {"bad tag", "", 0, "bad tag"},
        {"", "", 0, ""},
        {"negative", ".vornelrc file", -2, "in .vornelrc fileline -2: negative"},
    };
    for (const ParseErrorCase& c : cases) {
        ParseError error(c.message, c.source, c.line);
        EXPECT_STREQ(c.expected, error.what()) << "source '" << c.source << "' line " << c.line;
        EXPECT_EQ(c.message, error.message);
        EXPECT_EQ(c.source, error.source);
        EXPECT_EQ(c.line, error.line);
    }
}

TEST(ParseErrorTest, IsCaughtAsStdExceptionWithItsText)
{
    try {
        throw ParseError("unknown flag -x", "COMMAND LINE", 0);
    } catch (const std::exception& e) {
        EXPECT_STREQ("in COMMAND LINE: unknown flag -x", e.what());
        return;
    }
    FAIL() << "not caught as std::exception";
}

TEST(ParseErrorTest, TextLivesAsLongAsTheExceptionAndFollowsItsMembers)
{
    ParseError error("bad", "f", 1);
    const char* first = error.what();
    EXPECT_EQ(first, error.what()) << "an unchanged error hands out the same text";
    ParseError copy(error);
    EXPECT_STREQ("in fline 1: bad", copy.what());
    error.line = 0;
    EXPECT_STREQ("in f: bad", error.what());
    EXPECT_STREQ("in fline 1: bad", copy.what());
}

}  // namespace
}  // namespace Duskmar
