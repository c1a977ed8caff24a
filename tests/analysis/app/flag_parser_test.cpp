/*
 * Feeds word lists to Options::ParseFlags and checks the option fields it sets, the status it
 * throws and the exact text it writes to standard error. Parse makes one such call and packs the
 * throw and the text into an Outcome. ExpectAccepted and ExpectRejected run tables of cases
 * through Parse, building a fresh Options for each row so that no setting carries over. Tests that
 * need a preset field, another source name or the state left by a rejection call Parse themselves.
 */
#include "analysis/app/flag_parser.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "analysis/model/options.h"
#include "support/captured_output.h"

namespace Duskmar {
namespace {

using Words = std::vector<std::string>;

// The trailing space belongs to the name. The parser puts the colon straight after the source, so
// messages read "ERROR in COMMAND LINE : ", while a source without the space has the colon
// directly behind it.
const char kCommandLine[] = "COMMAND LINE ";

// What one call of the parser wrote to standard error and threw.
struct Outcome {
    bool threw = false;
    // Stays 0 when nothing was thrown; read it together with threw.
    int thrown = 0;
    std::string errors;
};

// Changes options in place, so a caller can still look at what was set before a throw. Only an int
// exception becomes part of the Outcome; one of another type leaves this function and fails the
// test.
Outcome Parse(Options& options, const Words& words, const std::string& source = kCommandLine)
{
    // Must be set up before the call, and outlive the catch below, so that text written ahead of a
    // throw is still collected.
    Testing::CapturedOutput captured(
        Testing::CapturedOutput::kStderr, Testing::CapturedOutput::kStreamBuffer);
    Outcome outcome;
    try {
        options.ParseFlags(source, words);
    } catch (int status) {
        outcome.threw = true;
        outcome.thrown = status;
    }
    // Placed after the try block, where the normal and the throwing path meet.
    outcome.errors = captured.Finish();
    return outcome;
}

// The brackets keep empty words and word borders visible in a failure message: "-dir" followed by
// an empty word gives "[-dir][]".
std::string Joined(const Words& words)
{
    std::string text;
    for (const std::string& word : words)
        text += "[" + word + "]";
    return text;
}

struct AcceptedCase {
    Words words;
    // Looks only at the fields its row is about; ExpectAccepted itself checks that there was no
    // throw and no error text.
    std::function<void(const Options&)> check;
};

void ExpectAccepted(const std::vector<AcceptedCase>& cases)
{
    for (const AcceptedCase& c : cases) {
        Options options;
        Outcome outcome = Parse(options, c.words);
        EXPECT_FALSE(outcome.threw) << Joined(c.words);
        EXPECT_EQ(outcome.errors, "") << Joined(c.words);
        // A failure inside check reports the line of the lambda but not the words parsed, so the
        // trace adds them. It lasts until the end of this pass of the loop.
        SCOPED_TRACE(Joined(c.words));
        c.check(options);
    }
}

TEST(FlagParserTest, EmptyListChangesNothing)
{
    Options options;
    // These two fields are set beforehand to show that parsing does not reset them. tagSource and
    // scoreLimit are left alone, so the checks on them pin the defaults of a new Options.
    options.aceFile = "kept.ace";
    options.rankLimit = 5;
    Outcome outcome = Parse(options, {});
    EXPECT_FALSE(outcome.threw);
    EXPECT_EQ(outcome.errors, "");
    EXPECT_EQ(options.aceFile, "kept.ace");
    EXPECT_EQ(options.rankLimit, 5);
    EXPECT_EQ(options.tagSource, "duskMar");
    EXPECT_FLOAT_EQ(options.scoreLimit, 70.0f);
}

TEST(FlagParserTest, FileDirectoryAndWordArguments)
{
    // A required argument is the next word even when that begins with a dash, so "-odd.ace" and
    // "-h" are values here. A directory gains a closing slash if it lacks one: "." becomes "./",
    // "data/" stays as it is, and an empty name stays empty instead of turning into the root. Tag
    // kinds are stored as the full word, whether the letter or the word was given.
    ExpectAccepted({
        {{"-a", "x.ace"}, [](const Options& o) { EXPECT_EQ(o.aceFile, "x.ace"); }},
        {{"-ace", "-odd.ace"}, [](const Options& o) { EXPECT_EQ(o.aceFile, "-odd.ace"); }},
        {{"-d", "."}, [](const Options& o) { EXPECT_EQ(o.projectDir, "./"); }},
        {{"-d", "data/"}, [](const Options& o) { EXPECT_EQ(o.projectDir, "data/"); }},
        {{"-dir", "data"}, [](const Options& o) { EXPECT_EQ(o.projectDir, "data/"); }},
        {{"-dir", ""}, [](const Options& o) { EXPECT_EQ(o.projectDir, ""); }},
        {{"-g", "^A.*"}, [](const Options& o) { EXPECT_EQ(o.groupRegex, "^A.*"); }},
        {{"-group", "-h"}, [](const Options& o) { EXPECT_EQ(o.groupRegex, "-h"); }},
        {{"-tagsource", "mine"}, [](const Options& o) { EXPECT_EQ(o.tagSource, "mine"); }},
        {{"-t", "g"}, [](const Options& o) { EXPECT_EQ(o.tagType, "genotype"); }},
        {{"-tag", "genotype"}, [](const Options& o) { EXPECT_EQ(o.tagType, "genotype"); }},
        {{"-t", "p"}, [](const Options& o) { EXPECT_EQ(o.tagType, "polymorphism"); }},
        {{"-t", "polymorphism"}, [](const Options& o) { EXPECT_EQ(o.tagType, "polymorphism"); }},
        {{"-t", "r"}, [](const Options& o) { EXPECT_EQ(o.tagType, "rank"); }},
        {{"-tag", "rank"}, [](const Options& o) { EXPECT_EQ(o.tagType, "rank"); }},
    });
}

TEST(FlagParserTest, SwitchesWithoutArguments)
{
    // These rows see each field only after its flag was given. That keepBackups starts out false
    // shows in WordsBeforeTheRejectedOneTakeEffect.
    ExpectAccepted({
        {{"-clear"}, [](const Options& o) { EXPECT_TRUE(o.clearTags); }},
        {{"-extended_genotype"}, [](const Options& o) { EXPECT_TRUE(o.extendedGenotype); }},
        {{"-idat"}, [](const Options& o) { EXPECT_TRUE(o.indelData); }},
        {{"-inhibitcleartags"}, [](const Options& o) { EXPECT_TRUE(o.inhibitClearTags); }},
        {{"-keep"}, [](const Options& o) { EXPECT_TRUE(o.keepBackups); }},
    });
}

TEST(FlagParserTest, NumbersWithinTheirRanges)
{
    // Both ends of the ranges must pass: 0 and 50 for -f, 5 and 50 for -w, 0 and 3 for -v. Whole
    // numbers are read up to the first other character, so "12x" counts as 12, whereas "x12" is
    // refused in NumbersOutOfRange. -v and -iscore may stand alone and then give 0 and 80. When an
    // option is repeated the last one wins: 3, then 7, leaves 7.
    ExpectAccepted({
        {{"-f", "0"}, [](const Options& o) { EXPECT_EQ(o.flankingLength, 0); }},
        {{"-flanking", "50"}, [](const Options& o) { EXPECT_EQ(o.flankingLength, 50); }},
        {{"-q", "12x"}, [](const Options& o) { EXPECT_EQ(o.qualityLimit, 12); }},
        {{"-quality", "50"}, [](const Options& o) { EXPECT_EQ(o.qualityLimit, 50); }},
        {{"-w", "5"}, [](const Options& o) { EXPECT_EQ(o.qualityWindow, 5); }},
        {{"-window", "50"}, [](const Options& o) { EXPECT_EQ(o.qualityWindow, 50); }},
        {{"-v", "3"}, [](const Options& o) { EXPECT_EQ(o.verbosity, 3); }},
        {{"-verbosity", "0"}, [](const Options& o) { EXPECT_EQ(o.verbosity, 0); }},
        {{"-v"}, [](const Options& o) { EXPECT_EQ(o.verbosity, 0); }},
        {{"-iscore"}, [](const Options& o) { EXPECT_FLOAT_EQ(o.indelScoreLimit, 80.0f); }},
        {{"-iscore", "99"}, [](const Options& o) { EXPECT_FLOAT_EQ(o.indelScoreLimit, 99.0f); }},
        {{"-iscore", "0.5"}, [](const Options& o) { EXPECT_FLOAT_EQ(o.indelScoreLimit, 0.5f); }},
        {{"-f", "3", "-f", "7"}, [](const Options& o) { EXPECT_EQ(o.flankingLength, 7); }},
    });
}

TEST(FlagParserTest, IndelLength)
{
    ExpectAccepted({
        {{"-indel"},
            [](const Options& o) {
                // The option switches detection on by itself; the length is optional and falls
                // back to 30.
                EXPECT_TRUE(o.indelDetection);
                EXPECT_EQ(o.maxIndelLength, 30);
            }},
        {{"-i", "50"},
            [](const Options& o) {
                EXPECT_TRUE(o.indelDetection);
                EXPECT_EQ(o.maxIndelLength, 50);
            }},
        {{"-i", "1"}, [](const Options& o) { EXPECT_EQ(o.maxIndelLength, 1); }},
        {{"-i", "-xml"},
            [](const Options& o) {
                // An optional argument is not taken from a word that begins with a dash. The
                // length therefore stays at 30 and -xml is parsed as an option of its own.
                EXPECT_EQ(o.maxIndelLength, 30);
                EXPECT_TRUE(o.xml);
            }},
    });
}

TEST(FlagParserTest, ScoreAndRankModes)
{
    // A bare -r and "on" both give 4, "off" gives 0, and a number from 1 to 6 is stored as it is.
    ExpectAccepted({
        {{"-r"}, [](const Options& o) { EXPECT_EQ(o.rankLimit, 4); }},
        {{"-rank", "off"}, [](const Options& o) { EXPECT_EQ(o.rankLimit, 0); }},
        {{"-r", "On"}, [](const Options& o) { EXPECT_EQ(o.rankLimit, 4); }},
        {{"-r", "1"}, [](const Options& o) { EXPECT_EQ(o.rankLimit, 1); }},
        {{"-r", "6"}, [](const Options& o) { EXPECT_EQ(o.rankLimit, 6); }},
        {{"-r", "2", "-score"},
            [](const Options& o) {
                // -score cancels the limit of 2 set just before it, so the order of the two
                // options matters. Without a number of its own it leaves the score limit at 70.
                EXPECT_EQ(o.rankLimit, 0);
                EXPECT_FLOAT_EQ(o.scoreLimit, 70.0f);
            }},
        {{"-r", "-score", "72.5"},
            [](const Options& o) {
                // -r does not swallow the word -score. That word is parsed as the next option,
                // takes 72.5 as its argument and leaves the rank limit at 0.
                EXPECT_EQ(o.rankLimit, 0);
                EXPECT_FLOAT_EQ(o.scoreLimit, 72.5f);
            }},
        {{"-score", "0"}, [](const Options& o) { EXPECT_FLOAT_EQ(o.scoreLimit, 0.0f); }},
    });
}

TEST(FlagParserTest, KeywordOptions)
{
    // A bare flag means the same as "on", and the keywords match in any case. Several rows first
    // set the opposite value, as in "-lomem OFF -lomem", so that the result must come from the
    // last flag and not from a default. For -ms, off, on and x give 0, 1 and 2. For -snp, off,
    // hom, het and on give 0, 1, 2 and 3, where 3 is the sum of the hom and het values.
    ExpectAccepted({
        {{"-lomem", "off"}, [](const Options& o) { EXPECT_FALSE(o.lowMemory); }},
        {{"-lomem", "OFF", "-lomem"}, [](const Options& o) { EXPECT_TRUE(o.lowMemory); }},
        {{"-lomem", "off", "-lomem", "oN"}, [](const Options& o) { EXPECT_TRUE(o.lowMemory); }},
        {{"-update", "Off"}, [](const Options& o) { EXPECT_FALSE(o.update); }},
        {{"-update", "off", "-update"}, [](const Options& o) { EXPECT_TRUE(o.update); }},
        {{"-xml"}, [](const Options& o) { EXPECT_TRUE(o.xml); }},
        {{"-xml", "on"}, [](const Options& o) { EXPECT_TRUE(o.xml); }},
        {{"-xml", "ON", "-xml", "off"}, [](const Options& o) { EXPECT_FALSE(o.xml); }},
        {{"-ms"}, [](const Options& o) { EXPECT_EQ(o.microsatelliteMode, 1); }},
        {{"-ms", "off"}, [](const Options& o) { EXPECT_EQ(o.microsatelliteMode, 0); }},
        {{"-ms", "x"}, [](const Options& o) { EXPECT_EQ(o.microsatelliteMode, 2); }},
        {{"-ms", "X", "-ms", "on"}, [](const Options& o) { EXPECT_EQ(o.microsatelliteMode, 1); }},
        {{"-snp", "off"}, [](const Options& o) { EXPECT_EQ(o.snpMode, 0); }},
        {{"-snp", "hom"}, [](const Options& o) { EXPECT_EQ(o.snpMode, 1); }},
        {{"-snp", "Het"}, [](const Options& o) { EXPECT_EQ(o.snpMode, 2); }},
        {{"-snp", "off", "-snp", "ON"}, [](const Options& o) { EXPECT_EQ(o.snpMode, 3); }},
        {{"-snp", "off", "-snp"}, [](const Options& o) { EXPECT_EQ(o.snpMode, 3); }},
    });
}

TEST(FlagParserTest, SwitchOrFileOptions)
{
    // The word after these options is read in one of three ways: "on" or "off" in any case is a
    // switch, another word is a name that also switches the option on, and a word beginning with a
    // dash is left to be parsed as the next option.
    ExpectAccepted({
        {{"-o"},
            [](const Options& o) {
                EXPECT_TRUE(o.outputToFile);
                // An empty name goes with output that is switched on, so code that asks whether
                // output is wanted has to test outputToFile and not the name.
                EXPECT_EQ(o.outputFile, "");
            }},
        {{"-o", "on", "-o", "off"}, [](const Options& o) { EXPECT_FALSE(o.outputToFile); }},
        {{"-output", "report.txt"},
            [](const Options& o) {
                EXPECT_TRUE(o.outputToFile);
                EXPECT_EQ(o.outputFile, "report.txt");
            }},
        {{"-o", "-xml"},
            [](const Options& o) {
                EXPECT_TRUE(o.outputToFile);
                EXPECT_EQ(o.outputFile, "");
                EXPECT_TRUE(o.xml);
            }},
        {{"-n", "Off"}, [](const Options& o) { EXPECT_FALSE(o.writeNav); }},
        {{"-nav", "sites"},
            [](const Options& o) {
                EXPECT_TRUE(o.writeNav);
                EXPECT_EQ(o.navFile, "sites");
            }},
        {{"-inav"},
            [](const Options& o) {
                EXPECT_TRUE(o.writeIndelNav);
                EXPECT_EQ(o.indelNavFile, "");
            }},
        {{"-inav", "ON", "-inav", "OFF"}, [](const Options& o) { EXPECT_FALSE(o.writeIndelNav); }},
        {{"-inav", "Indels.Nav"},
            [](const Options& o) {
                EXPECT_TRUE(o.writeIndelNav);
                // The name keeps its capitals, although "ON" and "OFF" are matched without regard
                // to case.
                EXPECT_EQ(o.indelNavFile, "Indels.Nav");
            }},
        {{"-ref"}, [](const Options& o) { EXPECT_EQ(o.refMode, 1); }},
        {{"-ref", "off"}, [](const Options& o) { EXPECT_EQ(o.refMode, 0); }},
        {{"-ref", "_Ref"},
            [](const Options& o) {
                // -ref and -refcomp share refMode and refId. The flag picks mode 1 or 2, "off"
                // gives 0 for both, and a word that is no keyword is stored as the id.
                EXPECT_EQ(o.refMode, 1);
                EXPECT_EQ(o.refId, "_Ref");
            }},
        {{"-refcomp"}, [](const Options& o) { EXPECT_EQ(o.refMode, 2); }},
        {{"-refcomp", "on"}, [](const Options& o) { EXPECT_EQ(o.refMode, 2); }},
        {{"-refcomp", "OFF"}, [](const Options& o) { EXPECT_EQ(o.refMode, 0); }},
        {{"-refcomp", "hg19"},
            [](const Options& o) {
                EXPECT_EQ(o.refMode, 2);
                EXPECT_EQ(o.refId, "hg19");
            }},
    });
}

TEST(FlagParserTest, MinimumRepeatCopies)
{
    using Copies = std::vector<unsigned long>;
    // -md collects numbers until the list ends or a word begins with a dash, so -xml after "4 5"
    // is parsed as an option. No number at all is accepted and leaves the list empty.
    ExpectAccepted({
        {{"-md"}, [](const Options& o) { EXPECT_EQ(o.minRepeatCopies, Copies{}); }},
        {{"-md", "4", "5", "-xml"},
            [](const Options& o) {
                EXPECT_EQ(o.minRepeatCopies, (Copies{4, 5}));
                EXPECT_TRUE(o.xml);
            }},
        {{"-md", "0", "12x"},
            [](const Options& o) {
                // Zero is an accepted count, and "12x" is again read only up to the x.
                EXPECT_EQ(o.minRepeatCopies, (Copies{0, 12}));
            }},
    });
}

TEST(FlagParserTest, SourceIdentifier)
{
    // Two numbers name the first and last character, counted from 1 and both included. They are
    // stored as a start counted from 0 and a length: 3 and 5 give start 3 - 1 = 2 and length 5 - 3
    // + 1 = 3.
    ExpectAccepted({
        {{"-source", "/_"},
            [](const Options& o) {
                // In the "/c" form the start of -1 is a marker and the length field holds the
                // character code itself. Code that reads these fields must look at the start
                // before it uses the length as a count.
                EXPECT_EQ(o.sourceIdStart, -1);
                EXPECT_EQ(o.sourceIdLength, '_');
            }},
        {{"-source", "3", "5"},
            [](const Options& o) {
                EXPECT_EQ(o.sourceIdStart, 2);
                EXPECT_EQ(o.sourceIdLength, 3);
            }},
        {{"-s", "1", "127"},
            [](const Options& o) {
                EXPECT_EQ(o.sourceIdStart, 0);
                // The longest length accepted; a range from 1 to 128 is refused in
                // BadSourceIdentifiers.
                EXPECT_EQ(o.sourceIdLength, 127);
            }},
        {{"-s", "4", "4"},
            [](const Options& o) {
                EXPECT_EQ(o.sourceIdStart, 3);
                // Equal numbers are allowed and select a single character: 4 - 4 + 1 = 1.
                EXPECT_EQ(o.sourceIdLength, 1);
            }},
        {{"-s", "3", "5", "-s", "off"},
            [](const Options& o) {
                EXPECT_EQ(o.sourceIdStart, 0);
                EXPECT_EQ(o.sourceIdLength, 0);
            }},
        {{"-s", "/-", "-s", "OFF", "-xml"},
            [](const Options& o) {
                // "off" has to clear the -1 marker as well as the length, or the character form
                // would stay in force. It takes no second argument, so -xml is still seen as an
                // option.
                EXPECT_EQ(o.sourceIdStart, 0);
                EXPECT_EQ(o.sourceIdLength, 0);
                EXPECT_TRUE(o.xml);
            }},
    });
}

TEST(FlagParserTest, ReportBlocks)
{
    // The order must match the entries of blockEnabled, because one index picks both the name and
    // the entry checked. A block added to Options needs its name here at the same position, since
    // the loop runs to REPORT_BLOCK_COUNT.
    const char* const names[] = {"POLY", "GENOTYPE", "COLUMNGENOTYPE", "INDEL", "POLYINDEL",
        "COLUMNINDEL", "MANUALGENOTYPE", "VERIFIED", "MICROSATELLITE", "SAMPLE", "COVERAGE"};
    for (std::size_t i = 0; i < Options::REPORT_BLOCK_COUNT; ++i) {
        Options options;
        Outcome outcome = Parse(options, {"-block", std::string("-") + names[i]});
        EXPECT_FALSE(outcome.threw) << names[i];
        for (std::size_t j = 0; j < Options::REPORT_BLOCK_COUNT; ++j) {
            // Only the block named may be switched off. For i = 3 the word is "-INDEL": entry 3
            // must be false and the others true, which also pins that blocks start out enabled.
            EXPECT_EQ(options.blockEnabled[j], i != j) << names[i] << " entry " << j;
        }
    }
    ExpectAccepted({
        {{"-block", "+poly", "-GENOTYPE", "-xml"},
            [](const Options& o) {
                // Block words and options can both begin with a dash, so the parser has to go by
                // the name: -GENOTYPE is a block, while -xml is none, ends the list and is parsed
                // as an option.
                EXPECT_TRUE(o.blockEnabled[Options::POLY_BLOCK]);
                EXPECT_FALSE(o.blockEnabled[Options::GENOTYPE_BLOCK]);
                EXPECT_TRUE(o.xml);
            }},
        {{"-blocks", "-Coverage", "-sample", "+sample"},
            [](const Options& o) {
                EXPECT_FALSE(o.blockEnabled[Options::COVERAGE_BLOCK]);
                // The last word about a block decides: "-sample" followed by "+sample" leaves it
                // on.
                EXPECT_TRUE(o.blockEnabled[Options::SAMPLE_BLOCK]);
            }},
        {{"-block", "-keep"},
            [](const Options& o) {
                // -keep names no block, so -block is left without words of its own. That is
                // accepted here, whereas -block as the last word is refused in MissingArguments.
                EXPECT_TRUE(o.keepBackups);
                for (bool enabled : o.blockEnabled)
                    EXPECT_TRUE(enabled);
            }},
    });
}

// errors is the whole text expected on standard error, compared to the character, line ends and
// trailing spaces included.
struct RejectedCase {
    Words words;
    std::string errors;
};

// Covers messages whose source is the command line; ErrorLinesNameTheirSource spells out its own.
// The newline after the explanation is written even when that is empty, so such a message ends
// with a blank line.
std::string BadParameter(
    const std::string& option, const std::string& argument, const std::string& explanation)
{
    return "ERROR in COMMAND LINE : invalid parameter to option " + option + ": `" + argument +
        "'\n" + explanation + "\n";
}

void ExpectRejected(const std::vector<RejectedCase>& cases)
{
    for (const RejectedCase& c : cases) {
        Options options;
        Outcome outcome = Parse(options, c.words);
        EXPECT_TRUE(outcome.threw) << Joined(c.words);
        // Rejections share the status 1. The options they leave behind are not looked at here;
        // WordsBeforeTheRejectedOneTakeEffect does that.
        EXPECT_EQ(outcome.thrown, 1) << Joined(c.words);
        EXPECT_EQ(outcome.errors, c.errors) << Joined(c.words);
    }
}

TEST(FlagParserTest, InvalidOptions)
{
    std::vector<RejectedCase> cases;
    // Option names must match in full and in case: "-xml" is known, but "-XML" and "-blockx" are
    // not. The message repeats the word as typed, so an empty word leaves nothing between the last
    // space and the newline.
    for (const char* word :
        {"x", "-", "", "-HELP", "-XML", "-h", "--help", "-version", "-rcfile", "-blockx", "+"}) {
        cases.push_back(
            {{word}, std::string("ERROR in COMMAND LINE : invalid option ") + word + "\n"});
    }
    // The argument of -score is optional, so "-5" is not taken as a number and is reported as an
    // unknown option. -f requires its argument, takes "-1" and reports it as a bad parameter.
    cases.push_back({{"-score", "-5"}, "ERROR in COMMAND LINE : invalid option -5\n"});
    // After a valid block word, an unsigned word that is no block name is reported as an option.
    // An unsigned block name, such as "sample" in BadBlockWords, is still reported against -block.
    cases.push_back({{"-block", "+poly", "x"}, "ERROR in COMMAND LINE : invalid option x\n"});
    ExpectRejected(cases);
}

TEST(FlagParserTest, MissingArguments)
{
    // Each option stands last in its list, so the message quotes an empty argument. The loops are
    // grouped by the explanation printed, and the option appears in the spelling that was used,
    // short or long.
    std::vector<RejectedCase> cases;
    for (const char* option : {"-a", "-ace", "-d", "-dir", "-f", "-flanking", "-g", "-group"}) {
        cases.push_back({{option}, BadParameter(option, "", "  Flag requires a single argument.")});
    }
    for (const char* option : {"-q", "-quality", "-t", "-tag", "-tagsource", "-w", "-window"}) {
        cases.push_back({{option}, BadParameter(option, "", "")});
    }
    for (const char* option : {"-block", "-blocks"}) {
        cases.push_back(
            {{option}, BadParameter(option, "", "  Flag requires one or more arguments.")});
    }
    for (const char* option : {"-s", "-source"}) {
        cases.push_back(
            {{option}, BadParameter(option, "", "  -source requires one or two arguments")});
    }
    ExpectRejected(cases);
}

TEST(FlagParserTest, NumbersOutOfRange)
{
    const std::string range0To50 = "  Must be a number from 0 to 50.";
    // Scores are compared as fractions: 99.5 is above the limit and is not cut down to 99 first.
    // "nan" must be refused too, and as it fails every ordered comparison, a test that only looks
    // for values below 0 or above 99 would let it through.
    const std::string range0To99 = "  Must be a number from 0 to 99.";
    const std::string indel = "  Maximum insertion/deletion lengths must be in range 1..50";
    // Most rows lie just outside a range or hold no number at all. 99999999999 does not fit a
    // 32-bit int and 1e39 exceeds the largest float; both must give the ordinary range message.
    // For -md the message quotes the word at fault, "x", and not the valid 4 before it.
    ExpectRejected({
        {{"-f", "51"}, BadParameter("-f", "51", range0To50)},
        {{"-flanking", "ten"}, BadParameter("-flanking", "ten", range0To50)},
        {{"-f", "-1"}, BadParameter("-f", "-1", range0To50)},
        {{"-f", "99999999999"}, BadParameter("-f", "99999999999", range0To50)},
        {{"-q", "51"}, BadParameter("-q", "51", range0To50)},
        {{"-quality", "x12"}, BadParameter("-quality", "x12", range0To50)},
        {{"-i", "51"}, BadParameter("-i", "51", indel)},
        {{"-indel", "0"}, BadParameter("-indel", "0", indel)},
        {{"-score", "99.5"}, BadParameter("-score", "99.5", range0To99)},
        {{"-score", "nan"}, BadParameter("-score", "nan", range0To99)},
        {{"-iscore", "100"}, BadParameter("-iscore", "100", range0To99)},
        {{"-iscore", "1e39"}, BadParameter("-iscore", "1e39", range0To99)},
        {{"-md", "4", "x"}, BadParameter("-md", "x", "  Must be a positive integer ")},
        {{"-r", "0"}, BadParameter("-r", "0", "  Must be a number from 1 to 6.")},
        {{"-rank", "7"}, BadParameter("-rank", "7", "  Must be a number from 1 to 6.")},
        {{"-r", "maybe"}, BadParameter("-r", "maybe", "  Must be a number from 1 to 6.")},
        {{"-v", "4"}, BadParameter("-v", "4", "  Verbosity must be in range 0 - 3")},
        {{"-verbosity", "high"},
            BadParameter("-verbosity", "high", "  Verbosity must be in range 0 - 3")},
        {{"-w", "4"}, BadParameter("-w", "4", "  Must be a number from 5 to 50.")},
        {{"-window", "51"}, BadParameter("-window", "51", "  Must be a number from 5 to 50.")},
    });
}

TEST(FlagParserTest, BadKeywordsAndTagKinds)
{
    // Tag kinds are matched by case, unlike the keywords: "g" is accepted in
    // FileDirectoryAndWordArguments, "G" is not. The -xml message shows its argument in capitals,
    // "YES" for "yes", while the other options here repeat the word as typed.
    ExpectRejected({
        {{"-lomem", "maybe"}, BadParameter("-lomem", "maybe", "")},
        {{"-ms", "y"}, BadParameter("-ms", "y", "")},
        {{"-snp", "both"}, BadParameter("-snp", "both", "")},
        {{"-update", "no"}, BadParameter("-update", "no", "")},
        {{"-xml", "yes"}, BadParameter("-xml", "YES", "")},
        {{"-t", "G"}, BadParameter("-t", "G", "")},
        {{"-tag", "Rank"}, BadParameter("-tag", "Rank", "")},
    });
}

TEST(FlagParserTest, BadBlockWords)
{
    const std::string noBlock = "  Invalid argument to -block. Must be one of POLY, GENOTYPE,\n"
                                "  COLUMNGENOTYPE, INDEL, POLYINDEL, COLUMNINDEL, MANUALGENOTYPE,\n"
                                "  VERIFIED, SAMPLE, MICROSATELLITE, or COVERAGE. ";
    const std::string noSign = "  Arguments to -block must begin with '+' or '-'. ";
    // The sign is checked before the name, so "POLY" gets the message about signs although the
    // block exists. "+polys" has its sign but must match a name in full; starting with one is not
    // enough.
    ExpectRejected({
        {{"-block", "POLY"}, BadParameter("-block", "POLY", noSign)},
        {{"-blocks", "+poly", "sample"}, BadParameter("-blocks", "sample", noSign)},
        {{"-block", "+polys"}, BadParameter("-block", "+polys", noBlock)},
    });
}

TEST(FlagParserTest, BadSourceIdentifiers)
{
    // 4294967297 is 2^32 + 1 and would become 1 if cut to 32 bits, turning the last row into the
    // valid range 1 to 1. The limit has to be checked before the number is narrowed.
    const std::string greaterThanZero = "  Must be integers greater than 0.";
    // Also the answer when the second word is no number, as with "x". Unlike an optional length,
    // this second word is taken even if it begins with a dash, so -xml ends up here. The message
    // quotes the first word in these cases too.
    const std::string secondNotSmaller = "  Second must be greater than or equal to first.";
    ExpectRejected({
        {{"-s", "/ab"},
            BadParameter("-s", "/ab", "  In `-source /c', c must be be a single character.")},
        {{"-s", "/"},
            BadParameter("-s", "/", "  In `-source /c', c must be be a single character.")},
        {{"-s", "0", "5"}, BadParameter("-s", "0", greaterThanZero)},
        {{"-s", "x", "5"}, BadParameter("-s", "x", greaterThanZero)},
        {{"-source", "3"}, BadParameter("-source", "3", "  Too few arguments to -source.")},
        {{"-source", "5", "3"}, BadParameter("-source", "5", secondNotSmaller)},
        {{"-s", "3", "x"}, BadParameter("-s", "3", secondNotSmaller)},
        {{"-s", "3", "-xml"}, BadParameter("-s", "3", secondNotSmaller)},
        {{"-s", "1", "128"},
            BadParameter("-s", "1", "  Source ID length must not be greater than 127 characters.")},
        // A start beyond what a read name can hold would not fit the field.
        {{"-s", "4294967297", "4294967297"}, BadParameter("-s", "4294967297", greaterThanZero)},
    });
}

TEST(FlagParserTest, WordsBeforeTheRejectedOneTakeEffect)
{
    Options options;
    // Words take effect one by one and are not undone. "-w 4" is below the minimum of 5 and
    // throws, by which time -f and -xml are set, while -keep behind it is not reached. Whoever
    // catches the status holds partly changed options.
    Outcome outcome = Parse(options, {"-f", "3", "-xml", "-w", "4", "-keep"});
    EXPECT_TRUE(outcome.threw);
    EXPECT_EQ(options.flankingLength, 3);
    EXPECT_TRUE(options.xml);
    EXPECT_FALSE(options.keepBackups);
}

TEST(FlagParserTest, ErrorLinesNameTheirSource)
{
    // Both calls may share this object, as only the text of the messages is compared.
    Options options;
    EXPECT_EQ(Parse(options, {"-rcfile"}, "/home/u/.duskmarrc").errors,
        "ERROR in /home/u/.duskmarrc: invalid option -rcfile\n");
    EXPECT_EQ(Parse(options, {"-w", "1"}, "/home/u/.duskmarrc").errors,
        "ERROR in /home/u/.duskmarrc: invalid parameter to option -w: `1'\n"
        "  Must be a number from 5 to 50.\n");
}

}  // namespace
}  // namespace Duskmar
