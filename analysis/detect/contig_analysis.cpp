// The entry of a contig's analysis: the windowed default or, with "-lomem"
// off, the in-memory variant.

#include <iostream>

#include "analysis/model/contig.h"
#include "analysis/model/options.h"
#include "lib/output_route.h"

namespace Duskmar {

void Contig::Process(const Options& options, int threads)
{
    OutputRoute::Err() << "Processing the contig " << consensus.name << '\n';
    if (options.lowMemory)
        FindSnpsWindowed(options, threads);
    else
        FindSnps(options);
    SortSequencesByName();
}

}  // namespace Duskmar
