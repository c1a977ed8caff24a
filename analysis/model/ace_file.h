#ifndef DUSKMAR_ANALYSIS_MODEL_ACE_FILE_H
#define DUSKMAR_ANALYSIS_MODEL_ACE_FILE_H

#include <fstream>
#include <ios>
#include <memory>
#include <string>
#include <utility>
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

// Reader of the run's ACE file. The index pass finds every contig and the
// consensus tag blocks; each contig pass then builds one Contig with its
// consensus, reference read, selected reads (placement only: their bases
// are loaded later from the recorded file position) and consensus tags.
// The index pass opens a stream of its own on the file, and the contig
// passes share one that the first of them opens; besides it the object
// keeps only what the index pass found, so that a contig pass can stop
// where its own lines end. The inherited stream is never opened.
class AceFile : public std::ifstream {
public:
    AceFile(const char* fileName, const Options* options, RunContext* runContext,
        StringPredicate* readFilter);
    // A reader of the same file for another thread: the index that
    // indexedBy found, a contig stream of its own, and runContext.
    AceFile(const AceFile& indexedBy, RunContext* runContext);
    AceFile(const AceFile&) = delete;
    AceFile& operator=(const AceFile&) = delete;

    std::unique_ptr<std::vector<ContigIndexEntry>> ReadContigIndex();
    std::unique_ptr<Contig> ReadContig(const ContigIndexEntry& entry);

    // One CT{ block as a contig pass reads it: its lines from the CT{ line
    // (firstLine) to the last line it takes (lastLine), and its tag, or the
    // fault with which a pass that reaches it ends.
    struct TagBlock {
        int firstLine = 0;
        int lastLine = 0;
        std::string contigName;
        std::string type;
        std::string comment;
        int start = 0;
        int end = 0;
        const char* fault = nullptr;
        int faultLine = 0;
    };

private:
    class ContigReader;
    class TagScan;

    bool IsIndexed(const ContigIndexEntry& entry) const;
    // The contig passes' stream, open and without error flags.
    std::istream& ContigStream();

    std::string fileName;
    const Options* options;
    RunContext* runContext;
    StringPredicate* readFilter;
    // From the last index pass: its entries' offsets and lines, and every
    // CT{ block of the file in file order as a pass in dispatch mode meets it.
    std::vector<std::pair<std::streamoff, int>> indexed;
    std::vector<TagBlock> tagBlocks;
    std::ifstream contigStream;
};

}  // namespace Duskmar

#endif  // DUSKMAR_ANALYSIS_MODEL_ACE_FILE_H
