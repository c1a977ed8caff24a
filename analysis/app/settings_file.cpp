// The rc file (".duskmarrc"): project settings and default flags that a
// user fixes once instead of on every command line.

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "analysis/model/options.h"
#include "analysis/project/run_context.h"
#include "lib/char_class.h"
#include "lib/directory.h"
#include "lib/line_words.h"
#include "lib/parse_error.h"

namespace Duskmar {

namespace {

const char kRcFileName[] = ".duskmarrc";

struct DatePattern {
    const char* word;
    const char* pattern;
};

// SetDate compares an upper-cased word with this table, so the words must stay in capitals. A
// doubled Y selects the %Y pattern and a single Y the %y one: MDYY gives %M/%D/%Y, MDY gives
// %M/%D/%y.
const DatePattern kDatePatterns[] = {
    {"YYMD", "%Y/%M/%D %h:%m:%s"},
    {"YMD", "%y/%M/%D %h:%m:%s"},
    {"MDYY", "%M/%D/%Y %h:%m:%s"},
    {"MDY", "%M/%D/%y %h:%m:%s"},
    {"DMYY", "%D/%M/%Y %h:%m:%s"},
    {"DMY", "%D/%M/%y %h:%m:%s"},
};

// A directory is never a settings file: where one is searched for, it is
// passed over like a missing file; where one is named, it cannot be opened.
bool CanOpen(const std::string& path)
{
    // Opening a directory for reading can succeed on some systems, so the stream test below would
    // not rule it out.
    if (IsDirectory(path.c_str()))
        return false;
    std::ifstream test(path.c_str());
    return test.is_open();
}

// A whole word of decimal digits (with an optional sign) whose value lies
// in 0..99.
bool IsRankThreshold(const std::string& word, int& value)
{
    // Skips one sign character. A word that is empty or only a sign ends here, and a second sign
    // fails the digit test below.
    size_t i = word.size() > 0 && (word[0] == '+' || word[0] == '-') ? 1 : 0;
    if (i == word.size())
        return false;
    for (size_t j = i; j < word.size(); ++j)
        if (!IsDecimalDigit(word[j]))
            return false;
    // strtol clamps a number too large for a long, so an endless row of digits still fails the
    // range test instead of wrapping into it. The value is written only on success: "+07" gives 7,
    // "-0" gives 0, "100" and "-1" are refused.
    long number = std::strtol(word.c_str(), nullptr, 10);
    if (number < 0 || number > 99)
        return false;
    value = static_cast<int>(number);
    return true;
}

// One rc file being read: the line being handled and the flag words
// collected so far.
class RcFileLoader {
public:
    // The context's options pointer must be set before this runs, as it is dereferenced here. The
    // path is kept by reference, so the caller's string has to outlive the loader.
    RcFileLoader(RunContext& context, const std::string& path)
        : context_(context), options_(*context.options), path_(path), line_(0)
    {
    }

    void Load(std::istream& in)
    {
        std::string text;
        while (std::getline(in, text)) {
            // Blank lines and comment lines count too, so the number in an error message matches
            // what an editor shows.
            ++line_;
            HandleLine(LineWords(text));
        }
        // Flags take effect after every other key, wherever they stand in the file. Collected in
        // one list, they may also be split: "flag -a" followed by "flag 5" reaches ParseFlags as
        // -a 5.
        if (!flags_.empty())
            options_.ParseFlags(path_, flags_);
    }

private:
    void HandleLine(const std::vector<std::string>& words)
    {
        // The emptiness test must come first, since the second one indexes the first word.
        if (words.empty() || words[0][0] == '#')
            return;
        const std::string& key = words[0];
        // Keys are matched exactly, case included. A repeated tag key adds to its set, while a
        // repeated outputfile, refID or indelhettag replaces the earlier value.
        if (key == "flag")
            AddFlags(words);
        else if (key == "acedir")
            options_.SetAceDir(AceDirArgument(words));
        else if (key == "phddir")
            options_.SetPhdDir(SingleArgument(words));
        else if (key == "polydir")
            options_.SetPolyDir(SingleArgument(words));
        else if (key == "outputfile")
            options_.outputFile = SingleArgument(words);
        else if (key == "navfile")
            options_.SetNavFile(SingleArgument(words));
        else if (key == "refID")
            options_.refId = SingleArgument(words);
        else if (key == "columntag")
            context_.columnTagTypes.insert(SingleArgument(words));
        else if (key == "columnindeltag")
            context_.columnIndelTagTypes.insert(SingleArgument(words));
        else if (key == "indelhettag")
            context_.hetIndelTagType = SingleArgument(words);
        else if (key == "verifiedtag")
            context_.verifiedTagTypes.insert(SingleArgument(words));
        else if (key == "manualtag")
            context_.manualTagTypes.insert(SingleArgument(words));
        else if (key == "ranks")
            SetRanks(words);
        else if (key == "date")
            SetDate(SingleArgument(words));
        else
            Reject("unknown option `" + key + "'");
    }

    void AddFlags(const std::vector<std::string>& words)
    {
        if (words.size() < 2)
            Reject("`flag' requires one or more arguments");
        flags_.insert(flags_.end(), words.begin() + 1, words.end());
    }

    // Returns a reference into the given words, so the result is valid only as long as the
    // caller's vector.
    const std::string& SingleArgument(const std::vector<std::string>& words) const
    {
        if (words.size() != 2)
            Reject("`" + words[0] + "' requires a single argument");
        return words[1];
    }

    // The assembly directory alone may be followed by a comment word.
    const std::string& AceDirArgument(const std::vector<std::string>& words) const
    {
        if (words.size() > 2 && words[2][0] == '#') {
            if (words.size() > 3)
                throw ParseError("too many arguments to `" + words[3] + "'", "", 0);
            return words[1];
        }
        return SingleArgument(words);
    }

    void SetRanks(const std::vector<std::string>& words)
    {
        int values[5];
        if (words.size() != 6)
            Reject("`ranks' requires exactly 5 values between 0 and 99");
        // All five values are parsed into a local array before any is stored, so a rejected line
        // leaves the context's thresholds untouched. The line holds six words, the key being word
        // 0, hence the i + 1.
        for (int i = 0; i < 5; ++i)
            if (!IsRankThreshold(words[i + 1], values[i]))
                Reject("`ranks' requires exactly 5 values between 0 and 99");
        for (int i = 0; i < 5; ++i)
            context_.rankThresholds[i] = values[i];
    }

    // Takes a copy because the word is upper-cased in place; "mdy" and "MDY" therefore mean the
    // same. The text is formatted from the run's own date at once, and a later date line
    // overwrites it.
    void SetDate(std::string word)
    {
        for (char& c : word)
            c = UpperCase(c);
        for (const DatePattern& date : kDatePatterns) {
            if (word == date.word) {
                context_.dateText = context_.runDate.Format(date.pattern).AsStdString();
                return;
            }
        }
        Reject("invalid argument to `date' flag");
    }

    // Never returning is what lets callers go on without an else: SingleArgument may index word 1,
    // and SetRanks may copy its array, only because a bad line has left by exception.
    [[noreturn]] void Reject(const std::string& message) const
    {
        throw ParseError(message, path_, line_);
    }

    RunContext& context_;
    Options& options_;
    const std::string& path_;
    int line_;
    std::vector<std::string> flags_;
};

}  // namespace

// Picks one settings file and loads that alone; files from several places are never merged. The
// order is the file named by the user, the current directory, the home directory, then
// DUSKMAR_PATH. A named file that cannot be opened ends the search with an error instead of
// falling through.
void RunContext::LoadRcFile(Options& settings)
{
    // Must precede the loading below, because RcFileLoader reaches the settings through this
    // pointer.
    options = &settings;

    std::string path;
    if (!settings.rcFile.empty()) {
        if (!CanOpen(settings.rcFile)) {
            std::cerr << "Error: cannot open `" << settings.rcFile << "' for reading" << std::endl;
            throw 1;
        }
        path = settings.rcFile;
    } else if (CanOpen(kRcFileName)) {
        path = currentDir.AsStdString() + kRcFileName;
    } else if (CanOpen(HomeDirectory().AsStdString() + kRcFileName)) {
        path = HomeDirectory().AsStdString() + kRcFileName;
    } else {
        // An unset or empty variable means running without a settings file, which is no error, and
        // rcFilePath is then not assigned. A variable that is set but leads to no readable file is
        // an error.
        const char* variable = std::getenv("DUSKMAR_PATH");
        if (!variable || !*variable)
            return;
        std::string directory(variable);
        if (directory.back() != '/')
            directory += '/';
        path = directory + kRcFileName;
        if (!CanOpen(path)) {
            std::cerr << "ERROR: $DUSKMAR_PATH is set, but I cannot open the .duskmarrc file:"
                      << std::endl
                      << path << std::endl;
            throw 1;
        }
    }

    rcFilePath = String(path);
    // Only ParseError is handled here, as a message and exit status 1. The runtime_error for a
    // file that cannot be opened is not meant for this handler.
    try {
        LoadOptionsFile(path);
    } catch (const ParseError& e) {
        std::cerr << e.what() << std::endl;
        std::exit(1);
    }
}

void RunContext::LoadOptionsFile(const std::string& path)
{
    // CanOpen closed its own test stream, so the file is opened afresh and may have vanished in
    // between.
    std::ifstream in(path.c_str());
    if (!in.is_open())
        throw std::runtime_error("unable to open " + path + " for reading");
    std::cerr << "Loading options from " << path << std::endl;
    RcFileLoader(*this, path).Load(in);
}

}  // namespace Duskmar
