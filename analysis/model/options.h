#ifndef DUSKMAR_ANALYSIS_MODEL_OPTIONS_H
#define DUSKMAR_ANALYSIS_MODEL_OPTIONS_H

#include <array>
#include <string>
#include <vector>

namespace Duskmar {

// The analysis program's settings record. It is filled in layers (the
// defaults below, the program defaults, the rc file, the command line) and
// is read-only afterwards, except for the ACE file name and the rank-derived
// score limit that the project set-up writes into it.
class Options {
public:
    // Positions of the report-block switches in `blockEnabled`.
    enum ReportBlock {
        POLY_BLOCK,
        GENOTYPE_BLOCK,
        COLUMNGENOTYPE_BLOCK,
        INDEL_BLOCK,
        POLYINDEL_BLOCK,
        COLUMNINDEL_BLOCK,
        MANUALGENOTYPE_BLOCK,
        VERIFIED_BLOCK,
        MICROSATELLITE_BLOCK,
        SAMPLE_BLOCK,
        COVERAGE_BLOCK,
        REPORT_BLOCK_COUNT
    };

    Options();

    void GetSourceId(char& length, int& start) const;

    // Both end the name in ".nav" (the flags store their word unchanged and
    // leave the suffix to the project set-up).
    void SetNavFile(const std::string& name);
    void SetIndelNavFile(const std::string& name);

    // The directory rule: the value as given, with a '/' appended unless it
    // is empty or already ends in one.
    void SetAceDir(const std::string& value);
    void SetPhdDir(const std::string& value);
    void SetPolyDir(const std::string& value);

    // Flag parsing (analysis/app/flag_parser.cpp): applies option words from
    // the command line or an rc file's "flag" lines; source names their
    // origin in error messages. On the first word it rejects it reports on
    // standard error and throws the int 1.
    void ParseFlags(const std::string& source, const std::vector<std::string>& words);

    std::string version;
    std::string build;
    std::string projectDir;
    std::string aceDir;
    std::string phdDir;
    std::string polyDir;
    std::string aceFile;
    std::string rcFile;
    std::string outputFile;
    std::string indelNavFile;
    std::string navFile;
    std::string tagType;
    std::string refId;
    std::string groupRegex;
    std::string tagSource;
    float scoreLimit;
    int rankLimit;  // 1..6, or 0 for score mode
    int qualityLimit;
    int qualityWindow;
    int flankingLength;
    // A character count, or the delimiter character when sourceIdStart is -1;
    // 0 means reads carry no sample identification.
    char sourceIdLength;
    int sourceIdStart;  // 0-based, or -1: the part before the delimiter
    int refMode;  // 0 none, 1 show reference positions, 2 compare
    int snpMode;  // 0 OFF, 1 HOM, 2 HET, 3 ON
    int microsatelliteMode;  // 0 OFF, 1 ON, 2 X
    bool xml;
    bool outputToFile;
    bool writeNav;
    bool update;
    std::array<bool, REPORT_BLOCK_COUNT> blockEnabled;
    bool clearTags;
    int verbosity;
    int maxIndelLength;
    bool indelDetection;
    bool writeIndelNav;
    bool indelData;
    std::vector<unsigned long> minRepeatCopies;  // per repeat period
    float indelScoreLimit;
    bool keepBackups;
    bool lowMemory;
    bool extendedGenotype;
    bool inhibitClearTags;
};

// A copy of name with suffix appended unless name already ends with it.
std::string AddSuffixIfMissing(const std::string& name, const std::string& suffix);

// The maximal runs of characters other than blank, tab and newline.
std::vector<std::string> SplitWords(const std::string& text);

}  // namespace Duskmar

#endif  // DUSKMAR_ANALYSIS_MODEL_OPTIONS_H
