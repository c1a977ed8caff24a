#ifndef DUSKMAR_VORNEL_GENERATOR_OPTIONS_H
#define DUSKMAR_VORNEL_GENERATOR_OPTIONS_H

#include <string>
#include <vector>

#include "lib/text_string.h"

namespace Vornel {

// The converter's settings: built-in defaults, then the ".vornelrc" file,
// then the command line. Every directory setting ends in "/".
class GeneratorOptions {
public:
    GeneratorOptions();

    // False when no list file is set; otherwise name gets it.
    bool HasListFile(Duskmar::String& name) const;
    // Reads the first ".vornelrc" found (current directory, home
    // directory, $DUSKMAR_PATH); none at all is not an error.
    void ReadRcFile();
    // Applies flag words; source names their origin in error messages.
    // Throws Duskmar::ParseError.
    void ParseFlags(const std::vector<std::string>& words, const std::string& source);

    // "/" appended unless text already ends in one; "" stays "".
    static std::string AppendSlash(const std::string& text);

    std::string version;
    std::string build;
    std::string projectDir;
    std::string chromatDir;
    std::string editDir;
    std::string phdDir;
    std::string polyDir;
    std::string listFile;
    bool overwrite;
    bool strip;

private:
    void ReadRcLines(const std::string& path, std::vector<std::string>& flags);
};

}  // namespace Vornel

#endif  // DUSKMAR_VORNEL_GENERATOR_OPTIONS_H
