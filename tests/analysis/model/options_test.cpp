/*
 * Checks the defaults of the analysis options and the way setters normalise file and directory
 * names. Tables pair an input with the value to be stored, and each row starts from a fresh
 * Options object, so that no earlier value can hide a setter that does nothing. The free helpers
 * for suffixes and word splitting are tested directly as well.
 */
#include "analysis/model/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Duskmar {
namespace {

TEST(OptionsTest, ConstructorSetsTheRecordDefaults)
{
    Options options;
    EXPECT_FLOAT_EQ(options.scoreLimit, 70.0f);
    EXPECT_FLOAT_EQ(options.indelScoreLimit, 80.0f);
    EXPECT_EQ(options.snpMode, 3);
    EXPECT_EQ(options.maxIndelLength, 15);
    EXPECT_EQ(options.tagSource, "duskMar");
    EXPECT_TRUE(options.update);
    EXPECT_TRUE(options.lowMemory);
    // The parentheses select the count and value constructor: eight entries, each with the value
    // 8.
    EXPECT_EQ(options.minRepeatCopies, std::vector<unsigned long>(8, 8));
    // Checked before the loop, since a loop over an empty vector would pass without testing
    // anything.
    ASSERT_EQ(options.blockEnabled.size(), 11u);
    for (bool enabled : options.blockEnabled)
        EXPECT_TRUE(enabled);
}

TEST(OptionsTest, GetSourceIdCopiesBothFields)
{
    Options options;
    // The char holds either a length or, together with a start of -1, a delimiter character.
    // GetSourceId hands both on without interpreting them.
    options.sourceIdLength = '_';
    options.sourceIdStart = -1;
    char length = 0;
    int start = 0;
    options.GetSourceId(length, start);
    EXPECT_EQ(length, '_');
    EXPECT_EQ(start, -1);
}

TEST(OptionsTest, NavFileNamesEndInNav)
{
    // The suffix includes its dot and counts only at the very end: nav becomes nav.nav, and
    // x.nav.old gets a second .nav.
    const struct {
        const char* name;
        const char* stored;
    } cases[] = {
        {"duskmar.nav", "duskmar.nav"},
        {"duskmar", "duskmar.nav"},
        {"", ".nav"},
        {"a", "a.nav"},
        {"x.nav.old", "x.nav.old.nav"},
        {"nav", "nav.nav"},
        {".nav", ".nav"},
    };
    for (const auto& c : cases) {
        Options options;
        options.SetNavFile(c.name);
        options.SetIndelNavFile(c.name);
        EXPECT_EQ(options.navFile, c.stored) << c.name;
        EXPECT_EQ(options.indelNavFile, c.stored) << c.name;
    }
}

TEST(OptionsTest, AddSuffixIfMissingTestsOnlyTheEnd)
{
    EXPECT_EQ(AddSuffixIfMissing("a.nav", ".nav"), "a.nav");
    EXPECT_EQ(AddSuffixIfMissing("a.nava", ".nav"), "a.nava.nav");
    // The name is shorter than the suffix, so the comparison must not reach back before the start
    // of the text.
    EXPECT_EQ(AddSuffixIfMissing("av", ".nav"), "av.nav");
    EXPECT_EQ(AddSuffixIfMissing("name", ""), "name");
}

TEST(OptionsTest, DirectoryRuleEndsNonEmptyValuesInSlash)
{
    // A value that already ends in a slash is left alone, so storing a directory twice doesn't
    // double the slash.
    const struct {
        const char* value;
        const char* stored;
    } cases[] = {
        {"edit_dir", "edit_dir/"},
        {"edit_dir/", "edit_dir/"},
        {".", "./"},
        {"", ""},
        {"/abs/path", "/abs/path/"},
        {"/", "/"},
    };
    for (const auto& c : cases) {
        Options options;
        options.SetAceDir(c.value);
        options.SetPhdDir(c.value);
        options.SetPolyDir(c.value);
        EXPECT_EQ(options.aceDir, c.stored) << c.value;
        EXPECT_EQ(options.phdDir, c.stored) << c.value;
        EXPECT_EQ(options.polyDir, c.stored) << c.value;
    }
}

TEST(OptionsTest, SplitWordsSeparatesAtBlanksTabsAndNewlines)
{
    using Words = std::vector<std::string>;
    // Separators in a row, or at the end of the text, yield no empty words.
    EXPECT_EQ(SplitWords("flag -xml  -lomem\toff\n"), (Words{"flag", "-xml", "-lomem", "off"}));
    EXPECT_EQ(SplitWords("  one"), Words{"one"});
    // A carriage return is not a separator and stays inside the word.
    EXPECT_EQ(SplitWords("a\rb"), Words{"a\rb"});
    EXPECT_EQ(SplitWords(""), Words{});
    EXPECT_EQ(SplitWords(" \t\n "), Words{});
}

}  // namespace
}  // namespace Duskmar
