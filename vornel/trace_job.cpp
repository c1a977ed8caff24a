/*
 * Tracks the provisional output files of one conversion: each path is registered with
 * LiveTemporaryFiles when it is listed, and leaves the list either kept or unlinked.
 */
#include "vornel/trace_job.h"

#include <unistd.h>

#include "vornel/live_temporary_files.h"

namespace Vornel {

TraceJob::~TraceJob()
{
    RemoveFiles();
}

void TraceJob::Clear()
{
    // The file list is not touched here, so paths still in it carry over to the next trace.
    converted = false;
    written = false;
    log.Clear();
    decompressionFailed = false;
    phdReady = false;
    polyReady = false;
    phd.Clear();
    poly.Clear();
    failure = nullptr;
}

// Known before the file exists, so that no moment of its life is missed.
int TraceJob::AddProvisionalFile(const std::string& path)
{
    files.push_back(ProvisionalFile{path, -1});
    files.back().known = LiveTemporaryFiles::Add(files.back().path.c_str());
    return files.back().known;
}

void TraceJob::KeepFiles()
{
    for (const ProvisionalFile& file : files)
        LiveTemporaryFiles::Forget(file.known);
    files.clear();
}

void TraceJob::RemoveFiles()
{
    for (const ProvisionalFile& file : files) {
        // Unlinked before it is forgotten, so the path stays registered while the file exists.
        unlink(file.path.c_str());
        LiveTemporaryFiles::Forget(file.known);
    }
    files.clear();
}

}  // namespace Vornel
