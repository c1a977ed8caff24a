/*
 * Checks GeneratorOptions by itself: its defaults, the flag words handed to ParseFlags, the
 * settings ReadRcFile takes from a .vornelrc, and the ParseError thrown on bad input. The tests
 * parse into fresh objects and compare their public fields. Those that read an rc file first enter
 * a temporary directory and redirect HOME, so that the file found is the one they wrote.
 */
#include "vornel/generator_options.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "lib/parse_error.h"
#include "support/scoped_env.h"
#include "vornel/trace_builder.h"

namespace Vornel {
namespace {

using namespace VornelTest;
using Duskmar::Testing::ScopedDirectory;
using Duskmar::Testing::ScopedEnv;

// Hands back a copy of the thrown error so that the caller can compare its fields. When nothing is
// thrown, the failure is recorded and a blank error returned, since FAIL() cannot be used in a
// function that returns a value.
Duskmar::ParseError FlagError(const std::vector<std::string>& words, const std::string& source)
{
    GeneratorOptions o;
    try {
        o.ParseFlags(words, source);
    } catch (const Duskmar::ParseError& e) {
        return e;
    }
    ADD_FAILURE() << "no error";
    return Duskmar::ParseError("", "", 0);
}

TEST(GeneratorOptions, Defaults)
{
    GeneratorOptions o;
    EXPECT_EQ(o.version, "6.18");
    // The build stamp varies, so only its length is held: "Mmm dd yyyy hh:mm:ss" takes 11 + 1 + 8
    // = 20 characters.
    EXPECT_EQ(o.build.size(), 20u);
    EXPECT_EQ(o.projectDir, "");
    EXPECT_EQ(o.chromatDir, "chromat_dir/");
    EXPECT_EQ(o.editDir, "edit_dir/");
    EXPECT_EQ(o.phdDir, "phd_dir/");
    EXPECT_EQ(o.polyDir, "poly_dir/");
    EXPECT_EQ(o.listFile, "");
    EXPECT_FALSE(o.overwrite);
    EXPECT_TRUE(o.strip);
    // Filled beforehand to show that HasListFile leaves its argument alone when it returns false.
    Duskmar::String name("unchanged");
    EXPECT_FALSE(o.HasListFile(name));
    EXPECT_STREQ(name.data, "unchanged");
}

TEST(GeneratorOptions, AppendSlash)
{
    // Empty must stay empty: with a slash added, "no directory given" would turn into the root
    // directory.
    EXPECT_EQ(GeneratorOptions::AppendSlash(""), "");
    EXPECT_EQ(GeneratorOptions::AppendSlash("a"), "a/");
    EXPECT_EQ(GeneratorOptions::AppendSlash("a/"), "a/");
    EXPECT_EQ(GeneratorOptions::AppendSlash("/"), "/");
}

TEST(GeneratorOptions, FlagsLongAndShort)
{
    GeneratorOptions o;
    // The lone "-" is the argument of -list, not a flag of its own.
    o.ParseFlags(
        {"-dir", "proj", "-list", "-", "-overwrite", "-nostrip", "-help", "--version"}, "X");
    EXPECT_EQ(o.projectDir, "proj/");
    EXPECT_EQ(o.listFile, "-");
    EXPECT_TRUE(o.overwrite);
    EXPECT_FALSE(o.strip);
    Duskmar::String name;
    EXPECT_TRUE(o.HasListFile(name));
    EXPECT_STREQ(name.data, "-");

    GeneratorOptions s;
    s.ParseFlags({"-d", "/abs/", "-l", "names", "-o", "-s", "-h", "--help", "-version"}, "X");
    EXPECT_EQ(s.projectDir, "/abs/");
    EXPECT_EQ(s.listFile, "names");
    EXPECT_TRUE(s.overwrite);
    EXPECT_FALSE(s.strip);
}

TEST(GeneratorOptions, FlagErrorsNameTheirSourceWithoutALine)
{
    struct Case {
        std::vector<std::string> words;
        std::string message;
    } cases[] = {
        {{"-o", "-d"}, "`-d' requires an argument."},
        {{"-dir"}, "`-dir' requires an argument."},
        {{"-l"}, "`-l' requires an argument."},
        {{"-o", "-O"}, "invalid flag `-O'"},
        {{"--dir", "x"}, "invalid flag `--dir'"},
    };
    for (const Case& c : cases) {
        Duskmar::ParseError e = FlagError(c.words, "COMMAND LINE");
        EXPECT_EQ(e.message, c.message);
        EXPECT_EQ(e.source, "COMMAND LINE");
        EXPECT_EQ(e.line, 0);
    }
}

TEST(GeneratorOptions, RcFileInCurrentDirectoryHidesTheOthers)
{
    TempDir cwd, home, shared;
    ScopedDirectory in(cwd.path);
    ScopedEnv h("HOME", home.path);
    ScopedEnv dp("DUSKMAR_PATH", shared.path);
    // The files are added from the last place searched to the first, and the earlier ones stay, so
    // each read shows the newcomer hiding the rest.
    WriteFile(shared / ".vornelrc", "phddir from_shared\n");
    {
        GeneratorOptions o;
        o.ReadRcFile();
        EXPECT_EQ(o.phdDir, "from_shared/");
    }
    WriteFile(home / ".vornelrc", "phddir from_home\n");
    {
        GeneratorOptions o;
        o.ReadRcFile();
        EXPECT_EQ(o.phdDir, "from_home/");
    }
    // Only the first word after a directory option counts ("q/ more" gives "q/"), and the two flag
    // lines add up.
    WriteFile(
        cwd / ".vornelrc", "flag -o -d p\nchromatdir c\nphddir /abs\npolydir q/ more\nflag -s\n");
    GeneratorOptions o;
    o.ReadRcFile();
    EXPECT_EQ(o.chromatDir, "c/");
    EXPECT_EQ(o.phdDir, "/abs/");
    EXPECT_EQ(o.polyDir, "q/");
    EXPECT_EQ(o.projectDir, "p/");
    EXPECT_TRUE(o.overwrite);
    EXPECT_FALSE(o.strip);
}

TEST(GeneratorOptions, NoRcFileIsNoError)
{
    TempDir cwd;
    ScopedDirectory in(cwd.path);
    ScopedEnv h("HOME", cwd.path);
    ScopedEnv dp("DUSKMAR_PATH", "");
    GeneratorOptions o;
    EXPECT_NO_THROW(o.ReadRcFile());
    EXPECT_EQ(o.phdDir, "phd_dir/");
}

TEST(GeneratorOptions, RcErrorsNameTheFileAndLine)
{
    TempDir cwd;
    ScopedDirectory in(cwd.path);
    ScopedEnv h("HOME", cwd.path);
    const std::string rc = cwd / ".vornelrc";
    struct Case {
        std::string text;
        int line;
        std::string message;
        std::string source;
    } cases[] = {
        {"#comment\n", 1, "invalid option: #comment", rc},
        {"\n\n  polydir\n", 3, "`polydir' requires an argument", rc},
        {"phddir\n", 1, "`phddir' requires an argument", rc},
        {"chromatdir\t\n", 1, "`chromatdir' requires an argument", rc},
        {"Flag -o\n", 1, "invalid option: Flag", rc},
        {"flag -o\nflag -q\n", 0, "invalid flag `-q'", ".vornelrc file"},
        {"flag -d\n", 0, "`-d' requires an argument.", ".vornelrc file"},
    };
    for (const Case& c : cases) {
        WriteFile(rc, c.text);
        GeneratorOptions o;
        try {
            o.ReadRcFile();
            ADD_FAILURE() << c.text;
        } catch (const Duskmar::ParseError& e) {
            EXPECT_EQ(e.message, c.message) << c.text;
            EXPECT_EQ(e.line, c.line) << c.text;
            EXPECT_EQ(e.source, c.source) << c.text;
        }
    }
}

}  // namespace
}  // namespace Vornel
