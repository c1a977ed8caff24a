/*
 * Compares the help text of Application::Usage() with fixed expectations, line by line or as a
 * whole. The text is not constant: its last column, the version and one footnote are filled from
 * the public settings of the Application object. The tests therefore set fields, call Usage() and
 * look at the resulting lines. They address lines by position, so adding or removing a flag means
 * adjusting the full text, the count of 37 and the line numbers together.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "analysis/app/application.h"

namespace Duskmar {
namespace {

// The literals join into one string that is compared exactly, so spacing matters down to the
// blanks at the end of the -group and -rcfile lines, where the default is empty. The empty lines
// at the start and end belong to the text.
const char kDefaultUsage[] =
    "\n"
    "DUSKMAR  Version 6.18\n"
    " -------------------------------------------------------------------------\n"
    " flag               function                    arguments          default\n"
    " ---------------    ------------------------    ---------------    -------\n"
    " -ace       (-a)    set ace file                ace file\n"
    " -block             set/remove output blocks    +/- block name\n"
    " -clear             remove DuskMar tags\n"
    " -dir       (-d)    set data directory          directory\n"
    " -flanking  (-f)    set site flanking length    0 - 50             10\n"
    " -group     (-g)    select reads                regular exp.       \n"
    " -help      (-h)    print this information\n"
    " -inav              indel navigation file       * file/on/off      indel.nav\n"
    " -indel     (-i)    mark indels                 ** 1 - 30          off\n"
    " -iscore            score limit for indels      0 - 99             80\n"
    " -ms                mark microsatellites        * on/off/x         off\n"
    " -nav       (-n)    set navigation file         * file/on/off      duskmar.nav\n"
    " -output    (-o)    set output file             * file/on/off      duskmar.out\n"
    " -quality   (-q)    set quality limit           0 - 50             25\n"
    " -rank      (-r)    set rank limit              * 1 - 6            0\n"
    " -rcfile            load config from file       config file        \n"
    " -ref               show reference positions    * ref ID/on/off    .REF\n"
    " -refcomp           compare with reference      * ref ID/on/off    .REF\n"
    " -source    (-s)    set source ID positions     posn1 posn2\n"
    " -score             set score limit             0 - 99             70\n"
    " -snp               mark SNPs                   * het/hom/on/off   on\n"
    " -tag       (-t)    set tag type                g / p / r          genotype\n"
    " -update            update ace and phd files    * on/off           on\n"
    " -verbosity (-v)    set verbosity               0 / 1 / 2          0\n"
    " -version           print DuskMar version\n"
    " -window    (-w)    set window length           5 - 50             20\n"
    " -xml               print output in XML         * on/off           off\n"
    "\n"
    " * The argument is optional.\n"
    " ** This optional argument sets the upper limit for indel length (default 15)\n"
    " -------------------------------------------------------------------------\n"
    "\n";

// Splits at newlines and drops them. A closing newline does not add an empty entry, but an empty
// line does, so the blank first and last lines of the usage text are both counted.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

TEST(UsageTextTest, BuiltInDefaultsGiveTheWholeText)
{
    Application application;
    EXPECT_EQ(application.Usage(), kDefaultUsage);
    // The other tests pick lines by number and rely on this count.
    EXPECT_EQ(Lines(application.Usage()).size(), 37u);
}

TEST(UsageTextTest, DefaultColumnFollowsTheSettings)
{
    // Each field gets a value that differs from its built-in default, so a line still printing the
    // default cannot pass.
    Application application;
    application.version = "7.0";
    application.projectDir = "data/";
    application.flankingLength = 3;
    application.indelNavFile = "i";
    application.indelDetection = true;
    // 33.25 and 72.5 have exact binary forms, so the printed digits show no rounding.
    application.indelScoreLimit = 33.25f;
    application.microsatelliteMode = 2;
    application.navFile = "n";
    application.outputFile = "o";
    application.qualityLimit = 7;
    application.rankLimit = 6;
    application.refId = "_R";
    application.scoreLimit = 72.5f;
    application.snpMode = 2;
    application.tagType = "rank";
    application.update = false;
    // Outside the 0 / 1 / 2 that the help lists: Usage() prints the setting as it stands and does
    // not check it.
    application.verbosity = 3;
    application.qualityWindow = 50;
    application.xml = true;
    application.maxIndelLength = 30;
    const std::vector<std::string> lines = Lines(application.Usage());
    // An assertion and not an expectation, because the indexing below would run past the end of a
    // shorter text.
    ASSERT_EQ(lines.size(), 37u);
    const struct {
        std::size_t line;
        const char* text;
    } expected[] = {
        {2, "DUSKMAR  Version 7.0"},
        {9, " -dir       (-d)    set data directory          directorydata/"},
        {10, " -flanking  (-f)    set site flanking length    0 - 50             3"},
        {13, " -inav              indel navigation file       * file/on/off      i"},
        {14, " -indel     (-i)    mark indels                 ** 1 - 30          on"},
        {15, " -iscore            score limit for indels      0 - 99             33.25"},
        {16, " -ms                mark microsatellites        * on/off/x         x"},
        {17, " -nav       (-n)    set navigation file         * file/on/off      n"},
        {18, " -output    (-o)    set output file             * file/on/off      o"},
        {19, " -quality   (-q)    set quality limit           0 - 50             7"},
        {20, " -rank      (-r)    set rank limit              * 1 - 6            6"},
        {22, " -ref               show reference positions    * ref ID/on/off    _R"},
        {23, " -refcomp           compare with reference      * ref ID/on/off    _R"},
        {25, " -score             set score limit             0 - 99             72.5"},
        {26, " -snp               mark SNPs                   * het/hom/on/off   het"},
        {27, " -tag       (-t)    set tag type                g / p / r          rank"},
        {28, " -update            update ace and phd files    * on/off           off"},
        {29, " -verbosity (-v)    set verbosity               0 / 1 / 2          3"},
        {31, " -window    (-w)    set window length           5 - 50             50"},
        {32, " -xml               print output in XML         * on/off           on"},
        {35, " ** This optional argument sets the upper limit for indel length (default 30)"},
    };
    for (const auto& e : expected)
        EXPECT_EQ(lines[e.line - 1], e.text) << "line " << e.line;
}

TEST(UsageTextTest, ModeWords)
{
    // The two modes are independent and share a loop only to save cases. The same number means
    // different things in each: 1 is "on" for microsatellites but "hom" for SNPs, and 3 is "on"
    // for SNPs, while for microsatellites it falls back to "off" just like 0.
    const struct {
        int microsatellites;
        int snp;
        const char* msWord;
        const char* snpWord;
    } cases[] = {
        {0, 0, "off", "off"}, {1, 1, "on", "hom"}, {2, 2, "x", "het"}, {3, 3, "off", "on"}};
    for (const auto& c : cases) {
        Application application;
        application.microsatelliteMode = c.microsatellites;
        application.snpMode = c.snp;
        const std::vector<std::string> lines = Lines(application.Usage());
        EXPECT_EQ(lines[15],
            std::string(" -ms                mark microsatellites        * on/off/x         ") +
                c.msWord);
        EXPECT_EQ(lines[25],
            std::string(" -snp               mark SNPs                   * het/hom/on/off   ") +
                c.snpWord);
    }
}

}  // namespace
}  // namespace Duskmar
