#include "analysis/model/ace_file.h"

#include <algorithm>
#include <climits>
#include <iostream>
#include <map>
#include <sstream>
#include <string_view>

#include "analysis/model/contig.h"
#include "analysis/model/options.h"
#include "analysis/model/predicates.h"
#include "analysis/model/sequence.h"
#include "analysis/model/sites.h"
#include "analysis/project/run_context.h"
#include "lib/char_class.h"
#include "lib/line_words.h"
#include "lib/parse_error.h"
#include "lib/text_string.h"
#include "lib/output_route.h"

namespace Duskmar {

namespace {

// Where the next word of line at or after from begins and ends (both at
// the line's end when no word is left).
struct WordSpan {
    size_t start;
    size_t stop;
};

WordSpan NextWord(const std::string& line, size_t from)
{
    while (from < line.size() && IsWhiteSpace(line[from]))
        ++from;
    size_t stop = from;
    while (stop < line.size() && !IsWhiteSpace(line[stop]))
        ++stop;
    return {from, stop};
}

bool IsQaWord(const std::string& line, WordSpan word)
{
    return line.compare(word.start, word.stop - word.start, "QA") == 0;
}

// The first word of a line ("" for a line with no word), without a copy:
// most lines are long runs of bases.
std::string_view FirstWord(const std::string& line)
{
    const WordSpan word = NextWord(line, 0);
    return std::string_view(line).substr(word.start, word.stop - word.start);
}

// Appends the words of line to text without separators.
void AppendWords(std::string& text, const std::string& line)
{
    // A word at a time: consensus lines are long runs of bases.
    const char* at = line.data();
    const char* const end = at + line.size();
    while (at < end) {
        while (at < end && IsWhiteSpace(*at))
            ++at;
        const char* const start = at;
        while (at < end && !IsWhiteSpace(*at))
            ++at;
        text.append(start, static_cast<size_t>(at - start));
    }
}

// The bases in the words of line before a word "QA", and whether that word
// is there: the loader reads a read's text as the words up to that word.
size_t CountWordsBeforeQa(const std::string& line, bool& ended)
{
    size_t count = 0;
    for (WordSpan word = NextWord(line, 0); word.start < line.size();
         word = NextWord(line, word.stop)) {
        if (IsQaWord(line, word)) {
            ended = true;
            return count;
        }
        count += word.stop - word.start;
    }
    return count;
}

// Whether a text of the given length placed at start (0-based) beside a
// consensus of contigLength spans fewer positions than an int holds, so
// that every position of either, and the distance between any two, is an
// int.
bool FitsBesideConsensus(long long start, long long length, long long contigLength)
{
    const long long first = std::min(start, 0LL);
    const long long last = std::max(start + length, contigLength);
    return last - first < INT_MAX;
}

// How far a contig pass has taken a read's record.
enum class RecordStage { kBases, kDsLine };

// Takes one line of a read's record as the loader would read it from the
// file: the words up to a word "QA" are its bases, the rest of that line
// its quality clip, and the next line with a word its DS line. False once
// the record is complete. (A QA line that ends the file leaves the record
// incomplete, as no DS line follows.)
bool TakeRecordLine(AceReadText& text, RecordStage& stage, const std::string& line)
{
    if (stage == RecordStage::kDsLine) {
        if (!HasWord(line))
            return true;
        text.dsLine = line;
        text.complete = true;
        return false;
    }
    for (WordSpan word = NextWord(line, 0); word.start < line.size();
         word = NextWord(line, word.stop)) {
        if (IsQaWord(line, word)) {
            text.qualityRest.assign(line, word.stop, std::string::npos);
            stage = RecordStage::kDsLine;
            return true;
        }
        text.padded.append(line, word.start, word.stop - word.start);
    }
    return true;
}

// The words of a CT block's first line: contig, type, source, start, end.
bool ReadTagHeader(const std::string& line, AceFile::TagBlock& block)
{
    std::istringstream header(line);
    std::string source;
    return (header >> block.contigName >> block.type >> source >> block.start >> block.end) &&
        block.start != INT_MIN && block.end != INT_MIN;
}

const char kEofAfterTagStart[] = "unexpected EOF after `CT{'";
const char kInvalidTagBlock[] = "invalid CT block";
const char kEofInTagBlock[] = "unexpected EOF in CT block.";

std::ifstream OpenAce(const std::string& fileName)
{
    std::ifstream in(fileName, std::ios::in | std::ios::binary);
    if (!in.is_open()) {
        OutputRoute::Err() << "ERROR: can not open the ACE file " << fileName;
        throw 1;
    }
    return in;
}

}  // namespace

// One contig pass: the stream from the contig's CO line to the end of the
// file, the line being read and the contig being built.
class AceFile::ContigReader {
public:
    // tagBlocks: the index pass's blocks, or null to read on to the end.
    ContigReader(const AceFile& ace, std::istream& in, const ContigIndexEntry& entry,
        const std::vector<TagBlock>* tagBlocks)
        : ace(ace),
          in(in),
          lineNumber(entry.line - 1),
          contig(new Contig(ace.options)),
          tagBlocks(tagBlocks)
    {
    }

    std::unique_ptr<Contig> Read()
    {
        ReadConsensus();
        while (!AtKnownTail() && NextLine())
            Dispatch();
        if (AtKnownTail())
            TakeKnownTail();
        AddReads();
        Report();
        return std::move(contig);
    }

private:
    // One aligned read of this contig, kept until its RD line is known: a
    // read without one would have nothing to load its bases from.
    struct PendingRead {
        std::unique_ptr<Sequence> read;
        std::string name;
        bool hasRecord = false;
        long long textLength = 0;  // bases of the RD record, pads included
        AceReadText text;
        RecordStage stage = RecordStage::kBases;
        bool taking = false;  // whether the pass still takes lines of the record
    };

    bool NextLine()
    {
        if (!std::getline(in, line))
            return false;
        ++lineNumber;
        if (counted != kNone)
            CountText();
        if (!taking.empty())
            TakeRecordLines();
        return true;
    }

    ParseError Error(const std::string& message) const
    {
        return ParseError(message, ace.fileName, lineNumber);
    }

    void ReadConsensus()
    {
        do {
            if (!NextLine())
                throw Error("unexpected EOF");
        } while (!HasWord(line));
        std::istringstream words(line);
        std::string tag, name;
        words >> tag;
        if (tag != "CO")
            throw Error("expecting `CO' line");
        if (!(words >> name))
            throw Error("invalid `CO' line");
        contig->consensus.Init(String(name), 0, false);

        std::string padded;
        while (NextLine() && HasWord(line))
            AppendWords(padded, line);
        contig->SetConsensus(padded);
    }

    void Dispatch()
    {
        const std::string_view word = FirstWord(line);
        if (word == "CO")
            pastThisContig = true;
        else if (word == "CT{")
            ReadTag();
        else if (pastThisContig)
            return;
        else if (word == "AF")
            ReadAlignedRead();
        else if (word == "RD")
            ReadRecord();
    }

    void ReadAlignedRead()
    {
        std::istringstream words(line);
        std::string tag, name;
        char orientation = 0;
        int start = 0;
        // The positions are held 0-based: the least int has no such form
        // and is refused like a number beyond the int range.
        if (!(words >> tag >> name >> orientation >> start) || start == INT_MIN ||
            (orientation != 'U' && orientation != 'u' && orientation != 'C' && orientation != 'c'))
            throw Error("invalid `AF' line");
        start -= 1;
        bool complemented = orientation == 'C' || orientation == 'c';

        const std::string& refId = ace.options->refId;
        // An empty identifier would make the first read of every contig its
        // reference, so it marks none.
        if (!refId.empty() && contig->reference.name.empty() &&
            name.find(refId) != std::string::npos) {
            TakeReference(name, start, complemented);
            return;
        }
        if (!(*ace.readFilter)(name))
            return;
        if (pendingByName.count(name) != 0 || name == contig->reference.name) {
            OutputRoute::Err() << "Warning: second `AF' line for sequence " << name << " in contig "
                               << contig->consensus.name << " - skipping it." << std::endl;
            return;
        }
        PendingRead pending;
        pending.read.reset(new Sequence(ace.options));
        pending.read->Setup(String(name), start, complemented, ace.runContext);
        pending.name = name;
        pendingByName[name] = reads.size();
        reads.push_back(std::move(pending));
        if (ace.options->verbosity >= 3)
            OutputRoute::Err() << "Adding sequence " << name << " to contig "
                               << contig->consensus.name << std::endl;
    }

    void TakeReference(const std::string& name, int start, bool complemented)
    {
        if (ace.options->refMode == 0) {
            OutputRoute::Err() << "Warning: skipping reference sequence " << name << std::endl;
        } else if (ace.options->indelDetection && complemented) {
            OutputRoute::Err()
                << "Complemented reference sequences are not currently supported with "
                   "indel detection."
                << std::endl;
            throw 1;
        } else {
            OutputRoute::Err() << "Using sequence " << name << " as reference sequence."
                               << std::endl;
        }
        contig->reference.Init(String(name), start, complemented);
    }

    void ReadRecord()
    {
        std::istringstream words(line);
        std::string tag, name;
        if (!(words >> tag >> name))
            throw Error("invalid `RD' line");
        if (name == contig->reference.name) {
            ReadReferenceText();
            return;
        }
        auto found = pendingByName.find(name);
        if (found == pendingByName.end())
            return;
        PendingRead& pending = reads[found->second];
        pending.read->acePosition = in.tellg();
        pending.hasRecord = true;
        pending.textLength = 0;
        counted = found->second;
        StartRecord(found->second);
    }

    // The lines of the record that begins after this RD line are taken for
    // the loader as they pass. A record still in its bases when another
    // begins would take in that one's lines too: it is left to the loader,
    // so that no more than one record grows with the lines read.
    void StartRecord(size_t index)
    {
        DropRecordsInBases();
        PendingRead& pending = reads[index];
        pending.text.Release();
        pending.stage = RecordStage::kBases;
        if (!pending.taking) {
            pending.taking = true;
            taking.push_back(index);
        }
    }

    void DropRecordsInBases()
    {
        size_t kept = 0;
        for (size_t index : taking) {
            PendingRead& pending = reads[index];
            if (pending.stage == RecordStage::kBases) {
                pending.taking = false;
                pending.text.Release();
            } else {
                taking[kept++] = index;
            }
        }
        taking.resize(kept);
    }

    void TakeRecordLines()
    {
        size_t kept = 0;
        for (size_t index : taking) {
            PendingRead& pending = reads[index];
            if (TakeRecordLine(pending.text, pending.stage, line))
                taking[kept++] = index;
            else
                pending.taking = false;
        }
        taking.resize(kept);
    }

    // The length of the read's text is needed to place it against the
    // consensus before it is loaded. Every line up to a word "QA" counts,
    // whatever reads it here, as the loader takes all their words.
    void CountText()
    {
        bool ended = false;
        reads[counted].textLength += static_cast<long long>(CountWordsBeforeQa(line, ended));
        if (ended)
            counted = kNone;
    }

    void ReadReferenceText()
    {
        std::string padded;
        while (NextLine() && FirstWord(line) != "QA")
            AppendWords(padded, line);
        contig->reference.SetSequence(padded);
    }

    void ReadTag()
    {
        if (!NextLine())
            throw Error(kEofAfterTagStart);
        TagBlock block;
        if (!ReadTagHeader(line, block))
            throw Error(kInvalidTagBlock);
        if (!NextLine())
            throw Error(kEofInTagBlock);
        if (FirstWord(line) == "COMMENT{")
            while (NextLine() && FirstWord(line) != "C}")
                block.comment += line + "\n";
        AddTag(block);
    }

    void AddTag(const TagBlock& block)
    {
        if (block.contigName != contig->consensus.name)
            return;
        ManualSite tag(block.start - 1, block.end - 1, String(block.type), String(block.comment));
        const RunContext& context = *ace.runContext;
        if (context.verifiedTagTypes.count(block.type) != 0)
            contig->verifiedTags.Add(tag);
        if (context.columnTagTypes.count(block.type) != 0)
            contig->columnTags.Replace(tag);
        if (context.columnIndelTagTypes.count(block.type) != 0)
            contig->columnIndelTags.Replace(tag);
    }

    // Past the contig's own lines, with no read text left to count, a pass
    // only meets CT{ blocks; from a line that the index pass met outside a
    // block it meets the very blocks that pass found, so they are taken
    // from there instead of reading on to the end of the file.
    std::vector<TagBlock>::const_iterator FirstBlockFromNextLine() const
    {
        const int next = lineNumber + 1;
        return std::lower_bound(tagBlocks->begin(), tagBlocks->end(), next,
            [](const TagBlock& block, int line) { return block.lastLine < line; });
    }

    bool AtKnownTail() const
    {
        if (!tagBlocks || !pastThisContig || counted != kNone || !taking.empty())
            return false;
        const auto block = FirstBlockFromNextLine();
        return block == tagBlocks->end() || block->firstLine > lineNumber;
    }

    void TakeKnownTail()
    {
        for (auto block = FirstBlockFromNextLine(); block != tagBlocks->end(); ++block) {
            if (block->fault)
                throw ParseError(block->fault, ace.fileName, block->faultLine);
            AddTag(*block);
        }
    }

    // The reads go into the contig in AF order, each with its index in the
    // read-name table.
    void AddReads()
    {
        counted = kNone;
        DropDisplacedReference();
        contig->aceTextsFile = ace.fileName;
        for (PendingRead& pending : reads) {
            if (!pending.hasRecord) {
                OutputRoute::Err()
                    << "Warning: sequence " << pending.name << " in contig "
                    << contig->consensus.name << " has no `RD' record - skipping it." << std::endl;
                continue;
            }
            // An AF start far from the consensus would put the read's
            // positions beyond the int range.
            if (!FitsBesideConsensus(
                    pending.read->alignStart, pending.textLength, contig->paddedLength)) {
                OutputRoute::Err()
                    << "Warning: sequence " << pending.name << " in contig "
                    << contig->consensus.name
                    << " lies too far outside the consensus - skipping it." << std::endl;
                continue;
            }
            pending.read->nameIndex = static_cast<int>(contig->readNames.size());
            contig->readNames.push_back(pending.name);
            if (!pending.text.complete)
                pending.text.Release();
            contig->aceTexts.push_back(std::move(pending.text));
            if (pending.name.size() > contig->longestNameLength)
                contig->longestNameLength = static_cast<unsigned int>(pending.name.size());
            contig->readsByName[pending.name] = pending.read.get();
            contig->Append(pending.read);
        }
    }

    // A reference placed too far out is kept by name, without text: the run
    // then goes on without one, as when its RD record is missing.
    void DropDisplacedReference()
    {
        TextSequence& reference = contig->reference;
        if (reference.name.empty() ||
            FitsBesideConsensus(reference.offset, reference.paddedLength, contig->paddedLength))
            return;
        if (reference.paddedLength > 0)
            OutputRoute::Err() << "Warning: reference sequence " << reference.name << " in contig "
                               << contig->consensus.name
                               << " lies too far outside the consensus - skipping it." << std::endl;
        reference.Init(String(reference.name), 0, reference.complemented);
        reference.SetSequence(std::string());
    }

    void Report() const
    {
        const Options& options = *ace.options;
        if (options.refMode != 0 && contig->reference.name.empty())
            OutputRoute::Err() << "Warning: ref sequence requested, but no sequence containing `"
                               << options.refId << "' found" << std::endl;
        if (options.verbosity >= 2)
            OutputRoute::Err() << "\ncontig " << contig->consensus.name
                               << "\n  verified tags: " << contig->verifiedTags.size()
                               << "\n  manual tags:   " << contig->columnTags.size()
                               << "\n  manualindel tags: " << contig->columnIndelTags.size();
    }

    const AceFile& ace;
    std::istream& in;
    std::string line;
    int lineNumber;
    bool pastThisContig = false;
    std::unique_ptr<Contig> contig;
    std::vector<PendingRead> reads;
    std::map<std::string, size_t> pendingByName;
    static constexpr size_t kNone = static_cast<size_t>(-1);
    size_t counted = kNone;  // the read whose RD text is being read
    std::vector<size_t> taking;  // the reads whose records the pass is taking
    const std::vector<TagBlock>* tagBlocks;
};

// The index pass's view of the CT{ blocks: each line after the AS line in
// turn, read as a contig pass in dispatch mode reads it. After a fault the
// scan goes on at the next line, as a pass that starts there would.
class AceFile::TagScan {
public:
    explicit TagScan(std::vector<TagBlock>& blocks) : blocks(blocks) { }

    void Line(const std::string& line, int number)
    {
        switch (state) {
        case State::kDispatch:
            if (FirstWord(line) == "CT{") {
                block = TagBlock();
                block.firstLine = number;
                state = State::kHeader;
            }
            break;
        case State::kHeader:
            if (!ReadTagHeader(line, block))
                Fail(kInvalidTagBlock, number);
            else
                state = State::kAfterHeader;
            break;
        case State::kAfterHeader:
            if (FirstWord(line) == "COMMENT{")
                state = State::kComment;
            else
                Close(number);
            break;
        case State::kComment:
            if (FirstWord(line) == "C}")
                Close(number);
            else
                block.comment += line + "\n";
            break;
        }
        lastLine = number;
    }

    void End()
    {
        if (state == State::kHeader)
            Fail(kEofAfterTagStart, block.firstLine);
        else if (state == State::kAfterHeader)
            Fail(kEofInTagBlock, lastLine);
        else if (state == State::kComment)
            Close(lastLine);
    }

private:
    enum class State { kDispatch, kHeader, kAfterHeader, kComment };

    void Close(int number)
    {
        block.lastLine = number;
        blocks.push_back(std::move(block));
        state = State::kDispatch;
    }

    void Fail(const char* message, int number)
    {
        block.fault = message;
        block.faultLine = number;
        Close(number);
    }

    std::vector<TagBlock>& blocks;
    TagBlock block;
    State state = State::kDispatch;
    int lastLine = 0;
};

AceFile::AceFile(const char* fileName, const Options* options, RunContext* runContext,
    StringPredicate* readFilter)
    : fileName(fileName), options(options), runContext(runContext), readFilter(readFilter)
{
}

AceFile::AceFile(const AceFile& indexedBy, RunContext* runContext)
    : fileName(indexedBy.fileName),
      options(indexedBy.options),
      runContext(runContext),
      readFilter(indexedBy.readFilter),
      indexed(indexedBy.indexed),
      tagBlocks(indexedBy.tagBlocks)
{
}

std::unique_ptr<std::vector<ContigIndexEntry>> AceFile::ReadContigIndex()
{
    indexed.clear();
    tagBlocks.clear();
    contigStream.close();
    std::ifstream in = OpenAce(fileName);
    OutputRoute::Err() << "Reading the ACE file " << fileName << std::endl;

    int lineNumber = 0;
    std::string line;
    do {
        if (!std::getline(in, line))
            throw ParseError("unexpected EOF", fileName, lineNumber);
        ++lineNumber;
    } while (!HasWord(line));
    if (FirstWord(line) != "AS")
        throw ParseError("expecting `AS' line", fileName, lineNumber);

    std::unique_ptr<std::vector<ContigIndexEntry>> index(new std::vector<ContigIndexEntry>);
    TagScan tags(tagBlocks);
    // The offset is counted from the lines read (the stream is binary), so
    // that no line costs a query of the stream's position.
    std::streamoff offset = in.tellg();
    for (;;) {
        std::streamoff lineStart = offset;
        if (!std::getline(in, line))
            break;
        ++lineNumber;
        offset += static_cast<std::streamoff>(line.size()) + (in.eof() ? 0 : 1);
        tags.Line(line, lineNumber);
        if (FirstWord(line) != "CO")
            continue;
        std::istringstream words(line);
        std::string tag, name;
        words >> tag;
        if (!(words >> name)) {
            indexed.clear();
            throw ParseError("invalid `CO' line", "", 0);
        }
        index->push_back(ContigIndexEntry{name, lineStart, lineNumber});
        indexed.emplace_back(lineStart, lineNumber);
    }
    tags.End();
    return index;
}

std::unique_ptr<Contig> AceFile::ReadContig(const ContigIndexEntry& entry)
{
    std::istream& in = ContigStream();
    OutputRoute::Err() << "Reading contig `" << entry.name << "'" << std::endl;
    if (!in.seekg(entry.offset)) {
        OutputRoute::Err() << "ERROR: cannot seek in ACE file " << fileName;
        throw 1;
    }
    ContigReader reader(*this, in, entry, IsIndexed(entry) ? &tagBlocks : nullptr);
    return reader.Read();
}

// A project of many small contigs would otherwise open the file once per
// contig; a seek gives the pass the file's bytes as a new stream would.
std::istream& AceFile::ContigStream()
{
    if (!contigStream.is_open())
        contigStream = OpenAce(fileName);
    contigStream.clear();
    return contigStream;
}

bool AceFile::IsIndexed(const ContigIndexEntry& entry) const
{
    return std::binary_search(
        indexed.begin(), indexed.end(), std::make_pair(entry.offset, entry.line));
}

}  // namespace Duskmar
