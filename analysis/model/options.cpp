/*
 * Gives a settings record its built-in defaults and holds the string rules that its path setters
 * share. The constructor sets the numbers, the switches and the tag source, and leaves the other
 * strings empty. The setters normalise while they store, so a value assigned straight to a field
 * gets neither slash nor suffix.
 */
#include "analysis/model/options.h"

#include "lib/text_suffix.h"

namespace Duskmar {

namespace {

const unsigned long kDefaultRepeatCopies = 8;
const std::size_t kRepeatPeriods = 8;

// An empty directory stays empty, because a slash added to it would name the root.
std::string WithFinalSlash(const std::string& value)
{
    if (value.empty() || value.back() == '/')
        return value;
    return value + '/';
}

}  // namespace

Options::Options()
    : tagSource("duskMar"),
      scoreLimit(70.0f),
      rankLimit(0),
      qualityLimit(0),
      qualityWindow(0),
      flankingLength(0),
      sourceIdLength(0),
      sourceIdStart(0),
      refMode(0),
      snpMode(3),
      microsatelliteMode(0),
      xml(false),
      outputToFile(false),
      writeNav(false),
      update(true),
      clearTags(false),
      verbosity(0),
      maxIndelLength(15),
      indelDetection(false),
      writeIndelNav(false),
      indelData(false),
      minRepeatCopies(kRepeatPeriods, kDefaultRepeatCopies),
      indelScoreLimit(80.0f),
      keepBackups(false),
      lowMemory(true),
      extendedGenotype(false),
      inhibitClearTags(false)
{
    // The initialiser list does not set this array, so without the fill its switches would be
    // indeterminate.
    blockEnabled.fill(true);
}

void Options::GetSourceId(char& length, int& start) const
{
    length = sourceIdLength;
    start = sourceIdStart;
}

void Options::SetNavFile(const std::string& name)
{
    navFile = AddSuffixIfMissing(name, ".nav");
}

void Options::SetIndelNavFile(const std::string& name)
{
    indelNavFile = AddSuffixIfMissing(name, ".nav");
}

void Options::SetAceDir(const std::string& value)
{
    aceDir = WithFinalSlash(value);
}

void Options::SetPhdDir(const std::string& value)
{
    phdDir = WithFinalSlash(value);
}

void Options::SetPolyDir(const std::string& value)
{
    polyDir = WithFinalSlash(value);
}

std::string AddSuffixIfMissing(const std::string& name, const std::string& suffix)
{
    // "run" becomes "run.nav", while "run.nav" is returned unchanged.
    return EndsWith(name, suffix) ? name : name + suffix;
}

std::vector<std::string> SplitWords(const std::string& text)
{
    static const char kSeparators[] = " \t\n";
    std::vector<std::string> words;
    std::string::size_type start = text.find_first_not_of(kSeparators);
    while (start != std::string::npos) {
        std::string::size_type end = text.find_first_of(kSeparators, start);
        words.push_back(
            text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        // A word that ends the text leaves end at npos; the search from there finds nothing, which
        // ends the loop.
        start = text.find_first_not_of(kSeparators, end);
    }
    return words;
}

}  // namespace Duskmar
