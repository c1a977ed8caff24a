#ifndef DUSKMAR_ANALYSIS_MODEL_ACE_FILE_H
#define DUSKMAR_ANALYSIS_MODEL_ACE_FILE_H

#include <fstream>
#include <ios>
#include <memory>
#include <string>
#include <vector>

namespace Duskmar {

class Contig;
class Options;
class RunContext;
class StringPredicate;

// One contig's place in the ACE file, found by the index pass and handed
// back for the contig pass. The offset is a full stream offset: assembly
// files beyond 4 GiB are read like any other.
struct ContigIndexEntry {
    std::string name;  // second word of the CO line
    std::streamoff offset;  // byte offset of the start of the CO line
    int line;  // 1-based line number of the CO line
};

// Reader of the run's ACE file. The index pass finds every contig; each
// contig pass then builds one Contig with its consensus, reference read,
// selected reads (placement only: their bases are loaded later from the
// recorded file position) and consensus tags. Every call opens a stream of
// its own on the file, so the object keeps no state between calls; the
// inherited stream is never opened.
class AceFile : public std::ifstream {
public:
    AceFile(const char* fileName, const Options* options, RunContext* runContext,
        StringPredicate* readFilter);
    AceFile(const AceFile&) = delete;
    AceFile& operator=(const AceFile&) = delete;

    std::unique_ptr<std::vector<ContigIndexEntry>> ReadContigIndex();
    std::unique_ptr<Contig> ReadContig(const ContigIndexEntry& entry);

private:
    class ContigReader;

    std::string fileName;
    const Options* options;
    RunContext* runContext;
    StringPredicate* readFilter;
};

}  // namespace Duskmar

#endif  // DUSKMAR_ANALYSIS_MODEL_ACE_FILE_H
