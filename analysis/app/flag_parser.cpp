/*
 * Turns a list of option words into fields of an Options record. Parse walks the words with one
 * cursor, position_, finds a member function for the option in a table and calls it; that handler
 * moves the same cursor past its own arguments. Values go straight into the caller's record, so
 * when a word is rejected by throwing, the options handled before it have already taken effect.
 * The last argument taken stays in argument_, both for the handlers to read and for error messages
 * to quote.
 */
#include "analysis/app/flag_parser.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <iostream>
#include <sstream>
#include <utility>

namespace Duskmar {

namespace {

const char kSingleArgument[] = "  Flag requires a single argument.";
const char kRange0To50[] = "  Must be a number from 0 to 50.";
const char kRange0To99[] = "  Must be a number from 0 to 99.";
const char kNoExplanation[] = "";

// Used when -indel comes without a number.
const int kDefaultIndelLength = 30;
// Used when -rank comes without a value or with ON.
const int kDefaultRank = 4;
// The length is stored through a cast to char, and 127 is the largest value a signed char holds.
const long kMaxSourceIdLength = 127;

// Block names in the order of Options::blockEnabled.
const char* const kBlockNames[Options::REPORT_BLOCK_COUNT] = {"POLY", "GENOTYPE", "COLUMNGENOTYPE",
    "INDEL", "POLYINDEL", "COLUMNINDEL", "MANUALGENOTYPE", "VERIFIED", "MICROSATELLITE", "SAMPLE",
    "COVERAGE"};

std::string UpperCase(const std::string& word)
{
    std::string upper(word);
    std::transform(upper.begin(), upper.end(), upper.begin(),
        [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return upper;
}

// "proj" becomes "proj/", while "proj/" is left as it is. An empty word stays empty, since adding
// a slash would turn it into the root directory.
std::string WithFinalSlash(const std::string& word)
{
    if (word.empty() || word.back() == '/')
        return word;
    return word + '/';
}

// Reads a leading number the way stream extraction does: "12x" gives 12,
// a word without a number or with one that does not fit the type fails.
template <typename Number>
bool ReadLeadingNumber(const std::string& word, Number& value)
{
    std::istringstream in(word);
    in >> value;
    // Reaching the end of the word sets eofbit, which is normal here; failbit alone tells whether
    // a number was read.
    return !in.fail();
}

}  // namespace

void Options::ParseFlags(const std::string& source, const std::vector<std::string>& words)
{
    // The temporary parser ends with this statement, so the references it keeps to the arguments
    // stay valid throughout its life.
    FlagParser(*this, source, words).Parse();
}

// Keeps references, not copies: the record, the source text and the words must outlive the parser.
FlagParser::FlagParser(
    Options& options, const std::string& source, const std::vector<std::string>& words)
    : options_(options), source_(source), words_(words), position_(0)
{
}

void FlagParser::Parse()
{
    while (position_ < words_.size()) {
        option_ = words_[position_++];
        // Without this, an error in an option that has taken no argument would quote the argument
        // of the previous option.
        argument_.clear();
        Handler handler = option_.size() > 1 ? FindHandler(option_) : nullptr;
        // InvalidOption throws, so the call through the pointer below is never made with null.
        if (handler == nullptr)
            InvalidOption(option_);
        (this->*handler)();
    }
}

FlagParser::Handler FlagParser::FindHandler(const std::string& word) const
{
    // Matching is by whole word and case-sensitive, so each accepted spelling needs its own row:
    // "-i" and "-indel" are found, "-ind" and "-INDEL" are not.
    static const std::pair<const char*, Handler> kOptions[] = {
        {"-a", &FlagParser::AceFile},
        {"-ace", &FlagParser::AceFile},
        {"-block", &FlagParser::Blocks},
        {"-blocks", &FlagParser::Blocks},
        {"-clear", &FlagParser::Clear},
        {"-d", &FlagParser::Directory},
        {"-dir", &FlagParser::Directory},
        {"-extended_genotype", &FlagParser::ExtendedGenotype},
        {"-f", &FlagParser::Flanking},
        {"-flanking", &FlagParser::Flanking},
        {"-g", &FlagParser::Group},
        {"-group", &FlagParser::Group},
        {"-i", &FlagParser::Indel},
        {"-indel", &FlagParser::Indel},
        {"-idat", &FlagParser::IndelData},
        {"-inav", &FlagParser::IndelNav},
        {"-iscore", &FlagParser::IndelScore},
        {"-inhibitcleartags", &FlagParser::InhibitClearTags},
        {"-keep", &FlagParser::Keep},
        {"-lomem", &FlagParser::LowMemory},
        {"-ms", &FlagParser::Microsatellites},
        {"-md", &FlagParser::MinRepeatCopies},
        {"-n", &FlagParser::Nav},
        {"-nav", &FlagParser::Nav},
        {"-o", &FlagParser::Output},
        {"-output", &FlagParser::Output},
        {"-q", &FlagParser::Quality},
        {"-quality", &FlagParser::Quality},
        {"-r", &FlagParser::Rank},
        {"-rank", &FlagParser::Rank},
        {"-ref", &FlagParser::Reference},
        {"-refcomp", &FlagParser::ReferenceCompare},
        {"-s", &FlagParser::SourceId},
        {"-source", &FlagParser::SourceId},
        {"-score", &FlagParser::Score},
        {"-snp", &FlagParser::Snp},
        {"-t", &FlagParser::Tag},
        {"-tag", &FlagParser::Tag},
        {"-tagsource", &FlagParser::TagSource},
        {"-update", &FlagParser::Update},
        {"-v", &FlagParser::Verbosity},
        {"-verbosity", &FlagParser::Verbosity},
        {"-w", &FlagParser::Window},
        {"-window", &FlagParser::Window},
        {"-xml", &FlagParser::Xml},
    };
    for (const auto& option : kOptions) {
        if (word == option.first)
            return option.second;
    }
    return nullptr;
}

bool FlagParser::HasNext() const
{
    return position_ < words_.size();
}

// An empty word counts as an argument. A negative number does not: after "-verbosity", the word
// "-1" is left for Parse, which rejects it as an unknown option.
bool FlagParser::NextIsOptionalArgument() const
{
    return HasNext() && (words_[position_].empty() || words_[position_][0] != '-');
}

// Moves the cursor without a check, so callers must first make sure that a word is left.
const std::string& FlagParser::TakeNext()
{
    return words_[position_++];
}

// Takes the next word even if it begins with '-', unlike TakeOptional: "-ace -snp" names a file
// "-snp". The result refers to argument_, so it changes with the next argument taken.
const std::string& FlagParser::TakeRequired(const char* explanation)
{
    if (!HasNext())
        InvalidParameter(explanation);
    argument_ = TakeNext();
    return argument_;
}

bool FlagParser::TakeOptional()
{
    if (!NextIsOptionalArgument())
        return false;
    argument_ = TakeNext();
    return true;
}

// The capitals go to the caller for comparing, while argument_ keeps the word as typed, so that a
// file name or reference id can still be stored in its own case.
bool FlagParser::TakeKeyword(std::string& upper)
{
    if (!TakeOptional())
        return false;
    upper = UpperCase(argument_);
    return true;
}

// Both bounds are inclusive. For an unsigned type a word such as "-3" may be read as a huge
// wrapped value, which the high bound then rejects.
template <typename Number>
Number FlagParser::ReadNumber(
    const std::string& word, Number low, Number high, const char* explanation)
{
    Number value{};
    if (!ReadLeadingNumber(word, value) || value < low || high < value) {
        InvalidParameter(explanation);
    }
    return value;
}

void FlagParser::InvalidOption(const std::string& word) const
{
    std::cerr << "ERROR in " << source_ << ": invalid option " << word << std::endl;
    throw 1;
}

// Quotes option_ and argument_, so a handler must put the offending word in argument_ before it
// calls this.
void FlagParser::InvalidParameter(const char* explanation) const
{
    std::cerr << "ERROR in " << source_ << ": invalid parameter to option " << option_ << ": `"
              << argument_ << "'\n"
              << explanation << std::endl;
    throw 1;
}

void FlagParser::AceFile()
{
    options_.aceFile = TakeRequired(kSingleArgument);
}

// Takes a run of +NAME and -NAME words in any letter case. With "-block +poly -indel -snp off",
// POLY is switched on and INDEL off, because "-indel" names a block and so is not read as an
// option here; "-snp" names none and ends the run. An unknown name after '+' is an error. Blocks
// that are not named keep their state.
void FlagParser::Blocks()
{
    if (!HasNext())
        InvalidParameter("  Flag requires one or more arguments.");
    // An empty or one-character word ends the run and goes back to Parse.
    while (HasNext() && words_[position_].size() > 1) {
        const std::string& word = words_[position_];
        argument_ = word;
        char sign = word[0];
        if (sign != '+' && sign != '-') {
            InvalidParameter("  Arguments to -block must begin with '+' or '-'. ");
        }
        const std::string name = UpperCase(word.substr(1));
        const char* const* found = std::find(std::begin(kBlockNames), std::end(kBlockNames), name);
        if (found == std::end(kBlockNames)) {
            // A '-' word that names no block is the next option.
            if (sign == '-')
                return;
            InvalidParameter("  Invalid argument to -block. Must be one of POLY, GENOTYPE,\n"
                             "  COLUMNGENOTYPE, INDEL, POLYINDEL, COLUMNINDEL, MANUALGENOTYPE,\n"
                             "  VERIFIED, SAMPLE, MICROSATELLITE, or COVERAGE. ");
        }
        // The offset in kBlockNames is the index in blockEnabled, so the two orders must stay the
        // same.
        options_.blockEnabled[found - std::begin(kBlockNames)] = sign == '+';
        ++position_;
    }
}

void FlagParser::Clear()
{
    options_.clearTags = true;
}

void FlagParser::Directory()
{
    options_.projectDir = WithFinalSlash(TakeRequired(kSingleArgument));
}

void FlagParser::ExtendedGenotype()
{
    options_.extendedGenotype = true;
}

void FlagParser::Flanking()
{
    const std::string& word = TakeRequired(kSingleArgument);
    options_.flankingLength = static_cast<int>(ReadNumber<unsigned int>(word, 0, 50, kRange0To50));
}

void FlagParser::Group()
{
    options_.groupRegex = TakeRequired(kSingleArgument);
}

// "-indel" alone gives length 30 and "-indel 12" gives 12. The fields are written after the number
// has been checked, so a rejected number leaves both unchanged.
void FlagParser::Indel()
{
    int length = kDefaultIndelLength;
    if (TakeOptional()) {
        length = ReadNumber<int>(
            argument_, 1, 50, "  Maximum insertion/deletion lengths must be in range 1..50");
    }
    options_.indelDetection = true;
    options_.maxIndelLength = length;
}

void FlagParser::IndelData()
{
    options_.indelData = true;
}

void FlagParser::IndelNav()
{
    SwitchOrFile(options_.writeIndelNav, options_.indelNavFile);
}

// Without a number the limit stays as it was. Indel detection is not switched on here.
void FlagParser::IndelScore()
{
    if (TakeOptional())
        options_.indelScoreLimit = ReadNumber<float>(argument_, 0, 99, kRange0To99);
}

void FlagParser::InhibitClearTags()
{
    options_.inhibitClearTags = true;
}

void FlagParser::Keep()
{
    options_.keepBackups = true;
}

void FlagParser::LowMemory()
{
    if (!OnOffKeyword(options_.lowMemory))
        InvalidParameter(kNoExplanation);
}

// No word or ON gives 1, OFF gives 0 and X gives 2.
void FlagParser::Microsatellites()
{
    int mode = 1;
    std::string upper;
    if (TakeKeyword(upper)) {
        if (upper == "OFF") {
            mode = 0;
        } else if (upper == "X") {
            mode = 2;
        } else if (upper != "ON") {
            InvalidParameter(kNoExplanation);
        }
    }
    options_.microsatelliteMode = mode;
}

void FlagParser::MinRepeatCopies()
{
    // A repeated option replaces the earlier list instead of adding to it, and the option without
    // numbers leaves the list empty.
    options_.minRepeatCopies.clear();
    while (NextIsOptionalArgument()) {
        argument_ = TakeNext();
        options_.minRepeatCopies.push_back(
            ReadNumber<unsigned long>(argument_, 0, ULONG_MAX, "  Must be a positive integer "));
    }
}

void FlagParser::Nav()
{
    SwitchOrFile(options_.writeNav, options_.navFile);
}

void FlagParser::Output()
{
    SwitchOrFile(options_.outputToFile, options_.outputFile);
}

void FlagParser::Quality()
{
    const std::string& word = TakeRequired(kNoExplanation);
    options_.qualityLimit = static_cast<int>(ReadNumber<unsigned long>(word, 0, 50, kRange0To50));
}

// No word or ON gives rank 4, OFF gives 0, and otherwise the word must be a number from 1 to 6.
void FlagParser::Rank()
{
    long rank = kDefaultRank;
    std::string upper;
    if (TakeKeyword(upper)) {
        if (upper == "OFF") {
            rank = 0;
        } else if (upper != "ON") {
            rank = ReadNumber<long>(argument_, 1, 6, "  Must be a number from 1 to 6.");
        }
    }
    options_.rankLimit = static_cast<int>(rank);
}

void FlagParser::Reference()
{
    ReferenceMode(1);
}

void FlagParser::ReferenceCompare()
{
    ReferenceMode(2);
}

// Accepts three forms. "/_" stores start -1 and puts the character '_' itself in the length field;
// "off" sets both fields to 0; any other word is the first of two positions. Code that reads the
// length field must therefore look at the sign of the start first.
void FlagParser::SourceId()
{
    if (!HasNext())
        InvalidParameter("  -source requires one or two arguments");
    argument_ = TakeNext();
    if (!argument_.empty() && argument_[0] == '/') {
        if (argument_.size() != 2) {
            InvalidParameter("  In `-source /c', c must be be a single character.");
        }
        options_.sourceIdStart = -1;
        options_.sourceIdLength = argument_[1];
    } else if (UpperCase(argument_) == "OFF") {
        options_.sourceIdStart = 0;
        options_.sourceIdLength = 0;
    } else {
        SourceIdPositions(argument_);
    }
}

void FlagParser::Score()
{
    if (TakeOptional()) {
        options_.scoreLimit = static_cast<float>(ReadNumber<double>(argument_, 0, 99, kRange0To99));
    }
    // Done even when no number is given, so the later of -rank and -score decides: "-rank 3 -score
    // 60" ends with rank 0, while "-score 60 -rank 3" ends with rank 3 and keeps 60 as the score
    // limit.
    options_.rankLimit = 0;
}

// No word or ON gives 3, HOM gives 1, HET gives 2 and OFF gives 0.
void FlagParser::Snp()
{
    int mode = 3;
    std::string upper;
    if (TakeKeyword(upper)) {
        if (upper == "OFF") {
            mode = 0;
        } else if (upper == "HOM") {
            mode = 1;
        } else if (upper == "HET") {
            mode = 2;
        } else if (upper != "ON") {
            InvalidParameter(kNoExplanation);
        }
    }
    options_.snpMode = mode;
}

// Compares the word as typed, so "G" is rejected although keywords of other options may be in any
// case. Short forms are stored as the full word.
void FlagParser::Tag()
{
    const std::string& kind = TakeRequired(kNoExplanation);
    if (kind == "g" || kind == "genotype") {
        options_.tagType = "genotype";
    } else if (kind == "p" || kind == "polymorphism") {
        options_.tagType = "polymorphism";
    } else if (kind == "r" || kind == "rank") {
        options_.tagType = "rank";
    } else {
        InvalidParameter(kNoExplanation);
    }
}

void FlagParser::TagSource()
{
    options_.tagSource = TakeRequired(kNoExplanation);
}

void FlagParser::Update()
{
    if (!OnOffKeyword(options_.update))
        InvalidParameter(kNoExplanation);
}

// Without a number the current level is kept.
void FlagParser::Verbosity()
{
    if (TakeOptional()) {
        options_.verbosity = static_cast<int>(
            ReadNumber<long>(argument_, 0, 3, "  Verbosity must be in range 0 - 3"));
    }
}

void FlagParser::Window()
{
    const std::string& word = TakeRequired(kNoExplanation);
    options_.qualityWindow =
        static_cast<int>(ReadNumber<long>(word, 5, 50, "  Must be a number from 5 to 50."));
}

void FlagParser::Xml()
{
    bool xml = true;
    std::string upper;
    if (TakeKeyword(upper)) {
        // This option alone quotes its argument as compared.
        argument_ = upper;
        if (upper == "OFF") {
            xml = false;
        } else if (upper != "ON") {
            InvalidParameter(kNoExplanation);
        }
    }
    options_.xml = xml;
}

// Any word but ON and OFF is taken as a file name and also switches the output on. ON and OFF keep
// the stored name, so a default name survives them. A file really called "on" has to be given with
// a path, as "./on".
void FlagParser::SwitchOrFile(bool& enabled, std::string& file)
{
    std::string upper;
    if (!TakeKeyword(upper) || upper == "ON") {
        enabled = true;
    } else if (upper == "OFF") {
        enabled = false;
    } else {
        enabled = true;
        file = argument_;
    }
}

// Both reference options write the same mode field: the later one wins, and OFF after either
// clears it. The id changes only when a word other than ON or OFF is given.
void FlagParser::ReferenceMode(int mode)
{
    std::string upper;
    if (!TakeKeyword(upper) || upper == "ON") {
        options_.refMode = mode;
    } else if (upper == "OFF") {
        options_.refMode = 0;
    } else {
        options_.refMode = mode;
        options_.refId = argument_;
    }
}

// Leaves the field alone and returns false when the word is no keyword.
bool FlagParser::OnOffKeyword(bool& field)
{
    std::string upper;
    bool value = true;
    if (TakeKeyword(upper)) {
        if (upper == "OFF") {
            value = false;
        } else if (upper != "ON") {
            return false;
        }
    }
    field = value;
    return true;
}

// Takes 1-based inclusive positions and stores a 0-based start with a length: "3 10" gives length
// 10 - 3 + 1 = 8 and is stored as start 2, length 8. Nothing is stored until both numbers have
// passed their checks.
void FlagParser::SourceIdPositions(const std::string& first)
{
    long start = 0;
    // The 0-based start must fit its int field.
    if (!ReadLeadingNumber(first, start) || start <= 0 || start - 1 > INT_MAX) {
        InvalidParameter("  Must be integers greater than 0.");
    }
    if (!HasNext())
        InvalidParameter("  Too few arguments to -source.");
    long end = 0;
    // The second word is taken whatever it begins with; a negative one fails the comparison, as
    // start is at least 1.
    if (!ReadLeadingNumber(TakeNext(), end) || end < start) {
        InvalidParameter("  Second must be greater than or equal to first.");
    }
    // Cannot overflow, because start is at least 1 and end is not below it.
    long length = end - start + 1;
    if (length > kMaxSourceIdLength) {
        InvalidParameter("  Source ID length must not be greater than 127 characters.");
    }
    options_.sourceIdStart = static_cast<int>(start - 1);
    options_.sourceIdLength = static_cast<char>(length);
}

}  // namespace Duskmar
