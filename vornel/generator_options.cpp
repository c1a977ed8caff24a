/*
 * Gathers the converter's settings from built-in defaults, one rc file and lists of flag words.
 * The rc file can set three directories by key, while its "flag" lines are collected and handed to
 * the same parser that takes flag words from a caller. Each later assignment replaces the earlier
 * one, so the order of calls decides which source wins. Malformed input ends in a ParseError, and
 * settings assigned before the throw keep their new values.
 */
#include "vornel/generator_options.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include "lib/directory.h"
#include "lib/parse_error.h"

namespace Vornel {

namespace {

const char kRcName[] = ".vornelrc";

bool IsOneOf(const std::string& word, const char* a, const char* b, const char* c = nullptr)
{
    return word == a || word == b || (c && word == c);
}

}  // namespace

GeneratorOptions::GeneratorOptions()
    : version("6.18"),
      build(__DATE__ " " __TIME__),
      projectDir(""),
      chromatDir("chromat_dir/"),
      editDir("edit_dir/"),
      phdDir("phd_dir/"),
      polyDir("poly_dir/"),
      listFile(""),
      overwrite(false),
      strip(true)
{
}

std::string GeneratorOptions::AppendSlash(const std::string& text)
{
    // The empty test comes first because back() needs a character, and because "" would otherwise
    // become "/", the root directory.
    if (text.empty() || text.back() == '/')
        return text;
    return text + "/";
}

// On false, name is left untouched.
bool GeneratorOptions::HasListFile(Duskmar::String& name) const
{
    if (listFile.empty())
        return false;
    name.Assign(listFile.c_str());
    return true;
}

void GeneratorOptions::ReadRcFile()
{
    std::vector<std::string> candidates;
    candidates.push_back(Duskmar::CurrentDirectory().AsStdString() + kRcName);
    candidates.push_back(Duskmar::HomeDirectory().AsStdString() + kRcName);
    const char* shared = std::getenv("DUSKMAR_PATH");
    // A variable that is set but empty counts as unset; otherwise its candidate would be a bare
    // ".vornelrc", relative to the current directory.
    if (shared && *shared)
        candidates.push_back(AppendSlash(shared) + kRcName);

    for (const std::string& path : candidates) {
        // A directory in a candidate's place is no rc file: the search goes on.
        if (Duskmar::IsDirectory(path.c_str()))
            continue;
        std::ifstream probe(path);
        // A file that exists but cannot be opened is passed over like a missing one.
        if (!probe)
            continue;
        probe.close();
        std::cerr << "Reading file " << path << std::endl;
        std::vector<std::string> flags;
        ReadRcLines(path, flags);
        // Flags wait until the whole file has been read, so a bad line anywhere in it throws
        // before any flag takes effect.
        if (!flags.empty())
            ParseFlags(flags, ".vornelrc file");
        // Files are not merged: the first one opened ends the search, even if it is empty.
        return;
    }
}

void GeneratorOptions::ReadRcLines(const std::string& path, std::vector<std::string>& flags)
{
    std::ifstream in(path);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Blank lines are counted too, so that the number in an error matches the file.
        ++number;
        std::istringstream words(line);
        std::string key;
        if (!(words >> key))
            continue;
        if (key == "flag") {
            std::string word;
            while (words >> word)
                flags.push_back(word);
            continue;
        }
        std::string* target = key == "chromatdir" ? &chromatDir
            : key == "phddir"                     ? &phdDir
            : key == "polydir"                    ? &polyDir
                                                  : nullptr;
        if (!target)
            throw Duskmar::ParseError("invalid option: " + key, path, number);
        std::string value;
        if (!(words >> value))
            throw Duskmar::ParseError("`" + key + "' requires an argument", path, number);
        *target = AppendSlash(value);
    }
}

void GeneratorOptions::ParseFlags(const std::vector<std::string>& words, const std::string& source)
{
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& flag = words[i];
        bool takesArgument = IsOneOf(flag, "-dir", "-d") || IsOneOf(flag, "-list", "-l");
        // Checked before any ++i below, which keeps words[++i] in range. With "-o -d", i is 1 at
        // "-d" and 1 + 1 >= 2 throws.
        if (takesArgument && i + 1 >= words.size())
            throw Duskmar::ParseError("`" + flag + "' requires an argument.", source, 0);
        if (IsOneOf(flag, "-dir", "-d"))
            projectDir = AppendSlash(words[++i]);
        else if (IsOneOf(flag, "-list", "-l"))
            listFile = words[++i];
        else if (IsOneOf(flag, "-overwrite", "-o"))
            overwrite = true;
        else if (IsOneOf(flag, "-nostrip", "-s"))
            strip = false;
        else if (IsOneOf(flag, "-help", "--help", "-h") || IsOneOf(flag, "-version", "--version"))
            continue;  // handled before the flags are applied
        else
            throw Duskmar::ParseError("invalid flag `" + flag + "'", source, 0);
    }
}

}  // namespace Vornel
