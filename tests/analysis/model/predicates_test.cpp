/*
 * Checks the predicates that decide whether a name is selected, both directly and through their
 * common base class. One accepts every name; the other searches the name for an extended regular
 * expression. The expression is prepared in the constructor, which throws if the pattern is
 * malformed, so a matcher that exists can be applied to names without a further error check.
 */
#include "analysis/model/predicates.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>

namespace Duskmar {
namespace {

TEST(StringTrue, SelectsEveryName)
{
    // A const object, so the call operator has to be const as well.
    const StringTrue all;
    const StringPredicate& predicate = all;
    EXPECT_TRUE(predicate("read1"));
    EXPECT_TRUE(predicate(""));
}

TEST(ReMatcher, ExtendedUnanchoredCaseSensitiveMatching)
{
    struct Case {
        const char* pattern;
        const char* name;
        bool selected;
    };
    // A match anywhere in the name is enough unless the pattern anchors it. An optional group is
    // taken whole or not at all, so ^r(12)?x$ accepts rx and r12x but not r1x.
    const Case cases[] = {
        {"B", "aBc", true},
        {"B", "Bxx", true},
        {"B", "abc", false},  // case-sensitive
        {"^B", "aBc", false},  // anchored at the start
        {"^B", "Bxx", true},
        {"c$", "aBc", true},
        {"c$", "cab", false},
        {"s1|s2", "x_s2_f", true},  // alternation without escapes
        {"s1|s2", "x_s3_f", false},
        {"a+b", "xaaab", true},  // repetition without escapes
        {"^r(12)?x$", "rx", true},
        {"^r(12)?x$", "r12x", true},
        {"^r(12)?x$", "r1x", false},
        {"[0-9]{3}", "ab123", true},
        {"[0-9]{3}", "ab12", false},
        {"", "anything", true},
    };
    for (const Case& c : cases) {
        ReMatcher matcher(c.pattern);
        EXPECT_EQ(matcher(c.name), c.selected) << c.pattern << " on " << c.name;
    }
}

TEST(ReMatcher, WorksThroughTheBaseAndIsNotCopyable)
{
    // The matcher is deleted through the base pointer, which needs a virtual destructor in
    // StringPredicate.
    std::unique_ptr<StringPredicate> predicate(new ReMatcher("^abc"));
    EXPECT_TRUE((*predicate)("abcdef"));
    EXPECT_FALSE((*predicate)("xabc"));
    // A member-by-member copy would leave two objects that both release the same expression.
    static_assert(
        !std::is_copy_constructible<ReMatcher>::value, "ReMatcher owns its compiled expression");
    static_assert(
        !std::is_copy_assignable<ReMatcher>::value, "ReMatcher owns its compiled expression");
}

TEST(ReMatcher, BadPatternThrowsBadRegexp)
{
    // An open group, an open bracket, a repetition with nothing before it, and bounds in the wrong
    // order, 2 above 1.
    for (const char* pattern : {"(abc", "a[b", "*x{", "a{2,1}"}) {
        try {
            ReMatcher matcher(pattern);
            // Reached only if the constructor returned. FAIL leaves the test function, so later
            // patterns are then not tried.
            FAIL() << "accepted " << pattern;
        } catch (const BadRegexp& e) {
            EXPECT_STREQ(e.Pattern(), pattern);
            EXPECT_EQ(std::string(e.what()),
                std::string("invalid regular expression: `") + pattern + "'");
        }
    }
}

TEST(BadRegexp, IsAStdException)
{
    const BadRegexp error("(x");
    const std::exception& base = error;
    EXPECT_STREQ(base.what(), "invalid regular expression: `(x'");
    const BadRegexp copy(error);
    EXPECT_STREQ(copy.Pattern(), "(x");
}

}  // namespace
}  // namespace Duskmar
