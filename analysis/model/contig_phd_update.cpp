// Contig::UpdatePhdFiles lives apart from contig.cpp because it calls into
// the PHD tag writer of the project library: the model's own users (and its
// tests) link without it.
#include <iostream>

#include "analysis/model/contig.h"
#include "lib/progress_meter.h"
#include "lib/output_route.h"

namespace Duskmar {

void Contig::UpdatePhdFiles(bool showProgress)
{
    if (empty())
        return;
    OutputRoute::Err() << "  Updating information for " << consensus.name << '\n';
    ProgressMeter meter(static_cast<int>(size()));
    if (showProgress)
        meter.Start();
    for (Sequence* read : *this) {
        if (showProgress)
            meter.Advance(nullptr);
        read->UpdatePhdFile();
    }
}

}  // namespace Duskmar
