#include "lib/text_suffix.h"

#include <gtest/gtest.h>

#include <string>

namespace Duskmar {
namespace {

struct SuffixCase {
    std::string text;
    std::string tail;
    bool endsWith;
};

const SuffixCase kSuffixes[] = {
    {"read1.phd.1", ".phd.1", true},
    {"read1.phd.1", "read1.phd.1", true},
    {"read1.phd.1", "", true},
    {"", "", true},
    {"", ".gz", false},
    {"gz", ".gz", false},  // the tail longer than the text
    {"read1.phd.1.gz", ".phd.1", false},  // inside, not at the end
    {"read1.PHD.1", ".phd.1", false},  // case counts
    {std::string("a\0b", 3), std::string("\0b", 2), true},
};

TEST(TextSuffixTest, EndsWithOnlyTheLastCharsOfTheText)
{
    for (const SuffixCase& c : kSuffixes) {
        SCOPED_TRACE('"' + c.text + "\" / \"" + c.tail + '"');
        EXPECT_EQ(EndsWith(c.text, c.tail), c.endsWith);
    }
}

}  // namespace
}  // namespace Duskmar
