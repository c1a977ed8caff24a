// Runs the contig analysis (Contig::Process) over every contig of a
// project's ACE file, as the run does, and prints the wall time, the peak
// resident memory and what was found. Not part of the test suite; build and
// run it with bench/contig_analysis_bench.sh.
//
//   contig_analysis_bench PROJECT_DIR [lomem|inmemory|loadonly] [indel] [update] [nogroup]
//
// "loadonly" loads and releases every read without analysing it (the time
// the read loader alone takes); "nogroup" switches "-source" off, so that
// every read is a sample of its own.
#include <sys/resource.h>

#include <chrono>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "analysis/model/ace_file.h"
#include "analysis/model/contig.h"
#include "analysis/model/options.h"
#include "analysis/model/predicates.h"
#include "analysis/project/run_context.h"

using namespace Duskmar;

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::cerr << "usage: contig_analysis_bench PROJECT_DIR [lomem|inmemory|loadonly] [indel] "
                     "[update] "
                     "[nogroup]\n";
        return 2;
    }
    const std::string root = std::string(argv[1]) + "/";
    Options options;
    options.qualityLimit = 25;
    options.qualityWindow = 20;
    options.sourceIdLength = 4;
    options.sourceIdStart = 0;
    options.update = false;
    options.refId = ".REF";
    bool loadOnly = false;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "loadonly") == 0)
            loadOnly = true;
        else if (std::strcmp(argv[i], "nogroup") == 0)
            options.sourceIdLength = 0;
        else if (std::strcmp(argv[i], "inmemory") == 0)
            options.lowMemory = false;
        else if (std::strcmp(argv[i], "indel") == 0)
            options.indelDetection = true;
        else if (std::strcmp(argv[i], "update") == 0)
            options.update = true;
    }
    RunContext context;
    context.options = &options;
    context.aceFilePath = root + "edit_dir/bench.ace";
    context.phdDir = String(root + "phd_dir/");
    context.polyDir = String(root + "poly_dir/");
    context.tempPath = String(root + "edit_dir/temp260101000000");
    context.update = options.update;

    const auto begin = std::chrono::steady_clock::now();
    StringTrue all;
    AceFile ace(context.aceFilePath.c_str(), &options, &context, &all);
    auto index = ace.ReadContigIndex();
    long reads = 0;
    long sites = 0;
    long reported = 0;
    long indels = 0;
    for (const ContigIndexEntry& entry : *index) {
        std::unique_ptr<Contig> contig = ace.ReadContig(entry);
        if (loadOnly) {
            // The loader adds each read's bases to the contig's counts.
            for (std::vector<int>& counts : contig->baseCounts)
                counts.assign(static_cast<size_t>(contig->paddedLength), 0);
            for (Sequence* read : *contig) {
                read->Read(contig.get(), options.qualityLimit, options.qualityWindow);
                read->ReleaseTraceData();
            }
        } else {
            contig->Process(options);
        }
        reads += static_cast<long>(contig->size());
        sites += static_cast<long>(contig->snpSites.size());
        for (const auto& site : contig->snpSites)
            reported += site.second.reported ? 1 : 0;
        indels += static_cast<long>(contig->indelSites.size());
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    std::cout << "contigs " << index->size() << " reads " << reads << " sites " << sites
              << " reported " << reported << " indel-sites " << indels << " wall-s " << seconds
              << " peak-rss-mib " << usage.ru_maxrss / 1024.0 << "\n";
    return 0;
}
