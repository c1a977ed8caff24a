// "-clear": the system's own tags removed from the ACE file and from the
// PHD file of every read that the ACE file names.

#include <sys/stat.h>

#include <iostream>
#include <string>
#include <vector>

#include "analysis/model/options.h"
#include "analysis/project/ace_format.h"
#include "analysis/project/file_rewrite.h"
#include "analysis/project/phd_format.h"
#include "analysis/project/run_context.h"
#include "analysis/project/streams_closer.h"
#include "lib/char_class.h"
#include "lib/file_names.h"
#include "lib/line_words.h"

namespace Duskmar {

namespace {

// Copies the ACE file, and then each PHD file it names, to a temporary file without the blocks
// whose source is options->tagSource, and moves that copy over the original. ClearTags does the
// ACE file first, because that pass also gathers the PHD names. Both passes work through the one
// reader, writer, lineBuffer and workBuffer of the RunContext, so files are handled strictly one
// after another. Failures print a message and throw the int 1; files replaced before that point
// stay cleared.
const mode_t kClearedMode = 0660;

// Finds the PHD file names of the ACE file's reads as the read loader does:
// the word after "PHD_FILE:" on the DS line that follows a read's QA line.
class PhdNameCollector {
public:
    explicit PhdNameCollector(std::vector<std::string>& names) : names(names) { }

    void Look(const String& line)
    {
        // Most lines of an assembly are bases; only a QA line and the line
        // after it need their words.
        if (!afterQa && !BeginsWithWord(line, "QA"))
            return;
        const std::vector<std::string> words = LineWords(line.AsStdString());
        // A blank line leaves afterQa set, so blank lines between the QA and the DS line do no
        // harm.
        if (words.empty())
            return;
        if (words[0] == "QA") {
            afterQa = true;
            return;
        }
        if (!afterQa)
            return;
        // Reset before the DS test: if the first non-blank line after QA is something else, a
        // later DS line no longer counts.
        afterQa = false;
        if (words[0] != "DS")
            return;
        // For "DS CHROMAT_FILE: r PHD_FILE: r.phd.1" the key is words[3] and the name words[4].
        // The bound i + 1 makes a key without a word after it yield nothing.
        for (size_t i = 1; i + 1 < words.size(); ++i) {
            if (words[i] != "PHD_FILE:")
                continue;
            // ClearTags joins the name to the PHD directory, so a name that is refused here is
            // never opened.
            if (IsPlainFileName(words[i + 1]))
                names.push_back(words[i + 1]);
            else
                std::cerr << "    Invalid PHD file name `" << words[i + 1] << "' - skipping.\n";
            return;
        }
    }

private:
    static bool BeginsWithWord(const String& line, const char* word)
    {
        int i = 0;
        while (i < line.length && IsWhiteSpace(line.data[i]))
            ++i;
        for (; *word != '\0'; ++word, ++i)
            if (i >= line.length || line.data[i] != *word)
                return false;
        // The word must end here: "QA 2 11" and a bare "QA" match, "QAX" does not.
        return i == line.length || IsWhiteSpace(line.data[i]);
    }

    // Belongs to the caller and must outlive the collector. Names keep file order and repeats, so
    // a file named twice is rewritten twice.
    std::vector<std::string>& names;
    bool afterQa = false;
};

// The cleaned copy is checked and synced, given mode 0660 and moved over
// the file.
void ReplaceWithCopy(RunContext& context, FileRewrite& rewrite)
{
    // Both streams are closed before the writer's state is tested, and Commit comes last, so the
    // original is replaced only once the copy is known to be complete.
    context.reader.stream.close();
    context.writer.Close();
    rewrite.SetMode(kClearedMode);  // a failure here is ignored
    if (context.writer.stream.fail() || !rewrite.Finish()) {
        std::cerr << "ERROR: can not write the temporary file " << rewrite.TempPath();
        throw 1;
    }
    if (!rewrite.Commit()) {
        std::cerr << "ERROR: can not rename file " << rewrite.Target();
        throw 1;
    }
}

void OpenTemporary(RunContext& context, FileRewrite& rewrite)
{
    if (!rewrite.Create() || !context.writer.Open(rewrite.TempPath().c_str())) {
        std::cerr << "ERROR: can not open the temporary file " << rewrite.TempPath();
        throw 1;
    }
}

// Drops lines up to and including the block's end line; a file that ends
// first is left as it is.
template <typename IsEnd>
void DropBlock(RunContext& context, IsEnd isEnd, const char* kind, const std::string& path)
{
    // Overwrites lineBuffer, which callers alias as their current line. On return it holds the end
    // line, which is not written, so the caller must read on.
    while (context.reader.ReadLine(context.lineBuffer))
        if (isEnd(context.lineBuffer))
            return;
    std::cerr << "ERROR: the " << kind << " file " << path << " ends inside a tag of "
              << context.options->tagSource << "; it was left unchanged";
    throw 1;
}

void ClearAceFile(RunContext& context, std::vector<std::string>& phdNames)
{
    const std::string& path = context.aceFilePath;
    FileRewrite rewrite(path, context.tempPath.AsStdString());
    // Declared after rewrite, so it is destroyed before it, also when a throw leaves the function.
    StreamsCloser closer(context);
    if (!IsRegularFile(path) || !context.reader.Open(path.c_str())) {
        std::cerr << "ERROR: can not open the ACE file " << path;
        throw 1;
    }
    OpenTemporary(context, rewrite);

    FileReader& reader = context.reader;
    FileWriter& writer = context.writer;
    String& line = context.lineBuffer;
    String& header = context.workBuffer;
    PhdNameCollector collector(phdNames);
    bool haveLine = reader.ReadLine(line);
    while (haveLine) {
        if (line.StartsWith("CT{")) {
            // The source stands on the line after "CT{", so the opening line is held back until
            // that header is read. If the file ends here, the opening line is still written.
            if (!reader.ReadLine(header)) {
                writer.WriteLine(line);
                break;
            }
            const std::vector<std::string> words = LineWords(header.AsStdString());
            if (words.size() >= 3 && words[2] == context.options->tagSource) {
                DropBlock(context, AceFormat::IsTagBlockEnd, "ACE", path);
                haveLine = reader.ReadLine(line);
                // Takes one blank line away with the dropped block, so that its separator does not
                // stay behind; a second blank line is kept.
                if (haveLine && !line.HasText())
                    haveLine = reader.ReadLine(line);
                // line already holds the next unhandled line, so the read at the loop's foot must
                // be skipped; this way a tag directly after a dropped one is tested too.
                continue;
            }
            // Only these two lines need writing here; the rest of a kept block passes through the
            // else branch line by line.
            writer.WriteLine(line);
            writer.WriteLine(header);
        } else {
            writer.WriteLine(line);
            collector.Look(line);
        }
        haveLine = reader.ReadLine(line);
    }
    // The loop ends alike at end of file and on a read error. Without this test a shortened copy
    // would replace the file.
    if (reader.stream.bad()) {
        std::cerr << "ERROR: can not read the ACE file " << path;
        throw 1;
    }
    ReplaceWithCopy(context, rewrite);
}

bool IsTagEnd(const String& line)
{
    return line.StartsWith(PhdFormat::kEndTag);
}

// A tag that is not the system's own, from its BEGIN_TAG line on. A tag
// that ends before its SOURCE line ends there.
void CopyForeignTag(
    RunContext& context, const String& begin, const String* type, const String* source)
{
    FileWriter& writer = context.writer;
    // Writes the separating blank line itself, whether or not the input had one; the caller then
    // clears pendingBlank so that it is not doubled.
    writer.Write('\n');
    writer.WriteLine(begin);
    bool ended = false;
    for (const String* line : {type, source}) {
        if (line == nullptr || ended)
            continue;
        writer.WriteLine(*line);
        ended = IsTagEnd(*line);
    }
    while (!ended && context.reader.ReadLine(context.lineBuffer)) {
        writer.WriteLine(context.lineBuffer);
        ended = IsTagEnd(context.lineBuffer);
    }
}

void ClearPhdFile(RunContext& context, const std::string& path)
{
    FileRewrite rewrite(path, context.tempPath.AsStdString());
    StreamsCloser closer(context);
    if (!IsRegularFile(path) || !context.reader.Open(path.c_str())) {
        std::cerr << "ERROR: can not open the PHD file " << path;
        throw 1;
    }
    OpenTemporary(context, rewrite);

    FileReader& reader = context.reader;
    FileWriter& writer = context.writer;
    String& line = context.lineBuffer;
    // Everything up to and including the kEndDna line is copied unchanged; tags and blank lines
    // are treated only after it.
    while (reader.ReadLine(line)) {
        writer.WriteLine(line);
        if (line.StartsWith(PhdFormat::kEndDna))
            break;
    }

    const String ownSource = String("SOURCE: ") + String(context.options->tagSource);
    String begin;
    String& type = context.workBuffer;
    String source;
    bool pendingBlank = false;
    while (reader.ReadLine(line)) {
        if (!line.HasText()) {
            // Blank lines are only noted, and written as a single one when an ordinary line
            // follows: three in a row become one, and those before a tag or at the end vanish.
            pendingBlank = true;
            continue;
        }
        // Held back here and written once after the loop, so it ends up behind all that is kept,
        // including tags that followed it.
        if (line.StartsWith(PhdFormat::kEndSequence)) {
            pendingBlank = false;
            continue;
        }
        if (line.StartsWith(PhdFormat::kBeginTag)) {
            begin = line;
            const bool haveType = reader.ReadLine(type);
            // Stops reading as soon as the tag has ended; otherwise a tag with no lines of its own
            // would swallow the first line after it. The source is looked for only on the second
            // line after the tag's beginning.
            const bool haveSource = haveType && !IsTagEnd(type) && reader.ReadLine(source);
            if (haveSource && source.StartsWith(ownSource))
                DropBlock(context, IsTagEnd, "PHD", path);
            else
                CopyForeignTag(
                    context, begin, haveType ? &type : nullptr, haveSource ? &source : nullptr);
            pendingBlank = false;
            continue;
        }
        if (pendingBlank)
            writer.Write('\n');
        writer.WriteLine(line);
        pendingBlank = false;
    }
    if (reader.stream.bad()) {
        std::cerr << "ERROR: can not read the PHD file " << path;
        throw 1;
    }
    writer.Write("\n");
    writer.Write(PhdFormat::kEndSequence);
    writer.Write("\n");
    ReplaceWithCopy(context, rewrite);
}

}  // namespace

void RunContext::ClearTags()
{
    std::cerr << "Clearing DuskMar tags\n" << std::endl;
    std::vector<std::string> phdNames;
    ClearAceFile(*this, phdNames);

    progress.SetTotal(static_cast<int>(phdNames.size()));
    progress.Start();
    const std::string directory = phdDir.AsStdString();
    for (const std::string& name : phdNames) {
        progress.Advance(nullptr);
        // Plain concatenation, so phdDir must end in its separator. A throw from one file ends the
        // loop and leaves the files after it untouched.
        ClearPhdFile(*this, directory + name);
    }
}

}  // namespace Duskmar
