// One complete analysis run: settings, project set-up, then the assembly
// streamed contig by contig through the analysis, the report and the
// navigation files, and the ACE file rewritten once at the end.
#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "analysis/app/application.h"
#include "analysis/app/contig_pipeline.h"
#include "analysis/app/normal_out_file.h"
#include "analysis/app/xml_out_file.h"
#include "analysis/model/ace_file.h"
#include "analysis/model/contig.h"
#include "analysis/model/predicates.h"
#include "analysis/project/contig_update.h"
#include "analysis/project/run_context.h"
#include "lib/available_cores.h"
#include "lib/parse_error.h"

namespace Duskmar {

namespace {

const int kRunSucceeded = 0;
const int kRunFailed = 1;

// The command-line words without "-rcfile" and its value, which name the
// settings file; a later "-rcfile" overrides an earlier one.
std::vector<std::string> SplitArguments(int argc, char** argv, std::string& rcFile)
{
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word != "-rcfile") {
            words.push_back(word);
            continue;
        }
        if (i + 1 >= argc) {
            std::cerr << "Error: `-rcfile' requires a single argument" << std::endl;
            throw 1;
        }
        rcFile = argv[++i];
    }
    return words;
}

std::unique_ptr<StringPredicate> MakeReadFilter(const std::string& pattern)
{
    if (pattern.empty())
        return std::make_unique<StringTrue>();
    try {
        return std::make_unique<ReMatcher>(pattern.c_str());
    } catch (const BadRegexp&) {
        std::cerr << "error: invalid regular expression `" << pattern
                  << "' as argument to -group flag" << std::endl;
        throw 1;
    }
}

std::unique_ptr<std::vector<ContigIndexEntry>> ReadIndex(AceFile& aceFile)
{
    try {
        return aceFile.ReadContigIndex();
    } catch (const ParseError& error) {
        std::cerr << "Error while reading the ace file:" << error.what() << std::endl;
        throw 1;
    }
}

std::unique_ptr<OutFile<char>> MakeReportWriter(const Options& options, RunContext& context)
{
    if (options.xml) {
        return std::make_unique<XMLOutFile>(context.reportStream, &options, &context);
    }
    return std::make_unique<NormalOutFile>(context.reportStream, &options, &context);
}

// The report, and standard output where the report went to a file (the
// "-idat" tables go there): the int 1 after the message when either could
// not be written.
void CheckOutput(OutFile<char>& report, const RunContext& context)
{
    report.CheckReportStream();
    if (context.reportStream == &std::cout)
        return;
    std::cout.flush();
    if (!std::cout.fail())
        return;
    std::cerr << "ERROR: cannot write to standard output" << std::endl;
    throw 1;
}

// The serial path: each contig read, analysed and emitted before the next.
// A lone contig has the cores to itself.
void AnalyseInTurn(AceFile& aceFile, const std::vector<ContigIndexEntry>& index,
    const Options& options, const ContigPipeline::Emit& emit)
{
    const int threads = index.size() == 1 ? AvailableCores::Count() : 1;
    for (const ContigIndexEntry& entry : index) {
        std::unique_ptr<Contig> contig = aceFile.ReadContig(entry);
        if (contig->empty()) {
            std::cerr << "warning: contig `" << contig->consensus.name
                      << "' contains no reads - skipping." << std::endl;
            continue;
        }
        contig->Process(options, threads);
        emit(*contig);
    }
}

}  // namespace

int Application::Run(int argc, char** argv)
{
    RunContext context;
    const std::vector<std::string> words = SplitArguments(argc, argv, rcFile);
    context.LoadRcFile(*this);
    ParseFlags("COMMAND LINE ", words);

    context.SetupFiles();
    if (clearTags) {
        context.ClearTags();
        std::exit(0);
    }

    std::unique_ptr<StringPredicate> readFilter = MakeReadFilter(groupRegex);
    AceFile aceFile(context.aceFilePath.c_str(), this, &context, readFilter.get());
    std::unique_ptr<std::vector<ContigIndexEntry>> index = ReadIndex(aceFile);

    std::unique_ptr<OutFile<char>> report = MakeReportWriter(*this, context);
    report->WriteHeader();
    context.OpenNavFile();
    context.OpenIndelNavFile();

    std::vector<ContigUpdate> updates;
    const ContigPipeline::Emit emit = [&](Contig& contig) {
        report->WriteContig(contig);
        context.WriteNavRegions(contig);
        context.WriteIndelNavRegions(contig);
        updates.emplace_back(contig);
    };
    const int threads = std::min(AvailableCores::Count(), static_cast<int>(index->size()));
    if (threads > 1)
        ContigPipeline(*this, context, aceFile, *index, threads).Run(emit);
    else
        AnalyseInTurn(aceFile, *index, *this, emit);

    report->WriteFooter();
    context.CloseNavFile();
    context.CloseIndelNavFile();
    const bool aceUpdated = context.UpdateAceFile(updates);
    // The output is checked only now, so that a report that could not be
    // written does not also keep the ACE file from its update once the PHD
    // files carry their tags.
    if (aceUpdated) {
        CheckOutput(*report, context);
        return kRunSucceeded;
    }
    // The PHD files carry the run's tags and the ACE file does not: the
    // last line says so, after any output failure, which makes the status 1
    // as well.
    try {
        CheckOutput(*report, context);
    } catch (int) {
    }
    std::cerr << "ERROR: the ACE file " << context.aceFilePath << " was not updated" << std::endl;
    return kRunFailed;
}

}  // namespace Duskmar
