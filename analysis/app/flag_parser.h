#ifndef DUSKMAR_ANALYSIS_APP_FLAG_PARSER_H
#define DUSKMAR_ANALYSIS_APP_FLAG_PARSER_H

#include <string>
#include <vector>

#include "analysis/model/options.h"

namespace Duskmar {

// One pass of option words over a settings record; `Options::ParseFlags`
// is its public face. The parser stops at the first word it rejects: it
// reports it on standard error and throws the int 1.
class FlagParser {
public:
    FlagParser(Options& options, const std::string& source, const std::vector<std::string>& words);

    void Parse();

private:
    using Handler = void (FlagParser::*)();

    Handler FindHandler(const std::string& word) const;

    // Argument access. The optional forms take the next word only when it
    // does not begin with '-'.
    bool HasNext() const;
    bool NextIsOptionalArgument() const;
    const std::string& TakeNext();
    const std::string& TakeRequired(const char* explanation);
    bool TakeOptional();
    bool TakeKeyword(std::string& upper);

    template <typename Number>
    Number ReadNumber(const std::string& word, Number low, Number high, const char* explanation);

    [[noreturn]] void InvalidOption(const std::string& word) const;
    [[noreturn]] void InvalidParameter(const char* explanation) const;

    void AceFile();
    void Blocks();
    void Clear();
    void Directory();
    void ExtendedGenotype();
    void Flanking();
    void Group();
    void Indel();
    void IndelData();
    void IndelNav();
    void IndelScore();
    void InhibitClearTags();
    void Keep();
    void LowMemory();
    void Microsatellites();
    void MinRepeatCopies();
    void Nav();
    void Output();
    void Quality();
    void Rank();
    void Reference();
    void ReferenceCompare();
    void SourceId();
    void Score();
    void Snp();
    void Tag();
    void TagSource();
    void Update();
    void Verbosity();
    void Window();
    void Xml();

    void SwitchOrFile(bool& enabled, std::string& file);
    void ReferenceMode(int mode);
    bool OnOffKeyword(bool& field);
    void SourceIdPositions(const std::string& first);

    Options& options_;
    const std::string& source_;
    const std::vector<std::string>& words_;
    std::size_t position_;
    std::string option_;
    std::string argument_;  // as quoted by error messages
};

}  // namespace Duskmar

#endif  // DUSKMAR_ANALYSIS_APP_FLAG_PARSER_H
