#include "lib/line_words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Duskmar {
namespace {

using Words = std::vector<std::string>;

struct LineCase {
    std::string line;
    Words words;
};

// Every white space char of the C locale splits, \v and \f as well as a
// carriage return left at a line's end; nothing else does.
const LineCase kLines[] = {
    {"", {}},
    {" \t\n\v\f\r", {}},
    {"word", {"word"}},
    {"  CT{  ", {"CT{"}},
    {"a b\tc\nd\ve\ff\rg", {"a", "b", "c", "d", "e", "f", "g"}},
    {"PHD_FILE: read1.phd.1\r", {"PHD_FILE:", "read1.phd.1"}},
    {"x,y;z", {"x,y;z"}},
    {std::string("a\0b c", 5), {std::string("a\0b", 3), "c"}},
    {"\xa0"
     "a\x85",
        {"\xa0"
         "a\x85"}},
};

TEST(LineWordsTest, SplitsAtWhiteSpaceOnly)
{
    for (const LineCase& c : kLines) {
        SCOPED_TRACE('"' + c.line + '"');
        EXPECT_EQ(LineWords(c.line), c.words);
        EXPECT_EQ(HasWord(c.line), !c.words.empty());
    }
}

}  // namespace
}  // namespace Duskmar
